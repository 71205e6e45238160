// The editor view's gutter: its background, the images of each line and of its bookmarks, the
// line numbers, the column of fold buttons, and what a click there means.
#include "components/editor/view/zovedu.h"

#include "components/base/visual/zccommon_menus.h"

#include <QImage>
#include <QPainter>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace {

// The bookmarks a person sets are 1 to 10 (10 standing for the key 0), each with its own
// numbered image; any higher number is a mark a program set (a message's place), drawn as
// one shape without a number, so that it is never taken for the person's own.
const int32_t LastUserBookmark = 10;
// Stands for that shape in a row's list of images.
const int ProgramMarkImage = -2;

// The program's mark at Size: a slate arrow pointing at the line.
TBitmap* programMark(int Size)
{
    static TBitmap mark;
    static int made = -1;
    if (made != Size) {
        QImage img(Size, Size, QImage::Format_ARGB32);
        img.fill(Qt::transparent);
        QPainter p(&img);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QColor(0x20, 0x30, 0x50));
        p.setBrush(QColor(0x50, 0x70, 0xA0));
        const qreal s = Size;
        const QPointF arrow[] = {{1, s * 0.15}, {s - 1, s / 2}, {1, s * 0.85}};
        p.drawPolygon(arrow, 3);
        p.end();
        mark.SetImage(img);
        made = Size;
    }
    return &mark;
}

int digitsOf(int64_t N)
{
    int d = 1;
    for (; N >= 10; N /= 10) ++d;
    return d;
}

}  // namespace

// ---- widths --------------------------------------------------------------------------------

int32_t TCustomZOVedu::RealGutterWidth()
{
    if (!HasOption(moDrawGutter)) return 0;
    if (HasOption(moLineNumbers) && HasOption(moLineNumbersOnGutter))
        return std::max<int32_t>(gutterImageColumn() + LineNumberWidth() + GutterLineIndent + 2,
                                 gutterWidth_);
    return gutterWidth_;
}

// With the numbers on the gutter, the images get a column of their own beside them (as wide as
// the widest image): a bookmark drawn over a number would hide its digits.
int32_t TCustomZOVedu::gutterImageColumn()
{
    if (!HasOption(moLineNumbers) || !HasOption(moLineNumbersOnGutter)) return 0;
    int widest = 0;
    for (int i = 0; i < gutterImgs_->Count(); ++i) {
        int w, h;
        CalcGutterImgSize(i, w, h);
        widest = std::max(widest, w);
    }
    return widest > 0 ? widest + 2 : 0;
}

int32_t TCustomZOVedu::GetLineNumbersLength()
{
    TCustomMemoSource* s = GetSource();
    int64_t n = s->GetStrCount();
    if (!HasOption(moLimitLineNumbers)) {
        int32_t line, start;
        VisualToBuffer(winLine_ + VisibleLineCount() + 1, line, start);
        n = std::max<int64_t>(n, int64_t(line) + 1);
    }
    int32_t digits = digitsOf(n);
    if (OnGetLineNumber) {
        std::string none;
        OnGetLineNumber(this, none, digits);
        digits = std::clamp<int32_t>(digits, 0, 64);
    }
    return digits;
}

int32_t TCustomZOVedu::LineNumberWidth() { return CharWidth() * (GetLineNumbersLength() + 1); }

int32_t TCustomZOVedu::FoldColumnWidth() { return HideLines() ? LineHeight() : 0; }

// ---- images --------------------------------------------------------------------------------

void TCustomZOVedu::CalcGutterImgSize(int Index, int& Width, int& Height)
{
    Width = Height = 0;
    if (Index < 0 || Index >= gutterImgs_->Count()) return;
    TBitmap* g = gutterImgs_->GetItem(Index)->GetGlyph();
    const int gw = g->GetWidth(), gh = g->GetHeight();
    if (gw <= 0 || gh <= 0) return;
    // An image taller than the line shrinks to the line, keeping its aspect.
    Height = std::max(0, std::min(gh, LineHeight() - 1));
    Width = Height == gh ? gw : int(int64_t(gw) * Height / gh);
}

