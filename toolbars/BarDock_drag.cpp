// Dragging dockable windows between docks and off into floating windows, sizing floating windows,
// and the close buttons of their frames.
//
// Each of these runs from the press that starts it until the button is released: an application
// event filter takes every mouse and key event meanwhile (the window holds the capture), so other
// windows keep painting and nothing else reacts to the input. A release accepts; Esc, another
// press or the application losing the activation cancel.
#include "toolbars/BarDock.h"
#include "toolbars/BarToolWindow.h"

#include "platform/visual/keys.h"

#include <QApplication>
#include <QCursor>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QRubberBand>
#include <QScreen>
#include <QWidget>

#include <algorithm>
#include <memory>

namespace {

// The product is formed in 64 bits so it cannot overflow. A zero divisor gives 0, which covers a
// grabbed window one pixel wide or high, where refSize_ is 0.
int mulDiv(int A, int B, int C) { return C == 0 ? 0 : int((long long)A * B / C); }
bool isLeftRight(const TBarDock* D) { return D->GetPosition() == dpLeft || D->GetPosition() == dpRight; }

TRect screenRectOf(TWinControl* C)
{
    QWidget* w = C->Widget();
    QPoint o = w->mapToGlobal(QPoint(0, 0));
    return Bounds(o.x(), o.y(), w->width(), w->height());
}

TPoint toPoint(const QPointF& P) { return Point(int(P.x()), int(P.y())); }

// The docks a window may be dragged into, in the order they are tried.
void findDocks(TWinControl* Control, TBarCustomDockableWindow* Window, std::vector<TBarDock*>& Out,
               const std::function<bool(TBarDock*)>& Eligible)
{
    auto addIf = [&](TBarDock* d) {
        // The starting dock may already be in the list and must keep its place at the front.
        if (Eligible(d) && std::find(Out.begin(), Out.end(), d) == Out.end()) Out.push_back(d);
    };
    for (TBarDockPosition pos : {dpTop, dpBottom, dpLeft, dpRight})
        for (int i = 0; i < Control->ControlCount(); ++i) {
            auto* d = dynamic_cast<TBarDock*>(Control->Controls(i));
            if (!d || d->GetPosition() != pos || Window->ContainsControl(d) || !d->Showing()) continue;
            findDocks(d, Window, Out, Eligible);
        }
    for (int i = 0; i < Control->ControlCount(); ++i) {
        auto* w = dynamic_cast<TWinControl*>(Control->Controls(i));
        if (!w || dynamic_cast<TBarDock*>(w) || w == Window || Window->ContainsControl(w) || !w->Showing())
            continue;
        findDocks(w, Window, Out, Eligible);
    }
    if (auto* d = dynamic_cast<TBarDock*>(Control)) addIf(d);
}

}  // namespace

// One mouse operation on one window. A begin method records the starting state and calls start();
// eventFilter then feeds the cursor to step(), track() or setPushed(), depending on the kind, and
// finish() runs the matching end method. The object is created with new and has no owner: it
// deletes itself, so after the begin call nobody may keep a pointer to it.
class DragLoop : public QObject {
public:
    enum Kind { Moving, Sizing, Closing };

    DragLoop(TBarCustomDockableWindow* W, Kind K) : window_(W), kind_(K) {}

    // The running loop, or null. The entry points at the end refuse to start another one while it
    // is set.
    static DragLoop* Active;
    TBarCustomDockableWindow* window() const { return window_; }

    void start()
    {
        Active = this;
        QCoreApplication::instance()->installEventFilter(this);
        window_->SetMouseCapture(true);
    }

    // Ends the loop; the object deletes itself.
    void finish(bool Accepted)
    {
        if (finished_) return;
        // The flag, the filter and Active are cleared before the end method runs, so whatever that
        // method sets off finds the loop already over. Deletion is deferred because finish() is
        // usually called from this object's own eventFilter.
        finished_ = true;
        QCoreApplication::instance()->removeEventFilter(this);
        if (Active == this) Active = nullptr;
        if (window_) {
            window_->SetMouseCapture(false);
            switch (kind_) {
                case Moving: endMoving(Accepted); break;
                case Sizing: endSizing(Accepted); break;
                case Closing: endClosing(Accepted); break;
            }
        }
        if (cursorOverridden_) QApplication::restoreOverrideCursor();
        deleteLater();
    }

