// QB4T7 — dynamics compressor plug-in by Ostrevane. GPL-3.0-or-later.
#pragma once

#include <cstdint>

#if defined(__x86_64__) || defined(__SSE_MATH__)
#include <xmmintrin.h>
#endif

namespace qb4t7
{
/** The floating-point unit's flush-to-zero mode, which keeps denormal numbers (a decaying
    filter's tail) from costing a hundred times an ordinary sample. The mode belongs to the
    calling thread. Where the arithmetic runs:
      - x86-64, and 32-bit x86 when its floating-point arithmetic is SSE's: the flush-to-zero
        and denormals-are-zero bits of MXCSR;
      - ARM64: the FZ bit of FPCR;
      - 32-bit ARM with a VFP unit (armhf): the FZ bit of FPSCR (NEON, where there is one,
        flushes always);
      - 32-bit x86 with the x87 unit's arithmetic (Debian's i386 baseline, i686, compiles to
        it): the x87 has no such mode, so `supported` is false and the mode never reads as on.
*/
namespace FlushToZero
{
#if defined(__x86_64__) || defined(__SSE_MATH__)
    inline constexpr bool supported = true;
    inline constexpr std::uint32_t mask = 0x8040;
    inline std::uint32_t control() noexcept { return _mm_getcsr(); }
    inline void setControl (std::uint32_t value) noexcept { _mm_setcsr (value); }
#elif defined(__aarch64__)
    inline constexpr bool supported = true;
    inline constexpr std::uint64_t mask = std::uint64_t { 1 } << 24;
    inline std::uint64_t control() noexcept
    {
        std::uint64_t value;
        asm volatile("mrs %0, fpcr"
                     : "=r"(value));
        return value;
    }
    inline void setControl (std::uint64_t value) noexcept
    {
        asm volatile("msr fpcr, %0"
                     :
                     : "r"(value));
    }
#elif defined(__arm__) && defined(__ARM_FP)
    inline constexpr bool supported = true;
    inline constexpr std::uint32_t mask = std::uint32_t { 1 } << 24;
    inline std::uint32_t control() noexcept
    {
        std::uint32_t value;
        asm volatile("vmrs %0, fpscr"
                     : "=r"(value));
        return value;
    }
    inline void setControl (std::uint32_t value) noexcept
    {
        asm volatile("vmsr fpscr, %0"
                     :
                     : "r"(value));
    }
#else
    inline constexpr bool supported = false;
    inline constexpr std::uint32_t mask = 0;
    inline std::uint32_t control() noexcept { return 0; }
    inline void setControl (std::uint32_t) noexcept {}
#endif

    /** False wherever the mode is not supported. */
    inline bool isOn() noexcept { return supported && (control() & mask) == mask; }
    inline void turnOn() noexcept { setControl (control() | mask); }
    inline void turnOff() noexcept { setControl (control() & ~mask); }
} // namespace FlushToZero
} // namespace qb4t7
