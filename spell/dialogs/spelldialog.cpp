// The modeless spell dialog.
#include "spell/dialogs/spelldialog.h"

#include "spell/dialogplacement.h"
#include "spell/dialogs/dlgbuild.h"

// Shows the word the check stopped on, offers suggestions and passes the person's choice back to
// the spell component. The component positions and shows the form, then prompts through the link
// control's OnPromptWord, which fills the fields; the buttons answer by calling the same link
// control. Which commands are usable depends on the allowed set, the active custom dictionary, the
// undo state and whether the word is a repeated one. Flags remember that mode, whether the form is
// inactive, and whether the component itself is closing it, so that a close by the person can be
// told apart and cancels the check.
QOR_IMPLEMENT_CLASS(TSpellDialog, TForm, "Orto") {}

using namespace qor::spell;
using qor::spell::dlg::place;
using qor::spell::dlg::shown;
using qor::spell::dlg::typed;

TSpellDialog::TSpellDialog(TComponent* AOwner) : TForm(AOwner)
{
    SetBorderStyle(bsDialog);
    BorderIcons = biSystemMenu;
    dlg::dialogFont(this);
    SetClientWidth(432);
    SetClientHeight(165);

    NotFoundText = place<TLabel>(this, this, 8, 8);
    NotFoundEdit = place<TEdit>(this, this, 104, 8, 140, 21);
    NotFoundEdit->SetReadOnly(true);
    NotFoundEdit->SetTabStop(false);
    NotFoundEdit->OnDblClick = TNotifyEvent(this, &TSpellDialog::NotFoundEditDblClick);
    NotFoundText->FocusControl = NotFoundEdit;
    ReplaceWithText = place<TLabel>(this, this, 8, 36);
    ReplaceWithEdit = place<TEdit>(this, this, 104, 35, 140, 21);
    ReplaceWithEdit->OnChange = TNotifyEvent(this, &TSpellDialog::ReplaceWithEditChange);
    ReplaceWithText->FocusControl = ReplaceWithEdit;
    SuggestionsText = place<TLabel>(this, this, 8, 64);
    SuggestionsListbox = place<TListBox>(this, this, 104, 62, 140, 99);
    SuggestionsListbox->SetItemHeight(13);
    SuggestionsListbox->OnClick = TNotifyEvent(this, &TSpellDialog::SuggestionsListboxClick);
    SuggestionsListbox->OnDblClick = TNotifyEvent(this, &TSpellDialog::SuggestionsListboxDblClick);
    SuggestionsText->FocusControl = SuggestionsListbox;

    // The command buttons share one size and differ only in place and handler.
    auto button = [this](int left, int top, void (TSpellDialog::*click)(TObject*)) {
        TButton* b = place<TButton>(this, this, left, top, 85, 23);
        b->OnClick = TNotifyEvent(this, click);
        return b;
    };
    IgnoreButton = button(252, 8, &TSpellDialog::IgnoreButtonClick);
    IgnoreAllButton = button(340, 8, &TSpellDialog::IgnoreAllButtonClick);
    ChangeButton = button(252, 35, &TSpellDialog::ChangeButtonClick);
    ChangeAllButton = button(340, 35, &TSpellDialog::ChangeAllButtonClick);
    AddButton = button(252, 62, &TSpellDialog::AddButtonClick);
    AutoCorrectButton = button(340, 62, &TSpellDialog::AutoCorrectButtonClick);
    HelpButton = button(252, 138, &TSpellDialog::HelpButtonClick);
    UndoButton = button(8, 111, &TSpellDialog::UndoButtonClick);
    CancelButton = button(340, 138, &TSpellDialog::CancelButtonClick);
    CancelButton->Cancel = true;
    OptionsButton = button(8, 138, &TSpellDialog::OptionsButtonClick);
    // Tab order as the fields and buttons read.
    TWinControl* order[] = {NotFoundEdit,      ReplaceWithEdit, SuggestionsListbox, IgnoreButton,
                            IgnoreAllButton,   ChangeButton,    ChangeAllButton,    AddButton,
                            AutoCorrectButton, HelpButton,      UndoButton,         CancelButton,
                            OptionsButton};
    for (int i = 0; i < int(std::size(order)); ++i) order[i]->SetTabOrder(i);
    // The not-found word is only shown: the keys go to the replacement from the start.
    SetActiveControl(ReplaceWithEdit);

    // The button handlers work through this control, and the component finds it with FindIn when
    // it links the dialog. Captions are not set here: they arrive once the configuration is
    // available.
    DialogControl = new TConfigurationDialogCtrl(this);
    DialogControl->OnConfigurationAvailable =
        TNotifyEvent(this, &TSpellDialog::DialogControlConfigurationAvailable);
    DialogControl->OnPromptWord =
        TOrtoSpell3Base::TWordPromptEvent(this, &TSpellDialog::DialogControlPromptWord);
    // These are the form's own handlers; HookSpellDialog saves them and calls them from its
    // wrappers.
    OnActivate = TNotifyEvent(this, &TSpellDialog::FormActivate);
    OnDeactivate = TNotifyEvent(this, &TSpellDialog::FormDeactivate);
    OnCloseQuery = TCloseQueryEvent(this, &TSpellDialog::FormCloseQuery);
}

