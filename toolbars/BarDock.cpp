// Docks: the rows of dockable windows along a window's edge, their arrangement, background and
// bound lines. The dockable windows are BarDock_window.cpp's, their drags BarDock_drag.cpp's.
#include "toolbars/BarDock.h"

#include "platform/visual/qorwidget.h"
#include "toolbars/BarToolWindow.h"
#include "toolbars/Barhook.h"

#include <QApplication>
#include <QPainter>
#include <QWidget>

#include <algorithm>

// Keeps the rows of dockable windows on a dock and lays them out. Setters, child realignment and
// changes of the bars' visibility lead to ArrangeToolbars, which turns the requested dockRow_ and
// dockPos_ of each window into effective ones, sets the windows' bounds and then the dock's own
// thickness. dockList_ holds the windows that belong to the dock, hidden ones included, and
// visible_ those now shown on it. A call made while lock_ is held or while loading is only noted
// in arrangePending_, and EndUpdate or Loaded does the work later. The message handler paints a
// shared background and relays some messages to floating bars.
QOR_IMPLEMENT_CLASS(TBarDock, TCustomControl, "Bardock") {}

// Floating wins over the dock, so a floating window gets dtFloating even when a dock is passed; a
// null dock counts as not docked.
TBarDockType TBGetDockTypeOf(const TBarDock* Dock, bool Floating)
{
    if (Floating) return dtFloating;
    if (!Dock) return dtNotDocked;
    return TBIsLeftRight(Dock->GetPosition()) ? dtLeftRight : dtTopBottom;
}

TCustomForm* TBGetToolWindowParentForm(const TControl* Window)
{
    TCustomForm* result = nullptr;
    // The walk does not stop at the first form: a later match replaces an earlier one, so the
    // outermost form is the result.
    for (const TControl* c = Window ? Window->GetParent() : nullptr; c; c = c->GetParent())
        if (auto* f = dynamic_cast<const TCustomForm*>(c)) result = const_cast<TCustomForm*>(f);
    // A floating window sits in a helper parent, so the form that this helper belongs to is given
    // instead. The cast also takes a null result and leaves it null.
    if (auto* fp = dynamic_cast<TBarFloatingWindowParent*>(result)) result = fp->ParentForm();
    return result;
}

// For callers that cannot go on without a form: it throws instead of returning null, and a null
// Window gives an empty name in the message.
TCustomForm* TBValidToolWindowParentForm(const TControl* Window)
{
    TCustomForm* f = TBGetToolWindowParentForm(Window);
    if (!f)
        throw EInvalidOperation("Control '" + (Window ? Window->GetName() : std::string()) +
                                "' has no parent window");
    return f;
}

// ---- the dock -------------------------------------------------------------------------------

// A click on a dock or a toolbar leaves the keyboard focus where it was: the commands of the
// buttons work on the control that has it (the editor view), and typing goes on there.
void TBarDock::CreateWnd()
{
    TCustomControl::CreateWnd();
    // The widget is there only once the inherited CreateWnd has run, so the policy is set after
    // it, and again each time the window is created.
    Widget()->setFocusPolicy(Qt::NoFocus);
}

TBarDock::TBarDock(TComponent* AOwner) : TCustomControl(AOwner)
{
    ControlStyle = (ControlStyle | csAcceptsControls) & ~(csCaptureMouse | csClickEvents | csOpaque);
    SetColor(clBtnFace);
    SetAlign(alTop);
    // The height starts at 0; ArrangeToolbars gives the dock its thickness once it has windows.
    SetBounds(0, 0, 150, 0);
}

TBarDock::~TBarDock()
{
    // Without this the background would go on calling backgroundChanged on a dock that is gone.
    if (background_) background_->UnregisterChanges(TNotifyEvent(this, &TBarDock::backgroundChanged));
    // The windows forget this dock now: the docked ones are freed with it as its children only
    // after the dock's own lists are gone.
    std::vector<TBarCustomDockableWindow*> windows = dockList_;
    // Child windows missing from dockList_ may point to this dock too, so they are added to the
    // copy, each one once.
    for (int i = 0; i < ControlCount(); ++i)
        if (auto* w = dynamic_cast<TBarCustomDockableWindow*>(Controls(i)))
            if (std::find(windows.begin(), windows.end(), w) == windows.end()) windows.push_back(w);
    for (TBarCustomDockableWindow* w : windows) {
        if (w->lastDock_ == this) w->lastDock_ = nullptr;
        if (w->defaultDock_ == this) w->defaultDock_ = nullptr;
        // docked_ is cleared only where this was the current dock; a window docked elsewhere that
        // merely remembers this one stays docked.
        if (w->currentDock_ == this) {
            w->currentDock_ = nullptr;
            w->docked_ = false;
        }
    }
    dockList_.clear();
    visible_.clear();
    DragWindow = nullptr;
}

