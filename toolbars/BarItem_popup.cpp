// Popup windows and popup menus: placement, the popup window and its view, opening and
// closing submenus, and the popup menu component.
#include "toolbars/BarItem_popup.h"

#include "toolbars/BarItem_loop.h"
#include "toolbars/BarSkinUnit.h"
#include "toolbars/Baranim.h"
#include "toolbars/Barcommon.h"

#include "platform/visual/extctrls.h"
#include "platform/visual/forms.h"
#include "platform/visual/qorwidget.h"

#include <QWidget>

#include <algorithm>

namespace {
// Per-thread result of the last placement: CreatePopup resets it to tbpOther before doing anything
// else and sets it once PlacePopup has chosen a side.
thread_local TBarPopupPosition popupPosition = tbpOther;

// Rectangles that merely share an edge do not overlap, and neither does the zero-size anchor of a
// Point popup.
bool overlaps(const TRect& A, const TRect& B)
{
    TRect d;
    return IntersectRect(d, A, B);
}

// Counts the entries that lie completely inside the popup; one that is only partly hidden does not
// count.
int covered(const TRect& popup, const std::vector<TRect>& viewers)
{
    int n = 0;
    for (const TRect& v : viewers)
        if (v.Left >= popup.Left && v.Top >= popup.Top && v.Right <= popup.Right && v.Bottom <= popup.Bottom)
            ++n;
    return n;
}

// The skin a popup uses: the first of the given whose type is not "disabled".
TBarBaseSkin* activeSkin(TBarBaseSkin* S) { return (S && S->GetSkinType() != tbsDisabled) ? S : nullptr; }
}  // namespace

TBarPopupPosition LastPopupPosition() { return popupPosition; }

