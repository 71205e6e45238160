// Text and pixel geometry of the editor view: where a text position is drawn and which text
// position a client pixel shows.
//
// In fixed-pitch mode every character is one average-width cell and every visual line one
// average line high, so the conversions are arithmetic. In proportional mode every character
// is measured in its style's font and every visual line is as high as its tallest character;
// the conversions walk the measured lines, and the painting draws every character at the
// measured place, so that the two directions are exact inverses on every character boundary.
// In both modes the word-wrap list decides which piece of a buffer line a visual line shows.
#include "components/editor/view/zovedu_prop.h"

#include "components/base/zcsystem_parser.h"

#include <algorithm>
#include <climits>

namespace {

// Division rounding towards minus infinity (points above or left of the text).
int32_t floorDiv(int64_t a, int32_t b) { return int32_t(a >= 0 ? a / b : -((-a + b - 1) / b)); }

int clampPx(int64_t v) { return int(std::clamp<int64_t>(v, -100000000, 100000000)); }

// Lines measured one by one this far from the window; beyond, lines count at the average
// height (only the sign and the magnitude of such a distance matter: it is off the screen).
constexpr int32_t MeasuredReach = 2000;

// Measured lines kept at most; the cache starts again when it is full.
constexpr size_t MeasuredLinesKept = 4096;

}  // namespace

// ---- proportional measuring -------------------------------------------------------------------

TCustomZOVedu::TPropCache& TCustomZOVedu::propCache()
{
    if (!prop_) prop_ = std::make_shared<TPropCache>();
    if (prop_->Source != GetSource()) {
        prop_->Lines.clear();
        prop_->Source = GetSource();
    }
    return *prop_;
}

void TCustomZOVedu::propMetricsChanged()
{
    if (prop_) {
        for (TPropFont& f : prop_->Fonts) f.Known = false;
        prop_->Lines.clear();
    }
    propMeasureHook();
}

void TCustomZOVedu::propMeasureHook()
{
    TCustomMemoSource* s = GetSource();
    if (!s || s->ActiveMemo != this) return;
    const bool measure = !useMonoFont_;
    const bool had = bool(s->OnGetLineHeight);
    s->OnGetLineHeight = measure ? TOnGetLineHeightEvent(this, &TCustomZOVedu::GetLineHeight) : nullptr;
    // Every line is measured again in the new fonts (and forgets its old measure).
    if (measure || had) s->ParserChanged();
}

TCustomZOVedu::TPropFont& TCustomZOVedu::propFont(int Style)
{
    TPropFont& f = propCache().Fonts[size_t(std::clamp(Style, 0, 256))];
    if (f.Known) return f;
    f.Known = true;
    f.Latin.fill(-1);
    f.Upper = false;
    if (!f.Font) f.Font = std::make_unique<TFont>();
    TCustomMemoSource* s = GetSource();
    TSimpleParser* parser = s->GetSyntaxParser();
    const TMemoFont* m = font_;
    if (Style < 256) {
        // The same choice as the fixed-pitch painting makes: the syntax scheme's font first
        // (never upper-cased), then the view's style, then the view's font; style 0 while only
        // web addresses are marked is plain text.
        const bool lookup = Style != 0 || (parser && HasOption(moColorSyntax)) || !s->HighlightUrls;
        TFont* pf = lookup && parser ? parser->GetFont(Style) : nullptr;
        if (pf) {
            f.Font->Assign(pf);
            m = nullptr;
        } else if (lookup) {
            m = styleFont(uint8_t(Style));
            f.Upper = Style < textStyles_->Count() && textStyles_->GetItem(Style)->GetUpperCase();
        }
    }
    if (m) {
        f.Font->SetName(m->GetName());
        f.Font->SetHeight(m->GetHeight());
        f.Font->SetStyle(m->GetStyle());
    }
    f.Metrics = std::make_unique<QFontMetrics>(f.Font->GetQFont());
    f.Ascent = std::max(0, f.Metrics->ascent());
    f.Descent = std::max(0, f.Metrics->descent());
    // A font that measures nothing still gives lines of one pixel.
    if (f.Ascent + f.Descent == 0) f.Ascent = 1;
    return f;
}

