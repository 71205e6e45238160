// Painting, geometry, word wrap, caret, mouse, scrolling, the input method and the global
// options of the editor view.
#include "view_fixture.h"

#include "components/editor/syntax/zcparser.h"
#include "platform/visual/scrollbars.h"

#include <QInputMethodEvent>
#include <QInputMethodQueryEvent>
#include <QScrollBar>
#include <QWheelEvent>

namespace {

// Painted pixels hold plain RGB values, while names such as clWindow or clBtnFace stand for system
// colours; both must be in one form before they are compared.
TColor rgb(TColor c) { return ColorToRGB(c); }

}  // namespace

using View = ViewTest;

TEST_F(View, MetricsAreFixedCellsAndNeverZero)
{
    EXPECT_GT(view->LineHeight(), 0);
    EXPECT_GT(view->CharWidth(), 0);
    // An unknown face with height 0 is the worst case for measuring. The cell must still come out
    // at least 1 by 1, since other code divides by it.
    TMemoFont f;
    f.SetName("No Such Font Face");
    f.SetHeight(0);
    view->SetFont(&f);
    EXPECT_GE(view->LineHeight(), 1);
    EXPECT_GE(view->CharWidth(), 1);
    // A view without any area still reports one row and one column, so page sizes derived from
    // these counts do not drop to zero.
    view->SetBounds(0, 0, 0, 0);
    EXPECT_EQ(view->VisibleLineCount(), 1);
    EXPECT_EQ(view->VisibleCharCount(), 1);
    view->Repaint();  // paints without a division by zero
}

TEST_F(View, SelectionGutterAndLineNumbersPaint)
{
    view->SetOptions(view->GetOptions() | MemoOptionBit(moDrawGutter) | MemoOptionBit(moLineNumbers));
    setText("abcdefgh\nsecond line\nthird");
    src()->SetSelection(stStreamSel, 1, 0, 4, 0);
    view->Repaint();
    // These are read after the options and the text are set, because the gutter and the number
    // column both push the text to the right. PaintX is the left edge of column 0.
    const int lh = view->LineHeight(), cw = view->CharWidth(), x0 = view->PaintX();
    EXPECT_EQ(x0, view->GetGutterWidth() + view->LineNumberWidth());
    QWidget* w = view->Widget();
    // Inside the selection (char 2 of line 0), in the lower part of the cell.
    EXPECT_EQ(PixelOf(w, x0 + 2 * cw + cw / 2, lh - 2), rgb(view->SelBackColor));
    // Outside it on the same line, and on the next line.
    EXPECT_EQ(PixelOf(w, x0 + 10 * cw + 1, lh - 2), rgb(clWindow));
    EXPECT_EQ(PixelOf(w, x0 + 2 * cw + cw / 2, 2 * lh - 2), rgb(clWindow));
    // The gutter and its edge line.
    EXPECT_EQ(PixelOf(w, 3, 3 * lh + 2), rgb(clBtnFace));
    // The edge line occupies the last pixel column of the gutter, hence the width minus one.
    EXPECT_EQ(PixelOf(w, view->GetGutterWidth() - 1, 2), TColor(0x808080));
    // A line number is drawn in the number column of line 1: some dark pixel.
    bool dark = false;
    // Searches the number column from the gutter's edge to the start of the text, within the first
    // row, and stops at the first pixel whose low byte is below 0x80. Any dark pixel will do, so
    // the test does not depend on the shape of the digit.
    for (int x = view->GetGutterWidth(); x < x0 && !dark; ++x)
        for (int y = 0; y < lh && !dark; ++y) dark = (PixelOf(w, x, y) & 0xFF) < 0x80;
    EXPECT_TRUE(dark);
    SaveScreenshot(view, "TZOVedu_selection_gutter");

    // A column block covers the same columns on every line.
    src()->SetSelection(stBlockSel, 2, 0, 3, 2);
    view->Repaint();
    for (int line = 0; line < 3; ++line)
        EXPECT_EQ(PixelOf(w, x0 + 2 * cw + cw / 2, line * lh + lh - 2), rgb(view->SelBackColor)) << line;
    EXPECT_EQ(PixelOf(w, x0 + 12 * cw + 1, lh + lh - 2), rgb(clWindow));
}

