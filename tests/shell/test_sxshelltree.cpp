// The shell tree over a folder tree of the test's own: lazy filling, selecting a deep path,
// refreshing from changes made by another process (keeping expansion and selection, and
// moving the selection up when its folder goes), renaming, and the delayed pass-on of
// keyboard moves to a linked list.
#include "shell/sxshelltree.h"

#include "platform/visual/forms.h"
#include "platform/visual/screenshot.h"
#include "shell/sxshelllist.h"
#include "tests/shell/test_sxns_fixture.h"

#include <QElapsedTimer>
#include <QLineEdit>
#include <QProcess>

#include <filesystem>
#include <memory>

namespace {

namespace fs = std::filesystem;

struct ShellTreeTest : ShellFolderTest {
    std::unique_ptr<TForm> form;
    TSxShellTree* tree = nullptr;
    void SetUp() override
    {
        ShellFolderTest::SetUp();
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
        ShellFolderTest::TearDown();
    }
    void Show()
    {
        form->Show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(form->Widget()));
        ASSERT_TRUE(QTest::qWaitFor([&] { return tree->TopCount() > 0; }, 5000));
        tree->SetFocus();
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
    rename("delta");
    EXPECT_EQ(tree->GetSelected()->GetText(), "delta");
    EXPECT_EQ(tree->GetSelectedPathName(), home + "/delta");
    EXPECT_TRUE(fs::is_directory(home + "/delta"));
}

TEST_F(ShellTreeTest, KeyboardMovesReachALinkedListOnceAfterAPause)
{
    auto* list = new TSxShellList(form.get());
    list->SetParent(form.get());
    list->SetBounds(0, 200, 300, 120);
    tree->SetBounds(0, 0, 300, 200);
    tree->SetShellList(list);
    Show();
    tree->SetSelected(tree->GetFirstRootLevelShellNode());
    ASSERT_TRUE(QTest::qWaitFor([&] { return list->GetFolder()->GetPathName() == home; }, 5000));
    const int fills = list->FillCount();
    QElapsedTimer clock;
    clock.start();
    for (int i = 0; i < 5; ++i) QTest::keyClick(tree->Widget(), Qt::Key_Down);
    EXPECT_EQ(list->FillCount(), fills);
    ASSERT_TRUE(QTest::qWaitFor([&] { return list->FillCount() > fills; }, 5000));
    EXPECT_GE(clock.elapsed(), 450);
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
