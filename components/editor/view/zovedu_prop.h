// The proportional mode of the editor view: every style draws in its own font, so characters
// are measured one by one and every visual line takes the height of its tallest character.
// The painting places each character at the measured advance, so a pixel found by measuring
// is exactly where the character is drawn.
#pragma once

#include "components/editor/view/zovedu.h"

#include <QFont>
#include <QFontMetrics>
#include <array>
#include <memory>
#include <unordered_map>

// One style's font and its metrics.
struct TCustomZOVedu::TPropFont {
    bool Known = false;
    std::unique_ptr<TFont> Font;
    std::unique_ptr<QFontMetrics> Metrics;
    int32_t Ascent = 0, Descent = 0;
    bool Upper = false;
    // Advances of the first 256 code points (-1: not measured yet).
    std::array<int32_t, 256> Latin;
    int32_t Advance(char32_t C)
    {
        if (C < 256) {
            int32_t& a = Latin[C];
            if (a < 0) a = measure(C);
            return a;
        }
        return measure(C);
    }

private:
    int32_t measure(char32_t C) const
    {
        return std::max(0, Metrics->horizontalAdvance(QString::fromUcs4(&C, 1)));
    }
};

// One buffer line as drawn: its characters, their styles and where each starts.
struct TCustomZOVedu::TPropLine {
    TMemoString Text;        // the characters drawn (tabs expanded, symbols and capitals applied)
    std::string Styles;      // one style per character
    std::vector<int32_t> X;  // X[i]: the left edge of character i from the line's start; X.back(): the width
    int32_t Ascent = 0, Descent = 0;
};

struct TCustomZOVedu::TPropCache {
    std::array<TPropFont, 257> Fonts;
    std::unordered_map<int32_t, TPropLine> Lines;
    // The source of the cached lines (Lines is keyed by line index).
    TCustomMemoSource* Source = nullptr;
};

// A run of text never holds more characters than this: one text output each.
inline constexpr int32_t MemoMaxRunLength = 512;

// Control characters (and NUL) are shown as the visible pictures of the control codes.
inline char32_t MemoVisibleChar(char32_t C)
{
    if (C < 0x20) return 0x2400 + C;
    if (C == 0x7F) return 0x2421;
    return C;
}
