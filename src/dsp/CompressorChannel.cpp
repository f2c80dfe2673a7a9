// QB4T7 — dynamics compressor plug-in by Ostrevane. GPL-3.0-or-later.
#include "CompressorChannel.h"

namespace qb4t7
{
ChannelSettings deriveSettings (double inputPosition, bool relaxed, bool negative) noexcept
{
    // Switch-indexed constants: ratio offset and threshold base by Negative,
    // attack time by Relaxed (used whenever Negative or Relaxed is on).
    constexpr double ratioOffset[] = { 1.0, -50.0 };
    constexpr double thresholdBase[] = { -45.0, -20.0 };
    constexpr double switchedAttackMs[] = { 2.0, 4.87 };

    const auto n = inputPosition;
    const auto n3 = n * n * n;
    const auto neg = negative ? 1 : 0;

    ChannelSettings s;
    s.ratio = negative ? 46.9 * n + ratioOffset[neg] : 2.0 * n3 + ratioOffset[neg];
    s.thresholdDb = thresholdBase[neg] - 5.0 / s.ratio;
    s.attackMs = (relaxed || negative) ? switchedAttackMs[relaxed ? 1 : 0] : 0.3 - 0.3 * n3;
    s.attackMs = std::max (0.001, s.attackMs);
    s.rmsWindowMs = relaxed ? 2.0 : (negative ? 0.0 : 1.1 - 1.1 * n);
    s.releaseBaseMs = relaxed ? 296.0 : 322.0 - 300.0 * n;
    return s;
}

CompressorChannel::Coefficients CompressorChannel::Coefficients::of (const ChannelSettings& settings, double sampleRate) noexcept
{
    Coefficients c;
    c.samplesPerMs = sampleRate * 0.001;
    c.thresholdDb = settings.thresholdDb;
    c.ratio = settings.ratio;
    c.ratioMinusOne = settings.ratio - 1.0;
    c.attackCoef = std::exp (-1.0 / (settings.attackMs * c.samplesPerMs));
    c.rmsEnabled = settings.rmsWindowMs > 0.0;
    c.rmsCoef = c.rmsEnabled ? std::exp (-1.0 / (settings.rmsWindowMs * c.samplesPerMs)) : 0.0;
    c.releaseBaseMs = settings.releaseBaseMs;
    c.envelopeReleaseCoef = std::exp (-1.0 / (35.0 * c.samplesPerMs));
    return c;
}

void CompressorChannel::configure (const Coefficients& newCoefficients) noexcept
{
    coefficients = newCoefficients;

    // The release coefficient is derived again at the next sample, with the new rate.
    releaseCoefMs = -1.0;
}

void CompressorChannel::reset() noexcept
{
    meanSquare = 0.0;
    envelope = 0.0;
    overshootHoldDb = 0.0;
    gain = 1.0;
    minGain = 1.0;
}
} // namespace qb4t7
