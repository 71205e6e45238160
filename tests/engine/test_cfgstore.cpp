// Tests of the tag database store.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "engine/cfgstore.h"
#include "foundation/errorstore.h"
#include "platform/uiservice.h"

namespace {

// All five properties start at -1, the unset value. The default id of -1 leaves the choice of an
// id to AddEntry, which returns the one it took.
CfgEntryRecord record(const char* name, int id = -1, int kind = 0, int category = -1)
{
    return CfgEntryRecord{name, id, kind, category, {-1, -1, -1, -1, -1}};
}

// Registers the test's store as the current one, because CompareCategoryIdOrder is given two ids
// and no store and has to look them up there. The destructor clears the registration before db is
// destroyed, so no pointer to a dead store stays behind for the next test.
class CfgStoreTest : public ::testing::Test {
protected:
    CfgStoreTest() : errors(0), db(CompareAttributeIdOrder, &errors) { SetCurrentCfgStore(&db); }
    ~CfgStoreTest() override { SetCurrentCfgStore(nullptr); }

    // Writes a table in position order as "name(id)" items, so one string comparison checks the
    // sort order and the ids together, as in "a(5) B(9)".
    std::string names(int table)
    {
        std::string out;
        for (int i = 0; i < db.GetCount(table); ++i) {
            if (i) out += ' ';
            out += db.GetName(table, CfgByPosition, i);
            out += '(' + std::to_string(db.GetId(table, CfgByPosition, i)) + ')';
        }
        return out;
    }

    // Writes one id list of an entry, separated by spaces. Asking for the count of a tag name's
    // list 3 already expands it when it is out of date, so the count must be taken before the ids.
    // A failed lookup counts -1 and gives the same empty string as an empty list.
    std::string list(int table, int id, int l)
    {
        std::string out;
        int n = db.GetListCount(table, CfgById, id, l);
        for (int i = 0; i < n; ++i) {
            if (i) out += ' ';
            out += std::to_string(db.GetListId(table, CfgById, id, l, i, nullptr));
        }
        return out;
    }

