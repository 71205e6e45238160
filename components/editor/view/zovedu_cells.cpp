// Cells of characters in the editor view's fixed-pitch grid.
#include "components/editor/view/zovedu_cells.h"

#include <algorithm>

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
