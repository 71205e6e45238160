#pragma once

// Writing code points as UTF-8, for every reader that turns numbered characters (RTF's \u,
// code-page tables, dictionary titles) into text. What UTF-8 cannot hold — a surrogate half
// or a value past U+10FFFF — is written as U+FFFD, so the output is always valid UTF-8.
// Reading UTF-8 back one character at a time, for every reader of UTF-8 text.

#include <cstddef>
#include <string>
#include <string_view>

namespace utf8 {

inline void append(std::string& out, char32_t c)
{
    if ((c >= 0xD800 && c <= 0xDFFF) || c > 0x10FFFF) c = 0xFFFD;
    if (c < 0x80) {
        out += char(c);
    } else if (c < 0x800) {
        out += char(0xC0 | (c >> 6));
        out += char(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += char(0xE0 | (c >> 12));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    } else {
        out += char(0xF0 | (c >> 18));
        out += char(0x80 | ((c >> 12) & 0x3F));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    }
}

// What next() answers for a byte that does not start a well-formed character.
inline constexpr char32_t Invalid = 0xFFFFFFFF;

// The character at text[i]; i moves past it. A byte that does not start a well-formed
// character (a stray continuation byte, a cut sequence, an overlong form, a surrogate half, a
// value past U+10FFFF) answers Invalid and moves one byte, so the caller resynchronises on the
// next byte.
inline char32_t next(std::string_view text, size_t& i)
{
    const unsigned char b = static_cast<unsigned char>(text[i]);
    if (b < 0x80) {
        ++i;
        return b;
    }
    int extra;
    char32_t c;
    if ((b & 0xE0) == 0xC0) {
        extra = 1;
        c = b & 0x1F;
    } else if ((b & 0xF0) == 0xE0) {
        extra = 2;
        c = b & 0x0F;
    } else if ((b & 0xF8) == 0xF0) {
        extra = 3;
        c = b & 0x07;
    } else {
        ++i;
        return Invalid;
    }
    if (i + size_t(extra) >= text.size()) {
        ++i;
        return Invalid;
    }
    for (int k = 1; k <= extra; ++k) {
        const unsigned char n = static_cast<unsigned char>(text[i + size_t(k)]);
        if ((n & 0xC0) != 0x80) {
            ++i;
            return Invalid;
        }
        c = (c << 6) | (n & 0x3F);
    }
    static constexpr char32_t Shortest[4] = {0, 0x80, 0x800, 0x10000};
    if (c < Shortest[extra] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) {
        ++i;
        return Invalid;
    }
    i += size_t(extra) + 1;
    return c;
}

}  // namespace utf8
