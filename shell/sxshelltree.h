// The shell tree: the shell namespace as a folder tree, filled when a node is first expanded,
// selecting a folder given by path or list (making the nodes on the way), refreshing in place
// from change notifications, renaming in place, and driving a linked shell list.
#pragma once

#include "shell/sxchangenotify.h"
#include "shell/sxitemdata.h"
#include "shell/sxshellcombo.h"
#include "shell/sxtreelist.h"

#include <memory>
#include <string>

class TSxCustomShellList;
class TSxCustomShellCombo;

enum TSxShellTreeOption {
    ptstoAutoFill,
    ptstoVirtualFolders,
    ptstoDesignInteractive,
    ptstoDefaultKeyHandling,
    ptstoContextMenus,
    ptstoDynamicRefresh,
    ptstoIncludeNonFolders,
    ptstoOleDrag,
    ptstoOleDrop,
    ptstoShowHidden
};
using TSxShellTreeOptions = uint32_t;  // a set: bit n is option n
inline constexpr TSxShellTreeOptions SxTreeOption(TSxShellTreeOption O) { return 1u << O; }
inline constexpr TSxShellTreeOptions SxShellTreeDefaultOptions = 955;

using TSxShTreeDeleteItemEvent = TEvent<void(TObject* Sender, TSxTreeNode* Node, TSxShTreeData* Data)>;
using TSxShTvCustomDrawEvent =
    TEvent<void(TObject* Sender, TSxCustomDraw* CD, TSxTreeNode* Node, TSxShTreeData* Data)>;

class TSxCustomShellTree : public TSxCustomTreeView {
    QOR_CLASS(TSxCustomShellTree)
public:
    explicit TSxCustomShellTree(TComponent* AOwner);
    ~TSxCustomShellTree() override;

    TSxShellLocator* GetBaseFolder() const { return baseFolder_.get(); }
    void SetBaseFolder(TSxShellLocator* Value) { baseFolder_->Assign(Value); }
    TSxShellLocator* GetSelectedFolder() const { return selectedFolder_.get(); }
    void SetSelectedFolder(TSxShellLocator* Value);
    std::string GetSelectedPathName() const;
    void SetSelectedPathName(const std::string& Value);
    TSxShellTreeOptions GetOptions() const { return options_; }
    // Switching dynamic refresh on watches the filled folders; off stops every watch.
    void SetOptions(TSxShellTreeOptions Value);
    // Folders watched for changes now, sub-folders included.
    int WatchedFolderCount() const { return changes_ ? changes_->WatchCount() : 0; }
    bool HasOption(TSxShellTreeOption O) const { return options_ & SxTreeOption(O); }
    TSxCustomShellList* GetShellList() const { return shellList_; }
    void SetShellList(TSxCustomShellList* Value);
    TSxCustomShellCombo* GetShellCombo() const { return shellCombo_; }
    void SetShellCombo(TSxCustomShellCombo* Value);

    void FillItems();
    void RefreshNodes();
    void DoSetSelectedIdList(const PItemIDList& Target);
    TSxTreeNode* FindNodeWithIdList(TSxTreeNode* Node, const PItemIDList& Relative);
    TSxTreeNode* GetFirstRootLevelShellNode() const;
    static bool NodeHasData(const TSxTreeNode* Node) { return Node && Node->Data; }
    static TSxShTreeData* GetDataFromNode(const TSxTreeNode* Node)
    {
        return Node ? static_cast<TSxShTreeData*>(Node->Data) : nullptr;
    }
    TSxShTreeData* GetSelectedItem() const { return GetDataFromNode(GetSelected()); }
    void SortNode(TSxTreeNode* Node);
    void GoUp(int Levels);
    bool CreateNewFolder();
    // Runs a pending selection pass-on or refresh now.
    void Synchronize(bool Propagate);
    // The shell's menu and commands for a node (sxcontextmenu_controls.cpp).
    void ProcessMenu(TSxTreeNode* Node, TPoint Point);
    void ProcessSendTo(TSxTreeNode* Node, int Index);
    HRESULT DoCommandForNode(TSxTreeNode* Node, const std::string& Verb);
    // The tree's own drag of Node. While it runs, change notifications and refreshes only mark
    // a refresh as pending, so that the nodes under the drag stay; the end of the drag runs
    // that refresh, and one after a drop.
    void BeginOwnDrag(TSxTreeNode* Node);
    void EndOwnDrag(bool Dropped);
    TSxTreeNode* GetDraggedNode() const { return draggedNode_; }
    // A refresh held back (by a drag or an edit) to run when it ends.
    bool RefreshPending() const { return refreshPending_; }

