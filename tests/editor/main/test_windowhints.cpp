// What the window manager reads of the editor's windows: no negative size hint, no minimum over
// the screen, no window over the screen, and the program's own Open dialog transient for the
// window it is opened from; on screens of three sizes, under two managers, at two scales.
#include "tests/editor/main/bare_form_test.h"

#include "editor/app/editoroptions.h"
#include "editor/main/optioncmds.h"
#include "platform/visual/dialogs.h"
#include "platform/visual/screenshot.h"
#include "shell/sxdialogs.h"
#include "toolbars/BarToolWindow.h"
#include "toolbars/BarToolbar.h"
#include "tests/own_xserver.h"
#include "tests/when_ready.h"
#include "tests/xserver.h"

#include <QApplication>
#include <QFile>
#include <QGroupBox>
#include <QMessageBox>
#include <QPrintDialog>
#include <QPushButton>
#include <QProcess>
#include <QScreen>
#include <QStandardPaths>

#include <xcb/xcb.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

struct Hints {
    long flags = 0;
    int baseWidth = 0, baseHeight = 0, minWidth = 0, minHeight = 0;
};

// WM_NORMAL_HINTS as the server has them: 18 numbers, the flags first, the minimum at 5 and 6,
// the base size at 15 and 16.
Hints NormalHints(QWidget* W)
{
    Hints h;
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(c)) {
        xcb_disconnect(c);
        return h;
    }
    auto* r = xcb_get_property_reply(
        c, xcb_get_property(c, 0, xcb_window_t(W->winId()), XCB_ATOM_WM_NORMAL_HINTS, XCB_ATOM_ANY, 0, 18),
        nullptr);
    if (r && xcb_get_property_value_length(r) >= 18 * 4) {
        int32_t v[18];
        std::memcpy(v, xcb_get_property_value(r), sizeof v);
        h.flags = v[0];
        if (v[0] & 16) h.minWidth = v[5], h.minHeight = v[6];     // PMinSize
        if (v[0] & 256) h.baseWidth = v[15], h.baseHeight = v[16];  // PBaseSize
    }
    std::free(r);
    xcb_disconnect(c);
    return h;
}

}  // namespace

using WindowHints = BareMainFormTest;

// The main window, a dialog, a box over it, the floating toolbar and the Open dialog: hints a
// manager that obeys them to the letter can follow (a negative base size made fluxbox size
// windows 65,534 pixels square), none larger than the screen, and the Open dialog belongs to
// the main window although it is of the plain, sizeable kind.
TEST_F(WindowHints, NoWindowHasANegativeHintOrASizeOverTheScreen)
{
    QOR_REQUIRE_WINDOW_MANAGER(x, wm);
    qorTestApp();
    form = new TQorQEForm(nullptr);
    Application->SetMainForm(form);
    FinishControlUpdate(form);
    form->Show();
    ASSERT_TRUE(x->Show(form->Widget()));
    QWidget* main = form->Widget();
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    const QSize room = QGuiApplication::primaryScreen()->availableGeometry().size();
    const std::string at = std::to_string(screen.width()) + "x" + std::to_string(screen.height()) + " points";
    auto sound = [&](QWidget* W, const std::string& What) {
        SCOPED_TRACE(What + " on " + at);
        const double ratio = W->devicePixelRatio();
        // In the server's pixels: at 200 % each point is 2 by 2 of them. A window is fitted to
        // the screen once the manager has framed it: waited for.
        auto framed = [&] { return x->Geometry(W).marginsAdded(wm.FrameExtents(W)); };
        auto fits = [&] {
            return framed().width() <= screen.width() * ratio && framed().height() <= screen.height() * ratio;
        };
        EXPECT_TRUE(QTest::qWaitFor([&] { return wm.State(W) == 1 && fits(); }, 15000))
            << "shown by the manager (state " << wm.State(W) << "), framed " << framed().width() << "x"
            << framed().height();
        const Hints h = NormalHints(W);
        EXPECT_GE(h.baseWidth, 0);
        EXPECT_GE(h.baseHeight, 0);
        EXPECT_LE(h.minWidth, room.width() * ratio);
        EXPECT_LE(h.minHeight, room.height() * ratio);
    };
    sound(main, "main window");
    form->EditorToolbar->SetFloating(true);
    if (TBarFloatingWindowParent* bar = form->EditorToolbar->FloatingParent()) {
        ASSERT_TRUE(QTest::qWaitFor([&] { return bar->Widget()->isVisible(); }, 5000));
        sound(bar->Widget(), "floating toolbar");
    }

    QtUiService real;
    qor::platform::setUiService(&real);
    TForm dialog(nullptr);
    dialog.SetBorderStyle(bsDialog);
    dialog.SetCaption("Spelling Options");
    dialog.Position = poScreenCenter;
    dialog.SetClientWidth(360);
    dialog.SetClientHeight(240);
    WhenReady([&] { return dialog.Widget()->isVisible(); },
              [&](bool) {
                  sound(dialog.Widget(), "dialog");
                  WhenReady([] { return qobject_cast<QMessageBox*>(QApplication::activeModalWidget()) != nullptr; },
                            [&](bool) {
                                auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
                                if (!box) return;
                                sound(box, "box");
                                box->done(0);
                            });
                  qor::platform::uiService().messageBox(0, "ZEVE Rezevazev: Save Changes?",
                                                        "Save changes to the dictionary?", qor::platform::MB_YESNO);
                  dialog.SetModalResult(mrCancel);
              });
    dialog.ShowModal();
    qor::platform::setUiService(&ui);

    TSxOpenDlg open(nullptr);
    bool owned = false;
    WhenReady([] { return QApplication::activeModalWidget() && QApplication::activeModalWidget()->isVisible(); },
              [&](bool) {
                  QWidget* files = QApplication::activeModalWidget();
                  owned = QTest::qWaitFor(
                      [&] { return wm.TransientFor(files) == static_cast<unsigned long>(main->winId()); }, 5000);
                  sound(files, "Open dialog");
                  SaveScreenshot(form, "TSxFrmOpenDlg_owned_by_the_main_window");
                  files->close();
              });
    open.Execute();
    EXPECT_TRUE(owned) << "the Open dialog is transient for the main window";
    Application->SetMainForm(nullptr);
}

