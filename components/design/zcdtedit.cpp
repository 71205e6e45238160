// The date and time inner editors of the edit controls, with the check box that means "no value".
#include "components/design/zcdtedit.h"

#include "components/design/zcedit.h"
#include "platform/classes/sysutils.h"
#include "platform/visual/qorwidget.h"

#include <QCalendarWidget>
#include <QCheckBox>
#include <QDateTimeEdit>
#include <QHBoxLayout>

// Gives the edit controls a date or time picker as their inner editor, where a check box that is
// off stands for an empty text. WndProc turns the container's WM_SETTEXT and WM_GETTEXT into
// SetText and GetText, which parse and format value_. value_ and checked_ hold the state whether
// or not the widgets exist: showValue copies them into the widgets, and the widgets' signals copy
// what the user enters back.
QOR_IMPLEMENT_CLASS(TZcDtEdit, TWinControl, "Zcedit") {}
QOR_IMPLEMENT_CLASS(TZcDateEdit, TZcDtEdit, "Zcedit") {}
QOR_IMPLEMENT_CLASS(TZcTimeEdit, TZcDtEdit, "Zcedit") {}

namespace {

const char* const kDateFormat = "M/d/yyyy";
const char* const kTimeFormat = "HH:mm:ss";

std::string trimmed(const std::string& s)
{
    return QString::fromStdString(s).trimmed().toStdString();
}

}  // namespace

bool ZcTextToDate(const std::string& Text, QDate& Date)
{
    QString t = QString::fromStdString(trimmed(Text));
    // The first format that fits wins, and Date stays untouched when none does. Qt reads a
    // two-digit year as 19yy, so "3/5/24" arrives as 1924 and is moved to 2024, while "3/5/60"
    // stays 1960.
    for (const char* f : {"M/d/yyyy", "M/d/yy", "yyyy-MM-dd"}) {
        QDate d = QDate::fromString(t, f);
        if (d.isValid()) {
            // Two-digit years count from 1950.
            if (QString(f) == "M/d/yy" && d.year() < 1950) d = d.addYears(100);
            Date = d;
            return true;
        }
    }
    return false;
}

bool ZcTextToTime(const std::string& Text, QTime& Time)
{
    QString t = QString::fromStdString(trimmed(Text));
    // The 24-hour formats come first; "2:30 PM" fails them because of its trailing text and is
    // read by "h:mm AP" as 14:30.
    for (const char* f : {"H:mm:ss", "H:mm", "h:mm:ss AP", "h:mm AP", "h:mm:ss ap", "h:mm ap"}) {
        QTime v = QTime::fromString(t, f);
        if (v.isValid()) {
            Time = v;
            return true;
        }
    }
    return false;
}

TZcDtEdit::TZcDtEdit(TComponent* AOwner) : TWinControl(AOwner)
{
    ownPaint_ = false;
    tabStop_ = true;
    value_ = QDateTime(QDate::currentDate(), QTime(0, 0));
    SetBounds(0, 0, 186, 21);
}

QWidget* TZcDtEdit::CreateWidget(QWidget* Parent)
{
    auto* box = new QorWidget(this, Parent);
    auto* layout = new QHBoxLayout(box);
    layout->setContentsMargins(2, 0, 0, 0);
    layout->setSpacing(2);
    check_ = new QCheckBox(box);
    picker_ = new QDateTimeEdit(box);
    picker_->setFrame(false);
    if (kind_ == dtkDate) {
        picker_->setDisplayFormat(kDateFormat);
        picker_->setCalendarPopup(true);
    } else {
        picker_->setDisplayFormat(kTimeFormat);
    }
    layout->addWidget(check_);
    layout->addWidget(picker_, 1);
    box->setFocusProxy(picker_);
    // A value set before the window existed becomes visible here.
    showValue();
    QObject::connect(check_, &QCheckBox::toggled, box, [this](bool on) {
        if (showing_) return;
        checked_ = on;
        modified_ = true;
        picker_->setEnabled(on);
    });
    QObject::connect(picker_, &QDateTimeEdit::dateTimeChanged, box, [this](const QDateTime& v) {
        if (showing_) return;
        value_ = v;
        modified_ = true;
    });
    // The widgets can go while the control lives on; with null pointers showValue does nothing
    // until CreateWidget runs again.
    QObject::connect(box, &QObject::destroyed, [this] {
        check_ = nullptr;
        picker_ = nullptr;
    });
    return box;
}

