// QB4T7 — dynamics compressor plug-in by Ostrevane. GPL-3.0-or-later.
//
// The engine's accuracy contract, held against the literal arithmetic (ReferenceEngine):
// every output sample within 2^-20 of the literal sample, relative to the larger of its
// magnitude and 2^-24, and both meter values within 1e-6, after every block. The engine
// jitters every sample by about -75 dB, so no two renders agree closer than that anyway;
// the contract leaves the schedule free and keeps every decision the arithmetic makes.
#include "EngineHarness.h"
#include "ReferenceEngine.h"
#include "dsp/JitterGenerator.h"
#include "processor/Parameters.h"

#include <gtest/gtest.h>

#include <cmath>
#include <iterator>
#include <limits>
#include <sstream>
#include <string>

namespace qb4t7
{
namespace
{
    // Mono runs one channel; linked and dualMono both run two channels, and differ only in the
    // dualMono parameter that runCase sets from the layout.
    enum class Layout
    {
        mono,
        linked,
        dualMono
    };

    // Each case turns on at most one of the Deep, Relaxed and Negative switches; plain leaves all
    // three off.
    enum class Voicing
    {
        plain,
        deep,
        relaxed,
        negative
    };

    // The enumerator order must match the signals[] names in describe, which indexes them by the
    // cast value.
    enum class Signal
    {
        music,
        sines,
        silence,
        hugeBurst,
        nanBurst
    };

    // One row of the contract table, with every setting runCase applies before rendering.
    struct Case
    {
        Layout layout;
        Voicing voicing;
        float inputDb;
        bool doublePrecision;
        int blockSize;
        // 1 is reported as the GR meter and any other value as OUT.
        int meterType;
        Signal signal;
        float mixPercent;

        std::string describe() const
        {
            // Indexed by enumerator value, so a new Layout, Voicing or Signal enumerator needs a
            // name added here in the same position.
            static const char* layouts[] = { "mono", "linked", "dual mono" };
            static const char* voicings[] = { "plain", "Deep", "Relaxed", "Negative" };
            static const char* signals[] = { "music", "sines", "silence", "1e30 burst", "NaN burst" };
            std::ostringstream text;
            text << layouts[static_cast<int> (layout)] << ", " << voicings[static_cast<int> (voicing)] << ", Input " << inputDb
                 << " dB, " << (doublePrecision ? "double" : "float") << ", blocks of " << blockSize << ", "
                 << (meterType == 1 ? "GR" : "OUT") << " meter, " << signals[static_cast<int> (signal)] << ", Mix " << mixPercent << " %";
            return text.str();
        }
    };

    constexpr double sampleRate = 48000.0;
    // The block size the harness prepares with. Blocks of 5000 and 4097 are larger than this, so
    // the engine sees blocks bigger than it was prepared for.
    constexpr int preparedBlockSize = 512;
    constexpr int longBlockSize = 5000; // beyond the scratch space, so it runs in slices
    constexpr int shortTailBlockSize = 4097; // two whole slices and a single frame, which runs frame by frame
    // With 6000 samples, blocks of 5000 leave a 1000-sample tail and blocks of 4097 a 1903-sample
    // tail, so each of these runs ends with a short block.
    constexpr int signalLength = 6000;

    /** Full-scale program material in a few lines: a kick, a chord with vibrato and noise
        hits, different on the two channels.
    */
    juce::AudioBuffer<float> music (int numChannels)
    {
        juce::AudioBuffer<float> audio (numChannels, signalLength);
        // A fixed seed makes the buffer the same on every call. The generator is shared across
        // channels, so channel 1 gets different noise values from channel 0.
        juce::Random random (99);
        constexpr double twoPi = 6.283185307179586;

        for (int ch = 0; ch < numChannels; ++ch)
        {
            auto kickPhase = 0.0;

            for (int i = 0; i < signalLength; ++i)
            {
                const auto t = i / sampleRate;
                // The kick retriggers every 3000 samples, so the 6000-sample signal holds two
                // kicks.
                const auto sinceKick = (i % 3000) / sampleRate;
                // The phase integrates a pitch that starts at 150 Hz (50 + 100 at sinceKick 0) and
                // decays toward 50 Hz.
                kickPhase += twoPi * (50.0 + 100.0 * std::exp (-sinceKick * 40.0)) / sampleRate;
                const auto kick = 0.8 * std::exp (-sinceKick * 18.0) * std::sin (kickPhase);

                auto chord = 0.0;
                for (const auto f : { 220.0, 277.18, 329.63 })
                    for (int h = 1; h <= 4; ++h)
                        chord += 0.12 / h * std::sin (twoPi * f * h * (1.0 + 0.002 * ch) * t + 0.3 * std::sin (twoPi * 5.0 * t));

                // Hits repeat every 750 samples, and channel 1 is offset by 375 samples, so its
                // hits fall halfway between channel 0's.
                const auto sinceHit = ((i + 375 * ch) % 750) / sampleRate;
                const auto hit = 0.3 * std::exp (-sinceHit * 120.0) * (2.0 * random.nextDouble() - 1.0);
                audio.setSample (ch, i, static_cast<float> (juce::jlimit (-1.0, 1.0, kick + chord + hit)));
            }
        }

        return audio;
    }

