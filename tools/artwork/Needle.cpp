// QB4T7 — dynamics compressor plug-in by Ostrevane. GPL-3.0-or-later.
#include "Artwork.h"
#include "Layout.h"

#include <cmath>

namespace qb4t7::artwork
{
juce::Image renderNeedle()
{
    juce::Image image (juce::Image::ARGB, needleWidth, needleHeight, true);
    juce::Image::BitmapData bits (image, juce::Image::BitmapData::writeOnly);

    // Coverage of each column by the needle body: soft outer columns so it sits smoothly
    // when the meter scales it down to about half size.
    const auto bodyCoverage = [] (int column) -> float
    {
        const auto fromEdge = juce::jmin (column - needleFirstColumn, needleLastColumn - column);
        return fromEdge < 0 ? 0.0f : (fromEdge == 0 ? 0.4f : (fromEdge == 1 ? 0.85f : 1.0f));
    };

    for (int y = 0; y < needleHeight; ++y)
    {
        // Towards the pivot (the bottom) the needle gets a touch lighter, as if it caught light.
        const auto along = static_cast<float> (y) / static_cast<float> (needleHeight - 1);

        for (int x = 0; x < needleWidth; ++x)
        {
            const auto body = bodyCoverage (x);

            // The shadow falls to the right, on the scale a few millimetres below.
            const auto shadowDistance = static_cast<float> (x - needleLastColumn + 2);
            const auto shadow = shadowDistance > 0.0f ? 0.34f * std::exp (-std::pow ((shadowDistance - 3.0f) / 4.5f, 2.0f)) : 0.0f;

            if (body <= 0.0f && shadow <= 0.004f)
                continue;

            // A narrow highlight down the left edge of the body.
            const auto highlight = (x == needleFirstColumn + 2 || x == needleFirstColumn + 3) ? 0.16f : 0.0f;
            const auto tone = 0.07f + highlight + 0.04f * along;
            const auto bodyColour = juce::Colour::fromFloatRGBA (tone, tone, tone * 1.05f, body);
            const auto shadowColour = juce::Colour::fromFloatRGBA (0.0f, 0.0f, 0.0f, shadow);
            bits.setPixelColour (x, y, shadowColour.overlaidWith (bodyColour));
        }
    }

    return image;
}
} // namespace qb4t7::artwork
