// The editor's dialogs. Every form lays out its controls in code, in the form's own pixels,
// with the form font of the component library.
#include "components/editor/view/zovedu_dialogs.h"
#include "components/editor/view/zovedu_filedialog.h"
#include "components/editor/view/zovedu_print.h"
#include "components/editor/view/zovedu_session.h"

#include "components/base/visual/zccommon_forms.h"
#include "components/base/visual/zccommon_stdbuttons.h"
#include "components/base/zcsystem_options.h"
#include "platform/classes/filer.h"
#include "platform/classes/sysutils.h"
#include "platform/uiservice.h"
#include "platform/visual/extctrls.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QIcon>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QTimer>

#include <algorithm>
#include <cstdio>

// Builds the editor's dialogs in code and connects them to the text buffers through
// TZoveduSourceUI, which InstallMemoDialogs registers. The find and replace forms work on a
// private copy of the search options, fill their controls from it, and hand it back with
// SetSearchOptions when a button accepts the input. The modal forms are made per question, while
// the modeless find window is a single one held in ZoveduSession and acts on the session's
// CurrentFindSource. That pointer is cleared in SourceDestroyed, so handlers check it before use.
// The history combo boxes keep their lists in the registry, under a key made from the form's and
// the control's names unless RegName is set.
QOR_IMPLEMENT_CLASS(TZcHistoryEditor, TComboBox, "Zovedu")
{
    // The property reads and writes the member directly. Leaving it empty is allowed: GetRegName
    // then derives a key from the component names.
    b.Str("RegName", &TZcHistoryEditor::RegName, &TZcHistoryEditor::RegName);
}
QOR_IMPLEMENT_CLASS(TDlgRadioGroup, TGroupBox, "Zovedu") {}
QOR_IMPLEMENT_CLASS(TDialogForm, TForm, "Zovedu") {}
QOR_IMPLEMENT_CLASS(TSearchFormBase, TDialogForm, "Zovedu") {}
QOR_IMPLEMENT_CLASS(TSrchDialog, TSearchFormBase, "Zovedu") {}
QOR_IMPLEMENT_CLASS(TReplDialog, TSearchFormBase, "Zovedu") {}
QOR_IMPLEMENT_CLASS(TFrmSearRepl, TForm, "Zovedu") {}
QOR_IMPLEMENT_CLASS(TInputLineForm, TDialogForm, "Zovedu") {}
QOR_IMPLEMENT_CLASS(TReaderErrorDlg, TDialogForm, "Zovedu") {}
QOR_IMPLEMENT_CLASS(TReplaceQuestion, TDialogForm, "Zovedu") {}

namespace {

// Plain text substitution instead of printf, so percent signs inside Arg are copied as they are.
// The first "%s" is replaced and a format without one comes back unchanged: "Search string '%s'
// not found" with "50%" gives "Search string '50%' not found".
std::string formatOne(const char* Format, const std::string& Arg)
{
    std::string s = Format;
    const size_t at = s.find("%s");
    return at == std::string::npos ? s : s.replace(at, 2, Arg);
}

// The option button's picture: two chevrons pointing down (more) on the left half, pointing up
// (less) on the right half.
QImage makeExImage()
{
    const int h = 16;
    // Both pictures share one 32 by 16 image. setPanel cuts out the 16 pixel square it needs, so
    // the halves must stay equally wide and in this order.
    QImage img(2 * h, h, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(40, 40, 40), 1.6));
    for (int half = 0; half < 2; ++half) {
        const double x0 = half * h + 4, x1 = half * h + h / 2.0, x2 = half * h + h - 4;
        for (double y : {4.0, 9.0}) {
            // The tip lies 3 pixels below the base in the left half and 3 above it in the right
            // half. For y = 4 the left chevron runs (4,4), (8,7), (12,4), and the right one runs
            // (20,7), (24,4), (28,7).
            const double tip = half == 0 ? y + 3 : y, base = half == 0 ? y : y + 3;
            p.drawPolyline(QPolygonF({QPointF(x0, base), QPointF(x1, tip), QPointF(x2, base)}));
        }
    }
    return img;
}

}  // namespace

// ---- what the forms share -------------------------------------------------------------------

void SetUpDialogForm(TForm* Form, const std::string& Name, const std::string& Caption, int ClientWidth,
                     int ClientHeight)
{
    // The name is more than a label: GetRegName puts it into the registry key of the history boxes
    // on this form, so renaming a form makes its saved histories start afresh.
    Form->SetName(Name);
    Form->SetBorderStyle(bsDialog);
    Form->Position = poScreenCenter;
    SetFormFont(Form);
    Form->SetCaption(Caption);
    Form->SetClientWidth(ClientWidth);
    Form->SetClientHeight(ClientHeight);
}

// A Result other than mrNone closes a modal form with that value when the button is clicked.
// Buttons that must leave the form open, such as Help or those of the modeless window, pass
// mrNone.
TButton* MakeDialogButton(TComponent* Owner, TWinControl* Parent, const std::string& Name, int Left, int Top,
                          const std::string& Caption, int Result)
{
    auto* b = PlaceControl<TButton>(Owner, Parent, Name, Left, Top, 75, 25, Caption);
    b->ModalResult = Result;
    return b;
}

void TDialogForm::DoShow()
{
    TForm::DoShow();
    // Without a hook no timer is started at all.
    if (!ZoveduSession().OnDialogShown) return;
    // Queued: the hook runs once the modal loop that shows the form is running.
    QTimer::singleShot(0, [this] {
        // The hook is looked up again because it may have been removed between queuing and
        // running.
        if (const auto& shown = ZoveduSession().OnDialogShown) shown(this);
    });
}

// ---- history combo box ---------------------------------------------------------------------

TZcHistoryEditor::TZcHistoryEditor(TComponent* AOwner) : TComboBox(AOwner) {}

TZcHistoryEditor::~TZcHistoryEditor() = default;

// With RegName empty, the owner's name and the control's name are joined: SearText on SrchDialog
// gives "EditHistory\SrchDialogSearText". This keeps the two SearText boxes of the find and the
// replace dialog apart. Controls without any name share the "Default" entry.
std::string TZcHistoryEditor::GetRegName() const
{
    std::string n = RegName;
    if (n.empty()) {
        n = (GetOwnerComponent() ? GetOwnerComponent()->GetName() : std::string()) + GetName();
        if (n.empty()) n = "Default";
    }
    return "EditHistory\\" + n;
}

