// The shell list: filling, filtering, sorting, refreshing in place, opening, renaming, new
// folders and change notification.
#include "shell/sxshelllist.h"

#include "platform/classes/typinfo.h"
#include "platform/uiservice.h"
#include "platform/visual/forms.h"
#include "platform/visual/keys.h"
#include "shell/sxdragdrop.h"
#include "shell/sxitemdata.h"
#include "shell/sxshconsts.h"
#include "shell/sxshelltree.h"

#include <QDateTime>
#include <QFontMetrics>
#include <QStyle>
#include <QWidget>

#include <sys/stat.h>
#include <algorithm>
#include <climits>
#include <cstring>
#include <cstdlib>
#include <filesystem>
#include <map>

// Shows one folder of the shell namespace as rows with name, size, type and modified columns, and
// keeps them in step with the disk. Setting the folder reference runs folderChanged, which hands
// the new list to a linked tree, or failing that a linked combo, and then refills. FillItems
// rebuilds the rows from nothing, while RefreshItems merges a fresh enumeration into them and so
// keeps the selection. A change message only starts a timer, and its expiry does the refresh. Rows
// hold identifiers relative to the shown folder, so current_ and folderList_ must describe the
// same folder as the rows. Refreshes that come during an edit or a drag wait in refreshPending_.
QOR_IMPLEMENT_CLASS(TSxCustomShellList, TSxCustomListView, "USxShellControls") {}
QOR_IMPLEMENT_CLASS(TSxShellList, TSxCustomShellList, "USxShellControls")
{
    // A linked tree or combo decides the folder: then it is not stored.
    b.Obj("Folder", &TSxShellList::GetFolder, &TSxShellList::SetFolder, &TSxShellLocator::StaticClass)
        .Stored([](TSxShellList* l) { return !l->GetShellTree() && !l->GetShellCombo(); });
    b.Str("FileFilter", &TSxShellList::GetFileFilter, &TSxShellList::SetFileFilter);
}

namespace {
// The refresh timer's id.
constexpr uintptr_t RefreshTimer = 1;
// Delays from the last change to the refresh: the focused list sooner.
constexpr uint32_t FocusedRefreshMs = 400;
constexpr uint32_t UnfocusedRefreshMs = 2000;
// Attributes asked for when deciding whether an item is listed.
constexpr uint32_t IncludeRequest = 0x720B0000;
// Default column widths (no saved widths yet).
constexpr int DefaultWidths[4] = {200, 60, 100, 120};

// The width that shows a file's date and time whole in the current locale and the given font:
// the widest of a late day and hour in each month, with the cell's margins.
int fileTimeColumnWidth(const QFont& Font, const QStyle* Style)
{
    const QFontMetrics fm(Font);
    int widest = 0;
    for (int month = 1; month <= 12; ++month) {
        const QDateTime t(QDate(2026, month, 28), QTime(23, 58, 58));
        const QString text = QString::fromStdString(SxFormatFileTime(t.toSecsSinceEpoch()));
        widest = std::max(widest, fm.horizontalAdvance(text));
    }
    // The margin counts on both sides: with a style margin of 3 it is 4, so a text 120 pixels wide
    // asks for 120 + 8 + 4 = 132. Without a style 4 is assumed.
    const int margin = Style ? Style->pixelMetric(QStyle::PM_FocusFrameHMargin) + 1 : 4;
    return widest + 2 * margin + 4;
}
}  // namespace

TSxCustomShellList::TSxCustomShellList(TComponent* AOwner)
    : TSxCustomListView(AOwner), folder_(std::make_unique<TSxShellLocator>())
{
    folder_->OnChange = TNotifyEvent(this, &TSxCustomShellList::folderChanged);
    SetSmallImages(ShellGetSystemImageList(ptsizSmall));
    SetLargeImages(ShellGetSystemImageList(ptsizLarge));
    // The order matters: addItems sets OverlayIndex 0 for a share and 1 for a link, which are
    // positions in this list.
    SmallOverlays.Images = {ShellOverlayImageIndex(ShellOverlayShare),
                            ShellOverlayImageIndex(ShellOverlayLink)};
    LargeOverlays = SmallOverlays;
    SxDeviceChangeHandler()->Add(TSxDeviceChangeEvent(this, &TSxCustomShellList::DeviceChangeDetected));
    SxShellControlCreated(this);
}

TSxCustomShellList::~TSxCustomShellList()
{
    // Deregistered before anything is torn down, with the same object and method as in the
    // constructor, so that no device message arrives at a half-destroyed list.
    SxDeviceChangeHandler()->Remove(TSxDeviceChangeEvent(this, &TSxCustomShellList::DeviceChangeDetected));
    SxShellControlDestroyed(this);
    if (HandleAllocated()) KillTimer(GetHandle(), RefreshTimer);
    changes_.reset();
    // Cleared here and not left to the base class: the Delete override frees the data of each row,
    // and once the base destructor runs, virtual calls no longer reach it.
    ClearItems();
}

void TSxCustomShellList::CreateWnd()
{
    TSxCustomListView::CreateWnd();
    const bool fill = HasOption(ptsloAutoFill) && ItemCount() == 0;
    // Posted, so the fill runs from the message loop once the window is complete. The handler
    // looks at the item count again, because the list may have been filled by then.
    if (fill) PostMessage(GetHandle(), AM_DEFERREDFILL, 0, 0);
    if (!IsDesigning()) SxInstallDragDrop(this);
    // A folder shown before the window was made anew is watched again (a fill watches its own).
    if (!fill && current_ && HasOption(ptsloDynamicRefresh) && !IsDesigning()) InstallChangeHandler();
}

