// How many cells of the fixed-pitch grid a character takes: two for East Asian wide and
// fullwidth characters and for emoji drawn as pictures, none for a combining mark that joins
// the character before it, one for everything else. Tab stops are counted in these cells, so
// that a tab after wide characters lines up with one after narrow ones.
#pragma once

#include <cstddef>

// 2, 1 or 0 (a combining mark, which is drawn on the character before it).
int MemoCharCells(char32_t C);

// Whether C is a mark drawn on the character before it (and takes no cell of its own there).
bool MemoIsJoiningMark(char32_t C);

// The cells of the character C standing at index I of a line: a mark that starts a line has
// nothing to join and stands in a cell of its own.
inline int MemoCharCellsAt(char32_t C, size_t I)
{
    if (C < 0x300) return 1;
    return I == 0 && MemoIsJoiningMark(C) ? 1 : MemoCharCells(C);
}
