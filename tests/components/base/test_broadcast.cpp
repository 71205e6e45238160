// The broadcast list, design-update brackets, the messages of the inspector and destroyed
// objects, and the focus notifiers.
#include "components/base/zcsystem_broadcast.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEvent>
#include <QObject>

#include <functional>
#include <string>
#include <vector>

namespace {

// Records the messages of the component library's range (other objects may be listening too).
class TBcListener : public TMessageAnswer {
public:
    TBcListener(std::vector<std::string>* log, std::string name) : log_(log), name_(std::move(name)) {}
    void Dispatch(TMessage& m) override
    {
        if (m.Msg < 2000 || m.Msg > 2100) return;
        // The copy is taken before any answer is written below, so got[i].Result shows what the
        // record held on arrival. That is how a test can see the answer of a listener asked
        // earlier.
        got.push_back(m);
        if (log_) log_->push_back(name_);
        // An answer of 0 leaves Result as it came, so a silent listener passes on what an earlier
        // one wrote instead of clearing it.
        if (answer) m.Result = answer;
        if (action) action(m);
    }
    std::vector<uint32_t> msgs() const
    {
        std::vector<uint32_t> r;
        for (const TMessage& m : got) r.push_back(m.Msg);
        return r;
    }
    std::vector<TMessage> got;
    LRESULT answer = 0;
    std::function<void(TMessage&)> action;

private:
    std::vector<std::string>* log_;
    std::string name_;
};

// Qt allows one application object per process, so an existing one is reused. argc and argv are
// static because QCoreApplication keeps referring to them for as long as it lives, and the object
// is never deleted.
QCoreApplication& app()
{
    static int argc = 1;
    static char name[] = "components_base_tests";
    static char* argv[] = {name, nullptr};
    static QCoreApplication* a =
        QCoreApplication::instance() ? QCoreApplication::instance() : new QCoreApplication(argc, argv);
    return *a;
}

void focusIn()
{
    QObject target;
    QEvent e(QEvent::FocusIn);
    // sendEvent delivers synchronously, so the tests can check the handlers' effects as soon as
    // this returns. The target is a throwaway object; only the event type matters.
    QCoreApplication::sendEvent(&target, &e);
}

struct FocusCounter : TObject {
    std::vector<TObject*> senders;
    void Changed(TObject* Sender) { senders.push_back(Sender); }
};

}  // namespace

TEST(Broadcast, LastRegisteredFirstAndOneRecordForAll)
{
    std::vector<std::string> log;
    TBcListener a(&log, "a"), b(&log, "b");
    b.answer = 5;
    // The listeners never call RegisterNotifier themselves: constructing them puts them on the
    // list, b after a. Naming a as the first argument does not leave it out of the round.
    EXPECT_TRUE(BroadCastToNotifiers(&a, 2045, 7, 8));
    EXPECT_EQ(log, (std::vector<std::string>{"b", "a"}));
    ASSERT_EQ(a.got.size(), 1u);
    EXPECT_EQ(a.got[0].WParam, 7u);
    EXPECT_EQ(a.got[0].LParam, 8);
    EXPECT_EQ(a.got[0].Result, 5);  // b's answer travels on

    log.clear();
    RegisterNotifier(&a);  // moved to the end: asked first now
    RegisterNotifier(nullptr);
    SimpleBroadCast(2045);
    EXPECT_EQ(log, (std::vector<std::string>{"a", "b"}));

    log.clear();
    UnregisterNotifier(&b);
    SimpleBroadCast(2045);
    EXPECT_EQ(log, (std::vector<std::string>{"a"}));
}

