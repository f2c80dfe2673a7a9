// QB4T7 — dynamics compressor plug-in by Ostrevane. GPL-3.0-or-later.
// The meter ports after a known signal, against figures the test takes from the rendered
// samples themselves: each run's output peak, and each run's deepest gain reduction, read as
// the ratio of the output to the output of the same signal 60 dB down, which the compressor
// leaves alone.
#include "LilvHost.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

namespace qb4t7::lv2test
{
namespace
{
    constexpr double rate = 48000.0, twoPi = 6.283185307179586;
    constexpr int maxBlock = 512, runLength = 256;
    constexpr double referenceBelow = 1000.0; // 60 dB
    constexpr int halfCycle = 24; // of the 1 kHz tone

    struct Rendered
    {
        std::vector<std::vector<float>> output;
        /** The meter ports after each run. */
        std::vector<float> reduction, level;
    };

    Rendered render (const std::string& uri, const std::vector<std::pair<const char*, float>>& controls, const std::vector<std::vector<float>>& input)
    {
        HostedInstance plugin (bundleHost(), uri, rate, maxBlock);
        EXPECT_TRUE (plugin.isValid());
        Rendered result;
        if (! plugin.isValid())
            return result;

        for (const auto& [symbol, value] : controls)
            plugin.control (symbol) = value;

        result.output = plugin.render (input, runLength, false, [&]
                                       {
                                           result.reduction.push_back (plugin.control ("gain_reduction"));
                                           result.level.push_back (plugin.control ("output_level")); });
        return result;
    }

    /** A run's output peak over every channel, as the port's range holds it. */
    float peakDbfs (const std::vector<std::vector<float>>& output, size_t start, size_t end)
    {
        auto peak = 0.0;
        for (const auto& channel : output)
            for (auto n = start; n < end; ++n)
                peak = std::max (peak, std::abs (static_cast<double> (channel[n])));
        return static_cast<float> (std::clamp (20.0 * std::log10 (peak), -90.0, 40.0));
    }
} // namespace

TEST (Lv2MeterFigures, EachRunReadsThePeakAndTheDeepestReductionOfItsOwnRenderedSamples)
{
    struct Case
    {
        const char* name;
        bool stereo;
        std::vector<std::pair<const char*, float>> controls;
        double rightGain, rightPhase; // the right channel's tone against the left's
    };

    // The right channel louder than the left, so that a reading of the left channel alone
    // reads low.
    const Case cases[] = {
        { "mono", false, { { "Input", 20.0f } }, 0.0, 0.0 },
        { "stereo, linked", true, { { "Input", 20.0f } }, 1.6, 1.0 },
        { "stereo, Dual Mono", true, { { "Input", 20.0f }, { "DualMono", 1.0f } }, 1.3, 2.0 },
    };

    // A 1 kHz tone at -56 dBFS, 6 dB louder from 0.1 s to 0.25 s: at Input +20 the reduction
    // deepens by a few dB and recovers over the runs.
    const size_t frames = 19200;
    const auto tone = [] (size_t n, double phase)
    {
        const auto louder = n >= 4800 && n < 12000;
        return std::pow (10.0, (louder ? -50.0 : -56.0) / 20.0) * std::sin (twoPi * 1000.0 * static_cast<double> (n) / rate + phase);
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto uri = std::string (QB4T7_LV2_URI) + (c.stereo ? "" : "/mono");
        std::vector<std::vector<float>> loudIn (c.stereo ? 2 : 1, std::vector<float> (frames)), quietIn = loudIn;

        for (size_t n = 0; n < frames; ++n)
            for (size_t ch = 0; ch < loudIn.size(); ++ch)
            {
                const auto x = ch == 0 ? tone (n, 0.0) : c.rightGain * tone (n, c.rightPhase);
                loudIn[ch][n] = static_cast<float> (x);
                quietIn[ch][n] = static_cast<float> (x / referenceBelow);
            }

        const auto loud = render (uri, c.controls, loudIn), quiet = render (uri, c.controls, quietIn);
        const auto runs = frames / runLength;
        ASSERT_EQ (loud.reduction.size(), runs);
        ASSERT_EQ (quiet.reduction.size(), runs);

        auto deepest = 0.0;

        for (size_t r = 0; r < runs; ++r)
        {
            SCOPED_TRACE ("run " + std::to_string (r));
            const auto start = r * runLength, end = start + runLength;

            // The level: a peak in dBFS, within a unit in the last place of a float's log.
            EXPECT_NEAR (loud.level[r], peakDbfs (loud.output, start, end), 1.0e-3f);
            EXPECT_NEAR (quiet.level[r], peakDbfs (quiet.output, start, end), 1.0e-3f);

            // The reference runs uncompressed, so the loud output over it is the gain, sample
            // for sample (the saturation ahead of the gain is all but linear at these levels).
            // Only samples near the tone's peaks are taken, where the ratio is well defined.
            EXPECT_EQ (quiet.reduction[r], 0.0f);
            auto lowestGain = 1.0;

            for (size_t ch = 0; ch < loud.output.size(); ++ch)
                for (auto n = start; n < end; ++n)
                {
                    const auto& reference = quiet.output[ch];
                    const auto from = n > halfCycle ? n - halfCycle : 0, to = std::min (frames, n + halfCycle + 1);
                    const auto around = std::abs (*std::max_element (reference.begin() + static_cast<std::ptrdiff_t> (from), reference.begin() + static_cast<std::ptrdiff_t> (to), [] (float a, float b)
                                                                     { return std::abs (a) < std::abs (b); }));
                    if (std::abs (reference[n]) >= 0.5f * around)
                        lowestGain = std::min (lowestGain, loud.output[ch][n] / (referenceBelow * reference[n]));
                }

            const auto reductionDb = -20.0 * std::log10 (lowestGain);
            deepest = std::max (deepest, reductionDb);

            // Within 0.05 dB: the saturation's second-order colour, which the reference 60 dB
            // down lacks (up to about 0.02 dB at these levels, most just after the level falls),
            // both renders' jitter (0.003 dB) and the gain's movement over the samples left out
            // near the zero crossings (0.17 ms of each half cycle).
            EXPECT_NEAR (loud.reduction[r], reductionDb, 0.05);
        }

        EXPECT_GT (deepest, 3.0) << "the loud part is compressed";
    }
}
} // namespace qb4t7::lv2test
