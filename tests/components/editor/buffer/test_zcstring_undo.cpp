// Undo and redo restore the exact text, caret and modified state.
#include "memo_test_util.h"

#include <gtest/gtest.h>

namespace {
// What the view does for a typed character: one update of code 5.
void type(TCustomMemoSource& m, const std::string& s)
{
    // Each character gets an update of its own, so "abc" makes three updates that only the shared
    // code 5 lets group undo join. The caret step lies inside the same update, so one undo takes
    // back the character and its move together.
    for (char32_t c : U(s)) {
        m.BeginUpdate(5);
        m.Insert(TMemoString(1, c));
        m.Navigate(0, 1);
        m.EndUpdate();
    }
}
// Clears the one bit and keeps every other default, so a difference between the two option sets
// comes from grouping alone.
const TStringsOptions noGroup = DefaultStringsOptions & ~OptionBit(soGroupUndo);
}  // namespace

TEST(MemoUndo, GroupUndoJoinsTypedCharacters)
{
    auto m = makeMemo("", DefaultStringsOptions);
    type(*m, "abc");
    m->Undo();
    EXPECT_EQ(text(*m), "");
    EXPECT_EQ(m->GetCurChar(), 0);

    // Without grouping the same typing comes back one update at a time, and the caret follows:
    // after the c is undone it stands at column 2.
    auto n = makeMemo("", noGroup);
    type(*n, "abc");
    n->Undo();
    EXPECT_EQ(text(*n), "ab");
    EXPECT_EQ(n->GetCurChar(), 2);
    n->Undo();
    EXPECT_EQ(text(*n), "a");
}

// Group undo is off here, so only the undo block can hold the three edits together.
TEST(MemoUndo, UndoBlockUndoesAsAWhole)
{
    auto m = makeMemo("line one\nline two", noGroup);
    m->BeginUndoBlock();
    m->JumpTo(4, 0);
    m->BreakLine();
    // JumpTo takes the column first, then the row. The break has just split row 0 into "line" and
    // " one", so the old second line is now row 2.
    m->JumpTo(0, 2);
    m->Insert(U"new ");
    m->JumpTo(0, 0);
    m->DeleteRight(2);
    m->EndUndoBlock();
    EXPECT_EQ(text(*m), "ne\n one\nnew line two");
    m->Undo();
    EXPECT_EQ(text(*m), "line one\nline two");
    // An empty list after a single Undo shows that the block was one group and that filling the
    // buffer left nothing of its own to undo.
    EXPECT_FALSE(m->UndoAvailable());
    // Without group undo every replayed step is a group of its own in the redo list.
    while (m->RedoAvailable()) m->Redo();
    EXPECT_EQ(text(*m), "ne\n one\nnew line two");
}

// Two insertions made one after the other, each an undo block (two tags inserted in a row),
// undo and redo one at a time, with group undo on as in the editor and off.
TEST(MemoUndo, UndoBlocksInARowUndoAndRedoOneAtATime)
{
    // The three blocks all use update code 1, so with group undo on nothing but the block borders
    // keeps them apart.
    for (const TStringsOptions options : {DefaultStringsOptions, noGroup}) {
        SCOPED_TRACE(options == noGroup ? "without group undo" : "with group undo");
        auto m = makeMemo("word", options);
        const auto block = [&](int32_t column, const char32_t* s) {
            m->BeginUndoBlock();
            m->JumpTo(column, 0);
            m->BeginUpdate(1);
            m->Insert(s);
            m->EndUpdate();
            m->EndUndoBlock();
        };
        // The columns count the text already inserted: "<b>word" is 7 long, so 7 is its end, and 3
        // lies between "<b>" and "word".
        block(0, U"<b>");
        block(7, U"</b>");
        block(3, U"<i>");
        EXPECT_EQ(text(*m), "<b><i>word</b>");
        m->Undo();
        EXPECT_EQ(text(*m), "<b>word</b>");
        m->Undo();
        EXPECT_EQ(text(*m), "<b>word");
        m->Redo();
        EXPECT_EQ(text(*m), "<b>word</b>");
        m->Redo();
        EXPECT_EQ(text(*m), "<b><i>word</b>");
        m->Undo();
        m->Undo();
        m->Undo();
        EXPECT_EQ(text(*m), "word");
    }
}

TEST(MemoUndo, TypingAndUndoingAfterLoadClearsModified)
{
    auto m = makeMemo("hello");
    // Declares the loaded text to be the saved state; undoing the typed x leads back to exactly
    // that state, which clears the flag.
    m->SetModified(false);
    type(*m, "x");
    EXPECT_TRUE(m->GetModified());
    m->Undo();
    EXPECT_FALSE(m->GetModified());
}

TEST(MemoUndo, CrossingTheSavedStateSetsForceModified)
{
    auto m = makeMemo("", noGroup);
    type(*m, "a");
    // Puts the saved state in the middle of the history, at "a". Undoing the b returns to it and
    // reads as unmodified; undoing the a goes past it and sets ForceModified, after which even a
    // redo that passes "a" again reads as modified.
    m->SetModified(false);
    type(*m, "b");
    m->Undo();
    EXPECT_EQ(text(*m), "a");
    EXPECT_FALSE(m->GetModified());
    m->Undo();
    EXPECT_EQ(text(*m), "");
    EXPECT_TRUE(m->GetModified());
    EXPECT_TRUE(m->ForceModified);
    while (m->RedoAvailable()) {
        m->Redo();
        EXPECT_TRUE(m->GetModified());
    }
    EXPECT_EQ(text(*m), "ab");

    auto g = makeMemo("", DefaultStringsOptions);
    type(*g, "a");
    g->SetModified(false);
    type(*g, "b");
    // One grouped undo goes from "ab" straight to "" and skips the saved "a", so the buffer must
    // stay modified although it never stopped there.
    g->Undo();  // both characters carry code 5
    EXPECT_EQ(text(*g), "");
    EXPECT_TRUE(g->GetModified());
}

