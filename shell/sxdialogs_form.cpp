// The open and save form: its controls, showing, the tree, the file types, the list's
// selection, the keys, the commands and the layout.
#include "shell/sxdialogs.h"

#include "platform/classes/sysutils.h"
#include "platform/classes/typinfo.h"
#include "platform/controltext.h"
#include "platform/visual/keys.h"
#include "platform/visual/placecontrol.h"
#include "shell/sxshconsts.h"

#include <QApplication>
#include <QIcon>
#include <QPainter>
#include <QSizeGrip>
#include <QStyle>
#include <QWidget>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <map>
#include <string>
#include <unordered_set>

// Builds and runs the form of the open and save dialogs: the constructor creates the controls and
// wires their events, and DoShow settles the starting folder and then turns shown_ on. The combo,
// the list and the optional tree are kept on one folder; ShowTree changes how they are linked, and
// listFolderChanged brings the combo after the list. Picks in the list and typing in the edit meet
// in the file name edit, with nameSource_ noting which of the two spoke last. Until shown_ is set,
// folder, selection and type changes raise no outer events, so filter, options and folder belong
// before the show. The layout is worked out again by placeControls after each step that changes a
// size.
QOR_IMPLEMENT_CLASS(TSxFrmOpenDlg, TForm, "FSxOpenDlg") {}

namespace {
// Designed client size and the smallest the form may be made.
constexpr int DesignedWidth = 451, DesignedHeight = 265;
// Both are larger than the designed client size (459 against 451, 274 against 265), so the maximum
// taken in the constructor starts the form at 459 by 274.
constexpr int MinTrackWidth = 459, MinTrackHeight = 274;
constexpr int GripSize = 13;
// Where the tree pane goes when it is shown the first time.
constexpr int FirstTreePosition = 200;

// The folder combo, with the choice of an entry reachable from the form's F4.
class SxDlgShellCombo : public TSxShellCombo {
public:
    using TSxShellCombo::TSxShellCombo;
    void ChooseHighlighted() { SelEndOk(); }
};

// Makes an item with Owner as its owner and hangs it under Parent, which may be the menu's root or
// another item. The tag matters for the view items alone, where viewStyleClick reads it as the
// view style.
TMenuItem* menuItem(TComponent* Owner, TMenuItem* Parent, const char* Name, const std::string& Caption, int Tag = 0)
{
    auto* m = new TMenuItem(Owner);
    m->SetName(Name);
    m->SetCaption(Caption);
    m->SetTag(Tag);
    Parent->Add(m);
    return m;
}

}  // namespace

// A 16-pixel glyph from the desktop's icon theme (else the style's own), on the button face;
// drawn once per name for the run, as every dialog shows the same ones.
void SxSetButtonGlyph(TSpeedButton* Button, const char* IconName, int StandardPixmap)
{
    // The key is the icon name alone, so the fallback pixmap and the button face colour of the
    // first call for a name hold for later calls too.
    static std::map<std::string, QImage> drawn;
    auto it = drawn.find(IconName);
    if (it == drawn.end()) {
        // A TColor keeps red in its lowest byte and blue in its third, the reverse of the usual
        // RGB order, hence the shifts: 0x00F0E0D0 gives red D0, green E0 and blue F0.
        const TColor face = ColorToRGB(clBtnFace);
        // RGB32 carries no transparency, so the image is filled with the button face first and the
        // clear parts of an icon show that colour.
        QImage img(16, 16, QImage::Format_RGB32);
        img.fill(QColor(face & 0xFF, (face >> 8) & 0xFF, (face >> 16) & 0xFF));
        // Without a desktop the names are looked up in the theme the program installs with.
        if (QIcon::themeName().isEmpty() || QIcon::themeName() == "hicolor") {
            // These calls set the icon theme for the whole program, not just for this glyph.
            QIcon::setFallbackThemeName("Adwaita");
            QIcon::setThemeName("Adwaita");
        }
        QIcon icon = QIcon::fromTheme(IconName);
        if (icon.isNull() && QApplication::style())
            icon = QApplication::style()->standardIcon(QStyle::StandardPixmap(StandardPixmap));
        QPainter p(&img);
        if (!icon.isNull()) {
            icon.paint(&p, QRect(0, 0, 16, 16));
        } else {
            // Without a theme: a plain mark, so the button is not blank.
            p.setPen(Qt::black);
            // With the one-pixel pen this covers pixels 3 to 12 both ways, which leaves three
            // clear pixels on each side of the 16.
            p.drawRect(3, 3, 9, 9);
        }
        // The painter has to let go of the image before it is copied into the map.
        p.end();
        it = drawn.emplace(IconName, img).first;
    }
    Button->GetGlyph()->SetImage(it->second);
}