// On a small screen (1024x768 at 200 %, 1366x768 at 150 %): the first-start questions asked
// before the main window is there, the main window normal and maximised, Editor Options, About
// and Printer Setup each have their frame inside the work area and their default button in
// sight.
TEST_F(WindowHints, EveryWindowFitsTheWorkAreaWithItsDefaultButtonInSight)
{
    QOR_REQUIRE_WINDOW_MANAGER(x, wm);
    qorTestApp();
    const QRect work = QGuiApplication::primaryScreen()->availableGeometry();
    auto describe = [](const QRect& R) {
        return std::to_string(R.x()) + "," + std::to_string(R.y()) + " " + std::to_string(R.width()) + "x" +
               std::to_string(R.height());
    };
    // A maximised window's borders may stand past the screen's edges (icewm hides them there):
    // its inside must fit.
    auto fits = [&](QWidget* W, QWidget* Default, const std::string& What, bool Maximised = false) {
        SCOPED_TRACE(What);
        const double ratio = W->devicePixelRatio();
        const QRect room(QPoint(int(work.x() * ratio), int(work.y() * ratio)),
                         QSize(int(work.width() * ratio), int(work.height() * ratio)));
        auto framed = [&] {
            return Maximised ? x->Geometry(W) : x->Geometry(W).marginsAdded(wm.FrameExtents(W));
        };
        EXPECT_TRUE(QTest::qWaitFor([&] { return wm.State(W) == 1 && room.contains(framed()); }, 15000))
            << "framed at " << describe(framed()) << " in the work area " << describe(room);
        if (Default) {
            const QRect button(Default->mapTo(W, QPoint(0, 0)), Default->size());
            EXPECT_TRUE(Default->isVisible() && W->rect().contains(button))
                << "the default button at " << describe(button) << " in " << describe(W->rect());
        }
        SaveScreenshot(W, "small_screen_" + What);
    };
    QtUiService real;
    qor::platform::setUiService(&real);
    // A box is looked at once it shows, and answered.
    auto box = [&](uint32_t Owner, const std::string& Caption, const std::string& Text, const std::string& What) {
        WhenReady([] { return qobject_cast<QMessageBox*>(QApplication::activeModalWidget()) != nullptr; },
                  [&](bool) {
                      auto* b = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
                      if (!b) return;
                      fits(b, b->defaultButton(), What);
                      b->done(0);
                  });
        qor::platform::uiService().messageBox(Owner, Caption, Text,
                                              qor::platform::MB_YESNO | qor::platform::MB_ICONQUESTION);
    };
    box(0, "ZEVE Rezevazev: View Getting Started Page?",
        "Would you like to view the Getting Started documentation page (recommended)?", "welcome_question");
    box(0, "ZEVE Rezevazev: Add Associations To The Desktop?",
        "Do you want the desktop to open HTML files, style sheets and scripts with Qor ZEVE Rezevazev?",
        "associations_question");

    form = new TQorQEForm(nullptr);
    Application->SetMainForm(form);
    FinishControlUpdate(form);
    BindOptionCommands(form);
    form->Show();
    ASSERT_TRUE(x->Show(form->Widget()));
    QWidget* main = form->Widget();
    fits(main, nullptr, "main_window");
    form->SetWindowState(wsMaximized);
    fits(main, form->StatusBar ? form->StatusBar->Widget() : nullptr, "main_window_maximised", true);
    form->SetWindowState(wsNormal);
    fits(main, nullptr, "main_window_normal_again");

    ASSERT_NE(EditorOptionsForm, nullptr);
    WhenReady([] { return EditorOptionsForm->Widget()->isVisible(); },
              [&](bool) {
                  fits(EditorOptionsForm->Widget(), EditorOptionsForm->OKBtn->Widget(), "editor_options");
                  // The page shown first has its group captions whole: none scrolled past the
                  // page's left edge by the control that took the focus.
                  for (QGroupBox* group : EditorOptionsForm->Widget()->findChildren<QGroupBox*>()) {
                      if (!group->isVisible()) continue;
                      EXPECT_GE(group->x(), 0) << group->title().toStdString() << " cut at the left";
                  }
                  EditorOptionsForm->SetModalResult(mrCancel);
              });
    EditorOptionsForm->ShowModal();
    box(static_cast<uint32_t>(GetMainWindowHandle(1)), "ZEVE Rezevazev: About Qor ZEVE Rezevazev Lite...",
        AboutText(), "about");
    WhenReady([] { return qobject_cast<QPrintDialog*>(QApplication::activeModalWidget()) != nullptr; },
              [&](bool) {
                  auto* printer = qobject_cast<QPrintDialog*>(QApplication::activeModalWidget());
                  if (!printer) return;
                  QPushButton* ok = nullptr;
                  for (QPushButton* b : printer->findChildren<QPushButton*>())
                      if (b->isDefault()) ok = b;
                  fits(printer, ok, "printer_setup");
                  printer->close();
              });
    TPrinterSetupDialog(nullptr).Execute();
    qor::platform::setUiService(&ui);
    Application->SetMainForm(nullptr);
}

