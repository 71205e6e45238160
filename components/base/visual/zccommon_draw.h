// Rectangles, transparent copies and text drawn with its background filled around it.
#pragma once

#include "platform/classes/geometry.h"
#include "platform/visual/graphics.h"

#include <string>

enum THorzAlignment { haNone, haLeft, haCenter, haRight };
// vaLeft is the top, vaRight the bottom.
enum TVertAlignment { vaNone, vaLeft, vaCenter, vaRight };

inline int RectWidth(const TRect& R) { return R.Right - R.Left; }
inline int RectHeight(const TRect& R) { return R.Bottom - R.Top; }
// Moves every edge of R that lies outside Bounds onto it.
void CorrectRectByRect(TRect& R, const TRect& Bounds);
// A rectangle of R's size placed in Bounds by the alignments and margins, clipped to Bounds.
TRect AlignRectByRect(const TRect& R, const TRect& Bounds, THorzAlignment HorzAlign, TVertAlignment VertAlign,
                      int NearMargin, int FarMargin);
// Fills the four bands of Outer around Inner with the canvas's brush.
void FillRectEx(TCanvas* Canvas, const TRect& Outer, const TRect& Inner);
// Draws Text in R with DT_* flags and fills the rest of R with the brush: every pixel of R
// is painted once.
void DrawTextWithFill(TCanvas* Canvas, const std::string& Text, uint32_t Flags, const TRect& R);
// The colour of the bottom-left pixel inside R (-1 when the canvas has no pixels there).
TColor GetTransparentColor(TCanvas* Canvas, const TRect& R);
// Copies SrcRect of Src into DestRect of Dest (scaled when the sizes differ), leaving out the
// source pixels of TransparentColor; the mask is scaled with the picture.
void TransparentBitBltEx(TCanvas* Src, TCanvas* Dest, const TRect& SrcRect, TColor TransparentColor,
                         const TRect& DestRect);
void TransparentBitBlt(TCanvas* Src, TCanvas* Dest, const TRect& SrcRect, TColor TransparentColor, int X,
                       int Y);
std::string PointToStr(const TPoint& P);
std::string RectToStr(const TRect& R);
void ZcClearPointStruct(TPoint& P);
bool ZcIsPointStructClear(const TPoint& P);
