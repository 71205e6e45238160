// A borderless, sizeable modal popup that adopts an existing control while it is shown.
#include "components/base/visual/zcpopup.h"

#include "platform/visual/hooks.h"

#include <QApplication>
#include <QEvent>
#include <QPointer>
#include <QWidget>

#include <algorithm>

// Shows a control in a window of its own and runs a nested event loop until something ends the
// popup. SizeablePopup lends the control to a new window, calls PopupShow and gives the control
// back. The key, button and hook handlers do not hide the window themselves: they call PopupHide,
// which sets the modal result that the loop in PopupShow tests. The mouse hook is a plain
// function, so it finds the window through gCurrent, which PopupShow sets before it installs the
// hook.
QOR_IMPLEMENT_CLASS(TZcPopupWindow, TCustomForm, "Zcpopup") {}

namespace {
TZcPopupWindow* gCurrent = nullptr;

// Notes that the popup has had the input.
class ActivationWatch : public QObject {
public:
    // Stays false until the popup is first activated, so the loop does not take the window that
    // was active before for one that took the input away.
    bool hadInput = false;
    bool eventFilter(QObject*, QEvent* E) override
    {
        if (E->type() == QEvent::WindowActivate) hadInput = true;
        return false;
    }
};

// True swallows the mouse message, false lets it through.
bool popupMouseHook(uint32_t Msg, TPoint P, HWND Wnd)
{
    TZcPopupWindow* w = gCurrent;
    if (!w || !w->WidgetIfAllocated() || !w->WidgetIfAllocated()->isVisible()) return false;
    if (Msg != WM_LBUTTONDOWN && Msg != WM_LBUTTONUP && Msg != WM_NCLBUTTONDOWN && Msg != WM_NCLBUTTONUP)
        return false;
    TPoint o = w->ClientToScreen({0, 0});
    if (PtInRect(Bounds(o.X, o.Y, w->GetWidth(), w->GetHeight()), P)) return false;
    // A control whose parent chain leads to the popup counts as inside, even where it lies beyond
    // the popup's rectangle.
    for (TControl* c = FindControl(Wnd); c; c = c->GetParent())
        if (c == w) return false;
    w->PopupHide(mrCancel);
    return true;
}

// A small cross for the cancel button.
void drawCross(TBitmap* b)
{
    b->SetSize(9, 9);
    TCanvas* c = b->GetCanvas();
    c->GetBrush()->SetColor(clFuchsia);
    c->FillRect(Rect(0, 0, 9, 9));
    // Runs from 1 to 7, which leaves a border of one pixel: the first step sets (1, 1) and (7, 1).
    for (int i = 1; i < 8; ++i) {
        c->SetPixel(i, i, clBlack);
        c->SetPixel(8 - i, i, clBlack);
    }
    b->Dormant();
}

// The diagonal lines of a size grip.
void drawGrip(TBitmap* b)
{
    b->SetSize(15, 15);
    TCanvas* c = b->GetCanvas();
    c->GetBrush()->SetColor(clBtnFace);
    c->FillRect(Rect(0, 0, 15, 15));
    // Three lines at 45 degrees, from the right edge to the bottom: k = 3 goes from (14, 3) to (2,
    // 15).
    for (int k = 3; k < 15; k += 4) {
        c->GetPen()->SetColor(clBtnShadow);
        c->MoveTo(14, k);
        c->LineTo(k - 1, 15);
    }
    b->Dormant();
}
}  // namespace

