// TWinControl: the windowed control: its widget and handle, its children and their alignment,
// the tab order and focus, painting and its window procedure. Its keys are in
// wincontrol_keys.cpp.
#include "platform/visual/controls.h"

#include "platform/visual/extctrls.h"
#include "platform/visual/forms.h"
#include "platform/visual/heldkeys.h"
#include "platform/visual/owners.h"
#include "platform/visual/qorwidget.h"
#include "platform/visual/scrollbars.h"

#include <QApplication>
#include <QPainter>

#include <algorithm>
#include <unordered_map>

void LayoutWindowScrollBars(TWinControl* c);
void ApplyWindowScrollBars(TWinControl* c);
void FreeWindowScrollBars(TWindowScrollBars*& s);
void ForgetWindowScrollBarWidgets(TWindowScrollBars* s);
TRect ClientRectWithoutScrollBars(const TWinControl* c, int w, int h);

QOR_IMPLEMENT_CLASS(TWinControl, TControl, "Controls") {}

namespace {

// The table is allocated once and never deleted, so it outlives static objects: a control
// destroyed while the program exits can still look up and erase its entry.
std::unordered_map<HWND, TWinControl*>& controlTable()
{
    static auto* t = new std::unordered_map<HWND, TWinControl*>;
    return *t;
}

// A control that shows its hint has it as the window system's tooltip, which appears after the
// pointer rests on it (the short form: the text before a '|'). Set when the widget is made and
// when ShowHint changes, so a hint is given before ShowHint is turned on.
void showHintOn(const TControl* Control, QWidget* Widget)
{
    if (!Widget) return;
    const std::string& hint = Control->GetHint();
    const bool show = Control->GetShowHint() && !hint.empty();
    // A hint "Save|Saves the file" gives the tooltip "Save". Without a '|', find returns npos and
    // substr takes the whole hint. Turning ShowHint off sets an empty text, which removes the
    // tooltip.
    Widget->setToolTip(show ? QString::fromStdString(hint.substr(0, hint.find('|'))) : QString());
}

}  // namespace

// A handle is known from CreateWnd until DestroyWnd erases it; null means that no control has it
// now.
TWinControl* FindControl(HWND Handle)
{
    auto& t = controlTable();
    auto it = t.find(Handle);
    return it == t.end() ? nullptr : it->second;
}

// ---- TWinControl ----------------------------------------------------------------------------

TWinControl::TWinControl(TComponent* AOwner) : TControl(AOwner) {}

TWinControl::~TWinControl()
{
    // The form lets go of the focus first, while this control's children and widget still exist.
    if (TCustomForm* f = GetParentForm(this)) f->DefocusControl(this, true);
    // Children go with their parent; the last first.
    while (!controls_.empty()) {
        TControl* c = controls_.back();
        // Taking the child out of the list before freeing it is what ends the loop, and the
        // child's destructor then runs with no parent to go back to.
        RemoveControl(c);
        c->Free();
    }
    // The widget goes before the scroll bar record, because DestroyWnd still passes scrollBars_
    // on.
    DestroyWnd();
    FreeWindowScrollBars(scrollBars_);
}

TRect TWinControl::GetClientRect() const { return ClientRectWithoutScrollBars(this, width_, height_); }

HWND TWinControl::GetHandle()
{
    // Asking for the handle is enough to create the widget, and those of the parents above it.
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
    // Tested again because the parent's CreateWnd creates its children's widgets too, so this
    // control may have got its own during the call above. Without the test it would be made twice.
    if (!widget_) CreateWnd();
}

QWidget* TWinControl::CreateWidget(QWidget* Parent)
{
    auto* w = new QorWidget(this, Parent);
    return w;
}

