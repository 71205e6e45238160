// The program's own open and save dialogs: the dialog component base (size, window state and
// a small binary state record kept between runs), the file dialog component with its options,
// filter, default extension and chosen files, and the modal form made of a folder combo, a
// folder tree and a file list in a splitter, which parses what the person typed and asks the
// questions its options call for.
#pragma once

#include "platform/classes/streams.h"
#include "platform/registry.h"
#include "platform/visual/extctrls.h"
#include "platform/visual/forms.h"
#include "platform/visual/menus.h"
#include "platform/visual/stdctrls_qt.h"
#include "shell/sxframe.h"
#include "shell/sximagecombo.h"
#include "shell/sxshellcombo.h"
#include "shell/sxshelllist.h"
#include "shell/sxshelltree.h"
#include "shell/sxsplitter.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// ---- options -----------------------------------------------------------------------------------

enum TSxOpenOption {
    ptofAllowMultiselect,
    ptofCreatePrompt,
    ptofExtensionDifferent,
    ptofFileMustExist,
    ptofHideReadOnly,
    ptofNoChangeDir,
    ptofNoDereferenceLinks,
    ptofNoReadOnlyReturn,
    ptofNoTestFileCreate,
    ptofNoValidate,
    ptofOverwritePrompt,
    ptofReadOnly,
    ptofPathMustExist,
    ptofShareAware,
    ptofShowHelp,
    ptofAllowTree,
    ptofShowTree,
    ptofShowHints,
    ptofHideFoldersInListWhenTreeVisible,
    ptofOleDrag,
    ptofOleDrop,
    ptofShowHidden
};
using TSxOpenOptions = uint32_t;  // a set: bit n is option n
inline constexpr TSxOpenOptions SxOpenOption(TSxOpenOption O) { return 1u << O; }
// What the open and save dialogs start with: read-only box hidden, the tree allowed, hints,
// dragging and dropping, hidden files shown.
inline constexpr TSxOpenOptions SxFileDlgDefaultOptions = 0x003A8010;

// The size of the state record a file dialog writes.
inline constexpr int SxFileDlgStateSize = 14;

// ---- the dialog component base ---------------------------------------------------------------

class TSxDialog : public TComponent {
    QOR_CLASS(TSxDialog)
public:
    explicit TSxDialog(TComponent* AOwner);

    int FormWidth = -1;   // -1: the form's own
    int FormHeight = -1;  // -1: the form's own
    TWindowState FormWindowState = wsNormal;
    std::string Title;  // empty: the form's own caption
    TNotifyEvent OnInitialized, OnFormShow, OnFormClose;

    int GetFormWidth() const { return FormWidth; }
    void SetFormWidth(int V) { FormWidth = V; }
    int GetFormHeight() const { return FormHeight; }
    void SetFormHeight(int V) { FormHeight = V; }
    const std::string& GetTitle() const { return Title; }
    void SetTitle(const std::string& V) { Title = V; }

    // Runs the dialog modally: true when the person confirmed.
    bool Execute();
    bool Executing() const { return executing_; }

    // The state record as a binary registry value (the key is made when writing). Reading a
    // missing key or value, or one longer than 128 bytes, raises; what was read stays.
    void ReadStateFromRegistry(qor::platform::HKEY Root, const std::string& Key, const std::string& Value);
    void WriteStateToRegistry(qor::platform::HKEY Root, const std::string& Key, const std::string& Value);
    // Little-endian, no header: width, height (4 bytes each, signed), window state (1 byte).
    virtual void ReadStateFromStream(TStream* Stream);
    virtual void WriteStateToStream(TStream* Stream);

protected:
    virtual void DoInitialized();
    virtual bool DoExecute();

private:
    bool executing_ = false;
};

class TSxFrmOpenDlg;

// The file dialog component: what the editor sets before Execute and reads afterwards.
class TSxFileDlg : public TSxDialog {
    QOR_CLASS(TSxFileDlg)
public:
    explicit TSxFileDlg(TComponent* AOwner);
    ~TSxFileDlg() override;

    TStrings* GetHistoryList() const { return historyList_.get(); }
    void SetHistoryList(TStrings* Value) { historyList_->Assign(Value); }
    TSxOpenOptions GetOptions() const { return options_; }
    void SetOptions(TSxOpenOptions Value);
    bool HasOption(TSxOpenOption O) const { return options_ & SxOpenOption(O); }
    std::string DefaultExt;  // without the dot
    TStrings* GetFiles() const { return files_.get(); }
    // The first chosen file (empty when none); while the form runs, the form's name.
    std::string GetFilename() const;
    void SetFilename(const std::string& Value);
    const std::string& GetFilter() const { return filter_; }
    void SetFilter(const std::string& Value);
    int GetFilterIndex() const;
    void SetFilterIndex(int Value);
    int HelpContext = 0;
    std::string InitialDir;
    int GetFormSplitterPos() const { return formSplitterPos_; }
    void SetFormSplitterPos(int Value);

