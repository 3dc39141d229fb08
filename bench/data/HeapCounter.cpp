/*
 * Replaces the global new and delete to measure the heap bytes in use, and their peak, between
 * startCounting and stopCounting. The array and sized forms forward to the plain ones, so a block
 * is counted once.
 */
#include "HeapCounter.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <malloc.h>
#include <new>

namespace {

// Counting costs an atomic update per allocation, so it runs only inside a measuring window and
// the timed runs are not slowed by it.
std::atomic<bool> counting{false};
std::atomic<long long> bytesInUse{0};
std::atomic<long long> bytesPeak{0};

void noteAllocation(void* p)
{
    if (!counting.load(std::memory_order_relaxed))
        return;
    long long size = static_cast<long long>(malloc_usable_size(p));
    long long now = bytesInUse.fetch_add(size) + size;
    long long peak = bytesPeak.load();
    // A failed exchange reloads peak, so the loop ends once this total is stored or another thread
    // has recorded one at least as high.
    while (now > peak && !bytesPeak.compare_exchange_weak(peak, now)) {
    }
}

} // namespace

namespace heap_counter {

void startCounting()
{
    bytesInUse.store(0);
    bytesPeak.store(0);
    counting.store(true);
}

size_t stopCounting()
{
    counting.store(false);
    return static_cast<size_t>(bytesPeak.load());
}

// Blocks allocated before the window but freed inside it are subtracted without having been added,
// so the total can be negative and is raised to 0.
size_t keptAfterCounting()
{
    return static_cast<size_t>(std::max(0LL, bytesInUse.load()));
}

} // namespace heap_counter

void* operator new(size_t size)
{
    // malloc(0) may return null, which would look like a failure here.
    void* p = std::malloc(size ? size : 1);
    if (!p)
        throw std::bad_alloc();
    noteAllocation(p);
    return p;
}

void* operator new[](size_t size)
{
    return operator new(size);
}

void operator delete(void* p) noexcept
{
    if (!p)
        return;
    if (counting.load(std::memory_order_relaxed))
        bytesInUse.fetch_sub(static_cast<long long>(malloc_usable_size(p)));
    std::free(p);
}

void operator delete[](void* p) noexcept
{
    operator delete(p);
}

void operator delete(void* p, size_t) noexcept
{
    operator delete(p);
}

void operator delete[](void* p, size_t) noexcept
{
    operator delete(p);
}
