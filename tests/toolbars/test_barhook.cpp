// Tests of the shared hooks of the user-interface thread.
#include "visual_app.h"

#include "platform/visual/forms.h"
#include "toolbars/Barhook.h"

#include <vector>

namespace {

// One call of recorder; msg stays 0 unless the code is hpGetMessage, the one case where L is read
// as a MSG pointer.
struct Seen {
    THookProcCode code;
    HWND wnd;
    WPARAM w;
    uint32_t msg;
};
std::vector<Seen> seen;
// Global because the hook procedures are plain functions without a context argument; TearDown puts
// it back to false.
bool swallowSysChar = false;

void recorder(THookProcCode Code, HWND Wnd, WPARAM W, LPARAM L)
{
    uint32_t msg = 0;
    if (Code == hpGetMessage) {
        auto* m = reinterpret_cast<MSG*>(L);
        msg = m->message;
        // The message is changed in place after its number was copied, so the record still says
        // WM_SYSCHAR while the receiver gets WM_NULL.
        if (swallowSysChar && m->message == WM_SYSCHAR) m->message = WM_NULL;
    }
    seen.push_back({Code, Wnd, W, msg});
}

void other(THookProcCode, HWND, WPARAM, LPARAM) { throw std::runtime_error("a failing procedure"); }

class BarHook : public VisualTest {
protected:
    // Registrations are counted and shared by the thread, so each procedure is uninstalled until
    // its count is 0; CountingOnlyInstallsNoHook, for one, leaves a registration behind.
    void TearDown() override
    {
        while (HookProcCount(recorder) > 0) UninstallHookProc(recorder);
        while (HookProcCount(other) > 0) UninstallHookProc(other);
        seen.clear();
        swallowSysChar = false;
    }
};

TEST_F(BarHook, ReferenceCountsKeepHooksWhileNeeded)
{
    InstallHookProc(recorder, HookCodes(hpSendActivateApp, hpPreDestroy), false);
    InstallHookProc(recorder, HookCodes(hpGetMessage), false);  // codes stay as first given
    // Two installs give a count of 2 although the second brought no new codes, so two uninstalls
    // are needed before the hooks go.
    EXPECT_EQ(HookProcCount(recorder), 2);
    EXPECT_TRUE(IsHookKindInstalled(hpSendWindowPosChanged));  // same kind as activation
    EXPECT_TRUE(IsHookKindInstalled(hpPreDestroy));
    EXPECT_FALSE(IsHookKindInstalled(hpGetMessage));
    UninstallHookProc(recorder);
    EXPECT_EQ(HookProcCount(recorder), 1);
    EXPECT_TRUE(IsHookKindInstalled(hpSendActivateApp));
    UninstallHookProc(recorder);
    EXPECT_EQ(HookProcCount(recorder), 0);
    EXPECT_FALSE(IsHookKindInstalled(hpSendActivateApp));
    UninstallHookProc(recorder);  // not registered: nothing happens
}

TEST_F(BarHook, CountingOnlyInstallsNoHook)
{
    InstallHookProc(recorder, HookCodes(hpGetMessage), true);
    EXPECT_EQ(HookProcCount(recorder), 1);
    EXPECT_FALSE(IsHookKindInstalled(hpGetMessage));
}

TEST_F(BarHook, ActivationAndWindowChangesReachTheProcedures)
{
    // The throwing procedure is registered first and for the same codes, so its exception has a
    // chance to get in recorder's way.
    InstallHookProc(other, HookCodes(hpSendActivateApp, hpSendWindowPosChanged), false);
    InstallHookProc(recorder, HookCodes(hpSendActivateApp, hpSendWindowPosChanged), false);
    QEvent activate(QEvent::ApplicationActivate);
    QCoreApplication::sendEvent(QCoreApplication::instance(), &activate);
    ASSERT_FALSE(seen.empty());  // the failing procedure did not stop the others
    EXPECT_EQ(seen.back().code, hpSendActivateApp);
    EXPECT_EQ(seen.back().w, 1u);

    auto* form = new TForm(nullptr);
    form->SetBounds(50, 50, 200, 100);
    form->Show();
    auto sawShow = [&] {
        // The whole record is searched, since other windows may report position changes too.
        for (const Seen& s : seen)
            if (s.code == hpSendWindowPosChanged && s.wnd == form->GetHandle()) return true;
        return false;
    };
    EXPECT_TRUE(QTest::qWaitFor(sawShow, 5000));
    delete form;
}

TEST_F(BarHook, GetMessageMaySwallowInput)
{
    InstallHookProc(recorder, HookCodes(hpGetMessage), false);
    auto* form = new TForm(nullptr);
    form->SetBounds(50, 50, 200, 100);
    form->Show();
    // Swallowing starts after the window is up, so that the messages of showing it pass unchanged.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form->Widget()));
    swallowSysChar = true;
    struct Counter {
        int keys = 0;
        void onKey(TObject*, char32_t&) { ++keys; }
    } counter;
    form->OnKeyPress = TKeyPressEvent(&counter, &Counter::onKey);
    form->KeyPreview = true;
    QTest::keyClick(form->Widget(), Qt::Key_F, Qt::AltModifier);
    bool sawSysChar = false;
    // Alt+F must be seen as WM_SYSCHAR here and yet raise no OnKeyPress below.
    for (const Seen& s : seen) sawSysChar |= s.code == hpGetMessage && s.msg == WM_SYSCHAR;
    EXPECT_TRUE(sawSysChar);
    EXPECT_EQ(counter.keys, 0);
    delete form;
}

}  // namespace
