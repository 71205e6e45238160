// Blocks of one size carved from aligned chunks.
#include "foundation/blockpool.h"

#include <cstdint>

#include "foundation/allocation.h"

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#define QOR_POISON(block, bytes) ASAN_POISON_MEMORY_REGION(block, bytes)
#define QOR_UNPOISON(block, bytes) ASAN_UNPOISON_MEMORY_REGION(block, bytes)
#else
#define QOR_POISON(block, bytes) ((void)(block), (void)(bytes))
#define QOR_UNPOISON(block, bytes) ((void)(block), (void)(bytes))
#endif

struct BlockPoolChunk {
    BlockPoolChunk* previous;
    BlockPoolChunk* next;
    void* freeBlocks;  // given back, each holding the address of the next
    size_t carved;     // blocks cut from the chunk's room so far; the rest is untouched
    size_t used;       // blocks taken
    bool hasRoom;      // in the list withRoom, else in full
};

namespace {

constexpr size_t BlockAlign = 16;
constexpr size_t HeaderBytes = (sizeof(BlockPoolChunk) + BlockAlign - 1) & ~(BlockAlign - 1);

char* firstBlock(void* chunk) { return static_cast<char*>(chunk) + HeaderBytes; }

}  // namespace

BlockPool::BlockPool(size_t bytes)
{
    blockSize = bytes < BlockAlign ? BlockAlign : (bytes + BlockAlign - 1) & ~(BlockAlign - 1);
    perChunk = bytes > LargestBlock ? 0 : (ChunkBytes - HeaderBytes) / blockSize;
}

BlockPool::~BlockPool()
{
    for (Chunk* list : {withRoom, full}) {
        while (list) {
            Chunk* next = list->next;
            QOR_UNPOISON(list, ChunkBytes);
            qor::memory::releaseAlignedPages(list, ChunkBytes);
            list = next;
        }
    }
}

BlockPool::Chunk* BlockPool::chunkOf(void* block) const
{
    return reinterpret_cast<Chunk*>(reinterpret_cast<uintptr_t>(block) &
                                    ~static_cast<uintptr_t>(ChunkBytes - 1));
}

void BlockPool::unlink(Chunk* chunk)
{
    if (chunk->previous)
        chunk->previous->next = chunk->next;
    else if (chunk->hasRoom)
        withRoom = chunk->next;
    else
        full = chunk->next;
    if (chunk->next) chunk->next->previous = chunk->previous;
    chunk->previous = chunk->next = nullptr;
}

void* BlockPool::take()
{
    if (perChunk == 0) return nullptr;
    std::lock_guard<std::mutex> hold(lock);
    Chunk* chunk = withRoom;
    if (!chunk) {
        // Pages of its own: an aligned heap block of a chunk's size leaves a gap nearly as
        // large before it, in which the heap writes its bookkeeping, so that the pages a run
        // of chunks touched were half as many again as the chunks'.
        chunk = static_cast<Chunk*>(qor::memory::allocateAlignedPages(ChunkBytes));
        if (!chunk) return nullptr;
        *chunk = Chunk{nullptr, nullptr, nullptr, 0, 0, true};
        QOR_POISON(firstBlock(chunk), ChunkBytes - HeaderBytes);
        withRoom = chunk;
        ++chunks;
    }
    void* block;
    if (chunk->freeBlocks) {
        block = chunk->freeBlocks;
        QOR_UNPOISON(block, blockSize);
        chunk->freeBlocks = *static_cast<void**>(block);
    } else {
        block = firstBlock(chunk) + chunk->carved * blockSize;
        QOR_UNPOISON(block, blockSize);
        ++chunk->carved;
    }
    if (chunk->used++ == 0 && spareHeld) spareHeld = false;
    ++taken;
    if (!chunk->freeBlocks && chunk->carved == perChunk) {
        // Full: out of the way of the next takes.
        unlink(chunk);
        chunk->hasRoom = false;
        chunk->next = full;
        if (full) full->previous = chunk;
        full = chunk;
    }
    return block;
}

void BlockPool::give(void* block)
{
    if (!block) return;
    std::lock_guard<std::mutex> hold(lock);
    Chunk* chunk = chunkOf(block);
    *static_cast<void**>(block) = chunk->freeBlocks;
    chunk->freeBlocks = block;
    QOR_POISON(block, blockSize);
    --taken;
    if (!chunk->hasRoom) {
        unlink(chunk);
        chunk->hasRoom = true;
        chunk->next = withRoom;
        if (withRoom) withRoom->previous = chunk;
        withRoom = chunk;
    }
    if (--chunk->used > 0) return;
    // Empty: one such chunk is kept, so that a block taken and given back in turn at a chunk's
    // edge does not make and free a chunk each time.
    if (!spareHeld) {
        spareHeld = true;
        return;
    }
    unlink(chunk);
    --chunks;
    QOR_UNPOISON(chunk, ChunkBytes);
    qor::memory::releaseAlignedPages(chunk, ChunkBytes);
}

size_t BlockPool::chunkCount() const
{
    std::lock_guard<std::mutex> hold(lock);
    return chunks;
}

size_t BlockPool::takenCount() const
{
    std::lock_guard<std::mutex> hold(lock);
    return taken;
}
