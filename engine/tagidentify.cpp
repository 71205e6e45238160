#include "engine/tagidentify.h"

#include <bit>
#include <cstdint>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "engine/cfgstore.h"
#include "engine/checks.h"
#include "engine/configoptions.h"
#include "engine/messagecatalog.h"
#include "engine/nest_openelements.h"
#include "engine/structurestore.h"
#include "engine/tagparse.h"
#include "engine/validateargs.h"
#include "engine/zevoziv3.h"
#include "foundation/asciichars.h"
#include "foundation/intstore.h"
#include "foundation/strstore.h"

namespace {

enum Placement { PlacementUndecided, PlacementValid, PlacementInvalid, PlacementWalkTooLong };

// Open elements passed over before the placement check reads its containers' stacks instead.
constexpr int MaxOpenElementsWalked = 48;

// ---- What tag names give in the tag database, kept for the run --------------------------------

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
constexpr int MaxKeptNames = 4096;

RunLookups& runLookups(ValidateArgsClass* run) { return run->caches.get<RunLookups>(RunCaches::TagLookups); }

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
        // Not kept: the name is looked up again next time.
        return nullptr;
    }
}

// The ordinary containers of a tag entry that have a tag range in the structure, in list
// order: containers never opened in the document have no range and never decide, so once the
// ranges are known only these are read. Made again whenever the structure gains ranges.
struct OpenablePlan {
    int rangesSeen = -1;      // tag range count the lists were made at (-1 never)
    bool allowsBody = false;  // "body" is among the allowed containers
    std::vector<const StructureStoreTagRangeDataClass*> allowed;
    std::vector<const StructureStoreTagRangeDataClass*> excluded;
    std::vector<const char*> excludedNames;
    // Whether each tag range (by its number in the open-element list) is an allowed (1) or
    // an excluded (2) container, or both (3); made for the numbers of classesEpoch and the
    // range count rangesSeen. Empty when it could not be made.
    std::vector<unsigned char> classes;
    unsigned classesEpoch = 0;
    int classesSeen = -1;
    // The ranges numbered when the table was made: every container among them that has a
    // range has its number; a range numbered later was not in the structure, or not numbered,
    // then, and the table does not tell whether it is a container.
    size_t numbered = 0;
};

struct OpenablePlans {
    unsigned generation = 0;
    const StructureStore* structure = nullptr;
    unsigned version = 0;  // changes whenever the plans are made afresh
    // A page uses few of the database's entries: their plans are kept one after the other,
    // found by id through a list of their places (place + 1, 0 for none yet).
    std::vector<int> placeOfId;
    std::vector<OpenablePlan> made;
};

inline OpenablePlans& openablePlans(ValidateArgsClass* run)
{
    return run->caches.get<OpenablePlans>(RunCaches::OpenablePlans);
}

// The openable plan of a tag entry for the run's structure, null when memory ran out.
OpenablePlan* openablePlanFor(ValidateArgsClass* run, const StructureStore* structure, int id)
{
    if (id < 0) return nullptr;
    OpenablePlans& plans = openablePlans(run);
    const unsigned generation = runLookups(run).generation;
    try {
        if (plans.generation != generation || plans.structure != structure) {
            std::vector<int>().swap(plans.placeOfId);
            std::vector<OpenablePlan>().swap(plans.made);
            plans.generation = generation;
            plans.structure = structure;
            ++plans.version;
            nest::bumpStateStamp(run->caches);
        }
        if (static_cast<size_t>(id) >= plans.placeOfId.size())
            plans.placeOfId.resize(static_cast<size_t>(id) + 1, 0);
        int& place = plans.placeOfId[static_cast<size_t>(id)];
        if (place == 0) {
            plans.made.emplace_back();
            place = static_cast<int>(plans.made.size());
        }
        return &plans.made[static_cast<size_t>(place - 1)];
    } catch (...) {
        return nullptr;
    }
}

// Properties 0-3 of a tag-name entry (end-tag rule, ignore to the closing tag, display when
// used, attributes expected), kept in the run's plan of the id, or put into spare when they
// cannot be kept; null when there is no such entry.
const int* takeTagProperties(ValidateArgsClass* run, CfgStore* db, int id, int spare[4])
{
    ValidateArgsClass::PlacementPlan* plan = nullptr;
    if (id >= 0) {
        try {
            if (static_cast<size_t>(id) >= run->placementPlans.size())
                run->placementPlans.resize(static_cast<size_t>(id) + 1);
            plan = &run->placementPlans[static_cast<size_t>(id)];
        } catch (...) {
            plan = nullptr;
        }
        if (plan && plan->propertiesKnown) return plan->properties;
    }
    const TagStore* entry = db->GetEntry(CfgTableTagNames, CfgById, id);
    if (!entry) return nullptr;
    int* properties = plan ? plan->properties : spare;
    for (int n = 0; n < 4; ++n) properties[n] = entry->PeekProperty(n);
    if (plan) plan->propertiesKnown = 1;
    return properties;
}

inline const int* tagProperties(ValidateArgsClass* run, CfgStore* db, int id, int spare[4])
{
    if (static_cast<size_t>(id) < run->placementPlans.size()) {
        const ValidateArgsClass::PlacementPlan& plan = run->placementPlans[static_cast<size_t>(id)];
        if (plan.propertiesKnown) return plan.properties;
    }
    return takeTagProperties(run, db, id, spare);
}

