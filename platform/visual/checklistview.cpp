// The report-style list of items with check boxes and columns.
#include "platform/visual/checklistview.h"

#include "platform/visual/published.h"

#include "platform/visual/qorwidget.h"

#include <QHeaderView>
#include <QMouseEvent>
#include <QTimer>
#include <QTreeWidget>

#include <strings.h>
#include <algorithm>
#include <functional>

// clang-format off
QOR_IMPLEMENT_CLASS(TCheckListView, TWinControl, "ComCtrls")
{
    using namespace published;
    Align(b);
    b.Bool("CheckBoxes", &TCheckListView::CheckBoxes, &TCheckListView::CheckBoxes).Default(0);
    b.Bool("ReadOnly", &TCheckListView::ReadOnly, &TCheckListView::ReadOnly).Default(1);
    b.Bool("RowSelect", &TCheckListView::RowSelect, &TCheckListView::RowSelect).Default(0);
    b.Bool("ShowColumnHeaders", &TCheckListView::ShowColumnHeaders, &TCheckListView::ShowColumnHeaders).Default(1);
    b.Bool("SortByText", &TCheckListView::SortByText, &TCheckListView::SortByText).Default(0);
    WindowedControl(b, clWindow, true);
}
// clang-format on

namespace {
QString qs(const std::string& s) { return QString::fromStdString(s); }

// The list's widget, which also tells a click of the left button at or right of the left edge
// of an item's label (so not on its check box).
class CheckTree : public QorWidgetT<QTreeWidget> {
public:
    using QorWidgetT::QorWidgetT;
    std::function<void(int row)> labelClicked;
    // Asked before a key (F2) or a slow second click opens a caption for editing.
    std::function<bool(int row)> mayEdit;
    // The row whose caption an edit was last opened for.
    int editRow = -1;
    // Set while the control itself opens an edit it has already allowed.
    bool allowed = false;

protected:
    bool edit(const QModelIndex& index, EditTrigger trigger, QEvent* event) override
    {
        // A slow second click only arms Qt's timer, which opens the edit through here again;
        // the question is asked then, so that a double click in between asks nothing.
        if (!allowed && trigger != SelectedClicked && index.isValid() && (editTriggers() & trigger) &&
            (index.flags() & Qt::ItemIsEditable) && state() != EditingState && mayEdit &&
            !mayEdit(index.row()))
            return false;
        const bool opened = QorWidgetT::edit(index, trigger, event);
        if (opened) editRow = index.row();
        return opened;
    }
    void mouseReleaseEvent(QMouseEvent* e) override
    {
        const QPoint at = e->position().toPoint();
        const QModelIndex hit = indexAt(at);
        const bool left = e->button() == Qt::LeftButton;
        QorWidgetT::mouseReleaseEvent(e);
        if (!left || !hit.isValid() || !labelClicked) return;
        const QModelIndex first = hit.siblingAtColumn(0);
        QStyleOptionViewItem option;
        initViewItemOption(&option);
        option.rect = visualRect(first);
        option.features |= QStyleOptionViewItem::HasDisplay;
        if (first.data(Qt::CheckStateRole).isValid())
            option.features |= QStyleOptionViewItem::HasCheckIndicator;
        const QRect label = style()->subElementRect(QStyle::SE_ItemViewItemText, &option, this);
        if (at.x() >= label.left()) labelClicked(first.row());
    }
};
}  // namespace

TCheckListView::TCheckListView(TComponent* AOwner) : TWinControl(AOwner)
{
    ownPaint_ = false;
    tabStop_ = true;
    ControlStyle &= ~(csClickEvents | csCaptureMouse);
    SetBounds(0, 0, 121, 97);
}

QTreeWidget* TCheckListView::Q() { return static_cast<QTreeWidget*>(Widget()); }

void TCheckListView::AddColumn(const std::string& caption, int width)
{
    columns_.push_back({caption, width});
    rebuild();
}

int TCheckListView::ColumnWidth(int column) const
{
    if (column < 0 || column >= ColumnCount()) return 0;
    return columns_[size_t(column)].width;
}

void TCheckListView::SetColumnWidth(int column, int width)
{
    if (column < 0 || column >= ColumnCount()) return;
    columns_[size_t(column)].width = std::max(0, width);
    if (HandleAllocated()) Q()->setColumnWidth(column, columns_[size_t(column)].width);
}

void TCheckListView::AutoSizeColumn(int column)
{
    if (column < 0 || column >= ColumnCount() || !HandleAllocated()) return;
    Q()->resizeColumnToContents(column);
    columns_[size_t(column)].width = Q()->columnWidth(column);
}

void TCheckListView::SetColumnCaption(int column, const std::string& caption)
{
    if (column < 0 || column >= ColumnCount()) return;
    columns_[size_t(column)].caption = caption;
    rebuild();
}

