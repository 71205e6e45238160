// The Shell pages of the main window: the tree drives the list under it, the stored folder is
// shown at start and stored at shut-down, the filter box sets the list's filter, a double click
// opens the selected files as tabs, the file-browser popup makes folders and refreshes, the
// file controls' own keys come before the Edit menu's, a refused rename is told; and the Open
// dialog's popup items that run a window of their own leave the program running.
#include "components/design/zcgen.h"
#include "editor/app/prgclass.h"
#include "editor/main/entry_startup.h"
#include "editor/main/mainform.h"
#include "editor/main/shellpages.h"
#include "platform/uiservice.h"
#include "platform/visual/dialogs.h"
#include "platform/visual/screenshot.h"
#include "shell/sxcontextmenu.h"
#include "shell/sxcontextmenu_props.h"
#include "shell/sxdialogs.h"
#include "shell/sxdragdrop.h"
#include "shell/sxfileops_ui.h"
#include "shell/sxshelllist.h"
#include "shell/sxshelltree.h"
#include "tests/editor/main/bare_form_test.h"
#include "tests/foreign_links.h"
#include "tests/shell/test_sxns_fixture.h"
#include "tests/when_ready.h"
#include "tests/xserver.h"
#include "toolbars/BarItem.h"
#include "toolbars/BarItem_loop.h"
#include "toolbars/BarItem_popup.h"
#include "toolbars/BarItem_view.h"
#include "toolbars/BarToolbar.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>
#include <QProcess>
#include <QScrollBar>
#include <QTimer>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

namespace {

struct ShellPagesTest : ShellFolderTest {
    qor::platform::ScriptedUiService ui;
    qor::platform::UiService* oldUi = nullptr;
    TQorQEForm* form = nullptr;
    std::string work, other;

    void SetUp() override
    {
        ShellFolderTest::SetUp();
        oldUi = qor::platform::setUiService(&ui);
        work = home + "/work";
        other = home + "/other";
        mkdirs(work + "/pages");
        mkdirs(other);
        touch(work + "/index.html", "<p>index");
        touch(work + "/style.css", "p {}");
        touch(work + "/notes.txt", "notes");
        touch(other + "/b.htm", "<p>b");
        prg = new prgclass();
        prg->intf->SelectedFolder.setString(work.c_str());
    }
    void TearDown() override
    {
        // Steps of this test that never came up must not run in a later one, on its data.
        delete StepTimers();
        StepTimers() = nullptr;
        delete form;
        delete prg;
        prg = nullptr;
        qor::platform::setUiService(oldUi);
        ShellFolderTest::TearDown();
    }
    void Make()
    {
        prg->intf->MainFormLeft = 0;
        prg->intf->MainFormTop = 0;
        prg->intf->MainFormWidth = 1280;
        prg->intf->MainFormHeight = 800;
        form = new TQorQEForm(nullptr);
        FinishControlUpdate(form);  // as the program entry does after start-up
        form->SetBounds(0, 0, 1280, 800);
        form->Show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(form->Widget()));
        form->ApplyInterfaceOptions(0);
        // A fill reads the whole folder at once.
        ASSERT_TRUE(QTest::qWaitFor([&] { return form->ShellList->ItemCount() > 0; }, 5000));
    }
    static std::vector<std::string> Names(TSxShellList* list)
    {
        std::vector<std::string> out;
        for (int i = 0; i < list->ItemCount(); ++i) out.push_back(list->GetItemText(list->Item(i), 0));
        return out;
    }
    static TSxListItem* Find(TSxShellList* list, const std::string& name)
    {
        for (int i = 0; i < list->ItemCount(); ++i)
            if (list->GetItemText(list->Item(i), 0) == name) return list->Item(i);
        return nullptr;
    }
    bool IsOpen(const std::string& path)
    {
        TTabControl* tab = nullptr;
        return form->FindOpenDocument(path.c_str(), &tab) != nullptr;
    }
    static std::string Read(const std::string& path)
    {
        std::ifstream in(path);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
    // A shown form of the type, or null.
    template <class Form>
    static Form* ShownForm()
    {
        for (int i = 0; i < Screen->FormCount(); ++i)
            if (auto* f = dynamic_cast<Form*>(Screen->Forms(i)); f && f->Widget()->isVisible()) return f;
        return nullptr;
    }
    // Runs Act from the event loop once Up holds, checking without running events of its own:
    // the loop may be a modal window's, started by the input that is still on its way.
    // The owner of the waiting steps' timers, gone with the test.
    static QObject*& StepTimers()
    {
        static QObject* owner = nullptr;
        return owner;
    }
    static void WhenUp(std::function<bool()> Up, std::function<void()> Act)
    {
        if (!StepTimers()) StepTimers() = new QObject;
        auto* timer = new QTimer(StepTimers());
        timer->setInterval(20);
        QObject::connect(timer, &QTimer::timeout, [timer, Up, Act] {
            if (!Up()) return;
            timer->stop();
            timer->deleteLater();
            Act();
        });
        timer->start();
    }
    // A step of a person at a file dialog: once Ready holds in the dialog's own loop, the step
    // is noted in Seen, the next step is armed, and Act gives the dialog its input.
    struct DialogStep {
        const char* name;
        std::function<bool(TSxFrmOpenDlg*)> ready;
        std::function<void(TSxFrmOpenDlg*)> act;
    };
    static void RunDialogSteps(const std::vector<DialogStep>& Steps, std::vector<std::string>& Seen, size_t I = 0)
    {
        if (I == Steps.size()) return;
        WhenUp(
            [&Steps, I] {
                TSxFrmOpenDlg* d = ShownForm<TSxFrmOpenDlg>();
                return d && Steps[I].ready(d);
            },
            [&Steps, &Seen, I] {
                TSxFrmOpenDlg* d = ShownForm<TSxFrmOpenDlg>();
                Seen.push_back(Steps[I].name);
                RunDialogSteps(Steps, Seen, I + 1);
                Steps[I].act(d);
            });
    }
    // The row of a name in the list's view.
    static QRect RowOf(TSxShellList* list, const std::string& name)
    {
        auto* view = static_cast<QAbstractItemView*>(list->Widget());
        TSxListItem* item = Find(list, name);
        return item ? view->visualRect(view->model()->index(item->GetIndex(), 0)) : QRect();
    }
    // Types a new name over the item's in F2's editor and ends it with Enter.
    static void Rename(TSxShellList* list, TSxListItem* item, const std::string& name)
    {
        item->EditCaption();
        ASSERT_TRUE(QTest::qWaitFor([&] { return list->IsEditing(); }, 5000));
        auto* editor = list->Widget()->findChild<QLineEdit*>();
        ASSERT_NE(editor, nullptr);
        editor->setText(QString::fromStdString(name));
        QTest::keyClick(editor, Qt::Key_Return);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !list->IsEditing(); }, 5000));
    }
    void ClickPopupItem(const char* name)
    {
        TBarCustomItem* item = form->Item(name);
        ASSERT_NE(item, nullptr) << name;
        ASSERT_TRUE(item->OnClick);
        item->OnClick(item);
    }
};

}  // namespace

TEST_F(ShellPagesTest, StoredFolderIsShownAtStartAndStoredAtShutDown)
{
    // The second page's folder was removed since the last run.
    prg->intf->SelectedFolder2.setString((home + "/gone").c_str());
    Make();
    EXPECT_EQ(form->ShellTree->GetShellList(), form->ShellList);
    EXPECT_EQ(form->ShellTree2->GetShellList(), form->ShellList2);
    EXPECT_EQ(form->ShellTree->GetSelectedPathName(), work);
    EXPECT_EQ(Names(form->ShellList), (std::vector<std::string>{"pages", "index.html", "notes.txt", "style.css"}));
    EXPECT_EQ(form->ShellList->GetViewStyle(), vsReport);
    // The second page's folder is gone: its tree starts at the desktop.
    EXPECT_EQ(form->ShellTree2->GetSelected(), form->ShellTree2->GetFirstRootLevelShellNode());
    SaveScreenshot(form, "TQorQEForm_shell_page");

    // A click in the tree moves the list at once.
    form->ShellTree->SetSelectedPathName(other);
    ASSERT_TRUE(QTest::qWaitFor([&] { return Names(form->ShellList) == std::vector<std::string>{"b.htm"}; }, 5000));
    ASSERT_EQ(SaveSessionOnExit(), 1);
    EXPECT_EQ(std::string(prg->intf->SelectedFolder.getString()), other);
}

