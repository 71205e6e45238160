// Tests of the pointer array manager.
#include "foundation/pointerarraymanager.h"

#include <gtest/gtest.h>

#include <set>
#include <vector>

namespace {

// `key` orders and identifies an item. `tag` tells items with equal keys apart, and in the handle
// tests it holds the slot that the delete callback acts on, with -1 for none.
struct Item {
    int key;
    int tag;
};

// Callbacks take no context, so the tests keep their bookkeeping here.
std::vector<int> deletedKeys;
std::vector<int> destroyedKeys;
// No test stores an item with key -1, so this value means that nothing is refused.
int refuseKey = -1;

// Returning 0 refuses the deletion: the item stays allocated and is not logged, so the test must
// free it itself or lift the refusal before the list goes away.
int deleteItem(void* p)
{
    Item* item = static_cast<Item*>(p);
    if (item->key == refuseKey) return 0;
    deletedKeys.push_back(item->key);
    delete item;
    return 1;
}

// A log of its own shows which of the two callbacks the list chose. This one never refuses.
int destroyItem(void* p)
{
    Item* item = static_cast<Item*>(p);
    destroyedKeys.push_back(item->key);
    delete item;
    return 1;
}

// Allocates with new because the copying list later releases its items through `deleteItem`. Null
// stays null, so an empty slot can be copied as empty.
void* copyItem(void* p)
{
    if (!p) return nullptr;
    return new Item(*static_cast<Item*>(p));
}

// The searched key comes first and the stored item second; both are `Item` objects, so a search
// needs a whole `Item` as its key. Comparing instead of subtracting avoids integer overflow.
int byKey(const void* key, const void* item)
{
    int a = static_cast<const Item*>(key)->key;
    int b = static_cast<const Item*>(item)->key;
    return a < b ? -1 : (a > b ? 1 : 0);
}

class PointerArrayManagerTest : public ::testing::Test {
protected:
    // The logs are globals and outlive each fixture object, so without this reset a test would see
    // the keys deleted by the one before it. `live` and `table` are not covered; the tests that
    // use them set them up themselves.
    void SetUp() override
    {
        deletedKeys.clear();
        destroyedKeys.clear();
        refuseKey = -1;
    }
};

// In slot mode the count stays 0, so the whole capacity is read instead. Empty slots appear as -1:
// one item in slot 4 of a ten-slot array gives ten entries, nine of them -1.
std::vector<int> keysOf(const PointerArrayManager& list)
{
    std::vector<int> keys;
    int n = list.isSlotMode() ? list.getCapacity() : list.getCount();
    for (int i = 0; i < n; ++i) {
        const Item* item = static_cast<const Item*>(list.getPointer(i));
        keys.push_back(item ? item->key : -1);
    }
    return keys;
}

}  // namespace

TEST_F(PointerArrayManagerTest, InitialSettings)
{
    PointerArrayManager list;
    // Index 0 is the maximum, 1 the grow step and 6 the unchanged mark. An index past the last
    // setting answers -1, which is also the regular value of index 4 here.
    const int expected[] = {1000000, 10, 0, 0, -1, 0, 1};
    for (int i = 0; i < 7; ++i) EXPECT_EQ(list.getSetting(i), expected[i]) << "setting " << i;
    EXPECT_EQ(list.getSetting(7), -1);
    EXPECT_EQ(list.getPointer(0), nullptr);
}

TEST_F(PointerArrayManagerTest, GrowthAddsStepsAndExtraRoomByOldCapacity)
{
    // Capacity grows by whole steps from the old capacity, plus extra room chosen by that old
    // capacity. From 101 to 102 with step 10: 101 + 10 + 100 = 211. From exactly 100 there is no
    // extra, giving 110, because the limit has to be exceeded.
    struct Case {
        int firstStep;  // grow step used to reach the starting capacity
        int startSize;
        int growTo;
        int expected;
    } cases[] = {
        {10, 0, 1, 10},           {10, 100, 101, 110},          {101, 101, 102, 211},
        {1001, 1001, 1002, 2011}, {10001, 10001, 10002, 20011}, {100001, 100001, 100002, 200011},
    };
    for (const Case& c : cases) {
        PointerArrayManager list;
        if (c.startSize > 0) {
            // With the step equal to the starting size, or dividing it, whole steps land exactly
            // on that size. The step then goes back to 10 for the growth under test. A start of 0
            // skips this, as the new list already has capacity 0.
            ASSERT_EQ(list.setGrowStep(c.firstStep), 1);
            ASSERT_EQ(list.growArray(c.startSize), 1);
            ASSERT_EQ(list.getCapacity(), c.startSize);
            ASSERT_EQ(list.setGrowStep(10), 1);
        }
        EXPECT_EQ(list.growArray(c.growTo), 1);
        EXPECT_EQ(list.getCapacity(), c.expected) << "from " << c.startSize << " to " << c.growTo;
        EXPECT_EQ(list.getPointer(c.growTo - 1), nullptr);
    }
}

