// The tree view's core and geometry: properties, selection notifications, row layout, the top
// item and scrolling.
#include "tree_view_fixture.h"

#include "platform/classes/streams.h"
#include "platform/classes/sysutils.h"
#include "platform/visual/scrollbars.h"

#include <QPaintEvent>
#include <QScrollBar>
#include <QStyleOptionSlider>
#include <QTimer>

#include <functional>

// Drives the tree through its properties and its widget, then compares the outcome with row
// geometry, scroll position, notifications, streamed copies or pixels. Many expected positions are
// computed from the measured row height and draw rectangle instead of fixed numbers, so they do
// not depend on the font in use. Where a result needs painting or queued events, the test paints,
// processes events or waits with a deadline before it looks. ASSERT guards what later lines
// dereference or rely on, and GTEST_SKIP leaves a test when the platform cannot provide the window
// or picture it needs.
struct TreeCore : TreeViewTest {};

TEST_F(TreeCore, DefaultsAndInvalidValues)
{
    // With neither owner nor parent, the values read below are the ones the tree starts with.
    TZcTree t(nullptr);
    EXPECT_EQ(t.GetWidth(), 121);
    EXPECT_EQ(t.GetHeight(), 97);
    EXPECT_EQ(t.GetIndent(), 19);
    EXPECT_TRUE(t.GetToolTips());
    EXPECT_TRUE(t.GetHideSelection());
    EXPECT_EQ(t.GetDragExpandDelay(), 100);
    // The three setters share one signature, so a single loop over member pointers can hold them
    // to the same rule.
    for (auto set : {&TZcCustomTreeView::SetIndent, &TZcCustomTreeView::SetChangeDelay,
                     &TZcCustomTreeView::SetDragExpandDelay}) {
        try {
            (t.*set)(-1);
            // Reached only if the setter accepted -1. An exception of another type is not caught
            // here and fails the test as well.
            ADD_FAILURE() << "no exception";
        } catch (const EInvalidOperation& e) {
            EXPECT_EQ(e.Message, "Invalid value");
        }
    }
    // A rejected value must leave the property alone: the indent is still the 19 read above, not
    // -1.
    EXPECT_EQ(t.GetIndent(), 19);
}

TEST_F(TreeCore, SelectingNothingLeavesNoFocusedNode)
{
    auto n = Flat(3);
    tree->SetSelected(n[1]);
    EXPECT_EQ(tree->GetSelected(), n[1]);
    tree->SetSelected(nullptr);
    EXPECT_EQ(tree->GetSelected(), nullptr);
    // The count and the node's own flag are checked besides the focused node, because each could
    // keep the old selection by itself.
    EXPECT_EQ(tree->GetSelectedCount(), 0);
    EXPECT_FALSE(n[1]->GetSelected());
}

TEST_F(TreeCore, ChangeDelayGivesOneNotificationForManyChanges)
{
    auto n = Flat(10);
    int changes = 0, notices = 0;
    // The handlers are methods bound to an object, so the counters are reached through pointers
    // the object carries.
    struct Sink {
        int* c;
        int* s;
        void change(TObject*, TZcTreeNode*) { ++*c; }
        void sel(TObject*, TZcTreeNode*) { ++*s; }
    } sink{&changes, &notices};
    tree->OnChange = TDTVNodeEvent(&sink, &Sink::change);
    tree->OnSelectionChanged = TDTVNodeEvent(&sink, &Sink::sel);
    tree->SetChangeDelay(300);
    for (auto* x : n) tree->SetSelected(x);
    // Each of the ten calls selects a different node, so OnChange has come ten times, while the
    // delayed OnSelectionChanged has not come at all.
    EXPECT_EQ(changes, 10);
    EXPECT_EQ(notices, 0);
    // qWaitFor processes events until the condition holds, so the 5000 is only a ceiling for slow
    // machines and not the usual wait.
    EXPECT_TRUE(QTest::qWaitFor([&] { return notices > 0; }, 5000));
    EXPECT_EQ(notices, 1);
}

TEST_F(TreeCore, CheckBoxesTypeAllMakesCheckBoxesAndBackHidesThem)
{
    auto* a = Add(nullptr, "a");
    auto* b = Add(a, "b");
    tree->SetCheckBoxesType(ctAll);
    EXPECT_EQ(a->GetNodeType(), ntCheckBox);
    EXPECT_EQ(b->GetNodeType(), ntCheckBox);
    EXPECT_GT(tree->NodeCheckBoxWidth(a), 0);
    tree->SetCheckBoxesType(ctNone);
    // Going back to ctNone hides the boxes but does not undo the node types. Code that wants to
    // know whether a box takes room must ask for the width, not the type.
    EXPECT_EQ(a->GetNodeType(), ntCheckBox);
    EXPECT_EQ(tree->NodeCheckBoxWidth(a), 0);
}

