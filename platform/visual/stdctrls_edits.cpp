// One-line and multi-line edits.
#include "platform/visual/stdctrls_edits.h"

#include "platform/visual/published.h"
#include "platform/visual/qorwidget.h"

#include <QApplication>
#include <QLineEdit>
#include <QPlainTextEdit>

// clang-format off
QOR_IMPLEMENT_CLASS(TEdit, TWinControl, "StdCtrls")
{
    using namespace published;
    b.Int("MaxLength", &TEdit::MaxLength, &TEdit::MaxLength).Default(0);
    b.Char("PasswordChar", &TEdit::PasswordChar, &TEdit::PasswordChar).Default(0);
    // Each property pairs a getter with a setter; this one goes through SetReadOnly so that an
    // existing widget follows at once.
    b.Bool("ReadOnly", &TEdit::GetReadOnly, &TEdit::SetReadOnly).Default(0);
    Look(b, clWindow);
    Focus(b, true);
    Text(b);
    Visible(b);
    b.Event("OnChange", &TEdit::OnChange, &TEdit::OnChange);
    MouseEvents(b);
    KeyEvents(b);
}
QOR_IMPLEMENT_CLASS(TMemo, TWinControl, "StdCtrls")
{
    using namespace published;
    Align(b);
    Strings(b, "Lines", &TMemo::Lines);
    b.Bool("ReadOnly", &TMemo::ReadOnly, &TMemo::ReadOnly).Default(0);
    Look(b, clWindow);
    Focus(b, true);
    Visible(b);
    b.Bool("WantReturns", &TMemo::WantReturns, &TMemo::WantReturns).Default(1);
    b.Bool("WantTabs", &TMemo::WantTabs, &TMemo::WantTabs).Default(0);
    b.Bool("WordWrap", &TMemo::WordWrap, &TMemo::WordWrap).Default(1);
    b.Event("OnChange", &TMemo::OnChange, &TMemo::OnChange);
    MouseEvents(b);
    KeyEvents(b);
}
// clang-format on

static QString qs(const std::string& s) { return QString::fromStdString(s); }

TEdit::TEdit(TComponent* AOwner) : TWinControl(AOwner)
{
    ownPaint_ = false;
    tabStop_ = true;
    ControlStyle &= ~csClickEvents;
    SetBounds(0, 0, 121, 24);
}

QLineEdit* TEdit::Q() { return static_cast<QLineEdit*>(Widget()); }

QWidget* TEdit::CreateWidget(QWidget* Parent)
{
    auto* e = new QorWidgetT<QLineEdit>(this, Parent);
    QObject::connect(e, &QLineEdit::textChanged, e, [this](const QString& t) {
        // Typed text reaches the control through SetText. The flag keeps UpdateWidgetText from
        // writing to the line edit while it is still reporting its own change.
        fromWidget_ = true;
        SetText(t.toStdString());
        fromWidget_ = false;
    });
    return e;
}

void TEdit::UpdateWidgetText()
{
    if (widget_ && !fromWidget_) {
        auto* e = static_cast<QLineEdit*>(widget_);
        // Zero or less means no limit of the control's own, and 32767 is QLineEdit's default. The
        // limit is set before the text because setText cuts to it.
        e->setMaxLength(MaxLength > 0 ? MaxLength : 32767);
        e->setReadOnly(readOnly_);
        // Only whether PasswordChar is zero matters; the character itself is not passed on.
        e->setEchoMode(PasswordChar ? QLineEdit::Password : QLineEdit::Normal);
        // Setting an equal text again would still move the caret to the end and drop the
        // selection.
        if (e->text().toStdString() != text_) e->setText(qs(text_));
    }
    // Stands outside the test so that typed text, which skips the block above, is reported too.
    Change();
}

void TEdit::Change()
{
    if (OnChange && !(ControlState & csCreating)) OnChange(this);
}

void TEdit::DoEnter()
{
    // A click places the caret where it falls; the focus given any other way selects.
    if (AutoSelect && widget_ && !(QApplication::mouseButtons() & Qt::LeftButton)) Q()->selectAll();
    TWinControl::DoEnter();
}

