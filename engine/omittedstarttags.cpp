// Omitted tags: whether a closing tag closes an element whose start tag the document left out
// (its start tag is omissible), and where that element began; whether an open element whose
// end tag may be left out was ended by a later tag.

#include "engine/tagidentify.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <new>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/cfgstore.h"
#include "engine/configoptions.h"
#include "engine/runcaches.h"
#include "engine/structurestore.h"
#include "engine/validateargs.h"
#include "foundation/allocation.h"
#include "foundation/asciichars.h"
#include "foundation/intstore.h"

namespace {

// The element that takes the place of a page's body.
const char* const FramesetTagName = "frameset";

// The most recent open start tag of a name: its component index, -1 for a container taken
// to be open without a tag of its own, -2 when none is open. Containers of the valid range
// (list 0) also find "body" open in a CFML document.
int openContainer(StructureStore* structure, const char* name, int cfmlBody)
{
    int index = structure->findOpenTag(name, 0x1);
    if (index < -1 && cfmlBody && ascii::equalsNoCase(name, "body")) index = -1;
    return index;
}

// 1 when an entry of the category counts as active, without the note for an undefined one.
int isActiveQuietly(CfgStore* db, int category)
{
    return db->GetKind(CfgTableCategories, CfgById, category) == CfgKindCategoryAll ||
           db->IsCategoryActive(category);
}

// The position of the first database entry named like the tag, -1 when there is none; the
// entries of that name follow it.
int firstEntryPosition(CfgStore* db, const char* name)
{
    return name ? db->FindByName(CfgTableTagNames, 1, name) : -1;
}

// Calls Visit with each active database entry named like the tag, in order, until it answers
// true; answers whether one did.
template <class Visit>
bool anyActiveEntry(CfgStore* db, const char* name, Visit visit)
{
    const int count = db->GetCount(CfgTableTagNames);
    for (int position = firstEntryPosition(db, name); position >= 0 && position < count; ++position) {
        const TagStore* entry = db->GetEntry(CfgTableTagNames, CfgByPosition, position);
        if (!entry || !ascii::equalsNoCase(entry->name.getString(), name)) break;
        if (isActiveQuietly(db, entry->category) && visit(*entry)) return true;
    }
    return false;
}

// 1 when an active entry of the tag name has the property set to the value.
int hasProperty(CfgStore* db, const char* name, int property, int value)
{
    return anyActiveEntry(db, name,
                          [&](const TagStore& entry) { return entry.PeekProperty(property) == value; });
}

// 1 when an active entry of the tag name lists the container in its valid range (list 0).
int mayStandIn(CfgStore* db, const char* name, const char* container)
{
    return anyActiveEntry(db, name, [&](const TagStore& entry) {
        const IntStore& allowed = *entry.GetList(0);
        for (int k = 0; k < allowed.getCount(); ++k) {
            if (ascii::equalsNoCase(db->GetName(CfgTableTagNames, CfgById, allowed.getValue(k)), container))
                return true;
        }
        return false;
    });
}

// Where a tag may stand with respect to a container, by the lists of its active entries.
enum Standing : unsigned char {
    NotListed,  // neither list names the container
    StandsIn,   // the valid range (list 0) names it
    KeptOut,    // only the list of containers it may not be in (list 1) names it
};

Standing standingIn(CfgStore* db, const char* name, const char* container)
{
    if (mayStandIn(db, name, container)) return StandsIn;
    const bool keptOut = anyActiveEntry(db, name, [&](const TagStore& entry) {
        const IntStore& excluded = *entry.GetList(1);
        for (int k = 0; k < excluded.getCount(); ++k) {
            if (ascii::equalsNoCase(db->GetName(CfgTableTagNames, CfgById, excluded.getValue(k)), container))
                return true;
        }
        return false;
    });
    return keptOut ? KeptOut : NotListed;
}

}  // namespace