TEST_F(TreeCore, RemovedImageListLeavesNoReference)
{
    auto* images = new TImageList(form);
    tree->SetImages(images);
    auto* a = Add(nullptr, "a");
    // The image is 16 wide and 3 more pixels separate it from the next part, 19 in all.
    EXPECT_EQ(tree->NodeImageWidth(a), 16 + 3);
    images->Free();
    EXPECT_EQ(tree->GetImages(), nullptr);
    EXPECT_EQ(tree->NodeImageWidth(a), 0);
    // Painting after the list is gone would use freed memory if the tree still held a pointer to
    // it.
    Paint();
}

TEST_F(TreeCore, ImageListChangesReachEveryTreeUsingTheList)
{
    auto* images = new TImageList(form);
    // Takes the size from the list at the time of the call, so the same helper gives fitting
    // bitmaps before and after the list is resized.
    auto add = [&](TColor c) {
        TBitmap b;
        b.SetSize(images->GetWidth(), images->GetHeight());
        b.GetCanvas()->GetBrush()->SetColor(c);
        b.GetCanvas()->FillRect(Rect(0, 0, b.GetWidth(), b.GetHeight()));
        images->Add(&b, nullptr);
    };
    tree->SetImages(images);
    tree->SetStateImages(images);  // one list in both slots
    // A second tree on the same list shows that a change is passed to each user of the list and
    // not just to the one attached first.
    auto* other = new TZcTree(form);
    other->SetParent(form);
    other->SetImages(images);
    auto* a = Add(nullptr, "a");
    auto* b = other->Items()->AddChild(nullptr, "b");
    a->SetStateIndex(0);
    a->SetImageIndex(0);
    const int textRow = RowH(a);
    EXPECT_EQ(tree->NodeStateImageWidth(a), 0);  // no image 0 yet
    // A new image: the state image takes its place in the row.
    add(clRed);
    EXPECT_EQ(tree->NodeStateImageWidth(a), 16);
    // New sizes (the list is emptied): rows and parts of both trees are measured again.
    images->SetHeight(textRow + 11);
    images->SetWidth(24);
    // Text rows have an even height, so an image 11 higher is odd and the row takes one pixel
    // more. With a text row of 16 the image is 27 high and the row 28.
    EXPECT_EQ(RowH(a), (textRow + 12));
    EXPECT_EQ(other->NodeRowHeight(b), textRow + 12);
    // The two widths follow different rules: the image column keeps its 24 + 3 even while the list
    // is empty, but the state image takes room only when its index exists in the list.
    EXPECT_EQ(tree->NodeImageWidth(a), 24 + 3);
    EXPECT_EQ(tree->NodeStateImageWidth(a), 0);
    add(clGreen);
    Paint();
    TNodeRects r;
    tree->GetNodeDispInfo(a, r);
    // Left + 12 is the middle of the 24 pixel image and the y is the middle of the row, well away
    // from the image's edges.
    EXPECT_EQ(PixelOf(W(), r[npImage].Left + 12, (r[npImage].Top + r[npImage].Bottom) / 2),
              ColorToRGB(clGreen));
    // A tree freed before the list leaves nothing behind in it; the list freed then empties
    // both slots of the tree that is left.
    other->Free();
    // This change notifies the list's users again, and would reach the freed tree if that one had
    // not taken itself off the list.
    add(clBlue);
    images->Free();
    EXPECT_EQ(tree->GetImages(), nullptr);
    EXPECT_EQ(tree->GetStateImages(), nullptr);
    // With both slots empty nothing but the text sets the height, so the row must be measured
    // again and shrink back.
    EXPECT_EQ(RowH(a), textRow);
    Paint();
}

