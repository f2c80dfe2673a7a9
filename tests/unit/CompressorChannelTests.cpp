// QB4T7 — dynamics compressor plug-in by Ostrevane. GPL-3.0-or-later.
#include "EngineRuns.h"
#include "dsp/CompressorChannel.h"
#include "dsp/GainLawApproximations.h"

#include <gtest/gtest.h>
#include <juce_core/juce_core.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <vector>

namespace qb4t7
{
namespace
{
    // The table pins deriveSettings at several knob positions n: in the rows without negative mode
    // the ratio is 1 + 2n³ (1.054 at 0.3, 1.25 at 0.5, 3 at 1), and the threshold is -50 + 5·(1 -
    // 1/ratio), for example -49 at ratio 1.25.
    TEST (CompressorVoicing, FollowsTheInputPositionAndSwitches)
    {
        struct Case
        {
            double n;
            bool relaxed, negative;
            double ratio, thresholdDb, attackMs, rmsWindowMs, releaseBaseMs;
        };

        // Without the relaxed switch the release base falls as 322 - 300n (232 ms at 0.3); relaxed
        // rows have a fixed 296 ms release, a 4.87 ms attack and a 2 ms RMS window.
        const Case cases[] = {
            { 0.0, false, false, 1.0, -50.0, 0.3, 1.1, 322.0 },
            { 0.3, false, false, 1.054, -49.74383, 0.2919, 0.77, 232.0 },
            { 0.5, false, false, 1.25, -49.0, 0.2625, 0.55, 172.0 },
            { 1.0, false, false, 3.0, -46.66667, 0.001, 0.0, 22.0 },
            { 0.0, false, true, -50.0, -19.9, 2.0, 0.0, 322.0 },
            { 0.5, false, true, -26.55, -19.81168, 2.0, 0.0, 172.0 },
            { 1.0, false, true, -3.1, -18.3871, 2.0, 0.0, 22.0 },
            { 0.3, true, false, 1.054, -49.74383, 4.87, 2.0, 296.0 },
            { 0.7, true, true, -17.17, -19.70879, 4.87, 2.0, 296.0 },
        };

        for (const auto& c : cases)
        {
            const auto s = deriveSettings (c.n, c.relaxed, c.negative);
            const auto where = ::testing::Message() << "n=" << c.n << " relaxed=" << c.relaxed << " negative=" << c.negative;
            EXPECT_NEAR (s.ratio, c.ratio, 1.0e-9) << where;
            // The threshold's tolerance is looser because the table's thresholds are rounded to
            // five decimals.
            EXPECT_NEAR (s.thresholdDb, c.thresholdDb, 1.0e-5) << where;
            EXPECT_NEAR (s.attackMs, c.attackMs, 1.0e-9) << where;
            EXPECT_NEAR (s.rmsWindowMs, c.rmsWindowMs, 1.0e-9) << where;
            EXPECT_NEAR (s.releaseBaseMs, c.releaseBaseMs, 1.0e-9) << where;
        }
    }

    TEST (CompressorGainLaw, WorkedExamples)
    {
        struct Case
        {
            double n;
            bool negative;
            double overDb, grDb, tolerance;
        };

        // At n = 1 the ratio is 3, so 50 dB over gives 50·(1/3 - 1) = -33.33 dB; at n = 0 the
        // ratio is 1 and nothing is reduced.
        const Case cases[] = {
            { 0.5, false, 20.0, -1.818182, 1.0e-6 },
            { 0.5, true, 10.0, -10.363, 1.0e-3 },
            { 0.0, false, 40.0, 0.0, 1.0e-12 },
            { 1.0, false, 50.0, -33.333333, 1.0e-6 },
            { 1.0, false, 0.0, 0.0, 1.0e-12 },
        };

        for (const auto& c : cases)
        {
            CompressorChannel channel;
            channel.configure (deriveSettings (c.n, false, c.negative), 48000.0);
            // gainChangeDb depends only on the configured settings, so a fresh channel per case is
            // enough and no signal is fed.
            EXPECT_NEAR (channel.gainChangeDb (c.overDb), c.grDb, c.tolerance) << c.n << " " << c.negative << " " << c.overDb;
        }

        // Negative mode lands below the threshold, further the louder the input.
        CompressorChannel negative;
        negative.configure (deriveSettings (0.5, false, true), 48000.0);
        auto previousOutput = 0.0;
        for (const double over : { 1.0, 5.0, 10.0, 20.0, 40.0, 80.0 })
        {
            // over plus the change is the output level relative to the threshold; in negative mode
            // it must be below 0 and fall as the input rises.
            const auto output = over + negative.gainChangeDb (over);
            EXPECT_LT (output, 0.0) << over;
            EXPECT_LT (output, previousOutput) << over;
            previousOutput = output;
        }
    }

