// The tag-database generator.
#include "tools/taggen/taggen.h"

#include <map>
#include <vector>

#include "engine/tagidentify.h"
#include "foundation/errorstore.h"
#include "tools/cfgwriter/cfgwriter.h"

// Turns the mapping and its DTDs into a tag database file. LoadTagModel parses the mapping, reads
// each DTD it lists and has the model merge them; BuildTagDatabase then copies the model into a
// CfgStore; GenerateTagDatabase runs both and writes the result. Entries link to each other by
// database id, so the build goes in dependency order: values, attributes, groups, tags, then the
// links between tags. A failing step stops the run and hands its reason back through the error
// text.
bool LoadTagModel(const std::string& mapPath, const std::string& dtdDir, TaggenMap& map, TagModel& model,
                  std::string& error)
{
    if (!map.Load(mapPath, error)) return false;
    std::map<std::string, DtdCatalog> catalogs;
    // One slot per dtd line of the mapping, so that dtds[i] belongs to map.dtds[i] when the model
    // is built.
    std::vector<Dtd> dtds(map.dtds.size());
    for (size_t i = 0; i < map.dtds.size(); ++i) {
        const MapDtd& source = map.dtds[i];
        std::string catalogPath = dtdDir.empty() ? source.catalog : dtdDir + "/" + source.catalog;
        // Several DTDs may share a catalog, which is loaded only the first time its path turns up.
        // The reader keeps a reference to the catalog, and map entries do not move when others are
        // inserted.
        if (!catalogs.count(catalogPath) && !catalogs[catalogPath].Load(catalogPath, error)) return false;
        DtdReader reader(catalogs[catalogPath]);
        if (!reader.ReadPublic(source.publicId, dtds[i], error)) {
            error = "\"" + source.publicId + "\": " + error;
            return false;
        }
    }
    return model.Build(map, dtds, error);
}

namespace {

// The properties that a file of the current version carries for every entry of a table, set
// explicitly so that no check reads an unset one.
bool SetProperties(CfgBuilder& b, int table, int id, std::initializer_list<int> properties)
{
    // The list position is the property number: {3, 1, 0, 0, 0} sets property 0 to 3, property 1
    // to 1 and properties 2 to 4 to 0.
    int n = 0;
    for (int v : properties) {
        if (!b.SetProperty(table, id, n++, v)) return false;
    }
    return true;
}

}  // namespace