// The second page's stored folder became another user's link to a folder of the person's since
// the last run: the tree starts at the desktop, its list shows the desktop, nothing of the
// linked folder is listed, and a later folder chosen in the tree is listed as usual.
TEST_F(ShellPagesTest, StoredFolderNowAnotherUsersLinkStartsAtTheDesktop)
{
    ForeignLinks fl;
    if (!fl.ready()) GTEST_SKIP() << "needs root and the user nobody to plant another user's link";
    ForeignLinks::put(fl.home() + "/private-notes.txt", "private");
    const std::string link = fl.plant("site", fl.home());
    ASSERT_FALSE(link.empty());
    prg->intf->SelectedFolder2.setString(link.c_str());
    Make();
    EXPECT_EQ(form->ShellTree2->GetSelected(), form->ShellTree2->GetFirstRootLevelShellNode());
    const std::vector<std::string> shown = Names(form->ShellList2);
    EXPECT_FALSE(shown.empty()) << "the desktop's items are listed";
    EXPECT_EQ(std::find(shown.begin(), shown.end(), "private-notes.txt"), shown.end());
    form->ShellTree2->SetSelectedPathName(other);
    EXPECT_TRUE(QTest::qWaitFor([&] { return Names(form->ShellList2) == std::vector<std::string>{"b.htm"}; }, 5000))
        << "the list follows the tree after the refused start";
}

TEST_F(ShellPagesTest, FilterBoxSetsTheListsFileFilterAndKeepsItsIndex)
{
    Make();
    TComboBox* box = form->ShellListFileFilterCombo;
    int html = -1, css = -1;
    for (int i = 0; i < box->Items()->Count(); ++i) {
        if (box->Items()->Get(i).rfind("HTML Documents", 0) == 0) html = i;
        if (box->Items()->Get(i).rfind("CSS Documents", 0) == 0) css = i;
    }
    ASSERT_GE(html, 0);
    ASSERT_GE(css, 0);
    box->SetItemIndex(html);
    form->ShellListFileFilterComboChange(box);
    EXPECT_EQ(form->ShellList->GetFileFilter(), "*.htm;*.html;*.jhtml;*.shtm;*.shtml");
    EXPECT_EQ(Names(form->ShellList), (std::vector<std::string>{"pages", "index.html"}));
    EXPECT_EQ(prg->intf->ShellFilterIndex, html);

    // The second box sets the second list only.
    form->ShellListFileFilterCombo2->SetItemIndex(css);
    form->ShellListFileFilterComboChange(form->ShellListFileFilterCombo2);
    EXPECT_EQ(form->ShellList2->GetFileFilter(), "*.css");
    EXPECT_EQ(form->ShellList->GetFileFilter(), "*.htm;*.html;*.jhtml;*.shtm;*.shtml");
    EXPECT_EQ(prg->intf->ShellFilterIndex2, css);

    // "All Files" shows everything again.
    box->SetItemIndex(0);
    form->ShellListFileFilterComboChange(box);
    EXPECT_EQ(Names(form->ShellList).size(), 4u);

    // Both boxes are lists to choose from, not fields to type in: only such a list is widened
    // to show its longest entry whole.
    for (TComboBox* b : {box, form->ShellListFileFilterCombo2}) {
        auto* combo = qobject_cast<QComboBox*>(b->Widget());
        ASSERT_NE(combo, nullptr);
        EXPECT_FALSE(combo->isEditable()) << b->GetName();
    }
}

TEST_F(ShellPagesTest, DoubleClickOpensTheSelectedFilesAsTabs)
{
    Make();
    TSxShellList* list = form->ShellList;
    auto* view = static_cast<QAbstractItemView*>(list->Widget());
    // One file by a double click.
    TSxListItem* index = Find(list, "index.html");
    ASSERT_NE(index, nullptr);
    const QRect r = view->visualRect(view->model()->index(index->GetIndex(), 0));
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, r.center());
    QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, r.center());
    ASSERT_TRUE(QTest::qWaitFor([&] { return IsOpen(work + "/index.html"); }, 5000));
    EXPECT_TRUE(list->GetFolder()->GetPathName() == work);

    // Several at once, a folder among them: the files open, the folder is no document.
    list->ClearSelection();
    for (const char* name : {"pages", "notes.txt", "style.css"}) Find(list, name)->SetSelected(true);
    list->OpenSelectedItems();
    EXPECT_TRUE(IsOpen(work + "/notes.txt"));
    EXPECT_TRUE(IsOpen(work + "/style.css"));
    EXPECT_FALSE(IsOpen(work + "/pages"));
    EXPECT_EQ(list->GetFolder()->GetPathName(), work);
}

TEST_F(ShellPagesTest, PopupMakesANewFolderInTheShownPageAndRefreshesBoth)
{
    Make();
    ASSERT_EQ(form->ShellList->GetPopupMenu(), static_cast<TPopupMenu*>(form->ShellListPopupMenu));
    form->ResourcePageControl->SetActivePage(form->Shell2TabSheet);
    form->ShellTree2->SetSelectedPathName(other);
    ASSERT_TRUE(QTest::qWaitFor([&] { return Names(form->ShellList2).size() == 1; }, 5000));
    EXPECT_EQ(GetActiveShellList(form), form->ShellList2);
    EXPECT_EQ(GetActiveShellTree(form), form->ShellTree2);
    ClickPopupItem("ShellListPopupNewFolder");
    EXPECT_TRUE(std::filesystem::is_directory(other + "/New Folder"));
    EXPECT_FALSE(std::filesystem::exists(work + "/New Folder"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return form->ShellList2->IsEditing(); }, 5000));
    SaveScreenshot(form, "TQorQEForm_shell_new_folder");
    if (auto* editor = form->ShellList2->Widget()->findChild<QLineEdit*>()) QTest::keyClick(editor, Qt::Key_Escape);

    // A file made by another process is there at once after Refresh, without waiting for the
    // change notification.
    QProcess::execute("touch", {QString::fromStdString(work + "/made-outside.htm")});
    ClickPopupItem("ShellListPopupRefresh");
    EXPECT_NE(Find(form->ShellList, "made-outside.htm"), nullptr);
}

// With real input on the X server: a double click on a file opens it, the wheel scrolls the
// list under the pointer.
TEST_F(ShellPagesTest, RealDoubleClickAndWheelOnTheXServer)
{
    QOR_REQUIRE_XSERVER(x);
    for (int i = 0; i < 60; ++i) touch(work + "/page" + std::to_string(100 + i) + ".html", "<p>");
    Make();
    ASSERT_TRUE(x->Show(form->Widget()));
    ASSERT_EQ(form->ShellList->ItemCount(), 64);
    TSxShellList* list = form->ShellList;
    auto* view = static_cast<QAbstractItemView*>(list->Widget());
    TSxListItem* index = Find(list, "index.html");
    ASSERT_NE(index, nullptr);
    const QRect r = view->visualRect(view->model()->index(index->GetIndex(), 0));
    x->Click(view->viewport(), r.center());
    x->Click(view->viewport(), r.center());
    x->Settle();
    ASSERT_TRUE(QTest::qWaitFor([&] { return IsOpen(work + "/index.html"); }, 5000));

    QScrollBar* bar = view->verticalScrollBar();
    ASSERT_GT(bar->maximum(), 0);
    bar->setValue(0);
    x->Click(view->viewport(), view->viewport()->rect().center(), 5);  // one notch down
    x->Settle();
    EXPECT_TRUE(QTest::qWaitFor([&] { return bar->value() == QApplication::wheelScrollLines(); }, 2000))
        << bar->value();
    SaveScreenshot(form, "TQorQEForm_shell_page_x");
}