TSxFrmOpenDlg::TSxFrmOpenDlg(TComponent* AOwner) : TForm(AOwner), files_(std::make_unique<TStringList>())
{
    SetName("SxFrmOpenDlg");
    SetCaption(SxLoadStr("Open"));
    Position = poScreenCenter;
    // Lets the form's KeyDown see keys before the focused control does, so F4, F5 and F12 work
    // wherever the focus is.
    KeyPreview = true;
    SetClientWidth(std::max(DesignedWidth, MinTrackWidth));
    SetClientHeight(std::max(DesignedHeight, MinTrackHeight));

    LvPopup = new TPopupMenu(this);
    LvPopup->SetName("LvPopup");

    LookInTxt = PlaceControl<TLabel>(this, this, "LookInTxt", 8, 8, 49, 13);
    LookInTxt->SetCaption(SxLoadStr("Look &in:"));
    SxShellCombo1 = PlaceControl<SxDlgShellCombo>(this, this, "SxShellCombo1", 72, 4, 193, 22);
    SxShellCombo1->Options = SxComboOption(ptscoAutofill);
    SxShellCombo1->DropDownCount = 16;
    LookInTxt->FocusControl = SxShellCombo1;

    UpOneLevelBtn = PlaceControl<TSpeedButton>(this, this, "UpOneLevelBtn", 272, 4, 23, 22);
    ShowDesktopBtn = PlaceControl<TSpeedButton>(this, this, "ShowDesktopBtn", 304, 4, 23, 22);
    ShowDesktopBtn->SetHint(SxLoadStr("Show Desktop"));
    CreateNewFolderBtn = PlaceControl<TSpeedButton>(this, this, "CreateNewFolderBtn", 336, 4, 23, 22);
    ShowTreeBtn = PlaceControl<TSpeedButton>(this, this, "ShowTreeBtn", 368, 4, 23, 22);
    ShowTreeBtn->GroupIndex = 2;
    // Being allowed up makes a group of one button a toggle; showTreeClick reads the state the
    // click has left. The list and details buttons share group 1 without this, so one of them
    // stays down.
    ShowTreeBtn->AllowAllUp = true;
    ListBtn = PlaceControl<TSpeedButton>(this, this, "ListBtn", 400, 4, 23, 22);
    ListBtn->GroupIndex = 1;
    // The tags of the two view buttons are view style numbers, the same ones the menu items List
    // and Details carry, so one handler serves both.
    ListBtn->SetTag(2);
    DetailsBtn = PlaceControl<TSpeedButton>(this, this, "DetailsBtn", 423, 4, 23, 22);
    DetailsBtn->GroupIndex = 1;
    DetailsBtn->SetTag(3);
    ListBtn->SetDown(true);
    SxSetButtonGlyph(UpOneLevelBtn, "go-up-symbolic", QStyle::SP_FileDialogToParent);
    SxSetButtonGlyph(ShowDesktopBtn, "user-desktop", QStyle::SP_DesktopIcon);
    SxSetButtonGlyph(CreateNewFolderBtn, "folder-new-symbolic", QStyle::SP_FileDialogNewFolder);
    SxSetButtonGlyph(ShowTreeBtn, "sidebar-show-symbolic", QStyle::SP_FileDialogContentsView);
    SxSetButtonGlyph(ListBtn, "view-grid-symbolic", QStyle::SP_FileDialogListView);
    SxSetButtonGlyph(DetailsBtn, "view-list-symbolic", QStyle::SP_FileDialogDetailedView);

    // The height is a starting value; DoShow fits it to the lowest control that is visible.
    Panel1 = PlaceControl<TPanel>(this, this, "Panel1", 0, DesignedHeight - 84, DesignedWidth, 84);
    Panel1->SetAlign(alBottom);
    Panel1->BevelOuter = bvNone;
    Panel1->SetCaption("");

    // The size here is provisional too: placeControls stretches the container between the combo
    // and Panel1.
    SplitterContainer =
        PlaceControl<TSxGroup>(this, this, "SplitterContainer", 4, 30, DesignedWidth - 8, 147);
    SplitterContainer->SetFrameStyle(ptfsNone);
    SxSplitter1 =
        PlaceControl<TSxSplitter>(this, SplitterContainer, "SxSplitter1", 0, 0, DesignedWidth - 8, 147);
    SxSplitter1->SetAlign(alClient);
    SxSplitter1->SetSplitterWidth(5);
    SxSplitter1->SetPaneMinSize(0, 4);
    SxSplitter1->SetPaneMinSize(1, 60);
    SxSplitter1->SetPosition(141);

    SxShellTree1 = PlaceControl<TSxShellTree>(this, SxSplitter1->GetPane(0), "SxShellTree1", 0, 0, 100, 100);
    SxShellTree1->SetAlign(alClient);
    // SetOptions starts from the options the tree holds and changes just its own bits, so the ones
    // given here last for the life of the form. The same goes for the list below.
    SxShellTree1->SetOptions(SxTreeOption(ptstoAutoFill) | SxTreeOption(ptstoDefaultKeyHandling) |
                             SxTreeOption(ptstoContextMenus) | SxTreeOption(ptstoDynamicRefresh));
    SxShellTree1->ShowRoot = false;
    SxShellTree1->SetIndent(19);
    SxShellTree1->DragMode = dmAutomatic;

    SxShellList1 = PlaceControl<TSxShellList>(this, SxSplitter1->GetPane(1), "SxShellList1", 0, 0, 100, 100);
    SxShellList1->SetAlign(alClient);
    SxShellList1->SetOptions(SxListOption(ptsloAutoFill) | SxListOption(ptsloDefaultKeyHandling) |
                             SxListOption(ptsloContextMenus) | SxListOption(ptsloDynamicRefresh));
    SxShellList1->SetViewStyle(vsList);
    SxShellList1->SetPopupMenu(LvPopup);
    // Without a tree the combo is linked straight to the list. ShowTree puts the tree between the
    // two and takes it out again.
    SxShellCombo1->SetShellList(SxShellList1);

    FileNameTxt = PlaceControl<TLabel>(Panel1, Panel1, "FileNameTxt", 8, 10, 56, 13);
    FileNameTxt->SetCaption(SxLoadStr("File &name:"));
    FilesOfTypeTxt = PlaceControl<TLabel>(Panel1, Panel1, "FilesOfTypeTxt", 8, 38, 70, 13);
    FilesOfTypeTxt->SetCaption(SxLoadStr("Files of &type:"));
    FileNameEdt = PlaceControl<TEdit>(this, Panel1, "FileNameEdt", 88, 6, 277, 21);
    FileNameEdt->AutoSelect = true;
    FileNameTxt->FocusControl = FileNameEdt;
    // Shares the place of FileNameEdt and stays hidden and out of the tab order; the layout code
    // moves the two alike, so they keep matching bounds.
    FileNameCbx = PlaceControl<TComboBox>(this, Panel1, "FileNameCbx", 88, 6, 277, 21);
    FileNameCbx->SetVisible(false);
    FileNameCbx->SetTabStop(false);
    FileTypesCbx = PlaceControl<TSxCombobox>(this, Panel1, "FileTypesCbx", 88, 34, 277, 21);
    // Text cannot be typed into this style, so what it shows is an entry from SetFilter, whose
    // index also finds the mask in masks_.
    FileTypesCbx->Style = csDropDownList;
    FileTypesCbx->ExtendedUI = true;
    FilesOfTypeTxt->FocusControl = FileTypesCbx;
    OpenBtn = PlaceControl<TButton>(this, Panel1, "OpenBtn", 372, 4, 75, 23);
    OpenBtn->SetCaption(SxLoadStr("&Open"));
    OpenBtn->Default = true;
    // Pressing the button ends the modal run with mrOk, the same result listDblClickOpen sets.
    OpenBtn->ModalResult = mrOk;
    CancelBtn = PlaceControl<TButton>(this, Panel1, "CancelBtn", 372, 32, 75, 23);
    CancelBtn->SetCaption(SxLoadStr("Cancel"));
    CancelBtn->Cancel = true;
    CancelBtn->ModalResult = mrCancel;
    ReadOnlyChk = PlaceControl<TCheckBox>(this, Panel1, "ReadOnlyChk", 88, 60, 180, 17);
    ReadOnlyChk->SetCaption(SxLoadStr("Open as &read-only"));
    HelpBtn = PlaceControl<TButton>(this, Panel1, "HelpBtn", 372, 60, 75, 23);
    HelpBtn->SetCaption(SxLoadStr("&Help"));
    HelpBtn->SetVisible(false);
    SetActiveControl(FileNameEdt);

    // The last argument of the four items under View is the view style, 0 to 3, that
    // viewStyleClick applies.
    View1Mitm = menuItem(this, LvPopup->GetItems(), "View1Mitm", SxLoadStr("&View"));
    LargeIcons1Mitm = menuItem(this, View1Mitm, "LargeIcons1Mitm", SxLoadStr("Lar&ge Icons"), 0);
    Smallicons1MItm = menuItem(this, View1Mitm, "Smallicons1MItm", SxLoadStr("S&mall Icons"), 1);
    List1Mitm = menuItem(this, View1Mitm, "List1Mitm", SxLoadStr("&List"), 2);
    Details1Mitm = menuItem(this, View1Mitm, "Details1Mitm", SxLoadStr("&Details"), 3);
    for (TMenuItem* m : {LargeIcons1Mitm, Smallicons1MItm, List1Mitm, Details1Mitm}) {
        m->RadioItem = true;
        m->OnClick = TNotifyEvent(this, &TSxFrmOpenDlg::viewStyleClick);
    }
    // The two icon styles are listed but cannot be picked, which leaves the menu with the same two
    // choices as the buttons.
    LargeIcons1Mitm->Enabled = false;
    Smallicons1MItm->Enabled = false;
    List1Mitm->Checked = true;
    menuItem(this, LvPopup->GetItems(), "N1", "-");
    Paste1Mitm = menuItem(this, LvPopup->GetItems(), "Paste1Mitm", SxLoadStr("&Paste"));
    menuItem(this, LvPopup->GetItems(), "N2", "-");
    New1Mitm = menuItem(this, LvPopup->GetItems(), "New1Mitm", SxLoadStr("Ne&w"));
    Folder1Mitm = menuItem(this, New1Mitm, "Folder1Mitm", SxLoadStr("&Folder"));
    menuItem(this, LvPopup->GetItems(), "N3", "-");
    Properties1Mitm = menuItem(this, LvPopup->GetItems(), "Properties1Mitm", SxLoadStr("P&roperties"));
    Paste1Mitm->OnClick = TNotifyEvent(this, &TSxFrmOpenDlg::pasteClick);
    Properties1Mitm->OnClick = TNotifyEvent(this, &TSxFrmOpenDlg::propertiesClick);
    Folder1Mitm->OnClick = TNotifyEvent(this, &TSxFrmOpenDlg::newFolderClick);

    UpOneLevelBtn->OnClick = TNotifyEvent(this, &TSxFrmOpenDlg::upOneLevelClick);
    ShowDesktopBtn->OnClick = TNotifyEvent(this, &TSxFrmOpenDlg::showDesktopClick);
    CreateNewFolderBtn->OnClick = TNotifyEvent(this, &TSxFrmOpenDlg::newFolderClick);
    ShowTreeBtn->OnClick = TNotifyEvent(this, &TSxFrmOpenDlg::showTreeClick);
    ListBtn->OnClick = TNotifyEvent(this, &TSxFrmOpenDlg::viewStyleClick);
    DetailsBtn->OnClick = TNotifyEvent(this, &TSxFrmOpenDlg::viewStyleClick);
    HelpBtn->OnClick = TNotifyEvent(this, &TSxFrmOpenDlg::helpClick);
    ReadOnlyChk->OnClick = TNotifyEvent(this, &TSxFrmOpenDlg::readOnlyClick);
    FileNameEdt->OnChange = TNotifyEvent(this, &TSxFrmOpenDlg::editChange);
    FileTypesCbx->OnSelEndOk = TNotifyEvent(this, &TSxFrmOpenDlg::fileTypeChosen);
    SxShellList1->OnChange = TSxLvItemEvent(this, &TSxFrmOpenDlg::listChange);
    SxShellList1->OnFolderChanged = TNotifyEvent(this, &TSxFrmOpenDlg::listFolderChanged);
    SxShellList1->OnDblClickOpen = TSxShDblClickOpenEvent(this, &TSxFrmOpenDlg::listDblClickOpen);
    SxShellTree1->OnChange = TSxTvNodeEvent(this, &TSxFrmOpenDlg::treeChange);

    // The tree starts detached and its pane closed; ShowTree opens it.
    SxSplitter1->SetPaneMinSize(0, -SxSplitter1->GetSplitterWidth());
    // With a splitter 5 wide this is -5, which puts the pane and the bar itself out of sight. The
    // negative minimum has to be set first, as the splitter would otherwise hold the pane at its
    // minimum. ShowTree takes a negative position as the sign of a closed pane.
    SxSplitter1->SetPosition(-SxSplitter1->GetSplitterWidth());
    placeControls();
}

