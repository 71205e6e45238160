// The tree view base: its node model and widget, the nodes, and the view's mouse, key and
// editing handling.
#include "shell/sxtreelist.h"
#include "shell/sxtreelist_items.h"

#include "platform/classes/typinfo.h"
#include "platform/controltext.h"
#include "platform/visual/keys.h"
#include "platform/visual/menus.h"
#include "platform/visual/qorwidget.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QContextMenuEvent>
#include <QHeaderView>
#include <QLineEdit>
#include <QListView>
#include <QMouseEvent>
#include <QPainter>
#include <QProxyStyle>
#include <QStyledItemDelegate>
#include <QTreeView>
#include <QWheelEvent>

#include <algorithm>
#include <unordered_map>

// ---- the tree model and widget --------------------------------------------------------------

class SxTreeModel : public QAbstractItemModel {
public:
    explicit SxTreeModel(TSxCustomTreeView* Tree) : tree_(Tree) {}
    // Each index carries its node as the internal pointer, so the other model methods get back to
    // the node without a search. An out-of-range row or any column but 0 gives an invalid index.
    QModelIndex index(int row, int column, const QModelIndex& parent) const override
    {
        if (column != 0 || row < 0) return {};
        if (parent.isValid()) {
            auto* n = node(parent);
            return row < n->Count() ? createIndex(row, 0, n->Item(row)) : QModelIndex();
        }
        return row < tree_->TopCount() ? createIndex(row, 0, tree_->TopItem(row)) : QModelIndex();
    }
    // The parent's row is its place among its own siblings, which GetIndex finds by a linear
    // search. A root node has no parent and gives the invalid index, which the model reads as the
    // top of the tree.
    QModelIndex parent(const QModelIndex& child) const override
    {
        if (!child.isValid()) return {};
        TSxTreeNode* p = node(child)->GetParent();
        return p ? createIndex(p->GetIndex(), 0, p) : QModelIndex();
    }
    int rowCount(const QModelIndex& parent) const override
    {
        return parent.isValid() ? node(parent)->Count() : tree_->TopCount();
    }
    int columnCount(const QModelIndex&) const override { return 1; }
    // This can be true while rowCount is still 0: a node may be flagged as having children before
    // they are added, and Expand lets the OnExpanding handler fill it.
    bool hasChildren(const QModelIndex& parent) const override
    {
        return parent.isValid() ? node(parent)->GetHasChildren() : tree_->TopCount() > 0;
    }
    QVariant data(const QModelIndex& index, int role) const override
    {
        if (!index.isValid()) return {};
        // A name is shown with its control characters escaped, and edited as it is.
        if (role == Qt::DisplayRole) return qs(qor::platform::escapeControls(node(index)->GetText()));
        if (role == Qt::EditRole) return qs(node(index)->GetText());
        return {};
    }
    Qt::ItemFlags flags(const QModelIndex& index) const override
    {
        if (!index.isValid()) return Qt::NoItemFlags;
        return Qt::ItemIsEnabled | Qt::ItemIsSelectable |
               (tree_->ReadOnly ? Qt::NoItemFlags : Qt::ItemIsEditable);
    }
    // The view's editor commits here. Edit takes the string by reference, so a handler may change
    // it, and the repaint comes from SetText rather than from this method.
    bool setData(const QModelIndex& index, const QVariant& value, int role) override
    {
        if (role != Qt::EditRole || !index.isValid()) return false;
        std::string s = value.toString().toStdString();
        tree_->Edit(node(index), s);
        return true;
    }
    static TSxTreeNode* node(const QModelIndex& i) { return static_cast<TSxTreeNode*>(i.internalPointer()); }
    // Tells the view that one row must be read again. A node that is not in its parent's list has
    // no valid index and is passed over.
    void changed(TSxTreeNode* n)
    {
        const QModelIndex i = tree_->indexOf(n);
        if (i.isValid()) emit dataChanged(i, i);
    }
    using QAbstractItemModel::beginInsertRows;
    using QAbstractItemModel::beginRemoveRows;
    using QAbstractItemModel::beginResetModel;
    using QAbstractItemModel::changePersistentIndex;
    using QAbstractItemModel::createIndex;
    using QAbstractItemModel::endInsertRows;
    using QAbstractItemModel::endRemoveRows;
    using QAbstractItemModel::endResetModel;
    using QAbstractItemModel::layoutAboutToBeChanged;
    using QAbstractItemModel::layoutChanged;
    using QAbstractItemModel::persistentIndexList;

private:
    // The model stores no nodes of its own; rows, counts and texts are read live from the control.
    TSxCustomTreeView* tree_;
};

