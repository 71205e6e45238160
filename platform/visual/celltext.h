// Text whose characters each stand in a cell of their own (fixed advances per character).
#pragma once

#include "platform/visual/graphics.h"

#include <string>

class QPainter;

// Draws Text with its left edge at X and its baseline at Baseline, character I advancing by
// Dx[I], in Font (whose handle is Handle) and the painter's pen. On raster devices the
// characters the font has are drawn together as one glyph run, without shaping; characters it
// lacks (and every character on other devices, such as printers and pictures) are drawn one
// by one with the font's fallbacks.
void DrawTextInCells(QPainter& P, const QFont& Font, HFONT Handle, int X, int Baseline,
                     const std::u32string& Text, const int* Dx);
