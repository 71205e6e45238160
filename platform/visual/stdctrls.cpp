// The list box, drawn by the layer itself.
#include "platform/visual/stdctrls.h"

#include "platform/visual/published.h"

#include "platform/visual/scrollbars.h"

#include <QFontMetrics>

#include <algorithm>

// Keeps the lines of a list box with their objects, draws them and turns user input into a
// selection. The strings object changes nothing but objects directly: lines are added and removed
// by messages to WndProc, which corrects the selection and top line and then the scroll bar. The
// bar answers with WM_VSCROLL, and the new top line is sent back to it. Mouse and key input that
// reaches DefaultHandler moves the selection and performs CN_COMMAND on the box itself, which ends
// in the click events.
QOR_IMPLEMENT_CLASS(TCustomListBox, TCustomControl, "StdCtrls") {}
// clang-format off
QOR_IMPLEMENT_CLASS(TListBox, TCustomListBox, "StdCtrls")
{
    using namespace published;
    Align(b);
    b.Enum("BorderStyle", &TypeInfoTControlBorderStyle, &TListBox::GetBorderStyle, &TListBox::SetBorderStyle)
        .Default(bsSingle);
    // The height follows the font when the box is made: always written.
    b.Int("ItemHeight", &TListBox::GetItemHeight, &TListBox::SetItemHeight);
    // The lines come before the index that refers to them.
    Strings(b, "Items", &TListBox::Items);
    b.Int("ItemIndex", &TListBox::GetItemIndex, &TListBox::SetItemIndex).Default(-1);
    b.Bool("Sorted", &TListBox::GetSorted, &TListBox::SetSorted).Default(0);
    b.Enum("Style", &TypeInfoTListBoxStyle, &TListBox::GetStyle, &TListBox::SetStyle).Default(lbStandard);
    Look(b, clWindow);
    Focus(b, true);
    Visible(b);
    b.Event("OnDrawItem", &TListBox::OnDrawItem, &TListBox::OnDrawItem, &TypeInfoTDrawItemEvent);
    MouseEvents(b);
    KeyEvents(b);
}
// clang-format on

// ---- the lines --------------------------------------------------------------------------------

std::string TListBoxStrings::Get(int Index) const
{
    if (Index < 0 || Index >= GetCount()) Error("List index out of bounds (%d)", Index);
    return box_->items_[size_t(Index)].text;
}

int TListBoxStrings::GetCount() const { return int(box_->items_.size()); }

TObject* TListBoxStrings::GetObject(int Index) const
{
    if (Index < 0 || Index >= GetCount()) Error("List index out of bounds (%d)", Index);
    return box_->items_[size_t(Index)].object;
}

void TListBoxStrings::PutObject(int Index, TObject* AObject)
{
    if (Index < 0 || Index >= GetCount()) Error("List index out of bounds (%d)", Index);
    box_->items_[size_t(Index)].object = AObject;
}

// The line is deleted and inserted anew, so its object and the selection are read first: the
// deletion drops the object with the item and clears the selection if it stood on this line.
void TListBoxStrings::Put(int Index, const std::string& S)
{
    TObject* o = GetObject(Index);
    int sel = box_->itemIndex_;
    Delete(Index);
    Insert(Index, S);
    PutObject(Index, o);
    box_->SetItemIndex(sel);
}

// The message carries the address of S, which works because Perform returns only after the
// handling. The answer is the index the line got, which in a sorted box depends on its text.
int TListBoxStrings::Add(const std::string& S) { return int(box_->Perform(LB_ADDSTRING, 0, LPARAM(&S))); }

void TListBoxStrings::Insert(int Index, const std::string& S)
{
    // An Index equal to the count is valid here, unlike in the other methods, and appends.
    if (Index < 0 || Index > GetCount()) Error("List index out of bounds (%d)", Index);
    box_->Perform(LB_INSERTSTRING, WPARAM(Index), LPARAM(&S));
}

void TListBoxStrings::Delete(int Index)
{
    if (Index < 0 || Index >= GetCount()) Error("List index out of bounds (%d)", Index);
    box_->Perform(LB_DELETESTRING, WPARAM(Index), 0);
}

