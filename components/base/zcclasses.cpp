// Ordered pointer lists: the base of the component library's sorted lists.
#include "components/base/zcclasses.h"

#include <cstdint>
#include <functional>

QOR_IMPLEMENT_CLASS(TFastList, TList, "Zcclasses") {}
QOR_IMPLEMENT_CLASS(TCustomSortedList, TObject, "Zcclasses") {}

TFastList::~TFastList()
{
    // Drop the array as a whole: no per-item notification.
    items_.clear();
    items_.shrink_to_fit();
}

int ComparePointers(const void* A, const void* B)
{
    std::less<const void*> less;
    if (less(A, B)) return -1;
    if (less(B, A)) return 1;
    return 0;
}

TCustomSortedList::TCustomSortedList() : FItems(new TFastList) {}

TCustomSortedList::~TCustomSortedList() { delete FItems; }

int TCustomSortedList::CompareWithKey(void* Item, void* Key) { return ComparePointers(Item, Key); }

int TCustomSortedList::Compare(void* Item1, void* Item2) { return ComparePointers(Item1, Item2); }

void TCustomSortedList::Delete(int Index) { FItems->Delete(Index); }

// The search of Find and FindByKey on a sorted list: a hit gives the index of an equal item
// (with duplicates accepted, the first of a run of equal items); a miss gives the index where
// the searched item belongs.
template <class C>
static bool binarySearch(const TFastList* items, TDuplicates dup, int& Index, C compare)
{
    bool result = false;
    int lo = 0, hi = items->Count() - 1;
    while (lo <= hi) {
        int mid = lo + (hi - lo) / 2;
        int c = compare(items->Get(mid));
        if (c < 0) {
            lo = mid + 1;
        } else {
            hi = mid - 1;
            if (c == 0) {
                result = true;
                if (dup != dupAccept) lo = mid;
            }
        }
    }
    Index = lo;
    return result;
}

bool TCustomSortedList::Find(void* Item, int& Index)
{
    if (!FSorted) {
        Index = FItems->IndexOf(Item);
        return Index >= 0;
    }
    return binarySearch(FItems, FDuplicates, Index, [&](void* p) { return Compare(p, Item); });
}

bool TCustomSortedList::FindByKey(void* Key, int& Index)
{
    if (!FSorted) {
        Index = IndexOfKey(Key);
        return Index >= 0;
    }
    return binarySearch(FItems, FDuplicates, Index, [&](void* p) { return CompareWithKey(p, Key); });
}

int TCustomSortedList::IndexOf(void* Item)
{
    int i;
    return Find(Item, i) ? i : -1;
}

int TCustomSortedList::IndexOfKey(void* Key)
{
    if (!FSorted) {
        for (int i = 0; i < FItems->Count(); ++i)
            if (CompareWithKey(FItems->Get(i), Key) == 0) return i;
        return -1;
    }
    int i;
    return FindByKey(Key, i) ? i : -1;
}

void* TCustomSortedList::ItemByKey(void* Key)
{
    int i = IndexOfKey(Key);
    return i >= 0 ? FItems->Get(i) : nullptr;
}

int TCustomSortedList::Add(void* Item)
{
    if (!FSorted) return FItems->Add(Item);
    int i;
    if (Find(Item, i)) {
        switch (FDuplicates) {
            case dupIgnore: return i;
            case dupError: throw Exception("Can't insert duplicate item");
            case dupAccept: break;
        }
    }
    FItems->Insert(i, Item);
    return i;
}

void TCustomSortedList::Insert(int Index, void* Item)
{
    if (FSorted)
        Add(Item);
    else
        FItems->Insert(Index, Item);
}

int TCustomSortedList::Remove(void* Item)
{
    int i;
    if (!Find(Item, i)) return -1;
    Delete(i);
    return i;
}

void TCustomSortedList::RemoveAll(void* Item)
{
    while (Remove(Item) != -1) {}
}

void TCustomSortedList::Clear() { FItems->Clear(); }

void TCustomSortedList::SetSorted(bool Value)
{
    if (Value == FSorted) return;
    if (Value) {
        // Sort only when some neighbouring pair is out of order.
        bool ordered = true;
        for (int i = FItems->Count() - 1; i > 0; --i)
            if (Compare(FItems->Get(i - 1), FItems->Get(i)) > 0) {
                ordered = false;
                break;
            }
        if (!ordered) FItems->SortBy([this](void* a, void* b) { return Compare(a, b); });
    }
    FSorted = Value;
}