    TSxShAddItemEvent OnAddItem;
    TSxTvNodeEvent OnInsertItem;
    TSxShTreeDeleteItemEvent OnDeleteItem;
    TSxShPopupHintEvent OnPopupHint;
    // Drawing by node: the Ex event at every stage, the other at each node's pre-paint. The
    // base view's OnSxCustomDraw and OnSxCustomDrawEx do not fire on a shell tree.
    TSxShTvCustomDrawEvent OnCustomDrawSh, OnCustomDrawShEx;
    TNotifyEvent OnFillStart, OnFillComplete;

    void WndProc(TMessage& Message) override;

protected:
    void CreateWnd() override;
    void DestroyWnd() override;
    void KeyDown(uint16_t& Key, TShiftState Shift) override;
    void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override;
    void Notification(TComponent* AComponent, TOperation Operation) override;
    void GetImageIndex(TSxTreeNode* Node) override;
    void GetSelectedIndex(TSxTreeNode* Node) override;
    bool CanExpand(TSxTreeNode* Node) override;
    void Change(TSxTreeNode* Node) override;
    bool CanEdit(TSxTreeNode* Node) override;
    void Edit(TSxTreeNode* Node, std::string& S) override;
    void Delete(TSxTreeNode* Node) override;
    void NodeContextMenu(TSxTreeNode* Node, TPoint& Point, TPopupMenu*& Menu) override;

    virtual void FillTree(const IShellFolderPtr& Folder, TSxTreeNode* Node);
    virtual HRESULT AddNewShellNode(const IShellFolderPtr& ParentFolder, const PItemIDList& ParentAbsolute,
                                    const PItemIDList& Relative, TSxTreeNode* ParentNode);
    // Fires OnAddItem when assigned.
    virtual bool CanAdd(const IShellFolderPtr& ParentFolder, const PItemIDList& ParentAbsolute, uint32_t Attributes,
                        const PItemIDList& Relative);
    virtual void ExpandNode(TSxTreeNode* Node);
    // A volume was mounted or unmounted.
    virtual void DeviceChangeDetected(TObject* Sender, TMessage& Message);
    virtual void FillStart();
    virtual void FillComplete();
    TSxCustomDraw* SxCustomDraw(TSxNMCustomDraw* Record, LRESULT* Result) override;
    virtual void SxCustomDrawSh(TSxCustomDraw* CD, TSxTreeNode* Node, TSxShTreeData* Data);
    // The wheel goes to the shell tree or list under the mouse; else this tree scrolls.
    bool DoMouseWheelDown(TShiftState Shift, TPoint MousePos) override;
    bool DoMouseWheelUp(TShiftState Shift, TPoint MousePos) override;
    // The shell menu's item under the cursor: its help text.
    void PopupHint(const std::string& Hint);

private:
    // The default command key the tree answers now, -1 when it does not take the key (while a
    // name is edited, or a command on a folder with none selected).
    int defaultKeyCommand(uint16_t Key, TShiftState Shift);
    bool wheel(TShiftState Shift, TPoint MousePos, bool Down);
    void baseFolderChanged(TObject*);
    void selectedFolderChanged(TObject*);
    void passOn();
    void timerElapsed();
    void startTimer(int Tag, uint32_t Ms);
    void refreshNode(TSxTreeNode* Node, TSxTreeNode*& Remembered);
    void watch(TSxTreeNode* Node);
    void watchFilled();
    uint32_t enumFlags() const;
    std::unique_ptr<TSxShellLocator> baseFolder_, selectedFolder_;
    TSxShellTreeOptions options_ = SxShellTreeDefaultOptions;
    TSxCustomShellList* shellList_ = nullptr;
    TSxCustomShellCombo* shellCombo_ = nullptr;
    int timerTag_ = 0;
    bool immediateUpdate_ = false;
    int updateCount_ = 0;
    bool ignoreNextChange_ = false;
    bool refreshPending_ = false;
    bool dragBusy_ = false;
    TSxTreeNode* draggedNode_ = nullptr;
    TSxTreeNode* lastInserted_ = nullptr;
    std::unique_ptr<TSxChangeHandler> changes_;

    friend class TSxCustomShellList;
};

class TSxShellTree : public TSxCustomShellTree {
    QOR_CLASS(TSxShellTree)
public:
    using TSxCustomShellTree::TSxCustomShellTree;
};