    // Must be declared before db: db is constructed with the address of errors, and members are
    // destroyed in reverse order, so errors outlives it.
    ErrorStore errors;
    CfgStore db;
};

TEST_F(CfgStoreTest, NewDatabaseIsEmptyAndSaved)
{
    EXPECT_EQ(db.IsSaved(), 1);
    EXPECT_EQ(db.IsLoaded(), 0);
    EXPECT_EQ(db.GetFileVersion(), 6);
    EXPECT_STREQ(db.GetFileName(), "(no configuration file loaded)");
    EXPECT_EQ(db.GetInteger(1), 0);
    EXPECT_EQ(db.GetInteger(2), 0);
    EXPECT_EQ(db.GetInteger(3), -1);
    for (int t = 0; t < CfgTableCount; ++t) EXPECT_EQ(db.GetCount(t), 0);
    // A new store has no list names at all; "Normal" appears only after AddBuiltInEntries or
    // Reset.
    EXPECT_EQ(db.GetListName(1, 0), nullptr);
}

TEST_F(CfgStoreTest, BuiltInEntries)
{
    // Success is 0 here, unlike the setters of the store, which answer 1.
    EXPECT_EQ(db.AddBuiltInEntries(), 0);
    EXPECT_EQ(db.GetCount(CfgTableTagNames), 2);
    EXPECT_EQ(db.GetCount(CfgTableAttributes), 1);
    EXPECT_EQ(db.GetCount(CfgTableValues), 24);
    EXPECT_EQ(db.GetCount(CfgTableCategories), 2);
    EXPECT_EQ(db.GetCount(CfgTableEntities), 4);
    EXPECT_EQ(db.GetCount(CfgTableNotIdentified), 0);
    EXPECT_EQ(db.GetActiveCategories().getCount(), 0);
    EXPECT_EQ(db.HasUserDefinedTagNames(), 0);
    // The 33 entries just added do not count as a change by the user, although a plain AddEntry
    // clears the saved flag.
    EXPECT_EQ(db.IsSaved(), 1);
    EXPECT_EQ(db.IsLoaded(), 0);
    EXPECT_EQ(db.GetInteger(1), 1);
    EXPECT_STREQ(db.GetListName(1, 0), "Normal");

    // A sample of the table, addressed by id.
    EXPECT_STREQ(db.GetName(CfgTableValues, CfgById, 16), "(string 3)");
    // Value 16 has two properties set, 9 and 6; the third reads -1 because it was never set.
    EXPECT_EQ(db.GetKind(CfgTableValues, CfgById, 16), 4);
    EXPECT_EQ(db.GetProperty(CfgTableValues, CfgById, 16, 0), 9);
    EXPECT_EQ(db.GetProperty(CfgTableValues, CfgById, 16, 1), 6);
    EXPECT_EQ(db.GetProperty(CfgTableValues, CfgById, 16, 2), -1);
    EXPECT_EQ(db.GetCategory(CfgTableValues, CfgById, 16), 0);
    EXPECT_EQ(db.GetKind(CfgTableAttributes, CfgById, 0), 1);
    EXPECT_EQ(db.GetProperty(CfgTableAttributes, CfgById, 0, 0), 4);
    EXPECT_EQ(db.GetKind(CfgTableCategories, CfgById, 1), 2);
    EXPECT_EQ(db.GetCategory(CfgTableCategories, CfgById, 1), -1);
    EXPECT_EQ(db.GetKind(CfgTableEntities, CfgById, 2), 1);
    EXPECT_EQ(db.GetKind(CfgTableTagNames, CfgById, 1), 2);
    EXPECT_EQ(names(CfgTableEntities),
              "(HTML 2.0 entities)(0) (math, greek entities)(1) (numeric entities)(2) (special entities)(3)");
    EXPECT_EQ(db.VerifyTables(), 1);

    // The two built-in tag names did not count as user-defined above; one tag name of kind 0 is
    // enough to turn the answer to 1.
    CfgEntryRecord tag = record("p", -1, 0, 0);
    db.AddEntry(CfgTableTagNames, tag);
    EXPECT_EQ(db.HasUserDefinedTagNames(), 1);
}

TEST_F(CfgStoreTest, SortedByNameIgnoringCaseThenById)
{
    // The ids and the order of insertion both differ from the name order, so neither can pass for
    // it. "P" and "p" are equal when case is ignored, and the lower id, 3, then goes first.
    EXPECT_EQ(db.AddEntry(CfgTableTagNames, record("P", 7)), 7);
    EXPECT_EQ(db.AddEntry(CfgTableTagNames, record("p", 3)), 3);
    EXPECT_EQ(db.AddEntry(CfgTableTagNames, record("a", 5)), 5);
    EXPECT_EQ(db.AddEntry(CfgTableTagNames, record("B", 9)), 9);
    EXPECT_EQ(names(CfgTableTagNames), "a(5) B(9) p(3) P(7)");
    // The second argument picks the answer: 0 gives the id, 1 the position, and 2 is refused. "P"
    // matches both spellings, and the first in table order is taken: id 3 at position 2.
    EXPECT_EQ(db.FindByName(CfgTableTagNames, 0, "P"), 3);
    EXPECT_EQ(db.FindByName(CfgTableTagNames, 1, "P"), 2);
    EXPECT_EQ(db.FindByName(CfgTableTagNames, 0, "b"), 9);
    EXPECT_EQ(db.FindByName(CfgTableTagNames, 0, "c"), -1);
    EXPECT_EQ(db.FindByName(CfgTableTagNames, 2, "p"), -1);
    EXPECT_EQ(db.FindByName(CfgTableTagNames, 0, "zzz"), -1);
    // The id map follows every insertion.
    EXPECT_EQ(db.GetPosition(CfgTableTagNames, 5), 0);
    EXPECT_EQ(db.GetPosition(CfgTableTagNames, 9), 1);
    EXPECT_EQ(db.GetPosition(CfgTableTagNames, 3), 2);
    EXPECT_EQ(db.GetPosition(CfgTableTagNames, 7), 3);
    // Id 4 lies inside the map, which reaches up to id 9, but no entry has it; such a gap reads
    // -1.
    EXPECT_EQ(db.GetPosition(CfgTableTagNames, 4), -1);
    EXPECT_EQ(db.VerifyTables(), 1);
    EXPECT_EQ(db.IsSaved(), 0);
}

TEST_F(CfgStoreTest, AddEntryIds)
{
    // Id -1 takes the first unused id of the map [0, -1, 2].
    ASSERT_EQ(db.AddEntry(CfgTableValues, record("x", 0)), 0);
    ASSERT_EQ(db.AddEntry(CfgTableValues, record("y", 2)), 2);
    // The map is as long as the highest id plus one, not as the number of entries: two entries
    // with ids 0 and 2 need three slots.
    EXPECT_EQ(db.GetIdMap(CfgTableValues)->getCount(), 3);
    EXPECT_EQ(db.AddEntry(CfgTableValues, record("z")), 1);
    // With no gap left, a new id one past the map's end.
    EXPECT_EQ(db.AddEntry(CfgTableValues, record("w")), 3);
    // Ids are unique; bad tables and ids are refused.
    EXPECT_EQ(db.AddEntry(CfgTableValues, record("dup", 2)), -1);
    // Only -1 asks for a free id; any other negative number, such as -2, is an error.
    EXPECT_EQ(db.AddEntry(CfgTableValues, record("neg", -2)), -1);
    EXPECT_EQ(db.AddEntry(6, record("bad")), -1);
    EXPECT_EQ(db.AddEntry(-1, record("bad")), -1);
    // Just x, y, z and w are there; the four refused calls left nothing behind.
    EXPECT_EQ(db.GetCount(CfgTableValues), 4);

    // The -1 in the middle must stay unset without cutting off the properties after it, and the 0
    // at the end is a real value, distinct from unset.
    CfgEntryRecord full{"full", 10, 3, 5, {1, 2, -1, 4, 0}};
    ASSERT_EQ(db.AddEntry(CfgTableValues, full), 10);
    EXPECT_EQ(db.GetKind(CfgTableValues, CfgById, 10), 3);
    EXPECT_EQ(db.GetCategory(CfgTableValues, CfgById, 10), 5);
    EXPECT_EQ(db.GetProperty(CfgTableValues, CfgById, 10, 0), 1);
    EXPECT_EQ(db.GetProperty(CfgTableValues, CfgById, 10, 2), -1);
    EXPECT_EQ(db.GetProperty(CfgTableValues, CfgById, 10, 3), 4);
    EXPECT_EQ(db.GetProperty(CfgTableValues, CfgById, 10, 4), 0);
    EXPECT_EQ(db.GetEntry(CfgTableValues, CfgById, 10)->recordVersion, 3);
    EXPECT_EQ(db.VerifyTables(), 1);
}

TEST_F(CfgStoreTest, AddressingFailures)
{
    // The only entry has id 1 and position 0, so swapping the two ways of addressing gives a miss.
    // The rows below try two bad tables, a bad mode, ids 0 (a gap), 2 (past the map) and -1, and
    // positions 1 and -1.
    db.AddEntry(CfgTableTagNames, record("a", 1));
    struct Case {
        int table, mode, index;
    } bad[] = {{6, 0, 1}, {-1, 0, 1}, {0, 2, 0}, {0, 0, 0}, {0, 0, 2}, {0, 0, -1}, {0, 1, 1}, {0, 1, -1}};
    for (const Case& c : bad) {
        SCOPED_TRACE(std::to_string(c.table) + "," + std::to_string(c.mode) + "," + std::to_string(c.index));
        EXPECT_EQ(db.GetName(c.table, c.mode, c.index), nullptr);
        EXPECT_EQ(db.GetId(c.table, c.mode, c.index), -1);
        EXPECT_EQ(db.GetKind(c.table, c.mode, c.index), -1);
        EXPECT_EQ(db.GetCategory(c.table, c.mode, c.index), -1);
        EXPECT_EQ(db.GetProperty(c.table, c.mode, c.index, 0), -1);
        EXPECT_EQ(db.SetProperty(c.table, c.mode, c.index, 0, 1), 0);
        EXPECT_EQ(db.GetText(c.table, c.mode, c.index, 0), nullptr);
        EXPECT_EQ(db.GetListCount(c.table, c.mode, c.index, 0), -1);
        // Starts at a value the call would not write, so the 0 checked below proves that found is
        // set on failure too. Callers need it to tell a missing id from a stored one.
        int found = 7;
        EXPECT_EQ(db.GetListId(c.table, c.mode, c.index, 0, 0, &found), -1);
        EXPECT_EQ(found, 0);
        EXPECT_EQ(db.GetNameWithId(c.table, c.mode, c.index), nullptr);
        EXPECT_EQ(db.DeleteEntry(c.table, c.mode, c.index), 0);
    }
    // A bad address is reported by the return value alone; nothing is put in the error store, and
    // no entry is lost.
    EXPECT_EQ(errors.getNumber(), 0);
    EXPECT_EQ(db.GetCount(CfgTableTagNames), 1);
}

TEST_F(CfgStoreTest, PropertiesTextsAndSavedFlag)
{
    db.AddEntry(CfgTableAttributes, record("href", 4));
    db.AddEntry(CfgTableAttributes, record("alt", 2));
    db.SetSaved(1);

    // Reading gives -1 both for an unset property and for index 50, which is out of range. Writing
    // tells more: index 50 is refused, and so is the value -1, so SetProperty cannot make a
    // property unset again.
    EXPECT_EQ(db.GetProperty(CfgTableAttributes, CfgById, 4, 49), -1);
    EXPECT_EQ(db.GetProperty(CfgTableAttributes, CfgById, 4, 50), -1);
    EXPECT_EQ(db.SetProperty(CfgTableAttributes, CfgById, 4, 50, 1), 0);
    EXPECT_EQ(db.SetProperty(CfgTableAttributes, CfgById, 4, 1, -1), 0);
    // Refused calls change nothing and must leave the saved flag alone.
    EXPECT_EQ(db.IsSaved(), 1);
    EXPECT_EQ(db.SetProperty(CfgTableAttributes, CfgById, 4, 1, 1), 1);
    EXPECT_EQ(db.GetProperty(CfgTableAttributes, CfgById, 4, 1), 1);
    EXPECT_EQ(db.IsSaved(), 0);

    EXPECT_EQ(db.SetPropertyAll(CfgTableAttributes, 3, 2), 1);
    EXPECT_EQ(db.GetProperty(CfgTableAttributes, CfgByPosition, 0, 3), 2);
    EXPECT_EQ(db.GetProperty(CfgTableAttributes, CfgByPosition, 1, 3), 2);
    // The value is checked here as well: -2 is refused.
    EXPECT_EQ(db.SetPropertyAll(CfgTableAttributes, 3, -2), 0);

    // A text set to what it holds leaves the saved flag alone.
    db.SetSaved(1);
    EXPECT_EQ(db.SetTagStringStore(CfgTableAttributes, CfgById, 4, 0, ""), 1);
    EXPECT_EQ(db.IsSaved(), 1);
    EXPECT_EQ(db.SetTagStringStore(CfgTableAttributes, CfgById, 4, 0, "hello"), 1);
    EXPECT_EQ(db.IsSaved(), 0);
    EXPECT_STREQ(db.GetText(CfgTableAttributes, CfgById, 4, 0), "hello");
    // An entry has texts 0 to 3. Index 4 gives null, whereas a valid text that was never set gives
    // an empty string.
    EXPECT_EQ(db.GetText(CfgTableAttributes, CfgById, 4, 4), nullptr);
    EXPECT_EQ(db.SetTextAll(CfgTableAttributes, 2, "prog"), 1);
    EXPECT_STREQ(db.GetText(CfgTableAttributes, CfgById, 2, 2), "prog");

    // The 0 is no failure: the flag is 1 afterwards, as the check two lines below shows.
    EXPECT_EQ(db.SetSaved(1), 0);
    EXPECT_EQ(db.SetHeaderText(3, ""), 1);
    EXPECT_EQ(db.IsSaved(), 1);
    EXPECT_EQ(db.SetHeaderText(3, "start"), 1);
    EXPECT_EQ(db.IsSaved(), 0);
    EXPECT_STREQ(db.GetHeaderText(3), "start");
    // Header texts run from 0 to 9, so 10 and -1 fall just outside on either side.
    EXPECT_EQ(db.SetHeaderText(10, "x"), 0);
    EXPECT_EQ(db.GetHeaderText(10), nullptr);
    EXPECT_EQ(db.GetHeaderText(-1), nullptr);

    // Integer 2 collects flags instead of being replaced: after 4 and then 1 it holds 5, not 1.
    EXPECT_EQ(db.SetInteger(2, 4), 1);
    EXPECT_EQ(db.SetInteger(2, 1), 1);
    EXPECT_EQ(db.GetInteger(2), 5);
}

TEST_F(CfgStoreTest, TextIndexOutsideShowsTheErrorBox)
{
    // Records message boxes instead of showing them, so the test needs no user to close one.
    qor::platform::ScriptedUiService ui;
    qor::platform::UiService* previous = qor::platform::setUiService(&ui);
    db.AddEntry(CfgTableTagNames, record("a", 0));
    EXPECT_EQ(db.SetTagStringStore(CfgTableTagNames, CfgById, 0, 4, "x"), 0);
    // The entry is looked up before the text index is checked, so a missing entry only returns 0.
    // Of the two calls just one may show a box.
    EXPECT_EQ(db.SetTagStringStore(CfgTableTagNames, CfgById, 9, 4, "x"), 0);  // no entry: no box
    // Put back before the first ASSERT, which leaves the test when it fails; otherwise the service
    // pointer could outlive the local ui object.
    qor::platform::setUiService(previous);
    auto calls = ui.calls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].owner, 0u);
    EXPECT_EQ(calls[0].caption, "Qor ZEVE Rezevazev Error");
    EXPECT_EQ(calls[0].text,
              "Qor ZEVE Rezevazev CfgStore class error in function or function call for "
              "SetTagStringStore(): TagStore::GetStringStore() failed");
    // The icon is one value spread over several bits, so it is masked out and compared whole,
    // while the foreground flag is a bit that can be tested alone.
    EXPECT_EQ(calls[0].flags & qor::platform::MB_ICONMASK, unsigned(qor::platform::MB_ICONERROR));
    EXPECT_TRUE(calls[0].flags & qor::platform::MB_SETFOREGROUND);
}

