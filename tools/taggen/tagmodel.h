#pragma once

// The tag database as the generator sees it before writing: every element, attribute, attribute
// group, attribute value and entity of the DTDs read, merged over all of them, with the DTDs
// that declare each item (a bit per DTD, in the order of the mapping's "dtd" lines), so that
// what the DTDs do not share goes into its own category.
//
// Placement: list 0 of an element (the containers it may appear in) inverts the content models,
// counts inclusions, and adds for an element whose start tag a page may leave out (html, head,
// body, tbody) the containers of that element to everything that may stand inside it. List 1
// (the containers it may not appear in) holds the exclusions and every element with a required
// end tag that can never hold it, so that the check catches a block inside an inline element;
// elements with an optional end tag are never put in list 1, because the check cannot tell
// whether such an element is still open.

#include <map>
#include <set>
#include <string>
#include <vector>

#include "tools/taggen/dtdreader.h"
#include "tools/taggen/taggenmap.h"

// The names of the engine's pseudo tag names.
extern const char* const TagModelFirstTag;    // "(first tag)"
extern const char* const TagModelEverywhere;  // "(everywhere)"

struct ModelValue {
    std::string name;
    bool literal = false;   // else a value type, named by its entry's name
    int quoteRule = -1;     // literals: property 0
    int caseRule = 0;       // literals: property 1 (5: must match in letter case)
    unsigned presence = 0;  // literals: the DTDs whose attributes take it
};

struct ModelAttribute {
    std::string name;
    std::vector<int> values;  // indices into TagModel::values, in the order they were given
    bool required = false;
    bool recommended = false;
    unsigned presence = 0;
};

struct ModelGroup {
    std::string name;                 // "%attrs;"
    std::vector<int> attributes;      // indices into TagModel::attributes
    std::vector<std::string> groups;  // nested groups by name
};

struct ModelElement {
    std::string name;
    unsigned presence = 0;
    int endTagRule = 0;  // 0 required, 1 optional, 2 forbidden
    std::string declaredContent;
    bool skipText = false;
    bool omitStart = false;  // a page may leave out its start tag
    bool expectAttributes = false;
    std::string deprecatedText;
    std::vector<std::string> groups;      // attribute groups by name
    std::vector<int> attributes;          // indices into TagModel::attributes
    std::vector<std::string> containers;  // list 0, in order (may hold TagModelFirstTag)
    std::vector<std::string> exclusions;  // list 1, in name order
};

struct ModelEntity {
    std::string name;
    unsigned presence = 0;
};

class TagModel {
public:
    // Merges the DTDs (one per "dtd" line of the mapping, in that order) under the mapping's
    // rules. False with a reason when the mapping lacks something the DTDs need or names
    // something they do not have.
    bool Build(const TaggenMap& map, const std::vector<Dtd>& dtds, std::string& error);

    // The category (table-3 id) of an item declared by the DTDs of a presence mask: 0 ("(all)")
    // for what the strict DTDs have, else the category whose selector matches the first level
    // that has it, or the XHTML category for what only XHTML has.
    int CategoryOf(unsigned presence) const;

    const TaggenMap* map = nullptr;
    std::vector<ModelValue> values;
    std::vector<ModelAttribute> attributes;
    std::map<std::string, ModelGroup> groups;
    std::map<std::string, ModelElement> elements;
    std::vector<ModelEntity> entities;  // in first-declaration order

private:
    struct Merged {
        unsigned presence = 0;
        unsigned requiredMask = 0;
        std::vector<int> values;
        std::set<std::string> enumerated;  // the DTD's enumerated values
    };

    bool ResolveValues(const std::string& element, const DtdAttribute& a, unsigned bit, std::vector<int>& out,
                       std::string& error);
    int ValueIndex(const std::string& name, bool literal, bool caseSensitive, unsigned bit);
    int AttributeIndex(const ModelAttribute& a);
    bool ComputePlacement(const std::vector<Dtd>& dtds, std::string& error);
    int CategoryRank(int category) const;

    std::map<std::string, int> valueIndex;
    std::map<std::string, int> attributeIndex;
    std::set<std::pair<std::string, std::string>> usedOverrides;
};
