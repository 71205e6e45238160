// Sorted pointer lists, keyed lists, nearest-match search, free notifications of keys and the
// linked component.
#include "components/base/vovadeviru_lists.h"
#include "components/base/zcclasses.h"
#include "components/base/zchook.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Items that carry an integer; a list that orders them by it, so that distinct items can
// compare equal.
struct Num {
    int v;
    int id;
};

class NumList : public TCustomSortedList {
public:
    int Compare(void* a, void* b) override { return cmp(static_cast<Num*>(a)->v, static_cast<Num*>(b)->v); }
    int CompareWithKey(void* item, void* key) override
    {
        return cmp(static_cast<Num*>(item)->v, *static_cast<int*>(key));
    }
    int deletes = 0;
    void Delete(int Index) override
    {
        ++deletes;
        TCustomSortedList::Delete(Index);
    }

private:
    static int cmp(int a, int b) { return a < b ? -1 : a > b ? 1 : 0; }
};

std::vector<int> ids(TCustomSortedList& l)
{
    std::vector<int> r;
    for (int i = 0; i < l.Count(); ++i) r.push_back(static_cast<Num*>(l.Get(i))->id);
    return r;
}

std::vector<int> values(TCustomSortedList& l)
{
    std::vector<int> r;
    for (int i = 0; i < l.Count(); ++i) r.push_back(static_cast<Num*>(l.Get(i))->v);
    return r;
}

}  // namespace

TEST(SortedList, StartsSortedIgnoringDuplicates)
{
    TCustomSortedList l;
    EXPECT_TRUE(l.Sorted());
    EXPECT_EQ(l.Duplicates(), dupIgnore);
    EXPECT_EQ(l.Count(), 0);
}

TEST(SortedList, DuplicateRules)
{
    Num a{5, 1}, b{5, 2}, c{5, 3}, lo{1, 4}, hi{9, 5};
    {
        // Accept: each equal item goes before the earlier ones; Find gives the first of the run.
        NumList l;
        l.SetDuplicates(dupAccept);
        l.Add(&hi);
        l.Add(&lo);
        EXPECT_EQ(l.Add(&a), 1);
        EXPECT_EQ(l.Add(&b), 1);
        EXPECT_EQ(l.Add(&c), 1);
        EXPECT_EQ(ids(l), (std::vector<int>{4, 3, 2, 1, 5}));
        int i = -1;
        EXPECT_TRUE(l.Find(&a, i));
        EXPECT_EQ(i, 1);
        int key = 5;
        EXPECT_EQ(l.IndexOfKey(&key), 1);
    }
    {
        // Ignore: the existing index comes back and nothing is added.
        NumList l;
        l.Add(&lo);
        l.Add(&a);
        l.Add(&hi);
        EXPECT_EQ(l.Add(&b), 1);
        EXPECT_EQ(l.Count(), 3);
        EXPECT_EQ(l.Get(1), &a);
    }
    {
        // Error: refused, list unchanged.
        NumList l;
        l.SetDuplicates(dupError);
        l.Add(&a);
        try {
            l.Add(&b);
            FAIL() << "no exception";
        } catch (const Exception& e) {
            EXPECT_EQ(e.Message, "Can't insert duplicate item");
        }
        EXPECT_EQ(l.Count(), 1);
    }
}

TEST(SortedList, InsertOnSortedListPlacesByOrder)
{
    Num n[6] = {{10, 0}, {20, 1}, {30, 2}, {40, 3}, {50, 4}, {25, 5}};
    NumList l;
    for (int i = 0; i < 5; ++i) l.Add(&n[i]);
    l.Insert(5, &n[5]);
    EXPECT_EQ(values(l), (std::vector<int>{10, 20, 25, 30, 40, 50}));
    // Unsorted: at the index given.
    l.SetSorted(false);
    Num x{1, 9};
    l.Insert(3, &x);
    EXPECT_EQ(l.Get(3), &x);
    EXPECT_THROW(l.Insert(99, &x), EListError);
}