TEST_F(CfgStoreTest, NameWithId)
{
    db.AddEntry(CfgTableAttributes, record("align", 7));
    db.AddEntry(CfgTableAttributes, record("%coreattrs", 12, CfgKindAttributeGroup));
    db.AddEntry(CfgTableValues, record("left", 1234));
    // Three digits is the least width, not the most: 7 is padded to 007 and 1234 keeps all four.
    // Only the attribute group gets the word GROUP.
    EXPECT_STREQ(db.GetNameWithId(CfgTableAttributes, CfgById, 7), "align (007)");
    EXPECT_STREQ(db.GetNameWithId(CfgTableAttributes, CfgById, 12), "%coreattrs (012) GROUP");
    EXPECT_STREQ(db.GetNameWithId(CfgTableValues, CfgById, 1234), "left (1234)");

    // A name too long for the 92-byte buffer is cut to fit.
    std::string longName(200, 'n');
    db.AddEntry(CfgTableAttributes, record(longName.c_str(), 13, CfgKindAttributeGroup));
    const char* cut = db.GetNameWithId(CfgTableAttributes, CfgById, 13);
    ASSERT_NE(cut, nullptr);
    // One of the 92 bytes holds the terminating null, which leaves 91 characters. The name alone
    // fills them, so the id and the word GROUP are lost altogether.
    EXPECT_EQ(std::strlen(cut), 91u);
    EXPECT_EQ(std::string(cut), longName.substr(0, 91));
}

