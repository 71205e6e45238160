// Scrolling of the editor view: the limits of line and column scrolling, the scroll bars'
// ranges (and bars that hide while everything fits), the bar actions and the line hint beside
// a dragged thumb.
#include "view_fixture.h"

#include "platform/visual/scrollbars.h"

#include <QLineEdit>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionSlider>

namespace {

std::string numberedLines(int Count, const std::string& Body = "line")
{
    std::string t;
    for (int i = 0; i < Count; ++i) t += Body + " " + std::to_string(i) + "\n";
    t.pop_back();
    return t;
}

// The hint's text for a line counted from 1.
std::string lineHint(int32_t Number)
{
    std::string s = "~Line~ ";
    s += std::to_string(Number);
    return s;
}

struct ScrollLog : TObject {
    std::vector<std::pair<TScrollStyle, int32_t>> Calls;
    void OnScroll(TObject*, TScrollStyle S, int32_t D) { Calls.push_back({S, D}); }
};

// OnVerticalScroll: records the calls and may replace or suppress the hint.
struct HintOwner : TObject {
    struct Call {
        int32_t TopLine;
        bool EndScroll;
        std::string Hint;
    };
    std::vector<Call> Calls;
    std::string Replace;
    bool Suppress = false;
    void OnVerticalScroll(TObject*, int32_t TopLine, bool EndScroll, bool& Show, std::string& Hint)
    {
        Calls.push_back({TopLine, EndScroll, Hint});
        if (!Replace.empty()) Hint = Replace;
        if (Suppress) Show = false;
    }
};

struct ScrollTest : ViewTest {
    QScrollBar* bar(Qt::Orientation O)
    {
        for (QScrollBar* b : view->Widget()->findChildren<QScrollBar*>())
            if (b->orientation() == O) return b;
        return nullptr;
    }
    bool shown(Qt::Orientation O)
    {
        QScrollBar* b = bar(O);
        return b && b->isVisible();
    }
    // The most characters any row of the wrapped text holds.
    int32_t longestRow()
    {
        int32_t longest = 0;
        for (int32_t v = 0; v < view->VisualLineCount(); ++v) {
            int32_t l, st;
            view->VisualToBuffer(v, l, st);
            longest = std::max(longest, view->GetWBStringLength(l, v) - 1);
        }
        return longest;
    }
    SCROLLINFO info(int Bar)
    {
        SCROLLINFO si;
        si.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
        EXPECT_TRUE(GetScrollInfo(view->GetHandle(), Bar, si));
        return si;
    }
    // The centre of the bar's thumb, in the bar's coordinates.
    static QPoint thumbCentre(QScrollBar* B)
    {
        QStyleOptionSlider o;
        o.initFrom(B);
        o.subControls = QStyle::SC_All;
        o.orientation = B->orientation();
        if (o.orientation == Qt::Horizontal) o.state |= QStyle::State_Horizontal;
        o.minimum = B->minimum();
        o.maximum = B->maximum();
        o.sliderPosition = B->sliderPosition();
        o.sliderValue = B->value();
        o.singleStep = B->singleStep();
        o.pageStep = B->pageStep();
        return B->style()->subControlRect(QStyle::CC_ScrollBar, &o, QStyle::SC_ScrollBarSlider, B).center();
    }
    // Presses the vertical thumb and drags it down until it stands at Target or beyond;
    // answers the mouse point (the button stays down).
    QPoint dragThumbTo(QScrollBar* B, int Target)
    {
        QPoint p = thumbCentre(B);
        QTest::mousePress(B, Qt::LeftButton, Qt::NoModifier, p);
        EXPECT_TRUE(B->isSliderDown());
        while (B->sliderPosition() < Target && p.y() < B->height()) {
            p.ry() += 1;
            QTest::mouseMove(B, p);
        }
        QApplication::processEvents();
        return p;
    }
    void scrollBy(int Bar, int Code) { view->Perform(Bar == SB_VERT ? WM_VSCROLL : WM_HSCROLL, Code, 0); }
};

using ViewScroll = ScrollTest;

}  // namespace

