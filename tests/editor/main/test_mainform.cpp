// The main window: its components, the layout the interface options give it (full screen,
// split view, results and resource panes), the View commands, the status bar, caption and
// notices, and the idle pass that never runs inside a modal window.
#include "components/design/zcgen.h"
#include "components/editor/view/zovedu.h"
#include "components/editor/view/zovedu_dialogs.h"
#include "components/editor/view/zovedu_print.h"
#include "components/editor/view/zovedu_session.h"
#include "components/tree/view/zcntree_view.h"
#include "editor/app/document.h"
#include "editor/app/instance.h"
#include "editor/app/prgclass.h"
#include "editor/app/validate.h"
#include "editor/main/entry_startup.h"
#include "editor/main/icons.h"
#include "editor/main/idle.h"
#include "editor/main/mainform.h"
#include "editor/main/validation.h"
#include "platform/uiservice.h"
#include "platform/visual/screenshot.h"
#include "shell/sxshelllist.h"
#include "shell/sxshelltree.h"
#include "tests/editor/main/bare_form_test.h"
#include "tests/menu_letters.h"
#include "tests/visual_app.h"
#include "tests/xserver.h"
#include "toolbars/BarDock.h"
#include "toolbars/BarItem.h"
#include "toolbars/BarItem_loop.h"
#include "toolbars/BarItem_popup.h"
#include "toolbars/BarItem_view.h"
#include "toolbars/BarToolbar.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QIcon>
#include <QImage>
#include <QPrinterInfo>
#include <QTabBar>
#include <QTimer>
#include <QToolTip>
#include <QWidget>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>

namespace {

using I = interfaceclass;

struct MainFormTest : BareMainFormTest {
    // The window at 1280 x 800, shown.
    void Make(bool Show = true)
    {
        prg->intf->MainFormLeft = 0;
        prg->intf->MainFormTop = 0;
        prg->intf->MainFormWidth = 1280;
        prg->intf->MainFormHeight = 800;
        form = new TQorQEForm(nullptr);
        FinishControlUpdate(form);  // as the program entry does after start-up
        // The test screen may be smaller than the window: the place is set past its check.
        form->SetBounds(0, 0, 1280, 800);
        if (!Show) return;
        form->Show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(form->Widget()));
        form->ApplyInterfaceOptions(0);
    }
    int& Flags() { return prg->intf->Flags40; }
    // Lets the event loop wait (so the queue empties) until an idle pass has run.
    bool WaitIdle()
    {
        const int before = IdlePassCount();
        for (int i = 0; i < 100 && IdlePassCount() == before; ++i) {
            QEventLoop loop;
            QTimer::singleShot(20, &loop, &QEventLoop::quit);
            loop.exec();
        }
        return IdlePassCount() > before;
    }
    bool Checked(const char* Name) { return form->Item(Name) && form->Item(Name)->GetChecked(); }
};

}  // namespace

TEST_F(MainFormTest, ComponentsCarryThePartsNames)
{
    Make();
    QWidget* w = form->Widget();
    for (const char* name : {"EditorMenuBarDock",
                             "EditorMainMenu",
                             "EditorToolbar",
                             "SmallToolbar",
                             "StatusBar",
                             "HorzSplit1",
                             "VertSplit1",
                             "WebSplitter",
                             "EditorSplitPanel",
                             "TabControl1",
                             "TabControl2",
                             "ZOVedu",
                             "ZOVedu2",
                             "ResultsPageControl",
                             "ResultsMessageSplit",
                             "ResultsListView",
                             "ResultsMessageMemo",
                             "ResultsTreeView",
                             "StyleMessagesTreeView",
                             "LinksListView",
                             "StructureSplitter",
                             "ScratchSplitter",
                             "ScratchPad1Memo",
                             "ResourcePageControl",
                             "HorzSplit2",
                             "HorzSplit22",
                             "ShellListFileFilterCombo",
                             "OpenedListView",
                             "MoveResourceToTopBtn",
                             "MoveResourceToLeftBtn",
                             "HorzSplit1_pane2"})
        EXPECT_NE(w->findChild<QWidget*>(name), nullptr) << name;

    std::vector<std::string> menus;
    TBarCustomItem* bar = form->EditorMainMenu->Items();
    // The menus a person sees; the developers' submenu is never shown.
    for (int i = 0; i < bar->Count(); ++i)
        if (bar->Items(i)->GetVisible()) menus.push_back(bar->Items(i)->GetCaption());
    EXPECT_EQ(menus, (std::vector<std::string>{"&File", "&Edit", "&Search", "&Tools", "&View", "T&ags",
                                               "&Drag and Drop", "&Options", "&Links", "&Help"}));
    EXPECT_TRUE(form->EditorMainMenu->GetMenuBar());

    TStatusPanels* p = form->StatusBar->GetPanels();
    ASSERT_EQ(p->Count(), 4);
    EXPECT_EQ(p->Items(0)->GetWidth(), 70);
    EXPECT_EQ(p->Items(1)->GetWidth(), 35);
    EXPECT_EQ(p->Items(2)->GetWidth(), 85);
    EXPECT_EQ(p->Items(3)->GetWidth(), 1600);
    EXPECT_EQ(form->CurrentMemo, form->ZOVedu);
    EXPECT_EQ(form->GetActiveControl(), form->ZOVedu) << "typing goes to the document";

    // The bookmark items: Ctrl+Shift+digit toggles, Ctrl+digit goes; 0 stands for 10.
    TBarCustomItem* toggle = form->Item("EditorPopupToggleBookmark");
    ASSERT_NE(toggle, nullptr);
    ASSERT_EQ(toggle->Count(), 10);
    EXPECT_EQ(toggle->Items(0)->GetCaption(), "Bookmark &0");
    EXPECT_EQ(toggle->Items(0)->GetTag(), 10);
    EXPECT_EQ(toggle->Items(3)->GetTag(), 3);
    EXPECT_EQ(toggle->Items(0)->GetShortCut(), ShortCut('0', ssCtrl | ssShift));
    EXPECT_EQ(form->Item("EditorPopupGotoBookmark")->Items(9)->GetShortCut(), ShortCut('9', ssCtrl));
    SaveScreenshot(form, "TQorQEForm_1280x800");
}

// Every menu a person can open (the menu bar, its submenus, the popup menus and the toolbars'
// drop-down menus): no two shown items of one menu share an access letter, or pressing the
// letter moves between them instead of choosing one.
TEST_F(MainFormTest, NoTwoItemsOfAMenuShareAnAccessLetter)
{
    Make();
    std::vector<std::string> shared;
    std::function<void(TBarCustomItem*, const std::string&)> walk = [&](TBarCustomItem* menu,
                                                                        const std::string& path) {
        std::map<char, std::string> taken;
        for (int i = 0; i < menu->Count(); ++i) {
            TBarCustomItem* item = menu->Items(i);
            if (!item->GetVisible()) continue;
            if (const char letter = AccessLetter(item->GetCaption())) {
                auto [at, fresh] = taken.emplace(letter, item->GetCaption());
                if (!fresh)
                    shared.push_back(path + ": \"" + at->second + "\" and \"" + item->GetCaption() + "\"");
            }
            if (item->Count() > 0) walk(item, path + " > " + item->GetCaption());
        }
    };
    for (int i = 0; i < form->ComponentCount(); ++i) {
        TComponent* c = form->Components(i);
        if (auto* popup = dynamic_cast<TBarPopupMenu*>(c))
            walk(popup->GetItems(), popup->GetName());
        else if (auto* bar = dynamic_cast<TBarToolbar*>(c))
            walk(bar->Items(), bar->GetName());
        else if (auto* menu = dynamic_cast<TPopupMenu*>(c))
            for (const std::string& s : SharedAccessLetters(menu->GetItems(), menu->GetName()))
                shared.push_back(s);
    }
    EXPECT_TRUE(shared.empty()) << [&] {
        std::string text;
        for (const std::string& s : shared) text += s + "\n";
        return text;
    }();
}