// The selection marks a node's caption, not the buttons and lines before it.
class SxTreeStyle : public QProxyStyle {
public:
    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* data) const override
    {
        if (hint == SH_ItemView_ShowDecorationSelected) return 0;
        return QProxyStyle::styleHint(hint, option, widget, data);
    }
};

class SxTreeWidget : public QTreeView {
public:
    explicit SxTreeWidget(TSxCustomTreeView* Tree) : tree_(Tree), delegate_(Tree, nullptr)
    {
        setHeaderHidden(true);
        // The view then measures one row and uses that height for the rest, so every row must be
        // equally high.
        setUniformRowHeights(true);
        // Expansion goes through the control, which may refuse it or fill the node first.
        setItemsExpandable(false);
        setExpandsOnDoubleClick(false);
        setEditTriggers(NoEditTriggers);
        setSelectionMode(SingleSelection);
        // The view does not take ownership of a delegate, so a member can serve and is destroyed
        // with the widget.
        setItemDelegate(&delegate_);
        setFrameShape(QFrame::StyledPanel);
        auto* style = new SxTreeStyle;
        // setStyle leaves ownership with the caller; the parent makes the style go when the widget
        // goes.
        style->setParent(this);
        setStyle(style);
    }
    // QAbstractItemView keeps state() protected, so the control asks through this method.
    bool editing() const { return state() == EditingState; }

protected:
    void paintEvent(QPaintEvent* e) override
    {
        QPainter p(viewport());
        paintStages(tree_, &delegate_, &p, viewport()->rect(), [&] {
            // Only one painter may be active on the viewport, so this one ends before QTreeView
            // opens its own.
            p.end();
            QTreeView::paintEvent(e);
        });
    }
    // Tests for the one indentation step just left of the item. With an indentation of 19 and an
    // item starting at x 38, positions 19 to 37 are the button; the steps of outer levels, 0 to
    // 18, are not. A node without children has this strip too.
    bool onButton(const QPoint& pos) const
    {
        const QModelIndex i = indexAt(pos);
        if (!i.isValid()) return false;
        const QRect r = visualRect(i);
        return pos.x() < r.left() && pos.x() >= r.left() - indentation();
    }
    void mousePressEvent(QMouseEvent* e) override
    {
        mouseToControl(tree_, this, e, mouseMsg(e->button(), 0));
        // A press on the button toggles the node through SetExpanded, so the expanding and
        // collapsing handlers are asked, and returns before QTreeView could move the selection.
        if (e->button() == Qt::LeftButton && onButton(e->position().toPoint())) {
            TSxTreeNode* n = SxTreeModel::node(indexAt(e->position().toPoint()));
            n->SetExpanded(!n->GetExpanded());
            return;
        }
        // A right click does not move the selection.
        if (e->button() == Qt::RightButton) return;
        QTreeView::mousePressEvent(e);
    }
    // The order matters for a right click. RightClick may show a node's menu and set menuShown_,
    // the WM_CONTEXTMENU that follows is then ignored by WndProc, and the release itself is passed
    // on last.
    void mouseReleaseEvent(QMouseEvent* e) override
    {
        if (e->button() == Qt::RightButton) {
            // Event positions count from the viewport; the control's client coordinates count from
            // the widget, so the viewport's offset is added. GetNodeAtPoint takes it off again.
            const QPoint at = e->position().toPoint() + viewport()->pos();
            tree_->RightClick(TPoint{at.x(), at.y()});
            const QPoint g = e->globalPosition().toPoint();
            tree_->Perform(WM_CONTEXTMENU, WPARAM(tree_->GetHandle()), MAKELPARAM(g.x(), g.y()));
        }
        mouseToControl(tree_, this, e, mouseMsg(e->button(), 1));
        QTreeView::mouseReleaseEvent(e);
    }
    void mouseDoubleClickEvent(QMouseEvent* e) override
    {
        mouseToControl(tree_, this, e, mouseMsg(e->button(), 2));
        const QModelIndex i = indexAt(e->position().toPoint());
        // On the button the first press of the double click has already toggled the node, so
        // toggling here as well would undo it.
        if (e->button() == Qt::LeftButton && i.isValid() && !onButton(e->position().toPoint())) {
            TSxTreeNode* n = SxTreeModel::node(i);
            n->SetExpanded(!n->GetExpanded());
        }
    }
    void wheelEvent(QWheelEvent* e) override
    {
        if (!wheelToControl(tree_, e)) QTreeView::wheelEvent(e);
    }
    // Accepted so that it does not travel on to the parent widget; the menus are started from the
    // right button's release and from KeyDown.
    void contextMenuEvent(QContextMenuEvent* e) override { e->accept(); }
    // The tree keys act on the selected node through the control. While a caption is edited, or
    // with nothing selected, every key goes to QTreeView.
    void keyPressEvent(QKeyEvent* e) override
    {
        TSxTreeNode* n = tree_->GetSelected();
        if (n && !editing()) {
            switch (e->key()) {
                case Qt::Key_Right:
                    // Right first opens a closed node and only at the next press steps to its
                    // first child. It returns after Expand even if the handler refused, so the
                    // selection stays put.
                    if (!n->GetExpanded() && n->GetHasChildren()) {
                        n->Expand();
                        return;
                    }
                    if (n->Count()) {
                        tree_->SetSelected(n->Item(0));
                        return;
                    }
                    return;
                case Qt::Key_Left:
                    if (n->GetExpanded()) {
                        n->Collapse();
                        return;
                    }
                    // Left on a closed node steps out to its parent; on a closed root it does
                    // nothing.
                    if (n->GetParent()) tree_->SetSelected(n->GetParent());
                    return;
                case Qt::Key_Plus: n->Expand(); return;
                case Qt::Key_Minus: n->Collapse(); return;
                case Qt::Key_Asterisk: n->Expand(true); return;
                default: break;
            }
        }
        QTreeView::keyPressEvent(e);
    }
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override
    {
        QTreeView::currentChanged(current, previous);
        // syncing_ is set while the control itself moves the selection, which must not be reported
        // as a change by the user.
        if (!tree_->syncing_) tree_->syncSelection();
    }
    void selectionChanged(const QItemSelection& selected, const QItemSelection& deselected) override
    {
        QTreeView::selectionChanged(selected, deselected);
        // syncSelection works on widget_, so a signal that comes while the control does not hold
        // this widget must not reach it.
        if (!tree_->syncing_ && tree_->widget_ == this) tree_->syncSelection();
    }

private:
    TSxCustomTreeView* tree_;
    SxItemDelegate delegate_;
};