TZcPopupWindow::TZcPopupWindow(TComponent* AOwner) : TCustomForm(AOwner)
{
    borderStyle_ = bsNone;
    // The form sees keys before the focused control does, so PopupKeyDown gets Enter and Esc while
    // the adopted control has the focus.
    KeyPreview = true;
    OnKeyDown = TKeyEvent(this, &TZcPopupWindow::PopupKeyDown);
    OnMouseUp = TMouseEvent(this, &TZcPopupWindow::PopupMouseUp);
    panel_ = new TPanel(this);
    panel_->SetHeight(19);
    panel_->SetAlign(alBottom);
    panel_->BevelOuter = bvLowered;
    panel_->SetParent(this);
    cancel_ = new TSpeedButton(this);
    cancel_->Flat = true;
    cancel_->SetBounds(1, 1, 17, 17);
    drawCross(cancel_->GetGlyph());
    cancel_->OnClick = TNotifyEvent(this, &TZcPopupWindow::CancelBtnClick);
    cancel_->SetParent(panel_);
    grip_ = new TImage(this);
    grip_->SetBounds(0, 1, 17, 17);
    grip_->SetAlign(alRight);
    grip_->Center = true;
    drawGrip(grip_->GetPicture()->GetBitmap());
    grip_->SetCursor(crSizeNWSE);
    grip_->OnMouseDown = TMouseEvent(this, &TZcPopupWindow::gripDown);
    grip_->OnMouseMove = TMouseMoveEvent(this, &TZcPopupWindow::gripMove);
    grip_->OnMouseUp = TMouseEvent(this, &TZcPopupWindow::gripUp);
    grip_->SetParent(panel_);
}

TZcPopupWindow::~TZcPopupWindow()
{
    // Both hooks lead back to this object and must be gone before it is.
    unhook();
    if (gCurrent == this) gCurrent = nullptr;
}

void TZcPopupWindow::unhook()
{
    Application->UnhookMainWindow(this);
    // PopupHide, PopupShow and the destructor all come here, so the pointer is cleared to release
    // the mouse hook once.
    if (mouseHook_) {
        UnhookMouseHook(mouseHook_);
        mouseHook_ = nullptr;
    }
}

int TZcPopupWindow::PopupShow(TPoint P)
{
    // A call while the popup is up starts no second loop.
    if (WidgetIfAllocated() && WidgetIfAllocated()->isVisible()) return modalResult_;
    gCurrent = this;
    mouseHook_ = SetMouseHook(&popupMouseHook);
    Application->HookMainWindow(this, [this](TMessage& M) {
        if (M.Msg == CM_DEACTIVATE) {
            PopupHide(mrCancel);
            return true;
        }
        return false;
    });
    TRect wa = Screen->WorkAreaRect();
    int x = std::max(P.X, wa.Left), y = std::max(P.Y, wa.Top);
    // With a work area from 0 to 1000 and a width of 300, a P.X of 900 becomes 700.
    x = std::min(x, wa.Right - width_);
    y = std::min(y, wa.Bottom - height_);
    SetBounds(x, y, width_, height_);
    // A loop of its own instead of the window system's modality: a window that modality blocks
    // passes no click to the mouse hook (on the X server the click is dropped), so a click
    // beside the popup would not close it. Here every click elsewhere reaches the hook, which
    // closes the popup and swallows the click; the keys go to the popup, which has the input.
    QPointer<QWidget> before = QApplication::activeWindow();
    // A result left from an earlier showing would end the loop before it began.
    SetModalResult(mrNone);
    BringToFrontAndActivate();
    // The guarded pointer turns null if the widget is destroyed while events are processed; the
    // loop and the cleanup after it test for that.
    QPointer<QWidget> shown = Widget();
    // Nothing blocks the other windows, so another of them taking the input (a person switching
    // windows with the keyboard) cancels the popup, as a click on it would.
    ActivationWatch watch;
    if (shown) shown->installEventFilter(&watch);
    while (GetModalResult() == mrNone && shown && shown->isVisible() && !Application->Terminated()) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        const QWidget* active = QApplication::activeWindow();
        if (watch.hadInput && active && active != shown) PopupHide(mrCancel);
    }
    if (shown) shown->removeEventFilter(&watch);
    // The loop can also end without a result, when the widget is gone or hidden or the application
    // terminates; that counts as a cancel.
    const int result = GetModalResult() == mrNone ? mrCancel : GetModalResult();
    unhook();
    if (shown) Hide();
    GiveInputBack(before);
    return result;
}

void TZcPopupWindow::PopupHide(int Result)
{
    if (!WidgetIfAllocated() || !WidgetIfAllocated()->isVisible()) return;
    // The adopted control handles its loss of focus while the popup is still up, before the result
    // lets the loop end.
    if (Control) Control->Perform(WM_KILLFOCUS, 0, 0);
    unhook();
    SetModalResult(Result);
}

