// QB4T7 — dynamics compressor plug-in by Ostrevane. GPL-3.0-or-later.
#pragma once

#include "OnePoleSection.h"
#include "SectionModes.h"
#include "StereoLanes.h"

#include <cmath>
#include <type_traits>

namespace qb4t7
{
/** The soft clipper in the main signal path: a pre-emphasis shelf, a clipped feedback
    product that adds low-order colouration, the clipper, a de-emphasis shelf and a DC
    blocker. The single-precision path rounds at exactly the points its sound depends on;
    the sections and the feedback state always stay double precision.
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

    template <typename Sample>
    void process (Sample* samples, int numSamples) noexcept
    {
        for (int i = 0; i < numSamples; ++i)
            samples[i] = processSample (samples[i]);
    }

    /** Two stages side by side, the left and right channel in the lanes of one register
        (right may be null: a mono block, whose second lane idles). See processLanes.
    */
    template <typename Sample>
    static void processPair (SaturationStage& left, SaturationStage* right, Sample* x, Sample* y, int numSamples) noexcept;

    template <typename Sample>
    Sample processSample (Sample x) noexcept
    {
        // The clipper runs in the precision of the path: in single precision its inputs,
        // the feedback product and both clipped values are floats.
        const auto y = static_cast<Sample> (preEmphasis.tickHighShelf (0.2 * static_cast<double> (x)));
        const auto t = static_cast<Sample> (feedback) * y;
        const auto ct = t / std::sqrt (t * t + Sample (1));
        const auto q = feedbackLowPass.tickLowPass (static_cast<double> (Sample (0.2) * ct));
        const auto cy = y / std::sqrt (y * y + Sample (1));
        const auto u = static_cast<double> (cy) - q;
        const auto v = deEmphasis.tickHighShelf (u);
        const auto w = dcBlocker.tickHighPass (v);
        feedback = w;
        return Sample (5) * static_cast<Sample> (w);
    }

    void reset() noexcept;

    /** Both channels' stages in registers, stepped by the caller sample by sample. */
    template <typename Sample>
    class Lanes;

    /** True when the feedback and every section state are finite. */
    bool isFinite() const noexcept;

    double getFeedback() const noexcept { return feedback; }

private:
    /** The three sections' states as their modes, and back (with the feedback and the
        pre-emphasis state, which the lanes keep as they are).
    */
    SectionModes::Vector modeStates() const noexcept;
    void store (double newFeedback, double preState, const SectionModes::Vector& modeValues) noexcept;

    double feedback = 0.0;
    double configuredRate = 0.0;
    SectionModes modes;
    OnePoleSection preEmphasis;
    OnePoleSection feedbackLowPass;
    OnePoleSection deEmphasis;
    OnePoleSection dcBlocker;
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
        const auto& r = right != nullptr ? *right : left;
        const auto both = [&r, this] (auto member)
        { return D::of (member (left), member (r)); };

        cPre = both ([] (const SaturationStage& s)
                     { return s.preEmphasis.getCoefficient(); });
        gPre = both ([] (const SaturationStage& s)
                     { return s.preEmphasis.getGain(); });
        directP = both ([] (const SaturationStage& s)
                        { return s.modes.directP; });
        directCy = both ([] (const SaturationStage& s)
                         { return s.modes.directCy; });

        const auto leftModes = left.modeStates();
        const auto rightModes = right != nullptr ? right->modeStates() : SectionModes::Vector {};

        for (std::size_t k = 0; k < 3; ++k)
        {
            pole[k] = both ([k] (const SaturationStage& s)
                            { return s.modes.pole[k]; });
            fromP[k] = both ([k] (const SaturationStage& s)
                             { return s.modes.fromP[k]; });
            fromCy[k] = both ([k] (const SaturationStage& s)
                              { return s.modes.fromCy[k]; });
            mode[k] = D::of (leftModes[k], rightModes[k]);
        }

        pre = D::of (left.preEmphasis.getState(), right != nullptr ? right->preEmphasis.getState() : 0.0);
        feedback = D::of (left.feedback, right != nullptr ? right->feedback : 0.0);
        narrowFeedback = stereo::narrow<Sample> (feedback);
    }

    /** Sample i of x (and y, in stereo), in place. */
    [[gnu::always_inline]] void step (Sample* x, Sample* y, int i) noexcept
    {
        const auto sampleOne = S::both (Sample (1));

        // Off the loop's chain: the pre-emphasis, the main clipper, and each mode's decay and
        // share of the main signal.
        const auto in = D::both (0.2) * stereo::widen (S::of (x[i], right != nullptr ? y[i] : Sample (0)));
        pre = pre + cPre * (in - pre);
        const auto emphasised = stereo::narrow<Sample> (in + gPre * (in - pre));
        const auto cy = stereo::widen (emphasised / sqrt (emphasised * emphasised + sampleOne));
        const auto m = (mode[0] + mode[1]) + (mode[2] + directCy * cy);
        D decayed[3];
        for (std::size_t k = 0; k < 3; ++k)
            decayed[k] = pole[k] * mode[k] + fromCy[k] * cy;

        // The chain: the feedback product, its clipper and the fed-back value.
        const auto t = narrowFeedback * emphasised;
        const auto p = stereo::widen (S::both (Sample (0.2)) * (t / sqrt (t * t + sampleOne)));
        feedback = directP * p + m;
        narrowFeedback = stereo::narrow<Sample> (feedback);

        for (std::size_t k = 0; k < 3; ++k)
            mode[k] = decayed[k] + fromP[k] * p;

        const auto out = S::both (Sample (5)) * narrowFeedback;
        x[i] = out.left();
        if (right != nullptr)
            y[i] = out.right();
    }

    /** Hands the states back to the stages. */
    [[gnu::always_inline]] void finish() noexcept
    {
        left.store (feedback.left(), pre.left(), { mode[0].left(), mode[1].left(), mode[2].left() });

        if (right != nullptr)
            right->store (feedback.right(), pre.right(), { mode[0].right(), mode[1].right(), mode[2].right() });
    }

private:
    using D = stereo::Lanes<double>;
    using S = stereo::Lanes<Sample>;

    SaturationStage& left;
    SaturationStage* right;
    D cPre, gPre, directP, directCy;
    D pole[3], fromP[3], fromCy[3];
    D pre, feedback;
    D mode[3];
    S narrowFeedback;
};

template <typename Sample>
void SaturationStage::processPair (SaturationStage& left, SaturationStage* right, Sample* x, Sample* y, int numSamples) noexcept
{
    Lanes<Sample> lanes (left, right);

    for (int i = 0; i < numSamples; ++i)
        lanes.step (x, y, i);

    lanes.finish();
}
} // namespace qb4t7
