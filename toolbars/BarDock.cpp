// Docks and dockable windows.
#include "toolbars/BarDock.h"

#include "platform/visual/qorwidget.h"
#include "toolbars/BarToolWindow.h"
#include "toolbars/Barhook.h"

#include <QApplication>
#include <QPainter>
#include <QWidget>

#include <algorithm>

QOR_IMPLEMENT_CLASS(TBarDock, TCustomControl, "Bardock") {}
QOR_IMPLEMENT_CLASS(TBarCustomDockableWindow, TCustomControl, "Bardock") {}
QOR_IMPLEMENT_CLASS(TBarBasicBackground, TComponent, "Bardock") {}
QOR_IMPLEMENT_CLASS(TBarBackground, TBarBasicBackground, "Bardock") {}

namespace {
std::vector<TBarCustomDockableWindow*> floatingList;

bool isLeftRight(TBarDockPosition P) { return P == dpLeft || P == dpRight; }

// clang-format off
// Drag handle sizes by [docked caption][close button][handle style].
const int dragHandleSizes[2][2][3] = {{{9, 0, 6}, {14, 14, 14}}, {{14, 14, 14}, {14, 14, 14}}};
// Offset of the first grip bar by [close button][handle style].
const int dragHandleOffsets[2][3] = {{2, 0, 1}, {3, 0, 5}};
// clang-format on

// The frame pieces of the docked frame.
const int DockedBorder = 2;
}  // namespace

const std::vector<TBarCustomDockableWindow*>& FloatingWindows() { return floatingList; }

TBarDockType TBGetDockTypeOf(const TBarDock* Dock, bool Floating)
{
    if (Floating) return dtFloating;
    if (!Dock) return dtNotDocked;
    return isLeftRight(Dock->GetPosition()) ? dtLeftRight : dtTopBottom;
}

TCustomForm* TBGetToolWindowParentForm(const TControl* Window)
{
    TCustomForm* result = nullptr;
    for (const TControl* c = Window ? Window->GetParent() : nullptr; c; c = c->GetParent())
        if (auto* f = dynamic_cast<const TCustomForm*>(c)) result = const_cast<TCustomForm*>(f);
    if (auto* fp = dynamic_cast<TBarFloatingWindowParent*>(result)) result = fp->ParentForm();
    return result;
}

TCustomForm* TBValidToolWindowParentForm(const TControl* Window)
{
    TCustomForm* f = TBGetToolWindowParentForm(Window);
    if (!f)
        throw EInvalidOperation("Control '" + (Window ? Window->GetName() : std::string()) +
                                "' has no parent window");
    return f;
}

// ---- backgrounds ------------------------------------------------------------------------------

TBarBackground::TBarBackground(TComponent* AOwner) : TBarBasicBackground(AOwner), bitmap_(new TBitmap) {}

TBarBackground::~TBarBackground() { delete bitmap_; }

void TBarBackground::changed()
{
    prepared_ = QPixmap();
    std::vector<TNotifyEvent> list = changes_;
    for (TNotifyEvent& e : list)
        if (e) e(this);
}

void TBarBackground::SetBitmap(TBitmap* Value)
{
    if (Value)
        bitmap_->Assign(Value);
    else
        bitmap_->SetSize(0, 0);
    changed();
}

void TBarBackground::SetBkColor(TColor Value)
{
    if (Value == bkColor_) return;
    bkColor_ = Value;
    if (transparent_) changed();
}

void TBarBackground::SetTransparent(bool Value)
{
    if (Value == transparent_) return;
    transparent_ = Value;
    changed();
}

void TBarBackground::SysColorChanged()
{
    if (transparent_ && (uint32_t(bkColor_) & 0x80000000u)) changed();
}

bool TBarBackground::UsingBackground() const { return bitmap_->GetWidth() > 0 && bitmap_->GetHeight() > 0; }

