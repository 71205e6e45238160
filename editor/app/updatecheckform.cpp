// The window shown while the update check waits for the server, with its animation.
#include "editor/app/updatecheckform.h"

// Shows a small dialog with a sweeping magnifying glass while a check is pending, and reports at
// most once how the wait ended. Showing the form starts the animation, whose timer advances the
// frame and asks for a repaint. The Cancel button and the deadline timer both end in one stop
// routine, which calls OnStop with false or true respectively. The form neither closes itself nor
// halts the animation there; that is left to whoever set OnStop.
TUpdateCheckForm* UpdateCheckForm = nullptr;

namespace {

const int AnimationWidth = 64;
const int AnimationHeight = 48;
const int FrameMilliseconds = 80;
const TColor FolderColor = static_cast<TColor>(0x4FC8F0);  // a manila folder
const TColor FolderEdge = static_cast<TColor>(0x1F7FA8);
const TColor GlassColor = static_cast<TColor>(0xF0E8D8);

}  // namespace

TUpdateCheckAnimation::TUpdateCheckAnimation(TComponent* AOwner) : TCustomControl(AOwner)
{
    SetWidth(AnimationWidth);
    SetHeight(AnimationHeight);
    timer_ = new TTimer(this);
    timer_->SetEnabled(false);
    timer_->SetInterval(FrameMilliseconds);
    timer_->OnTimer = TNotifyEvent(this, &TUpdateCheckAnimation::Tick);
}

void TUpdateCheckAnimation::Play()
{
    frame_ = 0;
    timer_->SetEnabled(true);
    Invalidate();
}

void TUpdateCheckAnimation::Stop() { timer_->SetEnabled(false); }

void TUpdateCheckAnimation::Tick(TObject*)
{
    // Frames run 0 to 29 and wrap, so at 80 ms a tick one sweep there and back takes 2.4 seconds.
    frame_ = frame_ >= StopFrame ? 0 : frame_ + 1;
    Invalidate();
}

void TUpdateCheckAnimation::Paint()
{
    TCanvas* c = Canvas();
    const TRect r = GetClientRect();
    c->GetBrush()->SetStyle(bsSolid);
    c->GetBrush()->SetColor(GetColor());
    c->FillRect(r);

    // The folder: a tab and a body.
    c->GetPen()->SetColor(FolderEdge);
    c->GetBrush()->SetColor(FolderColor);
    c->Rectangle(6, 14, 24, 20);
    c->Rectangle(6, 18, 50, 44);

    // The glass sweeps left to right and back over one cycle.
    const int half = (TUpdateCheckAnimation::StopFrame + 1) / 2;
    // With StopFrame 29, half is 15: frames 0 to 14 give steps 0 to 14, and frames 15 to 29 give
    // 14 back to 0, so the wrap to frame 0 makes no jump.
    const int step = frame_ < half ? frame_ : TUpdateCheckAnimation::StopFrame - frame_;
    // Multiplying before dividing keeps the integer result exact: step 14 gives 10 + 420 / 15 =
    // 38, and the handle then ends at 62, inside the 64 pixel width.
    const int x = 10 + step * 30 / half;
    const int y = 12 + (step % 5);
    c->GetPen()->SetColor(clBlack);
    c->GetPen()->SetWidth(2);
    c->GetBrush()->SetColor(GlassColor);
    c->Ellipse(x, y, x + 18, y + 18);
    c->MoveTo(x + 15, y + 15);
    c->LineTo(x + 24, y + 24);
    // The folder's outline sets no width of its own, so the pen goes back to 1 for the next paint.
    c->GetPen()->SetWidth(1);
}

TUpdateCheckForm::TUpdateCheckForm(TComponent* AOwner) : TForm(AOwner)
{
    SetName("UpdateCheckForm");
    SetCaption("Qor ZEVE Rezevazev: Checking for Updates");
    SetBorderStyle(bsDialog);
    BorderIcons = 0;
    Position = poScreenCenter;
    SetClientWidth(330);
    SetClientHeight(112);

    Animate1 = new TUpdateCheckAnimation(this);
    Animate1->SetName("Animate1");
    Animate1->SetParent(this);
    Animate1->SetLeft(12);
    Animate1->SetTop(14);
    Animate1->SetColor(clBtnFace);

    WaitLabel = new TLabel(this);
    WaitLabel->SetName("WaitLabel");
    WaitLabel->SetParent(this);
    WaitLabel->SetLeft(88);
    WaitLabel->SetTop(30);
    WaitLabel->SetCaption("Checking for updates, please wait...");

    CancelBtn = new TButton(this);
    CancelBtn->SetName("CancelBtn");
    CancelBtn->SetParent(this);
    CancelBtn->SetCaption("Cancel");
    CancelBtn->Cancel = true;
    CancelBtn->SetLeft(128);
    CancelBtn->SetTop(76);
    CancelBtn->SetWidth(75);
    CancelBtn->SetHeight(25);
    CancelBtn->OnClick = TNotifyEvent(this, &TUpdateCheckForm::CancelBtnClick);

    DeadlineTimer = new TTimer(this);
    DeadlineTimer->SetName("DeadlineTimer");
    DeadlineTimer->SetEnabled(false);
    DeadlineTimer->OnTimer = TNotifyEvent(this, &TUpdateCheckForm::DeadlineTimerTimer);

    OnShow = TNotifyEvent(this, &TUpdateCheckForm::FormShow);
    UpdateCheckForm = this;
}

TUpdateCheckForm::~TUpdateCheckForm()
{
    // Cleared only if it still points here, so that destroying an older form leaves a newer one's
    // pointer alone.
    if (UpdateCheckForm == this) UpdateCheckForm = nullptr;
}

void TUpdateCheckForm::FormShow(TObject*) { Animate1->Play(); }

void TUpdateCheckForm::StartDeadline(int Milliseconds)
{
    // Zero or less becomes 1 ms, an almost immediate timeout; cast unchanged, -1 would become a
    // wait of about 49 days.
    DeadlineTimer->SetInterval(static_cast<uint32_t>(Milliseconds > 0 ? Milliseconds : 1));
    DeadlineTimer->SetEnabled(true);
}

void TUpdateCheckForm::CancelBtnClick(TObject*) { stop(false); }

void TUpdateCheckForm::DeadlineTimerTimer(TObject*) { stop(true); }

void TUpdateCheckForm::stop(bool TimedOut)
{
    DeadlineTimer->SetEnabled(false);
    if (stopped_) return;
    // Set before OnStop runs, so that a second press or a late tick arriving during the callback
    // returns above.
    stopped_ = true;
    CancelBtn->SetEnabled(false);
    if (OnStop) OnStop(TimedOut);
}

QOR_IMPLEMENT_CLASS(TUpdateCheckAnimation, TCustomControl, "updatecheckform") {}
QOR_IMPLEMENT_CLASS(TUpdateCheckForm, TForm, "updatecheckform") {}