TEST_F(ViewScroll, CaretMovesTheViewSidewaysOnlyOnceItLeavesTheWindow)
{
    // A plain line, and one whose tabs make its columns differ from its characters.
    std::string text(400, 'w');
    text += "\n\t\t";
    text.append(400, 'w');
    setText(text);
    const int cw = view->CharWidth();
    // Text areas a few pixels wider than whole columns, and none wider.
    for (const int slack : {0, 1, 5}) {
        for (const int32_t line : {0, 1}) {
            SCOPED_TRACE(std::to_string(slack) + " pixels, line " + std::to_string(line));
            view->SetWinChar(0);
            view->SetBounds(0, 0, view->GetWidth() - view->ClientWidth() + view->PaintX() + 40 * cw + slack,
                            280);
            QApplication::processEvents();
            // The last character whose caret starts inside the window.
            int32_t last = 0;
            while (view->PosToPoint(last + 1, line).X < view->ClientWidth()) ++last;
            src()->JumpTo(last, line);
            EXPECT_EQ(view->GetWinChar(), 0);
            key(Qt::Key_Right);
            EXPECT_EQ(view->GetWinChar(), 1);
            EXPECT_LT(view->CaretRect().Left, view->ClientWidth());
            key(Qt::Key_Home);
            EXPECT_EQ(view->GetWinChar(), 0);
        }
    }
}

TEST_F(ViewScroll, LineScrollingStopsAtTheTopAndAtTheLastLine)
{
    setText(numberedLines(100));
    ScrollLog log;
    view->OnMemoScroll = TMemoScrollEvent(&log, &ScrollLog::OnScroll);
    view->ScrollUp();
    EXPECT_TRUE(log.Calls.empty()) << "at the top nothing scrolls";
    view->ScrollScreenVert(-5);
    EXPECT_EQ(view->GetWinLine(), 0);
    EXPECT_TRUE(log.Calls.empty());

    // Far past the end: the last line becomes the first visible one.
    view->ScrollScreenVert(1000);
    EXPECT_EQ(view->GetWinLine(), 99);
    ASSERT_EQ(log.Calls.size(), 1u);
    EXPECT_EQ(log.Calls[0], std::make_pair(ssVertical, 99));
    view->ScrollDown();
    EXPECT_EQ(log.Calls.size(), 1u) << "no move, no event";

    // The end-of-file mark has a line of its own, which may be scrolled to the top.
    view->SetOptions(view->GetOptions() | MemoOptionBit(moDrawSpecialSymbols));
    EXPECT_EQ(view->GetRealStrCountEx(), 100);
    view->ScrollDown();
    EXPECT_EQ(view->GetWinLine(), 100);
    view->SetOptions(view->GetOptions() & ~MemoOptionBit(moDrawSpecialSymbols));

    // Beyond the end only when the buffer allows the caret there.
    src()->SetOptions(src()->GetOptions() | OptionBit(soBeyondFileEnd));
    view->ScrollScreenVert(50);
    EXPECT_EQ(view->GetWinLine(), 150);
    view->ScrollScreenVert(-1000);
    EXPECT_EQ(view->GetWinLine(), 0);

    // Pages are the whole lines of the client height; columns have no upper limit.
    view->ScrollPageDown();
    EXPECT_EQ(view->GetWinLine(), view->ClientHeight() / view->LineHeight());
    view->ScrollPageUp();
    EXPECT_EQ(view->GetWinLine(), 0);
    const int32_t pageCols = (view->ClientWidth() - view->PaintX()) / view->CharWidth();
    view->ScrollPageRight();
    view->ScrollRight();
    EXPECT_EQ(view->GetWinChar(), pageCols + 1);
    view->ScrollPageLeft();
    view->ScrollPageLeft();
    EXPECT_EQ(view->GetWinChar(), 0);
}

