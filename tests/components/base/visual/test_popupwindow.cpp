// Tests of the sizeable popup and the tooltip.
#include "visual_app.h"
#include "when_ready.h"

#include "components/base/visual/zcpopup.h"
#include "components/base/visual/zctooltip.h"
#include "platform/visual/qorwidget.h"
#include "platform/visual/screenshot.h"
#include "platform/visual/stdctrls.h"

namespace {
// Whether the window is a sizeable popup.
bool isPopupWindow(QWidget* W)
{
    auto* b = dynamic_cast<QorWidgetBase*>(W);
    return b && dynamic_cast<TZcPopupWindow*>(b->control);
}
// A key pressed in the popup once it is up and has the keyboard (a loaded machine or the X
// server makes it the active window late); when it never does, the key goes to the popup all the
// same, so that its loop ends and the test fails instead of waiting for ever.
void pressInModal(int key)
{
    WhenReady(
        [] {
            QWidget* m = QApplication::activeWindow();
            return m && m->isVisible() && isPopupWindow(m);
        },
        [key](bool active) {
            QWidget* m = active ? QApplication::activeWindow() : nullptr;
            if (!active) {
                ADD_FAILURE() << "the popup did not become the active window";
                for (QWidget* w : QApplication::topLevelWidgets())
                    if (w->isVisible() && isPopupWindow(w)) m = w;
                if (!m) return;
            }
            SaveScreenshot(m, "TZcPopupWindow_open");
            QTest::keyClick(m, Qt::Key(key));
        });
}
struct Owner : TObject {
    int dbl = 0;
    void Dbl(TObject*) { ++dbl; }
};
}  // namespace

TEST(SizeablePopup, AcceptsCancelsAndGivesTheControlBack)
{
    qorTestApp();
    TForm form(nullptr);
    form.SetBounds(20, 20, 300, 200);
    auto* list = new TListBox(&form);
    list->SetBounds(10, 10, 120, 90);
    list->Items()->Add("one");
    list->Items()->Add("two");
    list->SetParent(&form);
    Owner owner;
    list->OnDblClick = TNotifyEvent(&owner, &Owner::Dbl);
    form.Show();

    pressInModal(Qt::Key_Escape);
    EXPECT_FALSE(SizeablePopup(list, &form, 10, 100, true));
    pressInModal(Qt::Key_Return);
    EXPECT_TRUE(SizeablePopup(list, &form, 10, 100, false));
    EXPECT_EQ(list->GetParent(), &form);
    EXPECT_EQ(list->BoundsRect(), Rect(10, 10, 130, 100));
    EXPECT_EQ(list->GetAlign(), alNone);
    EXPECT_TRUE(list->GetVisible());
    list->DblClick();
    EXPECT_EQ(owner.dbl, 1) << "the double-click handler is the control's own again";
}

TEST(SizeablePopup, TheGripKeepsAMinimumSize)
{
    qorTestApp();
    TZcPopupWindow w(nullptr);
    w.SetBounds(100, 100, 200, 150);
    w.Show();
    TImage* grip = w.SizeGrip();
    grip->Perform(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
    grip->Perform(WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(-500, -500));
    EXPECT_EQ(w.GetWidth(), TZcPopupWindow::MinWidth);
    EXPECT_EQ(w.GetHeight(), TZcPopupWindow::MinHeight);
    grip->Perform(WM_LBUTTONUP, 0, MAKELPARAM(-500, -500));
    EXPECT_FALSE(w.Dragging);
}

TEST(ToolTip, ShowsAfterTheInitialTimeAndHidesOnLeaving)
{
    qorTestApp();
    TForm form(nullptr);
    form.Show();
    HWND h = form.GetHandle();
    TZcToolTip tip(nullptr);
    tip.Parent = &form;
    struct Seen : TObject {
        int shows = 0, hides = 0;
        void S(TObject*) { ++shows; }
        void H(TObject*) { ++hides; }
    } seen;
    tip.OnShow = TNotifyEvent(&seen, &Seen::S);
    tip.OnHide = TNotifyEvent(&seen, &Seen::H);
    tip.AddToolTip(1, h, Rect(0, 0, 50, 20), "Node text in full", false);
    tip.SetInitialTime(10);
    tip.SetAutoPopTime(0);
    TMessage move;
    move.Msg = WM_MOUSEMOVE;
    move.LParam = MAKELPARAM(5, 5);
    tip.RelayEvent(move, h);
    EXPECT_FALSE(tip.Shown());
    // The initial time is 10 ms; a loaded machine may fire the timer much later.
    EXPECT_TRUE(QTest::qWaitFor([&] { return tip.Shown(); }, 5000));
    EXPECT_EQ(seen.shows, 1);
    ASSERT_TRUE(tip.HandleAllocated());
    EXPECT_EQ(tip.Window()->GetCaption(), "Node text in full");
    move.LParam = MAKELPARAM(200, 200);
    tip.RelayEvent(move, h);
    EXPECT_FALSE(tip.Shown());
    EXPECT_EQ(seen.hides, 1);
    tip.DeleteToolTip(1, h);
}
