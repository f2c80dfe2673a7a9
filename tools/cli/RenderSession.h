// QB4T7 — dynamics compressor plug-in by Ostrevane. GPL-3.0-or-later.
#pragma once

#include "ParameterFlags.h"

namespace qb4t7::cli
{
/** Runs audio through a prepared processor block by block, in the precision and block
    size the flags ask for, and keeps the figures the summary reports.
*/
class RenderSession
{
public:
    RenderSession (Processor& processorToUse, int numChannels, double sampleRate, const ParameterFlags& flags);

    /** Processes the buffer in place (any length: it is cut into the session's blocks). */
    void process (juce::AudioBuffer<float>& audio);

    /** A few lines: input and output peak and RMS, the deepest gain reduction, the meters. */
    juce::String summary() const;

    int getBlockSize() const noexcept { return blockSize; }

private:
    struct Level
    {
        double peak = 0.0;
        double sumOfSquares = 0.0;
        juce::int64 samples = 0;

        void add (const juce::AudioBuffer<float>& audio, int start, int length);
        juce::String describe() const;
    };

    void processBlock (juce::AudioBuffer<float>& audio, int start, int length);

    Processor& processor;
    const int blockSize;
    const bool doublePrecision;
    juce::AudioBuffer<float> floatBlock;
    juce::AudioBuffer<double> doubleBlock;
    juce::MidiBuffer midi;
    Level input, output;
    double lowestGain = 1.0;
};
} // namespace qb4t7::cli
