// The editor view's visual lines: word wrap, and lines hidden by folding.
//
// With word wrap on, the view keeps one break record for every place where a buffer line
// continues on a further visual line, sorted by (line, column). Lines that fit keep nothing, so
// a page of short lines costs nothing, and a visual line is found by halving: the segment that
// starts at record k sits on visual line record.Line + k + 1 (every earlier break adds a line).
// The records cover the lines from the top down to where something has read: a new document
// is wrapped as far as the rows shown and the caret need, and whole only when the count of all
// rows is asked for (the vertical bar's range).
//
// With word wrap off and moHideInvisibleLines on, folding is in force: the buffer's list of
// hidden lines maps visual lines to buffer lines.
#include "components/editor/buffer/zcstring_lines.h"
#include "components/editor/view/zovedu_prop.h"

#include "platform/classes/lists.h"

#include <algorithm>

namespace {

// Appends the breaks of one line of Len characters (Text(i) gives character i) to Out: a
// segment starting at pos holds at most Room(pos) characters and ends after the last delimiter
// that fits, or is cut inside the word when it holds none.
template <class TText, class TRoom>
void breakLine(const TText& Text, int32_t Len, int32_t Line, const TRoom& Room, const TCustomMemoSource* S,
               std::vector<TCustomZOVedu::TWrapBreak>& Out)
{
    int32_t pos = 0;
    for (int32_t width = Room(pos); Len - pos > width; width = Room(pos)) {
        int32_t end = pos + width;
        int32_t b = end;
        while (b > pos && !S->IsDelimiter(Text(b - 1))) --b;
        if (b > pos) end = b;
        pos = end;
        Out.push_back({Line, pos});
    }
}

// Break order: by line, then by column.
bool breakBefore(const TCustomZOVedu::TWrapBreak& A, const TCustomZOVedu::TWrapBreak& B)
{
    return A.Line < B.Line || (A.Line == B.Line && A.Start < B.Start);
}

}  // namespace

bool TCustomZOVedu::HideLines() const { return HasOption(moHideInvisibleLines) && !wordWrap_; }

int32_t TCustomZOVedu::wrapWidth()
{
    // Proportional lines are wrapped at a width in pixels, fixed-pitch ones at a column.
    if (!useMonoFont_) return std::max<int32_t>(1, GetWrapMargin() - PaintX());
    return std::max<int32_t>(1, HasOption(moBreakWordAtMargin) ? marginPos_ : VisibleCharCount());
}

void TCustomZOVedu::wrapLine(int32_t Line, int32_t Width, std::vector<TWrapBreak>& Out)
{
    const TCustomMemoSource* s = GetSource();
    if (!useMonoFont_) {
        // The room of a segment: the characters that fit into the width less one (at least
        // one), and one more that may stand past the margin (a blank after a word).
        const std::vector<int32_t> x = propLine(Line).X;
        const TMemoString t = s->GetLine(Line);
        const int32_t n = std::min<int32_t>(int32_t(t.size()), int32_t(x.size()) - 1);
        const auto room = [&](int32_t pos) {
            const auto fit =
                std::upper_bound(x.begin() + pos, x.begin() + n + 1, int64_t(x[size_t(pos)]) + Width);
            const int32_t k = int32_t(fit - x.begin()) - 1 - pos;
            return std::max(1, k - 1) + 1;
        };
        breakLine([&t](int32_t i) { return t[size_t(i)]; }, n, Line, room, s, Out);
        return;
    }
    const auto room = [Width](int32_t) { return Width; };
    const TLineText& stored = s->GetStoredText(Line);
    if (const TMemoCells cells = lineCells(Line); !cells.Plain()) {
        // Wide characters take two of the Width cells, combining marks none: a segment holds
        // the characters whose cells fit (at least one), with the marks joined to the last.
        const auto roomInCells = [&cells, Width](int32_t pos) {
            return std::max<int32_t>(1, int32_t(cells.ColumnAt(cells.CellOf(pos) + Width) - pos));
        };
        const TMemoString t = s->GetLine(Line);
        breakLine([&t](int32_t i) { return t[size_t(i)]; }, int32_t(t.size()), Line, roomInCells, s, Out);
        return;
    }
    // Positions count tab-expanded columns; a line without tabs is read where it is stored, so a
    // line of megabytes is never copied.
    if (stored.find(U'\t') == TLineText::npos) {
        if (int64_t(stored.size()) <= Width) return;
        breakLine([&stored](int32_t i) { return stored[size_t(i)]; }, int32_t(stored.size()), Line, room, s,
                  Out);
        return;
    }
    const TMemoString t = s->GetLine(Line);
    breakLine([&t](int32_t i) { return t[size_t(i)]; }, int32_t(t.size()), Line, room, s, Out);
}

