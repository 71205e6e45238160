// The editor's main window: its components (menus and toolbars in docks, the status bar, the
// eleven splitters with the editors, the results pane and the resource pane), its construction,
// the routines that apply the interface options to it, and the View commands.
#pragma once

#include "editor/app/document.h"
#include "editor/app/mainwindow.h"
#include "platform/visual/extctrls.h"
#include "platform/visual/forms.h"
#include "platform/visual/stdctrls_qt.h"
#include "shell/sxsplitter.h"

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

class TBarDock;
class TBarToolbar;
class TBarCustomItem;
class TBarSubmenuItem;
class TBarPopupMenu;
class TBarSkin;
class TZOVedu;
class TZcTree;
class TSyntaxParser;
class TTextStyles;
class TCustomMemoSource;
class TOrtoSpell3;
class TImageList;
class TTabControl;
class TListView;
class TComboBox;
class TSxShellTree;
class TSxShellList;
class TButton;
class TTimer;
class fileinfoclass;
class tabinfoclass;
class StringArrayStore;
struct ResultsPane;

class TQorQEForm : public TForm, public MainWindow {
    QOR_CLASS(TQorQEForm)
public:
    // Builds the component tree (what a form resource holds), then runs FormCreate.
    explicit TQorQEForm(TComponent* AOwner);
    ~TQorQEForm() override;

    // ---- components (Qt object names are the same) ----
    TBarSkin* BarSkin = nullptr;
    TImageList* ToolbarImages = nullptr;
    TBarDock* EditorMenuBarDock = nullptr;
    TBarToolbar* EditorMainMenu = nullptr;
    TBarToolbar* EditorToolbar = nullptr;
    TBarDock* EditorToolbarDock = nullptr;
    TBarDock* TBDock1 = nullptr;
    TBarToolbar* SmallToolbar = nullptr;
    TBarDock* TBDock3 = nullptr;
    TStatusBar* StatusBar = nullptr;

    TSxSplitter* HorzSplit1 = nullptr;
    TSxSplitter* VertSplit1 = nullptr;
    TSxSplitter* WebSplitter = nullptr;
    TSxSplitter* EditorSplitPanel = nullptr;
    TTabControl* TabControl1 = nullptr;
    TTabControl* TabControl2 = nullptr;
    TZOVedu* ZOVedu = nullptr;
    TZOVedu* ZOVedu2 = nullptr;
    TPanel* BrowserPanel = nullptr;
    TComboBox* OpenCombo = nullptr;
    TPanel* Panel20 = nullptr;

    TPageControl* ResultsPageControl = nullptr;
    TTabSheet* MessagesTabSheet = nullptr;
    TSxSplitter* ResultsMessageSplit = nullptr;
    TListView* ResultsListView = nullptr;
    TPanel* MessagesPanel = nullptr;
    TZOVedu* ResultsMessageMemo = nullptr;
    TTabSheet* TreeTabSheet = nullptr;
    TSxSplitter* ResultsTreeViewSplit = nullptr;
    TZcTree* ResultsTreeView = nullptr;
    TZOVedu* ResultsMessageMemo2 = nullptr;
    TTabSheet* StylesTabSheet = nullptr;
    TSxSplitter* StylesTreeViewSplit = nullptr;
    TZcTree* StyleMessagesTreeView = nullptr;
    TZOVedu* ResultsMessageMemo3 = nullptr;
    TTabSheet* LinksTabSheet = nullptr;
    TListView* LinksListView = nullptr;
    TPanel* LinksPanel = nullptr;
    TTabSheet* StructureTabSheet = nullptr;
    TSxSplitter* StructureSplitter = nullptr;
    TListView* TagCountListView = nullptr;
    TZOVedu* StructureMemo = nullptr;
    TTabSheet* ScratchTabSheet = nullptr;
    TSxSplitter* ScratchSplitter = nullptr;
    TZOVedu* ScratchPad1Memo = nullptr;
    TZOVedu* ScratchPad2Memo = nullptr;

