// List entries and hint lines with columns and one bold run per column.
#include "components/base/visual/zccontrols_text.h"

// Cuts a list entry into columns, cuts each column into plain and bold text, and measures or draws
// the pieces on a canvas. A caller steps ExtractColumn through the entry, then hands the column to
// CalcStringSize with its markers, or runs it through ExtractBoldPos and gives the bare text and
// the run's position to DrawWithSelection. Measuring and drawing both change the canvas font on
// the way and put it back at the end.
char BoldMarker = '~';

std::string ExtractColumn(const std::string& S, int& Pos)
{
    if (Pos < 1) Pos = 1;
    size_t start = size_t(Pos - 1);
    if (start >= S.size()) {
        // One past the end tells a caller's loop to stop: in "ab|c" Pos goes 1, 4, 5, and 5
        // exceeds the size of 4.
        Pos = int(S.size()) + 1;
        return std::string();
    }
    size_t bar = S.find('|', start);
    if (bar == std::string::npos) {
        Pos = int(S.size()) + 1;
        return S.substr(start);
    }
    Pos = int(bar) + 2;
    return S.substr(start, bar - start);
}

std::string ExtractBoldPos(const std::string& S, int& BoldStart, int& BoldLength)
{
    size_t first = S.find(BoldMarker);
    if (first == std::string::npos) {
        BoldStart = 0;
        BoldLength = 0;
        return S;
    }
    std::string r = S.substr(0, first);
    size_t second = S.find(BoldMarker, first + 1);
    // For "ab~cd~e" this gives 3 with a length of 2 and the text "abcde"; a third marker would
    // stay in the text.
    BoldStart = int(first) + 1;
    if (second == std::string::npos) {
        std::string run = S.substr(first + 1);
        BoldLength = int(run.size());
        return r + run;
    }
    std::string run = S.substr(first + 1, second - first - 1);
    BoldLength = int(run.size());
    return r + run + S.substr(second + 1);
}

TSize GetStringExtent(TCanvas* Canvas, const std::string& S)
{
    if (S.empty()) return TSize();
    return Canvas->TextExtent(S);
}

TSize CalcStringSize(TCanvas* Canvas, TFont* Font, TFont* BoldFont, const std::string& S)
{
    int bs = 0, bl = 0;
    std::string plain = ExtractBoldPos(S, bs, bl);
    TFont saved;
    saved.Assign(Canvas->GetFont());
    TSize total;
    auto add = [&](const std::string& piece, TFont* f) {
        if (piece.empty()) return;
        Canvas->GetFont()->Assign(f);
        TSize s = GetStringExtent(Canvas, piece);
        total.cx += s.cx;
        total.cy = std::max(total.cy, s.cy);
    };
    if (bs < 1) {
        add(plain, Font);
    } else {
        add(plain.substr(0, size_t(bs - 1)), Font);
        add(plain.substr(size_t(bs - 1), size_t(bl)), BoldFont);
        add(plain.substr(size_t(bs - 1 + bl)), Font);
    }
    Canvas->GetFont()->Assign(&saved);
    return total;
}

void DrawWithSelection(TCanvas* Canvas, TFont* Font, TFont* BoldFont, const TRect& R, const std::string& S,
                       int BoldStart, int BoldLength, TAlignment Align)
{
    TFont saved;
    saved.Assign(Canvas->GetFont());
    std::string pieces[3];
    if (BoldStart < 1) {
        pieces[0] = S;
    } else {
        size_t b = size_t(BoldStart - 1);
        pieces[0] = S.substr(0, std::min(b, S.size()));
        // A run that starts past the text is dropped here, since substr throws for a start beyond
        // the size.
        if (b < S.size()) {
            pieces[1] = S.substr(b, size_t(BoldLength));
            if (b + size_t(BoldLength) < S.size()) pieces[2] = S.substr(b + size_t(BoldLength));
        }
    }
    TFont* fonts[3] = {Font, BoldFont, Font};
    TRect r = R;
    TBrushStyle style = Canvas->GetBrush()->GetStyle();
    Canvas->GetBrush()->SetStyle(bsClear);
    bool right = Align == taRightJustify;
    for (int k = 0; k < 3; ++k) {
        // Right-aligned pieces go last to first, so that they still read in order while the free
        // space shrinks from the right.
        int i = right ? 2 - k : k;
        if (pieces[i].empty()) continue;
        Canvas->GetFont()->Assign(fonts[i]);
        // The colour the canvas had on entry wins over the colours of both fonts.
        Canvas->GetFont()->SetColor(saved.GetColor());
        TRect dr = r;
        Canvas->DrawText(pieces[i], dr,
                         DT_SINGLELINE | DT_END_ELLIPSIS | DT_NOPREFIX | (right ? DT_RIGHT : DT_LEFT));
        int w = GetStringExtent(Canvas, pieces[i]).cx;
        if (right)
            r.Right -= w;
        else
            r.Left += w;
        if (r.Right <= r.Left) break;
    }
    Canvas->GetBrush()->SetStyle(style);
    Canvas->GetFont()->Assign(&saved);
}