int TCustomZOVedu::BookmarkImageIndex(int32_t Number)
{
    if (Number <= 0 || Number > LastUserBookmark) return -1;
    const int32_t key = Number % 10;
    int found = -1;
    for (int i = 0; i < gutterImgs_->Count(); ++i)
        if (gutterImgs_->GetItem(i)->GetBookmarkIndex() == key) found = i;  // a later one wins
    return found;
}

std::vector<int> TCustomZOVedu::gutterImagesOf(int32_t Line, int32_t StartChar)
{
    std::vector<int> list;
    TCustomMemoSource* s = GetSource();
    if (Line < 0 || Line >= s->GetStrCount()) return list;
    // The line's image bits show on its first row; a bookmark on the row holding it.
    if (StartChar == 0)
        for (int i = 0; i < std::min(16, gutterImgs_->Count()); ++i)
            if (s->GetImageBit(Line, i)) list.push_back(i);
    int32_t bm;
    if (wordWrap_) {
        const int32_t end = SegmentEnd(Line, StartChar);
        bm = s->GetBookmarkFromRange(Line, StartChar, end);
        // A bookmark past the line's end belongs to its last row.
        if (!bm && end == MaxInt) bm = s->GetBookmarkFromRange(Line, StartChar, MaxInt);
    } else {
        bm = s->FGetBookmark(Line);
    }
    if (bm > LastUserBookmark)
        list.push_back(ProgramMarkImage);
    else if (const int img = BookmarkImageIndex(bm); img >= 0)
        list.push_back(img);
    return list;
}

void TCustomZOVedu::paintGutterImages(TCanvas* C, int32_t Line, int32_t StartChar, int Y)
{
    const int W = gutterPaint_.Width - 3;
    const bool left = GutterImgsAlign == iaLeft;
    int x = left ? 1 : W - 1;
    for (const int i : gutterImagesOf(Line, StartChar)) {
        int w, h;
        if (i == ProgramMarkImage) {
            // As large as the person's bookmarks are drawn.
            CalcGutterImgSize(BookmarkImageIndex(1), w, h);
            if (h <= 0) w = h = std::max(0, std::min(14, lineHeight_ - 1));
        } else {
            CalcGutterImgSize(i, w, h);
        }
        if (w <= 0 || h <= 0) continue;
        if (left ? x + w + 1 > W : x - w + 1 < 0) break;
        if (!left) x -= w + 1;
        const int y = Y + (lineHeight_ - h) / 2;
        C->StretchDraw({x, y, x + w, y + h},
                       i == ProgramMarkImage ? programMark(h) : gutterImgs_->GetItem(i)->GetGlyph());
        if (left) x += w + 1;
    }
}

int32_t TCustomZOVedu::PointToImageIndex(int32_t Line, int X)
{
    const bool left = GutterImgsAlign == iaLeft;
    int x = left ? 1 : RealGutterWidth() - 4;
    TCustomMemoSource* s = GetSource();
    if (Line < 0 || Line >= s->GetStrCount()) return -1;
    for (int i = 0; i < std::min(16, gutterImgs_->Count()); ++i) {
        if (!s->GetImageBit(Line, i)) continue;
        int w, h;
        CalcGutterImgSize(i, w, h);
        if (left ? (x <= X && X < x + w + 1) : (x - w - 1 < X && X <= x)) return i;
        x += left ? w + 1 : -(w + 1);
    }
    return -1;
}

void TCustomZOVedu::gutterImagesChanged(TObject*) { Invalidate(); }

// ---- painting ------------------------------------------------------------------------------

bool TCustomZOVedu::DoPaintGutter(const TRect& R, TGutterDrawState State)
{
    bool ownerDraw = false;
    if (OnDrawGutter) OnDrawGutter(this, Canvas(), R, State, ownerDraw);
    return ownerDraw;
}

