// The stored text of one buffer line. A line whose characters are all below 256 keeps one byte
// per character, any other line four; most documents are mostly such lines, so a loaded
// document costs about a quarter of what a string of code points per line would. Readers see
// code points either way: indexing and conversion hide the width, and a change that brings in
// a character at or above 256 widens the line.
//
// Edits that keep the width work in place, and a line that grows keeps spare room, so typing
// into a very long line moves only the characters after the caret and copies nothing else.
//
// Lines made in bulk (a file read, a tool's output) may keep their characters side by side in
// shared chunks (TLineTextArena) instead of one allocation each. Such a line moves to
// memory of its own on its first change; a chunk is given back with the last line that uses it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <string>

#include "foundation/allocation.h"

class TLineTextArena;

class TLineText {
public:
    static constexpr size_t npos = std::u32string::npos;

    TLineText() noexcept = default;
    // Implicit: a line is assigned from any text of code points.
    TLineText(const std::u32string& S) { assign(S.data(), S.size()); }
    TLineText(const char32_t* S, size_t N) { assign(S, N); }
    // A line of N characters below 256, one per byte.
    static TLineText FromLatin1(const uint8_t* S, size_t N, TLineTextArena* Arena = nullptr);
    // A line of N bytes of valid UTF-8 (the caller checked), one byte per character when every
    // character is below 256; decoded straight into the line's memory (in Arena's chunk when
    // one is given).
    static TLineText FromValidUtf8(const char* S, size_t N, TLineTextArena* Arena = nullptr);
    // The same when the caller has counted the Chars characters and knows whether any is above
    // 255 (Wide).
    static TLineText FromValidUtf8(const char* S, size_t N, size_t Chars, bool Wide,
                                   TLineTextArena* Arena = nullptr);
    // N bytes of UTF-8 checked and decoded in one pass into Out, when they are valid and every
    // character is below 256 (most lines of most pages); false, Out untouched, otherwise.
    static bool FromNarrowUtf8(const char* S, size_t N, TLineText& Out, TLineTextArena* Arena = nullptr);
    TLineText(const TLineText& Other);
    TLineText(TLineText&& Other) noexcept : block_(Other.block_) { Other.block_ = nullptr; }
    TLineText& operator=(const TLineText& Other);
    TLineText& operator=(TLineText&& Other) noexcept;
    TLineText& operator=(const std::u32string& S)
    {
        assign(S.data(), S.size());
        return *this;
    }
    ~TLineText();

    size_t size() const { return block_ ? block_->size : 0; }
    bool empty() const { return size() == 0; }
    // True when the line keeps one byte per character (also when empty).
    bool IsNarrow() const { return !block_ || !(block_->flags & Wide); }
    // The characters of a narrow line (Latin-1 code points) / of a wide one.
    const uint8_t* NarrowData() const;
    const char32_t* WideData() const;
    char32_t operator[](size_t I) const { return IsNarrow() ? NarrowData()[I] : WideData()[I]; }
    char32_t back() const { return (*this)[size() - 1]; }

    std::u32string str() const { return substr(0); }
    // The characters as code points into Out (its room is reused: no new memory when it is
    // large enough).
    void Widen(std::u32string& Out) const;
    // The characters as UTF-8, appended to Out; a narrow line of plain ASCII, most of a page,
    // is copied as it is kept, without passing through code points.
    void AppendUtf8(std::string& Out) const;
    operator std::u32string() const { return str(); }
    std::u32string substr(size_t Pos, size_t N = npos) const;
    size_t find(char32_t C, size_t Pos = 0) const;
    bool operator==(const std::u32string& S) const;

    // The number of characters left when trailing characters below 33 (blanks, tabs, control
    // characters) are dropped.
    size_t TrimmedSize() const;
    // The characters Pos..Pos+N as a line of their own, without passing through code points.
    TLineText Sub(size_t Pos, size_t N = npos) const;

    void assign(const char32_t* S, size_t N);
    void clear() { assign(nullptr, 0); }
    void insert(size_t Pos, const char32_t* S, size_t N);
    void insert(size_t Pos, const std::u32string& S) { insert(Pos, S.data(), S.size()); }
    void insert(size_t Pos, const TLineText& S);
    void erase(size_t Pos, size_t N = npos);
    void append(size_t N, char32_t C);
    void append(const TLineText& S) { insert(size(), S); }
    TLineText& operator+=(const std::u32string& S);
    void swap(TLineText& Other) noexcept
    {
        Block* b = block_;
        block_ = Other.block_;
        Other.block_ = b;
    }

private:
    friend class TLineTextArena;
    struct Block {
        uint32_t size;
        uint32_t flags;
    };
    // Bits of Block::flags: four bytes per character; the block lies in an arena's chunk. The
    // bits above them hold a shared block's distance from its chunk's start, in 4-byte steps,
    // so that chunks need no fixed size or alignment.
    static constexpr uint32_t Wide = 1, Shared = 2, OffsetShift = 2;
    static size_t width(const Block* B) { return (B->flags & Wide) ? 4 : 1; }
    // The block's memory goes back (a chunk's only with its last line).
    static void release(Block* B) noexcept;
    // Room for Bytes past the header: in Arena's chunk, or of its own without one.
    static Block* allocate(size_t Bytes, TLineTextArena* Arena);
    // A line in a chunk is copied to memory of its own before it is changed in place.
    void own();
    size_t capacity() const;
    // Room for at least N characters of the present width, growing by half at a time.
    void reserve(size_t N);
    // Gives back spare room that is much larger than the text.
    void trim();
    void splice(const TLineText& Src, size_t HeadStart, size_t HeadEnd, const char32_t* Mid, size_t MidN,
                size_t TailStart, size_t TailEnd);
    Block* block_ = nullptr;
};

