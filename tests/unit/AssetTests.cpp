// QB4T7 — dynamics compressor plug-in by Ostrevane. GPL-3.0-or-later.
#include "SourcePaths.h"
#include "look/PackedImage.h"
#include "look/PanelImages.h"
#include "look/PanelLayout.h"

#include <QB4T7Assets.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace qb4t7
{
namespace
{
    // One row per embedded image, pairing its decoder with the PNG in assets/ it must match.
    struct EmbeddedImage
    {
        const char* name;
        // Returns a reference, so the once-per-process test can compare the addresses of
        // successive calls.
        const juce::Image& (*decoded)();
        const char* file; // the artwork's PNG in assets/, which the embedded pixels come from
        int width;
        int height;
        int pngColourType; // 3 palette, 6 RGBA
    };

    // The knob strip's 53568 rows hold 144 frames of 372 rows each.
    const EmbeddedImage embeddedImages[] = {
        { "panel background", &PanelImages::background, "panel_background.png", layout::panelWidthPixels, layout::panelHeightPixels, 6 },
        { "knob filmstrip", &PanelImages::knobFilmstrip, "knob_filmstrip.png", layout::knobFrameWidth, 53568, 3 },
        { "lit lamp", &PanelImages::lampLit, "lamp_lit.png", 50, 50, 3 },
        { "meter face", &PanelImages::meterFace, "meter_face.png", layout::panelWidthPixels, layout::panelHeightPixels, 6 },
        { "needle", &PanelImages::needle, "needle.png", layout::needleWidth, layout::needleHeight, 6 },
    };

    // Resolves under the source tree, so the tests read the artwork files themselves, not the
    // embedded copies.
    juce::File assetFile (const char* name)
    {
        return juce::File (paths::sourceDir).getChildFile ("assets").getChildFile (name);
    }

    TEST (EmbeddedAssets, EveryImageIsAPngOfItsSizeAndFormat)
    {
        for (const auto& asset : embeddedImages)
        {
            SCOPED_TRACE (asset.name);
            juce::MemoryBlock png;
            ASSERT_TRUE (assetFile (asset.file).loadFileAsData (png));
            // A PNG's 8-byte signature plus its 25-byte IHDR chunk make 33 bytes. This check
            // ensures that bytes 24 and 25 exist before they are read.
            ASSERT_GT (png.getSize(), 33u);
            const auto* bytes = static_cast<const unsigned char*> (png.getData());
            // Bytes 1 to 3 of the PNG signature spell PNG.
            EXPECT_EQ (juce::String::fromUTF8 (static_cast<const char*> (png.getData()) + 1, 3), "PNG");
            // In IHDR, byte 24 is the bit depth and byte 25 the colour type.
            EXPECT_EQ (bytes[24], 8) << "bit depth";
            EXPECT_EQ (bytes[25], asset.pngColourType) << "colour type";

            const auto& image = asset.decoded();
            ASSERT_TRUE (image.isValid());
            // Decoded images are ARGB whatever the PNG's colour type, palette images included.
            EXPECT_EQ (image.getFormat(), juce::Image::ARGB);
            EXPECT_EQ (image.getWidth(), asset.width);
            EXPECT_EQ (image.getHeight(), asset.height);
        }
    }

    TEST (EmbeddedAssets, EveryImageShowsExactlyThePixelsOfItsPng)
    {
        // The editor shows the embedded pixels; they must be the ones the framework's PNG
        // decoder makes of the artwork, every channel of every pixel.
        for (const auto& asset : embeddedImages)
        {
            SCOPED_TRACE (asset.name);
            const auto original = juce::ImageFileFormat::loadFrom (assetFile (asset.file));
            const auto& embedded = asset.decoded();
            ASSERT_TRUE (original.isValid());
            ASSERT_EQ (original.getFormat(), embedded.getFormat());
            // Asserted, not expected: the row comparison below relies on both bitmaps having the
            // same size and format.
            ASSERT_EQ (original.getBounds(), embedded.getBounds());

            const juce::Image::BitmapData a (original, juce::Image::BitmapData::readOnly);
            const juce::Image::BitmapData b (embedded, juce::Image::BitmapData::readOnly);
            auto differingRows = 0;

            // Compares width times pixelStride bytes per row, not the line stride, so any padding
            // after the last pixel is ignored. At 4 bytes a pixel, a 50-pixel row of the lamp
            // compares 200 bytes.
            for (int y = 0; y < original.getHeight(); ++y)
                differingRows += std::memcmp (a.getLinePointer (y), b.getLinePointer (y), static_cast<size_t> (original.getWidth() * a.pixelStride)) != 0 ? 1 : 0;

            EXPECT_EQ (differingRows, 0);
        }
    }

    TEST (EmbeddedAssets, DamagedPixelFilesDecodeToNothing)
    {
        int size = 0;
        // The intact resource fills in size, and it must be present for any damaged copy of it to
        // mean anything.
        const auto* data = QB4T7Assets::getNamedResource ("lamp_lit_pixels", size);
        ASSERT_NE (data, nullptr);
        const juce::MemoryBlock whole (data, static_cast<size_t> (size));
        // The undamaged data must decode. Otherwise every failure below would pass for the wrong
        // reason.
        ASSERT_TRUE (PackedImage::decode (whole.getData(), whole.getSize()).isValid());

        // Overwrites bytes in place from the offset on, leaving the size unchanged.
        const auto patch = [] (size_t offset, std::vector<unsigned char> bytes)
        {
            return [offset, bytes] (juce::MemoryBlock& file)
            { std::copy (bytes.begin(), bytes.end(), static_cast<unsigned char*> (file.getData()) + offset); };
        };
        // Truncates to keep bytes. jmin leaves a file shorter than keep as it is.
        const auto cut = [] (size_t keep)
        { return [keep] (juce::MemoryBlock& file)
          { file.setSize (juce::jmin (keep, file.getSize())); }; };
        // Used to place the last two cases relative to the end of the data.
        const auto all = whole.getSize();

        const std::pair<const char*, std::function<void (juce::MemoryBlock&)>> cases[] = {
            { "empty", cut (0) },
            { "the header alone", cut (24) },
            { "cut short", cut (all - 1) },
            { "another magic", patch (7, { '2' }) },
            { "zero width", patch (8, { 0, 0, 0, 0 }) },
            { "more rows than the pixels", patch (13, { 1 }) },
            { "a palette of more than 256", patch (17, { 1 }) },
            { "a pixel changed", patch (all - 12, { 0x5a, 0xa5 }) },
        };

        for (const auto& [what, damage] : cases)
        {
            SCOPED_TRACE (what);
            // Each case damages a fresh copy of the intact data, so no damage carries over into
            // the next case.
            juce::MemoryBlock copy (whole);
            damage (copy);
            EXPECT_FALSE (PackedImage::decode (copy.getData(), copy.getSize()).isValid());
        }

        // Null data with a non-zero size must also give an invalid image.
        EXPECT_FALSE (PackedImage::decode (nullptr, 100).isValid());
    }

    TEST (EmbeddedAssets, ImagesAreDecodedOncePerProcess)
    {
        // Every panel asks for the images again; later panels must get the first decoding.
        for (const auto& asset : embeddedImages)
        {
            SCOPED_TRACE (asset.name);
            const auto& first = asset.decoded();
            const auto& second = asset.decoded();
            const auto& third = asset.decoded();
            // The same object on every call shows the image was decoded once and then kept.
            EXPECT_EQ (&first, &second);
            EXPECT_EQ (&first, &third);
            // Equal pixel-data pointers also rule out a second image that merely shares the first
            // one's address.
            EXPECT_EQ (first.getPixelData(), third.getPixelData());
        }
    }

    TEST (EmbeddedAssets, PanelFontIsEmbedded)
    {
        // Over 10000 bytes, which rules out an empty or stub resource.
        EXPECT_GT (QB4T7Assets::panel_font_ttfSize, 10000);
        // Bytes 00 01 00 00 are the sfnt version that opens a TrueType font file.
        EXPECT_EQ (std::memcmp (QB4T7Assets::panel_font_ttf, "\0\1\0\0", 4), 0) << "a TrueType font file";
    }

    //==============================================================================
    int alphaAt (const juce::Image& image, int x, int y) { return image.getPixelAt (x, y).getAlpha(); }

    /** Alpha in [minInside, maxInside] inside the rectangle (edges included), 255 outside. */
    TEST (PanelBackground, IsOpaqueExceptForTheTranslucentMeterGlass)
    {
        const auto& image = PanelImages::background();
        ASSERT_TRUE (image.isValid());
        // Both edges are included, so the width is 705 - 92 + 1 = 614 and the height 240 - 122 + 1
        // = 119.
        const juce::Rectangle<int> glass { 92, 122, 705 - 92 + 1, 240 - 122 + 1 };
        // The minimum starts at 255 and the maximum at 0, so the first pixel inside the glass sets
        // both.
        auto minInside = 255, maxInside = 0, opaqueOutside = 0, outside = 0;

        for (int y = 0; y < image.getHeight(); ++y)
        {
            for (int x = 0; x < image.getWidth(); ++x)
            {
                const auto a = alphaAt (image, x, y);

                if (glass.contains (x, y))
                {
                    minInside = juce::jmin (minInside, a);
                    maxInside = juce::jmax (maxInside, a);
                }
                else
                {
                    ++outside;
                    opaqueOutside += a == 255 ? 1 : 0;
                }
            }
        }

        // Inside the glass, alpha lies between 60 and 254: translucent, but never clear and never
        // fully opaque.
        EXPECT_GE (minInside, 60);
        EXPECT_LE (maxInside, 254);
        // Every pixel outside the glass must be fully opaque.
        EXPECT_EQ (opaqueOutside, outside);
    }

    TEST (PanelBackground, ShowsUnlitLampsUnderTheLampButtons)
    {
        // Centres in points; the artwork is at twice that. An unlit lamp is dark red glass,
        // unlike the grey metal round it.
        const auto at = [] (float x, float y)
        { return juce::Point<int> (static_cast<int> (x), static_cast<int> (y)); };
        // Lamp centres come from the layout in points. The cast truncates any fraction.
        const juce::Point<int> lamps[] = { at (layout::switchLampX[0], layout::switchLampY),
                                           at (layout::switchLampX[1], layout::switchLampY),
                                           at (layout::switchLampX[2], layout::switchLampY),
                                           at (layout::switchLampX[3], layout::switchLampY),
                                           at (layout::selectorLampX[0], layout::selectorLampY),
                                           at (layout::selectorLampX[1], layout::selectorLampY) };
        const auto& image = PanelImages::background();

        for (const auto& centre : lamps)
        {
            SCOPED_TRACE (centre.toString());
            // Points times two give pixels; the lens is sampled two pixels below the centre. For a
            // lamp at 100 points down, that is row 202.
            const auto lens = image.getPixelAt (centre.x * 2, centre.y * 2 + 2);
            EXPECT_GT (lens.getRed(), lens.getGreen() + 15);
            EXPECT_GT (lens.getRed(), lens.getBlue() + 15);

            // 16 points below is bare metal again: no red cast.
            const auto metal = image.getPixelAt (centre.x * 2, (centre.y + 16) * 2);
            // Red and blue within 12 of each other means grey metal, not the red lamp glass.
            EXPECT_LT (std::abs (metal.getRed() - metal.getBlue()), 12);
        }
    }

    //==============================================================================
    TEST (LitLamp, GlowsInTheMiddleAndIsTransparentAround)
    {
        const auto& lamp = PanelImages::lampLit();
        // The 50 by 50 image puts (25, 25) at its middle and (49, 49) at its last corner.
        const auto centre = lamp.getPixelAt (25, 25);
        EXPECT_EQ (centre.getAlpha(), 255);
        EXPECT_GT (centre.getRed(), 200);
        EXPECT_GT (centre.getRed(), centre.getBlue() + 40) << "warm, not white";

        for (const auto& corner : { juce::Point<int> { 0, 0 }, { 49, 0 }, { 0, 49 }, { 49, 49 } })
            EXPECT_EQ (alphaAt (lamp, corner.x, corner.y), 0);
    }

    //==============================================================================
    bool isOpaque (const juce::Image& image, int x, int y) { return alphaAt (image, x, y) == 255; }

    TEST (MeterFace, IsOpaqueOnlyOnItsScaleStripAndBottomRow)
    {
        const auto& face = PanelImages::meterFace();
        ASSERT_TRUE (face.isValid());

        // Each opaque probe has a clear neighbour just past the same edge: rows 98 and 284 lie
        // just above and below the opaque rows 99 and 283, and columns 61 and 729 lie outside the
        // strip.
        EXPECT_TRUE (isOpaque (face, 62 + 10, 99));
        EXPECT_TRUE (isOpaque (face, 728, 99 + 10));
        EXPECT_TRUE (isOpaque (face, 400, 283));
        EXPECT_TRUE (isOpaque (face, 400, 190));
        EXPECT_EQ (alphaAt (face, 62, 99), 0) << "rounded corner";
        EXPECT_EQ (alphaAt (face, 400, 98), 0);
        EXPECT_EQ (alphaAt (face, 400, 284), 0);
        EXPECT_EQ (alphaAt (face, 61, 190), 0);
        EXPECT_EQ (alphaAt (face, 729, 190), 0);
        EXPECT_EQ (alphaAt (face, 400, 600), 0);

        // The bottom row 955 is opaque at the left edge, in the middle and at the right edge.
        for (const auto x : { 0, 400, 791 })
            EXPECT_TRUE (isOpaque (face, x, 955));
    }

    /** Centres, in points, of the runs of ink (black or red) crossing one pixel row of the meter face. */
    std::vector<float> tickCentresOnRow (const juce::Image& face, int row)
    {
        std::vector<float> centres;
        int runStart = -1;

        // Column 729 is treated as never dark, so a run still open at column 728 is closed there.
        for (int x = 62; x <= 729; ++x)
        {
            const auto colour = face.getPixelAt (x, row);
            // Ink is either dark (black) or strongly saturated (red).
            const auto dark = x <= 728 && (colour.getBrightness() < 0.5f || colour.getSaturation() > 0.5f);

            if (dark && runStart < 0)
                runStart = x;

            if (! dark && runStart >= 0)
            {
                // A run is closed by its first non-dark pixel, so runStart and x are the run's
                // outer pixel edges. For dark pixels 100 to 103, (100 + 104) * 0.5 = 102 pixels,
                // which halves to 51 points.
                centres.push_back (static_cast<float> (runStart + x) * 0.5f / 2.0f);
                runStart = -1;
            }
        }

        return centres;
    }

    TEST (MeterFace, NumberedTicksSitWhereTheNeedleReadsThem)
    {
        const auto& face = PanelImages::meterFace();
        // Across the upper part of the ticks, where only the numbered ones reach.
        const auto found = tickCentresOnRow (face, 172);
        const auto& expected = layout::meterTicks;

        // Asserted so that the indexing below stays within both arrays.
        ASSERT_EQ (found.size(), std::size (expected));

        // Each numbered tick must be within one point of the layout's x for it.
        for (size_t i = 0; i < found.size(); ++i)
            EXPECT_NEAR (found[i], expected[i].x, 1.0f) << "tick " << i;

        // Lower down the short ticks join in between.
        EXPECT_GT (tickCentresOnRow (face, 188).size(), found.size() + 8);
    }

    TEST (MeterFace, RedBandRunsFromZeroToPlusThree)
    {
        const auto& face = PanelImages::meterFace();
        const auto isRed = [&face] (int x)
        {
            const auto c = face.getPixelAt (x, 198);
            // Red means bright in red and well above green.
            return c.getRed() > 120 && c.getRed() > c.getGreen() + 60;
        };

        EXPECT_TRUE (isRed (502));
        EXPECT_TRUE (isRed (585));
        EXPECT_TRUE (isRed (668));
        EXPECT_FALSE (isRed (499));
        EXPECT_FALSE (isRed (671));
    }

    //==============================================================================
    TEST (Needle, IsAnOpaqueLineWithATranslucentShadowToItsRight)
    {
        const auto& needle = PanelImages::needle();

        for (int y = 0; y < needle.getHeight(); ++y)
        {
            // In every row, column 14 is fully opaque, while columns 4 and 37, on either side, are
            // clear.
            EXPECT_EQ (alphaAt (needle, 14, y), 255) << "row " << y;
            EXPECT_EQ (alphaAt (needle, 4, y), 0) << "row " << y;
            EXPECT_EQ (alphaAt (needle, 37, y), 0) << "row " << y;
        }

        const auto shadow = alphaAt (needle, 24, 60);
        EXPECT_GT (shadow, 20);
        EXPECT_LT (shadow, 160);
        EXPECT_LT (needle.getPixelAt (14, 60).getBrightness(), 0.25f) << "a dark needle";
    }

    //==============================================================================
    constexpr int frameCount = 144;
    // frameHeight times frameCount must give the whole strip, as the next test asserts.
    constexpr int frameHeight = layout::knobFrameHeight;
    // The pivot, in pixels from the top-left corner of a frame.
    constexpr float knobCentreX = 150.0f;
    constexpr float knobCentreY = 162.0f;

    /** Degrees clockwise from straight up at which the knob in a frame points: the direction
        of the centroid of the light pointer's pixels round the pivot. A pixel's centre lies
        half a pixel right of and below its coordinates.
    */
    float pointerAngle (const juce::Image& strip, int frame)
    {
        auto sumX = 0.0, sumY = 0.0;

        for (int y = 100; y < 225; ++y)
        {
            for (int x = 90; x < 210; ++x)
            {
                const auto dx = x + 0.5 - knobCentreX;
                // Flipped so that up is positive, which makes atan2 below measure the angle from
                // straight up.
                const auto dy = knobCentreY - (y + 0.5);
                const auto radius = std::sqrt (dx * dx + dy * dy);
                // Only pixels brighter than 0.75 count, each weighted by how far above 0.75 it is.
                const auto weight = strip.getPixelAt (x, frame * frameHeight + y).getBrightness() - 0.75f;

                // The ring from 20 to 48 pixels round the pivot keeps out the cap and whatever
                // lies beyond the pointer.
                if (radius > 20.0 && radius < 48.0 && weight > 0.0f)
                {
                    sumX += dx * weight;
                    sumY += dy * weight;
                }
            }
        }

        // With the arguments as (x, y), the angle is measured clockwise from up. A centroid
        // straight right of the pivot gives atan2(+, 0) = 90 degrees.
        return static_cast<float> (juce::radiansToDegrees (std::atan2 (sumX, sumY)));
    }

    // Frame 0 is at -135 and frame 143 at +135 degrees. Frame 72 gives -135 + 1.888 * 72 ≈ +0.94,
    // and frame 71 ≈ -0.94, which is why those two frames straddle straight up.
    float expectedAngle (int frame) { return -135.0f + 270.0f / 143.0f * static_cast<float> (frame); }

    TEST (KnobFilmstrip, HasOneFramePerStepOfTheKnob)
    {
        const auto& strip = PanelImages::knobFilmstrip();
        ASSERT_TRUE (strip.isValid());
        // A whole number of frames with no leftover rows, and the layout's frame height for each.
        EXPECT_EQ (strip.getHeight() % frameCount, 0);
        EXPECT_EQ (strip.getHeight() / frameCount, frameHeight);
    }

    TEST (KnobFilmstrip, TurnsClockwiseFromLeftThroughUpToRight)
    {
        const auto& strip = PanelImages::knobFilmstrip();

        // Start, end and middle frames, plus two between, each within 1.5 degrees of the even
        // sweep.
        for (const auto frame : { 0, 43, 72, 100, 143 })
            EXPECT_NEAR (pointerAngle (strip, frame), expectedAngle (frame), 1.5f) << "frame " << frame;

        EXPECT_LT (pointerAngle (strip, 71), 0.0f) << "just left of straight up";
        EXPECT_GT (pointerAngle (strip, 72), 0.0f) << "just right of straight up";
    }

    TEST (KnobFilmstrip, EveryFrameKeepsInsideItsAreaAndLeavesRoomForTheValueLabel)
    {
        const auto& strip = PanelImages::knobFilmstrip();
        const juce::Image::BitmapData bits (strip, juce::Image::BitmapData::readOnly);
        // Copied into a juce::Rectangle so that contains() can test each pixel.
        const juce::Rectangle<int> opaqueArea { layout::knobOpaqueArea.x, layout::knobOpaqueArea.y, layout::knobOpaqueArea.width, layout::knobOpaqueArea.height };

        for (int frame = 0; frame < frameCount; ++frame)
        {
            auto strayPixels = 0;

            // Every pixel of every frame is checked: any alpha other than zero outside the opaque
            // area counts as a stray pixel.
            for (int y = 0; y < frameHeight; ++y)
                for (int x = 0; x < strip.getWidth(); ++x)
                    if (! opaqueArea.contains (x, y) && bits.getPixelColour (x, frame * frameHeight + y).getAlpha() != 0)
                        ++strayPixels;

            EXPECT_EQ (strayPixels, 0) << "frame " << frame;
        }
    }
} // namespace
} // namespace qb4t7
