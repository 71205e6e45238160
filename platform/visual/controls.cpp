// Controls: TControl (bounds, parent, capture, mouse messages and in-program drags), the
// cursors, TCustomControl and TGraphicControl. TWinControl is in wincontrol.cpp, its keys in
// wincontrol_keys.cpp, shortcut texts in controls_shortcuts.cpp.
#include "platform/visual/controls.h"

#include "platform/visual/forms.h"
#include "platform/visual/menus.h"
#include "platform/visual/qorwidget.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QCursor>
#include <QDropEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPointer>
#include <QUrl>
#include <QWheelEvent>

#include <algorithm>

// Implements the behaviour shared by windowed and graphic controls: bounds, inherited looks,
// capture, mouse input and drags inside the program. Messages enter through Perform, which calls
// WindowProc and by default WndProc; that turns mouse messages into virtual methods, which fire
// the events, and mostly passes the message on to Dispatch. Property setters store the value first
// and then perform a CM_ message, so subclasses can react. Capture and the running drag are global
// state, which the destructor clears of a dying control. Handlers may free their control, so the
// mouse button and move code checks a shared alive flag before touching members again.
QOR_IMPLEMENT_CLASS(TControl, TComponent, "Controls")
{
    // Each of these setters goes through SetBounds with the other three values kept, so clamping,
    // aligning and Resize apply to every single assignment.
    b.Int("Left", &TControl::GetLeft, &TControl::SetLeft);
    b.Int("Top", &TControl::GetTop, &TControl::SetTop);
    b.Int("Width", &TControl::GetWidth, &TControl::SetWidth);
    b.Int("Height", &TControl::GetHeight, &TControl::SetHeight);
}
QOR_IMPLEMENT_CLASS(TCustomControl, TWinControl, "Controls") {}
QOR_IMPLEMENT_CLASS(TGraphicControl, TControl, "Controls") {}

namespace {

// Not owned. The control's destructor resets it, so it does not point to a freed control.
TControl* gCapture = nullptr;
bool gHaveMessagePos = false;
TPoint gMessagePos;

// The in-program drag in progress.
struct DragState {
    // The source holds the mouse capture while the drag runs. The target is null unless the
    // control last asked accepted the drag.
    TControl* source = nullptr;
    TControl* target = nullptr;
    bool active = false;
} gDrag;

int clampCoord(int v) { return std::clamp(v, -32767, 32767); }

TShiftState shiftOfMouse(WPARAM w)
{
    TShiftState s = 0;
    if (w & MK_SHIFT) s |= ssShift;
    if (w & MK_CONTROL) s |= ssCtrl;
    if (w & MK_LBUTTON) s |= ssLeft;
    if (w & MK_RBUTTON) s |= ssRight;
    if (w & MK_MBUTTON) s |= ssMiddle;
    // The message's key flags tested above do not cover Alt, so its state is read from the
    // keyboard; a negative result means the key is down.
    if (GetKeyState(VK_MENU) < 0) s |= ssAlt;
    return s;
}

}  // namespace

// ---- cursors --------------------------------------------------------------------------------

QCursor CursorOf(TCursor Cursor)
{
    // Registered cursors have positive ids. A positive id that Screen does not know falls through
    // to the switch and ends as the arrow, as crDefault does.
    if (Cursor > 0 && Screen && Screen->HasCursor(Cursor)) return Screen->Cursors(Cursor);
    switch (Cursor) {
        case crNone: return QCursor(Qt::BlankCursor);
        case crCross: return QCursor(Qt::CrossCursor);
        case crIBeam: return QCursor(Qt::IBeamCursor);
        case crSize:
        case crSizeAll: return QCursor(Qt::SizeAllCursor);
        case crSizeNESW: return QCursor(Qt::SizeBDiagCursor);
        case crSizeNS:
        case crVSplit: return QCursor(Cursor == crVSplit ? Qt::SplitVCursor : Qt::SizeVerCursor);
        case crSizeNWSE: return QCursor(Qt::SizeFDiagCursor);
        case crSizeWE:
        case crHSplit: return QCursor(Cursor == crHSplit ? Qt::SplitHCursor : Qt::SizeHorCursor);
        case crUpArrow: return QCursor(Qt::UpArrowCursor);
        case crHourGlass:
        case crSQLWait: return QCursor(Qt::WaitCursor);
        case crDrag:
        case crMultiDrag: return QCursor(Qt::DragCopyCursor);
        case crNoDrop:
        case crNo: return QCursor(Qt::ForbiddenCursor);
        case crAppStart: return QCursor(Qt::BusyCursor);
        case crHelp: return QCursor(Qt::WhatsThisCursor);
        case crHandPoint: return QCursor(Qt::PointingHandCursor);
        default: return QCursor(Qt::ArrowCursor);
    }
}

