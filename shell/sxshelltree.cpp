// The shell tree: lazy filling, selection by list, refresh in place, renaming, change
// notification and the pass-on to a linked list.
#include "shell/sxshelltree.h"

#include "platform/classes/typinfo.h"
#include "platform/visual/keys.h"
#include "shell/sxdragdrop.h"
#include "shell/sxshellcombo.h"
#include "shell/sxshelllist.h"

#include <QApplication>

#include <map>

// Shows a folder and its subfolders as a tree whose branches are read only when they open, and
// keeps a linked list and combo on the selected folder. FillItems builds the top node through
// FillTree, and CanExpand later reads a branch through the same method. A selection arrives in
// Change, which goes to passOn at once or after a delay. Disk notifications, device changes and
// the tree's own commands lead to RefreshNodes, which compares nodes with the disk instead of
// rebuilding them. updateCount_, immediateUpdate_, ignoreNextChange_ and refreshPending_ keep
// these paths from setting each other off.
QOR_IMPLEMENT_CLASS(TSxCustomShellTree, TSxCustomTreeView, "USxShellControls") {}
QOR_IMPLEMENT_CLASS(TSxShellTree, TSxCustomShellTree, "USxShellControls")
{
    b.Obj("BaseFolder", &TSxShellTree::GetBaseFolder, &TSxShellTree::SetBaseFolder, &TSxShellLocator::StaticClass);
}

namespace {
constexpr uintptr_t DelayTimer = 1;
// What the delay timer has pending.
constexpr int TagSelection = 1;
// The single delay timer serves both purposes, so starting one cancels the other; timerTag_ tells
// which is pending, and 0 means none.
constexpr int TagRefresh = 2;
// Keyboard moves reach a linked list this long after the last one.
constexpr uint32_t PassOnDelayMs = 500;
// Each notification restarts the wait, so a burst of changes ends in one refresh, 400 ms after the
// last one while the tree has the focus.
constexpr uint32_t FocusedRefreshMs = 400;
constexpr uint32_t UnfocusedRefreshMs = 2000;
// Attributes asked for when a node is added.
constexpr uint32_t NodeRequest = 0xF20B0000;
}  // namespace

// The locators must exist before their handlers are set. The device change handler and the control
// registration made here are undone in the destructor.
TSxCustomShellTree::TSxCustomShellTree(TComponent* AOwner)
    : TSxCustomTreeView(AOwner),
      baseFolder_(std::make_unique<TSxShellLocator>()),
      selectedFolder_(std::make_unique<TSxShellLocator>())
{
    baseFolder_->OnChange = TNotifyEvent(this, &TSxCustomShellTree::baseFolderChanged);
    selectedFolder_->OnChange = TNotifyEvent(this, &TSxCustomShellTree::selectedFolderChanged);
    ShowRoot = false;
    SetImages(ShellGetSystemImageList(ptsizSmall));
    // The order matters: AddNewShellNode sets overlay index 0 for a shared item and 1 for a link.
    Overlays.Images = {ShellOverlayImageIndex(ShellOverlayShare), ShellOverlayImageIndex(ShellOverlayLink)};
    SxDeviceChangeHandler()->Add(TSxDeviceChangeEvent(this, &TSxCustomShellTree::DeviceChangeDetected));
    SxShellControlCreated(this);
}

// The outside callers are cut off first, then the timer, the linked list and the watches, so
// nothing reaches the tree while its nodes are being freed.
TSxCustomShellTree::~TSxCustomShellTree()
{
    SxDeviceChangeHandler()->Remove(TSxDeviceChangeEvent(this, &TSxCustomShellTree::DeviceChangeDetected));
    SxShellControlDestroyed(this);
    if (HandleAllocated()) KillTimer(GetHandle(), DelayTimer);
    if (shellList_) shellList_->SetShellTree(nullptr);
    changes_.reset();
    // The nodes' data goes through Delete while this class is whole.
    ClearNodes();
}

void TSxCustomShellTree::CreateWnd()
{
    TSxCustomTreeView::CreateWnd();
    // Posted rather than called, so the fill runs from the message loop once creation is over. The
    // AM_DEFERREDFILL handler checks again that the tree is still empty, since a base folder set
    // in between may have filled it.
    if (HasOption(ptstoAutoFill) && TopCount() == 0) PostMessage(GetHandle(), AM_DEFERREDFILL, 0, 0);
    if (!IsDesigning()) SxInstallDragDrop(this);
    // Folders filled before there was a window to post to (a base folder set early) are
    // watched from now on.
    watchFilled();
}

void TSxCustomShellTree::DestroyWnd()
{
    // The watches post to this window; a new one watches afresh.
    changes_.reset();
    TSxCustomTreeView::DestroyWnd();
}

// Drops the pointer to a linked control that is being freed. This relies on the FreeNotification
// calls made when the link was set.
void TSxCustomShellTree::Notification(TComponent* AComponent, TOperation Operation)
{
    TSxCustomTreeView::Notification(AComponent, Operation);
    if (Operation == opRemove && AComponent == shellList_) shellList_ = nullptr;
    if (Operation == opRemove && AComponent == shellCombo_) shellCombo_ = nullptr;
}

