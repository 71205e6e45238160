// The tree node and the node collection.
#include "components/tree/zcntree_nodes.h"

#include "components/tree/zcntree_ops.h"
#include "platform/classes/sysutils.h"

#include <map>
#include <mutex>

const TTypeInfo TypeInfoTZcNodeType = MakeEnumType("TZcNodeType", {"ntNone", "ntCheckBox", "ntRadioButton"});
const TTypeInfo TypeInfoTCheckBoxState =
    MakeEnumType("TCheckBoxState", {"cbUnchecked", "cbChecked", "cbGrayed"});
const TTypeInfo TypeInfoTZcTreeColor = MakeIntType("TColor");

// ---- node classes ----------------------------------------------------------------------------

namespace {
// A static inside a function is built on first use, so node classes can be registered from static
// initialisers of other units, whatever their order.
std::map<TZcTreeNodeClass, TZcTreeNodeCreator>& creators()
{
    static std::map<TZcTreeNodeClass, TZcTreeNodeCreator> m;
    return m;
}
std::mutex& creatorsLock()
{
    static std::mutex m;
    return m;
}
// Registration and lookup both call this first, so the base class is known before either proceeds.
// The inner block releases the mutex before RegisterClass runs, which keeps foreign code from
// being called under it.
void registerBaseNodeClass()
{
    static std::once_flag once;
    std::call_once(once, [] {
        {
            std::lock_guard<std::mutex> g(creatorsLock());
            creators()[TZcTreeNode::StaticClass()] = [](TZcTreeNodes* o) { return new TZcTreeNode(o); };
        }
        if (!GetClass("TZcTreeNode")) RegisterClass(TZcTreeNode::StaticClass());
    });
}
}  // namespace

void RegisterTreeNodeClass(TZcTreeNodeClass Class, TZcTreeNodeCreator Creator)
{
    registerBaseNodeClass();
    // A null class, a null creator or a class not derived from the base node is ignored.
    // Registering a class again replaces its creator.
    if (!Class || !Creator || !Class->InheritsFrom(TZcTreeNode::StaticClass())) return;
    {
        std::lock_guard<std::mutex> g(creatorsLock());
        creators()[Class] = Creator;
    }
    RegisterClass(Class);
}

TZcTreeNodeCreator FindTreeNodeCreator(TZcTreeNodeClass Class)
{
    registerBaseNodeClass();
    std::lock_guard<std::mutex> g(creatorsLock());
    auto it = creators().find(Class);
    // Null means the class has no creator; callers use this as the test for a usable node class.
    return it == creators().end() ? nullptr : it->second;
}

// ---- weak references -------------------------------------------------------------------------

TZcTreeNodeRef::TZcTreeNodeRef(TZcTreeNode* Node)
{
    if (!Node) return;
    // The cell is made when the first reference is taken, and later references share it. When the
    // node is freed, the pointer in the cell is set to null, so references that outlive the node
    // see that it is gone.
    if (!Node->weak_) Node->weak_ = std::make_shared<TZcTreeNode*>(Node);
    cell_ = Node->weak_;
}

// ---- published properties --------------------------------------------------------------------

QOR_IMPLEMENT_CLASS(TZcTreeNode, TPersistent, "Zcntree")
{
    b.Bool("AllowGrayed", &TZcTreeNode::GetAllowGrayed, &TZcTreeNode::SetAllowGrayed).Default(0);
    // Color and Font count as stored only if the node has its own. Assigning a different colour or
    // font also clears the matching parent flag, so the value is not overridden by the view's.
    b.Int("Color", &TZcTreeNode::GetColor, &TZcTreeNode::SetColor, &TypeInfoTZcTreeColor)
        .Default(clTreeWindow)
        .Stored([](TZcTreeNode* n) { return !n->GetParentColor(); });
    b.Bool("Expanded", &TZcTreeNode::GetExpanded, &TZcTreeNode::SetExpanded).Default(0);
    b.Obj("Font", &TZcTreeNode::GetFont, &TZcTreeNode::SetFont, &TPersistent::StaticClass)
        .Stored([](TZcTreeNode* n) { return !n->GetParentFont(); });
    b.Bool("HasChildren", &TZcTreeNode::GetHasChildren, &TZcTreeNode::SetHasChildren).Default(0);
    b.Int("ImageIndex", &TZcTreeNode::GetImageIndex, &TZcTreeNode::SetImageIndex).Default(0);
    b.Enum("NodeType", &TypeInfoTZcNodeType, &TZcTreeNode::GetNodeType, &TZcTreeNode::SetNodeType)
        .Default(ntNone);
    b.Int("OverlayIndex", &TZcTreeNode::GetOverlayIndex, &TZcTreeNode::SetOverlayIndex).Default(-1);
    b.Bool("ReadOnly", &TZcTreeNode::GetReadOnly, &TZcTreeNode::SetReadOnly).Default(0);
    b.Bool("ParentColor", &TZcTreeNode::GetParentColor, &TZcTreeNode::SetParentColor).Default(1);
    b.Bool("ParentFont", &TZcTreeNode::GetParentFont, &TZcTreeNode::SetParentFont).Default(1);
    b.Int("SelectedIndex", &TZcTreeNode::GetSelectedIndex, &TZcTreeNode::SetSelectedIndex).Default(0);
    b.Enum("State", &TypeInfoTCheckBoxState, &TZcTreeNode::GetState, &TZcTreeNode::SetState)
        .Default(cbUnchecked);
    b.Int("StateIndex", &TZcTreeNode::GetStateIndex, &TZcTreeNode::SetStateIndex).Default(-1);
    b.Str("Text", &TZcTreeNode::GetText, &TZcTreeNode::SetText);
}

QOR_IMPLEMENT_CLASS(TZcTreeNodes, TPersistent, "Zcntree") {}

// ---- linking ---------------------------------------------------------------------------------

