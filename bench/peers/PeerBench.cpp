// QB4T7 — dynamics compressor plug-in by Ostrevane. GPL-3.0-or-later.
// Times our built LV2 against peer LV2 compressors from Debian, all loaded through JUCE's LV2
// hosting in one run: same stereo noise, 48 kHz, every plug-in set so that it compresses, at
// each of several block sizes (a host with small buffers, or one that splits its cycle at
// automation points, calls a plug-in for a few frames at a time). Prints a markdown table of
// the median cost per stereo frame, a column per block size, and how far each plug-in's output
// rises for a 12 dB rise of the noise: the check that every row compresses about as hard.
#include "PluginHost.h"
#include "SourcePaths.h"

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
constexpr int settleBlockSize = 512; // for settling and the level check
constexpr int numChannels = 2;
constexpr int largestBlockSize = 8192;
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
// is compressed all the time. Ours has no threshold or ratio of its own: Input sets both, and
// at its default (-8 dB) it compresses gently, its output rising 11.4 dB for the noise's 12.
// At +17 dB its output rises 1.5 dB, in the middle of the peers' 0.4 to 2.0 dB, so that every
// row does comparable work; the rest at the defaults (Output +8 dB, Mix 100 %, no switches).
std::vector<Subject> subjects (const juce::String& ourUri)
{
    return {
        { "QB4T7 Stereo (Input +17 dB)", ourUri, { { "Input", "17" } } },
        { "ZamCompX2",
          "urn:zamaudio:ZamCompX2",
          { { "thr", "-30" }, { "rat", "8" }, { "att", "10" }, { "rel", "80" }, { "kn", "0" }, { "mak", "0" } } },
        { "Calf Compressor",
          "http://calf.sourceforge.net/plugins/Compressor",
          { { "threshold", "0.0316228" }, { "ratio", "8" }, { "attack", "10" }, { "release", "80" }, { "makeup", "1" }, { "knee", "1" } } },
        { "LSP Compressor Stereo",
          "http://lsp-plug.in/plugins/lv2/compressor_stereo",
          { { "al", "0.0316228" }, { "cr", "8" }, { "at", "10" }, { "rt", "80" }, { "mk", "1" } } },
        { "ACE Compressor stereo",
          "urn:ardour:a-comp#stereo",
          { { "thr", "-30" }, { "rat", "8" }, { "att", "10" }, { "rel", "80" }, { "kn", "0" }, { "mak", "0" } } },
        { "x42 darc stereo",
          "http://gareus.org/oss/lv2/darc#stereo",
          { { "threshold", "-30" }, { "Ratio", "1" }, { "attack", "0.01" }, { "release", "0.08" }, { "inputgain", "0" } } },
        // Not a compressor: a stereo pass-through at its defaults, whose cost is the host's own
        // per call and per frame, the floor under every figure above it.
        { "host's floor (x42 stereoroute, pass-through)", "http://gareus.org/oss/lv2/stereoroute", {} },
    };
}

struct Loaded
{
    const Subject* subject = nullptr;
    std::unique_ptr<HostedPlugin> plugin;
    std::vector<std::vector<double>> nsPerFrame; // per block size, one figure per repetition
    double levelRiseDb = 0.0;
};

/** Stereo white noise, uniform in [-0.5, 0.5), the same for every plug-in. */
juce::AudioBuffer<float> makeNoise (const int numBlocks, const float gain)
{
    juce::AudioBuffer<float> noise (numChannels, numBlocks * settleBlockSize);
    juce::Random random (0x51623437);

    for (int channel = 0; channel < numChannels; ++channel)
        for (int index = 0; index < noise.getNumSamples(); ++index)
            noise.setSample (channel, index, gain * (random.nextFloat() - 0.5f));

    return noise;
}

/** Processes the source block by block and returns the time spent inside the plug-in. */
double processAll (HostedPlugin& plugin, const juce::AudioBuffer<float>& source, const int numBlocks, double* outputSumSquares = nullptr)
{
    constexpr int blockSize = settleBlockSize;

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
        return 10.0 * std::log10 (sumSquares / (measuredBlocks * settleBlockSize * numChannels));
    };

    const auto quietDb = level (quiet);
    const auto loudDb = level (loud);
    return loudDb - quietDb;
}

/** The time spent inside the plug-in per frame, for passes over the source processed in place
    in blocks of blockSize: the source is copied in before each pass, outside the timing, and
    each block is a view of the copy, so that the clock is read once per pass and not once per
    block.
*/
double nsPerFrameInBlocksOf (HostedPlugin& plugin, const juce::AudioBuffer<float>& source, juce::AudioBuffer<float>& work, int passes, int blockSize)
{
    const auto length = source.getNumSamples();
    const auto framesPerPass = length / blockSize * blockSize;
    std::chrono::steady_clock::duration spent {};

    for (int pass = 0; pass < passes; ++pass)
    {
        for (int channel = 0; channel < numChannels; ++channel)
            work.copyFrom (channel, 0, source, channel, 0, length);

        const auto start = std::chrono::steady_clock::now();

        for (int offset = 0; offset < framesPerPass; offset += blockSize)
        {
            juce::AudioBuffer<float> block (work.getArrayOfWritePointers(), work.getNumChannels(), offset, blockSize);
            plugin.process (block);
        }

        spent += std::chrono::steady_clock::now() - start;
    }

    const auto ns = static_cast<double> (std::chrono::duration_cast<std::chrono::nanoseconds> (spent).count());
    return ns / (static_cast<double> (passes) * framesPerPass);
}

