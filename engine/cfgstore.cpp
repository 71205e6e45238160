// The tag database.
#include "engine/cfgstore.h"

#include <algorithm>
#include <cstdint>

#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

#include "foundation/allocation.h"
#include "foundation/asciichars.h"
#include "foundation/errorstore.h"
#include "platform/folders.h"
#include "platform/uiservice.h"

// Keeps the tables of a tag database, each an array of entries sorted by name and then id, beside
// an id map that turns an id into its position in that array. Lookups by name search the array by
// halves, lookups by id go through the map, so an insertion or removal has to correct both. Lists
// refer to other entries by id, and a deletion therefore also takes the id out of the lists that
// name it. Changes to entries clear the shared saved flag. After a load, the verify methods check
// these same rules before the content is accepted.
const char* const CfgNoFileLoaded = "(no configuration file loaded)";

namespace {

// Ids beyond this are refused by AddEntry: a map of that many entries is already far more
// than any configuration needs, and a larger one would only come from a bad argument.
const int MaximumId = 10000000;

// A plain pointer with no ownership. The id comparators below read it because their signature
// leaves no place for a store, and a store that is destroyed while current clears it.
CfgStore* currentCfgStore = nullptr;

// The one engine-wide buffer of GetNameWithId.
char nameWithIdBuffer[92];

// Order of two entries: name ignoring case, then id.
int compareEntries(const TagStore* a, const TagStore* b)
{
    // The result is 0 only for the same name and the same id. Since ids are unique within a table,
    // two different entries never tie, so each has exactly one right position. The ids are
    // compared rather than subtracted, which cannot overflow.
    int c = CompareCfgNames(a->name.getString(), b->name.getString());
    if (c != 0) return c;
    return (a->id > b->id) - (a->id < b->id);
}

// Removes every occurrence of a value; 1 when one was removed.
int removeAll(IntStore& list, int value)
{
    // The loop goes on until removeValue finds nothing, because a list may hold the same id more
    // than once. The result says whether the list changed, which callers use to decide on clearing
    // the saved flag.
    int removed = 0;
    while (list.removeValue(value, nullptr)) removed = 1;
    return removed;
}

}  // namespace

// A null name counts as an empty one, so the two compare as equal.
int CompareCfgNames(const char* a, const char* b) { return ascii::compareNoCase(a ? a : "", b ? b : ""); }

CfgStore* GetCurrentCfgStore() { return currentCfgStore; }

void SetCurrentCfgStore(CfgStore* db) { currentCfgStore = db; }

// Orders two ids by the positions of their entries, which amounts to ordering them by name without
// comparing any text. The positions come from the current store, so a list sorted this way follows
// that store even when it belongs to another. With no current store both positions are -1 and all
// ids compare as equal.
static int compareInTable(int table, int a, int b)
{
    CfgStore* db = currentCfgStore;
    int pa = db ? db->GetPosition(table, a) : -1;
    int pb = db ? db->GetPosition(table, b) : -1;
    return pa - pb;
}

int CompareAttributeIdOrder(int a, int b) { return compareInTable(CfgTableAttributes, a, b); }

int CompareCategoryIdOrder(int a, int b) { return compareInTable(CfgTableCategories, a, b); }

StrStore ProgramExportPath()
{
    std::string folder = qor::platform::userDataDir();
    StrStore path(folder.c_str());
    path << "/programexport.xml";
    return path;
}

// ---------------------------------------------------------------------------------------

CfgStore::CfgStore(IntCompareFunction comparator, ErrorStore* errors)
    : loaded(0),
      saved(1),
      errors(errors),
      entryBlock(nullptr),
      entryBlockSize(0),
      listRoom(nullptr),
      listRoomSize(0),
      fileName(CfgNoFileLoaded),
      comparator(comparator),
      fileVersion(6),
      configurationNameCount(0),
      flagsWord(0)
{
    // FreeTables reads these arrays, and both Reset and the destructor run it, so they must hold
    // zeros and nulls before either can happen.
    for (int t = 0; t < CfgTableCount; ++t) {
        counts[t] = 0;
        tables[t] = nullptr;
        capacities[t] = 0;
    }
}

CfgStore::~CfgStore()
{
    FreeTables(1);
    // Without this the comparators would go on reading a destroyed store.
    if (currentCfgStore == this) currentCfgStore = nullptr;
}

