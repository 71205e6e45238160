// The node model of the tree view: TZcTreeNode (one node with its links, cached counts, text,
// data, images, colour, font, node type and check state), TZcTreeNodes (the collection that
// creates, counts, finds and clears nodes) and TZcTreeHost (the part of a tree view the model
// talks to).
//
// Ownership: a node belongs to its tree. Only the tree frees a node (TZcTreeNode::Delete,
// TZcTreeNodes::Delete/Clear, the host's DestroyTree); a node's destructor is not reachable from
// outside. Code that keeps a node across changes of the tree holds a TZcTreeNodeRef, which
// reads null once the node is gone.
//
// The counts are cached on every node: item count (all descendants), count (children) and
// expanded count (rows shown below the node while it is expanded; 0 while it is collapsed), so
// that absolute and visible indexes are found without walking the whole tree. Every walk over
// a subtree is a loop, never a recursion, so trees of any depth are safe.
//
// ---- The model-to-view interface ------------------------------------------------------------
// The tree view control derives from TZcTreeHost (besides its window class) and overrides the
// hooks below; the model works without them (no window: nothing is measured or painted).
//
//   State the host keeps for the view (protected fields, see the class): the lock count, the
//   focused node, the selected list, the pending selection, the node to make visible later, the
//   top item with its visible index and validity flag, the shift anchor, drop target, last drop
//   target, drop node, hot node, highlight node, click-edit node, mouse-down node, drag-expand
//   node and edit node. When a node is deleted, every one of these that lies in the deleted
//   subtree is cleared by the model (ForgetNode is called for each deleted node as well, for
//   references the control keeps of its own).
//
//   Hooks (all virtual; the base does nothing unless said otherwise):
//     HasWindow()                    false: geometry is not computed, insertions mark a
//                                    recalculation pending (RecalcPending()).
//     SenderObject()                 the object passed as Sender to events (the control).
//     InvalidateNode(N, Parts)       repaint parts of a node row.
//     InvalidateNodeBelow(N, Self)   repaint from the node's top (Self) or bottom down.
//     InvalidateAll()                repaint the whole control.
//     NodeSelectionChanged(N)        repaint the text part of N (selection or drop target).
//     NodeWidthChanged(N)            N's width cache was cleared: widest-node caches, scroll
//                                    bars, hot tracking, tooltip.
//     NodeInserted(N)                a visible node was inserted (widest caches, scroll bars).
//     NodeRemoving(N)                before N's subtree leaves the tree (widest caches).
//     NodeRemoved(Parent)            after it left (scroll bars).
//     ExpandedChanged(N)             N was expanded or collapsed (caches, repaint, scroll bars).
//     TopItemChanged()               re-validate the top item (sorting, moves).
//     RecalcAll()                    all caches recalculated, scroll bars updated.
//     EndUpdateRedraw()              the lock ended: redraw window and frame, update tooltip.
//     MakeVisible(N)                 bring N into view (called at EndUpdate for a pending one).
//     MakeVisibleVert(N)             scroll N into view vertically (SetFocused).
//     EndEditNode(Cancel)            end in-place editing (the model ends it, saved, before it
//                                    changes the layout; only called while IsEditing()).
//     StopClickEditTimer()           the selection was cleared.
//     EraseSelectFrame()             a node is about to be inserted (rubber band on screen).
//     MouseSelectUpdate(N)           a node was inserted while a rubber band runs.
//     DoBeforeDelete1(N)             repaint what a deletion changes.
//     DoSelectionChanged()           base: SelectionChanged at once (the control restarts its
//                                    change-delay timer instead when ChangeDelay > 0).
//     DoExpandNode(N)                fill children on demand before expanding or writing.
//     DoCompare(N1, N2)              text comparison for sorting (AnsiCompareText).
//     CreateNodeFont(Source)         a new font for a node: a copy of Source, or of the view's
//                                    font when Source is null; null: the view has no fonts
//                                    (the node's Font property then reads null).
//     FontsEqual(A, B)               whether two fonts draw alike.
//     ForgetNode(N)                  N is being deleted.
// ---------------------------------------------------------------------------------------------
#pragma once

