// The report-style list view.
#include "platform/visual/stdctrls_listview.h"

#include "platform/controltext.h"
#include "platform/visual/published.h"
#include "platform/visual/qorwidget.h"

#include <QAbstractTableModel>
#include <QHeaderView>
#include <QScrollBar>
#include <QTreeView>

#include <algorithm>
#include <cstdint>
#include <cstring>

// clang-format off
QOR_IMPLEMENT_CLASS(TListColumn, TCollectionItem, "ComCtrls")
{
    b.Str("Caption", &TListColumn::GetCaption, &TListColumn::SetCaption);
    b.Int("Width", &TListColumn::GetWidth, &TListColumn::SetWidth).Default(50);
}
QOR_IMPLEMENT_CLASS(TListItem, TCollectionItem, "ComCtrls")
{
    b.Str("Caption", &TListItem::GetCaption, &TListItem::SetCaption);
    published::Strings(b, "SubItems", &TListItem::GetSubItems);
}
QOR_IMPLEMENT_CLASS(TListColumns, TOwnedCollection, "ComCtrls") {}
QOR_IMPLEMENT_CLASS(TListItems, TOwnedCollection, "ComCtrls") {}
QOR_IMPLEMENT_CLASS(TListView, TWinControl, "ComCtrls")
{
    using namespace published;
    Align(b);
    Collection(b, "Columns", &TListView::GetColumns, &TListView::SetColumns);
    Collection(b, "Items", &TListView::GetItems, &TListView::SetItems);
    WindowedControl(b, clWindow, true, [](TClassBuilder<TListView>& e) {
        e.Event("OnChange", &TListView::OnChange, &TListView::OnChange);
    });
}
// clang-format on

static QString qs(const std::string& s) { return QString::fromStdString(s); }

void TListColumn::Assign(TPersistent* Source)
{
    if (auto* c = dynamic_cast<TListColumn*>(Source)) {
        caption_ = c->caption_;
        width_ = c->width_;
        Changed(false);
        return;
    }
    TCollectionItem::Assign(Source);
}

void TListColumn::SetCaption(const std::string& Value) { Store(caption_, Value); }

void TListColumn::SetWidth(int Value) { Store(width_, Value); }

TListItem::TListItem(TCollection* Collection) : TControlItem(Collection) {}

TListItem::~TListItem() = default;

void TListItem::Assign(TPersistent* Source)
{
    if (auto* i = dynamic_cast<TListItem*>(Source)) {
        caption_ = i->caption_;
        Data = i->Data;
        subItems_ = i->subItems_;
        Changed(false);
        return;
    }
    TCollectionItem::Assign(Source);
}

void TListItem::SetCaption(const std::string& Value) { Store(caption_, Value); }

namespace {

// A packed sub-item: its length in four bytes, then its text.
void appendCell(std::string& To, std::string_view Text)
{
    const auto n = uint32_t(Text.size());
    To.append(reinterpret_cast<const char*>(&n), sizeof n);
    To.append(Text);
}

// The packed sub-items from At on: the next one into Text; false past the last.
bool nextCell(const std::string& Cells, size_t& At, std::string_view& Text)
{
    uint32_t n = 0;
    if (At + sizeof n > Cells.size()) return false;
    std::memcpy(&n, Cells.data() + At, sizeof n);
    Text = std::string_view(Cells).substr(At + sizeof n, n);
    At += sizeof n + n;
    return true;
}

template <class Lines>
std::string packCells(const Lines& All)
{
    size_t bytes = 0;
    for (std::string_view l : All) bytes += sizeof(uint32_t) + l.size();
    std::string cells;
    cells.reserve(bytes);
    for (std::string_view l : All) appendCell(cells, l);
    return cells;
}

}  // namespace

std::vector<std::string> TListItem::subItemList() const
{
    std::vector<std::string> lines;
    size_t at = 0;
    std::string_view text;
    while (nextCell(subItems_, at, text)) lines.emplace_back(text);
    return lines;
}

void TListItem::setSubItemList(const std::vector<std::string>& Lines)
{
    std::string cells = packCells(Lines);
    if (cells == subItems_) return;
    subItems_ = std::move(cells);
    Changed(false);
}

TStrings* TListItem::GetSubItems() const
{
    if (!subItemsList_) {
        auto* self = const_cast<TListItem*>(this);
        auto* s = new TCallbackStrings;
        s->get = [self](int i) { return std::string(self->SubItem(i)); };
        s->count = [self] { return self->SubItemCount(); };
        s->insert = [self](int i, const std::string& v) {
            std::vector<std::string> lines = self->subItemList();
            lines.insert(lines.begin() + i, v);
            self->setSubItemList(lines);
        };
        s->put = [self](int i, const std::string& v) {
            std::vector<std::string> lines = self->subItemList();
            lines[size_t(i)] = v;
            self->setSubItemList(lines);
        };
        s->remove = [self](int i) {
            std::vector<std::string> lines = self->subItemList();
            lines.erase(lines.begin() + i);
            self->setSubItemList(lines);
        };
        s->clear = [self] { self->setSubItemList({}); };
        subItemsList_.reset(s);
    }
    return subItemsList_.get();
}

