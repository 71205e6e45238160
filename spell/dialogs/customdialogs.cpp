// The custom-dictionary dialogs: the list, the new name and the dictionary editor.
#include "spell/dialogs/customdialogs.h"

#include "platform/uiservice.h"
#include "platform/visual/keys.h"
#include "spell/dialogs/dlgbuild.h"
#include "spell/dialogs/ortospell3.h"

#include <QProxyStyle>
#include <QTabBar>
#include <QTimer>

// Lets the user manage custom dictionaries: switch them on and off, rename, create and delete
// them, and edit the words inside one. The list dialog keeps one TListEntry per row and refills
// itself from the component after a creation or deletion. The name dialog merely collects a text,
// which the list dialog turns into a file name. The editor changes the dictionary object directly
// and keeps its lists in step by hand, with the text fields deciding which buttons are enabled. It
// needs the component linked before it is given its dictionary.
QOR_IMPLEMENT_CLASS(TCustomDictionariesDialog, TForm, "Orto") {}
QOR_IMPLEMENT_CLASS(TNewCustomDictionary, TForm, "Orto") {}
QOR_IMPLEMENT_CLASS(TCustomDictionaryEditDialog, TForm, "Orto") {}

using namespace qor::spell;
using qor::spell::dlg::place;
using qor::spell::dlg::shown;
using qor::spell::dlg::typed;

// ---- the list of custom dictionaries ------------------------------------------------------

TCustomDictionariesDialog::TCustomDictionariesDialog(TComponent* AOwner) : TForm(AOwner)
{
    SetBorderStyle(bsDialog);
    dlg::dialogFont(this);
    BorderIcons = biSystemMenu;
    Position = poOwnerFormCenter;
    SetClientWidth(312);
    SetClientHeight(206);
    CustomGroup = place<TGroupBox>(this, this, 8, 8, 297, 161);
    CustomDictionaries = place<TCheckListView>(this, CustomGroup, 8, 16, 201, 137);
    CustomDictionaries->CheckBoxes = true;
    CustomDictionaries->ShowColumnHeaders = false;
    // Allows captions to be edited in place, which is how a dictionary is renamed.
    // CustomDictionariesEditing then refuses the rows that may not be renamed.
    CustomDictionaries->ReadOnly = false;
    CustomDictionaries->AddColumn("", 190);
    CustomDictionaries->OnItemChecked =
        TCheckListView::TItemEvent(this, &TCustomDictionariesDialog::CustomDictionariesChange);
    CustomDictionaries->OnEditing =
        TCheckListView::TEditingEvent(this, &TCustomDictionariesDialog::CustomDictionariesEditing);
    CustomDictionaries->OnEdited =
        TCheckListView::TEditedEvent(this, &TCustomDictionariesDialog::CustomDictionariesEdited);
    CustomDictionaries->OnSelectItem =
        TCheckListView::TSelectItemEvent(this, &TCustomDictionariesDialog::CustomDictionariesSelectItem);
    EditButton = place<TButton>(this, CustomGroup, 214, 16, 75, 23);
    DeleteButton = place<TButton>(this, CustomGroup, 214, 43, 75, 23);
    NewButton = place<TButton>(this, CustomGroup, 214, 70, 75, 23);
    EditButton->OnClick = TNotifyEvent(this, &TCustomDictionariesDialog::EditButtonClick);
    DeleteButton->OnClick = TNotifyEvent(this, &TCustomDictionariesDialog::DeleteButtonClick);
    NewButton->OnClick = TNotifyEvent(this, &TCustomDictionariesDialog::NewButtonClick);
    HelpButton = place<TButton>(this, this, 149, 176, 75, 23);
    HelpButton->OnClick = TNotifyEvent(this, &TCustomDictionariesDialog::HelpButtonClick);
    OK = place<TButton>(this, this, 230, 176, 75, 23);
    OK->Default = true;
    // Every change here is made as it is chosen: OK only closes, and Esc closes as it does.
    OK->Cancel = true;
    OK->ModalResult = mrOk;
    DialogControl = new TConfigurationDialogCtrl(this);
    DialogControl->OnConfigurationAvailable =
        TNotifyEvent(this, &TCustomDictionariesDialog::DialogControlConfigurationAvailable);
}

// The row's data is a plain pointer into entries_, which owns the entry. It is valid until the
// list is next filled, so no caller may keep it across DialogControlConfigurationAvailable.
TListEntry* TCustomDictionariesDialog::Entry(int index) const
{
    return reinterpret_cast<TListEntry*>(CustomDictionaries->Data(index));
}

