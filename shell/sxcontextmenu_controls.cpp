// The shell tree's and the shell list's context menus and commands by verb, on the menu object
// of sxcontextmenu.h.
#include "shell/sxcontextmenu.h"
#include "shell/sxshelllist.h"
#include "shell/sxshelltree.h"

#include <QMenu>

namespace {

// Tracks the popup and runs the choice: commands from 1000, rename by editing, Send To 1..999.
template <class Rename, class SendTo>
int trackAndRun(TSxContextMenu& Menu, QMenu* Popup, TPoint Screen,
                const std::function<void(const std::string&)>& Hint, Rename rename, SendTo sendTo)
{
    QMetaObject::Connection hovered;
    // The slot holds Menu and Hint by reference and takes the identifier from the action's data.
    // Popup is the connection's context object, so the connection ends with it; both callers
    // declare the popup after the menu, which destroys the popup first.
    if (Hint)
        hovered = QObject::connect(Popup, &QMenu::hovered, Popup,
                                   [&](QAction* a) { Hint(SxMenuHint(Menu, a->data().toInt())); });
    const int id = SxTrackPopup(Popup, QPoint(Screen.X, Screen.Y));
    // Rename is tested first because 1018 would also pass the next test and go out as command
    // offset 18. Otherwise 1009 runs offset 9 (copy), 3 calls sendTo(2), and 0, a dismissed popup,
    // runs nothing.
    if (id == SxFirstShellCommand + SxRenameOffset)
        rename();
    else if (id >= SxFirstShellCommand)
        DoContextMenuCommand(Menu, id - SxFirstShellCommand);
    else if (id >= 1)
        sendTo(id - 1);
    return id;
}

}  // namespace

// ---- the list ----

void TSxCustomShellList::ItemContextMenu(TSxListItem* Item, TPoint& Point, TPopupMenu*& Menu)
{
    TSxCustomListView::ItemContextMenu(Item, Point, Menu);
    // On this return the menu the base class chose stays in Menu.
    if (!HasOption(ptsloContextMenus) || IsDesigning()) return;
    ProcessMenuForAllSelected(Point);
    // The popup has already run and closed by now, so no menu is handed back, even when nothing
    // was selected and none was shown.
    Menu = nullptr;
}

void TSxCustomShellList::ProcessMenuForAllSelected(TPoint Point)
{
    std::vector<PItemIDList> items;
    for (TSxListItem* i : SelectedItems())
        if (TSxShListData* d = GetDataFromItem(i)) items.push_back(d->GetRelativeIdList());
    // Items without shell data were skipped above, so this also covers a selection made up of such
    // items.
    if (items.empty()) return;
    uint32_t flags = SxCmfExplore;
    TSxShListData* focused = GetDataFromItem(GetItemFocused());
    // Rename depends on the focused item alone, not on the whole selection, because the rename
    // callback below edits the focused item's caption.
    if (!ReadOnly && focused && !focused->GetPathName().empty()) flags |= SxCmfCanRename;
    std::unique_ptr<TSxContextMenu> menu;
    std::unique_ptr<QMenu> popup;
    if (FAILED(CreateItemContextMenu(current_, items, flags, SxFirstShellCommand, menu, popup))) return;
    // Opening a folder from the menu moves this list there instead of leaving it to the desktop; a
    // path that gives no identifier list is ignored.
    menu->OnOpenFolder = [this](const std::string& Path) {
        PItemIDList list;
        if (SUCCEEDED(ShellIdListOfPath(Path, list))) navigate(list);
    };
    trackAndRun(
        *menu, popup.get(), ClientToScreen(Point), [this](const std::string& H) { PopupHint(H); },
        [this] {
            // The focused item is asked for after the choice, not kept from before the popup
            // opened.
            if (TSxListItem* i = GetItemFocused()) i->EditCaption();
        },
        [this](int Index) { ProcessSendTo(Index); });
}

