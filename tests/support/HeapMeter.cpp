/*
 * Replaces the global operator new and delete so that allocations made through them update
 * counters shared by the whole program, which HeapMeter reads. The forms of new end in take and
 * the forms of delete in give. Constructing a meter resets the counters, so a second meter also
 * restarts the measurement of the first.
 */
#include "support/HeapMeter.h"

#include <malloc.h>

#include <atomic>
#include <cstdlib>
#include <new>

namespace test {
namespace {

// Plain atomics: allocation functions may run before any static constructor.
std::atomic<std::size_t> held{0};
std::atomic<std::size_t> peak{0};
std::atomic<std::size_t> largest{0};
std::atomic<std::size_t> base{0};

// A failed exchange reloads `seen`, so the loop ends once `value` is stored or another thread has
// stored something at least as large.
void raise(std::atomic<std::size_t>& high, std::size_t value) {
    std::size_t seen = high.load(std::memory_order_relaxed);
    while (value > seen && !high.compare_exchange_weak(seen, value, std::memory_order_relaxed)) {
    }
}

void* take(std::size_t n, std::size_t alignment) {
    // malloc(0) may return null, which would look like a failure, hence the one byte.
    // aligned_alloc gets a multiple of the alignment: 100 bytes at 64 become 128.
    void* p = alignment <= alignof(std::max_align_t)
                  ? std::malloc(n ? n : 1)
                  : std::aligned_alloc(alignment, (n + alignment - 1) / alignment * alignment);
    if (!p) return nullptr;
    // Counts the block's usable size, not `n`, because give can ask for that same figure without
    // being told a size.
    const std::size_t now = held.fetch_add(malloc_usable_size(p)) + malloc_usable_size(p);
    raise(peak, now);
    raise(largest, n);
    return p;
}

void give(void* p) {
    if (!p) return;
    // The size has to be read while the block still exists, so this comes before free.
    held.fetch_sub(malloc_usable_size(p));
    std::free(p);
}

void* takeOrThrow(std::size_t n, std::size_t alignment) {
    void* p = take(n, alignment);
    if (!p) throw std::bad_alloc();
    return p;
}

}  // namespace

HeapMeter::HeapMeter() {
    // With 1000 bytes held here and a later high point of 1500, peakBytes gives 500.
    base = held.load();
    peak = held.load();
    largest = 0;
}

std::size_t HeapMeter::peakBytes() const {
    return peak.load() - base.load();
}

std::size_t HeapMeter::largestRequest() const {
    return largest.load();
}

}  // namespace test

void* operator new(std::size_t n) {
    return test::takeOrThrow(n, 0);
}
void* operator new[](std::size_t n) {
    return test::takeOrThrow(n, 0);
}
void* operator new(std::size_t n, std::align_val_t a) {
    return test::takeOrThrow(n, static_cast<std::size_t>(a));
}
void* operator new[](std::size_t n, std::align_val_t a) {
    return test::takeOrThrow(n, static_cast<std::size_t>(a));
}
void* operator new(std::size_t n, const std::nothrow_t&) noexcept {
    return test::take(n, 0);
}
void* operator new[](std::size_t n, const std::nothrow_t&) noexcept {
    return test::take(n, 0);
}
void operator delete(void* p) noexcept {
    test::give(p);
}
void operator delete[](void* p) noexcept {
    test::give(p);
}
void operator delete(void* p, std::size_t) noexcept {
    test::give(p);
}
void operator delete[](void* p, std::size_t) noexcept {
    test::give(p);
}
void operator delete(void* p, std::align_val_t) noexcept {
    test::give(p);
}
void operator delete[](void* p, std::align_val_t) noexcept {
    test::give(p);
}
void operator delete(void* p, std::size_t, std::align_val_t) noexcept {
    test::give(p);
}
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept {
    test::give(p);
}
