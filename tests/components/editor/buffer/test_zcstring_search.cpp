// Search and replace with the shared options, prompts answered by a fake buffer UI.
#include "memo_test_util.h"

#include "components/editor/buffer/zcstring_options.h"
#include "components/editor/buffer/zcstring_session.h"
#include "platform/classes/sysutils.h"

#include <deque>

#include <gtest/gtest.h>

namespace {

// Stands in for the dialogs: it records what would be shown and answers from values the test sets
// beforehand. waits goes up and down with each wait, so 0 after a search means that every
// BeginWait had its EndWait.
struct FakeUI : TMemoSourceUI {
    std::vector<std::string> infos, questions;
    std::deque<int> answers;
    int waits = 0;
    int32_t goTo = 0;
    void ShowInfo(const std::string& t) override { infos.push_back(t); }
    int AskReplace(const std::string& t) override
    {
        questions.push_back(t);
        // With no answer left the prompt is cancelled, so one question more than the test planned
        // ends the replace instead of taking the front of an empty queue.
        if (answers.empty()) return mrCancel;
        int a = answers.front();
        answers.pop_front();
        return a;
    }
    void BeginWait() override { ++waits; }
    void EndWait() override { --waits; }
    bool ReadInteger(const std::string&, const std::string&, int32_t& v) override
    {
        // goTo left at 0 acts as a dialog that was dismissed: the value is written, but the result
        // is false.
        v = goTo;
        return goTo > 0;
    }
};

// Each test has a session of its own, with fresh search options.
struct SearchTest : ::testing::Test {
    // Declared first, so the session exists before the other members are made and is destroyed
    // after them. SetUp can then take the search options from it.
    TMemoSession session;
    FakeUI ui;
    TSearchOptions* O = nullptr;
    void SetUp() override
    {
        SetMemoSourceUI(&ui);
        O = GetSearchOptions();
    }
    void find(const std::string& what) { O->TextToFind = what; }
};

}  // namespace

// Find Again (F3) before anything was looked for has nothing to find: no search and no box
// saying that '' was not found.
TEST_F(SearchTest, FindNextWithNothingToFindDoesNothing)
{
    auto m = makeMemo("one two");
    find("");
    EXPECT_FALSE(m->FindNext());
    EXPECT_EQ(m->GetCaretPoint(), (TMemoPoint{0, 0}));
    EXPECT_TRUE(ui.infos.empty());
}

TEST_F(SearchTest, FindFromTheWholeScopeThenFindNextContinues)
{
    auto m = makeMemo("one two\ntwo three two");
    m->JumpTo(0, 1);
    find("two");
    ASSERT_TRUE(m->Find());
    EXPECT_EQ(m->FoundRect, (TMemoRect{4, 0, 7, 1}));
    EXPECT_EQ(m->GetCaretPoint(), (TMemoPoint{7, 0}));
    ASSERT_TRUE(m->FindNext());
    EXPECT_EQ(m->GetCaretPoint(), (TMemoPoint{3, 1}));
    ASSERT_TRUE(m->FindNext());
    EXPECT_EQ(m->GetCaretPoint(), (TMemoPoint{13, 1}));
    EXPECT_FALSE(m->FindNext());  // never wraps
    ASSERT_EQ(ui.infos.size(), 1u);
    EXPECT_EQ(ui.infos[0], "Search string 'two' not found");
    EXPECT_EQ(ui.waits, 0);
}

TEST_F(SearchTest, BackwardsFindsTheOccurrenceBeforeTheCaret)
{
    auto m = makeMemo("ab ab ab");
    find("ab");
    O->Direction = sdBackward;
    O->Origin = soFromCursor;
    m->JumpTo(5, 0);
    ASSERT_TRUE(m->Find());
    // The match at columns 3 to 5 ends exactly at the caret and still counts. Going backwards the
    // caret is left at the start of the match, from where the next search reaches column 0.
    EXPECT_EQ(m->GetCurChar(), 3);
    ASSERT_TRUE(m->FindNext());
    EXPECT_EQ(m->GetCurChar(), 0);
}

TEST_F(SearchTest, FindNextBeforeTheFirstSearchRanDoesNothing)
{
    auto m = makeMemo("abc");
    find("b");
    // FirstSearch still set means that no search has run, so FindNext returns without looking,
    // although "b" is in the text and there is something to find.
    O->FirstSearch = true;
    EXPECT_FALSE(m->FindNext());
    EXPECT_TRUE(ui.infos.empty());
}

