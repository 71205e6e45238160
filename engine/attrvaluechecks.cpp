// Attribute values by value type.
#include "engine/attrvaluechecks.h"

#include <cstring>
#include <vector>

#include "engine/cfgstore.h"
#include "engine/configoptions.h"
#include "engine/messagecatalog.h"
#include "engine/tagidentify.h"
#include "engine/validateargs.h"
#include "foundation/allocation.h"
#include "foundation/asciichars.h"
#include "foundation/strstore.h"
#include "platform/uiservice.h"

namespace {

// ---- Character classes (C locale, whatever locale the process runs in) ---------------------

// The characters of an alphanumeric string, by byte: one load per character.
struct AlphanumericTable {
    bool of[256];
    constexpr AlphanumericTable() : of()
    {
        for (int c = 0; c < 256; ++c)
            of[c] = ascii::isAlnum(static_cast<char>(c)) || c == '-' || c == '.' || c == '_' || c == ':';
    }
};
constexpr AlphanumericTable alphanumericTable;

bool isAlphanumericChar(char c) { return alphanumericTable.of[static_cast<unsigned char>(c)]; }

// One or more characters of an alphanumeric string and nothing else.
[[gnu::always_inline]] inline bool alphanumericString(const char* value)
{
    if (!value || !*value) return false;
    // The terminator is no such character: the scan stops there or at the first other one.
    while (isAlphanumericChar(*value)) ++value;
    return *value == '\0';
}

// ---- Colour names -----------------------------------------------------------------------------

const char* const BasicColorNames[] = {
    "aqua", "black", "blue",   "fuchsia", "gray",   "green", "lime",  "maroon",
    "navy", "olive", "purple", "red",     "silver", "teal",  "white", "yellow",
};

const char* const X11ColorNames[] = {
    "aliceblue",
    "antiquewhite",
    "aqua",
    "aquamarine",
    "azure",
    "beige",
    "bisque",
    "black",
    "blanchedalmond",
    "blue",
    "blueviolet",
    "brown",
    "burlywood",
    "cadetblue",
    "chartreuse",
    "chocolate",
    "coral",
    "cornflowerblue",
    "cornsilk",
    "crimson",
    "cyan",
    "darkblue",
    "darkcyan",
    "darkgoldenrod",
    "darkgray",
    "darkgreen",
    "darkkhaki",
    "darkmagenta",
    "darkolivegreen",
    "darkorange",
    "darkorchid",
    "darkred",
    "darksalmon",
    "darkseagreen",
    "darkslateblue",
    "darkslategray",
    "darkturquoise",
    "darkviolet",
    "deeppink",
    "deepskyblue",
    "dimgray",
    "dodgerblue",
    "firebrick",
    "floralwhite",
    "forestgreen",
    "fuchsia",
    "gainsboro",
    "ghostwhite",
    "gold",
    "goldenrod",
    "gray",
    "green",
    "greenyellow",
    "honeydew",
    "hotpink",
    "indianred",
    "indigo",
    "ivory",
    "khaki",
    "lavender",
    "lavenderblush",
    "lawngreen",
    "lemonchiffon",
    "lightblue",
    "lightcoral",
    "lightcyan",
    "lightgoldenrodyellow",
    "lightgreen",
    "lightgrey",
    "lightpink",
    "lightsalmon",
    "lightseagreen",
    "lightskyblue",
    "lightslategray",
    "lightsteelblue",
    "lightyellow",
    "lime",
    "limegreen",
    "linen",
    "magenta",
    "maroon",
    "mediumaquamarine",
    "mediumblue",
    "mediumorchid",
    "mediumpurple",
    "mediumseagreen",
    "mediumslateblue",
    "mediumspringgreen",
    "mediumturquoise",
    "mediumvioletred",
    "midnightblue",
    "mintcream",
    "mistyrose",
    "moccasin",
    "navajowhite",
    "navy",
    "oldlace",
    "olive",
    "olivedrab",
    "orange",
    "orangered",
    "orchid",
    "palegoldenrod",
    "palegreen",
    "paleturquoise",
    "palevioletred",
    "papayawhip",
    "peachpuff",
    "peru",
    "pink",
    "plum",
    "powderblue",
    "purple",
    "red",
    "rosybrown",
    "royalblue",
    "saddlebrown",
    "salmon",
    "sandybrown",
    "seagreen",
    "seashell",
    "sienna",
    "silver",
    "skyblue",
    "slateblue",
    "slategray",
    "snow",
    "springgreen",
    "steelblue",
    "tan",
    "teal",
    "thistle",
    "tomato",
    "turquoise",
    "violet",
    "wheat",
    "white",
    "whitesmoke",
    "yellow",
    "yellowgreen",
};

const char* const UIColorNames[] = {
    "activeborder",   "activecaption",   "appworkspace",
    "background",     "buttonface",      "buttonhighlight",
    "buttonshadow",   "buttontext",      "captiontext",
    "graytext",       "highlight",       "highlighttext",
    "inactiveborder", "inactivecaption", "inactivecaptiontext",
    "infobackground", "infotext",        "menu",
    "menutext",       "scrollbar",       "threeddarkshadow",
    "threedface",     "threedhighlight", "threedlightshadow",
    "threedshadow",   "window",          "windowframe",
    "windowtext",
};

static_assert(sizeof(BasicColorNames) / sizeof(BasicColorNames[0]) == 16);
static_assert(sizeof(X11ColorNames) / sizeof(X11ColorNames[0]) == 140);
static_assert(sizeof(UIColorNames) / sizeof(UIColorNames[0]) == 28);

template <int N>
int isNameInList(const char* value, const char* const (&names)[N])
{
    if (!value) return 0;
    // No colour name is longer than 20 characters; a longer value needs no comparing.
    if (std::strlen(value) > 20) return 0;
    for (const char* name : names)
        if (ascii::equalsNoCase(value, name)) return 1;
    return 0;
}

// ---- Digit runs -------------------------------------------------------------------------------

// 1 when text is one or more decimal digits and nothing else.
[[gnu::always_inline]] inline bool allDigits(const char* text)
{
    if (!*text) return false;
    for (; *text; ++text)
        if (!ascii::isDigit(*text)) return false;
    return true;
}

// One or more decimal digits and nothing else, not the single "0".
[[gnu::always_inline]] inline bool positiveInteger(const char* value)
{
    if (!value || !allDigits(value)) return false;
    return !(value[0] == '0' && value[1] == '\0');
}

// Zero or a positive integer followed by '%' and nothing else: at least one digit, at most
// three after the leading zeros.
[[gnu::always_inline]] inline bool percent(const char* value)
{
    if (!value) return false;
    const char* significant = value;
    while (*significant == '0') ++significant;
    const char* end = significant;
    while (ascii::isDigit(*end)) ++end;
    return end > value && end[0] == '%' && end[1] == '\0' && end - significant <= 3;
}

// The digits of a decimal digit run after its leading zeros.
const char* skipLeadingZeros(const char* digits)
{
    while (*digits == '0') ++digits;
    return digits;
}

// ---- The run ------------------------------------------------------------------------------

CfgStore* runDatabase(ValidateArgsClass* run)
{
    if (run && run->tagDatabase) return run->tagDatabase;
    return GetCurrentCfgStore();
}

// An entry counts as active when its category is "(all)" (or "(undefined)" is reported and
// gives no), or when the category is among the tag database's active categories.
bool entryIsActive(CfgStore* db, const TagStore* entry)
{
    if (isCategoryActive(entry->category, entry->name.getString(), 0) == 1) return true;
    return db->IsCategoryActive(entry->category) == 1;
}

// What the value check needs of one value entry an attribute allows, taken from the database
// once per run: most attributes of a page are checked against the same few entries, and the
// entries themselves are large and scattered.
struct ValueRef {
    const TagStore* entry;
    const char* name;
    int id;
    int kind;
    int rule;      // property 0: the quoting rule
    int caseRule;  // property 1
    int category;
    // 1 always active ("(all)"), 2 active when the database has the category active (asked
    // each time: an XHTML DOCTYPE turns a category on mid-run), 0 ask entryIsActive (an
    // undefined category gives its note).
    signed char activity;
    // 1 when the kind is one of the commonest (any text, the empty value, an alphanumeric
    // string), judged without the checkers.
    signed char plain;
};

// What the checks read of a value entry (activity 0: ask entryIsActive).
ValueRef valueRefOf(const TagStore* entry, int id)
{
    ValueRef ref;
    ref.entry = entry;
    ref.name = entry->name.getString();
    ref.id = id;
    ref.kind = entry->kind;
    ref.rule = entry->PeekProperty(0);
    ref.caseRule = entry->PeekProperty(1);
    ref.category = entry->category;
    ref.activity = 0;
    ref.plain = ref.kind == ValueTypeString || ref.kind == ValueTypeNullString ||
                ref.kind == ValueTypeAlphanumericString;
    return ref;
}

// The value entries of the attribute entries by id, for one run and one state of its database
// (tagDatabaseRunGeneration) with the attribute and value counts it had.
struct ValueCache {
    unsigned generation = 0;
    int attributeCount = -1;
    int valueCount = -1;
    // By attribute id: its first ref and one past its last (begin -1: not taken yet).
    struct Span {
        int begin;
        int end;
        bool undefined;  // an entry of an undefined category is among them (its note)
        // The first entry of any text ("(string)") that is always active and follows entries
        // of known kinds only, -1 when there is none: a value it takes is taken whatever the
        // entries before it say. (Sixteen bytes in all: a span is found by a shift.)
        int takesText;
    };
    std::vector<Span> spans;
    std::vector<ValueRef> refs;
};

// The run's cache.
inline ValueCache& valueCache(ValidateArgsClass* run)
{
    return run->caches.get<ValueCache>(RunCaches::AttributeValues);
}

// The run's cache, emptied when it was made for another state of the database.
inline ValueCache& valueCacheFor(ValidateArgsClass* run, CfgStore* db, unsigned generation)
{
    ValueCache& cache = valueCache(run);
    const int attributeCount = db->GetCount(CfgTableAttributes);
    const int valueCount = db->GetCount(CfgTableValues);
    if (cache.generation != generation || cache.attributeCount != attributeCount ||
        cache.valueCount != valueCount) {
        cache.generation = generation;
        cache.attributeCount = attributeCount;
        cache.valueCount = valueCount;
        cache.spans.clear();
        if (cache.refs.capacity() > 65536)
            std::vector<ValueRef>().swap(cache.refs);
        else
            cache.refs.clear();
    }
    return cache;
}

// The value entries of an attribute entry already kept in the cache: into *first and *last
// (one past). false when they are not kept yet.
inline bool keptValues(const ValueCache& cache, int attributeId, const ValueRef** first,
                       const ValueRef** last, bool* undefined)
{
    const size_t at = static_cast<size_t>(attributeId);  // a negative id is far past the end
    if (at >= cache.spans.size()) return false;
    const ValueCache::Span span = cache.spans[at];
    if (span.begin < 0) return false;
    const ValueRef* refs = cache.refs.data();
    *first = refs + span.begin;
    *last = refs + span.end;
    *undefined = span.undefined;
    return true;
}

// A type the value checks know.
bool knownValueType(int type) { return type >= ValueTypeLiteral && type <= ValueTypeLast; }

// The value entries of an attribute entry for this run, in list order, entries that do not
// exist left out: into *first and *last (one past). false when they could not be kept (memory,
// or no run): the caller then reads the database directly.
bool cachedValues(ValidateArgsClass* run, CfgStore* db, const TagStore* attribute, int attributeId,
                  const ValueRef** first, const ValueRef** last, bool* undefined)
{
    if (!run || run->tagDatabase != db || attributeId < 0) return false;
    const size_t at = static_cast<size_t>(attributeId);
    // The cache was brought up to date by the caller.
    ValueCache& cache = valueCache(run);
    try {
        if (at >= cache.spans.size()) cache.spans.resize(at + 1, ValueCache::Span{-1, -1, false, -1});
        if (cache.spans[at].begin < 0) {
            const IntStore& ids = *attribute->GetList(0);
            const size_t from = cache.refs.size();
            bool anyUndefined = false;
            int takesText = -1;
            bool allKnown = true;
            for (int k = 0; k < ids.getCount(); ++k) {
                const int id = ids.getValue(k);
                const TagStore* entry = db->GetEntry(CfgTableValues, CfgById, id);
                if (!entry) continue;
                ValueRef ref = valueRefOf(entry, id);
                const int categoryKind = db->GetKind(CfgTableCategories, CfgById, entry->category);
                ref.activity = categoryKind == CfgKindCategoryAll         ? 1
                               : categoryKind == CfgKindCategoryUndefined ? 0
                                                                          : 2;
                if (ref.activity == 0) anyUndefined = true;
                if (takesText < 0 && allKnown && ref.kind == ValueTypeString && ref.activity == 1)
                    takesText = static_cast<int>(cache.refs.size() - from);
                if (!knownValueType(ref.kind)) allKnown = false;
                cache.refs.push_back(ref);
            }
            cache.spans[at].begin = static_cast<int>(from);
            cache.spans[at].end = static_cast<int>(cache.refs.size());
            cache.spans[at].undefined = anyUndefined;
            cache.spans[at].takesText = takesText;
        }
    } catch (...) {
        qor::memory::noteFailure();
        cache.generation = 0;  // whatever was half made is made again
        cache.attributeCount = -1;
        return false;
    }
    *first = cache.refs.data() + cache.spans[at].begin;
    *last = cache.refs.data() + cache.spans[at].end;
    *undefined = cache.spans[at].undefined;
    return true;
}

// Word 1021 bit set by an XHTML DOCTYPE: enumerated values must match the database's case.
const uint32_t XhtmlValueCaseBit = 0x2;

void reportNewerConfiguration()
{
    // Once per process: a database made for a newer engine would otherwise raise the box
    // for every attribute that uses the unknown type.
    static bool shown = false;
    if (shown) return;
    shown = true;
    const char* caption = getMessageTableText(MsgTextNewerConfigurationCaption);
    const char* text = getMessageTableText(MsgTextNewerConfiguration);
    qor::platform::uiService().messageBox(
        0, caption ? caption : "", text ? text : "",
        qor::platform::MB_OK | qor::platform::MB_ICONERROR | qor::platform::MB_SETFOREGROUND);
}

}  // namespace

