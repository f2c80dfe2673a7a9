// QB4T7 — dynamics compressor plug-in by Ostrevane. GPL-3.0-or-later.
#include "EngineHarness.h"

#include <gtest/gtest.h>

namespace qb4t7
{
namespace
{
    // How the compressor moves over time, measured through the processor: each row drives a
    // processor with a level step and times the exponential that follows against the time
    // constant the voicing gives for that Input position and switch setting. The expected
    // times are written out from the voicing's own formulas here, not taken from the engine.

    /** The voicing at an Input position, as a user meets it. */
    struct Voicing
    {
        double ratio, thresholdDb, attackMs, rmsWindowMs, releaseBaseMs;
    };

    Voicing voicingAt (double n, bool relaxed, bool negative)
    {
        Voicing v {};
        v.ratio = negative ? 46.9 * n - 50.0 : 1.0 + 2.0 * n * n * n;
        v.thresholdDb = (negative ? -20.0 : -45.0) - 5.0 / v.ratio;
        v.attackMs = std::max (0.001, relaxed ? 4.87 : (negative ? 2.0 : 0.3 - 0.3 * n * n * n));
        v.rmsWindowMs = relaxed ? 2.0 : (negative ? 0.0 : 1.1 - 1.1 * n);
        v.releaseBaseMs = relaxed ? 296.0 : 322.0 - 300.0 * n;
        return v;
    }

    /** The Input control's value in dB for a position (0 at -20 dB, 1 at +20 dB). */
    float inputDbAt (double n) { return static_cast<float> (-20.0 + 40.0 * n); }

    /** A square wave whose rectified side-chain is one steady level: the detector sees a clean
        step when it starts and stops, without the ripple a sine would add.
    */
    juce::AudioBuffer<float> steadyLevel (int numChannels, int numSamples, double amplitude)
    {
        juce::AudioBuffer<float> audio (numChannels, numSamples);
        for (int ch = 0; ch < numChannels; ++ch)
            for (int i = 0; i < numSamples; ++i)
                audio.setSample (ch, i, static_cast<float> ((i / 24) % 2 == 0 ? amplitude : -amplitude));
        return audio;
    }

    /** The input amplitude whose side-chain (after the Input gain and its fixed -1.1 dB) stands
        at a level in dB.
    */
    double amplitudeForLevel (double levelDb, double inputDb)
    {
        return std::pow (10.0, (levelDb - inputDb + 1.1) / 20.0);
    }

    enum class Measure
    {
        attack, // the gain falling towards a lower target, from a settled detector
        release, // the gain returning to 1.0 once the level is below the threshold
        rmsWindow, // the RMS averager emptying in silence
        envelopeRelease, // the level envelope falling in silence (peak detection)
    };

    const char* nameOf (Measure m)
    {
        switch (m)
        {
            case Measure::attack:
                return "attack";
            case Measure::release:
                return "release";
            case Measure::rmsWindow:
                return "RMS window";
            case Measure::envelopeRelease:
                return "envelope release";
        }
        return "";
    }

    struct StepCase
    {
        Measure measure;
        double position; // Input position n
        bool relaxed, negative;
        double levelDb; // the side-chain level of the step
    };

    struct Switches
    {
        bool relaxed, negative;
    };

    class StepRig
    {
    public:
        StepRig (int channels, double sampleRate, double position)
            : harness (channels, sampleRate, 512), fs (sampleRate), numChannels (channels), inputDb (inputDbAt (position))
        {
            harness.set (*harness.processor.inputParam, inputDb);
        }

        void setSwitches (Switches s)
        {
            harness.set (*harness.processor.relaxedParam, s.relaxed);
            harness.set (*harness.processor.negativeParam, s.negative);
        }

        void play (double levelDb, int numSamples)
        {
            auto audio = steadyLevel (numChannels, numSamples, amplitudeForLevel (levelDb, inputDb));
            harness.run (audio, 512);
        }

