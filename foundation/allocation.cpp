// The engine's heap blocks, with failures counted and, for tests, planned.
#include "foundation/allocation.h"

#include <sys/mman.h>

#include <atomic>
#include <cstdint>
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

namespace {

constexpr size_t SmallPage = 4096;

#ifndef MADV_POPULATE_WRITE
#define MADV_POPULATE_WRITE 23
#endif

// The pages of [block, block + room) put in place now, writable: one call where the kernel has
// it, else one touch per page.
void fill(void* block, size_t room)
{
    if (::madvise(block, room, MADV_POPULATE_WRITE) == 0) return;
    volatile char* p = static_cast<char*>(block);
    for (size_t i = 0; i < room; i += SmallPage) p[i] = 0;
}

// Room bytes (a multiple of 4 KB) mapped from a 2 MB boundary when they hold a large page,
// every whole 2 MB of them asked for in large pages.
void* mapRoom(size_t room)
{
    const size_t large = room & ~(LargePageBytes - 1);
    const int protection = PROT_READ | PROT_WRITE;
    const int flags = MAP_PRIVATE | MAP_ANONYMOUS;
    if (large == 0) {
        void* block = ::mmap(nullptr, room, protection, flags, -1, 0);
        return block == MAP_FAILED ? nullptr : block;
    }
    // A large page needs an address on its boundary: the room is mapped with a page more and
    // what lies outside the boundaries is given back.
    void* mapped = ::mmap(nullptr, room + LargePageBytes, protection, flags, -1, 0);
    if (mapped == MAP_FAILED) return nullptr;
    char* raw = static_cast<char*>(mapped);
    const uintptr_t at = reinterpret_cast<uintptr_t>(raw);
    char* block = raw + (((at + LargePageBytes - 1) & ~(LargePageBytes - 1)) - at);
    if (block != raw) ::munmap(raw, static_cast<size_t>(block - raw));
    const size_t after = LargePageBytes - static_cast<size_t>(block - raw);
    if (after > 0) ::munmap(block + room, after);
    // Without large pages (the system gives none) the block is in small pages all the same.
    ::madvise(block, large, MADV_HUGEPAGE);
    return block;
}

}  // namespace

void* allocateAlignedPages(size_t size)
{
    if (planned() || size == 0 || size > SIZE_MAX / 2) return counted(nullptr, 1);
    // Mapped twice as large, and what lies outside the boundaries given back.
    void* mapped = ::mmap(nullptr, 2 * size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapped == MAP_FAILED) return counted(nullptr, 1);
    char* raw = static_cast<char*>(mapped);
    const uintptr_t at = reinterpret_cast<uintptr_t>(raw);
    char* block = raw + (((at + size - 1) & ~(size - 1)) - at);
    if (block != raw) ::munmap(raw, static_cast<size_t>(block - raw));
    const size_t after = size - static_cast<size_t>(block - raw);
    if (after > 0) ::munmap(block + size, after);
    return block;
}

void releaseAlignedPages(void* block, size_t size) noexcept
{
    if (block) ::munmap(block, size);
}

size_t largeRoom(size_t size)
{
    const size_t whole = size & ~(LargePageBytes - 1);
    const size_t rest = size - whole;
    if (rest >= LargeFrom) return whole + LargePageBytes;
    const size_t room = whole + ((rest + SmallPage - 1) & ~(SmallPage - 1));
    return room > 0 ? room : SmallPage;
}

void* mapLarge(size_t size, bool filled)
{
    if (size > SIZE_MAX / 2) return nullptr;
    const size_t room = largeRoom(size);
    void* block = mapRoom(room);
    if (block && filled) fill(block, room);
    return block;
}

void unmapLarge(void* block, size_t size) noexcept
{
    if (block) ::munmap(block, largeRoom(size));
}

void* allocateLarge(size_t size)
{
    if (planned()) return counted(nullptr, 1);
    return counted(mapLarge(size, false), 1);
}

void releaseLarge(void* block, size_t size) { unmapLarge(block, size); }

bool failsNow()
{
    if (!planned()) return false;
    failures.fetch_add(1, std::memory_order_relaxed);
    return true;
}

uint64_t failureCount() { return failures.load(std::memory_order_relaxed); }

const std::atomic<uint64_t>& failureCounter() { return failures; }

void noteFailure() { failures.fetch_add(1, std::memory_order_relaxed); }

void failAllocations(int64_t after, bool lasting)
{
    failuresLast.store(lasting, std::memory_order_relaxed);
    countdown.store(after, std::memory_order_relaxed);
}

}  // namespace qor::memory
