// Drag and drop within the tree: the drag starts after 5 pixels, the drop target follows the
// cursor and is reported in OnDragDrop, a resting drag expands a node, Esc cancels, and the
// insertion mark of tkDown.
#include "tree_view_fixture.h"

namespace {
// Runs drags in two ways. Mouse events sent to the widget cover the whole path from press over the
// 5 pixel threshold to release, while direct calls of BeginDrag and DragOver place the drag at a
// chosen point without needing a window under the cursor. The handlers accept each position and
// count drops and ends. The drop handler reads the drop target while it runs, because the target
// is cleared once the drag is over.
struct DropLog {
    TZcCustomTreeView* tree = nullptr;
    TZcTreeNode* droppedOn = nullptr;
    int drops = 0, ends = 0;
    void over(TObject*, TObject*, int, int, TDragState, bool& Accept) { Accept = true; }
    void drop(TObject*, TObject*, int, int)
    {
        ++drops;
        droppedOn = tree->GetDropTarget();
    }
    void end(TObject*, TObject*, int, int) { ++ends; }
};
}  // namespace

struct TreeDrag : TreeViewTest {
    DropLog log;
    void SetUp() override
    {
        // The base class has to run first: it provides the tree that the handlers are then
        // attached to.
        TreeViewTest::SetUp();
        log.tree = tree;
        // In automatic mode a mouse press and move start the drag without a call of BeginDrag.
        tree->DragMode = dmAutomatic;
        tree->OnDragOver = TDragOverEvent(&log, &DropLog::over);
        tree->OnDragDrop = TDragDropEvent(&log, &DropLog::drop);
        tree->OnEndDrag = TEndDragEvent(&log, &DropLog::end);
    }
    void Move(QPoint p)
    {
        // Events are processed after each move, so the drag state is up to date when the caller
        // checks it.
        QTest::mouseMove(W(), p);
        QApplication::processEvents();
    }
};

TEST_F(TreeDrag, DropReportsTheNodeUnderTheDropPoint)
{
    auto n = Flat(6);
    const QPoint from = TextPoint(n[0]);
    QTest::mousePress(W(), Qt::LeftButton, Qt::NoModifier, from);
    Move(from + QPoint(3, 0));
    EXPECT_FALSE(tree->IsTreeDragging());  // within 5 pixels
    // The threshold is measured from the press: 3 pixels sideways was too little, 8 pixels down is
    // enough.
    Move(from + QPoint(0, 8));
    ASSERT_TRUE(tree->IsTreeDragging());
    EXPECT_EQ(tree->GetMouseDownNode(), n[0]);
    Move(TextPoint(n[4]));
    // A second move to a slightly different point over the same node, so that one more move event
    // arrives there.
    Move(TextPoint(n[4]) + QPoint(1, 0));
    if (!tree->IsDraggingOver()) GTEST_SKIP() << "the platform finds no window under the cursor";
    EXPECT_EQ(tree->GetDropTarget(), n[4]);
    EXPECT_TRUE(n[4]->GetDropTarget());
    Paint();
    SaveScreenshot(tree, "TZcTree_drop_target");
    QTest::mouseRelease(W(), Qt::LeftButton, Qt::NoModifier, TextPoint(n[4]));
    QApplication::processEvents();
    // One release gives one drop and one end. The target seen in the handler was node 4, though
    // the tree has none any more.
    EXPECT_EQ(log.drops, 1);
    EXPECT_EQ(log.droppedOn, n[4]);
    EXPECT_EQ(log.ends, 1);
    EXPECT_FALSE(tree->IsTreeDragging());
    EXPECT_EQ(tree->GetDropTarget(), nullptr);
    EXPECT_FALSE(n[4]->GetDropTarget());
}

