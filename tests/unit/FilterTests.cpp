// QB4T7 — dynamics compressor plug-in by Ostrevane. GPL-3.0-or-later.
#include "EngineHarness.h"
#include "dsp/MeterBallistics.h"
#include "dsp/OnePoleSection.h"
#include "dsp/SaturationStage.h"
#include "dsp/SidechainFilter.h"

#include <gtest/gtest.h>

#include <limits>
#include <vector>

namespace qb4t7
{
namespace
{
    // Converts a linear gain ratio to decibels, so 0.5 gives about -6.02 dB; a gain of zero gives
    // minus infinity.
    double toDb (double gain) { return 20.0 * std::log10 (gain); }

    TEST (OnePoleSection, CoefficientsAt44k1)
    {
        // Each pair is a corner frequency and the coefficient expected for it at 44.1 kHz, rising
        // from under 0.001 at 5 Hz to about two thirds at 10 kHz.
        const std::pair<double, double> cases[] = {
            { 5.0, 0.000712 },
            { 220.0, 0.03040 },
            { 500.0, 0.06660 },
            { 2250.0, 0.24764 },
            { 4150.0, 0.38967 },
            { 10000.0, 0.66607 },
        };

        // The 6.0e-6 tolerance allows for the table's values being written to five significant
        // digits.
        for (const auto& [hz, expected] : cases)
            EXPECT_NEAR (OnePoleSection::coefficientFor (hz, 44100.0), expected, 6.0e-6) << hz << " Hz";

        // Bounded by tan 1 however high the corner goes: stable at any rate.
        EXPECT_LT (OnePoleSection::coefficientFor (1.0e9, 8000.0), std::tan (1.0) + 1.0e-12);
    }

    TEST (OnePoleSection, OutputsFollowTheirMode)
    {
        // Pairs each mode with a pointer to the tick function that belongs to it, so one loop body
        // checks both modes.
        struct Case
        {
            OnePoleSection::Mode mode;
            double (OnePoleSection::*tick) (double) noexcept;
            double expectedFirstOutput;
        };

        // One tick of 1.0 from rest: the internal low-pass moves by coef.
        const auto coef = OnePoleSection::coefficientFor (1000.0, 48000.0);
        // Both modes share the same internal low-pass, so from rest its state becomes coef after
        // one tick of 1.0; the high-pass output is the input minus that state, 1.0 - coef.
        const Case cases[] = {
            { OnePoleSection::Mode::LowPass, &OnePoleSection::tickLowPass, coef },
            { OnePoleSection::Mode::HighPass, &OnePoleSection::tickHighPass, 1.0 - coef },
        };

        for (const auto& c : cases)
        {
            OnePoleSection section;
            section.setup (c.mode, 1000.0, 0.0, 48000.0);
            EXPECT_EQ (section.getMode(), c.mode);
            // Calls the case's tick function on this section through the member-function pointer.
            EXPECT_DOUBLE_EQ ((section.*c.tick) (1.0), c.expectedFirstOutput);
            // In both modes the state holds the internal low-pass, so it reads coef whichever
            // output was taken.
            EXPECT_DOUBLE_EQ (section.getState(), coef);

            // setup keeps the state; reset clears it.
            section.setup (c.mode, 2000.0, 0.0, 48000.0);
            // Retuning to 2 kHz changes only the coefficient, so the filter keeps its history when
            // the corner moves mid-stream.
            EXPECT_DOUBLE_EQ (section.getState(), coef);
            section.reset();
            EXPECT_EQ (section.getState(), 0.0);
        }
    }

    TEST (SidechainFilter, SinglePrecisionRoundsOutputsButNotState)
    {
        // Two filters with the same settings: a is fed float samples and b double samples.
        SidechainFilter a, b;
        a.configure (true, 48000.0);
        b.configure (true, 48000.0);

        float f[64];
        double d[64];
        for (int i = 0; i < 64; ++i)
            d[i] = f[i] = i % 7 == 0 ? 0.3f : -0.1f;

        a.process (f, 64);
        b.process (d, 64);

        // The high-pass hears the same input in both precisions and keeps its state unrounded.
        EXPECT_EQ (a.getHighPass().getState(), b.getHighPass().getState());
        // The outputs differ only by rounding to float, which the 1.0e-6 tolerance allows.
        for (int i = 0; i < 64; ++i)
            EXPECT_NEAR (f[i], d[i], 1.0e-6) << i;
    }

