// Code points written as UTF-8: each length boundary, and what UTF-8 cannot hold.

#include <gtest/gtest.h>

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

}  // namespace