// ---- tree nodes -----------------------------------------------------------------------------

TSxTreeNode::~TSxTreeNode() = default;

// The position is searched for each time, not stored, so it stays right after inserts, removals
// and sorts, at a cost that grows with the number of siblings. A node that is not in the list
// gives -1.
int TSxTreeNode::GetIndex() const
{
    const auto& list = parent_ ? parent_->children_ : owner_->roots_;
    for (size_t i = 0; i < list.size(); ++i)
        if (list[i].get() == this) return int(i);
    return -1;
}

// Counts the whole subtree without n itself, whether or not its nodes are expanded.
static int countBelow(const TSxTreeNode* n)
{
    int c = 0;
    for (int i = 0; i < n->Count(); ++i) c += 1 + countBelow(n->Item(i));
    return c;
}

// The position in a depth-first walk of all nodes, the inverse of GetNodeAt. At each level it adds
// the earlier siblings with their subtrees, then 1 for the parent. With roots A (children a1, a2)
// and B (child b1), b1 has no earlier sibling, its parent B adds 1, and A's subtree adds 3, which
// makes 4.
int TSxTreeNode::GetAbsoluteIndex() const
{
    int index = 0;
    const TSxTreeNode* n = this;
    while (n) {
        const int own = n->GetIndex();
        for (int i = 0; i < own; ++i) {
            const TSxTreeNode* s = n->parent_ ? n->parent_->Item(i) : owner_->TopItem(i);
            index += 1 + countBelow(s);
        }
        n = n->parent_;
        if (n) ++index;
    }
    return index;
}

// A root node is at level 0.
int TSxTreeNode::GetLevel() const
{
    int l = 0;
    for (const TSxTreeNode* p = parent_; p; p = p->parent_) ++l;
    return l;
}

// True for an ancestor at any depth, not just the direct parent; a node is not its own parent.
bool TSxTreeNode::HasAsParent(const TSxTreeNode* Node) const
{
    for (const TSxTreeNode* p = parent_; p; p = p->parent_)
        if (p == Node) return true;
    return false;
}

void TSxTreeNode::changed() { owner_->model_->changed(this); }

// Raises no OnEdited event. An equal value returns early, here and in the setters below, so that
// setting it again asks for no repaint.
void TSxTreeNode::SetText(const std::string& Value)
{
    if (text_ == Value) return;
    text_ = Value;
    changed();
}
void TSxTreeNode::SetImageIndex(int Value)
{
    if (imageIndex_ == Value) return;
    imageIndex_ = Value;
    changed();
}
void TSxTreeNode::SetSelectedIndex(int Value)
{
    if (selectedIndex_ == Value) return;
    selectedIndex_ = Value;
    changed();
}
void TSxTreeNode::SetOverlayIndex(int Value)
{
    if (overlayIndex_ == Value) return;
    overlayIndex_ = Value;
    changed();
}
void TSxTreeNode::SetCut(bool Value)
{
    if (cut_ == Value) return;
    cut_ = Value;
    changed();
}
void TSxTreeNode::SetHasChildren(bool Value)
{
    if (hasChildren_ == Value) return;
    hasChildren_ = Value;
    // The button appears or goes: the view asks hasChildren again on a layout change.
    emit owner_->model_->layoutAboutToBeChanged();
    emit owner_->model_->layoutChanged();
}

