// Colour arithmetic and the small drawing helpers of the skins: blending, lightening and
// darkening, gradients, polylines, and the blended and shadowed icons of the item painting.
#pragma once

#include "platform/classes/geometry.h"
#include "platform/visual/graphics.h"

#include <QColor>
#include <QRect>

#include <vector>

class TCanvas;
class TCustomImageList;
class QPainter;
class TBarItemViewer;

// Direction of a gradient.
enum TBarGradDir { tbgLeftRight, tbgTopBottom };

// Each channel (1 - W)·C1 + W·C2, rounded half to even, never below 0 (system colours resolved).
TColor BlendColors(TColor C1, TColor C2, double W);
// Each channel c + Percent·(255 - c) div 100.
TColor ColorLighter(TColor C, int Percent);
// Each channel c - Amount, not below 0 (Amount is an amount, not a percentage).
TColor ColorDarker(TColor C, int Amount);
// The same two on plain RGB values (no system colours resolved).
TColor ColorLighterRGB(TColor C, int Percent);
TColor ColorDarkerRGB(TColor C, int Amount);

// Fills R line by line (columns for tbgLeftRight, rows for tbgTopBottom), each line in the colour
// interpolated per channel from StartColor at the first line to EndColor at the last.
void FillGradient(TCanvas* Canvas, const TRect& R, TColor StartColor, TColor EndColor, TBarGradDir Direction);
// A polyline through Points[0..LastIndex].
void PolylineEx(TCanvas* Canvas, const std::vector<TPoint>& Points, int LastIndex);

// Draws image ImageIndex into R blended with the background: background·(255 - Opacity) +
// image·Opacity, per channel, over the pixels the image covers.
void BlendIcon(TCanvas* Canvas, const TRect& R, TCustomImageList* ImageList, int ImageIndex, int Opacity);
// Draws the shadow of image ImageIndex into R (not the image): each covered background pixel is
// multiplied by F / 256, F = L div 8 + 223 when Light, else L div 3 + 170, L the image pixel's
// lightness.
void DrawIconShadow(TCanvas* Canvas, const TRect& R, TCustomImageList* ImageList, int ImageIndex, bool Light);
// The factor F of DrawIconShadow for one image pixel (0xAARRGGBB).
int IconShadowFactor(uint32_t Pixel, bool Light);

// Frame pieces of the hand-drawn frames: a one-pixel ring Inset pixels inside R, the raised inner
// edge (light top and left, shadow bottom and right) and the raised outer edge of two rings.
void FrameRing(QPainter* Painter, const QRect& R, int Inset, const QColor& Color);
void DrawRaisedInnerEdge(QPainter* Painter, const QRect& R);
void DrawRaisedEdge(QPainter* Painter, const QRect& R);

// The width of the image strip of a menu: the height the viewer computes for itself with its
// view's font, plus 2.
int GetImgListMargin(TBarItemViewer* Viewer);
