#pragma once

// What tag names give in the tag database, kept for the run: the start-tag checks look every
// name up here first (tagidentify.cpp), and make and keep the look-ups (tagidentify_lookups.cpp).

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "engine/cfgstore.h"
#include "engine/nest_openelements.h"
#include "engine/structurestore.h"
#include "engine/validateargs.h"
#include "foundation/asciichars.h"

namespace tagid {

// Within one run the tag database and its active categories stay as they are, so the entries
// a tag name matches are looked up once per name and run. A new run shows itself by its serial
// number; a database changed under a run, by another database or number of tag entries, or
// by another number of active categories (an XHTML DOCTYPE turns a category on mid-run).
struct NameLookup {
    std::string name;      // exactly as written (after the server-side words are taken out)
    int found = 0;         // 1 when entries of that name exist
    std::vector<int> ids;  // the active ones among them, in database order
    // Neither begins nor ends with a character a server-side word may (mayHoldServerWord):
    // such a name is never cut, whatever the run collapses.
    bool plainName = false;
    // The name's tag range in the structure, once a tag of the name was added to it.
    mutable nest::RangeOfName range;
    // The name as the structure keeps it, looked up there once (good while it holds it).
    mutable StructureStore::StartName startName;
    // A name of one active entry that has no text to show and no pseudo container: what its
    // check needs when the open-element list places it, made for a structure, a set of
    // openable plans and tag range count, and a numbering of the ranges (all of which stay
    // while run->caches.stateStamp does). The name's range (above) is then of these numbers or
    // not known yet.
    struct Quick {
        uint64_t stamp = 0;  // run->caches.stateStamp when made; 0 not made
        int rangeCount = -1;
        int id = -1;
        int place = -1;  // of its openable plan
        int endRule = 0;
        int ignore = 0;
        int expected = 0;
        // The validator option word it was made under (never with tag ranges always valid),
        // and what follows from it: the end-tag rule of a tag not closed by a slash (-1 when
        // text up to its closing tag is to be skipped), and whether a slash closes tags.
        uint32_t bits = 0;
        int openRule = -1;
        bool slashCloses = false;
    };
    mutable Quick quick;
};

struct RunLookups {
    uint64_t serial = 0;  // the run's (ValidateArgsClass::runSerial); 0 none yet
    const CfgStore* db = nullptr;
    int tagCount = -1;
    int activeCount = -1;  // active categories
    // Changes with every restart, whichever run: what is kept of the database for a run is
    // good while it stays the same.
    unsigned generation = 0;
    std::vector<NameLookup> table;  // open addressing; empty names are free slots
    // Beside each slot of the table, what tells a name below eight bytes at once: its bytes
    // (nameTail) with its length in the top byte; 1 for a longer name, 0 for a free slot.
    std::vector<uint64_t> keys;
    // keys.data(), or a single free slot while the table is empty.
    const uint64_t* keyData = &noKeys;
    // table.size() - 1 (a power of two less one), 0 while the table is empty: every start
    // tag looks its name up with it.
    size_t mask = 0;
    int used = 0;

    static constexpr uint64_t noKeys = 0;

