// Vertical caret moves of the editor view: the remembered pixel column, visual lines with word
// wrap, screen edges and pages, and the hidden caret.
#include "view_fixture.h"

#include <functional>

using ViewCaret = ViewTest;

TEST_F(ViewCaret, RetainedColumnSurvivesAShortLine)
{
    src()->SetOptions(src()->GetOptions() | OptionBit(soLimitEOL) | OptionBit(soRetainColumn));
    setText("a long first line\nab\n\nanother long line\nx");
    src()->JumpTo(12, 0);
    // Down through a short and an empty line and back up: the column comes back each time.
    const std::pair<int, TMemoPoint> steps[] = {
        {Qt::Key_Down, {2, 1}}, {Qt::Key_Down, {0, 2}}, {Qt::Key_Down, {12, 3}}, {Qt::Key_Down, {1, 4}},
        {Qt::Key_Up, {12, 3}},  {Qt::Key_Up, {0, 2}},   {Qt::Key_Up, {2, 1}},    {Qt::Key_Up, {12, 0}},
    };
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
    src()->SetOptions((src()->GetOptions() | OptionBit(soLimitEOL)) & ~OptionBit(soRetainColumn));
    setText("a long first line\nab\nanother long line");
    src()->JumpTo(12, 0);
    keys({{Qt::Key_Down, kNone}, {Qt::Key_Down, kNone}});
    EXPECT_EQ(caret(), (TMemoPoint{2, 2}));
}

TEST_F(ViewCaret, WrappedLinesMoveByVisualLineAndKeepTheColumn)
{
    view->SetOptions(view->GetOptions() | MemoOptionBit(moBreakWordAtMargin));
    view->SetMarginPos(20);
    src()->SetOptions(src()->GetOptions() | OptionBit(soLimitEOL));
    // Line 0 wraps into pieces of 20; line 1 is short.
    std::string t(50, 'w');
    t.append("\nshort\n").append(30, 'z');
    setText(t);
    view->SetWordWrap(true);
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
    const int32_t m = view->GetMaxCaretLine();
    ASSERT_GT(m, 3);
    src()->JumpTo(3, 2);
    // A page moves the text and the caret together: the caret keeps its row in the window.
    key(Qt::Key_PageDown);
    EXPECT_EQ(caret(), (TMemoPoint{3, 2 + m}));
    EXPECT_EQ(view->GetWinLine(), m);
    key(Qt::Key_PageDown);
    EXPECT_EQ(caret(), (TMemoPoint{3, 2 + 2 * m}));
    EXPECT_EQ(view->GetWinLine(), 2 * m);
    EXPECT_EQ(view->GetCaretLine(), 2);
    key(Qt::Key_PageUp);
    EXPECT_EQ(caret(), (TMemoPoint{3, 2 + m}));
    EXPECT_EQ(view->GetWinLine(), m);
    EXPECT_EQ(view->GetCaretLine(), 2);
    // Ctrl+PageDown / PageUp: the last and first lines on screen, same column.
    key(Qt::Key_PageDown, kCtrl);
    EXPECT_EQ(caret(), (TMemoPoint{3, 2 * m}));
    key(Qt::Key_PageUp, kCtrl);
    EXPECT_EQ(caret(), (TMemoPoint{3, m}));
    // The last page ends with the last line on the window's last row; past it only the caret
    // moves, and at the top likewise.
    for (int i = 0; i < 20; ++i) key(Qt::Key_PageDown);
    EXPECT_EQ(caret().Y, 100);
    EXPECT_EQ(view->GetWinLine(), 100 - m);
    for (int i = 0; i < 20; ++i) key(Qt::Key_PageUp);
    EXPECT_EQ(caret().Y, 0);
    EXPECT_EQ(view->GetWinLine(), 0);
}

namespace {

// A buffer that counts the Esc presses the view passes on.
struct EscSource : TMemoSource {
    using TMemoSource::TMemoSource;
    int Escapes = 0;
    void ProcessEscape() override { ++Escapes; }
};

}  // namespace

