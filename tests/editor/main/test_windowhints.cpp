// What the window manager reads of the editor's windows: no negative size hint, no minimum over
// the screen, no window over the screen, and the program's own Open dialog transient for the
// window it is opened from; on screens of three sizes, under two managers, at two scales.
#include "tests/editor/main/bare_form_test.h"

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
#include <QMessageBox>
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
                QProcess child;
                QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
                env.insert("DISPLAY", QString::fromStdString(server.Display()));
                env.insert("QT_QPA_PLATFORM", "xcb");
                env.insert("QOR_TEST_PLATFORM", "xcb");
                env.insert("QT_SCALE_FACTOR", scale);
                env.insert("QOR_TEST_WINDOW_MANAGER", manager);
                env.insert("QOR_WINDOW_HINTS_ROW", "1");
                child.setProcessEnvironment(env);
                child.setProcessChannelMode(QProcess::MergedChannels);
                child.start(QFile::symLinkTarget("/proc/self/exe"),
                            {"--gtest_filter=WindowHints.NoWindowHasANegativeHintOrASizeOverTheScreen"});
                ASSERT_TRUE(child.waitForStarted(10000));
                const bool ended = child.waitForFinished(120000);
                const QString out = QString::fromUtf8(child.readAll());
                EXPECT_TRUE(ended && child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0 &&
                            out.contains("[  PASSED  ] 1 test") && !out.contains("SKIPPED"))
                    << out.toStdString();
            }
        }
    }
}
