// Dockable windows: their frames docked and floating, properties, parent changes between docks
// and floating, visibility, painting and the mouse on their frames.
#include "toolbars/BarDock.h"

#include "platform/visual/qorwidget.h"
#include "toolbars/BarToolWindow.h"
#include "toolbars/Barhook.h"

#include <QApplication>
#include <QPainter>
#include <QWidget>

#include <algorithm>

QOR_IMPLEMENT_CLASS(TBarCustomDockableWindow, TCustomControl, "Bardock") {}

namespace {
// The windows that sit in a floating parent now. SetParent keeps the list in step with isFloating_
// and the destructor takes the window out, so a pointer found here is still alive.
std::vector<TBarCustomDockableWindow*> floatingList;

// clang-format off
// Drag handle sizes by [docked caption][close button][handle style].
const int dragHandleSizes[2][2][3] = {{{9, 0, 6}, {14, 14, 14}}, {{14, 14, 14}, {14, 14, 14}}};
// Offset of the first grip bar by [close button][handle style].
const int dragHandleOffsets[2][3] = {{2, 0, 1}, {3, 0, 5}};
// clang-format on

// The frame pieces of the docked frame.
const int DockedBorder = 2;
}  // namespace

// Returns the live list, not a copy: docking or destroying a window while walking it changes it
// underfoot. Copy it first, as sharedHookProc does, if the walk can lead to that.
const std::vector<TBarCustomDockableWindow*>& FloatingWindows() { return floatingList; }

// A click on a toolbar leaves the keyboard focus where it was (see the dock's).
void TBarCustomDockableWindow::CreateWnd()
{
    // The base class creates the widget, so the focus policy can be set only after it.
    TCustomControl::CreateWnd();
    Widget()->setFocusPolicy(Qt::NoFocus);
}

namespace {
void sharedHookProc(THookProcCode Code, HWND Wnd, WPARAM WParam, LPARAM LParam)
{
    (void)WParam;
    // Updating one window may lead to another being docked or destroyed, so the loops walk a copy
    // and ask the live list about each pointer before using it. That test compares addresses alone
    // and does not touch a window that is gone.
    std::vector<TBarCustomDockableWindow*> list = floatingList;
    auto stillFloating = [](TBarCustomDockableWindow* w) {
        return std::find(floatingList.begin(), floatingList.end(), w) != floatingList.end();
    };
    switch (Code) {
        case hpSendActivateApp:
            for (TBarCustomDockableWindow* w : list)
                if (stillFloating(w)) w->UpdateVisibility();
            break;
        case hpSendWindowPosChanged: {
            auto* pos = reinterpret_cast<const WINDOWPOS*>(LParam);
            // Moving or resizing the form does not alter whether its toolbars show, so only
            // showing, hiding and frame changes go further.
            if (!pos || !(pos->flags & (SWP_SHOWWINDOW | SWP_HIDEWINDOW | SWP_FRAMECHANGED))) break;
            for (TBarCustomDockableWindow* w : list) {
                if (!stillFloating(w) || w->GetFloatingMode() != fmOnTopOfParentForm) continue;
                TCustomForm* f = TBGetToolWindowParentForm(w);
                // HandleAllocated is asked first, so that the comparison does not create a handle
                // for a form that has none yet.
                if (f && f->HandleAllocated() && f->GetHandle() == Wnd) w->UpdateVisibility();
            }
            break;
        }
        default: break;
    }
}
}  // namespace

TBarCustomDockableWindow::TBarCustomDockableWindow(TComponent* AOwner) : TCustomControl(AOwner)
{
    ControlStyle = (ControlStyle | csAcceptsControls | csClickEvents | csSetCaption | csDoubleClicks) &
                   ~(csCaptureMouse | csOpaque);
    skin_ = DefaultSkin();
    skin_->RegisterDockable(this);
    SetColor(clBtnFace);
    // Each window installs the shared hook once for itself and the destructor uninstalls it once.
    // These calls must stay paired, and so must those for the mouse tracking.
    InstallHookProc(sharedHookProc, HookCodes(hpSendActivateApp, hpSendWindowPosChanged, hpPreDestroy),
                    IsDesigning());
    InitTrackMouseEvent();
}

TBarCustomDockableWindow::~TBarCustomDockableWindow()
{
    // A running drag is ended first, while the window is still whole. After that it is taken out
    // of the lists that point to it, then out of its floating parent, and the hook and the skin
    // are let go last.
    EndDragOf(this);
    floatingList.erase(std::remove(floatingList.begin(), floatingList.end(), this), floatingList.end());
    // Both pointers may name the same dock; the second pass then finds nothing left to remove. The
    // last dock must be visited too, because it keeps a window in its list while that window
    // floats.
    for (TBarDock* d : {currentDock_, lastDock_})
        if (d) {
            d->dockList_.erase(std::remove(d->dockList_.begin(), d->dockList_.end(), this),
                               d->dockList_.end());
            d->visible_.erase(std::remove(d->visible_.begin(), d->visible_.end(), this), d->visible_.end());
            if (d->DragWindow == this) d->DragWindow = nullptr;
        }
    // The dock closes up the row this window leaves (nothing else tells it: the window is gone
    // from its lists before it leaves the dock's controls).
    if (currentDock_ && docked_ && !(currentDock_->ComponentState() & csDestroying)) {
        if (widget_) widget_->hide();
        currentDock_->ArrangeToolbars();
    }
    TBarFloatingWindowParent* fp = floatParent_;
    // Cleared before the parent changes, so that code reached from here on no longer finds a
    // floating parent that is about to be deleted.
    floatParent_ = nullptr;
    if (fp && GetParent() == fp) {
        // Leave the floating parent before it goes, so that it does not free this window (or its
        // widget) again.
        floating_ = true;
        TCustomControl::SetParent(nullptr);
        floating_ = false;
        if (widget_) {
            widget_->hide();
            widget_->setParent(nullptr);
        }
    }
    delete fp;
    UninstallHookProc(sharedHookProc);
    DoneTrackMouseEvent();
    if (skin_) skin_->UnregisterDockable(this);
}