// The link is kept on both sides: the former list forgets this tree, and the new one learns of it
// and takes over the selected folder at once. Null only unlinks.
void TSxCustomShellTree::SetShellList(TSxCustomShellList* Value)
{
    if (shellList_ && shellList_ != Value) shellList_->SetShellTree(nullptr);
    shellList_ = Value;
    if (!Value) return;
    Value->SetShellTree(this);
    Value->FreeNotification(this);
    Value->GetFolder()->Assign(selectedFolder_.get());
}

void TSxCustomShellTree::SetShellCombo(TSxCustomShellCombo* Value)
{
    shellCombo_ = Value;
    if (Value) Value->FreeNotification(this);
}

// ---- folders and paths ----------------------------------------------------------------------

void TSxCustomShellTree::baseFolderChanged(TObject*)
{
    if (ComponentState() & csLoading) return;
    selectedFolder_->Clear();
    if (HasOption(ptstoAutoFill)) {
        immediateUpdate_ = true;
        FillItems();
    }
}

void TSxCustomShellTree::SetSelectedFolder(TSxShellLocator* Value)
{
    if ((ComponentState() & csLoading) || updateCount_ > 0) {
        if (shellList_) shellList_->GetFolder()->Assign(selectedFolder_.get());
        return;
    }
    // The assignment does the rest: the locator's change event runs selectedFolderChanged, which
    // moves the selection in the tree.
    selectedFolder_->Assign(Value);
}

void TSxCustomShellTree::selectedFolderChanged(TObject*)
{
    // Before the first fill there is no node to select; the folder is just kept in
    // selectedFolder_, and FillItems selects it later.
    if (TopCount() > 0) DoSetSelectedIdList(selectedFolder_->GetIdList());
}

std::string TSxCustomShellTree::GetSelectedPathName() const
{
    TSxShTreeData* d = GetSelectedItem();
    return d ? d->GetPathName() : std::string();
}

void TSxCustomShellTree::SetSelectedPathName(const std::string& Value)
{
    // Ignored while a pass-on or refresh is under way, so a linked control that answers by setting
    // the path cannot move the selection again.
    if (updateCount_ > 0) return;
    TSxShellLocator l;
    l.SetPathName(Value);
    SetSelectedFolder(&l);
}

// ---- filling --------------------------------------------------------------------------------

void TSxCustomShellTree::FillStart()
{
    if (OnFillStart) OnFillStart(this);
}

void TSxCustomShellTree::FillComplete()
{
    if (OnFillComplete) OnFillComplete(this);
}

uint32_t TSxCustomShellTree::enumFlags() const
{
    uint32_t flags = SHCONTF_FOLDERS;
    if (HasOption(ptstoShowHidden)) flags |= SHCONTF_INCLUDEHIDDEN;
    if (HasOption(ptstoIncludeNonFolders)) flags |= SHCONTF_NONFOLDERS;
    return flags;
}

// Rebuilds the tree from the base folder and then restores the remembered selection. A base folder
// that cannot be bound raises an error after the old nodes are gone, leaving the tree empty.
void TSxCustomShellTree::FillItems()
{
    // Clearing the nodes would take away the one being renamed, so the request is only noted, and
    // Edit runs a refresh when the name is done.
    if (IsEditing()) {
        refreshPending_ = true;
        return;
    }
    // The raised count keeps Change from passing the empty selection on to the linked controls.
    ++updateCount_;
    SetSelected(nullptr);
    --updateCount_;
    ClearNodes();
    // The watches belong to the folders just removed; FillTree sets new ones as it reads.
    if (changes_) changes_->RemoveAllChangeHandlers();
    IShellFolderPtr folder;
    const HRESULT hr = ShellGetFolderFromIdList(baseFolder_->GetIdList(), folder);
    // ENOENT stands in when the result yields no error number, as when the call succeeds but gives
    // no folder.
    if (FAILED(hr) || !folder) SxRaiseSystemError(ErrnoFromHResult(hr) ? ErrnoFromHResult(hr) : ENOENT);
    FillTree(folder, nullptr);
    if (selectedFolder_->GetIdList())
        DoSetSelectedIdList(selectedFolder_->GetIdList());
    else if (TSxTreeNode* first = GetNodeAt(0))
        SetSelected(first);
    // A selection made above may have started the keyboard delay; this runs it now, so a fill ends
    // with the list and combo up to date.
    Synchronize(false);
}

void TSxCustomShellTree::SetOptions(TSxShellTreeOptions Value)
{
    // The exclusive or leaves the options that differ. Only ptstoDynamicRefresh needs work here;
    // turning it on must also watch folders that were filled while it was off.
    const TSxShellTreeOptions changed = options_ ^ Value;
    options_ = Value;
    if (!HandleAllocated() || IsDesigning() || !(changed & SxTreeOption(ptstoDynamicRefresh))) return;
    if (!HasOption(ptstoDynamicRefresh)) {
        if (changes_) changes_->RemoveAllChangeHandlers();
        return;
    }
    watchFilled();
}