void TZcTreeModelOps::Link(TZcTreeNode* X, TZcTreeNode* List, TZcTreeNode* Before, bool First)
{
    // In an empty list this leaves Before null, and the node is simply appended. Otherwise adding
    // first is the same as inserting before the present first child.
    if (First) Before = List->firstChild_;
    if (Before) {
        X->next_ = Before;
        X->prev_ = Before->prev_;
        if (Before->prev_)
            Before->prev_->next_ = X;
        else
            List->firstChild_ = X;
        Before->prev_ = X;
    } else {
        X->prev_ = List->lastChild_;
        X->next_ = nullptr;
        if (List->lastChild_)
            List->lastChild_->next_ = X;
        else
            List->firstChild_ = X;
        List->lastChild_ = X;
    }
    // The two parent pointers differ for top-level nodes: internalParent_ is the hidden root,
    // while parent_ is null. Code that edits a list uses the first; loops that climb the ancestors
    // follow the second and so never reach the root.
    X->internalParent_ = List;
    TZcTreeNode* root = X->treeView_->Root();
    X->parent_ = List == root ? nullptr : List;
    ++List->count_;
    if (X->treeView_->loading_)
        List->itemCount_ += X->itemCount_ + 1;  // the ancestors are summed when the read ends
    else
        AddItems(List, X->itemCount_ + 1);
    AddRows(List, RowsOf(X));
}

void TZcTreeModelOps::Unlink(TZcTreeNode* X)
{
    TZcTreeNode* list = X->internalParent_;
    if (!list) return;
    // Rows and items leave the ancestors' totals first, while the list is unchanged. An emptied
    // list loses its expanded flag further down.
    AddRows(list, -RowsOf(X));
    AddItems(list, -(X->itemCount_ + 1));
    if (X->prev_)
        X->prev_->next_ = X->next_;
    else
        list->firstChild_ = X->next_;
    if (X->next_)
        X->next_->prev_ = X->prev_;
    else
        list->lastChild_ = X->prev_;
    // Only the links to the neighbours and the parent are cut. X keeps its children and its own
    // counts, so the branch can be attached elsewhere in one piece or freed.
    X->next_ = X->prev_ = nullptr;
    --list->count_;
    if (list->checkedRadio_ == X) list->checkedRadio_ = nullptr;
    // The root is exempt and stays open, otherwise top-level nodes added later would not count as
    // rows.
    if (!list->firstChild_ && list != X->treeView_->Root()) {
        list->SetFlag(nsExpanded, false);
        list->expandedCount_ = 0;
    }
    X->internalParent_ = nullptr;
    X->parent_ = nullptr;
}

void TZcTreeModelOps::Attach(TZcTreeHost* Host, TZcTreeNode* X, TZcTreeNode* Dest, TNodeAttachMode Mode)
{
    TZcTreeNode* root = Host->Root();
    if (Dest == root) Dest = nullptr;
    // naAdd and naAddFirst place X among the siblings of Dest, the child modes below Dest, and
    // naInsert directly before it. Without a Dest each mode works on the top level, where naInsert
    // appends.
    switch (Mode) {
        case naAdd:
        case naAddFirst: Link(X, Dest ? Dest->internalParent_ : root, nullptr, Mode == naAddFirst); break;
        case naAddChild:
        case naAddChildFirst: Link(X, Dest ? Dest : root, nullptr, Mode == naAddChildFirst); break;
        case naInsert:
            if (Dest)
                Link(X, Dest->internalParent_, Dest, false);
            else
                Link(X, root, nullptr, false);
            break;
    }
}

void TZcTreeModelOps::RecalcExpandedCounts(TZcTreeNode* Top)
{
    // Children are finished before their parent, so one sum per node is enough. A closed node gets
    // 0 but its descendants keep their own counts. Nothing above Top is touched; the caller passes
    // the difference on to the ancestors.
    ForEachPostOrder(Top, [](TZcTreeNode* n) {
        int32_t c = 0;
        if (n->Has(nsExpanded))
            for (TZcTreeNode* ch = n->firstChild_; ch; ch = ch->next_) c += RowsOf(ch);
        n->expandedCount_ = c;
    });
}

void TZcTreeModelOps::RecalcItemCounts(TZcTreeNode* Top)
{
    ForEachPostOrder(Top, [](TZcTreeNode* n) {
        int32_t items = 0, count = 0;
        for (TZcTreeNode* ch = n->firstChild_; ch; ch = ch->next_) {
            // A child counts with its descendants and itself. For two children, one with 3
            // descendants and one with none, itemCount_ becomes 4 + 1 = 5 and count_ becomes 2.
            items += ch->itemCount_ + 1;
            ++count;
        }
        n->itemCount_ = items;
        n->count_ = count;
    });
}

// Frees the branch children first. Top is expected to be unlinked already, as Delete and
// DestroyTree do. A failing deletion handler does not stop the walk: the remaining nodes are still
// freed and the first exception is rethrown afterwards.
void TZcTreeModelOps::FreeSubtree(TZcTreeHost* Host, TZcTreeNode* Top)
{
    std::exception_ptr first;
    ForEachPostOrder(Top, [&](TZcTreeNode* n) {
        // Delete has set this flag already, but DestroyTree comes here without it.
        n->SetFlag(nsDeleting, true);
        if (Host->loading_) Host->freedWhileLoading_ = true;
        try {
            // Both calls run while the node is still alive and linked to its parent, so a deletion
            // handler can still read its text and data.
            Host->ForgetNode(n);
            Host->OnDeletion(Host->SenderObject(), n);
        } catch (...) {
            if (!first) first = std::current_exception();
        }
        // Leave no link to the node in its (already detached) parent.
        if (TZcTreeNode* p = n->internalParent_) {
            // The link is cut by hand rather than with Unlink, because the parent is itself about
            // to be freed and the totals further up have been corrected already.
            if (p->firstChild_ == n) p->firstChild_ = n->next_;
            if (p->lastChild_ == n) p->lastChild_ = n->prev_;
            if (n->next_) n->next_->prev_ = n->prev_;
            if (n->prev_) n->prev_->next_ = n->next_;
            --p->count_;
            p->itemCount_ -= 1;
            if (p->checkedRadio_ == n) p->checkedRadio_ = nullptr;
        }
        if (n->weak_) *n->weak_ = nullptr;
        delete n;
    });
    if (first) std::rethrow_exception(first);
}

