// Splitting the text of a tag token into the run's slots and the pieces it is made of.
#include "engine/tagparse.h"

#include <cstdint>
#include <cstring>
#include <new>
#include <vector>

#include "engine/cfgstore.h"
#include "engine/checks.h"
#include "engine/closedelements.h"
#include "engine/configoptions.h"
#include "engine/messagecatalog.h"
#include "engine/nest_openelements.h"
#include "engine/structurestore.h"
#include "engine/tagidentify.h"
#include "engine/tokenizer.h"
#include "engine/validateargs.h"
#include "foundation/allocation.h"
#include "foundation/asciichars.h"

namespace {

// Tags hold at most this many slots: the name and 49 attributes.
constexpr int LastAttributeSlot = TagSlotCount - 1;

inline bool isQuoteChar(char c) { return c == '"' || c == '\''; }

// Stops an unquoted word: white space, '=' and the quotation marks (which the word passes
// over after reporting them). A table: words are scanned a character at a time, and one
// look-up costs less than four comparisons.
struct WordStops {
    bool at[256] = {};
    constexpr WordStops()
    {
        for (int c = 0; c <= ' '; ++c) at[c] = true;
        at[static_cast<unsigned char>('=')] = at[static_cast<unsigned char>('"')] =
            at[static_cast<unsigned char>('\'')] = true;
    }
};
constexpr WordStops wordStops;
inline bool isWordSpecial(char c) { return wordStops.at[static_cast<unsigned char>(c)]; }

// The place of one character of a located text.
SpecificLocation characterLocation(const StrStoreEx& text, int index)
{
    if (text.hasValidLocations() && index >= 0 && index <= text.getStringLength())
        return text.getLocation(index, 0);
    ValidateArgsClass* run = getCurrentRun();
    return run ? run->tokenStart : SpecificLocation();
}

SpecificLocation equalSignLocation(const StrStoreEx& source, int index);

// characterLocation and equalSignLocation in a text that may be missing (a token that could
// not be made): then the token's start.
SpecificLocation placeIn(const StrStoreEx* text, int index)
{
    if (text) return characterLocation(*text, index);
    ValidateArgsClass* run = getCurrentRun();
    return run ? run->tokenStart : SpecificLocation();
}
SpecificLocation equalSignPlaceIn(const StrStoreEx* text, int index)
{
    return text ? equalSignLocation(*text, index) : placeIn(nullptr, index);
}

// One word of a tag text as the scanner finds it, before its characters are taken anywhere:
// where it lies in the source, so that it can be cut straight into the place it belongs to.
struct WordSpan {
    int first = 0;    // first character (a quoted word: the one after the opening mark)
    int last = -1;    // last character; last < first for an empty quoted word
    int quote = 0;    // 0 none, 1 single, 2 double quotation marks
    int spacing = 0;  // as TagWord::spacing
    // An unquoted word: 1 when the scanner passed over none of its characters that stop a
    // word (a quotation mark, a control character), so that none of them is a terminator.
    int plain = 0;
    // The unquoted "=" alone.
    bool isEqualSign(const char* text) const { return quote == 0 && first == last && text[first] == '='; }
};

// Where the words of a tag are read from: a located text, or (text null) the view of its line
// that the tokenizer handed out in place of the run's token.
struct TagSource {
    ValidateArgsClass* run;
    const StrStoreEx* text;
    // The located text whose places the messages take: for a view, the token, made now
    // (null when it could not be made).
    const StrStoreEx* placed() const { return text ? text : run->token(); }
};

// The scanner's messages, kept out of its loop.
[[gnu::noinline]] void reportUnpairedQuote() { emitErrorMessage(56, nullptr, nullptr, nullptr, 0); }

[[gnu::noinline]] void reportTextAfterQuote(const TagSource& source, int at)
{
    const SpecificLocation place = placeIn(source.placed(), at);
    emitErrorMessage(57, &place, nullptr, nullptr, 0);
}

[[gnu::noinline]] void reportQuoteInWord(const TagSource& source, int at)
{
    // Past the error limit such an error would only be dropped: a word made of nothing but
    // quotation marks then costs no message per character.
    ValidateArgsClass* run = getCurrentRun();
    MsgStore* messages = run ? run->getMessages() : nullptr;
    if (!messages || !messages->isErrorLimitReached()) {
        const SpecificLocation place = placeIn(source.placed(), at);
        emitErrorMessage(63, &place, nullptr, nullptr, 0);
    }
}

// Finds the next word of text (length characters, the source's own text) from *pos and moves
// *pos behind it, emitting what the word reader reports. false at the end of the text.
[[gnu::always_inline]] inline bool scanWord(const TagSource& source, const char* text, int length, int* pos,
                                            WordSpan& word, int report)
{
    word.quote = 0;
    word.spacing = 0;
    int at = *pos < 0 ? 0 : *pos;
    for (;;) {
        while (at < length && ascii::isSpace(text[at])) {
            ++at;
            word.spacing = 1;
        }
        if (at >= length) {
            *pos = length;
            return false;
        }
        const char c = text[at];

        if (c == '=') {
            word.first = word.last = at;
            ++at;
            if (at < length && ascii::isSpace(text[at])) word.spacing = 1;
            *pos = at;
            return true;
        }

        if (isQuoteChar(c)) {
            const void* found = std::memchr(text + at + 1, c, static_cast<size_t>(length - at - 1));
            if (!found) {
                // The quotation mark has no partner: it is passed over and the text after
                // it is read as a word of its own.
                if (report) reportUnpairedQuote();
                ++at;
                continue;
            }
            const int close = static_cast<int>(static_cast<const char*>(found) - text);
            word.quote = c == '"' ? 2 : 1;
            word.first = at + 1;
            word.last = close - 1;
            at = close + 1;
            if (at < length && ascii::isSpace(text[at])) {
                word.spacing = 1;
            } else if (at < length && text[at] != '=' && !beginsWithServerWord(text + at)) {
                if (report) reportTextAfterQuote(source, at);
            }
            *pos = at;
            return true;
        }

        const int start = at;
        int plain = 1;
        while (at < length) {
            // Most characters of a word are none of the special ones.
            if (!isWordSpecial(text[at])) {
                ++at;
                continue;
            }
            if (ascii::isSpace(text[at]) || text[at] == '=') break;
            plain = 0;
            if (isQuoteChar(text[at]) && report) reportQuoteInWord(source, at);
            ++at;
        }
        word.first = start;
        word.last = at - 1;
        word.plain = plain;
        if (at < length && ascii::isSpace(text[at])) word.spacing = 1;
        *pos = at;
        return true;
    }
}

// The '=' and the value of an attribute written name="value" (or with single quotation
// marks) from *pos, where the name ended, when white space or the end of the text follows
// the closing mark: the value's span in word and *pos behind it, as two scans would leave
// them (the '=' has no white space around it and nothing is to be reported). false, with
// nothing changed, for any other text.
[[gnu::always_inline]] inline bool takeQuotedValueAt(const char* text, int length, int* pos, WordSpan& word)
{
    const int at = *pos;
    if (at + 1 >= length || text[at] != '=' || !isQuoteChar(text[at + 1])) return false;
    const char mark = text[at + 1];
    const void* found = std::memchr(text + at + 2, mark, static_cast<size_t>(length - at - 2));
    if (!found) return false;
    const int close = static_cast<int>(static_cast<const char*>(found) - text);
    const int behind = close + 1;
    if (behind < length && !ascii::isSpace(text[behind])) return false;
    word.quote = mark == '"' ? 2 : 1;
    word.first = at + 2;
    word.last = close - 1;
    word.spacing = behind < length ? 1 : 0;
    *pos = behind;
    return true;
}

// Gives target the characters of a scanned word with their places, as a newly made located
// text: an empty quoted word is placed at its closing quotation mark.
[[gnu::noinline]] void takeEmptyWord(StrStoreEx& target, const StrStoreEx& source, const WordSpan& word)
{
    target.reset(1);
    const SpecificLocation at = characterLocation(source, word.last + 1);
    target.setLocation(&at, 0);
}

void takeWord(StrStoreEx& target, const StrStoreEx& source, const WordSpan& word)
{
    if (word.last >= word.first) {
        const char* text = source.getString();
        target.assignRangeWithLoc(source, text + word.first, text + word.last);
        return;
    }
    takeEmptyWord(target, source, word);
}

// The place of the "=" alone that the scanner found at a character, as the place of a text
// made of it.
SpecificLocation equalSignLocation(const StrStoreEx& source, int index)
{
    if (!source.hasValidLocations()) return characterLocation(source, index);
    SpecificLocation at = source.getLocation(index, 0);
    at.setLength(1);
    return at;
}

int isEqualSign(const TagWord& word)
{
    return word.quote == 0 && word.text.getStringLength() == 1 && word.text.getChar(0) == '=';
}

// Whether the n characters of a text hold a '&'. Values are short: up to 16 characters are
// looked at in two words that cover them (they may overlap), without a call.
inline bool holdsAmpersand(const char* text, int n)
{
    if (n > 16) return std::memchr(text, '&', static_cast<size_t>(n)) != nullptr;
    if (n >= 8) {
        unsigned long long head, tail;
        std::memcpy(&head, text, 8);
        std::memcpy(&tail, text + n - 8, 8);
        const unsigned long long low = 0x0101010101010101ULL;
        const unsigned long long high = 0x8080808080808080ULL;
        const unsigned long long ampersands = low * static_cast<unsigned char>('&');
        head ^= ampersands;
        tail ^= ampersands;
        // A word holds a zero byte (an ampersand before the xor) exactly when this is not 0.
        return ((((head - low) & ~head) | ((tail - low) & ~tail)) & high) != 0;
    }
    if (n >= 4) {
        unsigned head, tail;
        std::memcpy(&head, text, 4);
        std::memcpy(&tail, text + n - 4, 4);
        const unsigned ampersands = 0x01010101u * static_cast<unsigned char>('&');
        head ^= ampersands;
        tail ^= ampersands;
        return ((((head - 0x01010101u) & ~head) | ((tail - 0x01010101u) & ~tail)) & 0x80808080u) != 0;
    }
    for (int i = 0; i < n; ++i) {
        if (text[i] == '&') return true;
    }
    return false;
}

// Sets the slot's value to an empty text placed at the start of its name.
void setEmptyValue(TagDisClass& slot)
{
    const SpecificLocation at = locationOfText(slot.name);
    slot.value.reset(1);
    slot.value.setLocation(&at, 0);
    slot.SetAttributeText(slot.value.getString(), 2);  // value holds it: only the decoded copy
}

// The decoded copy of a value without '&': the value's characters as they are. The value was
// cut up to any terminator among its characters, so its length is that of its text, and the
// copy is made by that length without measuring it again.
void copyPlainValue(TagDisClass& slot)
{
    slot.valueCopy.setPlainPiece(slot.value.getString(), slot.value.getStringLength());
}

using nest::OpenRequiredTags;

// The run keeps whether the list holds all its required start tags (requiredListState): it
// does while the list started over only for the first of them, all in one structure. A list
// that starts over later (its structure started again) lacks the earlier ones.
int noteRequiredOpenTag(ValidateArgsClass* run, const StructureStore* structure, int index)
{
    OpenRequiredTags& tags = nest::openRequiredTags(run);
    const bool first = run->requiredListState == 0;
    if (first) {
        run->requiredListState = 1;
        run->requiredListStructure = structure;
    } else if (run->requiredListStructure != structure) {
        run->requiredListState = 2;
    }
    if (!tags.isFor(structure, run->runSerial) || (!tags.indexes.empty() && tags.indexes.back() >= index)) {
        if (!first) run->requiredListState = 2;
        tags.restart(structure, run->runSerial);
    }
    try {
        tags.indexes.push_back(index);
    } catch (const std::bad_alloc&) {
        qor::memory::noteFailure();
        return 0;
    }
    return 1;
}

}  // namespace