void TListBoxStrings::Clear() { box_->Perform(LB_RESETCONTENT, 0, 0); }

void TListBoxStrings::SetUpdateState(bool Updating) { box_->Perform(WM_SETREDRAW, Updating ? 0 : 1, 0); }

// ---- the box ---------------------------------------------------------------------------------

TCustomListBox::TCustomListBox(TComponent* AOwner)
    : TCustomControl(AOwner), strings_(new TListBoxStrings(this))
{
    SetBounds(0, 0, 121, 97);
    SetTabStop(true);
    ControlStyle |= csOpaque;
    // OnClick is raised by SelectionChanged instead, so that it also follows a selection made with
    // the keys.
    ControlStyle &= ~csClickEvents;
    itemHeight_ = std::max(1, QFontMetrics(font_->GetQFont()).height());
}

TCustomListBox::~TCustomListBox() { delete strings_; }

void TCustomListBox::SetItemIndex(int Value)
{
    if (Value < -1 || Value >= int(items_.size())) Value = -1;
    if (Value == itemIndex_) return;
    itemIndex_ = Value;
    if (Value >= 0) {
        if (Value < topIndex_)
            SetTopIndex(Value);
        else if (Value >= topIndex_ + VisibleRows())
            SetTopIndex(Value - VisibleRows() + 1);
    }
    Invalidate();
}

// Callers may pass a value out of range, as the line, page and wheel steps do. The limit keeps the
// last page full: 30 lines with 10 visible rows give a top line of at most 20.
void TCustomListBox::SetTopIndex(int Value)
{
    int maxTop = std::max(0, int(items_.size()) - VisibleRows());
    Value = std::clamp(Value, 0, maxTop);
    if (Value == topIndex_) return;
    topIndex_ = Value;
    updateScrollBar();
    Invalidate();
}

void TCustomListBox::SetItemHeight(int Value)
{
    Value = std::clamp(Value, 1, 255);
    if (Value == itemHeight_) return;
    itemHeight_ = Value;
    // The row height decides how many rows make a page of the bar.
    updateScrollBar();
    Invalidate();
}

void TCustomListBox::SetStyle(TListBoxStyle Value)
{
    style_ = Value;
    Invalidate();
}

void TCustomListBox::SetSorted(bool Value)
{
    if (Value == sorted_) return;
    sorted_ = Value;
    // Turning sorting off leaves the lines in their present order.
    if (Value) {
        // Equal lines keep their order, which agrees with addItem placing a new line after its
        // equals.
        std::stable_sort(items_.begin(), items_.end(),
                         [](const Item& a, const Item& b) { return CompareText(a.text, b.text) < 0; });
        Invalidate();
    }
}

// Counts whole rows only, but at least one, so that a page step moves even in a box lower than a
// row.
int TCustomListBox::VisibleRows() const { return std::max(1, ClientHeight() / std::max(1, itemHeight_)); }

void TCustomListBox::SetBorderStyle(TBorderStyle Value)
{
    if (Value != bsNone) Value = bsSingle;
    if (Value == borderStyle_) return;
    borderStyle_ = Value;
    updateScrollBar();
    Invalidate();
}

// The frame takes one pixel on each side: 0,0,121,97 becomes 1,1,120,96. The right and bottom
// edges never fall before the left and top ones, however small the box.
TRect TCustomListBox::GetClientRect() const
{
    TRect r = TCustomControl::GetClientRect();
    if (borderStyle_ == bsNone) return r;
    return Rect(r.Left + 1, r.Top + 1, std::max(r.Left + 1, r.Right - 1), std::max(r.Top + 1, r.Bottom - 1));
}

int TCustomListBox::ItemAtPos(TPoint Pos, bool Existing) const
{
    const TRect client = GetClientRect();
    if (!PtInRect(client, Pos)) return -1;
    int i = topIndex_ + (Pos.Y - client.Top) / std::max(1, itemHeight_);
    if (i >= int(items_.size())) return Existing ? -1 : int(items_.size());
    return i;
}

// Index is not checked against the lines or the view: a line above the top one gets a rectangle
// above the client area.
TRect TCustomListBox::ItemRect(int Index) const
{
    const TRect client = GetClientRect();
    return Bounds(client.Left, client.Top + (Index - topIndex_) * itemHeight_, client.Width(), itemHeight_);
}

