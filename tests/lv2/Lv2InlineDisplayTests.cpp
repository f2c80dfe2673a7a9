// QB4T7 — dynamics compressor plug-in by Ostrevane. GPL-3.0-or-later.
// The plug-in's view in Ardour's mixer strip (its inline display), as that host meets it: a
// redraw request from run, at most every 50 ms and only while the needle moves, and an image
// of the width the strip has, showing the needle where the editor's needle stands.
#include "LilvHost.h"
#include "SourcePaths.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

// The host's side of the extension, as Ardour declares it.
extern "C"
{
    struct LV2_Inline_Display_Image_Surface
    {
        unsigned char* data;
        int width;
        int height;
        int stride;
    };

    struct LV2_Inline_Display_Interface
    {
        LV2_Inline_Display_Image_Surface* (*render) (LV2_Handle instance, std::uint32_t width, std::uint32_t maxHeight);
    };
}

namespace qb4t7::lv2test
{
namespace
{
    using Surface = LV2_Inline_Display_Image_Surface;

    /** One pixel of the surface, copied out: the host's bytes need not be aligned for a word. */
    std::uint32_t pixelAt (const Surface& image, int x, int y)
    {
        std::uint32_t p;
        std::memcpy (&p, image.data + static_cast<size_t> (y) * static_cast<size_t> (image.stride) + static_cast<size_t> (x) * 4, sizeof (p));
        return p;
    }
    using DisplayInterface = LV2_Inline_Display_Interface;

    const std::string stereoUri = QB4T7_LV2_URI;
    const std::string monoUri = stereoUri + "/mono";
    constexpr double rate = 48000.0;
    constexpr int maxBlock = 512;
    constexpr int runLength = 256;

    LilvHost& host() { return bundleHost(); }

    /** One second of a 1 kHz tone at a level, in runs of runLength. */
    void playTone (HostedInstance& plugin, float amplitude, double seconds = 1.0)
    {
        std::vector<std::vector<float>> tone (static_cast<size_t> (plugin.numChannels()), std::vector<float> (static_cast<size_t> (seconds * rate)));
        for (auto& channel : tone)
            for (size_t i = 0; i < channel.size(); ++i)
                channel[i] = amplitude * static_cast<float> (std::sin (2.0 * M_PI * 1000.0 * static_cast<double> (i) / rate));
        plugin.render (tone, runLength, false);
    }

    /** The needle's column: the middle of the darkest run of pixels in a row low in the
        image (below the scale's ticks, above the bezel).
    */
    int needleColumnOf (const Surface& image)
    {
        const auto row = image.height - 1 - std::max (2, image.height / 6);

        const auto brightness = [] (std::uint32_t p)
        { return ((p >> 16) & 0xff) + ((p >> 8) & 0xff) + (p & 0xff); };
        auto darkest = 3 * 255 + 1u;
        for (int x = 0; x < image.width; ++x)
            darkest = std::min (darkest, brightness (pixelAt (image, x, row)));

        int first = -1, last = -1;
        for (int x = 0; x < image.width; ++x)
            if (brightness (pixelAt (image, x, row)) == darkest)
                last = x, first = first < 0 ? x : first;

        return (first + last) / 2;
    }

    /** Where a needle at this position stands in an image of this width. */
    int expectedColumn (float position, int width)
    {
        return static_cast<int> (std::lround (std::clamp (position, 0.0f, 1.0f) * static_cast<float> (width - 1)));
    }

