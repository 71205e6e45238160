// Tests of the tag database writer against the reader.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "engine/cfgstore.h"
#include "foundation/errorstore.h"
#include "tools/cfgwriter/cfgwriter.h"

namespace {

// Only joins the folder and the name; nothing is created here. Tests that write to the path remove
// the file themselves at their end.
std::string tempPath(const char* name)
{
    const char* dir = std::getenv("TMPDIR");
    return std::string(dir ? dir : "/tmp") + "/" + name;
}

// Binary mode keeps the bytes as given and truncation drops what an earlier write left. The stream
// closes when the function returns, so the bytes are on file before the caller loads it.
void writeBytes(const std::string& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

// Turns the yes-or-no result of ReadBytes into the codes LoadFile gives, 0 for a good database and
// -2 for bad contents, so both ways of loading are checked with the same numbers. The -1 of a file
// that cannot be read has no counterpart here.
int loadBytes(CfgStore& db, const std::string& bytes)
{
    return db.ReadBytes(reinterpret_cast<const unsigned char*>(bytes.data()),
                        static_cast<long long>(bytes.size()), "memory")
               ? 0
               : -2;
}

// A database left as a failed load leaves it: no entries at all, no file.
void expectEmpty(CfgStore& db)
{
    // Goes through all tables, because a load can fail after some of them were already read.
    // Built-in entries must be gone too: expectLoadFails adds them before the load and then
    // expects zero counts here.
    for (int t = 0; t < CfgTableCount; ++t) {
        EXPECT_EQ(db.GetCount(t), 0);
        EXPECT_EQ(db.GetIdMap(t)->getCount(), 0);
    }
    EXPECT_STREQ(db.GetFileName(), "(no configuration file loaded)");
    // The version must be 6 again even when the failed bytes named another one, as the cases with
    // version 0 and version 7 do.
    EXPECT_EQ(db.GetFileVersion(), 6);
    EXPECT_EQ(db.IsLoaded(), 0);
    EXPECT_EQ(db.GetActiveCategories().getCount(), 0);
    EXPECT_STREQ(db.GetHeaderText(0), "");
}

// Writes the numbers in list order with single spaces, so 3 and 7 give "3 7" and an empty list
// gives "". Comparing texts checks order and length at once, and a failure prints both lists in
// full.
std::string listText(const IntStore& list)
{
    std::string out;
    for (int i = 0; i < list.getCount(); ++i) out += (i ? " " : "") + std::to_string(list.getValue(i));
    return out;
}

// A small but complete database: every table, links, programs, texts and header texts.
class Sample : public ::testing::Test {
protected:
    // The work sits in Build because the ASSERT macros return from the function they are in and so
    // need a void function, which a constructor is not. A failed ASSERT ends only Build, and the
    // ids not yet set stay -1.
    Sample() : errors(0), db(CompareAttributeIdOrder, &errors) { Build(); }
    // Runs before the members are destroyed, so the current store cannot go on pointing at db
    // after db is gone.
    ~Sample() override { SetCurrentCfgStore(nullptr); }

    void Build()
    {
        CfgBuilder b(db);
        ASSERT_EQ(b.Begin(), 1);
        html = b.AddCategory("HTML 4.01");
        // This id is asked for explicitly, while the other entries take the id the builder
        // returns. BuilderKeepsOrderAndLinks checks that 33 is really what came back.
        xhtml = b.AddCategory("XHTML", 33);
        body = b.AddTagName("body", html, 1);
        p = b.AddTagName("p", html, 1);
        // The capitals matter: a later lookup of "br" has to find this entry, which shows that
        // names are found without regard to letter case.
        br = b.AddTagName("BR", html, 2);
        title = b.AddAttribute("title", html);
        align = b.AddAttribute("align", html);
        id = b.AddAttribute("id", xhtml);
        core = b.AddAttributeGroup("%coreattrs", html);
        left = b.AddValue("left", html, 0, 9, 5);
        center = b.AddValue("center", html);
        nbsp = b.AddEntity("nbsp", html);
        lost = b.Add(CfgTableNotIdentified, {"lost", -1, 0, -1, {-1, -1, -1, -1, -1}});
        ASSERT_GE(lost, 0);

        ASSERT_EQ(b.AllowInside(p, body), 1);
        // Id 0 is a container that was not added by name here. It goes in after body, and the list
        // is later expected to read body first and then 0.
        ASSERT_EQ(b.AllowInside(p, 0), 1);
        ASSERT_EQ(b.ForbidInside(p, p), 1);
        ASSERT_EQ(b.AddGroupMember(core, title), 1);
        ASSERT_EQ(b.AddGroupMember(core, id), 1);
        ASSERT_EQ(b.AddTagAttribute(p, core), 1);
        ASSERT_EQ(b.AddTagAttribute(p, align), 1);
        ASSERT_EQ(b.AddAttributeValue(align, left), 1);
        ASSERT_EQ(b.AddAttributeValue(align, center), 1);
        // Has to follow the links above, since list 3 of a tag is worked out from its list 2 and
        // the members of the groups in it. For p, list 2 holds the group and align, and list 3
        // becomes align, id and title.
        ASSERT_EQ(b.ExpandAll(), 1);

        // Every property 0-6 and every text of the entries the upgrades touch.
        for (int n = 0; n <= 6; ++n) {
            // Each value tells its table and its property number: property 3 is 13 for the tag
            // name, 23 for the attribute and 33 for the value. None is 0 or -1, so a property
            // reset by an upgrade or absent from a record cannot be taken for one that survived.
            b.SetProperty(CfgTableTagNames, p, n, 10 + n);
            b.SetProperty(CfgTableAttributes, align, n, 20 + n);
            b.SetProperty(CfgTableValues, left, n, 30 + n);
        }
        // An entry has four texts, numbered 0 to 3; a SetText with number 4 is refused, as
        // BuilderKeepsOrderAndLinks checks.
        for (int d = 0; d < 4; ++d) {
            std::string suffix = std::to_string(d);
            b.SetText(CfgTableTagNames, p, d, ("tag text " + suffix).c_str());
            b.SetText(CfgTableAttributes, align, d, ("attribute text " + suffix).c_str());
            b.SetText(CfgTableValues, left, d, ("value text " + suffix).c_str());
        }
        for (int i = 0; i < 10; ++i) b.SetHeaderText(i, ("header " + std::to_string(i)).c_str());
        // The order of these two calls is part of the data, because the round trip compares the
        // active categories as an ordered list.
        ASSERT_EQ(b.ActivateCategory(xhtml), 1);
        ASSERT_EQ(b.ActivateCategory(html), 1);
    }

    // Declared before db because db is constructed with its address; members are built in this
    // order and destroyed in the reverse one, so db never outlives its error store.
    ErrorStore errors;
    CfgStore db;
    int html = -1, xhtml = -1, body = -1, p = -1, br = -1, title = -1, align = -1, id = -1, core = -1;
    int left = -1, center = -1, nbsp = -1, lost = -1;
};

TEST_F(Sample, BuilderKeepsOrderAndLinks)
{
    EXPECT_EQ(db.VerifyTables(), 1);
    EXPECT_EQ(xhtml, 33);
    // Attribute lists in name order: %coreattrs, align; list 3 expanded: align, id, title.
    EXPECT_EQ(listText(db.GetEntry(CfgTableTagNames, CfgById, p)->lists[2]),
              std::to_string(core) + " " + std::to_string(align));
    EXPECT_EQ(listText(db.GetEntry(CfgTableTagNames, CfgById, p)->lists[3]),
              std::to_string(align) + " " + std::to_string(id) + " " + std::to_string(title));
    // Left was linked first and center second, yet center comes first: value lists are kept in
    // name order, unlike the container lists below, which keep call order.
    EXPECT_EQ(listText(db.GetEntry(CfgTableAttributes, CfgById, align)->lists[0]),
              std::to_string(center) + " " + std::to_string(left));
    // Container lists in call order.
    EXPECT_EQ(listText(db.GetEntry(CfgTableTagNames, CfgById, p)->lists[0]), std::to_string(body) + " 0");
    // With 0 as the second argument the lookup answers with the id of the entry. The tag database
    // tests pass 1 to get its position in the table instead.
    EXPECT_EQ(db.FindByName(CfgTableTagNames, 0, "br"), br);

    // A second builder can go on working on a filled database without calling Begin again. The
    // refused calls return 0, or -1 where an id would be returned, and the count at the end shows
    // that list 2 is still two members long.
    CfgBuilder b(db);
    EXPECT_EQ(b.AddGroupMember(align, id), 0);      // not a group
    EXPECT_EQ(b.AddAttributeValue(core, left), 0);  // a group holds attributes
    EXPECT_EQ(b.AddTagAttribute(p, 999), 0);        // unknown attribute
    EXPECT_EQ(b.AddTagAttribute(999, align), 0);    // unknown tag
    EXPECT_EQ(b.AllowInside(p, 999), 0);
    EXPECT_EQ(b.SetText(CfgTableTagNames, p, 4, "x"), 0);
    EXPECT_EQ(b.AddTagName("p", html, 0, p), -1);  // id taken
    // Adding the same member twice keeps one.
    EXPECT_EQ(b.AddTagAttribute(p, align), 1);
    EXPECT_EQ(db.GetEntry(CfgTableTagNames, CfgById, p)->lists[2].getCount(), 2);
}

TEST_F(Sample, RoundTripEveryFileAndRecordVersion)
{
    std::string path = tempPath("roundtrip.cfg");
    for (int fileVersion = 1; fileVersion <= 6; ++fileVersion) {
        for (int recordVersion = 1; recordVersion <= 3; ++recordVersion) {
            SCOPED_TRACE("file version " + std::to_string(fileVersion) + ", record version " +
                         std::to_string(recordVersion));
            ASSERT_EQ(WriteCfgFile(db, path.c_str(), fileVersion, recordVersion), 1);
            ErrorStore loadErrors(0);
            CfgStore back(CompareAttributeIdOrder, &loadErrors);
            // Loading must replace the tables, not add to them. If this entry survived, the count
            // of tag names below would be one too high.
            back.AddEntry(CfgTableTagNames, {"stale", -1, 0, -1, {-1, -1, -1, -1, -1}});
            ASSERT_EQ(back.LoadFile(path.c_str()), 0);
            EXPECT_EQ(back.IsLoaded(), 1);
            EXPECT_EQ(back.IsSaved(), 1);
            EXPECT_STREQ(back.GetFileName(), path.c_str());
            EXPECT_EQ(back.GetFileVersion(), fileVersion);
            EXPECT_EQ(back.VerifyTables(), 1);
            EXPECT_EQ(back.GetInteger(1), 1);

            // The tables, maps, lists, ids, kinds and categories come back whole.
            for (int t = 0; t < CfgTableCount; ++t) {
                // An ASSERT rather than an EXPECT, because the loop below reads both databases at
                // the same positions and needs the tables to be equally long.
                ASSERT_EQ(back.GetCount(t), db.GetCount(t));
                EXPECT_EQ(listText(*back.GetIdMap(t)), listText(*db.GetIdMap(t)));
                for (int i = 0; i < db.GetCount(t); ++i) {
                    // Entries are paired by position and not by id, so a change in table order
                    // fails here even if all entries are present.
                    const TagStore* a = db.GetEntry(t, CfgByPosition, i);
                    const TagStore* c = back.GetEntry(t, CfgByPosition, i);
                    EXPECT_STREQ(c->name.getString(), a->name.getString());
                    EXPECT_EQ(c->id, a->id);
                    EXPECT_EQ(c->kind, a->kind);
                    EXPECT_EQ(c->category, a->category);
                    EXPECT_EQ(c->recordVersion, recordVersion);
                    for (int l = 0; l < 5; ++l) EXPECT_EQ(listText(c->lists[l]), listText(a->lists[l]));
                }
            }
            EXPECT_EQ(listText(back.GetActiveCategories()), listText(db.GetActiveCategories()));

            // Header texts: none in version 1, 0-4 in versions 2-4, all ten from 5 on; then
            // the upgrades.
            int headerCount = fileVersion == 1 ? 0 : (fileVersion <= 4 ? 5 : 10);
            for (int i = 0; i < 10; ++i) {
                // A version 2 file shows both sources: text 0 comes from the file as "header 0",
                // while text 1 is replaced by "1" on loading. In version 1 both are set by the
                // upgrade and the other eight stay empty.
                std::string expected = i < headerCount ? "header " + std::to_string(i) : "";
                if (i == 0 && fileVersion == 1) expected = "Originally a version 1 configuration";
                if (i == 1 && fileVersion <= 2) expected = "1";
                EXPECT_EQ(back.GetHeaderText(i), expected) << "header text " << i;
            }

            // Properties and texts of a tag name, an attribute and a value. Version 1 records
            // carry properties 0-4 and no texts; the upgrades set what older files lack.
            auto expectEntry = [&](int table, int entryId, int base, const char* textPrefix,
                                   std::initializer_list<int> upgradedProperties,
                                   std::initializer_list<int> clearedTexts) {
                SCOPED_TRACE("table " + std::to_string(table));
                for (int n = 0; n <= 6; ++n) {
                    // The record version decides first and the upgrade has the last word. For the
                    // tag name in file version 1 with record version 1, property 1 is 11, property
                    // 5 would be -1 but is set to 0. The attribute's property 5 is not among its
                    // upgrades and stays -1.
                    int expected = (recordVersion == 1 && n > 4) ? -1 : base + n;
                    for (int u : upgradedProperties)
                        if (u == n) expected = 0;
                    EXPECT_EQ(back.GetProperty(table, CfgById, entryId, n), expected) << "property " << n;
                }
                for (int d = 0; d < 4; ++d) {
                    // Records of version 1 carry no texts, so all four are empty whatever the file
                    // version. With record version 2 in a version 1 file, texts 0 to 2 are cleared
                    // and text 3 remains "tag text 3".
                    std::string expected = recordVersion == 1 ? "" : textPrefix + std::to_string(d);
                    for (int c : clearedTexts)
                        if (c == d) expected = "";
                    EXPECT_EQ(back.GetText(table, CfgById, entryId, d), expected) << "text " << d;
                }
            };
            if (fileVersion == 1) {
                expectEntry(CfgTableTagNames, p, 10, "tag text ", {2, 3, 4, 5, 6}, {0, 1, 2});
                expectEntry(CfgTableAttributes, align, 20, "attribute text ", {1, 2, 3, 4}, {0, 1, 2});
            } else if (fileVersion == 2) {
                expectEntry(CfgTableTagNames, p, 10, "tag text ", {4, 5, 6}, {1, 2});
                expectEntry(CfgTableAttributes, align, 20, "attribute text ", {4}, {2});
            } else if (fileVersion == 3) {
                expectEntry(CfgTableTagNames, p, 10, "tag text ", {6}, {2});
                expectEntry(CfgTableAttributes, align, 20, "attribute text ", {4}, {2});
            } else {
                expectEntry(CfgTableTagNames, p, 10, "tag text ", {}, {});
                expectEntry(CfgTableAttributes, align, 20, "attribute text ", {}, {});
            }
            // The upgrade of values still applies to version 5, although tag names and attributes
            // are left alone from version 4 on.
            if (fileVersion <= 5)
                expectEntry(CfgTableValues, left, 30, "value text ", {2}, {0});
            else
                expectEntry(CfgTableValues, left, 30, "value text ", {}, {});

            // A table with no records of its own does not disturb the next one.
            EXPECT_EQ(back.FindByName(CfgTableNotIdentified, 0, "LOST"), lost);
        }
    }
    // All 18 combinations write to this one path, each overwriting the last, so a single removal
    // is enough.
    std::remove(path.c_str());
}

TEST_F(Sample, EntryRecordVersionsAreKept)
{
    db.GetEntry(CfgTableTagNames, CfgById, p)->recordVersion = 2;
    db.GetEntry(CfgTableAttributes, CfgById, align)->recordVersion = 1;
    CfgWriter writer;
    // The special record version makes the writer take each entry's own recordVersion, so one file
    // mixes records of versions 1, 2 and 3. The value was not changed above and is read back as 3.
    ASSERT_EQ(writer.PutDatabase(db, 6, CfgWriter::EntryRecordVersion), 1);
    ErrorStore e(0);
    CfgStore back(CompareAttributeIdOrder, &e);
    ASSERT_EQ(loadBytes(back, writer.Bytes()), 0);
    EXPECT_EQ(back.GetEntry(CfgTableTagNames, CfgById, p)->recordVersion, 2);
    EXPECT_EQ(back.GetEntry(CfgTableAttributes, CfgById, align)->recordVersion, 1);
    EXPECT_EQ(back.GetEntry(CfgTableValues, CfgById, left)->recordVersion, 3);
    // Property 5 was 25 before writing. A version 1 record ends at property 4, so the value is
    // lost and reads as -1, and file version 6 brings no upgrade to replace it.
    EXPECT_EQ(back.GetProperty(CfgTableAttributes, CfgById, align, 5), -1);
    EXPECT_STREQ(back.GetText(CfgTableAttributes, CfgById, align, 0), "");
    EXPECT_STREQ(back.GetText(CfgTableTagNames, CfgById, p, 3), "tag text 3");
}

TEST_F(Sample, WriterRefusesWhatTheReaderWouldRefuse)
{
    CfgWriter writer;
    // The four calls step just outside the accepted ranges, file versions 1 to 6 and record
    // versions 1 to 3.
    EXPECT_EQ(writer.PutDatabase(db, 0, 3), 0);
    EXPECT_EQ(writer.PutDatabase(db, 7, 3), 0);
    EXPECT_EQ(writer.PutDatabase(db, 6, 4), 0);
    EXPECT_EQ(writer.PutDatabase(db, 6, 0), 0);
    std::string tooLong(100001, 'x');
    db.SetTagStringStore(CfgTableTagNames, CfgById, p, 0, tooLong.c_str());
    EXPECT_EQ(writer.PutDatabase(db, 6, 3), 0);
    // A refused database must leave no half-written bytes behind that a caller could save by
    // mistake.
    EXPECT_TRUE(writer.Bytes().empty());
    // Skipping one character of the same buffer gives exactly 100000, the longest text that is
    // accepted. The writer that has just refused is used again and has to start afresh.
    db.SetTagStringStore(CfgTableTagNames, CfgById, p, 0, tooLong.c_str() + 1);  // 100000 fits
    EXPECT_EQ(writer.PutDatabase(db, 6, 3), 1);
    ErrorStore e(0);
    CfgStore back(CompareAttributeIdOrder, &e);
    EXPECT_EQ(loadBytes(back, writer.Bytes()), 0);
    EXPECT_EQ(std::strlen(back.GetText(CfgTableTagNames, CfgById, p, 0)), 100000u);
    EXPECT_EQ(WriteCfgFile(db, "/nonexistent-folder/x.cfg"), 0);
}

TEST_F(Sample, MissingFileKeepsTheLoadedDatabase)
{
    std::string path = tempPath("keep.cfg");
    ASSERT_EQ(WriteCfgFile(db, path.c_str()), 1);
    ErrorStore e(0);
    CfgStore back(CompareAttributeIdOrder, &e);
    ASSERT_EQ(back.LoadFile(path.c_str()), 0);
    // A result of -1 means the file could not be read at all, and then the loaded database stays
    // as it was. Contents that are read but found bad give -2 and empty it.
    EXPECT_EQ(back.LoadFile((path + ".missing").c_str()), -1);
    EXPECT_EQ(back.LoadFile(std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp"), -1);  // a folder
    EXPECT_EQ(back.IsLoaded(), 1);
    EXPECT_STREQ(back.GetFileName(), path.c_str());
    EXPECT_EQ(back.GetCount(CfgTableTagNames), db.GetCount(CfgTableTagNames));

    // A bad file empties it.
    writeBytes(path, "not a configuration");
    EXPECT_EQ(back.LoadFile(path.c_str()), -2);
    expectEmpty(back);
    std::remove(path.c_str());
}

TEST_F(Sample, EveryTruncationFails)
{
    CfgWriter writer;
    ASSERT_EQ(writer.PutDatabase(db, 6, 3), 1);
    const std::string& bytes = writer.Bytes();
    ErrorStore e(0);
    CfgStore back(CompareAttributeIdOrder, &e);
    // Covers every length from the empty input to one byte short, so the end falls once inside
    // each number, text and block. The loop stops at the first failure to avoid one message per
    // remaining length.
    for (size_t n = 0; n < bytes.size(); ++n) {
        if (loadBytes(back, bytes.substr(0, n)) != -2) {
            ADD_FAILURE() << "a file cut to " << n << " bytes was accepted";
            break;
        }
        if (back.GetCount(CfgTableTagNames) != 0 || back.IsLoaded() != 0) {
            ADD_FAILURE() << "a file cut to " << n << " bytes left entries";
            break;
        }
    }
    // The store that has just failed once per byte must still take the whole file, so a failure
    // leaves nothing behind that hinders a later load.
    EXPECT_EQ(loadBytes(back, bytes), 0);
    // Extra bytes after the last record are not read.
    EXPECT_EQ(loadBytes(back, bytes + "trailing"), 0);
}

// --- Files built block by block ------------------------------------------------------------------

// A version 6 file with the given tables, each entry made by the caller's record function.
struct HandFile {
    int version = 6;
    // Kept apart from the maps and from the records written, so that a test can let the three
    // contradict each other.
    int counts[6] = {0, 0, 0, 0, 0, 0};
    // One map per table, indexed by id and holding the position of that entry, with -1 for an
    // unused id. For example {-1, 0} says that id 1 is at position 0 and id 0 does not exist.
    std::vector<std::vector<int>> maps = std::vector<std::vector<int>>(6);
    CfgWriter w;

    void Header()
    {
        // The order of the writes is the file format: version, two more numbers, six counts,
        // header texts, active categories, six maps. The entry records of all tables follow, and
        // the tests add those to w themselves after calling Header.
        w.PutInt(version);
        w.PutInt(0);
        w.PutInt(0);
        for (int t = 0; t < 6; ++t) w.PutInt(counts[t]);
        int texts = version == 1 ? 0 : (version <= 4 ? 5 : 10);
        for (int i = 0; i < texts; ++i) w.PutText("");
        w.PutIntBlock(nullptr, 0);  // active categories
        for (int t = 0; t < 6; ++t) w.PutIntBlock(maps[t].data(), static_cast<int>(maps[t].size()));
    }
};

void putEntry(CfgWriter& w, const char* name, int id, int recordVersion = 3, int extraTexts = 0)
{
    TagStore entry;
    entry.name.setString(name);
    entry.id = id;
    entry.kind = 0;
    entry.category = 0;
    entry.SetProperty(0, 1);
    // Gives each text its own content, "a 0" to "a 3" for the entry "a", so that a text read from
    // the wrong place shows.
    for (int d = 0; d < 4; ++d)
        entry.texts[d].setString((std::string(name) + " " + std::to_string(d)).c_str());
    w.PutRecord(entry, recordVersion, extraTexts);
}

// The valid entry "a", then the head of a second record (version 3, id 1, kind 0, category 0):
// what the caller writes next is the corruption under test.
void putSecondRecordHead(CfgWriter& w)
{
    // A sound first record makes the reader accept one entry before it meets the bad one, so the
    // load fails with something already stored that has to be cleared.
    putEntry(w, "a", 0);
    w.PutInt(3);
    w.PutInt(1);
    w.PutInt(0);
    w.PutInt(0);
}

// A database holding its built-in entries fails to load the bytes and is left empty.
void expectLoadFails(const std::string& bytes)
{
    ErrorStore e(0);
    CfgStore db(CompareAttributeIdOrder, &e);
    // Fills the database first; otherwise an empty result would not show that the failed load
    // cleared anything.
    db.AddBuiltInEntries();
    EXPECT_EQ(loadBytes(db, bytes), -2);
    expectEmpty(db);
}

TEST(CfgReader, SurplusTextsAreSkipped)
{
    // A version 2 record holding six texts: the first four are kept, the next record follows.
    HandFile f;
    f.counts[0] = 2;
    f.maps[0] = {0, 1};
    f.Header();
    // Two extra texts after the usual four. If the reader did not step over them, it would take
    // their bytes for the start of record "b".
    putEntry(f.w, "a", 0, 2, 2);
    putEntry(f.w, "b", 1, 3);
    ErrorStore e(0);
    CfgStore db(CompareAttributeIdOrder, &e);
    ASSERT_EQ(loadBytes(db, f.w.Bytes()), 0);
    EXPECT_STREQ(db.GetText(CfgTableTagNames, CfgById, 0, 3), "a 3");
    EXPECT_EQ(db.GetEntry(CfgTableTagNames, CfgById, 0)->recordVersion, 2);
    EXPECT_STREQ(db.GetName(CfgTableTagNames, CfgById, 1), "b");
    EXPECT_STREQ(db.GetText(CfgTableTagNames, CfgById, 1, 0), "b 0");
}

TEST(CfgReader, EmptyTablesBetweenFullOnes)
{
    HandFile f;
    f.counts[0] = 1;
    f.counts[1] = 0;
    f.counts[2] = -5;  // a count of 0 or less reads nothing
    f.counts[3] = 1;
    f.maps[0] = {0};
    // The entry below has id 1 in a table of one, so the map needs an unused slot for id 0 before
    // it.
    f.maps[3] = {-1, 0};
    f.Header();
    putEntry(f.w, "tag", 0);
    putEntry(f.w, "category", 1);
    ErrorStore e(0);
    CfgStore db(CompareAttributeIdOrder, &e);
    ASSERT_EQ(loadBytes(db, f.w.Bytes()), 0);
    EXPECT_EQ(db.GetCount(CfgTableValues), 0);
    EXPECT_STREQ(db.GetName(CfgTableCategories, CfgById, 1), "category");
}

TEST(CfgReader, EndInsideTheThirdRecordOfTableTwo)
{
    HandFile f;
    f.counts[2] = 4;
    f.maps[2] = {0, 1, 2, 3};
    f.Header();
    putEntry(f.w, "a", 0);
    putEntry(f.w, "b", 1);
    // The offset where record "c" begins. Cutting 30 bytes further on ends the input inside that
    // record, after "a" and "b" were read whole.
    size_t third = f.w.Bytes().size();
    putEntry(f.w, "c", 2);
    putEntry(f.w, "d", 3);
    ErrorStore e(0);
    CfgStore db(CompareAttributeIdOrder, &e);
    db.AddBuiltInEntries();
    // The complete file must load first, so that the failure below can only come from the cut.
    ASSERT_EQ(loadBytes(db, f.w.Bytes()), 0);
    EXPECT_EQ(loadBytes(db, f.w.Bytes().substr(0, third + 30)), -2);
    expectEmpty(db);
}

// Corruptions of a valid two-entry file, each at a known place.
TEST(CfgReader, CorruptFilesFailAndLeaveTheDatabaseEmpty)
{
    struct Case {
        const char* what;
        std::function<void(HandFile&)> change;
    };
    auto build = [](const std::function<void(HandFile&)>& change) {
        HandFile f;
        f.counts[0] = 2;
        f.maps[0] = {0, 1};
        // Applied before Header is called, because Header writes the counts and maps as they stand
        // at that moment.
        change(f);
        return f;
    };
    const Case cases[] = {
        {"version 0", [](HandFile& f) { f.version = 0; }},
        {"version 7", [](HandFile& f) { f.version = 7; }},
        {"more records than the file holds", [](HandFile& f) { f.counts[0] = 3; }},
        {"a huge record count", [](HandFile& f) { f.counts[4] = 0x7fffffff; }},
        {"an id outside its map", [](HandFile& f) { f.maps[0] = {0}; }},
        {"a map entry naming another entry",
         [](HandFile& f) {
             // Swaps the two slots: id 0 now leads to position 1, where the entry with id 1
             // stands.
             f.maps[0] = {1, 0};
         }},
        {"a map entry past the table",
         [](HandFile& f) {
             f.maps[0] = {0, 1, 5};
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        HandFile f = build(c.change);
        f.Header();
        putEntry(f.w, "a", 0);
        putEntry(f.w, "b", 1);
        expectLoadFails(f.w.Bytes());
    }

    // Corruptions inside the records.
    struct Bytes {
        const char* what;
        std::function<void(CfgWriter&)> records;
    };
    const Bytes recordCases[] = {
        {"unsorted entries",
         [](CfgWriter& w) {
             // Ids and map agree here, with id 0 at position 0 and id 1 at position 1; the order
             // of the names alone is wrong.
             putEntry(w, "b", 0);
             putEntry(w, "a", 1);
         }},
        {"equal names out of id order",
         [](CfgWriter& w) {
             putEntry(w, "A", 1);
             putEntry(w, "a", 0);
         }},
        {"a duplicate id",
         [](CfgWriter& w) {
             putEntry(w, "a", 0);
             putEntry(w, "b", 0);
         }},
        {"record version 0",
         [](CfgWriter& w) {
             // PutRecord writes the version number it is given, unlike PutDatabase, which refuses
             // 0 and 4. That makes it possible to build these files.
             putEntry(w, "a", 0, 0);
             putEntry(w, "b", 1);
         }},
        {"record version 4",
         [](CfgWriter& w) {
             putEntry(w, "a", 0, 4);
             putEntry(w, "b", 1);
         }},
        {"a text block tag of 2",
         [](CfgWriter& w) {
             putSecondRecordHead(w);
             // A text block starts with the number 1, then its length and its characters. Here the
             // leading number is 2 and the rest looks plausible.
             w.PutInt(2);
             w.PutInt(1);
             w.PutInt('b');
         }},
        {"a text longer than 100000",
         [](CfgWriter& w) {
             putSecondRecordHead(w);
             w.PutTextBytes(std::string(100001, 'b').data(), 100001);
         }},
        {"a negative text length",
         [](CfgWriter& w) {
             putSecondRecordHead(w);
             w.PutInt(1);
             w.PutInt(-1);
         }},
        {"a negative list count",
         [](CfgWriter& w) {
             putSecondRecordHead(w);
             w.PutText("b");
             // Number blocks also begin with a 1, followed by the count, so the -3 is read as the
             // size of the first list.
             w.PutInt(1);
             w.PutInt(-3);
         }},
        {"a list count past the end",
         [](CfgWriter& w) {
             putSecondRecordHead(w);
             w.PutText("b");
             w.PutInt(1);
             // Claims 1073741824 numbers where a single one follows, so the count has to be held
             // against the bytes that are left.
             w.PutInt(0x40000000);
             w.PutInt(5);
         }},
        {"a huge text count",
         [](CfgWriter& w) {
             putSecondRecordHead(w);
             w.PutText("b");
             // Six empty number blocks stand between the name and the text count; without them the
             // huge number would be read as part of a list.
             for (int l = 0; l < 6; ++l) w.PutIntBlock(nullptr, 0);
             w.PutInt(0x7fffffff);
             w.PutText("");
         }},
    };
    for (const Bytes& c : recordCases) {
        SCOPED_TRACE(c.what);
        // The empty change leaves the header valid for two entries, and the case's own function
        // writes the records in place of the usual "a" and "b".
        HandFile f = build([](HandFile&) {});
        f.Header();
        c.records(f.w);
        expectLoadFails(f.w.Bytes());
    }
}

TEST(CfgReader, HugeBlockCountsInTheHeaderFail)
{
    // A header claiming a map of a billion ids in a file of a few bytes.
    CfgWriter w;
    w.PutInt(6);
    // Eight zeros: the two numbers after the version and the six table counts. With the ten texts
    // after them the header is sound up to the first number block, where the huge count is placed.
    for (int i = 0; i < 8; ++i) w.PutInt(0);
    for (int i = 0; i < 10; ++i) w.PutText("");
    w.PutInt(1);
    w.PutInt(1000000000);
    ErrorStore e(0);
    CfgStore db(CompareAttributeIdOrder, &e);
    EXPECT_EQ(loadBytes(db, w.Bytes()), -2);
    expectEmpty(db);
}

}  // namespace