    // The window goes away: stop without touching it again.
    void abandon()
    {
        // With a null window finish() skips the capture and the end method, and just removes the
        // filter, restores the cursor and schedules the deletion.
        window_ = nullptr;
        finish(false);
    }

    // ---- moving ----
    struct Placement {
        TBarDock* Dock = nullptr;  // none: floating
        TRect ScreenRect;
        // Outer size the window would have in this place, worked out once when the drag begins.
        TSize Size;
        std::vector<std::pair<int, bool>> Rows;  // thickness, holds a full-size window
    };

    // Gathers all that step() needs: the grab point, the candidate docks, and the size the window
    // takes in each of them. Everything is measured before start(), so the later mouse moves
    // compare against fixed numbers.
    void beginMoving(int InitX, int InitY)
    {
        TBarCustomDockableWindow* w = window_;
        startDock_ = w->currentDock_;
        startRow_ = w->dockRow_;
        startPos_ = w->dockPos_;
        startedFloating_ = w->isFloating_;
        if (w->docked_ && startDock_) {
            startDock_->DragWindow = w;
            startDock_->KeepOrder = false;
            // Cleared before the arrange and read back after it, so squeezed_ reflects this pass
            // alone.
            startDock_->Squeezed = false;
            startDock_->CommitNext = true;
            startDock_->ArrangeToolbars();
            squeezed_ = startDock_->Squeezed;
        }
        smooth_ = w->smoothDrag_;
        // Set just for smooth dragging, where the window itself follows the cursor. Otherwise an
        // outline moves and the window stays put until the release.
        w->dragging_ = smooth_;
        // The grab point, relative to the outer top-left corner of what moves.
        TWinControl* outer =
            w->isFloating_ && w->floatParent_ ? static_cast<TWinControl*>(w->floatParent_) : w;
        TRect outerRect = screenRectOf(outer);
        QPoint pressed = w->Widget()->mapToGlobal(QPoint(InitX, InitY));
        startCursor_ = Point(pressed.x(), pressed.y());
        grab_ = Point(startCursor_.X - outerRect.Left, startCursor_.Y - outerRect.Top);
        // One less than the size, so that a grab on the last pixel maps to the last pixel of a
        // rectangle of another size.
        refSize_ = {outerRect.Width() - 1, outerRect.Height() - 1};
        ctrl_ = GetKeyState(VK_CONTROL) < 0 || (QApplication::keyboardModifiers() & Qt::ControlModifier);
        canFloat_ = w->dockMode_ == dmCanFloat;

        // Candidate docks.
        auto eligible = [w](TBarDock* d) {
            return d->GetAllowDrag() && (w->dockableTo_ & DockableTo(d->GetPosition()));
        };
        // A window that may not change docks gets its present dock as the sole candidate, and none
        // if it is not docked.
        if (w->dockMode_ == dmCannotFloatOrChangeDocks) {
            if (w->docked_ && startDock_) docks_.push_back(startDock_);
        } else {
            // The starting dock goes first because step() takes the first dock that is near and
            // accepts; where two docks are both in reach, the window stays in its own.
            if (w->docked_ && startDock_ && eligible(startDock_)) docks_.push_back(startDock_);
            TCustomForm* form = TBGetToolWindowParentForm(w);
            if (form) findDocks(form, w, docks_, eligible);
            for (int i = 0; i < Screen->CustomFormCount(); ++i) {
                TCustomForm* f = Screen->CustomForms(i);
                if (f != form &&
                    std::find(w->dockForms_.begin(), w->dockForms_.end(), f) != w->dockForms_.end())
                    findDocks(f, w, docks_, eligible);
            }
        }
        for (TBarDock* d : docks_) d->CommitPositions();

        // Placements: floating, and one per candidate dock.
        TBarDockType current = TBGetDockTypeOf(w->currentDock_, w->isFloating_);
        TPoint fs = w->DoArrange(false, current, true, nullptr);
        floating_.Size = w->AddFloatingNCAreaToSize({fs.X, fs.Y});
        for (TBarDock* d : docks_) {
            Placement p;
            p.Dock = d;
            p.ScreenRect = screenRectOf(d);
            if (d == w->currentDock_ && w->docked_) {
                // Already docked here, so the actual size is used instead of a computed one.
                p.Size = {w->GetWidth(), w->GetHeight()};
            } else {
                TPoint s = w->DoArrange(false, current, false, d);
                int handle = dockedHandleFor(d);
                bool lr = isLeftRight(d);
                // The drag handle lengthens the window along the dock: it adds to the height in a
                // left or right dock, else to the width. With contents of 100 by 22 and a handle
                // of 9, the size is 113 by 26 in a top dock and 104 by 35 in a left one.
                p.Size = {s.X + 4 + (lr ? 0 : handle), s.Y + 4 + (lr ? handle : 0)};
            }
            // The row sizes are a snapshot. drop() tests against them for the whole drag, so the
            // limits between rows do not shift when the dragged window itself enters or leaves a
            // row.
            for (int r = 0; r <= d->GetHighestRow(true); ++r) {
                bool full = false;
                int t = d->GetCurrentRowSize(r, full);
                p.Rows.emplace_back(t, full);
            }
            placements_.push_back(p);
        }
        if (!smooth_) {
            outline_ = std::make_unique<QRubberBand>(QRubberBand::Rectangle);
            outline_->setWindowFlags(Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus);
        }
        lastCursor_ = startCursor_;
        start();
        // The first step runs at the press point. For a window that starts out floating it ignores
        // the docks, so a mere click cannot dock it.
        step(startCursor_, true);
    }

