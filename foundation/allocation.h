#pragma once

// The heap blocks of the engine and its classes. They fail the way the C library's do (a
// null answer, which every caller handles), and each failure is counted, so that a run can
// tell afterwards that some part of its work was cut short by a lack of memory instead of
// answering with a partial result. Blocks are released with std::free.

#include <cstddef>
#include <cstdint>

namespace qor::memory {

void* allocate(size_t size);
void* reallocate(void* block, size_t size);
void* allocateZeroed(size_t count, size_t size);

// Failed allocations since the process began (all threads).
uint64_t failureCount();
// For code that meets a failure of its own (a bad_alloc it catches to carry on): counted
// like the failures above.
void noteFailure();

// For tests: the allocation `after` calls from now (0: the next) fails, and with `lasting`
// every one after it as well, as when memory runs out; -1 ends the failures.
void failAllocations(int64_t after, bool lasting);

}  // namespace qor::memory
