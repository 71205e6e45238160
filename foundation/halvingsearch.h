#pragma once

// The halving search the sorted stores share (IntStore, PointerArrayManager): compareAt(i)
// tells how the key compares with item i (below zero: before it). The index of an item the
// halving meets equal to the key, else the index where the key would be inserted (0..count).
// Every step narrows lo..hi or ends, so the search ends whatever the comparator answers, and
// it reads only items 0..count-1. count must be above 0. The halving starts from hi = firstHi
// (count - 1 or count): each store keeps the order of probes it always had, which decides
// which of several equal items is met.
template <class CompareAt>
inline int halvingSearch(int count, int firstHi, CompareAt compareAt)
{
    int lo = 0;
    int hi = firstHi;
    int mid = (lo + hi) / 2;
    for (;;) {
        const int c = compareAt(mid);
        if (c == 0) return mid;
        if (c < 0) {
            if (mid == 0) return 0;
            hi = mid - 1;
            const int next = (lo + hi) / 2;
            if (next == mid) return mid;
            mid = next;
        } else {
            if (mid == count - 1) return count;
            lo = mid + 1;
            const int next = (lo + hi) / 2;
            if (next == mid) return lo;
            mid = next;
        }
    }
}
