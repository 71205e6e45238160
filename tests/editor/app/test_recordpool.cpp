// The message records' pool when memory runs out while a block is being opened: the records
// then come from the heap, and every record goes back where it came from.
#include "editor/app/recordpool.h"

#include "foundation/allocation.h"
#include "tests/under_asan.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <vector>

namespace {

// The C++ allocation `after` calls from now fails once (-1: none does). Every other allocation
// of this test program is the C library's, as by default (the default delete gives it back).
std::atomic<int> failingAllocation{-1};

}  // namespace

// The address sanitizer brings its own allocation functions, and its deletes would meet blocks
// this new took from the C library: there the test is left out, and so is the replacement.
#ifndef QOR_TEST_UNDER_ASAN
void* operator new(size_t bytes)
{
    int left = failingAllocation.load();
    while (left >= 0 && !failingAllocation.compare_exchange_weak(left, left - 1)) {}
    if (left == 0) throw std::bad_alloc();
    if (void* p = std::malloc(bytes ? bytes : 1)) return p;
    throw std::bad_alloc();
}
#endif

namespace {

TEST(RecordPool, AFailureWhileABlockOpensLeavesTheRecordsToTheHeap)
{
#ifdef QOR_TEST_UNDER_ASAN
    GTEST_SKIP() << "records are heap allocations under the address sanitizer";
#endif
    const size_t recordBytes = 64, count = qor::memory::LargeFrom / recordBytes;
    // Blocks stay listed while a record of theirs lives, so the list grows and must make room
    // again now and then: each of the scope's allocations fails in some round.
    std::vector<void*> live;
    live.reserve(200);
    for (int round = 0; round < 48; ++round) {
        const int failing = round % 3;
        void* first = nullptr;
        failingAllocation = failing;
        try {
            RecordBlockScope scope(count, recordBytes);
            failingAllocation = -1;
            first = NewPooledRecord(recordBytes);
            void* second = NewPooledRecord(recordBytes);
            DeletePooledRecord(second);
        } catch (const std::bad_alloc&) {
            failingAllocation = -1;
            ADD_FAILURE() << "round " << round << ": the scope let the failure out";
        }
        if (first) live.push_back(first);
    }
    // Each record is given back to its own block or the heap (a record of a block that was
    // never listed would be handed to the heap, which ends the program).
    for (void* record : live) DeletePooledRecord(record);
}

}  // namespace
