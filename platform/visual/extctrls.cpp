// The timer, the panel, the image, the flat speed button and the hint window.
#include "platform/visual/extctrls.h"

#include "platform/visual/forms.h"
#include "platform/visual/published.h"
#include "platform/visual/qorwidget.h"

#include <QCursor>
#include <QGuiApplication>
#include <QPainter>
#include <QScreen>

#include <algorithm>

// clang-format off
QOR_IMPLEMENT_CLASS(TTimer, TComponent, "ExtCtrls")
{
    b.Bool("Enabled", &TTimer::GetEnabled, &TTimer::SetEnabled).Default(1);
    b.Int("Interval", &TTimer::GetInterval, &TTimer::SetInterval, &TypeInfoCardinal).Default(1000);
    b.Event("OnTimer", &TTimer::OnTimer, &TTimer::OnTimer);
}
QOR_IMPLEMENT_CLASS(TCustomPanel, TCustomControl, "ExtCtrls") {}
QOR_IMPLEMENT_CLASS(TPanel, TCustomPanel, "ExtCtrls")
{
    using namespace published;
    Align(b);
    b.Enum("Alignment", &TypeInfoTAlignment, &TPanel::Alignment, &TPanel::Alignment).Default(taCenter);
    b.Enum("BevelInner", &TypeInfoTBevelCut, &TPanel::BevelInner, &TPanel::BevelInner).Default(bvNone);
    b.Enum("BevelOuter", &TypeInfoTBevelCut, &TPanel::BevelOuter, &TPanel::BevelOuter).Default(bvRaised);
    b.Int("BevelWidth", &TPanel::BevelWidth, &TPanel::BevelWidth).Default(1);
    Caption(b);
    WindowedControl(b, clBtnFace, false, [](TClassBuilder<TPanel>& e) {
        e.Event("OnResize", &TControl::OnResize, &TControl::OnResize);
    });
}
QOR_IMPLEMENT_CLASS(TImage, TGraphicControl, "ExtCtrls")
{
    using namespace published;
    Align(b);
    b.Bool("Center", &TImage::Center, &TImage::Center).Default(0);
    DragMode(b);
    Enabled(b);
    HintGroup(b);
    b.Obj("Picture", &TImage::GetPicture, &TImage::SetPicture, &TPicture::StaticClass);
    b.Bool("Stretch", &TImage::Stretch, &TImage::Stretch).Default(0);
    Visible(b);
    MouseEvents(b);
}
QOR_IMPLEMENT_CLASS(TSpeedButton, TGraphicControl, "Buttons")
{
    using namespace published;
    b.Bool("AllowAllUp", &TSpeedButton::AllowAllUp, &TSpeedButton::AllowAllUp).Default(0);
    // The group first: setting Down in a group lets the other buttons of the group up.
    b.Int("GroupIndex", &TSpeedButton::GroupIndex, &TSpeedButton::GroupIndex).Default(0);
    // SetDown turns true into false while GroupIndex is 0, so a Down set before its group would be
    // lost.
    b.Bool("Down", &TSpeedButton::GetDown, &TSpeedButton::SetDown).Default(0);
    Caption(b);
    Enabled(b);
    b.Bool("Flat", &TSpeedButton::Flat, &TSpeedButton::Flat).Default(0);
    Font(b);
    ParentFont(b);
    HintGroup(b);
    Visible(b);
    MouseEvents(b);
}
// clang-format on
QOR_IMPLEMENT_CLASS(THintWindow, TCustomControl, "Controls") {}

// ---- timer ----------------------------------------------------------------------------------

TTimer::TTimer(TComponent* AOwner) : TComponent(AOwner)
{
    // The ticks arrive as messages to a window of the timer's own. The lambda holds this, so that
    // window must not outlive the timer. An exception from OnTimer is reported here and does not
    // travel on into the message loop.
    handle_ = AllocateHWnd([this](TMessage& M) {
        if (M.Msg == WM_TIMER) {
            try {
                Fire();
            } catch (...) {
                Application->HandleException(this);
            }
        }
    });
    update();
}

TTimer::~TTimer()
{
    // The tick is stopped before its window goes, because KillTimer still needs the handle.
    enabled_ = false;
    KillTimer(handle_, 1);
    DeallocateHWnd(handle_);
}

void TTimer::Fire()
{
    if (OnTimer) OnTimer(this);
}

