// Tests of the string class with position records.
#include "foundation/strstoreex.h"

#include "foundation/errorstore.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace {

SpecificLocation at(int line, int column, int length = -1)
{
    SpecificLocation loc;
    loc.setLines(line, line);
    loc.setColumn(column);
    loc.setLength(length);
    return loc;
}

// Line and column of a character as a short text, for compact expectations.
std::string where(const StrStoreEx& text, int index, int mode = 0)
{
    SpecificLocation loc = text.getLocation(index, mode);
    return std::to_string(loc.getLine()) + ":" + std::to_string(loc.getColumn()) + "+" +
           std::to_string(loc.getLength());
}

class StrStoreExTest : public ::testing::Test {
protected:
    void SetUp() override { setGlobalErrorStore(&sink); }
    void TearDown() override { setGlobalErrorStore(nullptr); }

    std::string sinkText() const { return sink.message->getString(); }

    ErrorStore sink;
};

}  // namespace

TEST_F(StrStoreExTest, StartsEmptyWithoutRecords)
{
    StrStoreEx text;
    EXPECT_STREQ(text.getString(), "");
    EXPECT_EQ(text.getCursor(), 0);
    EXPECT_EQ(text.getCursorBlock().getValue(1), -1);
    EXPECT_EQ(text.getCursorBlock().getValue(STRSTOREEXLOCARRAY), 0);
    EXPECT_EQ(text.getExtraString(0), nullptr);

    StrStoreEx fromPlain(StrStore("abc"));
    EXPECT_STREQ(fromPlain.getString(), "abc");
    EXPECT_EQ(fromPlain.hasValidLocations(), 0);
}

TEST_F(StrStoreExTest, PositionFollowsTheNearestRecordBefore)
{
    StrStoreEx text;
    SpecificLocation loc = at(3, 5, 10);
    loc.setSourceId(4);
    ASSERT_EQ(text.addTextWithLoc("abcdefghij", &loc), 1);
    EXPECT_EQ(where(text, 4), "3:9+6");
    EXPECT_EQ(where(text, 0), "3:5+10");
    EXPECT_EQ(text.getLocation(0, 0).getSourceId(), -1);  // records have no source id
    // The index just behind the last character is accepted.
    EXPECT_EQ(where(text, 10), "3:15+-1");
    EXPECT_EQ(sink.number, 0);
}

TEST_F(StrStoreExTest, GetLocationErrors)
{
    StrStoreEx plain(StrStore("abc"));
    EXPECT_EQ(where(plain, 1), "-1:-1+-1");
    EXPECT_EQ(sink.number, 9806042);
    EXPECT_EQ(sinkText(), "StrStoreEx::getLocation(): STRSTOREEXLOCARRAY is FALSE, string is abc");

    StrStoreEx text;
    SpecificLocation loc = at(1, 1);
    text.addTextWithLoc("abc", &loc);
    EXPECT_EQ(where(text, 4), "-1:-1+-1");
    EXPECT_EQ(sink.number, 9806043);
    EXPECT_EQ(sinkText(),
              "StrStoreEx::getLocation(): (index<0) || (index>=getStringLength()), "
              "string is abc, index is 4");
    EXPECT_EQ(where(text, -1), "-1:-1+-1");
    EXPECT_EQ(sinkText(),
              "StrStoreEx::getLocation(): (index<0) || (index>=getStringLength()), "
              "string is abc, index is -1");

    sink.clear();
    EXPECT_EQ(text.getLocation(static_cast<const char*>(nullptr), 0).getLine(), -1);
    EXPECT_EQ(sink.number, 9806044);
    EXPECT_EQ(sinkText(), "StrStoreEx::getLocation(const char *): ptr is NULL");

    EXPECT_EQ(text.getLocation(text.getString() + 4, 0).getLine(), -1);
    EXPECT_EQ(sink.number, 9806045);
    EXPECT_EQ(sinkText(),
              "StrStoreEx::getLocation(const char *): (ptr<getString()) || "
              "(ptr>(getString()+getStringLength()-1)), ptr is , string is abc, "
              "stringlength is 3");

    sink.clear();
    EXPECT_EQ(text.getLocation(text.getString() + 2, 0).getColumn(), 3);
    EXPECT_EQ(text.getLocation(text.getString() + 3, 0).getColumn(), 4);
    EXPECT_EQ(sink.number, 0);
}

TEST_F(StrStoreExTest, AStringWithNoRecordBeforeTheIndexGivesUnsetWithoutError)
{
    StrStoreEx text;
    text << "ab";
    SpecificLocation loc = at(2, 1);
    text.setLocation(&loc, 2);
    text.addString("cd");
    EXPECT_EQ(where(text, 1), "-1:-1+-1");
    EXPECT_EQ(sink.number, 0);
    EXPECT_EQ(where(text, 3), "2:2+-1");
}

TEST_F(StrStoreExTest, RunLengthsToTheNextLine)
{
    // Ten characters: records at 0 (line 3) and 6 (line 4).
    StrStoreEx text;
    SpecificLocation first = at(3, 1), second = at(4, 1);
    text.addTextWithLoc("abcdef", &first);
    text.addTextWithLoc("ghij", &second);
    EXPECT_EQ(text.getLocation(2, 2).getLength(), 4);
    EXPECT_EQ(text.getLocation(7, 2).getLength(), 3);
    // Mode 3 spans to the end only when the rest is on the same line.
    EXPECT_EQ(text.getLocation(2, 3).getLength(), 4);
    EXPECT_EQ(text.getLocation(7, 3).getLength(), 3);
    // A record on the same line does not end the run.
    StrStoreEx sameLine;
    SpecificLocation a = at(5, 1), b = at(5, 20);
    sameLine.addTextWithLoc("abc", &a);
    sameLine.addTextWithLoc("def", &b);
    EXPECT_EQ(sameLine.getLocation(0, 2).getLength(), 6);
    // Mode 3 on one line: from the column to the last character's column.
    EXPECT_EQ(where(sameLine, 1, 3), "5:2+21");
}

TEST_F(StrStoreExTest, ModeOneGivesBackTrailingWhiteSpace)
{
    StrStoreEx text;
    SpecificLocation first = at(1, 1), second = at(2, 1);
    text.addTextWithLoc("abc   ", &first);
    text.addTextWithLoc("xyz", &second);
    EXPECT_EQ(text.getLocation(1, 1).getLength(), 2);
    EXPECT_EQ(text.getLocation(1, 2).getLength(), 5);
    EXPECT_EQ(text.getLocation(4, 1).getLength(), 1);  // blanks only: never below the index

    StrStoreEx single;
    SpecificLocation loc = at(7, 3);
    single.addTextWithLoc("x", &loc);
    EXPECT_EQ(single.getLocation(0, 2).getLength(), 1);
    EXPECT_EQ(single.getLocation(0, 3).getLength(), 1);
}

