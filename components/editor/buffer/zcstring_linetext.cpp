// Line texts of one or four bytes per character.
#include "components/editor/buffer/zcstring_linetext.h"

#include <malloc.h>
#ifdef __SSE2__
#include <emmintrin.h>
#endif
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>
#include <stdexcept>

#include "foundation/utf8.h"

namespace {

// Each line text is one block, a header followed by its characters, one byte each (narrow) or four
// (wide). Blocks come from the heap or, where an arena is given, from a chunk that counts its
// holders and is freed when the arena and the last block have let go. The From functions build
// lines out of bytes, while insert and erase work on a heap block, copying a line out of its chunk
// first. Where an edit can change the width, splice builds a new block that is then swapped in.
constexpr uint64_t HighBits = 0x8080808080808080u;

// Reading through memcpy works at any alignment. The result masked with HighBits is zero exactly
// when all eight bytes are ASCII.
uint64_t word(const uint8_t* P)
{
    uint64_t w;
    std::memcpy(&w, P, 8);
    return w;
}

#ifdef __SSE2__
// Sixteen bytes copied from From to To; the answer is how many of them, from the first on, are
// ASCII (16: all). The caller keeps those and deals with the byte after them.
size_t copyAscii16(const uint8_t* From, void* To)
{
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(From));
    _mm_storeu_si128(static_cast<__m128i*>(To), v);
    // One mask bit per byte, set where the byte is 0x80 or more. With the first such byte at index
    // 3 the mask ends in binary 1000, and its three trailing zeros are the answer. A zero mask is
    // handled apart because __builtin_ctz is undefined for it.
    const unsigned high = unsigned(_mm_movemask_epi8(v));
    return high ? size_t(__builtin_ctz(high)) : 16;
}
#endif

// One OR over all characters stands for a test of each: a bit above the low eight survives from
// whichever character has it, as 0x41 | 0x20AC = 0x20ED shows. An empty range counts as below 256.
bool allBelow256(const char32_t* S, size_t N)
{
    char32_t any = 0;
    for (size_t i = 0; i < N; ++i) any |= S[i];
    return any < 256;
}

}  // namespace

// ---- arena -------------------------------------------------------------------------------------

namespace {

constexpr size_t SmallPageBytes = 4096;
// The least chunk of small pages: a chunk is not mapped for a few lines.
constexpr size_t SmallChunkBytes = size_t(64) << 10;

// The size of a chunk asked to hold at least Bytes: a large one is a whole huge page.
size_t chunkSize(size_t Bytes)
{
    if (Bytes >= HugeFrom) return TLineTextArena::MostChunkBytes;
    // Rounded up to whole units of 64 bytes, with 256 as the least: 300 becomes 320, and 100
    // becomes 256.
    return std::max<size_t>(256, (Bytes + 63) & ~size_t(63));
}

}  // namespace

TLineTextArena::TLineTextArena(size_t ExpectBytes, size_t ExpectLines)
{
    // Beside the text, each line's header and alignment (a quarter more when the lines are not
    // counted); a first chunk of a few kilobytes when nothing is known.
    const size_t beside = ExpectLines ? ExpectLines * (sizeof(TLineText::Block) + 3) : ExpectBytes / 4;
    expected_ = ExpectBytes > 0;
    // left_ is what the expected text still needs; newChunk counts it down and sizes the last
    // chunks by it. With ExpectBytes 0 it stays 0 and expected_ is false, so chunks simply grow
    // from 4096 bytes.
    left_ = expected_ ? ExpectBytes + beside + sizeof(Chunk) + 64 : 0;
    next_ = ExpectBytes ? chunkSize(left_) : 4096;
}

// Only the arena's own hold ends here. Lines still living in the chunk keep it, and the last one
// released frees it.
TLineTextArena::~TLineTextArena()
{
    if (chunk_) drop(chunk_);
}

