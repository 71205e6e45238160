#pragma once

// Writing tag databases as ".cfg" files: the mirror of CfgStore's reader.
//
// Two layers:
// - CfgBuilder fills a CfgStore through its own operations, so that the tables stay sorted and
//   the id maps agree with them by construction: add entries, link them, set their properties
//   and texts.
// - CfgWriter turns a CfgStore into the bytes of a ".cfg" file of any file version (1-6) and
//   record version (1-3), and saves them. It also offers the single blocks for tests that need
//   to build unusual files by hand.
//
// Typical use:
//   CfgStore db(CompareAttributeIdOrder, &errors);
//   CfgBuilder b(db);
//   b.Begin();                                    // built-in entries, current database
//   int html = b.AddCategory("HTML 4.01");
//   int p = b.AddTagName("p", html, 1);           // end tag optional
//   int align = b.AddAttribute("align", html);
//   int left = b.AddValue("left", html);
//   b.AddTagAttribute(p, align);
//   b.AddAttributeValue(align, left);
//   b.ExpandAll();
//   WriteCfgFile(db, "varuvidiroz35.cfg");

#include <cstdint>
#include <string>

#include "engine/cfgstore.h"

// Builds a database in memory. Every Add... returns the new id or -1; every other operation
// returns 1, or 0 for an unknown id, a bad table, list or index, or when memory runs out. Ids
// are given ids (>= 0) or -1 for the first unused one.
class CfgBuilder {
public:
    explicit CfgBuilder(CfgStore& db);

    // Resets the database to its built-in entries and makes it the current database (the
    // id-order comparators read the current one). 1, or 0 when the reset failed.
    int Begin();

    // Entries. Categories are table-3 ids; the built-in "(all)" is 0, "(undefined)" 1.
    int AddCategory(const char* name, int id = -1);
    // endTagRule: 0 required, 1 optional, 2 forbidden.
    int AddTagName(const char* name, int category, int endTagRule, int id = -1);
    int AddAttribute(const char* name, int category, int id = -1);
    int AddAttributeGroup(const char* name, int category, int id = -1);
    // kind 0 is a literal value; 1-21 a value type. quoteRule is property 0, caseRule property 1
    // (5: a literal must match in letter case); -1 leaves them unset.
    int AddValue(const char* name, int category, int kind = 0, int quoteRule = -1, int caseRule = -1,
                 int id = -1);
    int AddEntity(const char* name, int category, int kind = 0, int id = -1);
    // The general form: any table, any fields.
    int Add(int table, const CfgEntryRecord& record);

    // Links. Lists of tag names 0 and 1 keep the order of the calls (the checks walk them in
    // order); attribute lists and value lists are kept in name order of their members.
    int AllowInside(int tagId, int containerTagId);       // tag list 0
    int ForbidInside(int tagId, int containerTagId);      // tag list 1
    int AddTagAttribute(int tagId, int attributeId);      // tag list 2 (attributes or groups)
    int AddGroupMember(int groupId, int attributeId);     // list 0 of an attribute group
    int AddAttributeValue(int attributeId, int valueId);  // list 0 of an attribute
    // Any list, appended in call order (no duplicates check).
    int AppendListId(int table, int id, int list, int memberId);

    int SetProperty(int table, int id, int n, int value);
    int SetText(int table, int id, int d, const char* text);
    int SetHeaderText(int i, const char* text);
    int ActivateCategory(int id);

    // Computes list 3 (expanded attributes) of every tag name so that a loaded file needs no
    // work before its first run. 1, or 0 when a tag lists an unknown attribute.
    int ExpandAll();

private:
    int InsertSorted(int table, int id, int list, int memberTable, int memberId);

    CfgStore& db;
};

// The bytes of a ".cfg" file.
class CfgWriter {
public:
    // Record version -1 writes each entry with the record version it carries.
    static constexpr int EntryRecordVersion = -1;

    // Whole file, replacing the bytes held. fileVersion 1-6 decides how many header texts are
    // written (none, 5 or 10); recordVersion 1-3 (or EntryRecordVersion) the layout of every
    // entry. 1, or 0 (bytes untouched) for a bad version, a database whose tables fail
    // CfgStore::VerifyTables, or a text longer than the reader accepts (100000 bytes).
    int PutDatabase(const CfgStore& db, int fileVersion = 6, int recordVersion = 3);

    // Blocks, appended to the bytes.
    void PutInt(int32_t value);
    void PutText(const char* text);                    // tag 1, length, the characters
    void PutTextBytes(const char* bytes, int length);  // the same with an explicit length
    void PutIntBlock(const IntStore& values);          // tag 1, count, the values
    void PutIntBlock(const int32_t* values, int count);
    // One entry record. extraTexts adds that many empty texts after texts 0-3 (version 2 and
    // 3 records only), for files whose records hold more texts than the reader keeps.
    void PutRecord(const TagStore& entry, int recordVersion, int extraTexts = 0);

    const std::string& Bytes() const { return bytes; }
    void Clear() { bytes.clear(); }
    // Writes the bytes to the file, replacing it; 1, or 0 when it cannot be written.
    int Save(const char* path) const;

private:
    std::string bytes;
};

// Writes the database as a ".cfg" file; 1 or 0 as PutDatabase and Save.
int WriteCfgFile(const CfgStore& db, const char* path, int fileVersion = 6, int recordVersion = 3);