    TEST (SidechainFilter, PassesBitForBitWithDeepOffAndKeepsItsState)
    {
        SidechainFilter filter;
        filter.configure (true, 48000.0);
        // Warming the filter on noise moves both sections away from zero, so a preserved state can
        // be told apart from a cleared one.
        auto warm = test::noise (1, 480, 0.5, 3);
        filter.process (warm.getWritePointer (0), 480);
        const auto highState = filter.getHighPass().getState();
        const auto lowState = filter.getLowPass().getState();

        // With Deep off, process must leave the samples untouched and must not advance either
        // section.
        filter.configure (false, 48000.0);
        auto signal = test::noise (1, 480, 0.5, 4);
        const auto original = signal;
        filter.process (signal.getWritePointer (0), 480);

        for (int i = 0; i < 480; ++i)
            ASSERT_EQ (signal.getSample (0, i), original.getSample (0, i));
        EXPECT_EQ (filter.getHighPass().getState(), highState);
        EXPECT_EQ (filter.getLowPass().getState(), lowState);

        // Back on, it carries on from where it stopped rather than from rest.
        filter.configure (true, 48000.0);
        SidechainFilter fresh;
        fresh.configure (true, 48000.0);
        auto a = original, b = original;
        filter.process (a.getWritePointer (0), 480);
        fresh.process (b.getWritePointer (0), 480);
        // The first output differs only because of the warm history, which shows the history
        // survived the off period.
        EXPECT_NE (a.getSample (0, 0), b.getSample (0, 0));
    }

    TEST (SidechainFilter, DeepLimitsTheBandTheDetectorHears)
    {
        struct Case
        {
            double hz, minDb, maxDb;
        };

        // Low and high tones should lose 10 to 15 dB, while 1 kHz near the middle of the band
        // loses only 0.5 to 2 dB.
        const Case cases[] = {
            { 50.0, -15.0, -10.0 },
            { 1000.0, -2.0, -0.5 },
            { 10000.0, -14.0, -10.0 },
        };

        for (const auto& c : cases)
        {
            // gainOfSine hands the lambda a sine at the case's frequency; a fresh filter each time
            // keeps one case's state out of the next.
            const auto db = toDb (test::gainOfSine ([] (std::vector<double>& s)
                                                    {
                                                        SidechainFilter filter;
                                                        filter.configure (true, 48000.0);
                                                        filter.process (s.data(), static_cast<int> (s.size())); },
                                                    c.hz,
                                                    48000.0));
            EXPECT_GT (db, c.minDb) << c.hz << " Hz";
            EXPECT_LT (db, c.maxDb) << c.hz << " Hz";
        }
    }

    // The band limit is a high-pass section followed by a low-pass section, each rounded to
    // the path's precision: run as two whole-block passes, sample by sample, or two filters
    // side by side, the samples come out bit for bit the same.
    template <typename Sample>
    void expectSidechainOrdersAgree (double sampleRate)
    {
        const auto input = test::convert<Sample> (test::noise (2, 700, 0.8, 31));

        // The reference path runs the two sections by hand in whole-block passes and casts back to
        // Sample after each one, so its rounding matches the path's precision.
        OnePoleSection highPass, lowPass;
        highPass.setup (OnePoleSection::Mode::HighPass, SidechainFilter::highPassHz, 0.0, sampleRate);
        lowPass.setup (OnePoleSection::Mode::LowPass, SidechainFilter::lowPassHz, 0.0, sampleRate);
        auto sections = input;
        auto* const x = sections.getWritePointer (0);
        for (int i = 0; i < 700; ++i)
            x[i] = static_cast<Sample> (highPass.tickHighPass (static_cast<double> (x[i])));
        for (int i = 0; i < 700; ++i)
            x[i] = static_cast<Sample> (lowPass.tickLowPass (static_cast<double> (x[i])));

        // single checks the one-channel path; left and right are fed through processPair together.
        SidechainFilter single, left, right;
        for (auto* filter : { &single, &left, &right })
            filter->configure (true, sampleRate);

        auto alone = input;
        single.process (alone.getWritePointer (0), 700);
        auto paired = input;
        SidechainFilter::processPair (left, right, paired.getWritePointer (0), paired.getWritePointer (1), 700);

        // A separate filter on channel 1 alone gives the expected right output of the pair, so the
        // pair is checked not to mix state across channels.
        SidechainFilter rightAlone;
        rightAlone.configure (true, sampleRate);
        auto second = input;
        rightAlone.process (second.getWritePointer (1), 700);

        for (int i = 0; i < 700; ++i)
        {
            ASSERT_EQ (alone.getSample (0, i), sections.getSample (0, i)) << i;
            ASSERT_EQ (paired.getSample (0, i), sections.getSample (0, i)) << i;
            ASSERT_EQ (paired.getSample (1, i), second.getSample (1, i)) << i;
        }
    }

