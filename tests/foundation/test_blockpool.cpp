// The block pool: block sizes rounded and bounded, chunks that fill and follow each other at
// their edge, blocks given back and taken again, empty chunks given back but one, and a lack
// of memory.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <set>
#include <thread>
#include <vector>

#include "foundation/allocation.h"
#include "foundation/blockpool.h"

namespace {

TEST(BlockPool, BlockSizesAreRoundedToSixteenAndBounded)
{
    struct Case {
        size_t asked;
        size_t block;  // 0: the pool holds no blocks
    };
    const Case cases[] = {
        {0, 16},
        {1, 16},
        {15, 16},
        {16, 16},
        {17, 32},
        {63, 64},
        {64, 64},
        {65, 80},
        {BlockPool::LargestBlock - 1, BlockPool::LargestBlock},
        {BlockPool::LargestBlock, BlockPool::LargestBlock},
        {BlockPool::LargestBlock + 1, 0},
    };
    for (const Case& c : cases) {
        BlockPool pool(c.asked);
        void* block = pool.take();
        if (c.block == 0) {
            EXPECT_EQ(pool.blocksPerChunk(), 0u) << c.asked;
            EXPECT_EQ(block, nullptr) << c.asked;
            continue;
        }
        EXPECT_EQ(pool.blockBytes(), c.block) << c.asked;
        ASSERT_NE(block, nullptr) << c.asked;
        EXPECT_EQ(reinterpret_cast<uintptr_t>(block) % 16, 0u) << c.asked;
        // The whole block is the caller's, and the next one does not overlap it.
        std::memset(block, 0x5a, pool.blockBytes());
        void* next = pool.take();
        ASSERT_NE(next, nullptr);
        const auto a = reinterpret_cast<uintptr_t>(block);
        const auto b = reinterpret_cast<uintptr_t>(next);
        EXPECT_GE(a > b ? a - b : b - a, pool.blockBytes()) << c.asked;
        EXPECT_EQ(static_cast<unsigned char*>(block)[pool.blockBytes() - 1], 0x5a);
        pool.give(next);
        pool.give(block);
    }
}

TEST(BlockPool, AChunkFillsBeforeTheNextOneIsMade)
{
    BlockPool pool(64);
    const size_t perChunk = pool.blocksPerChunk();
    ASSERT_GT(perChunk, 200u);
    EXPECT_LE(perChunk * 64, BlockPool::ChunkBytes);
    std::vector<void*> blocks;
    for (size_t i = 0; i < perChunk; ++i) blocks.push_back(pool.take());
    EXPECT_EQ(pool.chunkCount(), 1u);  // just full
    blocks.push_back(pool.take());
    EXPECT_EQ(pool.chunkCount(), 2u);  // one over
    const std::set<void*> distinct(blocks.begin(), blocks.end());
    EXPECT_EQ(distinct.size(), blocks.size());
    EXPECT_EQ(distinct.count(nullptr), 0u);
    EXPECT_EQ(pool.takenCount(), perChunk + 1);
    for (void* block : blocks) pool.give(block);
    EXPECT_EQ(pool.takenCount(), 0u);
}

TEST(BlockPool, BlocksGivenBackAreTakenAgainAndEmptyChunksGoBackButOne)
{
    BlockPool pool(48);
    const size_t perChunk = pool.blocksPerChunk();
    std::vector<void*> blocks;
    for (size_t i = 0; i < 3 * perChunk; ++i) blocks.push_back(pool.take());
    ASSERT_EQ(pool.chunkCount(), 3u);

    // A block given back in a full chunk is the next one taken: no new chunk for it.
    void* middle = blocks[perChunk / 2];
    pool.give(middle);
    EXPECT_EQ(pool.take(), middle);
    EXPECT_EQ(pool.chunkCount(), 3u);

    // Emptying the first chunk keeps it; emptying the second then gives one of them back.
    for (size_t i = 0; i < perChunk; ++i) pool.give(blocks[i]);
    EXPECT_EQ(pool.chunkCount(), 3u);
    for (size_t i = perChunk; i < 2 * perChunk - 1; ++i) pool.give(blocks[i]);
    EXPECT_EQ(pool.chunkCount(), 3u);  // one block short of empty
    pool.give(blocks[2 * perChunk - 1]);
    EXPECT_EQ(pool.chunkCount(), 2u);

    // The kept chunk serves the next blocks: taking and giving one back in turn at the edge of
    // the full third chunk makes no chunk.
    for (int i = 0; i < 1000; ++i) {
        void* block = pool.take();
        ASSERT_NE(block, nullptr);
        pool.give(block);
    }
    EXPECT_EQ(pool.chunkCount(), 2u);
    for (size_t i = 2 * perChunk; i < 3 * perChunk; ++i) pool.give(blocks[i]);
    EXPECT_EQ(pool.chunkCount(), 1u);
    EXPECT_EQ(pool.takenCount(), 0u);
}

TEST(BlockPool, ALackOfMemoryGivesNullAndTheNextTakeWorks)
{
    BlockPool pool(32);
    qor::memory::failAllocations(0, false);
    EXPECT_EQ(pool.take(), nullptr);
    EXPECT_EQ(pool.chunkCount(), 0u);
    EXPECT_EQ(pool.takenCount(), 0u);
    void* block = pool.take();
    EXPECT_NE(block, nullptr);
    // Within a chunk a take needs no memory.
    qor::memory::failAllocations(0, true);
    void* second = pool.take();
    qor::memory::failAllocations(-1, false);
    EXPECT_NE(second, nullptr);
    pool.give(second);
    pool.give(block);
}

TEST(BlockPool, ThreadsTakeAndGiveAtOnce)
{
    BlockPool pool(64);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&pool, t] {
            std::vector<unsigned char*> mine;
            for (int round = 0; round < 20; ++round) {
                for (int i = 0; i < 500; ++i) {
                    auto* block = static_cast<unsigned char*>(pool.take());
                    ASSERT_NE(block, nullptr);
                    std::memset(block, t, 64);
                    mine.push_back(block);
                }
                for (unsigned char* block : mine) {
                    ASSERT_EQ(block[0], t);
                    ASSERT_EQ(block[63], t);
                    pool.give(block);
                }
                mine.clear();
            }
        });
    }
    for (std::thread& thread : threads) thread.join();
    EXPECT_EQ(pool.takenCount(), 0u);
    EXPECT_EQ(pool.chunkCount(), 1u);
}

}  // namespace
