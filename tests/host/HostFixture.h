// QB4T7 — dynamics compressor plug-in by Ostrevane. GPL-3.0-or-later.
#pragma once

#include "HostedPlugin.h"
#include "PluginFormatKind.h"
#include "PluginHost.h"

#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <string>

namespace qb4t7::host
{
/** Runs each test once per format: the built VST3 and the built LV2, loaded by path and
    by URI through one host per test process. The environment variables QB4T7_VST3_UNDER_TEST
    (a .vst3 bundle) and QB4T7_LV2_UNDER_TEST (a .lv2 bundle) point the tests at other copies,
    such as those a package installs.
*/
class HostFixture : public ::testing::TestWithParam<PluginFormatKind>
{
public:
    static constexpr double sampleRate = 48000.0;
    static constexpr int blockSize = 512;

    /** The bundle path (VST3) or URI (LV2) the host loads for a format. */
    static juce::String pluginLocation (PluginFormatKind kind);

    /** The shared library inside the bundle under test of a format. */
    static juce::File builtBinary (PluginFormatKind kind);

    /** A fresh instance of the built plug-in in the format under test; fails the test
        when it does not load.
    */
    std::unique_ptr<HostedPlugin> loadPlugin() const;

    /** A fresh instance, prepared for stereo in and out at 48 kHz. */
    std::unique_ptr<HostedPlugin> loadPrepared (bool doublePrecision = false) const;

    static PluginHost& sharedHost();

    /** Deletes the shared host while JUCE is still initialised. */
    static void shutDownSharedHost();
};

/** Prints the format in test names and messages. */
void PrintTo (PluginFormatKind kind, std::ostream* stream);

/** Names the instantiations "VST3" and "LV2" in test names. */
std::string formatTestName (const ::testing::TestParamInfo<PluginFormatKind>& info);
} // namespace qb4t7::host
