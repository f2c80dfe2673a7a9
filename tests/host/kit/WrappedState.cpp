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

    // LV2: a Turtle document whose state property is a quoted JUCE base64 string.
    const auto turtle = hostStateOfInstance.toString();
    const auto property = turtle.indexOf (":StateString>");
    const auto open = property < 0 ? -1 : turtle.indexOfChar (property, '"');
    const auto close = open < 0 ? -1 : turtle.indexOfChar (open + 1, '"');

    if (close < 0)
        return {};

    const auto replaced = turtle.substring (0, open + 1) + pluginBlock.toBase64Encoding() + turtle.substring (close);
    return { replaced.toRawUTF8(), replaced.getNumBytesAsUTF8() };
}

std::unique_ptr<juce::XmlElement> WrappedState::xmlOf (const juce::MemoryBlock& pluginBlock)
{
    return juce::AudioProcessor::getXmlFromBinary (pluginBlock.getData(), static_cast<int> (pluginBlock.getSize()));
}
} // namespace qb4t7::host
