// QB4T7 — dynamics compressor plug-in by Ostrevane. GPL-3.0-or-later.
#pragma once

#include "HostedPlugin.h"
#include "PluginFormatKind.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

namespace qb4t7::host
{
/** A minimal plug-in host on JUCE's own hosting code: it finds and instantiates
    VST3 and LV2 plug-ins the way a DAW does, from a bundle path or an LV2 URI.

    The LV2 world is built from the system folders only: a copy of a plug-in that a
    user installed into ~/.lv2 would otherwise shadow the build under test, because
    LV2 hosts take the first bundle that declares a URI. Bundles under test are added
    with addLv2Folder(). Create, use and destroy on the message thread.
*/
class PluginHost
{
public:
    PluginHost();
    ~PluginHost();

    /** Makes the LV2 bundles inside a folder (e.g. the build's LV2 artefacts) known. */
    void addLv2Folder (const juce::File& folder);

    /** Loads a plug-in: a .vst3 bundle path, or an LV2 plug-in URI. Returns nullptr and
        fills the error text on failure.
    */
    std::unique_ptr<HostedPlugin> load (PluginFormatKind kind,
                                        const juce::String& fileOrUri,
                                        double sampleRate,
                                        int blockSize,
                                        juce::String& error);

    /** The descriptions the format finds for a bundle path or URI. */
    juce::OwnedArray<juce::PluginDescription> describe (PluginFormatKind kind,
                                                        const juce::String& fileOrUri);

private:
    juce::AudioPluginFormat& format (PluginFormatKind kind);

    juce::AudioPluginFormatManager formatManager;
    juce::AudioPluginFormat* vst3Format = nullptr;
    juce::AudioPluginFormat* lv2Format = nullptr;

    JUCE_DECLARE_NON_COPYABLE (PluginHost)
};
} // namespace qb4t7::host
