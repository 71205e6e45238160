#pragma once

// The tag database: what the validator knows about HTML. Six tables of entries (TagStore),
// each kept sorted by name (ignoring case, C locale), entries of equal names ordered by id, and
// for each table an id map giving the position of every id's entry (-1 for an unused id).
//
// Entry operations take a table number (0-5), an addressing mode and an index: mode 0 means
// the index is an id (looked up in the table's id map), mode 1 a position in the sorted table.
// Any other mode, an unknown table, an unused id or a position outside 0..count-1 fails.
//
// Nothing here throws; failures come back as null, -1 or 0 as each operation says.

#include <cstdio>

#include "engine/tagstore.h"
#include "foundation/intstore.h"
#include "foundation/strstore.h"

class ErrorStore;
class CfgByteReader;

// Table numbers.
const int CfgTableTagNames = 0;
const int CfgTableAttributes = 1;
const int CfgTableValues = 2;
const int CfgTableCategories = 3;
const int CfgTableEntities = 4;
const int CfgTableNotIdentified = 5;
const int CfgTableCount = 6;

// Addressing modes.
const int CfgById = 0;
const int CfgByPosition = 1;

const int CfgHeaderTextCount = 10;

// Kinds of the special entries.
const int CfgKindOrdinary = 0;
const int CfgKindEverywhere = 1;  // tag names: "(everywhere)"
const int CfgKindFirstTag = 2;    // tag names: "(first tag)"
const int CfgKindIgnoreAll = 1;   // attributes: "(ignore all)"
const int CfgKindAttributeGroup = 100;
const int CfgKindCategoryAll = 1;        // categories: "(all)"
const int CfgKindCategoryUndefined = 2;  // categories: "(undefined)"

// The file name of a database that holds no loaded file.
extern const char* const CfgNoFileLoaded;  // "(no configuration file loaded)"

// The fields of a new entry. Negative kind, category and properties are left unset.
struct CfgEntryRecord {
    const char* name;
    int id;  // -1: the first unused id
    int kind;
    int category;
    int properties[5];
};

class CfgStore {
public:
    // The comparator is the configuration's id-order comparator (attribute-name order); the
    // error store belongs to the owning configuration and is not owned.
    CfgStore(IntCompareFunction comparator, ErrorStore* errors);
    ~CfgStore();
    CfgStore(const CfgStore&) = delete;
    CfgStore& operator=(const CfgStore&) = delete;

    // --- Entry operations -----------------------------------------------------------------
    // The name, or null. An empty slot also records error 980530 in the error store.
    const char* GetName(int table, int mode, int index)
    {
        int position = Resolve(table, mode, index);
        if (position < 0) return nullptr;
        TagStore* entry = EntryAt(table, position);
        return entry ? entry->name.getString() : EmptySlotName();
    }
    int GetId(int table, int mode, int index)  // -1 on failure
    {
        TagStore* entry = GetEntry(table, mode, index);
        return entry ? entry->id : -1;
    }
    int GetKind(int table, int mode, int index)  // -1 on failure
    {
        TagStore* entry = GetEntry(table, mode, index);
        return entry ? entry->kind : -1;
    }
    int GetCategory(int table, int mode, int index)  // -1 on failure
    {
        TagStore* entry = GetEntry(table, mode, index);
        return entry ? entry->category : -1;
    }
    // Property n (0-49), -1 on failure; a property never set is created as -1.
    int GetProperty(int table, int mode, int index, int n);
    // 1, or 0 on failure or for v < 0; clears the saved flag.
    int SetProperty(int table, int mode, int index, int n, int v);
    // 1 when every entry of the table took it, else 0 at the first refusal.
    int SetPropertyAll(int table, int n, int v);
    const char* GetText(int table, int mode, int index, int d);  // text d (0-3) or null
    // Assigns text d (0-3); the saved flag is cleared only when the text differs. A text index
    // outside 0-3 shows the class's error box and gives 0.
    int SetTagStringStore(int table, int mode, int index, int d, const char* text);
    int SetTextAll(int table, int d, const char* text);
    // Number of ids in list l (0-4) or -1. List 3 of a tag name is brought up to date first.
    int GetListCount(int table, int mode, int index, int l);
    // The i-th id of list l or -1; *found (may be null) tells whether it existed.
    int GetListId(int table, int mode, int index, int l, int i, int* found);
    // "%s (%03d)" of name and id ("%s (%03d) GROUP" for an attribute group) in one engine-wide
    // 92-byte buffer, cut to fit; null on failure.
    const char* GetNameWithId(int table, int mode, int index);