TEST_F(StrStoreExTest, AddingRanges)
{
    StrStoreEx text;
    const char* source = "0123456789";
    EXPECT_EQ(text.addRangeWithLoc(source, source + 3, nullptr), 0);
    EXPECT_EQ(text.hasValidLocations(), 0);

    SpecificLocation loc = at(2, 4);
    EXPECT_EQ(text.addRangeWithLoc(source + 3, source + 2, &loc), 1);  // empty range
    EXPECT_EQ(text.hasValidLocations(), 1);
    EXPECT_STREQ(text.getString(), "");
    EXPECT_EQ(text.addRangeWithLoc("", "", &loc), 1);  // one NUL character
    EXPECT_STREQ(text.getString(), "");
    EXPECT_EQ(text.addTextWithLoc(nullptr, &loc), 0);

    EXPECT_EQ(text.addRangeWithLoc(source + 2, source + 4, &loc), 1);
    EXPECT_STREQ(text.getString(), "234");
    // The location given is that of the last character: the first moves back.
    SpecificLocation last = at(9, 10, 2);
    EXPECT_EQ(text.addRangeWithEndLoc(source + 5, source + 8, &last), 1);
    EXPECT_STREQ(text.getString(), "2345678");
    EXPECT_EQ(where(text, 3), "9:7+5");
    EXPECT_EQ(where(text, 6), "9:10+2");
    EXPECT_EQ(where(text, 2), "2:6+-1");
}

TEST_F(StrStoreExTest, AppendingWithPositions)
{
    StrStoreEx right;
    SpecificLocation a = at(4, 2), b = at(5, 1);
    right.addTextWithLoc("abc", &a);
    right.addTextWithLoc("de", &b);

    StrStoreEx empty;
    empty << right;
    EXPECT_STREQ(empty.getString(), "abcde");
    for (int i = 0; i < 5; ++i) EXPECT_EQ(where(empty, i), where(right, i)) << i;

    StrStoreEx left;
    SpecificLocation c = at(1, 1);
    left.addTextWithLoc("xy", &c);
    left << right;
    EXPECT_STREQ(left.getString(), "xyabcde");
    EXPECT_EQ(where(left, 1), "1:2+-1");
    EXPECT_EQ(where(left, 2), "4:2+-1");
    EXPECT_EQ(where(left, 4), "4:4+-1");
    EXPECT_EQ(where(left, 5), "5:1+-1");
    EXPECT_EQ(sink.number, 0);

    // Appending to itself doubles the text and its positions.
    StrStoreEx twice(right);
    twice << twice;
    EXPECT_STREQ(twice.getString(), "abcdeabcde");
    EXPECT_EQ(where(twice, 5), "4:2+-1");
    EXPECT_EQ(where(twice, 8), "5:1+-1");
}

TEST_F(StrStoreExTest, AppendedTextWithoutARecordAtItsStartDoesNotInheritTheLeftPosition)
{
    StrStoreEx right;
    right << "ab";
    SpecificLocation loc = at(8, 1);
    right.setLocation(&loc, 1);

    StrStoreEx left;
    SpecificLocation c = at(1, 1);
    left.addTextWithLoc("xy", &c);
    left << right;
    EXPECT_EQ(where(left, 2), "-1:-1+-1");
    EXPECT_EQ(where(left, 3), "8:1+-1");
}

TEST_F(StrStoreExTest, AppendingMixedRecordsDropsThemAndReports)
{
    StrStoreEx withRecords;
    SpecificLocation loc = at(1, 1);
    withRecords.addTextWithLoc("ab", &loc);
    StrStoreEx plain(StrStore("cd"));

    withRecords << plain;
    EXPECT_STREQ(withRecords.getString(), "abcd");
    EXPECT_EQ(withRecords.hasValidLocations(), 0);
    EXPECT_EQ(sink.number, 9806041);
    EXPECT_EQ(sinkText(), "StrStoreEx::operator<<: a STRSTOREEXLOCARRAY is FALSE (right is not)");

    StrStoreEx right;
    right.addTextWithLoc("ef", &loc);
    plain << right;
    EXPECT_STREQ(plain.getString(), "cdef");
    EXPECT_EQ(sinkText(), "StrStoreEx::operator<<: a STRSTOREEXLOCARRAY is FALSE (left is not)");

    sink.clear();
    StrStoreEx other(StrStore("gh"));
    plain << other;  // neither side has records
    EXPECT_STREQ(plain.getString(), "cdefgh");
    EXPECT_EQ(sink.number, 0);

    StrStoreEx nothing;
    withRecords << nothing;  // an empty right side changes nothing
    EXPECT_EQ(sink.number, 0);
}

TEST_F(StrStoreExTest, PlainTextOperationsDropRecordsInheritedOnesKeepThem)
{
    StrStoreEx text;
    SpecificLocation loc = at(2, 3);
    text.addTextWithLoc("ab", &loc);
    text << 'c';
    text.addString("d");
    EXPECT_EQ(text.hasValidLocations(), 1);
    EXPECT_EQ(where(text, 3), "2:6+-1");
    text << "e";
    EXPECT_STREQ(text.getString(), "abcde");
    EXPECT_EQ(text.hasValidLocations(), 0);

    StrStoreEx other;
    other.addTextWithLoc("ab", &loc);
    StrStore suffix("XY");
    StrStoreEx joined = other + suffix;
    EXPECT_STREQ(other.getString(), "abXY");
    EXPECT_STREQ(joined.getString(), "abXY");
    EXPECT_EQ(other.hasValidLocations(), 0);

    other.addTextWithLoc("z", &loc);
    other = "plain";
    EXPECT_STREQ(other.getString(), "plain");
    EXPECT_EQ(other.hasValidLocations(), 0);
}

TEST_F(StrStoreExTest, CutOutKeepsPositions)
{
    StrStoreEx text;
    SpecificLocation loc = at(6, 11);
    text.addTextWithLoc("abcdefgh", &loc);
    const char* s = text.getString();

    StrStoreEx half = text.getStringWithLoc(s + 4, nullptr);
    EXPECT_STREQ(half.getString(), "efgh");
    EXPECT_EQ(where(half, 0), "6:15+-1");
    EXPECT_EQ(where(half, 3), "6:18+-1");

    // Records inside the range move with their characters.
    StrStoreEx twoLines;
    SpecificLocation l1 = at(1, 1), l2 = at(2, 1);
    twoLines.addTextWithLoc("abc", &l1);
    twoLines.addTextWithLoc("def", &l2);
    StrStoreEx middle = twoLines.getStringWithLoc(twoLines.getString() + 1, twoLines.getString() + 4);
    EXPECT_STREQ(middle.getString(), "bcde");
    EXPECT_EQ(where(middle, 0), "1:2+-1");
    EXPECT_EQ(where(middle, 2), "2:1+-1");
    EXPECT_EQ(where(middle, 3), "2:2+-1");

    // An end just behind the last character is taken as the last character.
    StrStoreEx tail = text.getStringWithLoc(s + 6, s + 8);
    EXPECT_STREQ(tail.getString(), "gh");
    EXPECT_EQ(sink.number, 0);
}

