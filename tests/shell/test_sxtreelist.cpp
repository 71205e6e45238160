// The tree and list view bases: the custom-draw wrapper's answers, items painted with a
// handler's font and colours, lazy expansion, context menus from mouse and keyboard, in-place
// editing, sorting that keeps the selection, view styles and the sort header's glyph.
#include "shell/sxtreelist.h"

#include "platform/visual/forms.h"
#include "platform/visual/keys.h"
#include "platform/visual/menus.h"
#include "platform/visual/screenshot.h"
#include "tests/visual_app.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QHeaderView>
#include <QLineEdit>
#include <QTreeView>

#include <algorithm>
#include <memory>
#include <set>

namespace {

// A popup menu that records where it was asked to pop up instead of showing itself.
struct RecordingMenu : TPopupMenu {
    using TPopupMenu::TPopupMenu;
    std::vector<TPoint> shown;
    // Nothing opens, so a test goes straight on after the key or click. The point is kept as
    // passed, in screen coordinates.
    void Popup(int X, int Y) override { shown.push_back(TPoint{X, Y}); }
};

// Solid squares of the given colours, one image each.
std::unique_ptr<TImageList> SquareImages(std::initializer_list<TColor> Colors, int Size = 16)
{
    // The caller owns the list and gives the control a plain pointer, so the tests hold it in a
    // local variable while the control paints.
    auto list = std::make_unique<TImageList>(nullptr);
    list->SetWidth(Size);
    list->SetHeight(Size);
    for (TColor c : Colors) {
        TBitmap b;
        b.SetSize(Size, Size);
        b.GetCanvas()->GetBrush()->SetColor(c);
        b.GetCanvas()->FillRect(Rect(0, 0, Size, Size));
        list->Add(&b, nullptr);
    }
    return list;
}

// Tells whether any pixel of the rectangle has exactly this colour; blended edge pixels do not
// count. The rectangle is clipped to the image, so one lying wholly outside gives false, and a
// false answer alone does not prove that the area was painted.
bool HasColor(const QImage& img, const QRect& r, TColor c)
{
    // TColor and QRgb order their channels differently, so the value is rebuilt channel by
    // channel. The comparison masks out alpha.
    const QRgb want = qRgb(GetRValue(c), GetGValue(c), GetBValue(c));
    for (int y = std::max(0, r.top()); y <= std::min(img.height() - 1, r.bottom()); ++y)
        for (int x = std::max(0, r.left()); x <= std::min(img.width() - 1, r.right()); ++x)
            if ((img.pixel(x, y) & 0xFFFFFF) == (want & 0xFFFFFF)) return true;
    return false;
}

// Event targets shared by the tests. The draw functions are called without a check, and an empty
// std::function throws, so a test must fill treeDraw or listDraw before its event can fire. They
// are looked up at each call, so a test may replace them after attaching the event.
struct Handlers : TObject {
    std::function<void(TSxCustomDraw*, TSxTreeNode*)> treeDraw;
    std::function<void(TSxCustomDraw*, TSxListItem*)> listDraw;
    void TreeDraw(TObject*, TSxCustomDraw* cd, TSxTreeNode* n) { treeDraw(cd, n); }
    void ListDraw(TObject*, TSxCustomDraw* cd, TSxListItem* i) { listDraw(cd, i); }
    std::vector<std::pair<TSxTreeNode*, TPoint>> nodeMenus;
    TPopupMenu* replaceWith = nullptr;
    bool clearMenu = false;
    // Logs the node and the proposed point, then may change the menu through the reference.
    // Clearing is applied last, so it wins over a replacement. With neither set, the control's own
    // menu stays.
    void NodeMenu(TObject*, TSxTreeNode* n, TPoint& p, TPopupMenu*& m)
    {
        nodeMenus.emplace_back(n, p);
        if (replaceWith) m = replaceWith;
        if (clearMenu) m = nullptr;
    }
    std::vector<std::pair<TSxListItem*, TPoint>> itemMenus;
    void ItemMenu(TObject*, TSxListItem* i, TPoint& p, TPopupMenu*& m)
    {
        itemMenus.emplace_back(i, p);
        if (clearMenu) m = nullptr;
    }
    int expanding = 0;
    std::function<void(TSxTreeNode*)> fill;
    // Leaves the permission flag as it came and only counts the call and lets the test add
    // children. Whether the node opens is then decided by the children it has.
    void Expanding(TObject*, TSxTreeNode* n, bool&)
    {
        ++expanding;
        if (fill) fill(n);
    }
    std::vector<std::string> edited;
    // Records the text without altering it, so the typed caption is the one that is stored.
    void Edited(TObject*, TSxTreeNode*, std::string& s) { edited.push_back(s); }
    std::vector<int> clicks;
    void ColumnClick(TObject*, int c) { clicks.push_back(c); }
};

struct TreeListTest : VisualTest {
    std::unique_ptr<TForm> form;
    Handlers h;
    void SetUp() override
    {
        VisualTest::SetUp();
        form = std::make_unique<TForm>(nullptr);
        form->SetBounds(40, 40, 360, 260);
    }
    void Show(TWinControl* focus)
    {
        form->Show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(form->Widget()));
        // Focus is set once the window is exposed, so that it is on screen when it takes the
        // focus. Processing events afterwards lets focus and first paint finish before a test
        // sends keys.
        focus->SetFocus();
        QApplication::processEvents();
    }
    TSxCustomTreeView* MakeTree()
    {
        // Owned by the form, like the list below, so tests need not delete it.
        auto* t = new TSxTreeView(form.get());
        t->SetName("Tree");
        t->SetParent(form.get());
        t->SetBounds(0, 0, 360, 260);
        return t;
    }
    TSxCustomListView* MakeList(TSxViewStyle Style)
    {
        auto* l = new TSxListView(form.get());
        l->SetName("List");
        l->SetParent(form.get());
        l->SetBounds(0, 0, 360, 260);
        l->SetViewStyle(Style);
        return l;
    }
};

