// The view side of the node model (TZcTreeHost) and the node operations that change the
// shape of the tree: deletion, expansion, collapse and moves.
#include "components/tree/zcntree_nodes.h"

#include "components/tree/zcntree_ops.h"
#include "platform/classes/sysutils.h"

#include <algorithm>

namespace {
// The node shown in place of N (and its subtree) when it goes: the next visible node after
// the subtree, else the previous visible node.
TZcTreeNode* replacementFor(const TZcTreeNode* N)
{
    // The search starts at N's own sibling, not its first child, so nothing inside N's subtree can
    // be returned. With top nodes A (children B, C) and D, asking for C finds no sibling, climbs
    // to A and returns D.
    for (const TZcTreeNode* n = N; n; n = n->GetParent())
        if (n->GetNextSibling()) return n->GetNextSibling();
    // Reached only when neither N nor an ancestor has a next sibling. The result is null when N is
    // the sole top-level node, and callers must accept that.
    return N->GetPrevVisibleExternal();
}

// Takes the host's field by reference so that it can be cleared in place. It relies on nsDeleting
// having been set on the whole subtree beforehand.
void forgetIfDeleting(TZcTreeNode*& f)
{
    if (f && f->GetDeleting()) f = nullptr;
}
}  // namespace

// ---- deletion --------------------------------------------------------------------------------

void TZcTreeNode::Delete()
{
    TZcTreeHost* h = treeView_;
    // A node already being deleted or not linked into a list is left alone, so a handler that
    // deletes the same node again does no harm to the deletion in progress.
    if (!h || this == h->root_ || GetDeleting() || !internalParent_) return;
    if (h->editNode_ && (h->editNode_ == this || h->editNode_->HasAsParent(this))) {
        // Ending the edit can run handlers that delete this very node. The weak reference turns
        // null in that case and is tested first, before a member of this object is read.
        TZcTreeNodeRef self(this);
        h->EndEditNode(false);
        if (!self || GetDeleting() || !internalParent_) return;
    }
    owner_->ClearCache();
    // The whole subtree is flagged before anything else is decided. The top item and focus tests,
    // forgetIfDeleting and the purge of the selection all recognise doomed nodes by this flag
    // alone.
    for (TZcTreeNode* n = this; n; n = TZcTreeModelOps::NextInSubtree(n, this)) n->SetFlag(nsDeleting, true);

    TZcTreeNode* list = internalParent_;
    const bool destroying = h->destroying_;
    const bool topGone = h->topItem_ && h->topItem_->GetDeleting();
    const bool focusedGone = h->focused_ && h->focused_->GetDeleting();
    // The replacement must be found while the node is still linked, since Unlink clears the
    // sibling and parent pointers that the search follows.
    TZcTreeNode* repl = (topGone || focusedGone) && !destroying ? replacementFor(this) : nullptr;
    for (TZcTreeNode** f : {&h->dropTarget_, &h->lastDropTarget_, &h->dropNode_, &h->pendingVisible_,
                            &h->hotNode_, &h->highlightNode_, &h->shiftAnchor_, &h->clickEditNode_,
                            &h->mouseDownNode_, &h->dragExpandNode_, &h->editNode_, &h->pendingSelection_})
        forgetIfDeleting(*f);
    // A failing notification must not leave the node half removed. The first exception is kept,
    // the unlinking and freeing go on, and it is rethrown at the very end.
    std::exception_ptr first;
    if (!destroying) {
        try {
            if (h->lockCount_ == 0) h->DoBeforeDelete1(this);
            h->NodeRemoving(this);
        } catch (...) {
            first = std::current_exception();
        }
    }
    // The nodes are taken out of the list directly, not through SetSelectedFlag, so no selection
    // event is raised for each node of the branch.
    std::erase_if(h->selected_, [](TZcTreeNode* n) { return n->GetDeleting(); });
    TZcTreeModelOps::Unlink(this);
    // Cleared before SetSelected is called below, so that call cannot touch the departing node.
    // With a null replacement it then finds nothing to change and returns at once.
    if (focusedGone) h->focused_ = nullptr;
    if (topGone) {
        h->topItem_ = repl;
        h->topIndexValid_ = false;
    }
    if (!destroying) {
        try {
            h->NodeRemoved(list);
            if (focusedGone) {
                // Under an update lock the replacement is only remembered, and EndUpdate selects
                // it. If that node is deleted before the lock ends, its own Delete clears the
                // field again.
                if (h->lockCount_ > 0)
                    h->pendingSelection_ = repl;
                else
                    h->SetSelected(repl);
            }
            if (topGone) h->TopItemChanged();
        } catch (...) {
            if (!first) first = std::current_exception();
        }
    }
    try {
        // This object is freed here, so the lines after it work with locals only: list, h,
        // destroying and first.
        TZcTreeModelOps::FreeSubtree(h, this);
    } catch (...) {
        if (!first) first = std::current_exception();
    }
    // The parent's button goes with its last child.
    if (list != h->root_ && !list->firstChild_) {
        list->SetFlag(nsExpanded, false);
        list->SetFlag(nsHasChildren, false);
        if (!destroying) list->Invalidate(NodePartBit(npButton));
    }
    if (first) std::rethrow_exception(first);
}

