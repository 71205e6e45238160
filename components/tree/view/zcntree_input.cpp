// Input of the tree view: hit testing, the window messages, keys and quick search, mouse
// clicks with Ctrl and Shift selection, the rubber band, right-click highlighting, hot
// tracking and the tooltip that shows a clipped node text.
#include "components/tree/view/zcntree_view.h"

#include "platform/visual/extctrls.h"
#include "platform/visual/forms.h"
#include "platform/visual/scrollbars.h"

#include <QWidget>

#include <algorithm>
#include <cstdlib>
#include <unordered_set>

namespace {

// Timer ids for startTimer and stopTimer. Id 2 repeats the scrolling while the cursor stays
// outside the view or near its edge; id 4 belongs to the delayed node edit and is stopped by
// events that must not lead to an editor.
constexpr int kTimerScroll = 2, kTimerEdit = 4;

// The limit is inclusive on both axes, so (10,10) and (15,5) are still close. INT_MAX in X marks
// "no point" and is tested first, because subtracting from it could overflow.
bool within5(TPoint a, TPoint b)
{
    if (a.X == INT_MAX || b.X == INT_MAX) return false;
    return std::abs(a.X - b.X) <= 5 && std::abs(a.Y - b.Y) <= 5;
}

// Touches ASCII letters and passes other bytes through, so multi-byte UTF-8 sequences stay intact.
// Accented letters therefore match only in their own case.
char asciiUpper(char c) { return (c >= 'a' && c <= 'z') ? char(c - 32) : c; }

// Compares byte by byte. An empty prefix matches any text, and a text shorter than the prefix
// fails before the loop could read past its end.
bool startsWithNoCase(const std::string& text, const std::string& prefix)
{
    if (text.size() < prefix.size()) return false;
    for (size_t i = 0; i < prefix.size(); ++i)
        if (asciiUpper(text[i]) != asciiUpper(prefix[i])) return false;
    return true;
}

// Encodes one code point in one to four bytes, the lead byte carrying the high bits and each later
// byte six more. U+00E9 becomes C3 A9: 0xE9 >> 6 is 3, and 0xE9 & 0x3F is 0x29.
std::string utf8Of(char32_t c)
{
    std::string s;
    if (c < 0x80) {
        s += char(c);
    } else if (c < 0x800) {
        s += char(0xC0 | (c >> 6));
        s += char(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        s += char(0xE0 | (c >> 12));
        s += char(0x80 | ((c >> 6) & 0x3F));
        s += char(0x80 | (c & 0x3F));
    } else {
        s += char(0xF0 | (c >> 18));
        s += char(0x80 | ((c >> 12) & 0x3F));
        s += char(0x80 | ((c >> 6) & 0x3F));
        s += char(0x80 | (c & 0x3F));
    }
    return s;
}

}  // namespace

// ---- hit testing -----------------------------------------------------------------------------

void TZcCustomTreeView::GetHitTest(int X, int Y, TZcHitInfo& HitInfo)
{
    // Outside bits are settled first and may combine, such as above and to the left; the node
    // stays null then. A point inside is matched to a row and then to a part of that row.
    HitInfo = TZcHitInfo();
    TRect hr = GetHitTestRect();
    TZcHitTests h = 0;
    if (Y < hr.Top) h |= HitBit(dhtAbove);
    if (Y >= hr.Bottom) h |= HitBit(dhtBelow);
    if (X < hr.Left) h |= HitBit(dhtToLeft);
    if (X > hr.Right) h |= HitBit(dhtToRight);
    if (h) {
        HitInfo.HitTests = h;
        return;
    }
    // While the tree is being destroyed the nodes are not walked, and the result has no bits at
    // all, not even dhtNowhere.
    if (destroying_) return;
    TRect dr = GetDrawRect();
    int y = dr.Top;
    // The walk starts at the top row shown, so its cost depends on the rows on screen and not on
    // the size of the tree.
    for (TZcTreeNode* n = topItem_; n && y <= Y; n = n->GetNextVisibleExternal()) {
        const int rh = NodeRowHeight(n);
        // The lower edge is exclusive: with 20-pixel rows starting at 0, Y = 20 belongs to the
        // second row.
        if (Y < y + rh) {
            TNodeRects r;
            GetNodeDispInfoByPos(n, {NodePositionX(n), y}, r);
            TZcHitTests res = 0;
            const TPoint pt{X, Y};
            // The first part that contains the point wins. If none does, Node is still set but the
            // bits stay empty, so callers must test the bits as well as the node.
            if (PtInRect(dr, pt))
                for (int p = npLines; p <= npText; ++p) {
                    if (!PtInRect(r[size_t(p)], pt)) continue;
                    switch (p) {
                        case npLines: res = HitBit(dhtOnIndent); break;
                        // A node without children has no working button, so its button cell counts
                        // as indent.
                        case npButton: res = HitBit(n->GetHasChildren() ? dhtOnButton : dhtOnIndent); break;
                        case npCheckBox: {
                            const TSize g = CheckGlyphSize();
                            const TRect& cr = r[npCheckBox];
                            // Centres the glyph in its cell, because a click beside the glyph must
                            // not toggle the box. A 13-pixel glyph in a cell 20 wide starts at (20
                            // - 12) / 2 = 4 and ends at 4 + 12 = 16.
                            TRect gr = Rect(cr.Left + (cr.Width() - (g.cx - 1)) / 2,
                                            cr.Top + (cr.Height() - (g.cy - 1)) / 2, 0, 0);
                            gr.Right = gr.Left + g.cx - 1;
                            gr.Bottom = gr.Top + g.cy - 1;
                            res = PtInRect(gr, pt) ? HitBit(dhtOnCheckBox) : 0;
                            break;
                        }
                        case npStateImage: res = HitBit(dhtOnStateIcon); break;
                        case npImage: res = HitBit(dhtOnIcon); break;
                        default: res = HitBit(dhtOnLabel); break;
                    }
                    break;
                }
            // dhtOnItem is the common bit for the parts that select a node. Lines, button and
            // check box do not get it, which is why a press there takes another branch in
            // leftButtonDown.
            if (res & (HitBit(dhtOnItem) | HitBit(dhtOnStateIcon) | HitBit(dhtOnIcon) | HitBit(dhtOnLabel) |
                       HitBit(dhtOnRight)))
                res |= HitBit(dhtOnItem);
            HitInfo.HitTests = res;
            HitInfo.Node = n;
            return;
        }
        y += rh;
    }
    // Reached when the point lies inside the view but below the last row.
    HitInfo.HitTests = HitBit(dhtNowhere);
}

THitTests TZcCustomTreeView::GetHitTestInfoAt(int X, int Y)
{
    // clang-format off
    static const struct { TZcHitTestItem from; THitTest to; } map[] = {
        {dhtAbove, htAbove}, {dhtBelow, htBelow}, {dhtNowhere, htNowhere}, {dhtOnItem, htOnItem},
        {dhtOnButton, htOnButton}, {dhtOnIcon, htOnIcon}, {dhtOnIndent, htOnIndent},
        {dhtOnLabel, htOnLabel}, {dhtOnRight, htOnRight}, {dhtOnStateIcon, htOnStateIcon},
        {dhtToLeft, htToLeft}, {dhtToRight, htToRight}};
    // clang-format on
    TZcHitInfo h = GetHitTestAt(X, Y);
    // Rebuilds the set with the bit positions of THitTest. The table has no entry for
    // dhtOnCheckBox, so a hit on a check box yields an empty set here.
    THitTests res = 0;
    for (const auto& m : map)
        if (h.HitTests & HitBit(m.from)) res |= THitTests(1u << m.to);
    return res;
}

TZcTreeNode* TZcCustomTreeView::GetNodeAt(int X, int Y)
{
    // Stricter than the Node field of the hit info: the point must be on a selectable part, and a
    // row hit on its indent, button or check box gives null.
    TZcHitInfo h = GetHitTestAt(X, Y);
    TRect dr = GetDrawRect();
    return (h.HitTests & HitBit(dhtOnItem)) && X >= dr.Left && X < dr.Right ? h.Node : nullptr;
}

TPoint TZcCustomTreeView::GetTreeCursorPos() { return ScreenToClient(GetCursorPos()); }

// ---- the window messages ---------------------------------------------------------------------

void TZcCustomTreeView::WndProc(TMessage& M)
{
    // Cases that return without the base handler consume the message. Where the base is called,
    // its place before or after the tree's own step matters.
    switch (M.Msg) {
        // Reports the background as erased, so the system does not fill it before painting, which
        // would flicker.
        case WM_ERASEBKGND: M.Result = 1; return;
        case WM_GETDLGCODE:
            TCustomControl::WndProc(M);
            // Added to the base answer and not put in its place. Without these flags a dialog
            // would take the arrow keys for moving between controls.
            M.Result |= DLGC_WANTARROWS | DLGC_WANTCHARS;
            return;
        case WM_TIMER: OnTimer(int(M.WParam)); return;
        case WM_SIZE:
            TCustomControl::WndProc(M);
            if (rowSelect_) InvalidateSelected();
            // With word wrap the new width can change row heights, so the layout is redone instead
            // of just the scroll range.
            if (IsWordWrap())
                WordWrapTree();
            else
                UpdateScroll(true, true);
            return;
        case WM_VSCROLL:
            vscroll(int(M.WParam & 0xFFFF));
            M.Result = 1;
            return;
        case WM_HSCROLL:
            hscroll(int(M.WParam & 0xFFFF));
            M.Result = 1;
            return;
        case WM_MOUSEWHEEL:
            // The wheel distance is the signed high word; the int16_t cast turns 0xFF88 into -120
            // instead of 65416.
            wheel(int(int16_t(uint16_t((M.WParam >> 16) & 0xFFFF))));
            M.Result = 1;
            return;
        case WM_LBUTTONDOWN: leftButtonDown(M, false); return;
        case WM_LBUTTONDBLCLK: leftButtonDown(M, true); return;
        case WM_LBUTTONUP: {
            const TControlStyle saved = ControlStyle;
            // The style bit is off while the base handler runs, so the release of the capture is
            // left to the code below, after the mouse-up handlers are done.
            ControlStyle &= ~csCaptureMouse;
            // The copy of the shared flag outlives the control. A handler may delete the tree, and
            // then no member may be touched after the call.
            std::shared_ptr<bool> alive = alive_;
            TCustomControl::WndProc(M);
            if (!*alive) return;
            ControlStyle = saved;
            if (GetMouseCapture()) SetMouseCapture(false);
            return;
        }
        case WM_RBUTTONDOWN: rightButtonDown(M); return;
        case WM_RBUTTONUP:
            // A drag with the right button ends with that button (the layer ends left-button
            // drags itself).
            if (Dragging()) {
                EndDrag(true);
                return;
            }
            // The hot row is reported for redrawing and then forgotten, so the next UpdateHotTrack
            // treats the row under the cursor as new.
            if (hotNode_) {
                NodeSelectionChanged(hotNode_);
                hotNode_ = nullptr;
            }
            TCustomControl::WndProc(M);
            return;
        case WM_KEYDOWN:
        case WM_CHAR:
            // During a rubber band selection keys are swallowed, since moving the selection would
            // fight with the band. Escape passes in both its forms, as key and as character 27,
            // and ends the band through KeyDown.
            if (selecting_ && !(M.Msg == WM_KEYDOWN && M.WParam == VK_ESCAPE) &&
                !(M.Msg == WM_CHAR && M.WParam == 27))
                return;
            TCustomControl::WndProc(M);
            return;
        case WM_SETFOCUS:
            TCustomControl::WndProc(M);
            UpdateSelected();
            InvalidateSelected();
            return;
        case WM_KILLFOCUS:
            TCustomControl::WndProc(M);
            // A band or a drag cannot outlive the focus, and a pending delayed edit must not open
            // an editor in a tree that has lost it.
            DoCancelMode();
            stopTimer(kTimerEdit);
            InvalidateSelected();
            return;
        case WM_CANCELMODE:
        case WM_CAPTURECHANGED:
            DoCancelMode();
            TCustomControl::WndProc(M);
            return;
        case CM_MOUSELEAVE:
            TCustomControl::WndProc(M);
            // The cursor is now outside, so this finds no node and clears the hot row that would
            // otherwise stay marked.
            UpdateHotTrack();
            return;
        case CM_VISIBLECHANGED:
            // A hidden tree leaves no tip on the screen; shown again, it gets its tip window back.
            TCustomControl::WndProc(M);
            if (M.WParam == 0)
                destroyToolTips();
            else if (toolTips_)
                createToolTips();
            return;
        case CM_COLORCHANGED:
            TCustomControl::WndProc(M);
            OnColorChanged();
            return;
        case CM_FONTCHANGED:
            TCustomControl::WndProc(M);
            OnFontChanged();
            return;
        case DM_HIDEEDITOR: hideEditor(); return;
        // The argument is the cancel flag: true drops the typed text, while the save and
        // focus-loss messages pass false.
        case DM_CANCELCHANGES: EndEditNode(true); return;
        case DM_SAVECHANGES: EndEditNode(false); return;
        case DM_KILLFOCUS:
            InvalidateSelected();
            // Marks that the edit ends because the editor lost the focus. It is reset on both
            // paths, since an exception from EndEditNode would otherwise leave it set for later
            // edits.
            inKillFocus_ = true;
            try {
                EndEditNode(false);
            } catch (...) {
                inKillFocus_ = false;
                throw;
            }
            inKillFocus_ = false;
            return;
        default: TCustomControl::WndProc(M); return;
    }
}

void TZcCustomTreeView::DoCancelMode()
{
    // The two states are tested separately, so this can be called with neither active, as on each
    // loss of focus.
    if (selecting_) mouseSelectCancel();
    if (Dragging()) ProcessCancelDrag();
}

void TZcCustomTreeView::OnEscapeKey() { mouseSelectCancel(); }

// ---- mouse -----------------------------------------------------------------------------------

void TZcCustomTreeView::leftButtonDown(TMessage& M, bool Double)
{
    const int x = LoWordSigned(M.LParam), y = HiWordSigned(M.LParam);
    const bool ctrl = M.WParam & MK_CONTROL, shift = M.WParam & MK_SHIFT;
    std::shared_ptr<bool> alive = alive_;
    // An automatic drag starts only after the mouse moved: the press itself selects.
    const TDragMode savedMode = DragMode;
    DragMode = dmManual;
    if (Double) {
        TZcHitInfo h = GetHitTestAt(x, y);
        TCustomControl::WndProc(M);
        DragMode = savedMode;
        if (!*alive) return;
        EndEditing();
        // Keeps the button release that follows the double click from starting an edit.
        noClickEdit_ = true;
        if (h.Node && (h.HitTests & HitBit(dhtOnItem))) {
            if (h.Node->GetExpanded())
                h.Node->Collapse(false);
            else
                h.Node->Expand(false);
            return;
        }
        if (h.Node && (h.HitTests & HitBit(dhtOnIndent))) {
            // A double click on the lines collapses the ancestor whose column was hit, walking
            // from the node leftwards. With the node at 60 and indents of 20, the parent owns 40
            // to 59 and the grandparent 20 to 39, so x = 30 collapses the grandparent.
            int right = NodePositionX(h.Node);
            for (TZcTreeNode* a = h.Node->GetParent(); a; a = a->GetParent()) {
                const int w = NodeIndent(a);
                if (x >= right - w && x < right) {
                    a->Collapse(false);
                    break;
                }
                right -= w;
            }
            return;
        }
        // A double click on a button, a check box or empty space goes on as a second single press,
        // so quick clicking toggles a box each time. The base handler has already run and is
        // skipped below.
        M.Msg = WM_LBUTTONDOWN;
    }
    EndEditing();
    // Read before SetFocus: a click that merely brings the focus to the tree must not start an
    // edit on release.
    noClickEdit_ = noClickEdit_ || !Focused();
    if (Dragging()) ProcessCancelDrag();
    if (CanFocus() && !Focused()) SetFocus();
    if (!Double) {
        TCustomControl::WndProc(M);
        DragMode = savedMode;
        if (!*alive) return;
    } else {
        DragMode = savedMode;
    }
    UnHighlightNode();
    // Saved before the selection changes below. MouseUp compares with it, so a first click on a
    // node selects it and a later one edits it.
    clickEditNode_ = focused_;
    // Tested after the handlers and the focus change, so the hit fits the tree as they left it.
    TZcHitInfo h = GetHitTestAt(x, y);
    TZcTreeNode* n = h.Node;
    if (n && (h.HitTests & HitBit(dhtOnItem))) {
        if (autoExpand_) {
            TZcTreeNode* sel = GetSelected();
            // Closes the branch left behind, but not when the selected node is an ancestor of the
            // clicked one, since that would hide the clicked node.
            if (sel && sel != n && !n->HasAsParent(sel)) sel->Collapse(false);
            if (n->GetExpanded())
                n->Collapse(false);
            else
                n->Expand(false);
        }
        if (multiSelect_) {
            if (ctrl && !shift) {
                // The lock groups the changes into one selection notification. It must be released
                // on the exception path too, or notifications would stay blocked.
                LockSelectionChanged();
                try {
                    // Ctrl toggles the node with one exception: a node that is focused and the
                    // sole selected one stays selected.
                    if (n->GetSelected() && n != focused_)
                        n->SetSelected(false);
                    else if (n->GetSelected() && n == focused_ && selected_.size() > 1)
                        n->SetSelected(false);
                    else {
                        n->SetFocused(true);
                        n->SetSelected(true);
                    }
                } catch (...) {
                    UnlockSelectionChanged();
                    throw;
                }
                UnlockSelectionChanged();
            } else if (shift) {
                LockSelectionChanged();
                try {
                    // The anchor is kept across Shift clicks. With the focus on row 3, a Shift
                    // click on row 6 covers 3 to 6, and a following one on row 1 covers 1 to 3.
                    if (!shiftAnchor_) shiftAnchor_ = focused_;
                    DeselectPrevious(shiftAnchor_);
                    ProcessShiftSelect(n);
                } catch (...) {
                    UnlockSelectionChanged();
                    throw;
                }
                UnlockSelectionChanged();
            } else if (allowMultiDrag_ && n->GetSelected()) {
                // Pressing a node that is already selected moves just the focus, so the group
                // stays together and can be dragged.
                n->SetFocused(true);
            } else {
                // A plain click forgets the anchor, and the next Shift selection starts from the
                // node focused here.
                shiftAnchor_ = nullptr;
                SetSelected(n);
                DeselectPrevious(n);
            }
        } else {
            SetSelected(n);
        }
    } else if (n && (h.HitTests & HitBit(dhtOnButton))) {
        if (n->GetExpanded())
            n->Collapse(false);
        else
            n->Expand(false);
    } else if (n && (h.HitTests & HitBit(dhtOnCheckBox))) {
        // The hit may fall in the check cell of another node type, so the type is tested before
        // the state changes.
        if (n->GetNodeType() == ntCheckBox || n->GetNodeType() == ntRadioButton) {
            n->SwitchToNextState();
            DoCheckClick(n);
        }
    } else if (!(h.HitTests & HitBit(dhtAbove)) && multiSelect_) {
        // A press off the items, on the indent included, starts the band. A press above the rows
        // does not.
        mouseSelectBegin(x, y);
    }
    // These three fields carry the press over to MouseMove, which may turn it into a drag, and to
    // MouseUp, which may turn it into an edit.
    mouseDownPoint_ = {x, y};
    mouseDownNode_ = h.Node && (h.HitTests & HitBit(dhtOnItem)) ? h.Node : nullptr;
    mouseDownPending_ = (dragButtons_ & DragButtonBit(mbLeft)) != 0;
}

void TZcCustomTreeView::rightButtonDown(TMessage& M)
{
    const int x = LoWordSigned(M.LParam), y = HiWordSigned(M.LParam);
    stopTimer(kTimerEdit);
    if (Dragging()) ProcessCancelDrag();
    if (CanFocus() && !Focused()) SetFocus();
    std::shared_ptr<bool> alive = alive_;
    TCustomControl::WndProc(M);
    if (!*alive) return;
    UnHighlightNode();
    mouseDownPoint_ = {x, y};
    mouseDownNode_ = GetNodeAt(x, y);
    mouseDownPending_ = (dragButtons_ & DragButtonBit(mbRight)) != 0;
    if (rightClickSelect_ && mouseDownNode_) {
        // HighlightNode looks up its node at this point, and UnHighlightNode later measures the
        // movement from it, so it is set first.
        highlightPoint_ = {x, y};
        HighlightNode();
    }
}

void TZcCustomTreeView::MouseMove(TShiftState Shift, int X, int Y)
{
    UnHighlightNode();
    UpdateHotTrack();
    UpdateToolTip();
    // Up to 5 pixels of movement with a button held still count as a click, so a shaky hand starts
    // neither a band nor a drag.
    if (within5(mouseDownPoint_, {X, Y}) && (Shift & (ssLeft | ssRight))) {
        TCustomControl::MouseMove(Shift, X, Y);
        return;
    }
    if (selecting_) {
        mouseSelectProcess({X, Y});
    } else if (mouseDownPending_ && mouseDownNode_ && !Dragging() && DragMode == dmAutomatic &&
               (((Shift & ssLeft) && (dragButtons_ & DragButtonBit(mbLeft))) ||
                ((Shift & ssRight) && (dragButtons_ & DragButtonBit(mbRight))))) {
        // Sets the "no point" mark, so within5 fails from now on and the moves of the drag are not
        // taken for a still press.
        mouseDownPoint_ = {INT_MAX, INT_MAX};
        BeginDrag(true);
        DoStartDrag();
        return;
    }
    TCustomControl::MouseMove(Shift, X, Y);
}

void TZcCustomTreeView::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y)
{
    // The release ends the highlight however far the mouse has moved, unlike UnHighlightNode,
    // which waits for more than 5 pixels.
    DoUnHighlightNode();
    mouseDownPending_ = false;
    TCustomControl::MouseUp(Button, Shift, X, Y);
    if (selecting_) {
        mouseSelectCancel();
        return;
    }
    if (Button == mbLeft && !(Shift & (ssShift | ssCtrl | ssAlt)) && mouseDownNode_ && !Dragging()) {
        TZcHitInfo up = GetHitTestAt(X, Y);
        TZcTreeNode* down = GetNodeAt(mouseDownPoint_.X, mouseDownPoint_.Y);
        const bool onText = (up.HitTests & HitBit(dhtOnLabel)) && up.Node == mouseDownNode_;
        // Editing needs the press and the release on the text row of one node, and that node must
        // have had the focus before the press. A double click or a click that brought the focus
        // has set noClickEdit_ and rules it out.
        if (!noClickEdit_ && onText && down == clickEditNode_ && down == up.Node)
            TryEditNode();
        else
            stopTimer(kTimerEdit);
    }
    noClickEdit_ = false;
}