// The placement of a tag by the latest open element that is one of its containers (a tag
// range of the plan): PlacementWalkTooLong when the plan has no table of its containers or
// many other elements are open above them.
[[gnu::always_inline]] inline Placement walkOpenElements(const nest::OpenElements& open,
                                                         const OpenablePlan& plan, const char* tagName,
                                                         int cfml, int* bySelf)
{
    const size_t classCount = plan.classes.size();
    if (classCount == 0) return PlacementWalkTooLong;
    const unsigned char* classes = plan.classes.data();
    const nest::OpenElements::Entry* entries = open.begin();
    int steps = 0;
    for (size_t k = open.size(); k > 0;) {
        const nest::OpenElements::Entry& entry = entries[--k];
        const size_t number = static_cast<size_t>(entry.number);
        const unsigned char kind = number < classCount ? classes[number] : 0;
        if (kind != 0) {
            // An element buried under a later one of its name is not its name's open tag.
            const nest::TagRange* range = entry.range;
            if (nest::OpenElements::topOf(range) == entry.index) {
                // A container taken to be open without a tag ties with any other such one:
                // the stacks tell.
                if (entry.index < 0) return PlacementWalkTooLong;
                if (kind == 1) return PlacementValid;
                if (kind == 3) return PlacementUndecided;  // the same element allows and excludes it
                size_t at = 0;
                while (plan.excluded[at] != range) ++at;
                *bySelf = ascii::equalsNoCase(plan.excludedNames[at], tagName);
                return PlacementInvalid;
            }
        }
        if (++steps > MaxOpenElementsWalked) return PlacementWalkTooLong;
    }
    // None of its containers is open; a CFML document's body counts as open without its tag.
    return cfml && plan.allowsBody ? PlacementValid : PlacementUndecided;
}

// Decides whether the tag entry id may stand where the current tag is. walkOpen: the run's
// open-element list is in step with the structure.
Placement placeTag(ValidateArgsClass* run, StructureStore* structure, int id, const char* tagName,
                   int* bySelf, bool walkOpen)
{
    CfgStore* db = run->tagDatabase;
    // A negative id is no entry.
    if (id < 0 || !structure) return PlacementUndecided;

    if (run->containerSlotsStructure != structure) {
        run->containerSlots.clear();
        run->placementPlans.clear();
        run->containerSlotsStructure = structure;
    }
    // The run's slot of a tag-name entry id, its kind and name taken on first use.
    auto slotOf = [&](int container) -> ValidateArgsClass::ContainerSlot& {
        if (static_cast<size_t>(container) >= run->containerSlots.size())
            run->containerSlots.resize(static_cast<size_t>(container) + 1);
        ValidateArgsClass::ContainerSlot& slot = run->containerSlots[static_cast<size_t>(container)];
        if (!slot.known) {
            slot.known = 1;
            slot.kind = db->GetKind(CfgTableTagNames, CfgById, container);
            if (slot.kind == CfgKindOrdinary) {
                slot.name = db->GetName(CfgTableTagNames, CfgById, container);
                slot.isBody = ascii::equalsNoCase(slot.name, "body") ? 1 : 0;
            }
        }
        return slot;
    };
    if (static_cast<size_t>(id) >= run->placementPlans.size())
        run->placementPlans.resize(static_cast<size_t>(id) + 1);
    ValidateArgsClass::PlacementPlan& plan = run->placementPlans[static_cast<size_t>(id)];
    if (!plan.known) {
        // The entry's lists are read once per run (an entry never goes away within one).
        const TagStore* entry = db->GetEntry(CfgTableTagNames, CfgById, id);
        if (!entry) return PlacementUndecided;
        const IntStore& allowed = *entry->GetList(0);
        const IntStore& excluded = *entry->GetList(1);
        const int allowedCount = allowed.getCount();
        const int excludedCount = excluded.getCount();
        // A container that is neither everywhere nor first-tag never decides in the first
        // pass, and one with a negative id is no entry at all. The pseudo containers are
        // tried in turns from both lists; the ordinary ones are kept in each list's order.
        plan.known = 1;
        plan.allowed.reserve(static_cast<size_t>(allowedCount));
        plan.excluded.reserve(static_cast<size_t>(excludedCount));
        for (int k = 0; k < allowedCount || k < excludedCount; ++k) {
            for (int list = 0; list < 2; ++list) {
                if (k >= (list == 0 ? allowedCount : excludedCount)) continue;
                const int container = (list == 0 ? allowed : excluded).getValue(k);
                if (container < 0) continue;
                const ValidateArgsClass::ContainerSlot& slot = slotOf(container);
                const int kind = slot.kind;
                if (kind == CfgKindEverywhere || kind == CfgKindFirstTag)
                    plan.pseudo.push_back(container * 4 + list + (kind == CfgKindFirstTag ? 2 : 0));
                if (slot.name) (list == 0 ? plan.allowed : plan.excluded).push_back(container);
            }
        }
    }

    for (const int step : plan.pseudo) {
        if ((step & 2) && !isAllowedByPseudoEntry(step / 4)) continue;
        if (step & 1) {
            *bySelf = 0;
            return PlacementInvalid;
        }
        return PlacementValid;
    }

    const int cfml = run->testOption(OptionWordValidator, ValidatorBits::Cfml);
    const int rangeCount = structure->getTagRangeCount();
    // The open tag of an ordinary container, as openContainer finds it by name; a name
    // without a range is looked up again once ranges were added.
    auto openIndex = [&](ValidateArgsClass::ContainerSlot& slot, int cfmlBody) -> int {
        if (!slot.range && slot.rangesSeen != rangeCount) {
            slot.range = structure->findTagRange(slot.name);
            slot.rangesSeen = rangeCount;
        }
        int index = -2;
        if (slot.range) {
            const IntStore& stack = slot.range->getStack();
            const int count = stack.getCount();
            if (count > 0) index = stack.getValue(count - 1);
        }
        if (index < -1 && cfmlBody && slot.isBody) index = -1;
        return index;
    };
    ValidateArgsClass::ContainerSlot* slots = run->containerSlots.data();
    OpenablePlan* openable = openablePlanFor(run, structure, id);
    if (openable && openable->rangesSeen != rangeCount) {
        try {
            openable->rangesSeen = -1;
            openable->allowed.clear();
            openable->excluded.clear();
            openable->excludedNames.clear();
            openable->allowsBody = false;
            for (const int container : plan.allowed) {
                ValidateArgsClass::ContainerSlot& slot = slots[container];
                openIndex(slot, 0);
                if (slot.range) openable->allowed.push_back(slot.range);
                if (slot.isBody) openable->allowsBody = true;
            }
            for (const int container : plan.excluded) {
                ValidateArgsClass::ContainerSlot& slot = slots[container];
                openIndex(slot, 0);
                if (slot.range) {
                    openable->excluded.push_back(slot.range);
                    openable->excludedNames.push_back(slot.name);
                }
            }
            openable->rangesSeen = rangeCount;
        } catch (...) {
            openable = nullptr;
        }
    }
    if (openable && walkOpen) {
        // The latest open container of either list decides, found by walking the open
        // elements from the latest down.
        nest::OpenElements& open = nest::openElements(run);
        if (openable->classesEpoch != open.epoch() || openable->classesSeen != rangeCount) {
            openable->classes.clear();
            openable->numbered = 0;
            openable->classesEpoch = open.epoch();
            openable->classesSeen = rangeCount;
            try {
                for (int list = 0; list < 2; ++list) {
                    for (const StructureStoreTagRangeDataClass* range :
                         list == 0 ? openable->allowed : openable->excluded) {
                        const int number = open.numberOf(range);
                        if (number < 0) throw std::bad_alloc();
                        if (static_cast<size_t>(number) >= openable->classes.size())
                            openable->classes.resize(static_cast<size_t>(number) + 1, 0);
                        openable->classes[static_cast<size_t>(number)] |=
                            static_cast<unsigned char>(list + 1);
                    }
                }
                // Every range numbered by now has its place in the table, and a plan without
                // containers still needs its table to be told apart.
                const size_t numbered = open.numberCount();
                if (openable->classes.size() < numbered) openable->classes.resize(numbered, 0);
                openable->classes.push_back(0);
                openable->numbered = numbered;
            } catch (...) {
                openable->classes.clear();
                openable->numbered = 0;
            }
        }
        const Placement decided = walkOpenElements(open, *openable, tagName, cfml, bySelf);
        if (decided != PlacementWalkTooLong) return decided;
    }
    if (openable) {
        // The most recent open start tag of each list, as the walk below finds it.
        auto top = [](const StructureStoreTagRangeDataClass* range) -> int {
            const IntStore& stack = range->getStack();
            const int count = stack.getCount();
            return count > 0 ? stack.getValue(count - 1) : -2;
        };
        // Only the latest index is taken here; which container holds it matters only for a
        // tag found misplaced, and is looked for then.
        int latestExcluded = -2;
        const StructureStoreTagRangeDataClass* const* excluded = openable->excluded.data();
        const size_t excludedCount = openable->excluded.size();
        for (size_t k = 0; k < excludedCount; ++k) {
            const int index = top(excluded[k]);
            latestExcluded = index > latestExcluded ? index : latestExcluded;
        }
        // Any open allowed container later than every excluded one decides at once.
        int latestAllowed = -2;
        for (const StructureStoreTagRangeDataClass* range : openable->allowed) {
            const int index = top(range);
            if (index >= -1 && index > latestExcluded) return PlacementValid;
            if (index > latestAllowed) latestAllowed = index;
        }
        // A CFML document's body counts as open even without its tag.
        if (cfml && openable->allowsBody && latestAllowed < -1) latestAllowed = -1;
        if (latestAllowed >= -1 && latestAllowed > latestExcluded) return PlacementValid;
        if (latestExcluded >= -1 && latestExcluded > latestAllowed) {
            size_t latestExcludedAt = 0;
            while (top(excluded[latestExcludedAt]) != latestExcluded) ++latestExcludedAt;
            *bySelf = ascii::equalsNoCase(openable->excludedNames[latestExcludedAt], tagName);
            return PlacementInvalid;
        }
        return PlacementUndecided;
    }

    int latestAllowed = -2;
    for (const int container : plan.allowed) {
        const int index = openIndex(slots[container], cfml);
        if (index > latestAllowed) latestAllowed = index;
    }
    int latestExcluded = -2;
    int self = 0;
    for (const int container : plan.excluded) {
        const int index = openIndex(slots[container], 0);
        if (index > latestExcluded) {
            latestExcluded = index;
            self = ascii::equalsNoCase(slots[container].name, tagName);
        }
    }
    if (latestAllowed >= -1 && latestAllowed > latestExcluded) return PlacementValid;
    if (latestExcluded >= -1 && latestExcluded > latestAllowed) {
        *bySelf = self;
        return PlacementInvalid;
    }
    return PlacementUndecided;
}