// From the program's Open dialog (Ctrl+O), with real input: a right click on the empty part of
// its file list, then an item that runs a window of its own, answered; the program goes on, the
// answer took effect, and the same holds for a second round.
TEST_F(ShellPagesTest, OpenDialogPopupItemsThatRunAWindowLeaveTheProgramRunning)
{
    QOR_REQUIRE_XSERVER(x);
    touch(other + "/notes.txt", "from other");
    Make();
    ASSERT_TRUE(x->Show(form->Widget()));
    struct Item {
        const char* name;
        const char* letter;              // the item's access letter in the menu
        std::function<bool()> windowUp;  // the item's window is shown
        const char* answer;              // the key that answers it
    };
    const Item items[] = {
        {"Properties", "r", [] { return ShownForm<TSxPropertiesForm>() != nullptr; }, "Return"},
        {"Paste onto a name that exists", "p", [] { return ShownForm<TSxConflictForm>() != nullptr; }, "r"},
    };
    for (int round = 1; round <= 2; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        touch(work + "/notes.txt", "notes");
        SxSetClipboardFiles({other + "/notes.txt"}, false);
        std::vector<std::string> answered;
        bool dialogClosed = false;
        WhenUp(
            [] { return ShownForm<TSxFrmOpenDlg>() != nullptr; },
            [&] {
                TSxFrmOpenDlg* dialog = ShownForm<TSxFrmOpenDlg>();
                TSxShellList* list = dialog->SxShellList1;
                EXPECT_TRUE(QTest::qWaitFor([&] { return Find(list, "notes.txt") != nullptr; }, 5000));
                auto* view = static_cast<QAbstractItemView*>(list->Widget());
                const QPoint empty = view->viewport()->rect().bottomRight() - QPoint(20, 20);
                for (const Item& item : items) {
                    x->Click(view->viewport(), empty, 3);
                    if (!QTest::qWaitFor([] { return QApplication::activePopupWidget() != nullptr; }, 5000)) {
                        ADD_FAILURE() << item.name << ": no menu";
                        continue;
                    }
                    SaveScreenshot(QApplication::activePopupWidget(), "TSxFrmOpenDlg_list_popup");
                    WhenUp(item.windowUp, [&answered, &item, x] {
                        SaveScreenshot(QApplication::activeWindow(), "TSxFrmOpenDlg_popup_window");
                        answered.push_back(item.name);
                        x->Key(item.answer);
                    });
                    x->Key(item.letter);
                    EXPECT_TRUE(QTest::qWaitFor(
                        [&] { return answered.size() && answered.back() == item.name && !item.windowUp(); },
                        5000))
                        << item.name;
                    x->Settle();
                }
                x->Key("Escape");
            });
        x->Key("ctrl+o");
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return (dialogClosed = ShownForm<TSxFrmOpenDlg>() == nullptr && answered.size() == 2); },
            10000));
        EXPECT_EQ(answered, (std::vector<std::string>{"Properties", "Paste onto a name that exists"}));
        EXPECT_EQ(Read(work + "/notes.txt"), "from other") << "Replace put the pasted file in place";
        // The program answers its keys again.
        x->Settle();
        EXPECT_TRUE(form->Widget()->isVisible());
    }
}

// With real input in the Shell page's file list: Ctrl+A, Ctrl+C, Ctrl+X and Ctrl+V act on the
// files, though the Edit menu has the same keys; in the tree Ctrl+C copies the folder.
TEST_F(ShellPagesTest, ClipboardKeysActOnFilesInTheShellPage)
{
    QOR_REQUIRE_XSERVER(x);
    Make();
    ASSERT_TRUE(x->Show(form->Widget()));
    QGuiApplication::clipboard()->clear();
    TSxShellList* list = form->ShellList;
    auto* view = static_cast<QAbstractItemView*>(list->Widget());
    std::vector<std::string> files;
    bool cut = false;

    // (A click on an item that is selected already would start renaming it.)
    x->Click(view->viewport(), RowOf(list, "notes.txt").center());
    x->Key("ctrl+c");
    x->Settle();
    ASSERT_TRUE(QTest::qWaitFor([&] { return SxClipboardFiles(files, cut); }, 5000));
    EXPECT_EQ(files, std::vector<std::string>{work + "/notes.txt"});
    EXPECT_FALSE(cut);

    // Pasted into the other folder, then cut from there and pasted back under a taken name.
    form->ShellTree->SetSelectedPathName(other);
    ASSERT_TRUE(QTest::qWaitFor([&] { return Names(list) == std::vector<std::string>{"b.htm"}; }, 5000));
    x->Click(view->viewport(), RowOf(list, "b.htm").center());
    x->Key("ctrl+v");
    x->Settle();
    ASSERT_TRUE(QTest::qWaitFor([&] { return Find(list, "notes.txt") != nullptr; }, 5000));
    EXPECT_EQ(Read(other + "/notes.txt"), "notes");

    x->Key("ctrl+x");
    x->Settle();
    ASSERT_TRUE(QTest::qWaitFor([&] { return SxClipboardFiles(files, cut) && cut; }, 5000));
    EXPECT_EQ(files, std::vector<std::string>{other + "/b.htm"});
    form->ShellTree->SetSelectedPathName(work);
    ASSERT_TRUE(QTest::qWaitFor([&] { return Find(list, "index.html") != nullptr; }, 5000));
    x->Click(view->viewport(), RowOf(list, "index.html").center());
    x->Key("ctrl+v");
    x->Settle();
    EXPECT_TRUE(QTest::qWaitFor([&] { return std::filesystem::exists(work + "/b.htm"); }, 5000));
    EXPECT_FALSE(std::filesystem::exists(other + "/b.htm")) << "a cut file moves";
    x->Key("ctrl+a");
    x->Settle();
    EXPECT_EQ(list->SelectedItems().size(), 5u) << "Ctrl+A selects every item of the list";

    // The tree: Ctrl+C on its selected folder.
    form->ShellTree->SetSelectedPathName(other);
    form->ShellTree->SetFocus();
    x->Key("ctrl+c");
    x->Settle();
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return SxClipboardFiles(files, cut) && files == std::vector<std::string>{other}; }, 5000));
    EXPECT_FALSE(cut);
    SaveScreenshot(form, "TQorQEForm_shell_keys");
}

