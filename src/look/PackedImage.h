// QB4T7 — dynamics compressor plug-in by Ostrevane. GPL-3.0-or-later.
#pragma once

#include <juce_graphics/juce_graphics.h>

#include <cstddef>

namespace qb4t7
{
/** Reads an image in the embedded artwork's layout (look/PackedImageFormat.h): the
    premultiplied pixels, decompressed straight into the image's own memory, so nothing is
    converted and nothing is copied twice. An image of one band is decoded at once; an image
    of several bands (the knob's filmstrip, one band per frame) decodes each band the first
    time anything reads its rows, so a panel that shows two frames decodes two.
*/
struct PackedImage
{
    /** The ARGB image, or a null image when the data is not a whole, valid file (for an
        image of several bands: when its header, its table of bands or a band's frame header
        is not; a band whose pixels then fail to decode stays transparent).
    */
    static juce::Image decode (const void* data, std::size_t size);
};
} // namespace qb4t7
