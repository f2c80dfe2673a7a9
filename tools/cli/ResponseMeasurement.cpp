// QB4T7 — dynamics compressor plug-in by Ostrevane. GPL-3.0-or-later.
#include "ResponseMeasurement.h"

#include "processor/Parameters.h"

#include <algorithm>
#include <cmath>

namespace qb4t7::cli
{
namespace
{
    constexpr double twoPi = 6.283185307179586;

    /** The Input settings the curves are drawn for: both ends, the default and between. */
    constexpr auto inputDefault = Parameters::definitions[Parameters::input].defaultValue;
    // Six Input settings, one curve each, from the parameter's minimum to its maximum.
    constexpr float curveInputs[] = { Parameters::definitions[Parameters::input].minimum, -10.0f, inputDefault, 0.0f, 10.0f, Parameters::definitions[Parameters::input].maximum };

    /** The Input settings of the step plot: below 0 dB the steps barely reduce the gain. */
    constexpr float stepInputs[] = { 0.0f, 10.0f, 20.0f };
    // Step sizes above the quiet level: the 20 dB step lifts the -40 dBFS tone to -20 dBFS, the 6
    // dB step to -34 dBFS.
    constexpr double stepSizes[] = { 20.0, 6.0 };
    constexpr double stepQuietDbfs = -40.0;
    // Seconds: the loud part lasts from 0.1 s to 0.5 s of a 2 s tone.
    constexpr double stepStart = 0.1, stepEnd = 0.5, stepLength = 2.0;

    /** The static measurements: the gain settles in the first 200 ms, the level is read over
        the next 100 ms (a whole number of cycles at 1 kHz).
    */
    constexpr double settleSeconds = 0.2, readSeconds = 0.1;
    constexpr double deepLevelDbfs = -20.0;

    // Levels are floored at 1e-12, so silence reads -240 dB instead of -inf and the axis limits
    // stay finite.
    double toDb (double linear) { return 20.0 * std::log10 (std::max (linear, 1.0e-12)); }

    juce::String signedDb (double db)
    {
        const auto rounded = std::round (db * 10.0) / 10.0;
        // One decimal only when the rounded value has a fraction: 6.04 gives +6, -2.5 gives -2.5,
        // and 0 gives 0 with no sign.
        const auto text = juce::String (rounded, std::abs (rounded - std::round (rounded)) > 0.01 ? 1 : 0);
        return (rounded > 0.0 ? "+" : "") + text;
    }