// A rename in place onto a name that is taken, or that is no name, is refused in words; the
// file keeps its name.
TEST_F(ShellPagesTest, RefusedRenameInTheFileListIsTold)
{
    Make();
    TSxShellList* list = form->ShellList;
    struct Case {
        const char* typed;
        const char* told;
    } cases[] = {
        {"style.css", "Cannot rename \"notes.txt\": a file or folder named \"style.css\" is already there."},
        {"pages", "Cannot rename \"notes.txt\": a file or folder named \"pages\" is already there."},
        {"a/b", "Cannot rename \"notes.txt\": \"a/b\" is not a valid name."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        ui.clear();
        TSxListItem* item = Find(list, "notes.txt");
        ASSERT_NE(item, nullptr);
        Rename(list, item, c.typed);
        const auto calls = ui.calls();
        ASSERT_EQ(calls.size(), 1u);
        EXPECT_EQ(calls[0].caption, "Rename");
        EXPECT_EQ(calls[0].text.rfind(c.told, 0), 0u) << calls[0].text;
        EXPECT_EQ(Read(work + "/notes.txt"), "notes");
        EXPECT_EQ(Read(work + "/style.css"), "p {}");
        EXPECT_EQ(list->GetItemText(item, 0), "notes.txt");
    }
    // The same name again is no rename and says nothing.
    ui.clear();
    Rename(list, Find(list, "notes.txt"), "notes.txt");
    EXPECT_EQ(ui.callCount(), 0u);
}

// The Open dialog from Ctrl+O with real keys: a typed folder (relative, then "..") opens
// that folder and keeps the dialog, a typed mask filters the list and stays selected in the
// name box, F12 shows and hides the tree, and a typed name opens the file in a tab.
TEST_F(ShellPagesTest, OpenDialogFollowsTypedFoldersMasksAndNames)
{
    QOR_REQUIRE_XSERVER(x);
    touch(work + "/pages/deep.html", "<p>deep");
    Make();
    ASSERT_TRUE(x->Show(form->Widget()));
    // Each step waits for its state from the dialog's own loop and then types; the dialog acts
    // on Enter only once the step has given the loop back.
    struct Step {
        const char* name;
        std::function<bool(TSxFrmOpenDlg*)> ready;
        std::vector<std::string> keys;  // X key names; a lower-case word is typed as text
    };
    auto folder = [](TSxFrmOpenDlg* d) { return d->SxShellList1->GetFolder()->GetPathName(); };
    auto listed = [](TSxFrmOpenDlg* d, const char* name) { return Find(d->SxShellList1, name) != nullptr; };
    auto treeShown = [](TSxFrmOpenDlg* d) { return d->SxShellTree1->GetShellList() == d->SxShellList1; };
    bool treeAtStart = false;
    const std::vector<Step> steps = {
        {"shown",
         [&](TSxFrmOpenDlg* d) {
             return listed(d, "notes.txt") && QApplication::focusWidget() == d->FileNameEdt->Widget();
         },
         {"pages", "Return"}},
        {"folder",
         [&](TSxFrmOpenDlg* d) { return folder(d) == work + "/pages" && listed(d, "deep.html"); },
         {"..", "Return"}},
        {"up",
         [&](TSxFrmOpenDlg* d) { return folder(d) == work && listed(d, "notes.txt"); },
         {"*.txt", "Return"}},
        {"mask",
         [&](TSxFrmOpenDlg* d) {
             if (listed(d, "index.html") || !listed(d, "notes.txt")) return false;
             treeAtStart = treeShown(d);
             return true;
         },
         {"F12"}},
        {"tree", [&](TSxFrmOpenDlg* d) { return treeShown(d) != treeAtStart; }, {"F12"}},
        {"tree back", [&](TSxFrmOpenDlg* d) { return treeShown(d) == treeAtStart; }, {"notes.txt", "Return"}},
    };
    std::vector<std::string> seen;
    std::string maskText, maskSelected;
    std::vector<DialogStep> run;
    for (const Step& step : steps)
        run.push_back({step.name, step.ready, [&, keys = step.keys, name = std::string(step.name)](TSxFrmOpenDlg* d) {
                           if (name == "mask") {
                               maskText = d->FileNameEdt->GetText();
                               maskSelected = d->FileNameEdt->GetSelText();
                               SaveScreenshot(d, "TSxFrmOpenDlg_typed_mask");
                           }
                           for (const std::string& k : keys) {
                               if (k == "Return" || k == "F12")
                                   x->Key(k);
                               else
                                   x->Type(k);
                           }
                       }});
    RunDialogSteps(run, seen);
    x->Key("ctrl+o");
    const bool closed = QTest::qWaitFor([&] { return ShownForm<TSxFrmOpenDlg>() == nullptr; }, 20000);
    if (!closed) x->Key("Escape");
    EXPECT_TRUE(closed);
    EXPECT_EQ(seen, (std::vector<std::string>{"shown", "folder", "up", "mask", "tree", "tree back"}));
    EXPECT_EQ(maskText, "*.txt");
    EXPECT_EQ(maskSelected, "*.txt");
    EXPECT_TRUE(QTest::qWaitFor([&] { return IsOpen(work + "/notes.txt"); }, 5000));
}

// The Shell page's file list with real keys: Enter on a folder goes into it, Backspace goes
// back up, Enter on a file opens it in a tab, and the keyboard's context-menu request shows
// the item's menu, which Escape closes with the input given back.
TEST_F(ShellPagesTest, FileListKeysNavigateOpenAndShowTheMenu)
{
    QOR_REQUIRE_XSERVER(x);
    touch(work + "/pages/deep.html", "<p>deep");
    Make();
    ASSERT_TRUE(x->Show(form->Widget()));
    TSxShellList* list = form->ShellList;
    auto* view = static_cast<QAbstractItemView*>(list->Widget());
    auto folder = [&] { return list->GetFolder()->GetPathName(); };
    x->Click(view->viewport(), RowOf(list, "pages").center());
    x->Key("Return");
    ASSERT_TRUE(QTest::qWaitFor([&] { return Find(list, "deep.html") != nullptr; }, 5000)) << folder();
    EXPECT_EQ(form->ShellTree->GetSelectedPathName(), work + "/pages");
    x->Key("BackSpace");
    ASSERT_TRUE(QTest::qWaitFor([&] { return Find(list, "notes.txt") != nullptr; }, 5000)) << folder();
    EXPECT_EQ(form->ShellTree->GetSelectedPathName(), work);
    x->Click(view->viewport(), RowOf(list, "notes.txt").center());
    x->Key("Return");
    EXPECT_TRUE(QTest::qWaitFor([&] { return IsOpen(work + "/notes.txt"); }, 5000));
    x->Settle();

    x->Click(view->viewport(), RowOf(list, "index.html").center());
    bool menuShown = false;
    WhenUp([] { return QApplication::activePopupWidget() != nullptr; },
           [&] {
               menuShown = true;
               SaveScreenshot(QApplication::activePopupWidget(), "TQorQEForm_shell_list_key_menu");
               x->Key("Escape");
           });
    // Shift+F10 must not enter the menu bar instead (its loop would hold the keys).
    bool menuBarEntered = false;
    QTimer guard;
    guard.setInterval(20);
    QObject::connect(&guard, &QTimer::timeout, [&] {
        if (!(form->EditorMainMenu->View()->State & vsOpen)) return;
        menuBarEntered = true;
        guard.stop();
        x->Key("Escape");
    });
    guard.start();
    x->Key("shift+F10");
    EXPECT_TRUE(QTest::qWaitFor([&] { return menuShown && !QApplication::activePopupWidget(); }, 5000));
    guard.stop();
    EXPECT_FALSE(menuBarEntered);

    x->Key("Down");
    x->Settle();
    EXPECT_EQ(list->GetItemText(list->GetItemFocused(), 0), "notes.txt") << "the list has the keys again";

    // F2 renames the selected file in place; Del puts it in the trash.
    x->Key("F2");
    ASSERT_TRUE(QTest::qWaitFor([&] { return list->IsEditing(); }, 5000));
    x->Key("ctrl+a");
    x->Type("memo.txt");
    x->Key("Return");
    EXPECT_TRUE(QTest::qWaitFor([&] { return Find(list, "memo.txt") != nullptr; }, 5000));
    EXPECT_TRUE(std::filesystem::exists(work + "/memo.txt"));
    EXPECT_FALSE(std::filesystem::exists(work + "/notes.txt"));
    x->Key("Delete");
    EXPECT_TRUE(QTest::qWaitFor([&] { return Find(list, "memo.txt") == nullptr; }, 5000));
    EXPECT_FALSE(std::filesystem::exists(work + "/memo.txt"));
    EXPECT_TRUE(std::filesystem::exists(home + "/.local/share/Trash/files/memo.txt"));
}

// The Save As dialog from Ctrl+S on the untitled page with real keys: a typed full name with
// Enter closes the dialog and the page is written there.
TEST_F(ShellPagesTest, SaveDialogTakesATypedNameFromTheKeyboard)
{
    QOR_REQUIRE_XSERVER(x);
    Make();
    ASSERT_TRUE(x->Show(form->Widget()));
    const std::string target = work + "/fresh.html";
    bool typed = false;
    WhenUp(
        [] {
            TSxFrmOpenDlg* d = ShownForm<TSxFrmOpenDlg>();
            return d && QApplication::focusWidget() == d->FileNameEdt->Widget();
        },
        [&] {
            typed = true;
            SaveScreenshot(ShownForm<TSxFrmOpenDlg>(), "TSxFrmOpenDlg_save_as");
            x->Key("ctrl+a");
            x->Type(target);
            x->Key("Return");
        });
    x->Key("ctrl+s");
    const bool closed = QTest::qWaitFor([&] { return typed && ShownForm<TSxFrmOpenDlg>() == nullptr; }, 10000);
    if (!closed) x->Key("Escape");
    ASSERT_TRUE(closed);
    EXPECT_TRUE(QTest::qWaitFor([&] { return std::filesystem::exists(target); }, 5000));
    EXPECT_TRUE(IsOpen(target));
}

namespace {
TSxTreeNode* ChildNamed(TSxTreeNode* Node, const std::string& Text)
{
    for (int i = 0; Node && i < Node->Count(); ++i)
        if (Node->Item(i)->GetText() == Text) return Node->Item(i);
    return nullptr;
}
QWidget* PortOf(TWinControl* Control)
{
    auto* view = qobject_cast<QAbstractItemView*>(Control->Widget());
    if (!view) view = Control->Widget()->findChild<QAbstractItemView*>();
    return view->viewport();
}
QPoint CentreOf(TSxTreeNode* Node, QWidget* Port)
{
    const TRect r = Node->DisplayRect(true);
    return QPoint((r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2) - Port->pos();
}
}  // namespace

// The folder tree of the Shell page with real keys: a clicked folder shows in the list at once,
// F2 renames it, a file made outside the program appears in the list by itself, Del puts the
// folder in the trash and the tree and list go back to its parent; a folder made or removed
// outside appears or goes by itself.
TEST_F(ShellPagesTest, FolderTreeKeysAndChangesFromOutside)
{
    QOR_REQUIRE_XSERVER(x);
    touch(work + "/pages/deep.html", "<p>deep");
    mkdirs(work + "/sub");
    Make();
    ASSERT_TRUE(x->Show(form->Widget()));
    TSxShellTree* tree = form->ShellTree;
    TSxShellList* list = form->ShellList;
    QWidget* port = PortOf(tree);
    auto listFolder = [&] { return list->GetFolder()->GetPathName(); };
    TSxTreeNode* workNode = tree->GetSelected();
    ASSERT_NE(workNode, nullptr);
    ASSERT_EQ(workNode->GetText(), "work");
    x->Click(port, CentreOf(workNode, port));
    x->Key("Right");
    ASSERT_TRUE(QTest::qWaitFor([&] { return workNode->GetExpanded(); }, 5000));
    TSxTreeNode* pages = ChildNamed(workNode, "pages");
    ASSERT_NE(pages, nullptr);
    x->Click(port, CentreOf(pages, port));
    ASSERT_TRUE(QTest::qWaitFor([&] { return listFolder() == work + "/pages"; }, 5000)) << listFolder();

    x->Key("F2");
    ASSERT_TRUE(QTest::qWaitFor([&] { return tree->IsEditing(); }, 5000));
    x->Key("ctrl+a");
    x->Type("papers");
    x->Key("Return");
    ASSERT_TRUE(QTest::qWaitFor([&] { return std::filesystem::is_directory(work + "/papers"); }, 5000));
    EXPECT_FALSE(std::filesystem::exists(work + "/pages"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return listFolder() == work + "/papers"; }, 5000)) << listFolder();
    EXPECT_EQ(tree->GetSelectedPathName(), work + "/papers");

    touch(work + "/papers/outside.html", "<p>");
    EXPECT_TRUE(QTest::qWaitFor([&] { return Find(list, "outside.html") != nullptr; }, 8000));

    x->Key("Delete");
    EXPECT_TRUE(QTest::qWaitFor([&] { return !std::filesystem::exists(work + "/papers"); }, 5000));
    EXPECT_TRUE(std::filesystem::is_directory(home + "/.local/share/Trash/files/papers"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return tree->GetSelectedPathName() == work; }, 5000))
        << tree->GetSelectedPathName();
    EXPECT_TRUE(QTest::qWaitFor([&] { return listFolder() == work; }, 5000)) << listFolder();
    EXPECT_EQ(ChildNamed(tree->GetSelected(), "papers"), nullptr);

    mkdirs(work + "/fresh");
    EXPECT_TRUE(QTest::qWaitFor([&] { return ChildNamed(tree->GetSelected(), "fresh") != nullptr; }, 8000));
    EXPECT_TRUE(QTest::qWaitFor([&] { return Find(list, "fresh") != nullptr; }, 8000));

    TSxTreeNode* sub = ChildNamed(tree->GetSelected(), "sub");
    ASSERT_NE(sub, nullptr);
    x->Click(port, CentreOf(sub, port));
    ASSERT_TRUE(QTest::qWaitFor([&] { return listFolder() == work + "/sub"; }, 5000)) << listFolder();
    std::filesystem::remove(work + "/sub");
    EXPECT_TRUE(QTest::qWaitFor([&] { return tree->GetSelectedPathName() == work; }, 8000))
        << tree->GetSelectedPathName();
    EXPECT_TRUE(QTest::qWaitFor([&] { return listFolder() == work; }, 5000)) << listFolder();
    SaveScreenshot(form, "TQorQEForm_shell_tree_keys");
}