// Makes the widget and then copies the control's stored state into it: bounds, enabling, focus
// policy, font, colours, cursor, hint and text. Setters called before there was a widget only
// stored their value, so a property that lives in the widget has to be applied here as well.
// Children follow once this widget is set up, and alignment comes last.
void TWinControl::CreateWnd()
{
    WatchInputKind();
    WatchHeldKeys();
    // Without a parent, or when floating, the control gets a top-level widget. A parent that is in
    // the middle of its own CreateWnd has already set widget_, so asking for its widget here
    // returns at once instead of creating it again.
    QWidget* pw = parent_ && !floating_ ? parent_->Widget() : nullptr;
    ControlState |= csCreating;
    widget_ = CreateWidget(pw);
    // CreateWidget may return a widget made with another parent, so the parent is enforced here.
    if (pw && widget_->parentWidget() != pw) widget_->setParent(pw);
    // Tests and the accessibility tree find a control's widget by the component's name.
    widget_->setObjectName(QString::fromStdString(GetName()));
    // The window procedure holds a plain pointer to this control, so DestroyWnd must destroy the
    // window before the control's memory goes. Messages for the handle arrive in Perform like
    // those sent directly.
    handle_ = CreateWindowHandle(ClassName(), text_, [this](HWND, uint32_t m, WPARAM w, LPARAM l) -> LRESULT {
        return Perform(m, w, l);
    });
    controlTable()[handle_] = this;
    // Qt does not clear the background of an opaque-paint widget; the WM_ERASEBKGND case fills it
    // instead. Mouse tracking delivers moves while no button is down.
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
    // A tab stop takes the focus by Tab and by click, and a control that paints itself by click
    // only. Other widgets keep the policy they were made with.
    widget_->setFocusPolicy(tabStop_ ? Qt::StrongFocus
                                     : (ownPaint_ ? Qt::ClickFocus : widget_->focusPolicy()));
    if (acceptFiles_) widget_->setAcceptDrops(true);
    applyWidgetFont();
    applyWidgetPalette();
    applyWidgetCursor();
    showHintOn(this, widget_);
    UpdateWidgetText();
    // Floating children are top-level widgets of their own and are not created along with this
    // one.
    for (TControl* c : controls_)
        if (auto* w = dynamic_cast<TWinControl*>(c); w && !w->floating_) w->HandleNeeded();
    // A top-level widget stays hidden here; SetVisible or RecreateWnd shows it.
    if (pw) widget_->setVisible(visible_);
    ControlState &= ~csCreating;
    ApplyWindowScrollBars(this);
    // By now the children's widgets exist, so the bounds they are given reach the screen too.
    Realign();
}

// Undoes CreateWnd but keeps the control and its fields, so that HandleNeeded can build the widget
// again later. Does nothing when there is no widget.
void TWinControl::DestroyWnd()
{
    if (!widget_) return;
    ControlState |= csDestroyingHandle;
    // Children go first: Qt deletes child widgets along with their parent, which would leave the
    // children's widget_ pointing at freed memory.
    for (TControl* c : controls_)
        if (auto* w = dynamic_cast<TWinControl*>(c)) w->DestroyWnd();
    if (GetCaptureControl() == this) SetCaptureControl(nullptr);
    if (mouseControl_) mouseControl_ = nullptr;
    // The record itself stays until the destructor, so ApplyWindowScrollBars has it again when the
    // widget is recreated.
    ForgetWindowScrollBarWidgets(scrollBars_);
    DestroyWindow(handle_);
    controlTable().erase(handle_);
    handle_ = 0;
    QWidget* w = widget_;
    // Cleared before the deletion, so code that runs while the widget goes finds no widget and
    // leaves it alone.
    widget_ = nullptr;
    auto* b = dynamic_cast<QorWidgetBase*>(w);
    if (b) b->control = nullptr;
    // Qt's signals of a widget that goes must not reach its control any more.
    w->blockSignals(true);
    for (QObject* o : w->findChildren<QObject*>()) o->blockSignals(true);
    if (b && b->dispatching > 0) {
        // Freed from inside its own handler: the widget goes once the event has returned.
        w->hide();
        // Detached from its parent, or deleting the parent widget would delete this one while its
        // event is still running.
        w->setParent(nullptr);
        w->deleteLater();
    } else {
        delete w;
    }
    ControlState &= ~csDestroyingHandle;
}

// Rebuilds the widget from the stored fields, together with the widgets below it, since DestroyWnd
// and CreateWnd both go through the children. Handles and widget pointers kept from before are no
// longer valid.
void TWinControl::RecreateWnd()
{
    if (!widget_) return;
    bool wasVisible = widget_->isVisible();
    DestroyWnd();
    HandleNeeded();
    // CreateWnd sets the visibility only of widgets with a parent, so a top-level one that was
    // showing has to be shown again.
    if (!parent_ && wasVisible) widget_->show();
}

