// The run's kept look-ups of tag names: made afresh for a new run, and grown as names come.

#include "engine/tagidentify_lookups.h"
#include "foundation/allocation.h"

#include <new>

namespace tagid {

// Starts the look-ups over for a new run (or a changed database): the run's own lists of the
// database's entries are made again as well.
void restartLookups(ValidateArgsClass* run, int tagCount, int activeCount)
{
    RunLookups& lookups = runLookups(run);
    lookups.restart(run->caches);
    lookups.serial = run->runSerial;
    lookups.db = run->tagDatabase;
    lookups.tagCount = tagCount;
    lookups.activeCount = activeCount;
    run->containerSlots.clear();
    run->placementPlans.clear();
    run->categoryKinds.clear();
    run->containerSlotsStructure = nullptr;
}

// Keeps a look-up (the name must not be kept yet): the kept one, or null when the table is
// full or memory ran out.
const NameLookup* keepLookup(RunLookups& lookups, const char* name, size_t length, int found, const int* ids,
                             int count)
{
    if (length == 0 || lookups.used >= MaxKeptNames) return nullptr;
    try {
        if (static_cast<size_t>(lookups.used + 1) * 2 > lookups.table.size()) {
            std::vector<NameLookup> grown(lookups.table.empty() ? 64 : lookups.table.size() * 2);
            std::vector<uint64_t> grownKeys(grown.size(), 0);
            const size_t mask = grown.size() - 1;
            for (size_t from = 0; from < lookups.table.size(); ++from) {
                NameLookup& entry = lookups.table[from];
                if (entry.name.empty()) continue;
                size_t slot = hashName(entry.name.data(), entry.name.size()) & mask;
                while (!grown[slot].name.empty()) slot = (slot + 1) & mask;
                grown[slot] = std::move(entry);
                grownKeys[slot] = lookups.keys[from];
            }
            lookups.table.swap(grown);
            lookups.keys.swap(grownKeys);
            lookups.keyData = lookups.keys.data();
            lookups.mask = lookups.table.size() - 1;
        }
        const size_t mask = lookups.table.size() - 1;
        size_t slot = hashName(name, length) & mask;
        while (!lookups.table[slot].name.empty()) slot = (slot + 1) & mask;
        NameLookup& entry = lookups.table[slot];
        entry.ids.assign(ids, ids + count);
        entry.name.assign(name, length);
        entry.found = found;
        entry.plainName = !mayBeginServerWord(name[0]) && !mayEndServerWord(name[length - 1]);
        lookups.keys[slot] = length < 8 ? shortKey(nameTail(name, length), length) : 1;
        ++lookups.used;
        return &entry;
    } catch (...) {
        qor::memory::noteFailure();
        // Not kept: the name is looked up again next time.
        return nullptr;
    }
}

}  // namespace tagid