// A file dragged with the left button from the list onto a folder of the tree moves there; a
// file dragged onto a folder of the list itself moves into it.
TEST_F(ShellPagesTest, FilesDraggedOntoFoldersMoveThere)
{
    QOR_REQUIRE_XSERVER(x);
    mkdirs(work + "/sub");
    Make();
    ASSERT_TRUE(x->Show(form->Widget()));
    TSxShellTree* tree = form->ShellTree;
    TSxShellList* list = form->ShellList;
    QWidget* treePort = PortOf(tree);
    QWidget* listPort = PortOf(list);
    tree->GetSelected()->Expand();
    TSxTreeNode* sub = ChildNamed(tree->GetSelected(), "sub");
    ASSERT_NE(sub, nullptr);
    // The drag's own loop runs from the move that starts it until the drop, so the rest of
    // the person's moves come from timers, the first once that loop runs.
    struct PlatformLoop {
        decltype(SxDragLoop) run = SxDragLoop;
        ~PlatformLoop() { SxDragLoop = run; }
    } platformLoop;
    bool dragging = false;
    SxDragLoop = [&](QDrag* Drag, Qt::DropActions Allowed, Qt::DropAction Default) {
        dragging = true;
        const Qt::DropAction done = platformLoop.run(Drag, Allowed, Default);
        dragging = false;
        return done;
    };
    auto drag = [&](QPoint from, QWidget* toPort, QPoint to, int button = 1) {
        bool dropped = false;
        QObject scope;
        WhenReady([&] { return dragging; },
                  [&, button](bool started) {
                      EXPECT_TRUE(started) << "the drag did not start";
                      x->MoveTo(toPort, to + QPoint(3, 3));
                      QTimer::singleShot(300, &scope, [&] { x->MoveTo(toPort, to); });
                      QTimer::singleShot(800, &scope, [&, button] {
                          x->Release(button);
                          dropped = true;
                      });
                  },
                  5000, &scope);
        x->Press(listPort, from, button);
        x->MoveTo(listPort, from + QPoint(10, 4));
        x->MoveTo(listPort, from + QPoint(30, 10));
        ASSERT_TRUE(QTest::qWaitFor([&] { return dropped; }, 10000));
        x->Settle();
    };
    drag(RowOf(list, "notes.txt").center(), treePort, CentreOf(sub, treePort));
    EXPECT_TRUE(QTest::qWaitFor([&] { return std::filesystem::exists(work + "/sub/notes.txt"); }, 5000));
    EXPECT_FALSE(std::filesystem::exists(work + "/notes.txt"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return Find(list, "notes.txt") == nullptr; }, 8000));

    drag(RowOf(list, "style.css").center(), listPort, RowOf(list, "pages").center());
    EXPECT_TRUE(QTest::qWaitFor([&] { return std::filesystem::exists(work + "/pages/style.css"); }, 5000));
    EXPECT_FALSE(std::filesystem::exists(work + "/style.css"));

    // Onto the list's own background: refused with the left button.
    const QPoint background(listPort->width() / 2, listPort->height() - 10);
    drag(RowOf(list, "index.html").center(), listPort, background);
    x->Settle();
    EXPECT_TRUE(std::filesystem::exists(work + "/index.html"));

    // With the right button the drop asks what to do: C copies.
    bool asked = false;
    WhenUp([] { return QApplication::activePopupWidget() != nullptr; },
           [&] {
               asked = true;
               SaveScreenshot(QApplication::activePopupWidget(), "TQorQEForm_shell_drop_menu");
               x->Key("c");
           });
    drag(RowOf(list, "index.html").center(), listPort, RowOf(list, "pages").center(), 3);
    EXPECT_TRUE(QTest::qWaitFor([&] { return std::filesystem::exists(work + "/pages/index.html"); }, 5000));
    EXPECT_TRUE(asked);
    EXPECT_TRUE(std::filesystem::exists(work + "/index.html"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return QApplication::activePopupWidget() == nullptr; }, 3000));
    SaveScreenshot(form, "TQorQEForm_shell_dragged");
}