void TWinControl::InsertControl(TControl* AControl)
{
    if (!AControl || AControl->parent_ == this) return;
    // ContainsControl counts the control itself, so inserting a control into itself is refused as
    // well as a longer cycle. The check comes before any change to the list.
    if (auto* w = dynamic_cast<TWinControl*>(AControl); w && w->ContainsControl(this))
        throw EInvalidOperation("A control cannot be its own parent's parent");
    controls_.push_back(AControl);
    AControl->parent_ = this;
    // The parent's font and colour are passed on before the widget is created below, so a new
    // widget starts out with them.
    if (AControl->parentFont_) AControl->Perform(CM_PARENTFONTCHANGED, 0, 0);
    if (AControl->parentColor_) AControl->Perform(CM_PARENTCOLORCHANGED, 0, 0);
    if (auto* w = dynamic_cast<TWinControl*>(AControl); w && !w->floating_) {
        if (widget_) {
            if (w->widget_) {
                // Qt hides a widget when its parent changes, so its visibility is set again after
                // the move.
                w->widget_->setParent(widget_);
                w->widget_->setGeometry(w->left_, w->top_, w->width_, w->height_);
                w->widget_->setVisible(w->visible_);
            } else {
                w->HandleNeeded();
            }
        } else if (w->widget_) {
            // This control has no widget to hold the child's, so the child's is dropped; CreateWnd
            // makes a new one along with this control's.
            w->DestroyWnd();
        }
    }
    if (AControl->align_ != alNone) Realign();
    InvalidateRect(AControl->BoundsRect());
    // The last argument is 1 for a control that was added; RemoveControl sends 0 while the control
    // is still in the list.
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
    // Searched for again because the defocusing and the notification above can run handlers that
    // change controls_, after which the first iterator may no longer be valid.
    controls_.erase(std::find(controls_.begin(), controls_.end(), AControl));
    AControl->parent_ = nullptr;
    // When this control is itself being destroyed, the child's widget is left to the child's own
    // destructor.
    if (auto* w = dynamic_cast<TWinControl*>(AControl);
        w && w->widget_ && !w->floating_ && !(ComponentState() & csDestroying)) {
        // Out of the window tree: the widget is made again when the control gets a parent.
        w->DestroyWnd();
    }
    // The remaining aligned controls take up the room that was freed.
    if (AControl->align_ != alNone) Realign();
    InvalidateRect(AControl->BoundsRect());
}

// Walks up the parents. A control contains itself, and null gives false.
bool TWinControl::ContainsControl(TControl* Control) const
{
    while (Control && Control != this) Control = Control->parent_;
    return Control == this;
}

TControl* TWinControl::ControlAtPos(TPoint P, bool AllowDisabled, bool AllowWinControls) const
{
    // Searched from the last child to the first, because PaintControls draws in list order and the
    // last one is on top.
    for (auto it = controls_.rbegin(); it != controls_.rend(); ++it) {
        TControl* c = *it;
        if (!AllowWinControls && dynamic_cast<TWinControl*>(c)) continue;
        if (!c->visible_ || (!c->enabled_ && !AllowDisabled)) continue;
        // P is in this control's coordinates and the hit test gets the child's own: for P (30, 25)
        // and a child at (20, 10) it is asked about (10, 15). A zero answer lets the search go on
        // to the controls beneath.
        if (PtInRect(c->BoundsRect(), P) &&
            c->Perform(CM_HITTEST, 0, MAKELPARAM(P.X - c->left_, P.Y - c->top_)))
            return c;
    }
    return nullptr;
}

// Offers the message to the children in turn until one sets a non-zero Result. The loop goes by
// index and rereads the size, since a handler may add or remove children, which would invalidate
// an iterator.
void TWinControl::Broadcast(TMessage& Message)
{
    for (size_t i = 0; i < controls_.size(); ++i) {
        controls_[i]->WindowProc(Message);
        if (Message.Result != 0) return;
    }
}

void TWinControl::EnableAlign()
{
    // Only the call that brings the count back to zero realigns; a call beyond that does nothing.
    if (alignDisabled_ > 0 && --alignDisabled_ == 0) Realign();
}

