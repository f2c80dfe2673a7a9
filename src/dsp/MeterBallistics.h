// QB4T7 — dynamics compressor plug-in by Ostrevane. GPL-3.0-or-later.
#pragma once

#include "Biquad.h"

namespace qb4t7
{
/** A needle's ballistics: a low-pass followed by separate rise and fall smoothing,
    each reaching 99 % of a step in its time.
*/
class MeterBallistics
{
public:
    void design (double cornerHz, double fallMs, double riseMs, double sampleRate) noexcept;

    /** The coefficient that covers 99 % of a step in the given time. */
    static double ballisticCoefficient (double timeMs, double sampleRate) noexcept;

    double tick (double x) noexcept
    {
        const auto y = filter.tick (x);
        level = y + (level - y) * (y > level ? riseCoef : fallCoef);
        return level;
    }

    void reset() noexcept;
    bool isFinite() const noexcept;

    const Biquad& getFilter() const noexcept { return filter; }
    double getLevel() const noexcept { return level; }

private:
    Biquad filter;
    double level = 0.0;
    double fallCoef = 0.0;
    double riseCoef = 0.0;
};
} // namespace qb4t7