TEST_F(ViewScroll, CentringAndVisibilityOfThePoint)
{
    setText(numberedLines(200));
    const int32_t fit = view->VisibleLineCount();
    EXPECT_TRUE(view->IsPointVisible({0, fit - 1}));
    EXPECT_FALSE(view->IsPointVisible({0, fit}));

    src()->JumpTo(0, 100);
    view->SetWinLine(0);
    view->CenterScreenOnLineEx();
    EXPECT_EQ(view->GetWinLine(), 100 - (fit - 1) / 2) << "out of sight: centred";
    view->SetWinLine(95);
    view->CenterScreenOnLineEx();
    EXPECT_EQ(view->GetWinLine(), 95) << "in sight: left alone";

    src()->JumpTo(0, 2);
    view->CenterScreenOnLine();
    EXPECT_EQ(view->GetWinLine(), 0) << "near the top the first line stays first";
}

TEST_F(ViewScroll, HorzMaxPosAcceptsOnlyItsRange)
{
    view->SetScrollBars(ssBoth);
    for (int32_t bad : {30, 39, 10000, -1}) {
        view->SetHorzMaxPos(bad);
        EXPECT_EQ(view->GetHorzMaxPos(), 512) << bad;
    }
    view->SetHorzMaxPos(100);
    EXPECT_EQ(view->GetHorzMaxPos(), 100);
    EXPECT_EQ(info(SB_HORZ).nMax, 100);
    EXPECT_EQ(info(SB_HORZ).nPage, uint32_t(view->VisibleCharCount()));
}

TEST_F(ViewScroll, BarsStayWithoutHideScrollBarsAndHideWithIt)
{
    setText("short\ntext");
    view->SetScrollBars(ssBoth);
    QApplication::processEvents();
    EXPECT_TRUE(shown(Qt::Vertical)) << "without HideScrollBars the bars stay";
    EXPECT_TRUE(shown(Qt::Horizontal));
    EXPECT_EQ(info(SB_VERT).nMax, int32_t(info(SB_VERT).nPage)) << "a short text gets one page";

    view->SetHideScrollBars(true);
    EXPECT_FALSE(shown(Qt::Vertical));
    EXPECT_FALSE(shown(Qt::Horizontal));
    SaveScreenshot(view, "TZOVedu_scroll_hidden_bars");

    // Lines added until they no longer fit bring the vertical bar back.
    const int32_t fit = view->VisibleLineCount();
    setText(numberedLines(fit + 1));
    EXPECT_TRUE(shown(Qt::Vertical));
    EXPECT_EQ(info(SB_VERT).nMax, fit);
    EXPECT_EQ(info(SB_VERT).nPage, uint32_t(view->VisibleLineCount()));
    EXPECT_FALSE(shown(Qt::Horizontal)) << "every line fits sideways";

    // A line longer than the text area brings the horizontal bar, its range the longest line.
    src()->JumpTo(0, 0);
    src()->InsertString(TMemoString(size_t(view->VisibleCharCount() + 20), U'w'));
    EXPECT_TRUE(shown(Qt::Horizontal));
    EXPECT_EQ(info(SB_HORZ).nMax, src()->MaxLineLength);
    EXPECT_TRUE(view->CharScrollSize());
    SaveScreenshot(view, "TZOVedu_scroll_shown_bars");

    src()->SetTextUtf8("short again");
    EXPECT_FALSE(shown(Qt::Vertical));
    EXPECT_FALSE(shown(Qt::Horizontal));
}

