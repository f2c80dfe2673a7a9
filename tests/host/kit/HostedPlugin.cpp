// QB4T7 — dynamics compressor plug-in by Ostrevane. GPL-3.0-or-later.
#include "HostedPlugin.h"

#include <stdexcept>

namespace qb4t7::host
{
namespace
{
    // Takes the plug-in's current layout and replaces only the first input and first output bus.
    // Other buses keep their sets, and a side with no buses stays empty instead of gaining one.
    juce::AudioProcessor::BusesLayout mainBuses (const juce::AudioProcessor& processor,
                                                 const juce::AudioChannelSet& input,
                                                 const juce::AudioChannelSet& output)
    {
        auto layout = processor.getBusesLayout();

        if (! layout.inputBuses.isEmpty())
            layout.inputBuses.getReference (0) = input;

        if (! layout.outputBuses.isEmpty())
            layout.outputBuses.getReference (0) = output;

        return layout;
    }
} // namespace

HostedPlugin::HostedPlugin (std::unique_ptr<juce::AudioPluginInstance> instanceToOwn,
                            const PluginFormatKind kind,
                            const juce::PluginDescription& description)
    : pluginInstance (std::move (instanceToOwn)),
      formatKind (kind),
      pluginDescription (description)
{
    // Every member dereferences pluginInstance without a check, so a null instance is caught here
    // in debug builds.
    jassert (pluginInstance != nullptr);
}

HostedPlugin::~HostedPlugin()
{
    // A host closes the editor before it deletes the plug-in: the editor returned by
    // createEditor() must be gone by now.
    jassert (pluginInstance->getActiveEditor() == nullptr);
}

bool HostedPlugin::setLayout (const juce::AudioChannelSet& input, const juce::AudioChannelSet& output)
{
    const auto wanted = mainBuses (*pluginInstance, input, output);
    // Acceptance alone is not enough: the layout read back must equal the request. A plug-in that
    // accepts a layout but adjusts it therefore counts as refusing it.
    return pluginInstance->setBusesLayout (wanted) && pluginInstance->getBusesLayout() == wanted;
}

bool HostedPlugin::supportsLayout (const juce::AudioChannelSet& input, const juce::AudioChannelSet& output) const
{
    // Only asks the plug-in; nothing is applied, so the current layout stays in place.
    return pluginInstance->checkBusesLayoutSupported (mainBuses (*pluginInstance, input, output));
}

int HostedPlugin::numInputChannels() const noexcept { return pluginInstance->getTotalNumInputChannels(); }
int HostedPlugin::numOutputChannels() const noexcept { return pluginInstance->getTotalNumOutputChannels(); }

int HostedPlugin::numBufferChannels() const noexcept
{
    // Processing is in place, so one buffer must carry both sides. For mono in and stereo out it
    // needs 2 channels.
    return juce::jmax (numInputChannels(), numOutputChannels());
}

void HostedPlugin::prepare (const double sampleRate, const int maximumBlockSize, const bool doublePrecision)
{
    // Precision is chosen before prepareToPlay, so the plug-in prepares for the sample type that
    // process() will pass it.
    pluginInstance->setProcessingPrecision (doublePrecision ? juce::AudioProcessor::doublePrecision
                                                            : juce::AudioProcessor::singlePrecision);
    // The rate and block size are recorded on the instance before prepareToPlay, in the order a
    // host uses.
    pluginInstance->setRateAndBufferSizeDetails (sampleRate, maximumBlockSize);
    pluginInstance->prepareToPlay (sampleRate, maximumBlockSize);
}

void HostedPlugin::release() { pluginInstance->releaseResources(); }

void HostedPlugin::process (juce::AudioBuffer<float>& buffer)
{
    jassert (buffer.getNumChannels() >= numBufferChannels());
    // The MIDI buffer is reused and cleared on each call, because the plug-in may write MIDI into
    // it during a block.
    noMidi.clear();
    pluginInstance->processBlock (buffer, noMidi);
}

void HostedPlugin::process (juce::AudioBuffer<double>& buffer)
{
    jassert (buffer.getNumChannels() >= numBufferChannels());
    noMidi.clear();
    pluginInstance->processBlock (buffer, noMidi);
}

std::vector<juce::AudioProcessorParameter*> HostedPlugin::pluginParameters() const
{
    // The wrapper's bypass is left out by pointer identity, so loops over parameters see only the
    // plug-in's own.
    const auto* const wrapperBypass = pluginInstance->getBypassParameter();
    std::vector<juce::AudioProcessorParameter*> result;

    for (auto* const parameter : pluginInstance->getParameters())
        if (parameter != wrapperBypass)
            result.push_back (parameter);

    return result;
}

juce::String HostedPlugin::hostParameterId (const juce::String& pluginParameterId) const
{
    if (formatKind == PluginFormatKind::vst3)
    {
        // JUCE's VST3 client hashes the ID text and clears the sign bit for hosts that
        // cannot handle negative parameter IDs.
        const auto hash = static_cast<juce::uint32> (pluginParameterId.hashCode()) & 0x7fffffffu;
        // Example: a hashCode of -5 is 0xFFFFFFFB as unsigned; masking gives 0x7FFFFFFB, which is
        // returned as "2147483643".
        return juce::String (hash);
    }

    // JUCE's LV2 host names a control port's parameter by the port's symbol, marked "sym:";
    // the plug-in's port symbols are its parameter IDs.
    return "sym:" + pluginParameterId;
}

juce::AudioProcessorParameter* HostedPlugin::findParameter (const juce::String& id) const
{
    // The plug-in ID, this format's host ID and the LV2 port form are all tried, so callers can
    // pass the plug-in's own ID for either format.
    const juce::StringArray candidates { id, hostParameterId (id), "sym:" + id };

    // Parameters that are not HostedAudioProcessorParameter have no ID here and are skipped. The
    // first match in host order wins.
    for (auto* const parameter : pluginInstance->getParameters())
        if (const auto* const withId = dynamic_cast<const juce::HostedAudioProcessorParameter*> (parameter))
            if (candidates.contains (withId->getParameterID()))
                return parameter;

    return nullptr;
}

juce::AudioProcessorParameter& HostedPlugin::requireParameter (const juce::String& id) const
{
    if (auto* const parameter = findParameter (id))
        return *parameter;

    // An unknown ID throws instead of yielding null, so a misspelt ID fails the test at the call
    // that uses it.
    throw std::invalid_argument (("no parameter with ID " + id).toStdString());
}

void HostedPlugin::setParameter (const juce::String& id, const float normalisedValue)
{
    // The value goes through setValueNotifyingHost, the path automation takes, rather than being
    // set silently.
    requireParameter (id).setValueNotifyingHost (normalisedValue);
}

void HostedPlugin::setParameterFromText (const juce::String& id, const juce::String& text)
{
    auto& parameter = requireParameter (id);
    // The parameter converts the text itself, so the text's meaning follows that format's
    // parameter.
    parameter.setValueNotifyingHost (parameter.getValueForText (text));
}

float HostedPlugin::parameterValue (const juce::String& id) const
{
    return requireParameter (id).getValue();
}

juce::String HostedPlugin::parameterText (const juce::String& id) const
{
    return requireParameter (id).getCurrentValueAsText();
}

juce::MemoryBlock HostedPlugin::state()
{
    juce::MemoryBlock block;
    // The block is the format wrapper's whole container, which WrappedState unpacks to reach the
    // plug-in's own block.
    pluginInstance->getStateInformation (block);
    return block;
}

void HostedPlugin::setState (const juce::MemoryBlock& block)
{
    // The size is narrowed to int for the JUCE call.
    pluginInstance->setStateInformation (block.getData(), static_cast<int> (block.getSize()));
}

std::unique_ptr<juce::AudioProcessorEditor> HostedPlugin::createEditor()
{
    // createEditorIfNeeded may return an editor that is already active. The unique_ptr takes
    // ownership, and the destructor asserts that it was deleted first.
    return std::unique_ptr<juce::AudioProcessorEditor> (pluginInstance->createEditorIfNeeded());
}
} // namespace qb4t7::host
