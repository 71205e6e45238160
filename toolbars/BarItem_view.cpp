// Views of an item tree: viewer lists in step with the tree, selection, priorities.
#include "toolbars/BarItem_view.h"

#include "platform/visual/forms.h"
#include "toolbars/Barcommon.h"

#include <QFontMetrics>
#include <QWidget>

#include <algorithm>
#include <climits>

namespace {
// Width of the drop-down part of a split button on a toolbar; in menus it is a check's width.
const int ToolbarComboArrowWidth = 11;
const int MenuCheckWidth = 13;
}  // namespace

// ---- measuring ----

int TBarTextMeasurer::TextWidth(TFont* Font, const std::string& Text)
{
    // The string is measured as given: `horizontalAdvance` does not interpret mnemonics, so an `&`
    // left in the text adds its own width.
    return QFontMetrics(Font->GetQFont()).horizontalAdvance(QString::fromStdString(Text));
}
int TBarTextMeasurer::FontHeight(TFont* Font) { return QFontMetrics(Font->GetQFont()).height(); }
int TBarTextMeasurer::ExternalLeading(TFont* Font)
{
    // A font that reports a negative leading counts as having none, so adding this value never
    // shrinks a line.
    return std::max(0, QFontMetrics(Font->GetQFont()).leading());
}

TBarTextMeasurer* DefaultBarTextMeasurer()
{
    // Built on the first call and shared by all callers, who must not delete it.
    static TBarTextMeasurer m;
    return &m;
}

TBarSkins SkinTypeOf(TBarBaseSkin* Skin)
{
    TBarBaseSkin* s = Skin ? Skin : DefaultSkin();
    return s ? s->GetSkinType() : tbsDisabled;
}

// ---- viewers ----

std::string TBarItemViewer::GetCaptionText() const
{
    // What follows the first tab is left out: "Copy\tCtrl+C" gives "Copy". A caption without a tab
    // comes back whole.
    const std::string& c = Item->GetCaption();
    auto tab = c.find('\t');
    return tab == std::string::npos ? c : c.substr(0, tab);
}

bool TBarItemViewer::IsToolbarStyle() const
{
    return View->IsToolbar || (Item->EffectiveOptions() & tboToolbarStyle);
}

bool TBarItemViewer::IsToolbarSize() const
{
    return View->IsToolbar || (Item->EffectiveOptions() & tboToolbarSize);
}

bool TBarItemViewer::IsRotated() const
{
    // Turning needs a vertical view and neither option set; either `tboNoRotation` or
    // `tboImageAboveCaption` alone keeps the item upright.
    return View->Orientation == tbvoVertical &&
           !(Item->EffectiveOptions() & (tboNoRotation | tboImageAboveCaption));
}

bool TBarItemViewer::ImageShown() const
{
    if (Item->GetImageIndex() < 0) return false;
    switch (Item->GetDisplayMode()) {
        case nbdmDefault:
        case nbdmImageAndText: return true;
        // In this mode the image depends on the style: it appears on a toolbar, or in a menu for
        // an item with `tboToolbarStyle`, and is dropped elsewhere.
        case nbdmTextOnlyInMenus: return IsToolbarStyle();
        default: return false;
    }
}

bool TBarItemViewer::CaptionShown() const
{
    // In a toolbar-size viewer the caption gives way to the image: with an image index of 0 or
    // more it stays only in the modes `nbdmTextOnly` and `nbdmImageAndText`. A menu entry of
    // normal size shows any caption that isn't empty.
    if (!GetCaptionText().empty() &&
        (!IsToolbarSize() || Item->GetImageIndex() < 0 || Item->GetDisplayMode() == nbdmTextOnly ||
         Item->GetDisplayMode() == nbdmImageAndText))
        return true;
    // An image above the caption reserves the caption's place even if the text is empty, so this
    // can answer true with nothing to draw.
    return (Item->EffectiveOptions() & tboImageAboveCaption) != 0;
}