TEST_F(CfgStoreTest, ExpandAttributesWithNestedAndCyclicGroups)
{
    // Attributes: a(1) b(2) c(3) d(4); groups g1(10) = {c, g2}, g2(11) = {d, g1, g2}.
    db.AddEntry(CfgTableAttributes, record("d", 4));
    db.AddEntry(CfgTableAttributes, record("b", 2));
    db.AddEntry(CfgTableAttributes, record("c", 3));
    db.AddEntry(CfgTableAttributes, record("a", 1));
    db.AddEntry(CfgTableAttributes, record("g1", 10, CfgKindAttributeGroup));
    db.AddEntry(CfgTableAttributes, record("g2", 11, CfgKindAttributeGroup));
    db.GetEntry(CfgTableAttributes, CfgById, 10)->lists[0].addValue(3, nullptr);
    db.GetEntry(CfgTableAttributes, CfgById, 10)->lists[0].addValue(11, nullptr);
    db.GetEntry(CfgTableAttributes, CfgById, 11)->lists[0].addValue(4, nullptr);
    db.GetEntry(CfgTableAttributes, CfgById, 11)->lists[0].addValue(10, nullptr);
    db.GetEntry(CfgTableAttributes, CfgById, 11)->lists[0].addValue(11, nullptr);
    db.AddEntry(CfgTableTagNames, record("t", 5));
    TagStore* tag = db.GetEntry(CfgTableTagNames, CfgById, 5);
    // The expansion takes g1, which gives 3 and g2; g2 gives 4, and its links to g1 and to itself
    // must not be followed again. The direct ids add 2, 3 and 1. Attribute 3 is reached twice but
    // listed once, which leaves 1 2 3 4.
    tag->lists[2].addValue(10, nullptr);
    tag->lists[2].addValue(2, nullptr);
    tag->lists[2].addValue(3, nullptr);
    tag->lists[2].addValue(1, nullptr);

    db.SetSaved(1);
    EXPECT_EQ(list(CfgTableTagNames, 5, 3), "1 2 3 4");  // attribute-name order, no groups
    // Property 5 of a tag name marks list 3 as current; the read above did the expansion and set
    // it.
    EXPECT_EQ(db.GetProperty(CfgTableTagNames, CfgById, 5, 5), 1);
    // List 3 is derived from other data, so computing it is no change that needs saving.
    EXPECT_EQ(db.IsSaved(), 1);

    // Already current: not recomputed until property 5 is cleared or the step is forced.
    tag->lists[2].removeValue(1, nullptr);
    // The list was changed directly through the entry, which does not touch property 5, so list 3
    // still shows the removed attribute 1. Code that edits list 2 this way must clear property 5
    // or force the expansion.
    EXPECT_EQ(list(CfgTableTagNames, 5, 3), "1 2 3 4");
    EXPECT_EQ(db.ExpandAttributes(CfgById, 5, 1), 1);
    EXPECT_EQ(list(CfgTableTagNames, 5, 3), "2 3 4");

    // An unknown id in list 2 keeps the old list 3 and property 5 at 0.
    tag->lists[2].addValue(99, nullptr);
    // Clearing the mark makes the next read try again. It fails on 99, and the last good list is
    // kept rather than a partial one.
    db.SetProperty(CfgTableTagNames, CfgById, 5, 5, 0);
    EXPECT_EQ(list(CfgTableTagNames, 5, 3), "2 3 4");
    EXPECT_EQ(db.GetProperty(CfgTableTagNames, CfgById, 5, 5), 0);
    EXPECT_EQ(db.ExpandAttributes(CfgById, 5, 0), 0);
    // A missing tag name answers 0, the same as a list that cannot be expanded.
    EXPECT_EQ(db.ExpandAttributes(CfgById, 77, 0), 0);
}