// Adds the ids of a list of a tag entry to ids, each name once.
void gatherNames(CfgStore* db, const IntStore& list, IntStore& ids)
{
    for (int k = 0; k < list.getCount(); ++k) {
        const int id = list.getValue(k);
        const char* name = db->GetName(CfgTableTagNames, CfgById, id);
        if (!name) continue;
        bool seen = false;
        for (int j = 0; j < ids.getCount() && !seen; ++j)
            seen = ascii::equalsNoCase(name, db->GetName(CfgTableTagNames, CfgById, ids.getValue(j)));
        if (!seen) ids.addValue(id, nullptr);
    }
}

// The run's validator option word (0 without one), read once where several of its bits are
// asked for in a row.
inline uint32_t validatorBits(ValidateArgsClass* run)
{
    const uint32_t* word = run->getOptionWord(OptionWordValidator);
    return word ? *word : 0;
}

// 1 when the tag ended in a slash that closes it (only under XML compatibility).
inline int isQuickClosed(ValidateArgsClass* run, uint32_t bits)
{
    return run->slots[0].quickClose == 1 && (bits & ValidatorBits::XMLCompatibility) != 0;
}

// The end-tag rule of a tag entry as this tag uses it (bits: the validator option word).
// *slashClosedRequired (may be null) becomes 1 when a tag that needs an end tag was closed by
// a slash.
inline int adjustedEndTagRule(ValidateArgsClass* run, uint32_t bits, int rule, int* slashClosedRequired)
{
    if (isQuickClosed(run, bits)) {
        if (rule == 0 && slashClosedRequired) *slashClosedRequired = 1;
        return 2;
    }
    if (rule == 1 && (bits & ValidatorBits::RequireOptionalClosingTags) != 0) return 0;
    return rule;
}

