// QB4T7 — dynamics compressor plug-in by Ostrevane. GPL-3.0-or-later.
#pragma once

#include <juce_graphics/juce_graphics.h>

namespace qb4t7
{
/** The embedded artwork, each image decoded on first use and then kept for the life of
    the process, so opening another editor, in any instance, decodes nothing again.
    The images are embedded as their decoded pixels (look/PackedImageFormat.h), the same
    pixels the artwork's PNG files in assets/ decode to. An image that is missing or fails
    to decode is a null image.
*/
struct PanelImages
{
    static const juce::Image& background();
    static const juce::Image& knobFilmstrip();
    static const juce::Image& lampLit();
    static const juce::Image& meterFace();
    static const juce::Image& needle();
};
} // namespace qb4t7