TEST_F(MainFormTest, ToolbarsComeBackWhereTheyWereLeft)
{
    Make();
    TBarDock* right = form->TBDock3;
    form->SmallToolbar->SetCurrentDock(right);
    ASSERT_EQ(form->SmallToolbar->GetCurrentDock(), right);
    TBRegSavePositions(form, qor::platform::HKEY_CURRENT_USER, InterfaceKey);
    delete form;
    form = nullptr;
    delete prg;  // a new start
    prg = new prgclass();

    Make();
    EXPECT_EQ(form->SmallToolbar->GetCurrentDock(), form->TBDock3);
    EXPECT_EQ(form->EditorToolbar->GetCurrentDock(), form->EditorMenuBarDock);
}

TEST_F(MainFormTest, ResultsPaneKeepsItsHeightAndNeverLessThan150)
{
    prg->intf->HorzSplit1Position = 100;
    Flags() |= I::ResultsWindow;
    Make();
    EXPECT_EQ(prg->intf->HorzSplit1Position, 150);
    EXPECT_EQ(form->HorzSplit1->GetPane(1)->GetHeight(), 150 - 3);
    EXPECT_EQ(form->HorzSplit1->GetHeight() - form->HorzSplit1->GetPosition(), 150);
    EXPECT_TRUE(Checked("ViewResults"));
    SaveScreenshot(form, "TQorQEForm_results");

    // Dragged higher, hidden and shown again: the height comes back.
    form->HorzSplit1->SetPosition(form->HorzSplit1->GetHeight() - 260);
    EXPECT_EQ(prg->intf->HorzSplit1Position, 260);
    form->ViewResultsClick(nullptr);
    EXPECT_FLOAT_EQ(form->HorzSplit1->GetProportion(), 1.0f);
    EXPECT_EQ(prg->vol->ResultsPaneHidden, 1);
    EXPECT_FALSE(Checked("ViewResults"));
    form->ViewResultsClick(nullptr);
    EXPECT_EQ(form->HorzSplit1->GetHeight() - form->HorzSplit1->GetPosition(), 260);
}

// A stored results height the window cannot give (up to the largest the store takes) leaves
// the editors their height when the pane is shown, at the start and after a resize; the two
// panes always have some height.
TEST_F(MainFormTest, AStoredResultsHeightLeavesTheEditorsTheirHeight)
{
    for (const int stored : {32767, 5000, 760}) {
        SCOPED_TRACE(stored);
        prg->intf->HorzSplit1Position = stored;
        prg->vol->LayoutReady = 0;
        Flags() &= ~I::ResultsWindow;
        Make();
        form->ViewResultsClick(nullptr);  // as F6 shows the pane
        for (const int height : {800, 500}) {
            form->SetBounds(0, 0, 1280, height);
            ASSERT_TRUE(QTest::qWaitFor([&] { return form->Widget()->height() == height; }, 5000));
            EXPECT_GE(form->HorzSplit1->GetPosition(), 100) << "the editors keep their height";
            EXPECT_GE(form->ZOVedu->GetHeight(), 3 * form->ZOVedu->LineHeight());
            EXPECT_GE(form->HorzSplit1->GetPane(1)->GetHeight(), 150 - 3) << "the results keep theirs";
        }
        SaveScreenshot(form, "TQorQEForm_results_stored_" + std::to_string(stored));
        delete form;
        form = nullptr;
    }
}

// A start with full screen stored (the window was closed in full screen) is a full-screen
// window, as the View menu says; F11 then gives the window with what the menu ticks shown.
TEST_F(MainFormTest, AStartWithFullScreenStoredIsFullScreen)
{
    for (const bool maximized : {false, true}) {
        SCOPED_TRACE(maximized ? "stored maximised" : "stored normal");
        Flags() |= I::FullScreen | I::StatusBar | I::ResourceWindow;
        Flags() = maximized ? (Flags() | I::Maximized) : (Flags() & ~I::Maximized);
        // As at a start: no window laid out yet.
        prg->vol->FullScreenActive = -1;
        prg->vol->LayoutReady = 0;
        Make();
        QWidget* w = form->Widget();
        ASSERT_TRUE(QTest::qWaitFor([&] { return w->isFullScreen(); }, 5000)) << int(w->windowState());
        EXPECT_TRUE(Checked("ViewFullScreen"));
        EXPECT_FALSE(form->StatusBar->GetVisible());
        EXPECT_EQ(form->VertSplit1->GetSplitterWidth(), 0);
        SaveScreenshot(form, std::string("TQorQEForm_started_fullscreen") + (maximized ? "_maximized" : ""));

        form->ViewFullScreenClick(nullptr);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !w->isFullScreen(); }, 5000));
        EXPECT_FALSE(Checked("ViewFullScreen"));
        EXPECT_TRUE(Checked("ViewStatusBar"));
        EXPECT_TRUE(form->StatusBar->GetVisible());
        EXPECT_TRUE(Checked("ViewResource"));
        EXPECT_EQ(form->VertSplit1->GetSplitterWidth(), 3) << "the resource window is shown";
        EXPECT_EQ(form->GetWindowState(), maximized ? wsMaximized : wsNormal);
        delete form;
        form = nullptr;
    }
}

TEST_F(MainFormTest, FullScreenTwiceRestoresTheWindow)
{
    Flags() |= I::ResultsWindow;
    Flags() &= ~I::FullScreenResults;
    Make();
    form->SetWindowState(wsMaximized);
    ASSERT_TRUE(form->StatusBar->GetVisible());
    form->ViewFullScreenClick(nullptr);
    EXPECT_EQ(prg->vol->FullScreenActive, 1);
    EXPECT_FALSE(form->StatusBar->GetVisible());
    EXPECT_EQ(form->VertSplit1->GetSplitterWidth(), 0) << "the resource window is hidden";
    EXPECT_FLOAT_EQ(form->HorzSplit1->GetProportion(), 1.0f) << "results hidden without FullScreenResults";
    EXPECT_TRUE(Checked("ViewFullScreen"));
    EXPECT_TRUE(Checked("ViewFullScreenBtn"));
    SaveScreenshot(form, "TQorQEForm_fullscreen");

    form->ViewFullScreenClick(nullptr);
    EXPECT_EQ(prg->vol->FullScreenActive, 0);
    EXPECT_TRUE(form->StatusBar->GetVisible());
    EXPECT_EQ(form->GetWindowState(), wsMaximized);
    EXPECT_EQ(form->VertSplit1->GetSplitterWidth(), 3);
    EXPECT_NE(form->HorzSplit1->GetProportion(), 1.0f);
    EXPECT_FALSE(Checked("ViewFullScreen"));
}