// Where each cursor command of the view leaves the caret (and the window).
TEST_F(ViewCaret, CommandsPlaceTheCaret)
{
    std::string t;
    for (int i = 0; i < 100; ++i) t += "line " + std::to_string(i) + " " + std::string(200, 'x') + "\n";
    setText(t + "end");
    const int32_t cols = view->VisibleCharCount();
    const int32_t page = view->ClientWidth() / view->CharWidth();
    const int32_t m = view->GetMaxCaretLine();
    struct Case {
        const char* Name;
        TMemoPoint From;
        int32_t WinChar;
        std::function<void()> Setup, Run;
        TMemoPoint Want;
    };
    auto cmd = [&](void (TCustomZOVedu::*C)()) { return [this, C] { (view->*C)(); }; };
    auto opt = [&](TMemoOption O) {
        return [this, O] { view->SetOptions(view->GetOptions() | MemoOptionBit(O)); };
    };
    const Case cases[] = {
        {"left-most", {30, 4}, 20, nullptr, cmd(&TCustomZOVedu::JumpLeftMost), {20, 4}},
        {"right-most", {30, 4}, 20, nullptr, cmd(&TCustomZOVedu::JumpRightMost), {20 + cols - 1, 4}},
        {"left-most while wrapping",
         {30, 4},
         0,
         [this] { view->SetWordWrap(true); },
         cmd(&TCustomZOVedu::JumpLeftMost),
         {30, 4}},
        {"page right", {3, 4}, 0, nullptr, cmd(&TCustomZOVedu::PageRight), {3 + page, 4}},
        {"page left", {page + 2, 4}, 0, nullptr, cmd(&TCustomZOVedu::PageLeft), {2, 4}},
        {"page left stops at column 0", {3, 4}, 0, nullptr, cmd(&TCustomZOVedu::PageLeft), {0, 4}},
        {"left at column 0", {0, 4}, 0, nullptr, cmd(&TCustomZOVedu::CheckCursorLeft), {0, 4}},
        {"left at column 0, notepad style",
         {0, 4},
         0,
         opt(moNotePadCursorStyle),
         cmd(&TCustomZOVedu::CheckCursorLeft),
         {207, 3}},
        {"left on line 0, notepad style",
         {0, 0},
         0,
         opt(moNotePadCursorStyle),
         cmd(&TCustomZOVedu::CheckCursorLeft),
         {0, 0}},
        {"screen bottom", {2, 4}, 0, nullptr, cmd(&TCustomZOVedu::JumpToScreenBottom), {2, m}},
        {"insert space", {2, 4}, 0, nullptr, cmd(&TCustomZOVedu::InsertSpace), {3, 4}},
        {"centred jump", {2, 4}, 0, nullptr, [this] { view->CenteredJumpTo(5, 60); }, {5, 60}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        view->SetWordWrap(false);
        view->SetOptions(view->GetOptions() & ~MemoOptionBit(moNotePadCursorStyle));
        src()->JumpTo(c.From.X, c.From.Y);
        view->SetWinLine(0);
        view->SetWinChar(c.WinChar);
        if (c.Setup) c.Setup();
        c.Run();
        EXPECT_EQ(caret(), c.Want) << caret().X << "," << caret().Y;
        // Every command leaves the caret in the window (its cell may be cut at the right edge).
        EXPECT_GE(view->GetCaretLine(), 0);
        EXPECT_LE(view->GetCaretLine(), m);
        EXPECT_GE(view->GetCaretChar(), 0);
        EXPECT_LT(view->CaretRect().Left, view->ClientWidth());
        EXPECT_LE(view->GetCaretChar(), cols);
    }
    EXPECT_EQ(src()->GetLine(4).substr(0, 4), U"li n") << "the space was typed";
    EXPECT_EQ(view->GetWinLine(), 60 - m / 2) << "the jump's line is in the middle";
}

TEST_F(ViewCaret, MarkingFollowsTheViewsMoves)
{
    view->SetOptions(view->GetOptions() | MemoOptionBit(moBreakWordAtMargin));
    view->SetMarginPos(20);
    std::string t(50, 'w');
    t.append("\nshort");
    setText(t);
    view->SetWordWrap(true);
    // Shift+Home and Shift+End mark to the ends of the visual line, not of the buffer line.
    src()->JumpTo(25, 0);
    key(Qt::Key_Home, kShift);
    EXPECT_EQ(caret(), (TMemoPoint{20, 0}));
    TMemoRect r = src()->GetSelectionRect();
    EXPECT_EQ(r.Left, 20);
    EXPECT_EQ(r.Right, 25);
    key(Qt::Key_End, kShift);
    EXPECT_EQ(caret(), (TMemoPoint{39, 0}));
    r = src()->GetSelectionRect();
    EXPECT_EQ(r.Left, 25);
    EXPECT_EQ(r.Right, 39);
    // Shift+PageDown marks a page of visual lines.
    src()->JumpTo(3, 0);
    key(Qt::Key_PageDown, kShift);
    EXPECT_EQ(caret(), (TMemoPoint{3, 1})) << "held to the last line";
    r = src()->GetSelectionRect();
    EXPECT_EQ(src()->GetSelectionType(), stStreamSel);
    EXPECT_EQ(r.Left, 3);
    EXPECT_EQ(r.Top, 0);
    EXPECT_EQ(r.Right, 3);
    EXPECT_EQ(r.Bottom, 1);
}

TEST_F(ViewCaret, EscEndsADragThenReachesTheBuffer)
{
    EscSource buffer(nullptr);
    view->SetSource(&buffer);
    setText("alpha beta");
    const int cw = view->CharWidth(), x0 = view->PaintX(), y = view->LineHeight() / 2;
    QTest::mousePress(view->Widget(), Qt::LeftButton, Qt::NoModifier, QPoint(x0 + 1, y));
    QTest::mouseMove(view->Widget(), QPoint(x0 + 5 * cw + 1, y));
    ASSERT_EQ(view->EditState(), 1);
    ASSERT_NE(src()->GetSelectionType(), stNotSelected);
    key(Qt::Key_Escape);
    EXPECT_EQ(view->EditState(), 0);
    EXPECT_EQ(src()->GetSelectionType(), stNotSelected);
    EXPECT_EQ(buffer.Escapes, 1);
    QTest::mouseRelease(view->Widget(), Qt::LeftButton, Qt::NoModifier, QPoint(x0 + 5 * cw + 1, y));
    view->SetSource(nullptr);
}

TEST_F(ViewCaret, OverwriteKeepsAPersistentSelection)
{
    setText("abcdefgh");
    src()->SetOptions(src()->GetOptions() | OptionBit(soPersistentBlocks));
    // Typed over at the selection's start: the edit must not move the selection's ends.
    src()->SetSelection(stStreamSel, 4, 0, 7, 0);
    src()->JumpTo(4, 0);
    src()->SetOverwrite(true);
    QTest::keyClicks(view->Widget(), "X");
    src()->SetOverwrite(false);
    EXPECT_EQ(text(), "abcdXfgh");
    ASSERT_EQ(src()->GetSelectionType(), stStreamSel);
    const TMemoRect r = src()->GetSelectionRect();
    EXPECT_EQ(r.Left, 4);
    EXPECT_EQ(r.Right, 7);
}

TEST_F(ViewCaret, EachViewOfABufferKeepsItsCaret)
{
    std::string t;
    for (int i = 0; i < 100; ++i) t += "line " + std::to_string(i) + "\n";
    setText(t);
    TZOVedu other(nullptr);
    other.SetBounds(0, 0, 300, 200);
    other.SetSource(src());
    src()->JumpTo(2, 3);
    other.Widget()->show();
    // On a real display the new window must be active before it can take the focus.
    other.Widget()->activateWindow();
    (void)QTest::qWaitForWindowActive(other.Widget());
    other.SetFocus();
    ASSERT_TRUE(QTest::qWaitFor([&] { return other.Focused(); }, 3000));
    src()->JumpTo(4, 80);
    // Back in the first view, its own caret returns.
    view->CheckRealPosition();
    EXPECT_EQ(caret(), (TMemoPoint{2, 3}));
}

TEST_F(ViewCaret, ACaretOutOfTheTextAreaIsParked)
{
    setText(std::string(300, 'x'));
    src()->JumpTo(2, 0);
    view->SetWinChar(10);
    const TRect r = view->CaretRect();
    EXPECT_LT(r.Right, 0);
    EXPECT_LT(r.Top, 0);
    // A search match far away: its first corner (or the last) comes into view.
    src()->JumpTo(0, 0);
    view->MakeSearchPointVisible({250, 0, 260, 0}, false);
    EXPECT_GE(view->GetWinChar(), 260 - view->VisibleCharCount());
    EXPECT_LE(view->GetWinChar(), 260);
}

TEST_F(ViewCaret, HiddenCaretScrollsInstead)
{
    std::string t;
    for (int i = 0; i < 100; ++i) t += "line\n";
    setText(t);
    view->HideCaret = true;
    src()->JumpTo(0, 0);
    keys({{Qt::Key_Down, kNone}, {Qt::Key_Down, kNone}, {Qt::Key_Right, kNone}});
    EXPECT_EQ(caret(), (TMemoPoint{0, 0}));
    EXPECT_EQ(view->GetWinLine(), 2);
    EXPECT_EQ(view->GetWinChar(), 1);
    key(Qt::Key_Up);
    EXPECT_EQ(view->GetWinLine(), 1);
}

namespace {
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
    ASSERT_EQ(log.Calls.size(), 1u);
    EXPECT_EQ(log.Calls[0], std::make_pair(ssVertical, 1));
    view->ScrollPageDown();
    ASSERT_EQ(log.Calls.size(), 2u);
    EXPECT_EQ(log.Calls[1], std::make_pair(ssVertical, view->VisibleLineCount()));
    view->SetWinChar(4);
    ASSERT_EQ(log.Calls.size(), 3u);
    EXPECT_EQ(log.Calls[2], std::make_pair(ssHorizontal, 4));
    view->SetWinChar(4);
    EXPECT_EQ(log.Calls.size(), 3u) << "no change, no event";
}