// The expanded state lives in the widget, not in the node, so without a widget each node counts as
// closed.
bool TSxTreeNode::GetExpanded() const
{
    auto* w = static_cast<QTreeView*>(owner_->widget_);
    return w && w->isExpanded(owner_->indexOf(this));
}

void TSxTreeNode::SetExpanded(bool Value)
{
    if (Value)
        Expand();
    else
        Collapse();
}

// The flow is: ask CanExpand, look at the children, open the node in the widget, then report
// Expanded. The children are tested only after CanExpand because its handler may have just added
// them.
void TSxTreeNode::Expand(bool Recurse)
{
    auto* w = static_cast<QTreeView*>(owner_->Widget());
    if (!GetExpanded() && GetHasChildren()) {
        // A refusal also ends a recursive call: nothing below a refused node is touched.
        if (!owner_->CanExpand(this)) return;
        if (!children_.empty()) {
            w->expand(owner_->indexOf(this));
            owner_->Expanded(this);
        } else {
            // Nothing to show: the button goes.
            SetHasChildren(false);
        }
    }
    // This runs for a node that was already open as well. Count is read anew in each round, so
    // nodes added by a handler on the way are included.
    if (Recurse)
        for (int i = 0; i < Count(); ++i) Item(i)->Expand(true);
}

// With Recurse the descendants are closed before the node itself. Each one is asked separately, so
// a refused child stays expanded inside a parent that closes.
void TSxTreeNode::Collapse(bool Recurse)
{
    if (Recurse)
        for (int i = 0; i < Count(); ++i) Item(i)->Collapse(true);
    if (!GetExpanded() || !owner_->CanCollapse(this)) return;
    static_cast<QTreeView*>(owner_->Widget())->collapse(owner_->indexOf(this));
    owner_->Collapsed(this);
}

bool TSxTreeNode::GetSelected() const { return owner_->selected_ == this; }

void TSxTreeNode::SetSelected(bool Value)
{
    if (Value)
        owner_->SetSelected(this);
    else if (GetSelected())
        owner_->SetSelected(nullptr);
}

// Parents are opened from the nearest outwards, each through Expand, so a handler can refuse and
// the node then stays hidden.
void TSxTreeNode::MakeVisible()
{
    for (TSxTreeNode* p = parent_; p; p = p->parent_)
        if (!p->GetExpanded()) p->Expand();
    if (auto* w = static_cast<QTreeView*>(owner_->widget_)) w->scrollTo(owner_->indexOf(this));
}

// The widget's own edit triggers are off, so editing starts here, after the node has been made
// visible and current. The result tells whether the view really opened an editor.
bool TSxTreeNode::EditText()
{
    if (owner_->ReadOnly || !owner_->CanEdit(this)) return false;
    auto* w = static_cast<QTreeView*>(owner_->Widget());
    MakeVisible();
    w->setCurrentIndex(owner_->indexOf(this));
    w->edit(owner_->indexOf(this));
    return owner_->IsEditing();
}

// The rectangle is in client coordinates, and empty when there is no widget or the node is not
// laid out, such as under a closed parent. The full row spans the widget's width; TextOnly covers
// just the caption after the image.
TRect TSxTreeNode::DisplayRect(bool TextOnly) const
{
    auto* w = static_cast<QTreeView*>(owner_->widget_);
    if (!w) return {};
    QRect r = w->visualRect(owner_->indexOf(this));
    if (r.isEmpty()) return {};
    r.translate(w->viewport()->pos());
    // QRect's bottom is the last row inside, while TRect's is the first one outside: top 20 and
    // height 18 give bottom() 37 and a Bottom of 38.
    if (!TextOnly) return Rect(0, r.top(), w->width(), r.bottom() + 1);
    const int iw = owner_->images_ ? owner_->images_->GetWidth() + IconGap : 0;
    QFontMetrics fm(owner_->GetFont()->GetQFont());
    const int left = r.left() + 1 + iw;
    // Without images, a row whose left edge is at 38 and whose text is 50 wide gives Left 39 and
    // Right 93.
    return Rect(left, r.top(), left + fm.horizontalAdvance(qs(text_)) + 4, r.bottom() + 1);
}

void TSxTreeNode::Delete() { owner_->removeNode(this); }

// Removes the last child first, so no remaining sibling has to move.
void TSxTreeNode::DeleteChildren()
{
    while (!children_.empty()) owner_->removeNode(children_.back().get());
}

// ---- the tree view --------------------------------------------------------------------------