// Stores the list as one string, newest entry first, with the entries separated by CR LF and cut
// at MaxHistory. LoadHistory splits at the line breaks again, so an entry cannot itself contain
// one.
void TZcHistoryEditor::SaveHistory()
{
    std::string text;
    const int n = std::min(Items()->Count(), MaxHistory);
    for (int i = 0; i < n; ++i) {
        if (i) text += "\r\n";
        text += Items()->Strings(i);
    }
    try {
        WriteToRegistry(GetRegName(), Variant(text));
    } catch (const Exception&) {
        // A history that cannot be stored is only lost, never a reason to stop the dialog.
    }
}

// Replaces the list with the stored one but leaves the text in the field alone. It runs both from
// Loaded and from CreateWnd, so it must be harmless when repeated: the list is cleared before it
// is filled.
void TZcHistoryEditor::LoadHistory()
{
    Variant v;
    try {
        ReadFromRegistry(GetRegName(), Variant(std::string()), v);
    } catch (const Exception&) {
        // A failed read returns before anything is cleared, so the present list and text stay.
        return;
    }
    // Taken before the list is touched, since clearing and refilling the items can change the
    // text.
    const std::string keep = GetText();
    Items()->Clear();
    SetItemIndex(-1);
    int added = 0;
    for (QString line : QString::fromStdString(v.AsString()).split('\n')) {
        // Splitting at the line feed leaves the carriage return of each CR LF pair at the end of
        // the line. A stored empty string yields one empty line, which is skipped, so the list
        // ends up empty.
        if (line.endsWith('\r')) line.chop(1);
        if (line.isEmpty()) continue;
        // Blank lines are skipped before this count, so they do not use up places. The loop stops
        // at the first entry beyond MaxHistory.
        if (added++ >= MaxHistory) break;
        Items()->Add(line.toStdString());
    }
    // Filling the list may have put an entry into the field: the field keeps its text.
    SetItemIndex(-1);
    // Puts a text that differs from keep into the field first, a blank if keep is empty and an
    // empty one otherwise. The following SetText(keep) is then a real change and cannot be passed
    // over as setting the same value.
    SetText(keep.empty() ? " " : std::string());
    SetText(keep);
}

// Moves the current text to the top of the list. With the entries b, a, c and the text "a", the
// old "a" is deleted and a new one inserted first, giving a, b, c. An empty text is not entered.
// Nothing is stored here: that is left to SaveHistory.
void TZcHistoryEditor::HistoryChanged()
{
    const std::string t = GetText();
    // Counts down so that deleting an entry does not shift those still to be checked.
    for (int i = Items()->Count() - 1; i >= 0; --i)
        if (Items()->Strings(i) == t) Items()->Delete(i);
    if (!t.empty()) Items()->Insert(0, t);
    while (Items()->Count() > MaxHistory) Items()->Delete(Items()->Count() - 1);
    // Deleting or inserting items may disturb the field, so the text saved at the start is put
    // back.
    SetText(t);
}

void TZcHistoryEditor::Loaded()
{
    TComboBox::Loaded();
    LoadHistory();
}

// Reads the history again for the new window, which restores what DestroyWnd stored when a window
// is destroyed and made anew.
void TZcHistoryEditor::CreateWnd()
{
    TComboBox::CreateWnd();
    LoadHistory();
}

// The list is saved first, while the control still has its window and items.
void TZcHistoryEditor::DestroyWnd()
{
    SaveHistory();
    TComboBox::DestroyWnd();
}

// Enters the text into the history when the focus leaves the field and when Enter is offered to
// the control as a special key. The second case matters for dialogs with a default button, where
// Enter may be used up before it arrives as a key press. The message goes on to the base class in
// both cases.
void TZcHistoryEditor::WndProc(TMessage& Message)
{
    if (Message.Msg == CM_EXIT) HistoryChanged();
    if (Message.Msg == CM_WANTSPECIALKEY && Message.WParam == VK_RETURN) HistoryChanged();
    TComboBox::WndProc(Message);
}

// With the list dropped down, Enter just closes it; otherwise it enters the text into the history.
// Enter is then set to 0 so that the base class does not act on it. Escape is swallowed too when
// the list is closed, but passes through when it is open, so that the list can react to it.
void TZcHistoryEditor::KeyPress(char32_t& Key)
{
    // The Qt widget is asked for only when the handle exists, so that a key press does not create
    // it.
    QComboBox* q = HandleAllocated() ? Q() : nullptr;
    const bool dropped = q && q->view() && q->view()->isVisible();
    if (Key == U'\r') {
        if (dropped)
            q->hidePopup();
        else
            HistoryChanged();
        Key = 0;
    } else if (Key == 27 && !dropped) {
        Key = 0;
    }
    TComboBox::KeyPress(Key);
}

// ---- radio group ---------------------------------------------------------------------------

TDlgRadioGroup::TDlgRadioGroup(TComponent* AOwner) : TGroupBox(AOwner) {}

// Meant to be called once per group, after the group has its name and width, because both are used
// here. The buttons are named by position, such as ScopeGroup0 and ScopeGroup1, and stand 20
// pixels apart: at y 18 and 38, which fits the 66 pixel groups of the search forms.
void TDlgRadioGroup::SetItems(const std::vector<std::string>& Captions)
{
    int y = 18;
    for (const std::string& c : Captions) {
        auto* r =
            PlaceControl<TRadioButton>(GetOwnerComponent(), this, GetName() + std::to_string(buttons_.size()),
                                       8, y, GetWidth() - 16, 18, c);
        buttons_.push_back(r);
        y += 20;
    }
}

// Gives -1 when no button is checked, which callers must expect; saveCommon treats it like the
// first choice.
int TDlgRadioGroup::GetItemIndex() const
{
    for (size_t i = 0; i < buttons_.size(); ++i)
        if (buttons_[i]->GetChecked()) return int(i);
    return -1;
}

// Sets each button explicitly instead of relying on the others being unchecked. An index outside
// the list, such as -1, leaves none checked.
void TDlgRadioGroup::SetItemIndex(int Index)
{
    for (size_t i = 0; i < buttons_.size(); ++i) buttons_[i]->SetChecked(int(i) == Index);
}

// ---- modal find and replace ----------------------------------------------------------------

TSearchFormBase::TSearchFormBase(TComponent* AOwner) : TDialogForm(AOwner), options_(new TSearchOptions())
{
    // The form edits its own copy, so Cancel needs no undo: the shared options change when a
    // button handler calls SetSearchOptions. The form remains the owner of the copy and deletes it
    // in its destructor.
    options_->Assign(GetSearchOptions());
}

