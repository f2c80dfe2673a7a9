// QB4T7 — dynamics compressor plug-in by Ostrevane. GPL-3.0-or-later.
#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <cmath>

namespace qb4t7::host
{
/** Signals and checks for blocks of audio in either precision. */
class TestSignals
{
public:
    /** Fills the buffer with white noise, uniform in [-amplitude, amplitude). */
    template <typename Sample>
    static void fillNoise (juce::AudioBuffer<Sample>& buffer, juce::Random& random, const Sample amplitude)
    {
        for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
            for (int index = 0; index < buffer.getNumSamples(); ++index)
                buffer.setSample (channel, index, amplitude * static_cast<Sample> (2.0f * random.nextFloat() - 1.0f));
    }

    template <typename Sample>
    static bool allFinite (const juce::AudioBuffer<Sample>& buffer)
    {
        for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
            for (int index = 0; index < buffer.getNumSamples(); ++index)
                if (! std::isfinite (buffer.getSample (channel, index)))
                    return false;

        return true;
    }

    template <typename Sample>
    static Sample peak (const juce::AudioBuffer<Sample>& buffer)
    {
        Sample result {};

        for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
            result = juce::jmax (result, buffer.getMagnitude (channel, 0, buffer.getNumSamples()));

        return result;
    }

    /** The first sample where the buffers differ in any bit, as "channel:index", or empty. */
    template <typename Sample>
    static juce::String firstDifference (const juce::AudioBuffer<Sample>& expected, const juce::AudioBuffer<Sample>& actual)
    {
        for (int channel = 0; channel < expected.getNumChannels(); ++channel)
            for (int index = 0; index < expected.getNumSamples(); ++index)
                if (std::memcmp (expected.getReadPointer (channel, index), actual.getReadPointer (channel, index), sizeof (Sample)) != 0)
                    return juce::String (channel) + ":" + juce::String (index) + " expected "
                           + juce::String (expected.getSample (channel, index)) + " got " + juce::String (actual.getSample (channel, index));

        return {};
    }
};
} // namespace qb4t7::host
