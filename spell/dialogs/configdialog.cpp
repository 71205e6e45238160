// The spell checker's options dialog.
#include "spell/dialogs/configdialog.h"

#include "spell/dialogs/dlgbuild.h"

// Shows the spelling options and dictionaries and writes each accepted change into the
// configuration as it is made. The constructor lays out empty controls; captions, visibility and
// contents come when the link control reports the component. The three Populate methods copy the
// configuration into the controls, and the event handlers carry changes the other way. Because
// filling a control can look like a user's click, the handlers first compare the new state with
// the stored one and return when they agree.
QOR_IMPLEMENT_CLASS(TSpellCheckConfigDialog, TForm, "Orto") {}

using namespace qor::spell;
using qor::spell::dlg::place;

TSpellCheckConfigDialog::TSpellCheckConfigDialog(TComponent* AOwner) : TForm(AOwner)
{
    SetBorderStyle(bsDialog);
    dlg::dialogFont(this);
    BorderIcons = biSystemMenu;
    Position = poOwnerFormCenter;
    SetClientWidth(320);
    SetClientHeight(397);
    OptionsGroup = place<TGroupBox>(this, this, 8, 8, 305, 185);
    // Box i sits at 16 + 16 * i, so the last one starts at 160 and ends at 177, inside the group's
    // 185. The step of 16 is also what the form shrinks by for a hidden box, so the two must
    // change together.
    for (int i = 0; i < 10; ++i) {
        Options[i] = place<TCheckBox>(this, OptionsGroup, 8, 16 + 16 * i, 289, 17);
        Options[i]->SetTabOrder(i);
        Options[i]->OnClick = TNotifyEvent(this, &TSpellCheckConfigDialog::OptionsClick);
    }
    DictionariesGroup = place<TGroupBox>(this, this, 8, 200, 305, 161);
    MainDictionaries = place<TCheckListView>(this, DictionariesGroup, 8, 16, 289, 97);
    MainDictionaries->CheckBoxes = true;
    MainDictionaries->RowSelect = true;
    MainDictionaries->AddColumn("", 120);
    MainDictionaries->AddColumn("", 120);
    MainDictionaries->OnItemChecked =
        TCheckListView::TItemEvent(this, &TSpellCheckConfigDialog::MainDictionariesChange);
    MainDictionaries->OnItemClick =
        TCheckListView::TItemEvent(this, &TSpellCheckConfigDialog::MainDictionariesClick);
    MainDictionaries->OnSelectItem =
        TCheckListView::TSelectItemEvent(this, &TSpellCheckConfigDialog::MainDictionariesSelectItem);
    CustomLabel = place<TLabel>(this, DictionariesGroup, 8, 117);
    CustomCombo = place<TComboBox>(this, DictionariesGroup, 8, 132, 169, 21);
    CustomCombo->Style = csDropDownList;
    CustomCombo->OnChange = TNotifyEvent(this, &TSpellCheckConfigDialog::CustomComboChange);
    CustomLabel->FocusControl = CustomCombo;
    DictionariesButton = place<TButton>(this, DictionariesGroup, 192, 130, 105, 23);
    DictionariesButton->OnClick = TNotifyEvent(this, &TSpellCheckConfigDialog::DictionariesButtonClick);
    ResetButton = place<TButton>(this, this, 8, 368, 100, 23);
    ResetButton->OnClick = TNotifyEvent(this, &TSpellCheckConfigDialog::ResetButtonClick);
    HelpButton = place<TButton>(this, this, 157, 368, 75, 23);
    HelpButton->OnClick = TNotifyEvent(this, &TSpellCheckConfigDialog::HelpButtonClick);
    OK = place<TButton>(this, this, 238, 368, 75, 23);
    OK->Default = true;
    OK->ModalResult = mrOk;
    // Every change is applied at once and there is no Cancel: Esc closes the dialog as OK does.
    OK->Cancel = true;
    // The link is created after the controls, since its event handler sets captions and sizes on
    // them.
    DialogControl = new TConfigurationDialogCtrl(this);
    DialogControl->OnConfigurationAvailable =
        TNotifyEvent(this, &TSpellCheckConfigDialog::DialogControlConfigurationAvailable);
    OnShow = TNotifyEvent(this, &TSpellCheckConfigDialog::FormShow);
}