void TBarDock::invalidateAll()
{
    Invalidate();
    // The windows are repainted as well, since they may show the dock's background.
    for (TBarCustomDockableWindow* w : visible_) w->Invalidate();
}

void TBarDock::backgroundChanged(TObject* Sender)
{
    (void)Sender;
    invalidateAll();
}

// Ownership stays with the caller. The dock registers twice with a background: for changes, to
// repaint, and for its destruction, where Notification clears the pointer. Both ties to the old
// one are cut before the new one is stored.
void TBarDock::SetBackground(TBarBasicBackground* Value)
{
    if (Value == background_) return;
    if (background_) {
        background_->UnregisterChanges(TNotifyEvent(this, &TBarDock::backgroundChanged));
        background_->RemoveFreeNotification(this);
    }
    background_ = Value;
    if (Value) {
        Value->RegisterChanges(TNotifyEvent(this, &TBarDock::backgroundChanged));
        Value->FreeNotification(this);
    }
    invalidateAll();
}

void TBarDock::SetBackgroundOnToolbars(bool Value)
{
    if (Value == backgroundOnToolbars_) return;
    backgroundOnToolbars_ = Value;
    invalidateAll();
}

bool TBarDock::UsingBackground() const { return background_ && background_->UsingBackground(); }

// Draws nothing without a usable background. Origin is where the tiling begins, which may lie left
// of or above Clip; the clip is intersected with the painter's present one and undone by restore.
void TBarDock::DrawBackground(QPainter* Painter, const TRect& Clip, TPoint Origin)
{
    if (!UsingBackground()) return;
    Painter->save();
    Painter->setClipRect(QRect(Clip.Left, Clip.Top, Clip.Width(), Clip.Height()), Qt::IntersectClip);
    // Tiles start at Origin: the drawn rectangle begins there and reaches past the clip's end.
    background_->Draw(Painter, Rect(Origin.X, Origin.Y, std::max(Clip.Right, Origin.X + 1),
                                    std::max(Clip.Bottom, Origin.Y + 1)));
    Painter->restore();
}

void TBarDock::SetAllowDrag(bool Value)
{
    if (Value == allowDrag_) return;
    allowDrag_ = Value;
    // The frames come first, because the arrangement adds each window's non-client size to its
    // length.
    for (int i = 0; i < ControlCount(); ++i)
        if (auto* w = dynamic_cast<TBarCustomDockableWindow*>(Controls(i))) w->recomputeFrame();
    ArrangeToolbars();
}

// ncWidth_ and ncHeight_ are the pixels the bound lines take from each dimension: top and bottom
// lines give ncHeight_ 2. They must follow boundLines_ before the next arrangement, which
// subtracts them from the room for windows.
void TBarDock::updateNC()
{
    ncWidth_ = ((boundLines_ & blLeft) ? 1 : 0) + ((boundLines_ & blRight) ? 1 : 0);
    ncHeight_ = ((boundLines_ & blTop) ? 1 : 0) + ((boundLines_ & blBottom) ? 1 : 0);
}

void TBarDock::SetBoundLines(TBarDockBoundLines Value)
{
    if (Value == boundLines_) return;
    boundLines_ = Value;
    updateNC();
    ArrangeToolbars();
    Invalidate();
}

void TBarDock::SetFixAlign(bool Value)
{
    fixAlign_ = Value;
    ArrangeToolbars();
}

void TBarDock::SetLimitToOneRow(bool Value)
{
    limitToOneRow_ = Value;
    ArrangeToolbars();
}

void TBarDock::SetPosition(TBarDockPosition Value)
{
    if (Value == position_) return;
    // The position decides whether rows run across or down, so it can change only while the dock
    // has no child controls.
    if (ControlCount() > 0) throw EInvalidOperation(SBarDockCannotChangePosition);
    position_ = Value;
    // The table is indexed by the position's value, so its order must match that of
    // TBarDockPosition.
    static const TAlign aligns[] = {alTop, alBottom, alLeft, alRight};
    SetAlign(aligns[Value]);
    ArrangeToolbars();
}

