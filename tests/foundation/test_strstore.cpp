// Tests of the engine's string class.
#include "foundation/strstore.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

// A string of n copies of c whose buffer is exactly full (capacity n + 1).
StrStore fullString(int n, char c = 'a')
{
    // Both numbers count the terminator: a size of n + 1 gives n fill characters and the closing
    // zero, so the next append has to grow the buffer.
    StrStore s(0, n + 1);
    s.setStringLength(n + 1, &c);
    return s;
}

TEST(StrStoreConstruction, CapacitiesOfTheConstructors)
{
    StrStore empty;
    EXPECT_EQ(empty.getStringLength(), 0);
    // A string made without a size starts with capacity 32; the short text "hello" below gets the
    // same.
    EXPECT_EQ(empty.getCapacity(), 32);
    EXPECT_STREQ(empty.getString(), "");

    StrStore fromNull(static_cast<const char*>(nullptr));
    EXPECT_STREQ(fromNull.getString(), "");
    EXPECT_EQ(fromNull.getCapacity(), 32);

    StrStore sized(0, 500);
    EXPECT_EQ(sized.getCapacity(), 500);
    EXPECT_STREQ(sized.getString(), "");
    // Sizes below 1 are raised to 1, which leaves room for the terminator.
    EXPECT_EQ(StrStore(0, 0).getCapacity(), 1);
    EXPECT_EQ(StrStore(0, -5).getCapacity(), 1);

    StrStore text("hello");
    EXPECT_STREQ(text.getString(), "hello");
    EXPECT_EQ(text.getStringLength(), 5);
    EXPECT_EQ(text.getCapacity(), 32);
}

TEST(StrStoreConstruction, CopyKeepsOrCutsTheCapacity)
{
    StrStore a("abc");  // capacity 32 > 2 * 3
    StrStore copyA(a);
    EXPECT_STREQ(copyA.getString(), "abc");
    // A capacity above twice the length is cut to what the text needs, 3 characters and the
    // terminator. At exactly twice the length, as in the next case, it is taken over unchanged.
    EXPECT_EQ(copyA.getCapacity(), 4);

    StrStore b(0, 6);
    b = "abc";  // capacity 6 = 2 * 3
    StrStore copyB(b);
    EXPECT_EQ(copyB.getCapacity(), 6);
    EXPECT_STREQ(copyB.getString(), "abc");

    // The braces matter: with round brackets this line would declare a function instead of a
    // string.
    StrStore emptyCopy{StrStore()};
    EXPECT_STREQ(emptyCopy.getString(), "");
    EXPECT_EQ(emptyCopy.getStringLength(), 0);
}

TEST(StrStoreAppend, ExtraRoomDependsOnTheOldLength)
{
    // The needed size is the old length plus the new character and the terminator. On top come 0
    // bytes for an old length up to 1000, 1000 bytes above 1000, 10000 above 10000 and 100000
    // above 100000. For 10001 this makes 10003 + 10000 = 20003.
    struct Case {
        int oldLength;
        int expectedCapacity;
    } cases[] = {
        {10, 12},                     // exact
        {1000, 1002},                 // 1000 is not above 1000: exact
        {1001, 1001 + 1 + 1 + 1000},  // 2003
        {10000, 10002 + 1000},
        {10001, 10003 + 10000},
        {100000, 100002 + 10000},
        {100001, 100003 + 100000},
    };
    for (const Case& c : cases) {
        StrStore s = fullString(c.oldLength);
        // The buffer must be exactly full here; with any spare room the append would not
        // reallocate and the rule would go untested.
        ASSERT_EQ(s.getCapacity(), c.oldLength + 1);
        s << 'b';
        EXPECT_EQ(s.getCapacity(), c.expectedCapacity) << "old length " << c.oldLength;
        EXPECT_EQ(s.getStringLength(), c.oldLength + 1);
        // The new character and the last old one are checked, as these sit on either side of the
        // joint.
        EXPECT_EQ(s.getChar(c.oldLength), 'b');
        EXPECT_EQ(s.getChar(c.oldLength - 1), 'a');
    }
}

TEST(StrStoreAppend, ExtraRoomDoesNotDependOnTheAppendedSize)
{
    StrStore s = fullString(2000);
    std::string big(5000, 'x');
    s.addString(big.c_str());
    // The extra 1000 follows from the old length 2000. Had the new length 7000 or the added 5000
    // decided, a larger step in the table could not be told from this one, but the old length is
    // also what picks the step at the limits tested above.
    EXPECT_EQ(s.getCapacity(), 2000 + 5000 + 1 + 1000);
    // Appending within the room keeps the buffer.
    s.addString("yy");
    // 7002 characters and the terminator fit in 8001, so nothing is reallocated.
    EXPECT_EQ(s.getCapacity(), 8001);
    EXPECT_EQ(s.getStringLength(), 7002);
}