TEST_F(ViewScroll, WrappedLinesFollowTheVerticalBarComingAndGoing)
{
    view->SetScrollBars(ssVertical);
    view->SetHideScrollBars(true);
    view->SetWordWrap(true);
    setText(std::string(40, 'a'));
    EXPECT_FALSE(shown(Qt::Vertical));
    const int32_t wideWidth = view->ClientWidth();

    // Enough wrapped lines to need the bar: the text area narrows and the lines are wrapped
    // again for the narrower width.
    std::string t;
    for (int i = 0; i < 40; ++i) t.append(size_t(view->VisibleCharCount() - 2), 'b').append(" tail\n");
    setText(t);
    ASSERT_TRUE(shown(Qt::Vertical));
    EXPECT_LT(view->ClientWidth(), wideWidth);
    EXPECT_LE(longestRow(), view->VisibleCharCount()) << "wrapped for the width left beside the bar";

    setText("x");
    EXPECT_FALSE(shown(Qt::Vertical));
    EXPECT_EQ(view->ClientWidth(), wideWidth);
}

// Another buffer set into the view brings or takes the vertical bar; its lines are wrapped for
// the width the view has once the bar has come or gone. Lines one character shorter than the
// wide text area wrap only beside the bar.
TEST_F(ViewScroll, ABufferSetIntoTheViewIsWrappedForTheWidthBesideItsBar)
{
    view->SetScrollBars(ssVertical);
    view->SetHideScrollBars(true);
    view->SetWordWrap(true);
    setText("x");
    ASSERT_FALSE(shown(Qt::Vertical));
    const int32_t wideChars = view->VisibleCharCount();
    std::string t;
    for (int i = 0; i < 60; ++i) t.append(size_t(wideChars - 6), 'b').append(" tail\n");
    TMemoSource longer(nullptr), shorter(nullptr);
    longer.SetTextUtf8(t);
    shorter.SetTextUtf8(std::string(size_t(wideChars - 6), 'c') + " tail");
    for (int round = 0; round < 2; ++round) {
        view->SetSource(&longer);
        ASSERT_TRUE(shown(Qt::Vertical));
        EXPECT_LT(view->VisibleCharCount(), wideChars);
        EXPECT_EQ(view->VisualLineCount(), 120) << "every line wraps beside the bar";
        EXPECT_LE(longestRow(), view->VisibleCharCount());
        SaveScreenshot(view, "TZOVedu_scroll_buffer_set_with_bar");

        view->SetSource(&shorter);
        EXPECT_FALSE(shown(Qt::Vertical));
        EXPECT_EQ(view->VisibleCharCount(), wideChars);
        EXPECT_EQ(view->VisualLineCount(), 1) << "without the bar the line fits";
    }
    view->SetSource(nullptr);
}

TEST_F(ViewScroll, BarActionsScrollByLinesPagesAndEnds)
{
    std::string t;
    for (int i = 0; i < 100; ++i) t.append(300, char('a' + i % 26)).append("\n");
    setText(t);
    view->SetScrollBars(ssBoth);
    const int32_t page = view->ClientHeight() / view->LineHeight();
    scrollBy(SB_VERT, SB_PAGEDOWN);
    EXPECT_EQ(view->GetWinLine(), page);
    EXPECT_EQ(info(SB_VERT).nPos, page) << "the bar follows";
    scrollBy(SB_VERT, SB_LINEUP);
    EXPECT_EQ(view->GetWinLine(), page - 1);
    scrollBy(SB_VERT, SB_BOTTOM);
    EXPECT_EQ(caret().Y, src()->GetStrCount() - 1) << "the end of the file, and the view follows";
    scrollBy(SB_VERT, SB_TOP);
    EXPECT_EQ(view->GetWinLine(), 0);
    EXPECT_EQ(caret().Y, 0);

    const int32_t cols = (view->ClientWidth() - view->PaintX()) / view->CharWidth();
    scrollBy(SB_HORZ, SB_PAGEDOWN);
    scrollBy(SB_HORZ, SB_LINEDOWN);
    EXPECT_EQ(view->GetWinChar(), cols + 1);
    scrollBy(SB_HORZ, SB_BOTTOM);
    const SCROLLINFO h = info(SB_HORZ);
    EXPECT_EQ(view->GetWinChar(), h.nMax - int32_t(h.nPage) + 1) << "the thumb's last place";
    EXPECT_EQ(h.nPos, view->GetWinChar());
    scrollBy(SB_HORZ, SB_TOP);
    EXPECT_EQ(view->GetWinChar(), 0) << "back to the first column wherever the caret is";

    // A bar action takes the focus from another control of the window.
    auto* other = new QLineEdit(view->Widget());
    other->show();
    other->setFocus();
    ASSERT_FALSE(view->Focused());
    scrollBy(SB_VERT, SB_LINEDOWN);
    EXPECT_TRUE(view->Focused());
    delete other;
}

