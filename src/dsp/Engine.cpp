// QB4T7 — dynamics compressor plug-in by Ostrevane. GPL-3.0-or-later.
#include "Engine.h"

#include "FlushToZero.h"

#include <cmath>

namespace qb4t7
{
Engine::Engine (const EngineParts& engineParts, SignalPath::MeterValues& meterValues, Precisions precisions, int scratchCapacity)
    : parts (engineParts),
      signalPath (engineParts, meterValues, precisions)
{
    signalPath.setCapacity (scratchCapacity);
}

void Engine::prepare (double newSampleRate, int scratchCapacity)
{
    if (std::isfinite (newSampleRate) && newSampleRate > 0.0)
        sampleRate = static_cast<float> (newSampleRate);

    const auto fs = static_cast<double> (sampleRate);
    parts.meterOut.design (5.0, 300.0, 300.0, fs);
    parts.meterGainReduction.design (40.0, 1.0, 300.0, fs);

    signalPath.setCapacity (scratchCapacity);
    reset();
}

void Engine::reset() noexcept
{
    parts.reset();
}

const EngineSettings& Engine::settingsFor (const EngineControls& controls) noexcept
{
    const auto rate = static_cast<double> (sampleRate);

    if (! settingsValid || controls != settings.controls || rate != settings.sampleRate)
    {
        settings = EngineSettings::derive (controls, rate);
        parts.configure (settings);
        settingsValid = true;
    }

    return settings;
}

template <typename Sample>
bool Engine::process (Sample* const* channels, int numChannels, int numSamples, const EngineControls& controls, bool bypass, std::uint64_t& jitterState) noexcept
{
    // Setting the mode costs far more than reading it, and a host's audio thread keeps it.
    if (! FlushToZero::isOn())
        FlushToZero::turnOn();

    lastBlockLowestGain = 1.0;

    if (bypass)
        return false;

    const auto& blockSettings = settingsFor (controls);

    // A block with no channels has nothing to process, and the engine's state stays as it was.
    if (numChannels <= 0)
        return true;

    lastBlockLowestGain = signalPath.process (channels, numChannels, numSamples, blockSettings, jitterState);
    return true;
}

template bool Engine::process<float> (float* const*, int, int, const EngineControls&, bool, std::uint64_t&) noexcept;
template bool Engine::process<double> (double* const*, int, int, const EngineControls&, bool, std::uint64_t&) noexcept;
} // namespace qb4t7