void TListItem::SetSubItems(TStrings* Value)
{
    std::vector<std::string> lines;
    for (int i = 0; Value && i < Value->GetCount(); ++i) lines.push_back(Value->Get(i));
    setSubItemList(lines);
}

void TListItem::SetImageIndex(int Value)
{
    if (Value == imageIndex_) return;
    imageIndex_ = Value;
    Changed(false);
}

std::string_view TListItem::SubItem(int Index) const
{
    size_t at = 0;
    std::string_view text;
    for (int i = 0; nextCell(subItems_, at, text); ++i)
        if (i == Index) return text;
    return {};
}

int TListItem::SubItemCount() const
{
    size_t at = 0;
    std::string_view text;
    int n = 0;
    while (nextCell(subItems_, at, text)) ++n;
    return n;
}

template <class Item>
TListViewCollection<Item>::TListViewCollection(TListView* Owner)
    : TOwnedCollection(Owner, Item::StaticClass())
{}

template <class Item>
void TListViewCollection<Item>::Update(TCollectionItem*)
{
    if (auto* view = static_cast<TListView*>(GetOwner())) view->Refresh();
}

template class TListViewCollection<TListColumn>;
template class TListViewCollection<TListItem>;

TListView::TListView(TComponent* AOwner)
    : TWinControl(AOwner), columns_(new TListColumns(this)), items_(new TListItems(this))
{
    ownPaint_ = false;
    tabStop_ = true;
    SetBounds(0, 0, 250, 150);
    imagesLink_.OnChange = TNotifyEvent(this, &TListView::imagesChanged);
}

TListView::~TListView()
{
    // The collections report to the view while they go: detach them first.
    columns_->SetOwner(nullptr);
    items_->SetOwner(nullptr);
    delete columns_;
    delete items_;
}

namespace {

// The rows as the view asks for them, read from the list's items: nothing is made per row, so a
// list of ten thousand messages costs the view only the rows in sight.
class ListViewModel : public QAbstractTableModel {
public:
    ListViewModel(TListView* View, QObject* Parent) : QAbstractTableModel(Parent), view_(View) {}
    int rowCount(const QModelIndex& Parent) const override
    {
        return Parent.isValid() ? 0 : view_->GetItems()->Count();
    }
    int columnCount(const QModelIndex& Parent) const override
    {
        return Parent.isValid() ? 0 : std::max(1, view_->GetColumns()->Count());
    }
    QVariant data(const QModelIndex& Index, int Role) const override
    {
        if (!Index.isValid()) return {};
        if (Role == Qt::DecorationRole) {
            if (Index.column() != 0) return {};
            TCustomImageList* images = view_->GetSmallImages();
            const TListItem* it = images ? view_->GetItems()->Items(Index.row()) : nullptr;
            if (!it || it->GetImageIndex() < 0 || it->GetImageIndex() >= images->Count()) return {};
            return images->Pixmap(it->GetImageIndex());
        }
        if (Role != Qt::DisplayRole) return {};
        const TListItem* it = view_->GetItems()->Items(Index.row());
        if (!it) return {};
        // The texts come from outside (a page's names and values in a message, a file's
        // name): shown with their control characters escaped, so that an override of the
        // text's direction does not turn the rest of a row around. Only the rows drawn are
        // looked at, and a text without any is shown as it is.
        const int k = Index.column() - 1;
        if (k >= it->SubItemCount()) return {};
        const std::string_view text = k < 0 ? std::string_view(it->GetCaption()) : it->SubItem(k);
        if (qor::platform::needsEscape(text, qor::platform::KeepLineFeeds)) {
            const std::string shown = qor::platform::escapeControls(text, qor::platform::KeepLineFeeds);
            return QString::fromUtf8(shown.data(), qsizetype(shown.size()));
        }
        return QString::fromUtf8(text.data(), qsizetype(text.size()));
    }
    QVariant headerData(int Section, Qt::Orientation Orientation, int Role) const override
    {
        if (Orientation != Qt::Horizontal || Role != Qt::DisplayRole) return {};
        if (Section < view_->GetColumns()->Count())
            return qs(view_->GetColumns()->Items(Section)->GetCaption());
        return {};
    }
    // Everything the view shows changed: columns, rows or both.
    void reset()
    {
        beginResetModel();
        endResetModel();
    }

private:
    TListView* view_;
};

// Showing a row (a click on a wide cell, a row chosen by the program) moves the list only up
// and down: scrolling sideways to the clicked cell would hide the first columns.
class ListViewWidget : public QorWidgetT<QTreeView> {
public:
    ListViewWidget(TListView* View, QWidget* Parent)
        : QorWidgetT(View, Parent), model_(new ListViewModel(View, this))
    {
        setModel(model_);
    }
    ListViewModel* listModel() const { return model_; }
    void scrollTo(const QModelIndex& Index, ScrollHint Hint) override
    {
        QScrollBar* bar = horizontalScrollBar();
        const int keep = bar->value();
        QorWidgetT::scrollTo(Index, Hint);
        bar->setValue(keep);
    }

private:
    ListViewModel* model_;
};

}  // namespace

