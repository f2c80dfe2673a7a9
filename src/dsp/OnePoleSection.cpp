// QB4T7 — dynamics compressor plug-in by Ostrevane. GPL-3.0-or-later.
#include "OnePoleSection.h"

#include <cmath>

namespace qb4t7
{
void OnePoleSection::setup (Mode newMode, double cornerHz, double shelfGain, double sampleRate) noexcept
{
    setCoefficients (newMode, coefficientFor (cornerHz, sampleRate), shelfGain);
}

double OnePoleSection::coefficientFor (double cornerHz, double sampleRate) noexcept
{
    // The backward-Euler smoothing factor of an RC low-pass, bent by a tangent: it stays
    // between 0 and tan 1, so the section is stable at any sample rate.
    constexpr double twoPi = 6.283185307179586;
    const auto k = 1.0 / (twoPi * cornerHz);
    return std::tan (1.0 / (k * sampleRate + 1.0));
}
} // namespace qb4t7