    // DragHandleSize works from the window's own dock state, so the window is made to look docked
    // in D for the call. Both fields must be put back before anything else reads them.
    int dockedHandleFor(TBarDock* D) const
    {
        TBarDock* saved = window_->currentDock_;
        bool savedDocked = window_->docked_;
        window_->currentDock_ = D;
        window_->docked_ = true;
        int h = window_->DragHandleSize();
        window_->currentDock_ = saved;
        window_->docked_ = savedDocked;
        return h;
    }

    // Places a rectangle of the given size so that the cursor holds it at the same relative spot
    // as at the press. If the window was 201 wide and grabbed at 50, a placement 101 wide gets its
    // left edge 100 * 50 / 200 = 25 pixels left of the cursor.
    TRect dragRectFor(const TSize& Size, TPoint Cursor) const
    {
        int l = Cursor.X - mulDiv(Size.cx - 1, grab_.X, refSize_.cx);
        int t = Cursor.Y - mulDiv(Size.cy - 1, grab_.Y, refSize_.cy);
        return Bounds(l, t, Size.cx, Size.cy);
    }

    // Tells whether the cursor is close enough to a dock to snap into it. A slack of 25 pixels is
    // shared between the two sides according to the grab point: grabbed at the left edge, all of
    // it lies before the dock; grabbed at 100 of 200, a is 12, so 13 pixels lie before and 12
    // after. The dragged rectangle must also overlap the dock, widened by 3 pixels.
    bool near(const Placement& P, TPoint C) const
    {
        TRect r = P.ScreenRect;
        InflateRect(r, 3, 3);
        int a = mulDiv(25, grab_.X, refSize_.cx), b = mulDiv(25, grab_.Y, refSize_.cy);
        if (C.X < r.Left - 25 + a || C.X >= r.Right + a) return false;
        // Left and right docks get no slack at their ends; the cursor has to be level with them.
        if (isLeftRight(P.Dock) && (C.Y < r.Top || C.Y >= r.Bottom)) return false;
        if (C.Y < r.Top - 25 + b || C.Y >= r.Bottom + b) return false;
        TRect x;
        TRect d = dragRectFor(P.Size, C);
        return IntersectRect(x, d, r);
    }

    void setCursor(Qt::CursorShape Shape)
    {
        // The override is pushed once and changed from then on, so the single restore in finish()
        // balances it.
        if (!cursorOverridden_) {
            QApplication::setOverrideCursor(Shape);
            cursorOverridden_ = true;
        } else {
            QApplication::changeOverrideCursor(Shape);
        }
    }

