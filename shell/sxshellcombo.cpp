// The folder reference of the shell controls.
#include "shell/sxshellcombo.h"

#include "platform/classes/filer.h"
#include "platform/classes/streams.h"
#include "platform/classes/typinfo.h"
#include "platform/visual/forms.h"
#include "shell/sxshelllist.h"
#include "shell/sxshelltree.h"

#include <algorithm>

// Holds a chosen folder, as a special-folder number or as an item list, and offers it in a combo
// box of folders. Setting a different folder fires OnChange; the combo answers by handing the
// folder to its partner, a tree or else a list, and then rebuilding its entries. Picking an entry,
// going up and a change in the tree therefore only set the held folder, and the rebuild follows
// from that. The updating_ counter is raised during the hand-over and the rebuild, so a change
// echoed back then does not start another round.
QOR_IMPLEMENT_CLASS(TSxShellLocator, TPersistent, "USxShellControls") {}

void TSxShellLocator::DefineProperties(TFiler* Filer)
{
    TPersistent::DefineProperties(Filer);
    // The value is stored only for a special folder or a real list. A locator holding the desktop
    // as "none" writes nothing.
    Filer->DefineBinaryProperty(
        "Pidl", [this](TStream* s) { readPidl(s); }, [this](TStream* s) { writePidl(s); },
        which_ == useCSIDL || !list_.IsNone());
}

// Reading sets the value without telling the owner: a form being loaded is not a change.
void TSxShellLocator::readPidl(TStream* Stream)
{
    // The first byte picks the form: nonzero means a one-byte special-folder number follows, zero
    // means a four-byte little-endian length and that many list bytes. Fields are assigned only
    // after their reads and checks succeed, so a throw leaves the old value whole.
    uint8_t which = 0;
    Stream->ReadBuffer(&which, 1);
    if (which != 0) {
        uint8_t number = 0;
        Stream->ReadBuffer(&number, 1);
        if (number > uint8_t(csidlNone)) throw EReadError("Invalid property value");
        which_ = useCSIDL;
        csidl_ = TCSIDL(number);
        list_ = {};
        return;
    }
    uint8_t size[4] = {};
    Stream->ReadBuffer(size, 4);
    const uint32_t length = uint32_t(size[0]) | uint32_t(size[1]) << 8 | uint32_t(size[2]) << 16 |
                            uint32_t(size[3]) << 24;
    // A zero length has no list to restore and is read as the desktop's special-folder number.
    if (length == 0) {
        which_ = useCSIDL;
        csidl_ = csidlDesktop;
        list_ = {};
        return;
    }
    // Checked before the buffer is made, so a damaged length cannot ask for up to 4 GB of memory.
    if (int64_t(length) > Stream->Remaining()) throw EReadError("Invalid property value");
    std::vector<uint8_t> bytes(length);
    Stream->ReadBuffer(bytes.data(), int64_t(length));
    which_ = usePidl;
    csidl_ = csidlNone;
    list_ = PItemIDList::FromBytes(bytes.data(), bytes.size());
}

void TSxShellLocator::writePidl(TStream* Stream)
{
    if (which_ == useCSIDL) {
        const uint8_t bytes[2] = {1, uint8_t(csidl_)};
        Stream->WriteBuffer(bytes, 2);
        return;
    }
    const uint32_t length = uint32_t(list_.Size());
    // The length goes out lowest byte first, whatever the machine's byte order, to match readPidl:
    // a 300-byte list gives 0, 44, 1, 0, 0.
    const uint8_t head[5] = {0, uint8_t(length), uint8_t(length >> 8), uint8_t(length >> 16), uint8_t(length >> 24)};
    Stream->WriteBuffer(head, 5);
    if (length > 0) Stream->WriteBuffer(list_.Data(), int64_t(length));
}

// Resolves a special-folder number on first request and keeps the result in list_, while which_
// stays useCSIDL. When the lookup fails, or yields only the two-byte terminator (the desktop),
// list_ stays none and the next call looks it up again. Callers must read none as the desktop.
const PItemIDList& TSxShellLocator::GetIdList()
{
    if (which_ == useCSIDL && list_.IsNone()) {
        PItemIDList l;
        if (SUCCEEDED(ShellGetSpecialFolderIdList(0, csidl_, l)) && l.Size() > 2) list_ = l;
    }
    return list_;
}