TEST_F(StrStoreExTest, CutOutOfAnEmptyRange)
{
    StrStoreEx text;
    SpecificLocation loc = at(6, 11);
    text.addTextWithLoc("abcdefgh", &loc);
    const char* s = text.getString();

    StrStoreEx inside = text.getStringWithLoc(s + 3, s + 2);
    EXPECT_STREQ(inside.getString(), "");
    EXPECT_EQ(where(inside, 0), "6:13+-1");  // the character at the end pointer
    StrStoreEx atStart = text.getStringWithLoc(s, s - 1);
    EXPECT_STREQ(atStart.getString(), "");
    EXPECT_EQ(where(atStart, 0), "6:11+-1");
    EXPECT_EQ(sink.number, 0);
}

TEST_F(StrStoreExTest, CutOutErrors)
{
    StrStoreEx text;
    SpecificLocation loc = at(1, 1);
    text.addTextWithLoc("abcd", &loc);
    const char* s = text.getString();

    EXPECT_STREQ(text.getStringWithLoc(s + 3, s + 1).getString(), "");
    EXPECT_EQ(sink.number, 9806047);
    EXPECT_EQ(sinkText(), "StrStoreEx::getStringWithLoc(): end<(start-1)");

    EXPECT_STREQ(text.getStringWithLoc(s + 1, s + 5).getString(), "");
    EXPECT_EQ(sink.number, 9806046);
    EXPECT_EQ(sinkText(),
              "StrStoreEx::getStringWithLoc(): start and/or end not in string, "
              "start is bcd, string is abcd, stringlength is 4");
    sink.clear();
    EXPECT_STREQ(text.getStringWithLoc(nullptr, s + 1).getString(), "");
    EXPECT_EQ(sink.number, 9806046);

    StrStoreEx plain(StrStore("wxyz"));
    StrStoreEx none = plain.getStringWithLoc(plain.getString() + 2, nullptr);
    EXPECT_STREQ(none.getString(), "");
    EXPECT_EQ(none.hasValidLocations(), 0);
    EXPECT_EQ(sink.number, 9806048);
    EXPECT_EQ(sinkText(),
              "StrStoreEx::getStringWithLoc(): STRSTOREEXLOCARRAY is FALSE, "
              "start is yz, string is wxyz, stringlength is 4");
}

TEST_F(StrStoreExTest, CutOutFromTheStartTakesTheCursor)
{
    StrStoreEx text;
    SpecificLocation loc = at(1, 1);
    text.addTextWithLoc("abcd", &loc);
    text.setCursor(3);
    EXPECT_EQ(text.getStringWithLoc(text.getString(), nullptr).getCursor(), 3);
    EXPECT_EQ(text.getStringWithLoc(text.getString() + 1, nullptr).getCursor(), 0);
}

TEST_F(StrStoreExTest, RemoveLeadingKeepsPositions)
{
    StrStoreEx text;
    SpecificLocation l1 = at(1, 1), l2 = at(2, 1);
    text.addTextWithLoc("abc", &l1);
    text.addTextWithLoc("def", &l2);
    text.getFlags().setValue(0, 7, 1, 0);
    EXPECT_EQ(text.removeLeading(2), 1);
    EXPECT_STREQ(text.getString(), "cdef");
    EXPECT_EQ(where(text, 0), "1:3+-1");
    EXPECT_EQ(where(text, 1), "2:1+-1");
    EXPECT_EQ(text.getFlags().getValue(0), 7);

    StrStoreEx plain(StrStore("abc"));
    EXPECT_EQ(plain.removeLeading(1), 0);  // a failed cut leaves the text
    EXPECT_STREQ(plain.getString(), "abc");
}

TEST_F(StrStoreExTest, ReplaceSectionsKeepsThePositionsAroundThem)
{
    // "ab<%x%>cd": a server-side block on line 5, then 'd' on line 6.
    StrStoreEx text;
    SpecificLocation l5 = at(5, 1), l6 = at(6, 1);
    text.addTextWithLoc("ab<%x%>c", &l5);
    text.addTextWithLoc("d", &l6);
    EXPECT_EQ(text.replaceSections("<%", "%>", "SSI", 1), 1);
    EXPECT_STREQ(text.getString(), "abSSIcd");
    EXPECT_EQ(where(text, 1), "5:2+-1");
    EXPECT_EQ(where(text, 2), "5:3+-1");
    EXPECT_EQ(where(text, 3), "1:-1+-1");  // inside the replacement: no real position
    EXPECT_EQ(where(text, 5), "5:8+-1");   // 'c' keeps its old position
    EXPECT_EQ(where(text, 6), "6:1+-1");   // the record behind the section moved with it

    StrStoreEx two;
    two.addTextWithLoc("<%a%>x<%bb%>y", &l5);
    EXPECT_EQ(two.replaceSections("<%", "%>", "S", 1), 2);
    EXPECT_STREQ(two.getString(), "SxSy");
    EXPECT_EQ(where(two, 1), "5:6+-1");
    EXPECT_EQ(where(two, 3), "5:13+-1");
}

TEST_F(StrStoreExTest, ReplaceSectionsFlagsAndRefusals)
{
    StrStoreEx plain(StrStore("a<%x%>b"));
    EXPECT_EQ(plain.replaceSections("<%", "%>", "S", 1), 1);
    EXPECT_STREQ(plain.getString(), "a<%x%>b");

    SpecificLocation loc = at(1, 1);
    StrStoreEx empty;
    empty.addTextWithLoc("<%%>a<%x%>", &loc);
    EXPECT_EQ(empty.replaceSections("<%", "%>", "S", 3), 1);
    EXPECT_STREQ(empty.getString(), "<%%>aS");

    StrStoreEx xml;
    xml.addTextWithLoc("<?xml v?><?php p?>", &loc);
    EXPECT_EQ(xml.replaceSections("<?", "?>", "P", 5), 1);
    EXPECT_STREQ(xml.getString(), "<?xml v?>P");

    StrStoreEx open;
    open.addTextWithLoc("a<%b", &loc);
    EXPECT_EQ(open.replaceSections("<%", "%>", "S", 1), 0);
    EXPECT_STREQ(open.getString(), "a<%b");
    EXPECT_EQ(open.replaceSections(nullptr, "%>", "S", 1), 0);
    EXPECT_EQ(open.replaceSections("", "%>", "S", 1), 0);
    EXPECT_EQ(open.replaceSections("<%", "%>", nullptr, 1), 0);

    // An empty replacement leaves the following text its own positions.
    StrStoreEx removed;
    removed.addTextWithLoc("a<%b%>cd", &loc);
    EXPECT_EQ(removed.replaceSections("<%", "%>", "", 1), 1);
    EXPECT_STREQ(removed.getString(), "acd");
    EXPECT_EQ(where(removed, 1), "1:7+-1");
    EXPECT_EQ(where(removed, 2), "1:8+-1");
}

