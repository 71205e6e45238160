// The main window under a window manager, as a person meets it on a desktop: minimised while
// another program has the keyboard, it comes back from the task bar with its floating toolbar
// and stays; its dialogs, boxes and floating toolbars belong to the window they are opened from
// (transient for it, kept off the task bar) and open centred on it.
#include "tests/editor/main/bare_form_test.h"

#include "platform/visual/dialogs.h"
#include "platform/visual/screenshot.h"
#include "tests/when_ready.h"
#include "tests/xserver.h"
#include "toolbars/BarToolWindow.h"
#include "toolbars/BarToolbar.h"

#include <QDeadlineTimer>
#include <QFileDialog>
#include <QMessageBox>
#include <QPrintDialog>
#include <QPointer>
#include <QScreen>

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>

#include <string>
#include <vector>

namespace {

const int StateLimitMs = 15000;

struct UnderWindowManager : BareMainFormTest {
    XServer* x = nullptr;
    XWindowManager* wm = nullptr;

    void SetUp() override
    {
        BareMainFormTest::SetUp();
        qorTestApp();
    }
    void TearDown() override
    {
        if (Application->MainForm() == form) Application->SetMainForm(nullptr);
        BareMainFormTest::TearDown();
    }
    // The program's main window, shown and active.
    void showMain()
    {
        form = new TQorQEForm(nullptr);
        Application->SetMainForm(form);
        FinishControlUpdate(form);
        form->Show();
        ASSERT_TRUE(x->Show(form->Widget())) << "window manager's state " << wm->State(form->Widget());
    }
    TBarToolbar* toolbar() { return form->EditorToolbar; }
    QWidget* floatingParent()
    {
        return toolbar()->FloatingParent() ? toolbar()->FloatingParent()->Widget() : nullptr;
    }
    // The main toolbar dragged by its handle into the middle of the window, where it floats.
    void floatToolbar()
    {
        TBarToolbar* tb = toolbar();
        x->Press(tb->Widget(), QPoint(4, tb->GetHeight() / 2));
        x->MoveTo(form->Widget(), QPoint(300, 300));
        x->MoveTo(form->Widget(), QPoint(320, 320));
        x->Release();
        ASSERT_TRUE(
            QTest::qWaitFor([&] { return floatingParent() && floatingParent()->isVisible(); }, StateLimitMs));
    }
    bool shownNormal(QWidget* W) { return W && wm->State(W) == 1 && wm->Mapped(W); }
    // Whether Holds stays true for the whole second after it first holds.
    bool holdsForASecond(const std::function<bool()>& Holds)
    {
        if (!QTest::qWaitFor(Holds, StateLimitMs)) return false;
        const QDeadlineTimer second(1000);
        while (!second.hasExpired()) {
            QTest::qWait(20);
            if (!Holds()) return false;
        }
        return true;
    }
};

}  // namespace

// A manager reads a window's title as it frames it, and a title set meanwhile went unseen
// (fluxbox showed "[Untitled]" beside the page a start opened): once framed, the window tells
// its title again, and the manager reads the one it has then.
TEST_F(UnderWindowManager, TheTitleIsToldAgainOnceTheManagerHasFramedTheWindow)
{
    QOR_REQUIRE_WINDOW_MANAGER(server, manager);
    TForm window(nullptr);
    window.SetCaption("Qor ZEVE Rezevazev Lite v3.50 - page.html");
    const auto id = xcb_window_t(window.Widget()->winId());
    // A client of its own, as the manager is, that sees the window's properties change.
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    ASSERT_FALSE(xcb_connection_has_error(c));
    auto atom = [c](const char* Name) {
        auto* r = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(std::strlen(Name)), Name), nullptr);
        const xcb_atom_t a = r ? r->atom : xcb_atom_t(XCB_ATOM_NONE);
        std::free(r);
        return a;
    };
    const xcb_atom_t extents = atom("_NET_FRAME_EXTENTS"), title = atom("_NET_WM_NAME");
    const uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
    xcb_change_window_attributes(c, id, XCB_CW_EVENT_MASK, &mask);
    xcb_flush(c);
    window.Show();
    bool framed = false, toldAfter = false;
    (void)QTest::qWaitFor(
        [&] {
            while (xcb_generic_event_t* e = xcb_poll_for_event(c)) {
                if ((e->response_type & ~0x80) == XCB_PROPERTY_NOTIFY) {
                    const auto* p = reinterpret_cast<xcb_property_notify_event_t*>(e);
                    if (p->window == id && p->atom == extents) framed = true;
                    if (p->window == id && p->atom == title && framed) toldAfter = true;
                }
                std::free(e);
            }
            return toldAfter;
        },
        StateLimitMs);
    xcb_disconnect(c);
    EXPECT_TRUE(framed) << "framed by the manager";
    EXPECT_TRUE(toldAfter) << "the title told again after the frame";
}