TSearchFormBase::~TSearchFormBase() { delete options_; }

// Creates the controls that both modal forms have; it must run before fillCommon and before
// anything is placed into OptionsGroup. P is the tab page in the find dialog and the form itself
// in the replace dialog. Top places the search text, GroupTop the two upper groups, and the lower
// groups follow from the height.
void TSearchFormBase::buildCommon(TWinControl* P, int Top, int GroupTop, bool FourOptions)
{
    LTexttFind = PlaceControl<TLabel>(this, P, "LTexttFind", 8, Top + 4, 90, 16, "&Text to find:");
    SearText = PlaceControl<TZcHistoryEditor>(this, P, "SearText", 100, Top, 240, 24);
    LTexttFind->FocusControl = SearText;
    // Three check boxes end at 62 + 20 = 82 and fit into 88. The fourth, which TReplDialog adds at
    // 83, ends at 103 and needs 108. In the replace dialog the lower groups thus start at 72 + 108
    // + 6 = 186 and end at 252, above the buttons at 264.
    const int g = GroupTop, gh = FourOptions ? 108 : 88;
    OptionsGroup = PlaceControl<TGroupBox>(this, P, "OptionsGroup", 8, g, 164, gh, "Options");
    CaseSens = PlaceControl<TCheckBox>(this, OptionsGroup, "CaseSens", 8, 20, 150, 20, "&Case sensitive");
    WholeWord = PlaceControl<TCheckBox>(this, OptionsGroup, "WholeWord", 8, 41, 150, 20, "&Whole words only");
    RegExpr = PlaceControl<TCheckBox>(this, OptionsGroup, "RegExpr", 8, 62, 150, 20, "Regular e&xpressions");
    DirectionGroup = PlaceControl<TGroupBox>(this, P, "DirectionGroup", 180, g, 160, gh, "Direction");
    dirForward = PlaceControl<TRadioButton>(this, DirectionGroup, "dirForward", 8, 20, 140, 20, "Forwar&d");
    dirBackward =
        PlaceControl<TRadioButton>(this, DirectionGroup, "dirBackward", 8, 41, 140, 20, "&Backward");
    ScopeGroup = PlaceControl<TDlgRadioGroup>(this, P, "ScopeGroup", 8, g + gh + 6, 164, 66, "Scope");
    ScopeGroup->SetItems({"&Global", "&Selected text"});
    OriginGroup = PlaceControl<TDlgRadioGroup>(this, P, "OriginGroup", 180, g + gh + 6, 160, 66, "Origin");
    OriginGroup->SetItems({"&From cursor", "&Entire scope"});
}

// Copies the options into the controls. A direction, scope or origin other than the one tested for
// falls back to forward, global and from cursor, so one button of each pair is checked.
void TSearchFormBase::fillCommon()
{
    SearText->SetText(options_->TextToFind);
    CaseSens->SetChecked(options_->CaseSensitive);
    WholeWord->SetChecked(options_->WholeWordsOnly);
    RegExpr->SetChecked(options_->RegularExpr);
    dirBackward->SetChecked(options_->Direction == sdBackward);
    dirForward->SetChecked(options_->Direction != sdBackward);
    ScopeGroup->SetItemIndex(options_->Scope == ssSelectedText ? 1 : 0);
    OriginGroup->SetItemIndex(options_->Origin == soEntireScope ? 1 : 0);
}

// The reverse of fillCommon. It changes only the private copy; the caller still has to pass that
// on with SetSearchOptions. The replacement fields are not touched here.
void TSearchFormBase::saveCommon()
{
    options_->TextToFind = SearText->GetText();
    options_->CaseSensitive = CaseSens->GetChecked();
    options_->WholeWordsOnly = WholeWord->GetChecked();
    options_->RegularExpr = RegExpr->GetChecked();
    options_->Direction = dirBackward->GetChecked() ? sdBackward : sdForward;
    options_->Scope = ScopeGroup->GetItemIndex() == 1 ? ssSelectedText : ssGlobal;
    options_->Origin = OriginGroup->GetItemIndex() == 1 ? soEntireScope : soFromCursor;
}

TSrchDialog::TSrchDialog(TComponent* AOwner) : TSearchFormBase(AOwner)
{
    SetUpDialogForm(this, "SrchDialog", "Find Text", 364, 280);
    PageControl = PlaceControl<TPageControl>(this, this, "PageControl", 4, 4, 356, 238);
    EditorFindPage = new TTabSheet(this);
    EditorFindPage->SetName("EditorFindPage");
    EditorFindPage->SetCaption("Find");
    EditorFindPage->SetPageControl(PageControl);
    FileFindPage = new TTabSheet(this);
    FileFindPage->SetName("FileFindPage");
    FileFindPage->SetCaption("Find in Files");
    // The page exists but its tab stays hidden, and no controls are placed on it here.
    FileFindPage->TabVisible = false;
    FileFindPage->SetPageControl(PageControl);
    PageControl->SetActivePage(EditorFindPage);
    buildCommon(EditorFindPage, 8, 40, false);
    OKBut = MakeDialogButton(this, this, "OKBut", 124, 248, "OK", mrOk);
    CancelBut = MakeDialogButton(this, this, "CancelBut", 204, 248, "Cancel", mrCancel);
    HelpBut = MakeDialogButton(this, this, "HelpBut", 284, 248, "&Help", mrNone);
    OKBut->Default = true;
    CancelBut->Cancel = true;
    // Called after all three buttons stand in their places, since it rearranges them according to
    // the help button setting.
    UpdateStandardButtons(OKBut, CancelBut, HelpBut);
    OKBut->OnClick = TNotifyEvent(this, &TSrchDialog::OKButClick);
    fillCommon();
    SetActiveControl(SearText);
}

// Runs before the dialog is gone, so the controls can still be read. The text enters the history
// first so that SaveHistory stores it along with the older entries.
void TSrchDialog::OKButClick(TObject*)
{
    SearText->HistoryChanged();
    saveCommon();
    SetSearchOptions(options_);
    SearText->SaveHistory();
}