TagWord::TagWord() : text(), quote(0), spacing(0), end(0), report(1) {}

SpecificLocation locationOfText(const StrStoreEx& text)
{
    if (text.hasValidLocations()) return text.getLocation(0, text.getStringLength() > 0 ? 1 : 0);
    ValidateArgsClass* run = getCurrentRun();
    return run ? run->tokenStart : SpecificLocation();
}

int readWord(TagWord& word, StrStoreEx& source)
{
    word.text.reset(1);
    word.quote = 0;
    word.spacing = 0;
    word.end = 0;
    int pos = source.getCursor();
    WordSpan span;
    const TagSource from{nullptr, &source};
    if (!scanWord(from, source.getString(), source.getStringLength(), &pos, span, word.report)) {
        word.end = 1;
        word.spacing = span.spacing;
        source.setCursor(pos);
        return -1;
    }
    if (span.first == 0 && span.last >= 0) {
        // A cut from the source's first character takes the source's cursor as well.
        const char* text = source.getString();
        word.text.assignRangeWithLoc(source, text, text + span.last);
    } else {
        takeWord(word.text, source, span);
    }
    word.quote = span.quote;
    word.spacing = span.spacing;
    source.setCursor(pos);
    return 0;
}

namespace {

// The quick-close test on the first `length` characters of a text: the index of the closing
// '/' (the text ends before it), or -1 when there is none. Emits what the quick close
// reports. With cut, the text is also cut before the '/'; otherwise it stays as it is.
int findQuickClose(StrStoreEx& text, int length, bool cut)
{
    ValidateArgsClass* run = getCurrentRun();
    if (!run || !run->testOption(OptionWordValidator, ValidatorBits::XMLCompatibility)) return -1;
    const char* chars = text.getString();
    int last = length - 1;
    while (last >= 0 && ascii::isSpace(chars[last])) --last;
    if (last < 0 || chars[last] != '/') return -1;

    const SpecificLocation slash = characterLocation(text, last);
    const bool joined = last > 0 && !ascii::isSpace(chars[last - 1]);
    if (cut) {
        text.getString()[last] = '\0';
        text.updateLength();
    }
    if (joined && run->testOption(OptionWordValidator, ValidatorBits::XMLNoSpaceWarning))
        emitNote(109, &slash, nullptr, nullptr);
    bool onlyBlanks = true;
    for (int i = 0; i < last && onlyBlanks; ++i) onlyBlanks = ascii::isSpace(chars[i]);
    if (onlyBlanks) {
        const StrStoreEx* token = run->token();
        const SpecificLocation at = token ? locationOfText(*token) : run->tokenStart;
        emitErrorMessage(88, &at, nullptr, nullptr, 0);
    }
    return last;
}

}  // namespace