void TZcTreeNode::DeleteChildren()
{
    TZcTreeHost* h = treeView_;
    if (!h || !firstChild_) return;
    // The lock keeps each child's deletion from selecting a replacement at once; EndUpdate handles
    // that once for the whole batch.
    owner_->BeginUpdate();
    std::exception_ptr first;
    while (TZcTreeNode* c = firstChild_) {
        try {
            // An exception from the removal notifications arrives after the child has been
            // unlinked and freed, so the loop can go on with the new first child.
            c->Delete();
        } catch (...) {
            if (!first) first = std::current_exception();
        }
    }
    owner_->EndUpdate();
    // The lock count is zero here only if this was the outermost update. Inside an outer one, the
    // repaint is left to the EndUpdate that closes it.
    if (GetIsVisible() && h->lockCount_ == 0 && h->HasWindow()) {
        h->InvalidateNodeBelow(this, false);
        h->NodeRemoved(this);
    }
    if (first) std::rethrow_exception(first);
}

// ---- expansion -------------------------------------------------------------------------------

void TZcTreeNode::Expand(bool Recurse)
{
    TZcTreeHost* h = treeView_;
    if (!h || this == h->root_ || !GetHasChildren()) return;
    const bool was = Has(nsExpanded);
    // A plain expansion stops if the node is open already or OnExpanding refuses. A recursive one
    // does not ask for this node and goes on even if it is open, because closed nodes may lie
    // below; the descendants are asked one by one.
    if (!Recurse && (was || !h->CanExpand(this))) return;
    owner_->ClearCache();
    h->EndEditing();
    // Called before the children are looked at, so that the host can supply them on demand. A node
    // that merely claims to have children and gets none stays closed.
    h->DoExpandNode(this);
    if (!firstChild_) return;
    const int32_t oldRows = expandedCount_;
    SetFlag(nsExpanded, true);
    if (Recurse) {
        // The next node is looked up after the body has run, so children that DoExpandNode adds
        // under d are visited as well.
        for (TZcTreeNode* d = TZcTreeModelOps::NextInSubtree(this, this); d;
             d = TZcTreeModelOps::NextInSubtree(d, this)) {
            if (!d->GetHasChildren() || d->Has(nsExpanded) || !h->CanExpand(d)) continue;
            h->DoExpandNode(d);
            if (!d->firstChild_) continue;
            d->SetFlag(nsExpanded, true);
            h->OnExpanded(h->SenderObject(), d);
        }
        TZcTreeModelOps::RecalcExpandedCounts(this);
    } else {
        int32_t c = 0;
        // One level is enough, because the rows of a child already include what is shown below it.
        // Three children, one of them open with two rows below, give 1 + 1 + 3 = 5.
        for (TZcTreeNode* ch = firstChild_; ch; ch = ch->next_) c += TZcTreeModelOps::RowsOf(ch);
        expandedCount_ = c;
    }
    // The ancestors receive just the difference. If this node was open with 2 rows and a recursive
    // expansion brings it to 5, they gain 3.
    TZcTreeModelOps::AddRows(internalParent_, expandedCount_ - oldRows);
    if (h->lockCount_ == 0 && GetIsVisible()) h->ExpandedChanged(this);
    h->OnExpanded(h->SenderObject(), this);
}