// ---- free functions -------------------------------------------------------------------------

TPoint GetMessagePos()
{
    if (gHaveMessagePos) return gMessagePos;
    const QPoint p = QCursor::pos();
    return {p.x(), p.y()};
}

void SetMessagePos(TPoint Screen)
{
    gMessagePos = Screen;
    gHaveMessagePos = true;
}

TControl* GetCaptureControl() { return gCapture; }

// Moves the capture to Control, or ends it when Control is null. Setting the control that already
// holds it does nothing, so no second WM_CAPTURECHANGED is sent.
void SetCaptureControl(TControl* Control)
{
    TControl* old = gCapture;
    if (old == Control) return;
    // The new holder is recorded before the old one is told, so a WM_CAPTURECHANGED handler that
    // asks for the capture already sees the new state.
    gCapture = Control;
    if (old) {
        if (QWidget* w = old->HostWidget())
            if (QWidget::mouseGrabber() == w) w->releaseMouse();
        old->Perform(WM_CAPTURECHANGED, 0, LPARAM(Control ? GetCapture() : 0));
    }
    if (Control) {
        QWidget* w = Control->HostWidget();
        // Only a visible widget grabs the real mouse, and none does on the offscreen platform.
        // gCapture is set in either case, so GetCaptureControl answers the same.
        if (w && w->isVisible() && QGuiApplication::platformName() != "offscreen") w->grabMouse();
    }
}

HWND GetCapture()
{
    if (!gCapture) return 0;
    TWinControl* w = dynamic_cast<TWinControl*>(gCapture);
    // A graphic control has no window of its own, so its parent's handle stands for it. A handle
    // that does not exist yet is not created here; the answer is then 0.
    if (!w) w = gCapture->GetParent();
    return w && w->HandleAllocated() ? w->GetHandle() : 0;
}

void ReleaseCapture() { SetCaptureControl(nullptr); }

TCustomForm* GetParentForm(const TControl* Control)
{
    // Climbs to the topmost control and tests only that one, so a control tree that does not end
    // in a form gives null.
    const TControl* c = Control;
    while (c && c->GetParent()) c = c->GetParent();
    return dynamic_cast<TCustomForm*>(const_cast<TControl*>(c));
}

TWinControl* FindFocusedControl()
{
    QWidget* w = QApplication::focusWidget();
    while (w) {
        // The focus may be on an inner widget of a wrapped Qt control, so the search climbs until
        // a widget that belongs to one of our controls is found.
        if (auto* b = dynamic_cast<QorWidgetBase*>(w))
            if (b->control) return b->control;
        w = w->parentWidget();
    }
    return nullptr;
}

HWND GetFocus()
{
    TWinControl* c = FindFocusedControl();
    return c ? c->GetHandle() : 0;
}

// ---- TControl -------------------------------------------------------------------------------

TControl::TControl(TComponent* AOwner) : TComponent(AOwner), font_(new TFont)
{
    // The call to WndProc is virtual, so a subclass's override runs without replacing WindowProc.
    WindowProc = [this](TMessage& M) { WndProc(M); };
    font_->OnChange = TNotifyEvent(this, &TControl::fontChanged);
}

TControl::~TControl()
{
    *alive_ = false;
    if (gCapture == this) gCapture = nullptr;
    // A dying source ends the whole drag. A dying target is only forgotten, and the drag goes on
    // without one.
    if (gDrag.source == this) gDrag = DragState();
    if (gDrag.target == this) gDrag.target = nullptr;
    if (parent_) parent_->RemoveControl(this);
    // The menu may outlive this control, so the registration made in SetPopupMenu is taken back.
    if (popupMenu_) popupMenu_->RemoveFreeNotification(this);
    delete font_;
}

