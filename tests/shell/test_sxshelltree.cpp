// The shell tree over a folder tree of the test's own: lazy filling, selecting a deep path,
// refreshing from changes made by another process (keeping expansion and selection, and
// moving the selection up when its folder goes), renaming, and the delayed pass-on of
// keyboard moves to a linked list.
#include "shell/sxshelltree.h"

#include "platform/uiservice.h"
#include "platform/visual/forms.h"
#include "platform/visual/screenshot.h"
#include "shell/sxshelllist.h"
#include "tests/shell/test_sxns_fixture.h"

#include <QApplication>
#include <QLineEdit>
#include <QProcess>
#include <QScrollBar>
#include <QTreeView>
#include <QWheelEvent>

#include <algorithm>
#include <filesystem>
#include <memory>

namespace {

namespace fs = std::filesystem;

struct ShellTreeTest : ShellFolderTest {
    std::unique_ptr<TForm> form;
    TSxShellTree* tree = nullptr;
    // A refused rename is told in a box: answered here, not left waiting for a person.
    qor::platform::ScriptedUiService ui;
    qor::platform::UiService* oldUi = nullptr;
    void SetUp() override
    {
        ShellFolderTest::SetUp();
        oldUi = qor::platform::setUiService(&ui);
        for (const char* d : {"/alpha/one/two/three", "/beta", "/.hidden", "/gamma/x"}) mkdirs(home + d);
        touch(home + "/file.txt");
        form = std::make_unique<TForm>(nullptr);
        form->SetBounds(30, 30, 300, 320);
        tree = new TSxShellTree(form.get());
        tree->SetName("Folders");
        tree->SetParent(form.get());
        tree->SetBounds(0, 0, 300, 320);
        tree->GetBaseFolder()->SetPathName(home);
    }
    void TearDown() override
    {
        form.reset();
        qor::platform::setUiService(oldUi);
        ShellFolderTest::TearDown();
    }
    void Show()
    {
        form->Show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(form->Widget()));
        ASSERT_TRUE(QTest::qWaitFor([&] { return tree->TopCount() > 0; }, 5000));
        tree->SetFocus();
    }
    // A list under the tree, linked to it, and the form shown; nullptr when it did not show.
    TSxShellList* ShowWithLinkedList()
    {
        auto* list = new TSxShellList(form.get());
        list->SetParent(form.get());
        list->SetBounds(0, 200, 300, 120);
        tree->SetBounds(0, 0, 300, 200);
        tree->SetShellList(list);
        Show();
        return HasFatalFailure() ? nullptr : list;
    }
    TSxTreeNode* Child(TSxTreeNode* n, const std::string& text)
    {
        for (int i = 0; n && i < n->Count(); ++i)
            if (n->Item(i)->GetText() == text) return n->Item(i);
        return nullptr;
    }
    std::vector<std::string> Texts(TSxTreeNode* n)
    {
        std::vector<std::string> out;
        for (int i = 0; i < n->Count(); ++i) out.push_back(n->Item(i)->GetText());
        return out;
    }
};

TEST_F(ShellTreeTest, FillsLazilyAndSelectsADeepPath)
{
    Show();
    TSxTreeNode* root = tree->GetFirstRootLevelShellNode();
    ASSERT_NE(root, nullptr);
    // Folders only, hidden ones included, in the namespace's order.
    EXPECT_EQ(Texts(root), (std::vector<std::string>{".config", ".hidden", "alpha", "beta", "gamma"}));
    TSxTreeNode* alpha = Child(root, "alpha");
    EXPECT_TRUE(alpha->GetHasChildren());
    EXPECT_EQ(alpha->Count(), 0);  // not read until expanded
    EXPECT_FALSE(Child(root, "beta")->GetHasChildren());
    tree->SetSelectedPathName(home + "/alpha/one/two/three");
    EXPECT_EQ(tree->GetSelectedPathName(), home + "/alpha/one/two/three");
    EXPECT_TRUE(alpha->GetExpanded());
    EXPECT_EQ(tree->GetSelected()->GetLevel(), 4);
    SaveScreenshot(tree, "TSxShellTree_deep_path");
}

