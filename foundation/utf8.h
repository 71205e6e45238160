#pragma once

// Writing code points as UTF-8, for every reader that turns numbered characters (RTF's \u,
// code-page tables, dictionary titles) into text. What UTF-8 cannot hold — a surrogate half
// or a value past U+10FFFF — is written as U+FFFD, so the output is always valid UTF-8.
// Reading UTF-8 back one character at a time, for every reader of UTF-8 text. How the editor
// reads a page's bytes as characters (UTF-8, or else Windows-1252), for the editor's buffer and
// for the command-line validator, which count a line's characters the same way.

#include <cstddef>
#include <cstdint>
#include <cstring>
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

// The most bytes one character takes.
inline constexpr size_t MaxCharacterBytes = 4;

// How many bytes from the start are whole well-formed characters (no overlong form, no
// surrogate half, nothing past U+10FFFF): size when all are, else where the first one that is
// not begins (a fault, or a character the end cuts). chars gets how many characters they are
// and wide whether one is above U+00FF.
inline size_t wellFormed(const char* bytes, size_t size, size_t* chars = nullptr, bool* wide = nullptr)
{
    const auto* p = reinterpret_cast<const unsigned char*>(bytes);
    size_t i = 0, count = 0;
    bool above = false;
    while (i < size) {
        // Runs of ASCII eight bytes at a time.
        uint64_t word;
        while (i + 8 <= size && (std::memcpy(&word, p + i, 8), (word & 0x8080808080808080ull) == 0)) {
            i += 8;
            count += 8;
        }
        if (i >= size) break;
        const unsigned c = p[i];
        if (c < 0x80) {
            ++i;
            ++count;
            continue;
        }
        size_t len;
        char32_t cp;
        if (c >= 0xC2 && c <= 0xDF)
            len = 2, cp = c & 0x1F;
        else if (c >= 0xE0 && c <= 0xEF)
            len = 3, cp = c & 0x0F;
        else if (c >= 0xF0 && c <= 0xF4)
            len = 4, cp = c & 0x07;
        else
            break;
        if (i + len > size) break;
        bool good = true;
        for (size_t k = 1; k < len && good; ++k) {
            const unsigned d = p[i + k];
            good = (d & 0xC0) == 0x80;
            cp = (cp << 6) | (d & 0x3F);
        }
        if (!good || (len == 3 && (cp < 0x800 || (cp >= 0xD800 && cp <= 0xDFFF))) ||
            (len == 4 && (cp < 0x10000 || cp > 0x10FFFF)))
            break;
        // Lead bytes above 0xC3 start characters above U+00FF.
        above = above || c > 0xC3;
        i += len;
        ++count;
    }
    if (chars) *chars = count;
    if (wide) *wide = above;
    return i;
}

// The characters of Windows-1252's bytes 0x80 to 0x9F; the five it leaves unassigned are the
// control characters of the same value, so that every byte is a character and comes back.
inline constexpr char32_t Windows1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

// The character of a Windows-1252 byte.
inline char32_t fromWindows1252(unsigned char b)
{
    return b >= 0x80 && b < 0xA0 ? Windows1252High[b - 0x80] : char32_t(b);
}

// How the editor reads a page that has no UTF-16 or UTF-32 byte-order mark: as UTF-8 when all
// its bytes are well-formed UTF-8, the mark EF BB BF at its start then being no character of
// the text; else as Windows-1252, one character a byte (the mark's three bytes included).
// The bytes may come in pieces, in order.
class NarrowPage {
public:
    // The decision on a page held whole.
    static NarrowPage of(const char* bytes, size_t size)
    {
        NarrowPage page;
        page.take(bytes, size, true);
        return page;
    }

    // Takes the page's next bytes, from where the last call stopped, last telling whether they
    // end the page; answers how many were taken: a character that the end of the bytes cuts is
    // left for the next call (unless they are the last), and nothing is taken once the page is
    // known not to be UTF-8.
    size_t take(const char* bytes, size_t size, bool last)
    {
        if (!utf8_) return 0;
        if (!started_) {
            if (size < 3 && !last) return 0;
            started_ = true;
            marked_ = size >= 3 && static_cast<unsigned char>(bytes[0]) == 0xEF &&
                      static_cast<unsigned char>(bytes[1]) == 0xBB && static_cast<unsigned char>(bytes[2]) == 0xBF;
        }
        const size_t good = wellFormed(bytes, size);
        if (good < size && (last || size - good >= MaxCharacterBytes)) utf8_ = false;
        return good;
    }

    // Whether the page (as far as it was given) reads as UTF-8.
    bool utf8() const { return utf8_; }
    // Whether it reads as UTF-8 and begins with the mark.
    bool marked() const { return utf8_ && marked_; }

private:
    bool utf8_ = true;
    bool started_ = false;
    bool marked_ = false;
};

}  // namespace utf8
