// Ordering of sibling nodes: a sort of one node's children, of the whole tree, and the
// re-placement of one node after its text or data changed.
//
// A sibling list is sorted stably (equal keys keep their order; descending order is the
// ascending order reversed, so equal keys come out reversed). The comparison may be user code:
// it runs on a copy of the list before any link changes, so a comparison that throws leaves
// the tree as it was, and one that contradicts itself gives some order, never a fault.
#include "components/tree/zcntree_nodes.h"

#include "components/tree/zcntree_ops.h"
#include "platform/classes/sysutils.h"

#include <vector>

bool TZcTreeHost::IsSorted() const
{
    switch (sortType_) {
        case stText:
        case stBoth: return true;
        case stData: return bool(OnCompare);
        default: return false;
    }
}

int32_t TZcTreeHost::DoCompare(TZcTreeNode* Node1, TZcTreeNode* Node2)
{
    return AnsiCompareText(Node1->GetText(), Node2->GetText());
}

int32_t TZcTreeHost::CompareNodes(TZcTreeNode* Node1, TZcTreeNode* Node2, int32_t Data)
{
    if (OnCompare) {
        int32_t c = 0;
        OnCompare(SenderObject(), Node1, Node2, Data, c);
        return c;
    }
    return DoCompare(Node1, Node2);
}

bool TZcTreeHost::CustomSort(TZcTreeSortProc SortProc, int32_t Data)
{
    if (IsSortLocked()) return true;
    ++lockCount_;
    try {
        for (TZcTreeNode* n = root_; n; n = TZcTreeModelOps::NextInSubtree(n, root_))
            if (n->firstChild_ && (n == root_ || n->GetHasChildren())) n->CustomSort(SortProc, Data);
    } catch (...) {
        --lockCount_;
        items_->ClearCache();
        throw;
    }
    --lockCount_;
    items_->ClearCache();
    TopItemChanged();
    return true;
}

bool TZcTreeNode::CustomSort(TZcTreeSortProc SortProc, int32_t Data)
{
    TZcTreeHost* h = treeView_;
    if (!h || count_ < 2) return true;
    auto cmp = [&](TZcTreeNode* a, TZcTreeNode* b) {
        return SortProc ? SortProc(a, b, Data) : h->CompareNodes(a, b, Data);
    };
    std::vector<TZcTreeNode*> a;
    a.reserve(size_t(count_));
    for (TZcTreeNode* c = firstChild_; c; c = c->next_) a.push_back(c);
    std::vector<TZcTreeNode*> buf(a.size());
    // Bottom-up merge sort: the right run's head goes first only when the left one's compares
    // above it, so equal keys keep their order.
    const size_t n = a.size();
    for (size_t width = 1; width < n; width *= 2) {
        for (size_t lo = 0; lo < n; lo += 2 * width) {
            size_t mid = std::min(lo + width, n), hi = std::min(lo + 2 * width, n);
            size_t i = lo, j = mid, k = lo;
            while (i < mid && j < hi) buf[k++] = cmp(a[i], a[j]) > 0 ? a[j++] : a[i++];
            while (i < mid) buf[k++] = a[i++];
            while (j < hi) buf[k++] = a[j++];
        }
        a.swap(buf);
    }
    if (h->sortOrder_ == soDescending) std::reverse(a.begin(), a.end());
    firstChild_ = a.front();
    lastChild_ = a.back();
    for (size_t i = 0; i < n; ++i) {
        a[i]->prev_ = i ? a[i - 1] : nullptr;
        a[i]->next_ = i + 1 < n ? a[i + 1] : nullptr;
        a[i]->internalParent_ = this;
    }
    owner_->ClearCache();
    if (h->lockCount_ == 0) h->TopItemChanged();
    return true;
}

void TZcTreeNode::ReSortNode()
{
    TZcTreeHost* h = treeView_;
    if (!h || !internalParent_ || !h->IsSorted() || internalParent_->count_ < 2 || h->IsSortLocked()) return;
    owner_->ClearCache();
    const int32_t s = h->sortOrder_ == soDescending ? -1 : 1;
    TZcTreeNode* list = internalParent_;
    TZcTreeNode* before = nullptr;  // insert before this sibling (null: at the end)
    bool move = false;
    if (prev_ && s * h->CompareNodes(this, prev_, 0) < 0) {
        TZcTreeNode* last = prev_;
        for (TZcTreeNode* sib = prev_->prev_; sib && s * h->CompareNodes(this, sib, 0) < 0; sib = sib->prev_)
            last = sib;
        before = last;
        move = true;
    } else if (next_ && s * h->CompareNodes(this, next_, 0) > 0) {
        TZcTreeNode* sib = next_->next_;
        while (sib && s * h->CompareNodes(this, sib, 0) > 0) sib = sib->next_;
        before = sib;
        move = true;
    }
    if (!move) return;
    // Relink within the same list: the counts of the list do not change.
    if (prev_)
        prev_->next_ = next_;
    else
        list->firstChild_ = next_;
    if (next_)
        next_->prev_ = prev_;
    else
        list->lastChild_ = prev_;
    if (before) {
        next_ = before;
        prev_ = before->prev_;
        if (before->prev_)
            before->prev_->next_ = this;
        else
            list->firstChild_ = this;
        before->prev_ = this;
    } else {
        prev_ = list->lastChild_;
        next_ = nullptr;
        if (list->lastChild_)
            list->lastChild_->next_ = this;
        else
            list->firstChild_ = this;
        list->lastChild_ = this;
    }
    h->TopItemChanged();
}
