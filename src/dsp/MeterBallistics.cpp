// QB4T7 — dynamics compressor plug-in by Ostrevane. GPL-3.0-or-later.
#include "MeterBallistics.h"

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

void MeterBallistics::reset() noexcept
{
    filter.reset();
    level = 0.0;
}

bool MeterBallistics::isFinite() const noexcept
{
    return filter.isFinite() && std::isfinite (level);
}
} // namespace qb4t7
