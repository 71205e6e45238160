#include "engine/tagparse.h"

#include <cctype>
#include <cstring>
#include <new>
#include <vector>

#include "engine/cfgstore.h"
#include "engine/checks.h"
#include "engine/configoptions.h"
#include "engine/messagecatalog.h"
#include "engine/structurestore.h"
#include "engine/validateargs.h"

namespace {

// Tags hold at most this many slots: the name and 49 attributes.
constexpr int LastAttributeSlot = TagSlotCount - 1;

bool isBlank(char c)
{
    return std::isspace(static_cast<unsigned char>(c)) != 0;
}

bool isQuoteChar(char c)
{
    return c == '"' || c == '\'';
}

int option(ValidateArgsClass* run, int word, uint32_t mask)
{
    return run->testOption(word, mask);
}

// The place of one character of a located text.
SpecificLocation characterLocation(const StrStoreEx& text, int index)
{
    if (text.hasValidLocations() && index >= 0 && index <= text.getStringLength())
        return text.getLocation(index, 0);
    ValidateArgsClass* run = getCurrentRun();
    return run ? run->tokenStart : SpecificLocation();
}

// The same, also recording it in the text. The record repeats what the position already
// derives from the record before it, so no location changes; it only keeps the walk back of
// the next look-up short. The reader records the places where words begin, in rising order,
// so that reading a long tag stays a single pass over it.
SpecificLocation rememberLocation(StrStoreEx& text, int index)
{
    const SpecificLocation at = characterLocation(text, index);
    if (text.hasValidLocations() && index >= 0 && index < text.getStringLength())
        text.setLocation(&at, index);
    return at;
}

// A located copy of characters first..last (both included) of the source, cut straight into
// the word.
void takeRange(StrStoreEx& word, StrStoreEx& source, int first, int last)
{
    const char* text = source.getString();
    word.assignRangeWithLoc(source, text + first, text + last);
}

// An empty located text placed at a character of the source.
void takeEmptyAt(StrStoreEx& word, StrStoreEx& source, int index)
{
    word.reset(1);
    SpecificLocation at = rememberLocation(source, index);
    word.setLocation(&at, 0);
}

int isEqualSign(const TagWord& word)
{
    return word.quote == 0 && word.text.getStringLength() == 1 && word.text.getChar(0) == '=';
}

// Sets the slot's value to an empty text placed at the start of its name.
void setEmptyValue(TagDisClass& slot)
{
    StrStoreEx empty;
    SpecificLocation at = locationOfText(slot.name);
    empty.setLocation(&at, 0);
    slot.SetAttributeTextEx(&empty, 1);
}

// The start tags whose end tag is required, in document order (component indexes rise as
// tags are added). Closed tags are dropped when they come to the top, so every index is
// pushed and removed once. The list belongs to one structure; a new run shows itself by a
// different store or by indexes that start over.
struct OpenRequiredTags {
    const StructureStore* structure = nullptr;
    std::vector<int> indexes;

    void restart(const StructureStore* store)
    {
        structure = store;
        if (indexes.capacity() > 4096)
            std::vector<int>().swap(indexes);
        else
            indexes.clear();
    }
};

OpenRequiredTags& openRequiredTags()
{
    static OpenRequiredTags tags;
    return tags;
}

int noteRequiredOpenTag(const StructureStore* structure, int index)
{
    OpenRequiredTags& tags = openRequiredTags();
    if (tags.structure != structure || (!tags.indexes.empty() && tags.indexes.back() >= index))
        tags.restart(structure);
    try {
        tags.indexes.push_back(index);
    } catch (const std::bad_alloc&) {
        return 0;
    }
    return 1;
}

}  // namespace

TagWord::TagWord() : text(), quote(0), spacing(0), end(0), report(1) {}

SpecificLocation locationOfText(const StrStoreEx& text)
{
    if (text.hasValidLocations())
        return text.getLocation(0, text.getStringLength() > 0 ? 1 : 0);
    ValidateArgsClass* run = getCurrentRun();
    return run ? run->tokenStart : SpecificLocation();
}