TEST_F(PointerArrayManagerTest, GrowthBeyondIntRangeFailsAndKeepsTheList)
{
    PointerArrayManager list(deleteItem);
    ASSERT_EQ(list.addPointer(new Item{1, 0}, nullptr), 0);
    // 2147483647 is the largest int, so rounding up to whole steps, or adding one to the index in
    // the next call, would overflow. Both calls must fail before touching the existing array.
    EXPECT_EQ(list.reserve(2147483647), 0);
    EXPECT_EQ(list.setPointer(nullptr, 2147483647, 0, 1, 1), 0);
    EXPECT_EQ(list.getCapacity(), 10);
    EXPECT_EQ(keysOf(list), (std::vector<int>{1}));
}

TEST_F(PointerArrayManagerTest, SetGrowStepRefusesBelowOne)
{
    PointerArrayManager list;
    EXPECT_EQ(list.setGrowStep(0), 0);
    EXPECT_EQ(list.getSetting(1), 10);
    EXPECT_EQ(list.setGrowStep(4), 1);
    list.growArray(1);
    EXPECT_EQ(list.getCapacity(), 4);
}

TEST_F(PointerArrayManagerTest, AppendInsertAndRead)
{
    PointerArrayManager list(deleteItem);
    EXPECT_EQ(list.addPointer(new Item{1, 0}, nullptr), 0);
    EXPECT_EQ(list.addPointer(new Item{3, 0}, nullptr), 1);
    EXPECT_EQ(list.insertPointer(new Item{2, 0}, 1), 1);
    EXPECT_EQ(list.insertPointer(new Item{0, 0}, 0), 0);
    // An index equal to the count is valid and appends; with five items, index 6 would leave a gap
    // and is refused.
    EXPECT_EQ(list.insertPointer(new Item{4, 0}, 4), 4);
    // Refused inserts leave ownership with the caller. This item is on the stack, so the list's
    // delete callback must never receive it.
    Item stray{9, 0};
    EXPECT_EQ(list.insertPointer(&stray, 6), -1);
    EXPECT_EQ(list.insertPointer(&stray, -1), -1);
    EXPECT_EQ(keysOf(list), (std::vector<int>{0, 1, 2, 3, 4}));
    EXPECT_EQ(list.getCount(), 5);
    // Slots beyond the count are not readable in list mode.
    EXPECT_EQ(list.getPointer(5), nullptr);
    EXPECT_EQ(list.getPointer(-1), nullptr);
    EXPECT_EQ(list.getNumberOfPointers(), 5);
}

TEST_F(PointerArrayManagerTest, AppendGrowsAcrossManyItems)
{
    PointerArrayManager list(deleteItem);
    for (int i = 0; i < 2500; ++i) ASSERT_EQ(list.addPointer(new Item{i, 0}, nullptr), i);
    // The samples are 0, 499, 998 and so on up to 2495, so pointers stored before the various
    // growths are checked as well as late ones.
    for (int i = 0; i < 2500; i += 499) EXPECT_EQ(static_cast<Item*>(list.getPointer(i))->key, i);
    EXPECT_GE(list.getCapacity(), 2500);
}

TEST_F(PointerArrayManagerTest, CapacitySeenFollowsTheGrowthRuleWhateverRoomIsKept)
{
    // Step 1 makes the list grow on nearly every append; the capacity it shows must still
    // follow the rule exactly, and slots that come into view must be empty.
    PointerArrayManager list;
    ASSERT_EQ(list.setGrowStep(1), 1);
    // The vector has its full size from the start, so the addresses handed to the list stay valid.
    // The list gets no delete callback because the vector owns the items.
    std::vector<Item> items(12000);
    long long expected = 0;
    for (int i = 0; i < 12000; ++i) {
        // Repeats the growth rule for step 1. At capacity 100 the next item gives 101, as 100 is
        // not above the limit; at 101 the next one gives 102 + 100 = 202.
        if (i >= expected) {
            long long grown = i + 1;
            if (expected > 10000)
                grown += 10000;
            else if (expected > 1000)
                grown += 1000;
            else if (expected > 100)
                grown += 100;
            expected = grown;
        }
        items[i].key = i;
        ASSERT_EQ(list.addPointer(&items[i], nullptr), i);
        ASSERT_EQ(list.getCapacity(), expected) << "after " << i + 1 << " items";
    }
    for (int i = 0; i < 12000; i += 997) EXPECT_EQ(static_cast<Item*>(list.getPointer(i))->key, i);

    // In slot mode the slots between the old end and a slot put far beyond it are empty.
    PointerArrayManager slots;
    for (int i = 0; i < 10; ++i) ASSERT_EQ(slots.setPointer(&items[i], i, 0, 1, 0), 1);
    ASSERT_EQ(slots.setPointer(&items[50], 5000, 0, 1, 0), 1);
    EXPECT_EQ(slots.getNumberOfPointers(), 11);
    // The used length is the last occupied index plus one, empty slots included, so 5001 here
    // although only 11 slots hold a pointer.
    EXPECT_EQ(slots.getUsedLength(1), 5001);
    ASSERT_EQ(slots.clear(0, 0), 1);
    // Storing past the capacity after a clear makes the array grow again. A count of 1 proves that
    // none of the earlier pointers came back into view.
    ASSERT_EQ(slots.setPointer(&items[1], slots.getCapacity() + 3, 0, 1, 0), 1);
    EXPECT_EQ(slots.getNumberOfPointers(), 1);
}