// ---- The checkers ---------------------------------------------------------------------------

int isPositiveIntegerValue(const char* value) { return positiveInteger(value) ? 1 : 0; }

int isNegativeIntegerValue(const char* value)
{
    if (!value || value[0] != '-') return 0;
    return isPositiveIntegerValue(value + 1);
}

int isZeroValue(const char* value) { return (value && std::strcmp(value, "0") == 0) ? 1 : 0; }

int isStringValue(const char* value) { return (value && *value) ? 1 : 0; }

int isSixDigitHexValue(const char* value, int* specificMessage)
{
    if (specificMessage) *specificMessage = 0;
    if (!value) return 0;
    const size_t length = std::strlen(value);
    if (length == 7 && value[0] == '#') {
        bool hex = true;
        for (int i = 1; i < 7; ++i)
            if (!ascii::isXDigit(value[i])) hex = false;
        if (hex) return 1;
    }
    // Why it was refused, when the value looks like a colour written slightly wrong.
    if (specificMessage) {
        const char* digits = nullptr;
        if (length == 6)
            digits = value;
        else if (length == 7 && value[0] == '#')
            digits = value + 1;
        if (digits) {
            bool hexOnly = true;
            bool hexOrO = true;
            bool hasO = false;
            for (int i = 0; i < 6; ++i) {
                const char c = digits[i];
                const bool isO = (c == 'O' || c == 'o');
                if (isO) hasO = true;
                if (!ascii::isXDigit(c)) hexOnly = false;
                if (!ascii::isXDigit(c) && !isO) hexOrO = false;
            }
            if (digits == value && hexOnly)
                *specificMessage = HexMissingHashMessage;
            else if (hexOrO && hasO)
                *specificMessage = HexLetterOMessage;
        }
    }
    return 0;
}

