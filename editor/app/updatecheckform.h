// The small window shown while the update check waits for the server: a caption, a line of
// text, a searching animation and a Cancel button. It also keeps the check's overall time
// limit, so that a server that trickles bytes cannot hold the editor forever.
#pragma once

#include <functional>

#include "platform/visual/extctrls.h"
#include "platform/visual/forms.h"
#include "platform/visual/stdctrls_qt.h"

// A magnifying glass sweeping over a folder, one frame per tick, frames 0 to StopFrame.
class TUpdateCheckAnimation : public TCustomControl {
    QOR_CLASS(TUpdateCheckAnimation)
public:
    static const int StopFrame = 29;
    explicit TUpdateCheckAnimation(TComponent* AOwner);
    void Play();
    void Stop();
    bool Playing() const { return timer_->GetEnabled(); }
    int Frame() const { return frame_; }

protected:
    void Paint() override;

private:
    void Tick(TObject* Sender);
    TTimer* timer_;
    int frame_ = 0;
};

class TUpdateCheckForm : public TForm {
    QOR_CLASS(TUpdateCheckForm)
public:
    explicit TUpdateCheckForm(TComponent* AOwner);
    ~TUpdateCheckForm() override;

    TLabel* WaitLabel;
    TUpdateCheckAnimation* Animate1;
    TButton* CancelBtn;
    TTimer* DeadlineTimer;

    // Called once when the person presses Cancel (false) or the time limit passes (true).
    std::function<void(bool TimedOut)> OnStop;
    // Starts the time limit (milliseconds).
    void StartDeadline(int Milliseconds);

    void FormShow(TObject* Sender);

private:
    void CancelBtnClick(TObject* Sender);
    void DeadlineTimerTimer(TObject* Sender);
    void stop(bool TimedOut);
    bool stopped_ = false;
};

// The progress window while a check runs, else null.
extern TUpdateCheckForm* UpdateCheckForm;