void TEdit::SetReadOnly(bool Value)
{
    // Without a widget the value just waits here until UpdateWidgetText hands it over.
    readOnly_ = Value;
    if (widget_) static_cast<QLineEdit*>(widget_)->setReadOnly(Value);
}

int TEdit::GetSelStart()
{
    QLineEdit* e = Q();
    // selectionStart() is -1 when nothing is selected, so the caret position stands in for it.
    return e->hasSelectedText() ? e->selectionStart() : e->cursorPosition();
}

void TEdit::SetSelStart(int Value) { Q()->setCursorPosition(Value); }
int TEdit::GetSelLength() { return int(Q()->selectedText().size()); }
// Set the start first: moving the caret drops any selection, so after SetSelStart(3) a length of 4
// selects positions 3 to 6.
void TEdit::SetSelLength(int Value) { Q()->setSelection(GetSelStart(), Value); }
std::string TEdit::GetSelText() { return Q()->selectedText().toStdString(); }
void TEdit::SelectAll() { Q()->selectAll(); }

TMemo::TMemo(TComponent* AOwner) : TWinControl(AOwner), store_(new TStringList)
{
    ownPaint_ = false;
    tabStop_ = true;
    ControlStyle &= ~csClickEvents;
    SetBounds(0, 0, 185, 89);
    // Runs after each change made through Lines(). Without a widget the store alone keeps the
    // lines, and CreateWnd shows them later.
    lines_ = MirroredStrings(store_, [this] {
        if (syncing_ || !widget_) return;
        // setPlainText emits textChanged at once. The flag stops that handler from writing the
        // text back into the store, and also keeps OnChange silent for changes made by the
        // program.
        syncing_ = true;
        std::string t;
        // The break goes before every line but the first: "a" and "b" give "a\nb", with none at
        // the end.
        for (int i = 0; i < store_->Count(); ++i) t += (i ? "\n" : "") + store_->Strings(i);
        static_cast<QPlainTextEdit*>(widget_)->setPlainText(qs(t));
        syncing_ = false;
    });
}

TMemo::~TMemo()
{
    // The widget's handler uses store_, so the window goes while the lists still exist. Then
    // lines_ goes before store_, which its functions point to.
    DestroyWnd();
    delete lines_;
    delete store_;
}

QPlainTextEdit* TMemo::Q() { return static_cast<QPlainTextEdit*>(Widget()); }

QWidget* TMemo::CreateWidget(QWidget* Parent)
{
    auto* e = new QorWidgetT<QPlainTextEdit>(this, Parent);
    QObject::connect(e, &QPlainTextEdit::textChanged, e, [this, e] {
        if (syncing_) return;
        syncing_ = true;
        // Writes to store_ and not through lines_, whose callback would be run for every change.
        store_->SetTextStr(e->toPlainText().toStdString());
        syncing_ = false;
        if (OnChange) OnChange(this);
    });
    return e;
}

void TMemo::CreateWnd()
{
    // The base call comes first because the lines below need widget_.
    TWinControl::CreateWnd();
    auto* e = static_cast<QPlainTextEdit*>(widget_);
    e->setReadOnly(ReadOnly);
    e->setLineWrapMode(WordWrap ? QPlainTextEdit::WidgetWidth : QPlainTextEdit::NoWrap);
    e->setTabChangesFocus(!WantTabs);
    // Filling the new widget is not an edit, so the handler must neither store the text again nor
    // call OnChange.
    syncing_ = true;
    std::string t;
    for (int i = 0; i < store_->Count(); ++i) t += (i ? "\n" : "") + store_->Strings(i);
    e->setPlainText(qs(t));
    syncing_ = false;
}

void TMemo::WndProc(TMessage& M)
{
    if (M.Msg == WM_GETDLGCODE) {
        // Answered here without asking the base. With the default settings the result holds the
        // arrows, characters and all-keys flags, but not the tab flag.
        M.Result = LRESULT(DLGC_WANTARROWS | DLGC_WANTCHARS) | (WantTabs ? LRESULT(DLGC_WANTTAB) : 0) |
                   (WantReturns ? LRESULT(DLGC_WANTALLKEYS) : 0);
        return;
    }
    TWinControl::WndProc(M);
}
