#pragma once

// Counting allocator shared by the benchmarks: every operator new and delete of the program goes
// through it, so the peak of live heap bytes during a piece of work is the memory figure we report.
// It sees what goes through operator new; Qt keeps string storage in malloc, so for Qt widgets the
// figure leaves out the QString copies of the texts. The process's peak resident size, which does
// see them, is reported beside it.

#include <cstdint>

namespace packhound::bench {

/// Heap bytes allocated through operator new and not yet freed.
std::int64_t liveHeapBytes();
/// Starts a new peak from the current live bytes.
void resetHeapPeak();
/// The most live bytes since the last reset.
std::int64_t heapPeakBytes();
/// The process's peak resident set size so far, in KiB.
std::int64_t peakResidentKiB();

} // namespace packhound::bench