TEST_F(PointerArrayManagerTest, SortedInsertAndFind)
{
    PointerArrayManager list(deleteItem);
    // The keys arrive out of order and each is placed by comparison, so the list is sorted after
    // every add. All adds must use the same comparison, or later searches would run over an
    // unsorted list.
    for (int k : {50, 10, 40, 30, 20, 60, 0, 45}) ASSERT_GE(list.addPointer(new Item{k, 0}, byKey), 0);
    EXPECT_EQ(keysOf(list), (std::vector<int>{0, 10, 20, 30, 40, 45, 50, 60}));

    Item key{30, 0};
    EXPECT_EQ(list.findPointer(&key, byKey), 3);
    Item missing{35, 0};
    EXPECT_EQ(list.findPointer(&missing, byKey), PointerArrayManager::NotFound);
    // Where `findPointer` reports a miss, this call gives the place to insert: 35 belongs behind
    // 0, 10, 20 and 30, at index 4. Behind the last item the answer equals the count.
    EXPECT_EQ(list.findSortedPosition(&missing, byKey), 4);
    Item last{99, 0};
    EXPECT_EQ(list.findSortedPosition(&last, byKey), 8);
    Item first{-5, 0};
    EXPECT_EQ(list.findSortedPosition(&first, byKey), 0);
    EXPECT_EQ(list.findSortedPosition(nullptr, byKey), -1);

    // A null item has no key to compare, so a sorted add refuses it. An add without a comparison
    // accepts null.
    EXPECT_EQ(list.addPointer(nullptr, byKey), -1);
}

TEST_F(PointerArrayManagerTest, SortedInsertOfEqualKeyGoesInFrontOfTheItemMet)
{
    PointerArrayManager list(deleteItem);
    list.addPointer(new Item{1, 0}, byKey);
    list.addPointer(new Item{2, 1}, byKey);
    list.addPointer(new Item{3, 0}, byKey);
    Item* dup = new Item{2, 2};
    // Asked before the add, as the new item takes exactly this index and pushes the older item
    // with key 2 on to index 2.
    int met = list.findSortedPosition(dup, byKey);
    EXPECT_EQ(met, 1);
    EXPECT_EQ(list.addPointer(dup, byKey), 1);
    EXPECT_EQ(list.getPointer(1), dup);
    EXPECT_EQ(static_cast<Item*>(list.getPointer(2))->tag, 1);
}

TEST_F(PointerArrayManagerTest, EmptyListSearches)
{
    PointerArrayManager list;
    Item key{1, 0};
    EXPECT_EQ(list.findPointer(&key, byKey), PointerArrayManager::NotFound);
    EXPECT_EQ(list.findSortedPosition(&key, byKey), 0);
    EXPECT_EQ(list.findSortedPosition(nullptr, byKey), -1);
    EXPECT_EQ(list.getPointerIndex(&key), -1);
    EXPECT_EQ(list.getUsedLength(1), 0);
    // On an empty list the two arguments differ: 1 asks for a length and gets 0, while 0 gets -1.
    // The free slot search likewise answers 0 or, with 1, -1 because there is no allocated slot to
    // reuse.
    EXPECT_EQ(list.getUsedLength(0), -1);
    EXPECT_EQ(list.findFreeSlot(0), 0);
    EXPECT_EQ(list.findFreeSlot(1), -1);
}

