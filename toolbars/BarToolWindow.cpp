// The floating window parent and the plain dockable tool window.
#include "toolbars/BarToolWindow.h"

#include "platform/visual/qorwidget.h"

#include <QApplication>
#include <QPainter>
#include <QWidget>
#include <QWindow>

#include <algorithm>
#include <cstdio>
#include <vector>

// Shows a dockable window floating outside any dock: a frameless top-level form carries it as a
// child and draws the border, caption and close button itself. Setup has to come first, because
// most methods do little or nothing while window_ is null. Sizes start from the carried window:
// its base size plus its floating non-client area gives the form's bounds, and ClientOffset tells
// where the child lies inside them. Mouse messages go through NCHitTest, and the part hit decides
// whether the carried window is moved, sized or closed. The plain tool window keeps its size
// without frame in barSize_, from which docking, floating and the stored position data all work.
QOR_IMPLEMENT_CLASS(TBarFloatingWindowParent, TCustomForm, "Bardock") {}
QOR_IMPLEMENT_CLASS(TBarToolWindow, TBarCustomDockableWindow, "Bartoolwindow") {}

// ---- the floating window parent -------------------------------------------------------------

namespace {

// The modal windows shown now, each after the one it was opened from and the one that has the
// keyboard last: raised in this order, they keep their stacking among themselves.
std::vector<QWidget*> modalWindows()
{
    std::vector<QWidget*> shown;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible() && w->isModal()) shown.push_back(w);
    // Counts the modal windows among W's ancestors: a dialog opened from an ordinary form gets 0
    // and a box opened from that dialog gets 1, so the box is raised later and ends up above it.
    auto openedFrom = [](QWidget* W) {
        int depth = 0;
        for (QWidget* p = W->parentWidget(); p; p = p->parentWidget())
            if (p->isWindow() && p->isModal()) ++depth;
        return depth;
    };
    const QWidget* active = QApplication::activeModalWidget();
    // The active modal window sorts last whatever its depth. Windows of equal depth keep the order
    // in which Qt lists them, since the sort is stable.
    std::stable_sort(shown.begin(), shown.end(), [&](QWidget* A, QWidget* B) {
        if ((A == active) != (B == active)) return B == active;
        return openedFrom(A) < openedFrom(B);
    });
    return shown;
}

}  // namespace

TBarFloatingWindowParent::TBarFloatingWindowParent(TComponent* AOwner) : TCustomForm(AOwner)
{
    borderStyle_ = bsToolWindow;
    // Stays hidden until ShowNoActivate, so that Setup can size it before it is seen.
    visible_ = false;
    SetShowHint(true);
    SetColor(clBtnFace);
}

TBarFloatingWindowParent::~TBarFloatingWindowParent()
{
    // Set before anything else: while it is set, WM_MOVE no longer writes floatingPosition_, so a
    // move during the teardown cannot overwrite the place the window remembers.
    dying_ = true;
    // The carried window belongs to its form, not to this one: it leaves before the children go.
    if (window_ && window_->GetParent() == this) {
        // Cleared before SetParent, so that code run by the change of parent does not find this
        // dying form through floatParent_.
        if (window_->floatParent_ == this) window_->floatParent_ = nullptr;
        window_->SetParent(nullptr);
    }
    // Covers a window that already has another parent but still points here; otherwise it would
    // keep a dangling pointer.
    if (window_ && window_->floatParent_ == this) window_->floatParent_ = nullptr;
}

void TBarFloatingWindowParent::Setup(TBarCustomDockableWindow* Window, TCustomForm* ParentForm)
{
    // Needed before SizeForClient below, which returns without effect while window_ is null.
    window_ = Window;
    parentForm_ = ParentForm;
    char name[40];
    // The low 32 bits of the object's address as eight hex digits: an address ending in 12345678
    // gives NBFloatingWindowParent_12345678. That is 31 characters and the closing zero, which
    // fits the buffer.
    std::snprintf(name, sizeof name, "NBFloatingWindowParent_%.8x", unsigned(uintptr_t(this) & 0xFFFFFFFFu));
    SetName(name);
    SetCaption(Window->GetCaption());
    TPoint base;
    Window->GetBaseSize(base);
    SizeForClient(base.X, base.Y);
}

