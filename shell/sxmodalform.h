// A dialog component's modal run of its form. While it lasts the cursor is the hourglass (a
// caller may give the old one back earlier); at its end, also when a step throws, the
// component has no active form any more, the form is freed and the old cursor is back.
#pragma once

#include "platform/visual/forms.h"

template <class TDlgForm>
class TSxModalFormRun {
public:
    explicit TSxModalFormRun(TDlgForm*& Active) : active_(Active), saved_(Screen->GetCursor())
    {
        Screen->SetCursor(crHourGlass);
    }
    ~TSxModalFormRun()
    {
        active_ = nullptr;
        delete Form;
        Screen->SetCursor(saved_);
    }
    TSxModalFormRun(const TSxModalFormRun&) = delete;
    TSxModalFormRun& operator=(const TSxModalFormRun&) = delete;

    void RestoreCursor() { Screen->SetCursor(saved_); }

    TDlgForm* Form = nullptr;

private:
    TDlgForm*& active_;
    const TCursor saved_;
};