// ---- the wrapper's answers ------------------------------------------------------------------

TEST_F(TreeListTest, CustomDrawAnswersPerStageAndVariant)
{
    auto* tree = MakeTree();
    auto* list = MakeList(vsReport);
    tree->AddChild(nullptr, "a");
    list->AddItem("a");
    TSxNMCustomDraw rec;
    rec.Font = tree->GetFont()->GetHandle();

    // Without events: the tree asks for nothing, the list always asks for item notifications.
    rec.DrawStage = CDDS_PREPAINT;
    EXPECT_EQ(tree->CustomDrawNotify(rec), CDRF_DODEFAULT);
    EXPECT_EQ(list->CustomDrawNotify(rec), CDRF_NOTIFYITEMDRAW);

    // One handler and the result expected from each variant, so that a difference between tree and
    // list shows within a single row.
    struct Case {
        const char* what;
        std::function<void(TSxCustomDraw*)> handler;
        LRESULT tree, list;
    };
    const TColor red = RGB(255, 0, 0);
    const Case cases[] = {
        {"skip default only", [](TSxCustomDraw* cd) { cd->SkipDefault = true; }, CDRF_SKIPDEFAULT,
         CDRF_SKIPDEFAULT},
        {"colour of the same face: no new font", [&](TSxCustomDraw* cd) { cd->GetFont()->SetColor(red); },
         CDRF_DODEFAULT, CDRF_DODEFAULT},
        {"another face: new font", [](TSxCustomDraw* cd) { cd->GetFont()->SetStyle(fsBold); }, CDRF_NEWFONT,
         CDRF_NEWFONT},
        // A written result stands in a tree and is replaced in a list.
        {"written result", [](TSxCustomDraw* cd) { cd->SetResult(CDRF_NOTIFYPOSTPAINT); },
         CDRF_NOTIFYPOSTPAINT, CDRF_DODEFAULT},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (bool isTree : {true, false}) {
            // A new record for every run, so that a colour or font written by one handler cannot
            // affect the next.
            TSxNMCustomDraw r;
            r.DrawStage = CDDS_ITEMPREPAINT;
            r.TextColor = clBlack;
            // The record carries the control's current font. Against it, a bold style answers with
            // CDRF_NEWFONT, while a mere colour change does not count as another font.
            r.Font = tree->GetFont()->GetHandle();
            LRESULT result = CDRF_NOTIFYITEMDRAW;  // left over: Apply clears it
            std::unique_ptr<TSxCustomDraw> cd;
            if (isTree)
                cd = std::make_unique<TSxTvCustomDraw>(&r, &result, tree->GetFont());
            else
                cd = std::make_unique<TSxLvCustomDraw>(&r, &result, tree->GetFont());
            c.handler(cd.get());
            // The handler only changes the wrapper's objects; Apply then turns those changes into
            // the result and the record's fields.
            cd->Apply();
            EXPECT_EQ(result, isTree ? c.tree : c.list) << (isTree ? "tree" : "list");
        }
    }
    h.treeDraw = [](TSxCustomDraw*, TSxTreeNode*) {};
    tree->OnSxCustomDraw = TSxTvCustomDrawEvent(&h, &Handlers::TreeDraw);
    // The colour change reached the record.
    h.treeDraw = [&](TSxCustomDraw* cd, TSxTreeNode*) { cd->GetFont()->SetColor(red); };
    rec.DrawStage = CDDS_ITEMPREPAINT;
    // The item stage identifies its node by the pointer stored in ItemSpec, so a real node must be
    // put there before the call.
    rec.ItemSpec = uintptr_t(tree->TopItem(0));
    tree->CustomDrawNotify(rec);
    EXPECT_EQ(rec.TextColor, red);
    // With an event, the tree's pre-paint stage asks for the items.
    rec.DrawStage = CDDS_PREPAINT;
    EXPECT_EQ(tree->CustomDrawNotify(rec), CDRF_NOTIFYITEMDRAW);
}

