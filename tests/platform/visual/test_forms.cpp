// Forms as a person meets them: modal dialogs that give the program back its input, forms that
// open where their Position says.
#include "visual_app.h"

#include "platform/visual/extctrls.h"
#include "platform/visual/forms.h"
#include "platform/visual/screenshot.h"
#include "platform/visual/stdctrls_qt.h"

#include <QLineEdit>
#include <QTimer>

#include <cstdlib>
#include <functional>
#include <string>

namespace {

// A main window with an edit that holds the focus, as the editor holds its view.
struct FormsTest : VisualTest {
    void SetUp() override
    {
        VisualTest::SetUp();
        main = new TForm(nullptr);
        main->SetCaption("Main");
        main->SetBounds(40, 40, 360, 200);
        edit = new TEdit(main);
        edit->SetParent(main);
        edit->SetBounds(10, 10, 300, 24);
        main->SetActiveControl(edit);
    }
    void TearDown() override
    {
        delete main;
        QApplication::processEvents();
    }

    // Shows the main window and gives it the input, on the X server as a window manager does.
    void showMain()
    {
        if (XServer* x = XServer::Get()) {
            ASSERT_TRUE(x->Show(main->Widget()));
        } else {
            main->Show();
            QApplication::setActiveWindow(main->Widget());
        }
        edit->SetFocus();
        ASSERT_TRUE(QTest::qWaitFor([this] { return edit->Widget()->hasFocus(); }, 5000));
    }

    // A key typed to the main window as the window system delivers it (a blocked window drops it).
    bool keyReachesMain(char Key)
    {
        const std::string before = edit->GetText();
        if (XServer* x = XServer::Get())
            x->Type(std::string(1, Key));
        else
            QTest::keyClick(main->Widget()->windowHandle(), Key);
        return QTest::qWaitFor([&] { return edit->GetText() == before + Key; }, 2000);
    }

    // A dialog with OK (default) and Cancel (answers Esc), owned by the main window.
    TForm* dialog(const char* Caption)
    {
        auto* d = new TForm(main);
        d->SetCaption(Caption);
        d->SetBorderStyle(bsDialog);
        d->SetClientWidth(200);
        d->SetClientHeight(80);
        d->Position = poOwnerFormCenter;
        auto* ok = new TButton(d);
        ok->SetParent(d);
        ok->SetBounds(20, 40, 75, 25);
        ok->SetCaption("OK");
        ok->Default = true;
        ok->ModalResult = mrOk;
        auto* cancel = new TButton(d);
        cancel->SetParent(d);
        cancel->SetBounds(105, 40, 75, 25);
        cancel->SetCaption("Cancel");
        cancel->Cancel = true;
        cancel->ModalResult = mrCancel;
        d->SetActiveControl(ok);
        return d;
    }

    // Runs Body once the form is up in its modal loop and has the input.
    static void whenUp(TForm* Form, std::function<void()> Body)
    {
        QTimer::singleShot(0, [Form, Body] {
            EXPECT_TRUE(QTest::qWaitFor(
                [Form] { return Form->Showing() && QApplication::activeWindow() == Form->Widget(); }, 5000));
            Body();
        });
    }

    // A key to the active window, by the window system or through Qt's own delivery.
    static void press(const char* XName, Qt::Key Key)
    {
        if (XServer* x = XServer::Get())
            x->Key(XName);
        else
            QTest::keyClick(QApplication::activeWindow()->windowHandle(), Key);
    }

    // The width of the frame the window system puts around a window (none without a window manager).
    static int frameOf(TForm* F)
    {
        return F->Widget()->geometry().left() - F->Widget()->frameGeometry().left();
    }

    TForm* main = nullptr;
    TEdit* edit = nullptr;
};

}  // namespace

TEST_F(FormsTest, EveryWayOutOfAModalFormGivesTheInputBack)
{
    showMain();
    struct Way {
        const char* name;
        int result;
        std::function<void(TForm*)> close;
    };
    const Way ways[] = {
        {"Return", mrOk, [](TForm*) { press("Return", Qt::Key_Return); }},
        {"Escape", mrCancel, [](TForm*) { press("Escape", Qt::Key_Escape); }},
        {"close button", mrCancel, [](TForm* d) { d->Widget()->close(); }},
        {"Close", mrCancel, [](TForm* d) { d->Close(); }},
        {"freed", mrCancel, [](TForm* d) { d->Release(); }},
    };
    char key = 'a';
    for (const Way& way : ways) {
        SCOPED_TRACE(way.name);
        TForm* d = dialog(way.name);
        whenUp(d, [d, &way] {
            if (way.close) way.close(d);
        });
        EXPECT_EQ(d->ShowModal(), way.result);
        EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
        EXPECT_TRUE(QTest::qWaitFor([this] { return QApplication::activeWindow() == main->Widget(); }, 5000))
            << "the window below gets the input back";
        EXPECT_TRUE(keyReachesMain(key++));
        if (std::string(way.name) != "freed") delete d;
    }
}