TEST_F(ShellTreeTest, ChangesFromOutsideRefreshInPlace)
{
    Show();
    tree->SetSelectedPathName(home + "/gamma/x");
    TSxTreeNode* gamma = Child(tree->GetFirstRootLevelShellNode(), "gamma");
    ASSERT_EQ(QProcess::execute("mkdir", {QString::fromStdString(home + "/gamma/y")}), 0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return Child(gamma, "y") != nullptr; }, 10000));
    EXPECT_TRUE(gamma->GetExpanded());
    EXPECT_EQ(tree->GetSelectedPathName(), home + "/gamma/x");
    // The selected folder goes: the selection moves to its parent.
    ASSERT_EQ(QProcess::execute("rmdir", {QString::fromStdString(home + "/gamma/x")}), 0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return Child(gamma, "x") == nullptr; }, 10000));
    EXPECT_EQ(tree->GetSelectedPathName(), home + "/gamma");
}

// The fixture sets the base folder before the tree has a window: the base folder itself is
// watched once the window is made, again when the window is made anew, and the watch moves
// with the base folder.
TEST_F(ShellTreeTest, TheBaseFolderIsWatchedFromTheWindowsStart)
{
    Show();
    auto madeOutside = [&](const std::string& folder, const std::string& name) {
        ASSERT_EQ(QProcess::execute("mkdir", {QString::fromStdString(folder + "/" + name)}), 0);
        ASSERT_TRUE(QTest::qWaitFor([&] { return Child(tree->GetFirstRootLevelShellNode(), name) != nullptr; },
                                    5000))
            << name << " never showed";
    };
    madeOutside(home, "made-outside");
    SaveScreenshot(tree, "TSxShellTree_made_outside");
    tree->RecreateWnd();
    madeOutside(home, "after-recreate");
    // An empty base folder is watched too.
    tree->GetBaseFolder()->SetPathName(home + "/beta");
    madeOutside(home + "/beta", "inside-beta");
    EXPECT_EQ(tree->GetFirstRootLevelShellNode()->GetText(), "beta");
}

TEST_F(ShellTreeTest, RenameInPlaceRefusesAnExistingName)
{
    Show();
    tree->SetSelectedPathName(home + "/beta");
    auto rename = [&](const std::string& to) {
        QTest::keyClick(tree->Widget(), Qt::Key_F2);
        ASSERT_TRUE(tree->IsEditing());
        auto* editor = tree->Widget()->findChild<QLineEdit*>();
        editor->selectAll();
        editor->insert(QString::fromStdString(to));
        QTest::keyClick(editor, Qt::Key_Return);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !tree->IsEditing(); }, 5000));
    };
    rename("alpha");
    EXPECT_EQ(tree->GetSelected()->GetText(), "beta");
    EXPECT_TRUE(fs::is_directory(home + "/alpha/one"));
    EXPECT_TRUE(fs::is_directory(home + "/beta"));
    const auto told = ui.calls();
    ASSERT_EQ(told.size(), 1u);
    EXPECT_EQ(told[0].caption, "Rename");
    EXPECT_EQ(told[0].text, "Cannot rename \"beta\": a file or folder named \"alpha\" is already there.");
    ui.clear();
    rename("delta");
    EXPECT_EQ(ui.callCount(), 0u);
    EXPECT_EQ(tree->GetSelected()->GetText(), "delta");
    EXPECT_EQ(tree->GetSelectedPathName(), home + "/delta");
    EXPECT_TRUE(fs::is_directory(home + "/delta"));
}

