// QB4T7 — dynamics compressor plug-in by Ostrevane. GPL-3.0-or-later.
#include "EngineHarness.h"
#include "dsp/Engine.h"
#include "dsp/JitterGenerator.h"
#include "processor/Parameters.h"

#include <gtest/gtest.h>

namespace qb4t7
{
namespace
{
    using test::EngineHarness;

    TEST (Engine, MixAtZeroPassesTheInputBitForBit)
    {
        for (const int channels : { 1, 2 })
        {
            EngineHarness h (channels);
            h.set (*h.processor.mixParam, 0.0f);
            h.set (*h.processor.outputParam, 20.0f);
            h.set (*h.processor.inputParam, 20.0f);

            const auto input = test::noise (channels, 4096, 0.9, 2);
            auto f = input;
            h.run (f, 512);
            auto d = test::convert<double> (input);
            h.run (d, 333);

            for (int ch = 0; ch < channels; ++ch)
                for (int i = 0; i < 4096; ++i)
                {
                    ASSERT_EQ (f.getSample (ch, i), input.getSample (ch, i));
                    ASSERT_EQ (d.getSample (ch, i), static_cast<double> (input.getSample (ch, i)));
                }
        }
    }

    TEST (Engine, DefaultsDriveDownAndMakeUpByTheKnownTrims)
    {
        // Input -8 dB with the fixed -1.1 dB, Output +8 dB with the fixed +1.5 dB: a quiet tone
        // (no compression at this level) leaves +0.4 dB louder, plus the stage's small-signal
        // gain at 1 kHz (+0.0148 dB) and the jitter's mean (+0.0008 dB). Measured by RMS over
        // 500 whole periods, so that neither the sampled peaks nor the jitter's draws count.
        EngineHarness h (1);
        const auto input = test::sine (1, 48000, 1000.0, 1.0e-4, 48000.0);
        auto audio = input;
        h.run (audio, 512);
        const auto gainDb = 20.0 * std::log10 (audio.getRMSLevel (0, 24000, 24000) / input.getRMSLevel (0, 24000, 24000));

        // Rounding leaves well under 0.001 dB; a trim off by 0.01 dB, a tenth of what a
        // listener might just hear, already fails.
        EXPECT_NEAR (gainDb, 0.4 + 0.0148 + 0.0008, 0.005);
    }

    TEST (Engine, BypassPassesInputAndFreezesEverything)
    {
        EngineHarness h (2);
        auto warm = test::noise (2, 4800, 0.8, 5);
        h.run (warm, 480);

        const auto gain = h.processor.compressorLeft->getGain();
        const auto envelope = h.processor.compressorLeft->getEnvelope();
        const auto feedback = h.processor.saturationRight->getFeedback();
        const auto gr = h.processor.meterValues[0].load();
        ASSERT_LT (gain, 1.0);

        h.set (*h.processor.bypassParam, true);
        const auto input = test::noise (2, 4800, 0.8, 6);
        auto audio = input;
        h.run (audio, 480);

        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < 4800; ++i)
                ASSERT_EQ (audio.getSample (ch, i), input.getSample (ch, i));

        EXPECT_EQ (h.processor.compressorLeft->getGain(), gain);
        EXPECT_EQ (h.processor.compressorLeft->getEnvelope(), envelope);
        EXPECT_EQ (h.processor.saturationRight->getFeedback(), feedback);
        EXPECT_EQ (h.processor.meterValues[0].load(), gr);
    }

    TEST (Engine, LinkedStereoReducesBothChannelsDualMonoOnlyTheLoudOne)
    {
        for (const bool dualMono : { false, true })
        {
            EngineHarness h (2);
            h.set (*h.processor.inputParam, 20.0f);
            h.set (*h.processor.dualMonoParam, dualMono);

            // Left: a loud tone; right: a quiet one that would not be compressed on its own.
            auto audio = test::sine (2, 48000, 440.0, 0.5, 48000.0);
            audio.applyGain (1, 0, 48000, 0.001f);
            h.run (audio, 512);

            const auto rightGainDb = 20.0 * std::log10 (test::peak (audio, 1, 24000) / 0.0005);
            if (dualMono)
                EXPECT_GT (rightGainDb, 15.0) << "only the quiet channel's own level counts";
            else
                EXPECT_LT (rightGainDb, 0.0) << "the loud channel pulls the quiet one down";

            EXPECT_EQ (h.processor.compressorRight->getEnvelope() > 0.0, dualMono) << "the right compressor runs only for dual mono";
        }
    }