void TCustomZOVedu::wrapAll()
{
    // The lines are wrapped from the top as they are read: a view that shows the start of a
    // new document and no vertical bar wraps no more than it shows.
    wrap_.clear();
    wrappedCount_ = 0;
    wrappedTo_ = 0;
    wrappedWidth_ = -1;
    if (!wordWrap_) return;
    wrappedWidth_ = wrapWidth();
    wrappedCount_ = GetSource()->GetStrCount();
}

void TCustomZOVedu::wrapThrough(int32_t Line)
{
    if (!wordWrap_ || Line < wrappedTo_) return;
    const TCustomMemoSource* s = GetSource();
    int32_t limit = std::min(s->GetStrCount(), wrappedCount_);
    // Lines changed in an update the view has not heard of yet are wrapped after it, with the
    // breaks of the lines around them moved.
    if (s->UpdateCount > 0) limit = std::min(limit, s->EditedFrom);
    if (wrappedTo_ >= limit) return;
    // A few screens a step: reading down the text asks for one line after another.
    constexpr int32_t Step = 256;
    const int32_t to =
        int32_t(std::min<int64_t>(limit, std::max<int64_t>(int64_t(Line) + 1, int64_t(wrappedTo_) + Step)));
    const int32_t w = wrappedWidth_;
    for (int32_t i = wrappedTo_; i < to; ++i) wrapLine(i, w, wrap_);
    wrappedTo_ = to;
}

bool TCustomZOVedu::hasVisualLine(int64_t VLine)
{
    if (VLine < 1) return true;
    const int32_t n = std::max<int32_t>(1, GetSource()->GetStrCount());
    if (!wordWrap_) return VLine < (HideLines() ? int64_t(VisualLineCount()) : int64_t(n));
    // Every buffer line is at least one visual line.
    if (VLine < n) return true;
    wrapRows(VLine);
    return VLine < int64_t(n) + int64_t(wrap_.size());
}

void TCustomZOVedu::wrapRows(int64_t VLine)
{
    // Each wrapped line is one row and one more per break.
    while (wrappedTo_ < wrappedCount_ && int64_t(wrappedTo_) + int64_t(wrap_.size()) <= VLine) {
        const int32_t before = wrappedTo_;
        wrapThrough(wrappedTo_);
        if (wrappedTo_ == before) break;
    }
}

bool TCustomZOVedu::showsNoText() { return HandleAllocated() && (ClientHeight() <= 0 || ClientWidth() <= 0); }

void TCustomZOVedu::rewrap(int32_t First, int32_t Last)
{
    if (!wordWrap_) return;
    const int32_t n = GetSource()->GetStrCount();
    const int32_t oldN = wrappedCount_;
    const int32_t delta = n - oldN;
    if (wrappedWidth_ < 0 || n == 0 || oldN == 0 || First < 0 || First > n) return wrapAll();
    // Lines First..Last changed and were First..oldLast before; the lines after them only moved
    // by the change of the line count.
    int32_t oldLast;
    if (Last >= n - 1) {
        Last = n - 1;
        oldLast = oldN - 1;
    } else {
        oldLast = Last - delta;
    }
    if (First > Last + 1 || First > oldLast + 1 || oldLast >= oldN) return wrapAll();
    const auto byLine = [](const TWrapBreak& a, int32_t l) { return a.Line < l; };
    wrappedCount_ = n;
    if (First >= wrappedTo_) return;  // below what was wrapped: wrapped when read
    if (oldLast >= wrappedTo_) {
        // The change reaches past the wrapped lines: the lines from First are wrapped when read.
        wrap_.erase(std::lower_bound(wrap_.begin(), wrap_.end(), First, byLine), wrap_.end());
        wrappedTo_ = First;
        return;
    }
    const auto lo = std::lower_bound(wrap_.begin(), wrap_.end(), First, byLine);
    const auto hi = std::lower_bound(lo, wrap_.end(), oldLast + 1, byLine);
    std::vector<TWrapBreak> pieces;
    const int32_t w = wrappedWidth_;
    for (int32_t i = First; i <= Last; ++i) wrapLine(i, w, pieces);
    const size_t at = size_t(lo - wrap_.begin());
    const size_t old = size_t(hi - lo);
    if (pieces.size() == old) {
        std::copy(pieces.begin(), pieces.end(), wrap_.begin() + std::ptrdiff_t(at));
    } else {
        wrap_.erase(lo, hi);
        wrap_.insert(wrap_.begin() + std::ptrdiff_t(at), pieces.begin(), pieces.end());
    }
    if (delta != 0)
        for (size_t j = at + pieces.size(); j < wrap_.size(); ++j) wrap_[j].Line += delta;
    wrappedTo_ += delta;
}