TEST_F(TreeDrag, RestingOnACollapsedNodeExpandsIt)
{
    auto n = Flat(4);
    Add(n[2], "child");
    tree->SetDragExpandDelay(100);
    tree->BeginDrag(true);
    bool accept = false;
    TRect r2 = tree->DisplayRect(n[2], true);
    TRect r1 = tree->DisplayRect(n[1], true);
    // Enters over a node without children, so that the later move to node 2 is a real change of
    // target.
    tree->DragOver(tree, r1.Left + 2, r1.Top + 2, dsDragEnter, accept);
    EXPECT_TRUE(accept);
    tree->DragOver(tree, r2.Left + 2, r2.Top + 2, dsDragMove, accept);
    EXPECT_EQ(tree->GetDropTarget(), n[2]);
    EXPECT_TRUE(QTest::qWaitFor([&] { return n[2]->GetExpanded(); }, 5000));
    // Moving on before the delay expands nothing.
    auto* c = Add(n[3], "c");
    (void)c;
    // Node 2 has expanded by now and pushed node 3 down, so its rectangle is taken only here. Node
    // 1 lies above and its rectangle still holds.
    TRect r3 = tree->DisplayRect(n[3], true);
    tree->DragOver(tree, r3.Left + 2, r3.Top + 2, dsDragMove, accept);
    EXPECT_TRUE(tree->DragExpandPending());
    tree->DragOver(tree, r1.Left + 2, r1.Top + 2, dsDragMove, accept);
    EXPECT_EQ(tree->GetDropTarget(), n[1]);
    // The delay runs out with the drag elsewhere.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !tree->DragExpandPending(); }, 5000));
    // The delay has run out, but the target had changed by then, so node 3 stays closed.
    EXPECT_FALSE(n[3]->GetExpanded());
    tree->EndDrag(false);
    // Ending with false cancels, so OnDragDrop must not have been called.
    EXPECT_EQ(log.drops, 0);
}

TEST_F(TreeDrag, EscCancelsTheDrag)
{
    auto n = Flat(3);
    tree->BeginDrag(true);
    bool accept = false;
    TRect r = tree->DisplayRect(n[1], true);
    tree->DragOver(tree, r.Left + 2, r.Top + 2, dsDragEnter, accept);
    EXPECT_TRUE(tree->IsDraggingOver());
    // The key goes to the widget while the drag is under way; it must end the drag, clear the
    // target and report no drop.
    QTest::keyClick(W(), Qt::Key_Escape);
    QApplication::processEvents();
    EXPECT_FALSE(tree->Dragging());
    EXPECT_EQ(log.drops, 0);
    EXPECT_EQ(tree->GetDropTarget(), nullptr);
}

TEST_F(TreeDrag, InsertionMarkKeepsTheTargetsColours)
{
    auto n = Flat(3);
    tree->SetDropTargetKind(tkDown);
    tree->BeginDrag(true);
    bool accept = false;
    TRect r = tree->DisplayRect(n[1], true);
    tree->DragOver(tree, r.Left + 2, r.Top + 2, dsDragEnter, accept);
    Paint();
    SaveScreenshot(tree, "TZcTree_drop_mark_down");
    // With tkDown the target keeps the window background beside its text, and the mark is a line
    // in the text colour near the bottom of the row.
    EXPECT_EQ(PixelOf(W(), r.Right - 3, r.Top + 3), ColorToRGB(clWindow));
    EXPECT_EQ(PixelOf(W(), r.Left + 4, r.Bottom - 2), ColorToRGB(clWindowText));
    tree->SetDropTargetKind(tkStandard);
    Paint();
    // The same pixel turns to the highlight colour within the same drag, which shows that it does
    // tell the two kinds apart.
    EXPECT_EQ(PixelOf(W(), r.Right - 3, r.Top + 3), ColorToRGB(clHighlight));
    tree->EndDrag(false);
}