TEST_F(ViewScroll, DraggedThumbShowsTheLineHintAndHidesItOnRelease)
{
    setText(numberedLines(100));
    view->SetScrollBars(ssVertical);
    view->SetOptions(view->GetOptions() | MemoOptionBit(moShowScrollHint));
    HintOwner owner;
    view->OnVerticalScroll = TVerticalScrollEvent(&owner, &HintOwner::OnVerticalScroll);
    QScrollBar* b = bar(Qt::Vertical);
    ASSERT_TRUE(b && b->isVisible());

    const QPoint at = dragThumbTo(b, 56);
    const int32_t pos = b->sliderPosition();
    ASSERT_GE(pos, 56);
    TZcHint* hint = view->GetPopupHint();
    ASSERT_TRUE(QTest::qWaitFor([&] { return hint->GetVisible() && view->GetWinLine() == pos; }, 5000));
    EXPECT_EQ(hint->GetCaption(), lineHint(pos + 1)) << "the text follows the thumb";
    ASSERT_FALSE(owner.Calls.empty());
    EXPECT_EQ(owner.Calls.back().TopLine, pos);
    EXPECT_FALSE(owner.Calls.back().EndScroll);

    // Beside the bar: its right edge at the text area's, level with the mouse.
    const TPoint topLeft = view->ClientToScreen({0, 0});
    const TPoint bottomRight = view->ClientToScreen({view->ClientWidth(), view->ClientHeight()});
    EXPECT_EQ(hint->HintArea.Left, bottomRight.X - hint->GetSize(hint->GetCaption()).cx);
    EXPECT_GE(hint->HintArea.Top, topLeft.Y);
    EXPECT_LE(hint->HintArea.Top, bottomRight.Y);
    SaveScreenshot(hint->HintWindow(), "TZOVedu_scroll_hint");

    QTest::mouseRelease(b, Qt::LeftButton, Qt::NoModifier, at);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !hint->GetVisible(); }, 5000)) << "released: the hint goes";
    EXPECT_TRUE(owner.Calls.back().EndScroll);

    // Line index 56 is the 57th line.
    view->SetWinLine(56);
    view->VerticalScroll(SB_THUMBTRACK);
    EXPECT_EQ(hint->GetCaption(), "~Line~ 57");
    owner.Replace = "somewhere";
    view->VerticalScroll(SB_THUMBTRACK);
    EXPECT_EQ(hint->GetCaption(), "somewhere") << "the handler's text";
    view->VerticalScroll(SB_ENDSCROLL);
    EXPECT_FALSE(hint->GetVisible());
    owner.Suppress = true;
    view->VerticalScroll(SB_THUMBTRACK);
    EXPECT_FALSE(hint->GetVisible()) << "the handler may keep it hidden";
    owner.Suppress = false;
    owner.Replace.clear();
    view->SetOptions(view->GetOptions() & ~MemoOptionBit(moShowScrollHint));
    const size_t calls = owner.Calls.size();
    view->VerticalScroll(SB_THUMBTRACK);
    EXPECT_FALSE(hint->GetVisible());
    EXPECT_EQ(owner.Calls.size(), calls) << "no hint option, no question";
}