void TZcTreeNode::Collapse(bool Recurse)
{
    TZcTreeHost* h = treeView_;
    if (!h || this == h->root_ || !GetHasChildren()) return;
    const bool was = Has(nsExpanded);
    if (!Recurse && (!was || !h->CanCollapse(this))) return;
    owner_->ClearCache();
    h->EndEditing();
    // A recursive collapse may start on a node that is closed already. It then contributed no
    // rows, so nothing may be taken from the ancestors.
    const int32_t oldRows = was ? expandedCount_ : 0;
    SetFlag(nsExpanded, false);
    if (Recurse) {
        for (TZcTreeNode* d = TZcTreeModelOps::NextInSubtree(this, this); d;
             d = TZcTreeModelOps::NextInSubtree(d, this)) {
            if (d == this || !d->Has(nsExpanded) || !h->CanCollapse(d)) continue;
            d->SetFlag(nsExpanded, false);
            d->expandedCount_ = 0;
            h->OnCollapsed(h->SenderObject(), d);
        }
        // Descendants that refused keep their flag: their counts are rebuilt from below.
        TZcTreeModelOps::RecalcExpandedCounts(this);
    }
    expandedCount_ = 0;
    TZcTreeModelOps::AddRows(internalParent_, -oldRows);
    // The top item must be a shown row. If it was inside the branch, the collapsed node takes its
    // place and the stored top index is no longer valid.
    if (h->topItem_ && h->topItem_->HasAsParent(this)) {
        h->topItem_ = this;
        h->topIndexValid_ = false;
    }
    // Focus moves from the hidden descendant to this node. SetSelected asks OnChanging first, so a
    // handler can refuse the move.
    if (h->focused_ && h->focused_->HasAsParent(this)) h->SetSelected(this);
    h->DeselectPrevious(h->focused_);
    if (h->lockCount_ == 0 && GetIsVisible()) h->ExpandedChanged(this);
    h->OnCollapsed(h->SenderObject(), this);
}

// Opens the closed ancestors from the outermost inward. For A > B > C > this, the list is gathered
// as C, B, A and worked off backwards. OnExpanding can refuse any of them, so the node may still
// be hidden afterwards.
void TZcTreeNode::EnsureExpanded()
{
    std::vector<TZcTreeNode*> up;
    for (TZcTreeNode* p = parent_; p; p = p->parent_)
        if (!p->Has(nsExpanded)) up.push_back(p);
    for (size_t i = up.size(); i-- > 0;) up[i]->Expand(false);
}

void TZcTreeNode::MakeVisible()
{
    TZcTreeHost* h = treeView_;
    if (!h) return;
    if (h->lockCount_ > 0) {
        // Only the latest request made during an update survives; EndUpdate carries it out.
        h->pendingVisible_ = this;
        return;
    }
    EnsureExpanded();
    h->MakeVisible(this);
}

// ---- moves -----------------------------------------------------------------------------------

void TZcTreeNode::MoveTo(TZcTreeNode* Destination, TNodeAttachMode Mode, bool EnsureVisible)
{
    TZcTreeHost* h = treeView_;
    if (Destination == h->root_) Destination = nullptr;
    // The checks come before the first change, so a refused move leaves the tree as it was.
    // Hanging a node below its own descendant would cut the branch off from the root in a closed
    // ring.
    if (Destination && Destination->HasAsParent(this)) throw EInvalidOperation("Trying move to child");
    // The root was turned into null above, so a top-level target works with naAdd, naAddFirst or
    // naInsert but not with the two child modes.
    if (Destination == this || (!Destination && (Mode == naAddChild || Mode == naAddChildFirst)))
        throw EInvalidOperation("Invalid operation");
    if (Destination && (Destination->treeView_ != h || Destination->GetDeleting()))
        throw EInvalidOperation("Invalid Node");
    if (this == h->root_ || GetDeleting()) throw EInvalidOperation("Invalid operation");
    h->EndEditing();
    owner_->ClearCache();
    // If the moved branch holds the top item, the row that follows it takes over. This is worked
    // out before Unlink, while the old neighbours can still be reached.
    TZcTreeNode* newTop = h->topItem_ == this || (h->topItem_ && h->topItem_->HasAsParent(this))
                              ? replacementFor(this)
                              : h->topItem_;
    TZcTreeNode* oldList = internalParent_;
    const bool checkedRadio = nodeType_ == ntRadioButton && state_ == cbChecked;
    TZcTreeModelOps::Unlink(this);
    if (h->shiftAnchor_ == this) h->shiftAnchor_ = nullptr;
    if (oldList != h->root_ && !oldList->firstChild_) {
        oldList->SetFlag(nsHasChildren, false);
        oldList->Invalidate(NodePartBit(npButton));
    }
    TZcTreeModelOps::Attach(h, this, Destination, Mode);
    if ((Mode == naAddChild || Mode == naAddChildFirst) && Destination)
        Destination->SetFlag(nsHasChildren, true);
    TZcTreeNode* list = internalParent_;
    if (checkedRadio) {
        TZcTreeNode* prev = list->checkedRadio_;
        // The list's entry is switched before the former radio button is unchecked. SetState on
        // that button then sees that the entry is no longer its own and leaves it in place.
        list->checkedRadio_ = this;
        if (prev && prev != this) prev->SetState(cbUnchecked);
    }
    if (newTop != h->topItem_) {
        h->topItem_ = newTop;
        h->topIndexValid_ = false;
    }
    if (h->sortType_ != stNone) list->CustomSort(nullptr, 0);
    if (EnsureVisible) EnsureExpanded();
    // There was no replacement if the moved branch was all the tree had; the first top-level node
    // then serves.
    if (!h->topItem_) h->topItem_ = h->root_->firstChild_;
    h->TopItemChanged();
    h->RecalcAll();
    h->InvalidateAll();
}