QWidget* TListView::CreateWidget(QWidget* Parent)
{
    auto* t = new ListViewWidget(this, Parent);
    t->setRootIsDecorated(false);
    t->setUniformRowHeights(true);
    t->setSelectionMode(QAbstractItemView::SingleSelection);
    t->setSelectionBehavior(QAbstractItemView::SelectRows);
    QObject::connect(t->selectionModel(), &QItemSelectionModel::currentRowChanged, t,
                     [this](const QModelIndex& cur, const QModelIndex&) {
                         if (syncing_) return;
                         itemIndex_ = cur.isValid() ? cur.row() : -1;
                         if (OnChange) OnChange(this);
                     });
    return t;
}

void TListView::CreateWnd()
{
    TWinControl::CreateWnd();
    if (smallImages_)
        static_cast<QTreeView*>(widget_)->setIconSize(
            QSize(smallImages_->GetWidth(), smallImages_->GetHeight()));
    Refresh();
}

void TListView::SetSmallImages(TCustomImageList* Value)
{
    if (Value == smallImages_) return;
    if (smallImages_) {
        smallImages_->UnRegisterChanges(&imagesLink_);
        smallImages_->RemoveFreeNotification(this);
    }
    smallImages_ = Value;
    if (Value) {
        Value->RegisterChanges(&imagesLink_);
        Value->FreeNotification(this);
    }
    if (widget_) {
        static_cast<QTreeView*>(widget_)->setIconSize(Value ? QSize(Value->GetWidth(), Value->GetHeight())
                                                            : QSize());
        Refresh();
    }
}

void TListView::Notification(TComponent* AComponent, TOperation Operation)
{
    TWinControl::Notification(AComponent, Operation);
    if (Operation == opRemove && AComponent == smallImages_) SetSmallImages(nullptr);
}

int TListView::AddItem(std::string Caption, std::initializer_list<std::string_view> SubItems, int ImageIndex)
{
    items_->BeginUpdate();
    // Made as a list item directly: the collection's general way finds the class by name and
    // checks what it made, which costs more than the item when ten thousand rows come at once.
    auto* item = new TListItem(items_);
    item->caption_ = std::move(Caption);
    item->subItems_ = packCells(SubItems);
    item->imageIndex_ = ImageIndex;
    items_->EndUpdate();
    // The new item is the last: asking the item would search the whole list for it.
    return items_->Count() - 1;
}

void TListView::Clear()
{
    itemIndex_ = -1;
    items_->Clear();
}

void TListView::SetItemIndex(int Value)
{
    itemIndex_ = Value >= 0 && Value < items_->Count() ? Value : -1;
    if (!widget_) return;
    // Only the selection moves: stepping through a long list must not rebuild its rows.
    auto* t = static_cast<QTreeView*>(widget_);
    syncing_ = true;
    if (itemIndex_ >= 0 && itemIndex_ < t->model()->rowCount()) {
        // By the row's index: the widget would find an item's row by searching its list.
        const QModelIndex row = t->model()->index(itemIndex_, 0);
        t->setCurrentIndex(row);
        t->scrollTo(row);  // through the view's own rule
    } else {
        t->setCurrentIndex(QModelIndex());
        t->clearSelection();
    }
    syncing_ = false;
}

void TListView::Refresh()
{
    if (itemIndex_ >= items_->Count()) itemIndex_ = -1;
    if (!widget_) return;
    auto* t = static_cast<ListViewWidget*>(widget_);
    syncing_ = true;
    t->listModel()->reset();
    // A list without columns is a plain list: no header with a made-up caption over it.
    t->setHeaderHidden(columns_->Count() == 0);
    for (int i = 0; i < columns_->Count(); ++i) t->setColumnWidth(i, columns_->Items(i)->GetWidth());
    if (itemIndex_ >= 0) t->setCurrentIndex(t->model()->index(itemIndex_, 0));
    syncing_ = false;
}
