// Writing tag databases as ".cfg" files.
#include "tools/cfgwriter/cfgwriter.h"

#include <cstdio>
#include <cstring>

// --- CfgBuilder --------------------------------------------------------------------------------

CfgBuilder::CfgBuilder(CfgStore& db) : db(db) {}

// Makes the store current before the built-in entries are added. AddBuiltInEntries reports success
// as 0, which is turned into the 1 that the other operations return.
int CfgBuilder::Begin()
{
    SetCurrentCfgStore(&db);
    return db.AddBuiltInEntries() == 0 ? 1 : 0;
}

int CfgBuilder::Add(int table, const CfgEntryRecord& record) { return db.AddEntry(table, record); }

// A category belongs to no category itself, hence the -1 in that field; the five -1 values leave
// its properties unset.
int CfgBuilder::AddCategory(const char* name, int id)
{
    return Add(CfgTableCategories, {name, id, CfgKindOrdinary, -1, {-1, -1, -1, -1, -1}});
}

int CfgBuilder::AddTagName(const char* name, int category, int endTagRule, int id)
{
    return Add(CfgTableTagNames, {name, id, CfgKindOrdinary, category, {endTagRule, -1, -1, -1, -1}});
}

int CfgBuilder::AddAttribute(const char* name, int category, int id)
{
    return Add(CfgTableAttributes, {name, id, CfgKindOrdinary, category, {-1, -1, -1, -1, -1}});
}

// Groups share the attribute table and its ids with ordinary attributes, and only the kind tells
// them apart. AddGroupMember and AddAttributeValue check that kind before linking.
int CfgBuilder::AddAttributeGroup(const char* name, int category, int id)
{
    return Add(CfgTableAttributes, {name, id, CfgKindAttributeGroup, category, {-1, -1, -1, -1, -1}});
}

int CfgBuilder::AddValue(const char* name, int category, int kind, int quoteRule, int caseRule, int id)
{
    return Add(CfgTableValues, {name, id, kind, category, {quoteRule, caseRule, -1, -1, -1}});
}

int CfgBuilder::AddEntity(const char* name, int category, int kind, int id)
{
    return Add(CfgTableEntities, {name, id, kind, category, {-1, -1, -1, -1, -1}});
}

// An unknown entry or list ends in a null ids and returns 0. The member id itself is not checked
// here, so AllowInside and ForbidInside look it up first.
int CfgBuilder::AppendListId(int table, int id, int list, int memberId)
{
    TagStore* entry = db.GetEntry(table, CfgById, id);
    IntStore* ids = entry ? entry->GetList(list) : nullptr;
    if (!ids || !ids->addValue(memberId, nullptr)) return 0;
    db.SetSaved(0);
    return 1;
}

// Inserts a member id into a list in the name order of the member table, once.
int CfgBuilder::InsertSorted(int table, int id, int list, int memberTable, int memberId)
{
    TagStore* entry = db.GetEntry(table, CfgById, id);
    IntStore* ids = entry ? entry->GetList(list) : nullptr;
    // The position serves both as the sort key and as the check that the member exists: a negative
    // one means an unknown id.
    int memberPosition = db.GetPosition(memberTable, memberId);
    if (!ids || memberPosition < 0) return 0;
    // A member already in the list counts as success and leaves the store's saved state alone.
    if (ids->hasValue(memberId, nullptr)) return 1;
    // Positions in a table keep their relative order as entries are added, so a list sorted
    // by position now stays sorted by name.
    int at = ids->getCount();
    // Finds the first member that sorts after the new one. With members at positions 2, 5 and 9
    // and a new one at 7, the loop stops at index 2 and the list becomes 2, 5, 7, 9. When none
    // sorts after it, the new member goes at the end.
    for (int i = 0; i < ids->getCount(); ++i) {
        if (db.GetPosition(memberTable, ids->getValue(i)) > memberPosition) {
            at = i;
            break;
        }
    }
    int count = ids->getCount();
    if (!ids->setSize(count + 1, -1)) return 0;
    // Moves from the end downwards so that no id is overwritten before it has been copied. With
    // three members and at = 1, slot 2 goes to 3, then slot 1 to 2.
    for (int i = count; i > at; --i) (*ids)[i] = (*ids)[i - 1];
    (*ids)[at] = memberId;
    // List 2 holds a tag's attributes and groups. Zero in property 5 marks the expanded list as
    // out of date.
    if (table == CfgTableTagNames && list == 2) entry->SetProperty(5, 0);
    db.SetSaved(0);
    return 1;
}

