// Colour arithmetic and the small drawing helpers of the skins.
#include "toolbars/BarSkinShared.h"

#include "toolbars/BarItem_view.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

namespace {
// Works on colours one channel at a time and draws the small pieces the skins share: gradients,
// polylines, blended or shadowed icons, and frame edges. BlendColors and the ColorLighter and
// ColorDarker pair resolve system colours first and hand plain channels to the arithmetic, which
// clamps its results to 0..255. The icon helpers take their pixels from imageFor, which refuses a
// bad index or an empty rectangle, and the raised edges are built up from one-pixel fills whose
// order decides the corners.
int blendChannel(int A, int B, double W)
{
    // nearbyint rounds halves to even under the default rounding mode.
    double v = std::nearbyint((1.0 - W) * A + W * B);
    // A weight outside 0..1 can push the sum past either end; without the clamp RGB would get a
    // channel out of range.
    return std::clamp(int(v), 0, 255);
}
}  // namespace

TColor BlendColors(TColor C1, TColor C2, double W)
{
    C1 = ColorToRGB(C1);
    C2 = ColorToRGB(C2);
    return RGB(blendChannel(GetRValue(C1), GetRValue(C2), W), blendChannel(GetGValue(C1), GetGValue(C2), W),
               blendChannel(GetBValue(C1), GetBValue(C2), W));
}

TColor ColorLighterRGB(TColor C, int Percent)
{
    // The division drops the fraction: channel 100 with Percent 15 gains 15 * 155 / 100 = 23 and
    // becomes 123. Percent 100 gives 255 from any channel.
    auto ch = [Percent](int c) { return std::clamp(c + Percent * (255 - c) / 100, 0, 255); };
    return RGB(ch(GetRValue(C)), ch(GetGValue(C)), ch(GetBValue(C)));
}

TColor ColorDarkerRGB(TColor C, int Amount)
{
    auto ch = [Amount](int c) { return std::clamp(c - Amount, 0, 255); };
    return RGB(ch(GetRValue(C)), ch(GetGValue(C)), ch(GetBValue(C)));
}

TColor ColorLighter(TColor C, int Percent) { return ColorLighterRGB(ColorToRGB(C), Percent); }
TColor ColorDarker(TColor C, int Amount) { return ColorDarkerRGB(ColorToRGB(C), Amount); }

void FillGradient(TCanvas* Canvas, const TRect& R, TColor StartColor, TColor EndColor, TBarGradDir Direction)
{
    QPainter* p = Canvas->Painter();
    if (!p || IsRectEmpty(R)) return;
    TColor s = ColorToRGB(StartColor), e = ColorToRGB(EndColor);
    int lines = Direction == tbgLeftRight ? R.Width() : R.Height();
    // Dividing by lines - 1 lets the last line reach EndColor exactly: five lines from 0 to 100
    // give 0, 25, 50, 75, 100. A single line would divide by zero without the max, and takes
    // StartColor.
    int span = std::max(lines - 1, 1);
    for (int i = 0; i < lines; ++i) {
        auto ch = [&](int a, int b) { return a + (b - a) * i / span; };
        QColor c(ch(GetRValue(s), GetRValue(e)), ch(GetGValue(s), GetGValue(e)),
                 ch(GetBValue(s), GetBValue(e)));
        if (Direction == tbgLeftRight)
            p->fillRect(R.Left + i, R.Top, 1, R.Height(), c);
        else
            p->fillRect(R.Left, R.Top + i, R.Width(), 1, c);
    }
}

void PolylineEx(TCanvas* Canvas, const std::vector<TPoint>& Points, int LastIndex)
{
    if (LastIndex < 0) return;
    // LastIndex is inclusive, hence the + 1; an index past the end draws all the points instead of
    // reading beyond them.
    size_t n = std::min(Points.size(), size_t(LastIndex) + 1);
    Canvas->Polyline(std::vector<TPoint>(Points.begin(), Points.begin() + long(n)));
}

namespace {
// The image scaled to no more than R, as the stock work bitmaps held it.
bool imageFor(TCustomImageList* List, int Index, const TRect& R, QImage& Out)
{
    if (!List || Index < 0 || Index >= List->Count() || IsRectEmpty(R)) return false;
    int w = std::min(R.Width(), List->GetWidth()), h = std::min(R.Height(), List->GetHeight());
    // copy cuts from the top left corner at the image's own size, so an R narrower than the image
    // loses the right columns.
    Out = List->Pixmap(Index).toImage().convertToFormat(QImage::Format_ARGB32).copy(0, 0, w, h);
    return true;
}
}  // namespace