void TBarFloatingWindowParent::SetParentForm(TCustomForm* Form)
{
    parentForm_ = Form;
    // Before the native window exists there is nothing to attach. The form is only remembered
    // then, and ShowNoActivate makes it the transient parent when the window is shown.
    if (widget_ && widget_->windowHandle()) {
        QWidget* owner = Form && Form->HandleAllocated() ? Form->Widget() : nullptr;
        widget_->windowHandle()->setTransientParent(owner ? owner->windowHandle() : nullptr);
    }
}

QWidget* TBarFloatingWindowParent::CreateWidget(QWidget* Parent)
{
    (void)Parent;
    // No parent widget: the owner form is the transient parent, so the form's end never takes
    // this window's widget with it.
    return new QorWidget(this, nullptr);
}

void TBarFloatingWindowParent::UpdateWindowFlags()
{
    if (!widget_) return;
    // A tool window that does not accept the focus: a click on it leaves the keyboard with the
    // form the user is working in.
    Qt::WindowFlags f = Qt::Tool | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus;
    // Above every window while enabled, or (the default) above its own form only.
    if (window_ && window_->GetFloatingMode() == fmOnTopOfAllForms && window_->GetEnabled())
        f |= Qt::WindowStaysOnTopHint;
    // Qt hides a visible widget when its window flags change, so the state is noted first and the
    // widget shown again at the end.
    bool shown = widget_->isVisible();
    widget_->setWindowFlags(f);
    widget_->setAttribute(Qt::WA_ShowWithoutActivating);
    if (shown) widget_->show();
}

TPoint TBarFloatingWindowParent::ClientOffset() const
{
    if (!window_) return Point(0, 0);
    TPoint tl, br;
    window_->GetFloatingNCArea(tl, br);
    // The left and top widths of the frame are also the client area's origin in this form's
    // coordinates.
    return tl;
}

void TBarFloatingWindowParent::SizeForClient(int ClientWidth, int ClientHeight)
{
    if (!window_) return;
    TSize s = window_->AddFloatingNCAreaToSize({ClientWidth, ClientHeight});
    // The top left corner stays put, so a change of size moves the right and bottom edges only.
    SetBounds(GetLeft(), GetTop(), s.cx, s.cy);
}

void TBarFloatingWindowParent::PlaceAt(TPoint ScreenPos)
{
    SetBounds(ScreenPos.X, ScreenPos.Y, GetWidth(), GetHeight());
}

void TBarFloatingWindowParent::ShowNoActivate(bool Show)
{
    visible_ = Show;
    if (!Show) {
        if (widget_) widget_->hide();
        return;
    }
    // UpdateWindowFlags returns at once without a widget, and the lines after it use widget_
    // unchecked, so the widget has to be created here.
    HandleNeeded();
    // Done on each showing, because the floating mode or the enabled state may have changed since
    // the last one. It also sets the attribute that keeps show() from activating the window.
    UpdateWindowFlags();
    widget_->setGeometry(GetLeft(), GetTop(), GetWidth(), GetHeight());
    // The owner, before the window manager meets the window: its form, or none for a window
    // above all forms.
    QWidget* owner = parentForm_ && parentForm_->HandleAllocated() ? parentForm_->Widget() : nullptr;
    if (window_ && window_->GetFloatingMode() == fmOnTopOfAllForms) owner = nullptr;
    // Asking for the id makes Qt create the native window. Without it windowHandle() could still
    // be null on the first showing, and the window would appear without its owner.
    widget_->winId();
    if (widget_->windowHandle())
        widget_->windowHandle()->setTransientParent(owner ? owner->windowHandle() : nullptr);
    // A window manager minimises the window with its form, and the window hides meanwhile:
    // shown in that state again, it would take its form back down with it (a minimised
    // window takes the windows it belongs to along) as soon as the form came back.
    if (widget_->windowState() & Qt::WindowMinimized)
        widget_->setWindowState(widget_->windowState() & ~Qt::WindowMinimized);
    widget_->show();
    // A box or a modal dialog stays above it. The window hides while none of the program's
    // windows is active, as for a moment when a box takes the keyboard or gives it back to its
    // dialog, and a window shown again comes back on top: the modal windows go back above it.
    if (QApplication::activeModalWidget()) {
        for (QWidget* modal : modalWindows()) modal->raise();
    } else {
        widget_->raise();
    }
}