int32_t TCustomZOVedu::blankWidth() { return std::max(1, propFont(256).Advance(U' ')); }

TMemoCells TCustomZOVedu::lineCells(int32_t Line)
{
    TCustomMemoSource* s = GetSource();
    if (!s || Line < 0 || Line >= s->GetStrCount()) return {};
    const TLineText& stored = s->GetStoredText(Line);
    // Latin-1 characters take one cell each: such a line is never scanned.
    if (stored.IsNarrow()) return {};
    if (stored.find(U'\t') == TLineText::npos) return TMemoCells(stored.WideData(), stored.size());
    const TMemoString t = s->GetLine(Line);
    return TMemoCells(t, t.size());
}

int32_t TCustomZOVedu::DisplayColumn(TMemoPoint P)
{
    return int32_t(std::clamp<int64_t>(lineCells(P.Y).CellOf(P.X), INT_MIN / 2, INT_MAX / 2));
}

const TCustomZOVedu::TPropLine& TCustomZOVedu::propLine(int32_t Line, const TStringItem* Item)
{
    TCustomMemoSource* s = GetSource();
    TMemoString text;
    std::string styles;
    if (Line >= 0 && Line < s->GetStrCount()) {
        // The characters the painting draws: tabs expanded, blanks and tabs shown as symbols
        // when asked, with the colour bytes of the stored characters spread over the tabs.
        const bool special = HasOption(moDrawSpecialSymbols);
        const char32_t space = special ? specialSymbols_->GetSpaceChar() : 0;
        const char32_t tab = special ? specialSymbols_->GetTabChar() : 0;
        text = s->GetSpecialString(Line, special, space, tab);
        if (HasOption(moColorSyntax)) {
            // While the buffer parses, the line's colours are read from its record: asking the
            // buffer would start the parse again.
            styles = Item ? Item->ColorBytes.str() : std::string(s->ColorDataView(Line));
            const TLineText& stored = s->GetStoredText(Line);
            styles.resize(stored.size(), '\0');
            if (stored.find(U'\t') != TLineText::npos) s->CheckColorData(s->GetStoredLine(Line), styles);
        }
    }
    styles.resize(text.size(), '\0');
    for (size_t i = 0; i < text.size(); ++i) {
        const TPropFont& f = propFont(uint8_t(styles[i]));
        text[i] = MemoVisibleChar(f.Upper ? MemoUpCase(text[i]) : text[i]);
    }
    TPropCache& c = propCache();
    if (const auto it = c.Lines.find(Line); it != c.Lines.end())
        if (it->second.Text == text && it->second.Styles == styles) return it->second;
    if (c.Lines.size() >= MeasuredLinesKept) c.Lines.clear();
    TPropLine& L = c.Lines[Line];
    L.Text = std::move(text);
    L.Styles = std::move(styles);
    propMeasure(L);
    return L;
}

void TCustomZOVedu::propMeasure(TPropLine& L)
{
    const size_t n = L.Text.size();
    L.Styles.resize(n, '\0');
    L.X.resize(n + 1);
    int64_t x = 0;
    int32_t ascent = 0, descent = 0;
    for (size_t i = 0; i < n; ++i) {
        TPropFont& f = propFont(uint8_t(L.Styles[i]));
        L.X[i] = int32_t(std::min<int64_t>(x, INT_MAX / 4));
        // A combining mark is drawn on the character before it.
        if (i == 0 || !MemoIsJoiningMark(L.Text[i])) x += f.Advance(L.Text[i]);
        ascent = std::max(ascent, f.Ascent);
        descent = std::max(descent, f.Descent);
    }
    L.X[n] = int32_t(std::min<int64_t>(x, INT_MAX / 4));
    if (n == 0) {
        const TPropFont& f = propFont(256);
        ascent = f.Ascent;
        descent = f.Descent;
    }
    L.Ascent = ascent;
    L.Descent = descent;
}