    TPanel* ResourcePanel = nullptr;
    TPageControl* ResourcePageControl = nullptr;
    TTabSheet* ShellTabSheet = nullptr;
    TSxSplitter* HorzSplit2 = nullptr;
    TComboBox* ShellListFileFilterCombo = nullptr;
    TTabSheet* Shell2TabSheet = nullptr;
    TSxSplitter* HorzSplit22 = nullptr;
    TComboBox* ShellListFileFilterCombo2 = nullptr;
    // The trees and lists of the two Shell pages (shellpages.cpp).
    TSxShellTree* ShellTree = nullptr;
    TSxShellList* ShellList = nullptr;
    TSxShellTree* ShellTree2 = nullptr;
    TSxShellList* ShellList2 = nullptr;
    TTabSheet* OpenedTabSheet = nullptr;
    TListView* OpenedListView = nullptr;
    TTabSheet* StructureTabSheet2 = nullptr;
    TZOVedu* StructureMemo2 = nullptr;
    TTabSheet* TreeStructureTabSheet = nullptr;
    TZcTree* StructureTree = nullptr;
    TButton* MoveResourceToTopBtn = nullptr;
    TButton* MoveResourceToLeftBtn = nullptr;

    TBarPopupMenu* StatusBarPopupMenu = nullptr;
    TBarPopupMenu* LinkInfoPanelPopupMenu = nullptr;
    TBarPopupMenu* ShellListPopupMenu = nullptr;
    TBarPopupMenu* ResultsPopupMenu = nullptr;
    TBarPopupMenu* GenericMemoPopup = nullptr;
    TBarPopupMenu* HideToolbarPopupMenu = nullptr;
    TBarPopupMenu* OpenedPopupMenu = nullptr;
    TBarPopupMenu* EditorPopupMenu = nullptr;
    TTimer* TestTimer = nullptr;
    // Colours the style sheets (documents of the CSS kind).
    TSyntaxParser* CSSParser = nullptr;

    // ---- fields ----
    // The document editor that last had the focus; its Tag holds its tab control.
    TZOVedu* CurrentMemo = nullptr;
    // The first document editor's text styles, copied once by SetupMemo (owned).
    TTextStyles* TextStyles = nullptr;
    TOrtoSpell3* SpellChecker = nullptr;
    // Bit 1: a document tab is being switched; an editor that gets the focus then keeps its
    // document.
    int TabSwitching = 0;

    // Menu items and buttons by name (the Parts' names: "ViewFullScreen", "FileSaveBtn").
    TBarCustomItem* Item(const std::string& Name) const;

    // ---- construction ----
    void FormCreate(TObject* Sender);
    void FormDestroy(TObject* Sender);
    void FormShow(TObject* Sender);
    void FormActivate(TObject* Sender);
    int SetupTabControl(TTabControl* Tab, int Flags);
    int SetupMemo(TZOVedu* View, int Role);
    int SetupLineStyles(TZOVedu* View, int Flags);
    int SetupMemoSource(TCustomMemoSource* Source);
    int SetupMenuToolbar(TBarToolbar* Toolbar, int Flags);
    int SetupResultTree(TZcTree* Tree, int Flags);
    void RemoveLeadingSeparators(TBarCustomItem* Root, int Flags);

    // ---- layout ----
    int ApplyInterfaceOptions(int Flags);
    int ApplySettings(int Flags);
    void RememberWindowBounds();
    void ShowResultsPane(bool Show);
    void ShowResourceWindow(bool Show);
    int UpdateDragDropWindow();

    // ---- status bar, caption, notices ----
    int UpdateStatusBar(int Flags, bool Unchanged, bool ReadOnly);
    // Sets the message panel and draws it at once, so that it shows during long work; while an
    // open or a close runs, with the next pass of the event loop (drawing at once draws every
    // changed part of the window, and a burst of opens would draw it once per file).
    int SetStatusText(const std::string& Text) override;
    // Holds the message panel's drawing at once back until the end of its scope or End(): an
    // open, a close or a command that moves through many documents sets the text for each,
    // and drawing it at once would draw the window's changed parts, each document whole. The
    // text is still drawn by the next paint.
    class QuietStatus {
    public:
        explicit QuietStatus(TQorQEForm& Form) : count_(&Form.quietStatus_) { ++*count_; }
        ~QuietStatus() { End(); }
        QuietStatus(const QuietStatus&) = delete;
        QuietStatus& operator=(const QuietStatus&) = delete;
        void End()
        {
            if (count_) --*count_;
            count_ = nullptr;
        }

    private:
        int* count_;
    };
    void UpdateViewChecks();
    std::string BuildCaption(TTabControl* Tab);
    int UpdateCaption(int Flags);
    int ShowNotice(const std::string& Text, const std::string& Caption, int Flags) override;
    int ShowStandardNotice(int Flags);
    // Restores the program and makes the main window the active one (the F2 hot key).
    void BringToFront();
    // The activation token of a launch that another start handed over: the next BringToFront
    // uses it once.
    void TakeActivationToken(const std::string& Token);
    void ZOVeduStateChange(TObject* Sender, uint32_t State);

