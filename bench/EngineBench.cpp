// QB4T7 — dynamics compressor plug-in by Ostrevane. GPL-3.0-or-later.
//
// Nanoseconds per frame of processBlock at 48 kHz with 512-sample blocks, in every mode.
// Run: build/bench/qb4t7_bench (the "ns_per_frame" counter is the figure to compare).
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

    // Reported as seconds per frame ("8.5n" is 8.5 ns per frame, both channels).
    state.counters["per_frame"] = benchmark::Counter (static_cast<double> (state.iterations() * blockSize),
                                                      benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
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

    benchmark::Initialize (&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