void TControl::SetParent(TWinControl* AParent)
{
    if (AParent == parent_) return;
    if (AParent == this) throw EInvalidOperation("A control cannot have itself as its parent");
    if (parent_) parent_->RemoveControl(this);
    if (AParent) AParent->InsertControl(this);
}

void TControl::Notification(TComponent* AComponent, TOperation Operation)
{
    TComponent::Notification(AComponent, Operation);
    // The menu belongs to someone else and may be freed first; SetPopupMenu registered for this
    // notice so that the pointer does not dangle.
    if (Operation == opRemove && AComponent == popupMenu_) popupMenu_ = nullptr;
}

TComponent* TControl::GetParentComponent() const { return parent_; }

void TControl::SetParentComponent(TComponent* Value)
{
    // A value that is not a windowed control, null included, leaves the parent as it is.
    if (auto* w = dynamic_cast<TWinControl*>(Value)) SetParent(w);
}

void TControl::SetBounds(int ALeft, int ATop, int AWidth, int AHeight)
{
    // Bounds of (-40000, 10, -5, 20) become (-32767, 10, 0, 20). Clamping precedes the comparison
    // below, so a request that clamps to the present bounds counts as no change.
    ALeft = clampCoord(ALeft);
    ATop = clampCoord(ATop);
    AWidth = std::clamp(AWidth, 0, 32767);
    AHeight = std::clamp(AHeight, 0, 32767);
    if (ALeft == left_ && ATop == top_ && AWidth == width_ && AHeight == height_) return;
    bool resized = AWidth != width_ || AHeight != height_;
    // A graphic control is drawn on its parent, so the parent must repaint both the place it
    // leaves and the place it takes. This call has to precede the assignments because BoundsRect
    // reads the fields.
    if (parent_ && !dynamic_cast<TWinControl*>(this)) parent_->InvalidateRect(BoundsRect());
    left_ = ALeft;
    top_ = ATop;
    width_ = AWidth;
    height_ = AHeight;
    BoundsChanged();
    if (parent_ && !dynamic_cast<TWinControl*>(this)) parent_->InvalidateRect(BoundsRect());
    // By now the fields hold the new bounds, so if aligning sets the same bounds again, that call
    // stops at the comparison above.
    RequestAlign();
    if (resized) Resize();
}

void TControl::RequestAlign()
{
    if (parent_ && align_ != alNone) parent_->Realign();
}

void TControl::SetAlign(TAlign Value)
{
    if (Value == align_) return;
    align_ = Value;
    // RequestAlign is not used here because it skips alNone, and a control that stops being
    // aligned must also have its siblings laid out anew.
    if (parent_) parent_->Realign();
}

TPoint TControl::ClientToScreen(TPoint P) const
{
    // With a widget, Qt knows the position. Otherwise the offset within the parent is added and
    // the parent goes on: point (1, 2) in a graphic control at (10, 20) is (11, 22) in the parent,
    // or (111, 122) on screen if the parent's widget starts at (100, 100).
    if (auto* w = dynamic_cast<const TWinControl*>(this); w && w->widget_) {
        QPoint g = w->widget_->mapToGlobal(QPoint(P.X, P.Y));
        return {g.x(), g.y()};
    }
    TPoint q{P.X + left_, P.Y + top_};
    return parent_ ? parent_->ClientToScreen(q) : q;
}

TPoint TControl::ScreenToClient(TPoint P) const
{
    // The mapping is treated as a pure shift, so subtracting the screen position of the control's
    // origin reverses it.
    TPoint origin = ClientToScreen({0, 0});
    return {P.X - origin.X, P.Y - origin.Y};
}

bool TControl::Showing() const
{
    const TControl* c = this;
    while (c) {
        if (!c->visible_) return false;
        // The topmost control decides by its real widget. A graphic control without a parent, or a
        // window whose widget is not made yet, is not showing.
        if (!c->parent_) {
            auto* w = dynamic_cast<const TWinControl*>(c);
            return w && w->widget_ && w->widget_->isVisible();
        }
        c = c->parent_;
    }
    return false;
}

