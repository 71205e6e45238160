// One-line and multi-line edits (QLineEdit, QPlainTextEdit).
#pragma once

#include "platform/visual/controls.h"
#include "platform/visual/stdctrls_common.h"

class QLineEdit;
class QPlainTextEdit;

// A one-line edit; Text is the control's text, kept in step with what is typed.
class TEdit : public TWinControl {
    QOR_CLASS(TEdit)
public:
    explicit TEdit(TComponent* AOwner);
    int MaxLength = 0;
    // Selects the whole text when the edit gets the focus other than by a click (Tab, a
    // label's accelerator, its form opening), so that typing replaces the value; a form that
    // wants typing to add to the text turns it off.
    bool AutoSelect = true;
    bool GetReadOnly() const { return readOnly_; }
    void SetReadOnly(bool Value);
    char PasswordChar = 0;
    int GetSelStart();
    void SetSelStart(int Value);
    int GetSelLength();
    void SetSelLength(int Value);
    std::string GetSelText();
    void SelectAll();
    TNotifyEvent OnChange;
    QLineEdit* Q();

protected:
    QWidget* CreateWidget(QWidget* Parent) override;
    void UpdateWidgetText() override;
    virtual void Change();
    void DoEnter() override;

private:
    bool readOnly_ = false;
    bool fromWidget_ = false;
};

class TMemo : public TWinControl {
    QOR_CLASS(TMemo)
public:
    explicit TMemo(TComponent* AOwner);
    ~TMemo() override;
    TStrings* Lines() const { return lines_; }
    bool ReadOnly = false;
    bool WordWrap = true;
    bool WantTabs = false;
    bool WantReturns = true;
    TNotifyEvent OnChange;
    void WndProc(TMessage& Message) override;
    QPlainTextEdit* Q();

protected:
    QWidget* CreateWidget(QWidget* Parent) override;
    void CreateWnd() override;

private:
    TStringList* store_;
    TCallbackStrings* lines_;
    bool syncing_ = false;
};