void TSxCustomShellTree::watchFilled()
{
    // Every folder whose children are read, as filling would have watched it; the base folder
    // even when it has none.
    std::function<void(TSxTreeNode*)> visit = [&](TSxTreeNode* Node) {
        if (Node->Count() == 0 && Node->GetParent()) return;
        watch(Node);
        for (int i = 0; i < Node->Count(); ++i) visit(Node->Item(i));
    };
    for (int i = 0; i < TopCount(); ++i) visit(TopItem(i));
}

void TSxCustomShellTree::watch(TSxTreeNode* Node)
{
    // The notifications are posted to the window, so there is nothing to watch for until a handle
    // exists. CreateWnd makes up for folders filled earlier.
    if (!HasOption(ptstoDynamicRefresh) || IsDesigning() || !HandleAllocated()) return;
    TSxShTreeData* d = GetDataFromNode(Node);
    const std::string path = d ? d->GetPathName() : std::string();
    // Items without a path on disk, such as purely virtual folders, cannot be watched.
    if (path.empty()) return;
    if (!changes_) changes_ = std::make_unique<TSxChangeHandler>(GetHandle(), AM_CHANGENOTIFY);
    int slot = -1;
    // A full watch table leaves the tree to refresh after its own commands.
    changes_->AddChangeHandler(
        path,
        FILE_NOTIFY_CHANGE_DIR_NAME | (HasOption(ptstoIncludeNonFolders) ? FILE_NOTIFY_CHANGE_FILE_NAME : 0u),
        slot, false);
}

// Reads one level below Node. With a null Node it first creates the top node for the base folder,
// then fills that. OnFillStart and OnFillComplete are paired on both ways out.
void TSxCustomShellTree::FillTree(const IShellFolderPtr& Folder, TSxTreeNode* Node)
{
    FillStart();
    PItemIDList parentList;
    if (Node) {
        parentList = GetDataFromNode(Node)->GetAbsPidl();
    } else {
        const PItemIDList base = baseFolder_->GetIdList();
        parentList = base;
        // A null base list is replaced by the empty list for the name and icon lookups, while the
        // node's data keeps the list as it was set.
        const PItemIDList abs = base ? base : PItemIDList::Empty();
        Node = AddChild(nullptr, ShellGetFriendlyNameForLastIdListElement(abs));
        Node->SetImageIndex(ShellGetIconIndex(abs, SHGFI_SMALLICON));
        Node->SetSelectedIndex(ShellGetIconIndex(abs, SHGFI_SMALLICON | SHGFI_OPENICON));
        auto* data = new TSxShTreeData(this);
        data->SetData(nullptr, base);
        data->SetThisIShf(Folder);
        Node->Data = data;
        lastInserted_ = Node;
        if (OnInsertItem) OnInsertItem(this, Node);
    }
    std::vector<PItemIDList> items;
    // A listing that failed part of the way but still returned items is shown with what it has;
    // only a failure with nothing to show stops here. The expand mark stays on, because ExpandNode
    // reads a folder again only if it has the mark and no children.
    if (FAILED(Folder->EnumObjects(enumFlags(), items)) && items.empty()) {
        // It may be readable later.
        Node->SetHasChildren(true);
        FillComplete();
        return;
    }
    for (const PItemIDList& item : items) AddNewShellNode(Folder, parentList, item, Node);
    if (Node->Count() == 0) Node->SetHasChildren(false);
    SortNode(Node);
    watch(Node);
    // Only the top node opens by itself; deeper ones wait for the user or for DoSetSelectedIdList.
    if (!Node->GetParent()) Node->Expand();
    FillComplete();
}

// Adds one item under ParentNode if the options and CanAdd let it in. S_OK also covers an item
// left out, so a caller that needs the node must look at lastInserted_.
HRESULT TSxCustomShellTree::AddNewShellNode(const IShellFolderPtr& ParentFolder, const PItemIDList& ParentAbsolute,
                                            const PItemIDList& Relative, TSxTreeNode* ParentNode)
{
    if (!Relative) return S_OK;
    // The variable works both ways: it goes in as the set of attributes asked for and comes back
    // as those the item has.
    uint32_t attributes = NodeRequest;
    const HRESULT hr = ParentFolder->GetAttributesOf(1, &Relative, attributes);
    if (FAILED(hr)) return hr;
    const bool qualifies =
        HasOption(ptstoVirtualFolders) || (attributes & (SFGAO_FILESYSTEM | SFGAO_FILESYSANCESTOR));
    TSxShTreeData* parentData = GetDataFromNode(ParentNode);
    // CanAdd comes second, so OnAddItem is not asked about virtual items that the options already
    // exclude.
    if (!qualifies || !CanAdd(ParentFolder, ParentAbsolute, attributes, Relative)) return S_OK;
    TSxTreeNode* node = AddChild(ParentNode, SxGetItemName(ParentFolder, Relative, SHGDN_INFOLDER));
    const bool folder = attributes & SFGAO_FOLDER;
    const bool subfolders = attributes & SFGAO_HASSUBFOLDER;
    // With files shown, any folder may have something to open. With folders only, the mark needs a
    // subfolder too, so a folder holding just files gets none.
    node->SetHasChildren(HasOption(ptstoIncludeNonFolders) ? (folder || subfolders) : (folder && subfolders));
    // One overlay per node: an item that is both shared and a link shows the share.
    if (attributes & SFGAO_SHARE)
        node->SetOverlayIndex(0);
    else if (attributes & SFGAO_LINK)
        node->SetOverlayIndex(1);
    node->SetCut(attributes & SFGAO_HIDDEN);
    // Index 0 stands for an icon not looked up yet. GetImageIndex and GetSelectedIndex fetch the
    // real one when it is first needed, which keeps filling large folders quick.
    node->SetImageIndex(0);
    node->SetSelectedIndex(0);
    auto* data = new TSxShTreeData(this);
    data->SetData(parentData, Relative);
    node->Data = data;
    lastInserted_ = node;
    if (OnInsertItem) OnInsertItem(this, node);
    return S_OK;
}