TEST_F(TreeListTest, TreePaintsItemsWithTheHandlersColoursAndSkips)
{
    auto* tree = MakeTree();
    auto images = SquareImages({RGB(0, 0, 200)});
    tree->SetImages(images.get());
    // Every node gets the blue image, so a row without blue is one whose drawing was skipped.
    for (const char* s : {"plain", "marked", "skipped"}) tree->AddChild(nullptr, s)->SetImageIndex(0);
    const TColor mark = RGB(250, 200, 0);
    h.treeDraw = [&](TSxCustomDraw* cd, TSxTreeNode* n) {
        if (n->GetText() == "marked") cd->GetBrush()->SetColor(mark);
        if (n->GetText() == "skipped") cd->SkipDefault = true;
    };
    tree->OnSxCustomDraw = TSxTvCustomDrawEvent(&h, &Handlers::TreeDraw);
    Show(tree);
    SaveScreenshot(tree, "TSxTreeView_customdraw");
    // Grabbing renders the widget into an image, so the handler's colours are read from real
    // painting and not from the record.
    const QImage img = tree->Widget()->grab().toImage();
    auto rowOf = [&](int i) {
        const TRect r = tree->TopItem(i)->DisplayRect(false);
        // TRect gives right and bottom edges, QRect wants width and height. The rectangle is
        // relative to the widget, as is the grabbed image, so no offset is needed.
        return QRect(r.Left, r.Top, r.Right - r.Left, r.Bottom - r.Top);
    };
    // The brush colour set for one node must not spill over to its neighbour.
    EXPECT_FALSE(HasColor(img, rowOf(0), mark));
    EXPECT_TRUE(HasColor(img, rowOf(1), mark));
    EXPECT_TRUE(HasColor(img, rowOf(1), RGB(0, 0, 200)));
    // A skipped item is not drawn at all: not even its icon.
    EXPECT_FALSE(HasColor(img, rowOf(2), RGB(0, 0, 200)));
}

// ---- the tree -------------------------------------------------------------------------------