    // --- Table operations -----------------------------------------------------------------
    // First entry in table order whose name equals the name ignoring case: flag 0 its id,
    // flag 1 its position; -1 when none or for another flag.
    int FindByName(int table, int flag, const char* name);
    // Adds an entry at its sorted place; the new id, or -1.
    int AddEntry(int table, const CfgEntryRecord& record);
    // Deletes one entry and every reference to it; 1, or 0 when it does not exist (an entry of
    // table 5 is deleted, but the answer is 0).
    int DeleteEntry(int table, int mode, int index);
    // Brings list 3 of a tag name up to date when its property 5 is 0 or when forced:
    // 1 done (or already current), 0 failed (list 3 and property 5 unchanged).
    int ExpandAttributes(int mode, int index, int force);
    // 1 when some tag name has kind 0, else 0.
    int HasUserDefinedTagNames() const;

    // --- Header, categories, configuration names ------------------------------------------
    const char* GetHeaderText(int i) const;      // 0-9, null outside
    int SetHeaderText(int i, const char* text);  // 1, 0 outside 0-9
    // 1 when already active or when inserted (the id must be a known category id), else 0.
    int ActivateCategory(int id, IntCompareFunction comparator);
    int IsCategoryActive(int id) const;
    const IntStore& GetActiveCategories() const { return activeCategories; }
    // Replaces the active categories (a run puts back what it saved); 1, or 0 when memory runs out.
    int SetActiveCategories(const IntStore& ids);
    int GetInteger(int selector) const;                      // 1 names count, 2 flags word, else -1
    int SetInteger(int selector, int bits);                  // selector 2: ORs bits into the flags word
    const char* GetListName(int selector, int index) const;  // selector 1: a configuration name

    // --- Whole database -------------------------------------------------------------------
    // Empties the database (deleting the entries when asked); 1 when every step succeeded.
    // The second flag is accepted for callers that pass it and has no effect of its own.
    int Reset(int deleteEntries, int reserved = 1);
    // Reset with deletion, then the built-in entries; 0, or -1 when the reset failed.
    int AddBuiltInEntries();
    // 0 loaded, -1 the file cannot be opened (database unchanged), -2 not a valid ".cfg"
    // file (database left empty).
    int LoadFile(const char* path);
    // The content reader over an open file: 1 on success, 0 on any failure (the database is
    // then reset). The file must be seekable so that every count can be checked against the
    // bytes that remain.
    int ReadContent(FILE* file, const char* path);
    // The content reader over bytes in memory (ReadContent reads the file whole and calls it).
    int ReadBytes(const unsigned char* data, long long size, const char* path);
    // Exports and imports the tag-name programs through the exchange file; both return 0.
    int ExportPrograms();
    int ImportPrograms();
    // The same against a given path (the two above use ProgramExportPath()).
    int ExportProgramsTo(const char* path);
    int ImportProgramsFrom(const char* path);

    int IsSaved() const { return saved; }
    int SetSaved(int value);  // returns the old value
    int IsLoaded() const { return loaded; }

