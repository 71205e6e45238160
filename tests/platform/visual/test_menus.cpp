// Popup menus whose chosen item runs a window of its own: the shown menu outlives the item's
// handler, whatever the handler does meanwhile, offscreen and with real input on the X server.
#include "visual_app.h"

#include "platform/visual/forms.h"
#include "platform/visual/menus.h"
#include "platform/visual/screenshot.h"

#include <QMenu>
#include <QPointer>
#include <QTimer>

#include <functional>
#include <string>

namespace {

struct PopupMenuTest : VisualTest {
    void SetUp() override
    {
        VisualTest::SetUp();
        owner = new TForm(nullptr);
        owner->SetCaption("Owner");
        owner->SetBounds(40, 40, 320, 200);
        menu = new TPopupMenu(owner);
        item = new TMenuItem(menu);
        item->SetCaption("&Properties...");
        menu->GetItems()->Add(item);
        auto* other = new TMenuItem(menu);
        other->SetCaption("&Other");
        menu->GetItems()->Add(other);
    }
    void TearDown() override
    {
        delete owner;
        QApplication::processEvents();
    }
    void showOwner()
    {
        if (XServer* x = XServer::Get()) {
            ASSERT_TRUE(x->Show(owner->Widget()));
        } else {
            owner->Show();
            ASSERT_TRUE(QTest::qWaitForWindowExposed(owner->Widget()));
        }
    }
    // Pops the menu up over the owner and chooses the first item as a person does; the Qt menu
    // it was chosen from is watched from before the click.
    void chooseFirstItem(QPointer<QMenu>& Shown)
    {
        const TPoint at = owner->ClientToScreen({30, 30});
        menu->Popup(at.X, at.Y);
        ASSERT_TRUE(QTest::qWaitFor([&] { return (Shown = menu->OpenMenu()) != nullptr; }, 5000));
        ASSERT_TRUE(QTest::qWaitForWindowExposed(Shown));
        SaveScreenshot(Shown.data(), "TPopupMenu_item_with_window");
        const QPoint centre = Shown->actionGeometry(Shown->actions().at(0)).center();
        if (XServer* x = XServer::Get()) {
            x->Click(Shown, centre);
            x->Settle();
        } else {
            QTest::mouseClick(Shown, Qt::LeftButton, {}, centre);
        }
    }
    TForm* owner = nullptr;
    TPopupMenu* menu = nullptr;
    TMenuItem* item = nullptr;
};

// The modal form an item opens: it closes itself once it is up and notes whether the menu it
// was chosen from still exists meanwhile.
struct ModalRun {
    bool ran = false;
    bool menuAliveInside = false;
    void Run(QPointer<QMenu> Chosen)
    {
        TForm form(nullptr);
        form.SetCaption("Properties");
        form.SetBounds(80, 80, 200, 120);
        QTimer::singleShot(0, [&] {
            EXPECT_TRUE(QTest::qWaitFor([&] { return form.Widget()->isVisible(); }, 5000));
            // Let the window system's answers to the new window arrive first.
            EXPECT_FALSE(QTest::qWaitFor([] { return false; }, 50));
            menuAliveInside = !Chosen.isNull();
            form.SetModalResult(mrOk);
        });
        form.ShowModal();
        ran = true;
    }
};

}  // namespace

// Every way a handler may treat the menu after its window: leave it, pop it up again, free it.
TEST_F(PopupMenuTest, AnItemThatRunsAModalWindowLeavesTheProgramRunning)
{
    struct Case {
        const char* name;
        std::function<void(PopupMenuTest&)> after;
    };
    const Case cases[] = {
        {"leaves the menu", [](PopupMenuTest&) {}},
        {"pops the menu up again",
         [](PopupMenuTest& t) {
             const TPoint at = t.owner->ClientToScreen({60, 60});
             t.menu->Popup(at.X, at.Y);
             t.menu->CloseMenu();
         }},
        {"frees the menu",
         [](PopupMenuTest& t) {
             t.menu->Free();
             t.menu = nullptr;
         }},
        {"frees the owner of the menu",
         [](PopupMenuTest& t) {
             t.owner->Free();
             t.owner = nullptr;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        showOwner();
        ModalRun run;
        QPointer<QMenu> shown;
        struct Handler {
            std::function<void()> body;
            void Click(TObject*) { body(); }
        } handler{[&] {
            run.Run(shown);
            c.after(*this);
        }};
        item->OnClick = TNotifyEvent(&handler, &Handler::Click);
        chooseFirstItem(shown);
        ASSERT_TRUE(QTest::qWaitFor([&] { return run.ran; }, 5000));
        EXPECT_TRUE(run.menuAliveInside) << "the menu was freed under its item's window";
        // Once the handler has returned, a menu whose popup menu went is let go.
        if (!menu) {
            EXPECT_TRUE(QTest::qWaitFor([&] { return shown.isNull(); }, 5000));
        }
        EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
        if (owner && menu) {
            // The owner takes the input again: the menu pops up once more.
            run = ModalRun{};
            chooseFirstItem(shown);
            EXPECT_TRUE(QTest::qWaitFor([&] { return run.ran; }, 5000));
        }
        TearDown();
        owner = nullptr;
        menu = nullptr;
    }
}