TSxFrmOpenDlg::~TSxFrmOpenDlg()
{
    // The controls call back into the form while they go.
    SxShellList1->OnChange = nullptr;
    SxShellList1->OnFolderChanged = nullptr;
    SxShellList1->OnDblClickOpen = nullptr;
    SxShellTree1->OnChange = nullptr;
    FileNameEdt->OnChange = nullptr;
    FileTypesCbx->OnSelEndOk = nullptr;
    // The handlers test this before they raise the selection, folder and type events, so none of
    // those goes out while the form is taken down.
    shown_ = false;
}

void TSxFrmOpenDlg::CreateWnd()
{
    TForm::CreateWnd();
    // The widget exists from here on, so this is the first place the limit can be set; a widget
    // created anew gets its limit and grip again.
    Widget()->setMinimumSize(MinTrackWidth, MinTrackHeight);
    auto* grip = new QSizeGrip(Widget());
    // placeControls finds the grip by this name, so the two strings must stay the same. The grip
    // is a child of the widget and is deleted with it.
    grip->setObjectName("SizeGrip");
    grip->resize(GripSize, GripSize);
    grip->raise();
    grip->show();
    placeControls();
}

// ---- names -----------------------------------------------------------------------------------

std::string TSxFrmOpenDlg::GetFilename() const
{
    // While the form is up the answer is the first entry of files_, or an empty string when there
    // is none. The edit's text would not do, as it may hold several quoted names or escaped
    // control characters. Once hidden, or before the show, the text of the edit is the answer.
    if (shown_) return files_->Count() ? files_->Get(0) : std::string();
    return FileNameEdt->GetText();
}

