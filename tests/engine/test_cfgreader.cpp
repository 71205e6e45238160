// Tests of the tag database reader.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include "engine/cfgstore.h"
#include "foundation/errorstore.h"
#include "tests/foreign_links.h"

namespace {

// Little-endian blocks of the ".cfg" format, written by hand.
struct Bytes {
    std::string data;
    Bytes& i(int v)
    {
        for (int k = 0; k < 4; ++k) data += static_cast<char>((static_cast<unsigned>(v) >> (8 * k)) & 0xff);
        return *this;
    }
    Bytes& text(const std::string& s)
    {
        i(1).i(static_cast<int>(s.size()));
        data += s;
        return *this;
    }
    Bytes& ints(std::initializer_list<int> values)
    {
        i(1).i(static_cast<int>(values.size()));
        for (int v : values) i(v);
        return *this;
    }
};

std::string tempFile(const char* name, const std::string& bytes)
{
    const char* dir = std::getenv("TMPDIR");
    std::string path = std::string(dir ? dir : "/tmp") + "/" + name;
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
    return path;
}

class CfgReaderTest : public ::testing::Test {
protected:
    CfgReaderTest() : errors(0), db(CompareAttributeIdOrder, &errors) {}
    ErrorStore errors;
    CfgStore db;
};

TEST_F(CfgReaderTest, SmallestVersion6File)
{
    Bytes b;
    b.i(6).i(0).i(0).i(0).i(0).i(0).i(0).i(0).i(0);
    for (int k = 0; k < 10; ++k) b.text(k == 4 ? "copied" : "");
    b.ints({});
    for (int t = 0; t < 6; ++t) b.ints({});
    std::string path = tempFile("smallest.cfg", b.data);
    db.AddBuiltInEntries();
    ASSERT_EQ(db.LoadFile(path.c_str()), 0);
    EXPECT_EQ(db.IsLoaded(), 1);
    EXPECT_EQ(db.IsSaved(), 1);
    EXPECT_EQ(db.GetFileVersion(), 6);
    EXPECT_STREQ(db.GetFileName(), path.c_str());
    EXPECT_STREQ(db.GetHeaderText(4), "copied");
    EXPECT_EQ(db.GetCount(CfgTableValues), 0);  // the built-in entries are not kept
    EXPECT_STREQ(db.GetListName(1, 0), "Normal");
    std::remove(path.c_str());
}

TEST_F(CfgReaderTest, Version1FileOfVersion1Records)
{
    Bytes b;
    b.i(1).i(0).i(0).i(1).i(1).i(0).i(0).i(0).i(0);  // one tag name, one attribute
    b.ints({});                                      // active categories
    b.ints({0}).ints({-1, 0}).ints({}).ints({}).ints({}).ints({});
    // Tag name "p": id 0, kind 0, category 0, properties 0-4 = 1 2 3 4 5.
    b.i(1).i(0).i(0).i(0).i(1).i(2).i(3).i(4).i(5).text("p");
    b.ints({}).ints({}).ints({1}).ints({}).ints({});
    // Attribute "align": id 1, properties 0-4 = 6 7 8 9 10.
    b.i(1).i(1).i(0).i(0).i(6).i(7).i(8).i(9).i(10).text("align");
    b.ints({}).ints({}).ints({}).ints({}).ints({});

    ASSERT_EQ(db.ReadBytes(reinterpret_cast<const unsigned char*>(b.data.data()),
                           static_cast<long long>(b.data.size()), "v1.cfg"),
              1);
    EXPECT_EQ(db.GetFileVersion(), 1);
    EXPECT_STREQ(db.GetHeaderText(0), "Originally a version 1 configuration");
    EXPECT_STREQ(db.GetHeaderText(1), "1");
    EXPECT_EQ(db.GetEntry(CfgTableTagNames, CfgById, 0)->recordVersion, 1);
    // Tag name: properties 0 and 1 from the record, 2-6 set to 0 by the upgrades.
    const int tagProperties[] = {1, 2, 0, 0, 0, 0, 0, -1};
    for (int n = 0; n < 8; ++n)
        EXPECT_EQ(db.GetProperty(CfgTableTagNames, CfgById, 0, n), tagProperties[n]) << n;
    // Attribute: property 0 from the record, 1-4 set to 0.
    const int attributeProperties[] = {6, 0, 0, 0, 0, -1};
    for (int n = 0; n < 6; ++n)
        EXPECT_EQ(db.GetProperty(CfgTableAttributes, CfgById, 1, n), attributeProperties[n]) << n;
    EXPECT_EQ(db.GetListId(CfgTableTagNames, CfgById, 0, 2, 0, nullptr), 1);
    for (int d = 0; d < 4; ++d) EXPECT_STREQ(db.GetText(CfgTableTagNames, CfgById, 0, d), "");
}

TEST_F(CfgReaderTest, UnreadableAndShortFiles)
{
    db.AddBuiltInEntries();
    EXPECT_EQ(db.LoadFile("/nonexistent/file.cfg"), -1);
    EXPECT_EQ(db.LoadFile(nullptr), -1);
    EXPECT_EQ(db.LoadFile(""), -1);
    EXPECT_EQ(db.GetCount(CfgTableValues), 24);  // unchanged

    std::string path = tempFile("short.cfg", "");
    EXPECT_EQ(db.LoadFile(path.c_str()), -2);
    EXPECT_EQ(db.GetCount(CfgTableValues), 0);
    EXPECT_STREQ(db.GetFileName(), "(no configuration file loaded)");

    std::string versionOnly = Bytes().i(6).data;
    path = tempFile("short.cfg", versionOnly);
    EXPECT_EQ(db.LoadFile(path.c_str()), -2);
    std::remove(path.c_str());

    EXPECT_EQ(db.ReadContent(nullptr, "x"), 0);
}

// A tag database the person names is taken through the door: another user's link at the name
// or on the way loads nothing (as a file that cannot be opened); the person's own is followed.
TEST_F(CfgReaderTest, NoDatabaseIsLoadedThroughAnotherUsersLink)
{
    ForeignLinks fl;
    SKIP_WITHOUT_FOREIGN_LINKS(fl);
    Bytes b;
    b.i(6).i(0).i(0).i(0).i(0).i(0).i(0).i(0).i(0);
    for (int k = 0; k < 10; ++k) b.text("");
    for (int t = 0; t < 7; ++t) b.ints({});
    ForeignLinks::put(fl.home() + "/tags.cfg", b.data);
    ASSERT_FALSE(fl.plant("site", fl.home()).empty());
    ASSERT_FALSE(fl.plant("tags.cfg", fl.home() + "/tags.cfg").empty());
    ASSERT_FALSE(fl.plant("mine.cfg", fl.home() + "/tags.cfg", false).empty());
    EXPECT_EQ(db.LoadFile((fl.shared() + "/tags.cfg").c_str()), -1);
    EXPECT_EQ(db.LoadFile((fl.shared() + "/site/tags.cfg").c_str()), -1);
    EXPECT_EQ(db.LoadFile((fl.shared() + "/mine.cfg").c_str()), 0);
}

TEST_F(CfgReaderTest, FileLargerThanThePieceReadAtOnce)
{
    // A name and an id list each longer than the piece of the file read at a time, so that
    // both are taken across pieces; the file read gives what the same bytes in memory give.
    const std::string name(40000, 'n');
    Bytes b;
    b.i(6).i(0).i(0).i(1).i(0).i(0).i(0).i(0).i(0);  // one tag name
    for (int k = 0; k < 10; ++k) b.text(k == 9 ? "header" : "");
    b.ints({});
    b.ints({0});
    for (int t = 1; t < 6; ++t) b.ints({});
    b.i(3).i(0).i(0).i(0).text(name);
    b.i(1).i(20000);
    for (int v = 0; v < 20000; ++v) b.i(v * 3);
    b.ints({}).ints({}).ints({}).ints({});
    b.ints({7, 8, 9, 10});
    b.i(1).text("last");

    std::string path = tempFile("large.cfg", b.data);
    ASSERT_EQ(db.LoadFile(path.c_str()), 0);
    CfgStore inMemory(CompareAttributeIdOrder, &errors);
    ASSERT_EQ(inMemory.ReadBytes(reinterpret_cast<const unsigned char*>(b.data.data()),
                                 static_cast<long long>(b.data.size()), path.c_str()),
              1);
    for (CfgStore* store : {&db, &inMemory}) {
        const TagStore* entry = store->GetEntry(CfgTableTagNames, CfgById, 0);
        ASSERT_NE(entry, nullptr);
        EXPECT_EQ(entry->name.getString(), name);
        const IntStore* list = entry->GetList(0);
        ASSERT_EQ(list->getCount(), 20000);
        EXPECT_EQ(list->getValue(0), 0);
        EXPECT_EQ(list->getValue(8191), 8191 * 3);
        EXPECT_EQ(list->getValue(19999), 19999 * 3);
        EXPECT_EQ(entry->PeekProperty(3), 10);
        EXPECT_STREQ(store->GetText(CfgTableTagNames, CfgById, 0, 0), "last");
        EXPECT_STREQ(store->GetHeaderText(9), "header");
    }

    // Cut short inside the list, or by its last byte: not a database.
    for (size_t keep : {b.data.size() / 2, b.data.size() - 1}) {
        path = tempFile("large.cfg", b.data.substr(0, keep));
        EXPECT_EQ(db.LoadFile(path.c_str()), -2) << keep;
        EXPECT_EQ(db.GetCount(CfgTableTagNames), 0);
    }
    std::remove(path.c_str());
}

TEST_F(CfgReaderTest, ContentReaderStartsAtTheFilePosition)
{
    Bytes b;
    b.data = "junk";
    b.i(5).i(0).i(0).i(0).i(0).i(0).i(0).i(0).i(0);
    for (int k = 0; k < 10; ++k) b.text("");
    b.ints({});
    for (int t = 0; t < 6; ++t) b.ints({});
    FILE* file = fmemopen(b.data.data(), b.data.size(), "rb");
    ASSERT_NE(file, nullptr);
    std::fseek(file, 4, SEEK_SET);
    EXPECT_EQ(db.ReadContent(file, "memory"), 1);
    std::fclose(file);
    EXPECT_EQ(db.GetFileVersion(), 5);
}

}  // namespace