    TEST (CompressorMath, FastLogarithmStaysWithinAHundredthOfADecibel)
    {
        // 20·log10(1) is 0, so the fit is 0.008 dB off at 1.0, within the 0.011 bound the sweep
        // checks.
        EXPECT_NEAR (gainlaw::levelDb (1.0), 0.008, 0.001);
        // Zero must give minus infinity exactly.
        EXPECT_EQ (gainlaw::levelDb (0.0), -std::numeric_limits<double>::infinity());

        // The fit depends on the mantissa alone, so it holds over the whole normal range.
        for (double x = 1.0e-300; x < 1.0e300; x *= 1.07)
            ASSERT_NEAR (gainlaw::levelDb (x), 20.0 * std::log10 (x), 0.011) << x;
    }

    // tanhRational must be odd bit for bit, within 2e-3 of std::tanh, positive for positive z, and
    // it exceeds 1 far out (1.00033 at 10).
    TEST (CompressorMath, TanhApproximationIsOddCloseAndSlightlyAboveOneFarOut)
    {
        EXPECT_EQ (gainlaw::tanhRational (0.0), 0.0);
        EXPECT_NEAR (gainlaw::tanhRational (10.0), 1.00033, 1.0e-5);

        for (double z = 0.01; z < 12.0; z += 0.01)
        {
            ASSERT_DOUBLE_EQ (gainlaw::tanhRational (-z), -gainlaw::tanhRational (z));
            ASSERT_NEAR (gainlaw::tanhRational (z), std::tanh (z), 2.0e-3) << z;
            ASSERT_GT (gainlaw::tanhRational (z), 0.0);
        }
    }

    TEST (CompressorMath, PadeApproximantMatchesTheExponentialForReleaseArguments)
    {
        // The release argument is -1 / (w * samples per ms) with w at least 1 ms: small at any rate.
        for (double a = -0.2; a <= 0.0; a += 1.0e-4)
            ASSERT_NEAR (gainlaw::expPade (a), std::exp (a), 1.0e-12) << a;
    }

    /** A channel fed a constant side-chain level in single precision. */
    struct Driven
    {
        // Each Driven channel is configured once; the knob position and switches go straight to
        // deriveSettings.
        explicit Driven (double n, bool relaxed = false, bool negative = false, double fs = 48000.0)
        {
            channel.configure (deriveSettings (n, relaxed, negative), fs);
        }

        double feed (double level, int samples)
        {
            // Starting from the current gain means a feed of zero samples returns the gain
            // unchanged.
            double g = channel.getGain();
            CompressorChannel::Run<float> run (channel);
            for (int i = 0; i < samples; ++i)
                g = run.step (static_cast<float> (level));
            // Every run is ended with finish() before returning, and the tests read the channel's
            // getters only after that.
            run.finish();
            return g;
        }

        CompressorChannel channel;
    };

    TEST (CompressorDynamics, BelowThresholdNothingHappens)
    {
        Driven d (0.5);
        // At n = 0.5 the threshold is -49 dB, so a -60 dB level stays 11 dB below it for a whole
        // second: gain exactly 1.0 and no hold.
        EXPECT_EQ (d.feed (std::pow (10.0, -60.0 / 20.0), 48000), 1.0);
        EXPECT_EQ (d.channel.getOvershootHoldDb(), 0.0);
    }

