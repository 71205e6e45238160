// Line texts of one or four bytes per character.
#include "components/editor/zcstring_linetext.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>
#include <stdexcept>

namespace {

// ORs all characters together: the result stays below 256 exactly when no character has a bit
// above the low eight. With N == 0 the answer is true and S is not read, so it may be null.
bool allBelow256(const char32_t* S, size_t N)
{
    char32_t any = 0;
    for (size_t i = 0; i < N; ++i) any |= S[i];
    return any < 256;
}

}  // namespace

// Header and characters share one malloc block, so a single memcpy copies both. An empty text has
// no block at all.
TLineText::TLineText(const TLineText& Other)
{
    if (!Other.block_) return;
    const size_t bytes = sizeof(Block) + Other.size() * (Other.block_->wide ? 4 : 1);
    block_ = static_cast<Block*>(std::malloc(bytes));
    if (!block_) throw std::bad_alloc();
    std::memcpy(block_, Other.block_, bytes);
}

TLineText& TLineText::operator=(const TLineText& Other)
{
    if (this != &Other) {
        // Copying before the swap leaves this text unchanged if the allocation throws; the old
        // block is freed along with copy.
        TLineText copy(Other);
        swap(copy);
    }
    return *this;
}

TLineText& TLineText::operator=(TLineText&& Other) noexcept
{
    if (this != &Other) {
        std::free(block_);
        block_ = Other.block_;
        // Clearing the source hands over ownership; otherwise both destructors would free the same
        // block.
        Other.block_ = nullptr;
    }
    return *this;
}

TLineText::~TLineText() { std::free(block_); }

// The characters start right after the header. Neither this nor WideData checks the stored width,
// so callers must test IsNarrow first; without a block both return null.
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
    // Clamping against n - Pos rather than computing Pos + N avoids overflow when N is npos. Pos
    // == n is allowed and gives an empty string.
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
        // memchr compares just the low byte, so without this test a search for 0x141 would hit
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

// Compares character by character, so the stored width does not affect the result.
bool TLineText::operator==(const std::u32string& S) const
{
    if (S.size() != size()) return false;
    for (size_t i = 0; i < S.size(); ++i)
        if ((*this)[i] != S[i]) return false;
    return true;
}

TLineText TLineText::FromLatin1(const uint8_t* S, size_t N)
{
    TLineText r;
    // Keeps the rule that an empty text owns no block.
    if (N == 0) return r;
    if (N > UINT32_MAX) throw std::length_error("line too long");
    r.block_ = static_cast<Block*>(std::malloc(sizeof(Block) + N));
    if (!r.block_) throw std::bad_alloc();
    r.block_->size = uint32_t(N);
    r.block_->wide = 0;
    std::memcpy(r.block_ + 1, S, N);
    return r;
}

// The new block is complete before the old one is released, so S may point into this text's own
// characters, and an exception leaves the text as it was.
void TLineText::assign(const char32_t* S, size_t N)
{
    TLineText r;
    r.splice(*this, 0, 0, S, N, 0, 0);
    swap(r);
}

void TLineText::insert(size_t Pos, const std::u32string& S)
{
    if (Pos > size()) throw std::out_of_range("TLineText::insert");
    TLineText r;
    r.splice(*this, 0, Pos, S.data(), S.size(), Pos, size());
    swap(r);
}

void TLineText::erase(size_t Pos, size_t N)
{
    const size_t n = size();
    if (Pos > n) throw std::out_of_range("TLineText::erase");
    // With 5 characters, Pos 3 and N npos, end becomes 5 and the tail is empty. Erasing everything
    // leaves no block.
    const size_t end = Pos + std::min(N, n - Pos);
    TLineText r;
    r.splice(*this, 0, Pos, nullptr, 0, end, n);
    swap(r);
}

void TLineText::append(size_t N, char32_t C)
{
    if (N == 0) return;
    insert(size(), std::u32string(N, C));
}

TLineText& TLineText::operator+=(const std::u32string& S)
{
    insert(size(), S);
    return *this;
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
    Block* b = static_cast<Block*>(std::malloc(sizeof(Block) + n * (wide ? 4 : 1)));
    if (!b) throw std::bad_alloc();
    b->size = uint32_t(n);
    b->wide = wide;
    if (!wide) {
        uint8_t* d = reinterpret_cast<uint8_t*>(b + 1);
        auto copySrc = [&](size_t from, size_t count, uint8_t* to) {
            // An empty Src has no data pointer, and memcpy must not be given null even for zero
            // bytes.
            if (!count) return;
            if (Src.IsNarrow()) {
                std::memcpy(to, Src.NarrowData() + from, count);
            } else {
                const char32_t* s = Src.WideData() + from;
                // The cast loses nothing, because wide is false only when all characters kept are
                // below 256.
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
            if (Src.IsNarrow()) {
                const uint8_t* s = Src.NarrowData() + from;
                for (size_t i = 0; i < count; ++i) to[i] = s[i];
            } else {
                std::memcpy(to, Src.WideData() + from, count * 4);
            }
        };
        copySrc(HeadStart, head, d);
        // erase passes a null Mid with length 0, which must not reach memcpy.
        if (MidN) std::memcpy(d + head, Mid, MidN * 4);
        copySrc(TailStart, tail, d + head + MidN);
    }
    // Assigned last, so a failed allocation leaves this text empty. The previous pointer is not
    // freed, which is why the text must start out empty.
    block_ = b;
}
