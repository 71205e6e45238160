// The caret, tracked positions, the four primitives and the tab rules.
#include "memo_test_util.h"

#include "components/editor/buffer/zcstring_funcs.h"
#include "platform/classes/sysutils.h"

#include <gtest/gtest.h>

TEST(MemoEdit, InsertBeyondTheLineEndPadsWithBlanks)
{
    auto m = makeMemo("abc");
    m->JumpTo(10, 0);
    EXPECT_TRUE(m->Insert(U"x"));
    EXPECT_EQ(line(*m, 0), "abc       x");
    EXPECT_EQ(m->GetCurChar(), 10);
}

TEST(MemoEdit, InsertIntoAnEmptyBufferCreatesLineZero)
{
    auto m = makeMemo();
    EXPECT_EQ(m->GetStrCount(), 0);
    m->Insert(U"hi");
    EXPECT_EQ(m->GetStrCount(), 1);
    EXPECT_EQ(text(*m), "hi");
}

TEST(MemoEdit, DeleteRightToTheEndNeverJoins)
{
    auto m = makeMemo("abcdef\nnext");
    m->JumpTo(2, 0);
    m->DeleteRight(MaxInt);
    EXPECT_EQ(text(*m), "ab\nnext");
    m->DeleteRight(MaxInt);  // at the end: nothing
    EXPECT_EQ(text(*m), "ab\nnext");
}

TEST(MemoEdit, JoinLinesFillsTheGapOnlyBeyondTheEnd)
{
    auto m = makeMemo("ab\ncd");
    m->JumpTo(1, 0);
    m->JoinLines();
    EXPECT_EQ(text(*m), "ab\ncd");
    m->JumpTo(4, 0);
    m->JoinLines();
    EXPECT_EQ(text(*m), "ab  cd");
}

TEST(MemoEdit, BreakAtColumnZeroMovesBookmarkAndLineStyle)
{
    auto m = makeMemo("zero\none\ntwo");
    m->JumpTo(0, 1);
    m->SetBookmark(3);
    m->SetLineTextStyle(1, 14);
    m->BreakLine();
    EXPECT_EQ(text(*m), "zero\n\none\ntwo");
    EXPECT_EQ(m->FGetBookmark(2), 3);
    EXPECT_EQ(m->GetLineTextStyle(2), 14);
    EXPECT_EQ(m->GetLineTextStyle(1), 0);
}

TEST(MemoEdit, BlockCornersFollowInsertionsLikeTheText)
{
    for (auto [caret, start, end] : {std::tuple{2, 4, 7}, std::tuple{5, 2, 5}}) {
        auto m = makeMemo("0123456789");
        m->SetSelection(stStreamSel, 2, 0, 5, 0);
        m->KeepSelection = 1;
        m->JumpTo(caret, 0);
        m->Insert(U"xy");
        m->KeepSelection = 0;
        EXPECT_EQ(m->BlockStart->Column, start) << "caret " << caret;
        EXPECT_EQ(m->BlockEnd->Column, end) << "caret " << caret;
    }
    auto m = makeMemo("0123456789\nabc");
    m->SetOptions(m->GetOptions() | OptionBit(soPersistentBlocks));
    m->SetSelection(stBlockSel, 2, 0, 5, 1);
    m->JumpTo(0, 0);
    m->Insert(U"xy");
    m->BreakLine();
    EXPECT_EQ(m->GetSelectionRect(), (TMemoRect{2, 0, 5, 1}));
}

TEST(MemoEdit, LeavingAnEditedLineDropsItsTrailingBlanksUndoably)
{
    auto m = makeMemo("keep   \nnext");
    m->JumpTo(0, 0);
    m->CursorDown();  // never edited: blanks stay
    EXPECT_EQ(line(*m, 0), "keep   ");
    m->JumpTo(4, 0);
    m->Insert(U"s");
    m->CursorDown();
    EXPECT_EQ(line(*m, 0), "keeps");
    m->Undo();
    EXPECT_EQ(line(*m, 0), "keeps   ");
    m->KeepTrailingBlanks = true;
    m->JumpTo(5, 0);
    m->CursorDown();
    EXPECT_EQ(line(*m, 0), "keeps   ");
}

