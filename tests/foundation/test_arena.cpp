// The arena: room taken in order and aligned, chunks that double up to their largest size and
// hold a request larger than that, the last room given back, the address limit, and
// everything given back at once.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "foundation/arena.h"

namespace {

TEST(Arena, RoomIsTakenInOrderAlignedAndKept)
{
    Arena arena(256, 4096);
    EXPECT_EQ(arena.chunkCount(), 0);
    std::vector<char*> taken;
    for (size_t align : {1, 2, 4, 8, 16, 1, 16}) {
        char* room = static_cast<char*>(arena.take(13, align));
        ASSERT_NE(room, nullptr);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(room) % align, 0u) << align;
        std::memset(room, 'a' + static_cast<int>(taken.size()), 13);
        taken.push_back(room);
    }
    EXPECT_EQ(arena.chunkCount(), 1);
    // Nothing taken overlaps: every record still holds what was written into it.
    for (size_t i = 0; i < taken.size(); ++i)
        for (int k = 0; k < 13; ++k) ASSERT_EQ(taken[i][k], static_cast<char>('a' + i)) << i;
}

TEST(Arena, ChunksDoubleUpToTheLargestAndALargeRequestGetsItsOwn)
{
    Arena arena(256, 1024);
    // Each request nearly fills a chunk: every one begins a chunk of its own.
    ASSERT_NE(arena.take(200, 1), nullptr);
    ASSERT_NE(arena.take(400, 1), nullptr);  // 512
    ASSERT_NE(arena.take(900, 1), nullptr);  // 1024
    ASSERT_NE(arena.take(900, 1), nullptr);  // 1024 again: the largest
    EXPECT_EQ(arena.chunkCount(), 4);
    // A request past the largest chunk is served by a chunk of its size.
    char* big = static_cast<char*>(arena.take(100000, 8));
    ASSERT_NE(big, nullptr);
    std::memset(big, 1, 100000);
    EXPECT_EQ(arena.chunkCount(), 5);
    // Released, it starts again from the first size.
    arena.release();
    EXPECT_EQ(arena.chunkCount(), 0);
    EXPECT_EQ(arena.freeBytes(), 0u);
    ASSERT_NE(arena.take(10, 1), nullptr);
    EXPECT_EQ(arena.freeBytes(), 256u - 16u - 10u);
}

TEST(Arena, GiveBackAndWriteBeforeTaking)
{
    Arena arena(1024, 1024);
    char* first = static_cast<char*>(arena.take(8, 8));
    const size_t free = arena.freeBytes();
    void* unwanted = arena.take(100, 1);
    arena.giveBack(unwanted);
    EXPECT_EQ(arena.freeBytes(), free);
    EXPECT_EQ(arena.take(100, 1), unwanted) << "the same room is taken again";

    // A record written into the free room is kept by taking up to its end.
    char* start = arena.freeStart();
    std::memcpy(start, "kept", 5);
    arena.takeUpTo(start + 5);
    char* after = static_cast<char*>(arena.take(1, 1));
    EXPECT_EQ(after, start + 5);
    EXPECT_STREQ(start, "kept");
    EXPECT_NE(first, nullptr);
}

// A mark gives back what was taken after it, in its chunk and in chunks made since, and the
// room is taken again from the mark; a mark of an empty arena gives back every chunk.
TEST(Arena, RewindGivesBackWhatWasTakenAfterTheMark)
{
    Arena arena(256, 1024);
    char* before = static_cast<char*>(arena.take(40, 1));
    ASSERT_NE(before, nullptr);
    std::memset(before, 'k', 40);
    const Arena::Mark mark = arena.mark();
    char* first = static_cast<char*>(arena.take(16, 16));
    ASSERT_NE(first, nullptr);
    for (int i = 0; i < 20; ++i) ASSERT_NE(arena.take(300, 1), nullptr);
    EXPECT_GT(arena.chunkCount(), 1);
    arena.rewind(mark);
    EXPECT_EQ(arena.chunkCount(), 1);
    EXPECT_EQ(arena.take(16, 16), first);
    for (int k = 0; k < 40; ++k) ASSERT_EQ(before[k], 'k');

    Arena empty(256, 1024);
    const Arena::Mark none = empty.mark();
    ASSERT_NE(empty.take(600, 1), nullptr);
    empty.rewind(none);
    EXPECT_EQ(empty.chunkCount(), 0);
    EXPECT_NE(empty.take(10, 1), nullptr);
}

TEST(Arena, RefusesChunksPastTheAddressLimitAndHugeRequests)
{
    // A limit below every address: no chunk is ever accepted.
    Arena low(256, 1024, 1);
    EXPECT_EQ(low.take(8, 1), nullptr);
    EXPECT_EQ(low.chunkCount(), 0);
    Arena any(256, 1024);
    EXPECT_EQ(any.take(SIZE_MAX - 8, 1), nullptr);
    EXPECT_NE(any.take(8, 1), nullptr);
}

}  // namespace
