// QB4T7 — dynamics compressor plug-in by Ostrevane. GPL-3.0-or-later.
// The project's own LV2 bundle loaded through JUCE's LV2 hosting code, which hosts
// control ports as parameters: defaults, layouts and a saved session as a DAW sees them.
#include "PluginHost.h"
#include "SourcePaths.h"

#include <juce_events/juce_events.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

namespace qb4t7::lv2test
{
namespace
{
    const juce::String stereoUri = QB4T7_LV2_URI;
    const juce::String monoUri = stereoUri + "/mono";

    host::PluginHost& pluginHost()
    {
        static host::PluginHost instance;
        static const auto added = []
        { instance.addLv2Folder (juce::File (qb4t7::paths::lv2Bundle).getParentDirectory()); return true; }();
        juce::ignoreUnused (added);
        return instance;
    }

    std::unique_ptr<host::HostedPlugin> load (const juce::String& uri)
    {
        juce::String error;
        auto plugin = pluginHost().load (host::PluginFormatKind::lv2, uri, 48000.0, 512, error);
        EXPECT_NE (plugin, nullptr) << error;
        return plugin;
    }

    /** The plug-in's own state block inside the session JUCE's LV2 host saved for it. */
    juce::String savedAttribute (const juce::MemoryBlock& session, const juce::String& name)
    {
        const auto turtle = session.toString();
        const auto start = turtle.indexOf ("#state> \"\"\"");
        const auto end = turtle.indexOf (start + 11, "\"\"\"");

        if (start < 0 || end < 0)
            return {};

        juce::MemoryOutputStream block;
        juce::Base64::convertFromBase64 (block, turtle.substring (start + 11, end).removeCharacters ("\n"));
        const auto xml = juce::AudioProcessor::getXmlFromBinary (block.getData(), static_cast<int> (block.getDataSize()));
        return xml != nullptr ? xml->getStringAttribute (name) : juce::String();
    }
} // namespace

TEST (Lv2InJuceHost, ControlPortsAreParametersThatReadTheirDefaultsAndReloadTheirValues)
{
    // Normalised values: Input -8 dB and Output +8 dB on -20 ... 20, Mix 100 %, GR.
    const std::pair<const char*, float> defaults[] = {
        { "Input", 0.3f },
        { "Output", 0.7f },
        { "Deep", 0.0f },
        { "Relaxed", 0.0f },
        { "DualMono", 0.0f },
        { "Negative", 0.0f },
        { "Mix", 1.0f },
        { "MeterType", 1.0f },
        { "Bypass", 0.0f },
    };

    for (const auto& [uri, channels] : { std::pair { monoUri, 1 }, std::pair { stereoUri, 2 } })
    {
        SCOPED_TRACE (uri);
        juce::MemoryBlock session;

        {
            const auto plugin = load (uri);
            ASSERT_NE (plugin, nullptr);
            EXPECT_EQ (plugin->numInputChannels(), channels);
            EXPECT_EQ (plugin->numOutputChannels(), channels);
            EXPECT_EQ (plugin->pluginParameters().size(), std::size (defaults));

            for (const auto& [id, value] : defaults)
            {
                ASSERT_NE (plugin->findParameter (id), nullptr) << id;
                EXPECT_NEAR (plugin->parameterValue (id), value, 1.0e-6f) << id;
            }

            plugin->prepare (48000.0, 512);
            plugin->setParameter ("Input", 0.75f); // +10 dB
            plugin->setParameter ("Deep", 1.0f);
            juce::AudioBuffer<float> buffer (channels, 512);
            buffer.clear();
            plugin->process (buffer);
            session = plugin->state();
            plugin->release();
        }

        const auto reloaded = load (uri);
        ASSERT_NE (reloaded, nullptr);
        reloaded->setState (session);
        EXPECT_NEAR (reloaded->parameterValue ("Input"), 0.75f, 1.0e-6f);
        EXPECT_NEAR (reloaded->parameterValue ("Deep"), 1.0f, 1.0e-6f);
        EXPECT_NEAR (reloaded->parameterValue ("Output"), 0.7f, 1.0e-6f);
    }
}

TEST (Lv2InJuceHost, ASessionSavedWithTheEarlierLv2StillLoads)
{
    // Earlier builds used the framework's LV2 wrapper, which stored the same state block as
    // the framework's base64 text under a property of its own.
    juce::XmlElement xml ("OstrevaneQB4T7");
    xml.setAttribute ("Input", 0.25);
    xml.setAttribute ("Negative", 1.0);
    juce::MemoryBlock block;
    juce::AudioProcessor::copyXmlToBinary (xml, block);

    const auto turtle = "<" + stereoUri + "/savedState>\n\ta pset:Preset ;\n\tlv2:appliesTo <" + stereoUri
                        + "> ;\n\tstate:state [\n\t\t<" + stereoUri + ":StateString> \"" + block.toBase64Encoding() + "\"\n\t] .\n";

    const auto plugin = load (stereoUri);
    ASSERT_NE (plugin, nullptr);
    plugin->setState ({ turtle.toRawUTF8(), turtle.getNumBytesAsUTF8() });

    const auto session = plugin->state();
    EXPECT_EQ (savedAttribute (session, "Input"), "0.25");
    EXPECT_EQ (savedAttribute (session, "Negative"), "1.0");
    EXPECT_EQ (savedAttribute (session, "Output"), "0.699999988079071"); // untouched: its default
}
} // namespace qb4t7::lv2test

int main (int argc, char** argv)
{
    ::testing::InitGoogleTest (&argc, argv);
    const juce::ScopedJuceInitialiser_GUI juceInitialiser;
    return RUN_ALL_TESTS();
}
