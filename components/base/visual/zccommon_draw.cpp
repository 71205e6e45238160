// Rectangles, transparent copies and text drawn with its background filled around it.
#include "components/base/visual/zccommon_draw.h"

#include <QImage>
#include <QPainter>

#include <algorithm>

// Each edge is clipped on its own. If the two do not overlap, R comes out inverted: 0..5 against
// 10..20 gives Left 10 and Right 5.
void CorrectRectByRect(TRect& R, const TRect& B)
{
    if (R.Left < B.Left) R.Left = B.Left;
    if (R.Top < B.Top) R.Top = B.Top;
    if (R.Right > B.Right) R.Right = B.Right;
    if (R.Bottom > B.Bottom) R.Bottom = B.Bottom;
}

// Only the size of R matters, not its position. An alignment other than the three handled keeps
// the full extent of Bounds in that direction.
TRect AlignRectByRect(const TRect& R, const TRect& Bounds, THorzAlignment HorzAlign, TVertAlignment VertAlign,
                      int NearMargin, int FarMargin)
{
    TRect r = Bounds;
    int w = RectWidth(R), h = RectHeight(R);
    switch (HorzAlign) {
        // The margin only limits an oversized rectangle: in Bounds 0..100 with FarMargin 4, a
        // width of 120 ends at 96, while a width of 30 ends at 30.
        case haLeft: r.Right = std::min(r.Left + w, Bounds.Right - FarMargin); break;
        case haCenter:
            // Centring ignores both margins. A width of 30 in 0..100 gives 35..65; a width of 120
            // gives -10..110, which the final clipping cuts back to 0..100.
            r.Left = (Bounds.Left + Bounds.Right - w) / 2;
            r.Right = r.Left + w;
            break;
        case haRight: r.Left = std::max(r.Right - w, Bounds.Left + NearMargin); break;
        default: break;
    }
    switch (VertAlign) {
        // Vertically, vaLeft means the top edge and vaRight the bottom edge.
        case vaLeft: r.Bottom = std::min(r.Top + h, Bounds.Bottom - FarMargin); break;
        case vaCenter:
            r.Top = (Bounds.Top + Bounds.Bottom - h) / 2;
            r.Bottom = r.Top + h;
            break;
        case vaRight: r.Top = std::max(r.Bottom - h, Bounds.Top + NearMargin); break;
        default: break;
    }
    CorrectRectByRect(r, Bounds);
    return r;
}

void FillRectEx(TCanvas* Canvas, const TRect& O, const TRect& I)
{
    Canvas->FillRect(Rect(O.Left, O.Top, I.Left, O.Bottom));
    Canvas->FillRect(Rect(I.Right, O.Top, O.Right, O.Bottom));
    Canvas->FillRect(Rect(I.Left, O.Top, I.Right, I.Top));
    Canvas->FillRect(Rect(I.Left, I.Bottom, I.Right, O.Bottom));
}

void DrawTextWithFill(TCanvas* Canvas, const std::string& Text, uint32_t Flags, const TRect& R)
{
    if (Text.empty()) {
        Canvas->FillRect(R);
        return;
    }
    // These flags are kept from both DrawText calls, because the position is worked out here from
    // the measured size.
    const uint32_t placing = DT_CENTER | DT_VCENTER | DT_BOTTOM;
    TRect t = R;
    Canvas->DrawText(Text, t, (Flags & ~placing) | DT_CALCRECT);
    // Limited before centring, so text that is too wide starts at R.Left and not to the left of
    // it.
    if (t.Right > R.Right) t.Right = R.Right;
    if (IsRectEmpty(t)) return;
    int w = RectWidth(t), h = RectHeight(t);
    if (Flags & DT_CENTER) {
        t.Left = R.Left + (RectWidth(R) - w) / 2;
        t.Right = t.Left + w;
    }
    if (Flags & DT_BOTTOM) {
        t.Bottom = R.Bottom;
        t.Top = t.Bottom - h;
    }
    // Comes after DT_BOTTOM, so vertical centring wins when both flags are set.
    if (Flags & DT_VCENTER) {
        t.Top = R.Top + (RectHeight(R) - h) / 2;
        t.Bottom = t.Top + h;
    }
    // The height was not limited above: text 30 high centred in 0..20 spans -5..25 and is cut to
    // 0..20 here, which also keeps t inside R as FillRectEx needs.
    CorrectRectByRect(t, R);
    Canvas->DrawText(Text, t, Flags & ~placing);
    FillRectEx(Canvas, R, t);
}

// Takes the bottom-left pixel as the transparent colour, or -1 without a canvas.
TColor GetTransparentColor(TCanvas* Canvas, const TRect& R)
{
    // The bottom row inside the rectangle (Bottom itself lies outside it).
    return Canvas ? Canvas->GetPixel(R.Left, R.Bottom - 1) : -1;
}

void TransparentBitBltEx(TCanvas* Src, TCanvas* Dest, const TRect& SrcRect, TColor TransparentColor,
                         const TRect& DestRect)
{
    if (!Src || !Dest || IsRectEmpty(SrcRect) || IsRectEmpty(DestRect)) return;
    QImage* img = Src->GetImage();
    QPainter* p = Dest->Painter();
    if (!img || !p) return;
    // A separate copy, so clearing pixels leaves the source image alone; the ARGB format provides
    // the alpha channel that the clearing needs.
    QImage part = img->copy(SrcRect.Left, SrcRect.Top, SrcRect.Width(), SrcRect.Height())
                      .convertToFormat(QImage::Format_ARGB32);
    // Alpha is masked off here and in the comparison, so only red, green and blue decide a match.
    QRgb key = ToQColor(TransparentColor).rgb() & 0xFFFFFF;
    for (int y = 0; y < part.height(); ++y) {
        QRgb* line = reinterpret_cast<QRgb*>(part.scanLine(y));
        for (int x = 0; x < part.width(); ++x)
            if ((line[x] & 0xFFFFFF) == key) line[x] = 0;
    }
    p->save();
    // With SourceOver the pixels set to 0, which have alpha 0, leave the destination showing. The
    // save and restore around it give the painter its former mode back.
    p->setCompositionMode(QPainter::CompositionMode_SourceOver);
    // The part is stretched when the two rectangles differ in size.
    p->drawImage(QRect(DestRect.Left, DestRect.Top, DestRect.Width(), DestRect.Height()), part);
    p->restore();
}

// Copies without scaling: a 16x16 source at X 10, Y 5 lands in 10, 5, 26, 21.
void TransparentBitBlt(TCanvas* Src, TCanvas* Dest, const TRect& SrcRect, TColor TransparentColor, int X,
                       int Y)
{
    TransparentBitBltEx(Src, Dest, SrcRect, TransparentColor,
                        Bounds(X, Y, SrcRect.Width(), SrcRect.Height()));
}

std::string PointToStr(const TPoint& P) { return std::to_string(P.X) + " " + std::to_string(P.Y); }

// The order is left, top, right, bottom, as in "0 0 100 20".
std::string RectToStr(const TRect& R)
{
    return std::to_string(R.Left) + " " + std::to_string(R.Top) + " " + std::to_string(R.Right) + " " +
           std::to_string(R.Bottom);
}

void ZcClearPointStruct(TPoint& P) { P.X = P.Y = -1; }
// Only X is tested, so a point with X -1 counts as clear whatever its Y.
bool ZcIsPointStructClear(const TPoint& P) { return P.X == -1; }