TReplDialog::TReplDialog(TComponent* AOwner) : TSearchFormBase(AOwner)
{
    SetUpDialogForm(this, "ReplDialog", "Replace Text", 352, 298);
    buildCommon(this, 8, 72, true);
    LReplWith = PlaceControl<TLabel>(this, this, "LReplWith", 8, 40, 90, 16, "&Replace with:");
    ReplText = PlaceControl<TZcHistoryEditor>(this, this, "ReplText", 100, 36, 240, 24);
    LReplWith->FocusControl = ReplText;
    // Tab goes from the text to find to its replacement, as they stand, before the options.
    ReplText->SetTabOrder(SearText->GetTabOrder() + 1);
    // Uses the room that buildCommon leaves in the group when FourOptions is true.
    PromptRepl =
        PlaceControl<TCheckBox>(this, OptionsGroup, "PromptRepl", 8, 83, 150, 20, "&Prompt on replace");
    const int by = 264;
    OKBut = MakeDialogButton(this, this, "OKBut", 12, by, "OK", mrOk);
    ReplBut = MakeDialogButton(this, this, "ReplBut", 92, by, "Replace &All", mrAll);
    ReplBut->SetWidth(90);
    CancelBut = MakeDialogButton(this, this, "CancelBut", 187, by, "Cancel", mrCancel);
    HelpBut = MakeDialogButton(this, this, "HelpBut", 267, by, "&Help", mrNone);
    OKBut->Default = true;
    CancelBut->Cancel = true;
    // Replace All stands between OK and Cancel: without Help, OK and Replace All move one
    // place right with Cancel instead of OK taking Cancel's place.
    const int step = HelpBut->GetLeft() - CancelBut->GetLeft();
    // Both positions are measured before UpdateStandardButtons moves the buttons. The step is 267
    // - 187 = 80, so without Help OK goes from 12 to 92 and Replace All from 92 to 172. With its
    // width of 90 the latter ends at 262, just left of the Help button's place at 267.
    const int okLeft = OKBut->GetLeft();
    UpdateStandardButtons(OKBut, CancelBut, HelpBut);
    if (!boolShowHelpButton) {
        OKBut->SetLeft(okLeft + step);
        ReplBut->SetLeft(ReplBut->GetLeft() + step);
    }
    OKBut->OnClick = TNotifyEvent(this, &TReplDialog::OKButClick);
    ReplBut->OnClick = TNotifyEvent(this, &TReplDialog::ReplButClick);
    fillCommon();
    ReplText->SetText(options_->ReplaceWith);
    PromptRepl->SetChecked(options_->PromptOnReplace);
    SetActiveControl(SearText);
}

// Passes the whole form on to the shared options. ReplaceAll is what tells the two buttons apart:
// false from OK, true from Replace All.
void TReplDialog::SaveOptions(bool ReplaceAll)
{
    saveCommon();
    options_->ReplaceWith = ReplText->GetText();
    options_->PromptOnReplace = PromptRepl->GetChecked();
    options_->ReplaceAll = ReplaceAll;
    SetSearchOptions(options_);
}

void TReplDialog::OKButClick(TObject*)
{
    SearText->HistoryChanged();
    ReplText->HistoryChanged();
    SaveOptions(false);
    SearText->SaveHistory();
    ReplText->SaveHistory();
}

// Same steps as OKButClick, but with ReplaceAll set, and the dialog closes with mrAll instead of
// mrOk.
void TReplDialog::ReplButClick(TObject*)
{
    UpdateEditors(this);
    SearText->HistoryChanged();
    ReplText->HistoryChanged();
    SaveOptions(true);
    SearText->SaveHistory();
    ReplText->SaveHistory();
}

// ---- modeless find / replace / go to -------------------------------------------------------

