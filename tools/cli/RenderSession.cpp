// QB4T7 — dynamics compressor plug-in by Ostrevane. GPL-3.0-or-later.
#include "RenderSession.h"

#include "dsp/Decibels.h"

#include <cmath>

namespace qb4t7::cli
{
namespace
{
    juce::String decibels (double linear)
    {
        if (linear <= 0.0)
            return "-inf";

        // Rounded to a tenth of a dB, without the "-0.0" a value just under full scale gives.
        const auto db = std::round (decibelsOf (linear) * 10.0) / 10.0;
        return juce::String (db == 0.0 ? 0.0 : db, 1);
    }
} // namespace

RenderSession::RenderSession (Processor& processorToUse, int numChannels, double sampleRate, const ParameterFlags& flags)
    : processor (processorToUse),
      blockSize (flags.getBlockSize()),
      doublePrecision (flags.useDoublePrecision())
{
    const auto set = numChannels == 1 ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo();
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (set);
    layout.outputBuses.add (set);
    processor.setBusesLayout (layout);
    processor.setProcessingPrecision (doublePrecision ? juce::AudioProcessor::doublePrecision
                                                      : juce::AudioProcessor::singlePrecision);
    processor.setRateAndBufferSizeDetails (sampleRate, blockSize);
    processor.prepareToPlay (sampleRate, blockSize);

    floatBlock.setSize (numChannels, blockSize);
    doubleBlock.setSize (numChannels, blockSize);
}

void RenderSession::process (juce::AudioBuffer<float>& audio)
{
    for (int start = 0; start < audio.getNumSamples(); start += blockSize)
        processBlock (audio, start, juce::jmin (blockSize, audio.getNumSamples() - start));
}

void RenderSession::processBlock (juce::AudioBuffer<float>& audio, int start, int length)
{
    input.add (audio, start, length);
    const auto numChannels = audio.getNumChannels();

    if (doublePrecision)
    {
        doubleBlock.setSize (numChannels, length, false, false, true);
        for (int ch = 0; ch < numChannels; ++ch)
            for (int i = 0; i < length; ++i)
                doubleBlock.setSample (ch, i, static_cast<double> (audio.getSample (ch, start + i)));

        processor.processBlock (doubleBlock, midi);

        for (int ch = 0; ch < numChannels; ++ch)
            for (int i = 0; i < length; ++i)
                audio.setSample (ch, start + i, static_cast<float> (doubleBlock.getSample (ch, i)));
    }
    else
    {
        floatBlock.setSize (numChannels, length, false, false, true);
        for (int ch = 0; ch < numChannels; ++ch)
            floatBlock.copyFrom (ch, 0, audio, ch, start, length);

        processor.processBlock (floatBlock, midi);

        for (int ch = 0; ch < numChannels; ++ch)
            audio.copyFrom (ch, start, floatBlock, ch, 0, length);
    }

    output.add (audio, start, length);
    lowestGain = juce::jmin (lowestGain, processor.getLastBlockLowestGain());
}

void RenderSession::Level::add (const juce::AudioBuffer<float>& audio, int start, int length)
{
    for (int ch = 0; ch < audio.getNumChannels(); ++ch)
    {
        const auto* data = audio.getReadPointer (ch, start);
        for (int i = 0; i < length; ++i)
        {
            const auto x = static_cast<double> (data[i]);
            peak = juce::jmax (peak, std::abs (x));
            sumOfSquares += x * x;
        }
    }

    samples += static_cast<juce::int64> (length) * audio.getNumChannels();
}

juce::String RenderSession::Level::describe() const
{
    const auto rms = samples > 0 ? std::sqrt (sumOfSquares / static_cast<double> (samples)) : 0.0;
    return "peak " + decibels (peak) + " dBFS, RMS " + decibels (rms) + " dBFS";
}

juce::String RenderSession::summary() const
{
    juce::String text;
    text << "input:   " << input.describe() << "\n"
         << "output:  " << output.describe() << "\n"
         << "deepest gain reduction: " << juce::String (reductionDbOf (lowestGain), 2) << " dB\n"
         << "meters:  GR needle " << juce::String (processor.meterValues[Processor::gainReductionReading].load(), 3)
         << ", OUT needle " << juce::String (processor.meterValues[Processor::outputReading].load(), 3) << "\n";
    return text;
}
} // namespace qb4t7::cli