TEST_F(PointerArrayManagerTest, SetPointerEntersSlotMode)
{
    PointerArrayManager list(deleteItem);
    Item* item = new Item{5, 0};
    // The arguments after the index are: delete the old item, allow growth, and keep list mode.
    // With the last one 0 the array enters slot mode, where the count stays 0 and any index below
    // the capacity can be read.
    EXPECT_EQ(list.setPointer(item, 5, 1, 1, 0), 1);
    EXPECT_EQ(list.getCapacity(), 10);
    EXPECT_EQ(list.isSlotMode(), 1);
    EXPECT_EQ(list.getCount(), 0);
    EXPECT_EQ(list.getPointer(5), item);
    EXPECT_EQ(list.getPointer(3), nullptr);
    EXPECT_EQ(list.getPointer(10), nullptr);

    Item other{7, 0};
    // Appending and inserting depend on a count of items packed at the front, which slot mode does
    // not keep, so both are refused.
    EXPECT_EQ(list.addPointer(&other, nullptr), -1);
    EXPECT_EQ(list.insertPointer(&other, 0), -1);

    EXPECT_EQ(list.getNumberOfPointers(), 1);
    EXPECT_EQ(list.getUsedLength(1), 6);
    EXPECT_EQ(list.getPointerIndex(item), 5);
    // Searching for null finds the first empty slot, here 0, rather than reporting a miss.
    EXPECT_EQ(list.getPointerIndex(nullptr), 0);
    EXPECT_EQ(list.findFreeSlot(1), 0);
}

TEST_F(PointerArrayManagerTest, SetPointerRangeAndModeFlag)
{
    PointerArrayManager list(deleteItem);
    // The switch to slot mode happens even though the call fails.
    EXPECT_EQ(list.setPointer(nullptr, 3, 0, 0, 0), 0);
    EXPECT_EQ(list.isSlotMode(), 1);
    EXPECT_EQ(list.setPointer(nullptr, -1, 0, 1, 0), 0);

    PointerArrayManager kept(deleteItem);
    ASSERT_EQ(kept.addPointer(new Item{1, 0}, nullptr), 0);
    // The last argument of 1 leaves the array in list mode. The slot already exists, so no growth
    // is needed, and the old item goes through the delete callback.
    EXPECT_EQ(kept.setPointer(new Item{2, 0}, 0, 1, 0, 1), 1);
    EXPECT_EQ(kept.isSlotMode(), 0);
    EXPECT_EQ(keysOf(kept), (std::vector<int>{2}));
    EXPECT_EQ(deletedKeys, (std::vector<int>{1}));
}

TEST_F(PointerArrayManagerTest, SetPointerReplacesThroughDestroyFirst)
{
    PointerArrayManager list(deleteItem);
    list.setPointer(new Item{1, 0}, 0, 0, 1, 0);
    list.setPointer(new Item{2, 0}, 0, 1, 0, 0);
    EXPECT_EQ(deletedKeys, (std::vector<int>{1}));

    // Once both callbacks are set, a replacement uses the destroy callback alone; the delete log
    // still has one entry.
    list.setDestroyFunction(destroyItem);
    list.setPointer(new Item{3, 0}, 0, 1, 0, 0);
    EXPECT_EQ(destroyedKeys, (std::vector<int>{2}));
    EXPECT_EQ(deletedKeys.size(), 1u);

    // Without the delete-old flag the old item is only dropped from the slot.
    Item* kept = static_cast<Item*>(list.getPointer(0));
    list.setPointer(nullptr, 0, 0, 0, 0);
    EXPECT_EQ(list.getPointer(0), nullptr);
    delete kept;
}

TEST_F(PointerArrayManagerTest, StoringTheSameItemAgainKeepsIt)
{
    PointerArrayManager list(deleteItem);
    Item* item = new Item{4, 0};
    list.setPointer(item, 2, 1, 1, 0);
    // Delete-old is set, yet the old and the new item are the same. Deleting it would leave the
    // slot with a dangling pointer, so the store has to notice this case.
    EXPECT_EQ(list.setPointer(item, 2, 1, 0, 0), 1);
    EXPECT_TRUE(deletedKeys.empty());
    EXPECT_EQ(list.getPointer(2), item);
}

TEST_F(PointerArrayManagerTest, PutPointerStoresWithoutDeletingOrCounting)
{
    PointerArrayManager list(deleteItem);
    Item a{1, 0};
    // Nothing is allocated yet and `putPointer` never grows the array, so index 0 fails. After
    // `growArray(3)` the capacity is 10, which makes 9 the last valid index.
    EXPECT_EQ(list.putPointer(&a, 0), 0);
    list.growArray(3);
    EXPECT_EQ(list.putPointer(&a, 2), 1);
    EXPECT_EQ(list.getCount(), 0);
    EXPECT_EQ(list.getSetting(PointerArrayManager::SettingUnchanged), 0);
    // Also takes the stack item out again before the list, which has a delete callback, is
    // destroyed.
    EXPECT_EQ(list.putPointer(nullptr, 2), 1);
    EXPECT_EQ(list.putPointer(&a, 10), 0);
    EXPECT_TRUE(deletedKeys.empty());
}