void TZcDtEdit::showValue()
{
    if (!picker_) return;
    // setChecked and setDateTime emit their signals at once. The flag makes the handlers ignore
    // them, so a value set by code neither counts as modified nor is written back into value_.
    showing_ = true;
    check_->setChecked(checked_);
    picker_->setDateTime(value_);
    picker_->setEnabled(checked_);
    showing_ = false;
}

void TZcDtEdit::SetChecked(bool Value)
{
    checked_ = Value;
    showValue();
}

void TZcDtEdit::SetDateTime(const QDateTime& Value)
{
    value_ = Value;
    showValue();
}

void TZcDtEdit::SetParent(TWinControl* AParent)
{
    TWinControl::SetParent(AParent);
    // A picker has its own drop-down: the owning edit control shows no buttons.
    if (AParent && !parentedOnce_) {
        parentedOnce_ = true;
        if (auto* e = dynamic_cast<TCustomZcEdit*>(GetOwnerComponent())) e->SetNumButtons(0);
    }
}

void TZcDtEdit::WndProc(TMessage& M)
{
    switch (M.Msg) {
        case WM_SETTEXT:
            // LParam points to a std::string, and null means empty text. A refused text throws
            // here, before modified_ is cleared.
            SetText(M.LParam ? *reinterpret_cast<const std::string*>(M.LParam) : std::string());
            modified_ = false;
            M.Result = 1;
            return;
        case WM_GETTEXT:
        case WM_GETTEXTLENGTH: ZcAnswerTextQuery(M, GetText()); return;
        case EM_GETMODIFY: M.Result = modified_ ? 1 : 0; return;
        case EM_SETMODIFY: modified_ = M.WParam != 0; return;
        case EM_SETRECT: return;
        case CB_GETDROPPEDSTATE:
            // While the calendar is open the container leaves the keys to this editor instead of
            // moving the focus on Up and Down. The time picker has no calendar and answers 0.
            M.Result = picker_ && picker_->calendarPopup() && picker_->calendarWidget() &&
                               picker_->calendarWidget()->isVisible()
                           ? 1
                           : 0;
            return;
        default: TWinControl::WndProc(M); return;
    }
}

void TZcDateEdit::SetText(const std::string& Value)
{
    if (trimmed(Value).empty()) {
        // No date: the date part is day 0 and the check box goes off.
        value_ = QDateTime(QDate(1899, 12, 30), QTime(0, 0));
        SetChecked(false);
        return;
    }
    QDate d;
    // Thrown before value_ and checked_ change, so a refused text leaves the old date in place.
    if (!ZcTextToDate(Value, d)) throw EConvertError("'" + Value + "' is not a valid date");
    value_ = QDateTime(d, QTime(0, 0));
    SetChecked(true);
}

std::string TZcDateEdit::GetText()
{
    return checked_ ? value_.date().toString(kDateFormat).toStdString() : std::string();
}

TZcTimeEdit::TZcTimeEdit(TComponent* AOwner) : TZcDtEdit(AOwner) { kind_ = dtkTime; }

void TZcTimeEdit::SetText(const std::string& Value)
{
    if (trimmed(Value).empty()) {
        value_ = QDateTime(QDate(1899, 12, 30), QTime(0, 0));
        SetChecked(false);
        return;
    }
    QTime t;
    if (!ZcTextToTime(Value, t)) throw EConvertError("'" + Value + "' is not a valid time");
    // The date part is a fixed filler; GetText formats only the time.
    value_ = QDateTime(QDate(1899, 12, 30), t);
    SetChecked(true);
}

std::string TZcTimeEdit::GetText()
{
    return checked_ ? value_.time().toString(kTimeFormat).toStdString() : std::string();
}
