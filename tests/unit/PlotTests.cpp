// QB4T7 — dynamics compressor plug-in by Ostrevane. GPL-3.0-or-later.
#include "CliTestSupport.h"
#include "EngineHarness.h"

#include <gtest/gtest.h>
#include <juce_graphics/juce_graphics.h>

#include <cmath>
#include <functional>
#include <map>

namespace qb4t7
{
namespace
{
    using test::runCli;

    using test::at;
    using test::readCsv;
    using test::Row;
    using test::Traces;

    double toDb (double linear) { return 20.0 * std::log10 (linear); }
    double toGain (double db) { return std::pow (10.0, db / 20.0); }

    /** A 1 kHz sine of the given peak level, mono, at 48 kHz. */
    juce::AudioBuffer<float> tone (double levelDbfs, double frequency, double seconds)
    {
        juce::AudioBuffer<float> audio (1, static_cast<int> (std::lround (seconds * 48000.0)));
        for (int n = 0; n < audio.getNumSamples(); ++n)
            audio.setSample (0, n, static_cast<float> (toGain (levelDbfs) * std::sin (6.283185307179586 * frequency * n / 48000.0)));
        return audio;
    }

    /** Each plot runs once, when a test first needs it (ctest runs every test in a process
        of its own, so each test asks only for the plots it reads).
    */
    class Plots : public ::testing::Test
    {
    protected:
        static void SetUpTestSuite()
        {
            folder = juce::File::createTempFile ("qb4t7-plots");
            folder.createDirectory();
        }

        static void TearDownTestSuite() { folder.deleteRecursively(); }

        /** Runs qb4t7 plot with these arguments once, checks the picture and returns its CSV. */
        static const Traces& plot (const juce::StringArray& plotArgs)
        {
            const auto name = plotArgs.joinIntoString ("_").retainCharacters ("abcdefghijklmnopqrstuvwxyz0123456789_");
            if (const auto found = plots.find (name); found != plots.end())
                return found->second;

            const auto png = folder.getChildFile (name + ".png"), csvFile = folder.getChildFile (name + ".csv");
            juce::StringArray args { "plot", plotArgs[0], png.getFullPathName(), "--csv", csvFile.getFullPathName() };
            for (int i = 1; i < plotArgs.size(); ++i)
                args.add (plotArgs[i]);

            const auto run = runCli (args);
            EXPECT_EQ (run.exitCode, 0) << run.output;
            // Drawn at twice the size, for sharp screens.
            EXPECT_EQ (juce::ImageFileFormat::loadFrom (png).getWidth(), 1800) << name;
            return plots[name] = readCsv (csvFile);
        }

        /** Renders audio through qb4t7 render with the given options; the output and the summary. */
        static juce::AudioBuffer<float> render (const juce::AudioBuffer<float>& audio, const juce::StringArray& options, juce::String& summary)
        {
            const auto in = folder.getChildFile ("in.wav"), out = folder.getChildFile ("out.wav");
            test::writeWav (in, audio, 48000.0);
            juce::StringArray args { "render", in.getFullPathName(), out.getFullPathName() };
            args.addArray (options);
            const auto run = runCli (args);
            summary = run.output;
            return run.exitCode == 0 ? test::readAudio (out) : juce::AudioBuffer<float>();
        }

        static double deepestFromSummary (const juce::String& summary)
        {
            return summary.fromFirstOccurrenceOf ("deepest gain reduction: ", false, false).getDoubleValue();
        }

        inline static juce::File folder;
        inline static std::map<juce::String, Traces> plots;
    };

    TEST_F (Plots, BelowTheThresholdTheCurvesRunParallelToUnityAtTheirGain)
    {
        // The wet path's gain: the Input, the fixed -1.1 dB, the Output and the fixed +1.5 dB.
        // Input +10 and +20 put the threshold below the plot's range.
        for (const auto& [args, outputDb] : { std::pair (juce::StringArray { "curves" }, 8.0),
                                              std::pair (juce::StringArray { "curves", "--negative", "--output", "-4" }, -4.0) })
            for (const auto inputDb : { -20, -10, -8, 0 })
            {
                auto traces = plot (args);
                ASSERT_EQ (traces.size(), 6u);
                const auto& rows = traces["input=" + juce::String (inputDb)];
                ASSERT_EQ (rows.size(), 67u);
                const auto expected = inputDb - 1.1 + outputDb + 1.5;
                for (const auto level : { -60.0, -56.0, -52.0 })
                    EXPECT_NEAR (at (rows, level).y - level, expected, 0.1) << args.joinIntoString (" ") << ", Input " << inputDb << " at " << level;
            }
    }