TEST_F(PointerArrayManagerTest, UnchangedMarkClearsOnStoreOrSettingChange)
{
    PointerArrayManager list;
    EXPECT_EQ(list.getSetting(6), 1);
    // The second argument is an amount to add, not a new value. Adding 0 changes nothing and keeps
    // the mark, while 5 turns 1000000 into 1000005 and clears it.
    list.changeSetting(PointerArrayManager::SettingMaximum, 0, 1);
    EXPECT_EQ(list.getSetting(6), 1);
    list.changeSetting(PointerArrayManager::SettingMaximum, 5, 0);  // without bit 1: nothing
    EXPECT_EQ(list.getSetting(0), 1000000);
    EXPECT_EQ(list.getSetting(6), 1);
    EXPECT_EQ(list.changeSetting(PointerArrayManager::SettingMaximum, 5, 1), 0);
    EXPECT_EQ(list.getSetting(0), 1000005);
    EXPECT_EQ(list.getSetting(6), 0);

    PointerArrayManager other;
    Item a{1, 0};
    other.addPointer(&a, nullptr);
    EXPECT_EQ(other.getSetting(6), 0);
    EXPECT_EQ(other.setUnchanged(-7), 0) << "answers the mark it had";
    EXPECT_EQ(other.getSetting(6), 1) << "any non-zero flag sets it to 1";
    EXPECT_EQ(other.setUnchanged(0), 1);
    EXPECT_EQ(other.getSetting(6), 0);
    other.clear(0, 0);
}

TEST_F(PointerArrayManagerTest, ChangeSettingCannotBreakTheSlotArray)
{
    PointerArrayManager list;
    list.growArray(5);
    // Capacity describes the allocated array, so it cannot be changed from here. The count may
    // change only within the capacity of 10: 11 is ignored, 2 is accepted. A step change of -10
    // would leave 0 and is ignored too.
    list.changeSetting(PointerArrayManager::SettingCapacity, 100, 1);
    EXPECT_EQ(list.getCapacity(), 10);
    list.changeSetting(PointerArrayManager::SettingCount, 11, 1);
    EXPECT_EQ(list.getCount(), 0);
    list.changeSetting(PointerArrayManager::SettingCount, 2, 1);
    EXPECT_EQ(list.getCount(), 2);
    list.changeSetting(PointerArrayManager::SettingGrowStep, -10, 1);
    EXPECT_EQ(list.getSetting(1), 10);
    list.changeSetting(99, 1, 1);
    EXPECT_EQ(list.getPointer(1), nullptr);
    list.clear(0, 0);
}

TEST_F(PointerArrayManagerTest, ClearWithReleasePrefersDestroyAndReportsRefusals)
{
    {
        PointerArrayManager list(deleteItem);
        list.setDestroyFunction(destroyItem);
        list.addPointer(new Item{1, 0}, nullptr);
        list.addPointer(new Item{2, 0}, nullptr);
        // A first argument of 1 releases the slot array as well, so the capacity drops to 0. Items
        // go in index order, through the destroy callback when there is one.
        EXPECT_EQ(list.clear(1, 0), 1);
        EXPECT_EQ(destroyedKeys, (std::vector<int>{1, 2}));
        EXPECT_TRUE(deletedKeys.empty());
        EXPECT_EQ(list.getCapacity(), 0);
        EXPECT_EQ(list.getCount(), 0);
        EXPECT_EQ(list.getSetting(4), -1);
    }
    {
        PointerArrayManager list(deleteItem);
        Item* refused = new Item{7, 0};
        refuseKey = 7;
        list.setPointer(refused, 3, 0, 1, 0);
        list.setPointer(new Item{8, 0}, 4, 0, 1, 0);
        // The answer 0 reports the refusal, but the release still goes on to the next item and the
        // list forgets the refused one. Only the test still has its address, hence the delete
        // below.
        EXPECT_EQ(list.clear(1, 0), 0);
        // Dropped from the list all the same; the list is back in list mode.
        EXPECT_EQ(list.getCapacity(), 0);
        EXPECT_EQ(list.isSlotMode(), 0);
        EXPECT_EQ(deletedKeys, (std::vector<int>{8}));
        delete refused;
    }
}

TEST_F(PointerArrayManagerTest, ClearWithoutReleaseWithoutDeleteFunctionEmptiesSlots)
{
    PointerArrayManager list;
    Item a{1, 0}, b{2, 0};
    list.addPointer(&a, nullptr);
    list.addPointer(&b, nullptr);
    EXPECT_EQ(list.clear(0, 0), 1);
    EXPECT_EQ(list.getCount(), 0);
    // Without release the slot array stays allocated. With no delete callback the stack items are
    // merely dropped from their slots.
    EXPECT_EQ(list.getCapacity(), 10);
    EXPECT_EQ(list.getPointerIndex(&a), -1);
    EXPECT_EQ(list.addPointer(&b, nullptr), 0);
    list.clear(0, 0);
}