int CfgStore::FreeTables(int deleteEntries)
{
    (void)deleteEntries;  // the tables own their entries: they always go with the tables
    // The entries go first, while entryBlock, listRoom and their sizes are still set: DestroyEntry
    // tells by those ranges how each entry was made. Only the first counts[t] slots are visited,
    // so a load that stopped halfway destroys just the entries it had constructed.
    for (int t = 0; t < CfgTableCount; ++t) {
        if (tables[t]) {
            TagStore** slots = tables[t];
            for (int i = 0, n = counts[t]; i < n; ++i) DestroyEntry(slots[i]);
            std::free(slots);
        }
        tables[t] = nullptr;
        counts[t] = 0;
        capacities[t] = 0;
    }
    std::free(entryBlock);
    entryBlock = nullptr;
    entryBlockSize = 0;
    // After the entries: their lists may stand in it.
    std::free(listRoom);
    listRoom = nullptr;
    listRoomSize = 0;
    return 1;
}

// Entries come from two places. Those of a loaded file stand in entryBlock and only have their
// destructor run, since the block is freed as a whole; those made one at a time by AddEntry are
// deleted. A null entry takes the second way, where delete does nothing.
inline void CfgStore::DestroyEntry(TagStore* entry)
{
    // The addresses are compared as integers because ordering pointers into unrelated blocks has
    // no defined result in C++.
    const auto place = reinterpret_cast<std::uintptr_t>(entry);
    const auto first = reinterpret_cast<std::uintptr_t>(entryBlock);
    if (entry && entryBlock && place >= first &&
        place < first + static_cast<std::uintptr_t>(entryBlockSize) * sizeof(TagStore)) {
        // List slots made in the shared room are destroyed here and left to it.
        const auto lists = reinterpret_cast<std::uintptr_t>(entry->lists.madeBlock());
        const auto room = reinterpret_cast<std::uintptr_t>(listRoom);
        if (lists && listRoom && lists >= room && lists < room + listRoomSize) {
            // Releasing the slots first detaches them from the entry, so its destructor does not
            // try to free memory in the middle of the shared room. The IntStore destructors still
            // have to run for lists that took memory of their own.
            IntStore* made = entry->lists.release();
            for (int l = 0; l < TagStore::ListCount; ++l) made[l].~IntStore();
        }
        entry->~TagStore();
    } else {
        delete entry;
    }
}

void CfgStore::ShowError(const char* function, const char* reason) const
{
    std::string text = "Qor ZEVE Rezevazev CfgStore class error in function or function call for ";
    text += function;
    text += "(): ";
    text += reason;
    qor::platform::uiService().messageBox(
        0, "Qor ZEVE Rezevazev Error", text,
        qor::platform::MB_OK | qor::platform::MB_ICONERROR | qor::platform::MB_SETFOREGROUND);
}

// --- Entry operations ------------------------------------------------------------------------

const char* CfgStore::EmptySlotName()
{
    // The error store is optional; without one the null result is the only sign.
    if (errors) errors->setError(980530, "CfgStore::GetName(): NULL pointer where shouldn't be");
    return nullptr;
}

int CfgStore::GetProperty(int table, int mode, int index, int n)
{
    TagStore* entry = GetEntry(table, mode, index);
    return entry ? entry->GetProperty(n) : -1;
}

int CfgStore::SetProperty(int table, int mode, int index, int n, int v)
{
    // Negative values are refused, as -1 is what GetProperty gives for an entry that was not
    // found.
    if (v < 0) return 0;
    TagStore* entry = GetEntry(table, mode, index);
    if (!entry || !entry->SetProperty(n, v)) return 0;
    saved = 0;
    return 1;
}

int CfgStore::SetPropertyAll(int table, int n, int v)
{
    if (table < 0 || table >= CfgTableCount) return 0;
    // Stops at the first entry that refuses the value, and the entries before it keep the new one.
    // An empty table counts as success.
    for (int i = 0; i < counts[table]; ++i) {
        if (!SetProperty(table, CfgByPosition, i, n, v)) return 0;
    }
    return 1;
}

const char* CfgStore::GetText(int table, int mode, int index, int d)
{
    const TagStore* entry = GetEntry(table, mode, index);
    if (!entry) return nullptr;
    const StrStore* text = entry->GetStringStore(d);
    return text ? text->getString() : nullptr;
}

