// QB4T7 — dynamics compressor plug-in by Ostrevane. GPL-3.0-or-later.
#include "EngineHarness.h"

#include <gtest/gtest.h>

namespace qb4t7
{
namespace
{
    // The needle positions the processor publishes over time, block by block, as the editor's
    // timer would read them: how fast the needle moves is part of what the user sees.

    /** The needle's ballistics written out from their description: a two-octave cookbook
        low-pass, then a level that covers 99 % of a step in the rise or fall time.
    */
    class NeedleModel
    {
    public:
        NeedleModel (double cornerHz, double fallMs, double riseMs, double fs)
        {
            const auto w = 2.0 * 3.141592653589793 * cornerHz / fs;
            const auto alpha = std::sin (w) * std::sinh (0.6931471805599453 * w / std::sin (w));
            const auto a0 = 1.0 + alpha;
            b0 = (1.0 - std::cos (w)) / 2.0 / a0;
            b1 = (1.0 - std::cos (w)) / a0;
            b2 = b0;
            a1 = -2.0 * std::cos (w) / a0;
            a2 = (1.0 - alpha) / a0;
            fall = std::pow (0.01, 1.0 / (fallMs * 0.001 * fs));
            rise = std::pow (0.01, 1.0 / (riseMs * 0.001 * fs));
        }

        double tick (double x)
        {
            const auto y = b0 * x + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2;
            x2 = x1;
            x1 = x;
            y2 = y1;
            y1 = y;
            level = y + (level - y) * (y > level ? rise : fall);
            return level;
        }

    private:
        double b0 = 0, b1 = 0, b2 = 0, a1 = 0, a2 = 0, x1 = 0, x2 = 0, y1 = 0, y2 = 0;
        double level = 0, fall = 0, rise = 0;
    };

    constexpr double restGr = 0.635;
    constexpr double outScale = 5.308844442309884; // 10^(14.5/20)

    // The engine's contract for the published meter values.
    constexpr double meterTolerance = 1.0e-6;

    /** The largest difference between the published and the modelled needle, and the first
        block where it exceeded the tolerance.
    */
    struct Deviation
    {
        double deviation = 0.0;
        size_t block = 0, blocks = 0;

        void note (double published, double modelled)
        {
            ++blocks;
            const auto d = std::abs (published - modelled);
            if (d > meterTolerance && block == 0)
                block = blocks;
            deviation = std::max (deviation, d);
        }
    };

    /** A 1 kHz tone in stretches of given lengths and amplitudes. */
    juce::AudioBuffer<float> tone (int numChannels, double fs, std::initializer_list<std::pair<int, double>> stretches)
    {
        int total = 0;
        for (const auto& stretch : stretches)
            total += stretch.first;

        juce::AudioBuffer<float> audio (numChannels, total);
        int i = 0;
        for (const auto& [length, amplitude] : stretches)
            for (int end = i + length; i < end; ++i)
                for (int ch = 0; ch < numChannels; ++ch)
                {
                    // The right channel at half the left's level, so that its weight counts.
                    const auto a = amplitude * (ch == 0 ? 1.0 : 0.5);
                    audio.setSample (ch, i, static_cast<float> (a * std::sin (2.0 * 3.141592653589793 * 1000.0 * i / fs)));
                }
        return audio;
    }