    // ---- documents and files (filecmds.cpp) ----
    // The tab control of CurrentMemo, and the document of its current tab.
    TTabControl* GetCurrentTabControl();
    fileinfoclass* GetCurrentDocument() override;
    // Opens Path (none: a new untitled document) in a new tab of Tab (none: the current one).
    // Flags 8 no unrecognized-type question, 0x40 no validation, 0x100 quiet selection, 0x200
    // not selected, 0x400 not added to the recent files. 0 opened or already open; 1 declined;
    // 2 shutting down; negative on failure.
    // With Failure given, a file that cannot be loaded is not told: its notice's text goes there
    // (shown with OpenFileErrorCaption).
    // While a large file loads on a thread of its own: the window draws for a moment and the
    // status bar tells how far the load has come (the watch of every document load).
    void WaitForLoad(const std::string& Path, int Percent);
    int AddNewFileTab(TTabControl* Tab, const char* Path, int Flags, fileinfoclass** Document = nullptr,
                      std::string* Failure = nullptr);
    int SelectTab(TTabControl* Tab, int Index, int Flags) override;
    TSimpleParser* CssSyntaxParser() override;
    void SuspendEditorDrawing(bool Suspend) override;
    int CloseFileTab(TTabControl* Tab, int Index, int Flags);
    int SaveFileTab(TTabControl* Tab, int Index, int Flags);
    int UpdateTabControls();
    // Closes every document with its save questions, all asked before the first document
    // closes; flag 1 (shut-down) also records the files in the last-open list. 1 when the
    // person cancelled (then every document stays open), else 0.
    int CloseALLFiles(int Flags);
    // Adds the documents' files to List as CloseALLFiles with flag 1 would, in the same order,
    // and leaves them open.
    void ListOpenDocuments(StringArrayStore& List);
    int SaveAllTabFiles(TTabControl* Tab);
    int SaveALLFiles();
    int UpdateTab(TTabControl* Tab, int Index);
    int MarkTabSaved(TTabControl* Tab, int Index);
    int MarkTabModified(TTabControl* Tab, int Index);
    int ReloadDocument(fileinfoclass* Document);
    int CheckCurrentDocumentOnDisk(int Flags);
    int RefreshResultsView(fileinfoclass* Document, ResultsRefreshFlags Flags = {});
    fileinfoclass* FindOpenDocument(const char* Path, TTabControl** Tab);
    void UpdateRecentMenus(StringArrayStore* List);
    void FillFileFilterCombos();
    void OpenDroppedFiles(const std::vector<std::string>& Names);

    void FileNewClick(TObject* Sender);
    void FileOpenClick(TObject* Sender);
    void FileCloseClick(TObject* Sender);
    void FileCloseAllClick(TObject* Sender);
    void FileSaveClick(TObject* Sender);
    void FileSaveAsClick(TObject* Sender);
    void FileSaveAllClick(TObject* Sender);
    void FileReloadClick(TObject* Sender);
    void FilePrintClick(TObject* Sender);
    void FilePrinterSetupClick(TObject* Sender);
    void ViewNextDocumentClick(TObject* Sender);
    void ViewPreviousDocumentClick(TObject* Sender);
    void JumpToFirstTabClick(TObject* Sender);
    void JumpToLastTabClick(TObject* Sender);
    void TabControlChange(TObject* Sender);
    void RecentFileClick(TObject* Sender);
    void ClearRecentFilesClick(TObject* Sender);
    void ShellListFileFilterComboChange(TObject* Sender);
    void EditorPopupOpenFileClick(TObject* Sender);

    // ---- validation and the results pane (mainform_results.cpp) ----
    // The results pane's controls as the validation routines use them.
    ResultsPane& Results() { return *results_; }
    // The window's side of the results.
    void ResultChanged(fileinfoclass* Document, ResultsRefreshFlags Flags) override;
    void ResultGoing(fileinfoclass* Document) override;
    void ShowResultCounts() override;
    TCustomZOVedu* CurrentEditor() override;
    bool ResultsShown() override;
    void ShowResults() override;
    bool ResultsCollapsed() override;
    void SetPageImage(int Page, int Image) override;
    void ToolsValidateClick(TObject* Sender);
    void ToolsValidateAllClick(TObject* Sender);
    void ValidateBigBtnPopup(TBarCustomItem* Sender, bool FromLink);
    void RevalidateLastDocumentClick(TObject* Sender);
    void ViewNextMessageClick(TObject* Sender);
    void ViewPreviousMessageClick(TObject* Sender);
    void NextResultsPageClick(TObject* Sender);
    void PreviousResultsPageClick(TObject* Sender);
    void ResultsPageControlChange(TObject* Sender);
    void ResultsListRefreshClick(TObject* Sender);
    void ResultsListClearClick(TObject* Sender);
    void ResultsPopupCopyToClipboardClick(TObject* Sender);
    void ResultsPopupQuickHelpClick(TObject* Sender);
    void LinksHelpBtnClick(TObject* Sender);
    void LinksNetworkOptionsClick(TObject* Sender);
    void ResultsPopupMenuPopup(TObject* Sender);
    void ResultsListViewChange(TObject* Sender);
    void ResultsListViewClick(TObject* Sender);
    void ResultsListViewEnter(TObject* Sender);
    void ResultPanelClick(TObject* Sender);
    void ResultsMessageSplitDrop(TObject* Sender, int Position);
    void StructureMemoMouseUp(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y);