// Serves both as the first fill, when the component is linked, and as the refresh after a
// dictionary was created or deleted. If a list or the configuration is absent it returns before
// touching the rows.
void TCustomDictionariesDialog::DialogControlConfigurationAvailable(TObject*)
{
    TConfigurationDialogCtrl* c = DialogControl;
    SetCaption(c->GetString(lsDictionaries));
    CustomGroup->SetCaption(c->GetString(lsDlgCustomDictionaries));
    EditButton->SetCaption(c->GetString(lsDlgEdit));
    DeleteButton->SetCaption(c->GetString(lsDlgDelete));
    NewButton->SetCaption(c->GetString(lsDlgNew));
    HelpButton->SetCaption(c->GetString(lsDlgHelp));
    OK->SetCaption(c->GetString(lsDlgOK));
    HelpButton->SetVisible(dlg::hasCommand(c->ReadCommandsVisible(), sdcHelp) &&
                           c->ReadHelpCtxDictionariesDialog() != 0);
    HelpButton->SetEnabled(dlg::hasCommand(c->ReadCommandsEnabled(), sdcHelp));
    // A refill drops the selection, and these two buttons act on the selected row, so they start
    // disabled until CustomDictionariesSelectItem enables them.
    EditButton->SetEnabled(false);
    DeleteButton->SetEnabled(false);

    TStringList* custom = c->ReadAvailableCustom();
    TStringList* word = c->ReadAvailableMSWordCustom();
    TOrtoConfig* config = c->Configuration();
    if (!custom || !word || !config) return;
    // The rows go before the entries they point to. In the opposite order an event raised while
    // the list is being cleared could reach a deleted entry.
    CustomDictionaries->Clear();
    entries_.clear();
    auto add = [this](const std::string& caption, std::unique_ptr<TListEntry> e) {
        const int at = CustomDictionaries->AddItem(caption);
        // The pointer is stored before the tick is set, so CustomDictionariesChange finds the
        // entry already holding the same state and does nothing. Moving the unique_ptr into
        // entries_ afterwards does not change the entry's address.
        CustomDictionaries->SetData(at, reinterpret_cast<intptr_t>(e.get()));
        CustomDictionaries->SetChecked(at, e->Checked);
        entries_.push_back(std::move(e));
    };
    // The internal dictionary gets a row only if its command is visible and it holds at least one
    // ignored word or replacement pair, so there is no row that would open an empty editor.
    TCustomDictionary* internal = c->ReadInternalCustom();
    if (internal && dlg::hasCommand(c->ReadCommandsVisible(), sdcInternalEdit) &&
        (internal->ReadIgnoreCount() > 0 || internal->ReadAutoCorrectCount() > 0)) {
        auto e = std::make_unique<TListEntry>();
        e->Internal = true;
        add(c->GetString(lsIgnoreAllChangeAll), std::move(e));
    }
    TStringList* customOn = config->ReadCustomDictionaries();
    for (int i = 0; i < custom->Count(); ++i) {
        const std::string name = (*custom)[i];
        auto e = std::make_unique<TListEntry>();
        e->FileName = name;
        e->Checked = customOn->IndexOf(name) >= 0;
        // A dictionary may be renamed only when its name has no directory part. A plain
        // "names.adu" equals its own fileNameOnly and qualifies, while the same file given with a
        // path does not.
        e->Renamable = dlg::fileNameOnly(name) == name;
        add(dlg::shownFileName(dlg::fileNameOnly(name)), std::move(e));
    }
    TStringList* wordOn = config->ReadWordProcessorCustomDictionaries();
    for (int i = 0; i < word->Count(); ++i) {
        const std::string name = (*word)[i];
        auto e = std::make_unique<TListEntry>();
        e->FileName = name;
        // Marks a word processor's dictionary. Such a row is switched through
        // EnableWordDictionary, cannot be deleted here, and is opened for editing as a document
        // outside this dialog.
        e->Word = true;
        e->Checked = wordOn->IndexOf(name) >= 0;
        add(dlg::shownFileName(dlg::fileNameOnly(name)), std::move(e));
    }
}

// A selected row of whatever kind can be edited, but only the checker's own custom dictionary
// files can be deleted. A deselection disables both buttons.
void TCustomDictionariesDialog::CustomDictionariesSelectItem(TObject*, int Index, bool Selected)
{
    TListEntry* e = Entry(Index);
    DeleteButton->SetEnabled(Selected && e && !e->Internal && !e->Word);
    EditButton->SetEnabled(Selected);
}

void TCustomDictionariesDialog::CustomDictionariesChange(TObject*, int Index)
{
    TListEntry* e = Entry(Index);
    if (!e) return;
    const bool checked = CustomDictionaries->Checked(Index);
    // The internal dictionary cannot be switched off: clearing its box sets the tick again, and
    // nothing is passed to the component.
    if (e->Internal) {
        if (!checked) CustomDictionaries->SetChecked(Index, true);
        return;
    }
    // An unchanged state means that the tick was set by the fill and not by the user. Without this
    // test filling the list would send enable commands for its rows.
    if (checked == e->Checked) return;
    e->Checked = checked;
    CustomDictionaries->SetSelected(Index);
    if (e->Word)
        DialogControl->EnableWordDictionary(e->FileName, checked);
    else
        DialogControl->EnableCustomDictionary(e->FileName, checked);
}

void TCustomDictionariesDialog::CustomDictionariesEditing(TObject*, int Index, bool& AllowEdit)
{
    TListEntry* e = Entry(Index);
    AllowEdit = e && e->Renamable;
    // While a caption is being edited, Return has to finish the edit. With OK still the default
    // button it could close the dialog instead. CustomDictionariesEdited makes OK the default
    // again.
    if (AllowEdit) OK->Default = false;
}

// On entry S is the text the user typed, and on return it is the caption the row will show. It is
// always rebuilt from the entry's file name, so a refused or unchanged name puts the old caption
// back, and an accepted one appears in its final form.
void TCustomDictionariesDialog::CustomDictionariesEdited(TObject*, int Index, std::string& S)
{
    OK->Default = true;
    TListEntry* e = Entry(Index);
    if (!e) return;
    const std::string old = e->FileName;
    // The new name is the file's as typed.
    if (S != old && DialogControl->RenameCustomDictionary(old, S)) {
        // The row takes the file's new name ("Renamed" became "Renamed.adu"): Edit, Disable and
        // Delete must reach the file the checker reads.
        e->FileName = TOrtoSpell3Base::CustomDictionaryFileName(S);
    } else if (!DialogControl->DictionaryRefusal().empty()) {
        // Told once the row shows its old name again, outside the list's own handling of the edit.
        QTimer::singleShot(0, Widget(), [this] { TellRefusal(); });
    }
    S = dlg::shownFileName(e->FileName);
}