TBarBaseSkin* TBarCustomDockableWindow::EffectiveSkin() const
{
    // A skin of type tbsDisabled gives way to the default skin for measuring and drawing, while
    // skin_ itself is kept. Frame code must therefore ask here and not read skin_.
    if (skin_ && skin_->GetSkinType() != tbsDisabled) return skin_;
    return DefaultSkin();
}

void TBarCustomDockableWindow::SetSkin(TBarBaseSkin* Value)
{
    if (!HandleAllocated()) return;
    // Null stands for the default skin. Another skin may be freed while in use, and Notification
    // then falls back to the default one; this is what the free notification below is for.
    if (!Value) Value = DefaultSkin();
    if (Value == skin_) return;
    if (skin_) skin_->UnregisterDockable(this);
    if (skin_ && skin_ != DefaultSkin()) skin_->RemoveFreeNotification(this);
    skin_ = Value;
    skin_->RegisterDockable(this);
    if (skin_ != DefaultSkin()) skin_->FreeNotification(this);
    recomputeFrame();
    Invalidate();
}

void TBarCustomDockableWindow::Notification(TComponent* AComponent, TOperation Operation)
{
    TCustomControl::Notification(AComponent, Operation);
    // From here on the component is being freed, and the pointers to it are dropped so that none
    // is left dangling. The skin is replaced rather than cleared, and a lost current dock also
    // ends the docked state.
    if (Operation != opRemove) return;
    if (AComponent == defaultDock_) defaultDock_ = nullptr;
    if (AComponent == lastDock_) lastDock_ = nullptr;
    if (AComponent == currentDock_) {
        currentDock_ = nullptr;
        docked_ = false;
    }
    if (AComponent == skin_) {
        skin_ = DefaultSkin();
        skin_->RegisterDockable(this);
    }
    dockForms_.erase(std::remove(dockForms_.begin(), dockForms_.end(), AComponent), dockForms_.end());
    // The form under the floating parent is going. A floating parent that is kept but not in use
    // is deleted. One in use is cut loose from the form if the window floats above all forms;
    // otherwise the window itself leaves it.
    if (floatParent_ && AComponent == floatParent_->ParentForm()) {
        if (GetParent() != floatParent_) {
            delete floatParent_;
            floatParent_ = nullptr;
        } else if (floatingMode_ == fmOnTopOfAllForms) {
            floatParent_->SetParentForm(nullptr);
        } else {
            SetParent(nullptr);
        }
    }
    if (AComponent == floatParent_) floatParent_ = nullptr;
}

void TBarCustomDockableWindow::Loaded()
{
    TCustomControl::Loaded();
    // While csLoading is set, Arrange only marks itself pending. The base call ends that state, so
    // the first layout is done here.
    Arrange();
}

// ---- frame sizes ----

int TBarCustomDockableWindow::DragHandleSize() const
{
    // Outside a dock there is no handle. A dock that forbids dragging has one only for a caption,
    // which needs a left or right dock and a skin with tboDockedCaptions. Without caption and
    // close button the table gives 9, 0 or 6 by style; with either of them 14, except for the
    // middle style, which is 0 only in that first case.
    if (!docked_ || !currentDock_) return 0;
    bool lr = TBIsLeftRight(currentDock_->GetPosition());
    TBarBaseSkin* s = EffectiveSkin();
    bool caption = lr && s->GetSkinType() != tbsDisabled && (s->GetOptions() & tboDockedCaptions);
    if (!currentDock_->GetAllowDrag() && !caption) return 0;
    return dragHandleSizes[caption ? 1 : 0][closeButtonWhenDocked_ ? 1 : 0][dragHandleStyle_];
}

// Stores the frame's thickness, which the client rectangle, the hit test, the painting and the
// mouse coordinates read. It must run again after a change of dock, skin or handle and before any
// of those. A window outside a dock has no frame of its own; when it floats, the floating parent
// carries it.
void TBarCustomDockableWindow::CalcNCSizes()
{
    if (!docked_ || !currentDock_) {
        ncTopLeft_ = Point(0, 0);
        ncBottomRight_ = Point(0, 0);
        return;
    }
    GetDockedNCArea(ncTopLeft_, ncBottomRight_, TBIsLeftRight(currentDock_->GetPosition()));
}

// The handle is added at the top in a left or right dock and at the left otherwise: 9 pixels in a
// top dock give (11, 2) and (2, 2). LeftRight chooses the side alone; the handle's size still
// comes from the current dock.
void TBarCustomDockableWindow::GetDockedNCArea(TPoint& TopLeft, TPoint& BottomRight, bool LeftRight) const
{
    TopLeft = Point(DockedBorder, DockedBorder);
    BottomRight = Point(DockedBorder, DockedBorder);
    int handle = DragHandleSize();
    if (LeftRight)
        TopLeft.Y += handle;
    else
        TopLeft.X += handle;
}

// Goes from the client size to the whole window: with a 9 pixel handle at the left, 100 by 22
// becomes 113 by 26.
TSize TBarCustomDockableWindow::AddDockedNCAreaToSize(TSize S, bool LeftRight) const
{
    TPoint tl, br;
    GetDockedNCArea(tl, br, LeftRight);
    return {S.cx + tl.X + br.X, S.cy + tl.Y + br.Y};
}

int TBarCustomDockableWindow::GetFloatingBorderSize() const
{
    return resizable_ ? FloatingFrameSize : FloatingDialogFrameSize;
}

// Gives the border on all four sides plus the caption at the top if it is shown. The Office XP
// type then takes 2 pixels off the top and 1 off the bottom, whether or not there is a caption.
void TBarCustomDockableWindow::GetFloatingNCArea(TPoint& TopLeft, TPoint& BottomRight) const
{
    int b = GetFloatingBorderSize();
    TopLeft = Point(b, b + (showCaption_ ? SmallCaptionHeight : 0));
    BottomRight = Point(b, b);
    if (EffectiveSkin()->GetSkinType() == tbsOfficeXP) {
        TopLeft.Y -= 2;
        BottomRight.Y -= 1;
    }
}

TSize TBarCustomDockableWindow::AddFloatingNCAreaToSize(TSize S) const
{
    TPoint tl, br;
    GetFloatingNCArea(tl, br);
    return {S.cx + tl.X + br.X, S.cy + tl.Y + br.Y};
}

