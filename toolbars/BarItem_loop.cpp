// The menu loop, keyboard navigation and the mouse handling of viewers.
#include "toolbars/BarItem_loop.h"

#include "toolbars/BarHint.h"

#include "toolbars/BarItem_popup.h"
#include "toolbars/Barcommon.h"

#include "platform/visual/extctrls.h"
#include "platform/visual/forms.h"

#include <QApplication>
#include <QCursor>
#include <QEventLoop>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPointer>
#include <QWidget>

#include <algorithm>
#include <climits>

namespace {

// Must equal the constant of the same name in the layout: the layout keeps these strips free of
// entries, and the mouse test and scrolling here rely on the same height.
const int ScrollArrowHeight = 19;
const int ScrollInterval = 100;
// Window timer ids are this base plus the TBarViewTimerID; StartTimer and StopTimer have to build
// them alike.
const int TimerBase = 9000;

// Counts loops rather than flagging one, since a loop can be started while another is running.
int loopDepth = 0;

TPoint toPoint(const QPoint& p) { return TPoint{p.x(), p.y()}; }

// The views of the loop from the root down through the open submenus.
std::vector<TBarView*> chainOf(TBarView* R)
{
    // Root first and deepest last. The result is a snapshot, empty for a null root, and goes out
    // of date as soon as a popup opens or closes.
    std::vector<TBarView*> c;
    for (TBarView* v = R; v; v = v->OpenPopupView) c.push_back(v);
    return c;
}

// The popup window a view draws into, when it belongs to one.
TBarPopupWindow* popupOf(TBarView* v)
{
    auto* pv = dynamic_cast<TBarPopupWindowView*>(v);
    return pv ? pv->Popup() : nullptr;
}

// Climbs the parent chain, so a press on a child control inside the window counts as well. A
// window without a handle contains nothing.
bool widgetIn(QWidget* w, TWinControl* c)
{
    if (!c || !c->HandleAllocated()) return false;
    QWidget* top = c->WidgetIfAllocated();
    for (QWidget* x = w; x; x = x->parentWidget())
        if (x == top) return true;
    return false;
}

// Tells the loop when its root view goes away under it.
class RootWatch : public TComponent {
public:
    explicit RootWatch(TBarView* v) : TComponent(nullptr), view(v) { v->FreeNotification(this); }
    ~RootWatch() override
    {
        // The notification is withdrawn only while the view still exists; once it has gone, view
        // is null.
        if (view) view->RemoveFreeNotification(this);
    }
    void Notification(TComponent* AComponent, TOperation Operation) override
    {
        TComponent::Notification(AComponent, Operation);
        // Clearing view is what the rest of the loop tests through root(). Quitting lets exec
        // return even if no further event arrives.
        if (Operation == opRemove && AComponent == view) {
            view = nullptr;
            if (loop) loop->quit();
        }
    }
    TBarView* view;
    QEventLoop* loop = nullptr;
};

// An event filter on the whole application combined with a nested event loop. Handlers return true
// to swallow an event and false to let it reach its widget. Since handling an event can destroy
// the root view, root() is tested again after steps that may do so.
class MenuLoop : public QObject {
public:
    MenuLoop(RootWatch& watch, bool trackRight) : watch_(watch), trackRight_(trackRight) {}
    // Lives as long as the loop: viewers and views set Exit and the done action in it, and
    // ProcessMouseLoop hands the action to the caller at the end.
    TBarItemEventData ev;
    QEventLoop loop;
    // The loop returns only after the current handler has unwound, so this flag stops further
    // handling in between.
    bool ended = false;

    TBarView* root() const { return watch_.view; }

    void end()
    {
        ended = true;
        loop.quit();
    }

