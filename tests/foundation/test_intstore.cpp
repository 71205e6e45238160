// Tests of the integer array store.
#include "foundation/intstore.h"

#include "foundation/allocation.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <vector>

namespace {

// Compares instead of subtracting, as key - value would overflow for INT_MIN and 1. Passing this
// function makes the store's calls treat the list as sorted; passing null makes them append and
// scan.
int ascending(int key, int value) { return key < value ? -1 : (key > value ? 1 : 0); }

// Copies the values out in order, so that a test can compare the whole content and the count at
// once.
std::vector<int> valuesOf(const IntStore& s)
{
    std::vector<int> v;
    for (int i = 0; i < s.getCount(); ++i) v.push_back(s.getValue(i));
    return v;
}

// The null comparator appends, so the values stay in the order given, repeats included.
IntStore make(std::initializer_list<int> values)
{
    IntStore s;
    for (int v : values) s.addValue(v, nullptr);
    return s;
}

// Writes bytes into a temporary file and rewinds it.
FILE* fileWith(const std::vector<unsigned char>& bytes)
{
    // The temporary file vanishes when closed, so the caller has to fclose what it gets.
    FILE* f = std::tmpfile();
    if (!bytes.empty()) std::fwrite(bytes.data(), 1, bytes.size(), f);
    // Moves back to the start for the reader; C also requires a repositioning or flush between
    // writing to a stream and reading from it.
    std::rewind(f);
    return f;
}

// Appends the lowest byte first whatever the machine's byte order: 0x12345678 becomes 78 56 34 12.
// The shifts work on the unsigned form, so -2 becomes FE FF FF FF.
void putLE(std::vector<unsigned char>& out, int v)
{
    unsigned int u = static_cast<unsigned int>(v);
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<unsigned char>((u >> (8 * i)) & 0xff));
}

}  // namespace

TEST(IntStore, NewStoreIsEmptyAndOutOfRangeReadsGiveMinusOne)
{
    IntStore s;
    EXPECT_EQ(s.getCount(), 0);
    EXPECT_EQ(s.getCapacity(), 0);
    EXPECT_EQ(s.getGrowStep(), 3);
    EXPECT_EQ(s.getValue(0), -1);
    EXPECT_EQ(s[0], -1);
    EXPECT_EQ(s.getErrorSlot(), -1);

    // Starts at neither 0 nor 1, so the check below shows that a failed read really writes 0. The
    // flag is what tells a failed read from a stored -1; a caller that doesn't care passes null.
    int ok = 7;
    EXPECT_EQ(s.getValueEx(0, &ok), -1);
    EXPECT_EQ(ok, 0);
    EXPECT_EQ(s.getValueEx(-1, nullptr), -1);
}

// Writing through an index out of range neither grows the list nor touches its values: the
// reference leads to a spare slot inside the store.
TEST(IntStore, OutOfRangeWriteLandsInErrorSlotOnly)
{
    IntStore s(2, 5);
    s[7] = 42;
    s[-1] = 43;
    EXPECT_EQ(valuesOf(s), (std::vector<int>{5, 5}));
    EXPECT_EQ(s.getCount(), 2);
    // Each out-of-range reference hands out a fresh -1.
    EXPECT_EQ(s[9], -1);
    // An index in range still gives a reference to the value itself.
    s[1] = 8;
    int ok = 0;
    EXPECT_EQ(s.getValueEx(1, &ok), 8);
    EXPECT_EQ(ok, 1);
}

// The third argument of setValue allows growth and the fourth fills the gap. Setting index 5 of an
// empty store gives six values, the first five being the fill 0. A negative index fails even when
// growth is allowed.
TEST(IntStore, SetValueGrowsOnlyWhenAsked)
{
    IntStore s;
    EXPECT_EQ(s.setValue(5, 9, 0, 0), 0);
    EXPECT_EQ(s.getCount(), 0);
    EXPECT_EQ(s.setValue(5, 9, 1, 0), 1);
    EXPECT_EQ(valuesOf(s), (std::vector<int>{0, 0, 0, 0, 0, 9}));
    EXPECT_EQ(s.getCapacity(), 6);
    EXPECT_EQ(s.setValue(-1, 1, 1, 0), 0);
    EXPECT_EQ(s.setValue(2, 4, 0, 0), 1);
    EXPECT_EQ(s.getValue(2), 4);
}