// Works purely on numbers in screen coordinates: take a preferred spot, fit it vertically, then
// horizontally, then add the skin offsets and derive the animation direction. The horizontal step
// can still change y, because it looks for a place that hides neither the anchor nor more of the
// parent's entries than needed.
TBarPopupPlace PlacePopup(const TBarPopupPlacement& P)
{
    using K = TBarPopupPlacement;
    TBarPopupPlace out;
    const TRect& A = P.Anchor;
    const TRect& M = P.Monitor;
    const int W = P.Width, H = P.Height, B = P.Border;
    const bool submenu = P.How == K::Submenu;
    const bool vertDrop = P.How == K::DropDown && P.ParentVertical;
    int x = 0, y = 0;

    // First position.
    switch (P.How) {
        case K::Submenu:
            // A submenu overlaps its parent by the border, so its first entry lines up with the
            // opening one. With an anchor right of 200, top of 50 and border 3, the window starts
            // at 197, 47 and its client area at y 50.
            x = A.Right - B;
            y = A.Top - B;
            break;
        case K::Chevron:
            if (P.ParentVertical) {
                x = A.Left - W;
                y = A.Top;
            } else {
                x = A.Right - W;
                y = A.Bottom;
            }
            break;
        case K::DropDown:
            if (P.ParentVertical) {
                x = A.Left - W;
                y = A.Top;
            } else {
                x = P.DropAlignRight ? A.Right - W : A.Left;
                y = A.Bottom;
            }
            break;
        case K::Point:
            x = A.Left;
            y = A.Top;
            if (P.Alignment == tbpaRight) x -= W;
            if (P.Alignment == tbpaCenter) x -= W / 2;
            break;
    }

    // Vertical fit.
    if (!P.ParentVertical && y + H > M.Bottom) {
        // A submenu moved up ends one border below its anchor, lining up the last entry instead of
        // the first; others end at the anchor's top. For an anchor from 700 to 720, border 3 and
        // height 200, the submenu gets y 523.
        int above = submenu ? A.Bottom + B - H : A.Top - H;
        if (above >= M.Top) {
            y = above;
            out.Position = tbpTop;
        }
    }
    // The outer max makes the top edge win when the popup is taller than the monitor: on 0 to 768
    // with height 800, min gives -32 and max brings it back to 0.
    y = std::max(std::min(y, M.Bottom - H), M.Top);

    // Horizontal fit.
    if (submenu) {
        // A chain of submenus keeps going left once one has opened that way, even if the right
        // side has room again.
        if (P.ParentOpposite || x + W > M.Right) {
            int left = A.Left + B - W;
            // Only a chain already going left turns back to the right here. A first flip that does
            // not fit on the left is still taken, and the clamp below pushes it to the monitor's
            // left edge.
            if (left < M.Left && P.ParentOpposite) {
                x = A.Right - B;  // the right side once more
            } else {
                x = left;
                out.Opposite = true;
            }
        }
        x = std::max(x, M.Left);
    } else if (vertDrop) {
        x = std::max(x, M.Left);
        TRect leftR = Bounds(x, y, W, H);
        TRect rightR = Bounds(A.Right, y, W, H);
        // The left side is preferred. The right one is taken only if it fits and either hides
        // fewer of the parent's entries or the left spot, after clamping, lies over the button
        // itself.
        if (A.Right + W <= M.Right &&
            (covered(rightR, P.ParentViewers) < covered(leftR, P.ParentViewers) || overlaps(leftR, A))) {
            x = A.Right;
            out.Position = tbpRight;
        }
        // Neither side was free of the button, so the popup goes below it, or above when there is
        // no room below.
        if (overlaps(Bounds(x, y, W, H), A)) {
            y = A.Bottom + H <= M.Bottom ? A.Bottom : A.Top - H;
            y = std::max(y, M.Top);
        }
    } else {
        // A right-aligned menu without room on the left opens to the right of the point, which
        // undoes the earlier shift by W.
        if (P.How == K::Point && P.Alignment == tbpaRight && x < M.Left) x += W;
        // Popups with a parent, and centred or right-aligned ones, slide back to the monitor's
        // edge. A left-aligned menu at a point flips over instead: at x 900 with width 200 and a
        // right edge of 1000 it moves to 700.
        if (x + W > M.Right) {
            if (P.HasParentView || P.Alignment != tbpaLeft)
                x = M.Right - W;
            else
                x = A.Left - W;
        }
        x = std::max(x, M.Left);
        if (P.How != K::Chevron) {
            TRect cur = Bounds(x, y, W, H);
            TRect above = Bounds(x, A.Top - H, W, H);
            // Even when the popup fits below, it moves above the anchor if that hides fewer of the
            // parent's entries or uncovers the anchor. The tbpTop test skips this when the
            // vertical fit has already moved it there.
            if (above.Top >= M.Top && out.Position != tbpTop &&
                (covered(above, P.ParentViewers) < covered(cur, P.ParentViewers) || overlaps(cur, A))) {
                y = above.Top;
                out.Position = tbpTop;
            }
            // Clamping can leave the popup over its anchor with no room above; it then goes beside
            // it, right side first.
            if (overlaps(Bounds(x, y, W, H), A)) {
                x = A.Right + W <= M.Right ? A.Right : A.Left - W;
                x = std::max(x, M.Left);
            }
        }
    }

    // Offsets for skins.
    if (P.HasParentView) {
        // These offsets come after the fitting, so they have no influence on which side is chosen.
        if (!P.ParentSkinOverlaps) {
            if (!P.ParentHasSkin) {
                x += 3;
                y += 2;
            } else if (P.ParentIsPlainPopup) {
                x += 2;
                y += 2;
            }
        }
        // Pulls the popup 2 pixels over its toolbar button, from whichever side it opened.
        // CalcPopupShadows allows for the same 2 pixels when it decides how popup and button are
        // joined.
        if (P.PopupOffice && P.ParentIsToolbar) {
            if (!P.ParentVertical)
                y += out.Position == tbpTop ? 2 : -2;
            else
                x += out.Position == tbpRight ? -2 : 2;
        }
    }

    // Animation direction.
    if (submenu) {
        // A submenu overlaps its parent, so edge tests would not tell the side; the horizontal
        // centres are compared instead.
        out.Direction = (x + W / 2 < (A.Left + A.Right) / 2) ? tbadLeft : tbadRight;
    } else {
        // Flags may combine, for example down and right. A side gets its flag only if the popup is
        // wholly past that edge of the anchor, and with no flag showPopupWindow does not slide the
        // popup.
        if (y >= A.Bottom) out.Direction |= tbadDown;
        if (y + H <= A.Top) out.Direction |= tbadUp;
        if (x >= A.Right) out.Direction |= tbadRight;
        if (x + W <= A.Left) out.Direction |= tbadLeft;
    }
    out.Pos = TPoint{x, y};
    return out;
}

// ---- the popup window ----

QOR_IMPLEMENT_CLASS(TBarPopupWindow, TCustomControl, "BarItem") {}

TBarPopupClient::TBarPopupClient(TBarPopupWindow* Owner) : TCustomControl(Owner), popup_(Owner)
{
    ControlStyle = csOpaque;
    SetTabStop(false);
}

