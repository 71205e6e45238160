#pragma once

// The hand-written mapping file of the tag-database generator: which DTDs to read, the
// categories, how DTD attribute types become value entries, and the rules a DTD does not say
// (text skipped to the closing tag, recommended attributes, texts shown for deprecated elements,
// where elements may stand when a page leaves out start tags).
//
// One directive per line; '#' starts a comment; words are separated by blanks; a double-quoted
// string is one word (\" and \\ inside it stand for " and \). The directives are described in
// data/taggen-map.txt itself.

#include <map>
#include <set>
#include <string>
#include <vector>

// A value entry named by the mapping: a value type by the name of its entry ("(string)",
// "(six digit HEX)" or one declared with "value"), or a literal value.
struct MapValue {
    bool literal = false;
    bool caseSensitive = false;  // literals only
    std::string name;
};

struct MapDtd {
    std::string family;   // "html" or "xhtml"
    std::string level;    // "strict", "transitional" or "frameset"
    std::string catalog;  // relative to the DTD folder
    std::string publicId;
};

struct MapCategory {
    int id = -1;
    std::string selector;  // "transitional", "frameset" or "xhtml"
    std::string name;
    bool active = false;
};

// A value type declared by the mapping in addition to the engine's own ones.
struct MapTypedValue {
    std::string name;
    int kind = 0;
    int quoteRule = 0;
};

struct TaggenMap {
    std::vector<MapDtd> dtds;
    std::vector<MapCategory> categories;
    std::map<int, std::string> headerTexts;
    std::vector<MapTypedValue> typedValues;
    // DTD types ("CDATA", "NUMBER", "%Color;", and the pseudo types "boolean" and
    // "enumeration") to value entries.
    std::map<std::string, std::vector<MapValue>> types;
    // (element, attribute) to value entries, in place of the type's.
    std::map<std::pair<std::string, std::string>, std::vector<MapValue>> attributes;
    int literalNameQuoteRule = 1;  // a literal that is a name token
    int literalTextQuoteRule = 0;  // any other literal
    std::vector<std::string> omitStart;
    std::string firstTag;
    std::vector<std::string> containerFirst;
    std::set<std::string> lastsToEnd;
    std::set<std::string> skipText;
    std::set<std::string> expectAttributes;
    std::map<std::string, std::vector<std::string>> recommended;
    std::map<std::string, std::string> deprecated;

    // Reads the file; false with "file:line: reason" on a bad line.
    bool Load(const std::string& path, std::string& error);
    // The same from text (the name is used in messages).
    bool Parse(const std::string& text, const std::string& name, std::string& error);
};
