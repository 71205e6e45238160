// The tag database as the generator sees it before writing.
#include "tools/taggen/tagmodel.h"

#include <algorithm>
#include <cctype>

const char* const TagModelFirstTag = "(first tag)";
const char* const TagModelEverywhere = "(everywhere)";

namespace {

std::string Lower(std::string s)
{
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

bool IsNameToken(const std::string& s)
{
    if (s.empty()) return false;
    for (char c : s) {
        unsigned char u = static_cast<unsigned char>(c);
        if (!std::isalnum(u) && c != '.' && c != '-' && c != '_' && c != ':') return false;
    }
    return true;
}

bool IsPseudo(const std::string& name) { return !name.empty() && name[0] == '('; }

void AppendUnique(std::vector<int>& list, int value)
{
    if (std::find(list.begin(), list.end(), value) == list.end()) list.push_back(value);
}

}  // namespace

int TagModel::CategoryOf(unsigned presence) const
{
    unsigned html = 0;
    int lowest = 3;
    for (size_t i = 0; i < map->dtds.size(); ++i) {
        if (!(presence & (1u << i)) || map->dtds[i].family != "html") continue;
        html |= 1u << i;
        const std::string& level = map->dtds[i].level;
        lowest = std::min(lowest, level == "strict" ? 0 : level == "transitional" ? 1 : 2);
    }
    std::string selector;
    if (!html)
        selector = presence ? "xhtml" : "";
    else if (lowest == 1)
        selector = "transitional";
    else if (lowest == 2)
        selector = "frameset";
    for (const MapCategory& c : map->categories) {
        if (c.selector == selector) return c.id;
    }
    return 0;
}

// Sorting key of a container in list 0: the strict DTDs' containers first.
int TagModel::CategoryRank(int category) const
{
    if (category == 0) return 0;
    for (size_t i = 0; i < map->categories.size(); ++i) {
        if (map->categories[i].id == category) return static_cast<int>(i) + 1;
    }
    return static_cast<int>(map->categories.size()) + 1;
}

int TagModel::ValueIndex(const std::string& name, bool literal, bool caseSensitive, unsigned bit)
{
    std::string key = literal ? (caseSensitive ? "C:" + name : "L:" + Lower(name)) : "T:" + name;
    auto it = valueIndex.find(key);
    int index;
    if (it != valueIndex.end()) {
        index = it->second;
    } else {
        ModelValue v;
        v.literal = literal;
        if (literal) {
            // Enumerated values are written in lower case, as XHTML requires them.
            v.name = caseSensitive ? name : Lower(name);
            v.caseRule = caseSensitive ? 5 : 0;
            v.quoteRule = IsNameToken(name) ? map->literalNameQuoteRule : map->literalTextQuoteRule;
        } else {
            v.name = name;
        }
        index = static_cast<int>(values.size());
        values.push_back(v);
        valueIndex[key] = index;
    }
    values[static_cast<size_t>(index)].presence |= bit;
    return index;
}

// The value entries an attribute takes: the mapping's entries for the attribute of this element,
// else the fixed value, else the entries of the outermost parameter entity of its type that the
// mapping knows, else the enumeration's values, else the entries of the declared type.
bool TagModel::ResolveValues(const std::string& element, const DtdAttribute& a, unsigned bit,
                             std::vector<int>& out, std::string& error)
{
    auto add = [&](const std::vector<MapValue>& list) {
        for (const MapValue& v : list) AppendUnique(out, ValueIndex(v.name, v.literal, v.caseSensitive, bit));
    };
    if (!element.empty()) {
        auto it = map->attributes.find({element, a.name});
        if (it != map->attributes.end()) {
            usedOverrides.insert({element, a.name});
            add(it->second);
            return true;
        }
    }
    if (a.defaultKind == "#FIXED") {
        // Only the fixed value. A fixed text of a CDATA type must be written exactly.
        AppendUnique(out, ValueIndex(a.defaultValue, true, a.declaredType == "CDATA", bit));
        return true;
    }
    for (const std::string& entity : a.typeEntities) {
        auto it = map->types.find("%" + entity + ";");
        if (it != map->types.end()) {
            add(it->second);
            return true;
        }
    }
    if (a.declaredType.empty() || a.declaredType == "NOTATION") {
        for (const std::string& v : a.values) AppendUnique(out, ValueIndex(v, true, false, bit));
        bool boolean = a.values.size() == 1 && a.values[0] == a.name;
        auto it = map->types.find(boolean ? "boolean" : "enumeration");
        if (it != map->types.end()) add(it->second);
        return true;
    }
    auto it = map->types.find(a.declaredType);
    if (it == map->types.end()) {
        std::string type = a.typeEntities.empty() ? a.declaredType : "%" + a.typeEntities[0] + ";";
        error = "the mapping has no type line for " + type + " (attribute " + a.name +
                (element.empty() ? "" : " of " + element) + ")";
        return false;
    }
    add(it->second);
    return true;
}

int TagModel::AttributeIndex(const ModelAttribute& a)
{
    std::string key = a.name + "|" + std::to_string(CategoryOf(a.presence)) + "|" + (a.required ? "r" : "-") +
                      (a.recommended ? "c" : "-");
    for (int v : a.values) key += "|" + std::to_string(v);
    auto it = attributeIndex.find(key);
    if (it != attributeIndex.end()) {
        attributes[static_cast<size_t>(it->second)].presence |= a.presence;
        return it->second;
    }
    int index = static_cast<int>(attributes.size());
    attributes.push_back(a);
    attributeIndex[key] = index;
    return index;
}

bool TagModel::Build(const TaggenMap& mapping, const std::vector<Dtd>& dtds, std::string& error)
{
    map = &mapping;
    if (dtds.size() != map->dtds.size() || dtds.size() > 30) {
        error = "one DTD per dtd line, at most 30";
        return false;
    }
    // Attributes merged over the DTDs, per element ("" + name) or per group ("%" + name).
    std::map<std::string, std::map<std::string, Merged>> merged;
    std::map<std::string, std::map<std::string, unsigned>> elementGroups;
    std::map<std::string, std::set<std::string>> nestedGroups;
    std::map<std::string, int> htmlEndRule, xmlEndRule;
    std::map<std::string, unsigned> entityPresence;

    for (size_t d = 0; d < dtds.size(); ++d) {
        const Dtd& dtd = dtds[d];
        unsigned bit = 1u << d;
        bool html = map->dtds[d].family == "html";
        auto mergeItems = [&](const std::string& context, const std::string& element,
                              const std::vector<DtdAttributeItem>& items) {
            for (const DtdAttributeItem& item : items) {
                if (!item.group.empty()) {
                    if (context[0] == '%')
                        nestedGroups[context.substr(1)].insert(item.group);
                    else
                        elementGroups[element][item.group] |= bit;
                    continue;
                }
                Merged& m = merged[context][item.attribute.name];
                if (m.presence & bit) continue;  // declared twice in one DTD: the first counts
                m.presence |= bit;
                if (item.attribute.defaultKind == "#REQUIRED") m.requiredMask |= bit;
                if (item.attribute.declaredType.empty())
                    m.enumerated.insert(item.attribute.values.begin(), item.attribute.values.end());
                if (!ResolveValues(element, item.attribute, bit, m.values, error)) return false;
            }
            return true;
        };
        for (const auto& [name, e] : dtd.elements) {
            if (!e.declared) {
                error = "attributes declared for the undeclared element " + name;
                return false;
            }
            ModelElement& me = elements[name];
            me.name = name;
            me.presence |= bit;
            int rule = e.declaredContent == "EMPTY" ? 2 : e.endOmissible ? 1 : 0;
            (html ? htmlEndRule : xmlEndRule).emplace(name, rule);
            if (me.declaredContent.empty() || html) me.declaredContent = e.declaredContent;
            if (!mergeItems("=" + name, name, e.attributes)) return false;
        }
        for (const auto& [name, items] : dtd.groups) {
            nestedGroups[name];
            if (!mergeItems("%" + name, "", items)) return false;
        }
        for (const std::string& name : dtd.generalEntities) {
            if (!entityPresence.count(name)) entities.push_back({name, 0});
            entityPresence[name] |= bit;
        }
    }
    for (ModelEntity& e : entities) e.presence = entityPresence[e.name];

    for (const auto& [name, overrideValues] : map->attributes) {
        if (!usedOverrides.count(name)) {
            error =
                "attribute line for " + name.first + " " + name.second + ": no such attribute in the DTDs";
            return false;
        }
    }

    auto makeAttribute = [&](const std::string& name, const Merged& m, bool recommended) {
        ModelAttribute a;
        a.name = name;
        a.values = m.values;
        a.presence = m.presence;
        a.required = m.presence && m.requiredMask == m.presence;
        a.recommended = recommended;
        return AttributeIndex(a);
    };

    // Groups.
    for (const auto& [name, nested] : nestedGroups) {
        ModelGroup& g = groups[name];
        g.name = "%" + name + ";";
        g.groups.assign(nested.begin(), nested.end());
        for (const auto& [attribute, m] : merged["%" + name])
            g.attributes.push_back(makeAttribute(attribute, m, false));
    }

    // Elements.
    for (auto& [name, e] : elements) {
        auto html = htmlEndRule.find(name);
        e.endTagRule = html != htmlEndRule.end() ? html->second : xmlEndRule[name];
        for (const auto& [group, presence] : elementGroups[name]) e.groups.push_back(group);
        std::set<std::string> recommended;
        auto rec = map->recommended.find(name);
        if (rec != map->recommended.end()) recommended.insert(rec->second.begin(), rec->second.end());
        for (const auto& [attribute, m] : merged["=" + name]) {
            bool isRecommended = recommended.erase(attribute) > 0;
            e.attributes.push_back(makeAttribute(attribute, m, isRecommended));
        }
        // Every attribute the element has, directly or through its groups.
        std::map<std::string, const Merged*> all;
        std::vector<std::string> pending = e.groups;
        std::set<std::string> seen;
        while (!pending.empty()) {
            std::string g = pending.back();
            pending.pop_back();
            if (!seen.insert(g).second) continue;
            for (const auto& [attribute, m] : merged["%" + g]) all.emplace(attribute, &m);
            for (const std::string& n : nestedGroups[g]) pending.push_back(n);
        }
        for (const auto& [attribute, m] : merged["=" + name]) all[attribute] = &m;
        // A recommended attribute that comes through a group gets an entry of its own.
        for (const std::string& attribute : recommended) {
            auto it = all.find(attribute);
            if (it == all.end()) {
                error = "recommend: " + name + " has no attribute " + attribute;
                return false;
            }
            e.attributes.push_back(makeAttribute(attribute, *it->second, true));
        }
        // HTML lets a page write an enumerated value alone (<table border> is frame=border);
        // when the value is also the name of an attribute, that attribute then stands alone.
        std::set<std::string> enumerated;
        for (const auto& [attribute, m] : all) enumerated.insert(m->enumerated.begin(), m->enumerated.end());
        auto alone = map->types.find("boolean");
        for (const auto& [attribute, m] : all) {
            if (!enumerated.count(attribute) || alone == map->types.end() || m->enumerated.count(attribute))
                continue;
            Merged copy = *m;
            copy.requiredMask = 0;
            for (const MapValue& v : alone->second)
                AppendUnique(copy.values, ValueIndex(v.name, v.literal, v.caseSensitive, copy.presence));
            e.attributes.push_back(makeAttribute(attribute, copy, false));
        }
    }

    // The rules the DTDs do not say.
    auto requireElement = [&](const std::string& name, const char* directive) {
        if (elements.count(name)) return true;
        error = std::string(directive) + ": no element " + name + " in the DTDs";
        return false;
    };
    for (const std::string& name : map->skipText) {
        if (!requireElement(name, "skip-text")) return false;
        elements[name].skipText = true;
    }
    for (const std::string& name : map->expectAttributes) {
        if (!requireElement(name, "expect-attributes")) return false;
        elements[name].expectAttributes = true;
    }
    for (const auto& [name, text] : map->deprecated) {
        if (!requireElement(name, "deprecated")) return false;
        elements[name].deprecatedText = text;
    }
    for (const auto& [name, list] : map->recommended) {
        if (!requireElement(name, "recommend")) return false;
    }
    return ComputePlacement(dtds, error);
}

bool TagModel::ComputePlacement(const std::vector<Dtd>& dtds, std::string& error)
{
    for (const std::string& name : map->omitStart) {
        if (!elements.count(name)) {
            error = "omit-start: no element " + name + " in the DTDs";
            return false;
        }
        elements[name].omitStart = true;
    }
    for (const std::string& name : map->lastsToEnd) {
        if (!elements.count(name)) {
            error = "lasts-to-end: no element " + name + " in the DTDs";
            return false;
        }
    }
    if (!map->firstTag.empty() && !elements.count(map->firstTag)) {
        error = "first-tag: no element " + map->firstTag + " in the DTDs";
        return false;
    }

    // What may stand directly inside each element (over all DTDs, inclusions counted and the
    // element's own exclusions taken out), what may stand anywhere below it, and who includes
    // or excludes whom.
    std::map<std::string, std::set<std::string>> kids, htmlKids, reach, containers, includedBy, excludedBy;
    for (size_t d = 0; d < dtds.size(); ++d) {
        const Dtd& dtd = dtds[d];
        bool html = map->dtds[d].family == "html";
        for (const auto& [name, e] : dtd.elements) {
            for (const std::string& set : {std::string("children"), std::string("inclusions")}) {
                const std::set<std::string>& list = set == "children" ? e.children : e.inclusions;
                for (const std::string& child : list) {
                    if (!elements.count(child)) {
                        error = name + " names the undeclared element " + child;
                        return false;
                    }
                    reach[name].insert(child);
                    if (set == "inclusions") includedBy[child].insert(name);
                    if (!e.exclusions.count(child)) {
                        kids[name].insert(child);
                        if (html) htmlKids[name].insert(child);
                    }
                }
            }
            for (const std::string& excluded : e.exclusions) excludedBy[excluded].insert(name);
        }
    }
    for (const auto& [parent, list] : kids) {
        for (const std::string& child : list) containers[child].insert(parent);
    }
    // An exclusion that no HTML DTD overrides holds even where an XHTML content model (which
    // cannot express exclusions) lets the element in: <label> in <label>.
    std::map<std::string, std::set<std::string>> exclusions;
    for (const auto& [name, by] : excludedBy) {
        for (const std::string& y : by) {
            if (!htmlKids[y].count(name)) {
                exclusions[name].insert(y);
                containers[name].erase(y);
            }
        }
    }
    const std::map<std::string, std::set<std::string>> directContainers = containers;
    // Start tags a page may leave out: what stands inside such an element may also stand where
    // the element itself may stand. Not what a frameset keeps inside itself (a NOFRAMES, which
    // the Transitional DTDs also let stand in BODY): a page with frames has no BODY beside its
    // FRAMESET, so a NOFRAMES after "</FRAMESET>" stands in HTML itself, where no DTD has it.
    const std::set<std::string>& framed = kids["frameset"];
    for (bool changed = true; changed;) {
        changed = false;
        for (const std::string& omitted : map->omitStart) {
            std::set<std::string> outer = containers[omitted];
            for (const std::string& child : kids[omitted]) {
                if (framed.count(child)) continue;
                for (const std::string& c : outer) {
                    if (!IsPseudo(c) && containers[child].insert(c).second) changed = true;
                }
            }
        }
    }
    if (!map->firstTag.empty()) containers[map->firstTag].insert(TagModelFirstTag);

    // Everything that can stand anywhere below an element.
    std::map<std::string, std::set<std::string>> descendants;
    for (const auto& [name, e] : elements) {
        std::set<std::string>& out = descendants[name];
        std::vector<std::string> pending(reach[name].begin(), reach[name].end());
        while (!pending.empty()) {
            std::string n = pending.back();
            pending.pop_back();
            if (!out.insert(n).second) continue;
            for (const std::string& k : reach[n]) pending.push_back(k);
        }
    }

    // An element is a safe "may not be in" container only when an open one surely still
    // holds the current place: its end tag is required (and its text is not skipped), or it
    // lasts until its parent ends.
    auto candidate = [&](const ModelElement& y) {
        if (map->lastsToEnd.count(y.name)) return true;
        return y.endTagRule == 0 && !y.skipText && y.declaredContent != "CDATA" &&
               y.declaredContent != "RCDATA";
    };

    for (auto& [name, e] : elements) {
        // List 0.
        const std::set<std::string>& inside = containers[name];
        std::vector<std::string> first, rest;
        for (const std::string& c : map->containerFirst) {
            if (inside.count(c)) first.push_back(c);
        }
        for (const std::string& c : inside) {
            if (std::find(first.begin(), first.end(), c) == first.end()) rest.push_back(c);
        }
        std::stable_sort(rest.begin(), rest.end(), [&](const std::string& a, const std::string& b) {
            int ra = IsPseudo(a) ? -1 : CategoryRank(CategoryOf(elements[a].presence));
            int rb = IsPseudo(b) ? -1 : CategoryRank(CategoryOf(elements[b].presence));
            return ra < rb;
        });
        e.containers = first;
        e.containers.insert(e.containers.end(), rest.begin(), rest.end());

        // List 1. An element that only a pseudo entry places (the document element) needs none.
        std::set<std::string> out;
        if (std::all_of(inside.begin(), inside.end(), IsPseudo)) {
            e.exclusions.clear();
            continue;
        }
        for (const std::string& y : exclusions[name]) {
            if (candidate(elements[y])) out.insert(y);
        }
        for (const auto& [yName, y] : elements) {
            if (!candidate(y) || inside.count(yName)) continue;
            if (map->lastsToEnd.count(yName)) {
                // Not what may stand anywhere inside it, nor what may follow it once its
                // parent has ended (in a frameset page, a frame after <noframes><body>...).
                // What only an inclusion could carry inside it through an absurd path
                // (head, object, noframes, body) is not counted.
                if (descendants[yName].count(name)) continue;
                bool canFollow = false;
                auto parents = directContainers.find(yName);
                for (const std::string& w :
                     parents != directContainers.end() ? parents->second : std::set<std::string>()) {
                    auto outer = directContainers.find(w);
                    if (outer == directContainers.end()) continue;
                    for (const std::string& z : outer->second) {
                        if (!IsPseudo(z) && kids[z].count(name)) canFollow = true;
                    }
                }
                if (!canFollow) out.insert(yName);
                continue;
            }
            // An element that an inclusion lets in anywhere below the including element
            // (ins and del below body) may stand in any of its descendants.
            bool viaInclusion = false;
            for (const std::string& a : includedBy[name]) {
                if (a == yName || descendants[a].count(yName)) viaInclusion = true;
            }
            if (!viaInclusion) out.insert(yName);
        }
        e.exclusions.assign(out.begin(), out.end());
    }
    return true;
}