TSxCustomTreeView::TSxCustomTreeView(TComponent* AOwner) : TWinControl(AOwner), model_(new SxTreeModel(this))
{
    ownPaint_ = false;
    tabStop_ = true;
    ControlStyle &= ~csCaptureMouse;
    SetColor(clWindow);
    SetBounds(0, 0, 121, 97);
}

TSxCustomTreeView::~TSxCustomTreeView()
{
    // From here on removeNode no longer calls syncSelection, which would report changes from a
    // view that is going away.
    destroying_ = true;
    // Every node goes through Delete once, children first, while the view still exists.
    ClearNodes();
    // The widget goes before the model, because its view still refers to the model.
    DestroyWnd();
    customDraw_.reset();
    delete model_;
}

QWidget* TSxCustomTreeView::CreateWidget(QWidget* Parent)
{
    auto* w = new QorWidgetT<SxTreeWidget>(this, this);
    w->setParent(Parent);
    w->installEventFilter(&keyboardMenus);
    // Setting the model moves the current index: nothing to report yet.
    syncing_ = true;
    // The view does not own its model: the same one serves each widget the control creates and is
    // deleted in the destructor.
    w->setModel(model_);
    syncing_ = false;
    return w;
}

// Settings and nodes outlive the widget, so values set while there was none are applied here. The
// selection is restored under syncing_, so neither OnChanging nor OnChange is raised for it.
void TSxCustomTreeView::CreateWnd()
{
    TWinControl::CreateWnd();
    auto* w = static_cast<SxTreeWidget*>(widget_);
    w->setIndentation(indent_);
    w->setRootIsDecorated(ShowRoot);
    w->setFont(GetFont()->GetQFont());
    QPalette pal = w->palette();
    pal.setColor(QPalette::Base, ToQColor(GetColor()));
    w->setPalette(pal);
    if (selected_) {
        syncing_ = true;
        w->selectionModel()->setCurrentIndex(indexOf(selected_), QItemSelectionModel::ClearAndSelect);
        syncing_ = false;
    }
}

void TSxCustomTreeView::DestroyWnd() { TWinControl::DestroyWnd(); }

// A null node gives the invalid index, which stands for the top of the tree, so callers can pass a
// root's parent without a test.
QModelIndex TSxCustomTreeView::indexOf(const TSxTreeNode* Node) const
{
    if (!Node) return {};
    const int row = Node->GetIndex();
    return row < 0 ? QModelIndex() : model_->createIndex(row, 0, const_cast<TSxTreeNode*>(Node));
}

// Appends as the last child, or as the last root when Parent is null. The list owns the node;
// since it holds pointers, growing it does not move nodes that model indexes refer to.
TSxTreeNode* TSxCustomTreeView::AddChild(TSxTreeNode* Parent, const std::string& Text)
{
    auto& list = Parent ? Parent->children_ : roots_;
    const int row = int(list.size());
    // The model must be told before the list grows. The text is set directly and not by SetText,
    // which would signal a data change in the middle of the insertion.
    model_->beginInsertRows(indexOf(Parent), row, row);
    list.push_back(std::make_unique<TSxTreeNode>(this, Parent));
    TSxTreeNode* n = list.back().get();
    n->text_ = Text;
    model_->endInsertRows();
    return n;
}

// Walks depth first and counts the index down by one per node. For 3 with roots A (children a1,
// a2) and B, the tests see 3, 2, 1 and then 0 at B, which is returned. A negative index, or one
// past the last node, gives null.
TSxTreeNode* TSxCustomTreeView::GetNodeAt(int AbsoluteIndex) const
{
    if (AbsoluteIndex < 0) return nullptr;
    std::function<TSxTreeNode*(const std::vector<std::unique_ptr<TSxTreeNode>>&)> walk =
        [&](const std::vector<std::unique_ptr<TSxTreeNode>>& list) -> TSxTreeNode* {
        for (const auto& n : list) {
            if (AbsoluteIndex-- == 0) return n.get();
            if (TSxTreeNode* f = walk(n->children_)) return f;
        }
        return nullptr;
    };
    return walk(roots_);
}

TSxTreeNode* TSxCustomTreeView::GetNodeAtPoint(int X, int Y) const
{
    auto* w = static_cast<QTreeView*>(widget_);
    if (!w) return nullptr;
    const QModelIndex i = w->indexAt(QPoint(X, Y) - w->viewport()->pos());
    return i.isValid() ? SxTreeModel::node(i) : nullptr;
}

int TSxCustomTreeView::NodeCount() const
{
    int c = 0;
    for (const auto& n : roots_) c += 1 + countBelow(n.get());
    return c;
}