TEST(MemoEdit, NavigateStopsOnTheLastLineUnlessBeyondFileEnd)
{
    auto m = makeMemo("a\nb\nc");
    m->Navigate(100, 0);
    EXPECT_EQ(m->GetCurLine(), 2);
    m->SetOptions(m->GetOptions() | OptionBit(soBeyondFileEnd));
    m->Navigate(5, 0);
    EXPECT_EQ(m->GetCurLine(), 7);
    m->SetOptions(m->GetOptions() & ~OptionBit(soBeyondFileEnd));
    EXPECT_EQ(m->GetCaretPoint(), (TMemoPoint{1, 2}));
    m->Navigate(-MaxInt, -MaxInt);
    EXPECT_EQ(m->GetCaretPoint(), (TMemoPoint{0, 0}));
}

TEST(MemoEdit, LimitEolKeepsTheCaretInsideTheLine)
{
    auto m = makeMemo("abc\nlonger line", DefaultStringsOptions | OptionBit(soLimitEOL));
    m->JumpTo(8, 1);
    m->CursorUp();
    EXPECT_EQ(m->GetCaretPoint(), (TMemoPoint{3, 0}));
    m->CursorRight();
    EXPECT_EQ(m->GetCaretPoint(), (TMemoPoint{0, 1}));
}

// ---- tabs ------------------------------------------------------------------------------------

TEST(MemoTabs, ExpansionFollowsTheStops)
{
    auto m = makeMemo();
    EXPECT_EQ(m->ExpandTabString(U"\tx"), TMemoString(9, U' ') + U"x");
    EXPECT_EQ(m->ExpandTabString(U"ab\tx"), U"ab" + TMemoString(7, U' ') + U"x");
    EXPECT_EQ(m->ExpandTabString(U"12345678901234567\tx").size(), 26u);  // column 17 reaches 25
    EXPECT_EQ(m->GetVirtualTabStop(2), 25);
}

TEST(MemoTabs, TabStopTextsAreChecked)
{
    auto m = makeMemo();
    m->SetTabStops("4");
    EXPECT_EQ(m->GetVirtualTabStop(0), 4);
    EXPECT_EQ(m->GetVirtualTabStop(2), 12);
    m->SetTabStops("");
    EXPECT_EQ(m->GetTabStops(), "4");
    try {
        m->SetTabStops("8,4");
        FAIL();
    } catch (const Exception& e) {
        EXPECT_STREQ(e.what(), "Invalid Tab Rack");
    }
    EXPECT_EQ(m->GetTabStops(), "4");
    EXPECT_THROW(m->SetTabStops("0"), Exception);
    // A stop beyond the farthest column is refused like the others: a tab then never grows a
    // line by a billion blanks.
    EXPECT_THROW(m->SetTabStops("9,1000000000"), Exception);
    EXPECT_THROW(m->SetTabStops("1001"), Exception);
    EXPECT_EQ(m->GetTabStops(), "4");
    m->SetTabStops("9,1000");
    EXPECT_EQ(m->GetVirtualTabStop(2), 1991);
}

TEST(MemoTabs, ColumnsAndCharacterIndices)
{
    auto m = makeMemo();
    const TMemoString s = U"\tab";
    EXPECT_EQ(m->GetRealTabIndex(s, 5), 1);  // inside the tab: the character after it
    EXPECT_EQ(m->GetRealTabIndex(s, 0), 0);
    EXPECT_EQ(m->GetRealTabIndex(s, 10), 2);
    EXPECT_EQ(m->GetRelativeTabIndex(s, 2), 10);
}