// Killing first makes each change start a full new interval. An interval of 0 leaves the timer
// silent even while it is enabled.
void TTimer::update()
{
    KillTimer(handle_, 1);
    if (enabled_ && interval_ > 0) SetTimer(handle_, 1, interval_);
}

void TTimer::SetEnabled(bool Value)
{
    if (Value == enabled_) return;
    enabled_ = Value;
    update();
}

void TTimer::SetInterval(uint32_t Value)
{
    // Setting the same value again must not reach update(), which would restart the running
    // interval and put off the next tick.
    if (Value == interval_) return;
    interval_ = Value;
    update();
}

// ---- panel ----------------------------------------------------------------------------------

void Frame3D(TCanvas* Canvas, TRect& R, TColor TopColor, TColor BottomColor, int Width)
{
    // Each pass draws one ring and shrinks R to what lies inside it. For R = (0,0,10,10), the far
    // edges first step back to 9, the last pixel inside; after the lines R is (1,1,9,9). The
    // bottom line runs to Left - 1 so that it covers the corner at Left even if a line's last
    // point is not drawn.
    for (int i = 0; i < Width; ++i) {
        --R.Bottom;
        --R.Right;
        Canvas->GetPen()->SetColor(TopColor);
        Canvas->Polyline({{R.Left, R.Bottom}, {R.Left, R.Top}, {R.Right, R.Top}});
        Canvas->GetPen()->SetColor(BottomColor);
        Canvas->Polyline({{R.Right, R.Top}, {R.Right, R.Bottom}, {R.Left - 1, R.Bottom}});
        InflateRect(R, -1, -1);
        ++R.Bottom;
        ++R.Right;
    }
}

TCustomPanel::TCustomPanel(TComponent* AOwner) : TCustomControl(AOwner)
{
    color_ = clBtnFace;
    ControlStyle |= csAcceptsControls | csOpaque;
    SetBounds(0, 0, 185, 41);
    SetTabStop(false);
}

void TCustomPanel::Paint()
{
    TRect r = GetClientRect();
    TCanvas* c = Canvas();
    c->GetBrush()->SetColor(color_);
    c->FillRect(r);
    // The lambda works on r by reference, so the inner bevel is drawn inside the outer one and the
    // text gets what is left. A default panel of 185 by 41 with one raised bevel of width 1 leaves
    // (1,1,184,40).
    auto bevel = [&](TBevelCut cut) {
        if (cut == bvNone) return;
        TColor top = cut == bvLowered ? clBtnShadow : clBtnHighlight;
        TColor bottom = cut == bvLowered ? clBtnHighlight : clBtnShadow;
        Frame3D(c, r, top, bottom, BevelWidth);
    };
    bevel(BevelOuter);
    bevel(BevelInner);
    if (!text_.empty()) {
        // With a clear brush the text doesn't paint a box of its own over the panel.
        c->GetBrush()->SetStyle(bsClear);
        const uint32_t h = Alignment == taCenter         ? DT_CENTER
                           : Alignment == taRightJustify ? DT_RIGHT
                                                         : DT_LEFT;
        if (WordWrap) {
            TRect lines = r;
            lines.Left += 4;
            lines.Right -= 4;
            // Measured on a copy, as DT_CALCRECT changes the rectangle it is given. In a room 39
            // high starting at 1, text 13 high starts at 1 + (39 - 13) / 2 = 14. Text taller than
            // the room starts at r.Top, so its first lines stay visible and not its middle.
            TRect need = lines;
            c->DrawText(text_, need, DT_WORDBREAK | DT_CALCRECT | h);
            lines.Top = std::max(r.Top, r.Top + (r.Height() - need.Height()) / 2);
            c->DrawText(text_, lines, DT_WORDBREAK | h);
        } else {
            c->DrawText(text_, r, DT_SINGLELINE | DT_VCENTER | h);
        }
    }
}

// ---- image ----------------------------------------------------------------------------------

TImage::TImage(TComponent* AOwner) : TGraphicControl(AOwner), picture_(new TPicture)
{
    // Connects the picture to the control: changing the picture's contents in place repaints the
    // image without going through SetPicture.
    picture_->OnChange = TNotifyEvent(this, &TImage::pictureChanged);
    SetBounds(0, 0, 105, 105);
}

TImage::~TImage() { delete picture_; }