    // Brings each open view's selection in line with the mouse, then opens submenus and drives
    // scrolling. If a view has the capture, only that one is updated.
    void updateSelections(TPoint P, bool allow)
    {
        if (!root()) return;
        auto chain = chainOf(root());
        TBarView* cap = nullptr;
        for (TBarView* v : chain)
            if (v->Capture) {
                cap = v;
                break;
            }
        // Works from the deepest view up: when a view replaces its child popup, the views that go
        // away have already been handled.
        for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
            TBarView* v = *it;
            if (cap && v != cap) continue;
            TBarItemViewer* before = v->Selected;
            v->UpdateSelection(&P, allow);
            bool in = v->State & vsMouseInWindow;
            // Acts only when the selection has moved off the entry whose popup is open, and there
            // is either a popup to close or a submenu to open.
            if (in && v->Selected != v->OpenViewer &&
                (v->OpenViewer || (v->Selected && (v->Selected->Item->ItemStyle() & tbisSubmenu)))) {
                if (v->IsToolbar) {
                    if (v != root() && !v->Capture) v->State |= vsDropDownMenus;
                    // Toolbars switch menus at once, but only in drop-down mode; an unpressed
                    // toolbar merely moves its highlight.
                    if (v->State & vsDropDownMenus) v->OpenChildPopup(false);
                } else {
                    int delay = GetMenuShowDelay();
                    // Popups wait, so that crossing entries on the way to a submenu does not
                    // flicker. The first move starts both timers; later changes of selection
                    // restart only tiOpen, so the old submenu still closes after the first delay
                    // while the new one waits for the mouse to settle.
                    if (!(v->Timers & (1u << tiOpen))) {
                        v->StartTimer(tiClose, delay);
                        v->StartTimer(tiOpen, delay);
                    } else if (before != v->Selected) {
                        v->StartTimer(tiOpen, delay);
                    }
                }
            }
            // Scroll arrows of tall popups.
            if (in && v->Window) {
                TPoint c = v->ScreenToView(P);
                int h = v->Window->ClientHeight();
                // A running scroll timer is not started again, or steady mouse movement over an
                // arrow would keep putting off the next step. Leaving both arrows stops both
                // timers.
                if (v->ShowUpArrow && c.Y < ScrollArrowHeight) {
                    v->StopTimer(tiScrollDown);
                    if (!(v->Timers & (1u << tiScrollUp))) v->StartTimer(tiScrollUp, ScrollInterval);
                } else if (v->ShowDownArrow && c.Y >= h - ScrollArrowHeight) {
                    v->StopTimer(tiScrollUp);
                    if (!(v->Timers & (1u << tiScrollDown))) v->StartTimer(tiScrollDown, ScrollInterval);
                } else {
                    v->StopTimer(tiScrollUp);
                    v->StopTimer(tiScrollDown);
                }
            }
        }
    }

    // The view and viewer a mouse message goes to.
    void target(TPoint P, TBarView*& view, TBarItemViewer*& viewer)
    {
        view = nullptr;
        viewer = nullptr;
        if (!root()) return;
        auto chain = chainOf(root());
        // Capture wins: the captured view gets the message wherever the mouse is, together with
        // its selected viewer, which may be null.
        for (TBarView* v : chain)
            if (v->Capture) {
                view = v;
                viewer = v->Selected;
                return;
            }
        for (TBarView* v : chain)
            if (v->Selected && v->PointInWindow(P) && v->ViewerFromPoint(v->ScreenToView(P)) == v->Selected) {
                view = v;
                viewer = v->Selected;
                return;
            }
        for (TBarView* v : chain)
            if (v->State & vsMouseInWindow) {
                view = v;
                return;
            }
    }

    bool inLoopWindow(QWidget* w)
    {
        if (!root()) return false;
        for (TBarView* v : chainOf(root())) {
            // Only popup windows count. A toolbar root is left out on purpose of the test in
            // mouse(), which then decides separately what a press on the toolbar means.
            if (TBarPopupWindow* p = popupOf(v))
                if (widgetIn(w, p)) return true;
        }
        return false;
    }

    void afterMessage()
    {
        // INT_MIN in LastCursorPos cannot be a real position; it is a request to look at the mouse
        // again, for instance after the windows under it have changed.
        if (!ended && TBarView::LastCursorPos.X == INT_MIN) {
            TBarView::LastCursorPos = toPoint(QCursor::pos());
            updateSelections(TBarView::LastCursorPos, true);
        }
        if (!ended && root()) {
            // The status line shows the long hint of the entry selected deepest down.
            TBarView* v = root();
            while (v->OpenPopupView && v->OpenPopupView->Selected) v = v->OpenPopupView;
            BarSetStatusHint(v->Selected ? BarLongHint(v->Selected->Item->GetHint()) : std::string());
            // The tooltip is for the deepest open view, while the mouse rests on it.
            TBarView* d = deepest();
            BarHintTrack(d->PointInWindow(TBarView::LastCursorPos) ? d : nullptr, TBarView::LastCursorPos);
        }
    }

    // Closes every menu window at once (a press outside goes on to its target afterwards).
    void closeNow()
    {
        if (!root()) return;
        root()->CloseChildPopups();
        if (TBarPopupWindow* p = popupOf(root())) p->Hide();
    }