#include "components/tree/zcntree_types.h"
#include "platform/classes/events.h"
#include "platform/classes/geometry.h"
#include "platform/classes/persistent.h"
#include "platform/visual/graphics.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class TZcTreeNode;
class TZcTreeNodes;
class TZcTreeHost;
class TStream;

// The string encoding of the node stream: one length byte and the bytes for up to 254 bytes,
// else the byte 255, a 32-bit length and the bytes.
void WriteStrToStream(TStream* Stream, const std::string& S);
// Raises EReadError when the length passes the end of the stream.
void ReadStrFromStream(TStream* Stream, std::string& S);

// A node class: the meta-class of TZcTreeNode or of a descendant registered with
// RegisterTreeNodeClass.
using TZcTreeNodeClass = TClass;

using TCreateNodeEvent = TEvent<void(TObject* Sender, int32_t Level, TZcTreeNodeClass& NodeClass)>;
using TDTVNodeEvent = TEvent<void(TObject* Sender, TZcTreeNode* Node)>;
using TDTVCompareEvent =
    TEvent<void(TObject* Sender, TZcTreeNode* Node1, TZcTreeNode* Node2, int32_t Data, int32_t& Compare)>;
using TDTVExpandingEvent = TEvent<void(TObject* Sender, TZcTreeNode* Node, bool& AllowExpansion)>;
using TDTVCollapsingEvent = TEvent<void(TObject* Sender, TZcTreeNode* Node, bool& AllowCollapse)>;
using TDTVChangingEvent = TEvent<void(TObject* Sender, TZcTreeNode* Node, bool& AllowChange)>;
using TDTVStateChangingEvent = TEvent<void(TObject* Sender, TZcTreeNode* Node, TCheckBoxState& State)>;

// A comparison for sorting: negative puts Node1 first.
using TZcTreeSortProc = int32_t (*)(TZcTreeNode* Node1, TZcTreeNode* Node2, int32_t Data);

// Node classes that the tree creates (and that node streams name) are registered here: the
// class goes into the class registry and gets a creator. TZcTreeNode is registered already.
using TZcTreeNodeCreator = TZcTreeNode* (*)(TZcTreeNodes* Owner);
void RegisterTreeNodeClass(TZcTreeNodeClass Class, TZcTreeNodeCreator Creator);
template <class T>
void RegisterTreeNodeClass()
{
    RegisterTreeNodeClass(T::StaticClass(), [](TZcTreeNodes* o) -> TZcTreeNode* { return new T(o); });
}
// The creator of a registered node class; null for any other class.
TZcTreeNodeCreator FindTreeNodeCreator(TZcTreeNodeClass Class);

// A weak reference to a node: reads null once the node is deleted.
class TZcTreeNodeRef {
public:
    TZcTreeNodeRef() = default;
    explicit TZcTreeNodeRef(TZcTreeNode* Node);
    TZcTreeNode* Get() const { return cell_ ? *cell_ : nullptr; }
    explicit operator bool() const { return Get() != nullptr; }

private:
    std::shared_ptr<TZcTreeNode*> cell_;
};

class TZcTreeNode : public TPersistent {
    QOR_CLASS(TZcTreeNode)
public:
    explicit TZcTreeNode(TZcTreeNodes* Owner);
    // Only the tree frees a node.
    void Free() = delete;

