// Vertical caret moves of the editor view: the remembered pixel column, visual lines with word
// wrap, screen edges and pages, and the hidden caret.
#include "view_fixture.h"

using ViewCaret = ViewTest;

TEST_F(ViewCaret, RetainedColumnSurvivesAShortLine)
{
    // soLimitEOL holds the caret to the end of a line, so column 12 shows as 2 on "ab" and as 0 on
    // the empty line. soRetainColumn is what brings 12 back on the next line long enough for it.
    src()->SetOptions(src()->GetOptions() | OptionBit(soLimitEOL) | OptionBit(soRetainColumn));
    setText("a long first line\nab\n\nanother long line\nx");
    src()->JumpTo(12, 0);
    // Down through a short and an empty line and back up: the column comes back each time.
    const std::pair<int, TMemoPoint> steps[] = {
        {Qt::Key_Down, {2, 1}}, {Qt::Key_Down, {0, 2}}, {Qt::Key_Down, {12, 3}}, {Qt::Key_Down, {1, 4}},
        {Qt::Key_Up, {12, 3}},  {Qt::Key_Up, {0, 2}},   {Qt::Key_Up, {2, 1}},    {Qt::Key_Up, {12, 0}},
    };
    // The steps run on one caret, so each expected point depends on all the moves before it.
    for (const auto& [k, want] : steps) {
        key(k);
        EXPECT_EQ(caret(), want) << caret().X << "," << caret().Y;
    }
    // A sideways move takes a new column.
    src()->JumpTo(12, 0);
    key(Qt::Key_Down);
    key(Qt::Key_Left);
    EXPECT_EQ(caret(), (TMemoPoint{1, 1}));
    keys({{Qt::Key_Down, kNone}, {Qt::Key_Down, kNone}});
    EXPECT_EQ(caret(), (TMemoPoint{1, 3}));
}

TEST_F(ViewCaret, WithoutRetainColumnTheLimitedColumnStays)
{
    // soRetainColumn is cleared explicitly, so the test does not lean on the default. The last
    // line has room for column 12, but the caret stays at the 2 that "ab" forced on it.
    src()->SetOptions((src()->GetOptions() | OptionBit(soLimitEOL)) & ~OptionBit(soRetainColumn));
    setText("a long first line\nab\nanother long line");
    src()->JumpTo(12, 0);
    keys({{Qt::Key_Down, kNone}, {Qt::Key_Down, kNone}});
    EXPECT_EQ(caret(), (TMemoPoint{2, 2}));
}

TEST_F(ViewCaret, WrappedLinesMoveByVisualLineAndKeepTheColumn)
{
    // The 50 letters hold no blank to wrap at, so the line has to be broken inside the word, at
    // the margin: columns 0-19, 20-39 and 40-49.
    view->SetOptions(view->GetOptions() | MemoOptionBit(moBreakWordAtMargin));
    view->SetMarginPos(20);
    src()->SetOptions(src()->GetOptions() | OptionBit(soLimitEOL));
    // Line 0 wraps into pieces of 20; line 1 is short.
    std::string t(50, 'w');
    t.append("\nshort\n").append(30, 'z');
    setText(t);
    view->SetWordWrap(true);
    // Caret points count columns in the stored line, not in the piece: 15 in the first piece is 35
    // in the second, and 55 in the third would pass the end at 50.
    src()->JumpTo(15, 0);
    key(Qt::Key_Down);
    EXPECT_EQ(caret(), (TMemoPoint{35, 0}));
    key(Qt::Key_Down);
    EXPECT_EQ(caret(), (TMemoPoint{50, 0})) << "the last piece is 10 long: held to its end";
    key(Qt::Key_Down);
    EXPECT_EQ(caret(), (TMemoPoint{5, 1}));
    key(Qt::Key_Down);
    EXPECT_EQ(caret(), (TMemoPoint{15, 2})) << "the column of the first move comes back";
    key(Qt::Key_Up);
    key(Qt::Key_Up);
    EXPECT_EQ(caret(), (TMemoPoint{50, 0}));
    key(Qt::Key_Up);
    EXPECT_EQ(caret(), (TMemoPoint{35, 0}));
    // Shift+Up marks by visual lines too.
    key(Qt::Key_Up, kShift);
    EXPECT_EQ(caret(), (TMemoPoint{15, 0}));
    const TMemoRect r = src()->GetSelectionRect();
    EXPECT_EQ(r.Left, 15);
    EXPECT_EQ(r.Right, 35);
}

