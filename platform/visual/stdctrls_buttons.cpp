// Push buttons, check boxes, radio buttons and group boxes.
#include "platform/visual/stdctrls_buttons.h"

#include "platform/visual/forms.h"
#include "platform/visual/published.h"
#include "platform/visual/qorwidget.h"
#include "platform/visual/stdctrls_common.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QPushButton>
#include <QRadioButton>

namespace {
// The tree's node model names the same type (without windows): each keeps its own.
const TTypeInfo checkBoxStateType = MakeEnumType("TCheckBoxState", {"cbUnchecked", "cbChecked", "cbGrayed"});
}  // namespace

// clang-format off
QOR_IMPLEMENT_CLASS(TButton, TWinControl, "StdCtrls")
{
    using namespace published;
    b.Bool("Cancel", &TButton::Cancel, &TButton::Cancel).Default(0);
    Caption(b);
    b.Bool("Default", &TButton::Default, &TButton::Default).Default(0);
    b.Int("ModalResult", &TButton::ModalResult, &TButton::ModalResult, &TypeInfoTModalResult).Default(0);
    WindowedControl(b, clWindow, true);
}
QOR_IMPLEMENT_CLASS(TCheckBox, TWinControl, "StdCtrls")
{
    using namespace published;
    // AllowGrayed is declared before State, because SetState turns cbGrayed into cbUnchecked while
    // AllowGrayed is false: set the other way round, a grayed box would end up unchecked.
    b.Bool("AllowGrayed", &TCheckBox::AllowGrayed, &TCheckBox::AllowGrayed).Default(0);
    Caption(b);
    // State carries the check mark into streams; Checked is its Boolean view.
    b.Bool("Checked", &TCheckBox::GetChecked, &TCheckBox::SetChecked).Default(0).Stored(false);
    Look(b, clWindow);
    b.Enum("State", &checkBoxStateType, &TCheckBox::GetState, &TCheckBox::SetState).Default(cbUnchecked);
    Focus(b, true);
    Visible(b);
    MouseEvents(b);
    KeyEvents(b);
}
QOR_IMPLEMENT_CLASS(TRadioButton, TWinControl, "StdCtrls")
{
    using namespace published;
    Caption(b);
    b.Bool("Checked", &TRadioButton::GetChecked, &TRadioButton::SetChecked).Default(0);
    WindowedControl(b, clWindow, false);
}
QOR_IMPLEMENT_CLASS(TGroupBox, TWinControl, "StdCtrls")
{
    using namespace published;
    Align(b);
    Caption(b);
    WindowedControl(b, clWindow, false);
}
// clang-format on

static QString qs(const std::string& s) { return QString::fromStdString(s); }

TButton::TButton(TComponent* AOwner) : TWinControl(AOwner)
{
    ownPaint_ = false;
    tabStop_ = true;
    // Clicks come from the Qt signal connected in CreateWidget, so the control's own click events
    // and mouse capture are switched off.
    ControlStyle &= ~(csClickEvents | csCaptureMouse);
    SetBounds(0, 0, 75, 25);
}

QWidget* TButton::CreateWidget(QWidget* Parent)
{
    auto* b = new QorWidgetT<QPushButton>(this, Parent);
    QObject::connect(b, &QPushButton::clicked, b, [this] { Click(); });
    return b;
}

QPushButton* TButton::Q() { return static_cast<QPushButton*>(Widget()); }

void TButton::UpdateWidgetText()
{
    if (!widget_) return;
    static_cast<QPushButton*>(widget_)->setText(qs(text_));
    static_cast<QPushButton*>(widget_)->setDefault(Default);
}

// The form gets the result before the inherited Click runs, so whatever that calls already finds
// it set. A ModalResult of 0 leaves the form alone.
void TButton::Click()
{
    if (ModalResult != 0)
        if (TCustomForm* f = GetParentForm(this)) f->SetModalResult(ModalResult);
    TWinControl::Click();
}

namespace {

// Answers WM_GETDLGCODE and CM_DIALOGCHAR for a button of kind Code; Press runs when the
// caption's accelerator was typed.
template <class Press>
bool buttonMessage(TWinControl* Button, TMessage& M, uint32_t Code, Press press)
{
    if (M.Msg == WM_GETDLGCODE) {
        M.Result = LRESULT(Code);
        return true;
    }
    // A button that cannot take the focus ignores its accelerator: the function returns false and
    // the message goes on to the inherited WndProc.
    if (M.Msg == CM_DIALOGCHAR && IsAccel(char32_t(M.WParam), Button->GetCaption()) && Button->CanFocus()) {
        press();
        M.Result = 1;
        return true;
    }
    return false;
}

// A check box or radio button takes the focus and is clicked, as a click on it does.
void focusAndClick(TWinControl* Button)
{
    Button->SetFocus();
    // Going through Qt's click() emits the same signals as the mouse does, so the handlers
    // connected in CreateWidget update the state and run Click.
    static_cast<QAbstractButton*>(Button->Widget())->click();
}

}  // namespace

