// The pool the message records of a large result come from. A result of ten thousand
// messages made its records one heap allocation each, on pages touched for the first time:
// each such page costs a fault, and the faults were most of reading the messages. A large read
// takes one large block (qor::memory::mapLarge, its pages put in place at once) and makes its
// records side by side in it; the block goes back to the system when its last record is
// deleted. Under the address sanitizer every record stays a heap allocation of its own, so
// that a record used after it went is still caught.
#pragma once

#include <cstddef>

// While it lives, the next Count records of RecordBytes each come from one block (when that
// many fill at least half a large page; fewer come from the heap). A scope opened while
// another is open (a read inside a read, from a box's event loop) leaves the records to the
// outer one's block.
class RecordBlockScope {
public:
    RecordBlockScope(size_t Count, size_t RecordBytes);
    ~RecordBlockScope();
    RecordBlockScope(const RecordBlockScope&) = delete;
    RecordBlockScope& operator=(const RecordBlockScope&) = delete;

private:
    struct RecordBlock* mine_ = nullptr;
};

// A record of Bytes: from the open block when it has room for it, else from the heap.
void* NewPooledRecord(size_t Bytes);
// Gives a record of NewPooledRecord back (null is ignored).
void DeletePooledRecord(void* Record) noexcept;
