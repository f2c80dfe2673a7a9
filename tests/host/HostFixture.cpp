// QB4T7 — dynamics compressor plug-in by Ostrevane. GPL-3.0-or-later.
#include "HostFixture.h"
#include "SourcePaths.h"

#include <cstdlib>

namespace qb4t7::host
{
namespace
{
    /** The bundle under test: the build's own, unless the environment names another one,
        e.g. the copy a package installs (QB4T7_VST3_UNDER_TEST, QB4T7_LV2_UNDER_TEST).
    */
    juce::File bundleUnderTest (const char* const environmentVariable, const char* const builtBundle)
    {
        const auto* const named = std::getenv (environmentVariable);

        if (named == nullptr || *named == 0)
            return juce::File (builtBundle);

        // A relative name resolves against the working directory, so a package's bundle can be
        // given as a relative path such as "pkg/QB4T7.lv2".
        return juce::File::getCurrentWorkingDirectory().getChildFile (juce::String::fromUTF8 (named));
    }

    juce::File vst3Bundle() { return bundleUnderTest ("QB4T7_VST3_UNDER_TEST", qb4t7::paths::vst3Bundle); }
    juce::File lv2Bundle() { return bundleUnderTest ("QB4T7_LV2_UNDER_TEST", qb4t7::paths::lv2Bundle); }
} // namespace

juce::String HostFixture::pluginLocation (const PluginFormatKind kind)
{
    if (kind == PluginFormatKind::vst3)
        return vst3Bundle().getFullPathName();

    // LV2 is loaded by URI, not by path; the host finds it among the folders that sharedHost
    // added.
    return QB4T7_HOST_LV2_URI;
}

namespace
{
    // The host lives in a function-local static so that sharedHost and shutDownSharedHost reach
    // the same object; it is built on first use.
    std::unique_ptr<PluginHost>& sharedHostSlot()
    {
        static std::unique_ptr<PluginHost> host;
        return host;
    }
} // namespace

PluginHost& HostFixture::sharedHost()
{
    // Building the LV2 world reads every bundle on the system: do it once per process.
    auto& host = sharedHostSlot();

    if (host == nullptr)
    {
        host = std::make_unique<PluginHost>();
        // The bundle's parent folder is added so that the LV2 world discovers the bundle under
        // test, including one named by the environment.
        host->addLv2Folder (lv2Bundle().getParentDirectory());
    }

    return *host;
}

// After this reset, a later sharedHost call would build a new host.
void HostFixture::shutDownSharedHost() { sharedHostSlot().reset(); }

std::unique_ptr<HostedPlugin> HostFixture::loadPlugin() const
{
    juce::String error;
    // load fills error on failure, and the expectation prints it; the test carries on, so callers
    // must check for null.
    auto plugin = sharedHost().load (GetParam(), pluginLocation (GetParam()), sampleRate, blockSize, error);
    EXPECT_NE (plugin, nullptr) << error;
    return plugin;
}

std::unique_ptr<HostedPlugin> HostFixture::loadPrepared (const bool doublePrecision) const
{
    auto plugin = loadPlugin();

    if (plugin != nullptr)
    {
        // A refused layout only marks the test failed; prepare still runs.
        EXPECT_TRUE (plugin->setLayout (juce::AudioChannelSet::stereo(), juce::AudioChannelSet::stereo()));
        plugin->prepare (sampleRate, blockSize, doublePrecision);
    }

    return plugin;
}

juce::File HostFixture::builtBinary (const PluginFormatKind kind)
{
    // The VST3 binary path is the x86_64 Linux one.
    if (kind == PluginFormatKind::vst3)
        return vst3Bundle().getChildFile ("Contents/x86_64-linux/QB4T7.so");

    return lv2Bundle().getChildFile ("QB4T7.so");
}

void PrintTo (const PluginFormatKind kind, std::ostream* stream)
{
    *stream << formatName (kind);
}

std::string formatTestName (const ::testing::TestParamInfo<PluginFormatKind>& info)
{
    return formatName (info.param).toStdString();
}
} // namespace qb4t7::host