// A window given a new size where it stands keeps its frame there, in the server's pixels: at a
// scale the toolkit sends the size with the inside's place rounded to whole points, which moved
// the frame a pixel (fluxbox: back from maximised, 1,0 and one pixel past the screen's edge).
TEST_F(WindowHints, AWindowResizedWhereItStandsKeepsItsFrameThere)
{
    QOR_REQUIRE_WINDOW_MANAGER(x, wm);
    qorTestApp();
    TForm window(nullptr);
    window.SetCaption("Resized where it stands");
    window.SetBounds(0, 0, 300, 200);
    window.Show();
    ASSERT_TRUE(x->Show(window.Widget()));
    QWidget* main = window.Widget();
    const double ratio = main->devicePixelRatio();
    auto framed = [&] { return x->Geometry(main).marginsAdded(wm.FrameExtents(main)); };
    struct Step {
        int left, top, width, height;
    };
    for (const Step s :
         {Step{0, 0, 280, 190}, Step{0, 0, 300, 200}, Step{41, 17, 263, 171}, Step{41, 17, 250, 160}}) {
        const std::string what = std::to_string(s.left) + "," + std::to_string(s.top) + " " +
                                 std::to_string(s.width) + "x" + std::to_string(s.height);
        SCOPED_TRACE(what);
        window.SetBounds(s.left, s.top, s.width, s.height);
        const QPoint want(int(s.left * ratio), int(s.top * ratio));
        const QSize inside(int(s.width * ratio), int(s.height * ratio));
        EXPECT_TRUE(QTest::qWaitFor(
            [&] { return framed().topLeft() == want && x->Geometry(main).size() == inside; }, 10000))
            << "framed at " << framed().x() << "," << framed().y() << " " << x->Geometry(main).width() << "x"
            << x->Geometry(main).height() << ", asked for " << want.x() << "," << want.y();
    }
    SaveScreenshot(main, "resized_where_it_stands");
}

namespace {

// One row of a table: the named test in a child of this program on the server, under the
// manager, at the scale; it passes there, not skipped.
void runRow(const OwnXServer& Server, const char* Manager, const char* Scale, const char* Test)
{
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("DISPLAY", QString::fromStdString(Server.Display()));
    env.insert("QT_QPA_PLATFORM", "xcb");
    env.insert("QOR_TEST_PLATFORM", "xcb");
    env.insert("QT_SCALE_FACTOR", Scale);
    env.insert("QOR_TEST_WINDOW_MANAGER", Manager);
    env.insert("QOR_WINDOW_HINTS_ROW", "1");
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QFile::symLinkTarget("/proc/self/exe"), {QString("--gtest_filter=") + Test});
    ASSERT_TRUE(child.waitForStarted(10000));
    const bool ended = child.waitForFinished(120000);
    const QString out = QString::fromUtf8(child.readAll());
    EXPECT_TRUE(ended && child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0 &&
                out.contains("[  PASSED  ] 1 test") && !out.contains("SKIPPED"))
        << out.toStdString();
}

}  // namespace

