// Record lists, stacks, method lists and the synchroniser.
#include "components/base/vovadeviru_lists.h"

#include "platform/classes/streams.h"

#include <gtest/gtest.h>

#include <unistd.h>
#include <atomic>
#include <chrono>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>

namespace {
// Three 4-byte members leave no padding, 12 bytes in all, so whole records can be compared with
// memcmp.
struct Rec {
    int32_t a;
    int32_t b;
    char tag[4];
};

// Builds a record whose fields all follow from a: rec(7) gives 7, 70 and the tag "r7". a must not
// be negative, or the tag character falls outside the digits.
Rec rec(int a) { return Rec{a, a * 10, {'r', char('0' + a % 10), 0, 0}}; }

// i must be below Count: Get also accepts Count itself, and reading there would run past the last
// record.
int aOf(TRecordList& l, int i) { return static_cast<Rec*>(l.Get(i))->a; }
}  // namespace

TEST(RecordList, GrowthSteps)
{
    TRecordList l(int32_t(sizeof(Rec)));
    EXPECT_EQ(l.Capacity(), 0);
    for (int i = 0; i < 32; ++i) {
        Rec r = rec(i);
        // r ends with each pass of the loop, so the list has to copy the record and not keep its
        // address.
        EXPECT_EQ(l.Add(&r), i);
    }
    EXPECT_EQ(l.Capacity(), 32);
    Rec r = rec(32);
    l.Add(&r);
    // The 33rd record takes the capacity from 32 to 64; the reads after it check that old and new
    // records survived the growth.
    EXPECT_EQ(l.Capacity(), 64);
    EXPECT_EQ(aOf(l, 17), 17);
    EXPECT_EQ(aOf(l, 32), 32);

    TRecordList m(8);
    m.SetCount(100);
    // SetCount takes exactly the room asked for, with no rounding up to a growth step.
    EXPECT_EQ(m.Capacity(), 100);
    EXPECT_EQ(m.Count(), 100);
}

TEST(RecordList, AddNullGivesZeroRecord)
{
    TRecordList l(int32_t(sizeof(Rec)));
    Rec r = rec(7);
    l.Add(&r);
    l.Add(nullptr);
    Rec zero{};
    EXPECT_EQ(std::memcmp(l.Get(1), &zero, sizeof zero), 0);
    EXPECT_EQ(std::memcmp(l.Get(0), &r, sizeof r), 0);
}

TEST(RecordList, IndexRules)
{
    TRecordList l(int32_t(sizeof(Rec)));
    for (int i = 0; i < 4; ++i) {
        Rec r = rec(i);
        l.Add(&r);
    }
    // Get(Count) is the end address; beyond it, and negative indices, are errors.
    EXPECT_EQ(static_cast<char*>(l.Get(4)), static_cast<char*>(l.Get(0)) + 4 * sizeof(Rec));
    try {
        l.Get(5);
        FAIL();
    } catch (const EListError& e) {
        // The message carries the refused index, so callers can see which access went wrong.
        EXPECT_EQ(e.Message, "List index out of bounds (5)");
    }
    EXPECT_THROW(l.Get(-1), EListError);
    EXPECT_THROW(l.Delete(4), EListError);
    EXPECT_THROW(l.Delete(-1), EListError);
    EXPECT_EQ(l.Count(), 4);

    l.Delete(3);  // the last: nothing moves
    EXPECT_EQ(l.Count(), 3);
    // The records behind the gap move down one place: those made from 1 and 2 are now at 0 and 1.
    // The value 20 shows that the whole record moved.
    l.Delete(0);
    EXPECT_EQ(aOf(l, 0), 1);
    EXPECT_EQ(aOf(l, 1), 2);
    EXPECT_EQ(static_cast<Rec*>(l.Get(1))->b, 20);

    EXPECT_THROW(l.SetCapacity(1), EListError);  // below Count
    EXPECT_THROW(l.SetCount(-1), EListError);
    l.Clear();
    EXPECT_EQ(l.Count(), 0);
    // Clear gives the storage back too, not just the count.
    EXPECT_EQ(l.Capacity(), 0);
}