// Goes through setEditText so that a name set by code does not count as typed.
void TSxFrmOpenDlg::SetFilename(const std::string& Value) { setEditText(Value); }

void TSxFrmOpenDlg::GetSelectedFiles(TStrings* List) const { List->Assign(files_.get()); }

// Changes the text on behalf of the program. The edit still reports the change, but editChange
// ignores it while the counter is above zero. It is a counter and not a flag so that a nested call
// does not switch typing detection back on too early.
void TSxFrmOpenDlg::setEditText(const std::string& Text)
{
    ++settingText_;
    FileNameEdt->SetText(Text);
    --settingText_;
}

void TSxFrmOpenDlg::editChange(TObject*)
{
    // Typing by the user makes the edit the source of the name; listChange hands that role back to
    // the list.
    if (shown_ && settingText_ == 0) nameSource_ = lisEdit;
}

// ---- file types --------------------------------------------------------------------------------

void TSxFrmOpenDlg::SetFilter(const std::string& Filter)
{
    // The filter is a run of description and mask pairs parted by bars. "Text|*.txt|All|*" gives
    // the entries Text and All, with the masks "*.txt" and "*" at the same indexes in masks_. No
    // entry is chosen here; SetFilterIndex or the user does that.
    filter_ = Filter;
    FileTypesCbx->Items()->Clear();
    masks_.clear();
    std::vector<std::string> fields;
    size_t at = 0;
    // An empty filter skips the loop and leaves both lists empty. The loop ends by its break,
    // after the field that has no bar behind it.
    while (!Filter.empty()) {
        const size_t bar = Filter.find('|', at);
        fields.push_back(Filter.substr(at, bar == std::string::npos ? std::string::npos : bar - at));
        if (bar == std::string::npos) break;
        at = bar + 1;
    }
    // The step needs a whole pair, so a last field without a partner is dropped: "A|*.a|B" yields
    // the single entry A, and a closing bar does no harm.
    for (size_t i = 0; i + 1 < fields.size(); i += 2) {
        FileTypesCbx->Items()->Add(fields[i]);
        masks_.push_back(fields[i + 1]);
    }
}

int TSxFrmOpenDlg::GetFilterIndex() const
{
    // The index is one-based, as in the usual open dialog, and 0 stands for no type, whether the
    // list is empty or nothing is chosen in it.
    if (FileTypesCbx->ItemCount() == 0) return 0;
    return FileTypesCbx->GetItemIndex() + 1;
}

void TSxFrmOpenDlg::SetFilterIndex(int Index)
{
    const int count = FileTypesCbx->ItemCount();
    // Of three types, index 2 selects entry 1 and applies masks_[1].
    if (Index >= 1 && Index <= count) {
        FileTypesCbx->SetItemIndex(Index - 1);
        applyFileType();
    } else if (count > 0) {
        FileTypesCbx->SetItemIndex(0);
    }
}

void TSxFrmOpenDlg::fileTypeChosen(TObject*) { applyFileType(); }

void TSxFrmOpenDlg::applyFileType()
{
    const int i = FileTypesCbx->GetItemIndex();
    if (i < 0 || size_t(i) >= masks_.size()) return;
    // A mask typed by the user is in force and still stands in the edit. Choosing a type ends it,
    // so the text goes with it; an ordinary file name is left alone.
    if (!userFilter_.empty()) {
        setEditText("");
        userFilter_.clear();
    }
    SxShellList1->SetFileFilter(masks_[size_t(i)]);
    // A type applied while the form is being set up changes the list's filter without telling the
    // outside.
    if (shown_) DoOnTypeChanged();
}

void TSxFrmOpenDlg::ApplyUserFilter(const std::string& Mask)
{
    // Remembered so that applyFileType knows a typed mask is in force and clears it when a type is
    // chosen.
    userFilter_ = Mask;
    TSxShellList* list = SxShellList1;
    const std::string was = list->GetFileFilter();
    const std::vector<std::string> masks = SxSplitFileMasks(Mask);
    // Removing entries gives the right result just when nothing is missing from the list. From "*"
    // to "*.cpp" that holds; from "*.h" to "*.cpp" the wanted files were never listed, so the
    // folder must be read.
    const bool everyFileListed = was.empty() || was == "*" || was == "*.*";
    const bool narrows = Mask != "*" && Mask != "*.*" && !masks.empty();
    // The slow way is also taken when the mask lets everything through, when the list has no items
    // to thin out, and when the folder has no path name.
    if (!everyFileListed || !narrows || list->ItemCount() == 0 || list->GetFolder()->GetPathName().empty()) {
        // The same mask given again still reads the folder, so the user sees its present contents.
        if (was == Mask)
            list->FillItems();
        else
            list->SetFileFilter(Mask);
        return;
    }
    // Every file of the folder is listed already: the mask only takes some away, so the list
    // keeps its order and the folder is not read again.
    const TSxShellListOptions options = list->GetOptions();
    // Automatic filling is off while the filter changes, so that the change does not itself refill
    // the list. The saved options then put it back as it was.
    list->SetOptions(options & ~SxListOption(ptsloAutoFill));
    list->SetFileFilter(Mask);
    list->SetOptions(options);
    // The items are collected first and deleted together afterwards, so no index shifts under the
    // loop.
    std::unordered_set<TSxListItem*> gone;
    for (int i = 0; i < list->ItemCount(); ++i) {
        TSxListItem* item = list->Item(i);
        TSxShListData* d = list->GetDataFromItem(item);
        // An item without data cannot be judged by name and stays.
        if (!d) continue;
        const PItemIDList& rel = d->GetRelativeIdList();
        const std::string_view payload = rel.Payload(0);
        // The first payload byte tells the kind of item. Masks apply to files, so folders and
        // other kinds stay whatever the mask. The cast keeps a char that is signed from comparing
        // as a negative number.
        if (payload.empty() || uint8_t(payload[0]) != ItemKindFile) continue;
        const std::string name = FileSystemItemName(rel);
        // One matching mask is enough to stay: with "*.cpp" and "*.h", b.h is kept and a.txt goes.
        if (std::none_of(masks.begin(), masks.end(),
                         [&name](const std::string& m) { return SxMatchesFileMask(name, m); }))
            gone.insert(item);
    }
    list->BeginUpdate();
    // Done before the deletion, so that no item about to go is still selected.
    list->ClearSelection();
    list->DeleteItems([&gone](TSxListItem* Item) { return gone.count(Item) > 0; });
    list->EndUpdate();
    // The item that had the focus may be among those removed, so the first one left takes it.
    if (list->ItemCount() > 0) list->SetItemFocused(list->Item(0));
}