void TSxShellLocator::SetIdList(const PItemIDList& List)
{
    // Decided before the fields are overwritten. Leaving a special-folder number counts as a
    // change even when the list names the same folder. Otherwise sizes 0 (none) and 2 (terminator
    // alone) both mean the desktop, so going from one to the other is no change.
    bool change;
    if (which_ == useCSIDL)
        change = true;
    else if (list_)
        change = List.Size() <= 2 || CompareAbsIdLists(list_, List) != 0;
    else
        change = List.Size() > 2;
    which_ = usePidl;
    csidl_ = csidlNone;
    // The desktop is held as none.
    list_ = List.Size() > 2 ? List : PItemIDList();
    // This has to stay last: in the combo it leads to FillItems, which deletes the entries, and
    // the caller may have taken List from one of them.
    if (change) Changed();
}

void TSxShellLocator::SetCSIDL(TCSIDL Number)
{
    const bool change = which_ != useCSIDL || csidl_ != Number;
    // Dropping the kept list makes GetIdList resolve the new number instead of answering with the
    // previous folder.
    list_ = PItemIDList();
    which_ = useCSIDL;
    csidl_ = Number;
    if (change) Changed();
}

std::string TSxShellLocator::GetPathName()
{
    const PItemIDList& l = GetIdList();
    return ShellGetPathFromIdList(l ? l : PItemIDList::Empty());
}

void TSxShellLocator::SetPathName(const std::string& Path)
{
    PItemIDList l;
    // A path that cannot be parsed selects the desktop; the caller is not told of the failure.
    if (FAILED(ShellGetIdListFromPath(Path, l))) l = PItemIDList();
    SetIdList(l);
}

bool TSxShellLocator::IsEqual(TSxShellLocator* Other)
{
    // The two forms never compare equal, even when a number and a list lead to the same folder,
    // because they are stored and resolved differently.
    if (!Other || which_ != Other->which_) return false;
    if (Other == this) return true;
    if (which_ == useCSIDL) return csidl_ == Other->csidl_;
    const PItemIDList a = list_ ? list_ : PItemIDList::Empty();
    const PItemIDList b = Other->list_ ? Other->list_ : PItemIDList::Empty();
    return CompareAbsIdLists(a, b) == 0;
}

void TSxShellLocator::Assign(TPersistent* Source)
{
    if (!Source) {
        if (list_) {
            list_ = PItemIDList();
            which_ = usePidl;
            Changed();
        }
        return;
    }
    auto* other = dynamic_cast<TSxShellLocator*>(Source);
    if (!other) {
        TPersistent::Assign(Source);
        return;
    }
    // Assigning an equal value stops here, so OnChange does not fire for nothing.
    if (IsEqual(other)) return;
    which_ = other->which_;
    csidl_ = other->csidl_;
    list_ = other->list_;
    Changed();
}

void TSxShellLocator::Changed()
{
    if (OnChange) OnChange(this);
}

// ---- the folder combo -----------------------------------------------------------------------

QOR_IMPLEMENT_CLASS(TSxCustomShellCombo, TSxCustomImageCombo, "USxShellControls") {}
QOR_IMPLEMENT_CLASS(TSxShellCombo, TSxCustomShellCombo, "USxShellControls") {}

namespace {
// Attributes asked for each folder offered.
constexpr uint32_t EntryRequest =
    SFGAO_HASSUBFOLDER | SFGAO_FILESYSTEM | SFGAO_FOLDER | SFGAO_FILESYSANCESTOR | SFGAO_SHARE | SFGAO_LINK;
}  // namespace

TSxCustomShellCombo::TSxCustomShellCombo(TComponent* AOwner)
    : TSxCustomImageCombo(AOwner), selectedFolder_(std::make_unique<TSxShellLocator>())
{
    selectedFolder_->OnChange = TNotifyEvent(this, &TSxCustomShellCombo::SelectedFolderChanged);
    SetImageList(ShellGetSystemImageList(ptsizSmall));
    // The order matters: FillCombo refers to these by position, 0 for shared and 1 for link.
    Overlays.Images = {ShellOverlayImageIndex(ShellOverlayShare), ShellOverlayImageIndex(ShellOverlayLink)};
}