    // ---- properties ----
    const std::string& GetText() const { return text_; }
    void SetText(const std::string& S);
    void* GetData() const { return data_; }
    void SetData(void* P);
    int32_t GetImageIndex() const { return imageIndex_; }
    void SetImageIndex(int32_t V);
    int32_t GetSelectedIndex() const { return selectedIndex_; }
    void SetSelectedIndex(int32_t V);
    int32_t GetStateIndex() const { return stateIndex_; }
    void SetStateIndex(int32_t V);
    int32_t GetOverlayIndex() const { return overlayIndex_; }
    void SetOverlayIndex(int32_t V);
    int32_t GetColor() const { return color_; }
    void SetColor(int32_t V);
    bool GetParentColor() const { return Has(nsParentColor); }
    void SetParentColor(bool V);
    // The node's own font (made as a copy of the view's on first use); null when the view has
    // no fonts. The drawing font is the own font while ParentFont is off, else the view's.
    TPersistent* GetFont();
    TPersistent* OwnFont() const { return font_.get(); }
    void SetFont(TPersistent* F);
    bool GetParentFont() const { return Has(nsParentFont); }
    void SetParentFont(bool V);
    // The own font's colour (the own font is made first): only the text is repainted, since
    // its size stays. The own font's style: the text is measured again (bold is wider).
    // Nothing happens while the view has no fonts.
    void SetFontColor(TColor Color);
    void SetFontStyle(TFontStyles Style);
    TZcNodeType GetNodeType() const { return nodeType_; }
    void SetNodeType(TZcNodeType V);
    TCheckBoxState GetState() const { return state_; }
    void SetState(TCheckBoxState S);
    bool GetChecked() const { return state_ == cbChecked; }
    void SetChecked(bool B) { SetState(B ? cbChecked : cbUnchecked); }
    bool GetAllowGrayed() const { return Has(nsAllowGrayed); }
    void SetAllowGrayed(bool V);
    bool GetReadOnly() const { return Has(nsReadOnly); }
    void SetReadOnly(bool V) { SetFlag(nsReadOnly, V); }
    bool GetHasChildren() const { return Has(nsHasChildren); }
    void SetHasChildren(bool V);
    bool GetExpanded() const { return Has(nsExpanded); }
    void SetExpanded(bool V);
    bool GetCut() const { return Has(nsCut); }
    void SetCut(bool V);
    bool GetSelected() const { return Has(nsSelected); }
    void SetSelected(bool V);
    bool GetFocused() const { return Has(nsFocused); }
    void SetFocused(bool V);
    bool GetDropTarget() const { return Has(nsDropTarget); }
    void SetDropTarget(bool V);
    bool GetDeleting() const { return Has(nsDeleting); }
    TNodeStates GetStates() const { return states_; }
    bool Has(TNodeStateItem s) const { return (states_ & NodeStateBit(s)) != 0; }

    // ---- structure ----
    TZcTreeNodes* GetOwner_() const { return owner_; }
    TZcTreeHost* GetTreeView() const { return treeView_; }
    TZcTreeNode* GetParent() const { return parent_; }
    TZcTreeNode* GetInternalParent() const { return internalParent_; }
    int32_t GetCount() const { return count_; }
    int32_t GetItemCount() const { return itemCount_; }
    int32_t GetExpandedCount() const { return expandedCount_; }
    // Child by index; raises EListError "List index out of bounds (<i>)".
    TZcTreeNode* GetItem(int32_t Index) const;
    void SetItem(int32_t Index, TZcTreeNode* Value) { GetItem(Index)->Assign(Value); }
    int32_t GetLevel() const;
    int32_t GetIndex() const;
    int32_t IndexOf(const TZcTreeNode* Child) const;
    int32_t GetAbsoluteIndex() const;
    // -1 while the node is not visible.
    int32_t GetVisibleIndex() const;
    bool GetIsVisible() const;
    bool HasAsParent(const TZcTreeNode* Node) const;
    TZcTreeNode* GetCheckedRadio() const { return checkedRadio_; }

    TZcTreeNode* GetFirstChild() const { return firstChild_; }
    TZcTreeNode* GetLastChild() const { return lastChild_; }
    TZcTreeNode* GetNextSibling() const { return next_; }
    TZcTreeNode* GetPrevSibling() const { return prev_; }
    TZcTreeNode* GetNextChild(const TZcTreeNode* Node) const { return Node ? Node->next_ : nullptr; }
    TZcTreeNode* GetPrevChild(const TZcTreeNode* Node) const { return Node ? Node->prev_ : nullptr; }
    TZcTreeNode* GetNext() const;
    TZcTreeNode* GetPrev() const;
    TZcTreeNode* GetNextVisible() const;
    TZcTreeNode* GetPrevVisible() const;
    virtual TZcTreeNode* GetNextVisibleExternal() const;
    virtual TZcTreeNode* GetPrevVisibleExternal() const;
    // The next visible node after this one whose text part overlaps R vertically (in the
    // view's client coordinates); null once a node lies wholly below R, or at the end.
    virtual TZcTreeNode* GetNextVisibleRect(const TRect& R);
    // Whether the text part is on screen and overlaps R vertically.
    bool TextOverlapsVert(const TRect& R);

