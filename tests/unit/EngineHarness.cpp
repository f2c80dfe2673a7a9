// QB4T7 — dynamics compressor plug-in by Ostrevane. GPL-3.0-or-later.
#include "EngineHarness.h"

#include <cmath>

namespace qb4t7::test
{
EngineHarness::EngineHarness (int numChannels, double sampleRate, int blockSize)
{
    // The layout is set before prepare, so prepareToPlay runs with the bus layout already in
    // place.
    processor.random.setSeed (1234);
    setLayout (numChannels);
    prepare (sampleRate, blockSize);
}

void EngineHarness::setLayout (int numChannels)
{
    // One channel gives mono, and any other count gives stereo.
    const auto set = numChannels == 1 ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo();
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (set);
    layout.outputBuses.add (set);
    processor.setBusesLayout (layout);
}

void EngineHarness::prepare (double sampleRate, int blockSize)
{
    // This records the rate and block size on the processor, as a host does, before prepareToPlay
    // is called.
    processor.setRateAndBufferSizeDetails (sampleRate, blockSize);
    processor.prepareToPlay (sampleRate, blockSize);
}

void EngineHarness::set (juce::RangedAudioParameter& param, float plainValue)
{
    // The plain value is mapped to the parameter's 0 to 1 range and then set the way host
    // automation would set it.
    param.setValueNotifyingHost (param.convertTo0to1 (plainValue));
}

void EngineHarness::set (juce::AudioParameterBool& param, bool on)
{
    param.setValueNotifyingHost (on ? 1.0f : 0.0f);
}

namespace
{
    template <typename Sample>
    void runInBlocks (Processor& processor, juce::MidiBuffer& midi, juce::AudioBuffer<Sample>& audio, int blockSize, const std::function<void (int, int)>& afterBlock = {})
    {
        for (int start = 0; start < audio.getNumSamples(); start += blockSize)
        {
            const auto length = std::min (blockSize, audio.getNumSamples() - start);
            juce::AudioBuffer<Sample> view (audio.getArrayOfWritePointers(), audio.getNumChannels(), start, length);
            processor.processBlock (view, midi);

            if (afterBlock)
                afterBlock (start, length);
        }
    }
} // namespace

void EngineHarness::run (juce::AudioBuffer<float>& audio, int blockSize)
{
    runInBlocks (processor, midi, audio, blockSize);
}

void EngineHarness::run (juce::AudioBuffer<double>& audio, int blockSize)
{
    runInBlocks (processor, midi, audio, blockSize);
}

void EngineHarness::run (juce::AudioBuffer<float>& audio, int blockSize, const std::function<void (int, int)>& afterBlock)
{
    runInBlocks (processor, midi, audio, blockSize, afterBlock);
}

juce::AudioBuffer<float> sine (int numChannels, int numSamples, double frequency, double amplitude, double sampleRate, double phaseStepPerChannel)
{
    juce::AudioBuffer<float> audio (numChannels, numSamples);
    constexpr double twoPi = 6.283185307179586;
    for (int ch = 0; ch < numChannels; ++ch)
        for (int i = 0; i < numSamples; ++i)
            audio.setSample (ch, i, static_cast<float> (amplitude * std::sin (twoPi * frequency * i / sampleRate + ch * phaseStepPerChannel)));
    return audio;
}

juce::AudioBuffer<float> noise (int numChannels, int numSamples, double amplitude, int seed)
{
    juce::AudioBuffer<float> audio (numChannels, numSamples);
    // A seeded generator gives the same buffer for the same seed. Channels are drawn in order, so
    // channel 1 continues the sequence from channel 0.
    juce::Random random (seed);
    for (int ch = 0; ch < numChannels; ++ch)
        for (int i = 0; i < numSamples; ++i)
            audio.setSample (ch, i, static_cast<float> (amplitude * (2.0 * random.nextDouble() - 1.0)));
    return audio;
}

double gainOfSine (const std::function<void (std::vector<double>&)>& process, double frequency, double sampleRate, double amplitude)
{
    // Two seconds settle even the 5 Hz sections; the last second is measured.
    const auto length = static_cast<size_t> (sampleRate * 2.0);
    std::vector<double> signal (length);
    constexpr double twoPi = 6.283185307179586;
    for (size_t i = 0; i < length; ++i)
        signal[i] = amplitude * std::sin (twoPi * frequency * static_cast<double> (i) / sampleRate);

    // An untouched copy is kept, because process overwrites signal in place.
    const auto original = signal;
    process (signal);

    double in = 0.0, out = 0.0;
    // Only the second half is summed. Both sums cover the same number of samples, so the square
    // root of their ratio is the RMS gain; an output at half amplitude gives 0.5. An amplitude of
    // zero makes both sums zero and the result NaN.
    for (auto i = length / 2; i < length; ++i)
    {
        in += original[i] * original[i];
        out += signal[i] * signal[i];
    }
    return std::sqrt (out / in);
}
} // namespace qb4t7::test