TEST_F(ShellTreeTest, KeyboardMovesReachALinkedListOnceAfterAPause)
{
    TSxShellList* list = ShowWithLinkedList();
    ASSERT_NE(list, nullptr);
    tree->SetSelected(tree->GetFirstRootLevelShellNode());
    ASSERT_TRUE(QTest::qWaitFor([&] { return list->GetFolder()->GetPathName() == home; }, 5000));
    const int fills = list->FillCount();
    // Five moves in a row fill the list nothing at first, then once, with the last node.
    for (int i = 0; i < 5; ++i) QTest::keyClick(tree->Widget(), Qt::Key_Down);
    EXPECT_EQ(list->FillCount(), fills);
    ASSERT_TRUE(QTest::qWaitFor([&] { return list->FillCount() > fills; }, 30000));
    EXPECT_EQ(list->FillCount(), fills + 1);
    EXPECT_EQ(list->GetFolder()->GetPathName(), tree->GetSelectedPathName());
    // A click passes on at once; Backspace in the list selects the tree's parent node.
    tree->SetSelectedPathName(home + "/alpha/one");
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return list->GetFolder()->GetPathName() == home + "/alpha/one"; }, 5000));
    list->SetFocus();
    QTest::keyClick(list->Widget(), Qt::Key_Backspace);
    EXPECT_EQ(tree->GetSelectedPathName(), home + "/alpha");
    ASSERT_TRUE(QTest::qWaitFor([&] { return list->GetFolder()->GetPathName() == home + "/alpha"; }, 5000));
}

TEST_F(ShellTreeTest, AMountedVolumeAppearsUnderTheComputer)
{
    const std::string table = root + "/mountinfo";
    touch(table, "22 1 8:1 / / rw - ext4 /dev/sda1 rw\n");
    ShellSetMountInfoPath(table);
    SxDeviceChangeHandler()->CheckMounts();
    tree->GetBaseFolder()->Clear();  // the desktop
    Show();
    TSxTreeNode* computer = Child(tree->GetFirstRootLevelShellNode(), "Computer");
    ASSERT_NE(computer, nullptr);
    computer->Expand();
    const int before = computer->Count();
    touch(table, "22 1 8:1 / / rw - ext4 /dev/sda1 rw\n31 22 8:17 / /media/usb rw - vfat /dev/sdb1 rw\n");
    SxDeviceChangeHandler()->CheckMounts();
    ASSERT_TRUE(QTest::qWaitFor([&] { return computer->Count() == before + 1; }, 5000));
    touch(table, "22 1 8:1 / / rw - ext4 /dev/sda1 rw\n");
    SxDeviceChangeHandler()->CheckMounts();
    ASSERT_TRUE(QTest::qWaitFor([&] { return computer->Count() == before; }, 5000));
    ShellSetMountInfoPath("");
}

}  // namespace

// OnAddItem sees each child with its folder and the parent's absolute list, and decides.
TEST_F(ShellTreeTest, AddItemEventDecidesWhichFoldersBecomeNodes)
{
    struct Filter : TObject {
        std::vector<std::string> offered;
        bool parentsRight = true;
        void Add(TObject*, const IShellFolderPtr& Folder, const PItemIDList& Parent, const PItemIDList& Item,
                 uint32_t Attributes, bool& Allow)
        {
            const std::string name = FileSystemItemName(Item);
            offered.push_back(name);
            parentsRight = parentsRight && Folder && ShellPathOfIdList(Parent) == Folder->Path() &&
                           (Attributes & SFGAO_FOLDER);
            if (name == "beta" || name == ".hidden") Allow = false;
        }
    } filter;
    Show();
    tree->OnAddItem = TSxShAddItemEvent(&filter, &Filter::Add);
    tree->FillItems();
    TSxTreeNode* root = tree->GetFirstRootLevelShellNode();
    EXPECT_EQ(Texts(root), (std::vector<std::string>{".config", "alpha", "gamma"}));
    EXPECT_EQ(filter.offered.size(), 5u);
    EXPECT_TRUE(filter.parentsRight);
    // Children filled later are asked too.
    tree->SetSelectedPathName(home + "/gamma/x");
    EXPECT_NE(std::find(filter.offered.begin(), filter.offered.end(), "x"), filter.offered.end());
    EXPECT_TRUE(filter.parentsRight);
    EXPECT_EQ(tree->GetSelectedPathName(), home + "/gamma/x");
}