void TBarFloatingWindowParent::FrameChanged()
{
    if (!window_) return;
    // Read again here, since a changed frame (a caption switched on or off, for example) also
    // shifts the place of the client area.
    TPoint o = ClientOffset();
    // The carried window fills the client area exactly, so its full width and height serve as the
    // client size.
    SizeForClient(window_->GetWidth(), window_->GetHeight());
    // A counter rather than a flag: nested updates keep it above zero until the outermost one
    // ends. The qualified call below goes straight to the base class and past any override of
    // SetBounds, so the window is only put at its new offset, with its size unchanged.
    ++window_->BoundsUpdating;
    window_->TCustomControl::SetBounds(o.X, o.Y, window_->GetWidth(), window_->GetHeight());
    --window_->BoundsUpdating;
    Invalidate();
}

void TBarFloatingWindowParent::ClickActivate()
{
    if (widget_) widget_->raise();
    // The owner form is activated only when the window asks for it and floats above that form
    // alone. A form that is already active, has no handle or is hidden is left as it is.
    if (window_ && window_->GetActivateParent() && window_->GetFloatingMode() == fmOnTopOfParentForm &&
        parentForm_ && !parentForm_->Active() && parentForm_->HandleAllocated() &&
        parentForm_->Widget()->isVisible())
        parentForm_->Widget()->activateWindow();
}

TRect TBarFloatingWindowParent::CaptionRect() const
{
    if (!window_ || !window_->GetShowCaption()) return TRect();
    TPoint tl, br;
    window_->GetFloatingNCArea(tl, br);
    int b = window_->GetFloatingBorderSize();
    // The caption sits directly above the client area, less one row for the line that drawFrame
    // puts under it. If SmallCaptionHeight were 16, with a border of 4 and a top frame of 20, the
    // caption would cover rows 4 to 18 and the line row 19.
    int top = tl.Y - SmallCaptionHeight;
    TRect r = Rect(b, std::max(top, 0), GetWidth() - b, tl.Y - 1);
    return r;
}

TRect TBarFloatingWindowParent::CloseButtonRect() const
{
    TRect c = CaptionRect();
    if (!window_ || !window_->GetCloseButton() || IsRectEmpty(c)) return TRect();
    // A square at the caption's right end, as wide as the caption is high: a caption from 4 to 96
    // across and 15 high has its button from 81 to 96.
    int side = c.Height();
    return Rect(c.Right - side, c.Top, c.Right, c.Bottom);
}