QWidget* TBarPopupClient::CreateWidget(QWidget* Parent)
{
    QWidget* w = TCustomControl::CreateWidget(Parent);
    // Qt otherwise reports mouse moves only while a button is held, and entries must follow the
    // bare pointer.
    w->setMouseTracking(true);
    return w;
}

void TBarPopupClient::WndProc(TMessage& Message)
{
    // Timer ids 9000 to 9003 map to view timer ids 0 to 3. They are consumed even when the view is
    // already gone, so a late tick during destruction does nothing.
    if (Message.Msg == WM_TIMER && Message.WParam >= 9000 && Message.WParam <= 9003) {
        if (popup_->view_) HandleViewTimer(popup_->view_, TBarViewTimerID(Message.WParam - 9000));
        return;
    }
    TCustomControl::WndProc(Message);
}

void TBarPopupClient::Paint()
{
    TCanvas* c = Canvas();
    TBarView* v = popup_->view_;
    c->GetBrush()->SetColor(GetColor());
    c->FillRect(GetClientRect());
    // The window clears its view pointer before deleting the view, so a paint in that phase stops
    // at the plain fill.
    if (!v) return;
    PaintPopupBackground(v, c, GetClientRect());
    v->DrawSubitems(c);
    popup_->PaintScrollArrows(c);
}

// The skin is settled first because border, colours and shadows depend on it. The client must
// exist before the view, whose constructor passes it on as the view's window.
TBarPopupWindow::TBarPopupWindow(TComponent* AOwner, TBarView* ParentView, TBarCustomItem* Item,
                                 bool Customizing)
    : TCustomControl(AOwner)
{
    floating_ = true;
    visible_ = false;
    SetTabStop(false);
    ControlStyle = csOpaque;
    SetBounds(0, 0, 320, 240);
    SetColor(clMenu);
    // The parent's skin wins, then the item's, then the default one unless that is the native XP
    // type. If none is active, the popup is drawn unskinned with a border of 3.
    if (ParentView) skin_ = activeSkin(ParentView->Skin);
    if (!skin_ && Item) skin_ = activeSkin(Item->GetSkin());
    if (!skin_ && DefaultSkin()->GetSkinType() != tbsNativeXP) skin_ = activeSkin(DefaultSkin());
    GetFont()->Assign(ParentView ? ParentView->GetFont() : ToolbarFont());
    border_ = skin_ ? skin_->GetPopupNCSize() : 3;
    client_ = new TBarPopupClient(this);
    client_->SetParent(this);
    client_->SetBounds(border_, border_, 320 - 2 * border_, 240 - 2 * border_);
    view_ = new TBarPopupWindowView(this, ParentView, Item, Customizing);
    view_->Skin = skin_;
    if (skin_) {
        SetColor(skin_->RGBColor(cPopup));
        if (skin_->GetOptions() & tboShadow) {
            // The joint shadows only where a popup and its toolbar button look joined.
            bool joint = skin_->GetSkinType() == tbsOfficeXP && ParentView && ParentView->IsToolbar &&
                         !(Item && Item->GetTag() == 1234567890);
            // Slots 0 and 1 hold the popup's own right and bottom shadows, slots 2 and 3 the joint
            // ones beside the toolbar button. Only slot 0 starts out vertical; placeShadows
            // remakes a joint strip if its direction is wrong.
            for (int i = 0; i < (joint ? 4 : 2); ++i) {
                shadows_[i] = new TShadow(this, i == 0);
                shadows_[i]->SetShadowStyle(skin_->GetShadowStyle());
            }
        }
    } else if (ParentView) {
        // An unskinned popup takes over from its parent whether accelerator underlines are hidden
        // and whether they are showing now.
        view_->Style |= ParentView->Style & vsUseHiddenAccels;
        view_->State |= ParentView->State & vsShowAccels;
    }
    client_->SetColor(GetColor());
}

TBarPopupWindow::~TBarPopupWindow()
{
    TBarView* v = view_;
    // Cleared before the delete, so that messages handled while the view is being destroyed find
    // no view.
    view_ = nullptr;
    delete v;
}

void TBarPopupWindow::BeforeDestruction()
{
    // Nested popups go first, while this window and its view are still whole; then a running
    // animation on the handle is ended.
    if (view_) view_->CloseChildPopups();
    if (HandleAllocated()) TBEndAnimation(GetHandle());
    TCustomControl::BeforeDestruction();
}

QWidget* TBarPopupWindow::CreateWidget(QWidget* Parent)
{
    QWidget* w = TCustomControl::CreateWidget(Parent);
    w->setMouseTracking(true);
    return w;
}