    // Picks the place for a cursor position, computes the rectangle there, and either shows it as
    // an outline or, in smooth mode, moves the window at once through drop(). A null target means
    // floating.
    void step(TPoint Cursor, bool FirstRun)
    {
        TBarCustomDockableWindow* w = window_;
        const Placement* target = nullptr;
        TBarDock* cur = w->docked_ ? w->currentDock_ : nullptr;
        // While the order is kept the window slides within its dock, and neither distance nor Ctrl
        // can take it out.
        if (cur && cur->KeepOrder) {
            for (const Placement& p : placements_)
                if (p.Dock == cur) target = &p;
        } else if (!(FirstRun && startedFloating_) && !ctrl_) {
            for (const Placement& p : placements_) {
                if (!near(p, Cursor)) continue;
                bool accept = true;
                // The handler may refuse, in which case the search goes on with the next dock in
                // reach.
                if (p.Dock->OnRequestDock) p.Dock->OnRequestDock(p.Dock, w, accept);
                if (accept) {
                    target = &p;
                    break;
                }
            }
        }
        TRect rect;
        if (target) {
            rect = dragRectFor(target->Size, Cursor);
        } else {
            TRect work = GetRectOfMonitorContainingPoint(Cursor, true);
            TPoint c = Cursor;
            // The max keeps the upper bound from falling below the lower one, which std::clamp
            // does not allow, if the work area is empty.
            c.X = std::clamp(c.X, work.Left, std::max(work.Left, work.Right - 1));
            c.Y = std::clamp(c.Y, work.Top, std::max(work.Top, work.Bottom - 1));
            rect = dragRectFor(floating_.Size, c);
            // The window may be pushed partly off the work area, but a strip stays in view. With a
            // border of 4 the inset is 8, so a window dragged out to the left stops with its last
            // 8 pixels visible.
            int inset = w->GetFloatingBorderSize() + 4;
            TRect s = work;
            InflateRect(s, -inset, -inset);
            if (rect.Bottom < s.Top) OffsetRect(rect, 0, s.Top - rect.Bottom);
            if (rect.Top > s.Bottom) OffsetRect(rect, 0, s.Bottom - rect.Top);
            if (rect.Right < s.Left) OffsetRect(rect, s.Left - rect.Right, 0);
            if (rect.Left > s.Right) OffsetRect(rect, s.Right - rect.Left, 0);
            TPoint tl, br;
            w->GetFloatingNCArea(tl, br);
            // The top is held more tightly, so part of the upper frame can still be grabbed. If
            // tl.Y is 20, the window may rise 16 pixels above the work area, which leaves 4 of
            // those 20 in view.
            int minTop = work.Top + 4 - tl.Y;
            if (rect.Top < minTop) OffsetRect(rect, 0, minTop - rect.Top);
        }
        target_ = target;
        if (!target && !canFloat_) {
            // The empty rectangle means that there is nowhere to go: the outline is hidden, a
            // smooth drag leaves the window where it is, and endMoving() drops nothing.
            rect = TRect();
            setCursor(Qt::ForbiddenCursor);
        } else if (cur && cur->KeepOrder) {
            setCursor(isLeftRight(cur) ? Qt::SizeVerCursor : Qt::SizeHorCursor);
        } else if (cursorOverridden_) {
            setCursor(Qt::ArrowCursor);
        }
        dragRect_ = rect;
        if (!smooth_) {
            if (IsRectEmpty(rect)) {
                outline_->hide();
            } else {
                outline_->setGeometry(rect.Left, rect.Top, rect.Width(), rect.Height());
                outline_->show();
            }
        } else if (!IsRectEmpty(rect)) {
            drop(target, rect);
        }
        lastCursor_ = Cursor;
    }