// Drops the pointer to a linked control that is being destroyed, so that later calls fall back to
// the list's own folder handling.
void TSxCustomShellList::Notification(TComponent* AComponent, TOperation Operation)
{
    TSxCustomListView::Notification(AComponent, Operation);
    if (Operation == opRemove && AComponent == reinterpret_cast<TComponent*>(shellTree_))
        shellTree_ = nullptr;
    if (Operation == opRemove && AComponent == shellCombo_) shellCombo_ = nullptr;
}

void TSxCustomShellList::SetShellTree(TSxCustomShellTree* Value) { shellTree_ = Value; }

void TSxCustomShellList::SetShellCombo(TSxCustomShellCombo* Value)
{
    shellCombo_ = Value;
    // Asks the combo to announce its destruction to this list, which is what lets Notification
    // clear the pointer.
    if (Value) Value->FreeNotification(this);
}

// Gives null for no item and also for a row the application added itself, which carries no data.
// Callers have to test the result.
TSxShListData* TSxCustomShellList::GetDataFromItem(TSxListItem* Item) const
{
    return Item ? static_cast<TSxShListData*>(Item->Data) : nullptr;
}

TSxShListData* TSxCustomShellList::GetSelectedItem() const { return GetDataFromItem(GetSelected()); }

TSxShListData* TSxCustomShellList::GetShListData(int Index) const
{
    return Index >= 0 && Index < ItemCount() ? GetDataFromItem(Item(Index)) : nullptr;
}

int TSxCustomShellList::ShellSelCount() const
{
    int n = 0;
    for (TSxListItem* i : SelectedItems())
        if (i->Data) ++n;
    return n;
}

// ---- options, folder, filter, sort ----------------------------------------------------------

void TSxCustomShellList::SetOptions(TSxShellListOptions Value)
{
    const TSxShellListOptions was = options_;
    options_ = Value;
    if (!HandleAllocated()) return;
    // The exclusive or leaves just the options that flipped, so assigning the same set again
    // neither renews the watch nor reads the folder. Without a window the value is only stored,
    // and CreateWnd and the fills read it later.
    const TSxShellListOptions changed = was ^ Value;
    if (changed & SxListOption(ptsloDynamicRefresh)) {
        if (HasOption(ptsloDynamicRefresh))
            InstallChangeHandler();
        else if (changes_)
            changes_->RemoveAllChangeHandlers();
    }
    if (changed & (SxListOption(ptsloHideFoldersWhenLinkedToTree) | SxListOption(ptsloShowHidden)))
        RefreshItems();
}

// Runs on each change of folder_. Handing the list to the tree can come back through TreeChanged
// and set folder_ again; the raised guard makes that nested call skip both the hand-over and the
// fill. The event below is outside the guard, so it fires for nested changes too. If the fill
// throws, the guard is lowered and the event does not fire.
void TSxCustomShellList::folderChanged(TObject*)
{
    if (folderGuard_ == 0) {
        ++folderGuard_;
        try {
            if (shellTree_) {
                // A tree in the middle of its own update is left alone; the list still fills.
                if (shellTree_->updateCount_ == 0) shellTree_->DoSetSelectedIdList(folder_->GetIdList());
            } else if (shellCombo_) {
                shellCombo_->GetSelectedFolder()->SetIdList(folder_->GetIdList());
            }
            FillItems();
        } catch (...) {
            --folderGuard_;
            throw;
        }
        --folderGuard_;
    }
    FolderChanged();
}

void TSxCustomShellList::FolderChanged()
{
    if (OnFolderChanged) OnFolderChanged(this);
}

void TSxCustomShellList::SetFileFilter(const std::string& Value)
{
    // An unchanged filter returns early, so setting it again does not refill the list.
    if (Value == fileFilter_) {
        if (Value.empty()) masks_.clear();
        return;
    }
    fileFilter_ = Value;
    // Masks split at ';' and also at ',' (filter texts of the desktop hold either).
    masks_ = SxSplitFileMasks(Value);
    if (!(ComponentState() & csLoading) && HasOption(ptsloAutoFill)) FillItems();
}

// Decides once per fill whether names are tested at all. Virtual folders have no path and are not
// filtered. "*" and "*.*" both count as no filter, so a name without a dot, such as "Makefile", is
// still listed under "*.*".
void TSxCustomShellList::FilterPreApply()
{
    filtering_ = current_ && !current_->Path().empty() && !fileFilter_.empty() && fileFilter_ != "*" &&
                 fileFilter_ != "*.*" && !masks_.empty();
}

bool TSxCustomShellList::FilterApply(const std::string& Name, uint32_t Attributes)
{
    // Folders pass whatever the masks say, so that a filter such as "*.txt" does not block the way
    // down.
    if (Attributes & SFGAO_FOLDER) return true;
    for (const std::string& m : masks_)
        if (SxMatchesFileMask(Name, m)) return true;
    return false;
}

void TSxCustomShellList::FilterPostApply() { filtering_ = false; }

// Value is a column number counted from 1 whose sign gives the direction: 3 is the third column
// ascending, -3 the same column descending, and 0 leaves the rows unsorted. The header is set
// before the equality test because its marks may have been lost when the columns were rebuilt.
void TSxCustomShellList::SetSortColumn(int Value)
{
    SetHeaderSortColumn(std::abs(Value) - 1);
    SetHeaderSortDirection(Value < 0 ? ptsdDesc : ptsdAsc);
    // Tells ColClick that a sort was chosen during the click, so it does not apply its own on top.
    sortSet_ = true;
    if (Value == sortColumn_) return;
    sortColumn_ = Value;
    sortList();
}