TEST(StrStoreAppend, CountsNullsAndChaining)
{
    StrStore s("ab");
    // Null, an empty text and a count of 0 all succeed without changing the text.
    EXPECT_EQ(s.addString(nullptr), 1);
    EXPECT_EQ(s.addString(""), 1);
    EXPECT_EQ(s.addString("xyz", 0), 1);
    EXPECT_STREQ(s.getString(), "ab");
    EXPECT_EQ(s.addString("cdef", 2), 1);
    EXPECT_STREQ(s.getString(), "abcd");
    // A count beyond the text's terminator stops at the terminator.
    EXPECT_EQ(s.addString("e", 10), 1);
    EXPECT_STREQ(s.getString(), "abcde");
    s << '-' << 42 << "|" << StrStore("z") << -7;
    EXPECT_STREQ(s.getString(), "abcde-42|z-7");
    // Appending a zero character adds nothing. The 12 characters are those of "abcde-42|z-7"; a
    // stored zero would have made 13.
    s << '\0';
    EXPECT_EQ(s.getStringLength(), 12);
}

TEST(StrStoreAppend, AppendingItselfAcrossAReallocation)
{
    StrStore s = fullString(3000, 'q');
    // The buffer is exactly full, so the append must reallocate. The old characters have to stay
    // readable until they are copied, or the second half would be read from released memory.
    s << s;  // the source lies in the buffer that is about to move
    EXPECT_EQ(s.getStringLength(), 6000);
    EXPECT_EQ(std::string(s.getString()), std::string(6000, 'q'));

    StrStore t("abc");
    // The piece "bc" ends at the very terminator that the append overwrites. Its length has to be
    // settled before the copy, or the copy would keep reading what it has just written.
    t.addString(t.getString() + 1);
    EXPECT_STREQ(t.getString(), "abcbc");
}

// Assignment grows a buffer to exactly the needed size. It also shrinks: a capacity above 1024 is
// replaced by 1024 when the new text needs fewer than 128 bytes, terminator included. Both limits
// are probed from either side: need 127 cuts a buffer of 2000 and need 128 keeps it, while a
// capacity of exactly 1024 is left as it is.
TEST(StrStoreAssign, ExactGrowthAndTheShrinkRule)
{
    StrStore s;
    std::string forty(40, 'f');
    s = forty.c_str();
    EXPECT_EQ(s.getCapacity(), 41);  // no extra room on assignment

    StrStore big(0, 2000);
    big = "0123456789";
    EXPECT_EQ(big.getCapacity(), 1024);
    EXPECT_STREQ(big.getString(), "0123456789");

    StrStore big2(0, 2000);
    std::string twoHundred(200, 't');
    big2 = twoHundred.c_str();
    // The text needs 201 bytes, too many for the shrink rule.
    EXPECT_EQ(big2.getCapacity(), 2000);
    EXPECT_EQ(big2.getStringLength(), 200);

    StrStore exactly1024(0, 1024);
    exactly1024 = "x";
    EXPECT_EQ(exactly1024.getCapacity(), 1024);

    StrStore need127(0, 2000);
    std::string text126(126, 'n');
    need127 = text126.c_str();
    EXPECT_EQ(need127.getCapacity(), 1024);
    std::string text127(127, 'n');
    StrStore need128(0, 2000);
    need128 = text127.c_str();
    EXPECT_EQ(need128.getCapacity(), 2000);
}

TEST(StrStoreAssign, OperatorsAndOwnSuffix)
{
    StrStore s;
    s = -1234;
    EXPECT_STREQ(s.getString(), "-1234");
    EXPECT_EQ(s.setNumber(77), 1);
    EXPECT_STREQ(s.getString(), "77");
    s = 'c';
    EXPECT_STREQ(s.getString(), "c");
    // A zero character assigns the empty text, in line with appending one, which adds nothing.
    s = '\0';
    EXPECT_STREQ(s.getString(), "");
    EXPECT_EQ(s.getStringLength(), 0);
    // The cast selects the text overload, since a bare null would not say which assignment is
    // meant. Null empties the string.
    s = static_cast<const char*>(nullptr);
    EXPECT_STREQ(s.getString(), "");

    StrStore other("other");
    s = other;
    EXPECT_STREQ(s.getString(), "other");
    StrStore& same = s;  // self-assignment, through a reference so compilers do not object
    s = same;
    EXPECT_STREQ(s.getString(), "other");

    // A suffix of the own text, even in a big buffer that the shrink rule would replace.
    StrStore big(0, 4000);
    big = "prefix:tail";
    // The source starts 7 characters into the string's own buffer, so the characters of "tail"
    // must be moved before anything overwrites or releases them.
    EXPECT_EQ(big.setString(big.getString() + 7), 1);
    EXPECT_STREQ(big.getString(), "tail");
    EXPECT_EQ(big.getStringLength(), 4);
}

