// The drag-and-drop window and the dialog that chooses its default tool.
#include "editor/app/dropwindow.h"

#include "editor/app/document.h"
#include "editor/app/enginebinding.h"
#include "editor/app/mainwindow.h"
#include "editor/app/prgclass.h"
#include "editor/app/startup.h"
#include "editor/app/validate.h"
#include "editor/app/winhelpers.h"
#include "engine_api/valueids.h"
#include "platform/uiservice.h"
#include "platform/visual/stdctrls_qt.h"
#include "toolbars/BarItem.h"
#include "toolbars/BarItem_popup.h"

#include <QEventLoop>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <sys/stat.h>

using namespace qor::platform;

// Runs the chosen tool, the validator or both on files dropped on a small window that stays on
// top. WndProc turns the drop message into a list of names and gives it to ProcessDroppedFiles,
// which hands each path to the tool and validator runs through prg->vol->ToolFileName. What a drop
// does is held in prg->cfg->Flags40 and prg->tools; the popup menu shows and toggles the first,
// the default-tool dialog edits a copy of the second and writes it back on OK. The rest of the
// program is reached through the hooks in dragdrophooks, and each is tested before it is called,
// so an unset one is skipped.
DragDropHooks dragdrophooks;
TDragDropForm* DragDropForm = nullptr;
int DragDropWaitMilliseconds = 1500;
// Waits in an event loop of its own instead of sleeping, so that windows go on painting and
// answering during the pause. ProcessDroppedFiles tests it before the call, so an empty function
// means no pause.
std::function<void(int)> DragDropWait = [](int milliseconds) {
    QEventLoop loop;
    QTimer::singleShot(milliseconds, &loop, &QEventLoop::quit);
    loop.exec();
};