TEST_F(MainFormTest, SplitViewRemembersTheSecondEditorsShare)
{
    Make();
    EXPECT_FLOAT_EQ(form->EditorSplitPanel->GetProportion(), 1.0f) << "the second editor starts collapsed";
    form->ViewSplitViewClick(nullptr);
    EXPECT_FLOAT_EQ(form->EditorSplitPanel->GetProportion(), 0.5f);
    EXPECT_EQ(form->EditorSplitPanel->GetStyle(), ptstHorizontal);
    EXPECT_EQ(form->EditorSplitPanel->GetPane2FrameStyle(), ptfsHorzLine);
    EXPECT_TRUE(Checked("ViewSplitView"));
    EXPECT_TRUE(form->Item("ViewHorzSplitBtn")->GetEnabled());
    SaveScreenshot(form, "TQorQEForm_splitview");

    form->ViewHorzSplitBtnClick(nullptr);
    EXPECT_EQ(form->EditorSplitPanel->GetStyle(), ptstVertical);
    EXPECT_EQ(form->EditorSplitPanel->GetPane2FrameStyle(), ptfsVertLine);
    EXPECT_NEAR(form->EditorSplitPanel->GetProportion(), 0.5f, 0.01f) << "a new style keeps the share";
    form->EditorSplitPanel->SetProportion(0.3f);
    form->ViewSplitViewClick(nullptr);
    EXPECT_FLOAT_EQ(form->EditorSplitPanel->GetProportion(), 1.0f);
    EXPECT_FLOAT_EQ(prg->intf->EditorSplitRatio, 0.3f);
    EXPECT_FALSE(form->Item("ViewHorzSplitBtn")->GetEnabled());
    form->ViewSplitViewClick(nullptr);
    EXPECT_NEAR(form->EditorSplitPanel->GetProportion(), 0.3f, 0.01f);
}

TEST_F(MainFormTest, ResourceWindowLeftOrTopWithClampedPositions)
{
    prg->intf->MainFormWidth = 800;
    prg->intf->ResourceSplitPosition = 5000;
    Make(false);
    form->SetBounds(0, 0, 800, 600);
    form->Show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form->Widget()));
    form->ApplyInterfaceOptions(0);
    EXPECT_EQ(form->VertSplit1->GetPane(1)->GetWidth(), 100) << "the editors keep their width";
    EXPECT_EQ(prg->intf->ResourceSplitPosition, 5000) << "fitted, the choice is kept";
    EXPECT_EQ(form->VertSplit1->GetStyle(), ptstVertical);
    EXPECT_FALSE(form->MoveResourceToLeftBtn->GetEnabled());
    // The resource window's tabs are below its pages.
    auto* tabs = form->ResourcePageControl->Widget()->findChild<QTabBar*>();
    ASSERT_NE(tabs, nullptr);
    EXPECT_GE(tabs->geometry().top(), form->ShellTabSheet->GetTop() + form->ShellTabSheet->GetHeight());
    EXPECT_EQ(tabs->geometry().bottom(), form->ResourcePageControl->GetHeight() - 1);
    form->VertSplit1->SetPosition(240);
    SaveScreenshot(form, "TQorQEForm_resource_left");

    form->MoveResourceToTopClick(nullptr);
    EXPECT_EQ(form->VertSplit1->GetStyle(), ptstHorizontal);
    EXPECT_EQ(form->HorzSplit2->GetStyle(), ptstVertical);
    EXPECT_TRUE(form->MoveResourceToLeftBtn->GetEnabled());
    EXPECT_FALSE(form->MoveResourceToTopBtn->GetEnabled());
    EXPECT_LE(form->VertSplit1->GetPosition(), form->VertSplit1->Extent() - 100);
    SaveScreenshot(form, "TQorQEForm_resource_top");

    form->ViewResourceClick(nullptr);
    EXPECT_EQ(form->VertSplit1->GetSplitterWidth(), 0);
    EXPECT_EQ(form->VertSplit1->GetPosition(), 0);
    EXPECT_FALSE(Checked("ViewResource"));
}

// A start with the results pane and the resource window stored as shown: the room the window
// has is known only once it is built, and a toolbar row restored after the layout (as the
// toolbars' places and the inserters are) takes some of it. Every pane then still has room:
// the folder tree and the file list, the editors beside them and the results below; the
// positions the person chose come back when the room does.
TEST_F(MainFormTest, AStartWithThePanesShownGivesEachOfThemRoom)
{
    const struct {
        int width, height;
        int results, tree, resource;
    } cases[] = {
        {620, 460, 150, 140, 225},    // the first window, as the start after it stores it
        {620, 460, 190, 140, 225},    // a taller results pane
        {480, 400, 150, 140, 225},    // the smallest the window is made
        {800, 600, 150, 5000, 5000},  // chosen larger than any window
        {800, 600, 200, 0, 0},        // chosen smaller than a pane's least
        {1280, 800, 400, 300, 400},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height) + " results " +
                     std::to_string(c.results) + " tree " + std::to_string(c.tree));
        prg->intf->MainFormWidth = c.width;
        prg->intf->MainFormHeight = c.height;
        prg->intf->HorzSplit1Position = c.results;
        prg->intf->ShellSplitPosition = c.tree;
        prg->intf->ResourceSplitPosition = c.resource;
        Flags() |= I::ResultsWindow | I::ResourceWindow;
        Flags() &= ~(I::FullScreen | I::Maximized | I::ResourceWindowOnTop);
        prg->vol->ResultsPaneHidden = 0;
        prg->vol->FullScreenActive = 0;
        prg->vol->LayoutReady = 0;
        form = new TQorQEForm(nullptr);
        FinishControlUpdate(form);
        form->SetBounds(0, 0, c.width, c.height);
        form->Show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(form->Widget()));
        // A toolbar row restored into the top dock after the window was laid out.
        form->SmallToolbar->SetCurrentDock(form->EditorToolbarDock);
        // The layout settles in events of its own: wait for it, or for long enough to know it
        // does not give the list its room.
        (void)QTest::qWaitFor(
            [&] { return form->ShellList->GetHeight() >= 30 && form->ShellTree->GetHeight() >= 20; }, 2000);
        SaveScreenshot(form, "TQorQEForm_start_" + std::to_string(c.width) + "x" + std::to_string(c.height) +
                                 "_results" + std::to_string(c.results) + "_tree" + std::to_string(c.tree));
        EXPECT_GE(form->ShellList->GetHeight(), 30) << "the file list shows its header and a row";
        EXPECT_GE(form->ShellTree->GetHeight(), 20) << "the folder tree shows a row";
        EXPECT_GE(form->ShellList->GetWidth(), 50);
        EXPECT_LE(form->HorzSplit2->GetPosition() + 3 + form->ShellList->GetHeight(),
                  form->HorzSplit2->Extent())
            << "the list ends inside its page";
        EXPECT_GE(form->VertSplit1->GetPane(1)->GetWidth(), 100) << "the editors keep their width";
        EXPECT_GE(form->ZOVedu->GetHeight(), 3 * form->ZOVedu->LineHeight());
        EXPECT_GE(form->HorzSplit1->GetPane(1)->GetHeight(), 150 - 3) << "the results keep theirs";
        EXPECT_EQ(prg->intf->ShellSplitPosition, c.tree) << "a squeeze keeps the chosen height";
        EXPECT_EQ(prg->intf->ResourceSplitPosition, c.resource);

        // Room given back brings the chosen heights back, as far as they fit.
        form->SetBounds(0, 0, 1400, 1000);
        ASSERT_TRUE(QTest::qWaitFor([&] { return form->Widget()->height() == 1000; }, 5000));
        (void)QTest::qWaitFor([&] { return form->HorzSplit2->Extent() > 400; }, 2000);
        const int fits = form->HorzSplit2->Extent() - 3 - 50;
        EXPECT_EQ(form->HorzSplit2->GetPosition(), std::clamp(c.tree, 20, fits));
        EXPECT_EQ(form->VertSplit1->GetPosition(),
                  std::clamp(c.resource, 100, form->VertSplit1->Extent() - 3 - 100));
        delete form;
        form = nullptr;
    }
}

