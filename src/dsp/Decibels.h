// QB4T7 — dynamics compressor plug-in by Ostrevane. GPL-3.0-or-later.
#pragma once

#include <cmath>

namespace qb4t7
{
/** An amplitude's level in dB, 20 log10 (amplitude), taken as 20 log10 (2) log2 (amplitude):
    the library's log2 costs a fraction of its log10, and the two agree to about a unit in
    the last place. Zero is minus infinity.
*/
inline double decibelsOf (double amplitude) noexcept
{
    constexpr double twentyLog10Of2 = 6.020599913279624;
    return twentyLog10Of2 * std::log2 (amplitude);
}

/** How far a gain lies below unity, in dB: 0 for none (a gain of 1, or a NaN). */
inline double reductionDbOf (double gain) noexcept
{
    return gain < 1.0 ? -decibelsOf (gain) : 0.0;
}
} // namespace qb4t7