void TWinControl::Realign()
{
    // Placing children can lead back here; such nested calls are dropped while a pass is running.
    if (alignDisabled_ > 0 || aligning_ > 0) return;
    ++aligning_;
    try {
        TRect r = GetClientRect();
        AlignControls(nullptr, r);
    } catch (...) {
        // The count must be restored when a child's handler throws, or no later Realign would do
        // anything.
        --aligning_;
        throw;
    }
    --aligning_;
}

// Each placed control cuts its strip off R, and the next gets what is left, so tops and bottoms
// take the full width before the sides share the rest. In a 200 by 100 area, a top of height 20
// gets (0, 0, 200, 20), a left of width 50 gets (0, 20, 50, 80) and the client control gets (50,
// 20, 150, 80). Controls with the same alignment are placed in list order, the first one
// outermost. Hidden ones take no room.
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
                    // The height is read after SetBounds, so R shrinks by the height the control
                    // really has then.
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
                    // R can end up with a negative size when the strips need more than the area
                    // has; the client control then gets zero.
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

// The tab order is not stored: it is the position among the parent's windowed children, and
// graphic ones are skipped. With a label, an edit and a button in the list, where the label is
// graphic, the button's is 1. Without a parent it is -1.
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
    // Taken out first, so that Value counts among the others: moving A to 1 in A, B, C leaves B,
    // C, stops at C and gives B, A, C. A negative or too large Value runs to the end and puts the
    // control last. The same list decides the order of alignment and of hit testing, so these
    // change too.
    v.erase(std::find(v.begin(), v.end(), this));
    int n = 0;
    auto it = v.begin();
    for (; it != v.end(); ++it) {
        if (!dynamic_cast<TWinControl*>(*it)) continue;
        if (n++ == Value) break;
    }
    v.insert(it, this);
}

// One hidden or disabled parent anywhere above is enough to refuse the focus.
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
    // The form learns its active control before the widget receives the focus; a form that focuses
    // itself has nothing to tell.
    if (f && f != this) f->SetActiveControl(this);
    widget_->setFocus(Qt::OtherFocusReason);
}

void TWinControl::ShowFocusMarks()
{
    HandleNeeded();
    // Qt's styles look at this attribute of the window when they decide whether to draw focus
    // marks; it is normally set when the focus moves by the keyboard.
    widget_->window()->setAttribute(Qt::WA_KeyboardFocusChange);
}

// Appends all windowed descendants, each followed directly by its own children. Nothing is
// filtered here; FindNextControl does that.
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
    // An unknown or null CurControl starts just outside the list: forward from n - 1, so that the
    // first step lands on 0, and backward from 0, so that it lands on n - 1.
    int start = it == list.end() ? (GoForward ? n - 1 : 0) : int(it - list.begin());
    for (int step = 1; step <= n; ++step) {
        // The second "+ n" is needed because % keeps the sign in C++: with n = 3, one step back
        // from 0 gives -1, and then 2.
        int i = ((start + (GoForward ? step : -step)) % n + n) % n;
        TWinControl* c = list[size_t(i)];
        // The last step comes round to the start. CurControl is never returned, so null means that
        // no other control qualifies.
        if (c == CurControl) continue;
        if (CheckTabStop && !c->StopsTab()) continue;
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
    // Paints at once, whereas Invalidate only asks for a paint on a later turn of the event loop.
    if (widget_ && widget_->isVisible()) widget_->repaint();
}

void TWinControl::ScrollBy(int DX, int DY, const TRect* R)
{
    if (!widget_) return;
    // With a rectangle Qt moves only the pixels inside it; without one it moves the child widgets
    // as well.
    if (R)
        widget_->scroll(DX, DY, QRect(R->Left, R->Top, R->Width(), R->Height()));
    else
        widget_->scroll(DX, DY);
}

