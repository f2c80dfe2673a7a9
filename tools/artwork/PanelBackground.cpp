// QB4T7 — dynamics compressor plug-in by Ostrevane. GPL-3.0-or-later.
#include "Artwork.h"
#include "Layout.h"
#include "Paint.h"

#include <cmath>

namespace qb4t7::artwork
{
namespace
{
    const juce::Colour captionPaint { 0xffd6d0b6 };
    const juce::Colour logoPaint { 0xffc2ad6e };

    // The meter window in points, and the bezel round it.
    const juce::Rectangle<float> windowPoints { 46.0f, 61.0f, 307.0f, 59.0f };
    // The same corner radius rounds the window in the bezel and in glazeWindow's mask, so the two
    // line up.
    constexpr float windowCorner = 3.0f;

    void drawCheeks (juce::Image& image, juce::Graphics& g)
    {
        // The cheek width is rounded to whole pixels because paintWood works in pixels. With 2
        // pixels per point, 18 points gives 36 pixels.
        const auto cheek = juce::roundToInt (cheekWidth * pixelsPerPoint);
        // Each cheek has its own seed, so the two grains differ.
        paintWood (image, { 0, 0, cheek, panelHeightPixels }, 1201u);
        paintWood (image, { panelWidthPixels - cheek, 0, cheek, panelHeightPixels }, 1307u);

        // The face casts a little shadow onto each cheek, and its edges catch the light.
        const auto faceLeft = cheekWidth;
        const auto faceRight = static_cast<float> (panelWidthPoints) - cheekWidth;
        const auto h = static_cast<float> (panelHeightPoints);
        // A 4-point shadow on each cheek darkens towards the edge of the face.
        g.setGradientFill (juce::ColourGradient (juce::Colours::black.withAlpha (0.0f), faceLeft - 4.0f, 0.0f, juce::Colours::black.withAlpha (0.55f), faceLeft, 0.0f, false));
        g.fillRect (faceLeft - 4.0f, 0.0f, 4.0f, h);
        g.setGradientFill (juce::ColourGradient (juce::Colours::black.withAlpha (0.55f), faceRight, 0.0f, juce::Colours::black.withAlpha (0.0f), faceRight + 4.0f, 0.0f, false));
        g.fillRect (faceRight, 0.0f, 4.0f, h);

        // A thin light line on the face's left edge and a dark one on its right edge suggest light
        // from the left.
        g.setColour (juce::Colours::white.withAlpha (0.22f));
        g.fillRect (faceLeft, 0.0f, 0.7f, h);
        g.setColour (juce::Colours::black.withAlpha (0.6f));
        g.fillRect (faceRight - 0.7f, 0.0f, 0.7f, h);
    }

    void drawLogoAndModel (juce::Graphics& g, const juce::Typeface::Ptr& typeface)
    {
        // Maker's mark: a ring cut by a wave, then the name.
        const juce::Point<float> mark { 52.0f, 27.0f };
        juce::Path ring;
        ring.addEllipse (juce::Rectangle<float> (17.0f, 17.0f).withCentre (mark));
        juce::Path wave;
        wave.startNewSubPath (mark.x - 7.5f, mark.y + 1.0f);
        wave.cubicTo (mark.x - 3.0f, mark.y - 6.0f, mark.x + 1.0f, mark.y + 7.0f, mark.x + 7.5f, mark.y - 1.0f);

        // The mark is stroked three times, as drawEngravedText does with text: bright lip 0.6
        // down, dark lip 0.5 up, then paint.
        for (const auto& [offset, colour] : { std::pair { 0.6f, juce::Colours::white.withAlpha (0.14f) },
                                              std::pair { -0.5f, juce::Colours::black.withAlpha (0.7f) },
                                              std::pair { 0.0f, logoPaint } })
        {
            const auto shift = juce::AffineTransform::translation (0.0f, offset);
            g.setColour (colour);
            g.strokePath (ring, juce::PathStrokeType (1.6f), shift);
            g.strokePath (wave, juce::PathStrokeType (1.6f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded), shift);
        }

        auto logoFont = panelFont (typeface, 25.0f).withExtraKerningFactor (0.06f);
        drawEngravedText (g, "Ostrevane", { 66.0f, 12.0f, 160.0f, 30.0f }, logoFont, juce::Justification::centredLeft, logoPaint);

        auto modelFont = panelFont (typeface, 27.0f).withExtraKerningFactor (0.08f);
        drawEngravedText (g, "QB4T7", { 220.0f, 11.0f, 134.0f, 30.0f }, modelFont, juce::Justification::centredRight, captionPaint);

        // This box spans the full panel width, so the caption is centred on the whole panel.
        drawEngravedText (g, "DYNAMICS COMPRESSOR", { 0.0f, 453.0f, static_cast<float> (panelWidthPoints), 14.0f }, panelFont (typeface, 10.5f).withExtraKerningFactor (0.3f), juce::Justification::centred, captionPaint.withAlpha (0.75f));
    }

