// QB4T7 — dynamics compressor plug-in by Ostrevane. GPL-3.0-or-later.
#include "WrappedState.h"

namespace qb4t7::host
{
namespace
{
    juce::MemoryBlock fromJuceBase64 (const juce::String& text)
    {
        juce::MemoryBlock decoded;

        if (! decoded.fromBase64Encoding (text.trim()))
            return {};

        return decoded;
    }

    juce::MemoryBlock vst3ComponentState (const juce::MemoryBlock& hostState)
    {
        const auto xml = juce::AudioProcessor::getXmlFromBinary (hostState.getData(), static_cast<int> (hostState.getSize()));

        if (xml == nullptr)
            return {};

        if (const auto* const component = xml->getChildByName ("IComponent"))
            return fromJuceBase64 (component->getAllSubText());

        return {};
    }

    juce::MemoryBlock lv2StateProperty (const juce::MemoryBlock& hostState)
    {
        // The JUCE LV2 client saves its state as one string property, "<plugin URI>:StateString".
        const auto turtle = hostState.toString();
        const auto property = turtle.fromFirstOccurrenceOf (":StateString>", false, false);
        const auto quoted = property.fromFirstOccurrenceOf ("\"", false, false).upToFirstOccurrenceOf ("\"", false, false);
        return fromJuceBase64 (quoted);
    }

    /** The block at the start of a longer run of bytes, cut to its own length field. */
    juce::MemoryBlock leadingBlock (const juce::MemoryBlock& bytes)
    {
        constexpr size_t headerSize = 8;

        if (bytes.getSize() <= headerSize || bytes.getBitRange (0, 32) != 0x21324356) // "VC2!"
            return {};

        const auto textLength = static_cast<size_t> (bytes.getBitRange (32, 32));
        const auto blockSize = headerSize + textLength + 1;

        if (blockSize > bytes.getSize())
            return {};

        return { bytes.getData(), blockSize };
    }
} // namespace

juce::MemoryBlock WrappedState::pluginBlock (const PluginFormatKind kind, const juce::MemoryBlock& hostState)
{
    return leadingBlock (kind == PluginFormatKind::vst3 ? vst3ComponentState (hostState)
                                                        : lv2StateProperty (hostState));
}

std::unique_ptr<juce::XmlElement> WrappedState::xmlOf (const juce::MemoryBlock& pluginBlock)
{
    return juce::AudioProcessor::getXmlFromBinary (pluginBlock.getData(), static_cast<int> (pluginBlock.getSize()));
}
} // namespace qb4t7::host