namespace {

// Two tag names: "a" (id 0) with lists of two and five ids and four properties, "b" (id 1)
// with one list of seven.
std::string twoEntryFile()
{
    Bytes b;
    b.i(6).i(0).i(0).i(2).i(0).i(0).i(0).i(0).i(0);
    for (int k = 0; k < 10; ++k) b.text("");
    b.ints({});
    b.ints({0, 1});
    for (int t = 1; t < 6; ++t) b.ints({});
    b.i(3).i(0).i(0).i(0).text("a");
    b.ints({1, 2}).ints({10, 11, 12, 13, 14}).ints({}).ints({}).ints({});
    b.ints({5, 6, 7, 8});
    b.i(0);
    b.i(3).i(1).i(0).i(0).text("b");
    b.ints({}).ints({}).ints({20, 21, 22, 23, 24, 25, 26}).ints({}).ints({});
    b.ints({});
    b.i(0);
    return b.data;
}

}  // namespace

// The lists of loaded entries share their room; changing them afterwards (growing past what
// was read, writing lists that were empty, properties past the read ones), deleting an entry
// and loading again over them leaves every list its own values (the sanitizer run shows that
// nothing is freed twice or lost).
TEST_F(CfgReaderTest, LoadedListsChangeLikeOthers)
{
    const std::string path = tempFile("twoentries.cfg", twoEntryFile());
    ASSERT_EQ(db.LoadFile(path.c_str()), 0);
    TagStore* a = db.GetEntry(CfgTableTagNames, CfgById, 0);
    TagStore* b = db.GetEntry(CfgTableTagNames, CfgById, 1);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(a->lists[0].getCount(), 2);
    EXPECT_EQ(a->lists[1].getValue(4), 14);
    EXPECT_EQ(a->PeekProperty(3), 8);
    EXPECT_EQ(b->lists[2].getValue(6), 26);

    for (int v = 15; v < 40; ++v) ASSERT_EQ(a->lists[1].addValue(v, nullptr), 1);
    ASSERT_EQ(a->SetProperty(30, 3), 1);
    ASSERT_EQ(a->lists[4].addValue(99, nullptr), 1);
    EXPECT_EQ(b->lists[2].removeValue(20, nullptr), 1);
    IntStore copied = b->lists[2];
    b->lists[0] = a->lists[1];
    ASSERT_EQ(a->lists[1].getCount(), 30);
    for (int i = 0; i < 30; ++i) EXPECT_EQ(a->lists[1].getValue(i), 10 + i) << i;
    EXPECT_EQ(a->PeekProperty(3), 8);
    EXPECT_EQ(a->PeekProperty(30), 3);
    EXPECT_EQ(a->PeekProperty(29), -1);
    EXPECT_EQ(a->lists[0].getValue(1), 2);
    EXPECT_EQ(b->lists[0].getCount(), 30);
    EXPECT_EQ(copied.getCount(), 6);
    EXPECT_EQ(copied.getValue(0), 21);

    ASSERT_EQ(db.DeleteEntry(CfgTableTagNames, CfgById, 1), 1);
    EXPECT_EQ(a->lists[4].getValue(0), 99);
    ASSERT_EQ(db.LoadFile(path.c_str()), 0);
    a = db.GetEntry(CfgTableTagNames, CfgById, 0);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->lists[1].getCount(), 5);
    EXPECT_EQ(a->lists[4].getCount(), 0);
    EXPECT_EQ(copied.getValue(5), 26);
    std::remove(path.c_str());
}

