// The editor's main window: its components, construction, interface options and View commands.
#include "editor/main/mainform.h"

#include "components/design/zcgen.h"
#include "components/editor/buffer/zovedu_textstyles.h"
#include "components/editor/syntax/zcsyntax.h"
#include "components/editor/view/zovedu.h"
#include "components/tree/view/zcntree_view.h"
#include "editor/app/document.h"
#include "editor/app/prgclass.h"
#include "editor/app/splash.h"
#include "editor/app/storehelpers.h"
#include "editor/app/tablist.h"
#include "editor/app/winhelpers.h"
#include "editor/main/desktopcmds.h"
#include "editor/main/dropcmds.h"
#include "editor/main/editbind.h"
#include "editor/main/icons.h"
#include "editor/main/idle.h"
#include "editor/main/optioncmds.h"
#include "editor/main/shellpages.h"
#include "editor/main/spellcmds.h"
#include "editor/main/tagcmds.h"
#include "editor/main/toolcmds.h"
#include "editor/main/validation.h"
#include "foundation/pathprocessor.h"
#include "platform/visual/hotkey.h"
#include "platform/visual/keys.h"
#include "platform/visual/owners.h"
#include "platform/visual/xdisplay.h"
#include "spell/dialogs/ortospell3.h"
#include "toolbars/BarDock.h"
#include "toolbars/BarItem.h"
#include "toolbars/BarItem_popup.h"
#include "toolbars/BarSkinUnit.h"
#include "toolbars/BarToolbar.h"

#include <QHeaderView>
#include <QScreen>
#include <QTreeView>
#include <QWidget>

#include <algorithm>

QOR_IMPLEMENT_CLASS(TQorQEForm, TForm, "quickeditmainform") {}

TQorQEForm* QorQEForm = nullptr;

namespace {

// Colours of the named line styles (0x00BBGGRR).
struct LineStyle {
    const char* name;
    TColor font, back;
};
// clang-format off
const LineStyle LineStyles[] = {
    {"QorWarning line", TColor(0x000000), TColor(0x00FFFF)},
    {"QorError line",   TColor(0xFFFFFF), TColor(0x000080)},
    {"QorMessage line", TColor(0xFFFFFF), TColor(0x800000)},
    {"QorStruct line",  TColor(0xFFFFFF), TColor(0x008000)},
};
// clang-format on

// Memo roles of SetupMemo.
enum : int {
    RoleDocument = 0,
    RoleStructure = 1,
    RoleMessage = 2,
    RoleScratch1 = 4,
    RoleScratch2 = 8,
};

const int GutterWidth = 22;
const int EditorLeftIndent = 6;
const int GutterLineIndent = 5;
const char32_t TabSymbol = 187;  // the "»" shown for a tab among the special symbols
const int ResourceMinSize = 100;
const int ResourceKeep = 100;  // space the editors keep beside a stored resource width
const int ResultsKeep = 100;   // height the editors keep above the results pane, whatever is stored
const int ShellListKeep = 50;  // space a shell list keeps beside its tree
const int ResultsListMin = 200;
const int ResultsTextMin = 100;
const int SecondEditorMin = 50;
const int FirstEditorMin = 50;
const int EditorAreaMin = 200;

interfaceclass* intf() { return prg ? prg->intf : nullptr; }
volatileclass* vol() { return prg ? prg->vol : nullptr; }
prgconfigclass* cfg() { return prg ? prg->cfg : nullptr; }

bool on(int Word, int Bit) { return (Word & Bit) != 0; }

// Where the spell checker keeps its settings: beside the editor's under the product key.
const char SpellDictionaryKey[] = "Software\\Velmora\\Qor ZEVE Rezevazev Lite v2\\Dictionary";

void setOption(TZOVedu* View, TMemoOption O, bool Value)
{
    TMemoOptions o = View->GetOptions();
    o = Value ? (o | MemoOptionBit(O)) : (o & ~MemoOptionBit(O));
    View->SetOptions(o);
}

}  // namespace

HWND GetMainWindowHandle(int Flags)
{
    if ((Flags & 1) && QorQEForm) return QorQEForm->GetHandle();
    return 0;
}

// ---- construction ---------------------------------------------------------------------------

TQorQEForm::TQorQEForm(TComponent* AOwner) : TForm(AOwner)
{
    SetName("QorQEForm");
    QorQEForm = this;
    try {
        createComponents();
        componentsMade_ = true;
        OnCreate = TNotifyEvent(this, &TQorQEForm::FormCreate);
        OnDestroy = TNotifyEvent(this, &TQorQEForm::FormDestroy);
        OnShow = TNotifyEvent(this, &TQorQEForm::FormShow);
        OnActivate = TNotifyEvent(this, &TQorQEForm::FormActivate);
        FormCreate(this);
        // A watch set already (one that looks on at the loads) stays, and calls WaitForLoad.
        if (!HasDocumentLoadWatch()) {
            SetDocumentLoadWatch([this](const std::string& Path, int Percent) { WaitForLoad(Path, Percent); });
            ownsLoadWatch_ = true;
        }
    } catch (...) {
        // The window is not made: nothing that outlives this may reach it (the application's
        // events would run on it under the box that shows the error).
        release();
        throw;
    }
}

TQorQEForm::~TQorQEForm() { release(); }

void TQorQEForm::release()
{
    if (Application->OnIdle.Object == this || Application->OnIdle.Data == this) Application->OnIdle = nullptr;
    Application->OnHint = nullptr;
    Application->OnActivate = nullptr;
    Application->OnDeactivate = nullptr;
    if (componentsMade_) detachHandlers();
    if (HandleAllocated()) SetEditorHotKey(GetHandle(), false);
    if (ownsLoadWatch_) SetDocumentLoadWatch(nullptr);
    ownsLoadWatch_ = false;
    releaseDocuments();
    // Done here for a window deleted without Free (or one whose constructor failed); the form's
    // own destructor must not call it again on what is by then no longer this window.
    OnDestroy = nullptr;
    FormDestroy(this);
    if (QorQEForm == this) QorQEForm = nullptr;
}

// The components go one by one after this, and the focus moves between them as they do: no
// handler of the window may run on a half-destroyed window.
void TQorQEForm::detachHandlers()
{
    for (TZOVedu* v : {ZOVedu, ZOVedu2}) {
        v->OnEnter = nullptr;
        v->OnExit = nullptr;
        v->OnStateChange = nullptr;
    }
    for (TZOVedu* v : {StructureMemo, StructureMemo2}) v->OnMouseUp = nullptr;
    for (TTabControl* t : {TabControl1, TabControl2}) t->OnChange = nullptr;
    ResultsListView->OnChange = nullptr;
    ResultsListView->OnClick = nullptr;
    ResultsListView->OnEnter = nullptr;
    MessagesPanel->OnClick = nullptr;
    ResultsPageControl->OnChange = nullptr;
    ResultsMessageSplit->OnSplitterDrop = nullptr;
    for (TComboBox* c : {ShellListFileFilterCombo, ShellListFileFilterCombo2}) c->OnChange = nullptr;
    for (TSxSplitter* sp : {HorzSplit1, VertSplit1, HorzSplit2, HorzSplit22}) {
        sp->OnChange = nullptr;
        sp->OnResize = nullptr;
    }
    EditorToolbar->OnVisibleChanged = nullptr;
    SmallToolbar->OnVisibleChanged = nullptr;
    if (QWidget* w = ResultsListView->WidgetIfAllocated()) {
        if (auto* tree = qobject_cast<QTreeView*>(w))
            QObject::disconnect(tree->header(), nullptr, tree, nullptr);
        QObject::disconnect(w, nullptr, w, nullptr);
    }
}

TSxSplitter* TQorQEForm::splitter(const std::string& Name, TWinControl* Parent, TSxSplitterStyle Style)
{
    auto* s = new TSxSplitter(this);
    s->SetName(Name);
    s->SetStyle(Style);
    s->SetParent(Parent);
    s->SetAlign(alClient);
    s->SetPane1FrameStyle(ptfsNone);
    s->SetPane2FrameStyle(ptfsNone);
    return s;
}

TZOVedu* TQorQEForm::memo(const std::string& Name, TWinControl* Parent)
{
    auto* m = new TZOVedu(this);
    m->SetName(Name);
    m->SetParent(Parent);
    m->SetAlign(alClient);
    return m;
}

TTabSheet* TQorQEForm::page(TPageControl* Control, const std::string& Name, const std::string& Caption)
{
    auto* p = new TTabSheet(this);
    p->SetName(Name);
    p->SetCaption(Caption);
    p->SetPageControl(Control);
    return p;
}

