// Word wrap and visual lines of the editor view: the break rule, edits that add or remove lines,
// and lines hidden by folding.
#include "view_fixture.h"

#include "platform/classes/lists.h"
#include "platform/visual/scrollbars.h"

#include <QImage>

#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace {

struct Wrap : ViewTest {
    void wrapAt(int32_t Margin)
    {
        view->SetOptions(view->GetOptions() | MemoOptionBit(moBreakWordAtMargin));
        view->SetMarginPos(Margin);
        view->SetWordWrap(true);
    }
    // Every visual line as (buffer line, first column).
    std::vector<std::pair<int32_t, int32_t>> visual()
    {
        std::vector<std::pair<int32_t, int32_t>> v;
        for (int32_t i = 0; i < view->VisualLineCount(); ++i) {
            int32_t l, s;
            view->VisualToBuffer(i, l, s);
            v.emplace_back(l, s);
        }
        return v;
    }
    std::vector<std::pair<int32_t, int32_t>> fresh()
    {
        view->SetWordWrap(false);
        view->SetWordWrap(true);
        return visual();
    }
};

}  // namespace

TEST_F(Wrap, BreaksAfterDelimitersAndExpandedTabs)
{
    // Margin 10: segments of at most 10 characters. The delimiter stays on the upper line; a
    // word without one is cut; columns count tabs expanded.
    src()->SetDelimeters(".(");
    setText("alpha.beta(gamma)\n0123456789012345\n\n\tab cd\nfits");
    wrapAt(10);
    // The break is after the blanks the tab expands to.
    const int32_t tabbed = int32_t(src()->GetLine(3).find(U'a'));
    ASSERT_GE(tabbed, 2);
    const std::vector<std::pair<int32_t, int32_t>> want = {{0, 0}, {0, 6}, {0, 11},     {1, 0}, {1, 10},
                                                           {2, 0}, {3, 0}, {3, tabbed}, {4, 0}};
    EXPECT_EQ(visual(), want);
    // Round trip of every position of the wrapped lines.
    for (int32_t line = 0; line < src()->GetStrCount(); ++line)
        for (int32_t c = 0; c <= int32_t(src()->GetLine(line).size()); ++c) {
            int32_t l, s;
            view->VisualToBuffer(view->BufferToVisual(line, c), l, s);
            ASSERT_EQ(l, line);
            ASSERT_LE(s, c);
            ASSERT_LT(c, view->SegmentEnd(l, s) == MaxInt ? MaxInt : view->SegmentEnd(l, s) + 1);
        }
    // Visual lines past the end continue the line numbering.
    int32_t l, s;
    view->VisualToBuffer(int32_t(want.size()) + 2, l, s);
    EXPECT_EQ(l, 7);
    EXPECT_EQ(s, 0);
}

TEST_F(Wrap, LineCountChangesRewrapOnlyTheLinesTheyTouch)
{
    std::string t;
    for (int i = 0; i < 60; ++i) t += "aa.bb.cc.dd.ee.ff\n";
    src()->SetDelimeters(".");
    setText(t);
    wrapAt(10);
    ASSERT_EQ(view->VisualLineCount(), 60 * 2);
    // The buffer's delimiters change without telling the view: a line wrapped again from now on
    // breaks at the blank-only set, so the untouched lines show whether they were redone.
    src()->SetDelimeters("");
    src()->JumpTo(5, 3);
    key(Qt::Key_Return);
    int32_t l, s;
    view->VisualToBuffer(view->BufferToVisual(51, 0) + 1, l, s);
    EXPECT_EQ(l, 51);
    EXPECT_EQ(s, 9) << "the old line 50 kept its break after a dot: it only moved";
    // Lines 3 and 4 are the broken line, wrapped again: "aa.bb" and ".cc.dd.ee.ff" cut at 10.
    EXPECT_EQ(view->BufferToVisual(5, 0) - view->BufferToVisual(3, 0), 1 + 2);
    view->VisualToBuffer(view->BufferToVisual(4, 0) + 1, l, s);
    EXPECT_EQ(s, 10);
    src()->SetDelimeters(".");
    fresh();
    // After multi-line pastes, joins, block deletes and their undo the kept breaks equal a fresh
    // wrap.
    src()->JumpTo(2, 10);
    src()->InsertString(U"x\ny yyyyyyyyyyyyyyy\nzz.zz.zz.zz.zz.zz\n");
    auto kept = visual();
    EXPECT_EQ(kept, fresh()) << "paste";
    src()->JumpTo(0, 30);
    key(Qt::Key_Backspace);
    kept = visual();
    EXPECT_EQ(kept, fresh()) << "join";
    src()->SetSelection(stStreamSel, 4, 20, 3, 44);
    src()->DeleteBlock();
    kept = visual();
    EXPECT_EQ(kept, fresh()) << "block delete";
    for (int i = 0; i < 4; ++i) {
        src()->Undo();
        kept = visual();
        EXPECT_EQ(kept, fresh()) << "undo " << i;
    }
    src()->SelectAll();
    src()->DeleteBlock();
    kept = visual();
    EXPECT_EQ(kept, fresh()) << "everything deleted";
}

