// TBuffer: one fixed-size block of a socket's send queue.
#include "net/wsockbuf.h"

#include <algorithm>
#include <cstring>

// Holds bytes between data_[rd_] and data_[wr_]: Write appends at wr_, while Read and Remove
// advance rd_. Peek lends a pointer into the block, which SetBufSize replaces.
TBuffer::TBuffer(int32_t Size) { SetBufSize(Size); }

void TBuffer::SetBufSize(int32_t Size)
{
    if (Size <= 0) Size = 1514;
    if (Size == size_) return;
    // Allocated before any member changes, so a failed allocation leaves the buffer as it was.
    auto block = std::make_unique<unsigned char[]>(size_t(Size));
    if (wr_ > rd_) {
        // Keep what is stored; a smaller block keeps what fits.
        wr_ = std::min(wr_, Size);
        rd_ = std::min(rd_, wr_);
        std::memcpy(block.get(), data_.get(), size_t(wr_));
    } else {
        wr_ = rd_ = 0;
    }
    data_ = std::move(block);
    size_ = Size;
}

int32_t TBuffer::Write(const void* Data, int32_t Len)
{
    // Space freed at the front does not count: after writing 8 of 10 and taking 5, room is 2.
    int32_t room = size_ - wr_;
    if (room <= 0 || Len <= 0) return 0;
    int32_t n = std::min(room, Len);
    std::memcpy(data_.get() + wr_, Data, size_t(n));
    wr_ += n;
    return n;
}

int32_t TBuffer::Read(void* Data, int32_t Len)
{
    int32_t n = std::min(Len, wr_ - rd_);
    if (n <= 0) return 0;
    std::memcpy(Data, data_.get() + rd_, size_t(n));
    return Remove(n);
}

const unsigned char* TBuffer::Peek(int32_t& Len) const
{
    Len = wr_ - rd_;
    if (Len <= 0) {
        Len = 0;
        return nullptr;
    }
    return data_.get() + rd_;
}

int32_t TBuffer::Remove(int32_t Len)
{
    int32_t n = std::min(Len, wr_ - rd_);
    if (n <= 0) return 0;
    rd_ += n;
    // Only a fully drained block starts over and regains its whole size.
    if (rd_ >= wr_) rd_ = wr_ = 0;
    return n;
}