inline int adjustedEndTagRule(ValidateArgsClass* run, int rule, int* slashClosedRequired)
{
    return adjustedEndTagRule(run, validatorBits(run), rule, slashClosedRequired);
}

// Message 314: a tag that needs an end tag was closed by a slash.
void reportSlashClosed(ValidateArgsClass* run, const char* name, const SpecificLocation& at)
{
    const bool xhtml = (run->docTypeFlags & DocTypeXhtml) != 0;
    StrStore text("The \"");
    text << name << "\" tag " << (xhtml ? "should" : "must") << " be closed by using an end tag (like </"
         << name << ">). It should not be closed by adding a slash to the end of the tag (<" << name
         << " ... /> is " << (xhtml ? "not recommended" : "incorrect") << ").";
    if (xhtml)
        text << " Note that this may be technically valid according to XML parsers and "
                "validators but it may not be technically valid according to the XHTML "
                "standard because all elements that are not declared as EMPTY must have "
                "an end tag. In any case, it is highly recommended that you use an end tag for "
                "backward compatibility. Even newer browser such as Internet Explorer 6.0 may "
                "have problems displaying your page correctly if you do not use a separate "
                "closing tag.";
    emitErrorMessage(314, &at, text.getString(), nullptr, 0);
}

// Message 67 for a tag that no matching entry allows where it stands.
int reportMisplaced(ValidateArgsClass* run, const IntStore& removed, const char* name,
                    const SpecificLocation& at, int excluded, int bySelf)
{
    CfgStore* db = run->tagDatabase;
    IntStore allowedIds;
    IntStore excludedIds;
    for (int i = 0; i < removed.getCount(); ++i) {
        const TagStore* entry = db->GetEntry(CfgTableTagNames, CfgById, removed.getValue(i));
        if (!entry) continue;
        gatherNames(db, *entry->GetList(0), allowedIds);
        gatherNames(db, *entry->GetList(1), excludedIds);
    }

    StrStore explanation;
    if (run->testOption(OptionWordOutput, OutputBits::ShowExtendedInfo)) {
        if (allowedIds.getCount() > 0) {
            explanation << messageTableTextOr(MsgTextMayBeContainedIn, " This element may be contained in ");
            listNames(CfgTableTagNames, allowedIds, explanation, 0, 1);
            explanation << ".";
            for (int i = 0; i < allowedIds.getCount(); ++i) {
                if (db->GetKind(CfgTableTagNames, CfgById, allowedIds.getValue(i)) == CfgKindFirstTag) {
                    emitHintMessage(222, nullptr);
                    break;
                }
            }
        }
        if (excludedIds.getCount() > 0) {
            explanation << messageTableTextOr(MsgTextMayNotBeContainedIn,
                                              " This element may not be contained in ");
            listNames(CfgTableTagNames, excludedIds, explanation, 0, 1);
            explanation << ".";
        }
    }
    if (!excluded)
        explanation << messageTableTextOr(MsgTextNotInAllowingContainer,
                                          " The tag is currently not contained in an element that allows "
                                          "its use.");
    else if (!bySelf)
        explanation << messageTableTextOr(MsgTextInForbiddenContainer,
                                          " The tag is currently contained within an element that may "
                                          "not contain it.");
    else
        explanation << " It is nested in another \"" << name
                    << "\" tag and cannot be nested. Was the previous \"" << name << "\" tag left unclosed?";
    emitErrorMessage(67, &at, name, explanation.getString(), 0);
    run->tagNotChecked = 1;
    run->endTagRule = 1;
    return 1;
}

// The first-tag assumption: the container the first tag of a fragment belongs in, among the
// ordinary entries of the valid ranges of the removed entries. Null when there is none.
const char* chooseFirstTagContainer(CfgStore* db, const IntStore& removed)
{
    IntStore candidates;
    for (int i = 0; i < removed.getCount(); ++i) {
        const TagStore* entry = db->GetEntry(CfgTableTagNames, CfgById, removed.getValue(i));
        if (entry) gatherNames(db, *entry->GetList(0), candidates);
    }
    const char* other = nullptr;
    for (int i = 0; i < candidates.getCount(); ++i) {
        const int id = candidates.getValue(i);
        if (db->GetKind(CfgTableTagNames, CfgById, id) != CfgKindOrdinary) continue;
        const char* name = db->GetName(CfgTableTagNames, CfgById, id);
        if (!name) continue;
        if (ascii::equalsNoCase(name, "body") || ascii::equalsNoCase(name, "head") ||
            ascii::equalsNoCase(name, "form") || ascii::equalsNoCase(name, "html"))
            return name;
        if (!other && !ascii::beginsNoCase(name, "cf")) other = name;
    }
    return other;
}

}  // namespace

void joinItems(StrStore& text, const StrStore* items, int count, int style)
{
    const char* word =
        style == 1 ? messageTableTextOr(MsgTextAnd, "and") : messageTableTextOr(MsgTextOr, "or");
    for (int i = 0; i < count; ++i) {
        if (i > 0) {
            if (i < count - 1)
                text << ", ";
            else
                text << (count == 2 ? " " : ", ") << word << " ";
        }
        text << items[i];
    }
}

int isEntryActive(int category, const char* name, int kind)
{
    ValidateArgsClass* run = getCurrentRun();
    if (!run || !run->tagDatabase) return 0;
    if (isCategoryActive(category, name, kind)) return 1;
    return run->tagDatabase->IsCategoryActive(category) ? 1 : 0;
}

int isCategoryActive(int category, const char* name, int kind)
{
    ValidateArgsClass* run = getCurrentRun();
    if (!run || !run->tagDatabase) return 0;
    const int categoryKind = run->tagDatabase->GetKind(CfgTableCategories, CfgById, category);
    if (categoryKind == CfgKindCategoryAll) return 1;
    if (categoryKind == CfgKindCategoryUndefined) emitNote(kind == 1 ? 106 : 101, nullptr, name, nullptr);
    return 0;
}