// Runs once, when the component is linked, as the link accepts a single component. The resizing
// below depends on that, because it subtracts from the current sizes and a second run would shrink
// the form again.
void TSpellCheckConfigDialog::DialogControlConfigurationAvailable(TObject*)
{
    TConfigurationDialogCtrl* c = DialogControl;
    SetCaption(c->GetString(lsSpellingOptions));
    OptionsGroup->SetCaption(c->GetString(lsDlgOptionsLabel));
    DictionariesGroup->SetCaption(c->GetString(lsDlgDictionariesLabel));
    MainDictionaries->SetColumnCaption(0, c->GetString(lsDlgName));
    MainDictionaries->SetColumnCaption(1, c->GetString(lsDlgFilename));
    CustomLabel->SetCaption(c->GetString(lsDlgCustomDictionary));
    DictionariesButton->SetCaption(c->GetString(lsDlgDictionaries));
    ResetButton->SetCaption(c->GetString(lsDlgResetDefaults));
    HelpButton->SetCaption(c->GetString(lsDlgHelp));
    OK->SetCaption(c->GetString(lsDlgOK));

    const TSpellDialogCommands visible = c->ReadCommandsVisible(), enabled = c->ReadCommandsEnabled();
    auto vis = [visible](int command) { return dlg::hasCommand(visible, command); };
    auto en = [enabled](int command) { return dlg::hasCommand(enabled, command); };
    DictionariesButton->SetVisible(vis(sdcCustomDictionaries));
    CustomCombo->SetVisible(vis(sdcCustomDictionary));
    CustomLabel->SetVisible(vis(sdcCustomDictionary));
    ResetButton->SetVisible(vis(sdcResetDefaults));
    OK->SetVisible(vis(sdcConfigOK));
    HelpButton->SetVisible(vis(sdcHelp) && c->ReadHelpCtxConfigDialog() != 0);
    DictionariesButton->SetEnabled(en(sdcCustomDictionaries));
    CustomCombo->SetEnabled(en(sdcCustomDictionary));
    OK->SetEnabled(en(sdcConfigOK));
    HelpButton->SetEnabled(en(sdcHelp));
    ResetButton->SetEnabled(vis(sdcResetDefaults));

    // With both controls under the list hidden, the list is stretched down to where the button
    // ended: 130 + 23 - 16 gives a height of 137 in place of 97.
    if (!DictionariesButton->GetVisible() && !CustomCombo->GetVisible())
        MainDictionaries->SetHeight(DictionariesButton->GetTop() + DictionariesButton->GetHeight() -
                                    MainDictionaries->GetTop());
    if (!OK->GetVisible() && !HelpButton->GetVisible())
        DictionariesGroup->SetHeight(OK->GetTop() + OK->GetHeight() - DictionariesGroup->GetTop());

    PopulateMainList();
    PopulateDropDown();
    const int hidden = PopulateOptions();
    // The hidden boxes' room goes: everything under the options moves up with the form.
    const int shrink = hidden * 16;
    if (shrink > 0) {
        OptionsGroup->SetHeight(OptionsGroup->GetHeight() - shrink);
        for (TControl* ctl : {static_cast<TControl*>(DictionariesGroup), static_cast<TControl*>(ResetButton),
                              static_cast<TControl*>(HelpButton), static_cast<TControl*>(OK)})
            ctl->SetTop(ctl->GetTop() - shrink);
        SetClientHeight(ClientHeight() - shrink);
    }
}