void TCustomZOVedu::propExtent(const TPropLine& L, int32_t From, int32_t To, int32_t& Ascent,
                               int32_t& Descent)
{
    From = std::max(From, 0);
    To = std::min<int32_t>(To, int32_t(L.Text.size()));
    if (From == 0 && To == int32_t(L.Text.size())) {
        Ascent = L.Ascent;
        Descent = L.Descent;
        return;
    }
    Ascent = Descent = 0;
    if (From >= To) {
        const TPropFont& f = propFont(256);
        Ascent = f.Ascent;
        Descent = f.Descent;
        return;
    }
    // Runs of one style share one font: each style is looked up once per run.
    for (int32_t i = From; i < To;) {
        const uint8_t st = uint8_t(L.Styles[size_t(i)]);
        const TPropFont& f = propFont(st);
        Ascent = std::max(Ascent, f.Ascent);
        Descent = std::max(Descent, f.Descent);
        while (i < To && uint8_t(L.Styles[size_t(i)]) == st) ++i;
    }
}

void TCustomZOVedu::GetLineHeight(TObject*, int32_t Index, TStringItem* Item)
{
    if (!Item) return;
    if (useMonoFont_) {
        Item->SetPixelSize(LineHeight(), 0, 0);
        return;
    }
    const TPropLine& L = propLine(Index, Item);
    Item->SetPixelSize(L.Ascent + L.Descent, L.X.back(), L.Ascent);
}

int32_t TCustomZOVedu::VisualLineHeight(int32_t VLine)
{
    if (useMonoFont_) return LineHeight();
    int32_t line, start;
    VisualToBuffer(VLine, line, start);
    if (line < 0 || line >= GetSource()->GetStrCount()) return LineHeight();
    const TPropLine& L = propLine(line);
    int32_t a, d;
    propExtent(L, start, wordWrap_ ? SegmentEnd(line, start) : MaxInt, a, d);
    return std::max(1, a + d);
}

int32_t TCustomZOVedu::propVisibleLines(int32_t From, int Height)
{
    int32_t n = 0;
    int64_t y = 0;
    const int32_t count = VisualLineCount();
    for (int32_t v = From; v < count; ++v) {
        y += VisualLineHeight(v);
        if (y > Height) break;
        ++n;
    }
    // Below the text, lines count at the average height.
    if (y <= Height) n += int32_t((Height - y) / LineHeight());
    return std::max<int32_t>(1, n);
}

int32_t TCustomZOVedu::VisibleLineCount()
{
    if (!useMonoFont_) return propVisibleLines(winLine_, ClientHeight());
    return std::max<int32_t>(1, ClientHeight() / LineHeight());
}

int32_t TCustomZOVedu::CaretHeight()
{
    if (useMonoFont_) return LineHeight();
    int32_t seg;
    return VisualLineHeight(GetWBPositionEx(GetSource()->GetCaretPoint(), seg).Y);
}

// ---- line data and metrics --------------------------------------------------------------------

int32_t TCustomZOVedu::GetWrapMargin()
{
    if (HasOption(moBreakWordAtMargin)) return clampPx(int64_t(marginPos_) * CharWidth() + PaintX());
    return ClientWidth();
}

void TCustomZOVedu::GetStrData(int32_t Line, TMemoString& S, std::string& ColorS)
{
    TCustomMemoSource* s = GetSource();
    S.clear();
    ColorS.clear();
    if (Line < 0 || Line >= s->GetStrCount()) return;
    S = s->GetLine(Line);
    if (HasOption(moColorSyntax)) ColorS = s->GetColorData(Line);
}