TEST_F(View, BookmarkBadgeInTheGutter)
{
    view->SetOptions(view->GetOptions() | MemoOptionBit(moDrawGutter));
    setText("a\nb\nc");
    // The bookmark goes on the line of the caret, so the jump has to come first.
    src()->JumpTo(0, 1);
    src()->ToggleBookMarkKey(2);
    view->Repaint();
    const int lh = view->LineHeight();
    EXPECT_NE(PixelOf(view->Widget(), 4, lh + lh / 2), rgb(clBtnFace)) << "badge on line 1";
    EXPECT_EQ(PixelOf(view->Widget(), 4, 2 * lh + lh / 2), rgb(clBtnFace)) << "none on line 2";
}

TEST_F(View, WordWrapArithmetic)
{
    // This option allows a word longer than the margin to be cut; the run of 200 characters has no
    // blank to break at.
    view->SetOptions(view->GetOptions() | MemoOptionBit(moBreakWordAtMargin));
    view->SetMarginPos(80);
    std::string t;
    // The lines are 200, 5 and 101 characters long. The last is 70 letters, a blank and 30
    // letters, so its second piece starts at 71, just after the blank.
    t.append(200, 'w').append("\nshort\n").append(70, 'a').append(" ").append(30, 'b');
    setText(t);
    view->SetWordWrap(true);
    // 200 characters without a blank: cut at 80, 160; the blank-separated line breaks after it.
    EXPECT_EQ(view->VisualLineCount(), 3 + 1 + 2);
    int32_t line, start;
    view->VisualToBuffer(1, line, start);
    EXPECT_EQ(line, 0);
    EXPECT_EQ(start, 80);
    view->VisualToBuffer(2, line, start);
    EXPECT_EQ(start, 160);
    view->VisualToBuffer(5, line, start);
    EXPECT_EQ(line, 2);
    EXPECT_EQ(start, 71);
    // A position exactly at a break belongs to the piece that starts there: 79 is still on row 0,
    // 80 is on row 1.
    EXPECT_EQ(view->BufferToVisual(0, 79), 0);
    EXPECT_EQ(view->BufferToVisual(0, 80), 1);
    EXPECT_EQ(view->BufferToVisual(2, 75), 5);
    // Down moves by visual line, keeping the column within the piece.
    src()->JumpTo(5, 0);
    // Column 5 of the first piece becomes column 5 of the second, 80 + 5 = 85, and the buffer line
    // stays 0.
    key(Qt::Key_Down);
    EXPECT_EQ(caret().X, 85);
    EXPECT_EQ(caret().Y, 0);
    // Typing re-wraps.
    src()->JumpTo(0, 1);
    // Typing 80 characters in front of "short" makes a line of 85 without a blank, which is cut
    // once at 80, so that line now takes two rows instead of one.
    QTest::keyClicks(view->Widget(), std::string(80, 'x').c_str());
    EXPECT_EQ(view->VisualLineCount(), 3 + 2 + 2);
    view->Repaint();
    SaveScreenshot(view, "TZOVedu_wrap");
    view->SetWordWrap(false);
    EXPECT_EQ(view->VisualLineCount(), 3);
}

TEST_F(View, CaretIsPaintedAndReportedToTheInputMethod)
{
    setText("abc");
    src()->JumpTo(2, 0);
    const TRect r = view->CaretRect();
    // The caret stands before the character at its column, so its left edge is the left edge of
    // cell 2.
    EXPECT_EQ(r.Left, view->PaintX() + 2 * view->CharWidth());
    EXPECT_EQ(r.Height(), view->LineHeight());
    EXPECT_TRUE(view->CaretShown());
    view->Repaint();
    EXPECT_EQ(PixelOf(view->Widget(), r.Left, r.Top + r.Height() / 2), TColor(0)) << "a black caret bar";

    // The widget answers by filling in the event. The input method uses the rectangle to place its
    // own window next to the caret, so it must agree with CaretRect.
    QInputMethodQueryEvent q(Qt::ImCursorRectangle | Qt::ImEnabled);
    QApplication::sendEvent(view->Widget(), &q);
    EXPECT_TRUE(q.value(Qt::ImEnabled).toBool());
    EXPECT_EQ(q.value(Qt::ImCursorRectangle).toRect().x(), r.Left);

    QInputMethodEvent commit;
    // The two characters take five bytes in UTF-8, yet the caret moves from 2 to 4: columns count
    // characters, not bytes.
    commit.setCommitString(QString::fromUtf8("é中"));
    QApplication::sendEvent(view->Widget(), &commit);
    EXPECT_EQ(text(), "abé中c");
    EXPECT_EQ(caret().X, 4);
}