// ---- keys ------------------------------------------------------------------------------------

void TZcCustomTreeView::setSelectedKey(TZcTreeNode* Node)
{
    // At the ends of the tree the navigation calls can give null; the selection then stays where
    // it is.
    if (Node) SetSelected(Node);
}

void TZcCustomTreeView::KeyDown(uint16_t& Key, TShiftState Shift)
{
    // Drops the mouse button bits, so a key works the same while a button is held.
    const TShiftState mods = Shift & (ssShift | ssCtrl | ssAlt);
    if (lockCount_ == 0 && Key != 0) {
        TZcTreeNode* s = GetSelected();
        if (Key == VK_ESCAPE) OnEscapeKey();
        if (mods == 0 && s) {
            // -1 means no planned top row. A value left from an earlier Shift+Home or Shift+End
            // must not steer the scrolling of this key.
            pendingTopIndex_ = -1;
            switch (Key) {
                case VK_PRIOR: setSelectedKey(PageUpItem(s)); break;
                case VK_NEXT: setSelectedKey(PageDownItem(s)); break;
                case VK_END: setSelectedKey(GetLastVisibleNode()); break;
                case VK_HOME: setSelectedKey(GetFirstVisibleNode()); break;
                case VK_LEFT:
                    // The first Left closes an open node and the next one goes to its parent.
                    // Right mirrors this: it opens the node first and then enters its first child.
                    if (s->GetExpanded() && s->GetHasChildren())
                        s->Collapse(false);
                    else
                        setSelectedKey(s->GetParent());
                    break;
                case VK_RIGHT:
                    if (s->GetHasChildren()) {
                        if (!s->GetExpanded())
                            s->Expand(false);
                        else
                            setSelectedKey(s->GetFirstChild());
                    }
                    break;
                case VK_UP: setSelectedKey(s->GetPrevVisibleExternal()); break;
                case VK_DOWN: setSelectedKey(s->GetNextVisibleExternal()); break;
                default: break;
            }
        } else if (mods == ssShift && multiSelect_ && s) {
            LockSelectionChanged();
            try {
                if (!shiftAnchor_) shiftAnchor_ = focused_ ? focused_ : s;
                switch (Key) {
                    case VK_PRIOR:
                        DeselectPrevious(shiftAnchor_);
                        MakeVisible(s);
                        SetTopItem(PageUpItem(s));
                        // Extends to the row that really became the top one, which near the start
                        // of the tree may differ from the row asked for.
                        ProcessShiftSelect(topItem_);
                        break;
                    case VK_NEXT:
                        DeselectPrevious(shiftAnchor_);
                        MakeVisible(s);
                        SetTopItem(s);
                        ProcessShiftSelect(PageDownItem(s));
                        break;
                    case VK_HOME:
                        DeselectPrevious(shiftAnchor_);
                        // The index of the row about to become the top one is set before
                        // SetTopItem. For Shift+End it is the visible count less one, such as 49
                        // for 50 rows.
                        pendingTopIndex_ = 0;
                        SetTopItem(GetFirstVisibleNode());
                        ProcessShiftSelect(GetFirstVisibleNode());
                        break;
                    case VK_END:
                        DeselectPrevious(shiftAnchor_);
                        pendingTopIndex_ = Items()->GetVisibleCount() - 1;
                        SetTopItem(GetLastVisibleNode());
                        ProcessShiftSelect(GetLastVisibleNode());
                        break;
                    case VK_UP:
                    case VK_DOWN: {
                        TZcTreeNode* t =
                            Key == VK_UP ? s->GetPrevVisibleExternal() : s->GetNextVisibleExternal();
                        // On the first or last row there is no neighbour, and the selection is
                        // left alone instead of being cleared first.
                        if (t) {
                            DeselectPrevious(shiftAnchor_);
                            ProcessShiftSelect(t);
                        }
                        break;
                    }
                    default: break;
                }
            } catch (...) {
                pendingTopIndex_ = -1;
                UnlockSelectionChanged();
                throw;
            }
            pendingTopIndex_ = -1;
            UnlockSelectionChanged();
        } else if (mods == ssCtrl) {
            switch (Key) {
                // Ctrl moves the view and not the selected node. The codes 0, 6, 3 and 9 are those
                // ProcessScrollTimer uses for the left, right, upper and lower edge.
                case VK_PRIOR: Scroll(4); break;
                case VK_NEXT: Scroll(10); break;
                case VK_END: Scroll(8); break;
                case VK_HOME: Scroll(2); break;
                case VK_LEFT: Scroll(0); break;
                case VK_UP: Scroll(3); break;
                case VK_RIGHT: Scroll(6); break;
                case VK_DOWN: Scroll(9); break;
                case VK_MULTIPLY: FullExpand(); break;
                default: break;
            }
        }
    }
    // The base gets the key even when it was handled above, so key handlers see navigation keys
    // too.
    TCustomControl::KeyDown(Key, Shift);
}

