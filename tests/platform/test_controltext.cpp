// Texts from outside shown without their control characters: escapes, quoted names.
#include <gtest/gtest.h>

#include <string>

#include "platform/controltext.h"

using namespace qor::platform;

namespace {

TEST(ControlText, ControlCharactersAreWrittenEscaped)
{
    const struct {
        std::string text;
        std::string shown;
    } cases[] = {
        {"plain text, tab\tand all", "plain text, tab\tand all"},
        {"clear \x1b[2J screen", "clear \\x1b[2J screen"},
        {"title \x1b]0;T\x07 set", "title \\x1b]0;T\\x07 set"},
        {"line\nfeed and\rreturn", "line\\x0afeed and\\x0dreturn"},
        {std::string("nul\0x", 5), "nul\\x00x"},
        {"del\x7f", "del\\x7f"},
        {"C1 \xc2\x9b"
         "2J and \xc2\x85",
         "C1 \\u009b2J and \\u0085"},
        {"invoice\xe2\x80\xaelmth.exe", "invoice\\u202elmth.exe"},
        {"\xe2\x80\xaa\xe2\x80\xab\xe2\x80\xac\xe2\x80\xad", "\\u202a\\u202b\\u202c\\u202d"},
        {"\xe2\x81\xa6\xe2\x81\xa7\xe2\x81\xa8\xe2\x81\xa9", "\\u2066\\u2067\\u2068\\u2069"},
        {"\xe2\x80\x8e\xe2\x80\x8f\xd8\x9c", "\\u200e\\u200f\\u061c"},
        // Letters of every script stay, right-to-left ones and joiners included.
        {"caf\xc3\xa9 \xd7\xa9\xd7\x9c\xd7\x95\xd7\x9d \xe2\x80\x8d \xf0\x9f\x98\x80",
         "caf\xc3\xa9 \xd7\xa9\xd7\x9c\xd7\x95\xd7\x9d \xe2\x80\x8d \xf0\x9f\x98\x80"},
        // Bytes that start no UTF-8 character: a Latin-1 name, a cut sequence, an overlong
        // form of ESC, an encoded surrogate.
        {"caf\xe9", "caf\\xe9"},
        {"cut \xe2\x80", "cut \\xe2\\x80"},
        {"\xc0\x9b", "\\xc0\\x9b"},
        {"\xed\xa0\x80", "\\xed\\xa0\\x80"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(escapeControls(c.text), c.shown) << c.text;
        EXPECT_EQ(needsEscape(c.text), c.text != c.shown) << c.text;
    }
    // A box's text keeps its lines.
    EXPECT_EQ(escapeControls("one\ntwo\x1b", KeepLineFeeds), "one\ntwo\\x1b");
}

// A name that holds a line feed cannot print a line of its own that reads as a message.
TEST(ControlText, NamesWithControlsAreQuoted)
{
    EXPECT_EQ(displayName("docs/page one.html"), "docs/page one.html");
    EXPECT_EQ(displayName("a\"b\\c.html"), "a\"b\\c.html");
    EXPECT_EQ(displayName("x\n/tmp/page.html:1:1: error: forged"),
              "\"x\\n/tmp/page.html:1:1: error: forged\"");
    EXPECT_EQ(displayName("a\"\\\r\x1b.html"), "\"a\\\"\\\\\\r\\x1b.html\"");
    EXPECT_EQ(displayName("invoice\xe2\x80\xaelmth.exe"), "\"invoice\\u202elmth.exe\"");
}

}  // namespace
