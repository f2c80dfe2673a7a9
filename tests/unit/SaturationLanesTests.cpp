// QB4T7 — dynamics compressor plug-in by Ostrevane. GPL-3.0-or-later.
#include "EngineHarness.h"
#include "ReferenceEngine.h"
#include "dsp/SaturationStage.h"
#include "dsp/SectionModes.h"

#include <algorithm>
#include <iterator>
#include <random>

#include <gtest/gtest.h>

namespace qb4t7
{
namespace
{
    /** The two-channel lanes against the literal stage (ReferenceEngine), over a second of loud noise and
        a quiet tail, in runs of odd and even lengths: the folded feedback sum may differ by a few
        units in the last place, so every output stays within 2^-20 of the literal one (relative,
        floor 2^-24), and a mono run leaves the unused stage alone.
    */
    template <typename Sample>
    void lanesAgreeWithTheLiteralTick()
    {
        constexpr int length = 48000;
        const auto loud = test::convert<Sample> (test::noise (2, length, 1.0, 31));

        for (const bool stereoRun : { true, false })
        {
            test::ReferenceEngine::Saturation literalLeft, literalRight;
            literalLeft.configure (48000.0);
            literalRight.configure (48000.0);
            SaturationStage left, right;
            left.configure (48000.0);
            right.configure (48000.0);

            auto literal = loud;
            auto lanes = loud;

            for (int i = 0; i < length; ++i)
            {
                const auto quiet = i > length / 2 ? Sample (1.0e-3) : Sample (1);
                for (auto* buffer : { &literal, &lanes })
                    for (int ch = 0; ch < 2; ++ch)
                        buffer->setSample (ch, i, buffer->getSample (ch, i) * quiet);

                literal.setSample (0, i, literalLeft.tick (literal.getSample (0, i)));
                literal.setSample (1, i, literalRight.tick (literal.getSample (1, i)));
            }

            // In runs of odd and even lengths, as a host's blocks come: the lanes hand their
            // states back at the end of each run and take them up again at the next.
            const int runLengths[] = { 1, 37, 512, 2, 3, 4096 };
            for (int start = 0, r = 0; start < length; ++r)
            {
                const auto count = std::min (runLengths[static_cast<size_t> (r) % std::size (runLengths)], length - start);
                SaturationStage::Lanes<Sample> run (left, stereoRun ? &right : nullptr);
                for (int i = start; i < start + count; ++i)
                    run.step (lanes.getWritePointer (0), lanes.getWritePointer (1), i);
                run.finish();
                start += count;
            }

            for (int ch = 0; ch < (stereoRun ? 2 : 1); ++ch)
                for (int i = 0; i < length; ++i)
                {
                    const auto expected = static_cast<double> (literal.getSample (ch, i));
                    const auto actual = static_cast<double> (lanes.getSample (ch, i));
                    ASSERT_LE (std::abs (actual - expected), std::ldexp (1.0, -20) * std::max (std::abs (expected), std::ldexp (1.0, -24)))
                        << (stereoRun ? "stereo" : "mono") << " channel " << ch << " sample " << i;
                }

            if (! stereoRun)
            {
                EXPECT_EQ (right.getFeedback(), 0.0);
                EXPECT_EQ (lanes.getSample (1, 0), loud.getSample (1, 0));
            }
        }
    }

    /** The three sections as modes against their literal cascade, at every sample rate a host
        may run: the fed-back value and the states handed back agree to within 1e-13 of the
        signal over a second of full-scale input (each mode reaches the fed-back value with
        weight one, so an unobservable mode would show here as a huge or infinite state).
    */
    TEST (SectionModes, FollowTheLiteralCascadeAtEverySampleRate)
    {
        for (const auto sampleRate : { 8000.0, 22050.0, 44100.0, 48000.0, 96000.0, 192000.0, 384000.0 })
        {
            SCOPED_TRACE (sampleRate);
            const auto cLow = OnePoleSection::coefficientFor (SaturationStage::feedbackLowPassHz, sampleRate);
            const auto cDe = OnePoleSection::coefficientFor (SaturationStage::deEmphasisHz, sampleRate);
            const auto gDe = SaturationStage::deEmphasisGain;
            const auto cDc = OnePoleSection::coefficientFor (SaturationStage::dcBlockerHz, sampleRate);
            const auto modes = SectionModes::of (cLow, cDe, gDe, cDc);

            SectionModes::Vector literal { 0.3, -0.2, 0.1 };
            auto z = SectionModes::apply (modes.toModes, literal);
            std::mt19937 random (5);
            std::uniform_real_distribution<double> fullScale (-1.0, 1.0);
            auto largestDifference = 0.0;

            for (int i = 0; i < static_cast<int> (sampleRate); ++i)
            {
                const auto p = 0.2 * fullScale (random);
                const auto cy = fullScale (random);

                const auto low = literal[0] + cLow * (p - literal[0]);
                const auto u = cy - low;
                const auto de = literal[1] + cDe * (u - literal[1]);
                const auto v = u + gDe * (u - de);
                const auto dc = literal[2] + cDc * (v - literal[2]);
                const auto w = v - dc;
                literal = { low, de, dc };

                const auto modalW = (z[0] + z[1]) + (z[2] + modes.directCy * cy) + modes.directP * p;
                for (size_t k = 0; k < 3; ++k)
                    z[k] = modes.pole[k] * z[k] + modes.fromCy[k] * cy + modes.fromP[k] * p;

                largestDifference = std::max (largestDifference, std::abs (modalW - w));
            }

            EXPECT_LT (largestDifference, 1.0e-13);
            const auto states = SectionModes::apply (modes.toStates, z);
            for (size_t k = 0; k < 3; ++k)
                EXPECT_NEAR (states[k], literal[k], 1.0e-13) << "state " << k;
        }
    }

    TEST (SaturationLanes, AgreeWithTheLiteralStageInBothPrecisions)
    {
        lanesAgreeWithTheLiteralTick<float>();
        lanesAgreeWithTheLiteralTick<double>();
    }
} // namespace
} // namespace qb4t7