TEST_F(View, MouseClickDragAndColumnDrag)
{
    setText("0123456789\nabcdefghij\nKLMNOPQRST");
    const int lh = view->LineHeight(), cw = view->CharWidth(), x0 = view->PaintX();
    QWidget* w = view->Widget();
    // The extra pixel puts the pointer just inside the cell, so rounding at a cell border cannot
    // change the column hit.
    QTest::mouseClick(w, Qt::LeftButton, Qt::NoModifier, QPoint(x0 + 3 * cw + 1, lh + 2));
    EXPECT_EQ(caret().X, 3);
    EXPECT_EQ(caret().Y, 1);
    EXPECT_EQ(src()->GetSelectionType(), stNotSelected);

    QTest::mousePress(w, Qt::LeftButton, Qt::NoModifier, QPoint(x0 + 2 * cw + 1, 2));
    QTest::mouseMove(w, QPoint(x0 + 5 * cw + 1, 2 * lh + 2));
    QTest::mouseRelease(w, Qt::LeftButton, Qt::NoModifier, QPoint(x0 + 5 * cw + 1, 2 * lh + 2));
    EXPECT_EQ(src()->GetSelectionType(), stStreamSel);
    const TMemoRect s = src()->GetSelectionRect();
    EXPECT_EQ(s.Left, 2);
    EXPECT_EQ(s.Top, 0);
    EXPECT_EQ(s.Right, 5);
    EXPECT_EQ(s.Bottom, 2);

    // The same gesture with Alt held gives a column block instead of a stream selection.
    QTest::mousePress(w, Qt::LeftButton, Qt::AltModifier, QPoint(x0 + 1 * cw + 1, 2));
    QTest::mouseMove(w, QPoint(x0 + 4 * cw + 1, lh + 2));
    QTest::mouseRelease(w, Qt::LeftButton, Qt::AltModifier, QPoint(x0 + 4 * cw + 1, lh + 2));
    EXPECT_EQ(src()->GetSelectionType(), stBlockSel);
}