TEST_F(ViewCaret, PagesAndScreenEdges)
{
    std::string t;
    for (int i = 0; i < 100; ++i) t += "line " + std::to_string(i) + "\n";
    setText(t + "end");
    // The number of lines on screen depends on the font and the view's height, so the expected
    // points are written in terms of n.
    const int32_t n = view->VisibleLineCount();
    src()->JumpTo(3, 2);
    // A page moves the caret and the top line by the same n, so the caret keeps its row on the
    // screen.
    key(Qt::Key_PageDown);
    EXPECT_EQ(caret(), (TMemoPoint{3, 2 + n}));
    EXPECT_EQ(view->GetWinLine(), n);
    key(Qt::Key_PageUp);
    EXPECT_EQ(caret(), (TMemoPoint{3, 2}));
    // Ctrl+PageDown / PageUp: the last and first lines on screen, same column.
    key(Qt::Key_PageDown, kCtrl);
    EXPECT_EQ(caret(), (TMemoPoint{3, n - 1}));
    key(Qt::Key_PageUp, kCtrl);
    EXPECT_EQ(caret(), (TMemoPoint{3, 0}));
    // The last page never goes past the last line.
    for (int i = 0; i < 20; ++i) key(Qt::Key_PageDown);
    EXPECT_EQ(caret().Y, 100);
}

TEST_F(ViewCaret, HiddenCaretScrollsInstead)
{
    std::string t;
    for (int i = 0; i < 100; ++i) t += "line\n";
    setText(t);
    view->HideCaret = true;
    src()->JumpTo(0, 0);
    // With the caret hidden the arrow keys move the window: two Downs bring the top line to 2 and
    // Right brings the first column to 1, while the caret point stays at (0, 0).
    keys({{Qt::Key_Down, kNone}, {Qt::Key_Down, kNone}, {Qt::Key_Right, kNone}});
    EXPECT_EQ(caret(), (TMemoPoint{0, 0}));
    EXPECT_EQ(view->GetWinLine(), 2);
    EXPECT_EQ(view->GetWinChar(), 1);
    key(Qt::Key_Up);
    EXPECT_EQ(view->GetWinLine(), 1);
}

namespace {
// Keeps the scroll events in order, so a test can check their number as well as their direction
// and amount.
struct ScrollLog {
    std::vector<std::pair<TScrollStyle, int32_t>> Calls;
    void OnScroll(TObject*, TScrollStyle S, int32_t D) { Calls.push_back({S, D}); }
};
}  // namespace

TEST_F(ViewCaret, MemoScrollReportsEveryScroll)
{
    std::string t;
    for (int i = 0; i < 100; ++i) t += "a fairly long line of text to scroll sideways\n";
    setText(t);
    ScrollLog log;
    view->OnMemoScroll = TMemoScrollEvent(&log, &ScrollLog::OnScroll);
    view->ScrollUp();
    EXPECT_TRUE(log.Calls.empty()) << "at the top nothing scrolls";
    key(Qt::Key_Down, kCtrl);
    // The assertion ends the test before the log is indexed out of range.
    ASSERT_EQ(log.Calls.size(), 1u);
    EXPECT_EQ(log.Calls[0], std::make_pair(ssVertical, 1));
    key(Qt::Key_PageDown);
    ASSERT_EQ(log.Calls.size(), 2u);
    // The amount is the distance, not the new position: the top line was already 1, and a whole
    // page comes as one event.
    EXPECT_EQ(log.Calls[1], std::make_pair(ssVertical, view->VisibleLineCount()));
    view->SetWinChar(4);
    ASSERT_EQ(log.Calls.size(), 3u);
    EXPECT_EQ(log.Calls[2], std::make_pair(ssHorizontal, 4));
    view->SetWinChar(4);
    EXPECT_EQ(log.Calls.size(), 3u) << "no change, no event";
}