    // Puts the window into a dock row or lets it float at Rect. It runs on each step of a smooth
    // drag and once more when a drag is accepted.
    void drop(const Placement* Target, TRect Rect)
    {
        TBarCustomDockableWindow* w = window_;
        if (Target) {
            TBarDock* d = Target->Dock;
            bool lr = isLeftRight(d);
            TRect r = Rect;
            // From screen to dock coordinates, since rows and dockPos_ count from the dock's
            // corner.
            OffsetRect(r, -Target->ScreenRect.Left, -Target->ScreenRect.Top);
            int row = w->dockRow_;
            bool newRow = false;
            if (!d->KeepOrder) {
                // The middle of the window across the dock decides the row. Take a first row 28
                // thick, so dd is 7: a middle below 7 opens a new row before it, 7 to 20 joins it,
                // and from 21 on the next row is examined. With a full-size window involved dd is
                // 14 and joining is ruled out, so the result is always a new row.
                int mid = lr ? (r.Left + r.Right) / 2 : (r.Top + r.Bottom) / 2;
                int start = 0;
                bool found = false;
                for (size_t i = 0; i < Target->Rows.size() && !found; ++i) {
                    auto [t, full] = Target->Rows[i];
                    // An empty row has no thickness to aim at, yet it keeps its index.
                    if (t == 0) continue;
                    bool half = full || w->fullSize_;
                    int dd = half ? t / 2 : t / 4;
                    if (mid < start + dd) {
                        row = int(i);
                        newRow = true;
                        found = true;
                        break;
                    }
                    start += t;
                    if (!half && mid < start - dd) {
                        row = int(i);
                        found = true;
                    }
                }
                if (!found) {
                    // Beyond the last row, or in a dock without rows, the window gets a new row at
                    // the end.
                    row = int(Target->Rows.size());
                    newRow = true;
                }
            }
            if (newRow) squeezed_ = false;
            // In a squeezed row, moving more than 9 pixels along the dock switches to keeping the
            // order, which pins the window to this dock until the drag ends. Going to another row
            // or dock first gives up that chance for the rest of the drag.
            if (squeezed_) {
                if (d == startDock_ && row == startRow_) {
                    int dist = lr ? lastCursor_.Y - startCursor_.Y : lastCursor_.X - startCursor_.X;
                    if (std::abs(dist) > 9) {
                        squeezed_ = false;
                        d->KeepOrder = true;
                        setCursor(lr ? Qt::SizeVerCursor : Qt::SizeHorCursor);
                    }
                } else {
                    squeezed_ = false;
                }
            }
            w->dockRow_ = row;
            w->dockPos_ = lr ? r.Top : r.Left;
            if (w->GetParent() != d) w->SetParent(d);
            // Intermediate steps of a smooth drag do not ask for a commit; the final drop does,
            // because endMoving() has cleared dragging_ by then.
            d->CommitNext = !w->dragging_;
            w->NewRow = newRow;
            d->ArrangeToolbars();
            // The request for a new row holds for this one arrange; left set, it would carry over
            // into later ones.
            w->NewRow = false;
        } else {
            squeezed_ = false;
            // Stored beforehand because SetFloating, unlike SetFloatingPosition, is given no
            // position.
            w->floatingPosition_ = Rect.TopLeft();
            if (w->isFloating_)
                w->SetFloatingPosition(Rect.TopLeft());
            else
                w->SetFloating(true);
            w->MoveOnScreen(true);
        }
        w->Repaint();
    }

    void endMoving(bool Accepted)
    {
        TBarCustomDockableWindow* w = window_;
        if (outline_) outline_->hide();
        w->dragging_ = false;
        // A cancelled drag skips this drop and nothing more: what a smooth drag has already moved
        // stays moved.
        if (Accepted && !IsRectEmpty(dragRect_)) drop(target_, dragRect_);
        if (w->useLastDock_ && w->currentDock_ && w->docked_) w->SetLastDock(w->currentDock_);
        // The floating parent kept alive for reuse during the drag goes when the window left it.
        if (TBarFloatingWindowParent* fp = w->floatParent_; fp && fp != w->GetParent()) {
            w->floatParent_ = nullptr;
            fp->Release();
        }
        w->dragging_ = false;
        for (TBarDock* d : docks_)
            if (d->DragWindow == w) d->DragWindow = nullptr;
        // The starting dock is absent from docks_ when it was not eligible, so it is handled on
        // its own.
        if (startDock_ && startDock_->DragWindow == w) startDock_->DragWindow = nullptr;
        if (w->currentDock_) w->currentDock_->KeepOrder = false;
        if (!w->docked_) {
            // The steps may have overwritten row and position while passing over docks. A window
            // that ends up floating gets back the values it had before the drag.
            w->dockRow_ = startRow_;
            w->dockPos_ = startPos_;
        }
    }