// Packs the available options into the boxes from the top, in the order of their numbers. If just
// two options are available they take boxes 0 and 1, and the answer is 8. Options beyond the tenth
// available one get no box. Without a configuration the boxes are shown unticked.
int TSpellCheckConfigDialog::PopulateOptions()
{
    TOrtoConfig* config = DialogControl->Configuration();
    const TSpellOptions available = DialogControl->AvailableOptions();
    const TSpellOptions set = config ? config->ReadSpellOptions() : 0;
    int box = 0;
    for (int o = soLiveSpelling; o <= soUser4 && box < 10; ++o) {
        if (!hasOption(available, TSpellOption(o))) continue;
        TCheckBox* b = Options[box++];
        // The tag tells OptionsClick which option the box stands for. It has to be set before
        // SetChecked, so that a click raised by the fill is compared with the right option.
        b->SetTag(o);
        b->SetCaption(DialogControl->GetOptionString(TSpellOption(o)));
        b->SetChecked(hasOption(set, TSpellOption(o)));
        b->SetVisible(true);
    }
    for (int i = box; i < 10; ++i) Options[i]->SetVisible(false);
    return 10 - box;
}

void TSpellCheckConfigDialog::OptionsClick(TObject* Sender)
{
    auto* b = dynamic_cast<TCheckBox*>(Sender);
    TOrtoConfig* config = DialogControl->Configuration();
    if (!b || !config) return;
    const auto option = TSpellOption(b->GetTag());
    TSpellOptions set = config->ReadSpellOptions();
    // After this test the box and the stored bit are known to differ, which is why flipping the
    // bit with an exclusive or gives the box's state.
    if (b->GetChecked() == hasOption(set, option)) return;
    set ^= optionBit(option);
    config->WriteSpellOptions(set);
}

// Rebuilds the rows from the available files and ticks those the configuration lists as in use. A
// file whose dictionary cannot be obtained still gets a row, titled with question marks, and is
// marked in refused_ so that it cannot be ticked later.
void TSpellCheckConfigDialog::PopulateMainList()
{
    TCheckListView* list = MainDictionaries;
    list->Clear();
    TStringList* available = DialogControl->ReadAvailableMain();
    TOrtoConfig* config = DialogControl->Configuration();
    TStringList* inUse = config ? config->ReadMainDictionaries() : nullptr;
    refused_.clear();
    for (int i = 0; available && i < available->Count(); ++i) {
        const std::string file = (*available)[i];
        auto dictionary = DialogControl->GetMainDictionary(file);
        const int at = list->AddItem(dictionary ? dlg::shown(dictionary->Title()) : std::string("???"));
        list->SetSubItem(at, file);
        // A file that is listed but not taken (another user's link, a damaged dictionary, whose
        // reason was just told) is never shown ticked: the checks do not use it.
        refused_.resize(size_t(at) + 1);
        refused_[size_t(at)] = !dictionary;
        const bool on = dictionary && inUse && inUse->IndexOf(file) >= 0;
        // The row's data holds the last tick that was acted on. It is set before the tick itself,
        // so that MainDictionariesChange sees no difference and does not take the fill for a
        // user's change.
        list->SetData(at, on);
        list->SetChecked(at, on);
    }
    hasBrowseItem_ = dlg::hasCommand(DialogControl->ReadCommandsVisible(), sdcMainDictFolderBrowse);
    // The browse row must stay the last one, because MainDictionariesChange recognises it by its
    // position. It has no entry in refused_.
    if (hasBrowseItem_) list->AddItem(DialogControl->GetString(lsDlgBrowseForMain));
    list->AutoSizeColumn(0);
    FixHeader();
}

// Gives the file name column what the first column leaves over. In a list 289 wide with a first
// column of 120 that is 165, or 148 once there are more than four rows.
void TSpellCheckConfigDialog::FixHeader()
{
    const int scroll = MainDictionaries->Count() > 4 ? 17 : 0;
    MainDictionaries->SetColumnWidth(
        1, MainDictionaries->GetWidth() - MainDictionaries->ColumnWidth(0) - 4 - scroll);
}