TCustomImageList* TBarItemViewer::GetImageList() const
{
    // The item's own list wins. Otherwise the search climbs from this view to its ancestors, so a
    // submenu without images inherits them from the nearest level that has some. At each level the
    // item whose children are shown is asked before the item the view was opened for; the two
    // differ when the latter links to another item's children.
    if (Item->GetImages()) return Item->GetImages();
    for (TBarView* v = View; v; v = v->ParentView) {
        if (v->CurParentItem && v->CurParentItem->GetSubMenuImages())
            return v->CurParentItem->GetSubMenuImages();
        if (v->ParentItem && v->ParentItem->GetSubMenuImages()) return v->ParentItem->GetSubMenuImages();
    }
    return nullptr;
}

bool TBarItemViewer::IsPtInButtonPart(int X, int Y) const
{
    (void)Y;
    // An item that isn't split is all one part: a plain command is clickable everywhere, a pure
    // submenu item nowhere.
    if (!Item->SplitsAsCombo()) return !(Item->ItemStyle() & tbisSubmenu);
    int arrow = IsToolbarStyle() ? ToolbarComboArrowWidth : MenuCheckWidth;
    // For a toolbar split button 34 wide the arrow takes 11, so X from 0 to 22 clicks and X from
    // 23 on drops down. Left of the viewer (X below 0) also counts as the button part, so callers
    // check the bounds themselves.
    return X < BoundsRect.Width() - arrow;
}

int TBarItemViewer::GetIndex() const { return View->IndexOf(this); }

TPoint TBarItemViewer::ScreenToClient(TPoint P) const
{
    P = View->ScreenToView(P);
    return TPoint{P.X - BoundsRect.Left, P.Y - BoundsRect.Top};
}

void TBarItemViewer::Entering()
{
    if (Item->OnSelect) Item->OnSelect(Item, this, true);
}

void TBarItemViewer::Leaving()
{
    if (Item->OnSelect) Item->OnSelect(Item, this, false);
}

void TBarItemViewer::LosingCapture() { View->Invalidate(this); }

// ---- the view ----

QOR_IMPLEMENT_CLASS(TBarView, TComponent, "BarItem") {}

// An X of `INT_MIN` means that no mouse position is known; `SetSelected` then treats the mouse as
// not being over the viewer.
TPoint TBarView::LastCursorPos{INT_MIN, 0};

TBarView::TBarView(TComponent* AOwner, TBarView* AParentView, TBarCustomItem* AParentItem,
                   TWinControl* AWindow, bool AIsToolbar, bool ACustomizing, bool AUsePriorityList)
    : TComponent(AOwner)
{
    ParentView = AParentView;
    ParentItem = AParentItem;
    Window = AWindow;
    IsToolbar = AIsToolbar;
    IsPopup = !AIsToolbar;
    Customizing = ACustomizing;
    UsePriorityList = AUsePriorityList;
    if (ParentItem) {
        // Two links to the parent item: the notification reports changes of its link or images,
        // while `FreeNotification` makes `Notification` run when the item is destroyed, so that
        // the pointer can be cleared.
        ParentItem->RegisterNotification(TBarItemChangedProc(this, &TBarView::LinkNotification));
        ParentItem->FreeNotification(this);
    }
    if (ParentView && ParentView->Skin) Skin = ParentView->Skin;
    // Comes last because it creates the viewers, which read the fields set above. Virtual calls
    // made from here reach the versions of `TBarView`, not those of a derived class:
    // `GetChevronItem` answers null, so a derived view gets its chevron viewer only from a later
    // rebuild.
    UpdateCurParentItem();
}

TBarView::~TBarView()
{
    // A closing submenu of a toolbar makes the next popup there open without animation, and the
    // button that opened it is repainted.
    if (ParentView && ParentView->IsToolbar) {
        ParentView->State |= vsNoAnimation;
        if (ParentView->OpenViewer) ParentView->Invalidate(ParentView->OpenViewer);
    }
    // Child popups go first, while the viewers and items they refer to still exist; then the
    // notifications are withdrawn so that the items keep no callback into a destroyed view.
    CloseChildPopups();
    if (CurParentItem)
        CurParentItem->UnregisterNotification(TBarItemChangedProc(this, &TBarView::ItemNotification));
    if (ParentItem)
        ParentItem->UnregisterNotification(TBarItemChangedProc(this, &TBarView::LinkNotification));
    freeViewers();
}

