// QB4T7 — dynamics compressor plug-in by Ostrevane. GPL-3.0-or-later.
#pragma once

#include <cmath>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

/** The left and right channel's value side by side in one register, for the per-sample
    chains whose two channels do not wait on each other: one chain then costs one frame.
    Every operation is the IEEE operation of the scalar code on each lane (SSE2 on x86-64),
    so a lane computes bit for bit what the same scalar expression computes; elsewhere the
    two lanes are two plain values with the same operations.
*/
namespace qb4t7::stereo
{
template <typename T>
struct Lanes;

#if defined(__SSE2__)
/** Two doubles. */
template <>
struct Lanes<double>
{
    __m128d v;

    static Lanes of (double left, double right) noexcept { return { _mm_set_pd (right, left) }; }
    static Lanes both (double x) noexcept { return { _mm_set1_pd (x) }; }
    double left() const noexcept { return _mm_cvtsd_f64 (v); }
    double right() const noexcept { return _mm_cvtsd_f64 (_mm_unpackhi_pd (v, v)); }

    friend Lanes operator+ (Lanes a, Lanes b) noexcept { return { _mm_add_pd (a.v, b.v) }; }
    friend Lanes operator- (Lanes a, Lanes b) noexcept { return { _mm_sub_pd (a.v, b.v) }; }
    friend Lanes operator* (Lanes a, Lanes b) noexcept { return { _mm_mul_pd (a.v, b.v) }; }
    friend Lanes operator/ (Lanes a, Lanes b) noexcept { return { _mm_div_pd (a.v, b.v) }; }
    friend Lanes sqrt (Lanes a) noexcept { return { _mm_sqrt_pd (a.v) }; }
};

/** Two floats in the low lanes of a register whose upper lanes hold zeros. */
template <>
struct Lanes<float>
{
    __m128 v;

    static Lanes of (float left, float right) noexcept { return { _mm_setr_ps (left, right, 0.0f, 0.0f) }; }
    static Lanes both (float x) noexcept { return { _mm_setr_ps (x, x, 0.0f, 0.0f) }; }
    float left() const noexcept { return _mm_cvtss_f32 (v); }
    float right() const noexcept { return _mm_cvtss_f32 (_mm_shuffle_ps (v, v, 1)); }

    friend Lanes operator+ (Lanes a, Lanes b) noexcept { return { _mm_add_ps (a.v, b.v) }; }
    friend Lanes operator- (Lanes a, Lanes b) noexcept { return { _mm_sub_ps (a.v, b.v) }; }
    friend Lanes operator* (Lanes a, Lanes b) noexcept { return { _mm_mul_ps (a.v, b.v) }; }
    friend Lanes operator/ (Lanes a, Lanes b) noexcept { return { _mm_div_ps (a.v, b.v) }; }
    friend Lanes sqrt (Lanes a) noexcept { return { _mm_sqrt_ps (a.v) }; }
};

/** Each lane rounded to Sample (and widened back): static_cast on each lane. */
template <typename Sample>
Lanes<Sample> narrow (Lanes<double> x) noexcept
{
    if constexpr (sizeof (Sample) == sizeof (float))
        return { _mm_cvtpd_ps (x.v) };
    else
        return x;
}

inline Lanes<double> widen (Lanes<float> x) noexcept { return { _mm_cvtps_pd (x.v) }; }
inline Lanes<double> widen (Lanes<double> x) noexcept { return x; }
#else
template <typename T>
struct Lanes
{
    T l, r;

    static Lanes of (T left, T right) noexcept { return { left, right }; }
    static Lanes both (T x) noexcept { return { x, x }; }
    T left() const noexcept { return l; }
    T right() const noexcept { return r; }

    friend Lanes operator+ (Lanes a, Lanes b) noexcept { return { a.l + b.l, a.r + b.r }; }
    friend Lanes operator- (Lanes a, Lanes b) noexcept { return { a.l - b.l, a.r - b.r }; }
    friend Lanes operator* (Lanes a, Lanes b) noexcept { return { a.l * b.l, a.r * b.r }; }
    friend Lanes operator/ (Lanes a, Lanes b) noexcept { return { a.l / b.l, a.r / b.r }; }
    friend Lanes sqrt (Lanes a) noexcept { return { std::sqrt (a.l), std::sqrt (a.r) }; }
};

template <typename Sample>
Lanes<Sample> narrow (Lanes<double> x) noexcept
{
    return { static_cast<Sample> (x.l), static_cast<Sample> (x.r) };
}

template <typename T>
Lanes<double> widen (Lanes<T> x) noexcept
{
    return { static_cast<double> (x.l), static_cast<double> (x.r) };
}
#endif

/** The square root of one double by the instruction alone: std::sqrt keeps a library call
    beside it for negative arguments (to set errno), which holds its operands in memory.
    The same IEEE result either way.
*/
inline double squareRoot (double x) noexcept
{
#if defined(__SSE2__)
    const auto v = _mm_set_sd (x);
    return _mm_cvtsd_f64 (_mm_sqrt_sd (v, v));
#else
    return std::sqrt (x);
#endif
}
} // namespace qb4t7::stereo
