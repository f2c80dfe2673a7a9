// QB4T7 — dynamics compressor plug-in by Ostrevane. GPL-3.0-or-later.
// The plug-in's state as a host stores it: through the format wrapper, into a second instance.
#include "HostFixture.h"
#include "StateBlocks.h"
#include "WrappedState.h"

#include <juce_audio_basics/juce_audio_basics.h>

namespace qb4t7::host
{
namespace
{
    // One parameter change applied by the tests: the plug-in's own parameter ID, as
    // HostedPlugin::setParameter looks it up, and the normalised value in 0..1 to set it to.
    struct Setting
    {
        const char* id;
        float normalisedValue;
    };

    // Every parameter away from its default.
    const Setting changedSettings[] = {
        { "Input", 0.51f },
        { "Output", 0.25f },
        { "Deep", 1.0f },
        { "Relaxed", 1.0f },
        { "DualMono", 1.0f },
        { "Negative", 1.0f },
        { "Mix", 0.375f },
        { "MeterType", 0.0f },
        { "Bypass", 1.0f },
    };
} // namespace

// Each TEST_P here runs once per format listed in the instantiation at the end. GetParam() tells
// WrappedState which host container to unwrap.
class State : public HostFixture
{
protected:
    /** JUCE's LV2 host hands parameter changes to the plug-in only inside a processing call. */
    static void processOneBlock (HostedPlugin& plugin)
    {
        // A silent block with as many channels as the plug-in's larger bus, which process()
        // asserts. Clearing it keeps uninitialised samples out of the plug-in.
        juce::AudioBuffer<float> buffer (plugin.numBufferChannels(), blockSize);
        buffer.clear();
        plugin.process (buffer);
    }
};

// An untouched instance's block, unwrapped from the format's container, must equal the framed
// fresh document byte for byte. The separate size check reports a length change on its own line.
TEST_P (State, FreshBlockReachesTheHostUnchanged)
{
    const auto plugin = loadPrepared();
    ASSERT_NE (plugin, nullptr);

    const auto block = WrappedState::pluginBlock (GetParam(), plugin->state());
    const auto expected = StateBlocks::frame (StateBlocks::freshDocument);

    EXPECT_EQ (block.getSize(), 212u);
    EXPECT_EQ (block, expected) << block.toString();
}

TEST_P (State, HostSetNormalisedValueIsInTheState)
{
    const auto plugin = loadPrepared();
    ASSERT_NE (plugin, nullptr);

    // The value is set and then a block is processed, so that the LV2 host passes the change on.
    // Without the block, the state read below could still hold the old value.
    plugin->setParameter ("Input", 0.51f);
    processOneBlock (*plugin);

    // 0.51 of the travel is +0.4 dB on the 0.1 grid, stored as the single-precision 0.51.
    EXPECT_NEAR (plugin->parameterValue ("Input"), 0.51f, 1.0e-6f);

    // LV2 ports give text in their own terms (setParameterFromText takes the plain value), so the
    // dB text is checked for VST3 only.
    if (GetParam() == PluginFormatKind::vst3)
    {
        EXPECT_EQ (plugin->parameterText ("Input"), "0.4 dB");
    }

    const auto xml = WrappedState::xmlOf (WrappedState::pluginBlock (GetParam(), plugin->state()));
    ASSERT_NE (xml, nullptr);
    // Attributes hold the float value printed at double precision: 0.51f prints as
    // 0.5099999904632568. Output was never set, so its attribute keeps the stored
    // 0.699999988079071.
    EXPECT_EQ (xml->getStringAttribute ("Input"), "0.5099999904632568");
    EXPECT_EQ (xml->getStringAttribute ("Output"), "0.699999988079071");
}

TEST_P (State, RoundTripCarriesEveryParameterIntoASecondInstance)
{
    const auto source = loadPrepared();
    ASSERT_NE (source, nullptr);

    // All parameters change before a single processing call, which delivers every change to LV2 at
    // once.
    for (const auto& setting : changedSettings)
        source->setParameter (setting.id, setting.normalisedValue);

    processOneBlock (*source);
    const auto saved = source->state();

    const auto target = loadPrepared();
    ASSERT_NE (target, nullptr);
    // The saved host state is loaded as a host loads a project. The block after it lets LV2
    // parameter changes reach the second instance.
    target->setState (saved);
    processOneBlock (*target);

    for (const auto& setting : changedSettings)
    {
        SCOPED_TRACE (setting.id);
        EXPECT_NEAR (source->parameterValue (setting.id), setting.normalisedValue, 1.0e-6f);
        EXPECT_NEAR (target->parameterValue (setting.id), setting.normalisedValue, 1.0e-6f);
        // Text is compared across the two instances rather than with fixed strings, so the check
        // holds for either format's wording.
        EXPECT_EQ (target->parameterText (setting.id), source->parameterText (setting.id));
    }

    // Saving the loaded instance again must give the same plug-in block, so nothing is dropped or
    // altered by a second save.
    EXPECT_EQ (WrappedState::pluginBlock (GetParam(), target->state()), WrappedState::pluginBlock (GetParam(), saved));
}

TEST_P (State, FreshStateLoadedIntoAChangedInstanceRestoresTheDefaults)
{
    const auto fresh = loadPrepared();
    const auto changed = loadPrepared();
    ASSERT_NE (fresh, nullptr);
    ASSERT_NE (changed, nullptr);

    for (const auto& setting : changedSettings)
        changed->setParameter (setting.id, setting.normalisedValue);

    processOneBlock (*changed);
    // Loading a fresh state must overwrite every changed value rather than merge with it. The loop
    // below checks all of the plug-in's own parameters, without the wrapper's bypass, against
    // their defaults.
    changed->setState (fresh->state());
    processOneBlock (*changed);

    for (auto* const parameter : changed->pluginParameters())
    {
        SCOPED_TRACE (parameter->getName (64));
        EXPECT_NEAR (parameter->getValue(), parameter->getDefaultValue(), 1.0e-6f);
    }
}

TEST_P (State, ALargeBlockUnderTheLimitLoadsAndALargerOneChangesNothing)
{
    // A crafted block of tens of thousands of attributes once froze the host's message
    // thread while it was read. Up to 64 KiB is read in one pass; a larger block is refused.
    const auto plugin = loadPrepared();
    ASSERT_NE (plugin, nullptr);
    // This instance's own host state is the container that each crafted block is wrapped into, so
    // only the plug-in block differs from what the format saves.
    const auto hostState = plugin->state();

    // A block padded to just under 64 KiB that carries three attributes; the assertion checks that
    // it is not over the limit.
    const auto largest = StateBlocks::padded (64 * 1024 - 4, R"(Input="1.0" Mix="0.25" Deep="1")");
    ASSERT_LE (largest.getSize(), 64u * 1024u);
    plugin->setState (WrappedState::withPluginBlock (GetParam(), hostState, largest));
    processOneBlock (*plugin);

    const auto loaded = WrappedState::xmlOf (WrappedState::pluginBlock (GetParam(), plugin->state()));
    ASSERT_NE (loaded, nullptr);
    EXPECT_EQ (loaded->getStringAttribute ("Input"), "1.0");
    EXPECT_EQ (loaded->getStringAttribute ("Mix"), "0.25");
    EXPECT_EQ (loaded->getStringAttribute ("Deep"), "1.0");
    // Output is absent from the crafted block, so it keeps the value a fresh instance stores.
    EXPECT_EQ (loaded->getStringAttribute ("Output"), "0.699999988079071");

    const auto before = WrappedState::pluginBlock (GetParam(), plugin->state());

    // One byte over the limit and 1 MiB: each must leave the stored block exactly as before, so
    // Input must not become 0.
    for (const auto& larger : { StateBlocks::padded (64 * 1024 + 1, R"(Input="0.0")"), StateBlocks::padded (1024 * 1024, R"(Input="0.0")") })
    {
        plugin->setState (WrappedState::withPluginBlock (GetParam(), hostState, larger));
        processOneBlock (*plugin);
        EXPECT_EQ (WrappedState::pluginBlock (GetParam(), plugin->state()), before) << larger.getSize() << " bytes";
    }
}

// formatTestName names each instantiation, so a failure shows which format it came from.
INSTANTIATE_TEST_SUITE_P (BuiltPlugin,
                          State,
                          ::testing::Values (PluginFormatKind::vst3, PluginFormatKind::lv2),
                          formatTestName);
} // namespace qb4t7::host