// ---- folders and options ---------------------------------------------------------------------

void TSxFrmOpenDlg::SetInitialDir(const std::string& Folder)
{
    // Kept for DoShow, which tries it before the folder in the file name. The list is also moved
    // at once, except for an empty value, which leaves its folder alone.
    InitialDir = Folder;
    if (!Folder.empty()) SxShellList1->GetFolder()->SetPathName(Folder);
}

void TSxFrmOpenDlg::SetOptions(TSxOpenOptions Options)
{
    options_ = Options;
    auto has = [Options](TSxOpenOption O) { return (Options & SxOpenOption(O)) != 0; };
    // Starting from the options in force keeps the bits this method does not handle, such as
    // automatic filling and default key handling.
    TSxShellListOptions lo = SxShellList1->GetOptions();
    TSxShellTreeOptions to = SxShellTree1->GetOptions();
    auto setList = [&lo](TSxShellListOption O, bool On) {
        lo = On ? (lo | SxListOption(O)) : (lo & ~SxListOption(O));
    };
    auto setTree = [&to](TSxShellTreeOption O, bool On) {
        to = On ? (to | SxTreeOption(O)) : (to & ~SxTreeOption(O));
    };
    setList(ptsloOleDrag, has(ptofOleDrag));
    setList(ptsloOleDrop, has(ptofOleDrop));
    setList(ptsloShowHidden, has(ptofShowHidden));
    setList(ptsloHideFoldersWhenLinkedToTree, has(ptofHideFoldersInListWhenTreeVisible));
    setTree(ptstoOleDrag, has(ptofOleDrag));
    setTree(ptstoOleDrop, has(ptofOleDrop));
    setTree(ptstoShowHidden, has(ptofShowHidden));
    SxShellList1->MultiSelect = has(ptofAllowMultiselect);
    SxShellTree1->SetOptions(to);
    SxShellList1->SetOptions(lo);
    // This option is stated the other way round: the box is visible unless hiding it is asked for.
    // The panel's height is measured from the visible controls in DoShow, so a change made while
    // the form is up does not fit the panel again.
    ReadOnlyChk->SetVisible(!has(ptofHideReadOnly));
    HelpBtn->SetVisible(has(ptofShowHelp));
    SetShowHint(has(ptofShowHints));
}

void TSxFrmOpenDlg::readOnlyClick(TObject*)
{
    // The tick is kept as an option bit, so it is read from options_ together with the options
    // that were set.
    if (ReadOnlyChk->GetChecked())
        options_ |= SxOpenOption(ptofReadOnly);
    else
        options_ &= ~SxOpenOption(ptofReadOnly);
}

// Negative while the tree pane is closed, for example -5 with a splitter 5 wide.
int TSxFrmOpenDlg::GetFormSplitterPos() const { return SxSplitter1->GetPosition(); }

void TSxFrmOpenDlg::SetFormSplitterPos(int Position)
{
    // A negative position closes the tree pane (the splitter would keep the pane's minimum).
    if (Position < 0) SxSplitter1->SetPaneMinSize(0, -SxSplitter1->GetSplitterWidth());
    // A position of zero or more set before the tree is opened is kept by ShowTree: 120 stays 120,
    // while a negative one is replaced by the first tree position.
    SxSplitter1->SetPosition(Position);
}

TRect TSxFrmOpenDlg::NormalBounds() const
{
    // For a maximized or minimized window this answers with the bounds it will return to. The
    // validity test covers a window that has no normal geometry, and then the current bounds
    // serve.
    QWidget* w = WidgetIfAllocated();
    if (w && (w->isMaximized() || w->isMinimized()) && w->normalGeometry().isValid()) {
        const QRect g = w->normalGeometry();
        return Bounds(g.x(), g.y(), g.width(), g.height());
    }
    return BoundsRect();
}

// ---- the tree ----------------------------------------------------------------------------------

void TSxFrmOpenDlg::ShowTree(bool Show)
{
    const int sw = SxSplitter1->GetSplitterWidth();
    if (Show) {
        // Nothing to do when the tree is linked and its pane is open. A tree that is linked but
        // closed, as after a negative SetFormSplitterPos, goes on and is opened.
        if (SxShellCombo1->GetShellTree() == SxShellTree1 && SxSplitter1->GetPosition() > -sw) return;
        ShowTreeBtn->SetDown(true);
        try {
            if (SxShellCombo1->GetShellTree() == SxShellTree1) {
                SxShellTree1->SetShellList(SxShellList1);
                SxShellCombo1->SetShellTree(SxShellTree1);
            } else {
                // Linking may have to read folders, so the wait cursor is shown and put back on
                // success and on failure alike.
                const TCursor saved = Screen->GetCursor();
                Screen->SetCursor(crHourGlass);
                try {
                    // The tree takes the combo's folder before the links are made, so they join
                    // controls that already stand in the same place. From then on the combo works
                    // on the tree and the tree on the list, and the combo's direct link to the
                    // list is dropped so that the list has one driver.
                    SxShellTree1->SetSelectedFolder(SxShellCombo1->GetSelectedFolder());
                    SxShellCombo1->SetShellList(nullptr);
                    SxShellCombo1->SetShellTree(SxShellTree1);
                    SxShellTree1->SetShellList(SxShellList1);
                    // A tree that has not filled yet takes its folder now, so the three agree.
                    if (SxShellTree1->HandleAllocated() && SxShellTree1->TopCount() == 0) {
                        SxShellTree1->FillItems();
                        SxShellTree1->DoSetSelectedIdList(SxShellList1->GetFolder()->GetIdList());
                    }
                    SxSplitter1->SetPaneMinSize(0, 4);
                } catch (...) {
                    Screen->SetCursor(saved);
                    throw;
                }
                Screen->SetCursor(saved);
            }
            // True whenever the pane was closed, as closing leaves a negative position. The
            // minimum goes back to 4 before the position is set, so the pane is under its normal
            // limit again.
            if (SxSplitter1->GetPosition() < 0) {
                SxSplitter1->SetPaneMinSize(0, 4);
                SxSplitter1->SetPosition(FirstTreePosition);
            }
        } catch (...) {
            // The button was put down before the work began, so a failure has to release it again.
            ShowTreeBtn->SetDown(false);
            throw;
        }
        // Changed after the links succeeded, so F12 and newFolderClick, which read this bit, do
        // not take a failed opening for a visible tree.
        options_ |= SxOpenOption(ptofShowTree);
        SxShellTree1->SetTabStop(true);
    } else {
        ShowTreeBtn->SetDown(false);
        // The focus leaves the tree before the pane closes; otherwise the keys would go to a
        // control that cannot be seen.
        if (SxShellTree1->Focused()) SxShellList1->SetFocus();
        SxShellTree1->SetTabStop(false);
        // The links are undone from the list upwards before the combo gets its direct link back,
        // so the list does not answer to the tree and the combo at once.
        SxShellTree1->SetShellList(nullptr);
        SxShellCombo1->SetShellTree(nullptr);
        SxShellCombo1->SetShellList(SxShellList1);
        SxSplitter1->SetPaneMinSize(0, -sw);
        SxSplitter1->SetPosition(-sw);
        options_ &= ~SxOpenOption(ptofShowTree);
    }
    // With this option the list leaves out folders while a tree is linked, so its contents depend
    // on the link just changed and must be built again.
    if (SxShellList1->GetVisible() && SxShellList1->HasOption(ptsloHideFoldersWhenLinkedToTree))
        SxShellList1->FillItems();
}