int readWord(TagWord& word, StrStoreEx& source)
{
    word.text.reset(1);
    word.quote = 0;
    word.spacing = 0;
    word.end = 0;
    ValidateArgsClass* run = getCurrentRun();
    const char* text = source.getString();
    const int length = source.getStringLength();
    int pos = source.getCursor();
    if (pos < 0)
        pos = 0;

    for (;;) {
        while (pos < length && isBlank(text[pos])) {
            ++pos;
            word.spacing = 1;
        }
        if (pos >= length) {
            word.end = 1;
            source.setCursor(length);
            return -1;
        }
        const char c = text[pos];

        if (c == '=') {
            takeRange(word.text, source, pos, pos);
            ++pos;
            if (pos < length && isBlank(text[pos]))
                word.spacing = 1;
            source.setCursor(pos);
            return 0;
        }

        if (isQuoteChar(c)) {
            const void* found = std::memchr(text + pos + 1, c, static_cast<size_t>(length - pos - 1));
            if (!found) {
                // The quotation mark has no partner: it is passed over and the text after
                // it is read as a word of its own.
                if (word.report)
                    emitErrorMessage(56, nullptr, nullptr, nullptr, 0);
                ++pos;
                continue;
            }
            const int close = static_cast<int>(static_cast<const char*>(found) - text);
            word.quote = c == '"' ? 2 : 1;
            if (close > pos + 1)
                takeRange(word.text, source, pos + 1, close - 1);
            else
                takeEmptyAt(word.text, source, close);
            pos = close + 1;
            if (pos < length && isBlank(text[pos])) {
                word.spacing = 1;
            } else if (pos < length && text[pos] != '=' &&
                       !beginsWithServerWord(text + pos)) {
                if (word.report) {
                    SpecificLocation at = rememberLocation(source, pos);
                    emitErrorMessage(57, &at, nullptr, nullptr, 0);
                }
            }
            source.setCursor(pos);
            return 0;
        }

        const int start = pos;
        while (pos < length && !isBlank(text[pos]) && text[pos] != '=') {
            if (isQuoteChar(text[pos]) && word.report) {
                // Past the error limit such an error would only be dropped: a word made of
                // nothing but quotation marks then costs no message per character.
                MsgStore* messages = run ? run->getMessages() : nullptr;
                if (!messages || !messages->isErrorLimitReached()) {
                    SpecificLocation at = characterLocation(source, pos);
                    emitErrorMessage(63, &at, nullptr, nullptr, 0);
                }
            }
            ++pos;
        }
        takeRange(word.text, source, start, pos - 1);
        if (pos < length && isBlank(text[pos]))
            word.spacing = 1;
        source.setCursor(pos);
        return 0;
    }
}

int checkQuickClose(StrStoreEx& text)
{
    ValidateArgsClass* run = getCurrentRun();
    if (!run || !option(run, OptionWordValidator, ValidatorBits::XMLCompatibility))
        return 0;
    char* chars = text.getString();
    int last = text.getStringLength() - 1;
    while (last >= 0 && isBlank(chars[last]))
        --last;
    if (last < 0 || chars[last] != '/')
        return 0;

    const SpecificLocation slash = characterLocation(text, last);
    const bool joined = last > 0 && !isBlank(chars[last - 1]);
    chars[last] = '\0';
    text.updateLength();

    if (joined && option(run, OptionWordValidator, ValidatorBits::XMLNoSpaceWarning))
        emitNote(109, &slash, nullptr, nullptr);
    bool onlyBlanks = true;
    for (int i = 0; i < last && onlyBlanks; ++i)
        onlyBlanks = isBlank(chars[i]);
    if (onlyBlanks) {
        const SpecificLocation at = locationOfText(run->token);
        emitErrorMessage(88, &at, nullptr, nullptr, 0);
    }
    return 1;
}

int addStartTagComponent(int nameSlot)
{
    ValidateArgsClass* run = getCurrentRun();
    if (!run || nameSlot < 0 || nameSlot >= TagSlotCount)
        return 0;
    StructureStore* structure = run->getStructure();
    if (!structure)
        return 0;
    const TagDisClass& slot = run->slots[nameSlot];
    StrStoreEx* name = new (std::nothrow) StrStoreEx(slot.name);
    if (!name)
        return 0;
    const int index = structure->addComponent(StructureStartTag, name, StructureValueEndTagRule,
                                              run->endTagRule, StructureValueQuickClose,
                                              slot.quickClose);
    if (index < 0)
        return 0;
    run->currentComponent = index;
    if (run->notCheckedAtEnd) {
        if (structure->setComponentValue(index, StructureValueNotChecked, 1, 0, 0) < 0)
            return 0;
        run->notCheckedAtEnd = 0;
    }
    if (run->endTagRule == 0 && !noteRequiredOpenTag(structure, index))
        return 0;
    return 1;
}

int findLastUnclosedRequiredTag(StructureStore* structure, int after)
{
    OpenRequiredTags& tags = openRequiredTags();
    if (!structure || tags.structure != structure)
        return -1;
    const int count = structure->getComponentCount(0);
    while (!tags.indexes.empty()) {
        const int top = tags.indexes.back();
        if (top >= 0 && top < count && structure->getComponentType(top) == StructureStartTag &&
            structure->getComponentValue(top, StructureValueEndTagRule, 0) == 0 &&
            structure->getComponentValue(top, StructureValueClosed, 0) != 1)
            return top > after ? top : -1;
        tags.indexes.pop_back();
    }
    return -1;
}