    // Handed to the form's list and tree when the form is made.
    TSxShAddItemEvent OnAddListItem, OnAddTreeItem;
    // Kept for the form's folder combo, which asks nothing of it.
    TSxShAddItemEvent OnAddComboItem;
    TSxShLvCustomDrawEvent OnLvCustomDrawSh, OnLvCustomDrawShEx;
    TSxShTvCustomDrawEvent OnTvCustomDrawSh, OnTvCustomDrawShEx;
    TNotifyEvent OnFolderChanged, OnSelectionChanged, OnTypeChanged;
    THelpEvent OnHelp;

    // The running form; none between runs.
    TSxFrmOpenDlg* DialogForm() const { return dialogForm_; }

    // Width, height, window state, then the tree flag (1 byte) and the splitter position.
    void ReadStateFromStream(TStream* Stream) override;
    void WriteStateToStream(TStream* Stream) override;

    // Published for form files.
    std::string GetDefaultExt() const { return DefaultExt; }
    void SetDefaultExt(const std::string& V) { DefaultExt = V; }
    std::string GetInitialDir() const { return InitialDir; }
    void SetInitialDir(const std::string& V) { InitialDir = V; }
    int GetHelpContext() const { return HelpContext; }
    void SetHelpContext(int V) { HelpContext = V; }

protected:
    bool DoExecute() override;
    virtual TSxFrmOpenDlg* CreateForm();
    virtual void InitForm(TSxFrmOpenDlg* Form);
    virtual void SaveFormSettings(TSxFrmOpenDlg* Form);

    TSxOpenOptions options_ = 0;

private:
    std::unique_ptr<TStringList> historyList_;
    std::unique_ptr<TStringList> files_;
    std::string filter_;
    int filterIndex_ = 1;
    int formSplitterPos_ = -1;
    TSxFrmOpenDlg* dialogForm_ = nullptr;
};

class TSxCustomOpenDlg : public TSxFileDlg {
    QOR_CLASS(TSxCustomOpenDlg)
public:
    explicit TSxCustomOpenDlg(TComponent* AOwner);

protected:
    void InitForm(TSxFrmOpenDlg* Form) override;
};

class TSxCustomSaveDlg : public TSxFileDlg {
    QOR_CLASS(TSxCustomSaveDlg)
public:
    explicit TSxCustomSaveDlg(TComponent* AOwner);

protected:
    void InitForm(TSxFrmOpenDlg* Form) override;
};

class TSxOpenDlg : public TSxCustomOpenDlg {
    QOR_CLASS(TSxOpenDlg)
public:
    using TSxCustomOpenDlg::TSxCustomOpenDlg;
};

class TSxSaveDlg : public TSxCustomSaveDlg {
    QOR_CLASS(TSxSaveDlg)
public:
    using TSxCustomSaveDlg::TSxCustomSaveDlg;
};

// ---- the form ----------------------------------------------------------------------------------

// Where the name in the edit came from: typed, or filled from the list's selection.
enum TSxFrmOpenDlg_LIS { lisEdit, lisList };

class TSxFrmOpenDlg : public TForm {
    QOR_CLASS(TSxFrmOpenDlg)
public:
    explicit TSxFrmOpenDlg(TComponent* AOwner);
    ~TSxFrmOpenDlg() override;

    // The edit's text; while the form is shown, the first validated name.
    std::string GetFilename() const;
    void SetFilename(const std::string& Value);
    TStrings* GetFiles() const { return files_.get(); }
    void GetSelectedFiles(TStrings* List) const;
    void SetFilter(const std::string& Filter);
    int GetFilterIndex() const;
    void SetFilterIndex(int Index);
    void SetInitialDir(const std::string& Folder);
    TSxOpenOptions GetOptions() const { return options_; }
    void SetOptions(TSxOpenOptions Options);
    int GetFormSplitterPos() const;
    void SetFormSplitterPos(int Position);
    void ShowTree(bool Show);
    // Filters the list by a mask the person typed.
    void ApplyUserFilter(const std::string& Mask);
    // Validates the typed names and collects them; true when the form may close.
    bool ParseInputString(const std::string& Text);
    const std::string& UserFilter() const { return userFilter_; }
    TSxFrmOpenDlg_LIS NameSource() const { return nameSource_; }
    bool FormShown() const { return shown_; }
    // The window rectangle the form has when it is neither minimised nor maximised.
    TRect NormalBounds() const;

    std::string DefaultExt;
    std::string InitialDir;
    // A save dialog takes a symbolic link's own name: the link never moves the file to
    // another folder nor adds an extension to a name the person did not type.
    bool Saving = false;
    TNotifyEvent OnTypeChanged, OnFolderChanged, OnSelectionChanged, OnFormShow, OnFormClose;
    THelpEvent OnHelp;
    int HelpContextId = 0;