void TZcCustomTreeView::KeyPress(char32_t& Key)
{
    TZcTreeNode* s = GetSelected();
    if (!editing_ && lockCount_ == 0 && s && Key != 0) {
        // The order decides what Space means: on a check box or radio node it switches the state,
        // elsewhere it is part of the search text.
        if (Key == U' ' && (s->GetNodeType() == ntCheckBox || s->GetNodeType() == ntRadioButton)) {
            s->SwitchToNextState();
            DoCheckClick(s);
        } else if (Key == U' ') {
            ProcessQuickSearch(Key);
        } else if (Key == U'*') {
            s->Expand(true);
        } else if (Key == U'+') {
            s->Expand(false);
        } else if (Key == U'-') {
            s->Collapse(false);
        } else if (Key >= 46 && Key != 127) {
            // Digits, letters and '.' (46) search, while '!' (33) and control characters do not.
            ProcessQuickSearch(Key);
        }
    }
    TCustomControl::KeyPress(Key);
}

void TZcCustomTreeView::DoCheckClick(TZcTreeNode* Node) { OnCheckClick(this, Node); }

void TZcCustomTreeView::ProcessQuickSearch(char32_t Ch)
{
    TZcTreeNode* first = Items()->GetFirstNode();
    if (!first) return;
    const uint32_t now = TickCount();
    // A key within 500 ms of the previous one extends the text, and a later one starts afresh: "b"
    // and a quick "e" look for "be".
    const std::string candidate = (now - searchTime_ < 501 ? searchText_ : std::string()) + utf8Of(Ch);
    searchTime_ = now;
    TZcTreeNode* start = GetSelected();
    // A selected node inside a collapsed branch is not on the chain of visible nodes, so the
    // search begins at the first node.
    if (!start || !start->GetIsVisible()) start = first;
    TZcTreeNode* found = nullptr;
    // The start node is tested too, so a longer prefix can stay on the node already found. The
    // second loop wraps round from the first node up to the start.
    for (TZcTreeNode* n = start; n && !found; n = n->GetNextVisibleExternal())
        if (startsWithNoCase(n->GetText(), candidate)) found = n;
    for (TZcTreeNode* n = first; n && n != start && !found; n = n->GetNextVisibleExternal())
        if (startsWithNoCase(n->GetText(), candidate)) found = n;
    if (!found) return;
    SetSelected(found);
    // Stored after a match, so a stray letter is not kept: a quick "x" after "be" finds nothing
    // and leaves "be" to be extended.
    searchText_ = candidate;
}