int CfgStore::SetTagStringStore(int table, int mode, int index, int d, const char* text)
{
    TagStore* entry = GetEntry(table, mode, index);
    if (!entry) return 0;
    StrStore* target = entry->GetStringStore(d);
    if (!target) {
        ShowError("SetTagStringStore", "TagStore::GetStringStore() failed");
        return 0;
    }
    if (!text) text = "";
    // Writing the text that is already there succeeds without marking the store as changed.
    if (std::strcmp(target->getString(), text) == 0) return 1;
    int result = target->setString(text);
    saved = 0;
    return result;
}

int CfgStore::SetTextAll(int table, int d, const char* text)
{
    if (table < 0 || table >= CfgTableCount) return 0;
    for (int i = 0; i < counts[table]; ++i) {
        if (!SetTagStringStore(table, CfgByPosition, i, d, text)) return 0;
    }
    return 1;
}

int CfgStore::GetListCount(int table, int mode, int index, int l)
{
    int position = Resolve(table, mode, index);
    if (position < 0 || l < 0 || l >= TagStore::ListCount) return -1;
    // List 3 of a tag is not kept by hand but worked out from list 2, so it is brought up to date
    // before it is read. With force 0 this costs little when property 5 says the list is current.
    // If the expansion fails, the list still holds what it held before.
    if (table == CfgTableTagNames && l == 3) ExpandAttributes(CfgByPosition, position, 0);
    const TagStore* entry = EntryAt(table, position);
    return entry ? entry->lists[l].getCount() : -1;
}

int CfgStore::GetListId(int table, int mode, int index, int l, int i, int* found)
{
    // A list may be asked for an index it lacks, and the returned value alone does not tell that
    // apart from a stored one. The flag starts at 0 so that each early return reports nothing
    // found.
    if (found) *found = 0;
    int position = Resolve(table, mode, index);
    if (position < 0 || l < 0 || l >= TagStore::ListCount) return -1;
    if (table == CfgTableTagNames && l == 3) ExpandAttributes(CfgByPosition, position, 0);
    const TagStore* entry = EntryAt(table, position);
    if (!entry) return -1;
    int ok = 0;
    int value = entry->lists[l].getValueEx(i, &ok);
    if (found) *found = ok;
    return value;
}

// The id is padded to three digits: an entry "width" with id 7 gives "width (007)". The result
// stands in one shared buffer, so the next call overwrites it and a caller that needs two names
// must copy the first. A name too long for the 92 bytes is cut, and the id behind it is lost.
const char* CfgStore::GetNameWithId(int table, int mode, int index)
{
    TagStore* entry = GetEntry(table, mode, index);
    if (!entry) return nullptr;
    const char* format = (table == CfgTableAttributes && entry->kind == CfgKindAttributeGroup)
                             ? "%s (%03d) GROUP"
                             : "%s (%03d)";
    std::snprintf(nameWithIdBuffer, sizeof nameWithIdBuffer, format, entry->name.getString(), entry->id);
    return nameWithIdBuffer;
}

// --- Table operations ------------------------------------------------------------------------

int CfgStore::FindByName(int table, int flag, const char* name)
{
    if (table < 0 || table >= CfgTableCount || !name || (flag != 0 && flag != 1)) return -1;
    // The first entry whose name is not before the name: equal names are ordered by id, so
    // this is the first of several entries of that name.
    int lo = 0;
    // The answer lies between lo and hi throughout, and hi may end at the table's count when every
    // name sorts before the wanted one. That case is tested before the slot is read.
    int hi = counts[table];
    while (lo < hi) {
        int mid = lo + (hi - lo) / 2;
        TagStore* entry = EntryAt(table, mid);
        if (entry && CompareCfgNames(entry->name.getString(), name) < 0)
            lo = mid + 1;
        else
            hi = mid;
    }
    if (lo >= counts[table]) return -1;
    TagStore* entry = EntryAt(table, lo);
    if (!entry || CompareCfgNames(entry->name.getString(), name) != 0) return -1;
    // Flag 0 asks for the id, flag 1 for the position in the table.
    return flag == 0 ? entry->id : lo;
}