    // ---- operations ----
    void Delete();
    void DeleteChildren();
    void Expand(bool Recurse);
    void Collapse(bool Recurse);
    void EnsureExpanded();
    void MakeVisible();
    void MoveTo(TZcTreeNode* Destination, TNodeAttachMode Mode, bool EnsureVisible = false);
    virtual bool CustomSort(TZcTreeSortProc SortProc, int32_t Data);
    bool AlphaSort() { return CustomSort(nullptr, 0); }
    virtual void ReSortNode();
    // A click on the check box or Space.
    void SwitchToNextState();
    void Assign(TPersistent* Source) override;

    // Node stream hooks: what a descendant writes after its properties (nothing here).
    virtual void ReadCustomData(TStream* Stream) { (void)Stream; }
    virtual void WriteCustomData(TStream* Stream) { (void)Stream; }

    // Geometry caches the view fills (no window: they stay 0).
    int32_t CachedHeight = 0;
    int32_t CachedTextWidth = 0;
    TZcTreeNode* WidestNode = nullptr;
    int32_t WidestWidth = 0;
    void SetFlag(TNodeStateItem s, bool v)
    {
        if (v)
            states_ |= NodeStateBit(s);
        else
            states_ &= TNodeStates(~NodeStateBit(s));
    }

protected:
    ~TZcTreeNode() override;
    // Stores the text without re-sorting or repainting.
    virtual void SetTextInternal(const std::string& S) { text_ = S; }
    void Invalidate(TNodeParts Parts);
    // The width cache is cleared and the view told.
    void UpdateWidth();

private:
    friend class TZcTreeNodes;
    friend class TZcTreeHost;
    friend class TZcTreeNodeRef;
    friend struct TZcTreeModelOps;

    void SetSelectedFlag(bool V);
    void UpdateAutoCheck();

    int32_t expandedCount_ = 0;
    TZcTreeNode* firstChild_ = nullptr;
    TZcTreeNode* lastChild_ = nullptr;
    int32_t itemCount_ = 0;
    int32_t count_ = 0;
    int32_t color_;
    void* data_ = nullptr;
    std::unique_ptr<TPersistent, void (*)(TPersistent*)> font_{nullptr, [](TPersistent* f) { f->Free(); }};
    int32_t imageIndex_ = 0;
    TZcTreeNode* next_ = nullptr;
    TZcTreeNode* prev_ = nullptr;
    int32_t overlayIndex_ = -1;
    TZcTreeNodes* owner_;
    TZcTreeNode* parent_ = nullptr;
    TZcTreeNode* checkedRadio_ = nullptr;
    int32_t selectedIndex_ = 0;
    int32_t stateIndex_ = -1;
    TZcTreeHost* treeView_;
    TNodeStates states_ = NodeStateBit(nsParentColor) | NodeStateBit(nsParentFont);
    TZcNodeType nodeType_ = ntNone;
    TCheckBoxState state_ = cbUnchecked;
    TZcTreeNode* internalParent_ = nullptr;
    std::string text_;
    std::shared_ptr<TZcTreeNode*> weak_;
};

class TZcTreeNodes : public TPersistent {
    QOR_CLASS(TZcTreeNodes)
public:
    explicit TZcTreeNodes(TZcTreeHost* Owner);

    TZcTreeHost* GetTreeView() const { return treeView_; }
    // The one creator of nodes.
    virtual TZcTreeNode* InternalAdd(TZcTreeNode* Node, const std::string& S, TNodeAttachMode Mode,
                                     void* Data);
    TZcTreeNode* AddChild(TZcTreeNode* Node, const std::string& S)
    {
        return InternalAdd(Node, S, naAddChild, nullptr);
    }
    TZcTreeNode* AddChildFirst(TZcTreeNode* Node, const std::string& S)
    {
        return InternalAdd(Node, S, naAddChildFirst, nullptr);
    }
    TZcTreeNode* AddChildObject(TZcTreeNode* Node, const std::string& S, void* P)
    {
        return InternalAdd(Node, S, naAddChild, P);
    }
    TZcTreeNode* AddChildObjectFirst(TZcTreeNode* Node, const std::string& S, void* P)
    {
        return InternalAdd(Node, S, naAddChildFirst, P);
    }
    TZcTreeNode* Add(TZcTreeNode* Node, const std::string& S)
    {
        return AddChild(Node ? Node->GetParent() : nullptr, S);
    }
    TZcTreeNode* AddFirst(TZcTreeNode* Node, const std::string& S);
    TZcTreeNode* AddObject(TZcTreeNode* Node, const std::string& S, void* P);
    TZcTreeNode* AddObjectFirst(TZcTreeNode* Node, const std::string& S, void* P);
    TZcTreeNode* Insert(TZcTreeNode* Node, const std::string& S)
    {
        return InternalAdd(Node, S, naInsert, nullptr);
    }
    TZcTreeNode* InsertObject(TZcTreeNode* Node, const std::string& S, void* P)
    {
        return InternalAdd(Node, S, naInsert, P);
    }

