// The placement of start tags: the plans of their entries' containers for the run's
// structure, decided by the open elements or by the containers' stacks.

#include "engine/tagidentify_placement.h"

#include <new>

#include "engine/checks.h"
#include "engine/configoptions.h"
#include "foundation/allocation.h"
#include "foundation/asciichars.h"
#include "foundation/intstore.h"

namespace tagid {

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
        qor::memory::noteFailure();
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
            qor::memory::noteFailure();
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
            qor::memory::noteFailure();
            openable = nullptr;
        }
    }
    if (openable && walkOpen) {
        // The latest open container of either list decides, found by walking the open
        // elements from the latest down.
        nest::OpenElements& open = nest::openElements(run);
        if (openable->classesEpoch != open.epoch()) {
            // Numbered afresh: the table is made anew.
            openable->classes.clear();
            openable->numbered = 0;
            openable->classesEpoch = open.epoch();
            openable->classesSeen = -1;
        }
        if (openable->classesSeen != rangeCount) {
            // While the numbers stay, the lists only gain containers and a container keeps its
            // number: the table is brought up to date by marking the lists' containers again,
            // and grown (by doubling) to the ranges numbered since. A new range of another name
            // costs the plan no new table.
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
                if (openable->classes.size() < numbered + 1) openable->classes.resize(numbered + 1, 0);
                openable->numbered = numbered;
            } catch (...) {
                qor::memory::noteFailure();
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

}  // namespace tagid