// Shows why the last removal or renaming was refused. An empty reason means there is nothing to
// tell, so callers may call this without checking first.
void TCustomDictionariesDialog::TellRefusal()
{
    const std::string words = DialogControl->DictionaryRefusal();
    if (words.empty()) return;
    qor::platform::uiService().messageBox(0, DialogControl->GetString(lsDictionaries), words,
                                          qor::platform::MB_OK | qor::platform::MB_ICONSTOP);
}

// Finds the row by its caption, so the name is put through the same shownFileName conversion that
// the captions had. Answers false and leaves the selection alone when no row matches.
bool TCustomDictionariesDialog::SelectFile(const std::string& name)
{
    const int i = CustomDictionaries->IndexOfCaption(dlg::shownFileName(name), true);
    if (i < 0) return false;
    CustomDictionaries->SetSelected(i);
    // Focus is moved only when the list has a window and can take it; the selection itself is made
    // in either case.
    if (CustomDictionaries->HandleAllocated() && CustomDictionaries->CanFocus())
        CustomDictionaries->SetFocus();
    return true;
}

void TCustomDictionariesDialog::DeleteButtonClick(TObject*)
{
    const int i = CustomDictionaries->GetSelected();
    TListEntry* e = Entry(i);
    // Repeats the rule that disables the Delete button, so a call that does not come from the
    // button cannot remove the internal or a word processor's dictionary either.
    if (!e || e->Internal || e->Word) return;
    const int answer = qor::platform::uiService().messageBox(
        0, DialogControl->GetString(lsConfirmation), DialogControl->GetString(lsRemoveCustomDict),
        qor::platform::MB_YESNO | qor::platform::MB_ICONEXCLAMATION);
    if (answer != qor::platform::IDYES) return;
    DialogControl->RemoveCustomDictionary(e->FileName);
    // The refill destroys the entries, so e must not be used after this line. It is done before
    // the message, so that the list already shows the real state while the user reads why a
    // removal was refused.
    DialogControlConfigurationAvailable(this);
    TellRefusal();
}

std::string TCustomDictionariesDialog::NewDictionaryName(const std::string& typedName)
{
    return TOrtoSpell3Base::CustomDictionaryFileName(typedName);
}

// Asks for a name, through AskNewName if one is set and otherwise through the dialog, and creates
// the dictionary. If a row with that name exists it is selected and nothing is created.
void TCustomDictionariesDialog::NewButtonClick(TObject*)
{
    std::string entered;
    if (AskNewName) {
        entered = AskNewName();
    } else {
        auto* dialog = new TNewCustomDictionary(this);
        // Frees the dialog on both ways out of this block, cancelled or confirmed. The entered
        // text is copied into a local string before that happens.
        struct Free {
            TNewCustomDictionary* d;
            ~Free() { d->Free(); }
        } guard{dialog};
        // Linking the component is what gives the new dialog its captions, so it has to come
        // before ShowModal.
        dialog->DialogControl->WriteOrtoSpell(DialogControl->OrtoSpell());
        if (dialog->ShowModal() != mrOk) return;
        entered = dialog->NameEdit->GetText();
    }
    // The typed text is turned into the file name first, because the search for an existing row,
    // the creation and the final selection must all use the same name. A text that yields no name
    // ends the operation.
    const std::string name = NewDictionaryName(entered);
    if (name.empty()) return;
    if (SelectFile(name)) return;
    DialogControl->CreateNewCustomDictionary(name);
    DialogControlConfigurationAvailable(this);
    SelectFile(name);
}

// The three kinds of row are edited differently. The internal dictionary is passed to the editor
// as it is, with no save here, a word processor's file is opened as a document, and a custom
// dictionary is loaded, edited and saved.
void TCustomDictionariesDialog::EditButtonClick(TObject*)
{
    TListEntry* e = Entry(CustomDictionaries->GetSelected());
    if (!e) return;
    if (e->Internal) {
        DialogControl->EditCustomDictionary(DialogControl->ReadInternalCustom());
    } else if (e->Word) {
        qor::platform::uiService().openDocument(e->FileName);
    } else if (auto d = DialogControl->GetCustomDictionary(e->FileName)) {
        // The editor gets a borrowed pointer, while d owns the dictionary until the end of this
        // branch. Saving comes after the editing call returns, so the changes made there reach the
        // file. A dictionary that could not be obtained skips the branch.
        DialogControl->EditCustomDictionary(d.get());
        d->Save();
    }
}

void TCustomDictionariesDialog::HelpButtonClick(TObject*) { DialogControl->HelpDictionariesDialog(); }

// ---- the name of a new dictionary ---------------------------------------------------------

