// A text position's column counts characters (a tab at its expanded width), so in a line with
// wide characters or combining marks a column and the cell it is drawn at differ. TMemoCells
// maps one line's columns to cells and back; a line of one-cell characters only (the usual
// case) keeps no table and maps every column to itself.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "components/editor/buffer/zcstring_cells.h"

class TMemoCells {
public:
    TMemoCells() = default;
    // Text[0..Count) is the line as drawn: tabs expanded. Count may be 0.
    template <class TText>
    TMemoCells(const TText& Text, size_t Count)
    {
        size_t i = 0;
        while (i < Count && MemoCharCells(Text[i]) == 1) ++i;
        if (i == Count) return;
        start_.resize(Count + 1);
        for (size_t k = 0; k <= i; ++k) start_[k] = int32_t(k);
        for (; i < Count; ++i) {
            start_[i + 1] = start_[i] + MemoCharCellsAt(Text[i], i);
        }
    }

    // Whether every column is one cell (no table is kept).
    bool Plain() const { return start_.empty(); }
    // The characters mapped (0 for a plain line).
    int32_t Count() const { return start_.empty() ? 0 : int32_t(start_.size()) - 1; }
    // The cell where column Col starts. Columns before the line and past its end are one cell
    // each.
    int64_t CellOf(int64_t Col) const
    {
        const int64_t n = Count();
        if (Plain() || Col <= 0) return Col;
        if (Col >= n) return start_.back() + (Col - n);
        return start_[size_t(Col)];
    }
    // The cells column Col takes (0 for a joined mark).
    int32_t Width(int64_t Col) const { return int32_t(CellOf(Col + 1) - CellOf(Col)); }
    // The first column whose cells reach past Cell: the character drawn over that cell (for a
    // wide character, both of its cells give its column).
    int64_t ColumnAt(int64_t Cell) const;
    // The column boundary nearest to the pixel X counted from cell 0, cells CellWidth wide: a
    // character counts when more than half of it lies left of X (or, with RoundDown, when all of
    // it does). The boundary never falls between a character and the marks joined to it.
    int64_t ColumnNear(int64_t X, int32_t CellWidth, bool RoundDown) const;
    // Moves Col off the marks joined to a character: forwards (Dir > 0) past them, backwards
    // onto the character they join.
    int64_t Snap(int64_t Col, int Dir) const;

private:
    std::vector<int32_t> start_;  // start_[i]: the cell of column i; start_.back(): the line's cells
};