TEST_F(TreeListTest, NodesFillWhenExpandedAndLoseAnEmptyButton)
{
    auto* tree = MakeTree();
    TSxTreeNode* full = tree->AddChild(nullptr, "full");
    TSxTreeNode* empty = tree->AddChild(nullptr, "empty");
    // Marks the node as expandable although it has no children yet, so that the Right key asks for
    // them through OnExpanding.
    full->SetHasChildren(true);
    empty->SetHasChildren(true);
    h.fill = [&](TSxTreeNode* n) {
        // The count check keeps a second expansion from adding the children again. Nothing is
        // added for "empty", which is the case tested further down.
        if (n->GetText() == "full" && n->Count() == 0)
            for (const char* s : {"x", "y"}) tree->AddChild(n, s);
    };
    tree->OnExpanding = TSxTvAllowEvent(&h, &Handlers::Expanding);
    tree->SetSelected(full);
    Show(tree);
    QTest::keyClick(tree->Widget(), Qt::Key_Right);
    EXPECT_TRUE(full->GetExpanded());
    EXPECT_EQ(full->Count(), 2);
    // The order is full, x, y, empty. The new children therefore push "empty" from absolute index
    // 1 to 3, and index 2 is "y".
    EXPECT_EQ(tree->NodeCount(), 4);
    EXPECT_EQ(empty->GetAbsoluteIndex(), 3);
    EXPECT_EQ(tree->GetNodeAt(2)->GetText(), "y");
    tree->SetSelected(empty);
    QTest::keyClick(tree->Widget(), Qt::Key_Right);
    EXPECT_FALSE(empty->GetExpanded());
    // The handler added nothing, so the expansion fails and the flag is dropped, which takes the
    // button away. The event count of 2 is one for each Right key.
    EXPECT_FALSE(empty->GetHasChildren());
    EXPECT_EQ(h.expanding, 2);
    // Left on a collapsed child goes to its parent.
    tree->SetSelected(full->Item(1));
    QTest::keyClick(tree->Widget(), Qt::Key_Left);
    EXPECT_EQ(tree->GetSelected(), full);
    SaveScreenshot(tree, "TSxTreeView_expanded");
}

TEST_F(TreeListTest, TreeContextMenusFromKeysAndMouse)
{
    auto* tree = MakeTree();
    RecordingMenu own(form.get());
    RecordingMenu other(form.get());
    tree->SetPopupMenu(&own);
    tree->OnNodeContextMenu = TSxTvOnNodeContextMenuEvent(&h, &Handlers::NodeMenu);
    TSxTreeNode* a = tree->AddChild(nullptr, "alpha");
    tree->AddChild(nullptr, "beta");
    Show(tree);

    // No selection: the control's menu at its top-left corner, no node event.
    tree->SetSelected(nullptr);
    QTest::keyClick(tree->Widget(), Qt::Key_Menu);
    ASSERT_EQ(own.shown.size(), 1u);
    // Popup receives screen coordinates, so the client corner is converted before comparing. The
    // node event further down reports client coordinates and is compared with DisplayRect
    // directly.
    EXPECT_EQ(own.shown[0], tree->ClientToScreen(TPoint{0, 0}));
    EXPECT_TRUE(h.nodeMenus.empty());

    // Shift+F10 on a selected node: the node's event at the centre of its caption.
    tree->SetSelected(a);
    QTest::keyClick(tree->Widget(), Qt::Key_F10, Qt::ShiftModifier);
    ASSERT_EQ(h.nodeMenus.size(), 1u);
    const TRect r = a->DisplayRect(true);
    EXPECT_EQ(h.nodeMenus[0].second, (TPoint{(r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2}));
    // The handler left the menu alone, so after the event the control's own menu pops up for the
    // second time.
    EXPECT_EQ(own.shown.size(), 2u);

    // A right click on a node: the handler's menu replaces the control's, once.
    h.replaceWith = &other;
    const TRect b = tree->TopItem(1)->DisplayRect(true);
    QWidget* vp = static_cast<QTreeView*>(tree->Widget())->viewport();
    // DisplayRect is relative to the whole widget, but the click goes to the viewport, so the
    // viewport's offset inside the widget is subtracted.
    const QPoint at = QPoint(b.Left + 3, (b.Top + b.Bottom) / 2) - vp->pos();
    QTest::mouseClick(vp, Qt::RightButton, {}, at);
    ASSERT_EQ(h.nodeMenus.size(), 2u);
    // The event names the node under the pointer, although the other node is the selected one.
    EXPECT_EQ(h.nodeMenus[1].first, tree->TopItem(1));
    EXPECT_EQ(other.shown.size(), 1u);
    EXPECT_EQ(own.shown.size(), 2u);
    EXPECT_FALSE(tree->MenuShown());
    // A handler that clears the menu suppresses it.
    h.replaceWith = nullptr;
    h.clearMenu = true;
    QTest::keyClick(tree->Widget(), Qt::Key_Menu);
    EXPECT_EQ(own.shown.size(), 2u);
    EXPECT_EQ(other.shown.size(), 1u);
}

TEST_F(TreeListTest, CaptionsEditInPlace)
{
    auto* tree = MakeTree();
    TSxTreeNode* n = tree->AddChild(nullptr, "old");
    tree->OnEdited = TSxTvEditedEvent(&h, &Handlers::Edited);
    Show(tree);
    ASSERT_TRUE(n->EditText());
    auto* editor = tree->Widget()->findChild<QLineEdit*>();
    ASSERT_NE(editor, nullptr);
    // Selecting the old text first makes the typed text replace it rather than add to it.
    editor->selectAll();
    QTest::keyClicks(editor, "new");
    SaveScreenshot(tree, "TSxTreeView_editing");
    QTest::keyClick(editor, Qt::Key_Return);
    // The editor may close only after further events, so the test waits for the state instead of
    // checking at once.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !tree->IsEditing(); }, 5000));
    EXPECT_EQ(n->GetText(), "new");
    EXPECT_EQ(h.edited, std::vector<std::string>{"new"});
    // Escape keeps the caption.
    ASSERT_TRUE(n->EditText());
    // Looked up again, because the editor of the finished edit need not be the one now open.
    editor = tree->Widget()->findChild<QLineEdit*>();
    QTest::keyClicks(editor, "zzz");
    QTest::keyClick(editor, Qt::Key_Escape);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !tree->IsEditing(); }, 5000));
    EXPECT_EQ(n->GetText(), "new");
    // A read-only tree refuses.
    tree->ReadOnly = true;
    EXPECT_FALSE(n->EditText());
}

