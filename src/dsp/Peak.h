// QB4T7 — dynamics compressor plug-in by Ostrevane. GPL-3.0-or-later.
#pragma once

#include <cmath>

namespace qb4t7
{
namespace peak
{
    constexpr int runs = 8;

    template <typename Sample>
    [[gnu::always_inline]] inline Sample larger (Sample a, Sample b) noexcept
    {
        return a < b ? b : a;
    }

    /** The maximum as eight running maxima, so the comparisons do not wait on one another. Kept
        out of line: inlined into a caller's loop over channels, its setup would be hoisted in
        front of the short runs too.
    */
    template <typename Sample>
    [[gnu::noinline]] Sample ofRuns (const Sample* samples, int numSamples, Sample atLeast) noexcept
    {
        Sample peaks[runs];
        for (auto& p : peaks)
            p = atLeast;

        int i = 0;
        for (; i + runs <= numSamples; i += runs)
            for (int k = 0; k < runs; ++k)
                peaks[k] = larger (peaks[k], std::abs (samples[i + k]));

        for (; i < numSamples; ++i)
            peaks[0] = larger (peaks[0], std::abs (samples[i]));

        auto result = atLeast;
        for (const auto p : peaks)
            result = larger (result, p);

        return result;
    }
} // namespace peak

/** The largest magnitude among the samples, or atLeast when that is larger. A NaN sample is
    passed over (it has no level); an infinite one counts. The samples' order does not change a
    maximum.
*/
template <typename Sample>
Sample peakMagnitude (const Sample* samples, int numSamples, Sample atLeast) noexcept
{
    // A host's slice of a few frames: the running maxima would cost more than the samples.
    if (numSamples < peak::runs)
    {
        auto result = atLeast;
        for (int i = 0; i < numSamples; ++i)
            result = peak::larger (result, std::abs (samples[i]));
        return result;
    }

    return peak::ofRuns (samples, numSamples, atLeast);
}
} // namespace qb4t7
