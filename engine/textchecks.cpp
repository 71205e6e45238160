// Characters and entities in the document text.
#include "engine/textchecks.h"

#include <cstdint>
#include <cstring>
#include <new>

#include "engine/cfgstore.h"
#include "engine/configoptions.h"
#include "engine/messagecatalog.h"
#include "engine/msgstore.h"
#include "engine/structurestore.h"
#include "engine/validateargs.h"
#include "foundation/asciichars.h"
#include "foundation/filestore.h"
#include "foundation/specificlocation.h"
#include "foundation/strstore.h"
#include "foundation/strstoreex.h"

namespace {

// ---- Built-in entity names ------------------------------------------------------------------

constexpr const char* Latin1EntityNames[] = {
    "nbsp",   "iexcl",  "cent",   "pound",  "curren", "yen",    "brvbar", "sect",   "uml",    "copy",
    "ordf",   "laquo",  "not",    "shy",    "reg",    "macr",   "deg",    "plusmn", "sup2",   "sup3",
    "acute",  "micro",  "para",   "middot", "cedil",  "sup1",   "ordm",   "raquo",  "frac14", "frac12",
    "frac34", "iquest", "Agrave", "Aacute", "Acirc",  "Atilde", "Auml",   "Aring",  "AElig",  "Ccedil",
    "Egrave", "Eacute", "Ecirc",  "Euml",   "Igrave", "Iacute", "Icirc",  "Iuml",   "ETH",    "Ntilde",
    "Ograve", "Oacute", "Ocirc",  "Otilde", "Ouml",   "times",  "Oslash", "Ugrave", "Uacute", "Ucirc",
    "Uuml",   "Yacute", "THORN",  "szlig",  "agrave", "aacute", "acirc",  "atilde", "auml",   "aring",
    "aelig",  "ccedil", "egrave", "eacute", "ecirc",  "euml",   "igrave", "iacute", "icirc",  "iuml",
    "eth",    "ntilde", "ograve", "oacute", "ocirc",  "otilde", "ouml",   "divide", "oslash", "ugrave",
    "uacute", "ucirc",  "uuml",   "yacute", "thorn",  "yuml",   "amp",    "gt",     "lt",     "quot",
};

constexpr const char* SymbolEntityNames[] = {
    "fnof",     "Alpha",  "Beta",   "Gamma",   "Delta",  "Epsilon", "Zeta",   "Eta",   "Theta", "Iota",
    "Kappa",    "Lambda", "Mu",     "Nu",      "Xi",     "Omicron", "Pi",     "Rho",   "Sigma", "Tau",
    "Upsilon",  "Phi",    "Chi",    "Psi",     "Omega",  "alpha",   "beta",   "gamma", "delta", "epsilon",
    "zeta",     "eta",    "theta",  "iota",    "kappa",  "lambda",  "mu",     "nu",    "xi",    "omicron",
    "pi",       "rho",    "sigmaf", "sigma",   "tau",    "upsilon", "phi",    "chi",   "psi",   "omega",
    "thetasym", "upsih",  "piv",    "bull",    "hellip", "prime",   "Prime",  "oline", "frasl", "weierp",
    "image",    "real",   "trade",  "alefsym", "larr",   "uarr",    "rarr",   "darr",  "harr",  "crarr",
    "lArr",     "uArr",   "rArr",   "dArr",    "hArr",   "forall",  "part",   "exist", "empty", "nabla",
    "isin",     "notin",  "ni",     "prod",    "sum",    "minus",   "lowast", "radic", "prop",  "infin",
    "ang",      "and",    "or",     "cap",     "cup",    "int",     "there4", "sim",   "cong",  "asymp",
    "ne",       "equiv",  "le",     "ge",      "sub",    "sup",     "nsub",   "sube",  "supe",  "oplus",
    "otimes",   "perp",   "sdot",   "lceil",   "rceil",  "lfloor",  "rfloor", "lang",  "rang",  "loz",
    "spades",   "clubs",  "hearts", "diams",
};

constexpr const char* SpecialEntityNames[] = {
    "quot",  "amp",   "lt",     "gt",    "OElig",  "oelig",  "Scaron", "scaron", "Yuml",   "circ",  "tilde",
    "ensp",  "emsp",  "thinsp", "zwnj",  "zwj",    "lrm",    "rlm",    "ndash",  "mdash",  "lsquo", "rsquo",
    "sbquo", "ldquo", "rdquo",  "bdquo", "dagger", "Dagger", "permil", "lsaquo", "rsaquo", "euro",
};

static_assert(sizeof(Latin1EntityNames) / sizeof(Latin1EntityNames[0]) == 100);
static_assert(sizeof(SymbolEntityNames) / sizeof(SymbolEntityNames[0]) == 124);
static_assert(sizeof(SpecialEntityNames) / sizeof(SpecialEntityNames[0]) == 32);

struct EntitySet {
    const char* const* names;
    int count;
};

constexpr EntitySet BuiltinEntitySets[BuiltinEntitySetCount] = {
    {Latin1EntityNames, 100},
    {SymbolEntityNames, 124},
    {SpecialEntityNames, 32},
};

// No built-in name is longer than this.
const size_t LongestBuiltinName = 8;

// ---- Assigned code points ---------------------------------------------------------------------

// Inclusive ranges, ascending; each list ends with -1.
constexpr int UnicodeRangeLow[] = {
    32,     160,    546,    592,    688,    768,    864,    884,    890,    894,    900,    908,    910,
    931,    976,    1024,   1160,   1232,   1272,   1280,   1329,   1369,   1377,   1417,   1425,   1443,
    1467,   1488,   1520,   1548,   1563,   1567,   1569,   1600,   1632,   1776,   1792,   1807,   1840,
    1920,   2305,   2309,   2364,   2384,   2392,   2433,   2437,   2447,   2451,   2474,   2482,   2486,
    2492,   2494,   2503,   2507,   2519,   2524,   2527,   2534,   2562,   2565,   2575,   2579,   2602,
    2610,   2613,   2616,   2620,   2622,   2631,   2635,   2649,   2654,   2662,   2689,   2693,   2701,
    2703,   2707,   2730,   2738,   2741,   2748,   2759,   2763,   2768,   2784,   2790,   2817,   2821,
    2831,   2835,   2858,   2866,   2870,   2876,   2887,   2891,   2902,   2908,   2911,   2918,   2946,
    2949,   2958,   2962,   2969,   2972,   2974,   2979,   2984,   2990,   2999,   3006,   3014,   3018,
    3031,   3047,   3073,   3077,   3086,   3090,   3114,   3125,   3134,   3142,   3146,   3157,   3168,
    3174,   3202,   3205,   3214,   3218,   3242,   3253,   3262,   3270,   3274,   3285,   3294,   3296,
    3302,   3330,   3333,   3342,   3346,   3370,   3390,   3398,   3402,   3415,   3424,   3430,   3458,
    3461,   3482,   3507,   3517,   3520,   3530,   3535,   3542,   3544,   3570,   3585,   3647,   3713,
    3716,   3719,   3722,   3725,   3732,   3737,   3745,   3749,   3751,   3754,   3757,   3771,   3776,
    3782,   3784,   3792,   3804,   3840,   3913,   3953,   3984,   3993,   4030,   4047,   4096,   4131,
    4137,   4140,   4150,   4160,   4256,   4304,   4347,   4352,   4447,   4520,   4608,   4616,   4680,
    4682,   4688,   4696,   4698,   4704,   4744,   4746,   4752,   4784,   4786,   4792,   4800,   4802,
    4808,   4816,   4824,   4848,   4880,   4882,   4888,   4896,   4936,   4961,   5024,   5121,   5760,
    5792,   5888,   5902,   5920,   5952,   5984,   5998,   6002,   6016,   6112,   6144,   6160,   6176,
    6272,   7680,   7840,   7936,   7960,   7968,   8008,   8016,   8025,   8027,   8029,   8031,   8064,
    8118,   8134,   8150,   8157,   8178,   8182,   8192,   8279,   8287,   8298,   8308,   8352,   8400,
    8448,   8509,   8531,   8592,   9216,   9280,   9312,   9472,   9750,   9753,   9856,   9985,   9990,
    9996,   10025,  10061,  10063,  10070,  10072,  10081,  10136,  10161,  10192,  10224,  11904,  11931,
    12032,  12272,  12288,  12353,  12441,  12549,  12593,  12688,  12784,  12832,  12881,  12927,  13008,
    13056,  13179,  13280,  13312,  19968,  40960,  42128,  44032,  63744,  64048,  64256,  64275,  64285,
    64312,  64318,  64320,  64323,  64326,  64467,  64848,  64914,  65008,  65024,  65056,  65072,  65097,
    65108,  65128,  65136,  65142,  65279,  65281,  65474,  65482,  65490,  65498,  65504,  65512,  65529,
    66304,  66336,  66352,  66560,  66600,  118784, 119040, 119082, 119808, 119894, 119966, 119970, 119973,
    119977, 119982, 119995, 119997, 120002, 120005, 120071, 120077, 120086, 120094, 120123, 120128, 120134,
    120138, 120146, 120488, 120782, 131072, 194560, 917505, 917536, -1,
};

constexpr int UnicodeRangeHigh[] = {
    126,    544,    563,    685,    750,    847,    879,    885,    890,    894,    906,    908,    929,
    974,    1014,   1158,   1230,   1269,   1273,   1295,   1366,   1375,   1415,   1418,   1441,   1465,
    1476,   1514,   1524,   1548,   1563,   1567,   1594,   1621,   1773,   1790,   1805,   1836,   1866,
    1969,   2307,   2361,   2381,   2388,   2416,   2435,   2444,   2448,   2472,   2480,   2482,   2489,
    2492,   2500,   2504,   2509,   2519,   2525,   2531,   2554,   2562,   2570,   2576,   2600,   2608,
    2611,   2614,   2617,   2620,   2626,   2632,   2637,   2652,   2654,   2676,   2691,   2699,   2701,
    2705,   2728,   2736,   2739,   2745,   2757,   2761,   2765,   2768,   2784,   2799,   2819,   2828,
    2832,   2856,   2864,   2867,   2873,   2883,   2888,   2893,   2903,   2909,   2913,   2928,   2947,
    2954,   2960,   2965,   2970,   2972,   2975,   2980,   2986,   2997,   3001,   3010,   3016,   3021,
    3031,   3058,   3075,   3084,   3088,   3112,   3123,   3129,   3140,   3144,   3149,   3158,   3169,
    3183,   3203,   3212,   3216,   3240,   3251,   3257,   3268,   3272,   3277,   3286,   3294,   3297,
    3311,   3331,   3340,   3344,   3368,   3385,   3395,   3400,   3405,   3415,   3425,   3439,   3459,
    3478,   3505,   3515,   3517,   3526,   3530,   3540,   3542,   3551,   3572,   3642,   3675,   3714,
    3716,   3720,   3722,   3725,   3735,   3743,   3747,   3749,   3751,   3755,   3769,   3773,   3780,
    3782,   3789,   3801,   3805,   3911,   3946,   3979,   3991,   4028,   4044,   4047,   4129,   4135,
    4138,   4146,   4153,   4185,   4293,   4344,   4347,   4441,   4514,   4601,   4614,   4678,   4680,
    4685,   4694,   4696,   4701,   4742,   4744,   4749,   4782,   4784,   4789,   4798,   4800,   4805,
    4814,   4822,   4846,   4878,   4880,   4885,   4894,   4934,   4954,   4988,   5108,   5750,   5788,
    5872,   5900,   5908,   5942,   5971,   5996,   6000,   6003,   6108,   6121,   6158,   6169,   6263,
    6313,   7835,   7929,   7957,   7965,   8005,   8013,   8023,   8025,   8027,   8029,   8061,   8116,
    8132,   8147,   8155,   8175,   8180,   8190,   8274,   8279,   8291,   8305,   8334,   8369,   8426,
    8506,   8523,   8579,   9166,   9254,   9290,   9470,   9747,   9751,   9853,   9865,   9988,   9993,
    10023,  10059,  10061,  10066,  10070,  10078,  10132,  10159,  10174,  10219,  11007,  11929,  12019,
    12245,  12283,  12351,  12438,  12543,  12588,  12686,  12727,  12828,  12867,  12923,  13003,  13054,
    13174,  13277,  13310,  19893,  40869,  42124,  42182,  55203,  64045,  64106,  64262,  64279,  64310,
    64316,  64318,  64321,  64324,  64433,  64831,  64911,  64967,  65020,  65039,  65059,  65094,  65106,
    65126,  65131,  65140,  65276,  65279,  65470,  65479,  65487,  65495,  65500,  65510,  65518,  65533,
    66334,  66339,  66378,  66597,  66637,  119029, 119078, 119261, 119892, 119964, 119967, 119970, 119974,
    119980, 119993, 119995, 120000, 120003, 120069, 120074, 120084, 120092, 120121, 120126, 120132, 120134,
    120144, 120483, 120777, 120831, 173782, 195101, 917505, 917631, -1,
};

constexpr int AssignedRangeCount = static_cast<int>(sizeof(UnicodeRangeLow) / sizeof(int)) - 1;
static_assert(sizeof(UnicodeRangeLow) == sizeof(UnicodeRangeHigh));

// The first 65,536 code points in blocks of 16, two bits each: 0 none of the block is
// assigned, 1 all of it, 2 part of it (the ranges are searched). Most references on a page
// (dashes, quotes, the euro sign...) fall in a block of one verdict. Made by the compiler.
struct AssignedBlocks {
    static constexpr int Shift = 4;
    static constexpr int Count = 65536 >> Shift;
    unsigned char bits[Count / 4];
    constexpr AssignedBlocks() : bits()
    {
        for (int r = 0; r < AssignedRangeCount; ++r) {
            const int low = UnicodeRangeLow[r];
            const int high = UnicodeRangeHigh[r];
            if (low > 65535) break;
            for (int b = low >> Shift; b <= ((high > 65535 ? 65535 : high) >> Shift); ++b) {
                const int first = b << Shift;
                const int last = first + (1 << Shift) - 1;
                // The ranges do not overlap: a block covered whole by one is no other's.
                set(b, low <= first && high >= last ? 1 : 2);
            }
        }
    }
    constexpr void set(int block, int kind)
    {
        bits[block >> 2] = static_cast<unsigned char>(bits[block >> 2] | (kind << (2 * (block & 3))));
    }
    int kind(int codePoint) const
    {
        const int block = codePoint >> Shift;
        return (bits[block >> 2] >> (2 * (block & 3))) & 3;
    }
};
constexpr AssignedBlocks assignedBlocks;

// ---- Small helpers ----------------------------------------------------------------------------

int hexValue(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// A name as messages show it: at most EntityShownNameLength characters, and a longer one cut
// there says so, so that nobody looks for the short name in the page.
StrStore shownForm(const char* name, size_t length)
{
    StrStore shown;
    const bool cut = length > static_cast<size_t>(EntityShownNameLength);
    if (cut) length = static_cast<size_t>(EntityShownNameLength);
    shown.addString(name ? name : "", static_cast<int>(length));
    if (cut) shown.addString(EntityCutMark);
    return shown;
}
StrStore shownForm(const char* name) { return shownForm(name, name ? std::strlen(name) : 0); }

CfgStore* runDatabase(ValidateArgsClass* run)
{
    if (run && run->tagDatabase) return run->tagDatabase;
    return GetCurrentCfgStore();
}

int entityOption(ValidateArgsClass* run, uint32_t bit)
{
    return run ? run->testOption(OptionWordEntity, bit) : 0;
}

// Whether a message of this class would only be dropped because its limit was reached. Such
// messages are owned but never reported, so a line full of bad references would otherwise
// pile up millions of them; the hint that goes with the message is still emitted.
bool droppedAtLimit(ValidateArgsClass* run, bool error)
{
    MsgStore* messages = run ? run->getMessages() : nullptr;
    if (!messages) return false;
    if (!error && run->testOption(OptionWordValidator250, Validator250Bits::ChangeWarningsToErrors))
        error = true;
    return error ? messages->isErrorLimitReached() == 1 : messages->isWarningLimitReached() == 1;
}

void emitEntityError(int number, const SpecificLocation* location, const char* t1, const char* t2, int hint)
{
    ValidateArgsClass* run = getCurrentRun();
    if (droppedAtLimit(run, true)) {
        // A line of bad references past the limit would send the same hint for each of
        // them; once the validated messages keep it, sending it again changes nothing.
        if (!hint || (run && run->hintAlreadyKept == hint)) return;
        emitHintMessage(hint, nullptr);
        MsgStore* kept = run ? run->validatedMessages : nullptr;
        if (kept && getCurrentMessageRun() == run && kept->hasComment(hint, 1) == 1)
            run->hintAlreadyKept = hint;
        return;
    }
    emitErrorMessage(number, location, t1, t2, 0);
}

// The numeric-reference test on a name given by its characters. Hints 213 and 214 go out
// only with hints set.
int numericReference(const char* name, size_t length, bool hints)
{
    if (length < 1 || name[0] != '#') return 0;
    const bool hexadecimal = length >= 2 && name[1] == 'x';
    // The digits are checked and their value taken in one pass. The value saturates:
    // anything beyond the last code point is simply not assigned.
    const long long ceiling = 0x7fffffffLL;
    long long value = 0;
    if (hexadecimal) {
        for (size_t i = 2; i < length; ++i) {
            const int digit = hexValue(name[i]);
            if (digit < 0) return 0;
            value = value * 16 + digit;
            if (value > ceiling) value = ceiling;
        }
    } else {
        for (size_t i = 1; i < length; ++i) {
            const unsigned digit = static_cast<unsigned>(static_cast<unsigned char>(name[i])) - '0';
            if (digit > 9) return 0;
            value = value * 10 + digit;
            if (value > ceiling) value = ceiling;
        }
    }
    ValidateArgsClass* run = getCurrentRun();
    if (hexadecimal && !entityOption(run, EntityBits::AllowHexadecimalEntities)) {
        if (hints && run) emitHintMessage(213, nullptr);
        return 0;
    }
    if (value == 9 || value == 10) return 1;
    if (value >= 127 && value <= 159) return 0;
    if (value >= 32 && value <= 255) return 1;
    if (isAssignedCodePoint(value)) {
        if (entityOption(run, EntityBits::IncludeUnicode)) return 1;
        if (hints && run) emitHintMessage(214, nullptr);
        return 0;
    }
    return 0;
}

// The built-in names grouped by their first letter (in lower case) and their length, each
// group in the order the sets are searched: a name is compared only with the few names that
// can match it at all.
struct BuiltinNameIndex {
    static constexpr int Letters = 26;
    static constexpr int Lengths = static_cast<int>(LongestBuiltinName) + 1;
    static constexpr int Groups = Letters * Lengths;
    static constexpr int NameCount = 100 + 124 + 32;
    int start[Groups + 1] = {};  // group g holds names[start[g] .. start[g + 1] - 1]
    // Each name as its set (high byte) and place in the set: numbers, not pointers, so that
    // the index needs no relocation when the library is loaded.
    unsigned short refs[NameCount] = {};
    uint64_t keys[NameCount] = {};  // each name's characters as one number (keyOf)
    // The keys once more, hashed into a table a quarter full (0 marks a free slot; no key is
    // 0), so that an exact spelling is found in one or two looks.
    static constexpr int SpellingSlots = 1024;
    uint64_t spellings[SpellingSlots] = {};

    static constexpr unsigned slotOf(uint64_t key)
    {
        return static_cast<unsigned>((key * 0x9E3779B97F4A7C15ULL) >> 54);
    }

    // The characters of a name of up to eight as one number, the first in the lowest byte.
    static constexpr uint64_t keyOf(const char* name, size_t length)
    {
        uint64_t key = 0;
        for (size_t k = 0; k < length; ++k)
            key |= static_cast<uint64_t>(static_cast<unsigned char>(name[k])) << (8 * k);
        return key;
    }

    // keyOf for a name of 1 to 8 characters, read in a few loads of two, four or eight bytes
    // (overlapping where the length is between their sizes) instead of one by one.
    static uint64_t keyOfShort(const char* name, size_t length)
    {
        if (length >= 4) {
            if (length == 8) {
                uint64_t key;
                std::memcpy(&key, name, 8);
                return littleEndian(key);
            }
            uint32_t low, high;
            std::memcpy(&low, name, 4);
            std::memcpy(&high, name + length - 4, 4);
            return static_cast<uint64_t>(littleEndian(low)) |
                   (static_cast<uint64_t>(littleEndian(high)) << (8 * (length - 4)));
        }
        if (length >= 2) {
            const uint64_t low = static_cast<unsigned char>(name[0]) |
                                 (static_cast<uint64_t>(static_cast<unsigned char>(name[1])) << 8);
            return low | (static_cast<uint64_t>(static_cast<unsigned char>(name[length - 1]))
                          << (8 * (length - 1)));
        }
        return static_cast<unsigned char>(name[0]);
    }
    template <typename T>
    static T littleEndian(T value)
    {
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
        return __builtin_bswap64(value) >> (64 - 8 * sizeof(T));
#else
        return value;
#endif
    }

    static constexpr int group(char first, size_t length)
    {
        const char c = ascii::toLower(first);
        if (c < 'a' || c > 'z' || length == 0 || length > LongestBuiltinName) return -1;
        return (c - 'a') * Lengths + static_cast<int>(length);
    }

    static constexpr size_t lengthOf(const char* name)
    {
        size_t length = 0;
        while (name[length]) ++length;
        return length;
    }

    // Made by the compiler: nothing to build or guard at run time.
    constexpr BuiltinNameIndex()
    {
        int sizes[Groups] = {};
        for (const EntitySet& set : BuiltinEntitySets)
            for (int i = 0; i < set.count; ++i) ++sizes[group(set.names[i][0], lengthOf(set.names[i]))];
        start[0] = 0;
        for (int g = 0; g < Groups; ++g) start[g + 1] = start[g] + sizes[g];
        int next[Groups] = {};
        for (int g = 0; g < Groups; ++g) next[g] = start[g];
        for (int s = 0; s < BuiltinEntitySetCount; ++s) {
            const EntitySet& set = BuiltinEntitySets[s];
            for (int i = 0; i < set.count; ++i) {
                const size_t length = lengthOf(set.names[i]);
                const int at = next[group(set.names[i][0], length)]++;
                refs[at] = static_cast<unsigned short>((s << 8) | i);
                keys[at] = keyOf(set.names[i], length);
                unsigned slot = slotOf(keys[at]);
                while (spellings[slot] != 0 && spellings[slot] != keys[at])
                    slot = (slot + 1) & (SpellingSlots - 1);
                spellings[slot] = keys[at];
            }
        }
    }

    const char* name(int at) const { return BuiltinEntitySets[refs[at] >> 8].names[refs[at] & 0xff]; }
};

constexpr BuiltinNameIndex theBuiltinNameIndex;

inline const BuiltinNameIndex& builtinNameIndex() { return theBuiltinNameIndex; }

// Whether the name is a built-in name exactly as the sets spell it (builtinLookup(name,
// length, nullptr) == 1): its characters as one number, looked for in the hashed table,
// without a call.
inline bool isBuiltinSpelling(const char* name, size_t length)
{
    if (length - 1 >= LongestBuiltinName) return false;  // empty, or longer than any
    const BuiltinNameIndex& index = builtinNameIndex();
    const uint64_t key = BuiltinNameIndex::keyOfShort(name, length);
    for (unsigned slot = BuiltinNameIndex::slotOf(key);;
         slot = (slot + 1) & (BuiltinNameIndex::SpellingSlots - 1)) {
        const uint64_t found = index.spellings[slot];
        if (found == key) return true;
        if (found == 0) return false;
    }
}

// The built-in lookup on a name given by its characters; the spelling of a match ignoring
// case goes to *suggestion (when given).
int builtinLookup(const char* name, size_t length, const char** suggestion)
{
    const int g = BuiltinNameIndex::group(length > 0 ? name[0] : '\0', length);
    if (g < 0) return 0;
    const BuiltinNameIndex& index = builtinNameIndex();
    // The names of a group have the name's length. Exact spellings are looked for first
    // (most names are written as the sets write them); the spellings ignoring case are
    // compared only where they are answered: the last of them in the group's order before
    // the exact one, or in the whole group when there is none, is the suggestion.
    const int first = index.start[g];
    int end = index.start[g + 1];
    if (!suggestion) {
        // Only an exact spelling is asked for: one comparison of numbers per name.
        const uint64_t key = BuiltinNameIndex::keyOfShort(name, length);
        for (int i = first; i < end; ++i)
            if (index.keys[i] == key) return 1;
    }
    int result = 0;
    for (int i = first; i < end; ++i) {
        const char* candidate = index.name(i);
        size_t k = 0;
        while (k < length && candidate[k] == name[k]) ++k;
        if (k == length) {
            if (!suggestion) return 1;
            end = i;
            result = 1;
            break;
        }
    }
    for (int i = first; i < end; ++i) {
        const char* candidate = index.name(i);
        bool same = true;
        for (size_t k = 0; k < length && same; ++k)
            same = ascii::toLower(candidate[k]) == ascii::toLower(name[k]);
        if (same) {
            if (result == 0) result = 2;
            if (suggestion) *suggestion = candidate;
        }
    }
    return result;
}

// An entity of the tag database with exactly this name whose category is active, decided
// without messages: "(all)" counts as active, "(undefined)" as inactive.
bool databaseEntityKnown(CfgStore* db, const char* name)
{
    if (!db) return false;
    const int first = db->FindByName(CfgTableEntities, 1, name);
    if (first < 0) return false;
    const int count = db->GetCount(CfgTableEntities);
    for (int p = first; p < count; ++p) {
        const TagStore* entry = db->GetEntry(CfgTableEntities, CfgByPosition, p);
        if (!entry || !ascii::equalsNoCase(entry->name.getString(), name)) break;
        if (std::strcmp(entry->name.getString(), name) != 0) continue;
        if (db->GetKind(CfgTableCategories, CfgById, entry->category) == CfgKindCategoryAll ||
            db->IsCategoryActive(entry->category) == 1)
            return true;
    }
    return false;
}

// Where the next ';' of a line lies, remembered between the calls for one line so that a line
// with many '&' and a far (or no) ';' is searched once, not once per '&'. The key names the
// run, its document, the line and its number; the tokenizer only moves forward within a line.
struct SemicolonCache {
    const void* run = nullptr;
    const void* document = nullptr;
    const char* line = nullptr;
    int lineNumber = -1;
    const char* searchedFrom = nullptr;  // the search began after this '&'
    const char* semicolon = nullptr;     // the first ';' after it, or null
    const char* end = nullptr;           // the line's terminator, when no ';' was found
};

// lineEnd: the line's terminator when the caller knows it (null: measured here); document:
// the document the line belongs to.
const char* findSemicolon(ValidateArgsClass* run, const void* document, const char* line, const char* lineEnd,
                          const char* ampersand)
{
    SemicolonCache outsideRun;  // without a run nothing is kept
    SemicolonCache& c = run ? run->caches.get<SemicolonCache>(RunCaches::Semicolons) : outsideRun;
    const int lineNumber = run ? run->lineLocation.getLine() : -1;
    const bool sameLine = c.run == run && c.document == document && c.line == line &&
                          c.lineNumber == lineNumber && c.searchedFrom && ampersand > c.searchedFrom;
    if (sameLine) {
        if (c.semicolon && ampersand < c.semicolon && *c.semicolon == ';') return c.semicolon;
        if (!c.semicolon && c.end && ampersand < c.end && *c.end == '\0') return nullptr;
    }
    const char* semicolon;
    const char* end = nullptr;
    if (lineEnd) {
        semicolon = static_cast<const char*>(
            std::memchr(ampersand + 1, ';', static_cast<size_t>(lineEnd - (ampersand + 1))));
        if (!semicolon) end = lineEnd;
    } else {
        semicolon = std::strchr(ampersand + 1, ';');
        if (!semicolon) end = ampersand + 1 + std::strlen(ampersand + 1);
    }
    c.run = run;
    c.document = document;
    c.line = line;
    c.lineNumber = lineNumber;
    c.searchedFrom = ampersand;
    c.semicolon = semicolon;
    c.end = end;
    return semicolon;
}

// The first ';' or '&' among the eight characters from text, or null when there is none.
inline const char* firstSemicolonOrAmpersand(const char* text)
{
    constexpr uint64_t ones = 0x0101010101010101ULL;
    constexpr uint64_t highs = 0x8080808080808080ULL;
    uint64_t word;
    std::memcpy(&word, text, 8);
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
    word = __builtin_bswap64(word);
#endif
    // A byte of x is zero where the character is the one looked for; the lowest flagged byte
    // is exact (a borrow only flags bytes above a zero one).
    const uint64_t semicolons = word ^ (ones * ';');
    const uint64_t ampersands = word ^ (ones * '&');
    const uint64_t found =
        ((semicolons - ones) & ~semicolons & highs) | ((ampersands - ones) & ~ampersands & highs);
    if (!found) return nullptr;
    return text + (__builtin_ctzll(found) >> 3);
}

// While a reference in text is checked, the character being read is its '&': the messages
// given at the run's current position (a name not known, one known in another case or only
// in an inactive category) point at it, not at the start of its line, so that the editor's
// caret lands on the reference.
class ReadingAt {
public:
    ReadingAt(ValidateArgsClass* run, const SpecificLocation& place) : run_(run)
    {
        if (!run_) return;
        saved_ = run_->lineLocation;
        run_->lineLocation = place;
    }
    ~ReadingAt()
    {
        if (run_) run_->lineLocation = saved_;
    }
    ReadingAt(const ReadingAt&) = delete;
    ReadingAt& operator=(const ReadingAt&) = delete;

private:
    ValidateArgsClass* run_;
    SpecificLocation saved_;
};

// The ';' that closes the reference at ampersand when the quick look did not find one (the
// line's terminator or another '&' came first, or the line was not measured): searched for,
// remembered for the rest of the line. Null when the reference is reported as not closed
// (95) or as running over the next '&' (96). Kept out of line: a valid page never needs it.
[[gnu::noinline]] const char* semicolonTheLongWay(ValidateArgsClass* run, const char* lineText,
                                                  const char* lineEnd, const char* ampersand,
                                                  const void* document, const SpecificLocation& place)
{
    if (!document && run) document = run->getDocument();
    const char* semicolon = findSemicolon(run, document, lineText, lineEnd, ampersand);
    if (!semicolon) {
        if (run) run->messageLocation = place;
        emitEntityError(95, &place, nullptr, nullptr, 207);
        return nullptr;
    }
    const char* name = ampersand + 1;
    const size_t length = static_cast<size_t>(semicolon - name);
    if (length != 0 && std::memchr(name, '&', length)) {
        // Not a name: it runs over the next '&' (which is checked on its own). Only the
        // numeric test could say more, and a digit string holds no '&'.
        if (run) run->messageLocation = place;
        const StrStore shown = shownForm(name, length);
        const ReadingAt reading(run, place);
        emitEntityError(96, nullptr, shown.getString(), nullptr, 0);
        return nullptr;
    }
    return semicolon;
}

// The full check of a name that is neither a built-in name as the sets spell it nor a valid
// numeric reference: 1 valid, 0 reported, -1 when memory ran out. Kept out of line, so that
// the common path keeps a small frame.
[[gnu::noinline]] int checkOtherName(ValidateArgsClass* run, const SpecificLocation& place, const char* name,
                                     size_t length)
{
    const ReadingAt reading(run, place);
    // The name as a text of its own: short names (all real ones) in a buffer here.
    char buffer[64];
    StrStore text;
    const char* nameText = buffer;
    if (length < sizeof(buffer)) {
        std::memcpy(buffer, name, length);
        buffer[length] = '\0';
    } else {
        if (!text.addString(name, static_cast<int>(length))) return -1;
        nameText = text.getString();
    }
    return checkEntityName(nameText, nullptr, 1) ? 1 : 0;
}

// checkEntityInText with what the caller may know already: the line's terminator (null: the
// text is measured), the document the line belongs to and the run's structure (both asked
// for when null).
[[gnu::always_inline]] inline const char* checkEntityAt(const char* lineText, const char* lineEnd,
                                                        const char* ampersand, const void* document,
                                                        StructureStore* structure)
{
    if (!lineText || !ampersand) return ampersand;
    ValidateArgsClass* run = getCurrentRun();
    SpecificLocation place;
    if (run) place = run->lineLocation;
    place.setColumn(static_cast<int>(ampersand - lineText) + 1);

    const char* name = ampersand + 1;
    const char* semicolon = nullptr;
    if (lineEnd) {
        // Nearly every reference is a name closed by ';' before any other '&': its end is found
        // by looking at its few characters. Any other case (another '&' first, or no ';') takes
        // the search below, which remembers its answer for the rest of the line.
        const char* q = name;
        if (lineEnd - name >= 8) {
            // The first eight characters at once: a name of up to seven is closed in them.
            const char* stop = firstSemicolonOrAmpersand(name);
            if (stop) {
                if (*stop == ';') semicolon = stop;
                q = lineEnd;  // decided
            } else {
                q = name + 8;
            }
        }
        while (q < lineEnd && *q != ';' && *q != '&') ++q;
        if (q < lineEnd && *q == ';') semicolon = q;
    }
    if (!semicolon) {
        semicolon = semicolonTheLongWay(run, lineText, lineEnd, ampersand, document, place);
        if (!semicolon) return ampersand;
    }

    const size_t length = static_cast<size_t>(semicolon - name);
    if (length == 0) return ampersand;

    if (run) run->messageLocation = place;
    // Most names are built-in ones written as they are, or numeric references: such a name
    // is valid as it stands (neither holds a "##" that could make another name of it), and
    // the full check, with its hints, is left for the others.
    if (!isBuiltinSpelling(name, length) && !(name[0] == '#' && numericReference(name, length, false))) {
        const int verdict = checkOtherName(run, place, name, length);
        if (verdict < 0) return nullptr;
        if (verdict == 0) return ampersand;
    }

    if (!structure) structure = run ? run->getStructure() : nullptr;
    if (!structure) return semicolon;
    // The entity is recorded with its verdict (valid) as value 0; the structure keeps its own
    // copy of the name and its place, taken straight from the line.
    if (structure->addEntityNamed(name, static_cast<int>(length), place, 1) < 0) return nullptr;
    return semicolon;
}

}  // namespace

// ---- Data ---------------------------------------------------------------------------------------

int builtinEntitySetSize(int set)
{
    return (set >= 0 && set < BuiltinEntitySetCount) ? BuiltinEntitySets[set].count : -1;
}

const char* builtinEntityName(int set, int index)
{
    if (set < 0 || set >= BuiltinEntitySetCount) return nullptr;
    if (index < 0 || index >= BuiltinEntitySets[set].count) return nullptr;
    return BuiltinEntitySets[set].names[index];
}

int isAssignedCodePoint(long long codePoint)
{
    if (codePoint >= 0 && codePoint < 65536) {
        const int kind = assignedBlocks.kind(static_cast<int>(codePoint));
        if (kind < 2) return kind;
    }
    // Binary search for the last range whose low bound is at or below the code point.
    int low = 0;
    int high = AssignedRangeCount - 1;
    int found = -1;
    while (low <= high) {
        const int middle = low + (high - low) / 2;
        if (UnicodeRangeLow[middle] <= codePoint) {
            found = middle;
            low = middle + 1;
        } else {
            high = middle - 1;
        }
    }
    return (found >= 0 && codePoint <= UnicodeRangeHigh[found]) ? 1 : 0;
}

int assignedCodePointRangeCount() { return AssignedRangeCount; }

// ---- The checks -----------------------------------------------------------------------------

int isNumericReference(const char* name)
{
    if (!name) return 0;
    return numericReference(name, std::strlen(name), true);
}

int builtinEntityLookup(const char* name, StrStore* suggestion)
{
    if (!name) return 0;
    const char* spelling = nullptr;
    const int result = builtinLookup(name, std::strlen(name), &spelling);
    if (spelling && suggestion) *suggestion = spelling;
    return result;
}

int isKnownEntity(const char* name)
{
    if (!name || !*name) return 0;
    // No entity name holds an '&'; such a "name" runs over the next reference.
    if (std::strchr(name, '&')) return 0;
    const size_t length = std::strlen(name);
    if (numericReference(name, length, true)) return 1;
    if (isBuiltinSpelling(name, length)) return 1;
    return databaseEntityKnown(runDatabase(getCurrentRun()), name) ? 1 : 0;
}

int reportEntityCase(const char* shownName, const char* suggestion)
{
    StrStore shown = shownForm(shownName);
    if (!suggestion || !*suggestion)
        emitEntityError(97, nullptr, shown.getString(), nullptr, 0);
    else
        emitEntityError(303, nullptr, shown.getString(), suggestion, 0);
    return 1;
}

int checkEntityName(const char* name, const char* shownName, int flags)
{
    if (!name || !*name) return 0;
    ValidateArgsClass* run = getCurrentRun();
    // The name as messages show it, made only for a message.
    const char* shownSource = shownName ? shownName : name;

    // Inside a ColdFusion output block "##" stands for a single '#'.
    StrStore unescaped;
    const char* checked = name;
    if ((flags & 1) && std::strstr(name, "##")) {
        StructureStore* structure = run ? run->getStructure() : nullptr;
        if (structure && structure->isTagOpen("cfoutput", 1) == 1) {
            unescaped = name;
            unescaped.replaceAll("##", "#", 1);
            checked = unescaped.getString();
        }
    }

    const size_t length = std::strlen(checked);
    if (numericReference(checked, length, true)) return 1;
    const char* suggestion = nullptr;
    const int builtin = builtinLookup(checked, length, &suggestion);
    if (builtin == 1) return 1;

    CfgStore* db = runDatabase(run);
    const int first = db ? db->FindByName(CfgTableEntities, 1, checked) : -1;
    if (first < 0) {
        if (builtin == 2) {
            reportEntityCase(shownSource, suggestion);
        } else {
            const StrStore shown = shownForm(shownSource);
            emitEntityError(96, nullptr, shown.getString(), nullptr, 0);
        }
        return 0;
    }
    const int count = db->GetCount(CfgTableEntities);
    for (int p = first; p < count; ++p) {
        const TagStore* entry = db->GetEntry(CfgTableEntities, CfgByPosition, p);
        if (!entry || !ascii::equalsNoCase(entry->name.getString(), checked)) break;
        const bool active = isCategoryActive(entry->category, entry->name.getString(), 1) == 1 ||
                            db->IsCategoryActive(entry->category) == 1;
        if (!active) continue;
        if (std::strcmp(entry->name.getString(), checked) == 0) return 1;
        suggestion = entry->name.getString();
    }
    reportEntityCase(shownSource, suggestion);
    return 0;
}

const char* checkEntityInText(const char* lineText, const char* ampersand)
{
    return checkEntityAt(lineText, nullptr, ampersand, nullptr, nullptr);
}

const char* checkEntityInLine(const char* lineText, const char* lineEnd, const char* ampersand,
                              const void* document, StructureStore* structure)
{
    return checkEntityAt(lineText, lineEnd, ampersand, document, structure);
}

int checkHighAscii()
{
    ValidateArgsClass* run = getCurrentRun();
    FileStore* document = run ? run->getDocument() : nullptr;
    if (!document) return 1;
    const int lines = document->getNumberOfLines();
    for (int i = 0; i < lines; ++i) {
        const char* text = document->getLineText(i);
        if (!text) continue;
        const char* p = text;
        while (*p && static_cast<unsigned char>(*p) <= 0x7f) ++p;
        if (!*p) continue;
        if (droppedAtLimit(run, false)) {
            emitHintMessage(206, nullptr);
            continue;
        }
        SpecificLocation place;
        place.set(static_cast<int>(p - text) + 1, i + 1, i + 1);
        emitNote(93, &place, nullptr, nullptr);
    }
    return 1;
}