void TControl::SetVisible(bool Value)
{
    if (Value == visible_) return;
    visible_ = Value;
    Perform(CM_VISIBLECHANGED, WPARAM(Value), 0);
    if (parent_) {
        parent_->InvalidateRect(BoundsRect());
        if (align_ != alNone) parent_->Realign();
    }
}

void TControl::SetEnabled(bool Value)
{
    if (Value == enabled_) return;
    enabled_ = Value;
    Perform(CM_ENABLEDCHANGED, 0, 0);
}

void TControl::SetText(const std::string& Value)
{
    if (Value == text_) return;
    text_ = Value;
    Perform(CM_TEXTCHANGED, 0, 0);
}

void TControl::SetColor(TColor Value)
{
    // Setting the present color still goes on when it came from the parent, because the call must
    // also end the following of the parent.
    if (Value == color_ && !parentColor_) return;
    color_ = Value;
    parentColor_ = false;
    Perform(CM_COLORCHANGED, 0, 0);
}

void TControl::SetParentColor(bool Value)
{
    if (Value == parentColor_) return;
    parentColor_ = Value;
    // Turning this on fetches the parent's color at once. Turning it off, or having no parent,
    // leaves the present color alone.
    if (Value && parent_) Perform(CM_PARENTCOLORCHANGED, 0, 0);
}

void TControl::SetParentFont(bool Value)
{
    if (Value == parentFont_) return;
    parentFont_ = Value;
    if (Value && parent_) Perform(CM_PARENTFONTCHANGED, 0, 0);
}

void TControl::fontChanged(TObject*)
{
    // A direct change to the font ends the following of the parent's font. The flag is up while
    // the parent's font is being copied in, which must not count as such a change.
    if (!applyingParentFont_) parentFont_ = false;
    Perform(CM_FONTCHANGED, 0, 0);
}

void TControl::SetCursor(TCursor Value)
{
    if (Value == cursor_) return;
    cursor_ = Value;
    Perform(CM_CURSORCHANGED, 0, 0);
}

void TControl::SetShowHint(bool Value)
{
    showHint_ = Value;
    parentShowHint_ = false;
    Perform(CM_SHOWHINTCHANGED, 0, 0);
}

void TControl::SetParentShowHint(bool Value)
{
    parentShowHint_ = Value;
    if (Value && parent_) showHint_ = parent_->showHint_;
    Perform(CM_SHOWHINTCHANGED, 0, 0);
}

void TControl::SetPopupMenu(TPopupMenu* Value)
{
    if (popupMenu_) popupMenu_->RemoveFreeNotification(this);
    popupMenu_ = Value;
    if (Value) Value->FreeNotification(this);
}

bool TControl::GetMouseCapture() const { return gCapture == this; }

void TControl::SetMouseCapture(bool Value)
{
    // Passing false gives up only this control's own capture; one held by another control is left
    // alone.
    if (Value)
        SetCaptureControl(this);
    else if (gCapture == this)
        SetCaptureControl(nullptr);
}

QWidget* TControl::HostWidget() const { return parent_ ? parent_->WidgetIfAllocated() : nullptr; }

LRESULT TControl::Perform(uint32_t Msg, WPARAM WParam, LPARAM LParam)
{
    TMessage m;
    m.Msg = Msg;
    m.WParam = WParam;
    m.LParam = LParam;
    TWndMethodEvent proc = WindowProc;  // the control may go while it runs
    proc(m);
    return m.Result;
}

void TControl::DefaultHandler(TMessage& Message) { (void)Message; }

void TControl::Invalidate()
{
    if (parent_) parent_->InvalidateRect(BoundsRect());
}

void TControl::Update()
{
    if (parent_) parent_->Update();
}

void TControl::BringToFront()
{
    if (!parent_) return;
    // The parent's list doubles as the stacking order, with the last entry in front. The widget is
    // raised as well so that Qt's order agrees; erasing relies on a child being in its parent's
    // list.
    auto& v = parent_->controls_;
    v.erase(std::find(v.begin(), v.end(), this));
    v.push_back(this);
    if (auto* w = dynamic_cast<TWinControl*>(this); w && w->widget_) w->widget_->raise();
    Invalidate();
}