int isAllowedByPseudoEntry(int id)
{
    ValidateArgsClass* run = getCurrentRun();
    if (!run || !run->tagDatabase) return 0;
    const int kind = run->tagDatabase->GetKind(CfgTableTagNames, CfgById, id);
    if (kind == CfgKindEverywhere) return 1;
    if (kind == CfgKindFirstTag)
        return (structureSizeWithoutIgnored(1) == 0 ||
                run->testOption(OptionWordValidator, ValidatorBits::FirstTagAnywhere))
                   ? 1
                   : 0;
    return 0;
}

int collectDisplayTexts(int table, int option, int textIndex, const IntStore& ids, IntStore& shownList)
{
    ValidateArgsClass* run = getCurrentRun();
    if (!run || !run->tagDatabase) return 1;
    CfgStore* db = run->tagDatabase;
    IntStore shownHere;
    for (int i = 0; i < ids.getCount(); ++i) {
        const int id = ids.getValue(i);
        if (id < 0) continue;
        const TagStore* entry = db->GetEntry(table, CfgById, id);
        if (!entry || entry->PeekProperty(option) != 1) continue;
        const StrStore* text = entry->GetStringStore(textIndex);
        if (!text || text->getStringLength() == 0) continue;
        if (shownList.hasValue(id, nullptr)) continue;
        bool repeated = false;
        for (int j = 0; j < shownHere.getCount() && !repeated; ++j) {
            const TagStore* other = db->GetEntry(table, CfgById, shownHere.getValue(j));
            repeated = other && (other->id == id ||
                                 ascii::equalsNoCase(other->GetStringStore(textIndex)->getString(),
                                                     text->getString()) ||
                                 ascii::equalsNoCase(other->name.getString(), entry->name.getString()));
        }
        if (repeated) continue;
        std::strncpy(run->messageText, text->getString(), MessageTextBufferSize - 1);
        run->messageText[MessageTextBufferSize - 1] = '\0';
        emitDatabaseMessage();
        shownHere.addValue(id, nullptr);
        shownList.addValue(id, nullptr);
    }
    return 1;
}

namespace {

// Whether a server-side word may begin (end 0) or end (end 1) the text: every such word
// begins with 'A', 'P', 'M' or 'C' and ends with 'P', 'A' or 'F', so most names need no
// closer look.
bool mayHoldServerWord(const StrStore& text, int end)
{
    const int length = text.getStringLength();
    if (length == 0) return false;
    const char c = text.getString()[end ? length - 1 : 0];
    return end ? mayEndServerWord(c) : mayBeginServerWord(c);
}

// Looks up the entries named like the tag (ignoring case), adds the active ones to the run's
// tag ids and keeps the outcome for the run unless an entry of the undefined category noted
// itself (that note is given for every tag). 0 when no entry has the name. *kept: the kept
// look-up, or null.
int findEntries(ValidateArgsClass* run, RunLookups& lookups, const char* name, size_t length,
                const NameLookup** kept)
{
    *kept = nullptr;
    CfgStore* db = run->tagDatabase;
    const int first = db->FindByName(CfgTableTagNames, 1, name);
    if (first < 0) {
        *kept = keepLookup(lookups, name, length, 0, nullptr, 0);
        return 0;
    }
    int active[TagIdListSize];
    int activeCount = 0;
    bool keep = true;
    const int count = db->GetCount(CfgTableTagNames);
    for (int position = first; position < count; ++position) {
        const TagStore* entry = db->GetEntry(CfgTableTagNames, CfgByPosition, position);
        if (!entry || !ascii::equalsNoCase(entry->name.getString(), name)) break;
        if (db->GetKind(CfgTableCategories, CfgById, entry->category) == CfgKindCategoryUndefined)
            keep = false;
        if (isEntryActive(entry->category, entry->name.getString(), 0)) {
            addToLimitedList(run->window, entry->id, run->tagIds, TagIdListSize);
            if (activeCount < TagIdListSize)
                active[activeCount++] = entry->id;
            else
                keep = false;
        }
    }
    if (keep) *kept = keepLookup(lookups, name, length, 1, active, activeCount);
    return 1;
}

}  // namespace

namespace {

// The rules a valid tag takes (rule, attributes expected, text ignored to its closing tag),
// and what a slash closing a tag that needs an end tag reports. 1.
[[gnu::always_inline]] inline int finishValidTag(ValidateArgsClass* run, uint32_t bits, const char* name,
                                                 int rule, int expected, int ignore, int slashClosedRequired)
{
    // A tag closed by its own slash has no content, so there is nothing to skip up to a
    // closing tag that will never come.
    if (isQuickClosed(run, bits)) ignore = 0;
    run->endTagRule = rule;
    run->attributesExpected = expected;
    run->ignoreToClose.active = ignore;

    if (slashClosedRequired) reportSlashClosed(run, name, locationOfText(run->slots[0].name));

    if (ignore) {
        run->ignoreToClose.tagName.setString(name);
        run->ignoreToClose.startLine = run->lineLocation.getLine();
        run->ignoreToClose.tagLine = run->tokenStart.getLine();
        run->ignoreToClose.active = 1;
    }
    return 1;
}

}  // namespace

unsigned tagDatabaseRunGeneration(ValidateArgsClass* run)
{
    if (!run || !run->tagDatabase) return 0;
    return lookupsFor(run).generation;
}

namespace {
// Kept out of line: most start tags take the quick way and never need its frame.
[[gnu::noinline]] int checkTagEntries(ValidateArgsClass* run, StructureStore* structure, int mode,
                                      RunLookups& lookups, int found, const NameLookup* lookup,
                                      const NameLookup* keptLookup, int serverPrefix, bool walkOpen,
                                      StructureStore::StartName** startName);
// Every check of a start tag: what checkTagNestingOfRun does when its quick way does not
// settle the tag.
[[gnu::noinline]] int checkTagNestingFull(ValidateArgsClass* run, StructureStore* structure, int mode,
                                          StructureStore::StartName** startName);

}  // namespace