// Chunks that lines made in bulk share: one allocation for many lines, and no allocator
// overhead per line. The arena only hands out room; each line holds its chunk, so the arena
// may go before or after its lines. For one thread: the lines of a chunk count their holds
// without atomics, as every line of a buffer is used on its owner's thread.
//
// Chunks grow as the lines come: the first is sized by what the arena is told to expect, each
// next one twice the last, up to one huge page (MapFilled). So a three-line file takes a few
// hundred bytes from the heap, and a large load takes huge pages from its first line on. What is
// still expected once it would fill only part of a huge page, and what comes beyond the
// estimate, comes in chunks of small pages that are put in place as the lines are written: a
// load of a little over a megabyte does not take two, and neither the margin of the estimate nor
// a load larger than it was thought to be leaves a huge page mostly unused.
class TLineTextArena {
public:
    // ExpectBytes: about how many bytes of text the lines to come hold (0: not known);
    // ExpectLines: how many lines they are, when known, which sizes the room beside the text.
    explicit TLineTextArena(size_t ExpectBytes = 0, size_t ExpectLines = 0);
    TLineTextArena(const TLineTextArena&) = delete;
    TLineTextArena& operator=(const TLineTextArena&) = delete;
    ~TLineTextArena();

    // The largest chunk: one huge page.
    static constexpr size_t MostChunkBytes = size_t(1) << 21;
    // A line of more bytes than this is kept on its own: its chunk would hold little else.
    static constexpr size_t LongLineBytes = size_t(1) << 14;

private:
    friend class TLineText;
    // How a chunk's memory was taken, and so how it goes back.
    enum ChunkKind : uint32_t { FromHeap, HugePages, SmallPages };
    struct Chunk {
        size_t holds;  // the lines in the chunk, and the arena while it fills it
        size_t bytes;  // its size, the header included
        ChunkKind kind;
    };
    // Room for a block of Bytes in the chunk being filled, or null when a block that large is
    // better kept on its own.
    void* take(size_t Bytes);
    // A new chunk being filled, of room for at least Least bytes, the header included.
    void newChunk(size_t Least);
    // The block of Bytes last taken, at At, cut to Keep bytes (0: given back whole).
    void shorten(void* At, size_t Bytes, size_t Keep) noexcept;
    static void drop(Chunk* C) noexcept;
    Chunk* chunk_ = nullptr;
    size_t used_ = 0;
    size_t next_;            // the size of the next chunk
    size_t left_ = 0;        // of what was expected, what no chunk has room for yet
    bool expected_ = false;  // the arena was told what to expect
};

// ---- the buffer's large memory -----------------------------------------------------------------
// Memory for a document's large arrays (blocks of line records, chunks of line texts, the table
// of lines), taken from the system and given back to it when freed, so that a closed document
// leaves no large holes in the heap and no heap trim is needed after it. It is the program's
// large-block memory (qor::memory::mapLarge, with its rounding and its large pages), with the
// pages put in place at once: the arrays are filled as soon as they are taken.
constexpr size_t HugePageBytes = qor::memory::LargePageBytes;
constexpr size_t HugeFrom = qor::memory::LargeFrom;
// Null when none is left. Given back with UnmapFilled and the same size.
inline void* MapFilled(size_t Bytes) { return qor::memory::mapLarge(Bytes, true); }
inline void UnmapFilled(void* P, size_t Bytes) noexcept { qor::memory::unmapLarge(P, Bytes); }
// The bytes a block of Bytes takes from the system.
inline size_t MappedBytes(size_t Bytes) { return qor::memory::largeRoom(Bytes); }

// An allocator whose large blocks come from MapFilled, for a vector filled as soon as it grows.
template <class T>
struct TFilledAllocator {
    using value_type = T;
    static constexpr size_t Large = size_t(1) << 17;
    TFilledAllocator() = default;
    template <class U>
    TFilledAllocator(const TFilledAllocator<U>&) noexcept
    {}
    T* allocate(size_t N)
    {
        if (N * sizeof(T) < Large) return std::allocator<T>().allocate(N);
        if (void* p = MapFilled(N * sizeof(T))) return static_cast<T*>(p);
        throw std::bad_alloc();
    }
    void deallocate(T* P, size_t N) noexcept
    {
        if (N * sizeof(T) < Large)
            std::allocator<T>().deallocate(P, N);
        else
            UnmapFilled(P, N * sizeof(T));
    }
    template <class U>
    bool operator==(const TFilledAllocator<U>&) const noexcept
    {
        return true;
    }
};