void TBarBackground::RegisterChanges(TNotifyEvent Proc)
{
    for (const TNotifyEvent& e : changes_)
        if (static_cast<const TMethod&>(e) == static_cast<const TMethod&>(Proc)) return;
    changes_.push_back(Proc);
}

void TBarBackground::UnregisterChanges(TNotifyEvent Proc)
{
    changes_.erase(std::remove_if(changes_.begin(), changes_.end(),
                                  [&](const TNotifyEvent& e) {
                                      return static_cast<const TMethod&>(e) ==
                                             static_cast<const TMethod&>(Proc);
                                  }),
                   changes_.end());
}

void TBarBackground::Draw(QPainter* Painter, const TRect& DrawRect)
{
    if (!UsingBackground() || IsRectEmpty(DrawRect)) return;
    if (prepared_.isNull()) {
        QImage img = bitmap_->Image().convertToFormat(QImage::Format_ARGB32);
        if (transparent_) {
            // The colour of the bottom-left pixel lets the background colour through.
            QRgb key = img.pixel(0, img.height() - 1);
            QImage out(img.size(), QImage::Format_ARGB32);
            out.fill(ToQColor(bkColor_));
            for (int y = 0; y < img.height(); ++y)
                for (int x = 0; x < img.width(); ++x)
                    if (img.pixel(x, y) != key) out.setPixel(x, y, img.pixel(x, y));
            img = out;
        }
        prepared_ = QPixmap::fromImage(img);
    }
    QRect r(DrawRect.Left, DrawRect.Top, DrawRect.Width(), DrawRect.Height());
    Painter->drawTiledPixmap(r, prepared_);
}

// ---- the dock -------------------------------------------------------------------------------

// A click on a dock or a toolbar leaves the keyboard focus where it was: the commands of the
// buttons work on the control that has it (the editor view), and typing goes on there.
void TBarDock::CreateWnd()
{
    TCustomControl::CreateWnd();
    Widget()->setFocusPolicy(Qt::NoFocus);
}

void TBarCustomDockableWindow::CreateWnd()
{
    TCustomControl::CreateWnd();
    Widget()->setFocusPolicy(Qt::NoFocus);
}

TBarDock::TBarDock(TComponent* AOwner) : TCustomControl(AOwner)
{
    ControlStyle = (ControlStyle | csAcceptsControls) & ~(csCaptureMouse | csClickEvents | csOpaque);
    SetColor(clBtnFace);
    SetAlign(alTop);
    SetBounds(0, 0, 150, 0);
}

TBarDock::~TBarDock()
{
    if (background_) background_->UnregisterChanges(TNotifyEvent(this, &TBarDock::backgroundChanged));
    // The windows forget this dock now: the docked ones are freed with it as its children only
    // after the dock's own lists are gone.
    std::vector<TBarCustomDockableWindow*> windows = dockList_;
    for (int i = 0; i < ControlCount(); ++i)
        if (auto* w = dynamic_cast<TBarCustomDockableWindow*>(Controls(i)))
            if (std::find(windows.begin(), windows.end(), w) == windows.end()) windows.push_back(w);
    for (TBarCustomDockableWindow* w : windows) {
        if (w->lastDock_ == this) w->lastDock_ = nullptr;
        if (w->defaultDock_ == this) w->defaultDock_ = nullptr;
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
    for (TBarCustomDockableWindow* w : visible_) w->Invalidate();
}

void TBarDock::backgroundChanged(TObject* Sender)
{
    (void)Sender;
    invalidateAll();
}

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
    for (int i = 0; i < ControlCount(); ++i)
        if (auto* w = dynamic_cast<TBarCustomDockableWindow*>(Controls(i))) w->recomputeFrame();
    ArrangeToolbars();
}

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
    if (ControlCount() > 0) throw EInvalidOperation(SBarDockCannotChangePosition);
    position_ = Value;
    static const TAlign aligns[] = {alTop, alBottom, alLeft, alRight};
    SetAlign(aligns[Value]);
    ArrangeToolbars();
}