    virtual void Clear();
    virtual void Delete(TZcTreeNode* Node);
    void Assign(TPersistent* Source) override;

    void BeginUpdate();
    void EndUpdate();
    void BeginLock() { BeginUpdate(); }
    void EndLock() { EndUpdate(); }
    bool Locked() const;

    int32_t GetCount() const;
    TZcTreeNode* GetFirstNode() const;
    TZcTreeNode* GetLastNode() const;
    TZcTreeNode* GetLastVisibleNode() const;
    int32_t GetVisibleCount() const;
    // Raise EInvalidOperation "Index out of bounds (<i>)".
    TZcTreeNode* GetItem(int32_t Index);
    TZcTreeNode* GetVisibleItem(int32_t Index) const;
    // The first node when its text part lies within the view's draw rectangle, else the first
    // visible node below it whose text part does: the node at the top of the view. While the
    // top item is hidden under a collapsed ancestor, that ancestor. Null for an empty tree.
    TZcTreeNode* GetFirstVisibleInTreeView();
    // The top item when its text part overlaps R vertically, else the next visible node whose
    // text part does; null when none does.
    TZcTreeNode* GetFirstVisibleRect(const TRect& R);
    // What lies at the view's client point (X, Y): the view's hit test.
    void GetHitTest(int X, int Y, TZcHitInfo& HitInfo);
    void ClearCache();

private:
    friend class TZcTreeNode;
    friend class TZcTreeHost;
    TZcTreeNode* cacheNode_ = nullptr;
    int32_t cacheIndex_ = 0;
    TZcTreeHost* treeView_;
};

class TZcTreeHost {
public:
    TZcTreeHost();
    virtual ~TZcTreeHost();
    TZcTreeHost(const TZcTreeHost&) = delete;
    TZcTreeHost& operator=(const TZcTreeHost&) = delete;

    TZcTreeNodes* Items() const { return items_.get(); }
    TZcTreeNode* Root() const { return root_; }
    // Frees every node (OnDeletion fires for each) and the root; a derived view calls it from
    // its destructor so that its hooks still run. Idempotent.
    void DestroyTree();
    bool IsDestroying() const { return destroying_; }

    // ---- settings ----
    TSortType GetSortType() const { return sortType_; }
    void SetSortType(TSortType V);
    TZcSortOrder GetSortOrder() const { return sortOrder_; }
    void SetSortOrder(TZcSortOrder V);
    bool GetAutoCheck() const { return autoCheck_; }
    void SetAutoCheck(bool V);
    TZcCheckBoxesType GetCheckBoxesType() const { return checkBoxesType_; }
    void SetCheckBoxesType(TZcCheckBoxesType V);
    bool GetMultiSelect() const { return multiSelect_; }
    void SetMultiSelect(bool V);
    bool GetSelectOnlySiblings() const { return selectOnlySiblings_; }
    void SetSelectOnlySiblings(bool V);
    // Ignored for null and for classes that are not registered node classes.
    void SetDefaultNodeClass(TZcTreeNodeClass C);
    TZcTreeNodeClass GetDefaultNodeClass() const { return defaultNodeClass_; }
    TZcTreeNodeClass GetBaseNodeClass() const { return baseNodeClass_; }
    void SetBaseNodeClass(TZcTreeNodeClass C);