// The Open dialog's buttons and names with real input: Details shows the columns, Up one level
// goes to the parent, Create New Folder leaves the new folder's name in edit, a typed folder
// goes back, and two quoted names open two files.
TEST_F(ShellPagesTest, OpenDialogButtonsAndQuotedNames)
{
    QOR_REQUIRE_XSERVER(x);
    Make();
    ASSERT_TRUE(x->Show(form->Widget()));
    auto folder = [](TSxFrmOpenDlg* d) { return d->SxShellList1->GetFolder()->GetPathName(); };
    auto click = [&](TControl* button) {
        const TRect r = button->BoundsRect();
        x->Click(button->GetParent()->Widget(), QPoint((r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2));
    };
    std::vector<std::string> seen;
    const std::vector<DialogStep> steps = {
        {"shown", [&](TSxFrmOpenDlg* d) { return folder(d) == work && Find(d->SxShellList1, "notes.txt"); },
         [&](TSxFrmOpenDlg* d) {
             click(d->DetailsBtn);
             click(d->UpOneLevelBtn);
         }},
        {"up",
         [&](TSxFrmOpenDlg* d) {
             return folder(d) == home && d->SxShellList1->GetViewStyle() == vsReport &&
                    Find(d->SxShellList1, "work");
         },
         [&](TSxFrmOpenDlg* d) { click(d->CreateNewFolderBtn); }},
        {"new folder",
         [&](TSxFrmOpenDlg* d) {
             return std::filesystem::is_directory(home + "/New Folder") && d->SxShellList1->IsEditing();
         },
         [&](TSxFrmOpenDlg* d) {
             SaveScreenshot(d, "TSxFrmOpenDlg_new_folder");
             x->Key("ctrl+a");
             x->Type("made");
             x->Key("Return");
         }},
        {"renamed",
         [&](TSxFrmOpenDlg* d) {
             return std::filesystem::is_directory(home + "/made") && !d->SxShellList1->IsEditing();
         },
         [&](TSxFrmOpenDlg* d) {
             d->FileNameEdt->SetFocus();
             x->Type("work");
             x->Key("Return");
         }},
        {"back", [&](TSxFrmOpenDlg* d) { return folder(d) == work && Find(d->SxShellList1, "notes.txt"); },
         [&](TSxFrmOpenDlg*) {
             x->Key("ctrl+a");
             x->Type("\"index.html\" \"notes.txt\"");
             x->Key("Return");
         }},
    };
    RunDialogSteps(steps, seen);
    x->Key("ctrl+o");
    const bool closed = QTest::qWaitFor([&] { return ShownForm<TSxFrmOpenDlg>() == nullptr; }, 20000);
    if (!closed) {
        if (TSxFrmOpenDlg* d = ShownForm<TSxFrmOpenDlg>()) SaveScreenshot(d, "TSxFrmOpenDlg_stuck");
        x->Key("Escape");
        x->Key("Escape");
    }
    EXPECT_TRUE(closed);
    EXPECT_EQ(seen, (std::vector<std::string>{"shown", "up", "new folder", "renamed", "back"}));
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return IsOpen(work + "/index.html") && IsOpen(work + "/notes.txt"); }, 5000));
}