    TEST_F (Plots, AboveTheThresholdTheSlopeFallsAsInputRises)
    {
        auto curves = plot ({ "curves" });
        double previous = 2.0;
        for (const auto inputDb : { -20, -10, -8, 0, 10, 20 })
        {
            const auto& rows = curves["input=" + juce::String (inputDb)];
            const auto slope = (at (rows, -16.0).y - at (rows, -36.0).y) / 20.0;
            EXPECT_LT (slope, previous - 0.005) << inputDb;
            previous = slope;
        }
        EXPECT_NEAR ((at (curves["input=-20"], -16.0).y - at (curves["input=-20"], -36.0).y) / 20.0, 1.0, 0.01);
        EXPECT_LT (previous, 0.6);

        // The same point from a render: a 1 kHz sine at -20 dBFS through the default settings.
        juce::String summary;
        const auto rendered = render (tone (-20.0, 1000.0, 0.3), {}, summary);
        ASSERT_EQ (rendered.getNumSamples(), 14400) << summary;
        const auto level = toDb (rendered.getRMSLevel (0, 9600, 4800) * std::sqrt (2.0));
        EXPECT_NEAR (level, at (curves["input=-8"], -20.0).y, 0.02);
    }

    TEST_F (Plots, WithNegativeTheOutputFallsAsTheInputRisesPastTheThreshold)
    {
        auto curves = plot ({ "curves", "--negative", "--output", "-4" });
        for (const auto inputDb : { 0, 10, 20 })
        {
            const auto& rows = curves["input=" + juce::String (inputDb)];
            const auto loudest = std::max_element (rows.begin(), rows.end(), [] (const Row& a, const Row& b)
                                                   { return a.y < b.y; });
            EXPECT_LT (loudest->x, -12.0) << inputDb;
            EXPECT_LT (rows.back().y, loudest->y - 0.5) << inputDb;
            EXPECT_LT (rows.back().y, at (rows, -6.0).y) << inputDb;
        }
    }

    TEST_F (Plots, TheReleaseLastsLongerAfterTheDeeperReduction)
    {
        // The release's time constant, from the tail where the envelope has settled: the
        // time the remaining reduction (in linear gain) takes to fall from 20 % to 5 %.
        const auto timeConstant = [] (const std::vector<Row>& rows)
        {
            const auto quiet = toGain (at (rows, 0.095).y), stepDown = toGain (at (rows, 0.5).y);
            double from = 0.0, to = 0.0;
            for (const auto& row : rows)
            {
                const auto remaining = (quiet - toGain (row.y)) / (quiet - stepDown);
                if (row.x > 0.5 && from == 0.0 && remaining <= 0.2)
                    from = row.x;
                if (row.x > 0.5 && to == 0.0 && remaining <= 0.05)
                    to = row.x;
            }
            return (to - from) / std::log (4.0);
        };

        auto step = plot ({ "step" });
        ASSERT_EQ (step.size(), 12u);
        for (const auto* relaxed : { "off", "on" })
            for (const auto inputDb : { 0, 10, 20 })
            {
                const auto key = juce::String ("relaxed=") + relaxed + " input=" + juce::String (inputDb) + " step=";
                const auto deeper = timeConstant (step[key + "20"]), lighter = timeConstant (step[key + "6"]);
                EXPECT_LT (at (step[key + "20"], 0.45).y, at (step[key + "6"], 0.45).y - 2.0) << key;
                // The release remembers the deepest overshoot: 14 dB more of it, about 14 ms longer.
                EXPECT_NEAR (deeper - lighter, 0.014, 0.006) << key << ": " << deeper << " against " << lighter;
            }

        // The render of the 20 dB step at Input +20 reaches the trace's deepest reduction.
        auto tone20 = tone (-40.0, 1000.0, 2.0);
        tone20.applyGain (4800, 19200, 10.0f);
        juce::String summary;
        render (tone20, { "--input", "20" }, summary);
        const auto& trace = step["relaxed=off input=20 step=20"];
        const auto deepest = std::min_element (trace.begin(), trace.end(), [] (const Row& a, const Row& b)
                                               { return a.y < b.y; })
                                 ->y;
        EXPECT_NEAR (-deepestFromSummary (summary), deepest, 0.01) << summary;
    }

