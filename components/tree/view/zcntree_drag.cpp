// Drag and drop of the tree view: the drag start, the drop target and its display, auto-scroll
// and auto-expand, Esc through the application's event filter, and the drag image.
#include "components/tree/view/zcntree_view.h"

#include <QApplication>
#include <QKeyEvent>
#include <QObject>
#include <QPainter>

namespace {

// Carries a drag over the tree from DoStartDrag to DoEndDrag. DragOver marks the node under the
// mouse and starts the scroll and expand timers; DragDrop holds the node dropped on in dropNode_
// while the base class runs its part. A filter on the application object turns Esc into
// ProcessCancelDrag, which can reach a drag begun elsewhere through gDragSource. Both globals are
// shared by the views of the process and hold plain pointers, so a view must call removeKeyHook
// before it goes away.
constexpr int kTimerScroll = 2, kTimerDragExpand = 3, kTimerEdit = 4;

// Esc while a drag is over the hooked view cancels the drag and goes no further. One drag runs
// at a time: a second view starting a drag takes the hook over.
class DragEscapeFilter : public QObject {
public:
    TZcCustomTreeView* view = nullptr;
    bool eventFilter(QObject* o, QEvent* e) override
    {
        // Qt sends ShortcutOverride ahead of the key press. Accepting it keeps Esc from firing a
        // shortcut, so the key press still arrives and does the cancelling.
        if (view && (e->type() == QEvent::KeyPress || e->type() == QEvent::ShortcutOverride) &&
            static_cast<QKeyEvent*>(e)->key() == Qt::Key_Escape && view->IsDraggingOver()) {
            if (e->type() == QEvent::KeyPress) view->ProcessCancelDrag();
            e->accept();
            return true;
        }
        return QObject::eventFilter(o, e);
    }
};

DragEscapeFilter* gFilter = nullptr;
TControl* gDragSource = nullptr;

}  // namespace

void TZcCustomTreeView::installKeyHook()
{
    if (!qApp) return;
    if (!gFilter) {
        gFilter = new DragEscapeFilter;
        qApp->installEventFilter(gFilter);
    }
    gFilter->view = this;
}

void TZcCustomTreeView::removeKeyHook()
{
    // The filter stays installed and idles with a null view. Another view may hold the hook by
    // now, so each pointer is cleared only if it is this view's own.
    if (gFilter && gFilter->view == this) gFilter->view = nullptr;
    if (gDragSource == this) gDragSource = nullptr;
}

void TZcCustomTreeView::DoStartDrag()
{
    dragging_ = true;
    gDragSource = this;
    if (OnStartDrag) OnStartDrag(this);
    stopTimer(kTimerEdit);
    UpdateToolTip();
    if (hotNode_) {
        NodeSelectionChanged(hotNode_);
        hotNode_ = nullptr;
    }
    installKeyHook();
    lastDropTarget_ = nullptr;
    buildDragImage();
}

void TZcCustomTreeView::buildDragImage()
{
    // Emptied first, so a node without a usable image index shows no picture from an earlier drag.
    dragImage_->SetSize(0, 0);
    TZcTreeNode* n = mouseDownNode_;
    if (!n || !images_ || n->GetImageIndex() < 0 || n->GetImageIndex() >= images_->Count()) return;
    dragImage_->SetSize(images_->GetWidth(), images_->GetHeight());
    TCanvas* c = dragImage_->GetCanvas();
    c->GetBrush()->SetColor(GetColor());
    c->FillRect(Rect(0, 0, images_->GetWidth(), images_->GetHeight()));
    images_->Draw(c, 0, 0, n->GetImageIndex());
}

void TZcCustomTreeView::ProcessCancelDrag()
{
    if (Dragging()) {
        EndDrag(false);
    } else if (gDragSource && gDragSource->Dragging()) {
        // The drag began in another control, which DragOver has recorded; it has to be ended
        // there.
        gDragSource->EndDrag(false);
    }
    if (draggingOver_) {
        if (dropTarget_) dropTarget_->SetDropTarget(false);
        draggingOver_ = false;
    }
}

void TZcCustomTreeView::UpdateDropTarget(int X, int Y)
{
    if (!draggingOver_) return;
    TZcHitInfo h = GetHitTestAt(X, Y);
    if (h.Node && h.Node != dropTarget_) h.Node->SetDropTarget(true);
}

void TZcCustomTreeView::DragOver(TObject* Source, int X, int Y, TDragState State, bool& Accept)
{
    if (auto* c = dynamic_cast<TControl*>(Source); c && c->Dragging()) gDragSource = c;
    if (State == dsDragLeave) {
        if (dropTarget_) {
            // Kept for DragDrop, which falls back on it once the mark is gone. The base call runs
            // before the mark is cleared, so its handlers still find dropTarget_ set.
            lastDropTarget_ = dropTarget_;
            TCustomControl::DragOver(Source, X, Y, State, Accept);
            if (dropTarget_) dropTarget_->SetDropTarget(false);
        }
        draggingOver_ = false;
        stopTimer(kTimerDragExpand);
        return;
    }
    if (State == dsDragEnter) {
        draggingOver_ = true;
        installKeyHook();
    }
    UpdateDropTarget(X, Y);
    const TRect cr = GetClientRect();
    // The scroll zone is a band of 10 pixels inside each edge: in a client area from 0 to 200, an
    // X of 9 or 190 falls in it, 10 or 189 does not.
    if (autoScroll_ && PtInRect(cr, {X, Y}) &&
        (X < cr.Left + 10 || X >= cr.Right - 10 || Y < cr.Top + 10 || Y >= cr.Bottom - 10))
        startTimer(kTimerScroll, 100);
    if (dropTarget_ && dropTarget_->GetHasChildren() && expandOnDrag_) {
        if (dragExpandNode_ != dropTarget_) {
            stopTimer(kTimerDragExpand);
            dragExpandNode_ = dropTarget_;
        }
        startTimer(kTimerDragExpand, dragExpandDelay_);
    }
    TCustomControl::DragOver(Source, X, Y, State, Accept);
}

void TZcCustomTreeView::DragDrop(TObject* Source, int X, int Y)
{
    dropNode_ = dropTarget_ ? dropTarget_ : lastDropTarget_;
    std::exception_ptr failed;
    try {
        TCustomControl::DragDrop(Source, X, Y);
    } catch (...) {
        // Held until the mark, the flag and both timers are reset, then thrown on; otherwise a
        // failing handler would leave the tree in its drag state.
        failed = std::current_exception();
    }
    dropNode_ = nullptr;
    if (dropTarget_) dropTarget_->SetDropTarget(false);
    draggingOver_ = false;
    stopTimer(kTimerDragExpand);
    stopTimer(kTimerScroll);
    if (failed) std::rethrow_exception(failed);
}

void TZcCustomTreeView::DoEndDrag(TObject* Target, int X, int Y)
{
    mouseDownPending_ = false;
    dragging_ = false;
    lastDropTarget_ = nullptr;
    std::exception_ptr failed;
    try {
        TCustomControl::DoEndDrag(Target, X, Y);
    } catch (...) {
        failed = std::current_exception();
    }
    removeKeyHook();
    dragImage_->SetSize(0, 0);
    if (draggingOver_ || dropTarget_) {
        if (dropTarget_) dropTarget_->SetDropTarget(false);
        draggingOver_ = false;
    }
    stopTimer(kTimerDragExpand);
    stopTimer(kTimerScroll);
    if (failed) std::rethrow_exception(failed);
}
