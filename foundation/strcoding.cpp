// Character references and backslash escapes of StrStore.

#include "foundation/strstore.h"

#include <cstring>

const CharacterEntity CharacterEntityTable[] = {
    {"quot", 34},    {"amp", 38},     {"lt", 60},      {"gt", 62},      {"nbsp", 160},   {"iexcl", 161},
    {"cent", 162},   {"pound", 163},  {"curren", 164}, {"yen", 165},    {"brvbar", 166}, {"sect", 167},
    {"uml", 168},    {"copy", 169},   {"ordf", 170},   {"laquo", 171},  {"not", 172},    {"shy", 173},
    {"reg", 174},    {"macr", 175},   {"deg", 176},    {"plusmn", 177}, {"sup2", 178},   {"sup3", 179},
    {"acute", 180},  {"micro", 181},  {"para", 182},   {"middot", 183}, {"cedil", 184},  {"sup1", 185},
    {"ordm", 186},   {"raquo", 187},  {"frac14", 188}, {"frac12", 189}, {"frac34", 190}, {"iquest", 191},
    {"Agrave", 192}, {"Aacute", 193}, {"Acirc", 194},  {"Atilde", 195}, {"Auml", 196},   {"Aring", 197},
    {"AElig", 198},  {"Ccedil", 199}, {"Egrave", 200}, {"Eacute", 201}, {"Ecirc", 202},  {"Euml", 203},
    {"Igrave", 204}, {"Iacute", 205}, {"Icirc", 206},  {"Iuml", 207},   {"ETH", 208},    {"Ntilde", 209},
    {"Ograve", 210}, {"Oacute", 211}, {"Ocirc", 212},  {"Otilde", 213}, {"Ouml", 214},   {"times", 215},
    {"Oslash", 216}, {"Ugrave", 217}, {"Uacute", 218}, {"Ucirc", 219},  {"Uuml", 220},   {"Yacute", 221},
    {"THORN", 222},  {"szlig", 223},  {"agrave", 224}, {"aacute", 225}, {"acirc", 226},  {"atilde", 227},
    {"auml", 228},   {"aring", 229},  {"aelig", 230},  {"ccedil", 231}, {"egrave", 232}, {"eacute", 233},
    {"ecirc", 234},  {"euml", 235},   {"igrave", 236}, {"iacute", 237}, {"icirc", 238},  {"iuml", 239},
    {"eth", 240},    {"ntilde", 241}, {"ograve", 242}, {"oacute", 243}, {"ocirc", 244},  {"otilde", 245},
    {"ouml", 246},   {"divide", 247}, {"oslash", 248}, {"ugrave", 249}, {"uacute", 250}, {"ucirc", 251},
    {"uuml", 252},   {"yacute", 253}, {"thorn", 254},  {"yuml", 255},   {"", 0},
};

namespace {

// A numeric reference: the digits from text on, directly followed by ';', in the given base.
// The value, or 0 when the digits end in anything but ';' or the value lies outside 1..255.
// *semicolon gets the ';'. Only the reference itself is read, so that each '&' of a long text
// costs the length of its own reference, never a search through the rest of the text.
int numericValue(const char* text, int base, const char** semicolon)
{
    int value = 0;
    const char* p = text;
    for (;; ++p) {
        const char c = *p;
        int digit = -1;
        if (c >= '0' && c <= '9')
            digit = c - '0';
        else if (base == 16 && c >= 'a' && c <= 'f')
            digit = c - 'a' + 10;
        else if (base == 16 && c >= 'A' && c <= 'F')
            digit = c - 'A' + 10;
        if (digit < 0) break;
        value = value * base + digit;
        if (value > 255) return 0;
    }
    if (*p != ';') return 0;
    *semicolon = p;
    return value;
}

// One reference, given the text after '&'. A name of the table, or the digits of a numeric
// reference, directly followed by ';' is the first ';' of the text, so the reference decodes
// exactly when the text up to its first ';' is one.
int decodeAt(const char* text, int* used)
{
    const char* semicolon = nullptr;
    int value = 0;
    if (text[0] == '#' && (text[1] == 'x' || text[1] == 'X')) {
        value = numericValue(text + 2, 16, &semicolon);
    } else if (text[0] == '#') {
        value = numericValue(text + 1, 10, &semicolon);
    } else {
        // The name is compared where it stands, byte by byte: names are a few bytes long and
        // most differ from the text at their first.
        for (const CharacterEntity* e = CharacterEntityTable; e->name[0]; ++e) {
            if (e->name[0] != text[0]) continue;
            const char* n = e->name + 1;
            const char* t = text + 1;
            while (*n && *n == *t) ++n, ++t;
            if (*n || *t != ';') continue;
            if (used) *used = static_cast<int>(t - text) + 1;
            return e->value;
        }
        return 0;
    }
    if (value < 1) return 0;
    if (used) *used = static_cast<int>(semicolon - text) + 1;
    return value;
}

}  // namespace

int StrStore::decodeEntity(const char* source, int* used)
{
    if (!source) return 0;
    return decodeAt(source, used);
}