    void restart(RunCaches& caches)
    {
        ++generation;
        caches.tagDatabaseGeneration = generation;
        nest::bumpStateStamp(caches);
        std::vector<NameLookup>().swap(table);
        std::vector<uint64_t>().swap(keys);
        keyData = &noKeys;
        mask = 0;
        used = 0;
    }
};

// Names kept per run at most: a page of countless invented names costs no more memory.
inline constexpr int MaxKeptNames = 4096;

inline RunLookups& runLookups(ValidateArgsClass* run)
{
    return run->caches.get<RunLookups>(RunCaches::TagLookups);
}

// Starts the look-ups over for a new run (or a changed database): the run's own lists of the
// database's entries are made again as well.
void restartLookups(ValidateArgsClass* run, int tagCount, int activeCount);

// Brings the look-ups in step with the run: emptied when a new run began.
inline RunLookups& lookupsFor(ValidateArgsClass* run)
{
    RunLookups& lookups = runLookups(run);
    const CfgStore* db = run->tagDatabase;
    const int tagCount = db->GetCount(CfgTableTagNames);
    const int activeCount = db->GetActiveCategories().getCount();
    if (lookups.serial != run->runSerial || lookups.db != db || lookups.tagCount != tagCount ||
        lookups.activeCount != activeCount)
        restartLookups(run, tagCount, activeCount);
    return lookups;
}

// The last length % 8 bytes of a name (below eight: all of them), each piece of four, two
// and one bytes in bits of its own: names of one length below eight bytes have the same
// value only when they are the same.
inline uint64_t nameTail(const char* rest, size_t left)
{
    uint64_t tail = 0;
    int shift = 0;
    if (left & 4) {
        uint32_t w;
        std::memcpy(&w, rest, 4);
        tail = w;
        rest += 4;
        shift = 32;
    }
    if (left & 2) {
        uint16_t w;
        std::memcpy(&w, rest, 2);
        tail |= uint64_t{w} << shift;
        rest += 2;
        shift += 16;
    }
    if (left & 1) tail |= uint64_t{static_cast<unsigned char>(*rest)} << shift;
    return tail;
}

// The name's bytes are taken eight at a time and then as nameTail gives the rest, mixed by
// one multiplication per eight bytes: a table slot from the high bits.
inline unsigned hashOfTail(uint64_t hash, uint64_t tail)
{
    hash = (hash ^ tail) * 0x9E3779B97F4A7C15u;
    return static_cast<unsigned>(hash >> 32);
}
inline unsigned hashName(const char* name, size_t length)
{
    uint64_t hash = 0x9E3779B97F4A7C15u ^ length;
    size_t i = 0;
    for (; i + 8 <= length; i += 8) {
        uint64_t w;
        std::memcpy(&w, name + i, 8);
        hash = (hash ^ w) * 0x100000001B3u;
        hash ^= hash >> 29;
    }
    return hashOfTail(hash, nameTail(name + i, length - i));
}

// Every server-side word begins with 'A', 'P', 'M' or 'C' and ends with 'P', 'A' or 'F'.
inline bool mayBeginServerWord(char c) { return c == 'A' || c == 'P' || c == 'M' || c == 'C'; }
inline bool mayEndServerWord(char c) { return c == 'P' || c == 'A' || c == 'F'; }

// The key of a name of 1 to 7 bytes beside its slot (RunLookups::keys).
inline uint64_t shortKey(uint64_t tail, size_t length) { return tail | (uint64_t{length} << 56); }

// The kept look-up of a name of 1 to 7 bytes by the value of its bytes (nameTail), or null.
[[gnu::always_inline]] inline const NameLookup* findShortLookup(const RunLookups& lookups, uint64_t tail,
                                                                size_t length)
{
    const uint64_t key = shortKey(tail, length);
    const uint64_t* keys = lookups.keyData;
    const size_t mask = lookups.mask;
    for (size_t slot = hashOfTail(0x9E3779B97F4A7C15u ^ length, tail) & mask;; slot = (slot + 1) & mask) {
        const uint64_t there = keys[slot];
        if (there == key) return &lookups.table[slot];
        if (there == 0) return nullptr;
    }
}

// The kept look-up of a name, or null when it was not kept.
[[gnu::always_inline]] inline const NameLookup* findLookup(const RunLookups& lookups, const char* name,
                                                           size_t length)
{
    const size_t mask = lookups.mask;
    if (mask == 0) return nullptr;
    const NameLookup* table = lookups.table.data();
    if (length < 8) {
        // (Most tag names.) The value of the bytes tells the names of a length apart.
        return length == 0 ? nullptr : findShortLookup(lookups, nameTail(name, length), length);
    }
    for (size_t slot = hashName(name, length) & mask;; slot = (slot + 1) & mask) {
        const NameLookup& entry = table[slot];
        if (entry.name.empty()) return nullptr;
        if (entry.name.size() == length && equalShortBytes(entry.name.data(), name, length)) return &entry;
    }
}

// Keeps a look-up (the name must not be kept yet): the kept one, or null when the table is
// full or memory ran out.
const NameLookup* keepLookup(RunLookups& lookups, const char* name, size_t length, int found, const int* ids,
                             int count);

}  // namespace tagid