    juce::AudioBuffer<float> makeSignal (Signal signal, int numChannels)
    {
        // Every signal starts as music, so whatever a case leaves untouched is still program
        // material.
        auto audio = music (numChannels);

        switch (signal)
        {
            case Signal::music:
                break;

            case Signal::sines:
                for (int ch = 0; ch < numChannels; ++ch)
                    for (int i = 0; i < signalLength; ++i)
                    {
                        const auto f = ch == 0 ? 80.0 : 5000.0;
                        // The first 3000 samples are loud (0.9 at 80 Hz on channel 0, 0.5 at 5 kHz
                        // on channel 1), then both channels drop to 0.02, giving a loud-to-quiet
                        // step.
                        const auto a = i < signalLength / 2 ? (ch == 0 ? 0.9 : 0.5) : 0.02;
                        audio.setSample (ch, i, static_cast<float> (a * std::sin (6.283185307179586 * f * i / sampleRate)));
                    }
                break;

            case Signal::silence:
                // Channel 0 goes silent from sample 2000 and the other channel from 1500, so in
                // stereo one channel is silent for 500 samples while the other still plays.
                audio.clear (0, 2000, signalLength - 2000);
                for (int ch = 1; ch < numChannels; ++ch)
                    audio.clear (ch, 1500, signalLength - 1500);
                break;

            case Signal::hugeBurst:
                // In mono, numChannels - 1 is 0, so both extreme samples land on channel 0.
                audio.setSample (0, 2500, 1.0e30f);
                audio.setSample (numChannels - 1, 2600, -1.0e30f);
                break;

            case Signal::nanBurst:
                audio.setSample (0, 2500, std::numeric_limits<float>::quiet_NaN());
                audio.setSample (numChannels - 1, 2700, std::numeric_limits<float>::quiet_NaN());
                break;
        }

        return audio;
    }

    /** Within 2^-20 of the literal sample, relative to the larger of its magnitude and 2^-24;
        a sample the literal arithmetic makes non-finite is non-finite in the same way.
    */
    bool withinContract (double actual, double literal)
    {
        if (! std::isfinite (literal) || ! std::isfinite (actual))
            return std::isnan (literal) == std::isnan (actual) && (std::isnan (literal) || actual == literal);

        // The floor keeps near-zero samples from demanding exact equality. A literal 0 allows up
        // to 2^-44, while a literal 0.5 allows 2^-21.
        const auto scale = std::max (std::abs (literal), std::ldexp (1.0, -24));
        return std::abs (actual - literal) <= std::ldexp (1.0, -20) * scale;
    }

    bool meterWithinContract (double actual, double literal)
    {
        // The tolerance is absolute 1e-6 for readings up to magnitude 1 and relative beyond that.
        // A literal of 20 allows 2e-5.
        return std::abs (actual - literal) <= 1.0e-6 * std::max (1.0, std::abs (literal));
    }

