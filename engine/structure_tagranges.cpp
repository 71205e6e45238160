// The structure's tag ranges: for every tag name, its counts and the stack of its open start
// tags, found by a hash of the name with its letter case folded, and listed sorted by name.

#include "engine/structurestore.h"

#include <algorithm>

#include "foundation/allocation.h"
#include "foundation/asciichars.h"

namespace {

constexpr int Failed = StructureStore::Failed;
constexpr int NotFound = StructureStore::NotFound;

// Tag names are compared without regard to case, C locale: -1, 0 or 1; null as empty.
int compareNoCase(const char* a, const char* b)
{
    const int d = ascii::compareNoCase(a ? a : "", b ? b : "");
    return d < 0 ? -1 : d > 0 ? 1 : 0;
}

// The order of the entries: by name without regard to case.
bool rangeBefore(const StructureStoreTagRangeDataClass* a, const StructureStoreTagRangeDataClass* b)
{
    return compareNoCase(a->getName().getString(), b->getName().getString()) < 0;
}

}  // namespace

StructureStoreTagRangeDataClass::StructureStoreTagRangeDataClass(const char* name)
    : name(name), opened(0), closed(0), occurrences(0)
{}

StructureStoreTagRangeClass::StructureStoreTagRangeClass()
    : lastStartTag(-2), index(nullptr), indexCapacity(0), indexBroken(false), lastFound(nullptr)
{}

StructureStoreTagRangeClass::~StructureStoreTagRangeClass()
{
    for (StructureStoreTagRangeDataClass* entry : ranges) delete entry;
    delete[] index;
}

namespace {

// Letter case folded as compareNoCase folds it (C locale), as a table.
struct FoldTable {
    unsigned char folded[256];
    FoldTable()
    {
        for (int c = 0; c < 256; ++c) folded[c] = ascii::lowerByte(static_cast<char>(c));
    }
};
const FoldTable foldTable;

// The hash of a name with its letter case folded.
unsigned nameHash(const char* name)
{
    unsigned h = 2166136261u;
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(name); *p; ++p)
        h = (h ^ foldTable.folded[*p]) * 16777619u;
    // The low bits pick the slot: mix the high ones in.
    h ^= h >> 15;
    h *= 0x2c1b3c6du;
    h ^= h >> 12;
    return h;
}

// compareNoCase(a, b) == 0.
// Names are mostly written as they were first seen: equal bytes need no folding.
bool equalNoCase(const char* a, const char* b) { return ascii::compareNoCase(a, b) == 0; }

}  // namespace

bool StructureStoreTagRangeClass::indexEntry(StructureStoreTagRangeDataClass* entry)
{
    if (indexBroken) return false;
    const int entries = getTagRangeCount();  // the new entry included
    // At most a quarter full: most look-ups are for names without an entry, and they end
    // at the first free slot.
    if (entries * 4 > indexCapacity) {
        int capacity = indexCapacity < 128 ? 128 : indexCapacity;
        while (entries * 4 > capacity && capacity < (1 << 28)) capacity *= 2;
        IndexSlot* fresh = qor::memory::createArray<IndexSlot>(static_cast<size_t>(capacity));
        if (!fresh || entries * 4 > capacity) {
            delete[] fresh;
            delete[] index;
            index = nullptr;
            indexCapacity = 0;
            indexBroken = true;
            return false;
        }
        for (int i = 0; i < capacity; ++i) fresh[i] = IndexSlot{0, nullptr};
        const unsigned mask = static_cast<unsigned>(capacity - 1);
        for (int i = 0; i < indexCapacity; ++i) {
            if (!index[i].entry) continue;
            unsigned slot = index[i].hash & mask;
            while (fresh[slot].entry) slot = (slot + 1) & mask;
            fresh[slot] = index[i];
        }
        delete[] index;
        index = fresh;
        indexCapacity = capacity;
    }
    const unsigned hash = nameHash(entry->getName().getString());
    const unsigned mask = static_cast<unsigned>(indexCapacity - 1);
    unsigned slot = hash & mask;
    while (index[slot].entry) slot = (slot + 1) & mask;
    index[slot] = IndexSlot{hash, entry};
    return true;
}