// Turns the signed column into a zero-based index and a factor: -2 gives column 1 and sign -1,
// which reverses each comparison. Keys are read once per row if all rows carry data; a single row
// without data switches the whole sort to pairwise comparison.
void TSxCustomShellList::sortList()
{
    if (sortColumn_ == 0 || !current_) return;
    const intptr_t column = std::abs(sortColumn_) - 1;
    const int sign = sortColumn_ < 0 ? -1 : 1;
    IShellFolderPtr folder = current_;
    // The folder reads what it orders by once per item; the comparisons then use those keys.
    struct Row {
        TSxListItem* item;
        ShellSortKey key;
    };
    std::vector<Row> rows;
    rows.reserve(size_t(ItemCount()));
    for (int i = 0; i < ItemCount(); ++i) {
        TSxListItem* item = Item(i);
        auto* d = static_cast<TSxShListData*>(item->Data);
        if (!d) {
            // Items of the application's own compare equal to everything: no keys for them.
            SortItems([&](TSxListItem* a, TSxListItem* b) {
                auto* da = static_cast<TSxShListData*>(a->Data);
                auto* db = static_cast<TSxShListData*>(b->Data);
                if (!da || !db) return 0;
                const HRESULT hr = folder->CompareIDs(column, da->GetRelativeIdList(), db->GetRelativeIdList());
                // A comparison that fails counts as equal, so the sort carries on.
                return FAILED(hr) ? 0 : sign * CompareResultOrder(hr);
            });
            return;
        }
        rows.push_back({item, folder->SortKeyOf(column, d->GetRelativeIdList())});
    }
    // Stable, so rows with equal keys keep the order they had before.
    std::stable_sort(rows.begin(), rows.end(), [&](const Row& a, const Row& b) {
        return sign * folder->CompareSortKeys(column, a.key, b.key) < 0;
    });
    std::vector<TSxListItem*> order;
    order.reserve(rows.size());
    for (const Row& r : rows) order.push_back(r.item);
    ReorderItems(order);
}

void TSxCustomShellList::ColClick(int Column)
{
    // Cleared before the base class runs, since a click handler called from there may pick a sort
    // through SetSortColumn. In that case the flag is set again and the default below is skipped.
    // By default, clicks on the second column go from 2 to -2 and back to 2.
    sortSet_ = false;
    TSxCustomListView::ColClick(Column);
    if (sortSet_) return;
    // The current column again turns ascending into descending; anything else sorts ascending.
    if (Column + 1 == sortColumn_)
        SetSortColumn(-sortColumn_);
    else
        SetSortColumn(Column + 1);
}

// ---- filling ----------------------------------------------------------------------------------

void TSxCustomShellList::FillStart()
{
    if (OnFillStart) OnFillStart(this);
}

void TSxCustomShellList::FillComplete()
{
    if (OnFillComplete) OnFillComplete(this);
}

// The column widths a person left, shared by every list of the program, so that the next
// folder and the next list open with them.
struct SxColumnMemory {
    bool defaultsRead = false;
    std::vector<int> widths;
};
static SxColumnMemory& columnMemory()
{
    static SxColumnMemory memory;
    return memory;
}

void TSxCustomShellList::saveColumnWidths()
{
    // initColumns sets columnMode_ to 2 once its four columns stand. Before that there are no
    // widths worth remembering.
    if (columnMode_ != 2 || ColumnCount() == 0) return;
    std::vector<int>& w = columnMemory().widths;
    w.clear();
    for (int i = 0; i < ColumnCount(); ++i) w.push_back(ColumnWidth(i));
}

// Rebuilds the columns for each fill. The current widths are saved first, because clearing the
// columns loses them, and are put back afterwards from the memory shared by all lists.
void TSxCustomShellList::initColumns()
{
    saveColumnWidths();
    // The namespace's folders answer no details of their own: the default columns.
    ClearColumns();
    AddColumn(SxLoadStr(_SColumnName), DefaultWidths[0]);
    AddColumn(SxLoadStr(_SColumnSize), DefaultWidths[1], taRightJustify);
    AddColumn(SxLoadStr(_SColumnType), DefaultWidths[2]);
    const QWidget* w = Widget();
    AddColumn(SxLoadStr(_SColumnModified),
              std::max(DefaultWidths[3], fileTimeColumnWidth(GetFont()->GetQFont(), w ? w->style() : nullptr)));
    SxColumnMemory& memory = columnMemory();
    // The smaller of the two counts bounds the loop, so an empty or shorter memory leaves the
    // remaining columns at their defaults.
    if (memory.defaultsRead)
        for (int i = 0; i < std::min(ColumnCount(), int(memory.widths.size())); ++i)
            SetColumnWidth(i, memory.widths[size_t(i)]);
    memory.defaultsRead = true;
    columnMode_ = 2;
    SetHeaderODStyle();
    // A sort column past the last one falls back to the name: with four columns, 6 becomes 1.
    const int sort = ColumnCount() < sortColumn_ ? 1 : sortColumn_;
    // No sort in use has this value, so SetSortColumn cannot return early at its equality test
    // when the sort itself is unchanged.
    sortColumn_ = INT_MIN;  // applied (and sorted) below
    SetSortColumn(sort);
}

