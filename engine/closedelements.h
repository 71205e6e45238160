#pragma once

// A run that writes no outline reads the components of an element again only while the
// element is open or while a check may still walk over its start tag: once an element is closed
// with nothing left open inside it, and no element that began before it was closed inside it,
// its contents go (StructureStore::dropClosedContents) and their indexes are handed out again.
// The structure then holds about the open elements and their direct contents, not a record of
// every token of the page; every check answers as it would with the whole structure.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/runcaches.h"
#include "engine/structurestore.h"
#include "engine/validateargs.h"
#include "foundation/arena.h"

namespace closed {

// The start tags of a run that are not closed yet, those of elements with content, in the
// order they came (so by index); one closed below the latest stays as a mark until it comes to
// the top. The places in the list after one closed below the latest are "crossed": that
// element's closing tag lies inside theirs, so a walk that steps over it lands inside them, and
// their contents must stay.
struct OpenStartTags {
    uint64_t serial = 0;
    const StructureStore* structure = nullptr;
    bool active = false;
    // Start tags of elements without content added so far that the end-of-document checks may
    // report (not closed by a slash): giving up an element's contents keeps those among them.
    uint64_t leftOpenAdded = 0;
    // An entry is 16 bytes: a page may leave millions of elements open, each with one.
    struct Entry {
        int index;
        // leftOpenAdded when the start tag came, in its low 31 bits (a page holds fewer start
        // tags, and only differences are asked); ClosedBit once closed below the latest: only
        // a mark then.
        uint32_t leftOpenAndClosed;
        uint64_t textAfter;  // the structure's text room just after it was added (packMark)

        static constexpr uint32_t ClosedBit = 0x80000000u;
        bool closed() const { return (leftOpenAndClosed & ClosedBit) != 0; }
        // The start tags without content added since this one came, up to `added`.
        long long leftOpenSince(uint64_t added) const
        {
            return static_cast<long long>((static_cast<uint32_t>(added) - leftOpenAndClosed) & ~ClosedBit);
        }
    };
    // A mark of the text room in one number: its chunk's address (which the allocator aligns
    // to 16 bytes, below 2^48) above the place's distance into the chunk (below 2^20, the room's
    // largest chunk). False for a mark that does not fit.
    static constexpr int MarkOffsetBits = 20;
    static bool packMark(const Arena::Mark& mark, uint64_t* packed)
    {
        const uintptr_t chunk = reinterpret_cast<uintptr_t>(mark.chunk);
        const uintptr_t offset = reinterpret_cast<uintptr_t>(mark.at) - chunk;
        if ((chunk & 15u) != 0 || (chunk >> 48) != 0 || offset >= (uintptr_t{1} << MarkOffsetBits)) return false;
        *packed = static_cast<uint64_t>(chunk) << (MarkOffsetBits - 4) | offset;
        return true;
    }
    static Arena::Mark unpackMark(uint64_t packed)
    {
        char* chunk = reinterpret_cast<char*>(static_cast<uintptr_t>(packed >> MarkOffsetBits << 4));
        return Arena::Mark{chunk, chunk + (packed & ((uint64_t{1} << MarkOffsetBits) - 1))};
    }
    // The entry of a start tag at `index` added now; false when its mark does not fit.
    bool entryFor(const StructureStore* store, int index, Entry* entry) const
    {
        entry->index = index;
        entry->leftOpenAndClosed = static_cast<uint32_t>(leftOpenAdded) & ~Entry::ClosedBit;
        return packMark(store->textMark(), &entry->textAfter);
    }
    std::vector<Entry> open;
    // The crossed places [from, to) of the list, apart and rising, none beyond its end.
    struct Span {
        size_t from;
        size_t to;
    };
    std::vector<Span> crossed;

    bool isFor(const StructureStore* store, uint64_t runSerial) const
    {
        return active && serial == runSerial && structure == store;
    }
};

// At the start of a validation: the run gives up the contents of closed elements when it asks
// for no outline (neither the structure text nor the document structure in a readable report),
// and its structure keeps only the tags (StructureStore::setTagsOnly).
void startRun(ValidateArgsClass* run, StructureStore* structure);
// A start tag was added at `index` with that end-tag rule and quick close (1: closed by a slash).
inline void startTagAdded(ValidateArgsClass* run, const StructureStore* structure, int index, int rule,
                          int quickClose);
// The start tag at `open` was closed by the component added last, and the closing tag's checks
// are done.
inline void startTagClosed(ValidateArgsClass* run, StructureStore* structure, int open);

// The parts of the two above that most tags do not take.
void startTagAddedSlow(OpenStartTags& tags, const StructureStore* structure, int index);
void startTagClosedSlow(ValidateArgsClass* run, StructureStore* structure, int open);
// Gives up the contents of the element at `open` when that frees enough (leftOpen: the start
// tags among them that giving them up keeps, or more).
void dropContents(ValidateArgsClass* run, StructureStore* structure, int open, long long leftOpen,
                  const Arena::Mark& textAfterOpen);

inline OpenStartTags& openStartTags(ValidateArgsClass* run)
{
    return run->caches.get<OpenStartTags>(RunCaches::ClosedElements);
}

// Contents that would free fewer components than this stay until an element around them goes:
// giving them up would cost more than it frees.
constexpr long long SmallestFreed = 8;
// Nor do contents go that keep more than this many components for each one they free: the
// ones kept move each time, and a deep nest around many of them would move them at every level.
constexpr long long MostKeptPerFreed = 4;

inline void startTagAdded(ValidateArgsClass* run, const StructureStore* structure, int index, int rule,
                          int quickClose)
{
    if (index < 0) return;
    OpenStartTags& tags = openStartTags(run);
    if (!tags.isFor(structure, run->runSerial)) return;
    // An element without content is never closed: it is no open element for this list.
    if (rule == 2) {
        if (quickClose != 1) ++tags.leftOpenAdded;
        return;
    }
    // Mostly there is room (the vector's way of growing, a call, is taken apart).
    OpenStartTags::Entry entry;
    if (tags.open.size() == tags.open.capacity() || !tags.entryFor(structure, index, &entry)) {
        startTagAddedSlow(tags, structure, index);
        return;
    }
    tags.open.push_back(entry);
}

inline void startTagClosed(ValidateArgsClass* run, StructureStore* structure, int open)
{
    OpenStartTags& tags = openStartTags(run);
    if (!tags.isFor(structure, run->runSerial) || tags.open.empty()) return;
    // Mostly the latest open element, with nothing crossed: it goes, with the marks of
    // elements closed below it that come to the top then.
    std::vector<OpenStartTags::Entry>& list = tags.open;
    if (list.back().index != open || !tags.crossed.empty()) {
        startTagClosedSlow(run, structure, open);
        return;
    }
    const OpenStartTags::Entry closed = list.back();
    do {
        list.pop_back();
    } while (!list.empty() && list.back().closed());
    const long long leftOpen = closed.leftOpenSince(tags.leftOpenAdded);
    const long long freed = static_cast<long long>(structure->getComponentCount(0)) - 1 - open - leftOpen;
    if (freed < SmallestFreed || freed * MostKeptPerFreed < leftOpen) return;
    dropContents(run, structure, open, leftOpen, OpenStartTags::unpackMark(closed.textAfter));
}

}  // namespace closed