int isIntegerOffsetValue(const char* value)
{
    if (!value || (value[0] != '+' && value[0] != '-')) return 0;
    return isPositiveIntegerValue(value + 1);
}

int isPercentValue(const char* value) { return percent(value) ? 1 : 0; }

int isNullStringValue(const char* value) { return (value && !*value) ? 1 : 0; }

int isAlphanumericStringValue(const char* value) { return alphanumericString(value) ? 1 : 0; }

int isBasicColorNameValue(const char* value) { return isNameInList(value, BasicColorNames); }

int isX11ColorNameValue(const char* value) { return isNameInList(value, X11ColorNames); }

int isOneToSevenValue(const char* value)
{
    return (value && value[0] >= '1' && value[0] <= '7' && value[1] == 0) ? 1 : 0;
}

int isOffsetSixRangeValue(const char* value)
{
    if (!value || (value[0] != '+' && value[0] != '-')) return 0;
    const char* number = value + 1;
    if (!isPositiveIntegerValue(number)) return 0;
    const char* significant = skipLeadingZeros(number);
    if (!*significant) return 1;  // all zeros (but not a single "0")
    return (significant[1] == 0 && significant[0] <= '6') ? 1 : 0;
}

int isCfSixDigitHexValue(const char* value)
{
    if (!value || value[0] != '#') return 0;
    return isSixDigitHexValue(value + 1, nullptr);
}