TEST_F(TreeListTest, DestroyingTheTreeDeletesEveryNodeOnceChildrenFirst)
{
    auto* tree = MakeTree();
    TSxTreeNode* p = tree->AddChild(nullptr, "p");
    tree->AddChild(p, "c1");
    // The inner call returns c2, so g becomes its child. That gives the tree a second level, which
    // tells children-first order from a simple reverse.
    tree->AddChild(tree->AddChild(p, "c2"), "g");
    tree->AddChild(nullptr, "q");
    struct Log : TObject {
        std::vector<std::string> order;
        void Deletion(TObject*, TSxTreeNode* n) { order.push_back(n->GetText()); }
    } log;
    // The log lives on the stack outside the tree, so it can still be read after the tree is gone.
    // Reading the text in the handler requires the node to be intact when the event fires.
    tree->OnDeletion = TSxTvNodeEvent(&log, &Log::Deletion);
    Show(tree);
    delete tree;
    // Each node follows its whole subtree: c1, then g before c2, then p, and the root q last.
    EXPECT_EQ(log.order, (std::vector<std::string>{"c1", "g", "c2", "p", "q"}));
}

// ---- the list -------------------------------------------------------------------------------

TEST_F(TreeListTest, SortingKeepsSelectionAndFocus)
{
    auto* list = MakeList(vsReport);
    list->AddColumn("Name", 120);
    list->AddColumn("Size", 80, taRightJustify);
    for (const char* s : {"delta", "alpha", "charlie", "bravo"})
        list->AddItem(s)->SubItems = {std::to_string(strlen(s))};
    Show(list);
    // The items are held by pointer because sorting changes indexes but not the items: bravo moves
    // from 3 to 1 and charlie stays at 2.
    TSxListItem* c = list->Item(2);
    TSxListItem* b = list->Item(3);
    c->SetSelected(true);
    b->SetSelected(true);
    list->SetItemFocused(b);
    // The comparison is three-way: negative puts x first, positive puts y first, zero means equal.
    list->SortItems([](TSxListItem* x, TSxListItem* y) { return x->GetCaption().compare(y->GetCaption()); });
    EXPECT_EQ(list->Item(0)->GetCaption(), "alpha");
    EXPECT_EQ(list->IndexOf(b), 1);
    // The selection is returned in list order, b before c, not in the order in which the items
    // were selected.
    EXPECT_EQ(list->SelectedItems(), (std::vector<TSxListItem*>{b, c}));
    EXPECT_EQ(list->GetItemFocused(), b);
    // Deleting keeps the rest selected.
    list->DeleteItems([&](TSxListItem* i) { return i == c || i->GetCaption() == "alpha"; });
    EXPECT_EQ(list->ItemCount(), 2);
    EXPECT_EQ(list->SelectedItems(), std::vector<TSxListItem*>{b});
}

