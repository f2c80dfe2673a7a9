// QB4T7 — dynamics compressor plug-in by Ostrevane. GPL-3.0-or-later.
//
// Every figure qb4t7 render prints, held to a computation of the test's own, through the
// built tool as a user runs it (the plots' figures: PlotTests). A render's peaks and RMS levels come from the input and the
// output file read back; its deepest gain reduction and its needle from the engine's literal
// arithmetic (ReferenceEngine) run over the same samples in the same blocks.
#include "CliTestSupport.h"
#include "EngineHarness.h"
#include "ReferenceEngine.h"
#include "processor/Parameters.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

namespace qb4t7
{
namespace
{
    using test::runCli;

    constexpr double sampleRate = 48000.0;
    constexpr double twoPi = 6.283185307179586;

    double toDb (double linear) { return 20.0 * std::log10 (linear); }
    double toGain (double db) { return std::pow (10.0, db / 20.0); }

    /** A render's settings, as the tool's flags and as the controls the engine reads. */
    struct Settings
    {
        float inputDb = -8.0f, outputDb = 8.0f, mixPercent = 100.0f;
        bool deep = false, relaxed = false, dualMono = false, negative = false, bypass = false;
        bool outMeter = false, doublePrecision = false;
        int blockSize = 512;

        juce::StringArray flags() const
        {
            juce::StringArray result { "--input", juce::String (inputDb), "--output", juce::String (outputDb), "--mix", juce::String (mixPercent), "--meter", outMeter ? "out" : "gr", "--precision", doublePrecision ? "double" : "float", "--block", juce::String (blockSize) };
            const std::pair<bool, const char*> switches[] = {
                { deep, "--deep" }, { relaxed, "--relaxed" }, { dualMono, "--dual-mono" }, { negative, "--negative" }, { bypass, "--bypass" }
            };
            for (const auto& [on, flag] : switches)
                if (on)
                    result.add (flag);
            return result;
        }

        /** Through a processor's parameters, as a block reads them. */
        EngineControls controls() const
        {
            Processor p;
            const auto set = [] (juce::RangedAudioParameter& parameter, float plain)
            { parameter.setValueNotifyingHost (parameter.convertTo0to1 (plain)); };
            set (*p.inputParam, inputDb);
            set (*p.outputParam, outputDb);
            set (*p.mixParam, mixPercent);
            set (*p.meterTypeParam, outMeter ? 0.0f : 1.0f);
            set (*p.deepParam, deep ? 1.0f : 0.0f);
            set (*p.relaxedParam, relaxed ? 1.0f : 0.0f);
            set (*p.dualMonoParam, dualMono ? 1.0f : 0.0f);
            set (*p.negativeParam, negative ? 1.0f : 0.0f);
            return Parameters::readControls (p);
        }
    };

    /** Peak and RMS over every finite sample of every channel, and the samples left out. */
    struct Level
    {
        double peak = 0.0, sumOfSquares = 0.0;
        juce::int64 finite = 0, nonFinite = 0;

        explicit Level (const juce::AudioBuffer<float>& audio)
        {
            for (int ch = 0; ch < audio.getNumChannels(); ++ch)
                for (int i = 0; i < audio.getNumSamples(); ++i)
                {
                    const auto x = static_cast<double> (audio.getSample (ch, i));
                    if (! std::isfinite (x))
                    {
                        ++nonFinite;
                        continue;
                    }
                    peak = std::max (peak, std::abs (x));
                    sumOfSquares += x * x;
                    ++finite;
                }
        }

        double rms() const { return std::sqrt (sumOfSquares / static_cast<double> (finite)); }
    };

    /** A file read back, with the resolution it was stored at. */
    struct FileAudio
    {
        juce::AudioBuffer<float> audio;
        /** The distance between two stored values near full scale; 0 for floating point. */
        double step = -1.0;
    };

