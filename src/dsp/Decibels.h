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

/** The same in single precision, for readings that are floats anyway (the LV2 meter ports):
    the library's single-precision log2 is within a unit in the last place of a float and costs
    about half the double one, which counts when a host calls for one frame at a time.
*/
inline float decibelsOf (float amplitude) noexcept
{
    constexpr float twentyLog10Of2 = 6.020599913279624f;
    return twentyLog10Of2 * std::log2 (amplitude);
}

/** How far a gain lies below unity, in dB: 0 for none (a gain of 1, or a NaN). */
template <typename Gain>
Gain reductionDbOf (Gain gain) noexcept
{
    return gain < Gain (1) ? -decibelsOf (gain) : Gain (0);
}
} // namespace qb4t7