void TCustomZOVedu::GetStrDataEx(TMemoPoint& P, TMemoString& S, std::string& ColorS)
{
    GetStrData(P.Y, S, ColorS);
    if (!wordWrap_) return;
    const int32_t vl = BufferToVisual(P.Y, P.X);
    int32_t line, start;
    VisualToBuffer(vl, line, start);
    P = {P.X - start, vl};
    if (start > 0) {
        S = size_t(start) < S.size() ? S.substr(size_t(start)) : TMemoString();
        ColorS = size_t(start) < ColorS.size() ? ColorS.substr(size_t(start)) : std::string();
    }
}

int32_t TCustomZOVedu::GetRealLineHeight(int32_t Line)
{
    if (useMonoFont_ || Line < 0 || Line >= GetSource()->GetStrCount()) return LineHeight();
    const TPropLine& L = propLine(Line);
    return std::max(1, L.Ascent + L.Descent);
}

int32_t TCustomZOVedu::GetRealLineWidth(int32_t Line)
{
    TCustomMemoSource* s = GetSource();
    if (Line < 0 || Line >= s->GetStrCount()) return 0;
    const int64_t cells = lineCells(Line).CellOf(s->LineLength(Line)) * CharWidth();
    if (useMonoFont_) return clampPx(cells);
    const int32_t w = propLine(Line).X.back();
    return w > 0 ? w : clampPx(cells);
}

int32_t TCustomZOVedu::GetBaseLine(int32_t Line)
{
    if (useMonoFont_ || Line < 0 || Line >= GetSource()->GetStrCount()) return 0;
    return propLine(Line).Ascent;
}

int32_t TCustomZOVedu::GetWrappedLineHeight(int32_t Line)
{
    if (!wordWrap_) return GetRealLineHeight(Line);
    const int32_t first = BufferToVisual(Line, 0);
    const int32_t next = std::max(first + 1, BufferToVisual(Line + 1, 0));
    if (useMonoFont_) return (next - first) * LineHeight();
    int64_t h = 0;
    for (int32_t v = first; v < next; ++v) h += VisualLineHeight(v);
    return clampPx(h);
}

int32_t TCustomZOVedu::GetWrappedLineHeightEx(int32_t Line, int32_t& Pos, bool Next, bool OnlyOne,
                                              int32_t& BaseLine)
{
    const int32_t len = GetSource()->LineLength(Line);
    int32_t v = BufferToVisual(Line, std::max(0, Pos - 1));
    int32_t l, start;
    VisualToBuffer(v, l, start);
    if (Next) {
        const int32_t end = SegmentEnd(Line, start);
        if (l != Line || end == MaxInt) {
            // No segment follows: the line's end.
            Pos = len + 1;
            BaseLine = GetBaseLine(Line);
            return 0;
        }
        VisualToBuffer(++v, l, start);
    }
    if (l != Line) {
        // A line without a visual line of its own (past the text): as a whole.
        Pos = Next ? len + 1 : 0;
        BaseLine = GetBaseLine(Line);
        return GetRealLineHeight(Line);
    }
    int64_t h = 0;
    int32_t end = start;
    for (;;) {
        h += VisualLineHeight(v);
        end = std::min(len, SegmentEnd(Line, start));
        BaseLine = 0;
        if (!useMonoFont_) {
            int32_t a, d;
            propExtent(propLine(Line), start, end, a, d);
            BaseLine = a;
        }
        if (OnlyOne || end >= len) break;
        VisualToBuffer(++v, l, start);
        if (l != Line) break;
    }
    Pos = end + (Next ? 1 : 0);
    return clampPx(h);
}

