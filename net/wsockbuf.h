// TBuffer: one fixed-size block of a socket's send queue, written once from its start and
// drained from the front (not a ring).
#pragma once

#include <cstdint>
#include <memory>

class TBuffer {
public:
    explicit TBuffer(int32_t Size);
    // A size of 0 or less becomes 1514; bytes not yet taken are kept.
    void SetBufSize(int32_t Size);
    int32_t BufSize() const { return size_; }
    // Stores as much as fits; returns the count stored.
    int32_t Write(const void* Data, int32_t Len);
    // Takes up to Len unsent bytes; returns the count taken.
    int32_t Read(void* Data, int32_t Len);
    // The unsent bytes (null and 0 when none).
    const unsigned char* Peek(int32_t& Len) const;
    // Drops up to Len unsent bytes; returns the count dropped.
    int32_t Remove(int32_t Len);
    int32_t Unsent() const { return wr_ - rd_; }

private:
    std::unique_ptr<unsigned char[]> data_;
    int32_t size_ = 0;
    int32_t wr_ = 0;
    int32_t rd_ = 0;
};
