// A folder chooser in the style of the open and save dialogs: a shell tree with a status line,
// OK and Cancel, and buttons to create and delete folders.
#pragma once

#include "shell/sxdialogs.h"

// Declares a folder chooser in two layers: a form that holds the tree and buttons, and a component
// that keeps settings between runs and creates a form for each one. Options travel as a bit set
// from the component to the form and from there to the tree. The order of the enumerators fixes
// the bits, so moving one changes the meaning of the numeric default and of stored sets.
// Descendants can replace the form or extend the steps before and after the modal run through the
// protected virtual methods.
enum TSxFolderBrowseDlgOption {
    ptfbCreateDeleteButtons,
    ptfbContextMenus,
    ptfbReadOnly,
    ptfbIncludeNonFolders,
    ptfbOleDrag,
    ptfbOleDrop,
    ptfbCreateFolderIcon,
    ptfbDeleteFolderIcon,
    ptfbVirtualFolders,
    ptfbShowHidden
};
using TSxFolderBrowseDlgOptions = uint32_t;  // a set: bit n is option n
// ptfbShowHidden has the value 9 and gives 512; with 128, 64 and 2 for the delete icon, the create
// icon and context menus that makes the default of 706.
inline constexpr TSxFolderBrowseDlgOptions SxBrowseOption(TSxFolderBrowseDlgOption O) { return 1u << O; }
// Context menus, the two speed buttons and hidden folders.
inline constexpr TSxFolderBrowseDlgOptions SxFolderBrowseDefaultOptions = 706;

using TSxFolderBrowseSelChangeEvent = TEvent<void(TObject* Sender, const PItemIDList& NewSel)>;

class TSxFrmFolderBrowseDlg : public TForm {
    QOR_CLASS(TSxFrmFolderBrowseDlg)
public:
    explicit TSxFrmFolderBrowseDlg(TComponent* AOwner);
    ~TSxFrmFolderBrowseDlg() override;

    virtual void SetOptions(TSxFolderBrowseDlgOptions Options);
    TSxFolderBrowseDlgOptions GetOptions() const { return options_; }
    std::string GetSelectedPathname() const { return SxShellTree1->GetSelectedPathName(); }
    void SetSelectedPathname(const std::string& Path) { SxShellTree1->SetSelectedPathName(Path); }
    std::string GetStatus() const { return StatusTxt->GetCaption(); }
    void SetStatus(const std::string& Text) { StatusTxt->SetCaption(Text); }
    bool GetOkEnabled() const { return OkBtn->GetEnabled(); }
    void SetOkEnabled(bool Value) { OkBtn->SetEnabled(Value); }
    // The bounds outside the maximized or minimized state, used to remember the size.
    TRect NormalBounds() const;

    TNotifyEvent OnFormShow, OnFormClose;
    TSxFolderBrowseSelChangeEvent OnSelChange;

    // The child controls start as null so that a layout call during construction can tell that
    // they are not there yet.
    TSxFrame* StatusTxt = nullptr;
    TSpeedButton* CreateNewFolderBtn = nullptr;
    TSpeedButton* DeleteFolderBtn = nullptr;
    TSxShellTree* SxShellTree1 = nullptr;
    TPanel* ButtonPanel = nullptr;
    TButton* OkBtn = nullptr;
    TButton* CancelBtn = nullptr;
    TButton* CreateBtn = nullptr;
    TButton* DeleteBtn = nullptr;

protected:
    virtual void DoTranslation();
    void CreateWnd() override;
    void DoShow() override;
    void DoHide() override;
    void Resize() override;

private:
    void treeChange(TObject*, TSxTreeNode* Node);
    void createClick(TObject*);
    void deleteClick(TObject*);
    void placeControls();

    // Whether the tree had auto-fill on when CreateWnd turned it off; DoShow fills the tree only
    // if so.
    bool autoFill_ = false;
    // Zero until SetOptions, so the constructor lays the panel out without Create and Delete.
    TSxFolderBrowseDlgOptions options_ = 0;
};

class TSxCustomFolderBrowseDlg : public TSxDialog {
    QOR_CLASS(TSxCustomFolderBrowseDlg)
public:
    explicit TSxCustomFolderBrowseDlg(TComponent* AOwner);
    ~TSxCustomFolderBrowseDlg() override;

    TSxFrmFolderBrowseDlg* DialogForm() const { return dialogForm_; }
    TSxShellLocator* GetBaseFolder() const { return baseFolder_.get(); }
    // Assigns into the locator the component owns, so a pointer from GetBaseFolder stays valid
    // across calls.
    void SetBaseFolder(TSxShellLocator* Value) { baseFolder_->Assign(Value); }
    TSxShellLocator* GetSelectedFolder() const { return selectedFolder_.get(); }
    void SetSelectedFolder(TSxShellLocator* Value) { selectedFolder_->Assign(Value); }
    std::string GetSelectedPathName() const { return selectedFolder_->GetPathName(); }
    void SetSelectedPathName(const std::string& Path) { selectedFolder_->SetPathName(Path); }
    TSxFolderBrowseDlgOptions Options = SxFolderBrowseDefaultOptions;
    // Shown in the status line; while the form runs also set there.
    const std::string& GetStatus() const { return status_; }
    void SetStatus(const std::string& Value);
    // The OK button's state; only while the form runs.
    bool GetOkEnabled() const;
    void SetOkEnabled(bool Value);

    TSxFolderBrowseSelChangeEvent OnSelChange;
    TSxShAddItemEvent OnAddItem;
    TSxShTvCustomDrawEvent OnTvCustomDrawSh, OnTvCustomDrawShEx;

protected:
    bool DoExecute() override;
    // An override may return a descendant form, but not null: InitForm uses the result at once.
    virtual TSxFrmFolderBrowseDlg* CreateForm();
    virtual void InitForm(TSxFrmFolderBrowseDlg* Form);
    virtual void SaveFormSettings(TSxFrmFolderBrowseDlg* Form);

private:
    // Null until InitForm has finished; while it is set, DoExecute refuses a second run.
    TSxFrmFolderBrowseDlg* dialogForm_ = nullptr;
    std::unique_ptr<TSxShellLocator> baseFolder_, selectedFolder_;
    std::string status_;
};

class TSxFolderBrowseDlg : public TSxCustomFolderBrowseDlg {
    QOR_CLASS(TSxFolderBrowseDlg)
public:
    using TSxCustomFolderBrowseDlg::TSxCustomFolderBrowseDlg;
};
