// The timed hint the editor view shows at a point, with several lines and bold runs.
#include "components/base/visual/zccontrols_hint.h"

#include "platform/visual/forms.h"

#include <QWidget>

#include <algorithm>

// Shows a timed hint window with several lines and bold runs. TZcHint measures the text, keeps its
// screen area in HintArea and moves through three phases on timer ticks: waiting, shown and
// hidden. TZcHintWindow does the measuring and drawing; MeasureText leaves the split lines in the
// window and Paint draws from them. The text to be shown must therefore be the last one measured
// before painting.
QOR_IMPLEMENT_CLASS(TZcHintWindow, THintWindow, "Zccontrols") {}
QOR_IMPLEMENT_CLASS(TZcHint, TComponent, "Zccontrols") {}

TZcHintWindow::TZcHintWindow(TComponent* AOwner)
    : THintWindow(AOwner), boldFont_(new TFont), lines_(new TStringList)
{
    boldFont_->Assign(font_);
    boldFont_->SetStyle(fsBold);
}

TZcHintWindow::~TZcHintWindow()
{
    // The window goes first, because its message handling and painting use the font and the lines
    // deleted next.
    DestroyWnd();
    delete boldFont_;
    delete lines_;
}

void TZcHintWindow::CreateWnd()
{
    THintWindow::CreateWnd();
    SetColor(Application->HintColor);
    boldFont_->Assign(Canvas()->GetFont());
    boldFont_->Assign(font_);
    // Assign brings the plain style along, so bold has to be set again after it.
    boldFont_->SetStyle(fsBold);
}

TSize TZcHintWindow::MeasureText(const std::string& Text)
{
    TCanvas* c = Canvas();
    c->GetFont()->Assign(font_);
    // A single-line text leaves the list empty, and Paint takes that as the sign to draw text_
    // itself.
    lines_->Clear();
    if (Text.find("\r\n") == std::string::npos && Text.find('\n') == std::string::npos)
        return CalcStringSize(c, font_, boldFont_, Text);
    TSize total;
    size_t start = 0;
    // The <= lets a text ending in a line break yield a last empty line: "a\n" gives "a" and "".
    while (start <= Text.size()) {
        size_t end = Text.find('\n', start);
        std::string line = Text.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        TSize s = CalcStringSize(c, font_, boldFont_, line);
        // An empty line would otherwise have no height; "Wg" stands for an ordinary line.
        int h = std::max(s.cy, c->TextHeight("Wg"));
        // The object slot carries the line height as a plain number, which Paint casts back. It
        // must never be used or freed as an object.
        lines_->AddObject(line, reinterpret_cast<TObject*>(intptr_t(h)));
        total.cx = std::max(total.cx, s.cx + 8);
        total.cy += h;
        if (end == std::string::npos) break;
        start = end + 1;
    }
    return total;
}

void TZcHintWindow::WndProc(TMessage& M)
{
    if (M.Msg == CM_TEXTCHANGED) {
        THintWindow::WndProc(M);
        if (!SuppressResize && HandleAllocated()) {
            TSize s = MeasureText(text_);
            SetBounds(left_, top_, s.cx + 4, s.cy + 4);
        }
        return;
    }
    if (M.Msg == CM_FONTCHANGED) {
        THintWindow::WndProc(M);
        boldFont_->Assign(font_);
        boldFont_->SetStyle(fsBold);
        return;
    }
    THintWindow::WndProc(M);
}

void TZcHintWindow::Paint()
{
    TCanvas* c = Canvas();
    TRect r = GetClientRect();
    c->GetBrush()->SetColor(color_);
    c->FillRect(r);
    c->GetFont()->Assign(font_);
    c->GetFont()->SetColor(clInfoText);
    // Local copies take the hint colour, so boldFont_ keeps its own.
    TFont bold;
    bold.Assign(boldFont_);
    bold.SetColor(clInfoText);
    TFont plain;
    plain.Assign(c->GetFont());
    int y = r.Top + 1;
    auto drawLine = [&](const std::string& line, int h) {
        int bs = 0, bl = 0;
        // Each line is searched separately, so a bold run cannot continue into the next line.
        std::string shown = ExtractBoldPos(line, bs, bl);
        DrawWithSelection(c, &plain, &bold, Rect(r.Left + 2, y, r.Right, y + h), shown, bs, bl,
                          taLeftJustify);
        y += h;
    };
    if (lines_->Count() == 0) {
        drawLine(text_, r.Height());
    } else {
        for (int i = 0; i < lines_->Count(); ++i)
            drawLine(lines_->Strings(i), int(reinterpret_cast<intptr_t>(lines_->Objects(i))));
    }
    // The raised outer edge.
    TRect e = r;
    Frame3D(c, e, clBtnHighlight, clBtnShadow, 1);
}

void TZcHintWindow::ActivateHint(const TRect& R, const std::string& AHint)
{
    // An unchanged text needs no second measuring in WndProc; SetBoundsRect below places the
    // window anyway.
    SuppressResize = AHint == text_;
    SetCaption(AHint);
    SuppressResize = false;
    TRect r = R;
    r.Bottom += 4;
    TMonitor m = Screen->MonitorFromRect(r);
    // With the monitor's bottom at 1080, a hint from 1070 to 1090 grows to 1094 and moves up 14,
    // to 1056. The left and top checks come last, so a hint larger than the screen keeps its upper
    // left corner in view.
    if (r.Bottom > m.BoundsRect.Bottom) OffsetRect(r, 0, m.BoundsRect.Bottom - r.Bottom);
    if (r.Right > m.BoundsRect.Right) OffsetRect(r, m.BoundsRect.Right - r.Right, 0);
    if (r.Left < 0) OffsetRect(r, -r.Left, 0);
    if (r.Top < 0) OffsetRect(r, 0, -r.Top);
    SetBoundsRect(r);
    visible_ = true;
    ShowWithoutActivation(this);
    Invalidate();
}