    // ---- handlers ----
    void HorzSplit1Change(TObject* Sender);
    void HorzSplit1Resize(TObject* Sender);
    void VertSplit1Change(TObject* Sender);
    void HorzSplit2Change(TObject* Sender);
    void ResourceSplitResize(TObject* Sender);
    void Panel20Resize(TObject* Sender);
    void ZOVeduEnter(TObject* Sender);
    void ZOVeduExit(TObject* Sender);
    void AppHint(TObject* Sender);
    void AppActivate(TObject* Sender);
    void AppDeactivate(TObject* Sender);
    // The application's idle handler: UpdateCommandStates at the outermost loop only.
    void AppIdle(TObject* Sender, bool& Done);
    void UpdateCommandStates(TObject* Sender, bool& Done);
    void NoAction(TObject* Sender);

    void ViewGutterClick(TObject* Sender);
    void ViewLineNumbersClick(TObject* Sender);
    void ViewRightMarginClick(TObject* Sender);
    void ViewLineSeparatorsClick(TObject* Sender);
    void ViewSymbolsButtonClick(TObject* Sender);
    void ViewToolbarClick(TObject* Sender);
    void HideSpeedBarClick(TObject* Sender);
    void ViewSmallToolbarClick(TObject* Sender);
    void EditorToolbarVisibleChanged(TObject* Sender);
    void EditorToolbarClose(TObject* Sender);
    void SmallToolbarVisibleChanged(TObject* Sender);
    void ViewStatusBarClick(TObject* Sender);
    void HideStatusBarClick(TObject* Sender);
    void ViewResultsClick(TObject* Sender);
    void HideResultsWindowClick(TObject* Sender);
    void ViewResourceClick(TObject* Sender);
    void ViewFullScreenClick(TObject* Sender);
    void ViewSplitViewClick(TObject* Sender);
    void ViewHorzSplitBtnClick(TObject* Sender);
    void ViewBrowserBtnClick(TObject* Sender);
    void WBHorzSplitBtnClick(TObject* Sender);
    void ViewRefreshMainWindowClick(TObject* Sender);
    void MoveResourceToTopClick(TObject* Sender);
    void MoveResourceToLeftClick(TObject* Sender);

protected:
    void WndProc(TMessage& Message) override;
    void Resize() override;
    void CreateWnd() override;

private:
    bool placingResults_ = false;   // the results pane is being kept at its height
    bool placingResource_ = false;  // the resource window's bars are being fitted, not dragged
    void placeResourceBars();
    void placeBar(TSxSplitter* Split, int Chosen, int Keep);
    void createComponents();
    void createResultsPane();
    void connectResultsHeader();
    void releaseDocuments();
    void detachHandlers();
    // Everything outside the window lets go of it; the documents it shows go first.
    void release();
    bool componentsMade_ = false;
    tabinfoclass* tabRecord(TTabControl* Tab);
    TTabControl* tabControlOf(TZOVedu* View);
    void addRecentFile(const std::string& Path);
    // The name a document is saved as; *ReplaceLink true when the person agreed to replace
    // another user's symbolic link that stands at it.
    std::string chooseSaveName(fileinfoclass* Document, bool* ReplaceLink);
    // The save question of a modified document (flag 1 offers Cancel): 0 saved or not wanted,
    // 1 cancelled, negative when the save failed.
    int askToSave(TTabControl* Tab, int Index, fileinfoclass* Document, int Flags);
    // The save questions of the tab control's documents not in Asked yet, last tab first (each
    // is added to Asked); as askToSave.
    int askToSaveTabFiles(TTabControl* Tab, std::vector<fileinfoclass*>& Asked);
    // Closes every document of the tab control without a question; flag 2 records the files
    // in the last-open list.
    int closeTabFiles(TTabControl* Tab, int Flags);
    void createMenus();
    void createToolbars();
    TBarCustomItem* addItem(TBarCustomItem* Parent, const std::string& Name, const std::string& Caption,
                            TShortCut Key = 0, const std::string& Icon = std::string(),
                            TNotifyEvent Click = TNotifyEvent());
    TBarSubmenuItem* addSubmenu(TBarCustomItem* Parent, const std::string& Name, const std::string& Caption);
    void addSeparator(TBarCustomItem* Parent);
    int icon(const std::string& Name);
    TSxSplitter* splitter(const std::string& Name, TWinControl* Parent, TSxSplitterStyle Style);
    TZOVedu* memo(const std::string& Name, TWinControl* Parent);
    TTabSheet* page(TPageControl* Control, const std::string& Name, const std::string& Caption);
    void setCheck(const char* Name, bool Checked);
    void setEnabled(const char* Name, bool Enabled);
    void toggleInterface(int Bit, int ApplyFlags);
    void toggleInterface2(int Bit, int ApplyFlags);
    void focusCurrentMemo();
    // In full screen the window covers its screen; out of it, it has its place and size again.
    void coverScreen();
    // Without a window manager, or with one that gives a window it never saw in its normal
    // state (started maximised or in full screen) the whole screen as its normal place.
    void restoreWindowBounds(bool UnderManagerToo = false);
    // The normal places kept last, with when each was taken: a manager's sizes on the way to
    // maximised may come before its new state. And whether the window is maximised or in full
    // screen, as it last told.
    std::vector<std::pair<TRect, std::chrono::steady_clock::time_point>> normalPlaces_;
    bool wholeScreen_ = false;
    std::chrono::steady_clock::time_point restoreUntil_{};
    // The normal place the window started with, asked for again once the manager has framed it:
    // until then its frame is a guess, mostly larger than the true one, and a height the person
    // chose close to the work area's was cut to the guess. Empty once asked for.
    std::optional<TRect> startPlace_;
    void placeOnceFramed();
    // The EnableHotKeys option is on.
    bool hotKeyWanted() const;

