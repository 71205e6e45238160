// Notifier lists: order, uniqueness and callees that change the list during a walk.
#include "components/base/zcsystem_lists.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

namespace {
std::vector<std::string> gLog;

struct Listener : TObject {
    std::string name;
    TNotifierList* list = nullptr;
    Listener* victim = nullptr;  // removed from the list when notified
    bool removeSelf = false;
    bool addOther = false;
    Listener* other = nullptr;

    explicit Listener(std::string n) : name(std::move(n)) {}
    TNotifierProc proc() { return TNotifierProc(this, &Listener::Notify); }
    TNotifierProc proc2() { return TNotifierProc(this, &Listener::Notify2); }
    void Notify(TObject*, int32_t w, int32_t l)
    {
        gLog.push_back(name + ":" + std::to_string(w) + "," + std::to_string(l));
        if (removeSelf) list->DeleteMethod(proc());
        if (victim) list->DeleteMethod(victim->proc());
        if (addOther) list->AddMethod(other->proc());
    }
    void Notify2(TObject*, int32_t, int32_t) { gLog.push_back(name + "2"); }
};

// Adds the listeners to the list in this order, each knowing the list it is in.
void attach(TNotifierList& list, std::initializer_list<Listener*> listeners)
{
    for (Listener* x : listeners) {
        x->list = &list;
        list.AddMethod(x->proc());
    }
}
}  // namespace

TEST(NotifierList, ReAddingMovesToTheEnd)
{
    gLog.clear();
    TNotifierList l;
    Listener m("M"), n("N");
    l.AddMethod(m.proc());
    l.AddMethod(n.proc());
    l.AddMethod(m.proc());
    ASSERT_EQ(l.Count(), 2);
    EXPECT_TRUE(l.Item(0)->Method == n.proc());
    l.NotifyEvents(nullptr, 1, -2);
    EXPECT_EQ(gLog, (std::vector<std::string>{"M:1,-2", "N:1,-2"}));
}

TEST(NotifierList, CalleeRemovingItselfOrAnother)
{
    gLog.clear();
    TNotifierList l;
    Listener a("A"), b("B"), c("C");
    attach(l, {&a, &b, &c});
    c.removeSelf = true;
    l.NotifyEvents(nullptr, 0, 0);
    EXPECT_EQ(gLog, (std::vector<std::string>{"C:0,0", "B:0,0", "A:0,0"}));
    EXPECT_EQ(l.Count(), 2);

    // B removes A, the entry just below it in the walk: A is not called, and B, which moved
    // down into A's place, is not called again.
    gLog.clear();
    b.victim = &a;
    l.NotifyEvents(nullptr, 0, 0);
    EXPECT_EQ(gLog, (std::vector<std::string>{"B:0,0"}));
    EXPECT_EQ(l.Count(), 1);

    // An entry added during the walk is not called in it.
    gLog.clear();
    b.victim = nullptr;
    b.addOther = true;
    b.other = &c;
    c.removeSelf = false;
    l.NotifyEvents(nullptr, 0, 0);
    EXPECT_EQ(gLog, (std::vector<std::string>{"B:0,0"}));
    EXPECT_EQ(l.Count(), 2);

    // The top entry removes the one below it: the rest is called once each.
    gLog.clear();
    TNotifierList m;
    Listener p("P"), q("Q"), r("R");
    attach(m, {&p, &q, &r});
    r.victim = &q;
    m.NotifyEvents(nullptr, 0, 0);
    EXPECT_EQ(gLog, (std::vector<std::string>{"R:0,0", "P:0,0"}));
}

TEST(NotifierList, CalleeClearingTheWholeList)
{
    gLog.clear();
    TNotifierList l;
    Listener a("A"), b("B"), c("C");
    attach(l, {&a, &b, &c});
    struct Clearer : TObject {
        TNotifierList* l;
        void go(TObject*, int32_t, int32_t) { l->Items()->Clear(); }
    } clr;
    clr.l = &l;
    l.AddMethod(TNotifierProc(&clr, &Clearer::go));
    l.NotifyEvents(nullptr, 0, 0);
    EXPECT_TRUE(gLog.empty());
    EXPECT_EQ(l.Count(), 0);
}

TEST(NotifierList, DeleteMethodAndDeleteWithData)
{
    gLog.clear();
    TNotifierList l;
    Listener x("X"), y("Y");
    l.AddMethod(x.proc());
    l.AddMethod(y.proc());
    l.AddMethod(x.proc2());
    l.AddMethod(y.proc2());
    l.DeleteMethod(TNotifierProc(&y, &Listener::Notify2));
    EXPECT_EQ(l.Count(), 3);
    l.DeleteMethod(TNotifierProc(&y, &Listener::Notify2));  // not there: nothing
    EXPECT_EQ(l.Count(), 3);
    l.AddMethod(y.proc2());
    l.DeleteWithData(&x);
    ASSERT_EQ(l.Count(), 2);
    EXPECT_TRUE(l.Item(0)->Method == y.proc());
    EXPECT_TRUE(l.Item(1)->Method == y.proc2());
}

namespace {
class TWatcher : public TComponent {
public:
    using TComponent::TComponent;
    std::vector<TComponent*> removed;
    void Notification(TComponent* AComponent, TOperation Operation) override
    {
        TComponent::Notification(AComponent, Operation);
        if (Operation == opRemove) removed.push_back(AComponent);
    }
    void Changed(TObject*, int32_t, int32_t) {}
};
}  // namespace

TEST(NotifierList, NotifyDestroyingReachesComponentsOnly)
{
    TNotifierList l;
    TWatcher w1(nullptr), w2(nullptr);
    Listener plain("P");
    l.AddMethod(TNotifierProc(&w1, &TWatcher::Changed));
    l.AddMethod(plain.proc());
    l.AddMethod(TNotifierProc(&w2, &TWatcher::Changed));
    TComponent source(nullptr);
    NotifyDestroying(&source, &l);
    ASSERT_EQ(w1.removed.size(), 1u);
    EXPECT_EQ(w1.removed[0], &source);
    ASSERT_EQ(w2.removed.size(), 1u);
    NotifyDestroying(&source, nullptr);
}
