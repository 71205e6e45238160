// The open elements of a run in the order their start tags came, for the placement check.
#include "engine/nest_openelements.h"

#include "engine/tagidentify.h"
#include "foundation/allocation.h"

namespace nest {

namespace {

unsigned hashPointer(const void* pointer)
{
    const uint64_t value = reinterpret_cast<uintptr_t>(pointer);
    return static_cast<unsigned>((value >> 4) * 0x9E3779B97F4A7C15ull >> 32);
}

}  // namespace

alignas(16) const unsigned char OpenElements::brokenMark[16] = {};

bool OpenElements::settleSlow(uint64_t serial, StructureStore* structure)
{
    if (serial != runSerial || structure != owner) restart(serial, structure);
    if (broken()) return false;
    // In step with the structure now, or else another start tag than the one expected came.
    return settleInStep(serial, structure) || takeStartTag(structure);
}

void OpenElements::restart(uint64_t serial, StructureStore* structure)
{
    runSerial = serial;
    owner = structure;
    list.clear();
    byNumber.clear();
    slots.clear();
    ++numbersEpoch;
    bumpStateStamp(caches);
    pendingRange = nullptr;
    pendingByName = false;
    pendingRef = nullptr;
    trusted = structure ? structure : notAStructure();
    if (broken()) return;
    // The list begins empty: it is in step only when nothing is open yet.
    const int ranges = structure->getTagRangeCount();
    for (int i = 0; i < ranges && !broken(); ++i) {
        const TagRange* range = structure->getTagRange(i);
        if (!range || range->getStack().getCount() != 0) markBroken();
    }
    lastStartTag = structure->getLastStartTag();
}

void OpenElements::expectNewName(RangeOfName* ref, unsigned generation, const char* name, size_t length)
{
    if (broken()) return;
    // Looked up once the tag is added, and kept with the name when it was given.
    pendingByName = true;
    pendingRange = nullptr;
    pendingRef = ref;
    pendingGeneration = generation;
    try {
        pendingName.assign(name, name + length);
        pendingName.push_back('\0');
    } catch (...) {
        qor::memory::noteFailure();
        markBroken();
    }
}

bool OpenElements::takeStartTag(StructureStore* structure)
{
    // The start tag expected was added (start tags only come later in the document).
    const int at = structure->getLastStartTag();
    if ((!pendingRange && !pendingByName) || at < 0 || at <= lastStartTag) {
        markBroken();
        return false;
    }
    const TagRange* range = pendingRange;
    pendingRange = nullptr;
    pendingByName = false;
    int number = pendingNumber;
    if (!range) {
        range = pendingName.empty() ? nullptr : structure->findTagRange(pendingName.data());
        number = range ? numberOf(range) : -1;
        if (number < 0) {
            markBroken();
            return false;
        }
        // The kept names may have been made again since: the range is kept only with the
        // same ones.
        if (pendingRef && pendingGeneration == lastTagDatabaseRunGeneration()) {
            pendingRef->epoch = numbersEpoch;
            pendingRef->range = range;
            pendingRef->number = number;
        }
    }
    lastStartTag = at;
    // A tag without content is not put on its name's stack.
    if (topOf(range) == at) {
        try {
            list.push_back(Entry{range, at, number});
        } catch (...) {
            qor::memory::noteFailure();
            markBroken();
            return false;
        }
    }
    return true;
}

void OpenElements::impliedPushed(StructureStore* structure, const char* name)
{
    if (structure != trusted) return;
    const TagRange* range = structure->findTagRange(name);
    const int number = range ? numberOf(range) : -1;
    if (number < 0 || structure->getLastStartTag() != -1 || topOf(range) != -1) {
        markBroken();
        return;
    }
    lastStartTag = -1;
    // Below every other entry, as its index is below every start tag's.
    try {
        list.insert(list.begin(), Entry{range, -1, number});
    } catch (...) {
        qor::memory::noteFailure();
        markBroken();
    }
}

void OpenElements::endOmissibleInside(StructureStore* structure, int open)
{
    // The list is in the order of the start tags, so by index.
    size_t from = list.size();
    while (from > 0 && list[from - 1].index > open) --from;
    if (from == 0 || list[from - 1].index != open) return;
    size_t kept = from;
    for (size_t k = from; k < list.size(); ++k) {
        const Entry entry = list[k];
        if (entry.index >= 0 && structure->getComponentValue(entry.index, StructureValueEndTagRule, 0) == 1 &&
            structure->endWithoutClosingTag(entry.range, entry.index))
            continue;
        list[kept++] = entry;
    }
    list.resize(kept);
}

void OpenElements::closedBelow(const ValidateArgsClass* run, StructureStore* structure, int open)
{
    if (!(run->docTypeFlags & DocTypeXhtml)) endOmissibleInside(structure, open);
    for (size_t k = list.size(); k > 0; --k) {
        if (list[k - 1].index != open) continue;
        if (topOf(list[k - 1].range) == open) break;  // still open: not in step
        list.erase(list.begin() + static_cast<std::ptrdiff_t>(k - 1));
        return;
    }
    markBroken();
}

int OpenElements::numberOf(const TagRange* range)
{
    if (!slots.empty()) {
        const size_t mask = slots.size() - 1;
        for (size_t slot = hashPointer(range) & mask; slots[slot] != 0; slot = (slot + 1) & mask) {
            if (byNumber[static_cast<size_t>(slots[slot] - 1)] == range) return slots[slot] - 1;
        }
    }
    try {
        // Room first, so that nothing changes when memory runs out; doubled, so that many
        // distinct names cost constant time each instead of a copy of all of them each.
        if (byNumber.size() == byNumber.capacity())
            byNumber.reserve(byNumber.capacity() < 16 ? 16 : byNumber.capacity() * 2);
        if ((byNumber.size() + 1) * 2 > slots.size()) {
            std::vector<int> grown(slots.empty() ? 64 : slots.size() * 2, 0);
            const size_t mask = grown.size() - 1;
            for (size_t n = 0; n < byNumber.size(); ++n) {
                size_t slot = hashPointer(byNumber[n]) & mask;
                while (grown[slot] != 0) slot = (slot + 1) & mask;
                grown[slot] = static_cast<int>(n) + 1;
            }
            slots.swap(grown);
        }
    } catch (...) {
        qor::memory::noteFailure();
        return -1;
    }
    const int number = static_cast<int>(byNumber.size());
    byNumber.push_back(range);
    const size_t mask = slots.size() - 1;
    size_t slot = hashPointer(range) & mask;
    while (slots[slot] != 0) slot = (slot + 1) & mask;
    slots[slot] = number + 1;
    return number;
}

}  // namespace nest