TCustomZOVedu::TGutterPaint TCustomZOVedu::gutterMeasures()
{
    TGutterPaint g;
    g.Width = RealGutterWidth();
    if (!HasOption(moLineNumbers)) return g;
    g.Digits = GetLineNumbersLength();
    g.NumWidth = CharWidth() * (g.Digits + 1);
    g.OnGutter = HasOption(moLineNumbersOnGutter) && g.Width > 0;
    // Off the gutter the numbers stand right of the left-indent strip.
    const int indent = HasOption(moLeftIndent) ? leftIndent_ : 0;
    // On the gutter the numbers keep clear of the images' column.
    const int images = g.OnGutter ? gutterImageColumn() : 0;
    const bool imagesLeft = GutterImgsAlign == iaLeft;
    g.NumX = !g.OnGutter ? g.Width + indent
             : LineNumAlign == taRightJustify
                 ? g.Width - g.NumWidth - GutterLineIndent - (imagesLeft ? 0 : images)
                 : GutterLineIndent + (imagesLeft ? images : 0);
    return g;
}

void TCustomZOVedu::paintGutterBand(TCanvas* C, int Top, int Bottom)
{
    const TGutterPaint& g = gutterPaint_;
    // The background and its two edge lines go down the whole band at once; the rows then draw
    // only what differs between them.
    const TRect band{0, Top, g.Width, Bottom};
    if (g.Width > 0 && !DoPaintGutter(band, gdsBeforePaint)) {
        if (gutterBackground_->NeedPaint()) {
            // The prepared picture already carries the two edge lines.
            TBitmap* bmp = gutterBackground_->TempBackground();
            if (bmp->GetWidth() != g.Width || bmp->GetHeight() < ClientHeight() + 1)
                gutterBackground_->PaintBackground();
            C->CopyRect(band, bmp->GetCanvas(), band);
        } else {
            C->GetBrush()->Assign(gutterBrush_);
            C->FillRect({0, Top, std::max(0, g.Width - 2), Bottom});
            C->GetPen()->SetWidth(1);
            C->GetPen()->SetColor(gutterBackColor_);
            C->MoveTo(g.Width - 2, Top);
            C->LineTo(g.Width - 2, Bottom);
            C->GetPen()->SetColor(GutterLineColor);
            C->MoveTo(g.Width - 1, Top);
            C->LineTo(g.Width - 1, Bottom);
        }
    }
    // The strip between the gutter and the numbers.
    if (HasOption(moLeftIndent) && leftIndent_ > 0) {
        C->GetBrush()->SetColor(GetColor());
        C->FillRect({g.Width, Top, g.Width + leftIndent_, Bottom});
    }
    if (HasOption(moLineNumbers) && !g.OnGutter) {
        C->GetBrush()->SetColor(LineNumBackColor);
        C->FillRect({g.NumX, Top, g.NumX + g.NumWidth, Bottom});
    }
    // The fold buttons' column left of the text.
    if (HideLines()) {
        const int x = PaintX();
        C->GetBrush()->SetColor(GetColor());
        C->FillRect({x - lineHeight_, Top, x, Bottom});
    }
}

void TCustomZOVedu::endGutterBand(int Top, int Bottom)
{
    if (gutterPaint_.Width > 0) DoPaintGutter({0, Top, gutterPaint_.Width, Bottom}, gdsAfterPaint);
}

void TCustomZOVedu::paintGutter(TCanvas* C, int32_t VLine, int32_t Line, int32_t StartChar, int Y, int Height)
{
    (void)VLine;
    TCustomMemoSource* s = GetSource();
    const int lh = Height > 0 ? Height : lineHeight_;
    // A taller row shows its number and images in its middle.
    const int mid = Y + std::max(0, (lh - lineHeight_) / 2);
    if (HasOption(moLineNumbers)) paintLineNumber(C, Line, StartChar, Y, lh);
    if (gutterPaint_.Width > 0 && gutterImgs_->Count() > 0) paintGutterImages(C, Line, StartChar, mid);
    // The fold buttons: a column one line high left of the text.
    if (HideLines()) {
        const TCollapseState st = StartChar == 0 ? s->GetCollapseState(Line) : csNone;
        if (st != csNone)
            PaintExpandCollapse(C, PaintX() - lineHeight_, mid, lineHeight_, foldGlyphMargin(),
                                st == csExpanded);
    }
}