int CfgStore::GrowTable(int table, int needed)
{
    if (needed <= capacities[table]) return 1;
    // Doubling keeps the number of reallocations low while entries are added one by one: the
    // capacity goes 0, 16, 32, 64. The sum is done in 64 bits and then held to a byte size that
    // fits an int, so neither the doubling nor the multiplication can wrap.
    long long wanted = capacities[table] < 16 ? 16 : 2LL * capacities[table];
    if (wanted < needed) wanted = needed;
    if (wanted > 0x7fffffff / static_cast<long long>(sizeof(TagStore*))) return 0;
    void* grown = qor::memory::reallocate(tables[table], static_cast<size_t>(wanted) * sizeof(TagStore*));
    if (!grown) return 0;
    tables[table] = static_cast<TagStore**>(grown);
    // Slots past the count are kept null; DeleteEntry does the same for the slot it vacates.
    for (long long i = capacities[table]; i < wanted; ++i) tables[table][i] = nullptr;
    capacities[table] = static_cast<int>(wanted);
    return 1;
}

int CfgStore::GrowIdMap(int table, int size)
{
    // The map is indexed by id and holds positions, with -1 for an id not in use. Growing it for
    // id 9 when it has 4 slots therefore makes ids 4 to 8 unused ones. It is never shrunk here.
    IntStore& map = idMaps[table];
    if (map.getCount() >= size) return 1;
    return map.setSize(size, -1);
}

int CfgStore::AddEntry(int table, const CfgEntryRecord& record)
{
    if (table < 0 || table >= CfgTableCount || record.id < -1 || record.id > MaximumId) return -1;
    IntStore& map = idMaps[table];

    int id = record.id;
    if (id == -1) {
        id = map.findValue(-1);  // the first unused id, or the map's size
    } else if (map.getValue(id) != -1) {
        return -1;  // ids are unique within a table
    }
    if (id > MaximumId) return -1;

    TagStore* entry = qor::memory::create<TagStore>();
    if (!entry) return -1;
    bool ok = entry->name.setString(record.name ? record.name : "") != 0;
    // A negative category, kind or property in the record means that the entry keeps the value it
    // was constructed with.
    if (record.category >= 0) entry->category = record.category;
    if (record.kind >= 0) entry->kind = record.kind;
    for (int n = 0; n < 5 && ok; ++n) {
        if (record.properties[n] >= 0) ok = entry->SetProperty(n, record.properties[n]) != 0;
    }
    entry->id = id;
    // Everything that can fail is done before the table's order is touched. On failure there may
    // be spare capacity or some more unused ids, but no entry has moved and the new one is simply
    // deleted.
    if (!ok || !GrowTable(table, counts[table] + 1) || !GrowIdMap(table, id + 1)) {
        delete entry;
        return -1;
    }

    // The insertion position: behind every entry that sorts before or equal to the new one.
    int lo = 0;
    int hi = counts[table];
    while (lo < hi) {
        int mid = lo + (hi - lo) / 2;
        if (compareEntries(EntryAt(table, mid), entry) <= 0)
            lo = mid + 1;
        else
            hi = mid;
    }
    TagStore** slots = tables[table];
    // The slots from lo on move up by one, for which GrowTable has already made room. The ranges
    // overlap, hence memmove.
    std::memmove(slots + lo + 1, slots + lo, static_cast<size_t>(counts[table] - lo) * sizeof(TagStore*));
    slots[lo] = entry;
    ++counts[table];
    // Positions in the map must follow the move. With entries at 0, 1 and 2 and an insertion at 1,
    // the positions 1 and 2 become 2 and 3. Unused ids hold -1, which is below any lo, so they
    // stay as they are, and the new id is written only after this pass.
    for (int i = 0; i < map.getCount(); ++i) {
        if (map[i] >= lo) ++map[i];
    }
    map[id] = lo;
    saved = 0;
    return id;
}

