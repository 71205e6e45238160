// A line's colour bytes in one block, or none.
#include "components/editor/buffer/zcstring_colorbytes.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <cstddef>
#include <new>
#include <stdexcept>
#include <string>

// Keeps the bytes in a single heap block behind a small header, with a null pointer standing for
// no bytes. Growth goes through reserve, which may move the block, so pointers taken earlier do
// not survive it.
TColorBytes::~TColorBytes() { std::free(block_); }

void TColorBytes::reserve(size_t N)
{
    if (N <= capacity()) return;
    if (N > UINT32_MAX) throw std::length_error("colour bytes");
    // Asking for 101 bytes with room for 100 gives 150; the cap keeps the figure within the 32-bit
    // capacity field.
    const size_t grown = std::min<size_t>(UINT32_MAX, std::max(N, capacity() + capacity() / 2));
    auto* b = static_cast<Block*>(std::realloc(block_, offsetof(Block, bytes) + grown));
    if (!b) throw std::bad_alloc();
    // A block fresh from realloc holds no size yet.
    if (!block_) b->size = 0;
    b->capacity = uint32_t(grown);
    block_ = b;
}

void TColorBytes::shrink_to_fit()
{
    if (!block_ || block_->capacity == block_->size) return;
    if (block_->size == 0) {
        std::free(block_);
        block_ = nullptr;
        return;
    }
    // If realloc fails, the old block remains valid and is kept with its larger capacity.
    if (auto* b = static_cast<Block*>(std::realloc(block_, offsetof(Block, bytes) + block_->size))) {
        b->capacity = b->size;
        block_ = b;
    }
}

void TColorBytes::assign(size_t N, char C)
{
    clear();
    resize(N, C);
}

void TColorBytes::resize(size_t N, char C)
{
    const size_t old = size();
    if (N > old) {
        reserve(N);
        std::memset(block_->bytes + old, C, N - old);
    }
    if (block_) block_->size = uint32_t(N);
}

void TColorBytes::erase(size_t Pos, size_t N)
{
    const size_t n = size();
    if (Pos >= n) return;
    N = std::min(N, n - Pos);
    std::memmove(block_->bytes + Pos, block_->bytes + Pos + N, n - Pos - N);
    block_->size = uint32_t(n - N);
}

void TColorBytes::replace(size_t Pos, size_t N, std::string_view S)
{
    const size_t n = size();
    if (Pos > n) throw std::out_of_range("colour bytes");
    N = std::min(N, n - Pos);
    if (S.empty() && N == 0) return;
    // S may be a view of these very bytes: it is copied before they move.
    const std::string copy(S);
    const size_t total = n - N + copy.size();
    reserve(total);
    // The tail moves before S is written. Replacing 2 bytes at 1 of "abcdef" by "XYZ" moves "def"
    // from 3 to 4, giving "aXYZdef".
    std::memmove(block_->bytes + Pos + copy.size(), block_->bytes + Pos + N, n - Pos - N);
    if (!copy.empty()) std::memcpy(block_->bytes + Pos, copy.data(), copy.size());
    block_->size = uint32_t(total);
}