TEST_F(CfgStoreTest, DeepGroupChainExpandsWithoutRecursion)
{
    // A long chain of groups, each holding the next: expanded on the heap, not the stack.
    const int depth = 10000;
    for (int i = 0; i < depth; ++i) {
        std::string name = "g" + std::to_string(i);
        ASSERT_EQ(db.AddEntry(CfgTableAttributes, record(name.c_str(), i, CfgKindAttributeGroup)), i);
    }
    db.AddEntry(CfgTableAttributes, record("leaf", depth));
    // Group i holds only i + 1, so group 9999 ends the chain at the leaf, whose id is 10000. The
    // tag name refers to group 0 alone, and the one id expected shows that the whole chain was
    // walked and no group was listed.
    for (int i = 0; i < depth; ++i)
        db.GetEntry(CfgTableAttributes, CfgById, i)->lists[0].addValue(i + 1, nullptr);
    db.AddEntry(CfgTableTagNames, record("t", 0));
    db.GetEntry(CfgTableTagNames, CfgById, 0)->lists[2].addValue(0, nullptr);
    EXPECT_EQ(list(CfgTableTagNames, 0, 3), std::to_string(depth));
}

TEST_F(CfgStoreTest, DeleteEntryRemovesEveryReference)
{
    ASSERT_EQ(db.AddBuiltInEntries(), 0);
    int cat = db.AddEntry(CfgTableCategories, record("html", -1, 0));
    int a1 = db.AddEntry(CfgTableAttributes, record("align", -1, 0, cat));
    int a2 = db.AddEntry(CfgTableAttributes, record("width", -1, 0, cat));
    int grp = db.AddEntry(CfgTableAttributes, record("%attrs", -1, CfgKindAttributeGroup, cat));
    int v1 = db.AddEntry(CfgTableValues, record("left", -1, 0, cat));
    int div = db.AddEntry(CfgTableTagNames, record("div", -1, 0, cat));
    int p = db.AddEntry(CfgTableTagNames, record("p", -1, 0, cat));
    // Kind 5 makes this entry not ordinary, which decides where it goes when its category is
    // deleted below.
    int bi = db.AddEntry(CfgTableTagNames, record("(built-in-like)", -1, 5, cat));
    TagStore* pTag = db.GetEntry(CfgTableTagNames, CfgById, p);
    pTag->lists[0].addValue(div, nullptr);
    pTag->lists[1].addValue(div, nullptr);
    pTag->lists[2].addValue(a1, nullptr);
    pTag->lists[2].addValue(grp, nullptr);
    db.GetEntry(CfgTableAttributes, CfgById, grp)->lists[0].addValue(a2, nullptr);
    db.GetEntry(CfgTableAttributes, CfgById, a1)->lists[0].addValue(v1, nullptr);
    ASSERT_TRUE(db.ActivateCategory(cat, CompareCategoryIdOrder));
    // This read also brings list 3 up to date and sets property 5, so the 0 found after a2 is
    // deleted is a real change. a1 is named directly and a2 comes through the group.
    EXPECT_EQ(list(CfgTableTagNames, p, 3), std::to_string(a1) + " " + std::to_string(a2));
    // A group member whose number happens to equal a value id.
    db.GetEntry(CfgTableAttributes, CfgById, grp)->lists[0].addValue(v1, nullptr);

    // A tag name leaves the container lists.
    EXPECT_EQ(db.DeleteEntry(CfgTableTagNames, CfgById, div), 1);
    EXPECT_EQ(list(CfgTableTagNames, p, 0), "");
    EXPECT_EQ(list(CfgTableTagNames, p, 1), "");
    EXPECT_EQ(db.GetPosition(CfgTableTagNames, div), -1);

    // An attribute value leaves the value lists of attributes, not the member lists of groups.
    EXPECT_EQ(db.DeleteEntry(CfgTableValues, CfgById, v1), 1);
    EXPECT_EQ(list(CfgTableAttributes, a1, 0), "");
    EXPECT_EQ(list(CfgTableAttributes, grp, 0), std::to_string(a2) + " " + std::to_string(v1));

    // An attribute leaves tag list 2 and group lists; list 3 is rebuilt.
    EXPECT_EQ(db.DeleteEntry(CfgTableAttributes, CfgById, a2), 1);
    EXPECT_EQ(list(CfgTableAttributes, grp, 0), std::to_string(v1));
    // List 3 was built with a2 in it, so it may no longer be marked as current.
    EXPECT_EQ(db.GetProperty(CfgTableTagNames, CfgById, p, 5), 0);
    // Set again so that the cleared flag below can come only from the deletion that follows.
    db.SetSaved(1);
    EXPECT_EQ(db.DeleteEntry(CfgTableAttributes, CfgById, a1), 1);
    EXPECT_EQ(db.IsSaved(), 0);
    EXPECT_EQ(list(CfgTableTagNames, p, 2), std::to_string(grp));

    // A category leaves the active list; its ordinary entries move to "(undefined)", the
    // others to "(all)".
    EXPECT_EQ(db.DeleteEntry(CfgTableCategories, CfgById, cat), 1);
    EXPECT_EQ(db.IsCategoryActive(cat), 0);
    EXPECT_EQ(db.GetCategory(CfgTableTagNames, CfgById, p), 1);
    EXPECT_EQ(db.GetCategory(CfgTableTagNames, CfgById, bi), 0);
    EXPECT_EQ(db.GetCategory(CfgTableAttributes, CfgById, grp), 0);  // a group is not ordinary

    // The freed id is taken again by the next entry.
    EXPECT_EQ(db.AddEntry(CfgTableTagNames, record("div2")), div);
    EXPECT_EQ(db.VerifyTables(), 1);

    // Table 5 entries are deleted but the answer is 0.
    int n = db.AddEntry(CfgTableNotIdentified, record("zz"));
    // The answer is the same as for a failed deletion, so only the count shows that the entry is
    // gone.
    EXPECT_EQ(db.DeleteEntry(CfgTableNotIdentified, CfgById, n), 0);
    EXPECT_EQ(db.GetCount(CfgTableNotIdentified), 0);
}

