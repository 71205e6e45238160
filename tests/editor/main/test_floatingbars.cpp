// The main toolbar floated by hand on the X server: it hides while another program has the
// focus and while the main window is minimised, Esc in the middle of a drag leaves it where the
// drag had put it, a double click on its caption docks it back in its row, its right edge
// snaps to whole arrangements of its buttons, its place survives the program's shut-down and
// start, a double click on its handle floats it where it was docked, and every box and modal
// dialog stands above it.
#include "tests/editor/main/bare_form_test.h"

#include "editor/app/prgclass.h"
#include "platform/registry.h"
#include "platform/visual/dialogs.h"
#include "platform/visual/screenshot.h"
#include "tests/xserver.h"
#include "toolbars/BarDock.h"
#include "toolbars/BarToolWindow.h"
#include "toolbars/BarToolbar.h"

#include <QGuiApplication>
#include <QMessageBox>
#include <QPointer>
#include <QScreen>

#include <algorithm>
#include <string>
#include <vector>

namespace {

struct FloatingBars : BareMainFormTest {
    XServer* x = nullptr;

    TBarToolbar* toolbar() { return form->EditorToolbar; }
    QWidget* floatingParent()
    {
        return toolbar()->FloatingParent() ? toolbar()->FloatingParent()->Widget() : nullptr;
    }
    QPoint onCaption()
    {
        const TRect cap = toolbar()->FloatingParent()->CaptionRect();
        return QPoint(cap.Left + 10, (cap.Top + cap.Bottom) / 2);
    }
    // Shows the main window, gives it the focus and drags the main toolbar by its handle into
    // the middle of the window, where it floats.
    void floatToolbar()
    {
        ShowForm();
        ASSERT_TRUE(x->Focus(form->Widget()));
        x->Settle();
        TBarToolbar* tb = toolbar();
        x->Press(tb->Widget(), QPoint(4, tb->GetHeight() / 2));
        x->MoveTo(form->Widget(), QPoint(300, 300));
        x->MoveTo(form->Widget(), QPoint(320, 320));
        x->Release();
        x->Settle();
        ASSERT_TRUE(tb->GetFloating());
        ASSERT_NE(floatingParent(), nullptr);
    }
};

TEST_F(FloatingBars, HidesWhileAnotherProgramOrTheMinimisedWindowHasItsPlace)
{
    QOR_REQUIRE_XSERVER(server);
    x = server;
    floatToolbar();
    ASSERT_TRUE(toolbar()->GetHideWhenInactive());
    EXPECT_TRUE(floatingParent()->isVisible());
    XClient other;
    other.Focus();
    EXPECT_TRUE(QTest::qWaitFor([&] { return !floatingParent()->isVisible(); }, 5000))
        << "hidden while another program is active";
    ASSERT_TRUE(x->Focus(form->Widget()));
    EXPECT_TRUE(QTest::qWaitFor([&] { return floatingParent()->isVisible(); }, 5000))
        << "shown again when the editor is active";
    form->Widget()->showMinimized();
    EXPECT_TRUE(QTest::qWaitFor([&] { return !floatingParent()->isVisible(); }, 5000))
        << "hidden while the main window is minimised";
}

TEST_F(FloatingBars, EscapeKeepsTheDragsPlaceAndADoubleClickDocksItBack)
{
    QOR_REQUIRE_XSERVER(server);
    x = server;
    floatToolbar();
    TBarDock* home = toolbar()->GetLastDock();
    ASSERT_NE(home, nullptr);
    const int row = toolbar()->GetDockRow();
    const QRect before = x->Geometry(floatingParent());
    const QPoint grab = before.topLeft() + onCaption();
    const QPoint last = x->Geometry(form->Widget()).topLeft() + QPoint(420, 360);
    x->Press(floatingParent(), onCaption());
    x->MoveTo(form->Widget(), QPoint(400, 340));
    x->MoveTo(form->Widget(), QPoint(420, 360));
    x->Key("Escape");
    x->Release();
    x->Settle();
    ASSERT_TRUE(toolbar()->GetFloating());
    const QRect after = x->Geometry(floatingParent());
    EXPECT_EQ(after.topLeft(), before.topLeft() + (last - grab))
        << "Esc keeps the last step of a smooth drag";
    SaveScreenshot(toolbar()->FloatingParent(), "TBarFloatingWindowParent_after_escape");

    x->Click(floatingParent(), onCaption());
    x->Click(floatingParent(), onCaption());
    x->Settle();
    EXPECT_FALSE(toolbar()->GetFloating());
    EXPECT_EQ(toolbar()->GetCurrentDock(), home);
    EXPECT_EQ(toolbar()->GetDockRow(), row);
    EXPECT_EQ(toolbar()->FloatingParent(), nullptr);
    SaveScreenshot(form, "TQorQEForm_toolbar_docked_by_double_click");
}

// A double click on the handle floats the toolbar where it stood in its dock, as a drag let go
// where it began leaves it, not in the screen's corner.
TEST_F(FloatingBars, ADoubleClickOnTheHandleFloatsItWhereItWasDocked)
{
    QOR_REQUIRE_XSERVER(server);
    x = server;
    ShowForm();
    ASSERT_TRUE(x->Focus(form->Widget()));
    x->Settle();
    for (TBarToolbar* tb : {form->EditorToolbar}) {
        SCOPED_TRACE(tb->GetName());
        ASSERT_FALSE(tb->GetFloating());
        const QPoint docked = tb->Widget()->mapToGlobal(QPoint(0, 0));
        // The handle runs across the dock's rows: at the left of a top dock's toolbar, at the top
        // of a left dock's.
        const bool across = TBIsLeftRight(tb->GetCurrentDock()->GetPosition());
        const QPoint handle = across ? QPoint(tb->GetWidth() / 2, 3) : QPoint(3, tb->GetHeight() / 2);
        x->Click(tb->Widget(), handle);
        x->Click(tb->Widget(), handle);
        x->Settle();
        ASSERT_TRUE(tb->GetFloating());
        QWidget* fp = tb->FloatingParent()->Widget();
        EXPECT_TRUE(QTest::qWaitFor([&] { return fp->isVisible(); }, 5000));
        EXPECT_EQ(x->Geometry(fp).topLeft(), docked);
        EXPECT_EQ(QPoint(tb->GetFloatingPosition().X, tb->GetFloatingPosition().Y), docked);
        SaveScreenshot(tb->FloatingParent(), "TBarFloatingWindowParent_floated_by_double_click");
    }
}

// A box, a modal dialog, and that dialog again once a box it opened has closed, each stand above
// the floating toolbar, read back from the server's stacking order once it has the keyboard.
TEST_F(FloatingBars, BoxesAndModalDialogsStandAboveIt)
{
    QOR_REQUIRE_XSERVER(server);
    x = server;
    floatToolbar();
    QWidget* bar = floatingParent();
    QtUiService real;
    qor::platform::setUiService(&real);
    std::vector<std::string> covered, looked;
    auto inFront = [&](QWidget* W) {
        return W && W->isVisible() && QApplication::activeWindow() == W && bar->isVisible();
    };
    auto look = [&](QWidget* W, const std::string& What) {
        x->Settle();
        looked.push_back(What);
        if (!x->StackedAbove(W, bar)) covered.push_back(What);
    };
    // Each box is looked at once it has the keyboard, then answered with Enter.
    std::string boxName;
    QPointer<QMessageBox> answered;
    QTimer boxes;
    boxes.setInterval(20);
    QObject::connect(&boxes, &QTimer::timeout, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box || box == answered || !inFront(box)) return;
        answered = box;
        look(box, boxName);
        SaveScreenshot(form, "TBarFloatingWindowParent_under_" + boxName);
        x->Key("Return");
    });
    boxes.start();

    boxName = "box";
    qor::platform::uiService().messageBox(uint32_t(form->GetHandle()), "ZEVE Rezevazev: Search",
                                           "Search string 'zzzq' not found.", qor::platform::MB_OK | qor::platform::MB_ICONINFORMATION);

    TForm dialog(nullptr);
    dialog.SetBorderStyle(bsDialog);
    dialog.SetCaption("Dictionaries");
    dialog.Position = poScreenCenter;
    dialog.SetClientWidth(360);
    dialog.SetClientHeight(240);
    int step = 0;
    QTimer poll;
    poll.setInterval(20);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (!inFront(dialog.Widget())) return;
        if (step == 0) {
            step = 1;
            look(dialog.Widget(), "dialog");
            // The inner box runs in the dialog's loop, as a button of the dialog would open it.
            QTimer::singleShot(0, [&] {
                boxName = "inner_box";
                qor::platform::uiService().messageBox(uint32_t(dialog.GetHandle()), "Dictionaries",
                                                       "The dictionary could not be made.", qor::platform::MB_OK);
                step = 2;
            });
        } else if (step == 2) {
            step = 3;
            look(dialog.Widget(), "dialog_after_its_box");
            SaveScreenshot(form, "TBarFloatingWindowParent_under_dialog_after_its_box");
            dialog.SetModalResult(mrCancel);
        }
    });
    poll.start();
    dialog.ShowModal();
    poll.stop();
    boxes.stop();
    qor::platform::setUiService(&ui);
    EXPECT_EQ(looked, (std::vector<std::string>{"box", "dialog", "inner_box", "dialog_after_its_box"}));
    EXPECT_EQ(covered, std::vector<std::string>{}) << "the floating toolbar stood above these";
}