int CfgBuilder::AllowInside(int tagId, int containerTagId)
{
    if (db.GetPosition(CfgTableTagNames, containerTagId) < 0) return 0;
    return AppendListId(CfgTableTagNames, tagId, 0, containerTagId);
}

int CfgBuilder::ForbidInside(int tagId, int containerTagId)
{
    if (db.GetPosition(CfgTableTagNames, containerTagId) < 0) return 0;
    return AppendListId(CfgTableTagNames, tagId, 1, containerTagId);
}

int CfgBuilder::AddTagAttribute(int tagId, int attributeId)
{
    return InsertSorted(CfgTableTagNames, tagId, 2, CfgTableAttributes, attributeId);
}

// Every tag name is reset, not just those that list the group, and this also happens when the
// member was already there, since InsertSorted returns 1 for it.
int CfgBuilder::AddGroupMember(int groupId, int attributeId)
{
    if (db.GetKind(CfgTableAttributes, CfgById, groupId) != CfgKindAttributeGroup) return 0;
    if (!InsertSorted(CfgTableAttributes, groupId, 0, CfgTableAttributes, attributeId)) return 0;
    // Tags that list the group must expand it again.
    for (int i = 0; i < db.GetCount(CfgTableTagNames); ++i)
        db.GetEntry(CfgTableTagNames, CfgByPosition, i)->SetProperty(5, 0);
    return 1;
}

// List 0 holds value ids for an ordinary attribute but attribute ids for a group. Refusing groups
// keeps ids of two tables from mixing in one list.
int CfgBuilder::AddAttributeValue(int attributeId, int valueId)
{
    if (db.GetKind(CfgTableAttributes, CfgById, attributeId) == CfgKindAttributeGroup) return 0;
    return InsertSorted(CfgTableAttributes, attributeId, 0, CfgTableValues, valueId);
}

int CfgBuilder::SetProperty(int table, int id, int n, int value)
{
    return db.SetProperty(table, CfgById, id, n, value);
}

int CfgBuilder::SetText(int table, int id, int d, const char* text)
{
    if (d < 0 || d >= TagStore::TextCount) return 0;
    return db.SetTagStringStore(table, CfgById, id, d, text);
}

int CfgBuilder::SetHeaderText(int i, const char* text) { return db.SetHeaderText(i, text); }

// The store must be current before the call because CompareCategoryIdOrder reads the current one.
int CfgBuilder::ActivateCategory(int id)
{
    SetCurrentCfgStore(&db);
    return db.ActivateCategory(id, CompareCategoryIdOrder);
}

// Stops at the first tag that fails; the tags before it have already been expanded by then.
int CfgBuilder::ExpandAll()
{
    SetCurrentCfgStore(&db);
    for (int i = 0; i < db.GetCount(CfgTableTagNames); ++i) {
        if (!db.ExpandAttributes(CfgByPosition, i, 1)) return 0;
    }
    return 1;
}

// --- CfgWriter ---------------------------------------------------------------------------------

void CfgWriter::PutInt(int32_t value)
{
    // Shifting an unsigned copy writes the lowest byte first on any host, and negative values keep
    // their two's complement bits: 258 becomes 02 01 00 00 and -1 becomes ff ff ff ff.
    uint32_t u = static_cast<uint32_t>(value);
    char b[4] = {static_cast<char>(u & 0xff), static_cast<char>((u >> 8) & 0xff),
                 static_cast<char>((u >> 16) & 0xff), static_cast<char>((u >> 24) & 0xff)};
    bytes.append(b, 4);
}

void CfgWriter::PutTextBytes(const char* text, int length)
{
    // No terminator is written, so the length is what delimits the text: "ab" takes 4 + 4 + 2 = 10
    // bytes.
    PutInt(1);
    PutInt(length);
    if (length > 0) bytes.append(text, static_cast<size_t>(length));
}

void CfgWriter::PutText(const char* text)
{
    // A null text is written as an empty one, which still takes its tag and a zero length.
    if (!text) text = "";
    PutTextBytes(text, static_cast<int>(std::strlen(text)));
}

void CfgWriter::PutIntBlock(const int32_t* values, int count)
{
    PutInt(1);
    PutInt(count);
    for (int i = 0; i < count; ++i) PutInt(values[i]);
}

void CfgWriter::PutIntBlock(const IntStore& values)
{
    PutInt(1);
    PutInt(values.getCount());
    for (int i = 0; i < values.getCount(); ++i) PutInt(values.getValue(i));
}

