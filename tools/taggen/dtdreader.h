#pragma once

// A small reader of the document type definitions of HTML 4.01 (SGML) and XHTML 1.0 (XML).
//
// It reads exactly what the tag-database generator needs and no more: the elements with their
// minimisation flags, the names their content models allow, their inclusions and exclusions;
// the attribute lists with the parameter entities they were written with; and the names of the
// general entities. Unlike a general DTD parser it keeps the parameter-entity structure of the
// attribute lists: an entity that stands for attribute definitions ("%attrs;") becomes a named
// group, and an entity that stands for a declared type ("%Color;", "%Length;", "%URI;") is kept
// by name, because those names say what the values mean while the expanded type ("CDATA") says
// nothing.
//
// Supported: comment declarations, "--" comments inside declarations, parameter entities
// (internal, and external ones found through a catalog or relative to the including file; the
// first declaration of an entity wins), marked sections (IGNORE, INCLUDE, and the CDATA, RCDATA
// and TEMP keywords), ELEMENT, ATTLIST and ENTITY declarations; other declarations and
// processing instructions are skipped. Nothing throws: failures come back as false with a text.

#include <map>
#include <set>
#include <string>
#include <vector>

// Public and system identifiers mapped to files, read from SGML Open catalogs ("PUBLIC "id"
// "file"" lines; file names relative to the catalog's folder).
class DtdCatalog {
public:
    bool Load(const std::string& path, std::string& error);
    // The file of an identifier, or "" when the catalog does not know it.
    std::string ResolvePublic(const std::string& id) const;
    std::string ResolveSystem(const std::string& id) const;

private:
    std::map<std::string, std::string> publicIds;
    std::map<std::string, std::string> systemIds;
};

// One attribute definition.
struct DtdAttribute {
    std::string name;                       // lower case
    std::vector<std::string> typeEntities;  // entities the declared type was written with, outermost first
    std::string declaredType;         // CDATA, NAME, NUMBER, ID, ... in upper case; "" for an enumeration
    std::vector<std::string> values;  // the enumerated values, lower case
    std::string defaultKind;          // "#IMPLIED", "#REQUIRED", "#FIXED", ... or "" for a plain default
    std::string defaultValue;         // the default or fixed value, entities expanded
};

// One item of an attribute list: a group (a parameter entity of attribute definitions) or an
// attribute.
struct DtdAttributeItem {
    std::string group;  // the entity's name for a group, "" for an attribute
    DtdAttribute attribute;
};

struct DtdElement {
    std::string name;       // lower case
    bool declared = false;  // false for a name that only an ATTLIST named
    bool startOmissible = false;
    bool endOmissible = false;
    std::string declaredContent;               // "EMPTY", "CDATA", "RCDATA", "ANY", or "" for a model group
    std::set<std::string> children;            // element names of the content model
    std::set<std::string> inclusions;          // +( ... )
    std::set<std::string> exclusions;          // -( ... )
    std::vector<DtdAttributeItem> attributes;  // from every ATTLIST naming the element, in order
};

struct DtdEntity {
    std::string text;  // replacement text of an internal entity, unexpanded
    bool external = false;
    std::string publicId;
    std::string systemId;
    std::string baseDir;  // folder of the file that declared it
};

// What one DTD declares.
struct Dtd {
    std::map<std::string, DtdElement> elements;
    // Attribute groups by entity name: the items of the entity's text.
    std::map<std::string, std::vector<DtdAttributeItem>> groups;
    // General entities in declaration order, and their replacement texts.
    std::vector<std::string> generalEntities;
    std::map<std::string, std::string> generalEntityTexts;
    std::map<std::string, DtdEntity> parameterEntities;
};

class DtdReader {
public:
    explicit DtdReader(const DtdCatalog& catalog) : catalog(catalog) {}

    // Reads the DTD that the catalog names for a public identifier.
    bool ReadPublic(const std::string& publicId, Dtd& dtd, std::string& error);
    // Reads a DTD file.
    bool ReadFile(const std::string& path, Dtd& dtd, std::string& error);
    // Reads DTD text; external entities are looked up through the catalog, else relative to
    // baseDir.
    bool ReadText(const std::string& text, const std::string& baseDir, Dtd& dtd, std::string& error);

private:
    const DtdCatalog& catalog;
};
