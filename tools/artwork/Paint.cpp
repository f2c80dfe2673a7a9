// QB4T7 — dynamics compressor plug-in by Ostrevane. GPL-3.0-or-later.
#include "Paint.h"

#include "Layout.h"

#include <cmath>

namespace qb4t7::artwork
{
namespace
{
    // Smoothstep: 0 gives 0 and 1 gives 1, with zero slope at both ends; 0.25 gives 0.15625 and
    // 0.5 gives 0.5.
    float smooth (float t) noexcept { return t * t * (3.0f - 2.0f * t); }

    uint8_t toByte (float v) noexcept
    {
        // The value is rounded and clamped, so 1.2 gives 255, -0.1 gives 0 and 0.5 gives 128.
        return static_cast<uint8_t> (juce::jlimit (0, 255, juce::roundToInt (v * 255.0f)));
    }

    /** Writes an opaque pixel straight into an ARGB bitmap. */
    void putOpaque (juce::Image::BitmapData& bits, int x, int y, float r, float g, float b) noexcept
    {
        // The bitmap must be ARGB, because the pixel pointer is cast straight to PixelARGB.
        auto* p = reinterpret_cast<juce::PixelARGB*> (bits.getPixelPointer (x, y));
        p->setARGB (255, toByte (r), toByte (g), toByte (b));
    }
} // namespace

float latticeNoise (int x, int y, uint32_t seed) noexcept
{
    // The same x, y and seed always give the same value, and changing any one of them gives an
    // unrelated value.
    auto h = static_cast<uint32_t> (x) * 0x8da6b343u ^ static_cast<uint32_t> (y) * 0xd8163841u ^ seed * 0xcb1ab31fu;
    h ^= h >> 13;
    h *= 0x5bd1e995u;
    h ^= h >> 15;
    // Only the low 24 bits are kept and divided by 2^24, so the largest result is
    // 16777215/16777216, which is below 1.
    return static_cast<float> (h & 0xffffffu) / 16777216.0f;
}

float valueNoise (float x, float y, uint32_t seed) noexcept
{
    // The floor selects the lattice cell, so negative inputs work too: x = -0.25 falls in cell -1
    // with a fraction of 0.75.
    const auto fx = std::floor (x);
    const auto fy = std::floor (y);
    const auto ix = static_cast<int> (fx);
    const auto iy = static_cast<int> (fy);
    const auto tx = smooth (x - fx);
    const auto ty = smooth (y - fy);
    const auto a = latticeNoise (ix, iy, seed);
    const auto b = latticeNoise (ix + 1, iy, seed);
    const auto c = latticeNoise (ix, iy + 1, seed);
    const auto d = latticeNoise (ix + 1, iy + 1, seed);
    // The four corner values are blended by the smoothed fractions. At integer coordinates the
    // result equals latticeNoise, and at x = 2.5 it is halfway between the corners at 2 and 3.
    return juce::jmap (ty, juce::jmap (tx, a, b), juce::jmap (tx, c, d));
}

float fractalNoise (float x, float y, uint32_t seed, int octaves) noexcept
{
    // octaves must be at least 1; with none, the division below is 0 by 0.
    auto sum = 0.0f;
    auto amplitude = 0.5f;
    auto total = 0.0f;

    for (int i = 0; i < octaves; ++i)
    {
        // Each octave has half the weight and 2.03 times the frequency of the one before, and its
        // seed is offset by 101, so the octaves do not repeat one another.
        sum += amplitude * valueNoise (x, y, seed + static_cast<uint32_t> (i) * 101u);
        total += amplitude;
        x *= 2.03f;
        y *= 2.03f;
        amplitude *= 0.5f;
    }

    // Dividing by the summed weights keeps the result in valueNoise's range. For 3 octaves the
    // weights 0.5, 0.25 and 0.125 sum to 0.875.
    return sum / total;
}

void paintBrushedMetal (juce::Image& image, juce::Rectangle<int> area, uint32_t seed)
{
    // Every pixel in area is overwritten as opaque, and whatever was there before is lost.
    juce::Image::BitmapData bits (image, juce::Image::BitmapData::readWrite);
    const auto height = static_cast<float> (image.getHeight());
    const auto width = static_cast<float> (image.getWidth());

    for (int y = area.getY(); y < area.getBottom(); ++y)
    {
        const auto fy = static_cast<float> (y);
        // Each row of the brushing has its own slight brightness, which reads as fine grain.
        const auto rowTone = (latticeNoise (0, y, seed) - 0.5f) * 0.022f
                             + (valueNoise (0.5f, fy / 3.0f, seed + 7u) - 0.5f) * 0.018f;

        for (int x = area.getX(); x < area.getRight(); ++x)
        {
            const auto fx = static_cast<float> (x);
            // Each term changes slowly along x but quickly along y, so the streaks run
            // horizontally. The three scales give long streaks, short streaks and per-pixel
            // speckle.
            const auto streak = (valueNoise (fx / 90.0f, fy * 0.9f, seed + 1u) - 0.5f) * 0.03f
                                + (valueNoise (fx / 12.0f, fy * 1.7f, seed + 2u) - 0.5f) * 0.016f
                                + (latticeNoise (x, y, seed + 3u) - 0.5f) * 0.01f;
            // Light from the top left: a broad sheen across the face, darker towards the bottom.
            const auto sheen = 0.028f * std::cos ((fx / width - 0.35f) * 3.2f) - 0.03f * (fy / height);
            const auto v = 0.215f + rowTone + streak + sheen;
            // The blue channel is raised slightly for a cool metal. For v = 0.215 this gives bytes
            // 54, 54 and 57.
            putOpaque (bits, x, y, v * 0.98f, v * 0.99f, v * 1.04f);
        }
    }
}

void paintWood (juce::Image& image, juce::Rectangle<int> area, uint32_t seed)
{
    // Every pixel in area is overwritten as opaque. u is measured across the area, so each cheek
    // is shaded on its own.
    juce::Image::BitmapData bits (image, juce::Image::BitmapData::readWrite);
    const auto left = static_cast<float> (area.getX());
    const auto w = static_cast<float> (area.getWidth());

    for (int y = area.getY(); y < area.getBottom(); ++y)
    {
        const auto fy = static_cast<float> (y);

        for (int x = area.getX(); x < area.getRight(); ++x)
        {
            const auto fx = static_cast<float> (x);
            // Growth rings seen from the side: long wavy bands running down the cheek.
            const auto warp = 9.0f * fractalNoise (fx / 70.0f, fy / 260.0f, seed, 3)
                              + 2.5f * std::sin (fy / 97.0f + fx / 31.0f);
            // Adding 1000 keeps the fmod argument positive, because fmod keeps the sign of its
            // input. Rings repeat every 9.5 pixels, and ring runs from 0 up to 1.
            const auto ring = std::fmod (fx + warp * 3.0f + 1000.0f, 9.5f) / 9.5f;
            // band is 1 at the start of each ring and 0 halfway through. Cubing makes the dark
            // lines narrower, so ring 0.25 gives 0.5^3 = 0.125.
            const auto band = std::pow (0.5f + 0.5f * std::cos (ring * juce::MathConstants<float>::twoPi), 3.0f);
            const auto figure = fractalNoise (fx / 6.0f, fy / 90.0f, seed + 11u, 3);
            const auto pores = valueNoise (fx / 1.3f, fy / 14.0f, seed + 23u);
            // Pores are dark specks where the noise exceeds 0.82.
            auto t = 0.42f + 0.30f * figure - 0.28f * band - (pores > 0.82f ? 0.12f : 0.0f);

            // The cheeks are rounded at their edges: shade them like a cylinder lit from the left.
            const auto u = (fx - left + 0.5f) / w;
            const auto roundness = std::sin (u * juce::MathConstants<float>::pi);
            t *= 0.55f + 0.45f * std::pow (roundness, 0.6f);
            t += 0.10f * (1.0f - u) * roundness;
            t = juce::jlimit (0.0f, 1.0f, t);

            // The tone maps to brown: t = 0 gives (0.13, 0.07, 0.04) and t = 1 gives (0.53, 0.29,
            // 0.15).
            putOpaque (bits, x, y, 0.13f + 0.40f * t, 0.07f + 0.22f * t, 0.04f + 0.11f * t);
        }
    }
}

void addPaperGrain (juce::Image& image, juce::Rectangle<int> area, float strength, uint32_t seed)
{
    juce::Image::BitmapData bits (image, juce::Image::BitmapData::readWrite);

    for (int y = area.getY(); y < area.getBottom(); ++y)
    {
        for (int x = area.getX(); x < area.getRight(); ++x)
        {
            auto* p = reinterpret_cast<juce::PixelARGB*> (bits.getPixelPointer (x, y));

            // Transparent and antialiased pixels are skipped, since shifting their premultiplied
            // channels could push a colour above its alpha.
            if (p->getAlpha() != 255)
                continue;

            const auto fibre = (valueNoise (static_cast<float> (x) / 3.0f, static_cast<float> (y) / 3.0f, seed) - 0.5f)
                               + (latticeNoise (x, y, seed + 1u) - 0.5f) * 0.6f;
            // fibre lies within about ±0.8. With strength 0.025 this is a shift of up to about 5
            // steps out of 255, applied equally to all three channels.
            const auto delta = juce::roundToInt (fibre * strength * 255.0f);
            const auto shift = [delta] (uint8_t c)
            { return static_cast<uint8_t> (juce::jlimit (0, 255, c + delta)); };
            p->setARGB (255, shift (p->getRed()), shift (p->getGreen()), shift (p->getBlue()));
        }
    }
}

void drawEngravedText (juce::Graphics& g,
                       const juce::String& text,
                       juce::Rectangle<float> area,
                       const juce::Font& font,
                       juce::Justification justification,
                       juce::Colour paint)
{
    // The text is drawn three times: the bright lip 0.6 lower, the dark lip 0.5 higher, then the
    // paint on top. Only the offset edges of the lips stay visible.
    g.setFont (font);
    g.setColour (juce::Colours::white.withAlpha (0.16f));
    g.drawText (text, area.translated (0.0f, 0.6f), justification, false);
    g.setColour (juce::Colours::black.withAlpha (0.75f));
    g.drawText (text, area.translated (0.0f, -0.5f), justification, false);
    g.setColour (paint);
    g.drawText (text, area, justification, false);
}

void drawGroove (juce::Graphics& g, juce::Point<float> a, juce::Point<float> b)
{
    g.setColour (juce::Colours::black.withAlpha (0.55f));
    g.drawLine ({ a, b }, 0.8f);
    g.setColour (juce::Colours::white.withAlpha (0.10f));
    g.drawLine ({ a.translated (0.0f, 0.8f), b.translated (0.0f, 0.8f) }, 0.6f);
}

void drawSoftShadow (juce::Graphics& g, const juce::Path& path, juce::Colour colour, int radius, juce::Point<int> offset)
{
    // drawForPath paints only the shadow, so the caller fills the path afterwards.
    juce::DropShadow (colour, radius, offset).drawForPath (g, path);
}

void drawUnlitLamp (juce::Graphics& g, juce::Point<float> centre, float buttonSize)
{
    // The lens radius scales with the button. The bezel adds 9% of the button size, so a 20-point
    // button gets a bezel 1.8 points wider than the lens.
    const auto lens = buttonSize * lampLensFraction;
    const auto bezel = lens + buttonSize * 0.09f;

    juce::Path ring;
    ring.addEllipse (juce::Rectangle<float> (bezel * 2.0f, bezel * 2.0f).withCentre (centre));
    // The shadow is drawn first so the bezel covers its inner part.
    drawSoftShadow (g, ring, juce::Colours::black.withAlpha (0.7f), 3, { 1, 1 });

    // Chrome bezel lit from the top left.
    g.setGradientFill (juce::ColourGradient (juce::Colour (0xffd9d9d6), centre.translated (-bezel, -bezel), juce::Colour (0xff2a2b2d), centre.translated (bezel, bezel), false));
    g.fillPath (ring);
    g.setColour (juce::Colours::black.withAlpha (0.6f));
    g.drawEllipse (juce::Rectangle<float> (bezel * 2.0f, bezel * 2.0f).withCentre (centre), 0.4f);

    // The hole the lens sits in.
    const auto seat = lens + 0.6f;
    // The seat's gradient runs opposite to the bezel's, dark at the top left, so the hole reads as
    // recessed.
    g.setGradientFill (juce::ColourGradient (juce::Colour (0xff101010), centre.translated (-seat, -seat), juce::Colour (0xff8a8a88), centre.translated (seat, seat), false));
    g.fillEllipse (juce::Rectangle<float> (seat * 2.0f, seat * 2.0f).withCentre (centre));

    // The dark glass lens, a little red where the light catches it.
    juce::ColourGradient glass (juce::Colour (0xff6a2a18), centre.translated (-lens * 0.35f, -lens * 0.4f), juce::Colour (0xff1a0906), centre.translated (lens * 0.6f, lens * 0.7f), true);
    glass.addColour (0.55, juce::Colour (0xff3a140c));
    g.setGradientFill (glass);
    g.fillEllipse (juce::Rectangle<float> (lens * 2.0f, lens * 2.0f).withCentre (centre));

    g.setColour (juce::Colours::white.withAlpha (0.45f));
    // Two white ellipses add a strong reflection at the top left and a weak one at the bottom
    // right.
    g.fillEllipse (juce::Rectangle<float> (lens * 0.7f, lens * 0.42f).withCentre (centre.translated (-lens * 0.3f, -lens * 0.45f)));
    g.setColour (juce::Colours::white.withAlpha (0.12f));
    g.fillEllipse (juce::Rectangle<float> (lens * 0.5f, lens * 0.25f).withCentre (centre.translated (lens * 0.35f, lens * 0.55f)));
}

void drawScrew (juce::Graphics& g, juce::Point<float> centre, float radius, float slotAngle)
{
    const auto area = juce::Rectangle<float> (radius * 2.0f, radius * 2.0f).withCentre (centre);
    juce::Path head;
    head.addEllipse (area);
    drawSoftShadow (g, head, juce::Colours::black.withAlpha (0.6f), 2, { 1, 1 });

    g.setGradientFill (juce::ColourGradient (juce::Colour (0xffcfcfcc), area.getTopLeft(), juce::Colour (0xff3c3d3f), area.getBottomRight(), false));
    g.fillPath (head);
    g.setColour (juce::Colours::black.withAlpha (0.5f));
    g.drawEllipse (area, 0.4f);

    // Angles run clockwise from straight up, as everywhere in JUCE.
    const auto along = juce::Point<float> (std::sin (slotAngle), -std::cos (slotAngle)) * (radius * 0.8f);
    g.setColour (juce::Colour (0xff161616));
    g.drawLine ({ centre - along, centre + along }, radius * 0.32f);
    const auto lip = juce::Point<float> (0.0f, radius * 0.2f);
    g.setColour (juce::Colours::white.withAlpha (0.25f));
    g.drawLine ({ centre - along * 0.9f + lip, centre + along * 0.9f + lip }, radius * 0.08f);
}

juce::Font panelFont (const juce::Typeface::Ptr& typeface, float height)
{
    return juce::Font (typeface).withHeight (height);
}
} // namespace qb4t7::artwork