// ---- the host --------------------------------------------------------------------------------

TZcTreeHost::TZcTreeHost()
    : defaultNodeClass_(TZcTreeNode::StaticClass()), baseNodeClass_(TZcTreeNode::StaticClass())
{
    (void)FindTreeNodeCreator(TZcTreeNode::StaticClass());  // registers the base node class
    // The collection has to exist before the root node, because a node gets its host from the
    // collection passed to its constructor.
    items_ = std::make_unique<TZcTreeNodes>(this);
    root_ = CreateRootNode();
    // Rows are counted only below expanded nodes, so the hidden root must be open for the
    // top-level nodes to count as shown.
    root_->SetFlag(nsExpanded, true);
}

TZcTreeHost::~TZcTreeHost() { DestroyTree(); }

TZcTreeNode* TZcTreeHost::CreateRootNode() { return new TZcTreeNode(items_.get()); }

void TZcTreeHost::DestroyTree()
{
    if (!root_) return;
    // While this is set, SetSelected to another node does nothing, InternalAdd throws and
    // EndUpdate returns without redrawing.
    destroying_ = true;
    focused_ = nullptr;
    selected_.clear();
    while (TZcTreeNode* n = root_->firstChild_) {
        // Unlinking first guarantees that the loop moves on even if freeing the branch ends in an
        // exception.
        TZcTreeModelOps::Unlink(n);
        try {
            TZcTreeModelOps::FreeSubtree(this, n);
        } catch (...) {
            // A deletion handler failed while the view goes away: the nodes are freed anyway.
        }
    }
    // The root goes after its children and the collection last, since the nodes hold a plain
    // pointer to it.
    TZcTreeModelOps::DestroyNode(root_);
    root_ = nullptr;
    items_.reset();
}

TZcTreeNode* TZcTreeHost::CreateNode()
{
    TZcTreeNodeCreator c = FindTreeNodeCreator(defaultNodeClass_);
    // A class without a creator falls back to the base node class, which FindTreeNodeCreator
    // itself registers, so c is not null when called.
    if (!c) c = FindTreeNodeCreator(TZcTreeNode::StaticClass());
    return c(items_.get());
}

void TZcTreeHost::Delete(TZcTreeNode* Node)
{
    if (Node) Node->Delete();
}

void TZcTreeHost::SetDefaultNodeClass(TZcTreeNodeClass C)
{
    // A null class or one without a registered creator is ignored and the current default stays.
    if (C && FindTreeNodeCreator(C)) defaultNodeClass_ = C;
}

void TZcTreeHost::SetBaseNodeClass(TZcTreeNodeClass C)
{
    if (C && FindTreeNodeCreator(C)) baseNodeClass_ = C;
}

bool TZcTreeHost::CanExpand(TZcTreeNode* Node)
{
    // Permission is the starting value, so a handler has to clear it to refuse. CanCollapse and
    // CanChange work the same way.
    bool allow = true;
    OnExpanding(SenderObject(), Node, allow);
    return allow;
}

bool TZcTreeHost::CanCollapse(TZcTreeNode* Node)
{
    bool allow = true;
    OnCollapsing(SenderObject(), Node, allow);
    return allow;
}

bool TZcTreeHost::CanChange(TZcTreeNode* Node)
{
    bool allow = true;
    OnChanging(SenderObject(), Node, allow);
    return allow;
}