// In the small-icon and list styles every caption is shown whole, the long ones too.
TEST_F(TreeListTest, SmallIconsAndListShowWholeCaptions)
{
    auto* list = MakeList(vsList);
    auto small = SquareImages({RGB(0, 128, 0)});
    list->SetSmallImages(small.get());
    for (const char* caption : {"a", "a caption much longer than the first", "b.HTML", "c"})
        list->AddItem(caption)->ImageIndex = 0;
    Show(list);
    for (TSxViewStyle s : {vsList, vsSmallIcon}) {
        SCOPED_TRACE(int(s));
        list->SetViewStyle(s);
        // The widget is fetched again after each style change instead of being kept, and shown
        // before it is measured.
        list->Widget()->show();
        QApplication::processEvents();
        const QFontMetrics fm(list->Widget()->font());
        auto* view = static_cast<QAbstractItemView*>(list->Widget());
        for (int i = 0; i < list->ItemCount(); ++i) {
            const int width = view->visualRect(view->model()->index(i, 0)).width();
            // The row must hold the 16-pixel icon and the full text width. Gaps may add to that,
            // hence a lower bound.
            EXPECT_GE(width, 16 + fm.horizontalAdvance(QString::fromStdString(list->Item(i)->GetCaption())))
                << list->Item(i)->GetCaption();
        }
        SaveScreenshot(list, s == vsList ? "TSxListView_list_long" : "TSxListView_smallicon_long");
    }
    // Under large icons a long caption takes a second line; a short one does not.
    auto large = SquareImages({RGB(0, 128, 0)}, 32);
    list->SetLargeImages(large.get());
    list->SetViewStyle(vsIcon);
    list->Widget()->show();
    QApplication::processEvents();
    auto* view = static_cast<QAbstractItemView*>(list->Widget());
    const QImage img = list->Widget()->grab().toImage();
    const int line = QFontMetrics(list->Widget()->font()).height();
    // Counts dark pixels in the band where a second caption line would be. With a line height of
    // 15, the band starts 32 + 4 + 15 = 51 pixels below the cell's top. It must lie below the
    // icon, whose dark green would itself count as ink.
    auto secondLineInk = [&](int i) {
        // visualRect is relative to the viewport but the image shows the whole widget, so the
        // viewport's offset is added.
        const QRect cell = view->visualRect(view->model()->index(i, 0)).translated(view->viewport()->pos());
        const int top = cell.top() + 32 + 4 + line;
        int n = 0;
        for (int y = top; y < top + line && y < img.height(); ++y)
            for (int x = cell.left(); x <= cell.right() && x < img.width(); ++x)
                if (QColor(img.pixel(x, y)).lightness() < 100) ++n;
        return n;
    };
    EXPECT_GT(secondLineInk(1), 10);
    EXPECT_EQ(secondLineInk(0), 0);
    SaveScreenshot(list, "TSxListView_icon_long");
}

// A list that records whose image was asked for.
struct ImageCountingList : TSxListView {
    using TSxListView::TSxListView;
    // A set of indexes, so an item that asks repeatedly while painting counts once.
    std::set<int> asked;
    int GetItemImage(TSxListItem* Item) override
    {
        asked.insert(Item->GetIndex());
        return TSxListView::GetItemImage(Item);
    }
};