int TCustomListBox::addItem(const std::string& S, int Index)
{
    // The -1 of LB_ADDSTRING means the end, as does an index past it.
    if (Index < 0 || Index > int(items_.size())) Index = int(items_.size());
    // A sorted box ignores the index asked for and inserts before the first greater line.
    if (sorted_) {
        Index = 0;
        while (Index < int(items_.size()) && CompareText(items_[size_t(Index)].text, S) <= 0) ++Index;
    }
    items_.insert(items_.begin() + Index, Item{S, nullptr});
    if (itemIndex_ >= Index) ++itemIndex_;
    updateScrollBar();
    Invalidate();
    return Index;
}

void TCustomListBox::updateScrollBar()
{
    // While updates are off nothing is sent; the WM_SETREDRAW that ends the outermost update calls
    // this again, so many changes adjust the bar once.
    if (redrawOff_ > 0 || !HandleAllocated()) return;
    SCROLLINFO i;
    i.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
    i.nMin = 0;
    // The range includes its last value. For 100 lines and a page of 10 the bar ends at 99 - 9 =
    // 90, the same limit SetTopIndex uses.
    i.nMax = std::max(0, int(items_.size()) - 1);
    i.nPage = uint32_t(std::max(1, (height_ - (borderStyle_ == bsNone ? 0 : 2)) / std::max(1, itemHeight_)));
    i.nPos = topIndex_;
    SetScrollInfo(GetHandle(), SB_VERT, i, true);
}

void TCustomListBox::SelectionChanged()
{
    if (OnClick) OnClick(this);
}

// The owner's handler draws only in a style other than the standard one. Either way Paint has
// already set the brush and font for the row.
void TCustomListBox::DrawItem(int Index, TRect R, TOwnerDrawState State)
{
    if (style_ != lbStandard && OnDrawItem) {
        OnDrawItem(this, Index, R, State);
        return;
    }
    TCanvas* c = Canvas();
    c->FillRect(R);
    if (Index >= 0 && Index < int(items_.size())) {
        // The row is filled already, so the text is drawn without a background; Paint sets the
        // solid brush again for the next row.
        c->GetBrush()->SetStyle(bsClear);
        // The height of a fixed sample centres the text, so its place does not depend on the
        // letters of the line.
        c->TextOut(R.Left + 2, R.Top + (R.Height() - c->TextHeight("Wg")) / 2, items_[size_t(Index)].text);
    }
}

void TCustomListBox::Paint()
{
    TCanvas* c = Canvas();
    TRect client = GetClientRect();
    // One row more than fits whole, for the row cut off at the bottom edge.
    int rows = VisibleRows() + 1;
    int y = client.Top;
    for (int i = topIndex_; i < int(items_.size()) && i < topIndex_ + rows; ++i) {
        TRect r = Bounds(client.Left, y, client.Width(), itemHeight_);
        TOwnerDrawState st = 0;
        if (i == itemIndex_) st |= odSelected;
        if (!enabled_) st |= odDisabled;
        if (i == itemIndex_ && Focused()) st |= odFocused;
        // Set anew for each row, because drawing the row before may have changed the brush and
        // font.
        c->GetBrush()->SetStyle(bsSolid);
        c->GetBrush()->SetColor(st & odSelected ? clHighlight : color_);
        c->GetFont()->Assign(font_);
        if (st & odSelected) c->GetFont()->SetColor(clHighlightText);
        DrawItem(i, r, st);
        if (st & odFocused) c->DrawFocusRect(r);
        y += itemHeight_;
    }
    // The box is marked opaque, so the space below the last line must be filled here.
    if (y < client.Bottom) {
        c->GetBrush()->SetStyle(bsSolid);
        c->GetBrush()->SetColor(color_);
        c->FillRect(Rect(client.Left, y, client.Right, client.Bottom));
    }
    if (borderStyle_ != bsNone) {
        // The frame around the items (the scroll bar, when shown, stands inside its right edge).
        c->GetBrush()->SetStyle(bsSolid);
        c->GetBrush()->SetColor(clWindowFrame);
        // GetClientRect left this one pixel around the items for the frame.
        c->FrameRect(Rect(client.Left - 1, client.Top - 1, client.Right + 1, client.Bottom + 1));
    }
}