    // Expects a live root, which eventFilter has checked. A true result swallows the event; false
    // lets a press that ended the menu still act on what lies under it.
    bool mouse(QWidget* w, QEvent* e)
    {
        auto* me = static_cast<QMouseEvent*>(e);
        TPoint P = toPoint(me->globalPosition().toPoint());
        TBarView* R = root();
        bool right = me->button() == Qt::RightButton;
        bool left = me->button() == Qt::LeftButton;
        switch (e->type()) {
            case QEvent::MouseButtonPress:
            case QEvent::MouseButtonDblClick: {
                if (!left && !right) return true;
                // The test for a press outside comes before the right button test, so a right
                // press outside closes the menu even when right clicks are not tracked.
                if (!inLoopWindow(w)) {
                    bool onRoot = R->Window && widgetIn(w, R->Window);
                    if (R->IsPopup || !onRoot) {
                        closeNow();
                        end();
                        return false;  // the press goes on to its target
                    }
                    if (!R->PointInWindow(P)) {  // on its frame
                        end();
                        return false;
                    }
                    if (left) {
                        updateSelections(P, true);
                        // On the toolbar itself a left press stays in the loop only if it hits an
                        // item that takes clicks. The selection is refreshed first, because the
                        // last mouse move may have been elsewhere.
                        if (!R->Selected || !R->MouseOverSelected ||
                            (R->Selected->Item->ItemStyle() & tbisClicksTransparent)) {
                            closeNow();
                            end();
                            return false;
                        }
                    }
                }
                if (right && !trackRight_) return true;
                // The viewer's MouseDown sets this again if the press lands on an item whose menu
                // was already dropping.
                ev.MouseDownOnMenu = false;
                // A press seen inside the loop means that the next release belongs to it and not
                // to the press that opened the menu.
                R->State &= TBarViewState(~vsIgnoreFirstMouseUp);
                updateSelections(P, true);
                TBarView* tv;
                TBarItemViewer* viewer;
                target(P, tv, viewer);
                if (viewer) {
                    TPoint vp = viewer->ScreenToClient(P);
                    viewer->MouseDown(e->type() == QEvent::MouseButtonDblClick ? ssDouble : 0, vp.X, vp.Y,
                                      ev);
                    if (ev.Exit) end();
                }
                TBarView::LastCursorPos = P;
                return true;
            }
            case QEvent::MouseButtonRelease: {
                if (right && !trackRight_) return true;
                if (!left && !right) return true;
                TBarView::LastCursorPos = P;
                updateSelections(P, false);
                TBarView* tv;
                TBarItemViewer* viewer;
                target(P, tv, viewer);
                if (viewer) {
                    TPoint vp = viewer->ScreenToClient(P);
                    viewer->MouseUp(vp.X, vp.Y, ev);
                    if (ev.Exit) end();
                } else if (tv && (tv != R || !R->IsToolbar)) {
                    // nothing
                } else if (R->State & vsIgnoreFirstMouseUp) {
                    R->State &= TBarViewState(~vsIgnoreFirstMouseUp);
                } else {
                    end();
                }
                return true;
            }
            case QEvent::MouseMove: {
                // Moves that report an unchanged position are ignored, so that a resting mouse
                // does not take the selection back from the keyboard.
                if (P != TBarView::LastCursorPos) {
                    TBarView::LastCursorPos = P;
                    updateSelections(P, true);
                }
                TBarView* tv;
                TBarItemViewer* viewer;
                target(P, tv, viewer);
                if (viewer) {
                    TPoint vp = viewer->ScreenToClient(P);
                    viewer->MouseMove(vp.X, vp.Y, ev);
                    if (ev.Exit) end();
                }
                return true;
            }
            default: return true;
        }
    }

    TBarView* deepest()
    {
        // Needs a live root: with a null one the chain is empty and back() would be invalid.
        auto c = chainOf(root());
        return c.back();
    }