TEST_F(TreeListTest, ImagesAreResolvedOnlyForItemsThatArePainted)
{
    // Laying out sizes every item; an image may be costly to find, so only the painted ones ask.
    auto* list = new ImageCountingList(form.get());
    list->SetParent(form.get());
    list->SetBounds(0, 0, 360, 260);
    auto small = SquareImages({RGB(0, 128, 0)});
    list->SetSmallImages(small.get());
    // 3000 items are far more than 360 by 260 pixels can show, so an image request during layout
    // would bring in hidden items.
    for (int i = 0; i < 3000; ++i) list->AddItem("item " + std::to_string(i))->ImageIndex = 0;
    list->SetViewStyle(vsReport);
    Show(list);
    for (TSxViewStyle s : {vsList, vsSmallIcon}) {
        SCOPED_TRACE(int(s));
        // Cleared before the style changes, so that requests made by the new layout count as well
        // as those made by painting.
        list->asked.clear();
        list->SetViewStyle(s);
        list->Widget()->show();
        const QImage img = list->Widget()->grab().toImage();
        auto* view = static_cast<QAbstractItemView*>(list->Widget());
        const QRect seen = view->viewport()->rect();
        // Without this check the count of hidden items would also be zero if nothing had asked for
        // an image at all.
        ASSERT_FALSE(list->asked.empty());
        const auto hidden = std::count_if(list->asked.begin(), list->asked.end(), [&](int i) {
            return !view->visualRect(view->model()->index(i, 0)).intersects(seen);
        });
        EXPECT_EQ(hidden, 0) << "of " << list->asked.size() << " asked";
        const TRect icon = list->Item(0)->IconRect();
        // A small patch two pixels inside the icon is enough, and it avoids the icon's edge.
        EXPECT_TRUE(HasColor(img, QRect(icon.Left + 2, icon.Top + 2, 4, 4), RGB(0, 128, 0)));
        SaveScreenshot(list, s == vsList ? "TSxListView_list_many" : "TSxListView_smallicon_many");
    }
}

TEST_F(TreeListTest, ViewStylesShowTheSameItemsAndKeepTheSelection)
{
    auto* list = MakeList(vsReport);
    auto small = SquareImages({RGB(0, 128, 0)});
    // Red for the large images and green for the small ones, so the colour found shows which list
    // a style draws from.
    auto large = SquareImages({RGB(128, 0, 0)}, 32);
    list->SetSmallImages(small.get());
    list->SetLargeImages(large.get());
    list->AddColumn("Name", 140);
    list->AddColumn("Type", 100);
    for (int i = 0; i < 12; ++i) {
        TSxListItem* it = list->AddItem("item " + std::to_string(i));
        it->ImageIndex = 0;
        it->SubItems = {"Document"};
    }
    Show(list);
    list->Item(4)->SetSelected(true);
    list->SetItemFocused(list->Item(4));
    // Indexed by the style's numeric value, so the names must stay in the order icon, small icon,
    // list, report.
    const char* names[] = {"icon", "smallicon", "list", "report"};
    for (TSxViewStyle s : {vsIcon, vsSmallIcon, vsList, vsReport}) {
        SCOPED_TRACE(names[s]);
        list->SetViewStyle(s);
        list->Widget()->show();
        QApplication::processEvents();
        // The same item must stay selected across every switch, including the last one back to the
        // report style in which it was selected.
        EXPECT_EQ(list->SelectedItems(), std::vector<TSxListItem*>{list->Item(4)});
        const TRect icon = list->Item(4)->IconRect();
        const QImage img = list->Widget()->grab().toImage();
        const TColor want = s == vsIcon ? RGB(128, 0, 0) : RGB(0, 128, 0);
        EXPECT_TRUE(HasColor(img, QRect(icon.Left + 2, icon.Top + 2, 4, 4), want));
        SaveScreenshot(list, std::string("TSxListView_") + names[s]);
    }
}