void TImage::pictureChanged(TObject*) { Invalidate(); }

void TImage::Paint()
{
    TGraphic* g = picture_->GetGraphic();
    if (!g || g->Empty()) return;
    // Stretch wins over Center. A centred graphic larger than the control gets a negative place:
    // 205 wide in 105 gives -50, so both sides are cut equally.
    if (Stretch)
        Canvas()->StretchDraw(GetClientRect(), g);
    else if (Center)
        Canvas()->Draw((width_ - g->GetWidth()) / 2, (height_ - g->GetHeight()) / 2, g);
    else
        Canvas()->Draw(0, 0, g);
}

// ---- speed button ---------------------------------------------------------------------------

TSpeedButton::TSpeedButton(TComponent* AOwner) : TGraphicControl(AOwner), glyph_(new TBitmap)
{
    glyph_->OnChange = TNotifyEvent(this, &TSpeedButton::glyphChanged);
    SetBounds(0, 0, 23, 22);
    ControlStyle = csCaptureMouse | csDoubleClicks;
}

TSpeedButton::~TSpeedButton() { delete glyph_; }

void TSpeedButton::glyphChanged(TObject*) { Invalidate(); }

void TSpeedButton::SetDown(bool Value)
{
    // A button outside a group can't stay down, so any value becomes false here.
    if (GroupIndex == 0) Value = false;
    if (Value == down_) return;
    down_ = Value;
    // Only going down touches the others. The nested calls pass false and skip this loop, so the
    // recursion ends after one level. Buttons are matched within the same parent only; equal
    // groups in different parents don't affect each other.
    if (Value && parent_) {
        for (int i = 0; i < parent_->ControlCount(); ++i)
            if (auto* b = dynamic_cast<TSpeedButton*>(parent_->Controls(i));
                b && b != this && b->GroupIndex == GroupIndex)
                b->SetDown(false);
    }
    Invalidate();
}

void TSpeedButton::Click()
{
    // With AllowAllUp a click toggles the button; without it a click on a button that is down
    // leaves it down, so the group keeps its choice. Down changes before the inherited Click runs,
    // so code called from there sees the new state.
    if (GroupIndex != 0) SetDown(AllowAllUp ? !down_ : true);
    TGraphicControl::Click();
}

void TSpeedButton::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y)
{
    TGraphicControl::MouseDown(Button, Shift, X, Y);
    if (Button == mbLeft && enabled_) {
        pressed_ = true;
        Invalidate();
    }
}

void TSpeedButton::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y)
{
    // The pressed state is cleared before Click, which can run for long or delete the button. The
    // local copy of alive_ outlives the button and can still be read afterwards. Releasing outside
    // the button's area cancels the click.
    bool was = pressed_;
    pressed_ = false;
    Invalidate();
    std::shared_ptr<bool> alive = alive_;
    if (Button == mbLeft && was && PtInRect(GetClientRect(), {X, Y})) Click();
    if (!*alive) return;
    TGraphicControl::MouseUp(Button, Shift, X, Y);
}

void TSpeedButton::WndProc(TMessage& M)
{
    if (M.Msg == CM_MOUSEENTER || M.Msg == CM_MOUSELEAVE) {
        hot_ = M.Msg == CM_MOUSEENTER;
        // Only a flat button looks different under the pointer: its frame appears then, as Paint
        // shows.
        if (Flat) Invalidate();
    }
    TGraphicControl::WndProc(M);
}

