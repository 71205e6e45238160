// The drag-and-drop window with the main window and the real engine: shown and hidden by its
// option with its place kept, dropped files validated by name with the waits between them, the
// default tool run on dropped files, its dialog, the boxes of failures, and names that are not
// files passed over with one box for all of them.
#include "bare_form_test.h"
#include "tool_test_util.h"

#include "editor/app/dropwindow.h"
#include "platform/visual/screenshot.h"
#include "toolbars/BarItem_loop.h"
#include "toolbars/BarItem_popup.h"
#include "toolbars/BarToolbar.h"

#include <QTimer>
#include <QWidget>

#include <sys/stat.h>

namespace {

using namespace qor::platform;

struct DropWindow : MainWindowTest {
    std::vector<int> waits;
    std::function<void(int)> oldWait;

    void SetUp() override
    {
        MainWindowTest::SetUp();
        ASSERT_NE(DragDropForm, nullptr);
        oldWait = DragDropWait;
        DragDropWait = [this](int ms) { waits.push_back(ms); };
        // Bit 0x1 of the engine's General word clear: the waits are due.
        EngineApi.QorSetFlag(root.vol->ConfigurationHandle, 1003, 1, 0);
        // No viewer is started for the reports without asking (and the engine's unattended
        // boxes answer No).
        EngineApi.QorSetFlag(root.vol->ConfigurationHandle, 1003, 0x4 | 0x8, 0);
    }
    void TearDown() override
    {
        DragDropWait = oldWait;
        MainWindowTest::TearDown();
    }
    void drop(const std::vector<std::string>& names)
    {
        DragDropForm->Perform(WM_DROPFILES, MakeDropFiles(names, TPoint{5, 5}), 0);
    }
    void choose(int bits) { root.cfg->Flags40 = (root.cfg->Flags40 & ~3) | bits; }
    // Runs `body` on the default-tool dialog once it is up.
    void whenDialog(std::function<void(TDragDropToolForm*)> body)
    {
        auto* timer = new QTimer;
        timer->setInterval(10);
        QObject::connect(timer, &QTimer::timeout, [timer, body] {
            for (int i = 0; i < Screen->FormCount(); ++i)
                if (auto* f = dynamic_cast<TDragDropToolForm*>(Screen->Forms(i)); f && f->Showing()) {
                    timer->stop();
                    timer->deleteLater();
                    body(f);
                    return;
                }
        });
        timer->start();
    }
};

TEST_F(DropWindow, ShownAndHiddenByItsOptionKeepingItsPlace)
{
    EXPECT_FALSE(DragDropForm->GetVisible());
    EXPECT_EQ(DragDropForm->GetCaption(), "Qor ZEVE Rezevazev Drag and Drop Window");
    click("DragDropViewDragDropWindow");
    ASSERT_TRUE(DragDropForm->GetVisible());
    EXPECT_TRUE(form->Item("DragDropViewDragDropWindow")->GetChecked());
    QWidget* w = DragDropForm->Widget();
    EXPECT_TRUE(w->windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_TRUE(w->windowFlags() & Qt::FramelessWindowHint);
    EXPECT_EQ((w->windowFlags() & Qt::WindowType_Mask), Qt::Tool);
    EXPECT_EQ(DragDropForm->ClientWidth(), 88);
    EXPECT_EQ(DragDropForm->ClientHeight(), 31);
    SaveScreenshot(DragDropForm, "TDragDropForm");

    // Moved while shown: the place is kept at once (the program may end with it shown).
    DragDropForm->SetBounds(140, 90, 88, 31);
    EXPECT_TRUE(QTest::qWaitFor([&] { return root.intf->DragDropWindowLeft == 140; }, 2000));
    EXPECT_EQ(root.intf->DragDropWindowTop, 90);
    DragDropForm->HideWindowClick(nullptr);
    EXPECT_FALSE(DragDropForm->GetVisible());
    EXPECT_FALSE(root.intf->Flags40 & interfaceclass::DragDropWindow);
    EXPECT_EQ(root.intf->DragDropWindowLeft, 140);
    EXPECT_EQ(root.intf->DragDropWindowTop, 90);

    // A stored place off the screen's top left comes back at 0.
    root.intf->DragDropWindowLeft = -50;
    root.intf->DragDropWindowTop = -7;
    root.intf->Flags40 |= interfaceclass::DragDropWindow;
    form->UpdateDragDropWindow();
    EXPECT_EQ(root.intf->DragDropWindowLeft, 0);
    EXPECT_EQ(root.intf->DragDropWindowTop, 0);
    EXPECT_EQ(DragDropForm->GetLeft(), 0);
    EXPECT_TRUE(DragDropForm->GetVisible());
}

TEST_F(DropWindow, PopupShowsTheChoicesAndTogglesThem)
{
    choose(prgconfigclass::DragDropUseValidator);
    root.intf->Flags40 |= interfaceclass::DragDropWindow;
    form->UpdateDragDropWindow();
    DragDropForm->DragPopupMenuPopup(nullptr);
    EXPECT_TRUE(DragDropForm->DragDropUseValidatorPopup->GetChecked());
    EXPECT_FALSE(DragDropForm->DragDropUseToolPopup->GetChecked());
    EXPECT_FALSE(DragDropForm->RevalidateLastDocumentPopup->GetEnabled());

    DragDropForm->UseToolClick(nullptr);
    EXPECT_TRUE(root.cfg->Flags40 & prgconfigclass::DragDropUseTool);
    EXPECT_TRUE(DragDropForm->DragDropUseToolPopup->GetChecked());
    EXPECT_TRUE(form->Item("DragDropUseTool")->GetChecked());
    root.tools->LastValidateToolFilename = "/x.html";

    QObject scope;
    bool seen = false;
    QTimer poll;
    WhenPopupShows(poll, [&](TBarPopupWindowView* view) {
        EXPECT_TRUE(DragDropForm->RevalidateLastDocumentPopup->GetEnabled());
        SaveScreenshot(view->Popup(), "TDragDropForm_popup");
        seen = true;
        CancelMenuLoop();
    });
    QTimer::singleShot(4000, &scope, [] {
        if (MenuLoopRunning()) CancelMenuLoop();
    });
    const TPoint at = DragDropForm->ClientToScreen(Point(10, 10));
    DragDropForm->DragDropPopupMenu->Popup(at.X, at.Y);
    ProcessMessages();
    EXPECT_TRUE(seen);
}

TEST_F(DropWindow, ValidatesDroppedFilesWithWaitsBetweenThem)
{
    // Nothing chosen: the box, nothing done.
    choose(0);
    const std::string a = file("a.html", "<p>a</p>\n"), b = file("b.html", "<p>b</p>\n"),
                      c = file("c.html", "<p>c</p>\n");
    drop({a});
    EXPECT_EQ(boxCaptions(), std::vector<std::string>{"ZEVE Rezevazev: Drag And Drop Action Not Specified"});
    EXPECT_STREQ(root.tools->LastValidateToolFilename.getString(), "");

    ui.clear();
    choose(prgconfigclass::DragDropUseValidator);
    const std::string caption = form->GetCaption();
    drop({a, b, c});
    EXPECT_EQ(waits, (std::vector<int>{DragDropWaitMilliseconds, DragDropWaitMilliseconds}));
    EXPECT_STREQ(root.tools->LastValidateToolFilename.getString(), c.c_str());
    // Each page's result reaches the person: the engine asks about its viewer, page by page.
    EXPECT_EQ(boxCaptions(), std::vector<std::string>(3, "ZEVE Rezevazev: Open Viewer?")) << dump();
    EXPECT_EQ(callsOf("startProgram").size(), 3u) << dump();
    EXPECT_EQ(form->GetCaption(), caption);

    // With the bit set there is no wait.
    waits.clear();
    EngineApi.QorSetFlag(root.vol->ConfigurationHandle, 1003, 1, 1);
    drop({a, b});
    EXPECT_TRUE(waits.empty());
}

TEST_F(DropWindow, DefaultToolRunsOnDroppedFilesAfterItsDialog)
{
    const std::string a = file("a.html", "<p>a</p>\n"), b = file("b.html", "<b>b</b>\n");
    choose(prgconfigclass::DragDropUseTool);
    // The dialog cancelled: nothing processed, nothing shown.
    whenDialog([](TDragDropToolForm* d) { d->CancelBtn->Click(); });
    drop({a, b});
    EXPECT_EQ(readFile(a), "<p>a</p>\n");
    EXPECT_EQ(ui.callCount(), 0u);

    // OK with Quick Uppercase and the dialog no more at drops.
    whenDialog([](TDragDropToolForm* d) {
        EXPECT_TRUE(d->ToolButtons[1]->GetChecked());
        EXPECT_TRUE(d->ShowDragDropToolDialogCheckBox->GetChecked());
        SaveScreenshot(d, "TDragDropToolForm");
        d->ShowDragDropToolDialogCheckBox->SetChecked(false);
        d->ShowDragDropToolDialogCheckBoxClick(nullptr);
        d->OKBtn->Click();
    });
    drop({a, b});
    EXPECT_NE(readFile(a).find("<P>a</P>"), std::string::npos) << readFile(a);
    EXPECT_NE(readFile(b).find("<B>b</B>"), std::string::npos) << readFile(b);
    EXPECT_EQ(root.tools->DefaultDragAndDropTool, 2);
    EXPECT_FALSE(root.tools->Flags40 & toolsclass::DragDropAskTool);

    // The dialog from the menu: Strip chosen.
    whenDialog([](TDragDropToolForm* d) {
        d->ToolButtons[2]->SetChecked(true);
        d->OKBtn->Click();
    });
    click("DragDropOptions");
    EXPECT_EQ(root.tools->DefaultDragAndDropTool, 3);
}

TEST_F(DropWindow, FailuresAskOnceAndNamesThatAreNotFilesGetOneBox)
{
    choose(prgconfigclass::DragDropUseTool);
    root.tools->Flags40 &= ~toolsclass::DragDropAskTool;
    root.tools->DefaultDragAndDropTool = -1;

    // A failure on the last file: its box without the question.
    const std::string a = file("a.html", "<p>a</p>\n");
    drop({a});
    ASSERT_EQ(boxCaptions(), std::vector<std::string>{"ZEVE Rezevazev: Error Using Tool On Dropped File"});
    EXPECT_EQ(ui.calls()[0].text,
              "An error occurred attempting to use the tool on the document \"" + a + "\".");
    EXPECT_EQ(ui.calls()[0].flags & MB_TYPEMASK, unsigned(MB_OK));

    // A thousand files: one question, then the rest are listed in one closing box.
    std::vector<std::string> many;
    for (int i = 0; i < 1000; ++i) many.push_back(file("f" + std::to_string(i) + ".html", "<p>x</p>\n"));
    ui.clear();
    ui.queueAnswer(IDYES);
    drop(many);
    ASSERT_EQ(boxCaptions(), (std::vector<std::string>{"ZEVE Rezevazev: Error Using Tool On Dropped File",
                                                       "ZEVE Rezevazev: Dropped Files Not Processed"}));
    EXPECT_NE(ui.calls()[0].text.find("Do you want to continue processing the rest of the dropped files?"),
              std::string::npos);
    EXPECT_NE(ui.calls()[1].text.find("... and 979 more."), std::string::npos);
    // No stops at once.
    ui.clear();
    ui.queueAnswer(IDNO);
    drop({a, many[0], many[1]});
    EXPECT_EQ(boxCaptions().size(), 1u);

    // Folders, missing names and a pipe are passed over; the files among them are validated.
    choose(prgconfigclass::DragDropUseValidator);
    const std::string fifo = dir + "/pipe";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    ui.clear();
    drop({dir, dir + "/missing.html", fifo, a});
    ASSERT_EQ(boxCaptions(), (std::vector<std::string>{"ZEVE Rezevazev: Open Viewer?",
                                                       "ZEVE Rezevazev: Dropped Files Not Processed"}))
        << dump();
    const std::string text = callsOf("messageBox")[1].text;
    for (const std::string& name : {dir, dir + "/missing.html", fifo})
        EXPECT_NE(text.find(name), std::string::npos);
    EXPECT_STREQ(root.tools->LastValidateToolFilename.getString(), a.c_str());
}

// With real input on the X server: showing the window leaves the focus in the main window; a
// right click opens the popup, and its Hide Window item (by its accelerator) hides the window
// and keeps its place.
TEST_F(DropWindow, RightClickHidesTheWindowOnTheXServer)
{
    QOR_REQUIRE_XSERVER(x);
    ASSERT_TRUE(x->Focus(form->Widget()));
    root.intf->DragDropWindowLeft = 300;
    root.intf->DragDropWindowTop = 200;
    root.intf->Flags40 |= interfaceclass::DragDropWindow;
    form->UpdateDragDropWindow();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(DragDropForm->Widget()));
    x->Settle();
    EXPECT_EQ(QApplication::activeWindow(), form->Widget()) << "the window took the focus";

    bool clicked = false;
    int seen = 0;
    QTimer poll;
    poll.setInterval(20);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (clicked) return;
        for (TBarView* v = MenuLoopRootView(); v; v = v->OpenPopupView)
            if (dynamic_cast<TBarPopupWindowView*>(v))
                if (auto* item = v->Find(DragDropForm->HideDragDropWindowPopup)) {
                    // Clicked once the popup has been up on the server for a moment.
                    if (++seen < 5) return;
                    clicked = true;
                    (void)item;
                    // The item's accelerator, typed on the server.
                    x->Key("h");
                    return;
                }
    });
    poll.start();
    x->Click(DragDropForm->Image1->Widget(), QPoint(40, 15), 3);
    EXPECT_TRUE(QTest::qWaitFor([] { return !DragDropForm->GetVisible(); }, 5000));
    poll.stop();
    EXPECT_TRUE(clicked);
    EXPECT_FALSE(MenuLoopRunning());
    EXPECT_FALSE(root.intf->Flags40 & interfaceclass::DragDropWindow);
    EXPECT_EQ(root.intf->DragDropWindowLeft, 300);
    EXPECT_EQ(root.intf->DragDropWindowTop, 200);
}