    TEST_F (Plots, DeepReducesLessAtTheEndsOfTheBand)
    {
        auto deep = plot ({ "deep" });
        const auto& on = deep["deep=on"];
        const auto& off = deep["deep=off"];
        ASSERT_FALSE (on.empty());
        EXPECT_LT (at (on, 1000.0).y, -6.0);
        EXPECT_GT (at (on, 50.0).y, at (on, 1000.0).y + 3.0);
        EXPECT_GT (at (on, 10000.0).y, at (on, 1000.0).y + 3.0);
        EXPECT_NEAR (at (off, 50.0).y, at (off, 1000.0).y, 3.0);

        // The render of a steady sine near 50 Hz at -20 dBFS, Input +10, Deep on, reaches the
        // deepest reduction the plot measured there.
        const auto& low = at (on, 50.0);
        juce::String summary;
        render (tone (-20.0, low.x, 0.4), { "--input", "10", "--deep" }, summary);
        EXPECT_NEAR (-deepestFromSummary (summary), low.extra, 0.02) << summary;
    }

    //==============================================================================
    /** The plots' own measurement, done again on a processor the test drives: a fresh one
        per point, mono at 48 kHz in blocks of 48 samples, the gain read as the lowest of each
        block (the figure the processor hands hosts).
    */
    struct Measured
    {
        std::vector<float> output;
        std::vector<double> blockGains;
    };

    Measured measure (juce::AudioBuffer<float> audio, const std::function<void (test::EngineHarness&)>& settings)
    {
        constexpr int blockSize = 48;
        test::EngineHarness h (1, 48000.0, blockSize);
        settings (h);

        Measured result;
        h.run (audio, blockSize, [&] (int, int)
               { result.blockGains.push_back (h.processor.getLastBlockLowestGain()); });
        result.output.assign (audio.getReadPointer (0), audio.getReadPointer (0) + audio.getNumSamples());
        return result;
    }

    // The CSV's gains and levels are written to 1e-5 dB. The gains do not depend on the
    // output's jitter, so they agree to that; a level read from the output carries each run's
    // own jitter, whose mean over the 4800 samples read differs by far less than 1e-4 dB.
    constexpr double csvRounding = 1.0e-5, levelTolerance = 1.0e-4;

    TEST_F (Plots, CurveRowsAreTheSettledLevelsOfTheProcessorDrivenDirectly)
    {
        auto curves = plot ({ "curves", "--output", "-4", "--mix", "80", "--negative" });
        const std::pair<float, double> points[] = { { -8.0f, -60.0 }, { -8.0f, -24.0 }, { -8.0f, 0.0 }, { -8.0f, 6.0 }, { 20.0f, -40.0 }, { 20.0f, -6.0 }, { -20.0f, -12.0 } };

        for (const auto& [inputDb, level] : points)
        {
            SCOPED_TRACE ("Input " + juce::String (inputDb) + " dB at " + juce::String (level) + " dBFS");
            const auto& rows = curves["input=" + juce::String (juce::roundToInt (inputDb))];
            ASSERT_FALSE (rows.empty());
            const auto& row = at (rows, level);
            ASSERT_DOUBLE_EQ (row.x, level);

            const auto measured = measure (tone (level, 1000.0, 0.3), [inputDb = inputDb] (test::EngineHarness& h)
                                           {
                                               h.set (*h.processor.inputParam, inputDb);
                                               h.set (*h.processor.outputParam, -4.0f);
                                               h.set (*h.processor.mixParam, 80.0f);
                                               h.set (*h.processor.negativeParam, true); });

            // The RMS over the last 100 ms, as the level of a sine of the same power.
            double sumOfSquares = 0.0;
            for (size_t n = 9600; n < measured.output.size(); ++n)
                sumOfSquares += static_cast<double> (measured.output[n]) * measured.output[n];
            EXPECT_NEAR (row.y, toDb (std::sqrt (sumOfSquares / 4800.0) * std::sqrt (2.0)), levelTolerance);
        }
    }