TEST_F(StrStoreExTest, CopiesAreDeep)
{
    StrStoreEx source;
    SpecificLocation l1 = at(1, 1), l2 = at(2, 1);
    source.addTextWithLoc("abc", &l1);
    source.addTextWithLoc("def", &l2);
    source.setCursor(2);
    source.getFlags().setValue(1, 9, 1, 0);
    source.setExtraString(0, "value");

    StrStoreEx copy(source);
    source.clearLocations(1);
    EXPECT_STREQ(copy.getString(), "abcdef");
    EXPECT_EQ(where(copy, 4), "2:2+-1");
    EXPECT_EQ(copy.getCursor(), 2);
    EXPECT_EQ(copy.getFlags().getValue(1), 9);
    EXPECT_EQ(copy.getExtraString(0), nullptr);

    StrStoreEx assigned;
    assigned.setExtraString(3, "old");
    assigned = copy;
    EXPECT_STREQ(assigned.getString(), "abcdef");
    EXPECT_EQ(where(assigned, 1), "1:2+-1");
    EXPECT_EQ(where(assigned, 3), "2:1+-1");
    EXPECT_EQ(assigned.getCursor(), 2);
    EXPECT_EQ(assigned.getExtraString(3), nullptr);
}

TEST_F(StrStoreExTest, ResetAndSetString)
{
    StrStoreEx text;
    SpecificLocation loc = at(1, 1);
    text.addTextWithLoc("abc", &loc);
    text.setCursor(1);
    text.getFlags().setValue(0, 1, 1, 0);
    text.setExtraString(0, "v");

    EXPECT_EQ(text.reset(0), 1);
    EXPECT_STREQ(text.getString(), "");
    EXPECT_EQ(text.getCursor(), 0);
    EXPECT_EQ(text.getCursorBlock().getValue(1), -1);
    EXPECT_EQ(text.hasValidLocations(), 0);
    EXPECT_EQ(text.getFlags().getValue(0), 1);
    ASSERT_NE(text.getExtraString(0), nullptr);

    EXPECT_EQ(text.setString("new", 1), 1);
    EXPECT_STREQ(text.getString(), "new");
    EXPECT_EQ(text.getFlags().getCount(), 0);
    EXPECT_EQ(text.getExtraString(0), nullptr);

    // The text may come from the string itself.
    text.setString(text.getString() + 1, 0);
    EXPECT_STREQ(text.getString(), "ew");
}

TEST_F(StrStoreExTest, SubString)
{
    StrStoreEx text;
    SpecificLocation loc = at(1, 1);
    text.addTextWithLoc("abcdef", &loc);
    StrStoreEx sub = text.getSubString(2, 3, 0);
    EXPECT_STREQ(sub.getString(), "cde");
    EXPECT_EQ(sub.hasValidLocations(), 0);
    EXPECT_STREQ(text.getSubString(-4, 2, 1).getString(), "ab");
    EXPECT_STREQ(text.getSubString(3, -1, 0).getString(), "def");
    EXPECT_STREQ(text.getSubString(4, 50, 0).getString(), "ef");
    EXPECT_STREQ(text.getSubString(9, 1, 0).getString(), "");
}

TEST_F(StrStoreExTest, CursorAndCharacters)
{
    StrStoreEx text(StrStore("  a \t b"));
    EXPECT_EQ(text.setCursor(8), 0);
    EXPECT_EQ(text.setCursor(-1), 0);
    EXPECT_EQ(text.setCursor(7), 1);
    EXPECT_EQ(text.setCursor(0), 1);
    EXPECT_EQ(text.getNextChar(), 'a');
    EXPECT_EQ(text.getCursor(), 3);
    text.getCursorBlock()[1] = 3;
    EXPECT_EQ(text.getNextChar(), 'b');
    EXPECT_EQ(text.getNextChar(), 0);
    EXPECT_EQ(text.getCursor(), 7);
    EXPECT_EQ(text.restoreCursor(), 1);
    EXPECT_EQ(text.getCursor(), 3);
    text.skipWhitespace();
    EXPECT_EQ(text.getCursor(), 6);

    // A restored cursor that was never saved reads from the start.
    StrStoreEx other(StrStore("xy"));
    other.restoreCursor();
    EXPECT_EQ(other.getNextChar(), 'x');
}

TEST_F(StrStoreExTest, ReadLineKnowsEveryLineEnd)
{
    StrStoreEx text(StrStore("one\r\ntwo\r\n"));
    StrStore line("stale");
    EXPECT_EQ(text.readLine(line), 1);
    EXPECT_STREQ(line.getString(), "one");
    EXPECT_EQ(text.readLine(line), 1);
    EXPECT_STREQ(line.getString(), "two");
    EXPECT_EQ(text.readLine(line), 0);
    EXPECT_STREQ(line.getString(), "");

    StrStoreEx mixed(StrStore("a\rb\n\rc"));
    const char* expected[] = {"a", "b", "", "c"};
    for (const char* e : expected) {
        EXPECT_EQ(mixed.readLine(line), 1);
        EXPECT_STREQ(line.getString(), e);
    }
    EXPECT_EQ(mixed.readLine(line), 0);

    StrStoreEx empty;
    EXPECT_EQ(empty.readLine(line), 0);
}

TEST_F(StrStoreExTest, ExtraStrings)
{
    StrStoreEx text;
    EXPECT_EQ(text.setExtraString(2, "two"), 0);
    EXPECT_EQ(text.getExtraString(0), nullptr);
    ASSERT_NE(text.getExtraString(2), nullptr);
    EXPECT_STREQ(text.getExtraString(2)->getString(), "two");
    EXPECT_EQ(text.setExtraString(2, "again"), 0);
    EXPECT_STREQ(text.getExtraString(2)->getString(), "again");
    EXPECT_EQ(text.setExtraString(-1, "x"), -1);

    EXPECT_EQ(deleteStrStoreEx(nullptr), 1);
    EXPECT_EQ(deleteStrStoreEx(new StrStoreEx(text)), 1);
}

TEST_F(StrStoreExTest, SetLocationReplacesAndGrows)
{
    StrStoreEx text(StrStore("abcdef"));
    SpecificLocation a = at(1, 1), b = at(9, 9);
    EXPECT_EQ(text.setLocation(&a, 0), 1);
    EXPECT_EQ(text.hasValidLocations(), 1);
    EXPECT_EQ(text.setLocation(&b, 0), 1);
    EXPECT_EQ(where(text, 2), "9:11+-1");
    EXPECT_EQ(text.setLocation(&a, 500), 1);
    EXPECT_EQ(text.setLocation(nullptr, 1), 0);
    EXPECT_EQ(text.reserveLocations(1000), 1);
    EXPECT_EQ(text.clearLocations(0), 1);
    EXPECT_EQ(text.hasValidLocations(), 0);
}