void TSpeedButton::Paint()
{
    TCanvas* c = Canvas();
    TRect r = GetClientRect();
    c->GetBrush()->SetColor(clBtnFace);
    c->FillRect(r);
    bool sunken = pressed_ || down_;
    if (!Flat || hot_ || sunken) {
        TRect f = r;
        Frame3D(c, f, sunken ? clBtnShadow : clBtnHighlight, sunken ? clBtnHighlight : clBtnShadow, 1);
    }
    if (!glyph_->Empty()) {
        // The glyph moves one pixel right and down while the button is sunken. A glyph 16 wide in
        // a button 23 wide stands at 3, and at 4 when pressed. The caption is drawn only if the
        // glyph is empty.
        int off = sunken ? 1 : 0;
        glyph_->SetTransparent(true);
        c->Draw((width_ - glyph_->GetWidth()) / 2 + off, (height_ - glyph_->GetHeight()) / 2 + off, glyph_);
    } else if (!text_.empty()) {
        c->GetBrush()->SetStyle(bsClear);
        c->DrawText(text_, r, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    }
}

// ---- hint window ----------------------------------------------------------------------------

THintWindow::THintWindow(TComponent* AOwner) : TCustomControl(AOwner)
{
    floating_ = true;
    visible_ = false;
    color_ = clInfoBk;
    SetTabStop(false);
    ControlStyle = csOpaque;
}

QWidget* THintWindow::CreateWidget(QWidget* Parent)
{
    (void)Parent;
    // The parent is ignored so that the hint is a window of its own and isn't clipped by the form
    // it belongs to.
    return new QorWidget(this, nullptr);
}

void ShowWithoutActivation(TWinControl* Control)
{
    QWidget* w = Control->Widget();
    if (w->isWindow()) {
        // A tool-tip window: never activated, above the others, placed exactly (no frame).
        w->setWindowFlags(Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                          Qt::WindowDoesNotAcceptFocus);
        w->setAttribute(Qt::WA_ShowWithoutActivating);
        w->setGeometry(Control->GetLeft(), Control->GetTop(), Control->GetWidth(), Control->GetHeight());
    }
    // Needed even if the widget was visible before, because changing the window flags hides it.
    w->show();
    w->raise();
}

void THintWindow::ActivateHint(const TRect& R, const std::string& AHint)
{
    SetCaption(AHint);
    TRect r = R;
    // Kept on the screen: past the right or bottom edge moves it back, a negative place is 0.
    TMonitor m = Screen->MonitorFromRect(r);
    // The right and bottom edges come first so that the left and top have the last word. On a
    // screen 1920 wide, a hint from 1900 to 2000 moves to 1820. One 2000 wide goes to -80 and then
    // to 0, so its beginning stays readable.
    if (r.Right > m.BoundsRect.Right) OffsetRect(r, m.BoundsRect.Right - r.Right, 0);
    if (r.Bottom > m.BoundsRect.Bottom) OffsetRect(r, 0, m.BoundsRect.Bottom - r.Bottom);
    if (r.Left < 0) OffsetRect(r, -r.Left, 0);
    if (r.Top < 0) OffsetRect(r, 0, -r.Top);
    // The bounds must be set before the window is shown, since ShowWithoutActivation takes its
    // geometry from them.
    SetBoundsRect(r);
    visible_ = true;
    ShowWithoutActivation(this);
    Invalidate();
}

TRect THintWindow::CalcHintRect(int MaxWidth, const std::string& AHint)
{
    TRect r = Rect(0, 0, MaxWidth, 0);
    // The font is set before measuring, or the size would be that of whatever font the canvas had.
    // The room added covers the insets of Paint: text of 100 by 13 gives a window of 106 by 15,
    // and Paint leaves 102 by 13 for it.
    Canvas()->GetFont()->Assign(font_);
    Canvas()->DrawText(AHint, r, DT_CALCRECT | DT_LEFT | DT_WORDBREAK | DT_NOPREFIX);
    r.Right += 6;
    r.Bottom += 2;
    return r;
}

void THintWindow::ReleaseHandle()
{
    // Only hides the widget, despite the name; the next ActivateHint shows the same one again. A
    // hint that was never shown doesn't get a widget created just to hide it.
    visible_ = false;
    if (WidgetIfAllocated()) WidgetIfAllocated()->hide();
}

bool THintWindow::IsHintVisible() const { return WidgetIfAllocated() && WidgetIfAllocated()->isVisible(); }

void THintWindow::Paint()
{
    TCanvas* c = Canvas();
    TRect r = GetClientRect();
    c->GetBrush()->SetColor(color_);
    c->FillRect(r);
    // FrameRect draws with the brush, so the brush goes from background to black for the border
    // and is then cleared for the text.
    c->GetBrush()->SetColor(clBlack);
    c->FrameRect(r);
    c->GetFont()->SetColor(clInfoText);
    c->GetBrush()->SetStyle(bsClear);
    InflateRect(r, -2, -1);
    c->DrawText(text_, r, DT_LEFT | DT_NOPREFIX | DT_WORDBREAK);
}

TPoint GetCursorPos()
{
    QPoint p = QCursor::pos();
    return {p.x(), p.y()};
}

void SetCursorPos(int X, int Y) { QCursor::setPos(X, Y); }