// ---- the node --------------------------------------------------------------------------------

TZcTreeNode::TZcTreeNode(TZcTreeNodes* Owner)
    : color_(Owner && Owner->GetTreeView() ? Owner->GetTreeView()->GetViewColor() : clTreeWindow),
      owner_(Owner),
      treeView_(Owner ? Owner->GetTreeView() : nullptr)
{}

TZcTreeNode::~TZcTreeNode()
{
    if (weak_) *weak_ = nullptr;
}

void TZcTreeNode::Invalidate(TNodeParts Parts)
{
    // A request made under a lock is dropped, not queued, since the end of the update redraws the
    // view.
    if (treeView_ && treeView_->lockCount_ == 0 && treeView_->HasWindow())
        treeView_->InvalidateNode(this, Parts);
}

void TZcTreeNode::UpdateWidth()
{
    if (!treeView_) return;
    treeView_->EndEditing();
    // The width is marked stale even for a hidden node, so it is measured again when needed; the
    // view is told only about a shown node outside an update.
    SetFlag(nsWidthCalculated, false);
    if (GetIsVisible() && treeView_->lockCount_ == 0) treeView_->NodeWidthChanged(this);
}

void TZcTreeNode::SetText(const std::string& S)
{
    if (S == text_) return;
    SetTextInternal(S);
    // Cleared here as well as in UpdateWidth, because a hidden node or a locked view does not get
    // that far.
    SetFlag(nsWidthCalculated, false);
    if (treeView_ && treeView_->IsSorted()) ReSortNode();
    if (GetIsVisible() && treeView_ && treeView_->lockCount_ == 0) {
        Invalidate(NodePartsFrom(npText));
        UpdateWidth();
    }
}

void TZcTreeNode::SetData(void* P)
{
    if (P == data_) return;
    data_ = P;
    // Data affects the order only if the sort type includes it and a compare handler is there to
    // interpret it.
    if (treeView_ && (treeView_->sortType_ == stData || treeView_->sortType_ == stBoth) &&
        treeView_->OnCompare)
        ReSortNode();
}

void TZcTreeNode::SetImageIndex(int32_t V)
{
    if (V == imageIndex_) return;
    imageIndex_ = V;
    Invalidate(NodePartBit(npImage));
}

void TZcTreeNode::SetSelectedIndex(int32_t V)
{
    if (V == selectedIndex_) return;
    selectedIndex_ = V;
    Invalidate(NodePartBit(npImage) | NodePartBit(npText));
}

void TZcTreeNode::SetOverlayIndex(int32_t V)
{
    if (V == overlayIndex_) return;
    overlayIndex_ = V;
    Invalidate(NodePartBit(npImage));
}

void TZcTreeNode::SetStateIndex(int32_t V)
{
    if (V == stateIndex_) return;
    // Crossing zero makes the state image appear or vanish, which shifts the parts behind it and
    // changes the width. Going from -1 to 2 crosses; going from 2 to 3 only swaps the picture.
    bool crosses = (V < 0) != (stateIndex_ < 0);
    stateIndex_ = V;
    if (crosses) {
        Invalidate(NodePartsFrom(npStateImage));
        UpdateWidth();
    } else {
        Invalidate(NodePartBit(npStateImage));
    }
}

void TZcTreeNode::SetColor(int32_t V)
{
    if (V == color_) return;
    color_ = V;
    SetFlag(nsParentColor, false);
    Invalidate(NodePartBit(npText));
}

void TZcTreeNode::SetParentColor(bool V)
{
    if (V == GetParentColor()) return;
    SetFlag(nsParentColor, V);
    // Turning the flag on takes over the view's colour at once. Turning it off keeps the present
    // colour as the node's own, so nothing needs repainting.
    if (V && treeView_) {
        color_ = treeView_->GetViewColor();
        Invalidate(NodePartBit(npText));
    }
}

// Reading the font is enough to give the node one of its own and to switch ParentFont off. Test
// GetParentFont first if the node should go on following the view. The node owns the font it
// returns.
TPersistent* TZcTreeNode::GetFont()
{
    if (!font_ && treeView_) {
        font_.reset(treeView_->CreateNodeFont(nullptr));
        if (font_) SetFlag(nsParentFont, false);
    }
    return font_.get();
}

void TZcTreeNode::SetFont(TPersistent* F)
{
    if (!F || !treeView_) return;
    // The same object or an equal font changes nothing, so the text is not measured again.
    if (font_ && (font_.get() == F || treeView_->FontsEqual(font_.get(), F))) return;
    if (font_)
        font_->Assign(F);
    else
        font_.reset(treeView_->CreateNodeFont(F));
    if (!font_) return;
    SetFlag(nsParentFont, false);
    // A new font can change the height of the row, which moves the rows below it. That is why the
    // repaint covers the node and what follows.
    SetFlag(nsHeightCalculated, false);
    UpdateWidth();
    if (treeView_->lockCount_ == 0 && treeView_->HasWindow()) treeView_->InvalidateNodeBelow(this, true);
}

void TZcTreeNode::SetParentFont(bool V)
{
    if (V == GetParentFont()) return;
    if (V) {
        // Following the view means having no font object, so the node's own is released. Switching
        // the flag off creates a fresh one instead.
        font_.reset();
        SetFlag(nsParentFont, true);
    } else {
        if (!font_ && treeView_) font_.reset(treeView_->CreateNodeFont(nullptr));
        SetFlag(nsParentFont, false);
    }
    SetFlag(nsHeightCalculated, false);
    UpdateWidth();
    if (treeView_ && treeView_->lockCount_ == 0 && treeView_->HasWindow())
        treeView_->InvalidateNodeBelow(this, true);
}

