// The modeless spell dialog: shows the word the check stopped at, its suggestions and a
// replacement field, and turns each button into one command of the check loop. It holds no
// checking logic: commands go through its link control, and the component prompts it back
// through the control's OnPromptWord.
#pragma once

#include "platform/visual/forms.h"
#include "platform/visual/stdctrls.h"
#include "platform/visual/stdctrls_qt.h"
#include "spell/dialogs/configctrl.h"

class TSpellDialog : public TForm, public TSpellDialogHost {
    QOR_CLASS(TSpellDialog)
public:
    explicit TSpellDialog(TComponent* AOwner);

    TLabel *NotFoundText, *ReplaceWithText, *SuggestionsText;
    TEdit *NotFoundEdit, *ReplaceWithEdit;
    TListBox* SuggestionsListbox;
    TButton *IgnoreButton, *IgnoreAllButton, *ChangeButton, *ChangeAllButton, *AddButton, *AutoCorrectButton,
        *HelpButton, *UndoButton, *CancelButton, *OptionsButton;
    TConfigurationDialogCtrl* DialogControl;

    bool Repeated() const { return repeated_; }
    bool Deactivated() const { return deactivated_; }
    void FullEnable(bool enable);

    // The link control's events.
    void DialogControlConfigurationAvailable(TObject* Sender);
    void DialogControlPromptWord(TObject* Sender, const std::string& Word, bool Repeated);

    // Buttons and fields.
    void IgnoreButtonClick(TObject* Sender);
    void IgnoreAllButtonClick(TObject* Sender);
    void ChangeButtonClick(TObject* Sender);
    void ChangeAllButtonClick(TObject* Sender);
    void AddButtonClick(TObject* Sender);
    void AutoCorrectButtonClick(TObject* Sender);
    void UndoButtonClick(TObject* Sender);
    void CancelButtonClick(TObject* Sender);
    void HelpButtonClick(TObject* Sender);
    void OptionsButtonClick(TObject* Sender);
    void ReplaceWithEditChange(TObject* Sender);
    void SuggestionsListboxClick(TObject* Sender);
    void SuggestionsListboxDblClick(TObject* Sender);
    void NotFoundEditDblClick(TObject* Sender);
    void FormActivate(TObject* Sender);
    void FormDeactivate(TObject* Sender);
    void FormCloseQuery(TObject* Sender, bool& CanClose);

    // What the spell component asks of its dialog.
    void SetInitialPosition(TOrtoSpell3Base* engine) override;
    void ShowDialog(TOrtoSpell3Base* engine, bool modal) override;
    void AvoidSelection(TOrtoSpell3Base* engine) override;
    void PromptWord(TOrtoSpell3Base* engine, const std::string& word, bool repeated) override;
    void HideForEndMessage(TOrtoSpell3Base* engine) override;
    bool DialogPosition(int32_t& left, int32_t& top) override;
    void CloseDialog(TOrtoSpell3Base* engine) override;

private:
    bool allowed(int command) const;
    bool hasActiveCustom() const;
    std::string replacement() const;
    void moveTo(const TRect& r);
    TRect monitorRect() const;
    void giveFocusBack();

    bool repeated_ = false;
    // Where the keyboard was when the window lost activation: disabling the commands moves it on.
    TWinControl* focusBefore_ = nullptr;
    bool deactivated_ = false;
    bool closing_ = false;  // the component ends the dialog: no cancel
    bool prompted_ = false;
};