void TZcTreeHost::Change(TZcTreeNode* Node)
{
    // OnChange is raised only if no node other than the focused one is selected. Two selected
    // nodes suppress it, an empty selection does not.
    for (TZcTreeNode* s : selected_)
        if (!s->GetFocused()) return;
    OnChange(SenderObject(), Node);
}

void TZcTreeHost::DoAfterInsert(TZcTreeNode* Node)
{
    if (!topItem_) {
        topItem_ = Node;
        topIndexValid_ = false;
    }
    const bool visible = Node->GetIsVisible();
    if (visible) {
        Node->ReSortNode();
        // Without a window or under a lock, measuring is postponed. The flag is reset by EndUpdate
        // once a window exists.
        if (lockCount_ > 0 || !HasWindow())
            recalcPending_ = true;
        else
            NodeInserted(Node);
    }
    MouseSelectUpdate(Node);
    TZcTreeNode* parent = Node->parent_;
    if (parent && !parent->GetHasChildren()) parent->SetFlag(nsHasChildren, true);
    if (lockCount_ == 0 && HasWindow()) {
        if (parent && !parent->Has(nsExpanded)) InvalidateNode(parent, NodePartBit(npButton));
        // The previous sibling was the last of its list until now, so its connecting lines have to
        // be drawn anew.
        if (!Node->next_ && Node->prev_)
            InvalidateNode(Node->prev_, NodePartBit(npLines) | NodePartBit(npButton));
        if (!Node->prev_ && Node->next_) InvalidateNode(Node->next_, NodePartBit(npButton));
        if (visible) InvalidateNodeBelow(Node, true);
    }
    if (checkBoxesType_ == ctAll) Node->SetNodeType(ntCheckBox);
    OnAfterInsert(SenderObject(), Node);
}

// ---- settings --------------------------------------------------------------------------------

void TZcTreeHost::SetSortType(TSortType V)
{
    if (V == sortType_) return;
    sortType_ = V;
    if (IsSorted()) AlphaSort();
}

void TZcTreeHost::SetSortOrder(TZcSortOrder V)
{
    if (V == sortOrder_) return;
    sortOrder_ = V;
    if (sortType_ != stNone) AlphaSort();
}

void TZcTreeHost::SetAutoCheck(bool V)
{
    if (V == autoCheck_) return;
    autoCheck_ = V;
    if (!V || checkBoxesType_ == ctNone || !root_->firstChild_) return;
    // Raising both counters stops SetState from spreading a change up or down. The post-order walk
    // already guarantees that each parent reads the final states of its children.
    ++checkUpCount_;
    ++checkDownCount_;
    try {
        for (TZcTreeNode* top = root_->firstChild_; top; top = top->next_)
            TZcTreeModelOps::ForEachPostOrder(top, [](TZcTreeNode* n) {
                if (n->firstChild_) n->UpdateAutoCheck();
            });
    } catch (...) {
        --checkUpCount_;
        --checkDownCount_;
        throw;
    }
    --checkUpCount_;
    --checkDownCount_;
}

void TZcTreeHost::SetCheckBoxesType(TZcCheckBoxesType V)
{
    if (V == checkBoxesType_) return;
    checkBoxesType_ = V;
    if (V == ctAll)
        for (TZcTreeNode* top = root_->firstChild_; top; top = top->next_)
            TZcTreeModelOps::ForEachPostOrder(top, [](TZcTreeNode* n) { n->SetNodeType(ntCheckBox); });
    RecalcAll();
    InvalidateAll();
}

void TZcTreeHost::SetMultiSelect(bool V)
{
    if (V == multiSelect_) return;
    if (!V) DeselectPrevious(focused_);
    multiSelect_ = V;
}

void TZcTreeHost::SetSelectOnlySiblings(bool V)
{
    if (V == selectOnlySiblings_) return;
    selectOnlySiblings_ = V;
    if (!V) return;
    TZcTreeNode* parent = focused_ ? focused_->parent_ : nullptr;
    // Runs backwards because clearing the flag erases the entry, and checks the size again because
    // selection handlers may remove more. The focused node and its siblings stay; without a
    // focused node, the selected top-level nodes stay.
    for (size_t i = selected_.size(); i-- > 0;) {
        if (i >= selected_.size()) continue;
        TZcTreeNode* s = selected_[i];
        if (s != focused_ && s->parent_ != parent) s->SetSelectedFlag(false);
    }
}

// ---- selection -------------------------------------------------------------------------------

