// QB4T7 — dynamics compressor plug-in by Ostrevane. GPL-3.0-or-later.
#pragma once

#include <cstdint>
#include <cstring>

/** Two doubles side by side, for per-sample work whose samples do not wait on each other.
    Each operation is the IEEE operation of the scalar code on each lane (SSE2 on x86-64,
    NEON on arm64), so a lane computes bit for bit what the same scalar expression computes.
    Compilers without GCC's vector extensions get no lanes (available is false).
*/
namespace qb4t7::lanes
{
#if defined(__GNUC__) || defined(__clang__)
constexpr bool available = true;

using Doubles = double __attribute__ ((vector_size (16)));
using Bits = std::int64_t __attribute__ ((vector_size (16)));
using UnsignedBits = std::uint64_t __attribute__ ((vector_size (16)));
using Floats = float __attribute__ ((vector_size (8)));

inline Doubles load (const double* p) noexcept
{
    Doubles v;
    std::memcpy (&v, p, sizeof (v));
    return v;
}

inline void store (double* p, Doubles v) noexcept { std::memcpy (p, &v, sizeof (v)); }

inline Doubles broadcast (double x) noexcept { return Doubles { x, x }; }

/** The same 16 bytes seen as another lane type. */
template <typename To, typename From>
To bitCast (From v) noexcept
{
    static_assert (sizeof (To) == sizeof (From));
    To result;
    std::memcpy (&result, &v, sizeof (result));
    return result;
}

inline Bits bitsOf (Doubles v) noexcept { return bitCast<Bits> (v); }
inline Doubles fromBits (Bits b) noexcept { return bitCast<Doubles> (b); }

/** Per lane: the lane of a where the mask is set, otherwise the lane of b. */
inline Doubles select (Bits mask, Doubles a, Doubles b) noexcept
{
    return fromBits ((mask & bitsOf (a)) | (~mask & bitsOf (b)));
}

inline bool all (Bits mask) noexcept { return (mask[0] & mask[1]) != 0; }

inline Doubles abs (Doubles v) noexcept { return fromBits (bitsOf (v) & Bits { INT64_MAX, INT64_MAX }); }

/** Each lane rounded to Sample and back, as static_cast<double> (static_cast<Sample> (x)). */
template <typename Sample>
Doubles rounded (Doubles v) noexcept
{
    if constexpr (sizeof (Sample) == sizeof (float))
        return __builtin_convertvector(__builtin_convertvector(v, Floats), Doubles);
    else
        return v;
}
#else
constexpr bool available = false;
#endif
} // namespace qb4t7::lanes
