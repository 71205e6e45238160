#pragma once

// The open elements of a run in the order their start tags came, for the placement check: it
// walks them from the latest down to the first that is one of a tag's containers, instead of
// reading the stack of every container by name. The structure keeps a stack per tag name
// (the tops are the open elements); this list follows it, start tag by start tag and closing
// tag by closing tag. Whenever it cannot be sure to be in step (a tag taken to be open
// in another way than the checks add them, memory running out) it gives up
// for the rest of the run, and the checks read the structure's stacks as before.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/runcaches.h"
#include "engine/structurestore.h"
#include "engine/validateargs.h"

#include "foundation/asciichars.h"

namespace nest {

using TagRange = StructureStoreTagRangeDataClass;

// The range of a tag name in a structure, found once: names are kept per run with their
// database entries, and their range with them.
struct RangeOfName {
    unsigned epoch = 0;  // OpenElements::epoch() when found: good while it stays the same
    const TagRange* range = nullptr;
    int number = -1;  // the range's number in the open-element list
};

class OpenElements {
public:
    // The list of a run, whose state stamp it changes when it starts over.
    explicit OpenElements(RunCaches& caches) : caches(caches) {}
    OpenElements(const OpenElements&) = delete;
    OpenElements& operator=(const OpenElements&) = delete;

    struct Entry {
        const TagRange* range;  // of its name
        int index;              // component index of the start tag
        int number;             // number of its tag range
    };

    // The top of a range's stack, -2 when it is empty.
    static int topOf(const TagRange* range)
    {
        const IntStore& stack = range->getStack();
        const int count = stack.getCount();
        return count > 0 ? stack.getValue(count - 1) : -2;
    }

    // Brings the list in step with the run's structure: a start tag added since the last
    // call (the one expectStartTag named) goes on the list. false when the list is not to be
    // trusted for this run.
    bool settle(uint64_t serial, StructureStore* structure)
    {
        return settleInStep(serial, structure) || settleSlow(serial, structure);
    }

    // The usual part of settle: the list belongs to the run and structure and is trusted, and
    // either no start tag came since or the one expected with its range known. false, with
    // nothing changed, for every other case (settle then takes the long way).
    [[gnu::always_inline]] bool settleInStep(uint64_t serial, const StructureStore* structure)
    {
        if (serial != runSerial || structure != trusted) return false;
        const int at = structure->getLastStartTag();
        if (at == lastStartTag) {
            pendingRange = nullptr;
            pendingByName = false;
            return true;
        }
        // Mostly the start tag expected, of a name whose range is known.
        const TagRange* range = pendingRange;
        if (!range || at <= lastStartTag || list.size() == list.capacity()) return false;
        pendingRange = nullptr;
        lastStartTag = at;
        // A tag without content is not put on its name's stack. (There is room, as the
        // compiler is told: the vector's way of growing, a call, is left out.)
        if (topOf(range) == at) {
            if (list.size() >= list.capacity()) __builtin_unreachable();
            list.push_back(Entry{range, at, pendingNumber});
        }
        return true;
    }

    // The start tag being checked, named as the structure will be given it; ref may be null
    // (a name not kept for the run), and then the name is looked up when it is added.
    void expectStartTag(RangeOfName* ref, unsigned generation, const char* name, size_t length)
    {
        if (ref && ref->epoch == numbersEpoch && ref->range && !broken()) {
            expectKnown(ref->range, ref->number);
            return;
        }
        expectNewName(ref, generation, name, length);
    }

    // expectStartTag for a name whose range and number are known (as the ref of its name
    // gave them for the current numbers), right after settleInStep found the list in step.
    void expectKnown(const TagRange* range, int number)
    {
        pendingByName = false;
        pendingRange = range;
        pendingNumber = number;
    }

    // A closing tag was added that took the component `open` (as findOpenTag gave it before)
    // off its name's stack. The elements opened inside it that are still open and whose end
    // tag may be left out (end-tag rule 1) end with it, as their end tags are implied there
    // (HTML; XHTML leaves out no end tag): they leave their names' stacks and the list. Those
    // whose end tag is required stay for the nesting check.
    void closed(const ValidateArgsClass* run, StructureStore* structure, int open)
    {
        if (structure != trusted) return;
        if (structure->getLastStartTag() != lastStartTag) {
            markBroken();  // a start tag came in between
            return;
        }
        // -2: nothing of that name was open, no stack changed. -1: a tag taken to be open
        // went; its entry stays, and counts only while its name's stack has -1 on top.
        if (open < 0) return;
        // Mostly the latest open element.
        if (!list.empty() && list.back().index == open && topOf(list.back().range) != open) {
            list.pop_back();
            return;
        }
        closedBelow(run, structure, open);
    }

    // What structure->findOpenTag(name, 0x1) gives, answered at once when the latest open
    // element has the name (most closing tags close it); the list must be in step.
    int findOpenTag(StructureStore* structure, const char* name) const
    {
        if (!list.empty()) {
            const TagRange* range = list.back().range;
            // Names compared as the structure compares them: only ASCII letters ignore case.
            if (ascii::compareNoCase(range->getName().getString(), name) == 0) return topOf(range);
        }
        return structure->findOpenTag(name, 0x1);
    }