void TBarView::freeViewers()
{
    // The view owns its viewers through `viewers_`; `priority_`, `Selected` and `OpenViewer` only
    // borrow them and are cleared before the deletes, so none is left pointing at a freed viewer.
    // `Leaving` is not called here, which is why `RecreateAllViewers` deselects first.
    priority_.clear();
    Selected = nullptr;
    OpenViewer = nullptr;
    for (TBarItemViewer* v : viewers_) delete v;
    viewers_.clear();
}

bool TBarView::loading() const
{
    if (!ParentItem) return false;
    // Either the item itself or its owner being loaded counts, since the tree can still be
    // incomplete in both cases.
    if (ParentItem->ComponentState() & csLoading) return true;
    TComponent* o = ParentItem->GetOwnerComponent();
    return o && (o->ComponentState() & csLoading);
}

void TBarView::UpdateCurParentItem()
{
    // `ParentItem` is the item the view was opened for, `CurParentItem` the one whose children it
    // shows. If item A links to the children of B, the view for A shows B's children and listens
    // to B for changes, while `LinkNotification` keeps watching A.
    TBarCustomItem* target =
        ParentItem ? (ParentItem->GetLinkSubitems() ? ParentItem->GetLinkSubitems() : ParentItem) : nullptr;
    if (target == CurParentItem) return;
    CloseChildPopups();
    if (CurParentItem)
        CurParentItem->UnregisterNotification(TBarItemChangedProc(this, &TBarView::ItemNotification));
    CurParentItem = target;
    if (CurParentItem)
        CurParentItem->RegisterNotification(TBarItemChangedProc(this, &TBarView::ItemNotification));
    RecreateAllViewers();
    if (!(ComponentState() & csDesigning)) InitiateActions();
}

void TBarView::InitiateActions()
{
    // The loop walks a copy of the list, so viewers added to or taken out of `viewers_` while an
    // item's action runs don't invalidate the iteration.
    for (TBarItemViewer* v : std::vector<TBarItemViewer*>(viewers_)) v->Item->InitiateAction();
}

TBarItemViewer* TBarView::makeViewer(TBarCustomItem* Item) { return Item->CreateItemViewer(this); }

void TBarView::addPriority(TBarItemViewer* V)
{
    // New viewers join at the end, the lowest priority, until `GivePriority` moves them to the
    // front.
    if (UsePriorityList) priority_.push_back(V);
}

void TBarView::RecreateAllViewers()
{
    // Popups are closed and the selection dropped while the old viewers are still alive, because
    // `SetSelected` calls `Leaving` on the old one and may repaint it.
    CloseChildPopups();
    SetSelected(nullptr);
    InvalidatePositions();
    freeViewers();
    InternalViewersAtFront = 0;
    InternalViewersAtEnd = 0;
    if (CurParentItem) {
        for (int i = 0; i < CurParentItem->Count(); ++i) {
            TBarCustomItem* c = CurParentItem->GetItem(i);
            TBarItemViewer* v = makeViewer(c);
            viewers_.push_back(v);
            addPriority(v);
            // An embedded group is shown flat: its own viewer is followed directly by those of its
            // children. The notifications rely on this order to find a group's run. While
            // customizing, the group stays a single viewer. Only one level is expanded here.
            if ((c->ItemStyle() & tbisEmbeddedGroup) && !Customizing) {
                TBarCustomItem* g = c->GetLinkSubitems() ? c->GetLinkSubitems() : c;
                for (int j = 0; j < g->Count(); ++j) {
                    TBarItemViewer* gv = makeViewer(g->GetItem(j));
                    viewers_.push_back(gv);
                    addPriority(gv);
                }
            }
        }
    }
    // The chevron is no child of the shown item, so it goes last, is counted in
    // `InternalViewersAtEnd` and stays out of the priority list.
    if (TBarCustomItem* chevron = GetChevronItem()) {
        viewers_.push_back(makeViewer(chevron));
        ++InternalViewersAtEnd;
    }
}