bool TSpellDialog::allowed(int command) const
{
    // Read afresh on each call, so a change of the enabled commands counts at the next update.
    return dlg::hasCommand(DialogControl->ReadCommandsEnabled(), command);
}

// Adding a word and storing an automatic correction are offered only while there is an active
// custom dictionary.
bool TSpellDialog::hasActiveCustom() const { return DialogControl->ReadActiveCustom() != nullptr; }

std::string TSpellDialog::replacement() const { return typed(ReplaceWithEdit->GetText()); }

void TSpellDialog::DialogControlConfigurationAvailable(TObject*)
{
    // Starts from the plain, active state, because FullEnable at the end switches the commands on
    // for an ordinary word.
    repeated_ = false;
    deactivated_ = false;
    TConfigurationDialogCtrl* c = DialogControl;
    SetCaption(c->GetString(lsSpelling));
    NotFoundText->SetCaption(c->GetString(lsDlgNotFound));
    ReplaceWithText->SetCaption(c->GetString(lsDlgReplaceWith));
    SuggestionsText->SetCaption(c->GetString(lsDlgSuggestions));
    IgnoreButton->SetCaption(c->GetString(lsDlgIgnore));
    IgnoreAllButton->SetCaption(c->GetString(lsDlgIgnoreAll));
    ChangeButton->SetCaption(c->GetString(lsDlgChange));
    ChangeAllButton->SetCaption(c->GetString(lsDlgChangeAll));
    AddButton->SetCaption(c->GetString(lsDlgAdd));
    AutoCorrectButton->SetCaption(c->GetString(lsDlgAutoCorrect));
    HelpButton->SetCaption(c->GetString(lsDlgHelp));
    UndoButton->SetCaption(c->GetString(lsDlgUndo));
    CancelButton->SetCaption(c->GetString(lsDlgCancel));
    OptionsButton->SetCaption(c->GetString(lsDlgOptions));

    // Visible and enabled are separate sets: a command can be shown and still be greyed out.
    const TSpellDialogCommands visible = c->ReadCommandsVisible();
    auto vis = [visible](int command) { return dlg::hasCommand(visible, command); };
    UndoButton->SetVisible(vis(sdcUndo));
    OptionsButton->SetVisible(vis(sdcOptions));
    IgnoreAllButton->SetVisible(vis(sdcIgnoreAll));
    IgnoreButton->SetVisible(vis(sdcIgnore));
    ChangeButton->SetVisible(vis(sdcChange));
    ChangeAllButton->SetVisible(vis(sdcChangeAll));
    AddButton->SetVisible(vis(sdcAdd));
    AutoCorrectButton->SetVisible(vis(sdcAutoCorrect));
    CancelButton->SetVisible(vis(sdcCancel));
    // Help also needs a help context, and 0 means there is none.
    HelpButton->SetVisible(vis(sdcHelp) && c->ReadHelpCtxSpellDialog() != 0);
    // Help and Cancel get their state only here. FullEnable leaves them out, so they stay usable
    // while the form is inactive or a repeated word is shown.
    HelpButton->SetEnabled(allowed(sdcHelp));
    CancelButton->SetEnabled(allowed(sdcCancel));
    // With Options hidden, Undo moves down into its place, from top 111 to 138 in the
    // constructor's layout.
    if (!OptionsButton->GetVisible()) UndoButton->SetTop(OptionsButton->GetTop());
    // Commands the component does not allow start disabled, not only after a mode switch.
    FullEnable(true);
}