namespace {

const int WindowWidth = 88;
const int WindowHeight = 31;
// A bit of the engine's General option word: with it set, files follow each other without a
// wait.
const int GeneralNoWait = 0x1;
// Status-bar panel of the per-file text.
const int StatusPanel = 3;
// At most this many skipped names are listed in the closing box.
const int SkippedNamesListed = 20;

// A TColor keeps red in its low byte and blue in its third: 0xC08040 is red 0x40, green 0x80, blue
// 0xC0.
const TColor PictureTop = static_cast<TColor>(0xC08040);     // a calm blue
const TColor PictureBottom = static_cast<TColor>(0x804010);
const TColor PaperColor = static_cast<TColor>(0xFFFFFF);
const TColor ArrowColor = static_cast<TColor>(0x20A020);

bool on(int word, int bit) { return (word & bit) != 0; }

// A regular file (or a link to one): the engine can read it without blocking.
bool isRegularFile(const std::string& path)
{
    // stat follows links, so a link whose target is gone fails here and counts as skipped, like a
    // missing name.
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

std::string namePart(const std::string& path)
{
    // Cuts after the last slash or colon: "/home/a/x.html" gives "x.html", and a path without
    // either comes back whole. The result is only shown in the progress label; the work uses the
    // full path.
    const size_t cut = path.find_last_of("/:");
    return cut == std::string::npos ? path : path.substr(cut + 1);
}

int box(const std::string& caption, const std::string& text, unsigned flags)
{
    // Without a drop window the box has no owner. MB_SETFOREGROUND is added because a drop usually
    // comes from another program, which may still be in front.
    HWND owner = DragDropForm ? DragDropForm->GetHandle() : 0;
    return uiService().messageBox(owner, caption, text, flags | MB_SETFOREGROUND);
}

}  // namespace

// A page going into the window.
void TDragDropPicture::Paint()
{
    TCanvas* c = Canvas();
    const TRect r = GetClientRect();
    c->GetPen()->SetColor(PictureBottom);
    // Paint ends with the brush clear, so it is made solid again here; otherwise a canvas that
    // kept its state would leave the page and the arrow unfilled.
    c->GetBrush()->SetStyle(bsSolid);
    for (int y = r.Top; y < r.Bottom; ++y) {
        // t runs from 0 on the first row to 255 on the last: with 31 rows, row 15 gives 15 * 255 /
        // 30 = 127. The height test keeps a one-row picture from dividing by zero.
        const int t = r.Height() > 1 ? (y - r.Top) * 255 / (r.Height() - 1) : 0;
        auto mix = [t](int a, int b) { return (a * (255 - t) + b * t) / 255; };
        const int top = int(PictureTop), bottom = int(PictureBottom);
        // Each colour channel is mixed on its own, since weighting the packed number would carry
        // from one channel into the next. At t = 127 red is (64 * 128 + 16 * 127) / 255 = 40,
        // between 0x40 and 0x10.
        const TColor colour = static_cast<TColor>(mix(top & 0xFF, bottom & 0xFF) |
                                                  mix((top >> 8) & 0xFF, (bottom >> 8) & 0xFF) << 8 |
                                                  mix((top >> 16) & 0xFF, (bottom >> 16) & 0xFF) << 16);
        c->GetPen()->SetColor(colour);
        c->MoveTo(r.Left, y);
        c->LineTo(r.Right, y);
    }
    // The page, folded at its corner.
    c->GetPen()->SetColor(clBlack);
    c->GetBrush()->SetColor(PaperColor);
    c->Polygon({{6, 4}, {17, 4}, {21, 8}, {21, 26}, {6, 26}});
    c->MoveTo(17, 4);
    c->LineTo(17, 8);
    c->LineTo(21, 8);
    // Three lines of writing, at y = 11, 15 and 19; the next step, 23, is past the limit.
    for (int y = 11; y <= 22; y += 4) {
        c->MoveTo(9, y);
        c->LineTo(18, y);
    }
    // The arrow into the window.
    c->GetPen()->SetColor(ArrowColor);
    c->GetBrush()->SetColor(ArrowColor);
    c->Polygon({{25, 12}, {31, 12}, {31, 8}, {37, 15}, {31, 22}, {31, 18}, {25, 18}});
    // With a clear brush the text is drawn without a background of its own, so the gradient stays
    // visible behind it.
    c->GetBrush()->SetStyle(bsClear);
    c->GetFont()->SetColor(clWhite);
    c->GetFont()->SetStyle(fsBold);
    // The text starts at 40, just right of the arrow's tip at 37.
    TRect text{40, 0, r.Right, r.Bottom};
    c->DrawText("Drop", text, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
}

// ---- the window --------------------------------------------------------------------------

TDragDropForm::TDragDropForm(TComponent* AOwner) : TForm(AOwner)
{
    SetName("DragDropForm");
    SetCaption("Qor ZEVE Rezevazev Drag and Drop Window");
    BorderIcons = 0;
    SetBorderStyle(bsNone);
    SetFormStyle(fsStayOnTop);
    SetClientWidth(WindowWidth);
    SetClientHeight(WindowHeight);
    OnMouseMove = TMouseMoveEvent(this, &TDragDropForm::FormMouseMove);

    DragDropPopupMenu = new TBarPopupMenu(this);
    DragDropPopupMenu->SetName("DragDropPopupMenu");
    DragDropPopupMenu->OnPopup = TNotifyEvent(this, &TDragDropForm::DragPopupMenuPopup);
    TBarCustomItem* items = DragDropPopupMenu->GetItems();
    // Makes an item owned by the form and appends it, so the order of the calls below is the order
    // of the menu. The pointer is returned because some items are checked or enabled later.
    auto add = [this, items](const char* name, const char* caption, TShortCut key, TNotifyEvent click) {
        auto* item = new TBarItem(this);
        item->SetName(name);
        item->SetCaption(caption);
        item->SetShortCut(key);
        item->OnClick = click;
        items->Add(item);
        return item;
    };
    auto separator = [this, items] { items->Add(new TBarSeparatorItem(this)); };
    using E = TNotifyEvent;
    RevalidateLastDocumentPopup = add("RevalidateLastDocumentPopup", "&Revalidate Last Document",
                                      ShortCut(VK_F12, 0), E(this, &TDragDropForm::RevalidateLastDocumentClick));
    // Marked as the menu's default because a double-click on the picture does the same.
    RevalidateLastDocumentPopup->SetOptions(RevalidateLastDocumentPopup->GetOptions() | tboDefault);
    separator();
    HideDragDropWindowPopup = add("HideDragDropWindowPopup", "&Hide Window", 0, E(this, &TDragDropForm::HideWindowClick));
    separator();
    DragDropUseToolPopup = add("DragDropUseToolPopup", "Use Selected &Tool on Dropped Files", ShortCut(VK_F1, ssCtrl),
                               E(this, &TDragDropForm::UseToolClick));
    DragDropUseValidatorPopup = add("DragDropUseValidatorPopup", "Use &Validator on Dropped Files",
                                    ShortCut(VK_F2, ssCtrl), E(this, &TDragDropForm::UseValidatorClick));
    separator();
    DragDropOptionsPopup = add("DragDropOptionsPopup", "&Drag and Drop Options...", ShortCut(VK_F3, ssCtrl),
                               E(this, &TDragDropForm::OptionsClick));
    DragDropValidatorEngineOptions = add("DragDropValidatorEngineOptions", "Validator &Engine Options",
                                         ShortCut(VK_F4, ssCtrl), E(this, &TDragDropForm::ValidatorEngineOptionsClick));
    DragDropHTMLConfigurationEditor = add("DragDropHTMLConfigurationEditor", "C&onfiguration Editor...",
                                          ShortCut(VK_F5, ssCtrl), E(this, &TDragDropForm::ConfigurationEditorClick));

    Image1 = new TDragDropPicture(this);
    Image1->SetName("Image1");
    Image1->SetParent(this);
    Image1->SetAlign(alClient);
    Image1->SetHint("Drag and Drop Window");
    Image1->SetShowHint(true);
    Image1->SetPopupMenu(DragDropPopupMenu);
    // The picture fills the client area and gets the mouse events there, so it needs the same move
    // handler and popup menu as the form.
    Image1->OnMouseMove = TMouseMoveEvent(this, &TDragDropForm::FormMouseMove);
    Image1->OnDblClick = E(this, &TDragDropForm::RevalidateLastDocumentClick);
    SetPopupMenu(DragDropPopupMenu);

    // Without a loaded configuration the place comes from a freshly constructed interfaceclass, so
    // its default values are kept in one spot.
    interfaceclass* in = prg ? prg->intf : nullptr;
    const interfaceclass defaults;
    SetBounds(in ? in->DragDropWindowLeft : defaults.DragDropWindowLeft,
              in ? in->DragDropWindowTop : defaults.DragDropWindowTop, GetWidth(), GetHeight());
    // Has to follow SetBounds: the stored place may lie on a screen that is no longer there.
    KeepFormOnScreen(this, std::nullopt, std::nullopt, std::nullopt, std::nullopt);
    DragAcceptFiles(true);
    // The first window made becomes the global one and a second does not displace it; the
    // destructor clears the pointer only for the window it names.
    if (!DragDropForm) DragDropForm = this;
}

TDragDropForm::~TDragDropForm()
{
    if (DragDropForm == this) DragDropForm = nullptr;
}

void TDragDropForm::UpdateWindowFlags()
{
    QWidget* w = WidgetIfAllocated();
    if (!w) return;
    // No frame, no button on the task bar, above the other windows.
    const bool shown = w->isVisible();
    // Changing the window flags hides a Qt widget, so the visibility is read before this and the
    // widget shown again after it.
    w->setWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    // Showing it leaves the focus where it is.
    w->setAttribute(Qt::WA_ShowWithoutActivating);
    if (shown) w->show();
}

void TDragDropForm::WndProc(TMessage& Message)
{
    if (Message.Msg == WM_DROPFILES) {
        const WPARAM drop = Message.WParam;
        std::vector<std::string> names;
        // The index 0xFFFFFFFF asks for the number of files instead of a name.
        const unsigned count = DragQueryFile(drop, 0xFFFFFFFFu, nullptr);
        for (unsigned i = 0; i < count; ++i) {
            std::string name;
            if (DragQueryFile(drop, i, &name)) names.push_back(name);
        }
        // Released before the work: every path below is done with the handle.
        DragFinish(drop);
        ProcessDroppedFiles(names);
        return;
    }
    // Closed by the window manager (Alt+F4): hidden as its menu's "Hide Window" hides it, so
    // that it stays hidden.
    if (Message.Msg == WM_CLOSE) {
        HideWindowClick(this);
        return;
    }
    TForm::WndProc(Message);
    // The place is kept as it changes, so that ending the program with the window shown keeps
    // where the person put it.
    if (Message.Msg == WM_MOVE && GetVisible() && prg && prg->intf) {
        // Moves made while the window is hidden are not stored, so placing it before it is shown
        // leaves the configured place alone.
        prg->intf->DragDropWindowLeft = GetLeft();
        prg->intf->DragDropWindowTop = GetTop();
    }
}

void TDragDropForm::FormMouseMove(TObject*, TShiftState Shift, int, int)
{
    // The window has no title bar, so dragging it anywhere with the left button moves it. The
    // capture is released first and the window system then carries out the move, which lets it
    // take the pointer over.
    if (!(Shift & ssLeft)) return;
    ReleaseCapture();
    if (QWidget* w = WidgetIfAllocated())
        if (QWindow* window = w->windowHandle()) window->startSystemMove();
}

// Checks what a drop is to do, sorts out what is not a file, then runs the tool and the validator
// file by file, the tool first. Failures go through one lambda that decides between asking,
// listing and stopping; a single box at the end names what was passed over without a box of its
// own.
void TDragDropForm::ProcessDroppedFiles(const std::vector<std::string>& Names)
{
    if (!prg || !prg->cfg || !prg->tools || !prg->vol) return;
    WindowControl busy(WindowControl::RestoreScreenCursor, this, nullptr);
    busy.SetCursor(crHourGlass);
    BringFormToFront(this, FrontForeground);

    const int flags = prg->cfg->Flags40;
    const bool useValidator = on(flags, prgconfigclass::DragDropUseValidator);
    const bool useTool = on(flags, prgconfigclass::DragDropUseTool);
    if (!useValidator && !useTool) {
        box("ZEVE Rezevazev: Drag And Drop Action Not Specified",
            "You must first choose whether you want to use the dragged and dropped file(s) with the validator, "
            "the default tool, or both. You can choose this from the Drag and Drop Menu.",
            MB_OK | MB_ICONINFORMATION);
        return;
    }
    // Only OK (1) goes on: Cancel, or a dialog that could not be made, gives up the whole drop,
    // the validator's part included. The dialog comes before the loop, which reads the default
    // tool afresh and so uses the choice just made.
    if (useTool && on(prg->tools->Flags40, toolsclass::DragDropAskTool) && ShowDragDropToolDialog(2) != 1) return;

    // Only regular files reach the engine: a folder or a missing name has nothing to check and
    // a pipe would never end its read.
    std::vector<std::string> files, skipped;
    // Both lists keep the order of the drop, so files are processed as they were given.
    for (const std::string& name : Names) (isRegularFile(name) ? files : skipped).push_back(name);

    TCustomForm* main = dragdrophooks.mainForm ? dragdrophooks.mainForm() : nullptr;
    TStatusBar* status = dragdrophooks.statusBar ? dragdrophooks.statusBar() : nullptr;
    std::vector<std::string> failed;
    {
        // This scope ends before the closing box, so the caption and status text of the main
        // window are no longer those of the last file when the box appears.
        WindowControl progress(WindowControl::RestoreScreenCursor | WindowControl::RestoreCaption |
                                   WindowControl::WithStatusText,
                               main, status);
        progress.SetCursor(crHourGlass);
        const int total = int(files.size());
        // After the person chose to go on past a failure, later failures are only listed.
        bool goOn = false;
        // Returns true to carry on and false to stop. The last file gets a plain notice, as there
        // is nothing left to ask about; an earlier one gets the question, and Yes sets goOn. If
        // files 2 and 4 of 5 fail and the person says Yes at 2, then 4 shows no box and is only
        // listed; 2 is not listed, since its box already named it.
        auto failure = [&](const std::string& path, const char* what, const char* caption, bool last) {
            if (goOn) {
                failed.push_back(path);
                return true;
            }
            std::string text = std::string(what) + "\"" + path + "\"";
            if (last) {
                box(caption, text + ".", MB_OK | MB_ICONERROR);
                return false;
            }
            text += ". Do you want to continue processing the rest of the dropped files?";
            goOn = box(caption, text, MB_YESNO | MB_ICONERROR) == IDYES;
            return goOn;
        };
        // n counts from 1 for the label, as in "[2<>5] page.html", hence the n - 1 in the index.
        // When no regular file was dropped the loop does not run and only the closing box is
        // shown.
        for (int n = 1; n <= total; ++n) {
            const std::string& path = files[size_t(n - 1)];
            const bool last = n == total;
            const std::string label = "[" + std::to_string(n) + "<>" + std::to_string(total) + "] " + namePart(path);
            progress.SetStatus(label, StatusPanel, label);
            // The run by name below is given no path, so the file has to be set here before it.
            prg->vol->ToolFileName = path.c_str();
            // A tool number the engine does not know fails here, without the engine's box for
            // every file.
            const int tool = prg->tools->DefaultDragAndDropTool;
            // The order of the tests matters: the range check keeps RunTool from being called with
            // an unknown number, and failure() is reached only when the tool did fail. If the
            // person goes on, the same file still goes to the validator.
            if (useTool &&
                (tool < JobTypeLowerCase || tool > JobTypeCopyText || RunTool(tool, ToolByName) < 0) &&
                !failure(path, "An error occurred attempting to use the tool on the document ",
                         "ZEVE Rezevazev: Error Using Tool On Dropped File", last))
                break;
            if (useValidator) {
                // Set again because a tool run may have come between.
                prg->vol->ToolFileName = path.c_str();
                // No document is passed, as the file need not be open in the editor. 0 shows the
                // counts and a negative answer is a failure; a positive one does neither, and the
                // loop goes on.
                const int validated = ValidateDocument(nullptr, ValidateByName);
                if (validated == 0) {
                    CurrentMainWindow().ShowResultCounts();
                } else if (validated < 0 && !failure(path, "An error occurred attempting to validate the document ",
                                    "ZEVE Rezevazev: Error Using Validator On Dropped File", last)) {
                    break;
                }
                // Read after the validation of each file, so the wait follows the configuration in
                // force at that moment.
                const int config = prg->vol->ConfigurationHandle;
                // The pause is left out after the last file and whenever the engine's answer is
                // not 0. It belongs to the validator's branch, so a drop for the tool alone runs
                // without pauses.
                if (!last && GetEngineFlag(config, qorapi::ValueGeneralFlags, GeneralNoWait) == 0 &&
                    DragDropWait)
                    DragDropWait(DragDropWaitMilliseconds);
            }
        }
        // Also reached when the loop was stopped early: a tool may already have rewritten the file
        // of the current document.
        if (dragdrophooks.checkCurrentDocumentOnDisk) dragdrophooks.checkCurrentDocumentOnDisk();
    }

    // One box for everything that was passed over.
    if (!skipped.empty() || !failed.empty()) {
        std::string text;
        // Adds one group under its heading, with a blank line between two groups; an empty list
        // adds nothing. Of 25 names, 20 are listed, followed by "... and 5 more."
        auto list = [&text](const std::vector<std::string>& names, const char* heading) {
            if (names.empty()) return;
            if (!text.empty()) text += "\n\n";
            text += heading;
            for (size_t i = 0; i < names.size() && i < size_t(SkippedNamesListed); ++i) text += "\n" + names[i];
            if (names.size() > size_t(SkippedNamesListed))
                text += "\n... and " + std::to_string(names.size() - SkippedNamesListed) + " more.";
        };
        list(skipped, "These dropped items are not files and were not processed:");
        list(failed, "These dropped files could not be processed:");
        box("ZEVE Rezevazev: Dropped Files Not Processed", text, MB_OK | MB_ICONINFORMATION);
    }
}

void TDragDropForm::UpdatePopupChecks()
{
    // Without a configuration both items are shown unchecked.
    const int flags = prg && prg->cfg ? prg->cfg->Flags40 : 0;
    DragDropUseValidatorPopup->SetChecked(on(flags, prgconfigclass::DragDropUseValidator));
    DragDropUseToolPopup->SetChecked(on(flags, prgconfigclass::DragDropUseTool));
}

void TDragDropForm::DragPopupMenuPopup(TObject*)
{
    // The marks are set anew each time the menu opens, since the flags can change elsewhere.
    // Revalidating is offered only when the name of a last validated file is known.
    UpdatePopupChecks();
    RevalidateLastDocumentPopup->SetEnabled(prg && prg->tools &&
                                            prg->tools->LastValidateToolFilename.getStringLength() > 0);
}

void TDragDropForm::RevalidateLastDocumentClick(TObject*) { RevalidateLastFile(); }

void TDragDropForm::HideWindowClick(TObject*)
{
    if (dragdrophooks.hideWindow) dragdrophooks.hideWindow();
}

void TDragDropForm::UseToolClick(TObject*)
{
    if (dragdrophooks.toggleUseTool) dragdrophooks.toggleUseTool();
    // Reads the flags back instead of flipping the mark, so the menu shows the real state even
    // when the hook is unset or changed nothing.
    UpdatePopupChecks();
}

void TDragDropForm::UseValidatorClick(TObject*)
{
    if (dragdrophooks.toggleUseValidator) dragdrophooks.toggleUseValidator();
    UpdatePopupChecks();
}

void TDragDropForm::OptionsClick(TObject*) { ShowDragDropToolDialog(2); }

void TDragDropForm::ValidatorEngineOptionsClick(TObject*)
{
    if (dragdrophooks.validatorOptions) dragdrophooks.validatorOptions();
}

void TDragDropForm::ConfigurationEditorClick(TObject*)
{
    if (dragdrophooks.configurationEditor) dragdrophooks.configurationEditor();
}

QOR_IMPLEMENT_CLASS(TDragDropForm, TForm, "dropwindow") {}

// ---- the default-tool dialog ----------------------------------------------------------------

namespace {

// The order is part of the meaning: entry i stands for tool number i + 1, which FormShow and
// OKBtnClick both rely on.
const char* const ToolCaptions[5] = {"Quick &Lowercase", "Quick &Uppercase", "Quick &Strip HTML Tags", "&Template",
                                     "&Convert File Format"};

// Makes a control that the form owns and frees. The parent is set before the bounds because left
// and top count from the parent's corner, not the form's.
template <class T>
T* place(TForm* form, TWinControl* parent, const char* name, const std::string& caption, int left, int top,
         int width, int height)
{
    auto* c = new T(form);
    c->SetName(name);
    c->SetParent(parent);
    c->SetCaption(caption);
    c->SetBounds(left, top, width, height);
    return c;
}

}  // namespace

// copy_ belongs to the dialog and is deleted with it. It is filled in FormShow, so each showing
// starts from the current settings.
TDragDropToolForm::TDragDropToolForm(TComponent* AOwner) : TForm(AOwner), copy_(new toolsclass)
{
    SetName("DragDropToolForm");
    SetCaption("Drag and Drop Default Tool Select");
    SetBorderStyle(bsDialog);
    BorderIcons = biSystemMenu;
    Position = poScreenCenter;
    SetClientWidth(380);
    SetClientHeight(262);

    ToolSelectRadioGroup =
        place<TGroupBox>(this, this, "ToolSelectRadioGroup", "Default Tool for Drag and Drop", 10, 8, 360, 146);
    // The buttons sit 24 apart, at 22, 46, 70, 94 and 118; the last ends at 140, inside the
    // group's height of 146. A further entry needs a taller group.
    for (int i = 0; i < 5; ++i)
        ToolButtons[i] = place<TRadioButton>(this, ToolSelectRadioGroup, ("ToolButton" + std::to_string(i)).c_str(),
                                             ToolCaptions[i], 14, 22 + i * 24, 330, 22);
    DragDropToolOptionsGroupBox =
        place<TGroupBox>(this, this, "DragDropToolOptionsGroupBox", "Options", 10, 160, 360, 56);
    ShowDragDropToolDialogCheckBox =
        place<TCheckBox>(this, DragDropToolOptionsGroupBox, "ShowDragDropToolDialogCheckBox",
                         "S&how this dialog box when files are dropped for tool processing", 14, 22, 338, 24);
    ShowDragDropToolDialogCheckBox->OnClick =
        TNotifyEvent(this, &TDragDropToolForm::ShowDragDropToolDialogCheckBoxClick);
    OKBtn = place<TButton>(this, this, "OKBtn", "OK", 124, 226, 78, 26);
    OKBtn->Default = true;
    // The modal result closes the dialog; the click handler has run by the time ShowModal returns,
    // so the caller finds the new settings in prg->tools.
    OKBtn->ModalResult = mrOk;
    OKBtn->OnClick = TNotifyEvent(this, &TDragDropToolForm::OKBtnClick);
    CancelBtn = place<TButton>(this, this, "CancelBtn", "Cancel", 208, 226, 78, 26);
    CancelBtn->Cancel = true;
    CancelBtn->ModalResult = mrCancel;
    HelpBtn = place<TButton>(this, this, "HelpBtn", "Help", 292, 226, 78, 26);
    HelpBtn->OnClick = TNotifyEvent(this, &TDragDropToolForm::HelpBtnClick);
    OnShow = TNotifyEvent(this, &TDragDropToolForm::FormShow);
}

TDragDropToolForm::~TDragDropToolForm() { delete copy_; }

void TDragDropToolForm::FormShow(TObject*)
{
    if (!prg || !prg->tools) return;
    copy_->LastToolFilename = prg->tools->LastToolFilename;
    copy_->LastValidateToolFilename = prg->tools->LastValidateToolFilename;
    copy_->DefaultDragAndDropTool = prg->tools->DefaultDragAndDropTool;
    copy_->Flags40 = prg->tools->Flags40;
    ShowDragDropToolDialogCheckBox->SetChecked(on(copy_->Flags40, toolsclass::DragDropAskTool));
    // Tool 1 is button 0. A stored -1 becomes -2 and matches no button, so the group opens with
    // nothing chosen.
    const int entry = copy_->DefaultDragAndDropTool - 1;
    for (int i = 0; i < 5; ++i) ToolButtons[i]->SetChecked(i == entry);
}

int TDragDropToolForm::SelectedEntry() const
{
    for (int i = 0; i < 5; ++i)
        if (ToolButtons[i]->GetChecked()) return i;
    return -1;
}

void TDragDropToolForm::ShowDragDropToolDialogCheckBoxClick(TObject*)
{
    // Changes only the copy, so Cancel leaves the program's setting as it was.
    if (ShowDragDropToolDialogCheckBox->GetChecked())
        copy_->Flags40 |= toolsclass::DragDropAskTool;
    else
        copy_->Flags40 &= ~toolsclass::DragDropAskTool;
}

void TDragDropToolForm::OKBtnClick(TObject*)
{
    if (!prg || !prg->tools) return;
    const int entry = SelectedEntry();
    // Turns the button back into a tool number: the third button, entry 2, gives 3. No choice is
    // stored as -1, because -1 + 1 would give 0.
    copy_->DefaultDragAndDropTool = entry < 0 ? -1 : entry + 1;
    // The same four fields that FormShow reads are written back; a field added to one of the two
    // belongs in the other as well.
    prg->tools->LastToolFilename = copy_->LastToolFilename;
    prg->tools->LastValidateToolFilename = copy_->LastValidateToolFilename;
    prg->tools->DefaultDragAndDropTool = copy_->DefaultDragAndDropTool;
    prg->tools->Flags40 = copy_->Flags40;
}

void TDragDropToolForm::HelpBtnClick(TObject*)
{
    const char* folder = prg && prg->vol ? prg->vol->DocumentationFolder.getString() : "";
    OpenDocumentationFile(GetHandle(), "draganddropdefaulttoolselectdialogbox.html", folder);
}

QOR_IMPLEMENT_CLASS(TDragDropToolForm, TForm, "dropwindow") {}

// Returns 1 for OK, 2 for any other way of closing, and -1 when the dialog could not be made. Bit
// 1 of Flags asks for no owner and wins over bit 2, which asks for the drop window; with neither,
// the main form is the owner.
int ShowDragDropToolDialog(int Flags)
{
    if (!prg || !prg->vol) return -1;
    TCustomForm* owner = nullptr;
    if (Flags & 1)
        owner = nullptr;
    else if (Flags & 2)
        owner = DragDropForm;
    else
        owner = dragdrophooks.mainForm ? dragdrophooks.mainForm() : nullptr;
    // Holds the owner's handle only while the dialog is being constructed; both the normal path
    // and the failing one set it back to 0.
    prg->vol->DragDropToolParent = owner ? owner->GetHandle() : 0;
    TDragDropToolForm* dialog = nullptr;
    try {
        // Made without an owning component, so the delete after ShowModal is what frees it.
        dialog = new TDragDropToolForm(nullptr);
    } catch (...) {
        prg->vol->DragDropToolParent = 0;
        return -1;
    }
    prg->vol->DragDropToolParent = 0;
    const int result = dialog->ShowModal();
    delete dialog;
    return result == mrOk ? 1 : 2;
}
