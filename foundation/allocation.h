#pragma once

// The heap blocks of the engine and its classes. They fail the way the C library's do (a
// null answer, which every caller handles), and each failure is counted, so that a run can
// tell afterwards that some part of its work was cut short by a lack of memory instead of
// answering with a partial result. Blocks are released with std::free.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <new>
#include <utility>

namespace qor::memory {

void* allocate(size_t size);
void* reallocate(void* block, size_t size);
void* allocateZeroed(size_t count, size_t size);
// A block whose address is a multiple of `alignment` (a power of two that size is a multiple of).
void* allocateAligned(size_t alignment, size_t size);

// Pages of their own: `size` bytes (a power of two, a multiple of 4 KB) on a boundary of
// `size`, for blocks found from an address inside them by masking it. An aligned heap block
// of that size leaves a gap before it nearly as large, whose first page the heap writes its
// bookkeeping into; mappings made one after the other join, so that there are few of them.
// Counted as the heap blocks are; released with releaseAlignedPages and the same size.
void* allocateAlignedPages(size_t size);
void releaseAlignedPages(void* block, size_t size) noexcept;

// ---- Large blocks ---------------------------------------------------------------------------
// The one home of large-page memory: the file store's read buffers, the editor buffer's line
// records and texts, and the editor's message records all come from here.
//
// A large block is mapped on its own, in 2 MB pages where the system gives them on request:
// one page fault for 2 MB instead of one for each 4 KB, and on a virtual machine such a fault
// costs more than the work done in the page. The rounding rule (largeRoom): every whole 2 MB
// of the block is in large pages, and so is a last part of at least 1 MB (LargeFrom); a
// shorter last part is in small pages, so that a block never takes more than 1 MB it does not
// use. Its room begins on a page boundary (on a 2 MB boundary when it holds a large page) and
// may be written whole; where the system gives no large pages, the same room comes in small
// pages and works the same.
constexpr size_t LargePageBytes = size_t(2) << 20;
constexpr size_t LargeFrom = LargePageBytes / 2;
size_t largeRoom(size_t size);
// The room of `size` bytes mapped as above; with `filled` its pages are put in place at once,
// in one call, where a page first touched later costs a fault of its own. Null when the
// system has no room. Not counted as a failed block: for stores that keep their own account.
// Given back with unmapLarge and the size it was asked with.
void* mapLarge(size_t size, bool filled);
void unmapLarge(void* block, size_t size) noexcept;
// mapLarge without filling, counted as the heap blocks are (and failing when a test plans
// it). Released with releaseLarge and the size it was asked with.
void* allocateLarge(size_t size);
void releaseLarge(void* block, size_t size);

// For code that meets a failure of its own (a bad_alloc it catches to carry on): counted
// like the failures of the blocks.
void noteFailure();

// Whether the allocation about to be made with the C++ allocator must fail (a failure planned
// by a test), counted as failed when it must: the objects below fail and count as the blocks do.
bool failsNow();

// An object or an array made with the C++ allocator, or null, counted as a failed allocation
// then, when memory ran out. Released with delete and delete[].
template <class T, class... Arguments>
T* create(Arguments&&... arguments)
{
    if (failsNow()) return nullptr;
    T* made = new (std::nothrow) T(std::forward<Arguments>(arguments)...);
    if (!made) noteFailure();
    return made;
}
template <class T>
T* createArray(size_t count)
{
    if (failsNow()) return nullptr;
    T* made = new (std::nothrow) T[count];
    if (!made) noteFailure();
    return made;
}

// Failed allocations since the process began (all threads).
uint64_t failureCount();
// The same count, for a loop that looks at it for every item: read with relaxed order.
const std::atomic<uint64_t>& failureCounter();

// For tests: the allocation `after` calls from now (0: the next) fails, and with `lasting`
// every one after it as well, as when memory runs out; -1 ends the failures.
void failAllocations(int64_t after, bool lasting);

}  // namespace qor::memory
