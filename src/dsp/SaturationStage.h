// QB4T7 — dynamics compressor plug-in by Ostrevane. GPL-3.0-or-later.
#pragma once

#include "Finite.h"
#include "Lanes.h"
#include "OnePoleSection.h"
#include "SectionModes.h"

#include <cmath>

namespace qb4t7
{
/** The soft clipper in the main signal path: a pre-emphasis shelf, a clipped feedback
    product that adds low-order colouration, the clipper, a de-emphasis shelf and a DC
    blocker. The single-precision path rounds at exactly the points its sound depends on;
    the sections and the feedback state always stay double precision.

    The stage holds the coefficients and the states between blocks; its samples run through
    Lanes, both channels' stages side by side.
*/
class SaturationStage
{
public:
    static constexpr double preEmphasisHz = 4150.0;
    static constexpr double preEmphasisGain = -0.6833632306209468;
    static constexpr double feedbackLowPassHz = 500.0;
    static constexpr double deEmphasisHz = 10000.0;
    static constexpr double deEmphasisGain = 2.1400853405360256;
    static constexpr double dcBlockerHz = 5.0;

    /** Designs the sections for a sample rate, keeping their states; a call with the rate the
        stage already has changes nothing.
    */
    void configure (double sampleRate) noexcept;

    void reset() noexcept;

    /** Both channels' stages in registers, stepped by the caller sample by sample. */
    template <typename Sample>
    class Lanes;

    /** True when the feedback and every section state are finite. */
    bool isFinite() const noexcept
    {
        return allFinite (feedback, preEmphasis.getState(), modeState[0], modeState[1], modeState[2]);
    }

    double getFeedback() const noexcept { return feedback; }

    /** The states of the three sections after the clipper (the 500 Hz low-pass, the
        de-emphasis shelf and the DC blocker), which the stage keeps as their modes.
    */
    SectionModes::Vector sectionStates() const noexcept;

private:
    double feedback = 0.0;
    double configuredRate = 0.0;
    SectionModes modes;
    OnePoleSection preEmphasis;

    // The three sections after the clipper hold their coefficients; their state is kept as
    // the modes' (modeState), in which the lanes run them, so a block starts and ends without
    // converting between the two.
    OnePoleSection feedbackLowPass;
    OnePoleSection deEmphasis;
    OnePoleSection dcBlocker;
    SectionModes::Vector modeState {};
};

/** Both channels' stages in registers for a run of samples: made from the stages, stepped
    sample by sample (so that a caller can interleave other work with the long chain), and
    handing the states back at the end. right may be null (a mono block, whose second lane
    idles).

    Literally, each sample's feedback product waits for the previous output, which is the end
    of one long chain: product, clipper, 500 Hz low-pass, subtraction, de-emphasis shelf, DC
    blocker. Here the three linear sections run as their three decoupled modes (SectionModes):
    the fed-back value is w = directP * p + M, with p the clipped product scaled by 0.2 and M
    the modes and the clipped main signal, none of which waits on p. The loop's chain is then
    the product, the clipper and one multiply-add, and after it only two steps per mode wait on
    p: the processor has room to run other work beside the chain. The clipper's arithmetic is
    the literal one (exact square root and division, rounded where the path rounds); the
    fed-back value and the states differ from the cascade's by the rounding of sums taken in
    another order, and the output is the rounded fed-back value, as literally.
*/
template <typename Sample>
class SaturationStage::Lanes
{
public:
    [[gnu::always_inline]] Lanes (SaturationStage& leftStage, SaturationStage* rightStage) noexcept
        : left (leftStage), right (rightStage)
    {
        // Both stages are designed for one sample rate, so both lanes take the left stage's
        // coefficients.
        const auto& designed = left.modes;
        cPre = lanes::both (left.preEmphasis.getCoefficient());
        gPre = lanes::both (left.preEmphasis.getGain());
        directP = lanes::both (designed.directP);
        directCy = lanes::both (designed.directCy);

        const auto& leftModes = left.modeState;
        const auto rightModes = right != nullptr ? right->modeState : SectionModes::Vector {};

        for (std::size_t k = 0; k < 3; ++k)
        {
            pole[k] = lanes::both (designed.pole[k]);
            fromP[k] = lanes::both (designed.fromP[k]);
            fromCy[k] = lanes::both (designed.fromCy[k]);
            mode[k] = lanes::pair (leftModes[k], rightModes[k]);
        }

        pre = lanes::pair (left.preEmphasis.getState(), right != nullptr ? right->preEmphasis.getState() : 0.0);
        feedback = lanes::pair (left.feedback, right != nullptr ? right->feedback : 0.0);
        narrowFeedback = lanes::narrow<Sample> (feedback);
    }

    /** Sample i of x (and y, in stereo), in place. */
    [[gnu::always_inline]] void step (Sample* x, Sample* y, int i) noexcept
    {
        const auto sampleOne = lanes::both (Sample (1));

        // Off the loop's chain: the pre-emphasis, the main clipper, and each mode's decay and
        // share of the main signal.
        const auto in = lanes::both (0.2) * lanes::widen (lanes::pair (x[i], right != nullptr ? y[i] : Sample (0)));
        pre = pre + cPre * (in - pre);
        const auto emphasised = lanes::narrow<Sample> (in + gPre * (in - pre));
        const auto cy = lanes::widen (emphasised / lanes::sqrt (emphasised * emphasised + sampleOne));
        const auto m = (mode[0] + mode[1]) + (mode[2] + directCy * cy);
        D decayed[3];
        for (std::size_t k = 0; k < 3; ++k)
            decayed[k] = pole[k] * mode[k] + fromCy[k] * cy;

        // The chain: the feedback product, its clipper and the fed-back value.
        const auto t = narrowFeedback * emphasised;
        const auto p = lanes::widen (lanes::both (Sample (0.2)) * (t / lanes::sqrt (t * t + sampleOne)));
        feedback = directP * p + m;
        narrowFeedback = lanes::narrow<Sample> (feedback);

        for (std::size_t k = 0; k < 3; ++k)
            mode[k] = decayed[k] + fromP[k] * p;

        const auto out = lanes::both (Sample (5)) * narrowFeedback;
        x[i] = out[0];
        if (right != nullptr)
            y[i] = out[1];
    }

    /** Hands the states back to the stages. */
    [[gnu::always_inline]] void finish() noexcept
    {
        const auto handBack = [this] (SaturationStage& stage, int lane) noexcept
        {
            stage.feedback = feedback[lane];
            stage.preEmphasis.setState (pre[lane]);
            stage.modeState = { mode[0][lane], mode[1][lane], mode[2][lane] };
        };

        handBack (left, 0);
        if (right != nullptr)
            handBack (*right, 1);
    }

private:
    using D = lanes::Doubles;
    using S = lanes::Of<Sample>;

    SaturationStage& left;
    SaturationStage* right;
    D cPre, gPre, directP, directCy;
    D pole[3], fromP[3], fromCy[3];
    D pre, feedback;
    D mode[3];
    S narrowFeedback;
};

} // namespace qb4t7