int TBarFloatingWindowParent::NCHitTest(TPoint P) const
{
    if (!window_) return HTNOWHERE;
    const int w = GetWidth(), h = GetHeight();
    if (P.X < 0 || P.Y < 0 || P.X >= w || P.Y >= h) return HTNOWHERE;
    TPoint tl, br;
    window_->GetFloatingNCArea(tl, br);
    // The client area is tested first, so the border strips below can never claim a point that
    // belongs to the carried window.
    if (PtInRect(Rect(tl.X, tl.Y, w - br.X, h - br.Y), P)) return HTCLIENT;
    TRect close = CloseButtonRect();
    // Tested before the caption, because the button lies inside the caption's rectangle.
    if (!IsRectEmpty(close) && PtInRect(close, P)) return HT_BarClose;
    TRect caption = CaptionRect();
    if (!IsRectEmpty(caption) && PtInRect(caption, P)) return HT_BarCaption;
    // From here on only sizing codes are left, so a window of fixed size answers HTNOWHERE on its
    // border.
    if (!window_->GetResizable()) return HTNOWHERE;
    const int b = window_->GetFloatingBorderSize();
    if (window_->DockableWindowStyles & tbdsResizeEightCorner) {
        // How far a corner reaches along each edge. If SmallCaptionHeight were 16 and the border
        // 4, that would be 19 pixels: on the left border of a form 100 high, y 10 gives HTTOPLEFT,
        // y 50 HTLEFT and y 81 HTBOTTOMLEFT.
        const int corner = SmallCaptionHeight + b - 1;
        bool top = P.Y < corner, bottom = P.Y >= h - corner;
        bool left = P.X < corner, right = P.X >= w - corner;
        if (P.X < b) return top ? HTTOPLEFT : bottom ? HTBOTTOMLEFT : HTLEFT;
        if (P.X >= w - b) return top ? HTTOPRIGHT : bottom ? HTBOTTOMRIGHT : HTRIGHT;
        if (P.Y < b) return left ? HTTOPLEFT : right ? HTTOPRIGHT : HTTOP;
        if (P.Y >= h - b) return left ? HTBOTTOMLEFT : right ? HTBOTTOMRIGHT : HTBOTTOM;
        return HTNOWHERE;
    }
    // Without corner sizing the top and bottom are tested before the sides, so a corner sizes the
    // height only.
    if (P.Y < b) return HTTOP;
    // The bottom and right strips are one pixel wider than the other two: with a height of 100 and
    // a border of 4, rows 95 to 99 count as the bottom, but only rows 0 to 3 as the top.
    if (P.Y >= h - b - 1) return HTBOTTOM;
    if (P.X < b) return HTLEFT;
    if (P.X >= w - b - 1) return HTRIGHT;
    return HTNOWHERE;
}

