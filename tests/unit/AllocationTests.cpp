// QB4T7 — dynamics compressor plug-in by Ostrevane. GPL-3.0-or-later.
#include "EngineHarness.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>

// Every heap allocation in this test process goes through these replacements, which count
// the ones made while the calling thread is marked as the audio thread. JUCE's buffers use
// malloc directly, so malloc is counted as well as operator new. Sanitizer builds bring their
// own allocator; there the count covers operator new only.
namespace
{
thread_local bool onAudioThread = false;
std::atomic<long> audioThreadAllocations { 0 };

void noteAllocation() noexcept
{
    if (onAudioThread)
        audioThreadAllocations.fetch_add (1, std::memory_order_relaxed);
}

void* allocate (std::size_t size)
{
    noteAllocation();
    if (auto* p = std::malloc (size == 0 ? 1 : size))
        return p;
    throw std::bad_alloc();
}
} // namespace

void* operator new (std::size_t size) { return allocate (size); }
void* operator new[] (std::size_t size) { return allocate (size); }
void* operator new (std::size_t size, const std::nothrow_t&) noexcept
{
    noteAllocation();
    return std::malloc (size == 0 ? 1 : size);
}
void* operator new[] (std::size_t size, const std::nothrow_t&) noexcept
{
    noteAllocation();
    return std::malloc (size == 0 ? 1 : size);
}
void operator delete (void* p) noexcept { std::free (p); }
void operator delete[] (void* p) noexcept { std::free (p); }
void operator delete (void* p, std::size_t) noexcept { std::free (p); }
void operator delete[] (void* p, std::size_t) noexcept { std::free (p); }
void operator delete (void* p, const std::nothrow_t&) noexcept { std::free (p); }
void operator delete[] (void* p, const std::nothrow_t&) noexcept { std::free (p); }

#if defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define QB4T7_SANITIZED_ALLOCATOR 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define QB4T7_SANITIZED_ALLOCATOR 1
#endif

#if defined(__GLIBC__) && ! defined(QB4T7_SANITIZED_ALLOCATOR)
constexpr bool mallocIsCounted = true;

extern "C"
{
    void* __libc_malloc (std::size_t);
    void* __libc_calloc (std::size_t, std::size_t);
    void* __libc_realloc (void*, std::size_t);

    void* malloc (std::size_t size)
    {
        noteAllocation();
        return __libc_malloc (size);
    }

    void* calloc (std::size_t count, std::size_t size)
    {
        noteAllocation();
        return __libc_calloc (count, size);
    }

    void* realloc (void* p, std::size_t size)
    {
        noteAllocation();
        return __libc_realloc (p, size);
    }
}
#else
constexpr bool mallocIsCounted = false;
#endif

namespace qb4t7
{
namespace
{
    /** Counts the allocations a callable makes on this thread. */
    template <typename Callable>
    long allocationsDuring (Callable&& callable)
    {
        audioThreadAllocations = 0;
        onAudioThread = true;
        callable();
        onAudioThread = false;
        return audioThreadAllocations.load();
    }

    TEST (AudioThread, TheCounterSeesAllocations)
    {
        const auto count = allocationsDuring ([]
                                              {
                                                  juce::AudioBuffer<float> buffer (2, 4096);
                                                  auto* p = new int (3);
                                                  delete p; });
        EXPECT_GE (count, mallocIsCounted ? 2 : 1);
    }

    TEST (AudioThread, ProcessBlockNeverAllocates)
    {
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

        for (const int channels : { 1, 2 })
            for (const auto& mode : modes)
            {
                test::EngineHarness h (channels, 48000.0, 512);
                h.set (*h.processor.deepParam, mode.deep);
                h.set (*h.processor.relaxedParam, mode.relaxed);
                h.set (*h.processor.dualMonoParam, mode.dualMono);
                h.set (*h.processor.negativeParam, mode.negative);
                h.set (*h.processor.bypassParam, mode.bypass);
                h.set (*h.processor.meterTypeParam, static_cast<float> (mode.meterType));

                // Block sizes a host may send: the prepared one, smaller, none, and far longer.
                auto f = test::noise (channels, 20000, 0.8, 3);
                auto d = test::convert<double> (f);
                juce::AudioBuffer<float> emptyFloat (channels, 0);

                const auto count = allocationsDuring ([&]
                                                      {
                                                          for (const int size : { 512, 64, 1, 20000 })
                                                          {
                                                              juce::AudioBuffer<float> fv (f.getArrayOfWritePointers(), channels, 0, size);
                                                              juce::AudioBuffer<double> dv (d.getArrayOfWritePointers(), channels, 0, size);
                                                              h.processor.processBlock (fv, h.midi);
                                                              h.processor.processBlock (dv, h.midi);
                                                          }
                                                          h.processor.processBlock (emptyFloat, h.midi); });
                EXPECT_EQ (count, 0) << mode.name << ", " << channels << " channel(s)";
            }
    }

    TEST (AudioThread, ProcessingBeforePrepareNeverAllocates)
    {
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
