// QB4T7 — dynamics compressor plug-in by Ostrevane. GPL-3.0-or-later.
#include "EngineHarness.h"

#include <gtest/gtest.h>

namespace qb4t7
{
namespace
{
    // The colour the saturation stage adds: the second and third harmonics of a low tone,
    // which its level tests cannot see. The expected levels come from the stage's steps
    // written out plainly below, in double precision, with nothing taken from the engine.

    constexpr double twoPi = 6.283185307179586;

    /** One first-order section: an internal low-pass read as low-pass, high-pass or shelf. */
    struct Section
    {
        double coef, gain, state = 0.0;

        Section (double cornerHz, double shelfGain, double fs)
            : coef (std::tan (1.0 / (fs / (twoPi * cornerHz) + 1.0))), gain (shelfGain)
        {
        }

        double lowPass (double x) { return state += coef * (x - state); }
        double highPass (double x) { return x - lowPass (x); }
        double shelf (double x) { return x + gain * (x - lowPass (x)); }
    };

    /** The saturation stage, step by step: pre-emphasis, the clipped feedback product through
        its 500 Hz low-pass, the clipper, de-emphasis and the 5 Hz DC blocker.
    */
    std::vector<double> plainStage (const std::vector<double>& input, double fs)
    {
        Section preEmphasis (4150.0, -0.6833632306209468, fs);
        Section feedbackLowPass (500.0, 0.0, fs);
        Section deEmphasis (10000.0, 2.1400853405360256, fs);
        Section dcBlocker (5.0, 0.0, fs);
        double feedback = 0.0;

        std::vector<double> output;
        output.reserve (input.size());

        for (const auto x : input)
        {
            const auto y = preEmphasis.shelf (0.2 * x);
            const auto t = feedback * y;
            const auto q = feedbackLowPass.lowPass (0.2 * t / std::sqrt (t * t + 1.0));
            const auto u = y / std::sqrt (y * y + 1.0) - q;
            feedback = dcBlocker.highPass (deEmphasis.shelf (u));
            output.push_back (5.0 * feedback);
        }

        return output;
    }

    constexpr double toneHz = 100.0;

    /** The second and third harmonics relative to the fundamental, in dB, over the last half
        second of a signal (a whole number of periods of the tone at every rate used here).
    */
    template <typename Signal>
    std::pair<double, double> harmonicsDb (const Signal& signal, size_t length, double fs)
    {
        const auto count = static_cast<size_t> (fs / 2.0);
        std::array<double, 4> amplitude {};

        for (size_t k = 1; k <= 3; ++k)
        {
            double re = 0.0, im = 0.0;
            for (auto i = length - count; i < length; ++i)
            {
                const auto phase = twoPi * static_cast<double> (k) * toneHz * static_cast<double> (i) / fs;
                re += static_cast<double> (signal[i]) * std::cos (phase);
                im += static_cast<double> (signal[i]) * std::sin (phase);
            }
            amplitude[k] = std::hypot (re, im);
        }

        return { 20.0 * std::log10 (amplitude[2] / amplitude[1]), 20.0 * std::log10 (amplitude[3] / amplitude[1]) };
    }

    std::vector<double> lowTone (double amplitude, double fs, size_t length)
    {
        std::vector<double> tone (length);
        for (size_t i = 0; i < length; ++i)
            tone[i] = amplitude * std::sin (twoPi * toneHz * static_cast<double> (i) / fs);
        return tone;
    }

    struct ColourCase
    {
        double stageAmplitude; // the tone's peak where it enters the stage
        double secondDb, thirdDb; // relative to the fundamental
    };

    // From the plain stage above at 48 kHz; at 44.1 and 96 kHz they differ by under 0.03 dB.
    // A quarter more feedback would raise the second harmonic by about 1.9 dB at every level.
    const ColourCase colourTable[] = {
        { 0.5, -40.69, -58.45 },
        { 1.0, -34.71, -46.56 },
        { 2.0, -28.88, -35.07 },
    };

    // 0.1 dB holds the spread over sample rates (0.03 dB) and the single-precision path's
    // rounding; a listener could not tell a harmonic 0.1 dB apart, while a changed constant
    // in the stage moves these levels by several tenths at least.
    constexpr double colourToleranceDb = 0.1;

    TEST (SaturationColour, ThePlainStageGivesTheTable)
    {
        for (const auto fs : { 44100.0, 48000.0, 96000.0 })
            for (const auto& c : colourTable)
            {
                const auto length = static_cast<size_t> (fs * 1.5);
                const auto [second, third] = harmonicsDb (plainStage (lowTone (c.stageAmplitude, fs, length), fs), length, fs);
                EXPECT_NEAR (second, c.secondDb, 0.05) << c.stageAmplitude << " at " << fs;
                EXPECT_NEAR (third, c.thirdDb, 0.05) << c.stageAmplitude << " at " << fs;
            }
    }

    template <typename Sample>
    void expectProcessorColour (double fs)
    {
        for (const auto& c : colourTable)
        {
            SCOPED_TRACE (testing::Message() << c.stageAmplitude << " into the stage at " << fs << " Hz");

            // At the lowest Input position the ratio is 1: the gain stays exactly 1.0 and the
            // stage alone shapes the tone. The input is raised so that, after the Input gain
            // of -21.1 dB, the stage sees the table's amplitude.
            test::EngineHarness h (1, fs, 512);
            h.set (*h.processor.inputParam, -20.0f);
            h.set (*h.processor.outputParam, 0.0f);

            const auto length = static_cast<size_t> (fs * 1.5);
            const auto tone = lowTone (c.stageAmplitude / std::pow (10.0, -21.1 / 20.0), fs, length);
            juce::AudioBuffer<Sample> audio (1, static_cast<int> (length));
            for (size_t i = 0; i < length; ++i)
                audio.setSample (0, static_cast<int> (i), static_cast<Sample> (tone[i]));

            h.run (audio, 512);
            ASSERT_EQ (h.processor.compressorLeft->getGain(), 1.0);

            const auto [second, third] = harmonicsDb (audio.getReadPointer (0), length, fs);
            EXPECT_NEAR (second, c.secondDb, colourToleranceDb);
            EXPECT_NEAR (third, c.thirdDb, colourToleranceDb);
        }
    }

    TEST (SaturationColour, ALowToneThroughTheProcessorCarriesTheTablesHarmonics)
    {
        for (const auto fs : { 44100.0, 96000.0 })
        {
            expectProcessorColour<float> (fs);
            expectProcessorColour<double> (fs);
        }
    }
} // namespace
} // namespace qb4t7