void TBarDock::SetParent(TWinControl* AParent)
{
    for (TControl* c = AParent; c; c = c->GetParent())
        if (dynamic_cast<TBarDock*>(c) || dynamic_cast<TBarCustomDockableWindow*>(c))
            throw EInvalidOperation(SBarDockParentNotAllowed);
    TCustomControl::SetParent(AParent);
}

TRect TBarDock::GetClientRect() const
{
    TRect r = Rect(0, 0, GetWidth(), GetHeight());
    if (boundLines_ & blLeft) ++r.Left;
    if (boundLines_ & blTop) ++r.Top;
    if (boundLines_ & blRight) --r.Right;
    if (boundLines_ & blBottom) --r.Bottom;
    if (r.Right < r.Left) r.Right = r.Left;
    if (r.Bottom < r.Top) r.Bottom = r.Top;
    return Rect(0, 0, r.Width(), r.Height());
}

void TBarDock::BeginUpdate() { ++lock_; }

void TBarDock::EndUpdate()
{
    if (lock_ > 0 && --lock_ == 0 && arrangePending_) ArrangeToolbars();
}

void TBarDock::Loaded()
{
    TCustomControl::Loaded();
    ArrangeToolbars();
}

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

void TBarDock::AlignControls(TControl* AControl, TRect& Rect)
{
    (void)AControl;
    (void)Rect;
    ArrangeToolbars();
}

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
    if (belongs == present) return;
    if (belongs)
        visible_.push_back(Bar);
    else
        visible_.erase(it);
    ArrangeToolbars();
    if (OnInsertRemoveBar) OnInsertRemoveBar(this, belongs, Bar);
}

void TBarDock::CommitPositions()
{
    for (TBarCustomDockableWindow* w : visible_) {
        w->dockRow_ = w->EffectiveRow;
        w->dockPos_ = w->EffectivePos;
    }
}

int TBarDock::GetHighestRow(bool HighestEffective) const
{
    int result = -1;
    for (TBarCustomDockableWindow* w : dockList_)
        result = std::max(result, HighestEffective ? w->EffectiveRow : w->dockRow_);
    return result;
}

int TBarDock::GetCurrentRowSize(int Row, bool& AFullSize) const
{
    AFullSize = false;
    if (Row < 0) return 0;
    int result = 0;
    for (TBarCustomDockableWindow* w : dockList_) {
        if (w->EffectiveRow != Row || !ToolbarVisibleOnDock(w)) continue;
        AFullSize = w->fullSize_;
        result = std::max(result, isLeftRight(position_) ? w->GetWidth() : w->GetHeight());
    }
    return result;
}

int TBarDock::GetMinRowSize(int Row, const TBarCustomDockableWindow* ExcludeBar) const
{
    if (Row < 0) return 0;
    int result = 0;
    for (TBarCustomDockableWindow* w : dockList_)
        if (w != ExcludeBar && w->EffectiveRow == Row && ToolbarVisibleOnDock(w))
            result = std::max(result, w->ArrangedThickness);
    return result;
}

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

bool lessByRowPos(const TBarCustomDockableWindow* A, const TBarCustomDockableWindow* B)
{
    if (A->GetDockRow() != B->GetDockRow()) return A->GetDockRow() < B->GetDockRow();
    return A->GetDockPos() < B->GetDockPos();
}
}  // namespace

