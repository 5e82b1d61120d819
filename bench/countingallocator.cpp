/*
 * Replaces the global operator new and delete so that the bytes asked for are counted on
 * allocation and taken off again on release. The counters are atomic, since several threads may
 * allocate at once.
 */
#include "bench/countingallocator.h"

#include <atomic>
#include <cstdlib>
#include <new>
#include <sys/resource.h>

namespace {

std::atomic<std::int64_t> g_live{0};
std::atomic<std::int64_t> g_peak{0};

// The size goes in front of each block, so freeing knows how much leaves the count.
void* countedAlloc(std::size_t size) {
    // Sixteen bytes, more than the size itself needs, keep a block that malloc aligned to 16
    // aligned so. A request for 100 takes 116 but counts as 100.
    void* p = std::malloc(size + 16);
    if (p == nullptr)
        throw std::bad_alloc();
    *static_cast<std::size_t*>(p) = size;
    const std::int64_t live = g_live += static_cast<std::int64_t>(size);
    std::int64_t peak = g_peak.load();
    // A failed exchange reloads peak, so the loop ends once another thread has stored one at least
    // as high.
    while (live > peak && !g_peak.compare_exchange_weak(peak, live)) {
    }
    return static_cast<char*>(p) + 16;
}

void countedFree(void* p) {
    if (p == nullptr)
        return;
    char* base = static_cast<char*>(p) - 16;
    g_live -= static_cast<std::int64_t>(*reinterpret_cast<std::size_t*>(base));
    std::free(base);
}

} // namespace

void* operator new(std::size_t size) {
    return countedAlloc(size);
}
void* operator new[](std::size_t size) {
    return countedAlloc(size);
}
void operator delete(void* p) noexcept {
    countedFree(p);
}
void operator delete[](void* p) noexcept {
    countedFree(p);
}
void operator delete(void* p, std::size_t) noexcept {
    countedFree(p);
}
void operator delete[](void* p, std::size_t) noexcept {
    countedFree(p);
}

namespace packhound::bench {

std::int64_t liveHeapBytes() {
    return g_live.load();
}
void resetHeapPeak() {
    g_peak = g_live.load();
}
std::int64_t heapPeakBytes() {
    return g_peak.load();
}

std::int64_t peakResidentKiB() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    // Linux gives ru_maxrss in KiB, so it needs no conversion.
    return usage.ru_maxrss;
}

} // namespace packhound::bench