void TSpellDialog::FullEnable(bool enable)
{
    // Passing true does not force a button on; each one still has to be allowed, and Undo also
    // needs something to undo. Passing false switches off the whole group, fields included.
    UndoButton->SetEnabled(enable && DialogControl->ReadCanUndo() && allowed(sdcUndo));
    OptionsButton->SetEnabled(enable && allowed(sdcOptions));
    ReplaceWithEdit->SetEnabled(enable);
    SuggestionsListbox->SetEnabled(enable);
    IgnoreAllButton->SetEnabled(enable && allowed(sdcIgnoreAll));
    IgnoreButton->SetEnabled(enable && allowed(sdcIgnore));
    ChangeAllButton->SetEnabled(enable && allowed(sdcChangeAll));
    ChangeButton->SetEnabled(enable && allowed(sdcChange));
    AddButton->SetEnabled(enable && hasActiveCustom() && allowed(sdcAdd));
    AutoCorrectButton->SetEnabled(enable && hasActiveCustom() && allowed(sdcAutoCorrect));
}

void TSpellDialog::DialogControlPromptWord(TObject*, const std::string& Word, bool Repeated)
{
    prompted_ = true;
    NotFoundEdit->SetText(shown(Word));
    SuggestionsListbox->Items()->Clear();
    // The set of commands is rebuilt only when the mode changes. A repeated word switches
    // everything off and then brings back Options, Ignore and Change, where Change deletes the
    // repetition. Returning to an ordinary word enables the full set again.
    if (Repeated != repeated_) {
        repeated_ = Repeated;
        FullEnable(!Repeated);
        if (Repeated) {
            OptionsButton->SetEnabled(allowed(sdcOptions));
            IgnoreButton->SetEnabled(true);
            ChangeButton->SetEnabled(true);
        }
    }
    NotFoundText->SetCaption(DialogControl->GetString(Repeated ? lsDlgRepeatedWord : lsDlgNotFound));
    // Set after the mode switch, which may have turned Undo off, and on each prompt, since the
    // last answer may have created something to undo.
    UndoButton->SetEnabled(DialogControl->ReadCanUndo() && allowed(sdcUndo));
    if (Repeated) {
        // The word arrives with its repetition, and the first half is shown: "the the" has 7
        // bytes, 7 / 2 = 3, which leaves "the". No suggestions are looked up in this mode.
        ReplaceWithEdit->SetText(shown(Word.substr(0, Word.size() / 2)));
        return;
    }
    AddButton->SetEnabled(hasActiveCustom() && allowed(sdcAdd));
    AutoCorrectButton->SetEnabled(hasActiveCustom() && allowed(sdcAutoCorrect));
    TStringList found;
    DialogControl->Suggest(Word, &found);
    // The list holds display text, so a click can copy an entry into the field unchanged, while a
    // double click has to convert it with typed.
    for (int i = 0; i < found.Count(); ++i) SuggestionsListbox->Items()->Add(shown(found[i]));
    const bool any = found.Count() > 0;
    // A list without suggestions is disabled, and the click handlers ignore a disabled list.
    SuggestionsListbox->SetEnabled(any);
    if (any) {
        ReplaceWithEdit->SetText(shown(found[0]));
        SuggestionsListbox->SetItemIndex(0);
        // Called directly so that the buttons fit the new text even if setting it raised no change
        // event.
        ReplaceWithEditChange(this);
    } else {
        ReplaceWithEdit->SetText("");
        ReplaceWithEditChange(this);
        // Added last and never selected here, so the message does not end up in the replacement
        // field.
        SuggestionsListbox->Items()->Add(DialogControl->GetString(lsMnNoSuggestions));
    }
}

void TSpellDialog::ReplaceWithEditChange(TObject*)
{
    // For a repeated word, Change does not use the field, so its text must not alter the buttons.
    if (repeated_) return;
    const bool any = !ReplaceWithEdit->GetText().empty();
    // An empty field offers no change: deleting a word by replacing it with nothing is not
    // possible from here.
    ChangeAllButton->SetEnabled(any && allowed(sdcChangeAll));
    ChangeButton->SetEnabled(any && allowed(sdcChange));
    AutoCorrectButton->SetEnabled(any && hasActiveCustom() && allowed(sdcAutoCorrect));
}

void TSpellDialog::IgnoreButtonClick(TObject*)
{
    // The same button answers two questions: keep the repetition, or skip the unknown word.
    if (repeated_)
        DialogControl->RepeatIgnore();
    else
        DialogControl->Ignore();
}
// No test of repeated_ is needed, because FullEnable(false) keeps this button off for a repeated
// word. The same holds for Change All, Add and AutoCorrect.
void TSpellDialog::IgnoreAllButtonClick(TObject*) { DialogControl->IgnoreAll(); }
void TSpellDialog::ChangeButtonClick(TObject*)
{
    // For a repeated word the second copy is deleted and the replacement field is not read.
    if (repeated_)
        DialogControl->RepeatDelete();
    else
        DialogControl->Change(replacement());
}
void TSpellDialog::ChangeAllButtonClick(TObject*) { DialogControl->ChangeAll(replacement()); }
void TSpellDialog::AddButtonClick(TObject*) { DialogControl->Add(); }
void TSpellDialog::AutoCorrectButtonClick(TObject*) { DialogControl->AutoCorrect(replacement()); }
void TSpellDialog::UndoButtonClick(TObject*) { DialogControl->Undo(); }
void TSpellDialog::CancelButtonClick(TObject*) { DialogControl->Cancel(); }
void TSpellDialog::HelpButtonClick(TObject*) { DialogControl->HelpSpellDialog(); }