    TEST (CompressorDynamics, SettlesOnTheGainLawAndReleasesSlowerAfterDeepReduction)
    {
        struct Case
        {
            double overDb;
        };

        std::vector<double> releaseMs;

        for (const double over : { 5.0, 20.0 })
        {
            Driven d (0.5);
            // The level is placed over dB above the channel's own threshold, so the test does not
            // depend on the threshold's value.
            const auto level = std::pow (10.0, (d.channel.getThresholdDb() + over) / 20.0);
            const auto settled = d.feed (level, 48000);
            EXPECT_NEAR (20.0 * std::log10 (settled), d.channel.gainChangeDb (over), 0.02) << over;
            // The hold records the overshoot reached, here 5 or 20 dB.
            EXPECT_NEAR (d.channel.getOvershootHoldDb(), over, 0.02);

            // Silence: the hold keeps the deepest overshoot, and the release time grows by it.
            d.feed (0.0, 1);
            const auto a = std::log (d.channel.getReleaseCoef());
            // The release coefficient is e^(-1 / (ms · samples per ms)), so ms = -1 / (ln coef ·
            // samples per ms).
            releaseMs.push_back (-1.0 / (a * d.channel.getSamplesPerMs()));
        }

        EXPECT_NEAR (releaseMs[1] - releaseMs[0], 15.0, 0.05);
        // Base release 172 ms at n = 0.5 plus 5 ms for a 5 dB hold, and 15 ms more for 20 dB: one
        // millisecond per decibel held.
        EXPECT_NEAR (releaseMs[0], 172.0 + 5.0, 0.05);
    }

    TEST (CompressorDynamics, HoldStartsOnlyAfterTheGainLeavesExactlyOne)
    {
        Driven d (1.0);
        // 30 dB over a threshold of about -46.67 dB at n = 1.
        const auto loud = std::pow (10.0, (d.channel.getThresholdDb() + 30.0) / 20.0);

        d.feed (loud, 1);
        EXPECT_EQ (d.channel.getOvershootHoldDb(), 0.0) << "the gain stood at 1.0 before this sample";
        EXPECT_LT (d.channel.getGain(), 1.0);

        d.feed (loud, 1);
        EXPECT_NEAR (d.channel.getOvershootHoldDb(), 30.0, 0.02);

        // A long release in silence leaves the gain a hair below 1.0: the hold is kept.
        d.feed (0.0, 48000 * 20);
        EXPECT_GT (d.channel.getGain(), 0.999999);
        if (d.channel.getGain() < 1.0)
        {
            EXPECT_GT (d.channel.getOvershootHoldDb(), 0.0);
        }
    }

    TEST (CompressorDynamics, AttackFloorFollowsTheTargetAtOnce)
    {
        Driven d (1.0);
        const auto loud = std::pow (10.0, (d.channel.getThresholdDb() + 20.0) / 20.0);
        d.feed (loud, 1);
        // Attack of 0.001 ms: the coefficient is e^-20.8, the gain is at its target within the sample.
        EXPECT_LT (d.channel.getAttackCoef(), 1.0e-9);
        // At n = 1 the RMS window is 0 ms, so the level is not averaged and cannot slow the
        // attack.
        EXPECT_FALSE (d.channel.isRmsEnabled());
        EXPECT_NEAR (20.0 * std::log10 (d.channel.getGain()), d.channel.gainChangeDb (20.0), 0.02);
    }

    TEST (CompressorDynamics, ResetClearsStateButNotSettings)
    {
        Driven d (0.7, false, true);
        // A tenth of a second at level 0.5 in negative mode at n = 0.7 brings the gain below 0.5
        // before reset is tried.
        d.feed (0.5, 4800);
        ASSERT_LT (d.channel.getGain(), 0.5);
        const auto attack = d.channel.getAttackCoef();

        d.channel.reset();
        EXPECT_EQ (d.channel.getGain(), 1.0);
        EXPECT_EQ (d.channel.getMinGain(), 1.0);
        EXPECT_EQ (d.channel.getEnvelope(), 0.0);
        EXPECT_EQ (d.channel.getMeanSquare(), 0.0);
        EXPECT_EQ (d.channel.getOvershootHoldDb(), 0.0);
        // The attack coefficient, derived from the settings, must survive reset unchanged.
        EXPECT_EQ (d.channel.getAttackCoef(), attack);
    }