// Stored lines and code-point strings convert alike; before a line's first tab a column is a
// character index, after it the tab widths count.
TEST(MemoTabs, ColumnsOfStoredLines)
{
    auto m = makeMemo();
    struct Case {
        const char32_t* line;
        int32_t column, index;  // GetRealTabIndex(line, column) == index
    };
    // clang-format off
    const Case cases[] = {
        {U"abc", 2, 2}, {U"abc", 7, 7},
        {U"ab\tc", 2, 2}, {U"ab\tc", 5, 3}, {U"ab\tc", 9, 3}, {U"ab\tc", 10, 4}, {U"ab\tc", 12, 6},
        {U"abcdefghij\tk", 10, 10}, {U"abcdefghij\tk", 12, 11}, {U"abcdefghij\tk", 17, 11},
        {U"abcdefghij\tk", 18, 12},
        {U"\t\tx", 9, 1}, {U"\t\tx", 17, 2}, {U"\t\tx", 20, 5},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(MemoToUtf8(c.line) + " column " + std::to_string(c.column));
        const TMemoString s = c.line;
        const TLineText stored(s);
        EXPECT_EQ(m->GetRealTabIndex(stored, c.column), c.index);
        EXPECT_EQ(m->GetRealTabIndex(s, c.column), c.index);
    }
    const TLineText tabbed(TMemoString(U"abcdefghij\tk"));
    EXPECT_EQ(m->GetRelativeTabIndex(tabbed, 10), 10);
    EXPECT_EQ(m->GetRelativeTabIndex(tabbed, 11), 17);
    EXPECT_EQ(m->GetRelativeTabIndex(tabbed, 14), 20);  // beyond the end: one column each
}

// The stops count the cells a line takes on screen (a wide character two, a joined mark none),
// so that text after a tab lines up whatever stands before it; columns still count characters.
TEST(MemoTabs, StopsCountTheCellsOfWideCharactersAndMarks)
{
    auto m = makeMemo();
    struct Case {
        const char32_t* head;  // the text before the tab
        size_t blanks;         // the tab's width in columns
    };
    const Case cases[] = {
        {U"ab", 7},
        {U"\u65E5\u672C", 5},            // two CJK characters: four cells
        {U"\U0001F600", 7},               // an emoji: two cells
        {U"e\u0301", 8},                  // e with a combining acute: one cell
        {U"\u0301", 8},                   // a mark that starts the line stands in a cell
        {U"\u65E5\u65E5\u65E5\u65E5\u65E5", 7},  // ten cells reach the stop at 17
    };
    for (const Case& c : cases) {
        const TMemoString head = c.head;
        SCOPED_TRACE(MemoToUtf8(head));
        const TMemoString s = head + U"\tx";
        const TLineText stored(s);
        EXPECT_EQ(m->ExpandTabString(s), head + TMemoString(c.blanks, U' ') + U"x");
        const int32_t x = int32_t(head.size() + c.blanks), ix = int32_t(head.size()) + 1;
        EXPECT_EQ(m->GetRelativeTabIndex(stored, ix), x);
        EXPECT_EQ(m->GetRelativeTabIndex(s, ix), x);
        EXPECT_EQ(m->GetRealTabIndex(stored, x), ix);
        EXPECT_EQ(m->GetRealTabIndex(s, x), ix);
        EXPECT_EQ(m->GetRealTabIndex(stored, x - 1), ix);  // inside the tab
    }
    // Shown tabs and typing inside a tab after a wide character keep the stop.
    m->SetOptions(m->GetOptions() | OptionBit(soUseTabCharacter));
    m->SetTextUtf8("\xE6\x97\xA5\tx");
    EXPECT_EQ(m->GetSpecialString(0, true, U'\u00B7', U'\u00BB'), U"\u65E5  \u00BB    x");
    m->JumpTo(3, 0);
    m->Insert(U"a");
    EXPECT_EQ(line(*m, 0), "\xE6\x97\xA5  a\tx");
    EXPECT_EQ(m->GetLine(0), U"\u65E5  a    x");
    // Tab with blanks instead of tab characters fills up to the stop's cell.
    m->SetOptions(m->GetOptions() & ~(OptionBit(soUseTabCharacter) | OptionBit(soSmartTab)));
    m->SetTextUtf8("\xE6\x97\xA5\xE6\x9C\xAC");
    m->JumpTo(2, 0);
    m->PressTab();
    EXPECT_EQ(m->GetLine(0), U"\u65E5\u672C     ");
    EXPECT_EQ(m->GetCurChar(), 7);
}

