// Ordered pointer lists: the base of the component library's sorted lists.
//
// TCustomSortedList keeps untyped pointers either sorted by a virtual comparison (binary
// search, kept sorted on insertion) or unsorted (a plain list with linear search). Descendants
// override Compare and CompareWithKey to order by a field of their items. TFastList is the
// plain list the items live in.
#pragma once

#include "platform/classes/lists.h"

#include <cstdint>

// The plain list of a sorted list. Destroying it drops the item array at once, without
// per-item notifications.
class TFastList : public TList {
    QOR_CLASS(TFastList)
public:
    TFastList() = default;
    ~TFastList() override;
};

// Orders two addresses: negative, 0 or positive. Addresses are compared as unsigned values,
// never subtracted, so the result is right for any two pointers.
int ComparePointers(const void* A, const void* B);

class TCustomSortedList : public TObject {
    QOR_CLASS(TCustomSortedList)
public:
    TCustomSortedList();
    ~TCustomSortedList() override;

    // ---- what descendants override
    // Negative, 0 or positive as Item sorts before, with or after Key; the base orders by
    // address (ComparePointers).
    virtual int CompareWithKey(void* Item, void* Key);
    // The same for two items.
    virtual int Compare(void* Item1, void* Item2);
    // Takes the item at Index out of the list; the item itself is not freed here.
    virtual void Delete(int Index);

    // ---- list operations
    // Unsorted: appends. Sorted: inserts where the item belongs; an item equal to one already
    // listed is ignored (returns that item's index), accepted (inserted before the equal ones)
    // or refused with Exception "Can't insert duplicate item", as Duplicates says.
    int Add(void* Item);
    // Sorted: Add (Index is ignored). Unsorted: inserts at Index.
    void Insert(int Index, void* Item);
    // Sorted: binary search with Compare; a miss gives false and the index where the item
    // belongs. Unsorted: the position of the identical pointer, or -1.
    bool Find(void* Item, int& Index);
    // Sorted: binary search with CompareWithKey. Unsorted: IndexOfKey.
    bool FindByKey(void* Key, int& Index);
    int IndexOf(void* Item);
    // Unsorted: the first item with CompareWithKey(Item, Key) = 0; sorted: FindByKey.
    int IndexOfKey(void* Key);
    // The item at IndexOfKey(Key), null when none.
    void* ItemByKey(void* Key);
    // Find, then the virtual Delete; returns the index or -1.
    int Remove(void* Item);
    // Remove until nothing equal is left.
    void RemoveAll(void* Item);
    // Empties the list (Delete is not called).
    void Clear();

    // Raises EListError "List index out of bounds (<i>)".
    void* Get(int Index) const { return FItems->Get(Index); }
    void* operator[](int Index) const { return FItems->Get(Index); }
    int Count() const { return FItems->Count(); }
    void SetCount(int NewCount) { FItems->SetCount(NewCount); }
    int Capacity() const { return FItems->Capacity(); }
    void SetCapacity(int NewCapacity) { FItems->SetCapacity(NewCapacity); }
    TFastList* Items() const { return FItems; }

    TDuplicates Duplicates() const { return FDuplicates; }
    void SetDuplicates(TDuplicates Value) { FDuplicates = Value; }
    bool Sorted() const { return FSorted; }
    // Switching on sorts the items when (and only when) a neighbouring pair is out of order.
    void SetSorted(bool Value);

protected:
    TFastList* FItems;
    TDuplicates FDuplicates = dupIgnore;
    bool FSorted = true;
};
