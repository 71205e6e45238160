// Editing commands: Enter, Tab, Backspace, words, lines, overwrite mode and brackets.
#include "memo_test_util.h"

#include <gtest/gtest.h>

namespace {
// Without smart Tab, the Tab key goes to fixed stops instead of the words above.
const TStringsOptions noSmart = DefaultStringsOptions & ~OptionBit(soSmartTab);
}

TEST(MemoCommands, EnterIndentsLikeTheLinesAbove)
{
    auto m = makeMemo("    indented\ntext");
    m->JumpTo(0, 1);
    m->PressEnter();
    EXPECT_EQ(text(*m), "    indented\n\n    text");
    EXPECT_EQ(m->GetCaretPoint(), (TMemoPoint{4, 2}));

    auto n = makeMemo("      word");
    n->JumpTo(2, 0);
    n->PressEnter();
    EXPECT_EQ(text(*n), "\n      word");
    EXPECT_EQ(n->GetCaretPoint(), (TMemoPoint{2, 1}));
}

TEST(MemoCommands, EnterWithOptimalFillUsesTabsThenBlanks)
{
    // The first tab stop is at cell 9. An indentation of 12 is one tab up to 9 and 3 blanks; one
    // of 8 ends before the stop, so a tab would overshoot and blanks are used.
    for (auto [indent, expected] :
         {std::pair{12, std::string("\t   x")}, std::pair{8, std::string("        x")}}) {
        auto m = makeMemo("", noSmart | OptionBit(soUseTabCharacter) | OptionBit(soOptimalFill));
        m->SetTextUtf8(std::string(size_t(indent), ' ') + "a");
        m->JumpToLineEnd();
        m->PressEnter();
        m->Insert(U"x");
        EXPECT_EQ(line(*m, 1), expected) << indent;
    }
}

TEST(MemoCommands, TabUsesStopsOrTheWordsAbove)
{
    auto m = makeMemo("abc", noSmart);
    m->JumpTo(3, 0);
    // From column 3 to the stop at 9 takes 6 blanks.
    m->PressTab();
    EXPECT_EQ(line(*m, 0), "abc      ");
    EXPECT_EQ(m->GetCurChar(), 9);

    // With the default options Tab looks at the line above: "word" starts at column 4, so one
    // blank is enough.
    auto s = makeMemo("ab  word\nxyz");
    s->JumpTo(3, 1);
    s->PressTab();
    EXPECT_EQ(line(*s, 1), "xyz ");
    EXPECT_EQ(s->GetCurChar(), 4);
}

