// Cells of characters in the editor view's fixed-pitch grid.
#include "components/editor/view/zovedu_cells.h"

#include <QChar>

#include <algorithm>
#include <iterator>

namespace {

struct TRange {
    char32_t First, Last;
};

// The characters drawn two cells wide: East Asian wide and fullwidth characters, and the
// emoji shown as pictures by default. Sorted, not overlapping.
// clang-format off
constexpr TRange WideRanges[] = {
    {0x1100, 0x115F},   {0x231A, 0x231B},   {0x2329, 0x232A},   {0x23E9, 0x23EC},
    {0x23F0, 0x23F0},   {0x23F3, 0x23F3},   {0x25FD, 0x25FE},   {0x2614, 0x2615},
    {0x2648, 0x2653},   {0x267F, 0x267F},   {0x2693, 0x2693},   {0x26A1, 0x26A1},
    {0x26AA, 0x26AB},   {0x26BD, 0x26BE},   {0x26C4, 0x26C5},   {0x26CE, 0x26CE},
    {0x26D4, 0x26D4},   {0x26EA, 0x26EA},   {0x26F2, 0x26F3},   {0x26F5, 0x26F5},
    {0x26FA, 0x26FA},   {0x26FD, 0x26FD},   {0x2705, 0x2705},   {0x270A, 0x270B},
    {0x2728, 0x2728},   {0x274C, 0x274C},   {0x274E, 0x274E},   {0x2753, 0x2755},
    {0x2757, 0x2757},   {0x2795, 0x2797},   {0x27B0, 0x27B0},   {0x27BF, 0x27BF},
    {0x2B1B, 0x2B1C},   {0x2B50, 0x2B50},   {0x2B55, 0x2B55},   {0x2E80, 0x303E},
    {0x3041, 0x33FF},   {0x3400, 0x4DBF},   {0x4E00, 0x9FFF},   {0xA000, 0xA4CF},
    {0xA960, 0xA97F},   {0xAC00, 0xD7A3},   {0xF900, 0xFAFF},   {0xFE10, 0xFE19},
    {0xFE30, 0xFE6F},   {0xFF00, 0xFF60},   {0xFFE0, 0xFFE6},   {0x16FE0, 0x16FE4},
    {0x16FF0, 0x16FF1}, {0x17000, 0x18CD5}, {0x18D00, 0x18D08}, {0x1AFF0, 0x1B2FB},
    {0x1F004, 0x1F004}, {0x1F0CF, 0x1F0CF}, {0x1F18E, 0x1F18E}, {0x1F191, 0x1F19A},
    {0x1F200, 0x1F202}, {0x1F210, 0x1F23B}, {0x1F240, 0x1F248}, {0x1F250, 0x1F251},
    {0x1F260, 0x1F265}, {0x1F300, 0x1F320}, {0x1F32D, 0x1F335}, {0x1F337, 0x1F37C},
    {0x1F37E, 0x1F393}, {0x1F3A0, 0x1F3CA}, {0x1F3CF, 0x1F3D3}, {0x1F3E0, 0x1F3F0},
    {0x1F3F4, 0x1F3F4}, {0x1F3F8, 0x1F43E}, {0x1F440, 0x1F440}, {0x1F442, 0x1F4FC},
    {0x1F4FF, 0x1F53D}, {0x1F54B, 0x1F54E}, {0x1F550, 0x1F567}, {0x1F57A, 0x1F57A},
    {0x1F595, 0x1F596}, {0x1F5A4, 0x1F5A4}, {0x1F5FB, 0x1F64F}, {0x1F680, 0x1F6C5},
    {0x1F6CC, 0x1F6CC}, {0x1F6D0, 0x1F6D2}, {0x1F6D5, 0x1F6D7}, {0x1F6DC, 0x1F6DF},
    {0x1F6EB, 0x1F6EC}, {0x1F6F4, 0x1F6FC}, {0x1F7E0, 0x1F7EB}, {0x1F7F0, 0x1F7F0},
    {0x1F90C, 0x1F93A}, {0x1F93C, 0x1F945}, {0x1F947, 0x1F9FF}, {0x1FA70, 0x1FA7C},
    {0x1FA80, 0x1FA89}, {0x1FA8F, 0x1FAC6}, {0x1FACE, 0x1FADC}, {0x1FADF, 0x1FAE9},
    {0x1FAF0, 0x1FAF8}, {0x20000, 0x2FFFD}, {0x30000, 0x3FFFD},
};
// clang-format on

bool isWide(char32_t C)
{
    if (C < WideRanges[0].First) return false;
    const auto* it = std::upper_bound(std::begin(WideRanges), std::end(WideRanges), C,
                                      [](char32_t V, const TRange& R) { return V < R.First; });
    return it != std::begin(WideRanges) && C <= std::prev(it)->Last;
}

}  // namespace

bool MemoIsJoiningMark(char32_t C)
{
    if (C < 0x300 || C > 0x10FFFF) return false;
    const QChar::Category k = QChar::category(C);
    return k == QChar::Mark_NonSpacing || k == QChar::Mark_Enclosing;
}

int MemoCharCells(char32_t C)
{
    if (C < 0x300) return 1;
    if (MemoIsJoiningMark(C)) return 0;
    return isWide(C) ? 2 : 1;
}

int64_t TMemoCells::ColumnAt(int64_t Cell) const
{
    const int64_t n = Count();
    if (Plain() || Cell < 0) return Cell;
    if (Cell >= start_.back()) return n + (Cell - start_.back());
    // The last column starting at or before Cell covers it: a mark shares its start with the
    // character after it, so the last of equal starts is always a character with cells.
    const auto it = std::upper_bound(start_.begin(), start_.end(), int32_t(Cell));
    return int64_t(it - start_.begin()) - 1;
}

int64_t TMemoCells::ColumnNear(int64_t X, int32_t CellWidth, bool RoundDown) const
{
    const int64_t w = std::max(1, CellWidth);
    const int64_t cell = X >= 0 ? X / w : -((-X + w - 1) / w);
    if (Plain() || X < 0 || cell >= start_.back()) {
        const int64_t rem = X - cell * w;
        const int64_t col = Plain() || X < 0 ? cell : Count() + (cell - start_.back());
        return col + (!RoundDown && 2 * rem > w ? 1 : 0);
    }
    int64_t c = ColumnAt(cell);
    // The character over X counts when more than half of it (all of it, rounding down) lies left.
    const int64_t left = int64_t(start_[size_t(c)]) * w;
    const int64_t width = int64_t(Width(c)) * w;
    const bool counts = RoundDown ? X >= left + width : 2 * (X - left) > width;
    if (counts) ++c;
    return Snap(c, 1);
}

int64_t TMemoCells::Snap(int64_t Col, int Dir) const
{
    const int64_t n = Count();
    if (Plain() || Col <= 0 || Col >= n) return Col;
    if (Dir > 0) {
        while (Col < n && Width(Col) == 0) ++Col;
    } else {
        while (Col > 0 && Width(Col) == 0) --Col;
    }
    return Col;
}
