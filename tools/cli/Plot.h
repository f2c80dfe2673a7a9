// QB4T7 — dynamics compressor plug-in by Ostrevane. GPL-3.0-or-later.
#pragma once

#include <juce_core/juce_core.h>

#include <vector>

namespace qb4t7::cli
{
/** The numbers of one measured picture, apart from how it is drawn: a title, one or more
    panels of traces, and the CSV those numbers are written as.
*/
class Plot
{
public:
    struct Point
    {
        double x = 0.0, y = 0.0;
        /** A second figure kept for the CSV only (the deep plot's deepest reduction). */
        double extra = 0.0;
    };

    struct Trace
    {
        /** The legend text, and the short key that names the trace in the CSV. */
        juce::String name, key;
        /** Index into the picture's palette; the same index means the same setting. */
        int colour = 0;
        bool dashed = false;
        bool emphasised = false;
        std::vector<Point> points;
    };

    struct Axis
    {
        juce::String label;
        double low = 0.0, high = 1.0;
        /** Linear axes: a tick every `step`. Logarithmic axes: ticks at 1, 2 and 5 per decade. */
        double step = 1.0;
        bool logarithmic = false;
    };

    struct Panel
    {
        juce::String heading;
        Axis x, y;
        bool unityLine = false;
        std::vector<Trace> traces;
    };

    juce::String title, subtitle;
    /** Names of the CSV's x, y and (if not empty) extra columns. */
    juce::String xColumn, yColumn, extraColumn;
    std::vector<Panel> panels;

    /** One row per point: panel, trace key, x, y [, extra]; after a header row. */
    juce::String toCsv() const;
};
} // namespace qb4t7::cli