void TZcCustomTreeView::ProcessShiftSelect(TZcTreeNode* Node)
{
    if (!Node) return;
    if (!shiftAnchor_) shiftAnchor_ = focused_ ? focused_ : Node;
    TZcTreeNode* anchor = shiftAnchor_;
    // The focus moves to the far end of the range while the anchor stays, so the next Shift key
    // extends from here.
    Node->SetFocused(true);
    // The walk goes from Node towards the anchor, both included. With the anchor at 5, Node 2
    // takes 2, 3, 4, 5 and Node 8 takes 8, 7, 6, 5.
    const bool down = Node->GetVisibleIndex() <= anchor->GetVisibleIndex();
    for (TZcTreeNode* n = Node; n; n = down ? n->GetNextVisibleExternal() : n->GetPrevVisibleExternal()) {
        n->SetSelected(true);
        if (n == anchor) break;
    }
    // With siblings only, the anchor may end up unselected. It then moves to the nearest selected
    // node on the way to Node, so the next range starts from a selected row.
    if (selectOnlySiblings_ && !anchor->GetSelected())
        for (TZcTreeNode* n = anchor; n;
             n = down ? n->GetPrevVisibleExternal() : n->GetNextVisibleExternal()) {
            if (n->GetSelected()) {
                shiftAnchor_ = n;
                break;
            }
            if (n == Node) break;
        }
}