void TSpellCheckConfigDialog::FormShow(TObject*)
{
    MainDictionaries->AutoSizeColumn(0);
    FixHeader();
}

// Handles a tick in three ways: on the browse row it opens the directory setup, on a refused row
// it is taken back, and on another row it adds the file to the list in use or removes it.
void TSpellCheckConfigDialog::MainDictionariesChange(TObject*, int Index)
{
    TCheckListView* list = MainDictionaries;
    const bool checked = list->Checked(Index);
    if (checked == bool(list->Data(Index))) return;
    if (hasBrowseItem_ && Index == list->Count() - 1) {
        if (!checked) return;
        // The browse row acts as a button, so its tick is removed before the setup starts. The
        // list is then filled again to pick up dictionaries from a new directory.
        list->SetChecked(Index, false);
        DialogControl->SetupAddDictionaryDir();
        PopulateMainList();
        return;
    }
    // A refused dictionary cannot be ticked: a tick would claim words that are never looked up.
    if (checked && Index < int(refused_.size()) && refused_[size_t(Index)]) {
        list->SetChecked(Index, false);
        return;
    }
    list->SetData(Index, checked);
    TOrtoConfig* config = DialogControl->Configuration();
    if (!config) return;
    TStringList* inUse = config->ReadMainDictionaries();
    // The second column holds the file name by which the configuration knows the dictionary; the
    // first has just its title. Looking the name up before changing the list avoids adding it
    // twice.
    const std::string file = list->SubItem(Index);
    const int at = inUse->IndexOf(file);
    if (checked && at < 0)
        inUse->Add(file);
    else if (!checked && at >= 0)
        inUse->Delete(at);
}

// The row, which cannot stay selected, answers a click on its text as one on its box.
void TSpellCheckConfigDialog::MainDictionariesClick(TObject*, int Index)
{
    MainDictionaries->SetChecked(Index, !MainDictionaries->Checked(Index));
}

void TSpellCheckConfigDialog::MainDictionariesSelectItem(TObject*, int, bool Selected)
{
    // Clearing the selection reports a deselection, which the test on Selected ignores, so this
    // does not go round in circles.
    if (Selected) MainDictionaries->SetSelected(-1);
}

void TSpellCheckConfigDialog::PopulateDropDown()
{
    CustomCombo->Items()->Clear();
    TStringList* available = DialogControl->ReadAvailableCustom();
    if (available) CustomCombo->Items()->Assign(available);
    TOrtoConfig* config = DialogControl->Configuration();
    TOrtoSpell3Base* engine = DialogControl->OrtoSpell();
    if (!config || !engine) return;
    // The stored name may contain variables, so it is expanded before it is looked up among the
    // available files. A name that is not found leaves the box with nothing selected.
    const std::string active = engine->ExpandVars(config->ReadActiveCustom());
    CustomCombo->SetItemIndex(CustomCombo->Items()->IndexOf(active));
}

void TSpellCheckConfigDialog::CustomComboChange(TObject*)
{
    TOrtoConfig* config = DialogControl->Configuration();
    const int i = CustomCombo->GetItemIndex();
    if (config && i >= 0) config->WriteActiveCustom((*CustomCombo->Items())[i]);
}

void TSpellCheckConfigDialog::DictionariesButtonClick(TObject*)
{
    DialogControl->SetupCustomDictionaries();
    // The dialog just closed may have added, removed or renamed dictionaries, so the drop-down
    // list is read again.
    PopulateDropDown();
}

// The number of hidden boxes from PopulateOptions can be ignored here: the available options are
// fixed when the component is linked, so the same boxes stay visible and the layout still fits.
void TSpellCheckConfigDialog::ResetButtonClick(TObject*)
{
    if (TOrtoConfig* config = DialogControl->Configuration()) config->ResetConfigurationDefaults();
    PopulateMainList();
    PopulateDropDown();
    PopulateOptions();
}

void TSpellCheckConfigDialog::HelpButtonClick(TObject*) { DialogControl->HelpConfigDialog(); }
