// The font-metrics cache: advance widths of the 256 single-byte characters and a few text
// metrics for up to 32 fonts, keyed by font handle (TFont::GetHandle, equal for equal fonts
// for the life of the process), most recently used first. User-interface thread only.
//
// Bytes 0x80-0x9F are measured as the characters Windows-1252 gives them; the others as
// Latin-1. Metrics are never 0 where a caller divides by them (height, average width).
#pragma once

#include "platform/visual/graphics.h"

#include <cstdint>

struct TFontInfo {
    int32_t Overhang = 0;
    int32_t Ascent = 0;
    int32_t Descent = 0;
    int32_t DoubleAveWidth = 0;
    int32_t Height = 0;
};

// The total advance width of the first Count characters (0 for Count 0).
int GetWidth(HFONT Font, const char* S, int Count);
// The width of exactly Count characters, NULs included; Widths (when given) receives each
// character's width; FontInfo (when given) its first four fields.
int GetWidthAndInfo(HFONT Font, const char* S, int Count, TFontInfo* FontInfo, int* Widths);
// Like the sum, but stops at the first NUL.
int GetWidths(HFONT Font, const char* S, int Count, int* Widths);
// How many characters (from the start, or from the end with FromEnd) fit into Width pixels;
// Pos receives the width they take. A character that does not fit whole still counts, unless
// WholeOnly, when more than half of it fits.
int GetCharsInWidth(HFONT Font, const char* S, int Count, int Width, bool FromEnd, bool WholeOnly, int& Pos);
// The cache record's metrics; copy them at once (the record is reused for other fonts).
const TFontInfo* GetFontInfo(HFONT Font);

// How many fonts were measured since the program started (for tests of the cache).
int FontManagerMeasureCount();
