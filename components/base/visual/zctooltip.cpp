// A tooltip component: tools whose text shows in a hint window after the mouse rests in them.
#include "components/base/visual/zctooltip.h"

#include "platform/visual/forms.h"

// Shows the text of the tool under the mouse after a delay and hides it again. RelayEvent looks
// the tool up, stores its index in current_ and starts the timer; onTimer then calls show or hide.
// One timer serves both the delay and the auto-pop time, and shown_ tells which of them has run
// out.
QOR_IMPLEMENT_CLASS(TZcToolTip, TComponent, "Zctooltip") {}

TZcToolTip::TZcToolTip(TComponent* AOwner) : TComponent(AOwner)
{
    timer_ = new TTimer(this);
    timer_->SetEnabled(false);
    timer_->OnTimer = TNotifyEvent(this, &TZcToolTip::onTimer);
}

TZcToolTip::~TZcToolTip() { DestroyToolTipWindow(); }

void TZcToolTip::CreateToolTipWindow()
{
    if (window_) return;
    if (!TApplication::HasGui()) throw Exception("Error creating window");
    window_ = new THintWindow(nullptr);
    if (Parent) window_->GetFont()->Assign(Parent->GetFont());
}

void TZcToolTip::DestroyToolTipWindow()
{
    if (!window_) return;
    // Runs while window_ is still set, so the handle is released and OnHide can fire.
    hide();
    THintWindow* w = window_;
    window_ = nullptr;
    w->Free();
    RestoreHook();
}

void TZcToolTip::RestoreHook() { current_ = -1; }

void TZcToolTip::Deactivate()
{
    active_ = false;
    hide();
}

void TZcToolTip::AddToolTip(int Id, HWND Wnd, const TRect& Rect, const std::string& Text, bool Subclass)
{
    (void)Subclass;
    tools_.push_back(Tool{Id, Wnd, Rect, Text});
}

void TZcToolTip::UpdateToolTipInfo(int Id, HWND Wnd, const TRect& Rect, const std::string& Text,
                                   bool Subclass)
{
    (void)Subclass;
    for (Tool& t : tools_)
        if (t.id == Id && t.wnd == Wnd) {
            t.rect = Rect;
            t.text = Text;
            // Compares addresses, so only the tool on display changes the visible caption.
            if (shown_ && current_ >= 0 && &tools_[size_t(current_)] == &t && window_)
                window_->SetCaption(Text);
        }
}

void TZcToolTip::DeleteToolTip(int Id, HWND Wnd)
{
    for (size_t i = 0; i < tools_.size(); ++i)
        if (tools_[i].id == Id && tools_[i].wnd == Wnd) {
            // Hides before the erase, which shifts the indexes that current_ refers to.
            if (int(i) == current_) hide();
            tools_.erase(tools_.begin() + long(i));
            current_ = -1;
            return;
        }
}

void TZcToolTip::SetTime(int Kind, int Value)
{
    switch (Kind) {
        case TTDT_RESHOW: reshow_ = Value; break;
        case TTDT_AUTOPOP: autopop_ = Value; break;
        case TTDT_INITIAL: initial_ = Value; break;
        // Another kind, such as TTDT_AUTOMATIC, ignores Value and restores all three defaults.
        default:
            initial_ = 500;
            autopop_ = 5000;
            reshow_ = 100;
            break;
    }
}

void TZcToolTip::RelayEvent(const TMessage& M, HWND Wnd)
{
    if (!active_) return;
    if (M.Msg != WM_MOUSEMOVE) {
        if (M.Msg >= WM_LBUTTONDOWN && M.Msg <= WM_MBUTTONUP) hide();
        return;
    }
    TPoint p{LoWordSigned(M.LParam), HiWordSigned(M.LParam)};
    int found = -1;
    // No break here: where rectangles overlap, the tool added last wins.
    for (size_t i = 0; i < tools_.size(); ++i)
        if (tools_[i].wnd == Wnd && PtInRect(tools_[i].rect, p)) found = int(i);
    if (found == current_) return;
    // Read before hide() clears it: going straight from a shown tool to another waits 100 ms by
    // default, not 500.
    bool wasShown = shown_;
    hide();
    current_ = found;
    if (found < 0) return;
    timer_->SetInterval(uint32_t(std::max(1, wasShown ? reshow_ : initial_)));
    timer_->SetEnabled(true);
}

void TZcToolTip::onTimer(TObject*)
{
    // Stopped first, so each interval fires once; show() may start it again.
    timer_->SetEnabled(false);
    if (shown_)
        hide();
    else
        show();
}

void TZcToolTip::show()
{
    if (current_ < 0 || current_ >= int(tools_.size())) return;
    CreateToolTipWindow();
    const Tool& t = tools_[size_t(current_)];
    TRect r = window_->CalcHintRect(maxWidth_ > 0 ? maxWidth_ : 400, t.text);
    TPoint at = GetCursorPos();
    OffsetRect(r, at.X, at.Y + 20);
    window_->ActivateHint(r, t.text);
    if (!shown_) DoShowToolTip();
    // With zero or less the tip stays until something else hides it.
    if (autopop_ > 0) {
        timer_->SetInterval(uint32_t(autopop_));
        timer_->SetEnabled(true);
    }
}

void TZcToolTip::hide()
{
    timer_->SetEnabled(false);
    if (window_ && window_->IsHintVisible()) window_->ReleaseHandle();
    if (shown_) DoHideToolTip();
}

void TZcToolTip::DoShowToolTip()
{
    // An override must call this method, or shown_ stays false and the next timer tick shows the
    // tip again instead of hiding it.
    shown_ = true;
    if (OnShow) OnShow(this);
}

void TZcToolTip::DoHideToolTip()
{
    shown_ = false;
    if (OnHide) OnHide(this);
}