// holds is one for the arena, while this is its current chunk, plus one for each block in it. The
// kind noted at creation picks the matching way to free the memory.
void TLineTextArena::drop(Chunk* C) noexcept
{
    if (--C->holds) return;
    switch (C->kind) {
        case HugePages: UnmapFilled(C, C->bytes); break;
        case SmallPages: qor::memory::unmapLarge(C, C->bytes); break;
        case FromHeap: std::free(C); break;
    }
}

void TLineTextArena::newChunk(size_t Least)
{
    size_t size = chunkSize(std::max(next_, Least));
    ChunkKind kind = size >= HugeFrom ? HugePages : FromHeap;
    if (kind == HugePages && expected_ && left_ < MostChunkBytes) {
        // The rest of what is expected, and what comes beyond it (wide lines take four bytes a
        // character), in chunks under half a huge page, which the large-block memory keeps in
        // small pages.
        const size_t most = HugeFrom - SmallPageBytes;
        // While something is left, the chunk takes the largest of the rest, the request and
        // SmallChunkBytes, but no more than most. Once the expectation is used up, chunks made
        // here have the full size.
        size = left_ ? std::min(std::max({left_, Least, SmallChunkBytes}), most) : most;
        kind = SmallPages;
    }
    void* p = kind == HugePages    ? MapFilled(size)
              : kind == SmallPages ? qor::memory::mapLarge(size, false)
                                   : std::malloc(size);
    // Thrown before the old chunk is let go, so after a failure the arena still has its previous
    // chunk and counters.
    if (!p) throw std::bad_alloc();
    if (chunk_) drop(chunk_);
    // The header sits at the start of the chunk's own memory and begins with one hold, the
    // arena's. The old chunk lives on only through its lines.
    chunk_ = new (p) Chunk{1, size, kind};
    used_ = sizeof(Chunk);
    // With nothing expected and short lines the sizes run 4096, 8192, 16384 and so on, until
    // chunkSize switches to MostChunkBytes.
    next_ = chunkSize(2 * size);
    // The subtraction is capped because left_ is unsigned: a chunk larger than the rest must bring
    // it to 0, not wrap it round.
    left_ -= std::min(left_, size);
}

void* TLineTextArena::take(size_t Bytes)
{
    // Blocks stay aligned for characters of four bytes.
    Bytes = (Bytes + 3) & ~size_t(3);
    // The null answer makes allocate fall back to the heap, so a long line never takes up chunk
    // room.
    if (Bytes > LongLineBytes) return nullptr;
    if (!chunk_ || used_ + Bytes > chunk_->bytes) newChunk(sizeof(Chunk) + Bytes);
    void* at = reinterpret_cast<char*>(chunk_) + used_;
    used_ += Bytes;
    // This hold belongs to the block just handed out; TLineText::release gives it back.
    ++chunk_->holds;
    return at;
}

// Only the block taken last can shrink, as its end must meet used_; for an earlier one nothing
// happens and its room stays taken. Bytes must be the size asked of take, since both round alike:
// a block of 101 bytes (104) cut to 61 (64) lowers used_ by 40. Keep 0 returns the whole block
// together with its hold.
void TLineTextArena::shorten(void* At, size_t Bytes, size_t Keep) noexcept
{
    Bytes = (Bytes + 3) & ~size_t(3);
    Keep = (Keep + 3) & ~size_t(3);
    if (reinterpret_cast<char*>(chunk_) + used_ != static_cast<char*>(At) + Bytes) return;
    used_ -= Bytes - Keep;
    if (Keep == 0) --chunk_->holds;
}

