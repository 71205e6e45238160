// The tree view control: construction, properties, the selection notifications, timers, the
// node geometry, the widest-node cache, the top item and the scroll bars.
#include "components/tree/view/zcntree_view.h"

#include "components/base/visual/zcpopup.h"
#include "components/tree/view/zcntree_editors.h"

#include "components/tree/zcntree_ops.h"
#include "platform/classes/filer.h"
#include "platform/classes/sysutils.h"
#include "platform/visual/scrollbars.h"

#include <QApplication>
#include <QWidget>

#include <algorithm>
#include <chrono>

// Shows the tree model as rows in a scrolled window and keeps sizes, scroll position and scroll
// bars in step with it. Row positions are counted down from topItem_ and left from horzPos_, using
// text widths and row heights cached in the nodes. A second cache holds the widest shown row of
// each subtree, and UpdateScroll takes the horizontal range from it. Changes to nodes arrive
// through the hooks, which mend the caches, invalidate what moved and call UpdateScroll; that in
// turn corrects horzPos_ and topItem_. Much of this is skipped during destruction, without a
// window or under an update lock, and RecalcAll rebuilds it in one go.
QOR_IMPLEMENT_CLASS(TZcCustomTreeView, TCustomControl, "Zcntree") {}
namespace {
const TTypeInfo TypeInfoTZcRowSelectType = MakeEnumType("TZcRowSelectType", {"rtPartial", "rtFull"});
const TTypeInfo TypeInfoTZcDropTargetKind =
    MakeEnumType("TZcDropTargetKind", {"tkStandard", "tkUp", "tkDown"});
const TTypeInfo TypeInfoTZcCheckBoxesType = MakeEnumType("TZcCheckBoxesType", {"ctNone", "ctAll"});
const TTypeInfo TypeInfoTScrollBarStyle =
    MakeEnumType("TScrollBarStyle", {"ssRegular", "ssFlat", "ssHotTrack"});
const TTypeInfo TypeInfoTZcSortOrder = MakeEnumType("TZcSortOrder", {"soAscending", "soDescending"});
const TTypeInfo TypeInfoTSortType = MakeEnumType("TSortType", {"stNone", "stData", "stText", "stBoth"});
}  // namespace

// Each Default has to match the value a new control starts with: in component streaming a property
// that equals its default is left out, and reading the form back then relies on the constructor's
// value.
QOR_IMPLEMENT_CLASS(TZcTree, TZcCustomTreeView, "Zcntree")
{
    using V = TZcCustomTreeView;
    // clang-format off
    b.Int("ActiveSelectedColor", &V::GetActiveSelectedColor, &V::SetActiveSelectedColor, &TypeInfoTZcTreeColor).Default(clHighlight);
    b.Int("ActiveSelectedFontColor", &V::GetActiveSelectedFontColor, &V::SetActiveSelectedFontColor, &TypeInfoTZcTreeColor).Default(clHighlightText);
    b.Bool("AllowMultiDrag", &V::GetAllowMultiDrag, &V::SetAllowMultiDrag).Default(0);
    b.Bool("AutoCheck", &V::GetAutoCheck, &V::SetAutoCheck).Default(0);
    b.Bool("AutoExpand", &V::GetAutoExpand, &V::SetAutoExpand).Default(0);
    b.Bool("AutoScroll", &V::GetAutoScroll, &V::SetAutoScroll).Default(1);
    b.Int("ChangeDelay", &V::GetChangeDelay, &V::SetChangeDelay).Default(0);
    b.Enum("CheckBoxesType", &TypeInfoTZcCheckBoxesType, &V::GetCheckBoxesType, &V::SetCheckBoxesType).Default(ctNone);
    b.Int("DragExpandDelay", &V::GetDragExpandDelay, &V::SetDragExpandDelay).Default(100);
    b.Enum("DropTargetKind", &TypeInfoTZcDropTargetKind, &V::GetDropTargetKind, &V::SetDropTargetKind).Default(tkStandard);
    b.Bool("ExpandOnDrag", &V::GetExpandOnDrag, &V::SetExpandOnDrag).Default(1);
    b.Bool("FlatBorder", &V::GetFlatBorder, &V::SetFlatBorder).Default(0);
    b.Bool("FlatChecks", &V::GetFlatChecks, &V::SetFlatChecks).Default(0);
    b.Bool("HideSelection", &V::GetHideSelection, &V::SetHideSelection).Default(1);
    b.Bool("HotTrack", &V::GetHotTrack, &V::SetHotTrack).Default(0);
    b.Int("InactiveSelectedColor", &V::GetInactiveSelectedColor, &V::SetInactiveSelectedColor, &TypeInfoTZcTreeColor).Default(clBtnFace);
    b.Int("InactiveSelectedFontColor", &V::GetInactiveSelectedFontColor, &V::SetInactiveSelectedFontColor, &TypeInfoTZcTreeColor).Default(clBtnText);
    b.Int("Indent", &V::GetIndent, &V::SetIndent).Default(19);
    b.Int("LinesColor", &V::GetLinesColor, &V::SetLinesColor, &TypeInfoTZcTreeColor).Default(clBtnShadow);
    b.Bool("MultiLineNodes", &V::GetMultiLineNodes, &V::SetMultiLineNodes).Default(0);
    b.Bool("MultiSelect", &V::GetMultiSelect, &V::SetMultiSelect).Default(0);
    b.Bool("ReadOnly", &V::GetReadOnly, &V::SetReadOnly).Default(0);
    b.Bool("RightClickSelect", &V::GetRightClickSelect, &V::SetRightClickSelect).Default(0);
    b.Bool("RowSelect", &V::GetRowSelect, &V::SetRowSelect).Default(0);
    b.Enum("RowSelectType", &TypeInfoTZcRowSelectType, &V::GetRowSelectType, &V::SetRowSelectType).Default(rtPartial);
    b.Enum("ScrollBarsStyle", &TypeInfoTScrollBarStyle, &V::GetScrollBarsStyle, &V::SetScrollBarsStyle).Default(ssRegular);
    b.Bool("SelectOnlySiblings", &V::GetSelectOnlySiblings, &V::SetSelectOnlySiblings).Default(0);
    b.Bool("ShowButtons", &V::GetShowButtons, &V::SetShowButtons).Default(1);
    b.Bool("ShowLines", &V::GetShowLines, &V::SetShowLines).Default(1);
    b.Bool("ShowRoot", &V::GetShowRoot, &V::SetShowRoot).Default(1);
    b.Enum("SortOrder", &TypeInfoTZcSortOrder, &V::GetSortOrder, &V::SetSortOrder).Default(soAscending);
    b.Enum("SortType", &TypeInfoTSortType, &V::GetSortType, &V::SetSortType).Default(stNone);
    b.Bool("ToolTips", &V::GetToolTips, &V::SetToolTips).Default(1);
    b.Bool("WordWrap", &V::GetWordWrap, &V::SetWordWrap).Default(0);
    // clang-format on
}

void TZcCustomTreeView::GetChildren(const TGetChildProc& Proc, TComponent* Root)
{
    TCustomControl::GetChildren(
        [this, &Proc](TComponent* C) {
            // Controls listed in editors_ are held back, so that code listing the children, such
            // as form streaming, does not take them for controls placed on the tree.
            if (std::find(editors_.begin(), editors_.end(), C) == editors_.end()) Proc(C);
        },
        Root);
}

void TZcCustomTreeView::DefineProperties(TFiler* Filer)
{
    TCustomControl::DefineProperties(Filer);
    // Properties of older forms, read and never written.
    Filer->DefineProperty(
        "CheckBoxes", [this](TReader* r) { SetCheckBoxesType(r->ReadBoolean() ? ctAll : ctNone); }, nullptr,
        false);
    // The empty reader takes the block from the stream and drops its contents, so an older form
    // still loads.
    Filer->DefineBinaryProperty(
        "DrawData", [](TStream*) {}, nullptr, false);
    Filer->DefineProperty(
        "SelectDelay", [this](TReader* r) { SetChangeDelay(r->ReadInteger()); }, nullptr, false);
    // The nodes are written when there is at least one; an empty tree leaves no Data entry.
    if (StoreDrawData())
        Filer->DefineBinaryProperty(
            "Data", [this](TStream* s) { ReadData(s); }, [this](TStream* s) { WriteData(s); },
            Items()->GetCount() > 0);
}