    // ---- sizing ----
    void beginSizing(TBarSizeHandle Handle)
    {
        TBarCustomDockableWindow* w = window_;
        TBarFloatingWindowParent* fp = w->floatParent_;
        // Sizing works on the floating frame. Without one the object goes away directly; start()
        // has not run, so there is no filter or capture to undo.
        if (!w->isFloating_ || !fp) {
            Active = nullptr;
            deleteLater();
            return;
        }
        handle_ = Handle;
        int minW = 0, minH = 0, maxW = 0, maxH = 0;
        w->GetMinMaxSize(minW, minH, maxW, maxH);
        // Asking for the outer size of an empty client area yields the frame alone. The window's
        // limits are for its client area, while the rectangles here are outer ones, so a minimum
        // of 100 with a frame of 8 becomes 108. A maximum of 0 stays 0 and means no limit.
        TSize frame = w->AddFloatingNCAreaToSize({0, 0});
        minSize_ = {minW + frame.cx, minH + frame.cy};
        maxSize_ = {maxW > 0 ? maxW + frame.cx : 0, maxH > 0 ? maxH + frame.cy : 0};
        moveLeft_ = Handle == twshLeft || Handle == twshTopLeft || Handle == twshBottomLeft;
        moveRight_ = Handle == twshRight || Handle == twshTopRight || Handle == twshBottomRight;
        moveTop_ = Handle == twshTop || Handle == twshTopLeft || Handle == twshTopRight;
        moveBottom_ = Handle == twshBottom || Handle == twshBottomLeft || Handle == twshBottomRight;
        w->ResizeBegin(Handle);
        smooth_ = w->smoothDrag_;
        startRect_ = fp->BoundsRect();
        sizeRect_ = startRect_;
        startCursor_ = fp->LastPressScreen;
        // On a single monitor the cursor stays on it while sizing, so the window's edge cannot
        // be pulled off the screen. The system offers no confinement here: a cursor that leaves
        // is moved back (where the platform lets a program move the cursor) and its position
        // counts as the nearest point on the monitor.
        confine_ = (w->DockableWindowStyles & tbdsResizeClipCursor) && QGuiApplication::screens().size() == 1;
        if (confine_) {
            QRect g = QGuiApplication::primaryScreen()->geometry();
            // Built from left plus width because QRect::right() is one less than the exclusive
            // edge used here.
            confineRect_ = Rect(g.left(), g.top(), g.left() + g.width(), g.top() + g.height());
        }
        if (!smooth_) {
            outline_ = std::make_unique<QRubberBand>(QRubberBand::Rectangle);
            outline_->setWindowFlags(Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus);
            outline_->setGeometry(startRect_.Left, startRect_.Top, startRect_.Width(), startRect_.Height());
            outline_->show();
        }
        start();
    }

    void track(TPoint Cursor)
    {
        if (confine_) {
            TPoint c = ConfinedCursorPos(confineRect_, Cursor);
            if (c != Cursor) QCursor::setPos(c.X, c.Y);
            Cursor = c;
        }
        int dx = Cursor.X - startCursor_.X, dy = Cursor.Y - startCursor_.Y;
        // Always worked out from the starting rectangle, not the previous one. Once the cursor
        // comes back from beyond a size limit, the edge meets it again without drift.
        TRect r = startRect_;
        if (moveLeft_) r.Left += dx;
        if (moveRight_) r.Right += dx;
        if (moveTop_) r.Top += dy;
        if (moveBottom_) r.Bottom += dy;
        // Applies the limits by shifting the edge being dragged, while the opposite one stays put.
        // With a minimum of 100, an axis from 0 to 80 becomes -20 to 80 when the low edge moves,
        // else 0 to 100.
        auto fixAxis = [](int& Lo, int& Hi, bool MoveLo, int Min, int Max) {
            int size = Hi - Lo;
            int want = size < Min ? Min : (Max > 0 && size > Max) ? Max : size;
            if (want == size) return;
            if (MoveLo)
                Lo = Hi - want;
            else
                Hi = Lo + want;
        };
        fixAxis(r.Left, r.Right, moveLeft_, minSize_.cx, maxSize_.cx);
        fixAxis(r.Top, r.Bottom, moveTop_, minSize_.cy, maxSize_.cy);
        // The window is given the new and the previous rectangle, so sizeRect_ must not be updated
        // before this call.
        window_->ResizeTrack(r, sizeRect_);
        sizeRect_ = r;
        if (smooth_)
            applySize(r);
        else
            outline_->setGeometry(r.Left, r.Top, r.Width(), r.Height());
    }