// Items shown in the Desktop folder are renamed like any others, with real input in the Open
// dialog: Show Desktop, Create New Folder names the new folder, F2 renames a file there.
TEST_F(ShellPagesTest, OpenDialogRenamesInTheDesktopFolder)
{
    QOR_REQUIRE_XSERVER(x);
    const std::string desktop = home + "/Desktop";
    mkdirs(desktop);
    touch(desktop + "/alpha2.txt", "a");
    Make();
    ASSERT_TRUE(x->Show(form->Widget()));
    auto click = [&](TControl* button) {
        const TRect r = button->BoundsRect();
        x->Click(button->GetParent()->Widget(), QPoint((r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2));
    };
    auto shows = [](TSxFrmOpenDlg* d, const char* name) { return Find(d->SxShellList1, name) != nullptr; };
    std::vector<std::string> seen;
    const std::vector<DialogStep> steps = {
        {"shown", [&](TSxFrmOpenDlg* d) { return shows(d, "notes.txt"); },
         [&](TSxFrmOpenDlg* d) { click(d->ShowDesktopBtn); }},
        {"desktop", [&](TSxFrmOpenDlg* d) { return shows(d, "alpha2.txt") && shows(d, "Computer"); },
         [&](TSxFrmOpenDlg* d) { click(d->CreateNewFolderBtn); }},
        {"new folder",
         [&](TSxFrmOpenDlg* d) {
             return std::filesystem::is_directory(desktop + "/New Folder") && d->SxShellList1->IsEditing();
         },
         [&](TSxFrmOpenDlg*) {
             x->Key("ctrl+a");
             x->Type("made");
             x->Key("Return");
         }},
        {"folder named",
         [&](TSxFrmOpenDlg* d) {
             return std::filesystem::is_directory(desktop + "/made") && !d->SxShellList1->IsEditing() &&
                    shows(d, "made");
         },
         [&](TSxFrmOpenDlg* d) {
             auto* view = d->SxShellList1->Widget();
             x->Click(static_cast<QAbstractItemView*>(view)->viewport(), RowOf(d->SxShellList1, "alpha2.txt").center());
             x->Key("F2");
         }},
        {"file editing", [&](TSxFrmOpenDlg* d) { return d->SxShellList1->IsEditing(); },
         [&](TSxFrmOpenDlg*) {
             x->Key("ctrl+a");
             x->Type("beta.txt");
             x->Key("Return");
         }},
        {"file renamed",
         [&](TSxFrmOpenDlg* d) {
             return std::filesystem::exists(desktop + "/beta.txt") && !d->SxShellList1->IsEditing();
         },
         [&](TSxFrmOpenDlg* d) {
             SaveScreenshot(d, "TSxFrmOpenDlg_desktop_renamed");
             x->Key("Escape");
         }},
    };
    RunDialogSteps(steps, seen);
    x->Key("ctrl+o");
    const bool closed = QTest::qWaitFor([&] { return ShownForm<TSxFrmOpenDlg>() == nullptr; }, 20000);
    if (!closed) {
        if (TSxFrmOpenDlg* d = ShownForm<TSxFrmOpenDlg>()) SaveScreenshot(d, "TSxFrmOpenDlg_desktop_stuck");
        x->Key("Escape");
        x->Key("Escape");
    }
    EXPECT_TRUE(closed);
    EXPECT_EQ(seen, (std::vector<std::string>{"shown", "desktop", "new folder", "folder named", "file editing",
                                              "file renamed"}));
    EXPECT_FALSE(std::filesystem::exists(desktop + "/New Folder"));
    EXPECT_FALSE(std::filesystem::exists(desktop + "/alpha2.txt"));
    for (const auto& c : ui.calls()) EXPECT_EQ(c.text.find("cannot be renamed"), std::string::npos) << c.text;
}

// The Open dialog keeps the tree the person showed with F12 for the next Open, as Save As does.
TEST_F(ShellPagesTest, OpenDialogKeepsTheTreeShownWithF12)
{
    QOR_REQUIRE_XSERVER(x);
    Make();
    ASSERT_TRUE(x->Show(form->Widget()));
    std::vector<bool> treeShown;
    for (const char* key : {"F12", "Escape"}) {
        SCOPED_TRACE(key);
        std::vector<std::string> seen;
        const std::vector<DialogStep> steps = {
            // Keys go to the dialog once it has the input, as a person's would.
            {"shown",
             [&](TSxFrmOpenDlg* d) {
                 return Find(d->SxShellList1, "notes.txt") != nullptr &&
                        QApplication::focusWidget() == d->FileNameEdt->Widget();
             },
             [&](TSxFrmOpenDlg* d) {
                 treeShown.push_back(d->ShowTreeBtn->GetDown());
                 x->Key(key);
             }},
            {"after key", [&](TSxFrmOpenDlg* d) { return std::string(key) != "F12" || d->ShowTreeBtn->GetDown(); },
             [&](TSxFrmOpenDlg*) { x->Key("Escape"); }},
        };
        RunDialogSteps(steps, seen);
        x->Key("ctrl+o");
        ASSERT_TRUE(QTest::qWaitFor([&] { return ShownForm<TSxFrmOpenDlg>() == nullptr; }, 20000));
    }
    EXPECT_EQ(treeShown, (std::vector<bool>{false, true}));
}

// The shell's menu of a file with real input: a right click on the file, N opens "Send To",
// the letter of the one entry that begins with it sends the file there (a folder entry copies
// it); the menu closes and the list has the keys again.
TEST_F(ShellPagesTest, SendToFromTheFilesMenuWithRealInput)
{
    QOR_REQUIRE_XSERVER(x);
    const std::string drafts = home + "/drafts";
    mkdirs(drafts);
    mkdirs(home + "/.config/qor/SendTo");
    std::filesystem::create_directory_symlink(drafts, home + "/.config/qor/SendTo/Drafts");
    Make();
    ASSERT_TRUE(x->Show(form->Widget()));
    TSxShellList* list = form->ShellList;
    QWidget* port = PortOf(list);
    bool shown = false, subShown = false;
    WhenUp([] { return QApplication::activePopupWidget() != nullptr; },
           [&] {
               shown = true;
               WhenUp(
                   [] {
                       auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
                       return menu && menu->title() == "Se&nd To";
                   },
                   [&] {
                       subShown = true;
                       SaveScreenshot(QApplication::activePopupWidget(), "TQorQEForm_shell_send_to");
                       x->Key("d");
                   });
               x->Key("n");
           });
    x->Click(port, RowOf(list, "notes.txt").center(), 3);
    EXPECT_TRUE(QTest::qWaitFor([&] { return std::filesystem::exists(drafts + "/notes.txt"); }, 8000));
    EXPECT_TRUE(shown);
    EXPECT_TRUE(subShown);
    EXPECT_TRUE(std::filesystem::exists(work + "/notes.txt"));
    if (QApplication::activePopupWidget()) x->Key("Escape");
    EXPECT_TRUE(QTest::qWaitFor([&] { return QApplication::activePopupWidget() == nullptr; }, 3000));
    x->Click(port, RowOf(list, "index.html").center());
    x->Key("Down");
    x->Settle();
    EXPECT_NE(list->GetItemFocused(), nullptr);
}

// "New Folder" in a folder that went away while shown tells the reason once, not once more for
// other names and once more that the folder exists.
TEST_F(ShellPagesTest, NewFolderWhereNoneCanBeMadeWarnsOnce)
{
    Make();
    form->ShellTree->SetSelectedPathName(other);
    ASSERT_TRUE(QTest::qWaitFor([&] { return Find(form->ShellList, "b.htm") != nullptr; }, 5000));
    std::filesystem::remove_all(other);
    const size_t before = ui.calls().size();
    ClickPopupItem("ShellListPopupNewFolder");
    const auto calls = ui.calls();
    ASSERT_EQ(calls.size(), before + 1);
    EXPECT_EQ(calls.back().text,
              "Unable to create the folder 'New Folder'\n\n" + std::string(std::strerror(ENOENT)));
    EXPECT_FALSE(std::filesystem::exists(other));
}

// The list's background menu on the X server: "New Folder" where none can be made. The menu is
// gone from the screen while the command's box is open, and the box takes the first Enter.
TEST_F(ShellPagesTest, BackgroundMenuIsGoneWhileItsCommandsBoxTakesEnter)
{
    QOR_REQUIRE_XSERVER(x);
    Make();
    ASSERT_TRUE(x->Show(form->Widget()));
    form->ShellTree->SetSelectedPathName(other);
    ASSERT_TRUE(QTest::qWaitFor([&] { return Find(form->ShellList, "b.htm") != nullptr; }, 5000));
    std::filesystem::remove_all(other);
    QtUiService real;
    qor::platform::setUiService(&real);
    QWidget* port = PortOf(form->ShellList);
    QPointer<QWidget> popup;
    QRect popupRect;  // on the screen
    QTimer menuPoll;
    WhenPopupShows(menuPoll, [&](TBarPopupWindowView* view) {
        TBarItemViewer* v = view->Find(form->Item("ShellListPopupNewFolder"));
        ASSERT_NE(v, nullptr);
        popup = view->Popup()->Widget();
        popupRect = x->Geometry(popup);
        const TRect r = v->BoundsRect;
        const TPoint c = view->ViewToScreen({(r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2});
        x->Click(popup, QPoint(c.X, c.Y) - popupRect.topLeft());
    });
    bool boxSeen = false, popupGone = false, screenRepainted = false, forced = false;
    WhenUp([] { return qobject_cast<QMessageBox*>(QApplication::activeModalWidget()) != nullptr; },
           [&] {
               auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
               boxSeen = true;
               EXPECT_TRUE(QTest::qWaitFor([box] { return QApplication::activeWindow() == box; }, 5000));
               x->Settle();
               popupGone = (!popup || !popup->isVisible()) && !MenuLoopRunning();
               // What the server shows where the menu was is the main window's own picture.
               const QImage shown = x->ShownNow(form->Widget());
               const QImage drawn = form->Widget()->grab().toImage();
               const QPoint at = popupRect.center() - x->Geometry(form->Widget()).topLeft();
               screenRepainted = shown.pixel(at) == drawn.pixel(at);
               SaveScreenshot(box, "TQorQEForm_shell_new_folder_box");
               // A box that a lost Enter left open is closed, so that the test goes on.
               QTimer::singleShot(5000, box, [box, &forced] {
                   forced = true;
                   box->reject();
               });
               x->Key("Return");
           });
    x->Click(port, port->rect().bottomRight() - QPoint(20, 20), 3);
    EXPECT_TRUE(QTest::qWaitFor([&] { return boxSeen && !QApplication::activeModalWidget(); }, 10000));
    EXPECT_FALSE(forced) << "the first Enter answers the box";
    EXPECT_TRUE(popupGone) << "no menu is open or left on the screen";
    EXPECT_TRUE(screenRepainted) << "the main window is drawn again where the menu was";
    qor::platform::setUiService(&ui);
    if (QWidget* box = QApplication::activeModalWidget()) box->close();
}

// The shell's menu of a tree folder with real input: a right click on the folder, "Rename"
// edits its name in place, and "Move to Trash" takes it away; the tree and the list follow.
TEST_F(ShellPagesTest, TreeFolderMenuRenamesAndTrashes)
{
    QOR_REQUIRE_XSERVER(x);
    Make();
    ASSERT_TRUE(x->Show(form->Widget()));
    TSxShellTree* tree = form->ShellTree;
    QWidget* port = PortOf(tree);
    TSxTreeNode* workNode = tree->GetSelected();
    ASSERT_NE(workNode, nullptr);
    workNode->Expand();
    // The menu's letter, typed once the menu is up.
    auto menuKey = [x](const char* key, bool& shown) {
        WhenUp([] { return QApplication::activePopupWidget() != nullptr; },
               [&shown, key, x] {
                   shown = true;
                   SaveScreenshot(QApplication::activePopupWidget(), "TQorQEForm_shell_tree_menu");
                   x->Key(key);
               });
    };
    TSxTreeNode* pages = ChildNamed(workNode, "pages");
    ASSERT_NE(pages, nullptr);
    bool renameShown = false, trashShown = false;
    menuKey("m", renameShown);
    x->Click(port, CentreOf(pages, port), 3);
    ASSERT_TRUE(QTest::qWaitFor([&] { return tree->IsEditing(); }, 5000));
    EXPECT_TRUE(renameShown);
    x->Key("ctrl+a");
    x->Type("docs");
    x->Key("Return");
    EXPECT_TRUE(QTest::qWaitFor([&] { return std::filesystem::is_directory(work + "/docs"); }, 5000));
    EXPECT_FALSE(std::filesystem::exists(work + "/pages"));
    // The renamed folder is the selected one, shown in the list.
    EXPECT_TRUE(QTest::qWaitFor([&] { return form->ShellList->GetFolder()->GetPathName() == work + "/docs"; }, 5000));

    TSxTreeNode* docs = ChildNamed(workNode, "docs");
    ASSERT_NE(docs, nullptr);
    menuKey("v", trashShown);
    x->Click(port, CentreOf(docs, port), 3);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !std::filesystem::exists(work + "/docs"); }, 5000));
    EXPECT_TRUE(trashShown);
    EXPECT_TRUE(std::filesystem::is_directory(home + "/.local/share/Trash/files/docs"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return ChildNamed(workNode, "docs") == nullptr; }, 8000));
    EXPECT_TRUE(QTest::qWaitFor([&] { return form->ShellList->GetFolder()->GetPathName() == work; }, 8000))
        << form->ShellList->GetFolder()->GetPathName() << " tree " << tree->GetSelectedPathName();
    EXPECT_TRUE(Find(form->ShellList, "notes.txt") != nullptr);
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
}