void TQorQEForm::createComponents()
{
    SetCaption("Qor ZEVE Rezevazev Lite v3.50");
    SetBounds(10, 10, 620, 460);

    BarSkin = new TBarSkin(this);
    BarSkin->SetName("BarSkin");
    // The options the office style comes with, as its resource holds them: the skin is of that
    // type from the start, so choosing the type (the editor option) changes nothing, and the
    // first menus would lack the shadow and blended icons they get after the option is
    // switched off and on.
    BarSkin->SetOptions(BarSkin->GetOptions() | tboShadow | tboBlendedImages);
    ToolbarImages = new TImageList(this);
    ToolbarImages->SetName("ToolbarImages");

    // Docks and bars first: they take the window's edges before the splitters fill the rest.
    EditorMenuBarDock = new TBarDock(this);
    EditorMenuBarDock->SetName("EditorMenuBarDock");
    EditorMenuBarDock->SetPosition(dpTop);
    EditorMenuBarDock->SetParent(this);
    EditorMainMenu = new TBarToolbar(this);
    EditorMainMenu->SetName("EditorMainMenu");
    EditorMainMenu->SetCaption("Main Menu");
    EditorMainMenu->SetParent(EditorMenuBarDock);
    EditorToolbar = new TBarToolbar(this);
    EditorToolbar->SetName("EditorToolbar");
    EditorToolbar->SetCaption("Main Toolbar");
    EditorToolbar->SetDockRow(1);
    EditorToolbar->SetParent(EditorMenuBarDock);
    EditorToolbarDock = new TBarDock(this);
    EditorToolbarDock->SetName("EditorToolbarDock");
    EditorToolbarDock->SetPosition(dpTop);
    EditorToolbarDock->SetParent(this);

    StatusBar = new TStatusBar(this);
    StatusBar->SetName("StatusBar");
    StatusBar->SetParent(this);
    StatusBar->SetAlign(alBottom);
    const struct {
        int width;
        TAlignment alignment;
    } panels[] = {{70, taCenter}, {35, taCenter}, {85, taCenter}, {1600, taLeftJustify}};
    for (const auto& p : panels) {
        TStatusPanel* sp = StatusBar->GetPanels()->Add();
        sp->SetWidth(p.width);
        sp->SetAlignment(p.alignment);
    }

    HorzSplit1 = splitter("HorzSplit1", this, ptstHorizontal);
    TSxPane* top = HorzSplit1->GetPane(0);
    TBDock1 = new TBarDock(this);
    TBDock1->SetName("TBDock1");
    TBDock1->SetPosition(dpLeft);
    TBDock1->SetParent(top);
    SmallToolbar = new TBarToolbar(this);
    SmallToolbar->SetName("SmallToolbar");
    SmallToolbar->SetCaption("Small Toolbar");
    SmallToolbar->SetParent(TBDock1);
    TBDock3 = new TBarDock(this);
    TBDock3->SetName("TBDock3");
    TBDock3->SetPosition(dpRight);
    TBDock3->SetParent(top);
    VertSplit1 = splitter("VertSplit1", top, ptstVertical);

    // The results pane.
    ResultsPageControl = new TPageControl(this);
    ResultsPageControl->SetName("ResultsPageControl");
    ResultsPageControl->SetParent(HorzSplit1->GetPane(1));
    ResultsPageControl->SetAlign(alClient);
    MessagesTabSheet = page(ResultsPageControl, "MessagesTabSheet", "Messages");
    ResultsMessageSplit = splitter("ResultsMessageSplit", MessagesTabSheet, ptstVertical);
    ResultsListView = new TListView(this);
    ResultsListView->SetName("ResultsListView");
    ResultsListView->SetParent(ResultsMessageSplit->GetPane(0));
    ResultsListView->SetAlign(alClient);
    MessagesPanel = new TPanel(this);
    MessagesPanel->SetName("MessagesPanel");
    MessagesPanel->SetParent(ResultsMessageSplit->GetPane(0));
    MessagesPanel->SetAlign(alClient);
    MessagesPanel->BevelOuter = bvNone;
    MessagesPanel->SetColor(clWindow);
    MessagesPanel->SetCaption("You must first validate the document (F6 or click here) to see the messages.");
    MessagesPanel->WordWrap = true;  // the list's pane may be narrower than the sentence
    ResultsMessageMemo = memo("ResultsMessageMemo", ResultsMessageSplit->GetPane(1));
    TreeTabSheet = page(ResultsPageControl, "TreeTabSheet", "Tree");
    ResultsTreeViewSplit = splitter("ResultsTreeViewSplit", TreeTabSheet, ptstVertical);
    ResultsTreeView = new TZcTree(this);
    ResultsTreeView->SetName("ResultsTreeView");
    ResultsTreeView->SetParent(ResultsTreeViewSplit->GetPane(0));
    ResultsTreeView->SetAlign(alClient);
    ResultsMessageMemo2 = memo("ResultsMessageMemo2", ResultsTreeViewSplit->GetPane(1));
    StylesTabSheet = page(ResultsPageControl, "StylesTabSheet", "Styles");
    StylesTreeViewSplit = splitter("StylesTreeViewSplit", StylesTabSheet, ptstVertical);
    StyleMessagesTreeView = new TZcTree(this);
    StyleMessagesTreeView->SetName("StyleMessagesTreeView");
    StyleMessagesTreeView->SetParent(StylesTreeViewSplit->GetPane(0));
    StyleMessagesTreeView->SetAlign(alClient);
    ResultsMessageMemo3 = memo("ResultsMessageMemo3", StylesTreeViewSplit->GetPane(1));
    LinksTabSheet = page(ResultsPageControl, "LinksTabSheet", "Links");
    LinksPanel = new TPanel(this);
    LinksPanel->SetName("LinksPanel");
    LinksPanel->SetParent(LinksTabSheet);
    LinksPanel->SetAlign(alBottom);
    LinksPanel->SetHeight(24);
    LinksPanel->SetCaption("");
    LinksListView = new TListView(this);
    LinksListView->SetName("LinksListView");
    LinksListView->SetParent(LinksTabSheet);
    LinksListView->SetAlign(alClient);
    StructureTabSheet = page(ResultsPageControl, "StructureTabSheet", "Structure");
    StructureSplitter = splitter("StructureSplitter", StructureTabSheet, ptstVertical);
    TagCountListView = new TListView(this);
    TagCountListView->SetName("TagCountListView");
    TagCountListView->SetParent(StructureSplitter->GetPane(0));
    TagCountListView->SetAlign(alClient);
    StructureMemo = memo("StructureMemo", StructureSplitter->GetPane(1));
    ScratchTabSheet = page(ResultsPageControl, "ScratchTabSheet", "Scratch");
    ScratchSplitter = splitter("ScratchSplitter", ScratchTabSheet, ptstVertical);
    ScratchPad1Memo = memo("ScratchPad1Memo", ScratchSplitter->GetPane(0));
    ScratchPad2Memo = memo("ScratchPad2Memo", ScratchSplitter->GetPane(1));

    // The resource window.
    ResourcePanel = new TPanel(this);
    ResourcePanel->SetName("ResourcePanel");
    ResourcePanel->SetParent(VertSplit1->GetPane(0));
    ResourcePanel->SetAlign(alClient);
    ResourcePanel->BevelOuter = bvNone;
    ResourcePanel->SetCaption("");
    auto* buttons = new TPanel(this);
    buttons->SetName("ResourceButtonsPanel");
    buttons->SetParent(ResourcePanel);
    buttons->SetAlign(alBottom);
    buttons->SetHeight(24);
    buttons->BevelOuter = bvNone;
    buttons->SetCaption("");
    MoveResourceToTopBtn = new TButton(this);
    MoveResourceToTopBtn->SetName("MoveResourceToTopBtn");
    MoveResourceToTopBtn->SetCaption("Top");
    MoveResourceToTopBtn->SetParent(buttons);
    MoveResourceToTopBtn->SetAlign(alLeft);
    MoveResourceToTopBtn->SetWidth(48);
    MoveResourceToTopBtn->SetHint("Move Resource Window to Top");
    MoveResourceToTopBtn->SetShowHint(true);
    MoveResourceToTopBtn->OnClick = TNotifyEvent(this, &TQorQEForm::MoveResourceToTopClick);
    MoveResourceToLeftBtn = new TButton(this);
    MoveResourceToLeftBtn->SetName("MoveResourceToLeftBtn");
    MoveResourceToLeftBtn->SetCaption("Left");
    MoveResourceToLeftBtn->SetParent(buttons);
    MoveResourceToLeftBtn->SetAlign(alLeft);
    MoveResourceToLeftBtn->SetWidth(48);
    MoveResourceToLeftBtn->SetHint("Move Resource Window to Left");
    MoveResourceToLeftBtn->SetShowHint(true);
    MoveResourceToLeftBtn->OnClick = TNotifyEvent(this, &TQorQEForm::MoveResourceToLeftClick);
    ResourcePageControl = new TPageControl(this);
    ResourcePageControl->SetName("ResourcePageControl");
    ResourcePageControl->SetTabPosition(tpBottom);
    ResourcePageControl->SetParent(ResourcePanel);
    ResourcePageControl->SetAlign(alClient);
    ShellTabSheet = page(ResourcePageControl, "ShellTabSheet", "Shell");
    ShellListFileFilterCombo = new TComboBox(this);
    ShellListFileFilterCombo->SetName("ShellListFileFilterCombo");
    // The style is read when the window is made, which the parent does.
    ShellListFileFilterCombo->Style = csDropDownList;
    ShellListFileFilterCombo->SetParent(ShellTabSheet);
    ShellListFileFilterCombo->SetAlign(alBottom);
    HorzSplit2 = splitter("HorzSplit2", ShellTabSheet, ptstHorizontal);
    Shell2TabSheet = page(ResourcePageControl, "Shell2TabSheet", "Shell 2");
    ShellListFileFilterCombo2 = new TComboBox(this);
    ShellListFileFilterCombo2->SetName("ShellListFileFilterCombo2");
    // The style is read when the window is made, which the parent does.
    ShellListFileFilterCombo2->Style = csDropDownList;
    ShellListFileFilterCombo2->SetParent(Shell2TabSheet);
    ShellListFileFilterCombo2->SetAlign(alBottom);
    HorzSplit22 = splitter("HorzSplit22", Shell2TabSheet, ptstHorizontal);
    OpenedTabSheet = page(ResourcePageControl, "OpenedTabSheet", "Open (0)");
    OpenedListView = new TListView(this);
    OpenedListView->SetName("OpenedListView");
    OpenedListView->SetParent(OpenedTabSheet);
    OpenedListView->SetAlign(alClient);
    StructureTabSheet2 = page(ResourcePageControl, "StructureTabSheet2", "Structure");
    StructureMemo2 = memo("StructureMemo2", StructureTabSheet2);
    // Its tab is hidden: the page control reads the flag when the page joins it.
    TreeStructureTabSheet = new TTabSheet(this);
    TreeStructureTabSheet->SetName("TreeStructureTabSheet");
    TreeStructureTabSheet->SetCaption("Tree");
    TreeStructureTabSheet->TabVisible = false;
    TreeStructureTabSheet->SetPageControl(ResourcePageControl);
    StructureTree = new TZcTree(this);
    StructureTree->SetName("StructureTree");
    StructureTree->SetParent(TreeStructureTabSheet);
    StructureTree->SetAlign(alClient);
    StructureTree->SetVisible(false);

    // The editors beside the (empty) browser area.
    WebSplitter = splitter("WebSplitter", VertSplit1->GetPane(1), ptstVertical);
    EditorSplitPanel = splitter("EditorSplitPanel", WebSplitter->GetPane(0), ptstHorizontal);
    TabControl1 = new TTabControl(this);
    TabControl1->SetName("TabControl1");
    TabControl1->SetParent(EditorSplitPanel->GetPane(0));
    TabControl1->SetAlign(alClient);
    ZOVedu = memo("ZOVedu", TabControl1);
    TabControl2 = new TTabControl(this);
    TabControl2->SetName("TabControl2");
    TabControl2->SetParent(EditorSplitPanel->GetPane(1));
    TabControl2->SetAlign(alClient);
    ZOVedu2 = memo("ZOVedu2", TabControl2);
    BrowserPanel = new TPanel(this);
    BrowserPanel->SetName("BrowserPanel");
    BrowserPanel->SetParent(WebSplitter->GetPane(1));
    BrowserPanel->SetAlign(alClient);
    BrowserPanel->BevelOuter = bvNone;
    BrowserPanel->SetCaption("");
    Panel20 = new TPanel(this);
    Panel20->SetName("Panel20");
    Panel20->SetParent(BrowserPanel);
    Panel20->SetAlign(alTop);
    Panel20->SetHeight(26);
    Panel20->SetCaption("");
    Panel20->OnResize = TNotifyEvent(this, &TQorQEForm::Panel20Resize);
    OpenCombo = new TComboBox(this);
    OpenCombo->SetName("OpenCombo");
    OpenCombo->SetParent(Panel20);
    OpenCombo->SetBounds(1, 2, 100, 22);

    auto popup = [this](TBarPopupMenu*& P, const char* Name) {
        P = new TBarPopupMenu(this);
        P->SetName(Name);
    };
    popup(StatusBarPopupMenu, "StatusBarPopupMenu");
    popup(LinkInfoPanelPopupMenu, "LinkInfoPanelPopupMenu");
    popup(ShellListPopupMenu, "ShellListPopupMenu");
    popup(ResultsPopupMenu, "ResultsPopupMenu");
    popup(GenericMemoPopup, "GenericMemoPopup");
    popup(HideToolbarPopupMenu, "HideToolbarPopupMenu");
    popup(OpenedPopupMenu, "OpenedPopupMenu");
    popup(EditorPopupMenu, "EditorPopupMenu");
    TestTimer = new TTimer(this);
    TestTimer->SetName("TestTimer");
    TestTimer->SetEnabled(false);
    TestTimer->SetInterval(700);
    TestTimer->OnTimer = TNotifyEvent(this, &TQorQEForm::NoAction);
    CSSParser = new TSyntaxParser(this);
    CSSParser->SetName("CSSParser");
    CSSParser->GetSyntaxScheme()->LoadFromResource("css2");

    // The results pane and the resource window keep their size in pixels when the window is
    // resized (the layout places them again from the stored sizes): a resize must not be
    // taken for the user's choice of a new size.
    for (TSxSplitter* s : {HorzSplit1, VertSplit1, HorzSplit2, HorzSplit22}) s->SetProportional(false);
    // A stored results height larger than the window leaves the editors their height: the
    // splitter gives its first pane's minimum the precedence.
    HorzSplit1->SetPane1MinSize(ResultsKeep);
    HorzSplit1->OnChange = TNotifyEvent(this, &TQorQEForm::HorzSplit1Change);
    HorzSplit1->OnResize = TNotifyEvent(this, &TQorQEForm::HorzSplit1Resize);
    VertSplit1->OnChange = TNotifyEvent(this, &TQorQEForm::VertSplit1Change);
    // Room taken or given back later (a toolbar row restored after the layout, the window's
    // own size arriving after it was built) fits the resource window's bars again.
    for (TSxSplitter* s : {VertSplit1, HorzSplit2, HorzSplit22})
        s->OnResize = TNotifyEvent(this, &TQorQEForm::ResourceSplitResize);
    EditorToolbar->OnVisibleChanged = TNotifyEvent(this, &TQorQEForm::EditorToolbarVisibleChanged);
    EditorToolbar->OnClose = TNotifyEvent(this, &TQorQEForm::EditorToolbarClose);
    SmallToolbar->OnVisibleChanged = TNotifyEvent(this, &TQorQEForm::SmallToolbarVisibleChanged);

    createMenus();
    createToolbars();
    BindDesktopCommands(this);
    BindOptionCommands(this);
}