    // ---- sorting ----
    virtual bool IsSorted() const;
    bool IsSortLocked() const { return lockCount_ > 0 || destroying_; }
    virtual int32_t DoCompare(TZcTreeNode* Node1, TZcTreeNode* Node2);
    // The comparison every sort uses: OnCompare when assigned, else DoCompare.
    int32_t CompareNodes(TZcTreeNode* Node1, TZcTreeNode* Node2, int32_t Data);
    bool CustomSort(TZcTreeSortProc SortProc, int32_t Data);
    bool AlphaSort() { return CustomSort(nullptr, 0); }

    // ---- selection ----
    TZcTreeNode* GetSelected() const { return focused_ ? focused_ : pendingSelection_; }
    void SetSelected(TZcTreeNode* Node);
    int32_t GetSelectedCount() const { return int32_t(selected_.size()); }
    // Raises EListError for an index outside the list.
    TZcTreeNode* GetSelectedItems(int32_t Index) const;
    void DeselectPrevious(TZcTreeNode* Keep);
    void DeleteSelectedItems();
    void LockSelectionChanged() { ++selectionChangeLock_; }
    void UnlockSelectionChanged();
    virtual void DoSelectionChanged();
    virtual void SelectionChanged();
    TZcTreeNode* GetTopItem() const { return topItem_; }
    TZcTreeNode* GetDropTarget() const;
    void SetDropTarget(TZcTreeNode* Node);

    // ---- whole tree ----
    void FullExpand();
    void FullCollapse();
    virtual void Delete(TZcTreeNode* Node);
    virtual TZcTreeNode* CreateNode();
    bool RecalcPending() const { return recalcPending_; }

    // ---- the node stream (zcntree_stream.cpp) ----
    // Writes the nodes; raises Exception "Invalid property type" for a property the format
    // cannot hold (nothing is written then).
    void WriteData(TStream* Stream);
    // Replaces the nodes by those of the stream. A stream that is truncated, corrupt or
    // hostile raises (EReadError, EClassNotFound, Exception "Invalid property type") and
    // leaves the tree empty, never half-built.
    void ReadData(TStream* Stream);
    void SaveToStream(TStream* Stream) { WriteData(Stream); }
    void LoadFromStream(TStream* Stream);
    void SaveToFile(const std::string& FileName);
    void LoadFromFile(const std::string& FileName);
    bool IsEditing() const { return editNode_ != nullptr; }

    // ---- events (Sender is SenderObject()) ----
    TCreateNodeEvent OnCreateNode;
    TDTVNodeEvent OnAfterInsert;
    TDTVNodeEvent OnDeletion;
    TDTVCompareEvent OnCompare;
    TDTVExpandingEvent OnExpanding;
    TDTVNodeEvent OnExpanded;
    TDTVCollapsingEvent OnCollapsing;
    TDTVNodeEvent OnCollapsed;
    TDTVChangingEvent OnChanging;
    TDTVNodeEvent OnChange;
    TDTVNodeEvent OnSelectionChanged;
    TDTVStateChangingEvent OnStateChanging;
    TDTVNodeEvent OnStateChanged;

