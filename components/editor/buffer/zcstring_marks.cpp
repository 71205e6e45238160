// Bookmarks, gutter images and folds: per-line marks that follow the text through edits.
#include "components/editor/buffer/zcstring.h"

#include <algorithm>

// ---- position lists --------------------------------------------------------------------------

bool TMemoPositionList::Less(const TBookMarkRec& A, const TBookMarkRec& B) const
{
    return A.Line != B.Line ? A.Line < B.Line : A.Char < B.Char;
}

void TMemoPositionList::Add(const TBookMarkRec& R)
{
    // The upper bound puts a record behind those it compares equal to, so equal records keep the
    // order in which they were added. The insertion is right only while the list is already
    // sorted.
    auto at = std::upper_bound(items_.begin(), items_.end(), R,
                               [this](const TBookMarkRec& a, const TBookMarkRec& b) { return Less(a, b); });
    items_.insert(at, R);
}

void TMemoPositionList::Sort()
{
    // A stable sort keeps records that compare equal in their present order, as Add does.
    std::stable_sort(items_.begin(), items_.end(),
                     [this](const TBookMarkRec& a, const TBookMarkRec& b) { return Less(a, b); });
}

size_t TMemoPositionList::FirstOfLine(int32_t Line) const
{
    return size_t(std::lower_bound(items_.begin(), items_.end(), Line,
                                   [](const TBookMarkRec& a, int32_t l) { return a.Line < l; }) -
                  items_.begin());
}

bool TMemoBookMarkList::Less(const TBookMarkRec& A, const TBookMarkRec& B) const
{
    if (A.Line != B.Line) return A.Line < B.Line;
    if (A.Char != B.Char) return A.Char < B.Char;
    return A.Number < B.Number;
}

void TMemoBookMarkList::SetBookMark(int32_t Char, int32_t Line, int32_t Number)
{
    // Only an exact repeat is refused. The same number at another place is added as a second
    // record, so a caller that wants one place per number must clear the old one first, as
    // SetBookmark does.
    for (const TBookMarkRec& r : items_)
        if (r.Char == Char && r.Line == Line && r.Number == Number) return;
    Add({Char, Line, Number});
}

int32_t TMemoBookMarkList::GetBookMarkForLine(int32_t Line) const
{
    const size_t i = FirstOfLine(Line);
    return i < items_.size() && items_[i].Line == Line ? items_[i].Number : 0;
}

int32_t TMemoBookMarkList::GetBookmarkFromRange(int32_t Line, int32_t FromChar, int32_t ToChar) const
{
    // The range is half open: a mark at FromChar counts, one at ToChar does not.
    for (size_t i = FirstOfLine(Line); i < items_.size() && items_[i].Line == Line; ++i)
        if (items_[i].Char >= FromChar && items_[i].Char < ToChar) return items_[i].Number;
    return 0;
}

std::vector<TBookMarkRec> TMemoBookMarkList::GetBookmarksFromRange(int32_t Line, int32_t FromChar,
                                                                   int32_t ToChar) const
{
    std::vector<TBookMarkRec> r;
    for (size_t i = FirstOfLine(Line); i < items_.size() && items_[i].Line == Line; ++i)
        if (items_[i].Char >= FromChar && items_[i].Char < ToChar) r.push_back(items_[i]);
    return r;
}

bool TMemoBookMarkList::ClearBookMark(int32_t Number, int32_t& Line)
{
    // The search runs from the end, so of several records with the same number the last in the
    // list goes, and only that one. Line is left unset when nothing is found.
    for (size_t i = items_.size(); i-- > 0;)
        if (items_[i].Number == Number) {
            Line = items_[i].Line;
            items_.erase(items_.begin() + std::ptrdiff_t(i));
            return true;
        }
    return false;
}

bool TMemoBookMarkList::FindBookMark(int32_t Number, TBookMarkRec& Rec) const
{
    // Searches in the same direction as ClearBookMark, so both settle on the same record when a
    // number occurs twice.
    for (size_t i = items_.size(); i-- > 0;)
        if (items_[i].Number == Number) {
            Rec = items_[i];
            return true;
        }
    return false;
}

void TMemoBookMarkList::CharChanged(int32_t Line, int32_t Char, int32_t Delta)
{
    if (Delta == 0) return;
    // Inserted text pushes a mark that stands exactly at Char, while removed text leaves it there.
    // For Char 5, a Delta of 3 takes a mark from 5 to 8; a Delta of -3 leaves the mark at 5 and
    // takes one at 9 to 6.
    for (TBookMarkRec& r : items_)
        if (r.Line == Line && (Delta > 0 ? r.Char >= Char : r.Char > Char))
            r.Char = std::max(0, r.Char + Delta);
    // Moved marks can meet or pass others, and the searches by line need sorted records.
    Sort();
}

void TMemoBookMarkList::LineChanged(int32_t Line, int32_t Char, int32_t Delta)
{
    for (TBookMarkRec& r : items_)
        if (r.Line > Line || (r.Line == Line && r.Char >= Char)) r.Line = std::max(0, r.Line + Delta);
    Sort();
}