TNewCustomDictionary::TNewCustomDictionary(TComponent* AOwner) : TForm(AOwner)
{
    SetBorderStyle(bsDialog);
    dlg::dialogFont(this);
    BorderIcons = biSystemMenu;
    Position = poOwnerFormCenter;
    SetClientWidth(231);
    SetClientHeight(102);
    EditLabel = place<TLabel>(this, this, 8, 16);
    NameEdit = place<TEdit>(this, this, 8, 40, 217, 21);
    EditLabel->FocusControl = NameEdit;
    OKButton = place<TButton>(this, this, 70, 72, 75, 23);
    OKButton->Default = true;
    OKButton->ModalResult = mrOk;
    CancelButton = place<TButton>(this, this, 150, 72, 75, 23);
    CancelButton->Cancel = true;
    CancelButton->ModalResult = mrCancel;
    // The name field comes first in the tab order, ahead of the buttons, so the user can type at
    // once and Return then confirms through the default button.
    NameEdit->SetTabOrder(0);
    OKButton->SetTabOrder(1);
    CancelButton->SetTabOrder(2);
    DialogControl = new TConfigurationDialogCtrl(this);
    DialogControl->OnConfigurationAvailable =
        TNotifyEvent(this, &TNewCustomDictionary::DialogControlConfigurationAvailable);
}

void TNewCustomDictionary::DialogControlConfigurationAvailable(TObject*)
{
    SetCaption(DialogControl->GetString(lsNewCustomTitle));
    EditLabel->SetCaption(DialogControl->GetString(lsDlgNewCustom));
    OKButton->SetCaption(DialogControl->GetString(lsDlgOK));
    CancelButton->SetCaption(DialogControl->GetString(lsDlgCancel));
    // SetupFormFonts belongs to TOrtoSpell3 and not to the base class the link holds. With another
    // component the cast gives null and the form keeps the font set in the constructor.
    if (auto* withFonts = dynamic_cast<TOrtoSpell3*>(DialogControl->OrtoSpell()))
        withFonts->SetupFormFonts(this, true);
}

// ---- the editor of one dictionary ---------------------------------------------------------

namespace {

// Tabs with the narrow margins of the classic desktop (six pixels each side of the text), so
// that the three pages' tabs fit the dialog's width without scroll arrows.
class CompactTabStyle : public QProxyStyle {
public:
    int pixelMetric(PixelMetric m, const QStyleOption* o = nullptr, const QWidget* w = nullptr) const override
    {
        // The metric is the horizontal padding of a tab in total, so the margin is counted twice:
        // 6 on the left and 6 on the right give 12. Other metrics go to the underlying style.
        if (m == PM_TabBarTabHSpace) return kTabTextMargin * 2;
        return QProxyStyle::pixelMetric(m, o, w);
    }
    static constexpr int kTabTextMargin = 6;
};

class TCompactPageControl : public TPageControl {
public:
    using TPageControl::TPageControl;

protected:
    // The base class has to create the widget first, since the tab bar is looked up among its
    // children. If there is no tab bar the control stays as the base class made it.
    void CreateWnd() override
    {
        TPageControl::CreateWnd();
        if (auto* bar = Widget()->findChild<QTabBar*>()) {
            auto* style = new CompactTabStyle;
            // QWidget::setStyle does not take ownership of the style. Making the tab bar its
            // parent deletes the style together with the bar.
            style->setParent(bar);
            bar->setStyle(style);
            bar->setExpanding(false);
            BoundsChanged();
        }
    }
};

}  // namespace

