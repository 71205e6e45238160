// The folder-browse dialog: the component and its form.
#include "shell/sxfolderbrowse.h"

#include "platform/classes/sysutils.h"
#include "platform/classes/typinfo.h"
#include "platform/visual/placecontrol.h"
#include "shell/sxmodalform.h"
#include "shell/sxshconsts.h"

#include <QSizeGrip>
#include <QStyle>
#include <QWidget>

#include <algorithm>

// Runs a modal folder chooser and keeps its outcome. DoExecute makes the form, InitForm hands it
// the component's settings and events, and after the modal loop SaveFormSettings takes back the
// size, the window state and, on OK, the chosen folder. The form translates its options into those
// of the shell tree and lays out its controls again when its size or options change. Filling the
// tree is held back from CreateWnd until DoShow, so options and folders have to be set before the
// form is shown. A non-null dialogForm_ marks a running dialog.
QOR_IMPLEMENT_CLASS(TSxFrmFolderBrowseDlg, TForm, "FSxFolderBrowseDlg") {}
QOR_IMPLEMENT_CLASS(TSxCustomFolderBrowseDlg, TSxDialog, "FSxFolderBrowseDlg") {}
QOR_IMPLEMENT_CLASS(TSxFolderBrowseDlg, TSxCustomFolderBrowseDlg, "FSxFolderBrowseDlg")
{
    // The default has to stay equal to the initial value of the Options field; both use the same
    // constant.
    b.Int("Options", &TSxFolderBrowseDlg::Options, &TSxFolderBrowseDlg::Options).Default(SxFolderBrowseDefaultOptions);
}

namespace {
constexpr int DesignedWidth = 358, DesignedHeight = 313;
// Applied to the widget in CreateWnd and also used as a lower limit for the first client size in
// the constructor.
constexpr int MinTrackWidth = 366, MinTrackHeight = 340;
constexpr int GripSize = 13;

std::string formNotActive() { return "TSxFolderBrowseDlg form not active"; }
}  // namespace

// ---- the form ----------------------------------------------------------------------------------