TEST_F(Wrap, ALongLineWrapsAndEditsInPlace)
{
    std::string t(2 * 1000 * 1000, 'x');
    for (size_t i = 99; i < t.size(); i += 100) t[i] = ' ';
    setText("head\n" + t + "\ntail");
    wrapAt(80);
    // 100-character words in 80-column segments: 80 + 20 per word.
    EXPECT_EQ(view->VisualLineCount(), 1 + 2 * 20000 + 1);
    src()->JumpTo(5, 1);
    QTest::keyClicks(view->Widget(), "y");
    int32_t l, s;
    view->VisualToBuffer(view->VisualLineCount() - 1, l, s);
    EXPECT_EQ(l, 2);
    EXPECT_EQ(s, 0);
    view->VisualToBuffer(2, l, s);
    EXPECT_EQ(s, 80);
}

TEST_F(Wrap, FoldedLinesLeaveTheVisualLinesWhileWrapIsOff)
{
    std::string t;
    for (int i = 0; i < 10; ++i) t += "line " + std::to_string(i) + "\n";
    setText(t);
    const int32_t n = src()->GetStrCount();
    view->SetOptions(view->GetOptions() | MemoOptionBit(moHideInvisibleLines));
    for (int32_t i = 3; i <= 5; ++i) src()->SetLineVisible(i, false);
    src()->SetCollapseState(2, csCollapsed);
    EXPECT_EQ(view->VisualLineCount(), n - 3);
    int32_t l, s;
    view->VisualToBuffer(3, l, s);
    EXPECT_EQ(l, 6);
    EXPECT_EQ(view->BufferToVisual(7, 0), 4);
    EXPECT_EQ(view->BufferToVisual(4, 0), 2) << "a hidden line sits on its header's row";
    // The painted row 3 shows line 6.
    view->Repaint();
    EXPECT_EQ(view->PosToPoint(0, 6).Y, 3 * view->LineHeight());
    // The caret steps over the folded lines.
    src()->JumpTo(3, 2);
    key(Qt::Key_Down);
    EXPECT_EQ(caret().Y, 6);
    EXPECT_EQ(caret().X, 3);
    key(Qt::Key_Up);
    EXPECT_EQ(caret().Y, 2);
    EXPECT_EQ(src()->GetCollapseState(2), csCollapsed);
    // With wrap on, folding is not in force; off again, it is.
    view->SetWordWrap(true);
    EXPECT_EQ(view->VisualLineCount(), n);
    view->SetWordWrap(false);
    EXPECT_EQ(view->VisualLineCount(), n - 3);
    src()->SetCollapseState(2, csExpanded);
    EXPECT_EQ(view->VisualLineCount(), n);
}

TEST_F(Wrap, WrapLinesListTheVisualLines)
{
    setText("one two three four\n\nfive");
    TStringList list;
    view->GetWrapLines(&list);
    ASSERT_EQ(list.Count(), 3) << "without wrap: the lines";
    wrapAt(9);
    view->GetWrapLines(&list);
    ASSERT_EQ(list.Count(), 2 + 1 + 1 + 1);
    EXPECT_EQ(list.Get(0), "one two ");
    EXPECT_EQ(list.Get(1), "three ");
    EXPECT_EQ(list.Get(2), "four");
    EXPECT_EQ(list.Get(3), "");
    EXPECT_EQ(view->GetRealStrCount(), 4);
    EXPECT_EQ(view->GetWBStringLength(0, 1), 6 + 1);
    EXPECT_EQ(view->GetWBStringLength(0, 2), 4 + 1);
    EXPECT_EQ(view->GetWBStringLength(0, 4), 1) << "a visual line of another buffer line";
}