int scanAttributeRules()
{
    ValidateArgsClass* run = getCurrentRun();
    if (!run || !run->tagDatabase)
        return 0;
    CfgStore* db = run->tagDatabase;
    for (int i = 0; i < TagIdListSize && run->tagIds[i] != -1; ++i) {
        const int id = run->tagIds[i];
        if (db->GetListCount(CfgTableTagNames, CfgById, id, 3) <= 0)
            continue;
        const TagStore* entry = db->GetEntry(CfgTableTagNames, CfgById, id);
        const IntStore* attributes = entry ? entry->GetList(3) : nullptr;
        if (!attributes)
            continue;
        for (int k = 0; k < attributes->getCount(); ++k) {
            if (db->GetKind(CfgTableAttributes, CfgById, attributes->getValue(k)) ==
                CfgKindIgnoreAll) {
                run->anyAttributeAllowed = 1;
                return 1;
            }
        }
    }
    return 1;
}

int parseTagText(int mode, int flags)
{
    ValidateArgsClass* run = getCurrentRun();
    if (!run)
        return 0;
    const int report = (flags & 1) ? 1 : 0;
    run->slotCount = 0;

    // The work copy takes the token's characters and their records only (a copy of the whole
    // token would also copy the room reserved for its locations, which is sized for the
    // document rather than for the tag), into room made for the tag at once.
    StrStoreEx work;
    if (run->token.hasValidLocations()) {
        if (!work.reserveLocations(run->token.getStringLength() + 1))
            return 0;
        work << run->token;
    } else {
        work.setString(run->token.getString(), 1);
    }
    work.setCursor(0);

    TagDisClass& tag = run->slots[0];
    // A tag without a quick close must not keep the flag of an earlier one.
    const int quickClose = checkQuickClose(work);
    tag.Reset();
    tag.quickClose = quickClose;

    TagWord word;
    word.report = report;
    if (readWord(word, work) < 0)
        return 1;
    run->slotCount = 1;
    tag.quote = word.quote;
    tag.name = word.text;
    if (word.quote && report) {
        const SpecificLocation at = locationOfText(tag.name);
        emitErrorMessage(55, &at, tag.name.getString(), nullptr, 0);
    }
    if (tag.name.getStringLength() == 1 && tag.name.getChar(0) == '=') {
        run->slotCount = 0;
        if (report) {
            const SpecificLocation at = locationOfText(tag.name);
            emitErrorMessage(77, &at, tag.name.getString(), nullptr, 0);
        }
        return 1;
    }

    run->anyAttributeAllowed = 0;
    if (mode == 0) {
        if (!checkTagNesting(0) || !addStartTagComponent(0) || !scanAttributeRules())
            return 0;
        if (run->anyAttributeAllowed)
            return 1;
    }

    if (readWord(word, work) < 0)
        return 1;
    for (;;) {
        if (run->slotCount > LastAttributeSlot) {
            if (report)
                emitErrorMessage(64, nullptr, nullptr, nullptr, TagSlotCount);
            return 1;
        }
        TagDisClass& slot = run->slots[run->slotCount];
        slot.Reset();
        slot.quote = 0;
        if (word.quote == 0 && word.text.getChar(0) == '=') {
            if (report) {
                const SpecificLocation at = locationOfText(word.text);
                emitErrorMessage(77, &at, tag.name.getString(), nullptr, 0);
            }
            return 1;
        }
        slot.name = word.text;
        if (word.quote && report) {
            const SpecificLocation at = locationOfText(slot.name);
            emitErrorMessage(59, &at, slot.name.getString(), nullptr, 0);
        }

        if (readWord(word, work) < 0) {
            slot.valueMessage = 89;
            setEmptyValue(slot);
            ++run->slotCount;
            return 1;
        }
        if (!isEqualSign(word)) {
            // The word after the name is the next attribute's name.
            slot.valueMessage = 89;
            setEmptyValue(slot);
            ++run->slotCount;
            continue;
        }

        if (word.spacing && report &&
            !option(run, OptionWordValidator, ValidatorBits::AllowSpacesAroundEqual)) {
            const SpecificLocation at = locationOfText(word.text);
            emitNote(61, &at, nullptr, nullptr);
        }
        if (readWord(word, work) < 0) {
            if (report) {
                const SpecificLocation at = locationOfText(slot.name);
                emitErrorMessage(60, &at, slot.name.getString(), nullptr, 0);
            }
            setEmptyValue(slot);
            slot.valueChecked = 1;
            ++run->slotCount;
            return 1;
        }
        if (isEqualSign(word)) {
            if (report) {
                const SpecificLocation at = locationOfText(word.text);
                emitErrorMessage(77, &at, tag.name.getString(), nullptr, 0);
            }
            return 1;
        }
        slot.SetAttributeTextEx(&word.text, 1);
        slot.quote = word.quote;
        slot.hasValue = 1;
        ++run->slotCount;
        if (readWord(word, work) < 0)
            return 1;
    }
}