// Builds three pages of similar layout, for added words, replacement pairs and excluded words. The
// controls stay without text until the component is linked, and the lists stay empty until a
// dictionary is given and the page is shown.
TCustomDictionaryEditDialog::TCustomDictionaryEditDialog(TComponent* AOwner) : TForm(AOwner)
{
    SetBorderStyle(bsDialog);
    dlg::dialogFont(this);
    Position = poOwnerFormCenter;
    SetClientWidth(313);
    SetClientHeight(333);
    Pages = place<TCompactPageControl>(this, this, 0, 0, 313, 297);
    auto sheet = [this] {
        auto* s = new TTabSheet(this);
        s->SetPageControl(Pages);
        return s;
    };
    AddedWordsSheet = sheet();
    AutoCorrectWordsSheet = sheet();
    ExcludedWordsSheet = sheet();
    auto explain = [this](TWinControl* parent, int height) {
        TLabel* l = place<TLabel>(this, parent, 8, 8);
        // Automatic sizing is turned off before the bounds are set, so the label keeps its fixed
        // width and the long explanation wraps inside it.
        l->SetAutoSize(false);
        l->WordWrap = true;
        l->SetBounds(8, 8, 289, height);
        return l;
    };
    auto button = [this](TWinControl* parent, int top, void (TCustomDictionaryEditDialog::*click)(TObject*)) {
        TButton* b = place<TButton>(this, parent, 224, top, 75, 23);
        b->OnClick = TNotifyEvent(this, click);
        return b;
    };
    using Self = TCustomDictionaryEditDialog;

    AddedWordsExplain = explain(AddedWordsSheet, 41);
    IgnoreEditLabel = place<TLabel>(this, AddedWordsSheet, 8, 48);
    IgnoreEdit = place<TEdit>(this, AddedWordsSheet, 8, 64, 209, 21);
    IgnoreEdit->OnChange = TNotifyEvent(this, &Self::IgnoreEditChange);
    IgnoreEdit->OnKeyDown = TKeyEvent(this, &Self::IgnoreEditKeyDown);
    IgnoreList = place<TListBox>(this, AddedWordsSheet, 8, 91, 209, 170);
    IgnoreList->SetSorted(true);
    IgnoreList->OnClick = TNotifyEvent(this, &Self::IgnoreListClick);
    AddIgnoreButton = button(AddedWordsSheet, 64, &Self::AddIgnoreButtonClick);
    DeleteIgnoreButton = button(AddedWordsSheet, 91, &Self::DeleteIgnoreButtonClick);

    AutoCorrectWordsExplain = explain(AutoCorrectWordsSheet, 41);
    ReplaceEditLabel = place<TLabel>(this, AutoCorrectWordsSheet, 8, 48);
    WithEditLabel = place<TLabel>(this, AutoCorrectWordsSheet, 96, 48);
    ReplaceEdit = place<TEdit>(this, AutoCorrectWordsSheet, 8, 64, 81, 21);
    ReplaceEdit->OnChange = TNotifyEvent(this, &Self::ReplaceEditChange);
    ReplaceEdit->OnKeyDown = TKeyEvent(this, &Self::ReplaceEditKeyDown);
    WithEdit = place<TEdit>(this, AutoCorrectWordsSheet, 96, 64, 121, 21);
    WithEdit->OnChange = TNotifyEvent(this, &Self::WithEditChange);
    WithEdit->OnKeyDown = TKeyEvent(this, &Self::WithEditKeyDown);
    AutoCorrectList = place<TCheckListView>(this, AutoCorrectWordsSheet, 8, 91, 209, 170);
    AutoCorrectList->ShowColumnHeaders = false;
    AutoCorrectList->RowSelect = true;
    AutoCorrectList->SortByText = true;
    AutoCorrectList->AddColumn("", 88);
    AutoCorrectList->AddColumn("", 100);
    AutoCorrectList->OnSelectItem = TCheckListView::TSelectItemEvent(this, &Self::AutoCorrectListSelectItem);
    AddAutoCorrectButton = button(AutoCorrectWordsSheet, 64, &Self::AddAutoCorrectButtonClick);
    DeleteAutoCorrectButton = button(AutoCorrectWordsSheet, 91, &Self::DeleteAutoCorrectButtonClick);

    ExcludeWordsExplanation = explain(ExcludedWordsSheet, 39);
    ExcludeEditLabel = place<TLabel>(this, ExcludedWordsSheet, 8, 48);
    ExcludeEdit = place<TEdit>(this, ExcludedWordsSheet, 8, 64, 209, 21);
    ExcludeEdit->OnChange = TNotifyEvent(this, &Self::ExcludeEditChange);
    ExcludeEdit->OnKeyDown = TKeyEvent(this, &Self::ExcludeEditKeyDown);
    ExcludeList = place<TListBox>(this, ExcludedWordsSheet, 8, 91, 209, 170);
    ExcludeList->SetSorted(true);
    ExcludeList->OnClick = TNotifyEvent(this, &Self::ExcludeListClick);
    AddExcludeButton = button(ExcludedWordsSheet, 64, &Self::AddExcludeButtonClick);
    DeleteExcludeButton = button(ExcludedWordsSheet, 91, &Self::DeleteExcludeButtonClick);

    HelpButton = place<TButton>(this, this, 150, 304, 75, 23);
    HelpButton->OnClick = TNotifyEvent(this, &Self::HelpButtonClick);
    OK = place<TButton>(this, this, 231, 304, 75, 23);
    // This OK is not made the default button, unlike those of the other two dialogs. Return in the
    // text fields adds a word or moves to the next field, and must not close the editor.
    OK->ModalResult = mrOk;
    Pages->OnChange = TNotifyEvent(this, &Self::PagesChange);
    DialogControl = new TConfigurationDialogCtrl(this);
    DialogControl->OnConfigurationAvailable = TNotifyEvent(this, &Self::DialogControlConfigurationAvailable);
    DialogControl->OnCustomDictionaryAvailable =
        TNotifyEvent(this, &Self::DialogControlCustomDictionaryAvailable);
    Timer = new TTimer(this);
    // The timer starts disabled and is used as a single delayed call: AutoCorrectListSelectItem
    // switches it on and TimerTimer switches it off again.
    Timer->SetEnabled(false);
    Timer->SetInterval(5);
    Timer->OnTimer = TNotifyEvent(this, &Self::TimerTimer);
}

// Sets the captions for an ordinary dictionary. DialogControlCustomDictionaryAvailable replaces
// two of them for the internal one, so the component must be linked before the dictionary is
// given, or the special captions would be overwritten.
void TCustomDictionaryEditDialog::DialogControlConfigurationAvailable(TObject*)
{
    TConfigurationDialogCtrl* c = DialogControl;
    AddedWordsSheet->SetCaption(c->GetString(lsDlgAddedWords));
    AutoCorrectWordsSheet->SetCaption(c->GetString(lsDlgAutoCorrectPairs));
    ExcludedWordsSheet->SetCaption(c->GetString(lsDlgExcludedWords));
    AddedWordsExplain->SetCaption(c->GetString(lsDlgAddedWordsExplanation));
    IgnoreEditLabel->SetCaption(c->GetString(lsDlgIgnoreThisWord));
    AutoCorrectWordsExplain->SetCaption(c->GetString(lsDlgAutoCorrectPairsExplanation));
    ReplaceEditLabel->SetCaption(c->GetString(lsDlgReplace));
    WithEditLabel->SetCaption(c->GetString(lsDlgWith));
    ExcludeWordsExplanation->SetCaption(c->GetString(lsDlgExcludedWordsExplanation));
    ExcludeEditLabel->SetCaption(c->GetString(lsDlgExcludeThisWord));
    for (TButton* b : {AddIgnoreButton, AddAutoCorrectButton, AddExcludeButton})
        b->SetCaption(c->GetString(lsDlgAdd));
    for (TButton* b : {DeleteIgnoreButton, DeleteAutoCorrectButton, DeleteExcludeButton})
        b->SetCaption(c->GetString(lsDlgDelete));
    HelpButton->SetCaption(c->GetString(lsDlgHelp));
    OK->SetCaption(c->GetString(lsDlgOK));
}