TEST_F(Wrap, ScrollingToAWiderLineNumberRewraps)
{
    view->SetOptions(view->GetOptions() | MemoOptionBit(moLineNumbers));
    view->SetWordWrap(true);
    src()->SetOptions(src()->GetOptions() | OptionBit(soBeyondFileEnd));
    std::string lines;
    for (int i = 0; i < 95; ++i) lines += "line\n";
    setText(lines);
    // A first line that just fits while the numbers have two digits.
    setText(std::string(size_t(view->VisibleCharCount()), 'w') + "\n" + lines);
    const int32_t before = view->VisualLineCount();
    ASSERT_EQ(view->GetLineNumbersLength(), 2);
    // Scrolled past the end, the window's bottom line needs three digits.
    view->SetWinLine(94);
    ASSERT_EQ(view->GetLineNumbersLength(), 3);
    EXPECT_EQ(view->VisualLineCount(), before + 1) << "the narrower text wraps the long line";
}

namespace {

// What a person sees of a view after a step: the top line, the caret and its row, the rows on
// the screen, the vertical bar's range and the pixels.
struct Seen {
    int32_t Top = 0;
    TMemoPoint Caret;
    int32_t CaretRow = 0;
    std::vector<std::pair<int32_t, int32_t>> Rows;
    int32_t BarMax = -1, BarPage = -1;
    int32_t Count = 0;
    QImage Pixels;
};

// 6,000 lines, most of them wrapped once or twice at the margin, many not at all.
std::string manyWrappedLines()
{
    std::string t;
    for (int i = 0; i < 6000; ++i) {
        t += "L" + std::to_string(i);
        for (int w = 0; w < (i * 7) % 11; ++w) t += " word" + std::to_string(w);
        t += '\n';
    }
    return t;
}

}  // namespace

// Lines are wrapped from the top as far as they are read. A step taken on a buffer just set into
// the view, before anything asked for all its lines, must land where it lands once every line is
// wrapped: the same top line, caret row, rows, bar range and pixels.
TEST_F(Wrap, StepsOnANewBufferLandWhereTheyDoOnAWrappedOne)
{
    wrapAt(24);
    const std::string t = manyWrappedLines();
    struct Case {
        const char* Name;
        std::function<void(Wrap&)> Step;
    };
    const std::vector<Case> cases = {
        {"caret to the end", [](Wrap& w) { w.key(Qt::Key_End, kCtrl); }},
        {"go to line far down", [](Wrap& w) { w.view->CenteredJumpTo(0, 5000); }},
        // A message row: the results pane moves the buffer's caret to the message's line.
        {"message row", [](Wrap& w) { w.src()->JumpTo(3, 4500); }},
        {"pages down",
         [](Wrap& w) {
             for (int i = 0; i < 3; ++i) w.key(Qt::Key_PageDown);
         }},
        {"edit far down, then to the end",
         [](Wrap& w) {
             w.src()->JumpTo(2, 5200);
             w.key(Qt::Key_Return);
             QTest::keyClicks(w.view->Widget(), "inserted words that wrap at the margin");
             w.key(Qt::Key_End, kCtrl);
         }},
        {"edit at the top, then to the end",
         [](Wrap& w) {
             w.src()->JumpTo(0, 1);
             QTest::keyClicks(w.view->Widget(), "more words before the margin");
             w.key(Qt::Key_Return);
             w.key(Qt::Key_End, kCtrl);
         }},
        {"vertical bar shown", [](Wrap& w) { w.view->SetScrollBars(ssVertical); }},
    };
    const auto seen = [this] {
        view->Repaint();
        Seen s;
        s.Top = view->GetWinLine();
        s.Caret = caret();
        s.CaretRow = view->BufferToVisual(s.Caret.Y, s.Caret.X) - s.Top;
        for (int32_t v = s.Top; v < s.Top + view->VisibleLineCount(); ++v) {
            int32_t l, st;
            view->VisualToBuffer(v, l, st);
            s.Rows.emplace_back(l, st);
        }
        SCROLLINFO si;
        si.fMask = SIF_RANGE | SIF_PAGE;
        if (view->GetScrollBars() == ssVertical && GetScrollInfo(view->GetHandle(), SB_VERT, si)) {
            s.BarMax = si.nMax;
            s.BarPage = int32_t(si.nPage);
        }
        s.Count = view->VisualLineCount();
        // The text area: a bar made in one run and shown again in the other may shade its
        // arrows otherwise.
        s.Pixels = view->Widget()->grab(QRect(0, 0, view->ClientWidth(), view->ClientHeight())).toImage();
        return s;
    };
    for (const Case& c : cases) {
        Seen want, got;
        for (bool wrappedFirst : {true, false}) {
            view->SetScrollBars(ssNone);
            TMemoSource doc(nullptr);
            doc.SetDelimeters(src()->GetDelimeters());
            doc.SetTextUtf8(t);
            view->SetSource(&doc);
            view->SetFocus();
            if (wrappedFirst) {
                ASSERT_GT(view->VisualLineCount(), 6000);
            }
            c.Step(*this);
            (wrappedFirst ? want : got) = seen();
            if (!wrappedFirst) SaveScreenshot(view, "TZOVedu_wrap_new_buffer_step");
            view->SetSource(nullptr);
        }
        EXPECT_EQ(got.Top, want.Top) << c.Name;
        EXPECT_EQ(got.Caret.X, want.Caret.X) << c.Name;
        EXPECT_EQ(got.Caret.Y, want.Caret.Y) << c.Name;
        EXPECT_EQ(got.CaretRow, want.CaretRow) << c.Name;
        EXPECT_EQ(got.Rows, want.Rows) << c.Name;
        EXPECT_EQ(got.BarMax, want.BarMax) << c.Name;
        EXPECT_EQ(got.BarPage, want.BarPage) << c.Name;
        EXPECT_EQ(got.Count, want.Count) << c.Name;
        EXPECT_TRUE(got.Pixels == want.Pixels) << c.Name;
    }
}