TEST(StrStoreAssign, AssignRange)
{
    const char* text = "hello world";
    StrStore s("old");
    // The second pointer names the last character itself, not the place after it: positions 6 to
    // 10 give the five letters of "world". Equal pointers therefore give one character, as the "l"
    // below shows.
    EXPECT_EQ(s.assignRange(text + 6, text + 10), 1);
    EXPECT_STREQ(s.getString(), "world");
    s.assignRange(nullptr, text);
    EXPECT_STREQ(s.getString(), "");
    s = "x";
    // The two pointers belong to different texts, so their distance means nothing. An empty first
    // text has to settle the result before any length is computed from them.
    s.assignRange("", text);
    EXPECT_STREQ(s.getString(), "");
    s = "x";
    s.assignRange(text + 3, text + 3);
    EXPECT_STREQ(s.getString(), "l");
    s = "x";
    s.assignRange(text + 3, text + 2);  // last before first
    EXPECT_STREQ(s.getString(), "");

    StrStore big(0, 3000);
    // 500 characters need 501 bytes, which keeps the capacity at 3000 and leaves the next
    // assignment a large buffer to cut.
    big = std::string(500, 'b').c_str();
    big.assignRange(text, text + 4);  // need 6 < 128: cut back to 1024
    EXPECT_EQ(big.getCapacity(), 1024);
    EXPECT_STREQ(big.getString(), "hello");

    StrStore own("abcdef");
    // Source and target share one buffer, and the range "cde" moves to its front.
    own.assignRange(own.getString() + 2, own.getString() + 4);
    EXPECT_STREQ(own.getString(), "cde");
}

TEST(StrStoreBuffer, SetStringLengthClearAndUpdateLength)
{
    StrStore s("abc");
    // The argument is a buffer size that includes the terminator. Below 1 there is no room for
    // one, so the call is refused with 0; a size of 1 is the empty string.
    EXPECT_EQ(s.setStringLength(0), 0);
    EXPECT_EQ(s.setStringLength(-3), 0);
    EXPECT_EQ(s.setStringLength(1), 1);
    EXPECT_EQ(s.getStringLength(), 0);
    EXPECT_STREQ(s.getString(), "");

    char fill = '*';
    // A size of 6 gives five fill characters and the terminator.
    EXPECT_EQ(s.setStringLength(6, &fill), 1);
    EXPECT_STREQ(s.getString(), "*****");
    EXPECT_EQ(s.getCapacity(), 32);  // big enough: kept

    EXPECT_EQ(s.setStringLength(100), 1);
    EXPECT_EQ(s.getCapacity(), 100);
    // The length becomes 99 at once, whatever the buffer holds, because the caller is expected to
    // write into it next.
    EXPECT_EQ(s.getStringLength(), 99);
    EXPECT_EQ(s.getChar(99), 0);

    // Writing directly, then measuring.
    std::snprintf(s.getString(), s.getCapacity(), "%s", "direct");
    // The length is stored apart from the characters, so after a direct write it has to be
    // measured again; until then it would still say 99.
    EXPECT_EQ(s.updateLength(), 1);
    EXPECT_EQ(s.getStringLength(), 6);
    EXPECT_STREQ(s.getString(), "direct");

    EXPECT_EQ(s.clear(), 1);
    EXPECT_EQ(s.getStringLength(), 0);
    // clear empties the text but keeps the buffer for later use.
    EXPECT_EQ(s.getCapacity(), 100);
}

TEST(StrStoreCompare, EqualityCaseAndCharacters)
{
    StrStore s("Page.HTML");
    EXPECT_EQ(s == "Page.HTML", 1);
    EXPECT_EQ(s == "page.html", 0);
    EXPECT_EQ(s != "page.html", 1);
    EXPECT_EQ(s != StrStore("Page.HTML"), 0);
    EXPECT_EQ(s != StrStore("Page"), 1);
    EXPECT_EQ(s.isEqualNoCase("page.html"), 1);
    EXPECT_EQ(s.isEqualNoCase("page.htm"), 0);
    // Null compares equal to the empty text.
    EXPECT_EQ(StrStore() == nullptr, 1);

    EXPECT_EQ(s.getChar(0), 'P');
    // Index 9 is the terminator and reads as 0, and so do indexes outside the text; a caller
    // cannot tell the end from a wrong index by the value.
    EXPECT_EQ(s.getChar(9), 0);  // the terminator
    EXPECT_EQ(s.getChar(10), 0);
    EXPECT_EQ(s.getChar(-1), 0);

    EXPECT_EQ(s.containsChar('.'), 1);
    EXPECT_EQ(s.containsChar('x'), 0);
    EXPECT_EQ(s.hasUpperCase(), 1);
    // Only the letters A to Z count as upper case; the byte C4, beyond ASCII, does not.
    EXPECT_EQ(StrStore("lower 123 \xC4").hasUpperCase(), 0);
}

