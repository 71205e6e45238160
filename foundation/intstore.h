#pragma once

#include <cstdio>
#include <cstdlib>

// Growable array of 32-bit integers: id lists, sorted sets (with a caller's comparator),
// small numbered settings blocks, and integer lists read from the tag database file.
// Its capacity grows in steps of 3, as short lists and settings blocks want it. A list that
// keeps growing (its length decided by a page, such as the places of its NUL bytes) takes
// room by half again at a time behind that capacity, so that appending stays linear: the
// values move only when that room is used up. Out-of-range access never fails hard: reads
// give -1, and writes through operator[] land in a spare integer (the error slot).

// Negative when the key sorts before the value, 0 when equal, positive when after.
typedef int (*IntCompareFunction)(int key, int value);

class IntStore {
public:
    IntStore() : values(nullptr), count(0), errorSlot(0), capacity(0) {}
    IntStore(int n, int fill) : IntStore()
    {
        if (n > 0 && n <= 3) {
            // A short block such as a cursor block: in the object, with the capacity that the
            // grow step of 3 gives.
            values = inlineValues;
            capacity = 3;
            for (int i = 0; i < n; ++i) values[i] = fill;
            count = n;
        } else if (n > 0) {
            setSize(n, fill);
        }
    }
    IntStore(const IntStore& other);
    ~IntStore()
    {
        if (ownsBlock()) std::free(values);
    }

    IntStore& operator=(const IntStore& other)
    {
        if (this != &other && other.capacity <= capacity) {
            // Room enough already (the common case of small blocks): a plain copy.
            errorSlot = other.errorSlot;
            count = other.count;
            for (int i = 0; i < count; ++i) values[i] = other.values[i];
            return *this;
        }
        return assign(other);
    }

    int clear()
    {
        count = 0;
        errorSlot = 0;
        return 1;
    }
    int reset(int n, int fill);

    // Reference to the value; outside 0..count-1 a reference to the error slot (set to -1).
    int& operator[](int index)
    {
        if (index < 0 || index >= count) {
            errorSlot = -1;
            return errorSlot;
        }
        return values[index];
    }

    int getValue(int index) const { return index < 0 || index >= count ? -1 : values[index]; }
    int getValueEx(int index, int* ok) const;
    int setValue(int index, int value, int grow, int fill);

    int addValue(int value, IntCompareFunction compare)
    {
        // Appending while there is room, the common case, without a call.
        if (!compare && count < capacity) {
            values[count++] = value;
            return 1;
        }
        return addValueSlow(value, compare);
    }
    int removeValue(int value, IntCompareFunction compare);
    int removeIndex(int index)
    {
        // The last value, the common case (a stack's top), without a call.
        if (index >= 0 && index == count - 1) {
            --count;
            return 1;
        }
        return removeIndexSlow(index);
    }
    int hasValue(int value, IntCompareFunction compare) const;

    int findSortedPosition(int key, IntCompareFunction compare) const;
    int findValue(int key) const;

    int setSize(int n, int fill);
    int reserve(int n, int keep);

    // Holds the n values that stand in `block`, which has room for `room` values (n..room) and
    // belongs to someone else: many short lists can then share one allocation of their owner.
    // The store reads and writes its values there and never frees the block; growing past the
    // room moves them to a block of its own. The owner keeps the block until the store is
    // destroyed or has moved out. What the store held before is dropped. 0 (and nothing
    // changed) for a null block or counts out of order.
    int useBlock(int* block, int n, int room);

    // Reads a block: int32 tag (1), int32 count, count int32 values, all little-endian.
    int readFromFile(FILE* file);

    int getCount() const { return count; }
    // The values 0..count-1 in order, for a caller that has checked the count (null when the
    // store never held any).
    const int* data() const { return values; }
    int getCapacity() const { return capacity; }
    int getGrowStep() const { return GrowStep; }
    int getErrorSlot() const { return errorSlot; }

private:
    IntStore& assign(const IntStore& other);
    int addValueSlow(int value, IntCompareFunction compare);
    int removeIndexSlow(int index);
    // Index of an occurrence of the value (binary search with a comparator, else linear), or -1.
    int locate(int value, IntCompareFunction compare) const;
    // Whether the values are a block this store allocated (and frees). While the values are
    // not in the object, its inline room is free: its first value says whose block it is,
    // and for a block of its own the second how many values the block has room for.
    bool ownsBlock() const { return values != inlineValues && values && inlineValues[0] != BorrowedBlock; }
    // The values the block holding them has room for (at least the capacity).
    int room() const { return ownsBlock() ? inlineValues[RoomSlot] : capacity; }

    // Every store grows by this many values; it is the same for all, so it is no field.
    static constexpr int GrowStep = 3;
    // Short lists (settings blocks, cursor blocks, flags) keep their values in the object:
    // the first step of growth fits.
    static constexpr int InlineCapacity = GrowStep;
    static constexpr int OwnBlock = 0;
    static constexpr int BorrowedBlock = 1;
    static constexpr int RoomSlot = 1;
    static_assert(InlineCapacity > RoomSlot, "the inline room holds the block's kind and room");

    int* values;  // null, inlineValues, an owned block or a borrowed one (see useBlock)
    int count;
    int errorSlot;
    int capacity;
    int inlineValues[InlineCapacity];
};

// With flag bit 1 sets all n values to -1; without it sets values to -1 from the start up to
// the first one that already is -1 (at most n). Returns the position after the last value set.
int setIntsToMinusOne(int* values, int n, int flags);