TEST_F(TreeCore, RowPartsFollowIndentAndShowRoot)
{
    auto* a = Add(nullptr, "alpha");
    auto* b = Add(a, "beta");
    a->Expand(false);
    TNodeRects ra, rb;
    tree->GetNodeDispInfo(a, ra);
    tree->GetNodeDispInfo(b, rb);
    const int dl = tree->GetDrawRect().Left;  // inside the border
    EXPECT_EQ(dl, 2);
    // With the border 2 wide and the indent 19, the button cell of the top node runs from 2 to 21,
    // and its child's cell starts at 21, where the child's line part ends.
    EXPECT_EQ(ra[npButton].Left, dl);
    EXPECT_EQ(ra[npButton].Width(), 19);
    EXPECT_EQ(rb[npButton].Left, dl + 19);
    EXPECT_EQ(rb[npLines].Right, dl + 19);
    // Right and bottom edges are exclusive, so rows that touch share the same number.
    EXPECT_EQ(rb[npText].Top, ra[npText].Bottom);
    const int h = RowH(a);
    EXPECT_EQ(h % 2, 0);
    EXPECT_GE(h, 4);
    // Without the root column each level moves left by one indent: the text of the top node now
    // starts at 2, its child's button at 2 and the child's text at 21.
    tree->SetShowRoot(false);
    tree->GetNodeDispInfo(a, ra);
    tree->GetNodeDispInfo(b, rb);
    EXPECT_EQ(ra[npButton].Width(), 0);
    EXPECT_EQ(ra[npText].Left, dl);
    EXPECT_EQ(rb[npButton].Left, dl);
    EXPECT_EQ(rb[npText].Left, dl + 19);
    tree->SetBorderStyle(bsNone);
    tree->GetNodeDispInfo(a, ra);
    // Without a border the draw rectangle starts at 0, and the top node's text with it.
    EXPECT_EQ(ra[npText].Left, 0);
}

TEST_F(TreeCore, ButtonAndSymbolSizesFollowTheIndent)
{
    // clang-format off
    const struct { int indent, button; } cases[] = {{5, 3}, {10, 5}, {15, 7}, {19, 9}};
    // clang-format on
    auto* a = Add(nullptr, "a");
    // The child gives the node something to expand, and so a reason for a button.
    Add(a, "b");
    for (auto c : cases) {
        tree->SetIndent(c.indent);
        TNodeRects r;
        tree->GetNodeDispInfo(a, r);
        TRect br = tree->NodeButtonRect(a, r[npButton]);
        // The button grows with the indent but keeps an odd width, which leaves it a middle pixel.
        // An indent of 10 gives 5 and an indent of 19 gives 9.
        EXPECT_EQ(br.Width(), c.button) << c.indent;
    }
    // The symbol inside the button is odd as well, so it can be centred in an odd box: 5 in 9
    // leaves 2 on each side, 1 in 3 leaves 1.
    EXPECT_EQ(TZcCustomTreeView::SymbolRect(Rect(0, 0, 9, 9)).Width(), 5);
    EXPECT_EQ(TZcCustomTreeView::SymbolRect(Rect(0, 0, 5, 5)).Width(), 3);
    EXPECT_EQ(TZcCustomTreeView::SymbolRect(Rect(0, 0, 3, 3)).Width(), 1);
}

TEST_F(TreeCore, LastNodeAsTopItemKeepsThePageFull)
{
    auto n = Flat(40);
    const int h = RowH(n[0]);
    // Integer division drops a partly shown row, so this is the number of whole rows on a page.
    const int fit = tree->GetDrawRect().Height() / h;
    tree->SetTopItem(n[39]);
    tree->Widget()->repaint();
    SaveScreenshot(tree, "TZcTree_scrolled_to_end");
    // Node 39 at the top would leave the page almost empty, so the view stops where the last node
    // is the last whole row. If 10 rows fit, the top item is node 30 and nodes 30 to 39 are shown.
    EXPECT_EQ(tree->GetTopItem(), n[40 - fit]);
    EXPECT_EQ(tree->GetTopIndex(), 40 - fit);
    tree->SetTopItem(n[5]);
    // Enough rows follow node 5 to fill the page, so here the request is taken as it is.
    EXPECT_EQ(tree->GetTopItem(), n[5]);
    EXPECT_EQ(tree->GetTopIndex(), 5);
    EXPECT_TRUE(tree->VertScrollNeeded());
}

TEST_F(TreeCore, ShortTreeNeedsNoScrollBar)
{
    Flat(3);
    EXPECT_FALSE(tree->VertScrollNeeded());
    EXPECT_EQ(tree->GetTopItem(), Items()->GetFirstNode());
}