void TSpellDialog::OptionsButtonClick(TObject*)
{
    // Back from the options the keys go to the replacement, as at the dialog's start.
    focusBefore_ = ReplaceWithEdit;
    DialogControl->Setup();
    // Prompts the same word again, since changed options can give other suggestions or another set
    // of usable commands.
    DialogControlPromptWord(this, typed(NotFoundEdit->GetText()), repeated_);
    // Set a second time, because a reactivation during Setup has already used up the first value.
    // If the form is still inactive, FormActivate gives the focus back later.
    focusBefore_ = ReplaceWithEdit;
    if (!deactivated_) giveFocusBack();
}

void TSpellDialog::SuggestionsListboxClick(TObject*)
{
    const int i = SuggestionsListbox->GetItemIndex();
    // No selected entry gives -1, which must not be used as an index.
    if (i < 0 || !SuggestionsListbox->GetEnabled()) return;
    ReplaceWithEdit->SetText((*SuggestionsListbox->Items())[i]);
}

void TSpellDialog::SuggestionsListboxDblClick(TObject*)
{
    const int i = SuggestionsListbox->GetItemIndex();
    if (i < 0 || !SuggestionsListbox->GetEnabled()) return;
    // A double click changes the word at once, without going through the replacement field.
    DialogControl->Change(typed((*SuggestionsListbox->Items())[i]));
}

// Lets the person start from the misspelt word and correct it by hand. Both fields hold display
// text, so nothing is converted.
void TSpellDialog::NotFoundEditDblClick(TObject*) { ReplaceWithEdit->SetText(NotFoundEdit->GetText()); }

void TSpellDialog::FormDeactivate(TObject*)
{
    // Before the first prompt there is nothing to switch off. A second deactivation in a row must
    // not record the focus again, as the controls are disabled by then.
    if (!prompted_ || deactivated_) return;
    deactivated_ = true;
    // Recorded before FullEnable(false), because a disabled control may lose the focus.
    if (!focusBefore_) focusBefore_ = GetActiveControl();
    FullEnable(false);
}

void TSpellDialog::giveFocusBack()
{
    TWinControl* to = focusBefore_;
    // Cleared first, so each recorded focus is used once. The read-only word field and controls
    // that cannot take the focus give way to the replacement field. Call this after the controls
    // are enabled, or CanFocus would refuse them.
    focusBefore_ = nullptr;
    if (!to || to == NotFoundEdit || !to->CanFocus()) to = ReplaceWithEdit;
    if (to->CanFocus()) SetActiveControl(to);
}

void TSpellDialog::FormActivate(TObject*)
{
    if (!deactivated_) return;
    deactivated_ = false;
    FullEnable(true);
    if (repeated_) {
        // A repeated word keeps its own set of usable commands.
        repeated_ = false;
        DialogControlPromptWord(this, typed(NotFoundEdit->GetText()), true);
    } else {
        // FullEnable(true) pays no attention to an empty replacement field, so the change commands
        // are checked again.
        ReplaceWithEditChange(this);
    }
    giveFocusBack();
}

void TSpellDialog::FormCloseQuery(TObject*, bool& CanClose)
{
    // Closing is always permitted. When the person closes the form the check is cancelled, but
    // when the component closes it, closing_ is set and Cancel is not called back into it.
    CanClose = true;
    if (!closing_) DialogControl->Cancel();
}

// ---- what the spell component asks -------------------------------------------------------

TRect TSpellDialog::monitorRect() const
{
    // The work area of the monitor the dialog is on now, or that of the whole screen if no
    // monitors are reported.
    if (Screen->MonitorCount() > 0) return Screen->MonitorFromRect(BoundsRect()).WorkareaRect;
    return Screen->WorkAreaRect();
}

// Only the top left corner of the rectangle is used; the dialog keeps its size.
void TSpellDialog::moveTo(const TRect& r) { SetBounds(r.Left, r.Top, GetWidth(), GetHeight()); }