int checkTagNesting(int mode)
{
    ValidateArgsClass* run = getCurrentRun();
    return checkTagNesting(run, run ? run->getStructure() : nullptr, mode);
}

int checkTagNesting(ValidateArgsClass* run, StructureStore* structure, int mode)
{
    return checkTagNesting(run, structure, mode, nullptr);
}

int checkTagNesting(ValidateArgsClass* run, StructureStore* structure, int mode,
                    StructureStore::StartName** startName)
{
    if (startName) *startName = nullptr;
    if (!run || !run->tagDatabase || !structure) return 0;
    return checkTagNestingOfRun(run, structure, mode, startName);
}

// Most start tags: a name kept for the run, whose quick way (NameLookup::Quick) is still good,
// found valid by the open element that decides for it, with nothing to report. Nothing is
// changed before the tag is known to be one of these (the list's own catching up aside,
// which the long way would do as well): any other tag goes the long way from the start.
int checkTagNestingOfRun(ValidateArgsClass* run, StructureStore* structure, int mode,
                         StructureStore::StartName** startName)
{
    // The kept look-ups may be an earlier run's (the run object initialised again): then no
    // quick way in them is good, as the open-element list starts over (changing the stamp)
    // before it takes this run's tags, and only the long way, which brings the look-ups in
    // step first, makes one.
    const RunLookups& lookups = runLookups(run);
    const CfgStore* db = run->tagDatabase;
    if (mode != 0 || !startName || lookups.db != db || lookups.tagCount != db->GetCount(CfgTableTagNames) ||
        lookups.activeCount != db->GetActiveCategories().getCount())
        return checkTagNestingFull(run, structure, mode, startName);
    // A name below eight bytes has its bytes read at once when its buffer has room for
    // eight (the bytes after it left out): as one number they are its bytes as nameTail
    // places them. Longer names (few) go the long way, which has a quick way of its own:
    // this one then makes no call but the ones it ends with.
    const TagDisClass& tag = run->slots[0];
    const size_t length = static_cast<size_t>(tag.name.getStringLength());
    if (std::endian::native != std::endian::little || length - 1 >= 7 || tag.name.getCapacity() < 8)
        return checkTagNestingFull(run, structure, mode, startName);
    uint64_t bytes;
    std::memcpy(&bytes, tag.name.getString(), 8);
    const NameLookup* lookup = findShortLookup(lookups, bytes & (~uint64_t{0} >> ((8 - length) * 8)), length);
    if (!lookup) return checkTagNestingFull(run, structure, mode, startName);
    const uint32_t bits = validatorBits(run);
    const NameLookup::Quick& quick = lookup->quick;
    if (quick.stamp != run->caches.stateStamp || quick.bits != bits)
        return checkTagNestingFull(run, structure, mode, startName);
    // A name that may hold a server-side word is looked at the long way when the run
    // collapses such words.
    if (!lookup->plainName &&
        ((bits & (ValidatorBits::CollapseASP | ValidatorBits::PhpBlocks | ValidatorBits::Cfml)) != 0 ||
         run->mivaEnabled))
        return checkTagNestingFull(run, structure, mode, startName);
    nest::OpenElements& open = nest::openElements(run);
    if (!open.settleInStep(run->runSerial, structure))
        return checkTagNestingFull(run, structure, mode, startName);

    // The latest open element that is one of the tag's containers decides: valid when it is
    // an allowed one, opened by a tag of its own. (As walkOpenElements finds it: as many
    // elements looked at at most.) The plan's table may be older than some ranges: an element
    // of a range it does not know takes the long way, which makes the table again.
    {
        const OpenablePlan& plan = openablePlans(run).made.data()[quick.place];
        const unsigned char* classes = plan.classes.data();
        const size_t classCount = plan.numbered;
        const nest::OpenElements::Entry* first = open.begin();
        const nest::OpenElements::Entry* entry = first + open.size();
        if (open.size() > MaxOpenElementsWalked + 1) first = entry - (MaxOpenElementsWalked + 1);
        for (;;) {
            if (entry == first) return checkTagNestingFull(run, structure, mode, startName);
            --entry;
            const size_t number = static_cast<size_t>(entry->number);
            if (number >= classCount) return checkTagNestingFull(run, structure, mode, startName);
            if (classes[number] != 0 && nest::OpenElements::topOf(entry->range) == entry->index) {
                if (classes[number] != 1 || entry->index < 0)
                    return checkTagNestingFull(run, structure, mode, startName);
                break;
            }
        }
    }
    // The rules, unless there is something to report or text to skip.
    int rule = quick.openRule;
    if (quick.slashCloses && tag.quickClose == 1) {
        if (quick.endRule == 0) return checkTagNestingFull(run, structure, mode, startName);
        rule = 2;
    } else if (rule < 0) {
        return checkTagNestingFull(run, structure, mode, startName);
    }

    // The name's range is known once its first tag was added (for the numbers the quick way
    // was made with, which it forgot otherwise).
    const nest::RangeOfName& ref = lookup->range;
    if (!ref.range) return checkTagNestingFull(run, structure, mode, startName);

    *startName = &lookup->startName;
    open.expectKnown(ref.range, ref.number);
    // The list is always its ids followed by -1 to the end.
    if (run->tagIds[1] != -1) {
        for (int i = 1; i < TagIdListSize && run->tagIds[i] != -1; ++i) run->tagIds[i] = -1;
    }
    run->tagIds[0] = quick.id;
    run->tagNotChecked = 0;
    run->endTagRule = rule;
    run->attributesExpected = quick.expected;
    run->ignoreToClose.active = 0;
    return 1;
}

