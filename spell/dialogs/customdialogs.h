// The custom-dictionary dialogs: the list of the user's dictionaries (switched on and off,
// renamed, deleted, created, edited), the name of a new one, and the editor of one
// dictionary's added words, auto-correct pairs and excluded words.
#pragma once

#include "platform/visual/checklistview.h"
#include "platform/visual/extctrls.h"
#include "platform/visual/forms.h"
#include "platform/visual/stdctrls.h"
#include "platform/visual/stdctrls_qt.h"
#include "spell/dialogs/configctrl.h"

#include <memory>
#include <vector>

// What each row of the dictionary list stands for.
class TListEntry : public TObject {
public:
    bool Checked = true;
    bool Internal = false;
    bool Word = false;
    bool Renamable = false;
    std::string FileName;
};

class TCustomDictionariesDialog : public TForm {
    QOR_CLASS(TCustomDictionariesDialog)
public:
    explicit TCustomDictionariesDialog(TComponent* AOwner);

    TGroupBox* CustomGroup;
    TCheckListView* CustomDictionaries;
    TButton *EditButton, *DeleteButton, *NewButton, *HelpButton, *OK;
    TConfigurationDialogCtrl* DialogControl;

    // Selects and focuses the row of this caption (case ignored); false when there is none.
    bool SelectFile(const std::string& name);
    TListEntry* Entry(int index) const;

    void DialogControlConfigurationAvailable(TObject* Sender);
    void CustomDictionariesChange(TObject* Sender, int Index);
    void CustomDictionariesEditing(TObject* Sender, int Index, bool& AllowEdit);
    void CustomDictionariesEdited(TObject* Sender, int Index, std::string& S);
    void CustomDictionariesSelectItem(TObject* Sender, int Index, bool Selected);
    void EditButtonClick(TObject* Sender);
    void DeleteButtonClick(TObject* Sender);
    void NewButtonClick(TObject* Sender);
    void HelpButtonClick(TObject* Sender);
    // The name a new dictionary gets from what was typed: no folder, extension ".adu".
    static std::string NewDictionaryName(const std::string& typed);
    // The name dialog's answer, for tests and hosts without a person: when set, New asks
    // this instead of showing the name dialog (empty: canceled).
    std::function<std::string()> AskNewName;

private:
    // Tells why a Remove or Rename left the file as it was, when it did.
    void TellRefusal();
    std::vector<std::unique_ptr<TListEntry>> entries_;
};

class TNewCustomDictionary : public TForm {
    QOR_CLASS(TNewCustomDictionary)
public:
    explicit TNewCustomDictionary(TComponent* AOwner);
    TLabel* EditLabel;
    TEdit* NameEdit;
    TButton *OKButton, *CancelButton;
    TConfigurationDialogCtrl* DialogControl;
    void DialogControlConfigurationAvailable(TObject* Sender);
};

class TCustomDictionaryEditDialog : public TForm {
    QOR_CLASS(TCustomDictionaryEditDialog)
public:
    explicit TCustomDictionaryEditDialog(TComponent* AOwner);

    TPageControl* Pages;
    TTabSheet *AddedWordsSheet, *AutoCorrectWordsSheet, *ExcludedWordsSheet;
    TLabel *AddedWordsExplain, *IgnoreEditLabel, *AutoCorrectWordsExplain, *ReplaceEditLabel, *WithEditLabel,
        *ExcludeWordsExplanation, *ExcludeEditLabel;
    TEdit *IgnoreEdit, *ReplaceEdit, *WithEdit, *ExcludeEdit;
    TListBox *IgnoreList, *ExcludeList;
    TCheckListView* AutoCorrectList;
    TButton *AddIgnoreButton, *DeleteIgnoreButton, *AddAutoCorrectButton, *DeleteAutoCorrectButton,
        *AddExcludeButton, *DeleteExcludeButton, *HelpButton, *OK;
    TConfigurationDialogCtrl* DialogControl;
    TTimer* Timer;

    void DialogControlConfigurationAvailable(TObject* Sender);
    void DialogControlCustomDictionaryAvailable(TObject* Sender);
    void AddedWordsSheetShow(TObject* Sender);
    void AutoCorrectWordsSheetShow(TObject* Sender);
    void ExcludedWordsSheetShow(TObject* Sender);
    void PagesChange(TObject* Sender);
    void IgnoreEditChange(TObject* Sender);
    void IgnoreEditKeyDown(TObject* Sender, uint16_t& Key, TShiftState Shift);
    void IgnoreListClick(TObject* Sender);
    void AddIgnoreButtonClick(TObject* Sender);
    void DeleteIgnoreButtonClick(TObject* Sender);
    void ExcludeEditChange(TObject* Sender);
    void ExcludeEditKeyDown(TObject* Sender, uint16_t& Key, TShiftState Shift);
    void ExcludeListClick(TObject* Sender);
    void AddExcludeButtonClick(TObject* Sender);
    void DeleteExcludeButtonClick(TObject* Sender);
    void ReplaceEditChange(TObject* Sender);
    void WithEditChange(TObject* Sender);
    void ReplaceEditKeyDown(TObject* Sender, uint16_t& Key, TShiftState Shift);
    void WithEditKeyDown(TObject* Sender, uint16_t& Key, TShiftState Shift);
    void AutoCorrectListSelectItem(TObject* Sender, int Index, bool Selected);
    void AddAutoCorrectButtonClick(TObject* Sender);
    void DeleteAutoCorrectButtonClick(TObject* Sender);
    void TimerTimer(TObject* Sender);
    void HelpButtonClick(TObject* Sender);

private:
    TCustomDictionary* dict() const { return DialogControl->CustomDictionary(); }
    // One page of single words (added or excluded).
    struct WordPage {
        TEdit* edit;
        TListBox* list;
        TButton *add, *remove;
    };
    void wordEditChange(const WordPage& p, bool excluded);
    void wordAdd(const WordPage& p, bool excluded);
    void wordDelete(const WordPage& p, bool excluded);
    void fillWords(const WordPage& p, bool excluded);
    void fitSecondColumn();
    WordPage ignorePage() const { return {IgnoreEdit, IgnoreList, AddIgnoreButton, DeleteIgnoreButton}; }
    WordPage excludePage() const { return {ExcludeEdit, ExcludeList, AddExcludeButton, DeleteExcludeButton}; }
};
