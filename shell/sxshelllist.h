// The shell list: the contents of one folder of the shell namespace in a list view, with the
// desktop's icons and type names, detail columns, sorting by column, a file filter of
// wildcard masks, opening, renaming in place, new folders and a refresh of its own when the
// folder changes on disk.
#pragma once

#include "shell/sxchangenotify.h"
#include "shell/sxitemdata.h"
#include "shell/sxshellcombo.h"
#include "shell/sxtreelist.h"

#include <memory>
#include <string>
#include <vector>

enum TSxShellListOption {
    ptsloAutoFill,
    ptsloNonFilesystemAncestors,
    ptsloDesignInteractive,
    ptsloDefaultKeyHandling,
    ptsloContextMenus,
    ptsloDontChangeFolder,
    ptsloDontGoBelowBase,
    ptsloDynamicRefresh,
    ptsloHideFoldersWhenLinkedToTree,
    ptsloOleDrag,
    ptsloOleDrop,
    ptsloFolderContextMenu,
    ptsloShowHidden
};
using TSxShellListOptions = uint32_t;  // a set: bit n is option n
inline constexpr TSxShellListOptions SxListOption(TSxShellListOption O) { return 1u << O; }
inline constexpr TSxShellListOptions SxShellListDefaultOptions = 7835;

// Private messages of the shell controls (the user message base plus 102 and 103).
inline constexpr uint32_t AM_DEFERREDEDIT = WM_USER + 102;
inline constexpr uint32_t AM_DEFERREDFILL = WM_USER + 103;

using TSxShDblClickOpenEvent = TEvent<void(TObject* Sender, bool& Handled)>;
using TSxShListDeleteItemEvent = TEvent<void(TObject* Sender, TSxListItem* Item, TSxShListData* Data)>;
using TSxShLvCustomDrawEvent =
    TEvent<void(TObject* Sender, TSxCustomDraw* CD, TSxListItem* Item, TSxShListData* Data)>;

class TSxCustomShellTree;

class TSxCustomShellList : public TSxCustomListView, public TSxShListDataOwner {
    QOR_CLASS(TSxCustomShellList)
public:
    explicit TSxCustomShellList(TComponent* AOwner);
    ~TSxCustomShellList() override;

    TSxShellLocator* GetFolder() const { return folder_.get(); }
    void SetFolder(TSxShellLocator* Value) { folder_->Assign(Value); }
    TSxShellListOptions GetOptions() const { return options_; }
    void SetOptions(TSxShellListOptions Value);
    bool HasOption(TSxShellListOption O) const { return options_ & SxListOption(O); }
    const std::string& GetFileFilter() const { return fileFilter_; }
    void SetFileFilter(const std::string& Value);
    int GetSortColumn() const { return sortColumn_; }
    void SetSortColumn(int Value);
    TSxCustomShellTree* GetShellTree() const { return shellTree_; }
    void SetShellTree(TSxCustomShellTree* Value);
    // A linked folder combo shows the list's folder and takes the list up and into folders.
    TSxCustomShellCombo* GetShellCombo() const { return shellCombo_; }
    void SetShellCombo(TSxCustomShellCombo* Value);

    void FillItems();
    void RefreshItems();
    void GoUp(int Levels);
    void OpenItem(TSxListItem* Item);
    void OpenSelectedItems();
    bool CreateNewFolder(bool Edit);
    void Synchronize(bool Propagate);
    // Called by a linked tree when its selection changes.
    void TreeChanged(TSxTreeNode* Node);
    TSxShListData* GetDataFromItem(TSxListItem* Item) const;
    TSxShListData* GetSelectedItem() const;
    TSxShListData* GetShListData(int Index) const;
    int ShellSelCount() const;
    // How many fills ran (a refresh is not a fill); for tests.
    int FillCount() const { return fills_; }
    // The shell's menu and commands for the selected items or the folder (sxcontextmenu_controls.cpp).
    void ProcessMenuForAllSelected(TPoint Point);
    void ProcessSendTo(int Index);
    HRESULT DoCommandForAllSelected(const std::string& Verb);
    HRESULT DoCommandForFolder(const std::string& Verb);
    // The list's own drag of its selection. While it runs, change notifications and refreshes
    // only mark a refresh as pending; the end of the drag runs that refresh, and one after a
    // drop.
    void BeginOwnDrag();
    void EndOwnDrag(bool Dropped);
    // A refresh held back (by a drag or an edit) to run when it ends.
    bool RefreshPending() const { return refreshPending_; }