// Index counts from 0 in the last Send To listing. The paths are gathered from the selection at
// this moment; items without a file-system path are left out, and nothing is sent when none
// remain.
void TSxCustomShellList::ProcessSendTo(int Index)
{
    std::vector<std::string> paths;
    for (TSxListItem* i : SelectedItems())
        if (TSxShListData* d = GetDataFromItem(i); d && !d->GetPathName().empty())
            paths.push_back(d->GetPathName());
    if (!paths.empty()) SxSendToItem(SxSendToItemAt(Index), paths);
}

HRESULT TSxCustomShellList::DoCommandForAllSelected(const std::string& Verb)
{
    std::vector<PItemIDList> items;
    for (TSxListItem* i : SelectedItems())
        if (TSxShListData* d = GetDataFromItem(i)) items.push_back(d->GetRelativeIdList());
    // E_FAIL means there was nothing to act on, while an unknown verb gives S_FALSE from
    // DoContextMenuCommand.
    if (items.empty() || !current_) return E_FAIL;
    // OnOpenFolder is not set here, so a folder opened by verb goes to the desktop and the list
    // stays where it is.
    TSxContextMenu menu(current_, items);
    return DoContextMenuCommand(menu, Verb);
}

HRESULT TSxCustomShellList::DoCommandForFolder(const std::string& Verb)
{
    if (!current_ || current_->Path().empty()) throw EOleError("The folder has no commands.");
    // An empty item list makes the menu act on the folder itself, so that paste, for example, goes
    // into current_.
    TSxContextMenu menu(current_, {});
    return DoContextMenuCommand(menu, Verb);
}

// ---- the tree ----

void TSxCustomShellTree::NodeContextMenu(TSxTreeNode* Node, TPoint& Point, TPopupMenu*& Menu)
{
    TSxCustomTreeView::NodeContextMenu(Node, Point, Menu);
    if (!HasOption(ptstoContextMenus) || IsDesigning() || !Node) return;
    ProcessMenu(Node, Point);
    Menu = nullptr;
}

void TSxCustomShellTree::ProcessMenu(TSxTreeNode* Node, TPoint Point)
{
    TSxShTreeData* d = GetDataFromNode(Node);
    // A menu needs a parent folder and an identifier relative to it, so a node without a parent,
    // such as the root, gets none.
    if (!d || !d->GetParentData() || d->GetRelPidl().IsNone()) return;
    IShellFolderPtr parent = d->GetParentIShf();
    if (!parent) return;
    std::unique_ptr<TSxContextMenu> menu;
    std::unique_ptr<QMenu> popup;
    const uint32_t flags = ReadOnly ? SxCmfExplore : SxCmfExplore | SxCmfCanRename;
    if (FAILED(CreateItemContextMenu(parent, {d->GetRelPidl()}, flags, SxFirstShellCommand, menu, popup)))
        return;
    menu->OnOpenFolder = [this](const std::string& Path) { SetSelectedPathName(Path); };
    refreshPending_ = false;
    trackAndRun(
        *menu, popup.get(), ClientToScreen(Point), [this](const std::string& H) { PopupHint(H); },
        [Node] { Node->EditText(); }, [this, Node](int Index) { ProcessSendTo(Node, Index); });
    // Reached whatever was chosen, also after a dismissed popup.
    RefreshNodes();
}

void TSxCustomShellTree::ProcessSendTo(TSxTreeNode* Node, int Index)
{
    TSxShTreeData* d = GetDataFromNode(Node);
    if (d && !d->GetPathName().empty()) SxSendToItem(SxSendToItemAt(Index), {d->GetPathName()});
}

HRESULT TSxCustomShellTree::DoCommandForNode(TSxTreeNode* Node, const std::string& Verb)
{
    TSxShTreeData* d = GetDataFromNode(Node);
    // 1 is the value of S_FALSE, so SUCCEEDED holds for it; callers that need to know whether a
    // command ran must compare with S_OK.
    if (!d || !d->GetParentData()) return 1;
    IShellFolderPtr parent = d->GetParentIShf();
    if (!parent) throw EOleError("The item's folder cannot be reached.");
    TSxContextMenu menu(parent, {d->GetRelPidl()});
    HRESULT r = DoContextMenuCommand(menu, Verb);
    // The nodes are refreshed whether the command succeeded or not, and its own result is still
    // the one returned.
    RefreshNodes();
    return r;
}
