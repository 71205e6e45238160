// The Shell pages of the main window: the tree drives the list under it, the stored folder is
// shown at start and stored at shut-down, the filter box sets the list's filter, a double click
// opens the selected files as tabs, and the file-browser popup makes folders and refreshes.
#include "components/design/zcgen.h"
#include "editor/app/prgclass.h"
#include "editor/main/entry_startup.h"
#include "editor/main/mainform.h"
#include "editor/main/shellpages.h"
#include "platform/uiservice.h"
#include "platform/visual/screenshot.h"
#include "shell/sxshelllist.h"
#include "shell/sxshelltree.h"
#include "tests/shell/test_sxns_fixture.h"
#include "tests/xserver.h"
#include "toolbars/BarItem.h"
#include "toolbars/BarItem_popup.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QProcess>
#include <QScrollBar>

#include <algorithm>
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