void TMemoBookMarkList::ShiftLine(int32_t Line, int32_t Delta)
{
    for (TBookMarkRec& r : items_)
        if (r.Line == Line) r.Char = std::max(0, r.Char + Delta);
    Sort();
}

int32_t TMemoBookMarkList::MaxNumber() const
{
    int32_t m = 0;
    for (const TBookMarkRec& r : items_) m = std::max(m, r.Number);
    return m;
}

// ---- bookmarks of the buffer -----------------------------------------------------------------

void TCustomMemoSource::SetBookmark(int32_t Number)
{
    if (Number == 0) return;
    BeginUpdate(45);
    // Removing the old record first moves the number here instead of leaving it in two places, and
    // marks the old line for update too.
    ClearBookmark(Number);
    BookMarks.SetBookMark(GetCurChar(), GetCurLine(), Number);
    UpdateNoEdit(GetCurLine(), GetCurLine());
    EndUpdate();
}

void TCustomMemoSource::ClearBookmark(int32_t Number)
{
    if (Number == 0) return;
    BeginUpdate(46);
    int32_t line;
    if (BookMarks.ClearBookMark(Number, line)) UpdateNoEdit(line, line);
    EndUpdate();
}

void TCustomMemoSource::ToggleBookMark(int32_t Number)
{
    if (Number == 0) return;
    TBookMarkRec r;
    // Only the line is compared: a mark elsewhere on the caret's line is removed, and one on
    // another line moves to the caret.
    if (BookMarks.FindBookMark(Number, r) && r.Line == GetCurLine())
        ClearBookmark(Number);
    else
        SetBookmark(Number);
}

void TCustomMemoSource::ToggleBookMarkForLine(int32_t Number, int32_t Line)
{
    BeginSafeUpdate(45);
    try {
        JumpTo(GetCurChar(), Line);
        // The jump may end on another line, and toggling there would mark the wrong one.
        if (GetCurLine() == Line) ToggleBookMark(Number);
    } catch (...) {
        EndUpdate();
        throw;
    }
    EndUpdate();
}

void TCustomMemoSource::FSetBookMark(int32_t Line, int32_t Number)
{
    if (Line < 0 || Line >= GetStrCount()) return;
    // Nothing is cleared first, so unlike SetBookmark this lets one number stand on several lines.
    BookMarks.SetBookMark(0, Line, Number);
    UpdateGutterImg(Line);
}

int32_t TCustomMemoSource::FGetBookmark(int32_t Line) const
{
    if (Line < 0 || Line >= GetStrCount()) return 0;
    return BookMarks.GetBookMarkForLine(Line);
}

bool TCustomMemoSource::FindBookMark(int32_t Number, TMemoPoint& P) const
{
    P = {-1, -1};
    if (Number == 0) return false;
    TBookMarkRec r;
    if (!BookMarks.FindBookMark(Number, r)) return false;
    P = {r.Char, r.Line};
    return true;
}

void TCustomMemoSource::GoToBookmark(int32_t Number)
{
    TMemoPoint p;
    if (!FindBookMark(Number, p)) return;
    // The flag holds for this jump only and must be reset on the exception path as well.
    CenterOnJump = true;
    try {
        JumpTo(p.X, p.Y);
    } catch (...) {
        CenterOnJump = false;
        throw;
    }
    CenterOnJump = false;
}

void TCustomMemoSource::UpdateGutterImg(int32_t Line)
{
    BeginUpdate(53);
    UpdateNoEdit(Line, Line);
    EndUpdate();
}

bool TCustomMemoSource::GetImageBit(int32_t Line, int32_t Bit) const
{
    TStringItem* it = GetStringItem(Line);
    return it && Bit >= 0 && Bit < 16 && (it->ImageBits >> Bit) & 1u;
}

void TCustomMemoSource::SetImageBit(int32_t Line, int32_t Bit, bool Value)
{
    TStringItem* it = GetStringItem(Line);
    if (!it || Bit < 0 || Bit >= 16) return;
    const uint16_t bits =
        Value ? uint16_t(it->ImageBits | (1u << Bit)) : uint16_t(it->ImageBits & ~(1u << Bit));
    if (bits == it->ImageBits) return;
    BeginUpdate(53);
    it->ImageBits = bits;
    UpdateNoEdit(Line, Line);
    EndUpdate();
}

void TCustomMemoSource::ClearImageBit(int32_t Line)
{
    TStringItem* it = GetStringItem(Line);
    if (!it || it->ImageBits == 0) return;
    BeginUpdate(53);
    it->ImageBits = 0;
    UpdateNoEdit(Line, Line);
    EndUpdate();
}

// ---- hidden lines ----------------------------------------------------------------------------

void TVisibleLinesList::SetLineVisible(int32_t Line, bool Visible)
{
    // The list holds hidden line numbers in ascending order without repeats; every search here
    // depends on that.
    auto at = std::lower_bound(items_.begin(), items_.end(), Line);
    const bool listed = at != items_.end() && *at == Line;
    if (Visible && listed) items_.erase(at);
    if (!Visible && !listed) items_.insert(at, Line);
}