int TBarCustomDockableWindow::GetNonClientWidth() const { return ncTopLeft_.X + ncBottomRight_.X; }
int TBarCustomDockableWindow::GetNonClientHeight() const { return ncTopLeft_.Y + ncBottomRight_.Y; }

// Starts at (0, 0) in client coordinates. The size stops at zero, so a window smaller than its
// frame does not get a negative rectangle.
TRect TBarCustomDockableWindow::GetClientRect() const
{
    return Rect(0, 0, std::max(0, GetWidth() - GetNonClientWidth()),
                std::max(0, GetHeight() - GetNonClientHeight()));
}

// The sizes are renewed before the dock arranges, so that the layout already counts with the new
// frame.
void TBarCustomDockableWindow::recomputeFrame()
{
    CalcNCSizes();
    if (docked_ && currentDock_) currentDock_->ArrangeToolbars();
    Invalidate();
}

TRect TBarCustomDockableWindow::GetDockedCloseButtonRect(bool LeftRight) const
{
    // The rectangle is in window coordinates, and empty if the handle is 3 pixels or less. A
    // handle of 14 gives a side of 11. In a left dock 30 pixels wide the client is 26 wide, so the
    // button runs from 17 to 28, up to the 2 pixel border; with captions it sits one pixel further
    // left and one lower.
    int side = DragHandleSize() - 3;
    if (side <= 0) return TRect();
    if (!LeftRight) return Bounds(3, 2, side, side);
    TBarBaseSkin* s = EffectiveSkin();
    bool captions = s->GetSkinType() != tbsDisabled && (s->GetOptions() & tboDockedCaptions);
    int cw = GetClientRect().Width();
    int x = cw - side + 2 + (captions ? -1 : 0);
    return Bounds(x, captions ? 4 : 3, side, side);
}

// The point is in window coordinates. A window that is not docked counts as client throughout, so
// currentDock_ is used below only while docked. The close button lies within the frame and must be
// tested before the border is returned.
int TBarCustomDockableWindow::NCHitTest(TPoint P) const
{
    TRect client =
        Rect(ncTopLeft_.X, ncTopLeft_.Y, GetWidth() - ncBottomRight_.X, GetHeight() - ncBottomRight_.Y);
    if (PtInRect(client, P) || !docked_) return HTCLIENT;
    if (closeButtonWhenDocked_ &&
        PtInRect(GetDockedCloseButtonRect(TBIsLeftRight(currentDock_->GetPosition())), P))
        return HT_BarClose;
    return HT_BarBorder;
}

// The docked frame is painted by the window's own widget, so renewing it means repainting the
// whole window.
void TBarCustomDockableWindow::RedrawNCArea()
{
    if (GetVisible()) Invalidate();
}

// ---- properties ----

void TBarCustomDockableWindow::SetAutoResize(bool Value)
{
    autoResize_ = Value;
    if (Value) Arrange();
}

void TBarCustomDockableWindow::SetBorderStyle(TBorderStyle Value)
{
    borderStyle_ = Value;
    if (docked_) recomputeFrame();
}

void TBarCustomDockableWindow::SetCloseButton(bool Value)
{
    closeButton_ = Value;
    if (floatParent_) floatParent_->Invalidate();
}

// The handle's size depends on this flag, 9 without and 14 with a button for instance, hence the
// new frame and dock layout. SetCloseButton concerns the floating frame and only repaints it.
void TBarCustomDockableWindow::SetCloseButtonWhenDocked(bool Value)
{
    closeButtonWhenDocked_ = Value;
    if (docked_) recomputeFrame();
}

void TBarCustomDockableWindow::SetDragHandleStyle(TBarDragHandleStyle Value)
{
    dragHandleStyle_ = Value;
    if (docked_) recomputeFrame();
}

void TBarCustomDockableWindow::SetDockTextAlign(TAlignment V)
{
    dockTextAlign_ = V;
    RedrawNCArea();
    if (floatParent_) floatParent_->Invalidate();
}

void TBarCustomDockableWindow::SetShowCaption(bool Value)
{
    showCaption_ = Value;
    // The floating frame hears of the new caption height first, as Arrange then sizes that frame
    // around the client area again.
    if (floatParent_) floatParent_->FrameChanged();
    Arrange();
}

void TBarCustomDockableWindow::SetResizable(bool Value)
{
    resizable_ = Value;
    if (floatParent_) floatParent_->FrameChanged();
}

void TBarCustomDockableWindow::SetFloatingMode(TBarFloatingMode Value)
{
    floatingMode_ = Value;
    UpdateVisibility();
}

void TBarCustomDockableWindow::SetHideWhenInactive(bool Value)
{
    hideWhenInactive_ = Value;
    UpdateVisibility();
}

void TBarCustomDockableWindow::SetFullSize(bool Value)
{
    if (Value == fullSize_) return;
    fullSize_ = Value;
    if (docked_ && currentDock_) currentDock_->ArrangeToolbars();
}

void TBarCustomDockableWindow::SetStretch(bool Value)
{
    if (Value == stretch_) return;
    stretch_ = Value;
    if (docked_ && currentDock_) currentDock_->ArrangeToolbars();
}

// While the window is not docked the row is just remembered and counts once it is back in a dock.
// An equal value returns early and saves arranging the whole dock again.
void TBarCustomDockableWindow::SetDockRow(int Value)
{
    if (Value == dockRow_) return;
    dockRow_ = Value;
    if (docked_ && currentDock_) currentDock_->ArrangeToolbars();
}

void TBarCustomDockableWindow::SetDockPos(int Value)
{
    if (Value == dockPos_) return;
    dockPos_ = Value;
    if (docked_ && currentDock_) currentDock_->ArrangeToolbars();
}

void TBarCustomDockableWindow::SetCurrentDock(TBarDock* Value)
{
    // Ignored while the form loads. A null dock does not make the window float: it is then placed
    // straight on its form.
    if (ComponentState() & csLoading) return;
    if (Value)
        SetParent(Value);
    else
        SetParent(TBValidToolWindowParentForm(this));
}

void TBarCustomDockableWindow::SetDefaultDock(TBarDock* Value)
{
    defaultDock_ = Value;
    // Lets Notification clear the pointer when that dock is freed.
    if (Value) Value->FreeNotification(this);
}