void TZcPopupWindow::CloseUp(bool Accept)
{
    // Raises the event and sets no modal result itself.
    if (OnCloseUp) OnCloseUp(this, Accept);
}

void TZcPopupWindow::OKBtnClick(TObject*) { PopupHide(mrOk); }
void TZcPopupWindow::CancelBtnClick(TObject*) { PopupHide(mrCancel); }

void TZcPopupWindow::PopupKeyDown(TObject*, uint16_t& Key, TShiftState Shift)
{
    if (Shift & (ssShift | ssCtrl | ssAlt)) return;
    if (Key == VK_RETURN)
        PopupHide(mrOk);
    else if (Key == VK_ESCAPE)
        PopupHide(mrCancel);
}

void TZcPopupWindow::PopupMouseUp(TObject*, TMouseButton Button, TShiftState, int X, int Y)
{
    if (Button == mbLeft) CloseUp(PtInRect(GetClientRect(), {X, Y}));
}

void TZcPopupWindow::gripDown(TObject*, TMouseButton Button, TShiftState, int X, int Y)
{
    if (Button != mbLeft) return;
    Dragging = true;
    TPoint s = grip_->ClientToScreen({X, Y});
    // Keeps the size minus the mouse position, so that adding a later position gives the new size:
    // a width of 200 pressed at screen x 500 stores -300, and moving to 520 gives 220. Screen
    // coordinates are needed because the grip itself moves with the window's edge.
    dx_ = width_ - s.X;
    dy_ = height_ - s.Y;
}

void TZcPopupWindow::gripMove(TObject*, TShiftState, int X, int Y)
{
    if (!Dragging) return;
    TPoint s = grip_->ClientToScreen({X, Y});
    SetBounds(left_, top_, std::max(MinWidth, dx_ + s.X), std::max(MinHeight, dy_ + s.Y));
}

void TZcPopupWindow::gripUp(TObject*, TMouseButton, TShiftState, int, int) { Dragging = false; }

bool SizeablePopup(TWinControl* Control, TWinControl* Relative, int X, int Y, bool ShowButtons)
{
    auto* w = new TZcPopupWindow(nullptr);
    w->Control = Control;
    struct Saved {
        TWinControl* parent = nullptr;
        bool visible = false;
        TAlign align = alNone;
        TRect bounds;
        TNotifyEvent dblClick;
    } saved;
    // The control goes back to its own parent, place and handler, whatever the popup ended with.
    auto giveBack = [&] {
        if (Control) {
            Control->SetParent(saved.parent);
            // The alignment goes back before the bounds, since a control still set to alClient
            // would be sized to its parent.
            Control->SetAlign(saved.align);
            Control->SetBoundsRect(saved.bounds);
            Control->OnDblClick = saved.dblClick;
            Control->SetVisible(saved.visible);
        }
        w->Control = nullptr;
        w->Free();
    };
    bool result = false;
    try {
        if (Control) {
            saved.parent = Control->GetParent();
            saved.visible = Control->GetVisible();
            saved.align = Control->GetAlign();
            saved.bounds = Control->BoundsRect();
            saved.dblClick = Control->OnDblClick;
            int h = Control->GetHeight();
            w->BottomPanel()->SetVisible(ShowButtons);
            // The panel takes its height from the bottom of the window, so a control 100 high with
            // a panel of 19 needs 119.
            if (ShowButtons) h += w->BottomPanel()->GetHeight();
            w->SetBounds(0, 0, Control->GetWidth(), h);
            Control->SetVisible(false);
            Control->SetAlign(alClient);
            Control->OnDblClick = TNotifyEvent(w, &TZcPopupWindow::OKBtnClick);
            Control->SetParent(w);
            Control->SetVisible(true);
        } else {
            w->SetBounds(0, 0, 50, 40);
        }
        // Without Relative, X and Y are taken as screen coordinates.
        TPoint p = Relative ? Relative->ClientToScreen({X, Y}) : TPoint{X, Y};
        result = w->PopupShow(p) == mrOk;
    } catch (...) {
        giveBack();
        throw;
    }
    giveBack();
    return result;
}