        void silence (int numSamples)
        {
            juce::AudioBuffer<float> audio (numChannels, numSamples);
            audio.clear();
            harness.run (audio, 512);
        }

        int samplesFor (double ms) const { return std::max (1, juce::roundToInt (ms * fs * 0.001)); }

        /** The time constant of an exponential that went from `from` to `to` towards `target`
            in the given number of samples.
        */
        double timeConstantMs (double from, double to, double target, int numSamples) const
        {
            return numSamples / std::log ((from - target) / (to - target)) / (fs * 0.001);
        }

        const CompressorChannel& compressor() const { return *harness.processor.compressorLeft; }

        test::EngineHarness harness;
        double fs;
        int numChannels;
        float inputDb;
    };

    /** Plays the step a row describes and returns the time constant it measured, in ms. */
    double measureStep (const StepCase& c, int channels, double sampleRate)
    {
        StepRig rig (channels, sampleRate, c.position);
        const auto v = voicingAt (c.position, c.relaxed, c.negative);

        switch (c.measure)
        {
            case Measure::attack:
            {
                // The detector settles first in a setting that does not reduce the gain at this
                // level (the Negative threshold lies above it) or reduces it less, then the
                // switches change: the target gain steps down at once and only the gain moves.
                rig.setSwitches ({ true, ! c.negative });
                rig.play (c.levelDb, rig.samplesFor (100.0));
                rig.setSwitches ({ c.relaxed, c.negative });

                const auto from = rig.compressor().getGain();
                const auto n = rig.samplesFor (v.attackMs);
                rig.play (c.levelDb, n);
                const auto to = rig.compressor().getGain();
                rig.play (c.levelDb, rig.samplesFor (40.0 * v.attackMs + 20.0));
                const auto target = rig.compressor().getGain();
                EXPECT_LT (target, from - 0.01) << "the step must reduce the gain";
                return rig.timeConstantMs (from, to, target, n);
            }

            case Measure::release:
            {
                // Compression at a level between the normal and the Negative threshold, then the
                // Negative switch: the level now lies below the threshold, the target is 1.0 at
                // once, and the gain releases with the base time lengthened by the overshoot held.
                rig.setSwitches ({ c.relaxed, false });
                rig.play (c.levelDb, rig.samplesFor (200.0));
                rig.setSwitches ({ c.relaxed, true });

                const auto from = rig.compressor().getGain();
                EXPECT_LT (from, 0.999) << "the level must be compressed first";
                const auto n = rig.samplesFor (v.releaseBaseMs);
                rig.play (c.levelDb, n);
                return rig.timeConstantMs (from, rig.compressor().getGain(), 1.0, n);
            }

            case Measure::rmsWindow:
            {
                rig.setSwitches ({ c.relaxed, c.negative });
                rig.play (c.levelDb, rig.samplesFor (50.0));
                const auto from = rig.compressor().getMeanSquare();
                const auto n = rig.samplesFor (v.rmsWindowMs);
                rig.silence (n);
                return rig.timeConstantMs (from, rig.compressor().getMeanSquare(), 0.0, n);
            }

            case Measure::envelopeRelease:
            {
                rig.setSwitches ({ c.relaxed, c.negative });
                rig.play (c.levelDb, rig.samplesFor (50.0));
                const auto from = rig.compressor().getEnvelope();
                const auto n = rig.samplesFor (35.0);
                rig.silence (n);
                return rig.timeConstantMs (from, rig.compressor().getEnvelope(), 0.0, n);
            }
        }

        return 0.0;
    }

    /** What a row's time constant should be, from the voicing (and, for the release, the
        overshoot the level held above the threshold).
    */
    double expectedMs (const StepCase& c)
    {
        const auto v = voicingAt (c.position, c.relaxed, c.negative);

        switch (c.measure)
        {
            case Measure::attack:
                return v.attackMs;
            case Measure::release:
                return std::max (1.0, v.releaseBaseMs + (c.levelDb - v.thresholdDb));
            case Measure::rmsWindow:
                return v.rmsWindowMs;
            case Measure::envelopeRelease:
                return 35.0;
        }

        return 0.0;
    }