void TBarView::DeletingViewer(TBarItemViewer* V)
{
    // Must run before a viewer is deleted. The selection is cleared directly, without `Leaving` or
    // a repaint, and an open submenu is closed because its opener is about to vanish.
    if (Selected == V) Selected = nullptr;
    if (OpenViewer == V) {
        CloseChildPopups();
        OpenViewer = nullptr;
    }
}

void TBarView::RecreateItemViewer(int Index)
{
    TBarItemViewer* old = viewers_.at(size_t(Index));
    TBarItemViewer* v = makeViewer(old->Item);
    // The new viewer takes the old one's slot in both lists, so its index and priority are kept.
    // It starts with `Show` false and an empty rectangle until the next layout.
    viewers_[size_t(Index)] = v;
    std::replace(priority_.begin(), priority_.end(), old, v);
    DeletingViewer(old);
    delete old;
}

void TBarView::ItemNotification(TBarCustomItem* Sender, bool Relayed, TBarItemChangedAction Action, int Index,
                                TBarCustomItem* Item)
{
    (void)Relayed;
    (void)Index;
    switch (Action) {
        case tbicInserted: {
            InvalidatePositions();
            int lo = 0, hi = int(viewers_.size());
            bool ok = true;
            // With `Sender` equal to `CurParentItem` the search range is the whole list. A sender
            // with no viewer here leaves `ok` false, and no viewer is added.
            if (Sender != CurParentItem) {
                // A relayed change of an embedded group: the run of viewers after the group's own.
                ok = false;
                for (int i = 0; i < int(viewers_.size()); ++i)
                    if (viewers_[size_t(i)]->Item == Sender) {
                        TBarCustomItem* target =
                            Sender->GetLinkSubitems() ? Sender->GetLinkSubitems() : Sender;
                        lo = i + 1;
                        hi = lo;
                        while (hi < int(viewers_.size()) && viewers_[size_t(hi)]->Item->GetParent() == target)
                            ++hi;
                        ok = true;
                        break;
                    }
            }
            if (!ok) break;
            // Keeps the new viewer in front of the chevron: with five viewers, the last being the
            // chevron, `hi` becomes 4.
            if (hi == int(viewers_.size())) hi -= InternalViewersAtEnd;
            hi = std::max(hi, lo);
            int at = hi;
            TBarCustomItem* par = Item->GetParent();
            if (par) {
                int pos = par->IndexOf(Item);
                // The viewer goes before that of the item's next sibling. With viewers A, B, D and
                // C inserted between B and D, C has index 2 in its parent, the sibling at 3 is D,
                // and D's viewer at 2 gives `at` = 2. With no next sibling, or one without a
                // viewer in the range, it goes to the end of the range.
                if (pos >= 0 && pos + 1 < par->Count()) {
                    TBarCustomItem* next = par->GetItem(pos + 1);
                    for (int i = lo; i < hi; ++i)
                        if (viewers_[size_t(i)]->Item == next) {
                            at = i;
                            break;
                        }
                }
            }
            TBarItemViewer* v = makeViewer(Item);
            viewers_.insert(viewers_.begin() + at, v);
            addPriority(v);
            // A group inserted directly under the shown item brings its children along, placed
            // right behind it: child `j` lands at `at + 1 + j`.
            if ((Item->ItemStyle() & tbisEmbeddedGroup) && !Customizing && Sender == CurParentItem) {
                TBarCustomItem* g = Item->GetLinkSubitems() ? Item->GetLinkSubitems() : Item;
                for (int j = 0; j < g->Count(); ++j) {
                    TBarItemViewer* gv = makeViewer(g->GetItem(j));
                    viewers_.insert(viewers_.begin() + at + 1 + j, gv);
                    addPriority(gv);
                }
            }
            break;
        }
        case tbicDeleting: {
            InvalidatePositions();
            for (int i = 0; i < int(viewers_.size()); ++i) {
                if (viewers_[size_t(i)]->Item != Item) continue;
                int end = i + 1;
                // Deleting a group takes the run of its children's viewers along, stopping before
                // the chevron. For viewers G, g1, g2, X the range is 0 to 3 and X remains.
                if (Item->GetParent() == Sender) {
                    TBarCustomItem* target = Item->GetLinkSubitems() ? Item->GetLinkSubitems() : Item;
                    while (end < int(viewers_.size()) && viewers_[size_t(end)]->Item->GetParent() == target &&
                           end < int(viewers_.size()) - InternalViewersAtEnd)
                        ++end;
                }
                for (int k = i; k < end; ++k) {
                    TBarItemViewer* v = viewers_[size_t(k)];
                    DeletingViewer(v);
                    // The pointer leaves the priority list before the viewer is freed; the main
                    // list is trimmed once after the loop, so the indexes stay valid during it.
                    priority_.erase(std::remove(priority_.begin(), priority_.end(), v), priority_.end());
                    delete v;
                }
                viewers_.erase(viewers_.begin() + i, viewers_.begin() + end);
                break;
            }
            break;
        }
        case tbicSubitemsChanged: RecreateAllViewers(); break;
        case tbicSubitemsBeginUpdate: BeginUpdate(); break;
        case tbicSubitemsEndUpdate: EndUpdate(); break;
        case tbicInvalidate:
            for (TBarItemViewer* v : viewers_)
                if (v->Item == Item) Invalidate(v);
            break;
        case tbicInvalidateAndResize: InvalidatePositions(); break;
        case tbicRecreateItemViewers:
            InvalidatePositions();
            for (int i = 0; i < int(viewers_.size()); ++i)
                if (viewers_[size_t(i)]->Item == Item) RecreateItemViewer(i);
            break;
        case tbicSubMenuImagesChanged: ImagesChanged(); break;
        case tbicNameChanged: break;
    }
    // Each change ends in one layout attempt, which does nothing if the positions are still valid
    // or an update is in progress.
    TryValidatePositions();
}