    // --- Direct access for the checks and the build tools ----------------------------------
    int GetCount(int table) const  // -1 for an unknown table
    {
        return table < 0 || table >= CfgTableCount ? -1 : counts[table];
    }
    TagStore* GetEntry(int table, int mode, int index)  // null on failure
    {
        int position = Resolve(table, mode, index);
        return position < 0 ? nullptr : EntryAt(table, position);
    }
    const TagStore* GetEntry(int table, int mode, int index) const
    {
        int position = Resolve(table, mode, index);
        return position < 0 ? nullptr : EntryAt(table, position);
    }
    // The id map of a table (position of each id's entry, -1 unused), or null.
    const IntStore* GetIdMap(int table) const
    {
        return table < 0 || table >= CfgTableCount ? nullptr : &idMaps[table];
    }
    // Position of an id's entry, or -1 for an unknown table or id.
    int GetPosition(int table, int id) const { return Resolve(table, CfgById, id); }
    int GetFileVersion() const { return fileVersion; }
    const char* GetFileName() const { return fileName.getString(); }
    // 1 when every table is sorted, every id is unique and every map entry names the position
    // of its id's entry; else 0. A loaded file must pass this.
    int VerifyTables() const;
    // 1 when every id an entry refers to (its category, the ids of its lists) and every active
    // category lies below the size of the largest id map, or below MinimumIdRoom when that
    // is larger (a category may also be -1); else 0. A loaded file must pass this too, so
    // that nothing is ever sized by an id larger than the file could describe.
    static constexpr int MinimumIdRoom = 65536;
    int VerifyReferences() const;

private:
    // The checks ask the database for entries, kinds and names many times per tag: these
    // stay inline.
    int Resolve(int table, int mode, int index) const  // position or -1
    {
        if (table < 0 || table >= CfgTableCount) return -1;
        int position;
        if (mode == CfgById)
            position = idMaps[table].getValue(index);
        else if (mode == CfgByPosition)
            position = index;
        else
            return -1;
        if (position < 0 || position >= counts[table]) return -1;
        return position;
    }
    TagStore* EntryAt(int table, int position) const { return tables[table][position]; }
    // Records error 980530 for an empty slot; null.
    const char* EmptySlotName();
    int GrowTable(int table, int needed);
    int GrowIdMap(int table, int size);
    int FreeTables(int deleteEntries);
    void RemoveFromLists(int table, int deletedId);
    // The content of a file or of bytes in memory: ReadAll takes it into the tables (0 on any
    // failure, the caller resets), ReadFrom adds the checks and the state of a loaded file.
    int ReadAll(CfgByteReader& in);
    int ReadFrom(CfgByteReader& in, const char* path);
    // Destroys an entry of a table, in its block or alone.
    void DestroyEntry(TagStore* entry);
    void UpgradeFromVersion(int version);
    void ShowError(const char* function, const char* reason) const;

    int loaded;
    int saved;
    int counts[CfgTableCount];
    ErrorStore* errors;
    TagStore** tables[CfgTableCount];
    // The entries of a loaded file are made side by side in one block, which the tables own
    // together: such an entry is destroyed in place, and the block goes with the tables.
    // Entries added later are single objects.
    TagStore* entryBlock;
    long long entryBlockSize;
    // Likewise the lists of those entries: their blocks of list slots and the lists' values
    // are carved side by side out of one allocation, which goes with the tables (a list that
    // grows later moves to a block of its own).
    char* listRoom;
    size_t listRoomSize;
    int capacities[CfgTableCount];
    IntStore idMaps[CfgTableCount];
    StrStore fileName;
    StrStore headerTexts[CfgHeaderTextCount];
    IntCompareFunction comparator;
    int fileVersion;
    StrStore configurationName;  // the one name a reset leaves ("Normal")
    int configurationNameCount;  // 0 at creation, 1 after every reset
    int flagsWord;
    IntStore activeCategories;
};

// Name order of the tables: ignoring case (C locale), then by id.
int CompareCfgNames(const char* a, const char* b);

// The current tag database, set when a configuration is made current; the id-order comparators
// and the checks read it. Null when none.
CfgStore* GetCurrentCfgStore();
void SetCurrentCfgStore(CfgStore* db);

// Id-order comparators: position of the first id's entry minus the second's in table 1, 2 or 3
// of the current database; an unknown id counts as position -1.
int CompareAttributeIdOrder(int a, int b);
int CompareCategoryIdOrder(int a, int b);

// The exchange file of the tag-name programs: "programexport.xml" in the per-user data folder.
StrStore ProgramExportPath();