namespace {

int checkTagNestingFull(ValidateArgsClass* run, StructureStore* structure, int mode,
                        StructureStore::StartName** startName)
{
    if (startName) *startName = nullptr;
    TagDisClass& tag = run->slots[0];
    // The open-element list takes in the start tag checked before this one first.
    nest::OpenElements& openElements = nest::openElements(run);
    const bool walkOpen = openElements.settle(run->runSerial, structure);
    RunLookups& lookups = lookupsFor(run);

    run->attributesExpected = 0;
    if (mode == 0) {
        // The list is always its ids followed by -1 to the end: clearing the ids is enough.
        for (int i = 0; i < TagIdListSize && run->tagIds[i] != -1; ++i) run->tagIds[i] = -1;
    }

    // A name that ends in a collapsed server-side block stands for the tag without it, so
    // that its closing tag written without the block matches it. A name that begins with one
    // is a server-side tag and stays as written.
    // Most runs collapse no server-side blocks, and then no name holds such a word. (The
    // options are read once: nothing done here changes them.)
    const uint32_t bits = validatorBits(run);
    const bool serverWords =
        (bits & (ValidatorBits::CollapseASP | ValidatorBits::PhpBlocks | ValidatorBits::Cfml)) != 0 ||
        run->mivaEnabled;
    // A name kept for the run as one that holds no such word is looked up as it stands.
    const char* name = tag.name.getString();
    size_t nameLength = static_cast<size_t>(tag.name.getStringLength());
    const NameLookup* lookup = findLookup(lookups, name, nameLength);
    int serverPrefix = 0;
    if (serverWords && !(lookup && lookup->plainName)) {
        serverPrefix = mayHoldServerWord(tag.name, 0) && isServerSideName(tag.name.getString(), 2);
        if (!serverPrefix && mayHoldServerWord(tag.name, 1) && isServerSideName(tag.name.getString(), 4)) {
            removeServerSideWords(&tag.name);
            name = tag.name.getString();
            nameLength = static_cast<size_t>(tag.name.getStringLength());
            lookup = findLookup(lookups, name, nameLength);
        }
    }
    // Nothing below changes the tag's name (a second pass for the first-tag assumption is the
    // last thing done here).
    const NameLookup* keptLookup = lookup;
    const int found = lookup ? lookup->found : findEntries(run, lookups, name, nameLength, &keptLookup);
    // The structure is given the tag under this name next (whatever the checks find).
    // (Looked up there when the tag is added, the first time or once the structure gave it up.)
    if (startName && keptLookup) *startName = &keptLookup->startName;
    if (walkOpen)
        openElements.expectStartTag(keptLookup ? &keptLookup->range : nullptr, lookups.generation, name,
                                    nameLength);
    // A name whose one entry was placed by the open-element list before, with nothing it rests
    // on changed since: when it is valid here, its rules are known already; otherwise the
    // checks below take it over.
    if (found && lookup && mode == 0 && walkOpen) {
        const NameLookup::Quick& quick = lookup->quick;
        const OpenablePlans& plans = openablePlans(run);
        if (quick.stamp == run->caches.stateStamp && quick.rangeCount == structure->getTagRangeCount() &&
            (bits & ValidatorBits::TagRangeAlwaysValid) == 0) {
            int self = 0;
            if (walkOpenElements(openElements, plans.made[static_cast<size_t>(quick.place)], name,
                                 (bits & ValidatorBits::Cfml) != 0 ? 1 : 0, &self) == PlacementValid) {
                run->tagIds[0] = quick.id;
                run->tagNotChecked = 0;
                int slashClosedRequired = 0;
                const int rule = adjustedEndTagRule(run, bits, quick.endRule, &slashClosedRequired);
                return finishValidTag(run, bits, name, rule, quick.expected, quick.ignore,
                                      slashClosedRequired);
            }
        }
    }
    return checkTagEntries(run, structure, mode, lookups, found, lookup, keptLookup, serverPrefix, walkOpen,
                           startName);
}

// The checks of a start tag that the quick way above did not settle: an unknown name, the
// entries of the name placed one by one, their rules joined.
int checkTagEntries(ValidateArgsClass* run, StructureStore* structure, int mode, RunLookups& lookups,
                    int found, const NameLookup* lookup, const NameLookup* keptLookup, int serverPrefix,
                    bool walkOpen, StructureStore::StartName** startName)
{
    CfgStore* db = run->tagDatabase;
    TagDisClass& tag = run->slots[0];
    nest::OpenElements& openElements = nest::openElements(run);
    const char* name = tag.name.getString();
    if (!found) {
        run->endTagRule = 1;
        run->notCheckedAtEnd = 1;
        run->tagNotChecked = 1;
        if (serverPrefix)
            run->endTagRule = 2;
        else if (!(run->testOption(OptionWordValidator250, Validator250Bits::IgnoreTagsWithColons) &&
                   std::strchr(name, ':'))) {
            const SpecificLocation at = locationOfText(tag.name);
            emitErrorMessage(65, &at, name, nullptr, 0);
        }
        return 1;
    }
    if (lookup) {
        // Each id goes to the first free place, as addToLimitedList puts it (which also tells
        // when the list is full).
        int free = 0;
        while (free < TagIdListSize && run->tagIds[free] != -1) ++free;
        for (const int id : lookup->ids) {
            if (free < TagIdListSize && id != -1)
                run->tagIds[free++] = static_cast<int>(static_cast<short>(id));
            else
                addToLimitedList(run->window, id, run->tagIds, TagIdListSize);
        }
    }
    run->tagNotChecked = 0;
    if (run->tagIds[0] == -1) {
        run->notCheckedAtEnd = 1;
        const SpecificLocation at = locationOfText(tag.name);
        emitErrorMessage(66, &at, name, nullptr, 0);
        run->tagNotChecked = 1;
        run->endTagRule = 1;
        return 1;
    }

    // Texts to show when the tag is used: most entries have none, and then there is nothing
    // to collect.
    int matchedCount = 0;
    bool anyDisplayText = false;
    int spare[4];
    for (; matchedCount < TagIdListSize && run->tagIds[matchedCount] != -1; ++matchedCount) {
        const int* properties = tagProperties(run, db, run->tagIds[matchedCount], spare);
        if (properties && properties[2] == 1) anyDisplayText = true;
    }
    if (anyDisplayText) {
        IntStore matched;
        for (int i = 0; i < matchedCount; ++i) matched.addValue(run->tagIds[i], nullptr);
        collectDisplayTexts(CfgTableTagNames, 2, 0, matched, run->shownDisplayTexts);
    }

    // Placement of every matched entry; those that may not stand here are taken out (most
    // tags stand where they are, and the list stays as it is).
    const int alwaysValid = run->testOption(OptionWordValidator, ValidatorBits::TagRangeAlwaysValid);
    int placed = 0;
    int self = 0;
    Placement placement = PlacementValid;
    for (; placed < matchedCount; ++placed) {
        placement = alwaysValid ? PlacementValid
                                : placeTag(run, structure, run->tagIds[placed], name, &self, walkOpen);
        if (placement != PlacementValid) break;
    }
    if (placed < matchedCount) {
        IntStore removed;
        int excluded = 0;
        int bySelf = 0;
        for (int i = placed;;) {
            // Only this id's own place in the list is written below.
            if (placement != PlacementValid) {
                if (placement == PlacementInvalid) {
                    excluded = 1;
                    bySelf = self;
                }
                removed.addValue(run->tagIds[i], nullptr);
                run->tagIds[i] = -2;
            }
            if (++i >= matchedCount) break;
            self = 0;
            placement = alwaysValid ? PlacementValid
                                    : placeTag(run, structure, run->tagIds[i], name, &self, walkOpen);
        }
        int kept = 0;
        for (int i = 0; i < matchedCount; ++i) {
            if (run->tagIds[i] >= 0) run->tagIds[kept++] = run->tagIds[i];
        }
        for (int i = kept; i < matchedCount; ++i) run->tagIds[i] = -1;

        if (kept == 0) {
            if (mode == 0 && structureSizeWithoutIgnored(1) == 0) {
                const char* container = chooseFirstTagContainer(db, removed);
                if (container) {
                    StrStore containerName(container);
                    emitHintMessage(216, containerName.getString());
                    if (structure->pushImpliedTag(containerName.getString()) < 0) {
                        openElements.giveUp();
                        return 0;
                    }
                    openElements.impliedPushed(structure, containerName.getString());
                    // The second pass may take server-side words out of the name once more:
                    // the name is then looked up the usual way.
                    if (startName) *startName = nullptr;
                    return checkTagNesting(run, structure, 1);
                }
            }
            return reportMisplaced(run, removed, name, locationOfText(tag.name), excluded, bySelf);
        }
        matchedCount = kept;
    }
    const int kept = matchedCount;

    // The tag is valid: the rules of its first entry, unless the entries disagree.
    // (The properties are read at once: taking those of another id may move the kept ones.)
    const int* firstProperties = tagProperties(run, db, run->tagIds[0], spare);
    if (!firstProperties) return 0;
    const int firstEndRule = firstProperties[0];
    const int firstIgnore = firstProperties[1] == 1;
    const int firstDisplay = firstProperties[2];
    int expected = firstProperties[3] == 1;
    int slashClosedRequired = 0;
    const int firstRule = adjustedEndTagRule(run, firstEndRule, &slashClosedRequired);
    int rule = firstRule;
    int ignore = firstIgnore;
    int ruleConflict = 0;
    int ignoreConflict = 0;
    for (int i = 1; i < kept; ++i) {
        const int* properties = tagProperties(run, db, run->tagIds[i], spare);
        if (!properties) continue;
        const int endRule = properties[0];
        const int ignoreHere = properties[1] == 1;
        if (properties[3] == 1) expected = 1;
        if (!ruleConflict && adjustedEndTagRule(run, endRule, nullptr) != firstRule) {
            emitNote(100, nullptr, name, nullptr);
            rule = 1;
            ruleConflict = 1;
        }
        if (!ignoreConflict && ignoreHere != firstIgnore) {
            emitNote(105, nullptr, name, nullptr);
            ignore = 0;
            ignoreConflict = 1;
        }
    }

    // The next tags of the name take the quick way while nothing it rests on changes.
    if (mode == 0 && walkOpen && !alwaysValid && kept == 1 && keptLookup && keptLookup->ids.size() == 1 &&
        run->tagIds[0] == keptLookup->ids[0] && firstDisplay != 1) {
        const int id = run->tagIds[0];
        const OpenablePlans& plans = openablePlans(run);
        const int rangeCount = structure->getTagRangeCount();
        if (plans.structure == structure && plans.generation == lookups.generation &&
            static_cast<size_t>(id) < plans.placeOfId.size() &&
            plans.placeOfId[static_cast<size_t>(id)] > 0 &&
            static_cast<size_t>(id) < run->placementPlans.size() &&
            run->placementPlans[static_cast<size_t>(id)].known &&
            run->placementPlans[static_cast<size_t>(id)].pseudo.empty()) {
            const int place = plans.placeOfId[static_cast<size_t>(id)] - 1;
            const OpenablePlan& openable = plans.made[static_cast<size_t>(place)];
            if (openable.rangesSeen == rangeCount && openable.classesSeen == rangeCount &&
                openable.classesEpoch == openElements.epoch() && !openable.classes.empty()) {
                // The name's range, once known, is known for these numbers: a range of other
                // numbers is forgotten (expectStartTag would not take it either).
                nest::RangeOfName& ref = keptLookup->range;
                if (ref.epoch != openElements.epoch()) ref.range = nullptr;
                NameLookup::Quick& quick = keptLookup->quick;
                quick.stamp = run->caches.stateStamp;
                quick.rangeCount = rangeCount;

                quick.id = id;
                quick.place = place;
                quick.endRule = firstEndRule;
                quick.ignore = firstIgnore;
                quick.expected = expected;
                const uint32_t bits = validatorBits(run);
                quick.bits = bits;
                quick.slashCloses = (bits & ValidatorBits::XMLCompatibility) != 0;
                quick.openRule =
                    firstIgnore ? -1
                    : firstEndRule == 1 && (bits & ValidatorBits::RequireOptionalClosingTags) != 0
                        ? 0
                        : firstEndRule;
            }
        }
    }
    return finishValidTag(run, validatorBits(run), name, rule, expected, ignore, slashClosedRequired);
}

}  // namespace