int32_t TCustomZOVedu::GetWrappedLineWidth(int32_t Line, int32_t& Pos, bool OnlyOne)
{
    int32_t l = -1, start = 0;
    if (wordWrap_) VisualToBuffer(BufferToVisual(Line, std::max(0, Pos - 1)), l, start);
    // The segment's end is the next segment's start on the same line; the last segment of a
    // line has no end (its width is unbounded).
    const int32_t end = l == Line ? SegmentEnd(Line, start) : MaxInt;
    if (end == MaxInt) {
        Pos = MaxInt;
        return MaxInt;
    }
    const int32_t begin = OnlyOne ? start : 0;
    Pos = end + 1;
    if (useMonoFont_) {
        const TMemoCells cells = lineCells(Line);
        return clampPx((cells.CellOf(end) - cells.CellOf(begin)) * CharWidth());
    }
    const TPropLine& L = propLine(Line);
    const int32_t n = int32_t(L.Text.size());
    return L.X[size_t(std::min(end, n))] - L.X[size_t(std::min(begin, n))];
}

int32_t TCustomZOVedu::LineToPixel(int32_t From, int32_t To, int32_t Pos)
{
    if (To <= From) return 0;
    const int32_t a = BufferToVisual(From, Pos > 1 ? Pos - 1 : 0);
    const int32_t b = BufferToVisual(To, 0);
    if (useMonoFont_) return clampPx(int64_t(b - a) * LineHeight());
    int64_t h = 0;
    for (int32_t v = a; v < b; ++v) h += VisualLineHeight(v);
    return clampPx(h);
}

int32_t TCustomZOVedu::CalcSpacesSize(int32_t Count, TMemoPoint)
{
    if (!HandleAllocated() || Count == 0) return 0;
    return clampPx(int64_t(Count) * (useMonoFont_ ? std::max(1, CharWidth()) : blankWidth()));
}

int32_t TCustomZOVedu::GetStringSize(int32_t Line, int32_t Start, int32_t Count)
{
    if (useMonoFont_) {
        const TMemoCells cells = lineCells(Line);
        return clampPx((cells.CellOf(int64_t(Start) + Count) - cells.CellOf(Start)) * CharWidth());
    }
    return TextToPixelChar({Start + Count, Line}) - TextToPixelChar({Start, Line});
}

// ---- conversions ------------------------------------------------------------------------------

TMemoPoint TCustomZOVedu::GetWBPositionEx(TMemoPoint P, int32_t& SegStart)
{
    SegStart = 0;
    const int32_t vl = BufferToVisual(P.Y, P.X);
    if (!wordWrap_) return {P.X, vl};
    int32_t line, start;
    VisualToBuffer(vl, line, start);
    if (line == P.Y) SegStart = start;
    TMemoPoint w{P.X - SegStart, vl};
    if (SegmentEnd(P.Y, SegStart) != MaxInt || P.Y >= GetSource()->GetStrCount()) return w;
    // A caret far right of the line's last segment stands where the text would go on: on a
    // following visual line.
    if (useMonoFont_) {
        const int32_t width = std::max(1, wrappedWidth_ - 1);
        if (wrappedWidth_ > 0 && w.X > width + 1) {
            w.Y = int32_t(std::min<int64_t>(MaxInt - 1, int64_t(w.Y) + w.X / width));
            w.X = 0;
        }
    } else if (HandleAllocated()) {
        CalcWrapPos(P.Y, SegStart, w);
    }
    return w;
}

int32_t TCustomZOVedu::TextToPixelLine(TMemoPoint P)
{
    int32_t seg;
    const int32_t vl = GetWBPositionEx(P, seg).Y;
    if (useMonoFont_) return clampPx(int64_t(vl - winLine_) * LineHeight());
    const int32_t from = std::min(vl, winLine_), to = std::max(vl, winLine_);
    const int32_t measured = std::min(to, from + MeasuredReach);
    int64_t h = 0;
    for (int32_t v = from; v < measured; ++v) h += VisualLineHeight(v);
    h += int64_t(to - measured) * LineHeight();
    return clampPx(vl < winLine_ ? -h : h);
}