TEST_F(TreeCore, WheelScrollsAfterWholeNotches)
{
    auto n = Flat(60);
    QPoint c(40, 40);
    // Qt reports 120 units for one wheel notch. Each event brings 40, so after two the sum is 80
    // and nothing may move yet; the third completes the notch.
    for (int i = 0; i < 2; ++i) {
        QWheelEvent e(c, W()->mapToGlobal(c), QPoint(), QPoint(0, -40), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
        QApplication::sendEvent(W(), &e);
    }
    EXPECT_EQ(tree->GetTopItem(), n[0]);
    QWheelEvent e(c, W()->mapToGlobal(c), QPoint(), QPoint(0, -40), Qt::NoButton, Qt::NoModifier,
                  Qt::NoScrollPhase, false);
    QApplication::sendEvent(W(), &e);
    // One notch moves by the platform's line setting, so the expected node is looked up and not
    // written as a number.
    EXPECT_EQ(tree->GetTopItem(), n[size_t(QApplication::wheelScrollLines())]);
}

TEST_F(TreeCore, PagingAdvancesAtLeastOneNodeAndStopsAtTheEnds)
{
    auto n = Flat(30);
    const int fit = tree->GetDrawRect().Height() / RowH(n[0]);
    // The step is one less than the page: if 10 rows fit, node 0 leads to node 9, the last whole
    // row of a page that starts at node 0. Paging up from there returns to node 0.
    EXPECT_EQ(tree->PageDownItem(n[0]), n[size_t(fit - 1)]);
    EXPECT_EQ(tree->PageUpItem(n[size_t(fit - 1)]), n[0]);
    // At the last node the result is that node itself and not null, so callers can select it
    // without a test.
    EXPECT_EQ(tree->PageDownItem(n[29]), n[29]);
    // A row taller than the page still advances by one.
    tree->SetMultiLineNodes(true);
    std::string tall;
    for (int i = 0; i < 30; ++i) tall += "line\n";
    n[3]->SetText(tall);
    // Confirms that the case is real: if the row fitted the page, the next check would say nothing
    // about tall rows.
    EXPECT_GT(RowH(n[3]), tree->GetDrawRect().Height());
    EXPECT_EQ(tree->PageDownItem(n[3]), n[4]);
}

TEST_F(TreeCore, MakeVisibleScrollsTheNodeToTheBottomEdge)
{
    auto n = Flat(50);
    n[30]->MakeVisible();
    EXPECT_TRUE(tree->InTreeViewVert(n[30]));
    TRect r = tree->DisplayRect(n[30], true);
    EXPECT_LE(r.Bottom, tree->GetDrawRect().Bottom);
    // Together with the line above this pins the node to the bottom edge: its row is inside, but
    // another of the same height would not fit below. With an area ending at 100 and rows of 16,
    // the bottom lies between 85 and 100.
    EXPECT_GT(r.Bottom + RowH(n[30]), tree->GetDrawRect().Bottom);
    n[2]->MakeVisible();
    // A node above the page is approached from the other side, so it becomes the top row and not
    // the bottom one.
    EXPECT_EQ(tree->GetTopItem(), n[2]);
}

TEST_F(TreeCore, WideTreeGetsAHorizontalRange)
{
    auto* a = Add(nullptr, std::string(200, 'W'));
    EXPECT_TRUE(tree->HorzScrollNeeded());
    EXPECT_EQ(tree->GetMaxWidth(), tree->NodeWidth(a));
    tree->ProcessHScroll(50);
    EXPECT_EQ(tree->GetHorzScrollPos(), 50);
    // The text normally starts one indent inside the draw rectangle. Scrolled by 50 with a 2 pixel
    // border it starts at 2 + 19 - 50 = -29.
    EXPECT_EQ(tree->DisplayRect(a, true).Left, tree->GetDrawRect().Left + 19 - 50);
    a->SetText("short");
    EXPECT_FALSE(tree->HorzScrollNeeded());
    // The position has to return to 0 with the range, or the short text would stay shifted out of
    // view with no bar to bring it back.
    EXPECT_EQ(tree->GetHorzScrollPos(), 0);
}

TEST_F(TreeCore, WidestNodeCacheFollowsExpandCollapseAndDelete)
{
    auto* a = Add(nullptr, "a");
    auto* wide = Add(a, std::string(60, 'x'));
    Add(nullptr, "b");
    // Taken while the long child is still hidden under its collapsed parent, so it covers shown
    // rows only.
    const int narrow = tree->GetMaxWidth();
    a->Expand(false);
    EXPECT_EQ(tree->GetMaxWidth(), tree->NodeWidth(wide));
    a->Collapse(false);
    EXPECT_EQ(tree->GetMaxWidth(), narrow);
    a->Expand(false);
    // The widest node is deleted while it is shown, so the cached width must be found again among
    // the rows that remain.
    wide->Delete();
    EXPECT_EQ(tree->GetMaxWidth(), narrow);
}

// A multi-line node whose text or font grows pushes the rows under it down: they are painted
// again at their new place, not left where they were.
TEST_F(TreeCore, AMultiLineNodeThatGrowsRepaintsTheRowsUnderIt)
{
    tree->SetMultiLineNodes(true);
    auto n = Flat(4);
    Paint();
    // Collects the areas of the widget's paint events. Returning false lets each event go on to
    // the widget, which still paints as usual.
    struct Recorder : QObject {
        QRegion painted;
        bool eventFilter(QObject*, QEvent* e) override
        {
            if (e->type() == QEvent::Paint) painted += static_cast<QPaintEvent*>(e)->region();
            return false;
        }
    } recorder;
    W()->installEventFilter(&recorder);
    const struct {
        const char* what;
        std::function<void()> grow;
    } cases[] = {
        {"text", [&] { n[1]->SetText("one\ntwo\nthree"); }},
        {"font",
         [&] {
             // A copy of the tree's font at twice the size, so that size is the only thing that
             // differs.
             TFont big;
             big.Assign(tree->GetFont());
             big.SetSize(big.GetSize() * 2);
             n[1]->SetFont(&big);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const int before = tree->DisplayRect(n[2], true).Top;
        // Emptied for each case, so that painting from the case before cannot satisfy this one.
        recorder.painted = QRegion();
        c.grow();
        // Qt queues and merges repaint requests, so the recorder sees nothing until the events are
        // processed.
        QApplication::processEvents();
        const TRect moved = tree->DisplayRect(n[2], true);
        EXPECT_GT(moved.Top, before);
        EXPECT_TRUE(recorder.painted.contains(QRect(moved.Left, moved.Top, moved.Width(), moved.Height())));
    }
    W()->removeEventFilter(&recorder);
}

// Popup shows the tree in the sizeable popup under its parent: Esc cancels, Enter in the
// focused tree accepts, and the tree comes back to its place either way.
TEST_F(TreeCore, PopupShowsTheTreeAndGivesItBack)
{
    auto n = Flat(3);
    tree->SetSelected(n[1]);
    const TRect before = tree->BoundsRect();
    for (auto [key, accepted] : {std::pair{Qt::Key_Escape, false}, {Qt::Key_Return, true}}) {
        SCOPED_TRACE(accepted ? "Enter" : "Esc");
        bool shown = false;
        // Popup returns only when the popup has closed, so the key has to come from a timer that
        // fires while the call is still running.
        QTimer poll;
        poll.setInterval(10);
        // The key is copied by an init-capture because C++17 does not let a lambda capture a
        // structured binding directly.
        QObject::connect(&poll, &QTimer::timeout, [&, key = key] {
            // Up when the tree shows in a window of its own, the popup.
            QWidget* popup = W()->window();
            if (popup == form->Widget() || !W()->isVisible()) return;
            // Stopped before the key is sent, so no later tick can press it again.
            poll.stop();
            shown = true;
            SaveScreenshot(popup, "TZcTree_popup");
            QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : W(), key);
        });
        poll.start();
        EXPECT_EQ(tree->Popup(10, 10), accepted);
        // Without this, a Popup that returned false at once would pass for a cancelled one.
        EXPECT_TRUE(shown);
        EXPECT_EQ(tree->GetParent(), form);
        EXPECT_EQ(tree->BoundsRect(), before);
        EXPECT_EQ(tree->GetSelected(), n[1]);
    }
}

TEST_F(TreeCore, LineBreakingKeepsAtLeastOneCharacterPerLine)
{
    TCanvas* c = tree->GetTreeCanvas();
    c->SetFont(tree->GetFont());
    // No letter fits in one pixel, yet each line must take one, or the breaking would never
    // advance: "abc" becomes "a", "b" and "c".
    auto lines = BreakTextLines(c, "abc", 1, true);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0], "a");
    // The limit falls inside "two", so the break goes back to the space, which stays on the first
    // line. The CR LF pair counts as one line end, giving three lines and not four.
    lines = BreakTextLines(c, "one two\r\nthree", c->TextWidth("one tw"), true);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0], "one ");
    EXPECT_EQ(lines[1], "two");
    EXPECT_EQ(lines[2], "three");
    // With the last argument false, a line end in the text still splits it, though the limit is
    // far wider than the text.
    EXPECT_EQ(BreakTextLines(c, "a\nb", 1000, false).size(), 2u);
}

