// QB4T7 — dynamics compressor plug-in by Ostrevane. GPL-3.0-or-later.
#include "WrappedState.h"

#include <cstring>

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

    /** Where the state block's base64 text lies in the Turtle preset JUCE's LV2 host saves:
        the plug-in stores it as one chunk property, "<plugin URI>#state", which the preset
        writes as a triple-quoted base64 literal. Start and end are -1 when it is not there.
    */
    juce::Range<int> lv2StateText (const juce::String& turtle)
    {
        constexpr auto opening = "#state> \"\"\"";
        const auto property = turtle.indexOf (opening);
        const auto start = property < 0 ? -1 : property + static_cast<int> (std::strlen (opening));
        const auto end = start < 0 ? -1 : turtle.indexOf (start, "\"\"\"");
        return end < 0 ? juce::Range<int> (-1, -1) : juce::Range<int> (start, end);
    }

    juce::MemoryBlock lv2StateProperty (const juce::MemoryBlock& hostState)
    {
        const auto turtle = hostState.toString();
        const auto text = lv2StateText (turtle);

        if (text.getStart() < 0)
            return {};

        juce::MemoryOutputStream block;
        if (! juce::Base64::convertFromBase64 (block, turtle.substring (text.getStart(), text.getEnd()).removeCharacters ("\n\r\t ")))
            return {};

        return block.getMemoryBlock();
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

juce::MemoryBlock WrappedState::withPluginBlock (const PluginFormatKind kind, const juce::MemoryBlock& hostStateOfInstance, const juce::MemoryBlock& pluginBlock)
{
    if (kind == PluginFormatKind::vst3)
    {
        auto xml = juce::AudioProcessor::getXmlFromBinary (hostStateOfInstance.getData(), static_cast<int> (hostStateOfInstance.getSize()));
        auto* const component = xml != nullptr ? xml->getChildByName ("IComponent") : nullptr;

        if (component == nullptr)
            return {};

        // The VST3 client keeps private data of its own after the plug-in's block.
        const auto componentState = fromJuceBase64 (component->getAllSubText());
        const auto ownBlockSize = leadingBlock (componentState).getSize();

        auto replaced = pluginBlock;
        replaced.append (juce::addBytesToPointer (componentState.getData(), ownBlockSize), componentState.getSize() - ownBlockSize);
        component->deleteAllTextElements();
        component->addTextElement (replaced.toBase64Encoding());

        juce::MemoryBlock result;
        juce::AudioProcessor::copyXmlToBinary (*xml, result);
        return result;
    }

    // LV2: a Turtle document whose state property is the block in base64.
    const auto turtle = hostStateOfInstance.toString();
    const auto text = lv2StateText (turtle);

    if (text.getStart() < 0)
        return {};

    const auto replaced = turtle.substring (0, text.getStart()) + juce::Base64::toBase64 (pluginBlock.getData(), pluginBlock.getSize())
                          + turtle.substring (text.getEnd());
    return { replaced.toRawUTF8(), replaced.getNumBytesAsUTF8() };
}

std::unique_ptr<juce::XmlElement> WrappedState::xmlOf (const juce::MemoryBlock& pluginBlock)
{
    return juce::AudioProcessor::getXmlFromBinary (pluginBlock.getData(), static_cast<int> (pluginBlock.getSize()));
}
} // namespace qb4t7::host