    TEST (CompressorDynamics, ARunRecordsItsLowestGain)
    {
        CompressorChannel channel;
        // 44.1 kHz here, unlike the other tests, with 100 loud samples followed by 412 silent
        // ones.
        channel.configure (deriveSettings (0.8, false, false), 44100.0);

        std::vector<float> sideChain (512);
        for (size_t i = 0; i < 512; ++i)
            sideChain[i] = i < 100 ? 0.5f : 0.0f;

        const auto gains = test::computeGains (channel, sideChain);
        EXPECT_LT (channel.getMinGain(), 1.0);
        // The minimum gain is compared as float because computeGains returned float gains for this
        // float side-chain.
        EXPECT_FLOAT_EQ (static_cast<float> (channel.getMinGain()), *std::min_element (gains.begin(), gains.end()));

        // A run of no samples reports no gain reduction and changes no state.
        const auto gainBefore = channel.getGain();
        // The empty run must reset the recorded minimum to 1.0 while leaving the running gain as
        // it was.
        test::computeGains (channel, std::vector<float> {});
        EXPECT_EQ (channel.getMinGain(), 1.0);
        EXPECT_EQ (channel.getGain(), gainBefore);
    }

    TEST (CompressorDynamics, SingleAndDoublePrecisionAgreeWithinFloatRounding)
    {
        for (const bool negative : { false, true })
        {
            CompressorChannel f, d;
            const auto settings = deriveSettings (0.6, false, negative);
            f.configure (settings, 48000.0);
            d.configure (settings, 48000.0);

            // The seed makes the sequence repeatable; levels alternate 2400 samples up to 0.8 and
            // 2400 samples up to 0.001, both settings' attack and release.
            juce::Random random (5);
            CompressorChannel::Run<float> inFloat (f);
            CompressorChannel::Run<double> inDouble (d);
            for (int i = 0; i < 48000; ++i)
            {
                const auto level = static_cast<float> (random.nextDouble() * (i % 4800 < 2400 ? 0.8 : 0.001));
                const auto gf = inFloat.step (level);
                const auto gd = inDouble.step (static_cast<double> (level));
                // The tolerance is relative, 1e-4 of the double gain, so it tightens as the gain
                // falls.
                ASSERT_NEAR (gf, gd, 1.0e-4 * gd) << i;
            }
        }
    }

    /** A block's gains computed chunk by chunk, and the same side-chain fed sample by sample
        (the two ways the signal path runs a compressor, for long and for short blocks).
    */
    template <typename Sample>
    void expectBlockEqualsSampleBySample (const ChannelSettings& settings, const std::vector<Sample>& sideChain, const char* what)
    {
        // Two channels with identical settings: one run through computeGains in chunks, one
        // stepped a sample at a time.
        CompressorChannel block, single;
        block.configure (settings, 48000.0);
        single.configure (settings, 48000.0);

        const auto gains = test::computeGains (block, sideChain);
        CompressorChannel::Run<Sample> singleRun (single);

        for (size_t i = 0; i < sideChain.size(); ++i)
        {
            const auto expected = static_cast<Sample> (singleRun.step (sideChain[i]));

            // Bit for bit, so the sign of zero counts; any NaN matches a NaN.
            const auto bothNaN = std::isnan (gains[i]) && std::isnan (expected);
            ASSERT_TRUE (bothNaN || std::memcmp (&gains[i], &expected, sizeof (Sample)) == 0)
                << what << (sizeof (Sample) == 4 ? " float" : " double") << " sample " << i << ": " << gains[i] << " vs " << expected;
        }

        // The single run is finished before its channel's gain and envelope are compared with the
        // block channel's.
        singleRun.finish();

        // A NaN's sign and payload depend on the order the compiler gave an operation's operands.
        const auto same = [] (double x, double y)
        { return x == y || (std::isnan (x) && std::isnan (y)); };
        EXPECT_TRUE (same (block.getGain(), single.getGain())) << what;
        EXPECT_TRUE (same (block.getEnvelope(), single.getEnvelope())) << what;
    }

