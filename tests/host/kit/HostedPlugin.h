// QB4T7 — dynamics compressor plug-in by Ostrevane. GPL-3.0-or-later.
#pragma once

#include "PluginFormatKind.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>
#include <vector>

namespace qb4t7::host
{
/** One plug-in instance loaded through JUCE's hosting code, with the calls a DAW makes:
    bus negotiation, prepare/process/release, parameters by ID, state and editor.

    Threading is the caller's business, as in a real host: the message thread creates,
    destroys, negotiates, loads state and opens editors; process() may run on another
    thread between prepare() and release().
*/
class HostedPlugin
{
public:
    HostedPlugin (std::unique_ptr<juce::AudioPluginInstance> instanceToOwn,
                  PluginFormatKind kind,
                  const juce::PluginDescription& description);
    ~HostedPlugin();

    juce::AudioPluginInstance& instance() noexcept { return *pluginInstance; }
    PluginFormatKind format() const noexcept { return formatKind; }
    const juce::PluginDescription& description() const noexcept { return pluginDescription; }

    //==============================================================================
    /** Asks for main buses of these channel sets; true when the plug-in took the layout. */
    bool setLayout (const juce::AudioChannelSet& input, const juce::AudioChannelSet& output);

    /** True when the plug-in would take the layout; the current layout is left alone. */
    bool supportsLayout (const juce::AudioChannelSet& input, const juce::AudioChannelSet& output) const;

    int numInputChannels() const noexcept;
    int numOutputChannels() const noexcept;

    /** Channels a processing buffer needs: the larger of the input and output counts. */
    int numBufferChannels() const noexcept;

    //==============================================================================
    void prepare (double sampleRate, int maximumBlockSize, bool doublePrecision = false);
    void release();

    /** Processes one block in place, with no MIDI. */
    void process (juce::AudioBuffer<float>& buffer);
    void process (juce::AudioBuffer<double>& buffer);

    //==============================================================================
    /** The plug-in's own parameters in host order, without a bypass parameter that the
        format wrapper adds on the plug-in's behalf.
    */
    std::vector<juce::AudioProcessorParameter*> pluginParameters() const;

    /** The ID a host of this format sees for the plug-in's parameter ID: VST3 hosts see
        the wrapper's 31-bit hash of the ID as a decimal number; JUCE's LV2 host sees "des:",
        the plug-in URI, ":" and the ID.
    */
    juce::String hostParameterId (const juce::String& pluginParameterId) const;

    /** Finds a parameter by the plug-in's own ID, by its host ID, or (LV2 control ports)
        by port symbol. Returns nullptr when there is none.
    */
    juce::AudioProcessorParameter* findParameter (const juce::String& id) const;

    /** Sets a parameter to a normalised value, notifying as a host's automation does. */
    void setParameter (const juce::String& id, float normalisedValue);

    /** Sets a parameter from a text in the format's own terms (for LV2 ports: the plain value). */
    void setParameterFromText (const juce::String& id, const juce::String& text);

    float parameterValue (const juce::String& id) const;
    juce::String parameterText (const juce::String& id) const;

    //==============================================================================
    juce::MemoryBlock state();
    void setState (const juce::MemoryBlock& block);

    //==============================================================================
    /** The plug-in's editor as the format wrapper offers it to a host, or nullptr. The
        caller owns it and deletes it before it deletes this plug-in, as a host does.
    */
    std::unique_ptr<juce::AudioProcessorEditor> createEditor();

private:
    juce::AudioProcessorParameter& requireParameter (const juce::String& id) const;

    std::unique_ptr<juce::AudioPluginInstance> pluginInstance;
    const PluginFormatKind formatKind;
    const juce::PluginDescription pluginDescription;
    juce::MidiBuffer noMidi;

    JUCE_DECLARE_NON_COPYABLE (HostedPlugin)
};
} // namespace qb4t7::host
