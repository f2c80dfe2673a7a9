// QB4T7 — dynamics compressor plug-in by Ostrevane. GPL-3.0-or-later.
// Times our built LV2 against peer LV2 compressors from Debian, all loaded through JUCE's LV2
// hosting in one run: same stereo noise, 48 kHz, 512-sample blocks, every plug-in set so that
// it compresses. Prints a markdown table of the median cost per stereo frame.
#include "PluginHost.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_events/juce_events.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <iostream>
#include <memory>
#include <vector>

namespace
{
using qb4t7::host::HostedPlugin;
using qb4t7::host::PluginFormatKind;
using qb4t7::host::PluginHost;

constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;
constexpr int numChannels = 2;
constexpr int settleBlocks = 8;
constexpr int warmUpBlocks = 400;

struct Setting
{
    const char* id; // port symbol, or our parameter ID
    const char* text; // plain value, as the host sets it
};

struct Subject
{
    juce::String label;
    juce::String uri;
    std::vector<Setting> settings;
};

// Every peer at a -30 dB threshold, ratio 8:1 (x42 darc: its full ratio), 10 ms attack, 80 ms
// release and no make-up gain, so that the noise below (peaks at -6 dBFS, RMS about -17 dBFS)
// is compressed all the time. Ours compresses at its defaults: Input -8 dB drives the
// detector well above its threshold, Output +8 dB, Mix 100 %.
std::vector<Subject> subjects (const juce::String& ourUri)
{
    return {
        { "QB4T7 (defaults)", ourUri, {} },
        { "ZamCompX2",
          "urn:zamaudio:ZamCompX2",
          { { "thr", "-30" }, { "rat", "8" }, { "att", "10" }, { "rel", "80" }, { "kn", "0" }, { "mak", "0" } } },
        { "Calf Compressor",
          "http://calf.sourceforge.net/plugins/Compressor",
          { { "threshold", "0.0316228" }, { "ratio", "8" }, { "attack", "10" }, { "release", "80" }, { "makeup", "1" }, { "knee", "1" } } },
        { "LSP Compressor Stereo",
          "http://lsp-plug.in/plugins/lv2/compressor_stereo",
          { { "al", "0.0316228" }, { "cr", "8" }, { "at", "10" }, { "rt", "80" }, { "mk", "1" } } },
        { "x42 darc stereo",
          "http://gareus.org/oss/lv2/darc#stereo",
          { { "threshold", "-30" }, { "Ratio", "1" }, { "attack", "0.01" }, { "release", "0.08" }, { "inputgain", "0" } } },
    };
}

struct Loaded
{
    const Subject* subject = nullptr;
    std::unique_ptr<HostedPlugin> plugin;
    std::vector<double> repetitionNsPerFrame;
    double levelRiseDb = 0.0;
};

/** Stereo white noise, uniform in [-0.5, 0.5), the same for every plug-in. */
juce::AudioBuffer<float> makeNoise (const int numBlocks, const float gain)
{
    juce::AudioBuffer<float> noise (numChannels, numBlocks * blockSize);
    juce::Random random (0x51623437);

    for (int channel = 0; channel < numChannels; ++channel)
        for (int index = 0; index < noise.getNumSamples(); ++index)
            noise.setSample (channel, index, gain * (random.nextFloat() - 0.5f));

    return noise;
}

/** Processes the source block by block and returns the time spent inside the plug-in. */
double processAll (HostedPlugin& plugin, const juce::AudioBuffer<float>& source, const int numBlocks, double* outputSumSquares = nullptr)
{
    // Extra input channels (a peer's side-chain input) stay silent.
    juce::AudioBuffer<float> block (juce::jmax (numChannels, plugin.numBufferChannels()), blockSize);
    block.clear();
    const auto sourceBlocks = source.getNumSamples() / blockSize;
    std::chrono::steady_clock::duration spent {};

    for (int index = 0; index < numBlocks; ++index)
    {
        const auto offset = (index % sourceBlocks) * blockSize;

        for (int channel = 0; channel < numChannels; ++channel)
            block.copyFrom (channel, 0, source, channel, offset, blockSize);

        const auto start = std::chrono::steady_clock::now();
        plugin.process (block);
        spent += std::chrono::steady_clock::now() - start;

        if (outputSumSquares != nullptr)
            for (int channel = 0; channel < numChannels; ++channel)
                for (int sample = 0; sample < blockSize; ++sample)
                    *outputSumSquares += juce::square (static_cast<double> (block.getSample (channel, sample)));
    }

    return static_cast<double> (std::chrono::duration_cast<std::chrono::nanoseconds> (spent).count());
}

/** How many dB the output level rises when the input rises by 12 dB: 12 for a plug-in that
    does not compress, less for one that does.
*/
double levelRiseFor12Db (HostedPlugin& plugin, const juce::AudioBuffer<float>& quiet, const juce::AudioBuffer<float>& loud)
{
    constexpr int measuredBlocks = 200;
    const auto level = [&] (const juce::AudioBuffer<float>& source)
    {
        processAll (plugin, source, measuredBlocks); // settle the detector at this level
        double sumSquares = 0.0;
        processAll (plugin, source, measuredBlocks, &sumSquares);
        return 10.0 * std::log10 (sumSquares / (measuredBlocks * blockSize * numChannels));
    };

    const auto quietDb = level (quiet);
    const auto loudDb = level (loud);
    return loudDb - quietDb;
}

double median (std::vector<double> values)
{
    std::sort (values.begin(), values.end());
    const auto middle = values.size() / 2;
    return values.size() % 2 == 1 ? values[middle] : 0.5 * (values[middle - 1] + values[middle]);
}

int run (const juce::StringArray& args)
{
    auto lv2Folder = juce::File (QB4T7_PEER_BENCH_LV2_BUNDLE).getParentDirectory();
    auto repetitions = 9;
    auto blocksPerRepetition = 1000;

    for (int index = 0; index < args.size(); ++index)
    {
        const auto& arg = args[index];
        const auto next = index + 1 < args.size() ? args[index + 1] : juce::String();

        if (arg == "--lv2-folder" && next.isNotEmpty())
            lv2Folder = juce::File::getCurrentWorkingDirectory().getChildFile (next), ++index;
        else if (arg == "--repetitions" && next.getIntValue() > 0)
            repetitions = next.getIntValue(), ++index;
        else if (arg == "--blocks" && next.getIntValue() > 0)
            blocksPerRepetition = next.getIntValue(), ++index;
        else
        {
            std::cerr << "usage: qb4t7_peer_bench [--lv2-folder DIR] [--repetitions N] [--blocks N]\n";
            return 2;
        }
    }

    PluginHost host;
    host.addLv2Folder (lv2Folder);

    const auto subjectList = subjects (QB4T7_PEER_BENCH_LV2_URI);
    std::vector<Loaded> loaded;

    for (const auto& subject : subjectList)
    {
        juce::String error;
        auto plugin = host.load (PluginFormatKind::lv2, subject.uri, sampleRate, blockSize, error);

        if (plugin == nullptr)
        {
            std::cerr << subject.label << ": " << error << "\n";
            return 1;
        }

        // A peer with a side-chain input keeps its declared buses; the noise goes to its
        // first two inputs.
        if (! plugin->setLayout (juce::AudioChannelSet::stereo(), juce::AudioChannelSet::stereo())
            && (plugin->numInputChannels() < numChannels || plugin->numOutputChannels() != numChannels))
        {
            std::cerr << subject.label << ": no stereo in and out\n";
            return 1;
        }

        plugin->prepare (sampleRate, blockSize);

        for (const auto& setting : subject.settings)
        {
            if (plugin->findParameter (setting.id) == nullptr)
            {
                std::cerr << subject.label << ": no parameter " << setting.id << "\n";
                return 1;
            }

            plugin->setParameterFromText (setting.id, setting.text);
        }

        loaded.push_back ({ &subject, std::move (plugin), {}, 0.0 });
    }

    const juce::ScopedNoDenormals noDenormals; // as a DAW's audio thread runs
    const auto noise = makeNoise (64, 1.0f);

    // JUCE's LV2 host hands parameter changes over inside a processing call.
    for (auto& entry : loaded)
    {
        processAll (*entry.plugin, noise, settleBlocks);
        entry.levelRiseDb = levelRiseFor12Db (*entry.plugin, makeNoise (64, 0.25f), noise);
        processAll (*entry.plugin, noise, warmUpBlocks);
    }

    // Round robin, so that a slow phase of the machine costs every plug-in alike.
    const auto frames = static_cast<double> (blocksPerRepetition) * blockSize;

    for (int repetition = 0; repetition < repetitions; ++repetition)
        for (auto& entry : loaded)
            entry.repetitionNsPerFrame.push_back (processAll (*entry.plugin, noise, blocksPerRepetition) / frames);

    const auto ours = median (loaded.front().repetitionNsPerFrame);

    std::printf ("48 kHz stereo, %d-sample blocks, median of %d runs of %d blocks, through JUCE's LV2 hosting\n\n",
                 blockSize,
                 repetitions,
                 blocksPerRepetition);
    std::printf ("| Plug-in | ns per stereo frame | QB4T7 cost / this | output rise for +12 dB input |\n");
    std::printf ("|---|---:|---:|---:|\n");

    for (const auto& entry : loaded)
    {
        const auto cost = median (entry.repetitionNsPerFrame);
        std::printf ("| %s | %.1f | %.2f | %.1f dB |\n", entry.subject->label.toRawUTF8(), cost, ours / cost, entry.levelRiseDb);
    }

    return 0;
}
} // namespace

int main (int argc, char** argv)
{
    const juce::ScopedJuceInitialiser_GUI juceInitialiser;
    juce::StringArray args;

    for (int index = 1; index < argc; ++index)
        args.add (argv[index]);

    return run (args);
}