// ---- TZcHint --------------------------------------------------------------------------------

TZcHint::TZcHint(TComponent* AOwner) : TComponent(AOwner), boldFont_(new TFont)
{
    // Timer and window are owned by this component, so the destructor frees only the bold font.
    timer_ = new TTimer(this);
    timer_->SetEnabled(false);
    timer_->SetInterval(50);
    timer_->OnTimer = TNotifyEvent(this, &TZcHint::onTimer);
    window_ = new TZcHintWindow(this);
    boldFont_->Assign(window_->GetFont());
    boldFont_->SetStyle(fsBold);
    boldFont_->OnChange = TNotifyEvent(this, &TZcHint::fontChanged);
}

TZcHint::~TZcHint()
{
    boldFont_->OnChange = nullptr;
    delete boldFont_;
}

void TZcHint::fontChanged(TObject*) { window_->BoldFont()->Assign(boldFont_); }
void TZcHint::onTimer(TObject*) { ExecHintTimer(); }

void TZcHint::SetCaption(const std::string& Value)
{
    if (Value == caption_) return;
    caption_ = Value;
    if (GetVisible()) {
        window_->SetCaption(Value);
        window_->Invalidate();
    }
}

bool TZcHint::GetVisible() const { return window_->IsHintVisible(); }

void TZcHint::SetVisible(bool Value)
{
    if (Value == GetVisible()) return;
    if (Value)
        ActivateHint(caption_);
    else
        CancelHint();
}

TSize TZcHint::GetSize(const std::string& Text)
{
    TSize s = window_->MeasureText(Text);
    s.cx += 8;
    return s;
}

void TZcHint::ActivateHintAtPos(const TPoint& P, const std::string& Text)
{
    if (Text.empty()) {
        CancelHint();
        DrawOffset = 0;
        return;
    }
    TSize s = window_->MeasureText(Text);
    // DrawHintWindow shifts a copy by DrawOffset, so the mouse test keeps using this unshifted
    // area.
    HintArea = Rect(P.X, P.Y, P.X + s.cx + 8, P.Y + s.cy);
    timer_->SetEnabled(true);
    Phase = hsBeginShow;
    SetCaption(Text);
    // The first step runs now instead of one interval later; phase, area and caption must be set
    // before it.
    if (Immediate) ExecHintTimer();
    DrawOffset = 0;
}

void TZcHint::ActivateHint(const std::string& Text)
{
    ActivateHintAtPos(CursorPos(), Text);
    // Has to follow the call above, which resets the offset to 0 before it returns.
    DrawOffset = 20;
}

void TZcHint::CancelHint()
{
    HideHintWindow();
    TickCount = 0;
    timer_->SetEnabled(false);
}

void TZcHint::HideHintWindow()
{
    if (window_->IsHintVisible()) window_->ReleaseHandle();
    // Called even if the window was already hidden, so a handler should read GetVisible rather
    // than assume a change.
    VisibleChanged();
}

void TZcHint::DrawHintWindow()
{
    bool was = window_->IsHintVisible();
    TRect r = HintArea;
    OffsetRect(r, 0, DrawOffset);
    window_->ActivateHint(r, caption_);
    if (!was) VisibleChanged();
}

void TZcHint::VisibleChanged()
{
    if (OnVisibleChanged) OnVisibleChanged(this);
}

bool TZcHint::IsHintInRect(const TRect& R, const TPoint& P)
{
    // An area from 100 to 120 is tested from 2 * 100 - 120 = 80 down to 120, so the mouse may rest
    // just above the hint without hiding it.
    return PtInRect(Rect(R.Left, 2 * R.Top - R.Bottom, R.Right, R.Bottom), P);
}

void TZcHint::ExecHintTimer()
{
    // Time is counted in ticks: at an interval of 50, a TickCount of 10 means 500 milliseconds.
    int elapsed = int(timer_->GetInterval()) * TickCount;
    bool inside = IsHintInRect(HintArea, CursorPos());
    switch (Phase) {
        case hsBeginShow: {
            int pause = window_->IsHintVisible() ? Application->HintShortPause : Application->HintPause;
            // Tested before Immediate, so with AutoHide a mouse already outside keeps the hint
            // from showing; the next tick then hides and stops the timer.
            if (AutoHide && !inside) {
                Phase = hsHide;
            } else if (Immediate || elapsed >= pause) {
                DrawHintWindow();
                TickCount = 0;
                Phase = hsShow;
            } else {
                ++TickCount;
            }
            break;
        }
        case hsShow:
            // Without AutoHide the hint stays until it is cancelled or a new one begins.
            if (AutoHide && (!inside || elapsed > Application->HintHidePause)) {
                HideHintWindow();
                TickCount = 0;
                Phase = hsHide;
            } else {
                ++TickCount;
            }
            break;
        case hsHide:
            HideHintWindow();
            TickCount = 0;
            // While the mouse stays inside, the timer runs on but the hint does not return; only a
            // new activation leaves this phase.
            if (!inside) timer_->SetEnabled(false);
            break;
    }
}
