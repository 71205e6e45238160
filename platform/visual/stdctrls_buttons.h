// Push buttons, check boxes, radio buttons and group boxes, wrapping the Qt control of their kind.
#pragma once

#include "platform/visual/controls.h"
#include "platform/visual/ctrltypes.h"

class QPushButton;

// The buttons are pressed by their caption's accelerator (CM_DIALOGCHAR): Alt with the letter,
// or the letter alone while the focus is on a button.

// A push button: Default answers Enter, Cancel answers Esc; ModalResult closes its form.
class TButton : public TWinControl {
    QOR_CLASS(TButton)
public:
    explicit TButton(TComponent* AOwner);
    bool Default = false;
    bool Cancel = false;
    int ModalResult = 0;
    void Click() override;
    void WndProc(TMessage& Message) override;
    QPushButton* Q();

protected:
    QWidget* CreateWidget(QWidget* Parent) override;
    void UpdateWidgetText() override;
};

class TCheckBox : public TWinControl {
    QOR_CLASS(TCheckBox)
public:
    explicit TCheckBox(TComponent* AOwner);
    bool GetChecked() const { return state_ == cbChecked; }
    void SetChecked(bool Value) { SetState(Value ? cbChecked : cbUnchecked); }
    TCheckBoxState GetState() const { return state_; }
    void SetState(TCheckBoxState Value);
    bool AllowGrayed = false;
    void WndProc(TMessage& Message) override;

protected:
    QWidget* CreateWidget(QWidget* Parent) override;
    void UpdateWidgetText() override;

private:
    TCheckBoxState state_ = cbUnchecked;
};

class TRadioButton : public TWinControl {
    QOR_CLASS(TRadioButton)
public:
    explicit TRadioButton(TComponent* AOwner);
    bool GetChecked() const { return checked_; }
    void SetChecked(bool Value);
    void WndProc(TMessage& Message) override;
    // The checked button of a group is the group's stop of Tab (the arrows move within the
    // group), so Tab and Shift+Tab reach every group of a dialog once.
    bool StopsTab() const override { return GetTabStop() || checked_; }

protected:
    QWidget* CreateWidget(QWidget* Parent) override;
    void UpdateWidgetText() override;

private:
    bool checked_ = false;
};

class TGroupBox : public TWinControl {
    QOR_CLASS(TGroupBox)
public:
    explicit TGroupBox(TComponent* AOwner);

protected:
    QWidget* CreateWidget(QWidget* Parent) override;
    void UpdateWidgetText() override;
};