void TQorQEForm::FormCreate(TObject*)
{
    SetSplashStatus("Entering main form constructor...");
    TabSwitching = 0;
    interfaceclass* in = intf();
    if (in) {
        startPlace_ = Bounds(in->MainFormLeft, in->MainFormTop, in->MainFormWidth, in->MainFormHeight);
        const TRect r = KeepOnScreen(*startPlace_);
        SetBounds(r.Left, r.Top, r.Width(), r.Height());
    }

    SpellChecker = new TOrtoSpell3(this);
    SpellChecker->SetName("SpellChecker");
    {
        using namespace qor::spell;
        // The user's dictionaries live in the per-user folder, searched first; the install
        // folder, read-only once installed, holds the main dictionaries.
        TStringList dirs;
        dirs.Add("%AppData%/Dictionary");
        if (vol()) dirs.Add(std::string(vol()->InstallDir.getString()) + "/Dictionary");
        SpellChecker->WriteConfigDictionaryDir(&dirs);
        SpellChecker->WriteKeepDictionariesActive(true);
        TSpellOptions d = SpellChecker->ConfigDefaultOptions;
        d |= optionBit(soHTML) | optionBit(soInternet) | optionBit(soRepeated) | optionBit(soNumbers);
        d &= TSpellOptions(~optionBit(soUpcase));
        SpellChecker->ConfigDefaultOptions = d;
        TSpellOptions a = d & TSpellOptions(~(optionBit(soLiveSpelling) | optionBit(soLiveCorrect)));
        a |= optionBit(soUpcase) | optionBit(soNumbers) | optionBit(soHTML) | optionBit(soInternet) |
             optionBit(soQuoted) | optionBit(soPrimaryOnly) | optionBit(soRepeated);
        SpellChecker->ConfigAvailableOptions = a;
        SpellChecker->PhoneticSuggestions = true;
        SpellChecker->DialogInitialPos = ipLastUserPos;
        SpellChecker->WriteConfigStorage(csRegistry);
        SpellChecker->WriteConfigID("%UserName%");
        SpellChecker->WriteConfigRegistryKey(SpellDictionaryKey);
    }

    // Nothing is drawn while the window is built: the program entry turns drawing on again
    // after the last start-up phase, and whoever else builds the window does the same.
    HandleNeeded();
    BeginControlUpdate(this);
    WindowControl busy(WindowControl::RestoreScreenCursor, this, nullptr);
    busy.SetCursor(crHourGlass);

    if (in) {
        // A horizontal browser splitter puts the (empty) browser area under the editors.
        WebSplitter->SetStyle(on(in->Flags2V45, interfaceclass::BrowserHorzSplit) ? ptstHorizontal
                                                                                  : ptstVertical);
    }
    TextStyles = new TTextStyles(nullptr);

    SetSplashStatus("Initializing memos and tab controls...");
    firstSetupMemo_ = true;
    SetupMemo(ZOVedu, RoleDocument);
    SetupMemo(ZOVedu2, RoleDocument);
    SetupMemo(StructureMemo, RoleStructure);
    SetupMemo(StructureMemo2, RoleStructure);
    SetupMemo(ResultsMessageMemo, RoleMessage);
    SetupMemo(ResultsMessageMemo2, RoleMessage);
    SetupMemo(ResultsMessageMemo3, RoleMessage);
    SetupMemo(ScratchPad1Memo, RoleScratch1);
    SetupMemo(ScratchPad2Memo, RoleScratch2);
    CurrentMemo = ZOVedu;

    Application->OnHint = TNotifyEvent(this, &TQorQEForm::AppHint);
    Application->OnActivate = TNotifyEvent(this, &TQorQEForm::AppActivate);
    Application->OnDeactivate = TNotifyEvent(this, &TQorQEForm::AppDeactivate);
    InstallIdleHandler(this);
    BindEditCommands(this);
    BindTagCommands(this);
    BindToolCommands(this);
    BindSpellCommands(this);
    BindDragDropCommands(this);

    SetupTabControl(TabControl1, 1);
    SetupTabControl(TabControl2, 1);
    // One record per tab control ties it to its editor view and the one document list.
    if (vol() && vol()->tabinfoarray && vol()->filearray)
        for (auto [tab, view] : {std::pair{TabControl1, ZOVedu}, std::pair{TabControl2, ZOVedu2}}) {
            auto* record = new tabinfoclass;
            record->Attach(tab);
            record->filearray = vol()->filearray;
            record->memo = view;
            tab->OnChange = TNotifyEvent(this, &TQorQEForm::TabControlChange);
            vol()->tabinfoarray->addPointer(record, nullptr);
        }
    createResultsPane();
    ReportFailedLaunches();
    // The documents, the tab lists and the validation reach the window from here on.
    RegisterMainWindow(this);

    SetSplashStatus("Initializing other properties...");
    ApplySettings(0x40 | 0x20);
    SetupMenuToolbar(EditorMainMenu, 1);

    SetupResultTree(ResultsTreeView, 1);
    SetupResultTree(StyleMessagesTreeView, 2);
    SetupResultTree(StructureTree, 4);
    CreateShellPages(this);

    if (vol() && vol()->tabinfoarray && vol()->tabinfoarray->getCount() > 0) UpdateTabControls();
    if (in) {
        loadFromRegistry(in->Reopen, qor::platform::HKEY_CURRENT_USER, ReopenKey,
                         interfaceclass::ReopenMaximum);
        FillFileFilterCombos();
        ShellListFileFilterCombo->SetItemIndex(in->ShellFilterIndex);
        ShellListFileFilterCombo2->SetItemIndex(in->ShellFilterIndex2);
        for (TComboBox* c : {ShellListFileFilterCombo, ShellListFileFilterCombo2})
            ShellListFileFilterComboChange(c);
        UpdateRecentMenus(&in->Reopen);

        HorzSplit1->SetPosition(HorzSplit1->GetHeight() - in->HorzSplit1Position);
        for (TSxSplitter* s : {ResultsMessageSplit, ResultsTreeViewSplit, StylesTreeViewSplit}) {
            s->SetPosition(s->GetWidth() - in->ResultsMessageSplitPosition);
            s->SetPane1MinSize(ResultsListMin);
            s->SetPane2MinSize(ResultsTextMin);
        }
        placeResourceBars();
        ScratchSplitter->SetProportion(in->ScratchSplitRatio);
        StructureSplitter->SetProportion(in->StructureSplitRatio);
    }
    HorzSplit2->OnChange = TNotifyEvent(this, &TQorQEForm::HorzSplit2Change);
    HorzSplit22->OnChange = TNotifyEvent(this, &TQorQEForm::HorzSplit2Change);
    EditorSplitPanel->SetPane2MinSize(0);
    EditorSplitPanel->SetProportion(1.0f);
    EditorSplitPanel->SetPane1MinSize(FirstEditorMin);
    WebSplitter->SetPane2MinSize(0);
    WebSplitter->SetProportion(1.0f);
    WebSplitter->SetPane1MinSize(EditorAreaMin);

    TreeStructureTabSheet->TabVisible = false;

    if (TBarCustomItem* toggle = Item("EditorPopupToggleBookmark"))
        if (TBarCustomItem* go = Item("EditorPopupGotoBookmark"))
            for (int i = 0; i <= 9; ++i) {
                const std::string caption = "Bookmark &" + std::to_string(i);
                const int number = i == 0 ? 10 : i;
                TBarCustomItem* t =
                    addItem(toggle, "", caption, ShortCut(uint16_t('0' + i), ssCtrl | ssShift));
                t->SetTag(number);
                TBarCustomItem* g = addItem(go, "", caption, ShortCut(uint16_t('0' + i), ssCtrl));
                g->SetTag(number);
            }
    BindBookmarkCommands(this);

    // A window stored in full screen starts so: maximised is where it goes when full screen is
    // left.
    if (in && on(in->Flags40, interfaceclass::Maximized) && !on(in->Flags40, interfaceclass::FullScreen))
        SetWindowState(wsMaximized);

    DragAcceptFiles(true);
    if (vol()) vol()->LayoutReady = 1;
    ApplyInterfaceOptions(2 | 8);

    // The toolbars where the person left them at the last shut-down; a store that cannot be
    // read leaves them where they are.
    try {
        TBRegLoadPositions(this, qor::platform::HKEY_CURRENT_USER, InterfaceKey);
    } catch (...) {}
    // The window opens with the caret in the document, ready for typing.
    SetActiveControl(ZOVedu);
    SetSplashStatus("Exiting main form constructor...");
}

