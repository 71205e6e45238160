// Keys typed right after a box is closed with Alt+F4 reach the page, under each window manager
// the suite starts: the manager takes the F4 (and under some the Alt's press too), the release
// of the Alt comes to the main window, and the menu bar must not take it as a bare Alt.
#include "tool_test_util.h"

#include "editor/main/optioncmds.h"
#include "platform/visual/dialogs.h"
#include "platform/visual/screenshot.h"
#include "tests/when_ready.h"
#include "tests/xserver.h"
#include "toolbars/BarItem_loop.h"

#include <QApplication>
#include <QMessageBox>
#include <QPrintDialog>
#include <QStandardPaths>

#include <functional>
#include <string>

namespace {

struct AfterABox : MainWindowTest {
    void SetUp() override
    {
        MainWindowTest::SetUp();
        BindOptionCommands(form);
        Application->SetMainForm(form);
    }
    void TearDown() override
    {
        Application->SetMainForm(nullptr);
        MainWindowTest::TearDown();
    }
};

}  // namespace

// About, Printer Setup and "Save Changes?" each opened over a page, closed by Alt+F4 as the
// window manager does it, and a word typed at once: it reaches the page, and the menu bar is
// left as it was. Under icewm ten rounds, as the fault it guards came and went there.
TEST_F(AfterABox, KeysTypedAfterAltF4OnABoxReachThePage)
{
    QOR_REQUIRE_XSERVER(x);
    QtUiService real;
    qor::platform::setUiService(&real);
    struct Box {
        const char* name;
        std::function<void()> open;
    };
    const std::vector<Box> boxes = {
        {"About", [&] { click("HelpAboutQor"); }},
        {"Printer Setup", [&] { click("FilePrinterSetup"); }},
        {"Save Changes?", [&] { form->CloseFileTab(nullptr, -1, 1); }},
    };
    for (const char* manager : {"openbox", "fluxbox", "icewm"}) {
        SCOPED_TRACE(manager);
        if (QStandardPaths::findExecutable(manager).isEmpty()) {
            ADD_FAILURE() << manager << " is not installed (scripts/install-deps)";
            continue;
        }
        XWindowManager wm(manager);
        ASSERT_TRUE(wm.Running()) << manager << " did not take the screen";
        ASSERT_TRUE(x->Show(form->Widget()));
        const int rounds = std::string(manager) == "icewm" ? 10 : 2;
        for (int round = 1; round <= rounds; ++round)
            for (const Box& box : boxes) {
                SCOPED_TRACE(std::string(box.name) + ", round " + std::to_string(round));
                const std::string word = "k" + std::to_string(round) + "m";
                fileinfoclass* d = open(file("page.html", "<p>x</p>\n"));
                ASSERT_NE(d, nullptr);
                d->source->SetModified(true);  // so that closing it asks
                // Given the keyboard as a task bar does, through the manager: a manager that
                // did not give it knows of no window the box is opened from.
                wm.Activate(form->Widget());
                ASSERT_TRUE(
                    QTest::qWaitFor([&] { return QApplication::activeWindow() == form->Widget(); }, 15000));
                x->Click(form->ZOVedu->Widget(),
                         QPoint(form->ZOVedu->PaintX() + 2, form->ZOVedu->LineHeight() / 2));
                x->Settle();
                ASSERT_TRUE(QTest::qWaitFor([&] { return form->ZOVedu->Focused(); }, 5000));
                bool closed = false;
                std::string seen;
                WhenReady(
                    [&] {
                        QWidget* modal = QApplication::activeModalWidget();
                        return modal && modal->isVisible() && wm.State(modal) == 1 &&
                               QApplication::activeWindow() == modal && x->Focused() == modal;
                    },
                    [&](bool ready) {
                        QWidget* modal = QApplication::activeModalWidget();
                        if (!ready) {
                            seen = modal ? "state " + std::to_string(wm.State(modal)) + ", active " +
                                               std::to_string(QApplication::activeWindow() == modal) +
                                               ", focused " + std::to_string(x->Focused() == modal)
                                         : "no box";
                            if (modal) modal->close();
                            return;
                        }
                        x->Key("alt+F4");
                        closed = true;
                        // A box the manager did not close would hold the test in its loop for
                        // ever: closed here, and the round fails below.
                        WhenReady([] { return QApplication::activeModalWidget() == nullptr; },
                                  [&](bool gone) {
                                      if (gone) return;
                                      seen = "the manager did not close the box";
                                      closed = false;
                                      if (QWidget* still = QApplication::activeModalWidget()) still->close();
                                  },
                                  15000);
                    },
                    15000);
                box.open();
                EXPECT_TRUE(closed) << "the box was shown and given the keyboard: " << seen;
                ASSERT_TRUE(
                    QTest::qWaitFor([] { return QApplication::activeModalWidget() == nullptr; }, 15000));
                ASSERT_TRUE(
                    QTest::qWaitFor([&] {
                        return QApplication::activeWindow() == form->Widget() && x->Focused() == form->Widget() &&
                               wm.ShowsActive(form->Widget());
                    }, 15000))
                    << "the main window has the keyboard back, in the toolkit, on the X server and for the manager";
                x->Type(word);
                x->Settle();
                EXPECT_TRUE(QTest::qWaitFor([&] { return text().find(word) != std::string::npos; }, 5000))
                    << "the text typed reached the page: " << text();
                EXPECT_FALSE(MenuLoopRunning()) << "the menu bar was left in keyboard mode";
                if (HasFailure()) {
                    SaveScreenshot(form, std::string("TQorQEForm_keys_lost_after_a_box_under_") + manager);
                    if (MenuLoopRunning()) x->Key("Escape");
                    return;
                }
                if (doc() == d) {
                    d->source->SetModified(false);
                    form->CloseFileTab(nullptr, -1, 0);
                }
            }
    }
    qor::platform::setUiService(&ui);
}
