// QB4T7 — dynamics compressor plug-in by Ostrevane. GPL-3.0-or-later.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>
#include <type_traits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

/** Two values side by side in one register, for per-sample work whose two halves do not wait
    on each other: the left and right channel of a stereo chain, or two samples of the gain
    computer. Every operation is the IEEE operation of the scalar code on each lane, so a lane
    computes bit for bit what the same scalar expression computes.

    The lanes are GCC's and clang's vector types, the compilers the plug-in is built with.
    Doubles fill a 16-byte register; Floats are four floats of which the first two are used and
    the other two stay zero, so that a float register converts to and from Doubles in one
    instruction. Where the target has no instruction for a lane-wise square root or narrowing,
    the portable versions below do it lane by lane (tested against the instructions).
*/
namespace qb4t7::lanes
{
#if ! (defined(__GNUC__) || defined(__clang__))
#error "The engine's lanes need GCC's or clang's vector extensions."
#endif

using Doubles = double __attribute__ ((vector_size (16)));
using Floats = float __attribute__ ((vector_size (16)));
using Bits = std::int64_t __attribute__ ((vector_size (16)));
using UnsignedBits = std::uint64_t __attribute__ ((vector_size (16)));

/** The lanes of a sample type: Floats for float, Doubles for double. */
template <typename Sample>
using Of = std::conditional_t<std::is_same_v<Sample, float>, Floats, Doubles>;

/** The left and right value in the first two lanes. */
template <typename Sample>
[[gnu::always_inline]] inline Of<Sample> pair (Sample left, Sample right) noexcept
{
    if constexpr (std::is_same_v<Sample, float>)
        return Floats { left, right, 0.0f, 0.0f };
    else
        return Doubles { left, right };
}

template <typename Sample>
[[gnu::always_inline]] inline Of<Sample> both (Sample x) noexcept
{
    return pair (x, x);
}

inline Doubles load (const double* p) noexcept
{
    Doubles v;
    std::memcpy (&v, p, sizeof (v));
    return v;
}

inline void store (double* p, Doubles v) noexcept { std::memcpy (p, &v, sizeof (v)); }

/** The same 16 bytes seen as another lane type. */
template <typename To, typename From>
To bitCast (From v) noexcept
{
    static_assert (sizeof (To) == sizeof (From));
    To result;
    std::memcpy (&result, &v, sizeof (result));
    return result;
}

/** Per lane: the lane of a where the mask is set, otherwise the lane of b. */
inline Doubles select (Bits mask, Doubles a, Doubles b) noexcept
{
    return bitCast<Doubles> ((mask & bitCast<Bits> (a)) | (~mask & bitCast<Bits> (b)));
}

inline bool all (Bits mask) noexcept { return (mask[0] & mask[1]) != 0; }

inline Doubles abs (Doubles v) noexcept { return bitCast<Doubles> (bitCast<Bits> (v) & Bits { INT64_MAX, INT64_MAX }); }

/** Lane by lane with the scalar library, on any target. */
namespace portable
{
    inline Doubles sqrt (Doubles v) noexcept { return Doubles { std::sqrt (v[0]), std::sqrt (v[1]) }; }
    inline Floats sqrt (Floats v) noexcept { return Floats { std::sqrt (v[0]), std::sqrt (v[1]), std::sqrt (v[2]), std::sqrt (v[3]) }; }

    inline Floats narrow (Doubles v) noexcept
    {
        return Floats { static_cast<float> (v[0]), static_cast<float> (v[1]), 0.0f, 0.0f };
    }
} // namespace portable

/** The square root of each lane. */
[[gnu::always_inline]] inline Doubles sqrt (Doubles v) noexcept
{
#if defined(__SSE2__)
    return _mm_sqrt_pd (v);
#else
    return portable::sqrt (v);
#endif
}

[[gnu::always_inline]] inline Floats sqrt (Floats v) noexcept
{
#if defined(__SSE2__)
    return _mm_sqrt_ps (v);
#else
    return portable::sqrt (v);
#endif
}

/** Each lane rounded to Sample: static_cast<Sample> on each lane. */
template <typename Sample>
[[gnu::always_inline]] inline Of<Sample> narrow (Doubles v) noexcept
{
    if constexpr (std::is_same_v<Sample, float>)
    {
#if defined(__SSE2__)
        return _mm_cvtpd_ps (v);
#else
        return portable::narrow (v);
#endif
    }
    else
    {
        return v;
    }
}

/** The first two lanes widened to double. */
[[gnu::always_inline]] inline Doubles widen (Floats v) noexcept { return __builtin_convertvector(__builtin_shufflevector (v, v, 0, 1), Doubles); }
[[gnu::always_inline]] inline Doubles widen (Doubles v) noexcept { return v; }

/** A value rounded to Sample and widened back, as static_cast<double> (static_cast<Sample> (x)):
    the points where the single-precision path rounds. One double or two lanes.
*/
template <typename Sample>
[[gnu::always_inline]] inline double rounded (double x) noexcept
{
    return static_cast<double> (static_cast<Sample> (x));
}

template <typename Sample>
[[gnu::always_inline]] inline Doubles rounded (Doubles v) noexcept
{
    return widen (narrow<Sample> (v));
}

/** The square root of one double by the instruction alone: std::sqrt keeps a library call
    beside it for negative arguments (to set errno), which holds its operands in memory. The
    same IEEE result either way.
*/
[[gnu::always_inline]] inline double sqrt (double x) noexcept
{
    return sqrt (Doubles { x, x })[0];
}
} // namespace qb4t7::lanes
