// The checks of one start tag: its attributes matched against the attributes its database
// entries allow, their values, the required and recommended attributes, letter case,
// entities in values, missing values and repeated attributes.

#include <cctype>
#include <cstring>
#include <new>
#include <strings.h>

#include "engine/cfgstore.h"
#include "engine/checks.h"
#include "engine/configoptions.h"
#include "engine/messagecatalog.h"
#include "engine/tagidentify.h"
#include "engine/tagparse.h"
#include "engine/validateargs.h"
#include "foundation/intstore.h"
#include "foundation/strstore.h"

namespace {

int option(ValidateArgsClass* run, int word, uint32_t mask)
{
    return run->testOption(word, mask);
}

const char* tableText(int entry, const char* fallback)
{
    const char* text = getMessageTableText(entry);
    return text ? text : fallback;
}

int equalNoCase(const char* a, const char* b)
{
    return a && b && strcasecmp(a, b) == 0;
}

int beginsNoCase(const char* text, const char* prefix)
{
    return text && strncasecmp(text, prefix, std::strlen(prefix)) == 0;
}

// Fills the "%s" of a built-in text with the arguments in order; a '%' in an argument is
// copied as it is.
StrStore fillText(const char* format, const char* first, const char* second)
{
    StrStore text;
    const char* arguments[2] = {first ? first : "", second ? second : ""};
    int next = 0;
    for (const char* p = format; *p; ++p) {
        if (p[0] == '%' && p[1] == 's') {
            text << (next < 2 ? arguments[next] : "");
            ++next;
            ++p;
        } else {
            text << *p;
        }
    }
    return text;
}

// The place of a slot's value; a slot without a located value is placed at its name.
SpecificLocation valueLocation(const TagDisClass& slot)
{
    if (slot.value.hasValidLocations())
        return locationOfText(slot.value);
    return locationOfText(slot.name);
}

// Appends a slot for an attribute the tag lacks: known and checked, so that it is reported
// neither as unknown nor as repeated.
void appendMissingSlot(ValidateArgsClass* run, const char* name)
{
    if (run->slotCount >= TagSlotCount)
        return;
    TagDisClass& slot = run->slots[run->slotCount];
    slot.Reset();
    slot.name.setString(name, 1);
    const SpecificLocation at = locationOfText(run->slots[0].name);
    slot.name.setLocation(&at, 0);
    StrStoreEx empty;
    empty.setLocation(&at, 0);
    slot.SetAttributeTextEx(&empty, 1);
    slot.quote = 0;
    slot.known = 1;
    slot.valueChecked = 1;
    slot.insertedForRequired = 1;
    ++run->slotCount;
}

// Matches the attributes of the tag entries in tagIds with the slots, checks the values of
// the matched ones, and adds the required (and recommended) attributes that are missing.
// isEntryActive for an attribute entry, with the category's kind kept in the run: a category
// of every document is active at once, an undefined one still goes through isEntryActive for
// its note, any other is active when the database has it among its active categories.
int isAttributeActive(ValidateArgsClass* run, int category, const char* name)
{
    CfgStore* db = run->tagDatabase;
    if (run != getCurrentRun() || !db || category < 0)
        return isEntryActive(category, name, 0);
    std::vector<int>& kinds = run->categoryKinds;
    if (static_cast<size_t>(category) >= kinds.size())
        kinds.resize(static_cast<size_t>(category) + 1, -2);
    int& kind = kinds[static_cast<size_t>(category)];
    if (kind == -2)
        kind = db->GetKind(CfgTableCategories, CfgById, category);
    if (kind == CfgKindCategoryAll)
        return 1;
    if (kind == CfgKindCategoryUndefined)
        return isEntryActive(category, name, 0);
    return db->IsCategoryActive(category) ? 1 : 0;
}

void matchAttributes(ValidateArgsClass* run, IntStore& used, IntStore& notValidated)
{
    CfgStore* db = run->tagDatabase;
    const char* tagName = run->slots[0].name.getString();
    const int showMissing = option(run, OptionWordOutput, OutputBits::ShowMissingAttWarnings);
    for (int i = 0; i < TagIdListSize && run->tagIds[i] != -1 && !run->anyAttributeAllowed; ++i) {
        const int tagId = run->tagIds[i];
        if (db->GetListCount(CfgTableTagNames, CfgById, tagId, 3) <= 0)
            continue;
        const TagStore* tagEntry = db->GetEntry(CfgTableTagNames, CfgById, tagId);
        const IntStore* attributes = tagEntry ? tagEntry->GetList(3) : nullptr;
        if (!attributes)
            continue;
        for (int n = 0; n < attributes->getCount(); ++n) {
            const int attributeId = attributes->getValue(n);
            const TagStore* attribute = db->GetEntry(CfgTableAttributes, CfgById, attributeId);
            if (!attribute)
                continue;
            const char* attributeName = attribute->name.getString();
            const int active = isAttributeActive(run, attribute->category, attributeName);
            const int firstLower =
                attributeName ? std::tolower(static_cast<unsigned char>(attributeName[0])) : -1;
            int present = 0;
            for (int k = 1; k < run->slotCount; ++k) {
                TagDisClass& slot = run->slots[k];
                // Names that differ in their first letter are passed over without the full
                // comparison.
                const char* slotName = slot.name.getString();
                if (slotName && firstLower >= 0 &&
                    std::tolower(static_cast<unsigned char>(slotName[0])) != firstLower)
                    continue;
                if (!equalNoCase(slotName, attributeName))
                    continue;
                present = 1;
                if (active && !slot.insertedForRequired)
                    used.addValue(attributeId, nullptr);
                if (slot.known && slot.valueChecked)
                    continue;
                if (!active) {
                    if (!slot.known)
                        slot.attributeMessage = 81;
                    continue;
                }
                slot.known = 1;
                checkAttributeValue(k, attributeId);
                if (!slot.valueChecked)
                    notValidated.addValue(attributeId, nullptr);
            }
            if (present || !active)
                continue;
            if (attribute->PeekProperty(0) == 3) {
                appendMissingSlot(run, attributeName);
                const SpecificLocation at = locationOfText(run->slots[0].name);
                emitErrorMessage(79, &at, tagName, attributeName, 0);
            } else if (showMissing && attribute->PeekProperty(1) == 1) {
                appendMissingSlot(run, attributeName);
                const SpecificLocation at = locationOfText(run->slots[0].name);
                emitNote(107, &at, tagName, attributeName);
            }
        }
    }
}

// Message 86 for a value that none of the attribute's value entries accepted.
void reportInvalidValue(ValidateArgsClass* run, const TagDisClass& slot)
{
    StrStore text = fillText(tableText(MsgTextInvalidAttributeValue,
                                       "The \"%s\" attribute has an invalid attribute value \"%s\"."),
                             slot.name.getString(), slot.value.getString());
    if (option(run, OptionWordOutput, OutputBits::ShowExtendedInfo)) {
        CfgStore* db = run->tagDatabase;
        IntStore candidates;
        for (int i = 0; i < slot.valueIds.getCount(); ++i) {
            const int id = slot.valueIds.getValue(i);
            const int kind = db->GetKind(CfgTableValues, CfgById, id);
            if (kind == 9 || kind == 16 || kind == 17 || candidates.hasValue(id, nullptr))
                continue;
            candidates.addValue(id, nullptr);
        }
        if (candidates.getCount() > 0) {
            text << (candidates.getCount() == 1
                         ? tableText(MsgTextTryValue, " Try using the following value: ")
                         : tableText(MsgTextTryValues, " Try using one of the following values: "));
            listNames(CfgTableValues, candidates, text, 1, 0);
            text << ".";
        }
    }
    const SpecificLocation at = valueLocation(slot);
    emitErrorMessage(86, &at, text.getString(), nullptr, 0);
}

// The active attributes the matched tag entries allow, each name once, in the order of the
// entries and their attribute lists.
void collectValidAttributes(ValidateArgsClass* run, IntStore& valid)
{
    CfgStore* db = run->tagDatabase;
    for (int i = 0; i < TagIdListSize && run->tagIds[i] != -1; ++i) {
        const int tagId = run->tagIds[i];
        if (db->GetListCount(CfgTableTagNames, CfgById, tagId, 3) <= 0)
            continue;
        const TagStore* tagEntry = db->GetEntry(CfgTableTagNames, CfgById, tagId);
        const IntStore* attributes = tagEntry ? tagEntry->GetList(3) : nullptr;
        if (!attributes)
            continue;
        for (int n = 0; n < attributes->getCount(); ++n) {
            const int id = attributes->getValue(n);
            const TagStore* attribute = db->GetEntry(CfgTableAttributes, CfgById, id);
            if (!attribute || !isEntryActive(attribute->category, attribute->name.getString(), 0))
                continue;
            bool seen = false;
            for (int j = 0; j < valid.getCount() && !seen; ++j)
                seen = equalNoCase(attribute->name.getString(),
                                   db->GetName(CfgTableAttributes, CfgById, valid.getValue(j)));
            if (!seen)
                valid.addValue(id, nullptr);
        }
    }
}

// Message 85 for an attribute that the tag does not have. valid: the attributes the tag may
// have (collectValidAttributes).
void reportUnknownAttribute(ValidateArgsClass* run, const TagDisClass& slot, int isLast,
                            const IntStore& valid)
{
    CfgStore* db = run->tagDatabase;
    const char* tagName = run->slots[0].name.getString();
    if (isLast && std::strcmp(slot.name.getString(), "/") == 0)
        emitHintMessage(227, nullptr);
    StrStore text = fillText(tableText(MsgTextAttributeNotValid,
                                       "The \"%s\" attribute is not valid for the \"%s\" element."),
                             slot.name.getString(), tagName);
    if (valid.getCount() == 0) {
        text << tableText(MsgTextNoAttributesAllowed, " This tag cannot have any attributes.");
    } else if (valid.getCount() == 1) {
        text << tableText(MsgTextOnlyValidAttribute,
                          " The only valid attribute for this element is ")
             << "\"" << db->GetName(CfgTableAttributes, CfgById, valid.getValue(0)) << "\".";
    } else if (option(run, OptionWordOutput, OutputBits::ShowExtendedInfo)) {
        text << tableText(MsgTextValidAttributes, " The valid attributes for this element are: ");
        listNames(CfgTableAttributes, valid, text, 0, 1);
        text << ".";
    }
    const SpecificLocation at = locationOfText(slot.name);
    emitErrorMessage(85, &at, text.getString(), nullptr, 0);
}

// The value and attribute problems of the slots, in slot order.
void reportSlots(ValidateArgsClass* run)
{
    const char* tagName = run->slots[0].name.getString();
    // Made once per tag, when the first unknown attribute needs it.
    IntStore valid;
    bool validCollected = false;
    for (int k = 1; k < run->slotCount; ++k) {
        TagDisClass& slot = run->slots[k];
        if (slot.known && !slot.valueChecked) {
            const int number = slot.valueMessage;
            const char* decoded = slot.valueCopy.getString();
            switch (number) {
                case 86:
                    reportInvalidValue(run, slot);
                    break;
                case 82: case 83: case 84: case 300: case 301: case 302: case 319: case 320:
                case 444: {
                    const SpecificLocation at = valueLocation(slot);
                    emitErrorMessage(number, &at, decoded,
                                     number == 444 ? slot.expected.getString()
                                                   : slot.name.getString(),
                                     0);
                    break;
                }
                case 89: {
                    const SpecificLocation at = locationOfText(slot.name);
                    emitErrorMessage(89, &at, slot.name.getString(), nullptr, 0);
                    break;
                }
                default:
                    emitErrorMessage(number, nullptr, decoded, slot.name.getString(), 0);
                    break;
            }
        } else if (!slot.known) {
            if (slot.attributeMessage == 85) {
                if (!validCollected) {
                    collectValidAttributes(run, valid);
                    validCollected = true;
                }
                reportUnknownAttribute(run, slot, k == run->slotCount - 1, valid);
            } else {
                const SpecificLocation at = locationOfText(slot.name);
                emitErrorMessage(81, &at, slot.name.getString(), tagName, 0);
            }
        }
    }
}

}  // namespace