void TBarCustomDockableWindow::SetLastDock(TBarDock* Value)
{
    // With useLastDock_ on, a docked window has its current dock as the last one, whatever the
    // caller passes.
    if (useLastDock_ && docked_) Value = currentDock_;
    if (Value == lastDock_) return;
    // The dock that is the present parent keeps the window in its list, since it belongs there as
    // a docked window.
    if (lastDock_ && lastDock_ != GetParent()) lastDock_->ChangeDockList(false, this);
    lastDock_ = Value;
    // Giving a dock turns the use of a last dock on; null clears the pointer but leaves that flag
    // as it is.
    if (Value) {
        useLastDock_ = true;
        Value->FreeNotification(this);
        Value->ChangeDockList(true, this);
    }
}

void TBarCustomDockableWindow::SetUseLastDock(bool Value)
{
    // The flag must be set before the call. If it were still on, SetLastDock would turn the null
    // for a docked window back into the current dock, and the last dock could not be cleared.
    useLastDock_ = Value;
    SetLastDock(Value ? currentDock_ : nullptr);
}

void TBarCustomDockableWindow::SetFloatingPosition(TPoint Value)
{
    // A frame already in use is moved at once; otherwise the value waits for SetFloating.
    floatingPosition_ = Value;
    if (isFloating_ && floatParent_ && GetParent() == floatParent_)
        floatParent_->SetBounds(Value.X, Value.Y, floatParent_->GetWidth(), floatParent_->GetHeight());
}

void TBarCustomDockableWindow::AddDockForm(TCustomForm* Form)
{
    // Null and forms already listed are ignored. A form that is freed later leaves the list
    // through Notification.
    if (Form && std::find(dockForms_.begin(), dockForms_.end(), Form) == dockForms_.end()) {
        dockForms_.push_back(Form);
        Form->FreeNotification(this);
    }
}

void TBarCustomDockableWindow::RemoveDockForm(TCustomForm* Form)
{
    dockForms_.erase(std::remove(dockForms_.begin(), dockForms_.end(), Form), dockForms_.end());
}

void TBarCustomDockableWindow::Close()
{
    // Closing hides the window and does not free it. A handler of OnCloseQuery can prevent it by
    // setting the flag to false, and OnClose follows once the window is hidden.
    bool can = true;
    if (OnCloseQuery) OnCloseQuery(this, can);
    if (!can) return;
    SetVisible(false);
    if (OnClose) OnClose(this);
}

bool TBarCustomDockableWindow::IsMovable() const
{
    return (docked_ && currentDock_ && currentDock_->GetAllowDrag()) || isFloating_;
}

// Leaves the caller's values untouched, which means that no limits are added here.
void TBarCustomDockableWindow::GetMinMaxSize(int& AMinClientWidth, int& AMinClientHeight,
                                             int& AMaxClientWidth, int& AMaxClientHeight)
{
    (void)AMinClientWidth;
    (void)AMinClientHeight;
    (void)AMaxClientWidth;
    (void)AMaxClientHeight;
}

void TBarCustomDockableWindow::SizeChanging(int AWidth, int AHeight)
{
    (void)AWidth;
    (void)AHeight;
}

void TBarCustomDockableWindow::DoDockChangingHidden(bool NewFloating, TBarDock* DockingTo)
{
    // SetParent calls this after raising hideCount_, so the handler runs while the window counts
    // as hidden. Nothing is reported during destruction.
    if (!(ComponentState() & csDestroying) && OnDockChangingHidden)
        OnDockChangingHidden(this, NewFloating, DockingTo);
}

TBarFloatingWindowParent* TBarCustomDockableWindow::CreateFloatingWindowParent()
{
    // The floating parent gets no owner, so this class must end its life itself: by delete in the
    // destructor and in Notification, by Release in SetParent.
    return new TBarFloatingWindowParent(nullptr);
}

// ---- parent changes ----