TEST(IntStore, GrowsInStepsOfThree)
{
    IntStore s;
    // The capacity after each append: the fourth value takes it from 3 to 6, the seventh from 6 to
    // 9.
    const int expected[] = {3, 3, 3, 6, 6, 6, 9};
    for (int i = 0; i < 7; ++i) {
        ASSERT_EQ(s.addValue(i, nullptr), 1);
        EXPECT_EQ(s.getCapacity(), expected[i]) << "after value " << i;
    }
    // The number asked for is a total, not an addition to the seven values, and is rounded up to a
    // multiple of three: 10 becomes 12.
    EXPECT_EQ(s.reserve(10, 1), 1);
    EXPECT_EQ(s.getCapacity(), 12);
    EXPECT_EQ(valuesOf(s), (std::vector<int>{0, 1, 2, 3, 4, 5, 6}));
}

// A list whose length a page decides (one value per NUL byte, say) must not move its values
// every few appends: a million appends may take only a few dozen allocations, while the
// capacity still reads in steps of three.
TEST(IntStore, ALongListAllocatesRarely)
{
    constexpr int Values = 1000000;
    constexpr int Allocations = 60;
    IntStore s;
    qor::memory::failAllocations(Allocations, true);
    // A failed allocation makes addValue return something other than 1 and ends the loop early, so
    // the count in added shows whether the limit was enough.
    int added = 0;
    while (added < Values && s.addValue(added, nullptr) == 1) ++added;
    // One jump to the full size is made under the same limit and must report the same capacity as
    // a million single appends.
    IntStore sized;
    const int setSized = sized.setValue(Values - 1, 7, 1, 0);
    qor::memory::failAllocations(-1, false);
    EXPECT_EQ(added, Values);
    // 1000000 is one more than a multiple of three, so rounding up gives 1000002.
    EXPECT_EQ(s.getCapacity(), Values + 2);
    EXPECT_EQ(s.getValue(Values - 1), Values - 1);
    EXPECT_EQ(setSized, 1);
    EXPECT_EQ(sized.getCapacity(), Values + 2);
}

// setSize keeps the values there and fills just the added places; a smaller size succeeds but
// changes nothing. reset is the call that does shorten the list, and it overwrites all of it.
TEST(IntStore, SetSizeFillsNewValuesAndNeverShrinks)
{
    IntStore s(2, 1);
    EXPECT_EQ(s.setSize(4, 7), 1);
    EXPECT_EQ(valuesOf(s), (std::vector<int>{1, 1, 7, 7}));
    EXPECT_EQ(s.setSize(1, 0), 1);
    EXPECT_EQ(s.getCount(), 4);
    EXPECT_EQ(s.reset(2, 3), 1);
    EXPECT_EQ(valuesOf(s), (std::vector<int>{3, 3}));

    // Zero and -1 fills over room that held other values, and behind kept values.
    IntStore big(10, 5);
    // Clearing sets the count to 0 but keeps the room, so the zeros below have to be written over
    // old fives.
    big.clear();
    EXPECT_EQ(big.setSize(8, 0), 1);
    EXPECT_EQ(valuesOf(big), std::vector<int>(8, 0));
    big[0] = 9;
    EXPECT_EQ(big.setSize(13, -1), 1);
    std::vector<int> expected(13, -1);
    // Index 0 keeps its 9, indexes 1 to 7 keep their zeros, and only 8 to 12 get the new fill.
    for (int i = 0; i < 8; ++i) expected[i] = i == 0 ? 9 : 0;
    EXPECT_EQ(valuesOf(big), expected);
}

// INT_MAX is one more than a multiple of three, so rounding it up to a capacity leaves the int
// range, and setting index INT_MAX would need a count of INT_MAX + 1. Each call must report 0
// before it changes the count, the values or the capacity of 3.
TEST(IntStore, SizeBeyondIntRangeFailsAndLeavesStoreUnchanged)
{
    IntStore s(2, 1);
    EXPECT_EQ(s.reserve(INT_MAX, 1), 0);
    EXPECT_EQ(s.setSize(INT_MAX, 0), 0);
    EXPECT_EQ(s.setValue(INT_MAX, 1, 1, 0), 0);
    EXPECT_EQ(valuesOf(s), (std::vector<int>{1, 1}));
    EXPECT_EQ(s.getCapacity(), 3);
}

TEST(IntStore, ClearKeepsCapacity)
{
    IntStore s(5, 2);
    // Reading out of range puts -1 in the error slot, so the 0 expected after clear shows that
    // clear resets it.
    s[9];
    EXPECT_EQ(s.clear(), 1);
    EXPECT_EQ(s.getCount(), 0);
    EXPECT_EQ(s.getErrorSlot(), 0);
    EXPECT_EQ(s.getCapacity(), 6);
}