// Fits the dialog to the dictionary it was given: which pages show, what the title says and which
// page opens first. It asks the component for visible commands and the internal dictionary, which
// are known only once that is linked.
void TCustomDictionaryEditDialog::DialogControlCustomDictionaryAvailable(TObject*)
{
    TConfigurationDialogCtrl* c = DialogControl;
    const TSpellDialogCommands visible = c->ReadCommandsVisible();
    const bool internal = dict() == c->ReadInternalCustom();
    AddedWordsSheet->TabVisible = dlg::hasCommand(visible, sdcAddedEdit);
    AutoCorrectWordsSheet->TabVisible = dlg::hasCommand(visible, sdcAutoCorrectEdit);
    // The page of excluded words needs three things together: the component uses such words, the
    // dictionary is not the internal one, and the command is visible.
    ExcludedWordsSheet->TabVisible =
        c->ReadUseExcludeWords() && !internal && dlg::hasCommand(visible, sdcExcludedEdit);
    if (internal) {
        SetCaption(c->GetString(lsIgnoreAllChangeAllTitle));
        AddedWordsSheet->SetCaption(c->GetString(lsDlgIgnoreAll));
        AutoCorrectWordsSheet->SetCaption(c->GetString(lsDlgChangeAll));
    } else {
        SetCaption(dlg::shownFileName(dlg::fileNameOnly(dict() ? dict()->Filename() : std::string())));
    }
    HelpButton->SetVisible(dlg::hasCommand(visible, sdcHelp) && c->ReadHelpCtxDictionaryEditDialog() != 0);
    HelpButton->SetEnabled(dlg::hasCommand(c->ReadCommandsEnabled(), sdcHelp));
    const std::pair<TTabSheet*, TEdit*> pages[] = {{AddedWordsSheet, IgnoreEdit},
                                                   {AutoCorrectWordsSheet, ReplaceEdit},
                                                   {ExcludedWordsSheet, ExcludeEdit}};
    // The first visible page in this order is opened. If the added words are hidden, for instance,
    // the replacement pairs open with the cursor in ReplaceEdit.
    for (const auto& [sheet, field] : pages)
        if (sheet->TabVisible) {
            Pages->SetActivePage(sheet);
            // The keys go to the first page's word field from the start.
            SetActiveControl(field);
            break;
        }
    // Called directly so that the opening page is filled even if choosing it from code raises no
    // change event. A second call does no harm, because a list that has rows is not filled again.
    PagesChange(this);
}

void TCustomDictionaryEditDialog::PagesChange(TObject*)
{
    TTabSheet* page = Pages->GetActivePage();
    if (page == AddedWordsSheet)
        AddedWordsSheetShow(page);
    else if (page == AutoCorrectWordsSheet)
        AutoCorrectWordsSheetShow(page);
    else if (page == ExcludedWordsSheet)
        ExcludedWordsSheetShow(page);
}

// Fills the page's list on its first showing, so a large dictionary costs time only for the pages
// that are opened. Later changes are made to the list and the dictionary side by side, which is
// why a list with rows is left alone.
void TCustomDictionaryEditDialog::fillWords(const WordPage& p, bool excluded)
{
    if (!dict()) {
        // Without a dictionary there is nothing to edit, so the dialog is closed as cancelled.
        SetModalResult(mrCancel);
        return;
    }
    if (p.list->Items()->Count() > 0) return;
    p.add->SetEnabled(false);
    p.remove->SetEnabled(false);
    const TCursor saved = Screen->GetCursor();
    Screen->SetCursor(crHourGlass);
    const int32_t n = excluded ? dict()->ReadExcludeCount() : dict()->ReadIgnoreCount();
    for (int32_t i = 0; i < n; ++i)
        p.list->Items()->Add(shown(excluded ? dict()->GetExcludeWord(i) : dict()->GetIgnoreWord(i)));
    Screen->SetCursor(saved);
}

void TCustomDictionaryEditDialog::AddedWordsSheetShow(TObject*) { fillWords(ignorePage(), false); }
void TCustomDictionaryEditDialog::ExcludedWordsSheetShow(TObject*) { fillWords(excludePage(), true); }

// Derives the selection and both buttons from the text in the field. A word already in the
// dictionary is selected in the list and can be deleted; a new one clears the selection and may be
// added.
void TCustomDictionaryEditDialog::wordEditChange(const WordPage& p, bool excluded)
{
    TCustomDictionary* d = dict();
    if (!d) return;
    const std::string word = typed(p.edit->GetText());
    const bool present = excluded ? d->ExcludeExists(word) : d->IgnoreExists(word);
    if (present) {
        p.add->SetEnabled(false);
        const int i = p.list->Items()->IndexOf(p.edit->GetText());
        p.list->SetItemIndex(i);
        p.remove->SetEnabled(i >= 0);
        return;
    }
    p.list->SetItemIndex(-1);
    p.remove->SetEnabled(false);
    std::string unused;
    // A word may be in one of the three groups at a time. An ignored word cannot also be excluded
    // or have a replacement, so Add stays disabled if either of the other groups holds it.
    const bool other = excluded ? d->IgnoreExists(word) : d->ExcludeExists(word);
    p.add->SetEnabled(!word.empty() && !d->AutoCorrectExists(word, unused) && !other);
}