// Records may be set in any order and replaced; each character still takes its place from
// the nearest record before it, also in copies, cut-outs and appended texts.
TEST_F(StrStoreExTest, RecordsSetInAnyOrderKeepTheirPlaces)
{
    StrStoreEx text(StrStore("abcdefghij"));
    SpecificLocation a = at(1, 1), b = at(2, 4), c = at(3, 7), d = at(4, 1);
    ASSERT_EQ(text.setLocation(&c, 6), 1);
    ASSERT_EQ(text.setLocation(&a, 0), 1);
    ASSERT_EQ(text.setLocation(&d, 3), 1);
    ASSERT_EQ(text.setLocation(&b, 3), 1);  // replaces d
    EXPECT_EQ(where(text, 2), "1:3+-1");
    EXPECT_EQ(where(text, 5), "2:6+-1");
    EXPECT_EQ(where(text, 9), "3:10+-1");
    EXPECT_EQ(where(text, 4, 2), "2:5+2");  // the run ends before the record on line 3
    EXPECT_EQ(text.setLocation(&a, -1), 0);

    StrStoreEx copy(text);
    EXPECT_EQ(where(copy, 5), "2:6+-1");
    StrStoreEx cut = text.getStringWithLoc(text.getString() + 2, text.getString() + 7);
    EXPECT_STREQ(cut.getString(), "cdefgh");
    EXPECT_EQ(where(cut, 0), "1:3+-1");
    EXPECT_EQ(where(cut, 1), "2:4+-1");
    EXPECT_EQ(where(cut, 5), "3:8+-1");

    StrStoreEx joined;
    ASSERT_EQ(joined.addTextWithLoc("xy", &d), 1);
    joined << cut;
    EXPECT_STREQ(joined.getString(), "xycdefgh");
    EXPECT_EQ(where(joined, 1), "4:2+-1");
    EXPECT_EQ(where(joined, 3), "2:4+-1");
    EXPECT_EQ(where(joined, 7), "3:8+-1");
    EXPECT_EQ(sink.number, 0);
}

// Marking the place of a character with what it has already (as the tag reader does where
// words begin) changes no position and no run length, wherever it is marked.
TEST_F(StrStoreExTest, MarkingAPlaceItAlreadyHasChangesNothing)
{
    StrStoreEx text;
    SpecificLocation one = at(1, 4, 12), two = at(2, 1), three = at(3, 5);
    text.addTextWithLoc("abcdef ", &one);
    text.addTextWithLoc("ghij ", &two);
    text.addTextWithLoc("klm", &three);
    std::string before;
    for (int i = 0; i < text.getStringLength(); ++i)
        before += where(text, i, 0) + " " + where(text, i, 1) + " " + where(text, i, 2) + "|";
    for (int i : {3, 9, 5, 1, 14}) {
        SpecificLocation same = text.getLocation(i, 0);
        ASSERT_EQ(text.setLocation(&same, i), 1);
    }
    std::string after;
    for (int i = 0; i < text.getStringLength(); ++i)
        after += where(text, i, 0) + " " + where(text, i, 1) + " " + where(text, i, 2) + "|";
    EXPECT_EQ(after, before);
    StrStoreEx cut = text.getStringWithLoc(text.getString() + 2, text.getString() + 10);
    EXPECT_EQ(where(cut, 0, 2), "1:6+5");
    EXPECT_EQ(where(cut, 6, 1), "2:2+3");
    EXPECT_EQ(sink.number, 0);
}

// Assigning a cut in place gives exactly what assigning the cut made by getStringWithLoc
// gives: text, positions, run lengths, cursor block, flags, and the errors reported.
TEST_F(StrStoreExTest, AssigningACutInPlaceEqualsAssigningTheCut)
{
    StrStoreEx source;
    SpecificLocation a = at(3, 5, 8), b = at(4, 1), c = at(7, 2, 40), d = at(7, 30);
    source.addTextWithLoc("<p class", &a);
    source.addTextWithLoc(" ", &b);
    source.addTextWithLoc("=\"x y\" title='a long value here'", &c);
    source.addTextWithLoc(" end ", &d);
    source.setCursor(4);
    StrStoreEx plain(StrStore("no places"));
    // One record for the whole text (how most tokens come), one without a column, one near
    // the line start (the moved column cuts the length), and many records.
    StrStoreEx single, noColumn, shortRun, many;
    SpecificLocation s1 = at(2, 3, 10), s2 = at(5, -1, 4), s3 = at(6, 1, 3);
    single.addTextWithLoc("a=\"1\" b='two words' c=three-and-more-than-thirty-two-chars", &s1);
    noColumn.addTextWithLoc("x y z w", &s2);
    shortRun.addTextWithLoc("abcdefg", &s3);
    for (int i = 0; i < 12; ++i) {
        SpecificLocation piece = at(10 + i, 2 * i + 1, 3);
        many.addTextWithLoc(i % 2 ? "pq " : "r", &piece);
    }
    const int length = source.getStringLength();

    auto prefilled = [](StrStoreEx& t) {
        SpecificLocation p = at(9, 9);
        t.addTextWithLoc("something there before, longer than the inline room", &p);
        t.setExtraString(0, "extra");
        t.getFlags().setValue(2, 7, 1, 0);
        t.getCursorBlock()[5] = 1;  // the error slot
        t.setCursor(3);
    };
    auto describe = [](const StrStoreEx& t) {
        std::string out = std::string(t.getString()) + "|" + std::to_string(t.getCapacity()) + "|" +
                          std::to_string(t.hasValidLocations()) + "|";
        for (int i = 0; i < t.getCursorBlock().getCount(); ++i)
            out += std::to_string(t.getCursorBlock().getValue(i)) + ",";
        out += std::to_string(t.getCursorBlock().getErrorSlot()) + "|" +
               std::to_string(t.getFlags().getCount()) + "|" +
               std::to_string(t.getExtraString(0) != nullptr) + "|";
        if (t.hasValidLocations())
            for (int i = 0; i <= t.getStringLength(); ++i)
                for (int mode = 0; mode <= 3; ++mode) out += where(t, i, mode) + " ";
        return out;
    };

    std::vector<std::pair<int, int>> cuts = {{0, length - 1},
                                             {0, 0},
                                             {3, 2},
                                             {0, -1},
                                             {5, 20},
                                             {8, 8},
                                             {9, 40},
                                             {length - 1, length - 1},
                                             {length, length - 1},
                                             {12, length}};
    for (int first = 0; first < length; first += 3)
        for (int last = first - 1; last < length; last += 5) cuts.emplace_back(first, last);
    // Targets with extras, with only text, records and cursor, and new ones.
    auto placedOnly = [](StrStoreEx& t) {
        SpecificLocation p = at(9, 9);
        t.addTextWithLoc("before", &p);
        SpecificLocation q = at(10, 1);
        t.setLocation(&q, 3);
        t.setCursor(2);
    };
    auto fresh = [](StrStoreEx&) {};
    for (const auto& [first, last] : cuts) {
        for (const StrStoreEx* from : {&source, &plain, &single, &noColumn, &shortRun, &many}) {
            const int fromLength = from->getStringLength();
            if (from != &source && (first > fromLength || last > fromLength)) continue;
            for (int kind = 0; kind < 3; ++kind) {
                const char* text = from->getString();
                StrStoreEx assigned, inPlace;
                auto fill = kind == 0 ? +prefilled : kind == 1 ? +placedOnly : +fresh;
                fill(assigned);
                fill(inPlace);
                sink.clear();
                assigned = from->getStringWithLoc(text + first, text + last);
                const int numberAssigned = sink.number;
                sink.clear();
                inPlace.assignRangeWithLoc(*from, text + first, text + last);
                EXPECT_EQ(sink.number, numberAssigned) << first << ".." << last << " " << kind;
                EXPECT_EQ(describe(inPlace), describe(assigned)) << first << ".." << last << " " << kind;
            }
        }
    }
    // A null start, and a null end (to the last character).
    StrStoreEx assigned, inPlace;
    assigned = source.getStringWithLoc(nullptr, source.getString() + 3);
    inPlace.assignRangeWithLoc(source, nullptr, source.getString() + 3);
    EXPECT_EQ(describe(inPlace), describe(assigned));
    assigned = source.getStringWithLoc(source.getString() + 6, nullptr);
    inPlace.assignRangeWithLoc(source, source.getString() + 6, nullptr);
    EXPECT_EQ(describe(inPlace), describe(assigned));
    // A cut of the text itself.
    StrStoreEx self(source), selfAssigned(source);
    selfAssigned = selfAssigned.getStringWithLoc(selfAssigned.getString() + 2, selfAssigned.getString() + 9);
    self.assignRangeWithLoc(self, self.getString() + 2, self.getString() + 9);
    EXPECT_EQ(describe(self), describe(selfAssigned));
    sink.clear();
}