// With a comparator, addValue inserts at the sorted position: 2 arrives last and lands between 1
// and 3. Removing a value that isn't there returns 0, on an empty store too.
TEST(IntStore, SortedAddRemoveAndHas)
{
    IntStore s;
    for (int v : {1, 3, 2}) ASSERT_EQ(s.addValue(v, ascending), 1);
    EXPECT_EQ(valuesOf(s), (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(s.hasValue(2, ascending), 1);
    EXPECT_EQ(s.removeValue(2, ascending), 1);
    EXPECT_EQ(valuesOf(s), (std::vector<int>{1, 3}));
    EXPECT_EQ(s.removeValue(7, ascending), 0);
    EXPECT_EQ(s.hasValue(2, ascending), 0);

    IntStore empty;
    EXPECT_EQ(empty.removeValue(1, nullptr), 0);
    EXPECT_EQ(empty.hasValue(1, ascending), 0);
}

TEST(IntStore, SortedInsertKeepsOrderOverManyValues)
{
    IntStore s;
    const int input[] = {50, 10, 40, 10, 30, 20, 60, 0, 45, 35, 5};
    for (int v : input) ASSERT_EQ(s.addValue(v, ascending), 1);
    std::vector<int> v = valuesOf(s);
    ASSERT_EQ(v.size(), sizeof input / sizeof input[0]);
    // Neighbours may be equal, because 10 is added twice and both copies are kept.
    for (size_t i = 1; i < v.size(); ++i) EXPECT_LE(v[i - 1], v[i]);
}

TEST(IntStore, UnsortedRemoveTakesFirstOccurrence)
{
    IntStore s = make({4, 8, 4, 9});
    EXPECT_EQ(s.findValue(4), 0);
    // A value not found gives the count, here 4, and not -1; callers have to compare with
    // getCount.
    EXPECT_EQ(s.findValue(5), 4);
    EXPECT_EQ(s.hasValue(9, nullptr), 1);
    // Only the first 4 goes; the later values move down one place in their old order.
    EXPECT_EQ(s.removeValue(4, nullptr), 1);
    EXPECT_EQ(valuesOf(s), (std::vector<int>{8, 4, 9}));
}

TEST(IntStore, RemoveIndex)
{
    IntStore s = make({1, 2, 3});
    // The count itself is already out of range as an index.
    EXPECT_EQ(s.removeIndex(3), 0);
    EXPECT_EQ(s.removeIndex(-1), 0);
    EXPECT_EQ(s.removeIndex(0), 1);
    EXPECT_EQ(valuesOf(s), (std::vector<int>{2, 3}));
    // The values have moved down, so index 1 now names the 3.
    EXPECT_EQ(s.removeIndex(1), 1);
    EXPECT_EQ(valuesOf(s), (std::vector<int>{2}));
}

// The result is the index of an equal value or the place to insert the key. It doesn't say which:
// keys 4 and 5 both give 2. A key above all values gives the count, and so does a null comparator,
// which means appending.
TEST(IntStore, FindSortedPosition)
{
    IntStore s = make({1, 3, 5, 7});
    struct Case {
        int key;
        int expected;
    } cases[] = {{4, 2}, {0, 0}, {9, 4}, {1, 0}, {7, 3}, {5, 2}, {6, 3}, {2, 1}};
    for (const Case& c : cases)
        EXPECT_EQ(s.findSortedPosition(c.key, ascending), c.expected) << "key " << c.key;
    EXPECT_EQ(s.findSortedPosition(4, nullptr), 4);
    IntStore empty;
    EXPECT_EQ(empty.findSortedPosition(4, ascending), 0);
}

TEST(IntStore, AssignmentAndCopyAreDeep)
{
    IntStore a = make({1, 2, 3, 4});
    a[10];
    IntStore b;
    b = a;
    EXPECT_EQ(valuesOf(b), valuesOf(a));
    EXPECT_EQ(b.getErrorSlot(), -1);
    EXPECT_GE(b.getCapacity(), a.getCapacity());
    // Writing to the copy must leave the source's first value at 1, which shows that the two don't
    // share a block.
    b[0] = 99;
    EXPECT_EQ(a.getValue(0), 1);

    IntStore c(a);
    EXPECT_EQ(valuesOf(c), valuesOf(a));
    // The reference makes the store both source and target, so assigning must not drop the values
    // before copying them.
    IntStore& self = c;
    c = self;
    EXPECT_EQ(valuesOf(c), valuesOf(a));

    // The target holds more values than the source; the count has to fall from 20 to 4.
    IntStore big(20, 1);
    big = a;
    EXPECT_EQ(valuesOf(big), valuesOf(a));
}

// With a last argument of 0 the function stops at the first -1 it meets and returns how many
// values it changed, so the 8 behind it stays. With 1 it goes on through the whole length. The
// length also ends a run that meets no -1, and a null array gives 0.
TEST(IntStore, SetIntsToMinusOne)
{
    int a[] = {5, 7, -1, 8};
    EXPECT_EQ(setIntsToMinusOne(a, 4, 0), 2);
    EXPECT_EQ(a[0], -1);
    EXPECT_EQ(a[1], -1);
    EXPECT_EQ(a[3], 8);

    int b[] = {5, 7, -1, 8};
    EXPECT_EQ(setIntsToMinusOne(b, 4, 1), 4);
    for (int v : b) EXPECT_EQ(v, -1);

    int c[] = {1, 2, 3};
    EXPECT_EQ(setIntsToMinusOne(c, 2, 0), 2);
    EXPECT_EQ(c[2], 3);
    EXPECT_EQ(setIntsToMinusOne(nullptr, 3, 1), 0);
}

// A block is a tag of 1, a count and then that many integers, all four bytes long. Reading
// replaces what the store held, so the four nines are gone; a count of 0 is valid and empties the
// store.
TEST(IntStore, ReadFromFile)
{
    std::vector<unsigned char> good;
    putLE(good, 1);
    putLE(good, 3);
    putLE(good, 10);
    putLE(good, -2);
    putLE(good, 0x12345678);
    FILE* f = fileWith(good);
    IntStore s(4, 9);
    EXPECT_EQ(s.readFromFile(f), 1);
    EXPECT_EQ(valuesOf(s), (std::vector<int>{10, -2, 0x12345678}));
    std::fclose(f);

    std::vector<unsigned char> zero;
    putLE(zero, 1);
    putLE(zero, 0);
    f = fileWith(zero);
    EXPECT_EQ(s.readFromFile(f), 1);
    EXPECT_EQ(s.getCount(), 0);
    std::fclose(f);
}

TEST(IntStore, ReadFromFileRejectsBadBlocks)
{
    // One fault each: a tag other than 1, a count below zero, two values where three are
    // announced, a count of INT_MAX with no values behind it, and a count cut off after its first
    // byte.
    std::vector<unsigned char> badTag, negative, shortRead, hugeCount, truncatedHeader;
    putLE(badTag, 2);
    putLE(badTag, 0);
    putLE(negative, 1);
    putLE(negative, -1);
    putLE(shortRead, 1);
    putLE(shortRead, 3);
    putLE(shortRead, 1);
    putLE(shortRead, 2);
    putLE(hugeCount, 1);
    putLE(hugeCount, INT_MAX);
    putLE(truncatedHeader, 1);
    truncatedHeader.push_back(0);

    for (const auto* bytes : {&badTag, &negative, &shortRead, &hugeCount, &truncatedHeader}) {
        FILE* f = fileWith(*bytes);
        // A new store for each block keeps one failed read from affecting the next.
        IntStore s(2, 5);
        EXPECT_EQ(s.readFromFile(f), 0);
        std::fclose(f);
    }
    // A short read leaves the store empty.
    FILE* f = fileWith(shortRead);
    IntStore s(2, 5);
    EXPECT_EQ(s.readFromFile(f), 0);
    EXPECT_EQ(s.getCount(), 0);
    std::fclose(f);
    EXPECT_EQ(s.readFromFile(nullptr), 0);
}

// Resetting a store made in any of the ways a result's counters are made (new, copied or
// assigned from an empty, short or long store, cleared) writes every value into its own
// room, never through a missing one.
TEST(IntStore, ResetAfterCopiesAndAssignmentsWritesItsValues)
{
    // The sources differ in count and room: no room at all, two values in room for three, five in
    // room for six, and a cleared store with a count of 0 that has had room.
    IntStore empty, shortStore(2, 7), longStore(5, 1), cleared(4, 3);
    cleared.clear();
    const IntStore* sources[] = {&empty, &shortStore, &longStore, &cleared};
    for (const IntStore* source : sources) {
        // Sizes 1 and 3 fit the smallest room, 4 is just past it, and 30 is larger than the room
        // of all the sources.
        for (int n : {1, 3, 4, 30}) {
            IntStore copied(*source);
            IntStore assigned;
            assigned = *source;
            // Unlike the store above, this one already has a block when it is assigned to.
            IntStore assignedShort(2, 0);
            assignedShort = *source;
            for (IntStore* store : {&copied, &assigned, &assignedShort}) {
                ASSERT_EQ(store->reset(n, 9), 1);
                ASSERT_EQ(store->getCount(), n);
                for (int i = 0; i < n; ++i) EXPECT_EQ(store->getValue(i), 9);
                EXPECT_GE(store->getCapacity(), n);
            }
        }
    }
}

// A store over a block it does not own reads and writes its values there while they fit, moves
// them to a block of its own when it grows past the room, and never frees the block (here an
// array on the stack, which freeing would show at once under the sanitizer). Copies are deep.
TEST(IntStore, BorrowedBlockIsUsedInPlaceAndLeftToItsOwner)
{
    // Declared outside both scopes, so it outlives the stores that borrow it. The stores are told
    // of at most six places; the 99 in the last one shows a write past that room.
    int block[8] = {4, 5, 6, 7, 8, 0, 0, 99};
    {
        IntStore s;
        // useBlock takes the block, the count of values in it and its room. A null block, a count
        // above the room and a negative count are refused, and the store stays empty.
        EXPECT_EQ(s.useBlock(nullptr, 1, 1), 0);
        EXPECT_EQ(s.useBlock(block, 3, 2), 0);
        EXPECT_EQ(s.useBlock(block, -1, 2), 0);
        EXPECT_EQ(s.getCount(), 0);

        ASSERT_EQ(s.useBlock(block, 5, 6), 1);
        EXPECT_EQ(s.getCount(), 5);
        EXPECT_EQ(s.getCapacity(), 6);
        EXPECT_EQ(s.data(), block);
        EXPECT_EQ(s.getValue(4), 8);
        s[0] = 40;
        EXPECT_EQ(block[0], 40);
        ASSERT_EQ(s.addValue(9, nullptr), 1);  // the room's last place
        EXPECT_EQ(block[5], 9);
        // The 5 sits at index 1, so the rest moves down within the borrowed block and 6 takes its
        // place.
        EXPECT_EQ(s.removeValue(5, nullptr), 1);
        EXPECT_EQ(block[1], 6);

        IntStore copy(s);
        EXPECT_NE(copy.data(), block);
        copy[0] = 1;
        EXPECT_EQ(block[0], 40);

        // The removal left five values, so 10 fills the sixth and last place again and 11 is the
        // first that doesn't fit.
        ASSERT_EQ(s.addValue(10, nullptr), 1);
        ASSERT_EQ(s.addValue(11, nullptr), 1);  // past the room: a block of its own
        EXPECT_NE(s.data(), block);
        EXPECT_EQ(s.getCount(), 7);
        const int expected[] = {40, 6, 7, 8, 9, 10, 11};
        for (int i = 0; i < 7; ++i) EXPECT_EQ(s.getValue(i), expected[i]) << i;
        EXPECT_EQ(block[7], 99);
    }
    {
        // Dropped for another block, cleared and refilled, assigned over, destroyed: the
        // borrowed block is never freed, a block of its own always is.
        IntStore s(10, 1);
        // The store gives up its own ten values for the block, whose second value is still the 6
        // moved there above.
        ASSERT_EQ(s.useBlock(block, 2, 3), 1);
        EXPECT_EQ(s.getValue(1), 6);
        // Clearing keeps the borrowed room, so the next value goes into block[0].
        s.clear();
        ASSERT_EQ(s.addValue(3, nullptr), 1);
        EXPECT_EQ(block[0], 3);
        // Twelve values don't fit the borrowed room of three, so the assignment needs a block of
        // the store's own.
        IntStore longer(12, 2);
        s = longer;
        EXPECT_NE(s.data(), block);
        EXPECT_EQ(s.getCount(), 12);
        IntStore t;
        // A count of 0 is accepted; the block then serves as empty room, which a reset to five
        // values outgrows.
        ASSERT_EQ(t.useBlock(block, 0, 3), 1);
        ASSERT_EQ(t.reset(5, 7), 1);
        EXPECT_NE(t.data(), block);
        EXPECT_EQ(t.getValue(4), 7);
    }
}