TSxFrmFolderBrowseDlg::TSxFrmFolderBrowseDlg(TComponent* AOwner) : TForm(AOwner)
{
    SetName("SxFrmFolderBrowseDlg");
    Position = poScreenCenter;
    BorderIcons = biSystemMenu | biMaximize;
    // The larger of the designed and the minimum size wins: max(358, 366) gives 366 and max(313,
    // 340) gives 340, so the form starts at its minimum and not below it.
    SetClientWidth(std::max(DesignedWidth, MinTrackWidth));
    SetClientHeight(std::max(DesignedHeight, MinTrackHeight));

    StatusTxt = PlaceControl<TSxFrame>(this, this, "StatusTxt", 8, 8, 281, 17);
    StatusTxt->SetFrameStyle(ptfsNone);
    StatusTxt->SetAlignment(taLeftJustify);
    StatusTxt->SetFrameSpace(0);
    CreateNewFolderBtn = PlaceControl<TSpeedButton>(this, this, "CreateNewFolderBtn", 295, 3, 23, 22);
    DeleteFolderBtn = PlaceControl<TSpeedButton>(this, this, "DeleteFolderBtn", 325, 3, 23, 22);
    SxSetButtonGlyph(CreateNewFolderBtn, "folder-new-symbolic", QStyle::SP_FileDialogNewFolder);
    SxSetButtonGlyph(DeleteFolderBtn, "edit-delete-symbolic", QStyle::SP_TrashIcon);
    SxShellTree1 = PlaceControl<TSxShellTree>(this, this, "SxShellTree1", 8, 28, 341, 245);
    // Auto-fill, design-interactive and dynamic refresh have no dialog option and stay as set
    // here; SetOptions later overwrites the virtual-folder and context-menu bits.
    SxShellTree1->SetOptions(SxTreeOption(ptstoAutoFill) | SxTreeOption(ptstoVirtualFolders) |
                             SxTreeOption(ptstoDesignInteractive) | SxTreeOption(ptstoContextMenus) |
                             SxTreeOption(ptstoDynamicRefresh));
    SxShellTree1->DragMode = dmAutomatic;
    SxShellTree1->SetIndent(19);
    // The tree shows its root.
    SxShellTree1->ShowRoot = true;

    ButtonPanel = PlaceControl<TPanel>(this, this, "ButtonPanel", 0, DesignedHeight - 35, DesignedWidth, 35);
    ButtonPanel->SetAlign(alBottom);
    ButtonPanel->BevelOuter = bvNone;
    ButtonPanel->SetCaption("");
    OkBtn = PlaceControl<TButton>(this, ButtonPanel, "OkBtn", 196, 4, 75, 25);
    OkBtn->SetCaption(SxLoadStr("OK"));
    OkBtn->Default = true;
    // A modal result on the button ends ShowModal by itself, so OK and Cancel need no click
    // handler. DoExecute compares the result with mrOk.
    OkBtn->ModalResult = mrOk;
    CancelBtn = PlaceControl<TButton>(this, ButtonPanel, "CancelBtn", 275, 4, 75, 25);
    CancelBtn->SetCaption(SxLoadStr("Cancel"));
    CancelBtn->Cancel = true;
    CancelBtn->ModalResult = mrCancel;
    CreateBtn = PlaceControl<TButton>(this, ButtonPanel, "CreateBtn", 8, 4, 75, 25);
    CreateBtn->SetCaption(SxLoadStr("&Create..."));
    DeleteBtn = PlaceControl<TButton>(this, ButtonPanel, "DeleteBtn", 87, 4, 75, 25);
    DeleteBtn->SetCaption(SxLoadStr("&Delete..."));
    SetActiveControl(SxShellTree1);

    // Each speed button shares its handler with the panel button of the same purpose, so both ways
    // act alike whichever of them the options show.
    CreateBtn->OnClick = TNotifyEvent(this, &TSxFrmFolderBrowseDlg::createClick);
    CreateNewFolderBtn->OnClick = TNotifyEvent(this, &TSxFrmFolderBrowseDlg::createClick);
    DeleteBtn->OnClick = TNotifyEvent(this, &TSxFrmFolderBrowseDlg::deleteClick);
    DeleteFolderBtn->OnClick = TNotifyEvent(this, &TSxFrmFolderBrowseDlg::deleteClick);
    SxShellTree1->OnChange = TSxTvNodeEvent(this, &TSxFrmFolderBrowseDlg::treeChange);
    // Comes last because the layout reads all the controls made above.
    placeControls();
}

// The tree belongs to the form and is freed after this body, when the form's own part is already
// gone. Without the reset a selection change during that teardown would call treeChange on a dead
// object.
TSxFrmFolderBrowseDlg::~TSxFrmFolderBrowseDlg() { SxShellTree1->OnChange = nullptr; }

void TSxFrmFolderBrowseDlg::SetOptions(TSxFolderBrowseDlgOptions Options)
{
    options_ = Options;
    auto has = [Options](TSxFolderBrowseDlgOption O) { return (Options & SxBrowseOption(O)) != 0; };
    // Starts from the tree's present options so that bits without a dialog counterpart survive.
    // With the default set 706 the virtual-folder bit from the constructor is cleared, context
    // menus and hidden folders are on, the speed buttons show and the panel's Create and Delete do
    // not.
    TSxShellTreeOptions to = SxShellTree1->GetOptions();
    auto set = [&to](TSxShellTreeOption O, bool On) {
        to = On ? (to | SxTreeOption(O)) : (to & ~SxTreeOption(O));
    };
    set(ptstoOleDrag, has(ptfbOleDrag));
    set(ptstoOleDrop, has(ptfbOleDrop));
    set(ptstoIncludeNonFolders, has(ptfbIncludeNonFolders));
    set(ptstoVirtualFolders, has(ptfbVirtualFolders));
    set(ptstoContextMenus, has(ptfbContextMenus));
    set(ptstoShowHidden, has(ptfbShowHidden));
    SxShellTree1->SetOptions(to);
    CreateBtn->SetVisible(has(ptfbCreateDeleteButtons));
    DeleteBtn->SetVisible(has(ptfbCreateDeleteButtons));
    CreateNewFolderBtn->SetVisible(has(ptfbCreateFolderIcon));
    DeleteFolderBtn->SetVisible(has(ptfbDeleteFolderIcon));
    SxShellTree1->ReadOnly = has(ptfbReadOnly);
    // Hidden buttons give up their space and OK and Cancel change sides, so a change of options
    // needs a new layout.
    placeControls();
}