TEST_F(StrStoreExTest, CutsInPlaceStopAtATerminatorWrittenIntoTheText)
{
    // Words are cut a word of bytes at a time: a terminator among the characters cut ends
    // the copy where a copy through a text ends, wherever it lies in a word, and nothing
    // behind the cut counts. Sources short (inline) and long, cuts of every length to 33.
    for (int sourceLength : {20, 31, 90}) {
        StrStoreEx source;
        SpecificLocation p = at(4, 2, 7);
        std::string text;
        for (int i = 0; i < sourceLength; ++i) text += static_cast<char>('a' + i % 26);
        source.addTextWithLoc(text.c_str(), &p);
        for (int zero : {-1, 0, 5, 7, 8, 9, 16, 19}) {
            if (zero >= sourceLength) continue;
            if (zero >= 0) source.getString()[zero] = '\0';
            const char* chars = source.getString();
            for (int first = 0; first < sourceLength; ++first)
                for (int last = first; last < sourceLength && last <= first + 33; ++last) {
                    StrStoreEx assigned, inPlace;
                    assigned = source.getStringWithLoc(chars + first, chars + last);
                    ASSERT_EQ(inPlace.assignRangeWithLoc(source, chars + first, chars + last), 1);
                    ASSERT_EQ(inPlace.getStringLength(), assigned.getStringLength())
                        << sourceLength << " " << zero << " " << first << ".." << last;
                    EXPECT_STREQ(inPlace.getString(), assigned.getString());
                    EXPECT_EQ(where(inPlace, 0, 0), where(assigned, 0, 0));
                }
            if (zero >= 0) source.getString()[zero] = static_cast<char>('a' + zero % 26);
        }
    }
}

// The checked cut (the tag parser's words) gives what the general cut followed by a cursor
// of 0 gives, for sources of one record, of several, without columns and with a cursor of
// their own; it leaves a target with extras, or a source without valid records, untouched.
TEST_F(StrStoreExTest, CheckedCutIsTheGeneralCutWithTheCursorAtZero)
{
    auto describe = [](const StrStoreEx& t) {
        std::string out = std::string(t.getString()) + "|" + std::to_string(t.getCursor()) + "|" +
                          std::to_string(t.hasValidLocations()) + "|" +
                          std::to_string(t.getFlags().getCount()) + "|";
        for (int i = 0; i <= t.getStringLength(); ++i)
            for (int mode = 0; mode <= 3; ++mode) out += where(t, i, mode) + " ";
        return out;
    };
    StrStoreEx oneRecord, severalLines, noColumn, withCursor;
    SpecificLocation p = at(3, 7);
    oneRecord.addTextWithLoc("img src=\"a.gif\" alt=x", &p);
    for (int i = 0; i < 4; ++i) {
        SpecificLocation piece = at(10 + i, i == 0 ? 4 : 1, i == 2 ? 3 : -1);
        severalLines.addTextWithLoc(i % 2 ? "width=\"1\" " : "td\nalign", &piece);
    }
    SpecificLocation q = at(5, -1);
    noColumn.addTextWithLoc("p class=a", &q);
    withCursor.addTextWithLoc("li value=3", &p);
    withCursor.setCursor(4);
    for (const StrStoreEx* from : {&oneRecord, &severalLines, &noColumn, &withCursor}) {
        const int length = from->getStringLength();
        for (int first = 0; first < length; ++first)
            for (int last = first; last < length; ++last)
                for (int used = 0; used < 2; ++used) {
                    StrStoreEx expected, cut;
                    if (used) {
                        // A target that held a placed text of several records before.
                        SpecificLocation r = at(1, 1);
                        for (StrStoreEx* t : {&expected, &cut}) {
                            t->addTextWithLoc("earlier", &r);
                            t->setLocation(&q, 3);
                            t->setCursor(2);
                        }
                    }
                    const char* text = from->getString();
                    expected.assignRangeWithLoc(*from, text + first, text + last);
                    expected.setCursor(0);
                    ASSERT_TRUE(cut.cutCheckedWithLoc(*from, first, last));
                    EXPECT_EQ(describe(cut), describe(expected)) << first << ".." << last;
                }
    }

    StrStoreEx withExtras;
    withExtras.addTextWithLoc("kept", &p);
    withExtras.setExtraString(0, "extra");
    const std::string before = describe(withExtras);
    EXPECT_FALSE(withExtras.cutCheckedWithLoc(oneRecord, 0, 2));
    EXPECT_EQ(describe(withExtras), before);

    StrStoreEx unplaced, target;
    unplaced.setString("plain words", 1);
    target.addTextWithLoc("kept", &p);
    const std::string targetBefore = describe(target);
    EXPECT_FALSE(target.cutCheckedWithLoc(unplaced, 0, 4));
    EXPECT_EQ(describe(target), targetBefore);
}

// A text whose flags are in use (the tokenizer's token) keeps its cursor and records flag
// as they are until its cursor block is asked for; the block then holds them, and from then
// on what is written into it is the text's cursor. Copies, resets and restoring the cursor
// see the same values either way.
TEST_F(StrStoreExTest, FlagsInUseLeaveTheCursorToTheBlockOnlyOnceItIsAskedFor)
{
    SpecificLocation loc = at(2, 1);
    StrStoreEx text;
    ASSERT_EQ(text.getFlags().setValue(0, 7, 1, 0), 1);
    text.addTextWithLoc("abcdef", &loc);
    text.setCursor(3);
    EXPECT_EQ(text.getCursor(), 3);
    EXPECT_EQ(text.hasValidLocations(), 1);
    StrStoreEx copy(text);
    EXPECT_EQ(copy.getCursor(), 3);
    EXPECT_EQ(copy.getFlags().getValue(0), 7);
    EXPECT_EQ(where(copy, 1, 0), where(text, 1, 0));
    text.restoreCursor();
    EXPECT_EQ(text.getCursor(), -1);
    text.setCursor(3);

    IntStore& block = text.getCursorBlock();
    EXPECT_EQ(block.getCount(), 3);
    EXPECT_EQ(block.getValue(0), 3);
    EXPECT_EQ(block.getValue(1), -1);
    EXPECT_EQ(block.getValue(STRSTOREEXLOCARRAY), 1);
    block[0] = 5;
    block[1] = 2;
    EXPECT_EQ(text.getCursor(), 5);
    StrStoreEx second(text);
    EXPECT_EQ(second.getCursorBlock().getValue(1), 2);
    text.restoreCursor();
    EXPECT_EQ(text.getCursor(), 2);

    text.reset(0);
    EXPECT_EQ(text.getCursor(), 0);
    EXPECT_EQ(text.hasValidLocations(), 0);
    EXPECT_EQ(text.getFlags().getValue(0), 7);
    copy.reset(0);
    EXPECT_EQ(copy.getCursor(), 0);
    EXPECT_EQ(copy.hasValidLocations(), 0);
    EXPECT_EQ(copy.getCursorBlock().getValue(1), -1);
    text.reset(1);
    EXPECT_EQ(text.getFlags().getCount(), 0);
}

