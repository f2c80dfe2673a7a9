// QB4T7 — dynamics compressor plug-in by Ostrevane. GPL-3.0-or-later.
#pragma once

#include "ParameterFlags.h"
#include "Plot.h"

#include <functional>
#include <vector>

namespace qb4t7::cli
{
/** Measures how the real processor responds, for the plots: static transfer curves, the
    gain reduction over time for a stepped tone, and the gain reduction against frequency.
    Every trace runs a generated mono signal through a freshly reset `Processor` at 48 kHz,
    in blocks of one millisecond, reading the compressor's smallest gain after each block
    (the figure the gain-reduction meter takes). Nothing is computed from the gain law.
*/
class ResponseMeasurement
{
public:
    static constexpr double sampleRate = 48000.0;
    static constexpr int blockSize = 48;

    /** The settings are the flags' (Input, Relaxed and Deep are set per trace where a
        plot varies them); progress is told the fraction done, 0 to 1.
    */
    ResponseMeasurement (const ParameterFlags& flags, std::function<void (double)> progress);

    /** Output level against input level of a steady 1 kHz sine, for six Input settings. */
    Plot measureCurves();

    /** Gain against time for a tone that steps up by 20 or 6 dB and back, at three Input
        settings, with Relaxed off and on.
    */
    Plot measureStep();

    /** Average gain against the frequency of a steady sine, with Deep off and on, at the
        Input the flags give or else +10 dB (where the reduction is deep enough to read).
    */
    Plot measureDeep();

    /** The tone the step plot uses: 1 kHz at -40 dBFS, `stepDb` louder from 0.1 s to 0.5 s. */
    static std::vector<float> stepTone (double stepDb);

    /** A sine of the given peak level and frequency, `seconds` long. */
    static std::vector<float> sine (double levelDbfs, double frequency, double seconds);

private:
    struct Result
    {
        std::vector<float> output;
        /** The smallest gain of each block. */
        std::vector<double> blockGains;
    };

    Result run (const std::vector<float>& signal, float inputDb, bool relaxed, bool deep);
    void setSwitch (juce::AudioParameterBool& parameter, bool on);
    void advance (size_t samples);

    Processor processor;
    const ParameterFlags& flags;
    const std::function<void (double)> progress;
    double totalSamples = 1.0, samplesDone = 0.0;
    juce::AudioBuffer<float> floatBlock { 1, blockSize };
    juce::AudioBuffer<double> doubleBlock { 1, blockSize };
    juce::MidiBuffer midi;
};
} // namespace qb4t7::cli
