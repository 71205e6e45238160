// Code points written as UTF-8: each length boundary, and what UTF-8 cannot hold; and UTF-8
// read back, with every kind of malformed byte; how a page's bytes are read (UTF-8 or
// Windows-1252), given whole or in pieces.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "foundation/utf8.h"

namespace {

std::string encoded(char32_t c)
{
    std::string s;
    utf8::append(s, c);
    return s;
}

TEST(Utf8, EveryLengthAndItsBoundaries)
{
    const struct {
        char32_t c;
        const char* bytes;
    } cases[] = {
        {0x00, ""},  // the NUL byte itself (below)
        {0x7F, "\x7F"},
        {0x80, "\xC2\x80"},
        {0xE9, "\xC3\xA9"},
        {0x7FF, "\xDF\xBF"},
        {0x800, "\xE0\xA0\x80"},
        {0x20AC, "\xE2\x82\xAC"},
        {0xFFFF, "\xEF\xBF\xBF"},
        {0x10000, "\xF0\x90\x80\x80"},
        {0x1F600, "\xF0\x9F\x98\x80"},
        {0x10FFFF, "\xF4\x8F\xBF\xBF"},
    };
    for (const auto& t : cases) {
        const std::string want = t.c == 0 ? std::string(1, '\0') : std::string(t.bytes);
        EXPECT_EQ(encoded(t.c), want) << std::hex << uint32_t(t.c);
    }
}

TEST(Utf8, SurrogatesAndValuesPastTheRangeBecomeTheReplacementCharacter)
{
    for (char32_t c : {char32_t(0xD800), char32_t(0xDBFF), char32_t(0xDC00), char32_t(0xDFFF),
                       char32_t(0x110000), char32_t(0xFFFFFFFF)})
        EXPECT_EQ(encoded(c), "\xEF\xBF\xBD") << std::hex << uint32_t(c);
    std::string s = "a";
    utf8::append(s, 0xE9);
    EXPECT_EQ(s, "a\xC3\xA9");  // appends, keeping what was there
}

// Every code point at a length boundary reads back as itself, moving by its length.
TEST(Utf8, NextReadsBackWhatAppendWrote)
{
    for (char32_t c :
         {0x00, 0x41, 0x7F, 0x80, 0x7FF, 0x800, 0xD7FF, 0xE000, 0xFFFD, 0xFFFF, 0x10000, 0x10FFFF}) {
        const std::string s = encoded(c) + "z";
        size_t i = 0;
        EXPECT_EQ(utf8::next(s, i), c) << std::hex << uint32_t(c);
        EXPECT_EQ(i, s.size() - 1);
    }
}

// A malformed start answers Invalid and moves one byte, so reading goes on at the next byte.
TEST(Utf8, NextRejectsMalformedBytesOneAtATime)
{
    const struct {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"stray continuation", "\x80"},
        {"two-byte overlong", "\xC0\xAF"},
        {"two-byte overlong C1", "\xC1\xBF"},
        {"three-byte overlong", "\xE0\x80\xAF"},
        {"four-byte overlong", "\xF0\x8F\xBF\xBF"},
        {"surrogate half", "\xED\xA0\x80"},
        {"past U+10FFFF", "\xF4\x90\x80\x80"},
        {"F5 start", "\xF5\x80\x80\x80"},
        {"FF byte", "\xFF"},
        {"cut at the end", "\xE2\x82"},
        {"ASCII where a continuation belongs", std::string("\xE2") + "A\xAC"},
    };
    for (const auto& t : cases) {
        SCOPED_TRACE(t.what);
        size_t i = 0;
        EXPECT_EQ(utf8::next(t.bytes, i), utf8::Invalid);
        EXPECT_EQ(i, 1u);
    }
    // After the bad byte, the next character reads as usual.
    const std::string s = std::string("\xE2") + "A";
    size_t i = 1;
    EXPECT_EQ(utf8::next(s, i), U'A');
}

// A page is UTF-8 when every byte is part of a well-formed character, a mark at its start or
// not; one fault anywhere makes it Windows-1252. Given in pieces of any size, the answer is
// the same as given whole, a character cut between two pieces included.
TEST(NarrowPage, ReadAsTheEditorReadsIt)
{
    struct Case {
        std::string bytes;
        bool utf8, marked;
    } const cases[] = {
        {"", true, false},
        {"plain <p>text</p>\n", true, false},
        {"caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80", true, false},
        {"\xef\xbb\xbf<p>\xc3\xa9", true, true},
        {"\xef\xbb\xbf", true, true},
        {"\xef\xbb", false, false},                  // a mark cut short
        {"\xef\xbb\xbf<p>caf\xe9", false, false},    // a mark, then Latin-1
        {"caf\xe9 \xe2\x82\xac", false, false},       // Latin-1 beside a valid character
        {"\xe2\x82\xac at the end \xe2\x82", false, false},  // the page ends in a cut character
        {"\xc0\xaf", false, false},                   // an overlong form
        {"\xed\xa0\x80", false, false},               // a surrogate half
        {"\xf4\x90\x80\x80", false, false},           // past U+10FFFF
        {std::string(100, 'a') + "\xe9" + std::string(100, 'b'), false, false},
    };
    for (const Case& c : cases) {
        const utf8::NarrowPage whole = utf8::NarrowPage::of(c.bytes.data(), c.bytes.size());
        EXPECT_EQ(whole.utf8(), c.utf8) << c.bytes;
        EXPECT_EQ(whole.marked(), c.marked) << c.bytes;
        // In pieces of each size, every call given what is left of the last one and more.
        for (size_t piece = 1; piece <= 9; ++piece) {
            utf8::NarrowPage page;
            size_t offset = 0;
            for (int calls = 0; calls < 1000; ++calls) {
                const size_t size = std::min(c.bytes.size() - offset, std::max(piece, utf8::MaxCharacterBytes));
                const bool last = offset + size == c.bytes.size();
                offset += page.take(c.bytes.data() + offset, size, last);
                if (!page.utf8() || last) break;
            }
            EXPECT_EQ(page.utf8(), c.utf8) << c.bytes << " in pieces of " << piece;
            EXPECT_EQ(page.marked(), c.marked) << c.bytes << " in pieces of " << piece;
        }
    }
}

// Every byte of Windows-1252 is a character: the 27 of 0x80-0x9F it assigns, the five it does
// not as the control characters of their value, and the rest as Latin-1.
TEST(NarrowPage, Windows1252Bytes)
{
    EXPECT_EQ(utf8::fromWindows1252(0x41), U'A');
    EXPECT_EQ(utf8::fromWindows1252(0x80), U'\u20AC');
    EXPECT_EQ(utf8::fromWindows1252(0x81), char32_t(0x81));
    EXPECT_EQ(utf8::fromWindows1252(0x93), U'\u201C');
    EXPECT_EQ(utf8::fromWindows1252(0x9F), U'\u0178');
    EXPECT_EQ(utf8::fromWindows1252(0xE9), U'\u00E9');
    EXPECT_EQ(utf8::fromWindows1252(0xFF), U'\u00FF');
}

}  // namespace