TEST(SortedList, MissGivesInsertionPoint)
{
    Num n[3] = {{10, 0}, {20, 1}, {30, 2}};
    NumList l;
    for (auto& x : n) l.Add(&x);
    struct Case {
        int v;
        bool found;
        int index;
    } cases[] = {{5, false, 0}, {10, true, 0}, {15, false, 1}, {30, true, 2}, {35, false, 3}};
    for (const Case& c : cases) {
        int i = -7;
        EXPECT_EQ(l.FindByKey(const_cast<int*>(&c.v), i), c.found) << c.v;
        EXPECT_EQ(i, c.index) << c.v;
    }
}

TEST(SortedList, SortedOnAgainSortsOnlyWhenOutOfOrder)
{
    Num n[4] = {{1, 0}, {2, 1}, {3, 2}, {0, 3}};
    NumList l;
    l.SetDuplicates(dupAccept);
    Num eq1{2, 10}, eq2{2, 11};
    l.Add(&n[0]);
    l.Add(&eq1);
    l.Add(&eq2);  // before eq1
    EXPECT_EQ(ids(l), (std::vector<int>{0, 11, 10}));
    l.SetSorted(false);
    l.SetSorted(true);
    // In order already: untouched (an unstable sort could have swapped the equal pair).
    EXPECT_EQ(ids(l), (std::vector<int>{0, 11, 10}));

    l.SetSorted(false);
    l.Add(&n[3]);  // appended out of order
    l.Add(&n[2]);
    EXPECT_EQ(values(l), (std::vector<int>{1, 2, 2, 0, 3}));
    l.SetSorted(true);
    EXPECT_EQ(values(l), (std::vector<int>{0, 1, 2, 2, 3}));
}

TEST(SortedList, UnsortedSearchesAreLinear)
{
    Num a{7, 1}, b{7, 2}, c{3, 3};
    NumList l;
    l.SetSorted(false);
    l.Add(&c);
    l.Add(&a);
    l.Add(&b);
    int key = 7;
    EXPECT_EQ(l.IndexOfKey(&key), 1);  // the first match
    EXPECT_EQ(l.ItemByKey(&key), &a);
    int i;
    EXPECT_TRUE(l.Find(&b, i));  // the identical pointer, not an equal one
    EXPECT_EQ(i, 2);
    Num other{7, 4};
    EXPECT_FALSE(l.Find(&other, i));
    EXPECT_EQ(i, -1);
    int none = 99;
    EXPECT_EQ(l.ItemByKey(&none), nullptr);
}

TEST(SortedList, RemoveUsesVirtualDelete)
{
    Num a{1, 1}, b{2, 2}, c{2, 3}, d{3, 4};
    NumList l;
    l.SetDuplicates(dupAccept);
    for (Num* p : {&a, &b, &c, &d}) l.Add(p);
    Num absent{9, 9};
    EXPECT_EQ(l.Remove(&absent), -1);
    EXPECT_EQ(l.Count(), 4);
    EXPECT_EQ(l.deletes, 0);
    EXPECT_EQ(l.Remove(&a), 0);
    EXPECT_EQ(l.deletes, 1);
    // RemoveAll takes every item that compares equal.
    l.RemoveAll(&b);
    EXPECT_EQ(values(l), (std::vector<int>{3}));
    EXPECT_EQ(l.deletes, 3);
    l.Clear();
    EXPECT_EQ(l.Count(), 0);
    EXPECT_EQ(l.deletes, 3);
    EXPECT_THROW(l.Get(0), EListError);
}

TEST(SortedList, BaseOrdersByAddress)
{
    // Addresses far apart in both directions, as a 32-bit difference would get wrong.
    std::vector<char> block(16);
    void* lo = &block[0];
    void* hi = &block[15];
    void* far = reinterpret_cast<void*>(~uintptr_t(0) - 15);
    TCustomSortedList l;
    l.Add(far);
    l.Add(hi);
    l.Add(lo);
    l.Add(nullptr);
    EXPECT_EQ(l.Get(0), nullptr);
    EXPECT_EQ(l.Get(1), lo);
    EXPECT_EQ(l.Get(2), hi);
    EXPECT_EQ(l.Get(3), far);
    EXPECT_LT(ComparePointers(lo, far), 0);
    EXPECT_GT(ComparePointers(far, nullptr), 0);
    EXPECT_EQ(l.IndexOf(hi), 2);
}

