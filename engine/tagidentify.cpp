// Identification and placement of start tags.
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
#include "engine/tagidentify_lookups.h"
#include "engine/tagidentify_placement.h"
#include "engine/tagparse.h"
#include "engine/validateargs.h"
#include "engine/zevoziv3.h"
#include "foundation/asciichars.h"
#include "foundation/intstore.h"
#include "foundation/strstore.h"

using namespace tagid;

namespace {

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
                "validators but it may not be technically valid according to the "
                "XHTML specification because all elements that are not declared as EMPTY must have "
                "an end tag. In any case, it is highly recommended that you use an end tag for "
                "backward compatibility. Even newer browser such as Internet Explorer 6.0 may "
                "have problems displaying your page correctly if you do not use a separate "
                "closing tag.";
    emitErrorMessage(314, &at, text.getString(), nullptr, 0);
}

// The page's body and head, the element a page of frames has in place of a body, the
// element that holds a body for browsers without frames, and the page's outermost element.
const char* const BodyTagName = "body";
const char* const HeadTagName = "head";
const char* const FramesetTagName = "frameset";
const char* const NoframesTagName = "noframes";
const char* const HtmlTagName = "html";

// Whether a tag found in place stands after the page's body or frameset: once the run saw one
// of them end, with nothing open to hold it but the html element (neither is open any more,
// and the latest open container of its valid range is html), or, in a page of frames, in the
// noframes element whose body ended. *container: the container it stands in.
bool afterThePage(ValidateArgsClass* run, StructureStore* structure, const char* name, const char** container)
{
    if (structure->findOpenTag(BodyTagName, 0x1) >= -1) return false;
    const bool framesetOpen = structure->findOpenTag(FramesetTagName, 0x1) >= -1;
    if (framesetOpen && run->noframesBodyEnded < 0) return false;
    const int latest = latestOpenContainer(run, name, container);
    if (latest < -1 || !*container) return false;
    if (ascii::equalsNoCase(*container, HtmlTagName)) return !framesetOpen;
    return latest == run->noframesBodyEnded && ascii::equalsNoCase(*container, NoframesTagName);
}

// Why a tag that stands in html (or noframes) is misplaced there although it may hold it.
enum class OutOfTurn { No, AfterThePage, SecondOne, BegunWithoutTag };

// Whether the content of html (its start tag at `html`, -1 when it is taken to be open) before
// a body start tag began the body without one: a start tag on html's level that may not stand
// in the head, or that comes after the head's end tag.
bool bodyBegunBefore(ValidateArgsClass* run, StructureStore* structure, int html)
{
    using Step = StructureStore::WalkStep;
    bool headEnded = false;
    return structure->visitStartTagsWithin(html, [&](int k, uint64_t) {
        const char* tagName = structure->getComponentName(k, 0);
        if (!tagName) return Step::NextSkipped;
        if (ascii::equalsNoCase(tagName, HeadTagName)) {
            if (structure->getComponentValue(k, StructureValueClosed, 0) == 1) headEnded = true;
            return Step::Next;
        }
        return !headEnded && tagMayStandIn(run, tagName, HeadTagName) ? Step::Next : Step::EndTrue;
    });
}

// Whether a head or body start tag found in place comes out of turn: a page has one head, and
// its html one body, which content before them may have begun without their start tags (any
// content for the head, which comes first); a page of frames has one body in each noframes
// element, and nothing before it there. *container: the container it stands in, when known.
OutOfTurn headOrBodyTurn(ValidateArgsClass* run, StructureStore* structure, const char* name, bool head,
                         const char** container)
{
    using Step = StructureStore::WalkStep;
    const int in = latestOpenContainer(run, name, container);
    const bool inHtml = in >= -1 && *container && ascii::equalsNoCase(*container, HtmlTagName);
    if (head || inHtml) {
        int& seen = head ? run->headSeen : run->bodySeen;
        if (seen) return OutOfTurn::SecondOne;
        seen = 1;
        if (!inHtml) return OutOfTurn::No;
        // (Once a run: the first tag after html's start answers for the head.)
        const bool begun = head ? structure->visitStartTagsWithin(in, [](int, uint64_t) { return Step::EndTrue; })
                                : bodyBegunBefore(run, structure, in);
        return begun ? OutOfTurn::BegunWithoutTag : OutOfTurn::No;
    }
    if (run->framesetSeen && in >= 0 && *container && ascii::equalsNoCase(*container, NoframesTagName) &&
        structure->getLastStartTag() > in)
        return structure->findOpenTag(BodyTagName, 0x1) > in ? OutOfTurn::SecondOne : OutOfTurn::BegunWithoutTag;
    return OutOfTurn::No;
}