    // Offers a key to the selected viewer, then to the deepest view, then to the accelerators. A
    // handler that consumes it sets k to 0, which ends the chain.
    void key(QKeyEvent* ke)
    {
        bool buttonDown = (QApplication::mouseButtons() & Qt::LeftButton) ||
                          (trackRight_ && (QApplication::mouseButtons() & Qt::RightButton));
        uint16_t vk = VirtualKeyOf(*ke);
        // While a tracked button is held, the selection belongs to the mouse, so keys other than
        // F1 are dropped.
        if (buttonDown && vk != VK_F1) return;
        TShiftState shift = ShiftStateOfModifiers(unsigned(ke->modifiers()), 0);
        TBarView* v = deepest();
        if (vk) {
            uint16_t k = vk;
            if (v->Selected) v->Selected->KeyDown(k, shift, ev);
            if (k && !ev.Exit) v->KeyDown(k, shift, ev);
            if (ev.Exit) {
                end();
                return;
            }
            if (!k) return;
        }
        // The key left unconsumed types characters: accelerators.
        QString text = ke->text();
        // Modifiers such as Alt can leave the event without text; the letter is then taken from
        // the key code so that accelerators still work.
        if (text.isEmpty() && vk >= 'A' && vk <= 'Z') text = QChar(vk);
        for (QChar ch : text) {
            if (ended || !root()) return;
            if (ch.unicode() < 32) continue;
            char32_t c = char32_t(ch.unicode());
            // Fetched again for each character, because the one before may have opened or closed a
            // popup.
            v = deepest();
            bool only = false;
            TBarItemViewer* found = v->NextSelectableWithAccel(v->Selected, c, false, only);
            if (found) {
                v->SetSelected(found);
                // A single match acts as if Return had been pressed. With several, the entry is
                // only selected, and pressing the letter again moves on to the next.
                if (only) {
                    uint16_t k = VK_RETURN;
                    v->KeyDown(k, 0, ev);
                    if (ev.Exit) {
                        end();
                        return;
                    }
                }
                if (!ended) v->ScrollSelectedIntoView();
            } else if (v == root() && !root()->IsPopup && (c == ' ' || c == '-') && Screen->ActiveForm()) {
                ev.DoneActionData.DoneAction = tbdaOpenSystemMenu;
                ev.DoneActionData.Wnd = Screen->ActiveForm()->GetHandle();
                ev.DoneActionData.Key = uint16_t(c);
                end();
                return;
            } else {
                QApplication::beep();
            }
        }
    }

protected:
    // Once ended is set, events pass through untouched until the loop has returned.
    bool eventFilter(QObject* obj, QEvent* e) override
    {
        if (ended) return false;
        if (!root()) {
            end();
            return false;
        }
        switch (e->type()) {
            case QEvent::ApplicationDeactivate:
                end();  // the capture went to another program
                return false;
            case QEvent::MouseButtonPress:
            case QEvent::MouseButtonDblClick:
            case QEvent::MouseButtonRelease:
            case QEvent::MouseMove: {
                // Qt delivers mouse and key input to the native window object first and then to
                // the widget. Handling only the widget's copy avoids acting twice on one event.
                if (!obj->isWidgetType()) return false;
                bool r = mouse(static_cast<QWidget*>(obj), e);
                afterMessage();
                return r;
            }
            case QEvent::Wheel:
            case QEvent::ContextMenu: return obj->isWidgetType();
            // Accepting the override makes Qt deliver the key as an ordinary KeyPress, so no
            // shortcut of the application fires while a menu is open.
            case QEvent::ShortcutOverride: e->accept(); return true;
            case QEvent::KeyPress:
                if (!obj->isWidgetType()) return false;
                key(static_cast<QKeyEvent*>(e));
                afterMessage();
                return true;
            // Swallowed so that a control does not see the release of a key whose press it never
            // received.
            case QEvent::KeyRelease: return obj->isWidgetType();
            default: return false;
        }
    }

private:
    RootWatch& watch_;
    bool trackRight_;
};

// The innermost running loop. ProcessMouseLoop saves the outer one and puts it back when it
// finishes.
MenuLoop* currentLoop = nullptr;

}  // namespace

bool MenuLoopRunning() { return loopDepth > 0; }

// Runs the menu loop for R and blocks until it ends, leaving the outcome in Done. It does not
// carry out that action itself; the caller does so once the menus are closed. R may be destroyed
// meanwhile, which is why the clean-up goes through watch.view and not through R.
void ProcessMouseLoop(TBarView* R, bool MouseDown, bool DropDown, TBarDoneActionData& Done,
                      bool TrackRightButton, bool SelectFirstItem)
{
    RootWatch watch(R);
    MenuLoop ml(watch, TrackRightButton);
    watch.loop = &ml.loop;
    MenuLoop* outer = currentLoop;
    currentLoop = &ml;
    ++loopDepth;
    ml.ev.RootView = R;
    // The opening press below is tested against viewer rectangles, which have to be current by
    // then.
    R->ValidatePositions();
    if (DropDown)
        R->State |= vsDropDownMenus;
    else
        R->State &= TBarViewState(~vsDropDownMenus);
    // Marks the view as busy; EnterToolbarLoop refuses to start a second loop while this is set.
    R->State |= vsOpen;
    // The press that opened the menu (a right click opens it on the press) left its control
    // holding the mouse, and its release never reaches that control: on a window system that
    // sends the pointer to the holder, no click would ever reach the menu's own windows.
    if (GetCaptureControl()) ReleaseCapture();
    // A loop started by a press keeps the press's position (its window recorded it).
    if (!MouseDown) TBarView::LastCursorPos = toPoint(QCursor::pos());
    // Shared by the normal and the exception path, so that the filter, the depth and currentLoop
    // cannot be left behind. Removing a filter that was not yet installed has no effect.
    auto finish = [&] {
        BarSetStatusHint(std::string());
        BarHintCancel();
        if (TBarView* r = watch.view) {
            r->CancelCapture();
            r->State &= TBarViewState(~vsOpen);
        }
        QApplication::instance()->removeEventFilter(&ml);
        --loopDepth;
        currentLoop = outer;
        Done = ml.ev.DoneActionData;
    };
    try {
        // The press that started the loop arrived before the filter, so it is replayed to the
        // selected viewer here. MouseDownOnMenu is cleared afterwards, because otherwise the
        // release of this same press would make MouseUp close the menu at once.
        if (MouseDown && R->Selected) {
            TPoint vp = R->Selected->ScreenToClient(TBarView::LastCursorPos);
            R->Selected->MouseDown(0, vp.X, vp.Y, ml.ev);
            ml.ev.MouseDownOnMenu = false;
        }
        if (!ml.ev.Exit && (R->State & vsDropDownMenus)) R->OpenChildPopup(SelectFirstItem);
        // A replayed press can already have settled the outcome, as with a disabled toolbar item.
        // Then the loop is not entered at all.
        if (!ml.ev.Exit) {
            QApplication::instance()->installEventFilter(&ml);
            ml.loop.exec();
        }
    } catch (...) {
        finish();
        throw;
    }
    finish();
}

