// QB4T7 — dynamics compressor plug-in by Ostrevane. GPL-3.0-or-later.
#include "PortLayout.h"

namespace qb4t7::lv2
{
// Every processor parameter counts as a control port, so the control ports take the parameters'
// own order; a mono variant gets one channel, a stereo one two.
PortLayout::PortLayout (const juce::AudioProcessor& processor, Variant variant)
    : numControlPorts (static_cast<std::uint32_t> (processor.getParameters().size())),
      numChannels (variant == Variant::mono ? 1u : 2u)
{
}

// Collects the ranged parameters in the processor's order.
std::vector<juce::RangedAudioParameter*> rangedParameters (const juce::AudioProcessor& processor)
{
    std::vector<juce::RangedAudioParameter*> result;

    for (auto* parameter : processor.getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter))
            result.push_back (ranged);

    // In debug builds this checks that no parameter was dropped by the cast, since each dropped
    // one would shift every later port index down by one.
    jassert (result.size() == static_cast<size_t> (processor.getParameters().size()));
    return result;
}

juce::String pluginUri (Variant variant)
{
    // The stereo plug-in keeps the URI the plug-in has always had, so sessions that
    // name it find it; the mono one is new.
    const juce::String base { JucePlugin_LV2URI };
    // Stereo returns the base URI unchanged; mono appends "/mono" to it.
    return variant == Variant::stereo ? base : base + "/mono";
}

juce::String uiUri()
{
    return juce::String (JucePlugin_LV2URI) + "#editor";
}

juce::String stateKeyUri()
{
    return juce::String (JucePlugin_LV2URI) + "#state";
}

juce::String earlierStateKeyUri()
{
    return juce::String (JucePlugin_LV2URI) + ":StateString";
}

std::unique_ptr<juce::AudioProcessor> createProcessor (Variant variant)
{
    // Marks the next processor created as LV2-wrapped; the type is reset straight after, so
    // processors made later are not tagged as LV2.
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_LV2);
    std::unique_ptr<juce::AudioProcessor> processor (createPluginFilter());
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);

    if (processor == nullptr)
        return {};

    // One input and one output bus, each of the variant's channel set.
    const auto set = variant == Variant::mono ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo();
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (set);
    layout.outputBuses.add (set);

    // A rejected layout destroys the new processor and returns an empty pointer, as a failed
    // creation does, so callers must check for null.
    if (! processor->setBusesLayout (layout))
        return {};

    return processor;
}
} // namespace qb4t7::lv2