TEST_F(MainFormTest, ViewTogglesChangeBothEditorsAndTheirChecks)
{
    Make();
    ASSERT_TRUE(form->ZOVedu->HasOption(moDrawGutter));
    form->ViewGutterClick(nullptr);
    EXPECT_FALSE(form->ZOVedu->HasOption(moDrawGutter));
    EXPECT_FALSE(form->ZOVedu2->HasOption(moLineNumbersOnGutter));
    EXPECT_FALSE(Checked("ViewGutter"));
    EXPECT_FALSE(Checked("ViewGutterBtn"));
    form->ViewSymbolsButtonClick(nullptr);
    EXPECT_TRUE(form->ZOVedu2->HasOption(moDrawSpecialSymbols));
    EXPECT_TRUE(Checked("ViewSymbolsBtn"));
    form->ViewLineSeparatorsClick(nullptr);
    EXPECT_TRUE(Checked("ViewLineSeparators"));

    ASSERT_TRUE(form->EditorToolbar->GetVisible());
    form->ViewToolbarClick(nullptr);
    EXPECT_FALSE(form->EditorToolbar->GetVisible());
    EXPECT_FALSE(Checked("ViewToolbar"));
    form->ViewStatusBarClick(nullptr);
    EXPECT_FALSE(form->StatusBar->GetVisible());
    form->ViewStatusBarClick(nullptr);
    EXPECT_TRUE(form->StatusBar->GetVisible());
    // Closing the toolbar itself clears the option as the menu would.
    form->ViewToolbarClick(nullptr);
    form->EditorToolbar->SetVisible(false);
    EXPECT_FALSE(Flags() & I::MainToolbar);
}

TEST_F(MainFormTest, TheMessagesPanelsSentenceWrapsInANarrowPane)
{
    Make();
    Flags() |= I::ResultsWindow;
    form->ApplyInterfaceOptions(0);
    form->ResultsMessageSplit->SetPosition(260);
    form->ResultsPageControl->SetActivePage(form->MessagesTabSheet);
    form->ResultsListView->SetVisible(false);
    form->MessagesPanel->SetVisible(true);
    form->Repaint();
    const QImage img = form->MessagesPanel->Widget()->grab().toImage();
    int left = img.width(), right = -1, top = img.height(), bottom = -1;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            if (qGray(img.pixel(x, y)) < 100)
                left = std::min(left, x), right = std::max(right, x), top = std::min(top, y),
                bottom = std::max(bottom, y);
    SaveScreenshot(form, "TQorQEForm_messages_panel_narrow");
    ASSERT_GE(right, 0) << "the sentence shows";
    EXPECT_GT(left, 0) << "not cut at the left";
    EXPECT_LT(right, img.width() - 1) << "not cut at the right";
    EXPECT_GT(bottom - top, QFontMetrics(form->MessagesPanel->Widget()->font()).height()) << "several lines";
}

TEST_F(MainFormTest, LinksPageButtonsOpenItsHelpPage)
{
    Make();
    const std::string folder = std::string(std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp");
    const std::string page = folder + "/resultswindowlinkstab.html";
    std::ofstream(page) << "<p>Links</p>\n";
    prg->vol->DocumentationFolder.setString(folder.c_str());
    auto* help = dynamic_cast<TButton*>(form->FindComponent("LinksHelpBtn"));
    ASSERT_NE(help, nullptr);
    EXPECT_EQ(help->GetParent(), form->LinksPanel);
    Flags() |= I::ResultsWindow;
    prg->intf->Flags2V45 |= I::LinkInfoPanel;
    form->ApplyInterfaceOptions(0);
    form->ResultsPageControl->SetActivePage(form->LinksTabSheet);
    form->Repaint();
    SaveScreenshot(form, "TQorQEForm_links_page");
    help->Click();
    ASSERT_EQ(ui.callCount(), 1u);
    EXPECT_EQ(ui.calls()[0].kind, "openDocument");
    EXPECT_EQ(ui.calls()[0].caption, page);
    // Network Options, on the page and in the results popup; without an engine it does nothing.
    ASSERT_NE(form->FindComponent("LinksNetworkOptionsBtn"), nullptr);
    ASSERT_NE(form->Item("ResultsPopupNetworkOptions"), nullptr);
    form->Item("ResultsPopupNetworkOptions")->Click();
    EXPECT_EQ(ui.callCount(), 1u);
    std::remove(page.c_str());
}

// A start of an outside program that fails is told in a box with the reason: one that fails
// after it started from the moment the window exists, whoever started it (the engine's options
// dialog opens its help pages and starts its viewer through the same service), and an opener
// missing from the PATH at once.
TEST_F(MainFormTest, ALaunchThatFailsAfterItStartedIsToldWithItsReason)
{
    // The real launcher (programs are started), its boxes recorded.
    struct Launcher : qor::platform::NonInteractiveUiService {
        std::vector<std::pair<std::string, std::string>> boxes;
        int messageBox(uint32_t, const std::string& caption, const std::string& text, unsigned) override
        {
            boxes.emplace_back(caption, text);
            return qor::platform::IDOK;
        }
        bool attended() const override { return true; }
    } launcher;
    qor::platform::setUiService(&launcher);
    Make(false);
    const std::string folder =
        std::string(std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp") + "/launch";
    std::filesystem::create_directories(folder);
    auto script = [&](const std::string& name, const std::string& body) {
        const std::string path = folder + "/" + name;
        std::ofstream(path) << "#!/bin/sh\n" << body << "\n";
        std::filesystem::permissions(path, std::filesystem::perms::owner_all);
        return path;
    };
    // The desktop's opener without a program for the page, and a viewer without its terminal.
    script("xdg-open", "echo \"xdg-open: no method available for opening '$1'\" >&2; exit 3");
    const std::string viewer =
        script("viewer", "echo '/usr/bin/xdg-open: 811: x-terminal-emulator: not found' >&2; exit 4");
    const std::string page = folder + "/help.html";
    std::ofstream(page) << "<p>help\n";
    const std::string path = std::getenv("PATH") ? std::getenv("PATH") : "";
    setenv("PATH", (folder + ":" + path).c_str(), 1);
    ASSERT_TRUE(qor::platform::uiService().openDocument(page));
    ASSERT_TRUE(qor::platform::uiService().startProgram(viewer, {page}));
    EXPECT_TRUE(QTest::qWaitFor([&] { return launcher.boxes.size() >= 2; }, 30000));
    // The opener missing from the PATH: the Links page's help says so at once.
    const std::string empty = folder + "/empty";
    std::filesystem::create_directories(empty);
    std::ofstream(folder + "/resultswindowlinkstab.html") << "<p>links\n";
    prg->vol->DocumentationFolder.setString(folder.c_str());
    setenv("PATH", empty.c_str(), 1);
    dynamic_cast<TButton*>(form->FindComponent("LinksHelpBtn"))->Click();
    setenv("PATH", path.c_str(), 1);
    qor::platform::setUiService(&ui);
    struct Row {
        const char* caption;
        std::string says;
    };
    const Row rows[] = {
        {"ZEVE Rezevazev: Could Not Open Document",
         "\n\nxdg-open: no method available for opening '" + page + "'"},
        {"ZEVE Rezevazev: Could Not Open Document", "\n\nThe program \"xdg-open\" was not found."},
        {"ZEVE Rezevazev: Error Starting Application",
         "There was an error starting the application \"" + viewer +
             "\".\n\n/usr/bin/xdg-open: 811: x-terminal-emulator: not found"},
    };
    ASSERT_EQ(launcher.boxes.size(), 3u);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.says);
        auto box = std::find_if(launcher.boxes.begin(), launcher.boxes.end(), [&](const auto& b) {
            return b.first == row.caption && b.second.find(row.says) != std::string::npos;
        });
        EXPECT_NE(box, launcher.boxes.end());
    }
    std::filesystem::remove_all(folder);
}

