// QB4T7 — dynamics compressor plug-in by Ostrevane. GPL-3.0-or-later.
#pragma once

#include "EngineRuns.h"
#include "processor/Processor.h"

#include <functional>
#include <vector>

namespace qb4t7::test
{
/** A processor set up the way a host sets it up, with helpers to drive it by plain values. */
class EngineHarness
{
public:
    explicit EngineHarness (int numChannels = 2, double sampleRate = 48000.0, int blockSize = 512);

    void prepare (double sampleRate, int blockSize);
    void setLayout (int numChannels);

    /** Sets a parameter by its plain value through the host-facing setter. */
    void set (juce::RangedAudioParameter& param, float plainValue);
    void set (juce::AudioParameterBool& param, bool on);

    /** Processes a signal in blocks of the given size, in place, in float or double. */
    void run (juce::AudioBuffer<float>& audio, int blockSize);
    void run (juce::AudioBuffer<double>& audio, int blockSize);

    /** As run, calling afterBlock (start, length) once each block has been processed. */
    void run (juce::AudioBuffer<float>& audio, int blockSize, const std::function<void (int, int)>& afterBlock);

    Processor processor;
    juce::MidiBuffer midi;
};

/** numChannels channels of a sine (the same on every channel unless a phase step is given). */
juce::AudioBuffer<float> sine (int numChannels, int numSamples, double frequency, double amplitude, double sampleRate, double phaseStepPerChannel = 0.0);

/** Uniform noise in [-amplitude, amplitude], seeded. */
juce::AudioBuffer<float> noise (int numChannels, int numSamples, double amplitude, int seed = 1);

template <typename Target, typename Source>
juce::AudioBuffer<Target> convert (const juce::AudioBuffer<Source>& source)
{
    juce::AudioBuffer<Target> result (source.getNumChannels(), source.getNumSamples());
    for (int ch = 0; ch < source.getNumChannels(); ++ch)
        for (int i = 0; i < source.getNumSamples(); ++i)
            result.setSample (ch, i, static_cast<Target> (source.getSample (ch, i)));
    return result;
}

/** True when every sample is finite. */
template <typename Sample>
bool allFinite (const juce::AudioBuffer<Sample>& audio)
{
    for (int ch = 0; ch < audio.getNumChannels(); ++ch)
        for (int i = 0; i < audio.getNumSamples(); ++i)
            if (! std::isfinite (audio.getSample (ch, i)))
                return false;
    return true;
}

/** The largest absolute sample over a range of a channel. */
template <typename Sample>
double peak (const juce::AudioBuffer<Sample>& audio, int channel, int start = 0, int length = -1)
{
    if (length < 0)
        length = audio.getNumSamples() - start;
    double result = 0.0;
    for (int i = start; i < start + length; ++i)
        result = std::max (result, std::abs (static_cast<double> (audio.getSample (channel, i))));
    return result;
}

/** The gain of a sine through a process, measured as the output's RMS over the input's RMS
    after the process has settled. */
double gainOfSine (const std::function<void (std::vector<double>&)>& process, double frequency, double sampleRate, double amplitude = 1.0e-3);
} // namespace qb4t7::test
