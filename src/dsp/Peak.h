// QB4T7 — dynamics compressor plug-in by Ostrevane. GPL-3.0-or-later.
#pragma once

#include <cmath>

namespace qb4t7
{
/** The largest magnitude among the samples, or atLeast when that is larger. A NaN sample is
    passed over (it has no level); an infinite one counts. The maximum is kept as eight running
    maxima, so the comparisons do not wait on one another; the samples' order does not change
    a maximum.
*/
template <typename Sample>
[[gnu::always_inline]] inline Sample peakMagnitude (const Sample* samples, int numSamples, Sample atLeast) noexcept
{
    const auto larger = [] (Sample a, Sample b) noexcept
    { return a < b ? b : a; };
    constexpr int runs = 8;

    // A host's slice of a few frames: the running maxima would cost more than the samples.
    if (numSamples < runs)
    {
        auto peak = atLeast;
        for (int i = 0; i < numSamples; ++i)
            peak = larger (peak, std::abs (samples[i]));
        return peak;
    }

    Sample peaks[runs];
    for (auto& p : peaks)
        p = atLeast;

    int i = 0;
    for (; i + runs <= numSamples; i += runs)
        for (int k = 0; k < runs; ++k)
            peaks[k] = larger (peaks[k], std::abs (samples[i + k]));

    for (; i < numSamples; ++i)
        peaks[0] = larger (peaks[0], std::abs (samples[i]));

    auto peak = atLeast;
    for (const auto p : peaks)
        peak = larger (peak, p);

    return peak;
}
} // namespace qb4t7