TFrmSearRepl::TFrmSearRepl(TComponent* AOwner)
    : TForm(AOwner), options_(new TSearchOptions()), exImage_(makeExImage())
{
    // The whole window is laid out with the option panel open; setPanel later moves the buttons
    // and the lower edge by the panel's height.
    const int by = 224;  // the row of buttons
    SetUpDialogForm(this, "FrmSearRepl", "Find and Replace", 380, by + 30);
    SetFormStyle(fsStayOnTop);
    options_->Assign(GetSearchOptions());
    PageControl = PlaceControl<TPageControl>(this, this, "PageControl", 4, 4, 372, 104);
    auto page = [&](const std::string& Name, const std::string& Caption) {
        auto* t = new TTabSheet(this);
        t->SetName(Name);
        t->SetCaption(Caption);
        t->SetPageControl(PageControl);
        return t;
    };
    EditorFindPage = page("EditorFindPage", "Find");
    EditorReplacePage = page("EditorReplacePage", "Replace");
    GotoTab = page("GotoTab", "Go to line Number");
    LTexttFind = PlaceControl<TLabel>(this, EditorFindPage, "LTexttFind", 8, 12, 90, 16, "&Text to find:");
    SearText = PlaceControl<TZcHistoryEditor>(this, EditorFindPage, "SearText", 100, 8, 256, 24);
    InfoLbl = PlaceControl<TLabel>(this, EditorFindPage, "InfoLbl", 8, 44, 348, 16);
    Label1 = PlaceControl<TLabel>(this, EditorReplacePage, "Label1", 8, 8, 90, 16, "&Text to find:");
    SearText1 = PlaceControl<TZcHistoryEditor>(this, EditorReplacePage, "SearText1", 100, 4, 256, 24);
    LReplWith = PlaceControl<TLabel>(this, EditorReplacePage, "LReplWith", 8, 36, 90, 16, "&Replace with:");
    ReplText = PlaceControl<TZcHistoryEditor>(this, EditorReplacePage, "ReplText", 100, 32, 256, 24);
    InfoLbl1 = PlaceControl<TLabel>(this, EditorReplacePage, "InfoLbl1", 8, 60, 348, 16);
    InputLabel = PlaceControl<TLabel>(this, GotoTab, "InputLabel", 8, 12, 90, 16, "&Enter number:");
    LineEd = PlaceControl<TEdit>(this, GotoTab, "LineEd", 100, 8, 110, 24);
    Label4 = PlaceControl<TLabel>(this, GotoTab, "Label4", 220, 12, 40, 16, "Kind:");
    GotoBox = PlaceControl<TListBox>(this, GotoTab, "GotoBox", 264, 8, 92, 40);
    GotoBox->Items()->Add("Line");
    GotoBox->Items()->Add("BookMark");
    GotoBox->SetItemIndex(0);
    InfoLbl2 = PlaceControl<TLabel>(this, GotoTab, "InfoLbl2", 8, 52, 348, 16);
    // The labels keep their full width whatever their text is, since they start empty and receive
    // messages of varying length later.
    for (TLabel* l : {InfoLbl, InfoLbl1, InfoLbl2}) l->SetAutoSize(false);

    ExPanel = PlaceControl<TPanel>(this, this, "ExPanel", 4, 112, 372, 108);
    ExPanel->BevelOuter = bvNone;
    gbxDirection = PlaceControl<TGroupBox>(this, ExPanel, "gbxDirection", 0, 0, 112, 104, "Direction");
    dirForward = PlaceControl<TRadioButton>(this, gbxDirection, "dirForward", 8, 20, 100, 20, "Forwar&d");
    dirBackward = PlaceControl<TRadioButton>(this, gbxDirection, "dirBackward", 8, 44, 100, 20, "&Backward");
    gbxOptions = PlaceControl<TGroupBox>(this, ExPanel, "gbxOptions", 116, 0, 144, 104, "Options");
    CaseSens = PlaceControl<TCheckBox>(this, gbxOptions, "CaseSens", 8, 20, 132, 20, "&Case sensitive");
    WholeWord = PlaceControl<TCheckBox>(this, gbxOptions, "WholeWord", 8, 44, 132, 20, "&Whole words only");
    RegExpr = PlaceControl<TCheckBox>(this, gbxOptions, "RegExpr", 8, 68, 132, 20, "Regular e&xpressions");
    gbxScope = PlaceControl<TGroupBox>(this, ExPanel, "gbxScope", 264, 0, 108, 104, "Scope");
    ScopeGlobal = PlaceControl<TRadioButton>(this, gbxScope, "ScopeGlobal", 8, 20, 96, 20, "&Global");
    ScopeSelected =
        PlaceControl<TRadioButton>(this, gbxScope, "ScopeSelected", 8, 44, 96, 20, "&Selected text");
    // The panel's 108 pixels plus the gap of 4 below it. Folding moves the button row from 224 to
    // 112, just under the page control that ends at 108, and the client height from 254 to 142.
    panelHeight_ = ExPanel->GetHeight() + 4;

    ExBtn = MakeDialogButton(this, this, "ExBtn", 4, by, "&Less", mrNone);
    FindBtn = MakeDialogButton(this, this, "FindBtn", 84, by, "Find", mrNone);
    ReplBtn = MakeDialogButton(this, this, "ReplBtn", 158, by, "Replace", mrNone);
    // Shares its place with GoToBtn. PageControlChange shows one of the two, depending on the
    // page.
    ReplAllBtn = MakeDialogButton(this, this, "ReplAllBtn", 232, by, "Replace &All", mrNone);
    GoToBtn = MakeDialogButton(this, this, "GoToBtn", 232, by, "Go To", mrNone);
    CloseBtn = MakeDialogButton(this, this, "CloseBtn", 306, by, "Close", mrNone);
    for (TButton* b : {FindBtn, ReplBtn, ReplAllBtn, GoToBtn, CloseBtn}) b->SetWidth(70);
    CloseBtn->Cancel = true;
    GoToBtn->SetVisible(false);

    ExBtn->OnClick = TNotifyEvent(this, &TFrmSearRepl::ExBtnClick);
    FindBtn->OnClick = TNotifyEvent(this, &TFrmSearRepl::FindBtnClick);
    ReplBtn->OnClick = TNotifyEvent(this, &TFrmSearRepl::ReplBtnClick);
    // Both replace buttons use one handler, which tells them apart by Sender.
    ReplAllBtn->OnClick = TNotifyEvent(this, &TFrmSearRepl::ReplBtnClick);
    GoToBtn->OnClick = TNotifyEvent(this, &TFrmSearRepl::GoToBtnClick);
    CloseBtn->OnClick = TNotifyEvent(this, &TFrmSearRepl::CloseBtnClick);
    PageControl->OnChange = TNotifyEvent(this, &TFrmSearRepl::PageControlChange);

    ShowInfo("");
    SearText->SetText(options_->TextToFind);
    SearText1->SetText(options_->TextToFind);
    ReplText->SetText(options_->ReplaceWith);
    CaseSens->SetChecked(options_->CaseSensitive);
    WholeWord->SetChecked(options_->WholeWordsOnly);
    RegExpr->SetChecked(options_->RegularExpr);
    dirBackward->SetChecked(options_->Direction == sdBackward);
    dirForward->SetChecked(options_->Direction != sdBackward);
    ScopeSelected->SetChecked(options_->Scope == ssSelectedText);
    ScopeGlobal->SetChecked(options_->Scope != ssSelectedText);
    // The window starts compact: the option panel is toggled off once.
    ExBtnClick(ExBtn);
    // Brings the enabled, visible and default states of the buttons in line with the first page
    // shown.
    PageControlChange(PageControl);
}

// The session's pointer is cleared only if it still names this window; after DoClose it may
// already belong to a newer one.
TFrmSearRepl::~TFrmSearRepl()
{
    if (ZoveduSession().FrmSearRepl == this) ZoveduSession().FrmSearRepl = nullptr;
    delete options_;
}

// The window is modeless: this shows it and returns at once, so mrNone says nothing about what the
// person will do.
int TFrmSearRepl::ShowModal()
{
    Show();
    return mrNone;
}

// Folds the option panel in or out. The early return matters because the moves are relative:
// applying the same state twice would shift the buttons and the height twice.
void TFrmSearRepl::setPanel(bool Shown)
{
    if (Shown == panelShown_) return;
    panelShown_ = Shown;
    ExPanel->SetVisible(Shown);
    ExBtn->SetCaption(Shown ? "&Less" : "&More");
    const int h = exImage_.height();
    // The open panel gets the right half of the picture, pointing up for less, and the folded one
    // the left half, pointing down for more.
    ExBtn->Q()->setIcon(QIcon(QPixmap::fromImage(exImage_.copy(Shown ? h : 0, 0, h, h))));
    const int d = Shown ? panelHeight_ : -panelHeight_;
    for (TButton* b : {ExBtn, FindBtn, ReplBtn, ReplAllBtn, GoToBtn, CloseBtn}) b->SetTop(b->GetTop() + d);
    SetClientHeight(ClientHeight() + d);
}

void TFrmSearRepl::ExBtnClick(TObject*) { setPanel(!panelShown_); }

