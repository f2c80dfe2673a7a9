// QB4T7 — dynamics compressor plug-in by Ostrevane. GPL-3.0-or-later.
#pragma once

#include "FastMath.h"

#include <cmath>
#include <limits>

/** The closed forms the gain law is defined by, in place of the functions they stand for.
    They are part of the plug-in's sound: the compressor computes exactly these, not the
    functions, so each one's distance from the plain function is a property of the voicing,
    stated here and held by a test against the plain formula. T is double or lanes::Doubles
    (two values at once, every operation the same IEEE operation on each lane).
*/
namespace qb4t7::gainlaw
{
inline double absOf (double x) noexcept { return std::abs (x); }
inline lanes::Doubles absOf (lanes::Doubles x) noexcept { return lanes::abs (x); }

/** The level in dB from frexp's parts (v = m * 2^e), by a cubic fit of log2 of the mantissa:
    within 0.011 dB of 20 log10 (v) for every normal v.
*/
template <typename T>
T levelDbFromParts (T exponent, T m) noexcept
{
    const T log2m = ((1.23149591368684 * m - 4.11852516267426) * m + 6.02197014179219) * m - 3.13396450166353;
    return (exponent + log2m) * 0.3010299956639812 * 20.0;
}

/** The level in dB of an envelope by the cubic fit (levelDbFromParts); 0 is minus infinity. */
inline double levelDb (double envelope) noexcept
{
    if (envelope == 0.0)
        return -std::numeric_limits<double>::infinity();

    int exponent = 0;
    const auto m = fastmath::frexp (envelope, exponent);
    return levelDbFromParts (static_cast<double> (exponent), m);
}

/** A rational approximation of tanh, the shape of the Negative-mode ratio: odd, with the sign
    of z and within 2e-3 of tanh (z) for 0 < |z| < 12, and slightly above 1 far out (1.00033 at
    z = 10).
*/
template <typename T>
T tanhRational (T z) noexcept
{
    const T a = absOf (z);
    const T z2 = z * z;
    const T numerator = z * ((0.821226666969744 * a + 0.893229853513558) * z2 + 2.45550750702956 * a + 2.45550750702956);
    const T denominator = absOf (z + 0.814642734961073 * z * a) * (z2 + 2.44506634652299) + 2.44506634652299;
    return numerator / denominator;
}

/** The [4/4] Padé approximant of exp (a), for the per-sample release coefficient: within
    1e-12 of exp (a) for -0.2 <= a <= 0, which covers every release time of at least 1 ms at
    any sample rate of at least 5 kHz.
*/
inline double expPade (double a) noexcept
{
    return ((((a + 20.0) * a + 180.0) * a + 840.0) * a + 1680.0)
           / ((((a - 20.0) * a + 180.0) * a - 840.0) * a + 1680.0);
}
} // namespace qb4t7::gainlaw