void TControl::SendToBack()
{
    if (!parent_) return;
    auto& v = parent_->controls_;
    v.erase(std::find(v.begin(), v.end(), this));
    v.insert(v.begin(), this);
    if (auto* w = dynamic_cast<TWinControl*>(this); w && w->widget_) w->widget_->lower();
    Invalidate();
}

void TControl::Click()
{
    if (OnClick) OnClick(this);
}

void TControl::DblClick()
{
    if (OnDblClick) OnDblClick(this);
}

void TControl::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y)
{
    if (OnMouseDown) OnMouseDown(this, Button, Shift, X, Y);
}

void TControl::MouseMove(TShiftState Shift, int X, int Y)
{
    if (OnMouseMove) OnMouseMove(this, Shift, X, Y);
}

void TControl::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y)
{
    if (OnMouseUp) OnMouseUp(this, Button, Shift, X, Y);
}

// Offers the raw delta to OnMouseWheel first and, if that does not take it, turns it into whole
// notches of 120. Three deltas of 50 add up to 150, which gives one step up and leaves 30 for the
// next message. A delta of -240 from zero gives two steps down. The result is that of the last
// step, or false when no notch was completed.
bool TControl::DoMouseWheel(TShiftState Shift, int WheelDelta, TPoint MousePos)
{
    bool handled = false;
    if (OnMouseWheel) OnMouseWheel(this, Shift, WheelDelta, MousePos, handled);
    if (handled) return true;
    wheelAccumulator_ += WheelDelta;
    while (std::abs(wheelAccumulator_) >= 120) {
        bool down = wheelAccumulator_ < 0;
        // The notch is taken off before the handler runs, so the loop moves towards zero whatever
        // the handler answers.
        wheelAccumulator_ += down ? 120 : -120;
        handled = down ? DoMouseWheelDown(Shift, MousePos) : DoMouseWheelUp(Shift, MousePos);
    }
    return handled;
}

bool TControl::DoMouseWheelDown(TShiftState Shift, TPoint MousePos)
{
    bool handled = false;
    if (OnMouseWheelDown) OnMouseWheelDown(this, Shift, MousePos, handled);
    return handled;
}

bool TControl::DoMouseWheelUp(TShiftState Shift, TPoint MousePos)
{
    bool handled = false;
    if (OnMouseWheelUp) OnMouseWheelUp(this, Shift, MousePos, handled);
    return handled;
}

void TControl::DoContextPopup(TPoint MousePos, bool& Handled)
{
    if (OnContextPopup) OnContextPopup(this, MousePos, Handled);
}

void TControl::Resize()
{
    if (OnResize) OnResize(this);
}

void TControl::DragOver(TObject* Source, int X, int Y, TDragState State, bool& Accept)
{
    // Without a handler the control refuses the drag. With one, acceptance is the starting value
    // and the handler has to clear it to refuse.
    Accept = bool(OnDragOver);
    if (OnDragOver) OnDragOver(this, Source, X, Y, State, Accept);
}

void TControl::DragDrop(TObject* Source, int X, int Y)
{
    if (OnDragDrop) OnDragDrop(this, Source, X, Y);
}

void TControl::DoEndDrag(TObject* Target, int X, int Y)
{
    if (OnEndDrag) OnEndDrag(this, Target, X, Y);
}

void TControl::BeginDrag(bool Immediate, int Threshold)
{
    (void)Threshold;
    (void)Immediate;
    // Starts from a fresh state with no target; the first mouse move looks for one. The capture
    // makes those moves come to the source wherever the pointer is.
    gDrag = DragState();
    gDrag.source = this;
    gDrag.active = true;
    SetMouseCapture(true);
}

bool TControl::Dragging() const { return gDrag.active && gDrag.source == this; }

void TControl::EndDrag(bool Drop)
{
    if (!Dragging()) return;
    // The target is saved and the state cleared before any handler runs, so Dragging is already
    // false in DragDrop and DoEndDrag. A cancelled drag skips DragDrop and reports a null target.
    TControl* target = Drop ? gDrag.target : nullptr;
    gDrag = DragState();
    SetMouseCapture(false);
    QPoint g = QCursor::pos();
    TPoint p{g.x(), g.y()};
    if (target) {
        TPoint tp = target->ScreenToClient(p);
        target->DragDrop(this, tp.X, tp.Y);
    }
    TPoint sp = ScreenToClient(p);
    DoEndDrag(target, sp.X, sp.Y);
}

