// QB4T7 — dynamics compressor plug-in by Ostrevane. GPL-3.0-or-later.
#include "EngineSettings.h"

#include <cmath>

namespace qb4t7
{
namespace
{
    // 10^(-1.1/20) and 10^(1.5/20) in single precision: fixed trims before the compressor and
    // after it.
    constexpr float inputTrim = 0.88104886f;
    constexpr float outputTrim = 1.1885022f;
} // namespace

EngineSettings EngineSettings::derive (const EngineControls& controls, double sampleRate) noexcept
{
    EngineSettings s;
    s.controls = controls;
    s.sampleRate = sampleRate;

    s.voicing = deriveSettings (static_cast<double> (controls.inputPosition), controls.relaxed, controls.negative);
    s.compressor = CompressorChannel::Coefficients::of (s.voicing, sampleRate);
    s.sideChain = SidechainFilter::Coefficients::of (controls.deep, sampleRate);

    s.inputGain = std::pow (10.0f, controls.inputDb * 0.05f) * inputTrim;
    s.outputGain = std::pow (10.0f, controls.outputDb * 0.05f) * outputTrim;
    s.mix = controls.mixPercent * 0.01f;
    return s;
}
} // namespace qb4t7