int latestOpenContainer(ValidateArgsClass* run, const char* name, const char** found)
{
    CfgStore* db = run->tagDatabase;
    StructureStore* structure = run->getStructure();
    const int cfml = run->testOption(OptionWordValidator, ValidatorBits::Cfml);
    int latest = -2;
    anyActiveEntry(db, name, [&](const TagStore& entry) {
        const IntStore& allowed = *entry.GetList(0);
        for (int k = 0; k < allowed.getCount(); ++k) {
            const int container = allowed.getValue(k);
            if (db->GetKind(CfgTableTagNames, CfgById, container) != CfgKindOrdinary) continue;
            const char* containerName = db->GetName(CfgTableTagNames, CfgById, container);
            if (!containerName) continue;
            const int index = openContainer(structure, containerName, cfml);
            if (index > latest) {
                latest = index;
                *found = containerName;
            }
        }
        return false;
    });
    return latest;
}

namespace {

// The closing tags that findOmittedStartTag has looked at in the run: the container they were
// checked against, the component index the closing tag took and its name. A later one of the
// same name for the same container finds the element closed already, without walking the
// container's tags again (a page of many stray end tags would otherwise walk them once for
// each). The name is kept here, not read from the closing tag's component, which a run without
// an outline may have given up since. They belong to one run (by its serial number) and its
// structure.
struct CheckedOmittedEnds {
    uint64_t serial = 0;
    const StructureStore* structure = nullptr;
    struct End {
        int container;
        int closing;
        std::string name;
    };
    std::vector<End> ends;
    int highestContainer = -1;
};

CheckedOmittedEnds& checkedOmittedEnds(ValidateArgsClass* run)
{
    return run->caches.get<CheckedOmittedEnds>(RunCaches::OmittedEnds);
}

}  // namespace

void forgetOmittedEndsAfter(ValidateArgsClass* run, const StructureStore* structure, int index)
{
    const CheckedOmittedEnds* kept = run->caches.find<CheckedOmittedEnds>(RunCaches::OmittedEnds);
    if (!kept || kept->serial != run->runSerial || kept->structure != structure) return;
    // A container given up was closed: no later closing tag is checked against it, and its
    // index may be handed out to another. The closing tags kept for the others stay.
    CheckedOmittedEnds& checked = checkedOmittedEnds(run);
    if (checked.highestContainer <= index) return;
    std::erase_if(checked.ends, [index](const CheckedOmittedEnds::End& end) { return end.container > index; });
    checked.highestContainer = -1;
    for (const CheckedOmittedEnds::End& end : checked.ends)
        checked.highestContainer = std::max(checked.highestContainer, end.container);
}

int findOmittedStartTag(const char* name, int lookup)
{
    ValidateArgsClass* run = getCurrentRun();
    if (!run || !run->tagDatabase || !run->getStructure() || !name) return -2;
    CfgStore* db = run->tagDatabase;
    StructureStore* structure = run->getStructure();
    // XHTML, being XML, has no omitted start tags.
    if ((run->docTypeFlags & DocTypeXhtml) || !hasProperty(db, name, TagPropertyOmissibleStart, 1)) return -2;
    if (lookup == -1) return -1;

    const char* container = nullptr;
    const int from = latestOpenContainer(run, name, &container);
    if (from < -1 || !container) return -2;

    // This closing tag becomes the component at index count.
    const int count = structure->getComponentCount(0);
    CheckedOmittedEnds& checked = checkedOmittedEnds(run);
    if (checked.serial != run->runSerial || checked.structure != structure) {
        checked.serial = run->runSerial;
        checked.structure = structure;
        checked.ends.clear();
        checked.highestContainer = -1;
    }
    for (size_t i = checked.ends.size(); i-- > 0;) {
        const CheckedOmittedEnds::End& end = checked.ends[i];
        if (end.container == from && end.closing > from && ascii::equalsNoCase(end.name.c_str(), name))
            return -2;  // the element was closed, or found not open, against this container
    }
    try {
        checked.ends.push_back(CheckedOmittedEnds::End{from, count, name});
        checked.highestContainer = std::max(checked.highestContainer, from);
    } catch (const std::bad_alloc&) {
        qor::memory::noteFailure();  // looked at again next time
    }

    // Looking at the tags since the container opened, on its own level as far as the closing
    // tags tell: the first thing the element may contain is where it began.
    int began = -2;
    for (int k = from + 1; k < count; ++k) {
        const int type = structure->getComponentType(k);
        if (type != StructureStartTag && type != StructureClosingTag) continue;
        const char* tagName = structure->getComponentName(k, 0);
        if (!tagName) continue;
        if (ascii::equalsNoCase(tagName, name)) return -2;  // written out, or already closed
        if (type != StructureStartTag) continue;
        // A page of frames has no body of its own: what stands after its frameset begins none.
        if (began < -1 && ascii::equalsNoCase(tagName, FramesetTagName)) return -2;
        if (mayStandIn(db, tagName, name)) {
            if (began < -1) began = k - 1;
        } else if (began >= -1 && mayStandIn(db, tagName, container)) {
            return -2;  // a tag that ended the element
        }
        if (structure->getComponentValue(k, StructureValueClosed, 0) == 1) {
            const int closedBy = structure->getComponentValue(k, StructureValueCloseB, 0);
            if (closedBy > k) k = closedBy;
        }
    }
    return began;
}