TZcTreeNode* TZcTreeHost::GetSelectedItems(int32_t Index) const
{
    if (Index < 0 || size_t(Index) >= selected_.size())
        throw EListError("List index out of bounds (" + IntToStr(Index) + ")");
    return selected_[size_t(Index)];
}

// Keep may be null, which clears the whole selection. Going backwards, an erased entry does not
// shift those still to be visited, and the size check covers handlers that shorten the list.
void TZcTreeHost::DeselectPrevious(TZcTreeNode* Keep)
{
    for (size_t i = selected_.size(); i-- > 0;) {
        if (i >= selected_.size()) continue;
        TZcTreeNode* s = selected_[i];
        if (s != Keep) s->SetSelectedFlag(false);
    }
}

void TZcTreeHost::SetSelected(TZcTreeNode* Node)
{
    if (Node && (Node->treeView_ != this || Node == root_ || Node->GetDeleting())) return;
    // The node has the focus already, so it only needs to be selected; OnChanging and OnChange are
    // not raised.
    if (Node && Node == focused_) {
        Node->SetSelectedFlag(true);
        return;
    }
    if (Node == focused_ || destroying_) return;
    if (!CanChange(Node)) return;
    std::exception_ptr first;
    // Each flag change below reports a selection change. The lock merges them into one event,
    // raised by UnlockSelectionChanged.
    LockSelectionChanged();
    try {
        DeselectPrevious(Node);
        if (Node) {
            Node->SetFocused(true);
            Node->SetSelectedFlag(true);
        } else if (TZcTreeNode* f = focused_) {
            f->SetFocused(false);
            f->SetSelectedFlag(false);
            focused_ = nullptr;
            StopClickEditTimer();
        }
        EndEditing();
    } catch (...) {
        first = std::current_exception();
    }
    // Unlocking has its own try block so that the lock is released even if the change above
    // failed. The first exception wins.
    try {
        UnlockSelectionChanged();
    } catch (...) {
        if (!first) first = std::current_exception();
    }
    Change(Node);
    if (first) std::rethrow_exception(first);
}

void TZcTreeHost::UnlockSelectionChanged()
{
    if (selectionChangeLock_ > 0) --selectionChangeLock_;
    if (selectionChangeLock_ == 0 && selectionChangePending_) {
        // Reset before the event is raised, so a change made by the handler is not lost or
        // reported twice.
        selectionChangePending_ = false;
        DoSelectionChanged();
    }
}

void TZcTreeHost::DoSelectionChanged()
{
    if (selectionChangeLock_ > 0) {
        selectionChangePending_ = true;
        return;
    }
    SelectionChanged();
}

void TZcTreeHost::SelectionChanged() { OnSelectionChanged(SenderObject(), GetSelected()); }

void TZcTreeHost::DeleteSelectedItems()
{
    // Without the lock, deleting the focused node would select its replacement at once, and this
    // loop would then delete that one too, and so on through the tree.
    items_->BeginUpdate();
    std::exception_ptr first;
    while (!selected_.empty()) {
        // The front is read afresh each time, because deleting a node also drops its selected
        // descendants from the list.
        TZcTreeNode* n = selected_.front();
        try {
            n->Delete();
        } catch (...) {
            if (!first) first = std::current_exception();
        }
        // A node that refused to go leaves the list so that the loop ends.
        if (!selected_.empty() && selected_.front() == n) n->SetSelectedFlag(false);
    }
    items_->EndUpdate();
    if (first) std::rethrow_exception(first);
}

TZcTreeNode* TZcTreeHost::GetDropTarget() const { return dropTarget_ ? dropTarget_ : dropNode_; }

void TZcTreeHost::SetDropTarget(TZcTreeNode* Node)
{
    if (Node)
        Node->SetDropTarget(true);
    else if (dropTarget_)
        dropTarget_->SetDropTarget(false);
}

void TZcTreeHost::FullExpand()
{
    // The rows are redrawn once, when the lock ends. The lock must also be given back if a handler
    // throws, or the view would stay frozen.
    items_->BeginUpdate();
    try {
        for (TZcTreeNode* n = root_->firstChild_; n; n = n->next_) n->Expand(true);
    } catch (...) {
        items_->EndUpdate();
        throw;
    }
    items_->EndUpdate();
}

void TZcTreeHost::FullCollapse()
{
    items_->BeginUpdate();
    try {
        for (TZcTreeNode* n = root_->firstChild_; n; n = n->next_) n->Collapse(true);
    } catch (...) {
        items_->EndUpdate();
        throw;
    }
    items_->EndUpdate();
}
