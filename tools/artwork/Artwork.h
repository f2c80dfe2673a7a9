// QB4T7 — dynamics compressor plug-in by Ostrevane. GPL-3.0-or-later.
#pragma once

#include <juce_graphics/juce_graphics.h>

/** The five images of the panel, each drawn from scratch at twice the panel's resolution. */
namespace qb4t7::artwork
{
/** 792 x 956: the whole panel, opaque but for the translucent glass of the meter window. */
juce::Image renderPanelBackground (const juce::Typeface::Ptr& typeface);

/** 306 x 53568: 144 frames of the knob, turning clockwise through 270 degrees. */
juce::Image renderKnobFilmstrip();

/** 50 x 50: the glowing lamp laid over an unlit lamp of the panel. */
juce::Image renderLitLamp();

/** 792 x 956: the printed meter scale, transparent around its strip. */
juce::Image renderMeterFace (const juce::Typeface::Ptr& typeface);

/** 38 x 130: the needle with its shadow. */
juce::Image renderNeedle();

/** Everything at a glance: the composed panel beside each image on its own. */
juce::Image renderContactSheet (const juce::Typeface::Ptr& typeface,
                                const juce::Image& background,
                                const juce::Image& filmstrip,
                                const juce::Image& lamp,
                                const juce::Image& meterFace,
                                const juce::Image& needle);
} // namespace qb4t7::artwork
