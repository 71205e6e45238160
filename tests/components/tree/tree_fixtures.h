// Shared pieces of the tree model tests: a brute-force check of every cached count and index,
// a font class for nodes, and a host that records what the model asks of the view.
#pragma once

#include "components/tree/zcntree_nodes.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

// A font as the node stream sees one: published properties of every kind the format holds.
class TTestFont : public TPersistent {
    QOR_CLASS(TTestFont)
public:
    TTestFont() = default;
    void Assign(TPersistent* Source) override
    {
        if (auto* f = dynamic_cast<TTestFont*>(Source)) {
            Name = f->Name;
            Size = f->Size;
            Color = f->Color;
            Style = f->Style;
            Pitch = f->Pitch;
            return;
        }
        TPersistent::Assign(Source);
    }
    std::string Name = "DejaVu Sans";
    int32_t Size = 8;
    int32_t Color = 0;
    int64_t Style = 0;  // bit 0 bold, 1 italic, 2 underline, 3 strike-out
    int32_t Pitch = 0;  // fpDefault, fpVariable, fpFixed
};

// A node class of the tests' own, with one more published property.
class TTaggedNode : public TZcTreeNode {
    QOR_CLASS(TTaggedNode)
public:
    explicit TTaggedNode(TZcTreeNodes* Owner) : TZcTreeNode(Owner) {}
    int32_t Tag = 0;
};

// A node class that is registered in the class registry but was never given to the tree.
class TUnlistedNode : public TZcTreeNode {
    QOR_CLASS(TUnlistedNode)
public:
    explicit TUnlistedNode(TZcTreeNodes* Owner) : TZcTreeNode(Owner) {}
};

class TTestHost : public TZcTreeHost {
public:
    TTestHost() = default;
    ~TTestHost() override { DestroyTree(); }
    bool Fonts = false;
    int ExpandNodeCalls = 0;
    int TopItemChecks = 0;
    void DoExpandNode(TZcTreeNode* Node) override
    {
        ++ExpandNodeCalls;
        if (OnExpandNode) OnExpandNode(Node);
    }
    std::function<void(TZcTreeNode*)> OnExpandNode;
    void TopItemChanged() override { ++TopItemChecks; }
    TPersistent* CreateNodeFont(TPersistent* Source) override
    {
        if (!Fonts) return nullptr;
        auto* f = new TTestFont;
        if (Source) f->Assign(Source);
        return f;
    }
    bool FontsEqual(TPersistent* A, TPersistent* B) override
    {
        auto* a = dynamic_cast<TTestFont*>(A);
        auto* b = dynamic_cast<TTestFont*>(B);
        return a && b && a->Name == b->Name && a->Size == b->Size && a->Color == b->Color &&
               a->Style == b->Style && a->Pitch == b->Pitch;
    }
    TZcTreeNode* Top() const { return topItem_; }
    TZcTreeNode* Focused() const { return focused_; }
};

// Depth-first order of all nodes, and of the visible ones, found by walking the links only.
inline void WalkTree(TZcTreeHost& h, std::vector<TZcTreeNode*>& all, std::vector<TZcTreeNode*>& visible)
{
    struct F {
        TZcTreeNode* n;
        bool vis;
    };
    std::vector<F> stack;
    for (TZcTreeNode* c = h.Root()->GetLastChild(); c; c = c->GetPrevSibling()) stack.push_back({c, true});
    while (!stack.empty()) {
        F f = stack.back();
        stack.pop_back();
        all.push_back(f.n);
        if (f.vis) visible.push_back(f.n);
        for (TZcTreeNode* c = f.n->GetLastChild(); c; c = c->GetPrevSibling())
            stack.push_back({c, f.vis && f.n->GetExpanded()});
    }
}

// Checks every cached count, link and index of the tree against a walk of its links.
inline void CheckModel(TZcTreeHost& h)
{
    std::vector<TZcTreeNode*> all, visible;
    WalkTree(h, all, visible);
    TZcTreeNodes* items = h.Items();
    ASSERT_EQ(items->GetCount(), int32_t(all.size()));
    ASSERT_EQ(items->GetVisibleCount(), int32_t(visible.size()));
    ASSERT_TRUE(h.Root()->GetExpanded());
    // Counts, bottom-up.
    for (size_t i = all.size(); i-- > 0;) {
        TZcTreeNode* n = all[i];
        int32_t count = 0, items_ = 0, rows = 0;
        TZcTreeNode* prev = nullptr;
        int radios = 0;
        for (TZcTreeNode* c = n->GetFirstChild(); c; c = c->GetNextSibling()) {
            ASSERT_EQ(c->GetPrevSibling(), prev);
            ASSERT_EQ(c->GetParent(), n);
            ASSERT_EQ(c->GetInternalParent(), n);
            ++count;
            items_ += c->GetItemCount() + 1;
            rows += 1 + (c->GetExpanded() ? c->GetExpandedCount() : 0);
            if (c->GetNodeType() == ntRadioButton && c->GetState() == cbChecked) ++radios;
            prev = c;
        }
        ASSERT_EQ(n->GetLastChild(), prev);
        ASSERT_EQ(n->GetCount(), count) << n->GetText();
        ASSERT_EQ(n->GetItemCount(), items_) << n->GetText();
        ASSERT_EQ(n->GetExpandedCount(), n->GetExpanded() ? rows : 0) << n->GetText();
        ASSERT_LE(radios, 1);
        if (radios) {
            ASSERT_EQ(n->GetCheckedRadio()->GetState(), cbChecked);
        }
        if (n->GetExpanded()) {
            ASSERT_GT(count, 0);
        }
        if (count) {
            ASSERT_TRUE(n->GetHasChildren());
        }
        ASSERT_FALSE(n->GetNodeType() == ntRadioButton && n->GetState() == cbGrayed);
    }
    for (TZcTreeNode* c = h.Root()->GetFirstChild(); c; c = c->GetNextSibling()) {
        ASSERT_EQ(c->GetParent(), nullptr);
        ASSERT_EQ(c->GetInternalParent(), h.Root());
        ASSERT_EQ(c->GetLevel(), 0);
    }
    // Indexes both ways.
    for (size_t i = 0; i < all.size(); ++i) {
        ASSERT_EQ(all[i]->GetAbsoluteIndex(), int32_t(i));
        ASSERT_EQ(items->GetItem(int32_t(i)), all[i]);
    }
    for (size_t i = 0; i < visible.size(); ++i) {
        ASSERT_EQ(visible[i]->GetVisibleIndex(), int32_t(i));
        ASSERT_EQ(items->GetVisibleItem(int32_t(i)), visible[i]);
        ASSERT_TRUE(visible[i]->GetIsVisible());
    }
    if (!all.empty()) {
        ASSERT_EQ(items->GetLastNode(), all.back());
        ASSERT_EQ(items->GetLastVisibleNode(), visible.back());
        ASSERT_EQ(items->GetFirstNode(), all.front());
    }
    for (int32_t i = 0; i < h.GetSelectedCount(); ++i) ASSERT_TRUE(h.GetSelectedItems(i)->GetSelected());
}