void TSxCustomShellList::DestroyWnd()
{
    // Widths are read while the window still exists; they would be gone after the base call.
    if (HandleAllocated()) saveColumnWidths();
    // The watches and the refresh timer belong to this window.
    changes_.reset();
    timerRunning_ = false;
    TSxCustomListView::DestroyWnd();
}

// Reads the folder anew and loses the selection; RefreshItems is the gentler way. It needs a
// window, and during an edit it only notes that a refresh is due, since clearing the rows would
// remove the one being edited. Sorting comes after the fill, and the watch is installed last, on
// the folder now shown.
void TSxCustomShellList::FillItems()
{
    if (!HandleAllocated()) return;
    if (IsEditing()) {
        refreshPending_ = true;
        return;
    }
    ++fills_;
    ClearSelection();
    ClearItems();
    IShellFolderPtr folder;
    // A copy, because GetIdList returns a reference into folder_, and handlers called during the
    // fill could set another folder.
    const PItemIDList list = folder_->GetIdList();
    const HRESULT hr = ShellGetFolderFromIdList(list, folder);
    if (FAILED(hr) || !folder) {
        // The rows are already gone here, so current_ must not go on naming the former folder.
        // With it empty, sortList does nothing and RefreshItems tries a full fill. ENOENT stands
        // in when the result carries no error number.
        current_.reset();
        SxRaiseSystemError(ErrnoFromHResult(hr) ? ErrnoFromHResult(hr) : ENOENT);
    }
    current_ = folder;
    FilterPreApply();
    FillList(folder, list);
    FilterPostApply();
    sortList();
    // Gives the keyboard a starting row without selecting it.
    if (ItemCount() > 0) SetItemFocused(Item(0));
    if (HasOption(ptsloDynamicRefresh) && !IsDesigning()) InstallChangeHandler();
}

void TSxCustomShellList::noteUnreadable(HRESULT Listed)
{
    // A successful listing gives 0 and thus an empty note, which removes the reason left by an
    // earlier failure.
    const int error = FAILED(Listed) ? ErrnoFromHResult(Listed) : 0;
    SetEmptyNote(error ? FormatStrPos(SxLoadStr(_SFolderUnreadable), {std::strerror(error)}) : std::string());
}

// Makes Folder the current one and adds its entries. Both must be set before addItems, because
// shouldInclude asks current_ for attributes and joins folderList_ with each relative identifier.
// On an exception the update is closed and FillComplete still runs, so handlers that prepared
// something in FillStart can undo it.
void TSxCustomShellList::FillList(const IShellFolderPtr& Folder, const PItemIDList& FolderList)
{
    BeginUpdate();
    FillStart();
    const PItemIDList previous = folderList_;
    try {
        folderList_ = FolderList;
        current_ = Folder;
        initColumns();
        FilterPreApply();
        uint32_t flags = SHCONTF_FOLDERS | SHCONTF_NONFOLDERS;
        if (HasOption(ptsloShowHidden)) flags |= SHCONTF_INCLUDEHIDDEN;
        std::vector<PItemIDList> items;
        // A folder that cannot be read shows empty, with the reason where its items would be.
        noteUnreadable(Folder->EnumObjects(flags, items));
        addItems(std::move(items));
    } catch (...) {
        folderList_ = previous;
        EndUpdate();
        FillComplete();
        throw;
    }
    EndUpdate();
    FillComplete();
}

// Attributes goes into the query as the set asked for and comes back as the set the item has;
// addItems uses the answer for overlays and dimming. An item whose attributes cannot be read is
// left out.
bool TSxCustomShellList::shouldInclude(const PItemIDList& Relative, uint32_t& Attributes)
{
    Attributes = IncludeRequest;
    if (FAILED(current_->GetAttributesOf(1, &Relative, Attributes))) return false;
    if (!HasOption(ptsloNonFilesystemAncestors) && !(Attributes & (SFGAO_FILESYSTEM | SFGAO_FILESYSANCESTOR)))
        return false;
    // Only folders that exist on the file system are hidden beside a tree. A virtual folder stays
    // in the list.
    if (HasOption(ptsloHideFoldersWhenLinkedToTree) && shellTree_ && (Attributes & SFGAO_FOLDER) &&
        (Attributes & SFGAO_FILESYSTEM))
        return false;
    return CanAdd(current_, folderList_ + Relative, Attributes, Relative);
}

bool TSxCustomShellList::CanAdd(const IShellFolderPtr& Folder, const PItemIDList& Absolute, uint32_t Attributes,
                                const PItemIDList& Relative)
{
    bool allow = true;
    if (filtering_ && !(Attributes & SFGAO_FOLDER)) allow = FilterApply(FileSystemItemName(Relative), Attributes);
    // The handler has the last word, but only on entries the filter let through; those it rejected
    // are not offered.
    if (allow && OnAddItem) OnAddItem(this, Folder, Absolute, Relative, Attributes, allow);
    return allow;
}