void TBarPopupWindow::SetClientSize(int W, int H)
{
    // The size given is that of the client area: 200 by 100 with a border of 3 makes a window of
    // 206 by 106.
    SetBounds(GetLeft(), GetTop(), W + 2 * border_, H + 2 * border_);
    client_->SetBounds(border_, border_, W, H);
}

void TBarPopupWindow::WndProc(TMessage& Message)
{
    switch (Message.Msg) {
        case WM_CLOSE: return;  // only their menu closes popups
        case TBM_ANIMATIONSTEP: TBStepAnimation(Message); return;
        case WM_PRINT:
            // The frame is painted on the painter that came with the message, by the same routine
            // Paint uses. The temporary canvas borrows that painter only between BeginPaint and
            // EndPaint.
            HandleWMPrint(
                this, Message,
                [](TWinControl* W, QPainter* DC, void*) {
                    TCanvas c;
                    c.BeginPaint(DC);
                    PaintPopupFrame(static_cast<TBarPopupWindow*>(W), &c);
                    c.EndPaint();
                },
                nullptr);
            return;
        case WM_PRINTCLIENT: HandleWMPrintClient(this, Message); return;
        default: break;
    }
    TCustomControl::WndProc(Message);
    // Runs after the inherited handling, and only when the window is being shown, not hidden.
    if (Message.Msg == WM_SHOWWINDOW && Message.WParam && skin_) placeShadows();
}

// Gives the screen rectangle of the toolbar button that opened this popup. It returns false and
// leaves R alone if the parent is no toolbar or has no open button or window.
bool TBarPopupWindow::ParentButtonRect(TRect& R) const
{
    TBarView* pv = view_ ? view_->ParentView : nullptr;
    if (!pv || !pv->IsToolbar || !pv->OpenViewer || !pv->Window) return false;
    TRect b = pv->OpenViewer->BoundsRect;
    TPoint tl = pv->ViewToScreen({b.Left, b.Top});
    R = Bounds(tl.X, tl.Y, b.Width(), b.Height());
    return true;
}

void TBarPopupWindow::placeShadows()
{
    TRect button{};
    // The button matters only if joint shadows were made; without it CalcPopupShadows returns just
    // the popup's own two strips.
    bool hasButton = shadows_[2] && ParentButtonRect(button);
    TBarPopupShadows sh = CalcPopupShadows(BoundsRect(), hasButton ? &button : nullptr, ShadowThickness);
    auto show = [](TShadow* s, const TRect& R) {
        if (!s || R.Right <= R.Left || R.Bottom <= R.Top) return;
        s->SetBounds(R.Left, R.Top, R.Width(), R.Height());
        s->Prepare();
        ShowWithoutActivation(s);
    };
    if (shadows_[1]) {
        shadows_[1]->SetClipStart(sh.BottomClipStart);
        shadows_[1]->SetClipFinish(sh.BottomClipFinish);
    }
    show(shadows_[0], sh.Right);
    show(shadows_[1], sh.Bottom);
    for (int i = 0; i < 2; ++i) {
        TShadow* s = shadows_[2 + i];
        const TBarJointShadow& j = sh.Joint[i];
        if (!s || j.Bounds.Right <= j.Bounds.Left) continue;
        // The strip's direction is fixed when it is made: remake it when the other is needed.
        if (s->Vertical() != j.Vertical) {
            // The style must be read before the old strip is freed, as its replacement takes it
            // over.
            TShadowStyle style = s->GetShadowStyle();
            s->Free();
            s = shadows_[2 + i] = new TShadow(this, j.Vertical);
            s->SetShadowStyle(style);
        }
        s->SetCorner1(j.Corner1);
        s->SetCorner2(j.Corner2);
        show(s, j.Bounds);
    }
}