namespace {

// What standingIn answered in the run for the tag database it has, by the two names: the
// closing tag of an element whose end tag may be left out asks it for every tag inside the
// element, and a page uses few names. Start tags of a name mostly share its text, so the
// latest answers are found first by the texts' addresses (and checked by their characters, as
// an address may be taken by another name once a text goes).
struct StandInAnswers {
    unsigned generation = 0;
    std::unordered_map<std::string, Standing> answers;
    std::string key;
    static constexpr size_t ShortName = 16;
    struct Recent {
        const char* name = nullptr;
        const char* container = nullptr;
        char nameChars[ShortName] = {};
        char containerChars[ShortName] = {};
        Standing answer = NotListed;
    };
    Recent recent[64];
    // The answers for names of 1 to 7 characters, by the numbers their start tags' components
    // give them (no text read): a slot per pair of numbers, a later pair taking the slot of
    // an earlier one. A tag of 0 is a slot never filled.
    struct Short {
        uint64_t tag = 0;
        uint64_t element = 0;
        Standing answer = NotListed;
    };
    static constexpr unsigned ShortSlotBits = 8;
    Short shortAnswers[1u << ShortSlotBits];
};

// Answers kept before they are all forgotten: a page of endless made-up names keeps no more.
constexpr size_t MostStandInAnswers = 4096;

// Copies a name shorter than StandInAnswers::ShortName; false for a longer one.
bool copyShortName(char* to, const char* name)
{
    for (size_t i = 0; i < StandInAnswers::ShortName; ++i) {
        to[i] = name[i];
        if (!name[i]) return true;
    }
    return false;
}

// The run's answers, forgotten when the run or its tag database is another.
StandInAnswers& standInAnswers(ValidateArgsClass* run)
{
    StandInAnswers& kept = run->caches.get<StandInAnswers>(RunCaches::StandIn);
    const unsigned generation = lastTagDatabaseRunGeneration(run);
    if (kept.generation != generation) [[unlikely]] {
        kept.answers.clear();
        for (StandInAnswers::Recent& r : kept.recent) r = StandInAnswers::Recent();
        for (StandInAnswers::Short& r : kept.shortAnswers) r = StandInAnswers::Short();
        kept.generation = generation;
    }
    return kept;
}

Standing standingKept(ValidateArgsClass* run, CfgStore* db, const char* name, const char* container)
{
    StandInAnswers& kept = standInAnswers(run);
    StandInAnswers::Recent& recent =
        kept.recent[((reinterpret_cast<uintptr_t>(name) >> 3) ^ (reinterpret_cast<uintptr_t>(container) >> 7)) %
                    (sizeof(kept.recent) / sizeof(kept.recent[0]))];
    if (recent.name == name && recent.container == container && std::strcmp(recent.nameChars, name) == 0 &&
        std::strcmp(recent.containerChars, container) == 0)
        return recent.answer;
    Standing answer;
    try {
        if (kept.answers.size() >= MostStandInAnswers) kept.answers.clear();
        // The names as written: a page that writes one in two ways has two answers kept.
        std::string& key = kept.key;
        key.assign(name);
        key.push_back('\0');
        key.append(container);
        const auto found = kept.answers.find(key);
        if (found != kept.answers.end()) {
            answer = found->second;
        } else {
            answer = standingIn(db, name, container);
            kept.answers.emplace(key, answer);
        }
    } catch (const std::bad_alloc&) {
        qor::memory::noteFailure();
        return standingIn(db, name, container);
    }
    if (copyShortName(recent.nameChars, name) && copyShortName(recent.containerChars, container)) {
        recent.name = name;
        recent.container = container;
        recent.answer = answer;
    } else {
        recent.name = nullptr;
    }
    return answer;
}

// The container of the element whose start tag is at `open`: the latest open container of its
// valid range that opened before it; its name, or null when none is open.
const char* containerBefore(StructureStore* structure, CfgStore* db, const char* name, int open)
{
    const char* container = nullptr;
    int from = -2;
    anyActiveEntry(db, name, [&](const TagStore& entry) {
        const IntStore& allowed = *entry.GetList(0);
        for (int k = 0; k < allowed.getCount(); ++k) {
            const int id = allowed.getValue(k);
            if (db->GetKind(CfgTableTagNames, CfgById, id) != CfgKindOrdinary) continue;
            const char* containerName = db->GetName(CfgTableTagNames, CfgById, id);
            const StructureStoreTagRangeDataClass* range =
                containerName ? structure->findTagRange(containerName) : nullptr;
            if (!range) continue;
            const IntStore& stack = range->getStack();
            for (int s = stack.getCount(); s-- > 0;) {
                const int index = stack.getValue(s);
                if (index >= open) continue;
                if (index > from) {
                    from = index;
                    container = containerName;
                }
                break;
            }
        }
        return false;
    });
    return from >= -1 ? container : nullptr;
}

}  // namespace