StructureStoreTagRangeDataClass* StructureStoreTagRangeClass::findEntry(const char* name) const
{
    const char* key = name ? name : "";
    if (lastFound && equalNoCase(key, lastFound->getName().getString())) return lastFound;
    if (!indexBroken) {
        if (indexCapacity == 0) return nullptr;  // no entry yet
        const unsigned hash = nameHash(key);
        const unsigned mask = static_cast<unsigned>(indexCapacity - 1);
        for (unsigned slot = hash & mask; index[slot].entry; slot = (slot + 1) & mask) {
            if (index[slot].hash == hash && equalNoCase(key, index[slot].entry->getName().getString())) {
                lastFound = index[slot].entry;
                return lastFound;
            }
        }
        return nullptr;
    }
    // Without an index (memory ran out) the list is searched.
    for (StructureStoreTagRangeDataClass* entry : ranges)
        if (equalNoCase(key, entry->getName().getString())) return entry;
    return nullptr;
}

const StructureStoreTagRangeDataClass* StructureStoreTagRangeClass::findTagRange(const char* name) const
{
    return findEntry(name);
}

const StructureStoreTagRangeDataClass* StructureStoreTagRangeClass::getTagRange(int index) const
{
    if (index < 0 || index >= getTagRangeCount()) return nullptr;
    if (sortedCount < ranges.size()) sortRanges();
    return ranges[static_cast<size_t>(index)];
}

void StructureStoreTagRangeClass::sortRanges() const
{
    // Names are unique without regard to case, so the order is the same whichever way the
    // entries came in. The merge needs no memory it cannot do without.
    const auto middle = ranges.begin() + static_cast<std::ptrdiff_t>(sortedCount);
    std::sort(middle, ranges.end(), rangeBefore);
    std::inplace_merge(ranges.begin(), middle, ranges.end(), rangeBefore);
    sortedCount = ranges.size();
}

StructureStoreTagRangeDataClass* StructureStoreTagRangeClass::entryFor(const char* name)
{
    const char* key = name ? name : "";
    StructureStoreTagRangeDataClass* entry = findEntry(key);
    if (entry) return entry;
    entry = qor::memory::create<StructureStoreTagRangeDataClass>(key);
    if (!entry) return nullptr;
    if (entry->name.getStringLength() != static_cast<int>(std::strlen(key))) {
        delete entry;  // the name could not be copied
        return nullptr;
    }
    try {
        ranges.push_back(entry);
    } catch (...) {
        qor::memory::noteFailure();
        delete entry;
        return nullptr;
    }
    indexEntry(entry);
    return entry;
}

int StructureStoreTagRangeClass::pushTagRange(const char* name, int componentIndex, int noStack)
{
    StructureStoreTagRangeDataClass* entry = entryFor(name);
    if (!entry) return Failed;
    return pushEntry(entry, componentIndex, noStack);
}

bool StructureStoreTagRangeClass::endWithoutClosingTag(const StructureStoreTagRangeDataClass* entry,
                                                       int componentIndex)
{
    if (!entry) return false;
    // The entry is one of ours: the caller holds it as the ranges are handed out, read-only.
    IntStore& stack = const_cast<StructureStoreTagRangeDataClass*>(entry)->stack;
    for (int k = stack.getCount(); k-- > 0;) {
        if (stack.getValue(k) == componentIndex) return stack.removeIndex(k) == 1;
    }
    return false;
}

int StructureStoreTagRangeClass::findOpenTag(const StructureStoreTagRangeDataClass* entry, int flags) const
{
    if (!entry) return -2;
    const IntStore& stack = entry->stack;
    int count = stack.getCount();
    if (count == 0) return -2;
    int top = stack.getValue(count - 1);
    if (!(flags & 0x1) && top == lastStartTag) return count >= 2 ? stack.getValue(count - 2) : -2;
    return top;
}

int StructureStoreTagRangeClass::findOpenTag(const char* name, int flags) const
{
    const StructureStoreTagRangeDataClass* entry = findEntry(name);
    if (entry) return findOpenTag(entry, flags);
    if ((flags & 0x2) && (flags & 0x4) && compareNoCase(name, "body") == 0) return -1;
    return -2;
}

int StructureStoreTagRangeClass::findOpenTagIndex(const char* name, int flags) const
{
    int found = findOpenTag(name, flags);
    return found < -1 ? NotFound : found;
}

int StructureStoreTagRangeClass::isTagOpen(const char* name, int flags) const
{
    return findOpenTagIndex(name, flags) >= -1 ? 1 : 0;
}