void TZcTreeNode::SetFontColor(TColor Color)
{
    // GetFont creates the node's own font if needed, so that the colour is not set on a shared
    // one. The result is null when there is no font or it is not a TFont.
    auto* f = dynamic_cast<TFont*>(GetFont());
    if (!f || f->GetColor() == Color) return;
    f->SetColor(Color);
    Invalidate(NodePartBit(npText));
}

void TZcTreeNode::SetFontStyle(TFontStyles Style)
{
    auto* f = dynamic_cast<TFont*>(GetFont());
    if (!f || f->GetStyle() == Style) return;
    f->SetStyle(Style);
    // Unlike the colour, the style can change the text's size, so height and width are both
    // measured again.
    SetFlag(nsHeightCalculated, false);
    UpdateWidth();
    if (treeView_->lockCount_ == 0 && treeView_->HasWindow()) treeView_->InvalidateNodeBelow(this, true);
}

void TZcTreeNode::SetNodeType(TZcNodeType V)
{
    if (V == nodeType_) return;
    TZcTreeNode* list = internalParent_;
    // A node that stops being a radio button gives up its place as the checked one of its list.
    if (nodeType_ == ntRadioButton && list && list->checkedRadio_ == this) list->checkedRadio_ = nullptr;
    nodeType_ = V;
    if (V == ntRadioButton) {
        // Radio buttons have no grayed state. One that arrives checked takes over the list's
        // entry, and the button that held it is unchecked.
        if (state_ == cbGrayed) state_ = cbUnchecked;
        if (state_ == cbChecked && list) {
            TZcTreeNode* prev = list->checkedRadio_;
            list->checkedRadio_ = this;
            if (prev && prev != this) prev->SetState(cbUnchecked);
        }
    }
    Invalidate(NodePartsFrom(npCheckBox));
    UpdateWidth();
}

void TZcTreeNode::SetAllowGrayed(bool V)
{
    if (V == GetAllowGrayed()) return;
    SetFlag(nsAllowGrayed, V);
    // A node may not stay grayed once that state is disallowed, so it falls back to unchecked.
    if (!V && state_ == cbGrayed) SetState(cbUnchecked);
}

void TZcTreeNode::SetHasChildren(bool V)
{
    // A node with children always shows its button.
    if (V == GetHasChildren() || (!V && firstChild_)) return;
    SetFlag(nsHasChildren, V);
    Invalidate(NodePartBit(npButton));
}

void TZcTreeNode::SetExpanded(bool V)
{
    if (V)
        Expand(false);
    else
        Collapse(false);
}

void TZcTreeNode::SetCut(bool V)
{
    if (V == GetCut()) return;
    SetFlag(nsCut, V);
    Invalidate(NodePartBit(npImage));
}

// ---- check states ----------------------------------------------------------------------------

void TZcTreeNode::SwitchToNextState()
{
    if (nodeType_ == ntNone || GetReadOnly()) return;
    switch (state_) {
        case cbUnchecked: SetState(cbChecked); break;
        case cbGrayed: SetState(cbUnchecked); break;
        case cbChecked:
            // A checked radio button stays checked when clicked; it is released by checking
            // another in the same list.
            if (nodeType_ == ntRadioButton) return;
            // The cycle is unchecked, checked, grayed, unchecked if grayed is allowed and
            // auto-check is off. Otherwise grayed is skipped here, because auto-check uses it for
            // parents with mixed children.
            SetState(GetAllowGrayed() && !(treeView_ && treeView_->autoCheck_) ? cbGrayed : cbUnchecked);
            break;
    }
}

void TZcTreeNode::SetState(TCheckBoxState S)
{
    TZcTreeHost* h = treeView_;
    // One node: event, radio rule, flag, repaint, event.
    auto apply = [h](TZcTreeNode* n, TCheckBoxState s) -> bool {
        // The event is raised before the comparison, so it comes even when the state turns out to
        // be unchanged.
        if (h) h->OnStateChanging(h->SenderObject(), n, s);
        if (s == n->state_) return false;
        if (n->nodeType_ == ntRadioButton && s == cbGrayed) return false;
        TZcTreeNode* list = n->internalParent_;
        if (n->nodeType_ == ntRadioButton && list) {
            if (s == cbChecked) {
                TZcTreeNode* prev = list->checkedRadio_;
                // The entry is moved to n first. The nested call for the former button then no
                // longer finds itself in it and does not clear it.
                list->checkedRadio_ = n;
                if (prev && prev != n) prev->SetState(cbUnchecked);
            } else if (list->checkedRadio_ == n) {
                list->checkedRadio_ = nullptr;
            }
        }
        n->state_ = s;
        n->Invalidate(NodePartBit(npCheckBox));
        return true;
    };
    if (!apply(this, S)) return;
    // What is passed down is the state this node really ended up with.
    S = state_;
    if (h && h->autoCheck_) {
        // Both counters are zero only for the outermost change. Calls to SetState made during the
        // cascade, by the radio rule or by a handler, change their own node without starting
        // another cascade.
        if (h->checkUpCount_ == 0 && h->checkDownCount_ == 0 && firstChild_) {
            // Every descendant takes the state, the deepest first.
            ++h->checkDownCount_;
            try {
                TZcTreeModelOps::ForEachPostOrder(this, [&](TZcTreeNode* d) {
                    if (d != this && apply(d, S) && h) h->OnStateChanged(h->SenderObject(), d);
                });
            } catch (...) {
                --h->checkDownCount_;
                throw;
            }
            --h->checkDownCount_;
        }
        if (h->checkDownCount_ == 0 && h->checkUpCount_ == 0) {
            // The ancestors take the combined state of their check-box children, upward while
            // something changes.
            ++h->checkUpCount_;
            try {
                for (TZcTreeNode* p = parent_; p; p = p->parent_) {
                    TCheckBoxState st = cbUnchecked;
                    // The climb ends at the first ancestor that has no combined state to take or
                    // already has it; those above would not be affected through it.
                    if (!TZcTreeModelOps::CheckBoxChildrenState(p, st) || !apply(p, st)) break;
                    h->OnStateChanged(h->SenderObject(), p);
                }
            } catch (...) {
                --h->checkUpCount_;
                throw;
            }
            --h->checkUpCount_;
        }
    }
    // The node that was set reports last, when its descendants and ancestors already show their
    // new states.
    if (h) h->OnStateChanged(h->SenderObject(), this);
}