// ---- nearest-match search ------------------------------------------------------------------

namespace {
class NumListEx : public TSortedListEx {
public:
    int Compare(void* a, void* b) override
    {
        int x = static_cast<Num*>(a)->v, y = static_cast<Num*>(b)->v;
        return x < y ? -1 : x > y ? 1 : 0;
    }
};
}  // namespace

TEST(SortedListEx, FindNearest)
{
    NumListEx l;
    Num probe{15, 0};
    int i = -5;
    EXPECT_FALSE(l.FindNearest(&probe, i));
    EXPECT_EQ(i, 0);

    Num n[5] = {{10, 0}, {20, 1}, {30, 2}, {40, 3}, {50, 4}};
    l.Add(&n[1]);
    Num below{5, 0};
    EXPECT_FALSE(l.FindNearest(&below, i));
    EXPECT_EQ(i, 0);
    for (Num& x : n) l.Add(&x);

    struct Case {
        int v;
        bool found;
        int index;
    } cases[] = {
        {20, true, 1},
        {30, true, 2},
        // The search stops at two neighbours without looking at them: an item equal to the
        // first or last one is reported as a miss next to it, and the caller looks there.
        {10, false, 0},
        {50, false, 3},
        {25, false, 1},  // last item below
        {5, false, 0},   // below all
        {99, false, 3},  // above all: Count - 2
    };
    for (const Case& c : cases) {
        Num key{c.v, 0};
        EXPECT_EQ(l.FindNearest(&key, i), c.found) << c.v;
        EXPECT_EQ(i, c.index) << c.v;
    }
    Num key{30, 0};
    l.FindNearest(&key, i);
    EXPECT_EQ(l.LastProbe, 2);

    l.SetSorted(false);
    EXPECT_TRUE(l.FindNearest(&n[3], i));
    EXPECT_EQ(i, 3);
    EXPECT_FALSE(l.FindNearest(&key, i));
    EXPECT_EQ(i, -1);
}

// ---- keyed lists -----------------------------------------------------------------------------

namespace {
int gDataAlive = 0;

class TCountedData : public TSortedListData {
    QOR_CLASS(TCountedData)
public:
    TCountedData() { ++gDataAlive; }
    ~TCountedData() override { --gDataAlive; }
};

class TPlainData : public TSortedCustomData {
    QOR_CLASS(TPlainData)
public:
    TPlainData() { ++gDataAlive; }
    ~TPlainData() override { --gDataAlive; }
};
}  // namespace

QOR_IMPLEMENT_CLASS(TCountedData, TSortedListData, "Tests") {}
QOR_IMPLEMENT_CLASS(TPlainData, TSortedCustomData, "Tests") {}

TEST(SortedKeyList, OrdersByKeyAddress)
{
    int keys[3];
    TSortedKeyList l;
    l.Add(&keys[2]);
    l.Add(&keys[0]);
    l.Add(&keys[1]);
    EXPECT_EQ(l.Get(0), &keys[0]);
    EXPECT_EQ(l.Get(2), &keys[2]);
    EXPECT_EQ(l.KeyByItem(&keys[1]), &keys[1]);
}

TEST(SortedKeyDataList, OwnsItemsAndFindsData)
{
    int keys[3];
    int payload = 42;
    {
        TSortedKeyDataList l(TCountedData::StaticClass());
        auto* d1 = static_cast<TCountedData*>(l.Add(&keys[1]));
        auto* d0 = static_cast<TCountedData*>(l.Add(&keys[0]));
        EXPECT_EQ(gDataAlive, 2);
        EXPECT_EQ(d1->Key, &keys[1]);
        EXPECT_EQ(l.Get(0), d0);  // ordered by key
        d1->Data = &payload;
        EXPECT_EQ(l.ItemByKey(&keys[1]), &payload);
        EXPECT_EQ(l.ItemByKey(&keys[2]), nullptr);
        // A key already listed (duplicates ignored): the listed item, no leak.
        EXPECT_EQ(l.Add(&keys[1]), d1);
        EXPECT_EQ(gDataAlive, 2);
        l.Delete(0);
        EXPECT_EQ(gDataAlive, 1);
        l.Add(&keys[2]);
    }
    EXPECT_EQ(gDataAlive, 0);
}