// Only flags are set here. The caller must fill in size and, for four-byte characters, add Wide.
TLineText::Block* TLineText::allocate(size_t Bytes, TLineTextArena* Arena)
{
    if (Arena)
        if (void* p = Arena->take(sizeof(Block) + Bytes)) {
            Block* b = static_cast<Block*>(p);
            const size_t offset = size_t(static_cast<char*>(p) - reinterpret_cast<char*>(Arena->chunk_));
            // The way back to the chunk is kept in units of four bytes, exact because blocks are
            // aligned to four. A block 64 bytes into its chunk stores 16, and release multiplies
            // by 4 to find the chunk header again.
            b->flags = Shared | uint32_t(offset / 4) << OffsetShift;
            return b;
        }
    Block* b = static_cast<Block*>(std::malloc(sizeof(Block) + Bytes));
    if (!b) throw std::bad_alloc();
    b->flags = 0;
    return b;
}

void TLineText::release(Block* B) noexcept
{
    if (!B) return;
    if (B->flags & Shared)
        TLineTextArena::drop(reinterpret_cast<TLineTextArena::Chunk*>(reinterpret_cast<char*>(B) -
                                                                      size_t(B->flags >> OffsetShift) * 4));
    else
        std::free(B);
}

// Moves a line out of its chunk into a heap block of its own, and does nothing for an empty text
// or one already on the heap.
void TLineText::own()
{
    if (!block_ || !(block_->flags & Shared)) return;
    const size_t bytes = sizeof(Block) + size() * width(block_);
    Block* b = static_cast<Block*>(std::malloc(bytes));
    if (!b) throw std::bad_alloc();
    std::memcpy(b, block_, bytes);
    // Shared and the offset must not survive in the copy, or release would look for a chunk header
    // in front of a heap block.
    b->flags &= Wide;
    release(block_);
    block_ = b;
}

// ---- lines -----------------------------------------------------------------------------------

TLineText::TLineText(const TLineText& Other)
{
    if (!Other.block_) return;
    const size_t bytes = sizeof(Block) + Other.size() * width(Other.block_);
    // A copy goes to the heap even when the source line lies in a chunk, so copying adds no hold
    // to that chunk.
    block_ = static_cast<Block*>(std::malloc(bytes));
    if (!block_) throw std::bad_alloc();
    std::memcpy(block_, Other.block_, bytes);
    block_->flags &= Wide;
}

TLineText& TLineText::operator=(const TLineText& Other)
{
    if (this != &Other) {
        // The copy is complete before this text changes, so a failed allocation leaves the old
        // text in place. After the swap, copy frees the old block.
        TLineText copy(Other);
        swap(copy);
    }
    return *this;
}

TLineText& TLineText::operator=(TLineText&& Other) noexcept
{
    if (this != &Other) {
        release(block_);
        // The block changes owner as it is, also one inside a chunk: the hold count stays the same
        // because Other no longer refers to it.
        block_ = Other.block_;
        Other.block_ = nullptr;
    }
    return *this;
}

TLineText::~TLineText() { release(block_); }

const uint8_t* TLineText::NarrowData() const
{
    return block_ ? reinterpret_cast<const uint8_t*>(block_ + 1) : nullptr;
}

const char32_t* TLineText::WideData() const
{
    return block_ ? reinterpret_cast<const char32_t*>(block_ + 1) : nullptr;
}

std::u32string TLineText::substr(size_t Pos, size_t N) const
{
    const size_t n = size();
    if (Pos > n) throw std::out_of_range("TLineText::substr");
    // N may reach past the end and is cut to what is there; Pos equal to the size gives an empty
    // result.
    const size_t k = std::min(N, n - Pos);
    if (!IsNarrow()) return std::u32string(WideData() + Pos, k);
    std::u32string r(k, U'\0');
    const uint8_t* p = NarrowData() + Pos;
    for (size_t i = 0; i < k; ++i) r[i] = p[i];
    return r;
}

size_t TLineText::find(char32_t C, size_t Pos) const
{
    const size_t n = size();
    if (Pos >= n) return npos;
    if (IsNarrow()) {
        // memchr looks at the low byte only, so without this test a search for 0x141 would find
        // 0x41.
        if (C >= 256) return npos;
        const void* hit = std::memchr(NarrowData() + Pos, int(C), n - Pos);
        return hit ? size_t(static_cast<const uint8_t*>(hit) - NarrowData()) : npos;
    }
    const char32_t* w = WideData();
    for (size_t i = Pos; i < n; ++i)
        if (w[i] == C) return i;
    return npos;
}