// ---- the rubber band -------------------------------------------------------------------------

TPoint TZcCustomTreeView::topItemAbsPt()
{
    // Sums the rows scrolled off above. Adding the result to a client point gives tree
    // coordinates, which do not change on scrolling: with three 20-pixel rows above, client Y 15
    // becomes 75.
    int y = 0;
    if (topItem_)
        for (TZcTreeNode* n = topItem_->GetPrevVisibleExternal(); n; n = n->GetPrevVisibleExternal())
            y += NodeRowHeight(n);
    return {horzPos_, y};
}

void TZcCustomTreeView::invalidateFrame()
{
    if (IsRectEmpty(frameRect_)) return;
    InvalidateTreeRect(frameRect_);
}

void TZcCustomTreeView::mouseSelectBegin(int X, int Y)
{
    stopTimer(kTimerEdit);
    selecting_ = true;
    const TPoint abs = topItemAbsPt();
    // Kept in tree coordinates, so the fixed corner stays on its row while the view scrolls under
    // the band.
    selectAnchor_ = {X + abs.X, Y + abs.Y};
    selectPoint_ = selectAnchor_;
    frameShown_ = false;
    frameRect_ = TRect();
}

void TZcCustomTreeView::mouseSelectProcess(TPoint c)
{
    if (!selecting_) return;
    TRect dr = GetDrawRect();
    // Tested before the clamping below, which would hide that the cursor is outside. The timer
    // goes on scrolling while the mouse stands still there.
    if (autoScroll_ && !PtInRect(dr, c)) startTimer(kTimerScroll, 10);
    TRect cr = GetClientRect();
    // The inner max keeps the upper bound from falling below the lower one in an empty client
    // area, which std::clamp requires.
    c.X = std::clamp(c.X, cr.Left, std::max(cr.Left, cr.Right - 1));
    c.Y = std::clamp(c.Y, cr.Top, std::max(cr.Top, cr.Bottom - 1));
    const TPoint abs = topItemAbsPt();
    const TPoint t{c.X + abs.X, c.Y + abs.Y};
    // Compares tree coordinates, so a still cursor over a scrolled view counts as a new point and
    // the band grows.
    if (t.X == selectPoint_.X && t.Y == selectPoint_.Y && frameShown_) return;
    // Right and bottom are exclusive, hence the + 1: a band without movement is one pixel in size
    // and still meets the row under it.
    const TRect sel = Rect(std::min(selectAnchor_.X, t.X), std::min(selectAnchor_.Y, t.Y),
                           std::max(selectAnchor_.X, t.X) + 1, std::max(selectAnchor_.Y, t.Y) + 1);
    // The rows the rectangle meets, by their text parts in tree coordinates.
    std::vector<TZcTreeNode*> hit;
    TZcTreeNode* n = topItem_;
    int y = abs.Y;
    // The band may begin above the top row, so the walk first goes back to the row at its upper
    // edge, with y kept at the top of n.
    while (n && y > sel.Top) {
        TZcTreeNode* p = n->GetPrevVisibleExternal();
        if (!p) break;
        n = p;
        y -= NodeRowHeight(n);
    }
    for (; n && y < sel.Bottom; n = n->GetNextVisibleExternal()) {
        const int h = NodeRowHeight(n);
        if (y + h > sel.Top) {
            const int right = NodeWidth(n);
            // The node's full width marks the right end of its text, and taking off the text width
            // gives the left end. A band beside the text does not select the row.
            const int left = right - NodeTextWidth(n);
            if (right > sel.Left && left < sel.Right) hit.push_back(n);
        }
        y += h;
    }
    // The old frame has to be invalidated before frameRect_ is replaced, or its lines would stay
    // on the screen.
    invalidateFrame();
    selectPoint_ = t;
    std::unordered_set<TZcTreeNode*> want(hit.begin(), hit.end());
    LockSelectionChanged();
    try {
        // A copy, because deselecting changes selected_ during the loop. Nodes already in the
        // right state are not touched, which keeps events and redrawing low.
        std::vector<TZcTreeNode*> old = selected_;
        for (TZcTreeNode* s : old)
            if (!want.count(s)) s->SetSelected(false);
        for (TZcTreeNode* h : hit)
            if (!h->GetSelected()) h->SetSelected(true);
    } catch (...) {
        UnlockSelectionChanged();
        throw;
    }
    UnlockSelectionChanged();
    // Back to client coordinates for drawing: a top of 75 with 60 pixels scrolled off is drawn at
    // 15.
    frameRect_ = Rect(sel.Left - abs.X, sel.Top - abs.Y, sel.Right - abs.X, sel.Bottom - abs.Y);
    frameShown_ = true;
    invalidateFrame();
}