// The control under a screen point, graphic children included; null outside our windows.
static TControl* controlAtScreen(TPoint P)
{
    // Qt finds the widget, and the climb finds the control it belongs to. A child found at the
    // point, which may be a graphic one that Qt cannot see, is preferred to the windowed control.
    QWidget* w = QApplication::widgetAt(QPoint(P.X, P.Y));
    while (w) {
        if (auto* b = dynamic_cast<QorWidgetBase*>(w); b && b->control) {
            TWinControl* c = b->control;
            TPoint cp = c->ScreenToClient(P);
            if (TControl* child = c->ControlAtPos(cp, false)) return child;
            return c;
        }
        w = w->parentWidget();
    }
    return nullptr;
}

// Drag moves and the drop while a drag runs: the source holds the capture.
static bool dragMouse(TControl* source, uint32_t msg, TPoint screenPos)
{
    // Answers false without doing anything unless this source has a drag running, and also for
    // messages other than a move or a left release.
    if (!gDrag.active || gDrag.source != source) return false;
    if (msg == WM_MOUSEMOVE) {
        TControl* t = controlAtScreen(screenPos);
        // The control being left is told before the new one is asked. Its answer goes to a
        // throwaway variable because leaving cannot be refused.
        if (t != gDrag.target && gDrag.target) {
            bool a = false;
            TPoint tp = gDrag.target->ScreenToClient(screenPos);
            gDrag.target->DragOver(source, tp.X, tp.Y, dsDragLeave, a);
        }
        bool accept = false;
        if (t) {
            TPoint tp = t->ScreenToClient(screenPos);
            // Only a control that accepted is remembered as target, so one that refused gets
            // dsDragEnter again at the next move, while one that accepted gets dsDragMove.
            t->DragOver(source, tp.X, tp.Y, t == gDrag.target ? dsDragMove : dsDragEnter, accept);
        }
        gDrag.target = accept ? t : nullptr;
        if (QWidget* h = source->HostWidget()) h->setCursor(CursorOf(accept ? crDrag : crNoDrop));
        return true;
    }
    if (msg == WM_LBUTTONUP) {
        // The drop counts only if the last move found an accepting control; otherwise the drag
        // ends as cancelled.
        source->EndDrag(gDrag.target != nullptr);
        if (QWidget* h = source->HostWidget()) h->setCursor(CursorOf(source->GetCursor()));
        return true;
    }
    return false;
}

// Turns a button message into clicks and button events. For a left double click the messages are
// press, release, double press, release, and they give one Click and one DblClick: the second
// press does not set csClicked, so the second release makes no click.
void TControl::mouseMessage(TMessage& M, TMouseButton Button, bool Down, bool Double)
{
    int x = LoWordSigned(M.LParam), y = HiWordSigned(M.LParam);
    TShiftState shift = shiftOfMouse(M.WParam);
    // This copy keeps the flag itself alive after the control is gone, so it can still be read
    // once a handler has freed the control.
    std::shared_ptr<bool> alive = alive_;
    if (Down) {
        if (ControlStyle & csCaptureMouse) SetMouseCapture(true);
        if (Button == mbLeft && (ControlStyle & csClickEvents) && !Double) ControlState |= csClicked;
        if (Double) {
            if (Button == mbLeft && (ControlStyle & csClickEvents)) DblClick();
            if (!*alive) return;
            shift |= ssDouble;
        }
        // The automatic drag starts before MouseDown runs, so an OnMouseDown handler already finds
        // Dragging true.
        if (Button == mbLeft && DragMode == dmAutomatic && !Double) BeginDrag(false);
        MouseDown(Button, shift, x, y);
    } else {
        // The capture is given up before the handlers run, so a Click handler does not work with
        // the mouse still held by this control.
        if (ControlStyle & csCaptureMouse) SetMouseCapture(false);
        if (Button == mbLeft && (ControlState & csClicked)) {
            ControlState &= ~csClicked;
            // Captured releases can arrive from outside the control. Such a release cancels the
            // click, but MouseUp still runs.
            if (PtInRect(GetClientRect(), {x, y})) Click();
            if (!*alive) return;
        }
        MouseUp(Button, shift, x, y);
    }
}