void TWinControl::PaintControls(QPainter* Painter, const TRect& Clip)
{
    for (TControl* c : controls_) {
        auto* g = dynamic_cast<TGraphicControl*>(c);
        // Windowed children are left out because Qt paints their widgets by themselves.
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
            // For a top-level widget, size() leaves the frame out while pos() includes it, so size
            // and position are compared and set separately.
            const bool resized = widget_->size() != g.size();
            if (resized) widget_->resize(g.size());
            if (widget_->pos() != g.topLeft()) MoveFrame(widget_, g.topLeft());
            if (resized) PlaceFrameAgain(widget_, g.topLeft());
        } else if (widget_->geometry() != g) {
            widget_->setGeometry(g);
        }
        LayoutWindowScrollBars(this);
    }
    // Done without a widget too, so the children's bounds are already right when the widgets are
    // made.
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
    // A control with a parent but no widget only keeps the flag, which CreateWnd applies. One
    // without a parent is a window, and showing it creates the widget.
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
    // Base is the background of Qt's entry fields and lists, which do not use Window for it.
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

void TWinControl::WndProc(TMessage& M)
{
    switch (M.Msg) {
        case WM_PAINT: PaintHandler(M); return;
        case WM_ERASEBKGND:
            // WParam carries the painter that PaintHandler passes; without one nothing is filled.
            // An opaque control is left to cover its whole area itself.
            if (ownPaint_ && !(ControlStyle & csOpaque) && M.WParam) {
                auto* p = reinterpret_cast<QPainter*>(M.WParam);
                p->fillRect(QRect(0, 0, width_, height_), ToQColor(color_));
            }
            M.Result = 1;
            return;
        case WM_SIZE: {
            int w = LoWordSigned(M.LParam) & 0xFFFF, h = HiWordSigned(M.LParam) & 0xFFFF;
            // The widget's real size takes precedence over the one in the message, which may be
            // out of date by the time it arrives.
            if (widget_) {
                w = widget_->width();
                h = widget_->height();
            }
            // After BoundsChanged the fields already match, so the message that follows does not
            // align the children a second time.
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
            // Only a window reads its position back; a child's Left and Top stay as they were set.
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
            // A true result means the key is used up, and Dispatch does not see it.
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
        case CN_SYSKEYDOWN: CNKeyDown(M); return;
        case CM_DIALOGKEY:
        // A windowed child that has no answer of its own passes the message on to its children in
        // the same way, so it goes down the tree until one answers.
        case CM_DIALOGCHAR: Broadcast(M); return;
        case CM_ENTER: DoEnter(); return;
        case CM_EXIT: DoExit(); return;
        case WM_SETCURSOR: {
            // The screen's cursor wins over that of the child under the mouse, and that one over
            // this control's own; crDefault means no choice at each level.
            TCursor cur = Screen->GetCursor();
            if (cur == crDefault && mouseControl_) cur = mouseControl_->GetCursor();
            if (cur == crDefault) cur = cursor_;
            if (widget_) widget_->setCursor(CursorOf(cur));
            M.Result = 1;
            return;
        }
        case CM_FONTCHANGED: {
            applyWidgetFont();
            // The palette is set again because the text colour comes from the font.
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
        case CM_SHOWHINTCHANGED: showHintOn(this, widget_); return;
        case CM_TEXTCHANGED:
            if (handle_) SetWindowText(handle_, text_);
            UpdateWidgetText();
            TControl::WndProc(M);
            return;
        case CM_MOUSELEAVE:
            if (mouseControl_) {
                TControl* c = mouseControl_;
                // Cleared before the child is told, so a handler that leads back here does not
                // send the message twice.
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
    // Widgets that draw themselves, and calls outside a paint event, have no painter to offer and
    // go to the ordinary handlers.
    if (!ownPaint_ || !p) {
        Dispatch(M);
        return;
    }
    // The order makes the layers: background, then the control's own drawing, then the graphic
    // children on top.
    Perform(WM_ERASEBKGND, WPARAM(p), 0);
    PaintWindow(p);
    QRect clip = p->clipBoundingRect().toAlignedRect();
    // Qt returns an empty rectangle when the painter has no clip, which here means the whole
    // control.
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
    // Tells the widget that the control left the current event's message unhandled. The comparison
    // with currentMsg keeps other messages, performed from inside a handler, from setting the
    // flag.
    if (auto* b = dynamic_cast<QorWidgetBase*>(widget_); b && b->dispatching > 0 && M.Msg == b->currentMsg)
        b->defaultReached = true;
}
