// Internal helpers of the node model shared by its source files: linking and unlinking nodes
// with their cached counts, and loop-based walks over a subtree.
#pragma once

#include "components/tree/zcntree_nodes.h"

struct TZcTreeModelOps {
    // The node after N in a pre-order walk of Top's subtree (N itself included), or null at the
    // end of the subtree.
    static TZcTreeNode* NextInSubtree(const TZcTreeNode* N, const TZcTreeNode* Top)
    {
        if (N->firstChild_) return N->firstChild_;
        while (N && N != Top) {
            if (N->next_) return N->next_;
            N = N->internalParent_;
        }
        return nullptr;
    }
    // The first node of a post-order walk of N's subtree (its deepest first descendant).
    static TZcTreeNode* DeepestFirst(TZcTreeNode* N)
    {
        while (N->firstChild_) N = N->firstChild_;
        return N;
    }
    // The node after N in a post-order walk of Top's subtree; null after Top.
    static TZcTreeNode* NextPostOrder(const TZcTreeNode* N, const TZcTreeNode* Top)
    {
        if (N == Top) return nullptr;
        if (N->next_) return DeepestFirst(N->next_);
        return N->internalParent_;
    }
    template <class F>
    static void ForEachPostOrder(TZcTreeNode* Top, F f)
    {
        for (TZcTreeNode* n = DeepestFirst(Top); n;) {
            TZcTreeNode* nx = NextPostOrder(n, Top);
            f(n);
            n = nx;
        }
    }

    // Adds Delta rows to the expanded counts from List upward while the node reached is
    // expanded (a collapsed node keeps 0).
    static void AddRows(TZcTreeNode* List, int32_t Delta)
    {
        for (TZcTreeNode* n = List; n && n->Has(nsExpanded); n = n->internalParent_)
            n->expandedCount_ += Delta;
    }
    static void AddItems(TZcTreeNode* List, int32_t Delta)
    {
        for (TZcTreeNode* n = List; n; n = n->internalParent_) n->itemCount_ += Delta;
    }
    // Rows a node brings to its parent.
    static int32_t RowsOf(const TZcTreeNode* N) { return 1 + (N->Has(nsExpanded) ? N->expandedCount_ : 0); }

    // The combined state of P's check-box children: all equal, that state; mixed, cbGrayed.
    // False when P has no check-box child.
    static bool CheckBoxChildrenState(const TZcTreeNode* P, TCheckBoxState& State)
    {
        bool any = false;
        for (const TZcTreeNode* c = P->firstChild_; c; c = c->next_) {
            if (c->nodeType_ != ntCheckBox) continue;
            if (!any)
                State = c->state_;
            else if (c->state_ != State)
                State = cbGrayed;
            any = true;
        }
        return any;
    }

    // Links the detached node X (with its subtree) into List: first, last, or before Before
    // (a child of List). Counts are added up the chain.
    static void Link(TZcTreeNode* X, TZcTreeNode* List, TZcTreeNode* Before, bool First);
    // Unlinks X from its list; counts are subtracted up the chain; the list owner loses its
    // expanded flag when no children remain (the root keeps it).
    static void Unlink(TZcTreeNode* X);
    // Attaches X relative to Dest (null: the root) by Mode.
    static void Attach(TZcTreeHost* Host, TZcTreeNode* X, TZcTreeNode* Dest, TNodeAttachMode Mode);
    // Recomputes the expanded count of every node of Top's subtree from its children.
    static void RecalcExpandedCounts(TZcTreeNode* Top);
    static void RecalcItemCounts(TZcTreeNode* Top);
    // Frees the detached subtree under Top (Top included), children first; OnDeletion fires
    // for each. The first exception of a handler is raised after everything is freed.
    static void FreeSubtree(TZcTreeHost* Host, TZcTreeNode* Top);
    static void DestroyNode(TZcTreeNode* N) { delete N; }
};