TSxCustomDraw* TSxCustomShellList::SxCustomDraw(TSxNMCustomDraw* Record, LRESULT* Result)
{
    const bool prePaint = Record->DrawStage & CDDS_PREPAINT;
    // Item prepaint carries the prepaint bit as well, so this answer asks for item notifications
    // at both stages.
    if (!OnCustomDrawSh && !OnCustomDrawShEx) {
        // No handler can change anything: the answer a wrapper would give, without one.
        *Result = prePaint ? CDRF_NOTIFYITEMDRAW : CDRF_DODEFAULT;
        return nullptr;
    }
    TSxCustomDraw* cd = KeepCustomDraw(CreateCustomDraw(Record, Result));
    TSxListItem* item = nullptr;
    // The item number is checked against the count before use, and a stage without a valid row
    // goes on with a null item.
    if ((Record->DrawStage & CDDS_ITEM) && Record->ItemSpec < uintptr_t(ItemCount()))
        item = Item(int(Record->ItemSpec));
    SxCustomDrawSh(cd, item, GetDataFromItem(item));
    cd->Apply();
    // Added after the handlers' result is applied, so that item stages are still announced
    // whatever the handlers chose.
    if (prePaint) *Result |= CDRF_NOTIFYITEMDRAW;
    return cd;
}

void TSxCustomShellList::SxCustomDrawSh(TSxCustomDraw* CD, TSxListItem* Item, TSxShListData* Data)
{
    if (OnCustomDrawShEx) OnCustomDrawShEx(this, CD, Item, Data);
    // Both bits must be present. The prepaint of the whole control has only one of them and so
    // does not reach this event, while OnCustomDrawShEx gets every stage.
    if (OnCustomDrawSh && (CD->GetRawDrawStage() & CDDS_ITEMPREPAINT) == CDDS_ITEMPREPAINT)
        OnCustomDrawSh(this, CD, Item, Data);
}

bool TSxCustomShellList::DoMouseWheelDown(TShiftState Shift, TPoint MousePos) { return wheel(Shift, MousePos, true); }

bool TSxCustomShellList::DoMouseWheelUp(TShiftState Shift, TPoint MousePos) { return wheel(Shift, MousePos, false); }

bool TSxCustomShellList::wheel(TShiftState Shift, TPoint MousePos, bool Down)
{
    if (Down ? TSxCustomListView::DoMouseWheelDown(Shift, MousePos) : TSxCustomListView::DoMouseWheelUp(Shift, MousePos))
        return true;
    // The wheel works on the shell control under the pointer, even if this one has the focus. The
    // test against this keeps the list from sending the message to itself without end.
    if (TWinControl* under = SxShellControlAt(MousePos); under && under != this)
        return under->Perform(WM_MOUSEWHEEL, SxWheelWParam(Shift, Down), MAKELPARAM(MousePos.X, MousePos.Y)) != 0;
    SxWheelScroll(this, GetViewStyle() == vsList, Down);
    return true;
}

void TSxCustomShellList::PopupHint(const std::string& Hint)
{
    if (OnPopupHint) OnPopupHint(this, Hint);
}

// Takes the identifiers by value and moves each into its row's data, after shouldInclude has
// looked at it. The row keeps the data as a plain pointer, which Delete frees.
void TSxCustomShellList::addItems(std::vector<PItemIDList> Relatives)
{
    std::vector<std::unique_ptr<TSxListItem>> items;
    items.reserve(Relatives.size());
    for (PItemIDList& rel : Relatives) {
        uint32_t attributes = 0;
        if (!shouldInclude(rel, attributes)) continue;
        auto data = new TSxShListData(this);
        data->SetData(std::move(rel));
        auto item = std::make_unique<TSxListItem>(this);
        item->Data = data;
        // One overlay per row: an item that is both shared and a link shows the share mark.
        if (attributes & SFGAO_SHARE)
            item->OverlayIndex = 0;
        else if (attributes & SFGAO_LINK)
            item->OverlayIndex = 1;
        // Hidden items borrow the look of cut ones.
        item->Cut = attributes & SFGAO_HIDDEN;
        items.push_back(std::move(item));
    }
    AddItems(std::move(items));
}

// The handler runs while the data is still alive. The pointer is then cleared before the data is
// freed, so that the item does not hold a dangling one.
void TSxCustomShellList::Delete(TSxListItem* Item)
{
    auto* data = static_cast<TSxShListData*>(Item->Data);
    if (data && OnDeleteItem) OnDeleteItem(this, Item, data);
    TSxCustomListView::Delete(Item);
    Item->Data = nullptr;
    delete data;
}

void TSxCustomShellList::BeginOwnDrag() { dragBusy_ = true; }

void TSxCustomShellList::EndOwnDrag(bool Dropped)
{
    // Lowered before the refresh, which would otherwise only mark itself as pending again.
    dragBusy_ = false;
    const bool refresh = Dropped || refreshPending_;
    refreshPending_ = false;
    if (refresh) RefreshItems();
}

// Compares the folder with the rows by the bytes of their relative identifiers. With rows a and b
// and a folder now holding b and c, a is deleted, b stays with its selection, and only c is added.
// An edit or a drag postpones the work; an empty list or a missing current_ leads to a full fill.
void TSxCustomShellList::RefreshItems()
{
    if (!HandleAllocated()) return;
    if (IsEditing() || dragBusy_) {
        refreshPending_ = true;
        return;
    }
    if (ItemCount() == 0 || !current_) {
        FillItems();
        return;
    }
    FillStart();
    FilterPreApply();
    uint32_t flags = SHCONTF_FOLDERS | SHCONTF_NONFOLDERS;
    if (HasOption(ptsloShowHidden)) flags |= SHCONTF_INCLUDEHIDDEN;
    std::vector<PItemIDList> found;
    noteUnreadable(current_->EnumObjects(flags, found));
    // Items still there stay (with their selection); gone ones go; new ones are added.
    std::map<std::vector<uint8_t>, size_t> fresh;
    for (size_t i = 0; i < found.size(); ++i) fresh.emplace(found[i].Bytes(), i);
    std::vector<bool> known(found.size(), false);
    BeginUpdate();
    DeleteItems([&](TSxListItem* item) {
        auto* d = static_cast<TSxShListData*>(item->Data);
        // Rows of the application's own have no counterpart in the folder and are kept.
        if (!d) return false;
        auto it = fresh.find(d->GetRelativeIdList().Bytes());
        if (it == fresh.end()) return true;
        // Marks the entry as shown, so that the loop below does not add it a second time.
        known[it->second] = true;
        // Sizes, times and attributes may have changed.
        d->Flush();
        return false;
    });
    std::vector<PItemIDList> added;
    for (size_t i = 0; i < found.size(); ++i)
        if (!known[i]) added.push_back(std::move(found[i]));
    addItems(std::move(added));
    EndUpdate();
    FilterPostApply();
    sortList();
    UpdateItems();
    FillComplete();
}