// The click has already toggled the button, so its state is the wish and not the situation before
// it.
void TSxFrmOpenDlg::showTreeClick(TObject*) { ShowTree(ShowTreeBtn->GetDown()); }

// ---- showing and hiding ------------------------------------------------------------------------

void TSxFrmOpenDlg::DoShow()
{
    Screen->SetCursor(crHourGlass);
    SetCursor(crHourGlass);
    TForm::DoShow();
    GetFont()->SetName("MS Sans Serif");
    if (!(options_ & SxOpenOption(ptofAllowTree))) {
        // The list and details buttons close the gap of the hidden tree button. As designed the
        // shift is 400 - 368 = 32, so they go to 368 and 391 and stay 23 apart. On a later show
        // the shift is 0 and nothing moves again.
        const int shift = ListBtn->GetLeft() - ShowTreeBtn->GetLeft();
        ShowTreeBtn->SetVisible(false);
        ListBtn->SetLeft(ShowTreeBtn->GetLeft());
        DetailsBtn->SetLeft(DetailsBtn->GetLeft() - shift);
    }
    // The panel ends 4 below the lowest visible control. At the designed sizes that is 55 + 4 = 59
    // without the check box and the help button, 81 with the check box and 87 with the help
    // button.
    int bottom = 0;
    for (TControl* c : {static_cast<TControl*>(FileNameTxt), static_cast<TControl*>(FilesOfTypeTxt),
                        static_cast<TControl*>(FileNameEdt), static_cast<TControl*>(FileTypesCbx),
                        static_cast<TControl*>(OpenBtn), static_cast<TControl*>(CancelBtn),
                        static_cast<TControl*>(ReadOnlyChk), static_cast<TControl*>(HelpBtn)})
        if (c->GetVisible()) bottom = std::max(bottom, c->GetTop() + c->GetHeight());
    Panel1->SetHeight(bottom + 4);
    // Comes after the panel has its height, because it ends with a layout pass that uses it.
    DoTranslation();
    ShowTree(options_ & SxOpenOption(ptofShowTree));

    // The folder to start in: the one asked for (or the nearest that still exists), the file
    // name's own folder, else the current one.
    std::string folder;
    if (!InitialDir.empty()) {
        folder = InitialDir;
    } else {
        // A name with a path is split at its last slash: "/tmp/a.txt" starts in /tmp with a.txt in
        // the edit, and "/a.txt" starts in the root. With an initial folder set, the name is left
        // as it stands.
        const std::string name = FileNameEdt->GetText();
        const size_t slash = name.rfind('/');
        if (slash != std::string::npos) {
            folder = slash == 0 ? "/" : name.substr(0, slash);
            setEditText(name.substr(slash + 1));
        } else if (char* cwd = ::getcwd(nullptr, 0)) {
            // Given no buffer, getcwd allocates one, which has to be freed here. If it fails,
            // folder stays empty and the list keeps the folder it has.
            folder = cwd;
            std::free(cwd);
        }
    }
    std::string combined;
    if (!folder.empty() && SxCombineTypedName("/", folder, combined)) {
        struct stat st {};
        // Climbs until a folder is found: for "/home/u/gone/x" it tries "/home/u/gone" and then
        // "/home/u". The length test ends the climb at "/", which is accepted without a look.
        while (combined.size() > 1 && (::stat(combined.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))) {
            const size_t slash = combined.rfind('/');
            combined = slash == 0 ? "/" : combined.substr(0, slash);
        }
        PItemIDList list;
        // If no id list can be made for the path, the list stays where it was.
        if (SUCCEEDED(ShellIdListOfPath(combined, list))) SxShellList1->GetFolder()->SetIdList(list);
    }
    // The combo is moved just when it differs, which spares a second round of folder changes.
    if (!SxShellCombo1->GetSelectedFolder()->IsEqual(SxShellList1->GetFolder()))
        SxShellCombo1->GetSelectedFolder()->SetIdList(SxShellList1->GetFolder()->GetIdList());
    // Covers a list that none of the steps above has filled, for instance because its folder did
    // not change.
    if (SxShellList1->ItemCount() == 0) SxShellList1->FillItems();

    // The name shown is selected, so that a name typed replaces it.
    FileNameEdt->SelectAll();
    nameSource_ = lisList;
    // Turned on after the folder, the tree and the name are settled, so the steps above neither
    // rewrite the edit from the list nor raise outer events. DoOnFormShow follows with the form in
    // its final state.
    shown_ = true;
    DoOnFormShow();
    SetCursor(crDefault);
    Screen->SetCursor(crDefault);
}

void TSxFrmOpenDlg::DoHide()
{
    // Off before anything else, so changes made while hiding stay unreported. A handler of
    // OnFormClose therefore already gets the edit's text from GetFilename.
    shown_ = false;
    TForm::DoHide();
    DoOnFormClose();
}

