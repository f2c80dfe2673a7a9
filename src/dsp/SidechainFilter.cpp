// QB4T7 — dynamics compressor plug-in by Ostrevane. GPL-3.0-or-later.
#include "SidechainFilter.h"

#include <cmath>

namespace qb4t7
{
void SidechainFilter::configure (bool deep, double sampleRate) noexcept
{
    highPass.setup (OnePoleSection::Mode::HighPass, highPassHz, 0.0, sampleRate);
    lowPass.setup (OnePoleSection::Mode::LowPass, lowPassHz, 0.0, sampleRate);
    highPassEnabled = deep;
    lowPassEnabled = deep;
}

void SidechainFilter::reset() noexcept
{
    highPass.reset();
    lowPass.reset();
}

bool SidechainFilter::isFinite() const noexcept
{
    return std::isfinite (highPass.getState()) && std::isfinite (lowPass.getState());
}
} // namespace qb4t7