namespace {

// A database of one tag name whose category, list member or active category is the given id.
std::string fileReferring(int category, int member, int activeCategory)
{
    Bytes b;
    b.i(6).i(0).i(0).i(1).i(0).i(0).i(0).i(0).i(0);
    for (int k = 0; k < 10; ++k) b.text("");
    if (activeCategory == -1)
        b.ints({});
    else
        b.ints({activeCategory});
    b.ints({0});
    for (int t = 1; t < 6; ++t) b.ints({});
    b.i(3).i(0).i(0).i(category).text("p");
    b.ints({}).ints({}).ints({member}).ints({}).ints({});
    b.ints({});
    b.i(0);
    return b.data;
}

// Every id of a loaded database lies below its limit: the largest id map, or the fixed room.
bool idsBounded(const CfgStore& db)
{
    int limit = CfgStore::MinimumIdRoom;
    for (int t = 0; t < CfgTableCount; ++t)
        if (db.GetIdMap(t)->getCount() > limit) limit = db.GetIdMap(t)->getCount();
    for (int i = 0; i < db.GetActiveCategories().getCount(); ++i)
        if (db.GetActiveCategories().getValue(i) < 0 || db.GetActiveCategories().getValue(i) >= limit)
            return false;
    for (int t = 0; t < CfgTableCount; ++t) {
        for (int i = 0; i < db.GetCount(t); ++i) {
            const TagStore* entry = db.GetEntry(t, CfgByPosition, i);
            if (!entry || entry->category < -1 || entry->category >= limit) return false;
            for (int l = 0; l < TagStore::ListCount; ++l)
                for (int k = 0; k < entry->GetList(l)->getCount(); ++k)
                    if (entry->GetList(l)->getValue(k) < 0 || entry->GetList(l)->getValue(k) >= limit)
                        return false;
        }
    }
    return true;
}

}  // namespace

