// Completion popups of the view: the request timer, the hint, the list and its keys.
#include "view_fixture.h"

#include "components/base/visual/zcpopup_listbox.h"

namespace {

struct TCompletions : TObject {
    std::vector<std::string> Strings;
    TPopupType Kind = ptListBox;
    bool Allow = true;
    int Calls = 0;
    void OnHint(TObject*, TStrings* S, bool& AllowPopup, TPopupType& Type)
    {
        ++Calls;
        for (const std::string& s : Strings) S->Add(s);
        AllowPopup = Allow;
        Type = Kind;
    }
};

struct PopupTest : ViewTest {
    void SetUp() override
    {
        ViewTest::SetUp();
        view->HintDelay = 60;
        view->OnHintPopup = THintPopupEvent(&owner, &TCompletions::OnHint);
    }
    void type(const std::string& s)
    {
        for (char c : s) QTest::keyClicks(view->Widget(), QString(QChar(c)));
    }
    // The request comes on the view's timer, late on a busy machine: wait for it.
    void waitForRequest()
    {
        const int before = owner.Calls;
        EXPECT_TRUE(QTest::qWaitFor([&] { return owner.Calls > before; }, TimerGiveUpMs))
            << "no request came";
    }
    // The view's timer has come and gone: a request due would have been made by now.
    void waitForTheTimer()
    {
        EXPECT_TRUE(QTest::qWaitFor([&] { return !view->HintTimerArmed(); }, TimerGiveUpMs))
            << "the timer never came";
    }
    TCompletions owner;
};

}  // namespace

using Popup = PopupTest;

TEST_F(Popup, RequestComesOnlyAfterTheLastKeyAndAtTheSameCaret)
{
    // Long enough that a late key still falls inside the first key's delay on a busy machine.
    view->HintDelay = 2000;
    owner.Strings = {"alpha", "beta"};
    type("ab");
    EXPECT_EQ(owner.Calls, 0);
    EXPECT_TRUE(view->HintTimerArmed());
    QTest::qWait(view->HintDelay / 4);
    ASSERT_EQ(owner.Calls, 0);
    // The last key starts the delay again: one request for the three keys.
    type("c");
    EXPECT_TRUE(view->HintTimerArmed());
    waitForRequest();
    EXPECT_EQ(owner.Calls, 1);
    ASSERT_TRUE(view->PopupListVisible());
    SaveScreenshot(view->PopupList(), "TZOVedu_popup_list");
    view->FreePopupListBox();

    // The keys below are sent one after the other without the event loop running between
    // them, so no timer can come between them however busy the machine: the short delay of
    // the other tests will do, and the waits for the timer end soon.
    view->HintDelay = 60;
    // A caret moved before the timer fires: no request.
    type("d");
    key(Qt::Key_Left);
    waitForTheTimer();
    EXPECT_EQ(owner.Calls, 1);

    // Allowed but empty: nothing shows.
    owner.Strings.clear();
    type("e");
    waitForRequest();
    EXPECT_EQ(owner.Calls, 2);
    EXPECT_FALSE(view->PopupListVisible());
    EXPECT_FALSE(view->GetPopupHint()->GetVisible());
}

TEST_F(Popup, HintShowsTheFirstString)
{
    owner.Strings = {"int strlen(const char*)"};
    owner.Kind = ptHint;
    type("strlen(");
    waitForRequest();
    ASSERT_TRUE(view->GetPopupHint()->GetVisible());
    EXPECT_EQ(view->GetPopupHint()->GetCaption(), "int strlen(const char*)");
    type("x");  // a key hides an auto-hiding hint
    EXPECT_FALSE(view->GetPopupHint()->GetVisible());
}

TEST_F(Popup, ListNarrowsAcceptsAndCloses)
{
    owner.Strings = {"apple", "apricot", "banana"};
    type("x ");
    waitForRequest();
    ASSERT_TRUE(view->PopupListVisible());
    type("apz");
    EXPECT_EQ(view->PopupList()->GetItemIndex(), -1);
    key(Qt::Key_Backspace);
    type("r");
    EXPECT_EQ(view->PopupList()->GetItemIndex(), 1);
    // Enter accepts: what was typed since the request becomes the chosen entry.
    key(Qt::Key_Return);
    EXPECT_FALSE(view->PopupListVisible());
    EXPECT_EQ(text(), "x apricot");

    // A dot accepts the entry and follows it.
    type(" ");
    waitForRequest();
    ASSERT_TRUE(view->PopupListVisible());
    type("b.");
    EXPECT_EQ(text(), "x apricot banana.");

    // Backspace past the place of the request closes the list without accepting.
    type(" ");
    waitForRequest();
    ASSERT_TRUE(view->PopupListVisible());
    type("a");
    key(Qt::Key_Backspace);
    EXPECT_TRUE(view->PopupListVisible());
    key(Qt::Key_Backspace);
    EXPECT_FALSE(view->PopupListVisible());
    EXPECT_EQ(text(), "x apricot banana.");
}

TEST_F(Popup, KeysOfTheOpenListAndTheOwnersHooks)
{
    owner.Strings = {"apple", "apricot", "banana"};
    auto open = [&] {
        type(" ");
        return QTest::qWaitFor([&] { return view->PopupListVisible(); }, 5000);
    };
    setText("x");
    src()->JumpTo(1, 0);
    // Space accepts the chosen entry and is not typed.
    ASSERT_TRUE(open());
    type("ap");
    view->PopupList()->SetItemIndex(0);
    key(Qt::Key_Space);
    EXPECT_FALSE(view->PopupListVisible());
    EXPECT_EQ(text(), "x apple");
    // Esc cancels: the text stays as typed.
    ASSERT_TRUE(open());
    type("ba");
    key(Qt::Key_Escape);
    EXPECT_FALSE(view->PopupListVisible());
    EXPECT_EQ(text(), "x apple ba");
    // Left closes without accepting and then moves the caret.
    ASSERT_TRUE(open());
    type("b");
    key(Qt::Key_Left);
    EXPECT_FALSE(view->PopupListVisible());
    EXPECT_EQ(text(), "x apple ba b");
    EXPECT_EQ(caret().X, 11);
    src()->JumpTo(12, 0);

    // The owner may choose the entry for what was typed, and change the text inserted.
    struct Hooks : TObject {
        std::string Typed;
        void find(TObject*, TStrings*, const std::string& S, int& Index, bool& Handled)
        {
            Typed = S;
            Index = 2;
            Handled = true;
        }
        void insert(TObject*, std::string& S) { S = "[" + S + "]"; }
    } hooks;
    view->OnFindStringInPopup = TFindStringInPopupEvent(&hooks, &Hooks::find);
    view->OnHintInsert = THintInsertEvent(&hooks, &Hooks::insert);
    ASSERT_TRUE(open());
    type("q");
    EXPECT_EQ(hooks.Typed, "q");
    EXPECT_EQ(view->PopupList()->GetItemIndex(), 2);
    key(Qt::Key_Return);
    EXPECT_EQ(text(), "x apple ba b [banana]");
}
