// QB4T7 — dynamics compressor plug-in by Ostrevane. GPL-3.0-or-later.
#pragma once

#include "Biquad.h"
#include "Finite.h"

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

    /** count ticks with the same input, the level after the last one: the same ballistics
        as tick's, two ticks to a step and summed in another order (within about 1e-10 of
        tick's level, relative to the input). A block's gain-reduction needle has one input
        for the whole block, and its ticks are then the needle's recurrences alone: two ticks
        at once halve the time the processor waits on them.
    */
    double tickRepeated (double x, int count) noexcept;

    void reset() noexcept;
    bool isFinite() const noexcept { return allFinite (filter.x1, filter.x2, filter.y1, filter.y2, level); }

    const Biquad& getFilter() const noexcept { return filter; }
    double getLevel() const noexcept { return level; }

private:
    Biquad filter;
    double level = 0.0;
    double fallCoef = 0.0;
    double riseCoef = 0.0;
};
} // namespace qb4t7