void TBarView::EnterToolbarLoop(uint8_t Options)
{
    // Popups are run from their root, and a view that is already in a loop must not start another.
    if (IsPopup || (State & vsOpen)) return;
    TBarDoneActionData done;
    // Drops every state bit except accelerator visibility, so nothing from an earlier loop carries
    // over.
    State &= vsShowAccels;
    TBarAliveWatch alive(this);
    // Runs on success and on failure alike: closes what is still open and brings the highlight in
    // line with the real mouse position. It does nothing if the toolbar was destroyed in the loop.
    auto after = [&] {
        if (!alive.Alive()) return;
        StopAllTimers();
        CloseChildPopups();
        TPoint p = toPoint(QCursor::pos());
        UpdateSelection(&p, true);
    };
    try {
        // Option bits: 1 means a press started the loop, 2 opens the menu at once, 4 tracks the
        // right button. A value of 3 is a press with its menu dropping down.
        ProcessMouseLoop(this, Options & 1, Options & 2, done, false, Options & 4);
    } catch (...) {
        after();
        throw;
    }
    after();
    if (!alive.Alive()) return;  // the toolbar went away with its items
    SetAccelsVisibility(false);
    SetSelected(nullptr);
    // Comes last, after the menus are closed and the selection is cleared, so no member is used
    // once the action has run.
    ExecuteDoneAction(done);
}

// tiClose fires once, while the scroll timers repeat until their arrow disappears, that is, until
// the end of the popup is reached.
void HandleViewTimer(TBarView* View, TBarViewTimerID ID)
{
    switch (ID) {
        case tiOpen:
            View->CloseChildPopups();
            View->OpenChildPopup(false);
            break;
        case tiClose:
            View->StopTimer(tiClose);
            View->CloseChildPopups();
            break;
        case tiScrollUp:
            if (View->ShowUpArrow)
                View->Scroll(false);
            else
                View->StopTimer(tiScrollUp);
            break;
        case tiScrollDown:
            if (View->ShowDownArrow)
                View->Scroll(true);
            else
                View->StopTimer(tiScrollDown);
            break;
    }
}

// ---- timers, accelerators, scrolling ----

void TBarView::StartTimer(TBarViewTimerID ID, int Interval)
{
    // Only popups with a window handle have timers, so calls for toolbars do nothing.
    if (!IsPopup || !Window || !Window->HandleAllocated()) return;
    SetTimer(Window->GetHandle(), TimerBase + ID, uint32_t(std::max(1, Interval)));
    // One bit per timer id. updateSelections reads the bits to tell a running timer from a stopped
    // one.
    Timers |= uint8_t(1u << ID);
}

void TBarView::StopTimer(TBarViewTimerID ID)
{
    if (!(Timers & (1u << ID))) return;
    // The bit is cleared even when the window has already gone and there is no timer left to kill.
    Timers &= uint8_t(~(1u << ID));
    if (Window && Window->HandleAllocated()) KillTimer(Window->GetHandle(), TimerBase + ID);
}

void TBarView::StopAllTimers()
{
    for (TBarViewTimerID id : {tiOpen, tiClose, tiScrollUp, tiScrollDown}) StopTimer(id);
}

void TBarView::SetAccelsVisibility(bool Show)
{
    // Accelerators show when asked for, when the view's style does not hide them, or when the
    // system wants keyboard cues. A request to hide can therefore have no effect.
    bool show = Show || !(Style & vsUseHiddenAccels) || AreKeyboardCuesEnabled();
    if (show == bool(State & vsShowAccels)) return;
    if (show)
        State |= vsShowAccels;
    else
        State &= TBarViewState(~vsShowAccels);
    // Only captions with an accelerator look different, so the others are not repainted.
    for (TBarItemViewer* v : viewers_)
        if (v->CaptionShown() && FindAccelChar(v->GetCaptionText()) != 0) Invalidate(v);
}