// The right strip owns the bottom right corner, so the two never overlap. With thickness 4, a
// popup from 100, 50 to 300, 250 gets 300, 54 to 304, 254 on the right and 104, 250 to 300, 254
// below.
TBarPopupShadows CalcPopupShadows(const TRect& P, const TRect* Button, int T)
{
    TBarPopupShadows r;
    r.Right = Rect(P.Right, P.Top + T, P.Right + T, P.Bottom + T);
    r.Bottom = Rect(P.Left + T, P.Bottom, P.Right, P.Bottom + T);
    if (!Button) return r;
    const TRect& B = *Button;
    auto vertical = [](int L, int Tp, int W, int H, bool C1) {
        TBarJointShadow j;
        // Strips without a positive width and height get no bounds, and placeShadows skips them.
        if (W > 0 && H > 0) j.Bounds = Bounds(L, Tp, W, H);
        j.Vertical = true;
        j.Corner1 = C1;
        return j;
    };
    auto horizontal = [](int L, int Tp, int W, int H, bool C1, bool C2) {
        TBarJointShadow j;
        if (W > 0 && H > 0) j.Bounds = Bounds(L, Tp, W, H);
        j.Corner1 = C1;
        j.Corner2 = C2;
        return j;
    };
    // A joined popup may overlap its button by its border.
    const int overlap = 2;
    if (P.Top >= B.Bottom - overlap) {
        // Below the button: beside its right side down to the popup (the strip's first T rows
        // are never darkened, its soft corner follows), and under what a narrower popup leaves.
        if (B.Right <= P.Right) {
            r.Joint[0] = vertical(B.Right, B.Top, T, P.Top - B.Top, true);
        } else {
            r.Joint[0] = vertical(B.Right, B.Top, T, B.Bottom + T - B.Top, true);
            // For a button ending at x 120 over a popup ending at 100, this strip fills the 20
            // pixels between them.
            r.Joint[1] = horizontal(P.Right, B.Bottom, B.Right - P.Right, T, false, false);
        }
    } else if (P.Bottom <= B.Top + overlap) {
        // Above the button: the popup's shadow stays off the button; the button's own runs below it.
        r.BottomClipStart = std::max(0, B.Left - r.Bottom.Left);
        // The clip range counts pixels from the strip's left end, both ends included. With the
        // strip starting at 104 and a button from 110 to 140, it runs from 6 to 35.
        r.BottomClipFinish = B.Right - r.Bottom.Left - 1;
        // A button lying wholly left of the strip gives an empty range, which is replaced by the
        // pair -1 and 0.
        if (r.BottomClipFinish <= r.BottomClipStart) r.BottomClipStart = -1, r.BottomClipFinish = 0;
        r.Joint[0] = horizontal(B.Left + T, B.Bottom, B.Width(), T, true, true);
    } else if (P.Left >= B.Right - overlap) {
        // Beside a button of a vertical toolbar, to its right: under the button up to the popup.
        r.Joint[0] = horizontal(B.Left + T, B.Bottom, P.Left - (B.Left + T), T, true, false);
    } else if (P.Right <= B.Left + overlap) {
        // To its left: under the button, from the popup's own shadow on.
        r.Joint[0] = horizontal(std::max(B.Left, P.Right + T), B.Bottom,
                                B.Right - std::max(B.Left, P.Right + T), T, false, true);
    }
    return r;
}

void TBarPopupWindow::Paint() { PaintPopupFrame(this, Canvas()); }

// Each arrow is centred in a band 19 pixels high at the top or bottom of the client area. The
// client calls this after drawing the entries, so the arrows end up on top.
void TBarPopupWindow::PaintScrollArrows(TCanvas* Canvas)
{
    if (!view_) return;
    int w = client_->ClientWidth();
    int h = client_->ClientHeight();
    Canvas->GetPen()->SetColor(clMenuText);
    Canvas->GetBrush()->SetColor(clMenuText);
    auto arrow = [&](int top, bool up) {
        int cx = w / 2;
        int cy = top + 19 / 2;
        if (up)
            Canvas->Polygon({{cx, cy - 2}, {cx - 3, cy + 1}, {cx + 3, cy + 1}});
        else
            Canvas->Polygon({{cx - 3, cy - 1}, {cx + 3, cy - 1}, {cx, cy + 2}});
    };
    if (view_->ShowUpArrow) arrow(0, true);
    if (view_->ShowDownArrow) arrow(h - 19, false);
}

TBarPopupWindowView::TBarPopupWindowView(TBarPopupWindow* Popup, TBarView* AParentView,
                                         TBarCustomItem* AParentItem, bool ACustomizing)
    : TBarPopupView(Popup, AParentView, AParentItem, Popup->Client(), false, ACustomizing, false),
      popup_(Popup)
{}

// The view's layout sizes the window through here: it knows only the client size, and the popup
// adds its border.
void TBarPopupWindowView::AutoSize(int W, int H) { popup_->SetClientSize(W, H); }

// ---- opening and closing ----

