// Tests of the tag store.
#include <gtest/gtest.h>

#include "engine/tagstore.h"

namespace {

// An entry's texts and lists read as empty until one is written; a written one keeps its
// contents, and the others of its kind stay empty.
TEST(TagStoreTest, TextsAndListsAreEmptyUntilWritten)
{
    TagStore entry;
    // Reading through a const reference must not create the texts or lists; writing goes through
    // entry.
    const TagStore& reading = entry;
    for (int d = 0; d < TagStore::TextCount; ++d) {
        ASSERT_NE(reading.GetStringStore(d), nullptr);
        EXPECT_STREQ(reading.texts[d].getString(), "");
        EXPECT_EQ(reading.texts[d].getStringLength(), 0);
    }
    for (int l = 0; l < TagStore::ListCount; ++l) {
        ASSERT_NE(reading.GetList(l), nullptr);
        EXPECT_EQ(reading.lists[l].getCount(), 0);
        // Reading past the end of a list gives -1, not a failure.
        EXPECT_EQ(reading.lists[l].getValue(0), -1);
    }
    EXPECT_FALSE(reading.texts.isMade());
    EXPECT_FALSE(reading.lists.isMade());

    ASSERT_EQ(entry.GetStringStore(2)->setString("a long description of the entry, past the inline room"), 1);
    // Lists can be written by index or through GetList(); both have to reach the same objects.
    entry.lists[3].addValue(7, nullptr);
    entry.GetList(1)->addValue(4, nullptr);
    entry.GetList(1)->addValue(5, nullptr);

    EXPECT_STREQ(reading.texts[2].getString(), "a long description of the entry, past the inline room");
    EXPECT_STREQ(reading.GetStringStore(0)->getString(), "");
    EXPECT_EQ(reading.lists[3].getCount(), 1);
    EXPECT_EQ(reading.lists[3].getValue(0), 7);
    EXPECT_EQ(reading.lists[1].getCount(), 2);
    EXPECT_EQ(reading.lists[1].getValue(1), 5);
    EXPECT_EQ(reading.lists[0].getCount(), 0);
    // The same objects are handed out every time.
    EXPECT_EQ(&entry.lists[1], entry.GetList(1));
    EXPECT_EQ(&entry.texts[2], entry.GetStringStore(2));
    // Once the lists are made, const and non-const access give the same address.
    EXPECT_EQ(reading.GetList(1), entry.GetList(1));
}

TEST(TagStoreTest, IndexesOutsideTheRangeGiveNothing)
{
    TagStore entry;
    const TagStore& reading = entry;
    // TextCount itself is the first index past the end, so both borders are tried.
    for (int bad : {-1, TagStore::TextCount}) EXPECT_EQ(entry.GetStringStore(bad), nullptr) << bad;
    for (int bad : {-1, TagStore::ListCount}) {
        EXPECT_EQ(entry.GetList(bad), nullptr) << bad;
        EXPECT_EQ(reading.GetList(bad), nullptr) << bad;
    }
    // Asking outside the range makes no room for the others.
    EXPECT_FALSE(reading.lists.isMade());
    EXPECT_FALSE(reading.texts.isMade());
    EXPECT_EQ(entry.GetProperty(50), -1);
    EXPECT_EQ(entry.PeekProperty(-1), -1);
    // The answer 0 means that nothing was stored; line up with the 1 that a successful call gives
    // in the next test.
    EXPECT_EQ(entry.SetProperty(50, 3), 0);
}

TEST(TagStoreTest, ListsTakeAWholeListAndProperties)
{
    TagStore entry;
    IntStore result;
    for (int v : {3, 1, 2, 9, 8}) result.addValue(v, nullptr);
    // Assignment takes over all five values in their order, unsorted: index 4 gives 8, the last
    // one added.
    entry.lists[3] = result;
    EXPECT_EQ(entry.lists[3].getCount(), 5);
    EXPECT_EQ(entry.lists[3].getValue(4), 8);

    // PeekProperty() answers -1 for a property not there and leaves the store empty, whereas
    // GetProperty(4) extends it to five entries, 0 to 4, each new one reading as -1.
    EXPECT_EQ(entry.PeekProperty(4), -1);
    EXPECT_EQ(entry.properties.getCount(), 0);
    EXPECT_EQ(entry.GetProperty(4), -1);
    EXPECT_EQ(entry.properties.getCount(), 5) << "reading a property creates it";
    EXPECT_EQ(entry.SetProperty(2, 11), 1);
    EXPECT_EQ(entry.PeekProperty(2), 11);
    // Setting property 2 leaves its neighbour at -1.
    EXPECT_EQ(entry.PeekProperty(3), -1);
}

}  // namespace
