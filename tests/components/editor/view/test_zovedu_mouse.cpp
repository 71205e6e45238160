// The editor view's mouse: selection by whole words (moExtendedSel), the cursor shapes, and a
// press that the form does not let the view take.
#include "view_fixture.h"

#include "platform/visual/forms.h"
#include "platform/visual/stdctrls_qt.h"

#include <QApplication>
#include <QMouseEvent>

struct ViewWordSnap : ViewTest {
    // Presses at column From of line 0 and drags through the columns of Path (on line PathLine).
    TMemoRect drag(int From, std::initializer_list<int> Path, int PathLine = 0)
    {
        const int lh = view->LineHeight(), cw = view->CharWidth(), x0 = view->PaintX();
        QWidget* w = view->Widget();
        QTest::mousePress(w, Qt::LeftButton, Qt::NoModifier, QPoint(x0 + From * cw + 1, 2));
        QPoint last;
        for (int c : Path) {
            last = QPoint(x0 + c * cw + 1, PathLine * lh + 2);
            QTest::mouseMove(w, last);
        }
        QTest::mouseRelease(w, Qt::LeftButton, Qt::NoModifier, last);
        return src()->GetSelectionRect();
    }
};

TEST_F(ViewWordSnap, DragForwardTakesWholeWords)
{
    setText("alpha beta gamma delta");
    view->SetOptions(view->GetOptions() | MemoOptionBit(moExtendedSel));
    // From inside "alpha" into "beta": both words whole.
    TMemoRect r = drag(2, {4, 7});
    EXPECT_EQ(r.Left, 0) << "the anchor's word is taken from its start";
    EXPECT_EQ(r.Right, 10) << "to the end of beta";
    EXPECT_EQ(caret().X, 10);
    // Entering the next word takes it whole.
    src()->ClearSelection();
    r = drag(0, {3, 12});
    EXPECT_EQ(r.Left, 0);
    EXPECT_EQ(r.Right, 16);
}

TEST_F(ViewWordSnap, DragBackwardAndInsideOneWord)
{
    setText("alpha beta gamma delta");
    view->SetOptions(view->GetOptions() | MemoOptionBit(moExtendedSel));
    // From inside "gamma" back into "beta".
    TMemoRect r = drag(13, {12, 8});
    EXPECT_EQ(r.Left, 6) << "beta from its start";
    EXPECT_EQ(r.Right, 16) << "the anchor's word to its end";
    EXPECT_EQ(caret().X, 6);
    // Within the anchor's own word nothing snaps.
    src()->ClearSelection();
    r = drag(1, {3});
    EXPECT_EQ(r.Left, 1);
    EXPECT_EQ(r.Right, 3);
}

TEST_F(ViewWordSnap, WithoutTheOptionTheMouseColumnCounts)
{
    setText("alpha beta gamma delta");
    const TMemoRect r = drag(2, {4, 7});
    EXPECT_EQ(r.Left, 2);
    EXPECT_EQ(r.Right, 7);
}

TEST_F(ViewWordSnap, OnALaterLine)
{
    setText("alpha beta\ngamma delta");
    view->SetOptions(view->GetOptions() | MemoOptionBit(moExtendedSel));
    const TMemoRect r = drag(2, {2, 8}, 1);
    EXPECT_EQ(r.Left, 0);
    EXPECT_EQ(r.Top, 0);
    EXPECT_EQ(r.Right, 11) << "delta whole";
    EXPECT_EQ(r.Bottom, 1);
}

TEST_F(ViewTest, TheUsersCursorStaysAndTheHandComesAndGoes)
{
    view->SetOptions(view->GetOptions() | MemoOptionBit(moDrawGutter));
    src()->SetHighLightUrls(true);
    setText("see https://example.org/x now");
    view->SetCursor(crCross);
    QWidget* w = view->Widget();
    const int cw = view->CharWidth(), lh = view->LineHeight(), x0 = view->PaintX();
    // The move is delivered at once: on a real display, moving the pointer reaches the widget only
    // later, and the cursor read would be the previous move's.
    auto shapeAt = [&](int Col) {
        const QPoint p(Col < 0 ? x0 / 2 : x0 + Col * cw + 1, lh / 2);
        QMouseEvent move(QEvent::MouseMove, p, w->mapToGlobal(p), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(w, &move);
        return w->cursor().shape();
    };
    EXPECT_EQ(shapeAt(1), Qt::CrossCursor) << "plain text shows the control's own cursor";
    EXPECT_EQ(shapeAt(8), Qt::PointingHandCursor) << "a web address";
    EXPECT_EQ(view->GetCursor(), crMemoHand);
    EXPECT_EQ(shapeAt(10), Qt::PointingHandCursor);
    EXPECT_EQ(shapeAt(2), Qt::CrossCursor) << "off the address the saved cursor returns";
    EXPECT_EQ(view->GetCursor(), crCross);
    EXPECT_EQ(shapeAt(-1), Qt::ArrowCursor) << "the gutter";
    EXPECT_EQ(view->GetCursor(), crCross);
}

namespace {

struct FocusThief : TObject {
    TCustomForm* Form = nullptr;
    TWinControl* Keeper = nullptr;
    int Presses = 0;
    void enter(TObject*) { Form->SetActiveControl(Keeper); }
    void press(TObject*, TMouseButton, TShiftState, int, int) { ++Presses; }
};

}  // namespace

TEST_F(VisualTest, APressTheFormGivesToAnotherControlDoesNothing)
{
    TForm form(nullptr);
    form.SetBounds(0, 0, 420, 260);
    auto* edit = new TEdit(&form);
    edit->SetParent(&form);
    edit->SetBounds(0, 0, 100, 24);
    auto* view = new TZOVedu(&form);
    view->SetParent(&form);
    view->SetBounds(0, 30, 400, 200);
    form.Show();
    QApplication::setActiveWindow(form.Widget());
    edit->SetFocus();
    QApplication::processEvents();
    view->GetSource()->SetTextUtf8("alpha beta\ngamma");
    FocusThief thief;
    thief.Form = &form;
    thief.Keeper = edit;
    view->OnEnter = TNotifyEvent(&thief, &FocusThief::enter);
    view->OnMouseDown = TMouseEvent(&thief, &FocusThief::press);
    const QPoint p(view->PaintX() + 3 * view->CharWidth() + 1, view->LineHeight() + 2);
    QTest::mousePress(view->Widget(), Qt::LeftButton, Qt::NoModifier, p);
    EXPECT_NE(form.GetActiveControl(), view);
    EXPECT_EQ(view->GetSource()->GetCaretPoint(), (TMemoPoint{0, 0})) << "the caret stays";
    EXPECT_EQ(view->EditState(), 0) << "no selection starts";
    EXPECT_EQ(thief.Presses, 0) << "no mouse-down event";
    QTest::mouseRelease(view->Widget(), Qt::LeftButton, Qt::NoModifier, p);
    // Once the form lets it, a press places the caret.
    view->OnEnter = nullptr;
    QTest::mouseClick(view->Widget(), Qt::LeftButton, Qt::NoModifier, p);
    EXPECT_EQ(view->GetSource()->GetCaretPoint(), (TMemoPoint{3, 1}));
    EXPECT_EQ(thief.Presses, 1);
}
