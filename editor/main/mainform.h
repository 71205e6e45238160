// The editor's main window: its components (menus and toolbars in docks, the status bar, the
// eleven splitters with the editors, the results pane and the resource pane), its construction,
// the routines that apply the interface options to it, and the View commands.
#pragma once

#include "platform/visual/extctrls.h"
#include "platform/visual/forms.h"
#include "platform/visual/stdctrls_qt.h"
#include "shell/sxsplitter.h"

#include <string>

class TBarDock;
class TBarToolbar;
class TBarCustomItem;
class TBarSubmenuItem;
class TBarPopupMenu;
class TBarSkin;
class TZOVedu;
class TZcTree;
class TTextStyles;
class TCustomMemoSource;
class TOrtoSpell3;
class TImageList;
class TTabControl;
class TListView;
class TComboBox;
class TButton;
class TTimer;

class TQorQEForm : public TForm {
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
    int SetStatusText(const std::string& Text);
    void UpdateViewChecks();
    std::string BuildCaption(TTabControl* Tab);
    int UpdateCaption(int Flags);
    int ShowNotice(const std::string& Text, const std::string& Caption, int Flags);
    int ShowStandardNotice(int Flags);
    void BringToFront();
    void ZOVeduStateChange(TObject* Sender, uint32_t State);

    // ---- handlers ----
    void HorzSplit1Change(TObject* Sender);
    void VertSplit1Change(TObject* Sender);
    void HorzSplit2Change(TObject* Sender);
    void DecorationResultsPanelResize(TObject* Sender);
    void Panel20Resize(TObject* Sender);
    void ZOVeduEnter(TObject* Sender);
    void ZOVeduExit(TObject* Sender);
    void AppHint(TObject* Sender);
    void AppActivate(TObject* Sender);
    void AppDeactivate(TObject* Sender);
    void AppMinimize(TObject* Sender);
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
    void createComponents();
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

    std::vector<std::pair<std::string, int>> iconIndex_;
    bool firstSetupMemo_ = true;
};

// The process-wide main window (none before the program entry made it).
extern TQorQEForm* QorQEForm;

// The owner of message boxes: the main window's handle with flag 1 when it exists, else none.
HWND GetMainWindowHandle(int Flags);

// Window options the layout uses.
inline constexpr int MainFormMinWidth = 480;
inline constexpr int MainFormMinHeight = 400;
inline constexpr int ResultsPaneMinHeight = 150;
