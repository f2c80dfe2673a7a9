// QB4T7 — dynamics compressor plug-in by Ostrevane. GPL-3.0-or-later.
#include "PluginState.h"

#include "Processor.h"
#include "StateBlock.h"
#include "text/ParameterText.h"

namespace qb4t7::PluginState
{
namespace
{
    /** A normalised value read from the saved state: text that is not a number, or reads
        as NaN, counts as 0; anything else is clamped into 0 to 1.
    */
    float normalisedFromState (const std::string& text)
    {
        const auto value = static_cast<float> (leadingNumber (juce::String::fromUTF8 (text.data(), static_cast<int> (text.size()))));
        return juce::jlimit (0.0f, 1.0f, value);
    }
} // namespace

void save (const Processor& p, juce::MemoryBlock& destData)
{
    const auto normalised = [] (auto* param)
    { return static_cast<double> (param->convertTo0to1 (param->get())); };

    std::vector<std::pair<juce::String, double>> values {
        { p.inputParam->getParameterID(), normalised (p.inputParam) },
        { p.outputParam->getParameterID(), normalised (p.outputParam) },
        { p.mixParam->getParameterID(), normalised (p.mixParam) },
        { p.meterTypeParam->getParameterID(), static_cast<double> (p.meterTypeParam->convertTo0to1 (static_cast<float> (p.meterTypeParam->getIndex()))) },
    };

    for (auto* param : { p.deepParam, p.relaxedParam, p.dualMonoParam, p.negativeParam, p.bypassParam })
        values.emplace_back (param->getParameterID(), param->get() ? 1.0 : 0.0);

    StateBlock::write (destData, Processor::stateTag, values);
}

void restore (Processor& p, const void* data, int sizeInBytes)
{
    const auto root = StateBlock::read (data, sizeInBytes);

    if (! root.has_value() || ! juce::String::fromUTF8 (root->tag.data(), static_cast<int> (root->tag.size())).equalsIgnoreCase (Processor::stateTag))
        return;

    // Attributes apply in the order they stand in the document; a name that is not a
    // parameter ID (letter case counts) is ignored, and a repeated name reads its first
    // value, which is already applied.
    const auto apply = [&p] (juce::RangedAudioParameter* target, float value)
    {
        if (target == p.meterTypeParam)
            *p.meterTypeParam = juce::roundToInt (p.meterTypeParam->convertFrom0to1 (value));
        else if (auto* onOff = dynamic_cast<juce::AudioParameterBool*> (target))
            *onOff = value >= 0.5f;
        else if (auto* number = dynamic_cast<juce::AudioParameterFloat*> (target))
            *number = number->convertFrom0to1 (value);
    };

    struct Target
    {
        juce::RangedAudioParameter* param;
        std::string id;
        bool applied;
    };

    std::vector<Target> targets;

    for (auto* param : p.getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (param))
            targets.push_back ({ ranged, ranged->getParameterID().toStdString(), false });

    for (const auto& attribute : root->attributes)
    {
        for (auto& target : targets)
        {
            if (target.applied || attribute.name != target.id)
                continue;

            target.applied = true;
            apply (target.param, normalisedFromState (attribute.value));
        }
    }
}
} // namespace qb4t7::PluginState