void TBarFloatingWindowParent::drawFrame(QPainter* P)
{
    if (!window_) return;
    const int w = GetWidth(), h = GetHeight();
    TBarBaseSkin* skin = window_->EffectiveSkin();
    const TBarSkins type = skin->GetSkinType();
    auto rgb = [&](TBarSkinColor C) { return ToQColor(skin->RGBColor(C)); };
    const QRect whole(0, 0, w, h);
    auto frame = [&](int Inset, const QColor& C) { FrameRing(P, whole, Inset, C); };
    auto raised = [&] { DrawRaisedEdge(P, whole); };
    // The border, and the rest of the frame outside the client area.
    P->fillRect(0, 0, w, h, type == tbsOfficeXP ? rgb(cFace) : ToQColor(clBtnFace));
    if (type == tbsOfficeXP) {
        frame(0, rgb(cDockBorderOut));
        frame(1, rgb(cDockBorderIn));
    } else {
        raised();
    }
    TRect cr = CaptionRect();
    // Without a caption there is no close button either, as CloseButtonRect is empty too, so the
    // border is all there is to draw.
    if (IsRectEmpty(cr)) return;
    QRect caption(cr.Left, cr.Top, cr.Width(), cr.Height());
    TRect closeR = CloseButtonRect();
    QRect close(closeR.Left, closeR.Top, closeR.Width(), closeR.Height());
    QColor textColor;
    switch (type) {
        case tbsDisabled: {
            bool active = !window_->inactiveCaption_;
            P->fillRect(caption, ToQColor(active ? clActiveCaption : clInactiveCaption));
            P->fillRect(caption.left(), caption.bottom() + 1, caption.width(), 1, ToQColor(clBtnFace));
            textColor = ToQColor(active ? clCaptionText : clInactiveCaptionText);
            break;
        }
        case tbsOfficeXP:
            P->fillRect(caption, rgb(cDockBorderTitle));
            textColor = rgb(cCaptionText);
            break;
        default:
            // The form's own colour goes under the rounded shape, so that it shows in the corners
            // the shape leaves free.
            P->fillRect(caption, ToQColor(GetColor()));
            P->setPen(rgb(cSelBarBorder));
            P->setBrush(rgb(cSelBar));
            // The outline is drawn one pixel beyond the right and bottom of its rectangle, so the
            // rectangle is made one smaller to stay within the caption.
            P->drawRoundedRect(QRectF(caption).adjusted(0, 0, -1, -1), 3, 3);
            P->setBrush(Qt::NoBrush);
            textColor = rgb(cCaptionText);
            break;
    }
    if (type != tbsDisabled) {
        QColor line = type == tbsOfficeXP ? rgb(cFace) : rgb(cToolbar);
        P->fillRect(caption.left(), caption.bottom() + 1, caption.width(), 1, line);
    }
    // Caption text.
    QFont f = skin->GetParentFont() || type == tbsDisabled ? QFont(window_->GetFont()->GetQFont())
                                                           : skin->GetCaptionFont()->GetQFont();
    f.setBold(true);
    P->setFont(f);
    P->setPen(textColor);
    // The text ends where the close button begins; a longer caption is cut with an ellipsis to
    // this width.
    QRect tr = caption.adjusted(2, 0, close.isEmpty() ? 0 : -close.width(), 0);
    int align = Qt::AlignVCenter | (window_->GetDockTextAlign() == taRightJustify ? Qt::AlignRight
                                    : window_->GetDockTextAlign() == taCenter     ? Qt::AlignHCenter
                                                                                  : Qt::AlignLeft);
    P->drawText(tr, align,
                QFontMetrics(f).elidedText(QString::fromStdString(GetCaption()), Qt::ElideRight, tr.width()));
    // Close button.
    if (close.isEmpty()) return;
    if (type == tbsDisabled) {
        QRect b = close.adjusted(1, 2, -2, -1);
        P->fillRect(b, ToQColor(clBtnFace));
        // Pushed, the light and dark edges change places and the button looks sunken; the x drawn
        // at the end moves one pixel right and down with it.
        P->setPen(ToQColor(ClosePushed ? clBtnShadow : clBtnHighlight));
        P->drawLine(b.topLeft(), b.topRight());
        P->drawLine(b.topLeft(), b.bottomLeft());
        P->setPen(ToQColor(ClosePushed ? clBtnHighlight : cl3DDkShadow));
        P->drawLine(b.bottomLeft(), b.bottomRight());
        P->drawLine(b.topRight(), b.bottomRight());
    } else {
        P->fillRect(close, type == tbsOfficeXP ? rgb(cDockBorderTitle) : rgb(cSelBar));
        if (ClosePushed) {
            P->fillRect(close, rgb(cSelPushed));
            P->setPen(rgb(cSelItemBorder));
            P->drawRect(close.adjusted(0, 0, -1, -1));
        } else if (CloseHover && type == tbsOfficeXP) {
            P->fillRect(close, rgb(cSelBar));
            P->setPen(rgb(cSelBarBorder));
            P->drawRect(close.adjusted(0, 0, -1, -1));
        }
    }
    // The x.
    QColor glyph = type == tbsDisabled ? ToQColor(clBtnText) : textColor;
    QPen pen(glyph, 2);
    P->setPen(pen);
    QPoint c = close.center() + (ClosePushed ? QPoint(1, 1) : QPoint(0, 0));
    P->drawLine(c + QPoint(-3, -3), c + QPoint(3, 3));
    P->drawLine(c + QPoint(-3, 3), c + QPoint(3, -3));
}

void TBarFloatingWindowParent::PaintWindow(QPainter* Painter)
{
    // The frame fills the whole form, so it has to be painted before the base class paints; the
    // other way round it would cover that.
    drawFrame(Painter);
    TCustomForm::PaintWindow(Painter);
}