    void drawMeterBezel (juce::Graphics& g)
    {
        // The frame extends 4 points beyond the window on each side, and its shadow is drawn first
        // so the frame covers it.
        const auto outer = windowPoints.expanded (4.0f, 4.0f);
        juce::Path frame;
        frame.addRoundedRectangle (outer, 5.0f);
        drawSoftShadow (g, frame, juce::Colours::black.withAlpha (0.8f), 5, { 1, 2 });

        // Black anodised frame with a bevel: bright along the top, dark along the bottom.
        g.setGradientFill (juce::ColourGradient (juce::Colour (0xff3c3d40), outer.getTopLeft(), juce::Colour (0xff0c0c0d), outer.getBottomLeft(), false));
        g.fillPath (frame);
        g.setColour (juce::Colours::white.withAlpha (0.16f));
        g.drawRoundedRectangle (outer.reduced (0.4f), 5.0f, 0.6f);
        g.setColour (juce::Colour (0xff080808));
        // The window is first filled black, slightly larger than windowPoints. glazeWindow later
        // replaces the pixels of glassPixels.
        g.fillRoundedRectangle (windowPoints.expanded (1.2f), windowCorner + 1.0f);
    }

    void drawKnobScale (juce::Graphics& g, const juce::Typeface::Ptr& typeface, float pivotX)
    {
        const juce::Point<float> pivot { pivotX, knobPivotY };
        // The sweep is centred on straight up, and at() measures angles clockwise from up. A
        // 270-degree sweep runs from -135 to +135 degrees.
        const auto start = -juce::degreesToRadians (knobSweepDegrees * 0.5f);
        const auto sweep = juce::degreesToRadians (knobSweepDegrees);
        const auto at = [pivot] (float angle, float radius)
        { return pivot + juce::Point<float> (std::sin (angle), -std::cos (angle)) * radius; };

        // A shallow recess the knob sits in.
        juce::Path well;
        well.addEllipse (juce::Rectangle<float> (88.0f, 88.0f).withCentre (pivot));
        g.setGradientFill (juce::ColourGradient (juce::Colours::black.withAlpha (0.45f), pivot.translated (-30.0f, -30.0f), juce::Colours::white.withAlpha (0.06f), pivot.translated (30.0f, 30.0f), false));
        g.fillPath (well);

        // Sixteen steps give 17 ticks. Every fourth one is major, at i = 0, 4, 8, 12 and 16, which
        // matches the five numbers below.
        constexpr int steps = 16; // 2.5 dB apart

        for (int i = 0; i <= steps; ++i)
        {
            const auto angle = start + sweep * static_cast<float> (i) / static_cast<float> (steps);
            const auto major = i % 4 == 0;
            // Major ticks run in from knobScaleInnerRadius, while minor ticks are only 4.5 points
            // long.
            const auto inner = major ? knobScaleInnerRadius : knobScaleOuterRadius - 4.5f;
            const juce::Line<float> tick { at (angle, inner), at (angle, knobScaleOuterRadius) };
            const auto width = major ? 1.5f : 0.9f;

            g.setColour (juce::Colours::black.withAlpha (0.6f));
            // A dark copy 0.4 points higher is drawn before the paint, as with the engraved text.
            g.drawLine (tick.getStartX(), tick.getStartY() - 0.4f, tick.getEndX(), tick.getEndY() - 0.4f, width);
            g.setColour (captionPaint);
            g.drawLine (tick, width);
        }

        // An arc joining the tick ends, cut in like the ticks.
        juce::Path arc;
        // The arc sits 1.6 points beyond the tick ends and covers the same start and sweep.
        arc.addCentredArc (pivot.x, pivot.y, knobScaleOuterRadius + 1.6f, knobScaleOuterRadius + 1.6f, 0.0f, start, start + sweep, true);
        g.setColour (captionPaint.withAlpha (0.55f));
        g.strokePath (arc, juce::PathStrokeType (0.6f));

        const auto font = panelFont (typeface, 10.5f);
        constexpr std::array<const char*, 5> numbers { "-20", "-10", "0", "+10", "+20" };

        for (size_t i = 0; i < numbers.size(); ++i)
        {
            // Dividing by 4 puts each number at a major tick, 9.5 points beyond the outer radius.
            const auto angle = start + sweep * static_cast<float> (i) / 4.0f;
            const auto centre = at (angle, knobScaleOuterRadius + 9.5f);
            drawEngravedText (g, numbers[i], juce::Rectangle<float> (24.0f, 11.0f).withCentre (centre.translated (0.0f, 0.6f)), font, juce::Justification::centred, captionPaint);
        }
    }