    template <typename Sample>
    void runCase (const Case& c)
    {
        const auto numChannels = c.layout == Layout::mono ? 1 : 2;
        test::EngineHarness h (numChannels, sampleRate, preparedBlockSize);
        auto& p = h.processor;
        // Parameters go through the host-facing setter before readControls, so the controls
        // snapshot sees them.
        h.set (*p.inputParam, c.inputDb);
        h.set (*p.mixParam, c.mixPercent);
        h.set (*p.meterTypeParam, static_cast<float> (c.meterType));
        h.set (*p.dualMonoParam, c.layout == Layout::dualMono);
        h.set (*p.deepParam, c.voicing == Voicing::deep);
        h.set (*p.relaxedParam, c.voicing == Voicing::relaxed);
        h.set (*p.negativeParam, c.voicing == Voicing::negative);

        constexpr juce::int64 seed = 0x2545f4914f6cLL;
        // This overrides the harness's seed so that the engine and the reference draw the same
        // jitter sequence.
        p.random.setSeed (seed);

        test::ReferenceEngine reference;
        reference.prepare (sampleRate);
        reference.seed = seed;

        // The controls are read once, because no parameter changes during a run.
        const auto controls = Parameters::readControls (p);

        // The signal is converted to the case's precision before it is copied, so both renders
        // start from identical samples.
        const auto source = test::convert<Sample> (makeSignal (c.signal, numChannels));
        auto engineOut = source;
        auto literalOut = source;

        for (int start = 0; start < signalLength; start += c.blockSize)
        {
            // The last block is shortened. With blocks of 37, 162 full blocks cover 5994 samples
            // and a 6-sample block follows.
            const auto length = std::min (c.blockSize, signalLength - start);
            // These views alias engineOut and literalOut at start, so each render writes in place.
            juce::AudioBuffer<Sample> engineBlock (engineOut.getArrayOfWritePointers(), numChannels, start, length);
            juce::AudioBuffer<Sample> literalBlock (literalOut.getArrayOfWritePointers(), numChannels, start, length);
            p.processBlock (engineBlock, h.midi);
            reference.process (literalBlock.getArrayOfWritePointers(), numChannels, length, controls);

            for (int ch = 0; ch < numChannels; ++ch)
                for (int i = 0; i < length; ++i)
                {
                    const auto actual = static_cast<double> (engineBlock.getSample (ch, i));
                    const auto literal = static_cast<double> (literalBlock.getSample (ch, i));
                    // ASSERT stops this case at the first sample out of bounds, and the message
                    // adds the relative error that was measured.
                    ASSERT_TRUE (withinContract (actual, literal))
                        << c.describe() << "\nchannel " << ch << ", sample " << start + i << ": " << actual << " against " << literal
                        << " (relative " << std::abs (actual - literal) / std::max (std::abs (literal), std::ldexp (1.0, -24)) << ")";
                }

            // The meters are checked after every block rather than only at the end.
            for (int m = 0; m < 2; ++m)
                ASSERT_TRUE (meterWithinContract (p.meterValues[static_cast<size_t> (m)].load(), reference.meterValues[static_cast<size_t> (m)]))
                    << c.describe() << "\nmeter " << m << " after the block at " << start << ": " << p.meterValues[static_cast<size_t> (m)].load()
                    << " against " << reference.meterValues[static_cast<size_t> (m)];
        }

        // The same jitter numbers, drawn in the same number.
        EXPECT_EQ (p.random.getSeed(), reference.seed) << c.describe();
    }

    /** Every layout, voicing, Input setting, precision and signal, with the block sizes, meter
        types and Mix settings rotating through the table so that each meets all the others.
    */
    std::vector<Case> contractTable()
    {
        // A single frame runs frame by frame, two frames and more in chunks.
        const int blockSizes[] = { 1, 2, 15, 37, preparedBlockSize, longBlockSize, shortTailBlockSize };
        // Two of every three cases run fully wet.
        const float mixes[] = { 100.0f, 100.0f, 35.0f };
        std::vector<Case> cases;
        int k = 0;

        for (const auto layout : { Layout::mono, Layout::linked, Layout::dualMono })
            for (const auto voicing : { Voicing::plain, Voicing::deep, Voicing::relaxed, Voicing::negative })
                for (const auto inputDb : { -20.0f, -8.0f, 20.0f })
                    for (const auto doublePrecision : { false, true })
                        for (const auto signal : { Signal::music, Signal::sines, Signal::silence, Signal::hugeBurst, Signal::nanBurst })
                        {
                            // The block size cycles with k mod 7 and Mix with k mod 3, and the
                            // meter type follows (k/4 + k/7) % 2. For example, k = 0 gives OUT and
                            // k = 4 gives GR, while k = 7 gives 1 + 1 = 2, which is OUT. There are
                            // 360 cases in all.
                            cases.push_back ({ layout, voicing, inputDb, doublePrecision, blockSizes[static_cast<size_t> (k) % std::size (blockSizes)], (k / 4 + k / 7) % 2, signal, mixes[k % 3] });
                            ++k;
                        }

        return cases;
    }

    TEST (EngineContract, EverySampleAndMeterStaysWithinTheLiteralArithmeticsBound)
    {
        for (const auto& c : contractTable())
        {
            // The flag picks which processBlock overload is driven, float or double.
            if (c.doublePrecision)
                runCase<double> (c);
            else
                runCase<float> (c);

            // The run stops at the first fatal failure, so one broken case does not produce
            // hundreds of messages.
            if (HasFatalFailure())
                return;
        }
    }
} // namespace
} // namespace qb4t7

namespace qb4t7
{
namespace
{
    TEST (Jitter, SkippingAheadLandsWhereDrawingWould)
    {
        // The starts include zero and the all-ones 48-bit value, and the steps include zero, so
        // advance must leave the state unchanged.
        for (const juce::int64 start : { juce::int64 (0), juce::int64 (0x123456789abcLL), juce::int64 (0xffffffffffffLL) })
            for (const int steps : { 0, 1, 2, 37, 512, 5000 })
            {
                auto drawn = static_cast<std::uint64_t> (start);
                for (int i = 0; i < steps; ++i)
                    jitter::next (drawn);
                // Drawing steps times with next must reach the same state that advance reaches
                // with stepsOf (steps).
                EXPECT_EQ (jitter::advance (static_cast<std::uint64_t> (start), jitter::stepsOf (static_cast<std::uint64_t> (steps))), drawn) << start << " after " << steps;
            }
    }
} // namespace
} // namespace qb4t7