TEST(StrStoreSearch, FindStringFlags)
{
    // Flag 1 searches with exact case, flag 4 ignores case, and flag 2 accepts a match only at the
    // end of the text. So 3 is an exact ending and 6 an ending in any case. The result is the
    // start of the match, 7 for "ml" in "page.html", or -1.
    struct Case {
        const char* text;
        const char* search;
        int flags;
        int expected;
    } cases[] = {
        {"page.html", "ml", 3, 7},    {"page.html", "ml", 1, 7},
        {"page.html", "pa", 3, -1},  // only at the end
        {"x html y", "HTML", 4, 2},   {"x html y", "HTML", 1, -1},
        {"page.HTML", "html", 6, 5},                           // at the end, ignoring case
        {"page.HTML", "html", 3, -1}, {"abcabc", "bc", 1, 1},  // first from the left
        {"ab", "abc", 3, -1},         {"abc", "zz", 5, -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(StrStore(c.text).findString(c.search, c.flags), c.expected)
            << c.text << " / " << c.search << " / " << c.flags;
    // A null search text gives 0 and not the -1 of a failed search.
    EXPECT_EQ(StrStore("abc").findString(nullptr, 1), 0);
}

TEST(StrStoreSearch, FindNoCaseFirstAndLast)
{
    EXPECT_EQ(findNoCase("abcABC", "BC"), 1);
    // The same text holds the pattern at 1 and at 4; this search reports the later one.
    EXPECT_EQ(findLastNoCase("abcABC", "bc"), 4);
    // An empty pattern is never found, in either direction.
    EXPECT_EQ(findNoCase("abc", ""), -1);
    EXPECT_EQ(findLastNoCase("abc", ""), -1);
    EXPECT_EQ(findNoCase("abc", "abcd"), -1);
    EXPECT_EQ(findLastNoCase("abc", "x"), -1);
    EXPECT_EQ(findNoCase(nullptr, "a"), -1);
    // The attempt at 0 fails on its third character. The right match starts at 1, inside the part
    // already compared, so the search may not skip past it.
    EXPECT_EQ(findNoCase("aaab", "AAB"), 1);  // a partial match that restarts
    EXPECT_EQ(findLastNoCase("abaaba", "ABA"), 3);
    // Patterns longer than the search's inline table.
    std::string pattern(100, 'a');
    pattern += "B";
    // The two 'b' stand at 300 and 451. The pattern has 100 letters before its 'B', so the matches
    // start at 300 - 100 = 200 and 451 - 100 = 351.
    std::string hay = std::string(300, 'A') + "b" + std::string(150, 'A') + "b";
    EXPECT_EQ(findNoCase(hay.c_str(), pattern.c_str()), 200);
    EXPECT_EQ(findLastNoCase(hay.c_str(), pattern.c_str()), 351);
}

TEST(StrStoreEdit, ReplaceCharAndReplaceAll)
{
    StrStore s("a/b/c");
    EXPECT_EQ(s.replaceChar('/', '\\'), 2);
    EXPECT_STREQ(s.getString(), "a\\b\\c");

    StrStore empty;
    EXPECT_EQ(empty.replaceAll("a", "b", 1), 0);

    StrStore mixed("abAB");
    // The last argument chooses the comparison: 0 ignores case and replaces both halves, while 1
    // below replaces only the exact "AB".
    EXPECT_EQ(mixed.replaceAll("AB", "x", 0), 2);
    EXPECT_STREQ(mixed.getString(), "xx");

    StrStore exact("abAB");
    EXPECT_EQ(exact.replaceAll("AB", "x", 1), 1);
    EXPECT_STREQ(exact.getString(), "abx");

    StrStore overlap("aaaa a");
    // The first four letters form two pairs; the single 'a' after the space is left over.
    EXPECT_EQ(overlap.replaceAll("aa", "b", 1), 2);  // left to right, no overlap
    EXPECT_STREQ(overlap.getString(), "bb a");

    StrStore grow("x-x");
    EXPECT_EQ(grow.replaceAll("x", "xyz", 1), 2);  // the replacement is not scanned again
    EXPECT_STREQ(grow.getString(), "xyz-xyz");

    StrStore remove("a, b, c");
    // A null replacement removes the matches.
    EXPECT_EQ(remove.replaceAll(", ", nullptr, 1), 2);
    EXPECT_STREQ(remove.getString(), "abc");

    StrStore none("abc");
    // A null search text is reported as -1, an empty one as 0 like a search without matches. The
    // text stays unchanged either way.
    EXPECT_EQ(none.replaceAll(nullptr, "x", 1), -1);
    EXPECT_EQ(none.replaceAll("", "x", 1), 0);
    EXPECT_EQ(none.replaceAll("zz", "x", 1), 0);
    EXPECT_STREQ(none.getString(), "abc");
}

TEST(StrStoreEdit, ReplaceSections)
{
    StrStore s("a<%x%>b<% y %>c");
    // Each section is replaced together with its two markers, and the result counts the
    // replacements.
    EXPECT_EQ(s.replaceSections("<%", "%>", "Z"), 2);
    EXPECT_STREQ(s.getString(), "aZbZc");

    StrStore open("a<%x%>b<%y");
    // The second start marker has no end marker, so the text from there on stays. The empty
    // replacement removes the closed section.
    EXPECT_EQ(open.replaceSections("<%", "%>", ""), 1);
    EXPECT_STREQ(open.getString(), "ab<%y");

    StrStore bad("a<%x%>");
    EXPECT_EQ(bad.replaceSections("", "%>", "Z"), 0);
    // A null replacement is refused, unlike an empty one, which deletes the section.
    EXPECT_EQ(bad.replaceSections("<%", "%>", nullptr), 0);
    EXPECT_STREQ(bad.getString(), "a<%x%>");

    // Scanning resumes at the replacement: a start marker the replacement leaves behind is
    // joined with a later end marker.
    StrStore rescan("<%a%>%>");
    // The first replacement turns "<%a%>%>" into "<%%>". That is a section again, so a second one
    // leaves "<%", which has no end marker.
    EXPECT_EQ(rescan.replaceSections("<%", "%>", "<%"), 2);
    EXPECT_STREQ(rescan.getString(), "<%");

    // A replacement holding a whole section cannot loop forever.
    StrStore same("x<%a%>y");
    // One replacement is counted and the text comes out as it was, because the section is replaced
    // by an equal one.
    EXPECT_EQ(same.replaceSections("<%", "%>", "<%a%>"), 1);
    EXPECT_STREQ(same.getString(), "x<%a%>y");
}

TEST(StrStoreEdit, CollapseWhitespace)
{
    // Each run of spaces, tabs and line breaks becomes one space, also at both ends, where it is
    // not removed. Flag 1 copies quoted parts unchanged; a quoted part ends only at the kind of
    // quote that opened it, so the apostrophe in "it's" does not end the double quotes.
    struct Case {
        const char* text;
        int flags;
        const char* expected;
    } cases[] = {
        {"a  \t b\n\nc", 0, "a b c"},
        {"  lead and trail  ", 0, " lead and trail "},
        {"x='a   b'   y", 1, "x='a   b' y"},
        {"x='a   b'   y", 0, "x='a b' y"},
        {"p=\"it's  ok\"  q", 1, "p=\"it's  ok\" q"},
        {"open '  quote", 1, "open '  quote"},  // no closing quote: copied to the end
        {"", 0, ""},
    };
    for (const Case& c : cases) {
        StrStore s(c.text);
        EXPECT_EQ(s.collapseWhitespace(c.flags), 0);
        EXPECT_STREQ(s.getString(), c.expected) << c.text;
    }
}

TEST(StrStoreEdit, Trim)
{
    // Mode 0 trims both ends, 1 only the start and 2 only the end. A text of nothing but blanks
    // becomes empty in every mode, the case in which both ends meet.
    struct Case {
        const char* text;
        int mode;
        const char* expected;
    } cases[] = {
        {"   ", 2, ""},     {"   ", 1, ""},        {"   ", 0, ""}, {"  a b  ", 0, "a b"}, {"  a ", 1, "a "},
        {"  a ", 2, "  a"}, {"\t\na\r\n", 0, "a"}, {"", 0, ""},    {"abc", 0, "abc"},
    };
    for (const Case& c : cases) {
        StrStore s(c.text);
        EXPECT_EQ(s.trim(c.mode), 1);
        EXPECT_STREQ(s.getString(), c.expected) << '"' << c.text << "\" mode " << c.mode;
        // The stored length is checked as well, because a text comparison stops at the terminator
        // and would not notice a stale one.
        EXPECT_EQ(s.getStringLength(), static_cast<int>(std::string(c.expected).size()));
    }
}

TEST(StrStoreEdit, RemoveNonPrintableAndLowerCase)
{
    // The literal is split because a hexadecimal escape takes in every hex digit that follows:
    // without the breaks the 'c' and the 'D' would become part of the byte before them.
    StrStore s(
        "a\tm\x01"
        "c\x7f\xE9"
        "D");
    EXPECT_EQ(s.removeNonPrintable(), 1);
    // The tab goes too, along with control characters, 7F and bytes beyond ASCII.
    EXPECT_STREQ(s.getString(), "amcD");
    s = "MiXeD 12 \xC9";
    s.toLowerCase();
    // Only A to Z are lowered; the byte C9 stays as it is.
    EXPECT_STREQ(s.getString(), "mixed 12 \xC9");
}

TEST(StrStoreEdit, RemoveCharsAndEnding)
{
    StrStore s("abcdef");
    // With flag 1 the count is taken off the end. A count of 0 or one above the length, 7 for six
    // characters, removes nothing, while a count equal to the length empties the text.
    EXPECT_EQ(s.removeChars(0, 1), 0);
    EXPECT_EQ(s.removeChars(7, 1), 0);
    EXPECT_EQ(s.removeChars(2, 1), 2);
    EXPECT_STREQ(s.getString(), "abcd");
    EXPECT_EQ(s.removeChars(4, 1), 4);
    EXPECT_STREQ(s.getString(), "");

    StrStore bars("|  | text");
    // Flag 2 strips bars and blanks from the front and ignores the count: the five characters
    // before "text" go.
    EXPECT_EQ(bars.removeChars(0, 2), 5);
    EXPECT_STREQ(bars.getString(), "text");
    StrStore only(" | |");
    // When nothing but bars and blanks is present the text is kept whole, instead of becoming
    // empty.
    EXPECT_EQ(only.removeChars(0, 2), 0);
    EXPECT_STREQ(only.getString(), " | |");
    EXPECT_EQ(StrStore("abc").removeChars(1, 0), 0);

    StrStore file("index.HTML");
    // The result is the number of characters removed. ".html" matches ".HTML", so with flag 1 the
    // case does not matter.
    EXPECT_EQ(file.removeEnding(".html", 1), 5);
    EXPECT_STREQ(file.getString(), "index");
    EXPECT_EQ(file.removeEnding(".htm", 1), 0);
    // An ending longer than the text must be refused before comparing, or the comparison would
    // start in front of the buffer.
    EXPECT_EQ(file.removeEnding("longer than the text", 1), 0);
    EXPECT_STREQ(file.getString(), "index");
}

TEST(StrStoreEdit, RemoveLastPathElement)
{
    struct Case {
        const char* text;
        int flags;
        int result;
        const char* expected;
    } cases[] = {
        {"a/b/c/", 2, 1, "a/b"},
        {"a/b/c", 2, 1, "a/b"},
        {"http://host/", 2, 0, "http://host"},  // last '/' right after another
        {"http://host", 2, 0, "http://host"},
        {"C:\\dir\\file", 1, 1, "C:\\dir"},
        {"C:\\dir", 1, 1, "C:"},
        {"C:", 1, 0, "C:"},
        {"/top", 2, 1, ""},
        {"  a\\b  ", 1, 1, "a"},  // trimmed first
        {"a/b\\c", 3, 1, "a"},    // flag 2 wins
        {"a/b", 0, -1, "a/b"},
    };
    for (const Case& c : cases) {
        StrStore s(c.text);
        EXPECT_EQ(s.removeLastPathElement(c.flags), c.result) << c.text;
        EXPECT_STREQ(s.getString(), c.expected) << c.text;
    }
}

TEST(StrStoreNew, GetExtensionSubStringPluralZero)
{
    // The extension is the text after the last dot. Flag 1 makes a backslash and flag 2 a '/' end
    // the search, so a dot in a directory name no longer counts: "dir.x/file" gives nothing with 2
    // but "x/file" with 1. Flag 4 first leaves out what follows '?' or '#', so the dots in
    // "q=a.b#f.x" play no part.
    struct Case {
        const char* path;
        int flags;
        const char* expected;
    } cases[] = {
        {"dir.x\\file", 1, ""},
        {"dir.x\\file", 0, "x\\file"},
        {"dir.x/file", 2, ""},
        {"dir.x/file", 1, "x/file"},
        {"page.html", 0, "html"},
        {".profile", 0, "profile"},
        {"noext", 0, ""},
        {"http://h/dir.d/page.htm?q=a.b#f.x", 4, "htm"},
        {"http://h/page.htm#sec.x", 6, "htm"},
    };
    for (const Case& c : cases)
        EXPECT_STREQ(StrStore::getExtension(c.path, c.flags).getString(), c.expected) << c.path;
    EXPECT_STREQ(StrStore::getExtension(nullptr, 0).getString(), "");

    // Both positions are counted from 0 and the last one is included: 1 to 3 gives three
    // characters. An end beyond the text is cut back to it, and a start beyond the text gives an
    // empty string.
    EXPECT_STREQ(StrStore::subString("abcdef", 1, 3).getString(), "bcd");
    EXPECT_STREQ(StrStore::subString("abcdef", 4, 10).getString(), "ef");
    EXPECT_STREQ(StrStore::subString("abcdef", 3, 2).getString(), "");
    EXPECT_STREQ(StrStore::subString("abc", 9, 12).getString(), "");
    EXPECT_STREQ(StrStore::subString(nullptr, 0, 1).getString(), "");

    EXPECT_STREQ(plural("error", 1).getString(), "error");
    // Only a count of 1 keeps the singular; zero takes the plural.
    EXPECT_STREQ(plural("error", 0).getString(), "errors");
    EXPECT_STREQ(plural("error", 2).getString(), "errors");
    EXPECT_STREQ(plural(nullptr, 2).getString(), "");

    // Only the single character "0" qualifies, so a number that is merely equal to zero, such as
    // "00", does not.
    EXPECT_EQ(isZeroText("0"), 1);
    EXPECT_EQ(isZeroText("00"), 0);
    EXPECT_EQ(isZeroText(""), 0);
    EXPECT_EQ(isZeroText(nullptr), 0);
}

// Gives each test a temporary file of its own and writes string blocks into it: a tag, a length
// and the characters. The tests write first, rewind, and then let readFromFile read the blocks
// back.
class StrStoreFile : public ::testing::Test {
protected:
    void SetUp() override
    {
        file = std::tmpfile();
        ASSERT_NE(file, nullptr);
    }
    void TearDown() override
    {
        // TearDown also runs when SetUp has failed, and then there may be no file to close.
        if (file) std::fclose(file);
    }
    void writeInt(int32_t v)
    {
        // The bytes are written lowest first by shifting, so the file is the same whatever the
        // byte order of the machine: 5 is stored as 5, 0, 0, 0.
        unsigned char b[4] = {static_cast<unsigned char>(v), static_cast<unsigned char>(v >> 8),
                              static_cast<unsigned char>(v >> 16), static_cast<unsigned char>(v >> 24)};
        std::fwrite(b, 1, 4, file);
    }
    // The stated length and the number of characters really written are separate, so that a test
    // can build a block that breaks off early.
    void writeBlock(int32_t tag, int32_t n, const char* chars, size_t written)
    {
        writeInt(tag);
        writeInt(n);
        std::fwrite(chars, 1, written, file);
    }
    FILE* file = nullptr;
};

TEST_F(StrStoreFile, ReadsBlocksInSequence)
{
    writeBlock(1, 5, "hello", 5);
    writeBlock(1, 0, "", 0);
    std::string big(40000, 'z');
    writeBlock(1, 40000, big.c_str(), big.size());
    // Between writing and reading the same stream C requires a repositioning call; this one also
    // returns to the first block.
    std::rewind(file);
    StrStore s("previous");
    // Each read consumes exactly one block and replaces the earlier text, so the order of these
    // calls must follow the order of the writes.
    EXPECT_EQ(s.readFromFile(file), 1);
    EXPECT_STREQ(s.getString(), "hello");
    EXPECT_EQ(s.readFromFile(file), 1);
    EXPECT_STREQ(s.getString(), "");
    EXPECT_EQ(s.readFromFile(file), 1);
    EXPECT_EQ(s.getStringLength(), 40000);
    EXPECT_EQ(std::string(s.getString()), big);
    EXPECT_EQ(s.readFromFile(file), 0);  // end of file
    EXPECT_EQ(s.readFromFile(nullptr), 0);
}

TEST_F(StrStoreFile, RejectsBadBlocks)
{
    // The four cases are a tag other than 1, a length just above 100000, a negative length, and a
    // block that promises 10 characters but holds 4.
    struct Case {
        int32_t tag, n;
        size_t written;
    } cases[] = {{2, 3, 3}, {1, 100001, 0}, {1, -1, 0}, {1, 10, 4}};
    for (const Case& c : cases) {
        std::FILE* f = std::tmpfile();
        ASSERT_NE(f, nullptr);
        // The write helpers use the fixture's file, so the case's own file takes its place for
        // now. The swap after the checks puts the fixture's file back for TearDown and leaves the
        // other one here to be closed.
        std::swap(f, file);
        writeBlock(c.tag, c.n, "abcdefghij", c.written);
        std::rewind(file);
        StrStore s("kept");
        EXPECT_EQ(s.readFromFile(file), 0) << c.tag << " " << c.n;
        // Only the block that breaks off is checked for an empty text; for the other refusals the
        // test leaves the content open.
        if (c.tag == 1 && c.n == 10) {
            EXPECT_STREQ(s.getString(), "");  // a short read empties
        }
        std::swap(f, file);
        std::fclose(f);
    }
}

TEST(StrStoreLarge, LongTextBuiltByAppendsStaysIntact)
{
    StrStore s;
    std::string expected;
    for (int i = 0; i < 30000; ++i) {
        s << "line " << i << '\n';
        expected += "line " + std::to_string(i) + "\n";
    }
    ASSERT_EQ(s.getStringLength(), static_cast<int>(expected.size()));
    EXPECT_EQ(std::string(s.getString()), expected);
    // The room must hold the text and its terminator. One growth step adds at most 100000 bytes
    // beyond the need, and the text only gets longer, so the spare room can never exceed that.
    EXPECT_GE(s.getCapacity(), s.getStringLength() + 1);
    EXPECT_LE(s.getCapacity(), s.getStringLength() + 1 + 100000);
    // The searched line has 11 characters with its line break and stands at the very end, so it
    // starts 11 before the length.
    EXPECT_EQ(s.findString("line 29999\n", 3), static_cast<int>(expected.size()) - 11);
    EXPECT_EQ(s.findString("LINE 15000\n", 4), static_cast<int>(expected.find("line 15000\n")));
}

}  // namespace

TEST(StrStoreAppend, NumbersAtTheLimits)
{
    StrStore s;
    // The smallest int is computed, because 2147483648 does not fit an int and its negation would
    // have a wider type. Its digits cannot be found by negating the value first, as that would
    // overflow.
    s << 0 << ' ' << -1 << ' ' << 2147483647 << ' ' << (-2147483647 - 1);
    EXPECT_STREQ(s.getString(), "0 -1 2147483647 -2147483648");
    s = -2147483647 - 1;
    EXPECT_STREQ(s.getString(), "-2147483648");
}

// Short texts live in the string itself; growing past that, copying, and the editing
// operations that rebuild the text keep every character whichever way the text moves.
TEST(StrStoreAppend, ShortTextsGrowingAndShrinking)
{
    StrStore s(0, 4);
    EXPECT_EQ(s.getCapacity(), 4);
    // Three letters and the terminator fill the capacity of 4 exactly, so the next append has to
    // move the text.
    s << "abc";
    s << "defghijklmnopqrstuvwxyz0123456789";
    EXPECT_STREQ(s.getString(), "abcdefghijklmnopqrstuvwxyz0123456789");
    // The source is "defgh", five characters from the middle of the string itself.
    s.addString(s.getString() + 3, 5);  // a piece of itself across the move
    EXPECT_STREQ(s.getString(), "abcdefghijklmnopqrstuvwxyz0123456789defgh");
    StrStore copy(s);
    EXPECT_STREQ(copy.getString(), s.getString());
    // One "def" is from the alphabet and the other from the piece just appended, and each shrinks
    // to a single letter.
    EXPECT_EQ(copy.replaceAll("def", "D", 1), 2);
    EXPECT_STREQ(copy.getString(), "abcDghijklmnopqrstuvwxyz0123456789Dgh");
    StrStore shortOne("a&amp;b");
    EXPECT_EQ(shortOne.replaceAll("&amp;", "&", 1), 1);
    EXPECT_STREQ(shortOne.getString(), "a&b");
    StrStore longOne(std::string(40, 'x').c_str());
    StrStore shortCopy("tiny");
    // The target holds 40 characters in a larger buffer, so this assigns a short text to a string
    // that had outgrown the starting capacity.
    longOne = shortCopy;
    EXPECT_STREQ(longOne.getString(), "tiny");
    // Only the first character of the fill text is used, and the size 50 leaves 49 of them.
    EXPECT_EQ(shortCopy.setStringLength(50, "y"), 1);
    EXPECT_EQ(std::string(shortCopy.getString()), std::string(49, 'y'));
    // There is no blank at either end, so trimming succeeds and must leave the text alone.
    EXPECT_EQ(s.trim(0), 1);
    EXPECT_STREQ(s.getString(), "abcdefghijklmnopqrstuvwxyz0123456789defgh");
}

// A piece of a text is set as setString sets the piece's characters up to a terminator among
// them: short and long pieces, into inline and block buffers, small and large.
TEST(StrStoreAssign, SetPieceIsSetStringOfThePieceUpToATerminator)
{
    std::string source;
    for (int i = 0; i < 3000; ++i) source += static_cast<char>('a' + i % 26);
    // Pieces that reach index 40 must end there: from 35, any count above 5 gives the same five
    // characters.
    source[40] = '\0';
    for (int capacity : {1, 32, 33, 200, 1025, 4000}) {
        for (int from : {0, 3, 35}) {
            for (int n : {0, 1, 5, 16, 17, 31, 32, 33, 100, 2000}) {
                // Both strings go through the same steps, so a difference at the end can come only
                // from setPiece. The earlier text would show through if a shorter piece were not
                // terminated properly.
                StrStore piece(0, capacity), expected(0, capacity);
                piece = "earlier text";
                expected = "earlier text";
                // strnlen stops at the count or at the terminator, whichever comes first, which
                // yields exactly the text setPiece should store.
                const std::string cut(source.c_str() + from,
                                      strnlen(source.c_str() + from, static_cast<size_t>(n)));
                ASSERT_EQ(expected.setString(cut.c_str()), 1);
                ASSERT_EQ(piece.setPiece(source.c_str() + from, n), 1);
                EXPECT_EQ(piece.getStringLength(), expected.getStringLength())
                    << capacity << " " << from << " " << n;
                EXPECT_STREQ(piece.getString(), expected.getString());
            }
        }
    }
}

// A piece known to hold no terminator ends as setPiece leaves it: the same text, length and
// room, into inline and block buffers, small and large, growing or not.
TEST(StrStoreAssign, SetPlainPieceIsSetPieceOfATextWithoutTerminator)
{
    std::string source;
    for (int i = 0; i < 3000; ++i) source += static_cast<char>('a' + i % 26);
    for (int capacity : {1, 8, 32, 33, 200, 1024, 1025, 4000}) {
        // The counts lie on both sides of 8, 16 and 32 and go up past 1000, so that pieces just
        // below, at and just above these sizes are all copied.
        for (int n : {0, 1, 3, 7, 8, 16, 17, 31, 32, 33, 100, 1023, 2000}) {
            StrStore plain(0, capacity), expected(0, capacity);
            plain = "earlier text";
            expected = "earlier text";
            ASSERT_EQ(expected.setPiece(source.c_str() + 5, n), 1);
            // The caller must be sure that the piece holds no terminator. Here that is given: the
            // source has only letters, and 5 + 2000 stays within its 3000.
            ASSERT_EQ(plain.setPlainPiece(source.c_str() + 5, n), 1);
            EXPECT_EQ(plain.getStringLength(), n) << capacity << " " << n;
            // The capacity has to agree too, so growing and shrinking must follow the same rules
            // as in setPiece.
            EXPECT_EQ(plain.getCapacity(), expected.getCapacity()) << capacity << " " << n;
            EXPECT_STREQ(plain.getString(), expected.getString());
        }
    }
}