namespace {

// How long a menu takes to slide or fade in.
const int PopupAnimationTime = 150;

// Shows a new popup, with the menu sound when the desktop asks for it: animated when the
// desktop's menu effects are on, unless its parent asked for none (a menu replacing another of
// the same bar) or it opens with an entry selected (by the keyboard).
void showPopupWindow(TBarPopupWindow* Win, TBarView* ParentView)
{
    const bool animate = !(ParentView && (ParentView->State & vsNoAnimation)) && !Win->View()->Selected &&
                         !Win->Widget()->isVisible() && AreMenuAnimationsEnabled();
    const bool fade = AreMenuFadesEnabled();
    // The program's first menu is on the screen before its sound starts (loading the sounds may
    // take a moment); later ones start the sound first.
    static bool soundPlayedOnce = false;
    const bool sound = NeedToPlaySound("MenuPopup");
    if (sound && soundPlayedOnce) PlayMenuSound("MenuPopup");
    // Without fading and without a direction there is nothing to animate, so the popup is simply
    // shown.
    if (animate && (fade || Win->AnimationDirection))
        TBStartAnimation(Win->GetHandle(), PopupAnimationTime, fade, Win->AnimationDirection);
    else
        ShowWithoutActivation(Win);
    if (sound && !soundPlayedOnce) {
        // Forces the painting now, since the sound call may hold up the thread before the next
        // paint message is handled.
        Win->Repaint();
        PlayMenuSound("MenuPopup");
        soundPlayedOnce = true;
    }
}

}  // namespace

