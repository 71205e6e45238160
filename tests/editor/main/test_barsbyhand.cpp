// The menu bar of the main window by hand on the X server: the menu loop's keys (Alt, Alt with
// a letter, F10, the arrows, letters inside an open menu, Escape). The floating toolbar is
// test_floatingbars.cpp's.
#include "tests/editor/main/bare_form_test.h"

#include "platform/visual/screenshot.h"
#include "tests/xserver.h"
#include "toolbars/BarDock.h"
#include "toolbars/BarItem_view.h"
#include "toolbars/BarToolWindow.h"
#include "toolbars/BarToolbar.h"

#include <QTimer>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

struct BarsByHand : BareMainFormTest {
    XServer* x = nullptr;

    TBarView* bar() { return form->EditorMainMenu->View(); }
    // The captions selected from the menu bar down through the open menus, "-" for a menu
    // without a selection; empty while the menu bar runs no loop.
    std::string path()
    {
        if (!(bar()->State & vsOpen)) return "";
        std::string s;
        for (TBarView* v = bar(); v; v = v->OpenPopupView) {
            if (!s.empty()) s += " > ";
            s += v->Selected ? v->Selected->Item->GetCaption() : std::string("-");
        }
        return s;
    }

    struct Step {
        std::vector<std::string> keys;
        std::string want;  // the path once the keys have been handled
    };
    // Sends each step's keys and waits for the step's path before the next, all from the event
    // loop, whichever loop runs it: a key that opens a menu returns only when the menu's modal
    // loop ends, so the keys go out from one timer and another watches for the path meanwhile.
    std::vector<std::string> run(const std::vector<Step>& Steps)
    {
        std::vector<std::string> seen;
        std::function<void(size_t)> send = [&](size_t i) {
            if (i == Steps.size()) return;
            QTimer::singleShot(0, [&, i] {
                auto* watch = new QTimer;
                auto waited = std::make_shared<int>(0);
                watch->setInterval(20);
                QObject::connect(watch, &QTimer::timeout, [&, i, watch, waited] {
                    if (path() != Steps[i].want && ++*waited < 100) return;  // two seconds
                    watch->stop();
                    watch->deleteLater();
                    seen.push_back(path());
                    send(i + 1);
                });
                watch->start();
                for (const std::string& k : Steps[i].keys) x->Key(k);
            });
        };
        send(0);
        EXPECT_TRUE(QTest::qWaitFor([&] { return seen.size() == Steps.size(); }, 60000));
        return seen;
    }
    static std::vector<std::string> wants(const std::vector<Step>& Steps)
    {
        std::vector<std::string> r;
        for (const Step& s : Steps) r.push_back(s.want);
        return r;
    }
};

TEST_F(BarsByHand, MenuLoopKeys)
{
    x = XServer::Get();
    if (!x) GTEST_SKIP() << "needs an X server (QOR_TEST_PLATFORM=xcb under xvfb-run)";
    ShowForm();
    ASSERT_TRUE(x->Focus(form->Widget()));
    x->Settle();
    const std::vector<Step> steps = {
        {{"alt+f"}, "&File > &New"},
        {{"Down"}, "&File > &Open..."},
        {{"Up", "Up"}, "&File > E&xit"},
        {{"Right"}, "&Edit > &Undo"},
        {{"Left"}, "&File > &New"},
        {{"Escape"}, "&File"},
        {{"Escape"}, ""},
        {{"Alt_L"}, "&File"},
        {{"Right"}, "&Edit"},
        {{"Down"}, "&Edit > &Undo"},
        {{"Escape", "Escape"}, ""},
        {{"F10"}, "&File"},
        {{"Escape"}, ""},
        {{"alt+s"}, "&Search > &Find..."},
        {{"End"}, "&Search > &Replace..."},
        {{"Home"}, "&Search > &Find..."},
        {{"Escape", "Escape"}, ""},
        // A submenu opens with Right and Escape closes only it.
        {{"alt+f"}, "&File > &New"},
        {{"Down"}, "&File > &Open..."},
        {{"Right"}, "&File > &Open... > -" /* no recent files yet */},
        {{"Escape"}, "&File > &Open..."},
        {{"Escape", "Escape"}, ""},
        // A letter no entry has changes nothing; the letter of an entry clicks it.
        {{"alt+v"}, "&View > Toolb&ar (Main)"},
        {{"q"}, "&View > Toolb&ar (Main)"},
        {{"b"}, ""},
    };
    const bool statusBar = prg->intf->Flags40 & interfaceclass::StatusBar;
    std::vector<std::string> seen = run(steps);
    EXPECT_EQ(seen, wants(steps));
    EXPECT_NE(bool(prg->intf->Flags40 & interfaceclass::StatusBar), statusBar)
        << "Alt+V, B toggles the status bar";
    SaveScreenshot(form, "TQorQEForm_after_menu_keys");
}

}  // namespace