    TEST_F (Plots, StepRowsAreTheBlockGainsOfTheProcessorDrivenDirectly)
    {
        auto step = plot ({ "step", "--deep" });
        const std::tuple<bool, float, double, std::vector<double>> traces[] = {
            { false, 0.0f, 20.0, { 0.001, 0.05, 0.102, 0.3, 0.6, 1.2, 2.0 } },
            { true, 20.0f, 6.0, { 0.11, 0.45, 0.52, 1.0 } },
        };

        for (const auto& [relaxed, inputDb, stepDb, times] : traces)
        {
            const auto key = juce::String ("relaxed=") + (relaxed ? "on" : "off") + " input=" + juce::String (juce::roundToInt (inputDb))
                             + " step=" + juce::String (juce::roundToInt (stepDb));
            SCOPED_TRACE (key);
            const auto& rows = step[key];
            ASSERT_EQ (rows.size(), 2000u);

            // 1 kHz at -40 dBFS, stepDb louder from 0.1 s to 0.5 s.
            auto signal = tone (-40.0, 1000.0, 2.0);
            signal.applyGain (4800, 19200, static_cast<float> (toGain (stepDb)));

            const auto measured = measure (signal, [relaxed = relaxed, inputDb = inputDb] (test::EngineHarness& h)
                                           {
                                               h.set (*h.processor.inputParam, inputDb);
                                               h.set (*h.processor.relaxedParam, relaxed);
                                               h.set (*h.processor.deepParam, true); });

            for (const auto time : times)
            {
                // Each row stands for the end of its millisecond's block.
                const auto& row = at (rows, time);
                const auto block = static_cast<size_t> (std::lround (time * 1000.0)) - 1;
                ASSERT_NEAR (row.x, time, 1.0e-9);
                EXPECT_NEAR (row.y, toDb (measured.blockGains[block]), csvRounding) << "at " << time << " s";
            }
        }
    }

    TEST_F (Plots, DeepRowsAreTheAverageAndDeepestGainsOfTheProcessorDrivenDirectly)
    {
        auto deep = plot ({ "deep", "--input", "4", "--relaxed" });

        for (const auto on : { false, true })
            for (const auto k : { 26, 34, 60, 80, 86 })
            {
                const auto frequency = std::pow (10.0, k / 20.0);
                SCOPED_TRACE (juce::String (on ? "Deep on at " : "Deep off at ") + juce::String (frequency) + " Hz");
                const auto& rows = deep[on ? "deep=on" : "deep=off"];
                ASSERT_EQ (rows.size(), 61u);
                const auto& row = at (rows, frequency);
                ASSERT_NEAR (row.x, frequency, 1.0e-4);

                const auto measured = measure (tone (-20.0, frequency, 0.4), [on] (test::EngineHarness& h)
                                               {
                                                   h.set (*h.processor.inputParam, 4.0f);
                                                   h.set (*h.processor.relaxedParam, true);
                                                   h.set (*h.processor.deepParam, on); });

                // Once settled (after 200 ms): the average of the blocks' gains in dB, and the deepest.
                double sum = 0.0, deepest = 0.0;
                for (size_t b = 200; b < measured.blockGains.size(); ++b)
                {
                    sum += toDb (measured.blockGains[b]);
                    deepest = std::min (deepest, toDb (measured.blockGains[b]));
                }
                EXPECT_NEAR (row.y, sum / static_cast<double> (measured.blockGains.size() - 200), csvRounding);
                EXPECT_NEAR (row.extra, deepest, csvRounding);
            }
    }
} // namespace
} // namespace qb4t7