// The results popup holds a message's own options and the link commands, greyed because
// nothing in this system gives them anything to act on; opening the popup leaves them so.
TEST_F(MainFormTest, TheResultsPopupShowsMessageOptionsAndLinkItemsGreyed)
{
    Make();
    struct Row {
        const char* name;
        const char* caption;
        bool enabled;
    };
    const Row rows[] = {
        {"ResultsPopupMessageOptions", "Options for this &Message", true},
        {"ResultsPopupTypeError", "Change Message Type to &Error", false},
        {"ResultsPopupTypeWarning", "Change Message Type to &Warning", false},
        {"ResultsPopupTypeMessage", "Change Message Type to &Message", false},
        {"ResultsPopupTypeComment", "Change Message Type to &Comment", false},
        {"ResultsPopupTypeDefault", "Change Message Type to &Default", false},
        {"ResultsPopupDisableMessage", "D&isable Message", false},
        {"ResultsPopupEnableMessage", "E&nable Message", false},
        {"ResultsPopupCheckLinks", "Check &Links", false},
        {"ResultsPopupStopCheckingLinks", "&Stop Checking Links", false},
        {"ResultsPopupResetLinkCache", "Reset Link Cach&e", false},
        {"ResultsPopupLinkInfoPanel", "Link &Information Panel", false},
        {"ResultsPopupHideLinkInfoPanel", "Hide Link In&formation Panel", false},
        {"ResultsPopupExportLinks", "E&xport Links to Text", false},
        {"ResultsPopupNetworkOptions", "&Network Options...", true},
        {"ViewLog", "&View Validation Log", true},
    };
    form->ResultsPopupMenuPopup(form->ResultsPopupMenu);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        TBarCustomItem* item = form->Item(row.name);
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(item->GetCaption(), row.caption);
        EXPECT_EQ(item->GetEnabled(), row.enabled);
        EXPECT_TRUE(item->GetVisible());
    }
    // A greyed item's click does nothing.
    const size_t before = ui.callCount();
    form->Item("ResultsPopupTypeError")->Click();
    form->Item("ResultsPopupCheckLinks")->Click();
    EXPECT_EQ(ui.callCount(), before);
}

// The pointer resting on the Top and Left buttons under the file browser shows what they do
// (on the X server with the pointer itself), also on the one that is disabled where it stands.
TEST_F(MainFormTest, ResourceWindowButtonsShowTheirHints)
{
    Make();
    XServer* x = XServer::Get();
    if (x) {
        ASSERT_TRUE(x->Focus(form->Widget()));
    }
    for (const auto& [button, hint] : {std::pair{form->MoveResourceToTopBtn, "Move Resource Window to Top"},
                                       {form->MoveResourceToLeftBtn, "Move Resource Window to Left"}}) {
        SCOPED_TRACE(hint);
        QToolTip::hideText();
        ASSERT_TRUE(QTest::qWaitFor([] { return !QToolTip::isVisible(); }, 5000));
        QWidget* w = button->Widget();
        ASSERT_TRUE(w->isVisible());
        const QPoint at = w->rect().center();
        if (x) {
            x->MoveTo(w, at + QPoint(1, 0));
            x->MoveTo(w, at);
        } else {
            QHelpEvent help(QEvent::ToolTip, at, w->mapToGlobal(at));
            QApplication::sendEvent(w, &help);
        }
        EXPECT_TRUE(QTest::qWaitFor(
            [&] { return QToolTip::isVisible() && QToolTip::text().toStdString() == hint; }, 5000))
            << QToolTip::text().toStdString();
    }
    QToolTip::hideText();
}

TEST_F(MainFormTest, PagesWithoutContentShowWhatToDo)
{
    Make();
    const std::string see = "You must first validate the document (F6 or click here) to see the ";
    const struct {
        const char* name;
        TTabSheet* page;
        std::string text;
    } cases[] = {
        {"TreeViewPanel", form->TreeTabSheet, see + "messages."},
        {"StylesPanel", form->StylesTabSheet, see + "messages."},
        {"LinksPanel2", form->LinksTabSheet,
         "You must first validate the document (F6 or click here) to extract the links."},
        {"StructurePanel", form->StructureTabSheet, see + "structure."},
    };
    for (const auto& c : cases) {
        auto* panel = dynamic_cast<TPanel*>(form->FindComponent(c.name));
        ASSERT_NE(panel, nullptr) << c.name;
        EXPECT_EQ(panel->GetParent(), c.page) << c.name;
        EXPECT_EQ(panel->GetCaption(), c.text) << c.name;
    }
    // A validation in progress shows on all five.
    SetResultPanelsText(form->Results(), PanelsText::Validating);
    for (const char* name :
         {"MessagesPanel", "TreeViewPanel", "StylesPanel", "LinksPanel2", "StructurePanel"})
        EXPECT_EQ(dynamic_cast<TPanel*>(form->FindComponent(name))->GetCaption(), "Validating...") << name;
}

TEST_F(MainFormTest, StatusPanelsCaptionAndNotices)
{
    Make();
    form->UpdateStatusBar(4, false, true);
    EXPECT_EQ(form->StatusBar->GetPanels()->Items(2)->GetText(), "READ ONLY");
    form->StatusBar->SetPanelText(2, "marked");
    form->UpdateStatusBar(0x20, false, true);
    EXPECT_EQ(form->StatusBar->GetPanels()->Items(2)->GetText(), "marked")
        << "the same state is not written again";
    form->UpdateStatusBar(4, true, false);
    EXPECT_EQ(form->StatusBar->GetPanels()->Items(2)->GetText(), "UNCHANGED");
    form->UpdateStatusBar(4, false, false);
    EXPECT_EQ(form->StatusBar->GetPanels()->Items(2)->GetText(), "CHANGED");
    EXPECT_EQ(form->StatusBar->GetTag(), 2);

    form->ZOVedu->SetText("one\ntwo\nthree");
    form->ZOVedu->SetCaretPoint({4, 2});
    form->UpdateStatusBar(0x18, false, false);
    EXPECT_EQ(form->StatusBar->GetPanels()->Items(0)->GetText(), "3: 5");
    EXPECT_EQ(form->StatusBar->GetPanels()->Items(1)->GetText(), "INS");
    // An editor that gets the focus fills every panel it has a value for.
    for (int i = 0; i < 2; ++i) form->StatusBar->SetPanelText(i, "");
    form->ZOVeduEnter(form->ZOVedu);
    EXPECT_EQ(form->StatusBar->GetPanels()->Items(0)->GetText(), "3: 5");
    EXPECT_EQ(form->StatusBar->GetPanels()->Items(1)->GetText(), "INS");

    // The caption names the current document (the untitled one the window starts with).
    form->UpdateCaption(0);
    EXPECT_EQ(form->GetCaption(), "Qor ZEVE Rezevazev Lite v3.50 - [Untitled]");
    EXPECT_EQ(Application->GetTitle(), form->GetCaption());
    form->GetCurrentDocument()->SetReadOnly(1);
    form->UpdateCaption(0);
    EXPECT_EQ(form->GetCaption(), "Qor ZEVE Rezevazev Lite v3.50 - [Untitled] - [READ-ONLY]");
    form->GetCurrentDocument()->SetReadOnly(0);

    // 0x300: neither the status bar nor a box.
    form->SetStatusText("before");
    EXPECT_EQ(form->ShowNotice("quiet", "", 0x300), 0);
    EXPECT_EQ(ui.callCount(), 0u);
    EXPECT_EQ(form->StatusBar->GetPanels()->Items(3)->GetText(), "before");
    // A question on the status bar only asks nothing and answers 0.
    EXPECT_EQ(form->ShowNotice("Really?", "", 0x204), 0);
    EXPECT_EQ(ui.callCount(), 0u);
    EXPECT_EQ(form->StatusBar->GetPanels()->Items(3)->GetText(), "Really?");
    ui.queueAnswer(qor::platform::IDYES);
    EXPECT_EQ(form->ShowNotice("Go on?", "ZEVE Rezevazev: Question", 4), qor::platform::IDYES);
    form->ShowNotice("Failed.", "", 1);
    form->ShowStandardNotice(1);
    auto calls = ui.calls();
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls[0].flags & 0xFF, unsigned(qor::platform::MB_YESNO | qor::platform::MB_ICONQUESTION));
    EXPECT_EQ(calls[1].caption, "Qor ZEVE Rezevazev Lite") << "an empty caption";
    EXPECT_EQ(calls[1].flags & 0xF0, unsigned(qor::platform::MB_ICONERROR));
    EXPECT_EQ(calls[2].text, "There are no messages available.");
    EXPECT_EQ(calls[2].caption, "ZEVE Rezevazev: No Messages");
    EXPECT_EQ(calls[2].flags & 0xF0, 0u);
}