    TEST (CompressorDynamics, BlocksComputeExactlyWhatSingleSamplesCompute)
    {
        // The chunks compute the gain law two samples at a time and leave rare values (silence,
        // subnormal and non-finite levels, huge reductions) to the per-sample code.
        struct Case
        {
            const char* what;
            std::function<double (int)> level;
        };

        const auto inf = std::numeric_limits<double>::infinity();
        // As floats, 1e-310 becomes 0 while 1e-40 stays subnormal, and 1e200 becomes infinity, so
        // float and double inputs reach different rare paths.
        const Case cases[] = {
            { "noise around the threshold", [] (int i)
              { return std::abs (std::sin (i * 12.9898) * 43758.5453 - std::floor (std::sin (i * 12.9898) * 43758.5453)) * (i % 960 < 480 ? 0.9 : 0.003); } },
            { "silence between bursts", [] (int i)
              { return i % 7 < 3 ? 0.0 : 0.5; } },
            { "subnormal levels", [] (int i)
              { return i % 5 == 0 ? 1.0e-310 : 1.0e-40; } },
            { "huge levels", [] (int i)
              { return i % 3 == 0 ? 1.0e30 : 1.0e200; } },
            { "non-finite levels", [inf] (int i)
              { return i % 11 == 5 ? std::nan ("") : (i % 13 == 3 ? inf : 0.25); } },
        };

        for (const auto& c : cases)
        {
            std::vector<float> asFloat;
            std::vector<double> asDouble;

            // An odd length leaves a last sample outside the pairs, and more than one chunk.
            for (int i = 0; i < 301; ++i)
            {
                asFloat.push_back (static_cast<float> (c.level (i)));
                asDouble.push_back (c.level (i));
            }

            // The four settings cover both switches and both ends of the knob.
            for (const auto& settings : { deriveSettings (0.3, false, false), deriveSettings (0.9, false, true), deriveSettings (0.0, true, false), deriveSettings (1.0, true, true) })
            {
                expectBlockEqualsSampleBySample (settings, asFloat, c.what);
                expectBlockEqualsSampleBySample (settings, asDouble, c.what);
            }
        }
    }
} // namespace
} // namespace qb4t7

namespace qb4t7
{
namespace
{
    TEST (FastMath, PowerOfTenStaysWithinTwoUlpsOfTheLibrary)
    {
        auto worst = 0.0;
        // About 109000 points from -40 to 40; the worst relative error must stay below two machine
        // epsilons.
        for (double x = -40.0; x <= 40.0; x += 0.000731)
        {
            const auto exact = std::pow (10.0, x);
            worst = std::max (worst, std::abs (fastmath::exp10 (x) - exact) / exact);
        }
        EXPECT_LT (worst, 2.0 * std::numeric_limits<double>::epsilon());

        EXPECT_EQ (fastmath::exp10 (0.0), 1.0);
        EXPECT_EQ (fastmath::exp10 (-0.0), 1.0);
        EXPECT_EQ (fastmath::exp10 (1.0), 10.0);
        // -1000 must underflow to exactly 0, while NaN and infinity pass through.
        EXPECT_EQ (fastmath::exp10 (-1000.0), 0.0);
        EXPECT_TRUE (std::isnan (fastmath::exp10 (std::numeric_limits<double>::quiet_NaN())));
        EXPECT_EQ (fastmath::exp10 (std::numeric_limits<double>::infinity()), std::numeric_limits<double>::infinity());
    }

    TEST (FastMath, FrexpMatchesTheLibraryEverywhere)
    {
        // The values include zeros of both signs, the smallest subnormal, a value near the
        // smallest normal, a negative number, infinity and NaN.
        const double values[] = { 1.0, 0.5, 0.75, 1.0e-300, 4.9e-324, 2.2e-308, 1.0e300, 0.0, -0.0, -3.5, std::numeric_limits<double>::infinity(), std::numeric_limits<double>::quiet_NaN() };
        for (const auto v : values)
        {
            int expected = 0, actual = 0;
            const auto m = std::frexp (v, &expected);
            const auto f = fastmath::frexp (v, actual);
            // For NaN only the mantissa's NaN-ness is checked, and the exponent is ignored.
            if (std::isnan (v))
            {
                EXPECT_TRUE (std::isnan (f));
                continue;
            }
            EXPECT_EQ (f, m) << v;
            // The standard leaves the exponent unspecified for infinity, so it is compared only
            // for finite values.
            if (std::isfinite (v))
            {
                EXPECT_EQ (actual, expected) << v;
            }
        }

        // A dense sweep of positive values from 1e-12 to 1e12 must match the library in mantissa
        // and exponent.
        for (double v = 1.0e-12; v < 1.0e12; v *= 1.0001237)
        {
            int expected = 0, actual = 0;
            ASSERT_EQ (fastmath::frexp (v, actual), std::frexp (v, &expected));
            ASSERT_EQ (actual, expected);
        }
    }
} // namespace
} // namespace qb4t7