void TBarFloatingWindowParent::WndProc(TMessage& Message)
{
    switch (Message.Msg) {
        case WM_ERASEBKGND: Message.Result = 1; return;  // the frame covers everything
        case WM_CLOSE:
            // Alt+F4 on the floating window closes the form it belongs to.
            if (parentForm_) parentForm_->Close();
            return;
        case WM_LBUTTONDOWN:
        case WM_LBUTTONDBLCLK:
        case WM_RBUTTONUP:
        case WM_MOUSEMOVE: {
            if (!window_) break;
            TPoint p = Point(LoWordSigned(Message.LParam), HiWordSigned(Message.LParam));
            int hit = NCHitTest(p);
            // Taken off the press point for BeginMoving, which gets it relative to the carried
            // window. With a frame of 4 left and 20 on top, a press at (30, 10) in the caption
            // becomes (26, -10).
            TPoint o = ClientOffset();
            if (Message.Msg == WM_MOUSEMOVE) {
                bool hover = hit == HT_BarClose;
                // Repaints only when the pointer enters or leaves the button, not on each move.
                if (hover != CloseHover) {
                    CloseHover = hover;
                    Invalidate();
                }
                Qt::CursorShape shape = Qt::ArrowCursor;
                switch (hit) {
                    case HTLEFT:
                    case HTRIGHT: shape = Qt::SizeHorCursor; break;
                    case HTTOP:
                    case HTBOTTOM: shape = Qt::SizeVerCursor; break;
                    case HTTOPLEFT:
                    case HTBOTTOMRIGHT: shape = Qt::SizeFDiagCursor; break;
                    case HTTOPRIGHT:
                    case HTBOTTOMLEFT: shape = Qt::SizeBDiagCursor; break;
                    default: break;
                }
                if (widget_) widget_->setCursor(shape);
                return;
            }
            if (Message.Msg == WM_RBUTTONUP) {
                // WM_CONTEXTMENU carries screen coordinates, while the mouse message came in the
                // form's own.
                TPoint s = ClientToScreen(p);
                window_->Perform(WM_CONTEXTMENU, WPARAM(window_->GetHandle()), MAKELPARAM(s.X, s.Y));
                return;
            }
            if (Message.Msg == WM_LBUTTONDBLCLK) {
                if (hit == HT_BarCaption) window_->DoubleClick();
                // Returns for other parts too, so the second press of a double click starts no
                // move, sizing or close.
                return;
            }
            LastPressScreen = ClientToScreen(p);
            ClickActivate();
            // The sizing codes from HTLEFT to HTBOTTOMRIGHT are consecutive, so the distance from
            // HTLEFT is taken as the size handle: HTLEFT gives 0, the next code 1. TBarSizeHandle
            // has to keep the same order.
            if (hit == HT_BarClose)
                window_->closeButtonTrack(ClientToScreen(p));
            else if (hit == HT_BarCaption)
                window_->BeginMoving(p.X - o.X, p.Y - o.Y);
            else if (hit >= HTLEFT && hit <= HTBOTTOMRIGHT && window_->GetResizable())
                window_->BeginSizing(TBarSizeHandle(hit - HTLEFT));
            return;
        }
        case CM_DIALOGKEY:
            // Escape hands the keyboard back to the owner form; the floating window stays open.
            if (Message.WParam == VK_ESCAPE && parentForm_) {
                parentForm_->BringToFrontAndActivate();
                Message.Result = 1;
                return;
            }
            break;
        case CM_TEXTCHANGED: Invalidate(); break;
        case WM_MOVE:
            // The base class handles the move first, so that what follows works with its outcome.
            TCustomForm::WndProc(Message);
            if (window_) {
                // The place is remembered only while the window is really carried here and this
                // form is not being destroyed. Moved() is called in either case.
                if (!dying_ && window_->GetParent() == this)
                    window_->floatingPosition_ = Point(GetLeft(), GetTop());
                window_->Moved();
            }
            return;
        default: break;
    }
    TCustomForm::WndProc(Message);
}

// ---- the tool window --------------------------------------------------------------------------

TBarToolWindow::TBarToolWindow(TComponent* AOwner) : TBarCustomDockableWindow(AOwner)
{
    SetBounds(GetLeft(), GetTop(), 32, 32);
}

void TBarToolWindow::GetBaseSize(TPoint& Size) { Size = barSize_; }

TPoint TBarToolWindow::DoArrange(bool CanMoveControls, TBarDockType PreviousDockType, bool NewFloating,
                                 TBarDock* NewDock)
{
    (void)CanMoveControls;
    (void)PreviousDockType;
    TPoint size = barSize_;
    // Only the direction along the dock is reset. With a barSize_ of 200 by 50, a dock at the top
    // or bottom gets MinClientWidth by 50, one at the left or right 200 by MinClientHeight.
    // Floating windows, and those that neither stretch nor take the full size, keep barSize_.
    if (NewDock && !NewFloating && (GetFullSize() || GetStretch())) {
        // In a dock the row gives the length: start from the minimum.
        if (NewDock->GetPosition() == dpLeft || NewDock->GetPosition() == dpRight)
            size.Y = MinClientHeight;
        else
            size.X = MinClientWidth;
    }
    return size;
}

