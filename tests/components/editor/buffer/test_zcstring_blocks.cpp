// Selections and block operations, with the clipboard faked.
#include "memo_test_util.h"

#include "components/editor/buffer/zcstring_lines.h"
#include "components/editor/buffer/zcstring_session.h"

#include "platform/classes/sysutils.h"

#include <gtest/gtest.h>

namespace {
struct ClipboardFixture : ::testing::Test {
    TMemoSession session;
    TLocalMemoClipboard clip;
    void SetUp() override { SetMemoClipboard(&clip); }
};
}  // namespace

TEST(MemoBlocks, DeletingAStreamSelectionJoinsItsEnds)
{
    auto m = makeMemo("l0\nabcdef\nl2\nl3\nwxyz\nl5");
    m->SetSelection(stStreamSel, 3, 1, 2, 4);
    m->DeleteBlock();
    EXPECT_EQ(text(*m), "l0\nabcyz\nl5");
    EXPECT_EQ(m->GetCaretPoint(), (TMemoPoint{3, 1}));
    EXPECT_EQ(m->GetSelectionType(), stNotSelected);
    m->Undo();
    EXPECT_EQ(text(*m), "l0\nabcdef\nl2\nl3\nwxyz\nl5");
}

TEST_F(ClipboardFixture, ColumnBlockCopiedAndPastedIsPaddedWithBlanks)
{
    auto m = makeMemo("0123456789\nab\n0123456789\nend");
    m->SetSelection(stBlockSel, 4, 0, 6, 2);
    m->CopyBlock();
    EXPECT_EQ(clip.GetText(), "456\n   \n456");
    m->ClearSelection();
    m->JumpTo(1, 3);
    m->PasteBlock();
    EXPECT_EQ(text(*m), "0123456789\nab\n0123456789\ne456nd\n\n 456");
}

// A column block is a rectangle of cells: on a line of wide characters it takes the characters
// drawn in its cells, one cut by an edge whole and a character's marks with it; copy and
// delete take the same.
TEST_F(ClipboardFixture, ColumnBlockTakesTheCellsDrawnOnEachLine)
{
    // Line 1 in cells: a 0, 中 1-2, 文 3-4, e with an accent 5, z 6, then a tab to 9 and x.
    const std::string wide = "a\xE4\xB8\xAD\xE6\x96\x87" "e\xCC\x81z\tx";
    struct Case {
        int32_t left, right;  // cells, both inside
        std::string copied, after;
    };
    const Case cases[] = {
        {1, 4, "bcde\n\xE4\xB8\xAD\xE6\x96\x87\nb   ", "afghijk\nae\xCC\x81z\tx\na"},
        {2, 3, "cd\n\xE4\xB8\xAD\xE6\x96\x87\n  ", "abefghijk\nae\xCC\x81z\tx\nab"},
        {5, 5, "f\ne\xCC\x81\n ", "abcdeghijk\na\xE4\xB8\xAD\xE6\x96\x87z\tx\nab"},
        {7, 8, "hi\n\t\n  ", "abcdefgjk\na\xE4\xB8\xAD\xE6\x96\x87" "e\xCC\x81zx\nab"},  // the tab
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.left) + ".." + std::to_string(c.right));
        auto m = makeMemo("abcdefghijk\n" + wide + "\nab");
        m->SetSelection(stBlockSel, c.left, 0, c.right, 2);
        m->CopyBlock();
        EXPECT_EQ(clip.GetText(), c.copied);
        m->DeleteBlock();
        EXPECT_EQ(text(*m), c.after);
    }
}

