// QB4T7 — dynamics compressor plug-in by Ostrevane. GPL-3.0-or-later.
#include "CliTestSupport.h"
#include "EngineHarness.h"
#include "processor/Parameters.h"

#include <gtest/gtest.h>
#include <juce_graphics/juce_graphics.h>

#include <cstdint>
#include <cstring>
#include <tuple>

namespace qb4t7
{
namespace
{
    using test::readAudio;
    using test::runCli;
    using test::writeWav;

    class CommandLine : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            // createTempFile only picks an unused name in the temporary folder, so the directory
            // must be created here; a failed ASSERT stops SetUp and the test body does not run.
            folder = juce::File::createTempFile ("qb4t7-cli");
            ASSERT_TRUE (folder.createDirectory());
            input = folder.getChildFile ("in.wav");
            // The input is two channels of 24000 samples at 48 kHz, which is what the render test
            // later expects back from every format; writeWav deletes any old file first and writes
            // 24-bit samples.
            ASSERT_TRUE (writeWav (input, test::sine (2, 24000, 220.0, 0.5, 48000.0), 48000.0));
        }

        // Deleting the folder recursively also removes every render, the symbolic link and the 2
        // GiB sparse file that tests leave in it.
        void TearDown() override { folder.deleteRecursively(); }

        juce::File folder, input;
    };

    TEST_F (CommandLine, RendersToEveryFormatWithASummary)
    {
        // The output format is chosen by the file's extension alone; the arguments passed are
        // otherwise identical for all three names.
        for (const auto* name : { "out.wav", "out.aiff", "out.flac" })
        {
            const auto out = folder.getChildFile (name);
            // A block of 100 samples and double precision are asked for, so the render runs in a
            // setting other than the default.
            const auto run = runCli ({ "render", input.getFullPathName(), out.getFullPathName(), "--input", "6", "--deep", "--precision", "double", "--block", "100" });
            EXPECT_EQ (run.exitCode, 0) << name << run.output;
            EXPECT_TRUE (run.output.contains ("deepest gain reduction")) << run.output;
            const auto audio = readAudio (out);
            EXPECT_EQ (audio.getNumChannels(), 2) << name;
            EXPECT_EQ (audio.getNumSamples(), 24000) << name;
            // Peak of all channels over samples 12000 to 23999: the second half of the render must
            // carry signal, not only its start.
            EXPECT_GT (audio.getMagnitude (0, 12000, 12000), 0.01f) << name;
        }
    }

    TEST_F (CommandLine, BypassRendersTheInputUnchanged)
    {
        const auto out = folder.getChildFile ("bypassed.wav");
        // With --bypass the output must equal the 24-bit input sample for sample, compared after
        // both are decoded to float.
        ASSERT_EQ (runCli ({ "render", input.getFullPathName(), out.getFullPathName(), "--bypass" }).exitCode, 0);
        const auto a = readAudio (input), b = readAudio (out);
        ASSERT_EQ (a.getNumSamples(), b.getNumSamples());
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < a.getNumSamples(); ++i)
                ASSERT_EQ (a.getSample (ch, i), b.getSample (ch, i));
    }

    // A file reaches 2 GiB in an hour and a half of 24-bit stereo at 96 kHz, and a 32-bit build
    // opens and seeks it like any other: the input's chunks sit behind a padding chunk of 2 GiB
    // (kept sparse, so it costs no disk), so its audio can only be reached past 2 GiB, and the
    // tool renders it bypassed, sample for sample.
    TEST_F (CommandLine, ReadsAnInputWhoseAudioLiesPastTwoGigabytes)
    {
        juce::MemoryBlock small;
        ASSERT_TRUE (input.loadFileAsData (small));
        ASSERT_EQ (std::memcmp (small.getData(), "RIFF", 4), 0);
        // Worked numbers: a 12-byte header of "RIFF", a 4-byte size and "WAVE" precedes the
        // chunks, so chunks is the file size minus 12.
        const auto chunks = static_cast<std::int64_t> (small.getSize()) - 12; // after "RIFF", its size and "WAVE"
        constexpr auto padding = std::int64_t { 1 } << 31;
        // The large file is the 12-byte header, the 8-byte header of the "pad " chunk, its 2^31
        // bytes and then the input's chunks unchanged.
        const auto fileSize = 12 + 8 + padding + chunks;
        const auto asField = [] (std::int64_t size)
        { return static_cast<int> (static_cast<std::uint32_t> (size)); }; // RIFF sizes are unsigned

        const auto large = folder.getChildFile ("large.wav");
        {
            juce::FileOutputStream out (large);
            ASSERT_TRUE (out.openedOk());
            out.write ("RIFF", 4);
            // The RIFF size counts everything after its own field, hence fileSize minus 8.
            out.writeInt (asField (fileSize - 8));
            out.write ("WAVE", 4);
            out.write ("pad ", 4);
            out.writeInt (asField (padding));
            // Offset 20 plus padding is where the pad chunk's data ends (12 header bytes plus its
            // 8-byte chunk header); the gap is never written.
            ASSERT_TRUE (out.setPosition (20 + padding));
            ASSERT_TRUE (out.write (static_cast<const char*> (small.getData()) + 12, static_cast<size_t> (chunks)));
            ASSERT_TRUE (out.getStatus().wasOk());
        }
        // Checks that seeking past the end really extended the file to the full size before the
        // tool reads it.
        ASSERT_EQ (large.getSize(), fileSize);

        const auto rendered = folder.getChildFile ("from-large.wav");
        const auto run = runCli ({ "render", large.getFullPathName(), rendered.getFullPathName(), "--bypass" });
        ASSERT_EQ (run.exitCode, 0) << run.output;

        // The render is compared with the small input, read in this process, so the large file's
        // path is exercised only inside the tool.
        const auto a = readAudio (input), b = readAudio (rendered);
        ASSERT_EQ (a.getNumChannels(), b.getNumChannels());
        ASSERT_EQ (a.getNumSamples(), b.getNumSamples());
        for (int ch = 0; ch < a.getNumChannels(); ++ch)
            for (int i = 0; i < a.getNumSamples(); ++i)
                ASSERT_EQ (a.getSample (ch, i), b.getSample (ch, i));
    }

    TEST_F (CommandLine, BadArgumentsGetOneLineAndExitCodeTwo)
    {
        const auto out = folder.getChildFile ("out.wav").getFullPathName();
        const auto inPath = input.getFullPathName();
        // A four-channel file, and a file named .wav that holds plain text, are both inputs that
        // the render case below must refuse.
        const auto quad = folder.getChildFile ("quad.wav");
        ASSERT_TRUE (writeWav (quad, test::noise (4, 100, 0.1), 48000.0));
        const auto png = folder.getChildFile ("p.png").getFullPathName();
        const auto text = folder.getChildFile ("notes.wav");
        ASSERT_TRUE (text.replaceWithText ("not audio"));

        // Each case must end with exit code 2 and one line that starts "qb4t7: ", whether it is an
        // unknown flag, a value out of range, a missing argument, an unreadable input or an
        // unwritable output.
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
            { "state", "--input", "50" },
            { "demo", folder.getChildFile ("a").getFullPathName(), "b" },
            { "demo", folder.getChildFile ("demo").getFullPathName(), "--mix", "101" },
            { "snapshot", folder.getChildFile ("s.png").getFullPathName(), "--input", "50" },
            { "snapshot", folder.getChildFile ("s.png").getFullPathName(), "--frob" },
            { "snapshot", folder.getChildFile ("s.png").getFullPathName(), "--scale", "3" },
            { "snapshot", folder.getChildFile ("s.png").getFullPathName(), "--scale", "0.5" },
            { "snapshot", folder.getChildFile ("s.png").getFullPathName(), "--scale", "nan" },
            { "snapshot", folder.getChildFile ("s.png").getFullPathName(), "--scale", "1e0" },
            { "snapshot", folder.getChildFile ("s.png").getFullPathName(), "--scale" },
            { "snapshot", folder.getChildFile ("s.jpg").getFullPathName() },
            { "snapshot" },
            { "plot" },
            { "plot", "frob", png },
            { "plot", "curves" },
            { "plot", "curves", folder.getChildFile ("p.jpg").getFullPathName() },
            { "plot", "curves", png, "--input", "3" },
            { "plot", "curves", png, "--block", "64" },
            { "plot", "curves", png, "--csv" },
            { "plot", "curves", png, "--csv", png },
            { "plot", "curves", folder.getChildFile ("no/such/folder/p.png").getFullPathName() },
            { "plot", "step", png, "--relaxed" },
            { "plot", "deep", png, "--deep" },
            { "plot", "deep", png, "--input", "50" },
            { "params", "--input", "3" },
            { "frobnicate" },
        };

        for (const auto& args : cases)
        {
            const auto run = runCli (args);
            EXPECT_EQ (run.exitCode, 2) << args.joinIntoString (" ");
            EXPECT_TRUE (run.output.startsWith ("qb4t7: ")) << args.joinIntoString (" ") << ": " << run.output;
            // trimEnd allows a single trailing newline; any other newline would mean more than one
            // line was printed.
            EXPECT_EQ (run.output.trimEnd().indexOfChar ('\n'), -1) << run.output;
        }

        // No refused command may leave a file or folder behind, including the "a" and "demo"
        // targets of the demo cases.
        for (const auto* name : { "out.wav", "s.png", "a", "demo", "p.png" })
            EXPECT_FALSE (folder.getChildFile (name).exists()) << name;
    }

    TEST_F (CommandLine, SnapshotTakesTheSharedOptionsAndItsScale)
    {
        // A desktop's scales: the panel's size times the scale, rounded.
        for (const auto& [scale, width, height] : { std::tuple { "2", 792, 956 }, std::tuple { "1.5", 594, 717 } })
        {
            // The expected sizes imply a panel of 396 by 478: at scale 2 that is 792 by 956, and
            // at 1.5 it is 594 by 717.
            SCOPED_TRACE (scale);
            const auto png = folder.getChildFile ("editor.png");
            const auto run = runCli ({ "snapshot", png.getFullPathName(), "--scale", scale, "--input", "3", "--relaxed", "--precision", "double" });
            ASSERT_EQ (run.exitCode, 0) << run.output;
            const auto picture = juce::ImageFileFormat::loadFrom (png);
            EXPECT_EQ (picture.getWidth(), width);
            EXPECT_EQ (picture.getHeight(), height);
        }
    }

    TEST_F (CommandLine, NeverOverwritesTheInput)
    {
        juce::MemoryBlock before;
        ASSERT_TRUE (input.loadFileAsData (before));
        const auto link = folder.getChildFile ("link.wav");
        ASSERT_TRUE (input.createSymbolicLink (link, true));

        // The same file is named three ways: its own path, a symbolic link to it, and a path
        // through "/./"; each must be refused with exit code 2.
        for (const auto& target : { input.getFullPathName(), link.getFullPathName(), folder.getFullPathName() + "/./in.wav" })
            EXPECT_EQ (runCli ({ "render", input.getFullPathName(), target }).exitCode, 2) << target;

        juce::MemoryBlock after;
        ASSERT_TRUE (input.loadFileAsData (after));
        // The input's bytes are compared before and after, so even a refused run must not have
        // touched it.
        EXPECT_EQ (after, before);
    }

    TEST_F (CommandLine, StatePrintsTheBlockForTheGivenSettings)
    {
        // The expected output shows a mix of 50 percent saved as "0.5", a value mapped to the
        // range 0 to 1.
        const auto run = runCli ({ "state", "--mix", "50", "--deep" });
        EXPECT_EQ (run.exitCode, 0);
        EXPECT_TRUE (run.output.contains ("212 bytes"));
        // The size line and the leading bytes of the printed dump are matched as literal text.
        EXPECT_TRUE (run.output.contains ("56 43 32 21 cb 00 00 00"));
        EXPECT_TRUE (run.output.contains ("Mix=\"0.5\" MeterType=\"1.0\" Deep=\"1.0\""));

        // The params command is only checked to run and to name one parameter id.
        const auto params = runCli ({ "params" });
        EXPECT_EQ (params.exitCode, 0);
        EXPECT_TRUE (params.output.contains ("MeterType"));
    }

    // Every parameter's flag comes from the parameter table: at the far end of its range (a
    // switch on, the choice's first text) the saved state shows the parameter there, and a
    // value beyond the range is refused.
    TEST_F (CommandLine, EveryParametersFlagReachesItsWholeRangeAndNoFurther)
    {
        using Kind = Parameters::Kind;

        // Each definition in Parameters::definitions is tried, so a parameter added to that table
        // is covered without editing this test.
        for (const auto& d : Parameters::definitions)
        {
            SCOPED_TRACE (d.flag);
            juce::StringArray args { "state", d.flag };
            juce::String expected;

            switch (d.kind)
            {
                case Kind::decibels:
                case Kind::percent:
                    // Decibel and percent flags take their maximum, which the saved state shows
                    // normalised to 1.0.
                    args.add (juce::String (d.maximum));
                    expected = juce::String (d.id) + "=\"1.0\"";
                    break;
                case Kind::toggle:
                    // A toggle's flag takes no value: giving it alone switches it on.
                    expected = juce::String (d.id) + "=\"1.0\"";
                    break;
                case Kind::choice:
                    // A choice takes its first text in lower case, which is saved as index 0.0.
                    args.add (juce::String (d.choices[0]).toLowerCase());
                    expected = juce::String (d.id) + "=\"0.0\"";
                    break;
            }

            const auto run = runCli (args);
            EXPECT_EQ (run.exitCode, 0) << run.output;
            EXPECT_TRUE (run.output.contains (expected)) << run.output;

            if (d.kind == Kind::decibels || d.kind == Kind::percent)
            {
                // Half a unit past either end of the range must be refused with exit code 2, not
                // clamped.
                EXPECT_EQ (runCli ({ "state", d.flag, juce::String (d.maximum + 0.5f) }).exitCode, 2);
                EXPECT_EQ (runCli ({ "state", d.flag, juce::String (d.minimum - 0.5f) }).exitCode, 2);
            }
            else if (d.kind == Kind::choice)
            {
                // A word that is none of the choice's texts must be refused as well.
                EXPECT_EQ (runCli ({ "state", d.flag, "neither" }).exitCode, 2);
            }
        }
    }
} // namespace
} // namespace qb4t7