// Items are let in unless an OnAddItem handler clears the flag.
bool TSxCustomShellTree::CanAdd(const IShellFolderPtr& ParentFolder, const PItemIDList& ParentAbsolute,
                                uint32_t Attributes, const PItemIDList& Relative)
{
    bool allow = true;
    if (OnAddItem) OnAddItem(this, ParentFolder, ParentAbsolute, Relative, Attributes, allow);
    return allow;
}

TSxCustomDraw* TSxCustomShellTree::SxCustomDraw(TSxNMCustomDraw* Record, LRESULT* Result)
{
    // The bit test holds for the whole control and for single items: CDDS_ITEMPREPAINT is 0x10001,
    // and its low bit is CDDS_PREPAINT.
    const bool prePaint = Record->DrawStage & CDDS_PREPAINT;
    if (!OnCustomDrawSh && !OnCustomDrawShEx) {
        // No handler can change anything: the answer a wrapper would give, without one.
        *Result = prePaint ? CDRF_NOTIFYITEMDRAW : CDRF_DODEFAULT;
        return nullptr;
    }
    TSxCustomDraw* cd = KeepCustomDraw(CreateCustomDraw(Record, Result));
    // ItemSpec holds a node only in the item stages; in the others the handlers get a null node.
    TSxTreeNode* node = (Record->DrawStage & CDDS_ITEM) ? reinterpret_cast<TSxTreeNode*>(Record->ItemSpec) : nullptr;
    SxCustomDrawSh(cd, node, GetDataFromNode(node));
    cd->Apply();
    // Added after Apply, so the item stages keep coming whatever the handler answered.
    if (prePaint) *Result |= CDRF_NOTIFYITEMDRAW;
    return cd;
}

void TSxCustomShellTree::SxCustomDrawSh(TSxCustomDraw* CD, TSxTreeNode* Node, TSxShTreeData* Data)
{
    if (OnCustomDrawShEx) OnCustomDrawShEx(this, CD, Node, Data);
    // Both bits must be present. The control's own pre-paint, 0x1, gives 0x1 under the mask, and
    // an item's post-paint, 0x10002, gives 0x10000, so neither passes.
    if (OnCustomDrawSh && (CD->GetRawDrawStage() & CDDS_ITEMPREPAINT) == CDDS_ITEMPREPAINT)
        OnCustomDrawSh(this, CD, Node, Data);
}

bool TSxCustomShellTree::DoMouseWheelDown(TShiftState Shift, TPoint MousePos) { return wheel(Shift, MousePos, true); }

bool TSxCustomShellTree::DoMouseWheelUp(TShiftState Shift, TPoint MousePos) { return wheel(Shift, MousePos, false); }

// Offers the wheel to the base class first, then to another shell control under the mouse, and
// scrolls this tree only when neither applies.
bool TSxCustomShellTree::wheel(TShiftState Shift, TPoint MousePos, bool Down)
{
    if (Down ? TSxCustomTreeView::DoMouseWheelDown(Shift, MousePos) : TSxCustomTreeView::DoMouseWheelUp(Shift, MousePos))
        return true;
    if (TWinControl* under = SxShellControlAt(MousePos); under && under != this)
        return under->Perform(WM_MOUSEWHEEL, SxWheelWParam(Shift, Down), MAKELPARAM(MousePos.X, MousePos.Y)) != 0;
    SxWheelScroll(this, false, Down);
    return true;
}

void TSxCustomShellTree::PopupHint(const std::string& Hint)
{
    if (OnPopupHint) OnPopupHint(this, Hint);
}

void TSxCustomShellTree::GetImageIndex(TSxTreeNode* Node)
{
    if (Node->GetImageIndex() == 0 && NodeHasData(Node))
        Node->SetImageIndex(ShellGetIconIndex(GetDataFromNode(Node)->GetAbsPidl(), SHGFI_SMALLICON));
    TSxCustomTreeView::GetImageIndex(Node);
}

void TSxCustomShellTree::GetSelectedIndex(TSxTreeNode* Node)
{
    if (Node->GetSelectedIndex() == 0 && NodeHasData(Node))
        Node->SetSelectedIndex(
            ShellGetIconIndex(GetDataFromNode(Node)->GetAbsPidl(), SHGFI_SMALLICON | SHGFI_OPENICON));
    TSxCustomTreeView::GetSelectedIndex(Node);
}