// Message 67 for a tag that no matching entry allows where it stands. outOfTurn: the tag
// stands in html (or noframes) after the page's body or frameset ended, or is the page's second
// head or body, or one that content before it began, so its container (heldBy), which holds it
// only in its turn, is not named among the elements that may contain it.
int reportMisplaced(ValidateArgsClass* run, const IntStore& removed, const char* name,
                    const SpecificLocation& at, int excluded, int bySelf, OutOfTurn outOfTurn = OutOfTurn::No,
                    const char* heldBy = nullptr)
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
    if (outOfTurn != OutOfTurn::No) {
        // The tag database lets a body stand in html and in noframes, as the page types differ:
        // a page's body stands in noframes in a page of frames, in html in any other page.
        const char* pageHolder = nullptr;
        if (ascii::equalsNoCase(name, BodyTagName))
            pageHolder =
                (run->framesetSeen || (run->docTypeFlags & DocTypeFrameset)) ? NoframesTagName : HtmlTagName;
        IntStore others;
        for (int i = 0; i < allowedIds.getCount(); ++i) {
            const int id = allowedIds.getValue(i);
            const char* holder = db->GetName(CfgTableTagNames, CfgById, id);
            if (pageHolder ? ascii::equalsNoCase(holder, pageHolder)
                           : !ascii::equalsNoCase(holder, heldBy ? heldBy : HtmlTagName))
                others.addValue(id, nullptr);
        }
        allowedIds = others;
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
    if (outOfTurn == OutOfTurn::AfterThePage)
        explanation << messageTableTextOr(MsgTextAfterPageEnded,
                                          " The tag comes after the end of the page's body or frameset, "
                                          "where no other element may follow.");
    else if (outOfTurn == OutOfTurn::SecondOne)
        explanation << messageTableTextOr(MsgTextSecondOfItsKind, " The page has one already, and may have only one.");
    else if (outOfTurn == OutOfTurn::BegunWithoutTag)
        explanation << messageTableTextOr(MsgTextBegunWithoutTag,
                                          " The content before it began the page's head or body without a "
                                          "start tag, and a page has only one of each.");
    else if (!excluded)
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

void joinItemSeparator(std::string& text, int i, int count, int style)
{
    if (i == 0) return;
    if (i < count - 1) {
        text += ", ";
        return;
    }
    text += count == 2 ? " " : ", ";
    text += style == 1 ? messageTableTextOr(MsgTextAnd, "and") : messageTableTextOr(MsgTextOr, "or");
    text += ' ';
}

void joinItems(StrStore& text, const StrStore* items, int count, int style)
{
    // Joined in a buffer of its own and appended at once: a list of a hundred names would
    // otherwise grow the text four hundred times.
    std::string joined;
    try {
        for (int i = 0; i < count; ++i) {
            joinItemSeparator(joined, i, count, style);
            joined.append(items[i].getString(), static_cast<size_t>(items[i].getStringLength()));
        }
    } catch (const std::bad_alloc&) {
        qor::memory::noteFailure();
        return;
    }
    text.addString(joined.data(), static_cast<int>(joined.size()));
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
        lookups.activeCount != db->GetActiveCategories().getCount() || run->pageMayHaveEnded())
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
        const nest::OpenElements::Entry* const end = entry;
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
        // A latest open element passed over, neither a container nor keeping the tag out, may
        // have been ended by it: marked for the element's closing tag.
        if (entry + 1 != end) {
            const nest::OpenElements::Entry& latest = end[-1];
            if (classes[static_cast<size_t>(latest.number)] == 0 && latest.index >= 0 &&
                structure->setComponentValue(latest.index, StructureValueChildNotListed, 1, 0, 0) < 0)
                return checkTagNestingFull(run, structure, mode, startName);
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
    // The latest open element learns whether this tag may have ended it, for its closing tag.
    if (walkOpen && openElements.size() > 0) {
        const nest::OpenElements::Entry& latest = openElements.begin()[openElements.size() - 1];
        if (!noteStartTagInLatest(run, structure, latest.index, latest.range->getName().getString(), name))
            openElements.giveUp();
    }
    if (walkOpen)
        openElements.expectStartTag(keptLookup ? &keptLookup->range : nullptr, lookups.generation, name,
                                    nameLength);
    // A name whose one entry was placed by the open-element list before, with nothing it rests
    // on changed since: when it is valid here, its rules are known already; otherwise the
    // checks below take it over.
    if (found && lookup && mode == 0 && walkOpen && !run->pageMayHaveEnded()) {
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

    // A page holds its head and one body or frameset, nothing after: once that has ended, a
    // tag that could stand here only because the html element is open (where a body would
    // begin) is misplaced.
    const char* container = nullptr;
    if (run->pageMayHaveEnded() && !alwaysValid && afterThePage(run, structure, name, &container)) {
        IntStore removed;
        for (int i = 0; i < kept; ++i) {
            removed.addValue(run->tagIds[i], nullptr);
            run->tagIds[i] = -1;
        }
        return reportMisplaced(run, removed, name, locationOfText(tag.name), 0, 0, OutOfTurn::AfterThePage,
                               container);
    }
    if (!run->framesetSeen && ascii::equalsNoCase(name, FramesetTagName)) run->framesetSeen = 1;
    // A new noframes element holds nothing yet (its index may be the one of an earlier element
    // given up since).
    if (run->noframesBodyEnded >= 0 && ascii::equalsNoCase(name, NoframesTagName)) run->noframesBodyEnded = -2;
    // (These names take this way every time.)
    const bool head = ascii::equalsNoCase(name, HeadTagName);
    const bool onlyOnce = head || ascii::equalsNoCase(name, BodyTagName);
    if (onlyOnce && !alwaysValid) {
        container = nullptr;
        const OutOfTurn turn = headOrBodyTurn(run, structure, name, head, &container);
        if (turn != OutOfTurn::No) {
            IntStore removed;
            for (int i = 0; i < kept; ++i) {
                removed.addValue(run->tagIds[i], nullptr);
                run->tagIds[i] = -1;
            }
            return reportMisplaced(run, removed, name, locationOfText(tag.name), 0, 0, turn, container);
        }
    }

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
    if (mode == 0 && walkOpen && !alwaysValid && !onlyOnce && kept == 1 && keptLookup && keptLookup->ids.size() == 1 &&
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