TEST(Broadcast, NotifiersAgreeStopsAtTheFirstAnswer)
{
    std::vector<std::string> log;
    TBcListener first(&log, "first"), last(&log, "last");
    // With no answer the whole list is asked and the result is true. Once last answers 1, the
    // result turns false and first is not asked at all.
    EXPECT_TRUE(NotifiersAgree(nullptr, 2025, 0, 0));
    EXPECT_EQ(log.size(), 2u);
    log.clear();
    last.answer = 1;
    EXPECT_FALSE(NotifiersAgree(nullptr, 2025, 0, 0));
    EXPECT_EQ(log, (std::vector<std::string>{"last"}));
    log.clear();
    EXPECT_TRUE(BroadCastToNotifiers(nullptr, 2025, 0, 0));  // answers do not stop it
    EXPECT_EQ(log.size(), 2u);
}

TEST(Broadcast, CalleesMayChangeTheList)
{
    std::vector<std::string> log;
    auto* a = new TBcListener(&log, "a");
    auto* b = new TBcListener(&log, "b");
    auto* c = new TBcListener(&log, "c");
    // c removes itself and adds another, b frees the entry below it: b (moved down into a's
    // place) is not asked again, and nothing added during the walk is asked.
    TBcListener* added = nullptr;
    // Traced by position, the list starts as a, b, c and c is asked first. After its action the
    // list is a, b, added, and the walk goes down to b. Deleting a leaves b, added, so the next
    // position down holds b again, which has had its turn.
    c->action = [&](TMessage&) {
        UnregisterNotifier(c);
        if (!added) added = new TBcListener(&log, "added");
    };
    b->action = [&](TMessage&) {
        delete a;
        // The listener is gone before the walk ends, so only b, c and added are left to delete at
        // the end of the test.
        a = nullptr;
    };
    SimpleBroadCast(2045);
    EXPECT_EQ(log, (std::vector<std::string>{"c", "b"}));
    delete b;
    delete c;
    delete added;
}

TEST(Broadcast, OverAListOfOurOwn)
{
    std::vector<std::string> log;
    TBcListener x(nullptr, "x"), y(nullptr, "y");
    // Both are taken off the shared list, so a message can reach them only through the local
    // TList.
    UnregisterNotifier(&x);
    UnregisterNotifier(&y);
    TList list;
    list.Add(&x);
    list.Add(&y);
    y.answer = 3;
    // The last argument selects stopping at the first answer. y was added last and is asked first;
    // its 3 ends the round with false before x is reached. With false in that place, x is asked as
    // well and the result is true despite the answer.
    EXPECT_FALSE(BroadcastToNotifierList(nullptr, &list, 2030, 1, 2, true));
    EXPECT_TRUE(x.got.empty());
    EXPECT_TRUE(BroadcastToNotifierList(nullptr, &list, 2030, 1, 2, false));
    EXPECT_EQ(x.got.size(), 1u);
    EXPECT_TRUE(BroadcastToNotifierList(nullptr, nullptr, 2030, 1, 2, true));
}

TEST(Broadcast, DesignUpdateBrackets)
{
    // The counter is global, so a bracket left open by an earlier test would swallow the 2045
    // expected below. ASSERT ends the test here instead of letting that show up as confusing later
    // failures.
    ASSERT_EQ(IDEUpdateCount, 0);
    TBcListener l(nullptr, "l");
    IDEChanged();
    EXPECT_EQ(l.msgs(), (std::vector<uint32_t>{2045}));
    l.got.clear();
    IDEBeginUpdate();
    IDEBeginUpdate();
    IDEChanged();
    IDEEndUpdate();
    EXPECT_EQ(IDEUpdateCount, 1);
    IDEEndUpdate();
    // Two begins, one change and two ends give three messages: the inner pair sends nothing of its
    // own, and 2045 arrives once, as the last.
    EXPECT_EQ(l.msgs(), (std::vector<uint32_t>{2055, 2053, 2045}));
    l.got.clear();
    IDEEndUpdate();  // unmatched
    // The count has to stop at 0. At -1 the next IDEBeginUpdate would only bring it back to 0 and
    // open no bracket.
    EXPECT_EQ(IDEUpdateCount, 0);
    EXPECT_TRUE(l.got.empty());
}

