// The date and time inner editors of the edit controls: a date-time picker with a check box
// whose unchecked state means "no value". They speak the container's text protocol: the text
// is the date in the short date format ("M/d/yyyy") or the time ("HH:mm:ss"), empty while
// the check box is off, whatever value the picker holds.
#pragma once

#include "platform/visual/controls.h"

#include <QDateTime>
#include <string>

class QCheckBox;
class QDateTimeEdit;

enum TDateTimeKind { dtkDate, dtkTime };

class TZcDtEdit : public TWinControl {
    QOR_CLASS(TZcDtEdit)
public:
    explicit TZcDtEdit(TComponent* AOwner);
    TDateTimeKind GetKind() const { return kind_; }
    bool GetChecked() const { return checked_; }
    void SetChecked(bool Value);
    QDateTime GetDateTime() const { return value_; }
    void SetDateTime(const QDateTime& Value);
    // The text protocol; a text that is no date or time raises EConvertError.
    virtual void SetText(const std::string& Value) = 0;
    virtual std::string GetText() = 0;
    void WndProc(TMessage& Message) override;
    void SetParent(TWinControl* AParent) override;

protected:
    QWidget* CreateWidget(QWidget* Parent) override;
    TDateTimeKind kind_ = dtkDate;
    QDateTime value_;
    bool checked_ = false;
    bool modified_ = false;

private:
    void showValue();
    QCheckBox* check_ = nullptr;
    QDateTimeEdit* picker_ = nullptr;
    bool showing_ = false;
    bool parentedOnce_ = false;
};

class TZcDateEdit : public TZcDtEdit {
    QOR_CLASS(TZcDateEdit)
public:
    explicit TZcDateEdit(TComponent* AOwner) : TZcDtEdit(AOwner) {}
    void SetText(const std::string& Value) override;
    std::string GetText() override;
};

class TZcTimeEdit : public TZcDtEdit {
    QOR_CLASS(TZcTimeEdit)
public:
    explicit TZcTimeEdit(TComponent* AOwner);
    void SetText(const std::string& Value) override;
    std::string GetText() override;
};

// Text to date and time as the editors read them; false for a text that is neither.
bool ZcTextToDate(const std::string& Text, QDate& Date);
bool ZcTextToTime(const std::string& Text, QTime& Time);
