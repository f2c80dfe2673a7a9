// QB4T7 — dynamics compressor plug-in by Ostrevane. GPL-3.0-or-later.
#pragma once

#include "OnePoleSection.h"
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
    double feedback = 0.0;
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
    blocker. The three linear sections after the clipper fold into w = kP * p + M, with p the
    clipped product scaled by 0.2 and M made of the clipped main signal and the section states
    before the sample, neither of which waits on p. The loop's chain is then product, clipper,
    one multiply-add: the folded w feeds the next sample's product, and the sections' states
    and the output follow the literal ticks beside it. The clipper's arithmetic is the literal
    one (exact square root and division, rounded where the path rounds), so only the fed-back
    value differs from the literal one, by the rounding of the folded sum.
*/
template <typename Sample>
class SaturationStage::Lanes
{
public:
    Lanes (SaturationStage& leftStage, SaturationStage* rightStage) noexcept
        : left (leftStage), right (rightStage)
    {
        auto& r = right != nullptr ? *right : left;
        const auto both = [&r, this] (auto member)
        { return D::of (member (left), member (r)); };

        cPre = both ([] (const SaturationStage& s)
                     { return s.preEmphasis.getCoefficient(); });
        gPre = both ([] (const SaturationStage& s)
                     { return s.preEmphasis.getGain(); });
        cLow = both ([] (const SaturationStage& s)
                     { return s.feedbackLowPass.getCoefficient(); });
        cDe = both ([] (const SaturationStage& s)
                    { return s.deEmphasis.getCoefficient(); });
        gDe = both ([] (const SaturationStage& s)
                    { return s.deEmphasis.getGain(); });
        cDc = both ([] (const SaturationStage& s)
                    { return s.dcBlocker.getCoefficient(); });

        // w = (1 - cDc) * (A * (cy - lowPass') - gDe * (1 - cDe) * de - dc) with
        // lowPass' = (1 - cLow) * lowPass + cLow * p and A = 1 + gDe * (1 - cDe).
        const auto one = D::both (1.0);
        const auto zero = D::both (0.0);
        const auto a = one + gDe * (one - cDe);
        kP = zero - (one - cDc) * a * cLow;
        mCy = (one - cDc) * a;
        mLow = zero - (one - cDc) * a * (one - cLow);
        mDe = zero - (one - cDc) * gDe * (one - cDe);
        mDc = zero - (one - cDc);

        const auto state = [&r, this] (auto member)
        { return D::of (member (left), right != nullptr ? member (r) : 0.0); };
        pre = state ([] (const SaturationStage& s)
                     { return s.preEmphasis.getState(); });
        low = state ([] (const SaturationStage& s)
                     { return s.feedbackLowPass.getState(); });
        de = state ([] (const SaturationStage& s)
                    { return s.deEmphasis.getState(); });
        dc = state ([] (const SaturationStage& s)
                    { return s.dcBlocker.getState(); });
        feedback = state ([] (const SaturationStage& s)
                          { return s.feedback; });
    }

    /** Sample i of x (and y, in stereo), in place. */
    void step (Sample* x, Sample* y, int i) noexcept
    {
        const auto sampleOne = S::both (Sample (1));

        // Off the loop's chain: the pre-emphasis, the main clipper and the folded sum's M.
        const auto in = D::both (0.2) * stereo::widen (S::of (x[i], right != nullptr ? y[i] : Sample (0)));
        pre = pre + cPre * (in - pre);
        const auto emphasised = stereo::narrow<Sample> (in + gPre * (in - pre));
        const auto cy = stereo::widen (emphasised / sqrt (emphasised * emphasised + sampleOne));
        const auto m = mCy * cy + (mLow * low + (mDe * de + mDc * dc));

        // The chain: the feedback product, its clipper and the folded sections.
        const auto t = stereo::narrow<Sample> (feedback) * emphasised;
        const auto p = stereo::widen (S::both (Sample (0.2)) * (t / sqrt (t * t + sampleOne)));
        feedback = kP * p + m;

        // The literal ticks of the three sections, for their states and the output.
        low = low + cLow * (p - low);
        const auto u = cy - low;
        de = de + cDe * (u - de);
        const auto v = u + gDe * (u - de);
        dc = dc + cDc * (v - dc);
        const auto out = S::both (Sample (5)) * stereo::narrow<Sample> (v - dc);

        x[i] = out.left();
        if (right != nullptr)
            y[i] = out.right();
    }

    /** Hands the states back to the stages. */
    void finish() noexcept
    {
        store (left, feedback.left(), pre.left(), low.left(), de.left(), dc.left());

        if (right != nullptr)
            store (*right, feedback.right(), pre.right(), low.right(), de.right(), dc.right());
    }

private:
    using D = stereo::Lanes<double>;
    using S = stereo::Lanes<Sample>;

    static void store (SaturationStage& stage, double fb, double preState, double lowState, double deState, double dcState) noexcept
    {
        stage.feedback = fb;
        stage.preEmphasis.setState (preState);
        stage.feedbackLowPass.setState (lowState);
        stage.deEmphasis.setState (deState);
        stage.dcBlocker.setState (dcState);
    }

    SaturationStage& left;
    SaturationStage* right;
    D cPre, gPre, cLow, cDe, gDe, cDc, kP, mCy, mLow, mDe, mDc;
    D pre, low, de, dc, feedback;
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
