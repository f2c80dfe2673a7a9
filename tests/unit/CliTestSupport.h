// QB4T7 — dynamics compressor plug-in by Ostrevane. GPL-3.0-or-later.
#pragma once

#include "SourcePaths.h"

#include <juce_audio_formats/juce_audio_formats.h>

namespace qb4t7::test
{
/** What the built qb4t7 tool printed (stdout and stderr together) and how it exited. */
struct CliRun
{
    int exitCode = -1;
    juce::String output;
};

inline CliRun runCli (const juce::StringArray& args)
{
    juce::StringArray command { qb4t7::paths::cli };
    command.addArray (args);
    juce::ChildProcess process;
    if (! process.start (command, juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr))
        return {};
    CliRun run;
    run.output = process.readAllProcessOutput();
    process.waitForProcessToFinish (120000);

    // A debug build of the framework prints its version on start-up: the framework's line,
    // not the tool's.
    if (run.output.startsWith ("JUCE v"))
        run.output = run.output.fromFirstOccurrenceOf ("\n", false, false);

    run.exitCode = static_cast<int> (process.getExitCode());
    return run;
}

inline bool writeWav (const juce::File& file, const juce::AudioBuffer<float>& audio, double sampleRate)
{
    file.deleteFile();
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (file.createOutputStream().release(), sampleRate, static_cast<unsigned int> (audio.getNumChannels()), 24, {}, 0));
    return writer != nullptr && writer->writeFromAudioSampleBuffer (audio, 0, audio.getNumSamples());
}

inline juce::AudioBuffer<float> readAudio (const juce::File& file)
{
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file));
    if (reader == nullptr)
        return {};
    juce::AudioBuffer<float> audio (static_cast<int> (reader->numChannels), static_cast<int> (reader->lengthInSamples));
    reader->read (&audio, 0, audio.getNumSamples(), 0, true, true);
    return audio;
}
} // namespace qb4t7::test
