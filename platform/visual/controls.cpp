// Controls: TControl, TWinControl, TCustomControl and TGraphicControl.
#include "platform/visual/controls.h"

#include "platform/visual/extctrls.h"
#include "platform/visual/forms.h"
#include "platform/visual/menus.h"
#include "platform/visual/qorwidget.h"
#include "platform/visual/scrollbars.h"

void LayoutWindowScrollBars(TWinControl* c);
void ApplyWindowScrollBars(TWinControl* c);
void FreeWindowScrollBars(TWindowScrollBars*& s);
void ForgetWindowScrollBarWidgets(TWindowScrollBars* s);
TRect ClientRectWithoutScrollBars(const TWinControl* c, int w, int h);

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
#include <unordered_map>

QOR_IMPLEMENT_CLASS(TControl, TComponent, "Controls")
{
    b.Int("Left", &TControl::GetLeft, &TControl::SetLeft);
    b.Int("Top", &TControl::GetTop, &TControl::SetTop);
    b.Int("Width", &TControl::GetWidth, &TControl::SetWidth);
    b.Int("Height", &TControl::GetHeight, &TControl::SetHeight);
}
QOR_IMPLEMENT_CLASS(TWinControl, TControl, "Controls") {}
QOR_IMPLEMENT_CLASS(TCustomControl, TWinControl, "Controls") {}
QOR_IMPLEMENT_CLASS(TGraphicControl, TControl, "Controls") {}

namespace {

std::unordered_map<HWND, TWinControl*>& controlTable()
{
    static auto* t = new std::unordered_map<HWND, TWinControl*>;
    return *t;
}

TControl* gCapture = nullptr;
bool gHaveMessagePos = false;
TPoint gMessagePos;

// The in-program drag in progress.
struct DragState {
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
    if (GetKeyState(VK_MENU) < 0) s |= ssAlt;
    return s;
}

}  // namespace

// ---- shortcuts ------------------------------------------------------------------------------

TShortCut ShortCut(uint16_t Key, TShiftState Shift)
{
    if (Key & 0xFF00) return 0;
    TShortCut s = Key;
    if (Shift & ssShift) s |= scShift;
    if (Shift & ssCtrl) s |= scCtrl;
    if (Shift & ssAlt) s |= scAlt;
    return s;
}

void ShortCutToKey(TShortCut SC, uint16_t& Key, TShiftState& Shift)
{
    Key = SC & 0xFF;
    Shift = 0;
    if (SC & scShift) Shift |= ssShift;
    if (SC & scCtrl) Shift |= ssCtrl;
    if (SC & scAlt) Shift |= ssAlt;
}

namespace {
struct KeyName {
    uint16_t vk;
    const char* name;
};
const KeyName kKeyNames[] = {
    {VK_BACK, "BkSp"},  {VK_TAB, "Tab"},     {VK_RETURN, "Enter"}, {VK_ESCAPE, "Esc"}, {VK_SPACE, "Space"},
    {VK_PRIOR, "PgUp"}, {VK_NEXT, "PgDn"},   {VK_END, "End"},      {VK_HOME, "Home"},  {VK_LEFT, "Left"},
    {VK_UP, "Up"},      {VK_RIGHT, "Right"}, {VK_DOWN, "Down"},    {VK_INSERT, "Ins"}, {VK_DELETE, "Del"},
    {VK_OEM_COMMA, ","}, {VK_OEM_PERIOD, "."}, {VK_OEM_7, "'"},
};
}  // namespace

std::string ShortCutToText(TShortCut SC)
{
    uint16_t key = SC & 0xFF;
    std::string name;
    if ((key >= 'A' && key <= 'Z') || (key >= '0' && key <= '9'))
        name = std::string(1, char(key));
    else if (key >= VK_F1 && key <= VK_F24)
        name = "F" + std::to_string(key - VK_F1 + 1);
    else
        for (const KeyName& k : kKeyNames)
            if (k.vk == key) name = k.name;
    if (name.empty()) return std::string();
    std::string s;
    if (SC & scShift) s += "Shift+";
    if (SC & scCtrl) s += "Ctrl+";
    if (SC & scAlt) s += "Alt+";
    return s + name;
}

TShortCut TextToShortCut(const std::string& Text)
{
    for (int code = 1; code < 256; ++code) {
        std::string plain = ShortCutToText(TShortCut(code));
        if (plain.empty()) continue;
        for (uint16_t mods : {0, int(scShift), int(scCtrl), int(scAlt), int(scShift | scCtrl),
                              int(scCtrl | scAlt), int(scShift | scAlt), int(scShift | scCtrl | scAlt)}) {
            TShortCut sc = TShortCut(code | mods);
            if (SameText(ShortCutToText(sc), Text)) return sc;
        }
    }
    return 0;
}

// ---- cursors --------------------------------------------------------------------------------