void TCustomDictionaryEditDialog::wordAdd(const WordPage& p, bool excluded)
{
    TCustomDictionary* d = dict();
    const std::string word = typed(p.edit->GetText());
    // The dictionary is changed first, and the list only if it accepted the word, so the two
    // cannot drift apart when an addition is refused.
    if (!d || !(excluded ? d->AddExclude(word) : d->AddIgnore(word))) return;
    p.list->Items()->Add(p.edit->GetText());
    // The text has not changed, so no change event will come. This call selects the new row,
    // disables Add and enables Delete.
    wordEditChange(p, excluded);
}

// Removes the word in the field from the dictionary, then its row, and moves on to a neighbour so
// that several words can be deleted one after another.
void TCustomDictionaryEditDialog::wordDelete(const WordPage& p, bool excluded)
{
    TCustomDictionary* d = dict();
    const std::string word = typed(p.edit->GetText());
    if (!d || !(excluded ? d->RemoveExclude(word) : d->RemoveIgnore(word))) return;
    int i = p.list->GetItemIndex();
    // The selection normally matches the field. If nothing is selected the row is looked up by its
    // text, and if that fails as well no row is removed.
    if (i < 0) i = p.list->Items()->IndexOf(p.edit->GetText());
    if (i >= 0) p.list->Items()->Delete(i);
    const int count = p.list->Items()->Count();
    if (count == 0) {
        p.edit->SetText("");
        wordEditChange(p, excluded);
        return;
    }
    // The row that moved into the gap is chosen, or the last one if the end was deleted. Deleting
    // row 4 of five leaves four rows, so min(4, 3) selects row 3.
    const int next = std::min(std::max(i, 0), count - 1);
    p.list->SetItemIndex(next);
    p.edit->SetText((*p.list->Items())[next]);
    wordEditChange(p, excluded);
}

void TCustomDictionaryEditDialog::IgnoreEditChange(TObject*) { wordEditChange(ignorePage(), false); }
void TCustomDictionaryEditDialog::ExcludeEditChange(TObject*) { wordEditChange(excludePage(), true); }
void TCustomDictionaryEditDialog::AddIgnoreButtonClick(TObject*) { wordAdd(ignorePage(), false); }
void TCustomDictionaryEditDialog::AddExcludeButtonClick(TObject*) { wordAdd(excludePage(), true); }
void TCustomDictionaryEditDialog::DeleteIgnoreButtonClick(TObject*) { wordDelete(ignorePage(), false); }
void TCustomDictionaryEditDialog::DeleteExcludeButtonClick(TObject*) { wordDelete(excludePage(), true); }

// Return does what the Add button does, and only while that is enabled, so the conditions checked
// in wordEditChange hold for the keyboard too.
void TCustomDictionaryEditDialog::IgnoreEditKeyDown(TObject*, uint16_t& Key, TShiftState)
{
    if (Key == VK_RETURN && AddIgnoreButton->GetEnabled()) AddIgnoreButtonClick(this);
}
void TCustomDictionaryEditDialog::ExcludeEditKeyDown(TObject*, uint16_t& Key, TShiftState)
{
    if (Key == VK_RETURN && AddExcludeButton->GetEnabled()) AddExcludeButtonClick(this);
}

// Puts the selected word into the field, whose change handler then sets the buttons. With no row
// selected the field keeps its text and the handler is called directly.
void TCustomDictionaryEditDialog::IgnoreListClick(TObject*)
{
    const int i = IgnoreList->GetItemIndex();
    if (i >= 0)
        IgnoreEdit->SetText((*IgnoreList->Items())[i]);
    else
        IgnoreEditChange(this);
}

void TCustomDictionaryEditDialog::ExcludeListClick(TObject*)
{
    const int i = ExcludeList->GetItemIndex();
    if (i >= 0)
        ExcludeEdit->SetText((*ExcludeList->Items())[i]);
    else
        ExcludeEditChange(this);
}

// The replacement column takes the width the first one leaves over, less 4 pixels. It is fitted
// again after rows are added or deleted, as the client width can change with the number of rows.
void TCustomDictionaryEditDialog::fitSecondColumn()
{
    AutoCorrectList->SetColumnWidth(1, AutoCorrectList->ClientWidth() - AutoCorrectList->ColumnWidth(0) - 4);
}

// Fills the pairs on the page's first showing, by the same rule as fillWords: a list that already
// has rows is kept.
void TCustomDictionaryEditDialog::AutoCorrectWordsSheetShow(TObject*)
{
    TCustomDictionary* d = dict();
    if (!d || AutoCorrectList->Count() > 0) return;
    AddAutoCorrectButton->SetEnabled(false);
    DeleteAutoCorrectButton->SetEnabled(false);
    const TCursor saved = Screen->GetCursor();
    Screen->SetCursor(crHourGlass);
    // The first column is as wide as the distance between the two fields, 96 - 8 = 88, so the
    // replacements line up under the field they are typed in.
    AutoCorrectList->SetColumnWidth(0, WithEdit->GetLeft() - ReplaceEdit->GetLeft());
    const int32_t n = d->ReadAutoCorrectCount();
    for (int32_t i = 0; i < n; ++i) {
        std::string replacement;
        const std::string word = d->GetAutoCorrectWord(i, replacement);
        const int at = AutoCorrectList->AddItem(shown(word));
        AutoCorrectList->SetSubItem(at, shown(replacement));
    }
    fitSecondColumn();
    Screen->SetCursor(saved);
}

