// The editor view: painting in proportional mode. Every visual line is as high as its tallest
// character, and the runs of one line share its base line: a run in a smaller font is moved
// down to it and the strips above and below its glyphs are filled with its background. Every
// character is put at its measured advance, so the geometry finds it where it is drawn.
#include "components/editor/zovedu_prop.h"

#include <algorithm>

namespace {

// A run never holds more characters than this: one text output each.
constexpr int32_t MaxRunLength = 512;

}  // namespace

void TCustomZOVedu::paintPropLines(TCanvas* C, int Top, int Bottom, int TextX, int Right)
{
    TCustomMemoSource* s = GetSource();
    int64_t y = 0;
    for (int32_t v = winLine_; y < Bottom; ++v) {
        int32_t line, start;
        VisualToBuffer(v, line, start);
        if (line >= s->GetStrCount()) {
            // Below the text every row is one average line high, as in fixed-pitch mode.
            if (y + lineHeight_ > Top) paintLine(C, v, int(y), TextX, Right);
            y += lineHeight_;
            continue;
        }
        const int h = VisualLineHeight(v);
        if (y + h > Top) {
            const TPropLine L = propLine(line);
            const int32_t n = int32_t(L.Text.size());
            const int32_t end = wordWrap_ ? std::min(n, SegmentEnd(line, start)) : n;
            int32_t ascent, descent;
            propExtent(L, start, end, ascent, descent);
            paintGutter(C, v, line, start, int(y), h);
            if (HasOption(moLeftIndent) && leftIndent_ > 0) {
                C->GetBrush()->SetColor(GetColor());
                const int fold = FoldColumnWidth();
                C->FillRect({TextX - fold - leftIndent_, int(y), TextX - fold, int(y) + h});
            }
            paintPropSegment(C, line, start, end, int(y), h, ascent, TextX, Right);
        }
        y += h;
    }
}

void TCustomZOVedu::paintPropSegment(TCanvas* C, int32_t Line, int32_t Start, int32_t End, int Y, int H,
                                     int Base, int TextX, int Right)
{
    TCustomMemoSource* s = GetSource();
    // A copy: the measures of other lines may be taken while this one is drawn.
    const TPropLine L = propLine(Line);
    const int32_t n = int32_t(L.Text.size());
    const int32_t bw = blankWidth();
    const int64_t x0 = int64_t(TextX) - int64_t(winChar_) * CharWidth() - L.X[size_t(std::min(Start, n))];
    // The x of column c (past the text, in blanks of the view's font).
    const auto colX = [&](int64_t c) {
        return c <= n ? x0 + L.X[size_t(std::max<int64_t>(c, 0))] : x0 + L.X[size_t(n)] + (c - n) * bw;
    };
    TColor back = GetColor();
    if (HasOption(moUseReadOnlyColor) && s->GetReadOnly()) back = readOnlyColor_;
    const TColor plain = back;
    const uint8_t lineStyle = s->GetLineTextStyle(Line);
    if (lineStyle) back = styleBack(lineStyle);
    int32_t selFrom = 0, selTo = 0;
    const bool showSel = !HideSelection || Focused();
    if (showSel) s->SelectionBounds(Line, selFrom, selTo);
    const TMemoRect found = s->FoundRect;
    const auto inSel = [&](int32_t c) { return c >= selFrom && c < selTo; };
    const auto inFound = [&](int32_t c) {
        return !found.IsEmpty() && Line == found.Top && c >= found.Left && c < found.Right;
    };
    // Runs of one appearance: one font (the same face, size and style) and, unless selected
    // or matched (whose colours replace the style's), the same colours.
    const auto sameLook = [&](uint8_t A, uint8_t B, bool IgnoreColors) {
        if (A == B) return true;
        if (propFont(A).Font->GetHandle() != propFont(B).Font->GetHandle()) return false;
        const TStyleLook &a = styleLook(A), &b = styleLook(B);
        return a.Upper == b.Upper && (IgnoreColors || (a.Fore == b.Fore && a.Back == b.Back));
    };
    const int left = std::max(clipLeft_, TextX), right = std::min(Right, clipRight_);
    // The first character that reaches into the painted strip.
    int32_t c = Start;
    while (c < End && colX(c + 1) <= left) ++c;
    std::vector<int> dx;
    while (c < End && colX(c) < right) {
        const uint8_t st = uint8_t(L.Styles[size_t(c)]);
        const bool sel = inSel(c), fnd = inFound(c);
        int32_t e = c + 1;
        while (e < End && e - c < MaxRunLength && colX(e) < right && inSel(e) == sel && inFound(e) == fnd &&
               sameLook(uint8_t(L.Styles[size_t(e)]), st, sel || fnd))
            ++e;
        const TStyleLook& look = styleLook(st);
        TColor fore, bg;
        runColors(look, sel, fnd, lineStyle, plain, back, fore, bg);
        const TPropFont& f = propFont(st);
        C->GetFont()->Assign(f.Font.get());
        C->GetFont()->SetColor(fore);
        C->GetBrush()->SetColor(bg);
        dx.resize(size_t(e - c));
        for (int32_t i = c; i < e; ++i) dx[size_t(i - c)] = L.X[size_t(i) + 1] - L.X[size_t(i)];
        const int x = int(colX(c));
        const TRect r{x, Y, int(colX(e)), Y + H};
        C->ExtTextOut(x, Y + Base - f.Ascent, ETO_OPAQUE, &r, L.Text.substr(size_t(c), size_t(e - c)),
                      dx.data());
        c = e;
    }
    // The rest of the row: background, or the selection where it runs past the line's end.
    const int64_t textEnd = std::max<int64_t>(colX(std::max(c, Start)), TextX);
    if (textEnd < Right) {
        C->GetBrush()->SetColor(back);
        C->FillRect({int(textEnd), Y, Right, Y + H});
        const bool selPast = showSel && selTo > End && End == n && !HasOption(moSelectOnlyText);
        if (selPast) {
            const int64_t selX = std::max(textEnd, colX(std::max(selFrom, n)));
            const int64_t selR = selTo == MaxInt ? Right : std::min<int64_t>(Right, colX(selTo));
            if (selR > selX) {
                C->GetBrush()->SetColor(SelBackColor);
                C->FillRect({int(selX), Y, int(selR), Y + H});
            }
        }
    }
    if (HasOption(moDrawSpecialSymbols) && End == n) {
        const bool selected = showSel && n >= selFrom && n < selTo;
        const TMemoString eol = Utf8ToMemo(specialSymbols_->GetEOLString());
        if (!eol.empty())
            drawSymbol(C, eol[0], int(colX(n)), Y + Base - propFont(256).Ascent,
                       selected ? SelBackColor : back);
    }
    // A line between buffer lines (and between the pieces of a wrapped line when asked), and
    // the caret line's rules.
    const auto rule = [&](TPen* Pen, int At) {
        C->GetPen()->Assign(Pen);
        C->MoveTo(TextX, At);
        C->LineTo(Right, At);
    };
    const bool lastPiece = End == n;
    if (lineSeparator_->HasOption(moDrawLineSeparator) &&
        (lastPiece || lineSeparator_->HasOption(moWrappedLineSeparator)))
        rule(lineSeparator_->GetPen(), Y + H - 1);
    if (lineHighlight_->GetVisible() && Line == s->GetCurLine()) {
        if (lastPiece) rule(lineHighlight_->GetPen(), Y + H - 1);
        if (Start == 0 && lineHighlight_->GetShape() == shDoubleLine) rule(lineHighlight_->GetPen(), Y);
    }
}
