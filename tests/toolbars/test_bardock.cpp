// Tests of dock layout: rows, wrapping, stretching and hidden windows.
#include "bar_fixture.h"

namespace {

using BarDockTest = DockFormTest;

// Checks how docks arrange, size and release their windows, by putting bars of a known client size
// into a form's docks and reading back the results. Most expected numbers rest on one frame: a bar
// in a horizontal dock gains 10 along the dock and 4 across it, so a 100 x 20 client becomes 110 x
// 24 and one such row makes the dock 24 high. Setters arrange the dock themselves, so the tests
// mostly assert straight after a change. Later tests take windows through floating and back, and
// free windows, docks and skins in different orders.
TEST_F(BarDockTest, EmptyDockThickness)
{
    EXPECT_EQ(top->GetHeight(), 0);
    // With fixed alignment an empty dock keeps a thickness of 1. The left dock does not get the
    // setting and stays at 0.
    top->SetFixAlign(true);
    EXPECT_EQ(top->GetHeight(), 1);
    EXPECT_EQ(left->GetWidth(), 0);
}

TEST_F(BarDockTest, FrameOfADockedWindow)
{
    TestBar* b = bar("Bar1", top, 100, 20);
    // Drag handle of the single style on the left, 2 on the other sides.
    EXPECT_EQ(b->ClientOrigin(), Point(8, 2));
    // 8 on the handle's side plus 2 opposite; across the dock 2 + 2 = 4, which turns the client
    // height of 20 into 24.
    EXPECT_EQ(b->GetNonClientWidth(), 10);
    EXPECT_EQ(b->GetNonClientHeight(), 4);
    EXPECT_EQ(b->GetWidth(), 110);
    EXPECT_EQ(top->GetHeight(), 24);
    // With neither a handle nor dragging, the left inset falls from 8 to 2, so the width is 100 +
    // 2 + 2 = 104.
    b->SetDragHandleStyle(dhNone);
    top->SetAllowDrag(false);
    EXPECT_EQ(b->ClientOrigin(), Point(2, 2));
    EXPECT_EQ(b->GetWidth(), 104);
    b->SetDragHandleStyle(dhDouble);
    top->SetAllowDrag(true);
    EXPECT_EQ(b->ClientOrigin(), Point(11, 2));
    // The close button takes its room in front of the client too: 5 more pixels, from 11 to 16,
    // with the top inset unchanged.
    b->SetCloseButtonWhenDocked(true);
    EXPECT_EQ(b->ClientOrigin(), Point(16, 2));
}

TEST_F(BarDockTest, EmptyRowsCloseUpUntilCommitted)
{
    TestBar* a = bar("A", top, 100, 20, 0, 0);
    // The gap between rows 0 and 5 closes for display, so B lies right below A at 24, while its
    // requested row is still reported as 5.
    TestBar* b = bar("B", top, 100, 20, 5, 0);
    EXPECT_EQ(a->EffectiveRow, 0);
    EXPECT_EQ(b->EffectiveRow, 1);
    EXPECT_EQ(b->GetDockRow(), 5);
    EXPECT_EQ(b->GetTop(), 24);
    EXPECT_EQ(top->GetHeight(), 48);
    // The next arrange with CommitNext set stores the effective rows as the requested ones, so B's
    // 5 becomes 1.
    top->CommitNext = true;
    top->ArrangeToolbars();
    EXPECT_EQ(b->GetDockRow(), 1);
}

TEST_F(BarDockTest, FullSizeWindowTakesARowAlone)
{
    TestBar* a = bar("A", top, 100, 20, 0, 0);
    TestBar* f = bar("F", top, 50, 20, 0, 200);
    f->SetFullSize(true);
    // It keeps the row; the others continue on the next one.
    EXPECT_EQ(f->EffectiveRow, 0);
    EXPECT_EQ(a->EffectiveRow, 1);
    // The requested position of 200 gives way: a full-size window starts at 0 and spans the dock.
    EXPECT_EQ(f->GetWidth(), top->GetWidth());
    EXPECT_EQ(f->GetLeft(), 0);
}

TEST_F(BarDockTest, RowsWrapAtTheWindowThatDoesNotFit)
{
    // 400 wide: 148 + 148 fit, the third goes to the next row, as far along as it fits.
    TestBar* a = bar("A", top, 138, 20, 0, 0);
    // A ends at 148, so 150 is free and is kept exactly, leaving a gap of 2.
    TestBar* b = bar("B", top, 138, 20, 0, 150);
    TestBar* c = bar("C", top, 138, 20, 0, 300);
    EXPECT_EQ(a->EffectiveRow, 0);
    EXPECT_EQ(b->EffectiveRow, 0);
    EXPECT_EQ(b->GetLeft(), 150);
    EXPECT_EQ(c->EffectiveRow, 1);
    // 300 + 148 = 448 overruns the 400, so on its new row C is pulled back to 252, where its right
    // edge meets the dock's end.
    EXPECT_EQ(c->GetLeft() + c->GetWidth(), top->GetWidth());
}

TEST_F(BarDockTest, ChevronWindowsShrinkAndWrapWindowsAloneToo)
{
    top->SetLimitToOneRow(true);
    // Each window wants 188 + 10 for the frame = 198; the 60 is the client length down to which a
    // chevron window may fold.
    auto* a = new TestBar(form, 188, 20, tbsmChevron, 60);
    a->SetParent(top);
    auto* b = new TestBar(form, 188, 20, tbsmNone);
    // Set before the parent, so that the first layout already sees B at its place after A.
    b->SetDockPos(250);
    b->SetParent(top);
    auto* c = new TestBar(form, 188, 20, tbsmChevron, 60);
    // 500 lies beyond the end of the dock, yet C has to end up in row 0 with the others.
    c->SetDockPos(500);
    c->SetParent(top);
    EXPECT_EQ(a->EffectiveRow, 0);
    EXPECT_EQ(c->EffectiveRow, 0);
    // 3 × 198 in 400: the chevron windows give up length, the plain one keeps it.
    EXPECT_EQ(b->GetWidth(), 198);
    EXPECT_LT(a->GetWidth() + c->GetWidth(), 400);
    EXPECT_GE(a->GetWidth(), 60);
    EXPECT_GT(a->ArrangedLength, 0);
}

TEST_F(BarDockTest, StretchReachesTheEndOrTheNextWindow)
{
    TestBar* a = bar("A", top, 50, 20, 0, 0);
    // Unstretched, A would take 50 + 10 = 60; stretching hands it the free space up to B's
    // requested position.
    a->SetStretch(true);
    TestBar* b = bar("B", top, 50, 20, 0, 300);
    EXPECT_EQ(a->GetWidth(), 300);  // up to the next window
    EXPECT_EQ(b->GetLeft(), 300);
    // B is the last in its row, so it grows from 60 to the 100 that remain between 300 and 400.
    b->SetStretch(true);
    EXPECT_EQ(b->GetLeft() + b->GetWidth(), top->GetWidth());
}

TEST_F(BarDockTest, HiddenWindowKeepsItsPlaceAndTakesNoSpace)
{
    TestBar* a = bar("A", top, 100, 20, 0, 0);
    TestBar* h = bar("H", top, 100, 20, 1, 40);
    h->Hide();
    EXPECT_EQ(top->GetHeight(), 24);
    // The count covers the visible windows; H still belongs to the dock and keeps its requested
    // row and position for the next Show.
    EXPECT_EQ(top->ToolbarCount(), 1);
    EXPECT_EQ(h->GetDockRow(), 1);
    EXPECT_EQ(h->GetDockPos(), 40);
    h->Show();
    EXPECT_EQ(top->GetHeight(), 48);
    EXPECT_EQ(h->GetLeft(), 40);
    (void)a;
}

TEST_F(BarDockTest, BottomDockGrowsUpwards)
{
    // Taken while the dock is empty: adding a row has to move the top up by 24 and leave this edge
    // where it was.
    int bottomEdge = bottom->GetTop() + bottom->GetHeight();
    bar("A", bottom, 100, 20, 0, 0);
    EXPECT_EQ(bottom->GetHeight(), 24);
    EXPECT_EQ(bottom->GetTop() + bottom->GetHeight(), bottomEdge);
}

TEST_F(BarDockTest, LeftDockStacksAlongItsHeight)
{
    TestBar* a = bar("A", left, 20, 60, 0, 0);
    // In a vertical dock the axes swap: the handle sits on top, the height grows by 10 to 70 and
    // the width by 4 to 24.
    EXPECT_EQ(a->ClientOrigin(), Point(2, 8));
    EXPECT_EQ(left->GetWidth(), 24);
    EXPECT_EQ(a->GetHeight(), 70);
}

TEST_F(BarDockTest, BoundLinesNarrowTheSpace)
{
    // Each bound line takes one pixel inside the dock: left and top shift the window to (1, 1),
    // the top one makes the height 24 + 1, and left and right together cost 2 of the client width.
    // No bottom line is set.
    top->SetBoundLines(blTop | blLeft | blRight);
    TestBar* a = bar("A", top, 100, 20, 0, 0);
    EXPECT_EQ(a->GetLeft(), 1);
    EXPECT_EQ(a->GetTop(), 1);
    EXPECT_EQ(top->GetHeight(), 25);
    EXPECT_EQ(top->ClientWidth(), top->GetWidth() - 2);
}

TEST_F(BarDockTest, PositionAndPlacementErrors)
{
    bar("A", top, 100, 20);
    try {
        top->SetPosition(dpLeft);
        FAIL() << "no error";
    } catch (const EInvalidOperation& e) {
        EXPECT_STREQ(e.what(), "Cannot change Position of a TBarDock if it already contains controls");
    }
    // The refused change must leave the old position in force.
    EXPECT_EQ(top->GetPosition(), dpTop);
    auto* inner = new TBarDock(form);
    EXPECT_THROW(inner->SetParent(top), EInvalidOperation);
    // The form is merely its owner here; without a parent, floating is refused with an exception
    // rather than ignored.
    auto* orphan = new TestBar(form, 10, 10);
    EXPECT_THROW(orphan->SetFloating(true), EInvalidOperation);
}

TEST_F(BarDockTest, MovingToAnotherDockKeepsTheHandleAndTellsInOrder)
{
    TestBar* a = bar("A", top, 100, 20);
    HWND h = a->GetHandle();
    // Tracking starts after the first docking, so Events holds just the move to the bottom dock.
    a->Track();
    a->SetCurrentDock(bottom);
    EXPECT_EQ(a->GetCurrentDock(), bottom);
    EXPECT_EQ(a->GetHandle(), h);
    EXPECT_EQ(a->Widget()->parentWidget(), bottom->Widget());
    // The comparison is exact: a missing, repeated or reordered event fails. DockChangingHidden
    // has to fall between Recreating and Recreated, and DockChanged comes last.
    EXPECT_EQ(a->Events, (std::vector<std::string>{"DockChanging", "Recreating", "DockChangingHidden",
                                                   "Recreated", "DockChanged"}));
    EXPECT_EQ(top->GetHeight(), 0);
    EXPECT_EQ(bottom->GetHeight(), 24);
    EXPECT_EQ(a->GetLastDock(), bottom);
}

TEST_F(BarDockTest, FloatingAndBackByDoubleClick)
{
    TestBar* a = bar("A", top, 100, 20);
    a->SetCaption("Tools");
    a->SetFloatingPosition(Point(300, 300));
    a->SetFloating(true);
    ASSERT_TRUE(a->GetFloating());
    TBarFloatingWindowParent* fp = a->FloatingParent();
    ASSERT_NE(fp, nullptr);
    EXPECT_TRUE(fp->Widget()->isWindow());
    EXPECT_TRUE(fp->Widget()->isVisible());
    EXPECT_TRUE(fp->Widget()->testAttribute(Qt::WA_ShowWithoutActivating));
    EXPECT_TRUE(fp->Widget()->windowFlags() & Qt::Tool);
    EXPECT_EQ(fp->GetCaption(), "Tools");
    EXPECT_EQ(fp->GetLeft(), 300);
    EXPECT_EQ(a->GetWidth(), 100);  // the client size, no docked frame
    // The floating parent supplies the frame, one FloatingFrameSize on each side of the client.
    EXPECT_EQ(fp->GetWidth(), 100 + 2 * FloatingFrameSize);
    // Still in its last dock's list, so the place is kept; the dock itself is empty.
    EXPECT_EQ(top->DockList().size(), 1u);
    EXPECT_EQ(top->GetHeight(), 0);
    EXPECT_EQ(FloatingWindows().size(), 1u);
    SaveScreenshot(fp, "TBarFloatingWindowParent_classic");
    // A double click sends a floating window back to its last dock, and its floating parent leaves
    // the global list.
    a->DoubleClick();
    EXPECT_EQ(a->GetCurrentDock(), top);
    EXPECT_FALSE(a->GetFloating());
    EXPECT_EQ(top->GetHeight(), 24);
    EXPECT_TRUE(FloatingWindows().empty());
}

TEST_F(BarDockTest, DoubleClickWithoutLastDockUsesTheDefaultDock)
{
    auto* a = new TestBar(form, 60, 20);
    a->SetParent(form);
    // With the last dock switched off, the double click has to take the default dock instead.
    a->SetUseLastDock(false);
    a->SetDefaultDock(left);
    a->SetFloating(true);
    ASSERT_TRUE(a->GetFloating());
    a->DoubleClick();
    EXPECT_EQ(a->GetCurrentDock(), left);
    EXPECT_EQ(a->EffectiveRow, 0);
    EXPECT_EQ(a->GetTop(), 0);
}

TEST_F(BarDockTest, FloatingWindowHidesWithItsForm)
{
    TestBar* a = bar("A", top, 100, 20);
    // Leaves the form's visibility as the one thing that decides here, whether or not the
    // application is active.
    a->SetHideWhenInactive(false);
    a->SetFloating(true);
    QWidget* fpw = a->FloatingParent()->Widget();
    EXPECT_TRUE(fpw->isVisible());
    form->Hide();
    // The change may arrive through the event loop, so the test waits up to 5 seconds. The same
    // widget is expected to come back later.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !fpw->isVisible(); }, 5000));
    form->Show();
    EXPECT_TRUE(QTest::qWaitFor([&] { return fpw->isVisible(); }, 5000));
}

TEST_F(BarDockTest, FreeingAFloatingWindowFreesItsParent)
{
    TestBar* a = bar("A", top, 100, 20);
    a->SetFloating(true);
    // While floating, the window is in both the global floating list and its last dock's list;
    // deleting it has to clear both.
    delete a;
    EXPECT_TRUE(FloatingWindows().empty());
    EXPECT_TRUE(top->DockList().empty());
    // Runs whatever is still queued after the delete; none of it may touch the freed window.
    ProcessMessages();
}

// A docked window freed takes its row with it: the dock closes up at once, whether it is freed
// or deleted, and an emptied dock goes back to nothing.
TEST_F(BarDockTest, FreeingADockedWindowClosesUpItsRow)
{
    TestBar* a = bar("A", top, 100, 20, 0, 0);
    TestBar* b = bar("B", top, 100, 20, 1, 0);
    ASSERT_EQ(top->GetHeight(), 48);
    b->Free();
    EXPECT_EQ(top->GetHeight(), 24);
    delete a;
    EXPECT_EQ(top->GetHeight(), 0);
    ProcessMessages();
    EXPECT_EQ(top->GetHeight(), 0);
}

TEST_F(BarDockTest, SkinBeforeAHandleStaysUnchanged)
{
    auto skin = std::make_unique<TBarSkin>(nullptr);
    auto* a = new TestBar(form, 10, 10);
    // Without a parent there is no handle yet, and the assignment has no effect; the same call
    // works once the bar is docked.
    a->SetSkin(skin.get());
    EXPECT_EQ(a->GetSkin(), DefaultSkin());
    a->SetParent(top);
    a->SetSkin(skin.get());
    EXPECT_EQ(a->GetSkin(), skin.get());
    // The window must let go of a skin that is destroyed and fall back to the default instead of
    // keeping a dangling pointer.
    skin.reset();
    EXPECT_EQ(a->GetSkin(), DefaultSkin());
}

TEST_F(BarDockTest, ToolWindowKeepsItsClientSize)
{
    auto* t = new TBarToolWindow(form);
    t->SetName("Tool");
    t->SetParent(top);
    t->SetClientAreaSize(120, 40);
    EXPECT_EQ(t->GetClientAreaWidth(), 120);
    // The client height of 40 plus the frame's 4.
    EXPECT_EQ(top->GetHeight(), 44);
    t->SetFloating(true);
    EXPECT_EQ(t->GetClientAreaWidth(), 120);
    EXPECT_EQ(t->GetClientAreaHeight(), 40);
}

}  // namespace

