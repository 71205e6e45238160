// The combo box (QComboBox): an edit field or a fixed choice over a drop-down list.
#pragma once

#include "platform/visual/controls.h"
#include "platform/visual/stdctrls_common.h"

// Declares a control whose lines are reached through a callback-backed string list, with the
// chosen index kept in a field of its own beside it.
class QComboBox;

enum TComboBoxStyle { csDropDown, csSimple, csDropDownList };

class TComboBox : public TWinControl {
    QOR_CLASS(TComboBox)
public:
    explicit TComboBox(TComponent* AOwner);
    ~TComboBox() override;
    TStrings* Items() const { return items_; }
    TComboBoxStyle Style = csDropDown;
    // Starts at -1, an index that no line can have.
    int GetItemIndex() const { return itemIndex_; }
    void SetItemIndex(int Value);
    int DropDownCount = 8;
    TNotifyEvent OnChange;
    QComboBox* Q();

protected:
    QWidget* CreateWidget(QWidget* Parent) override;
    void CreateWnd() override;
    void UpdateWidgetText() override;

private:
    TStringList* store_;
    // What Items() hands out, so callers never get store_ itself.
    TCallbackStrings* items_;
    int itemIndex_ = -1;
    bool syncing_ = false;
};
