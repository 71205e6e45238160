// The list view base: its item model, the widgets of its four view styles, the items, the
// view's mouse, key and editing handling, and its header.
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

// ---- the list model, widgets and header -----------------------------------------------------

class SxListModel : public QAbstractItemModel {
public:
    explicit SxListModel(TSxCustomListView* List) : list_(List) {}
    QModelIndex index(int row, int column, const QModelIndex& parent) const override
    {
        // The list is flat, so a valid parent has no children. The row is checked against the live
        // item count, which is why items_ and the begin and end calls of the model must stay in
        // step.
        if (parent.isValid() || row < 0 || row >= list_->ItemCount() || column < 0 || column >= columns())
            return {};
        return createIndex(row, column);
    }
    QModelIndex parent(const QModelIndex&) const override { return {}; }
    int rowCount(const QModelIndex& parent) const override
    {
        return parent.isValid() ? 0 : list_->ItemCount();
    }
    int columnCount(const QModelIndex& parent) const override { return parent.isValid() ? 0 : columns(); }
    // True for the root even when the list is empty; rowCount gives the real number.
    bool hasChildren(const QModelIndex& parent) const override { return !parent.isValid(); }
    QVariant data(const QModelIndex& index, int role) const override
    {
        if (!index.isValid()) return {};
        // A name is shown with its control characters escaped, and edited as it is.
        if (role == Qt::DisplayRole)
            return qs(
                qor::platform::escapeControls(list_->GetItemText(list_->Item(index.row()), index.column())));
        // The editor gets the raw text of column 0 whichever column is asked for, so escape
        // sequences shown on screen never end up in the name being edited.
        if (role == Qt::EditRole) return qs(list_->GetItemText(list_->Item(index.row()), 0));
        return {};
    }
    QVariant headerData(int section, Qt::Orientation o, int role) const override
    {
        // With no columns defined the model still reports one, so the section number has to be
        // tested before Column is called.
        if (o != Qt::Horizontal || section >= list_->ColumnCount()) return {};
        if (role == Qt::DisplayRole) return qs(list_->Column(section).Caption);
        return {};
    }
    Qt::ItemFlags flags(const QModelIndex& index) const override
    {
        if (!index.isValid()) return Qt::NoItemFlags;
        Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
        // Just the caption in column 0 can be edited; the detail columns are selectable text.
        if (index.column() == 0 && !list_->ReadOnly) f |= Qt::ItemIsEditable;
        return f;
    }
    bool setData(const QModelIndex& index, const QVariant& value, int role) override
    {
        if (role != Qt::EditRole || !index.isValid()) return false;
        std::string s = value.toString().toStdString();
        // The model stores nothing itself. Edit lets the OnEdited handler change the text and then
        // sets the caption, which repaints the item.
        list_->Edit(list_->Item(index.row()), s);
        return true;
    }
    // At least one column, so that the icon styles and a list without columns can still show the
    // captions.
    int columns() const { return std::max(1, list_->ColumnCount()); }
    using QAbstractItemModel::beginInsertRows;
    using QAbstractItemModel::beginRemoveRows;
    using QAbstractItemModel::beginResetModel;
    using QAbstractItemModel::changePersistentIndex;
    using QAbstractItemModel::createIndex;
    using QAbstractItemModel::endInsertRows;
    using QAbstractItemModel::endRemoveRows;
    using QAbstractItemModel::endResetModel;
    using QAbstractItemModel::headerDataChanged;
    using QAbstractItemModel::layoutAboutToBeChanged;
    using QAbstractItemModel::layoutChanged;
    using QAbstractItemModel::persistentIndexList;

private:
    // Not owned; the list owns this model and deletes it in its destructor, after the widget.
    TSxCustomListView* list_;
};

// The list's header: native with the sort indicator, or drawn by the list.
class SxListHeader : public QHeaderView {
public:
    explicit SxListHeader(TSxCustomListView* List) : QHeaderView(Qt::Horizontal), list_(List)
    {
        setSectionsClickable(true);
        setHighlightSections(false);
        setStretchLastSection(false);
    }

protected:
    void paintSection(QPainter* p, const QRect& rect, int logicalIndex) const override
    {
        // Read on each paint, so a change of the display mode needs just a repaint of the header
        // to take effect.
        if (!list_->HeaderOwnerDrawn()) {
            QHeaderView::paintSection(p, rect, logicalIndex);
            return;
        }
        // The frame stays the style's; the list draws the section's face.
        QStyleOptionHeader opt;
        // Starts from the header's usual option, then drops the text and the arrow, which would
        // otherwise appear beneath what the list draws over the frame.
        initStyleOption(&opt);
        opt.rect = rect;
        opt.section = logicalIndex;
        opt.text.clear();
        opt.sortIndicator = QStyleOptionHeader::None;
        style()->drawControl(QStyle::CE_Header, &opt, p, this);
        TCanvas canvas;
        // The canvas borrows Qt's painter for this one section and must let go of it before the
        // function returns.
        canvas.BeginPaint(p);
        list_->DrawHeader(&canvas, logicalIndex, toTRect(rect));
        canvas.EndPaint();
    }

private:
    TSxCustomListView* list_;
};

