// QB4T7 — dynamics compressor plug-in by Ostrevane. GPL-3.0-or-later.
#include "SidechainFilter.h"

#include <cmath>

namespace qb4t7
{
// Both coefficients come from the fixed corner frequencies and the rate alone; deep only sets
// enabled, so the coefficients are designed even while Deep is off.
SidechainFilter::Coefficients SidechainFilter::Coefficients::of (bool deep, double sampleRate) noexcept
{
    return { OnePoleSection::coefficientFor (highPassHz, sampleRate), OnePoleSection::coefficientFor (lowPassHz, sampleRate), deep };
}

void SidechainFilter::configure (const Coefficients& coefficients) noexcept
{
    highPass.setCoefficients (OnePoleSection::Mode::HighPass, coefficients.highPass, 0.0);
    lowPass.setCoefficients (OnePoleSection::Mode::LowPass, coefficients.lowPass, 0.0);
    // Both sections switch together, so isPassingThrough() is true exactly when Deep is off.
    highPassEnabled = coefficients.enabled;
    lowPassEnabled = coefficients.enabled;
}

// Clears both sections' states, enabled or not.
void SidechainFilter::reset() noexcept
{
    highPass.reset();
    lowPass.reset();
}

} // namespace qb4t7
