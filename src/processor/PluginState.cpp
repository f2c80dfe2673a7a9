// QB4T7 — dynamics compressor plug-in by Ostrevane. GPL-3.0-or-later.
#include "PluginState.h"

#include "Parameters.h"
#include "Processor.h"
#include "model/SavedState.h"

namespace qb4t7::PluginState
{
void save (const Processor& p, juce::MemoryBlock& destData)
{
    const auto block = SavedState::write (Parameters::plainValuesOf (p));
    destData.replaceAll (block.data(), block.size());
}

void restore (Processor& p, const void* data, int sizeInBytes)
{
    // Each value goes to its parameter through the parameter's own assignment, which tells
    // the host and the listeners only of a real change.
    for (const auto& setting : SavedState::read (data, sizeInBytes))
    {
        auto* const target = p.getParameters()[static_cast<int> (setting.parameter)];

        if (target == p.meterTypeParam)
            *p.meterTypeParam = juce::roundToInt (p.meterTypeParam->convertFrom0to1 (setting.normalised));
        else if (auto* onOff = dynamic_cast<juce::AudioParameterBool*> (target))
            *onOff = setting.normalised >= 0.5f;
        else if (auto* number = dynamic_cast<juce::AudioParameterFloat*> (target))
            *number = number->convertFrom0to1 (setting.normalised);
    }
}
} // namespace qb4t7::PluginState
