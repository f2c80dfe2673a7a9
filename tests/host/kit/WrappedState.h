// QB4T7 — dynamics compressor plug-in by Ostrevane. GPL-3.0-or-later.
#pragma once

#include "PluginFormatKind.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

namespace qb4t7::host
{
/** Reads the plug-in's own state block out of the state a host stores for it.

    A host does not get the plug-in's bytes as they are: JUCE's VST3 host wraps the component
    state (the plug-in's block plus the VST3 client's private data) as JUCE base64 inside an
    XML document, and JUCE's LV2 host stores a Turtle preset whose state property holds the
    block in base64.
*/
class WrappedState
{
public:
    /** The plug-in's block inside a host state; empty when it cannot be found. For VST3 the
        client's private data follows the block: the block's own length field tells where
        the block ends.
    */
    static juce::MemoryBlock pluginBlock (PluginFormatKind kind, const juce::MemoryBlock& hostState);

    /** A host state that carries the given plug-in block instead of its own, wrapped as the
        host's own state of the same instance carries it (for VST3 with the client's private
        data kept after the block); empty when that state is not of the expected form.
    */
    static juce::MemoryBlock withPluginBlock (PluginFormatKind kind, const juce::MemoryBlock& hostStateOfInstance, const juce::MemoryBlock& pluginBlock);

    /** The XML document of a JUCE-style block ("VC2!", length, text, zero byte), or nullptr. */
    static std::unique_ptr<juce::XmlElement> xmlOf (const juce::MemoryBlock& pluginBlock);
};
} // namespace qb4t7::host