void TBarDock::ArrangeToolbars()
{
    if (lock_ > 0 || (ComponentState() & csLoading)) {
        arrangePending_ = true;
        return;
    }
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

    const bool lr = isLeftRight(position_);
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
        r.VisRow = ToolbarVisibleOnDock(w) ? w->dockRow_ : -1;
        r.Row = w->dockRow_;
        r.Pos = w->dockPos_;
        highest = std::max(highest, w->dockRow_);
        recs.push_back(r);
    }
    const int n = int(recs.size());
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
            sum += r.Mode == tbsmChevron ? r.MinLen : r.FullLen;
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
        if (excess < 0 && dragK > 0) fit(dragK - 1, dragWanted);
        if (count > 0) fit(count - 1, space);
        // Push by overlap: the windows before one that overlaps give up length.
        if (excess > 0) {
            int acc = 0;
            for (int k = 0; k < count && excess > 0; ++k) {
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
                    if (p.W == DragWindow) break;
                }
            }
        }
        // Shrink from the end.
        for (int k = count - 1; k >= 0 && excess > 0; --k) {
            ArrangeRec& r = rec(k);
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
            r.W->ArrangedLength = r.CurLen >= r.FullLen ? 0 : r.CurLen;
            TPoint size;
            if (r.Mode != tbsmNone && r.W->ArrangedLength != old) {
                size = r.W->DoArrange(false, dockType, false, this);
                r.Rearranged = true;
            } else if (r.Mode == tbsmWrap && r.CurLen < r.FullLen) {
                size = Point(r.W->GetWidth() - r.W->GetNonClientWidth(),
                             r.W->GetHeight() - r.W->GetNonClientHeight());
            } else {
                r.W->GetBaseSize(size);
            }
            r.W->ArrangedThickness = lr ? size.X : size.Y;
            thickness = std::max(thickness, r.W->ArrangedThickness);
        }
        if (!any) continue;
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
            r.W->ArrangedLength = saved;
        }
        offset += thickness;
    }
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
            if (UsingBackground()) invalidateAll();
            return;
        case CM_DIALOGKEY:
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

// ---- the dockable window ----------------------------------------------------------------------