void TQorQEForm::FormDestroy(TObject*)
{
    delete TextStyles;
    TextStyles = nullptr;
}

void TQorQEForm::FormShow(TObject*)
{
    if (shuttingDown()) return;
    if (vol() && vol()->FullScreenActive == 1) coverScreen();
    if (intf() && on(intf()->Flags40, interfaceclass::Maximized)) {
        // A start in full screen stays so; leaving it gives the maximised window.
        if (vol() && vol()->FullScreenActive == 1)
            vol()->SavedWindowState = int(wsMaximized);
        else
            SetWindowState(wsMaximized);
    }
    ResultsPageControl->SetActivePage(MessagesTabSheet);
    // A document the start-up validated keeps its list, with the message chosen after the run;
    // only a document without a result gets the panel that says how to validate it.
    fileinfoclass* current = GetCurrentDocument();
    if (current && current->result >= 0) {
        RefreshResultsView(current, {});
    } else {
        ResultsListView->SetVisible(false);
        MessagesPanel->SetVisible(true);
    }
    ResourcePageControl->SetActivePage(ShellTabSheet);
}

void TQorQEForm::FormActivate(TObject*)
{
    if (shuttingDown()) return;
    // The inserter toolbars and the changed-on-disk check join here as they are built.
}

int TQorQEForm::SetupTabControl(TTabControl* Tab, int Flags)
{
    if (!Tab) return -1;
    if (Flags & 1) {
        // Hot tracking and double buffering are what the tab bar does by itself.
        if (QWidget* w = Tab->Widget()) w->setAttribute(Qt::WA_Hover, true);
    }
    return 0;
}

int TQorQEForm::SetupLineStyles(TZOVedu* View, int Flags)
{
    if (!View) return 0;
    TTextStyles* styles = View->GetTextStyles();
    if (!styles) return 0;
    for (const LineStyle& s : LineStyles) {
        const bool structure = std::string(s.name) == "QorStruct line";
        if ((Flags & 1) || ((Flags & 2) && structure)) styles->AddStyle(s.name, s.font, s.back);
    }
    return 0;
}