TEST_F(PointerArrayManagerTest, ClearWithoutReleaseKeepsRefusedItemsAtTheFront)
{
    PointerArrayManager list(deleteItem);
    for (int k : {1, 2, 3, 4}) list.addPointer(new Item{k, 0}, nullptr);
    refuseKey = 3;
    // Item 3 is refused and moves from index 2 to index 0, leaving a packed list of one. Unlike a
    // clear with release, this one answers 1 despite the refusal.
    EXPECT_EQ(list.clear(0, 1), 1);
    EXPECT_EQ(list.getCount(), 1);
    EXPECT_EQ(keysOf(list), (std::vector<int>{3}));
    EXPECT_EQ(deletedKeys, (std::vector<int>{1, 2, 4}));
    // Lets the list's destructor delete item 3, which would otherwise leak.
    refuseKey = -1;
}

TEST_F(PointerArrayManagerTest, ClearWithoutReleaseNeverUsesDestroy)
{
    PointerArrayManager list(deleteItem);
    list.setDestroyFunction(destroyItem);
    list.addPointer(new Item{1, 0}, nullptr);
    // The reverse of a clear with release: the delete callback is used even though a destroy
    // callback is set.
    list.clear(0, 0);
    EXPECT_EQ(deletedKeys, (std::vector<int>{1}));
    EXPECT_TRUE(destroyedKeys.empty());
}

TEST_F(PointerArrayManagerTest, DestructorReleasesEveryItem)
{
    {
        PointerArrayManager list(deleteItem);
        list.setPointer(new Item{1, 0}, 0, 0, 1, 0);
        list.setPointer(new Item{2, 0}, 17, 0, 1, 0);
    }
    // Checked outside the inner scope, after the destructor has run. Slot 17 shows that it covers
    // the gaps between slots and not just a leading run.
    EXPECT_EQ(deletedKeys, (std::vector<int>{1, 2}));
}