int isColdFusionVariableValue(const char* value, int cfml)
{
    if (!value) return 0;
    if (cfml) return std::strncmp(value, "CxF", 3) == 0 ? 1 : 0;
    const size_t length = std::strlen(value);
    return (length >= 3 && value[0] == '#' && ascii::isAlpha(value[1]) && value[length - 1] == '#') ? 1 : 0;
}

int isSingleCharacterValue(const char* value) { return (value && value[0] && !value[1]) ? 1 : 0; }

int isSingleAlphanumericValue(const char* value)
{
    return (isSingleCharacterValue(value) && isAlphanumericChar(value[0])) ? 1 : 0;
}

int isRelativeWidthValue(const char* value)
{
    if (!value) return 0;
    const size_t length = std::strlen(value);
    if (length == 0 || value[length - 1] != '*') return 0;
    if (length == 1) return 1;
    StrStore number = StrStore::subString(value, 0, static_cast<int>(length) - 2);
    return isPositiveIntegerValue(number.getString());
}

int isUIColorNameValue(const char* value) { return isNameInList(value, UIColorNames); }

namespace {

// One checker call without the server-side retry; -1 for a type without a checker.
int runChecker(int type, const char* value, int* specificMessage)
{
    switch (type) {
        case ValueTypePositiveInteger: return isPositiveIntegerValue(value);
        case ValueTypeNegativeInteger: return isNegativeIntegerValue(value);
        case ValueTypeZero: return isZeroValue(value);
        case ValueTypeString: return isStringValue(value);
        case ValueTypeSixDigitHex: return isSixDigitHexValue(value, specificMessage);
        case ValueTypeIntegerOffset: return isIntegerOffsetValue(value);
        case ValueTypePercent: return isPercentValue(value);
        case ValueTypeNullString: return isNullStringValue(value);
        case ValueTypeAlphanumericString: return isAlphanumericStringValue(value);
        case ValueTypeBasicColorName: return isBasicColorNameValue(value);
        case ValueTypeX11ColorName: return isX11ColorNameValue(value);
        case ValueTypeOneToSeven: return isOneToSevenValue(value);
        case ValueTypeOffsetSixRange: return isOffsetSixRangeValue(value);
        case ValueTypeCfSixDigitHex: return isCfSixDigitHexValue(value);
        case ValueTypeColdFusionVariable: {
            ValidateArgsClass* run = getCurrentRun();
            return isColdFusionVariableValue(
                value, run ? run->testOption(OptionWordValidator, ValidatorBits::Cfml) : 0);
        }
        case ValueTypeSingleCharacter: return isSingleCharacterValue(value);
        case ValueTypeSingleAlphanumeric: return isSingleAlphanumericValue(value);
        case ValueTypeRelativeWidth: return isRelativeWidthValue(value);
        case ValueTypeUIColorName: return isUIColorNameValue(value);
        default: return -1;
    }
}

// The types whose refusal is retried without the server-side words, so that a value built
// around a collapsed server block ("1ASP") still passes.
bool retriesWithoutServerWords(int type)
{
    switch (type) {
        case ValueTypePositiveInteger:
        case ValueTypeZero:
        case ValueTypeSixDigitHex:
        case ValueTypeBasicColorName:
        case ValueTypeX11ColorName:
        case ValueTypeOneToSeven:
        case ValueTypeUIColorName: return true;
        default: return false;
    }
}

// checkValueOfType, made inline where a slot's value is judged.
[[gnu::always_inline]] inline int valueOfType(int type, const char* value, int* specificMessage)
{
    if (specificMessage) *specificMessage = 0;
    if (!value) value = "";
    // The commonest types need no dispatch (sizes: a percentage tried before a number).
    int accepted = type == ValueTypeString            ? (*value ? 1 : 0)
                   : type == ValueTypeNullString      ? (*value ? 0 : 1)
                   : type == ValueTypePercent         ? (percent(value) ? 1 : 0)
                   : type == ValueTypePositiveInteger ? (positiveInteger(value) ? 1 : 0)
                                                      : runChecker(type, value, specificMessage);
    if (accepted == 0 && retriesWithoutServerWords(type) && isServerSideName(value, 1)) {
        StrStore copy(value);
        removeServerSideWords(&copy);
        int retryMessage = 0;
        accepted = runChecker(type, copy.getString(), &retryMessage);
        if (specificMessage && retryMessage) *specificMessage = retryMessage;
    }
    return accepted;
}

}  // namespace

int checkValueOfType(int type, const char* value, int* specificMessage)
{
    return valueOfType(type, value, specificMessage);
}

