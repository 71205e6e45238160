#pragma once

// A table of records found by a 64-bit hash of their keys: open addressing, at most half
// full, probing slot after slot. A record's first slot comes from the highest bits of its
// hash, which every character of a key moves when the hash is built by multiplications (a
// bit of a product sees only the bits at and below it). The table holds pointers to records
// it does not own; what a key is, and when two are equal, is the caller's: a look-up walks
// from slotOf(hash) with next() until a free slot or the record it wants.

#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "foundation/allocation.h"

template <class T>
class HashSlots {
public:
    struct Slot {
        uint64_t hash;
        T* item;  // null: a free slot
    };

    HashSlots() = default;
    ~HashSlots() { std::free(table_); }
    HashSlots(const HashSlots&) = delete;
    HashSlots& operator=(const HashSlots&) = delete;

    int count() const { return used; }
    // A power of two, 0 before the first record.
    int capacity() const { return slotCount; }

    // The first slot of a hash, and the slot after one (the table must have slots).
    unsigned slotOf(uint64_t hash) const
    {
        return static_cast<unsigned>(hash >> shift) & static_cast<unsigned>(slotCount - 1);
    }
    unsigned next(unsigned slot) const { return (slot + 1) & static_cast<unsigned>(slotCount - 1); }
    const Slot& at(unsigned slot) const { return table_[slot]; }

    // Room for one more record: the table doubles (from 512 slots) when it would be more than
    // half full. False when memory ran out or the table would pass 2^28 slots.
    bool reserveOne()
    {
        if (2 * (used + 1) <= slotCount) return true;
        const int grown = slotCount < FirstSlots ? FirstSlots : 2 * slotCount;
        if (grown > MaxSlots) return false;
        Slot* fresh =
            static_cast<Slot*>(qor::memory::allocateZeroed(static_cast<size_t>(grown), sizeof(Slot)));
        if (!fresh) return false;
        const int oldCount = slotCount;
        Slot* old = table_;
        table_ = fresh;
        slotCount = grown;
        shift = 64 - __builtin_ctz(static_cast<unsigned>(grown));
        for (int i = 0; i < oldCount; ++i)
            if (old[i].item) place(old[i]);
        std::free(old);
        return true;
    }
    // Puts a record in, in the first free slot of its hash; reserveOne must have made room.
    void insert(uint64_t hash, T* item)
    {
        place(Slot{hash, item});
        ++used;
    }
    // Forgets every record and gives back the slots.
    void clear()
    {
        std::free(table_);
        table_ = nullptr;
        slotCount = 0;
        shift = 63;
        used = 0;
    }

private:
    static constexpr int FirstSlots = 512;
    static constexpr int MaxSlots = 1 << 28;

    void place(const Slot& entry)
    {
        unsigned slot = slotOf(entry.hash);
        while (table_[slot].item) slot = next(slot);
        table_[slot] = entry;
    }

    Slot* table_ = nullptr;
    int slotCount = 0;
    int shift = 63;  // 64 less the bits of a slot number
    int used = 0;
};
