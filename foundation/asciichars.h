#pragma once

// Byte helpers of the C locale: character classes, letter case and comparisons that ignore
// case, the same whatever locale the process runs in (a host may set any with setlocale).
// Only the ASCII letters have a case, and bytes above 127 belong to no class. The engine
// and the foundation classes use these, never the C library's locale-dependent functions
// (isspace, tolower, strcasecmp and their kin), so that a page gives the same results
// under every locale.

#include <cstddef>

namespace ascii {

// Blank, tab, line feed, vertical tab, form feed, carriage return.
constexpr bool isSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
constexpr bool isDigit(char c) { return c >= '0' && c <= '9'; }
constexpr bool isUpper(char c) { return c >= 'A' && c <= 'Z'; }
constexpr bool isLower(char c) { return c >= 'a' && c <= 'z'; }
constexpr bool isAlpha(char c) { return isUpper(c) || isLower(c); }
constexpr bool isAlnum(char c) { return isAlpha(c) || isDigit(c); }
constexpr bool isXDigit(char c) { return isDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }
// Blank to tilde.
constexpr bool isPrint(char c) { return c >= 0x20 && c <= 0x7e; }

constexpr char toLower(char c) { return isUpper(c) ? static_cast<char>(c + ('a' - 'A')) : c; }
constexpr char toUpper(char c) { return isLower(c) ? static_cast<char>(c - ('a' - 'A')) : c; }
// The byte with its letter case folded, as a value 0..255 for comparisons and tables.
constexpr unsigned char lowerByte(char c) { return static_cast<unsigned char>(toLower(c)); }

// Below zero, zero or above zero as a sorts before, with or after b ignoring case; bytes are
// compared as unsigned values with their letter case folded (strcasecmp of the C locale).
// Neither may be null.
inline int compareNoCase(const char* a, const char* b)
{
    for (;; ++a, ++b) {
        // Equal bytes are equal ignoring case: the case is looked at only where they differ.
        if (*a == *b) {
            if (*a == 0) return 0;
            continue;
        }
        const int d = lowerByte(*a) - lowerByte(*b);
        if (d != 0) return d;
    }
}

// compareNoCase of at most the first n bytes (strncasecmp of the C locale).
inline int compareNoCase(const char* a, const char* b, std::size_t n)
{
    for (; n > 0; --n, ++a, ++b) {
        if (*a == *b) {
            if (*a == 0) return 0;
            continue;
        }
        const int d = lowerByte(*a) - lowerByte(*b);
        if (d != 0) return d;
    }
    return 0;
}

// Whether two texts are the same ignoring case; false when either is null.
inline bool equalsNoCase(const char* a, const char* b) { return a && b && compareNoCase(a, b) == 0; }

// Whether text begins with prefix ignoring case; false when text is null.
inline bool beginsNoCase(const char* text, const char* prefix)
{
    if (!text) return false;
    for (; *prefix; ++prefix, ++text) {
        if (*text != *prefix && lowerByte(*text) != lowerByte(*prefix)) return false;
    }
    return true;
}

}  // namespace ascii