TEST_F(SearchTest, WholeWordsWithADelimiterInTheTextSearchesPlainlyOnce)
{
    auto m = makeMemo("a bc a b");
    find("a b");
    O->WholeWordsOnly = true;
    ASSERT_TRUE(m->Find());
    // The space in "a b" is a delimiter, so the text cannot be one whole word and is searched
    // plainly: it matches at column 0, where the b goes on into "bc".
    EXPECT_EQ(m->FoundRect.Left, 0);
    EXPECT_TRUE(O->WholeWordsOnly);  // the stored option stays
    find("b");
    m->JumpTo(0, 0);
    O->Origin = soFromCursor;
    ASSERT_TRUE(m->Find());
    // As a whole word "b" skips the one at column 2, which belongs to "bc", and matches the last
    // one, at column 7.
    EXPECT_EQ(m->FoundRect.Left, 7);
}

TEST_F(SearchTest, CaseInsensitiveAndUnicode)
{
    auto m = makeMemo("caf\u00c9 CAF\u00e9 caf\u00e9");
    find("caf\u00e9");
    ASSERT_TRUE(m->Find());
    // All three words match without case, É and é included, so the first wins. With case, column 0
    // fails on É and column 5 on the capitals, which leaves column 10.
    EXPECT_EQ(m->FoundRect.Left, 0);
    O->CaseSensitive = true;
    ASSERT_TRUE(m->Find());
    EXPECT_EQ(m->FoundRect.Left, 10);
    O->CaseSensitive = false;
}

TEST_F(SearchTest, RegularExpressionsAndEmptyMatchesDoNotStick)
{
    auto m = makeMemo("x1 y22\nz333\nw");
    find("[0-9]+");
    O->RegularExpr = true;
    ASSERT_TRUE(m->Find());
    EXPECT_EQ(m->FoundRect, (TMemoRect{1, 0, 2, 1}));
    ASSERT_TRUE(m->FindNext());
    EXPECT_EQ(m->FoundRect, (TMemoRect{4, 0, 6, 1}));
    find("^");
    ASSERT_TRUE(m->Find());
    const TMemoPoint first = m->GetCaretPoint();
    ASSERT_TRUE(m->FindNext());
    // A match of "^" has no length, so a search going on from its end would find it again.
    // FindNext has to step past it for the caret to move.
    EXPECT_NE(m->GetCaretPoint(), first);
    find("[a");
    EXPECT_FALSE(m->Find());
    ASSERT_FALSE(ui.infos.empty());
    // The pattern ends before its bracket is closed; the position reported, 3, is one past its two
    // characters.
    EXPECT_EQ(ui.infos.back(), "[a is invalid mask at (3)");
}

// Replace All of a line anchor over the whole text (putting "> " before every line, or ";" after
// it) reaches the first line's start and the last line's end too, forwards and backwards.
TEST_F(SearchTest, ReplaceAllOfALineAnchorTakesEveryLine)
{
    struct Case {
        const char* pattern;
        TSearchDirection direction;
        const char* with;
        const char* expected;
    } cases[] = {
        {"^", sdForward, "> ", "> one\n> two\n> three"},
        {"$", sdForward, ";", "one;\ntwo;\nthree;"},
        {"^", sdBackward, "> ", "> one\n> two\n> three"},
        {"$", sdBackward, ";", "one;\ntwo;\nthree;"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.pattern) + (c.direction == sdForward ? " forwards" : " backwards"));
        auto m = makeMemo("one\ntwo\nthree");
        // The caret stands in the middle of the text, so a search that began there would miss the
        // first line's start going forwards, or the last line's end going backwards.
        m->JumpTo(1, 1);
        find(c.pattern);
        O->RegularExpr = true;
        O->Direction = c.direction;
        O->Origin = soEntireScope;
        O->ReplaceWith = c.with;
        O->ReplaceAll = true;
        EXPECT_TRUE(m->Replace());
        EXPECT_EQ(text(*m), c.expected);
    }
}