void BlendIcon(TCanvas* Canvas, const TRect& R, TCustomImageList* ImageList, int ImageIndex, int Opacity)
{
    QPainter* p = Canvas->Painter();
    QImage img;
    if (!p || !imageFor(ImageList, ImageIndex, R, img)) return;
    p->save();
    // Over 256, even Opacity 255 stays just below full. The save and restore around it keep the
    // opacity from leaking into later painting.
    p->setOpacity(std::clamp(Opacity, 0, 255) / 256.0);
    p->drawImage(R.Left, R.Top, img);
    p->restore();
}

int IconShadowFactor(uint32_t Pixel, bool Light)
{
    int r = (Pixel >> 16) & 0xFF, g = (Pixel >> 8) & 0xFF, b = Pixel & 0xFF;
    // The weights add up to 255, so white gives 254 and not 255. F thus runs from 223 to 254 when
    // Light and from 170 to 254 otherwise.
    int l = (29 * r + 150 * g + 76 * b) / 256;
    return Light ? l / 8 + 223 : l / 3 + 170;
}

void DrawIconShadow(TCanvas* Canvas, const TRect& R, TCustomImageList* ImageList, int ImageIndex, bool Light)
{
    QPainter* p = Canvas->Painter();
    QImage img;
    if (!p || !imageFor(ImageList, ImageIndex, R, img)) return;
    // Multiplying the background by F / 256 is laying black over it with opacity 1 - F / 256.
    QImage shade(img.size(), QImage::Format_ARGB32);
    for (int y = 0; y < img.height(); ++y) {
        const auto* src = reinterpret_cast<const uint32_t*>(img.constScanLine(y));
        auto* dst = reinterpret_cast<uint32_t*>(shade.scanLine(y));
        for (int x = 0; x < img.width(); ++x) {
            int alpha = (src[x] >> 24) & 0xFF;
            int f = IconShadowFactor(src[x], Light);
            // The pixel is black with only an alpha, scaled by the image's own: a black image
            // pixel of alpha 128 with F = 170 gives 86 * 128 / 255 = 43.
            dst[x] = alpha == 0 ? 0u : uint32_t(std::clamp(256 - f, 0, 255) * alpha / 255) << 24;
        }
    }
    p->drawImage(R.Left, R.Top, shade);
}

void FrameRing(QPainter* Painter, const QRect& R, int Inset, const QColor& Color)
{
    QRect r = R.adjusted(Inset, Inset, -Inset, -Inset);
    // A rectangle 4 pixels wide has nothing left at Inset 2, and no ring is drawn.
    if (r.isEmpty()) return;
    Painter->fillRect(r.left(), r.top(), r.width(), 1, Color);
    Painter->fillRect(r.left(), r.bottom(), r.width(), 1, Color);
    Painter->fillRect(r.left(), r.top(), 1, r.height(), Color);
    Painter->fillRect(r.right(), r.top(), 1, r.height(), Color);
}

void DrawRaisedInnerEdge(QPainter* Painter, const QRect& R)
{
    Painter->fillRect(R.left(), R.top(), R.width(), 1, ToQColor(clBtnHighlight));
    Painter->fillRect(R.left(), R.top(), 1, R.height(), ToQColor(clBtnHighlight));
    // The shadow lines come last and so own the top right and bottom left corners.
    Painter->fillRect(R.left(), R.bottom(), R.width(), 1, ToQColor(clBtnShadow));
    Painter->fillRect(R.right(), R.top(), 1, R.height(), ToQColor(clBtnShadow));
}

void DrawRaisedEdge(QPainter* Painter, const QRect& R)
{
    FrameRing(Painter, R, 0, ToQColor(cl3DLight));
    // The dark lines overwrite the right and bottom sides of the light ring just drawn, so they
    // must follow it.
    Painter->fillRect(R.right(), R.top(), 1, R.height(), ToQColor(cl3DDkShadow));
    Painter->fillRect(R.left(), R.bottom(), R.width(), 1, ToQColor(cl3DDkShadow));
    DrawRaisedInnerEdge(Painter, R.adjusted(1, 1, -1, -1));
}

int GetImgListMargin(TBarItemViewer* Viewer)
{
    if (!Viewer || !Viewer->View) return 0;
    TBarView* v = Viewer->View;
    // A view without its own measurer falls back to the default one; only the height of the result
    // is used.
    TBarTextMeasurer* m = v->Measurer ? v->Measurer : DefaultBarTextMeasurer();
    int w = 0, h = 0;
    Viewer->CalcSize(*m, v->GetFont(), w, h);
    return h + 2;
}