int32_t TCustomZOVedu::TextToPixelChar(TMemoPoint P)
{
    int32_t seg;
    const TMemoPoint w = GetWBPositionEx(P, seg);
    if (useMonoFont_) {
        // Within the segment the caret is counted in cells; far right of a wrapped line's end
        // (on a following visual line) in blanks.
        int64_t cell = w.X;
        if (w.X == P.X - seg) {
            const TMemoCells cells = lineCells(P.Y);
            cell = cells.CellOf(P.X) - cells.CellOf(seg);
        }
        return clampPx(PaintX() + (cell - winChar_) * CharWidth());
    }
    const int64_t base = int64_t(PaintX()) - int64_t(winChar_) * CharWidth();
    const int64_t col = int64_t(seg) + w.X;
    if (col < 0) return clampPx(base - CalcSpacesSize(int32_t(std::max<int64_t>(-col, INT_MIN + 1)), P));
    const TPropLine& L = propLine(P.Y);
    const int64_t n = int64_t(L.Text.size());
    const int64_t x = L.X[size_t(std::min(col, n))] - L.X[size_t(std::min<int64_t>(seg, n))];
    const int64_t beyond = col > n ? CalcSpacesSize(int32_t(std::min<int64_t>(col - n, INT_MAX / 2)), P) : 0;
    return clampPx(base + x + beyond);
}

TPoint TCustomZOVedu::GetCurentPosinPixels() { return TextToPixelPoint(GetSource()->GetCaretPoint()); }

int32_t TCustomZOVedu::PixelToTextLine(int& Y, int32_t& Pos, bool Clamp)
{
    const bool clampEnd = Clamp && !GetSource()->HasOption(soBeyondFileEnd);
    int32_t vl;
    if (useMonoFont_) {
        vl = winLine_ + floorDiv(Y, LineHeight());
    } else {
        const int32_t count = VisualLineCount();
        vl = winLine_;
        int64_t y = 0;
        if (Y >= 0) {
            for (;;) {
                if (vl >= count) {
                    // Below the text every line is of the average height.
                    vl += int32_t(std::min<int64_t>((Y - y) / LineHeight(), MaxInt - 1 - int64_t(vl)));
                    break;
                }
                const int32_t h = VisualLineHeight(vl);
                if (y + h > Y) break;
                y += h;
                ++vl;
            }
        } else {
            while (y > Y && vl > 0) y -= VisualLineHeight(--vl);
            if (y > Y) vl -= int32_t(std::min<int64_t>((y - Y + LineHeight() - 1) / LineHeight(), MaxInt));
        }
    }
    if (clampEnd) vl = std::min(vl, VisualLineCount() - 1);
    vl = std::max(0, vl);
    int32_t line, start;
    VisualToBuffer(vl, line, start);
    Pos = start + 1;
    return line;
}