// The empty folder shown in the list removed from outside: the list empties and the tree goes
// back to the parent, which the list then shows, with no box about a folder that cannot be read.
TEST_F(ShellPagesTest, AShownEmptyFolderRemovedOutsideLeavesWithoutABox)
{
    mkdirs(work + "/empty");
    Make();
    form->ShellTree->SetSelectedPathName(work + "/empty");
    ASSERT_TRUE(QTest::qWaitFor([&] { return form->ShellList->GetFolder()->GetPathName() == work + "/empty"; }, 5000));
    const size_t before = ui.calls().size();
    std::filesystem::remove(work + "/empty");
    EXPECT_TRUE(QTest::qWaitFor([&] { return form->ShellTree->GetSelectedPathName() == work; }, 8000))
        << form->ShellTree->GetSelectedPathName();
    EXPECT_TRUE(QTest::qWaitFor([&] { return Find(form->ShellList, "notes.txt") != nullptr; }, 5000));
    EXPECT_EQ(ui.calls().size(), before);
}

// A folder with files in it, opened from the list, removed from outside: the tree goes back to
// the parent and the list shows the parent's files, not an empty page.
TEST_F(ShellPagesTest, AFolderOpenedFromTheListRemovedOutsideShowsItsParent)
{
    mkdirs(work + "/full dir");
    touch(work + "/full dir/inner.html", "<p>x");
    Make();
    TSxShellList* list = form->ShellList;
    TSxListItem* item = Find(list, "full dir");
    ASSERT_NE(item, nullptr);
    item->SetSelected(true);
    list->SetItemFocused(item);
    list->OpenSelectedItems();
    ASSERT_TRUE(QTest::qWaitFor([&] { return Find(list, "inner.html") != nullptr; }, 5000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return form->ShellTree->GetSelectedPathName() == work + "/full dir"; }, 5000));
    std::filesystem::remove_all(work + "/full dir");
    EXPECT_TRUE(QTest::qWaitFor([&] { return form->ShellTree->GetSelectedPathName() == work; }, 8000))
        << form->ShellTree->GetSelectedPathName();
    EXPECT_TRUE(QTest::qWaitFor([&] { return Find(list, "notes.txt") != nullptr; }, 8000))
        << list->GetFolder()->GetPathName() << " with " << list->ItemCount() << " items";
    EXPECT_EQ(list->GetFolder()->GetPathName(), work);
}

// The file list's keys with real input: Ctrl+A selects every item and Enter opens the files
// among them as tabs; a click on the sorted column's header turns the order, a second turns it
// back.
TEST_F(ShellPagesTest, SelectAllEnterOpensTheFilesAndHeaderClicksSort)
{
    QOR_REQUIRE_XSERVER(x);
    Make();
    ASSERT_TRUE(x->Show(form->Widget()));
    TSxShellList* list = form->ShellList;
    QWidget* port = PortOf(list);
    x->Click(port, RowOf(list, "notes.txt").center());
    x->Key("ctrl+a");
    x->Settle();
    EXPECT_EQ(list->SelectedItems().size(), size_t(list->ItemCount()));
    x->Key("Return");
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return IsOpen(work + "/index.html") && IsOpen(work + "/style.css") && IsOpen(work + "/notes.txt"); },
        5000));
    EXPECT_EQ(list->GetFolder()->GetPathName(), work);

    auto* view = static_cast<QAbstractItemView*>(list->Widget());
    auto* header = view->findChild<QHeaderView*>();
    ASSERT_NE(header, nullptr);
    // The Name column, sorted ascending at start: descending, then ascending again.
    ASSERT_EQ(list->GetSortColumn(), 1);
    const QPoint name(header->sectionViewportPosition(0) + header->sectionSize(0) / 2, header->height() / 2);
    ASSERT_LT(name.x(), header->viewport()->width());
    x->Click(header->viewport(), name);
    x->Settle();
    EXPECT_EQ(list->GetSortColumn(), -1);
    EXPECT_EQ(Names(list).front(), "style.css");
    x->Click(header->viewport(), name);
    x->Settle();
    EXPECT_EQ(list->GetSortColumn(), 1);
    EXPECT_EQ(Names(list).front(), "pages");
    SaveScreenshot(form, "TQorQEForm_shell_sorted_by_name");
}

// The Open dialog's folder box from the keyboard on the X server: F4 drops it down, Up moves to
// the entry above the shown folder, F4 again opens that folder in the list; Show Desktop goes to
// the desktop folder.
TEST_F(ShellPagesTest, OpenDialogFolderBoxFromTheKeyboard)
{
    QOR_REQUIRE_XSERVER(x);
    Make();
    ASSERT_TRUE(x->Show(form->Widget()));
    auto folder = [](TSxFrmOpenDlg* d) { return d->SxShellList1->GetFolder()->GetPathName(); };
    std::vector<std::string> seen;
    const std::vector<DialogStep> steps = {
        {"shown",
         [&](TSxFrmOpenDlg* d) {
             return folder(d) == work && Find(d->SxShellList1, "notes.txt") &&
                    QApplication::focusWidget() == d->FileNameEdt->Widget();
         },
         [&](TSxFrmOpenDlg*) { x->Key("F4"); }},
        {"dropped", [&](TSxFrmOpenDlg* d) { return d->SxShellCombo1->GetDroppedDown(); },
         [&](TSxFrmOpenDlg* d) {
             SaveScreenshot(d, "TSxFrmOpenDlg_folder_box");
             x->Key("Up");
             x->Key("F4");
         }},
        {"parent",
         [&](TSxFrmOpenDlg* d) {
             return !d->SxShellCombo1->GetDroppedDown() && folder(d) == home && Find(d->SxShellList1, "work");
         },
         [&](TSxFrmOpenDlg* d) {
             const TRect r = d->ShowDesktopBtn->BoundsRect();
             x->Click(d->ShowDesktopBtn->GetParent()->Widget(),
                      QPoint((r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2));
         }},
        {"desktop", [&](TSxFrmOpenDlg* d) { return folder(d) != home; }, [&](TSxFrmOpenDlg*) { x->Key("Escape"); }},
    };
    RunDialogSteps(steps, seen);
    // A step that never comes must not hold the dialog open for good.
    QTimer::singleShot(15000, [&] {
        TSxFrmOpenDlg* d = ShownForm<TSxFrmOpenDlg>();
        if (!d) return;
        SaveScreenshot(d, "TSxFrmOpenDlg_stuck");
        ADD_FAILURE() << "stuck after " << (seen.empty() ? "nothing" : seen.back()) << "; dropped "
                      << d->SxShellCombo1->GetDroppedDown();
        if (QWidget* p = QApplication::activePopupWidget()) p->close();
        d->SetModalResult(mrCancel);
    });
    x->Key("ctrl+o");
    EXPECT_TRUE(QTest::qWaitFor([&] { return ShownForm<TSxFrmOpenDlg>() == nullptr; }, 20000));
    EXPECT_EQ(seen, (std::vector<std::string>{"shown", "dropped", "parent", "desktop"}));
}