TEST_F(TreeCore, HugeTextsAndManySiblingsAndDeepChainsWork)
{
    Items()->BeginUpdate();
    auto* big = Add(nullptr, std::string(100000, 'q'));
    for (int i = 0; i < 100000; ++i) Add(nullptr, "s");
    TZcTreeNode* p = nullptr;
    // Each node becomes the parent of the next, a chain 10000 levels deep. Code that recursed once
    // per level would risk running out of stack here.
    for (int i = 0; i < 10000; ++i) p = Add(p, "d");
    Items()->EndUpdate();
    tree->FullExpand();
    // The chain alone passes this bound: 10000 levels at an indent of 19 come to about 190000
    // pixels.
    EXPECT_GT(tree->GetMaxWidth(), 10000);
    p->MakeVisible();
    EXPECT_TRUE(tree->InTreeViewVert(p));
    tree->SetTopItem(big);
    Paint();
    Items()->Clear();
    EXPECT_EQ(Items()->GetCount(), 0);
}

TEST_F(TreeCore, ComponentStreamKeepsPropertiesAndNodes)
{
    tree->SetIndent(23);
    tree->SetShowLines(false);
    tree->SetRowSelectType(rtFull);
    auto* a = Add(nullptr, "stored");
    Add(a, "child");
    TMemoryStream ms;
    ms.WriteComponent(tree);
    // Writing leaves the position at the end of the stream, so it is set back before reading.
    ms.SetPosition(0);
    TZcTree copy(nullptr);
    ms.ReadComponent(&copy);
    // 23 is not the default of 19, so the value can only have come through the stream.
    EXPECT_EQ(copy.GetIndent(), 23);
    EXPECT_FALSE(copy.GetShowLines());
    EXPECT_EQ(copy.GetRowSelectType(), rtFull);
    ASSERT_EQ(copy.Items()->GetCount(), 2);
    EXPECT_EQ(copy.Items()->GetFirstNode()->GetText(), "stored");
    EXPECT_EQ(copy.Items()->GetFirstNode()->GetFirstChild()->GetText(), "child");
}