// ---- change notification --------------------------------------------------------------------

void TSxCustomShellList::InstallChangeHandler()
{
    // A refresh still waiting was started for the earlier watch and is dropped, since the watch
    // starts afresh here.
    if (timerRunning_) {
        KillTimer(GetHandle(), RefreshTimer);
        timerRunning_ = false;
    }
    // The handler is bound to the current window handle, which is why DestroyWnd discards it and
    // this makes a new one.
    if (!changes_) changes_ = std::make_unique<TSxChangeHandler>(GetHandle(), AM_CHANGENOTIFY);
    changes_->RemoveAllChangeHandlers();
    const std::string path = current_ ? current_->Path() : std::string();
    int slot = -1;
    // A folder without a path, or a full watch table: refreshed after commands only.
    if (!path.empty())
        changes_->AddChangeHandler(path, FILE_NOTIFY_CHANGE_FILE_NAME | FILE_NOTIFY_CHANGE_DIR_NAME, slot,
                                   false);
}

void TSxCustomShellList::timerElapsed()
{
    KillTimer(GetHandle(), RefreshTimer);
    // Must be cleared before Synchronize, which calls this method again while the flag is set.
    timerRunning_ = false;
    // While the guard is up, a folder set by the linked tree does not fill the list from
    // folderChanged. The comparison of lists further down catches that case and fills once.
    ++folderGuard_;
    Synchronize(true);
    --folderGuard_;
    // Nobody asked for this refresh: when the shown folder itself went away, the list empties
    // quietly instead of reporting that it cannot be read; a linked tree moves on to the parent
    // on its own refresh.
    const std::string path = folder_->GetPathName();
    std::error_code ec;
    // The form with an error code does not throw, so an unreadable parent cannot raise an
    // exception out of a timer.
    if (!path.empty() && !std::filesystem::exists(path, ec)) {
        ClearSelection();
        ClearItems();
        return;
    }
    // The linked tree, brought up to date just now, may have moved the list on to the parent of
    // a folder that went away: the items held are the gone folder's, so fill the new one.
    if (folder_->GetIdList().Bytes() != folderList_.Bytes()) {
        FillItems();
        return;
    }
    RefreshItems();
}

// Brings a waiting refresh forward instead of letting the timer run out; with none waiting, the
// rows are left as they are. Partners are called with false, which here means not passing the call
// on.
void TSxCustomShellList::Synchronize(bool Propagate)
{
    if (Propagate) {
        if (shellCombo_) shellCombo_->Synchronize(false);
        if (shellTree_) shellTree_->Synchronize(false);
    }
    if (timerRunning_) timerElapsed();
}

void TSxCustomShellList::WndProc(TMessage& Message)
{
    switch (Message.Msg) {
        case CN_KEYDOWN:
            // The list's own keys come before any menu's shortcut (a window's Edit menu has
            // Ctrl+C too): the press goes on to KeyDown.
            if (takesDefaultKeys() &&
                SxShellControlDefKeyOf(uint16_t(Message.WParam), KeyDataToShiftState(Message.LParam)) >= 0)
                return;
            break;
        case AM_CHANGENOTIFY:
            // Edit and CreateNewFolder update the rows themselves, so the one notification their
            // own change causes is swallowed.
            if (ignoreNextChange_) {
                ignoreNextChange_ = false;
                return;
            }
            if (dragBusy_) {
                refreshPending_ = true;
                return;
            }
            timerRunning_ = true;
            // Setting a timer under an id in use restarts it, so a burst ends in one refresh:
            // changes at 0, 300 and 600 ms in a focused list refresh it at 1000 ms.
            SetTimer(GetHandle(), RefreshTimer, Focused() ? FocusedRefreshMs : UnfocusedRefreshMs);
            return;
        case WM_TIMER:
            if (Message.WParam == RefreshTimer) {
                timerElapsed();
                return;
            }
            break;
        case AM_DEFERREDFILL:
            if (ItemCount() == 0) FillItems();
            return;
        case AM_DEFERREDEDIT: {
            // Taken and cleared first, so the request is used up even if no row bears the name,
            // for instance because the filter leaves it out.
            const std::string name = editAfterCreate_;
            editAfterCreate_.clear();
            for (int i = 0; i < ItemCount(); ++i) {
                auto* d = GetShListData(i);
                if (d && d->GetDisplayName() == name) {
                    ClearSelection();
                    Item(i)->SetSelected(true);
                    SetItemFocused(Item(i));
                    Item(i)->EditCaption();
                    break;
                }
            }
            return;
        }
        case CM_WANTSPECIALKEY:
            // While a caption is edited, the special keys belong to the editor and not to the
            // form's default and cancel buttons.
            if (IsEditing()) {
                Message.Result = 1;
                return;
            }
            // Enter on a selected folder is claimed for the list, so that it opens the folder
            // instead of pressing the form's default button.
            if (Message.WParam == VK_RETURN) {
                auto* d = GetSelectedItem();
                if (d && d->IsFolder()) {
                    Message.Result = 1;
                    return;
                }
            }
            break;
        default: break;
    }
    TSxCustomListView::WndProc(Message);
}