// A few pixels off its one-line size keep the floating toolbar as it is; further, it takes the
// next arrangement with more lines, sized to it.
TEST_F(FloatingBars, SizingTheFloatingToolbarSnapsToItsArrangements)
{
    QOR_REQUIRE_XSERVER(server);
    x = server;
    floatToolbar();
    TBarToolbar* tb = toolbar();
    QWidget* fp = floatingParent();
    const QSize oneLine = x->Geometry(fp).size();
    const QPoint edge(fp->width() - 2, fp->height() / 2);
    x->Press(fp, edge);
    x->MoveTo(fp, edge + QPoint(-4, 0));
    x->Settle();
    EXPECT_EQ(x->Geometry(fp).size(), oneLine) << "within the snap distance";
    x->MoveTo(fp, edge + QPoint(-oneLine.width() / 3, 0));
    x->Settle();
    x->Release();
    x->Settle();
    const QSize wrapped = x->Geometry(fp).size();
    EXPECT_LT(wrapped.width(), oneLine.width() - oneLine.width() / 3);
    EXPECT_GT(wrapped.height(), oneLine.height());
    // The floating window is as large as the toolbar with its floating frame, no larger.
    TPoint tl, br;
    tb->GetFloatingNCArea(tl, br);
    EXPECT_EQ(wrapped.width(), tb->GetWidth() + tl.X + br.X);
    EXPECT_EQ(wrapped.height(), tb->GetHeight() + tl.Y + br.Y);
    EXPECT_EQ(tb->GetFloatingWidth(), tb->GetWidth());
    SaveScreenshot(tb->FloatingParent(), "TBarFloatingWindowParent_main_toolbar_wrapped");
}