TEST(Broadcast, InspectorAndDestroyMessages)
{
    TBcListener l(nullptr, "l");
    TComponent comp(nullptr);
    TList objects;
    ShowInspector();
    ShowInspectorEx(false);
    HideInspector();
    ToggleInspector();
    EditStringsProperty(&comp, "Lines");
    // The two calls with nullptr must send nothing, so nine calls produce the seven rows of the
    // table, and 2044 is followed directly by 2059.
    NotifyDestroy(nullptr);
    NotifyDestroyObjects(nullptr);
    NotifyDestroy(&comp);
    NotifyDestroyObjects(&objects);
    struct Want {
        uint32_t msg;
        WPARAM w;
        LPARAM l;
    } want[] = {{2037, 1, 0},
                {2037, 0, 0},
                {2041, 0, 0},
                {2057, 0, 0},
                {2044, reinterpret_cast<WPARAM>(&comp), 0},
                {2059, reinterpret_cast<WPARAM>(&comp), 0},
                {2059, 0, reinterpret_cast<LPARAM>(&objects)}};
    ASSERT_EQ(l.got.size(), std::size(want));
    for (size_t i = 0; i < std::size(want); ++i) {
        EXPECT_EQ(l.got[i].Msg, want[i].msg) << i;
        EXPECT_EQ(l.got[i].WParam, want[i].w) << i;
        // LParam of 2044 is the address of a text that need not exist any more, so it is not
        // compared here. The text itself is read inside the action further down, while the call is
        // still running.
        if (want[i].msg != 2044) {
            EXPECT_EQ(l.got[i].LParam, want[i].l) << i;
        }
    }
    // The property name travels as a NUL-terminated text, valid during the call.
    std::string seen;
    l.action = [&seen](TMessage& m) {
        if (m.Msg == 2044) seen = reinterpret_cast<const char*>(m.LParam);
    };
    EditStringsProperty(&comp, "Items");
    EXPECT_EQ(seen, "Items");
}

TEST(FocusNotifiers, EveryFocusChangeReachesEachNotifier)
{
    app();
    FocusCounter counter;
    auto* n1 = new TActiveNotifier(nullptr);
    auto* n2 = new TActiveNotifier(nullptr);
    n1->OnActiveChanged = MakeEvent(&counter, &FocusCounter::Changed);
    n2->OnActiveChanged = MakeEvent(&counter, &FocusCounter::Changed);
    focusIn();
    // The focus notifiers are called in the order of their creation, unlike the broadcast list,
    // which is walked from its end.
    EXPECT_EQ(counter.senders, (std::vector<TObject*>{n1, n2}));
    counter.senders.clear();
    QEvent other(QEvent::FocusOut);
    QObject target;
    QCoreApplication::sendEvent(&target, &other);
    EXPECT_TRUE(counter.senders.empty());
    // A freed notifier must drop out of the focus handling, otherwise the next focusIn would call
    // into a deleted object.
    n1->Free();
    focusIn();
    EXPECT_EQ(counter.senders, (std::vector<TObject*>{n2}));
    n2->Free();
    counter.senders.clear();
    focusIn();
    EXPECT_TRUE(counter.senders.empty());

    EXPECT_TRUE(IsPublishedProp(n1 = New<TActiveNotifier>(nullptr), "OnActiveChanged"));
    EXPECT_FALSE(IsStoredProp(n1, GetPropInfo(n1, "Version")));
    n1->Free();
}

TEST(FocusNotifiers, TheDesignNotifierRaisesIDEChanged)
{
    app();
    TBcListener l(nullptr, "l");
    InitIDENotifier();
    InitIDENotifier();  // still one notifier
    focusIn();
    EXPECT_EQ(l.msgs(), (std::vector<uint32_t>{2045}));
    l.got.clear();
    IDEBeginUpdate();
    // The focus change falls inside an open bracket, so its 2045 does not come between 2055 and
    // 2053 but after both, and only once.
    focusIn();
    IDEEndUpdate();
    EXPECT_EQ(l.msgs(), (std::vector<uint32_t>{2055, 2053, 2045}));
}
