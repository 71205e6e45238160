// Scroll bar, track bar, up-down arrows and progress bar.
#include "platform/visual/stdctrls_ranges.h"

#include "platform/visual/extctrls.h"
#include "platform/visual/published.h"
#include "platform/visual/qorwidget.h"

#include <QProgressBar>
#include <QScrollBar>
#include <QSlider>

#include <algorithm>
#include <string>

// clang-format off
QOR_IMPLEMENT_CLASS(TScrollBar, TWinControl, "StdCtrls")
{
    using namespace published;
    b.Enum("Kind", &TypeInfoTScrollBarKind, &TScrollBar::Kind, &TScrollBar::Kind).Default(sbHorizontal);
    b.Int("LargeChange", &TScrollBar::LargeChange, &TScrollBar::LargeChange).Default(1);
    // Max first, then Min, then Position: each is set through SetParams, which keeps the
    // position inside the range.
    b.Int("Max", &TScrollBar::GetMax, [](TScrollBar* s, int v) {
        // SetParams would raise a Max below Min back up to Min, so Min is lowered along with it.
        // With 0..100, loading Max -20 and then Min -50 gives -20..-20 first and -50..-20 after.
        s->SetParams(s->GetPosition(), std::min(s->GetMin(), v), v);
    }).Default(100);
    b.Int("Min", &TScrollBar::GetMin, [](TScrollBar* s, int v) {
        s->SetParams(s->GetPosition(), v, std::max(s->GetMax(), v));
    }).Default(0);
    b.Int("PageSize", &TScrollBar::PageSize, &TScrollBar::PageSize).Default(0);
    b.Int("Position", &TScrollBar::GetPosition, &TScrollBar::SetPosition).Default(0);
    b.Int("SmallChange", &TScrollBar::SmallChange, &TScrollBar::SmallChange).Default(1);
    Look(b, clWindow);
    Focus(b, true);
    Visible(b);
    b.Event("OnChange", &TScrollBar::OnChange, &TScrollBar::OnChange);
    b.Event("OnScroll", &TScrollBar::OnScroll, &TScrollBar::OnScroll, &TypeInfoTScrollEvent);
    KeyEvents(b);
}
QOR_IMPLEMENT_CLASS(TTrackBar, TWinControl, "ComCtrls")
{
    using namespace published;
    b.Int("Frequency", &TTrackBar::Frequency, &TTrackBar::Frequency).Default(1);
    b.Int("Max", &TTrackBar::GetMax, &TTrackBar::SetMax).Default(10);
    b.Int("Min", &TTrackBar::GetMin, &TTrackBar::SetMin).Default(0);
    b.Enum("Orientation", &TypeInfoTTrackBarOrientation, &TTrackBar::Orientation, &TTrackBar::Orientation)
        .Default(trHorizontal);
    // Registered after the limits because SetPosition clamps to the range in force: 50 set while
    // Max is still 10 would be stored as 10.
    b.Int("Position", &TTrackBar::GetPosition, &TTrackBar::SetPosition).Default(0);
    Look(b, clWindow);
    Focus(b, true);
    Visible(b);
    b.Event("OnChange", &TTrackBar::OnChange, &TTrackBar::OnChange);
    KeyEvents(b);
}
QOR_IMPLEMENT_CLASS(TUpDown, TCustomControl, "ComCtrls")
{
    using namespace published;
    b.Obj("Associate", &TUpDown::Associate, &TUpDown::Associate, &TWinControl::StaticClass);
    b.Int("Increment", &TUpDown::Increment, &TUpDown::Increment).Default(1);
    b.Int("Max", &TUpDown::Max, &TUpDown::Max).Default(100);
    b.Int("Min", &TUpDown::Min, &TUpDown::Min).Default(0);
    // Comes after Associate, Max and Min, since SetPosition clamps to those limits and writes the
    // text of Associate.
    b.Int("Position", &TUpDown::GetPosition, &TUpDown::SetPosition).Default(0);
    b.Bool("Wrap", &TUpDown::Wrap, &TUpDown::Wrap).Default(0);
    Enabled(b);
    HintGroup(b);
    Focus(b, false);
    Visible(b);
    b.Event("OnClick", &TUpDown::OnClick, &TUpDown::OnClick, &TypeInfoTUDClickEvent);
    MouseEvents(b, false);
}
QOR_IMPLEMENT_CLASS(TProgressBar, TWinControl, "ComCtrls")
{
    using namespace published;
    Align(b);
    b.Int("Max", &TProgressBar::GetMax, [](TProgressBar* p, int v) {
        // SetRange raises a maximum below the minimum, so Min is lowered first. Otherwise Max -5
        // on 0..100 would end as 0..0 instead of -5..-5.
        p->SetRange(std::min(p->GetMin(), v), v);
    }).Default(100);
    b.Int("Min", &TProgressBar::GetMin, [](TProgressBar* p, int v) {
        p->SetRange(v, std::max(p->GetMax(), v));
    }).Default(0);
    b.Int("Position", &TProgressBar::GetPosition, &TProgressBar::SetPosition).Default(0);
    b.Int("Step", &TProgressBar::Step, &TProgressBar::Step).Default(10);
    Enabled(b);
    HintGroup(b);
    Focus(b, false);
    Visible(b);
    MouseEvents(b);
}
// clang-format on