// The print dialog names what is printed: the document, a scratch pad.
TEST_F(MainFormTest, PrintDialogNamesWhatIsPrinted)
{
    Make();
    std::string shown;
    ZoveduSession().OnDialogShown = [&](TForm* F) {
        auto* dialog = dynamic_cast<TMemoPrintForm*>(F);
        if (dialog) shown = dialog->lblFileName->GetCaption();
        F->SetModalResult(mrCancel);
    };
    form->ZOVedu->SetText("<p>text</p>");
    form->ZOVedu->SetFocus();
    ASSERT_TRUE(QTest::qWaitFor([&] { return form->GetActiveControl() == form->ZOVedu; }));
    form->FilePrintClick(nullptr);
    ASSERT_NE(form->GetCurrentDocument(), nullptr);
    EXPECT_EQ(shown, form->GetCurrentDocument()->GetName(0x10E));
    // With the keyboard in the file browser, Print (kept enabled for the current document)
    // prints that document rather than doing nothing.
    shown.clear();
    form->ShellTree->SetFocus();
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return form->GetActiveControl() == static_cast<TWinControl*>(form->ShellTree); }));
    form->FilePrintClick(nullptr);
    EXPECT_EQ(shown, form->GetCurrentDocument()->GetName(0x10E));
}

// File > Print with no printer installed, beside a PDF of the document's name in the home
// folder: the dialog shows that file, the person is asked before it is replaced, and the status
// bar says where the pages went.
TEST_F(MainFormTest, PrintWithoutAPrinterAsksBeforeReplacingAFile)
{
    if (!QPrinterInfo::availablePrinterNames().isEmpty()) GTEST_SKIP() << "this system has a printer";
    Make();
    form->ZOVedu->SetText("<p>text</p>");
    form->ZOVedu->SetFocus();
    ASSERT_TRUE(QTest::qWaitFor([&] { return form->GetActiveControl() == form->ZOVedu; }));
    ASSERT_NE(form->GetCurrentDocument(), nullptr);
    const QString pdf = QDir::home().filePath(
        QFileInfo(QString::fromUtf8(form->GetCurrentDocument()->GetName(0x10E))).completeBaseName() + ".pdf");
    auto write = [&](const char* Text) {
        QFile f(pdf);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(Text);
    };
    auto content = [&] {
        QFile f(pdf);
        return f.open(QIODevice::ReadOnly) ? f.readAll().toStdString() : std::string();
    };
    write("someone's own PDF");
    struct Answer {
        int reply;
        std::string expected;
    };
    for (const Answer& a :
         {Answer{qor::platform::IDNO, "someone's own PDF"}, Answer{qor::platform::IDYES, "%PDF-"}}) {
        ui.clear();
        std::string shown;
        ZoveduSession().OnDialogShown = [&](TForm* F) {
            auto* f = static_cast<TMemoPrintForm*>(F);
            shown = f->OutputFileEdit->GetText();
            ui.queueAnswer(a.reply);
            f->OkBut->Click();
            if (f->GetModalResult() == mrNone) f->CancelBut->Click();
        };
        form->SetStatusText("");
        form->FilePrintClick(nullptr);
        EXPECT_EQ(shown, pdf.toStdString());
        ASSERT_EQ(ui.callCount(), 1u);
        EXPECT_NE(ui.calls()[0].text.find("already exists"), std::string::npos) << ui.calls()[0].text;
        EXPECT_EQ(content().substr(0, a.expected.size()), a.expected);
        EXPECT_EQ(form->StatusBar->GetPanels()->Items(3)->GetText(),
                  a.reply == qor::platform::IDYES ? "Printed to \"" + pdf.toStdString() + "\"" : "");
    }
    QFile::remove(pdf);
}

// Cancelled in the progress window, a print to a file says so and how many pages the file
// holds, instead of that the document was printed; the count comes before the file's path,
// which may be longer than the status bar.
TEST_F(MainFormTest, ACancelledPrintSaysHowManyPagesTheFileHolds)
{
    if (!QPrinterInfo::availablePrinterNames().isEmpty()) GTEST_SKIP() << "this system has a printer";
    Make();
    std::string text;
    for (int i = 1; i <= 300; ++i) text += "<p>paragraph " + std::to_string(i) + "</p>\n";
    form->ZOVedu->SetText(text);
    form->ZOVedu->SetFocus();
    ASSERT_TRUE(QTest::qWaitFor([&] { return form->GetActiveControl() == form->ZOVedu; }));
    const QString pdf = QDir::home().filePath("cancelled print.pdf");
    QFile::remove(pdf);
    ZoveduSession().OnDialogShown = [&](TForm* F) {
        auto* f = static_cast<TMemoPrintForm*>(F);
        f->OutputFileEdit->SetText(pdf.toStdString());
        f->HeaderCheck->SetChecked(true);
        f->ShowPrintProgress->SetChecked(true);
        f->OkBut->Click();
    };
    // On the second page's header the person presses Cancel in the progress window.
    struct Hook : TObject {
        void before(TObject*, std::string& S, TPrintTextType T)
        {
            if (T != ptFooter || S.rfind("Page 2/", 0) != 0) return;
            for (QWidget* w : QApplication::topLevelWidgets())
                if (w->isVisible() && w->windowTitle() == "Printing Status")
                    for (QAbstractButton* b : w->findChildren<QAbstractButton*>())
                        if (b->text() == "Cancel") QTimer::singleShot(0, b, &QAbstractButton::click);
        }
    } hook;
    form->ZOVedu->OnBeforePrint = TBeforePrintEvent(&hook, &Hook::before);
    form->SetStatusText("");
    form->FilePrintClick(nullptr);
    form->ZOVedu->OnBeforePrint = {};
    ZoveduSession().OnDialogShown = {};
    const std::string status = form->StatusBar->GetPanels()->Items(3)->GetText();
    EXPECT_EQ(status.rfind("Printing cancelled: 2 of the ", 0), 0u) << status;
    EXPECT_NE(status.find(" pages are in \"" + pdf.toStdString() + "\"."), std::string::npos) << status;
    EXPECT_TRUE(QFile::exists(pdf));
    QFile::remove(pdf);
}