int checkQuickClose(StrStoreEx& text)
{
    return findQuickClose(text, text.getStringLength(), true) >= 0 ? 1 : 0;
}

namespace {

// Adds the start tag of slot nameSlot to the structure (component kind 0) with the run's
// end-tag rule and the quick-close flag (value 4); records its index in the run; marks it
// left out of the end-of-document checks (value 5) when the run asks for that. 1, or 0 when
// the structure could not take it.
// startName: the name of slot 0 as checkTagNesting looked it up in the structure, or null.
[[gnu::always_inline]] inline int addStartTagComponentTo(ValidateArgsClass* run, StructureStore* structure,
                                                         int nameSlot,
                                                         StructureStore::StartName* startName = nullptr)
{
    if (!run || nameSlot < 0 || nameSlot >= TagSlotCount || !structure) return 0;
    const TagDisClass& slot = run->slots[nameSlot];
    const int index =
        startName ? structure->addStartTagNamed(slot.name, startName, run->endTagRule, slot.quickClose)
                  : structure->addComponentCopy(StructureStartTag, slot.name, 0, StructureValueEndTagRule,
                                                run->endTagRule, StructureValueQuickClose, slot.quickClose);
    if (index < 0) return 0;
    run->currentComponent = index;
    closed::startTagAdded(run, structure, index, run->endTagRule, slot.quickClose);
    if (run->notCheckedAtEnd) {
        if (structure->setComponentValue(index, StructureValueNotChecked, 1, 0, 0) < 0) return 0;
        run->notCheckedAtEnd = 0;
    }
    if (run->endTagRule == 0 && !noteRequiredOpenTag(run, structure, index)) return 0;
    return 1;
}

}  // namespace