bool TLineText::operator==(const std::u32string& S) const
{
    if (S.size() != size()) return false;
    // Compared character by character through the index operator, so the width of the stored text
    // plays no part.
    for (size_t i = 0; i < S.size(); ++i)
        if ((*this)[i] != S[i]) return false;
    return true;
}

TLineText TLineText::FromLatin1(const uint8_t* S, size_t N, TLineTextArena* Arena)
{
    TLineText r;
    if (N == 0) return r;
    if (N > UINT32_MAX) throw std::length_error("line too long");
    r.block_ = allocate(N, Arena);
    r.block_->size = uint32_t(N);
    std::memcpy(r.block_ + 1, S, N);
    return r;
}

// On false, Out keeps its old text and the block is given back, so the caller can start again from
// the same bytes.
bool TLineText::FromNarrowUtf8(const char* S, size_t N, TLineText& Out, TLineTextArena* Arena)
{
    if (N == 0) {
        Out = TLineText();
        return true;
    }
    if (N > UINT32_MAX) return false;
    // Room for N characters, at least as many as there are; what is left over goes back.
    Block* b = allocate(N, Arena);
    const bool shared = (b->flags & Shared) != 0;
    const uint8_t* p = reinterpret_cast<const uint8_t*>(S);
    uint8_t* d = reinterpret_cast<uint8_t*>(b + 1);
    size_t i = 0, o = 0;
    while (i < N) {
#ifdef __SSE2__
        if (i + 16 <= N) {
            // o <= i: the copy stays inside the room.
            const size_t ascii = copyAscii16(p + i, d + o);
            // The copy may have written bytes beyond the ASCII run. They do no harm: later
            // characters overwrite them, or they lie behind the final size.
            i += ascii;
            o += ascii;
            if (ascii == 16) continue;
        }
#endif
        if (i + 8 <= N && !(word(p + i) & HighBits)) {
            std::memcpy(d + o, p + i, 8);
            i += 8;
            o += 8;
            continue;
        }
        const uint8_t c = p[i];
        if (c < 0x80) {
            d[o++] = c;
            ++i;
        } else if ((c == 0xC2 || c == 0xC3) && i + 1 < N && (p[i + 1] & 0xC0) == 0x80) {
            // The two-byte forms of U+0080..U+00FF.
            d[o++] = uint8_t(((c & 0x1F) << 6) | (p[i + 1] & 0x3F));
            // 0xC3 0xA9 gives (3 << 6) | 0x29 = 0xE9. The leads 0xC0 and 0xC1 are refused, since
            // they would only be overlong forms of ASCII.
            i += 2;
        } else {
            // A character above 255, or no valid UTF-8: the caller takes the longer way.
            if (shared)
                Arena->shorten(b, sizeof(Block) + N, 0);
            else
                std::free(b);
            return false;
        }
    }
    b->size = uint32_t(o);
    // In an arena the next line can start right behind this one. A heap block keeps the surplus,
    // which then counts as capacity.
    if (shared && o < N) Arena->shorten(b, sizeof(Block) + N, sizeof(Block) + o);
    TLineText r;
    r.block_ = b;
    Out.swap(r);
    return true;
}

TLineText TLineText::FromValidUtf8(const char* S, size_t N, TLineTextArena* Arena)
{
    // Most of a line is ASCII: eight such bytes at a time, the rest one by one.
    const uint8_t* p = reinterpret_cast<const uint8_t*>(S);
    size_t count = 0;
    uint8_t top = 0;
    for (size_t i = 0; i < N;) {
        if (i + 8 <= N && !(word(p + i) & HighBits)) {
            count += 8;
            i += 8;
            continue;
        }
        // Bytes of the form 10xxxxxx continue a character and are not counted. They may enter top,
        // but at 0xBF at most they cannot lift it above 0xC3. So C3 A9 is one narrow character,
        // while E2 82 AC has top 0xE2 and makes the line wide.
        count += (p[i] & 0xC0) != 0x80;
        top = std::max(top, p[i]);
        ++i;
    }
    // Lead bytes up to 0xC3 start characters below 256.
    return FromValidUtf8(S, N, count, top > 0xC3, Arena);
}

