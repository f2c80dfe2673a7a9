// QB4T7 — dynamics compressor plug-in by Ostrevane. GPL-3.0-or-later.
#include "EngineHarness.h"

#include <gtest/gtest.h>
#include <juce_audio_formats/juce_audio_formats.h>

namespace qb4t7
{
namespace
{
    struct Run
    {
        int exitCode = -1;
        juce::String output;
    };

    Run runCli (const juce::StringArray& args)
    {
        juce::StringArray command { QB4T7_CLI_PATH };
        command.addArray (args);
        juce::ChildProcess process;
        if (! process.start (command, juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr))
            return {};
        Run run;
        run.output = process.readAllProcessOutput();
        process.waitForProcessToFinish (60000);

        // A debug build of the framework prints its version on start-up: the framework's line,
        // not the tool's.
        if (run.output.startsWith ("JUCE v"))
            run.output = run.output.fromFirstOccurrenceOf ("\n", false, false);

        run.exitCode = static_cast<int> (process.getExitCode());
        return run;
    }

    bool writeWav (const juce::File& file, const juce::AudioBuffer<float>& audio, double sampleRate)
    {
        file.deleteFile();
        juce::WavAudioFormat wav;
        std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (file.createOutputStream().release(), sampleRate, static_cast<unsigned int> (audio.getNumChannels()), 24, {}, 0));
        return writer != nullptr && writer->writeFromAudioSampleBuffer (audio, 0, audio.getNumSamples());
    }

    juce::AudioBuffer<float> readAudio (const juce::File& file)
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

    class CommandLine : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            folder = juce::File::createTempFile ("qb4t7-cli");
            ASSERT_TRUE (folder.createDirectory());
            input = folder.getChildFile ("in.wav");
            ASSERT_TRUE (writeWav (input, test::sine (2, 24000, 220.0, 0.5, 48000.0), 48000.0));
        }

        void TearDown() override { folder.deleteRecursively(); }

        juce::File folder, input;
    };

    TEST_F (CommandLine, RendersToEveryFormatWithASummary)
    {
        for (const auto* name : { "out.wav", "out.aiff", "out.flac" })
        {
            const auto out = folder.getChildFile (name);
            const auto run = runCli ({ "render", input.getFullPathName(), out.getFullPathName(), "--input", "6", "--deep", "--precision", "double", "--block", "100" });
            EXPECT_EQ (run.exitCode, 0) << name << run.output;
            EXPECT_TRUE (run.output.contains ("deepest gain reduction")) << run.output;
            const auto audio = readAudio (out);
            EXPECT_EQ (audio.getNumChannels(), 2) << name;
            EXPECT_EQ (audio.getNumSamples(), 24000) << name;
            EXPECT_GT (audio.getMagnitude (0, 12000, 12000), 0.01f) << name;
        }
    }

    TEST_F (CommandLine, BypassRendersTheInputUnchanged)
    {
        const auto out = folder.getChildFile ("bypassed.wav");
        ASSERT_EQ (runCli ({ "render", input.getFullPathName(), out.getFullPathName(), "--bypass" }).exitCode, 0);
        const auto a = readAudio (input), b = readAudio (out);
        ASSERT_EQ (a.getNumSamples(), b.getNumSamples());
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < a.getNumSamples(); ++i)
                ASSERT_EQ (a.getSample (ch, i), b.getSample (ch, i));
    }

    TEST_F (CommandLine, BadArgumentsGetOneLineAndExitCodeTwo)
    {
        const auto out = folder.getChildFile ("out.wav").getFullPathName();
        const auto inPath = input.getFullPathName();
        const auto quad = folder.getChildFile ("quad.wav");
        ASSERT_TRUE (writeWav (quad, test::noise (4, 100, 0.1), 48000.0));
        const auto text = folder.getChildFile ("notes.wav");
        ASSERT_TRUE (text.replaceWithText ("not audio"));

        const juce::StringArray cases[] = {
            { "render", inPath, out, "--frob" },
            { "render", inPath, out, "--input", "30" },
            { "render", inPath, out, "--input", "nan" },
            { "render", inPath, out, "--mix" },
            { "render", inPath, out, "--block", "0" },
            { "render", inPath, out, "--precision", "half" },
            { "render", inPath },
            { "render", folder.getChildFile ("missing.wav").getFullPathName(), out },
            { "render", text.getFullPathName(), out },
            { "render", quad.getFullPathName(), out },
            { "render", inPath, folder.getChildFile ("no/such/folder/out.wav").getFullPathName() },
            { "render", inPath, folder.getChildFile ("out.mp3").getFullPathName() },
            { "state", "extra" },
            { "params", "--input", "3" },
            { "frobnicate" },
        };

        for (const auto& args : cases)
        {
            const auto run = runCli (args);
            EXPECT_EQ (run.exitCode, 2) << args.joinIntoString (" ");
            EXPECT_TRUE (run.output.startsWith ("qb4t7: ")) << args.joinIntoString (" ") << ": " << run.output;
            EXPECT_EQ (run.output.trimEnd().indexOfChar ('\n'), -1) << run.output;
        }

        EXPECT_FALSE (folder.getChildFile ("out.wav").exists());
    }

    TEST_F (CommandLine, NeverOverwritesTheInput)
    {
        juce::MemoryBlock before;
        ASSERT_TRUE (input.loadFileAsData (before));
        const auto link = folder.getChildFile ("link.wav");
        ASSERT_TRUE (input.createSymbolicLink (link, true));

        for (const auto& target : { input.getFullPathName(), link.getFullPathName(), folder.getFullPathName() + "/./in.wav" })
            EXPECT_EQ (runCli ({ "render", input.getFullPathName(), target }).exitCode, 2) << target;

        juce::MemoryBlock after;
        ASSERT_TRUE (input.loadFileAsData (after));
        EXPECT_EQ (after, before);
    }

    TEST_F (CommandLine, StatePrintsTheBlockForTheGivenSettings)
    {
        const auto run = runCli ({ "state", "--mix", "50", "--deep" });
        EXPECT_EQ (run.exitCode, 0);
        EXPECT_TRUE (run.output.contains ("212 bytes"));
        EXPECT_TRUE (run.output.contains ("56 43 32 21 cb 00 00 00"));
        EXPECT_TRUE (run.output.contains ("Mix=\"0.5\" MeterType=\"1.0\" Deep=\"1.0\""));

        const auto params = runCli ({ "params" });
        EXPECT_EQ (params.exitCode, 0);
        EXPECT_TRUE (params.output.contains ("MeterType"));
    }
} // namespace
} // namespace qb4t7