int32_t TCustomZOVedu::PixelToTextChar(int32_t Line, int32_t Pos, bool Clamp, int X)
{
    if (useMonoFont_) {
        const int32_t cw = CharWidth();
        const int64_t off = int64_t(X) - PaintX();
        if (const TMemoCells cells = lineCells(Line); !cells.Plain()) {
            // Wide characters and combining marks: the nearer character boundary, never inside
            // a character with its marks.
            const int64_t x = off + (int64_t(winChar_) + cells.CellOf(Pos - 1)) * cw;
            int64_t col = cells.ColumnNear(x, cw, X >= GetWrapMargin());
            if (wordWrap_ && Clamp) {
                int32_t p = Pos;
                const int32_t width = GetWrappedLineWidth(Line, p, true);
                if (width != MaxInt && p != MaxInt) {
                    const int64_t last = cells.Snap(p - 2, -1);  // the segment's last column
                    if (off >= width) col = last;
                    col = std::min(col, last);
                }
            }
            return int32_t(std::clamp<int64_t>(col, INT_MIN / 2, INT_MAX / 2));
        }
        const int32_t cells = floorDiv(off, cw);
        const int64_t rem = off - int64_t(cells) * cw;
        int64_t col = int64_t(cells) + winChar_ + Pos - 1;
        bool roundedUp = false;
        if (2 * rem > cw && X < GetWrapMargin()) {
            ++col;
            roundedUp = true;
        }
        if (wordWrap_ && Clamp) {
            int32_t p = Pos;
            const int32_t width = GetWrappedLineWidth(Line, p, true);
            if (width != MaxInt && p != MaxInt) {
                const int32_t last = p - 2;  // the segment's last column
                if (off >= width || (roundedUp && off + cw / 2 >= width)) col = last;
                col = std::min<int64_t>(col, last);
            }
        }
        return int32_t(std::clamp<int64_t>(col, INT_MIN / 2, INT_MAX / 2));
    }
    const int64_t x = int64_t(X) - PaintX() + int64_t(winChar_) * CharWidth();
    const int32_t start = std::max(0, Pos - 1);
    const int32_t bw = blankWidth();
    if (x < 0) return int32_t(std::max<int64_t>(start + floorDiv(x, bw), INT_MIN / 2));
    const TPropLine& L = propLine(Line);
    const int32_t n = int32_t(L.Text.size());
    const int32_t from = std::min(start, n);
    const int32_t segEnd = wordWrap_ ? std::min(n, SegmentEnd(Line, start)) : n;
    const int64_t base = L.X[size_t(from)];
    // A character counts when more than half of it lies left of x: the first one that does
    // not is where the column is (its middle, twice, compared with twice x).
    const auto mid = [&](int32_t c) { return int64_t(L.X[size_t(c)]) + L.X[size_t(c) + 1] - 2 * base; };
    int32_t lo = from, hi = std::max(from, segEnd);
    while (lo < hi) {
        const int32_t m = lo + (hi - lo) / 2;
        if (mid(m) < 2 * x)
            lo = m + 1;
        else
            hi = m;
    }
    int64_t col = lo;
    if (col == n) {
        // Past the text, the rest is counted in blanks: to the nearer one, or down beyond the
        // wrap margin (the column must stay on this visual line).
        const int64_t rest = x - (int64_t(L.X[size_t(n)]) - base);
        if (rest > 0) col += X >= GetWrapMargin() ? rest / bw : (rest + bw / 2) / bw;
    }
    if (wordWrap_ && Clamp && segEnd < n && x >= int64_t(L.X[size_t(segEnd)]) - base) col = segEnd - 1;
    if (wordWrap_ && Clamp && segEnd < n) col = std::min<int64_t>(col, segEnd - 1);
    // Never between a character and the marks joined to it.
    while (col > 0 && col < n && MemoIsJoiningMark(L.Text[size_t(col)])) ++col;
    return int32_t(std::clamp<int64_t>(col, INT_MIN / 2, INT_MAX / 2));
}

void TCustomZOVedu::MouseToTextPoint(int X, int Y, TMemoPoint& P, bool Clamp)
{
    TCustomMemoSource* s = GetSource();
    int32_t line, start;
    if (useMonoFont_) {
        int32_t vl = winLine_ + floorDiv(Y, LineHeight());
        if (Clamp && !s->HasOption(soBeyondFileEnd)) vl = std::min(vl, VisualLineCount() - 1);
        vl = std::max(0, vl);
        VisualToBuffer(vl, line, start);
    } else {
        int y = Y;
        int32_t pos;
        line = PixelToTextLine(y, pos, Clamp);
        start = pos - 1;
        if (line < 0) {
            line = 0;
            start = 0;
        }
        if (!s->HasOption(soBeyondFileEnd) && line >= s->GetStrCount()) {
            int32_t l;
            VisualToBuffer(VisualLineCount() - 1, l, start);
            line = l;
        }
    }
    P.Y = line;
    P.X = PixelToTextChar(line, start + 1, true, X);
}

void TCustomZOVedu::ConvertMousePosEx(int X, int Y, TMemoPoint& P, bool Clamp)
{
    if (wordWrap_) X = std::min(X, GetWrapMargin());
    MouseToTextPoint(X, Y, P, Clamp);
}