    TEST (MeterTiming, GainReductionNeedleDropsWithinMillisecondsAndReturnsOverHundreds)
    {
        for (const auto fs : { 44100.0, 96000.0 })
            for (const int channels : { 1, 2 })
            {
                SCOPED_TRACE (testing::Message() << fs << " Hz, " << channels << " channel(s)");

                // Blocks of about 1 ms. The top Input position detects the peak and attacks at
                // once, so the gain follows the tone within its first block.
                const auto blockSize = juce::roundToInt (fs / 1000.0);
                test::EngineHarness h (channels, fs, blockSize);
                h.set (*h.processor.inputParam, 20.0f);
                h.set (*h.processor.meterTypeParam, 1.0f);

                // A tone 20 dB over the threshold (-46.7 dB at this position, after the Input gain
                // of +18.9 dB) for 300 ms, between stretches of the same tone 40 dB lower, below
                // the threshold: the first brings the needle to rest (it starts from 0 after
                // preparation), the last lets it return.
                const auto loud = std::pow (10.0, (-26.7 - 18.9) / 20.0);
                const auto restBlocks = 1000, loudBlocks = 300, returnBlocks = 1200;
                auto audio = tone (channels, fs, { { restBlocks * blockSize, loud * 0.01 }, { loudBlocks * blockSize, loud }, { returnBlocks * blockSize, loud * 0.01 } });

                NeedleModel model (40.0, 1.0, 300.0, fs);
                std::vector<double> needle, reading;
                Deviation worst;

                h.run (audio, blockSize, [&] (int, int length)
                       {
                           const auto g = restGr * h.processor.compressorLeft->getMinGain();
                           double expected = 0.0;
                           for (int i = 0; i < length; ++i)
                               expected = model.tick (g);

                           needle.push_back (h.processor.meterValues[0].load());
                           reading.push_back (g);
                           worst.note (needle.back(), expected); });

                ASSERT_EQ (needle.size(), static_cast<size_t> (restBlocks + loudBlocks + returnBlocks));
                EXPECT_LT (worst.deviation, meterTolerance) << "first at block " << worst.block;

                // After n ms of the loud tone, and after n ms of the quiet one that follows.
                const auto intoLoud = [&] (int ms)
                { return needle[static_cast<size_t> (restBlocks + ms - 1)]; };
                const auto intoReturn = [&] (int ms)
                { return needle[static_cast<size_t> (restBlocks + loudBlocks + ms - 1)]; };

                ASSERT_NEAR (intoLoud (0), restGr, meterTolerance) << "below the threshold the needle rests";

                // Onset: the needle drops to the reading the gain calls for within 20 ms (the
                // 40 Hz low-pass overshoots it by a few per cent, which the slow rise then
                // takes back).
                const auto target = reading[restBlocks + loudBlocks - 1];
                const auto travel = restGr - target;
                ASSERT_LT (target, 0.5 * restGr) << "the tone must reduce the gain by more than 6 dB";
                EXPECT_GT (intoLoud (5), restGr - 0.5 * travel) << "but not within the first 5 ms";
                EXPECT_NEAR (intoLoud (20), target, 0.05 * travel) << "the needle drops within 20 ms";
                EXPECT_NEAR (intoLoud (loudBlocks), target, 0.005 * travel);

                // Return: the tone is still there, so there is no snap to rest; the needle climbs
                // back behind the gain's release with its own 300 ms rise.
                const auto back = [&] (int ms)
                { return (intoReturn (ms) - intoLoud (loudBlocks)) / travel; };
                EXPECT_LT (back (5), 0.01);
                EXPECT_LT (back (50), 0.15);
                EXPECT_LT (back (100), 0.5);
                EXPECT_GT (back (400), 0.9);
                EXPECT_NEAR (intoReturn (returnBlocks), restGr, 1.0e-4 * restGr);
            }
    }

    TEST (MeterTiming, OutputNeedleRisesAndFallsOverThreeHundredMilliseconds)
    {
        for (const auto fs : { 44100.0, 96000.0 })
            for (const int channels : { 1, 2 })
            {
                SCOPED_TRACE (testing::Message() << fs << " Hz, " << channels << " channel(s)");

                const auto blockSize = juce::roundToInt (fs / 1000.0);
                test::EngineHarness h (channels, fs, blockSize);
                h.set (*h.processor.meterTypeParam, 0.0f);

                // At Mix 0 the output is the input, sample for sample: the needle's input is known.
                h.set (*h.processor.mixParam, 0.0f);

                const auto highBlocks = 1000, lowBlocks = 1000;
                auto audio = tone (channels, fs, { { highBlocks * blockSize, 0.188 }, { lowBlocks * blockSize, 0.047 } });
                const auto input = audio;

                NeedleModel model (5.0, 300.0, 300.0, fs);
                std::vector<double> needle;
                Deviation worst;

                h.run (audio, blockSize, [&] (int start, int length)
                       {
                           double expected = 0.0;
                           for (int i = start; i < start + length; ++i)
                           {
                               auto x = std::abs (static_cast<double> (input.getSample (0, i)));
                               if (channels == 2)
                                   x += 0.5 * std::abs (static_cast<double> (input.getSample (1, i)));
                               expected = outScale * model.tick (x);
                           }

                           needle.push_back (h.processor.meterValues[1].load());
                           worst.note (needle.back(), expected); });

                ASSERT_EQ (needle.size(), static_cast<size_t> (highBlocks + lowBlocks));
                EXPECT_LT (worst.deviation, meterTolerance) << "first at block " << worst.block;

                // Rise from rest to the tone's reading, then fall to a quarter of it: about half
                // way after 100 ms, within a per cent after 300 ms and settled after 500 ms.
                const auto high = needle[highBlocks - 1];
                const auto low = needle.back();
                EXPECT_NEAR (low / high, 0.25, 1.0e-4);

                const auto risen = [&] (int ms)
                { return needle[static_cast<size_t> (ms - 1)] / high; };
                EXPECT_NEAR (risen (100), 0.5, 0.1);
                EXPECT_NEAR (risen (300), 1.0, 0.03);
                EXPECT_NEAR (risen (500), 1.0, 2.0e-3);

                const auto fallen = [&] (int ms)
                { return (high - needle[static_cast<size_t> (highBlocks - 1 + ms)]) / (high - low); };
                EXPECT_NEAR (fallen (100), 0.5, 0.1);
                EXPECT_NEAR (fallen (300), 1.0, 0.03);
                EXPECT_NEAR (fallen (500), 1.0, 2.0e-3);
            }
    }
} // namespace
} // namespace qb4t7