// Which lists are searched depends on what their ids refer to: lists 0 and 1 of a tag hold tag
// ids, list 2 holds attribute ids, and list 0 of an attribute holds value ids or, in a group,
// attribute ids. Only ids of the deleted entry's own table may be taken out, because the same
// number can be in use in another table.
void CfgStore::RemoveFromLists(int table, int deletedId)
{
    if (table == CfgTableTagNames) {
        for (int i = 0; i < counts[CfgTableTagNames]; ++i) {
            TagStore* tag = EntryAt(CfgTableTagNames, i);
            if (removeAll(tag->lists[0], deletedId)) saved = 0;
            if (removeAll(tag->lists[1], deletedId)) saved = 0;
        }
    } else if (table == CfgTableAttributes) {
        for (int i = 0; i < counts[CfgTableTagNames]; ++i) {
            TagStore* tag = EntryAt(CfgTableTagNames, i);
            if (removeAll(tag->lists[2], deletedId)) {
                saved = 0;
                // Property 5 marks the expanded list 3 as current. Setting it to 0 makes the next
                // ExpandAttributes work the list out again without the deleted attribute.
                tag->SetProperty(5, 0);
            }
        }
        bool inGroup = false;
        for (int i = 0; i < counts[CfgTableAttributes]; ++i) {
            TagStore* attribute = EntryAt(CfgTableAttributes, i);
            if (attribute->kind == CfgKindAttributeGroup && removeAll(attribute->lists[0], deletedId)) {
                saved = 0;
                inGroup = true;
            }
        }
        // A tag may reach the changed group directly or through other groups. Instead of tracing
        // which tags do, every tag's expanded list is marked as out of date.
        if (inGroup) {
            for (int i = 0; i < counts[CfgTableTagNames]; ++i)
                EntryAt(CfgTableTagNames, i)->SetProperty(5, 0);
        }
    } else if (table == CfgTableValues) {
        // The list 0 of a group holds attribute ids, not values: groups are left alone.
        for (int i = 0; i < counts[CfgTableAttributes]; ++i) {
            TagStore* attribute = EntryAt(CfgTableAttributes, i);
            if (attribute->kind != CfgKindAttributeGroup && removeAll(attribute->lists[0], deletedId))
                saved = 0;
        }
    } else if (table == CfgTableCategories) {
        if (removeAll(activeCategories, deletedId)) saved = 0;
        for (int t = 0; t < CfgTableCount; ++t) {
            for (int i = 0; i < counts[t]; ++i) {
                TagStore* entry = EntryAt(t, i);
                if (entry->category == deletedId) {
                    // Entries of a deleted category move to a built-in one: ordinary entries to id
                    // 1, "(undefined)", the others to id 0, "(all)".
                    entry->category = entry->kind == CfgKindOrdinary ? 1 : 0;
                    saved = 0;
                }
            }
        }
    }
}

int CfgStore::DeleteEntry(int table, int mode, int index)
{
    int position = Resolve(table, mode, index);
    if (position < 0) return 0;
    TagStore** slots = tables[table];
    // The id is read before the entry is destroyed, as the map and the lists still have to be
    // cleared of it.
    int id = slots[position] ? slots[position]->id : -1;
    DestroyEntry(slots[position]);
    std::memmove(slots + position, slots + position + 1,
                 static_cast<size_t>(counts[table] - position - 1) * sizeof(TagStore*));
    --counts[table];
    slots[counts[table]] = nullptr;

    IntStore& map = idMaps[table];
    // The reverse of the shift in AddEntry: after position 1 is removed, 2 and 3 become 1 and 2.
    // The deleted id still holds the position itself, which the test leaves alone, and is set to
    // -1 afterwards.
    for (int i = 0; i < map.getCount(); ++i) {
        if (map[i] > position) --map[i];
    }
    if (id >= 0 && id < map.getCount()) map[id] = -1;
    saved = 0;

    // Runs last because it walks the tables: by now the destroyed entry is out of its slots and
    // the count is right.
    RemoveFromLists(table, id);
    return table == CfgTableNotIdentified ? 0 : 1;
}