const char* valueTypeDescriptionText(int type)
{
    int entry = -1;
    switch (type) {
        case ValueTypePositiveInteger: entry = MsgTextPositiveInteger; break;
        case ValueTypeNegativeInteger: entry = MsgTextNegativeInteger; break;
        case ValueTypeZero: entry = MsgTextZero; break;
        case ValueTypeString: entry = MsgTextString; break;
        case ValueTypeSixDigitHex: entry = MsgTextSixDigitHex; break;
        case ValueTypeIntegerOffset: entry = MsgTextIntegerOffset; break;
        case ValueTypePercent: entry = MsgTextPercent; break;
        case ValueTypeNoValue: entry = MsgTextNoValue; break;
        case ValueTypeNullString: entry = MsgTextNullString; break;
        case ValueTypeAlphanumericString: entry = MsgTextAlphanumericString; break;
        case ValueTypeBasicColorName: entry = MsgTextBasicColorName; break;
        case ValueTypeX11ColorName: entry = MsgTextX11ColorName; break;
        case ValueTypeOneToSeven: entry = MsgTextIntegerOneToSeven; break;
        case ValueTypeOffsetSixRange: entry = MsgTextOffsetSixRange; break;
        case ValueTypeSingleCharacter: entry = MsgTextSingleCharacter; break;
        case ValueTypeSingleAlphanumeric: entry = MsgTextSingleAlphanumeric; break;
        case ValueTypeRelativeWidth: entry = MsgTextRelativeWidth; break;
        case ValueTypeUIColorName: return "a system/UI color";
        default: return nullptr;
    }
    return getMessageTableText(entry);
}

// ---- The run's entry points -----------------------------------------------------------------

namespace {

// checkQuoting for the run in hand.
[[gnu::always_inline]] inline int quotingMessage(ValidateArgsClass* run, int slotIndex, int rule)
{
    if (!run || slotIndex < 0 || slotIndex >= TagSlotCount) return -1;
    // The option word is read once for its three questions.
    const uint32_t* word = run->getOptionWord(OptionWordValidator);
    const uint32_t bits = word ? *word : 0;
    if (bits & ValidatorBits::IgnoreQuotationRequirements) return -1;
    if (bits & ValidatorBits::TreatAllQuotesEquivalent) {
        if (rule == QuotingDouble || rule == QuotingSingle)
            rule = QuotingSingleOrDouble;
        else if (rule == QuotingNotSingle)
            rule = QuotingAny;
    }
    if (bits & ValidatorBits::RequireQuotedAttValues) rule = QuotingSingleOrDouble;

    const int quote = run->slots[slotIndex].quote;  // 0 none, 1 single, 2 double
    switch (rule) {
        case QuotingDouble: return quote == 2 ? -1 : 82;
        case QuotingNotSingle: return quote == 1 ? 301 : -1;
        case QuotingNone: return quote == 0 ? -1 : 83;
        case QuotingSingle: return quote == 1 ? -1 : 300;
        case QuotingSingleOrDouble: return quote == 0 ? 302 : -1;
        default: return -1;
    }
}

// Whether the quoting takes a value otherwise accepted; when it does not, its message becomes
// the slot's value message.
[[gnu::always_inline]] inline bool quotingAllows(ValidateArgsClass* run, TagDisClass& slot, int slotIndex,
                                                 int rule)
{
    const int quoting = quotingMessage(run, slotIndex, rule);
    if (quoting == -1) return true;
    slot.valueMessage = quoting;
    return false;
}

}  // namespace

int checkQuoting(int slotIndex, int rule) { return quotingMessage(getCurrentRun(), slotIndex, rule); }

namespace {

// The verdict on a value equal to a literal entry's name ignoring case (sameCase: also in
// letter case) goes into the slot.
inline void judgeLiteralMatch(ValidateArgsClass* run, TagDisClass& slot, int slotIndex, const ValueRef& ref,
                              bool sameCase)
{
    slot.valueMessage = quotingMessage(run, slotIndex, ref.rule);
    if (slot.valueMessage == -1 && ref.caseRule == ValueCaseSensitive && !sameCase) slot.valueMessage = 84;
    if (slot.valueMessage == -1 && run->testOption(OptionWordValidator250, XhtmlValueCaseBit) &&
        !(run->testOption(OptionWordValidator, ValidatorBits::Cfml) &&
          run->slots[0].IsColdFusionTag(1) == 1) &&
        !sameCase) {
        slot.valueMessage = 444;
        slot.expected = ref.name;
    }
    if (slot.valueMessage == -1) slot.valueChecked = 1;
}

// Judges the slot's value against one active value entry, whose id the caller has put into
// the slot's valueIds (or noted); true when the value was accepted (nothing further is tried
// then).
[[gnu::always_inline]] inline bool judgeValue(ValidateArgsClass* run, TagDisClass& slot, int slotIndex,
                                              const char* value, const ValueRef& ref)
{
    const int type = ref.kind;
    const int rule = ref.rule;
    // The commonest entries (an attribute of text often allows the empty value, an
    // alphanumeric one and any text, in that order) are judged here; a value refused by them
    // is never retried without server-side words and has no verdict of its own.
    if (ref.plain) {
        if (!slot.hasValue) return slot.valueChecked == 1;
        const bool accepted = type == ValueTypeString       ? *value != 0
                              : type == ValueTypeNullString ? *value == 0
                                                            : alphanumericString(value);
        if (!accepted) {
            slot.valueChecked = 0;
            return false;
        }
        const int quoting = quotingMessage(run, slotIndex, rule);
        if (quoting != -1) {
            slot.valueChecked = 0;
            slot.valueMessage = quoting;
            return false;
        }
        slot.valueChecked = 1;
        return true;
    }
    if (type == ValueTypeLiteral) {
        if (slot.hasValue && ascii::equalsNoCase(value, ref.name))
            judgeLiteralMatch(run, slot, slotIndex, ref, std::strcmp(value, ref.name) == 0);
    } else if (knownValueType(type)) {
        int specific = 0;
        if (type == ValueTypeNoValue) {
            slot.valueChecked = slot.hasValue ? 0 : 1;
        } else if (slot.hasValue) {
            if (type == ValueTypeIgnoreValue)
                slot.valueChecked = 1;
            else
                slot.valueChecked = valueOfType(type, value, &specific) == 1 ? 1 : 0;
        }
        if (slot.valueChecked == 1 && slot.hasValue) {
            const int quoting = quotingMessage(run, slotIndex, rule);
            if (quoting != -1) {
                slot.valueChecked = 0;
                slot.valueMessage = quoting;
            }
        }
        if ((specific == HexMissingHashMessage || specific == HexLetterOMessage) && slot.valueMessage == 86)
            slot.valueMessage = specific;
    } else {
        slot.valueChecked = 0;
        reportNewerConfiguration();
    }
    return slot.valueChecked == 1;
}

}  // namespace