// Reads the children just before the branch opens. If the base class refuses, nothing is read.
bool TSxCustomShellTree::CanExpand(TSxTreeNode* Node)
{
    if (!TSxCustomTreeView::CanExpand(Node)) return false;
    ExpandNode(Node);
    return true;
}

// Does nothing for a branch that already has children, so it can be called repeatedly without
// adding them twice.
void TSxCustomShellTree::ExpandNode(TSxTreeNode* Node)
{
    if (Node->Count() > 0 || !Node->GetHasChildren() || !NodeHasData(Node)) return;
    // A folder that cannot be bound shows no children.
    if (IShellFolderPtr f = GetDataFromNode(Node)->GetThisIShf()) FillTree(f, Node);
}

// The order is the shell folder's own, by its column 0. Nodes without data, or pairs the folder
// fails to compare, count as equal.
void TSxCustomShellTree::SortNode(TSxTreeNode* Node)
{
    SortChildren(Node, [](TSxTreeNode* a, TSxTreeNode* b) {
        TSxShTreeData* da = GetDataFromNode(a);
        TSxShTreeData* db = GetDataFromNode(b);
        if (!da || !db) return 0;
        IShellFolderPtr parent = da->GetParentIShf();
        if (!parent) return 0;
        const HRESULT hr = parent->CompareIDs(0, da->GetRelPidl(), db->GetRelPidl());
        return FAILED(hr) ? 0 : CompareResultOrder(hr);
    });
}

TSxTreeNode* TSxCustomShellTree::GetFirstRootLevelShellNode() const
{
    for (int i = 0; i < TopCount(); ++i)
        if (NodeHasData(TopItem(i))) return TopItem(i);
    return nullptr;
}

// Searches only the direct children. An equal list is the quick answer; otherwise the folder
// decides, since two different lists can name the same item. A null Node gives the top node.
TSxTreeNode* TSxCustomShellTree::FindNodeWithIdList(TSxTreeNode* Node, const PItemIDList& Relative)
{
    if (!Node) return GetFirstRootLevelShellNode();
    IShellFolderPtr folder = NodeHasData(Node) ? GetDataFromNode(Node)->GetThisIShf() : nullptr;
    for (int i = 0; i < Node->Count(); ++i) {
        TSxShTreeData* d = GetDataFromNode(Node->Item(i));
        if (!d) continue;
        if (d->GetRelPidl() == Relative) return Node->Item(i);
        if (folder && folder->CompareIDs(0, d->GetRelPidl(), Relative) == 0) return Node->Item(i);
    }
    return nullptr;
}

// Walks from the base folder down to Target, opening folders on the way and so filling them, and
// selects the deepest node reached. A target no longer than the base list selects the top node.
void TSxCustomShellTree::DoSetSelectedIdList(const PItemIDList& Target)
{
    if (updateCount_ > 0) return;
    immediateUpdate_ = true;
    const PItemIDList base = baseFolder_->GetIdList();
    const int b = base ? base.Count() : 0, t = Target ? Target.Count() : 0;
    TSxTreeNode* first = GetFirstRootLevelShellNode();
    if (!first) return;
    if (t <= b) {
        first->Expand();
        SetSelected(first);
        // Selecting the node that was selected already passes nothing on: no flag left over
        // for the next keyboard move.
        immediateUpdate_ = false;
        return;
    }
    TSxTreeNode* current = first;
    current->Expand();
    // The first b items belong to the base itself. With a base of 1 item and a target of 3, the
    // loop looks up items 1 and 2, two levels below the top node.
    for (int index = b; index < t; ++index) {
        const PItemIDList item = Target.Item(index);
        TSxTreeNode* found = FindNodeWithIdList(current, item);
        if (!found) {
            TSxShTreeData* d = GetDataFromNode(current);
            IShellFolderPtr folder = d ? d->GetThisIShf() : nullptr;
            // Cleared so that an item refused by CanAdd, which also returns S_OK, can be told from
            // one that was added.
            lastInserted_ = nullptr;
            // An item missing from the listing is added by itself, for example a hidden folder
            // while ptstoShowHidden is off.
            if (!folder || FAILED(AddNewShellNode(folder, d->GetAbsPidl(), item, current)) ||
                !lastInserted_ || lastInserted_->GetParent() != current) {
                // The walk stops here, and the last folder that was found becomes the selection.
                QApplication::beep();
                break;
            }
            found = lastInserted_;
            SortNode(current);
        }
        // The last node opens too when the linked list leaves its folders to the tree.
        const bool last = index == t - 1;
        if (!last || (shellList_ && shellList_->HasOption(ptsloHideFoldersWhenLinkedToTree))) found->Expand();
        current = found;
    }
    SetSelected(current);
    immediateUpdate_ = false;
    current->MakeVisible();
}

// ---- selection pass-on ----------------------------------------------------------------------

