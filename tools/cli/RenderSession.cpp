// QB4T7 — dynamics compressor plug-in by Ostrevane. GPL-3.0-or-later.
#include "RenderSession.h"

#include "dsp/Decibels.h"
#include "processor/Parameters.h"

#include <cmath>

namespace qb4t7::cli
{
namespace
{
    juce::String decibels (double linear)
    {
        // Zero, negative or silent peaks read as -inf rather than a huge negative number.
        if (linear <= 0.0)
            return "-inf";

        // Rounded to a tenth of a dB, without the "-0.0" a value just under full scale gives.
        const auto db = std::round (decibelsOf (linear) * 10.0) / 10.0;
        // The comparison also matches -0.0, which turns into 0.0; for example, -0.04 dB rounds to
        // -0.0 and prints as 0.0.
        return juce::String (db == 0.0 ? 0.0 : db, 1);
    }
} // namespace

RenderSession::RenderSession (Processor& processorToUse, int numChannels, double sampleRate, const ParameterFlags& flags, bool toWholeNumbers)
    : processor (processorToUse),
      blockSize (flags.getBlockSize()),
      doublePrecision (flags.useDoublePrecision()),
      wholeNumbers (toWholeNumbers)
{
    // Input and output get the same set, mono for one channel and stereo for any other count.
    const auto set = numChannels == 1 ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo();
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (set);
    layout.outputBuses.add (set);
    // Layout and precision are set before prepareToPlay, so the processor prepares for the format
    // it will be given.
    processor.setBusesLayout (layout);
    processor.setProcessingPrecision (doublePrecision ? juce::AudioProcessor::doublePrecision
                                                      : juce::AudioProcessor::singlePrecision);
    processor.setRateAndBufferSizeDetails (sampleRate, blockSize);
    processor.prepareToPlay (sampleRate, blockSize);

    // Both scratch blocks are allocated once at full size; the shorter sizes set in processBlock
    // then reuse this memory.
    floatBlock.setSize (numChannels, blockSize);
    doubleBlock.setSize (numChannels, blockSize);
}

void RenderSession::process (juce::AudioBuffer<float>& audio)
{
    // A buffer of 1000 samples with blocks of 256 runs as blocks of 256, 256, 256 and 232.
    for (int start = 0; start < audio.getNumSamples(); start += blockSize)
        processBlock (audio, start, juce::jmin (blockSize, audio.getNumSamples() - start));
}

void RenderSession::processBlock (juce::AudioBuffer<float>& audio, int start, int length)
{
    // The input is measured before processing, since the same buffer is then overwritten with the
    // output.
    input.add (audio, start, length);
    const auto numChannels = audio.getNumChannels();

    if (doublePrecision)
    {
        // The block is resized without reallocating to exactly this length, so a short last block
        // is processed at its true length.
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

    // The output is clipped before it is measured, so the output figures describe what the file
    // holds.
    if (wholeNumbers)
        holdAsWholeNumbers (audio, start, length);

    output.add (audio, start, length);
    // Keeps the deepest gain over all blocks; it starts at 1, meaning no reduction.
    lowestGain = juce::jmin (lowestGain, processor.getLastBlockLowestGain());

    // Bypass is read per block, so a session that stays bypassed throughout counts no metered
    // blocks.
    if (! processor.bypassParam->get())
        ++blocksMetered;
}

void RenderSession::holdAsWholeNumbers (juce::AudioBuffer<float>& audio, int start, int length)
{
    for (int ch = 0; ch < audio.getNumChannels(); ++ch)
    {
        auto* data = audio.getWritePointer (ch, start);
        for (int i = 0; i < length; ++i)
        {
            // NaN is tested first, because every comparison with NaN is false and it would pass
            // the clip test unchanged; an infinity fails the next test and becomes ±1, counted as
            // clipped.
            if (std::isnan (data[i]))
            {
                data[i] = 0.0f;
                ++output.writtenAsZero;
            }
            else if (std::abs (data[i]) > 1.0f)
            {
                data[i] = data[i] > 0.0f ? 1.0f : -1.0f;
                ++output.clipped;
            }
        }
    }
}

void RenderSession::Level::add (const juce::AudioBuffer<float>& audio, int start, int length)
{
    for (int ch = 0; ch < audio.getNumChannels(); ++ch)
    {
        const auto* data = audio.getReadPointer (ch, start);
        for (int i = 0; i < length; ++i)
        {
            const auto x = static_cast<double> (data[i]);

            // Infinities and NaNs are counted apart, so one bad sample cannot make the peak or RMS
            // infinite or NaN.
            if (! std::isfinite (x))
            {
                ++nonFinite;
                continue;
            }

            peak = juce::jmax (peak, std::abs (x));
            sumOfSquares += x * x;
            // Samples are counted per channel: ten stereo frames add 20.
            ++samples;
        }
    }
}

juce::String RenderSession::Level::describe() const
{
    // Nothing was added at all, for example an input file of zero frames.
    if (samples == 0 && nonFinite == 0)
        return "no audio (0 frames)";

    juce::String text;

    // All samples were non-finite, so there is no peak or RMS to give.
    if (samples == 0)
        text << "no finite samples";
    else if (peak == 0.0)
        text << "silence (every " << (nonFinite > 0 ? "finite " : "") << "sample is 0)";
    else
        text << "peak " << decibels (peak) << " dBFS, RMS " << decibels (std::sqrt (sumOfSquares / static_cast<double> (samples))) << " dBFS"
             << (nonFinite > 0 ? " over the finite samples" : "");

    // Singular or plural wording: 1 gives "1 sample", 3 gives "3 samples".
    const auto count = [] (juce::int64 n)
    { return juce::String (n) + (n == 1 ? " sample" : " samples"); };

    if (nonFinite > 0)
        text << "; " << count (nonFinite) << " not finite, left out";
    if (clipped > 0)
        text << "; " << count (clipped) << " clipped at full scale";
    if (writtenAsZero > 0)
        text << "; " << count (writtenAsZero) << " not a number, written as 0";

    return text;
}

juce::String RenderSession::summary() const
{
    juce::String text;
    text << "input:   " << input.describe() << "\n"
         << "output:  " << output.describe() << "\n"
         << "deepest gain reduction: " << juce::String (reductionDbOf (lowestGain), 2) << " dB\n"
         << "meters:  ";

    // The processor runs only the needle the meter type selects; the other keeps whatever it
    // held before, which is no reading of this audio, so only the running needle is shown.
    const auto meterFlag = juce::String (Parameters::definitions[Parameters::meterType].flag);

    // With no metered block, neither needle holds a reading of this audio, so none is shown, and
    // the reason is given.
    if (blocksMetered == 0)
        text << "none (" << (processor.bypassParam->get() ? "bypassed" : "no audio was processed") << ")\n";
    else if (processor.meterTypeParam->getIndex() == Processor::meterTypeGainReduction)
        text << "GR needle " << juce::String (processor.meterValues[Processor::gainReductionReading].load(), 3)
             << " (the OUT needle runs with " << meterFlag << " out)\n";
    else
        text << "OUT needle " << juce::String (processor.meterValues[Processor::outputReading].load(), 3)
             << " (the GR needle runs with " << meterFlag << " gr)\n";

    return text;
}
} // namespace qb4t7::cli