// The shell events draw the nodes; the base view's events stay silent on a shell tree.
TEST_F(ShellTreeTest, CustomDrawGoesThroughTheShellEvents)
{
    struct Draw : TObject {
        int ex = 0, items = 0, base = 0;
        std::vector<std::string> paths;
        void Ex(TObject*, TSxCustomDraw*, TSxTreeNode*, TSxShTreeData*) { ++ex; }
        void Item(TObject*, TSxCustomDraw* CD, TSxTreeNode*, TSxShTreeData* Data)
        {
            ++items;
            const std::string path = Data ? Data->GetPathName() : std::string();
            paths.push_back(path);
            if (path.size() >= 5 && path.compare(path.size() - 5, 5, "alpha") == 0) {
                CD->GetFont()->SetColor(clRed);
                CD->GetFont()->SetStyle(TFontStyles(fsBold));
            }
        }
        void Base(TObject*, TSxCustomDraw*, TSxTreeNode*) { ++base; }
    } draw;
    Show();
    TSxTreeNode* alpha = Child(tree->GetFirstRootLevelShellNode(), "alpha");
    ASSERT_NE(alpha, nullptr);
    TSxNMCustomDraw pre;
    pre.DrawStage = CDDS_PREPAINT;
    TSxNMCustomDraw item;
    item.DrawStage = CDDS_ITEMPREPAINT;
    item.ItemSpec = reinterpret_cast<uintptr_t>(alpha);
    // Without a shell event: the pre-paint stage still asks for the items, nothing else.
    EXPECT_EQ(tree->CustomDrawNotify(pre), CDRF_NOTIFYITEMDRAW);
    EXPECT_EQ(tree->CustomDrawNotify(item), CDRF_NOTIFYITEMDRAW);

    tree->OnCustomDrawShEx = TSxShTvCustomDrawEvent(&draw, &Draw::Ex);
    tree->OnCustomDrawSh = TSxShTvCustomDrawEvent(&draw, &Draw::Item);
    tree->OnSxCustomDraw = TSxTvCustomDrawEvent(&draw, &Draw::Base);
    tree->OnSxCustomDrawEx = TSxTvCustomDrawEvent(&draw, &Draw::Base);
    EXPECT_EQ(tree->CustomDrawNotify(pre) & CDRF_NOTIFYITEMDRAW, CDRF_NOTIFYITEMDRAW);
    EXPECT_EQ(draw.items, 0);  // not a node's stage
    EXPECT_EQ(tree->CustomDrawNotify(item) & CDRF_NEWFONT, CDRF_NEWFONT);
    EXPECT_EQ(item.TextColor, clRed);
    EXPECT_EQ(draw.paths.back(), home + "/alpha");
    EXPECT_EQ(draw.ex, 2);

    // The painted tree goes through the same road: the alpha row shows red text.
    draw.paths.clear();
    tree->Invalidate();
    const QImage shown = ShownOnScreen(tree->Widget());
    EXPECT_FALSE(draw.paths.empty());
    EXPECT_EQ(draw.base, 0);
    ASSERT_FALSE(shown.isNull());
    QTreeView* view = static_cast<QTreeView*>(tree->Widget());
    const QRect row = view->visualRect(view->model()->index(alpha->GetIndex(), 0, view->model()->index(0, 0)));
    int red = 0;
    for (int y = row.top(); y <= row.bottom(); ++y)
        for (int x = row.left(); x <= row.right(); ++x) {
            const QPoint at = view->viewport()->mapTo(view, QPoint(x, y));
            if (!shown.rect().contains(at)) continue;
            const QColor c = shown.pixelColor(at);
            if (c.red() > 150 && c.green() < 90 && c.blue() < 90) ++red;
        }
    EXPECT_GT(red, 5);
    SaveScreenshot(tree, "TSxShellTree_custom_draw");
}

