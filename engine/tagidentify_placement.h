#pragma once

// Where a start tag may stand: the containers of its tag database entries, made into plans
// for the run's structure, against the open elements (tagidentify_placement.cpp); the start-tag
// checks' quick way reads the plans too (tagidentify.cpp).

#include <cstddef>
#include <vector>

#include "engine/cfgstore.h"
#include "engine/nest_openelements.h"
#include "engine/structurestore.h"
#include "engine/tagidentify_lookups.h"
#include "engine/validateargs.h"
#include "foundation/asciichars.h"

namespace tagid {

enum Placement { PlacementUndecided, PlacementValid, PlacementInvalid, PlacementWalkTooLong };

// Open elements passed over before the placement check reads its containers' stacks instead.
inline constexpr int MaxOpenElementsWalked = 48;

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
    // an excluded (2) container, or both (3); made for the numbers of classesEpoch and brought
    // up to date for the range count classesSeen. Empty when it could not be made.
    std::vector<unsigned char> classes;
    unsigned classesEpoch = 0;
    int classesSeen = -1;
    // The ranges numbered when the table was brought up to date: every container among them
    // that has a range has its number; a range numbered later was not in the structure, or
    // not numbered, then, and the table does not tell whether it is a container.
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
OpenablePlan* openablePlanFor(ValidateArgsClass* run, const StructureStore* structure, int id);

// Properties 0-3 of a tag-name entry (end-tag rule, ignore to the closing tag, display when
// used, attributes expected), kept in the run's plan of the id, or put into spare when they
// cannot be kept; null when there is no such entry.
const int* takeTagProperties(ValidateArgsClass* run, CfgStore* db, int id, int spare[4]);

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
                   int* bySelf, bool walkOpen);

}  // namespace tagid