    // The components.
    TLabel* LookInTxt = nullptr;
    TSxShellCombo* SxShellCombo1 = nullptr;
    TSpeedButton* UpOneLevelBtn = nullptr;
    TSpeedButton* ShowDesktopBtn = nullptr;
    TSpeedButton* CreateNewFolderBtn = nullptr;
    TSpeedButton* ShowTreeBtn = nullptr;
    TSpeedButton* ListBtn = nullptr;
    TSpeedButton* DetailsBtn = nullptr;
    TSxGroup* SplitterContainer = nullptr;
    TSxSplitter* SxSplitter1 = nullptr;
    TSxShellTree* SxShellTree1 = nullptr;
    TSxShellList* SxShellList1 = nullptr;
    TPanel* Panel1 = nullptr;
    TLabel* FileNameTxt = nullptr;
    TLabel* FilesOfTypeTxt = nullptr;
    TEdit* FileNameEdt = nullptr;
    TComboBox* FileNameCbx = nullptr;
    TSxCombobox* FileTypesCbx = nullptr;
    TButton* OpenBtn = nullptr;
    TButton* CancelBtn = nullptr;
    TButton* HelpBtn = nullptr;
    TCheckBox* ReadOnlyChk = nullptr;
    TPopupMenu* LvPopup = nullptr;
    TMenuItem* View1Mitm = nullptr;
    TMenuItem* LargeIcons1Mitm = nullptr;
    TMenuItem* Smallicons1MItm = nullptr;
    TMenuItem* List1Mitm = nullptr;
    TMenuItem* Details1Mitm = nullptr;
    TMenuItem* Paste1Mitm = nullptr;
    TMenuItem* New1Mitm = nullptr;
    TMenuItem* Folder1Mitm = nullptr;
    TMenuItem* Properties1Mitm = nullptr;

    bool CloseQuery() override;

protected:
    virtual void DoOnFormClose();
    virtual void DoOnFolderChanged();
    virtual void DoOnSelectionChanged();
    virtual void DoOnFormShow();
    virtual void DoOnTypeChanged();
    virtual void DoTranslation();
    void DoShow() override;
    void DoHide() override;
    void CreateWnd() override;
    void Resize() override;
    void KeyDown(uint16_t& Key, TShiftState Shift) override;

private:
    void applyFileType();
    void fileTypeChosen(TObject*);
    void listChange(TObject*, TSxListItem*);
    void listFolderChanged(TObject*);
    void listDblClickOpen(TObject*, bool& Handled);
    void treeChange(TObject*, TSxTreeNode*);
    void editChange(TObject*);
    void readOnlyClick(TObject*);
    void viewStyleClick(TObject* Sender);
    void upOneLevelClick(TObject*);
    void showDesktopClick(TObject*);
    void newFolderClick(TObject*);
    void showTreeClick(TObject*);
    void helpClick(TObject*);
    void pasteClick(TObject*);
    void propertiesClick(TObject*);
    void placeControls();
    void setEditText(const std::string& Text);
    // Shows a folder of the file system in the list (and so in the combo and the tree).
    void goToFolder(const std::string& Path);
    bool hasWildcardName(const std::string& Text);
    // The name of the listed file that shows as Typed (its control characters escaped), or
    // Typed itself when no file shows so.
    std::string listedName(const std::string& Typed);
    bool existenceCheck(const std::string& Path);
    void applyDefaultExtension(std::string& Path);
    int box(const std::string& Text, unsigned Flags);

    TSxOpenOptions options_ = 0;
    std::unique_ptr<TStringList> files_;
    std::string filter_;
    std::vector<std::string> masks_;  // of the file-type entries, in order
    std::string userFilter_;
    bool shown_ = false;
    TSxFrmOpenDlg_LIS nameSource_ = lisList;
    int settingText_ = 0;
    bool folderSync_ = false;
    TRect normalBounds_;
};

// A 16-pixel glyph on a speed button: the desktop theme's icon of the name, else the style's
// standard pixmap of that number.
void SxSetButtonGlyph(TSpeedButton* Button, const char* IconName, int StandardPixmap);

// ---- typed names ---------------------------------------------------------------------------------

// The names of a typed text: with a double quote, the quoted and unquoted runs (trimmed on the
// right, empty ones dropped); without, the whole text as one name.
std::vector<std::string> SxSplitTypedNames(const std::string& Text);
// The full path of a typed name against a base folder: "/" first is absolute, "~" and "~/"
// start at the home folder, "." stays and ".." goes up (never above "/"), repeated "/" count
// once. Empty for an empty name. False when the name cannot be a path (a NUL, a component
// longer than 255 bytes, a path longer than 4095 bytes).
bool SxCombineTypedName(const std::string& Base, const std::string& Name, std::string& Path);
