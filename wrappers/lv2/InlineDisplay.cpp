// QB4T7 — dynamics compressor plug-in by Ostrevane. GPL-3.0-or-later.
#include "InlineDisplay.h"

#include <algorithm>
#include <cmath>

namespace qb4t7::lv2
{
namespace
{
    // The panel's colours, opaque (so premultiplied as they stand), 0xAARRGGBB.
    constexpr std::uint32_t bezel = 0xff1c1915;
    constexpr std::uint32_t face = 0xffe9dcb8;
    constexpr std::uint32_t faceShade = 0xffd8c89f;
    constexpr std::uint32_t ink = 0xff2b251d;
    constexpr std::uint32_t red = 0xffb3261e;
    constexpr std::uint32_t needleColour = 0xff141210;

    /** Where the red part of the scale starts: the output meter's last fifth, the reduction
        meter's deep end (its left fifth).
    */
    constexpr double redFrom = 0.8;
    constexpr int ticks = 10;
} // namespace

int InlineDisplay::heightFor (std::uint32_t width, std::uint32_t maxHeight) noexcept
{
    const auto wanted = std::clamp (static_cast<int> (width / 5), 8, 80);
    return std::max (1, std::min (wanted, static_cast<int> (std::min<std::uint32_t> (maxHeight, 4096))));
}

int InlineDisplay::needleColumn (double position, int left, int right) noexcept
{
    const auto clamped = std::isfinite (position) ? std::clamp (position, 0.0, 1.0) : 0.0;
    return left + static_cast<int> (std::lround (clamped * std::max (0, right - left)));
}

const LV2_Inline_Display_Image_Surface& InlineDisplay::render (std::uint32_t widthAsked, std::uint32_t maxHeight, double position, Scale scale)
{
    const auto width = static_cast<int> (std::clamp<std::uint32_t> (widthAsked, 1, 4096));
    const auto height = heightFor (static_cast<std::uint32_t> (width), maxHeight);

    if (surface.width != width || surface.height != height || pixels.empty())
    {
        pixels.assign (static_cast<size_t> (width) * static_cast<size_t> (height), 0);
        surface = { reinterpret_cast<unsigned char*> (pixels.data()), width, height, width * 4 };
    }

    const auto at = [this, width] (int x, int y) -> std::uint32_t&
    { return pixels[static_cast<size_t> (y) * static_cast<size_t> (width) + static_cast<size_t> (x)]; };
    const auto fill = [&] (int x0, int y0, int x1, int y1, std::uint32_t colour)
    {
        for (int y = std::max (0, y0); y < std::min (height, y1); ++y)
            for (int x = std::max (0, x0); x < std::min (width, x1); ++x)
                at (x, y) = colour;
    };

    // The bezel around a face that darkens towards its foot, as the panel's meter does.
    fill (0, 0, width, height, bezel);
    const auto inset = height >= 12 ? 2 : 1;
    for (int y = inset; y < height - inset; ++y)
        fill (inset, y, width - inset, y + 1, y > (2 * height) / 3 ? faceShade : face);

    // The scale along the top: ticks, and its red end.
    const auto left = inset + 1;
    const auto right = width - inset - 1;
    const auto span = std::max (1, right - left);
    const auto scaleY = inset + 1;
    const auto tickHeight = std::max (2, height / 4);
    const auto redStart = scale == Scale::outputLevel ? left + static_cast<int> (redFrom * span) : left;
    const auto redEnd = scale == Scale::outputLevel ? right : left + static_cast<int> ((1.0 - redFrom) * span);
    fill (redStart, scaleY, redEnd + 1, scaleY + 1, red);

    for (int t = 0; t <= ticks; ++t)
    {
        const auto x = left + (span * t) / ticks;
        const auto isRed = x >= redStart && x <= redEnd;
        fill (x, scaleY, x + 1, scaleY + (t % 5 == 0 ? tickHeight + 1 : tickHeight), isRed ? red : ink);
    }

    // The needle on the face, a pixel wide (two where there is room), from the scale to the foot.
    const auto needleWidth = width >= 60 ? 2 : 1;
    const auto x = needleColumn (position, inset, std::max (inset, width - inset - needleWidth));
    fill (x, scaleY, x + needleWidth, height - inset, needleColour);

    return surface;
}
} // namespace qb4t7::lv2