// Indices outside the three pages are clamped, so -1 opens Find and 7 opens Go to line. The active
// control is set even while the window is hidden; the focus moves only if the window is visible
// and the field can take it. PageControlChange is called directly so that the buttons fit the page
// whether or not the index change raised the event.
void TFrmSearRepl::SetActiveIndex(int Index)
{
    Index = std::clamp(Index, 0, 2);
    PageControl->SetActivePageIndex(Index);
    TWinControl* target = Index == 0   ? static_cast<TWinControl*>(SearText)
                          : Index == 1 ? static_cast<TWinControl*>(SearText1)
                                       : LineEd;
    SetActiveControl(target);
    if (GetVisible() && target->CanFocus()) target->SetFocus();
    PageControlChange(PageControl);
}

// Find works on the first two pages, the replace buttons on the second, and Go To takes over on
// the third. Enter follows the page: Find, Replace or Go To becomes the default button. A message
// from the previous page is cleared.
void TFrmSearRepl::PageControlChange(TObject*)
{
    const int page = PageControl->GetActivePageIndex();
    const bool go = page == 2;
    ExBtn->SetEnabled(!go);
    FindBtn->SetEnabled(!go);
    ReplAllBtn->SetVisible(!go);
    GoToBtn->SetVisible(go);
    ReplBtn->SetEnabled(page == 1);
    ReplAllBtn->SetEnabled(page == 1);
    for (auto [b, on] :
         {std::pair{FindBtn, page == 0}, std::pair{ReplBtn, page == 1}, std::pair{GoToBtn, go}}) {
        b->Default = on;
        // The Default property covers a button whose widget is yet to be created; an existing
        // widget has to be told directly.
        if (b->HandleAllocated()) b->Q()->setDefault(on);
    }
    // The search options mean nothing for a jump, so the panel is folded. It stays folded on
    // returning to the other pages until More is clicked.
    if (go) setPanel(false);
    ShowInfo("");
}

// The same message goes to the label of each page, so it is visible whichever page is active.
void TFrmSearRepl::ShowInfo(const std::string& S)
{
    for (TLabel* l : {InfoLbl, InfoLbl1, InfoLbl2}) l->SetCaption(S);
}

// Find and Replace have separate text fields, so the active page decides which one counts; on the
// Go to page it is the Find field. This window has no choice of origin and no prompt box, so those
// two options are set to fixed values. ReplaceAll is not set here: ReplBtnClick does that before
// calling.
void TFrmSearRepl::AssignOptions()
{
    options_->TextToFind =
        PageControl->GetActivePageIndex() == 1 ? SearText1->GetText() : SearText->GetText();
    options_->ReplaceWith = ReplText->GetText();
    options_->CaseSensitive = CaseSens->GetChecked();
    options_->WholeWordsOnly = WholeWord->GetChecked();
    options_->RegularExpr = RegExpr->GetChecked();
    options_->Direction = dirBackward->GetChecked() ? sdBackward : sdForward;
    options_->Scope = ScopeSelected->GetChecked() ? ssSelectedText : ssGlobal;
    options_->Origin = soFromCursor;
    options_->PromptOnReplace = false;
    SetSearchOptions(options_);
}

// Without a buffer the click does nothing. The options are passed on before Find, which takes no
// arguments and so depends on them being set.
void TFrmSearRepl::FindBtnClick(TObject*)
{
    TCustomMemoSource* const s = ZoveduSession().CurrentFindSource;
    if (!s) return;
    AssignOptions();
    if (s->Find())
        ShowInfo("");
    else
        ShowInfo(formatOne("Search string '%s' not found", options_->GetDisplayTextToFind()));
}

void TFrmSearRepl::ReplBtnClick(TObject* Sender)
{
    TZoveduSession& z = ZoveduSession();
    if (!z.CurrentFindSource) return;
    const bool all = Sender == ReplAllBtn;
    // Has to precede AssignOptions, which hands the options over with this value in them.
    options_->ReplaceAll = all;
    AssignOptions();
    const bool r = z.CurrentFindSource->Replace();
    // The buffer may have gone while a question was open.
    if (!z.CurrentFindSource) return;
    // For a single replacement the result of Replace decides; for Replace All it is the count.
    // Zero replacements are reported as not found, while five give "5 replacements have been
    // made".
    if ((!all && !r) || (all && z.CurrentFindSource->ReplaceCount == 0))
        ShowInfo(formatOne("Search string '%s' not found", options_->GetDisplayTextToFind()));
    else if (all)
        ShowInfo(std::to_string(z.CurrentFindSource->ReplaceCount) + " replacements have been made");
    else
        ShowInfo("");
}

void TFrmSearRepl::GoToBtnClick(TObject*)
{
    TCustomMemoSource* const s = ZoveduSession().CurrentFindSource;
    if (!s) return;
    // A text that is no number raises the conversion error here, before any jump, and the old
    // message stays.
    const int32_t n = StrToInt(LineEd->GetText());
    if (GotoBox->GetItemIndex() != 1) {
        // The person counts lines from 1.
        s->JumpTo(0, std::max(0, n - 1));
        ShowInfo("");
        return;
    }
    TMemoPoint p;
    // For a bookmark the number is used as it stands, without subtracting 1, and the jump goes to
    // the stored column as well as the line.
    if (s->FindBookMark(n, p)) {
        s->JumpTo(p.X, p.Y);
        ShowInfo("");
    } else {
        ShowInfo("Bookmark " + std::to_string(n) + " not found");
    }
}

// Keeps the entries as the shared options before closing. Close itself does not store them.
void TFrmSearRepl::CloseBtnClick(TObject*)
{
    AssignOptions();
    Close();
}

// The window is freed after closing rather than hidden. The session's pointer is cleared already
// here, so a search started before the window is really gone gets a new one.
void TFrmSearRepl::DoClose(TCloseAction& Action)
{
    TForm::DoClose(Action);
    Action = caFree;
    if (ZoveduSession().FrmSearRepl == this) ZoveduSession().FrmSearRepl = nullptr;
}

// Moves the window vertically away from R, the place of the found text, and leaves it alone if the
// two merely touch. It goes below R if it fits there, otherwise above. With a height of 300 and a
// work area ending at 1000, R.Bottom = 400 puts the top at 400, whereas R from 780 to 800 would
// need 1100, so the top becomes 480.
void TFrmSearRepl::MakeSearchVisible(const TRect& R)
{
    const TRect me = BoundsRect();
    const bool overlaps = me.Left < R.Right && R.Left < me.Right && me.Top < R.Bottom && R.Top < me.Bottom;
    if (!overlaps) return;
    const TRect work = Screen->WorkAreaRect();
    if (R.Bottom + me.Height() < work.Bottom)
        SetTop(R.Bottom);
    else
        SetTop(R.Top - me.Height());
}

// ---- input line ----------------------------------------------------------------------------