void TZcTreeNode::UpdateAutoCheck()
{
    TCheckBoxState st = cbUnchecked;
    if (TZcTreeModelOps::CheckBoxChildrenState(this, st)) SetState(st);
}

// ---- selection flags -------------------------------------------------------------------------

void TZcTreeNode::SetSelected(bool V)
{
    if (V == GetSelected() || !treeView_) return;
    TZcTreeHost* h = treeView_;
    // With sibling-only selection the selected nodes share one parent, so comparing with the first
    // of them is enough. A node from another list is refused.
    if (V && h->multiSelect_ && h->selectOnlySiblings_ && !h->selected_.empty() &&
        h->selected_.front()->parent_ != parent_)
        return;
    // In single selection, selecting also means focusing, which the host does with its permission
    // event and by deselecting the previous node.
    if (V && !h->multiSelect_ && h->focused_ != this) {
        h->SetSelected(this);
        return;
    }
    SetSelectedFlag(V);
}

// Keeps the nsSelected flag and the host's list in step, and is the place through which single
// nodes enter or leave that list. The focus is not touched.
void TZcTreeNode::SetSelectedFlag(bool V)
{
    if (V == GetSelected()) return;
    TZcTreeHost* h = treeView_;
    SetFlag(nsSelected, V);
    // The image needs repainting only if the node shows a different one when selected.
    if (imageIndex_ != selectedIndex_) Invalidate(NodePartBit(npImage));
    if (h->lockCount_ == 0 && h->HasWindow()) h->NodeSelectionChanged(this);
    if (V) {
        h->selected_.push_back(this);
    } else {
        for (size_t i = h->selected_.size(); i-- > 0;)
            if (h->selected_[i] == this) {
                h->selected_.erase(h->selected_.begin() + std::ptrdiff_t(i));
                break;
            }
    }
    h->DoSelectionChanged();
}

void TZcTreeNode::SetFocused(bool V)
{
    if (V == GetFocused() || !treeView_) return;
    TZcTreeHost* h = treeView_;
    if (V) {
        // Only the focus flag of the previous node is cleared; deselecting it is up to the caller.
        if (h->focused_ && h->focused_ != this) h->focused_->SetFlag(nsFocused, false);
        h->focused_ = this;
        SetFlag(nsFocused, true);
        // The ancestors must be open before the view can scroll to the row.
        EnsureExpanded();
        h->MakeVisibleVert(this);
    } else {
        SetFlag(nsFocused, false);
        if (h->focused_ == this) h->focused_ = nullptr;
    }
}

void TZcTreeNode::SetDropTarget(bool V)
{
    if (!treeView_) return;
    TZcTreeHost* h = treeView_;
    if (V) {
        if (h->dropTarget_ == this) return;
        // There is one drop target per host, so the previous one is released, which also repaints
        // it.
        if (h->dropTarget_) h->dropTarget_->SetDropTarget(false);
        SetFlag(nsDropTarget, true);
        h->dropTarget_ = this;
    } else {
        if (!GetDropTarget()) return;
        SetFlag(nsDropTarget, false);
        if (h->dropTarget_ == this) h->dropTarget_ = nullptr;
    }
    if (h->lockCount_ == 0 && h->HasWindow()) h->NodeSelectionChanged(this);
}

// ---- structure -------------------------------------------------------------------------------

TZcTreeNode* TZcTreeNode::GetItem(int32_t Index) const
{
    if (Index < 0 || Index >= count_) throw EListError("List index out of bounds (" + IntToStr(Index) + ")");
    TZcTreeNode* n;
    // The walk starts at the nearer end. With 10 children, index 7 is reached from the last child,
    // number 9, in two steps back.
    if (Index <= count_ / 2) {
        n = firstChild_;
        for (int32_t i = 0; i < Index; ++i) n = n->next_;
    } else {
        n = lastChild_;
        for (int32_t i = count_ - 1; i > Index; --i) n = n->prev_;
    }
    return n;
}

int32_t TZcTreeNode::GetLevel() const
{
    int32_t l = 0;
    for (const TZcTreeNode* p = parent_; p; p = p->parent_) ++l;
    return l;
}

int32_t TZcTreeNode::GetIndex() const
{
    int32_t i = 0;
    for (const TZcTreeNode* s = prev_; s; s = s->prev_) ++i;
    return i;
}

int32_t TZcTreeNode::IndexOf(const TZcTreeNode* Child) const
{
    int32_t i = 0;
    for (const TZcTreeNode* c = firstChild_; c; c = c->next_, ++i)
        if (c == Child) return i;
    return -1;
}

// Position in the order that lists each node before its children, counting hidden ones; -1 for the
// root. For A (B, C (D)), node D has no earlier sibling and adds 1 for its parent C, C adds 1 for
// B and 1 for A, which gives 3.
int32_t TZcTreeNode::GetAbsoluteIndex() const
{
    if (!treeView_ || this == treeView_->root_) return -1;
    const TZcTreeNodes* items = owner_;
    int32_t idx = 0;
    for (const TZcTreeNode* n = this; n;) {
        // The sum so far is the distance from n to this node, so a cached ancestor, or the node
        // itself, ends the climb early.
        if (items && n == items->cacheNode_) return idx + items->cacheIndex_;
        for (const TZcTreeNode* s = n->prev_; s; s = s->prev_) idx += s->itemCount_ + 1;
        if (!n->parent_) break;
        idx += 1;
        n = n->parent_;
    }
    return idx;
}