// Fills list 3 of a tag with the single attributes that list 2 stands for, replacing each group by
// its members. If list 2 holds attribute 5 and group 8, and group 8 holds 5 and 9, list 3 gets 5
// and 9, each once. Property 5 records that the result is current, and a later call returns at
// once unless force is set. An id without an entry ends the work with 0, leaving list 3 and
// property 5 unchanged.
int CfgStore::ExpandAttributes(int mode, int index, int force)
{
    int position = Resolve(CfgTableTagNames, mode, index);
    if (position < 0) return 0;
    TagStore* tag = EntryAt(CfgTableTagNames, position);
    if (!tag) return 0;
    if (!force && tag->GetProperty(5) == 1) return 1;

    int wasSaved = saved;
    IntStore result;
    // Nested groups already entered, shared by all groups of the tag. It is what ends the walk
    // when groups contain each other, and it spares expanding a nested group twice.
    IntStore visited;
    // Groups being expanded, with the next member to look at; kept on the heap so that deep
    // nesting cannot exhaust the call stack.
    IntStore groupStack;
    IntStore memberStack;

    auto take = [&](int attributeId) -> int {
        // An attribute reached by several ways is taken once; finding it again counts as success.
        if (result.hasValue(attributeId, nullptr)) return 1;
        return result.addValue(attributeId, comparator);
    };

    // Expands one group into its members, descending into nested groups not yet visited.
    auto expandGroup = [&](int groupPosition) -> int {
        // The two stacks grow and shrink together: memberStack[i] is the next member to look at in
        // the group at groupStack[i].
        if (!groupStack.addValue(groupPosition, nullptr) || !memberStack.addValue(0, nullptr)) return 0;
        while (groupStack.getCount() > 0) {
            int top = groupStack.getCount() - 1;
            const TagStore* group = EntryAt(CfgTableAttributes, groupStack[top]);
            int next = memberStack[top];
            if (next >= group->lists[0].getCount()) {
                groupStack.removeIndex(top);
                memberStack.removeIndex(top);
                continue;
            }
            // The place is moved on before the member is handled. When the member is a group, the
            // walk goes down into it and later resumes here at the following member.
            memberStack[top] = next + 1;
            int memberId = group->lists[0].getValue(next);
            int memberPosition = GetPosition(CfgTableAttributes, memberId);
            if (memberPosition < 0) return 0;
            TagStore* member = EntryAt(CfgTableAttributes, memberPosition);
            if (member->kind == CfgKindAttributeGroup) {
                if (visited.hasValue(memberId, nullptr)) continue;
                if (!visited.addValue(memberId, nullptr) || !groupStack.addValue(memberPosition, nullptr) ||
                    !memberStack.addValue(0, nullptr))
                    return 0;
            } else if (!take(memberId)) {
                return 0;
            }
        }
        return 1;
    };

    const IntStore& attributes = static_cast<const TagStore*>(tag)->lists[2];
    for (int i = 0; i < attributes.getCount(); ++i) {
        int attributeId = attributes.getValue(i);
        int attributePosition = GetPosition(CfgTableAttributes, attributeId);
        if (attributePosition < 0) return 0;
        TagStore* attribute = EntryAt(CfgTableAttributes, attributePosition);
        if (attribute->kind == CfgKindAttributeGroup) {
            // Each group of the tag starts with empty stacks, while the collected attributes and
            // the visited groups carry over.
            groupStack.clear();
            memberStack.clear();
            if (!expandGroup(attributePosition)) return 0;
        } else if (!take(attributeId)) {
            return 0;
        }
    }

    // Stored only when the whole expansion has succeeded, and before property 5 declares it
    // current.
    tag->lists[3] = result;
    tag->SetProperty(5, 1);
    // The expanded list is derived from what the store already holds, so working it out must not
    // count as an unsaved change.
    saved = wasSaved;
    return 1;
}

int CfgStore::HasUserDefinedTagNames() const
{
    for (int i = 0; i < counts[CfgTableTagNames]; ++i) {
        const TagStore* tag = EntryAt(CfgTableTagNames, i);
        if (tag && tag->kind == CfgKindOrdinary) return 1;
    }
    return 0;
}

// --- Header, categories, configuration names ------------------------------------------------

const char* CfgStore::GetHeaderText(int i) const
{
    if (i < 0 || i >= CfgHeaderTextCount) return nullptr;
    return headerTexts[i].getString();
}

int CfgStore::SetHeaderText(int i, const char* text)
{
    if (i < 0 || i >= CfgHeaderTextCount) return 0;
    if (!text) text = "";
    // As with entry texts, setting an equal text does not mark the store as changed.
    if (std::strcmp(headerTexts[i].getString(), text) == 0) return 1;
    headerTexts[i].setString(text);
    saved = 0;
    return 1;
}

int CfgStore::ActivateCategory(int id, IntCompareFunction compare)
{
    // An id that is already active succeeds before its entry is looked up; otherwise only an
    // existing category can be activated, and no id is listed twice by this method.
    if (IsCategoryActive(id)) return 1;
    if (GetPosition(CfgTableCategories, id) < 0) return 0;
    if (!activeCategories.addValue(id, compare)) return 0;
    saved = 0;
    return 1;
}

int CfgStore::IsCategoryActive(int id) const { return activeCategories.hasValue(id, nullptr) ? 1 : 0; }