TSxCustomShellCombo::~TSxCustomShellCombo()
{
    // Entries are cleared here because, once the base destructor runs, virtual calls no longer
    // reach this class's DeleteItem, which frees the folder data.
    DestroyWnd();
    clearEntries();
}

void TSxCustomShellCombo::CreateWnd()
{
    TSxCustomImageCombo::CreateWnd();
    if ((Options & SxComboOption(ptscoAutofill)) && !(ComponentState() & csLoading)) FillItems();
}

void TSxCustomShellCombo::DestroyWnd() { TSxCustomImageCombo::DestroyWnd(); }

void TSxCustomShellCombo::Notification(TComponent* AComponent, TOperation Operation)
{
    TSxCustomImageCombo::Notification(AComponent, Operation);
    if (Operation != opRemove) return;
    // The setters ask for this notice through FreeNotification; without it a destroyed partner
    // would leave a dangling pointer.
    if (AComponent == shellTree_) shellTree_ = nullptr;
    if (AComponent == shellList_) shellList_ = nullptr;
}

void TSxCustomShellCombo::DeleteItem(TObject* Data)
{
    auto* item = static_cast<TSxImageComboItem*>(Data);
    delete item->Data;
    item->Data = nullptr;
    TSxCustomImageCombo::DeleteItem(Data);
}

TSxShComboData* TSxCustomShellCombo::GetShComboData(int Index) const
{
    TSxImageComboItem* item = GetImageComboItem(Index);
    return item ? static_cast<TSxShComboData*>(item->Data) : nullptr;
}

bool TSxCustomShellCombo::CanAdd(const IShellFolderPtr&, const PItemIDList&, const PItemIDList&, uint32_t,
                                 int)
{
    return true;
}

TSxImageComboItem* TSxCustomShellCombo::addEntry(const IShellFolderPtr& Parent, const PItemIDList& ParentList,
                                                 const PItemIDList& Relative, int Indent)
{
    // The empty caption and image -1 mark an entry as not yet looked up. GetItemData fills them on
    // demand, which spares name and icon lookups for entries that are not shown.
    TSxImageComboItem* item = AddItem("", -1, Indent);
    auto* data = new TSxShComboData(this);
    data->SetData(Parent, ParentList, Relative);
    item->Data = data;
    return item;
}

// Rebuilds the entries from the held folder. The folder's list is split into one-item lists,
// outermost first, and FillCombo uses them to find and open the path to it. Without a window
// nothing happens.
void TSxCustomShellCombo::FillItems()
{
    if (!HandleAllocated()) return;
    ++updating_;
    BeginUpdate();
    try {
        SetItemIndex(-1);
        clearEntries();
        selectIndex_ = -1;
        const PItemIDList selected = selectedFolder_->GetIdList();
        std::vector<PItemIDList> chain;
        // A none list is the desktop and leaves the chain empty, which FillCombo takes as "select
        // the desktop entry".
        for (int i = 0; selected && i < selected.Count(); ++i) chain.push_back(selected.Item(i));
        IShellFolderPtr desktop;
        if (FAILED(ShellGetDesktopFolder(desktop)) || !desktop) throw EOleError("No desktop folder");
        FillCombo(desktop, PItemIDList(), -1, chain);
    } catch (...) {
        EndUpdate();
        --updating_;
        throw;
    }
    EndUpdate();
    // When the folder was not met while filling, the first entry is selected, or nothing if there
    // are no entries. updating_ is still raised here, so the selection cannot set off another
    // fill.
    SetItemIndex(selectIndex_ >= 0 ? selectIndex_ : (ItemCount() ? 0 : -1));
    --updating_;
}