void TControl::WndProc(TMessage& M)
{
    switch (M.Msg) {
        case WM_LBUTTONDOWN:
        case WM_LBUTTONDBLCLK:
        case WM_RBUTTONDOWN:
        case WM_RBUTTONDBLCLK:
        case WM_MBUTTONDOWN:
        case WM_LBUTTONUP:
        case WM_RBUTTONUP:
        case WM_MBUTTONUP: {
            // The release that ends a drag goes to the drag code alone, so the source gets neither
            // Click nor MouseUp for it.
            if (M.Msg == WM_LBUTTONUP && gDrag.active && gDrag.source == this) {
                QPoint g = QCursor::pos();
                TPoint sp = ClientToScreen({LoWordSigned(M.LParam), HiWordSigned(M.LParam)});
                (void)g;
                dragMouse(this, WM_LBUTTONUP, sp);
                return;
            }
            // Relies on the message numbers running left, right, middle. WM_RBUTTONUP lies above
            // WM_LBUTTONDBLCLK but not above WM_RBUTTONDBLCLK, so it means the right button.
            TMouseButton b = M.Msg <= WM_LBUTTONDBLCLK   ? mbLeft
                             : M.Msg <= WM_RBUTTONDBLCLK ? mbRight
                                                         : mbMiddle;
            bool down = M.Msg == WM_LBUTTONDOWN || M.Msg == WM_LBUTTONDBLCLK || M.Msg == WM_RBUTTONDOWN ||
                        M.Msg == WM_RBUTTONDBLCLK || M.Msg == WM_MBUTTONDOWN;
            bool dbl = M.Msg == WM_LBUTTONDBLCLK || M.Msg == WM_RBUTTONDBLCLK;
            std::shared_ptr<bool> alive = alive_;
            mouseMessage(M, b, down, dbl);
            // Dispatch would use the object, so it is skipped when a handler has freed the
            // control.
            if (*alive) Dispatch(M);
            return;
        }
        case WM_MOUSEMOVE: {
            if (gDrag.active && gDrag.source == this) {
                dragMouse(this, WM_MOUSEMOVE,
                          ClientToScreen({LoWordSigned(M.LParam), HiWordSigned(M.LParam)}));
                return;
            }
            std::shared_ptr<bool> alive = alive_;
            MouseMove(shiftOfMouse(M.WParam), LoWordSigned(M.LParam), HiWordSigned(M.LParam));
            if (*alive) Dispatch(M);
            return;
        }
        case WM_MOUSEWHEEL: {
            TShiftState shift = shiftOfMouse(M.WParam & 0xFFFF);
            // The high word is a signed amount: 0xFF88 must be read as -120, which the cast to
            // int16_t does. The low word holds the key and button flags.
            int delta = int16_t(uint16_t((M.WParam >> 16) & 0xFFFF));
            TPoint pos{LoWordSigned(M.LParam), HiWordSigned(M.LParam)};
            if (DoMouseWheel(shift, delta, pos)) {
                M.Result = 1;
                return;
            }
            Dispatch(M);
            // A wheel message that nothing here has handled climbs to the parent, so an outer
            // control can scroll when the one under the pointer does not.
            if (M.Result == 0 && parent_) M.Result = parent_->Perform(M.Msg, M.WParam, M.LParam);
            return;
        }
        case WM_CONTEXTMENU: {
            TPoint pos{LoWordSigned(M.LParam), HiWordSigned(M.LParam)};
            // An LParam of -1 marks a request from the keyboard, which has no pointer position.
            // The handler then gets (-1, -1), and the menu opens at the control's own origin.
            bool keyboard = M.LParam == -1;
            TPoint client = keyboard ? TPoint{-1, -1} : ScreenToClient(pos);
            bool handled = false;
            DoContextPopup(client, handled);
            // A handler that sets Handled has dealt with the request itself, so neither the
            // control's menu nor the parent gets a turn.
            if (handled) {
                M.Result = 1;
                return;
            }
            if (popupMenu_ && popupMenu_->GetAutoPopup()) {
                if (keyboard) pos = ClientToScreen({0, 0});
                popupMenu_->SetPopupComponent(this);
                popupMenu_->Popup(pos.X, pos.Y);
                M.Result = 1;
                return;
            }
            Dispatch(M);
            // The parent receives the message unchanged: the position is in screen coordinates, so
            // it needs no conversion on the way up.
            if (M.Result == 0 && parent_) M.Result = parent_->Perform(M.Msg, M.WParam, M.LParam);
            return;
        }
        case WM_CANCELMODE:
            if (GetMouseCapture()) SetMouseCapture(false);
            // The drag ends without a drop, so DoEndDrag still runs but is given a null target.
            if (Dragging()) EndDrag(false);
            Dispatch(M);
            return;
        case CM_MOUSEENTER:
            if (OnMouseEnter) OnMouseEnter(this);
            Dispatch(M);
            return;
        case CM_MOUSELEAVE:
            if (OnMouseLeave) OnMouseLeave(this);
            Dispatch(M);
            return;
        case CM_HITTEST: M.Result = 1; return;
        case CM_ENABLEDCHANGED:
        case CM_COLORCHANGED:
        case CM_FONTCHANGED:
            Invalidate();
            Dispatch(M);
            return;
        case CM_TEXTCHANGED:
            // TextChanged comes before the repaint request and Dispatch, so a subclass can bring
            // its own state up to date first.
            TextChanged();
            Invalidate();
            Dispatch(M);
            return;
        case CM_PARENTFONTCHANGED:
            if (parentFont_ && parent_) {
                // While this flag is up, fontChanged leaves parentFont_ set, so the control keeps
                // following its parent after the copy.
                applyingParentFont_ = true;
                font_->Assign(parent_->font_);
                applyingParentFont_ = false;
            }
            return;
        case CM_PARENTCOLORCHANGED:
            if (parentColor_ && parent_) {
                // The field is written directly because SetColor would clear parentColor_ and end
                // the following.
                color_ = parent_->color_;
                Perform(CM_COLORCHANGED, 0, 0);
                parentColor_ = true;
            }
            return;
        default: Dispatch(M); return;
    }
}