    TEST (SidechainFilter, SectionsInTurnSampleBySampleOrSideBySideAgreeBitForBit)
    {
        for (const auto rate : { 44100.0, 48000.0, 192000.0 })
        {
            // Tags every failure with the sample rate that produced it.
            SCOPED_TRACE (rate);
            expectSidechainOrdersAgree<float> (rate);
            expectSidechainOrdersAgree<double> (rate);
        }
    }

    TEST (SaturationStage, IsNearlyTransparentAtLowLevels)
    {
        // The out-of-range starting values make sure the first frequency measured replaces both
        // extremes.
        auto lowest = 100.0, highest = -100.0, lowestHz = 0.0, highestHz = 0.0;

        for (const double hz : { 20.0, 30.0, 50.0, 100.0, 300.0, 1000.0, 3000.0, 4000.0, 5000.0, 6000.0, 8000.0, 12000.0, 16000.0, 20000.0 })
        {
            const auto db = toDb (test::gainOfSine ([] (std::vector<double>& s)
                                                    {
                                                        SaturationStage stage;
                                                        stage.configure (48000.0);
                                                        test::saturate (stage, s.data(), static_cast<int> (s.size())); },
                                                    hz,
                                                    48000.0));
            // A strict comparison keeps the first frequency seen when two gains are equal.
            if (db < lowest)
                std::tie (lowest, lowestHz) = std::make_pair (db, hz);
            if (db > highest)
                std::tie (highest, highestHz) = std::make_pair (db, hz);
        }

        // Expected shape: the deepest dip is about -0.27 dB at the lowest frequency, and the
        // highest lift is about +0.12 dB somewhere between 4 and 6 kHz.
        EXPECT_NEAR (lowest, -0.27, 0.03);
        EXPECT_EQ (lowestHz, 20.0);
        EXPECT_NEAR (highest, 0.12, 0.03);
        EXPECT_GE (highestHz, 4000.0);
        EXPECT_LE (highestHz, 6000.0);
    }

    TEST (SaturationStage, ClipsSoftlyAtItsKnownPoints)
    {
        struct Case
        {
            double amplitude, expectedDb, tolerance;
        };

        // The peaks of a low tone at full scale come out 0.17 dB down; at five times full
        // scale, 3 dB down. The emphasis shelves and the feedback path move the peaks from the
        // clipper's own curve by 0.014, 0.008 and 0.046 dB: each tolerance holds that and no
        // more, well inside the 0.1 dB a listener might hear.
        const Case cases[] = { { 0.01, 0.0, 0.02 }, { 1.0, -0.17, 0.02 }, { 5.0, -3.0, 0.06 } };

        for (const auto& c : cases)
        {
            SaturationStage stage;
            stage.configure (48000.0);
            // One second of a 100 Hz tone; only the second half is measured, so the start-up
            // transient has died away.
            auto tone = test::sine (1, 48000, 100.0, c.amplitude, 48000.0);
            auto d = test::convert<double> (tone);
            test::saturate (stage, d.getWritePointer (0), 48000);
            auto highest = -1.0e9, lowest = 1.0e9;
            for (int i = 24000; i < 48000; ++i)
            {
                highest = std::max (highest, d.getSample (0, i));
                lowest = std::min (lowest, d.getSample (0, i));
            }
            // Peak-to-peak divided by twice the amplitude, in dB; for example, peaks of ±0.9806 at
            // full scale give -0.17 dB.
            const auto db = toDb ((highest - lowest) / (2.0 * c.amplitude));
            EXPECT_NEAR (db, c.expectedDb, c.tolerance) << c.amplitude;
        }
    }