const int* listedRequiredTags(const ValidateArgsClass* run, const StructureStore* structure, int* count)
{
    *count = 0;
    const OpenRequiredTags* tags =
        run ? run->caches.find<OpenRequiredTags>(RunCaches::OpenRequired) : nullptr;
    if (!tags || !structure || run->requiredListState != 1 || run->requiredListStructure != structure ||
        !tags->isFor(structure, run->runSerial))
        return nullptr;
    *count = static_cast<int>(tags->indexes.size());
    return tags->indexes.data();
}

int findLastUnclosedRequiredTag(StructureStore* structure, int after)
{
    ValidateArgsClass* run = getCurrentRun();
    if (!structure || !run) return -1;
    OpenRequiredTags& tags = nest::openRequiredTags(run);
    if (!tags.isFor(structure, run->runSerial)) return -1;
    // Only start tags whose end tag is required are listed, and neither their kind nor their
    // rule changes afterwards: whether they are closed yet is all there is to ask. The indexes
    // rise towards the top: once the top is not above `after`, no tag listed is, and the
    // answer is -1 whether they are closed or not.
    int count = -1;
    while (!tags.indexes.empty()) {
        const int top = tags.indexes.back();
        if (top <= after) return -1;
        if (count < 0) count = structure->getComponentCount(0);
        if (top < count && structure->getComponentValue(top, StructureValueClosed, 0) != 1) return top;
        tags.indexes.pop_back();
    }
    return -1;
}