    std::vector<std::pair<std::string, int>> iconIndex_;
    std::unique_ptr<ResultsPane> results_;
    // The folders of the last file opened and saved through the choosers (this run only).
    std::string lastOpenFolder_, lastSaveFolder_;
    bool firstSetupMemo_ = true;
    // Set while a document opens or closes or a check of all documents runs: the status text
    // is drawn later (SetStatusText).
    int quietStatus_ = 0;
    bool ownsLoadWatch_ = false;  // the document loads' watch is this window's
    std::optional<std::string> statusBeforeLoad_;  // while a document loads (WaitForLoad)
    std::string activationToken_;
};

// The process-wide main window (none before the program entry made it).
extern TQorQEForm* QorQEForm;

// The owner of message boxes: the main window's handle with flag 1 when it exists, else none.
HWND GetMainWindowHandle(int Flags);

// The caption of the notice that a file could not be opened.
inline constexpr char OpenFileErrorCaption[] = "ZEVE Rezevazev: Error Opening File";

// The desktop-wide F2 hot key of the window: on registers it (F2 without modifiers, id
// EditorHotKeyId), off releases it; pressed anywhere, it brings the editor to the front.
// Where the desktop has no hot keys nothing is registered. Returns 1.
inline constexpr int EditorHotKeyId = 0;
int SetEditorHotKey(HWND Window, bool On);

// The file choosers the Open and Save As commands use: the program's own dialogs by default;
// a test puts its own. Open answers the chosen files (none: cancelled), Save the chosen name
// (empty: cancelled).
struct FileChoosers {
    std::function<std::vector<std::string>(const std::string& title, const std::string& filter,
                                           const std::string& folder)>
        open;
    std::function<std::string(const std::string& title, const std::string& filter, const std::string& folder,
                              const std::string& name)>
        save;
    // One file to convert: the start name and the default extension (empty: cancelled).
    std::function<std::string(const std::string& title, const std::string& filter, const std::string& name,
                              const std::string& defaultExt)>
        convert;
};
FileChoosers& DocumentFileChoosers();
// The program's own open and save dialogs with the editor's stored layout.
FileChoosers ProgramFileChoosers();

// Window options the layout uses.
inline constexpr int MainFormMinWidth = 480;
inline constexpr int MainFormMinHeight = 400;
inline constexpr int ResultsPaneMinHeight = 150;