void TSxCustomShellTree::Change(TSxTreeNode* Node)
{
    // While loading or updating, only selectedFolder_ follows the node. Its handler is taken off
    // meanwhile, because it would start a new selection from inside this one.
    if ((ComponentState() & csLoading) || updateCount_ > 0) {
        if (TSxShTreeData* d = GetDataFromNode(Node)) {
            selectedFolder_->OnChange = nullptr;
            selectedFolder_->SetIdList(d->GetAbsPidl());
            selectedFolder_->OnChange = TNotifyEvent(this, &TSxCustomShellTree::selectedFolderChanged);
        }
        return;
    }
    TSxCustomTreeView::Change(Node);
    if (!NodeHasData(Node)) return;
    // The delay spares a linked list a fill for every folder the keyboard passes. With moves at 0,
    // 200 and 400 ms, the list changes once, at 900 ms. A tree without a list passes on at once,
    // even with a combo.
    if (immediateUpdate_ || !shellList_)
        passOn();
    else
        startTimer(TagSelection, PassOnDelayMs);
}

// Reads the selection at the time it runs, so after a delay only the last node counts. The raised
// updateCount_ makes the tree ignore folder changes that come back from the list or combo.
void TSxCustomShellTree::passOn()
{
    TSxTreeNode* node = GetSelected();
    TSxShTreeData* d = GetDataFromNode(node);
    if (d) {
        ++updateCount_;
        selectedFolder_->OnChange = nullptr;
        selectedFolder_->SetIdList(d->GetAbsPidl());
        selectedFolder_->OnChange = TNotifyEvent(this, &TSxCustomShellTree::selectedFolderChanged);
        if (shellList_) shellList_->TreeChanged(node);
        if (shellCombo_) shellCombo_->TreeChanged(node);
        --updateCount_;
    }
    immediateUpdate_ = false;
}

void TSxCustomShellTree::startTimer(int Tag, uint32_t Ms)
{
    KillTimer(GetHandle(), DelayTimer);
    timerTag_ = Tag;
    SetTimer(GetHandle(), DelayTimer, Ms);
}

void TSxCustomShellTree::timerElapsed()
{
    // The timer would repeat, so it is stopped first. The tag is cleared before the work because a
    // refresh can reach FillItems and Synchronize, which would otherwise run the same task again.
    KillTimer(GetHandle(), DelayTimer);
    const int tag = timerTag_;
    timerTag_ = 0;
    if (tag == TagSelection && NodeHasData(GetSelected())) passOn();
    if (tag == TagRefresh) RefreshNodes();
}

// Finishes a waiting selection or refresh now. The linked controls are called with false so that
// they do not pass the call on in turn.
void TSxCustomShellTree::Synchronize(bool Propagate)
{
    if (Propagate && shellList_) shellList_->Synchronize(false);
    if (Propagate && shellCombo_) shellCombo_->Synchronize(false);
    if (timerTag_) timerElapsed();
}

void TSxCustomShellTree::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y)
{
    // Clicks reach the linked list at once; only keyboard moves wait.
    immediateUpdate_ = true;
    TSxCustomTreeView::MouseDown(Button, Shift, X, Y);
}

// Stops at the top node when Levels is larger than the depth.
void TSxCustomShellTree::GoUp(int Levels)
{
    TSxTreeNode* n = GetSelected();
    if (!n || !n->GetParent()) return;
    for (int i = 0; i < Levels && n->GetParent(); ++i) n = n->GetParent();
    immediateUpdate_ = true;
    SetSelected(n);
}

// ---- refreshing -----------------------------------------------------------------------------

void TSxCustomShellTree::BeginOwnDrag(TSxTreeNode* Node)
{
    draggedNode_ = Node;
    dragBusy_ = true;
}

void TSxCustomShellTree::EndOwnDrag(bool Dropped)
{
    // The flag must drop before RefreshNodes, which would otherwise only mark the refresh as
    // pending again. A drop refreshes even when nothing was held back.
    dragBusy_ = false;
    const bool refresh = Dropped || refreshPending_;
    refreshPending_ = false;
    draggedNode_ = nullptr;
    if (refresh) RefreshNodes();
}

// Brings the nodes that were read into line with the disk while keeping open branches and the
// selection. During an edit or drag it is only noted, since it could delete the node in use.
void TSxCustomShellTree::RefreshNodes()
{
    if (IsEditing() || dragBusy_) {
        refreshPending_ = true;
        return;
    }
    if (TopCount() == 0) {
        FillItems();
        return;
    }
    FillStart();
    TSxTreeNode* const before = GetSelected();
    TSxTreeNode* remembered = before;
    // Deleting nodes can move the selection. With the count raised those steps are not passed on,
    // and the outcome is settled once below.
    ++updateCount_;
    if (TSxTreeNode* first = GetFirstRootLevelShellNode()) refreshNode(first, remembered);
    --updateCount_;
    immediateUpdate_ = true;
    if (remembered != GetSelected()) {
        SetSelected(remembered);
    } else {
        immediateUpdate_ = false;
        // The selected folder went and its parent took the selection while the changes were
        // held back: the linked list and combo still show the folder that is gone.
        if (remembered != before) passOn();
    }
    FillComplete();
}