// The wheel over a tree scrolls it by the desktop's line setting.
TEST_F(ShellTreeTest, WheelScrollsByTheDesktopsLines)
{
    for (int i = 0; i < 60; ++i) mkdirs(home + "/many/f" + std::to_string(100 + i));
    Show();
    tree->SetSelectedPathName(home + "/many");
    tree->GetSelected()->Expand();
    QTreeView* view = static_cast<QTreeView*>(tree->Widget());
    view->scrollToTop();
    QApplication::processEvents();
    ASSERT_GT(view->verticalScrollBar()->maximum(), 0);
    const QPoint inside = view->viewport()->rect().center();
    QWheelEvent down(inside, view->viewport()->mapToGlobal(inside), QPoint(), QPoint(0, -120), Qt::NoButton,
                     Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(view->viewport(), &down);
    EXPECT_EQ(view->verticalScrollBar()->value(), QApplication::wheelScrollLines());
    // A handler that takes the wheel leaves the tree where it is.
    struct Taker : TObject {
        void Down(TObject*, TShiftState, TPoint, bool& Handled) { Handled = true; }
    } taker;
    tree->OnMouseWheelDown = TMouseWheelUpDownEvent(&taker, &Taker::Down);
    QApplication::sendEvent(view->viewport(), &down);
    EXPECT_EQ(view->verticalScrollBar()->value(), QApplication::wheelScrollLines());
}

// Dynamic refresh switched off stops the watches; switched on again, the filled folders are
// watched again.
TEST_F(ShellTreeTest, SwitchingDynamicRefreshStopsAndRestartsTheWatches)
{
    Show();
    tree->SetSelectedPathName(home + "/gamma/x");
    TSxTreeNode* gamma = Child(tree->GetFirstRootLevelShellNode(), "gamma");
    tree->SetOptions(tree->GetOptions() & ~SxTreeOption(ptstoDynamicRefresh));
    EXPECT_EQ(tree->WatchedFolderCount(), 0);  // so no change can reach the tree
    ASSERT_EQ(QProcess::execute("mkdir", {QString::fromStdString(home + "/gamma/quiet")}), 0);
    TSxChangeHandler::ProcessPendingChanges();
    QCoreApplication::processEvents();
    EXPECT_EQ(Child(gamma, "quiet"), nullptr);
    tree->SetOptions(tree->GetOptions() | SxTreeOption(ptstoDynamicRefresh));
    EXPECT_GT(tree->WatchedFolderCount(), 0);
    ASSERT_EQ(QProcess::execute("mkdir", {QString::fromStdString(home + "/gamma/loud")}), 0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return Child(gamma, "loud") != nullptr; }, 10000));
    EXPECT_NE(Child(gamma, "quiet"), nullptr);  // the refresh reads the folder whole
}

// A linked list that leaves folders to the tree: the selected folder opens in the tree, since
// its sub-folders are nowhere else.
TEST_F(ShellTreeTest, ListHidingFoldersOpensTheSelectedNode)
{
    TSxShellList* list = ShowWithLinkedList();
    ASSERT_NE(list, nullptr);
    tree->SetSelectedPathName(home + "/alpha/one");
    EXPECT_FALSE(tree->GetSelected()->GetExpanded());
    list->SetOptions(list->GetOptions() | SxListOption(ptsloHideFoldersWhenLinkedToTree));
    tree->SetSelectedPathName(home + "/gamma");
    EXPECT_TRUE(tree->GetSelected()->GetExpanded());
    ASSERT_TRUE(QTest::qWaitFor([&] { return list->GetFolder()->GetPathName() == home + "/gamma"; }, 5000));
    EXPECT_EQ(list->ItemCount(), 0);  // "x" is a folder: the tree shows it
}