void TCustomListBox::WndProc(TMessage& M)
{
    switch (M.Msg) {
        case LB_ADDSTRING: M.Result = addItem(*reinterpret_cast<const std::string*>(M.LParam), -1); return;
        case LB_INSERTSTRING:
            M.Result = addItem(*reinterpret_cast<const std::string*>(M.LParam), int(intptr_t(M.WParam)));
            return;
        case LB_DELETESTRING: {
            int i = int(intptr_t(M.WParam));
            if (i < 0 || i >= int(items_.size())) {
                M.Result = -1;
                return;
            }
            items_.erase(items_.begin() + i);
            if (itemIndex_ == i)
                itemIndex_ = -1;
            else if (itemIndex_ > i)
                --itemIndex_;
            // Fewer lines may leave the top line past its limit. It is corrected directly, as the
            // bar and the picture are updated just below.
            if (topIndex_ > std::max(0, int(items_.size()) - VisibleRows()))
                topIndex_ = std::max(0, int(items_.size()) - VisibleRows());
            updateScrollBar();
            Invalidate();
            M.Result = LRESULT(items_.size());
            return;
        }
        case LB_RESETCONTENT:
            items_.clear();
            itemIndex_ = -1;
            topIndex_ = 0;
            updateScrollBar();
            Invalidate();
            return;
        case LB_SETCURSEL:
            SetItemIndex(int(intptr_t(M.WParam)));
            M.Result = itemIndex_;
            return;
        case LB_GETCURSEL: M.Result = itemIndex_; return;
        case LB_GETCOUNT: M.Result = LRESULT(items_.size()); return;
        case LB_GETTEXT: {
            int i = int(intptr_t(M.WParam));
            if (i < 0 || i >= int(items_.size())) {
                M.Result = -1;
                return;
            }
            *reinterpret_cast<std::string*>(M.LParam) = items_[size_t(i)].text;
            M.Result = LRESULT(items_[size_t(i)].text.size());
            return;
        }
        case LB_FINDSTRING: {
            const std::string& s = *reinterpret_cast<const std::string*>(M.LParam);
            int n = int(items_.size());
            int start = int(intptr_t(M.WParam));
            M.Result = -1;
            for (int k = 1; k <= n; ++k) {
                int i = ((start < 0 ? -1 : start) + k) % n;
                const std::string& t = items_[size_t(i)].text;
                if (t.size() >= s.size() && CompareText(t.substr(0, s.size()), s) == 0) {
                    M.Result = i;
                    break;
                }
            }
            return;
        }
        case LB_GETTOPINDEX: M.Result = topIndex_; return;
        case LB_SETTOPINDEX: SetTopIndex(int(intptr_t(M.WParam))); return;
        case LB_GETITEMHEIGHT: M.Result = itemHeight_; return;
        case LB_SETITEMHEIGHT: SetItemHeight(int(M.LParam)); return;
        case LB_ITEMFROMPOINT:
            M.Result = ItemAtPos({LoWordSigned(M.LParam), HiWordSigned(M.LParam)}, true);
            return;
        case WM_SETREDRAW:
            if (M.WParam) {
                // Updates may be nested, so they are counted; a surplus switch-on does not take
                // the count below zero.
                if (redrawOff_ > 0) --redrawOff_;
                updateScrollBar();
                Invalidate();
            } else {
                ++redrawOff_;
            }
            return;
        // Claims the arrow keys, which a form would otherwise use to move the focus.
        case WM_GETDLGCODE: M.Result = DLGC_WANTARROWS | DLGC_WANTCHARS; return;
        case WM_SIZE:
            // The inherited handling goes first, so that the page is worked out after it has dealt
            // with the new size.
            TCustomControl::WndProc(M);
            updateScrollBar();
            return;
        case WM_VSCROLL: {
            int code = int(M.WParam & 0xFFFF);
            switch (code) {
                case SB_LINEUP: SetTopIndex(topIndex_ - 1); break;
                case SB_LINEDOWN: SetTopIndex(topIndex_ + 1); break;
                case SB_PAGEUP: SetTopIndex(topIndex_ - VisibleRows()); break;
                case SB_PAGEDOWN: SetTopIndex(topIndex_ + VisibleRows()); break;
                case SB_THUMBTRACK:
                // The message holds only 16 bits of the position, so 70000 would arrive as 4464;
                // the full value is asked from the bar.
                case SB_THUMBPOSITION: SetTopIndex(GetScrollPosEx0()); break;
                case SB_TOP: SetTopIndex(0); break;
                case SB_BOTTOM: SetTopIndex(int(items_.size())); break;
                default: break;
            }
            return;
        }
        case WM_MOUSEWHEEL: {
            int delta = int16_t(uint16_t((M.WParam >> 16) & 0xFFFF));
            // A handler that sets a result has taken the wheel, and the box then does not scroll.
            TCustomControl::WndProc(M);
            if (M.Result == 0) {
                // Three lines a notch: a delta of -120 moves the top line down by 3.
                SetTopIndex(topIndex_ - delta / 120 * 3);
                M.Result = 1;
            }
            return;
        }
        case WM_LBUTTONDOWN:
        case WM_MOUSEMOVE:
        case WM_LBUTTONDBLCLK:
        case CN_COMMAND: TCustomControl::WndProc(M); return;
        default: TCustomControl::WndProc(M); return;
    }
}