    // A tag of the name was taken to be open without a component (pushImpliedTag): it counts
    // as open before every start tag of the document.
    void impliedPushed(StructureStore* structure, const char* name);

    // The structure gave up the components after a closed start tag: the start tag added last
    // was `before` (as the list had it when in step) and is now the structure's new one.
    void startTagsForgotten(const StructureStore* structure, int before)
    {
        if (structure != trusted) return;
        if (lastStartTag != before) {
            markBroken();
            return;
        }
        lastStartTag = structure->getLastStartTag();
    }

    // Gives up for the rest of the run.
    void giveUp() { markBroken(); }

    // The number of a tag range, -1 when memory ran out.
    int numberOf(const TagRange* range);
    // How many ranges have numbers: each new one takes the next.
    size_t numberCount() const { return byNumber.size(); }
    // Changes whenever the numbers start over.
    unsigned epoch() const { return numbersEpoch; }

    // Whether the start tag at `index` is the latest open element (the list in step).
    bool isLatest(int index) const { return !list.empty() && list.back().index == index; }

    const Entry* begin() const { return list.data(); }
    size_t size() const { return list.size(); }

private:
    void restart(uint64_t serial, StructureStore* structure);
    bool settleSlow(uint64_t serial, StructureStore* structure);
    bool takeStartTag(StructureStore* structure);
    void closedBelow(const ValidateArgsClass* run, StructureStore* structure, int open);
    void endOmissibleInside(StructureStore* structure, int open);
    void expectNewName(RangeOfName* ref, unsigned generation, const char* name, size_t length);

    // Not to be trusted for the rest of the run.
    bool broken() const { return trusted != owner; }
    void markBroken() { trusted = notAStructure(); }
    // What trusted holds while the list is broken: no structure's address (nor null).
    static const StructureStore* notAStructure()
    {
        return reinterpret_cast<const StructureStore*>(&brokenMark);
    }
    alignas(16) static const unsigned char brokenMark[16];

    RunCaches& caches;
    uint64_t runSerial = 0;
    const StructureStore* owner = nullptr;
    // The owner while the list is trusted, notAStructure() once it is broken: the one
    // comparison every token makes.
    const StructureStore* trusted = notAStructure();
    // The structure's last start tag (getLastStartTag) when last in step: every start tag
    // comes after its identification (expectStartTag), every closing tag goes through
    // closed(), so a new one is the start tag expected.
    int lastStartTag = -2;
    // The start tag expectStartTag named: by its range, or (pendingByName) by pendingName;
    // never both, neither when none is expected.
    const TagRange* pendingRange = nullptr;
    bool pendingByName = false;
    int pendingNumber = -1;
    RangeOfName* pendingRef = nullptr;  // where to keep what pendingName gives, or null
    unsigned pendingGeneration = 0;     // of the kept names pendingRef is one of
    std::vector<char> pendingName;      // with its terminator
    std::vector<Entry> list;
    // Numbers of the ranges: by number, and an open-addressing index by address.
    std::vector<const TagRange*> byNumber;
    std::vector<int> slots;  // number + 1; 0 free
    unsigned numbersEpoch = 0;
};

// The start tags whose end tag is required, in document order (component indexes rise as
// tags are added), for the nesting check of closing tags. Closed tags are dropped when they
// come to the top, so every index is pushed and removed once. The list belongs to one run
// (by its serial number) and its structure.
struct OpenRequiredTags {
    uint64_t serial = 0;
    const StructureStore* structure = nullptr;
    std::vector<int> indexes;

    void restart(const StructureStore* store, uint64_t runSerial)
    {
        structure = store;
        serial = runSerial;
        if (indexes.capacity() > 4096)
            std::vector<int>().swap(indexes);
        else
            indexes.clear();
    }
    bool isFor(const StructureStore* store, uint64_t runSerial) const
    {
        return serial == runSerial && structure == store;
    }
    // The start tag at `open` was just closed: when it is the latest listed it goes at once.
    // Whether a tag listed lies above `open` afterwards: without one, the latest unclosed
    // required tag after `open` is none.
    bool closedAndAnyAbove(const StructureStore* store, uint64_t runSerial, int open)
    {
        if (!isFor(store, runSerial) || indexes.empty()) return false;
        if (indexes.back() == open) {
            indexes.pop_back();
            return !indexes.empty() && indexes.back() > open;
        }
        return indexes.back() > open;
    }
    // The structure gave up every component after `index`: the tags listed among them were
    // closed, and go as they would once they came to the top.
    void forgetAfter(const StructureStore* store, uint64_t runSerial, int index)
    {
        if (!isFor(store, runSerial)) return;
        while (!indexes.empty() && indexes.back() > index) indexes.pop_back();
    }
};

// The run's lists.
inline OpenRequiredTags& openRequiredTags(ValidateArgsClass* run)
{
    return run->caches.get<OpenRequiredTags>(RunCaches::OpenRequired);
}
inline OpenElements& openElements(ValidateArgsClass* run)
{
    return run->caches.get<OpenElements>(RunCaches::OpenElements);
}

// A number of the run (RunCaches::stateStamp) that changes whenever the open-element list
// starts over, or the tag identification starts its kept look-ups or placement plans over:
// what rests on all of them at once stays good while it stays the same. Never 0.
inline void bumpStateStamp(RunCaches& caches) { ++caches.stateStamp; }

}  // namespace nest