namespace {

// Whether a kept value entry counts as active now (not for an undefined category, whose
// entries go through entryIsActive for its note).
inline bool keptEntryActive(CfgStore* db, const ValueRef& ref)
{
    return ref.activity == 1   ? true
           : ref.activity == 2 ? db->IsCategoryActive(ref.category) == 1
                               : entryIsActive(db, ref.entry);
}

// Adds the ids of the value entries noted in pending to the slot's valueIds: of each noted
// attribute, the active ones among those that were looked at. Empties pending.
void addPendingIds(ValidateArgsClass* run, TagDisClass& slot, PendingValueIds& pending)
{
    const int count = pending.count;
    pending.count = 0;
    CfgStore* db = runDatabase(run);
    if (!db || run->tagDatabase != db) return;
    const unsigned generation = lastTagDatabaseRunGeneration(run);
    for (int n = 0; n < count; ++n) {
        const int attributeId = pending.attributeIds[n];
        const ValueRef* refs = nullptr;
        const ValueRef* refsEnd = nullptr;
        bool undefined = false;
        if (!keptValues(valueCacheFor(run, db, generation), attributeId, &refs, &refsEnd, &undefined)) {
            const TagStore* attribute = db->GetEntry(CfgTableAttributes, CfgById, attributeId);
            if (!attribute || !cachedValues(run, db, attribute, attributeId, &refs, &refsEnd, &undefined))
                continue;
        }
        const int walked = pending.walked[n];
        for (int k = 0; k < walked && refs + k != refsEnd; ++k) {
            // Only attributes without an undefined category are noted: no note is repeated.
            if (keptEntryActive(db, refs[k])) slot.valueIds.addValue(refs[k].id, nullptr);
        }
    }
}

// checkAttributeValue for a run at hand; generation: the run's tagDatabaseRunGeneration, or
// 0 to have it found here. pending: where the value entries' ids may be noted instead of
// added (null: added).
[[gnu::always_inline]] inline int checkValueOfSlot(ValidateArgsClass* run, int slotIndex, int attributeId,
                                                   unsigned generation, PendingValueIds* pending)
{
    if (!run || slotIndex < 0 || slotIndex >= TagSlotCount) return 1;
    TagDisClass& slot = run->slots[slotIndex];
    const char* value = slot.valueCopy.getString();

    // A value that begins with a collapsed server-side block cannot be judged.
    if (slot.serverSide == -1 && slot.hasValue) {
        // Every server-side word begins with one of these letters.
        const char first = value[0];
        if ((first == 'A' || first == 'P' || first == 'M' || first == 'C') && isServerSideName(value, 2)) {
            slot.valueChecked = 1;
            slot.serverSide = 1;
            return 1;
        }
        slot.serverSide = 0;
    }

    CfgStore* db = runDatabase(run);
    const ValueRef* refs = nullptr;
    const ValueRef* refsEnd = nullptr;
    bool undefined = false;
    // The entries of an attribute checked before in this state of the database are kept:
    // the attribute entry itself is looked up only the first time.
    bool kept = false;
    if (db && run->tagDatabase == db) {
        if (!generation) generation = tagDatabaseRunGeneration(run);
        kept = keptValues(valueCacheFor(run, db, generation), attributeId, &refs, &refsEnd, &undefined);
    }
    const TagStore* attribute = kept ? nullptr
                                : db ? db->GetEntry(CfgTableAttributes, CfgById, attributeId)
                                     : nullptr;
    if (!kept && !attribute) return 1;

    if (kept || cachedValues(run, db, attribute, attributeId, &refs, &refsEnd, &undefined)) {
        // The ids are left out when how many entries were looked at can tell them later.
        const bool note = pending && !undefined && pending->count < PendingValueIds::Room;
        // Else the ids noted before come first.
        if (pending && !note && pending->count > 0) addPendingIds(run, slot, *pending);
        const ValueRef* ref = refs;
        while (ref != refsEnd) {
            const ValueRef& entry = *ref++;
            if (!keptEntryActive(db, entry)) continue;
            if (!note) slot.valueIds.addValue(entry.id, nullptr);
            if (judgeValue(run, slot, slotIndex, value, entry)) break;
        }
        if (note) {
            const int n = pending->count++;
            pending->attributeIds[n] = attributeId;
            pending->walked[n] = static_cast<int>(ref - refs);
        }
        return 1;
    }

    if (pending && pending->count > 0) addPendingIds(run, slot, *pending);
    // Without memory for the kept lists: every entry straight from the database. The ids are
    // copied: reporting an undefined category must not see a list that moves.
    const IntStore valueIds = *attribute->GetList(0);
    for (int k = 0; k < valueIds.getCount(); ++k) {
        const int id = valueIds.getValue(k);
        const TagStore* entry = db->GetEntry(CfgTableValues, CfgById, id);
        if (!entry || !entryIsActive(db, entry)) continue;
        ValueRef ref = valueRefOf(entry, id);
        slot.valueIds.addValue(id, nullptr);
        if (judgeValue(run, slot, slotIndex, value, ref)) return 1;
    }
    return 1;
}

}  // namespace

