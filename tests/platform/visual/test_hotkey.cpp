// Desktop-wide hot keys: on the X server the key reaches the window that registered it while
// another program has the focus, whatever lock is on, and only with its own modifiers; once
// released it is the other program's again. Elsewhere nothing can be registered.
#include "visual_app.h"

#include "platform/visual/hotkey.h"
#include "platform/visual/keys.h"

#include <QTest>

namespace {

struct HotKeyTest : VisualTest {
    int hits = 0;
    LPARAM last = 0;
    HWND window = 0;
    void SetUp() override
    {
        VisualTest::SetUp();
        window = AllocateHWnd([this](TMessage& M) {
            if (M.Msg != WM_HOTKEY || M.WParam != 7) return;
            ++hits;
            last = M.LParam;
        });
    }
    void TearDown() override
    {
        UnregisterHotKey(window, 7);
        DeallocateHWnd(window);
    }
    bool arrives(int Count)
    {
        return QTest::qWaitFor([&] { return hits == Count; }, 5000);
    }
};

}  // namespace

TEST_F(HotKeyTest, OnlyAnXServerLetsAProgramTakeAKey)
{
    if (XServer::Get()) GTEST_SKIP() << "the X server has hot keys";
    EXPECT_FALSE(RegisterHotKey(window, 7, 0, VK_F2));
    EXPECT_FALSE(UnregisterHotKey(window, 7));
}

TEST_F(HotKeyTest, ReachesItsWindowWhileAnotherProgramHasTheFocus)
{
    QOR_REQUIRE_XSERVER(x);
    XClient other;
    other.Focus();
    EXPECT_FALSE(RegisterHotKey(window, 7, 0, 'A'));  // only the function keys
    ASSERT_TRUE(RegisterHotKey(window, 7, HotKeyControl, VK_F2));
    // With Caps Lock and Num Lock on or off.
    int expected = 0;
    for (const char* lock : {"", "Caps_Lock", "Num_Lock", "Caps_Lock"}) {
        SCOPED_TRACE(*lock ? lock : "no lock toggled");
        if (*lock) x->Key(lock);
        x->Key("ctrl+F2");
        ASSERT_TRUE(arrives(++expected));
        EXPECT_EQ(last, LPARAM((VK_F2 << 16) | HotKeyControl));
        EXPECT_EQ(other.Presses("F2"), 0);
    }
    x->Key("Num_Lock");  // both locks off again
    // Other modifiers make another key.
    x->Key("F2");
    x->Key("shift+ctrl+F2");
    EXPECT_EQ(other.Presses("F2"), 2);
    EXPECT_EQ(hits, expected);

    // Released, the key is the focused program's again.
    EXPECT_TRUE(UnregisterHotKey(window, 7));
    EXPECT_FALSE(UnregisterHotKey(window, 7));
    x->Key("ctrl+F2");
    EXPECT_EQ(other.Presses("F2"), 1);
    EXPECT_EQ(hits, expected);
}