void TBarView::LinkNotification(TBarCustomItem* Sender, bool Relayed, TBarItemChangedAction Action, int Index,
                                TBarCustomItem* Item)
{
    (void)Sender;
    (void)Relayed;
    (void)Index;
    (void)Item;
    if (Action == tbicSubitemsChanged)
        UpdateCurParentItem();
    else if (Action == tbicSubMenuImagesChanged && ParentItem != CurParentItem)
        ImagesChanged();
}

void TBarView::Notification(TComponent* AComponent, TOperation Operation)
{
    TComponent::Notification(AComponent, Operation);
    if (Operation != opRemove) return;
    if (AComponent == ParentItem) {
        ParentItem = nullptr;
        UpdateCurParentItem();
        if (ParentView) ParentView->CloseChildPopups();
    }
    if (AComponent == OpenPopupWindow && OpenPopupWindow) {
        OpenPopupWindow = nullptr;
        OpenPopupView = nullptr;
        OpenViewer = nullptr;
    }
    if (AComponent == ChevronParentView) ChevronParentView = nullptr;
    if (AComponent == Skin) Skin = nullptr;
}

void TBarView::ImagesChanged()
{
    InvalidatePositions();
    TryValidatePositions();
    if (OpenPopupView) OpenPopupView->ImagesChanged();
}

void TBarView::InvalidatePositions()
{
    // Once invalid, further calls do nothing, so a series of changes asks for one repaint of the
    // window.
    if (!Validated) return;
    Validated = false;
    if (Window && Window->HandleAllocated()) Window->Invalidate();
}

void TBarView::ValidatePositions()
{
    if (!Validated) UpdatePositions();
}

