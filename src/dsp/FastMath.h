// QB4T7 — dynamics compressor plug-in by Ostrevane. GPL-3.0-or-later.
#pragma once

#include "Lanes.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <type_traits>

namespace qb4t7::fastmath
{
/** The arithmetic of exp10 for |x| < 300, shared by the scalar and the two-lane versions:
    e^(r ln 10) by its series, and n + 1.5 * 2^52, whose low bits hold the integer n of 2^n.
    T is double or lanes::Doubles; every operation is the same IEEE operation on each.
*/
template <typename T>
[[gnu::always_inline]] inline T exp10Series (T x, T& shiftedN) noexcept
{
    // 10^x = 2^n * e^(r ln 10) with n the nearest integer to x log2(10) and |r| <= log10(2) / 2.
    // log10(2) is split so that n * hi is exact (hi has 31 significant bits).
    constexpr double log2Of10 = 3.321928094887362;
    constexpr double log10Of2Hi = 0.3010299955494702;
    constexpr double log10Of2Lo = 1.1451100898021838e-10;
    constexpr double ln10 = 2.302585092994046;

    // Adding and taking away 1.5 * 2^52 rounds to the nearest integer in the default rounding
    // mode, without a library call on processors the build does not assume SSE4.1 for.
    constexpr double roundingShift = 6755399441055744.0;
    shiftedN = x * log2Of10 + roundingShift;
    const T n = shiftedN - roundingShift;
    const T r = (x - n * log10Of2Hi) - n * log10Of2Lo;
    const T y = r * ln10;

    // e^y for |y| <= 0.347 by its Taylor series to y^13 (the next term is below 5e-18),
    // evaluated in Estrin's scheme to keep the dependency chain short.
    const T y2 = y * y;
    const T y4 = y2 * y2;
    const T y8 = y4 * y4;
    const T p01 = 1.0 + y;
    const T p23 = 0.5 + y * (1.0 / 6.0);
    const T p45 = 1.0 / 24.0 + y * (1.0 / 120.0);
    const T p67 = 1.0 / 720.0 + y * (1.0 / 5040.0);
    const T p89 = 1.0 / 40320.0 + y * (1.0 / 362880.0);
    const T p1011 = 1.0 / 3628800.0 + y * (1.0 / 39916800.0);
    const T p1213 = 1.0 / 479001600.0 + y * (1.0 / 6227020800.0);
    return (p01 + y2 * p23) + y4 * (p45 + y2 * p67) + y8 * ((p89 + y2 * p1011) + y4 * p1213);
}

/** 10^x to within two units in the last place of a double over |x| < 300 (tested against
    std::pow); outside that, and for NaN and infinities, std::pow answers. About three times
    cheaper than the library's pow on the compressor's per-sample path.
*/
inline double exp10 (double x) noexcept
{
    if (! (x > -300.0 && x < 300.0))
        return std::pow (10.0, x);

    double shiftedN = 0.0;
    const auto e = exp10Series (x, shiftedN);

    // The low bits of n + 1.5 * 2^52 are n in two's complement; shifted into the exponent
    // field with its bias they make 2^n.
    std::uint64_t bits = 0;
    std::memcpy (&bits, &shiftedN, sizeof (bits));
    const auto biased = (bits + 1023) << 52;
    double scale = 0.0;
    std::memcpy (&scale, &biased, sizeof (scale));
    return e * scale;
}

/** exp10 on two lanes, bit for bit the scalar result for every lane within |x| < 300; the
    lanes outside that range (NaN included) are cleared in inRange, for the caller to hand to
    the scalar version, and hold no meaningful value.
*/
[[gnu::always_inline]] inline lanes::Doubles exp10 (lanes::Doubles x, lanes::Bits& inRange) noexcept
{
    inRange &= lanes::abs (x) < 300.0;
    lanes::Doubles shiftedN;
    const auto e = exp10Series (x, shiftedN);
    const auto biased = (lanes::bitCast<lanes::UnsignedBits> (shiftedN) + 1023) << 52;
    return e * lanes::bitCast<lanes::Doubles> (biased);
}

/** frexp's parts of a normal number by its bits, v = m * 2^e with 0.5 <= |m| < 1: the mantissa,
    and the exponent as a double (the exponent field of 2^52 + e is e). T is double or
    lanes::Doubles; for zero, subnormals, infinities and NaN the parts mean nothing.
*/
template <typename T>
[[gnu::always_inline]] inline T frexpNormal (T v, T& exponent) noexcept
{
    using Int = std::conditional_t<std::is_same_v<T, double>, std::int64_t, lanes::Bits>;
    using UInt = std::conditional_t<std::is_same_v<T, double>, std::uint64_t, lanes::UnsignedBits>;
    constexpr std::int64_t twoTo52Bits = 0x4330000000000000;
    constexpr std::int64_t exponentField = std::int64_t (0x7ff) << 52;

    const auto bits = lanes::bitCast<Int> (v);
    const auto biased = lanes::bitCast<Int> ((lanes::bitCast<UInt> (bits) >> 52) & 0x7ff);
    exponent = lanes::bitCast<T> (biased | twoTo52Bits) - (4503599627370496.0 + 1022.0);
    return lanes::bitCast<T> ((bits & ~exponentField) | (std::int64_t (1022) << 52));
}

/** True for the numbers frexpNormal takes: neither zero, subnormal, infinite nor NaN. */
inline bool isNormal (double v) noexcept
{
    const auto magnitude = std::abs (v);
    return magnitude >= std::numeric_limits<double>::min() && magnitude <= std::numeric_limits<double>::max();
}

/** std::frexp without the library call for normal numbers (frexpNormal); zero, subnormals,
    infinities and NaN go to std::frexp.
*/
inline double frexp (double v, int& exponent) noexcept
{
    if (! isNormal (v))
        return std::frexp (v, &exponent);

    double e = 0.0;
    const auto mantissa = frexpNormal (v, e);
    exponent = static_cast<int> (e);
    return mantissa;
}
} // namespace qb4t7::fastmath