bool TVisibleLinesList::GetLineVisible(int32_t Line) const
{
    return !std::binary_search(items_.begin(), items_.end(), Line);
}

// Returns the index of the last entry at or below Value (below it when Strict), or -1 when there
// is none, so the result plus one is the number of such entries. CheckIndex compares each entry
// less its index, which is the number of visible lines before it.
int32_t TVisibleLinesList::FindNear(int32_t Value, bool CheckIndex, bool Strict) const
{
    // Entries and entry - index both grow with the index, so the answer is a partition point.
    int32_t lo = 0, hi = Count();
    while (lo < hi) {
        const int32_t mid = lo + (hi - lo) / 2;
        const int32_t v = items_[size_t(mid)] - (CheckIndex ? mid : 0);
        if (Strict ? v < Value : v <= Value)
            lo = mid + 1;
        else
            hi = mid;
    }
    return lo - 1;
}

int32_t TVisibleLinesList::RealToVisibleIndex(int32_t Line) const
{
    // A hidden line gives the index of the nearest visible line above it, or -1 when there is
    // none.
    return Line - (FindNear(Line, false, false) + 1);
}

int32_t TVisibleLinesList::VisibleToRealIndex(int32_t V) const
{
    // The number of invisible lines before the V-th visible one: entries k with entry - k <= V.
    return V + (FindNear(V, true, false) + 1);
}

void TVisibleLinesList::LineChanged(int32_t Line, int32_t Delta)
{
    // An entry for Line itself stays; only later ones move.
    auto first = std::upper_bound(items_.begin(), items_.end(), Line);
    for (auto it = first; it != items_.end(); ++it) *it += Delta;
    if (Delta == -1 && first != items_.end() && first != items_.begin() && *first == *(first - 1))
        items_.erase(first);
}

// ---- folds of the buffer ---------------------------------------------------------------------

TCollapseState TCustomMemoSource::GetCollapseState(int32_t Line) const
{
    TStringItem* it = GetStringItem(Line);
    if (!it) return csNone;
    if (it->LineStates & isExpanded) return csExpanded;
    if (it->LineStates & isCollapsed) return csCollapsed;
    return csNone;
}

void TCustomMemoSource::SetCollapseState(int32_t Line, TCollapseState State)
{
    TStringItem* it = GetStringItem(Line);
    if (!it) return;
    it->LineStates &= uint8_t(~(isExpanded | isCollapsed));
    if (State == csExpanded) it->LineStates |= isExpanded;
    if (State == csCollapsed) it->LineStates |= isCollapsed;
    // This reads the head's new state, so the bits must be set before it.
    CheckCollapsed(Line);
    BeginUpdate(73);
    UpdateNoEdit(Line, MaxInt);
    MemoState |= MemoStateBit(msCountChanged);
    EndUpdate();
}

void TCustomMemoSource::CheckCollapsed(int32_t Line)
{
    TStringItem* head = GetStringItem(Line);
    if (!head) return;
    const bool expanded = head->LineStates & isExpanded;
    // The fold's body is the unbroken run of lines flagged isHidden below the head. The flag stays
    // when the fold opens; HiddenLines alone records what is out of sight.
    for (int32_t i = Line + 1; i < GetStrCount(); ++i) {
        TStringItem* it = GetStringItem(i);
        if (!(it->LineStates & isHidden)) break;
        HiddenLines.SetLineVisible(i, expanded);
        // Opening shows the whole run, inner folds included, so their collapsed heads have to
        // become expanded to match.
        if (expanded && (it->LineStates & isCollapsed)) {
            it->LineStates &= uint8_t(~isCollapsed);
            it->LineStates |= isExpanded;
        }
    }
}

bool TCustomMemoSource::GetLineVisible(int32_t Line) const
{
    TStringItem* it = GetStringItem(Line);
    // Tells whether the line is flagged as part of a fold body, so it is false even while that
    // fold is open.
    return !it || !(it->LineStates & isHidden);
}

void TCustomMemoSource::SetLineVisible(int32_t Line, bool Visible)
{
    BeginUpdate(73);
    if (SetLineState(Line, Line, !Visible, isHidden)) {
        const bool hide = !Visible && (Line == 0 || !HiddenLines.GetLineVisible(Line - 1) ||
                                       GetCollapseState(Line - 1) == csCollapsed);
        if (Visible || hide) {
            HiddenLines.SetLineVisible(Line, Visible);
            UpdateNoEdit(Line, MaxInt);
            MemoState |= MemoStateBit(msCountChanged);
        }
    }
    EndUpdate();
}

void TCustomMemoSource::ExpandPrevLine(int32_t Line)
{
    // Opens the nearest collapsed head above Line and stops there, without checking that its fold
    // reaches Line.
    for (int32_t i = Line - 1; i >= 0; --i)
        if (GetCollapseState(i) == csCollapsed) {
            SetCollapseState(i, csExpanded);
            return;
        }
}