void TBarView::TryValidatePositions()
{
    // Layout waits during a `BeginUpdate` block or while the tree loads. `ValidatePositions` has
    // no such check and is for callers that need rectangles at once, such as `ViewerFromPoint`.
    if (updateCount_ == 0 && !loading()) ValidatePositions();
}

TPoint TBarView::UpdatePositions()
{
    TPoint size{0, 0};
    DoUpdatePositions(size);
    return size;
}

void TBarView::EndUpdate()
{
    // Blocks nest: after two `BeginUpdate` calls only the second `EndUpdate` lays out. A surplus
    // `EndUpdate` is ignored, so the count never drops below zero.
    if (updateCount_ > 0 && --updateCount_ == 0) TryValidatePositions();
}

void TBarView::SetCustomizing(bool Value)
{
    if (Customizing == Value) return;
    Customizing = Value;
    // Embedded groups are expanded only outside customizing, so the viewer list differs between
    // the two modes and has to be rebuilt.
    RecreateAllViewers();
}

TBarItemViewer* TBarView::Find(TBarCustomItem* AItem) const
{
    for (TBarItemViewer* v : viewers_)
        if (v->Item == AItem) return v;
    throw EBarItemError("An item viewer associated the specified item could not be found");
}

int TBarView::IndexOf(const TBarItemViewer* AViewer) const
{
    if (!AViewer) return -1;
    auto it = std::find(viewers_.begin(), viewers_.end(), AViewer);
    return it == viewers_.end() ? -1 : int(it - viewers_.begin());
}

bool TBarView::ContainsView(const TBarView* AView) const
{
    // A view contains itself as well as the submenus opened from it, at any depth.
    for (const TBarView* v = AView; v; v = v->ParentView)
        if (v == this) return true;
    return false;
}

TBarView* TBarView::GetParentToolbarView()
{
    for (TBarView* v = this; v; v = v->ParentView)
        if (v->IsToolbar) return v;
    return nullptr;
}

TBarItemViewer* TBarView::ViewerFromPoint(TPoint Pt)
{
    ValidatePositions();
    for (TBarItemViewer* v : viewers_)
        if (v->Show && PtInRect(v->BoundsRect, Pt)) return v;
    return nullptr;
}

void TBarView::Invalidate(TBarItemViewer* AViewer)
{
    // Without valid positions the rectangles are stale, and `InvalidatePositions` has already
    // asked for a repaint of the whole window.
    if (!Validated || !AViewer || !Window || !Window->HandleAllocated()) return;
    if (!AViewer->Show || IsRectEmpty(AViewer->BoundsRect)) return;
    if (dynamic_cast<TBarControlItem*>(AViewer->Item)) return;
    AViewer->NeedsErase = true;
    // Items lie in the view's coordinates; the window paints them past its frame and drag handle.
    TRect r = AViewer->BoundsRect;
    const TPoint o = WindowClientOrigin();
    OffsetRect(r, o.X, o.Y);
    Window->InvalidateRect(r);
}

bool TBarView::PointInWindow(TPoint ScreenPt) const
{
    if (!Window || !Window->HandleAllocated() || !Window->GetVisible()) return false;
    TPoint p = ScreenToView(ScreenPt);
    TRect c = Window->GetClientRect();
    return PtInRect(Rect(0, 0, c.Width(), c.Height()), p);
}

void TBarView::SetSelected(TBarItemViewer* V)
{
    TBarItemViewer* old = Selected;
    bool changed = V != Selected;
    if (changed) {
        // Capture ends before `Selected` changes, so `LosingCapture` reaches the old viewer. It
        // also forgets the cursor position, so a change made during capture leaves
        // `MouseOverSelected` false.
        CancelCapture();
        if (old) old->Leaving();
        Selected = V;
    }
    bool over = false;
    if (V && LastCursorPos.X != INT_MIN && PointInWindow(LastCursorPos)) {
        TPoint p = ScreenToView(LastCursorPos);
        if (ViewerFromPoint(p) == V) {
            over = true;
            if (Capture) {
                TPoint vp{p.X - V->BoundsRect.Left, p.Y - V->BoundsRect.Top};
                over = V->IsPtInButtonPart(vp.X, vp.Y);
            }
        }
    }
    if (!changed) {
        // The same viewer again: only the mouse-over state can differ, and it matters for painting
        // only while the button is held, when it tells pushed from released.
        if (over == MouseOverSelected) return;
        MouseOverSelected = over;
        if (Capture && V && (V->Item->ItemStyle() & tbisRedrawOnMouseOverChange)) Invalidate(V);
        return;
    }
    MouseOverSelected = over;
    if (old && (old->Item->ItemStyle() & tbisRedrawOnSelChange)) Invalidate(old);
    if (V) {
        if (V->Item->ItemStyle() & tbisRedrawOnSelChange) Invalidate(V);
        V->Entering();
    }
}