// Sorts one level only: the children of Node, or the roots when it is null. Nodes that compare
// equal keep their order.
void TSxCustomTreeView::SortChildren(TSxTreeNode* Node,
                                     const std::function<int(TSxTreeNode*, TSxTreeNode*)>& Compare)
{
    auto& list = Node ? Node->children_ : roots_;
    // This signal has to come before the list of persistent indexes is taken, since views make
    // more of them in answer to it, for instance to keep the selection.
    emit model_->layoutAboutToBeChanged();
    const QModelIndexList before = model_->persistentIndexList();
    std::vector<TSxTreeNode*> nodes;
    for (const QModelIndex& i : before) nodes.push_back(SxTreeModel::node(i));
    std::stable_sort(list.begin(), list.end(),
                     [&](const auto& a, const auto& b) { return Compare(a.get(), b.get()) < 0; });
    // Each persistent index is moved to its node's new row, so selection and expansion follow the
    // nodes rather than the row numbers.
    for (int k = 0; k < before.size(); ++k)
        model_->changePersistentIndex(before[k], indexOf(nodes[size_t(k)]));
    emit model_->layoutChanged();
}

void TSxCustomTreeView::removeNode(TSxTreeNode* Node)
{
    // The deletion handlers run first, while the whole subtree is still in place and readable. The
    // row is looked up after them.
    deleting(Node);
    auto& list = Node->parent_ ? Node->parent_->children_ : roots_;
    const int row = Node->GetIndex();
    // Cleared also when the selected node lies below the removed one, since the erase frees the
    // whole subtree and would leave selected_ dangling.
    if (selected_ == Node || (selected_ && selected_->HasAsParent(Node))) selected_ = nullptr;
    model_->beginRemoveRows(indexOf(Node->parent_), row, row);
    list.erase(list.begin() + row);
    model_->endRemoveRows();
    // The view may have moved its selection to another node during the removal; this takes it over
    // and reports it.
    if (!destroying_ && widget_) syncSelection();
}

// Announces a subtree, children before their parent. It frees nothing.
void TSxCustomTreeView::deleting(TSxTreeNode* Node)
{
    for (auto& c : Node->children_) deleting(c.get());
    Delete(Node);
}

// Only raises the event; taking the node out of the tree is removeNode's work.
void TSxCustomTreeView::Delete(TSxTreeNode* Node)
{
    if (OnDeletion) OnDeletion(this, Node);
}

// All nodes are announced before the first is freed. The lists are emptied inside a model reset,
// which makes the view drop indexes that hold pointers to the old nodes.
void TSxCustomTreeView::ClearNodes()
{
    for (auto& n : roots_) deleting(n.get());
    model_->beginResetModel();
    selected_ = nullptr;
    roots_.clear();
    model_->endResetModel();
}

// Without a widget the node is just stored, with no events, for CreateWnd to apply. With one, only
// the view's selection is moved here; its signals lead to syncSelection, which asks CanChange and
// sets selected_. After a refusal the old node is therefore still selected.
void TSxCustomTreeView::SetSelected(TSxTreeNode* Node)
{
    if (Node == selected_) return;
    if (!widget_) {
        selected_ = Node;
        return;
    }
    auto* w = static_cast<QTreeView*>(widget_);
    if (Node) {
        Node->MakeVisible();
        w->selectionModel()->setCurrentIndex(indexOf(Node), QItemSelectionModel::ClearAndSelect);
    } else {
        w->selectionModel()->clear();
        syncSelection();
    }
}

// Brings selected_ in line with the view. One click can arrive here twice, from selectionChanged
// and from currentChanged; the second call finds nothing new and returns, so OnChange is raised
// once.
void TSxCustomTreeView::syncSelection()
{
    auto* w = static_cast<QTreeView*>(widget_);
    const QModelIndexList sel = w->selectionModel()->selectedIndexes();
    TSxTreeNode* n = sel.isEmpty() ? nullptr : SxTreeModel::node(sel.front());
    if (n == selected_) return;
    if (!CanChange(n)) {
        // A refused change is put back in the view, with syncing_ set so that this step does not
        // ask the handler again.
        syncing_ = true;
        w->selectionModel()->setCurrentIndex(indexOf(selected_), QItemSelectionModel::ClearAndSelect);
        syncing_ = false;
        return;
    }
    // Set before Change, so that the handler already reads the new selection.
    selected_ = n;
    Change(n);
}

bool TSxCustomTreeView::IsEditing() const
{
    return widget_ && static_cast<SxTreeWidget*>(widget_)->editing();
}

// Calls nest: only the outermost pair stops and restarts painting, so each BeginUpdate needs its
// EndUpdate.
void TSxCustomTreeView::BeginUpdate()
{
    if (updating_++ == 0 && widget_) widget_->setUpdatesEnabled(false);
}