void TBarCustomDockableWindow::SetParent(TWinControl* AParent)
{
    // Docking, floating and leaving a dock all pass through here. The window is hidden and updates
    // are held, the old dock is left, the state flags are switched, the parent is changed and the
    // new dock is joined; Undo then lays out and shows the result. The casts tell docks and
    // floating parents from plain parents, for which they give null.
    auto* oldDock = dynamic_cast<TBarDock*>(GetParent());
    auto* newDock = dynamic_cast<TBarDock*>(AParent);
    auto* newFloatParent = dynamic_cast<TBarFloatingWindowParent*>(AParent);
    auto* oldFloatParent = dynamic_cast<TBarFloatingWindowParent*>(GetParent());
    const bool destroying = ComponentState() & csDestroying;
    auto maintainFloatingList = [&] {
        auto it = std::find(floatingList.begin(), floatingList.end(), this);
        if (isFloating_) {
            if (it == floatingList.end()) floatingList.push_back(this);
        } else if (it != floatingList.end()) {
            floatingList.erase(it);
        }
    };
    // With the same parent only the flags and the floating list are brought in line; there are no
    // events and no layout.
    if (AParent == GetParent()) {
        currentDock_ = newDock;
        docked_ = newDock != nullptr;
        isFloating_ = newFloatParent != nullptr;
        maintainFloatingList();
        return;
    }
    if (!destroying && AParent) {
        // Raised before anything has changed, so the handlers still see the old parent and state.
        if (OnDockChanging) OnDockChanging(this, newFloatParent != nullptr, newDock);
        if (OnRecreating) OnRecreating(this);
    }
    // A raised hideCount_ makes ShowingNow false, which takes a floating window off the screen
    // during the change; moveSuppress_ holds back OnMove. Undo lowers both again.
    ++hideCount_;
    ++moveSuppress_;
    UpdateVisibility();
    if (newDock) newDock->BeginUpdate();
    if (oldDock) oldDock->BeginUpdate();
    // Runs on leaving the function, also when the parent change throws. The window's own update
    // ends first, so that its pending layout happens while the docks are still held. Then the
    // docks are let go, and visibility is settled last, once the counts are down.
    struct Undo {
        TBarCustomDockableWindow* W;
        TBarDock* NewDock;
        TBarDock* OldDock;
        ~Undo()
        {
            W->EndUpdate();
            if (OldDock) OldDock->EndUpdate();
            if (NewDock) NewDock->EndUpdate();
            --W->hideCount_;
            --W->moveSuppress_;
            W->UpdateVisibility();
        }
    };
    if (AParent) DoDockChangingHidden(newFloatParent != nullptr, newDock);
    // With the count raised, the Arrange further down only marks itself pending; the layout is
    // done when Undo ends this update.
    BeginUpdate();
    Undo undo{this, newDock, oldDock};
    ArrangedLength = 0;
    if (oldDock) {
        // A dock that is also the last dock keeps the window in its list while it is away.
        if (!(useLastDock_ && lastDock_ == oldDock)) {
            oldDock->dockList_.erase(std::remove(oldDock->dockList_.begin(), oldDock->dockList_.end(), this),
                                     oldDock->dockList_.end());
        }
        oldDock->ToolbarVisibilityChanged(this, true);
    }
    // Flags and frame are switched before the base call, so that code reached from within it, such
    // as SetBounds, already works with the new state. If the change fails, the catch block derives
    // them again from the parent the window really has.
    currentDock_ = newDock;
    docked_ = newDock != nullptr;
    isFloating_ = newFloatParent != nullptr;
    CalcNCSizes();
    try {
        if (AParent && AParent->Widget() && widget_) {
            // The window keeps its handle: it is carried over to the new parent's window.
            bool wasFloating = floating_;
            floating_ = true;
            TCustomControl::SetParent(AParent);
            floating_ = wasFloating;
            // In Qt, setParent hides a widget and moves it to the new parent's origin, so geometry
            // and visibility have to be set again afterwards.
            widget_->setParent(AParent->Widget());
            widget_->setGeometry(GetLeft(), GetTop(), GetWidth(), GetHeight());
            widget_->setVisible(GetVisible());
        } else {
            TCustomControl::SetParent(AParent);
        }
    } catch (...) {
        floating_ = false;
        currentDock_ = dynamic_cast<TBarDock*>(GetParent());
        docked_ = currentDock_ != nullptr;
        isFloating_ = dynamic_cast<TBarFloatingWindowParent*>(GetParent()) != nullptr;
        CalcNCSizes();
        throw;
    }
    EffectiveRow = -1;
    // During a drag the floating parent is kept, because the window may go back into it and
    // SetFloating can then use it again. Otherwise it is forgotten and released.
    if (oldFloatParent && !dragging_ && oldFloatParent != AParent) {
        if (floatParent_ == oldFloatParent) floatParent_ = nullptr;
        oldFloatParent->Release();
    }
    if (newDock) {
        // With a last dock the window stays in that dock's list also while it floats.
        if (useLastDock_ && !dragging_) SetLastDock(newDock);
        newDock->ChangeDockList(true, this);
    }
    Arrange();
    maintainFloatingList();
    if (isFloating_ && floatParent_) floatParent_->PlaceAt(floatingPosition_);
    if (GetParent()) Moved();
    if (!destroying && AParent) {
        if (OnRecreated) OnRecreated(this);
        if (OnDockChanged) OnDockChanged(this);
    }
}

void TBarCustomDockableWindow::SetFloating(bool Value)
{
    // In the designer a window does not float: either value puts it on its form. Outside it, false
    // does the same for a floating window and does not look for a dock.
    if (!Value || IsDesigning()) {
        if (Value == isFloating_ && !IsDesigning()) return;
        SetParent(TBValidToolWindowParentForm(this));
        return;
    }
    if (isFloating_) return;
    TCustomForm* form = TBValidToolWindowParentForm(this);
    TBarFloatingWindowParent* fp = floatParent_;
    // A floating parent left over from a drag is used again if it belongs to the same form.
    if (!fp || fp->ParentForm() != form) {
        fp = CreateFloatingWindowParent();
        try {
            // The new parent is stored in floatParent_ only after its setup has worked, so a
            // failure leaves the member as it was.
            fp->Setup(this, form);
        } catch (...) {
            delete fp;
            throw;
        }
        floatParent_ = fp;
    }
    // Lets Notification act if the form is freed while the window floats.
    form->FreeNotification(this);
    SetParent(fp);
    fp->PlaceAt(floatingPosition_);
    Arrange();
    // ShowingNow decides, since a window that has just begun to float may still have to stay
    // hidden, for example while the form it belongs to is minimized.
    fp->ShowNoActivate(ShowingNow());
}

// ---- arranging and bounds ----

void TBarCustomDockableWindow::Arrange()
{
    // A call that cannot be carried out now is remembered: EndUpdate makes up for it, while Loaded
    // and SetParent ask for a layout themselves.
    if (updateCount_ > 0 || (ComponentState() & csLoading) || !GetParent()) {
        ArrangePending = true;
        return;
    }
    ArrangePending = false;
    // The size returned is that of the client area; ChangeSize adds the frame. A window placed
    // straight on a form takes the size over only with autoResize_.
    TPoint size = DoArrange(true, TBGetDockTypeOf(currentDock_, isFloating_), isFloating_, currentDock_);
    if (autoResize_ || docked_ || isFloating_) ChangeSize(size.X, size.Y);
}

void TBarCustomDockableWindow::ChangeSize(int AWidth, int AHeight)
{
    // In a dock the window does not apply the size itself but has the dock lay out its windows
    // again.
    if (docked_ && currentDock_) {
        currentDock_->ArrangeToolbars();
        return;
    }
    AWidth += GetNonClientWidth();
    AHeight += GetNonClientHeight();
    // Tells SetBounds that the new size comes from the window's own layout, so that SizeChanging
    // is not called for it.
    ++BoundsUpdating;
    SetBounds(GetLeft(), GetTop(), AWidth, AHeight);
    --BoundsUpdating;
}

void TBarCustomDockableWindow::EndUpdate()
{
    // Of nested updates only the outermost end arranges, and only if something asked for it
    // meanwhile. A call without a matching BeginUpdate does nothing, so the count stays at zero or
    // above.
    if (updateCount_ > 0 && --updateCount_ == 0 && ArrangePending) Arrange();
}