void TBarView::UpdateSelection(const TPoint* Pt, bool AllowNewSelection)
{
    // A popup or an open toolbar starts from its current selection; a toolbar outside its menu
    // loop starts from none, so it loses its highlight when the mouse leaves.
    TBarItemViewer* candidate = (IsPopup || (State & vsOpen)) ? Selected : nullptr;
    bool wasIn = State & vsMouseInWindow;
    if (Pt && PointInWindow(*Pt)) {
        // Over a gap between viewers an open toolbar keeps its selection, while a popup or a
        // closed toolbar drops it.
        if (!(IsToolbar && (State & vsOpen))) candidate = nullptr;
        State |= vsMouseInWindow;
        if (AllowNewSelection || Selected) {
            if (TBarItemViewer* v = ViewerFromPoint(ScreenToView(*Pt))) candidate = v;
        }
    } else {
        State &= TBarViewState(~vsMouseInWindow);
    }
    // During capture the selection is frozen, whatever lies under the mouse.
    if (Capture) candidate = Selected;
    if (IsPopup && candidate) {
        bool isIn = State & vsMouseInWindow;
        // Leaving a popup drops its selection only at the moment of leaving, so one made later by
        // keyboard survives further calls from outside. An item whose submenu is open stays
        // selected, since the mouse may be on its way there.
        if (wasIn && !isIn && !Capture && !(OpenViewer && (candidate->Item->ItemStyle() & tbisSubmenu)))
            candidate = nullptr;
        if (isIn && ParentView) {
            // The mouse has reached this submenu, perhaps by crossing other entries of the parent.
            // The parent's selection returns to the entry that opened it, and the pending open and
            // close timers are stopped so that they can't close it. The mask clears bits 0 and 1
            // and leaves the scroll timers alone.
            if (ParentView->OpenViewer && ParentView->Selected != ParentView->OpenViewer)
                ParentView->SetSelected(ParentView->OpenViewer);
            if (ParentView->Window && ParentView->Window->HandleAllocated()) {
                KillTimer(ParentView->Window->GetHandle(), 9000 + tiOpen);
                KillTimer(ParentView->Window->GetHandle(), 9000 + tiClose);
            }
            ParentView->Timers &= uint8_t(~((1u << tiOpen) | (1u << tiClose)));
        }
    }
    SetSelected(candidate);
}

void TBarView::GivePriority(TBarItemViewer* V)
{
    if (!V) return;
    if (ChevronParentView) {
        // A chevron popup passes the request on to its toolbar, whose list has
        // `InternalViewersAtFront` extra viewers at the start: index 2 here is 3 there when that
        // count is 1.
        int i = IndexOf(V) + ChevronParentView->InternalViewersAtFront;
        if (i >= 0 && i < ChevronParentView->ViewerCount())
            ChevronParentView->GivePriority(ChevronParentView->Viewers(i));
    } else if (UsePriorityList) {
        auto it = std::find(priority_.begin(), priority_.end(), V);
        if (it != priority_.end()) {
            priority_.erase(it);
            priority_.insert(priority_.begin(), V);
            // A new layout is needed only if the viewer had no room or the positions are out of
            // date; otherwise the new order takes effect with the next one.
            if (!Validated || V->OffEdge) UpdatePositions();
        }
    }
    // Using an entry deep in a submenu also raises the items that led to it, level by level up to
    // the toolbar.
    if (ParentView && ParentView->OpenViewer) ParentView->GivePriority(ParentView->OpenViewer);
}

