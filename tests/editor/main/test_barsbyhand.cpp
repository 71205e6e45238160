// The bars of the main window by hand on the X server: the menu loop's keys (Alt, Alt with a
// letter, F10, the arrows, letters inside an open menu, Escape), the context menus with the
// right button held, the toolbar buttons' hints under a resting mouse. The floating toolbar is
// test_floatingbars.cpp's.
#include "tests/editor/main/bare_form_test.h"

#include "components/editor/view/zovedu.h"

#include "platform/visual/extctrls.h"
#include "platform/visual/screenshot.h"
#include "platform/visual/stdctrls_statusbar.h"
#include "tests/xserver.h"
#include "toolbars/BarDock.h"
#include "toolbars/BarHint.h"
#include "toolbars/BarItem_loop.h"
#include "toolbars/BarItem_popup.h"
#include "toolbars/BarItem_view.h"
#include "toolbars/BarToolWindow.h"
#include "toolbars/BarToolbar.h"

#include <QApplication>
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

// A context menu opened by a right-button press follows the right button: dragged onto an
// entry and let go there, the entry runs and the menu closes.
TEST_F(BarsByHand, ARightButtonDragChoosesAContextMenuEntry)
{
    x = XServer::Get();
    if (!x) GTEST_SKIP() << "needs an X server (QOR_TEST_PLATFORM=xcb under xvfb-run)";
    ShowForm();
    ASSERT_TRUE(x->Focus(form->Widget()));
    TCustomMemoSource* text = form->CurrentMemo->GetSource();
    text->SetTextUtf8("one\ntwo\nthree");
    prg->intf->Flags40 |= interfaceclass::ResultsWindow;
    form->ApplyInterfaceOptions(0);
    // The Messages page shows its list as a validation leaves it.
    form->ResultsPageControl->SetActivePage(form->MessagesTabSheet);
    form->MessagesPanel->SetVisible(false);
    form->ResultsListView->SetVisible(true);
    x->Settle();
    const struct {
        TWinControl* control;
        TBarPopupMenu* menu;
        const char* entry;
        std::function<bool()> ran;
    } rows[] = {
        {form->CurrentMemo, form->EditorPopupMenu, "EditorPopupSelectAll",
         [&] { return text->GetSelectionType() != stNotSelected; }},
        {form->ResultsListView, form->ResultsPopupMenu, "HideResultsWindow",
         [&] { return !(prg->intf->Flags40 & interfaceclass::ResultsWindow); }},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.entry);
        ASSERT_TRUE(row.control->Showing());
        ASSERT_FALSE(row.ran());
        // The press opens the menu and its loop runs inside the press's handling: a timer
        // drags onto the entry and lets go.
        bool released = false;
        QTimer poll;
        WhenPopupShows(poll, [&](TBarPopupWindowView* view) {
            ASSERT_EQ(view->ParentItem, row.menu->GetItems());
            TBarItemViewer* v = view->Find(form->Item(row.entry));
            ASSERT_NE(v, nullptr);
            QWidget* popup = view->Popup()->Widget();
            const TPoint c = view->ViewToScreen({(v->BoundsRect.Left + v->BoundsRect.Right) / 2,
                                                 (v->BoundsRect.Top + v->BoundsRect.Bottom) / 2});
            const QPoint at = QPoint(c.X, c.Y) - x->Geometry(popup).topLeft();
            x->MoveTo(popup, at - QPoint(0, v->BoundsRect.Height()));
            x->MoveTo(popup, at);
            SaveScreenshot(view->Popup(), "TQorQEForm_right_drag_" + row.menu->GetName());
            released = true;
            x->Release(3);
        });
        QTimer::singleShot(10000, &poll, [] {
            if (MenuLoopRunning()) CancelMenuLoop();
        });
        QWidget* w = row.control->Widget();
        x->Press(w, w->rect().center(), 3);
        EXPECT_TRUE(QTest::qWaitFor([&] { return released && !MenuLoopRunning(); }, 10000))
            << "the release closes the menu";
        EXPECT_TRUE(QTest::qWaitFor(row.ran, 5000)) << "the entry under the release ran";
    }
}

// The mouse resting on a button of either main toolbar puts the button's hint on the status
// line and shows it as a tooltip; off the toolbar the status line's hint goes again.
TEST_F(BarsByHand, RestingOnAToolbarButtonShowsItsHint)
{
    x = XServer::Get();
    if (!x) GTEST_SKIP() << "needs an X server (QOR_TEST_PLATFORM=xcb under xvfb-run)";
    ShowForm();
    ASSERT_TRUE(x->Focus(form->Widget()));
    x->Settle();
    auto status = [&] { return form->StatusBar->GetPanels()->Items(3)->GetText(); };
    int buttons = 0;
    for (TBarToolbar* bar : {form->EditorToolbar, form->SmallToolbar}) {
        ASSERT_TRUE(bar->Showing());
        TBarView* view = bar->View();
        for (int i = 0; i < view->ViewerCount(); ++i) {
            TBarItemViewer* v = view->Viewers(i);
            if (!v->Show || v->OffEdge || v->Item->GetHint().empty()) continue;
            const std::string hint = v->Item->GetHint();
            SCOPED_TRACE(hint);
            ++buttons;
            const TRect r = v->BoundsRect;
            x->MoveTo(bar->Widget(), QPoint((r.Left + r.Right) / 2 - 2, (r.Top + r.Bottom) / 2 - 2));
            x->MoveTo(bar->Widget(), QPoint((r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2));
            EXPECT_TRUE(QTest::qWaitFor([&] { return status() == hint; }, 5000)) << status();
            EXPECT_TRUE(QTest::qWaitFor(
                [&] { return BarHintWindow() && BarHintWindow()->IsHintVisible() && BarHintText() == hint; },
                5000))
                << "a tooltip";
            if (hint == "Find") SaveScreenshot(form, "TQorQEForm_hint_of_Find");
        }
    }
    EXPECT_GE(buttons, 20);
    x->MoveTo(form->CurrentMemo->Widget(), form->CurrentMemo->Widget()->rect().center());
    EXPECT_TRUE(QTest::qWaitFor([&] { return status().empty() && !BarHintWindow(); }, 5000)) << status();
}

}  // namespace