// Searches in up to four passes: marked accelerators on enabled items, then on disabled ones, then
// first letters in the same order. RequirePrimaryAccel leaves out the last two. IsOnly tells the
// caller that it may act at once instead of just selecting.
TBarItemViewer* TBarView::NextSelectableWithAccel(TBarItemViewer* Cur, char32_t Key, bool RequirePrimaryAccel,
                                                  bool& IsOnly)
{
    IsOnly = false;
    ValidatePositions();
    const int n = int(viewers_.size());
    if (n == 0) return nullptr;
    char32_t key = char32_t(QChar::toUpper(uint(Key)));
    auto matches = [&](TBarItemViewer* v, bool primary, bool enabled) {
        // Clipped entries count as well, because the caller scrolls the match into view.
        if (!(v->Show || v->Clipped) || !(v->Item->ItemStyle() & tbisSelectable) || !v->Item->GetVisible() ||
            v->Item->GetEnabled() != enabled || !v->CaptionShown())
            return false;
        std::string cap = v->GetCaptionText();
        char32_t a = FindAccelChar(cap);
        if (primary) return a != 0 && char32_t(QChar::toUpper(uint(a))) == key;
        // The first letter stands in only for captions that have no marked accelerator, and a
        // space never matches this way.
        if (a != 0 || key == ' ' || cap.empty()) return false;
        QString s = QString::fromStdString(StripAccelChars(cap));
        return !s.isEmpty() && char32_t(s[0].toUpper().unicode()) == key;
    };
    auto search = [&](int from, bool primary, bool enabled) -> TBarItemViewer* {
        for (int k = 1; k <= n; ++k) {
            // Starts behind the given index and ends on it: with five viewers and from = 3 the
            // order is 4, 0, 1, 2, 3. Repeated presses thus cycle through the matches, and the
            // current one is found again if it is alone.
            TBarItemViewer* v = viewers_[size_t((from + k) % n)];
            if (matches(v, primary, enabled)) return v;
        }
        return nullptr;
    };
    int start = Cur ? IndexOf(Cur) : -1;
    if (start < 0) start = n - 1;  // so that the first viewer comes first
    for (int pass = 0; pass < 4; ++pass) {
        bool primary = pass < 2;
        bool enabled = pass % 2 == 0;
        if (!primary && RequirePrimaryAccel) break;
        if (TBarItemViewer* found = search(start, primary, enabled)) {
            // Searching on from the match leads back to it only if there is no second one. A
            // disabled match always counts as the only one; the Return that key() then sends finds
            // the item disabled and closes the menu.
            IsOnly = !enabled || search(IndexOf(found), primary, enabled) == found;
            return found;
        }
    }
    return nullptr;
}

// Moves by just enough to reveal the nearest clipped entry. With MaxHeight 300 the lower limit is
// 281; if the nearest hidden entry ends at 290, the offset grows by 9. Upwards, an entry starting
// at 5 lowers it by 14.
void TBarView::Scroll(bool Down)
{
    int limitBottom = MaxHeight - ScrollArrowHeight;
    bool found = false;
    int best = 0;
    for (TBarItemViewer* v : viewers_) {
        // Separators are not worth stopping at, so a step goes on to the next real entry.
        if (!v->Clipped || (v->Item->ItemStyle() & tbisSeparator)) continue;
        if (Down && v->BoundsRect.Bottom > limitBottom) {
            if (!found || v->BoundsRect.Bottom < best) best = v->BoundsRect.Bottom;
            found = true;
        } else if (!Down && v->BoundsRect.Top < ScrollArrowHeight) {
            if (!found || v->BoundsRect.Top > best) best = v->BoundsRect.Top;
            found = true;
        }
    }
    if (!found) return;
    ScrollOffset += Down ? best - limitBottom : -(ScrollArrowHeight - best);
    Validated = true;
    InvalidatePositions();
    // The rectangles still hold the old offset, so the layout has to run again; it also clamps
    // ScrollOffset to the valid range.
    UpdatePositions();
}

void TBarView::ScrollSelectedIntoView()
{
    if (!Selected || !Selected->Clipped) return;
    // An entry that starts below the upper arrow's strip must be cut off at the bottom. With
    // MaxHeight 300, one ending at 320 needs 320 - 281 = 39 more; any other entry is brought down
    // to just under the upper arrow.
    if (Selected->BoundsRect.Top >= ScrollArrowHeight) {
        int d = Selected->BoundsRect.Bottom - (MaxHeight - ScrollArrowHeight);
        if (d <= 0) return;
        ScrollOffset += d;
    } else {
        ScrollOffset -= ScrollArrowHeight - Selected->BoundsRect.Top;
    }
    Validated = true;
    InvalidatePositions();
    UpdatePositions();
}

