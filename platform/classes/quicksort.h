// The quicksort every list sorts with (the pointer list, the string lists, the components'
// index sorts): for data that only the caller can compare and exchange, with the pivot followed
// by index as items move. It is not stable; the order of items that compare equal is the one
// these steps leave, which callers and stored files rely on, so it keeps the class library's
// classic steps.
#pragma once

#include <utility>

// Sorts the index range L..R: Compare(i, j) compares the items at two indexes, Exchange(i, j)
// swaps them (called only for two different indexes).
template <class Compare, class Exchange>
void QuickSortIndexes(int L, int R, Compare&& compare, Exchange&& exchange)
{
    while (L < R) {
        int I = L, J = R, P = L + (R - L) / 2;
        do {
            while (compare(I, P) < 0) ++I;
            while (compare(J, P) > 0) --J;
            if (I <= J) {
                if (I != J) {
                    exchange(I, J);
                    // The pivot item moved with the exchange.
                    if (P == I)
                        P = J;
                    else if (P == J)
                        P = I;
                }
                ++I;
                --J;
            }
        } while (I <= J);
        if (L < J) QuickSortIndexes(L, J, compare, exchange);
        L = I;
    }
}
