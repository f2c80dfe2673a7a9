// QB4T7 — dynamics compressor plug-in by Ostrevane. GPL-3.0-or-later.
#pragma once

#include "OnePoleSection.h"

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

    /** Two stages side by side, sample by sample: the result is the same as running each
        over its own block, but the two long dependency chains overlap in the processor.
    */
    template <typename Sample>
    static void processPair (SaturationStage& a, SaturationStage& b, Sample* x, Sample* y, int numSamples) noexcept
    {
        for (int i = 0; i < numSamples; ++i)
        {
            x[i] = a.processSample (x[i]);
            y[i] = b.processSample (y[i]);
        }
    }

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

    /** True when the feedback and every section state are finite. */
    bool isFinite() const noexcept;

    double getFeedback() const noexcept { return feedback; }
    const OnePoleSection& getPreEmphasis() const noexcept { return preEmphasis; }
    const OnePoleSection& getFeedbackLowPass() const noexcept { return feedbackLowPass; }
    const OnePoleSection& getDeEmphasis() const noexcept { return deEmphasis; }
    const OnePoleSection& getDcBlocker() const noexcept { return dcBlocker; }

private:
    double feedback = 0.0;
    OnePoleSection preEmphasis;
    OnePoleSection feedbackLowPass;
    OnePoleSection deEmphasis;
    OnePoleSection dcBlocker;
};
} // namespace qb4t7