int TQorQEForm::SetupMemo(TZOVedu* View, int Role)
{
    if (!View) return -1;
    View->SetUseGlobalOptions(false);
    View->UsePrinterFont = false;
    View->SetUseMonoFont(true);
    switch (Role) {
        case RoleStructure:
            View->SetPopupMenu(GenericMemoPopup);
            View->SetScrollBars(ssBoth);
            setOption(View, moColorSyntax, true);
            View->SetTabStop(true);
            View->WantTabs = false;
            View->SetEnabled(true);
            View->SetReadOnly(true);
            SetupLineStyles(View, 2);
            // The marked structure line shows in its style's own text colour.
            setOption(View, moColoredLineStyle, true);
            break;
        case RoleMessage:
            if (vol() && vol()->MessageSource)
                View->SetSource(reinterpret_cast<TCustomMemoSource*>(vol()->MessageSource));
            View->SetPopupMenu(GenericMemoPopup);
            View->SetScrollBars(ssVertical);
            View->SetWordWrap(true);
            View->SetTabStop(true);
            View->WantTabs = false;
            View->SetReadOnly(true);
            break;
        case RoleScratch1:
        case RoleScratch2: {
            TMySource* src =
                vol() ? (Role == RoleScratch1 ? vol()->ScratchPad1Source : vol()->ScratchPad2Source)
                      : nullptr;
            if (src) View->SetSource(reinterpret_cast<TCustomMemoSource*>(src));
            View->SetPopupMenu(GenericMemoPopup);
            View->SetScrollBars(ssVertical);
            View->SetWordWrap(true);
            View->SetTabStop(true);
            View->WantTabs = true;
            View->SetReadOnly(false);
            break;
        }
        default:
            View->SetScrollBars(ssBoth);
            View->SetPopupMenu(EditorPopupMenu);
            View->SetGutterWidth(GutterWidth);
            setOption(View, moColorSyntax, true);
            View->OnEnter = TNotifyEvent(this, &TQorQEForm::ZOVeduEnter);
            View->OnExit = TNotifyEvent(this, &TQorQEForm::ZOVeduExit);
            View->OnStateChange = TMemoStateEvent(this, &TQorQEForm::ZOVeduStateChange);
            View->SetTabStop(true);
            View->WantTabs = true;
            if (cfg()) View->SetMarginPos(cfg()->RightMargin);
            // Ctrl+digit and Ctrl+Shift+digit belong to the bookmark items of the popup menu:
            // the view's own bindings for them are taken away.
            for (int i = 0; i <= 9; ++i) {
                View->Keys()->AddSimpleKey(uint16_t('0' + i), ssCtrl, TKeyboardMethod());
                View->Keys()->AddSimpleKey(uint16_t('0' + i), ssCtrl | ssShift, TKeyboardMethod());
            }
            SetupLineStyles(View, 1);
            // Message lines show in their style's text colour: the syntax colours are dark
            // and unreadable on the dark error and message backgrounds. The line numbers stop
            // at the last line instead of numbering the empty rows below it.
            setOption(View, moColoredLineStyle, true);
            setOption(View, moLimitLineNumbers, true);
            if (firstSetupMemo_ && TextStyles && View->GetTextStyles()) {
                TextStyles->Assign(View->GetTextStyles());
                firstSetupMemo_ = false;
            }
            break;
    }
    View->SetHideScrollBars(true);
    View->SetLeftIndent(EditorLeftIndent);
    View->SetGutterLineIndent(GutterLineIndent);
    View->SetLineNumAlign(taCenter);
    View->GetSpecialSymbols()->SetEOFString("-End of file-");
    View->GetSpecialSymbols()->SetTabChar(TabSymbol);
    setOption(View, moLeftIndent, true);
    setOption(View, moOverwriteCaret, true);
    setOption(View, moNotePadCursorStyle, true);
    // The buffer the view shows now (a scratch pad's, the messages') takes the configured stops.
    ApplyConfiguredTabStops(View->GetSource());
    return 0;
}

int TQorQEForm::SetupMemoSource(TCustomMemoSource* Source)
{
    if (!Source) return -1;
    // The global options bring their own tab stops: the configured ones come after them.
    Source->SetUseGlobalOptions(true);
    ApplyConfiguredTabStops(Source);
    TStringsOptions o = Source->GetOptions();
    o &= ~OptionBit(soFindTextAtCursor);
    o |= OptionBit(soOptimalFill) | OptionBit(soUsePrevIndent);
    Source->SetOptions(o);
    return 0;
}

int TQorQEForm::SetupMenuToolbar(TBarToolbar* Toolbar, int Flags)
{
    if (!Toolbar) return 0;
    if (Flags & 3) {
        Toolbar->SetMenuBar(true);
        Toolbar->SetFullSize(false);
        Toolbar->SetShrinkMode(tbsmWrap);
        Toolbar->SetCloseButton(false);
        Toolbar->SetProcessShortCuts(true);
    }
    return 0;
}

int TQorQEForm::SetupResultTree(TZcTree* Tree, int Flags)
{
    if (!Tree) return 0;
    Tree->SetRightClickSelect(true);
    Tree->SetShowHint(true);
    Tree->SetParentShowHint(false);
    Tree->SetRowSelect(true);
    Tree->SetHideSelection(false);
    Tree->SetToolTips(true);
    Tree->SetReadOnly(true);
    if (Flags & 3) {
        Tree->SetShowLines(false);
        Tree->SetPopupMenu(ResultsPopupMenu);
    }
    if (Flags & 4) {
        Tree->SetShowRoot(false);
        Tree->SetShowLines(true);
        Tree->SetIndent(19);
        Tree->GetFont()->SetName("Courier New");
        Tree->GetFont()->SetSize(10);
        Tree->GetFont()->SetColor(TColor(0x800000));
    }
    return 0;
}

void TQorQEForm::RemoveLeadingSeparators(TBarCustomItem* Root, int Flags)
{
    if (!Root || !(Flags & 1)) return;
    while (Root->Count() > 0 && dynamic_cast<TBarSeparatorItem*>(Root->Items(0))) Root->Delete(0);
}

// ---- layout ---------------------------------------------------------------------------------

void TQorQEForm::RememberWindowBounds()
{
    volatileclass* v = vol();
    if (!v) return;
    if (!GetVisible()) return;
    const auto now = std::chrono::steady_clock::now();
    if (GetWindowState() == wsNormal && v->FullScreenActive != 1) {
        // On its way back to the normal place the manager shows sizes of its own (fluxbox: the
        // full screen's, at the place), which F11 then brought back as the person's normal
        // window, pushed into the screen's corner: the place asked for is the one kept.
        if (now < restoreUntil_) return;
        const TRect bounds = Bounds(GetLeft(), GetTop(), GetWidth(), GetHeight());
        if (v->WindowBoundsValid != 1 || normalPlaces_.empty() || normalPlaces_.back().first != bounds) {
            normalPlaces_.emplace_back(bounds, now);
            if (normalPlaces_.size() > 8) normalPlaces_.erase(normalPlaces_.begin());
        }
        v->WindowLeft = bounds.Left;
        v->WindowTop = bounds.Top;
        v->WindowWidth = bounds.Width();
        v->WindowHeight = bounds.Height();
        v->WindowBoundsValid = 1;
        return;
    }
    if (GetWindowState() == wsMinimized || normalPlaces_.size() < 2) return;
    // Maximised or in full screen: the sizes a window manager gave on the way there came before
    // the state did (fluxbox gives the height first, then the width), and were taken for normal
    // ones. The person's last normal place is the one kept before them.
    const auto transition = std::chrono::seconds(1);
    if (now - normalPlaces_.back().second > transition) return;
    while (normalPlaces_.size() > 1 && now - normalPlaces_.back().second <= transition) normalPlaces_.pop_back();
    const TRect kept = normalPlaces_.back().first;
    v->WindowLeft = kept.Left;
    v->WindowTop = kept.Top;
    v->WindowWidth = kept.Width();
    v->WindowHeight = kept.Height();
}

// A window manager gives a full-screen window the screen and its place back afterwards; on an
// X server without one nobody does, so the window asks for both itself.
void TQorQEForm::coverScreen()
{
    QWidget* w = WidgetIfAllocated();
    if (w && w->screen() && !WindowManagerRuns()) w->setGeometry(w->screen()->geometry());
}

void TQorQEForm::placeOnceFramed()
{
    QWidget* w = WidgetIfAllocated();
    // Only a manager on an X server frames a window after it is shown: elsewhere the place asked
    // for is the place.
    if (startPlace_ && (QGuiApplication::platformName() != "xcb" || !WindowManagerRuns())) startPlace_.reset();
    if (!startPlace_ || !w || !w->isVisible() || w->frameGeometry() == w->geometry()) return;
    const TRect kept = *startPlace_;
    startPlace_.reset();
    if (GetWindowState() != wsNormal || (vol() && vol()->FullScreenActive == 1)) return;
    // Fitted with its own frame, now known (a question's frame, thinner, would leave it over the
    // work area's edge).
    const TRect r = KeepOnScreen(kept, FrameAllowance(w));
    if (r == Bounds(GetLeft(), GetTop(), GetWidth(), GetHeight())) return;
    SetBounds(r.Left, r.Top, r.Width(), r.Height());
}

