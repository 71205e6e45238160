// The contents of closed elements given up during a run that writes no outline.

#include "engine/closedelements.h"

#include <algorithm>
#include <new>

#include "engine/configoptions.h"
#include "engine/nest_openelements.h"
#include "engine/runcaches.h"
#include "engine/structurestore.h"
#include "engine/tagidentify.h"
#include "engine/validateargs.h"
#include "foundation/allocation.h"

namespace closed {

void dropContents(ValidateArgsClass* run, StructureStore* structure, int open, long long leftOpen,
                  const Arena::Mark& textAfterOpen)
{
    const long long freed = static_cast<long long>(structure->getComponentCount(0)) - 1 - open - leftOpen;
    if (freed < SmallestFreed || freed * MostKeptPerFreed < leftOpen) return;
    const int lastStartTag = structure->getLastStartTag();
    if (structure->dropClosedContents(open, &textAfterOpen) < 0) return;
    nest::openRequiredTags(run).forgetAfter(structure, run->runSerial, open);
    nest::openElements(run).startTagsForgotten(structure, lastStartTag);
    forgetOmittedEndsAfter(run, structure, open);
}

void startRun(ValidateArgsClass* run, StructureStore* structure)
{
    if (!run || !structure) return;
    OpenStartTags& tags = openStartTags(run);
    tags.serial = run->runSerial;
    tags.structure = structure;
    tags.open.clear();
    tags.crossed.clear();
    tags.leftOpenAdded = 0;
    // The KEY=VALUE report shows no outline whatever the options say.
    const uint32_t jobFlags = run->getJobFlags();
    tags.active = !(jobFlags & JobFlagStructureText) &&
                  ((jobFlags & JobFlagKeyValueReport) ||
                   !run->testOption(OptionWordOutput, OutputBits::ShowDocumentStructure));
    structure->setTagsOnly(tags.active);
}

void startTagAddedSlow(OpenStartTags& tags, const StructureStore* structure, int index)
{
    OpenStartTags::Entry entry;
    if (!tags.entryFor(structure, index, &entry)) {
        // A text room this list cannot mark: no element's contents go for the rest of the run.
        tags.active = false;
        return;
    }
    try {
        tags.open.push_back(entry);
    } catch (const std::bad_alloc&) {
        // Without the list no element can be known to be free of open ones: none goes.
        qor::memory::noteFailure();
        tags.active = false;
    }
}

void startTagClosedSlow(ValidateArgsClass* run, StructureStore* structure, int open)
{
    OpenStartTags& tags = openStartTags(run);
    if (!tags.isFor(structure, run->runSerial) || tags.open.empty()) return;
    std::vector<OpenStartTags::Entry>& list = tags.open;
    std::vector<OpenStartTags::Span>& spans = tags.crossed;
    // Takes the last entry off the list, and the marks that come to the top after it; the
    // crossed places end with the list.
    auto popLast = [&]() {
        do {
            list.pop_back();
            while (!spans.empty() && spans.back().to > list.size()) {
                spans.back().to = list.size();
                if (spans.back().from >= spans.back().to) spans.pop_back();
            }
        } while (!list.empty() && list.back().closed());
    };
    if (list.back().index == open) {
        const OpenStartTags::Entry closed = list.back();
        const size_t place = list.size() - 1;
        const bool crossed = !spans.empty() && spans.back().from <= place && place < spans.back().to;
        popLast();
        if (!crossed)
            dropContents(run, structure, open, closed.leftOpenSince(tags.leftOpenAdded),
                         OpenStartTags::unpackMark(closed.textAfter));
        return;
    }
    // Closed below the latest open start tag: each one open after it holds its closing tag.
    auto at = std::lower_bound(list.begin(), list.end(), open,
                               [](const OpenStartTags::Entry& entry, int index) { return entry.index < index; });
    if (at == list.end() || at->index != open || at->closed()) return;
    at->leftOpenAndClosed |= OpenStartTags::Entry::ClosedBit;
    size_t from = static_cast<size_t>(at - list.begin()) + 1;
    try {
        while (!spans.empty() && spans.back().to >= from) {
            if (spans.back().from < from) from = spans.back().from;
            spans.pop_back();
        }
        spans.push_back(OpenStartTags::Span{from, list.size()});
    } catch (const std::bad_alloc&) {
        // Without the marks no element can be known to be uncrossed: none goes.
        qor::memory::noteFailure();
        tags.active = false;
    }
}

}  // namespace closed