void TSxFrmOpenDlg::DoTranslation()
{
    // Sets the texts again at each show. The Open button, the look-in label and the file type
    // label are not touched, so a caption set on them from outside survives.
    CancelBtn->SetCaption(SxLoadStr("Cancel"));
    HelpBtn->SetCaption(SxLoadStr("&Help"));
    ReadOnlyChk->SetCaption(SxLoadStr("Open as &read-only"));
    FileNameTxt->SetCaption(SxLoadStr("File &name:"));
    UpOneLevelBtn->SetHint(SxLoadStr("Up One Level"));
    CreateNewFolderBtn->SetHint(SxLoadStr("Create New Folder"));
    ShowTreeBtn->SetHint(SxLoadStr("Show Tree (F12)"));
    // In a hint with a bar, the part before it is the short text at the pointer and the part after
    // it the long one for a status line.
    ListBtn->SetHint(SxLoadStr("List") + "|" + SxLoadStr("Displays items in a list."));
    DetailsBtn->SetHint(SxLoadStr("Details") + "|" +
                        SxLoadStr("Displays information about each item in the window."));
    View1Mitm->SetCaption(SxLoadStr("&View"));
    LargeIcons1Mitm->SetCaption(SxLoadStr("Lar&ge Icons"));
    Smallicons1MItm->SetCaption(SxLoadStr("S&mall Icons"));
    List1Mitm->SetCaption(SxLoadStr("&List"));
    Details1Mitm->SetCaption(SxLoadStr("&Details"));
    Paste1Mitm->SetCaption(SxLoadStr("&Paste"));
    New1Mitm->SetCaption(SxLoadStr("Ne&w"));
    Folder1Mitm->SetCaption(SxLoadStr("&Folder"));
    Properties1Mitm->SetCaption(SxLoadStr("P&roperties"));
    View1Mitm->Hint = SxLoadStr("Contains commands for customizing this window.");
    LargeIcons1Mitm->Hint = SxLoadStr("Displays items by using large icons.");
    Smallicons1MItm->Hint = SxLoadStr("Displays items by using small icons.");
    List1Mitm->Hint = SxLoadStr("Displays items in a list.");
    Details1Mitm->Hint = SxLoadStr("Displays information about each item in the window.");
    Paste1Mitm->Hint = SxLoadStr("Inserts the items you have copied or cut into the selected location.");
    New1Mitm->Hint = SxLoadStr("Contains commands for creating new items.");
    Folder1Mitm->Hint = SxLoadStr("Creates a new, empty folder.");
    Properties1Mitm->Hint = SxLoadStr("Displays the properties of the selected items.");

    // Translated labels may be longer, so the fields start 8 past the wider one and keep their
    // right edge. With labels ending at 120, the edit that ran from 88 to 365 moves to 128 and is
    // 237 wide.
    const int labels = std::max(FileNameTxt->GetLeft() + FileNameTxt->GetWidth(),
                                FilesOfTypeTxt->GetLeft() + FilesOfTypeTxt->GetWidth());
    for (TControl* c : {static_cast<TControl*>(FileNameEdt), static_cast<TControl*>(FileNameCbx),
                        static_cast<TControl*>(FileTypesCbx), static_cast<TControl*>(ReadOnlyChk)}) {
        const int right = c->GetLeft() + c->GetWidth();
        c->SetBounds(labels + 8, c->GetTop(), std::max(40, right - labels - 8), c->GetHeight());
    }
    // The combo gives way in the same manner, its right edge staying clear of the buttons unless
    // the minimum width of 60 takes over.
    const int comboRight = SxShellCombo1->GetLeft() + SxShellCombo1->GetWidth();
    const int comboLeft = LookInTxt->GetLeft() + LookInTxt->GetWidth() + 8;
    SxShellCombo1->SetBounds(comboLeft, SxShellCombo1->GetTop(), std::max(60, comboRight - comboLeft),
                             SxShellCombo1->GetHeight());
    // The fields have new left edges, so their widths are worked out once more.
    placeControls();
}

void TSxFrmOpenDlg::DoOnFormClose()
{
    if (OnFormClose) OnFormClose(this);
}
void TSxFrmOpenDlg::DoOnFolderChanged()
{
    if (OnFolderChanged) OnFolderChanged(this);
}
void TSxFrmOpenDlg::DoOnSelectionChanged()
{
    if (OnSelectionChanged) OnSelectionChanged(this);
}
void TSxFrmOpenDlg::DoOnFormShow()
{
    if (OnFormShow) OnFormShow(this);
}
void TSxFrmOpenDlg::DoOnTypeChanged()
{
    if (OnTypeChanged) OnTypeChanged(this);
}

// ---- the list and the tree -------------------------------------------------------------------

void TSxFrmOpenDlg::listChange(TObject*, TSxListItem*)
{
    if (!shown_) return;
    // Sorted by index so that the names appear in the order of the list and not in the order they
    // were picked.
    std::vector<TSxListItem*> selected = SxShellList1->SelectedItems();
    std::sort(selected.begin(), selected.end(),
              [](TSxListItem* a, TSxListItem* b) { return a->GetIndex() < b->GetIndex(); });
    std::vector<TSxShListData*> files;
    // Selected folders are left out: a folder is entered, not returned as a file name.
    for (TSxListItem* i : selected)
        if (TSxShListData* d = SxShellList1->GetDataFromItem(i); d && !d->IsFolder()) files.push_back(d);
    // Two or more names are each quoted and parted by a space, as in "a.txt" "b.txt", so names
    // with spaces stay apart. A single name has no quotes. With no file selected the text stays,
    // so clicking a folder does not wipe a name already typed.
    if (files.size() >= 2) {
        std::string text;
        for (TSxShListData* d : files) {
            if (!text.empty()) text += ' ';
            text += '"' + qor::platform::escapeControls(d->GetFilename()) + '"';
        }
        setEditText(text);
    } else if (files.size() == 1) {
        // Shown with its control characters escaped, as the list shows it (the selected file
        // is what opens, not this text).
        setEditText(qor::platform::escapeControls(files[0]->GetDisplayName()));
    }
    // Also set when just folders are selected or nothing is, since the latest action was in the
    // list either way.
    nameSource_ = lisList;
    DoOnSelectionChanged();
}

void TSxFrmOpenDlg::listFolderChanged(TObject*)
{
    // The combo follows the list also when the list moved by itself (a folder opened in it).
    if (!folderSync_ && !SxShellCombo1->GetSelectedFolder()->IsEqual(SxShellList1->GetFolder())) {
        // Setting the combo's folder can move the list and lead back into this method; the flag
        // stops that second pass from setting the combo again. It is cleared on failure too, or
        // the combo would no longer follow the list.
        folderSync_ = true;
        try {
            SxShellCombo1->GetSelectedFolder()->SetIdList(SxShellList1->GetFolder()->GetIdList());
        } catch (...) {
            folderSync_ = false;
            throw;
        }
        folderSync_ = false;
    }
    if (shown_) DoOnFolderChanged();
}

void TSxFrmOpenDlg::listDblClickOpen(TObject*, bool& Handled)
{
    // A file opened in the list closes the dialog the way OK does, through the same checks.
    SetModalResult(mrOk);
    // Tells the list that the double click has been dealt with.
    Handled = true;
}