void TZcCustomTreeView::mouseSelectCancel()
{
    // Comes first, as it needs the rectangle that is cleared below. What the band has selected so
    // far stays selected.
    if (frameShown_) invalidateFrame();
    selecting_ = false;
    frameShown_ = false;
    frameRect_ = TRect();
    stopTimer(kTimerScroll);
}

void TZcCustomTreeView::EraseSelectFrame()
{
    if (selecting_ && frameShown_) invalidateFrame();
}

void TZcCustomTreeView::MouseSelectUpdate(TZcTreeNode* Node)
{
    if (!selecting_ || !Node || !Node->GetIsVisible()) return;
    int y = 0;
    for (TZcTreeNode* n = Items()->GetFirstNode(); n && n != Node; n = n->GetNextVisibleExternal())
        y += NodeRowHeight(n);
    // A row that appears above the anchor pushes the anchor down by its height, so the corner
    // stays on the same node: a 20-pixel row at 40 moves an anchor at 100 to 120.
    if (y < selectAnchor_.Y) {
        const int h = NodeRowHeight(Node);
        selectAnchor_.Y += h;
        selectPoint_.Y += h;
    }
}

void TZcCustomTreeView::ProcessScrollTimer()
{
    const TPoint c = GetTreeCursorPos();
    const TRect dr = GetDrawRect();
    if (selecting_) {
        // Taken before the scrolling. Each side is then tested by itself, so a cursor beyond a
        // corner scrolls both ways.
        const bool outside = !PtInRect(dr, c);
        if (c.X < dr.Left) Scroll(0);
        if (c.X >= dr.Right) Scroll(6);
        if (c.Y < dr.Top) Scroll(3);
        if (c.Y >= dr.Bottom) Scroll(9);
        // Extends the band over the rows just scrolled in, without waiting for the mouse to move.
        mouseSelectProcess(GetTreeCursorPos());
        if (!(autoScroll_ && outside)) stopTimer(kTimerScroll);
        return;
    }
    const TRect cr = GetClientRect();
    if (!(dropTarget_ || draggingOver_) || !PtInRect(cr, c)) {
        stopTimer(kTimerScroll);
        return;
    }
    // The scroll margin is 10 pixels, or half the size of a small area so that opposite margins do
    // not overlap: 12 pixels wide gives 6.
    const int mx = cr.Width() < 20 ? cr.Width() / 2 : 10;
    const int my = cr.Height() < 20 ? cr.Height() / 2 : 10;
    TZcTreeNode* oldTop = topItem_;
    const int oldH = horzPos_;
    if (c.X < cr.Left + mx) Scroll(0);
    if (c.X >= cr.Right - mx) Scroll(6);
    if (c.Y < cr.Top + my) Scroll(3);
    if (c.Y >= cr.Bottom - my) Scroll(9);
    // If neither the top row nor the horizontal position changed, the end is reached and the timer
    // can stop.
    const bool scrolled = oldTop != topItem_ || oldH != horzPos_;
    if (!(scrolled && autoScroll_ && PtInRect(GetClientRect(), GetTreeCursorPos()))) stopTimer(kTimerScroll);
}