void TQorQEForm::restoreWindowBounds(bool UnderManagerToo)
{
    volatileclass* v = vol();
    if (v && v->WindowBoundsValid == 1 && v->WindowWidth > 0 && v->WindowHeight > 0 &&
        (UnderManagerToo || !WindowManagerRuns()) &&
        Bounds(GetLeft(), GetTop(), GetWidth(), GetHeight()) !=
            KeepOnScreen(Bounds(v->WindowLeft, v->WindowTop, v->WindowWidth, v->WindowHeight))) {
        // A normal place kept before the window was fitted to a smaller screen is fitted too.
        const TRect r = KeepOnScreen(Bounds(v->WindowLeft, v->WindowTop, v->WindowWidth, v->WindowHeight));
        SetBounds(r.Left, r.Top, r.Width(), r.Height());
    }
}

int TQorQEForm::ApplyInterfaceOptions(int Flags)
{
    if (shuttingDown() || !intf()) return 2;
    interfaceclass* in = intf();
    volatileclass* v = vol();
    if (v->LayoutReady != 1) return 0;

    // Editor options of both document editors, from the current editor's options.
    TMemoOptions o = CurrentMemo ? CurrentMemo->GetOptions() : ZOVedu->GetOptions();
    auto bit = [&](TMemoOption m, bool value) {
        o = value ? (o | MemoOptionBit(m)) : (o & ~MemoOptionBit(m));
    };
    bit(moDrawGutter, on(in->Flags40, interfaceclass::Gutter));
    bit(moLineNumbersOnGutter, on(in->Flags40, interfaceclass::Gutter));
    bit(moLineNumbers, on(in->Flags40, interfaceclass::LineNumbers));
    bit(moDrawMargin, on(in->Flags40, interfaceclass::RightMargin));
    bit(moDblClickLine, on(in->Flags40, interfaceclass::DoubleClickLine));
    bit(moBreakWordAtMargin, on(in->Flags40, interfaceclass::WrapAtMargin));
    bit(moDrawSpecialSymbols, on(in->Flags2V45, interfaceclass::SpecialSymbols));
    bit(moNotePadCursorStyle, true);
    TSeparatorOptions sep = 0;
    if (on(in->Flags40, interfaceclass::LineSeparators)) sep |= TSeparatorOptions(1) << moDrawLineSeparator;
    if (on(in->Flags40, interfaceclass::WrappedLineSeparators))
        sep |= TSeparatorOptions(1) << moWrappedLineSeparator;
    for (TZOVedu* view : {ZOVedu, ZOVedu2}) {
        view->SetOptions(o);
        view->GetLineSeparator()->SetOptions(sep);
        view->SetWordWrap(on(in->Flags40, interfaceclass::WordWrap));
    }
    if (Flags & 4) {
        UpdateViewChecks();
        return 0;
    }

    if (GetWindowState() == wsMinimized) return 1;
    v->LayoutReady = 0;
    if (!(Flags & 1)) RememberWindowBounds();
    EditorToolbar->SetVisible(on(in->Flags40, interfaceclass::MainToolbar));
    SmallToolbar->SetVisible(on(in->Flags2V45, interfaceclass::SmallToolbar));

    if (on(in->Flags40, interfaceclass::FullScreen)) {
        if (v->FullScreenActive == 0)
            v->SavedWindowState = int(GetWindowState());
        else if (v->FullScreenActive == -1)
            v->SavedWindowState =
                int(on(in->Flags40, interfaceclass::Maximized) ? wsMaximized : GetWindowState());
        StatusBar->SetVisible(false);
        focusCurrentMemo();
        if (v->FullScreenActive != 1) {
            ShowResourceWindow(false);
            v->FullScreenActive = 1;
            // The window without its caption over the whole screen; a window not shown yet (a
            // start with full screen stored) shows so when it is shown.
            if (QWidget* w = Widget(); w && GetVisible()) {
                w->showFullScreen();
                coverScreen();
            } else if (w) {
                w->setWindowState(w->windowState() | Qt::WindowFullScreen);
            }
        }
        ShowResultsPane(on(in->Flags40, interfaceclass::FullScreenResults) &&
                        on(in->Flags40, interfaceclass::ResultsWindow));
    } else {
        if (v->FullScreenActive == 1) {
            // Back to the caption and the window state from before.
            if (QWidget* w = Widget(); w && GetVisible()) {
                if (v->SavedWindowState == wsMaximized) {
                    w->showMaximized();
                } else {
                    w->showNormal();
                    restoreWindowBounds(true);
                    restoreUntil_ = std::chrono::steady_clock::now() + std::chrono::seconds(1);
                }
            } else if (w) {
                w->setWindowState(w->windowState() & ~Qt::WindowFullScreen);
            }
            SetWindowState(TWindowState(v->SavedWindowState));
        }
        LinksPanel->SetVisible(on(in->Flags2V45, interfaceclass::LinkInfoPanel));
        StatusBar->SetVisible(on(in->Flags40, interfaceclass::StatusBar));
        ShowResultsPane(on(in->Flags40, interfaceclass::ResultsWindow));
        ShowResourceWindow(on(in->Flags40, interfaceclass::ResourceWindow));
        v->FullScreenActive = 0;
    }
    UpdateViewChecks();

    const bool splitShown = EditorSplitPanel->GetProportion() != 1.0f;
    if (on(in->Flags40, interfaceclass::SplitView)) {
        if (!splitShown) {
            EditorSplitPanel->SetPane2MinSize(SecondEditorMin);
            EditorSplitPanel->SetProportion(in->EditorSplitRatio);
        }
        const bool horz = on(in->Flags40, interfaceclass::HorzSplit);
        const float keep = EditorSplitPanel->GetProportion();
        EditorSplitPanel->SetStyle(horz ? ptstHorizontal : ptstVertical);
        EditorSplitPanel->SetPane2FrameStyle(horz ? ptfsHorzLine : ptfsVertLine);
        EditorSplitPanel->SetProportion(keep);
    } else if (splitShown) {
        in->EditorSplitRatio = EditorSplitPanel->GetProportion();
        EditorSplitPanel->SetPane2MinSize(0);
        EditorSplitPanel->SetProportion(1.0f);
        if (ZOVedu->CanFocus()) ZOVedu->SetFocus();
    }

    if (HorzSplit1->GetProportion() != 1.0f)
        ResultsMessageSplit->SetPosition(ResultsMessageSplit->GetWidth() - in->ResultsMessageSplitPosition);

    if (Flags & 2) ApplySettings(1);
    v->LayoutReady = 1;
    return 0;
}

int TQorQEForm::ApplySettings(int Flags)
{
    if (Flags & 1) Flags = 0x4E;
    interfaceclass* in = intf();
    if (Flags & 0x40) {
        int value = 0;
        if (in)
            value = on(in->Flags3, interfaceclass::OfficeXPStyleMenus)
                        ? 1
                        : (in->MenuSkin == 1 ? 0 : in->MenuSkin);
        TBarSkins skin = value == 0   ? tbsDisabled
                         : value == 2 ? tbsNativeXP
                         : value == 3 ? tbsWindowsXP
                                      : tbsOfficeXP;
        BarSkin->SetSkinType(skin);
        for (TBarToolbar* t : {EditorMainMenu, EditorToolbar, SmallToolbar}) t->SetSkin(BarSkin);
    }
    if (Flags & 0x20) {
        if (TBarCustomItem* v = Item("ValidateBigBtn")) {
            v->Clear();
            TBarCustomItem* normal =
                addItem(v, "", "&Normal", 0, "", TNotifyEvent(this, &TQorQEForm::ToolsValidateClick));
            normal->SetTag(0);
            normal->SetChecked(true);
            addSeparator(v);
            addItem(v, "", "Validate &All", 0, "", TNotifyEvent(this, &TQorQEForm::ToolsValidateAllClick));
        }
    }
    if (Flags & 0x10) {
        const int n = (vol() && vol()->filearray) ? vol()->filearray->getCount() : 0;
        OpenedTabSheet->SetCaption("Open (" + std::to_string(n) + ")");
    }
    if (Flags & 2)
        for (TZOVedu* v : {ZOVedu, ZOVedu2})
            if (cfg()) v->SetMarginPos(cfg()->RightMargin);
    if (Flags & 4)
        for (TZOVedu* v : {ZOVedu, ZOVedu2}) ApplyConfiguredTabStops(v->GetSource());
    if (Flags & 8) {
        if (cfg() && cfg()->EditorFont) {
            TMemoFont font;
            ConfiguredEditorFont(font);
            CSSParser->GetDefaultAttr()->SetFont(&font);
        }
        for (TZOVedu* v : {ZOVedu, ZOVedu2, StructureMemo, StructureMemo2, ScratchPad1Memo, ScratchPad2Memo,
                           ResultsMessageMemo, ResultsMessageMemo2, ResultsMessageMemo3})
            ApplyEditorFont(v, 1, TextStyles);
    }
    return 0;
}