    // Sizes the frame, then the window inside it, between BeginUpdate and EndUpdate.
    void applySize(const TRect& R)
    {
        TBarCustomDockableWindow* w = window_;
        TBarFloatingWindowParent* fp = w->floatParent_;
        if (!fp) return;
        w->BeginUpdate();
        w->ResizeTrackAccept();
        fp->SetBounds(R.Left, R.Top, R.Width(), R.Height());
        TSize frame = w->AddFloatingNCAreaToSize({0, 0});
        w->SetBounds(0, 0, R.Width() - frame.cx, R.Height() - frame.cy);
        // Sets the position again but keeps whatever size the frame has after the window inside
        // was sized.
        fp->SetBounds(R.Left, R.Top, fp->GetWidth(), fp->GetHeight());
        w->EndUpdate();
        w->MoveOnScreen(true);
    }

    void endSizing(bool Accepted)
    {
        if (outline_) outline_->hide();
        // A smooth resize has been applied step by step already. With an outline, cancelling
        // leaves the window as it was. ResizeEnd follows in either case, to match ResizeBegin.
        if (!smooth_ && Accepted) applySize(sizeRect_);
        window_->ResizeEnd();
    }

    // ---- close buttons ----
    void beginClosing(TPoint ScreenPos)
    {
        TBarCustomDockableWindow* w = window_;
        if (w->docked_) {
            // The button is converted to screen coordinates once, because the filter gets events
            // for any widget and compares global positions.
            TRect b = w->GetDockedCloseButtonRect(isLeftRight(w->currentDock_));
            QPoint o = w->Widget()->mapToGlobal(QPoint(b.Left, b.Top));
            closeRect_ = Bounds(o.x(), o.y(), b.Width(), b.Height());
        } else if (w->floatParent_) {
            TRect b = w->floatParent_->CloseButtonRect();
            QPoint o = w->floatParent_->Widget()->mapToGlobal(QPoint(b.Left, b.Top));
            closeRect_ = Bounds(o.x(), o.y(), b.Width(), b.Height());
        }
        setPushed(PtInRect(closeRect_, ScreenPos));
        start();
    }

    // Repaints only when the state changes, so moving about within the button causes no flicker.
    // pushed_ is what endClosing() goes by.
    void setPushed(bool Pushed)
    {
        TBarCustomDockableWindow* w = window_;
        if (w->docked_) {
            if (w->closePushed_ != Pushed) {
                w->closePushed_ = Pushed;
                w->RedrawNCArea();
            }
        } else if (w->floatParent_ && w->floatParent_->ClosePushed != Pushed) {
            w->floatParent_->ClosePushed = Pushed;
            w->floatParent_->Invalidate();
        }
        pushed_ = Pushed;
    }