    void drawCaptions (juce::Graphics& g, const juce::Typeface::Ptr& typeface)
    {
        const auto knobFont = panelFont (typeface, 14.0f).withExtraKerningFactor (0.12f);
        // This uses the first two knob pivots, one for INPUT and one for OUTPUT.
        drawEngravedText (g, "INPUT", juce::Rectangle<float> (100.0f, 16.0f).withCentre ({ knobPivotX[0], 174.0f }), knobFont, juce::Justification::centred, captionPaint);
        drawEngravedText (g, "OUTPUT", juce::Rectangle<float> (100.0f, 16.0f).withCentre ({ knobPivotX[1], 174.0f }), knobFont, juce::Justification::centred, captionPaint);

        const auto smallFont = panelFont (typeface, 11.5f).withExtraKerningFactor (0.1f);

        // The loop counts switchLampX, so switchCaptions must have at least as many entries.
        for (size_t i = 0; i < switchLampX.size(); ++i)
            drawEngravedText (g, switchCaptions[i], juce::Rectangle<float> (74.0f, 13.0f).withCentre ({ switchLampX[i], 404.0f }), smallFont, juce::Justification::centred, captionPaint);

        // Legends to the left of the controls they name.
        const auto legend = [&] (const char* text, float right, float centreY)
        {
            // Each legend is right-aligned in a 50-point box that ends at right, so its text
            // finishes just left of the control.
            drawEngravedText (g, text, { right - 50.0f, centreY - 7.0f, 50.0f, 14.0f }, smallFont, juce::Justification::centredRight, captionPaint);
        };

        // MIX sits 3 points left of the bar, and each selector caption ends 13 points left of its
        // lamp centre.
        legend ("MIX:", mixBar.getX() - 3.0f, mixBar.getCentreY() + 0.5f);
        legend (selectorCaptions[0], selectorLampX[0] - 13.0f, selectorLampY + 0.5f);
        legend (selectorCaptions[1], selectorLampX[1] - 13.0f, selectorLampY + 0.5f);
        legend ("VERSION", versionLabel.getX() + 8.0f, versionLabel.getCentreY());
    }

