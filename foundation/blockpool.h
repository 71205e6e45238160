#pragma once

// Blocks of one size for records made and freed one at a time in large numbers (the messages
// of a run): carved from aligned chunks, so that a block costs its own bytes and no heap
// header, and a chunk whose blocks are all free again goes back to the heap (but one, kept
// for the next blocks). A pool may be used from several threads.

#include <cstddef>
#include <mutex>

struct BlockPoolChunk;

class BlockPool {
public:
    // Bytes of a chunk and its alignment; the chunk's first bytes hold its bookkeeping.
    static constexpr size_t ChunkBytes = 16384;
    // The largest block a pool holds.
    static constexpr size_t LargestBlock = 1024;

    // Blocks of blockBytes, rounded up to a multiple of 16 (and to 16 at least); a pool asked
    // for blocks larger than LargestBlock holds none and answers every take with null.
    explicit BlockPool(size_t blockBytes);
    // Gives back the chunks; blocks still taken must not be used afterwards.
    ~BlockPool();
    BlockPool(const BlockPool&) = delete;
    BlockPool& operator=(const BlockPool&) = delete;

    // A block, aligned to 16; null when memory ran out.
    void* take();
    // Gives back a block this pool gave (null is accepted).
    void give(void* block);

    size_t blockBytes() const { return blockSize; }
    // The blocks a chunk holds.
    size_t blocksPerChunk() const { return perChunk; }
    // The chunks held, and the blocks taken, for tests and accounting.
    size_t chunkCount() const;
    size_t takenCount() const;

private:
    using Chunk = BlockPoolChunk;
    Chunk* chunkOf(void* block) const;
    void unlink(Chunk* chunk);

    size_t blockSize;
    size_t perChunk;
    // Chunks with a free block, the one blocks are taken from first.
    Chunk* withRoom = nullptr;
    Chunk* full = nullptr;
    size_t chunks = 0;
    size_t taken = 0;
    bool spareHeld = false;
    mutable std::mutex lock;
};
