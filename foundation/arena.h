#pragma once

// Room for many small records that all go at once: taken from chunks one after the other (a
// pointer moved on), each chunk twice the size of the one before up to a largest size, and
// given back whole. The room taken last can be given back as well, for a record that turned
// out not to be wanted.

#include <cstddef>
#include <cstdint>

class Arena {
public:
    // Chunks of firstChunk bytes at first, doubled up to largestChunk. A chunk that would end
    // at or above addressLimit (0: no limit) is refused as if memory ran out, for a caller
    // that keeps its pointers into the room in fewer bits.
    Arena(size_t firstChunk, size_t largestChunk, uintptr_t addressLimit = 0);
    ~Arena() { release(); }
    Arena(const Arena&) = delete;
    Arena& operator=(const Arena&) = delete;

    // Room of bytes, aligned to align (1 or a power of two up to 16); null when memory ran
    // out.
    void* take(size_t bytes, size_t align)
    {
        char* start = reinterpret_cast<char*>((reinterpret_cast<uintptr_t>(at) + align - 1) &
                                              ~static_cast<uintptr_t>(align - 1));
        if (start <= end && static_cast<size_t>(end - start) >= bytes) {
            at = start + bytes;
            return start;
        }
        return takeSlow(bytes);
    }
    // Gives back the room that begins at room, taken last (with anything taken after it).
    void giveBack(void* room) { at = static_cast<char*>(room); }

    // The free room of the current chunk, for a caller that writes a record there before it
    // knows it keeps it, and then takes the room up to its end with takeUpTo.
    char* freeStart() const { return at; }
    size_t freeBytes() const { return static_cast<size_t>(end - at); }
    void takeUpTo(char* recordEnd) { at = recordEnd; }

    // A place in the room: what was taken up to now. Room taken after it can be given back
    // with rewind, as long as no rewind went back before it meanwhile.
    struct Mark {
        char* chunk;
        char* at;
    };
    Mark mark() const { return Mark{chunks, at}; }
    // Gives back all the room taken after the mark (the chunks made since with it).
    void rewind(const Mark& mark);

    // Gives back every chunk; the next chunk is of firstChunk bytes again.
    void release();
    // The chunks held and their bytes, for tests and accounting.
    int chunkCount() const;

private:
    void* takeSlow(size_t bytes);

    char* chunks = nullptr;  // the latest; each begins with the address of the one before
    char* at = nullptr;
    char* end = nullptr;
    size_t firstChunk;
    size_t largestChunk;
    size_t nextChunk;
    uintptr_t addressLimit;
};