TEST(SortedKeyDataList, ItemByKeyNeedsListDataClass)
{
    int key;
    TSortedKeyDataList l(TPlainData::StaticClass());
    auto* d = static_cast<TObject*>(l.Add(&key));
    EXPECT_EQ(l.IndexOfKey(&key), 0);
    EXPECT_EQ(l.ItemByKey(&key), nullptr);
    l.Clear();  // Clear only empties the list
    EXPECT_EQ(gDataAlive, 1);
    d->Free();
    int k2;
    l.Add(&k2);
    l.Delete(0);
    EXPECT_EQ(gDataAlive, 0);
}

TEST(SortedKeyDataList, RefusesOtherClasses)
{
    EXPECT_THROW(TSortedKeyDataList l(TComponent::StaticClass()), EConvertError);
}

TEST(SortedCompKeyList, FreedKeyLeavesTheList)
{
    TComponent* c1 = new TComponent(nullptr);
    TComponent* c2 = new TComponent(nullptr);
    TObject* plain = new TObject;
    auto* l = new TSortedCompKeyList(TCountedData::StaticClass());
    l->Add(c1);
    l->Add(c2);
    l->Add(plain);
    EXPECT_EQ(l->Count(), 3);

    delete c1;  // its entry goes, its item is freed
    EXPECT_EQ(l->Count(), 2);
    EXPECT_EQ(l->IndexOfKey(c1), -1);
    EXPECT_EQ(gDataAlive, 2);

    // A plain object is reported by the release hook.
    zcObjectReleased(plain);
    delete plain;
    EXPECT_EQ(l->Count(), 1);

    // Deleting an entry withdraws the notification: the key can go afterwards unnoticed.
    l->Delete(0);
    EXPECT_EQ(gDataAlive, 0);
    delete c2;

    TComponent* c3 = new TComponent(nullptr);
    l->Add(c3);
    delete l;   // withdraws c3's notification
    delete c3;  // and so touches no freed list
    EXPECT_EQ(gDataAlive, 0);
}

// ---- free notifications --------------------------------------------------------------------

namespace {
struct Watcher : TObject {
    std::vector<std::pair<int, TObject*>> calls;
    void a(TObject* o) { calls.push_back({1, o}); }
    void b(TObject* o) { calls.push_back({2, o}); }
};
}  // namespace

TEST(FreeNotification, PlainObjectHandlersRunOnceInOrder)
{
    Watcher w;
    TObject* o = new TObject;
    zcAddFreeNotification(o, TFreeNotifyProc(&w, &Watcher::a));
    zcAddFreeNotification(o, TFreeNotifyProc(&w, &Watcher::b));
    zcObjectReleased(o);
    zcObjectReleased(o);  // a new object at the same address: nothing
    delete o;
    ASSERT_EQ(w.calls.size(), 2u);
    EXPECT_EQ(w.calls[0].first, 1);
    EXPECT_EQ(w.calls[1].first, 2);
    EXPECT_EQ(w.calls[0].second, o);
    zcAddFreeNotification(nullptr, TFreeNotifyProc(&w, &Watcher::a));  // nothing
}

TEST(FreeNotification, DestroyingAPlainObjectNotifiesItsHandlers)
{
    Watcher w;
    TObject* o = new TObject;
    zcAddFreeNotification(o, TFreeNotifyProc(&w, &Watcher::a));
    TObject* released = o;
    delete o;
    ASSERT_EQ(w.calls.size(), 1u);
    EXPECT_EQ(w.calls[0].second, released);
}