// An edge dragged past the widest or the narrowest arrangement keeps that end's arrangement,
// while the drag goes on and after the release.
TEST_F(FloatingBars, AnEdgeDraggedPastEitherEndKeepsThatEndsArrangement)
{
    QOR_REQUIRE_XSERVER(server);
    x = server;
    floatToolbar();
    TBarToolbar* tb = toolbar();
    QWidget* fp = floatingParent();
    const std::vector<TPoint> inner = tb->BuildPotentialSizesList();
    std::vector<QSize> sizes;  // outer sizes, one line first
    for (TPoint s : inner) {
        TSize e = tb->AddFloatingNCAreaToSize(TSize{s.X, s.Y});
        sizes.push_back(QSize(e.cx, e.cy));
    }
    ASSERT_GE(sizes.size(), 3u) << "the main toolbar wraps into several arrangements";
    const QSize oneLine = sizes.front(), narrowest = sizes.back();
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    enum Edge { Right, Left, Bottom };
    const struct {
        const char* what;
        Edge edge;
        bool fromNarrowest;
        QSize expected;
    } rows[] = {
        {"right edge left past the narrowest", Right, false, narrowest},
        {"right edge right past the widest", Right, true, oneLine},
        {"left edge right past the narrowest", Left, false, narrowest},
        {"bottom edge down past the tallest", Bottom, false, narrowest},
        {"bottom edge up past the lowest", Bottom, true, oneLine},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        tb->SetFloatingWidth(row.fromNarrowest ? inner.back().X : 0);
        x->Settle();
        ASSERT_EQ(x->Geometry(fp).size(), row.fromNarrowest ? narrowest : oneLine);
        const QRect g = x->Geometry(fp);
        QPoint grab, far;  // in screen coordinates
        switch (row.edge) {
            case Right:
                grab = QPoint(g.right() - 1, g.center().y());
                far = QPoint(row.fromNarrowest ? screen.right() - 1 : screen.left() + 1, grab.y());
                break;
            case Left:
                grab = QPoint(g.left() + 1, g.center().y());
                far = QPoint(std::min(screen.right() - 1, g.right() + 200), grab.y());
                break;
            case Bottom:
                grab = QPoint(g.center().x(), g.bottom() - 1);
                far = QPoint(grab.x(), row.fromNarrowest ? screen.top() + 1 : screen.bottom() - 1);
                break;
        }
        if (row.edge == Right && row.fromNarrowest) {
            ASSERT_GT(far.x() - g.left(), oneLine.width()) << "the screen leaves room past the widest";
        }
        x->Press(fp, grab - g.topLeft());
        const QPoint step = (far - grab) / 4;
        for (int i = 1; i <= 4; ++i) {
            const QPoint at = i == 4 ? far : grab + step * i;
            x->MoveTo(fp, at - x->Geometry(fp).topLeft());
        }
        x->Settle();
        EXPECT_EQ(x->Geometry(fp).size(), row.expected) << "while dragging";
        x->Release();
        x->Settle();
        EXPECT_EQ(x->Geometry(fp).size(), row.expected) << "after the release";
    }
    SaveScreenshot(tb->FloatingParent(), "TBarFloatingWindowParent_main_toolbar_past_the_end");
}

