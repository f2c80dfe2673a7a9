// QB4T7 — dynamics compressor plug-in by Ostrevane. GPL-3.0-or-later.
#include "MeterBallistics.h"

#include <algorithm>
#include <cmath>

namespace qb4t7
{
void MeterBallistics::design (double cornerHz, double fallMs, double riseMs, double sampleRate) noexcept
{
    filter.designLowPass (cornerHz, sampleRate);
    fallCoef = ballisticCoefficient (fallMs, sampleRate);
    riseCoef = ballisticCoefficient (riseMs, sampleRate);
}

double MeterBallistics::ballisticCoefficient (double timeMs, double sampleRate) noexcept
{
    return std::pow (0.01, 1.0 / (timeMs * 0.001 * sampleRate));
}

double MeterBallistics::tickRepeated (double x, int count) noexcept
{
    // A non-finite input or state takes the plain ticks, which carry it into the level as
    // the literal arithmetic does (a larger-of-two would pass over a NaN).
    if (! (std::isfinite (x) && isFinite()))
    {
        for (int i = 0; i < count; ++i)
            tick (x);

        return level;
    }

    // The first two ticks still hold the previous inputs in the filter's memory.
    int done = 0;
    for (; done < count && done < 2; ++done)
        tick (x);

    if (done == count)
        return level;

    // With the input constant, y[n] = c - a1 y[n-1] - a2 y[n-2], and two ticks are one step:
    // y[n+1] = c (1 - a1) + (a1^2 - a2) y[n-1] + a1 a2 y[n-2].
    const auto& f = filter;
    const auto c = f.b0 * x + f.b1 * x + f.b2 * x;
    const auto c2 = c * (1.0 - f.a1);
    const auto a11 = f.a1 * f.a1 - f.a2;
    const auto a12 = f.a1 * f.a2;

    // The level's rise-or-fall choice is the larger of the two outcomes when the rise is the
    // faster (the smaller coefficient), the smaller otherwise. Followers with positive
    // coefficients compose: two ticks are the extreme of three lines in the level, one per
    // product of coefficients (the two mixed paths share a slope and keep their extreme
    // intercept).
    const auto r = riseCoef, fl = fallCoef;
    const auto extreme = [larger = r <= fl] (double a, double b) noexcept
    { return larger ? std::max (a, b) : std::min (a, b); };
    const auto rr = r * r, rf = r * fl, ff = fl * fl;

    auto y1 = f.y1, y2 = f.y2, l = level;

    for (; done + 2 <= count; done += 2)
    {
        const auto ya = (c - f.a2 * y2) - f.a1 * y1;
        const auto yb = (c2 + a12 * y2) + a11 * y1;

        // The intercepts of the three lines, off the level's chain.
        const auto ra = (1.0 - r) * ya, fa = (1.0 - fl) * ya;
        const auto rb = (1.0 - r) * yb, fb = (1.0 - fl) * yb;
        const auto interceptRr = r * ra + rb;
        const auto interceptMixed = extreme (fl * ra + fb, r * fa + rb);
        const auto interceptFf = fl * fa + fb;

        l = extreme (extreme (rr * l + interceptRr, rf * l + interceptMixed), ff * l + interceptFf);
        y2 = ya;
        y1 = yb;
    }

    filter.y1 = y1;
    filter.y2 = y2;
    level = l;

    for (; done < count; ++done)
        tick (x);

    return level;
}

void MeterBallistics::reset() noexcept
{
    filter.reset();
    level = 0.0;
}

} // namespace qb4t7
