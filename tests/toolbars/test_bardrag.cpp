// Tests of dragging dockable windows between docks and floating.
#include "bar_fixture.h"

#include "toolbars/Barcommon.h"

#include <QGuiApplication>
#include <QScreen>

namespace {

// Exercises dragging, sizing and closing of dockable windows with simulated mouse and key events
// on a live form. A test presses on the window's own widget and mostly sends the moves and
// releases to the form, which stays in place while the window changes its parent or is freed;
// those positions are in the form's coordinates. A smooth drag docks and floats the window during
// the moves, an outline drag does so on release, and the tests assert between the steps
// accordingly. The docked() and floatingTool() helpers switch HideWhenInactive off, so that
// floating windows do not depend on the application being active.
class BarDragTest : public DockFormTest {
protected:
    // Presses on the drag handle of a docked window.
    void pressHandle(TBarCustomDockableWindow* W)
    {
        // x = 4 lies inside the 8 pixel strip that the handle takes on the left of a bar in a
        // horizontal dock.
        QTest::mousePress(W->Widget(), Qt::LeftButton, {}, QPoint(4, W->GetHeight() / 2));
    }
    void moveTo(QPoint FormPos) { QTest::mouseMove(form->Widget(), FormPos); }
    void releaseAt(QPoint FormPos) { QTest::mouseRelease(form->Widget(), Qt::LeftButton, {}, FormPos); }
    TestBar* docked()
    {
        TestBar* a = bar("A", top, 100, 20, 0, 0);
        a->SetHideWhenInactive(false);
        return a;
    }
    // A tool window floating at (250, 250) with a client area of 100 x 60.
    TBarToolWindow* floatingTool(bool SmoothDrag = true)
    {
        auto* t = new TBarToolWindow(form);
        t->SetName("Tool");
        t->SetHideWhenInactive(false);
        // Called only to switch smooth dragging off; otherwise the window keeps its default.
        if (!SmoothDrag) t->SetSmoothDrag(false);
        // A window needs a parent before it can float, so this comes before SetFloating.
        t->SetParent(form);
        t->SetClientAreaSize(100, 60);
        t->SetFloatingPosition(Point(250, 250));
        t->SetFloating(true);
        return t;
    }
    // A bar in the top dock at DockPos that folds into a chevron down to 40 pixels.
    TestBar* squeezable(const char* Name, int DockPos)
    {
        // 240 + 10 for the frame makes it 250 wide when it is not squeezed.
        auto* b = new TestBar(form, 240, 20, tbsmChevron, 40);
        b->SetName(Name);
        b->SetDockPos(DockPos);
        b->SetParent(top);
        return b;
    }
};

TEST_F(BarDragTest, DragOffFloatsAndDragBackDocks)
{
    TestBar* a = docked();
    pressHandle(a);
    EXPECT_TRUE(a->DragInProgress());
    moveTo(QPoint(200, 150));
    ASSERT_TRUE(a->GetFloating());
    TBarFloatingWindowParent* fp = a->FloatingParent();
    ASSERT_NE(fp, nullptr);
    // The grab point keeps its place: the cursor lies over the floating window's left part.
    QPoint cursor = form->Widget()->mapToGlobal(QPoint(200, 150));
    EXPECT_LE(fp->GetLeft(), cursor.x());
    EXPECT_GT(fp->GetLeft() + fp->GetWidth() / 2, cursor.x());
    EXPECT_TRUE(fp->Widget()->isVisible());
    SaveScreenshot(fp, "TBarFloatingWindowParent_dragged");
    // Back over the top dock: docked again, and the same floating parent is not freed meanwhile.
    moveTo(QPoint(30, 8));
    // The top dock shrank to nothing when its one window left, yet a position near its edge still
    // finds it.
    EXPECT_FALSE(a->GetFloating());
    EXPECT_EQ(a->GetCurrentDock(), top);
    releaseAt(QPoint(30, 8));
    EXPECT_FALSE(a->DragInProgress());
    EXPECT_EQ(a->GetCurrentDock(), top);
    EXPECT_EQ(a->GetLastDock(), top);
    EXPECT_EQ(top->GetHeight(), 24);
    // The floating parent outlives the drag itself and goes once the queued events have run, so
    // the null check has to come after this.
    ProcessMessages();
    EXPECT_EQ(a->FloatingParent(), nullptr);
}

TEST_F(BarDragTest, ReleaseFarAwayLeavesItFloating)
{
    TestBar* a = docked();
    pressHandle(a);
    moveTo(QPoint(250, 180));
    releaseAt(QPoint(250, 180));
    EXPECT_TRUE(a->GetFloating());
    EXPECT_FALSE(a->DragInProgress());
    // It remembers where it was docked.
    EXPECT_EQ(a->GetLastDock(), top);
    EXPECT_EQ(a->GetDockRow(), 0);
}

TEST_F(BarDragTest, CtrlPreventsDocking)
{
    TestBar* a = docked();
    pressHandle(a);
    moveTo(QPoint(200, 150));
    ASSERT_TRUE(a->GetFloating());
    // With Ctrl down, a position that would otherwise dock the window leaves it floating.
    QTest::keyPress(form->Widget(), Qt::Key_Control);
    moveTo(QPoint(30, 8));
    EXPECT_TRUE(a->GetFloating());
    QTest::keyRelease(form->Widget(), Qt::Key_Control);
    EXPECT_FALSE(a->GetFloating());  // the step runs again without Ctrl
    releaseAt(QPoint(30, 8));
}

TEST_F(BarDragTest, WindowThatCannotFloatStaysPut)
{
    TestBar* a = docked();
    // With floating forbidden, a position away from the docks has no valid target: the window
    // stays docked and the cursor shows that.
    a->SetDockMode(dmCannotFloat);
    pressHandle(a);
    moveTo(QPoint(200, 150));
    EXPECT_FALSE(a->GetFloating());
    // No override cursor counts as the arrow, so a missing one fails the comparison instead of
    // dereferencing null.
    EXPECT_EQ(QApplication::overrideCursor() ? QApplication::overrideCursor()->shape() : Qt::ArrowCursor,
              Qt::ForbiddenCursor);
    releaseAt(QPoint(200, 150));
    EXPECT_EQ(a->GetCurrentDock(), top);
    // The end of the drag has to take the override cursor off again, or it would stay for the
    // whole application.
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

TEST_F(BarDragTest, DragIntoAnotherDock)
{
    TestBar* a = docked();
    pressHandle(a);
    // The bottom dock's edge of the form.
    moveTo(QPoint(60, form->ClientHeight() - 4));
    // The bottom dock is still empty and has no height, but 4 pixels from the form's edge is close
    // enough to be taken.
    EXPECT_EQ(a->GetCurrentDock(), bottom);
    releaseAt(QPoint(60, form->ClientHeight() - 4));
    EXPECT_EQ(a->GetCurrentDock(), bottom);
    EXPECT_EQ(top->GetHeight(), 0);
    EXPECT_EQ(bottom->GetHeight(), 24);
}

TEST_F(BarDragTest, RefusingDockIsPassedOver)
{
    struct Refuser {
        int asked = 0;
        void onRequest(TObject*, TBarCustomDockableWindow*, bool& Accept)
        {
            ++asked;
            // Accept is passed by reference; setting it to false takes this dock out of the choice
            // for the step.
            Accept = false;
        }
    } refuser;
    TestBar* a = docked();
    bottom->OnRequestDock = TBarRequestDockEvent(&refuser, &Refuser::onRequest);
    pressHandle(a);
    moveTo(QPoint(60, form->ClientHeight() - 4));
    // The dock may be asked at several steps of the drag, so the exact count is left open.
    EXPECT_GT(refuser.asked, 0);
    EXPECT_NE(a->GetCurrentDock(), bottom);
    releaseAt(QPoint(60, form->ClientHeight() - 4));
}

TEST_F(BarDragTest, EscapeEndsTheDragWhereItIs)
{
    TestBar* a = docked();
    pressHandle(a);
    moveTo(QPoint(200, 150));
    ASSERT_TRUE(a->GetFloating());
    // Kept to show that the moves after Escape no longer carry the window along.
    int x = a->FloatingParent()->GetLeft();
    QTest::keyPress(form->Widget(), Qt::Key_Escape);
    EXPECT_FALSE(a->DragInProgress());
    // Escape stops the drag without undoing it: the window stays floating instead of going back to
    // its dock.
    EXPECT_TRUE(a->GetFloating());
    moveTo(QPoint(30, 8));  // no longer dragged
    EXPECT_TRUE(a->GetFloating());
    EXPECT_EQ(a->FloatingParent()->GetLeft(), x);
}

TEST_F(BarDragTest, OutlineDragChangesNothingUntilRelease)
{
    TestBar* a = docked();
    a->SetSmoothDrag(false);
    pressHandle(a);
    moveTo(QPoint(200, 150));
    // The move has drawn an outline at most; the window itself changes in the release below.
    EXPECT_FALSE(a->GetFloating());
    releaseAt(QPoint(200, 150));
    EXPECT_TRUE(a->GetFloating());
}

TEST_F(BarDragTest, FreeingTheWindowDuringTheDragEndsIt)
{
    TestBar* a = docked();
    pressHandle(a);
    moveTo(QPoint(200, 150));
    // The drag state refers to the window, so deleting it has to end the drag. The move and
    // release that follow then reach the form with nothing to drag.
    delete a;
    moveTo(QPoint(30, 8));
    releaseAt(QPoint(30, 8));
    EXPECT_EQ(top->ToolbarCount(), 0);
    ProcessMessages();
}

TEST_F(BarDragTest, FloatingCaptionDragsAndDoubleClickDocks)
{
    TestBar* a = docked();
    a->SetFloatingPosition(Point(300, 260));
    a->SetFloating(true);
    TBarFloatingWindowParent* fp = a->FloatingParent();
    ASSERT_NE(fp, nullptr);
    TRect cap = fp->CaptionRect();
    QPoint onCaption(cap.Left + 10, cap.Top + 5);
    // Makes sure that the press below lands on the caption and not on a border or the close
    // button.
    ASSERT_EQ(fp->NCHitTest(Point(onCaption.x(), onCaption.y())), HT_BarCaption);
    QPoint start = fp->Widget()->mapToGlobal(onCaption);
    QTest::mousePress(fp->Widget(), Qt::LeftButton, {}, onCaption);
    ASSERT_TRUE(a->DragInProgress());
    // The cursor moves by (-40, -20), so the window has to go from (300, 260) to (260, 240).
    QPoint to = form->Widget()->mapFromGlobal(start + QPoint(-40, -20));
    moveTo(to);
    releaseAt(to);
    ASSERT_TRUE(a->GetFloating());
    EXPECT_EQ(a->FloatingParent()->GetLeft(), 260);
    EXPECT_EQ(a->FloatingParent()->GetTop(), 240);
    // onCaption is relative to the floating window, so it still hits the caption after the move.
    QTest::mouseDClick(a->FloatingParent()->Widget(), Qt::LeftButton, {}, onCaption);
    EXPECT_EQ(a->GetCurrentDock(), top);
}

TEST_F(BarDragTest, SizingStopsAtTheMinimum)
{
    TBarToolWindow* t = floatingTool();
    TBarFloatingWindowParent* fp = t->FloatingParent();
    ASSERT_NE(fp, nullptr);
    // Two pixels in from the right side lies on the sizing border, as the hit test below confirms.
    QPoint edge(fp->GetWidth() - 2, fp->GetHeight() / 2);
    ASSERT_EQ(fp->NCHitTest(Point(edge.x(), edge.y())), HTRIGHT);
    QTest::mousePress(fp->Widget(), Qt::LeftButton, {}, edge);
    // 200 to the left is more than the whole client width of 100, so the size has to stop at the
    // minimum.
    QPoint far = form->Widget()->mapFromGlobal(fp->Widget()->mapToGlobal(edge - QPoint(200, 0)));
    moveTo(far);
    releaseAt(far);
    EXPECT_EQ(t->GetClientAreaWidth(), t->MinClientWidth);
    // The remembered size must follow the clamped width, not the one the cursor asked for.
    EXPECT_EQ(t->RememberedClientSize().X, t->MinClientWidth);
    // Dragging the right border leaves the left side in place.
    EXPECT_EQ(fp->GetLeft(), 250);
    // Wider again by 50.
    edge = QPoint(fp->GetWidth() - 2, fp->GetHeight() / 2);
    // The grab point was worked out again because the narrower window has its right border
    // elsewhere.
    QTest::mousePress(fp->Widget(), Qt::LeftButton, {}, edge);
    QPoint wider = form->Widget()->mapFromGlobal(fp->Widget()->mapToGlobal(edge + QPoint(50, 0)));
    moveTo(wider);
    releaseAt(wider);
    EXPECT_EQ(t->GetClientAreaWidth(), t->MinClientWidth + 50);
}

TEST_F(BarDragTest, CloseButtonClosesOnReleaseInside)
{
    TestBar* a = docked();
    a->SetFloating(true);
    TBarFloatingWindowParent* fp = a->FloatingParent();
    TRect b = fp->CloseButtonRect();
    ASSERT_FALSE(IsRectEmpty(b));
    QPoint in(b.Left + 3, b.Top + 3);
    // The press only pushes the button in; the release decides.
    QTest::mousePress(fp->Widget(), Qt::LeftButton, {}, in);
    EXPECT_TRUE(fp->ClosePushed);
    QTest::mouseRelease(fp->Widget(), Qt::LeftButton, {}, in);
    // Closing hides the window and does not free it, so a can still be used.
    EXPECT_FALSE(a->GetVisible());
    EXPECT_FALSE(fp->Widget()->isVisible());
}

TEST_F(BarDragTest, DropInTheFirstQuarterOfARowMakesANewRowBeforeIt)
{
    TestBar* a = bar("A", top, 100, 20, 0, 0);
    TestBar* b = bar("B", top, 100, 20, 0, 150);
    ASSERT_EQ(b->EffectiveRow, 0);
    // The handle again, at half the bar's height of 24.
    QTest::mousePress(b->Widget(), Qt::LeftButton, {}, QPoint(4, 12));
    // The first quarter of a 24 high row is its top 6 pixels; y = 0 falls there, so B gets a row
    // of its own and pushes A down to row 1.
    QPoint p = formPoint(top, QPoint(160, 0));
    moveTo(p);
    releaseAt(p);
    EXPECT_EQ(b->GetCurrentDock(), top);
    EXPECT_EQ(b->EffectiveRow, 0);
    EXPECT_EQ(a->EffectiveRow, 1);
    EXPECT_EQ(top->GetHeight(), 48);
    // The middle of the second row joins it.
    QTest::mousePress(b->Widget(), Qt::LeftButton, {}, QPoint(4, 12));
    // B now fills 0..23 and A 24..47, so y = 36 is the middle of A's row.
    p = formPoint(top, QPoint(250, 36));
    moveTo(p);
    releaseAt(p);
    // Once B has left the first row, that row is empty and closes up, so the shared row is 0 and
    // not 1.
    EXPECT_EQ(b->EffectiveRow, 0);
    EXPECT_EQ(a->EffectiveRow, 0);
    EXPECT_EQ(top->GetHeight(), 24);
    EXPECT_GT(b->GetLeft(), a->GetLeft());
}

TEST_F(BarDragTest, DraggingAlongAFullRowSqueezesTheNeighbour)
{
    TestBar* a = squeezable("A", 0);
    // B would need 250..500 in a dock 400 wide; both bars give up length instead of B wrapping to
    // a new row.
    TestBar* b = squeezable("B", 250);
    ASSERT_EQ(b->EffectiveRow, 0);
    int aFull = 250;
    EXPECT_LT(a->GetWidth() + b->GetWidth(), 401);
    QTest::mousePress(b->Widget(), Qt::LeftButton, {}, QPoint(4, 12));
    // Worked out once before the moves, since B's own position changes during the drag.
    QPoint start = formPoint(b, QPoint(4, 12));
    // The distance counts from the previous position: the second move switches to squeezing.
    moveTo(start - QPoint(20, 0));
    moveTo(start - QPoint(40, 0));
    ASSERT_NE(QApplication::overrideCursor(), nullptr);
    EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::SizeHorCursor);
    // KeepOrder holds while squeezing, so that B cannot swap places with A; the release clears it.
    EXPECT_TRUE(top->KeepOrder);
    moveTo(start - QPoint(120, 0));
    EXPECT_EQ(b->GetCurrentDock(), top);
    EXPECT_EQ(b->EffectiveRow, 0);
    EXPECT_GT(b->GetLeft(), a->GetLeft());  // it did not jump over its neighbour
    EXPECT_LT(a->GetWidth(), aFull);
    // A may shrink to its least client length of 40 plus the frame's 10, and no further.
    EXPECT_GE(a->GetWidth(), 40 + 10);
    releaseAt(start - QPoint(120, 0));
    EXPECT_FALSE(top->KeepOrder);
    EXPECT_EQ(a->EffectiveRow, 0);
}

TEST_F(BarDragTest, DockTellsOfWindowsComingAndGoing)
{
    struct Watch {
        std::vector<bool> seen;
        void on(TObject*, bool Inserting, TBarCustomDockableWindow*) { seen.push_back(Inserting); }
    } watch;
    top->OnInsertRemoveBar = TBarInsertRemoveEvent(&watch, &Watch::on);
    TestBar* a = bar("A", top, 100, 20);
    a->Hide();
    a->Show();
    a->SetCurrentDock(bottom);
    // Docking, hiding, showing and moving away give one call each: a hidden window counts as gone
    // although it keeps its place, and showing it counts as coming back.
    EXPECT_EQ(watch.seen, (std::vector<bool>{true, false, true, false}));
}

TEST_F(BarDragTest, SystemCommandsReachFloatingMenuBars)
{
    struct MenuBar : TestBar {
        // The style flag marks the bar as one that wants menu messages.
        MenuBar(TComponent* O) : TestBar(O, 100, 20) { ControlStyle |= csMenuEvents; }
        void WndProc(TMessage& M) override
        {
            if (M.Msg == WM_SYSCOMMAND) {
                // A made-up result that shows below that the answer came from this bar.
                M.Result = 7;
                return;
            }
            TestBar::WndProc(M);
        }
    };
    auto* m = new MenuBar(form);
    m->SetHideWhenInactive(false);
    m->SetParent(top);
    TMessage msg;
    msg.Msg = WM_SYSCOMMAND;
    EXPECT_EQ(top->RelayMsgToFloatingBars(msg), 0);  // docked: not relayed
    m->SetFloating(true);
    // The dock passes the command on to the bar, which floats but stays in its list, and returns
    // the bar's result.
    EXPECT_EQ(top->Perform(WM_SYSCOMMAND, 0, 0), 7);
}

TEST_F(BarDragTest, OutlineSizingAppliesOnReleaseAndEscapeCancels)
{
    TBarToolWindow* t = floatingTool(false);
    TBarFloatingWindowParent* fp = t->FloatingParent();
    QPoint corner(fp->GetWidth() - 2, fp->GetHeight() - 2);
    ASSERT_EQ(fp->NCHitTest(Point(corner.x(), corner.y())), HTBOTTOMRIGHT);
    QTest::mousePress(fp->Widget(), Qt::LeftButton, {}, corner);
    QPoint to = form->Widget()->mapFromGlobal(fp->Widget()->mapToGlobal(corner + QPoint(30, 20)));
    moveTo(to);
    EXPECT_EQ(t->GetClientAreaWidth(), 100);  // only the outline moved
    // Cancels the outline, so the release after it must not apply the new size.
    QTest::keyPress(form->Widget(), Qt::Key_Escape);
    releaseAt(to);
    EXPECT_EQ(t->GetClientAreaWidth(), 100);
    // The size has not changed, so corner and to still fit; this time the release applies 100 + 30
    // and 60 + 20.
    QTest::mousePress(fp->Widget(), Qt::LeftButton, {}, corner);
    moveTo(to);
    releaseAt(to);
    EXPECT_EQ(t->GetClientAreaWidth(), 130);
    EXPECT_EQ(t->GetClientAreaHeight(), 80);
}

TEST_F(BarDragTest, DockedCloseButtonClosesTheWindow)
{
    struct Asker {
        bool allow = false;
        int asked = 0;
        void onQuery(TObject*, bool& CanClose)
        {
            ++asked;
            // The handler can veto the close; with allow at false the click asks once and the
            // window stays visible.
            CanClose = allow;
        }
    } asker;
    TestBar* a = docked();
    a->SetCloseButtonWhenDocked(true);
    a->OnCloseQuery = TBarCloseQueryEvent(&asker, &Asker::onQuery);
    TRect b = a->GetDockedCloseButtonRect(false);
    QPoint in(b.Left + 2, b.Top + 2);
    // The rectangle and the hit test both use the window's own coordinates, frame included.
    ASSERT_EQ(a->NCHitTest(Point(in.x(), in.y())), HT_BarClose);
    QTest::mouseClick(a->Widget(), Qt::LeftButton, {}, in);
    EXPECT_EQ(asker.asked, 1);
    EXPECT_TRUE(a->GetVisible());
    asker.allow = true;
    // A release outside the button does not close.
    QTest::mousePress(a->Widget(), Qt::LeftButton, {}, in);
    QPoint away = formPoint(a, QPoint(60, 10));
    moveTo(away);
    releaseAt(away);
    // A release outside ends the push before the query is asked, so the count stays at 1 although
    // closing is now allowed.
    EXPECT_EQ(asker.asked, 1);
    QTest::mouseClick(a->Widget(), Qt::LeftButton, {}, in);
    EXPECT_FALSE(a->GetVisible());
    EXPECT_EQ(top->GetHeight(), 0);
}

TEST_F(BarDragTest, DocksOfAnotherFormTakeTheWindowWhenAllowed)
{
    // It has no owner, so the test deletes it itself.
    auto* other = new TForm(nullptr);
    other->SetBounds(600, 100, 300, 200);
    auto* otherDock = new TBarDock(other);
    otherDock->SetParent(other);
    other->Show();
    TestBar* a = docked();
    // The point lies outside the dragged window's form, but it is given in that form's coordinates
    // because moveTo sends the events there.
    QPoint over = form->Widget()->mapFromGlobal(otherDock->Widget()->mapToGlobal(QPoint(40, 2)));
    pressHandle(a);
    moveTo(over);
    EXPECT_NE(a->GetCurrentDock(), otherDock);  // not one of its dock forms yet
    releaseAt(over);
    a->AddDockForm(other);
    a->DoubleClick();  // back to its last dock first
    ASSERT_EQ(a->GetCurrentDock(), top);
    pressHandle(a);
    moveTo(over);
    EXPECT_EQ(a->GetCurrentDock(), otherDock);
    releaseAt(over);
    // Taken out first, because deleting a dock also frees the windows docked in it.
    a->SetCurrentDock(top);
    delete other;
    EXPECT_EQ(a->GetCurrentDock(), top);
}

TEST_F(BarDragTest, FloatingWindowHidesWhileTheApplicationIsInactive)
{
    TestBar* a = docked();
    // Undoes the setting of docked(), since hiding on deactivation is what is tested here.
    a->SetHideWhenInactive(true);
    a->SetFloating(true);
    QWidget* fpw = a->FloatingParent()->Widget();
    ASSERT_TRUE(fpw->isVisible());
    // With no active window the application counts as inactive; the floating window has to hide at
    // once, with no waiting.
    QApplication::setActiveWindow(nullptr);
    EXPECT_FALSE(fpw->isVisible());
    QApplication::setActiveWindow(form->Widget());
    EXPECT_TRUE(fpw->isVisible());
}

TEST_F(BarDragTest, SizingKeepsTheCursorOnTheMonitor)
{
    struct Case {
        TPoint in, out;
    };
    // The right and bottom sides are exclusive, so the largest allowed point is (799, 599): 900
    // becomes 799 and 700 becomes 599.
    const TRect clip = Rect(0, 0, 800, 600);
    const Case cases[] = {{{10, 10}, {10, 10}},
                          {{900, 10}, {799, 10}},
                          {{-5, 700}, {0, 599}},
                          {{799, 599}, {799, 599}},
                          {{800, 600}, {799, 599}}};
    for (const Case& c : cases) EXPECT_EQ(ConfinedCursorPos(clip, c.in), c.out);
    EXPECT_EQ(ConfinedCursorPos(Rect(0, 0, 0, 0), Point(-3, 4)), Point(-3, 4));  // no monitor: as it is

    // The table above needs no screen and has already run. With more monitors the point past the
    // right edge could lie on another one.
    if (QGuiApplication::screens().size() != 1) GTEST_SKIP() << "confinement only on a single monitor";
    QRect screen = QGuiApplication::primaryScreen()->geometry();
    TBarToolWindow* t = floatingTool();
    TBarFloatingWindowParent* fp = t->FloatingParent();
    ASSERT_NE(fp, nullptr);
    QPoint edge(fp->GetWidth() - 2, fp->GetHeight() / 2);
    QPoint edgeGlobal = fp->Widget()->mapToGlobal(edge);
    int oldWidth = fp->GetWidth();
    QTest::mousePress(fp->Widget(), Qt::LeftButton, {}, edge);
    // Far past the right edge of the screen: the edge follows only as far as the screen's last column.
    QPoint beyond = form->Widget()->mapFromGlobal(QPoint(screen.right() + 300, edgeGlobal.y()));
    moveTo(beyond);
    releaseAt(beyond);
    // right() is the last column of the screen, not the one after it: on a screen 1280 wide it is
    // 1279, so a border grabbed at x = 349 widens the window by 930.
    EXPECT_EQ(fp->GetWidth(), oldWidth + screen.right() - edgeGlobal.x());
}

}  // namespace
