// The shared halving search: an equal item or the insertion point for every key of sorted
// lists of every small size, from either first bound, and an end within the list whatever a
// comparator answers.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "foundation/halvingsearch.h"

namespace {

// The search's result is checked against std::lower_bound. A key that is present may be answered
// by the index of whichever equal item was met, so the item is compared there, while a missing key
// has one right index.
TEST(HalvingSearch, FindsAnEqualItemOrTheInsertionPoint)
{
    for (int count = 1; count <= 40; ++count) {
        std::vector<int> items;
        // The values never fall and leave gaps such as 1 and 2. From 16 items on they hold a pair:
        // i = 14 gives 28 + 1 = 29 and i = 15 gives 30 - 1 = 29.
        for (int i = 0; i < count; ++i)
            items.push_back(2 * i + (i % 3 == 0 ? 0 : 1) - (i > 5 && i % 5 == 0 ? 1 : 0));
        std::sort(items.begin(), items.end());
        for (int firstHi : {count - 1, count}) {
            // The largest item is at most 2 * count - 1, so the keys run past both ends, where the
            // answers are 0 and count.
            for (int key = -2; key <= 2 * count + 2; ++key) {
                SCOPED_TRACE(::testing::Message() << count << " " << firstHi << " " << key);
                const int at = halvingSearch(count, firstHi, [&](int i) {
                    return key < items[static_cast<size_t>(i)]   ? -1
                           : key > items[static_cast<size_t>(i)] ? 1
                                                                 : 0;
                });
                ASSERT_GE(at, 0);
                ASSERT_LE(at, count);
                const auto lower = std::lower_bound(items.begin(), items.end(), key);
                if (lower != items.end() && *lower == key)
                    EXPECT_EQ(items[static_cast<size_t>(at)], key);
                else
                    EXPECT_EQ(at, lower - items.begin());
            }
        }
    }
}

TEST(HalvingSearch, EndsWithinTheListWhateverTheComparatorSays)
{
    // A fixed seed makes the random answers the same on each run; the state carries on from one
    // trial to the next.
    uint32_t state = 12345;
    for (int count = 1; count <= 64; ++count) {
        for (int firstHi : {count - 1, count}) {
            for (int trial = 0; trial < 50; ++trial) {
                int probes = 0;
                const int at = halvingSearch(count, firstHi, [&](int i) {
                    // EXPECT, since gtest's ASSERT macros return without a value and this lambda
                    // returns an int.
                    EXPECT_GE(i, 0);
                    EXPECT_LT(i, count);
                    ++probes;
                    state = state * 1664525u + 1013904223u;
                    return static_cast<int>(state >> 30) - 1;  // -1, 0, 1 or 2
                });
                EXPECT_GE(at, 0);
                EXPECT_LE(at, count);
                EXPECT_LE(probes, 2 * count + 2);
            }
        }
    }
}

}  // namespace