TEST_F(MainFormTest, IdleEnablesByTheEditorAndNeverRunsInsideAModalWindow)
{
    Make();
    form->ZOVedu->SetFocus();
    form->ZOVedu->SetText("");
    ASSERT_TRUE(WaitIdle());
    EXPECT_FALSE(form->Item("FilePrint")->GetEnabled()) << "an empty document prints nothing";
    EXPECT_FALSE(form->Item("EditSelectAll")->GetEnabled());
    EXPECT_FALSE(form->Item("EditorPopupCopy")->GetEnabled());

    form->ZOVedu->SetText("<p>text</p>");
    form->ZOVedu->GetSource()->SetROnly(true);
    ASSERT_TRUE(WaitIdle());
    EXPECT_TRUE(form->Item("FilePrint")->GetEnabled());
    EXPECT_TRUE(form->Item("SearchFind")->GetEnabled());
    EXPECT_FALSE(form->Item("SearchReplace")->GetEnabled()) << "read-only";
    EXPECT_FALSE(form->Item("TagsMenu")->GetEnabled());
    EXPECT_FALSE(form->Item("ToolsStrip")->GetEnabled());
    form->ZOVedu->GetSource()->SetROnly(false);

    // Undo is offered for a change of the text, not for caret moves (which are recorded too).
    form->ZOVedu->GetSource()->ClearUndoBuffer();
    form->ZOVedu->SetCaretPoint({2, 0});
    form->ZOVedu->SetCaretPoint({5, 0});
    ASSERT_TRUE(form->ZOVedu->GetSource()->UndoAvailable());
    ASSERT_TRUE(WaitIdle());
    EXPECT_FALSE(form->Item("EditUndo")->GetEnabled());
    EXPECT_FALSE(form->Item("EditUndoBtn")->GetEnabled());
    form->ZOVedu->SetSelText("x");
    ASSERT_TRUE(WaitIdle());
    EXPECT_TRUE(form->Item("EditUndo")->GetEnabled());

    // A modal window's loop: no idle pass while it is open.
    auto* box = new TForm(nullptr);
    box->SetBounds(100, 100, 200, 100);
    int during = -1, opened = 0;
    QTimer::singleShot(0, [&] {
        opened = IdlePassCount();
        // A loop that waits, as a command's own loop would, while the modal window is open.
        QEventLoop loop;
        QTimer::singleShot(200, &loop, &QEventLoop::quit);
        loop.exec();
        during = IdlePassCount() - opened;
        box->SetModalResult(mrOk);
    });
    box->ShowModal();
    delete box;
    EXPECT_EQ(during, 0);
}

// On a plain X server the desktop names no icon theme; the glyphs must still come from the
// installed theme even when a message box looked up its icon before the first glyph was made,
// which fixes Qt's theme chain as it was then.
struct ThemeGlyphs : VisualTest {};

TEST_F(ThemeGlyphs, FoundAfterAnEarlierLookup)
{
    if (QGuiApplication::platformName() == "offscreen") GTEST_SKIP() << "no theme search path offscreen";
    if (!QFileInfo::exists("/usr/share/icons/Adwaita/index.theme")) GTEST_SKIP() << "Adwaita not installed";
    const QString oldTheme = QIcon::themeName(), oldFallback = QIcon::fallbackThemeName();
    QIcon::setThemeName("hicolor");
    QIcon::setFallbackThemeName("hicolor");
    (void)QIcon::fromTheme("dialog-question").pixmap(16, 16);
    ASSERT_TRUE(QIcon::fromTheme("document-new").isNull());
    TImageList list(nullptr);
    AddThemeGlyph(&list, "document-new");
    EXPECT_FALSE(QIcon::fromTheme("document-new").isNull());
    QIcon::setThemeName(oldTheme);
    QIcon::setFallbackThemeName(oldFallback);
}

TEST_F(MainFormTest, NothingIsDrawnWhileTheWindowIsBuilt)
{
    prg->intf->MainFormWidth = 1000;
    prg->intf->MainFormHeight = 700;
    form = new TQorQEForm(nullptr);
    QWidget* w = form->Widget();
    // What the program entry does after the last start-up phase, the window shown before.
    EXPECT_FALSE(w->updatesEnabled());
    // Paints of the window or any of its controls.
    struct PaintCounter : QObject {
        QWidget* window = nullptr;
        int paints = 0;
        bool eventFilter(QObject* o, QEvent* e) override
        {
            auto* painted = qobject_cast<QWidget*>(o);
            if (e->type() == QEvent::Paint && painted && (painted == window || window->isAncestorOf(painted)))
                ++paints;
            return false;
        }
    } counter;
    counter.window = w;
    qApp->installEventFilter(&counter);
    form->Show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(w));
    // The paints the showing asked for are delivered now: none came through...
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    EXPECT_EQ(counter.paints, 0);
    // ...and none can come later: every control of the window has its updates off.
    QStringList drawable;
    for (QWidget* c : w->findChildren<QWidget*>())
        if (c->window() == w && c->updatesEnabled()) drawable << c->metaObject()->className();
    EXPECT_TRUE(drawable.isEmpty()) << drawable.join(", ").toStdString();
    FinishControlUpdate(form);
    EXPECT_TRUE(w->updatesEnabled());
    EXPECT_TRUE(QTest::qWaitFor([&] { return counter.paints > 0; }, 5000));
    qApp->removeEventFilter(&counter);
}

// F2 pressed while another program is the active one brings the editor back, when the
// option asks for it; without it the key is the other program's.
TEST_F(MainFormTest, F2InAnotherProgramBringsTheEditorToTheFront)
{
    QOR_REQUIRE_XSERVER(x);
    Make(false);
    ASSERT_TRUE(x->Show(form->Widget()));
    XClient other;
    // On first: the activation that F2 brings must release the grab, or the key would not
    // reach the other program in the second round.
    for (const bool enabled : {true, false}) {
        SCOPED_TRACE(enabled ? "EnableHotKeys on" : "EnableHotKeys off");
        if (enabled)
            Flags() |= I::EnableHotKeys;
        else
            Flags() &= ~I::EnableHotKeys;
        ASSERT_TRUE(x->Focus(form->Widget()));
        other.Focus();
        ASSERT_TRUE(QTest::qWaitFor([] { return !Application->Active(); }, 5000));
        other.Presses("F2");
        x->Key("F2");
        if (enabled) {
            EXPECT_TRUE(QTest::qWaitFor([] { return Application->Active(); }, 5000));
            EXPECT_EQ(x->Focused(), form->Widget());
            EXPECT_EQ(other.Presses("F2"), 0);
        } else {
            EXPECT_EQ(other.Presses("F2"), 1);
            EXPECT_FALSE(Application->Active());
        }
    }
}