// Chars and Wide must match the bytes exactly: the block is sized from them, and the loops run to
// the end of S without checking the room. Sequences must be complete, as the following bytes are
// read untested.
TLineText TLineText::FromValidUtf8(const char* S, size_t N, size_t Chars, bool Wide, TLineTextArena* Arena)
{
    const uint8_t* p = reinterpret_cast<const uint8_t*>(S);
    const size_t count = Chars;
    const bool wide = Wide;
    TLineText r;
    if (count == 0) return r;
    if (count > UINT32_MAX) throw std::length_error("line too long");
    r.block_ = allocate(count * (wide ? 4 : 1), Arena);
    r.block_->size = uint32_t(count);
    if (wide) r.block_->flags |= Wide;
    if (!wide) {
        uint8_t* d = reinterpret_cast<uint8_t*>(r.block_ + 1);
        for (size_t i = 0; i < N;) {
            if (i + 8 <= N && !(word(p + i) & HighBits)) {
                std::memcpy(d, p + i, 8);
                d += 8;
                i += 8;
                continue;
            }
            const uint8_t b = p[i];
            if (b < 0x80) {
                *d++ = b;
                i += 1;
            } else {
                *d++ = uint8_t(((b & 0x1F) << 6) | (p[i + 1] & 0x3F));
                i += 2;
            }
        }
        return r;
    }
    // The lead byte alone tells the length here. E2 82 AC, for example, gives (2 << 12) | (2 << 6)
    // | 0x2C = 0x20AC.
    char32_t* d = reinterpret_cast<char32_t*>(r.block_ + 1);
    for (size_t i = 0; i < N;) {
        const unsigned b = p[i];
        if (b < 0x80) {
            *d++ = b;
            i += 1;
        } else if (b < 0xE0) {
            *d++ = ((b & 0x1F) << 6) | (p[i + 1] & 0x3F);
            i += 2;
        } else if (b < 0xF0) {
            *d++ = ((b & 0x0F) << 12) | ((p[i + 1] & 0x3F) << 6) | (p[i + 2] & 0x3F);
            i += 3;
        } else {
            *d++ =
                ((b & 0x07) << 18) | ((p[i + 1] & 0x3F) << 12) | ((p[i + 2] & 0x3F) << 6) | (p[i + 3] & 0x3F);
            i += 4;
        }
    }
    return r;
}

// The new block is built before the old one is released, so S may point into this text's own
// characters.
void TLineText::assign(const char32_t* S, size_t N)
{
    TLineText r;
    r.splice(*this, 0, 0, S, N, 0, 0);
    swap(r);
}

void TLineText::insert(size_t Pos, const char32_t* S, size_t N)
{
    const size_t n = size();
    if (Pos > n) throw std::out_of_range("TLineText::insert");
    if (N == 0) return;
    if (N > UINT32_MAX - n) throw std::length_error("line too long");
    // Nothing can be edited in place when there is no block yet, or when one-byte characters would
    // have to become four-byte ones. An empty text gets the width its new characters need.
    if (!block_ || (IsNarrow() && !allBelow256(S, N))) {
        TLineText r;
        r.splice(*this, 0, Pos, S, N, Pos, n);
        swap(r);
        return;
    }
    // This also takes a line out of its chunk: a shared block has no spare capacity, so any growth
    // makes reserve copy it to the heap.
    reserve(n + N);
    if (IsNarrow()) {
        uint8_t* d = reinterpret_cast<uint8_t*>(block_ + 1);
        // The tail moves first, with memmove as the ranges may overlap. Two characters put into
        // "abcd" at 1 shift "bcd" from 1 to 3 and open a gap at 1 and 2.
        std::memmove(d + Pos + N, d + Pos, n - Pos);
        for (size_t i = 0; i < N; ++i) d[Pos + i] = uint8_t(S[i]);
    } else {
        char32_t* d = reinterpret_cast<char32_t*>(block_ + 1);
        std::memmove(d + Pos + N, d + Pos, (n - Pos) * 4);
        std::memcpy(d + Pos, S, N * 4);
    }
    block_->size = uint32_t(n + N);
}