TEST_F(CfgStoreTest, CategoriesAndComparators)
{
    // The ids run against the names: by name the order is alpha (2), mid (3), zeta (1), so sorting
    // by id would show at once.
    db.AddEntry(CfgTableCategories, record("zeta", 1));
    db.AddEntry(CfgTableCategories, record("alpha", 2));
    db.AddEntry(CfgTableCategories, record("mid", 3));
    EXPECT_LT(CompareCategoryIdOrder(2, 1), 0);
    EXPECT_GT(CompareCategoryIdOrder(1, 3), 0);
    EXPECT_EQ(CompareCategoryIdOrder(3, 3), 0);
    // The comparison subtracts table positions: -1 for the unknown id minus 0 for alpha. Unknown
    // ids thus sort before all known ones.
    EXPECT_EQ(CompareCategoryIdOrder(99, 2), -1 - 0);  // an unknown id counts as -1

    db.SetSaved(1);
    // Activated in the order 1, 3, 2, yet kept in the comparator's order 2, 3, 1, as checked
    // below.
    EXPECT_EQ(db.ActivateCategory(1, CompareCategoryIdOrder), 1);
    EXPECT_EQ(db.ActivateCategory(3, CompareCategoryIdOrder), 1);
    EXPECT_EQ(db.ActivateCategory(2, CompareCategoryIdOrder), 1);
    EXPECT_EQ(db.IsSaved(), 0);
    db.SetSaved(1);
    // Activating twice succeeds but adds no second copy and leaves the saved flag alone.
    EXPECT_EQ(db.ActivateCategory(2, CompareCategoryIdOrder), 1);  // already active
    EXPECT_EQ(db.IsSaved(), 1);
    EXPECT_EQ(db.ActivateCategory(9, CompareCategoryIdOrder), 0);  // unknown
    const IntStore& active = db.GetActiveCategories();
    ASSERT_EQ(active.getCount(), 3);
    EXPECT_EQ(active.getValue(0), 2);
    EXPECT_EQ(active.getValue(1), 3);
    EXPECT_EQ(active.getValue(2), 1);
    EXPECT_EQ(db.IsCategoryActive(3), 1);
    EXPECT_EQ(db.IsCategoryActive(4), 0);

    IntStore saved;
    saved.addValue(3, nullptr);
    // The given list replaces the active one instead of being added to it, so category 1 is no
    // longer active.
    EXPECT_EQ(db.SetActiveCategories(saved), 1);
    EXPECT_EQ(db.IsCategoryActive(1), 0);
    EXPECT_EQ(db.IsCategoryActive(3), 1);

    SetCurrentCfgStore(nullptr);
    // With no current store there are no positions to compare, and all ids count as equal.
    EXPECT_EQ(CompareCategoryIdOrder(1, 2), 0);
}