    TEST (SaturationStage, BlocksDcAndSilenceStaysSilent)
    {
        SaturationStage stage;
        stage.configure (48000.0);
        // One second of constant 0.1; if the stage blocks DC, the last sample must be within
        // 1.0e-9 of zero.
        std::vector<double> dc (48000, 0.1);
        test::saturate (stage, dc.data(), 48000);
        EXPECT_LT (std::abs (dc.back()), 1.0e-9);

        // Clearing the state first keeps the DC run's history out of the silence check.
        stage.reset();
        std::vector<float> silence (4800, 0.0f);
        test::saturate (stage, silence.data(), 4800);
        for (const auto x : silence)
            ASSERT_EQ (x, 0.0f);
        EXPECT_TRUE (stage.isFinite());
    }

    TEST (SaturationStage, SingleAndDoublePrecisionAgreeWithinFloatRounding)
    {
        SaturationStage a, b;
        // Two identical stages at 44.1 kHz, one fed float and one fed double, so precision is the
        // only difference between them.
        a.configure (44100.0);
        b.configure (44100.0);
        const auto signal = test::noise (1, 4410, 0.9, 11);
        auto f = signal;
        auto d = test::convert<double> (signal);
        test::saturate (a, f.getWritePointer (0), 4410);
        test::saturate (b, d.getWritePointer (0), 4410);

        // 2.0e-5 allows for float rounding carried through the stage's feedback over 4410 samples.
        for (int i = 0; i < 4410; ++i)
            ASSERT_NEAR (f.getSample (0, i), d.getSample (0, i), 2.0e-5) << i;
    }

    TEST (MeterBallistics, CoefficientsCover99PercentInTheirTime)
    {
        // Raising the coefficient to the number of samples in the given time must leave 1%; for
        // example, 300 ms at 48 kHz is 14400 samples.
        for (const double fs : { 44100.0, 48000.0, 96000.0 })
            for (const double ms : { 1.0, 300.0 })
                EXPECT_NEAR (std::pow (MeterBallistics::ballisticCoefficient (ms, fs), ms * 0.001 * fs), 0.01, 1.0e-12);
    }

    TEST (MeterBallistics, LowPassHasUnityDcGainAndItsCookbookShape)
    {
        for (const double fs : { 44100.0, 48000.0, 192000.0 })
        {
            Biquad filter;
            filter.designLowPass (5.0, fs);
            // DC gain is the sum of the b coefficients over one plus the a coefficients; it must
            // be 1 at every rate.
            EXPECT_NEAR ((filter.b0 + filter.b1 + filter.b2) / (1.0 + filter.a1 + filter.a2), 1.0, 1.0e-9);
            EXPECT_DOUBLE_EQ (filter.b0, filter.b2);
            EXPECT_DOUBLE_EQ (filter.b1, 2.0 * filter.b0);

            // w is the 5 Hz corner in radians per sample at this rate.
            const auto w = 31.41592653589793 / fs;
            const auto alpha = std::sin (w) * std::sinh (0.6931471805599453 * w / std::sin (w));
            EXPECT_DOUBLE_EQ (filter.a2, (1.0 - alpha) / (1.0 + alpha));
        }
    }