// A character and the marks joined to it are one: Delete and Backspace never leave the marks
// behind on the character before.
TEST(MemoEdit, DeleteAndBackspaceTakeACharacterWithItsMarks)
{
    const std::string marked = "xe\xCC\x81\xCC\xA3z";  // e with an acute and a dot below
    struct Case {
        std::string text;
        int32_t caret;
        bool back;
        std::string after;
        int32_t caretAfter;
    };
    const Case cases[] = {
        {marked, 1, false, "xz", 1},
        {marked, 4, true, "xz", 1},
        {marked, 2, true, "xz", 1},  // between e and its marks
        {marked, 0, false, marked.substr(1), 0},
        {marked, 5, true, "xe\xCC\x81\xCC\xA3", 4},
        {"\xCC\x81" "a", 1, true, "a", 0},  // a mark that starts the line is a character
        {"\xE6\x97\xA5\xCC\x81\t", 2, true, "\t", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text + " at " + std::to_string(c.caret) + (c.back ? " back" : ""));
        auto m = makeMemo(c.text);
        m->JumpTo(c.caret, 0);
        if (c.back)
            m->DeleteCharLeft();
        else
            m->DeleteCharRight();
        EXPECT_EQ(line(*m, 0), c.after);
        EXPECT_EQ(m->GetCurChar(), c.caretAfter);
    }
}

// Breaking copies the smaller part of a line and keeps the larger in its place; joining puts
// the shorter line into the longer one. Either way the text and its stored colours follow.
TEST(MemoEdit, BreakAndJoinCarryTextAndStoredColours)
{
    StoringParser p;
    auto m = makeMemo();
    m->SetSyntaxParser(&p);
    m->InsertEx(U"abcdefghij", "0123456789");
    for (int32_t col : {2, 8, 0, 10}) {
        SCOPED_TRACE(col);
        m->JumpTo(col, 0);
        m->BreakLine();
        ASSERT_EQ(m->GetStrCount(), 2);
        EXPECT_EQ(line(*m, 0), std::string("abcdefghij").substr(0, size_t(col)));
        EXPECT_EQ(line(*m, 1), std::string("abcdefghij").substr(size_t(col)));
        EXPECT_EQ(m->GetColorData(0), std::string("0123456789").substr(0, size_t(col)));
        EXPECT_EQ(m->GetColorData(1), std::string("0123456789").substr(size_t(col)));
        m->JumpTo(col, 0);
        m->JoinLines();
        ASSERT_EQ(m->GetStrCount(), 1);
        EXPECT_EQ(line(*m, 0), "abcdefghij");
        EXPECT_EQ(m->GetColorData(0), "0123456789");
    }
    m->SetSyntaxParser(nullptr);
}

TEST(MemoTabs, InsertingInsideATabKeepsTheTabStop)
{
    auto m = makeMemo();
    m->SetOptions(m->GetOptions() | OptionBit(soUseTabCharacter));
    m->SetTextUtf8("\tx");
    m->JumpTo(3, 0);
    m->Insert(U"a");
    EXPECT_EQ(line(*m, 0), "   a\tx");
    EXPECT_EQ(MemoToUtf8(m->GetLine(0)), "   a     x");  // the tab now spans columns 4..8
}

TEST(MemoTabs, StringFunctions)
{
    EXPECT_EQ(ExpandString(U"a b c", 9), U"a   b   c");
    EXPECT_EQ(ExpandString(U"a b c", 8), U"a  b   c");
    EXPECT_EQ(ExpandString(U"abc", 9), U"abc");
    EXPECT_EQ(ExpandTabs(U"a\tb", 4), U"a    b");
    auto m = makeMemo();
    m->SetOptions(m->GetOptions() | OptionBit(soUseTabCharacter));
    m->SetTextUtf8("\tx");
    EXPECT_EQ(m->GetSpecialString(0, true, U'\u00B7', U'\u00BB'), U"   \u00BB     x");
}

TEST(MemoTabs, CursorOnTabsJumpsOverTheTab)
{
    auto m = makeMemo("", DefaultStringsOptions | OptionBit(soCursorOnTabs));
    m->SetOptions((m->GetOptions() & ~OptionBit(soSmartTab)) | OptionBit(soUseTabCharacter));
    m->SetTextUtf8("\tx");
    m->CursorRight();
    EXPECT_EQ(m->GetCurChar(), 9);
    m->CursorLeft();
    EXPECT_EQ(m->GetCurChar(), 0);
}