void TLineText::erase(size_t Pos, size_t N)
{
    const size_t n = size();
    if (Pos > n) throw std::out_of_range("TLineText::erase");
    const size_t k = std::min(N, n - Pos);
    if (k == 0) return;
    if (k == n) {
        release(block_);
        block_ = nullptr;
        return;
    }
    // The removed part alone is tested: if it holds nothing above 255, taking it out gives no new
    // reason to narrow the line, and the cheaper move in place is enough.
    if (!IsNarrow() && !allBelow256(WideData() + Pos, k)) {
        // A character above 255 goes: the rest may fit one byte per character again.
        TLineText r;
        r.splice(*this, 0, Pos, nullptr, 0, Pos + k, n);
        swap(r);
        return;
    }
    own();
    const size_t w = IsNarrow() ? 1 : 4;
    uint8_t* d = reinterpret_cast<uint8_t*>(block_ + 1);
    // Erasing two characters at 1 from "abcdef" moves the three of "def" from 3 to 1, leaving
    // "adef" with size 4.
    std::memmove(d + Pos * w, d + (Pos + k) * w, (n - Pos - k) * w);
    block_->size = uint32_t(n - k);
    trim();
}

void TLineText::append(size_t N, char32_t C)
{
    if (N == 0) return;
    insert(size(), std::u32string(N, C));
}

void TLineText::insert(size_t Pos, const TLineText& S)
{
    const size_t n = size(), m = S.size();
    if (Pos > n) throw std::out_of_range("TLineText::insert");
    if (m == 0) return;
    if (m > UINT32_MAX - n) throw std::length_error("line too long");
    // A narrow text cannot hold the wide one, so both are rebuilt in a fresh block.
    if (IsNarrow() && !S.IsNarrow()) {
        TLineText r;
        r.splice(*this, 0, Pos, S.WideData(), m, Pos, n);
        swap(r);
        return;
    }
    // Inserting a text into itself needs a copy, since reserve may move the block and the memmove
    // shifts the characters still to be read.
    if (&S == this) {
        const TLineText copy(S);
        insert(Pos, copy);
        return;
    }
    reserve(n + m);
    uint8_t* d = reinterpret_cast<uint8_t*>(block_ + 1);
    if (IsNarrow()) {
        std::memmove(d + Pos + m, d + Pos, n - Pos);
        std::memcpy(d + Pos, S.NarrowData(), m);
    } else {
        char32_t* w = reinterpret_cast<char32_t*>(d);
        std::memmove(w + Pos + m, w + Pos, (n - Pos) * 4);
        if (S.IsNarrow()) {
            const uint8_t* s = S.NarrowData();
            // A wide text takes narrow characters by widening each one; the reverse case was sent
            // to splice above.
            for (size_t i = 0; i < m; ++i) w[Pos + i] = s[i];
        } else {
            std::memcpy(w + Pos, S.WideData(), m * 4);
        }
    }
    block_->size = uint32_t(n + m);
}

// Out is resized, not replaced, so one buffer can serve many lines in turn without a new
// allocation for each.
void TLineText::Widen(std::u32string& Out) const
{
    const size_t n = size();
    Out.resize(n);
    if (!IsNarrow()) {
        if (n) std::memcpy(Out.data(), WideData(), n * 4);
        return;
    }
    const uint8_t* s = NarrowData();
    char32_t* d = Out.data();
    for (size_t i = 0; i < n; ++i) d[i] = s[i];
}