namespace {

int linksIgnoreAll(CfgStore* db, int id)
{
    if (db->GetListCount(CfgTableTagNames, CfgById, id, 3) <= 0) return 0;
    const TagStore* entry = db->GetEntry(CfgTableTagNames, CfgById, id);
    const IntStore* attributes = entry ? entry->GetList(3) : nullptr;
    if (!attributes) return 0;
    for (int k = 0; k < attributes->getCount(); ++k) {
        if (db->GetKind(CfgTableAttributes, CfgById, attributes->getValue(k)) == CfgKindIgnoreAll) return 1;
    }
    return 0;
}

// Sets the run's anyAttributeAllowed when an attribute linked to one of the matched tag
// entries is the "(ignore all)" entry; 1. Called once the run's lists of the database are up
// to date (as they are right after checkTagNesting): whether an entry links "(ignore all)" is kept in its
// plan.
[[gnu::always_inline]] inline int scanRules(ValidateArgsClass* run)
{
    CfgStore* db = run->tagDatabase;
    // The plans are only read and written here, never added: taken once.
    ValidateArgsClass::PlacementPlan* const plans = run->placementPlans.data();
    const size_t planCount = run->placementPlans.size();
    // Most tags have one entry whose plan knows the answer already.
    {
        const int id = run->tagIds[0];
        if (id == -1) return 1;
        if (run->tagIds[1] == -1 && static_cast<unsigned>(id) < planCount) {
            const int links = plans[static_cast<size_t>(id)].ignoreAll;
            if (links >= 0) {
                if (links) run->anyAttributeAllowed = 1;
                return 1;
            }
        }
    }
    for (int i = 0; i < TagIdListSize; ++i) {
        const int id = run->tagIds[i];
        if (id == -1) break;
        ValidateArgsClass::PlacementPlan* plan =
            id >= 0 && static_cast<size_t>(id) < planCount ? &plans[static_cast<size_t>(id)] : nullptr;
        int links = plan ? plan->ignoreAll : -1;
        if (links < 0) {
            links = linksIgnoreAll(db, id);
            if (plan) plan->ignoreAll = static_cast<signed char>(links);
        }
        if (links) {
            run->anyAttributeAllowed = 1;
            return 1;
        }
    }
    return 1;
}

}  // namespace

