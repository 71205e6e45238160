// Text and pixel geometry of the editor view: where a text position is drawn and which text
// position a client pixel shows. The view draws every character in one average-width cell and
// every visual line at the average line height, so the conversions are arithmetic, with the
// word-wrap list deciding which piece of a buffer line a visual line shows.
#include "components/editor/zovedu.h"

#include <algorithm>
#include <climits>

namespace {

// Division rounding towards minus infinity (points above or left of the text).
int32_t floorDiv(int64_t a, int32_t b) { return int32_t(a >= 0 ? a / b : -((-a + b - 1) / b)); }

// Pixel values are worked out in 64 bits and limited to plus or minus 100,000,000 before they
// become int, so a huge line or column number gives a far-off position instead of wrapping round
// to the other sign.
int clampPx(int64_t v) { return int(std::clamp<int64_t>(v, -100000000, 100000000)); }

}  // namespace

// The result is a client x, not a width: PaintX() is added to the margin so that PixelToTextChar
// and ConvertMousePosEx can compare it directly with a mouse X.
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

// GetStrData has to run first, because P.Y is replaced by the visual line. With a segment starting
// at column 40, P.X 45 becomes 5 and S begins at column 40. S still runs on to the end of the
// buffer line; it is not cut at the segment's end.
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
        // ColorS is tested on its own because it is empty when moColorSyntax is off, and substr
        // throws for a start past the end.
        ColorS = size_t(start) < ColorS.size() ? ColorS.substr(size_t(start)) : std::string();
    }
}

int32_t TCustomZOVedu::GetRealLineHeight(int32_t) { return LineHeight(); }

int32_t TCustomZOVedu::GetRealLineWidth(int32_t Line)
{
    TCustomMemoSource* s = GetSource();
    if (Line < 0 || Line >= s->GetStrCount()) return 0;
    return clampPx(int64_t(s->GetLine(Line).size()) * CharWidth());
}

int32_t TCustomZOVedu::GetBaseLine(int32_t) { return 0; }

// Counts the visual lines between the starts of this buffer line and the next: starts at 6 and 9
// give three line heights.
int32_t TCustomZOVedu::GetWrappedLineHeight(int32_t Line)
{
    if (!wordWrap_) return GetRealLineHeight(Line);
    const int32_t first = BufferToVisual(Line, 0);
    const int32_t next = BufferToVisual(Line + 1, 0);
    return std::max(1, next - first) * LineHeight();
}

// Pos is a 1-based column on entry and the next segment's 1-based start on return. For a segment
// of columns 40 to 79, Pos 41 returns as 81 and the width is 40 cells, or 80 cells from the line's
// start when OnlyOne is false.
int32_t TCustomZOVedu::GetWrappedLineWidth(int32_t Line, int32_t& Pos, bool OnlyOne)
{
    // Without word wrap l stays -1, matches no real line, and both results are MaxInt.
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
    return clampPx(int64_t(end - begin) * CharWidth());
}

int32_t TCustomZOVedu::LineToPixel(int32_t From, int32_t To, int32_t Pos)
{
    if (To <= From) return 0;
    const int32_t a = BufferToVisual(From, Pos > 1 ? Pos - 1 : 0);
    const int32_t b = BufferToVisual(To, 0);
    return clampPx(int64_t(b - a) * LineHeight());
}

int32_t TCustomZOVedu::CalcSpacesSize(int32_t Count, TMemoPoint)
{
    if (!HandleAllocated() || Count == 0) return 0;
    return clampPx(int64_t(Count) * std::max(1, CharWidth()));
}

int32_t TCustomZOVedu::GetStringSize(int32_t, int32_t, int32_t Count)
{
    return clampPx(int64_t(Count) * CharWidth());
}

int32_t TCustomZOVedu::TextToPixelLine(TMemoPoint P)
{
    return clampPx(int64_t(BufferToVisual(P.Y, P.X) - winLine_) * LineHeight());
}

// Columns count from the segment's own start. With 8-pixel cells, start 40 and winChar_ 2, column
// 45 lies (45 - 40 - 2) * 8 = 24 pixels right of PaintX().
int32_t TCustomZOVedu::TextToPixelChar(TMemoPoint P)
{
    int32_t line, start = 0;
    if (wordWrap_) VisualToBuffer(BufferToVisual(P.Y, P.X), line, start);
    return clampPx(PaintX() + (int64_t(P.X) - start - winChar_) * CharWidth());
}

TPoint TCustomZOVedu::GetCurentPosinPixels() { return TextToPixelPoint(GetSource()->GetCaretPoint()); }

// Pos returns the segment's 1-based start, the form PixelToTextChar expects for its own Pos.
int32_t TCustomZOVedu::PixelToTextLine(int& Y, int32_t& Pos, bool Clamp)
{
    int32_t vl = winLine_ + floorDiv(Y, LineHeight());
    if (Clamp && !GetSource()->HasOption(soBeyondFileEnd)) vl = std::min(vl, VisualLineCount() - 1);
    vl = std::max(0, vl);
    int32_t line, start;
    VisualToBuffer(vl, line, start);
    Pos = start + 1;
    return line;
}

int32_t TCustomZOVedu::PixelToTextChar(int32_t Line, int32_t Pos, bool Clamp, int X)
{
    const int32_t cw = CharWidth();
    const int64_t off = int64_t(X) - PaintX();
    const int32_t cells = floorDiv(off, cw);
    const int64_t rem = off - int64_t(cells) * cw;
    int64_t col = int64_t(cells) + winChar_ + Pos - 1;
    bool roundedUp = false;
    // Rounds to the nearer cell border: in 8-pixel cells, offset 21 is cell 2 with remainder 5 and
    // gives 3, while a remainder of 4 stays at 2.
    if (2 * rem > cw && X < GetWrapMargin()) {
        ++col;
        roundedUp = true;
    }
    if (wordWrap_ && Clamp) {
        int32_t p = Pos;
        // p comes back as 81 for columns 40 to 79, so last is 79; column 80 is already the next
        // segment's first.
        const int32_t width = GetWrappedLineWidth(Line, p, true);
        if (width != MaxInt && p != MaxInt) {
            const int32_t last = p - 2;  // the segment's last column
            if (off >= width || (roundedUp && off + cw / 2 >= width)) col = last;
            col = std::min<int64_t>(col, last);
        }
    }
    // Half the int range leaves callers room for differences such as tc - ch in GetNavigation.
    return int32_t(std::clamp<int64_t>(col, INT_MIN / 2, INT_MAX / 2));
}

// Clamp limits only the line here; the column is always kept inside its wrapped segment.
void TCustomZOVedu::MouseToTextPoint(int X, int Y, TMemoPoint& P, bool Clamp)
{
    int32_t vl = winLine_ + floorDiv(Y, LineHeight());
    if (Clamp && !GetSource()->HasOption(soBeyondFileEnd)) vl = std::min(vl, VisualLineCount() - 1);
    vl = std::max(0, vl);
    int32_t line, start;
    VisualToBuffer(vl, line, start);
    P.Y = line;
    P.X = PixelToTextChar(line, start + 1, true, X);
}

void TCustomZOVedu::ConvertMousePosEx(int X, int Y, TMemoPoint& P, bool Clamp)
{
    if (wordWrap_) X = std::min(X, GetWrapMargin());
    MouseToTextPoint(X, Y, P, Clamp);
}