    void endClosing(bool Accepted)
    {
        // Read before setPushed(false) clears it. Close comes last, since the window may not
        // outlast it.
        bool close = Accepted && pushed_;
        setPushed(false);
        if (close) window_->Close();
    }

protected:
    // Returning true swallows the event for the whole application; events of other kinds, such as
    // painting, pass through.
    bool eventFilter(QObject* Obj, QEvent* E) override
    {
        (void)Obj;
        if (finished_ || !window_) return false;
        switch (E->type()) {
            case QEvent::MouseMove: {
                TPoint c = toPoint(static_cast<QMouseEvent*>(E)->globalPosition());
                if (kind_ == Moving) {
                    if (c != lastCursor_) step(c, false);
                } else if (kind_ == Sizing) {
                    track(c);
                } else {
                    setPushed(PtInRect(closeRect_, c));
                }
                return true;
            }
            case QEvent::MouseButtonRelease: {
                auto* m = static_cast<QMouseEvent*>(E);
                if (m->button() == Qt::LeftButton) {
                    TPoint c = toPoint(m->globalPosition());
                    // The release may come at a point no move event reported, so that position is
                    // applied before accepting.
                    if (kind_ == Moving && c != lastCursor_) step(c, false);
                    if (kind_ == Sizing) track(c);
                    if (kind_ == Closing) setPushed(PtInRect(closeRect_, c));
                    finish(true);
                }
                return true;
            }
            case QEvent::MouseButtonPress:
            case QEvent::MouseButtonDblClick:
                if (static_cast<QMouseEvent*>(E)->button() == Qt::LeftButton) finish(false);
                return true;
            case QEvent::KeyPress:
            case QEvent::KeyRelease: {
                auto* k = static_cast<QKeyEvent*>(E);
                if (k->key() == Qt::Key_Control && kind_ == Moving) {
                    bool down = E->type() == QEvent::KeyPress;
                    // Auto-repeat sends further presses, which change nothing. A real change
                    // repeats the step at the last position, so holding Ctrl undocks, and letting
                    // go docks again, without moving the mouse.
                    if (down != ctrl_) {
                        ctrl_ = down;
                        step(lastCursor_, false);
                    }
                } else if (k->key() == Qt::Key_Escape && (E->type() == QEvent::KeyPress || kind_ == Sizing)) {
                    finish(false);
                }
                return true;
            }
            // Cancels but lets the event through, as others need to learn of the deactivation too.
            case QEvent::ApplicationDeactivate: finish(false); return false;
            case QEvent::Wheel:
            case QEvent::ShortcutOverride:
            case QEvent::Shortcut: return true;
            default: return false;
        }
    }

private:
    TBarCustomDockableWindow* window_;
    Kind kind_;
    bool finished_ = false;
    bool cursorOverridden_ = false;
    // moving
    TBarDock* startDock_ = nullptr;
    int startRow_ = 0, startPos_ = -1;
    bool startedFloating_ = false;
    bool squeezed_ = false;
    bool smooth_ = true;
    TPoint startCursor_, lastCursor_, grab_;
    TSize refSize_;
    bool ctrl_ = false;
    bool canFloat_ = true;
    std::vector<TBarDock*> docks_;
    std::vector<Placement> placements_;
    Placement floating_;
    // Points into placements_, which is filled before the first step and must not be changed
    // afterwards, or this would dangle.
    const Placement* target_ = nullptr;
    TRect dragRect_;
    std::unique_ptr<QRubberBand> outline_;
    // sizing
    bool confine_ = false;
    TRect confineRect_{};
    TBarSizeHandle handle_ = twshRight;
    TSize minSize_, maxSize_;
    bool moveLeft_ = false, moveRight_ = false, moveTop_ = false, moveBottom_ = false;
    TRect startRect_, sizeRect_;
    // closing
    TRect closeRect_;
    bool pushed_ = false;
};

DragLoop* DragLoop::Active = nullptr;

// For a window that goes away during its own drag; a loop that belongs to another window carries
// on.
void EndDragOf(TBarCustomDockableWindow* Window)
{
    if (DragLoop::Active && DragLoop::Active->window() == Window) DragLoop::Active->abandon();
}

void TBarCustomDockableWindow::BeginMoving(int InitX, int InitY)
{
    // The loop needs the application object to install its filter, and a second loop would compete
    // with the first for the same events.
    if (DragLoop::Active || !QCoreApplication::instance()) return;
    auto* loop = new DragLoop(this, DragLoop::Moving);
    loop->beginMoving(InitX, InitY);
}

void TBarCustomDockableWindow::BeginSizing(TBarSizeHandle SizeHandle)
{
    if (DragLoop::Active || !QCoreApplication::instance()) return;
    auto* loop = new DragLoop(this, DragLoop::Sizing);
    loop->beginSizing(SizeHandle);
}

void TBarCustomDockableWindow::closeButtonTrack(TPoint ScreenPos)
{
    if (DragLoop::Active || !QCoreApplication::instance()) return;
    auto* loop = new DragLoop(this, DragLoop::Closing);
    loop->beginClosing(ScreenPos);
}
