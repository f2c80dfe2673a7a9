// QB4T7 — dynamics compressor plug-in by Ostrevane. GPL-3.0-or-later.
#pragma once

#include <juce_graphics/juce_graphics.h>

namespace qb4t7::artwork
{
/** An ARGB image in the embedded artwork's layout (src/look/PackedImageFormat.h): its
    premultiplied pixels exactly, with a palette when it has at most 256 distinct ones, in
    bands of rowsPerBand rows (the last may have fewer). Empty for an image that is not ARGB.
*/
juce::MemoryBlock packImage (const juce::Image& image, int rowsPerBand);
} // namespace qb4t7::artwork
