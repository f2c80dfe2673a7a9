// QB4T7 — dynamics compressor plug-in by Ostrevane. GPL-3.0-or-later.
#include "Artwork.h"
#include "Layout.h"
#include "Paint.h"

#include <cmath>

namespace qb4t7::artwork
{
namespace
{
    // Inks and paper as opaque colours; tick.decibels above zero picks redInk for a main tick, and
    // next.decibels above zero picks it for the minor ticks before that tick.
    const juce::Colour ink { 0xff1c1a17 };
    const juce::Colour redInk { 0xffb3261e };
    const juce::Colour paper { 0xfff1e7c9 };

    // Heights in points, since the Graphics below is scaled by pixelsPerPoint: numbers are centred
    // at numbersY, and main ticks from tickTop and minor ticks from minorTickTop both end at
    // tickBottom.
    constexpr float numbersY = 75.5f;
    constexpr float tickTop = 84.0f;
    constexpr float minorTickTop = 90.0f;
    constexpr float tickBottom = 98.5f;

    /** x of a level between two numbered ticks: the scale is linear in amplitude. */
    float xBetween (const MeterTick& a, const MeterTick& b, float fraction) noexcept
    {
        // The level is mapped into amplitude and back to x with the same end points, so the two
        // maps cancel and the result is a.x + fraction * (b.x - a.x). For example, fraction 0.5
        // between x 100 and x 140 gives 120.
        const auto ampA = std::pow (10.0f, a.decibels / 20.0f);
        const auto ampB = std::pow (10.0f, b.decibels / 20.0f);
        const auto amp = juce::jmap (fraction, ampA, ampB);
        return juce::jmap (amp, ampA, ampB, a.x, b.x);
    }

    void drawTick (juce::Graphics& g, float x, float top, float width, juce::Colour colour)
    {
        g.setColour (colour);
        // The rectangle is centred on x, and every tick ends on the same line at tickBottom.
        g.fillRect (juce::Rectangle<float> (x - width * 0.5f, top, width, tickBottom - top));
    }
} // namespace

juce::Image renderMeterFace (const juce::Typeface::Ptr& typeface)
{
    juce::Image image (juce::Image::ARGB, panelWidthPixels, panelHeightPixels, true);

    {
        juce::Graphics g (image);
        // Everything drawn from here is in points, and the transform turns it into pixels.
        g.addTransform (juce::AffineTransform::scale (pixelsPerPoint));

        // scaleStripPixels is held in pixels, so it is divided back into points to match the
        // scaled Graphics.
        const auto strip = scaleStripPixels.toFloat() / pixelsPerPoint;
        juce::ColourGradient card (paper.brighter (0.06f), strip.getCentreX(), strip.getY(), paper.darker (0.12f), strip.getCentreX(), strip.getBottom(), false);
        g.setGradientFill (card);
        g.fillRoundedRectangle (strip, 4.0f);

        // The red band over 0 to +3 dB, under the ticks.
        const auto bandLeft = static_cast<float> (redBandFirstColumn) / pixelsPerPoint;
        // The + 1 takes in the whole last column. At 2 pixels per point, columns 600 to 659 span
        // 300 to 330 points.
        const auto bandRight = static_cast<float> (redBandLastColumn + 1) / pixelsPerPoint;
        g.setColour (redInk);
        g.fillRect (juce::Rectangle<float>::leftTopRightBottom (bandLeft, tickBottom - 4.0f, bandRight, tickBottom + 1.2f));

        // The base line of the black part of the scale.
        g.setColour (ink);
        // The black base line runs from just left of the first tick to where the red band starts,
        // so the two do not overlap.
        g.fillRect (juce::Rectangle<float>::leftTopRightBottom (meterTicks.front().x - 0.6f, tickBottom - 0.9f, bandLeft, tickBottom));

        const auto numberFont = panelFont (typeface, 12.5f);
        g.setFont (numberFont);

        for (size_t i = 0; i < meterTicks.size(); ++i)
        {
            const auto& tick = meterTicks[i];
            const auto colour = tick.decibels > 0.0f ? redInk : ink;
            drawTick (g, tick.x, tickTop, 1.3f, colour);

            g.setColour (colour);
            g.drawText (tick.text, juce::Rectangle<float> (30.0f, 13.0f).withCentre ({ tick.x, numbersY }), juce::Justification::centred, false);

            if (i + 1 < meterTicks.size())
            {
                const auto& next = meterTicks[i + 1];
                // Gaps wider than 40 points get three minor ticks, at 1/4, 2/4 and 3/4 of the gap;
                // narrower gaps get one, at 1/2.
                const auto minors = next.x - tick.x > 40.0f ? 3 : 1;

                for (int m = 1; m <= minors; ++m)
                {
                    const auto x = xBetween (tick, next, static_cast<float> (m) / static_cast<float> (minors + 1));
                    // Minor ticks take the colour of the tick they lead to, so the ones just
                    // before the first positive tick are already red.
                    drawTick (g, x, minorTickTop, 0.9f, next.decibels > 0.0f ? redInk : ink);
                }
            }
        }

        g.setColour (ink.withAlpha (0.8f));
        g.setFont (panelFont (typeface, 11.0f).withExtraKerningFactor (0.15f));
        g.drawText ("dB", juce::Rectangle<float> (40.0f, 12.0f).withCentre ({ 200.0f, 110.0f }), juce::Justification::centred, false);
        g.setFont (panelFont (typeface, 8.5f).withExtraKerningFactor (0.25f));
        g.setColour (ink.withAlpha (0.55f));
        g.drawText ("OSTREVANE", juce::Rectangle<float> (80.0f, 10.0f).withCentre ({ 92.0f, 111.0f }), juce::Justification::centred, false);
        g.drawText ("QB4T7", juce::Rectangle<float> (80.0f, 10.0f).withCentre ({ 308.0f, 111.0f }), juce::Justification::centred, false);

        // The bottom row of the image stays opaque, like the panel under it.
        g.setColour (juce::Colour (0xff151515));
        // This covers one pixel row in height and the full panel width, with both converted into
        // points.
        g.fillRect (juce::Rectangle<float> (0.0f, static_cast<float> (panelHeightPixels - 1) / pixelsPerPoint, static_cast<float> (panelWidthPoints), 1.0f / pixelsPerPoint));
    }

    // The Graphics is closed by the block above before the grain reads the pixels back. The fixed
    // seed makes each run give the same grain, and only opaque pixels inside the strip change.
    addPaperGrain (image, scaleStripPixels, 0.025f, 911u);
    return image;
}
} // namespace qb4t7::artwork
