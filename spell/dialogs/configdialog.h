// The options dialog: spelling options as check boxes, the main dictionaries as a checked
// list, the active custom dictionary as a drop-down list. Every change goes into the
// configuration at once (there is no Cancel).
#pragma once

#include "platform/visual/checklistview.h"
#include "platform/visual/forms.h"
#include "platform/visual/stdctrls_qt.h"
#include "spell/dialogs/configctrl.h"

#include <vector>

class TSpellCheckConfigDialog : public TForm {
    QOR_CLASS(TSpellCheckConfigDialog)
public:
    explicit TSpellCheckConfigDialog(TComponent* AOwner);

    TGroupBox *OptionsGroup, *DictionariesGroup;
    TCheckBox* Options[10];
    TCheckListView* MainDictionaries;
    TLabel* CustomLabel;
    TComboBox* CustomCombo;
    TButton *DictionariesButton, *ResetButton, *HelpButton, *OK;
    TConfigurationDialogCtrl* DialogControl;

    void DialogControlConfigurationAvailable(TObject* Sender);
    void PopulateMainList();
    void PopulateDropDown();
    // Answers the number of option boxes left hidden.
    int PopulateOptions();
    void FixHeader();
    void OptionsClick(TObject* Sender);
    void MainDictionariesChange(TObject* Sender, int Index);
    void MainDictionariesClick(TObject* Sender, int Index);
    void MainDictionariesSelectItem(TObject* Sender, int Index, bool Selected);
    void CustomComboChange(TObject* Sender);
    void DictionariesButtonClick(TObject* Sender);
    void ResetButtonClick(TObject* Sender);
    void HelpButtonClick(TObject* Sender);
    void FormShow(TObject* Sender);

private:
    bool hasBrowseItem_ = false;
    std::vector<bool> refused_;  // by row of MainDictionaries
};