void TCustomZOVedu::wrapChanged(TMemoStates States, int32_t First, int32_t Last)
{
    if (!wordWrap_) return;
    if (States & MemoStateBit(msParserChanged)) return wrapAll();
    // A line count that gains a digit widens the line numbers and narrows the text.
    if (!HasOption(moBreakWordAtMargin) && wrapWidth() != wrappedWidth_) return wrapAll();
    const TCustomMemoSource* s = GetSource();
    const bool edited = States & (MemoStateBit(msEdited) | MemoStateBit(msUndo));
    if (!edited && s->GetStrCount() == wrappedCount_) return;
    // Only the lines that changed are wrapped again: where the buffer says "to the end" because
    // lines came or went, the lines below the edit only moved.
    if (s->EditedTo != MaxInt && s->EditedFrom != MaxInt) {
        First = std::min(First, s->EditedFrom);
        Last = s->EditedTo;
    }
    rewrap(First, Last);
}

bool TCustomZOVedu::UpdateLineNumbersWidth()
{
    if (!HasOption(moLineNumbers)) return false;
    // Scrolling past the end may need a digit more: the column widens and the text narrows.
    const int32_t digits = GetLineNumbersLength();
    const bool changed = lineNumDigits_ != 0 && digits != lineNumDigits_;
    lineNumDigits_ = digits;
    if (!HandleAllocated()) return changed;
    const bool rewrap = wordWrap_ && wrapWidth() != wrappedWidth_;
    if (rewrap) wrapAll();
    if (!changed && !rewrap) return false;
    // Everything right of the gutter moved.
    Invalidate();
    UpdateCaret();
    return true;
}

int32_t TCustomZOVedu::VisualLineCount()
{
    TCustomMemoSource* s = GetSource();
    const int32_t n = std::max<int32_t>(1, s->GetStrCount());
    if (wordWrap_) {
        wrapThrough(MaxInt - 1);
        return int32_t(std::min<int64_t>(MaxInt, int64_t(n) + int64_t(wrap_.size())));
    }
    if (HideLines()) return std::max<int32_t>(1, n - s->HiddenLines.Count());
    return n;
}

void TCustomZOVedu::VisualToBuffer(int32_t VLine, int32_t& Line, int32_t& StartChar)
{
    StartChar = 0;
    if (!wordWrap_) {
        Line = HideLines() && VLine >= 0 ? GetSource()->VisibleToRealIndex(VLine) : VLine;
        return;
    }
    if (VLine < 0) VLine = 0;
    wrapRows(VLine);
    // The number of breaks whose segment starts at or above VLine.
    size_t lo = 0, hi = wrap_.size();
    while (lo < hi) {
        const size_t mid = lo + (hi - lo) / 2;
        if (int64_t(wrap_[mid].Line) + int64_t(mid) + 1 <= VLine)
            lo = mid + 1;
        else
            hi = mid;
    }
    if (lo == 0) {
        Line = VLine;
        return;
    }
    const TWrapBreak& b = wrap_[lo - 1];
    if (int64_t(b.Line) + int64_t(lo) == VLine) {
        Line = b.Line;
        StartChar = b.Start;
    } else {
        Line = int32_t(int64_t(VLine) - int64_t(lo));
    }
}

int32_t TCustomZOVedu::BufferToVisual(int32_t Line, int32_t Char)
{
    if (!wordWrap_) return HideLines() && Line >= 0 ? GetSource()->RealToVisibleIndex(Line) : Line;
    wrapThrough(Line);
    const auto k =
        std::upper_bound(wrap_.begin(), wrap_.end(), TWrapBreak{Line, Char}, breakBefore) - wrap_.begin();
    return int32_t(std::clamp<int64_t>(int64_t(Line) + k, 0, MaxInt - 1));
}