// ---- right-click highlighting -----------------------------------------------------------------

void TZcCustomTreeView::HighlightNode()
{
    TZcTreeNode* n = GetNodeAt(highlightPoint_.X, highlightPoint_.Y);
    highlightNode_ = n;
    if (!n) return;
    TRightClickAction action = raSelect;
    DoRightClickNode(n, action);
    // The handler may have ended the highlight itself, and then there is nothing left to mark.
    if (!highlightNode_) return;
    if (action == raMakeSelected) SetSelected(n);
    if (!n->GetSelected() && n != GetSelected() && action != raNothing) {
        DeselectPrevious(focused_);
        if (focused_) {
            // The flags are set directly and the focus is not moved, so this is a temporary mark
            // that DoUnHighlightNode can take back from focused_.
            focused_->SetFlag(nsSelected, false);
            NodeSelectionChanged(focused_);
        }
        n->SetFlag(nsSelected, true);
        NodeSelectionChanged(n);
    } else {
        // The node is really selected or the action forbids the mark. Forgetting it keeps the undo
        // from clearing a genuine selection.
        highlightNode_ = nullptr;
    }
}

void TZcCustomTreeView::DoRightClickNode(TZcTreeNode* Node, TRightClickAction& Action)
{
    OnRightClickNode(this, Node, Action);
}

void TZcCustomTreeView::UnHighlightNode()
{
    if (!highlightNode_) return;
    const TPoint c = GetTreeCursorPos();
    if (std::abs(c.X - highlightPoint_.X) > 5 || std::abs(c.Y - highlightPoint_.Y) > 5) DoUnHighlightNode();
}

void TZcCustomTreeView::DoUnHighlightNode()
{
    TZcTreeNode* n = highlightNode_;
    if (!n) return;
    // Cleared before the notifications, so a nested call finds nothing to undo.
    highlightNode_ = nullptr;
    if (focused_) {
        focused_->SetFlag(nsSelected, true);
        NodeSelectionChanged(focused_);
    }
    // If the highlighted node has become the focused one, the flag just set on it must stay.
    if (n != focused_) {
        n->SetFlag(nsSelected, false);
        NodeSelectionChanged(n);
    }
}

// ---- hot tracking and the tooltip -------------------------------------------------------------

void TZcCustomTreeView::UpdateHotTrack()
{
    // Hot tracking is off for multi-line nodes and during a drag, when the cursor shape belongs to
    // the drag.
    if (!hotTrack_ || multiLineNodes_ || Dragging() || !HandleAllocated() || IsDesigning()) return;
    const TPoint c = GetTreeCursorPos();
    TZcTreeNode* n = PtInRect(GetClientRect(), c) ? GetNodeAt(c.X, c.Y) : nullptr;
    if (QWidget* w = WidgetIfAllocated()) w->setCursor(CursorOf(n ? TCursor(crHandPoint) : GetCursor()));
    // Moves within one row end here, so just the row left and the row entered are redrawn.
    if (n == hotNode_) return;
    if (hotNode_) NodeSelectionChanged(hotNode_);
    hotNode_ = n;
    if (n) NodeSelectionChanged(n);
}

bool TZcCustomTreeView::AllowShowToolTip() { return !selecting_ && !draggingOver_ && !editing_; }