// Under a window manager, at the default places of both windows: the drop window leaves the
// main window's menu titles free, belongs to the main window (transient for it, no task-bar
// button), and Alt+F4 on it hides it as its Hide Window does, for good.
TEST_F(DropWindow, UnderAWindowManagerItKeepsClearAndAltF4HidesIt)
{
    QOR_REQUIRE_WINDOW_MANAGER(x, wm);
    const interfaceclass defaults;
    form->SetBounds(defaults.MainFormLeft, defaults.MainFormTop, defaults.MainFormWidth,
                    defaults.MainFormHeight);
    ASSERT_TRUE(x->Focus(form->Widget()));
    root.intf->DragDropWindowLeft = defaults.DragDropWindowLeft;
    root.intf->DragDropWindowTop = defaults.DragDropWindowTop;
    root.intf->Flags40 |= interfaceclass::DragDropWindow;
    form->UpdateDragDropWindow();
    QWidget* drop = DragDropForm->Widget();
    ASSERT_TRUE(QTest::qWaitFor([&] { return wm.State(drop) == 1 && wm.Mapped(drop); }, 15000));
    x->Settle();
    QWidget* menuBar = form->EditorMainMenu->Widget();
    const QRect titles(menuBar->mapToGlobal(QPoint(0, 0)), menuBar->size());
    EXPECT_FALSE(x->Geometry(drop).intersects(titles)) << "the drop window covers the menu titles";
    EXPECT_EQ(wm.TransientFor(drop), static_cast<unsigned long>(form->Widget()->winId()));
    EXPECT_TRUE(wm.HasState(drop, "_NET_WM_STATE_SKIP_TASKBAR"));

    ASSERT_TRUE(x->Focus(drop));
    x->Key("alt+F4");
    EXPECT_TRUE(QTest::qWaitFor([] { return !DragDropForm->GetVisible(); }, 15000)) << "Alt+F4 hid it";
    EXPECT_FALSE(root.intf->Flags40 & interfaceclass::DragDropWindow) << "and it stays hidden";
}

}  // namespace