    void drawLampsAndScrews (juce::Graphics& g)
    {
        for (const auto x : switchLampX)
            drawUnlitLamp (g, { x, switchLampY }, switchButtonSize);

        for (const auto x : selectorLampX)
            drawUnlitLamp (g, { x, selectorLampY }, selectorButtonSize);

        // Screws sit 10 points in from each cheek and 12 points from the top and bottom. Each has
        // a different slot angle, so they do not look copied.
        const auto left = cheekWidth + 10.0f;
        const auto right = static_cast<float> (panelWidthPoints) - cheekWidth - 10.0f;
        const auto bottom = static_cast<float> (panelHeightPoints) - 12.0f;
        drawScrew (g, { left, 12.0f }, 4.2f, 0.6f);
        drawScrew (g, { right, 12.0f }, 4.2f, 2.1f);
        drawScrew (g, { left, bottom }, 4.2f, 1.2f);
        drawScrew (g, { right, bottom }, 4.2f, 2.8f);
    }

    /** Colour and opacity of the glass at a pixel of the meter window: a faint smoky tint,
        darker towards the bezel, with a broad diagonal reflection and a bright top edge.
    */
    juce::PixelARGB glassAt (int x, int y) noexcept
    {
        // u and v are 0 at the first pixel and 1 at the last. glassPixels must be at least 2
        // pixels wide and 2 high, or these divide by zero.
        const auto u = static_cast<float> (x - glassPixels.getX()) / static_cast<float> (glassPixels.getWidth() - 1);
        const auto v = static_cast<float> (y - glassPixels.getY()) / static_cast<float> (glassPixels.getHeight() - 1);

        // Shadow of the bezel falling into the window from the top.
        const auto edgeShade = 0.55f * std::exp (-v * 9.0f) + 0.25f * std::exp (-(1.0f - v) * 14.0f)
                               + 0.22f * std::exp (-u * 30.0f) + 0.22f * std::exp (-(1.0f - u) * 30.0f);

        // A broad sheet of reflected light running down to the right, strongest on the left.
        const auto diagonal = u * 0.55f + v * 0.45f;
        // sheet is a Gaussian centred on diagonal 0.22 and fading towards the right. streak is a
        // much narrower one at 0.4, and rim is a thin bright band just below the top.
        const auto sheet = std::exp (-std::pow ((diagonal - 0.22f) / 0.11f, 2.0f)) * (1.0f - 0.6f * u);
        const auto streak = std::exp (-std::pow ((diagonal - 0.4f) / 0.025f, 2.0f)) * 0.6f * (1.0f - u);
        const auto rim = std::exp (-std::pow ((v - 0.035f) / 0.02f, 2.0f)) * 0.8f;
        const auto light = juce::jlimit (0.0f, 1.0f, sheet * 0.5f + streak * 0.35f + rim * 0.35f);

        const auto shade = juce::jlimit (0.0f, 1.0f, 0.20f + edgeShade);
        // Over the cream scale the dark tint and the white reflection mix into one colour.
        const auto alpha = juce::jlimit (0.0f, 1.0f, shade + light * (1.0f - shade));
        const auto brightness = light / juce::jmax (alpha, 0.001f);
        const auto value = 0.05f + 0.93f * brightness;

        // Alpha is clamped to 60..254, so no glass pixel is fully clear or fully opaque. With no
        // light, alpha 0.2 becomes 60.
        const auto a = static_cast<uint8_t> (juce::jlimit (60, 254, juce::roundToInt (alpha * 255.0f)));
        const auto channel = [value] (float tint)
        { return static_cast<uint8_t> (juce::jlimit (0, 255, juce::roundToInt (value * tint * 255.0f))); };

        juce::PixelARGB pixel (a, channel (0.97f), channel (0.99f), channel (1.0f));
        // The colour is built straight, then premultiplied to match what the ARGB image stores.
        pixel.premultiply();
        return pixel;
    }