// Shift+Tab goes back to the stop before the caret's cell, as the stops are drawn: after wide
// characters and marks the caret's column is not its cell, and a stop inside a wide character
// puts the caret before it.
TEST(MemoCommands, ShiftTabGoesBackToTheStopBeforeTheCaretsCell)
{
    // caret and after are columns, while the stops, 9 and then 17, are cells. In "mixed" the
    // caret's column 17 is cell 19; the stop at cell 17 is column 15, just before y. In the case
    // with a cut character, the stop at 9 falls inside the fifth wide character, which covers
    // cells 8 and 9, so the caret goes to column 4.
    struct Case {
        const char* name;
        std::string text;
        int32_t caret, after;  // columns
        bool tabs;
    };
    const std::string e = "e\xCC\x81";  // e with a combining acute: two columns, one cell
    const Case cases[] = {
        {"ASCII", "abcdefghijk", 11, 9, false},
        {"ASCII before the first stop", "abcdef", 6, 0, false},
        {"CJK, the stop falls on y", "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E\xE6\x97\xA5xyz", 7, 5, false},
        {"CJK, the stop cuts a wide character", "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E\xE6\x97\xA5\xE6\x9C\xAC" "abc", 8, 4, false},
        {"marks", e + e + e + e + e + e + e + e + e + e, 20, 18, false},
        {"a tab after CJK", "\xE6\x97\xA5\tab", 10, 8, true},
        {"mixed", "\xE6\x97\xA5" + e + "\tx\xE6\x9C\xAC\xE6\x9C\xAC\xE6\x9C\xAC" + e + "yz", 17, 15, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto m = makeMemo("", DefaultStringsOptions | (c.tabs ? OptionBit(soUseTabCharacter) : 0));
        m->SetTextUtf8(c.text);
        m->JumpTo(c.caret, 0);
        m->PressShiftTab();
        EXPECT_EQ(m->GetCurChar(), c.after);
        // Shift+Tab only moves the caret; the text, tabs included, stays as it was.
        EXPECT_EQ(text(*m), c.text);
    }
}

// Smart Tab lines the caret up with the next word of the line above as both are drawn: wide
// characters and marks on either line count their cells.
TEST(MemoCommands, SmartTabAlignsWithTheWordsAboveByCell)
{
    // In "CJK on both" the word above starts at cell 5, after two wide characters and a blank. The
    // caret's line is 3 cells wide but has 2 columns, so two blanks are added and the caret ends
    // at column 4, cell 5.
    struct Case {
        const char* name;
        std::string above, line;
        int32_t caret;
        std::string after;
        int32_t caretAfter, cell;  // the caret's column, and its cell: the word's above
    };
    const std::string e = "e\xCC\x81";
    const Case cases[] = {
        {"ASCII", "ab  word", "xyz", 3, "xyz ", 4, 4},
        {"CJK above", "\xE6\x97\xA5\xE6\x9C\xAC word", "xyz", 3, "xyz  ", 5, 5},
        {"CJK on the caret's line", "ab  word", "\xE6\x97\xA5x", 2, "\xE6\x97\xA5x ", 3, 4},
        {"marks above", e + e + "  word", "ab", 2, "ab  ", 4, 4},
        {"an indented line above", "      \xE6\x97\xA5\xE6\x9C\xAC", "\xE4\xB8\xAD", 1,
         "\xE4\xB8\xAD    ", 5, 6},
        {"CJK on both", "\xE6\x97\xA5\xE6\x9C\xAC \xE8\xAA\x9E", "\xE4\xB8\xADx", 2,
         "\xE4\xB8\xADx  ", 4, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto m = makeMemo(c.above + "\n" + c.line);
        m->JumpTo(c.caret, 1);
        m->PressTab();
        EXPECT_EQ(line(*m, 1), c.after);
        EXPECT_EQ(m->GetCurChar(), c.caretAfter);
        // The column alone would not show the alignment, as it differs from the cell once a wide
        // character or a mark comes before the caret.
        EXPECT_EQ(m->CellOfColumn(1, m->GetCurChar()), c.cell);
    }
}

TEST(MemoCommands, TabWithSeveralSelectedLinesIndentsThem)
{
    auto m = makeMemo("a\nb\nc\nd", noSmart);
    m->SetSelection(stStreamSel, 0, 0, 1, 2);
    // Held while the caret moves to the end of the selection, so that JumpTo does not drop it.
    m->KeepSelection = 1;
    m->JumpTo(1, 2);
    m->KeepSelection = 0;
    m->PressTab();
    EXPECT_EQ(text(*m), "        a\n        b\n        c\nd");  // the fill reaches the stop after column 1
    // The indentation of all three lines is one undo step.
    m->Undo();
    EXPECT_EQ(text(*m), "a\nb\nc\nd");
}

// Backspace at the end of an indentation goes back to the start of the word above it as drawn:
// wide characters and marks before that word count their cells.
TEST(MemoCommands, BackspaceUnindentsToTheWordAbove)
{
    const std::string e = "e\xCC\x81";
    // The caret stands at cell 8, behind 8 blanks. In "ASCII" the x right above also starts at 8,
    // which is no step back, so the search goes on to the line before it and finds "word" at 4. In
    // the case with a wide character across the caret's cell, that character covers cells 7 and 8
    // but belongs to a word that starts at 3.
    struct Case {
        const char* name;
        std::string above;
        int32_t after;  // the indentation left, in blanks (cells)
    };
    const Case cases[] = {
        {"ASCII", "    word\n        x", 4},
        {"CJK before the word", "\xE6\x97\xA5\xE6\x9C\xAC word", 5},
        {"a wide character across the caret's cell", "ab \xE6\x97\xA5\xE6\x9C\xAC\xE6\x97\xA5 x", 3},
        {"a word of CJK ending at the caret's cell", "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E\xE6\x97\xA5 w", 0},
        {"marks before the word", e + e + e + " word", 4},
    };
    // Whether tab characters are allowed must make no difference: the indentation left is expected
    // in blanks both times.
    for (bool tabs : {false, true})
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (tabs ? ", tab characters" : ""));
            auto m = makeMemo("", DefaultStringsOptions | (tabs ? OptionBit(soUseTabCharacter) : 0));
            m->SetTextUtf8(c.above + "\n        y");
            // The text above has one or two lines, so the line to edit is found by count.
            const int32_t last = m->GetStrCount() - 1;
            m->JumpTo(8, last);
            m->DeleteCharLeft();
            EXPECT_EQ(line(*m, last), std::string(size_t(c.after), ' ') + "y");
            EXPECT_EQ(m->GetCurChar(), c.after);
        }
}

TEST(MemoCommands, BackspaceAtColumnZeroJoins)
{
    auto m = makeMemo("ab\ncd");
    m->JumpTo(0, 1);
    m->DeleteCharLeft();
    EXPECT_EQ(text(*m), "abcd");
    // The caret lands on the seam, column 2 of the joined line, so the next Backspace removes the
    // "b".
    EXPECT_EQ(m->GetCaretPoint(), (TMemoPoint{2, 0}));
    m->DeleteCharLeft();
    EXPECT_EQ(text(*m), "acd");
}