TEST_F(PointerArrayManagerTest, CompactMovesItemsToTheFront)
{
    PointerArrayManager list(deleteItem);
    list.setPointer(new Item{1, 0}, 2, 0, 1, 0);
    list.setPointer(new Item{2, 0}, 5, 0, 1, 0);
    list.setPointer(new Item{3, 0}, 8, 0, 1, 0);
    // With 0 the items from slots 2, 5 and 8 move to 0, 1 and 2 in order, but slot mode stays.
    // With 1 the array also returns to list mode with a count of 3, so appending works again.
    EXPECT_EQ(list.compact(0), 1);
    EXPECT_EQ(list.isSlotMode(), 1);
    EXPECT_EQ(list.getUsedLength(1), 3);
    EXPECT_EQ(list.compact(1), 1);
    EXPECT_EQ(list.isSlotMode(), 0);
    EXPECT_EQ(list.getCount(), 3);
    EXPECT_EQ(keysOf(list), (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(list.addPointer(new Item{4, 0}, nullptr), 3);
}

TEST_F(PointerArrayManagerTest, FreeSlotSearch)
{
    PointerArrayManager list;
    Item a{1, 0};
    list.addPointer(&a, nullptr);
    // A null appended in list mode takes an index and is counted, but `getNumberOfPointers` skips
    // it and the free slot search finds it.
    list.addPointer(nullptr, nullptr);
    list.addPointer(&a, nullptr);
    EXPECT_EQ(list.findFreeSlot(0), 1);
    EXPECT_EQ(list.findFreeSlot(1), 1);
    EXPECT_EQ(list.getNumberOfPointers(), 2);
    list.clear(0, 0);
}

// A handle table's search for a free slot starts behind the slots known to be full; every
// way of emptying or moving a slot must still leave the lowest free one to be found.
TEST_F(PointerArrayManagerTest, FreeSlotInSlotModeIsAlwaysTheLowest)
{
    Item a{1, 0};
    PointerArrayManager table;
    auto fill = [&](int n) {
        for (int i = 0; i < n; ++i) {
            int slot = table.findFreeSlot(1);
            // A search answer of -1 means that the table is full. Storing at the capacity then
            // forces one grow step of 10, so 50 stores end at a capacity of exactly 50.
            table.setPointer(&a, slot < 0 ? table.getCapacity() : slot, 0, 1, 0);
        }
    };
    fill(50);
    EXPECT_EQ(table.getNumberOfPointers(), 50);
    EXPECT_EQ(table.getCapacity(), 50);
    EXPECT_EQ(table.findFreeSlot(1), -1);

    table.setPointer(nullptr, 30, 0, 0, 0);
    EXPECT_EQ(table.findFreeSlot(1), 30);
    // Slot 10 lies below the free slot 30, so the place where the search starts has to move back.
    // After 10 is filled again, 30 must still be found.
    table.putPointer(nullptr, 10);
    EXPECT_EQ(table.findFreeSlot(1), 10);
    table.setPointer(&a, 10, 0, 0, 0);
    EXPECT_EQ(table.findFreeSlot(1), 30);
    table.setPointer(&a, 30, 0, 0, 0);
    EXPECT_EQ(table.findFreeSlot(1), -1);

    // Moving the items to the front empties the slots at the end, which stay beyond the count
    // once slot mode is left; entering it again finds them.
    table.putPointer(nullptr, 0);
    table.putPointer(nullptr, 1);
    EXPECT_EQ(table.compact(0), 1);
    // Slots 0 and 1 were emptied, so 48 items move to the front and the first free slot is 48, two
    // below the capacity.
    EXPECT_EQ(table.findFreeSlot(1), table.getCapacity() - 2);
    // The amounts are added to the setting: 1 becomes 0 for list mode, then 1 again for slot mode.
    table.changeSetting(PointerArrayManager::SettingSlotMode, -1, 1);
    table.changeSetting(PointerArrayManager::SettingSlotMode, 1, 1);
    EXPECT_EQ(table.findFreeSlot(1), table.getCapacity() - 2);

    // Emptied without callbacks: the search starts at the front again.
    table.clear(0, 0);
    table.setPointer(&a, 3, 0, 1, 0);
    EXPECT_EQ(table.findFreeSlot(1), 0);
    table.clear(0, 0);
}

TEST_F(PointerArrayManagerTest, UserValues)
{
    PointerArrayManager list;
    EXPECT_EQ(list.getUserValue(0), -1);
    // Setting a value makes room for its index. Values in between read 0, whereas an index without
    // storage reads -1, as all do again after a clear.
    EXPECT_EQ(list.setUserValue(3, 8), 1);
    EXPECT_EQ(list.getUserValue(3), 8);
    EXPECT_EQ(list.getUserValue(1), 0);
    EXPECT_EQ(list.setUserValue(-1, 8), 0);
    list.clear(0, 0);
    EXPECT_EQ(list.getUserValue(3), -1);
}

TEST_F(PointerArrayManagerTest, CopyFromMakesDeepCopies)
{
    PointerArrayManager source(deleteItem);
    source.setCopyFunction(copyItem);
    for (int k : {1, 2, 3}) source.addPointer(new Item{k, 0}, nullptr);

    PointerArrayManager copy;
    copy.addPointer(new Item{9, 0}, nullptr);
    // Set before the copy because `copyFrom` first releases what the target holds; item 9 would
    // otherwise be dropped without being deleted.
    copy.setDeleteFunction(deleteItem);
    EXPECT_EQ(copy.copyFrom(source, 1000), 1);
    EXPECT_EQ(deletedKeys, (std::vector<int>{9}));
    EXPECT_EQ(keysOf(copy), (std::vector<int>{1, 2, 3}));
    // Different addresses with equal keys show that the items went through the copy callback.
    // Shared pointers would be deleted by both lists.
    EXPECT_EQ(copy.getCapacity(), source.getCapacity());
    EXPECT_NE(copy.getPointer(0), source.getPointer(0));
    // The copy carries the callbacks: it owns and releases its own items.
    copy.clear(1, 0);
    EXPECT_EQ(deletedKeys, (std::vector<int>{9, 1, 2, 3}));
    EXPECT_EQ(keysOf(source), (std::vector<int>{1, 2, 3}));
}

TEST_F(PointerArrayManagerTest, CopyFromWithLimitBelowCountKeepsOnlyWhatFits)
{
    PointerArrayManager source(deleteItem);
    source.setCopyFunction(copyItem);
    // Step 1 gives a capacity of exactly 12 for 12 items. The limit of 5 bounds the copied
    // capacity, so the count has to shrink to 5 with it.
    source.setGrowStep(1);
    for (int k = 0; k < 12; ++k) source.addPointer(new Item{k, 0}, nullptr);
    PointerArrayManager copy;
    EXPECT_EQ(copy.copyFrom(source, 5), 1);
    EXPECT_EQ(copy.getCapacity(), 5);
    EXPECT_EQ(copy.getCount(), 5);
    EXPECT_EQ(keysOf(copy), (std::vector<int>{0, 1, 2, 3, 4}));
    EXPECT_EQ(copy.getPointer(7), nullptr);
}

TEST_F(PointerArrayManagerTest, CopyFromKeepsSlotMode)
{
    PointerArrayManager source(deleteItem);
    source.setCopyFunction(copyItem);
    source.setPointer(new Item{5, 0}, 4, 0, 1, 0);
    PointerArrayManager copy;
    EXPECT_EQ(copy.copyFrom(source, 100), 1);
    EXPECT_EQ(copy.isSlotMode(), 1);
    EXPECT_EQ(keysOf(copy), keysOf(source));
    // Copying a list onto itself must leave it alone, since releasing the target first would
    // destroy the source.
    EXPECT_EQ(copy.copyFrom(copy, 100), 1);
    EXPECT_EQ(keysOf(copy), keysOf(source));
}

// The engine's handle table: slot mode, and deleting one object may free others.
namespace {

// The callbacks get only the item, so they reach the list through this pointer. It must be set
// before any item with a tag of 0 or more is released.
PointerArrayManager* table = nullptr;
// Holds every handle item not yet deleted, which exposes both double deletes and leaks.
std::set<Item*> live;

int deleteHandleObject(void* p)
{
    Item* item = static_cast<Item*>(p);
    EXPECT_EQ(live.count(item), 1u) << "deleted twice";
    live.erase(item);
    // Read before the delete, since the nested call below needs the slot after the item is gone.
    int freeAlso = item->tag;
    delete item;
    // An object that owns another handle frees it from inside the callback, as a result
    // frees its run's private configuration.
    if (freeAlso >= 0) table->setPointer(nullptr, freeAlso, 1, 0, 0);
    return 1;
}

int deleteAndAllocate(void* p)
{
    Item* item = static_cast<Item*>(p);
    live.erase(item);
    int grow = item->tag;
    delete item;
    // A callback that stores far away makes the table grow while the outer call runs.
    if (grow >= 0) {
        // The new item has tag -1, so releasing it allocates nothing further and the chain ends.
        Item* fresh = new Item{grow, -1};
        live.insert(fresh);
        // Growth can move the slot array, so the call that invoked this callback must not go on
        // using a slot address it took before.
        table->setPointer(fresh, grow, 1, 1, 0);
    }
    return 1;
}

Item* liveItem(int key, int tag)
{
    Item* item = new Item{key, tag};
    live.insert(item);
    return item;
}

}  // namespace

TEST_F(PointerArrayManagerTest, DeleteCallbackMayFreeOtherSlots)
{
    live.clear();
    PointerArrayManager handles(deleteHandleObject);
    table = &handles;
    handles.setPointer(liveItem(0, 2), 0, 1, 1, 0);  // frees handle 2 when freed
    handles.setPointer(liveItem(1, -1), 1, 1, 1, 0);
    handles.setPointer(liveItem(2, 1), 2, 1, 1, 0);  // frees handle 1 when freed

    // Freeing handle 0 frees 2, which frees 1.
    EXPECT_EQ(handles.setPointer(nullptr, 0, 1, 0, 0), 1);
    EXPECT_TRUE(live.empty());
    EXPECT_EQ(handles.getNumberOfPointers(), 0);
    EXPECT_EQ(handles.findFreeSlot(1), 0);

    // Chains during a release of the whole table.
    handles.setPointer(liveItem(0, 1), 0, 1, 1, 0);
    handles.setPointer(liveItem(1, 0), 1, 1, 1, 0);  // frees 0, which is already gone
    handles.setPointer(liveItem(2, -1), 2, 1, 1, 0);
    // Releasing slot 0 deletes item 1 from within, and that callback turns back to slot 0. The
    // slot has to be empty before its callback runs, or item 0 would be deleted twice.
    EXPECT_EQ(handles.clear(1, 0), 1);
    EXPECT_TRUE(live.empty());
    table = nullptr;
}

TEST_F(PointerArrayManagerTest, DeleteCallbackMayGrowTheTable)
{
    live.clear();
    PointerArrayManager handles(deleteAndAllocate);
    table = &handles;
    handles.setPointer(liveItem(0, 5000), 0, 1, 1, 0);
    handles.setPointer(liveItem(1, -1), 1, 1, 1, 0);
    // The callback stores at index 5000 while slot 0 is being emptied. Afterwards slot 0's call
    // must have finished on the grown array, with slot 1 carried over intact.
    EXPECT_EQ(handles.setPointer(nullptr, 0, 1, 0, 0), 1);
    EXPECT_GE(handles.getCapacity(), 5001);
    EXPECT_EQ(static_cast<Item*>(handles.getPointer(5000))->key, 5000);
    EXPECT_EQ(static_cast<Item*>(handles.getPointer(1))->key, 1);

    handles.setPointer(liveItem(2, 20000), 2, 1, 1, 0);
    // Slot 2's callback adds an item at 20000 during the release. The release has to reach that
    // one too, or `live` would not end up empty.
    EXPECT_EQ(handles.clear(1, 0), 1);
    EXPECT_TRUE(live.empty());
    EXPECT_EQ(handles.getCapacity(), 0);
    table = nullptr;
}