TEST_F(SearchTest, ARegexThatRunsOutOfStepsEndsAsASearchError)
{
    // A repeat inside a repeat can divide the run of 20000 letters in very many ways, and with no
    // b in the text none of them succeeds. The matcher gives up after a number of steps, and Find
    // turns that into one message and a false result.
    auto m = makeMemo(std::string(20000, 'a'));
    find("{a*}*b");
    O->RegularExpr = true;
    EXPECT_FALSE(m->Find());
    ASSERT_EQ(ui.infos.size(), 1u);
    EXPECT_NE(ui.infos[0].find("too many steps"), std::string::npos);
}

TEST_F(SearchTest, SelectionScopeMessages)
{
    auto m = makeMemo("abc\nabc");
    find("b");
    O->Scope = ssSelectedText;
    try {
        m->Find();
        // Reached when Find did not throw; FAIL also leaves the test, so the cases below are not
        // run then.
        FAIL();
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message, "Tried to search marked block but it is invalid");
    }
    m->SetSelection(stStreamSel, 0, 1, 3, 1);
    O->Scope = ssSelectedText;
    O->Origin = soFromCursor;
    // A valid block is not enough: searching the selected text from the cursor is refused here,
    // while the entire scope of the same block is accepted below.
    EXPECT_THROW(m->Find(), Exception);
    O->Origin = soEntireScope;
    O->Scope = ssSelectedText;
    // This option would select the match, which must not happen while the block itself is the
    // scope, or the next search would have lost its bounds.
    m->SetOptions(m->GetOptions() | OptionBit(soSelectFoundText));
    ASSERT_TRUE(m->Find());
    EXPECT_EQ(m->FoundRect, (TMemoRect{1, 1, 2, 2}));
    EXPECT_EQ(m->GetSelectionRect(), (TMemoRect{0, 1, 3, 1}));  // the block stays
}

// Found in a column block after wide characters: the match is where it is drawn in the block.
TEST_F(SearchTest, AMatchInAColumnBlockIsFoundOnItsLine)
{
    // The literal is split because a, b, c and d are hex digits and would otherwise be read as
    // part of the escape before them.
    auto m = makeMemo("\xE6\x97\xA5\xE6\x9C\xAC" "abcd\nwxyzabcd");
    m->SetSelection(stBlockSel, 4, 0, 5, 1);  // ab on both lines
    find("b");
    O->Scope = ssSelectedText;
    O->Origin = soEntireScope;
    ASSERT_TRUE(m->Find());
    // The block is given in screen columns, the match in characters. Each of the two wide
    // characters takes two columns, so "b" is drawn at column 5 but is character 3; on the plain
    // second line both are 5.
    EXPECT_EQ(m->FoundRect, (TMemoRect{3, 0, 4, 1}));
    ASSERT_TRUE(m->FindNext());
    EXPECT_EQ(m->FoundRect, (TMemoRect{5, 1, 6, 2}));
}

TEST_F(SearchTest, ReplaceAllIsOneUpdateAndOneUndo)
{
    auto m = makeMemo("a-a-a\na");
    // Made before the replace, so that it counts each notification: four replacements inside the
    // open update have to reach it as a single call.
    ChangeRecorder rec(m.get());
    find("a");
    O->ReplaceWith = "aa";
    O->ReplaceAll = true;
    m->BeginUpdate(1);  // a caller's own update stays open
    EXPECT_TRUE(m->Replace());
    EXPECT_EQ(m->UpdateCount, 1);
    m->EndUpdate();
    EXPECT_EQ(text(*m), "aa-aa-aa\naa");
    // Three matches on the first line and one on the second. The text put in holds the search text
    // itself, so the search must go on behind it or it would match its own output without end.
    EXPECT_EQ(m->ReplaceCount, 4);
    EXPECT_EQ(rec.calls.size(), 1u);
    m->Undo();
    EXPECT_EQ(text(*m), "a-a-a\na");
}