TEST(RecordList, StreamRoundTrip)
{
    TMemoryStream s;
    {
        TRecordList empty(int32_t(sizeof(Rec)));
        empty.SaveToStream(&s);
    }
    // An empty list is stored as its 4-byte count alone.
    EXPECT_EQ(s.Size(), 4);
    s.SetPosition(0);
    TRecordList back(int32_t(sizeof(Rec)));
    back.LoadFromStream(&s);
    EXPECT_EQ(back.Count(), 0);
    EXPECT_EQ(back.Capacity(), 0);

    TRecordList l(int32_t(sizeof(Rec)));
    for (int i = 0; i < 3; ++i) {
        Rec r = rec(i + 1);
        l.Add(&r);
    }
    TMemoryStream t;
    l.SaveToStream(&t);
    // A 4-byte count and three 12-byte records make 40 bytes; the count is stored low byte first.
    ASSERT_EQ(t.Size(), int64_t(4 + 3 * sizeof(Rec)));
    const auto& bytes = t.Bytes();
    EXPECT_EQ(bytes[0], 3);
    EXPECT_EQ(bytes[1], 0);
    t.SetPosition(0);
    TRecordList r2(int32_t(sizeof(Rec)));
    r2.LoadFromStream(&t);
    EXPECT_EQ(r2.Count(), 3);
    // Loading reserves just the 3 records read, where adding could have reserved more.
    EXPECT_EQ(r2.Capacity(), 3);
    EXPECT_EQ(std::memcmp(r2.Data(), l.Data(), 3 * sizeof(Rec)), 0);
}

TEST(RecordList, DamagedStreams)
{
    // A count larger than the data: Count as read, the missing records zero.
    TMemoryStream s;
    // Promises two records, of which only one follows.
    unsigned char head[4] = {2, 0, 0, 0};
    s.Write(head, 4);
    Rec r = rec(5);
    s.Write(&r, sizeof r);
    s.SetPosition(0);
    TRecordList l(int32_t(sizeof(Rec)));
    l.LoadFromStream(&s);
    EXPECT_EQ(l.Count(), 2);
    EXPECT_EQ(aOf(l, 0), 5);
    EXPECT_EQ(aOf(l, 1), 0);

    // A negative or missing count is refused and the list kept.
    TMemoryStream neg;
    // All four bytes together read as -1; the first two alone are a count cut short.
    unsigned char bad[4] = {0xFF, 0xFF, 0xFF, 0xFF};
    neg.Write(bad, 4);
    neg.SetPosition(0);
    EXPECT_THROW(l.LoadFromStream(&neg), EReadError);
    TMemoryStream shortHead;
    shortHead.Write(bad, 2);
    shortHead.SetPosition(0);
    EXPECT_THROW(l.LoadFromStream(&shortHead), EReadError);
    // The count must be checked before the old records are dropped, or a refused stream would cost
    // the caller the list.
    EXPECT_EQ(l.Count(), 2);
    EXPECT_EQ(aOf(l, 0), 5);
}

// ---- stacks --------------------------------------------------------------------------------

TEST(IntStack, PushPop)
{
    TIntStack s;
    EXPECT_TRUE(s.IsEmpty());
    s.Push(-7);
    s.Push(2147483647);
    EXPECT_EQ(s.Pop(), 2147483647);
    EXPECT_EQ(s.Pop(), -7);
    try {
        s.Pop();
        FAIL();
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message, "Stack is empty");
    }
}

namespace {
// Number of 1024-value blocks needed for Count, rounded up: 1024 gives 1 and 1025 gives 2. It is
// worked out from Count and does not look at the storage itself.
int blocksOf(const TVariantStack& s) { return (s.Count() + 1023) / 1024; }
}  // namespace

