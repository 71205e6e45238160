// One-shot font measurements (each asks the font's metrics again; no cache).
#pragma once

#include "platform/visual/graphics.h"

#include <cstdint>

struct TTextMetric {
    int32_t tmHeight = 0;
    int32_t tmAscent = 0;
    int32_t tmDescent = 0;
    int32_t tmInternalLeading = 0;
    int32_t tmExternalLeading = 0;
    int32_t tmAveCharWidth = 0;
    int32_t tmMaxCharWidth = 0;
    int32_t tmWeight = 0;
    int32_t tmOverhang = 0;
    uint8_t tmPitchAndFamily = 0;  // bit 0 set for variable pitch
};

void GetFontMetrics(TFont* Font, TTextMetric& Metrics);
int GetMaxFontWidth(TFont* Font);
int GetAveFontWidth(TFont* Font);
bool IsFontMonoSpaced(TFont* Font);
// The height of "Wg" and of "x" as the text extent gives it (the font's cell height).
int GetMaxFontHeight(TFont* Font);
int GetMinFontHeight(TFont* Font);
