// QB4T7 — dynamics compressor plug-in by Ostrevane. GPL-3.0-or-later.
#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace qb4t7::lv2
{
/** The largest magnitude among the samples, or atLeast if that is larger. A NaN sample is
    passed over (it has no level); an infinite one counts.

    It runs on every block the host hands over, so it keeps sixteen running maxima side by
    side (SSE2 on x86-64): one running maximum would wait on its own previous step for every
    sample.
*/
inline float peakMagnitude (const float* samples, std::uint32_t count, float atLeast) noexcept
{
    const auto n = static_cast<std::size_t> (count);
    std::size_t i = 0;
    auto peak = atLeast;

#if defined(__SSE2__)
    if (n >= 16)
    {
        const auto magnitudeBits = _mm_castsi128_ps (_mm_set1_epi32 (0x7fffffff));
        __m128 maxima[4];
        for (auto& m : maxima)
            m = _mm_set1_ps (atLeast);

        // maxps gives its second operand where either is NaN: the running maximum.
        for (; i + 16 <= n; i += 16)
            for (std::size_t lane = 0; lane < 4; ++lane)
                maxima[lane] = _mm_max_ps (_mm_and_ps (_mm_loadu_ps (samples + i + 4 * lane), magnitudeBits), maxima[lane]);

        auto all = _mm_max_ps (_mm_max_ps (maxima[0], maxima[1]), _mm_max_ps (maxima[2], maxima[3]));
        all = _mm_max_ps (all, _mm_shuffle_ps (all, all, _MM_SHUFFLE (1, 0, 3, 2)));
        all = _mm_max_ps (all, _mm_shuffle_ps (all, all, _MM_SHUFFLE (2, 3, 0, 1)));
        peak = _mm_cvtss_f32 (all);
    }
#endif

    for (; i < n; ++i)
    {
        const auto magnitude = std::abs (samples[i]);
        peak = magnitude > peak ? magnitude : peak;
    }

    return peak;
}
} // namespace qb4t7::lv2