// Builds, lays out, places and shows one popup without waiting for it to close. The window has no
// owner: a parent view keeps it and frees it in CloseChildPopups, while without a parent the
// caller must free the returned window.
TBarPopupWindow* TBarCustomItem::CreatePopup(TBarView* ParentView, TBarItemViewer* ParentViewer,
                                             bool PositionAsSubmenu, bool SelectFirstItem, bool Customizing,
                                             TPoint PopupPoint, TBarPopupAlignment Alignment)
{
    popupPosition = tbpOther;
    TBarBaseSkin* skin = ParentView ? activeSkin(ParentView->Skin) : nullptr;
    if (!skin) skin = activeSkin(skin_);
    if (!skin) skin = activeSkin(DefaultSkin());
    // Recorded before DoPopup runs and before the window exists, hence the separate skin lookup
    // here.
    PopupMenuWindowNCSize = uint8_t(skin ? skin->GetPopupNCSize() : 3);

    // Both calls come before the view is built, so that it shows the entries as they are
    // afterwards.
    if (linkSubitems_) linkSubitems_->DoPopup(this, true);
    DoPopup(this, false);

    TBarView* chevronParent = GetChevronParentView();
    // A chevron popup shows the entries of the toolbar it belongs to, not those of the chevron
    // item.
    TBarCustomItem* shown = chevronParent ? chevronParent->ParentItem : this;
    auto* win = new TBarPopupWindow(nullptr, ParentView, shown, Customizing);
    try {
        TBarView* v = win->View();
        if (chevronParent) {
            v->ChevronParentView = chevronParent;
            v->IsToolbar = true;
            v->Style |= chevronParent->Style & vsAlwaysShowHints;
            if (!win->Skin()) win->Client()->SetColor(clBtnFace);
        }
        TBarPopupPlacement P;
        P.Border = win->Border();
        if (ParentView) {
            TRect r = ParentViewer ? ParentViewer->BoundsRect : TRect{};
            TPoint tl =
                ParentView->Window ? ParentView->ViewToScreen({r.Left, r.Top}) : TPoint{r.Left, r.Top};
            P.Anchor = Bounds(tl.X, tl.Y, r.Width(), r.Height());
            // A nested popup takes over its parent's monitor rectangle, which keeps the whole
            // chain on one monitor.
            P.Monitor = !IsRectEmpty(ParentView->MonitorRect)
                            ? ParentView->MonitorRect
                            : GetRectOfMonitorContainingRect(P.Anchor, true);
            P.HasParentView = true;
            P.ParentIsToolbar = ParentView->IsToolbar;
            P.ParentVertical = ParentView->IsToolbar && ParentView->Orientation == tbvoVertical;
            P.ParentOpposite = ParentView->State & vsOppositePopup;
            P.ParentIsPlainPopup = ParentView->IsPopup && !ParentView->ChevronParentView;
            P.ParentHasSkin = ParentView->Skin != nullptr;
            TBarBaseSkin* ps = ParentView->Skin ? ParentView->Skin : DefaultSkin();
            P.ParentSkinOverlaps = ps && (ps->GetOptions() & tboPopupOverlap);
            // Collects the screen rectangles of the parent's visible entries, which PlacePopup
            // uses to compare how many each spot would hide.
            for (int i = 0; i < ParentView->ViewerCount(); ++i) {
                TBarItemViewer* pv = ParentView->Viewers(i);
                if (!pv->Show || !ParentView->Window) continue;
                TPoint p = ParentView->ViewToScreen({pv->BoundsRect.Left, pv->BoundsRect.Top});
                P.ParentViewers.push_back(Bounds(p.X, p.Y, pv->BoundsRect.Width(), pv->BoundsRect.Height()));
            }
            // The chevron test comes first, so PositionAsSubmenu has no effect on a chevron popup.
            P.How = chevronParent       ? TBarPopupPlacement::Chevron
                    : PositionAsSubmenu ? TBarPopupPlacement::Submenu
                                        : TBarPopupPlacement::DropDown;
        } else {
            P.Anchor = Rect(PopupPoint.X, PopupPoint.Y, PopupPoint.X, PopupPoint.Y);
            P.Monitor = GetRectOfMonitorContainingPoint(PopupPoint, true);
            P.How = TBarPopupPlacement::Point;
        }
        P.Alignment = Alignment;
        P.PopupOffice = win->Skin() && win->Skin()->GetSkinType() == tbsOfficeXP;
        v->MonitorRect = P.Monitor;
        // A chevron popup wraps its entries at the monitor's width, while a menu is limited in
        // height: a monitor 1024 high and a border of 3 leave 1018.
        if (chevronParent)
            v->WrapOffset = P.Monitor.Width() - 2 * P.Border;
        else
            v->MaxHeight = P.Monitor.Height() - 2 * P.Border;
        if (SelectFirstItem) v->SetSelected(v->FirstSelectable());
        v->InvalidatePositions();
        // The limits above must be set before this layout, and its result is needed for placement,
        // which works with the full window size including both borders.
        TPoint size = v->UpdatePositions();
        P.Width = size.X + 2 * P.Border;
        P.Height = size.Y + 2 * P.Border;
        TBarPopupPlace place = PlacePopup(P);
        // Submenus opened from this view read the flag as ParentOpposite and go on to the left.
        if (place.Opposite) v->State |= vsOppositePopup;
        popupPosition = place.Position;
        win->AnimationDirection = place.Direction;
        win->SetBounds(place.Pos.X, place.Pos.Y, P.Width, P.Height);
        if (ParentView) {
            // The links are made before the window is shown. The notification tells the parent
            // view if the window is destroyed by someone else.
            ParentView->OpenPopupWindow = win;
            ParentView->OpenPopupView = v;
            ParentView->OpenViewer = ParentViewer;
            win->FreeNotification(ParentView);
            if (ParentView->IsToolbar && ParentViewer) ParentView->Invalidate(ParentViewer);
        }
        v->State |= vsDrawInOrder;
        showPopupWindow(win, ParentView);
    } catch (...) {
        // The failure may have come before the links were made, so they are cleared only if they
        // point to this window; this must happen before it is freed.
        if (ParentView && ParentView->OpenPopupWindow == win) {
            ParentView->OpenPopupWindow = nullptr;
            ParentView->OpenPopupView = nullptr;
            ParentView->OpenViewer = nullptr;
        }
        win->Free();
        throw;
    }
    return win;
}

// Runs a whole menu session: it returns only after the mouse loop has ended and the chosen action
// has been carried out.
void TBarCustomItem::OpenPopup(bool SelectFirstItem, bool TrackRightButton, TPoint PopupPoint,
                               TBarPopupAlignment Alignment)
{
    TBarDoneActionData done;
    TBarAliveWatch alive(this);
    TBarPopupWindow* win =
        CreatePopup(nullptr, nullptr, false, SelectFirstItem, false, PopupPoint, Alignment);
    // Code run from the loop may destroy the window or this item, so each is watched and touched
    // afterwards only if still alive.
    TBarAliveWatch winAlive(win);
    try {
        win->View()->State |= vsIgnoreFirstMouseUp;
        ProcessMouseLoop(win->View(), false, false, done, TrackRightButton, SelectFirstItem);
    } catch (...) {
        if (winAlive.Alive()) win->Free();
        throw;
    }
    // The window goes before the action runs, so the menu is off the screen by then.
    if (winAlive.Alive()) win->Free();
    // When the menu went away during the loop, so did the item chosen from it.
    if (alive.Alive()) ExecuteDoneAction(done);
}

