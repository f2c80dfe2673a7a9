// QB4T7 — dynamics compressor plug-in by Ostrevane. GPL-3.0-or-later.
#pragma once

#include <lv2/core/lv2.h>

#include <cstdint>
#include <vector>

// Ardour's inline display: a plug-in's own small view in the host's mixer strip. The host
// asks for an image of a given width and at most a given height, and copies it into a cairo
// surface; the plug-in asks for a redraw from run.
#define QB4T7_INLINE_DISPLAY_URI "http://harrisonconsoles.com/lv2/inlinedisplay"
#define QB4T7_INLINE_DISPLAY__interface QB4T7_INLINE_DISPLAY_URI "#interface"
#define QB4T7_INLINE_DISPLAY__queue_draw QB4T7_INLINE_DISPLAY_URI "#queue_draw"

extern "C"
{
    /** An image: ARGB32, premultiplied, in the machine's byte order (cairo's ARGB32). */
    struct LV2_Inline_Display_Image_Surface
    {
        unsigned char* data;
        int width;
        int height;
        int stride;
    };

    /** The host's feature: a redraw request, safe to call from run. */
    struct LV2_Inline_Display
    {
        void* handle;
        void (*queue_draw) (void* handle);
    };

    /** The plug-in's extension data. */
    struct LV2_Inline_Display_Interface
    {
        LV2_Inline_Display_Image_Surface* (*render) (LV2_Handle instance, std::uint32_t width, std::uint32_t maxHeight);
    };
}

namespace qb4t7::lv2
{
/** The needle meter in miniature, drawn by our own code into the image the host copies: a
    meter face with its scale, and the needle at the position the editor's needle shows (the
    gain reduction or the output level, as the meter type selects). The pixels live here, sized
    again only when the host asks for another size, on the host's GUI thread.
*/
class InlineDisplay
{
public:
    /** What the needle shows. */
    enum class Scale
    {
        gainReduction, // the needle rests towards the right and falls to the left with reduction
        outputLevel // the needle rises to the right with the level
    };

    /** The image for a width and at most maxHeight pixels, the needle at position (a fraction
        of the meter's width, clamped to it). Allocates when the size changes.
    */
    const LV2_Inline_Display_Image_Surface& render (std::uint32_t width, std::uint32_t maxHeight, double position, Scale scale);

    /** The height of the image for a width and a maximum height: a fifth of the width, at least
        8 and at most 80 pixels, within the maximum.
    */
    static int heightFor (std::uint32_t width, std::uint32_t maxHeight) noexcept;

    /** The needle's first column for a position, from left (0) to right (1). */
    static int needleColumn (double position, int left, int right) noexcept;

private:
    std::vector<std::uint32_t> pixels;
    LV2_Inline_Display_Image_Surface surface {};
};
} // namespace qb4t7::lv2