void TBarDock::SetParent(TWinControl* AParent)
{
    // The whole chain of ancestors is checked, not just the direct parent, and before the
    // inherited call, so a refused parent leaves the old one in place.
    for (TControl* c = AParent; c; c = c->GetParent())
        if (dynamic_cast<TBarDock*>(c) || dynamic_cast<TBarCustomDockableWindow*>(c))
            throw EInvalidOperation(SBarDockParentNotAllowed);
    TCustomControl::SetParent(AParent);
}

// The client area's size without the bound lines, with its origin at 0,0: a 100 by 30 dock with
// top and bottom lines gives 100 by 28. Because the origin leaves the lines out, ArrangeToolbars
// adds them to the windows' positions itself.
TRect TBarDock::GetClientRect() const
{
    TRect r = Rect(0, 0, GetWidth(), GetHeight());
    if (boundLines_ & blLeft) ++r.Left;
    if (boundLines_ & blTop) ++r.Top;
    if (boundLines_ & blRight) --r.Right;
    if (boundLines_ & blBottom) --r.Bottom;
    // A dock of height 0 with a top line would come out at -1 here; the size is held at 0.
    if (r.Right < r.Left) r.Right = r.Left;
    if (r.Bottom < r.Top) r.Bottom = r.Top;
    return Rect(0, 0, r.Width(), r.Height());
}

void TBarDock::BeginUpdate() { ++lock_; }

void TBarDock::EndUpdate()
{
    // Calls nest, and only the last EndUpdate arranges, and only if an arrangement was asked for
    // meanwhile. An EndUpdate without a BeginUpdate does nothing, so lock_ does not go below 0.
    if (lock_ > 0 && --lock_ == 0 && arrangePending_) ArrangeToolbars();
}

void TBarDock::Loaded()
{
    TCustomControl::Loaded();
    ArrangeToolbars();
}

// Drops the pointers to a component that is being removed. The lists are cleaned without a new
// arrangement.
void TBarDock::Notification(TComponent* AComponent, TOperation Operation)
{
    TCustomControl::Notification(AComponent, Operation);
    if (Operation != opRemove) return;
    if (AComponent == background_) {
        background_ = nullptr;
        invalidateAll();
    }
    auto* w = dynamic_cast<TBarCustomDockableWindow*>(AComponent);
    if (!w) return;
    dockList_.erase(std::remove(dockList_.begin(), dockList_.end(), w), dockList_.end());
    visible_.erase(std::remove(visible_.begin(), visible_.end(), w), visible_.end());
    if (DragWindow == w) DragWindow = nullptr;
}

// A realignment of the children is answered with the dock's own layout. When it is set off by the
// bounds ArrangeToolbars is setting, lock_ stops it from starting over.
void TBarDock::AlignControls(TControl* AControl, TRect& Rect)
{
    (void)AControl;
    (void)Rect;
    ArrangeToolbars();
}

// At design time hidden windows count as visible, so that they can still be worked with.
bool TBarDock::ToolbarVisibleOnDock(const TBarCustomDockableWindow* Bar) const
{
    return Bar->GetParent() == this && (Bar->GetVisible() || IsDesigning());
}

bool TBarDock::HasVisibleToolbars() const
{
    for (TBarCustomDockableWindow* w : dockList_)
        if (ToolbarVisibleOnDock(w)) return true;
    return false;
}

// Membership in dockList_ changes here, but visible_ goes by the window's parent and visibility. A
// window taken out while its parent is still this dock therefore stays in visible_, unless
// ToolbarVisibilityChanged is called with ForceRemove.
void TBarDock::ChangeDockList(bool Insert, TBarCustomDockableWindow* Bar)
{
    if (Insert) {
        if (std::find(dockList_.begin(), dockList_.end(), Bar) == dockList_.end()) {
            dockList_.push_back(Bar);
            Bar->FreeNotification(this);
        }
    } else {
        dockList_.erase(std::remove(dockList_.begin(), dockList_.end(), Bar), dockList_.end());
    }
    ToolbarVisibilityChanged(Bar, false);
}