int32_t TCustomZOVedu::SegmentEnd(int32_t Line, int32_t Start)
{
    if (!wordWrap_) return MaxInt;
    wrapThrough(Line);
    const auto it = std::upper_bound(wrap_.begin(), wrap_.end(), TWrapBreak{Line, Start}, breakBefore);
    return it != wrap_.end() && it->Line == Line ? it->Start : MaxInt;
}

int32_t TCustomZOVedu::GetWBStringLength(int32_t Line, int32_t VisualLine)
{
    const int32_t len = GetSource()->LineLength(Line);
    if (!wordWrap_) return len + 1;
    int32_t l, start;
    VisualToBuffer(VisualLine, l, start);
    if (l != Line) return 1;
    return std::min(len, SegmentEnd(Line, start)) - start + 1;
}

void TCustomZOVedu::GetWrapLines(TStrings* Strings)
{
    if (!Strings) return;
    TCustomMemoSource* s = GetSource();
    Strings->BeginUpdate();
    try {
        Strings->Clear();
        for (int32_t i = 0; i < s->GetStrCount(); ++i) {
            const TMemoString t = s->GetLine(i);
            int32_t start = 0;
            do {
                const int32_t end = std::min<int32_t>(int32_t(t.size()), SegmentEnd(i, start));
                Strings->Add(MemoToUtf8(t.substr(size_t(start), size_t(end - start))));
                start = end;
            } while (start < int32_t(t.size()));
        }
    } catch (...) {
        Strings->EndUpdate();
        throw;
    }
    Strings->EndUpdate();
}

bool TCustomZOVedu::CalcWrapPos(int32_t Line, int32_t SegStart, TMemoPoint& P)
{
    if (useMonoFont_ || !wordWrap_ || Line < 0 || Line >= GetSource()->GetStrCount()) return false;
    const TPropLine& L = propLine(Line);
    const int32_t n = int32_t(L.Text.size());
    const int32_t seg = std::clamp(SegStart, 0, n);
    const int64_t width = int64_t(L.X[size_t(n)]) - L.X[size_t(seg)];
    const int64_t room = int64_t(GetWrapMargin()) - PaintX();
    if (width >= room) return false;
    // The characters the visual line can hold: its own, then blanks up to the margin.
    const int64_t available = (n - seg) + (room - width) / blankWidth();
    if (P.X <= available) return false;
    P = {0, int32_t(std::min<int64_t>(int64_t(P.Y) + 1, MaxInt - 1))};
    return true;
}

void TCustomZOVedu::GetBlockWrapLines(TStrings* Strings)
{
    if (!Strings) return;
    TCustomMemoSource* s = GetSource();
    Strings->BeginUpdate();
    try {
        Strings->Clear();
        if (wordWrap_ && s->GetSelectionType() == stStreamSel) {
            const TMemoRect r = s->GetSelectionRect();
            for (int32_t line = std::max(0, r.Top); line <= r.Bottom && line < s->GetStrCount(); ++line) {
                const TMemoString t = s->GetLine(line);
                const int32_t len = int32_t(t.size());
                int32_t from, to;
                s->SelectionBounds(line, from, to);
                from = std::clamp(from, 0, len);
                to = std::clamp(to, from, len);
                // The selected part of every visual line of the line; a line whose selected
                // part is empty still gives one (empty) line.
                int32_t start = 0;
                bool any = false;
                do {
                    const int32_t end = std::min(len, SegmentEnd(line, start));
                    const int32_t a = std::max(from, start), b = std::min(to, end);
                    if (a < b || (!any && from == to && from >= start && from <= end)) {
                        Strings->Add(MemoToUtf8(t.substr(size_t(a), size_t(std::max(0, b - a)))));
                        any = true;
                    }
                    start = end;
                } while (start < len);
            }
        } else {
            TSelectionStrings* sel = s->SelectionStrings();
            for (int i = 0; i < sel->GetCount(); ++i) Strings->Add(sel->Get(i));
        }
    } catch (...) {
        Strings->EndUpdate();
        throw;
    }
    Strings->EndUpdate();
}