TEST(VariantStack, BlocksComeAndGo)
{
    TVariantStack s;
    // One value more than a block holds, so index 1024 is the first slot of the second block.
    for (int i = 0; i < 1025; ++i) s.PushInt(i);
    EXPECT_EQ(s.Count(), 1025);
    Variant* first = s.Items(0);
    Variant* top = s.Items(1024);
    ASSERT_NE(top, nullptr);
    EXPECT_EQ(top->AsInteger(), 1024);
    EXPECT_EQ(s.Pop().AsInteger(), 1024);  // frees the second block
    EXPECT_EQ(s.Count(), 1024);
    EXPECT_EQ(s.Items(0), first);  // values never move
    s.Push(Variant(std::string("text")));
    EXPECT_EQ(s.Items(1024)->AsString(), "text");
    // Items answers null for an index outside the stack, where Pop throws on an empty one.
    EXPECT_EQ(s.Items(s.Count()), nullptr);
    EXPECT_EQ(s.Items(-1), nullptr);
}

TEST(VariantStack, PopOnEmpty)
{
    TVariantStack s;
    try {
        s.Pop();
        FAIL();
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message, "Stack is empty");
    }
    EXPECT_EQ(s.Count(), 0);
    EXPECT_THROW(s.PopLast(nullptr), Exception);
    s.PushInt(1);
    // A null target drops the value; the stack still shrinks by one.
    s.PopLast(nullptr);
    EXPECT_TRUE(s.IsEmpty());
}

TEST(VariantStack, CollapseAndExpand)
{
    {
        TVariantStack s;
        for (int i = 0; i < 2048; ++i) s.PushInt(i);
        // Removes exactly two full blocks, so the next push has to start from none.
        s.Collapse(2048);
        EXPECT_EQ(s.Count(), 0);
        EXPECT_THROW(s.Collapse(1), Exception);
        s.PushInt(9);  // a fresh block
        EXPECT_EQ(s.Items(0)->AsInteger(), 9);
    }
    {
        TVariantStack s;
        // Strings show whether dropped slots are really cleared. 1030 values fill one block and 6
        // slots of the second.
        for (int i = 0; i < 1030; ++i) s.Push(Variant(std::string(10, char('a' + i % 26))));
        s.Collapse(3);
        EXPECT_EQ(s.Count(), 1027);
        // 1026 % 26 is 12, so the new top is ten times 'm'.
        EXPECT_EQ(s.Items(1026)->AsString(), std::string(10, char('a' + 1026 % 26)));
        // The cleared slots come back empty when the stack grows over them again.
        s.Expand(3);
        EXPECT_EQ(s.Count(), 1030);
        EXPECT_TRUE(s.Items(1029)->IsEmpty());
        // One more than the stack holds: the call is refused as a whole and Count stays at 1030.
        EXPECT_THROW(s.Collapse(1031), Exception);
        EXPECT_EQ(s.Count(), 1030);
        // Over a block boundary.
        s.Collapse(1029);
        EXPECT_EQ(s.Count(), 1);
        EXPECT_EQ(blocksOf(s), 1);
    }
    {
        // New blocks of Expand hold the integer 3 in every slot.
        TVariantStack s;
        s.PushInt(1);
        s.Expand(1500);
        EXPECT_EQ(s.Count(), 1501);
        // Slot 1023 still belongs to the first block, made by PushInt, so it is empty; slot 1024
        // is the first in a block made by Expand.
        EXPECT_TRUE(s.Items(1023)->IsEmpty());
        EXPECT_EQ(s.Items(1024)->VarType(), varInteger);
        EXPECT_EQ(s.Items(1500)->AsInteger(), 3);
        EXPECT_EQ(s.Pop().AsInteger(), 3);
    }
}

TEST(VariantStack, FillWithItems)
{
    TVariantStack s;
    for (int i = 0; i < 1030; ++i) s.PushInt(i);
    Variant* got[4] = {};
    // The four items 1022 to 1025 lie on both sides of the block boundary at 1024, so the pointers
    // cannot come from one contiguous run.
    s.FillWithItems(got, 1022, 4);
    for (int k = 0; k < 4; ++k) EXPECT_EQ(got[k]->AsInteger(), 1022 + k);
    // 1028 + 4 is 1032, past the 1030 values held, although the first two exist.
    EXPECT_THROW(s.FillWithItems(got, 1028, 4), EListError);
    EXPECT_THROW(s.FillWithItems(got, -1, 1), EListError);
}

