// QB4T7 — dynamics compressor plug-in by Ostrevane. GPL-3.0-or-later.
// What a host sees of the built plug-in before any audio runs: its identity, its parameters
// and the bus layouts it takes.
#include "ExpectedAssertions.h"
#include "HostFixture.h"
#include "StateBlocks.h"
#include "WrappedState.h"

#include <cmath>
#include <limits>

namespace qb4t7::host
{
namespace
{
    struct ParameterCase
    {
        const char* id;
        float defaultValue; // normalised
        const char* vst3Text; // the plug-in's own value text
        const char* lv2Text; // LV2 carries no value-to-text: hosts show the plain value or the scale point
    };

    // In the plug-in's creation order.
    const ParameterCase parameterCases[] = {
        { "Input", 0.3f, "-8.0 dB", "-8" },
        { "Output", 0.7f, "8.0 dB", "8" },
        { "Deep", 0.0f, "Off", "Off" },
        { "Relaxed", 0.0f, "Off", "Off" },
        { "DualMono", 0.0f, "Off", "Off" },
        { "Negative", 0.0f, "Off", "Off" },
        { "Mix", 1.0f, "100.0 dB", "100" },
        { "MeterType", 1.0f, "GR", "GR" },
        { "Bypass", 0.0f, "Off", "Off" },
    };

    struct LayoutCase
    {
        const char* name;
        juce::AudioChannelSet input, output;
        bool acceptedByVst3, acceptedByLv2;
    };