TScrollBar::TScrollBar(TComponent* AOwner) : TWinControl(AOwner)
{
    ownPaint_ = false;
    tabStop_ = true;
    ControlStyle &= ~csClickEvents;
    SetBounds(0, 0, 121, 17);
}

QWidget* TScrollBar::CreateWidget(QWidget* Parent)
{
    // The orientation is taken from Kind at creation; apply() does not pass it on again.
    auto* b = new QorWidgetT<QScrollBar>(this, Kind == sbVertical ? Qt::Vertical : Qt::Horizontal, Parent);
    // Qt emits actionTriggered for user actions after moving sliderPosition but before changing
    // the value, so the handler can still correct the position. A plain setValue does not emit it,
    // so positions set from code do not come through here.
    QObject::connect(b, &QAbstractSlider::actionTriggered, b, [this, b](int action) {
        TScrollCode code = scPosition;
        switch (action) {
            case QAbstractSlider::SliderSingleStepAdd: code = scLineDown; break;
            case QAbstractSlider::SliderSingleStepSub: code = scLineUp; break;
            case QAbstractSlider::SliderPageStepAdd: code = scPageDown; break;
            case QAbstractSlider::SliderPageStepSub: code = scPageUp; break;
            case QAbstractSlider::SliderToMinimum: code = scTop; break;
            case QAbstractSlider::SliderToMaximum: code = scBottom; break;
            case QAbstractSlider::SliderMove: code = scTrack; break;
            default: break;
        }
        int pos = b->sliderPosition();
        // pos goes by reference: what the handler leaves in it is written back to the slider and
        // becomes the control's position.
        if (OnScroll) OnScroll(this, code, pos);
        b->setSliderPosition(pos);
        // An action that leaves the position where it was, such as a step at the end of the range,
        // raises OnScroll but not OnChange.
        if (pos != position_) {
            position_ = pos;
            if (OnChange) OnChange(this);
        }
    });
    // The last position is the one where the final page fills the view: 0..100 with PageSize 10
    // stops at 91. PageSize 0 or 1 takes nothing off, and a page larger than the range leaves min_
    // as the one position.
    b->setRange(min_, std::max(min_, max_ - std::max(0, PageSize - 1)));
    b->setPageStep(std::max(LargeChange, PageSize));
    b->setValue(position_);
    return b;
}

// Sets the range and the position together. An AMax below AMin is raised to it before the clamp,
// as std::clamp needs ordered limits; 150 in 0..100 is stored as 100. OnChange comes last, when
// fields and widget already agree, and not for a change of the range alone.
void TScrollBar::SetParams(int APosition, int AMin, int AMax)
{
    if (AMax < AMin) AMax = AMin;
    APosition = std::clamp(APosition, AMin, AMax);
    bool changed = APosition != position_;
    position_ = APosition;
    min_ = AMin;
    max_ = AMax;
    apply();
    if (changed && OnChange) OnChange(this);
}

void TScrollBar::apply()
{
    // Before the widget exists the fields hold the state, and CreateWidget reads them.
    if (!widget_) return;
    auto* b = static_cast<QScrollBar*>(widget_);
    QSignalBlocker block(b);
    b->setRange(min_, std::max(min_, max_ - std::max(0, PageSize - 1)));
    b->setPageStep(std::max(LargeChange, PageSize));
    b->setSingleStep(SmallChange);
    b->setValue(position_);
}

TTrackBar::TTrackBar(TComponent* AOwner) : TWinControl(AOwner)
{
    ownPaint_ = false;
    tabStop_ = true;
    ControlStyle &= ~csClickEvents;
    SetBounds(0, 0, 150, 45);
}

QWidget* TTrackBar::CreateWidget(QWidget* Parent)
{
    auto* s =
        new QorWidgetT<QSlider>(this, Orientation == trVertical ? Qt::Vertical : Qt::Horizontal, Parent);
    // On a vertical slider the same value puts the ticks on the right.
    s->setTickPosition(QSlider::TicksBelow);
    QObject::connect(s, &QSlider::valueChanged, s, [this](int v) {
        // Stored before OnChange, so a handler that calls GetPosition reads the new value.
        position_ = v;
        if (OnChange) OnChange(this);
    });
    s->setRange(min_, max_);
    // Kept at 1 or more, because an interval of 0 tells QSlider to choose one by itself.
    s->setTickInterval(std::max(1, Frequency));
    s->setValue(position_);
    return s;
}

void TTrackBar::apply()
{
    if (!widget_) return;
    auto* s = static_cast<QSlider*>(widget_);
    // Without the block setValue would come back through valueChanged, and SetPosition would raise
    // OnChange twice.
    QSignalBlocker block(s);
    s->setRange(min_, max_);
    s->setTickInterval(std::max(1, Frequency));
    s->setValue(position_);
}