// ---- TCustomControl / TGraphicControl --------------------------------------------------------

TCustomControl::TCustomControl(TComponent* AOwner) : TWinControl(AOwner), canvas_(new TControlCanvas(this))
{
    canvas_->GetFont()->Assign(font_);
}

TCustomControl::~TCustomControl()
{
    // The children and the widget go first: a paint must never find the canvas freed.
    while (!controls_.empty()) {
        TControl* c = controls_.back();
        // Taking the child out of the list before freeing it is what makes the loop end.
        RemoveControl(c);
        c->Free();
    }
    DestroyWnd();
    delete canvas_;
    // PaintWindow tests for null, so a paint arriving during the rest of the destruction draws
    // nothing.
    canvas_ = nullptr;
}

void TCustomControl::PaintWindow(QPainter* Painter)
{
    if (!canvas_) return;
    // The control's font is copied in before each paint, so font changes made since, or by the
    // last Paint on the canvas, do not carry over.
    canvas_->GetFont()->Assign(font_);
    canvas_->BeginPaint(Painter);
    try {
        Paint();
    } catch (...) {
        // EndPaint must also run when Paint throws, or the canvas would stay tied to a painter
        // that is valid only during this call.
        canvas_->EndPaint();
        throw;
    }
    canvas_->EndPaint();
}

TGraphicControl::TGraphicControl(TComponent* AOwner) : TControl(AOwner), canvas_(new TControlCanvas(this)) {}

TGraphicControl::~TGraphicControl() { delete canvas_; }

void TGraphicControl::PaintOn(QPainter* Painter)
{
    Painter->save();
    // Moving the origin comes first because the clip rectangle is given in the control's own
    // coordinates. Intersecting keeps the clip the parent already set, so the control draws
    // outside neither.
    Painter->translate(left_, top_);
    Painter->setClipRect(QRect(0, 0, width_, height_), Qt::IntersectClip);
    canvas_->GetFont()->Assign(font_);
    canvas_->BeginPaint(Painter);
    try {
        Paint();
    } catch (...) {
        canvas_->EndPaint();
        // The painter is shared with the parent and its other children, so the shift and the clip
        // are undone on the failing path too.
        Painter->restore();
        throw;
    }
    canvas_->EndPaint();
    Painter->restore();
}