// The cursor block is one with the cursor and the records flag, whether a text has used the
// block before or not, and copies and assignments carry what was written into it.
TEST_F(StrStoreExTest, CursorBlockAndFlagsAreTheTextsOwn)
{
    SpecificLocation loc = at(2, 1);
    StrStoreEx text;
    text.addTextWithLoc("abcdef", &loc);
    text.setCursor(2);
    const StrStoreEx& constant = text;
    EXPECT_EQ(constant.getFlags().getCount(), 0);
    EXPECT_EQ(constant.getCursorBlock().getValue(0), 2);
    EXPECT_EQ(constant.getCursorBlock().getValue(STRSTOREEXLOCARRAY), 1);
    EXPECT_EQ(text.getCursorBlock().getCapacity(), 3);

    text.getCursorBlock()[0] = 4;
    EXPECT_EQ(text.getCursor(), 4);
    EXPECT_EQ(text.getNextChar(), 'e');
    EXPECT_EQ(text.getCursorBlock().getValue(0), 5);
    text.getCursorBlock()[1] = 1;
    text.getFlags().setValue(1, 6, 1, 0);

    StrStoreEx copy(text);
    StrStoreEx assigned;
    assigned = text;
    for (const StrStoreEx* t : {&copy, &assigned}) {
        EXPECT_EQ(t->getCursor(), 5);
        EXPECT_EQ(t->getCursorBlock().getValue(1), 1);
        EXPECT_EQ(t->getFlags().getValue(1), 6);
        EXPECT_EQ(where(*t, 3), "2:4+-1");
    }
    // Assigning a text that never used its block gives the fresh block, and no flags.
    assigned = StrStoreEx(StrStore("xy"));
    EXPECT_EQ(assigned.getCursorBlock().getValue(1), -1);
    EXPECT_EQ(assigned.getFlags().getCount(), 0);
    assigned.restoreCursor();
    EXPECT_EQ(assigned.getCursor(), -1);

    // A records flag written through the block is the text's.
    text.getCursorBlock()[STRSTOREEXLOCARRAY] = 0;
    EXPECT_EQ(text.hasValidLocations(), 0);
    text.reset(0);
    EXPECT_EQ(text.getCursor(), 0);
    EXPECT_EQ(text.getCursorBlock().getValue(1), -1);
    EXPECT_EQ(text.getFlags().getValue(1), 6);
    text.reset(1);
    EXPECT_EQ(text.getFlags().getCount(), 0);

    // Flags of any value survive copies.
    StrStoreEx large, small;
    large.getFlags().setValue(0, 1000, 1, 0);
    small.getFlags().setValue(2, -5, 1, 0);
    StrStoreEx largeCopy(large), smallCopy(small);
    EXPECT_EQ(largeCopy.getFlags().getValue(0), 1000);
    EXPECT_EQ(smallCopy.getFlags().getCount(), 3);
    EXPECT_EQ(smallCopy.getFlags().getValue(0), 0);
    EXPECT_EQ(smallCopy.getFlags().getValue(2), -5);
    largeCopy = smallCopy;
    EXPECT_EQ(largeCopy.getFlags().getValue(2), -5);
    // As with any store assigned, the room already there stays.
    smallCopy = StrStoreEx();
    EXPECT_EQ(smallCopy.getFlags().getCount(), 0);
    EXPECT_EQ(smallCopy.getFlags().getCapacity(), 3);
}

// Records go from none to one to many and back as the text is built, copied, cut and its
// sections replaced; every position stays what a plain list of records gives.
TEST_F(StrStoreExTest, RecordsKeptWhateverTheirNumber)
{
    StrStoreEx text;
    std::vector<std::string> expected;
    for (int piece = 0; piece < 9; ++piece) {
        SpecificLocation loc = at(piece + 1, 3 * piece + 1);
        text.addTextWithLoc(piece % 3 == 1 ? "<%x%>" : "ab", &loc);
        EXPECT_EQ(
            where(text, text.getStringLength() - 1),
            std::to_string(piece + 1) + ":" + std::to_string(3 * piece + (piece % 3 == 1 ? 5 : 2)) + "+-1");
    }
    std::string all;
    for (int i = 0; i < text.getStringLength(); ++i) all += where(text, i) + " ";
    StrStoreEx copy(text);
    std::string copied;
    for (int i = 0; i < copy.getStringLength(); ++i) copied += where(copy, i) + " ";
    EXPECT_EQ(copied, all);

    // The three sections go: the records of the pieces around them stay.
    EXPECT_EQ(copy.replaceSections("<%", "%>", "", 1), 3);
    EXPECT_STREQ(copy.getString(), "abababababab");
    EXPECT_EQ(where(copy, 2), "3:7+-1");
    EXPECT_EQ(where(copy, 11), "9:26+-1");

    // A cut inside one piece holds one record; a cut of one piece of a section text too.
    StrStoreEx one = text.getStringWithLoc(text.getString() + 2, text.getString() + 4);
    EXPECT_STREQ(one.getString(), "<%x");
    EXPECT_EQ(where(one, 2), "2:6+-1");
    StrStoreEx section(one);
    EXPECT_EQ(section.replaceSections("<%", "x", "y", 1), 1);
    EXPECT_STREQ(section.getString(), "y");
    EXPECT_EQ(where(section, 0), "-1:-1+-1");
    EXPECT_EQ(where(section, 1), "1:-1+-1");

    // Two records down to one, and growing again.
    StrStoreEx shrunk;
    shrunk = text.getStringWithLoc(text.getString(), text.getString() + 6);
    EXPECT_EQ(shrunk.replaceSections("<%", "%>", "", 1), 1);
    EXPECT_STREQ(shrunk.getString(), "ab");
    EXPECT_EQ(where(shrunk, 1), "1:2+-1");
    SpecificLocation later = at(5, 5);
    shrunk.addTextWithLoc("cd", &later);
    EXPECT_EQ(where(shrunk, 1), "1:2+-1");
    EXPECT_EQ(where(shrunk, 3), "5:6+-1");
}