namespace {

// Milliseconds of a clock that does not jump when the system time is set. The 32-bit value wraps
// after about 49.7 days, so compare times by unsigned difference and not by size.
uint32_t steadyTicks()
{
    using namespace std::chrono;
    return uint32_t(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

// Counts the living tree views. The constructor adds one, and the destructor that brings it to 0
// releases the shared font height cache.
int fontCacheUsers = 0;

void invalidValue() { throw EInvalidOperation("Invalid value"); }

// An id is also a bit number in timers_, and the destructor stops ids 1 to 4, so a new timer needs
// that loop extended.
constexpr int kTimerChange = 1, kTimerScroll = 2, kTimerDragExpand = 3, kTimerEdit = 4;

}  // namespace

int FontHeightCacheUsers() { return fontCacheUsers; }
void ReleaseFontHeightCache();  // zcntree_paint.cpp

uint32_t (*TZcCustomTreeView::TickCount)() = steadyTicks;

// ---- construction ----------------------------------------------------------------------------

TZcCustomTreeView::TZcCustomTreeView(TComponent* AOwner)
    : TCustomControl(AOwner), printOptions_(nullptr), canvas_(new TZcCanvas(this))
{
    ControlStyle |= csClickEvents | csDoubleClicks;
    ++fontCacheUsers;
    // Made here, after the base class, because it copies this view's font. Until then the pointer
    // is null, which OnFontChanged checks for.
    printOptions_ = new TZcTreePrintOptions(this);
    dragImage_ = new TBitmap();
    SetToolTips(true);
    imagesLink_.OnChange = TNotifyEvent(this, &TZcCustomTreeView::imageListChanged);
    stateImagesLink_.OnChange = TNotifyEvent(this, &TZcCustomTreeView::imageListChanged);
    SetBounds(left_, top_, 121, 97);
    SetParentColor(false);
    SetColor(clWindow);
    SetTabStop(true);
}

TZcCustomTreeView::~TZcCustomTreeView()
{
    focused_ = nullptr;
    // Set before anything is taken down, so the hooks and recalculations called from the steps
    // below return at once and do not touch parts already gone.
    destroying_ = true;
    for (int id = 1; id <= 4; ++id) stopTimer(id);
    removeKeyHook();
    SetToolTips(false);
    destroyEditControls();
    if (--fontCacheUsers == 0) ReleaseFontHeightCache();
    delete printOptions_;
    printOptions_ = nullptr;
    DestroyTree();
    delete dragImage_;
    delete canvas_;
    canvas_ = nullptr;
    // Ends the registration with both lists. As destroying_ is set, setImageList leaves out
    // ImagesChanged, which would otherwise measure without a canvas.
    setImageList(images_, imagesLink_, nullptr);
    setImageList(stateImages_, stateImagesLink_, nullptr);
}

void TZcCustomTreeView::CreateWnd()
{
    TCustomControl::CreateWnd();
    if (QWidget* w = WidgetIfAllocated()) {
        // Qt then does not clear the background before painting, so the paint code must cover
        // every pixel itself.
        w->setAttribute(Qt::WA_OpaquePaintEvent);
        // Mouse moves are then reported without a pressed button as well.
        w->setMouseTracking(true);
    }
    // Makes up for a recalculation that was put off; RecalcAll does nothing without a window.
    if (recalcPending_) RecalcAll();
    recalcPending_ = false;
    // SetToolTips may have been called, as in the constructor, before there was a window to make
    // them for.
    if (toolTips_) createToolTips();
}

void TZcCustomTreeView::Notification(TComponent* AComponent, TOperation Operation)
{
    TCustomControl::Notification(AComponent, Operation);
    if (Operation != opRemove) return;
    // A list being freed has cleared its links already and must not be called.
    bool changed = false;
    // Both slots are looked at because one list may serve as normal and state images at once.
    for (auto [slot, link] :
         {std::pair{&images_, &imagesLink_}, std::pair{&stateImages_, &stateImagesLink_}}) {
        if (AComponent != *slot) continue;
        if (link->GetSender() == *slot) (*slot)->UnRegisterChanges(link);
        *slot = nullptr;
        changed = true;
    }
    // Called after both slots are settled, so nothing is measured with a list that is being freed.
    if (changed && !destroying_) ImagesChanged();
}

// ---- timers ----------------------------------------------------------------------------------

void TZcCustomTreeView::startTimer(int Id, int Ms)
{
    // A timer that is running is left as it is and not started afresh; to restart one, call
    // stopTimer first, as DoSelectionChanged does.
    if (timerRunning(Id) || !HandleAllocated()) return;
    timers_ |= 1u << Id;
    SetTimer(GetHandle(), uintptr_t(Id), uint32_t(std::max(Ms, 1)));
}

void TZcCustomTreeView::stopTimer(int Id)
{
    if (!timerRunning(Id)) return;
    // The bit is cleared even if the window has gone, so timerRunning does not report a timer that
    // died with it.
    timers_ &= ~(1u << Id);
    if (HandleAllocated()) KillTimer(GetHandle(), uintptr_t(Id));
}

// Window timers repeat until they are stopped. The change timer is stopped inside SelectionChanged
// and the expand and edit timers here, while this method lets the scroll timer run on.
void TZcCustomTreeView::OnTimer(int TimerID)
{
    switch (TimerID) {
        case kTimerChange: SelectionChanged(); break;
        case kTimerScroll: ProcessScrollTimer(); break;
        case kTimerDragExpand:
            // Stopped before the node is expanded, so that the timer cannot fire again for the
            // same node.
            stopTimer(kTimerDragExpand);
            // Expands only if the drag is still over the view and the drop target is still the
            // node the wait was for.
            if (draggingOver_ && dragExpandNode_ && dropTarget_ == dragExpandNode_)
                dragExpandNode_->Expand(false);
            break;
        case kTimerEdit:
            stopTimer(kTimerEdit);
            // Edits the node that has the focus when the time is up, whichever had it when the
            // wait began.
            if (focused_) EditNode(focused_);
            break;
        default: break;
    }
}

void TZcCustomTreeView::StopClickEditTimer() { stopTimer(kTimerEdit); }

// The wait of 750 ms leaves time for StopClickEditTimer to call the editing off.
void TZcCustomTreeView::TryEditNode() { startTimer(kTimerEdit, 750); }

bool TZcCustomTreeView::ClickEditPending() const { return timerRunning(kTimerEdit); }

bool TZcCustomTreeView::DragExpandPending() const { return timerRunning(kTimerDragExpand); }

// ---- selection notifications -----------------------------------------------------------------

void TZcCustomTreeView::DoSelectionChanged()
{
    // While locked, the change is just noted; several changes leave a single mark.
    if (selectionChangeLock_ > 0) {
        selectionChangePending_ = true;
        return;
    }
    if (changeDelay_ > 0 && HandleAllocated()) {
        // Each change starts the wait anew, so a quick run of changes is reported once: with a
        // delay of 200 ms and changes at 0 and 150, the report comes at about 350.
        stopTimer(kTimerChange);
        startTimer(kTimerChange, changeDelay_);
    } else {
        SelectionChanged();
    }
}

void TZcCustomTreeView::SelectionChanged()
{
    // Stopped first, so a report made directly or by FlushDelayedSelection is not followed by a
    // second one from the timer.
    stopTimer(kTimerChange);
    TZcTreeHost::SelectionChanged();
}

bool TZcCustomTreeView::Popup(int X, int Y) { return SizeablePopup(this, GetParent(), X, Y, true); }

void TZcCustomTreeView::FlushDelayedSelection()
{
    // Brings a waiting report forward; with no timer running there is nothing to report.
    if (timerRunning(kTimerChange)) SelectionChanged();
}

void TZcCustomTreeView::InvalidateSelected()
{
    for (TZcTreeNode* n : selected_) NodeSelectionChanged(n);
    if (dropTarget_) NodeSelectionChanged(dropTarget_);
}

void TZcCustomTreeView::UpdateSelected()
{
    // Gives a tree without a focused node its top item as selection and leaves an existing focus
    // alone.
    if (!focused_ && topItem_) SetSelected(topItem_);
}

void TZcCustomTreeView::SetMultiSelect(bool V)
{
    if (V == multiSelect_) return;
    TZcTreeHost::SetMultiSelect(V);
}

// ---- properties ------------------------------------------------------------------------------

#define QOR_TREE_REPAINT_SETTER(Name, Field, Type) \
    void TZcCustomTreeView::Name(Type V)           \
    {                                              \
        if (V == Field) return;                    \
        Field = V;                                 \
        InvalidateAll();                           \
    }
// These setters repaint and measure nothing. A property that changes the width or height of rows
// has to call RecalcAll too, as SetIndent does.
QOR_TREE_REPAINT_SETTER(SetActiveSelectedColor, activeSelectedColor_, TColor)
QOR_TREE_REPAINT_SETTER(SetActiveSelectedFontColor, activeSelectedFontColor_, TColor)
QOR_TREE_REPAINT_SETTER(SetInactiveSelectedColor, inactiveSelectedColor_, TColor)
QOR_TREE_REPAINT_SETTER(SetInactiveSelectedFontColor, inactiveSelectedFontColor_, TColor)
QOR_TREE_REPAINT_SETTER(SetLinesColor, linesColor_, TColor)
QOR_TREE_REPAINT_SETTER(SetFlatChecks, flatChecks_, bool)
QOR_TREE_REPAINT_SETTER(SetShowButtons, showButtons_, bool)
QOR_TREE_REPAINT_SETTER(SetShowLines, showLines_, bool)
QOR_TREE_REPAINT_SETTER(SetRowSelect, rowSelect_, bool)
#undef QOR_TREE_REPAINT_SETTER

TRect TZcCustomTreeView::GetClientRect() const
{
    // The border lies inside the control, so it is taken off on all sides: a width of 20 with a
    // border of 2 gives 2 to 18. The limits keep a very small control from getting a negative
    // size.
    TRect r = TCustomControl::GetClientRect();
    const int b = BorderWidth();
    r.Left += b;
    r.Top += b;
    r.Right = std::max(r.Left, r.Right - b);
    r.Bottom = std::max(r.Top, r.Bottom - b);
    return r;
}

void TZcCustomTreeView::SetBorderStyle(TBorderStyle V)
{
    if (V == borderStyle_) return;
    borderStyle_ = V;
    // The whole widget is updated because InvalidateTreeRect clips to GetClientRect, which leaves
    // the border out.
    if (QWidget* w = WidgetIfAllocated()) w->update();
    RecalcAll();
}

void TZcCustomTreeView::SetFlatBorder(bool V)
{
    if (V == flatBorder_) return;
    flatBorder_ = V;
    if (QWidget* w = WidgetIfAllocated()) w->update();
    RecalcAll();
}

void TZcCustomTreeView::SetChangeDelay(int V)
{
    // A negative delay raises EInvalidOperation and leaves the old value. A timer already running
    // keeps the delay it was started with.
    if (V < 0) invalidValue();
    changeDelay_ = V;
}

void TZcCustomTreeView::SetDragExpandDelay(int V)
{
    if (V < 0) invalidValue();
    dragExpandDelay_ = V;
}

void TZcCustomTreeView::SetDropTargetKind(TZcDropTargetKind V)
{
    if (V == dropTargetKind_) return;
    dropTargetKind_ = V;
    if (dropTarget_) InvalidateNode(dropTarget_, NodePartsFrom(npLines));
}

void TZcCustomTreeView::SetHideSelection(bool V)
{
    if (V == hideSelection_) return;
    hideSelection_ = V;
    for (TZcTreeNode* n : selected_) NodeSelectionChanged(n);
}

void TZcCustomTreeView::SetHotTrack(bool V)
{
    if (V == hotTrack_) return;
    hotTrack_ = V;
    if (!V && hotNode_) {
        // The row is invalidated while the node is still known; by the time it is painted hotNode_
        // is null and it is drawn without the highlight.
        NodeSelectionChanged(hotNode_);
        hotNode_ = nullptr;
        if (QWidget* w = WidgetIfAllocated()) w->setCursor(CursorOf(GetCursor()));
    }
}

void TZcCustomTreeView::SetImages(TCustomImageList* V) { setImageList(images_, imagesLink_, V); }

void TZcCustomTreeView::SetStateImages(TCustomImageList* V)
{
    setImageList(stateImages_, stateImagesLink_, V);
}

void TZcCustomTreeView::setImageList(TCustomImageList*& Slot, TChangeLink& Link, TCustomImageList* V)
{
    if (V == Slot) return;
    if (Slot) {
        // Slot must still hold the old list here: the comparison of images_ with stateImages_
        // below tells whether the other slot uses that same list.
        if (Link.GetSender() == Slot) Slot->UnRegisterChanges(&Link);
        // The other slot may hold the same list and still want to hear of its going.
        if (images_ != stateImages_) Slot->RemoveFreeNotification(this);
    }
    Slot = V;
    if (V) {
        V->RegisterChanges(&Link);
        V->FreeNotification(this);
    }
    if (!destroying_) ImagesChanged();
}

void TZcCustomTreeView::imageListChanged(TObject*)
{
    // New images, other sizes or fewer images: every row is measured and drawn again.
    if (!destroying_) ImagesChanged();
}

void TZcCustomTreeView::ImagesChanged()
{
    // Cleared before RecalcAll, which measures again: NodeHeight takes the image height into
    // account, and a cached height would hide the change.
    ResetCache();
    RecalcAll();
    InvalidateAll();
}

void TZcCustomTreeView::SetIndent(int V)
{
    if (V < 0) invalidValue();
    if (V == indent_) return;
    indent_ = V;
    RecalcAll();
    InvalidateAll();
}

void TZcCustomTreeView::SetShowRoot(bool V)
{
    if (V == showRoot_) return;
    showRoot_ = V;
    RecalcAll();
    InvalidateAll();
}

void TZcCustomTreeView::SetMultiLineNodes(bool V)
{
    if (V == multiLineNodes_) return;
    multiLineNodes_ = V;
    WordWrapTree();
}

void TZcCustomTreeView::SetWordWrap(bool V)
{
    if (V == wordWrap_) return;
    wordWrap_ = V;
    if (multiLineNodes_) WordWrapTree();
}

void TZcCustomTreeView::SetRowSelectType(TZcRowSelectType V)
{
    if (V == rowSelectType_) return;
    rowSelectType_ = V;
    if (focused_ && focused_->GetSelected()) InvalidateNode(focused_, NodePartsFrom(npLines));
}

void TZcCustomTreeView::SetScrollBarsStyle(TScrollBarStyle V)
{
    if (V == scrollBarsStyle_) return;
    scrollBarsStyle_ = V;
    applyScrollBarsStyle();  // without a window: when the bars are made
}

void TZcCustomTreeView::SetToolTips(bool V)
{
    if (V == toolTips_) return;
    toolTips_ = V;
    // In the designer the property is stored but no tool tip object is made.
    if (IsDesigning()) return;
    if (V) {
        toolTip_ = new TZcTreeToolTip(this);
        // Without a window this is left to CreateWnd.
        if (HandleAllocated()) createToolTips();
    } else {
        destroyToolTips();
        delete toolTip_;
        toolTip_ = nullptr;
    }
}

void TZcCustomTreeView::SetPrintOptions(TZcTreePrintOptions* V)
{
    // Copies the settings into the view's own object, so the caller keeps V and pointers to
    // printOptions_ stay valid.
    if (V && V != printOptions_) printOptions_->Assign(V);
}

void TZcCustomTreeView::OnColorChanged()
{
    // The parent flag is set again after SetColor, so the node goes on following the view's colour
    // at the next change.
    for (TZcTreeNode* n = Items()->GetFirstNode(); n; n = n->GetNext())
        if (n->GetParentColor()) n->SetColor(GetColor()), n->SetParentColor(true);
    InvalidateAll();
}

void TZcCustomTreeView::OnFontChanged()
{
    // The cached sizes are dropped before RecalcAll measures with the new font.
    ResetTextCache();
    if (printOptions_) printOptions_->ViewFontChanged();
    RecalcAll();
    InvalidateAll();
}

// ---- node geometry ---------------------------------------------------------------------------

int TZcCustomTreeView::NodeIndent(const TZcTreeNode* N) const
{
    // Without ShowRoot the top-level nodes have no button column, which moves the whole tree left
    // by one indent.
    return (showRoot_ || (N->GetParent() != nullptr)) ? indent_ : 0;
}

int TZcCustomTreeView::NodeCheckBoxWidth(const TZcTreeNode* N) const
{
    return (checkBoxesType_ != ctNone && N->GetNodeType() != ntNone) ? CheckGlyphSize().cx + 4 : 0;
}

int TZcCustomTreeView::NodeStateImageWidth(const TZcTreeNode* N) const
{
    // A node whose state index is outside the list takes no space for a state image, so its text
    // moves left.
    if (!stateImages_ || N->GetStateIndex() < 0 || N->GetStateIndex() >= stateImages_->Count()) return 0;
    return stateImages_->GetWidth();
}

int TZcCustomTreeView::NodeImageWidth(const TZcTreeNode* N) const
{
    (void)N;
    // The column is reserved for every node once there is an image list, whatever the node shows,
    // so texts on one level line up.
    return images_ ? images_->GetWidth() + 3 : 0;
}

// Measured on first use and kept until nsWidthCalculated is cleared. Without a window it gives 0
// and caches nothing, so a later call measures properly.
int TZcCustomTreeView::NodeTextWidth(TZcTreeNode* N)
{
    if (!HasWindow() || N == root_) return 0;
    if (!N->Has(nsWidthCalculated)) {
        N->CachedTextWidth = NodeWidth(N, 0);
        N->SetFlag(nsWidthCalculated, true);
    }
    return N->CachedTextWidth;
}

// Cached like the text width, under a flag of its own. Whoever changes the font, text, images or
// wrapping has to clear the flag, or the old height stays.
int TZcCustomTreeView::NodeRowHeight(TZcTreeNode* N)
{
    if (!HasWindow() || N == root_) return 0;
    if (!N->Has(nsHeightCalculated)) {
        N->CachedHeight = NodeHeight(N, 0);
        N->SetFlag(nsHeightCalculated, true);
    }
    return N->CachedHeight;
}

// Left edge of the node's button part: one indent for each ancestor, less the scroll position.
// With Indent 19, ShowRoot on, and two ancestors, that is 38 right of the drawing area's edge when
// unscrolled. Under a collapsed ancestor it is INT_MAX, which callers must test before adding to
// it; a print of all nodes ignores collapsing.
int TZcCustomTreeView::NodePositionX(const TZcTreeNode* N) const
{
    int x = const_cast<TZcCustomTreeView*>(this)->GetDrawRect().Left - horzPos_;
    for (const TZcTreeNode* p = N->GetParent(); p; p = p->GetParent()) {
        if (!p->GetExpanded() && !(printing_ && printAll_)) return INT_MAX;
        x += NodeIndent(p);
    }
    return x;
}

// Adds up row heights from the top item, so a node above it is not found and gives INT_MAX. With
// Smart the walk ends once it has passed the window, and the y returned is then merely some place
// below the view, not the node's real position.
int TZcCustomTreeView::NodePositionY(TZcTreeNode* N, bool Smart)
{
    TRect dr = GetDrawRect();
    int y = dr.Top;
    const int limit = dr.Top + ClientHeight();
    for (TZcTreeNode* n = topItem_; n; n = n->GetNextVisibleExternal()) {
        if (n == N) return y;
        y += NodeRowHeight(n);
        if (Smart && y > limit) return y;
    }
    return INT_MAX;
}

// Lays the six parts of a row side by side from a given position. Printing calls it directly with
// its own y, while the screen comes through GetNodeDispInfoEx.
void TZcCustomTreeView::GetNodeDispInfoByPos(TZcTreeNode* N, TPoint Pos, TNodeRects& Rects)
{
    const int h = NodeRowHeight(N);
    const TRect dr = GetDrawRect();
    int x = Pos.X;
    const int top = Pos.Y, bottom = Pos.Y + h;
    Rects[npLines] = Rect(dr.Left - horzPos_, top, x, bottom);
    const int widths[5] = {NodeIndent(N), NodeCheckBoxWidth(N), NodeStateImageWidth(N), NodeImageWidth(N),
                           NodeTextWidth(N)};
    // The widths must stay in the order of TNodePart, since part i + 1 gets width i. From x 38
    // with widths 19, 17, 0, 19 and 60 the text runs from 93 to 153, and the part of width 0 is
    // empty.
    for (int i = 0; i < 5; ++i) {
        Rects[size_t(i + 1)] = Rect(x, top, x + widths[i], bottom);
        x += widths[i];
    }
    // With row selection the text part reaches the right edge, so the highlight covers the rest of
    // the row. The cached text width stays as it is.
    if (IsRowSelect() && dr.Right > Rects[npText].Right) Rects[npText].Right = dr.Right;
}

void TZcCustomTreeView::GetNodeDispInfoEx(TZcTreeNode* N, TNodeRects& Rects, bool Smart)
{
    // Emptied first, so a node that is hidden or not found leaves empty rectangles, which callers
    // test with IsRectEmpty.
    for (TRect& r : Rects) r = TRect();
    if (!N || N == root_) return;
    const int x = NodePositionX(N);
    const int y = NodePositionY(N, Smart);
    if (x == INT_MAX || y == INT_MAX) return;
    GetNodeDispInfoByPos(N, {x, y}, Rects);
}

TRect TZcCustomTreeView::DisplayRectPart(TZcTreeNode* N, TNodePart From, TNodePart To, bool Smart)
{
    TNodeRects r;
    GetNodeDispInfoEx(N, r, Smart);
    TRect res = r[From];
    res.Right = r[To].Right;
    return res;
}

TRect TZcCustomTreeView::DisplayRect(TZcTreeNode* N, bool TextOnly)
{
    return DisplayRectPart(N, TextOnly ? npText : npStateImage, npText, false);
}

// Picks an odd side, 3, 5, 7 or 9, from the room there is, so the button has a middle pixel. An
// indent of 19 and a height of 18 leave 17 and give 9. The top is then rounded down to an even
// pixel.
TRect TZcCustomTreeView::NodeButtonRect(TZcTreeNode* N, const TRect& ButtonPart)
{
    const int s = std::min(NodeIndent(N) - 2, ButtonPart.Height());
    const int side = s <= 4 ? 3 : s <= 8 ? 5 : s <= 13 ? 7 : 9;
    int left = ButtonPart.Left + (ButtonPart.Width() - side) / 2;
    int top = ButtonPart.Top + (ButtonPart.Height() - side) / 2;
    top &= ~1;
    return Rect(left, top, left + side, top + side);
}

// Centres the sign in the button: a button of 9 holds a sign of 5 with 2 pixels free on each side.
TRect TZcCustomTreeView::SymbolRect(const TRect& ButtonRect)
{
    const int w = ButtonRect.Width();
    const int side = w <= 4 ? 1 : w <= 6 ? 3 : 5;
    const int left = ButtonRect.Left + (w - side) / 2;
    const int top = ButtonRect.Top + (ButtonRect.Height() - side) / 2;
    return Rect(left, top, left + side, top + side);
}

// Gives the row's right edge as if the view were not scrolled: NodePositionX took horzPos_ off and
// it is added back here. A node under a collapsed parent gives 0. The overload with a column
// measures the text alone.
int TZcCustomTreeView::NodeWidth(TZcTreeNode* N)
{
    if (!HasWindow() || N == root_) return 0;
    const int x = NodePositionX(N);
    if (x == INT_MAX) return 0;
    const int w = x + horzPos_ + NodeIndent(N) + NodeCheckBoxWidth(N) + NodeStateImageWidth(N) +
                  NodeImageWidth(N) + NodeTextWidth(N);
    return std::max(w, 0);
}

bool TZcCustomTreeView::InTreeView(TZcTreeNode* N)
{
    TRect r = DisplayRectPart(N, npButton, npText, true);
    if (IsRectEmpty(r)) return false;
    TRect dr = GetDrawRect();
    return r.Left >= dr.Left && r.Right <= dr.Right && r.Top >= dr.Top && r.Bottom <= dr.Bottom;
}

// Asks for the whole row, so a row cut off at the lower edge does not count. The horizontal
// position plays no part.
bool TZcCustomTreeView::InTreeViewVert(TZcTreeNode* N)
{
    if (!N->GetIsVisible()) return false;
    const int y = NodePositionY(N, true);
    if (y == INT_MAX) return false;
    TRect dr = GetDrawRect();
    return y >= dr.Top && y < dr.Bottom && y + NodeRowHeight(N) <= dr.Bottom;
}

TFont* TZcCustomTreeView::NodeDrawFont(TZcTreeNode* N)
{
    // A node's own font comes first, even in print; the print font replaces just the view's font.
    const bool ownFont = !N->GetParentFont() && N->OwnFont();
    if (ownFont) return static_cast<TFont*>(N->OwnFont());
    if (printing_ && printFont_) return printFont_;
    return GetFont();
}

void TZcCustomTreeView::UseCanvasFont(TFont* F)
{
    TFont* c = canvas_->GetFont();
    // Skips the copy when handle and colour agree, as this runs for every node measured.
    if (F == c || (F->GetHandle() == c->GetHandle() && F->GetColor() == c->GetColor())) return;
    c->Assign(F);
}

TPersistent* TZcCustomTreeView::CreateNodeFont(TPersistent* Source)
{
    auto* f = new TFont();
    f->Assign(Source ? Source : GetFont());
    return f;
}

bool TZcCustomTreeView::FontsEqual(TPersistent* A, TPersistent* B)
{
    auto* a = dynamic_cast<TFont*>(A);
    auto* b = dynamic_cast<TFont*>(B);
    return a && b && a->GetHandle() == b->GetHandle() && a->GetColor() == b->GetColor();
}

// ---- measuring -------------------------------------------------------------------------------

void TZcCustomTreeView::GetNodeWordWrapRect(TZcTreeNode* Node, int Column, TRect& R)
{
    (void)Column;
    TRect dr = GetDrawRect();
    int x = NodePositionX(Node);
    // A hidden node has no position; the left edge stands in for it, because adding widths to
    // INT_MAX would overflow.
    if (x == INT_MAX) x = dr.Left;
    R = dr;
    R.Left =
        x + NodeIndent(Node) + NodeCheckBoxWidth(Node) + NodeStateImageWidth(Node) + NodeImageWidth(Node) + 2;
    R.Right = dr.Right - 2;
    // Keeps the width even: from 95 to 198 is 103, so the right edge becomes 197.
    if ((R.Right - R.Left) % 2 != 0) --R.Right;
}

// Rounds up to an even height and adds 2: a font height of 13 gives 15 from GetEditorHeight, then
// 16, then 18. An image list can raise it further, and 4 is the least.
int TZcCustomTreeView::NodeHeight(TZcTreeNode* Node, int Column)
{
    UseCanvasFont(NodeDrawFont(Node));
    int h = GetEditorHeight(Node, Node->GetText(), Column);
    h = ((h + 1) & ~1) + 2;
    if (images_) h = std::max(h, (images_->GetHeight() + 1) & ~1);
    return std::max(h, 4);
}

// Measures the text alone, rounded up to even with 2 added, so 61 becomes 64. The result goes into
// CachedTextWidth.
int TZcCustomTreeView::NodeWidth(TZcTreeNode* Node, int Column)
{
    UseCanvasFont(NodeDrawFont(Node));
    int w = GetEditorWidth(Node, Node->GetText(), Column);
    return ((w + 1) & ~1) + 2;
}

TWinControl* TZcCustomTreeView::measuringEditor(TZcTreeNode* Node, int Column)
{
    TWinControl* ed = GetEditor(Node, Column);
    // The single-line editors never measure: no message needed.
    return dynamic_cast<TZcCustomTreeSimpleEditor*>(ed) ? nullptr : ed;
}

// Asks the column's editor for the height first, and measures the text itself if there is none or
// it does not answer. The node's font must already be on canvas_, as NodeHeight sees to, since the
// text measuring uses it. GetEditorWidth works the same way, with the record's last field true.
int TZcCustomTreeView::GetEditorHeight(TZcTreeNode* Node, const std::string& Text, int Column)
{
    TRect wr;
    if (multiLineNodes_) GetNodeWordWrapRect(Node, Column, wr);
    if (TWinControl* ed = measuringEditor(Node, Column)) {
        int result = 0;
        TZcEditorSizeRec rec{Text.c_str(), &result, wr.Left, wr.Right, IsColumnWordWrap(Column), false};
        if (ed->Perform(DM_GETSIZE, WPARAM(&rec), 0) != 0) return result;
    }
    int h = multiLineNodes_ ? GetMultiLineTextHeight(canvas_, Text, wr.Width(), IsColumnWordWrap(Column))
                            : GetFontHeight(canvas_->GetFont());
    return h + 2;
}

int TZcCustomTreeView::GetEditorWidth(TZcTreeNode* Node, const std::string& Text, int Column)
{
    TRect wr;
    if (multiLineNodes_) GetNodeWordWrapRect(Node, Column, wr);
    if (TWinControl* ed = measuringEditor(Node, Column)) {
        int result = 0;
        TZcEditorSizeRec rec{Text.c_str(), &result, wr.Left, wr.Right, IsColumnWordWrap(Column), true};
        if (ed->Perform(DM_GETSIZE, WPARAM(&rec), 0) != 0) return result;
    }
    int w = multiLineNodes_ ? GetMultiLineTextWidth(canvas_, Text, wr.Width(), IsColumnWordWrap(Column))
                            : GetRealTextWidth(canvas_, Text);
    return w + 2;
}

int TZcCustomTreeView::GetMaxWidth() { return root_ ? root_->WidestWidth : 0; }

TRect TZcCustomTreeView::GetDrawRect() { return GetClientRect(); }

TSize TZcCustomTreeView::GetPageSize()
{
    TRect r = GetDrawRect();
    return {r.Width(), r.Height()};
}

TSize TZcCustomTreeView::GetRealPageSize() { return {GetWidth(), GetHeight()}; }

// ---- the widest-node cache -------------------------------------------------------------------

int TZcCustomTreeView::ownWidth(TZcTreeNode* N) { return N == root_ ? 0 : NodeWidth(N); }

// Sets the node's cache entry to the widest of its own row and, if it is expanded, its children's
// entries. The children must therefore be up to date first. The root has no row, so its WidestNode
// is null in an empty tree.
void TZcCustomTreeView::horzRecalcOne(TZcTreeNode* N)
{
    N->WidestNode = N == root_ ? nullptr : N;
    N->WidestWidth = ownWidth(N);
    if (!N->GetExpanded()) return;
    for (TZcTreeNode* c = N->GetFirstChild(); c; c = c->GetNextSibling())
        if (c->WidestWidth > N->WidestWidth) {
            N->WidestWidth = c->WidestWidth;
            N->WidestNode = c->WidestNode;
        }
}

void TZcCustomTreeView::horzRebuild(TZcTreeNode* Top)
{
    // Post-order over the rows shown under Top (a loop: trees of any depth).
    std::vector<TZcTreeNode*> order;
    for (TZcTreeNode* n = Top; n;) {
        order.push_back(n);
        if (n->GetExpanded() && n->GetFirstChild()) {
            n = n->GetFirstChild();
            continue;
        }
        while (n && n != Top && !n->GetNextSibling()) n = n->GetInternalParent();
        if (!n || n == Top) break;
        n = n->GetNextSibling();
    }
    // The list has parents before children; going through it backwards finishes the children
    // before their parent reads them.
    for (size_t i = order.size(); i-- > 0;) horzRecalcOne(order[i]);
}

// Carries a wider entry up the tree. It can stop at the first ancestor that is already as wide,
// since those above are at least as wide. It cannot make an entry smaller; horzRecalcUp is for
// that.
void TZcCustomTreeView::propagateUp(TZcTreeNode* Node)
{
    for (TZcTreeNode* p = Node->GetInternalParent(); p; p = p->GetInternalParent()) {
        if (p->WidestWidth >= Node->WidestWidth) break;
        p->WidestWidth = Node->WidestWidth;
        p->WidestNode = Node->WidestNode;
    }
}

void TZcCustomTreeView::horzRecalcUp(TZcTreeNode* Node)
{
    for (TZcTreeNode* p = Node; p; p = p->GetInternalParent()) {
        TZcTreeNode* oldNode = p->WidestNode;
        const int oldWidth = p->WidestWidth;
        horzRecalcOne(p);
        // An ancestor that did not change cannot change those above it. Node itself does not end
        // the walk, so its parent is worked out in any case.
        if (p != Node && oldNode == p->WidestNode && oldWidth == p->WidestWidth) break;
    }
}

void TZcCustomTreeView::horzInsert(TZcTreeNode* Node)
{
    horzRebuild(Node);
    propagateUp(Node);
}

// Without Full just the root's entry is worked out again, from its children's entries, which must
// be right already.
void TZcCustomTreeView::RecalcHorzInfo(bool Full)
{
    if (!root_ || !HasWindow()) return;
    if (Full)
        horzRebuild(root_);
    else
        horzRecalcOne(root_);
}

void TZcCustomTreeView::RecalcExpandedCount(TZcTreeNode* Node)
{
    TZcTreeModelOps::RecalcExpandedCounts(Node);
}

// Drops the sizes of all nodes, those with their own font included, as a change of images or
// wrapping calls for.
void TZcCustomTreeView::ResetCache()
{
    if (!root_) return;
    for (TZcTreeNode* n = Items()->GetFirstNode(); n; n = n->GetNext()) {
        n->SetFlag(nsWidthCalculated, false);
        n->SetFlag(nsHeightCalculated, false);
    }
}

// Drops the sizes of nodes that follow the view's font; the others keep theirs, because a change
// of the view's or print font does not reach them.
void TZcCustomTreeView::ResetTextCache()
{
    if (!root_) return;
    for (TZcTreeNode* n = Items()->GetFirstNode(); n; n = n->GetNext())
        if (n->GetParentFont()) {
            n->SetFlag(nsWidthCalculated, false);
            n->SetFlag(nsHeightCalculated, false);
        }
}

void TZcCustomTreeView::WordWrapTree()
{
    ResetCache();
    RecalcHorzInfo(true);
    UpdateScroll(true, true);
    InvalidateAll();
}

// Order matters: UpdateScroll reads the widest row and the count of visible rows, so both are
// renewed first.
void TZcCustomTreeView::RecalcAll()
{
    if (!root_ || destroying_ || !HasWindow() || lockCount_ > 0) return;
    // The cache entries of rows inserted or removed under a lock are stale: rebuild them all.
    RecalcHorzInfo(true);
    RecalcExpandedCount(root_);
    // Rows above the top item may have come or gone; UpdateScroll works out the index again.
    topIndexValid_ = false;
    UpdateScroll(true, true);
}

// ---- host hooks ------------------------------------------------------------------------------

void TZcCustomTreeView::InvalidateTreeRect(const TRect& R)
{
    if (!HandleAllocated()) return;
    TRect c = GetClientRect(), r;
    if (!IntersectRect(r, R, c)) return;
    TWinControl::InvalidateRect(r);
}

void TZcCustomTreeView::InvalidateNode(TZcTreeNode* Node, TNodeParts Parts)
{
    if (lockCount_ > 0 || !HandleAllocated() || destroying_ || !Node) return;
    TNodeRects r;
    GetNodeDispInfoEx(Node, r, true);
    // The node is under a collapsed parent or was not found from the top item, so there is nothing
    // to repaint.
    if (IsRectEmpty(r[npText]) && IsRectEmpty(r[npLines]) && IsRectEmpty(r[npButton])) return;
    // A full-width selection is drawn across the entire row, so the row is repainted whatever
    // Parts asks for.
    if (rowSelect_ && rowSelectType_ == rtFull) {
        TRect row = r[npLines];
        row.Right = std::max(r[npText].Right, GetDrawRect().Right);
        InvalidateTreeRect(row);
        return;
    }
    for (int p = npLines; p <= npText; ++p)
        if (Parts & NodePartBit(TNodePart(p))) InvalidateTreeRect(r[size_t(p)]);
}

void TZcCustomTreeView::InvalidateNodeBelow(TZcTreeNode* Node, bool IncludeSelf)
{
    if (lockCount_ > 0 || !HandleAllocated() || destroying_) return;
    const int y = NodePositionY(Node, true);
    if (y == INT_MAX) return;
    TRect c = GetClientRect();
    c.Top = IncludeSelf ? y : y + NodeRowHeight(Node);
    InvalidateTreeRect(c);
}

void TZcCustomTreeView::InvalidateNodeToRight(TZcTreeNode* N, TNodePart Part)
{
    TNodeRects r;
    GetNodeDispInfoEx(N, r, true);
    TRect row = r[Part];
    row.Right = GetDrawRect().Right;
    InvalidateTreeRect(row);
}

void TZcCustomTreeView::InvalidateNodeChild(TZcTreeNode* N, TNodeParts Parts)
{
    for (TZcTreeNode* n = N; n; n = TZcTreeModelOps::NextInSubtree(n, N)) InvalidateNode(n, Parts);
}

void TZcCustomTreeView::InvalidateAll()
{
    if (HandleAllocated() && !destroying_) Invalidate();
}

void TZcCustomTreeView::NodeSelectionChanged(TZcTreeNode* Node) { InvalidateNode(Node, NodePartBit(npText)); }

void TZcCustomTreeView::NodeWidthChanged(TZcTreeNode* Node)
{
    if (destroying_ || !HasWindow() || lockCount_ > 0) return;
    Node->SetFlag(nsHeightCalculated, false);
    // A hidden node adds nothing to the widest-row cache, so it is enough to have its height
    // measured anew later.
    if (!Node->GetIsVisible()) return;
    // A multi-line node's height follows its text and font: the rows under it may move.
    if (multiLineNodes_) InvalidateNodeBelow(Node, true);
    horzRecalcUp(Node);
    UpdateScroll(true, false);
    UpdateHotTrack();
    UpdateToolTip();
}

void TZcCustomTreeView::NodeInserted(TZcTreeNode* Node)
{
    if (destroying_ || !HasWindow() || lockCount_ > 0) return;
    horzInsert(Node);
    UpdateScroll(true, false);
}

// First half of a removal, while the node still has its parents: ancestors that took their width
// from this subtree are marked with -1. They cannot be worked out yet, as the node would still be
// counted.
void TZcCustomTreeView::NodeRemoving(TZcTreeNode* Node)
{
    if (destroying_ || !HasWindow() || lockCount_ > 0 || !Node->GetIsVisible()) return;
    // The ancestors whose widest row goes with the subtree are recomputed once it is gone.
    for (TZcTreeNode* p = Node->GetInternalParent(); p; p = p->GetInternalParent())
        if (p->WidestNode && (p->WidestNode == Node || p->WidestNode->HasAsParent(Node))) {
            p->WidestNode = nullptr;
            p->WidestWidth = -1;
        }
}

void TZcCustomTreeView::NodeRemoved(TZcTreeNode* Parent)
{
    if (destroying_ || !HasWindow() || lockCount_ > 0) return;
    // Second half: goes from the parent upwards and renews the marked entries, so each ancestor
    // reads a child entry that is already mended.
    for (TZcTreeNode* p = Parent; p; p = p->GetInternalParent())
        if (p->WidestWidth < 0 || p->WidestNode == nullptr) horzRecalcOne(p);
    UpdateScroll(true, true);
}

void TZcCustomTreeView::ExpandedChanged(TZcTreeNode* Node)
{
    if (destroying_ || !HasWindow() || lockCount_ > 0) return;
    // Expanding can only make the subtree wider, so its entries are built and the result is
    // carried up. Collapsing may make it narrower, so the ancestors are worked out again.
    if (Node->GetExpanded()) {
        horzRebuild(Node);
        propagateUp(Node);
    } else {
        horzRecalcUp(Node);
    }
    InvalidateNodeBelow(Node, true);
    UpdateScroll(true, true);
}

void TZcCustomTreeView::TopItemChanged()
{
    if (destroying_ || !HasWindow() || lockCount_ > 0) return;
    // A top item hidden by collapsing gives way to a visible one before its index is asked for.
    if (topItem_ && !topItem_->GetIsVisible()) topItem_ = Items()->GetFirstVisibleInTreeView();
    if (!topItem_) topItem_ = Items()->GetFirstNode();
    int delta = 0;
    topItem_ = GetNewTopItem(topItem_, delta);
    topIndex_ = topItem_ ? topItem_->GetVisibleIndex() : 0;
    topIndexValid_ = true;
    UpdateScroll(true, true);
    UpdateHotTrack();
    UpdateToolTip();
    InvalidateAll();
}

void TZcCustomTreeView::EndUpdateRedraw()
{
    if (!HandleAllocated()) return;
    InvalidateAll();
    UpdateToolTip();
}

void TZcCustomTreeView::DoBeforeDelete1(TZcTreeNode* Node)
{
    if (destroying_ || !HandleAllocated()) return;
    // With the last child gone the sibling before it becomes the last, and its connecting lines
    // change. This runs before the deletion, while the rows can still be located.
    if (!Node->GetNextSibling() && Node->GetPrevSibling())
        InvalidateNode(Node->GetPrevSibling(), NodePartBit(npLines) | NodePartBit(npButton));
    InvalidateNodeBelow(Node, true);
}

void TZcCustomTreeView::ForgetNode(TZcTreeNode* Node)
{
    // printPages holds plain node pointers in its list of rows; this flag lets it stop before it
    // uses one that has gone.
    if (printing_) printTreeChanged_ = true;
    if (toolTip_ && toolTip_->GetNode() == Node) toolTip_->SetNode(nullptr);
}

// ---- the top item and scrolling -------------------------------------------------------------

TZcTreeNode* TZcCustomTreeView::GetFirstVisibleNode() { return Items()->GetFirstNode(); }
TZcTreeNode* TZcCustomTreeView::GetLastVisibleNode() { return Items()->GetLastVisibleNode(); }

// Moves the wanted top item up if the rows below it would leave space empty at the end, and counts
// the rows moved as a negative Delta. With a height of 100, rows of 18 and two rows after Node, 46
// pixels stay free, so two earlier rows fit and Delta is -2.
TZcTreeNode* TZcCustomTreeView::GetNewTopItem(TZcTreeNode* Node, int& Delta)
{
    Delta = 0;
    if (!Node) return nullptr;
    TZcTreeNode* res = Node;
    int d = GetDrawRect().Height() - NodeRowHeight(Node);
    if (d > 0) {
        TZcTreeNode* n = Node->GetNextVisibleExternal();
        while (n && d > 0) {
            d -= NodeRowHeight(n);
            n = n->GetNextVisibleExternal();
        }
        if (!n && d > 0) {
            for (TZcTreeNode* p = Node->GetPrevVisibleExternal(); p; p = p->GetPrevVisibleExternal()) {
                const int h = NodeRowHeight(p);
                if (d - h < 0) break;
                d -= h;
                res = p;
                --Delta;
            }
        }
    }
    return res;
}

void TZcCustomTreeView::SetTopItem(TZcTreeNode* Node)
{
    if (!Node || Node == topItem_) return;
    // The collapsed parents are opened, since only a shown row can be the top item.
    Node->EnsureExpanded();
    setTopItemInternal(Node);
}

// Height of the rows from From up to To, not counting To. It stops once past the window's height,
// because ScrollAbs then repaints everything anyway.
int TZcCustomTreeView::scrollDelta(TZcTreeNode* From, TZcTreeNode* To)
{
    const int limit = ClientHeight();
    int sum = 0;
    for (TZcTreeNode* n = From; n && n != To; n = n->GetNextVisibleExternal()) {
        sum += NodeRowHeight(n);
        if (sum > limit) break;
    }
    return sum;
}

// Makes Node the top row, or an earlier one if the list would end too soon, then scrolls the
// pixels and updates the bars. BeforeScrollUpdate and AfterScrollUpdate frame the change, so an
// exception is held until the second has run.
void TZcCustomTreeView::setTopItemInternal(TZcTreeNode* Node)
{
    if (!HandleAllocated() || !Node || destroying_) return;
    if (!Node->GetIsVisible() && !(printing_ && printAll_)) Node = Items()->GetFirstVisibleInTreeView();
    if (!Node) return;
    int delta = 0;
    TZcTreeNode* t = GetNewTopItem(Node, delta);
    if (t == topItem_) {
        pendingTopIndex_ = -1;
        return;
    }
    std::exception_ptr failed;
    try {
        EndEditing();
        BeforeScrollUpdate();
        TZcTreeNode* old = topItem_;
        const int oldIndex = topIndexValid_ ? topIndex_ : (old ? old->GetVisibleIndex() : 0);
        int newIndex;
        // Uses an index that is already known where it can, to avoid counting rows with
        // GetVisibleIndex. The index from the scroll bar holds just when GetNewTopItem kept the
        // node.
        if (pendingTopIndex_ >= 0 && Node == t)
            newIndex = pendingTopIndex_;
        else if (Node == old && topIndexValid_)
            newIndex = topIndex_ + delta;
        else
            newIndex = t->GetVisibleIndex();
        pendingTopIndex_ = -1;
        if (!old || !old->GetIsVisible()) {
            topItem_ = t;
            InvalidateAll();
        } else if (newIndex < oldIndex) {
            // Moving to an earlier row pushes the picture down: from row 10 to row 8 with rows of
            // 18 gives 36. topItem_ is changed before ScrollAbs, so any painting it causes uses
            // the new positions.
            const int dy = scrollDelta(t, old);
            topItem_ = t;
            ScrollAbs(0, dy);
        } else {
            const int dy = scrollDelta(old, t);
            topItem_ = t;
            ScrollAbs(0, -dy);
        }
        topIndex_ = newIndex;
        topIndexValid_ = true;
        // The false keeps UpdateScroll from calling back into this method.
        UpdateScroll(true, false);
    } catch (...) {
        failed = std::current_exception();
    }
    // The mouse has not moved but another row is now under it, so the drop target is looked up
    // again.
    TPoint c = GetTreeCursorPos();
    UpdateDropTarget(c.X, c.Y);
    AfterScrollUpdate();
    if (failed) std::rethrow_exception(failed);
}

// Counts whole rows that fit from the top item. If the list ends first, rows above fill the
// remaining room, so the page size does not shrink near the end. The result is at least 1, even
// for a row higher than the page.
int TZcCustomTreeView::CalcVertPage(int PageHeight)
{
    int p = 0, used = 0;
    TZcTreeNode* last = nullptr;
    for (TZcTreeNode* n = topItem_; n; n = n->GetNextVisibleExternal()) {
        const int h = NodeRowHeight(n);
        if (used + h > PageHeight) break;
        used += h;
        ++p;
        last = n;
    }
    if (topItem_ && last && !last->GetNextVisibleExternal())
        for (TZcTreeNode* n = topItem_->GetPrevVisibleExternal(); n; n = n->GetPrevVisibleExternal()) {
            const int h = NodeRowHeight(n);
            if (used + h > PageHeight) break;
            used += h;
            ++p;
        }
    return std::max(p, 1);
}

void TZcCustomTreeView::UpdateScroll(bool UpdateHorz, bool UpdateTop)
{
    if (destroying_ || !HandleAllocated() || lockCount_ > 0 || !root_) return;
    if (!topIndexValid_ && topItem_) {
        topIndex_ = topItem_->GetVisibleIndex();
        topIndexValid_ = topIndex_ >= 0;
    }
    // Starts from the full size of the control and takes off the bars found necessary, so the
    // outcome does not depend on which bars are showing now.
    TSize page = GetRealPageSize();
    scrollWidth_ = GetMaxWidth();
    const int sb = ScrollBarExtent();
    const int vc = Items()->GetVisibleCount();
    int pw = page.cx, ph = page.cy;
    int p = CalcVertPage(ph);
    bool needH = pw < scrollWidth_;
    if (needH) {
        ph -= sb;
        p = CalcVertPage(ph);
    }
    if (p < vc) {
        pw -= sb;
        // The vertical bar takes width and may call for the horizontal one, which takes height
        // again. With 120 by 100, a widest row of 110, six rows of 18 and bars of 16, five rows
        // fit; the vertical bar leaves 104, so both are needed and four rows fit.
        if (!needH && pw < scrollWidth_) {
            needH = true;
            ph -= sb;
            p = CalcVertPage(ph);
        }
    }
    HWND h = GetHandle();
    SCROLLINFO hi;
    hi.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
    hi.nMin = 0;
    // The range includes its last value, hence the 1 taken off. The horizontal bar counts pixels
    // and the vertical one rows.
    hi.nMax = std::max(scrollWidth_ - 1, 0);
    hi.nPage = uint32_t(std::max(pw, 0));
    hi.nPos = horzPos_;
    horzScrollNeeded_ = scrollWidth_ > pw;
    SetScrollInfo(h, SB_HORZ, hi, true);
    SCROLLINFO vi;
    vi.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
    vi.nMin = 0;
    vi.nMax = std::max(vc - 1, 0);
    vi.nPage = uint32_t(p);
    vi.nPos = p < vc ? topIndex_ : 0;
    vertScrollNeeded_ = p < vc;
    SetScrollInfo(h, SB_VERT, vi, true);
    if (scrollBarsStyle_ != ssRegular) applyScrollBarsStyle();  // bars made just now
    UpdateToolTip();
    UpdateHotTrack();
    // Brings horzPos_ back into range if the widest row has become narrower.
    if (UpdateHorz) ProcessHScroll(horzPos_);
    // The top item may have to move up after rows have gone or the window has grown. That call
    // updates the scroll bars with UpdateTop false, which ends the recursion.
    if (UpdateTop && topItem_) setTopItemInternal(topItem_);
}

void TZcCustomTreeView::ProcessHScroll(int Pos)
{
    const int maxPos = std::max(0, scrollWidth_ - GetDrawRect().Width());
    // If everything fits, maxPos is 0 and the view goes back to the left edge.
    Pos = std::clamp(Pos, 0, maxPos);
    if (Pos == horzPos_) return;
    BeforeScrollUpdate();
    const int old = horzPos_;
    horzPos_ = Pos;
    // Scrolling right moves the picture left: from 0 to 50 gives -50.
    ScrollAbs(old - Pos, 0);
    if (HandleAllocated()) SetScrollPos(GetHandle(), SB_HORZ, Pos, true);
    AfterScrollUpdate();
}

void TZcCustomTreeView::ScrollAbs(int DX, int DY)
{
    if (!HandleAllocated()) return;
    HideToolTip();
    scrollDX_ += DX;
    scrollDY_ += DY;
    TRect sr = GetScrollRect();
    // Pixels are moved only while some of them stay in view. The sums count as well as the single
    // step, so many small scrolls can also lead to a full repaint.
    if (std::abs(DX) >= sr.Width() || std::abs(DY) >= sr.Height() || std::abs(scrollDX_) >= sr.Width() ||
        std::abs(scrollDY_) >= sr.Height() || frameShown_) {
        // Every row moves: the rows' area is repainted (the border and the scroll bars keep
        // their pixels; a bar repaints itself when its position changes).
        InvalidateTreeRect(sr);
    } else {
        ScrollBy(DX, DY, &sr);
    }
    // The open editor is a window of its own and has to be moved along with its row.
    if (editing_ && editor_)
        editor_->SetBounds(editor_->GetLeft() + DX, editor_->GetTop() + DY, editor_->GetWidth(),
                           editor_->GetHeight());
}

void TZcCustomTreeView::Scroll(int Code)
{
    HideToolTip();
    // The place in the table is the meaning of Code: 0 to 2 go left, 3 to 5 up, 6 to 8 right and 9
    // to 11 down, each by line, by page and to the end.
    static const struct {
        uint32_t msg;
        int code;
    } map[12] = {{WM_HSCROLL, SB_LINELEFT},  {WM_HSCROLL, SB_PAGELEFT},  {WM_HSCROLL, SB_LEFT},
                 {WM_VSCROLL, SB_LINEUP},    {WM_VSCROLL, SB_PAGEUP},    {WM_VSCROLL, SB_TOP},
                 {WM_HSCROLL, SB_LINERIGHT}, {WM_HSCROLL, SB_PAGERIGHT}, {WM_HSCROLL, SB_RIGHT},
                 {WM_VSCROLL, SB_LINEDOWN},  {WM_VSCROLL, SB_PAGEDOWN},  {WM_VSCROLL, SB_BOTTOM}};
    if (Code < 0 || Code > 11) return;
    Perform(map[Code].msg, WPARAM(map[Code].code), 0);
    UpdateToolTip();
}

void TZcCustomTreeView::ScrollByLines(int N)
{
    TZcTreeNode* n = topItem_;
    if (!n) return;
    // A positive N goes down and a negative one up. Both loops stop at the end of the list, so too
    // large a number is harmless, and 0 leaves the top item as it is.
    for (; N > 0; --N) {
        TZcTreeNode* nx = n->GetNextVisibleExternal();
        if (!nx) break;
        n = nx;
    }
    for (; N < 0; ++N) {
        TZcTreeNode* pv = n->GetPrevVisibleExternal();
        if (!pv) break;
        n = pv;
    }
    SetTopItem(n);
}

// Finds the last row that fits whole when Node is on top; paging down makes it the new top, so it
// stays in sight. With a height of 100 and rows of 18 that is the fourth row below. If not even
// the next row fits, that row is returned, so paging always moves on while rows remain.
TZcTreeNode* TZcCustomTreeView::PageDownItem(TZcTreeNode* Node)
{
    if (!Node) return nullptr;
    int budget = GetDrawRect().Height() - NodeRowHeight(Node);
    TZcTreeNode* last = Node;
    for (TZcTreeNode* n = Node->GetNextVisibleExternal(); n; n = n->GetNextVisibleExternal()) {
        budget -= NodeRowHeight(n);
        if (budget < 0) return last == Node ? n : last;
        last = n;
    }
    return last;
}

// The mirror of PageDownItem: the earliest row from which Node is still whole at the bottom, or
// the row before Node if the two do not fit together.
TZcTreeNode* TZcCustomTreeView::PageUpItem(TZcTreeNode* Node)
{
    if (!Node) return nullptr;
    int budget = GetDrawRect().Height() - NodeRowHeight(Node);
    TZcTreeNode* last = Node;
    for (TZcTreeNode* n = Node->GetPrevVisibleExternal(); n; n = n->GetPrevVisibleExternal()) {
        budget -= NodeRowHeight(n);
        if (budget < 0) return last == Node ? n : last;
        last = n;
    }
    return last;
}

void TZcCustomTreeView::vscroll(int Code)
{
    if (!topItem_) return;
    // An open editor is closed before its row moves away.
    EndEditing();
    pendingTopIndex_ = -1;
    TZcTreeNode* t = nullptr;
    switch (Code) {
        case SB_LINEUP: t = topItem_->GetPrevVisibleExternal(); break;
        case SB_LINEDOWN: t = topItem_->GetNextVisibleExternal(); break;
        case SB_PAGEUP: t = PageUpItem(topItem_); break;
        case SB_PAGEDOWN: t = PageDownItem(topItem_); break;
        case SB_THUMBTRACK:
        case SB_THUMBPOSITION: {
            SCROLLINFO si;
            si.fMask = SIF_TRACKPOS;
            GetScrollInfo(GetHandle(), SB_VERT, si);
            const int vc = Items()->GetVisibleCount();
            if (vc == 0) return;
            // The bar's position is a row number, limited because the list may have become shorter
            // during the drag. Kept in pendingTopIndex_, it saves setTopItemInternal from
            // counting.
            pendingTopIndex_ = std::clamp(si.nTrackPos, 0, vc - 1);
            t = Items()->GetVisibleItem(pendingTopIndex_);
            break;
        }
        case SB_TOP: t = Items()->GetFirstNode(); break;
        case SB_BOTTOM: t = GetLastVisibleNode(); break;
        default: return;
    }
    if (t) setTopItemInternal(t);
    // Cleared here too, since setTopItemInternal can return before it has used the value, and a
    // later scroll would take it for its own.
    pendingTopIndex_ = -1;
    updateNow();
}

void TZcCustomTreeView::updateNow()
{
    // What waits to be painted in the window is painted now, each area once. (A repaint of
    // the whole control would paint the scroll bars a second time over their own pending
    // repaint, and the rows even where a line scroll moved their pixels.)
    QWidget* w = WidgetIfAllocated();
    if (!w || !w->isVisible()) return;
    QCoreApplication::sendPostedEvents(w->window(), QEvent::UpdateRequest);
}

void TZcCustomTreeView::hscroll(int Code)
{
    EndEditing();
    const int pageW = GetDrawRect().Width();
    int pos = horzPos_;
    switch (Code) {
        case SB_LINELEFT: pos -= 5; break;
        case SB_LINERIGHT: pos += 5; break;
        // Five pixels of the old page stay in view, as much as one line step moves.
        case SB_PAGELEFT: pos -= pageW - 5; break;
        case SB_PAGERIGHT: pos += pageW - 5; break;
        case SB_LEFT: pos = 0; break;
        // Lies beyond the last valid position; ProcessHScroll cuts it back.
        case SB_RIGHT: pos = GetMaxWidth(); break;
        case SB_THUMBPOSITION:
        case SB_THUMBTRACK: {
            SCROLLINFO si;
            si.fMask = SIF_TRACKPOS;
            GetScrollInfo(GetHandle(), SB_HORZ, si);
            pos = si.nTrackPos;
            break;
        }
        default: return;
    }
    ProcessHScroll(pos);
    // With row selection the highlight reaches the window's right edge, so moved pixels alone
    // would leave it wrong there.
    if (rowSelect_ && focused_) NodeSelectionChanged(focused_);
}

void TZcCustomTreeView::wheel(int Delta)
{
    // Small movements are added up until they make a step of 120, the unit of one wheel notch:
    // after three of 50 one step is taken and 30 remains. A positive delta scrolls up, hence the
    // minus sign below.
    wheelDelta_ += Delta;
    const int steps = wheelDelta_ / 120;
    if (steps == 0) return;
    wheelDelta_ -= steps * 120;
    const int lines = std::max(1, QApplication::wheelScrollLines());
    ScrollByLines(-steps * lines);
}

void TZcCustomTreeView::MakeVisible(TZcTreeNode* Node)
{
    if (!Node || destroying_) return;
    // Under a lock the node is just remembered, and a later call replaces it.
    if (lockCount_ > 0) {
        pendingVisible_ = Node;
        return;
    }
    if (!HandleAllocated()) return;
    if (InTreeView(Node)) return;
    Node->EnsureExpanded();
    // Vertical first: MakeVisibleHorz takes the node's rectangle from the screen position, which
    // is empty for a row above the top item.
    if (!InTreeViewVert(Node)) MakeVisibleVert(Node);
    MakeVisibleHorz(Node);
}

void TZcCustomTreeView::MakeVisibleVert(TZcTreeNode* Node)
{
    if (!HandleAllocated() || lockCount_ > 0 || destroying_ || !Node || !Node->GetIsVisible()) return;
    if (InTreeViewVert(Node)) return;
    if (!topIndexValid_ && topItem_) {
        topIndex_ = topItem_->GetVisibleIndex();
        topIndexValid_ = true;
    }
    const int idx = Node->GetVisibleIndex();
    // A row further down is brought to the bottom edge, by going back from it until the page is
    // full; a row above becomes the top row. Either way the view moves little.
    if (topItem_ && idx >= topIndex_) {
        const int page = GetDrawRect().Height();
        int sum = NodeRowHeight(Node);
        TZcTreeNode* t = Node;
        for (TZcTreeNode* p = Node->GetPrevVisibleExternal(); p; p = p->GetPrevVisibleExternal()) {
            const int h = NodeRowHeight(p);
            if (sum + h > page) break;
            sum += h;
            t = p;
        }
        setTopItemInternal(t);
    } else {
        setTopItemInternal(Node);
    }
}

void TZcCustomTreeView::MakeVisibleHorz(TZcTreeNode* N)
{
    if (lockCount_ > 0 || !HandleAllocated()) return;
    TRect r = DisplayRectPart(N, npButton, npText, true);
    TRect dr = GetDrawRect();
    if (r.Left >= dr.Left && r.Right <= dr.Right) return;
    // A row wider than the view is shown from its left edge, as it cannot fit. Otherwise its right
    // edge is brought to the view's: 250 against 200 scrolls by 50.
    if (dr.Width() < r.Width())
        ProcessHScroll(horzPos_ + (r.Left - dr.Left));
    else
        ProcessHScroll(horzPos_ + (r.Right - dr.Right));
}

void TZcCustomTreeView::BeforeScrollUpdate() {}

void TZcCustomTreeView::AfterScrollUpdate()
{
    // The rows have moved under a still mouse, so a running mouse selection is worked out again
    // for the row now under it.
    if (selecting_) mouseSelectProcess(GetTreeCursorPos());
}
