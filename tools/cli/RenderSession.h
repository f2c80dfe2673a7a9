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
    /** toWholeNumbers: the output goes to a file of whole numbers (16 or 24 bits), which holds
        nothing beyond full scale and no NaN. Each processed block is then made what the file
        will hold (clipped at full scale, a NaN written as 0) before it is measured, so the
        summary describes the file, with the samples that were changed counted.
    */
    RenderSession (Processor& processorToUse, int numChannels, double sampleRate, const ParameterFlags& flags, bool toWholeNumbers = false);

    /** Processes the buffer in place (any length: it is cut into the session's blocks). */
    void process (juce::AudioBuffer<float>& audio);

    /** A few lines: input and output peak and RMS, the deepest gain reduction, the meters.
        Every figure is finite: silence, a file with no frames and samples that are not
        finite are said in words.
    */
    juce::String summary() const;

    int getBlockSize() const noexcept { return blockSize; }

private:
    /** Peak and RMS over every sample of every channel; samples that are not finite are
        counted apart and left out of both.
    */
    struct Level
    {
        double peak = 0.0;
        double sumOfSquares = 0.0;
        juce::int64 samples = 0;
        juce::int64 nonFinite = 0;
        juce::int64 clipped = 0, writtenAsZero = 0;

        void add (const juce::AudioBuffer<float>& audio, int start, int length);
        juce::String describe() const;
    };

    void processBlock (juce::AudioBuffer<float>& audio, int start, int length);
    void holdAsWholeNumbers (juce::AudioBuffer<float>& audio, int start, int length);

    Processor& processor;
    const int blockSize;
    const bool doublePrecision;
    const bool wholeNumbers;
    juce::AudioBuffer<float> floatBlock;
    juce::AudioBuffer<double> doubleBlock;
    juce::MidiBuffer midi;
    Level input, output;
    double lowestGain = 1.0;
    /** Blocks the processor ran over (not bypassed): only then do its needles hold a reading. */
    juce::int64 blocksMetered = 0;
};
} // namespace qb4t7::cli