TEST_F(TreeCore, ToolTipShowsAClippedText)
{
    auto* a = Add(nullptr, "short");
    std::string longText(80, 'T');
    longText.append(" the end");
    auto* b = Add(nullptr, longText);
    TZcTreeToolTip* tip = tree->GetToolTip();
    ASSERT_TRUE(tip);
    if (!tip->HandleAllocated()) GTEST_SKIP() << "no tooltip window here";
    tip->SetNode(a);
    EXPECT_EQ(tip->GetNode(), nullptr);  // wholly visible: no tip
    tip->SetNode(b);
    EXPECT_EQ(tip->GetNode(), b);
    EXPECT_EQ(tip->TipText(), b->GetText());
    // The tip has to show the whole text, which is why it may be wider than the tree that clips
    // it.
    EXPECT_GT(tip->TipRect().Width(), tree->GetDrawRect().Width());
    SaveScreenshot(tip->Window(), "TZcTree_tooltip");
    // A click on the tip is a click on the node under it.
    QWidget* tw = tip->Window()->Widget();
    QTest::mouseClick(tw, Qt::LeftButton, Qt::NoModifier, QPoint(20, tw->height() / 2));
    QApplication::processEvents();
    EXPECT_EQ(tree->GetSelected(), b);
    tip->SetNode(nullptr);
    tip->SetNode(b);
    b->Delete();
    // The tip keeps a pointer to its node, so deleting the node has to clear it before anything
    // reads it.
    EXPECT_EQ(tip->GetNode(), nullptr);
    // A hidden tree leaves no tip window behind.
    tree->Hide();
    EXPECT_FALSE(tip->HandleAllocated());
    tree->Show();
    EXPECT_TRUE(tip->HandleAllocated());
}