namespace {
void sharedHookProc(THookProcCode Code, HWND Wnd, WPARAM WParam, LPARAM LParam)
{
    (void)WParam;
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
            if (!pos || !(pos->flags & (SWP_SHOWWINDOW | SWP_HIDEWINDOW | SWP_FRAMECHANGED))) break;
            for (TBarCustomDockableWindow* w : list) {
                if (!stillFloating(w) || w->GetFloatingMode() != fmOnTopOfParentForm) continue;
                TCustomForm* f = TBGetToolWindowParentForm(w);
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
    InstallHookProc(sharedHookProc, HookCodes(hpSendActivateApp, hpSendWindowPosChanged, hpPreDestroy),
                    IsDesigning());
    InitTrackMouseEvent();
}

TBarCustomDockableWindow::~TBarCustomDockableWindow()
{
    EndDragOf(this);
    floatingList.erase(std::remove(floatingList.begin(), floatingList.end(), this), floatingList.end());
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
    if (skin_ && skin_->GetSkinType() != tbsDisabled) return skin_;
    return DefaultSkin();
}

void TBarCustomDockableWindow::SetSkin(TBarBaseSkin* Value)
{
    if (!HandleAllocated()) return;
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
    Arrange();
}

// ---- frame sizes ----

int TBarCustomDockableWindow::DragHandleSize() const
{
    if (!docked_ || !currentDock_) return 0;
    bool lr = isLeftRight(currentDock_->GetPosition());
    TBarBaseSkin* s = EffectiveSkin();
    bool caption = lr && s->GetSkinType() != tbsDisabled && (s->GetOptions() & tboDockedCaptions);
    if (!currentDock_->GetAllowDrag() && !caption) return 0;
    return dragHandleSizes[caption ? 1 : 0][closeButtonWhenDocked_ ? 1 : 0][dragHandleStyle_];
}

void TBarCustomDockableWindow::CalcNCSizes()
{
    if (!docked_ || !currentDock_) {
        ncTopLeft_ = Point(0, 0);
        ncBottomRight_ = Point(0, 0);
        return;
    }
    GetDockedNCArea(ncTopLeft_, ncBottomRight_, isLeftRight(currentDock_->GetPosition()));
}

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

TRect TBarCustomDockableWindow::GetClientRect() const
{
    return Rect(0, 0, std::max(0, GetWidth() - GetNonClientWidth()),
                std::max(0, GetHeight() - GetNonClientHeight()));
}

void TBarCustomDockableWindow::recomputeFrame()
{
    CalcNCSizes();
    if (docked_ && currentDock_) currentDock_->ArrangeToolbars();
    Invalidate();
}

TRect TBarCustomDockableWindow::GetDockedCloseButtonRect(bool LeftRight) const
{
    int side = DragHandleSize() - 3;
    if (side <= 0) return TRect();
    if (!LeftRight) return Bounds(3, 2, side, side);
    TBarBaseSkin* s = EffectiveSkin();
    bool captions = s->GetSkinType() != tbsDisabled && (s->GetOptions() & tboDockedCaptions);
    int cw = GetClientRect().Width();
    int x = cw - side + 2 + (captions ? -1 : 0);
    return Bounds(x, captions ? 4 : 3, side, side);
}

int TBarCustomDockableWindow::NCHitTest(TPoint P) const
{
    TRect client =
        Rect(ncTopLeft_.X, ncTopLeft_.Y, GetWidth() - ncBottomRight_.X, GetHeight() - ncBottomRight_.Y);
    if (PtInRect(client, P) || !docked_) return HTCLIENT;
    if (closeButtonWhenDocked_ &&
        PtInRect(GetDockedCloseButtonRect(isLeftRight(currentDock_->GetPosition())), P))
        return HT_BarClose;
    return HT_BarBorder;
}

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
    if (ComponentState() & csLoading) return;
    if (Value)
        SetParent(Value);
    else
        SetParent(TBValidToolWindowParentForm(this));
}

void TBarCustomDockableWindow::SetDefaultDock(TBarDock* Value)
{
    defaultDock_ = Value;
    if (Value) Value->FreeNotification(this);
}

void TBarCustomDockableWindow::SetLastDock(TBarDock* Value)
{
    if (useLastDock_ && docked_) Value = currentDock_;
    if (Value == lastDock_) return;
    if (lastDock_ && lastDock_ != GetParent()) lastDock_->ChangeDockList(false, this);
    lastDock_ = Value;
    if (Value) {
        useLastDock_ = true;
        Value->FreeNotification(this);
        Value->ChangeDockList(true, this);
    }
}

void TBarCustomDockableWindow::SetUseLastDock(bool Value)
{
    useLastDock_ = Value;
    SetLastDock(Value ? currentDock_ : nullptr);
}

void TBarCustomDockableWindow::SetFloatingPosition(TPoint Value)
{
    floatingPosition_ = Value;
    if (isFloating_ && floatParent_ && GetParent() == floatParent_)
        floatParent_->SetBounds(Value.X, Value.Y, floatParent_->GetWidth(), floatParent_->GetHeight());
}

void TBarCustomDockableWindow::AddDockForm(TCustomForm* Form)
{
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
    if (!(ComponentState() & csDestroying) && OnDockChangingHidden)
        OnDockChangingHidden(this, NewFloating, DockingTo);
}

TBarFloatingWindowParent* TBarCustomDockableWindow::CreateFloatingWindowParent()
{
    return new TBarFloatingWindowParent(nullptr);
}

// ---- parent changes ----

void TBarCustomDockableWindow::SetParent(TWinControl* AParent)
{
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
    if (AParent == GetParent()) {
        currentDock_ = newDock;
        docked_ = newDock != nullptr;
        isFloating_ = newFloatParent != nullptr;
        maintainFloatingList();
        return;
    }
    if (!destroying && AParent) {
        if (OnDockChanging) OnDockChanging(this, newFloatParent != nullptr, newDock);
        if (OnRecreating) OnRecreating(this);
    }
    ++hideCount_;
    ++moveSuppress_;
    UpdateVisibility();
    if (newDock) newDock->BeginUpdate();
    if (oldDock) oldDock->BeginUpdate();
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
    BeginUpdate();
    Undo undo{this, newDock, oldDock};
    ArrangedLength = 0;
    if (oldDock) {
        if (!(useLastDock_ && lastDock_ == oldDock)) {
            oldDock->dockList_.erase(std::remove(oldDock->dockList_.begin(), oldDock->dockList_.end(), this),
                                     oldDock->dockList_.end());
        }
        oldDock->ToolbarVisibilityChanged(this, true);
    }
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
    if (!Value || IsDesigning()) {
        if (Value == isFloating_ && !IsDesigning()) return;
        SetParent(TBValidToolWindowParentForm(this));
        return;
    }
    if (isFloating_) return;
    TCustomForm* form = TBValidToolWindowParentForm(this);
    TBarFloatingWindowParent* fp = floatParent_;
    if (!fp || fp->ParentForm() != form) {
        fp = CreateFloatingWindowParent();
        try {
            fp->Setup(this, form);
        } catch (...) {
            delete fp;
            throw;
        }
        floatParent_ = fp;
    }
    form->FreeNotification(this);
    SetParent(fp);
    fp->PlaceAt(floatingPosition_);
    Arrange();
    fp->ShowNoActivate(ShowingNow());
}

// ---- arranging and bounds ----

void TBarCustomDockableWindow::Arrange()
{
    if (updateCount_ > 0 || (ComponentState() & csLoading) || !GetParent()) {
        ArrangePending = true;
        return;
    }
    ArrangePending = false;
    TPoint size = DoArrange(true, TBGetDockTypeOf(currentDock_, isFloating_), isFloating_, currentDock_);
    if (autoResize_ || docked_ || isFloating_) ChangeSize(size.X, size.Y);
}

void TBarCustomDockableWindow::ChangeSize(int AWidth, int AHeight)
{
    if (docked_ && currentDock_) {
        currentDock_->ArrangeToolbars();
        return;
    }
    AWidth += GetNonClientWidth();
    AHeight += GetNonClientHeight();
    ++BoundsUpdating;
    SetBounds(GetLeft(), GetTop(), AWidth, AHeight);
    --BoundsUpdating;
}

void TBarCustomDockableWindow::EndUpdate()
{
    if (updateCount_ > 0 && --updateCount_ == 0 && ArrangePending) Arrange();
}

void TBarCustomDockableWindow::SetBounds(int ALeft, int ATop, int AWidth, int AHeight)
{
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
    if (r.Right > work.Right) OffsetRect(r, work.Right - r.Right, 0);
    if (r.Bottom > work.Bottom) OffsetRect(r, 0, work.Bottom - r.Bottom);
    if (r.Left < work.Left) OffsetRect(r, work.Left - r.Left, 0);
    if (r.Top < work.Top) OffsetRect(r, 0, work.Top - r.Top);
    floatingPosition_ = r.TopLeft();
    floatParent_->SetBounds(r.Left, r.Top, r.Width(), r.Height());
}

void TBarCustomDockableWindow::Moved()
{
    if ((ComponentState() & csLoading) || moveSuppress_ > 0) return;
    if (OnMove) OnMove(this);
}

// ---- visibility ----

void TBarCustomDockableWindow::SetVisible(bool Value)
{
    if (Value == GetVisible()) return;
    TCustomControl::SetVisible(Value);
    if (!IsDesigning() && docked_ && currentDock_) currentDock_->ToolbarVisibilityChanged(this, false);
    UpdateVisibility();
    if (OnVisibleChanged) OnVisibleChanged(this);
}

bool TBarCustomDockableWindow::ShowingNow() const
{
    if (!GetVisible() || hideCount_ > 0) return false;
    if (!isFloating_ || IsDesigning()) return true;
    if (floatingMode_ == fmOnTopOfParentForm) {
        TCustomForm* f = floatParent_ ? floatParent_->ParentForm() : nullptr;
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
    bool inactive = !hideWhenInactive_ && !ApplicationIsActive();
    if (inactive != inactiveCaption_) {
        inactiveCaption_ = inactive;
        floatParent_->Invalidate();
    }
    bool showing = ShowingNow();
    if (showing == shownNow_ && floatParent_->Widget()->isVisible() == showing) return;
    shownNow_ = showing;
    floatParent_->ShowNoActivate(showing);
}

// ---- painting ----

void TBarCustomDockableWindow::DrawDockedFrame(QPainter* P)
{
    const int w = GetWidth(), h = GetHeight();
    TBarBaseSkin* skin = EffectiveSkin();
    const TBarSkins type = skin->GetSkinType();
    const bool lr = isLeftRight(currentDock_->GetPosition());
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
        QRect tr = cr.adjusted(2, 0, closeButtonWhenDocked_ ? -(handle - 1) : 0, 0);
        P->drawText(
            tr, flags,
            QFontMetrics(f).elidedText(QString::fromStdString(GetCaption()), Qt::ElideRight, tr.width()));
    } else if (dragHandleStyle_ != dhNone) {
        int bars = dragHandleStyle_ == dhDouble ? 2 : 1;
        int offset = dragHandleOffsets[closeButtonWhenDocked_ ? 1 : 0][dragHandleStyle_] + 2;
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
        int gx = br.left() + 2 + (closePushed_ ? 1 : 0), gy = br.top() + 2 + (closePushed_ ? 1 : 0);
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x)
                if (glyph[y] & (0x80 >> x)) P->fillRect(gx + x, gy + y, 1, 1, gc);
    }
}