    TEST (Engine, MonoRunsOnlyTheLeftObjects)
    {
        EngineHarness h (1);
        auto audio = test::noise (1, 9600, 0.9, 8);
        h.run (audio, 512);
        EXPECT_TRUE (h.processor.isMono.load());
        EXPECT_LT (h.processor.compressorLeft->getGain(), 1.0);
        EXPECT_EQ (h.processor.compressorRight->getGain(), 1.0);
        EXPECT_EQ (h.processor.saturationRight->getFeedback(), 0.0);
        EXPECT_EQ (h.processor.sideChainFilterRight->getHighPass().getState(), 0.0);
    }

    TEST (Engine, DeepChangesOnlyWhatTheDetectorHears)
    {
        // At the lowest Input position the ratio is 1: no gain change, so Deep must change nothing.
        std::vector<juce::AudioBuffer<float>> outputs;
        for (const bool deep : { false, true })
        {
            EngineHarness h (2);
            h.set (*h.processor.inputParam, -20.0f);
            h.set (*h.processor.deepParam, deep);
            auto audio = test::noise (2, 4800, 0.9, 9);
            h.run (audio, 480);
            outputs.push_back (audio);
        }

        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < 4800; ++i)
                ASSERT_EQ (outputs[0].getSample (ch, i), outputs[1].getSample (ch, i));
    }

    TEST (Engine, GainReductionMeterReadings)
    {
        EngineHarness h (2);
        juce::AudioBuffer<float> silence (2, 512);
        silence.clear();
        h.run (silence, 512);
        EXPECT_EQ (h.processor.meterValues[0].load(), 0.635);

        // A steady tone: the needle settles at 0.635 times the gain, 0.318 for 6 dB.
        h.set (*h.processor.inputParam, 10.0f);
        auto tone = test::sine (2, 96000, 1000.0, 0.5, 48000.0);
        h.run (tone, 512);
        const auto gain = h.processor.compressorLeft->getMinGain();
        // Every block of the steady tone has the same lowest gain, so the settled needle is
        // 0.635 times it to the meter's own precision.
        EXPECT_NEAR (h.processor.meterValues[0].load(), 0.635 * gain, 1.0e-6);
        EXPECT_LT (gain, 0.9);

        // Silence puts it back at rest at once.
        h.run (silence, 512);
        EXPECT_EQ (h.processor.meterValues[0].load(), 0.635);
    }

    TEST (Engine, OutputMeterReadings)
    {
        const auto reading = [] (int channels, double amplitude)
        {
            EngineHarness h (channels);
            h.set (*h.processor.meterTypeParam, 0.0f);
            h.set (*h.processor.mixParam, 0.0f);
            auto tone = test::sine (channels, 96000, 1000.0, amplitude, 48000.0);
            h.run (tone, 512);
            return h.processor.meterValues[1].load();
        };

        // The needle settles on 10^(14.5/20) times the mean rectified output: 3.38 A for a sine
        // of peak A, a little less for the 48 samples of a 1 kHz period at 48 kHz, whose mean
        // magnitude is cot(pi/48)/24 = 0.63571 rather than 2/pi = 0.63662. The 5 Hz low-pass
        // leaves no ripple worth counting, so the reading is exact to the meter's precision.
        const auto sampledMean = 1.0 / (24.0 * std::tan (3.141592653589793 / 48.0));
        EXPECT_NEAR (reading (1, 0.1), 5.308844442309884 * sampledMean * 0.1, 1.0e-6);
        EXPECT_NEAR (reading (1, 0.188), 5.308844442309884 * sampledMean * 0.188, 1.0e-6);
        EXPECT_NEAR (reading (1, 0.188), 0.635, 0.001);
        EXPECT_NEAR (reading (2, 0.1) / reading (1, 0.1), 1.5, 1.0e-6);
    }

    TEST (Engine, TheUnselectedMeterHoldsAndAZeroLengthBlockRestsTheGrNeedle)
    {
        EngineHarness h (2);
        h.set (*h.processor.meterTypeParam, 0.0f);
        auto loud = test::noise (2, 4800, 0.9, 10);
        h.run (loud, 480);
        const auto out = h.processor.meterValues[1].load();
        EXPECT_GT (out, 0.0);
        EXPECT_EQ (h.processor.meterValues[0].load(), 1.0);

        h.set (*h.processor.meterTypeParam, 1.0f);
        loud = test::noise (2, 4800, 0.9, 11);
        h.run (loud, 480);
        EXPECT_EQ (h.processor.meterValues[1].load(), out);
        EXPECT_LT (h.processor.meterValues[0].load(), 0.635);

        juce::AudioBuffer<float> empty (2, 0);
        h.processor.processBlock (empty, h.midi);
        EXPECT_EQ (h.processor.meterValues[0].load(), 0.635);
        EXPECT_EQ (h.processor.compressorLeft->getMinGain(), 1.0);
        EXPECT_EQ (h.processor.meterValues[1].load(), out);
    }

    TEST (Engine, PrepareAndResetClearTheSignalState)
    {
        EngineHarness h (2, 44100.0);
        auto loud = test::noise (2, 4410, 0.9, 12);
        h.run (loud, 441);
        ASSERT_LT (h.processor.compressorLeft->getGain(), 1.0);

        h.processor.reset();
        EXPECT_EQ (h.processor.compressorLeft->getGain(), 1.0);
        EXPECT_EQ (h.processor.saturationLeft->getFeedback(), 0.0);
        EXPECT_EQ (h.processor.meterGainReduction->getLevel(), 0.0);
        EXPECT_NE (h.processor.meterValues[0].load(), 0.635) << "reset leaves the published readings";

        h.run (loud, 441);
        h.prepare (96000.0, 256);
        h.prepare (88200.0, 256);
        EXPECT_EQ (h.processor.sampleRate, 88200.0f);
        EXPECT_EQ (h.processor.compressorLeft->getGain(), 1.0);
        EXPECT_EQ (h.processor.compressorLeft->getEnvelope(), 0.0);

        juce::AudioBuffer<float> silence (2, 256);
        silence.clear();
        h.run (silence, 256);
        EXPECT_EQ (h.processor.compressorLeft->getGain(), 1.0);
        EXPECT_EQ (h.processor.meterValues[0].load(), 0.635);
        EXPECT_NEAR (h.processor.compressorLeft->getSamplesPerMs(), 88.2, 1.0e-9);
    }

    TEST (Engine, UnusableSampleRatesKeepThePreviousOne)
    {
        EngineHarness h (2, 48000.0);
        for (const double bad : { 0.0, -44100.0, std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity() })
        {
            h.processor.prepareToPlay (bad, 512);
            EXPECT_EQ (h.processor.sampleRate, 48000.0f) << bad;
        }

        h.processor.prepareToPlay (44100.3, 512);
        EXPECT_EQ (h.processor.sampleRate, 44100.3f);
        auto audio = test::noise (2, 512, 0.5, 13);
        h.run (audio, 512);
        EXPECT_EQ (h.processor.compressorLeft->getSamplesPerMs(), static_cast<double> (44100.3f) * 0.001);
    }

    TEST (Engine, RecoversWithinOneBlockFromNonFiniteInput)
    {
        const float bad[] = { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity(), 1.0e30f, -1.0e30f };

        for (const auto value : bad)
            for (const int meterType : { 0, 1 })
            {
                EngineHarness h (2);
                h.set (*h.processor.meterTypeParam, static_cast<float> (meterType));
                auto burst = test::noise (2, 512, 0.5, 14);
                burst.setSample (0, 100, value);
                burst.setSample (1, 300, value);
                h.run (burst, 512);

                auto after = test::noise (2, 512, 0.5, 15);
                h.run (after, 512);
                EXPECT_TRUE (test::allFinite (after)) << value << " meter " << meterType;
                EXPECT_TRUE (std::isfinite (h.processor.meterValues[0].load()));
                EXPECT_TRUE (std::isfinite (h.processor.meterValues[1].load()));

                auto afterDouble = test::convert<double> (test::noise (2, 512, 0.5, 16));
                h.run (afterDouble, 512);
                EXPECT_TRUE (test::allFinite (afterDouble));
            }
    }

    // The LV2 plug-in keeps the engine's parts in one piece, the processor each in a pointer of
    // its own: the same engine either way, sample for sample, and after a non-finite burst every
    // part that ran is back to finite state (the one loop over the channels).
    TEST (Engine, PartsHeldInOnePieceRunAsTheProcessorsDo)
    {
        for (const bool dualMono : { false, true })
        {
            EngineHarness h (2);
            h.set (*h.processor.inputParam, 12.0f);
            h.set (*h.processor.dualMonoParam, dualMono);
            h.processor.random.setSeed (77);

            EngineObjects objects;
            SignalPath::MeterValues meterValues;
            Engine engine (EngineParts::of (objects), meterValues, Engine::Precisions::single, h.processor.getScratchCapacity());
            engine.prepare (48000.0, h.processor.getScratchCapacity());
            std::uint64_t jitterState = 77;

            auto ours = test::noise (2, 4096, 0.9, 31);
            ours.setSample (0, 700, std::numeric_limits<float>::quiet_NaN());
            auto theirs = ours;

            // Both schedules: single frames, and slices of many.
            const int blockSizes[] = { 1, 511, 2, 1, 1024 };
            for (int start = 0, k = 0; start < 4096; ++k)
            {
                const auto blockSize = std::min (blockSizes[k % 5], 4096 - start);
                juce::AudioBuffer<float> block (ours.getArrayOfWritePointers(), 2, start, blockSize);
                h.processor.processBlock (block, h.midi);

                std::array<float*, 2> channels { theirs.getWritePointer (0, start), theirs.getWritePointer (1, start) };
                engine.process (channels.data(), 2, blockSize, Parameters::readControls (h.processor), false, jitterState);
                start += blockSize;
            }

            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < 4096; ++i)
                    ASSERT_TRUE (ours.getSample (ch, i) == theirs.getSample (ch, i) || (std::isnan (ours.getSample (ch, i)) && std::isnan (theirs.getSample (ch, i)))) << ch << " " << i;

            EXPECT_EQ (meterValues[0].load(), h.processor.meterValues[0].load());
            EXPECT_EQ (meterValues[1].load(), h.processor.meterValues[1].load());

            for (const auto& channel : objects.channels)
            {
                EXPECT_TRUE (channel.sideChainFilter.isFinite());
                EXPECT_TRUE (channel.compressor.isFinite());
                EXPECT_TRUE (channel.saturation.isFinite());
            }

            EXPECT_EQ (objects.channels[1].compressor.getEnvelope() > 0.0, dualMono);
        }
    }

    // A host's fault, but not a reason to crash: a stereo processor handed fewer channels
    // than its bus processes what it has, and a buffer of no channels changes nothing.
    TEST (Engine, ABufferWithFewerChannelsThanItsBusIsProcessedAsFarAsItGoes)
    {
        for (const int channels : { 0, 1 })
        {
            EngineHarness h (2);
            const auto metersBefore = std::make_pair (h.processor.meterValues[0].load(), h.processor.meterValues[1].load());
            const auto input = test::noise (channels, 512, 0.9, 21);

            auto audio = input;
            h.processor.processBlock (audio, h.midi);
            auto audioDouble = test::convert<double> (input);
            h.processor.processBlock (audioDouble, h.midi);

            if (channels == 0)
            {
                EXPECT_EQ (metersBefore, std::make_pair (h.processor.meterValues[0].load(), h.processor.meterValues[1].load()));
                continue;
            }

            // The one channel sounds as a mono track would (up to the jitter's own draws).
            EngineHarness mono (1);
            auto expected = input;
            mono.run (expected, 512);

            EXPECT_TRUE (test::allFinite (audioDouble));
            for (int i = 0; i < 512; ++i)
                ASSERT_NEAR (audio.getSample (0, i), expected.getSample (0, i), 1.0e-4) << i;
        }
    }

    TEST (Engine, SilenceAfterSoundDecaysToExactZeroWithoutDenormals)
    {
        EngineHarness h (2);
        auto loud = test::noise (2, 48000, 0.9, 17);
        h.run (loud, 512);

        juce::AudioBuffer<float> silence (2, 48000 * 6);
        silence.clear();
        h.run (silence, 512);

        for (int ch = 0; ch < 2; ++ch)
        {
            for (int i = 0; i < silence.getNumSamples(); ++i)
                ASSERT_NE (std::fpclassify (silence.getSample (ch, i)), FP_SUBNORMAL) << i;
            for (int i = silence.getNumSamples() - 512; i < silence.getNumSamples(); ++i)
                ASSERT_EQ (silence.getSample (ch, i), 0.0f);
        }
    }

    TEST (Engine, BlocksLongerThanPreparedRunInSlicesWithTheSameSound)
    {
        for (const int channels : { 1, 2 })
        {
            const auto input = test::noise (channels, 20000, 0.7, 18);

            EngineHarness whole (channels, 48000.0, 512);
            auto a = input;
            whole.run (a, 20000);

            EngineHarness sliced (channels, 48000.0, 512);
            auto b = input;
            sliced.run (b, whole.processor.getScratchCapacity());

            // In stereo a block draws the jitter for all of the left channel, then for the right,
            // so blocks of other lengths draw the same numbers in another order: only the jitter
            // (about -75 dB) differs. Mono draws them in the same order.
            for (int ch = 0; ch < channels; ++ch)
                for (int i = 0; i < 20000; ++i)
                {
                    if (channels == 1)
                        ASSERT_EQ (a.getSample (ch, i), b.getSample (ch, i)) << i;
                    else
                        ASSERT_NEAR (a.getSample (ch, i), b.getSample (ch, i), 4.0e-4 * std::abs (b.getSample (ch, i))) << ch << ":" << i;
                }
        }
    }

    TEST (Engine, SingleAndDoublePrecisionAgreeWithinTheirRounding)
    {
        for (const bool negative : { false, true })
        {
            const auto input = test::noise (2, 48000, 0.6, 19);

            EngineHarness hf (2);
            EngineHarness hd (2);
            for (auto* h : { &hf, &hd })
            {
                h->set (*h->processor.negativeParam, negative);
                h->set (*h->processor.inputParam, 6.0f);
            }

            auto f = input;
            hf.run (f, 512);
            auto d = test::convert<double> (input);
            hd.run (d, 512);

            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < 48000; ++i)
                    ASSERT_NEAR (f.getSample (ch, i), d.getSample (ch, i), 1.0e-3) << ch << ":" << i;
        }
    }
} // namespace
} // namespace qb4t7

namespace qb4t7
{
namespace
{
    TEST (Jitter, DrawsTheProcessorsGeneratorExactlyAsNextFloatDoes)
    {
        for (const juce::int64 start : { juce::int64 (0), juce::int64 (1), juce::int64 (0x123456789abcLL), juce::int64 (-5), juce::int64 (0xffffffffffffLL) })
        {
            juce::Random reference (start);
            auto state = static_cast<std::uint64_t> (start);
            for (int i = 0; i < 10000; ++i)
                ASSERT_EQ (jitter::next (state), reference.nextFloat()) << start << " draw " << i;
            EXPECT_EQ (static_cast<juce::int64> (state), reference.getSeed());
        }

        // A processed stereo block of N samples draws 2N values from the processor's generator.
        test::EngineHarness h (2);
        juce::Random reference (h.processor.random.getSeed());
        auto audio = test::noise (2, 300, 0.5);
        h.run (audio, 300);
        for (int i = 0; i < 600; ++i)
            reference.nextFloat();
        EXPECT_EQ (h.processor.random.getSeed(), reference.getSeed());
    }
} // namespace
} // namespace qb4t7