// Visible means that every ancestor is open, not that the row is scrolled into view. The root and
// unlinked nodes are not visible.
bool TZcTreeNode::GetIsVisible() const
{
    if (!internalParent_) return false;
    for (const TZcTreeNode* p = parent_; p; p = p->parent_)
        if (!p->Has(nsExpanded)) return false;
    return true;
}

// Works like GetAbsoluteIndex, but counts shown rows in place of nodes and gives -1 for a hidden
// node.
int32_t TZcTreeNode::GetVisibleIndex() const
{
    if (!GetIsVisible()) return -1;
    int32_t idx = 0;
    for (const TZcTreeNode* n = this; n;) {
        for (const TZcTreeNode* s = n->prev_; s; s = s->prev_) idx += TZcTreeModelOps::RowsOf(s);
        if (!n->parent_) break;
        idx += 1;
        n = n->parent_;
    }
    return idx;
}

// A node is not its own parent here, and the hidden root is not found either, because the climb
// ends at the top level.
bool TZcTreeNode::HasAsParent(const TZcTreeNode* Node) const
{
    if (!Node) return false;
    for (const TZcTreeNode* p = parent_; p; p = p->parent_)
        if (p == Node) return true;
    return false;
}

TZcTreeNode* TZcTreeNode::GetNext() const
{
    // Follows the order of the tree whether branches are open or not: first child, else the
    // nearest next sibling of this node or an ancestor.
    if (firstChild_) return firstChild_;
    for (const TZcTreeNode* n = this; n; n = n->parent_)
        if (n->next_) return n->next_;
    return nullptr;
}

TZcTreeNode* TZcTreeNode::GetPrev() const
{
    if (prev_) {
        // The node just before this one is the deepest last descendant of the previous sibling.
        TZcTreeNode* n = prev_;
        while (n->lastChild_) n = n->lastChild_;
        return n;
    }
    return parent_;
}

bool TZcTreeNode::TextOverlapsVert(const TRect& R)
{
    if (!treeView_) return false;
    const TRect t = treeView_->DisplayRect(this, true);
    // A node that is not placed has an empty rectangle and does not overlap. Touching edges do not
    // count either: text from 0 to 20 misses a rectangle that starts at 20.
    return t.Bottom > t.Top && t.Top < R.Bottom && t.Bottom > R.Top;
}

TZcTreeNode* TZcTreeNode::GetNextVisibleRect(const TRect& R)
{
    if (!treeView_) return nullptr;
    for (TZcTreeNode* n = GetNextVisibleExternal(); n; n = n->GetNextVisibleExternal()) {
        const TRect t = treeView_->DisplayRect(n, true);
        if (t.Bottom <= t.Top) continue;  // not placed (above the top item)
        // Rows run downward, so once one starts below the rectangle no later one can meet it. This
        // node itself is not tested, only those after it.
        if (t.Top >= R.Bottom) return nullptr;
        if (t.Bottom > R.Top) return n;
    }
    return nullptr;
}

TZcTreeNode* TZcTreeNode::GetNextVisibleExternal() const
{
    // Does not ask whether this node is itself shown; GetNextVisible adds that test. A closed
    // node's children are skipped.
    if (Has(nsExpanded) && firstChild_) return firstChild_;
    for (const TZcTreeNode* n = this; n; n = n->parent_)
        if (n->next_) return n->next_;
    return nullptr;
}

TZcTreeNode* TZcTreeNode::GetPrevVisibleExternal() const
{
    if (prev_) {
        TZcTreeNode* n = prev_;
        while (n->Has(nsExpanded) && n->lastChild_) n = n->lastChild_;
        return n;
    }
    return parent_;
}

TZcTreeNode* TZcTreeNode::GetNextVisible() const
{
    return GetIsVisible() ? GetNextVisibleExternal() : nullptr;
}
TZcTreeNode* TZcTreeNode::GetPrevVisible() const
{
    return GetIsVisible() ? GetPrevVisibleExternal() : nullptr;
}

// ---- assignment ------------------------------------------------------------------------------

void TZcTreeNode::Assign(TPersistent* Source)
{
    auto* s = dynamic_cast<TZcTreeNode*>(Source);
    if (!s) {
        TPersistent::Assign(Source);
        return;
    }
    SetChecked(s->GetChecked());
    // The order matters: the grayed permission and node type are set before the state, because
    // both setters can alter a state that does not suit them.
    SetData(s->data_);
    SetAllowGrayed(s->GetAllowGrayed());
    SetParentColor(s->GetParentColor());
    if (!s->GetParentColor()) SetColor(s->color_);
    SetExpanded(s->GetExpanded());
    // For a source with children, the flag follows from the children that are copied, so it is
    // taken over only from one that merely claims to have some.
    if (!s->firstChild_) SetHasChildren(s->GetHasChildren());
    SetImageIndex(s->imageIndex_);
    SetNodeType(s->nodeType_);
    SetOverlayIndex(s->overlayIndex_);
    SetParentFont(s->GetParentFont());
    SetReadOnly(s->GetReadOnly());
    SetSelectedIndex(s->selectedIndex_);
    SetState(s->state_);
    SetStateIndex(s->stateIndex_);
    SetText(s->text_);
    // Set last, after SetParentFont, so that the copied font replaces the fresh one created when
    // the flag was switched off.
    if (!s->GetParentFont() && s->font_) SetFont(s->font_.get());
}

// ---- the collection --------------------------------------------------------------------------

TZcTreeNodes::TZcTreeNodes(TZcTreeHost* Owner) : treeView_(Owner) {}

