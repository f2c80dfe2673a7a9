// QB4T7 — dynamics compressor plug-in by Ostrevane. GPL-3.0-or-later.
// The project's own LV2 bundle loaded through JUCE's LV2 hosting code, which hosts
// control ports as parameters: defaults, layouts and a saved session as a DAW sees them.
#include "PluginHost.h"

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
        { instance.addLv2Folder (juce::File (QB4T7_OWN_LV2_BUNDLE).getParentDirectory()); return true; }();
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
} // namespace qb4t7::lv2test

int main (int argc, char** argv)
{
    ::testing::InitGoogleTest (&argc, argv);
    const juce::ScopedJuceInitialiser_GUI juceInitialiser;
    return RUN_ALL_TESTS();
}