// ---- keys of a view ----

bool TBarView::ClickSelectedItem(TBarItemEventData& EventData)
{
    // A true result tells KeyDown to end the loop, false to stay in it. With nothing selected, the
    // loop ends without an action.
    if (!Selected) return true;
    TBarCustomItem* item = Selected->Item;
    // An item that opens a submenu is not clicked; its popup opens with an entry selected. An item
    // that splits as a combo has a click of its own, so it skips this.
    if (!item->SplitsAsCombo() && OpenChildPopup(true)) {
        if (IsToolbar) State |= vsDropDownMenus;
        return false;
    }
    if (!(item->ItemStyle() & tbisSelectable)) return true;
    GivePriority(Selected);
    EventData.DoneActionData.DoneAction = tbdaClickItem;
    EventData.DoneActionData.ClickItem = item;
    EventData.DoneActionData.Sound = !(EventData.RootView == this && IsToolbar);
    return true;
}

// Sets Key to 0 when it has used the key; anything else goes back unchanged, and key() then tries
// it as an accelerator. Some branches free this view, so they return without touching its members
// again.
void TBarView::KeyDown(uint16_t& Key, TShiftState Shift, TBarItemEventData& EventData)
{
    TBarView* T = GetParentToolbarView();
    auto oneLevelBack = [&] {
        if (ParentView) {
            // Leaving drop-down mode keeps the toolbar from opening the menu again on the next
            // selection.
            if (ParentView->IsToolbar) ParentView->State &= TBarViewState(~vsDropDownMenus);
            ParentView->CloseChildPopups();  // frees this view
        }
    };
    // Needs a non-null T. It selects the neighbouring toolbar item and, in drop-down mode, swaps
    // the open menu for that item's own. This can free the popup whose KeyDown is running.
    auto toolbarStep = [&](bool forward) {
        T->SetSelected(T->NextSelectable(T->Selected, forward));
        if ((T->State & vsDropDownMenus) && T->Selected && !(T->Selected->Item->ItemStyle() & tbisNoAutoOpen))
            T->OpenChildPopup(true);
        else
            T->CloseChildPopups();
    };
    switch (Key) {
        case VK_TAB:
            SetSelected(NextSelectable(Selected, !(Shift & ssShift)));
            ScrollSelectedIntoView();
            break;
        case VK_RETURN:
            if (Selected && Selected->Item->GetEnabled()) {
                if (ClickSelectedItem(EventData)) EventData.Exit = true;
            } else {
                EventData.Exit = true;
            }
            break;
        case VK_MENU:
        case VK_F10: EventData.Exit = true; break;
        case VK_ESCAPE:
            // Escape closes one level at a time and leaves the loop only at the root.
            if (this == EventData.RootView)
                EventData.Exit = true;
            else
                oneLevelBack();
            Key = 0;
            return;
        case VK_LEFT:
        case VK_RIGHT: {
            bool right = Key == VK_RIGHT;
            // Cleared up front because every path below returns directly, some after this view has
            // gone.
            Key = 0;
            // On a vertical toolbar the sideways arrows point to where its menus open.
            if (IsToolbar && Orientation == tbvoVertical && T == this) {
                if (OpenChildPopup(true)) State |= vsDropDownMenus;
                return;
            }
            if (!right) {
                if (T && T->Orientation != tbvoVertical) {
                    // From a first-level menu, Left goes to the previous toolbar item; from a
                    // deeper submenu it only closes that submenu.
                    if (T == this || T == ParentView)
                        toolbarStep(false);
                    else
                        oneLevelBack();
                } else if (this != EventData.RootView) {
                    oneLevelBack();
                }
                return;
            }
            bool opened = false;
            // Right enters a submenu if the entry has one; otherwise it moves on to the next item
            // of a horizontal toolbar.
            if (IsPopup && T != this) opened = OpenChildPopup(true);
            if (!opened && T && T->Orientation != tbvoVertical) toolbarStep(true);
            return;
        }
        case VK_UP:
        case VK_DOWN:
            if (IsToolbar && Orientation != tbvoVertical) {
                if (OpenChildPopup(true) && T) T->State |= vsDropDownMenus;
            } else {
                SetSelected(NextSelectable(Selected, Key == VK_DOWN));
                ScrollSelectedIntoView();
            }
            break;
        case VK_HOME:
        case VK_END:
            // Starting from no viewer, a forward search gives the first selectable item and a
            // backward one the last.
            SetSelected(NextSelectable(nullptr, Key == VK_HOME));
            ScrollSelectedIntoView();
            break;
        case VK_F1:
            // An entry without a help context passes the request up to the entries that led to it;
            // the nearest one with a context wins.
            for (TBarView* v = this; v; v = v->ParentView)
                if (v->Selected && v->Selected->Item->GetHelpContext() != 0) {
                    EventData.DoneActionData.DoneAction = tbdaHelpContext;
                    EventData.DoneActionData.ContextID = v->Selected->Item->GetHelpContext();
                    EventData.Exit = true;
                    break;
                }
            break;
        default: return;
    }
    Key = 0;
}