// Minimised while the editor had the keyboard, the keyboard then at another program; brought
// back as a task bar does it. Several rounds: the toolbar's hidden state must not carry over.
TEST_F(UnderWindowManager, AMinimisedWindowComesBackWithItsFloatingToolbarAndStays)
{
    QOR_REQUIRE_WINDOW_MANAGER(server, manager);
    x = server;
    wm = &manager;
    showMain();
    floatToolbar();
    QWidget* main = form->Widget();
    QWidget* bar = floatingParent();
    XClient other;
    for (int round = 1; round <= 3; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        ASSERT_TRUE(x->Focus(main));
        wm->Iconify(main);
        ASSERT_TRUE(QTest::qWaitFor([&] { return wm->State(main) == 3; }, StateLimitMs)) << "minimised";
        other.Focus();
        ASSERT_TRUE(QTest::qWaitFor([&] { return !bar->isVisible(); }, StateLimitMs))
            << "the floating toolbar hides with its window";
        wm->Activate(main);
        EXPECT_TRUE(holdsForASecond([&] {
            return shownNormal(main) && bar->isVisible() && shownNormal(bar) && !main->isMinimized();
        })) << "the main window stays back, with its floating toolbar: main window's state "
            << wm->State(main) << ", toolbar shown " << bar->isVisible() << ", its state " << wm->State(bar);
        SaveScreenshot(form, "TQorQEForm_restored_under_a_window_manager_" + std::to_string(round));
        if (HasFailure()) break;
    }
}