TEST_F(ViewScroll, WithoutThumbTrackingTheTextMovesOnlyOnRelease)
{
    setText(numberedLines(100));
    view->SetScrollBars(ssVertical);
    view->SetOptions((view->GetOptions() & ~MemoOptionBit(moThumbTracking)) |
                     MemoOptionBit(moShowScrollHint));
    QScrollBar* b = bar(Qt::Vertical);
    ASSERT_TRUE(b && b->isVisible());
    const QPoint at = dragThumbTo(b, 40);
    const int32_t pos = b->sliderPosition();
    TZcHint* hint = view->GetPopupHint();
    ASSERT_TRUE(QTest::qWaitFor([&] { return hint->GetVisible(); }, 5000));
    EXPECT_EQ(view->GetWinLine(), 0) << "dragging alone does not scroll";
    EXPECT_EQ(hint->GetCaption(), lineHint(pos + 1)) << "the hint names the thumb's line";
    QTest::mouseRelease(b, Qt::LeftButton, Qt::NoModifier, at);
    ASSERT_TRUE(QTest::qWaitFor([&] { return view->GetWinLine() == pos; }, 5000));
    EXPECT_FALSE(hint->GetVisible());
}

// A file as the editor opens one: longer than the window, some lines wider than it, numbers in
// the gutter. Ctrl+End shows the last line whole above the horizontal bar, and in wrap mode
// above the window's bottom edge.
TEST_F(ViewScroll, TheEndOfTheFileShowsTheLastLineWhole)
{
    for (const bool wrap : {false, true}) {
        SCOPED_TRACE(wrap ? "wrapped" : "not wrapped");
        view->SetOptions(view->GetOptions() | MemoOptionBit(moDrawGutter) | MemoOptionBit(moLineNumbers) |
                         MemoOptionBit(moLineNumbersOnGutter));
        view->SetScrollBars(ssBoth);
        view->SetWordWrap(wrap);
        std::string t;
        for (int i = 0; i < 1000; ++i) {
            if (i % 7 == 3) t.append(120, 'w').append(" ");
            t.append("line ").append(std::to_string(i)).append("\n");
        }
        t += "the last line";
        setText(t);
        QApplication::processEvents();
        ASSERT_EQ(shown(Qt::Horizontal), !wrap);
        key(Qt::Key_End, kCtrl);
        QApplication::processEvents();
        ASSERT_EQ(caret().Y, 1000);
        const int32_t vl = view->BufferToVisual(1000, 0);
        const int top = view->TextToPixelLine({0, 1000});
        EXPECT_GE(top, 0);
        EXPECT_LE(top + view->VisualLineHeight(vl), view->ClientHeight());
        if (QScrollBar* b = bar(Qt::Horizontal); b && b->isVisible()) {
            EXPECT_LE(view->ClientHeight(), b->geometry().top()) << "the text area ends above the bar";
        }
        SaveScreenshot(view, wrap ? "TZOVedu_end_of_file_wrapped" : "TZOVedu_end_of_file");
    }
}

// The square where the two bars meet belongs to neither: it is painted in the frame colour.
TEST_F(ViewScroll, TheCornerBetweenTheBarsIsPainted)
{
    view->SetScrollBars(ssBoth);
    setText(numberedLines(200, std::string(150, 'w')));
    ASSERT_TRUE(shown(Qt::Vertical) && shown(Qt::Horizontal));
    const QImage img = ShownOnScreen(view->Widget());
    if (img.isNull()) GTEST_SKIP() << "the window system's picture cannot be read here";
    const int e = ScrollBarExtent();
    for (const QPoint p :
         {QPoint(img.width() - e, img.height() - e), QPoint(img.width() - 1, img.height() - 1),
          QPoint(img.width() - e / 2, img.height() - e / 2)}) {
        const QRgb c = img.pixel(p);
        EXPECT_EQ(RGB(qRed(c), qGreen(c), qBlue(c)), ColorToRGB(clBtnFace)) << p.x() << "," << p.y();
    }
}