// A view with no room for a row (a split view closed to nothing) leaves the lines of a buffer
// set into it unwrapped, but for the first few it places the caret in, until it gets room;
// then it shows them wrapped as a fresh wrap does.
TEST_F(Wrap, AViewWithNoRoomWrapsItsLinesWhenItGetsRoom)
{
    src()->SetDelimeters(".");
    wrapAt(10);
    view->SetScrollBars(ssVertical);
    view->SetBounds(0, 0, 500, 0);
    QApplication::processEvents();
    constexpr int32_t Lines = 3000;
    std::string t;
    for (int i = 0; i < Lines; ++i) t += "aa.bb.cc.dd.ee.ff\n";
    TMemoSource doc(nullptr);
    doc.SetDelimeters(".");
    doc.SetTextUtf8(t);
    view->SetSource(&doc);
    // The delimiters change without telling the view: lines wrapped from now on break at the
    // margin ("aa.bb.cc.d"), the lines wrapped before after a dot ("aa.bb.cc.").
    doc.SetDelimeters("");
    view->SetBounds(0, 0, 500, 280);
    QApplication::processEvents();
    SCROLLINFO si;
    si.fMask = SIF_RANGE;
    ASSERT_TRUE(GetScrollInfo(view->GetHandle(), SB_VERT, si));
    EXPECT_EQ(si.nMax, Lines * 2 - 1) << "the range reaches the last wrapped row";
    int32_t wrappedBefore = 0;
    for (int32_t line = 0; line < Lines; ++line) {
        int32_t l, s;
        view->VisualToBuffer(view->BufferToVisual(line, 0) + 1, l, s);
        ASSERT_EQ(l, line);
        if (s == 9) ++wrappedBefore;
    }
    EXPECT_LT(wrappedBefore, 1000) << "the lines were wrapped once the view had room";
    const auto kept = visual();
    const auto whole = fresh();
    EXPECT_EQ(std::vector(kept.begin() + 2000, kept.end()), std::vector(whole.begin() + 2000, whole.end()));
    SaveScreenshot(view, "TZOVedu_wrap_view_given_room");
    view->SetSource(nullptr);
}
