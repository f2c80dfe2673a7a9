// QB4T7 — dynamics compressor plug-in by Ostrevane. GPL-3.0-or-later.
#pragma once

#include <cstdint>
#include <limits>

namespace qb4t7::jitter
{
/** The generator behind the per-sample jitter: a 48-bit linear congruential step, s -> a s + c
    (mod 2^48), whose state's top 32 bits scaled to [0, 1) are the drawn number. It is the
    sequence of the framework's own random generator, so a seed taken from it continues there.
*/
struct Step
{
    std::uint64_t multiplier;
    std::uint64_t increment;
};

constexpr std::uint64_t stateMask = 0xffffffffffffULL;
constexpr Step singleStep { 0x5deece66dULL, 11 };

/** n steps of s -> a s + c are one step of s -> A s + C, found by squaring. */
constexpr Step stepsOf (std::uint64_t n) noexcept
{
    auto multiplier = singleStep.multiplier, increment = singleStep.increment;
    Step total { 1, 0 };

    for (; n != 0; n >>= 1)
    {
        if ((n & 1) != 0)
            total = { (total.multiplier * multiplier) & stateMask, (total.increment * multiplier + increment) & stateMask };

        increment = ((multiplier + 1) * increment) & stateMask;
        multiplier = (multiplier * multiplier) & stateMask;
    }

    return total;
}

[[gnu::always_inline]] inline std::uint64_t advance (std::uint64_t state, Step step) noexcept
{
    return (step.multiplier * state + step.increment) & stateMask;
}

/** The number a state stands for: its top 32 bits over 2^32, in single precision; the one
    value that rounds up to 1.0 is taken just below it.
*/
[[gnu::always_inline]] inline float uniformOf (std::uint64_t state) noexcept
{
    const auto bits = static_cast<std::uint32_t> (state >> 16);
    const auto result = static_cast<float> (bits) / (static_cast<float> (std::numeric_limits<std::uint32_t>::max()) + 1.0f);
    return result == 1.0f ? 1.0f - std::numeric_limits<float>::epsilon() : result;
}

/** The next number, advancing the state by one step. */
[[gnu::always_inline]] inline float next (std::uint64_t& state) noexcept
{
    state = advance (state, singleStep);
    return uniformOf (state);
}
} // namespace qb4t7::jitter
