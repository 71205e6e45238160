// The editor view's answer to the cursor query: at the pointer the view shows the arrow over
// the gutter and over a selection that may be dragged, and leaves the cursor to the control's
// own Cursor elsewhere, whether the query comes with a pointer move or a change of Cursor.
#include "view_fixture.h"

#include <QMouseEvent>

namespace {

struct ViewCursor : ViewTest {
    void SetUp() override
    {
        ViewTest::SetUp();
        view->SetOptions(view->GetOptions() | MemoOptionBit(moDrawGutter));
        view->SetCursor(crCross);
        setText("alpha beta\ngamma\ndelta");
    }
    // The middle of a character cell; column -1 is the gutter.
    QPoint at(int Col, int Line)
    {
        const int cw = view->CharWidth(), lh = view->LineHeight();
        return {Col < 0 ? view->PaintX() / 2 : view->PaintX() + Col * cw + cw / 2, Line * lh + lh / 2};
    }
    // The move is delivered at once: on a real display a pointer move reaches the widget only
    // later, and the cursor read would be the previous move's.
    Qt::CursorShape moveTo(QPoint P)
    {
        QWidget* w = view->Widget();
        QMouseEvent move(QEvent::MouseMove, P, w->mapToGlobal(P), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(w, &move);
        return shape();
    }
    Qt::CursorShape shape() { return view->Widget()->cursor().shape(); }
};

}  // namespace

TEST_F(ViewCursor, ArrowOverTheGutterAndADraggableSelection)
{
    struct Case {
        const char* name;
        bool selected;  // "pha beta\ngamma\ndel" (a stream from (2, 0) to (3, 2))
        bool limitEol;
        QPoint at;
        Qt::CursorShape shape;
    };
    const Case cases[] = {
        {"gutter", false, true, at(-1, 0), Qt::ArrowCursor},
        {"text", false, true, at(1, 0), Qt::CrossCursor},
        {"gutter beside a selection", true, true, at(-1, 1), Qt::ArrowCursor},
        {"selected text", true, true, at(1, 1), Qt::ArrowCursor},
        {"text before the selection", true, true, at(1, 0), Qt::CrossCursor},
        {"text after the selection", true, true, at(4, 2), Qt::CrossCursor},
        {"selected, past the line's end, limited", true, true, at(8, 1), Qt::CrossCursor},
        {"selected, past the line's end, free", true, false, at(8, 1), Qt::ArrowCursor},
        {"below the last line", true, false, at(1, 6), Qt::CrossCursor},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const TStringsOptions o = src()->GetOptions() & ~(OptionBit(soLimitEOL) | OptionBit(soBeyondFileEnd));
        src()->SetOptions(c.limitEol ? o | OptionBit(soLimitEOL) : o);
        if (c.selected)
            src()->SetSelection(stStreamSel, 2, 0, 3, 2);
        else
            src()->ClearSelection();
        moveTo(at(3, 0));  // from somewhere else each time
        EXPECT_EQ(moveTo(c.at), c.shape);
        EXPECT_EQ(view->GetCursor(), crCross) << "the control's own Cursor is kept";
    }
}

// The cursor query decides by itself, not the mouse handling after it: asked without a move, and
// when the control's Cursor changes under the pointer.
TEST_F(ViewCursor, TheQueryDecidesWithoutAMove)
{
    EXPECT_EQ(moveTo(at(1, 0)), Qt::CrossCursor);
    // The pointer is over the gutter now; the view is asked before any move arrives.
    SetMessagePos(view->ClientToScreen({at(-1, 0).x(), at(-1, 0).y()}));
    view->Perform(WM_SETCURSOR, WPARAM(view->GetHandle()), 1);  // over the client area
    EXPECT_EQ(shape(), Qt::ArrowCursor);
    // A new Cursor set while over the gutter leaves the arrow; it shows over the text.
    view->SetCursor(crSizeAll);
    EXPECT_EQ(shape(), Qt::ArrowCursor);
    EXPECT_EQ(moveTo(at(1, 0)), Qt::SizeAllCursor);
    view->SetCursor(crCross);
    EXPECT_EQ(shape(), Qt::CrossCursor) << "shown at once under the pointer";
}

// Off a web address the hand goes, and a single move from the address into the gutter shows the
// arrow, not the control's cursor restored by the move.
TEST_F(ViewCursor, FromAWebAddressStraightIntoTheGutter)
{
    src()->SetHighLightUrls(true);
    setText("see https://example.org/x now");
    EXPECT_EQ(moveTo(at(8, 0)), Qt::PointingHandCursor);
    EXPECT_EQ(moveTo(at(-1, 0)), Qt::ArrowCursor);
    EXPECT_EQ(view->GetCursor(), crCross);
    EXPECT_EQ(moveTo(at(1, 0)), Qt::CrossCursor);
}

// While the mouse selects, the pointer is held by the view: the selection growing under it does
// not turn the cursor into the arrow.
TEST_F(ViewCursor, SelectingWithTheMouseKeepsTheControlsCursor)
{
    QWidget* w = view->Widget();
    QTest::mousePress(w, Qt::LeftButton, Qt::NoModifier, at(6, 0));
    for (const int col : {1, 2}) {
        QMouseEvent move(QEvent::MouseMove, at(col, 0), w->mapToGlobal(at(col, 0)), Qt::NoButton,
                         Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(w, &move);
    }
    EXPECT_TRUE(src()->IsPosInBlock(2, 0)) << "selected back over the pointer";
    EXPECT_EQ(shape(), Qt::CrossCursor);
    QTest::mouseRelease(w, Qt::LeftButton, Qt::NoModifier, at(2, 0));
}