void TBarCustomDockableWindow::SetBounds(int ALeft, int ATop, int AWidth, int AHeight)
{
    // While the window floats, the position passed in is ignored: the floating parent is sized
    // around the client area and the window is put at the client offset inside it.
    // SetFloatingPosition is the way to move it.
    if (isFloating_ && floatParent_ && GetParent() == floatParent_ && !IsDesigning()) {
        floatParent_->SizeForClient(AWidth, AHeight);
        TPoint o = floatParent_->ClientOffset();
        ALeft = o.X;
        ATop = o.Y;
    }
    if (BoundsUpdating == 0 && (AWidth != GetWidth() || AHeight != GetHeight()))
        SizeChanging(AWidth, AHeight);
    TCustomControl::SetBounds(ALeft, ATop, AWidth, AHeight);
}

void TBarCustomDockableWindow::MoveOnScreen(bool OnlyIfFullyOffscreen)
{
    if (!isFloating_ || !floatParent_) return;
    TRect r = floatParent_->BoundsRect();
    TRect work = GetRectOfMonitorContainingRect(r, true);
    TRect x;
    if (OnlyIfFullyOffscreen && IntersectRect(x, r, work)) return;
    // Right and bottom are corrected before left and top, so the top left corner wins if the
    // window is larger than the work area. With a work area from 0 to 1000, a window 1200 wide at
    // 100 first goes to -200 and then to 0.
    if (r.Right > work.Right) OffsetRect(r, work.Right - r.Right, 0);
    if (r.Bottom > work.Bottom) OffsetRect(r, 0, work.Bottom - r.Bottom);
    if (r.Left < work.Left) OffsetRect(r, work.Left - r.Left, 0);
    if (r.Top < work.Top) OffsetRect(r, 0, work.Top - r.Top);
    // Keeps the remembered place in line with the frame, which is moved in the next step.
    floatingPosition_ = r.TopLeft();
    floatParent_->SetBounds(r.Left, r.Top, r.Width(), r.Height());
}

void TBarCustomDockableWindow::Moved()
{
    // Silent while loading and during a parent change, when positions are only passing ones.
    if ((ComponentState() & csLoading) || moveSuppress_ > 0) return;
    if (OnMove) OnMove(this);
}

// ---- visibility ----

void TBarCustomDockableWindow::SetVisible(bool Value)
{
    if (Value == GetVisible()) return;
    TCustomControl::SetVisible(Value);
    // The dock hears of the change first, then a floating frame is shown or hidden, and the event
    // comes last, when both are in place.
    if (!IsDesigning() && docked_ && currentDock_) currentDock_->ToolbarVisibilityChanged(this, false);
    UpdateVisibility();
    if (OnVisibleChanged) OnVisibleChanged(this);
}

bool TBarCustomDockableWindow::ShowingNow() const
{
    // The window's own flag and a running parent change come before all else. A docked window then
    // counts as showing without a look at its form; the tests below concern floating ones.
    if (!GetVisible() || hideCount_ > 0) return false;
    if (!isFloating_ || IsDesigning()) return true;
    if (floatingMode_ == fmOnTopOfParentForm) {
        TCustomForm* f = floatParent_ ? floatParent_->ParentForm() : nullptr;
        // HandleAllocated stands before Widget, so that a form without a window ends the test
        // there.
        if (!f || !f->HandleAllocated() || !f->GetVisible() || !f->Widget()->isVisible() ||
            f->GetWindowState() == wsMinimized)
            return false;
    }
    if (hideWhenInactive_ && !ApplicationIsActive()) return false;
    return true;
}

void TBarCustomDockableWindow::UpdateVisibility()
{
    if (!isFloating_ || !floatParent_ || IsDesigning()) return;
    // Only a window that stays up while the application is inactive needs the inactive caption;
    // one with hideWhenInactive_ is hidden instead.
    bool inactive = !hideWhenInactive_ && !ApplicationIsActive();
    if (inactive != inactiveCaption_) {
        inactiveCaption_ = inactive;
        floatParent_->Invalidate();
    }
    bool showing = ShowingNow();
    // The widget's real state is compared as well. If it no longer matched shownNow_, testing the
    // flag alone would leave a needed show or hide undone.
    if (showing == shownNow_ && floatParent_->Widget()->isVisible() == showing) return;
    shownNow_ = showing;
    floatParent_->ShowNoActivate(showing);
}

// ---- painting ----