void TZcCustomTreeView::UpdateToolTip()
{
    if (!toolTip_ || !toolTip_->HandleAllocated() || !toolTips_ || wordWrap_ || !HandleAllocated()) return;
    const TPoint c = GetTreeCursorPos();
    TZcTreeNode* n = nullptr;
    if (AllowShowToolTip() && PtInRect(GetClientRect(), c)) {
        TZcHitInfo h = GetHitTestAt(c.X, c.Y);
        if (h.HitTests & HitBit(dhtOnItem)) n = h.Node;
    }
    // Null hides the tip, so this covers leaving a node as well as entering one.
    toolTip_->SetNode(n);
}

void TZcCustomTreeView::HideToolTip()
{
    if (toolTip_) toolTip_->SetNode(nullptr);
}

void TZcCustomTreeView::createToolTips()
{
    // Does nothing when the window exists already, so it can be called each time the tree becomes
    // visible.
    if (!toolTip_ || !toolTips_ || IsDesigning() || !HandleAllocated() || toolTip_->HandleAllocated()) return;
    try {
        toolTip_->CreateToolTipWindow();
    } catch (const Exception&) {
        return;  // no windows here: the tree works without tips
    }
    // The tip lies exactly over the node's text: clicks on it belong to the tree, and moves
    // within the node's text change nothing.
    if (THintWindow* w = toolTip_->Window()) {
        // The previous procedure is captured by value before it is replaced, and messages not
        // meant for the tree still reach it.
        TWndMethodEvent base = w->WindowProc;
        w->WindowProc = [this, w, base](TMessage& M) {
            const bool button = M.Msg >= WM_LBUTTONDOWN && M.Msg <= WM_RBUTTONDBLCLK;
            if ((button || M.Msg == WM_MOUSEMOVE) && toolTip_ && toolTip_->GetNode()) {
                // The coordinates refer to the tip window, so they go through screen coordinates
                // to the tree before the message is passed on.
                const TPoint screen = w->ClientToScreen({LoWordSigned(M.LParam), HiWordSigned(M.LParam)});
                const TPoint p = ScreenToClient(screen);
                if (M.Msg == WM_MOUSEMOVE && PtInRect(toolTip_->NodeRect(), p)) return;
                try {
                    Perform(M.Msg, M.WParam, MAKELPARAM(p.X, p.Y));
                } catch (...) {
                    // An exception from the tree's handlers is reported here and does not leave
                    // the window procedure of the tip.
                    Application->HandleException(this);
                }
                return;
            }
            base(M);
        };
    }
    UpdateToolTip();
}

void TZcCustomTreeView::destroyToolTips()
{
    if (!toolTip_) return;
    // Done while the window still exists, as SetNode ignores calls without a handle and would
    // leave the old node in place.
    toolTip_->SetNode(nullptr);
    toolTip_->DestroyToolTipWindow();
}

QOR_IMPLEMENT_CLASS(TZcTreeToolTip, TZcToolTip, "Zcntree") {}

TZcTreeToolTip::TZcTreeToolTip(TZcCustomTreeView* Tree) : TZcToolTip(Tree), tree_(Tree)
{
    Parent = Tree;
    Deactivate();
}

void TZcTreeToolTip::DoHideToolTip()
{
    // The node is forgotten after the hiding. SetNode ignores a node equal to node_, so without
    // this the tip could not appear again for the same node.
    TZcToolTip::DoHideToolTip();
    node_ = nullptr;
}

void TZcTreeToolTip::SetNode(TZcTreeNode* Node)
{
    // Called on each mouse move, so an unchanged node leaves at once. Otherwise the old tip goes
    // first, and the new one appears if the text does not fit in the view.
    if (Node == node_ || !HandleAllocated()) return;
    Deactivate();
    node_ = Node;
    if (!Node || Node == tree_->GetEditNode()) {
        node_ = nullptr;
        return;
    }
    TRect nr = tree_->DisplayRect(Node, true);
    // The right edge is set from the measured text, so the test below compares the full text and
    // not a shortened rectangle.
    nr.Right = nr.Left + tree_->NodeTextWidth(Node);
    const TRect dr = tree_->GetDrawRect();
    // A text that lies wholly inside the view needs no tip. node_ goes back to null, so the next
    // move over the node tests it again after a scroll or resize.
    if (nr.Left >= dr.Left && nr.Right <= dr.Right && nr.Top >= dr.Top && nr.Bottom <= dr.Bottom) {
        node_ = nullptr;
        return;
    }
    TCanvas* cv = tree_->GetTreeCanvas();
    cv->SetFont(tree_->NodeDrawFont(Node));
    int h = tree_->GetEditorHeight(Node, Node->GetText(), 0);
    // Rounds up to an even height, 17 to 18, while 18 stays.
    h = (h + 1) & ~1;
    // Centres the tip on the row: a height of 16 in a row of 20 starts 2 pixels down. With the
    // margins added below, it reaches one pixel beyond the text on the left and right.
    TRect tip = Rect(nr.Left + 2, nr.Top + (nr.Height() - h) / 2, nr.Right - 2, 0);
    tip.Bottom = tip.Top + h;
    tip.Left -= 1 + 2;
    tip.Right += 1 + 2;
    tip.Top -= 1;
    tip.Bottom += 1;
    // Clipped after the tip was placed from the full text. The tip window uses this visible part
    // to decide which mouse moves to ignore.
    nr.Right = std::min(nr.Right, dr.Right);
    nr.Bottom = std::min(nr.Bottom, dr.Bottom);
    text_ = Node->GetText();
    // The handler can change both text and rectangle, so it runs before the conversion to screen
    // coordinates.
    tree_->OnGetToolTipInfo(tree_, Node, text_, tip);
    nodeRect_ = nr;
    const TPoint tl = tree_->ClientToScreen({tip.Left, tip.Top});
    tipRect_ = Rect(tl.X, tl.Y, tl.X + tip.Width(), tl.Y + tip.Height());
    // The tool is registered once; later nodes just update its rectangle and text.
    if (!toolAdded_) {
        AddToolTip(0, tree_->GetHandle(), nodeRect_, text_, false);
        toolAdded_ = true;
    } else {
        UpdateToolTipInfo(0, tree_->GetHandle(), nodeRect_, text_, false);
    }
    Activate();
    if (THintWindow* w = Window()) {
        w->GetFont()->Assign(tree_->NodeDrawFont(Node));
        w->ActivateHint(tipRect_, text_);
        DoShowToolTip();
    }
}
