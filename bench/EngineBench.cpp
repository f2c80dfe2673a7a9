// QB4T7 — dynamics compressor plug-in by Ostrevane. GPL-3.0-or-later.
//
// Nanoseconds per frame of processBlock at 48 kHz with 512-sample blocks, in every mode.
// Run: build/bench/qb4t7_bench (the "per_frame" counter is the figure to compare). The
// "stage/" entries time the two long per-sample loops alone, to show where a frame's time goes.
#include "dsp/CompressorChannel.h"
#include "dsp/SaturationStage.h"
#include "processor/Processor.h"

#include <benchmark/benchmark.h>

namespace
{
enum Mode
{
    linkedStereo,
    mono,
    dualMono,
    deep,
    relaxed,
    negative,
    bypassed
};

/** Reported as seconds per frame ("8.5n" is 8.5 ns per frame, both channels). */
void reportPerFrame (benchmark::State& state, int framesPerIteration)
{
    state.counters["per_frame"] = benchmark::Counter (static_cast<double> (state.iterations()) * framesPerIteration,
                                                      benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

template <typename Sample>
void processBlockCost (benchmark::State& state, Mode mode)
{
    constexpr int blockSize = 512;
    constexpr double sampleRate = 48000.0;
    const auto channels = mode == mono ? 1 : 2;

    qb4t7::Processor processor;
    const auto set = channels == 1 ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo();
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (set);
    layout.outputBuses.add (set);
    processor.setBusesLayout (layout);
    processor.prepareToPlay (sampleRate, blockSize);

    const auto on = [] (juce::AudioParameterBool* p)
    { p->setValueNotifyingHost (1.0f); };
    if (mode == dualMono)
        on (processor.dualMonoParam);
    if (mode == deep)
        on (processor.deepParam);
    if (mode == relaxed)
        on (processor.relaxedParam);
    if (mode == negative)
        on (processor.negativeParam);
    if (mode == bypassed)
        on (processor.bypassParam);

    // Noise loud enough that the compressor works in every block.
    juce::AudioBuffer<Sample> source (channels, static_cast<int> (sampleRate));
    juce::Random random (42);
    for (int ch = 0; ch < channels; ++ch)
        for (int i = 0; i < source.getNumSamples(); ++i)
            source.setSample (ch, i, static_cast<Sample> (0.5 * (random.nextDouble() * 2.0 - 1.0)));

    juce::AudioBuffer<Sample> block (channels, blockSize);
    juce::MidiBuffer midi;
    int position = 0;

    for (auto _ : state)
    {
        for (int ch = 0; ch < channels; ++ch)
            block.copyFrom (ch, 0, source, ch, position, blockSize);
        processor.processBlock (block, midi);
        benchmark::DoNotOptimize (block.getReadPointer (0));
        position = (position + blockSize) % (source.getNumSamples() - blockSize);
    }

    reportPerFrame (state, blockSize);
}

constexpr int stageBlockSize = 512;

std::vector<float> stageNoise (int channels)
{
    std::vector<float> noise (static_cast<size_t> (channels * stageBlockSize));
    juce::Random random (7);
    for (auto& sample : noise)
        sample = 0.5f * (random.nextFloat() * 2.0f - 1.0f);
    return noise;
}

/** The saturation stages of both channels, side by side, in single precision. */
void saturationPairCost (benchmark::State& state)
{
    qb4t7::SaturationStage left, right;
    left.configure (48000.0);
    right.configure (48000.0);
    const auto source = stageNoise (2);
    auto block = source;

    for (auto _ : state)
    {
        std::copy (source.begin(), source.end(), block.begin());
        qb4t7::SaturationStage::processPair (left, right, block.data(), block.data() + stageBlockSize, stageBlockSize);
        benchmark::DoNotOptimize (block.data());
    }

    reportPerFrame (state, stageBlockSize);
}

/** One linked compressor: detector, gain computer and gain smoothing, in single precision. */
void linkedCompressorCost (benchmark::State& state)
{
    qb4t7::CompressorChannel compressor;
    compressor.configure (qb4t7::deriveSettings (0.3, false, false), 48000.0);
    auto sideChain = stageNoise (1);
    for (auto& sample : sideChain)
        sample = std::abs (sample);
    std::vector<float> gains (stageBlockSize);

    for (auto _ : state)
    {
        compressor.computeGains (sideChain.data(), gains.data(), stageBlockSize);
        benchmark::DoNotOptimize (gains.data());
    }

    reportPerFrame (state, stageBlockSize);
}
} // namespace

int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juceRuntime;

    const std::pair<const char*, Mode> modes[] = {
        { "linked stereo", linkedStereo },
        { "mono", mono },
        { "dual mono", dualMono },
        { "deep", deep },
        { "relaxed", relaxed },
        { "negative", negative },
        { "bypassed", bypassed },
    };

    for (const auto& [name, mode] : modes)
    {
        benchmark::RegisterBenchmark ((std::string ("float/") + name).c_str(), processBlockCost<float>, mode);
        benchmark::RegisterBenchmark ((std::string ("double/") + name).c_str(), processBlockCost<double>, mode);
    }

    benchmark::RegisterBenchmark ("stage/saturation, both channels", saturationPairCost);
    benchmark::RegisterBenchmark ("stage/linked compressor", linkedCompressorCost);

    benchmark::Initialize (&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