void TSxCustomTreeView::EndUpdate()
{
    if (--updating_ == 0 && widget_) widget_->setUpdatesEnabled(true);
}

void TSxCustomTreeView::InvalidateNode(TSxTreeNode* Node, bool TextOnly, bool)
{
    auto* w = static_cast<QTreeView*>(widget_);
    if (!w || !Node) return;
    TRect r = Node->DisplayRect(TextOnly);
    // DisplayRect counts from the widget and update from the viewport, so the offset is taken off
    // again.
    w->viewport()->update(qr(r).translated(-w->viewport()->pos()));
}

void TSxCustomTreeView::SetImages(TCustomImageList* Value)
{
    images_ = Value;
    if (widget_) widget_->update();
}

void TSxCustomTreeView::SetIndent(int Value)
{
    indent_ = Value;
    if (widget_) static_cast<QTreeView*>(widget_)->setIndentation(Value);
}

LRESULT TSxCustomTreeView::CustomDrawNotify(TSxNMCustomDraw& Record)
{
    LRESULT result = 0;
    if (IsDesigning()) return result;
    // Each stage starts without a draw object; otherwise SxCustomDraw could pick up the one left
    // from an earlier stage.
    customDraw_.reset();
    SxCustomDraw(&Record, &result);
    return result;
}

// The caller owns the result; SxCustomDraw keeps it in customDraw_.
TSxCustomDraw* TSxCustomTreeView::CreateCustomDraw(TSxNMCustomDraw* Record, LRESULT* Result)
{
    auto* cd = new TSxTvCustomDraw(Record, Result, GetFont());
    cd->NotifyItemDraw = true;
    return cd;
}

// OnSxCustomDrawEx is called at every stage, with a null node outside the item stages;
// OnSxCustomDraw only before an item is painted. Both get the same object, so the second handler
// sees what the first one set, and Apply runs once after both.
TSxCustomDraw* TSxCustomTreeView::SxCustomDraw(TSxNMCustomDraw* Record, LRESULT* Result)
{
    TSxTreeNode* node = nullptr;
    const bool item = Record->DrawStage & CDDS_ITEM;
    if (OnSxCustomDrawEx) {
        customDraw_.reset(CreateCustomDraw(Record, Result));
        if (item) node = reinterpret_cast<TSxTreeNode*>(Record->ItemSpec);
        OnSxCustomDrawEx(this, customDraw_.get(), node);
    }
    // The item prepaint stage is two bits, 0x10000 for an item and 1 for prepaint, so both are
    // compared. Item postpaint, 0x10002, leaves 0x10000 after the mask and is passed over.
    if (OnSxCustomDraw && (Record->DrawStage & CDDS_ITEMPREPAINT) == CDDS_ITEMPREPAINT) {
        if (!customDraw_) customDraw_.reset(CreateCustomDraw(Record, Result));
        if (!node) node = reinterpret_cast<TSxTreeNode*>(Record->ItemSpec);
        OnSxCustomDraw(this, customDraw_.get(), node);
    }
    if (customDraw_) customDraw_->Apply();
    // Item stages are announced only if asked for at prepaint, so the flag is set whenever a
    // handler is assigned.
    if ((Record->DrawStage & CDDS_PREPAINT) && (OnSxCustomDraw || OnSxCustomDrawEx))
        *Result |= CDRF_NOTIFYITEMDRAW;
    return customDraw_.get();
}

void TSxCustomTreeView::popupAt(TPopupMenu* Menu, TPoint Client)
{
    Menu->SetPopupComponent(this);
    const TPoint s = ClientToScreen(Client);
    Menu->Popup(s.X, s.Y);
}

// The handler may move the point and replace or clear the menu, both passed by reference.
// menuShown_ is set even when no menu came up, so the context menu message that follows adds none.
// A click beside the nodes returns early and leaves the flag alone.
void TSxCustomTreeView::RightClick(TPoint Client)
{
    if (IsDesigning()) return;
    TSxTreeNode* node = GetNodeAtPoint(Client.X, Client.Y);
    if (!node) return;
    TPopupMenu* menu = GetPopupMenu();
    TPoint at = Client;
    NodeContextMenu(node, at, menu);
    if (menu) popupAt(menu, at);
    menuShown_ = true;
}

void TSxCustomTreeView::KeyDown(uint16_t& Key, TShiftState Shift)
{
    // Only the three modifiers count; other bits in Shift, such as mouse buttons, must not spoil
    // the comparison.
    const TShiftState mods = Shift & (ssShift | ssAlt | ssCtrl);
    if ((Key == VK_APPS && mods == 0) || (Key == VK_F10 && mods == ssShift)) {
        // Zero marks the key as used before the inherited handler sees it.
        Key = 0;
        DoPreNodeContextMenu();
    }
    TWinControl::KeyDown(Key, Shift);
}