// Each dialog and box is transient for the window it was opened from, not for the program's
// hidden leader window; the floating toolbar for the main window; none has a task-bar button;
// each opens centred on its owner.
TEST_F(UnderWindowManager, DialogsBoxesAndToolbarsBelongToTheirWindow)
{
    QOR_REQUIRE_WINDOW_MANAGER(server, manager);
    x = server;
    wm = &manager;
    showMain();
    QWidget* main = form->Widget();
    form->SetBounds(40, 60, 900, 640);
    // A press sent before the window manager moved the window would land where the toolbar's
    // handle was.
    ASSERT_TRUE(x->Placed(main, StateLimitMs)) << "the window manager moved the window: it is at "
                                               << x->Geometry(main).x() << "," << x->Geometry(main).y();
    x->Settle();
    floatToolbar();
    ASSERT_FALSE(HasFatalFailure());
    auto id = [](QWidget* W) { return static_cast<unsigned long>(W->winId()); };
    const char* skip = "_NET_WM_STATE_SKIP_TASKBAR";
    EXPECT_EQ(wm->TransientFor(floatingParent()), id(main));
    EXPECT_TRUE(wm->HasState(floatingParent(), skip));
    EXPECT_EQ(wm->TransientFor(main), 0u);
    EXPECT_FALSE(wm->HasState(main, skip)) << "the main window has its task-bar button";

    // Whether W's centre lies on Owner's, within a few pixels of rounding and frames.
    auto centredOn = [&](QWidget* W, QWidget* Owner) {
        const QPoint d = x->Geometry(W).center() - x->Geometry(Owner).center();
        return std::abs(d.x()) <= 4 && std::abs(d.y()) <= 4;
    };
    struct Seen {
        std::string what;
        unsigned long transientFor, owner;
        bool offTaskBar, centred;
        std::string where;
    };
    std::vector<Seen> seen;
    auto describe = [](const QRect& R) {
        return std::to_string(R.x()) + "," + std::to_string(R.y()) + " " + std::to_string(R.width()) + "x" +
               std::to_string(R.height());
    };
    auto look = [&](QWidget* W, QWidget* Owner, const std::string& What) {
        // The window manager has taken it on once it gave it a state.
        const bool taken = QTest::qWaitFor([&] { return wm->State(W) == 1; }, StateLimitMs);
        EXPECT_TRUE(taken) << What << " shown by the window manager";
        // Its frame is put in its place once the manager has framed it.
        (void)QTest::qWaitFor([&] { return centredOn(W, Owner); }, 5000);
        seen.push_back({What, wm->TransientFor(W), id(Owner), wm->HasState(W, skip), centredOn(W, Owner),
                        describe(x->Geometry(W)) + " on " + describe(x->Geometry(Owner))});
    };
    QtUiService real;
    qor::platform::setUiService(&real);
    TForm dialog(nullptr);
    dialog.SetBorderStyle(bsDialog);
    dialog.SetCaption("Spelling Options");
    dialog.Position = poScreenCenter;
    dialog.SetClientWidth(360);
    dialog.SetClientHeight(240);
    WhenReady(
        [&] { return dialog.Widget()->isVisible() && QApplication::activeWindow() == dialog.Widget(); },
        [&](bool) {
            look(dialog.Widget(), main, "dialog");
            // A box opened from the dialog, answered once it is looked at.
            WhenReady([] { return qobject_cast<QMessageBox*>(QApplication::activeModalWidget()) != nullptr; },
                      [&](bool) {
                          auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
                          if (box) {
                              look(box, dialog.Widget(), "box");
                              SaveScreenshot(form, "TQorQEForm_box_over_its_dialog");
                              box->done(0);
                          }
                      });
            qor::platform::uiService().messageBox(0, "ZEVE Rezevazev: Save Changes?",
                                                  "Save changes to the dictionary?", qor::platform::MB_YESNO);
            dialog.SetModalResult(mrCancel);
        });
    dialog.ShowModal();
    qor::platform::setUiService(&ui);

    // A dialog of the toolkit's own, opened from the main window.
    QFileDialog files(main, "Open");
    files.setOption(QFileDialog::DontUseNativeDialog);
    files.show();
    look(&files, main, "file dialog");
    files.hide();
    // The toolkit's printer set-up dialog, modal, as File > Printer Setup opens it.
    WhenReady([] { return qobject_cast<QPrintDialog*>(QApplication::activeModalWidget()) != nullptr; },
              [&](bool) {
                  QWidget* printer = QApplication::activeModalWidget();
                  if (!printer) return;
                  look(printer, main, "printer set-up dialog");
                  printer->close();
              });
    TPrinterSetupDialog(nullptr).Execute();

    for (const Seen& s : seen) {
        SCOPED_TRACE(s.what);
        EXPECT_EQ(s.transientFor, s.owner) << "transient for the window it was opened from";
        EXPECT_TRUE(s.offTaskBar) << "no task-bar button of its own";
        EXPECT_TRUE(s.centred) << "centred on the window it was opened from" << s.where;
    }
    EXPECT_EQ(seen.size(), 4u);
}

// A window kept from a larger screen (or made larger than this one) starts fitted to the screen,
// its frame included: the status bar at its foot is on the screen.
TEST_F(UnderWindowManager, AStoredWindowLargerThanTheScreenFitsIt)
{
    QOR_REQUIRE_WINDOW_MANAGER(server, manager);
    x = server;
    wm = &manager;
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    prg->intf->MainFormLeft = 30;
    prg->intf->MainFormTop = 20;
    prg->intf->MainFormWidth = screen.width() + 400;
    prg->intf->MainFormHeight = screen.height() + 300;
    showMain();
    QWidget* main = form->Widget();
    auto frameOnScreen = [&] {
        const QMargins frame = wm->FrameExtents(main);
        return wm->State(main) == 1 && frame.top() > 0 &&
               screen.contains(x->Geometry(main).marginsAdded(frame));
    };
    EXPECT_TRUE(QTest::qWaitFor(frameOnScreen, StateLimitMs))
        << "the window and its frame on the screen: " << x->Geometry(main).width() << "x"
        << x->Geometry(main).height() << " framed " << wm->FrameExtents(main).top();
    SaveScreenshot(form, "TQorQEForm_fitted_to_a_smaller_screen");
}