void TButton::WndProc(TMessage& M)
{
    if (buttonMessage(this, M, DLGC_BUTTON, [this] { Click(); })) return;
    // Enter and Esc count only for an enabled, visible button with the matching flag. Esc on a
    // button with just Default set, for example, falls through to the inherited WndProc.
    if (M.Msg == CM_DIALOGKEY && enabled_ && visible_) {
        if ((M.WParam == VK_RETURN && Default) || (M.WParam == VK_ESCAPE && Cancel)) {
            Click();
            M.Result = 1;
            return;
        }
    }
    TWinControl::WndProc(M);
}

TCheckBox::TCheckBox(TComponent* AOwner) : TWinControl(AOwner)
{
    ownPaint_ = false;
    tabStop_ = true;
    ControlStyle &= ~(csClickEvents | csCaptureMouse);
    SetBounds(0, 0, 97, 17);
}

QWidget* TCheckBox::CreateWidget(QWidget* Parent)
{
    auto* b = new QorWidgetT<QCheckBox>(this, Parent);
    // Qt has already moved the check mark when clicked arrives, so state_ is copied from the
    // widget. SetState would run Click itself, and the call below would be a second one. Check
    // states set by code do not emit clicked, so UpdateWidgetText does not come back here.
    QObject::connect(b, &QCheckBox::clicked, b, [this, b] {
        state_ = b->checkState() == Qt::Checked            ? cbChecked
                 : b->checkState() == Qt::PartiallyChecked ? cbGrayed
                                                           : cbUnchecked;
        Click();
    });
    return b;
}

void TCheckBox::UpdateWidgetText()
{
    if (!widget_) return;
    auto* b = static_cast<QCheckBox*>(widget_);
    b->setText(qs(text_));
    b->setTristate(AllowGrayed);
    b->setCheckState(state_ == cbChecked  ? Qt::Checked
                     : state_ == cbGrayed ? Qt::PartiallyChecked
                                          : Qt::Unchecked);
}

void TCheckBox::WndProc(TMessage& M)
{
    if (buttonMessage(this, M, DLGC_BUTTON, [this] { focusAndClick(this); })) return;
    TWinControl::WndProc(M);
}

void TCheckBox::SetState(TCheckBoxState Value)
{
    // This comes before the comparison, so that a refused cbGrayed counts as cbUnchecked. With
    // AllowGrayed false, a checked box given cbGrayed becomes unchecked and runs Click, while an
    // unchecked one returns without either.
    if (Value == cbGrayed && !AllowGrayed) Value = cbUnchecked;
    if (Value == state_) return;
    state_ = Value;
    UpdateWidgetText();
    Click();
}

TRadioButton::TRadioButton(TComponent* AOwner) : TWinControl(AOwner)
{
    ownPaint_ = false;
    ControlStyle &= ~(csClickEvents | csCaptureMouse);
    SetBounds(0, 0, 113, 17);
}

QWidget* TRadioButton::CreateWidget(QWidget* Parent)
{
    auto* b = new QorWidgetT<QRadioButton>(this, Parent);
    // toggled, unlike clicked, also reports the button that Qt unchecks when a sibling is chosen,
    // so checked_ follows on both. Only the button turned on runs Click.
    QObject::connect(b, &QRadioButton::toggled, b, [this](bool on) {
        checked_ = on;
        if (on) Click();
    });
    return b;
}

void TRadioButton::UpdateWidgetText()
{
    if (!widget_) return;
    auto* b = static_cast<QRadioButton*>(widget_);
    b->setText(qs(text_));
    b->setChecked(checked_);
}

void TRadioButton::WndProc(TMessage& M)
{
    if (buttonMessage(this, M, DLGC_RADIOBUTTON, [this] { focusAndClick(this); })) return;
    TWinControl::WndProc(M);
}

void TRadioButton::SetChecked(bool Value)
{
    if (Value == checked_) return;
    checked_ = Value;
    // With a widget, a change here emits toggled, and that handler runs Click when the button goes
    // on.
    if (widget_) static_cast<QRadioButton*>(widget_)->setChecked(Value);
    // Unchecks the other radio buttons of the same parent, including those that have no widget
    // yet. The nested calls pass false and so never enter this loop. If A is checked and B gets
    // true, A's SetChecked(false) clears A and stops there.
    if (Value && parent_) {
        for (int i = 0; i < parent_->ControlCount(); ++i)
            if (auto* r = dynamic_cast<TRadioButton*>(parent_->Controls(i)); r && r != this)
                r->SetChecked(false);
    }
}

TGroupBox::TGroupBox(TComponent* AOwner) : TWinControl(AOwner)
{
    ownPaint_ = false;
    ControlStyle |= csAcceptsControls;
    SetBounds(0, 0, 185, 105);
}

QWidget* TGroupBox::CreateWidget(QWidget* Parent) { return new QorWidgetT<QGroupBox>(this, Parent); }

// Before the widget exists the caption stays in text_ alone.
void TGroupBox::UpdateWidgetText()
{
    if (widget_) static_cast<QGroupBox*>(widget_)->setTitle(qs(text_));
}