void TSxCustomTreeView::DoPreNodeContextMenu()
{
    if (!selected_) {
        if (TPopupMenu* m = GetPopupMenu()) popupAt(m, TPoint{0, 0});
        return;
    }
    // The menu opens at the middle of the caption: a rectangle from 39 to 93 across and 20 to 38
    // down gives (66, 29).
    const TRect r = selected_->DisplayRect(true);
    DoNodeContextMenu(selected_, TPoint{(r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2});
}

// Node is null when the menu was asked for with no node selected, so an OnNodeContextMenu handler
// must expect that.
void TSxCustomTreeView::DoNodeContextMenu(TSxTreeNode* Node, TPoint Point)
{
    TPopupMenu* menu = GetPopupMenu();
    NodeContextMenu(Node, Point, menu);
    if (menu != GetPopupMenu()) menuShown_ = true;
    if (menu) popupAt(menu, Point);
}

void TSxCustomTreeView::NodeContextMenu(TSxTreeNode* Node, TPoint& Point, TPopupMenu*& Menu)
{
    if (OnNodeContextMenu) OnNodeContextMenu(this, Node, Point, Menu);
}

void TSxCustomTreeView::WndProc(TMessage& Message)
{
    switch (Message.Msg) {
        case WM_CONTEXTMENU:
            Message.Result = 1;
            // With a node selected this message does nothing: menus for nodes come from RightClick
            // and KeyDown.
            if (IsDesigning() || selected_ || menuShown_) return;
            // An LParam of -1 means the keyboard asked. Otherwise it packs a screen position whose
            // halves are read as signed, since a monitor left of or above the main one has
            // negative coordinates.
            if (Message.LParam == -1)
                DoPreNodeContextMenu();
            else
                DoNodeContextMenu(nullptr, ScreenToClient(TPoint{LoWordSigned(Message.LParam),
                                                                 HiWordSigned(Message.LParam)}));
            return;
        case WM_RBUTTONUP:
            if (menuShown_ && GetPopupMenu()) {
                TPopupMenu* m = GetPopupMenu();
                const bool was = m->GetAutoPopup();
                // The node's menu has been shown already, so automatic popup is off while the
                // inherited handler runs, which keeps a second menu from opening. The earlier
                // setting is put back on the same menu.
                m->SetAutoPopup(false);
                TWinControl::WndProc(Message);
                m->SetAutoPopup(was);
                menuShown_ = false;
                return;
            }
            TWinControl::WndProc(Message);
            return;
        // Claims the arrow keys and characters for the tree, so that the form does not use them to
        // move between controls.
        case WM_GETDLGCODE: Message.Result = DLGC_WANTARROWS | DLGC_WANTCHARS; return;
        default: TWinControl::WndProc(Message);
    }
}

void TSxCustomTreeView::GetImageIndex(TSxTreeNode* Node)
{
    if (OnGetImageIndex) OnGetImageIndex(this, Node);
}

void TSxCustomTreeView::GetSelectedIndex(TSxTreeNode* Node)
{
    if (OnGetSelectedIndex) OnGetSelectedIndex(this, Node);
}

// Allowed unless the handler says no, as in the other Can methods. The handler is also the place
// to add the node's children, since Expand looks at them right after.
bool TSxCustomTreeView::CanExpand(TSxTreeNode* Node)
{
    bool allow = true;
    if (OnExpanding) OnExpanding(this, Node, allow);
    return allow;
}

void TSxCustomTreeView::Expanded(TSxTreeNode* Node)
{
    if (OnExpanded) OnExpanded(this, Node);
}

bool TSxCustomTreeView::CanCollapse(TSxTreeNode* Node)
{
    bool allow = true;
    if (OnCollapsing) OnCollapsing(this, Node, allow);
    return allow;
}

void TSxCustomTreeView::Collapsed(TSxTreeNode* Node)
{
    if (OnCollapsed) OnCollapsed(this, Node);
}

// Node is null when the selection is about to be cleared.
bool TSxCustomTreeView::CanChange(TSxTreeNode* Node)
{
    bool allow = true;
    if (OnChanging) OnChanging(this, Node, allow);
    return allow;
}

void TSxCustomTreeView::Change(TSxTreeNode* Node)
{
    if (OnChange) OnChange(this, Node);
}

bool TSxCustomTreeView::CanEdit(TSxTreeNode* Node)
{
    bool allow = true;
    if (OnEditing) OnEditing(this, Node, allow);
    return allow;
}

// The handler may rewrite S before the node takes it; without a handler the typed text is taken as
// it is.
void TSxCustomTreeView::Edit(TSxTreeNode* Node, std::string& S)
{
    if (OnEdited) OnEdited(this, Node, S);
    Node->SetText(S);
}