int CfgStore::SetActiveCategories(const IntStore& ids)
{
    activeCategories = ids;
    // Comparing the counts shows whether the copy took in the whole list.
    return activeCategories.getCount() == ids.getCount() ? 1 : 0;
}

int CfgStore::GetInteger(int selector) const
{
    if (selector == 1) return configurationNameCount;
    if (selector == 2) return flagsWord;
    return -1;
}

int CfgStore::SetInteger(int selector, int bits)
{
    if (selector != 2) return 0;
    // Bits are added to those already set, so a call with 4 after one with 1 leaves 5. This method
    // cannot clear a bit, and Reset leaves the word alone as well.
    flagsWord |= bits;
    return 1;
}

const char* CfgStore::GetListName(int selector, int index) const
{
    // The constructor starts the count at 0 and Reset makes it 1, so before the first Reset even
    // index 0 gives null.
    if (selector != 1 || index < 0 || index >= configurationNameCount) return nullptr;
    return configurationName.getString();
}

int CfgStore::SetSaved(int value)
{
    // The old value is returned so that a caller can put it back later.
    int old = saved;
    saved = value;
    return old;
}

// --- Whole database --------------------------------------------------------------------------

int CfgStore::Reset(int deleteEntries, int reserved)
{
    (void)reserved;
    // The results are joined with &=, which does not stop at a failure: every part is cleared even
    // when an earlier one reported 0. The store ends up empty, marked as saved and not loaded,
    // with the newest file version.
    int ok = FreeTables(deleteEntries);
    for (int t = 0; t < CfgTableCount; ++t) ok &= idMaps[t].clear();
    for (int i = 0; i < CfgHeaderTextCount; ++i) ok &= headerTexts[i].clear();
    ok &= activeCategories.clear();
    ok &= fileName.setString(CfgNoFileLoaded);
    ok &= configurationName.setString("Normal");
    configurationNameCount = 1;
    fileVersion = 6;
    loaded = 0;
    saved = 1;
    return ok ? 1 : 0;
}

namespace {

// One row for AddEntry. A -1 in a property or the category leaves that field as a new entry has
// it.
struct BuiltInEntry {
    int table;
    const char* name;
    int id;
    int kind;
    int property0;
    int property1;
    int category;
};

// The ids are written out because other entries refer to them, and they are independent of the
// order in the table. Among the values, "(16 color names)" has id 13 but sorts to position 0, and
// "(zero)" has id 2 but sorts last, to position 23.
const BuiltInEntry builtInEntries[] = {
    {CfgTableTagNames, "(everywhere)", 0, 1, -1, -1, 0},
    {CfgTableTagNames, "(first tag)", 1, 2, -1, -1, 0},
    {CfgTableCategories, "(all)", 0, 1, -1, -1, -1},
    {CfgTableCategories, "(undefined)", 1, 2, -1, -1, -1},
    {CfgTableAttributes, "(ignore all)", 0, 1, 4, -1, 0},
    {CfgTableValues, "(neg integer)", 0, 2, 0, 6, 0},
    {CfgTableValues, "(percent)", 1, 7, 1, 6, 0},
    {CfgTableValues, "(zero)", 2, 3, 1, 6, 0},
    {CfgTableValues, "(integer offset)", 3, 6, 0, 6, 0},
    {CfgTableValues, "(pos integer)", 4, 1, 1, 6, 0},
    {CfgTableValues, "(six digit HEX)", 5, 5, 1, 6, 0},
    {CfgTableValues, "(string)", 6, 4, 0, 6, 0},
    {CfgTableValues, "(no value)", 7, 8, 1, 6, 0},
    {CfgTableValues, "(ignore value)", 8, 9, 1, 6, 0},
    {CfgTableValues, "(string 2)", 9, 4, 1, 6, 0},
    {CfgTableValues, "(null string)", 10, 10, 0, 6, 0},
    {CfgTableValues, "(alphanum string)", 11, 11, 1, 6, 0},
    {CfgTableValues, "(int offset -6 to +6)", 12, 15, 0, 6, 0},
    {CfgTableValues, "(16 color names)", 13, 12, 1, 6, 0},
    {CfgTableValues, "(integers 1 to 7)", 14, 14, 1, 6, 0},
    {CfgTableValues, "(Netscape color names)", 15, 13, 1, 6, 0},
    {CfgTableValues, "(string 3)", 16, 4, 9, 6, 0},
    {CfgTableValues, "(string 4)", 17, 4, 7, 6, 0},
    {CfgTableValues, "(CF six digit HEX)", 18, 16, 0, 6, 0},
    {CfgTableValues, "(Cold Fusion variable)", 19, 17, 0, 6, 0},
    {CfgTableValues, "(single character)", 20, 18, 0, 6, 0},
    {CfgTableValues, "(single alphanum char)", 21, 19, 1, 6, 0},
    {CfgTableValues, "(relative width)", 22, 20, 0, 6, 0},
    {CfgTableValues, "(UI color names)", 23, 21, 1, 6, 0},
    {CfgTableEntities, "(HTML 2.0 entities)", 0, 2, -1, -1, 0},
    {CfgTableEntities, "(math, greek entities)", 1, 3, -1, -1, 0},
    {CfgTableEntities, "(numeric entities)", 2, 1, -1, -1, 0},
    {CfgTableEntities, "(special entities)", 3, 4, -1, -1, 0},
};

}  // namespace