void TBarDock::ToolbarVisibilityChanged(TBarCustomDockableWindow* Bar, bool ForceRemove)
{
    bool belongs = !ForceRemove && ToolbarVisibleOnDock(Bar);
    auto it = std::find(visible_.begin(), visible_.end(), Bar);
    bool present = it != visible_.end();
    // Nothing changed, so repeated calls neither arrange again nor fire the event.
    if (belongs == present) return;
    if (belongs)
        visible_.push_back(Bar);
    else
        visible_.erase(it);
    ArrangeToolbars();
    // The event comes after the arrangement, so that its handler finds the new layout, unless
    // updates are locked and the layout is still to come.
    if (OnInsertRemoveBar) OnInsertRemoveBar(this, belongs, Bar);
}

// Makes the result of the last arrangement the requested place, so that the next one starts from
// what is on screen.
void TBarDock::CommitPositions()
{
    for (TBarCustomDockableWindow* w : visible_) {
        w->dockRow_ = w->EffectiveRow;
        w->dockPos_ = w->EffectivePos;
    }
}

// The highest row number over the dock's windows, hidden ones included; -1 for an empty list.
int TBarDock::GetHighestRow(bool HighestEffective) const
{
    int result = -1;
    for (TBarCustomDockableWindow* w : dockList_)
        result = std::max(result, HighestEffective ? w->EffectiveRow : w->dockRow_);
    return result;
}

// The present thickness of a row, taken from the windows' actual bounds, so it includes the 4
// pixels the arrangement adds. It is 0 for a negative row or one with no visible window.
int TBarDock::GetCurrentRowSize(int Row, bool& AFullSize) const
{
    AFullSize = false;
    if (Row < 0) return 0;
    int result = 0;
    for (TBarCustomDockableWindow* w : dockList_) {
        if (w->EffectiveRow != Row || !ToolbarVisibleOnDock(w)) continue;
        AFullSize = w->fullSize_;
        result = std::max(result, TBIsLeftRight(position_) ? w->GetWidth() : w->GetHeight());
    }
    return result;
}

// Unlike GetCurrentRowSize this takes the thickness the windows asked for, without the added 4
// pixels, and can leave one window out.
int TBarDock::GetMinRowSize(int Row, const TBarCustomDockableWindow* ExcludeBar) const
{
    if (Row < 0) return 0;
    int result = 0;
    for (TBarCustomDockableWindow* w : dockList_)
        if (w != ExcludeBar && w->EffectiveRow == Row && ToolbarVisibleOnDock(w))
            result = std::max(result, w->ArrangedThickness);
    return result;
}

// Finds the row at a distance from the dock's start. With rows of 30 and 26, 29 gives row 0, 30
// gives row 1, and 56 or more gives a new row after the last. Rows without visible windows take no
// room and are passed over.
int TBarDock::GetDesignModeRowOf(int XY) const
{
    int highest = GetHighestRow(true);
    int sum = 0;
    for (int r = 0; r <= highest; ++r) {
        bool full;
        int size = GetCurrentRowSize(r, full);
        if (size == 0) continue;
        sum += size;
        if (sum > XY) return r;
    }
    return highest + 1;
}

void TBarDock::ChangeWidthHeight(int NewWidth, int NewHeight)
{
    int l = GetLeft(), t = GetTop();
    switch (GetAlign()) {
        // A dock at the bottom or right grows away from its edge: at top 500, going from height 30
        // to 56 moves the top to 474. Alignments not listed here leave the bounds alone.
        case alBottom: t += GetHeight() - NewHeight; break;
        case alRight: l += GetWidth() - NewWidth; break;
        case alNone:
        case alTop:
        case alLeft: break;
        default: return;
    }
    SetBounds(l, t, NewWidth, NewHeight);
}

LRESULT TBarDock::RelayMsgToFloatingBars(TMessage& Message)
{
    // Works on a copy, because a window may change dockList_ while it handles the message. The
    // first one to answer with a nonzero result ends the relay.
    for (TBarCustomDockableWindow* w : std::vector<TBarCustomDockableWindow*>(dockList_)) {
        if (!(w->ControlStyle & csMenuEvents) || !w->GetFloating() || !w->Showing() || !w->GetEnabled())
            continue;
        LRESULT r = w->Perform(Message.Msg, Message.WParam, Message.LParam);
        if (r != 0) return r;
    }
    return 0;
}