bool BuildTagDatabase(const TagModel& model, CfgStore& db, std::string& error)
{
    // The model holds the mapping by pointer, so the mapping must still exist while the database
    // is built.
    const TaggenMap& map = *model.map;
    CfgBuilder b(db);
    auto fail = [&](const std::string& what) {
        error = "cannot add " + what + " to the database";
        return false;
    };
    if (!b.Begin()) return fail("the built-in entries");

    for (const MapCategory& c : map.categories) {
        // Later entries refer to categories by the mapping's ids, so an id other than the
        // requested one counts as a failure.
        if (b.AddCategory(c.name.c_str(), c.id) != c.id) return fail("category " + c.name);
        if (c.active && !b.ActivateCategory(c.id)) return fail("the active category " + c.name);
    }
    for (const auto& [i, text] : map.headerTexts) {
        if (!b.SetHeaderText(i, text.c_str())) return fail("header text " + std::to_string(i));
    }

    // Attribute values: the mapping's own value types, then literals; value types are found by
    // the name of their entry.
    for (const MapTypedValue& v : map.typedValues) {
        // Value types are looked up by name further down, so a name may exist only once.
        if (db.FindByName(CfgTableValues, 0, v.name.c_str()) >= 0) {
            error = "value " + v.name + " is already an entry of the database";
            return false;
        }
        int id = b.AddValue(v.name.c_str(), 0, v.kind, v.quoteRule, 6);
        if (id < 0 || !b.SetProperty(CfgTableValues, id, 2, 0)) return fail("value " + v.name);
    }
    // Translates an index into model.values to a database id; attributes store such indexes. Both
    // branches below must therefore push exactly one id per value.
    std::vector<int> valueIds;
    for (const ModelValue& v : model.values) {
        int id;
        if (v.literal) {
            id = b.AddValue(v.name.c_str(), model.CategoryOf(v.presence), 0, v.quoteRule, v.caseRule);
            if (id < 0 || !b.SetProperty(CfgTableValues, id, 2, 0)) return fail("value " + v.name);
        } else {
            id = db.FindByName(CfgTableValues, 0, v.name.c_str());
            // Literals are added with kind 0, so requiring at least 1 keeps a literal of the same
            // name from passing as a value type.
            if (id < 0 || db.GetKind(CfgTableValues, CfgById, id) < 1) {
                error = "the mapping names the value type " + v.name + ", which the database does not have";
                return false;
            }
        }
        valueIds.push_back(id);
    }

    // The same translation for attributes: position in model.attributes to database id.
    std::vector<int> attributeIds;
    for (const ModelAttribute& a : model.attributes) {
        int id = b.AddAttribute(a.name.c_str(), model.CategoryOf(a.presence));
        if (id < 0 ||
            !SetProperties(b, CfgTableAttributes, id, {a.required ? 3 : 0, a.recommended ? 1 : 0, 0, 0, 0}))
            return fail("attribute " + a.name);
        for (int v : a.values) {
            if (!b.AddAttributeValue(id, valueIds[static_cast<size_t>(v)]))
                return fail("a value of attribute " + a.name);
        }
        attributeIds.push_back(id);
    }

    // Groups may contain groups, so all of them get their ids here before the next loop links any
    // members.
    std::map<std::string, int> groupIds;
    for (const auto& [name, g] : model.groups) {
        int id = b.AddAttributeGroup(g.name.c_str(), 0);
        if (id < 0 || !SetProperties(b, CfgTableAttributes, id, {0, 0, 0, 0, 0}))
            return fail("attribute group " + g.name);
        groupIds[name] = id;
    }
    for (const auto& [name, g] : model.groups) {
        for (int a : g.attributes) {
            if (!b.AddGroupMember(groupIds[name], attributeIds[static_cast<size_t>(a)]))
                return fail("a member of " + g.name);
        }
        for (const std::string& nested : g.groups) {
            // The count test has to come first, because operator[] would insert an unknown name
            // with id 0.
            if (!groupIds.count(nested) || !b.AddGroupMember(groupIds[name], groupIds[nested]))
                return fail("group " + nested + " to " + g.name);
        }
    }

    std::map<std::string, int> tagIds;
    // These two names are looked up rather than added; elements can then name them as containers
    // like any tag.
    tagIds[TagModelEverywhere] = db.FindByName(CfgTableTagNames, 0, TagModelEverywhere);
    tagIds[TagModelFirstTag] = db.FindByName(CfgTableTagNames, 0, TagModelFirstTag);
    for (const auto& [name, e] : model.elements) {
        int id = b.AddTagName(name.c_str(), model.CategoryOf(e.presence), e.endTagRule);
        // The flag in property 2 and the text go together: without a deprecation text the flag is
        // 0 and no text is stored.
        bool display = !e.deprecatedText.empty();
        if (id < 0 ||
            !SetProperties(
                b, CfgTableTagNames, id,
                {e.endTagRule, e.skipText ? 1 : 0, display ? 1 : 0, e.expectAttributes ? 1 : 0, 0}) ||
            !b.SetProperty(CfgTableTagNames, id, 6, 0) ||
            !b.SetProperty(CfgTableTagNames, id, TagPropertyOmissibleStart, e.omitStart ? 1 : 0) ||
            (display && !b.SetText(CfgTableTagNames, id, 0, e.deprecatedText.c_str())))
            return fail("element " + name);
        tagIds[name] = id;
    }
    // A second pass, because an element can name a container that sorts after it: "a" comes before
    // "body" in the map.
    for (const auto& [name, e] : model.elements) {
        int id = tagIds[name];
        for (const std::string& c : e.containers) {
            if (!b.AllowInside(id, tagIds.at(c))) return fail("container " + c + " of " + name);
        }
        for (const std::string& c : e.exclusions) {
            if (!b.ForbidInside(id, tagIds.at(c))) return fail("exclusion " + c + " of " + name);
        }
        for (const std::string& g : e.groups) {
            if (!groupIds.count(g) || !b.AddTagAttribute(id, groupIds[g]))
                return fail("group " + g + " of " + name);
        }
        for (int a : e.attributes) {
            if (!b.AddTagAttribute(id, attributeIds[static_cast<size_t>(a)]))
                return fail("an attribute of " + name);
        }
    }

    for (const ModelEntity& e : model.entities) {
        if (b.AddEntity(e.name.c_str(), model.CategoryOf(e.presence)) < 0) return fail("entity " + e.name);
    }

    // Expansion works on the finished links, so it follows the last group member and tag
    // attribute.
    if (!b.ExpandAll()) return fail("the expanded attribute lists");
    if (!db.VerifyTables()) {
        error = "the database's tables do not agree with their id maps";
        return false;
    }
    db.SetSaved(1);
    return true;
}

bool GenerateTagDatabase(const TaggenOptions& options, std::string& error)
{
    TaggenMap map;
    TagModel model;
    if (!LoadTagModel(options.mapPath, options.dtdDir, map, model, error)) return false;
    // Declared before the database, which keeps its address, and so destroyed after it.
    ErrorStore errors;
    CfgStore db(CompareAttributeIdOrder, &errors);
    bool ok = BuildTagDatabase(model, db, error);
    // Nothing is written unless the whole build succeeded.
    if (ok && !WriteCfgFile(db, options.outPath.c_str())) {
        error = "cannot write " + options.outPath;
        ok = false;
    }
    // The database is a local, so the current-store setting is cleared before it goes away, on
    // failure as well.
    SetCurrentCfgStore(nullptr);
    return ok;
}