// Adds the sub-folders of Folder at indent Level, opening only the branch that leads to the
// selected folder. Level -1 adds the desktop entry and goes on with its children at level 1; level
// 2 is used for the volumes under Computer. Chain is shared with the nested call and is emptied
// once the selected folder has been placed, so it is placed once.
void TSxCustomShellCombo::FillCombo(const IShellFolderPtr& Folder, const PItemIDList& FolderList, int Level,
                                    std::vector<PItemIDList>& Chain)
{
    PItemIDList drives;
    if (FAILED(ShellGetSpecialFolderIdList(0, csidlDrives, drives))) throw EOleError("No computer folder");
    if (Level == -1) {
        TSxImageComboItem* desk = addEntry(Folder, PItemIDList(), PItemIDList(), 0);
        desk->SetCaption(ShellGetFriendlyNameForLastIdListElement(PItemIDList::Empty()));
        desk->SetImageIndex(ShellGetIconIndex(PItemIDList::Empty(), SHGFI_SMALLICON));
        if (Chain.empty()) selectIndex_ = desk->GetIndex();
        Level = 1;
    }
    std::vector<PItemIDList> children;
    Folder->EnumObjects(SHCONTF_FOLDERS, children);
    // A comparison that fails counts as equal, and the stable sort then keeps such items in their
    // listed order.
    std::stable_sort(children.begin(), children.end(), [&](const PItemIDList& a, const PItemIDList& b) {
        const HRESULT hr = Folder->CompareIDs(0, a, b);
        return SUCCEEDED(hr) && CompareResultOrder(hr) < 0;
    });
    for (const PItemIDList& child : children) {
        // The mask goes in as the request and comes back holding only the attributes the child
        // has. A child skipped by the tests below also loses the path or volumes beneath it.
        uint32_t attributes = EntryRequest;
        if (FAILED(Folder->GetAttributesOf(1, &child, attributes))) continue;
        if (!(Options & SxComboOption(ptscoNonFilesystemAncestors)) &&
            !(attributes & (SFGAO_FILESYSTEM | SFGAO_FILESYSANCESTOR)))
            continue;
        if (!CanAdd(Folder, FolderList, child, attributes, Level)) continue;
        TSxImageComboItem* item = addEntry(Folder, FolderList, child, Level);
        if (attributes & SFGAO_SHARE)
            item->SetOverlayIndex(0);
        else if (attributes & SFGAO_LINK)
            item->SetOverlayIndex(1);
        const PItemIDList absolute = FolderList + child;
        // Chain[0] is a child of the desktop, so level 1 compares with Chain[0] and level 2 with
        // Chain[1].
        const size_t at = size_t(Level - 1);
        const bool onPath = at < Chain.size() && Chain[at] == child;
        const bool isDrives = Level == 1 && absolute == drives;
        if (onPath) {
            if (Chain.size() == at + 1) {
                // The selected entry gets its caption and open-folder icon now; as GetItemData
                // only fills empty captions, it will not replace the icon with the closed one.
                item->SetCaption(SxGetItemName(Folder, child, SHGDN_INFOLDER));
                item->SetImageIndex(ShellGetIconIndex(absolute, SHGFI_SMALLICON | SHGFI_OPENICON));
                selectIndex_ = item->GetIndex();
                // Computer itself is left alone when the path goes deeper, as the nested call for
                // its volumes continues the chain.
                Chain.clear();
            } else if (!isDrives) {
                // The rest of the path, one entry per level below this one.
                IShellFolderPtr parent = Folder;
                PItemIDList parentList = absolute;
                IShellFolderPtr current;
                if (FAILED(parent->BindToObject(child, current)) || !current)
                    throw EOleError("Cannot bind folder");
                // For a chain of Home, docs, work, Home matched at indent 1; k = 1 adds docs at
                // indent 2 and k = 2 adds work at indent 3 and selects it. Only folders above the
                // last one are bound, as each is needed as the parent of the next.
                for (size_t k = at + 1; k < Chain.size(); ++k) {
                    TSxImageComboItem* e = addEntry(current, parentList, Chain[k], int(k) + 1);
                    if (k + 1 == Chain.size()) {
                        const PItemIDList abs = parentList + Chain[k];
                        e->SetCaption(SxGetItemName(current, Chain[k], SHGDN_INFOLDER));
                        e->SetImageIndex(ShellGetIconIndex(abs, SHGFI_SMALLICON | SHGFI_OPENICON));
                        selectIndex_ = e->GetIndex();
                    } else {
                        IShellFolderPtr next;
                        if (FAILED(current->BindToObject(Chain[k], next)) || !next)
                            throw EOleError("Cannot bind folder");
                        parentList = parentList + Chain[k];
                        current = next;
                    }
                }
                Chain.clear();
            }
        }
        // The computer's volumes are always shown.
        if (isDrives) {
            IShellFolderPtr drivesFolder;
            if (SUCCEEDED(Folder->BindToObject(child, drivesFolder)) && drivesFolder)
                FillCombo(drivesFolder, absolute, 2, Chain);
        }
    }
}