void TQorQEForm::ValidateBigBtnPopup(TBarCustomItem*, bool) { ApplySettings(0x20); }

void TQorQEForm::ShowResultsPane(bool Show)
{
    interfaceclass* in = intf();
    volatileclass* v = vol();
    if (!in || !v) return;
    if (Show) {
        HorzSplit1->SetSplitterWidth(3);
        HorzSplit1->SetPane2MinSize(ResultsPaneMinHeight);
        if (in->HorzSplit1Position < ResultsPaneMinHeight) in->HorzSplit1Position = ResultsPaneMinHeight;
        HorzSplit1->SetPosition(HorzSplit1->GetHeight() - in->HorzSplit1Position);
        v->ResultsPaneHidden = 0;
        return;
    }
    if (v->ResultsPaneHidden != 1) {
        if (HorzSplit1->GetProportion() != 1.0f)
            in->HorzSplit1Position = HorzSplit1->GetHeight() - HorzSplit1->GetPosition();
        HorzSplit1->SetPane2MinSize(0);
        v->ResultsPaneHidden = 1;
    }
    HorzSplit1->SetProportion(1.0f);
}

void TQorQEForm::ShowResourceWindow(bool Show)
{
    interfaceclass* in = intf();
    if (!in) return;
    if (!Show) {
        if (VertSplit1->GetSplitterWidth() != 0) {
            for (TSxSplitter* s : {VertSplit1, HorzSplit2, HorzSplit22}) s->SetSplitterWidth(0);
            VertSplit1->SetPane1MinSize(0);
            VertSplit1->SetPosition(0);
        }
        return;
    }
    const bool onTop = on(in->Flags40, interfaceclass::ResourceWindowOnTop);
    VertSplit1->SetStyle(onTop ? ptstHorizontal : ptstVertical);
    for (TSxSplitter* s : {HorzSplit2, HorzSplit22}) s->SetStyle(onTop ? ptstVertical : ptstHorizontal);
    MoveResourceToLeftBtn->SetEnabled(onTop);
    MoveResourceToTopBtn->SetEnabled(!onTop);
    for (TSxSplitter* s : {VertSplit1, HorzSplit2, HorzSplit22}) s->SetSplitterWidth(3);
    VertSplit1->SetPane1MinSize(ResourceMinSize);
    placeResourceBars();
}

// The resource window's width (its height on top) and its folder trees' heights are the
// person's choice; the window shows them fitted into the room there is, so that the editors
// and the file lists keep theirs. A squeeze does not replace the choice: room given back
// brings it back.
void TQorQEForm::placeResourceBars()
{
    interfaceclass* in = intf();
    if (!in || VertSplit1->GetSplitterWidth() == 0) return;
    // The resource window first: its size is the room of the shell splitters.
    placeBar(VertSplit1, in->ResourceSplitPosition, ResourceKeep);
    placeBar(HorzSplit2, in->ShellSplitPosition, ShellListKeep);
    placeBar(HorzSplit22, in->ShellSplitPosition2, ShellListKeep);
}

void TQorQEForm::placeBar(TSxSplitter* Split, int Chosen, int Keep)
{
    // The second pane keeps Keep pixels where there are that many; in less, the first pane
    // keeps its minimum (a row of the folder tree) and the second has the rest.
    const int room = Split->Extent() - Split->GetSplitterWidth();
    const int position = std::max(Split->GetPane1MinSize(), std::min(Chosen, room - Keep));
    const bool placing = placingResource_;
    placingResource_ = true;
    Split->SetPosition(position);
    placingResource_ = placing;
}

void TQorQEForm::ResourceSplitResize(TObject*)
{
    if (placingResource_ || shuttingDown()) return;
    placeResourceBars();
}

int TQorQEForm::UpdateDragDropWindow() { return UpdateDragDropWindowOf(this); }

void TQorQEForm::Resize()
{
    TForm::Resize();
    // A resize lays the window out again (ApplyInterfaceOptions does nothing while it is
    // building, so the resizes of the construction are ignored).
    ApplyInterfaceOptions(0);
}

void TQorQEForm::CreateWnd()
{
    TForm::CreateWnd();
    // The window is never made narrower than 480 points nor lower than 400, nor larger than the
    // screen's work area can hold, frame and all: a stored size below that minimum on a smaller
    // screen (or at a larger scale) would be raised to it before the window is shown.
    if (QWidget* w = WidgetIfAllocated()) {
        QSize least(MainFormMinWidth, MainFormMinHeight);
        if (const QScreen* s = w->screen())
            least = least.boundedTo(s->availableGeometry().size() - FrameAllowance(w));
        w->setMinimumSize(least);
    }
}

void TQorQEForm::WndProc(TMessage& M)
{
    switch (M.Msg) {
        case WM_MOVE:
            TForm::WndProc(M);
            placeOnceFramed();
            // The manager framed the window again on its way back (its frame was unknown when the
            // place was asked for): asked for once more with the frame known.
            if (std::chrono::steady_clock::now() < restoreUntil_ && vol() && vol()->FullScreenActive != 1 &&
                GetWindowState() == wsNormal)
                restoreWindowBounds(true);
            return;
        case WM_SIZE: {
            // Back in the normal state from maximised or full screen: the person's normal place,
            // which a manager that never saw the window normal does not know.
            QWidget* w = WidgetIfAllocated();
            const bool whole = w && (w->isMaximized() || w->isFullScreen());
            const bool backToNormal = wholeScreen_ && !whole && M.WParam == SIZE_RESTORED;
            wholeScreen_ = whole;
            TForm::WndProc(M);
            placeOnceFramed();
            if (!vol() || vol()->FullScreenActive == 1 || M.WParam != SIZE_RESTORED) return;
            // A manager may send its own size of the normal window after its new state (fluxbox),
            // or leave full screen after the program did (icewm): the place is asked for again
            // then, for as long as the manager is on its way.
            const auto now = std::chrono::steady_clock::now();
            if (backToNormal || now < restoreUntil_) restoreWindowBounds(true);
            if (backToNormal) restoreUntil_ = now + std::chrono::seconds(1);
            return;
        }
        case WM_DROPFILES: {
            std::vector<std::string> names;
            const unsigned count = DragQueryFile(M.WParam, 0xFFFFFFFFu, nullptr);
            for (unsigned i = 0; i < count; ++i) {
                std::string name;
                if (DragQueryFile(M.WParam, i, &name)) names.push_back(name);
            }
            DragFinish(M.WParam);
            OpenDroppedFiles(names);
            return;
        }
        case WM_HOTKEY: BringToFront(); return;
        case CM_DIALOGKEY:
            // Enter on a row of the Messages list shows its message again and takes the caret
            // there, as choosing the row does; the list itself has no use for the key.
            if (M.WParam == VK_RETURN && results_ && GetActiveControl() == ResultsListView &&
                ResultsListView->GetItemIndex() >= 0) {
                ResultsListSelectItem(*results_, ResultsListView->GetItemIndex());
                M.Result = 1;
                return;
            }
            break;
        default: break;
    }
    TForm::WndProc(M);
}

// ---- splitter handlers ----------------------------------------------------------------------

void TQorQEForm::HorzSplit1Change(TObject*)
{
    if (intf() && HorzSplit1->GetProportion() != 1.0f && vol() && vol()->ResultsPaneHidden != 1 &&
        !placingResults_)
        intf()->HorzSplit1Position = HorzSplit1->GetHeight() - HorzSplit1->GetPosition();
}

// Room gained or lost above the editor and the results (a toolbar row shown or hidden) goes to
// the editor: the results pane keeps the height the person gave it, and a hidden one stays
// hidden. A squeeze that cannot keep that height does not replace the stored one.
void TQorQEForm::HorzSplit1Resize(TObject*)
{
    if (placingResults_ || !intf() || !vol()) return;
    placingResults_ = true;
    if (HorzSplit1->GetProportion() >= 1.0f || vol()->ResultsPaneHidden == 1) {
        if (HorzSplit1->GetPosition() != HorzSplit1->Extent()) HorzSplit1->SetProportion(1.0f);
    } else {
        HorzSplit1->SetPosition(HorzSplit1->GetHeight() - intf()->HorzSplit1Position);
    }
    placingResults_ = false;
}

void TQorQEForm::VertSplit1Change(TObject*)
{
    if (intf() && VertSplit1->GetSplitterWidth() != 0 && !placingResource_)
        intf()->ResourceSplitPosition = VertSplit1->GetPosition();
}