QCursor CursorOf(TCursor Cursor)
{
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

TWinControl* FindControl(HWND Handle)
{
    auto& t = controlTable();
    auto it = t.find(Handle);
    return it == t.end() ? nullptr : it->second;
}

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

void SetCaptureControl(TControl* Control)
{
    TControl* old = gCapture;
    if (old == Control) return;
    gCapture = Control;
    if (old) {
        if (QWidget* w = old->HostWidget())
            if (QWidget::mouseGrabber() == w) w->releaseMouse();
        old->Perform(WM_CAPTURECHANGED, 0, LPARAM(Control ? GetCapture() : 0));
    }
    if (Control) {
        QWidget* w = Control->HostWidget();
        if (w && w->isVisible() && QGuiApplication::platformName() != "offscreen") w->grabMouse();
    }
}

HWND GetCapture()
{
    if (!gCapture) return 0;
    TWinControl* w = dynamic_cast<TWinControl*>(gCapture);
    if (!w) w = gCapture->GetParent();
    return w && w->HandleAllocated() ? w->GetHandle() : 0;
}

void ReleaseCapture() { SetCaptureControl(nullptr); }

TCustomForm* GetParentForm(const TControl* Control)
{
    const TControl* c = Control;
    while (c && c->GetParent()) c = c->GetParent();
    return dynamic_cast<TCustomForm*>(const_cast<TControl*>(c));
}

TWinControl* FindFocusedControl()
{
    QWidget* w = QApplication::focusWidget();
    while (w) {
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
    WindowProc = [this](TMessage& M) { WndProc(M); };
    font_->OnChange = TNotifyEvent(this, &TControl::fontChanged);
}

TControl::~TControl()
{
    *alive_ = false;
    if (gCapture == this) gCapture = nullptr;
    if (gDrag.source == this) gDrag = DragState();
    if (gDrag.target == this) gDrag.target = nullptr;
    if (parent_) parent_->RemoveControl(this);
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
    if (Operation == opRemove && AComponent == popupMenu_) popupMenu_ = nullptr;
}

TComponent* TControl::GetParentComponent() const { return parent_; }

void TControl::SetParentComponent(TComponent* Value)
{
    if (auto* w = dynamic_cast<TWinControl*>(Value)) SetParent(w);
}

void TControl::SetBounds(int ALeft, int ATop, int AWidth, int AHeight)
{
    ALeft = clampCoord(ALeft);
    ATop = clampCoord(ATop);
    AWidth = std::clamp(AWidth, 0, 32767);
    AHeight = std::clamp(AHeight, 0, 32767);
    if (ALeft == left_ && ATop == top_ && AWidth == width_ && AHeight == height_) return;
    bool resized = AWidth != width_ || AHeight != height_;
    if (parent_ && !dynamic_cast<TWinControl*>(this)) parent_->InvalidateRect(BoundsRect());
    left_ = ALeft;
    top_ = ATop;
    width_ = AWidth;
    height_ = AHeight;
    BoundsChanged();
    if (parent_ && !dynamic_cast<TWinControl*>(this)) parent_->InvalidateRect(BoundsRect());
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
    if (parent_) parent_->Realign();
}

TPoint TControl::ClientToScreen(TPoint P) const
{
    if (auto* w = dynamic_cast<const TWinControl*>(this); w && w->widget_) {
        QPoint g = w->widget_->mapToGlobal(QPoint(P.X, P.Y));
        return {g.x(), g.y()};
    }
    TPoint q{P.X + left_, P.Y + top_};
    return parent_ ? parent_->ClientToScreen(q) : q;
}

TPoint TControl::ScreenToClient(TPoint P) const
{
    TPoint origin = ClientToScreen({0, 0});
    return {P.X - origin.X, P.Y - origin.Y};
}

bool TControl::Showing() const
{
    const TControl* c = this;
    while (c) {
        if (!c->visible_) return false;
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
    if (Value == color_ && !parentColor_) return;
    color_ = Value;
    parentColor_ = false;
    Perform(CM_COLORCHANGED, 0, 0);
}

void TControl::SetParentColor(bool Value)
{
    if (Value == parentColor_) return;
    parentColor_ = Value;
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
}

void TControl::SetParentShowHint(bool Value)
{
    parentShowHint_ = Value;
    if (Value && parent_) showHint_ = parent_->showHint_;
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

bool TControl::DoMouseWheel(TShiftState Shift, int WheelDelta, TPoint MousePos)
{
    bool handled = false;
    if (OnMouseWheel) OnMouseWheel(this, Shift, WheelDelta, MousePos, handled);
    if (handled) return true;
    wheelAccumulator_ += WheelDelta;
    while (std::abs(wheelAccumulator_) >= 120) {
        bool down = wheelAccumulator_ < 0;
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
    gDrag = DragState();
    gDrag.source = this;
    gDrag.active = true;
    SetMouseCapture(true);
}

bool TControl::Dragging() const { return gDrag.active && gDrag.source == this; }

void TControl::EndDrag(bool Drop)
{
    if (!Dragging()) return;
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
    if (!gDrag.active || gDrag.source != source) return false;
    if (msg == WM_MOUSEMOVE) {
        TControl* t = controlAtScreen(screenPos);
        if (t != gDrag.target && gDrag.target) {
            bool a = false;
            TPoint tp = gDrag.target->ScreenToClient(screenPos);
            gDrag.target->DragOver(source, tp.X, tp.Y, dsDragLeave, a);
        }
        bool accept = false;
        if (t) {
            TPoint tp = t->ScreenToClient(screenPos);
            t->DragOver(source, tp.X, tp.Y, t == gDrag.target ? dsDragMove : dsDragEnter, accept);
        }
        gDrag.target = accept ? t : nullptr;
        if (QWidget* h = source->HostWidget()) h->setCursor(CursorOf(accept ? crDrag : crNoDrop));
        return true;
    }
    if (msg == WM_LBUTTONUP) {
        source->EndDrag(gDrag.target != nullptr);
        if (QWidget* h = source->HostWidget()) h->setCursor(CursorOf(source->GetCursor()));
        return true;
    }
    return false;
}

void TControl::mouseMessage(TMessage& M, TMouseButton Button, bool Down, bool Double)
{
    int x = LoWordSigned(M.LParam), y = HiWordSigned(M.LParam);
    TShiftState shift = shiftOfMouse(M.WParam);
    std::shared_ptr<bool> alive = alive_;
    if (Down) {
        if (ControlStyle & csCaptureMouse) SetMouseCapture(true);
        if (Button == mbLeft && (ControlStyle & csClickEvents) && !Double) ControlState |= csClicked;
        if (Double) {
            if (Button == mbLeft && (ControlStyle & csClickEvents)) DblClick();
            if (!*alive) return;
            shift |= ssDouble;
        }
        if (Button == mbLeft && DragMode == dmAutomatic && !Double) BeginDrag(false);
        MouseDown(Button, shift, x, y);
    } else {
        if (ControlStyle & csCaptureMouse) SetMouseCapture(false);
        if (Button == mbLeft && (ControlState & csClicked)) {
            ControlState &= ~csClicked;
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
            if (M.Msg == WM_LBUTTONUP && gDrag.active && gDrag.source == this) {
                QPoint g = QCursor::pos();
                TPoint sp = ClientToScreen({LoWordSigned(M.LParam), HiWordSigned(M.LParam)});
                (void)g;
                dragMouse(this, WM_LBUTTONUP, sp);
                return;
            }
            TMouseButton b = M.Msg <= WM_LBUTTONDBLCLK   ? mbLeft
                             : M.Msg <= WM_RBUTTONDBLCLK ? mbRight
                                                         : mbMiddle;
            bool down = M.Msg == WM_LBUTTONDOWN || M.Msg == WM_LBUTTONDBLCLK || M.Msg == WM_RBUTTONDOWN ||
                        M.Msg == WM_RBUTTONDBLCLK || M.Msg == WM_MBUTTONDOWN;
            bool dbl = M.Msg == WM_LBUTTONDBLCLK || M.Msg == WM_RBUTTONDBLCLK;
            std::shared_ptr<bool> alive = alive_;
            mouseMessage(M, b, down, dbl);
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
            int delta = int16_t(uint16_t((M.WParam >> 16) & 0xFFFF));
            TPoint pos{LoWordSigned(M.LParam), HiWordSigned(M.LParam)};
            if (DoMouseWheel(shift, delta, pos)) {
                M.Result = 1;
                return;
            }
            Dispatch(M);
            if (M.Result == 0 && parent_) M.Result = parent_->Perform(M.Msg, M.WParam, M.LParam);
            return;
        }
        case WM_CONTEXTMENU: {
            TPoint pos{LoWordSigned(M.LParam), HiWordSigned(M.LParam)};
            bool keyboard = M.LParam == -1;
            TPoint client = keyboard ? TPoint{-1, -1} : ScreenToClient(pos);
            bool handled = false;
            DoContextPopup(client, handled);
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
            if (M.Result == 0 && parent_) M.Result = parent_->Perform(M.Msg, M.WParam, M.LParam);
            return;
        }
        case WM_CANCELMODE:
            if (GetMouseCapture()) SetMouseCapture(false);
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
            TextChanged();
            Invalidate();
            Dispatch(M);
            return;
        case CM_PARENTFONTCHANGED:
            if (parentFont_ && parent_) {
                applyingParentFont_ = true;
                font_->Assign(parent_->font_);
                applyingParentFont_ = false;
            }
            return;
        case CM_PARENTCOLORCHANGED:
            if (parentColor_ && parent_) {
                color_ = parent_->color_;
                Perform(CM_COLORCHANGED, 0, 0);
                parentColor_ = true;
            }
            return;
        default: Dispatch(M); return;
    }
}

// ---- TWinControl ----------------------------------------------------------------------------

TWinControl::TWinControl(TComponent* AOwner) : TControl(AOwner) {}

TWinControl::~TWinControl()
{
    if (TCustomForm* f = GetParentForm(this)) f->DefocusControl(this, true);
    // Children go with their parent; the last first.
    while (!controls_.empty()) {
        TControl* c = controls_.back();
        RemoveControl(c);
        c->Free();
    }
    DestroyWnd();
    FreeWindowScrollBars(scrollBars_);
}

TRect TWinControl::GetClientRect() const { return ClientRectWithoutScrollBars(this, width_, height_); }

HWND TWinControl::GetHandle()
{
    HandleNeeded();
    return handle_;
}

QWidget* TWinControl::Widget()
{
    HandleNeeded();
    return widget_;
}

void TWinControl::HandleNeeded()
{
    if (widget_) return;
    if (parent_) parent_->HandleNeeded();
    if (!widget_) CreateWnd();
}

QWidget* TWinControl::CreateWidget(QWidget* Parent)
{
    auto* w = new QorWidget(this, Parent);
    return w;
}

void TWinControl::CreateWnd()
{
    WatchInputKind();
    QWidget* pw = parent_ && !floating_ ? parent_->Widget() : nullptr;
    ControlState |= csCreating;
    widget_ = CreateWidget(pw);
    if (pw && widget_->parentWidget() != pw) widget_->setParent(pw);
    // Tests and the accessibility tree find a control's widget by the component's name.
    widget_->setObjectName(QString::fromStdString(GetName()));
    handle_ = CreateWindowHandle(ClassName(), text_, [this](HWND, uint32_t m, WPARAM w, LPARAM l) -> LRESULT {
        return Perform(m, w, l);
    });
    controlTable()[handle_] = this;
    if (ownPaint_) {
        widget_->setAttribute(Qt::WA_OpaquePaintEvent);
        widget_->setMouseTracking(true);
    }
    if (!pw) UpdateWindowFlags();
    if (widget_->isWindow()) {
        // A window's Left and Top are its frame's, as BoundsChanged and WM_MOVE keep them:
        // placing the client area there would shift a stored place by the frame every time.
        widget_->resize(width_, height_);
        widget_->move(left_, top_);
    } else {
        widget_->setGeometry(left_, top_, width_, height_);
    }
    widget_->setEnabled(enabled_);
    widget_->setFocusPolicy(tabStop_ ? Qt::StrongFocus
                                     : (ownPaint_ ? Qt::ClickFocus : widget_->focusPolicy()));
    if (acceptFiles_) widget_->setAcceptDrops(true);
    applyWidgetFont();
    applyWidgetPalette();
    applyWidgetCursor();
    UpdateWidgetText();
    for (TControl* c : controls_)
        if (auto* w = dynamic_cast<TWinControl*>(c); w && !w->floating_) w->HandleNeeded();
    if (pw) widget_->setVisible(visible_);
    ControlState &= ~csCreating;
    ApplyWindowScrollBars(this);
    Realign();
}

void TWinControl::DestroyWnd()
{
    if (!widget_) return;
    ControlState |= csDestroyingHandle;
    for (TControl* c : controls_)
        if (auto* w = dynamic_cast<TWinControl*>(c)) w->DestroyWnd();
    if (gCapture == this) SetCaptureControl(nullptr);
    if (mouseControl_) mouseControl_ = nullptr;
    ForgetWindowScrollBarWidgets(scrollBars_);
    DestroyWindow(handle_);
    controlTable().erase(handle_);
    handle_ = 0;
    QWidget* w = widget_;
    widget_ = nullptr;
    auto* b = dynamic_cast<QorWidgetBase*>(w);
    if (b) b->control = nullptr;
    // Qt's signals of a widget that goes must not reach its control any more.
    w->blockSignals(true);
    for (QObject* o : w->findChildren<QObject*>()) o->blockSignals(true);
    if (b && b->dispatching > 0) {
        // Freed from inside its own handler: the widget goes once the event has returned.
        w->hide();
        w->setParent(nullptr);
        w->deleteLater();
    } else {
        delete w;
    }
    ControlState &= ~csDestroyingHandle;
}

void TWinControl::RecreateWnd()
{
    if (!widget_) return;
    bool wasVisible = widget_->isVisible();
    DestroyWnd();
    HandleNeeded();
    if (!parent_ && wasVisible) widget_->show();
}

void TWinControl::InsertControl(TControl* AControl)
{
    if (!AControl || AControl->parent_ == this) return;
    if (auto* w = dynamic_cast<TWinControl*>(AControl); w && w->ContainsControl(this))
        throw EInvalidOperation("A control cannot be its own parent's parent");
    controls_.push_back(AControl);
    AControl->parent_ = this;
    if (AControl->parentFont_) AControl->Perform(CM_PARENTFONTCHANGED, 0, 0);
    if (AControl->parentColor_) AControl->Perform(CM_PARENTCOLORCHANGED, 0, 0);
    if (auto* w = dynamic_cast<TWinControl*>(AControl); w && !w->floating_) {
        if (widget_) {
            if (w->widget_) {
                w->widget_->setParent(widget_);
                w->widget_->setGeometry(w->left_, w->top_, w->width_, w->height_);
                w->widget_->setVisible(w->visible_);
            } else {
                w->HandleNeeded();
            }
        } else if (w->widget_) {
            w->DestroyWnd();
        }
    }
    if (AControl->align_ != alNone) Realign();
    InvalidateRect(AControl->BoundsRect());
    Perform(CM_CONTROLCHANGE, WPARAM(AControl), 1);
}

void TWinControl::RemoveControl(TControl* AControl)
{
    auto it = std::find(controls_.begin(), controls_.end(), AControl);
    if (it == controls_.end()) return;
    if (TCustomForm* f = GetParentForm(this))
        if (auto* w = dynamic_cast<TWinControl*>(AControl)) f->DefocusControl(w, true);
    if (mouseControl_ == AControl) mouseControl_ = nullptr;
    Perform(CM_CONTROLCHANGE, WPARAM(AControl), 0);
    controls_.erase(std::find(controls_.begin(), controls_.end(), AControl));
    AControl->parent_ = nullptr;
    if (auto* w = dynamic_cast<TWinControl*>(AControl);
        w && w->widget_ && !w->floating_ && !(ComponentState() & csDestroying)) {
        // Out of the window tree: the widget is made again when the control gets a parent.
        w->DestroyWnd();
    }
    if (AControl->align_ != alNone) Realign();
    InvalidateRect(AControl->BoundsRect());
}

bool TWinControl::ContainsControl(TControl* Control) const
{
    while (Control && Control != this) Control = Control->parent_;
    return Control == this;
}

TControl* TWinControl::ControlAtPos(TPoint P, bool AllowDisabled, bool AllowWinControls) const
{
    for (auto it = controls_.rbegin(); it != controls_.rend(); ++it) {
        TControl* c = *it;
        if (!AllowWinControls && dynamic_cast<TWinControl*>(c)) continue;
        if (!c->visible_ || (!c->enabled_ && !AllowDisabled)) continue;
        if (PtInRect(c->BoundsRect(), P) &&
            c->Perform(CM_HITTEST, 0, MAKELPARAM(P.X - c->left_, P.Y - c->top_)))
            return c;
    }
    return nullptr;
}

void TWinControl::Broadcast(TMessage& Message)
{
    for (size_t i = 0; i < controls_.size(); ++i) {
        controls_[i]->WindowProc(Message);
        if (Message.Result != 0) return;
    }
}

void TWinControl::EnableAlign()
{
    if (alignDisabled_ > 0 && --alignDisabled_ == 0) Realign();
}

void TWinControl::Realign()
{
    if (alignDisabled_ > 0 || aligning_ > 0) return;
    ++aligning_;
    try {
        TRect r = GetClientRect();
        AlignControls(nullptr, r);
    } catch (...) {
        --aligning_;
        throw;
    }
    --aligning_;
}

void TWinControl::AlignControls(TControl* AControl, TRect& R)
{
    (void)AControl;
    for (TAlign a : {alTop, alBottom, alLeft, alRight, alClient}) {
        for (size_t i = 0; i < controls_.size(); ++i) {
            TControl* c = controls_[i];
            if (c->align_ != a || !c->visible_) continue;
            switch (a) {
                case alTop:
                    c->SetBounds(R.Left, R.Top, R.Width(), c->height_);
                    R.Top += c->height_;
                    break;
                case alBottom:
                    R.Bottom -= c->height_;
                    c->SetBounds(R.Left, R.Bottom, R.Width(), c->height_);
                    break;
                case alLeft:
                    c->SetBounds(R.Left, R.Top, c->width_, R.Height());
                    R.Left += c->width_;
                    break;
                case alRight:
                    R.Right -= c->width_;
                    c->SetBounds(R.Right, R.Top, c->width_, R.Height());
                    break;
                case alClient:
                    c->SetBounds(R.Left, R.Top, std::max(0, R.Width()), std::max(0, R.Height()));
                    break;
                default: break;
            }
        }
    }
}

void TWinControl::GetChildren(const TGetChildProc& Proc, TComponent* Root)
{
    for (TControl* c : controls_)
        if (c->GetOwnerComponent() == Root) Proc(c);
}

void TWinControl::SetTabStop(bool Value)
{
    if (Value == tabStop_) return;
    tabStop_ = Value;
    if (widget_)
        widget_->setFocusPolicy(Value ? Qt::StrongFocus : (ownPaint_ ? Qt::ClickFocus : Qt::NoFocus));
    Perform(CM_TABSTOPCHANGED, 0, 0);
}

int TWinControl::GetTabOrder() const
{
    if (!parent_) return -1;
    int n = 0;
    for (TControl* c : parent_->controls_) {
        if (c == this) return n;
        if (dynamic_cast<TWinControl*>(c)) ++n;
    }
    return -1;
}

void TWinControl::SetTabOrder(int Value)
{
    if (!parent_) return;
    auto& v = parent_->controls_;
    v.erase(std::find(v.begin(), v.end(), this));
    int n = 0;
    auto it = v.begin();
    for (; it != v.end(); ++it) {
        if (!dynamic_cast<TWinControl*>(*it)) continue;
        if (n++ == Value) break;
    }
    v.insert(it, this);
}

bool TWinControl::CanFocus() const
{
    const TControl* c = this;
    while (c) {
        if (!c->visible_ || !c->enabled_) return false;
        c = c->parent_;
    }
    return true;
}

bool TWinControl::Focused() const { return widget_ && widget_->hasFocus(); }

void TWinControl::SetFocus()
{
    HandleNeeded();
    if (!CanFocus()) throw EInvalidOperation("Cannot focus a disabled or invisible window");
    TCustomForm* f = GetParentForm(this);
    if (f && f != this) f->SetActiveControl(this);
    widget_->setFocus(Qt::OtherFocusReason);
}

void TWinControl::ShowFocusMarks()
{
    HandleNeeded();
    widget_->window()->setAttribute(Qt::WA_KeyboardFocusChange);
}

void TWinControl::GetTabOrderList(std::vector<TWinControl*>& List)
{
    for (TControl* c : controls_)
        if (auto* w = dynamic_cast<TWinControl*>(c)) {
            List.push_back(w);
            w->GetTabOrderList(List);
        }
}

TWinControl* TWinControl::FindNextControl(TWinControl* CurControl, bool GoForward, bool CheckTabStop,
                                          bool CheckParent)
{
    std::vector<TWinControl*> list;
    GetTabOrderList(list);
    if (list.empty()) return nullptr;
    int n = int(list.size());
    auto it = std::find(list.begin(), list.end(), CurControl);
    int start = it == list.end() ? (GoForward ? n - 1 : 0) : int(it - list.begin());
    for (int step = 1; step <= n; ++step) {
        int i = ((start + (GoForward ? step : -step)) % n + n) % n;
        TWinControl* c = list[size_t(i)];
        if (c == CurControl) continue;
        if (CheckTabStop && !c->tabStop_) continue;
        if (CheckParent && c->parent_ != this) continue;
        if (c->CanFocus()) return c;
    }
    return nullptr;
}

void TWinControl::SelectNext(TWinControl* CurControl, bool GoForward, bool CheckTabStop)
{
    if (TWinControl* c = FindNextControl(CurControl, GoForward, CheckTabStop, false)) c->SetFocus();
}

void TWinControl::Invalidate()
{
    if (widget_) widget_->update();
}

void TWinControl::InvalidateRect(const TRect& R)
{
    if (widget_ && !IsRectEmpty(R)) widget_->update(QRect(R.Left, R.Top, R.Width(), R.Height()));
}

void TWinControl::Update()
{
    if (widget_ && widget_->isVisible()) widget_->repaint();
}

void TWinControl::ScrollBy(int DX, int DY, const TRect* R)
{
    if (!widget_) return;
    if (R)
        widget_->scroll(DX, DY, QRect(R->Left, R->Top, R->Width(), R->Height()));
    else
        widget_->scroll(DX, DY);
}

void TWinControl::PaintControls(QPainter* Painter, const TRect& Clip)
{
    for (TControl* c : controls_) {
        auto* g = dynamic_cast<TGraphicControl*>(c);
        if (!g || !g->visible_) continue;
        TRect r;
        if (!IntersectRect(r, g->BoundsRect(), Clip)) continue;
        g->PaintOn(Painter);
    }
}

void TWinControl::DragAcceptFiles(bool Accept)
{
    acceptFiles_ = Accept;
    if (widget_) widget_->setAcceptDrops(Accept);
}

void TWinControl::SetBounds(int ALeft, int ATop, int AWidth, int AHeight)
{
    TControl::SetBounds(ALeft, ATop, AWidth, AHeight);
}

void TWinControl::BoundsChanged()
{
    if (widget_) {
        QRect g(left_, top_, width_, height_);
        if (widget_->isWindow()) {
            if (widget_->size() != g.size()) widget_->resize(g.size());
            if (widget_->pos() != g.topLeft()) widget_->move(g.topLeft());
        } else if (widget_->geometry() != g) {
            widget_->setGeometry(g);
        }
        LayoutWindowScrollBars(this);
    }
    Realign();
}

void TWinControl::SetVisible(bool Value)
{
    if (Value == visible_) return;
    TControl::SetVisible(Value);
    if (floating_) {
        if (Value)
            ShowWithoutActivation(this);
        else if (widget_)
            widget_->hide();
        return;
    }
    if (widget_ && (parent_ || !Value))
        widget_->setVisible(Value);
    else if (!parent_ && Value) {
        HandleNeeded();
        widget_->show();
    }
}

void TWinControl::SetEnabled(bool Value)
{
    TControl::SetEnabled(Value);
    if (widget_) widget_->setEnabled(Value);
}

void TWinControl::applyWidgetFont()
{
    if (widget_) widget_->setFont(font_->GetQFont());
}

void TWinControl::applyWidgetPalette()
{
    if (!widget_) return;
    QPalette p = widget_->palette();
    QColor c = ToQColor(color_);
    p.setColor(QPalette::Window, c);
    if (!ownPaint_) p.setColor(QPalette::Base, c);
    // The text colour is the enabled control's: a disabled one keeps the style's grey, or it
    // would look as usable as the rest.
    const QColor text = ToQColor(font_->GetColor());
    for (QPalette::ColorGroup g : {QPalette::Active, QPalette::Inactive}) {
        p.setColor(g, QPalette::WindowText, text);
        p.setColor(g, QPalette::Text, text);
    }
    widget_->setPalette(p);
}

void TWinControl::applyWidgetCursor()
{
    if (widget_) widget_->setCursor(CursorOf(cursor_));
}

void TWinControl::DoEnter()
{
    if (OnEnter) OnEnter(this);
}

void TWinControl::DoExit()
{
    if (OnExit) OnExit(this);
}

void TWinControl::KeyDown(uint16_t& Key, TShiftState Shift)
{
    if (OnKeyDown) OnKeyDown(this, Key, Shift);
}

void TWinControl::KeyUp(uint16_t& Key, TShiftState Shift)
{
    if (OnKeyUp) OnKeyUp(this, Key, Shift);
}

void TWinControl::KeyPress(char32_t& Key)
{
    if (OnKeyPress) OnKeyPress(this, Key);
}

bool TWinControl::DoKeyDown(TMessage& M)
{
    TShiftState shift = KeyDataToShiftState(M.LParam);
    TCustomForm* f = GetParentForm(this);
    if (f && f != this && f->KeyPreview && static_cast<TWinControl*>(f)->DoKeyDown(M)) return true;
    uint16_t key = uint16_t(M.WParam);
    KeyDown(key, shift);
    M.WParam = key;
    return key == 0;
}

bool TWinControl::DoKeyUp(TMessage& M)
{
    TShiftState shift = KeyDataToShiftState(M.LParam);
    TCustomForm* f = GetParentForm(this);
    if (f && f != this && f->KeyPreview && static_cast<TWinControl*>(f)->DoKeyUp(M)) return true;
    uint16_t key = uint16_t(M.WParam);
    KeyUp(key, shift);
    M.WParam = key;
    return key == 0;
}

bool TWinControl::DoKeyPress(TMessage& M)
{
    TCustomForm* f = GetParentForm(this);
    if (f && f != this && f->KeyPreview && static_cast<TWinControl*>(f)->DoKeyPress(M)) return true;
    char32_t c = char32_t(M.WParam);
    KeyPress(c);
    M.WParam = c;
    return c == 0;
}

// Whether the key is a menu shortcut: the control's popup menus up the parent chain, the
// form's menu and handler, then the application's.
static bool isMenuKey(TWinControl* c, uint16_t key, TShiftState shift)
{
    for (TControl* p = c; p; p = p->GetParent())
        if (TPopupMenu* m = p->GetPopupMenu(); m && m->IsShortCut(key, shift)) return true;
    TCustomForm* f = GetParentForm(c);
    if (f && !f->BlockedByModal() && f->IsShortCut(key, shift)) return true;
    if (Application) {
        // Application-wide shortcut handlers (toolbars that process shortcuts) come next.
        TMessage appKey{CM_APPKEYDOWN, key, (shift & ssAlt) ? LPARAM(1) << 29 : 0, 0};
        if (Application->DispatchToHooks(appKey)) return true;
        TCustomForm* main = Application->MainForm();
        if (main && main != f && !main->BlockedByModal() && main->IsShortCut(key, shift)) return true;
    }
    return false;
}

void TWinControl::WndProc(TMessage& M)
{
    switch (M.Msg) {
        case WM_PAINT: PaintHandler(M); return;
        case WM_ERASEBKGND:
            if (ownPaint_ && !(ControlStyle & csOpaque) && M.WParam) {
                auto* p = reinterpret_cast<QPainter*>(M.WParam);
                p->fillRect(QRect(0, 0, width_, height_), ToQColor(color_));
            }
            M.Result = 1;
            return;
        case WM_SIZE: {
            int w = LoWordSigned(M.LParam) & 0xFFFF, h = HiWordSigned(M.LParam) & 0xFFFF;
            if (widget_) {
                w = widget_->width();
                h = widget_->height();
            }
            if (w != width_ || h != height_) {
                width_ = w;
                height_ = h;
                LayoutWindowScrollBars(this);
                Realign();
                Resize();
            }
            Dispatch(M);
            return;
        }
        case WM_MOVE:
            if (widget_ && widget_->isWindow()) {
                left_ = widget_->x();
                top_ = widget_->y();
            }
            Dispatch(M);
            return;
        case WM_SETFOCUS:
            if (TCustomForm* f = GetParentForm(this)) {
                if (f != this) f->FocusedControlChanged(this);
            }
            Dispatch(M);
            return;
        case WM_KEYDOWN:
        case WM_SYSKEYDOWN:
            if (DoKeyDown(M)) return;
            Dispatch(M);
            return;
        case WM_KEYUP:
        case WM_SYSKEYUP:
            if (DoKeyUp(M)) return;
            Dispatch(M);
            return;
        case WM_CHAR:
        case WM_SYSCHAR:
            if (DoKeyPress(M)) return;
            Dispatch(M);
            return;
        case CN_KEYDOWN:
        case CN_SYSKEYDOWN: {
            if (IsDesigning()) return;
            uint16_t key = uint16_t(M.WParam);
            TShiftState shift = KeyDataToShiftState(M.LParam);
            if (isMenuKey(this, key, shift)) {
                M.Result = 1;
                return;
            }
            uint32_t mask = 0;
            switch (key) {
                case VK_TAB: mask = DLGC_WANTTAB; break;
                case VK_LEFT:
                case VK_RIGHT:
                case VK_UP:
                case VK_DOWN: mask = DLGC_WANTARROWS; break;
                case VK_RETURN:
                case VK_ESCAPE:
                case VK_CANCEL: mask = DLGC_WANTALLKEYS; break;
                // Ctrl+PageUp/PageDown change the page of a tabbed dialog, as Ctrl+Tab does.
                case VK_PRIOR:
                case VK_NEXT:
                    if ((shift & ssCtrl) && !(shift & ssAlt)) mask = DLGC_WANTALLKEYS;
                    break;
                default: break;
            }
            if (mask && Perform(CM_WANTSPECIALKEY, key, M.LParam) == 0 &&
                (Perform(WM_GETDLGCODE, 0, 0) & mask) == 0) {
                TCustomForm* f = GetParentForm(this);
                if (f && f->Perform(CM_DIALOGKEY, key, M.LParam) != 0) {
                    M.Result = 1;
                    return;
                }
            }
            // Alt with a letter or digit is first the accelerator of a control on the form (a
            // label moves the focus to its field, a button is pressed); the key then types
            // nothing. On a button, which takes no characters, the letter alone is one: a
            // question's answers take their underlined letters.
            const bool onButton = M.Msg == CN_KEYDOWN && !(shift & (ssCtrl | ssAlt)) &&
                                  (Perform(WM_GETDLGCODE, 0, 0) & (DLGC_BUTTON | DLGC_RADIOBUTTON)) != 0;
            if ((M.Msg == CN_SYSKEYDOWN || onButton) && !(shift & ssCtrl) &&
                ((key >= 'A' && key <= 'Z') || (key >= '0' && key <= '9'))) {
                TCustomForm* f = GetParentForm(this);
                if (f && f->Perform(CM_DIALOGCHAR, key, M.LParam) != 0) {
                    M.Result = 1;
                    return;
                }
            }
            Dispatch(M);
            return;
        }
        case CM_DIALOGKEY:
        case CM_DIALOGCHAR: Broadcast(M); return;
        case CM_ENTER: DoEnter(); return;
        case CM_EXIT: DoExit(); return;
        case WM_SETCURSOR: {
            TCursor cur = Screen->GetCursor();
            if (cur == crDefault && mouseControl_) cur = mouseControl_->GetCursor();
            if (cur == crDefault) cur = cursor_;
            if (widget_) widget_->setCursor(CursorOf(cur));
            M.Result = 1;
            return;
        }
        case CM_FONTCHANGED: {
            applyWidgetFont();
            applyWidgetPalette();
            TMessage pm;
            pm.Msg = CM_PARENTFONTCHANGED;
            for (size_t i = 0; i < controls_.size(); ++i) controls_[i]->WindowProc(pm);
            TControl::WndProc(M);
            return;
        }
        case CM_COLORCHANGED: {
            applyWidgetPalette();
            TMessage pm;
            pm.Msg = CM_PARENTCOLORCHANGED;
            for (size_t i = 0; i < controls_.size(); ++i) controls_[i]->WindowProc(pm);
            TControl::WndProc(M);
            return;
        }
        case CM_CURSORCHANGED: applyWidgetCursor(); return;
        case CM_TEXTCHANGED:
            if (handle_) SetWindowText(handle_, text_);
            UpdateWidgetText();
            TControl::WndProc(M);
            return;
        case CM_MOUSELEAVE:
            if (mouseControl_) {
                TControl* c = mouseControl_;
                mouseControl_ = nullptr;
                c->Perform(CM_MOUSELEAVE, 0, 0);
            }
            TControl::WndProc(M);
            return;
        default: TControl::WndProc(M); return;
    }
}

void TWinControl::PaintHandler(TMessage& M)
{
    auto* b = dynamic_cast<QorWidgetBase*>(widget_);
    QPainter* p = b ? b->painter : nullptr;
    if (!ownPaint_ || !p) {
        Dispatch(M);
        return;
    }
    Perform(WM_ERASEBKGND, WPARAM(p), 0);
    PaintWindow(p);
    QRect clip = p->clipBoundingRect().toAlignedRect();
    if (clip.isEmpty()) clip = QRect(0, 0, width_, height_);
    PaintControls(p, Bounds(clip.x(), clip.y(), clip.width(), clip.height()));
}

void TWinControl::PaintWindow(QPainter* Painter) { (void)Painter; }

void TWinControl::DefaultHandler(TMessage& M)
{
    // Shift+F10 that the control leaves alone asks for its menu at the keyboard's place, as
    // the menu key does.
    if ((M.Msg == WM_KEYDOWN || M.Msg == WM_SYSKEYDOWN) && M.WParam == VK_F10 &&
        (KeyDataToShiftState(M.LParam) & (ssShift | ssAlt | ssCtrl)) == ssShift) {
        Perform(WM_CONTEXTMENU, WPARAM(GetHandle()), LPARAM(-1));
        return;
    }
    if (auto* b = dynamic_cast<QorWidgetBase*>(widget_); b && b->dispatching > 0 && M.Msg == b->currentMsg)
        b->defaultReached = true;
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
        RemoveControl(c);
        c->Free();
    }
    DestroyWnd();
    delete canvas_;
    canvas_ = nullptr;
}

void TCustomControl::PaintWindow(QPainter* Painter)
{
    if (!canvas_) return;
    canvas_->GetFont()->Assign(font_);
    canvas_->BeginPaint(Painter);
    try {
        Paint();
    } catch (...) {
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
    Painter->translate(left_, top_);
    Painter->setClipRect(QRect(0, 0, width_, height_), Qt::IntersectClip);
    canvas_->GetFont()->Assign(font_);
    canvas_->BeginPaint(Painter);
    try {
        Paint();
    } catch (...) {
        canvas_->EndPaint();
        Painter->restore();
        throw;
    }
    canvas_->EndPaint();
    Painter->restore();
}