    FileAudio readFile (const juce::File& file)
    {
        juce::AudioFormatManager formats;
        formats.registerBasicFormats();
        std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file));
        FileAudio result;
        if (reader == nullptr)
            return result;
        result.audio.setSize (static_cast<int> (reader->numChannels), static_cast<int> (reader->lengthInSamples));
        reader->read (&result.audio, 0, result.audio.getNumSamples(), 0, true, true);
        result.step = reader->usesFloatingPointData ? 0.0 : std::pow (2.0, 1.0 - static_cast<double> (reader->bitsPerSample));
        return result;
    }

    /** Writes in the format the name's extension gives, at 16 or 24 bits, or 32 for float WAV. */
    bool writeFile (const juce::File& file, const juce::AudioBuffer<float>& audio, int bits, double rate = sampleRate)
    {
        file.deleteFile();
        juce::AudioFormatManager formats;
        formats.registerBasicFormats();
        auto* format = formats.findFormatForFileExtension (file.getFileExtension());
        if (format == nullptr)
            return false;
        std::unique_ptr<juce::AudioFormatWriter> writer (format->createWriterFor (file.createOutputStream().release(), rate, static_cast<unsigned int> (audio.getNumChannels()), bits, {}, 0));
        return writer != nullptr && writer->writeFromAudioSampleBuffer (audio, 0, audio.getNumSamples());
    }

    /** What the engine's literal arithmetic makes of the input, block by block as the tool
        cuts it: the deepest gain reduction of the render (either compressor's) and the final
        positions of both needles.
    */
    struct Reading
    {
        double deepestDb = 0.0, grNeedle = 0.0, outNeedle = 0.0;
    };

    Reading referenceReading (const juce::AudioBuffer<float>& input, double rate, const Settings& settings)
    {
        test::ReferenceEngine engine;
        engine.prepare (rate);
        const auto controls = settings.controls();
        const auto numChannels = input.getNumChannels();
        auto lowest = 1.0;

        for (int start = 0; start < input.getNumSamples(); start += settings.blockSize)
        {
            const auto length = std::min (settings.blockSize, input.getNumSamples() - start);
            juce::AudioBuffer<float> block (numChannels, length);
            for (int ch = 0; ch < numChannels; ++ch)
                block.copyFrom (ch, 0, input, ch, start, length);

            if (settings.doublePrecision)
            {
                auto wide = test::convert<double> (block);
                engine.process (wide.getArrayOfWritePointers(), numChannels, length, controls);
            }
            else
            {
                engine.process (block.getArrayOfWritePointers(), numChannels, length, controls);
            }

            lowest = std::min ({ lowest, engine.compressor[0].minGain, engine.compressor[1].minGain });
        }

        return { lowest < 1.0 ? -toDb (lowest) : 0.0, engine.meterValues[0], engine.meterValues[1] };
    }

    /** The line of the tool's output that starts with the label, without it. */
    juce::String lineAfter (const juce::String& output, const juce::String& label)
    {
        juce::StringArray lines;
        lines.addLines (output);
        for (const auto& line : lines)
            if (line.startsWith (label))
                return line.substring (label.length());
        return "(no line)";
    }

    double numberAfter (const juce::String& text, const juce::String& label)
    {
        if (! text.contains (label))
            return std::numeric_limits<double>::quiet_NaN();
        return text.fromFirstOccurrenceOf (label, false, false).getDoubleValue();
    }

    /** A level line against the level the test measured: words for no audio, silence and
        samples that are not finite; otherwise the peak and the RMS, printed to a tenth of a dB
        (hence 0.05 dB), plus what storing the file cost (a file of whole numbers holds each
        sample within one step, 8.69 dB times the step over the level).
    */
    void expectLevelLine (const juce::String& line, const Level& level, double step, bool exactFile)
    {
        SCOPED_TRACE (line.toStdString());

        if (level.nonFinite > 0)
            EXPECT_TRUE (line.contains (juce::String (level.nonFinite) + " samples not finite"));
        else
            EXPECT_FALSE (line.contains ("not finite"));

        if (level.finite == 0 && level.nonFinite == 0)
        {
            EXPECT_EQ (line, "no audio (0 frames)");
            return;
        }

        if (level.peak == 0.0)
        {
            EXPECT_TRUE (line.startsWith ("silence")) << "the file reads all zeros";
            return;
        }

        const auto stored = [&] (double linear)
        { return 1.0e-9 + (exactFile ? 0.0 : 8.69 * step / linear); };
        EXPECT_NEAR (numberAfter (line, "peak "), toDb (level.peak), 0.05 + stored (level.peak));
        EXPECT_NEAR (numberAfter (line, "RMS "), toDb (level.rms()), 0.05 + stored (level.rms()));
    }

    using Signal = std::function<double (int channel, int frame)>;

    Signal sine (double levelDbfs, double frequency)
    {
        return [=] (int, int n)
        { return toGain (levelDbfs) * std::sin (twoPi * frequency * n / sampleRate); };
    }

    /** A tone at quietDbfs that is 24 dB louder over the middle third of numFrames. */
    Signal steppedSine (double quietDbfs, double frequency, int numFrames)
    {
        return [=] (int, int n)
        {
            const auto loud = n >= numFrames / 3 && n < 2 * numFrames / 3;
            return toGain (quietDbfs + (loud ? 24.0 : 0.0)) * std::sin (twoPi * frequency * n / sampleRate);
        };
    }

    /** A tone at levelDbfs that steps by stepDb for its last 50 ms: the needles are still
        moving when the file ends, and where they stand depends on the rate the engine ran at.
    */
    Signal lateStep (double levelDbfs, double stepDb, double frequency, int numFrames, double rate)
    {
        return [=] (int, int n)
        {
            const auto stepped = n >= numFrames - static_cast<int> (rate * 0.05);
            return toGain (levelDbfs + (stepped ? stepDb : 0.0)) * std::sin (twoPi * frequency * n / rate);
        };
    }

    struct RenderCase
    {
        const char* name;
        const char* inName; // its extension chooses the format
        int bits;
        const char* outName;
        int numChannels, numFrames;
        Signal signal;
        Settings settings;
        const char* outputSays = nullptr; // words the output's line holds besides its figures
        double rate = sampleRate;
    };

    class RenderFigures : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            folder = juce::File::createTempFile ("qb4t7-cli-figures");
            ASSERT_TRUE (folder.createDirectory());
        }

        void TearDown() override { folder.deleteRecursively(); }

        juce::File folder;
    };

    TEST_F (RenderFigures, EveryFigureOfTheSummaryIsTheFilesAndTheEnginesOwn)
    {
        constexpr int frames = 24000;
        const auto apart = [] (int ch, int n)
        { return ch == 0 ? sine (-6.0, 440.0) (ch, n) : sine (-18.0, 660.0) (ch, n); };
        const auto leftOnly = [] (int ch, int n)
        { return ch == 0 ? steppedSine (-30.0, 330.0, frames) (ch, n) : 0.0; };
        const auto silence = [] (int, int)
        { return 0.0; };
        const auto withNonFinite = [] (int ch, int n)
        {
            if (ch == 0 && n == 1000)
                return std::numeric_limits<double>::quiet_NaN();
            if (ch == 1 && n == 5000)
                return std::numeric_limits<double>::infinity();
            if (ch == 0 && n == 9000)
                return -std::numeric_limits<double>::infinity();
            return sine (-12.0, 500.0) (ch, n);
        };

        Settings dualMonoDoubleOut;
        dualMonoDoubleOut.dualMono = dualMonoDoubleOut.doublePrecision = dualMonoDoubleOut.outMeter = true;
        dualMonoDoubleOut.blockSize = 100;
        Settings deepMix;
        deepMix.deep = true;
        deepMix.mixPercent = 60.0f;
        deepMix.inputDb = 6.0f;
        Settings relaxedQuieter;
        relaxedQuieter.relaxed = true;
        relaxedQuieter.outputDb = -6.0f;
        Settings negativeLoud;
        negativeLoud.negative = true;
        negativeLoud.inputDb = 10.0f;
        negativeLoud.outputDb = 0.0f;
        Settings outMeterLongBlocks;
        outMeterLongBlocks.outMeter = true;
        outMeterLongBlocks.blockSize = 4096;
        Settings driven;
        driven.inputDb = 10.0f;
        Settings bypassed;
        bypassed.bypass = true;

        const RenderCase cases[] = {
            { "mono, 16-bit WAV", "in.wav", 16, "out.wav", 1, frames, steppedSine (-30.0, 440.0, frames), {} },
            { "stereo, 24-bit WAV, channels at different levels", "in.wav", 24, "out.wav", 2, frames, apart, {} },
            { "stereo, float WAV, double precision, Dual Mono, OUT meter, blocks of 100", "in.wav", 32, "out.wav", 2, frames, apart, dualMonoDoubleOut },
            { "stereo, 16-bit AIFF, Deep, Mix 60 %, past full scale", "in.aiff", 16, "out.aiff", 2, frames, steppedSine (-30.0, 1000.0, frames), deepMix, "clipped at full scale" },
            { "stereo, 24-bit FLAC, Relaxed, Output -6 dB", "in.flac", 24, "out.flac", 2, frames, apart, relaxedQuieter },
            { "mono, 16-bit FLAC to WAV, Negative", "in.flac", 16, "out.wav", 1, frames, steppedSine (-36.0, 200.0, frames), negativeLoud },
            { "stereo, 24-bit WAV, the right channel silent", "in.wav", 24, "out.wav", 2, frames, leftOnly, {} },
            { "mono, 24-bit AIFF, shorter than one block", "in.aiff", 24, "out.aiff", 1, 300, sine (-10.0, 1000.0), {} },
            { "stereo, 24-bit WAV at 44.1 kHz, Input +10 dB", "in.wav", 24, "out.wav", 2, frames, lateStep (-6.0, -24.0, 440.0, frames, 44100.0), driven, nullptr, 44100.0 },
            { "mono, 16-bit FLAC at 96 kHz, OUT meter", "in.flac", 16, "out.flac", 1, frames, lateStep (-30.0, 24.0, 440.0, frames, 96000.0), outMeterLongBlocks, nullptr, 96000.0 },
            { "stereo, float WAV to FLAC, shorter than one block, OUT meter", "in.wav", 32, "out.flac", 2, 1000, apart, outMeterLongBlocks },
            { "stereo, float WAV, bypassed", "in.wav", 32, "out.wav", 2, frames, apart, bypassed },
            { "stereo, 24-bit WAV, silence", "in.wav", 24, "out.wav", 2, 4800, silence, {} },
            { "stereo, float WAV, samples that are not finite", "in.wav", 32, "out.wav", 2, frames, withNonFinite, {} },
            { "stereo, float WAV to FLAC, samples that are not finite", "in.wav", 32, "out.flac", 2, frames, withNonFinite, {}, "not a number, written as 0" },
            { "stereo, 24-bit WAV, no frames", "in.wav", 24, "out.wav", 2, 0, apart, {} },
            { "mono, 16-bit AIFF, no frames", "in.aiff", 16, "out.aiff", 1, 0, apart, {} },
            { "stereo, 16-bit FLAC, no frames", "in.flac", 16, "out.flac", 2, 0, apart, outMeterLongBlocks },
        };

        for (const auto& c : cases)
        {
            SCOPED_TRACE (c.name);
            juce::AudioBuffer<float> generated (c.numChannels, c.numFrames);
            for (int ch = 0; ch < c.numChannels; ++ch)
                for (int n = 0; n < c.numFrames; ++n)
                    generated.setSample (ch, n, static_cast<float> (c.signal (ch, n)));

            const auto in = folder.getChildFile (c.inName), out = folder.getChildFile (c.outName);
            out.deleteFile();
            ASSERT_TRUE (writeFile (in, generated, c.bits, c.rate));

            juce::StringArray args { "render", in.getFullPathName(), out.getFullPathName() };
            args.addArray (c.settings.flags());
            const auto run = runCli (args);
            ASSERT_EQ (run.exitCode, 0) << run.output;

            // What the tool read is what the test reads back; what it wrote, likewise.
            const auto input = readFile (in), output = readFile (out);
            ASSERT_EQ (input.audio.getNumSamples(), c.numFrames);
            ASSERT_EQ (output.audio.getNumChannels(), c.numChannels) << run.output;
            ASSERT_EQ (output.audio.getNumSamples(), c.numFrames);

            EXPECT_EQ (lineAfter (run.output, "rendered "), in.getFullPathName() + " -> " + out.getFullPathName() + " (" + juce::String (c.numFrames) + " frames, " + juce::String (c.numChannels) + " ch, " + juce::String (juce::roundToInt (c.rate)) + " Hz, " + (c.settings.doublePrecision ? "double" : "float") + ")");

            const juce::String lines[] = { lineAfter (run.output, "input:   "), lineAfter (run.output, "output:  "), lineAfter (run.output, "deepest gain reduction: "), lineAfter (run.output, "meters:  ") };
            for (const auto& line : lines)
                EXPECT_FALSE (line.containsIgnoreCase ("nan") || line.containsIgnoreCase ("inf")) << line;

            expectLevelLine (lines[0], Level (input.audio), input.step, true);
            // The summary measures the output before it is stored, the test after.
            expectLevelLine (lines[1], Level (output.audio), output.step, false);

            if (c.outputSays != nullptr)
            {
                EXPECT_TRUE (lines[1].contains (c.outputSays)) << lines[1];
            }

            if (output.step > 0.0)
            {
                // A file of whole numbers holds nothing beyond full scale: every sample the
                // summary counts as clipped is at full scale in the file.
                juce::int64 atFullScale = 0;
                for (int ch = 0; ch < c.numChannels; ++ch)
                    for (int n = 0; n < c.numFrames; ++n)
                        if (std::abs (output.audio.getSample (ch, n)) >= 1.0 - output.step)
                            ++atFullScale;

                const juce::String phrase (" clipped at full scale");
                const auto clipped = lines[1].contains (phrase) ? lines[1].upToFirstOccurrenceOf (phrase, false, false).fromLastOccurrenceOf ("; ", false, false).getLargeIntValue() : 0;
                EXPECT_LE (clipped, atFullScale) << lines[1];
                EXPECT_EQ (clipped > 0, atFullScale > 0) << lines[1];
            }

            // The deepest reduction is printed to a hundredth of a dB (0.005); the engine keeps
            // its gains within 1e-6 of the literal arithmetic's (0.0001 dB is ample).
            const auto reading = referenceReading (input.audio, c.rate, c.settings);
            EXPECT_NEAR (lines[2].getDoubleValue(), c.settings.bypass ? 0.0 : reading.deepestDb, 0.0051) << lines[2];

            if (c.settings.bypass)
            {
                EXPECT_EQ (lines[3], "none (bypassed)");
            }
            else if (c.numFrames == 0)
            {
                EXPECT_EQ (lines[3], "none (no audio was processed)");
            }
            else if (c.settings.outMeter)
            {
                // Printed to a thousandth; the output needle also follows each render's own
                // jitter of the output (below 1.8e-4 of it).
                EXPECT_NEAR (numberAfter (lines[3], "OUT needle "), reading.outNeedle, 0.0005 + 1.8e-4 * reading.outNeedle) << lines[3];
                EXPECT_FALSE (lines[3].contains ("GR needle 0") || lines[3].contains ("GR needle 1")) << "the GR needle does not run";
            }
            else
            {
                EXPECT_NEAR (numberAfter (lines[3], "GR needle "), reading.grNeedle, 0.0005 + 1.0e-5) << lines[3];
                EXPECT_FALSE (lines[3].contains ("OUT needle 0") || lines[3].contains ("OUT needle 1")) << "the OUT needle does not run";
            }
        }
    }

    TEST_F (RenderFigures, ASilentChannelHalvesTheMeanPowerOverBothChannels)
    {
        // Closed form: a sine of peak A over whole cycles has the RMS A / sqrt 2; the same
        // sine beside a silent channel, taken over both channels, A / 2.
        juce::AudioBuffer<float> audio (2, 48000);
        audio.clear();
        for (int n = 0; n < audio.getNumSamples(); ++n)
            audio.setSample (0, n, static_cast<float> (0.5 * std::sin (twoPi * 1000.0 * n / sampleRate)));

        for (const auto* name : { "mono.wav", "stereo.wav" })
        {
            const auto file = folder.getChildFile (name);
            const auto stereo = juce::String (name) == "stereo.wav";
            juce::AudioBuffer<float> written (audio.getArrayOfWritePointers(), stereo ? 2 : 1, audio.getNumSamples());
            ASSERT_TRUE (writeFile (file, written, 32));
            const auto run = runCli ({ "render", file.getFullPathName(), folder.getChildFile ("out.wav").getFullPathName(), "--bypass" });
            ASSERT_EQ (run.exitCode, 0) << run.output;
            const auto line = lineAfter (run.output, "input:   ");
            EXPECT_NEAR (numberAfter (line, "peak "), -6.02, 0.051) << line;
            EXPECT_NEAR (numberAfter (line, "RMS "), stereo ? -12.04 : -9.03, 0.051) << line;
            EXPECT_EQ (lineAfter (run.output, "output:  "), line) << "bypassed";
        }
    }
} // namespace
} // namespace qb4t7
