// List entries and hint lines with columns ("|") and one bold run per column (between two
// "~", or from one "~" to the column's end).
#pragma once

#include "platform/classes/geometry.h"
#include "platform/visual/controls.h"
#include "platform/visual/graphics.h"

#include <string>

// The bold-run marker.
extern char BoldMarker;

// The text from Pos (1-based) up to the next "|" or the end; Pos moves past the "|".
std::string ExtractColumn(const std::string& S, int& Pos);
// S without its first two markers; BoldStart is the 1-based place of the bold run in the
// result (0 when there is none), BoldLength its length.
std::string ExtractBoldPos(const std::string& S, int& BoldStart, int& BoldLength);
TSize GetStringExtent(TCanvas* Canvas, const std::string& S);
// The size of a column text with its markers: the plain parts in Font, the run in BoldFont.
TSize CalcStringSize(TCanvas* Canvas, TFont* Font, TFont* BoldFont, const std::string& S);
// Draws S (without markers) in R as three pieces, the bold run in BoldFont, each clipped with
// an ellipsis; left-aligned pieces move right, right-aligned ones from the right edge left.
void DrawWithSelection(TCanvas* Canvas, TFont* Font, TFont* BoldFont, const TRect& R, const std::string& S,
                       int BoldStart, int BoldLength, TAlignment Align);
