// QB4T7 — dynamics compressor plug-in by Ostrevane. GPL-3.0-or-later.
//
// The processor derives its settings (voicing, coefficients, gains) only when a parameter or
// the sample rate has changed since the last block. Reusing them must change nothing: a
// processor that derives them for every block renders the same samples and meters, bit for bit,
// through every kind of change between and during runs.
#include "EngineHarness.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace qb4t7
{
namespace
{
    /** Something a host does to both processors before one of the blocks. */
    struct Event
    {
        // The index of the block this event fires before. An index of 40 or more never fires.
        int beforeBlock;
        std::string what;
        // The event is applied to each harness in turn, so it must act the same way on both.
        std::function<void (test::EngineHarness&)> apply;
    };

    // name labels failure messages. Every block in a script has the same blockSize.
    struct Script
    {
        const char* name;
        int numChannels;
        int blockSize;
        std::vector<Event> events;
    };

    Event set (int block, const char* id, float plainValue)
    {
        // The parameter is found by ID among all the processor's parameters and set by its plain
        // value. An ID that matches no parameter makes the event do nothing.
        return { block, std::string (id) + " " + std::to_string (plainValue), [id, plainValue] (test::EngineHarness& h)
                 {
                     for (auto* parameter : h.processor.getParameters())
                         if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter); ranged != nullptr && ranged->getParameterID() == id)
                             h.set (*ranged, plainValue);
                 } };
    }

    Event prepare (int block, double sampleRate)
    {
        return { block, "prepare at " + std::to_string (sampleRate), [sampleRate] (test::EngineHarness& h)
                 { h.prepare (sampleRate, 512); } };
    }

    std::vector<Script> scripts()
    {
        // Some events change nothing on purpose: a value written again, Mix set to 100, and 44100
        // Hz prepared twice. Reusing the settings must handle these exactly as deriving them does.
        return {
            { "every engine parameter in turn, stereo", 2, 256, { set (3, "Input", 6.0f), set (6, "Output", -3.5f), set (9, "Mix", 40.0f), set (12, "Deep", 1.0f), set (15, "Relaxed", 1.0f), set (18, "Negative", 1.0f), set (21, "DualMono", 1.0f), set (24, "MeterType", 0.0f), set (27, "Input", -20.0f), set (30, "Relaxed", 0.0f), set (33, "DualMono", 0.0f), set (36, "MeterType", 1.0f) } },
            { "every engine parameter in turn, mono", 1, 256, { set (3, "Input", 6.0f), set (6, "Output", -3.5f), set (9, "Mix", 40.0f), set (12, "Deep", 1.0f), set (15, "Relaxed", 1.0f), set (18, "Negative", 1.0f), set (24, "MeterType", 0.0f), set (27, "Input", 20.0f) } },
            { "a change on every block, small blocks", 2, 16, { set (1, "Input", 0.0f), set (2, "Input", 0.1f), set (3, "Input", 0.2f), set (4, "Negative", 1.0f), set (5, "Input", 9.9f), set (6, "Deep", 1.0f), set (7, "Deep", 0.0f), set (8, "Mix", 99.9f), set (9, "Output", 20.0f) } },
            { "a change and back again", 2, 512, { set (2, "Input", 12.0f), set (3, "Input", -8.0f), set (5, "Negative", 1.0f), set (6, "Negative", 0.0f) } },
            { "a value written again unchanged", 2, 128, { set (2, "Input", -8.0f), set (4, "Mix", 100.0f), set (6, "Deep", 0.0f) } },
            { "sample rate changes between runs", 2, 512, { prepare (4, 96000.0), set (6, "Input", 10.0f), prepare (10, 44100.0), prepare (12, 44100.0), set (14, "Relaxed", 1.0f), prepare (16, 22050.0) } },
            { "bypassed blocks in between", 2, 333, { set (2, "Input", 14.0f), set (3, "Bypass", 1.0f), set (4, "Deep", 1.0f), set (6, "Bypass", 0.0f), set (8, "Bypass", 1.0f), set (9, "Bypass", 0.0f) } },
            { "a reset, then changes", 1, 1000, { set (2, "Negative", 1.0f), { 4, "reset", [] (test::EngineHarness& h)
                                                                               { h.processor.reset(); } },
                                                  set (5, "Input", -1.0f) } },
        };
    }

    template <typename Sample>
    bool sameBits (Sample a, Sample b)
    {
        // Comparing bytes makes NaNs with equal bits match and tells +0 from -0, which == cannot
        // do.
        return std::memcmp (&a, &b, sizeof (Sample)) == 0;
    }

    template <typename Sample>
    void expectSameRender (const Script& script)
    {
        constexpr int numBlocks = 40;
        // Both harnesses are built the same way, at the default rate and block size.
        test::EngineHarness reusing (script.numChannels), deriving (script.numChannels);
        for (auto* h : { &reusing, &deriving })
        {
            // Both start from the same seed and Input, so any difference can only come from
            // settings reuse.
            h->processor.random.setSeed (77);
            h->set (*h->processor.inputParam, 10.0f);
        }

        // The source has exactly numBlocks times blockSize samples, so every block is full length.
        const auto source = test::convert<Sample> (test::noise (script.numChannels, numBlocks * script.blockSize, 0.8, 5));
        auto a = source, b = source;

        for (int block = 0; block < numBlocks; ++block)
        {
            // Events for this block are applied in script order to both harnesses before it is
            // processed.
            for (const auto& event : script.events)
                if (event.beforeBlock == block)
                    for (auto* h : { &reusing, &deriving })
                        event.apply (*h);

            // Only deriving forgets its settings, after the events and before every block. The
            // reusing harness keeps whatever it has.
            deriving.processor.forgetSettings();

            const auto start = block * script.blockSize;
            juce::AudioBuffer<Sample> viewA (a.getArrayOfWritePointers(), script.numChannels, start, script.blockSize);
            juce::AudioBuffer<Sample> viewB (b.getArrayOfWritePointers(), script.numChannels, start, script.blockSize);
            reusing.processor.processBlock (viewA, reusing.midi);
            deriving.processor.processBlock (viewB, deriving.midi);

            const auto where = std::string (script.name) + (sizeof (Sample) == 4 ? ", float" : ", double") + ", block " + std::to_string (block);

            for (int ch = 0; ch < script.numChannels; ++ch)
                for (int i = 0; i < script.blockSize; ++i)
                    ASSERT_TRUE (sameBits (viewA.getSample (ch, i), viewB.getSample (ch, i)))
                        << where << ", channel " << ch << ", sample " << i << ": " << viewA.getSample (ch, i) << " against " << viewB.getSample (ch, i);

            // The meters and the lowest gain of the block must match bit for bit after every
            // block, not only the samples.
            for (size_t m = 0; m < 2; ++m)
                ASSERT_TRUE (sameBits (reusing.processor.meterValues[m].load(), deriving.processor.meterValues[m].load())) << where << ", meter " << m;

            ASSERT_TRUE (sameBits (reusing.processor.getLastBlockLowestGain(), deriving.processor.getLastBlockLowestGain())) << where;
        }

        // Equal final seeds show that both processors drew the same number of jitter values.
        EXPECT_EQ (reusing.processor.random.getSeed(), deriving.processor.random.getSeed()) << script.name;
    }

    TEST (EngineSettings, ReusingThemRendersExactlyWhatDerivingThemForEveryBlockRenders)
    {
        for (const auto& script : scripts())
        {
            // Each script runs in float and then in double, and testing stops at the first fatal
            // failure.
            expectSameRender<float> (script);
            expectSameRender<double> (script);

            if (HasFatalFailure())
                return;
        }
    }
} // namespace
} // namespace qb4t7