int checkAttributeValue(int slotIndex, int attributeId)
{
    return checkValueOfSlot(getCurrentRun(), slotIndex, attributeId, 0, nullptr);
}

int checkAttributeValueOfTag(ValidateArgsClass* run, int slotIndex, int attributeId)
{
    return checkValueOfSlot(run, slotIndex, attributeId, lastTagDatabaseRunGeneration(run), nullptr);
}

namespace {

// checkAttributeValueOfTag the long way: whatever the quick way below does not take.
[[gnu::noinline]] int checkValueOfTagSlow(ValidateArgsClass* run, int slotIndex, int attributeId,
                                          PendingValueIds& pending)
{
    return checkValueOfSlot(run, slotIndex, attributeId, lastTagDatabaseRunGeneration(run), &pending);
}

// judgeValue kept out of line, for the entries the quick way does not judge itself.
[[gnu::noinline]] bool judgeValueApart(ValidateArgsClass* run, TagDisClass& slot, int slotIndex,
                                       const char* value, const ValueRef& ref)
{
    return judgeValue(run, slot, slotIndex, value, ref);
}

// judgeLiteralMatch for a value that differs from the name in letter case, kept out of line.
[[gnu::noinline]] void judgeLiteralCaseMatch(ValidateArgsClass* run, TagDisClass& slot, int slotIndex,
                                             const ValueRef& ref)
{
    judgeLiteralMatch(run, slot, slotIndex, ref, false);
}

// 2 when two texts are the same, 1 when they are only equal ignoring case, else 0.
[[gnu::always_inline]] inline int compareNoCase(const char* a, const char* b)
{
    // Letter case only changes the 0x20 bit, and only of letters: most texts differ at once.
    if ((static_cast<unsigned char>(a[0]) | 0x20) != (static_cast<unsigned char>(b[0]) | 0x20)) return 0;
    int same = 2;
    for (;; ++a, ++b) {
        if (*a != *b) {
            if (ascii::toLower(*a) != ascii::toLower(*b)) return 0;
            same = 1;
        }
        if (!*a) return same;
    }
}

}  // namespace

namespace {

// The kept value entries of the attribute when the quick ways may judge the slot: an
// attribute of a start tag whose entries are kept and have no undefined category, with a
// value that needs no server-side look. Null otherwise.
[[gnu::always_inline]] inline const ValueCache::Span* quickSpan(ValidateArgsClass* run, int slotIndex,
                                                                int attributeId,
                                                                const PendingValueIds& pending)
{
    if (!run || static_cast<unsigned>(slotIndex) >= static_cast<unsigned>(TagSlotCount) ||
        pending.count >= PendingValueIds::Room)
        return nullptr;
    CfgStore* db = run->tagDatabase;
    const TagDisClass& slot = run->slots[slotIndex];
    if (!db || slot.serverSide != -1 || !slot.hasValue) return nullptr;
    const char first = slot.valueCopy.getString()[0];
    // Every server-side word begins with one of these letters.
    if (first == 'A' || first == 'P' || first == 'M' || first == 'C') return nullptr;
    const ValueCache& cache = valueCache(run);
    if (cache.generation != lastTagDatabaseRunGeneration(run) ||
        cache.attributeCount != db->GetCount(CfgTableAttributes) ||
        cache.valueCount != db->GetCount(CfgTableValues))
        return nullptr;
    const size_t at = static_cast<size_t>(attributeId);  // a negative id is far past the end
    if (at >= cache.spans.size()) return nullptr;
    const ValueCache::Span& span = cache.spans[at];
    return (span.begin < 0 || span.undefined) ? nullptr : &span;
}

// checkAttributeValueOfTag the quick way, for an attribute of a start tag whose value entries
// are kept and have no undefined category, with a value that needs no server-side look: the
// entries are judged one by one as judgeValue does, the commonest kinds here, and the ids
// noted.
[[gnu::noinline]] int checkValueOfTagQuick(ValidateArgsClass* run, int slotIndex, int attributeId,
                                           PendingValueIds& pending)
{
    const ValueCache::Span* found = quickSpan(run, slotIndex, attributeId, pending);
    if (!found) return checkValueOfTagSlow(run, slotIndex, attributeId, pending);
    CfgStore* db = run->tagDatabase;
    TagDisClass& slot = run->slots[slotIndex];
    const char* value = slot.valueCopy.getString();
    const char first = value[0];
    const ValueCache& cache = valueCache(run);
    const ValueCache::Span span = *found;
    slot.serverSide = 0;

    const ValueRef* const refs = cache.refs.data() + span.begin;
    const int count = span.end - span.begin;
    int walked = 0;
    while (walked < count) {
        const ValueRef& entry = refs[walked++];
        if (entry.activity != 1 && db->IsCategoryActive(entry.category) != 1) continue;
        bool accepted;
        if (entry.plain) {
            // As judgeValue judges them (the slot has a value).
            const int type = entry.kind;
            accepted = type == ValueTypeString       ? first != 0
                       : type == ValueTypeNullString ? first == 0
                                                     : alphanumericString(value);
            accepted = accepted && quotingAllows(run, slot, slotIndex, entry.rule);
            slot.valueChecked = accepted ? 1 : 0;
        } else if (entry.kind == ValueTypeLiteral) {
            // As judgeValue judges it (the slot has a value); another text leaves the slot as
            // it is.
            const int match = compareNoCase(value, entry.name);
            if (match == 2) {
                // The same bytes: only the quoting may refuse it.
                slot.valueMessage = quotingMessage(run, slotIndex, entry.rule);
                if (slot.valueMessage == -1) slot.valueChecked = 1;
            } else if (match == 1) {
                judgeLiteralCaseMatch(run, slot, slotIndex, entry);
            }
            accepted = slot.valueChecked == 1;
        } else if (entry.kind == ValueTypePercent ||
                   (entry.kind == ValueTypePositiveInteger && positiveInteger(value))) {
            // As judgeValue judges them when the value is a positive integer or for a
            // percentage, which is not tried again without server-side words.
            accepted = entry.kind == ValueTypePositiveInteger || percent(value);
            accepted = accepted && quotingAllows(run, slot, slotIndex, entry.rule);
            slot.valueChecked = accepted ? 1 : 0;
        } else {
            accepted = judgeValueApart(run, slot, slotIndex, value, entry);
        }
        if (accepted) break;
    }
    const int n = pending.count++;
    pending.attributeIds[n] = attributeId;
    pending.walked[n] = walked;
    return 1;
}

}  // namespace