void TCustomZOVedu::paintLineNumber(TCanvas* C, int32_t Line, int32_t StartChar, int Y, int Height)
{
    TCustomMemoSource* s = GetSource();
    const TGutterPaint& g = gutterPaint_;
    const int lh = Height;
    if (StartChar != 0 || (HasOption(moLimitLineNumbers) && Line >= s->GetStrCount() && Line > 0)) return;
    // The number, padded with blanks to the column's digits.
    char digits[24];
    const int n = std::snprintf(digits, sizeof digits, "%lld", static_cast<long long>(Line) + 1);
    const size_t pad = size_t(std::max(0, g.Digits - n));
    TMemoString num;
    if (OnGetLineNumber) {
        std::string text(digits, size_t(n));
        if (LineNumAlign == taLeftJustify)
            text.append(pad, ' ');
        else
            text.insert(0, pad, ' ');
        int32_t maxLen = g.Digits;
        OnGetLineNumber(this, text, maxLen);
        num = Utf8ToMemo(text);
    } else {
        num.assign(LineNumAlign == taLeftJustify ? 0 : pad, U' ');
        for (int i = 0; i < n; ++i) num.push_back(char32_t(digits[i]));
        if (LineNumAlign == taLeftJustify) num.append(pad, U' ');
    }
    applyFont(C, font_, LineNumColor);
    const int x = g.NumX;
    const TRect r{std::max(0, x), Y, x + g.NumWidth, Y + lh};
    thread_local std::vector<int> dx;
    dx.assign(num.size(), charWidth_);
    C->GetBrush()->SetStyle(bsClear);
    // Clipped only when the text may not fit its cell (a handler's text, a cell cut at the left,
    // a font taller than the row): a clip on every row makes each number's glyphs take the
    // painter's slow path.
    const bool fits = x >= 0 && int64_t(num.size()) * charWidth_ <= g.NumWidth && lineHeight_ <= lh;
    C->ExtTextOut(x, Y + std::max(0, (lh - lineHeight_) / 2), fits ? 0u : uint32_t(ETO_CLIPPED), &r, num,
                  dx.data());
    C->GetBrush()->SetStyle(bsSolid);
}

int TCustomZOVedu::foldGlyphMargin()
{
    const int h = LineHeight();
    return h < 17 ? h / 8 : std::max((h - 16) / 2, h / 8);
}

// ---- the mouse on the gutter ---------------------------------------------------------------

bool TCustomZOVedu::CheckMouseOnButton(int X, int Y, int32_t& Line)
{
    Line = clampedPos(X, Y).Y;
    if (!HideLines() || GetSource()->GetCollapseState(Line) == csNone) return false;
    const int h = LineHeight();
    if (h == 0) return false;
    const int c = foldGlyphMargin();
    const int px = PaintX();
    return X > px + c - h && X < px - c;
}

bool TCustomZOVedu::CollapseStateChanging(int32_t LinePos, TCollapseState State)
{
    if (!OnCollapseStateChanging) return true;
    bool handled = false;
    OnCollapseStateChanging(this, LinePos, State == csCollapsed, handled);
    return handled;
}

void TCustomZOVedu::CollapseStateChanged(int32_t LinePos, TCollapseState State)
{
    if (OnCollapseStateChanged) OnCollapseStateChanged(this, LinePos, State == csCollapsed);
}

void TCustomZOVedu::gutterMouseUp(TMouseButton Button, TShiftState Shift, int X, int Y)
{
    TCustomMemoSource* s = GetSource();
    int32_t line = clampedPos(X, Y).Y;
    if (pressedFold_ && CheckMouseOnButton(X, Y, line) && s->GetSelectionType() == stNotSelected) {
        const TCollapseState st = s->GetCollapseState(line);
        if (CollapseStateChanging(line, st)) {
            const TCollapseState now = st == csExpanded ? csCollapsed : csExpanded;
            s->SetCollapseState(line, now);
            CollapseStateChanged(line, now);
            SetPosByMouse(X, Y);
        }
    }
    pressedFold_ = false;
    if (pressedGutter_ && X >= 0 && X < RealGutterWidth()) {
        const TShiftState b = Button == mbLeft ? ssLeft : Button == mbRight ? ssRight : ssMiddle;
        DoClickGutter(line, PointToImageIndex(line, X), Shift | b);
    }
    pressedGutter_ = false;
}