/** A comma-separated list of block sizes, each from 1 to largestBlockSize; empty if not. */
std::vector<int> parseBlockSizes (const juce::String& text)
{
    std::vector<int> sizes;

    for (const auto& item : juce::StringArray::fromTokens (text, ",", {}))
    {
        const auto trimmed = item.trim();
        if (! trimmed.containsOnly ("0123456789") || trimmed.isEmpty() || trimmed.length() > 5)
            return {};

        const auto size = trimmed.getIntValue();
        if (size < 1 || size > largestBlockSize)
            return {};

        sizes.push_back (size);
    }

    return sizes;
}

double median (std::vector<double> values)
{
    std::sort (values.begin(), values.end());
    const auto middle = values.size() / 2;
    return values.size() % 2 == 1 ? values[middle] : 0.5 * (values[middle - 1] + values[middle]);
}

int run (const juce::StringArray& args)
{
    auto lv2Folder = juce::File (qb4t7::paths::lv2Bundle).getParentDirectory();
    auto repetitions = 9;
    auto blocksPerRepetition = 512;
    std::vector<int> blockSizes { 1, 16, 32, 64, 512 };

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
        else if (arg == "--block-sizes" && ! parseBlockSizes (next).empty())
            blockSizes = parseBlockSizes (next), ++index;
        else
        {
            std::cerr << "usage: qb4t7_peer_bench [--lv2-folder DIR] [--repetitions N] [--blocks N] [--block-sizes 1,16,32,64,512]\n";
            return 2;
        }
    }

    const auto largest = *std::max_element (blockSizes.begin(), blockSizes.end());

    PluginHost host;
    host.addLv2Folder (lv2Folder);

    const auto subjectList = subjects (QB4T7_PEER_BENCH_LV2_URI);
    std::vector<Loaded> loaded;

    for (const auto& subject : subjectList)
    {
        juce::String error;
        auto plugin = host.load (PluginFormatKind::lv2, subject.uri, sampleRate, juce::jmax (largest, settleBlockSize), error);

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

        // Prepared for the largest block, as a host that splits its cycle prepares for its
        // cycle and then calls for fewer frames.
        plugin->prepare (sampleRate, juce::jmax (largest, settleBlockSize));

        for (const auto& setting : subject.settings)
        {
            if (plugin->findParameter (setting.id) == nullptr)
            {
                std::cerr << subject.label << ": no parameter " << setting.id << "\n";
                return 1;
            }

            plugin->setParameterFromText (setting.id, setting.text);
        }

        loaded.push_back ({ &subject, std::move (plugin), std::vector<std::vector<double>> (blockSizes.size()), 0.0 });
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

    // Each repetition runs the noise (64 blocks of 512 frames) through every plug-in in turn,
    // round robin, so that a slow phase of the machine costs every plug-in alike. The noise is
    // small enough to stay in the processor's caches, as one block of a host's cycle does.
    const auto passes = juce::jmax (1, blocksPerRepetition / 64);

    for (size_t size = 0; size < blockSizes.size(); ++size)
        for (int repetition = 0; repetition < repetitions; ++repetition)
            for (auto& entry : loaded)
            {
                juce::AudioBuffer<float> work (juce::jmax (numChannels, entry.plugin->numBufferChannels()), noise.getNumSamples());
                work.clear();
                entry.nsPerFrame[size].push_back (nsPerFrameInBlocksOf (*entry.plugin, noise, work, passes, blockSizes[size]));
            }

    std::printf ("48 kHz stereo through JUCE's LV2 hosting, ns per stereo frame at each block size (median of %d runs of %d frames)\n\n",
                 repetitions,
                 passes * noise.getNumSamples());
    std::printf ("| Plug-in |");
    for (const auto size : blockSizes)
        std::printf (" %d |", size);
    std::printf (" output rise for +12 dB input |\n|---|");
    for (size_t size = 0; size < blockSizes.size(); ++size)
        std::printf ("---:|");
    std::printf ("---:|\n");

    for (const auto& entry : loaded)
    {
        std::printf ("| %s |", entry.subject->label.toRawUTF8());
        for (const auto& figures : entry.nsPerFrame)
            std::printf (" %.1f |", median (figures));
        std::printf (" %.1f dB |\n", entry.levelRiseDb);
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