TInputLineForm::TInputLineForm(TComponent* AOwner) : TDialogForm(AOwner)
{
    SetUpDialogForm(this, "InputLineForm", "Go to line Number", 300, 96);
    InputLabel = PlaceControl<TLabel>(this, this, "InputLabel", 8, 8, 284, 16, "&Enter new line number:");
    PropEdit = PlaceControl<TEdit>(this, this, "PropEdit", 8, 28, 284, 24);
    InputLabel->FocusControl = PropEdit;
    OkBut = MakeDialogButton(this, this, "OkBut", 56, 64, "OK", mrOk);
    CancelBut = MakeDialogButton(this, this, "CancelBut", 136, 64, "Cancel", mrCancel);
    HelpBut = MakeDialogButton(this, this, "HelpBut", 216, 64, "&Help", mrNone);
    OkBut->Default = true;
    CancelBut->Cancel = true;
    UpdateStandardButtons(OkBut, CancelBut, HelpBut);
    SetActiveControl(PropEdit);
}

// The caller has to free the form; readLine does so by holding it in a unique_ptr.
TInputLineForm* CreateInputForm(const std::string& Caption, const std::string& Prompt, int HelpContext)
{
    auto* f = new TInputLineForm(Application);
    f->SetCaption(Caption);
    f->InputLabel->SetCaption(Prompt);
    f->HelpContext = HelpContext;
    return f;
}

namespace {

// The input-line dialog asking for S; OnCreate sees the form before it is shown.
bool readLine(const std::string& Caption, const std::string& Prompt, int HelpContext, std::string& S,
              const std::function<void(TInputLineForm*)>& OnCreate)
{
    std::unique_ptr<TInputLineForm> f(CreateInputForm(Caption, Prompt, HelpContext));
    f->PropEdit->SetText(S);
    f->PropEdit->SelectAll();
    // Runs after the text is filled in and selected, so the callback can still change both.
    if (OnCreate) OnCreate(f.get());
    // Any result other than OK leaves S as it was.
    if (f->ShowModal() != mrOk) return false;
    S = f->PropEdit->GetText();
    return true;
}

// Shows N as the starting text. Cancel returns false, and a text that is no number leaves through
// the exception from StrToInt; in both cases N keeps its value.
bool readNumber(const std::string& Caption, const std::string& Prompt, int HelpContext, int32_t& N,
                const std::function<void(TInputLineForm*)>& OnCreate)
{
    std::string s = std::to_string(N);
    if (!readLine(Caption, Prompt, HelpContext, s, OnCreate)) return false;
    N = StrToInt(s);
    return true;
}

}  // namespace

bool ReadString(const std::string& Caption, const std::string& Prompt, int HelpContext, std::string& S)
{
    return readLine(Caption, Prompt, HelpContext, S, nullptr);
}

bool ReadInteger(const std::string& Caption, const std::string& Prompt, int HelpContext, int32_t& N)
{
    return readNumber(Caption, Prompt, HelpContext, N, nullptr);
}

// Asks for a percentage and returns it as a factor: 150 gives 1.5. F is set to 1 at the start, so
// after a cancel the caller has an unscaled factor, not its former value.
bool ReadScaleFactor(long double& F)
{
    F = 1.0L;
    int32_t n = 100;
    if (!ReadInteger("Scale", "&Scaling Factor:", 0, n)) return false;
    // The cast makes this a floating point division; with integers 150 / 100 would be 1.
    F = (long double)n / 100.0L;
    return true;
}

// ---- reader error --------------------------------------------------------------------------

TReaderErrorDlg::TReaderErrorDlg(TComponent* AOwner) : TDialogForm(AOwner)
{
    SetUpDialogForm(this, "ReaderErrorDlg", "Error Reading Form", 360, 128);
    // Must contain one "%s", where ReaderErrorDialog inserts the reader's message.
    MessageFormat =
        "%s.  Ignore the error and continue?  NOTE: Ignoring the error may cause components to be "
        "deleted or property values to be lost.";
    LerrMess = PlaceControl<TLabel>(this, this, "LerrMess", 8, 8, 344, 80);
    LerrMess->SetAutoSize(false);
    LerrMess->WordWrap = true;
    // The results are not what the captions suggest: Ignore returns mrOk, and mrIgnore stands for
    // Ignore All. The switch in ReaderErrorDialog relies on this.
    IgnoreButton = MakeDialogButton(this, this, "IgnoreButton", 44, 96, "&Ignore", mrOk);
    CancelButton = MakeDialogButton(this, this, "CancelButton", 124, 96, "Cancel", mrCancel);
    IgnoreAllButton = MakeDialogButton(this, this, "IgnoreAllButton", 204, 96, "Ignore &All", mrIgnore);
    IgnoreAllButton->SetWidth(90);
    IgnoreButton->Default = true;
    CancelButton->Cancel = true;
}

// Ignore sets Handled, Ignore All sets both flags, and Cancel or closing the window clears
// Handled. IgnoreAll is never reset here, so the caller must give it a starting value.
void ReaderErrorDialog(const std::string& Message, bool& Handled, bool& IgnoreAll)
{
    std::unique_ptr<TReaderErrorDlg> d(new TReaderErrorDlg(Application));
    d->LerrMess->SetCaption(formatOne(d->MessageFormat.c_str(), Message));
    switch (d->ShowModal()) {
        case mrOk: Handled = true; break;
        case mrIgnore:
            Handled = true;
            IgnoreAll = true;
            break;
        default: Handled = false; break;
    }
}

QOR_IMPLEMENT_CLASS(TReaderErrorHandler, TObject, "Zovedu") {}

// Starts each reader with questions switched on, even if Ignore All was chosen for an earlier one.
// The event keeps a pointer to this handler, which must therefore live as long as the reader may
// report errors.
void TReaderErrorHandler::Install(TReader* Reader)
{
    IgnoreAll = false;
    Reader->OnError =
        TEvent<void(TReader*, const std::string&, bool&)>(this, &TReaderErrorHandler::HandleError);
}

void TReaderErrorHandler::HandleError(TReader*, const std::string& Message, bool& Handled)
{
    if (IgnoreAll) {
        Handled = true;
        return;
    }
    // The member is passed by reference, so Ignore All remains in force for the later errors until
    // the next Install.
    ReaderErrorDialog(Message, Handled, IgnoreAll);
}

// ---- the question before a replacement ------------------------------------------------------