namespace {
struct ArrangeRec {
    TBarCustomDockableWindow* W;
    int VisRow, Row, Gap, FullLen, MinLen, CurLen, Overlap, Pos, FinalPos;
    TBarShrinkMode Mode;
    bool Rearranged;
};

// Orders by requested row, then position. It is used with stable sorts, so windows asking for the
// same place keep their order in the list.
bool lessByRowPos(const TBarCustomDockableWindow* A, const TBarCustomDockableWindow* B)
{
    if (A->GetDockRow() != B->GetDockRow()) return A->GetDockRow() < B->GetDockRow();
    return A->GetDockPos() < B->GetDockPos();
}
}  // namespace

// Lays out the dock in steps: sort by requested place, settle the rows, place and shrink the
// windows along each row, store the effective places, then set bounds and thickness.
void TBarDock::ArrangeToolbars()
{
    if (lock_ > 0 || (ComponentState() & csLoading)) {
        arrangePending_ = true;
        return;
    }
    // Setting bounds below can call back into this method; the raised lock makes such calls return
    // at once. The guard lowers it on each way out and drops the request they left, which this run
    // has already met.
    ++lock_;
    struct Unlock {
        TBarDock* D;
        ~Unlock()
        {
            --D->lock_;
            D->arrangePending_ = false;
            D->CommitNext = false;
        }
    } unlock{this};

    const bool lr = TBIsLeftRight(position_);
    auto setThickness = [&](int T) {
        if (lr)
            ChangeWidthHeight(T, GetHeight());
        else
            ChangeWidthHeight(GetWidth(), T);
    };
    // Windows being destroyed leave both lists first.
    for (int i = int(dockList_.size()) - 1; i >= 0; --i) {
        TBarCustomDockableWindow* w = dockList_[size_t(i)];
        if (w->ComponentState() & csDestroying) {
            dockList_.erase(dockList_.begin() + i);
            visible_.erase(std::remove(visible_.begin(), visible_.end(), w), visible_.end());
        }
    }
    if (!HasVisibleToolbars()) {
        // An empty dock folds away, but keeps 1 pixel with fixAlign_, and 9 at design time so that
        // it can still be seen.
        setThickness(IsDesigning() ? 9 : fixAlign_ ? 1 : 0);
        return;
    }
    const int space = std::max(0, lr ? GetHeight() - ncHeight_ : GetWidth() - ncWidth_);
    if (limitToOneRow_)
        for (TBarCustomDockableWindow* w : dockList_) w->dockRow_ = 0;

    // Sort a work list by requested row and position.
    std::vector<TBarCustomDockableWindow*> work = dockList_;
    auto dragIt = std::find(work.begin(), work.end(), DragWindow);
    int dragOldIndex = dragIt != work.end() ? int(dragIt - work.begin()) : -1;
    std::stable_sort(work.begin(), work.end(), lessByRowPos);
    // With KeepOrder the dragged window goes back to its old index in the list, whatever place its
    // position would sort it to.
    if (dragOldIndex >= 0 && KeepOrder) {
        auto now = std::find(work.begin(), work.end(), DragWindow);
        work.erase(now);
        work.insert(work.begin() + dragOldIndex, DragWindow);
    }
    std::stable_sort(visible_.begin(), visible_.end(), lessByRowPos);

    std::vector<ArrangeRec> recs;
    recs.reserve(work.size());
    int highest = 0;
    for (TBarCustomDockableWindow* w : work) {
        ArrangeRec r{};
        r.W = w;
        // -1 marks a window not shown here. It keeps its number in Row, so its row survives, but
        // takes no part in placing.
        r.VisRow = ToolbarVisibleOnDock(w) ? w->dockRow_ : -1;
        r.Row = w->dockRow_;
        r.Pos = w->dockPos_;
        highest = std::max(highest, w->dockRow_);
        recs.push_back(r);
    }
    const int n = int(recs.size());
    // Opens a row at Row by moving the records from FromIndex on that stand there or below one
    // down, except the given one. A VisRow of -1 stays as it is. highest grows too, so the loops
    // running up to it also reach the new row.
    auto moveDown = [&](int FromIndex, int Row, const ArrangeRec* Except) {
        for (int i = FromIndex; i < n; ++i) {
            ArrangeRec& r = recs[size_t(i)];
            if (&r == Except) continue;
            if (r.Row >= Row) ++r.Row;
            if (r.VisRow >= Row) ++r.VisRow;
        }
        ++highest;
    };

    // Rows of their own: first for windows dropped between rows, then for full-size windows.
    for (int pass = 0; pass < 2; ++pass) {
        if (pass == 0 && limitToOneRow_) continue;
        for (int row = 0; row <= highest; ++row)
            for (ArrangeRec& r : recs) {
                bool wants = pass == 0 ? r.W->NewRow : r.W->fullSize_;
                if (!wants || r.Row != row) continue;
                bool shared = std::any_of(recs.begin(), recs.end(),
                                          [&](const ArrangeRec& o) { return &o != &r && o.Row == row; });
                if (shared) moveDown(0, row, &r);
                // One window per row is enough: others that want a row of their own were just
                // moved down and get their turn there. Two full-size windows on row 0 end on rows
                // 0 and 1.
                break;
            }
    }
    // Empty rows go (hidden windows keep theirs by their row number).
    for (int row = 0; row <= highest;) {
        bool used = std::any_of(recs.begin(), recs.end(), [&](const ArrangeRec& r) { return r.Row == row; });
        if (used) {
            ++row;
            continue;
        }
        for (ArrangeRec& r : recs) {
            if (r.Row > row) --r.Row;
            if (r.VisRow > row) --r.VisRow;
        }
        // row is not advanced, as the next row has just slid into its place.
        --highest;
    }

    const TBarDockType dockType = TBGetDockTypeOf(this, false);
    for (int row = 0; row <= highest; ++row) {
        // Fill the row; a window that no longer fits starts the next one.
        std::vector<int> onRow;
        int sum = 0, total = 0;
        for (int i = 0; i < n; ++i) {
            ArrangeRec& r = recs[size_t(i)];
            if (r.VisRow != row) continue;
            TPoint base;
            r.W->GetBaseSize(base);
            r.FullLen = (lr ? base.Y + r.W->GetNonClientHeight() : base.X + r.W->GetNonClientWidth());
            r.CurLen = r.FullLen;
            r.Mode = r.W->GetShrinkMode();
            int minLen = 0;
            r.W->GetMinShrinkSize(minLen);
            r.MinLen = std::min(minLen, r.FullLen);
            // A chevron window counts with its minimum, since it can shrink. In a space of 300, a
            // window of 200 and one of 150 do not share a row, but they do if the second can
            // shrink to 60: 260 fits, and the excess of 50 is taken below.
            sum += r.Mode == tbsmChevron ? r.MinLen : r.FullLen;
            // The first window of a row is taken even when it is too long by itself; otherwise it
            // would be moved down without end.
            if (!onRow.empty() && sum > space && !limitToOneRow_) {
                moveDown(i, row, nullptr);
                break;
            }
            onRow.push_back(i);
            total += r.FullLen;
        }
        int excess = total - space;
        const int count = int(onRow.size());
        auto rec = [&](int k) -> ArrangeRec& { return recs[size_t(onRow[size_t(k)])]; };

        // Place: gaps where the row has room, overlaps where windows ask to stand on each other.
        int cursor = 0, extra = 0, prevEnd = 0, minSum = 0, dragWanted = 0, dragK = -1;
        for (int k = 0; k < count; ++k) {
            ArrangeRec& r = rec(k);
            int wanted = (cursor == 0 && (r.W->fullSize_ || r.W->stretch_)) ? 0 : r.Pos + extra;
            if (r.W == DragWindow) {
                dragWanted = wanted;
                dragK = k;
            }
            // A window cannot stand further forward than the minimum lengths of those before it
            // allow.
            wanted = std::max(wanted, minSum);
            if (cursor < wanted) {
                if (excess <= 0)
                    r.Gap = wanted - cursor;
                else
                    extra += wanted - cursor;
                cursor = wanted;
            } else if (wanted < prevEnd) {
                r.Overlap = prevEnd - wanted;
            }
            cursor += r.CurLen;
            wanted += r.CurLen;
            prevEnd = wanted;
            minSum += r.MinLen;
        }
        // Fitting the row up to a window into a limit takes from the gaps, the last first.
        auto fit = [&](int UpTo, int Limit) {
            int s = 0;
            for (int k = 0; k <= UpTo; ++k) s += rec(k).Gap + rec(k).CurLen;
            int diff = s - Limit;
            for (int k = UpTo; k >= 0 && diff > 0; --k) {
                int take = std::min(rec(k).Gap, diff);
                rec(k).Gap -= take;
                diff -= take;
            }
        };
        // A dragged window pushes the gaps before it together: dragged to 120 against a window of
        // 100 at 50, it cuts that gap to 20. The fit to the whole space follows, so the row's end
        // has the last word.
        if (excess < 0 && dragK > 0) fit(dragK - 1, dragWanted);
        if (count > 0) fit(count - 1, space);
        // Push by overlap: the windows before one that overlaps give up length.
        if (excess > 0) {
            int acc = 0;
            for (int k = 0; k < count && excess > 0; ++k) {
                // The push is capped at the excess. In a space of 200, a chevron window of 150
                // with minimum 50 and one of 100 asking for 90 overlap by 60, but the excess is
                // 50: the first shrinks to 100 and the second stands there.
                acc = std::min(acc + rec(k).Overlap, excess);
                if (dragK >= 0 && count > 1 && k == dragK) Squeezed = true;
                for (int j = k - 1; j >= 0 && acc > 0; --j) {
                    ArrangeRec& p = rec(j);
                    if (p.Mode == tbsmChevron) {
                        int give = std::min(acc, p.CurLen - p.MinLen);
                        if (give > 0) {
                            p.CurLen -= give;
                            excess -= give;
                            acc -= give;
                        }
                    }
                    // The push stops at the dragged window; those before it are not shortened
                    // through it.
                    if (p.W == DragWindow) break;
                }
            }
        }
        // Shrink from the end.
        for (int k = count - 1; k >= 0 && excess > 0; --k) {
            ArrangeRec& r = rec(k);
            // A wrapping window gives up length only when it has the row to itself.
            if (r.Mode == tbsmNone || (r.Mode == tbsmWrap && count > 1)) continue;
            int give = std::min(excess, r.CurLen - r.MinLen);
            if (give > 0) {
                r.CurLen -= give;
                excess -= give;
            }
        }
        // Final positions.
        int pos = 0;
        for (int k = 0; k < count; ++k) {
            ArrangeRec& r = rec(k);
            if (r.W->fullSize_ || r.W->stretch_) {
                r.CurLen += r.Gap;
                r.Gap = 0;
            }
            pos += r.Gap;
            if (r.W->fullSize_) r.CurLen = std::max(r.CurLen, space);
            if (r.W->stretch_) {
                // A stretched window takes its own gap and the one after it, or, as the last in
                // the row, the rest of the space.
                if (k + 1 < count) {
                    r.CurLen += rec(k + 1).Gap;
                    rec(k + 1).Gap = 0;
                } else {
                    r.CurLen = std::max(r.CurLen, space - pos);
                }
            }
            r.FinalPos = pos;
            pos += r.CurLen;
        }
    }

    for (ArrangeRec& r : recs) {
        r.W->EffectiveRow = r.Row;
        r.W->EffectivePos = r.VisRow >= 0 ? r.FinalPos : r.W->dockPos_;
        // Without CommitNext only the effective places change, so the requested ones can still
        // bring a window back to where it was.
        if (CommitNext) {
            r.W->dockRow_ = r.W->EffectiveRow;
            r.W->dockPos_ = r.W->EffectivePos;
        }
    }
    if (CommitNext) dockList_ = work;

    // Sizes and bounds, row by row across the dock.
    const int originX = (boundLines_ & blLeft) ? 1 : 0, originY = (boundLines_ & blTop) ? 1 : 0;
    int offset = 0;
    for (int row = 0; row <= highest; ++row) {
        int thickness = 0;
        bool any = false;
        for (ArrangeRec& r : recs) {
            if (r.VisRow != row) continue;
            any = true;
            int old = r.W->ArrangedLength;
            // 0 stands for the full length; another value is the length the window was shortened
            // to.
            r.W->ArrangedLength = r.CurLen >= r.FullLen ? 0 : r.CurLen;
            TPoint size;
            // A window lays out its contents again only when its shortened length changed, as the
            // thickness may then change too.
            if (r.Mode != tbsmNone && r.W->ArrangedLength != old) {
                size = r.W->DoArrange(false, dockType, false, this);
                r.Rearranged = true;
            } else if (r.Mode == tbsmWrap && r.CurLen < r.FullLen) {
                // A wrapped window with an unchanged length keeps its present size less its frame;
                // the base size would be that of the unwrapped layout.
                size = Point(r.W->GetWidth() - r.W->GetNonClientWidth(),
                             r.W->GetHeight() - r.W->GetNonClientHeight());
            } else {
                r.W->GetBaseSize(size);
            }
            r.W->ArrangedThickness = lr ? size.X : size.Y;
            thickness = std::max(thickness, r.W->ArrangedThickness);
        }
        if (!any) continue;
        // The row's thickness is the largest in it plus 4, and each window gets it: 22 and 26 side
        // by side both become 30.
        if (thickness != 0) thickness += 4;
        for (ArrangeRec& r : recs) {
            if (r.VisRow != row) continue;
            int saved = r.W->ArrangedLength;
            ++r.W->BoundsUpdating;
            if (r.Rearranged) r.W->ArrangePending = true;
            if (lr)
                r.W->SetBounds(originX + offset, originY + r.FinalPos, thickness, r.CurLen);
            else
                r.W->SetBounds(originX + r.FinalPos, originY + offset, r.CurLen, thickness);
            if (r.W->ArrangePending) r.W->Arrange();
            --r.W->BoundsUpdating;
            // The length is put back to this run's value, against which the next run compares.
            r.W->ArrangedLength = saved;
        }
        offset += thickness;
    }
    // Two rows of 30 with a top and a bottom line make a dock 62 high.
    setThickness((lr ? ncWidth_ : ncHeight_) + offset);
}

