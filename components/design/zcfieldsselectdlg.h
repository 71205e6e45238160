// The fields-selection dialog: the user picks an ordered subset of names from a list of
// available ones, moving them between two lists and ordering the chosen ones.
#pragma once

#include "platform/visual/extctrls.h"
#include "platform/visual/forms.h"
#include "platform/visual/stdctrls.h"
#include "platform/visual/stdctrls_qt.h"

#include <string>
#include <vector>

// A list box in which several items can be selected: a click selects one item, Ctrl+click
// toggles one, Shift+click selects a range; the arrow keys select one item.
class TZcMultiSelectList : public TListBox {
    QOR_CLASS(TZcMultiSelectList)
public:
    explicit TZcMultiSelectList(TComponent* AOwner) : TListBox(AOwner) {}
    bool GetSelected(int Index) const;
    void SetSelected(int Index, bool Value);
    int SelCount() const;
    void ClearSelection();
    void WndProc(TMessage& Message) override;

protected:
    void DrawItem(int Index, TRect Rect, TOwnerDrawState State) override;
    void SelectionChanged() override;

private:
    void fit() const;
    mutable std::vector<bool> selected_;
    int anchor_ = -1;
    bool byMouse_ = false;
};

class TZcFieldsSelection : public TForm {
    QOR_CLASS(TZcFieldsSelection)
public:
    explicit TZcFieldsSelection(TComponent* AOwner);

    TLabel* SrcLabel;
    TLabel* DstLabel;
    TZcMultiSelectList* SrcList;
    TZcMultiSelectList* DstList;
    TSpeedButton* IncludeBtn;
    TSpeedButton* IncAllBtn;
    TSpeedButton* ExcludeBtn;
    TSpeedButton* ExAllBtn;
    TSpeedButton* MoveUpBtn;
    TSpeedButton* MoveDownBtn;
    TButton* OKBtn;
    TButton* CancelBtn;

    // Chooses the fields of a ";"-separated text (trimmed; unknown and repeated ones dropped).
    void SetChosenFields(const std::string& Text);
    // The chosen fields in their order, joined by ";".
    std::string GetChosenFields() const;

    void IncludeBtnClick(TObject* Sender);
    void ExcludeBtnClick(TObject* Sender);
    void IncAllBtnClick(TObject* Sender);
    void ExcAllBtnClick(TObject* Sender);
    void MoveUpBtnClick(TObject* Sender);
    void MoveDownBtnClick(TObject* Sender);
    void SetButtons();

private:
    void moveSelected(TZcMultiSelectList* From, TZcMultiSelectList* To);
    void listClick(TObject*) { SetButtons(); }
};

// Runs the dialog over Fields with Chosen as the current value; true (and the new value in
// Chosen) on OK. With no fields it reports "No fields are available." and answers false.
bool ZcShowFieldsDialog(const std::string& Caption, std::string& Chosen, TStrings* Fields);