// The test above in a child of this program on a server of each screen size, under openbox and
// fluxbox, at scale 1 and 2: one server per size, shared by its rows.
TEST(WindowHintsTable, EveryScreenSizeManagerAndScale)
{
    if (qEnvironmentVariableIsSet("QOR_WINDOW_HINTS_ROW")) GTEST_SKIP() << "a row of the table itself";
    if (qEnvironmentVariable("QOR_TEST_PLATFORM") != "xcb") GTEST_SKIP() << "runs in the X pass only";
    if (QStandardPaths::findExecutable("Xvfb").isEmpty()) GTEST_SKIP() << "needs Xvfb";
    struct Size {
        int width, height;
    };
    for (const Size size : {Size{1024, 768}, Size{1920, 1080}, Size{3840, 2160}}) {
        OwnXServer server(size.width, size.height);
        ASSERT_TRUE(server.Running()) << "Xvfb " << size.width << "x" << size.height << ": " << server.Failure();
        for (const char* manager : {"openbox", "fluxbox"}) {
            if (QStandardPaths::findExecutable(manager).isEmpty()) {
                ADD_FAILURE() << manager << " is not installed (scripts/install-deps)";
                continue;
            }
            for (const char* scale : {"1", "2"}) {
                const std::string row = std::to_string(size.width) + "x" + std::to_string(size.height) + " " +
                                        manager + " at scale " + scale;
                SCOPED_TRACE(row);
                runRow(server, manager, scale, "WindowHints.NoWindowHasANegativeHintOrASizeOverTheScreen");
            }
        }
    }
}

// The small screens, each under the three managers: a child of this program per row.
TEST(WindowHintsTable, SmallScreensUnderEveryManager)
{
    if (qEnvironmentVariableIsSet("QOR_WINDOW_HINTS_ROW")) GTEST_SKIP() << "a row of the table itself";
    if (qEnvironmentVariable("QOR_TEST_PLATFORM") != "xcb") GTEST_SKIP() << "runs in the X pass only";
    if (QStandardPaths::findExecutable("Xvfb").isEmpty()) GTEST_SKIP() << "needs Xvfb";
    struct Row {
        int width, height;
        const char* scale;
    };
    for (const Row size : {Row{1024, 768, "2"}, Row{1366, 768, "1.5"}}) {
        OwnXServer server(size.width, size.height);
        ASSERT_TRUE(server.Running()) << "Xvfb " << size.width << "x" << size.height << ": " << server.Failure();
        for (const char* manager : {"openbox", "fluxbox", "icewm"}) {
            if (QStandardPaths::findExecutable(manager).isEmpty()) {
                ADD_FAILURE() << manager << " is not installed (scripts/install-deps)";
                continue;
            }
            SCOPED_TRACE(std::to_string(size.width) + "x" + std::to_string(size.height) + " " + manager +
                         " at scale " + size.scale);
            runRow(server, manager, size.scale, "WindowHints.EveryWindowFitsTheWorkAreaWithItsDefaultButtonInSight");
        }
    }
}

// The window resized where it stands, at scale 2 under the three managers.
TEST(WindowHintsTable, AtScale2AResizedWindowKeepsItsFrameUnderEveryManager)
{
    if (qEnvironmentVariableIsSet("QOR_WINDOW_HINTS_ROW")) GTEST_SKIP() << "a row of the table itself";
    if (qEnvironmentVariable("QOR_TEST_PLATFORM") != "xcb") GTEST_SKIP() << "runs in the X pass only";
    if (QStandardPaths::findExecutable("Xvfb").isEmpty()) GTEST_SKIP() << "needs Xvfb";
    OwnXServer server(1024, 768);
    ASSERT_TRUE(server.Running()) << "Xvfb 1024x768: " << server.Failure();
    for (const char* manager : {"openbox", "fluxbox", "icewm"}) {
        if (QStandardPaths::findExecutable(manager).isEmpty()) {
            ADD_FAILURE() << manager << " is not installed (scripts/install-deps)";
            continue;
        }
        SCOPED_TRACE(manager);
        runRow(server, manager, "2", "WindowHints.AWindowResizedWhereItStandsKeepsItsFrameThere");
    }
}