void TQorQEForm::HorzSplit2Change(TObject* Sender)
{
    interfaceclass* in = intf();
    if (!in) return;
    const bool second = ResourcePageControl->GetActivePage() == Shell2TabSheet;
    TSxSplitter* s = second ? HorzSplit22 : HorzSplit2;
    if (Sender != s || s->GetSplitterWidth() == 0 || placingResource_) return;
    (second ? in->ShellSplitPosition2 : in->ShellSplitPosition) = s->GetPosition();
}

void TQorQEForm::Panel20Resize(TObject*) { OpenCombo->SetWidth(std::max(50, Panel20->ClientWidth() - 2)); }

// ---- focus and application events -----------------------------------------------------------

void TQorQEForm::ZOVeduEnter(TObject* Sender)
{
    if (shuttingDown()) return;
    auto* view = dynamic_cast<TZOVedu*>(Sender);
    if (view && view != CurrentMemo) {
        CurrentMemo = view;
        // The other editor's tab control becomes the current one: its document is shown in
        // the caption, the status bar and the results pane.
        if (!(TabSwitching & 1)) SelectTab(GetCurrentTabControl(), -1, 0);
    }
    // The insert state too: nothing else fills its panel before the mode is first toggled.
    UpdateStatusBar(0x58, false, false);
}

void TQorQEForm::ZOVeduExit(TObject*) {}

void TQorQEForm::AppHint(TObject*) { StatusBar->SetPanelText(3, Application->Hint); }

int SetEditorHotKey(HWND Window, bool On)
{
    if (On)
        RegisterHotKey(Window, EditorHotKeyId, 0, VK_F2);
    else
        UnregisterHotKey(Window, EditorHotKeyId);
    return 1;
}

bool TQorQEForm::hotKeyWanted() const { return intf() && on(intf()->Flags40, interfaceclass::EnableHotKeys); }

void TQorQEForm::AppActivate(TObject*)
{
    if (shuttingDown()) return;
    CheckCurrentDocumentOnDisk(0);
    KeepInsertersInStep();
    // F2 is the editor's own key again while it is the active program.
    if (hotKeyWanted()) SetEditorHotKey(GetHandle(), false);
}

// While another program is the active one, F2 brings the editor back.
void TQorQEForm::AppDeactivate(TObject*)
{
    if (!shuttingDown() && hotKeyWanted()) SetEditorHotKey(GetHandle(), true);
}
void TQorQEForm::NoAction(TObject*) {}

// Open File of the editor's popup: the selected text, up to its first line break, names the
// file; a relative name is taken from the folder of the document it stands in.
void TQorQEForm::EditorPopupOpenFileClick(TObject*)
{
    if (shuttingDown() || !CurrentMemo || !CurrentMemo->GetSource()) return;
    TCustomMemoSource* source = CurrentMemo->GetSource();
    if (!source->CanCopy()) return;
    std::string path = MemoToUtf8(source->GetSelectionLine(0, true));
    if (path.empty()) return;
    fileinfoclass* document = GetCurrentDocument();
    if (document && document->HasDiskFile()) {
        const int PathSlashes = 2, PathBaseIsFile = 4;  // resolvePath flags
        int status = -1;
        const StrStore resolved =
            resolvePath(document->filename.getString(), path.c_str(), PathSlashes | PathBaseIsFile, &status);
        if (status == 0 && resolved.getStringLength() > 0) path = resolved.getString();
    }
    AddNewFileTab(nullptr, path.c_str(), 0);
}

TSimpleParser* TQorQEForm::CssSyntaxParser() { return CSSParser; }

void TQorQEForm::SuspendEditorDrawing(bool Suspend)
{
    if (QWidget* w = EditorSplitPanel->WidgetIfAllocated()) w->setUpdatesEnabled(!Suspend);
}

void TQorQEForm::focusCurrentMemo()
{
    if (CurrentMemo && CurrentMemo->CanFocus()) CurrentMemo->SetFocus();
}

// ---- View commands --------------------------------------------------------------------------

void TQorQEForm::toggleInterface(int Bit, int ApplyFlags)
{
    if (!intf()) return;
    intf()->Flags40 ^= Bit;
    ApplyInterfaceOptions(ApplyFlags);
}

void TQorQEForm::toggleInterface2(int Bit, int ApplyFlags)
{
    if (!intf()) return;
    intf()->Flags2V45 ^= Bit;
    ApplyInterfaceOptions(ApplyFlags);
}

void TQorQEForm::ViewGutterClick(TObject*) { toggleInterface(interfaceclass::Gutter, 4); }
void TQorQEForm::ViewLineNumbersClick(TObject*) { toggleInterface(interfaceclass::LineNumbers, 4); }
void TQorQEForm::ViewRightMarginClick(TObject*) { toggleInterface(interfaceclass::RightMargin, 4); }
void TQorQEForm::ViewLineSeparatorsClick(TObject*) { toggleInterface(interfaceclass::LineSeparators, 4); }
void TQorQEForm::ViewSymbolsButtonClick(TObject*) { toggleInterface2(interfaceclass::SpecialSymbols, 4); }
void TQorQEForm::ViewToolbarClick(TObject*) { toggleInterface(interfaceclass::MainToolbar, 0); }

void TQorQEForm::HideSpeedBarClick(TObject*)
{
    if (!intf()) return;
    intf()->Flags40 &= ~interfaceclass::MainToolbar;
    ApplyInterfaceOptions(0);
}

void TQorQEForm::ViewSmallToolbarClick(TObject*) { toggleInterface2(interfaceclass::SmallToolbar, 0); }

void TQorQEForm::EditorToolbarVisibleChanged(TObject*)
{
    if (!intf() || !vol() || vol()->LayoutReady != 1) return;
    const bool shown = EditorToolbar->GetVisible();
    if (shown == on(intf()->Flags40, interfaceclass::MainToolbar)) return;
    intf()->Flags40 ^= interfaceclass::MainToolbar;
    ApplyInterfaceOptions(0);
}

void TQorQEForm::EditorToolbarClose(TObject* Sender) { EditorToolbarVisibleChanged(Sender); }

void TQorQEForm::SmallToolbarVisibleChanged(TObject*)
{
    if (!intf() || !vol() || vol()->LayoutReady != 1) return;
    const bool shown = SmallToolbar->GetVisible();
    if (shown == on(intf()->Flags2V45, interfaceclass::SmallToolbar)) return;
    intf()->Flags2V45 ^= interfaceclass::SmallToolbar;
    ApplyInterfaceOptions(0);
}

void TQorQEForm::ViewStatusBarClick(TObject*) { toggleInterface(interfaceclass::StatusBar, 0); }

void TQorQEForm::HideStatusBarClick(TObject*)
{
    if (!intf()) return;
    intf()->Flags40 &= ~interfaceclass::StatusBar;
    ApplyInterfaceOptions(0);
}

void TQorQEForm::ViewResultsClick(TObject*) { toggleInterface(interfaceclass::ResultsWindow, 0); }

void TQorQEForm::HideResultsWindowClick(TObject*)
{
    if (!intf()) return;
    intf()->Flags40 &= ~interfaceclass::ResultsWindow;
    ApplyInterfaceOptions(0);
    focusCurrentMemo();
}

void TQorQEForm::ViewResourceClick(TObject*)
{
    toggleInterface(interfaceclass::ResourceWindow, 0);
    if (!FindFocusedControl()) focusCurrentMemo();
}

void TQorQEForm::ViewFullScreenClick(TObject*)
{
    toggleInterface(interfaceclass::FullScreen, 0);
    if (CurrentMemo && CurrentMemo->CanFocus()) SetActiveControl(CurrentMemo);
}

void TQorQEForm::ViewSplitViewClick(TObject*) { toggleInterface(interfaceclass::SplitView, 0); }
void TQorQEForm::ViewHorzSplitBtnClick(TObject*) { toggleInterface(interfaceclass::HorzSplit, 0); }
void TQorQEForm::ViewBrowserBtnClick(TObject*) { toggleInterface(interfaceclass::WebBrowser, 0); }
void TQorQEForm::WBHorzSplitBtnClick(TObject*) { toggleInterface2(interfaceclass::BrowserHorzSplit, 0); }
void TQorQEForm::ViewRefreshMainWindowClick(TObject*) { Repaint(); }

void TQorQEForm::MoveResourceToTopClick(TObject*)
{
    if (!intf()) return;
    intf()->Flags40 |= interfaceclass::ResourceWindowOnTop;
    ApplyInterfaceOptions(0);
}

void TQorQEForm::MoveResourceToLeftClick(TObject*)
{
    if (!intf()) return;
    intf()->Flags40 &= ~interfaceclass::ResourceWindowOnTop;
    ApplyInterfaceOptions(0);
}