// Appending a known piece gives what adding the same range gives, also to a text whose
// plain text was emptied while its records stayed.
TEST_F(StrStoreExTest, AppendingAKnownPieceEqualsAddingItsRange)
{
    auto places = [](const StrStoreEx& t) {
        std::string out = std::string(t.getString()) + "|" + std::to_string(t.hasValidLocations()) + "|";
        for (int i = 0; i <= t.getStringLength(); ++i) out += where(t, i, 2) + " ";
        return out;
    };
    const char* pieces[] = {"<a href", " ", "=\"x\"", "",
                            "tail of the piece that is longer than the inline room"};
    for (int start = 0; start < 3; ++start) {
        StrStoreEx added, appended;
        for (StrStoreEx* t : {&added, &appended}) {
            if (start > 0) {
                SpecificLocation p = at(1, 1), q = at(2, 5);
                t->addTextWithLoc("abcdef", &p);
                t->setLocation(&q, 4);
                if (start == 2) t->StrStore::clear();  // the records stay behind the emptied text
            }
        }
        int column = 3;
        for (const char* piece : pieces) {
            SpecificLocation where = at(column, column * 2, 5);
            const int n = static_cast<int>(std::strlen(piece));
            EXPECT_EQ(added.addRangeWithLoc(piece, piece + n - 1, &where),
                      appended.appendWithLoc(piece, n, where));
            ++column;
        }
        EXPECT_EQ(places(appended), places(added)) << start;
    }
}

// Whether one place describes a text answers what asking every character's place answers.
TEST_F(StrStoreExTest, PlacesFollowTheFirstExactlyWhenEveryCharacterSaysSo)
{
    auto everyPlaceFollows = [](const StrStoreEx& t) {
        if (!t.hasValidLocations()) return 0;
        const SpecificLocation first = t.getLocation(0, 0);
        for (int i = 0; i <= t.getStringLength(); ++i) {
            SpecificLocation expected = first;
            if (expected.getColumn() != -1) expected.setColumn(expected.getColumn() + i);
            const SpecificLocation at = t.getLocation(i, 0);
            if (at.getLine() == -1 || at.getColumn() != expected.getColumn() ||
                at.getLength() != expected.getLength() || at.getLine() != expected.getLine() ||
                at.getSecondLine() != expected.getSecondLine() ||
                at.getExtraValue(1) != expected.getExtraValue(1))
                return 0;
        }
        return 1;
    };
    struct Piece {
        const char* text;
        int line, column, length;
    };
    const std::vector<std::vector<Piece>> cases = {
        {{"abc", 3, 4, 10}},                       // one record
        {{"abc", 3, 4, -1}, {"def", 3, 7, -1}},    // a second piece where the first puts it
        {{"abc", 3, 4, 10}, {"def", 3, 7, 7}},     // and with the length it gives
        {{"abc", 3, 4, 10}, {"def", 3, 7, 6}},     // another length
        {{"abc", 3, 4, -1}, {"def", 3, 9, -1}},    // a jump in the column
        {{"abc", 3, 4, -1}, {"def", 4, 7, -1}},    // another line
        {{"abc", 3, -1, -1}, {"def", 3, -1, -1}},  // no columns
        {{"ab", 2, 1, 2}, {"cd", 2, 3, -1}},       // the length runs out at the piece
        {{"", 1, 1, -1}},
    };
    for (size_t c = 0; c < cases.size(); ++c) {
        StrStoreEx text;
        for (const Piece& piece : cases[c]) {
            SpecificLocation where = at(piece.line, piece.column, piece.length);
            text.addTextWithLoc(piece.text, &where);
        }
        EXPECT_EQ(text.placesFollowFirst(), everyPlaceFollows(text)) << c;
    }
    // Without records, and without a record at the first character.
    StrStoreEx plain(StrStore("abc"));
    EXPECT_EQ(plain.placesFollowFirst(), 0);
    StrStoreEx late;
    late = "abcdef";
    SpecificLocation q = at(1, 1);
    late.setLocation(&q, 2);
    EXPECT_EQ(late.placesFollowFirst(), 0);
    EXPECT_EQ(everyPlaceFollows(late), 0);
}

// A cut behind the first character takes no flags: any flags leave the one plain place as
// the answer, while a moved cursor, a second record or no records give none.
TEST(StrStoreExPlainPlace, OfInnerCutIgnoresFlags)
{
    struct Case {
        int variant;
        int expected;
    };
    const Case cases[] = {{0, 1}, {1, 1}, {2, 1}, {3, 1}, {4, 0}, {5, 0}, {6, 0}};
    for (const Case& c : cases) {
        StrStoreEx text;
        const SpecificLocation first = at(3, 5);
        text.addTextWithLoc("abc", &first);
        if (c.variant == 1) text.getFlags().addValue(1, nullptr);
        if (c.variant == 2) text.getFlags().addValue(500, nullptr);  // too large to be kept small
        if (c.variant == 3) {
            for (int i = 0; i < 4; ++i) text.getFlags().addValue(i, nullptr);  // too many
        }
        if (c.variant == 4) text.setCursor(1);
        if (c.variant == 5) {
            const SpecificLocation later = at(4, 1);
            text.addTextWithLoc("d", &later);
        }
        if (c.variant == 6) text.setString("abc", 1);  // plain text: no records
        int line = 0, column = 0;
        EXPECT_EQ(text.plainPlaceOfInnerCut(&line, &column), c.expected) << c.variant;
        if (c.expected) {
            EXPECT_EQ(line, 3) << c.variant;
            EXPECT_EQ(column, 5) << c.variant;
        }
    }
}

// The place a cut of a text takes gives the same answer whether or not the flags are given.
TEST(StrStoreExPlainPlace, OfCutAnswersAsWithFlags)
{
    auto make = [](int variant) {
        StrStoreEx text;
        const SpecificLocation first = at(3, 5);
        text.addTextWithLoc("abc", &first);
        if (variant == 1) text.getFlags().addValue(1, nullptr);
        if (variant == 2) text.getFlags().addValue(500, nullptr);  // too large to be kept small
        if (variant == 3) {
            for (int i = 0; i < 4; ++i) text.getFlags().addValue(i, nullptr);  // too many
        }
        if (variant == 4) text.setCursor(1);
        if (variant == 5) {
            const SpecificLocation later = at(4, 1);
            text.addTextWithLoc("d", &later);
        }
        return text;
    };
    const int expected[] = {1, 1, 0, 0, 0, 0};
    for (int variant = 0; variant < 6; ++variant) {
        const StrStoreEx text = make(variant);
        int line = 0, column = 0, cutLine = 0, cutColumn = 0;
        StrStoreEx::SmallFlags flags;
        const int withFlags = text.plainSinglePlaceWithFlags(&line, &column, &flags);
        EXPECT_EQ(withFlags, expected[variant]) << variant;
        EXPECT_EQ(text.plainSinglePlaceOfCut(&cutLine, &cutColumn), withFlags) << variant;
        if (withFlags) {
            EXPECT_EQ(cutLine, 3);
            EXPECT_EQ(cutColumn, 5);
        }
    }
}
