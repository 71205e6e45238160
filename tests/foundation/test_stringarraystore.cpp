// Tests of the string array store.
#include <gtest/gtest.h>

#include <malloc.h>

#include "foundation/stringarraystore.h"

namespace {

TEST(StringArrayStore, ConstructedEmptyWithMaximum20)
{
    StringArrayStore list;
    EXPECT_EQ(list.maximum, 20);
    EXPECT_EQ(list.getCount(), 0);
    EXPECT_EQ(list.containsString("anything", 0), 0);
    EXPECT_EQ(list.containsString("", 1), 0);
}

TEST(StringArrayStore, ContainsStringWithAndWithoutCase)
{
    StringArrayStore list;
    // addPointer returns the index of the new item. The list takes over the string, so the test
    // never deletes it.
    ASSERT_EQ(list.addPointer(new StrStore("ERROR"), nullptr), 0);
    ASSERT_EQ(list.addPointer(new StrStore("Warning x"), nullptr), 1);
    ASSERT_EQ(list.addPointer(new StrStore(""), nullptr), 2);
    // Flag 1 compares with case and 0 without. Whole strings are compared, so "Warning" does not
    // find "Warning x". An empty text matches the stored empty string, while null finds nothing.
    struct Case {
        const char* text;
        int flags;
        int found;
    } cases[] = {
        {"Error", 0, 1},   {"Error", 1, 0}, {"ERROR", 1, 1}, {"warning X", 0, 1},
        {"Warning", 0, 0}, {"", 1, 1},      {nullptr, 0, 0}, {"ERRORS", 0, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(list.containsString(c.text, c.flags), c.found)
            << (c.text ? c.text : "(null)") << " " << c.flags;
}

TEST(StringArrayStore, SlotModeSkipsEmptySlots)
{
    StringArrayStore list;
    // Index 7 is filled in a fresh list, so the slots before it hold no string and the search has
    // to step over them.
    ASSERT_EQ(list.setPointer(new StrStore("late"), 7, 1, 1, 0), 1);
    EXPECT_EQ(list.containsString("LATE", 0), 1);
    EXPECT_EQ(list.containsString("early", 0), 0);
}

// The list owns its items: destroying it gives their memory back.
TEST(StringArrayStore, DestroyingTheListDeletesItsStrings)
{
    constexpr int kItems = 64;
    constexpr int kSize = 64 * 1024;
    // uordblks is the number of bytes the allocator has handed out and not got back.
    const size_t before = mallinfo2().uordblks;
    auto* list = new StringArrayStore;
    for (int i = 0; i < kItems; ++i) ASSERT_GE(list->addPointer(new StrStore(0, kSize), nullptr), 0);
    const size_t filled = mallinfo2().uordblks;
    // Without a visible rise the final comparison would pass whatever the destructor did, so the
    // test is skipped instead.
    if (filled <= before) {
        delete list;
        GTEST_SKIP() << "the allocator does not report its use here";
    }
    EXPECT_GE(filled - before, static_cast<size_t>(kItems) * kSize);
    delete list;
    // Exact equality would be too strict, as other small allocations may remain; a margin of one
    // item still reveals a leak, since the 64 items take 4 MiB together.
    EXPECT_LT(mallinfo2().uordblks, before + kSize);
}

}  // namespace