// Volumes came or went, so cached drive facts are dropped in any case, but only a list showing the
// computer's volumes is refilled. The flush lock is held during the fill and released on both ways
// out.
void TSxCustomShellList::DeviceChangeDetected(TObject*, TMessage& Message)
{
    if (Message.WParam != DBT_DEVICEARRIVAL && Message.WParam != DBT_DEVICEREMOVECOMPLETE) return;
    FlushDriveInfoCache();
    LockFlushDriveInfoCache();
    try {
        if (ShellCSIDLEqualsIdList(folder_->GetIdList(), csidlDrives)) FillItems();
    } catch (...) {
        UnlockFlushDriveInfoCache();
        throw;
    }
    UnlockFlushDriveInfoCache();
}

// ---- opening and navigating -----------------------------------------------------------------

void TSxCustomShellList::navigate(PItemIDList Absolute)
{
    // By value: clearing the items frees the data the list may come from.
    if (HasOption(ptsloDontChangeFolder)) return;
    ClearSelection();
    ClearItems();
    // With a linked control the list does not set its own folder: the tree, which comes before the
    // combo, reports its new selection through TreeChanged. Without one, setting folder_ starts
    // the fill.
    if (shellTree_) {
        shellTree_->DoSetSelectedIdList(Absolute);
        return;
    }
    if (shellCombo_) {
        shellCombo_->GetSelectedFolder()->SetIdList(Absolute);
        return;
    }
    folder_->SetIdList(Absolute);
}

// Returns true when the default opening should go ahead, that is, when no handler is set or the
// handler left handled at false.
bool TSxCustomShellList::DblClickOpen()
{
    bool handled = false;
    if (OnDblClickOpen) OnDblClickOpen(this, handled);
    return !handled;
}

void TSxCustomShellList::OpenItem(TSxListItem* Item)
{
    Synchronize(true);
    auto* data = GetDataFromItem(Item);
    if (!data) {
        DblClickOpen();
        return;
    }
    // A link is a shortcut: a link to a folder shows the folder it points to.
    if (data->IsFolder() && !data->IsLnkShortcut()) {
        navigate(data->GetAbsoluteIdList());
        return;
    }
    if (data->IsLnkShortcut()) {
        // A link to a folder shows that folder under the link's own name: a name chosen in it
        // keeps the link on its way, so that whoever opens or writes it sees whose link it is.
        const std::string path = data->GetPathName();
        struct stat st {};
        PItemIDList list;
        // stat follows the link, so this asks about the target. A dangling link fails here and is
        // opened like a document below.
        if (stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
            // Entered only through the door: another user's link on the way is told, not followed.
            if (!ShellLookAt(path, st, true) && errno == EPERM) SxRaiseSystemError(EPERM);
            if (SUCCEEDED(ShellGetIdListFromPath(path, list))) {
                navigate(list);
                return;
            }
        }
    }
    if (DblClickOpen()) {
        const std::string path = data->GetPathName();
        if (!path.empty()) qor::platform::uiService().openDocument(path);
    }
}

void TSxCustomShellList::OpenSelectedItems()
{
    Synchronize(true);
    // Collected after Synchronize, because that refresh may delete rows.
    std::vector<TSxListItem*> sel = SelectedItems();
    if (sel.size() < 2) {
        if (TSxListItem* i = GetSelected()) OpenItem(i);
        return;
    }
    // Asked once for the whole group, not per item. Folders in a group are passed over, as the
    // list can show only one.
    if (!DblClickOpen()) return;
    for (TSxListItem* i : sel)
        if (auto* d = GetDataFromItem(i); d && !d->IsFolder() && !d->GetPathName().empty())
            qor::platform::uiService().openDocument(d->GetPathName());
}

void TSxCustomShellList::GoUp(int Levels)
{
    if (HasOption(ptsloDontChangeFolder)) return;
    if (shellTree_) {
        shellTree_->GoUp(Levels);
        return;
    }
    if (shellCombo_) {
        shellCombo_->GoUp(Levels);
        return;
    }
    const PItemIDList list = folder_->GetIdList();
    if (list.Count() < 1) return;
    // Keeps the leading part of the list: 3 items with Levels 1 leave 2, and with Levels 5 the
    // bound gives 0, which is the desktop.
    folder_->SetIdList(list.Head(std::max(0, list.Count() - Levels)));
}

// Follows the linked tree. A node that is losing its selection is ignored, as are changes while
// the form is loading. Setting folder_ leads on to folderChanged.
void TSxCustomShellList::TreeChanged(TSxTreeNode* Node)
{
    if (!Node || !Node->GetSelected() || (ComponentState() & csLoading)) return;
    if (TSxShTreeData* d = TSxCustomShellTree::GetDataFromNode(Node)) folder_->SetIdList(d->GetAbsPidl());
}

// ---- keys and mouse -------------------------------------------------------------------------