TEST_F(TreeCore, FlatScrollBarsChosenBeforeTheWindowExistAppearWithTheBars)
{
    auto* t = new TZcTree(form);
    // The style is set with no scroll bar to apply it to, so it must be kept and applied later.
    t->SetScrollBarsStyle(ssFlat);  // no window yet
    t->SetParent(form);
    t->SetBounds(0, 0, 200, 120);
    // A hundred rows in a height of 120 force the vertical bar to appear.
    for (int i = 0; i < 100; ++i) t->Items()->AddChild(nullptr, "row " + std::to_string(i));
    QApplication::processEvents();
    QScrollBar* bar = nullptr;
    for (QObject* o : t->Widget()->children())
        if (auto* sb = qobject_cast<QScrollBar*>(o); sb && sb->isVisible()) bar = sb;
    ASSERT_TRUE(bar);
    EXPECT_NE(bar->style(), QApplication::style());
    // A flat box in the button colours: the slider's frame and face.
    QStyleOptionSlider o;
    // The style computes the slider from range, value and page step, so the option has to carry
    // the bar's real numbers or the rectangle would belong to another bar.
    o.initFrom(bar);
    o.orientation = bar->orientation();
    o.minimum = bar->minimum();
    o.maximum = bar->maximum();
    o.sliderPosition = o.sliderValue = bar->value();
    o.pageStep = bar->pageStep();
    o.singleStep = bar->singleStep();
    const QRect s = bar->style()->subControlRect(QStyle::CC_ScrollBar, &o, QStyle::SC_ScrollBarSlider, bar);
    ASSERT_TRUE(s.isValid());
    SaveScreenshot(t, "TZcTree_flat_scroll_bar");
    // The leftmost column of the slider is its frame and the centre its face, so two pixels tell
    // both colours.
    EXPECT_EQ(PixelOf(bar, s.left(), s.center().y()), ColorToRGB(clBtnShadow));
    EXPECT_EQ(PixelOf(bar, s.center().x(), s.center().y()), ColorToRGB(clBtnFace));
    t->SetScrollBarsStyle(ssHotTrack);
    // Qt repaints a widget when the mouse enters or leaves it only with this attribute, which hot
    // tracking depends on.
    EXPECT_TRUE(bar->testAttribute(Qt::WA_Hover));
    t->SetScrollBarsStyle(ssRegular);
    EXPECT_EQ(bar->style(), QApplication::style());
}

// With both scroll bars shown, what the window shows between the rows and the bars is the
// frame, and the corner where the bars meet is painted too: nothing is left unpainted.
TEST_F(TreeCore, FrameAndCornerBesideTheScrollBarsArePainted)
{
    Flat(40);
    Add(nullptr, std::string(80, 'W'));
    ASSERT_TRUE(tree->VertScrollNeeded());
    ASSERT_TRUE(tree->HorzScrollNeeded());
    // Reads what is on the screen, because rendering the widget afresh would not show a spot that
    // was left unpainted.
    const QImage shown = ShownOnScreen(W());
    if (shown.isNull()) GTEST_SKIP() << "the window system's picture cannot be read here";
    SaveScreenshot(tree, "TZcTree_both_scroll_bars");
    const TRect rows = tree->GetClientRect();
    const int barLeft = W()->width() - ScrollBarExtent(), barTop = W()->height() - ScrollBarExtent();
    auto at = [&](int X, int Y) {
        return TColor(RGB(qRed(shown.pixel(X, Y)), qGreen(shown.pixel(X, Y)), qBlue(shown.pixel(X, Y))));
    };
    // The two frame lines right of the rows and below them.
    ASSERT_EQ(rows.Right + 2, barLeft);
    EXPECT_EQ(at(barLeft - 2, 40), ColorToRGB(cl3DLight));
    EXPECT_EQ(at(barLeft - 1, 40), ColorToRGB(clBtnHighlight));
    ASSERT_EQ(rows.Bottom + 2, barTop);
    EXPECT_EQ(at(40, barTop - 2), ColorToRGB(cl3DLight));
    EXPECT_EQ(at(40, barTop - 1), ColorToRGB(clBtnHighlight));
    // Three pixels past the start of both bars, so the point is in the corner square and on
    // neither bar.
    EXPECT_EQ(at(barLeft + 3, barTop + 3), ColorToRGB(clBtnFace));
}

TEST_F(TreeCore, NodeFontColourRepaintsItsTextAndStyleMeasuresItAgain)
{
    const std::vector<TZcTreeNode*> n = Flat(3);
    Paint();
    const TRect plain = tree->DisplayRect(n[1], true);
    // Looks for at least one pixel of pure red. Smoothed glyph edges are blends and do not count,
    // but one solid stroke is enough.
    auto redIn = [&](const TRect& R) {
        const QImage img = W()->grab().toImage();
        for (int y = R.Top; y < R.Bottom; ++y)
            for (int x = R.Left; x < R.Right; ++x)
                if (QColor(img.pixel(x, y)) == QColor(Qt::red)) return true;
        return false;
    };
    n[1]->SetFontColor(clRed);
    // Giving the node a colour gives it a font of its own, so it no longer follows the tree's
    // font.
    EXPECT_FALSE(n[1]->GetParentFont());
    EXPECT_EQ(static_cast<TFont*>(n[1]->GetFont())->GetColor(), clRed);
    // Only the colour changed: the text keeps its width, and no other node took the colour.
    EXPECT_EQ(tree->DisplayRect(n[1], true).Width(), plain.Width());
    Paint();
    SaveScreenshot(W(), "TZcTree_node_font_colour");
    EXPECT_TRUE(redIn(tree->DisplayRect(n[1], true)));
    EXPECT_FALSE(redIn(tree->DisplayRect(n[0], true)));
    EXPECT_TRUE(n[0]->GetParentFont());
    // Bold is wider: the width is measured again, and the colour stays.
    n[1]->SetFontStyle(fsBold);
    EXPECT_GT(tree->DisplayRect(n[1], true).Width(), plain.Width());
    EXPECT_EQ(static_cast<TFont*>(n[1]->GetFont())->GetColor(), clRed);
    Paint();
    EXPECT_TRUE(redIn(tree->DisplayRect(n[1], true)));
}