// ---- method lists --------------------------------------------------------------------------

namespace {
struct Target : TObject {
    int hits = 0;
    void m(TObject*) { ++hits; }
    void n(TObject*) {}
};
}  // namespace

TEST(MethodList, AddGetRemove)
{
    Target t1, t2;
    TMethodList l;
    // a and b share the code but not the object, a and c the object but not the code; an entry
    // matches only when both agree.
    TNotifyEvent a(&t1, &Target::m), b(&t2, &Target::m), c(&t1, &Target::n);
    EXPECT_EQ(l.Add(a), 0);
    EXPECT_EQ(l.Add(c), 1);
    EXPECT_EQ(l.Count(), 2);
    // An entry taken from the list must turn back into an event that can be called and reaches its
    // own object.
    TNotifyEvent back(l.Get(0));
    back(nullptr);
    EXPECT_EQ(t1.hits, 1);

    l.Remove(b);  // same code, other object: nothing
    EXPECT_EQ(l.Count(), 2);
    l.Remove(a);
    EXPECT_EQ(l.Count(), 1);
    // The entries behind a removed one move down, so c is now at index 0.
    EXPECT_TRUE(l.Get(0) == c);
    EXPECT_THROW(l.Get(1), EListError);
    l.Clear();
    EXPECT_EQ(l.Count(), 0);
}

// ---- the synchroniser ----------------------------------------------------------------------

namespace {

// Whether a thread of this process sleeps now (in a wait for a lock, for one).
bool threadSleeps(pid_t Tid)
{
    // If the thread has already ended, the file cannot be opened, the line stays empty and the
    // answer is false.
    std::ifstream stat("/proc/self/task/" + std::to_string(Tid) + "/stat");
    std::string line;
    std::getline(stat, line);
    // Searches from the end because the name may itself contain a bracket or spaces. In "12 (a) b)
    // S 1" the last bracket is the right one, and the state stands two characters after it.
    const size_t name = line.rfind(')');  // the state follows the program's name
    return name != std::string::npos && name + 2 < line.size() && line[name + 2] == 'S';
}

}  // namespace

TEST(Synchronizer, ReentrantAndExclusive)
{
    TMultiReadExclusiveWriteSynchronizer sync;
    sync.BeginWrite();
    // Taken twice by the same thread, so it needs two EndWrite calls before anyone else gets in.
    sync.BeginWrite();
    sync.BeginRead();  // read inside write

    std::atomic<bool> entered{false};
    std::atomic<pid_t> reader{0};
    std::thread other([&] {
        // Stored before the lock is asked for; otherwise the main thread would not know which
        // thread to watch while it is blocked.
        reader = ::gettid();
        sync.BeginRead();
        entered = true;
        sync.EndRead();
    });
    // A reader waits for the writer: it sleeps in the kernel, not entered.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // Waits until the reader is asleep, so that "not entered" means blocked and not merely not
    // started. It also ends if the reader gets in or after 10 seconds, so a failure cannot hang
    // the test.
    while (!(reader != 0 && threadSleeps(reader)) && !entered && std::chrono::steady_clock::now() < until)
        std::this_thread::yield();
    // Must not be an ASSERT: returning here would destroy a thread that is still joinable, which
    // ends the whole process.
    EXPECT_TRUE(reader != 0 && threadSleeps(reader));
    EXPECT_FALSE(entered.load());
    sync.EndRead();
    sync.EndWrite();
    EXPECT_FALSE(entered.load());  // still held once
    sync.EndWrite();
    // Joining comes before the last check, since the reader may still be on its way in when
    // EndWrite returns.
    other.join();
    EXPECT_TRUE(entered.load());
}