namespace {

// Empties slot 0 for the tag, keeping the quick-close flag, and identifies the tag, adds it to
// the structure and looks at its attribute rules (mode 0). 1 when its attributes are to be
// read, 0 when parsing ends here (*result then holds parseTagText's result).
[[gnu::always_inline]] inline int startTag(ValidateArgsClass* run, int mode, int* result)
{
    run->anyAttributeAllowed = 0;
    if (mode == 0) {
        // The structure is the run's for the whole tag: it is asked for once.
        StructureStore* structure = run->getStructure();
        StructureStore::StartName* startName = nullptr;
        if (!run->tagDatabase || !structure || !checkTagNestingOfRun(run, structure, 0, &startName) ||
            !addStartTagComponentTo(run, structure, 0, startName) || !scanRules(run)) {
            *result = 0;
            return 0;
        }
        if (run->anyAttributeAllowed) {
            *result = 1;
            return 0;
        }
    }
    return 1;
}

// The first word of a tag, in slot 0 as its name: a quoted name is reported (55); a lone '='
// ends the tag with no slots (77). 1 when the tag goes on.
int acceptNameWord(ValidateArgsClass* run, TagDisClass& tag, int quote, int report)
{
    if (quote && report) {
        const SpecificLocation at = locationOfText(tag.name);
        emitErrorMessage(55, &at, tag.name.getString(), nullptr, 0);
    }
    if (tag.name.getStringLength() == 1 && tag.name.getChar(0) == '=') {
        run->slotCount = 0;
        if (report) {
            const SpecificLocation at = locationOfText(tag.name);
            emitErrorMessage(77, &at, tag.name.getString(), nullptr, 0);
        }
        return 0;
    }
    return 1;
}

// Tags whose token has no places: the words are read from a copy, as readWord reads them.
int parseUnlocatedTag(ValidateArgsClass* run, int mode, int report)
{
    const StrStoreEx* token = run->token();
    if (!token) return 0;
    StrStoreEx work;
    work.setString(token->getString(), 1);
    work.setCursor(0);

    TagDisClass& tag = run->slots[0];
    // A tag without a quick close must not keep the flag of an earlier one.
    const int quickClose = checkQuickClose(work);
    tag.Reset();
    tag.quickClose = quickClose;

    TagWord word;
    word.report = report;
    if (readWord(word, work) < 0) return 1;
    run->slotCount = 1;
    tag.quote = word.quote;
    tag.name = word.text;
    if (!acceptNameWord(run, tag, word.quote, report)) return 1;

    int result = 1;
    if (!startTag(run, mode, &result)) return result;

    if (readWord(word, work) < 0) return 1;
    for (;;) {
        if (run->slotCount > LastAttributeSlot) {
            if (report) emitErrorMessage(64, nullptr, nullptr, nullptr, TagSlotCount);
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
            !run->testOption(OptionWordValidator, ValidatorBits::AllowSpacesAroundEqual)) {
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
        if (readWord(word, work) < 0) return 1;
    }
}

// takeTagWord for the texts the short way leaves (a target with extras, an empty word).
// (The word is given by value, so that the caller's copy may stay in registers.)
[[gnu::noinline]] void takeTokenWordSlow(StrStoreEx& target, const TagSource& source, WordSpan word)
{
    const StrStoreEx* placed = source.placed();
    if (!placed) {
        target.clear();  // the token could not be made (memory): the run ends with its failure
        return;
    }
    takeWord(target, *placed, word);
    if (word.first == 0 && word.last >= 0 && target.getCursor() != 0) target.setCursor(0);
}

// Cuts a word of a start tag straight into its place, from the token or from the view of its
// line that stands in for it (start: the view's first place, null for the token). The token
// is read from its start, not from its cursor, so a cut from the first character gets a
// cursor at 0 as well. For a token whose records are known to be valid: parseTagText asks
// once, before the first word, and nothing it calls changes the token. A view's characters
// follow its first one on one line, as the token's would: a cut gets the place it would
// get from the token.
[[gnu::always_inline]] inline void takeTagWord(StrStoreEx& target, const TagSource& source, const char* text,
                                               const SpecificLocation* start, const WordSpan& word)
{
    if (word.last >= word.first) {
        if (start) {
            const int n = word.last - word.first + 1;
            if (word.quote == 0 && word.plain ? target.cutPlainFromLineWithLoc(text, word.first, n, *start)
                                              : target.cutFromLineWithLoc(text, word.first, n, *start))
                return;
        } else if (target.cutFromPlacedWithLoc(*source.text, word.first, word.last)) {
            return;
        }
    }
    takeTokenWordSlow(target, source, word);
}

// The reports of the attribute loop, kept out of its way: a valid page needs none of them.
[[gnu::cold, gnu::noinline]] void reportStrayEqualSign(const TagSource& source, int index,
                                                       const TagDisClass& tag)
{
    const SpecificLocation at = equalSignPlaceIn(source.placed(), index);
    emitErrorMessage(77, &at, tag.name.getString(), nullptr, 0);
}

[[gnu::cold, gnu::noinline]] void reportQuotedName(const TagDisClass& slot)
{
    const SpecificLocation at = locationOfText(slot.name);
    emitErrorMessage(59, &at, slot.name.getString(), nullptr, 0);
}

[[gnu::cold, gnu::noinline]] void noteSpacedEqualSign(ValidateArgsClass* run, const TagSource& source,
                                                      int index)
{
    if (run->testOption(OptionWordValidator, ValidatorBits::AllowSpacesAroundEqual)) return;
    const SpecificLocation at = equalSignPlaceIn(source.placed(), index);
    emitNote(61, &at, nullptr, nullptr);
}

[[gnu::cold, gnu::noinline]] void reportMissingValue(const TagDisClass& slot)
{
    const SpecificLocation at = locationOfText(slot.name);
    emitErrorMessage(60, &at, slot.name.getString(), nullptr, 0);
}

// findQuickClose on the token, for a tag whose text may end in one: for a view, the token is
// made first, as the quick close's messages are placed in it.
[[gnu::noinline]] int findQuickCloseOf(ValidateArgsClass* run, int length)
{
    StrStoreEx* token = run->token();
    if (!token) return -1;
    return findQuickClose(*token, length, false);
}

}  // namespace

int parseTagText(int mode, int flags)
{
    ValidateArgsClass* run = getCurrentRun();
    if (!run) return 0;
    const int report = (flags & 1) ? 1 : 0;
    run->slotCount = 0;
    // The words are read straight from the token, which stays as it is (a quick close only
    // shortens the part read), or from the view of the line that stands in for it, and each
    // is cut into the slot it belongs to.
    const SpecificLocation* start = nullptr;
    const char* text;
    int length;
    if (run->tokenPending) {
        start = &run->tokenStart;
        text = run->pendingTagText;
        length = run->pendingTagLength;
    } else {
        const StrStoreEx* token = run->token();
        if (!token->hasValidLocations()) return parseUnlocatedTag(run, mode, report);
        text = token->getString();
        length = token->getStringLength();
    }
    const TagSource source{run, start ? nullptr : run->token()};

    // Many tags are a name alone: no white space, '=' or quotation mark, and no '/' at the
    // end that a quick close could take. Such a text is its one word, with nothing to report.
    // The name's end found here is kept: a name followed by white space is not read again.
    int nameEnd = 0;
    {
        const char* chars = text;
        int end = 0;
        while (end < length && !isWordSpecial(chars[end])) ++end;
        nameEnd = end;
        if (end == length && length > 0 && chars[length - 1] != '/') {
            TagDisClass& tag = run->slots[0];
            tag.Reset();
            tag.quickClose = 0;
            run->slotCount = 1;
            tag.quote = 0;
            WordSpan word;
            word.first = 0;
            word.last = length - 1;
            // None of its characters stops a word: none is a terminator.
            word.plain = 1;
            takeTagWord(tag.name, source, text, start, word);
            int result = 1;
            return startTag(run, mode, &result) ? 1 : result;
        }
    }
    // Only a text whose last character is '/' or white space may end in a quick close.
    const char lastChar = length > 0 ? text[length - 1] : '\0';
    const int slash = (lastChar == '/' || ascii::isSpace(lastChar)) ? findQuickCloseOf(run, length) : -1;
    if (slash >= 0) {
        // Where a cut copy would end: at the '/', or at a NUL before it.
        length = static_cast<int>(strnlen(text, static_cast<size_t>(slash)));
    }

    TagDisClass& tag = run->slots[0];
    // A tag without a quick close must not keep the flag of an earlier one.
    tag.Reset();
    tag.quickClose = slash >= 0 ? 1 : 0;

    int pos = 0;
    WordSpan word;
    if (nameEnd > 0 && nameEnd < length && ascii::isSpace(text[nameEnd])) {
        // An unquoted name up to white space, as the scanner would read it.
        word.first = 0;
        word.last = nameEnd - 1;
        word.quote = 0;
        word.spacing = 1;
        word.plain = 1;
        pos = nameEnd;
    } else if (!scanWord(source, text, length, &pos, word, report)) {
        return 1;
    }
    run->slotCount = 1;
    tag.quote = word.quote;
    takeTagWord(tag.name, source, text, start, word);
    // An unquoted name other than "=" has nothing to report.
    if ((word.quote || word.isEqualSign(text)) && !acceptNameWord(run, tag, word.quote, report)) return 1;

    int result = 1;
    if (!startTag(run, mode, &result)) return result;
    // The checks above leave the token alone (its records stay valid, which the cuts below
    // rely on), and the view's line as well.

    if (!scanWord(source, text, length, &pos, word, report)) return 1;
    // Nothing the loop calls changes the count of slots: it is kept here as well.
    int count = run->slotCount;
    for (;;) {
        if (count > LastAttributeSlot) {
            if (report) emitErrorMessage(64, nullptr, nullptr, nullptr, TagSlotCount);
            return 1;
        }
        TagDisClass& slot = run->slots[count];
        slot.Reset();
        slot.quote = 0;
        if (word.isEqualSign(text)) {
            if (report) reportStrayEqualSign(source, word.first, tag);
            return 1;
        }
        takeTagWord(slot.name, source, text, start, word);
        if (word.quote && report) reportQuotedName(slot);

        // Most attributes are written name="value" followed by white space or the end: the
        // '=' and the quoted value are read here as the scanner would read them, with
        // nothing to report.
        if (!takeQuotedValueAt(text, length, &pos, word)) {
            if (!scanWord(source, text, length, &pos, word, report)) {
                slot.valueMessage = 89;
                setEmptyValue(slot);
                run->slotCount = ++count;
                return 1;
            }
            if (!word.isEqualSign(text)) {
                // The word after the name is the next attribute's name.
                slot.valueMessage = 89;
                setEmptyValue(slot);
                run->slotCount = ++count;
                continue;
            }

            if (word.spacing && report) noteSpacedEqualSign(run, source, word.first);
            if (!scanWord(source, text, length, &pos, word, report)) {
                if (report) reportMissingValue(slot);
                setEmptyValue(slot);
                slot.valueChecked = 1;
                run->slotCount = ++count;
                return 1;
            }
            if (word.isEqualSign(text)) {
                if (report) reportStrayEqualSign(source, word.first, tag);
                return 1;
            }
        }
        takeTagWord(slot.value, source, text, start, word);
        // value holds it: only the decoded copy is made, which for a value without '&' is a
        // plain copy (the slot's count of bad entities stays the 0 its reset gave).
        if (holdsAmpersand(slot.value.getString(), slot.value.getStringLength()))
            slot.SetAttributeText(slot.value.getString(), 2);
        else
            copyPlainValue(slot);
        slot.quote = word.quote;
        slot.hasValue = 1;
        run->slotCount = ++count;
        if (!scanWord(source, text, length, &pos, word, report)) return 1;
    }
}