// ---- mouse and keys of a viewer ----

void TBarItemViewer::KeyDown(uint16_t& Key, TShiftState Shift, TBarItemEventData& EventData)
{
    (void)Key;
    (void)Shift;
    (void)EventData;
}

// The base viewer ignores movement. The loop calls this after the selection is updated, and a
// derived viewer can end the loop by setting Exit.
void TBarItemViewer::MouseMove(int X, int Y, TBarItemEventData& EventData)
{
    (void)X;
    (void)Y;
    (void)EventData;
}

// A press on the button part only prepares a click, which MouseUp completes; a press elsewhere on
// the item opens its popup at once.
void TBarItemViewer::MouseDown(TShiftState Shift, int X, int Y, TBarItemEventData& EventData)
{
    TBarView* toolbarView = View->GetParentToolbarView();
    if (!Item->GetEnabled()) {
        // Pressing a disabled item of the root toolbar ends the loop, while in a popup it is
        // ignored and the menu stays open.
        if (IsToolbarStyle() && View == EventData.RootView) EventData.Exit = true;
        return;
    }
    if (IsPtInButtonPart(X, Y)) {
        if (!IsToolbarStyle()) return;
        if (View == toolbarView) View->State &= TBarViewState(~vsDropDownMenus);
        View->CloseChildPopups();
        // The capture marks the button as the one pressed. MouseUp requires it, so a press begun
        // elsewhere and released here does not click a toolbar button.
        View->SetCapture();
        View->Invalidate(this);
        return;
    }
    bool hadDropDown = View->State & vsDropDownMenus;
    if (!View->OpenChildPopup(false)) return;
    // The menus were already dropping before this press, so its release closes them: a second
    // click on an open menu's title puts it away.
    if (View == toolbarView && hadDropDown) EventData.MouseDownOnMenu = true;
    if (toolbarView) toolbarView->State |= vsDropDownMenus;
    // A double click runs the first shown, enabled default entry of the popup just opened, as if
    // it had been picked there. Combos are left out.
    if ((Shift & ssDouble) && !(Item->ItemStyle() & tbisCombo)) {
        TBarView* menu = View->OpenPopupView;
        if (!menu) return;
        for (int i = 0; i < menu->ViewerCount(); ++i) {
            TBarItemViewer* v = menu->Viewers(i);
            TBarCustomItem* it = v->Item;
            if (v->Show && (it->EffectiveOptions() & tboDefault) && (it->ItemStyle() & tbisSelectable) &&
                it->GetEnabled() && it->GetVisible()) {
                menu->GivePriority(v);
                EventData.DoneActionData.DoneAction = tbdaClickItem;
                EventData.DoneActionData.ClickItem = it;
                EventData.DoneActionData.Sound = !(EventData.RootView == menu && menu->IsToolbar);
                EventData.Exit = true;
                break;
            }
        }
    }
}

void TBarItemViewer::MouseUp(int X, int Y, TBarItemEventData& EventData)
{
    // Read before CancelCapture, since the test further down needs to know whether the press began
    // on a button.
    bool hadCapture = View->Capture;
    View->CancelCapture();
    bool rootToolbar = View == EventData.RootView && !View->IsPopup;
    if (View->MouseOverSelected && View->Selected == this && Item->GetEnabled() &&
        !(Item->ItemStyle() & tbisClicksTransparent)) {
        if (!IsPtInButtonPart(X, Y)) {
            if (rootToolbar && EventData.MouseDownOnMenu) EventData.Exit = true;
            return;
        }
        // Menu entries accept a release alone, which allows pressing on the toolbar, dragging to
        // an entry and letting go. Toolbar buttons need the capture from their own press.
        if (!IsToolbarStyle() || hadCapture) {
            View->GivePriority(this);
            EventData.DoneActionData.DoneAction = tbdaClickItem;
            EventData.DoneActionData.ClickItem = Item;
            EventData.DoneActionData.Sound = !rootToolbar;
            EventData.Exit = true;
        }
        return;
    }
    // A release that hits no usable item ends the loop on the root toolbar; inside a popup it
    // changes nothing.
    if (rootToolbar) EventData.Exit = true;
}

void CancelMenuLoop()
{
    // Ends only the innermost loop; an outer one goes on once this has returned.
    if (currentLoop) currentLoop->end();
}

// Null when no loop is running, and also when the root has been destroyed while its loop is still
// unwinding.
TBarView* MenuLoopRootView() { return currentLoop ? currentLoop->root() : nullptr; }