int checkAttributeValueOfTag(ValidateArgsClass* run, int slotIndex, int attributeId, PendingValueIds& pending)
{
    // The quickest way calls nothing: for entries that are always active and of the commonest
    // kinds, judged as judgeValue does. Whatever it meets that needs more, the quick way
    // judges again from the first entry on; judging is the same every time, so the slot ends
    // as if it had been judged that way alone.
    const ValueCache::Span* found = quickSpan(run, slotIndex, attributeId, pending);
    if (!found) return checkValueOfTagQuick(run, slotIndex, attributeId, pending);
    TagDisClass& slot = run->slots[slotIndex];
    const char* value = slot.valueCopy.getString();
    const char first = value[0];
    const ValueCache& cache = valueCache(run);
    const ValueCache::Span span = *found;

    const ValueRef* const refs = cache.refs.data() + span.begin;
    // A text that an entry of any text takes is taken, whichever entry takes it first: the
    // slot's other verdicts and the entries looked at are then never read.
    if (span.takesText >= 0 && first != 0 &&
        quotingMessage(run, slotIndex, refs[span.takesText].rule) == -1) {
        slot.serverSide = 0;
        slot.valueChecked = 1;
        return 1;
    }
    const int count = span.end - span.begin;
    int walked = 0;
    int checked = slot.valueChecked;
    int message = slot.valueMessage;
    while (walked < count) {
        const ValueRef& entry = refs[walked++];
        if (entry.activity != 1) return checkValueOfTagQuick(run, slotIndex, attributeId, pending);
        bool accepted;
        const int kind = entry.kind;
        if (entry.plain) {
            accepted = kind == ValueTypeString       ? first != 0
                       : kind == ValueTypeNullString ? first == 0
                                                     : alphanumericString(value);
        } else if (kind == ValueTypeLiteral) {
            const int match = compareNoCase(value, entry.name);
            if (match == 1) return checkValueOfTagQuick(run, slotIndex, attributeId, pending);
            // The same bytes: only the quoting may refuse it; another text leaves the slot
            // as it is.
            if (match == 2) {
                message = quotingMessage(run, slotIndex, entry.rule);
                if (message == -1) checked = 1;
            }
            if (checked == 1) break;
            continue;
        } else if (kind == ValueTypePercent) {
            accepted = percent(value);
        } else if (kind == ValueTypePositiveInteger && positiveInteger(value)) {
            accepted = true;
        } else {
            return checkValueOfTagQuick(run, slotIndex, attributeId, pending);
        }
        if (accepted) {
            const int quoting = quotingMessage(run, slotIndex, entry.rule);
            if (quoting != -1) {
                message = quoting;
                accepted = false;
            }
        }
        checked = accepted ? 1 : 0;
        if (accepted) break;
    }
    slot.serverSide = 0;
    slot.valueChecked = checked;
    slot.valueMessage = message;
    const int n = pending.count++;
    pending.attributeIds[n] = attributeId;
    pending.walked[n] = walked;
    return 1;
}

int addPendingValueIds(ValidateArgsClass* run, int slotIndex, PendingValueIds& pending)
{
    if (!run || slotIndex < 0 || slotIndex >= TagSlotCount) {
        pending.count = 0;
        return 1;
    }
    if (pending.count > 0) addPendingIds(run, run->slots[slotIndex], pending);
    return 1;
}

StrStore valueTypeDescription(int valueId)
{
    StrStore text;
    CfgStore* db = runDatabase(getCurrentRun());
    const TagStore* entry = db ? db->GetEntry(CfgTableValues, CfgById, valueId) : nullptr;
    if (!entry) return text;
    if (entry->kind == ValueTypeLiteral) {
        text << "\"" << entry->name.getString() << "\"";
        return text;
    }
    const char* description = valueTypeDescriptionText(entry->kind);
    if (description) text = description;
    return text;
}