void TBarCustomDockableWindow::PaintWindow(QPainter* Painter)
{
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
            if (hit == HT_BarBorder && IsMovable()) DoubleClick();
            return true;
        case WM_RBUTTONUP: {
            TPoint s = ClientToScreen(p);
            Perform(WM_CONTEXTMENU, WPARAM(GetHandle()), MAKELPARAM(s.X, s.Y));
            return true;
        }
        case WM_MOUSEMOVE: {
            bool hover = hit == HT_BarClose;
            if (hover != closeHover_) {
                closeHover_ = hover;
                RedrawNCArea();
            }
            bool inHandle = false;
            if (currentDock_ && currentDock_->GetAllowDrag() && DragHandleSize() > 0)
                inHandle = (isLeftRight(currentDock_->GetPosition()) ? p.Y : p.X) < DragHandleSize() + 2;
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
        if (closeHover_ && Message.Msg == WM_MOUSEMOVE) {
            closeHover_ = false;
            RedrawNCArea();
        }
        // The client area's messages come in client coordinates.
        Message.LParam = MAKELPARAM(LoWordSigned(Message.LParam) - ncTopLeft_.X,
                                    HiWordSigned(Message.LParam) - ncTopLeft_.Y);
    } else if (Message.Msg == CM_MOUSELEAVE && closeHover_) {
        closeHover_ = false;
        RedrawNCArea();
    } else if (Message.Msg == CM_BARSKINCHANGED) {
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
    TPoint p = Point(X + ncTopLeft_.X, Y + ncTopLeft_.Y);
    if (TControl* c = ControlAtPos(Point(X, Y), false, true); c && c->GetVisible()) return;
    if (Shift & ssDouble)
        DoubleClick();
    else
        BeginMoving(p.X, p.Y);
}

void TBarCustomDockableWindow::DoubleClick()
{
    if (docked_) {
        if (dockMode_ != dmCanFloat) return;
        SetFloating(true);
        MoveOnScreen(true);
    } else if (lastDock_) {
        SetParent(lastDock_);
    } else if (defaultDock_) {
        dockRow_ = 0;
        dockPos_ = -8;
        SetParent(defaultDock_);
    }
}