int TCustomListBox::GetScrollPosEx0()
{
    SCROLLINFO i;
    i.fMask = SIF_TRACKPOS;
    GetScrollInfo(GetHandle(), SB_VERT, i);
    return i.nTrackPos;
}

void TCustomListBox::DefaultHandler(TMessage& M)
{
    // The list box's own handling of what the control's handlers left to the default.
    switch (M.Msg) {
        case WM_LBUTTONDOWN:
        case WM_LBUTTONDBLCLK:
        case WM_MOUSEMOVE: {
            // Moving the mouse selects only while the left button is held, so that dragging
            // carries the selection along.
            if (M.Msg == WM_MOUSEMOVE && !(M.WParam & MK_LBUTTON)) break;
            if (M.Msg == WM_LBUTTONDOWN && CanFocus() && !Focused() && HandleAllocated()) SetFocus();
            int i = ItemAtPos({LoWordSigned(M.LParam), HiWordSigned(M.LParam)}, true);
            if (i >= 0 && i != itemIndex_) {
                SetItemIndex(i);
                // Tells of a change made by the user; it comes back through WndProc to the
                // CN_COMMAND case below.
                Perform(CN_COMMAND, WPARAM(LBN_SELCHANGE) << 16, 0);
            }
            if (M.Msg == WM_LBUTTONDBLCLK && i >= 0) Perform(CN_COMMAND, WPARAM(LBN_DBLCLK) << 16, 0);
            break;
        }
        case WM_KEYDOWN: {
            int n = int(items_.size());
            if (n == 0) break;
            int i = itemIndex_;
            switch (M.WParam) {
                case VK_UP: i = std::max(0, i - 1); break;
                case VK_DOWN: i = std::min(n - 1, i + 1); break;
                case VK_PRIOR: i = std::max(0, i - VisibleRows() + 1); break;
                case VK_NEXT: i = std::min(n - 1, std::max(0, i) + VisibleRows() - 1); break;
                case VK_HOME: i = 0; break;
                case VK_END: i = n - 1; break;
                // A key the box does not use is marked by -2, since -1 already stands for no
                // selection.
                default: i = -2; break;
            }
            if (i != -2 && i != itemIndex_) {
                SetItemIndex(i);
                Perform(CN_COMMAND, WPARAM(LBN_SELCHANGE) << 16, 0);
            }
            break;
        }
        case CN_COMMAND:
            if ((M.WParam >> 16) == LBN_SELCHANGE)
                SelectionChanged();
            else if ((M.WParam >> 16) == LBN_DBLCLK)
                DblClick();
            break;
        default: break;
    }
    // The inherited default runs too, whether or not the box acted on the message.
    TCustomControl::DefaultHandler(M);
}