    TEST (MeterBallistics, RisesSlowlyAndFallsAtItsOwnRate)
    {
        MeterBallistics gr;
        // Uses the same argument order as the cases below: 40 Hz filter, 1 ms fall, 300 ms rise.
        gr.design (40.0, 1.0, 300.0, 48000.0);

        // A step up reaches most of the way in 300 ms, but not in 100 ms.
        double level = 0.0;
        // 4800 samples is 100 ms at 48 kHz, too short for the 300 ms rise to pass 0.9.
        for (int i = 0; i < 4800; ++i)
            level = gr.tick (1.0);
        EXPECT_LT (level, 0.9);
        // A further second settles the level on the step's height to within 1.0e-6.
        for (int i = 0; i < 48000; ++i)
            level = gr.tick (1.0);
        EXPECT_NEAR (level, 1.0, 1.0e-6);

        // The fall is fast: within 30 ms it follows the 40 Hz filter down.
        for (int i = 0; i < 1440; ++i)
            level = gr.tick (0.5);
        EXPECT_NEAR (level, 0.5, 0.02);

        gr.reset();
        EXPECT_EQ (gr.getLevel(), 0.0);
        EXPECT_TRUE (gr.getFilter().isFinite());
    }

    TEST (MeterBallistics, RepeatedTicksFollowThePlainTicks)
    {
        // Blocks of one input after a history of others, so that the filter's memory starts
        // away from the input and the level both rises and falls.
        struct Case
        {
            const char* name;
            double fallMs, riseMs;
            std::vector<double> inputs;
            std::vector<int> counts;
        };

        // The counts include blocks of 0 and 1 ticks, so tickRepeated is also checked at its edge
        // counts.
        const Case cases[] = {
            { "gain-reduction needle: slow rise", 1.0, 300.0, { 0.635, 0.2, 0.6, 0.05, 0.635 }, { 512, 37, 1, 2, 5000 } },
            { "rise faster than fall", 300.0, 1.0, { 0.5, 0.9, 0.1, 0.1, 0.7 }, { 3, 512, 640, 0, 4097 } },
            { "equal times", 300.0, 300.0, { 1.0, 0.0, 0.25 }, { 1000, 999, 64 } },
        };

        for (const auto& c : cases)
        {
            MeterBallistics plain, repeated;
            plain.design (40.0, c.fallMs, c.riseMs, 48000.0);
            repeated.design (40.0, c.fallMs, c.riseMs, 48000.0);

            for (std::size_t b = 0; b < c.inputs.size(); ++b)
            {
                const auto x = c.inputs[b];
                // The expected value starts from the current level, so a block of zero ticks must
                // leave the level unchanged.
                auto expected = plain.getLevel();
                for (int i = 0; i < c.counts[b]; ++i)
                    expected = plain.tick (x);

                const auto level = repeated.tickRepeated (x, c.counts[b]);
                EXPECT_NEAR (level, expected, 1.0e-10) << c.name << ", block " << b;
                // The output history may differ by rounding. The input history x1 and x2 must
                // match exactly, because after any ticks both hold the repeated input.
                EXPECT_NEAR (repeated.getFilter().y1, plain.getFilter().y1, 1.0e-10) << c.name << ", block " << b;
                EXPECT_NEAR (repeated.getFilter().y2, plain.getFilter().y2, 1.0e-10) << c.name << ", block " << b;
                EXPECT_EQ (repeated.getFilter().x1, plain.getFilter().x1) << c.name << ", block " << b;
                EXPECT_EQ (repeated.getFilter().x2, plain.getFilter().x2) << c.name << ", block " << b;
            }
        }
    }

    TEST (MeterBallistics, RepeatedTicksCarryANonFiniteValueAsThePlainTicksDo)
    {
        for (const auto bad : { std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity() })
        {
            MeterBallistics gr;
            gr.design (40.0, 1.0, 300.0, 48000.0);
            // Settles the needle on a finite value first, so the non-finite input is the only
            // source of the bad state.
            gr.tickRepeated (0.5, 100);

            EXPECT_FALSE (std::isfinite (gr.tickRepeated (bad, 512)));
            EXPECT_FALSE (gr.isFinite());

            // And a needle whose state is already non-finite stays so, even with a finite input.
            EXPECT_FALSE (std::isfinite (gr.tickRepeated (0.5, 512)));
        }
    }
} // namespace
} // namespace qb4t7
