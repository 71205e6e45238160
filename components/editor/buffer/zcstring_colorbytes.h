// The colour bytes of one buffer line: one text-style index per character. Most lines of a
// large document are never coloured (never shown, or empty), so an uncoloured line keeps one
// null pointer, a quarter of a string's size; a coloured one keeps its bytes in one block with
// their size. The operations are those of a byte string, with std::string_view where a text
// comes in and std::string where a copy goes out.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

class TColorBytes {
public:
    static constexpr size_t npos = std::string::npos;

    TColorBytes() noexcept = default;
    TColorBytes(std::string_view S) { assign(S); }
    TColorBytes(const TColorBytes& Other) { assign(std::string_view(Other)); }
    TColorBytes(TColorBytes&& Other) noexcept : block_(Other.block_) { Other.block_ = nullptr; }
    TColorBytes& operator=(const TColorBytes& Other)
    {
        if (this != &Other) assign(std::string_view(Other));
        return *this;
    }
    TColorBytes& operator=(TColorBytes&& Other) noexcept
    {
        swap(Other);
        return *this;
    }
    TColorBytes& operator=(std::string_view S)
    {
        assign(S);
        return *this;
    }
    ~TColorBytes();

    size_t size() const { return block_ ? block_->size : 0; }
    bool empty() const { return size() == 0; }
    size_t capacity() const { return block_ ? block_->capacity : 0; }
    const char* data() const { return block_ ? block_->bytes : ""; }
    char* data() { return block_ ? block_->bytes : nullptr; }
    char operator[](size_t I) const { return block_->bytes[I]; }
    char& operator[](size_t I) { return block_->bytes[I]; }
    char back() const { return block_->bytes[block_->size - 1]; }
    const char* begin() const { return data(); }
    const char* end() const { return data() + size(); }
    operator std::string_view() const { return std::string_view(data(), size()); }
    std::string str() const { return std::string(data(), size()); }
    std::string substr(size_t Pos, size_t N = npos) const { return std::string(std::string_view(*this).substr(Pos, N)); }

    void clear() noexcept
    {
        if (block_) block_->size = 0;
    }
    // Gives the block back when it holds nothing, else cuts it to the bytes held.
    void shrink_to_fit();
    void assign(std::string_view S) { replace(0, size(), S); }
    void assign(size_t N, char C);
    void resize(size_t N, char C = '\0');
    void append(size_t N, char C) { resize(size() + N, C); }
    TColorBytes& operator+=(std::string_view S)
    {
        replace(size(), 0, S);
        return *this;
    }
    void insert(size_t Pos, std::string_view S) { replace(Pos, 0, S); }
    void erase(size_t Pos, size_t N = npos);
    // The N bytes from Pos (as many as there are) replaced by S; S may lie in these bytes.
    void replace(size_t Pos, size_t N, std::string_view S);
    void swap(TColorBytes& Other) noexcept
    {
        Block* b = block_;
        block_ = Other.block_;
        Other.block_ = b;
    }

private:
    struct Block {
        uint32_t size;
        uint32_t capacity;
        char bytes[1];
    };
    // Room for N bytes, the ones held kept (growing by half at a time).
    void reserve(size_t N);
    Block* block_ = nullptr;
};