namespace {

TEST_F(BarDockTest, FreeingADockWithItsWindows)
{
    TestBar* a = bar("A", left, 20, 60, 0, 0);
    TestBar* b = bar("B", top, 100, 20, 0, 0);
    b->SetHideWhenInactive(false);
    b->SetFloating(true);  // floating, with the top dock as its last dock
    ASSERT_EQ(b->GetLastDock(), top);
    // B floats, so it outlives the dock, but its last-dock pointer has to be cleared or the double
    // click below would follow a freed dock.
    delete top;
    top = nullptr;
    EXPECT_EQ(b->GetLastDock(), nullptr);
    EXPECT_TRUE(b->GetFloating());
    b->DoubleClick();  // nowhere to go back to
    EXPECT_TRUE(b->GetFloating());
    delete left;  // frees its docked window with it
    left = nullptr;
    (void)a;
    // Looked up by name because the pointer a is dangling by now.
    EXPECT_EQ(form->FindComponent("A"), nullptr);
}

TEST_F(BarDockTest, WindowAboveAllFormsHasNoOwner)
{
    TestBar* a = bar("A", top, 100, 20);
    a->SetHideWhenInactive(false);
    a->SetFloatingMode(fmOnTopOfAllForms);
    a->SetFloating(true);
    QWidget* w = a->FloatingParent()->Widget();
    EXPECT_TRUE(w->windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_EQ(w->windowHandle()->transientParent(), nullptr);
    // Docking and floating again makes the new mode take hold; the widget is then fetched anew, as
    // the floating parent need not be the same.
    a->SetFloatingMode(fmOnTopOfParentForm);
    a->DoubleClick();
    a->SetFloating(true);
    w = a->FloatingParent()->Widget();
    EXPECT_FALSE(w->windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_EQ(w->windowHandle()->transientParent(), form->Widget()->windowHandle());
}

}  // namespace

namespace {

TEST_F(BarDockTest, RowQueries)
{
    TestBar* a = bar("A", top, 100, 20, 0, 0);
    TestBar* b = bar("B", top, 100, 30, 1, 0);
    b->SetFullSize(true);
    TestBar* h = bar("H", top, 100, 20, 4, 0);
    h->Hide();
    EXPECT_EQ(top->GetHighestRow(false), 4);
    // With true the effective rows count: A is 0, B is 1, and the hidden H closes up from 4 to 2.
    EXPECT_EQ(top->GetHighestRow(true), 2);
    bool full = false;
    EXPECT_EQ(top->GetCurrentRowSize(0, full), 24);
    EXPECT_FALSE(full);
    // B's client of 30 plus the frame's 4; the second argument reports whether a full-size window
    // holds the row.
    EXPECT_EQ(top->GetCurrentRowSize(1, full), 34);
    EXPECT_TRUE(full);
    EXPECT_EQ(top->GetCurrentRowSize(-1, full), 0);
    // The minimum is the client's 30 without the frame. Leaving B out empties the row and gives 0.
    EXPECT_EQ(top->GetMinRowSize(1, nullptr), 30);
    EXPECT_EQ(top->GetMinRowSize(1, b), 0);
    // Rows by their extent across the dock: 0..23 is row 0, 24..57 row 1, beyond a new row.
    EXPECT_EQ(top->GetDesignModeRowOf(10), 0);
    EXPECT_EQ(top->GetDesignModeRowOf(30), 1);
    // The visible rows end at 24 + 34 = 58, and H holds effective row 2, so the new row is 3.
    EXPECT_EQ(top->GetDesignModeRowOf(100), 3);
    (void)a;
}

TEST_F(BarDockTest, RightDockGrowsLeftwards)
{
    // Like the bottom dock, this one has to keep its outer edge and move its left side instead.
    int rightEdge = right->GetLeft() + right->GetWidth();
    bar("A", right, 20, 60, 0, 0);
    EXPECT_EQ(right->GetWidth(), 24);
    EXPECT_EQ(right->GetLeft() + right->GetWidth(), rightEdge);
}

}  // namespace