// Returns null only for an empty tree. If nothing overlaps the draw rectangle, the top item is
// returned, or the first node when there is no top item.
TZcTreeNode* TZcTreeNodes::GetFirstVisibleInTreeView()
{
    TZcTreeNode* first = GetFirstNode();
    if (!first) return nullptr;
    TZcTreeNode* top = treeView_->GetTopItem();
    if (top && !top->GetIsVisible()) {
        // Nothing can be measured from a top item that a collapse hid: its nearest shown
        // ancestor stands at the top.
        while (top && !top->GetIsVisible()) top = top->GetParent();
        return top ? top : first;
    }
    const TRect dr = treeView_->GetDrawRect();
    if (first->TextOverlapsVert(dr)) return first;
    // The nodes before the top item lie above the draw rectangle: the search starts there.
    if (!top) return first;
    if (top->TextOverlapsVert(dr)) return top;
    TZcTreeNode* n = top->GetNextVisibleRect(dr);
    return n ? n : top;
}

TZcTreeNode* TZcTreeNodes::GetFirstVisibleRect(const TRect& R)
{
    TZcTreeNode* top = treeView_->GetTopItem();
    if (!top) return nullptr;
    // The search begins at the top item, so rows above it are not considered.
    return top->TextOverlapsVert(R) ? top : top->GetNextVisibleRect(R);
}

void TZcTreeNodes::GetHitTest(int X, int Y, TZcHitInfo& HitInfo) { treeView_->GetHitTest(X, Y, HitInfo); }

// Has to be called before a change to the structure. The cached node could otherwise be freed or
// its index shifted, and GetItem and GetAbsoluteIndex rely on the pair.
void TZcTreeNodes::ClearCache()
{
    cacheNode_ = nullptr;
    cacheIndex_ = 0;
    if (treeView_) treeView_->topIndexValid_ = false;
}

bool TZcTreeNodes::Locked() const { return treeView_->lockCount_ > 0; }

void TZcTreeNodes::BeginUpdate() { ++treeView_->lockCount_; }

void TZcTreeNodes::EndUpdate()
{
    TZcTreeHost* h = treeView_;
    // An EndUpdate without a matching BeginUpdate is ignored, and nested pairs do their work only
    // when the outermost one closes.
    if (h->lockCount_ <= 0) return;
    if (--h->lockCount_ > 0) return;
    if (h->destroying_) return;
    // Sorting comes before the redraw and the measuring, so both work with the final order.
    if (h->IsSorted()) h->CustomSort(nullptr, 0);
    h->EndUpdateRedraw();
    h->RecalcAll();
    if (h->HasWindow()) h->recalcPending_ = false;
    // The remembered selection counts only if nothing has received the focus in the meantime. Each
    // pending field is cleared before the call, because a handler may start another update.
    if (!h->focused_ && h->pendingSelection_) {
        TZcTreeNode* p = h->pendingSelection_;
        h->pendingSelection_ = nullptr;
        h->SetSelected(p);
    }
    h->pendingSelection_ = nullptr;
    if (TZcTreeNode* v = h->pendingVisible_) {
        h->pendingVisible_ = nullptr;
        h->MakeVisible(v);
    }
}

int32_t TZcTreeNodes::GetCount() const { return treeView_->root_->itemCount_; }
TZcTreeNode* TZcTreeNodes::GetFirstNode() const { return treeView_->root_->firstChild_; }
int32_t TZcTreeNodes::GetVisibleCount() const { return treeView_->root_->expandedCount_; }

TZcTreeNode* TZcTreeNodes::GetLastNode() const
{
    TZcTreeNode* n = treeView_->root_->lastChild_;
    if (n)
        while (n->lastChild_) n = n->lastChild_;
    return n;
}

TZcTreeNode* TZcTreeNodes::GetLastVisibleNode() const
{
    TZcTreeNode* n = treeView_->root_->lastChild_;
    if (n)
        while (n->Has(nsExpanded) && n->lastChild_) n = n->lastChild_;
    return n;
}

namespace {
[[noreturn]] void indexError(int32_t Index)
{
    throw EInvalidOperation("Index out of bounds (" + IntToStr(Index) + ")");
}
}  // namespace

TZcTreeNode* TZcTreeNodes::GetItem(int32_t Index)
{
    if (Index < 0 || Index >= GetCount()) indexError(Index);
    TZcTreeNode* found = nullptr;
    // Serves loops that go through the indexes one by one: a neighbour of the last result is a
    // single step away instead of a new search from the top.
    if (cacheNode_ && Index >= cacheIndex_ - 1 && Index <= cacheIndex_ + 1) {
        found = Index == cacheIndex_  ? cacheNode_
                : Index < cacheIndex_ ? cacheNode_->GetPrev()
                                      : cacheNode_->GetNext();
    } else {
        TZcTreeNode* n = treeView_->root_->firstChild_;
        int32_t i = 0;
        while (n) {
            if (i == Index) {
                found = n;
                break;
            }
            // Whole branches are skipped by their counts. For A (B, C), D and index 3, A covers 0
            // to 2, so the walk jumps to D. For index 2 it enters A with i = 1, passes B and finds
            // C.
            if (Index < i + n->itemCount_ + 1) {
                n = n->firstChild_;
                ++i;
            } else {
                i += n->itemCount_ + 1;
                n = n->next_;
            }
        }
    }
    if (!found) indexError(Index);
    cacheNode_ = found;
    cacheIndex_ = Index;
    return found;
}

TZcTreeNode* TZcTreeNodes::GetVisibleItem(int32_t Index) const
{
    if (Index < 0 || Index >= GetVisibleCount()) indexError(Index);
    const TZcTreeHost* h = treeView_;
    // From the top item when its index is known and the target lies near it.
    if (h->topItem_ && h->topIndexValid_ && Index >= h->topIndex_ && Index - h->topIndex_ < 64) {
        TZcTreeNode* n = h->topItem_;
        // If this walk runs out of nodes, the search from the root below is used instead.
        for (int32_t i = h->topIndex_; n && i < Index; ++i) n = n->GetNextVisibleExternal();
        if (n) return n;
    }
    TZcTreeNode* n = h->root_->firstChild_;
    int32_t i = 0;
    while (n) {
        if (i == Index) return n;
        // The same descent as in GetItem, but measured in shown rows, so closed branches count as
        // one.
        int32_t rows = TZcTreeModelOps::RowsOf(n);
        if (Index < i + rows) {
            n = n->firstChild_;
            ++i;
        } else {
            i += rows;
            n = n->next_;
        }
    }
    indexError(Index);
}

