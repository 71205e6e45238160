// The checks of one start tag: its attributes matched against the attributes its database
// entries allow, their values, the required and recommended attributes, letter case,
// entities in values, missing values and repeated attributes.

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "engine/attrvaluechecks.h"
#include "engine/cfgstore.h"
#include "engine/checks.h"
#include "engine/configoptions.h"
#include "engine/messagecatalog.h"
#include "engine/tagidentify.h"
#include "engine/tagparse.h"
#include "engine/validateargs.h"
#include "foundation/allocation.h"
#include "foundation/asciichars.h"
#include "foundation/intstore.h"
#include "foundation/strstore.h"

namespace {

// ascii::beginsNoCase(text, "jsp:") for every start tag, without a library call.
inline bool beginsWithJsp(const char* text)
{
    return text && (text[0] | 0x20) == 'j' && (text[1] | 0x20) == 's' && (text[2] | 0x20) == 'p' &&
           text[3] == ':';
}

// Every server-side word begins with one of these letters.
inline bool mayBeginServerWord(char first)
{
    return first == 'A' || first == 'P' || first == 'M' || first == 'C';
}

// 1 when the text begins with one of the words (letter case must match); lengths holds the
// words' lengths.
int beginsWithAnyOf(const char* text, const char* const* words, const int* lengths, int count)
{
    for (int i = 0; i < count; ++i) {
        if (text[0] == words[i][0] && std::strncmp(text, words[i], static_cast<size_t>(lengths[i])) == 0)
            return 1;
    }
    return 0;
}

// Fills the "%s" of a built-in text with the arguments in order; a '%' in an argument is
// copied as it is. The text gets its room at once, with more bytes for what the caller
// appends.
StrStore fillText(const char* format, const char* first, const char* second, size_t more = 0)
{
    const char* arguments[2] = {first ? first : "", second ? second : ""};
    const size_t room = std::strlen(format) + std::strlen(arguments[0]) + std::strlen(arguments[1]) + more + 1;
    StrStore text(0, room < static_cast<size_t>(INT_MAX) ? static_cast<int>(room) : 1);
    int next = 0;
    // The runs between the "%s" marks go in whole.
    for (const char* p = format;;) {
        const char* mark = std::strstr(p, "%s");
        text.addString(p, mark ? static_cast<int>(mark - p) : -1);
        if (!mark) break;
        text << (next < 2 ? arguments[next] : "");
        ++next;
        p = mark + 2;
    }
    return text;
}

// The place of a slot's value; a slot without a located value is placed at its name.
SpecificLocation valueLocation(const TagDisClass& slot)
{
    if (slot.value.hasValidLocations()) return locationOfText(slot.value);
    return locationOfText(slot.name);
}

// Appends a slot for an attribute the tag lacks: known and checked, so that it is reported
// neither as unknown nor as repeated.
void appendMissingSlot(ValidateArgsClass* run, const char* name)
{
    if (run->slotCount >= TagSlotCount) return;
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

// The kind of a category of the run's database, kept in the run from its first use.
int categoryKind(ValidateArgsClass* run, CfgStore* db, int category)
{
    std::vector<int>& kinds = run->categoryKinds;
    if (static_cast<size_t>(category) >= kinds.size()) kinds.resize(static_cast<size_t>(category) + 1, -2);
    int& kind = kinds[static_cast<size_t>(category)];
    if (kind == -2) kind = db->GetKind(CfgTableCategories, CfgById, category);
    return kind;
}

// isEntryActive for an attribute entry, with the category's kind kept in the run: a category
// of every document is active at once, an undefined one still goes through isEntryActive for
// its note, any other is active when the database has it among its active categories.
int isAttributeActive(ValidateArgsClass* run, int category, const char* name)
{
    CfgStore* db = run->tagDatabase;
    if (run != getCurrentRun() || !db || category < 0) return isEntryActive(category, name, 0);
    const int kind = categoryKind(run, db, category);
    if (kind == CfgKindCategoryAll) return 1;
    if (kind == CfgKindCategoryUndefined) return isEntryActive(category, name, 0);
    return db->IsCategoryActive(category) ? 1 : 0;
}

// What the attribute matching needs of one attribute entry a tag entry allows, taken from the
// database once per run: a start tag of a page looks at every attribute its entries allow
// (dozens for most tags), and the entries themselves are large and scattered.
struct AttributeRef {
    const char* name;
    int nameLength;
    int id;
    int category;
    int firstLower;                    // the name's first character, lower case
    signed char activity;              // 1 always active, 0 ask isAttributeActive (undefined category:
                                       // its note), 2 active when the database has the category active
    signed char required;              // property 0 is 3
    signed char recommended;           // property 1 is 1
    signed char showWhenUsed;          // property 2 is 1: the display-when-used text may be shown
    signed char showWhenNotValidated;  // property 3 is 1
};

// Fills ref from an attribute entry.
void makeAttributeRef(ValidateArgsClass* run, CfgStore* db, const TagStore* attribute, int id,
                      AttributeRef& ref)
{
    ref.name = attribute->name.getString();
    ref.nameLength = attribute->name.getStringLength();
    ref.id = id;
    ref.category = attribute->category;
    ref.firstLower = ascii::lowerByte(ref.name[0]);
    if (ref.category < 0) {
        ref.activity = 0;
    } else {
        const int kind = categoryKind(run, db, ref.category);
        ref.activity = kind == CfgKindCategoryAll ? 1 : kind == CfgKindCategoryUndefined ? 0 : 2;
    }
    ref.required = attribute->PeekProperty(0) == 3;
    ref.recommended = attribute->PeekProperty(1) == 1;
    ref.showWhenUsed = attribute->PeekProperty(2) == 1;
    ref.showWhenNotValidated = attribute->PeekProperty(3) == 1;
}

// The attributes of one tag entry, in database order, and the orders the matching walks
// them in: an attribute that no slot names only matters when it has something to say
// whatever the slots are (a note for its undefined category, or it is required, or it is
// recommended and missing attributes are shown).
struct TagAttributes {
    AttributeRef* refs = nullptr;
    int count = 0;
    int* always = nullptr;  // undefined category or required, ascending
    int alwaysCount = 0;
    int* alwaysShowing = nullptr;  // the same with the recommended ones, ascending
    int alwaysShowingCount = 0;
    // Per attribute: whether it is in always (1) and in alwaysShowing (2).
    unsigned char* speaks = nullptr;
    // The attributes by the first letter of their names: the positions ordered by letter,
    // then ascending; the distinct letters ascending, and where each letter's run begins
    // (letterCount + 1 of them).
    int* byLetter = nullptr;
    int* letters = nullptr;
    int* letterStart = nullptr;
    int letterCount = 0;
    // The run of each letter 0-255 (-1 none), so that a slot's letter finds it at once.
    short runOfLetter[256];
    // The pairs of attributes and slots (namedPairs) of the two sets of slot names met last
    // with the entry: the tags of a page repeat the same names, which then find their pairs
    // at once.
    struct PairMemo {
        static constexpr int MaxSlots = 16;
        static constexpr int MaxPairs = 16;
        static constexpr int MaxBytes = 128;
        int slotCount = -1;  // -1: none kept
        int pairCount = 0;
        bool namesDiffer = false;  // no two of the names are equal ignoring case

        unsigned char lengths[MaxSlots];  // of the names of slots 1..slotCount-1
        int pairs[MaxPairs];
        char names[MaxBytes];  // those names one after the other
    };
    mutable PairMemo memos[2];
    mutable int replaceNext = 0;  // the memo a new set of names takes: the one used less lately

    ~TagAttributes()
    {
        delete[] refs;
        delete[] always;
        delete[] alwaysShowing;
        delete[] speaks;
        delete[] byLetter;
        delete[] letters;
        delete[] letterStart;
    }
};

// The attribute lists of the tag entries by id, for one run and one state of its database
// (tagDatabaseRunGeneration) with the attribute count it had.
struct AttributeCache {
    unsigned generation = 0;
    int attributeCount = -1;
    TagAttributes** byTag = nullptr;  // by tag id; null: not taken yet
    int size = 0;

    void clear()
    {
        for (int i = 0; i < size; ++i) delete byTag[i];
        delete[] byTag;
        byTag = nullptr;
        size = 0;
    }
    ~AttributeCache() { clear(); }
};

AttributeCache& attributeCache(ValidateArgsClass* run)
{
    return run->caches.get<AttributeCache>(RunCaches::TagAttributes);
}

// Takes the attributes of a tag entry from the database; null when memory ran out.
TagAttributes* makeTagAttributes(ValidateArgsClass* run, CfgStore* db, int tagId)
{
    TagAttributes* list = qor::memory::create<TagAttributes>();
    if (!list) return nullptr;
    for (short& letterRun : list->runOfLetter) letterRun = -1;
    // Counting the list also expands the entry's attribute groups when needed.
    const TagStore* tagEntry = db->GetListCount(CfgTableTagNames, CfgById, tagId, 3) > 0
                                   ? db->GetEntry(CfgTableTagNames, CfgById, tagId)
                                   : nullptr;
    const IntStore* attributes = tagEntry ? tagEntry->GetList(3) : nullptr;
    const int entries = attributes ? attributes->getCount() : 0;
    if (entries <= 0) return list;
    list->refs = qor::memory::createArray<AttributeRef>(entries);
    list->always = qor::memory::createArray<int>(entries);
    list->alwaysShowing = qor::memory::createArray<int>(entries);
    list->speaks = qor::memory::createArray<unsigned char>(entries);
    list->byLetter = qor::memory::createArray<int>(entries);
    list->letters = qor::memory::createArray<int>(entries);
    list->letterStart = qor::memory::createArray<int>(entries + 1);
    if (!list->refs || !list->always || !list->alwaysShowing || !list->speaks || !list->byLetter ||
        !list->letters || !list->letterStart) {
        delete list;
        return nullptr;
    }
    for (int n = 0; n < entries; ++n) {
        const int attributeId = attributes->getValue(n);
        const TagStore* attribute = db->GetEntry(CfgTableAttributes, CfgById, attributeId);
        if (!attribute) continue;
        const int index = list->count++;
        AttributeRef& ref = list->refs[index];
        makeAttributeRef(run, db, attribute, attributeId, ref);
        list->speaks[index] = 0;
        if (ref.activity == 0 || ref.required) {
            list->always[list->alwaysCount++] = index;
            list->speaks[index] |= 1;
        }
        if (ref.activity == 0 || ref.required || ref.recommended) {
            list->alwaysShowing[list->alwaysShowingCount++] = index;
            list->speaks[index] |= 2;
        }
        // Into its letter's run, after the attributes before it.
        int at = index;
        while (at > 0 && list->refs[list->byLetter[at - 1]].firstLower > ref.firstLower) {
            list->byLetter[at] = list->byLetter[at - 1];
            --at;
        }
        list->byLetter[at] = index;
    }
    for (int i = 0; i < list->count; ++i) {
        const int letter = list->refs[list->byLetter[i]].firstLower;
        if (list->letterCount == 0 || list->letters[list->letterCount - 1] != letter) {
            list->letters[list->letterCount] = letter;
            list->letterStart[list->letterCount] = i;
            if (letter >= 0 && letter < 256)
                list->runOfLetter[letter] = static_cast<short>(list->letterCount);
            ++list->letterCount;
        }
    }
    list->letterStart[list->letterCount] = list->count;
    return list;
}

// The cache, emptied when it belongs to another run or database.
AttributeCache& attributeCacheFor(ValidateArgsClass* run, CfgStore* db)
{
    AttributeCache& cache = attributeCache(run);
    // The tag was identified just before: the number is up to date.
    const unsigned generation = lastTagDatabaseRunGeneration(run);
    const int attributeCount = db->GetCount(CfgTableAttributes);
    if (cache.generation != generation || cache.attributeCount != attributeCount) {
        cache.clear();
        cache.generation = generation;
        cache.attributeCount = attributeCount;
    }
    return cache;
}

// The attributes of a tag entry for this run (cache from attributeCacheFor); null when memory
// ran out (the caller then reads the database directly).
const TagAttributes* tagAttributes(AttributeCache& cache, ValidateArgsClass* run, CfgStore* db, int tagId)
{
    if (tagId < 0) return nullptr;
    if (tagId >= cache.size) {
        const int tagCount = db->GetCount(CfgTableTagNames);
        const int size = tagId + 1 > tagCount ? tagId + 1 : tagCount;
        TagAttributes** grown = qor::memory::createArray<TagAttributes*>(size);
        if (!grown) return nullptr;
        for (int i = 0; i < size; ++i) grown[i] = i < cache.size ? cache.byTag[i] : nullptr;
        delete[] cache.byTag;
        cache.byTag = grown;
        cache.size = size;
    }
    if (!cache.byTag[tagId]) cache.byTag[tagId] = makeTagAttributes(run, db, tagId);
    return cache.byTag[tagId];
}

// The value entries each slot of the tag was judged against whose ids are not in its
// valueIds yet (only a report of an invalid value reads them).
struct PendingValues {
    PendingValueIds of[TagSlotCount];
};
inline PendingValueIds* pendingValueIds(ValidateArgsClass* run)
{
    return run->caches.get<PendingValues>(RunCaches::PendingValues).of;
}

// The first letters of the slots' names, as std::tolower gives them, as a set: an attribute
// whose first letter is not in it matches no slot.
struct FirstLetters {
    uint64_t bits[4] = {0, 0, 0, 0};
    void add(int c) { bits[(c >> 6) & 3] |= uint64_t{1} << (c & 63); }
    bool has(int c) const { return c >= 0 && (bits[(c >> 6) & 3] >> (c & 63)) & 1; }
};

// The matching of the tag's slots with one attribute the tag allows.
class AttributeMatcher {
public:
    AttributeMatcher(ValidateArgsClass* run, IntStore& used, IntStore& notValidated)
        : run(run),
          pending(pendingValueIds(run)),
          db(run->tagDatabase),
          tagName(run->slots[0].name.getString()),
          showMissing(run->testOption(OptionWordOutput, OutputBits::ShowMissingAttWarnings)),
          used(used),
          notValidated(notValidated)
    {
        for (int k = 1; k < run->slotCount; ++k) noteSlot(k);
    }

    int showsMissing() const { return showMissing; }
    int slotCount() const { return run->slotCount; }
    // The first character of slot k's name in lower case, noted when first asked for: a tag
    // whose names' pairs are kept never asks.
    int slotFirstLetter(int k) const
    {
        if (k >= lettersNoted) noteLetters();
        return slotFirst[k];
    }

    [[gnu::always_inline]] inline void match(const AttributeRef& ref)
    {
        // -1 until needed: only an undefined category has anything to say at once.
        int active = ref.activity == 0 ? isAttributeActive(run, ref.category, ref.name) : -1;
        int present = 0;
        for (int k = 1; k < run->slotCount; ++k) {
            if (slotFirstLetter(k) != ref.firstLower) continue;
            if (!names(ref, k)) continue;
            present = 1;
            visitSlot(ref, k, active);
        }
        if (!present) reportMissing(ref, active);
    }
    // match for the slots already known to name the attribute (pairs: position * 64 + slot,
    // those of this attribute, slots ascending).
    [[gnu::always_inline]] inline void matchNamed(const AttributeRef& ref, const int* pairs, int count)
    {
        int active = ref.activity == 0 ? isAttributeActive(run, ref.category, ref.name) : -1;
        for (int n = 0; n < count; ++n) visitSlot(ref, pairs[n] & 63, active);
        if (count == 0) reportMissing(ref, active);
    }
    // Whether the name of a slot, of the length given, names the attribute (its first letter
    // already agrees).
    [[gnu::always_inline]] static inline bool namedBy(const AttributeRef& ref, const char* slotName,
                                                      int slotLength)
    {
        return slotLength == ref.nameLength && (equalShortBytes(slotName, ref.name, ref.nameLength) ||
                                                ascii::equalsNoCase(slotName, ref.name));
    }
    const TagDisClass& slotAt(int k) const { return run->slots[k]; }
    // Whether slot k names the attribute (its first letter already agrees).
    [[gnu::always_inline]] inline bool names(const AttributeRef& ref, int k) const
    {
        const TagDisClass& slot = run->slots[k];
        if (slot.name.getStringLength() != ref.nameLength) return false;
        // Most pages write names as the database does: the same bytes are equal in any
        // letter case.
        const char* slotName = slot.name.getString();
        return equalShortBytes(slotName, ref.name, ref.nameLength) || ascii::equalsNoCase(slotName, ref.name);
    }

private:
    int isActive(const AttributeRef& ref, int& active)
    {
        if (active < 0) active = ref.activity == 1 ? 1 : db->IsCategoryActive(ref.category) ? 1 : 0;
        return active;
    }
    [[gnu::always_inline]] inline void visitSlot(const AttributeRef& ref, int k, int& active)
    {
        TagDisClass& slot = run->slots[k];
        if (isActive(ref, active) && !slot.insertedForRequired && ref.showWhenUsed)
            used.addValue(ref.id, nullptr);
        if (slot.known && slot.valueChecked) return;
        if (!active) {
            if (!slot.known) slot.attributeMessage = 81;
            return;
        }
        slot.known = 1;
        checkAttributeValueOfTag(run, k, ref.id, pending[k]);
        if (!slot.valueChecked && ref.showWhenNotValidated) notValidated.addValue(ref.id, nullptr);
    }
    void reportMissing(const AttributeRef& ref, int& active)
    {
        const bool wanted = ref.required || (showMissing && ref.recommended);
        if (!wanted || !isActive(ref, active)) return;
        const int appended = run->slotCount;
        appendMissingSlot(run, ref.name);
        if (run->slotCount > appended) noteSlot(appended);
        const SpecificLocation at = locationOfText(run->slots[0].name);
        if (ref.required)
            emitErrorMessage(79, &at, tagName, ref.name, 0);
        else
            emitNote(107, &at, tagName, ref.name);
    }

    void noteSlot(int k) { pending[k].count = 0; }
    // The first letters of the slots not noted yet.
    void noteLetters() const
    {
        for (int k = lettersNoted; k < run->slotCount; ++k) {
            const char* name = run->slots[k].name.getString();
            slotFirst[k] = ascii::lowerByte(name[0]);
        }
        if (run->slotCount > lettersNoted) lettersNoted = run->slotCount;
    }

    ValidateArgsClass* run;
    PendingValueIds* pending;  // the run's, by slot
    CfgStore* db;
    const char* tagName;
    int showMissing;
    IntStore& used;
    IntStore& notValidated;
    mutable int slotFirst[TagSlotCount];  // each slot name's first character, lower case
    mutable int lettersNoted = 1;         // slots 1..lettersNoted-1 have theirs noted
};

// Puts value into the ascending values[0..count-1] (which has room for one more); the new
// count. The lists are a tag's few attributes, so a shift beats a search.
inline int insertAscending(int* values, int count, int value)
{
    int at = count;
    while (at > 0 && values[at - 1] > value) {
        values[at] = values[at - 1];
        --at;
    }
    values[at] = value;
    return count + 1;
}

// The positions of the attributes of a tag entry that the matching must look at, ascending:
// those that speak whatever the slots are, and those whose first letter a slot name has. The
// others name no slot and have nothing to say. Into picked (room for list.count); their number.
int pickAttributes(const TagAttributes& list, const AttributeMatcher& matcher, int* picked)
{
    const int showMissing = matcher.showsMissing();
    const int* always = showMissing ? list.alwaysShowing : list.always;
    int count = showMissing ? list.alwaysShowingCount : list.alwaysCount;
    for (int i = 0; i < count; ++i) picked[i] = always[i];
    const unsigned char speaks = showMissing ? 2 : 1;
    FirstLetters done;
    for (int k = 1; k < matcher.slotCount(); ++k) {
        const int letter = matcher.slotFirstLetter(k);
        if (done.has(letter)) continue;
        done.add(letter);
        int run = 0;
        if (letter >= 0 && letter < 256) {
            run = list.runOfLetter[letter];
            if (run < 0) continue;
        } else {
            while (run < list.letterCount && list.letters[run] < letter) ++run;
            if (run == list.letterCount || list.letters[run] != letter) continue;
        }
        for (int i = list.letterStart[run]; i < list.letterStart[run + 1]; ++i) {
            const int index = list.byLetter[i];
            if (list.speaks[index] & speaks) continue;  // picked already
            count = insertAscending(picked, count, index);
        }
    }
    return count;
}

static_assert(TagSlotCount <= 64, "a slot number must fit in the low six bits of a pair");
// The pairs of an attribute of the list and a slot that names it, as position * 64 + slot,
// ascending; their number, or -1 when more than room.
int namedPairs(const TagAttributes& list, const AttributeMatcher& matcher, int slotCount, int* pairs,
               int room)
{
    int count = 0;
    for (int k = 1; k < slotCount; ++k) {
        const int letter = matcher.slotFirstLetter(k);
        if (letter < 0 || letter >= 256) return -1;
        const int run = list.runOfLetter[letter];
        if (run < 0) continue;
        // The slot's name is read once for the attributes of its letter.
        const TagDisClass& slot = matcher.slotAt(k);
        const char* slotName = slot.name.getString();
        const int slotLength = slot.name.getStringLength();
        const int end = list.letterStart[run + 1];
        for (int i = list.letterStart[run]; i < end; ++i) {
            const int index = list.byLetter[i];
            if (!AttributeMatcher::namedBy(list.refs[index], slotName, slotLength)) continue;
            if (count == room) return -1;
            count = insertAscending(pairs, count, index * 64 + k);
        }
    }
    return count;
}
// Whether no two of the names of slots 1..slotCount-1 (the empty ones aside) are equal ignoring
// case, as the check of repeated attributes compares them.
bool slotNamesDiffer(const AttributeMatcher& matcher, int slotCount)
{
    for (int k = 1; k < slotCount - 1; ++k) {
        const StrStoreEx& name = matcher.slotAt(k).name;
        const int length = name.getStringLength();
        if (length == 0) continue;
        for (int j = k + 1; j < slotCount; ++j) {
            const StrStoreEx& other = matcher.slotAt(j).name;
            if (other.getStringLength() == length && other.isEqualNoCase(name.getString())) return false;
        }
    }
    return true;
}

// Whether the memo holds the names of slots 1..slotCount-1 (the same bytes).
inline bool memoHoldsNames(const TagAttributes::PairMemo& memo, const AttributeMatcher& matcher,
                           int slotCount)
{
    if (memo.slotCount != slotCount) return false;
    const char* kept = memo.names;
    for (int k = 1; k < slotCount; ++k) {
        const StrStoreEx& name = matcher.slotAt(k).name;
        const int length = name.getStringLength();
        if (length != memo.lengths[k] ||
            !equalShortBytes(name.getString(), kept, static_cast<size_t>(length)))
            return false;
        kept += length;
    }
    return true;
}

// namedPairs through the entry's memos: the pairs kept for the same slot names, else those
// namedPairs gives, which are kept when they fit. *namesDiffer: whether the slot names are
// known to differ (slotNamesDiffer), else false.
int memoNamedPairs(const TagAttributes& list, const AttributeMatcher& matcher, int slotCount, int* pairs,
                   int room, bool* namesDiffer)
{
    *namesDiffer = false;
    for (int way = 0; way < 2; ++way) {
        const TagAttributes::PairMemo& memo = list.memos[way];
        if (memo.pairCount <= room && memoHoldsNames(memo, matcher, slotCount)) {
            for (int n = 0; n < memo.pairCount; ++n) pairs[n] = memo.pairs[n];
            *namesDiffer = memo.namesDiffer;
            list.replaceNext = 1 - way;
            return memo.pairCount;
        }
    }
    const int count = namedPairs(list, matcher, slotCount, pairs, room);
    TagAttributes::PairMemo& memo = list.memos[list.replaceNext];
    memo.slotCount = -1;
    if (count < 0 || count > TagAttributes::PairMemo::MaxPairs ||
        slotCount > TagAttributes::PairMemo::MaxSlots)
        return count;
    int bytes = 0;
    for (int k = 1; k < slotCount; ++k) {
        const StrStoreEx& name = matcher.slotAt(k).name;
        const int length = name.getStringLength();
        if (length > 255 || bytes + length > TagAttributes::PairMemo::MaxBytes) return count;
        memo.lengths[k] = static_cast<unsigned char>(length);
        std::memcpy(memo.names + bytes, name.getString(), static_cast<size_t>(length));
        bytes += length;
    }
    for (int n = 0; n < count; ++n) memo.pairs[n] = pairs[n];
    memo.pairCount = count;
    memo.namesDiffer = slotNamesDiffer(matcher, slotCount);
    memo.slotCount = slotCount;
    list.replaceNext = 1 - list.replaceNext;
    *namesDiffer = memo.namesDiffer;
    return count;
}

// Whether every tag entry in tagIds has its attribute list kept already, and none of them
// has an attribute that speaks without a slot naming it (the only ones a tag of its name
// alone meets).
[[gnu::always_inline]] inline bool nameAloneMeetsNothing(ValidateArgsClass* run, const AttributeCache& cache)
{
    const bool showMissing = run->testOption(OptionWordOutput, OutputBits::ShowMissingAttWarnings);
    // Nothing here changes the cache: its table is read once. The attributes that speak alone
    // are a part of the list, so an empty list has none.
    TagAttributes* const* const byTag = cache.byTag;
    const unsigned size = static_cast<unsigned>(cache.size);
    for (int i = 0; i < TagIdListSize; ++i) {
        const int tagId = run->tagIds[i];
        if (tagId == -1) break;
        // A negative id is out of range as well.
        if (static_cast<unsigned>(tagId) >= size || !byTag[tagId]) return false;
        const TagAttributes& list = *byTag[tagId];
        if ((showMissing ? list.alwaysShowingCount : list.alwaysCount) != 0) return false;
    }
    return true;
}

// Matches the attributes of the tag entries in tagIds with the slots, checks the values of
// the matched ones, and adds the required (and recommended) attributes that are missing, in
// database order. used and notValidated receive the attributes whose display-when-used and
// display-when-not-validated texts are candidates to be shown. *namesDiffer: whether the names
// of the slots as they were before the matching are known to differ (slotNamesDiffer), else
// false.
void matchAttributes(ValidateArgsClass* run, IntStore& used, IntStore& notValidated, bool* namesDiffer)
{
    *namesDiffer = false;
    CfgStore* db = run->tagDatabase;
    if (!db || run->tagIds[0] == -1 || run->anyAttributeAllowed) return;
    AttributeCache& cache = attributeCacheFor(run, db);
    // A tag of its name alone meets only the attributes that speak whatever the slots are;
    // the entries of most tags have none, which their kept lists tell at once.
    if (run->slotCount == 1 && nameAloneMeetsNothing(run, cache)) return;
    AttributeMatcher matcher(run, used, notValidated);
    // Nothing the matching does allows any attribute: the run's anyAttributeAllowed stays 0.
    for (int i = 0; i < TagIdListSize && run->tagIds[i] != -1; ++i) {
        const int tagId = run->tagIds[i];
        const TagAttributes* list = tagAttributes(cache, run, db, tagId);
        if (list) {
            if (list->count == 0) continue;
            // A tag of its name alone meets only the attributes that speak whatever the
            // slots are.
            if (matcher.slotCount() == 1 &&
                (matcher.showsMissing() ? list->alwaysShowingCount : list->alwaysCount) == 0)
                continue;
            int pairs[64];
            bool differ = false;
            const int pairCount = memoNamedPairs(*list, matcher, run->slotCount, pairs, 64, &differ);
            // The first entry sees the slots as they were parsed.
            if (i == 0) *namesDiffer = differ;
            if (pairCount >= 0) {
                // The attributes in database order: those that speak whatever the slots are
                // and those a slot names. Until a missing one adds a slot, the slots that name
                // each are known; after that every slot is looked at again.
                const int* always = matcher.showsMissing() ? list->alwaysShowing : list->always;
                const int alwaysCount = matcher.showsMissing() ? list->alwaysShowingCount : list->alwaysCount;
                const int slotsBefore = run->slotCount;
                int a = 0;
                int p = 0;
                if (alwaysCount == 0) {
                    // (Most tags.) Only the attributes the slots name.
                    while (p < pairCount) {
                        const int index = pairs[p] >> 6;
                        const int first = p;
                        while (++p < pairCount && (pairs[p] >> 6) == index) {}
                        const AttributeRef& ref = list->refs[index];
                        if (run->slotCount == slotsBefore)
                            matcher.matchNamed(ref, pairs + first, p - first);
                        else
                            matcher.match(ref);
                    }
                    continue;
                }
                while (a < alwaysCount || p < pairCount) {
                    const int nextAlways = a < alwaysCount ? always[a] : INT_MAX;
                    const int nextNamed = p < pairCount ? pairs[p] >> 6 : INT_MAX;
                    const int index = nextAlways < nextNamed ? nextAlways : nextNamed;
                    if (nextAlways == index) ++a;
                    const int first = p;
                    while (p < pairCount && (pairs[p] >> 6) == index) ++p;
                    const AttributeRef& ref = list->refs[index];
                    if (run->slotCount == slotsBefore)
                        matcher.matchNamed(ref, pairs + first, p - first);
                    else
                        matcher.match(ref);
                }
                continue;
            }
            int pickedHere[64];
            int* picked = list->count <= 64 ? pickedHere : qor::memory::createArray<int>(list->count);
            if (picked) {
                const int count = pickAttributes(*list, matcher, picked);
                for (int n = 0; n < count; ++n) matcher.match(list->refs[picked[n]]);
                if (picked != pickedHere) delete[] picked;
                continue;
            }
        }
        // Without memory for the list: every attribute straight from the database.
        if (db->GetListCount(CfgTableTagNames, CfgById, tagId, 3) <= 0) continue;
        const TagStore* tagEntry = db->GetEntry(CfgTableTagNames, CfgById, tagId);
        const IntStore* attributes = tagEntry ? tagEntry->GetList(3) : nullptr;
        for (int n = 0; attributes && n < attributes->getCount(); ++n) {
            const int attributeId = attributes->getValue(n);
            const TagStore* attribute = db->GetEntry(CfgTableAttributes, CfgById, attributeId);
            if (!attribute) continue;
            AttributeRef ref;
            makeAttributeRef(run, db, attribute, attributeId, ref);
            matcher.match(ref);
        }
    }
}

// Message 86 for a value that none of the attribute's value entries accepted.
void reportInvalidValue(ValidateArgsClass* run, const TagDisClass& slot)
{
    StrStore text =
        fillText(messageTableTextOr(MsgTextInvalidAttributeValue,
                                    "The \"%s\" attribute has an invalid attribute value \"%s\"."),
                 slot.name.getString(), slot.value.getString());
    if (run->testOption(OptionWordOutput, OutputBits::ShowExtendedInfo)) {
        CfgStore* db = run->tagDatabase;
        IntStore candidates;
        for (int i = 0; i < slot.valueIds.getCount(); ++i) {
            const int id = slot.valueIds.getValue(i);
            const int kind = db->GetKind(CfgTableValues, CfgById, id);
            if (kind == 9 || kind == 16 || kind == 17 || candidates.hasValue(id, nullptr)) continue;
            candidates.addValue(id, nullptr);
        }
        if (candidates.getCount() > 0) {
            text << (candidates.getCount() == 1
                         ? messageTableTextOr(MsgTextTryValue, " Try using the following value: ")
                         : messageTableTextOr(MsgTextTryValues, " Try using one of the following values: "));
            listNames(CfgTableValues, candidates, text, 1, 0);
            text << ".";
        }
    }
    const SpecificLocation at = valueLocation(slot);
    emitErrorMessage(86, &at, text.getString(), nullptr, 0);
}

// The active attributes the matched tag entries allow, each name once, in the order of the
// entries and their attribute lists.
// What collectValidAttributes made for one list of matched entries, for the state of the
// database then. Kept only when making it said nothing (no attribute of an undefined category).
struct ValidAttributesEntry {
    unsigned generation = 0;
    int tagIdCount = -1;  // -1: none kept
    int tagIds[TagIdListSize];
    // When it was last asked for (the oldest makes room for a new one).
    uint64_t used = 0;
    std::vector<int> valid;
    // Their names as message 85 lists them, once made, and the word that joined the last two
    // (the message table's, which may change between runs).
    std::string listed;
    std::string listedWith;
};

// The lists of the last few tags: a page's unknown attributes sit mostly on a handful of tags
// (a "role" on a div, an "aria-label" on an a, a "placeholder" on an input), met in turn, so
// that a single list would be made again at nearly every change of tag.
struct ValidAttributesMemo {
    static constexpr int Entries = 8;
    ValidAttributesEntry entries[Entries];
    uint64_t clock = 0;
};

void collectValidAttributesOnce(ValidateArgsClass* run, IntStore& valid, bool* quiet);

// The valid attributes: the memo's entry that holds them, or null when they could not be kept.
// Only those made now are collected into valid (an entry's own list is copied there only when
// its names must be joined anew: appendValidAttributeNames).
ValidAttributesEntry* collectValidAttributes(ValidateArgsClass* run, IntStore& valid)
{
    ValidAttributesMemo& memo = run->caches.get<ValidAttributesMemo>(RunCaches::ValidAttributes);
    int tagIdCount = 0;
    while (tagIdCount < TagIdListSize && run->tagIds[tagIdCount] != -1) ++tagIdCount;
    const unsigned generation = lastTagDatabaseRunGeneration(run);
    ValidAttributesEntry* oldest = &memo.entries[0];
    for (ValidAttributesEntry& entry : memo.entries) {
        if (entry.tagIdCount == tagIdCount && entry.generation == generation &&
            std::equal(run->tagIds, run->tagIds + tagIdCount, entry.tagIds)) {
            entry.used = ++memo.clock;
            return &entry;
        }
        if (entry.used < oldest->used) oldest = &entry;
    }
    bool quiet = true;
    collectValidAttributesOnce(run, valid, &quiet);
    if (!quiet) return nullptr;
    ValidAttributesEntry& entry = *oldest;
    entry.tagIdCount = -1;
    entry.listed.clear();
    try {
        entry.valid.assign(static_cast<size_t>(valid.getCount()), 0);
    } catch (const std::bad_alloc&) {
        qor::memory::noteFailure();
        return nullptr;
    }
    for (int i = 0; i < valid.getCount(); ++i) entry.valid[static_cast<size_t>(i)] = valid.getValue(i);
    std::copy(run->tagIds, run->tagIds + tagIdCount, entry.tagIds);
    entry.tagIdCount = tagIdCount;
    entry.generation = generation;
    entry.used = ++memo.clock;
    return &entry;
}

// Appends the names of the valid attributes as message 85 lists them. kept: the memo's entry
// that valid holds, whose listed names are then taken (a hundred names joined anew for every
// unknown attribute of a page cost more than the rest of its message); null when none does.
void appendValidAttributeNames(IntStore& valid, ValidAttributesEntry* kept, StrStore& text)
{
    const char* joinWord = messageTableTextOr(MsgTextAnd, "and");
    if (kept && !kept->listed.empty() && kept->listedWith == joinWord) {
        text.addString(kept->listed.data(), static_cast<int>(kept->listed.size()));
        return;
    }
    if (kept && valid.getCount() == 0)
        for (int id : kept->valid) valid.addValue(id, nullptr);
    const int before = text.getStringLength();
    listNames(CfgTableAttributes, valid, text, 0, 1);
    if (!kept) return;
    try {
        kept->listed.assign(text.getString() + before, static_cast<size_t>(text.getStringLength() - before));
        kept->listedWith = joinWord;
    } catch (const std::bad_alloc&) {
        qor::memory::noteFailure();
        kept->listed.clear();
    }
}

// Collects them from the database; *quiet turns false when an attribute's category is
// undefined (its note is given as it is met).
void collectValidAttributesOnce(ValidateArgsClass* run, IntStore& valid, bool* quiet)
{
    CfgStore* db = run->tagDatabase;
    // The names of those collected, beside them: a name is looked for among them once per
    // attribute of every entry of the tag.
    std::vector<const char*> names;
    for (int i = 0; i < TagIdListSize && run->tagIds[i] != -1; ++i) {
        const int tagId = run->tagIds[i];
        if (db->GetListCount(CfgTableTagNames, CfgById, tagId, 3) <= 0) continue;
        const TagStore* tagEntry = db->GetEntry(CfgTableTagNames, CfgById, tagId);
        const IntStore* attributes = tagEntry ? tagEntry->GetList(3) : nullptr;
        if (!attributes) continue;
        for (int n = 0; n < attributes->getCount(); ++n) {
            const int id = attributes->getValue(n);
            const TagStore* attribute = db->GetEntry(CfgTableAttributes, CfgById, id);
            if (!attribute) continue;
            if (db->GetKind(CfgTableCategories, CfgById, attribute->category) == CfgKindCategoryUndefined)
                *quiet = false;
            if (!isEntryActive(attribute->category, attribute->name.getString(), 0)) continue;
            const char* name = attribute->name.getString();
            const char first = ascii::toLower(name[0]);
            bool seen = false;
            for (size_t j = 0; j < names.size() && !seen; ++j)
                seen = ascii::toLower(names[j][0]) == first && ascii::equalsNoCase(name, names[j]);
            if (seen) continue;
            try {
                names.push_back(name);
            } catch (const std::bad_alloc&) {
                qor::memory::noteFailure();
                return;
            }
            valid.addValue(id, nullptr);
        }
    }
}

// Message 85 for an attribute that the tag does not have. kept and valid: the attributes the
// tag may have (collectValidAttributes).
void reportUnknownAttribute(ValidateArgsClass* run, const TagDisClass& slot, int isLast, IntStore& valid,
                            ValidAttributesEntry* kept)
{
    CfgStore* db = run->tagDatabase;
    const char* tagName = run->slots[0].name.getString();
    if (isLast && std::strcmp(slot.name.getString(), "/") == 0) emitHintMessage(227, nullptr);
    // What follows the first sentence: a short text, or the list of the valid attributes.
    const size_t more = 64 + (kept ? kept->listed.size() : 0);
    StrStore text = fillText(messageTableTextOr(MsgTextAttributeNotValid,
                                                "The \"%s\" attribute is not valid for the \"%s\" element."),
                             slot.name.getString(), tagName, more);
    const size_t count = kept ? kept->valid.size() : static_cast<size_t>(valid.getCount());
    if (count == 0) {
        text << messageTableTextOr(MsgTextNoAttributesAllowed, " This tag cannot have any attributes.");
    } else if (count == 1) {
        const int only = kept ? kept->valid[0] : valid.getValue(0);
        text << messageTableTextOr(MsgTextOnlyValidAttribute,
                                   " The only valid attribute for this element is ")
             << "\"" << db->GetName(CfgTableAttributes, CfgById, only) << "\".";
    } else if (run->testOption(OptionWordOutput, OutputBits::ShowExtendedInfo)) {
        text << messageTableTextOr(MsgTextValidAttributes, " The valid attributes for this element are: ");
        appendValidAttributeNames(valid, kept, text);
        text << ".";
    }
    const SpecificLocation at = locationOfText(slot.name);
    emitErrorMessage(85, &at, text.getString(), nullptr, 0);
}

// reportSlots from the first slot that has something to report.
[[gnu::noinline]] void reportSlotsFrom(ValidateArgsClass* run, int first)
{
    const char* tagName = run->slots[0].name.getString();
    // Made once per tag, when the first unknown attribute needs it.
    IntStore valid;
    bool validCollected = false;
    ValidAttributesEntry* validKept = nullptr;
    for (int k = first; k < run->slotCount; ++k) {
        TagDisClass& slot = run->slots[k];
        if (slot.known && !slot.valueChecked) {
            const int number = slot.valueMessage;
            const char* decoded = slot.valueCopy.getString();
            switch (number) {
                case 86:
                    addPendingValueIds(run, k, pendingValueIds(run)[k]);
                    reportInvalidValue(run, slot);
                    break;
                case 82:
                case 83:
                case 84:
                case 300:
                case 301:
                case 302:
                case 319:
                case 320:
                case 444: {
                    const SpecificLocation at = valueLocation(slot);
                    emitErrorMessage(number, &at, decoded,
                                     number == 444 ? slot.expected.getString() : slot.name.getString(), 0);
                    break;
                }
                case 89: {
                    const SpecificLocation at = locationOfText(slot.name);
                    emitErrorMessage(89, &at, slot.name.getString(), nullptr, 0);
                    break;
                }
                default: emitErrorMessage(number, nullptr, decoded, slot.name.getString(), 0); break;
            }
        } else if (!slot.known) {
            if (slot.attributeMessage == 85) {
                if (!validCollected) {
                    validKept = collectValidAttributes(run, valid);
                    validCollected = true;
                }
                reportUnknownAttribute(run, slot, k == run->slotCount - 1, valid, validKept);
            } else {
                const SpecificLocation at = locationOfText(slot.name);
                emitErrorMessage(81, &at, slot.name.getString(), tagName, 0);
            }
        }
    }
}

// The value and attribute problems of the slots, in slot order. A known attribute whose
// value was accepted has none: on a valid page no slot has, and nothing is set up then.
inline void reportSlots(ValidateArgsClass* run)
{
    int first = 1;
    while (first < run->slotCount && run->slots[first].known && run->slots[first].valueChecked) ++first;
    if (first < run->slotCount) reportSlotsFrom(run, first);
}

// The attributes of a start tag whose texts may be shown: lists kept from tag to tag and
// emptied for each, so that a tag makes and frees none of its own.
struct ShownAttributes {
    IntStore whenUsed;
    IntStore whenNotValidated;
};

}  // namespace

int listNames(int table, const IntStore& ids, StrStore& text, int mode, int style)
{
    ValidateArgsClass* run = getCurrentRun();
    CfgStore* db = run ? run->tagDatabase : nullptr;
    const int count = ids.getCount();
    if (!db || count <= 0) return 1;
    // Joined in a buffer of its own and appended at once (as joinItems joins).
    std::string joined;
    try {
        for (int i = 0; i < count; ++i) {
            joinItemSeparator(joined, i, count, style);
            const int id = ids.getValue(i);
            if (mode == 1) {
                const StrStore description = valueTypeDescription(id);
                joined.append(description.getString(), static_cast<size_t>(description.getStringLength()));
            } else {
                const char* name = db->GetName(table, CfgById, id);
                joined += '"';
                joined += name ? name : "";
                joined += '"';
            }
        }
    } catch (const std::bad_alloc&) {
        qor::memory::noteFailure();
        return 1;
    }
    text.addString(joined.data(), static_cast<int>(joined.size()));
    return 1;
}

int countDuplicates(int i)
{
    ValidateArgsClass* run = getCurrentRun();
    if (!run || i < 0 || i >= run->slotCount) return 1;
    int count = 1;
    const char* name = run->slots[i].name.getString();
    for (int k = i + 1; k < run->slotCount; ++k) {
        if (ascii::equalsNoCase(run->slots[k].name.getString(), name)) {
            ++count;
            run->slots[k].name.reset(1);
        }
    }
    return count;
}

namespace {

// Whether the checks of a start tag of its name alone (just parsed) have nothing to do: no
// attribute was expected, the name may hold no server-side word and is no JSP name, the tag's
// entries have no attribute that speaks without a slot (their kept lists tell), and the name
// has no capital letter that lowercase tags would report. (Most tags of a page.)
[[gnu::always_inline]] inline bool nameAloneHasNothingToCheck(ValidateArgsClass* run)
{
    if (run->attributesExpected && !run->anyAttributeAllowed) return false;
    const char* tagName = run->slots[0].name.getString();
    const char first = tagName[0];
    if (mayBeginServerWord(first) || (first | 0x20) == 'j') return false;
    if (!run->tagNotChecked) {
        CfgStore* db = run->tagDatabase;
        if (db && run->tagIds[0] != -1 && !run->anyAttributeAllowed) {
            // The kept lists, when they are kept for the run's database as it is.
            const AttributeCache& cache = attributeCache(run);
            if (cache.generation != lastTagDatabaseRunGeneration(run) ||
                cache.attributeCount != db->GetCount(CfgTableAttributes))
                return false;
            // Without the option that shows missing attributes fewer of them speak alone:
            // entries that have none even with it need no look at the option.
            TagAttributes* const* const byTag = cache.byTag;
            const unsigned size = static_cast<unsigned>(cache.size);
            for (int i = 0; i < TagIdListSize; ++i) {
                const int tagId = run->tagIds[i];
                if (tagId == -1) break;
                // A negative id is out of range as well.
                if (static_cast<unsigned>(tagId) >= size || !byTag[tagId] ||
                    byTag[tagId]->alwaysShowingCount != 0) {
                    if (!nameAloneMeetsNothing(run, cache)) return false;
                    break;
                }
            }
        }
    }
    if (run->testOption(OptionWordValidator, ValidatorBits::RequireLowercaseTags)) {
        for (const char* p = tagName; *p; ++p) {
            if (*p >= 'A' && *p <= 'Z') return false;
        }
    }
    return true;
}

// validateTag for a tag whose checks have something to do.
[[gnu::noinline]] int checkParsedTag(ValidateArgsClass* run);

}  // namespace

int validateTag()
{
    ValidateArgsClass* run = getCurrentRun();
    if (!run) return 0;
    run->slotCount = 0;
    if (!parseTagText(0, 1)) return 0;
    const int slotCount = run->slotCount;
    run->parsedCount = slotCount;
    if (slotCount == 0) return 1;
    if (slotCount == 1 && nameAloneHasNothingToCheck(run)) return 1;
    return checkParsedTag(run);
}

namespace {

int checkParsedTag(ValidateArgsClass* run)
{
    ShownAttributes& shown = run->caches.get<ShownAttributes>(RunCaches::ShownAttributes);
    IntStore& used = shown.whenUsed;
    IntStore& notValidated = shown.whenNotValidated;
    used.clear();
    notValidated.clear();

    TagDisClass& tag = run->slots[0];
    const char* tagName = tag.name.getString();

    // Attributes that were not parsed are not missing.
    if (run->attributesExpected && run->slotCount == 1 && !run->anyAttributeAllowed) {
        const SpecificLocation tagAt = locationOfText(tag.name);
        emitNote(108, &tagAt, tagName, nullptr);
    }

    // Collapsed server-side blocks are taken as they are. Every server-side word begins with
    // 'A', 'P', 'M' or 'C': the enabled words are only taken for a name that may hold one.
    const char* serverWords[ServerSideWordCount];
    int serverWordLengths[ServerSideWordCount];
    int serverWordCount = -1;  // not taken yet
    int serverTag = 0;
    // Most tags have no name that begins with one of those letters: one look at each first.
    const int slotCount = run->slotCount;
    int firstCandidate = 0;
    while (firstCandidate < slotCount && !mayBeginServerWord(run->slots[firstCandidate].name.getString()[0]))
        ++firstCandidate;
    for (int k = firstCandidate; k < run->slotCount; ++k) {
        TagDisClass& slot = run->slots[k];
        if (!serverTag) {
            const char* slotName = slot.name.getString();
            const char first = slotName[0];
            if (!mayBeginServerWord(first)) continue;
            if (serverWordCount < 0)
                serverWordCount = enabledServerSideWords(run, serverWords, serverWordLengths);
            if (serverWordCount == 0) break;
            if (!beginsWithAnyOf(slotName, serverWords, serverWordLengths, serverWordCount)) continue;
        }
        slot.serverSide = 1;
        slot.known = 1;
        slot.valueChecked = 1;
        if (k == 0) serverTag = 1;
    }
    if (serverTag || beginsWithJsp(tagName)) run->addToCounter(CounterNotContent, 1);

    // Whether the names are known to differ: then no name is repeated.
    bool namesDiffer = false;
    const int slotsBeforeMatching = run->slotCount;
    if (!run->tagNotChecked) matchAttributes(run, used, notValidated, &namesDiffer);

    if (!run->anyAttributeAllowed) {
        // Empty lists show nothing.
        if (used.getCount() > 0) {
            IntStore shownHere;
            collectDisplayTexts(CfgTableAttributes, 2, 0, used, shownHere);
        }
        if (notValidated.getCount() > 0) {
            IntStore shownNotValidated;
            collectDisplayTexts(CfgTableAttributes, 3, 1, notValidated, shownNotValidated);
        }
    }

    if (run->testOption(OptionWordValidator, ValidatorBits::RequireLowercaseTags) &&
        !beginsWithJsp(tagName) &&
        !(run->testOption(OptionWordValidator, ValidatorBits::Cfml) && ascii::beginsNoCase(tagName, "cf"))) {
        if (hasUpperCaseOutsideServerWords(tagName)) {
            const SpecificLocation tagAt = locationOfText(tag.name);
            emitErrorMessage(315, &tagAt, tagName, nullptr, 0);
        }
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

    if (run->tagNotChecked || run->anyAttributeAllowed) return 1;

    // A tag with its name alone has no slot to report.
    if (run->slotCount > 1) reportSlots(run);
    // Without a parsed attribute there is no value to look at, and without two slots no
    // repeated name.
    if (run->parsedCount <= 1 && run->slotCount <= 2) return 1;

    if (run->testOption(OptionWordEntity, EntityBits::CheckEntitiesInAttValues)) {
        for (int k = 1; k < run->parsedCount; ++k) {
            const TagDisClass& slot = run->slots[k];
            if (slot.badEntities > 0) {
                const SpecificLocation at = valueLocation(slot);
                emitNote(112, &at, slot.name.getString(), nullptr);
            }
        }
    }

    if (run->testOption(OptionWordValidator, ValidatorBits::RequireAttValues)) {
        for (int k = 1; k < run->parsedCount; ++k) {
            const TagDisClass& slot = run->slots[k];
            if (!slot.hasValue && slot.serverSide != 1) {
                const SpecificLocation at = locationOfText(slot.name);
                emitErrorMessage(318, &at, slot.name.getString(), nullptr, 0);
            }
        }
    }

    // (Unless the matching added slots for missing attributes.)
    if (namesDiffer && run->slotCount == slotsBeforeMatching) return 1;
    for (int k = 1; k < run->slotCount - 1; ++k) {
        const TagDisClass& slot = run->slots[k];
        const int length = slot.name.getStringLength();
        if (length == 0) continue;
        // Names of other lengths cannot be equal: only those of the same length are compared.
        bool repeated = false;
        for (int j = k + 1; j < run->slotCount && !repeated; ++j)
            repeated = run->slots[j].name.getStringLength() == length &&
                       run->slots[j].name.isEqualNoCase(slot.name.getString());
        if (!repeated) continue;
        const SpecificLocation at = locationOfText(slot.name);
        StrStore name(slot.name.getString());
        const int times = countDuplicates(k);
        emitErrorMessage(103, &at, name.getString(), tagName, times);
    }
    return 1;
}

}  // namespace