// Compares one folder with its listing and then goes down into the children. If the nodes are A,
// B, C and the disk has A, C, D, then B is deleted, D is added and the level is sorted again.
void TSxCustomShellTree::refreshNode(TSxTreeNode* Node, TSxTreeNode*& Remembered)
{
    TSxShTreeData* data = GetDataFromNode(Node);
    // A branch marked as having children but not read yet is left alone, as it will be read fresh
    // when opened. One without the mark is listed, since it may have gained children.
    if (!data || (Node->GetHasChildren() && Node->Count() == 0)) return;
    IShellFolderPtr folder = data->GetThisIShf();
    if (!folder) return;
    std::vector<PItemIDList> found;
    folder->EnumObjects(enumFlags(), found);
    // Maps the bytes of each item's list to its place in the listing. An item whose bytes changed
    // counts as gone and new.
    std::map<std::vector<uint8_t>, size_t> fresh;
    for (size_t i = 0; i < found.size(); ++i) fresh.emplace(found[i].Bytes(), i);
    std::vector<bool> known(found.size(), false);
    // Runs backwards because deleting a child shifts those after it.
    for (int i = Node->Count() - 1; i >= 0; --i) {
        TSxTreeNode* child = Node->Item(i);
        TSxShTreeData* d = GetDataFromNode(child);
        if (!d) continue;
        auto it = fresh.find(d->GetRelPidl().Bytes());
        if (it != fresh.end()) {
            known[it->second] = true;
            continue;
        }
        // Gone: a selection at or below it moves to this node.
        if (Remembered && (Remembered == child || Remembered->HasAsParent(child))) Remembered = Node;
        child->Delete();
    }
    bool added = false;
    for (size_t i = 0; i < found.size(); ++i)
        if (!known[i]) {
            AddNewShellNode(folder, data->GetAbsPidl(), found[i], Node);
            added = true;
        }
    if (added) SortNode(Node);
    if (Node->Count() == 0 && !added) Node->SetHasChildren(false);
    for (int i = 0; i < Node->Count(); ++i) refreshNode(Node->Item(i), Remembered);
}

void TSxCustomShellTree::DeviceChangeDetected(TObject*, TMessage& Message)
{
    // Only a finished arrival or removal matters; other device messages leave the tree as it is.
    if (Message.WParam != DBT_DEVICEARRIVAL && Message.WParam != DBT_DEVICEREMOVECOMPLETE) return;
    FlushDriveInfoCache();
    // The lock must be released on both ways out, hence the catch that unlocks and throws on.
    LockFlushDriveInfoCache();
    try {
        RefreshNodes();
    } catch (...) {
        UnlockFlushDriveInfoCache();
        throw;
    }
    UnlockFlushDriveInfoCache();
}

// ---- renaming, keys, new folders, deletion --------------------------------------------------

bool TSxCustomShellTree::CanEdit(TSxTreeNode* Node)
{
    if (TSxShTreeData* d = GetDataFromNode(Node))
        if (!d->GetEditable()) return false;
    return TSxCustomTreeView::CanEdit(Node) && !IsDesigning();
}

// Renames the item through its parent folder and then updates the node in place, so that its
// branch stays open. A node without data is left to the base class.
void TSxCustomShellTree::Edit(TSxTreeNode* Node, std::string& S)
{
    TSxShTreeData* data = GetDataFromNode(Node);
    if (!data) {
        TSxCustomTreeView::Edit(Node, S);
        return;
    }
    const auto b = S.find_first_not_of(" \t");
    const auto e = S.find_last_not_of(" \t");
    // Blanks at both ends are dropped: two blanks, "a b" and one blank give b = 2 and e = 4, so 3
    // characters are kept. A name of blanks only becomes empty.
    S = b == std::string::npos ? std::string() : S.substr(b, e - b + 1);
    if (OnEdited) OnEdited(this, Node, S);
    // The rename will come back as a change notification, which WndProc swallows once. On failure
    // the flag is taken back, or it would swallow a change made by someone else.
    ignoreNextChange_ = true;
    ++updateCount_;
    IShellFolderPtr parent = data->GetParentIShf();
    PItemIDList renamed;
    const HRESULT hr = parent ? parent->SetNameOf(data->GetRelPidl(), S, renamed) : E_FAIL;
    // Kept as a copy, because the refresh below may delete the node before the warning needs its
    // name.
    const std::string oldName = Node->GetText();
    if (SUCCEEDED(hr) && renamed) {
        // Everything below hangs off the renamed folder's data, so the descendants are flushed
        // before the new list is set.
        std::function<void(TSxTreeNode*)> flush = [&](TSxTreeNode* n) {
            for (int i = 0; i < n->Count(); ++i) {
                if (TSxShTreeData* d = GetDataFromNode(n->Item(i))) d->Flush();
                flush(n->Item(i));
            }
        };
        flush(Node);
        data->SetRelPidl(renamed);
        // The text is read back from the folder, as the name it displays can differ from what was
        // typed.
        Node->SetText(SxGetItemName(parent, renamed, SHGDN_INFOLDER));
        selectedFolder_->OnChange = nullptr;
        selectedFolder_->SetIdList(data->GetAbsPidl());
        selectedFolder_->OnChange = TNotifyEvent(this, &TSxCustomShellTree::selectedFolderChanged);
        if (shellList_ && Node == GetSelected()) shellList_->GetFolder()->SetIdList(data->GetAbsPidl());
    } else {
        ignoreNextChange_ = false;
    }
    --updateCount_;
    if (refreshPending_) {
        refreshPending_ = false;
        RefreshNodes();
    }
    if (parent && FAILED(hr)) SxWarnRenameRefused(hr, oldName, S);
}