int listNames(int table, const IntStore& ids, StrStore& text, int mode, int style)
{
    ValidateArgsClass* run = getCurrentRun();
    CfgStore* db = run ? run->tagDatabase : nullptr;
    const int count = ids.getCount();
    if (!db || count <= 0)
        return 1;
    StrStore* items = new (std::nothrow) StrStore[count];
    if (!items)
        return 1;
    for (int i = 0; i < count; ++i) {
        const int id = ids.getValue(i);
        if (mode == 1) {
            items[i] = valueTypeDescription(id);
        } else {
            const char* name = db->GetName(table, CfgById, id);
            items[i] << "\"" << (name ? name : "") << "\"";
        }
    }
    joinItems(text, items, count, style);
    delete[] items;
    return 1;
}

int countDuplicates(int i)
{
    ValidateArgsClass* run = getCurrentRun();
    if (!run || i < 0 || i >= run->slotCount)
        return 1;
    int count = 1;
    const char* name = run->slots[i].name.getString();
    for (int k = i + 1; k < run->slotCount; ++k) {
        if (equalNoCase(run->slots[k].name.getString(), name)) {
            ++count;
            run->slots[k].name.reset(1);
        }
    }
    return count;
}

int validateTag()
{
    ValidateArgsClass* run = getCurrentRun();
    if (!run)
        return 0;
    IntStore used;
    IntStore notValidated;
    run->slotCount = 0;
    if (!parseTagText(0, 1))
        return 0;
    run->parsedCount = run->slotCount;
    if (run->slotCount == 0)
        return 1;

    TagDisClass& tag = run->slots[0];
    const char* tagName = tag.name.getString();
    const SpecificLocation tagAt = locationOfText(tag.name);

    // Attributes that were not parsed are not missing.
    if (run->attributesExpected && run->slotCount == 1 && !run->anyAttributeAllowed)
        emitNote(108, &tagAt, tagName, nullptr);

    // Collapsed server-side blocks are taken as they are.
    int serverTag = 0;
    for (int k = 0; k < run->slotCount; ++k) {
        TagDisClass& slot = run->slots[k];
        if (serverTag || isServerSideName(slot.name.getString(), 2)) {
            slot.serverSide = 1;
            slot.known = 1;
            slot.valueChecked = 1;
            if (k == 0)
                serverTag = 1;
        }
    }
    if (serverTag || beginsNoCase(tagName, "jsp:"))
        run->addToCounter(CounterNotContent, 1);

    run->usedAttributeIds.clear();
    run->acceptedValueIds.clear();

    if (!run->tagNotChecked)
        matchAttributes(run, used, notValidated);

    if (!run->anyAttributeAllowed) {
        IntStore shownHere;
        collectDisplayTexts(CfgTableAttributes, 2, 0, used, shownHere);
        IntStore shownNotValidated;
        collectDisplayTexts(CfgTableAttributes, 3, 1, notValidated, shownNotValidated);
    }

    const int cfml = option(run, OptionWordValidator, ValidatorBits::Cfml);
    if (option(run, OptionWordValidator, ValidatorBits::RequireLowercaseTags) &&
        !beginsNoCase(tagName, "jsp:") && !(cfml && beginsNoCase(tagName, "cf"))) {
        if (hasUpperCaseOutsideServerWords(tagName))
            emitErrorMessage(315, &tagAt, tagName, nullptr, 0);
        if (!run->tagNotChecked && !run->anyAttributeAllowed) {
            for (int k = 1; k < run->parsedCount; ++k) {
                const TagDisClass& slot = run->slots[k];
                if (hasUpperCaseOutsideServerWords(slot.name.getString())) {
                    const SpecificLocation at = locationOfText(slot.name);
                    emitErrorMessage(315, &at, slot.name.getString(), nullptr, 0);
                }
            }
        }
    }

    if (run->tagNotChecked || run->anyAttributeAllowed)
        return 1;

    reportSlots(run);

    if (option(run, OptionWordEntity, EntityBits::CheckEntitiesInAttValues)) {
        for (int k = 1; k < run->parsedCount; ++k) {
            const TagDisClass& slot = run->slots[k];
            if (slot.badEntities > 0) {
                const SpecificLocation at = valueLocation(slot);
                emitNote(112, &at, slot.name.getString(), nullptr);
            }
        }
    }

    if (option(run, OptionWordValidator, ValidatorBits::RequireAttValues)) {
        for (int k = 1; k < run->parsedCount; ++k) {
            const TagDisClass& slot = run->slots[k];
            if (!slot.hasValue && slot.serverSide != 1) {
                const SpecificLocation at = locationOfText(slot.name);
                emitErrorMessage(318, &at, slot.name.getString(), nullptr, 0);
            }
        }
    }

    for (int k = 1; k < run->slotCount - 1; ++k) {
        const TagDisClass& slot = run->slots[k];
        if (slot.name.getStringLength() == 0 ||
            findTagDisClass(slot.name.getString(), run->slots, run->slotCount, k + 1) < 0)
            continue;
        const SpecificLocation at = locationOfText(slot.name);
        StrStore name(slot.name.getString());
        const int times = countDuplicates(k);
        emitErrorMessage(103, &at, name.getString(), tagName, times);
    }
    return 1;
}
