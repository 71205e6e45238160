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
    // A name for a view keeps its bidirectional controls, and nothing else.
    EXPECT_EQ(escapeControls("a\xe2\x80\xae\n\x1b\xc2\x9b\xe9", KeepBidiControls),
              "a\xe2\x80\xae\\x0a\\x1b\\u009b\\xe9");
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

// One name, each way it reaches a person: inside a box's text (quoted, every control escaped, a
// line feed too, so the box keeps only its own lines) and as a line of a terminal's output
// (quoted only when something in it is escaped). Neither lets a control through.
TEST(ControlText, NamesReachBoxesAndTerminalsEscaped)
{
    const struct {
        std::string name;
        std::string inBox;
        std::string onTerminal;
    } cases[] = {
        {"page.html", "\"page.html\"", "page.html"},
        {"esc\x1b.html", "\"esc\\x1b.html\"", "\"esc\\x1b.html\""},
        {"csi\x1b[2J.html", "\"csi\\x1b[2J.html\"", "\"csi\\x1b[2J.html\""},
        {"osc\x1b]0;title\x07.html", "\"osc\\x1b]0;title\\x07.html\"", "\"osc\\x1b]0;title\\x07.html\""},
        {"c1\xc2\x9b"
         "2J.html",
         "\"c1\\u009b2J.html\"", "\"c1\\u009b2J.html\""},
        {"invoice\xe2\x80\xaelmth.exe", "\"invoice\\u202elmth.exe\"", "\"invoice\\u202elmth.exe\""},
        {"two\nlines.html", "\"two\\x0alines.html\"", "\"two\\nlines.html\""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(quotedName(c.name), c.inBox) << c.name;
        EXPECT_EQ(displayName(c.name), c.onTerminal) << c.name;
        // A box escapes its whole text once more, keeping its lines: the name is unchanged by it.
        EXPECT_EQ(escapeControls("Open " + quotedName(c.name) + "?\n\nYes", KeepLineFeeds),
                  "Open " + c.inBox + "?\n\nYes");
    }
}

}  // namespace