bool tagMayStandIn(ValidateArgsClass* run, const char* name, const char* container)
{
    return run->tagDatabase && standingKept(run, run->tagDatabase, name, container) == StandsIn;
}

bool noteStartTagInLatest(ValidateArgsClass* run, StructureStore* structure, int latest,
                          const char* latestName, const char* name)
{
    if (latest < 0 || !run->tagDatabase || !latestName || !name ||
        standingKept(run, run->tagDatabase, name, latestName) != NotListed)
        return true;
    return structure->setComponentValue(latest, StructureValueChildNotListed, 1, 0, 0) >= 0;
}

bool endedByLaterTagWalk(ValidateArgsClass* run, StructureStore* structure, int open)
{
    CfgStore* db = run->tagDatabase;
    // XHTML, being XML, leaves out no end tag.
    if (!db || (run->docTypeFlags & DocTypeXhtml)) return false;
    // The element's name: as a number when it has one, its text only when an answer is not
    // kept yet.
    const uint64_t element = structure->getShortNameKey(open);
    const char* name = nullptr;
    if (!element && !(name = structure->getComponentName(open, 0))) return false;

    // Its contents, elements closed by their own end tags passed over whole: a start tag that
    // its valid range does not let stand in it but lets stand in its container ended it.
    // (Mostly every tag may stand in it, and its container is not looked for.)
    StandInAnswers& kept = standInAnswers(run);
    const char* container = nullptr;
    bool containerKnown = false;
    using Step = StructureStore::WalkStep;
    return structure->visitStartTagsWithin(open, [&](int k, uint64_t tag) {
        Standing standing;
        if (tag && element) {
            // Both names are numbers: the answer is mostly in its slot already.
            constexpr uint64_t Mix = 0x9e3779b97f4a7c15ULL;
            StandInAnswers::Short& slot =
                kept.shortAnswers[((tag * Mix) ^ element) * Mix >> (64 - StandInAnswers::ShortSlotBits)];
            if (slot.tag == tag && slot.element == element) {
                standing = slot.answer;
            } else {
                if (!name) name = structure->getComponentName(open, 0);
                standing = standingKept(run, db, structure->getComponentName(k, 0), name);
                slot = StandInAnswers::Short{tag, element, standing};
            }
        } else {
            const char* tagName = structure->getComponentName(k, 0);
            if (!tagName) return Step::NextSkipped;
            if (!name) name = structure->getComponentName(open, 0);
            standing = standingKept(run, db, tagName, name);
        }
        // (One the element keeps out was reported where it stands, and ends nothing.)
        if (standing != NotListed) return Step::Next;
        if (!name) name = structure->getComponentName(open, 0);
        if (!containerKnown) {
            container = containerBefore(structure, db, name, open);
            containerKnown = true;
        }
        if (!container) return Step::EndFalse;
        const char* tagName = structure->getComponentName(k, 0);
        return standingKept(run, db, tagName, container) == StandsIn ? Step::EndTrue : Step::Next;
    });
}
