// QB4T7 — dynamics compressor plug-in by Ostrevane. GPL-3.0-or-later.
#pragma once

#include <cstdint>

#if defined(__SSE__) || defined(__x86_64__)
#include <xmmintrin.h>
#endif

namespace qb4t7
{
/** The floating-point unit's flush-to-zero mode, which keeps denormal numbers (a decaying
    filter's tail) from costing a hundred times an ordinary sample: on x86 the flush-to-zero
    and denormals-are-zero bits of MXCSR, on ARM64 the FZ bit of FPCR. The mode belongs to the
    calling thread.
*/
namespace FlushToZero
{
#if defined(__SSE__) || defined(__x86_64__)
    inline constexpr std::uint32_t mask = 0x8040;
    inline bool isOn() noexcept { return (_mm_getcsr() & mask) == mask; }
    inline void turnOn() noexcept { _mm_setcsr (_mm_getcsr() | mask); }
#elif defined(__aarch64__)
    inline constexpr std::uint64_t mask = 1u << 24;
    inline std::uint64_t control() noexcept
    {
        std::uint64_t value;
        asm volatile("mrs %0, fpcr"
                     : "=r"(value));
        return value;
    }
    inline bool isOn() noexcept { return (control() & mask) == mask; }
    inline void turnOn() noexcept { asm volatile("msr fpcr, %0"
                                                 :
                                                 : "r"(control() | mask)); }
#else
    inline bool isOn() noexcept
    {
        return true;
    }
    inline void turnOn() noexcept {}
#endif
} // namespace FlushToZero
} // namespace qb4t7
