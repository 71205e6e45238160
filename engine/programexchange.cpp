// Export and import of the tag-name programs through a small markup file: one "program"
// element per program under the root "qorprograms", matched back by id.

#include <cstring>
#include <new>

#include "engine/cfgstore.h"
#include "engine/nodetree.h"
#include "foundation/allocation.h"

namespace {

// A "program" element with its program text as the only child.
TolvNodeClass* programNode(const char* type, const char* text)
{
    TolvNodeClass* node = qor::memory::create<TolvNodeClass>();
    TolvNodeClass* content = qor::memory::create<TolvNodeClass>();
    if (!node || !content || node->addAttribute("program", nullptr, 1) != 0 ||
        node->addAttribute("type", type, 0) != 0 || content->setContentText(text, 2) != 0 ||
        node->addChild(content) != 0) {
        delete node;
        delete content;
        return nullptr;
    }
    return node;
}

// Where a program of each type lives.
struct ProgramPlace {
    const char* type;
    int table;
    int text;
    int property;
};

const ProgramPlace programPlaces[] = {
    {"TAGNAME", CfgTableTagNames, 1, 4},
    {"TAGATT", CfgTableAttributes, 2, 4},
    {"TAGNAMECLOSE", CfgTableTagNames, 2, 6},
};

// True when the text holds nothing but CR LF pairs.
bool emptyWithoutLineEnds(const char* text)
{
    while (*text) {
        if (text[0] == '\r' && text[1] == '\n')
            text += 2;
        else
            return false;
    }
    return true;
}

}  // namespace

int CfgStore::ExportPrograms()
{
    StrStore path = ProgramExportPath();
    return ExportProgramsTo(path.getString());
}

int CfgStore::ImportPrograms()
{
    StrStore path = ProgramExportPath();
    return ImportProgramsFrom(path.getString());
}

int CfgStore::ExportProgramsTo(const char* path)
{
    TolvNodeClass root;
    root.addAttribute("qorprograms", nullptr, 1);

    for (const ProgramPlace& place : programPlaces) {
        for (int i = 0; i < counts[place.table]; ++i) {
            TagStore* entry = EntryAt(place.table, i);
            if (!entry || entry->PeekProperty(place.property) != 1) continue;
            TolvNodeClass* node = programNode(place.type, entry->texts[place.text].getString());
            if (!node) continue;
            const char* category = GetName(CfgTableCategories, CfgById, entry->category);
            node->addAttribute("name", entry->name.getString(), 0);
            node->addIntAttribute("id", entry->id, 0);
            node->addAttribute("category", category ? category : "", 0);
            if (root.addChild(node) != 0) delete node;
        }
    }
    const struct {
        const char* type;
        int header;
    } validationPrograms[] = {{"ENDVALIDATION", 2}, {"STARTVALIDATION", 3}};
    for (const auto& program : validationPrograms) {
        TolvNodeClass* node = programNode(program.type, headerTexts[program.header].getString());
        if (node && root.addChild(node) != 0) delete node;
    }

    FileStore file;
    root.writeTree(&file);
    // A failed save is not reported: the export has no result to give.
    if (path && *path) file.saveFile(path, "\r\n");
    return 0;
}

int CfgStore::ImportProgramsFrom(const char* path)
{
    FileStore file;
    if (path && *path)
        file.loadFile(path, "rb");  // a missing file leaves the text empty: nothing is imported

    TolvNodeClass root;
    root.LoadNodeTree(&file, 1);  // what was read is used, also after an error

    StrStore content;
    for (int i = 0; i < root.getChildCount(); ++i) {
        TolvNodeClass* program = root.getChild(i);
        if (!program) continue;
        TolvNodeClass* text = program->getFirstChild();
        if (!text) break;
        const char* type = program->getAttribute("type");
        text->getContentText(content);
        if (!type) break;
        if (CompareCfgNames(type, "STARTVALIDATION") == 0) {
            SetHeaderText(3, content.getString());
            continue;
        }
        if (CompareCfgNames(type, "ENDVALIDATION") == 0) {
            SetHeaderText(2, content.getString());
            continue;
        }
        const ProgramPlace* place = nullptr;
        for (const ProgramPlace& candidate : programPlaces) {
            if (CompareCfgNames(type, candidate.type) == 0) place = &candidate;
        }
        if (!place) break;
        int id = program->getIntAttribute("id");
        if (id < 0) break;
        SetTagStringStore(place->table, CfgById, id, place->text, content.getString());
        if (emptyWithoutLineEnds(content.getString()))
            SetProperty(place->table, CfgById, id, place->property, 0);
    }
    return 0;
}