    // ---- hooks for the view (see the header comment) ----
    virtual bool HasWindow() const { return false; }
    // The view's Color, taken by nodes with ParentColor.
    virtual int32_t GetViewColor() const { return clTreeWindow; }
    virtual TObject* SenderObject() { return nullptr; }
    virtual void InvalidateNode(TZcTreeNode* Node, TNodeParts Parts) { (void)Node, (void)Parts; }
    virtual void InvalidateNodeBelow(TZcTreeNode* Node, bool IncludeSelf) { (void)Node, (void)IncludeSelf; }
    virtual void InvalidateAll() {}
    virtual void NodeSelectionChanged(TZcTreeNode* Node) { (void)Node; }
    virtual void NodeWidthChanged(TZcTreeNode* Node) { (void)Node; }
    virtual void NodeInserted(TZcTreeNode* Node) { (void)Node; }
    virtual void NodeRemoving(TZcTreeNode* Node) { (void)Node; }
    virtual void NodeRemoved(TZcTreeNode* Parent) { (void)Parent; }
    virtual void ExpandedChanged(TZcTreeNode* Node) { (void)Node; }
    virtual void TopItemChanged() {}
    virtual void RecalcAll() {}
    virtual void EndUpdateRedraw() {}
    virtual void MakeVisible(TZcTreeNode* Node) { (void)Node; }
    virtual void MakeVisibleVert(TZcTreeNode* Node) { (void)Node; }
    virtual void EndEditNode(bool Cancel) { (void)Cancel; }
    virtual void StopClickEditTimer() {}
    virtual void EraseSelectFrame() {}
    virtual void MouseSelectUpdate(TZcTreeNode* Node) { (void)Node; }
    virtual void DoBeforeDelete1(TZcTreeNode* Node) { (void)Node; }
    virtual void DoExpandNode(TZcTreeNode* Node) { (void)Node; }
    virtual TPersistent* CreateNodeFont(TPersistent* Source)
    {
        (void)Source;
        return nullptr;
    }
    virtual bool FontsEqual(TPersistent* A, TPersistent* B) { return A == B; }
    virtual void ForgetNode(TZcTreeNode* Node) { (void)Node; }
    // Geometry the model asks about (no window: nothing is on screen).
    virtual TRect GetDrawRect() { return {}; }
    // Where the node's row (from its state image), or its text part alone, is drawn; an empty
    // rectangle while it is not placed in the view.
    virtual TRect DisplayRect(TZcTreeNode* Node, bool TextOnly)
    {
        (void)Node, (void)TextOnly;
        return {};
    }
    virtual void GetHitTest(int X, int Y, TZcHitInfo& HitInfo)
    {
        (void)X, (void)Y;
        HitInfo = TZcHitInfo();
    }

    // Dynamic operations with events.
    virtual bool CanExpand(TZcTreeNode* Node);
    virtual bool CanCollapse(TZcTreeNode* Node);
    virtual bool CanChange(TZcTreeNode* Node);
    virtual void Change(TZcTreeNode* Node);
    virtual void DoAfterInsert(TZcTreeNode* Node);

protected:
    virtual TZcTreeNode* CreateRootNode();
    // Ends in-place editing (saved) when it runs.
    void EndEditing()
    {
        if (IsEditing()) EndEditNode(false);
    }

    std::unique_ptr<TZcTreeNodes> items_;
    TZcTreeNode* root_ = nullptr;
    int32_t lockCount_ = 0;
    bool destroying_ = false;
    bool recalcPending_ = false;
    // While a node stream is read: item counts are summed once at the end, and a node freed by
    // an event handler ends the read.
    bool loading_ = false;
    bool freedWhileLoading_ = false;
    TZcTreeNodeClass defaultNodeClass_;
    TZcTreeNodeClass baseNodeClass_;
    TSortType sortType_ = stNone;
    TZcSortOrder sortOrder_ = soAscending;
    bool autoCheck_ = false;
    TZcCheckBoxesType checkBoxesType_ = ctNone;
    int32_t checkUpCount_ = 0;
    int32_t checkDownCount_ = 0;
    bool multiSelect_ = false;
    bool selectOnlySiblings_ = false;
    int32_t selectionChangeLock_ = 0;
    bool selectionChangePending_ = false;

    std::vector<TZcTreeNode*> selected_;
    TZcTreeNode* focused_ = nullptr;
    TZcTreeNode* pendingSelection_ = nullptr;
    TZcTreeNode* pendingVisible_ = nullptr;
    TZcTreeNode* topItem_ = nullptr;
    int32_t topIndex_ = 0;
    bool topIndexValid_ = false;
    TZcTreeNode* shiftAnchor_ = nullptr;
    TZcTreeNode* dropTarget_ = nullptr;
    TZcTreeNode* lastDropTarget_ = nullptr;
    TZcTreeNode* dropNode_ = nullptr;
    TZcTreeNode* hotNode_ = nullptr;
    TZcTreeNode* highlightNode_ = nullptr;
    TZcTreeNode* clickEditNode_ = nullptr;
    TZcTreeNode* mouseDownNode_ = nullptr;
    TZcTreeNode* dragExpandNode_ = nullptr;
    TZcTreeNode* editNode_ = nullptr;

private:
    friend class TZcTreeNode;
    friend class TZcTreeNodes;
    friend struct TZcTreeModelOps;
};