// Every row of a column paste starts at the paste column: short, empty and new lines are padded
// with blanks up to it, also where the caret may not pass a line's end (as on a fresh setup).
TEST(MemoBlocks, ColumnPasteKeepsEveryRowAtThePasteColumn)
{
    for (bool limitEol : {false, true}) {
        SCOPED_TRACE(limitEol ? "Limit EOL" : "caret past the line end");
        const std::string before = "0123456789\nab\n\nxy";
        auto m = makeMemo(before);
        if (limitEol) m->SetOptions(m->GetOptions() | OptionBit(soLimitEOL));
        m->JumpTo(4, 0);
        m->InsertStrings({U"AB", U"CD", U"EF", U"GH", U"IJ"}, true);
        EXPECT_EQ(text(*m), "0123AB456789\nab  CD\n    EF\nxy  GH\n    IJ");
        EXPECT_EQ(m->GetSelectionType(), stBlockSel);
        EXPECT_EQ(m->GetSelectionRect(), (TMemoRect{4, 0, 5, 4}));
        while (m->UndoAvailable() && text(*m) != before) m->Undo();
        EXPECT_EQ(text(*m), before);
    }
}

// A column paste goes by cells: every row starts in the cell of the paste column, whatever wide
// characters, marks or tabs stand before it on its line. A wide character that cell cuts moves
// right of the row, with a blank in the cell's place before the row.
TEST(MemoBlocks, ColumnPasteKeepsEveryRowAtThePasteCell)
{
    const std::string e = "e\xCC\x81";
    struct Case {
        const char* name;
        std::string before;  // the caret's line first
        int32_t caret;       // a column of line 0
        std::string after;
        TMemoRect rect;      // in cells
    };
    const Case cases[] = {
        {"ASCII", "0123456789\nab\n0123456789", 4, "0123AB456789\nab  CD\n0123EF456789", {4, 0, 5, 2}},
        {"CJK on the caret's line", "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E" "abc\n0123456789\nxy", 2,
         "\xE6\x97\xA5\xE6\x9C\xAC" "AB\xE8\xAA\x9E" "abc\n0123CD456789\nxy  EF", {4, 0, 5, 2}},
        {"CJK below, the cell cuts a wide character", "0123456789\n\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E\nxy", 3,
         "012AB3456789\n\xE6\x97\xA5 CD\xE6\x9C\xAC\xE8\xAA\x9E\nxy EF", {3, 0, 4, 2}},
        {"marks below", "0123456789\n" + e + e + e + e + "\nxy", 2,
         "01AB23456789\n" + e + e + "CD" + e + e + "\nxyEF", {2, 0, 3, 2}},
        {"a short line and a new one", "0123456789\nab", 1,
         "0AB123456789\naCDb\n EF", {1, 0, 2, 2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto m = makeMemo(c.before);
        m->JumpTo(c.caret, 0);
        m->InsertStrings({U"AB", U"CD", U"EF"}, true);
        EXPECT_EQ(text(*m), c.after);
        EXPECT_EQ(m->GetSelectionType(), stBlockSel);
        EXPECT_EQ(m->GetSelectionRect(), c.rect);
        // Copied again, the block gives the rows back.
        EXPECT_EQ(m->GetSelectionLines(true), (TMemoLines{U"AB", U"CD", U"EF"}));
        while (m->UndoAvailable() && text(*m) != c.before) m->Undo();
        EXPECT_EQ(text(*m), c.before);
    }
    // Rows of wide characters: the block is as wide as they are drawn.
    auto m = makeMemo("0123456789\nab");
    m->JumpTo(1, 0);
    m->InsertStrings({U"\u4E2D", U"\u6587"}, true);
    EXPECT_EQ(text(*m), "0\xE4\xB8\xAD" "123456789\na\xE6\x96\x87" "b");
    EXPECT_EQ(m->GetSelectionRect(), (TMemoRect{1, 0, 2, 1}));
    // Over a tab (kept as a character) the row goes into the tab, as typing there does; where the
    // caret may stand only on a tab's edges, the tab becomes blanks first. Either way the row
    // starts in the paste cell (7), nearer the tab's end than its start.
    for (bool edges : {false, true}) {
        SCOPED_TRACE(edges ? "caret on tab edges" : "caret anywhere");
        auto t = makeMemo("", DefaultStringsOptions | OptionBit(soUseTabCharacter) |
                                  (edges ? OptionBit(soCursorAlwaysOnTabs) : 0));
        t->SetTextUtf8("0123456789\n\xE6\x97\xA5\tx");
        t->JumpTo(7, 0);
        t->InsertStrings({U"AB", U"CD"}, true);
        EXPECT_EQ(text(*t), edges ? "0123456AB789\n\xE6\x97\xA5     CD  x" : "0123456AB789\n\xE6\x97\xA5     CD\tx");
        EXPECT_EQ(t->GetLine(1).substr(0, 8), U"\u65E5     CD");
    }
}

// An edge of a block inside a tab (kept as a character) takes the tab's cells inside the block,
// as they are painted: copy gives their blanks, delete leaves the rest of the tab as blanks, so
// nothing outside the block moves or goes.
TEST_F(ClipboardFixture, ABlockEdgeInsideATabTakesOnlyTheCellsPainted)
{
    struct Case {
        const char* name;
        std::string before;
        int32_t left, right, bottom;  // cells; lines 0..bottom
        std::string copied, after;
    };
    const Case cases[] = {
        {"both edges inside", "ab\tcd", 4, 6, 0, "   ", "ab    cd"},
        {"the left edge inside", "ab\tcd", 5, 9, 0, "    c", "ab   d"},
        {"the right edge inside", "ab\tcd", 1, 4, 0, "b   ", "a    cd"},
        {"the whole tab", "ab\tcd", 2, 8, 0, "\t", "abcd"},
        {"over two lines", "ab\tcd\n0123456789", 4, 6, 1, "   \n456", "ab    cd\n0123789"},
        {"after CJK", "\xE6\x97\xA5\tx", 3, 4, 0, "  ", "\xE6\x97\xA5     x"},
        {"two tabs", "a\tb\tc", 6, 12, 0, "   b   ", "a   " "      c"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto m = makeMemo("", DefaultStringsOptions | OptionBit(soUseTabCharacter));
        m->SetTextUtf8(c.before);
        m->SetSelection(stBlockSel, c.left, 0, c.right, c.bottom);
        m->CopyBlock();
        EXPECT_EQ(clip.GetText(), c.copied);
        // The caret at the block's right edge (inside the tab or after it) ends at its left.
        const int32_t leftColumn = m->ColumnOfCell(0, c.left);
        m->KeepSelection = 1;
        m->JumpTo(m->ColumnOfCell(0, c.right), 0);
        m->KeepSelection = 0;
        m->DeleteBlock();
        EXPECT_EQ(text(*m), c.after);
        EXPECT_EQ(m->GetCaretPoint(), (TMemoPoint{leftColumn, 0}));
        m->Undo();
        EXPECT_EQ(text(*m), c.before);
    }
    // Deleting to the line's start from inside a tab keeps the rest of the tab.
    auto m = makeMemo("", DefaultStringsOptions | OptionBit(soUseTabCharacter));
    m->SetTextUtf8("ab\tcd");
    m->JumpTo(5, 0);
    m->DeleteToLineBegin();
    EXPECT_EQ(text(*m), "    cd");
}

// The commands that rewrite a column block put it back where it was drawn: on a line with wide
// characters before it, its left cell is not its column.
TEST(MemoBlocks, ColumnBlockCommandsPutItBackInItsCells)
{
    const std::string jp = "\xE6\x97\xA5\xE6\x9C\xAC";  // 日本: cells 0..3
    struct Case {
        const char* name;
        void (*run)(TCustomMemoSource&);
        std::string after;
    };
    const Case cases[] = {
        {"upper case", [](TCustomMemoSource& m) { m.UpperCaseBlock(); }, jp + "ABcd\nwxyzABcd"},
        {"quote", [](TCustomMemoSource& m) { m.QuoteBlock(); }, jp + ">abcd\nwxyz>abcd"},
        {"change to", [](TCustomMemoSource& m) { m.ChangeBlockTo(U"Q"); }, jp + "Qcd\nwxyzcd"},
        {"justify", [](TCustomMemoSource& m) { m.JustifyBlock(); }, jp + "abcd\nwxyzabcd"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto m = makeMemo(jp + "abcd\nwxyzabcd");
        m->SetSelection(stBlockSel, 4, 0, 5, 1);  // ab on both lines
        c.run(*m);
        EXPECT_EQ(text(*m), c.after);
    }
    auto m = makeMemo(jp + "abcd\nwxyzabcd");
    m->SetSelection(stBlockSel, 4, 0, 5, 1);
    m->UpperCaseBlock();
    EXPECT_EQ(m->GetSelectionRect(), (TMemoRect{4, 0, 5, 1}));
    m->JumpToBlockBegin();
    EXPECT_EQ(m->GetCaretPoint(), (TMemoPoint{2, 0}));
}

TEST_F(ClipboardFixture, TextFromAnotherProgramIsPastedAsAStream)
{
    auto m = makeMemo("xx\nyy");
    m->SetSelection(stBlockSel, 0, 0, 0, 1);
    m->CopyBlock();
    clip.SetForeignText("a\nb");
    m->ClearSelection();
    m->JumpTo(1, 0);
    m->PasteBlock();
    EXPECT_EQ(text(*m), "xa\nbx\nyy");
}

TEST_F(ClipboardFixture, CopyOrCutWithoutASelectionLeavesTheClipboardAlone)
{
    auto m = makeMemo("text");
    clip.SetForeignText("precious");
    m->CopyBlock();
    m->CutBlock();
    EXPECT_EQ(clip.GetText(), "precious");
    EXPECT_EQ(text(*m), "text");
}

TEST_F(ClipboardFixture, ATrailingLineBreakPastesAsALineBreak)
{
    auto m = makeMemo("ab");
    clip.SetText("x\n");
    m->JumpTo(1, 0);
    m->PasteBlock();
    EXPECT_EQ(text(*m), "ax\nb");
}

TEST(MemoBlocks, UpperCaseBlockKeepsCaretAndSelection)
{
    auto m = makeMemo("hello world\nsecond");
    m->SetSelection(stStreamSel, 6, 0, 3, 1);
    m->KeepSelection = 1;
    m->JumpTo(2, 0);
    m->KeepSelection = 0;
    m->UpperCaseBlock();
    EXPECT_EQ(text(*m), "hello WORLD\nSECond");
    EXPECT_EQ(m->GetCaretPoint(), (TMemoPoint{2, 0}));
    EXPECT_EQ(m->GetSelectionType(), stStreamSel);
    EXPECT_EQ(m->GetSelectionRect(), (TMemoRect{6, 0, 3, 1}));
}

TEST(MemoBlocks, IndentSkipsEmptyLinesAndOutdentRemovesOnlyBlanks)
{
    auto m = makeMemo("a\n\n b\nxc");
    m->SetBlockIndent(2);
    m->SetSelection(stStreamSel, 0, 0, 2, 3);
    m->IndentBlock();
    EXPECT_EQ(text(*m), "  a\n\n   b\n  xc");
    m->SetSelection(stStreamSel, 0, 0, 4, 3);
    m->OutDentBlock();
    m->OutDentBlock();
    EXPECT_EQ(text(*m), "a\n\nb\nxc");
}

// A marked line (Ctrl+K L) ends at the start of the next line; on the last line that line does
// not exist, and a block command on it must not add one.
TEST(MemoBlocks, BlockCommandsOnAMarkedLastLineAddNoLine)
{
    const struct {
        const char* what;
        void (TCustomMemoSource::*command)();
        const char* after;
    } cases[] = {
        {"indent", &TCustomMemoSource::IndentBlock, "a\n b"},
        {"upper case", &TCustomMemoSource::UpperCaseBlock, "a\nB"},
        {"quote", &TCustomMemoSource::QuoteBlock, "a\n>b"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        for (const char* page : {"a\nb", "a\nb\n"}) {
            auto m = makeMemo(page);
            const int32_t count = m->GetStrCount();
            m->JumpTo(0, 1);
            m->MarkLine();
            (m.get()->*c.command)();
            EXPECT_EQ(m->GetStrCount(), count) << page;
            EXPECT_EQ(text(*m).substr(0, std::string(c.after).size()), c.after) << page;
        }
    }
    // A marked line that is not the last keeps its line end, and the next line, of which
    // nothing is marked, is left alone.
    for (auto command : {&TCustomMemoSource::IndentBlock, &TCustomMemoSource::QuoteBlock}) {
        auto m = makeMemo("a\nb");
        m->JumpTo(0, 0);
        m->MarkLine();
        (m.get()->*command)();
        EXPECT_EQ(text(*m), command == &TCustomMemoSource::QuoteBlock ? ">a\nb" : " a\nb");
    }
}

TEST(MemoBlocks, MoveBlockRefusesACaretInsideTheBlock)
{
    auto m = makeMemo("abcdef\nxyz");
    m->SetSelection(stStreamSel, 1, 0, 3, 0);
    m->KeepSelection = 1;
    m->JumpTo(2, 0);
    EXPECT_FALSE(m->MoveBlock());
    m->JumpTo(3, 1);
    m->KeepSelection = 0;
    EXPECT_TRUE(m->MoveBlock());
    EXPECT_EQ(text(*m), "adef\nxyzbc");
}

TEST(MemoBlocks, InsertStringOfSeveralLinesLeavesTheCaretAfterIt)
{
    auto m = makeMemo("[]");
    m->JumpTo(1, 0);
    m->InsertString(U"one\r\ntwo\nthree");
    EXPECT_EQ(text(*m), "[one\ntwo\nthree]");
    EXPECT_EQ(m->GetCaretPoint(), (TMemoPoint{5, 2}));
    EXPECT_EQ(m->GetSelectionType(), stNotSelected);
}

TEST(MemoBlocks, SelectAllAndBlockOptions)
{
    auto m = makeMemo("ab\ncd");
    m->SelectAll();
    EXPECT_EQ(m->GetSelectionRect(), (TMemoRect{0, 0, 2, 1}));
    EXPECT_EQ(m->GetSelectionType(), stStreamSel);
    m->SetBlockOption(bkBlockSel);
    EXPECT_EQ(m->GetSelectionType(), stBlockSel);
    m->SetBlockOption(bkNone);
    EXPECT_EQ(m->GetSelectionType(), stNotSelected);
    m->SelectAll();
    EXPECT_EQ(m->GetSelectionType(), stNotSelected);
}

TEST(MemoBlocks, MarkingByCaretMoves)
{
    auto m = makeMemo("abcdef\nghijkl");
    m->JumpTo(2, 0);
    m->MarkRight();
    m->MarkRight();
    m->MarkDown();
    EXPECT_EQ(m->GetSelectionType(), stStreamSel);
    EXPECT_EQ(m->GetSelectionRect(), (TMemoRect{2, 0, 4, 1}));
    EXPECT_EQ(MemoToUtf8(m->GetSelectionLines(false)[0]), "cdef");
    m->MarkLeft();
    EXPECT_EQ(m->GetSelectionRect(), (TMemoRect{2, 0, 3, 1}));
    m->JumpTo(0, 0);  // a caret move drops a non-persistent selection
    EXPECT_EQ(m->GetSelectionType(), stNotSelected);
}

TEST(MemoBlocks, TypingReplacesTheSelectionWithOverwriteBlocks)
{
    auto m = makeMemo("hello world");
    m->SetSelection(stStreamSel, 0, 0, 5, 0);
    m->CheckOverwriteBlock();
    m->Insert(U"bye");
    EXPECT_EQ(text(*m), "bye world");
}

#include "test_files.h"

TEST(MemoBlocks, BlocksThroughFiles)
{
    const std::string dir = newTempFolder("memoblock");
    auto m = makeMemo("one\ntwo\nthree");
    m->SetSelection(stStreamSel, 1, 0, 2, 1);
    m->WriteBlockToFile(dir + "/block.txt");
    EXPECT_EQ(readFile(dir + "/block.txt"), "ne\ntw\n");
    m->ClearSelection();
    m->JumpTo(0, 2);
    m->ReadBlockFromFile(dir + "/block.txt");
    EXPECT_EQ(text(*m), "one\ntwo\nne\ntwthree");
    EXPECT_THROW(m->ReadBlockFromFile(dir + "/missing.txt"), Exception);
}

// The selection as a string list: a column block padded with blanks, tabs expanded or kept as
// the line store delivers them; clearing the list deletes the block.
TEST(MemoBlocks, SelectionStringsListTheSelectedParts)
{
    auto m = makeMemo("ab\tcd\nxy\n0123456789", DefaultStringsOptions | OptionBit(soUseTabCharacter));
    TSelectionStrings* s = m->SelectionStrings();
    EXPECT_EQ(s->GetCount(), 0);
    m->SetSelection(stBlockSel, 1, 0, 9, 2);
    ASSERT_EQ(s->GetCount(), 3);
    EXPECT_EQ(s->Get(0), "b       c");
    EXPECT_EQ(s->Get(1), "y        ");
    EXPECT_EQ(s->Get(2), "123456789");
    EXPECT_EQ(s->Get(3), "");
    m->GetStrings()->KeepTabs = true;
    EXPECT_EQ(s->Get(0), "b\tc");
    m->GetStrings()->KeepTabs = false;
    s->Insert(0, "ignored");
    s->Delete(0);
    EXPECT_EQ(s->GetCount(), 3);

    m->SetSelection(stStreamSel, 1, 1, 4, 2);
    ASSERT_EQ(s->GetCount(), 2);
    EXPECT_EQ(s->Get(0), "y");
    EXPECT_EQ(s->Get(1), "0123");
    s->Clear();
    EXPECT_EQ(text(*m), "ab\tcd\nx456789");
    EXPECT_EQ(s->GetCount(), 0);
}

TEST(MemoBlocks, StrAddrIsTheExpandedLine)
{
    auto m = makeMemo("a\tb", DefaultStringsOptions | OptionBit(soUseTabCharacter));
    EXPECT_EQ(std::u32string(m->GetStrAddr(0)), U"a        b");
    EXPECT_EQ(std::u32string(m->GetStrAddr(5)), U"");
}

// Tab then Shift+Tab on a block of lines gives back the bytes it had, whether the lines are
// indented with blanks, tabs or both and whether Tab inserts a tab character or blanks: the
// outdent counts display columns, a tab up to its stop, not characters. (Without
// soUseTabCharacter a rewritten block takes its tabs as blanks, so only blank-indented blocks
// come back byte for byte there.)
TEST(MemoBlocks, TabThenShiftTabOnABlockGivesItsBytesBack)
{
    const TStringsOptions tab = OptionBit(soUseTabCharacter), smart = OptionBit(soSmartTab);
    const char* const blocks[] = {"    a\n    b\nc", "\ta\n\t\tb\nc", "\t  a\n  \tb\n \t c", "a\n\n  b"};
    const struct {
        const char* name;
        TStringsOptions on, off;
        bool caretAtTop;
    } cases[] = {
        {"a tab character", tab, smart, false},
        {"blanks to the next stop", 0, tab | smart, false},
        {"smart blanks, caret on the block's first line", smart, tab, true},
    };
    for (const auto& c : cases)
        for (const char* block : blocks) {
            if (!(c.on & tab) && std::string(block).find('\t') != std::string::npos) continue;
            SCOPED_TRACE(std::string(c.name) + ": " + block);
            auto m = makeMemo("", (DefaultStringsOptions | c.on) & ~c.off);
            m->SetTabStops("3,6,9,12");
            m->SetTextUtf8(std::string("<ul>\n") + block + "\n</ul>");
            const std::string before = text(*m);
            for (int round = 0; round < 2; ++round) {
                // Lines 1 to 3 as Shift+Down selects them from the start of line 1.
                m->SetSelection(stStreamSel, 0, 1, 0, 4);
                m->KeepSelection = 1;
                m->JumpTo(0, c.caretAtTop ? 1 : 4);
                m->KeepSelection = 0;
                m->PressTab();
                EXPECT_NE(text(*m), before);
                m->PressShiftTab();
                EXPECT_EQ(text(*m), before) << "round " << round;
            }
        }
}