void TSxFrmFolderBrowseDlg::CreateWnd()
{
    // The tree must not fill before the options and folders are set.
    autoFill_ = SxShellTree1->HasOption(ptstoAutoFill);
    // Switched off before the inherited call creates the window; DoShow switches it on again from
    // autoFill_.
    SxShellTree1->SetOptions(SxShellTree1->GetOptions() & ~SxTreeOption(ptstoAutoFill));
    TForm::CreateWnd();
    Widget()->setMinimumSize(MinTrackWidth, MinTrackHeight);
    // Qt deletes the grip with its parent widget, so no pointer is kept; placeControls finds it by
    // its object name.
    auto* grip = new QSizeGrip(Widget());
    grip->setObjectName("SizeGrip");
    grip->resize(GripSize, GripSize);
    grip->show();
    placeControls();
}

void TSxFrmFolderBrowseDlg::DoShow()
{
    TForm::DoShow();
    GetFont()->SetName("MS Sans Serif");
    if (autoFill_) {
        SxShellTree1->SetOptions(SxShellTree1->GetOptions() | SxTreeOption(ptstoAutoFill));
        // Read before FillItems and set again after it, so the folder chosen through InitForm is
        // still the selected one once the nodes have been built.
        const PItemIDList selected = SxShellTree1->GetSelectedFolder()->GetIdList();
        SxShellTree1->FillItems();
        SxShellTree1->DoSetSelectedIdList(selected);
    }
    DoTranslation();
    if (OnFormShow) OnFormShow(this);
}

void TSxFrmFolderBrowseDlg::DoHide()
{
    TForm::DoHide();
    if (OnFormClose) OnFormClose(this);
}

void TSxFrmFolderBrowseDlg::DoTranslation()
{
    OkBtn->SetCaption(SxLoadStr("OK"));
    CancelBtn->SetCaption(SxLoadStr("Cancel"));
    CreateNewFolderBtn->SetHint(SxLoadStr("Create Folder") + "|" + SxLoadStr("Creates a new, empty folder."));
    DeleteFolderBtn->SetHint(SxLoadStr("Delete") + "|" + SxLoadStr("Deletes the selected items."));
    // Only an empty caption is replaced; a title given by InitForm stays.
    if (GetCaption().empty()) SetCaption(SxLoadStr("Browse for Folder"));
}

TRect TSxFrmFolderBrowseDlg::NormalBounds() const
{
    // For a maximized or minimized window Qt's normal geometry is taken, so the size remembered
    // for the next run is the restored one and not that of the whole screen. Without a widget, or
    // with no valid normal geometry, the control's own bounds serve.
    QWidget* w = WidgetIfAllocated();
    if (w && (w->isMaximized() || w->isMinimized()) && w->normalGeometry().isValid()) {
        const QRect g = w->normalGeometry();
        return Bounds(g.x(), g.y(), g.width(), g.height());
    }
    return BoundsRect();
}

void TSxFrmFolderBrowseDlg::treeChange(TObject*, TSxTreeNode* Node)
{
    TSxShTreeData* d = TSxCustomShellTree::GetDataFromNode(Node);
    // A node without data leaves the buttons as they were and raises no event.
    if (!d) return;
    const bool hasPath = !d->GetPathName().empty();
    CreateBtn->SetEnabled(hasPath);
    CreateNewFolderBtn->SetEnabled(hasPath);
    // The first node is the root of the tree, which may get new subfolders but may not be deleted
    // from here.
    const bool deletable = hasPath && Node != SxShellTree1->GetFirstNode();
    DeleteBtn->SetEnabled(deletable);
    DeleteFolderBtn->SetEnabled(deletable);
    // The sender is the form, not the component, even when the handler came from the component
    // through InitForm.
    if (OnSelChange) OnSelChange(this, d->GetAbsPidl());
}