void TBarCustomDockableWindow::DrawDockedFrame(QPainter* P)
{
    // Draws from the outside in, in window coordinates: two rings, the handle area with its
    // caption or grip bars, and the close button on top. It needs currentDock_, which the callers
    // check beforehand.
    const int w = GetWidth(), h = GetHeight();
    TBarBaseSkin* skin = EffectiveSkin();
    const TBarSkins type = skin->GetSkinType();
    const bool lr = TBIsLeftRight(currentDock_->GetPosition());
    QColor color = ToQColor(GetColor());
    const QRect whole(0, 0, w, h);
    auto frame = [&](int Inset, const QColor& C) { FrameRing(P, whole, Inset, C); };
    auto raisedInner = [&](const QRect& R) { DrawRaisedInnerEdge(P, R); };
    // Outer ring.
    if (borderStyle_ != bsSingle || type == tbsOfficeXP)
        frame(0, color);
    else
        raisedInner(QRect(0, 0, w, h));
    // Second ring, unless the dock's background shows through the frame.
    const bool background = currentDock_->BackgroundOnWindows();
    // Holds the colour of the second ring, so that the handle area filled further down matches it.
    QColor handleBack = color;
    if (background) {
        // Nothing: the background was drawn over the whole window.
    } else if (type == tbsOfficeXP) {
        bool face = IsMenuBar() && !(skin->GetOptions() & tboMenuTBColor);
        QColor ring = ToQColor(skin->RGBColor(face ? cFace : cToolbar));
        frame(1, ring);
        QColor corner = ToQColor(skin->RGBColor(cFace));
        for (QPoint c : {QPoint(1, 1), QPoint(w - 2, 1), QPoint(1, h - 2), QPoint(w - 2, h - 2)})
            P->fillRect(c.x(), c.y(), 1, 1, corner);
        handleBack = ring;
    } else {
        frame(1, color);
    }
    int handle = DragHandleSize();
    // Caption, grip bars and close button all lie in the handle area, so without one the frame is
    // finished here.
    if (handle <= 0) return;
    // The handle area, from 2 pixels in to the handle's end.
    QRect area = lr ? QRect(2, 2, w - 4, handle) : QRect(2, 2, handle, h - 4);
    if (!background) P->fillRect(area, handleBack);
    bool caption = lr && type != tbsDisabled && (skin->GetOptions() & tboDockedCaptions);
    if (caption) {
        QRect cr(2, 2, w - 4, SmallCaptionHeight - 2);
        P->fillRect(cr, ToQColor(skin->RGBColor(cDockBorderTitle)));
        P->setPen(ToQColor(skin->RGBColor(cCaptionText)));
        QFont f = skin->GetCaptionFont()->GetQFont();
        P->setFont(f);
        int flags = Qt::AlignVCenter | (dockTextAlign_ == taRightJustify ? Qt::AlignRight
                                        : dockTextAlign_ == taCenter     ? Qt::AlignHCenter
                                                                         : Qt::AlignLeft);
        // The close button takes its room from the right: with a handle of 14 the text loses 13
        // pixels there. A caption that does not fit ends in an ellipsis.
        QRect tr = cr.adjusted(2, 0, closeButtonWhenDocked_ ? -(handle - 1) : 0, 0);
        P->drawText(
            tr, flags,
            QFontMetrics(f).elidedText(QString::fromStdString(GetCaption()), Qt::ElideRight, tr.width()));
    } else if (dragHandleStyle_ != dhNone) {
        int bars = dragHandleStyle_ == dhDouble ? 2 : 1;
        // The table counts from inside the 2 pixel border, hence the + 2. An entry of 2 puts the
        // first bar at 4 and a second one, 3 pixels on, at 7.
        int offset = dragHandleOffsets[closeButtonWhenDocked_ ? 1 : 0][dragHandleStyle_] + 2;
        // In a top or bottom dock the button sits at the upper end of the handle, so the bars
        // begin below it, at 2 + 14 = 16.
        int start = 2 + (closeButtonWhenDocked_ ? handle : 0);
        for (int b = 0; b < bars; ++b) {
            int at = offset + b * 3;
            QRect bar = lr ? QRect(start, at, w - start - 2, 3) : QRect(at, start, 3, h - start - 2);
            switch (type) {
                case tbsDisabled: raisedInner(bar); break;
                case tbsOfficeXP: {
                    QColor c = ToQColor(skin->RGBColor(cDragHandle));
                    if (lr)
                        for (int x = bar.left(); x < bar.right(); x += 2)
                            P->fillRect(x, bar.top() + 1, 1, 1, c);
                    else
                        for (int y = bar.top(); y < bar.bottom(); y += 2)
                            P->fillRect(bar.left() + 1, y, 1, 1, c);
                    break;
                }
                default: {
                    QColor c = ToQColor(skin->RGBColor(cDragHandle));
                    if (lr)
                        for (int x = bar.left(); x < bar.right(); x += 4) P->fillRect(x, bar.top(), 2, 2, c);
                    else
                        for (int y = bar.top(); y < bar.bottom(); y += 4) P->fillRect(bar.left(), y, 2, 2, c);
                    break;
                }
            }
        }
    }
    if (closeButtonWhenDocked_) {
        TRect b = GetDockedCloseButtonRect(lr);
        QRect br(b.Left, b.Top, b.Width(), b.Height());
        // With an active skin only hovering draws a box. With a disabled one the raised edge
        // appears for hovering and for pressing alike.
        if (closeHover_ && type != tbsDisabled) {
            P->fillRect(br, ToQColor(skin->RGBColor(cSelBar)));
            P->setPen(ToQColor(skin->RGBColor(cSelBarBorder)));
            P->drawRect(br.adjusted(0, 0, -1, -1));
        } else if (closeHover_ || closePushed_) {
            raisedInner(br);
        }
        // The small x.
        static const uint8_t glyph[8] = {0, 0xCC, 0x78, 0x30, 0x78, 0xCC, 0, 0};
        QColor gc = ToQColor(caption ? clWhite : clBtnText);
        // A pressed button shows its x one pixel further right and down. In the loops below the
        // highest bit of a row is its leftmost pixel.
        int gx = br.left() + 2 + (closePushed_ ? 1 : 0), gy = br.top() + 2 + (closePushed_ ? 1 : 0);
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x)
                if (glyph[y] & (0x80 >> x)) P->fillRect(gx + x, gy + y, 1, 1, gc);
    }
}

void TBarCustomDockableWindow::PaintWindow(QPainter* Painter)
{
    // The frame is drawn first and without a shift. The client painting that follows is moved and
    // clipped to the inside, so it cannot cover the frame, and the painter goes back to the caller
    // in the state it came in.
    if (docked_ && currentDock_) DrawDockedFrame(Painter);
    // The client area paints in its own coordinates.
    Painter->save();
    Painter->translate(ncTopLeft_.X, ncTopLeft_.Y);
    TRect c = GetClientRect();
    Painter->setClipRect(0, 0, c.Width(), c.Height(), Qt::IntersectClip);
    TCustomControl::PaintWindow(Painter);
    Painter->restore();
}

// ---- mouse ----

bool TBarCustomDockableWindow::handleNCMouse(TMessage& M)
{
    // The position is in window coordinates. True means that the frame has taken the message;
    // false sends it on to the client area's handling in WndProc.
    TPoint p = Point(LoWordSigned(M.LParam), HiWordSigned(M.LParam));
    int hit = NCHitTest(p);
    if (hit == HTCLIENT) return false;
    switch (M.Msg) {
        case WM_LBUTTONDOWN:
            if (hit == HT_BarClose)
                closeButtonTrack(ClientToScreen(p));
            else if (IsMovable())
                BeginMoving(p.X, p.Y);
            return true;
        case WM_LBUTTONDBLCLK:
            // A double click on the close button is taken here without docking or floating the
            // window.
            if (hit == HT_BarBorder && IsMovable()) DoubleClick();
            return true;
        case WM_RBUTTONUP: {
            // WM_CONTEXTMENU carries screen coordinates, unlike the mouse message it comes from.
            TPoint s = ClientToScreen(p);
            Perform(WM_CONTEXTMENU, WPARAM(GetHandle()), MAKELPARAM(s.X, s.Y));
            return true;
        }
        case WM_MOUSEMOVE: {
            bool hover = hit == HT_BarClose;
            // Mouse moves come in great numbers, so the frame is repainted only when the hover
            // state really changes.
            if (hover != closeHover_) {
                closeHover_ = hover;
                RedrawNCArea();
            }
            bool inHandle = false;
            // The 2 pixel border counts as part of the handle: in a top dock with a handle of 9, x
            // from 0 to 10 shows the moving cursor. In a left or right dock y is measured instead.
            if (currentDock_ && currentDock_->GetAllowDrag() && DragHandleSize() > 0)
                inHandle = (TBIsLeftRight(currentDock_->GetPosition()) ? p.Y : p.X) < DragHandleSize() + 2;
            if (QWidget* w = WidgetIfAllocated()) {
                if (inHandle)
                    w->setCursor(Qt::SizeAllCursor);
                else
                    w->unsetCursor();
            }
            return true;
        }
        default: return true;  // the frame takes its own mouse messages
    }
}