TEST(MemoCommands, DeleteLineOnTheLastLineEmptiesIt)
{
    auto m = makeMemo("one\ntwo\nthree");
    m->JumpTo(2, 1);
    m->DeleteLine();
    EXPECT_EQ(text(*m), "one\nthree");
    m->JumpTo(0, 1);
    // The caret's line is now the last one: its text goes but the line stays, so the count is
    // still 2.
    m->DeleteLine();
    EXPECT_EQ(text(*m), "one\n");
    EXPECT_EQ(m->GetStrCount(), 2);
}

TEST(MemoCommands, WordJumpsAndWordText)
{
    auto m = makeMemo("alpha beta\ngamma");
    m->JumpTo(0, 0);
    m->JumpWordRight();
    EXPECT_EQ(m->GetCurChar(), 6);
    m->JumpWordRight();
    EXPECT_EQ(m->GetCurChar(), 10);
    m->JumpWordRight();
    EXPECT_EQ(m->GetCaretPoint(), (TMemoPoint{0, 1}));
    m->JumpWordLeft();
    EXPECT_EQ(m->GetCaretPoint(), (TMemoPoint{10, 0}));
    m->JumpWordLeft();
    EXPECT_EQ(m->GetCurChar(), 6);
    EXPECT_EQ(m->GetTextAt(7, 0), U"beta");
    // Column 5 is the blank between the words, so there is no word to return.
    EXPECT_EQ(m->CorrectTextAt(5, 0), U"");
    // Only the dot separates words now, and the accented letter counts as part of the word: column
    // 3 is inside the word that starts at column 2.
    m->SetDelimeters(".");
    m->SetTextUtf8("a.b\u00e9c");
    EXPECT_EQ(m->GetTextAt(3, 0), U"b\u00e9c");
}

TEST(MemoCommands, CaseChangesKeepLengthAndCaret)
{
    auto m = makeMemo("stra\u00dfe \u00e9t\u00e9 word");
    m->JumpTo(1, 0);
    m->UpperCaseWord();
    EXPECT_EQ(line(*m, 0), "STRA\u00dfE \u00e9t\u00e9 word");  // sharp s has no one-to-one upper case
    EXPECT_EQ(m->GetCaretPoint(), (TMemoPoint{1, 0}));
    // Column 8 is inside the second word, which takes columns 7 to 9.
    m->JumpTo(8, 0);
    m->ToggleWordCase();
    EXPECT_EQ(line(*m, 0), "STRA\u00dfE \u00c9T\u00c9 word");
    // Capitalizing also lowers the rest of each word, so the upper case from the steps before is
    // undone except for the first letters.
    m->CapitalizeLine();
    EXPECT_EQ(line(*m, 0), "Stra\u00dfe \u00c9t\u00e9 Word");
}

TEST(MemoCommands, OverwriteModeIsSharedByAllBuffers)
{
    auto a = makeMemo();
    auto b = makeMemo();
    ChangeRecorder rec(b.get());
    a->SetOverwrite(true);
    EXPECT_TRUE(b->GetOverwrite());
    // Switched off through the other buffer, to show that either one changes the shared mode and
    // that a listener on b hears of it.
    b->SetInsertMode();
    EXPECT_TRUE(rec.has(msInsState));
    EXPECT_FALSE(a->GetOverwrite());
}

TEST(MemoCommands, BracketMatching)
{
    auto m = makeMemo("f(a, (b))\n{\n  x[1]\n}");
    m->JumpTo(1, 0);
    // The inner pair at columns 5 and 7 is counted and skipped, so the bracket at 1 matches the
    // one at 8.
    m->NextBracket();
    EXPECT_EQ(m->GetCaretPoint(), (TMemoPoint{8, 0}));
    m->PrevBracket();
    EXPECT_EQ(m->GetCaretPoint(), (TMemoPoint{1, 0}));
    m->JumpTo(0, 1);
    m->NextBracket();
    EXPECT_EQ(m->GetCaretPoint(), (TMemoPoint{0, 3}));
    // From a closing bracket the same call searches backwards to its opening one.
    m->FindNextBracket();
    EXPECT_EQ(m->GetCaretPoint(), (TMemoPoint{0, 1}));
}

TEST(MemoCommands, BracketInsideAStringIsNotMatched)
{
    struct StringParser : CountingParser {
        int32_t ColorString(const std::u32string& S, int32_t, std::string& C) override
        {
            // The opening brackets in columns 0 to 2 get style 1, x and the closing bracket style
            // 3, so the two kinds of bracket differ in style. C is written by index and must
            // already have a byte for each character of S.
            for (size_t i = 0; i < S.size(); ++i) C[i] = i < 3 ? 1 : 3;
            return 0;
        }
    } parser;
    auto m = makeMemo("(((x)");
    m->SetSyntaxParser(&parser);
    m->JumpTo(0, 0);
    m->NextBracket();
    // A search without a match leaves the caret where it was.
    EXPECT_EQ(m->GetCaretPoint(), (TMemoPoint{0, 0}));
    m->SetSyntaxParser(nullptr);
}