void TSxCustomShellList::KeyDown(uint16_t& Key, TShiftState Shift)
{
    TSxCustomListView::KeyDown(Key, Shift);
    // The base class runs first, and a handler there can set Key to 0 to keep the default command
    // from running.
    if (!Key || !takesDefaultKeys()) return;
    const int command = SxShellControlDefKeyOf(Key, Shift);
    if (command < 0) return;
    Key = 0;
    switch (command) {
        case skSelectAll: SelectAll(); break;
        case skRefresh: FillItems(); break;
        case skEdit:
            if (TSxListItem* i = GetItemFocused()) i->EditCaption();
            break;
        case skCopy: DoCommandForAllSelected("copy"); break;
        case skCut: DoCommandForAllSelected("cut"); break;
        case skPaste:
            DoCommandForFolder("paste");
            // Refreshed directly and not left to the watch, because some folders have none.
            RefreshItems();
            break;
        case skDelete:
            DoCommandForAllSelected("delete");
            RefreshItems();
            break;
    }
}

// Shared by WndProc and KeyDown, so that a key held back from the menus is also one that KeyDown
// will act on.
bool TSxCustomShellList::takesDefaultKeys() const
{
    return !IsEditing() && !IsDesigning() && HasOption(ptsloDefaultKeyHandling);
}

void TSxCustomShellList::KeyPress(char32_t& Key)
{
    if (HasOption(ptsloDefaultKeyHandling) && !IsEditing() && !IsDesigning()) {
        // 8 is Backspace and 13 is Enter. Key is zeroed before the action, so the base class does
        // not handle it again.
        if (Key == 8) {
            Key = 0;
            GoUp(1);
        } else if (Key == 13) {
            Key = 0;
            OpenSelectedItems();
        }
    }
    TSxCustomListView::KeyPress(Key);
}

void TSxCustomShellList::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y)
{
    TSxCustomListView::MouseDown(Button, Shift, X, Y);
    // A double click counts only on a row; on empty space it must not open what happens to be
    // selected.
    if (Button == mbLeft && (Shift & ssDouble) && GetItemAt(X, Y)) OpenSelectedItems();
}

// ---- texts and images -----------------------------------------------------------------------

std::string TSxCustomShellList::GetItemText(TSxListItem* Item, int Column)
{
    auto* data = GetDataFromItem(Item);
    if (!data) return TSxCustomListView::GetItemText(Item, Column);
    if (Column == 0) {
        // A caption set on the item wins over the name from the namespace, which is why Edit has
        // to renew it after a rename.
        if (Item->GetCaption().empty()) return data->GetDisplayName();
        return Item->GetCaption();
    }
    return data->GetColText(Column);
}

int TSxCustomShellList::GetItemImage(TSxListItem* Item)
{
    auto* data = GetDataFromItem(Item);
    if (!data) return Item->ImageIndex;
    // An index below 1 counts as not set, and the icon is looked up by the absolute list. From 1
    // on, the application's choice stands.
    if (Item->ImageIndex < 1) {
        const bool small = GetViewStyle() != vsIcon;
        return ShellGetIconIndex(data->GetAbsoluteIdList(), small ? uint32_t(SHGFI_SMALLICON) : 0u);
    }
    return Item->ImageIndex;
}

// ---- renaming and new folders ---------------------------------------------------------------

bool TSxCustomShellList::CanEdit(TSxListItem* Item)
{
    auto* data = GetDataFromItem(Item);
    if (data && !data->GetEditable()) return false;
    return TSxCustomListView::CanEdit(Item) && !IsDesigning();
}

void TSxCustomShellList::Edit(TSxListItem* Item, std::string& S)
{
    auto* data = GetDataFromItem(Item);
    if (!data) {
        TSxCustomListView::Edit(Item, S);
        return;
    }
    // Trimmed, as a person means it; the namespace refuses "", "a/b" and existing names.
    const auto b = S.find_first_not_of(" \t");
    const auto e = S.find_last_not_of(" \t");
    // For "  a b " the first and last kept positions are 2 and 4, giving 3 characters, "a b".
    // Blanks alone give an empty name.
    S = b == std::string::npos ? std::string() : S.substr(b, e - b + 1);
    if (OnEdited) OnEdited(this, Item, S);
    // Raised before the rename, since the notification follows from it, and lowered again on
    // failure so that a later, real change is not swallowed.
    ignoreNextChange_ = true;
    PItemIDList renamed;
    const HRESULT hr = current_ ? current_->SetNameOf(data->GetRelativeIdList(), S, renamed) : E_FAIL;
    if (SUCCEEDED(hr) && renamed) {
        // The row must carry the new identifier: RefreshItems matches by its bytes and would
        // otherwise delete the row and add another, losing the selection.
        data->SetData(renamed);
        Item->SetCaption(data->GetDisplayName());
    } else {
        ignoreNextChange_ = false;
        if (current_ && FAILED(hr)) SxWarnRenameRefused(hr, data->GetDisplayName(), S);
    }
    // Makes up for a refresh that was put off while the caption was being edited.
    if (refreshPending_) {
        refreshPending_ = false;
        RefreshItems();
    }
}

// Creates the folder, then refreshes at once so that its row exists. The caption edit is posted
// and finds the row by name, so it starts only after the current message has been handled.
bool TSxCustomShellList::CreateNewFolder(bool Edit)
{
    ignoreNextChange_ = true;
    std::string name;
    if (!SxShCreateNewFolder(folder_->GetPathName(), name)) {
        ignoreNextChange_ = false;
        return false;
    }
    RefreshItems();
    if (Edit) {
        editAfterCreate_ = name;
        PostMessage(GetHandle(), AM_DEFERREDEDIT, 0, 0);
    }
    return true;
}