void TBarCustomItem::Popup(int X, int Y, bool TrackRightButton, TBarPopupAlignment Alignment)
{
    OpenPopup(false, TrackRightButton, TPoint{X, Y}, Alignment);
}

bool TBarView::OpenChildPopup(bool SelectFirstItem)
{
    StopTimer(tiOpen);
    StopTimer(tiClose);
    // Nothing is reopened if the selected entry's popup is already open. Otherwise the old one
    // closes, even if the new entry is disabled or has no submenu; the result is then false.
    if (Selected != OpenViewer) {
        CloseChildPopups();
        if (Selected && Selected->Item->GetEnabled() && (Selected->Item->ItemStyle() & tbisSubmenu))
            Selected->Item->CreatePopup(this, Selected, !IsToolbar, SelectFirstItem, false, TPoint{0, 0},
                                        tbpaLeft);
    }
    return OpenPopupWindow != nullptr;
}

void TBarView::CloseChildPopups()
{
    // Recursion closes the deepest popup first.
    if (OpenPopupView) OpenPopupView->CloseChildPopups();
    TWinControl* w = OpenPopupWindow;
    TBarItemViewer* opener = OpenViewer;
    // The links are cleared before the window is freed, so a nested call made during its
    // destruction finds nothing left to close.
    OpenPopupWindow = nullptr;
    OpenPopupView = nullptr;
    OpenViewer = nullptr;
    if (w) {
        // The view has already dropped its links and needs no notice of a removal it causes
        // itself.
        w->RemoveFreeNotification(this);
        w->Free();
        if (IsToolbar && opener) Invalidate(opener);
    }
}

// ---- the popup menu component ----

QOR_IMPLEMENT_CLASS(TBarPopupMenu, TPopupMenu, "BarItem")
{
    b.Obj("Images", &TBarPopupMenu::GetImages, &TBarPopupMenu::SetImages, &TCustomImageList::StaticClass);
}

TBarPopupMenu::TBarPopupMenu(TComponent* AOwner) : TPopupMenu(AOwner)
{
    root_ = new TBarRootItem(this);
    root_->SetParentComponentOfRoot(this);
    root_->OnClick = TNotifyEvent(this, &TBarPopupMenu::rootItemClick);
    // Null selects the default skin, which is also handed to the root item just made.
    SetSkin(nullptr);
}

TBarPopupMenu::~TBarPopupMenu()
{
    TBarRootItem* r = root_;
    // Cleared before the root is freed, because SetSkin and GetChildren may be called during
    // teardown and test this pointer.
    root_ = nullptr;
    if (r) r->Free();
}

void TBarPopupMenu::SetSkin(TBarBaseSkin* Value)
{
    if (!Value) Value = DefaultSkin();
    if (skin_ == Value) return;
    // Only skins other than the default are watched for removal, so notifications are added and
    // removed under the same test.
    if (skin_ && skin_ != DefaultSkin()) skin_->RemoveFreeNotification(this);
    skin_ = Value;
    if (skin_ != DefaultSkin()) skin_->FreeNotification(this);
    if (root_) root_->SetSkin(skin_);
}

void TBarPopupMenu::Notification(TComponent* AComponent, TOperation Operation)
{
    TPopupMenu::Notification(AComponent, Operation);
    if (Operation == opRemove && AComponent == skin_) {
        // Must be null before SetSkin runs, or that would call RemoveFreeNotification on the skin
        // being destroyed.
        skin_ = nullptr;
        SetSkin(nullptr);
    }
}

void TBarPopupMenu::rootItemClick(TObject* Sender)
{
    // Passes the root item's click on as the menu's own event, with the menu as the sender.
    if (Sender == root_ && OnPopup) OnPopup(this);
}

bool TBarPopupMenu::IsShortCut(uint16_t Key, TShiftState Shift)
{
    // Everything but Shift, Ctrl and Alt is masked out, so a held mouse button cannot keep a
    // shortcut from matching.
    return root_->ExecuteShortCut(::ShortCut(Key, TShiftState(Shift & (ssShift | ssCtrl | ssAlt))));
}

// Like OpenPopup, this returns only when the menu has closed and the chosen action is done.
void TBarPopupMenu::Popup(int X, int Y) { root_->Popup(X, Y, TrackRightButton, Alignment); }

void TBarPopupMenu::GetChildren(const TGetChildProc& Proc, TComponent* Root)
{
    // The root item stays hidden from the caller: its entries are reported as if they were the
    // menu's own children.
    if (root_) root_->GetChildren(Proc, Root);
}