TEST_F(CfgStoreTest, ResetEmptiesEverything)
{
    db.AddBuiltInEntries();
    db.AddEntry(CfgTableCategories, record("x", 5));
    db.ActivateCategory(5, CompareCategoryIdOrder);
    db.SetHeaderText(0, "description");
    db.SetInteger(2, 8);
    EXPECT_EQ(db.Reset(1, 1), 1);
    for (int t = 0; t < CfgTableCount; ++t) {
        EXPECT_EQ(db.GetCount(t), 0);
        // The id maps must be emptied with the tables, or old ids would point to entries that are
        // gone.
        EXPECT_EQ(db.GetIdMap(t)->getCount(), 0);
    }
    EXPECT_STREQ(db.GetHeaderText(0), "");
    EXPECT_EQ(db.GetActiveCategories().getCount(), 0);
    EXPECT_EQ(db.IsSaved(), 1);
    // A reset store is not quite like a new one: the list name "Normal" is there, while a new
    // store has none and integer 1 is 0.
    EXPECT_EQ(db.GetInteger(1), 1);
    EXPECT_STREQ(db.GetListName(1, 0), "Normal");
    EXPECT_EQ(db.GetListName(1, 1), nullptr);
    EXPECT_EQ(db.GetListName(2, 0), nullptr);
    EXPECT_EQ(db.GetInteger(2), 8);  // the flags word is not the tables'
    // Numbering starts again at 0, although the table held ids up to 5 before the reset.
    EXPECT_EQ(db.AddEntry(CfgTableCategories, record("again")), 0);
}

}  // namespace
