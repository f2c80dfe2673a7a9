// QB4T7 — dynamics compressor plug-in by Ostrevane. GPL-3.0-or-later.
#include "EngineHarness.h"
#include "dsp/SaturationStage.h"

#include <gtest/gtest.h>

namespace qb4t7
{
namespace
{
    /** The two-channel lanes against the stage's literal tick, over a second of loud noise and
        a quiet tail: the folded feedback sum may differ by a few units in the last place, so
        every output stays within 2^-20 of the literal one (relative, floor 2^-24), and a mono
        run leaves the unused stage alone.
    */
    template <typename Sample>
    void lanesAgreeWithTheLiteralTick()
    {
        constexpr int length = 48000;
        const auto loud = test::convert<Sample> (test::noise (2, length, 1.0, 31));

        for (const bool stereoRun : { true, false })
        {
            SaturationStage literalLeft, literalRight, left, right;
            for (auto* stage : { &literalLeft, &literalRight, &left, &right })
                stage->configure (48000.0);

            auto literal = loud;
            auto lanes = loud;

            for (int i = 0; i < length; ++i)
            {
                const auto quiet = i > length / 2 ? Sample (1.0e-3) : Sample (1);
                for (auto* buffer : { &literal, &lanes })
                    for (int ch = 0; ch < 2; ++ch)
                        buffer->setSample (ch, i, buffer->getSample (ch, i) * quiet);

                literal.setSample (0, i, literalLeft.processSample (literal.getSample (0, i)));
                literal.setSample (1, i, literalRight.processSample (literal.getSample (1, i)));
            }

            SaturationStage::processPair (left, stereoRun ? &right : nullptr, lanes.getWritePointer (0), lanes.getWritePointer (1), length);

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

    TEST (SaturationLanes, AgreeWithTheLiteralTickInBothPrecisions)
    {
        lanesAgreeWithTheLiteralTick<float>();
        lanesAgreeWithTheLiteralTick<double>();
    }
} // namespace
} // namespace qb4t7