// Works like wordEditChange for the pairs. A known word selects its row and enables Delete. A new
// one can be added if it is neither ignored nor excluded and a replacement has been entered.
void TCustomDictionaryEditDialog::ReplaceEditChange(TObject*)
{
    TCustomDictionary* d = dict();
    if (!d) return;
    const std::string word = typed(ReplaceEdit->GetText());
    std::string stored;
    if (d->AutoCorrectExists(word, stored)) {
        AddAutoCorrectButton->SetEnabled(false);
        const int i = AutoCorrectList->IndexOfCaption(ReplaceEdit->GetText(), true);
        AutoCorrectList->SetSelected(i);
        // The button follows the row that is really selected, so a word the dictionary knows but
        // the list does not show cannot be deleted from here.
        DeleteAutoCorrectButton->SetEnabled(AutoCorrectList->GetSelected() >= 0);
        return;
    }
    AutoCorrectList->SetSelected(-1);
    DeleteAutoCorrectButton->SetEnabled(false);
    AddAutoCorrectButton->SetEnabled(!word.empty() && !d->IgnoreExists(word) && !d->ExcludeExists(word) &&
                                     !WithEdit->GetText().empty());
}

// With a row selected, typing in this field edits the stored pair straight away, with no Add. With
// none selected the text belongs to a new pair, and just the buttons are worked out again.
void TCustomDictionaryEditDialog::WithEditChange(TObject*)
{
    TCustomDictionary* d = dict();
    const int i = AutoCorrectList->GetSelected();
    if (!d || i < 0) {
        ReplaceEditChange(this);
        return;
    }
    const std::string word = typed(ReplaceEdit->GetText());
    const std::string with = typed(WithEdit->GetText());
    std::string stored;
    // An emptied field is skipped, so the pair keeps its last non-empty replacement. Text equal to
    // the stored one is skipped too, which lets AutoCorrectListSelectItem fill the field without
    // rewriting the dictionary.
    if (d->AutoCorrectExists(word, stored) && with != stored && !with.empty()) {
        d->RemoveAutoCorrect(word);
        d->AddAutoCorrect(word, with);
        AutoCorrectList->SetSubItem(i, WithEdit->GetText());
    }
}

void TCustomDictionaryEditDialog::ReplaceEditKeyDown(TObject*, uint16_t& Key, TShiftState)
{
    // Return leads from the word to its replacement. A second Return, in WithEdit, then adds the
    // pair if the Add button is enabled.
    if (Key == VK_RETURN && !ReplaceEdit->GetText().empty() && WithEdit->CanFocus()) WithEdit->SetFocus();
}

void TCustomDictionaryEditDialog::WithEditKeyDown(TObject*, uint16_t& Key, TShiftState)
{
    if (Key == VK_RETURN && AddAutoCorrectButton->GetEnabled()) AddAutoCorrectButtonClick(this);
}

// Both texts are read from the row before either field is set, because setting ReplaceEdit can run
// its change handler, which alters the selection. The word goes in first, so that the replacement
// is compared with the right stored pair.
void TCustomDictionaryEditDialog::AutoCorrectListSelectItem(TObject*, int Index, bool Selected)
{
    if (Selected) {
        // Copy the pair into the fields without rewriting it.
        const std::string caption = AutoCorrectList->Caption(Index), sub = AutoCorrectList->SubItem(Index);
        ReplaceEdit->SetText(caption);
        WithEdit->SetText(sub);
        DeleteAutoCorrectButton->SetEnabled(true);
        AddAutoCorrectButton->SetEnabled(false);
    } else {
        // Moving from one row to another can report a deselection before the new selection.
        // Waiting for the timer lets the new row settle first, so the buttons are worked out from
        // the final state.
        Timer->SetEnabled(true);
    }
}

void TCustomDictionaryEditDialog::TimerTimer(TObject*)
{
    // Switched off first, so that one deselection leads to one update.
    Timer->SetEnabled(false);
    ReplaceEditChange(this);
}

// Adds the pair to the dictionary and stops if that refuses it, leaving the list as it was.
void TCustomDictionaryEditDialog::AddAutoCorrectButtonClick(TObject*)
{
    TCustomDictionary* d = dict();
    if (!d || !d->AddAutoCorrect(typed(ReplaceEdit->GetText()), typed(WithEdit->GetText()))) return;
    const int at = AutoCorrectList->AddItem(ReplaceEdit->GetText());
    AutoCorrectList->SetSubItem(at, WithEdit->GetText());
    // The replacement must already be in the row at this point: selecting it copies both columns
    // into the fields, and a missing second column would empty WithEdit.
    AutoCorrectList->SetSelected(at);
    ReplaceEditChange(this);
    fitSecondColumn();
}

// Takes the word from the field and the row from the selection. ReplaceEditChange keeps the two
// together, so they name the same pair. The row is deleted only after the dictionary has removed
// the word.
void TCustomDictionaryEditDialog::DeleteAutoCorrectButtonClick(TObject*)
{
    TCustomDictionary* d = dict();
    const int i = AutoCorrectList->GetSelected();
    if (!d || i < 0 || !d->RemoveAutoCorrect(typed(ReplaceEdit->GetText()))) return;
    AutoCorrectList->DeleteItem(i);
    const int count = AutoCorrectList->Count();
    // Chooses the row that moved up, or the new last one: deleting row 2 of three leaves two, and
    // min(2, 1) selects row 1. An emptied list gets no selection.
    if (count > 0) AutoCorrectList->SetSelected(std::min(i, count - 1));
    fitSecondColumn();
}

void TCustomDictionaryEditDialog::HelpButtonClick(TObject*) { DialogControl->HelpDictionaryEditDialog(); }
