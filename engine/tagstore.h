#pragma once

#include <cstdlib>

#include "foundation/intstore.h"
#include "foundation/strstore.h"

// One entry of the tag database: a tag name, an attribute, an attribute value, a category, an
// entity or an entry that is not identified. What the texts, lists and properties mean depends
// on the table the entry lives in (see cfgstore.h).
//
// Most entries leave most of their texts and lists empty: those are kept out of the entry.
// The texts and the lists are each a block of their own, made the first time one of them is
// asked for to be written; until then every one of them reads as empty.
class TagStore {
public:
    static constexpr int TextCount = 4;
    static constexpr int ListCount = 5;
    static constexpr int PropertyCount = 50;

    // Slots 0..Count-1 of type T, indexed like an array. Reading through a const entry makes
    // nothing; asking for a slot to write makes the block of all of them. Should memory run
    // out then, the reference is to an emptied spare that no entry keeps.
    template <typename T, int Count>
    class Slots {
    public:
        Slots() : block(nullptr) {}
        ~Slots()
        {
            if (!block) return;
            for (int i = 0; i < Count; ++i) block[i].~T();
            std::free(block);
        }
        Slots(const Slots&) = delete;
        Slots& operator=(const Slots&) = delete;

        const T& operator[](int i) const { return block ? block[i] : empty(); }
        T& operator[](int i)
        {
            if (block || make()) return block[i];
            return spare();
        }
        // The slot to write, or null when memory ran out.
        T* writable(int i) { return block || make() ? &block[i] : nullptr; }
        // 1 when the block was made (some slot may hold something).
        bool isMade() const { return block != nullptr; }
        // The block, made or not (null), to tell whose it is.
        const T* madeBlock() const { return block; }
        // Takes Count slots that the caller has made in memory it owns, for an entry that has
        // no block yet (a database makes the lists of its loaded entries side by side). Before
        // the entry is destroyed the caller takes them back with release() and destroys them.
        void adopt(T* made) { block = made; }
        T* release()
        {
            T* made = block;
            block = nullptr;
            return made;
        }

    private:
        bool make();
        // What every slot of a block never made reads as. Inline: reading an entry's empty
        // lists and texts is frequent (the checks and the loading of the database do it for
        // every entry), and the call cost more than the look itself.
        static const T& empty()
        {
            static const T none;
            return none;
        }
        static T& spare();

        T* block;
    };

    TagStore();
    ~TagStore();
    TagStore(const TagStore&) = delete;
    TagStore& operator=(const TagStore&) = delete;

    // Text d (0-3), or null outside (or, for writing, when memory ran out).
    StrStore* GetStringStore(int d) { return d < 0 || d >= TextCount ? nullptr : texts.writable(d); }
    const StrStore* GetStringStore(int d) const { return d < 0 || d >= TextCount ? nullptr : &texts[d]; }
    // Id list l (0-4), or null outside (or, for writing, when memory ran out).
    IntStore* GetList(int l) { return l < 0 || l >= ListCount ? nullptr : lists.writable(l); }
    const IntStore* GetList(int l) const { return l < 0 || l >= ListCount ? nullptr : &lists[l]; }

    // Property n (0-49). A property that was never set is created as -1 and reads as -1;
    // an index outside 0-49 reads as -1 and creates nothing.
    int GetProperty(int n);
    // Reads without creating: -1 for a property never set or outside 0-49.
    int PeekProperty(int n) const { return n < 0 || n >= PropertyCount ? -1 : properties.getValue(n); }
    // Stores v as property n (0-49), growing the properties with -1; 1, or 0 outside 0-49 or
    // when memory runs out.
    int SetProperty(int n, int v);

    StrStore name;
    Slots<StrStore, TextCount> texts;
    Slots<IntStore, ListCount> lists;
    IntStore properties;
    int recordVersion;  // 1, 2 or 3 as read from a file; 3 for entries made in memory
    int id;             // unique within its table, -1 none
    int kind;           // 0 an ordinary entry, otherwise a built-in or special kind; -1 unset
    int category;       // id of the category (table 3) the entry belongs to, -1 none
};

extern template class TagStore::Slots<StrStore, TagStore::TextCount>;
extern template class TagStore::Slots<IntStore, TagStore::ListCount>;