int TCheckListView::AddItem(const std::string& caption)
{
    size_t at = items_.size();
    if (SortByText) {
        at = 0;
        while (at < items_.size() && strcasecmp(items_[at].caption.c_str(), caption.c_str()) <= 0) ++at;
        if (selected_ >= int(at)) ++selected_;
    }
    Item item;
    item.caption = caption;
    items_.insert(items_.begin() + std::ptrdiff_t(at), item);
    ++generation_;
    rebuild();
    return int(at);
}

void TCheckListView::DeleteItem(int index)
{
    if (index < 0 || index >= Count()) return;
    items_.erase(items_.begin() + index);
    ++generation_;
    if (selected_ == index)
        selected_ = -1;
    else if (selected_ > index)
        --selected_;
    rebuild();
}

void TCheckListView::Clear()
{
    items_.clear();
    ++generation_;
    selected_ = -1;
    rebuild();
}

std::string TCheckListView::Caption(int index) const
{
    return index >= 0 && index < Count() ? items_[size_t(index)].caption : std::string();
}

void TCheckListView::SetItemCaption(int index, const std::string& caption)
{
    if (index < 0 || index >= Count()) return;
    items_[size_t(index)].caption = caption;
    updateItem(index);
}

std::string TCheckListView::SubItem(int index) const
{
    return index >= 0 && index < Count() ? items_[size_t(index)].sub : std::string();
}

void TCheckListView::SetSubItem(int index, const std::string& text)
{
    if (index < 0 || index >= Count()) return;
    items_[size_t(index)].sub = text;
    updateItem(index);
}

bool TCheckListView::Checked(int index) const
{
    return index >= 0 && index < Count() && items_[size_t(index)].checked;
}

void TCheckListView::SetChecked(int index, bool checked)
{
    if (index < 0 || index >= Count() || items_[size_t(index)].checked == checked) return;
    items_[size_t(index)].checked = checked;
    updateItem(index);
    if (OnItemChecked) OnItemChecked(this, index);
}

intptr_t TCheckListView::Data(int index) const
{
    return index >= 0 && index < Count() ? items_[size_t(index)].data : 0;
}

void TCheckListView::SetData(int index, intptr_t data)
{
    if (index >= 0 && index < Count()) items_[size_t(index)].data = data;
}

void TCheckListView::SetSelected(int index)
{
    if (index < -1 || index >= Count()) index = -1;
    if (index == selected_) return;
    const int old = selected_;
    selected_ = index;
    updateItem(old);
    updateItem(index);
    if (old >= 0 && OnSelectItem) OnSelectItem(this, old, false);
    if (index >= 0 && index == selected_ && OnSelectItem) OnSelectItem(this, index, true);
}

int TCheckListView::IndexOfCaption(const std::string& caption, bool ignoreCase) const
{
    for (int i = 0; i < Count(); ++i) {
        const std::string& c = items_[size_t(i)].caption;
        if (ignoreCase ? strcasecmp(c.c_str(), caption.c_str()) == 0 : c == caption) return i;
    }
    return -1;
}

void TCheckListView::EditCaption(int index)
{
    if (ReadOnly || index < 0 || index >= Count()) return;
    bool allow = true;
    const unsigned generation = generation_;
    if (OnEditing) OnEditing(this, index, allow);
    if (!allow || !HandleAllocated() || generation != generation_) return;
    QTreeWidgetItem* item = Q()->topLevelItem(index);
    if (!item) return;
    auto* t = static_cast<CheckTree*>(Q());
    t->allowed = true;
    t->editItem(item, 0);
    t->allowed = false;
}

// Handlers run from the widget's signals may add or remove items. The widget is rebuilt from
// the event loop once the signal has been handled, never under Qt's feet: the signal comes
// from inside Qt's own handling of the clicked item (its setData reads the item again after
// the signal), so even the end of the handler is too early to delete it.
struct TCheckListView::Guard {
    TCheckListView* v;
    explicit Guard(TCheckListView* view) : v(view) { ++v->inSignal_; }
    ~Guard()
    {
        if (--v->inSignal_ > 0 || !v->pending_ || !v->HandleAllocated()) return;
        TCheckListView* view = v;
        QTimer::singleShot(0, view->Q(), [view] {
            if (view->pending_ && view->inSignal_ == 0) view->rebuild();
        });
    }
};

