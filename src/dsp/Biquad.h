// QB4T7 — dynamics compressor plug-in by Ostrevane. GPL-3.0-or-later.
#pragma once

#include "Finite.h"

namespace qb4t7
{
/** A direct-form-I biquad with coefficients normalised to a0 = 1. */
class Biquad
{
public:
    /** The audio-EQ-cookbook low-pass in its bandwidth form, two octaves wide. */
    void designLowPass (double cornerHz, double sampleRate) noexcept;

    double tick (double x) noexcept
    {
        const auto y = b0 * x + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2;
        x2 = x1;
        x1 = x;
        y2 = y1;
        y1 = y;
        return y;
    }

    void reset() noexcept;
    bool isFinite() const noexcept
    {
        return allFinite (x1, x2, y1, y2);
    }

    double b0 = 0.0, b1 = 0.0, b2 = 0.0, a1 = 0.0, a2 = 0.0;
    double x1 = 0.0, x2 = 0.0, y1 = 0.0, y2 = 0.0;
};
} // namespace qb4t7