void TLineText::AppendUtf8(std::string& Out) const
{
    const size_t n = size();
    if (n == 0) return;
    if (IsNarrow()) {
        // Room for the worst case (every character two bytes), cut back to what was written;
        // runs of ASCII go sixteen or eight bytes at a time.
        const uint8_t* d = NarrowData();
        const size_t at = Out.size();
        Out.resize(at + 2 * n);
        char* const start = Out.data();
        char* o = start + at;
        for (size_t k = 0; k < n;) {
#ifdef __SSE2__
            if (k + 16 <= n) {
                // At most 2k bytes written so far: the copy stays inside the room of 2n.
                const size_t ascii = copyAscii16(d + k, o);
                k += ascii;
                o += ascii;
                if (ascii == 16) continue;
            }
#endif
            if (k + 8 <= n) {
                const uint64_t w = word(d + k);
                if (!(w & HighBits)) {
                    std::memcpy(o, &w, 8);
                    o += 8;
                    k += 8;
                    continue;
                }
            }
            const uint8_t c = d[k++];
            if (c < 0x80) {
                *o++ = char(c);
            } else {
                *o++ = char(0xC0 | (c >> 6));
                *o++ = char(0x80 | (c & 0x3F));
            }
        }
        // The resize removes the unused part of the worst-case room: three characters, one of them
        // above 127, take 4 of the 6 bytes.
        Out.resize(size_t(o - start));
        return;
    }
    const char32_t* w = WideData();
    for (size_t k = 0; k < n; ++k) utf8::append(Out, w[k]);
}

TLineText& TLineText::operator+=(const std::u32string& S)
{
    insert(size(), S);
    return *this;
}

// Counts back over trailing characters below 33, tabs among them, and leaves the text itself
// alone. A line of nothing but blanks gives 0.
size_t TLineText::TrimmedSize() const
{
    size_t n = size();
    if (IsNarrow()) {
        const uint8_t* d = NarrowData();
        while (n > 0 && d[n - 1] < 33) --n;
    } else {
        const char32_t* d = WideData();
        while (n > 0 && d[n - 1] < 33) --n;
    }
    return n;
}

TLineText TLineText::Sub(size_t Pos, size_t N) const
{
    const size_t n = size();
    if (Pos > n) throw std::out_of_range("TLineText::Sub");
    const size_t k = std::min(N, n - Pos);
    if (IsNarrow()) return FromLatin1(NarrowData() + Pos, k);
    TLineText r;
    // Through splice, a part of a wide line without characters above 255 comes out narrow.
    if (k) r.splice(*this, Pos, Pos + k, nullptr, 0, 0, 0);
    return r;
}

size_t TLineText::capacity() const
{
    if (!block_) return 0;
    // A line in a chunk has no room beyond its characters: the next line follows them.
    if (block_->flags & Shared) return size();
    // The heap may grant more than was asked, and that surplus counts as room too. The result is
    // in characters, hence the division by the width.
    return (malloc_usable_size(block_) - sizeof(Block)) / width(block_);
}

