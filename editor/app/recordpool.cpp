// The pool of message records: large blocks for the records of a large read.
#include "editor/app/recordpool.h"

#include "foundation/allocation.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <new>
#include <vector>

struct RecordBlock {
    char* base;
    size_t room;   // what the block holds
    size_t asked;  // the size it was mapped with
    size_t recordBytes;
    size_t used = 0;
    size_t live = 0;
    bool open = true;  // records are still being made in it
};

namespace {

std::vector<RecordBlock*>& recordBlocks()
{
    static std::vector<RecordBlock*> blocks;
    return blocks;
}

RecordBlock* openBlock = nullptr;

#if defined(__SANITIZE_ADDRESS__)
const bool BlocksUsed = false;
#else
const bool BlocksUsed = true;
#endif

void dropBlock(RecordBlock* b)
{
    auto& blocks = recordBlocks();
    blocks.erase(std::find(blocks.begin(), blocks.end(), b));
    qor::memory::unmapLarge(b->base, b->asked);
    delete b;
}

}  // namespace

RecordBlockScope::RecordBlockScope(size_t Count, size_t RecordBytes)
{
    // Records that fill less than half a large page come from the heap: a block taken for a
    // few records costs more to map and clear than their small pages.
    if (!BlocksUsed || openBlock || RecordBytes == 0 || Count > SIZE_MAX / RecordBytes) return;
    const size_t want = Count * RecordBytes;
    if (want < qor::memory::LargeFrom) return;
    // The list has room and the block's record is made before the block is mapped and opened:
    // when memory runs out on the way, nothing is left made and the records come from the heap.
    // A block opened but not listed would have its records freed as heap records.
    std::unique_ptr<RecordBlock> block;
    try {
        auto& blocks = recordBlocks();
        if (blocks.size() == blocks.capacity()) blocks.reserve(blocks.size() * 2 + 4);
        block.reset(new RecordBlock{nullptr, qor::memory::largeRoom(want), want, RecordBytes});
    } catch (const std::bad_alloc&) {
        qor::memory::noteFailure();
        return;
    }
    void* p = qor::memory::mapLarge(want, true);
    if (!p) return;
    block->base = static_cast<char*>(p);
    recordBlocks().push_back(block.get());  // within the room made above: cannot throw
    mine_ = openBlock = block.release();
}

RecordBlockScope::~RecordBlockScope()
{
    if (!mine_) return;
    openBlock = nullptr;
    mine_->open = false;
    if (mine_->live == 0) dropBlock(mine_);
}

void* NewPooledRecord(size_t Bytes)
{
    RecordBlock* b = openBlock;
    if (b && Bytes == b->recordBytes && b->used + Bytes <= b->room) {
        void* p = b->base + b->used;
        b->used += Bytes;
        ++b->live;
        return p;
    }
    return ::operator new(Bytes);
}

void DeletePooledRecord(void* Record) noexcept
{
    if (!Record) return;
    const char* p = static_cast<const char*>(Record);
    for (RecordBlock* b : recordBlocks())
        if (p >= b->base && p < b->base + b->room) {
            if (--b->live == 0 && !b->open) dropBlock(b);
            return;
        }
    ::operator delete(Record);
}
