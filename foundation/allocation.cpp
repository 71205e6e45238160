// The engine's heap blocks, with failures counted and, for tests, planned.
#include "foundation/allocation.h"

#include <atomic>
#include <cstdlib>

namespace qor::memory {

namespace {

std::atomic<uint64_t> failures{0};
// Allocations left before the planned failure; -1 when none is planned.
std::atomic<int64_t> countdown{-1};
std::atomic<bool> failuresLast{false};

// Whether a planned failure falls on this allocation.
bool planned()
{
    int64_t left = countdown.load(std::memory_order_relaxed);
    if (left < 0) return false;
    while (left > 0 && !countdown.compare_exchange_weak(left, left - 1, std::memory_order_relaxed)) {
        if (left < 0) return false;
    }
    if (left > 0) return false;
    if (!failuresLast.load(std::memory_order_relaxed)) countdown.store(-1, std::memory_order_relaxed);
    return true;
}

// A request for no bytes may be answered with null (realloc then frees the block): no failure.
void* counted(void* block, size_t size)
{
    if (!block && size > 0) failures.fetch_add(1, std::memory_order_relaxed);
    return block;
}

}  // namespace

void* allocate(size_t size) { return counted(planned() ? nullptr : std::malloc(size), size); }

void* reallocate(void* block, size_t size)
{
    return counted(planned() ? nullptr : std::realloc(block, size), size);
}

void* allocateZeroed(size_t count, size_t size)
{
    return counted(planned() ? nullptr : std::calloc(count, size), count * size);
}

void* allocateAligned(size_t alignment, size_t size)
{
    return counted(planned() ? nullptr : std::aligned_alloc(alignment, size), size);
}

bool failsNow()
{
    if (!planned()) return false;
    failures.fetch_add(1, std::memory_order_relaxed);
    return true;
}

uint64_t failureCount() { return failures.load(std::memory_order_relaxed); }

void noteFailure() { failures.fetch_add(1, std::memory_order_relaxed); }

void failAllocations(int64_t after, bool lasting)
{
    failuresLast.store(lasting, std::memory_order_relaxed);
    countdown.store(after, std::memory_order_relaxed);
}

}  // namespace qor::memory