TEST_F(View, WheelKeysAndScrollBarScroll)
{
    std::string t;
    for (int i = 0; i < 200; ++i) t += "line " + std::to_string(i) + "\n";
    setText(t);
    view->SetScrollBars(ssBoth);
    QWidget* w = view->Widget();
    // An angle of -120 is one notch of an ordinary wheel towards the user, and one notch is worth
    // three lines here.
    QWheelEvent down(QPointF(50, 50), w->mapToGlobal(QPointF(50, 50)), QPoint(), QPoint(0, -120),
                     Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(w, &down);
    EXPECT_EQ(view->GetWinLine(), 3);
    // A page is the number of visible rows, so the top line goes from 3 to 3 plus that number, and
    // a single line step then adds one more.
    view->Perform(WM_VSCROLL, SB_PAGEDOWN, 0);
    EXPECT_EQ(view->GetWinLine(), 3 + view->VisibleLineCount());
    view->Perform(WM_VSCROLL, SB_LINEDOWN, 0);
    EXPECT_EQ(view->GetWinLine(), 4 + view->VisibleLineCount());
    // The caret is placed well down the text before scrolling to the top. The top line must still
    // end at 0, which shows that scrolling does not drag the view back to the caret.
    src()->JumpTo(0, view->GetWinLine() + 2);
    view->Perform(WM_VSCROLL, SB_TOP, 0);
    EXPECT_EQ(view->GetWinLine(), 0);
    SCROLLINFO si;
    si.fMask = SIF_ALL;
    ASSERT_TRUE(GetScrollInfo(view->GetHandle(), SB_VERT, si));
    // The thumb's page size follows the visible rows, in the same units as the scroll position.
    EXPECT_EQ(si.nPage, uint32_t(view->VisibleLineCount()));
    EXPECT_EQ(si.nPos, 0);
    key(Qt::Key_End, kCtrl);
    const int32_t last = src()->GetStrCount() - 1;
    EXPECT_EQ(caret().Y, last);
    // The last line becomes the bottom row. With 30 visible rows and a last line of 199, for
    // instance, the top line would be 170.
    EXPECT_EQ(view->GetWinLine(), last + 1 - view->VisibleLineCount()) << "the caret is scrolled into view";
}

TEST_F(View, GlobalOptionsReachOnlyViewsThatUseThem)
{
    TMemoEnvOptions* g = GlobalMemoOptions();
    ASSERT_NE(g, nullptr);
    TZOVedu other(nullptr);
    other.SetUseGlobalOptions(true);
    // The options object outlives this test, so the margin is remembered here and put back at the
    // end for the tests that follow.
    const int32_t oldMargin = g->GetMarginPos();
    g->SetMarginPos(100);
    EXPECT_EQ(other.GetMarginPos(), 100);
    EXPECT_EQ(view->GetMarginPos(), 80) << "a view without global options keeps its margin";
    view->SetUseGlobalOptions(true);
    EXPECT_EQ(view->GetMarginPos(), 100) << "switching them on copies at once";
    // A change made while the view follows the global options reaches it without a further call,
    // just as the margin reached the other view.
    g->SetKeyMapping("Brief");
    EXPECT_EQ(view->GetKeyMapping(), "Brief");
    g->SetKeyMapping("Default");
    g->SetMarginPos(oldMargin);
    view->SetUseGlobalOptions(false);
}

TEST_F(View, GlobalOptionsCarryTheLineObjects)
{
    TMemoEnvOptions* g = GlobalMemoOptions();
    ASSERT_NE(g, nullptr);
    view->SetUseGlobalOptions(true);
    // The line objects are handed over as whole objects rather than as single values, so both the
    // options and a following view are checked for the visible flag.
    TLineHighlight on;
    on.SetVisible(true);
    g->SetLineHighlight(&on);
    EXPECT_TRUE(g->GetLineHighlight()->GetVisible());
    EXPECT_TRUE(view->GetLineHighlight()->GetVisible()) << "the views follow at once";
    // A fresh highlight is invisible. Setting it tests the way back and also leaves the shared
    // options with the highlight off.
    TLineHighlight off;
    g->SetLineHighlight(&off);
    EXPECT_FALSE(view->GetLineHighlight()->GetVisible());
    view->SetUseGlobalOptions(false);
}

TEST_F(View, ColouredHtmlPageScreenshot)
{
    THTMLParser parser(nullptr);
    src()->SetSyntaxParser(&parser);
    // Everything that draws beside or over the text is switched on together, so the screenshot
    // shows the gutter, numbers, margin line and special symbols at once.
    view->SetOptions(view->GetOptions() | MemoOptionBit(moDrawGutter) | MemoOptionBit(moLineNumbers) |
                     MemoOptionBit(moDrawMargin) | MemoOptionBit(moDrawSpecialSymbols));
    view->SetMarginPos(60);
    // The sample mixes a doctype, a comment, attributes, numbers and a link; the tab and the
    // control character near the end give the special symbols something to draw.
    setText(
        "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n  <title>A page</title>\n</head>\n"
        "<!-- a comment -->\n<body class=\"main\">\n  <p>Some text, 42 and 3.14.</p>\n"
        "  <a href=\"https://example.org/\">a link</a>\n\ttabbed\x01 control\n</body>\n</html>");
    src()->JumpTo(0, 1);
    src()->ToggleBookMarkKey(1);
    src()->SetSelection(stStreamSel, 2, 7, 12, 7);
    view->Repaint();
    // Tags are coloured by their style (index 10): a pixel of "<html" differs from plain text.
    const TTextStyle* tag = view->GetTextStyles()->GetItem(10);
    const TTextStyle* plain = view->GetTextStyles()->GetItem(0);
    EXPECT_NE(tag->GetFont()->GetColor(), plain->GetFont()->GetColor());
    const std::string c = src()->GetColorData(1);
    EXPECT_EQ(uint8_t(c[0]), 10);
    SaveScreenshot(view, "TZOVedu_html");
    // The parser is a local object and the buffer belongs to the fixture, so it is detached before
    // it goes out of scope.
    src()->SetSyntaxParser(nullptr);
}

TEST_F(View, WrapFollowsEditsLineByLine)
{
    // After every kind of edit the kept wrap equals a wrap made from scratch.
    view->SetOptions(view->GetOptions() | MemoOptionBit(moBreakWordAtMargin));
    view->SetMarginPos(12);
    setText("alpha beta gamma delta\nshort\nepsilon zeta eta theta iota\n\nkappa");
    view->SetWordWrap(true);
    // Records the wrap as one pair of buffer line and start column per visual row. Two wraps are
    // equal exactly when these lists are equal.
    auto snapshot = [&] {
        std::vector<std::pair<int32_t, int32_t>> v;
        for (int32_t i = 0; i < view->VisualLineCount(); ++i) {
            int32_t l, s;
            view->VisualToBuffer(i, l, s);
            v.emplace_back(l, s);
        }
        return v;
    };
    unsigned seed = 7;
    auto rnd = [&](int n) {
        seed = seed * 1103515245u + 12345u;
        return int((seed >> 16) % unsigned(n));
    };
    const int keysToPress[] = {Qt::Key_A, Qt::Key_Space, Qt::Key_Return, Qt::Key_Backspace, Qt::Key_Delete};
    for (int step = 0; step < 120; ++step) {
        const int32_t line = rnd(src()->GetStrCount());
        // The added 1 lets the caret land after the last character too, where Delete joins lines
        // and Return splits off an empty one. It also keeps the divisor above zero on an empty
        // line.
        src()->JumpTo(rnd(int(src()->GetLine(line).size()) + 1), line);
        const int k = keysToPress[rnd(5)];
        if (k == Qt::Key_A)
            QTest::keyClicks(view->Widget(), "wordy");
        else
            key(k);
        // The snapshot has to be taken before wrapping is toggled, since switching it off and on
        // again builds the wrap anew from the whole text.
        const auto kept = snapshot();
        view->SetWordWrap(false);
        view->SetWordWrap(true);
        ASSERT_EQ(kept, snapshot()) << "step " << step;
    }
    // Undo changes the text by another route than typing, so the kept wrap is compared once more
    // after it.
    key(Qt::Key_Z, kCtrl);
    const auto kept = snapshot();
    view->SetWordWrap(false);
    view->SetWordWrap(true);
    EXPECT_EQ(kept, snapshot()) << "after undo";
}

TEST_F(View, BlockDragMovesOrCopiesAndDropInsideClears)
{
    const int cw = view->CharWidth(), x0 = view->PaintX();
    QWidget* w = view->Widget();
    auto drag = [&](int fromCol, int toCol, Qt::KeyboardModifiers release) {
        QTest::mousePress(w, Qt::LeftButton, Qt::NoModifier, QPoint(x0 + fromCol * cw + 1, 3));
        EXPECT_EQ(view->EditState(), 2);
        QTest::mouseMove(w, QPoint(x0 + toCol * cw + 1, 3));
        QTest::mouseRelease(w, Qt::LeftButton, release, QPoint(x0 + toCol * cw + 1, 3));
        EXPECT_EQ(view->EditState(), 0);
    };
    setText("abc def");
    src()->SetSelection(stStreamSel, 0, 0, 3, 0);
    drag(1, 7, Qt::NoModifier);
    // Equal first and last positions mean "abc" occurs once; that it is no longer at 0 shows it
    // was moved. The exact blanks around it are left open.
    EXPECT_EQ(text().find("abc"), text().rfind("abc")) << text();
    EXPECT_NE(text().find("abc"), 0u) << "moved: " << text();

    setText("abc def");
    src()->SetSelection(stStreamSel, 0, 0, 3, 0);
    drag(1, 7, Qt::ControlModifier);
    // Different first and last positions mean two occurrences: the original stayed and a copy was
    // dropped.
    EXPECT_NE(text().find("abc"), text().rfind("abc")) << "copied: " << text();

    setText("abc def");
    src()->SetSelection(stStreamSel, 0, 0, 3, 0);
    // Column 2 lies inside the selected range 0 to 3, so there is nowhere to move the text: it
    // stays as it was and the selection is dropped.
    drag(1, 2, Qt::NoModifier);
    EXPECT_EQ(text(), "abc def");
    EXPECT_EQ(src()->GetSelectionType(), stNotSelected);
}

TEST_F(View, DoubleAndTripleClick)
{
    view->SetOptions(view->GetOptions() | MemoOptionBit(moTripleClick));
    setText("one two three\nnext");
    const int cw = view->CharWidth(), x0 = view->PaintX();
    QWidget* w = view->Widget();
    // Column 5 is the middle of "two", which covers columns 4 to 6; the selection's right end is
    // exclusive, hence 7.
    const QPoint p(x0 + 5 * cw + 1, 3);
    QTest::mouseDClick(w, Qt::LeftButton, Qt::NoModifier, p);
    const TMemoRect word = src()->GetSelectionRect();
    EXPECT_EQ(word.Left, 4);
    EXPECT_EQ(word.Right, 7);
    // A click at the same point straight after the double click counts as the third one, so
    // nothing that takes time may come between them.
    QTest::mouseClick(w, Qt::LeftButton, Qt::NoModifier, p);
    const TMemoRect line = src()->GetSelectionRect();
    EXPECT_EQ(line.Left, 0);
    // Both ways of selecting a line are accepted: ending on the next line, or ending at column 13,
    // the length of "one two three", or beyond.
    EXPECT_TRUE(line.Bottom > 0 || line.Right >= 13) << "the whole line";
}

TEST_F(View, DraggingAboveTheTopScrollsOnTheTimer)
{
    std::string t;
    for (int i = 0; i < 100; ++i) t += "row " + std::to_string(i) + "\n";
    setText(t);
    view->SetWinLine(30);
    QWidget* w = view->Widget();
    const int x = view->PaintX() + 2;
    QTest::mousePress(w, Qt::LeftButton, Qt::NoModifier, QPoint(x, 5));
    EXPECT_EQ(caret().Y, 30);
    // This is the last mouse event before the wait. A single step to 29 could come from the move
    // itself, so the wait asks for less than 29, which takes further scrolling.
    QTest::mouseMove(w, QPoint(x, -10));
    EXPECT_TRUE(QTest::qWaitFor([&] { return view->GetWinLine() < 29; }, TimerGiveUpMs))
        << "the timer keeps scrolling while the button is held";
    QTest::mouseRelease(w, Qt::LeftButton, Qt::NoModifier, QPoint(x, -10));
    EXPECT_EQ(src()->GetSelectionType(), stStreamSel);
    // Dragging upwards swaps the ends: the line first pressed is now the bottom of the selection.
    EXPECT_EQ(src()->GetSelectionRect().Bottom, 30);
}

TEST_F(View, UrlHotSpotsAndGutterClicks)
{
    struct Holder : TObject {
        std::vector<std::string> urls;
        std::vector<int32_t> gutter;
        void url(TObject*, const std::string& u, bool& handled)
        {
            urls.push_back(u);
            handled = true;  // never handed to the desktop in a test
        }
        void click(TObject*, int32_t line, int32_t, TShiftState) { gutter.push_back(line); }
    } h;
    view->OnJumpToUrl = TJumpToUrlEvent(&h, &Holder::url);
    view->OnClickGutter = TClickGutterEvent(&h, &Holder::click);
    view->SetOptions(view->GetOptions() | MemoOptionBit(moDrawGutter));
    // Addresses become hot spots through highlighting, so it is on before the text is set and
    // clicked.
    src()->SetHighLightUrls(true);
    setText("see https://example.org/x now\nmail me@example.org\nplain");
    const int lh = view->LineHeight(), cw = view->CharWidth(), x0 = view->PaintX();
    QWidget* w = view->Widget();
    // The first click falls inside the address that starts at column 4, the second on the @ of the
    // mail address that starts at column 5. The third hits a plain word and must report nothing,
    // so two entries are expected.
    QTest::mouseClick(w, Qt::LeftButton, Qt::NoModifier, QPoint(x0 + 8 * cw + 1, 3));
    QTest::mouseClick(w, Qt::LeftButton, Qt::NoModifier, QPoint(x0 + 7 * cw + 1, lh + 3));
    QTest::mouseClick(w, Qt::LeftButton, Qt::NoModifier, QPoint(x0 + 2 * cw + 1, 2 * lh + 3));
    ASSERT_EQ(h.urls.size(), 2u);
    EXPECT_EQ(h.urls[0], "https://example.org/x");
    // A bare mail address is reported with the mailto: scheme added, ready to be opened.
    EXPECT_EQ(h.urls[1], "mailto:me@example.org");
    // A click at x = 3 lies in the gutter, and the row gives the buffer line, 2.
    QTest::mouseClick(w, Qt::LeftButton, Qt::NoModifier, QPoint(3, 2 * lh + 3));
    ASSERT_EQ(h.gutter.size(), 1u);
    EXPECT_EQ(h.gutter[0], 2);

    const std::pair<const char*, bool> urls[] = {
        {"https://example.org", true}, {"HTTP://example.org", true},
        {"mailto:a@b.org", true},      {"www.example.org", true},
        {"file:///etc/passwd", false}, {"javascript:alert(1)", false},
        {"ftp://example.org", false},  {"", false},
    };
    for (auto& [u, ok] : urls) EXPECT_EQ(IsOpenableUrl(u), ok) << u;
}

TEST_F(View, AFreedBufferLeavesTheViewOnItsOwn)
{
    setText("own text");
    auto* doc = new TMemoSource(nullptr);
    doc->SetTextUtf8("document");
    view->SetSource(doc);
    EXPECT_EQ(view->GetSource(), doc);
    // A key pressed while the document is shown sends the key handling to that buffer, so the
    // check after the delete would notice a binding still tied to it.
    key(Qt::Key_End);
    delete doc;  // the document closes while the view shows it
    // No outside buffer is attached any more, and the view falls back to its own, whose text was
    // kept all the while.
    EXPECT_EQ(view->GetMemoSource(), nullptr);
    EXPECT_EQ(text(), "own text");
    key(Qt::Key_Y, kCtrl);  // the bindings now act on the view's own buffer
    EXPECT_EQ(text(), "");
    view->Repaint();
}

TEST_F(View, AVeryLongLineScrollsToItsEnd)
{
    // At a cell of 8 pixels, for instance, the end of this line lies some 24 million pixels from
    // its start, yet the caret must come out within the client area.
    std::string t(3'000'000, 'x');
    t += "END";
    setText(t);
    view->SetScrollBars(ssBoth);
    key(Qt::Key_End);
    // Three million characters plus the three of "END".
    EXPECT_EQ(caret().X, 3'000'003);
    EXPECT_GT(view->GetWinChar(), 2'999'000);
    const TRect r = view->CaretRect();
    EXPECT_GE(r.Left, view->PaintX());
    EXPECT_LT(r.Left, view->ClientWidth());
    view->Repaint();
}

TEST_F(View, SwitchingWrapOnWithBothScrollBarsEndsAndHidesTheSidewaysBar)
{
    // Lines wider than the view show the horizontal bar; wrapping them must not keep resizing
    // the text area (each resize used to wrap every line again, without end).
    std::string t;
    // Each line has 305 characters, with one blank after the first 300.
    for (int i = 0; i < 2000; ++i) t.append(300, char('a' + i % 26)).append(" tail\n");
    setText(t);
    view->SetScrollBars(ssBoth);
    view->SetWordWrap(true);
    EXPECT_GT(view->VisualLineCount(), 2000);
    // The bars are looked up as child widgets, because what matters is that no sideways bar is
    // visible, not what the view reports about itself.
    for (QScrollBar* bar : view->Widget()->findChildren<QScrollBar*>())
        EXPECT_FALSE(bar->orientation() == Qt::Horizontal && bar->isVisible());
    view->SetWordWrap(false);
    // One row per line again; the line break that ends the text does not count as a further line.
    EXPECT_EQ(view->VisualLineCount(), 2000);
}