template <class V>
class SxListWidget : public V {
public:
    explicit SxListWidget(TSxCustomListView* List) : list_(List), delegate_(nullptr, List)
    {
        // No click or key opens the editor by itself. Editing starts from
        // TSxListItem::EditCaption, which checks ReadOnly and asks OnEditing first.
        this->setEditTriggers(QAbstractItemView::NoEditTriggers);
        this->setSelectionMode(List->MultiSelect ? QAbstractItemView::ExtendedSelection
                                                 : QAbstractItemView::SingleSelection);
        // The delegate is a member without a Qt parent, so it is destroyed with the widget; the
        // view does not take ownership of it.
        this->setItemDelegate(&delegate_);
        this->setFrameShape(QFrame::StyledPanel);
    }
    // Qt keeps state() protected, so this is how TSxCustomListView::IsEditing gets at it.
    bool editing() const { return this->state() == QAbstractItemView::EditingState; }
    SxItemDelegate* delegate() { return &delegate_; }

protected:
    void paintEvent(QPaintEvent* e) override
    {
        QPainter p(this->viewport());
        paintStages(list_, &delegate_, &p, this->viewport()->rect(), [&] {
            // Qt allows one painter at a time on a widget. This one has to end before the view's
            // own paintEvent opens another on the same viewport.
            p.end();
            V::paintEvent(e);
        });
        // Drawn after the normal painting, on top of the empty background, with a new painter
        // because the first may have been ended above.
        if (list_->ItemCount() == 0 && !list_->GetEmptyNote().empty()) {
            QPainter note(this->viewport());
            note.setPen(this->palette().color(QPalette::Disabled, QPalette::Text));
            const QRect r = this->viewport()->rect().adjusted(6, 6, -6, -6);
            note.drawText(r, Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap,
                          QString::fromStdString(list_->GetEmptyNote()));
        }
    }
    void mousePressEvent(QMouseEvent* e) override
    {
        mouseToControl(list_, this, e, mouseMsg(e->button(), 0));
        // A right click on an unselected item selects it, as a left click does.
        if (e->button() == Qt::RightButton) {
            const QModelIndex i = this->indexAt(e->position().toPoint());
            // An item that is already selected is left alone, so a right click inside a selection
            // of several keeps them all for the menu. Moving the current index along with the
            // selection makes the clicked item the focused one, which RightClick relies on.
            if (i.isValid() && !this->selectionModel()->isSelected(i))
                this->selectionModel()->setCurrentIndex(
                    i, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
            // The view's own handler is skipped, since it would apply its selection rules to the
            // right button as well.
            return;
        }
        V::mousePressEvent(e);
    }
    void mouseReleaseEvent(QMouseEvent* e) override
    {
        if (e->button() == Qt::RightButton) {
            // Event positions count from the viewport, while the list's points count from the
            // widget. With the viewport at (1, 25), a click at (10, 5) becomes (11, 30).
            const QPoint at = e->position().toPoint() + this->viewport()->pos();
            // The order matters: RightClick opens the menu and sets menuShown_, the context-menu
            // message sent next then finds the flag and shows nothing, and WndProc clears the flag
            // when the button-up message arrives.
            list_->RightClick(TPoint{at.x(), at.y()});
            const QPoint g = e->globalPosition().toPoint();
            list_->Perform(WM_CONTEXTMENU, WPARAM(list_->GetHandle()), MAKELPARAM(g.x(), g.y()));
        }
        mouseToControl(list_, this, e, mouseMsg(e->button(), 1));
        V::mouseReleaseEvent(e);
    }
    void mouseDoubleClickEvent(QMouseEvent* e) override
    {
        // A left double click on empty space is not reported. The view's own handler is not called
        // either, so Qt starts no activation from it.
        if (this->indexAt(e->position().toPoint()).isValid() || e->button() != Qt::LeftButton)
            mouseToControl(list_, this, e, mouseMsg(e->button(), 2));
    }
    void wheelEvent(QWheelEvent* e) override
    {
        if (!wheelToControl(list_, e)) V::wheelEvent(e);
    }
    // Accepted without doing anything: menus are opened from the mouse release and from KeyDown,
    // and handling Qt's event too would open a second one.
    void contextMenuEvent(QContextMenuEvent* e) override { e->accept(); }
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override
    {
        V::currentChanged(current, previous);
        // While a widget is being made or taken down, widget_ need not point to it, and such
        // changes are not reported. Moving between columns of one row is no change; losing the
        // current row is reported with a null item.
        if (list_->widget_ == this && current.row() != previous.row())
            list_->Change(current.isValid() ? list_->Item(current.row()) : nullptr);
    }
    // A change of the selection is a change of those items' state too.
    void selectionChanged(const QItemSelection& selected, const QItemSelection& deselected) override
    {
        V::selectionChanged(selected, deselected);
        if (list_->widget_ != this) return;
        // One notification per change, however many rows it covers: the first newly selected index
        // speaks for them, or the first deselected one when nothing was added.
        const QModelIndexList changed = selected.isEmpty() ? deselected.indexes() : selected.indexes();
        // The row is tested against the item count because a deselection can name rows that the
        // list no longer holds.
        if (!changed.isEmpty() && changed.first().row() < list_->ItemCount())
            list_->Change(list_->Item(changed.first().row()));
    }

private:
    TSxCustomListView* list_;
    SxItemDelegate delegate_;
};

using SxReportWidget = SxListWidget<QTreeView>;
using SxIconWidget = SxListWidget<QListView>;

// The cast is unchecked and holds because CreateWidget makes nothing but item views; a null widget
// stays null.
static QAbstractItemView* view(QWidget* w) { return static_cast<QAbstractItemView*>(w); }
// The report view of a list's widget; none while the widget shows icons (or is not made).
static QTreeView* reportOf(QWidget* w) { return qobject_cast<QTreeView*>(w); }

// ---- list items -----------------------------------------------------------------------------

int TSxListItem::GetIndex() const { return owner_->IndexOf(this); }
std::string TSxListItem::GetCaption() const { return caption_; }
void TSxListItem::SetCaption(const std::string& Value)
{
    caption_ = Value;
    Update();
}

bool TSxListItem::GetSelected() const
{
    QWidget* w = owner_->widget_;
    // Selection lives in the widget's selection model, not in the item, so without a widget the
    // answer is false.
    return w && view(w)->selectionModel()->isSelected(owner_->indexOf(this));
}

void TSxListItem::SetSelected(bool Value)
{
    QAbstractItemView* v = view(owner_->Widget());
    // Touches this item's row alone; the rest of the selection stays as it was.
    v->selectionModel()->select(
        owner_->indexOf(this),
        (Value ? QItemSelectionModel::Select : QItemSelectionModel::Deselect) | QItemSelectionModel::Rows);
}

bool TSxListItem::GetFocused() const
{
    QWidget* w = owner_->widget_;
    return w && view(w)->currentIndex().row() == GetIndex();
}

void TSxListItem::SetFocused(bool Value)
{
    // Focus can be given but not taken away: false leaves the focused item unchanged.
    if (Value) owner_->SetItemFocused(this);
}

void TSxListItem::MakeVisible()
{
    if (QWidget* w = owner_->widget_) view(w)->scrollTo(owner_->indexOf(this));
}

bool TSxListItem::EditCaption()
{
    // ReadOnly is tested first, so OnEditing is not raised for a list that cannot be edited at
    // all.
    if (owner_->ReadOnly || !owner_->CanEdit(this)) return false;
    QAbstractItemView* v = view(owner_->Widget());
    MakeVisible();
    v->edit(owner_->indexOf(this));
    // Asks the view rather than assuming success, because edit() may open no editor.
    return owner_->IsEditing();
}

void TSxListItem::Update()
{
    QWidget* w = owner_->widget_;
    if (w) view(w)->update(owner_->indexOf(this));
}

TRect TSxListItem::IconRect() const
{
    QWidget* w = owner_->widget_;
    if (!w) return {};
    QRect r = view(w)->visualRect(owner_->indexOf(this));
    // visualRect counts from the viewport; the shift gives coordinates of the widget, the same
    // ones GetItemAt takes.
    r.translate(view(w)->viewport()->pos());
    TCustomImageList* images = owner_->viewStyle_ == vsIcon ? owner_->largeImages_ : owner_->smallImages_;
    const int iw = images ? images->GetWidth() : 16, ih = images ? images->GetHeight() : 16;
    if (owner_->viewStyle_ == vsIcon) {
        // Centres the icon across the cell, 2 pixels below its top. A cell from 0 that is 60 wide
        // with a 32-pixel image gives 14 to 46.
        const int x = r.left() + (r.width() - iw) / 2;
        return Rect(x, r.top() + 2, x + iw, r.top() + 2 + ih);
    }
    // In the other styles the icon sits 1 pixel from the left and is centred in the row: a row at
    // 40 that is 20 high with a 16-pixel image gives 42 to 58.
    const int y = r.top() + (r.height() - ih) / 2;
    return Rect(r.left() + 1, y, r.left() + 1 + iw, y + ih);
}

// ---- the list view --------------------------------------------------------------------------

TSxCustomListView::TSxCustomListView(TComponent* AOwner) : TWinControl(AOwner), model_(new SxListModel(this))
{
    ownPaint_ = false;
    tabStop_ = true;
    ControlStyle &= ~csCaptureMouse;
    SetColor(clWindow);
    SetBounds(0, 0, 250, 150);
}

TSxCustomListView::~TSxCustomListView()
{
    // The widget goes first, while the items and the model it reads are still there. The items are
    // then announced to OnDeletion while they still exist, and the model is deleted last.
    DestroyWnd();
    for (auto& i : items_) Delete(i.get());
    items_.clear();
    customDraw_.reset();
    delete model_;
}

QWidget* TSxCustomListView::CreateWidget(QWidget* Parent)
{
    QAbstractItemView* v;
    if (viewStyle_ == vsReport) {
        auto* t = new QorWidgetT<SxReportWidget>(this, this);
        t->setRootIsDecorated(false);
        // Lets the tree view measure one row for all instead of each one, which matters for large
        // folders.
        t->setUniformRowHeights(true);
        t->setAllColumnsShowFocus(true);
        t->setItemsExpandable(false);
        auto* h = new SxListHeader(this);
        t->setHeader(h);
        // One handler serves both signals below. It goes through widget_ rather than holding the
        // view, so it does nothing to the header when there is no widget.
        auto clicked = [this](int c) {
            // A click repaints the whole header (the glyph moves).
            if (QWidget* w = widget_) static_cast<QTreeView*>(w)->header()->viewport()->update();
            ColClick(c);
        };
        QObject::connect(h, &QHeaderView::sectionClicked, t, clicked);
        // Two quick clicks on a caption are two clicks: the second comes as a double click.
        QObject::connect(h, &QHeaderView::sectionDoubleClicked, t, clicked);
        v = t;
    } else {
        auto* l = new QorWidgetT<SxIconWidget>(this, this);
        // Large icons all take one cell; small icons and the list style are as wide as their
        // own caption, so that no name is cut.
        l->setUniformItemSizes(viewStyle_ == vsIcon);
        // Lays the items out again whenever the widget is resized, so that the wrapping follows
        // its width or height.
        l->setResizeMode(QListView::Adjust);
        l->setWrapping(true);
        l->setMovement(QListView::Static);
        if (viewStyle_ == vsIcon) {
            l->setViewMode(QListView::IconMode);
            l->setFlow(QListView::LeftToRight);
            l->setSpacing(2);
        } else {
            l->setViewMode(QListView::ListMode);
            // The list style fills a column before starting the next; small icons fill a row
            // first.
            l->setFlow(viewStyle_ == vsList ? QListView::TopToBottom : QListView::LeftToRight);
        }
        v = l;
    }
    v->setParent(Parent);
    v->installEventFilter(&keyboardMenus);
    v->setModel(model_);
    if (QTreeView* t = reportOf(v)) {
        // The tree view makes its header clickable and stretched only when it sorts itself.
        t->header()->setSectionsClickable(true);
        t->header()->setStretchLastSection(false);
        // Allows a column to be dragged or set as narrow as nothing; the style's minimum would
        // otherwise override small stored widths.
        t->header()->setMinimumSectionSize(0);
    }
    return v;
}

void TSxCustomListView::CreateWnd()
{
    TWinControl::CreateWnd();
    QAbstractItemView* v = view(widget_);
    v->setFont(GetFont()->GetQFont());
    QPalette pal = v->palette();
    pal.setColor(QPalette::Base, ToQColor(GetColor()));
    v->setPalette(pal);
    if (viewStyle_ == vsReport) {
        auto* t = static_cast<QTreeView*>(v);
        // Widths come from columns_, where rememberWidths put them before the previous widget was
        // destroyed.
        for (int i = 0; i < ColumnCount(); ++i) t->setColumnWidth(i, columns_[size_t(i)].Width);
    }
    for (TSxListItem* i : keptSelection_)
        if (IndexOf(i) >= 0) i->SetSelected(true);
    if (keptFocus_ && IndexOf(keptFocus_) >= 0)
        v->selectionModel()->setCurrentIndex(indexOf(keptFocus_), QItemSelectionModel::NoUpdate);
    // Cleared once used, so that pointers to items deleted later are not carried into the next
    // rebuild.
    keptSelection_.clear();
    keptFocus_ = nullptr;
    SetHeaderODStyle();
}

void TSxCustomListView::DestroyWnd()
{
    // Without a widget there is nothing to read, and going on would overwrite what was kept
    // earlier with an empty selection.
    if (widget_) {
        rememberWidths();
        keptSelection_ = SelectedItems();
        keptFocus_ = GetItemFocused();
    }
    TWinControl::DestroyWnd();
}

void TSxCustomListView::rememberWidths()
{
    QTreeView* t = reportOf(widget_);
    // The icon styles have no columns, so the widths last stored survive until the report style
    // returns.
    if (!t) return;
    for (int i = 0; i < ColumnCount(); ++i) columns_[size_t(i)].Width = t->columnWidth(i);
}

QModelIndex TSxCustomListView::indexOf(const TSxListItem* Item) const
{
    const int row = IndexOf(Item);
    // An item that is not in this list gives an invalid index, which Qt's views treat as no item.
    return row < 0 ? QModelIndex() : model_->createIndex(row, 0);
}

int TSxCustomListView::IndexOf(const TSxListItem* Item) const
{
    // A linear search that compares addresses without following them. It makes GetIndex and the
    // item methods built on indexOf cost time in proportion to the list, so avoid them inside
    // loops over large lists.
    for (size_t i = 0; i < items_.size(); ++i)
        if (items_[i].get() == Item) return int(i);
    return -1;
}

void TSxCustomListView::SetEmptyNote(const std::string& Value)
{
    if (Value == emptyNote_) return;
    emptyNote_ = Value;
    if (widget_) view(widget_)->viewport()->update();
}

TSxListItem* TSxCustomListView::AddItem(const std::string& Caption)
{
    std::vector<std::unique_ptr<TSxListItem>> one;
    one.push_back(std::make_unique<TSxListItem>(this));
    one.back()->caption_ = Caption;
    // Taken before the vector is moved away; the object itself stays where it is when its
    // ownership passes to items_.
    TSxListItem* item = one.back().get();
    AddItems(std::move(one));
    return item;
}

void TSxCustomListView::AddItems(std::vector<std::unique_ptr<TSxListItem>> Items)
{
    // Qt's insert range is inclusive and cannot express zero rows, so an empty batch has to leave
    // here.
    if (Items.empty()) return;
    const int first = ItemCount();
    // Announced before items_ grows. With 3 items present and 2 added, the rows are 3 to 4.
    model_->beginInsertRows({}, first, first + int(Items.size()) - 1);
    items_.reserve(items_.size() + Items.size());
    for (auto& i : Items) {
        i->owner_ = this;
        items_.push_back(std::move(i));
    }
    model_->endInsertRows();
}

void TSxCustomListView::DeleteItem(TSxListItem* Item)
{
    DeleteItems([Item](TSxListItem* i) { return i == Item; });
}

void TSxCustomListView::DeleteItems(const std::function<bool(TSxListItem*)>& Gone)
{
    // From the last to the first, one removal per run of neighbours.
    int end = ItemCount();
    // Going backwards keeps the rows still to be examined valid. Of 6 items with 1, 2 and 5 to go,
    // row 5 is removed first and then 1 to 2 together. Gone can be called twice for an item that
    // stops a run, so it must answer the same both times.
    while (end > 0) {
        int last = end - 1;
        while (last >= 0 && !Gone(items_[size_t(last)].get())) --last;
        if (last < 0) break;
        int first = last;
        while (first > 0 && Gone(items_[size_t(first - 1)].get())) --first;
        // OnDeletion sees the items while they are still in the list. The handler must not add or
        // remove items, because first and last are already fixed.
        for (int k = first; k <= last; ++k) Delete(items_[size_t(k)].get());
        // The views react to this call, for instance by moving the current row, and may ask for
        // items; the erase therefore has to wait until after it.
        model_->beginRemoveRows({}, first, last);
        items_.erase(items_.begin() + first, items_.begin() + last + 1);
        model_->endRemoveRows();
        end = first;
    }
}

void TSxCustomListView::ClearItems()
{
    // Each item is announced before the reset begins, while the model and items_ still agree.
    for (auto& i : items_) Delete(i.get());
    model_->beginResetModel();
    items_.clear();
    model_->endResetModel();
}

void TSxCustomListView::SortItems(const std::function<int(TSxListItem*, TSxListItem*)>& Compare)
{
    std::vector<TSxListItem*> order;
    order.reserve(items_.size());
    for (const auto& i : items_) order.push_back(i.get());
    // Stable, so items that compare equal keep their present order. Compare returns a negative
    // number when a goes before b and must be consistent. Sorting plain pointers leaves items_
    // untouched until ReorderItems.
    std::stable_sort(order.begin(), order.end(), [&](TSxListItem* a, TSxListItem* b) { return Compare(a, b) < 0; });
    ReorderItems(order);
}

void TSxCustomListView::ReorderItems(const std::vector<TSxListItem*>& Order)
{
    if (Order.size() != items_.size()) return;
    std::unordered_map<const TSxListItem*, int> rows;  // the present row of each item
    rows.reserve(items_.size());
    for (size_t i = 0; i < items_.size(); ++i) rows.emplace(items_[i].get(), int(i));
    // Two inverse maps: from gives the old row for a new one, to the new row for an old one.
    // Turning A, B, C into C, A, B gives from = 2, 0, 1 and to = 1, 2, 0. The -1 marks a row not
    // yet placed.
    std::vector<int> from(Order.size()), to(items_.size(), -1);
    for (size_t i = 0; i < Order.size(); ++i) {
        auto at = rows.find(Order[i]);
        // Catches an unknown item and one listed twice before anything has been moved or
        // signalled.
        if (at == rows.end() || to[size_t(at->second)] >= 0) return;  // not a permutation: unchanged
        from[i] = at->second;
        to[size_t(at->second)] = int(i);
    }
    emit model_->layoutAboutToBeChanged();
    // Read after the signal, since views save their state as persistent indexes in answer to it.
    const QModelIndexList before = model_->persistentIndexList();
    std::vector<std::unique_ptr<TSxListItem>> sorted(items_.size());
    for (size_t i = 0; i < from.size(); ++i) sorted[i] = std::move(items_[size_t(from[i])]);
    items_ = std::move(sorted);
    // Moves the persistent indexes with their items, so the selection and the focus stay on the
    // same items rather than on the same rows.
    for (const QModelIndex& i : before)
        model_->changePersistentIndex(i, model_->createIndex(to[size_t(i.row())], i.column()));
    emit model_->layoutChanged();
}

TSxListItem* TSxCustomListView::GetItemAt(int X, int Y) const
{
    if (!widget_) return nullptr;
    QAbstractItemView* v = view(widget_);
    // The point counts from the widget and indexAt wants it from the viewport, the reverse of the
    // shift in IconRect.
    const QModelIndex i = v->indexAt(QPoint(X, Y) - v->viewport()->pos());
    return i.isValid() ? items_[size_t(i.row())].get() : nullptr;
}

void TSxCustomListView::BeginUpdate()
{
    // Calls nest: just the outermost pair switches painting, so each BeginUpdate needs its
    // EndUpdate, also when an exception leaves the code between them.
    if (updating_++ == 0 && widget_) widget_->setUpdatesEnabled(false);
}

void TSxCustomListView::EndUpdate()
{
    if (--updating_ == 0 && widget_) widget_->setUpdatesEnabled(true);
}

void TSxCustomListView::UpdateItems()
{
    if (widget_) view(widget_)->viewport()->update();
}

TSxListItem* TSxCustomListView::GetSelected() const
{
    if (!widget_) return nullptr;
    QAbstractItemView* v = view(widget_);
    const QModelIndex cur = v->currentIndex();
    // The focused item wins if it is selected. The current index may lie in a detail column, hence
    // the step to column 0, where the items are identified.
    if (cur.isValid() && v->selectionModel()->isSelected(cur.siblingAtColumn(0)))
        return items_[size_t(cur.row())].get();
    const QModelIndexList rows = v->selectionModel()->selectedRows();
    if (rows.isEmpty()) return nullptr;
    int first = rows.front().row();
    // The selection model gives rows in no promised order, so the topmost one is searched for.
    for (const QModelIndex& i : rows) first = std::min(first, i.row());
    return items_[size_t(first)].get();
}

int TSxCustomListView::SelCount() const
{
    return widget_ ? int(view(widget_)->selectionModel()->selectedRows().size()) : 0;
}

std::vector<TSxListItem*> TSxCustomListView::SelectedItems() const
{
    std::vector<TSxListItem*> out;
    if (!widget_) return out;
    QModelIndexList rows = view(widget_)->selectionModel()->selectedRows();
    // Sorted into the order on screen, which callers would otherwise get in the order of
    // selecting.
    std::sort(rows.begin(), rows.end(),
              [](const QModelIndex& a, const QModelIndex& b) { return a.row() < b.row(); });
    for (const QModelIndex& i : rows) out.push_back(items_[size_t(i.row())].get());
    return out;
}

TSxListItem* TSxCustomListView::GetItemFocused() const
{
    if (!widget_) return nullptr;
    const QModelIndex cur = view(widget_)->currentIndex();
    return cur.isValid() ? items_[size_t(cur.row())].get() : nullptr;
}

void TSxCustomListView::SetItemFocused(TSxListItem* Item)
{
    QAbstractItemView* v = view(Widget());
    // Moves the focus and leaves the selection as it is.
    v->selectionModel()->setCurrentIndex(indexOf(Item), QItemSelectionModel::NoUpdate);
}

void TSxCustomListView::ClearSelection()
{
    if (widget_) view(widget_)->selectionModel()->clearSelection();
}

void TSxCustomListView::SelectAll()
{
    if (MultiSelect) view(Widget())->selectAll();
}

bool TSxCustomListView::IsEditing() const
{
    if (!widget_) return false;
    // The two widget types share no base that exposes editing(), so the type is found out here. If
    // it is not the report widget it must be the icon one, as CreateWidget makes no third kind.
    if (auto* r = dynamic_cast<SxReportWidget*>(widget_)) return r->editing();
    return static_cast<SxIconWidget*>(widget_)->editing();
}

void TSxCustomListView::AddColumn(const std::string& Caption, int Width, TAlignment Alignment)
{
    // A new column changes the shape of each row, so the model is reset, which also drops the
    // selection and the current row in the view.
    model_->beginResetModel();
    columns_.push_back(TSxListColumn{Caption, Width, Alignment});
    model_->endResetModel();
    // Must follow the reset: until then the header has no section for the new column to give a
    // width to.
    if (QTreeView* t = reportOf(widget_)) t->setColumnWidth(ColumnCount() - 1, Width);
}

void TSxCustomListView::ClearColumns()
{
    model_->beginResetModel();
    columns_.clear();
    model_->endResetModel();
}

int TSxCustomListView::ColumnWidth(int Index) const
{
    // The live width comes first because the user may have dragged the column since it was stored.
    // In the other styles the stored width counts, and a bad index raises out_of_range.
    if (QTreeView* t = reportOf(widget_)) return t->columnWidth(Index);
    return columns_.at(size_t(Index)).Width;
}

void TSxCustomListView::SetColumnWidth(int Index, int Width)
{
    // Stored as well as shown, so the width holds when there is no report widget at the moment.
    columns_.at(size_t(Index)).Width = Width;
    if (QTreeView* t = reportOf(widget_)) t->setColumnWidth(Index, Width);
}

void TSxCustomListView::SetViewStyle(TSxViewStyle Value)
{
    if (viewStyle_ == Value) return;
    if (widget_) {
        // The state is read before viewStyle_ changes, while the widget still matches the style;
        // CreateWnd gives it to the new one.
        rememberWidths();
        keptSelection_ = SelectedItems();
        keptFocus_ = GetItemFocused();
    }
    viewStyle_ = Value;
    // A report and an icon arrangement are different Qt views: the widget is made again.
    if (widget_) RecreateWnd();
}

void TSxCustomListView::SetSmallImages(TCustomImageList* Value)
{
    smallImages_ = Value;
    UpdateItems();
}

void TSxCustomListView::SetLargeImages(TCustomImageList* Value)
{
    largeImages_ = Value;
    UpdateItems();
}

std::string TSxCustomListView::GetItemText(TSxListItem* Item, int Column)
{
    if (Column == 0) return Item->caption_;
    // Column 1 is SubItems[0], so an item with one sub-item has an empty column 2. Column 0 has to
    // be handled before this, as subtracting 1 from it would turn into a huge index.
    return size_t(Column - 1) < Item->SubItems.size() ? Item->SubItems[size_t(Column - 1)] : std::string();
}

int TSxCustomListView::GetItemImage(TSxListItem* Item) { return Item->ImageIndex; }

// ---- header ---------------------------------------------------------------------------------

bool TSxCustomListView::HeaderOwnerDrawn() const
{
    // The native header shows the sort arrow right of the text.
    return displayMode_ != ptlvNone && displayMode_ != ptlvRightOfText;
}

void TSxCustomListView::SetHeaderODStyle()
{
    QTreeView* t = reportOf(widget_);
    // restyling_ stops a second entry if changing the header leads back here.
    if (!t || restyling_) return;
    ++restyling_;
    ++restyles_;
    QHeaderView* h = t->header();
    // Leaves the native arrow to ptlvRightOfText with a sort column set; the other modes either
    // show none or draw their own. A sort column of -1 means unsorted.
    const bool native = !HeaderOwnerDrawn() && displayMode_ != ptlvNone && sortColumn_ >= 0;
    h->setSortIndicatorShown(native);
    if (native)
        h->setSortIndicator(sortColumn_,
                            sortDirection_ == ptsdAsc ? Qt::AscendingOrder : Qt::DescendingOrder);
    h->viewport()->update();
    --restyling_;
}

void TSxCustomListView::SetHeaderSortColumn(int Value)
{
    if (sortColumn_ == Value) return;
    sortColumn_ = Value;
    SetHeaderODStyle();
}

void TSxCustomListView::SetHeaderSortDirection(TSxLvSortDirection Value)
{
    if (sortDirection_ == Value) return;
    sortDirection_ = Value;
    SetHeaderODStyle();
}

void TSxCustomListView::SetHeaderSortDisplayMode(TSxLvHeaderSortDisplayMode Value)
{
    if (displayMode_ == Value) return;
    displayMode_ = Value;
    SetHeaderODStyle();
}

TRect TSxCustomListView::GlyphBox(const TRect& T)
{
    // The box is s + 1 wide and s high. For a text area from 2 to 18 that starts at 6, s is 9, and
    // the box runs from 6 to 16 across and from 4 to 13 down.
    const int s = (T.Top + T.Bottom) / 2 - 1;
    TRect b;
    b.Left = T.Left;
    b.Right = T.Left + s + 1;
    b.Top = (T.Top + T.Bottom - s) / 2 - 1;
    b.Bottom = b.Top + s;
    return b;
}

void TSxCustomListView::DrawHeader(TCanvas* Canvas, int Column, const TRect& Rect)
{
    Canvas->SetFont(GetFont());
    Canvas->GetBrush()->SetColor(clBtnFace);
    // Keeps the face clear of the frame that the header's style has already drawn: a section of
    // 100 by 20 leaves 2 to 98 and 2 to 18.
    TRect inset = Rect;
    inset.Left += 2;
    inset.Top += 2;
    inset.Right -= 2;
    inset.Bottom -= 2;
    if (HeaderDefaultDrawing) DefaultDrawHeader(Canvas, Column, inset);
}

void TSxCustomListView::DefaultDrawHeader(TCanvas* Canvas, int Column, const TRect& R)
{
    // A list without columns still has one section in the header, and it has no entry in columns_.
    if (Column < 0 || Column >= ColumnCount()) return;
    const TSxListColumn& col = columns_[size_t(Column)];
    TRect text = R;
    text.Left += 4;
    text.Right -= 4;
    // Keeps a long caption or the arrow from running into the neighbouring section; the matching
    // ClearClip is at the end, so no case below may return early.
    Canvas->SetClipRect(R);
    Canvas->GetBrush()->SetStyle(bsClear);
    uint32_t align = col.Alignment == taRightJustify ? DT_RIGHT
                     : col.Alignment == taCenter     ? DT_CENTER
                                                     : DT_LEFT;
    // Cuts a long caption with an ellipsis and shows an ampersand as it is instead of underlining
    // the next letter.
    const uint32_t flags = DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS | DT_NOPREFIX;
    TRect box = GlyphBox(text);
    // The width is kept apart because some cases move the box sideways.
    const int s = box.Right - box.Left;
    auto drawCaption = [&](TRect r) { Canvas->DrawText(col.Caption, r, flags | align); };
    switch (displayMode_) {
        case ptlvNone: drawCaption(text); break;
        case ptlvLeftAlign:
            // A column of 15 pixels or less gets its caption alone. Otherwise a box from 6 to 16
            // moves the caption's start to 21.
            if (Column == sortColumn_ && R.Right - R.Left > 15) {
                DrawHeaderGlyphs(Canvas, Column, box);
                text.Left = box.Right + 5;
            }
            drawCaption(text);
            break;
        case ptlvRightOfText:
            if (col.Alignment != taRightJustify) {
                drawCaption(text);
                const int w = Canvas->TextWidth(col.Caption);
                box.Left = text.Left + w + 5;
                box.Right = box.Left + s;
                DrawHeaderGlyphs(Canvas, Column, box);
                break;
            }
            // A right-aligned caption ends at the edge with no room after it, so the arrow is
            // placed as in ptlvRightAlign.
            [[fallthrough]];
        case ptlvRightAlign:
            // With the text ending at 94 and a box 10 wide, the arrow takes 79 to 89 and the
            // caption must end at 75.
            box.Right = text.Right - 5;
            box.Left = box.Right - s;
            if (Column == sortColumn_) {
                DrawHeaderGlyphs(Canvas, Column, box);
                text.Right = box.Left - 4;
            }
            drawCaption(text);
            break;
    }
    Canvas->ClearClip();
}

void TSxCustomListView::DrawHeaderGlyphs(TCanvas* Canvas, int Column, const TRect& Box)
{
    if (Column != sortColumn_ || Column < 0) return;
    const int width = ColumnWidth(Column);
    // The arrow is left out unless the column is more than twice as wide as its box: a box of 10
    // needs at least 21 pixels.
    if (width <= 2 * (Box.Right - Box.Left)) return;
    if (sortDirection_ == ptsdDesc)
        DrawUpArrow(Canvas, Box, clBtnFace, clBtnShadow, clBtnHighlight);
    else
        DrawDownArrow(Canvas, Box, clBtnFace, clBtnShadow, clBtnHighlight);
}

// The no-colour value of the class library: nothing is filled.
static constexpr TColor NoFill = TColor(0x1FFFFFFF);

static int arrowHeight(const TRect& R)
{
    int h = R.Bottom - R.Top - 1;
    // An odd height makes the base, one longer, even, so the tip falls exactly in the middle. A
    // box 9 high gives 8, then 7; one 10 high gives 9. Very small boxes are held at 1.
    if (h % 2 == 0) --h;
    return std::max(h, 1);
}

void TSxCustomListView::DrawUpArrow(TCanvas* Canvas, const TRect& R, TColor Fill, TColor Dark, TColor Light)
{
    const int h = arrowHeight(R), w = h + 1;
    if (Fill != NoFill) {
        Canvas->GetBrush()->SetStyle(bsSolid);
        Canvas->GetBrush()->SetColor(Fill);
        Canvas->FillRect(R);
    }
    // For a box from 6 to 16 and 4 to 13, h is 7 and w is 8: the tip is at (10, 4) and the base
    // runs from (6, 11) to (14, 11).
    const int l = R.Left, t = R.Top, b = R.Top + h, mid = l + w / 2;
    Canvas->GetPen()->SetColor(Dark);
    Canvas->MoveTo(mid, t);
    Canvas->LineTo(l, b);
    Canvas->GetPen()->SetColor(Light);
    Canvas->MoveTo(l, b);
    Canvas->LineTo(l + w, b);
    Canvas->MoveTo(mid, t);
    Canvas->LineTo(l + w, b);
}

void TSxCustomListView::DrawDownArrow(TCanvas* Canvas, const TRect& R, TColor Fill, TColor Dark, TColor Light)
{
    const int h = arrowHeight(R), w = h + 1;
    if (Fill != NoFill) {
        Canvas->GetBrush()->SetStyle(bsSolid);
        Canvas->GetBrush()->SetColor(Fill);
        Canvas->FillRect(R);
    }
    const int l = R.Left, t = R.Top, b = R.Top + h, mid = l + w / 2;
    // The left and top edges are dark and the right one is light, matching the dark left edge of
    // the up arrow, so both look lit from the same side.
    Canvas->GetPen()->SetColor(Dark);
    Canvas->MoveTo(l, t);
    Canvas->LineTo(mid, b);
    Canvas->MoveTo(l, t);
    Canvas->LineTo(l + w, t);
    Canvas->GetPen()->SetColor(Light);
    Canvas->MoveTo(l + w, t);
    Canvas->LineTo(mid, b);
}

// ---- custom drawing, menus and events of the list -------------------------------------------

LRESULT TSxCustomListView::CustomDrawNotify(TSxNMCustomDraw& Record)
{
    LRESULT result = 0;
    if (IsDesigning()) return result;
    // Drops the object of the previous drawing stage, so that a handler's settings for one item do
    // not carry over to the next.
    customDraw_.reset();
    SxCustomDraw(&Record, &result);
    return result;
}

TSxCustomDraw* TSxCustomListView::CreateCustomDraw(TSxNMCustomDraw* Record, LRESULT* Result)
{
    return new TSxLvCustomDraw(Record, Result, GetFont());
}

TSxCustomDraw* TSxCustomListView::SxCustomDraw(TSxNMCustomDraw* Record, LRESULT* Result)
{
    TSxListItem* item = nullptr;
    const bool isItem = Record->DrawStage & CDDS_ITEM;
    // The item number comes from the drawing record and is checked, so handlers may get a null
    // item.
    auto itemOf = [&] { return Record->ItemSpec < items_.size() ? items_[Record->ItemSpec].get() : nullptr; };
    // This event comes at each stage, for the whole list as well as for items; the simpler one
    // below comes just before an item is painted.
    if (OnSxCustomDrawEx) {
        customDraw_.reset(CreateCustomDraw(Record, Result));
        if (isItem) item = itemOf();
        OnSxCustomDrawEx(this, customDraw_.get(), item);
    }
    // The item stage is made of several bits, so the whole pattern is compared; a plain test would
    // also match the prepaint stage of the list itself.
    if (OnSxCustomDraw && (Record->DrawStage & CDDS_ITEMPREPAINT) == CDDS_ITEMPREPAINT) {
        // Reuses the object the first handler had, so the second sees its changes and both are
        // applied together by the single Apply below.
        if (!customDraw_) customDraw_.reset(CreateCustomDraw(Record, Result));
        if (!item) item = itemOf();
        OnSxCustomDraw(this, customDraw_.get(), item);
    }
    if (customDraw_) customDraw_->Apply();
    // Asks for the stages of the individual items; it is added after Apply so that it joins
    // whatever result the handlers chose.
    if (Record->DrawStage & CDDS_PREPAINT) *Result |= CDRF_NOTIFYITEMDRAW;
    return customDraw_.get();
}

void TSxCustomListView::popupAt(TPopupMenu* Menu, TPoint Client)
{
    // Set before the menu opens, so that its handlers can tell which control it was opened for.
    Menu->SetPopupComponent(this);
    const TPoint s = ClientToScreen(Client);
    Menu->Popup(s.X, s.Y);
}

void TSxCustomListView::RightClick(TPoint Client)
{
    if (IsDesigning()) return;
    // A click opens the menu where the pointer is; only the keyboard's opens at the item.
    TSxListItem* focused = GetItemFocused();
    // Goes straight to the item menu at the pointer when an item has the focus and something is
    // selected; otherwise the longer way decides, which ends in the list's own menu.
    if (focused && (focused->GetSelected() || GetSelected()))
        DoItemContextMenu(Client);
    else
        DoPreItemContextMenu(Client);
}

void TSxCustomListView::KeyDown(uint16_t& Key, TShiftState Shift)
{
    const TShiftState mods = Shift & (ssShift | ssAlt | ssCtrl);
    if ((Key == VK_APPS && mods == 0) || (Key == VK_F10 && mods == ssShift)) {
        // Marks the key as used before the base class and its handlers see it.
        Key = 0;
        // The point counts just when no item is suitable; with a selected item the menu opens at
        // its icon.
        DoPreItemContextMenu(TPoint{0, 0});
    }
    TWinControl::KeyDown(Key, Shift);
}

void TSxCustomListView::DoPreItemContextMenu(TPoint Point)
{
    TSxListItem* focused = GetItemFocused();
    TSxListItem* target = nullptr;
    if (focused && focused->GetSelected())
        target = focused;
    else
        target = GetSelected();
    // Both are needed: without a focused item, or with nothing selected, the list's general menu
    // is shown at the given point and OnItemContextMenu is not raised.
    if (!focused || !target) {
        menuShown_ = true;  // the context-menu message that follows a click shows nothing more
        if (TPopupMenu* m = GetPopupMenu()) popupAt(m, Point);
        return;
    }
    const TRect r = target->IconRect();
    // The centre of the icon: one from 14 to 46 across and 2 to 34 down puts the menu at (30, 18).
    DoItemContextMenu(TPoint{(r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2});
}

void TSxCustomListView::DoItemContextMenu(TPoint Point)
{
    TPopupMenu* menu = GetPopupMenu();
    // Point and menu go by reference, so a handler can move the menu, put another in its place or
    // set it to null to show none. The item passed is the focused one, even where another selected
    // item gave the position.
    ItemContextMenu(GetItemFocused(), Point, menu);
    menuShown_ = true;
    if (menu) popupAt(menu, Point);
}

void TSxCustomListView::ItemContextMenu(TSxListItem* Item, TPoint& Point, TPopupMenu*& Menu)
{
    if (OnItemContextMenu) OnItemContextMenu(this, Item, Point, Menu);
}

void TSxCustomListView::WndProc(TMessage& Message)
{
    switch (Message.Msg) {
        case WM_CONTEXTMENU: {
            // The menu for this click has already been dealt with; the result of 1 reports the
            // message as handled.
            if (menuShown_) {
                Message.Result = 1;
                return;
            }
            if (IsDesigning() || !GetSelected() || !GetItemFocused()) {
                TWinControl::WndProc(Message);
                return;
            }
            // An LParam of -1 means the keyboard asked, so there is no pointer position to use.
            if (Message.LParam == -1) {
                DoPreItemContextMenu(TPoint{0, 0});
            } else {
                // The halves are read as signed because screen coordinates are negative on a
                // monitor to the left of or above the main one.
                const TPoint s{LoWordSigned(Message.LParam), HiWordSigned(Message.LParam)};
                DoItemContextMenu(ScreenToClient(s));
            }
            Message.Result = 1;
            return;
        }
        case WM_RBUTTONUP:
            if (menuShown_ && GetPopupMenu()) {
                TPopupMenu* m = GetPopupMenu();
                const bool was = m->GetAutoPopup();
                // Keeps the base class from opening the same menu again on the button-up; the
                // setting is put back right after.
                m->SetAutoPopup(false);
                TWinControl::WndProc(Message);
                m->SetAutoPopup(was);
            } else {
                TWinControl::WndProc(Message);
            }
            // Cleared last, when the click is over, so that the next right click can open a menu
            // again.
            menuShown_ = false;
            return;
        // Claims the arrow keys and typed characters for the list, which a dialog would otherwise
        // use to move between controls.
        case WM_GETDLGCODE: Message.Result = DLGC_WANTARROWS | DLGC_WANTCHARS; return;
        default: TWinControl::WndProc(Message);
    }
}

void TSxCustomListView::ColClick(int Column)
{
    if (OnColumnClick) OnColumnClick(this, Column);
}

void TSxCustomListView::Change(TSxListItem* Item)
{
    // Item is null when the current row has gone, so handlers have to allow for it.
    if (OnChange) OnChange(this, Item);
}

bool TSxCustomListView::CanEdit(TSxListItem* Item)
{
    // Editing is allowed unless a handler says no.
    bool allow = true;
    if (OnEditing) OnEditing(this, Item, allow);
    return allow;
}

void TSxCustomListView::Edit(TSxListItem* Item, std::string& S)
{
    // The handler gets the text by reference and may correct it before it becomes the caption;
    // without a handler the typed text is taken as it is.
    if (OnEdited) OnEdited(this, Item, S);
    Item->SetCaption(S);
}

void TSxCustomListView::Delete(TSxListItem* Item)
{
    // Just raises the event. The callers remove the item from items_ afterwards, so handlers can
    // still read it.
    if (OnDeletion) OnDeletion(this, Item);
}