TReplaceQuestion::TReplaceQuestion(TComponent* AOwner) : TDialogForm(AOwner)
{
    SetUpDialogForm(this, "ReplaceQuestion", "Confirm", 344, 92);
    Question = PlaceControl<TLabel>(this, this, "Question", 12, 12, 320, 36);
    Question->SetAutoSize(false);
    Question->WordWrap = true;
    YesBut = MakeDialogButton(this, this, "YesBut", 12, 58, "&Yes", mrYes);
    NoBut = MakeDialogButton(this, this, "NoBut", 93, 58, "&No", mrNo);
    CancelBut = MakeDialogButton(this, this, "CancelBut", 174, 58, "Cancel", mrCancel);
    AllBut = MakeDialogButton(this, this, "AllBut", 255, 58, "&All", mrAll);
    YesBut->Default = true;
    CancelBut->Cancel = true;
    SetActiveControl(YesBut);
}

// ---- the buffer UI -------------------------------------------------------------------------

int TZoveduSourceUI::AskReplace(const std::string& Text)
{
    std::unique_ptr<TReplaceQuestion> q(new TReplaceQuestion(Application));
    // The text comes from the person's search text: an ampersand in it is shown as it is.
    q->Question->ShowAccelChar = false;
    q->Question->SetCaption(Text);
    const int r = q->ShowModal();
    return r == mrYes || r == mrNo || r == mrAll ? r : mrCancel;
}

// Translates the message box's answers into the modal results used here. Whatever is neither Yes
// nor No becomes Cancel.
int TZoveduSourceUI::AskSaveChanges(const std::string& Text)
{
    using namespace qor::platform;
    switch (uiService().messageBox(0, "Confirm", Text, MB_YESNOCANCEL | MB_ICONQUESTION)) {
        case IDYES: return mrYes;
        case IDNO: return mrNo;
        default: return mrCancel;
    }
}

// Calls may be nested: just the first one sets the wait cursor and the last EndWait removes it.
// Cursors need a QApplication, so without one only the count is kept.
void TZoveduSourceUI::BeginWait()
{
    if (waiting_++ == 0 && qobject_cast<QApplication*>(QCoreApplication::instance()))
        QApplication::setOverrideCursor(Qt::WaitCursor);
}

void TZoveduSourceUI::EndWait()
{
    // An EndWait without a matching BeginWait is ignored, which keeps the count from going
    // negative.
    if (waiting_ == 0) return;
    if (--waiting_ == 0 && qobject_cast<QApplication*>(QCoreApplication::instance()))
        QApplication::restoreOverrideCursor();
}

TMemoDialog* TZoveduSourceUI::CreateSearchDialog(TCustomMemoSource*) { return new TSrchDialog(Application); }

TMemoDialog* TZoveduSourceUI::CreateReplaceDialog(TCustomMemoSource*) { return new TReplDialog(Application); }

// Returns the window that is already open, if there is one, so a session has one find window that
// all buffers share.
TMemoDialog* TZoveduSourceUI::CreateNotModalSearchDialog(TCustomMemoSource*)
{
    TZoveduSession& z = ZoveduSession();
    if (!z.FrmSearRepl) z.FrmSearRepl = new TFrmSearRepl(Application);
    return z.FrmSearRepl;
}

// Points the shared window at Source and refreshes the texts, the scope and the line number from
// the current options. The other check boxes keep what the person set in the open window. A dialog
// of another kind is ignored.
void TZoveduSourceUI::ShowNotModalSearchDialog(TMemoDialog* Dialog, TCustomMemoSource* Source, int Page,
                                               int32_t Line)
{
    auto* f = dynamic_cast<TFrmSearRepl*>(Dialog);
    if (!f) return;
    ZoveduSession().CurrentFindSource = Source;
    TSearchOptions* o = GetSearchOptions();
    f->SearText->SetText(o->TextToFind);
    f->SearText1->SetText(o->TextToFind);
    f->ScopeSelected->SetChecked(o->Scope == ssSelectedText);
    f->ScopeGlobal->SetChecked(o->Scope != ssSelectedText);
    f->LineEd->SetText(std::to_string(Line));
    f->Show();
    // Comes after Show because SetActiveIndex sets the focus only in a visible window.
    f->SetActiveIndex(Page);
}

// Drops the session's references to a buffer that is going away. The printing pointer is handled
// before the early return, since a buffer can be printing without being the one searched.
void TZoveduSourceUI::SourceDestroyed(TCustomMemoSource* Source)
{
    TZoveduSession& z = ZoveduSession();
    if (z.PrintingSource == Source) z.PrintingSource = nullptr;
    if (z.CurrentFindSource != Source) return;
    // Cleared before the window is closed, so nothing that runs during closing can reach the
    // buffer through the session.
    z.CurrentFindSource = nullptr;
    // The window worked on this buffer: it has nothing left to act on.
    if (z.FrmSearRepl) z.FrmSearRepl->Close();
}

bool TZoveduSourceUI::ReadInteger(const std::string& Caption, const std::string& Prompt, int32_t& Value)
{
    return ReadIntegerDialog(Caption, Prompt, nullptr, Value);
}

bool TZoveduSourceUI::ReadIntegerDialog(const std::string& Caption, const std::string& Prompt,
                                        const std::function<void(TObject* Form)>& OnCreate, int32_t& Value)
{
    // A text that is no number raises the conversion error, which the event loop shows to the
    // person ("'abc' is not a valid integer value"); Value keeps what it was.
    int32_t v = Value;
    // The lambda passes the form on as a plain TObject and copes with a missing callback.
    if (!readNumber(Caption, Prompt, 0, v, [&](TInputLineForm* F) {
            if (OnCreate) OnCreate(F);
        }))
        return false;
    Value = v;
    return true;
}

std::unique_ptr<TMemoFileDialog> TZoveduSourceUI::CreateOpenFileDialog()
{
    // The flag picks the kind of dialog: false to open, true to save.
    return std::make_unique<TZoveduFileDialog>(false);
}

std::unique_ptr<TMemoFileDialog> TZoveduSourceUI::CreateSaveFileDialog()
{
    return std::make_unique<TZoveduFileDialog>(true);
}

void InstallMemoDialogs()
{
    // Made once a session; installed again on each call, so a UI swapped in meanwhile gives way.
    TZoveduSession& z = ZoveduSession();
    if (!z.SourceUI) z.SourceUI = std::make_unique<TZoveduSourceUI>();
    // The memo code receives a plain pointer; the session remains the owner of the object.
    SetMemoSourceUI(z.SourceUI.get());
}