    TEST (TimeConstants, StepResponsesFollowTheVoicingAtEveryRate)
    {
        const StepCase cases[] = {
            // Attack: the voicing's curve, the floor at the top of the range, Negative's and
            // Relaxed's fixed times.
            { Measure::attack, 0.3, false, false, -30.0 },
            { Measure::attack, 0.6, false, false, -30.0 },
            { Measure::attack, 1.0, false, false, -30.0 },
            { Measure::attack, 0.5, false, true, -10.0 },
            { Measure::attack, 0.2, true, false, -30.0 },
            { Measure::attack, 0.8, true, false, -30.0 },
            { Measure::attack, 0.5, true, true, -10.0 },

            // Release: the base time by position, Relaxed's fixed base, and the programme
            // dependence (a millisecond longer per dB of the overshoot held).
            { Measure::release, 0.3, false, false, -40.0 },
            { Measure::release, 0.3, false, false, -25.0 },
            { Measure::release, 0.8, false, false, -30.0 },
            { Measure::release, 0.3, true, false, -40.0 },
            { Measure::release, 0.8, true, false, -25.0 },

            // The RMS window by position and Relaxed's fixed window (with Negative too).
            { Measure::rmsWindow, 0.0, false, false, -30.0 },
            { Measure::rmsWindow, 0.3, false, false, -30.0 },
            { Measure::rmsWindow, 0.5, false, false, -30.0 },
            { Measure::rmsWindow, 0.1, true, false, -30.0 },
            { Measure::rmsWindow, 0.9, true, true, -30.0 },

            // The level envelope's 35 ms release where it follows the peak (no RMS window).
            { Measure::envelopeRelease, 1.0, false, false, -30.0 },
            { Measure::envelopeRelease, 0.5, false, true, -10.0 },
        };

        for (const auto rate : { 44100.0, 96000.0 })
            for (const int channels : { 1, 2 })
                for (const auto& c : cases)
                {
                    const auto measured = measureStep (c, channels, rate);
                    const auto expected = expectedMs (c);

                    // Each step response is an exact exponential, so only rounding separates the
                    // measurement from the voicing's time (by under 0.01 %); 0.1 % is far inside what a listener
                    // could tell apart, yet a wrong constant, formula or rate shows at once.
                    EXPECT_NEAR (measured, expected, 1.0e-3 * expected)
                        << nameOf (c.measure) << " at n = " << c.position << (c.relaxed ? ", Relaxed" : "")
                        << (c.negative ? ", Negative" : "") << ", " << c.levelDb << " dB, " << rate << " Hz, "
                        << channels << " channel(s)";
                }
    }

    TEST (TimeConstants, PeakDetectionFollowsAStepWithinTheSampleAndRmsDoesNot)
    {
        struct Case
        {
            double position;
            bool relaxed, negative;
            bool peak;
        };

        // Negative and the top of the Input range detect the peak: the envelope stands at the
        // step's level after its first sample. Elsewhere the RMS window is still filling.
        const Case cases[] = {
            { 1.0, false, false, true },
            { 0.5, false, true, true },
            { 0.5, false, false, false },
            { 0.5, true, true, false },
        };

        for (const auto rate : { 44100.0, 96000.0 })
            for (const auto& c : cases)
            {
                StepRig rig (1, rate, c.position);
                rig.setSwitches ({ c.relaxed, c.negative });
                rig.play (-30.0, 1);
                const auto first = rig.compressor().getEnvelope();
                rig.play (-30.0, rig.samplesFor (50.0));
                const auto settled = rig.compressor().getEnvelope();

                if (c.peak)
                    EXPECT_EQ (first, settled) << c.position << " " << rate;
                else
                    EXPECT_LT (first, 0.5 * settled) << c.position << " " << rate;
            }
    }
} // namespace
} // namespace qb4t7