QWidget* TCheckListView::CreateWidget(QWidget* Parent)
{
    auto* t = new CheckTree(this, Parent);
    t->labelClicked = [this](int row) {
        Guard guard(this);
        if (row < Count() && OnItemClick) OnItemClick(this, row);
    };
    t->setRootIsDecorated(false);
    t->setUniformRowHeights(true);
    // F2 and a second click on the selected item (not part of a double click) rename it, as
    // in every file list; the double click does too.
    t->setEditTriggers(QAbstractItemView::EditKeyPressed | QAbstractItemView::SelectedClicked);
    t->mayEdit = [this](int row) {
        if (ReadOnly || row < 0 || row >= Count()) return false;
        bool allow = true;
        if (OnEditing) OnEditing(this, row, allow);
        return allow;
    };
    // An edit that ends without a new caption (Esc, or the same text) is told too, with the
    // caption unchanged, so that the owner undoes what it did when the edit began.
    QObject::connect(t->itemDelegate(), &QAbstractItemDelegate::closeEditor, t, [this, t] {
        const int i = t->editRow;
        t->editRow = -1;
        if (i < 0 || i >= Count() || !OnEdited) return;
        QTreeWidgetItem* item = t->topLevelItem(i);
        if (!item || item->text(0).toStdString() != items_[size_t(i)].caption) return;
        Guard guard(this);
        std::string s = items_[size_t(i)].caption;
        OnEdited(this, i, s);
    });
    QObject::connect(t, &QTreeWidget::itemChanged, t, [this, t](QTreeWidgetItem* item, int column) {
        if (syncing_) return;
        const int i = t->indexOfTopLevelItem(item);
        if (i < 0 || i >= Count()) return;
        Guard guard(this);
        if (column != 0) return;
        // A handler may add, remove or refill the items: after it, index i may name another
        // item and the widget's row still shows the old one, so nothing of this change is
        // carried further once the items have changed under it.
        const unsigned generation = generation_;
        const bool checked = item->checkState(0) == Qt::Checked;
        if (CheckBoxes && checked != items_[size_t(i)].checked) {
            items_[size_t(i)].checked = checked;
            if (OnItemChecked) OnItemChecked(this, i);
            if (generation != generation_) return;
        }
        const std::string text = item->text(0).toStdString();
        if (i < Count() && text != items_[size_t(i)].caption) {
            std::string s = text;
            t->editRow = -1;  // told here; the editor's closing need not tell it again
            if (OnEdited) OnEdited(this, i, s);
            if (generation == generation_ && i < Count()) {
                items_[size_t(i)].caption = s;
                updateItem(i);
            }
        }
    });
    QObject::connect(t, &QTreeWidget::itemSelectionChanged, t, [this, t] {
        if (syncing_) return;
        Guard guard(this);
        const auto sel = t->selectedItems();
        SetSelected(sel.isEmpty() ? -1 : t->indexOfTopLevelItem(sel.first()));
    });
    QObject::connect(t, &QTreeWidget::itemDoubleClicked, t, [this, t](QTreeWidgetItem* item, int) {
        Guard guard(this);
        EditCaption(t->indexOfTopLevelItem(item));
    });
    return t;
}

void TCheckListView::CreateWnd()
{
    TWinControl::CreateWnd();
    rebuild();
}

void TCheckListView::updateItem(int index)
{
    if (index < 0 || index >= Count() || !HandleAllocated()) return;
    if (pending_) return;  // the coming rebuild shows it
    QTreeWidget* t = Q();
    QTreeWidgetItem* item = t->topLevelItem(index);
    if (!item) return rebuild();
    const Item& it = items_[size_t(index)];
    syncing_ = true;
    item->setText(0, qs(it.caption));
    if (t->columnCount() > 1) item->setText(1, qs(it.sub));
    if (CheckBoxes) item->setCheckState(0, it.checked ? Qt::Checked : Qt::Unchecked);
    item->setSelected(index == selected_);
    if (index == selected_) t->setCurrentItem(item);
    syncing_ = false;
}

void TCheckListView::rebuild()
{
    if (!HandleAllocated()) return;
    if (inSignal_ > 0) {
        pending_ = true;
        return;
    }
    pending_ = false;
    QTreeWidget* t = Q();
    syncing_ = true;
    t->clear();
    const int columns = std::max(1, ColumnCount());
    t->setColumnCount(columns);
    QStringList headers;
    for (auto& c : columns_) headers << qs(c.caption);
    t->setHeaderLabels(headers);
    t->setHeaderHidden(!ShowColumnHeaders);
    t->header()->setSectionsClickable(false);
    for (int c = 0; c < ColumnCount(); ++c) t->setColumnWidth(c, columns_[size_t(c)].width);
    t->setSelectionBehavior(RowSelect ? QAbstractItemView::SelectRows : QAbstractItemView::SelectItems);
    t->setSelectionMode(QAbstractItemView::SingleSelection);
    for (int i = 0; i < Count(); ++i) {
        const Item& it = items_[size_t(i)];
        auto* item = new QTreeWidgetItem(t);
        item->setText(0, qs(it.caption));
        if (columns > 1) item->setText(1, qs(it.sub));
        Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
        if (CheckBoxes) {
            flags |= Qt::ItemIsUserCheckable;
            item->setCheckState(0, it.checked ? Qt::Checked : Qt::Unchecked);
        }
        if (!ReadOnly) flags |= Qt::ItemIsEditable;
        item->setFlags(flags);
        if (i == selected_) {
            item->setSelected(true);
            t->setCurrentItem(item);
        }
    }
    syncing_ = false;
}