// The positions are written at shut-down and read when the main window is built.
TEST_F(FloatingBars, AFloatingToolbarFloatsAgainAfterARestart)
{
    QOR_REQUIRE_XSERVER(server);
    x = server;
    floatToolbar();
    const TPoint place = toolbar()->GetFloatingPosition();
    const std::string home = toolbar()->GetLastDock()->GetName();
    TBRegSavePositions(form, qor::platform::HKEY_CURRENT_USER, InterfaceKey);
    delete form;
    form = nullptr;
    delete prg;
    prg = new prgclass();

    ShowForm();
    ASSERT_TRUE(x->Focus(form->Widget()));
    x->Settle();
    ASSERT_TRUE(toolbar()->GetFloating());
    EXPECT_EQ(toolbar()->GetFloatingPosition().X, place.X);
    EXPECT_EQ(toolbar()->GetFloatingPosition().Y, place.Y);
    ASSERT_NE(toolbar()->GetLastDock(), nullptr);
    EXPECT_EQ(toolbar()->GetLastDock()->GetName(), home);
    EXPECT_TRUE(QTest::qWaitFor([&] { return floatingParent() && floatingParent()->isVisible(); }, 5000));
    EXPECT_EQ(x->Geometry(floatingParent()).topLeft(), QPoint(place.X, place.Y));
    SaveScreenshot(form, "TQorQEForm_toolbar_floating_after_restart");
}

// Dragged by its floating caption back over the top dock, the toolbar docks again.
TEST_F(FloatingBars, DraggedBackOverItsDockItDocks)
{
    QOR_REQUIRE_XSERVER(server);
    x = server;
    floatToolbar();
    TBarDock* dock = toolbar()->GetLastDock();
    ASSERT_NE(dock, nullptr);
    TBarFloatingWindowParent* fp = toolbar()->FloatingParent();
    EXPECT_TRUE(fp->Widget()->isVisible());
    SaveScreenshot(fp, "TBarFloatingWindowParent_main_toolbar");
    const TRect cap = fp->CaptionRect();
    x->Press(fp->Widget(), QPoint(cap.Left + 10, cap.Top + 5));
    x->MoveTo(form->Widget(), QPoint(200, 40));
    x->MoveTo(form->Widget(), QPoint(210, dock->GetTop() + 5));
    x->Release();
    x->Settle();
    EXPECT_FALSE(toolbar()->GetFloating());
    EXPECT_EQ(toolbar()->GetCurrentDock(), dock);
    EXPECT_EQ(toolbar()->FloatingParent(), nullptr);
    SaveScreenshot(form, "TQorQEForm_toolbar_docked_again");
}

// The floating toolbar's close button hides it and the View menu brings it back.
TEST_F(FloatingBars, CloseButtonHidesItUntilTheViewMenuShowsIt)
{
    QOR_REQUIRE_XSERVER(server);
    x = server;
    floatToolbar();
    TBarFloatingWindowParent* fp = toolbar()->FloatingParent();
    const TRect close = fp->CloseButtonRect();
    x->Click(fp->Widget(), QPoint((close.Left + close.Right) / 2, (close.Top + close.Bottom) / 2));
    x->Settle();
    EXPECT_FALSE(toolbar()->GetVisible());
    EXPECT_FALSE(prg->intf->Flags40 & interfaceclass::MainToolbar);
    EXPECT_FALSE(form->Item("ViewToolbar")->GetChecked());
    click("ViewToolbar");
    x->Settle();
    EXPECT_TRUE(toolbar()->GetVisible());
    EXPECT_TRUE(toolbar()->Showing());
}

}  // namespace
