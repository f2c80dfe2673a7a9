// QB4T7 — dynamics compressor plug-in by Ostrevane. GPL-3.0-or-later.
#include "AllocationCounter.h"

#include <atomic>
#include <cstdlib>
#include <new>

// Every heap allocation in the process goes through these replacements, which count the ones
// made while the calling thread is marked as the audio thread. JUCE's buffers call malloc
// directly, so malloc is replaced as well as operator new.
namespace
{
thread_local bool onAudioThread = false;
std::atomic<long> audioThreadAllocations { 0 };

#if QB4T7_COUNT_ALLOCATIONS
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
#endif
} // namespace

#if QB4T7_COUNT_ALLOCATIONS
void* operator new (std::size_t size)
{
    return allocate (size);
}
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

#if defined(__GLIBC__)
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
#endif
#endif

namespace qb4t7::test
{
bool canCountAllocations() noexcept { return QB4T7_COUNT_ALLOCATIONS != 0; }
void markAsAudioThread (bool marked) noexcept { onAudioThread = marked; }
long countedAllocations() noexcept { return audioThreadAllocations.load(); }
void resetAllocationCount() noexcept { audioThreadAllocations = 0; }
} // namespace qb4t7::test
