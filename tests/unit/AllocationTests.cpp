// QB4T7 — dynamics compressor plug-in by Ostrevane. GPL-3.0-or-later.
#include "AllocationCounter.h"
#include "EngineHarness.h"

#include <gtest/gtest.h>

namespace qb4t7
{
namespace
{
    // Written from inside the counted lambdas. Because the pointer is volatile, the stores to it
    // cannot be dropped, so the allocations whose addresses they hold cannot be optimised away
    // either.
    void* volatile keep = nullptr;

    /** Counts the allocations a callable makes on this thread. */
    template <typename Callable>
    long allocationsDuring (Callable&& callable)
    {
        // The reset comes before the mark and the unmark comes before the read, so that only the
        // callable's work lies between them.
        test::resetAllocationCount();
        test::markAsAudioThread (true);
        callable();
        test::markAsAudioThread (false);
        return test::countedAllocations();
    }

    // This test checks the counter itself. If it saw nothing here, the zero counts the other tests
    // expect would prove nothing.
    TEST (AudioThread, TheCounterSeesAllocations)
    {
        if (! test::canCountAllocations())
            GTEST_SKIP() << "this build keeps the sanitizer's allocator";

        // Both ways in, kept alive through a volatile pointer so the compiler cannot drop them.
        const auto count = allocationsDuring ([]
                                              {
                                                  juce::AudioBuffer<float> buffer (2, 4096);
                                                  keep = buffer.getWritePointer (1);
                                                  auto* p = new int (3);
                                                  keep = p;
                                                  delete p; });
        // At least two: the buffer's sample storage and the int from new.
        EXPECT_GE (count, 2);
    }

    TEST (AudioThread, ProcessBlockNeverAllocates)
    {
        if (! test::canCountAllocations())
            GTEST_SKIP() << "this build keeps the sanitizer's allocator";

        // One row per combination of switches. meterType is cast to float and set as the
        // meter-type parameter's plain value.
        struct Mode
        {
            const char* name;
            bool deep, relaxed, dualMono, negative, bypass;
            int meterType;
        };

        const Mode modes[] = {
            { "defaults", false, false, false, false, false, 1 },
            { "deep", true, false, false, false, false, 1 },
            { "relaxed", false, true, false, false, false, 0 },
            { "dual mono", false, false, true, false, false, 1 },
            { "negative", false, false, false, true, false, 0 },
            { "everything", true, true, true, true, false, 1 },
            { "bypass", false, false, false, false, true, 1 },
        };

        // 7 modes times 1 and 2 channels makes 14 runs. Each run gets a fresh harness, so no
        // setting carries over from the previous mode.
        for (const int channels : { 1, 2 })
            for (const auto& mode : modes)
            {
                // Built outside the counted lambda, so whatever preparing the processor allocates
                // is not counted.
                test::EngineHarness h (channels, 48000.0, 512);
                h.set (*h.processor.deepParam, mode.deep);
                h.set (*h.processor.relaxedParam, mode.relaxed);
                h.set (*h.processor.dualMonoParam, mode.dualMono);
                h.set (*h.processor.negativeParam, mode.negative);
                h.set (*h.processor.bypassParam, mode.bypass);
                h.set (*h.processor.meterTypeParam, static_cast<float> (mode.meterType));

                // Block sizes a host may send: the prepared one, smaller, none, and far longer.
                auto f = test::noise (channels, 20000, 0.8, 3);
                // The float and double sources are made before counting starts, so their
                // allocations fall outside the count.
                auto d = test::convert<double> (f);
                // Zero samples: the "none" of the block sizes.
                juce::AudioBuffer<float> emptyFloat (channels, 0);

                const auto count = allocationsDuring ([&]
                                                      {
                                                          for (const int size : { 512, 64, 1, 20000 })
                                                          {
                                                              // Views of the first size samples of each channel of
                                                              // f and d. They are built inside the counted lambda,
                                                              // so building them must not allocate either. 20000
                                                              // is the whole noise, far beyond the prepared 512.
                                                              juce::AudioBuffer<float> fv (f.getArrayOfWritePointers(), channels, 0, size);
                                                              juce::AudioBuffer<double> dv (d.getArrayOfWritePointers(), channels, 0, size);
                                                              h.processor.processBlock (fv, h.midi);
                                                              h.processor.processBlock (dv, h.midi);
                                                          }
                                                          h.processor.processBlock (emptyFloat, h.midi); });
                // Any allocation in any block of the run fails the run. The message names the mode
                // and the channel count.
                EXPECT_EQ (count, 0) << mode.name << ", " << channels << " channel(s)";
            }
    }

    // The processor is never prepared. Even so, the block must neither allocate nor leave a sample
    // that is not finite.
    TEST (AudioThread, ProcessingBeforePrepareNeverAllocates)
    {
        if (! test::canCountAllocations())
            GTEST_SKIP() << "this build keeps the sanitizer's allocator";

        Processor processor;
        auto audio = test::noise (2, 4096, 0.5, 4);
        juce::MidiBuffer midi;
        EXPECT_EQ (allocationsDuring ([&]
                                      { processor.processBlock (audio, midi); }),
                   0);
        EXPECT_TRUE (test::allFinite (audio));
    }
} // namespace
} // namespace qb4t7
