// QB4T7 — dynamics compressor plug-in by Ostrevane. GPL-3.0-or-later.
#include "Artwork.h"
#include "Layout.h"
#include "Paint.h"

#include <cmath>

namespace qb4t7::artwork
{
namespace
{
    const juce::Point<float> centre { knobCentreX, knobCentreY };
    constexpr float skirtRadius = 78.0f;
    constexpr float capRadius = 57.0f;
    constexpr int ridges = 56;

    /** Direction the light comes from, as an angle clockwise from straight up: the top left. */
    const float lightAngle = -juce::MathConstants<float>::pi * 0.25f;

    juce::Point<float> polar (float angle, float radius) noexcept
    {
        return centre + juce::Point<float> (std::sin (angle), -std::cos (angle)) * radius;
    }

    juce::Rectangle<float> disc (float radius) noexcept
    {
        return juce::Rectangle<float> (radius * 2.0f, radius * 2.0f).withCentre (centre);
    }

    /** Everything that does not turn with the knob: its shadow and the body of the skirt. */
    juce::Image renderBase()
    {
        juce::Image image (juce::Image::ARGB, knobFrameWidth, knobFrameHeight, true);
        juce::Graphics g (image);

        juce::Path body;
        body.addEllipse (disc (skirtRadius));
        drawSoftShadow (g, body, juce::Colours::black.withAlpha (0.55f), 18, { 6, 10 });
        drawSoftShadow (g, body, juce::Colours::black.withAlpha (0.6f), 5, { 1, 3 });

        juce::ColourGradient skirt (juce::Colour (0xff4e5054), polar (lightAngle, skirtRadius), juce::Colour (0xff141517), polar (lightAngle + juce::MathConstants<float>::pi, skirtRadius), false);
        skirt.addColour (0.5, juce::Colour (0xff2a2b2e));
        g.setGradientFill (skirt);
        g.fillPath (body);
        return image;
    }

    /** The top of the cap: spun aluminium whose circular brushing catches the light in two
        opposite wedges across the light's direction. Drawn per pixel, it does not turn.
    */
    juce::Image renderCap()
    {
        juce::Image image (juce::Image::ARGB, knobFrameWidth, knobFrameHeight, true);
        {
            juce::Image::BitmapData bits (image, juce::Image::BitmapData::writeOnly);

            for (int y = 0; y < knobFrameHeight; ++y)
            {
                for (int x = 0; x < knobFrameWidth; ++x)
                {
                    const auto dx = static_cast<float> (x) + 0.5f - centre.x;
                    const auto dy = static_cast<float> (y) + 0.5f - centre.y;
                    const auto r = std::sqrt (dx * dx + dy * dy);

                    if (r > capRadius - 4.0f)
                        continue;

                    const auto angle = std::atan2 (dx, -dy);
                    const auto spin = std::pow (std::abs (std::cos (angle - lightAngle - juce::MathConstants<float>::halfPi)), 6.0f);
                    const auto rings = (latticeNoise (juce::roundToInt (r * 3.0f), 0, 77u) - 0.5f) * 0.05f;
                    const auto falloff = 0.06f * (1.0f - r / capRadius);
                    const auto v = 0.30f + 0.26f * spin + rings + falloff;
                    const auto edge = juce::jlimit (0.0f, 1.0f, capRadius - 4.0f - r);
                    bits.setPixelColour (x, y, juce::Colour::fromFloatRGBA (v * 0.99f, v, v * 1.03f, edge));
                }
            }
        }

        juce::Graphics g (image);
        // The chamfer round the cap: bright where it faces the light, dark opposite.
        juce::Path chamfer;
        chamfer.addEllipse (disc (capRadius));
        chamfer.addEllipse (disc (capRadius - 4.0f));
        chamfer.setUsingNonZeroWinding (false);
        g.setGradientFill (juce::ColourGradient (juce::Colour (0xffe2e2df), polar (lightAngle, capRadius), juce::Colour (0xff1e1f21), polar (lightAngle + juce::MathConstants<float>::pi, capRadius), false));
        g.fillPath (chamfer);
        g.setColour (juce::Colours::black.withAlpha (0.7f));
        g.drawEllipse (disc (capRadius), 1.0f);
        return image;
    }