TEST(FreeNotification, ComponentWatchedUntilLastHandlerGoes)
{
    Watcher w;
    auto* c = new TComponent(nullptr);
    zcAddFreeNotification(c, TFreeNotifyProc(&w, &Watcher::a));
    zcAddFreeNotification(c, TFreeNotifyProc(&w, &Watcher::b));
    zcRemoveFreeNotification(c, TFreeNotifyProc(&w, &Watcher::a));
    delete c;
    ASSERT_EQ(w.calls.size(), 1u);
    EXPECT_EQ(w.calls[0].first, 2);

    // Removing the last handler ends the watch: nothing is called later.
    w.calls.clear();
    auto* d = new TComponent(nullptr);
    zcAddFreeNotification(d, TFreeNotifyProc(&w, &Watcher::a));
    zcAddFreeNotification(d, TFreeNotifyProc(&w, &Watcher::a));     // twice: called twice
    zcRemoveFreeNotification(d, TFreeNotifyProc(&w, &Watcher::a));  // removes both
    delete d;
    EXPECT_TRUE(w.calls.empty());

    auto* e = new TComponent(nullptr);
    zcAddFreeNotification(e, TFreeNotifyProc(&w, &Watcher::a));
    zcAddFreeNotification(e, TFreeNotifyProc(&w, &Watcher::a));
    delete e;
    EXPECT_EQ(w.calls.size(), 2u);
}

namespace {
// A handler that withdraws the watch on another component, which empties the storage while it
// is running.
struct Unwatcher : TObject {
    TComponent* other = nullptr;
    int calls = 0;
    void onFree(TObject*)
    {
        ++calls;
        if (other) zcRemoveFreeNotification(other, TFreeNotifyProc(this, &Unwatcher::onFree));
    }
};
}  // namespace

TEST(FreeNotification, HandlerMayEmptyTheStorage)
{
    Unwatcher u;
    auto* a = new TComponent(nullptr);
    auto* b = new TComponent(nullptr);
    u.other = b;
    zcAddFreeNotification(a, TFreeNotifyProc(&u, &Unwatcher::onFree));
    zcAddFreeNotification(b, TFreeNotifyProc(&u, &Unwatcher::onFree));
    delete a;
    EXPECT_EQ(u.calls, 1);
    u.other = nullptr;
    delete b;
    EXPECT_EQ(u.calls, 1);
}

// ---- the linked component ------------------------------------------------------------------

namespace {
class TOwnerProbe : public TComponent {
public:
    using TComponent::TComponent;
    std::vector<std::pair<TComponent*, TOperation>> seen;
    void Notification(TComponent* AComponent, TOperation Operation) override
    {
        TComponent::Notification(AComponent, Operation);
        seen.push_back({AComponent, Operation});
    }
};
}  // namespace

TEST(ZcLinkedComponent, ForwardsDestructionOfLinkToOwner)
{
    TOwnerProbe owner(nullptr);
    auto* link = new TZcLinkedComponent(&owner);
    auto* target = new TComponent(nullptr);
    link->SetLink(target);
    EXPECT_EQ(link->Link(), target);
    delete target;
    EXPECT_EQ(link->Link(), nullptr);
    int removes = 0;
    for (auto& s : owner.seen)
        if (s.first == target && s.second == opRemove) ++removes;
    EXPECT_EQ(removes, 1);

    // Relinking withdraws the old watch; destroying the linked component withdraws the new one.
    auto* t1 = new TComponent(nullptr);
    auto* t2 = new TComponent(nullptr);
    link->SetLink(t1);
    link->SetLink(t2);
    owner.seen.clear();
    delete t1;
    for (auto& s : owner.seen) EXPECT_NE(s.first, t1);
    delete link;
    delete t2;
}

TEST(ZcLinkedComponent, WithoutOwnerOnlyClearsLink)
{
    TZcLinkedComponent link(nullptr);
    EXPECT_FALSE(bool(link.OnNotify));
    auto* t = new TComponent(nullptr);
    link.SetLink(t);
    delete t;
    EXPECT_EQ(link.Link(), nullptr);
}