// Version 1 stores the first five properties as plain integers before the name and ends after the
// lists, so further properties and all texts are left out. Versions 2 and 3 share one layout here:
// a counted property block after the lists, then the number of texts and the texts.
void CfgWriter::PutRecord(const TagStore& entry, int recordVersion, int extraTexts)
{
    PutInt(recordVersion);
    PutInt(entry.id);
    PutInt(entry.kind);
    PutInt(entry.category);
    if (recordVersion == 1) {
        for (int n = 0; n < 5; ++n) PutInt(entry.PeekProperty(n));
    }
    PutTextBytes(entry.name.getString(), entry.name.getStringLength());
    for (int l = 0; l < TagStore::ListCount; ++l) PutIntBlock(entry.lists[l]);
    if (recordVersion == 1) return;
    PutIntBlock(entry.properties);
    // The count must equal the number of texts that follow, so a negative extraTexts counts as
    // zero, just as the last loop then writes none.
    PutInt(TagStore::TextCount + (extraTexts > 0 ? extraTexts : 0));
    for (int d = 0; d < TagStore::TextCount; ++d)
        PutTextBytes(entry.texts[d].getString(), entry.texts[d].getStringLength());
    for (int i = 0; i < extraTexts; ++i) PutText("");
}

namespace {

const int MaximumTextLength = 100000;

// Checks every header text, name and entry text, even those the chosen versions would leave out of
// the file. A text of exactly 100000 bytes passes.
bool textsFit(const CfgStore& db)
{
    for (int i = 0; i < CfgHeaderTextCount; ++i) {
        const char* text = db.GetHeaderText(i);
        if (text && std::strlen(text) > static_cast<size_t>(MaximumTextLength)) return false;
    }
    for (int t = 0; t < CfgTableCount; ++t) {
        for (int i = 0; i < db.GetCount(t); ++i) {
            const TagStore* entry = db.GetEntry(t, CfgByPosition, i);
            if (entry->name.getStringLength() > MaximumTextLength) return false;
            for (int d = 0; d < TagStore::TextCount; ++d) {
                if (entry->texts[d].getStringLength() > MaximumTextLength) return false;
            }
        }
    }
    return true;
}

}  // namespace

// All checks run before the bytes are cleared, which is what leaves them untouched on refusal. The
// order of the blocks is the file format: versions and table counts, header texts, active
// categories, one id map per table, then the entries table by table in position order.
int CfgWriter::PutDatabase(const CfgStore& db, int fileVersion, int recordVersion)
{
    if (fileVersion < 1 || fileVersion > 6) return 0;
    if (recordVersion != EntryRecordVersion && (recordVersion < 1 || recordVersion > 3)) return 0;
    // A file the reader would refuse is not written.
    if (!db.VerifyTables() || !textsFit(db)) return 0;

    bytes.clear();
    PutInt(fileVersion);
    PutInt(0);  // two header integers that the reader does not use
    PutInt(0);
    for (int t = 0; t < CfgTableCount; ++t) PutInt(db.GetCount(t));
    // Version 1 has no header texts, versions 2 to 4 have five, and versions 5 and 6 have ten.
    int headerTextCount = fileVersion == 1 ? 0 : (fileVersion <= 4 ? 5 : 10);
    for (int i = 0; i < headerTextCount; ++i) PutText(db.GetHeaderText(i));
    PutIntBlock(db.GetActiveCategories());
    for (int t = 0; t < CfgTableCount; ++t) PutIntBlock(*db.GetIdMap(t));
    for (int t = 0; t < CfgTableCount; ++t) {
        for (int i = 0; i < db.GetCount(t); ++i) {
            const TagStore* entry = db.GetEntry(t, CfgByPosition, i);
            // An explicit record version was range-checked above, so the fallback to 3 only
            // affects entries that carry a version outside 1 to 3 themselves.
            int version = recordVersion == EntryRecordVersion ? entry->recordVersion : recordVersion;
            if (version < 1 || version > 3) version = 3;
            PutRecord(*entry, version);
        }
    }
    return 1;
}

int CfgWriter::Save(const char* path) const
{
    if (!path || !*path) return 0;
    // Binary mode keeps 0x0a bytes inside the integers from being expanded on platforms that
    // translate line ends.
    FILE* file = std::fopen(path, "wb");
    if (!file) return 0;
    bool ok = bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    // Buffered bytes may reach the disk only on closing, so a full disk can show up here even
    // after fwrite succeeded.
    if (std::fclose(file) != 0) ok = false;
    return ok ? 1 : 0;
}

// The path is opened only after the database has been accepted, so a refused database leaves an
// existing file as it was.
int WriteCfgFile(const CfgStore& db, const char* path, int fileVersion, int recordVersion)
{
    CfgWriter writer;
    if (!writer.PutDatabase(db, fileVersion, recordVersion)) return 0;
    return writer.Save(path);
}