void TSxFrmFolderBrowseDlg::createClick(TObject*) { SxShellTree1->CreateNewFolder(); }

void TSxFrmFolderBrowseDlg::deleteClick(TObject*)
{
    TSxShTreeData* d = SxShellTree1->GetSelectedItem();
    // Tests again what treeChange uses to disable the buttons, because treeChange skips nodes
    // without data and so the enabled state alone does not prove that the selection can be
    // deleted.
    if (!d || d->GetPathName().empty() || SxShellTree1->GetSelected() == SxShellTree1->GetFirstNode()) return;
    SxShellTree1->DoCommandForNode(SxShellTree1->GetSelected(), "delete");
    SxShellTree1->RefreshNodes();
}

void TSxFrmFolderBrowseDlg::Resize()
{
    TForm::Resize();
    placeControls();
}

void TSxFrmFolderBrowseDlg::placeControls()
{
    // Resize can arrive while the constructor is still building; the fields start as null, which
    // ends the call here.
    if (!ButtonPanel || !OkBtn) return;
    const int cw = ClientWidth(), ch = ClientHeight();
    // Works from right to left, so a hidden speed button leaves no gap. At a client width of 366,
    // right starts at 350, Delete goes to 327, Create to 296, and right ends at 292, which leaves
    // the status text 292 - 8 = 284 pixels.
    int right = cw - 16;
    if (DeleteFolderBtn->GetVisible()) {
        DeleteFolderBtn->SetLeft(right - DeleteFolderBtn->GetWidth());
        right = DeleteFolderBtn->GetLeft() - 8;
    }
    if (CreateNewFolderBtn->GetVisible()) {
        CreateNewFolderBtn->SetLeft(right - CreateNewFolderBtn->GetWidth());
        right = CreateNewFolderBtn->GetLeft() - 4;
    }
    StatusTxt->SetWidth(std::max(0, std::min(cw - 24, right - StatusTxt->GetLeft())));
    const int treeTop = StatusTxt->GetTop() + StatusTxt->GetHeight() + 8;
    // With a status height of 17 the tree starts at 8 + 17 + 8 = 33. A client height of 340 and a
    // panel of 35 then give 340 - 35 - 8 - 33 = 264 pixels; very small windows are held at zero.
    SxShellTree1->SetBounds(8, treeTop, std::max(0, cw - 24),
                            std::max(0, ch - ButtonPanel->GetHeight() - 8 - treeTop));
    // With Create and Delete shown, OK and Cancel move to the left edge and the other two take the
    // right. On a panel 366 wide Delete lands at 275 and Create at 196, the places Cancel and OK
    // have otherwise.
    if (options_ & SxBrowseOption(ptfbCreateDeleteButtons)) {
        OkBtn->SetLeft(SxShellTree1->GetLeft());
        CancelBtn->SetLeft(OkBtn->GetLeft() + OkBtn->GetWidth() + 4);
        DeleteBtn->SetLeft(ButtonPanel->ClientWidth() - 16 - DeleteBtn->GetWidth());
        CreateBtn->SetLeft(DeleteBtn->GetLeft() - 4 - CreateBtn->GetWidth());
    } else {
        CancelBtn->SetLeft(ButtonPanel->ClientWidth() - 16 - CancelBtn->GetWidth());
        OkBtn->SetLeft(CancelBtn->GetLeft() - 4 - OkBtn->GetWidth());
    }
    if (QWidget* w = WidgetIfAllocated())
        if (auto* grip = w->findChild<QSizeGrip*>("SizeGrip", Qt::FindDirectChildrenOnly)) {
            grip->move(cw - GripSize, ch - GripSize);
            // The grip lies over the button panel's corner and has to be on top to receive the
            // mouse.
            grip->raise();
        }
}