TBarItemViewer* TBarView::HighestPriorityViewer()
{
    ValidatePositions();
    const auto& list = UsePriorityList ? priority_ : viewers_;
    for (TBarItemViewer* v : list)
        if (v->Show && !(v->Item->ItemStyle() & tbisSeparator)) return v;
    return nullptr;
}

TBarItemViewer* TBarView::NextSelectable(TBarItemViewer* Cur, bool GoForward)
{
    ValidatePositions();
    int n = int(viewers_.size());
    if (n == 0) return nullptr;
    int start = IndexOf(Cur);
    // Without a valid current viewer the walk starts just outside the list, so the first step
    // lands on the first viewer going forward, or the last going back.
    if (start < 0) start = GoForward ? -1 : n;
    int i = start;
    int first = -2;
    for (;;) {
        i += GoForward ? 1 : -1;
        if (i >= n) i = 0;
        if (i < 0) i = n - 1;
        // `first` marks where the walk began; coming back to it ends the search with null. `Cur`
        // itself is tested last, so it is returned when it is the only selectable viewer.
        if (first == -2)
            first = i;
        else if (i == first)
            return nullptr;
        TBarItemViewer* v = viewers_[size_t(i)];
        // Clipped viewers count although they aren't shown, so the keyboard can reach entries
        // scrolled out of a menu.
        if ((v->Show || v->Clipped) && v->Item->GetVisible() && (v->Item->ItemStyle() & tbisSelectable))
            return v;
    }
}

TBarItemViewer* TBarView::FirstSelectable()
{
    TBarItemViewer* first = NextSelectable(nullptr, true);
    TBarItemViewer* v = first;
    while (v && (v->Item->ItemStyle() & tbisDontSelectFirst)) {
        v = NextSelectable(v, true);
        // If all selectable viewers ask not to be first, the walk comes round to the first one and
        // settles for it.
        if (v == first) break;
    }
    return v;
}

void TBarView::CancelCapture()
{
    if (!Capture) return;
    // The flag is cleared before `LosingCapture` runs, so the viewer already finds the capture
    // gone. The cursor position is static, so it is forgotten for all views.
    Capture = false;
    LastCursorPos.X = INT_MIN;
    if (Selected) Selected->LosingCapture();
}

TPoint TBarView::ScreenToView(TPoint P) const
{
    if (!Window) return P;
    TPoint w = Window->ScreenToClient(P);
    // The window's client point minus the origin of the view: (30, 12) with an origin of (10, 0)
    // gives (20, 12). `ViewToScreen` adds the same origin back before converting.
    TPoint o = WindowClientOrigin();
    return TPoint{w.X - o.X, w.Y - o.Y};
}

TPoint TBarView::ViewToScreen(TPoint P) const
{
    if (!Window) return P;
    TPoint o = WindowClientOrigin();
    return Window->ClientToScreen(TPoint{P.X + o.X, P.Y + o.Y});
}

TFont* TBarView::GetFont() { return ToolbarFont(); }

void TBarView::GetMargins(TBarViewOrientation AOrientation, TBarMargins& Margins)
{
    Margins = AOrientation == tbvoFloating ? TBarMargins{4, 2, 4, 1} : TBarMargins{};
}

void TBarView::AutoSize(int W, int H)
{
    if (!Window) return;
    // The difference between outer and client size is kept: a window 200 wide with a client width
    // of 194 becomes 106 wide for W = 100.
    int dw = Window->GetWidth() - Window->ClientWidth();
    int dh = Window->GetHeight() - Window->ClientHeight();
    Window->SetBounds(Window->GetLeft(), Window->GetTop(), W + dw, H + dh);
}

TFont* TBarPopupView::GetFont() { return Window ? Window->GetFont() : ToolbarFont(); }