    /** Cuts the meter window out of the finished panel and fills it with glass. Pixels of the
        window that the bezel covers (its rounded inner corners) keep the bezel at alpha 254,
        so the window is translucent exactly over its rectangle.
    */
    void glazeWindow (juce::Image& panel)
    {
        // A rectangle combined with the same rectangle rounded, under even-odd filling, leaves
        // only the four corner slivers outside the rounding. Their antialiased coverage becomes
        // the mask.
        juce::Image bezelMask (juce::Image::SingleChannel, panelWidthPixels, panelHeightPixels, true);
        {
            juce::Graphics m (bezelMask);
            m.addTransform (juce::AffineTransform::scale (pixelsPerPoint));
            m.setColour (juce::Colours::white);
            juce::Path corners;
            corners.addRectangle (windowPoints);
            corners.addRoundedRectangle (windowPoints, windowCorner);
            corners.setUsingNonZeroWinding (false);
            m.fillPath (corners);
        }

        juce::Image::BitmapData bits (panel, juce::Image::BitmapData::readWrite);
        const juce::Image::BitmapData mask (bezelMask, juce::Image::BitmapData::readOnly);

        for (int y = glassPixels.getY(); y < glassPixels.getBottom(); ++y)
        {
            for (int x = glassPixels.getX(); x < glassPixels.getRight(); ++x)
            {
                auto* p = reinterpret_cast<juce::PixelARGB*> (bits.getPixelPointer (x, y));
                const auto cover = *mask.getPixelPointer (x, y);
                // Each pixel of glassPixels is replaced. Whatever was drawn there is kept only
                // where the mask covers it.
                auto glass = glassAt (x, y);

                if (cover > 0)
                {
                    // The bezel colour is set to alpha 254 and blended over the glass by the mask
                    // coverage. The result is clamped to 60..254 again, so every window pixel
                    // stays translucent.
                    auto bezel = *p;
                    bezel.unpremultiply();
                    bezel.setAlpha (254);
                    bezel.premultiply();
                    glass.blend (bezel, cover);
                    auto merged = glass;
                    merged.unpremultiply();
                    merged.setAlpha (static_cast<uint8_t> (juce::jlimit (60, 254, static_cast<int> (merged.getAlpha()))));
                    merged.premultiply();
                    glass = merged;
                }

                *p = glass;
            }
        }
    }
} // namespace

juce::Image renderPanelBackground (const juce::Typeface::Ptr& typeface)
{
    juce::Image image (juce::Image::ARGB, panelWidthPixels, panelHeightPixels, true);
    // Brushed metal fills the whole image first, and everything else is drawn on top of it.
    paintBrushedMetal (image, image.getBounds(), 401u);

    {
        juce::Graphics g (image);
        g.addTransform (juce::AffineTransform::scale (pixelsPerPoint));
        // The later steps draw over the earlier ones: cheeks, grooves, logo, bezel, knob scales,
        // captions, then lamps and screws.
        drawCheeks (image, g);

        const auto faceLeft = cheekWidth + 10.0f;
        const auto faceRight = static_cast<float> (panelWidthPoints) - cheekWidth - 10.0f;
        // Two grooves cross the face at 150 and 384 points.
        drawGroove (g, { faceLeft, 150.0f }, { faceRight, 150.0f });
        drawGroove (g, { faceLeft, 384.0f }, { faceRight, 384.0f });

        drawLogoAndModel (g, typeface);
        drawMeterBezel (g);

        for (const auto x : knobPivotX)
            drawKnobScale (g, typeface, x);

        drawCaptions (g, typeface);
        drawLampsAndScrews (g);
    }

    // Glazing runs after the Graphics block has closed and after all drawing, so the glass
    // replaces the finished window pixels.
    glazeWindow (image);
    return image;
}
} // namespace qb4t7::artwork