TEST_F(FormsTest, NestedModalFormsEachGiveBackToTheOneBelow)
{
    showMain();
    TForm* outer = dialog("Outer");
    TForm* inner = dialog("Inner");
    int innerResult = -1;
    QWidget* modalAfterInner = nullptr;
    QWidget* activeAfterInner = nullptr;
    whenUp(outer, [&] {
        whenUp(inner, [] { press("Return", Qt::Key_Return); });
        innerResult = inner->ShowModal();
        modalAfterInner = QApplication::activeModalWidget();
        EXPECT_TRUE(
            QTest::qWaitFor([outer] { return QApplication::activeWindow() == outer->Widget(); }, 5000));
        activeAfterInner = QApplication::activeWindow();
        press("Escape", Qt::Key_Escape);
    });
    EXPECT_EQ(outer->ShowModal(), mrCancel);
    EXPECT_EQ(innerResult, mrOk);
    EXPECT_EQ(modalAfterInner, outer->Widget()) << "the outer form stays modal";
    EXPECT_EQ(activeAfterInner, outer->Widget());
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    EXPECT_TRUE(keyReachesMain('n'));
}

TEST_F(FormsTest, FormsOpenWhereTheirPositionSays)
{
    showMain();
    const TRect work = Screen->MonitorFromRect(main->BoundsRect()).WorkareaRect;
    const TRect owner = main->BoundsRect();
    auto centredIn = [](const TRect& R, int W, int H) {
        return Bounds(R.Left + (R.Width() - W) / 2, R.Top + (R.Height() - H) / 2, W, H);
    };
    struct Case {
        TFormPosition position;
        int left, top;  // designed
        TRect expected;
    };
    const Case cases[] = {
        {poDesigned, 70, 60, Bounds(70, 60, 120, 90)},
        {poDesigned, work.Right + 500, work.Bottom - 10, Bounds(work.Right - 120, work.Bottom - 90, 120, 90)},
        {poScreenCenter, 0, 0, centredIn(work, 120, 90)},
        {poDesktopCenter, 0, 0, centredIn(work, 120, 90)},
        {poMainFormCenter, 0, 0, centredIn(owner, 120, 90)},
        {poOwnerFormCenter, 0, 0, centredIn(owner, 120, 90)},
        {poDefaultPosOnly, 333, 333, Bounds(work.Left, work.Top, 120, 90)},
    };
    Application->SetMainForm(main);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "position " << int(c.position) << " at " << c.left);
        auto* f = new TForm(main);
        f->SetBorderStyle(bsDialog);
        f->Position = c.position;
        f->SetBounds(c.left, c.top, 120, 90);
        f->Show();
        ASSERT_TRUE(QTest::qWaitFor([f] { return f->Widget()->isVisible(); }, 5000));
        // Where the frame or the client area stands: the frame, known only once the window is
        // shown, may stand around the place.
        const int frame = frameOf(f);
        if (c.position == poDefaultPosOnly) {
            // A cascade from the work area's corner: in steps, and never off the screen.
            EXPECT_LE(std::abs((f->GetLeft() - work.Left) % 24), frame);
            EXPECT_EQ(f->GetLeft() - work.Left, f->GetTop() - work.Top);
        } else {
            EXPECT_LE(std::abs(f->GetLeft() - c.expected.Left), frame);
            EXPECT_LE(std::abs(f->GetTop() - c.expected.Top), frame);
            EXPECT_EQ(f->Widget()->size(), QSize(c.expected.Width(), c.expected.Height()));
        }
        if (XServer* x = XServer::Get()) {
            x->Settle();
            EXPECT_EQ(x->Geometry(f->Widget()).topLeft(), QPoint(f->GetLeft(), f->GetTop()))
                << "where the X server has it";
        }
        delete f;
    }
    Application->SetMainForm(nullptr);
}

TEST_F(FormsTest, AFormOwnedThroughAComponentCentresOnThatComponentsForm)
{
    showMain();
    auto* holder = new TComponent(main);  // as a dialog component owns its form
    auto* f = new TForm(holder);
    f->Position = poOwnerFormCenter;
    f->SetBounds(0, 0, 100, 50);
    f->Show();
    const TRect m = main->BoundsRect();
    EXPECT_LE(std::abs(f->GetLeft() - (m.Left + (m.Width() - 100) / 2)), frameOf(f));
    EXPECT_LE(std::abs(f->GetTop() - (m.Top + (m.Height() - 50) / 2)), frameOf(f));
    delete f;
}