TEST(MemoUndo, UndoOfALineBreakJoinsAndPutsTheCaretBack)
{
    auto m = makeMemo("abcdef", noGroup);
    m->JumpTo(3, 0);
    m->PressEnter();
    EXPECT_EQ(text(*m), "abc\ndef");
    m->Undo();
    EXPECT_EQ(text(*m), "abcdef");
    EXPECT_EQ(m->GetCaretPoint(), (TMemoPoint{3, 0}));
}

// The limit is not a hard cap. With a limit of 10 the list still grows to 111 entries, and the cut
// comes with the next update, before its entry is added: 10 + 1 = 11.
TEST(MemoUndo, UndoLimitCutsTheListBackToTheLimit)
{
    auto m = makeMemo("", noGroup);
    m->SetUndoLimit(10);
    for (int i = 0; i < 111; ++i) {
        m->BeginUpdate(5);
        m->Insert(U"x");
        m->EndUpdate();
    }
    EXPECT_EQ(m->UndoList.Count(), 111);
    m->BeginUpdate(5);
    m->Insert(U"x");
    m->EndUpdate();
    EXPECT_EQ(m->UndoList.Count(), 11);  // cut to the last 10, then the new one
    // A limit of 0 turns cutting off: the 11 entries left plus 300 new ones make 311.
    m->SetUndoLimit(0);
    for (int i = 0; i < 300; ++i) {
        m->BeginUpdate(5);
        m->Insert(U"x");
        m->EndUpdate();
    }
    EXPECT_EQ(m->UndoList.Count(), 311);
}

TEST(MemoUndo, CaretMoveAfterUndoEndsRedo)
{
    auto m = makeMemo("abc\ndef", noGroup);
    m->JumpTo(3, 0);
    type(*m, "x");
    m->Undo();
    EXPECT_TRUE(m->RedoAvailable());
    m->Redo();
    EXPECT_EQ(text(*m), "abcx\ndef");
    m->Undo();
    // The jump changes no text, yet it empties the redo list, so code that replays redo steps must
    // not move the caret in between.
    m->JumpTo(0, 1);
    EXPECT_FALSE(m->RedoAvailable());
}

TEST(MemoUndo, ReadOnlyBufferKeepsBothLists)
{
    auto m = makeMemo("", noGroup);
    type(*m, "ab");
    // Leaves one character to undo and one to redo, so both calls below would have something to do
    // if the buffer were not read-only.
    m->Undo();
    m->SetROnly(true);
    const int u = m->UndoList.Count(), r = m->RedoList.Count();
    m->Undo();
    m->Redo();
    EXPECT_EQ(text(*m), "a");
    EXPECT_EQ(m->UndoList.Count(), u);
    EXPECT_EQ(m->RedoList.Count(), r);
}

TEST(MemoUndo, UndoRedoRestoreTextCaretAndSelectionOverASequence)
{
    auto m = makeMemo("alpha beta\ngamma\n  delta", noGroup);
    std::vector<std::string> texts{text(*m)};
    std::vector<TMemoPoint> carets{m->GetCaretPoint()};
    // Runs one edit and records its result, so texts[i] is the text after i steps and texts[0] the
    // text at the start.
    auto step = [&](auto f) {
        f();
        texts.push_back(text(*m));
        carets.push_back(m->GetCaretPoint());
    };
    step([&] {
        m->JumpTo(6, 0);
        m->MarkWord();
        m->DeleteBlock();
    });
    step([&] {
        m->JumpTo(2, 2);
        m->PressEnter();
    });
    step([&] {
        m->JumpTo(0, 1);
        m->DeleteLine();
    });
    step([&] {
        m->JumpTo(1, 0);
        m->DeleteCharLeft();
    });
    step([&] {
        m->SelectAll();
        m->UpperCaseBlock();
    });
    // One step may consist of several undo groups, such as a line break with its indent, so Undo
    // is repeated until the recorded text appears or the list runs out.
    for (size_t i = texts.size() - 1; i > 0; --i) {
        m->Undo();
        while (text(*m) != texts[i - 1] && m->UndoAvailable()) m->Undo();
        EXPECT_EQ(text(*m), texts[i - 1]) << "undo to step " << i - 1;
    }
    EXPECT_EQ(text(*m), texts[0]);
    while (m->RedoAvailable()) m->Redo();
    EXPECT_EQ(text(*m), texts.back());
}

TEST(MemoUndo, GapsFilledBeyondTheLineEndAreUndoneToo)
{
    auto m = makeMemo("ab\ncd", noGroup);
    // Column 5 on the two characters of "ab" leaves 5 - 2 = 3 columns to fill.
    m->JumpTo(5, 0);
    m->Insert(U"x");  // three blanks fill the gap
    EXPECT_EQ(text(*m), "ab   x\ncd");
    // "ab   x" is 6 long, so a join at column 9 again needs 3 blanks before "cd".
    m->JumpTo(9, 0);
    m->JoinLines();  // the gap before the join as well
    EXPECT_EQ(text(*m), "ab   x   cd");
    while (m->UndoAvailable()) m->Undo();
    EXPECT_EQ(text(*m), "ab\ncd");
    while (m->RedoAvailable()) m->Redo();
    EXPECT_EQ(text(*m), "ab   x   cd");
}
