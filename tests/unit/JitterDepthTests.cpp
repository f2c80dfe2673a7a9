// QB4T7 — dynamics compressor plug-in by Ostrevane. GPL-3.0-or-later.
#include "EngineHarness.h"

#include <gtest/gtest.h>

namespace qb4t7
{
namespace
{
    // How deep the output's random jitter goes: each output sample is scaled by 1 + u * d with
    // u uniform in [0, 1) and d = 10^(-75/20). Two instances that differ only in their seeds
    // therefore differ, sample for sample, by a ratio within 1 +- d.

    constexpr double depth = 1.7782794100389228e-4; // 10^(-75/20)

    template <typename Sample>
    juce::AudioBuffer<Sample> processedWithSeed (juce::int64 seed, const juce::AudioBuffer<float>& input)
    {
        test::EngineHarness h (1);
        h.processor.random.setSeed (seed);
        auto audio = test::convert<Sample> (input);
        h.run (audio, 512);

        // Below the threshold: the compressor never moves, so only the jitter can differ.
        EXPECT_EQ (h.processor.compressorLeft->getGain(), 1.0);
        EXPECT_EQ (h.processor.compressorLeft->getOvershootHoldDb(), 0.0);
        return audio;
    }

    template <typename Sample>
    void expectJitterDepth()
    {
        // A quiet tone at the default settings: about -69 dB into a detector whose threshold
        // is -49.7 dB.
        const auto tone = test::sine (1, 48000, 1000.0, 1.0e-3, 48000.0);
        constexpr juce::int64 seedA = 1, seedB = 0x5eed5eedLL;

        const auto a = processedWithSeed<Sample> (seedA, tone);
        const auto b = processedWithSeed<Sample> (seedB, tone);
        const auto again = processedWithSeed<Sample> (seedA, tone);

        juce::Random drawsA (seedA), drawsB (seedB);
        auto largest = 0.0, largestMiss = 0.0;

        for (int i = 0; i < tone.getNumSamples(); ++i)
        {
            // The same seed gives the same output, bit for bit: nothing else varies.
            ASSERT_EQ (a.getSample (0, i), again.getSample (0, i)) << i;

            const auto factorA = 1.0 + drawsA.nextFloat() * depth;
            const auto factorB = 1.0 + drawsB.nextFloat() * depth;
            const auto x = static_cast<double> (a.getSample (0, i));
            const auto y = static_cast<double> (b.getSample (0, i));

            if (std::abs (y) < 1.0e-6)
                continue;

            largest = std::max (largest, std::abs (x / y - 1.0));
            largestMiss = std::max (largestMiss, std::abs (x / y - factorA / factorB));
        }

        // At most the depth, and close to it: among 48,000 pairs of draws some lie near 0 and 1.
        // Ten times the depth, or a tenth of it, fails either way.
        EXPECT_LE (largest, 1.78e-4);
        EXPECT_GT (largest, 0.9 * depth);

        // Each sample is scaled up (never down) by its own draw, in order: the ratio is the
        // ratio of the two instances' factors, to within the path's rounding (a few 1e-7).
        EXPECT_LT (largestMiss, 1.0e-6);
    }

    TEST (JitterDepth, TwoSeedsDifferByAtMostMinus75Decibels)
    {
        expectJitterDepth<float>();
        expectJitterDepth<double>();
    }
} // namespace
} // namespace qb4t7
