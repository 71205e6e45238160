// The contents of closed elements given up during a run that writes no outline.

#include "engine/closedelements.h"

#include <new>

#include "engine/configoptions.h"
#include "engine/nest_openelements.h"
#include "engine/runcaches.h"
#include "engine/structurestore.h"
#include "engine/tagidentify.h"
#include "engine/validateargs.h"
#include "foundation/allocation.h"

namespace closed {

namespace {

OpenStartTags& openStartTags(ValidateArgsClass* run)
{
    return run->caches.get<OpenStartTags>(RunCaches::ClosedElements);
}

// Gives up the contents of the element at `open` and has every list that may hold one of
// their indexes forget it.
// Contents smaller than this stay until an element around them goes: giving them up would
// cost more than the few components it frees.
constexpr int SmallestContents = 8;

void dropContents(ValidateArgsClass* run, StructureStore* structure, int open)
{
    if (structure->getComponentCount(0) - 1 - open < SmallestContents) return;
    const int lastStartTag = structure->getLastStartTag();
    if (structure->dropClosedContents(open) < 0) return;
    nest::OpenRequiredTags& required = nest::openRequiredTags(run);
    if (required.isFor(structure, run->runSerial)) {
        while (!required.indexes.empty() && required.indexes.back() > open) required.indexes.pop_back();
    }
    nest::openElements(run).startTagsForgotten(structure, lastStartTag);
    forgetOmittedEndsAfter(run, structure, open);
}

}  // namespace

void startRun(ValidateArgsClass* run, StructureStore* structure)
{
    if (!run || !structure) return;
    OpenStartTags& tags = openStartTags(run);
    tags.serial = run->runSerial;
    tags.structure = structure;
    tags.open.clear();
    // The KEY=VALUE report shows no outline whatever the options say.
    const uint32_t jobFlags = run->getJobFlags();
    tags.active = !(jobFlags & JobFlagStructureText) &&
                  ((jobFlags & JobFlagKeyValueReport) ||
                   !run->testOption(OptionWordOutput, OutputBits::ShowDocumentStructure));
    structure->setTagsOnly(tags.active);
}

void startTagAdded(ValidateArgsClass* run, const StructureStore* structure, int index, int rule)
{
    // An element without content is never closed: it is no open element for this list.
    if (rule == 2 || index < 0) return;
    OpenStartTags& tags = openStartTags(run);
    if (!tags.isFor(structure, run->runSerial)) return;
    try {
        tags.open.push_back(OpenStartTags::Entry{index, false});
    } catch (const std::bad_alloc&) {
        // Without the list no element can be known to be free of open ones: none goes.
        qor::memory::noteFailure();
        tags.active = false;
    }
}

void startTagClosed(ValidateArgsClass* run, StructureStore* structure, int open)
{
    OpenStartTags& tags = openStartTags(run);
    if (!tags.isFor(structure, run->runSerial) || tags.open.empty()) return;
    std::vector<OpenStartTags::Entry>& list = tags.open;
    if (list.back().index == open) {
        const bool crossed = list.back().crossed;
        list.pop_back();
        if (!crossed) dropContents(run, structure, open);
        return;
    }
    // Closed below the latest open start tag: each one open after it holds its closing tag.
    for (size_t k = list.size(); k-- > 0;) {
        if (list[k].index < open) return;
        if (list[k].index != open) continue;
        for (size_t j = k + 1; j < list.size(); ++j) list[j].crossed = true;
        list.erase(list.begin() + static_cast<std::ptrdiff_t>(k));
        return;
    }
}

}  // namespace closed
