// QB4T7 — dynamics compressor plug-in by Ostrevane. GPL-3.0-or-later.
// Audio through the built binaries: what must hold whatever the compressor's exact voicing.
#include "HostFixture.h"
#include "TestSignals.h"

namespace qb4t7::host
{
namespace
{
    struct Path
    {
        const char* name;
        int channels;
        bool doublePrecision;
    };

    const Path paths[] = {
        { "stereo float", 2, false },
        { "mono float", 1, false },
        { "stereo double", 2, true },
        { "mono double", 1, true },
    };

    const int blockSizes[] = { 1, 37, 512, 4096 };
    constexpr int largestBlock = 4096;

    juce::AudioChannelSet channelSet (const int channels)
    {
        return channels == 1 ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo();
    }

    struct PassthroughCase
    {
        const char* parameterId;
        float normalisedValue;
    };

    // Settings in which the output must equal the input sample for sample.
    const PassthroughCase passthroughCases[] = {
        { "Bypass", 1.0f },
        { "Mix", 0.0f },
    };
} // namespace

class Processing : public HostFixture
{
protected:
    /** False for paths the format cannot carry: the LV2 under test is the stereo plug-in,
        and LV2 audio ports carry single precision only.
    */
    bool formatCarries (const Path& path) const
    {
        return GetParam() == PluginFormatKind::vst3 || (path.channels == 2 && ! path.doublePrecision);
    }

    std::unique_ptr<HostedPlugin> loadFor (const Path& path, const int maximumBlockSize) const
    {
        auto plugin = loadPlugin();

        if (plugin != nullptr)
        {
            EXPECT_TRUE (plugin->setLayout (channelSet (path.channels), channelSet (path.channels)));
            plugin->prepare (sampleRate, maximumBlockSize, path.doublePrecision);
        }

        return plugin;
    }

    template <typename Sample>
    void expectFiniteOutput (const Path& path)
    {
        const auto plugin = loadFor (path, largestBlock);
        ASSERT_NE (plugin, nullptr);
        juce::Random random (1);

        for (const auto size : blockSizes)
        {
            SCOPED_TRACE (juce::String (size) + "-sample blocks");

            for (int block = 0; block < 8; ++block)
            {
                juce::AudioBuffer<Sample> buffer (path.channels, size);
                TestSignals::fillNoise (buffer, random, static_cast<Sample> (0.9));
                plugin->process (buffer);

                ASSERT_TRUE (TestSignals::allFinite (buffer));
            }
        }
    }

    template <typename Sample>
    void expectSilenceAfterTail (const Path& path)
    {
        const auto plugin = loadFor (path, blockSize);
        ASSERT_NE (plugin, nullptr);
        juce::Random random (2);
        juce::AudioBuffer<Sample> buffer (path.channels, blockSize);

        for (int block = 0; block < 100; ++block) // about a second of loud noise
        {
            TestSignals::fillNoise (buffer, random, static_cast<Sample> (0.9));
            plugin->process (buffer);
        }

        EXPECT_GT (TestSignals::peak (buffer), static_cast<Sample> (0.01)) << "the plug-in let no noise through";

        for (int block = 0; block < 300; ++block) // about three seconds of silence
        {
            buffer.clear();
            plugin->process (buffer);
        }

        EXPECT_LT (TestSignals::peak (buffer), static_cast<Sample> (1.0e-6)); // below -120 dBFS
    }

    template <typename Sample>
    void expectPassthrough (const Path& path, const PassthroughCase& setting)
    {
        const auto plugin = loadFor (path, blockSize);
        ASSERT_NE (plugin, nullptr);
        juce::Random random (3);
        juce::AudioBuffer<Sample> input (path.channels, blockSize), output (path.channels, blockSize);

        // Let the engine build up state first: the passthrough must not depend on a fresh start.
        for (int block = 0; block < 20; ++block)
        {
            TestSignals::fillNoise (output, random, static_cast<Sample> (0.9));
            plugin->process (output);
        }

        plugin->setParameter (setting.parameterId, setting.normalisedValue);

        for (int block = 0; block < 6; ++block)
        {
            TestSignals::fillNoise (input, random, static_cast<Sample> (0.9));
            output.makeCopyOf (input, true);
            plugin->process (output);

            // The host hands the change over with the first block after it.
            if (block > 0)
            {
                ASSERT_EQ (TestSignals::firstDifference (input, output), "") << "block " << block;
            }
        }
    }

    template <typename Fn>
    void forEachCarriedPath (Fn&& fn)
    {
        for (const auto& path : paths)
        {
            SCOPED_TRACE (path.name);

            if (formatCarries (path))
                fn (path);
        }
    }
};

TEST_P (Processing, OutputIsFiniteForEveryBlockSizeLayoutAndPrecision)
{
    forEachCarriedPath ([this] (const Path& path)
                        {
        if (path.doublePrecision)
            expectFiniteOutput<double> (path);
        else
            expectFiniteOutput<float> (path); });
}

TEST_P (Processing, SilenceInGivesSilenceOutAfterTheTail)
{
    forEachCarriedPath ([this] (const Path& path)
                        {
        if (path.doublePrecision)
            expectSilenceAfterTail<double> (path);
        else
            expectSilenceAfterTail<float> (path); });
}

TEST_P (Processing, BypassAndMixZeroPassTheInputThroughExactly)
{
    for (const auto& setting : passthroughCases)
    {
        SCOPED_TRACE (setting.parameterId);

        forEachCarriedPath ([this, &setting] (const Path& path)
                            {
            if (path.doublePrecision)
                expectPassthrough<double> (path, setting);
            else
                expectPassthrough<float> (path, setting); });
    }
}

TEST_P (Processing, LouderInputComesOutLessLouder)
{
    // The Input control sets the drive and, through the voicing, the ratio: gentle at the
    // default (ratio about 1.05), hard at the top of its range (ratio 3). Either way a 12 dB
    // louder noise comes out less than 12 dB louder once the detector has settled.
    struct DriveCase
    {
        float inputNormalised;
        double largestRiseDb;
    };

    const DriveCase cases[] = {
        { 0.3f, 11.8 },
        { 1.0f, 8.0 },
    };

    for (const auto& drive : cases)
    {
        SCOPED_TRACE ("Input at " + juce::String (drive.inputNormalised));
        const auto plugin = loadPrepared();
        ASSERT_NE (plugin, nullptr);
        plugin->setParameter ("Input", drive.inputNormalised);

        juce::Random random (4);
        juce::AudioBuffer<float> buffer (2, blockSize);

        const auto settledLevelDb = [&] (const float amplitude)
        {
            double sumSquares = 0.0;

            for (int block = 0; block < 200; ++block)
            {
                TestSignals::fillNoise (buffer, random, amplitude);
                plugin->process (buffer);

                if (block >= 100)
                    for (int channel = 0; channel < 2; ++channel)
                        sumSquares += juce::square (static_cast<double> (buffer.getRMSLevel (channel, 0, blockSize)));
            }

            return 10.0 * std::log10 (sumSquares);
        };

        const auto quiet = settledLevelDb (0.125f);
        const auto loud = settledLevelDb (0.5f);
        EXPECT_GT (loud - quiet, 0.0);
        EXPECT_LT (loud - quiet, drive.largestRiseDb);
    }
}

INSTANTIATE_TEST_SUITE_P (BuiltPlugin,
                          Processing,
                          ::testing::Values (PluginFormatKind::vst3, PluginFormatKind::lv2),
                          formatTestName);
} // namespace qb4t7::host