// ---- the component -------------------------------------------------------------------------------

TSxCustomFolderBrowseDlg::TSxCustomFolderBrowseDlg(TComponent* AOwner)
    : TSxDialog(AOwner),
      baseFolder_(std::make_unique<TSxShellLocator>()),
      selectedFolder_(std::make_unique<TSxShellLocator>())
{
}

TSxCustomFolderBrowseDlg::~TSxCustomFolderBrowseDlg() = default;

void TSxCustomFolderBrowseDlg::SetStatus(const std::string& Value)
{
    // Stored in any case, so a text set before the run reaches the form through InitForm.
    status_ = Value;
    if (dialogForm_) dialogForm_->SetStatus(Value);
}

bool TSxCustomFolderBrowseDlg::GetOkEnabled() const
{
    if (!dialogForm_) throw Exception(formNotActive());
    return dialogForm_->GetOkEnabled();
}

void TSxCustomFolderBrowseDlg::SetOkEnabled(bool Value)
{
    if (!dialogForm_) throw Exception(formNotActive());
    dialogForm_->SetOkEnabled(Value);
}

TSxFrmFolderBrowseDlg* TSxCustomFolderBrowseDlg::CreateForm() { return new TSxFrmFolderBrowseDlg(Application); }

bool TSxCustomFolderBrowseDlg::DoExecute()
{
    // One component runs one form at a time; a second call from a handler of the running dialog
    // ends here.
    if (dialogForm_) throw Exception("TSxFolderBrowseDlg form already active");
    TSxModalFormRun<TSxFrmFolderBrowseDlg> run(dialogForm_);
    run.Form = CreateForm();
    InitForm(run.Form);
    // Set after InitForm and before DoInitialized, so the component's OK state can be used from
    // DoInitialized on, but not from an InitForm override.
    dialogForm_ = run.Form;
    DoInitialized();
    run.RestoreCursor();
    const bool result = run.Form->ShowModal() == mrOk;
    // Runs after Cancel too, so size and window state are kept either way.
    SaveFormSettings(run.Form);
    return result;
}

void TSxCustomFolderBrowseDlg::InitForm(TSxFrmFolderBrowseDlg* Form)
{
    Form->OnSelChange = OnSelChange;
    Form->SxShellTree1->OnAddItem = OnAddItem;
    Form->SxShellTree1->OnCustomDrawSh = OnTvCustomDrawSh;
    Form->SxShellTree1->OnCustomDrawShEx = OnTvCustomDrawShEx;
    Form->OnFormShow = OnFormShow;
    Form->OnFormClose = OnFormClose;
    Form->SetStatus(status_);
    // Zero means no remembered size, and the form keeps the one from its constructor.
    if (FormWidth > 0) Form->SetWidth(FormWidth);
    if (FormHeight > 0) Form->SetHeight(FormHeight);
    Form->SetWindowState(FormWindowState);
    // Options go in before the folders, so the tree already knows what to include when it gets its
    // base and selection.
    Form->SetOptions(Options);
    Form->SetCaption(Title.empty() ? SxLoadStr("Browse for Folder") : Title);
    Form->SxShellTree1->SetBaseFolder(baseFolder_.get());
    Form->SxShellTree1->SetSelectedFolder(selectedFolder_.get());
}

void TSxCustomFolderBrowseDlg::SaveFormSettings(TSxFrmFolderBrowseDlg* Form)
{
    const TRect r = Form->NormalBounds();
    FormWidth = r.Width();
    FormHeight = r.Height();
    FormWindowState = Form->GetWindowState();
    // After Cancel, or when the selected item has no data, the earlier folder stays.
    if (Form->GetModalResult() == mrOk)
        if (TSxShTreeData* d = Form->SxShellTree1->GetSelectedItem()) selectedFolder_->SetIdList(d->GetAbsPidl());
}