    // An LV2 plug-in declares fixed ports: the LV2 under test is the bundle's stereo plug-in
    // (the mono one is a plug-in of its own), so through it only stereo to stereo can be had.
    const LayoutCase layoutCases[] = {
        { "mono to mono", juce::AudioChannelSet::mono(), juce::AudioChannelSet::mono(), true, false },
        { "stereo to stereo", juce::AudioChannelSet::stereo(), juce::AudioChannelSet::stereo(), true, true },
        { "mono to stereo", juce::AudioChannelSet::mono(), juce::AudioChannelSet::stereo(), false, false },
        { "stereo to mono", juce::AudioChannelSet::stereo(), juce::AudioChannelSet::mono(), false, false },
        { "5.0 to 5.0", juce::AudioChannelSet::create5point0(), juce::AudioChannelSet::create5point0(), false, false },
        { "stereo to 5.0", juce::AudioChannelSet::stereo(), juce::AudioChannelSet::create5point0(), false, false },
    };
} // namespace

class Identity : public HostFixture
{
};

TEST_P (Identity, NameAndManufacturerAreTheBuiltOnes)
{
    const auto plugin = loadPlugin();
    ASSERT_NE (plugin, nullptr);

    // The LV2 bundle holds a mono and a stereo plug-in, named apart; the stereo one is loaded.
    const juce::String name = GetParam() == PluginFormatKind::vst3 ? "QB4T7" : "QB4T7 Stereo";
    EXPECT_EQ (plugin->instance().getName(), name);
    EXPECT_EQ (plugin->description().name, name);
    EXPECT_EQ (plugin->description().manufacturerName, "Ostrevane");
    EXPECT_FALSE (plugin->description().isInstrument);
    EXPECT_FALSE (plugin->instance().acceptsMidi());
    EXPECT_FALSE (plugin->instance().producesMidi());
    EXPECT_EQ (plugin->instance().getLatencySamples(), 0);
    EXPECT_EQ (plugin->instance().getTailLengthSeconds(), 0.0);
}

TEST_P (Identity, TheLoadedBinaryIsTheBuiltOne)
{
    // An installed copy (e.g. in ~/.lv2 or ~/.vst3) must not stand in for the build under test.
    const auto plugin = loadPlugin();
    ASSERT_NE (plugin, nullptr);

    const auto mappedFiles = juce::File ("/proc/self/maps").loadFileAsString();
    const auto built = builtBinary (GetParam());
    ASSERT_TRUE (built.existsAsFile()) << built.getFullPathName();
    EXPECT_TRUE (mappedFiles.contains (built.getFullPathName())) << built.getFullPathName() << " is not loaded";

    const auto userCopy = juce::File::getSpecialLocation (juce::File::userHomeDirectory)
                              .getChildFile (GetParam() == PluginFormatKind::vst3 ? ".vst3/QB4T7.vst3" : ".lv2/QB4T7.lv2");
    EXPECT_FALSE (mappedFiles.contains (userCopy.getFullPathName()));
}

TEST_P (Identity, DoublePrecisionIsOfferedWhereTheFormatCarriesIt)
{
    const auto plugin = loadPlugin();
    ASSERT_NE (plugin, nullptr);

    // LV2 audio ports carry single precision only.
    EXPECT_EQ (plugin->instance().supportsDoublePrecisionProcessing(), GetParam() == PluginFormatKind::vst3);
}

TEST_P (Identity, NineParametersWithIdsNamesDefaultsAndTextsInCreationOrder)
{
    const auto plugin = loadPlugin();
    ASSERT_NE (plugin, nullptr);

    const auto parameters = plugin->pluginParameters();
    ASSERT_EQ (parameters.size(), std::size (parameterCases));

    for (size_t index = 0; index < parameters.size(); ++index)
    {
        const auto& expected = parameterCases[index];

        // VST3 carries the plug-in's parameter order; through LV2 each is looked up by its ID,
        // which is its control port's symbol.
        const auto* const parameter = GetParam() == PluginFormatKind::vst3
                                          ? parameters[index]
                                          : plugin->findParameter (plugin->hostParameterId (expected.id));
        ASSERT_NE (parameter, nullptr) << expected.id;
        SCOPED_TRACE (expected.id);

        const auto* const withId = dynamic_cast<const juce::HostedAudioProcessorParameter*> (parameter);
        ASSERT_NE (withId, nullptr);
        EXPECT_EQ (withId->getParameterID(), plugin->hostParameterId (expected.id));
        EXPECT_EQ (parameter->getName (64), expected.id);
        EXPECT_TRUE (parameter->isAutomatable());
        EXPECT_NEAR (parameter->getDefaultValue(), expected.defaultValue, 1.0e-6f);
        EXPECT_NEAR (parameter->getValue(), expected.defaultValue, 1.0e-6f);

        const auto expectedText = GetParam() == PluginFormatKind::vst3 ? expected.vst3Text : expected.lv2Text;
        EXPECT_EQ (parameter->getCurrentValueAsText(), expectedText);
    }
}

TEST_P (Identity, TypedTextsReachThePluginsTextToValue)
{
    if (GetParam() != PluginFormatKind::vst3)
        GTEST_SKIP() << "LV2 carries no text-to-value: its hosts parse numbers themselves";

    const auto plugin = loadPlugin();
    ASSERT_NE (plugin, nullptr);

    struct TextCase
    {
        const char* id;
        const char* text;
        float normalised;
    };

    const TextCase cases[] = {
        { "Output", "-3.5 dB", 0.4125f },
        { "Input", "50", 1.0f }, // clamped to +20 dB
        { "Input", "abc", 0.5f }, // no number reads as 0 dB
        { "Mix", "37.5", 0.375f },
        { "MeterType", "GR", 1.0f },
        { "MeterType", "OUT", 0.0f },
        { "Deep", "yes", 1.0f },
        { "Deep", "0", 0.0f },
    };

    for (const auto& textCase : cases)
    {
        SCOPED_TRACE (juce::String (textCase.id) + " \"" + textCase.text + "\"");
        const auto* const parameter = plugin->findParameter (textCase.id);
        ASSERT_NE (parameter, nullptr);
        EXPECT_NEAR (parameter->getValueForText (textCase.text), textCase.normalised, 1.0e-6f);
    }
}

TEST_P (Identity, ANaNFromTheHostTurnsASwitchOff)
{
    // The framework's switch kept a host's NaN, and the VST3 host read it back as the
    // switch's value whenever it refreshed its parameters from the plug-in (after a state
    // load, for one). Both hosts keep what they wrote in a cache of their own until then.
    // On purpose, the NaN trips the framework's assertion on a value outside 0 to 1 in a
    // Debug build (juce_NormalisableRange.h, in the LV2 host's parameter): hosts do send NaN.
    const test::ExpectedAssertions hostsSendNaN;
    const auto plugin = loadPrepared();
    ASSERT_NE (plugin, nullptr);
    const auto onlyInput = WrappedState::withPluginBlock (GetParam(), plugin->state(), StateBlocks::withAttributes (R"(Input="0.5")"));

    for (const auto* id : { "Deep", "Relaxed", "DualMono", "Negative", "Bypass" })
    {
        SCOPED_TRACE (id);
        plugin->setParameter (id, 1.0f);
        plugin->setParameter (id, std::numeric_limits<float>::quiet_NaN());
        plugin->setState (onlyInput);

        juce::AudioBuffer<float> buffer (plugin->numBufferChannels(), blockSize);
        buffer.clear();
        plugin->process (buffer);

        if (GetParam() == PluginFormatKind::vst3)
        {
            EXPECT_EQ (plugin->parameterValue (id), 0.0f);
        }

        const auto xml = WrappedState::xmlOf (WrappedState::pluginBlock (GetParam(), plugin->state()));
        ASSERT_NE (xml, nullptr);
        EXPECT_EQ (xml->getStringAttribute (id), "0.0");
    }
}

TEST_P (Identity, BusLayoutsAreAcceptedOrRefusedAsDeclared)
{
    const auto plugin = loadPlugin();
    ASSERT_NE (plugin, nullptr);

    for (const auto& layout : layoutCases)
    {
        SCOPED_TRACE (layout.name);
        const auto expected = GetParam() == PluginFormatKind::vst3 ? layout.acceptedByVst3 : layout.acceptedByLv2;

        EXPECT_EQ (plugin->supportsLayout (layout.input, layout.output), expected);
        EXPECT_EQ (plugin->setLayout (layout.input, layout.output), expected);

        if (expected)
        {
            EXPECT_EQ (plugin->numInputChannels(), layout.input.size());
            EXPECT_EQ (plugin->numOutputChannels(), layout.output.size());
        }
    }
}

INSTANTIATE_TEST_SUITE_P (BuiltPlugin,
                          Identity,
                          ::testing::Values (PluginFormatKind::vst3, PluginFormatKind::lv2),
                          formatTestName);
} // namespace qb4t7::host
