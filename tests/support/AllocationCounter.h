// QB4T7 — dynamics compressor plug-in by Ostrevane. GPL-3.0-or-later.
#pragma once

namespace qb4t7::test
{
/** True when this build replaces the allocator and so can count allocations; sanitizer
    builds keep their own allocator (and its checks) instead.
*/
bool canCountAllocations() noexcept;

/** Marks the calling thread: while marked, every allocation it makes is counted. */
void markAsAudioThread (bool marked) noexcept;

/** The allocations counted on marked threads since the last reset. */
long countedAllocations() noexcept;
void resetAllocationCount() noexcept;
} // namespace qb4t7::test
