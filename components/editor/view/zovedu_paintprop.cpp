// The editor view: painting in proportional mode. Every visual line is as high as its tallest
// character, and the runs of one line share its base line: a run in a smaller font is moved
// down to it and the strips above and below its glyphs are filled with its background. Every
// character is put at its measured advance, so the geometry finds it where it is drawn.
#include "components/editor/view/zovedu_prop.h"

#include <algorithm>

void TCustomZOVedu::paintPropLines(TCanvas* C, int Top, int Bottom, int TextX, int Right)
{
    TCustomMemoSource* s = GetSource();
    int64_t y = 0;
    // Under a bottom limit a row that would be cut is left out, unless it is the first: a row
    // taller than the whole limit is shown cut rather than never.
    auto cut = [&](int H) { return paintBottom_ > 0 && y > 0 && y + H > paintBottom_; };
    for (int32_t v = winLine_; y < Bottom; ++v) {
        int32_t line, start;
        VisualToBuffer(v, line, start);
        if (line >= s->GetStrCount()) {
            if (cut(lineHeight_)) break;
            // Below the text every row is one average line high, as in fixed-pitch mode.
            if (y + lineHeight_ > Top) paintLine(C, v, int(y), TextX, Right);
            y += lineHeight_;
            continue;
        }
        const int h = VisualLineHeight(v);
        if (cut(h)) break;
        if (y + h > Top) {
            const TPropLine& L = propLine(line);
            const int32_t segEnd = SegmentEnd(line, start);
            int32_t ascent, descent;
            propExtent(L, start, segEnd, ascent, descent);
            paintGutter(C, v, line, start, int(y), h);
            if (HasOption(moLeftIndent) && leftIndent_ > 0) {
                C->GetBrush()->SetColor(GetColor());
                const int gw = RealGutterWidth();
                C->FillRect({gw, int(y), gw + leftIndent_, int(y) + h});
            }
            paintPropSegment(C, v, line, start, segEnd, int(y), h, ascent, TextX, Right);
        }
        y += h;
    }
}

void TCustomZOVedu::propPainted(int32_t Line, TPropLine& L)
{
    TCustomMemoSource* s = GetSource();
    uint8_t symbolStyle = 0;
    const TMemoString symbol = Utf8ToMemo(endSymbol(Line, symbolStyle));
    const bool urlsOnly = !HasOption(moColorSyntax) && s->HighlightUrls;
    if (!OnCustomString && !OnGetColorStyle && !urlsOnly) {
        // The line as measured, and the symbol after it.
        TPropFont& f = propFont(symbolStyle);
        for (const char32_t ch : symbol) {
            L.Text.push_back(MemoVisibleChar(f.Upper ? MemoUpCase(ch) : ch));
            L.Styles.push_back(char(symbolStyle));
            L.X.push_back(L.X.back() + f.Advance(L.Text.back()));
        }
        return;
    }
    // The hooks may change characters and styles, and with them the widths: the line is built
    // and measured again from the buffer's text.
    const bool special = HasOption(moDrawSpecialSymbols);
    TMemoString text = s->GetSpecialString(Line, special, special ? specialSymbols_->GetSpaceChar() : 0,
                                           special ? specialSymbols_->GetTabChar() : 0);
    const bool colored = NeedSyntaxPaint();
    std::string colors = colored ? s->GetStoredColorData(Line) : std::string();
    if (colored) {
        colors.resize(text.size(), '\0');
        colors.append(symbol.size(), char(symbolStyle));
    }
    text += symbol;
    if (OnCustomString) {
        std::string s8 = MemoToUtf8(text);
        DoCustomString(s8, colors);
        text = Utf8ToMemo(s8);
    }
    const size_t n = text.size();
    L.Styles.assign(n, '\0');
    for (size_t i = 0; i < n; ++i) {
        const uint8_t st = paintStyle(i < colors.size() ? uint8_t(colors[i]) : -1, int32_t(i), Line);
        L.Styles[i] = char(st);
        TPropFont& f = propFont(st);
        text[i] = MemoVisibleChar(f.Upper ? MemoUpCase(text[i]) : text[i]);
    }
    L.Text = std::move(text);
    propMeasure(L);
}

void TCustomZOVedu::paintPropSegment(TCanvas* C, int32_t VLine, int32_t Line, int32_t Start, int32_t SegEnd,
                                     int Y, int H, int Base, int TextX, int Right)
{
    TCustomMemoSource* s = GetSource();
    // A copy: the measures of other lines may be taken while this one is drawn.
    TPropLine L = propLine(Line);
    propPainted(Line, L);
    const int32_t n = int32_t(L.Text.size());
    const bool lastPiece = SegEnd == MaxInt;
    // The last piece also holds the symbol after the text.
    const int32_t End = std::min(n, SegEnd);
    Start = std::min(Start, n);
    const int32_t bw = blankWidth();
    const int64_t x0 = int64_t(TextX) - int64_t(winChar_) * CharWidth() - L.X[size_t(Start)];
    // The x of column c (past the text, in blanks of the view's font).
    const auto colX = [&](int64_t c) {
        return c <= n ? x0 + L.X[size_t(std::max<int64_t>(c, 0))] : x0 + L.X[size_t(n)] + (c - n) * bw;
    };
    const TColor plain = plainBack_;
    TColor back = plain;
    const uint8_t lineStyle = s->GetLineTextStyle(Line);
    if (lineStyle) back = styleBack(lineStyle);
    const bool highlight = VLine == highlightRow_;
    int32_t selFrom = 0, selTo = 0;
    const bool showSel = (!HideSelection || Focused()) && GetEnabled();
    if (showSel) s->SelectionBounds(Line, selFrom, selTo);
    const auto inSel = [&](int32_t c) { return c >= selFrom && c < selTo; };
    const auto inFound = [&](int32_t c) { return InFoundRect(c, Line); };
    // Runs of one appearance: one font (the same face, size and style) and, unless selected,
    // matched or disabled (whose colours replace the style's), the same colours.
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
        while (e < End && e - c < MemoMaxRunLength && colX(e) < right && inSel(e) == sel &&
               inFound(e) == fnd && sameLook(uint8_t(L.Styles[size_t(e)]), st, sel || fnd || !GetEnabled()))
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
        const TRect r{int(colX(c)), Y, int(colX(e)), Y + H};
        paintRun(C, r, Y + Base - f.Ascent, Line, c, L.Text.substr(size_t(c), size_t(e - c)), dx.data(), sel,
                 fnd, highlight);
        c = e;
    }
    // The rest of the row: background, or the selection where it runs past the line's end.
    const int64_t textEnd = std::max<int64_t>(colX(std::max(c, Start)), TextX);
    if (textEnd < Right) {
        const bool block = s->GetSelectionType() == stBlockSel;
        const bool selPast = showSel && selTo > End && lastPiece && (!HasOption(moSelectOnlyText) || block);
        int64_t selL = Right, selR = Right;
        if (selPast) {
            selL = std::clamp<int64_t>(colX(std::max(selFrom, End)), textEnd, Right);
            selR = selTo == MaxInt ? Right : std::clamp<int64_t>(colX(selTo), selL, Right);
        }
        fillRowEnd(C, Line, int(textEnd), int(selL), int(selR), {c, std::max(selFrom, End), selTo}, Y, H,
                   Right, back, highlight);
    }
    paintLineMarks(C, Line, Start, SegEnd, lastPiece, Y, H, TextX, Right);
}