// Empties the name when another folder is picked in the tree, since it belonged to the folder just
// left. Moving the list is the work of the link made in ShowTree, not of this handler.
void TSxFrmOpenDlg::treeChange(TObject*, TSxTreeNode*)
{
    // Only a tree in use moves the list; a hidden one fills and selects on its own.
    if (shown_ && SxShellTree1->GetShellList() == SxShellList1) setEditText("");
}

// ---- commands ----------------------------------------------------------------------------------

void TSxFrmOpenDlg::viewStyleClick(TObject* Sender)
{
    // The sender may be a speed button or a menu item; what they share is the component's tag,
    // which holds the style.
    auto* c = dynamic_cast<TComponent*>(Sender);
    if (!c) return;
    const int style = c->GetTag();
    SxShellList1->SetViewStyle(TSxViewStyle(style));
    // Buttons and menu items are both set from the style, so they agree whichever of them was
    // clicked: style 2 presses the list button, releases the details button and checks List.
    ListBtn->SetDown(ListBtn->GetTag() == style);
    DetailsBtn->SetDown(DetailsBtn->GetTag() == style);
    for (TMenuItem* m : {LargeIcons1Mitm, Smallicons1MItm, List1Mitm, Details1Mitm})
        m->Checked = m->GetTag() == style;
}

// Asked of the combo because it heads the chain of links whether or not the tree is shown.
void TSxFrmOpenDlg::upOneLevelClick(TObject*) { SxShellCombo1->GoUp(1); }

// Moves the list itself; the combo comes after it through listFolderChanged.
void TSxFrmOpenDlg::showDesktopClick(TObject*) { SxShellList1->GetFolder()->SetCSIDL(csidlDesktop); }

void TSxFrmOpenDlg::newFolderClick(TObject*)
{
    const bool treeShown = options_ & SxOpenOption(ptofShowTree);
    // The folder is made where the user will see it: in the tree when it has the focus, or when
    // the list hides folders because the tree is shown.
    if (SxShellTree1->Focused() || (treeShown && (options_ & SxOpenOption(ptofHideFoldersInListWhenTreeVisible))))
        SxShellTree1->CreateNewFolder();
    else
        SxShellList1->CreateNewFolder(true);
}

void TSxFrmOpenDlg::pasteClick(TObject*) { SxShellList1->DoCommandForFolder("paste"); }

void TSxFrmOpenDlg::propertiesClick(TObject*) { SxShellList1->DoCommandForFolder("properties"); }

void TSxFrmOpenDlg::helpClick(TObject*)
{
    bool callHelp = true;
    // A handler takes the place of the application's own help, which opens when none is set.
    if (OnHelp)
        OnHelp(0x0001 /* context */, HelpContextId, callHelp);
    else
        Application->HelpContext(HelpContextId);
}

// ---- keys --------------------------------------------------------------------------------------

void TSxFrmOpenDlg::KeyDown(uint16_t& Key, TShiftState Shift)
{
    // Plain keys are handled here, so combinations such as Alt+F4 keep their usual meaning.
    if (!(Shift & (ssShift | ssCtrl | ssAlt))) {
        switch (Key) {
            case VK_F4:
                // Clearing the key keeps the combo from acting on the same F4 and undoing what is
                // done here.
                Key = 0;
                if (SxShellCombo1->GetDroppedDown()) {
                    SxShellCombo1->SetDroppedDown(false);
                    SxShellList1->SetFocus();
                    // The combo was created as this class in the constructor, so the cast holds.
                    // The drop-down is closed and the focus is in the list before the entry is
                    // chosen.
                    static_cast<SxDlgShellCombo*>(SxShellCombo1)->ChooseHighlighted();
                } else {
                    SxShellCombo1->SetFocus();
                    SxShellCombo1->SetDroppedDown(true);
                }
                return;
            case VK_F5:
                // A focused list or tree refreshes itself with the key.
                if (!SxShellCombo1->Focused()) SxShellCombo1->FillItems();
                if (!SxShellList1->Focused()) SxShellList1->FillItems();
                if (SxShellTree1->GetShellList() == SxShellList1 && !SxShellTree1->Focused())
                    SxShellTree1->RefreshNodes();
                // The key is not cleared, so it goes on to the focused list or tree, which was
                // left out above and refreshes itself.
                break;
            case VK_F12:
                // Used up even when the tree is not allowed, in which case the key does nothing.
                Key = 0;
                if (options_ & SxOpenOption(ptofAllowTree)) ShowTree(!(options_ & SxOpenOption(ptofShowTree)));
                return;
            default: break;
        }
    }
    TForm::KeyDown(Key, Shift);
}

// ---- layout ------------------------------------------------------------------------------------

void TSxFrmOpenDlg::Resize()
{
    TForm::Resize();
    placeControls();
}

void TSxFrmOpenDlg::placeControls()
{
    // The sums below need both containers, so a call before they exist does nothing.
    if (!Panel1 || !SplitterContainer) return;
    const int cw = ClientWidth(), ch = ClientHeight();
    const int top = SxShellCombo1->GetTop() + SxShellCombo1->GetHeight() + 4;
    // At the smallest client size of 459 by 274, with a panel 59 high and the combo ending at 26,
    // the container starts at 30 and is 451 by 185. The lower limit of 0 keeps a tiny form from
    // asking for a negative size.
    SplitterContainer->SetBounds(4, top, std::max(0, cw - 8), std::max(0, ch - Panel1->GetHeight() - top));
    // The buttons keep 16 from the right edge: 459 - 75 - 16 = 368. A field starting at 88 then
    // gets 368 - 8 - 88 = 272, so it stops 8 short of them.
    const int buttonLeft = Panel1->ClientWidth() - OpenBtn->GetWidth() - 16;
    for (TButton* b : {OpenBtn, CancelBtn, HelpBtn}) b->SetLeft(buttonLeft);
    for (TControl* c : {static_cast<TControl*>(FileNameEdt), static_cast<TControl*>(FileNameCbx),
                        static_cast<TControl*>(FileTypesCbx)})
        c->SetWidth(std::max(20, buttonLeft - 8 - c->GetLeft()));
    // Asks for the widget without creating it, so a layout pass before CreateWnd just skips the
    // grip.
    if (QWidget* w = WidgetIfAllocated())
        if (auto* grip = w->findChild<QSizeGrip*>("SizeGrip", Qt::FindDirectChildrenOnly)) {
            grip->move(cw - GripSize, ch - GripSize);
            // Panel1 covers the same corner, so the grip is brought back to the front.
            grip->raise();
        }
}