void TSxCustomShellCombo::GetItemData(TSxImageComboItem* Item)
{
    auto* data = static_cast<TSxShComboData*>(Item->Data);
    if (data && Item->GetCaption().empty()) {
        const PItemIDList abs = data->GetAbsPidl() ? data->GetAbsPidl() : PItemIDList::Empty();
        Item->SetCaption(ShellGetFriendlyNameForLastIdListElement(abs));
        Item->SetImageIndex(ShellGetIconIndex(abs, SHGFI_SMALLICON));
    }
    TSxCustomImageCombo::GetItemData(Item);
}

void TSxCustomShellCombo::SelectedFolderChanged(TObject*)
{
    // While the folder is being handed over, the partner may report it back, for instance through
    // TreeChanged. The held folder may then still be updated, but no second hand-over or fill
    // starts.
    if (updating_ > 0) return;
    ++updating_;
    try {
        if (shellTree_)
            shellTree_->SetSelectedFolder(selectedFolder_.get());
        else if (shellList_)
            shellList_->GetFolder()->SetIdList(selectedFolder_->GetIdList());
    } catch (...) {
        --updating_;
        throw;
    }
    --updating_;
    // Runs after the counter is lowered, and also when there is no partner, so the entries match
    // whatever folder is held by now.
    FillItems();
}

void TSxCustomShellCombo::SelEndOk()
{
    TSxCustomImageCombo::SelEndOk();
    if (TSxShComboData* d = GetShComboData(GetItemIndex())) selectedFolder_->SetIdList(d->GetAbsPidl());
}

void TSxCustomShellCombo::TreeChanged(TSxTreeNode* Node)
{
    if (TSxShTreeData* d = TSxCustomShellTree::GetDataFromNode(Node))
        selectedFolder_->SetIdList(d->GetAbsPidl());
}

// Entries stand in tree order, so the nearest earlier entry with a small enough indent is the
// ancestor. From work at indent 3 below docs (2) and Home (1), one level wants indent 2 and finds
// docs, two levels find Home. Going above the desktop finds nothing and changes nothing.
void TSxCustomShellCombo::GoUp(int Levels)
{
    const int index = GetItemIndex();
    TSxImageComboItem* cur = GetImageComboItem(index);
    if (!cur) return;
    const int want = cur->GetIndent() - Levels;
    for (int i = index - 1; i >= 0; --i)
        if (GetImageComboItem(i)->GetIndent() <= want) {
            if (TSxShComboData* d = GetShComboData(i)) selectedFolder_->SetIdList(d->GetAbsPidl());
            // The loop must end here, since setting the folder may have rebuilt the entries it
            // walks over.
            return;
        }
}

void TSxCustomShellCombo::Synchronize(bool Recurse)
{
    if (!Recurse) return;
    if (shellTree_) shellTree_->Synchronize(false);
    if (shellList_) shellList_->Synchronize(false);
}

void TSxCustomShellCombo::SetShellTree(TSxCustomShellTree* Value)
{
    // One partner at a time.
    if (shellList_ && Value) return;
    if (shellTree_ && shellTree_ != Value) shellTree_->SetShellCombo(nullptr);
    shellTree_ = Value;
    if (Value) {
        Value->SetShellCombo(this);
        Value->FreeNotification(this);
    }
}

void TSxCustomShellCombo::SetShellList(TSxCustomShellList* Value)
{
    if (shellTree_ && Value) return;
    if (shellList_ && shellList_ != Value) shellList_->SetShellCombo(nullptr);
    shellList_ = Value;
    if (Value) {
        Value->SetShellCombo(this);
        Value->FreeNotification(this);
    }
}

void TSxCustomShellCombo::DropDown()
{
    if (AutoDropDownCount && HandleAllocated() && GetItemHeight() > 0) {
        const TPoint bottom = ClientToScreen(TPoint{0, GetHeight()});
        // Rows that fit between the combo's lower edge and the bottom of the screen, at least one.
        // With a screen height of 1080, an edge at 780 and 20-pixel rows, room is 299 and 14 rows
        // are shown.
        const int room = Screen->Height() - 1 - bottom.Y;
        DropDownCount = std::max(1, room / GetItemHeight());
    }
    TSxCustomImageCombo::DropDown();
}