// Replace All keeps one small record per match, and Undo and Redo give back the text and the
// caret whatever the matches stand beside: tabs before them, several on a line, a replacement
// longer, shorter or empty; lines whose trailing blanks the edit drops keep that as steps of
// their own.
TEST_F(SearchTest, ReplaceAllUndoesAndRedoesWithOneRecordPerMatch)
{
    // folded tells whether the matches are expected to fit in one record each. It is false for the
    // row with trailing blanks, where the records are not counted.
    const struct {
        const char* name;
        const char* text;
        const char* find;
        const char* with;
        const char* replaced;
        bool folded;
    } cases[] = {
        {"several on a line", "a-a-a\na", "a", "bb", "bb-bb-bb\nbb", true},
        {"after a tab", "\tab\tab\nab", "ab", "x", "\tx\tx\nx", true},
        {"emptied", "xay\naa", "a", "", "xy\n", true},
        {"trailing blanks", "a  \n a \na", "a", "bc", "bc\n bc\nbc", false},
        {"wide characters", "\u00E9\u4E2D\u00E9", "\u00E9", "\u4E2D\u4E2D", "\u4E2D\u4E2D\u4E2D\u4E2D\u4E2D",
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto m = makeMemo(c.text);
        m->SetOptions(m->GetOptions() | OptionBit(soUseTabCharacter));
        m->JumpTo(1, 0);
        // The position is read back and not taken as column 1, because a line that begins with a
        // tab may place the caret elsewhere.
        const TMemoPoint caret = m->GetCaretPoint();
        find(c.find);
        O->ReplaceWith = c.with;
        O->ReplaceAll = true;
        const int32_t before = m->CurrentUndoList().Count();
        EXPECT_TRUE(m->Replace());
        EXPECT_EQ(text(*m), c.replaced);
        if (c.folded) {
            // One record more than the matches is allowed for the operation as a whole: "a-a-a\na"
            // has four matches and may add at most five.
            EXPECT_LE(m->CurrentUndoList().Count() - before, m->ReplaceCount + 1) << "one record a match";
        }
        const TMemoPoint after = m->GetCaretPoint();
        m->Undo();
        EXPECT_EQ(text(*m), c.text);
        EXPECT_EQ(m->GetCaretPoint(), caret);
        // A single Undo has to take back the whole Replace All; anything still to undo would mean
        // that the matches were not grouped.
        EXPECT_FALSE(m->TextUndoAvailable());
        m->Redo();
        EXPECT_EQ(text(*m), c.replaced);
        EXPECT_EQ(m->GetCaretPoint(), after);
        // Undone a second time, to show that Redo put back records that can themselves be undone.
        m->Undo();
        EXPECT_EQ(text(*m), c.text);
    }
}

TEST_F(SearchTest, PromptedReplaceAnswersNoThenAll)
{
    auto m = makeMemo("x x x x");
    find("x");
    O->ReplaceWith = "y";
    O->PromptOnReplace = true;
    ui.answers = {mrNo, mrYes, mrAll};
    // True although nothing was replaced: the match was found and the answer was No. The replace
    // stays pending, and each FindNext below goes on with the next match and the next answer.
    EXPECT_TRUE(m->Replace());
    EXPECT_EQ(text(*m), "x x x x");
    EXPECT_TRUE(m->FindNext());
    EXPECT_EQ(text(*m), "x y x x");
    EXPECT_TRUE(m->FindNext());
    // All takes the third match and those after it without asking again. It does not return to the
    // first x, which was refused.
    EXPECT_EQ(text(*m), "x y y y");
    EXPECT_EQ(m->UpdateCount, 0);
    EXPECT_EQ(ui.questions[0], "Replace this occurence of 'x'?");
}

TEST_F(SearchTest, ReplaceOnAReadOnlyBufferDoesNothing)
{
    auto m = makeMemo("abc");
    m->SetROnly(true);
    find("b");
    O->ReplaceWith = "x";
    O->ReplaceAll = true;
    EXPECT_FALSE(m->Replace());
    EXPECT_EQ(text(*m), "abc");
}

TEST_F(SearchTest, SmartOptionsAndGoToLine)
{
    auto m = makeMemo("alpha beta\ngamma");
    m->JumpTo(7, 0);
    m->SmartSearchOptions();
    // Column 7 is inside "beta", which covers columns 6 to 9, so the word at the caret becomes the
    // text to find.
    EXPECT_EQ(O->TextToFind, "beta");
    EXPECT_EQ(O->Scope, ssGlobal);
    ui.goTo = 2;
    m->ShowGoToLineDialog();
    EXPECT_EQ(m->GetCaretPoint(), (TMemoPoint{0, 1}));
    O->TextToFind = "a&b";
    EXPECT_EQ(O->GetDisplayTextToFind(), "a&&b");
}

TEST(MemoGlobalOptions, BuffersFollowTheGlobalSetOnlyWhenAsked)
{
    TMemoSourceOptions* g = GlobalMemoSourceOptions();
    ASSERT_NE(g, nullptr);
    auto on = makeMemo();
    auto off = makeMemo();
    on->SetUseGlobalOptions(true);
    EXPECT_EQ(on->GetDelimeters(), g->GetDelimeters());
    g->SetBlockIndent(-2);
    // A negative indent is raised to 0, and the buffer that follows the global set takes the
    // corrected value, while the other keeps its 1.
    EXPECT_EQ(g->GetBlockIndent(), 0);
    EXPECT_EQ(on->BlockIndent, 0);
    EXPECT_EQ(off->BlockIndent, 1);
    g->SetKeepTrailingBlanks(true);
    EXPECT_TRUE(on->KeepTrailingBlanks);
    // Stops have to ascend. The refused list must leave the old one in force, in the buffers that
    // follow as well.
    EXPECT_THROW(g->SetTabStops("8,4"), Exception);
    EXPECT_EQ(on->GetTabStops(), "9,17");
    // The global set is not this test's own, so its values are put back at the end for whatever
    // uses it next.
    on->SetUseGlobalOptions(false);
    g->SetTabStops("9,17");
    g->SetBlockIndent(1);
    g->SetKeepTrailingBlanks(false);
}

// Lines with tabs are searched as stored; every hit must be the one the tab-expanded lines
// give, from every start column, both ways, with and without case and whole words.
TEST_F(SearchTest, StoredLinesWithTabsFindWhatTheExpandedLinesFind)
{
    auto m = makeMemo("", DefaultStringsOptions | OptionBit(soUseTabCharacter));
    m->SetTextUtf8(
        "\tab\tcab ab\nx\t\tAB\xC3\xA9"
        "ab\n\xD0\xB6"
        "ab\tab\t\n\nabab\tAb");
    TMemoLines expanded;
    for (int32_t i = 0; i < m->GetStrCount(); ++i) expanded.push_back(m->GetLine(i));
    // Without a difference between the two forms the comparison below would prove nothing.
    ASSERT_NE(m->GetStoredLine(0), expanded[0]);
    // The words cover a plain hit, mixed case, non-ASCII letters that match only without case, a
    // hit found only inside "abab", and a search text that itself holds a tab.
    const char* words[] = {"ab",
                           "aB",
                           "\xC3\x89"
                           "A",
                           "\xD0\x96"
                           "a",
                           "ba",
                           "b\t"};
    for (const char* w : words)
        for (bool caseSens : {true, false})
            for (bool whole : {false, true})
                for (TSearchDirection dir : {sdForward, sdBackward})
                    for (int32_t line = 0; line < m->GetStrCount(); ++line)
                        for (int32_t x = 0; x <= int32_t(expanded[size_t(line)].size()) + 2; ++x) {
                            O->TextToFind = w;
                            O->CaseSensitive = caseSens;
                            O->WholeWordsOnly = whole;
                            O->Direction = dir;
                            O->FirstSearch = false;
                            // Each point goes in as the start and comes back as the hit, so the
                            // two searches need a copy each.
                            TMemoPoint a{x, line}, b{x, line};
                            int32_t la = -1, lb = -1;
                            const bool fa = m->SearchinStrings(nullptr, O, a, la, m->DelimiterSet);
                            // Set again before the second call, so that both searches begin in the
                            // same state whatever the first one left in the shared options.
                            O->FirstSearch = false;
                            const bool fb = m->SearchinStrings(&expanded, O, b, lb, m->DelimiterSet);
                            SCOPED_TRACE(std::string(w) + " case " + std::to_string(caseSens) + " whole " +
                                         std::to_string(whole) + " dir " + std::to_string(dir) + " at " +
                                         std::to_string(x) + "," + std::to_string(line));
                            // Stops at the first disagreement. Position and length are compared
                            // only after a hit, as they say nothing when both searches fail.
                            ASSERT_EQ(fa, fb);
                            if (fa) {
                                EXPECT_EQ(a.X, b.X);
                                EXPECT_EQ(a.Y, b.Y);
                                EXPECT_EQ(la, lb);
                            }
                        }
}