TZcTreeNode* TZcTreeNodes::AddFirst(TZcTreeNode* Node, const std::string& S)
{
    // For a top-level node the list is the hidden root, which InternalAdd treats like null, so
    // both lead to the top level.
    TZcTreeNode* list = Node ? Node->internalParent_ : nullptr;
    return AddChildFirst(list, S);
}

TZcTreeNode* TZcTreeNodes::AddObject(TZcTreeNode* Node, const std::string& S, void* P)
{
    TZcTreeNode* n = Add(Node, S);
    // The data is set once the node is in the tree, so a view sorted by data moves it to its
    // proper place.
    n->SetData(P);
    return n;
}

TZcTreeNode* TZcTreeNodes::AddObjectFirst(TZcTreeNode* Node, const std::string& S, void* P)
{
    TZcTreeNode* n = AddFirst(Node, S);
    n->SetData(P);
    return n;
}

TZcTreeNode* TZcTreeNodes::InternalAdd(TZcTreeNode* Node, const std::string& S, TNodeAttachMode Mode,
                                       void* Data)
{
    TZcTreeHost* h = treeView_;
    if (h->destroying_) throw EInvalidOperation("Invalid operation");
    if (Node == h->root_) Node = nullptr;
    if (Node && (Node->treeView_ != h || Node->GetDeleting())) throw EInvalidOperation("Invalid Node");
    ClearCache();
    h->EraseSelectFrame();
    // The class chosen by the OnCreateNode handler applies to this one node. The default is put
    // back on both paths, failure included.
    TZcTreeNodeClass saved = h->defaultNodeClass_;
    TZcTreeNode* n = nullptr;
    try {
        if (h->OnCreateNode) {
            bool child = Mode == naAddChild || Mode == naAddChildFirst;
            // The level the node is going to have: below a node of level 1 it is 2, beside it 1,
            // and without a reference node 0.
            int32_t level = Node ? Node->GetLevel() + (child ? 1 : 0) : 0;
            TZcTreeNodeClass c = h->defaultNodeClass_;
            h->OnCreateNode(h->SenderObject(), level, c);
            if (c && FindTreeNodeCreator(c)) h->defaultNodeClass_ = c;
        }
        n = h->CreateNode();
    } catch (...) {
        h->defaultNodeClass_ = saved;
        throw;
    }
    h->defaultNodeClass_ = saved;
    TZcTreeModelOps::Attach(h, n, Node, Mode);
    // Text and data are stored directly, without sorting or repainting. DoAfterInsert does both
    // once and then raises its event with the node complete.
    n->SetTextInternal(S);
    n->data_ = Data;
    h->DoAfterInsert(n);
    return n;
}

void TZcTreeNodes::Delete(TZcTreeNode* Node)
{
    if (Node) Node->Delete();
}

void TZcTreeNodes::Clear()
{
    TZcTreeHost* h = treeView_;
    BeginUpdate();
    std::exception_ptr first;
    try {
        // Dropping the selection first means that the focused node does not have to be replaced by
        // a neighbour again and again while the tree empties.
        h->SetSelected(nullptr);
    } catch (...) {
        first = std::current_exception();
    }
    while (TZcTreeNode* n = h->root_->firstChild_) {
        try {
            n->Delete();
        } catch (...) {
            if (!first) first = std::current_exception();
        }
    }
    // The node that held the greatest width is gone, so the record is reset to the root itself and
    // no pointer to a freed node remains.
    h->root_->WidestNode = h->root_;
    h->root_->WidestWidth = 0;
    EndUpdate();
    if (first) std::rethrow_exception(first);
}

void TZcTreeNodes::Assign(TPersistent* Source)
{
    auto* src = dynamic_cast<TZcTreeNodes*>(Source);
    if (!src) {
        TPersistent::Assign(Source);
        return;
    }
    // Assigning a collection to itself would otherwise clear the source before it is copied.
    if (src == this) return;
    TZcTreeHost* h = treeView_;
    BeginUpdate();
    TZcTreeNodeClass saved = h->defaultNodeClass_;
    try {
        Clear();
        // Pre-order over the source: each node is added under the copy of its parent, its
        // children are copied, and then its properties assigned (so that Expanded finds them).
        struct Entry {
            TZcTreeNode* src;
            TZcTreeNode* dst;
        };
        std::vector<Entry> open;  // nodes whose children are being copied
        TZcTreeNode* s = src->GetFirstNode();
        TZcTreeNode* parentCopy = nullptr;
        while (s) {
            // Each copy gets the class of its source node; CreateNode falls back to the base class
            // if that one has no creator.
            h->defaultNodeClass_ = s->ClassType();
            TZcTreeNode* d = AddChild(parentCopy, "");
            // Lets the source's host supply children on demand before they are looked at.
            src->treeView_->DoExpandNode(s);
            if (s->firstChild_) {
                open.push_back({s, d});
                parentCopy = d;
                s = s->firstChild_;
                continue;
            }
            d->Assign(s);
            // Climb: finish every parent whose last child this was.
            while (!s->next_ && !open.empty()) {
                // For A (B, C), D: after C the copy of A is finished, s returns to A and
                // parentCopy to the top level, and the step to the next sibling then reaches D.
                Entry e = open.back();
                open.pop_back();
                e.dst->Assign(e.src);
                s = e.src;
                parentCopy = open.empty() ? nullptr : open.back().dst;
            }
            s = s->next_;
        }
    } catch (...) {
        // A failure keeps the nodes copied so far, but the default class and the update lock are
        // restored before the exception goes on.
        h->defaultNodeClass_ = saved;
        EndUpdate();
        throw;
    }
    h->defaultNodeClass_ = saved;
    EndUpdate();
}