void TLineText::reserve(size_t N)
{
    if (N <= capacity()) return;
    const size_t w = block_ ? width(block_) : 1;
    const size_t n = size();
    // Growing by half keeps repeated appends from reallocating each time: a full line of 100
    // characters asked for 101 gets room for 150. The cap keeps the count within the 32-bit size
    // field.
    size_t want = std::max<size_t>({N, n + n / 2, 16});
    want = std::min<size_t>(want, UINT32_MAX);
    // A block inside a chunk was not given out by malloc, so realloc must not see it; it is copied
    // out and its hold given back.
    if (block_ && (block_->flags & Shared)) {
        Block* b = static_cast<Block*>(std::malloc(sizeof(Block) + want * w));
        if (!b) throw std::bad_alloc();
        std::memcpy(b, block_, sizeof(Block) + n * w);
        b->flags &= Wide;
        release(block_);
        block_ = b;
        return;
    }
    // For a text without a block, realloc of null acts as malloc. On failure the old block is
    // still valid and still owned, so the text survives the exception.
    void* p = std::realloc(block_, sizeof(Block) + want * w);
    if (!p) throw std::bad_alloc();
    if (!block_) {
        block_ = static_cast<Block*>(p);
        // realloc leaves a fresh block uninitialised, so the header must be set before size or
        // width is read from it.
        block_->size = 0;
        block_->flags = 0;
    } else {
        block_ = static_cast<Block*>(p);
    }
}

void TLineText::trim()
{
    const size_t n = size();
    // Shrinks only when much room is idle: with 400 characters the limit is 864, so a capacity of
    // 1000 is cut but one of 800 stays. This spares a reallocation on small deletions.
    if (capacity() <= 2 * n + 64) return;
    // A smaller block in the same place: when the system cannot give one, the larger stays.
    if (void* p = std::realloc(block_, sizeof(Block) + n * width(block_))) block_ = static_cast<Block*>(p);
}

// This text becomes Src[0, HeadEnd) + Mid + Src[TailStart, TailEnd), as narrow as the
// characters allow. This text must be empty and distinct from Src.
void TLineText::splice(const TLineText& Src, size_t HeadStart, size_t HeadEnd, const char32_t* Mid,
                       size_t MidN, size_t TailStart, size_t TailEnd)
{
    const size_t head = HeadEnd - HeadStart, tail = TailEnd - TailStart;
    const size_t n = head + MidN + tail;
    if (n == 0) return;
    if (n > UINT32_MAX) throw std::length_error("line too long");
    // A wide line whose last character above 255 goes becomes narrow again.
    const bool wide =
        !allBelow256(Mid, MidN) || (!Src.IsNarrow() && (!allBelow256(Src.WideData() + HeadStart, head) ||
                                                        !allBelow256(Src.WideData() + TailStart, tail)));
    // Allocated on the heap with no arena, and stored in block_ only once filled, so an exception
    // leaves this text empty.
    Block* b = allocate(n * (wide ? 4 : 1), nullptr);
    b->size = uint32_t(n);
    if (wide) b->flags |= Wide;
    if (!wide) {
        uint8_t* d = reinterpret_cast<uint8_t*>(b + 1);
        auto copySrc = [&](size_t from, size_t count, uint8_t* to) {
            if (!count) return;
            if (Src.IsNarrow()) {
                std::memcpy(to, Src.NarrowData() + from, count);
            } else {
                const char32_t* s = Src.WideData() + from;
                // The cast loses nothing: this branch is taken only when both kept parts of Src,
                // and Mid, are free of characters above 255.
                for (size_t i = 0; i < count; ++i) to[i] = uint8_t(s[i]);
            }
        };
        copySrc(HeadStart, head, d);
        for (size_t i = 0; i < MidN; ++i) d[head + i] = uint8_t(Mid[i]);
        copySrc(TailStart, tail, d + head + MidN);
    } else {
        char32_t* d = reinterpret_cast<char32_t*>(b + 1);
        auto copySrc = [&](size_t from, size_t count, char32_t* to) {
            if (!count) return;
            // A narrow Src ends up here when Mid brings in a character above 255, and its bytes
            // are then widened one by one.
            if (Src.IsNarrow()) {
                const uint8_t* s = Src.NarrowData() + from;
                for (size_t i = 0; i < count; ++i) to[i] = s[i];
            } else {
                std::memcpy(to, Src.WideData() + from, count * 4);
            }
        };
        copySrc(HeadStart, head, d);
        if (MidN) std::memcpy(d + head, Mid, MidN * 4);
        copySrc(TailStart, tail, d + head + MidN);
    }
    block_ = b;
}