// An id no table could hold is refused, wherever it stands: a run would size its tables by it.
TEST_F(CfgReaderTest, IdsBeyondTheFilesIdSpaceAreRefused)
{
    const struct {
        const char* what;
        int category, member, active;
        bool loads;
    } rows[] = {
        {"ids within the tables", 0, 0, 0, true},
        {"an id of an entry that is gone", -1, 500, -1, true},
        {"a member of 0x01000000", 0, 0x01000000, -1, false},
        {"a member of 0x40000000", 0, 0x40000000, -1, false},
        {"a negative member", 0, -7, -1, false},
        {"a category of 0x10000000", 0x10000000, 0, -1, false},
        {"a category below -1", -2, 0, -1, false},
        {"an active category of 0x7fffffff", 0, 0, 0x7fffffff, false},
    };
    for (const auto& row : rows) {
        const std::string data = fileReferring(row.category, row.member, row.active);
        EXPECT_EQ(db.ReadBytes(reinterpret_cast<const unsigned char*>(data.data()),
                               static_cast<long long>(data.size()), "refs.cfg"),
                  row.loads ? 1 : 0)
            << row.what;
        if (!row.loads) {
            EXPECT_EQ(db.GetCount(CfgTableTagNames), 0) << row.what;
        }
    }
}

// Single-byte corruptions of the shipped database: whatever still loads holds no id beyond
// its bound.
TEST_F(CfgReaderTest, CorruptedShippedDatabaseNeverHoldsAnUnboundedId)
{
    const char* install = std::getenv("QOR_INSTALL_DIR");
    ASSERT_NE(install, nullptr);
    std::ifstream in(std::string(install) + "/varuvidiroz35.cfg", std::ios::binary);
    const std::string shipped((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_GT(shipped.size(), 1000u);
    ASSERT_EQ(db.ReadBytes(reinterpret_cast<const unsigned char*>(shipped.data()),
                           static_cast<long long>(shipped.size()), "shipped.cfg"),
              1);
    int loaded = 0;
    unsigned seed = 12345;
    for (int n = 0; n < 600; ++n) {
        seed = seed * 1103515245u + 12345u;
        std::string damaged = shipped;
        const size_t at = (seed >> 4) % damaged.size();
        // The high byte of a little-endian integer makes the largest ids.
        const char values[] = {'\x01', '\x10', '\x40', '\x7f'};
        damaged[at] = values[(seed >> 28) & 3];
        if (damaged[at] == shipped[at]) damaged[at] = '\x55';
        if (db.ReadBytes(reinterpret_cast<const unsigned char*>(damaged.data()),
                         static_cast<long long>(damaged.size()), "damaged.cfg") != 1)
            continue;
        ++loaded;
        EXPECT_TRUE(idsBounded(db)) << "byte " << at;
    }
    EXPECT_GT(loaded, 0);  // texts and properties may change without harm
}