TEST_F(TreeCore, TheNodesAskTheViewWhatIsShownWhere)
{
    const std::vector<TZcTreeNode*> n = Flat(40);
    Paint();
    const int h = RowH(n[0]);
    EXPECT_EQ(Items()->GetFirstVisibleInTreeView(), n[0]);
    // Scrolled: the node at the top of the view, not the first node.
    tree->SetTopItem(n[10]);
    Paint();
    EXPECT_EQ(Items()->GetFirstVisibleInTreeView(), n[10]);
    // The first row reaching into a band; a band half way into a row counts that row.
    const TRect dr = tree->GetDrawRect();
    EXPECT_EQ(Items()->GetFirstVisibleRect(dr), n[10]);
    // With node 10 on top, the band from 3 to 4 row heights is the row of node 13. With rows of 16
    // that is 48 to 64, and a band starting at 56 still cuts node 13.
    EXPECT_EQ(Items()->GetFirstVisibleRect(Rect(0, dr.Top + 3 * h, 50, dr.Top + 4 * h)), n[13]);
    EXPECT_EQ(Items()->GetFirstVisibleRect(Rect(0, dr.Top + 3 * h + h / 2, 50, dr.Top + 5 * h)), n[13]);
    EXPECT_EQ(n[13]->GetNextVisibleRect(Rect(0, dr.Top + 3 * h, 50, dr.Top + 5 * h)), n[14]);
    // The band ends at 5 row heights, exactly where node 15 begins. The bottom edge is exclusive,
    // so the search ends with null.
    EXPECT_EQ(n[14]->GetNextVisibleRect(Rect(0, dr.Top + 3 * h, 50, dr.Top + 5 * h)), nullptr);
    // Below the last row nothing is found.
    tree->SetTopItem(n[39]);
    Paint();
    // The last node closes the page, and the height left over under it is less than a row. The 2
    // pixel band has to lie in that rest for nothing to be found.
    EXPECT_EQ(Items()->GetFirstVisibleRect(Rect(0, dr.Bottom - 2, 50, dr.Bottom)), nullptr);
    // The hit test through the nodes is the view's.
    TZcHitInfo viaNodes;
    const TZcTreeNode* top = tree->GetTopItem();
    const QPoint p = TextPoint(const_cast<TZcTreeNode*>(top));
    Items()->GetHitTest(p.x(), p.y(), viaNodes);
    EXPECT_EQ(viaNodes.Node, top);
    EXPECT_EQ(viaNodes.HitTests, tree->GetHitTestAt(p.x(), p.y()).HitTests);
    // Two empty results would also be equal, so the label bit shows that the point really hit
    // something.
    EXPECT_TRUE(viaNodes.HitTests & HitBit(dhtOnLabel));
}

TEST_F(TreeCore, CollapsingAboveTheTopItemPutsTheShownAncestorAtTheTop)
{
    TZcTreeNode* parent = Add(nullptr, "parent");
    std::vector<TZcTreeNode*> kids;
    for (int i = 0; i < 30; ++i) kids.push_back(Add(parent, "kid" + std::to_string(i)));
    Add(nullptr, "after");
    parent->Expand(false);
    // The parent is row 0, so kid 20 is row 21. After the collapse only two rows are shown and
    // that index no longer exists.
    tree->SetTopItem(kids[20]);
    Paint();
    ASSERT_EQ(tree->GetTopItem(), kids[20]);
    parent->Collapse(false);
    Paint();
    EXPECT_EQ(tree->GetTopItem(), parent);
    EXPECT_EQ(Items()->GetFirstVisibleInTreeView(), parent);
}