// Shift+F10 opens the document editor's menu, as the menu key does, with real keys on the X
// server; the menu bar stays closed.
TEST_F(MainFormTest, ShiftF10OpensTheEditorsMenu)
{
    QOR_REQUIRE_XSERVER(x);
    Make(false);
    ASSERT_TRUE(x->Show(form->Widget()));
    QWidget* editor = form->CurrentMemo->Widget();
    x->Click(editor, editor->rect().center());
    ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::focusWidget() == editor; }, 5000));
    // The editor's popup runs the menu loop with a popup window, not the menu bar, as its root.
    auto popupUp = [&]() -> TBarPopupWindow* {
        if (!MenuLoopRunning() || (form->EditorMainMenu->View()->State & vsOpen)) return nullptr;
        auto* view = dynamic_cast<TBarPopupWindowView*>(MenuLoopRootView());
        return view ? view->Popup() : nullptr;
    };
    bool shown = false;
    QTimer watch;
    watch.setInterval(20);
    QObject::connect(&watch, &QTimer::timeout, [&] {
        TBarPopupWindow* popup = popupUp();
        if (!popup) return;
        shown = true;
        watch.stop();
        SaveScreenshot(popup, "TQorQEForm_shift_f10_EditorPopupMenu");
        x->Key("Escape");
    });
    watch.start();
    QTimer::singleShot(5000, &watch, [] {
        if (MenuLoopRunning()) CancelMenuLoop();
    });
    x->Key("shift+F10");
    EXPECT_TRUE(QTest::qWaitFor([&] { return shown && !MenuLoopRunning(); }, 5000));
    EXPECT_EQ(QApplication::focusWidget(), editor) << "Escape gives the keys back to the editor";
}

// Tab from the results tabs never walks into the controls that a page's "You must first
// validate..." panel hides: the keys would go where the person sees nothing.
TEST_F(MainFormTest, TabSkipsTheControlsACoverPanelHides)
{
    QOR_REQUIRE_XSERVER(x);
    Make(false);
    ASSERT_TRUE(x->Show(form->Widget()));
    for (TTabSheet* page : {form->TreeTabSheet, form->StylesTabSheet, form->StructureTabSheet}) {
        SCOPED_TRACE(page->GetName());
        form->ResultsPageControl->SetActivePage(page);
        form->ResultsPageControl->SetFocus();
        ASSERT_TRUE(QTest::qWaitFor([&] { return form->ResultsPageControl->Focused(); }, 5000));
        for (int i = 0; i < 12; ++i) {
            x->Key("Tab");
            x->Settle();
            QWidget* f = QApplication::focusWidget();
            ASSERT_FALSE(f && page->Widget()->isAncestorOf(f))
                << "Tab " << i + 1 << " reached " << f->objectName().toStdString();
        }
    }
}

TEST_F(MainFormTest, TheCaretPanelsAreFilledBeforeTheEditorIsFirstFocused)
{
    Make(false);
    EXPECT_EQ(form->StatusBar->GetPanels()->Items(0)->GetText(), "1: 1");
    EXPECT_EQ(form->StatusBar->GetPanels()->Items(1)->GetText(), "INS");
}

// The options commands that another start hands over ("-1", "-2", "-4") bring the editor to the
// front for their window, then give the foreground back to the program that had it.
TEST_F(MainFormTest, RemoteOptionsCommandsGiveTheForegroundBack)
{
    QOR_REQUIRE_XSERVER(x);
    Make(false);
    ASSERT_TRUE(x->Show(form->Widget()));
    XClient other;
    for (const char* command : {"-1", "-2", "-4"}) {
        SCOPED_TRACE(command);
        other.Focus();
        ASSERT_TRUE(QTest::qWaitFor([] { return !Application->Active(); }, 5000));
        RemoteCommandActions actions = EditorRemoteCommands();
        bool inFront = false;
        // The command's window takes the focus, as the window manager gives it to a new window.
        auto options = [&] { inFront = x->Focus(form->Widget()); };
        actions.ValidatorOptions = actions.ConfigurationEditor = actions.EditorOptions = options;
        StringArrayStore queue;
        queue.addPointer(new StrStore(command), nullptr);
        ProcessCommandQueue(queue, actions);
        other.Presses("F3");
        EXPECT_TRUE(inFront);
        EXPECT_TRUE(QTest::qWaitFor([] { return !Application->Active(); }, 5000));
        x->Key("F3");
        EXPECT_EQ(other.Presses("F3"), 1) << "the keys go to the other program again";
    }
}

// A launch that another start handed over brings its activation token; bringing the editor
// to the front uses it once: the window names the launch (which tells the window manager and
// the launcher that it is the launch's window) and takes the focus.
TEST_F(MainFormTest, AHandOversActivationTokenRaisesTheWindow)
{
    QOR_REQUIRE_XSERVER(x);
    Make(false);
    ASSERT_TRUE(x->Show(form->Widget()));
    XClient other;
    other.Focus();
    ASSERT_TRUE(QTest::qWaitFor([] { return !Application->Active(); }, 5000));
    const std::string token = "qor-test-launch_TIME0";
    form->TakeActivationToken(token);
    form->BringToFront();
    EXPECT_TRUE(QTest::qWaitFor([] { return Application->Active(); }, 5000));
    EXPECT_EQ(x->Focused(), form->Widget());
    EXPECT_EQ(x->TextProperty(form->Widget(), "_NET_STARTUP_ID"), token);
}

// The Validate button's drop-down: "&Normal" (checked), a separator and "Validate &All".
TEST_F(MainFormTest, TheValidateButtonsDropDownOffersNormalAndValidateAll)
{
    Make();
    TBarCustomItem* validate = form->Item("ValidateBigBtn");
    ASSERT_NE(validate, nullptr);
    auto shown = [&] {
        std::vector<std::string> r;
        for (int i = 0; i < validate->Count(); ++i) {
            TBarCustomItem* item = validate->Items(i);
            r.push_back(dynamic_cast<TBarSeparatorItem*>(item) ? "-" : item->GetCaption());
        }
        return r;
    };
    const std::vector<std::string> expected = {"&Normal", "-", "Validate &All"};
    EXPECT_EQ(shown(), expected);
    EXPECT_TRUE(validate->Items(0)->GetChecked());
    EXPECT_EQ(validate->Items(0)->GetTag(), 0);

    // Made again each time it opens.
    validate->Clear();
    validate->OnPopup(validate, false);
    EXPECT_EQ(shown(), expected);
}

// The results pane's two trees with real keys: the keyboard's two requests for the context
// menu (the menu key and Shift+F10) both open the results popup over a focused tree, and Escape
// closes it with the keys given back to the tree.
TEST_F(MainFormTest, ShiftF10OpensAResultTreesMenuAsTheMenuKeyDoes)
{
    QOR_REQUIRE_XSERVER(x);
    Make(false);
    ASSERT_TRUE(x->Show(form->Widget()));
    const struct {
        TTabSheet* page;
        TZcTree* tree;
    } trees[] = {{form->TreeTabSheet, form->ResultsTreeView},
                 {form->StylesTabSheet, form->StyleMessagesTreeView}};
    for (const auto& t : trees) {
        form->ResultsPageControl->SetActivePage(t.page);
        t.tree->SetFocus();
        ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::focusWidget() == t.tree->Widget(); }, 5000));
        for (const char* chord : {"Menu", "shift+F10"}) {
            SCOPED_TRACE(t.tree->GetName() + " " + chord);
            // The menu loop holds the keys while the popup is up: a timer looks for it.
            bool shown = false;
            QTimer poll;
            WhenPopupShows(poll, [&](TBarPopupWindowView* view) {
                shown = view->ParentItem == form->ResultsPopupMenu->GetItems();
                SaveScreenshot(view->Popup(), "TQorQEForm_" + t.tree->GetName() + "_key_menu");
                x->Key("Escape");
            });
            x->Key(chord);
            EXPECT_TRUE(QTest::qWaitFor([&] { return shown && !MenuLoopRunning(); }, 5000));
            EXPECT_EQ(QApplication::focusWidget(), t.tree->Widget()) << "the tree has the keys again";
        }
    }
}
