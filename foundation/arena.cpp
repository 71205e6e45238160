// Room for many small records that all go at once.
#include "foundation/arena.h"
#include "foundation/allocation.h"

#include <cstdlib>
#include <cstring>

namespace {

// Each chunk begins with the address of the one made before it and its own size, in a header
// that keeps the room after it aligned to 16.
constexpr size_t Header = 16;
static_assert(sizeof(char*) + sizeof(size_t) <= Header, "a chunk header holds its link and size");

char* previousOf(const char* chunk)
{
    // Copied out bytewise, as the header is raw storage in which no pointer object was made.
    char* previous = nullptr;
    std::memcpy(&previous, chunk, sizeof previous);
    return previous;
}

}  // namespace

Arena::Arena(size_t firstChunk, size_t largestChunk, uintptr_t addressLimit)
    : firstChunk(firstChunk),
      largestChunk(largestChunk < firstChunk ? firstChunk : largestChunk),
      nextChunk(firstChunk),
      addressLimit(addressLimit)
{}

void* Arena::takeSlow(size_t bytes)
{
    // Keeps bytes + Header below from wrapping round to a small size.
    if (bytes > SIZE_MAX - Header) return nullptr;
    size_t size = nextChunk;
    // With nextChunk at 4096, a request of 5000 gets a chunk of 5016 and fills it exactly, so the
    // next take of any bytes comes back here.
    if (size < bytes + Header) size = bytes + Header;
    char* chunk = static_cast<char*>(qor::memory::allocate(size));
    if (!chunk) return nullptr;
    if (addressLimit != 0 && reinterpret_cast<uintptr_t>(chunk + size) >= addressLimit) {
        std::free(chunk);
        return nullptr;
    }
    // The link must be written before chunks moves on; what was left free in the older chunk stays
    // unused unless a rewind returns to it.
    std::memcpy(chunk, &chunks, sizeof chunks);
    std::memcpy(chunk + sizeof chunks, &size, sizeof size);
    chunks = chunk;
    at = chunk + Header + bytes;
    end = chunk + size;
    // Doubling follows nextChunk, not the size just made: from 1000 with a largest of 3000 the
    // steps are 1000, 2000, 3000.
    if (nextChunk < largestChunk) nextChunk = nextChunk * 2 < largestChunk ? nextChunk * 2 : largestChunk;
    return chunk + Header;
}

void Arena::rewind(const Mark& mark)
{
    // A mark made while the arena was empty has a null chunk, so every chunk goes. nextChunk keeps
    // its grown value, unlike in release.
    while (chunks && chunks != mark.chunk) {
        char* previous = previousOf(chunks);
        std::free(chunks);
        chunks = previous;
    }
    if (!chunks) {
        at = nullptr;
        end = nullptr;
        return;
    }
    // end belonged to a newer chunk, perhaps, so it is worked out again from the size in the
    // header.
    size_t size = 0;
    std::memcpy(&size, chunks + sizeof chunks, sizeof size);
    at = mark.at;
    end = chunks + size;
}

void Arena::release()
{
    while (chunks) {
        char* previous = nullptr;
        std::memcpy(&previous, chunks, sizeof previous);
        std::free(chunks);
        chunks = previous;
    }
    at = nullptr;
    end = nullptr;
    nextChunk = firstChunk;
}

int Arena::chunkCount() const
{
    int count = 0;
    for (const char* chunk = chunks; chunk;) {
        ++count;
        const char* previous = nullptr;
        std::memcpy(&previous, chunk, sizeof previous);
        chunk = previous;
    }
    return count;
}