    /** The settings that stay the same across a picture, for its title. */
    juce::String describeSettings (const Processor& processor, bool withRelaxed, bool withDeep)
    {
        const auto& d = Parameters::definitions;
        juce::StringArray parts;
        parts.add (juce::String (d[Parameters::output].id) + " " + signedDb (processor.outputParam->get()) + " dB");
        parts.add (juce::String (d[Parameters::mix].id) + " " + juce::String (juce::roundToInt (processor.mixParam->get())) + " %");

        // The switches that are on, by name.
        const std::pair<juce::AudioParameterBool*, Parameters::Index> switches[] = {
            { withRelaxed ? processor.relaxedParam : nullptr, Parameters::relaxed },
            { processor.negativeParam, Parameters::negative },
            { withDeep ? processor.deepParam : nullptr, Parameters::deep },
            { processor.bypassParam, Parameters::bypass },
        };

        // A switch passed as null is one the picture varies across its traces or panels, so it is
        // left out of the title.
        for (const auto& [parameter, index] : switches)
            if (parameter != nullptr && parameter->get())
                parts.add (d[index].id);

        return parts.joinIntoString (", ");
    }
} // namespace

ResponseMeasurement::ResponseMeasurement (const ParameterFlags& flagsToUse, std::function<void (double)> progressToUse)
    : flags (flagsToUse), progress (std::move (progressToUse))
{
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (juce::AudioChannelSet::mono());
    layout.outputBuses.add (juce::AudioChannelSet::mono());
    // Measurements run on one mono channel, so each signal is a single vector of samples.
    processor.setBusesLayout (layout);
    processor.setProcessingPrecision (flags.useDoublePrecision() ? juce::AudioProcessor::doublePrecision
                                                                 : juce::AudioProcessor::singlePrecision);
    processor.setRateAndBufferSizeDetails (sampleRate, blockSize);
    processor.prepareToPlay (sampleRate, blockSize);
    // Flags are applied after preparing; run then sets Input, Relaxed and Deep again for each
    // measurement, overriding those flags.
    flags.applyTo (processor);
}

std::vector<float> ResponseMeasurement::sine (double levelDbfs, double frequency, double seconds)
{
    // A peak level in dBFS made linear: -20 dBFS gives an amplitude of 0.1.
    const auto amplitude = std::pow (10.0, levelDbfs / 20.0);
    // The length is the duration times the sample rate, rounded to a whole number of samples.
    std::vector<float> signal (static_cast<size_t> (std::lround (seconds * sampleRate)));

    for (size_t n = 0; n < signal.size(); ++n)
        signal[n] = static_cast<float> (amplitude * std::sin (twoPi * frequency * static_cast<double> (n) / sampleRate));

    return signal;
}

std::vector<float> ResponseMeasurement::stepTone (double stepDb)
{
    auto signal = sine (stepQuietDbfs, 1000.0, stepLength);
    // A 20 dB step multiplies by 10, so the -40 dBFS tone peaks at -20 dBFS during the step.
    const auto louder = static_cast<float> (std::pow (10.0, stepDb / 20.0));
    const auto first = static_cast<size_t> (std::lround (stepStart * sampleRate));
    // The louder part runs from the first sample up to, but not including, the last one.
    const auto last = static_cast<size_t> (std::lround (stepEnd * sampleRate));

    for (auto n = first; n < last; ++n)
        signal[n] *= louder;

    return signal;
}

void ResponseMeasurement::setSwitch (juce::AudioParameterBool& parameter, bool on)
{
    // setValueNotifyingHost takes a value from 0 to 1, so a switch is set with 1 for on and 0 for
    // off.
    parameter.setValueNotifyingHost (on ? 1.0f : 0.0f);
}

void ResponseMeasurement::advance (size_t samples)
{
    samplesDone += static_cast<double> (samples);
    // The progress callback is optional and is given a fraction clamped to 1.
    if (progress)
        progress (std::min (1.0, samplesDone / totalSamples));
}

ResponseMeasurement::Result ResponseMeasurement::run (const std::vector<float>& signal, float inputDb, bool relaxed, bool deep)
{
    // The Input value in dB is converted to the parameter's 0 to 1 range before it is set.
    processor.inputParam->setValueNotifyingHost (processor.inputParam->convertTo0to1 (inputDb));
    setSwitch (*processor.relaxedParam, relaxed);
    setSwitch (*processor.deepParam, deep);
    // reset makes every run start from the same state, with no gain carried over from the previous
    // run.
    processor.reset();

    Result result;
    result.output.resize (signal.size());
    // One gain per block, with room for a shorter last block.
    result.blockGains.reserve (signal.size() / blockSize + 1);

    for (size_t start = 0; start < signal.size(); start += blockSize)
    {
        // The last block takes whatever is left of the signal, so it can be shorter than
        // blockSize.
        const auto length = static_cast<int> (std::min (signal.size() - start, static_cast<size_t> (blockSize)));

        if (flags.useDoublePrecision())
        {
            doubleBlock.setSize (1, length, false, false, true);
            for (int i = 0; i < length; ++i)
                doubleBlock.setSample (0, i, signal[start + static_cast<size_t> (i)]);
            processor.processBlock (doubleBlock, midi);
            for (int i = 0; i < length; ++i)
                result.output[start + static_cast<size_t> (i)] = static_cast<float> (doubleBlock.getSample (0, i));
        }
        else
        {
            floatBlock.setSize (1, length, false, false, true);
            floatBlock.copyFrom (0, 0, signal.data() + start, length);
            processor.processBlock (floatBlock, midi);
            std::copy_n (floatBlock.getReadPointer (0), length, result.output.begin() + static_cast<std::ptrdiff_t> (start));
        }

        // One figure per block, compressorLeft's minimum gain after the block; measureStep and
        // measureDeep plot these.
        result.blockGains.push_back (processor.compressorLeft->getMinGain());
    }

    // Progress advances once per run by the whole signal's length, so it moves in steps of one
    // run.
    advance (signal.size());
    return result;
}

Plot ResponseMeasurement::measureCurves()
{
    constexpr double lowest = -60.0, highest = 6.0;
    // Whole dB levels from -60 to +6 inclusive: 67 of them.
    constexpr int levels = static_cast<int> (highest - lowest) + 1;
    // The total matches the runs below, 67 levels of 0.3 s for each of the six Inputs, so progress
    // ends at 1.
    totalSamples = (settleSeconds + readSeconds) * sampleRate * levels * static_cast<double> (std::size (curveInputs));
    samplesDone = 0.0;

    // Relaxed and Deep keep the values the flags gave for every curve, and the title names them.
    const auto relaxed = processor.relaxedParam->get(), deep = processor.deepParam->get();
    // The first sample after the settling time; only samples from here on are read.
    const auto readFrom = static_cast<size_t> (std::lround (settleSeconds * sampleRate));

    Plot plot;
    plot.title = "Static curves: 1 kHz sine, level out against level in";
    plot.subtitle = describeSettings (processor, true, true);
    plot.xColumn = "input_dbfs";
    plot.yColumn = "output_dbfs";

    Plot::Panel panel;
    panel.x = { "Input level (dBFS, sine peak)", lowest, highest, 6.0, false };
    panel.unityLine = true;
    // The range starts at 0 to 6 dB, so the axis always covers at least that span.
    double bottom = 0.0, top = highest;

    for (size_t c = 0; c < std::size (curveInputs); ++c)
    {
        const auto inputDb = curveInputs[c];
        Plot::Trace trace;
        trace.name = "Input " + signedDb (inputDb) + " dB" + (inputDb == inputDefault ? " (default)" : "");
        trace.key = "input=" + juce::String (juce::roundToInt (inputDb));
        trace.colour = static_cast<int> (c);
        trace.emphasised = inputDb == inputDefault;

        for (int step = 0; step < levels; ++step)
        {
            const auto level = lowest + step;
            const auto result = run (sine (level, 1000.0, settleSeconds + readSeconds), inputDb, relaxed, deep);

            double sumOfSquares = 0.0;
            for (auto n = readFrom; n < result.output.size(); ++n)
                sumOfSquares += static_cast<double> (result.output[n]) * result.output[n];

            // The level of a sine with the same mean power, so that a clean pass reads as its peak.
            const auto rms = std::sqrt (sumOfSquares / static_cast<double> (result.output.size() - readFrom));
            // A sine of peak A has an RMS of A divided by the square root of 2, so multiplying
            // back makes a -20 dBFS sine that passes unchanged read -20.
            const auto out = toDb (rms * std::sqrt (2.0));
            trace.points.push_back ({ level, out, 0.0 });
            bottom = std::min (bottom, out);
            top = std::max (top, out);
        }

        panel.traces.push_back (std::move (trace));
    }

    // Limits are rounded outward to multiples of 6 dB, with the bottom no lower than -120: a
    // lowest output of -43 and a highest of 7.2 give an axis from -48 to 12.
    panel.y = { "Output level (dBFS, sine-equivalent)", std::max (-120.0, 6.0 * std::floor (bottom / 6.0)), 6.0 * std::ceil (top / 6.0), 6.0, false };
    // Spans over 100 dB get a 12 dB grid, so the labels do not crowd.
    if (panel.y.high - panel.y.low > 100.0)
        panel.y.step = 12.0;
    plot.panels.push_back (std::move (panel));
    return plot;
}

Plot ResponseMeasurement::measureStep()
{
    // Two panels, Relaxed off and on, times three Inputs and two steps, each run lasting 2 s.
    totalSamples = stepLength * sampleRate * 2.0 * static_cast<double> (std::size (stepInputs) * std::size (stepSizes));
    samplesDone = 0.0;

    const auto deep = processor.deepParam->get();

    Plot plot;
    plot.title = "Gain over time: a 1 kHz tone steps up from -40 dBFS at 0.1 s and back at 0.5 s";
    plot.subtitle = describeSettings (processor, false, true) + "; solid: 20 dB step, dashed: 6 dB step";
    plot.xColumn = "time_s";
    plot.yColumn = "gain_db";

    // Both tones are made once and reused for every Input and panel.
    const std::vector<float> tones[] = { stepTone (stepSizes[0]), stepTone (stepSizes[1]) };
    double bottom = 0.0;

    for (const auto relaxed : { false, true })
    {
        Plot::Panel panel;
        panel.heading = relaxed ? "Relaxed on" : "Relaxed off";
        panel.x = { "Time (s)", 0.0, stepLength, 0.2, false };

        for (size_t c = 0; c < std::size (stepInputs); ++c)
            for (size_t s = 0; s < std::size (stepSizes); ++s)
            {
                const auto inputDb = stepInputs[c];
                const auto result = run (tones[s], inputDb, relaxed, deep);

                Plot::Trace trace;
                trace.name = "Input " + signedDb (inputDb) + " dB, " + juce::String (juce::roundToInt (stepSizes[s])) + " dB step";
                trace.key = juce::String ("relaxed=") + (relaxed ? "on" : "off") + " input=" + juce::String (juce::roundToInt (inputDb))
                            + " step=" + juce::String (juce::roundToInt (stepSizes[s]));
                // Palette indices 3 to 5, one per Input; the solid and dashed traces of an Input
                // share a colour.
                trace.colour = static_cast<int> (c) + 3;
                trace.dashed = s == 1;

                for (size_t b = 0; b < result.blockGains.size(); ++b)
                {
                    // Each row stands for the block's end: the deepest gain of the millisecond before.
                    const auto gainDb = toDb (result.blockGains[b]);
                    // The time is block b's end, (b + 1) × blockSize samples, turned into seconds.
                    trace.points.push_back ({ static_cast<double> ((b + 1) * blockSize) / sampleRate, gainDb, 0.0 });
                    bottom = std::min (bottom, gainDb);
                }

                panel.traces.push_back (std::move (trace));
            }

        plot.panels.push_back (std::move (panel));
    }

    // The grid step grows with depth: a lowest gain of -25 dB gives 5 dB steps and an axis from
    // -25 to 0.
    const auto step = bottom < -30.0 ? 10.0 : (bottom < -12.0 ? 5.0 : (bottom < -4.0 ? 2.0 : 1.0));
    for (auto& panel : plot.panels)
        panel.y = { "Gain (dB)", std::min (-step, step * std::floor (bottom / step)), 0.0, step, false };

    return plot;
}

Plot ResponseMeasurement::measureDeep()
{
    // The Input flag is used when given; otherwise the picture is drawn at +10 dB.
    const auto inputDb = flags.wasGiven (Parameters::definitions[Parameters::input].flag) ? processor.inputParam->get() : 10.0f;
    // Twenty points a decade from 20 Hz to 20 kHz; 50 Hz, 1 kHz and 10 kHz among them.
    constexpr int firstPoint = 26, lastPoint = 86;
    // 61 points: k = 26 gives about 19.95 Hz, 60 gives 1 kHz and 86 about 19.95 kHz.
    constexpr int points = lastPoint - firstPoint + 1;
    // Each tone lasts 0.4 s, settling for 0.2 s with the remaining 0.2 s read.
    constexpr double seconds = settleSeconds * 2.0;
    // Two traces, Deep off and Deep on, run over every point.
    totalSamples = seconds * sampleRate * points * 2.0;
    samplesDone = 0.0;

    const auto relaxed = processor.relaxedParam->get();
    // The first block after the settling time, found by integer division of the settling samples
    // by the block size.
    const auto readFromBlock = static_cast<size_t> (std::lround (settleSeconds * sampleRate)) / blockSize;

    Plot plot;
    plot.title = "Gain against frequency: a steady sine at " + signedDb (deepLevelDbfs) + " dBFS, Input " + signedDb (inputDb) + " dB";
    plot.subtitle = describeSettings (processor, true, false) + "; the average gain once settled";
    plot.xColumn = "frequency_hz";
    plot.yColumn = "gain_db";
    plot.extraColumn = "deepest_gain_db";

    Plot::Panel panel;
    panel.x = { "Frequency (Hz)", 20.0, 20000.0, 1.0, true };
    double bottom = 0.0;

    for (const auto deep : { false, true })
    {
        Plot::Trace trace;
        trace.name = deep ? "Deep on" : "Deep off";
        trace.key = deep ? "deep=on" : "deep=off";
        trace.colour = deep ? 2 : 0;
        trace.emphasised = deep;

        for (int k = firstPoint; k <= lastPoint; ++k)
        {
            const auto frequency = std::pow (10.0, k / 20.0);
            const auto result = run (sine (deepLevelDbfs, frequency, seconds), inputDb, relaxed, deep);

            // Deepest starts at 0 dB, so a point with no reduction reports 0.
            double sum = 0.0, deepest = 0.0;
            for (auto b = readFromBlock; b < result.blockGains.size(); ++b)
            {
                const auto gainDb = toDb (result.blockGains[b]);
                sum += gainDb;
                deepest = std::min (deepest, gainDb);
            }

            // The average is taken over the settled blocks' gains in dB, not over the linear
            // gains.
            const auto average = sum / static_cast<double> (result.blockGains.size() - readFromBlock);
            trace.points.push_back ({ frequency, average, deepest });
            bottom = std::min (bottom, average);
        }

        panel.traces.push_back (std::move (trace));
    }

    // Steps of 10, 3 or 1 dB by depth; a lowest average of -20 dB gives 3 dB steps and an axis
    // from -21 to 0.
    const auto step = bottom < -30.0 ? 10.0 : (bottom < -12.0 ? 3.0 : 1.0);
    panel.y = { "Gain (dB)", std::min (-step, step * std::floor (bottom / step)), 0.0, step, false };
    plot.panels.push_back (std::move (panel));
    return plot;
}
} // namespace qb4t7::cli