TEST_F(TreeDrag, TheDragImageIsTheNodesImage)
{
    auto* images = new TImageList(form);
    TBitmap b;
    b.SetSize(16, 16);
    b.GetCanvas()->GetBrush()->SetColor(clBlue);
    b.GetCanvas()->FillRect(Rect(0, 0, 16, 16));
    images->Add(&b, nullptr);
    tree->SetImages(images);
    auto n = Flat(3);
    const QPoint from = TextPoint(n[1]);
    QTest::mousePress(W(), Qt::LeftButton, Qt::NoModifier, from);
    Move(from + QPoint(0, 10));
    ASSERT_TRUE(tree->IsTreeDragging());
    ASSERT_EQ(tree->GetDragImage()->GetWidth(), 16);
    // The middle of the 16 by 16 image, far from its edges. The nodes were given no image index,
    // so the blue image 0 is what they show by default.
    EXPECT_EQ(FromQColor(tree->GetDragImage()->Image().pixelColor(8, 8)), ColorToRGB(clBlue));
    tree->GetDragImage()->SaveToFile(
        std::string(getenv("QOR_SCREENSHOT_DIR") ? getenv("QOR_SCREENSHOT_DIR") : ".") +
        "/TZcTree_drag_image.png");
    QTest::mouseRelease(W(), Qt::LeftButton, Qt::NoModifier, from + QPoint(0, 10));
    QApplication::processEvents();
    // The image lasts only as long as the drag; afterwards the list is empty and its width 0.
    EXPECT_EQ(tree->GetDragImage()->GetWidth(), 0);
    // Without an image (or without Images) the drag has none.
    n[2]->SetImageIndex(-1);
    QTest::mousePress(W(), Qt::LeftButton, Qt::NoModifier, TextPoint(n[2]));
    Move(TextPoint(n[2]) + QPoint(0, 10));
    EXPECT_EQ(tree->GetDragImage()->GetWidth(), 0);
    QTest::mouseRelease(W(), Qt::LeftButton, Qt::NoModifier, TextPoint(n[2]) + QPoint(0, 10));
}

TEST_F(TreeDrag, AutoScrollNearTheBottomEdge)
{
    auto n = Flat(60);
    tree->BeginDrag(true);
    bool accept = false;
    const TRect cr = tree->GetClientRect();
    tree->DragOver(tree, 30, cr.Bottom - 4, dsDragEnter, accept);
    // DragOver only tells the tree a position, so the real cursor is moved to the same point, 4
    // pixels above the bottom edge.
    QCursor::setPos(W()->mapToGlobal(QPoint(30, cr.Bottom - 4)));
    // Some platforms refuse to move the cursor, so the test waits until the tree sees it there and
    // otherwise skips.
    if (!QTest::qWaitFor([&] { return tree->GetTreeCursorPos().Y == cr.Bottom - 4; }, 2000)) {
        tree->EndDrag(false);
        GTEST_SKIP() << "the platform cannot place the cursor";
    }
    EXPECT_TRUE(QTest::qWaitFor([&] { return tree->GetTopItem() != n[0]; }, 5000));
    tree->EndDrag(false);
}

TEST_F(TreeDrag, RightButtonDragsOnlyWhenDragButtonsSaySo)
{
    auto n = Flat(6);
    const QPoint from = TextPoint(n[0]);
    QTest::mousePress(W(), Qt::RightButton, Qt::NoModifier, from);
    Move(from + QPoint(0, 10));
    // 10 pixels is past the threshold, so it is the button alone that prevents the drag.
    EXPECT_FALSE(tree->IsTreeDragging());
    QTest::mouseRelease(W(), Qt::RightButton, Qt::NoModifier, from + QPoint(0, 10));
    QApplication::processEvents();
    tree->SetDragButtons(DragButtonBit(mbLeft) | DragButtonBit(mbRight));
    QTest::mousePress(W(), Qt::RightButton, Qt::NoModifier, from);
    QTest::mouseMove(W(), from + QPoint(0, 10));
    QApplication::processEvents();
    ASSERT_TRUE(tree->IsTreeDragging());
    Move(TextPoint(n[3]));
    Move(TextPoint(n[3]) + QPoint(1, 0));
    QTest::mouseRelease(W(), Qt::RightButton, Qt::NoModifier, TextPoint(n[3]));
    QApplication::processEvents();
    EXPECT_FALSE(tree->IsTreeDragging());
    // The first press started no drag and so reported no end; this one belongs to the second.
    EXPECT_EQ(log.ends, 1);
    EXPECT_EQ(log.drops, 1);
    EXPECT_EQ(log.droppedOn, n[3]);
}