void TSpellDialog::SetInitialPosition(TOrtoSpell3Base* engine)
{
    TControlParser* parser = engine->Parser();
    // Without a parser both rectangles stay at NoScreenRect, and the cases below that depend on
    // them do not move the dialog.
    TRect selection = NoScreenRect(), control = NoScreenRect();
    if (parser) {
        parser->GetSelectionScreenPosition(selection);
        parser->GetControlScreenPosition(control);
    }
    const TRect monitor = monitorRect();
    switch (engine->DialogInitialPos) {
        case ipScreenCenter: Position = poScreenCenter; break;
        case ipUnderSelection:
            // With DialogShowImmediate the dialog comes up before the check has stopped on a word,
            // so there is no selection to sit under.
            if (!engine->DialogShowImmediate && parser)
                moveTo(AdjustDialogToRect(BoundsRect(), monitor, selection, true, true));
            break;
        case ipAvoidControl:
            if (parser)
                moveTo(AdjustDialogToControl(BoundsRect(), monitor, control, selection,
                                             engine->DialogShowImmediate));
            break;
        case ipUserDefined: break;  // the owner's (OnPositionDialog)
        case ipLastUserPos: {
            TOrtoConfig* config = engine->Configuration();
            // A stored x of -1 means that no position was saved, and a missing configuration
            // counts the same. The dialog then avoids the control; otherwise the saved corner is
            // adjusted to the monitor.
            const int32_t x = config ? config->ReadDialogX() : -1;
            if (x == -1) {
                if (parser)
                    moveTo(AdjustDialogToControl(BoundsRect(), monitor, control, selection,
                                                 engine->DialogShowImmediate));
            } else {
                moveTo(AdjustDialogPosition(BoundsRect(), monitor, x, config->ReadDialogY()));
            }
            break;
        }
        case ipIgnore: Position = poDefault; break;
    }
}

void TSpellDialog::ShowDialog(TOrtoSpell3Base* engine, bool modal)
{
    // Moves off the selected word before the form becomes visible.
    AvoidSelection(engine);
    // From here on a close by the person counts as a cancel again, even if the component closed
    // the dialog earlier.
    closing_ = false;
    if (!modal) {
        Show();
        return;
    }
    // A modal dialog starts the check (or prompts) once it is up.
    struct Starter : TObject {
        TOrtoSpell3Base* engine;
        void Shown(TObject*)
        {
            if (engine->DialogShowImmediate)
                engine->ContinueCheck();
            else
                engine->DoWordPrompt();
        }
    } starter;
    starter.engine = engine;
    // ShowModal returns only when the dialog closes, so the start has to come from OnShow. The
    // starter lives on this stack frame, and the saved handler must be put back before the method
    // ends.
    const TNotifyEvent saved = OnShow;
    OnShow = TNotifyEvent(&starter, &Starter::Shown);
    ShowModal();
    OnShow = saved;
}

void TSpellDialog::AvoidSelection(TOrtoSpell3Base* engine)
{
    TControlParser* parser = engine->Parser();
    if (!parser) return;
    TRect selection = NoScreenRect();
    parser->GetSelectionScreenPosition(selection);
    // Left and right both at -1 stand for no selection on screen, and the dialog stays where it
    // is.
    if (selection.Left == -1 && selection.Right == -1) return;
    // The namespace is spelled out because this method has the same name and would hide the
    // function.
    moveTo(qor::spell::AvoidSelection(BoundsRect(), monitorRect(), selection,
                                      int(engine->DialogSelectionAvoid)));
}

void TSpellDialog::PromptWord(TOrtoSpell3Base* engine, const std::string& word, bool repeated)
{
    // The component reaches the dialog's controls through the link control's OnPromptWord.
    if (DialogControl->OnPromptWord) DialogControl->OnPromptWord(engine, word, repeated);
}

void TSpellDialog::HideForEndMessage(TOrtoSpell3Base*)
{
    // Set before hiding, so a close query that arrives while the end message is up does not cancel
    // the check.
    closing_ = true;
    Hide();
}

bool TSpellDialog::DialogPosition(int32_t& left, int32_t& top)
{
    left = GetLeft();
    top = GetTop();
    return true;
}

void TSpellDialog::CloseDialog(TOrtoSpell3Base*)
{
    // Must be set first: ending the modal state can raise FormCloseQuery, which would otherwise
    // call Cancel. A modal dialog is ended by its result, so that ShowModal in ShowDialog returns;
    // a modeless one is only hidden and can be shown again.
    closing_ = true;
    if (Modal())
        SetModalResult(mrOk);
    else
        Hide();
}