    TSxShAddItemEvent OnAddItem;
    TSxShDblClickOpenEvent OnDblClickOpen;
    TSxShListDeleteItemEvent OnDeleteItem;
    TSxShPopupHintEvent OnPopupHint;
    // Drawing by item: the Ex event at every stage, the other at each item's pre-paint. The
    // base view's OnSxCustomDraw and OnSxCustomDrawEx do not fire on a shell list.
    TSxShLvCustomDrawEvent OnCustomDrawSh, OnCustomDrawShEx;
    TNotifyEvent OnFillStart, OnFillComplete, OnFolderChanged;

    // TSxShListDataOwner
    PItemIDList ShellListFolderIdList() const override { return folderList_; }
    IShellFolderPtr ShellListFolder() const override { return current_; }

    std::string GetItemText(TSxListItem* Item, int Column) override;
    int GetItemImage(TSxListItem* Item) override;
    void WndProc(TMessage& Message) override;

protected:
    void CreateWnd() override;
    void DestroyWnd() override;
    void Notification(TComponent* AComponent, TOperation Operation) override;
    void KeyDown(uint16_t& Key, TShiftState Shift) override;
    void KeyPress(char32_t& Key) override;
    void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override;
    void ColClick(int Column) override;
    bool CanEdit(TSxListItem* Item) override;
    void Edit(TSxListItem* Item, std::string& S) override;
    void Delete(TSxListItem* Item) override;
    void ItemContextMenu(TSxListItem* Item, TPoint& Point, TPopupMenu*& Menu) override;

    virtual void FillList(const IShellFolderPtr& Folder, const PItemIDList& FolderList);
    // The filter first, then OnAddItem when assigned (its parent list is the item's own
    // absolute list).
    virtual bool CanAdd(const IShellFolderPtr& Folder, const PItemIDList& Absolute, uint32_t Attributes,
                        const PItemIDList& Relative);
    virtual void FilterPreApply();
    virtual bool FilterApply(const std::string& Name, uint32_t Attributes);
    virtual void FilterPostApply();
    virtual bool DblClickOpen();
    virtual void FolderChanged();
    virtual void FillStart();
    virtual void FillComplete();
    virtual void InstallChangeHandler();
    // A volume was mounted or unmounted: the computer's folder is read again.
    virtual void DeviceChangeDetected(TObject* Sender, TMessage& Message);
    TSxCustomDraw* SxCustomDraw(TSxNMCustomDraw* Record, LRESULT* Result) override;
    virtual void SxCustomDrawSh(TSxCustomDraw* CD, TSxListItem* Item, TSxShListData* Data);
    // The wheel goes to the shell tree or list under the mouse; else this list scrolls,
    // sideways in the list style.
    bool DoMouseWheelDown(TShiftState Shift, TPoint MousePos) override;
    bool DoMouseWheelUp(TShiftState Shift, TPoint MousePos) override;
    // The shell menu's item under the cursor: its help text.
    void PopupHint(const std::string& Hint);

private:
    // Whether the list answers its default command keys now (not while a name is edited).
    bool takesDefaultKeys() const;
    // Notes why the folder shows no items when its listing failed; clears the note otherwise.
    void noteUnreadable(HRESULT Listed);
    bool wheel(TShiftState Shift, TPoint MousePos, bool Down);
    void folderChanged(TObject*);
    bool shouldInclude(const PItemIDList& Relative, uint32_t& Attributes);
    void addItems(std::vector<PItemIDList> Relatives);
    void initColumns();
    void saveColumnWidths();
    void sortList();
    void navigate(PItemIDList Absolute);
    void timerElapsed();
    std::unique_ptr<TSxShellLocator> folder_;
    TSxShellListOptions options_ = SxShellListDefaultOptions;
    std::string fileFilter_;
    std::vector<std::string> masks_;
    bool filtering_ = false;
    IShellFolderPtr current_;
    PItemIDList folderList_;
    int sortColumn_ = 1;
    bool sortSet_ = false;
    int folderGuard_ = 0;
    bool ignoreNextChange_ = false;
    bool refreshPending_ = false;
    bool dragBusy_ = false;
    bool timerRunning_ = false;
    std::unique_ptr<TSxChangeHandler> changes_;
    std::string editAfterCreate_;
    TSxCustomShellTree* shellTree_ = nullptr;
    TSxCustomShellCombo* shellCombo_ = nullptr;
    int columnMode_ = 0;
    int fills_ = 0;
};

class TSxShellList : public TSxCustomShellList {
    QOR_CLASS(TSxShellList)
public:
    using TSxCustomShellList::TSxCustomShellList;
};
