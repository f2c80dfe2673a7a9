// QB4T7 — dynamics compressor plug-in by Ostrevane. GPL-3.0-or-later.
#pragma once

#include "CompressorChannel.h"
#include "SidechainFilter.h"

namespace qb4t7
{
/** What the engine reads from the nine parameters for a block, as plain values (Bypass is
    not among them: a bypassed block never reaches the engine). The parameters' ranges and
    defaults are not the engine's to know: the parameters' owner makes the record from their
    values, and a value-initialised one is all zeros.
*/
struct EngineControls
{
    static constexpr int meterTypeOut = 0;
    static constexpr int meterTypeGainReduction = 1;

    float inputDb {};
    float inputPosition {}; // the Input parameter's normalised position, 0 at its minimum, 1 at its maximum
    float outputDb {};
    float mixPercent {};
    bool deep {};
    bool relaxed {};
    bool dualMono {};
    bool negative {};
    int meterType {};

    bool operator== (const EngineControls& other) const noexcept
    {
        return inputDb == other.inputDb && inputPosition == other.inputPosition && outputDb == other.outputDb
               && mixPercent == other.mixPercent && deep == other.deep && relaxed == other.relaxed
               && dualMono == other.dualMono && negative == other.negative && meterType == other.meterType;
    }

    bool operator!= (const EngineControls& other) const noexcept { return ! (*this == other); }
};

/** Everything a block's processing derives from the controls and the sample rate: the
    voicing, the compressors' and the side-chain filters' coefficients, the gains and the mix.
    A pure function of the two, so a block whose controls and rate equal the last block's can
    keep the settings it had (the saturation stages' sections depend on the rate alone, and the
    stages design them when it changes).
*/
struct EngineSettings
{
    EngineControls controls;
    double sampleRate = 0.0;

    ChannelSettings voicing;
    CompressorChannel::Coefficients compressor;
    SidechainFilter::Coefficients sideChain;

    /** In single precision, as the double-precision path takes them too (widened). */
    float inputGain = 1.0f;
    float outputGain = 1.0f;
    float mix = 1.0f;

    static EngineSettings derive (const EngineControls& controls, double sampleRate) noexcept;
};
} // namespace qb4t7
