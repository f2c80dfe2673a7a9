// QB4T7 — dynamics compressor plug-in by Ostrevane. GPL-3.0-or-later.
#pragma once

#include "Plot.h"

#include <juce_graphics/juce_graphics.h>

namespace qb4t7::cli
{
/** Draws a measured plot in the panel's font and colours: a title stating the settings,
    one chart per panel with labelled dB axes and grid, and a legend.
*/
class PlotPicture
{
public:
    /** The picture at `scale` pixels per point (2 for sharp screens). */
    static juce::Image draw (const Plot& plot, float scale);

    /** Writes the picture as PNG through a temporary file; false if it could not. */
    static bool writePng (const juce::Image& picture, const juce::File& file);

    /** The colour of a trace's palette index. */
    static juce::Colour traceColour (int index);

private:
    static void drawPanel (juce::Graphics& g, const Plot::Panel& panel, juce::Rectangle<float> area, bool withLegend);
    static void drawLegend (juce::Graphics& g, const Plot::Panel& panel, juce::Rectangle<float> area);
};
} // namespace qb4t7::cli