int CfgStore::AddBuiltInEntries()
{
    if (!Reset(1, 1)) return -1;
    for (const BuiltInEntry& b : builtInEntries) {
        CfgEntryRecord record{b.name, b.id, b.kind, b.category, {b.property0, b.property1, -1, -1, -1}};
        AddEntry(b.table, record);
    }
    // Each AddEntry has cleared the flag, but a freshly built database holds nothing the user
    // would need to save.
    saved = 1;
    return 0;
}

int CfgStore::VerifyReferences() const
{
    // Lists may hold ids whose entries are gone (they are passed over where they are used),
    // but no id may be larger than the file's id space, or than a small fixed room: a run
    // sizes its tables by the ids it meets, which must cost no more than the file is long.
    int limit = MinimumIdRoom;
    for (int t = 0; t < CfgTableCount; ++t)
        if (idMaps[t].getCount() > limit) limit = idMaps[t].getCount();
    // One pass over a list's values as unsigned numbers, where a negative id is larger than
    // any limit: the largest decides (the lists of a loaded file hold some 8,000 ids, which a
    // look at each with its own two tests made nearly a fifth of the load).
    auto within = [limit](const IntStore& list) {
        // With a limit of 1000, an id of 999 passes and 1000 fails, while -1 turns into 4294967295
        // and fails too. An empty list leaves the largest at 0 and passes.
        const int* ids = list.data();
        unsigned largest = 0;
        for (int i = 0, n = list.getCount(); i < n; ++i)
            largest = std::max(largest, static_cast<unsigned>(ids[i]));
        return largest < static_cast<unsigned>(limit);
    };
    if (!within(activeCategories)) return 0;
    for (int t = 0; t < CfgTableCount; ++t) {
        for (int i = 0; i < counts[t]; ++i) {
            const TagStore* entry = EntryAt(t, i);
            // Unlike the ids in lists, a category may be -1.
            if (entry->category < -1 || entry->category >= limit) return 0;
            // An entry whose lists were never made has every one of them empty.
            if (!entry->lists.isMade()) continue;
            for (int l = 0; l < TagStore::ListCount; ++l)
                if (!within(*entry->GetList(l))) return 0;
        }
    }
    return 1;
}

int CfgStore::VerifyTables() const
{
    for (int t = 0; t < CfgTableCount; ++t) {
        const IntStore& map = idMaps[t];
        for (int i = 0; i < counts[t]; ++i) {
            const TagStore* entry = EntryAt(t, i);
            // The map must lead from the entry's id back to this very position. Two entries with
            // the same id cannot both meet that, so duplicate ids fail here.
            if (!entry || entry->id < 0 || map.getValue(entry->id) != i) return 0;
            // The order has to be strict, as FindByName and AddEntry search by halves and would
            // miss entries in an unsorted table.
            if (i > 0 && compareEntries(EntryAt(t, i - 1), entry) >= 0) return 0;
        }
        // The other direction: each used id must point into the table at an entry that bears it.
        // Other methods take positions from the map and read the slot without checking again.
        for (int id = 0; id < map.getCount(); ++id) {
            int position = map.getValue(id);
            if (position == -1) continue;
            if (position < 0 || position >= counts[t] || EntryAt(t, position)->id != id) return 0;
        }
    }
    return 1;
}