void TBarCustomDockableWindow::WndProc(TMessage& Message)
{
    if (Message.Msg == WM_PRINT) {
        // The callback adds the docked frame to the printed picture; for a window outside a dock
        // it draws nothing.
        HandleWMPrint(
            this, Message,
            [](TWinControl* W, QPainter* DC, void*) {
                auto* d = static_cast<TBarCustomDockableWindow*>(W);
                if (d->docked_ && d->currentDock_) d->DrawDockedFrame(DC);
            },
            nullptr);
        return;
    }
    if (Message.Msg == WM_PRINTCLIENT) {
        HandleWMPrintClient(this, Message);
        return;
    }
    if (Message.Msg >= WM_MOUSEFIRST && Message.Msg <= WM_MBUTTONUP + 1 /* middle double click */) {
        if (Message.Msg == WM_LBUTTONDOWN && isFloating_ && floatParent_) floatParent_->ClickActivate();
        // While the client area holds the mouse, every message is its own.
        if (docked_ && GetCaptureControl() != this && handleNCMouse(Message)) return;
        // Here the client area has the mouse. For a client hit handleNCMouse returns before it
        // looks at the hover state, so a button left in that direction must lose its highlight
        // here.
        if (closeHover_ && Message.Msg == WM_MOUSEMOVE) {
            closeHover_ = false;
            RedrawNCArea();
        }
        // The client area's messages come in client coordinates.
        Message.LParam = MAKELPARAM(LoWordSigned(Message.LParam) - ncTopLeft_.X,
                                    HiWordSigned(Message.LParam) - ncTopLeft_.Y);
    } else if (Message.Msg == CM_MOUSELEAVE && closeHover_) {
        // The pointer can leave the window straight from the button without another move message,
        // which would leave it highlighted.
        closeHover_ = false;
        RedrawNCArea();
    } else if (Message.Msg == CM_BARSKINCHANGED) {
        // Another skin can change the handle and the captions, so the stored frame sizes are
        // renewed before anything is laid out with them.
        CalcNCSizes();
        if (docked_ && currentDock_)
            currentDock_->ArrangeToolbars();
        else
            Arrange();
        if (floatParent_) floatParent_->FrameChanged();
        Message.Result = 1;
        return;
    } else if (Message.Msg == WM_ERASEBKGND && docked_ && currentDock_ &&
               currentDock_->BackgroundOnWindows()) {
        // The origin is the window's place on the form, negated: a dock at (0, 30) with the window
        // at (50, 2) gives (-50, -32), so the picture joins up with the dock's own. The result of
        // 1 reports the background as erased.
        if (auto* p = reinterpret_cast<QPainter*>(Message.WParam))
            currentDock_->DrawBackground(
                p, Rect(0, 0, GetWidth(), GetHeight()),
                Point(-(currentDock_->GetLeft() + GetLeft()), -(currentDock_->GetTop() + GetTop())));
        Message.Result = 1;
        return;
    } else if (Message.Msg == CM_TEXTCHANGED) {
        if (floatParent_) floatParent_->SetCaption(GetCaption());
        RedrawNCArea();
    } else if (Message.Msg == CM_COLORCHANGED) {
        RedrawNCArea();
    } else if (Message.Msg == WM_MOVE) {
        // The base class handles the move first, so that the repaint and the OnMove handlers
        // follow it.
        TCustomControl::WndProc(Message);
        // The dock's tiles are placed from the form's origin: a moved window shows other ones.
        if (docked_ && currentDock_ && currentDock_->BackgroundOnWindows()) Invalidate();
        Moved();
        return;
    }
    TCustomControl::WndProc(Message);
}

void TBarCustomDockableWindow::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y)
{
    TCustomControl::MouseDown(Button, Shift, X, Y);
    if (Button != mbLeft || !IsMovable()) return;
    // The mouse position comes in client coordinates, while BeginMoving is given window
    // coordinates, as from handleNCMouse. With a frame of (11, 2) at the top left, (5, 3) becomes
    // (16, 5).
    TPoint p = Point(X + ncTopLeft_.X, Y + ncTopLeft_.Y);
    // A press on a visible child control belongs to that control; only the bare area between them
    // moves the window.
    if (TControl* c = ControlAtPos(Point(X, Y), false, true); c && c->GetVisible()) return;
    if (Shift & ssDouble)
        DoubleClick();
    else
        BeginMoving(p.X, p.Y);
}

void TBarCustomDockableWindow::DoubleClick()
{
    if (docked_) {
        // Only a window whose dockMode_ is dmCanFloat may leave its dock this way.
        if (dockMode_ != dmCanFloat) return;
        // It floats where it stands, as a drag let go where it began leaves it: not at an earlier
        // float's place, nor at the screen's corner when it never floated.
        if (QWidget* w = WidgetIfAllocated(); w && w->isVisible()) {
            const QPoint at = w->mapToGlobal(QPoint(0, 0));
            // Set before SetFloating, which places the floating frame at this point. If the window
            // is not on the screen, the earlier floating position stays in force.
            floatingPosition_ = Point(at.x(), at.y());
        }
        SetFloating(true);
        MoveOnScreen(true);
    } else if (lastDock_) {
        // A floating window goes back to its last dock; the default dock counts only when there is
        // none, and with neither the window stays where it is.
        SetParent(lastDock_);
    } else if (defaultDock_) {
        // Row and position are set before the parent changes, so that the dock lays the window out
        // by them and not by the values of an earlier place.
        dockRow_ = 0;
        dockPos_ = -8;
        SetParent(defaultDock_);
    }
}