    /** The knurled grip of the skirt, turned to a given angle. Each ridge is lit by where it
        faces, so the grip turns under a light that stays put.
    */
    void drawRidges (juce::Graphics& g, float rotation)
    {
        for (int i = 0; i < ridges; ++i)
        {
            const auto angle = rotation + juce::MathConstants<float>::twoPi * static_cast<float> (i) / static_cast<float> (ridges);
            const auto facing = std::cos (angle - lightAngle);
            const auto lit = juce::Colours::white.withAlpha (juce::jlimit (0.04f, 0.5f, 0.16f + 0.3f * facing));
            const auto dark = juce::Colours::black.withAlpha (juce::jlimit (0.2f, 0.75f, 0.45f - 0.25f * facing));
            const auto step = juce::MathConstants<float>::twoPi / static_cast<float> (ridges) * 0.3f;

            g.setColour (dark);
            g.drawLine ({ polar (angle + step, capRadius + 2.0f), polar (angle + step, skirtRadius - 1.5f) }, 2.6f);
            g.setColour (lit);
            g.drawLine ({ polar (angle - step, capRadius + 2.0f), polar (angle - step, skirtRadius - 1.5f) }, 1.6f);
        }

        g.setColour (juce::Colours::black.withAlpha (0.55f));
        g.drawEllipse (disc (skirtRadius - 0.5f), 1.2f);
    }

    /** The pointer: a cream line inlaid in the cap, continued as a notch on the skirt. */
    void drawPointer (juce::Graphics& g, float rotation)
    {
        const auto shadow = juce::AffineTransform::translation (0.8f, 1.2f);
        juce::Path line;
        line.addLineSegment ({ polar (rotation, 16.0f), polar (rotation, capRadius - 7.0f) }, 6.0f);
        juce::Path notch;
        notch.addLineSegment ({ polar (rotation, capRadius + 3.0f), polar (rotation, skirtRadius - 2.0f) }, 4.0f);

        g.setColour (juce::Colours::black.withAlpha (0.6f));
        g.fillPath (line, shadow);
        g.fillPath (notch, shadow);
        g.setColour (juce::Colour (0xfff2ecd6));
        g.fillPath (line);
        g.fillPath (notch);
    }

    /** A soft gleam on the cap from the light at the top left. */
    void drawGleam (juce::Graphics& g)
    {
        const auto spot = polar (lightAngle, capRadius * 0.45f);
        juce::ColourGradient gleam (juce::Colours::white.withAlpha (0.16f), spot, juce::Colours::white.withAlpha (0.0f), spot.translated (capRadius * 0.7f, 0.0f), true);
        g.setGradientFill (gleam);
        g.fillEllipse (disc (capRadius - 4.0f));
    }
} // namespace

juce::Image renderKnobFilmstrip()
{
    const auto base = renderBase();
    const auto cap = renderCap();

    juce::Image strip (juce::Image::ARGB, knobFrameWidth, knobFrameHeight * knobFrames, true);
    juce::Graphics g (strip);

    for (int frame = 0; frame < knobFrames; ++frame)
    {
        juce::Graphics::ScopedSaveState state (g);
        g.setOrigin ({ 0, frame * knobFrameHeight });
        g.reduceClipRegion (knobOpaqueArea);

        // Frame 0 points 135 degrees left of straight up, the last frame 135 degrees right.
        const auto degrees = -knobSweepDegrees * 0.5f + knobSweepDegrees * static_cast<float> (frame) / static_cast<float> (knobFrames - 1);
        const auto rotation = juce::degreesToRadians (degrees);

        g.drawImageAt (base, 0, 0);
        drawRidges (g, rotation);
        g.drawImageAt (cap, 0, 0);
        drawPointer (g, rotation);
        drawGleam (g);
    }

    return strip;
}
} // namespace qb4t7::artwork