TEST_F(TreeListTest, ListContextMenusAndColumnClicks)
{
    auto* list = MakeList(vsReport);
    RecordingMenu own(form.get());
    list->SetPopupMenu(&own);
    list->OnItemContextMenu = TSxLvOnItemContextMenuEvent(&h, &Handlers::ItemMenu);
    list->OnColumnClick = TSxLvColumnClickEvent(&h, &Handlers::ColumnClick);
    list->AddColumn("Name", 120);
    list->AddColumn("Size", 80);
    list->AddItem("one");
    list->AddItem("two");
    Show(list);
    // Nothing focused: the control's menu where asked.
    QTest::keyClick(list->Widget(), Qt::Key_Menu);
    ASSERT_EQ(own.shown.size(), 1u);
    EXPECT_TRUE(h.itemMenus.empty());
    // A selected, focused item: the item's event at the centre of its icon.
    list->Item(1)->SetSelected(true);
    list->SetItemFocused(list->Item(1));
    QTest::keyClick(list->Widget(), Qt::Key_Menu);
    ASSERT_EQ(h.itemMenus.size(), 1u);
    EXPECT_EQ(h.itemMenus[0].first, list->Item(1));
    const TRect icon = list->Item(1)->IconRect();
    // The list uses the centre of the icon, where the tree uses the centre of the caption.
    EXPECT_EQ(h.itemMenus[0].second, (TPoint{(icon.Left + icon.Right) / 2, (icon.Top + icon.Bottom) / 2}));
    EXPECT_EQ(own.shown.size(), 2u);
    // A right click pops up once.
    h.clearMenu = false;
    auto* view = static_cast<QTreeView*>(list->Widget());
    const QRect r0 = view->visualRect(view->model()->index(0, 0));
    // The row rectangle and the click are both relative to the viewport, so no offset is needed
    // here. The counts below rise by exactly one each, one event and one popup for the click.
    QTest::mouseClick(view->viewport(), Qt::RightButton, {}, r0.center());
    EXPECT_EQ(h.itemMenus.size(), 2u);
    EXPECT_EQ(h.itemMenus[1].first, list->Item(0));
    EXPECT_EQ(own.shown.size(), 3u);
    // A click on a header section reports its column.
    QHeaderView* header = view->header();
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                      QPoint(header->sectionViewportPosition(1) + 10, header->height() / 2));
    EXPECT_EQ(h.clicks, std::vector<int>{1});
}

TEST_F(TreeListTest, HeaderGlyphFollowsSortColumnDirectionAndMode)
{
    // The box is 10 wide and 9 high and starts at the rectangle's left edge.
    EXPECT_EQ(TSxCustomListView::GlyphBox(Rect(10, 0, 100, 20)), Rect(10, 4, 20, 13));

    auto* list = MakeList(vsReport);
    list->AddColumn("Name", 150);
    // Twelve pixels is less than twice the 10-pixel glyph box, so this column is too narrow for a
    // glyph. Its caption is empty, so no text can be mistaken for one.
    list->AddColumn("", 12, taRightJustify);
    list->AddItem("x");
    Show(list);
    QHeaderView* header = static_cast<QTreeView*>(list->Widget())->header();
    auto glyphIn = [&](int column) {
        const QImage img = header->grab().toImage();
        const int x = header->sectionPosition(column), w = header->sectionSize(column);
        // The search stays two pixels inside the section, so that border lines in the same shadow
        // colour are not taken for the glyph.
        return HasColor(img, QRect(x + 2, 2, w - 4, header->height() - 4), ColorToRGB(clBtnShadow));
    };
    const int before = list->HeaderRestyles();
    list->SetHeaderSortDisplayMode(ptlvRightAlign);
    list->SetHeaderSortDisplayMode(ptlvRightAlign);
    // Setting the same mode twice restyles the header only once, as a repeated value is ignored.
    EXPECT_EQ(list->HeaderRestyles(), before + 1);
    EXPECT_TRUE(list->HeaderOwnerDrawn());
    EXPECT_FALSE(glyphIn(0));  // no sort column yet
    list->SetHeaderSortColumn(0);
    EXPECT_TRUE(glyphIn(0));
    SaveScreenshot(header, "TSxListView_header_rightalign");
    list->SetHeaderSortDirection(ptsdDesc);
    // This looks only for the glyph's presence; the direction itself is checked through Qt's
    // indicator at the end.
    EXPECT_TRUE(glyphIn(0));
    // A column narrower than twice the glyph box shows none.
    list->SetHeaderSortColumn(1);
    SaveScreenshot(header, "TSxListView_header_narrow");
    EXPECT_FALSE(glyphIn(1));
    // Moving the sort column must also remove the glyph from the column that had it.
    EXPECT_FALSE(glyphIn(0));
    // The native mode uses the header's own indicator.
    list->SetHeaderSortDisplayMode(ptlvRightOfText);
    list->SetHeaderSortColumn(0);
    EXPECT_FALSE(list->HeaderOwnerDrawn());
    EXPECT_TRUE(header->isSortIndicatorShown());
    EXPECT_EQ(header->sortIndicatorSection(), 0);
    // The descending direction was set in the owner-drawn mode and must carry over to the native
    // indicator.
    EXPECT_EQ(header->sortIndicatorOrder(), Qt::DescendingOrder);
}

}  // namespace
