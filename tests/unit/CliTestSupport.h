// QB4T7 — dynamics compressor plug-in by Ostrevane. GPL-3.0-or-later.
#pragma once

#include "SourcePaths.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <string>
#include <vector>

#include <cerrno>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

namespace qb4t7::test
{
/** What the built qb4t7 tool printed (stdout and stderr together) and how it exited. */
struct CliRun
{
    int exitCode = -1;
    juce::String output;
};

/** Started with posix_spawn, as std::system starts a program, not with a fork that runs code
    of its own before it execs: under qemu-user (the tests of a cross build) such a child of
    the multithreaded test process can spin for ever instead of starting the tool.
*/
inline CliRun runCli (const juce::StringArray& args)
{
    // As the framework's ChildProcess did: an empty argument is left out.
    std::vector<std::string> words { qb4t7::paths::cli };
    for (const auto& arg : args)
        if (arg.isNotEmpty())
            words.push_back (arg.toStdString());
    std::vector<char*> argv;
    for (auto& word : words)
        argv.push_back (word.data());
    argv.push_back (nullptr);

    int pipeEnds[2] = {};
    if (pipe (pipeEnds) != 0)
        return {};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init (&actions);
    posix_spawn_file_actions_adddup2 (&actions, pipeEnds[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2 (&actions, pipeEnds[1], STDERR_FILENO);
    posix_spawn_file_actions_addclose (&actions, pipeEnds[0]);
    posix_spawn_file_actions_addclose (&actions, pipeEnds[1]);
    pid_t pid = -1;
    const auto spawned = posix_spawn (&pid, argv[0], &actions, nullptr, argv.data(), environ) == 0;
    posix_spawn_file_actions_destroy (&actions);
    close (pipeEnds[1]);

    std::string printed;
    char chunk[4096];
    while (spawned)
    {
        const auto n = read (pipeEnds[0], chunk, sizeof (chunk));
        if (n > 0)
            printed.append (chunk, static_cast<size_t> (n));
        else if (n == 0 || errno != EINTR)
            break;
    }
    close (pipeEnds[0]);

    int status = 0;
    if (! spawned || waitpid (pid, &status, 0) != pid)
        return {};

    CliRun run;
    run.output = juce::String::fromUTF8 (printed.data(), static_cast<int> (printed.size()));

    // A debug build of the framework prints its version on start-up: the framework's line,
    // not the tool's.
    if (run.output.startsWith ("JUCE v"))
        run.output = run.output.fromFirstOccurrenceOf ("\n", false, false);

    run.exitCode = WIFEXITED (status) ? WEXITSTATUS (status) : -1;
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

/** One row of a plot's CSV: x, y and the extra column where the plot has one. */
struct Row
{
    double x = 0.0, y = 0.0, extra = 0.0;
};

/** A plot's CSV, by trace key. */
using Traces = std::map<juce::String, std::vector<Row>>;

inline Traces readCsv (const juce::File& file)
{
    juce::StringArray lines;
    lines.addLines (file.loadFileAsString());
    Traces traces;

    for (int i = 1; i < lines.size(); ++i)
    {
        const auto cells = juce::StringArray::fromTokens (lines[i], ",", "");
        if (cells.size() >= 4)
            traces[cells[1]].push_back ({ cells[2].getDoubleValue(), cells[3].getDoubleValue(), cells.size() > 4 ? cells[4].getDoubleValue() : 0.0 });
    }

    return traces;
}

/** The row whose x is nearest to x. */
inline const Row& at (const std::vector<Row>& rows, double x)
{
    return *std::min_element (rows.begin(), rows.end(), [x] (const Row& a, const Row& b)
                              { return std::abs (a.x - x) < std::abs (b.x - x); });
}
} // namespace qb4t7::test