// Pushes Max up when needed, before the clamp that relies on ordered limits: Min 20 on 0..10 gives
// 20..20 with position 20. The position may move here without an OnChange.
void TTrackBar::SetMin(int V)
{
    min_ = V;
    max_ = std::max(max_, V);
    position_ = std::clamp(position_, min_, max_);
    apply();
}

// Mirror of SetMin: Max -5 on 0..10 pulls Min down and gives -5..-5 with position -5, again
// without OnChange.
void TTrackBar::SetMax(int V)
{
    max_ = V;
    min_ = std::min(min_, V);
    position_ = std::clamp(position_, min_, max_);
    apply();
}

void TTrackBar::SetPosition(int V)
{
    // Clamped before the comparison, so asking for 50 while already at a Max of 10 changes nothing
    // and raises no event.
    V = std::clamp(V, min_, max_);
    if (V == position_) return;
    position_ = V;
    apply();
    if (OnChange) OnChange(this);
}

TUpDown::TUpDown(TComponent* AOwner) : TCustomControl(AOwner)
{
    SetTabStop(false);
    SetBounds(0, 0, 17, 24);
    color_ = clBtnFace;
}

void TUpDown::SetPosition(int V)
{
    // Min must not be greater than Max here, as std::clamp has no defined result otherwise.
    position_ = std::clamp(V, Min, Max);
    // The text is rewritten even if the position stays the same.
    if (Associate) Associate->SetText(std::to_string(position_));
    Invalidate();
}

void TUpDown::Step(TUDBtnType Button)
{
    int p = position_ + (Button == btNext ? Increment : -Increment);
    // Wrapping lands on the other end whatever the overshoot. With 0..100, Increment 7 and
    // position 98, btNext reaches 105 and gives 0 with Wrap, 100 without.
    if (p > Max) p = Wrap ? Min : Max;
    if (p < Min) p = Wrap ? Max : Min;
    SetPosition(p);
    // Raised after the position is set, and also when the step was stopped at a limit.
    if (OnClick) OnClick(this, Button);
}

void TUpDown::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y)
{
    TCustomControl::MouseDown(Button, Shift, X, Y);
    // The upper half steps up and the lower half down, matching Paint: at height 24, Y 0 to 11 is
    // btNext and 12 to 23 is btPrev.
    if (Button == mbLeft) Step(Y < height_ / 2 ? btNext : btPrev);
}

void TUpDown::Paint()
{
    TCanvas* c = Canvas();
    c->GetBrush()->SetColor(color_);
    c->FillRect(GetClientRect());
    int h = height_ / 2;
    for (int half = 0; half < 2; ++half) {
        // The lower half runs to height_, so it takes the spare pixel of an odd height: 25 splits
        // into 12 and 13.
        TRect r = Rect(0, half * h, width_, half ? height_ : h);
        TRect f = r;
        Frame3D(c, f, clBtnHighlight, clBtnShadow, 1);
        // The arrow is centred on r, the whole half, while the frame works on the copy f. At 17 by
        // 24 the upper arrow has its tip at (8, 4) and its base at y 7.
        int cx = width_ / 2, cy = r.Top + r.Height() / 2;
        c->GetBrush()->SetColor(enabled_ ? clBtnText : clGrayText);
        c->GetPen()->SetColor(enabled_ ? clBtnText : clGrayText);
        if (half == 0)
            c->Polygon({{cx - 3, cy + 1}, {cx + 3, cy + 1}, {cx, cy - 2}});
        else
            c->Polygon({{cx - 3, cy - 1}, {cx + 3, cy - 1}, {cx, cy + 2}});
        c->GetBrush()->SetColor(color_);
    }
}

TProgressBar::TProgressBar(TComponent* AOwner) : TWinControl(AOwner)
{
    ownPaint_ = false;
    SetBounds(0, 0, 150, 16);
}

QWidget* TProgressBar::CreateWidget(QWidget* Parent)
{
    auto* p = new QorWidgetT<QProgressBar>(this, Parent);
    p->setTextVisible(false);
    p->setRange(min_, max_);
    p->setValue(position_);
    return p;
}

void TProgressBar::apply()
{
    if (!widget_) return;
    auto* p = static_cast<QProgressBar*>(widget_);
    // The range goes first: QProgressBar ignores a value outside its current range, so a new
    // position beyond the old maximum would be lost. A range of 0..0 makes it show its busy
    // indicator.
    p->setRange(min_, max_);
    p->setValue(position_);
}

void TProgressBar::SetRange(int AMin, int AMax)
{
    min_ = AMin;
    max_ = std::max(AMin, AMax);
    position_ = std::clamp(position_, min_, max_);
    apply();
}

void TProgressBar::SetPosition(int V)
{
    position_ = std::clamp(V, min_, max_);
    apply();
}

void TProgressBar::StepIt()
{
    // With 0..100 and Step 10, position 95 reaches 105 and restarts at 5, while 90 stops at
    // exactly 100. The divisor is at least 1, so an empty range such as 5..5 does not divide by
    // zero and stays at 5.
    int p = position_ + Step;
    // As the system's bar does: past the end it starts again from the beginning.
    if (p > max_) p = min_ + (p - max_) % std::max(1, max_ - min_);
    SetPosition(p);
}