void TSxCustomShellTree::KeyDown(uint16_t& Key, TShiftState Shift)
{
    // The base class goes first and may consume the key by setting it to 0.
    TSxCustomTreeView::KeyDown(Key, Shift);
    if (!Key) return;
    const int command = defaultKeyCommand(Key, Shift);
    if (command < 0) return;
    Key = 0;
    TSxTreeNode* n = GetSelected();
    switch (command) {
        case skEdit:
            if (n) n->EditText();
            break;
        case skRefresh: RefreshNodes(); break;
        case skCopy: DoCommandForNode(n, "copy"); break;
        case skCut: DoCommandForNode(n, "cut"); break;
        // The tree refreshes after its own paste or delete because the folder may not be watched.
        case skPaste:
            DoCommandForNode(n, "paste");
            RefreshNodes();
            break;
        case skDelete:
            DoCommandForNode(n, "delete");
            RefreshNodes();
            break;
    }
}

// KeyDown and WndProc both ask here, so they agree on which keys the tree takes. Renaming and
// refreshing are claimed even without a selection, the clipboard and delete commands only with
// one; -1 leaves the key to others.
int TSxCustomShellTree::defaultKeyCommand(uint16_t Key, TShiftState Shift)
{
    if (IsEditing() || IsDesigning() || !HasOption(ptstoDefaultKeyHandling)) return -1;
    const int command = SxShellControlDefKeyOf(Key, Shift);
    if (command == skEdit || command == skRefresh) return command;
    if (command == skCopy || command == skCut || command == skPaste || command == skDelete)
        return GetSelected() ? command : -1;
    return -1;
}

// Makes the folder on disk inside the selected one, shows it and starts editing its name. If no
// node bears the new name, the result is still true, as the folder exists.
bool TSxCustomShellTree::CreateNewFolder()
{
    TSxTreeNode* node = GetSelected();
    TSxShTreeData* d = GetDataFromNode(node);
    if (!d) return false;
    ignoreNextChange_ = true;
    std::string name;
    if (!SxShCreateNewFolder(d->GetPathName(), name)) {
        ignoreNextChange_ = false;
        return false;
    }
    RefreshNodes();
    // RefreshNodes skips a branch that was never read. The mark lets ExpandNode read it now, new
    // folder included; a branch already read has it from the refresh.
    node->SetHasChildren(true);
    ExpandNode(node);
    node->Expand();
    for (int i = 0; i < node->Count(); ++i)
        if (node->Item(i)->GetText() == name) {
            node->Item(i)->EditText();
            break;
        }
    return true;
}

// The event fires while the data is still attached. After the base class is done, the node is
// detached from its data and the pointers that may refer to it are cleared, so none is left
// dangling.
void TSxCustomShellTree::Delete(TSxTreeNode* Node)
{
    auto* data = GetDataFromNode(Node);
    if (data && OnDeleteItem) OnDeleteItem(this, Node, data);
    TSxCustomTreeView::Delete(Node);
    Node->Data = nullptr;
    if (lastInserted_ == Node) lastInserted_ = nullptr;
    if (draggedNode_ == Node) draggedNode_ = nullptr;
    delete data;
}

void TSxCustomShellTree::WndProc(TMessage& Message)
{
    switch (Message.Msg) {
        case CN_KEYDOWN:
            // The tree's own keys come before any menu's shortcut (a window's Edit menu has
            // Ctrl+C too): the press goes on to KeyDown.
            if (defaultKeyCommand(uint16_t(Message.WParam), KeyDataToShiftState(Message.LParam)) >= 0) return;
            break;
        case AM_CHANGENOTIFY:
            // The tree already shows the effect of its own rename or new folder, so one
            // notification is dropped.
            if (ignoreNextChange_) {
                ignoreNextChange_ = false;
                return;
            }
            if (dragBusy_) {
                refreshPending_ = true;
                return;
            }
            // A pending selection pass-on gives way to the refresh, which passes on itself.
            startTimer(TagRefresh, Focused() ? FocusedRefreshMs : UnfocusedRefreshMs);
            return;
        case WM_TIMER:
            // Other timers of this window go on to the base class.
            if (Message.WParam == DelayTimer) {
                timerElapsed();
                return;
            }
            break;
        case AM_DEFERREDFILL:
            if (TopCount() == 0) FillItems();
            return;
        case CM_WANTSPECIALKEY:
            // While a name is edited, the result 1 claims special keys such as Enter and Escape
            // for the editor, so a form does not use them for its default buttons.
            if (IsEditing()) {
                Message.Result = 1;
                return;
            }
            break;
        default: break;
    }
    TSxCustomTreeView::WndProc(Message);
}