    void writePpm (const std::string& path, const Surface& image)
    {
        std::ofstream file (path, std::ios::binary);
        file << "P6\n"
             << image.width << ' ' << image.height << "\n255\n";
        for (int y = 0; y < image.height; ++y)
            for (int x = 0; x < image.width; ++x)
            {
                const auto p = pixelAt (image, x, y);
                const char rgb[] = { static_cast<char> (p >> 16), static_cast<char> (p >> 8), static_cast<char> (p) };
                file.write (rgb, 3);
            }
    }
} // namespace

TEST (Lv2InlineDisplay, ShowsTheEditorsNeedleAtEveryWidthAHostAsksFor)
{
    LilvHost::Features features;
    features.queueDraw = true;

    for (const auto& uri : { monoUri, stereoUri })
    {
        SCOPED_TRACE (uri);
        HostedInstance plugin (host(), uri, rate, maxBlock, features);
        ASSERT_TRUE (plugin.isValid());
        const auto* display = static_cast<const DisplayInterface*> (lilv_instance_get_extension_data (plugin.get(), "http://harrisonconsoles.com/lv2/inlinedisplay#interface"));
        ASSERT_NE (display, nullptr);
        const auto handle = lilv_instance_get_handle (plugin.get());

        // Three readings of the needle: gain reduction after a loud tone driven hard, after a
        // quieter one, and the output level after the meter type is switched.
        struct Reading
        {
            const char* name;
            float input, amplitude, meterType;
            const char* needle;
        };

        const Reading readings[] = {
            { "deep reduction", 20.0f, 0.9f, 1.0f, "needle_gain_reduction" },
            { "light reduction", -20.0f, 0.05f, 1.0f, "needle_gain_reduction" },
            { "output level", 0.0f, 0.5f, 0.0f, "needle_output" },
        };

        std::vector<int> columnsAt300;

        for (const auto& r : readings)
        {
            SCOPED_TRACE (r.name);
            plugin.control ("Input") = r.input;
            plugin.control ("MeterType") = r.meterType;
            host().redrawRequests = 0;
            playTone (plugin, r.amplitude);

            // While the needle moves: a request at most every 50 ms of audio.
            EXPECT_GT (host().redrawRequests, 0);
            EXPECT_LE (host().redrawRequests, 20);

            const auto position = plugin.control (r.needle);

            for (const auto& [width, maxHeight] : { std::pair { 40u, 100u }, std::pair { 64u, 100u }, std::pair { 100u, 12u }, std::pair { 173u, 100u }, std::pair { 300u, 40u } })
            {
                SCOPED_TRACE ("width " + std::to_string (width) + ", at most " + std::to_string (maxHeight) + " high");
                const auto* image = display->render (handle, width, maxHeight);
                ASSERT_NE (image, nullptr);
                ASSERT_NE (image->data, nullptr);
                EXPECT_EQ (image->width, static_cast<int> (width));
                EXPECT_GE (image->height, 8);
                EXPECT_LE (image->height, static_cast<int> (maxHeight));
                EXPECT_GE (image->stride, 4 * image->width);
                EXPECT_EQ (image->stride % 4, 0);

                // Opaque everywhere, so premultiplied as it stands.
                for (int y = 0; y < image->height; ++y)
                    for (int x = 0; x < image->width; ++x)
                        ASSERT_EQ (pixelAt (*image, x, y) >> 24, 0xffu);

                // Where the position says, within the bezel's width.
                EXPECT_NEAR (needleColumnOf (*image), expectedColumn (position, image->width), 3.0) << "needle at " << position;

                if (width == 300u)
                {
                    columnsAt300.push_back (needleColumnOf (*image));
                    writePpm (std::string ("inline-display-") + (uri == monoUri ? "mono-" : "stereo-") + std::to_string (columnsAt300.size()) + ".ppm", *image);
                }
            }
        }

        // The needle follows the gain reduction: less reduction, the needle further right.
        ASSERT_EQ (columnsAt300.size(), 3u);
        EXPECT_GT (columnsAt300[1], columnsAt300[0] + 20);

        // Once the needle rests (silence: the reduction needle returns at once), no more requests.
        plugin.control ("MeterType") = 1.0f;
        playTone (plugin, 0.0f, 0.5);
        host().redrawRequests = 0;
        playTone (plugin, 0.0f);
        EXPECT_EQ (host().redrawRequests, 0);
    }
}

TEST (Lv2InlineDisplay, AHostWithoutTheRedrawRequestStillGetsAnImage)
{
    HostedInstance plugin (host(), stereoUri, rate, maxBlock);
    ASSERT_TRUE (plugin.isValid());
    host().redrawRequests = 0;
    playTone (plugin, 0.5f);
    EXPECT_EQ (host().redrawRequests, 0);

    const auto* display = static_cast<const DisplayInterface*> (lilv_instance_get_extension_data (plugin.get(), "http://harrisonconsoles.com/lv2/inlinedisplay#interface"));
    ASSERT_NE (display, nullptr);

    // Sizes a host should never ask for still give a valid image.
    for (const auto& [width, maxHeight] : { std::pair { 0u, 0u }, std::pair { 1u, 1u }, std::pair { 100000u, 100000u } })
    {
        const auto* image = display->render (lilv_instance_get_handle (plugin.get()), width, maxHeight);
        ASSERT_NE (image, nullptr);
        EXPECT_GE (image->width, 1);
        EXPECT_GE (image->height, 1);
        EXPECT_GE (image->stride, 4 * image->width);
    }
}
} // namespace qb4t7::lv2test