int StrStore::matchEntityName(const char* name, int value, const char* source, int* used, int* outValue)
{
    if (!name || !*name || !source) return 0;
    size_t n = std::strlen(name);
    if (std::strncmp(source, name, n) != 0 || source[n] != ';') return 0;
    if (used) *used = static_cast<int>(n) + 1;
    if (outValue) *outValue = value;
    return 1;
}

int StrStore::decodeEntities(EntityTestFunction test, int flags)
{
    char* text = data();
    char* p = static_cast<char*>(std::memchr(text, '&', static_cast<size_t>(length)));
    if (!p) return (flags & 2) ? 0 : 1;
    // The text is read up to its first terminator: an '&' behind one is never decoded.
    if (std::memchr(text, 0, static_cast<size_t>(p - text))) return 0;
    // Decoded in place: a reference always decodes to fewer characters than it takes, so the
    // decoded text never overtakes the text still to be read. Nothing is written before the
    // first reference that decodes, and no buffer is made.
    int decoded = 0;
    int undecoded = 0;
    char* out = p;     // where the decoded text goes on
    char* copied = p;  // start of the text read but not yet moved to out
    // The first ';' after the current '&', searched again only once the scan has passed it,
    // so the whole text is searched for ';' once however many '&' it holds; null when there
    // is none left.
    char* semicolon = std::strchr(p, ';');
    while (p) {
        char* after = p + 1;
        if (semicolon && semicolon < after) semicolon = std::strchr(after, ';');
        int used = 0;
        const int value = decodeAt(after, &used);
        if (value) {
            const size_t run = static_cast<size_t>(p - copied);
            if (out != copied && run) std::memmove(out, copied, run);
            out += run;
            *out++ = static_cast<char>(value);
            copied = after + used;
            ++decoded;
            p = std::strchr(copied, '&');
            continue;
        }
        bool acceptable = false;
        if (test && semicolon) {
            // The name is handed over where it stands, cut off by a terminator in place of its
            // ';' for the length of the call: copying it would cost the distance to the ';'
            // for every '&' before it, which for a long text of '&' and one late ';' grows
            // with the square of its length.
            *semicolon = '\0';
            acceptable = test(after) != 0;
            *semicolon = ';';
        }
        if (!acceptable) ++undecoded;
        p = std::strchr(after, '&');  // the '&' and what follows stay as they stand
    }
    if (decoded > 0) {
        const size_t rest = std::strlen(copied);
        std::memmove(out, copied, rest);
        out += rest;
        *out = 0;
        length = static_cast<int>(out - text);
    }
    return (flags & 2) ? undecoded : 0;
}

StrStore decodeBasicEntities(const char* text, int flags)
{
    StrStore result(text);
    // "&amp;" first, so that an escaped reference such as "&amp;lt;" ends as "<" with lt.
    if (flags & 1) result.replaceAll("&amp;", "&", 1);
    if (flags & 2) result.replaceAll("&lt;", "<", 1);
    if (flags & 4) result.replaceAll("&gt;", ">", 1);
    if (flags & 8) result.replaceAll("&quot;", "\"", 1);
    return result;
}

StrStore StrStore::escapeHTML(const StrStore& source, int flags)
{
    // One pass: the same as replacing "&" first and then the other characters, since the
    // escapes added are never escaped again.
    StrStore result(0, source.length + 1);
    const bool angles = !(flags & 2);
    const bool quotes = (flags & 4) != 0;
    const char* copied = source.data();
    const char* end = source.data() + source.length;
    for (const char* p = source.data(); p < end; ++p) {
        const char* escape = nullptr;
        switch (*p) {
            case '&': escape = "&amp;"; break;
            case '<':
                if (angles) escape = "&lt;";
                break;
            case '>':
                if (angles) escape = "&gt;";
                break;
            case '"':
                if (quotes) escape = "&quot;";
                break;
            default: break;
        }
        if (!escape) continue;
        result.addString(copied, static_cast<int>(p - copied));
        result.addString(escape, -1);
        copied = p + 1;
    }
    result.addString(copied, static_cast<int>(end - copied));
    return result;
}

StrStore StrStore::translateEscape(const char* source, int* used)
{
    if (used) *used = 1;
    StrStore result;
    if (!source) return result;
    char c = *source;
    if (c == 'n') c = '\n';  // '"' and '\' stand for themselves, like any other character
    char buffer[2] = {c, 0};
    result.setString(buffer);
    return result;
}

int StrStore::processEscapes()
{
    const char* text = data();
    const char* p = std::strchr(text, '\\');
    if (!p) return 0;
    StrStore result(0, length + 1);
    const char* copied = text;
    int count = 0;
    while (p) {
        if (p[1] == 0) return -1;  // a lone backslash at the end: text left unchanged
        int used = 1;
        StrStore replacement = translateEscape(p + 1, &used);
        if (!result.addString(copied, static_cast<int>(p - copied)) ||
            !result.addString(replacement.getString(), -1))
            return -1;
        copied = p + 1 + used;
        ++count;
        p = std::strchr(copied, '\\');
    }
    if (!result.addString(copied, -1)) return -1;
    adopt(result);
    return count;
}