void TBarDock::PaintWindow(QPainter* Painter)
{
    DrawBoundLines(Painter);
    TCustomControl::PaintWindow(Painter);
}

void TBarDock::DrawBoundLines(QPainter* Painter)
{
    // Bound lines: shadow on the top and left, highlight on the bottom and right.
    if (boundLines_ && (HasVisibleToolbars() || IsDesigning())) {
        int w = GetWidth(), h = GetHeight();
        QColor shadow = ToQColor(clBtnShadow), light = ToQColor(clBtnHighlight);
        if (boundLines_ & blTop) Painter->fillRect(0, 0, w, 1, shadow);
        if (boundLines_ & blLeft) Painter->fillRect(0, 0, 1, h, shadow);
        if (boundLines_ & blBottom) Painter->fillRect(0, h - 1, w, 1, light);
        if (boundLines_ & blRight) Painter->fillRect(w - 1, 0, 1, h, light);
    }
}

void TBarDock::WndProc(TMessage& Message)
{
    switch (Message.Msg) {
        // The message ends here even when no floating bar took it; the result is then 0.
        case WM_SYSCOMMAND: Message.Result = RelayMsgToFloatingBars(Message); return;
        case WM_PRINT:
            HandleWMPrint(
                this, Message,
                [](TWinControl* W, QPainter* DC, void*) { static_cast<TBarDock*>(W)->DrawBoundLines(DC); },
                nullptr);
            return;
        case WM_PRINTCLIENT: HandleWMPrintClient(this, Message); return;
        case WM_ERASEBKGND:
            if (UsingBackground()) {
                auto* p = reinterpret_cast<QPainter*>(Message.WParam);
                // The tiles line up with the dock's parent's client area (and so across docks).
                if (p) DrawBackground(p, Rect(0, 0, GetWidth(), GetHeight()), Point(-GetLeft(), -GetTop()));
                Message.Result = 1;
                return;
            }
            break;
        case WM_MOVE:
            TCustomControl::WndProc(Message);
            // The tiles are fixed to the parent, so a moved dock shows another part of them and
            // must be repainted.
            if (UsingBackground()) invalidateAll();
            return;
        case CM_DIALOGKEY:
            // The dock's inherited handling gets the key only if no floating bar used it.
            if ((Message.Result = RelayMsgToFloatingBars(Message)) != 0) return;
            break;
        case CM_SYSCOLORCHANGE:
            TCustomControl::WndProc(Message);
            if (background_) background_->SysColorChanged();
            for (TBarCustomDockableWindow* w : visible_)
                if (TBarBaseSkin* s = w->GetSkin()) s->CalculateColorSet();
            return;
        default: break;
    }
    TCustomControl::WndProc(Message);
}