void TBarToolWindow::GetMinMaxSize(int& AMinClientWidth, int& AMinClientHeight, int& AMaxClientWidth,
                                   int& AMaxClientHeight)
{
    AMinClientWidth = MinClientWidth;
    AMinClientHeight = MinClientHeight;
    // A maximum of 0 sets no limit; ReadPositionData reads it the same way.
    AMaxClientWidth = MaxClientWidth;
    AMaxClientHeight = MaxClientHeight;
}

void TBarToolWindow::SizeChanging(int AWidth, int AHeight)
{
    // Without a parent the size is not taken over, so barSize_ keeps its value.
    if (!GetParent()) return;
    // Takes the frame off again: 120 by 60 outside with a frame of 8 by 24 leaves 112 by 36.
    barSize_ = Point(AWidth - GetNonClientWidth(), AHeight - GetNonClientHeight());
}

void TBarToolWindow::SetClientAreaSize(int AWidth, int AHeight)
{
    // Set directly, because SizeChanging leaves barSize_ alone while there is no parent. Arrange
    // below then starts from the new value.
    barSize_ = Point(AWidth, AHeight);
    SetBounds(GetLeft(), GetTop(), AWidth + GetNonClientWidth(), AHeight + GetNonClientHeight());
    if (GetParent()) Arrange();
}

void TBarToolWindow::WritePositionData(const TBarWritePositionData& Data)
{
    // The names and the client size must match what ReadPositionData asks for. The size is stored
    // without frame, so it holds whether the window is docked or floating.
    Data.WriteIntProc(GetName(), "ClientWidth", barSize_.X, Data.ExtraData);
    Data.WriteIntProc(GetName(), "ClientHeight", barSize_.Y, Data.ExtraData);
}

void TBarToolWindow::ReadPositionData(const TBarReadPositionData& Data)
{
    // A window of fixed size ignores stored sizes, although WritePositionData writes them for it
    // as well.
    if (!GetResizable()) return;
    int h = Data.ReadIntProc(GetName(), "ClientHeight", barSize_.Y, Data.ExtraData);
    int w = Data.ReadIntProc(GetName(), "ClientWidth", barSize_.X, Data.ExtraData);
    // A stored size below the minimum or past what a screen holds is not taken.
    if (w < MinClientWidth || w > 32767 || (MaxClientWidth > 0 && w > MaxClientWidth)) w = barSize_.X;
    // Width and height are judged separately: a stored height below the minimum keeps the present
    // height, while a valid width beside it is still taken.
    if (h < MinClientHeight || h > 32767 || (MaxClientHeight > 0 && h > MaxClientHeight)) h = barSize_.Y;
    SetClientAreaSize(w, h);
}

void TBarToolWindow::WndProc(TMessage& Message)
{
    if (Message.Msg == WM_ERASEBKGND && Docked() && GetCurrentDock() &&
        !GetCurrentDock()->BackgroundOnWindows() && EffectiveSkin()->GetSkinType() == tbsOfficeXP) {
        // The office look fills a docked tool window's client area in the toolbar colour.
        if (auto* p = reinterpret_cast<QPainter*>(Message.WParam)) {
            // The whole window is filled first and the client area painted over it, so the frame
            // around the client area keeps the window's own colour.
            p->fillRect(0, 0, GetWidth(), GetHeight(), ToQColor(GetColor()));
            TRect c = GetClientRect();
            p->fillRect(ClientOrigin().X, ClientOrigin().Y, c.Width(), c.Height(),
                        ToQColor(EffectiveSkin()->RGBColor(cToolbar)));
        }
        // Reports the background as done, so no other erasing follows. A dock that draws its
        // background on its windows does not get here and takes the inherited path.
        Message.Result = 1;
        return;
    }
    TBarCustomDockableWindow::WndProc(Message);
}
