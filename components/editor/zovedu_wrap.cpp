// The editor view's word wrap: the visual lines and their mapping to buffer lines.
#include "components/editor/zovedu.h"

#include <algorithm>

// Splits buffer lines into visual lines and converts positions between the two. The shared state
// is wrap_, a list of pieces sorted by line and start character, which wrapAll builds whole and
// rewrap patches after an edit. The mapping methods search this list, so it must be current before
// they are called; with wrapping off or an empty list, they treat visual and buffer lines as the
// same.
int32_t TCustomZOVedu::wrapWidth()
{
    return std::max<int32_t>(1, HasOption(moBreakWordAtMargin) ? marginPos_ : VisibleCharCount());
}

void TCustomZOVedu::wrapLine(int32_t Line, int32_t Width, std::vector<TVisualLine>& Out)
{
    const TMemoString t = GetSource()->GetLine(Line);
    const int32_t len = int32_t(t.size());
    int32_t pos = 0;
    Out.push_back({Line, 0});
    // "ab cdef" at width 4 gives "ab " and "cdef": the blank stays at the end of its piece. The
    // width must be at least 1, or pos would never advance.
    while (len - pos > Width) {
        // Break after the last blank that fits; a word longer than the width is cut.
        int32_t end = pos + Width;
        int32_t b = end;
        while (b > pos && t[size_t(b - 1)] != U' ') --b;
        if (b > pos) end = b;
        pos = end;
        Out.push_back({Line, pos});
    }
}

void TCustomZOVedu::wrapAll()
{
    wrap_.clear();
    wrappedCount_ = 0;
    wrappedWidth_ = -1;
    if (!wordWrap_) return;
    const int32_t w = wrapWidth();
    wrappedWidth_ = w;
    // An empty buffer counts as one line, so wrap_ gets an entry for the caret to stand on.
    const int32_t n = std::max<int32_t>(1, GetSource()->GetStrCount());
    wrap_.reserve(size_t(n));
    for (int32_t i = 0; i < n; ++i) wrapLine(i, w, wrap_);
    wrappedCount_ = n;
}

void TCustomZOVedu::rewrap(int32_t First, int32_t Last)
{
    if (!wordWrap_) return;
    const int32_t n = std::max<int32_t>(1, GetSource()->GetStrCount());
    const int32_t oldN = wrappedCount_;
    const int32_t delta = n - oldN;
    if (wrap_.empty() || First < 0 || First > Last || First >= n) return wrapAll();
    // The changed lines First..Last were oldFirst..oldLast before; the lines after them only moved.
    int32_t oldLast;
    if (Last >= n - 1) {
        Last = n - 1;
        oldLast = oldN - 1;
    } else {
        oldLast = Last - delta;
    }
    // An oldLast of First - 1 is a pure insertion with nothing to erase; anything lower does not
    // fit the old list, so it is rebuilt.
    if (oldLast < First - 1) return wrapAll();
    const auto byLine = [](const TVisualLine& a, int32_t l) { return a.Line < l; };
    const auto lo = std::lower_bound(wrap_.begin(), wrap_.end(), First, byLine);
    const auto hi = std::lower_bound(lo, wrap_.end(), oldLast + 1, byLine);
    std::vector<TVisualLine> pieces;
    const int32_t w = wrapWidth();
    for (int32_t i = First; i <= Last; ++i) wrapLine(i, w, pieces);
    const size_t at = size_t(lo - wrap_.begin());
    wrap_.erase(lo, hi);
    wrap_.insert(wrap_.begin() + std::ptrdiff_t(at), pieces.begin(), pieces.end());
    if (delta != 0)
        for (size_t j = at + pieces.size(); j < wrap_.size(); ++j) wrap_[j].Line += delta;
    wrappedCount_ = n;
}

int32_t TCustomZOVedu::VisualLineCount()
{
    if (wordWrap_) return std::max<int32_t>(1, int32_t(wrap_.size()));
    return std::max<int32_t>(1, GetSource()->GetStrCount());
}

void TCustomZOVedu::VisualToBuffer(int32_t VLine, int32_t& Line, int32_t& StartChar)
{
    StartChar = 0;
    if (!wordWrap_ || wrap_.empty()) {
        Line = VLine;
        return;
    }
    if (VLine < 0) VLine = 0;
    if (VLine >= int32_t(wrap_.size())) {
        // Beyond the last visual line: the lines that would follow it.
        Line = wrap_.back().Line + (VLine - int32_t(wrap_.size()) + 1);
        return;
    }
    Line = wrap_[size_t(VLine)].Line;
    StartChar = wrap_[size_t(VLine)].Start;
}

int32_t TCustomZOVedu::BufferToVisual(int32_t Line, int32_t Char)
{
    if (!wordWrap_ || wrap_.empty()) return Line;
    if (Line > wrap_.back().Line) return int32_t(wrap_.size()) - 1 + (Line - wrap_.back().Line);
    auto it = std::upper_bound(wrap_.begin(), wrap_.end(), TVisualLine{Line, Char},
                               [](const TVisualLine& a, const TVisualLine& b) {
                                   return a.Line < b.Line || (a.Line == b.Line && a.Start < b.Start);
                               });
    // upper_bound with Start <= Char: step back to the piece holding Char.
    while (it != wrap_.end() && it->Line == Line && it->Start <= Char) ++it;
    // The piece holding Char is the one before the first that starts later: with starts 0 and 40,
    // Char 40 belongs to the second piece.
    return std::max<int32_t>(0, int32_t(it - wrap_.begin()) - 1);
}
