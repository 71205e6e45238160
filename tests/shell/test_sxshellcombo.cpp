// The folder locator and the folder combo: what the combo lists for the desktop, for the home
// folder and for a deep path, choosing an entry, going up, and driving a linked tree.
#include "shell/sxshellcombo.h"

#include "platform/visual/forms.h"
#include "platform/visual/screenshot.h"
#include "shell/sxshelltree.h"
#include "tests/shell/test_sxns_fixture.h"

#include <QAbstractItemView>
#include <QComboBox>

#include <memory>

namespace {

struct ShellComboTest : ShellFolderTest {
    std::unique_ptr<TForm> form;
    TSxShellCombo* combo = nullptr;
    void SetUp() override
    {
        ShellFolderTest::SetUp();
        mkdirs(home + "/projects/site/css");
        mkdirs(home + "/music");
        form = std::make_unique<TForm>(nullptr);
        form->SetBounds(30, 30, 320, 260);
        combo = new TSxShellCombo(form.get());
        combo->SetName("LookIn");
        combo->SetParent(form.get());
        combo->SetBounds(8, 8, 300, 24);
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
    }
    // "indent:caption" of every entry, captions filled as drawing would.
    std::vector<std::string> Entries()
    {
        std::vector<std::string> out;
        for (int i = 0; i < combo->ItemCount(); ++i) {
            TBitmap b;
            b.SetSize(200, 20);
            combo->DrawItem(b.GetCanvas(), i, Rect(0, 0, 200, 20), 0);
            TSxImageComboItem* item = combo->GetImageComboItem(i);
            out.push_back(std::to_string(item->GetIndent()) + ":" + item->GetCaption());
        }
        return out;
    }
    std::string Selected() { return Entries().at(size_t(combo->GetItemIndex())); }
    static bool Has(const std::vector<std::string>& v, const std::string& s)
    {
        return std::find(v.begin(), v.end(), s) != v.end();
    }
};

TEST(ShellLocator, EqualityAndChanges)
{
    TSxShellLocator a, b;
    int changes = 0;
    struct Count : TObject {
        int* n;
        void Changed(TObject*) { ++*n; }
    } counter;
    counter.n = &changes;
    a.OnChange = TNotifyEvent(&counter, &Count::Changed);
    // The desktop's empty list is held as none and changes nothing.
    a.SetIdList(PItemIDList::Empty());
    EXPECT_TRUE(a.GetIdList().IsNone());
    EXPECT_EQ(changes, 0);
    a.SetCSIDL(csidlDrives);
    b.SetCSIDL(csidlDrives);
    EXPECT_EQ(changes, 1);
    EXPECT_TRUE(a.IsEqual(&b));
    a.Assign(&b);
    EXPECT_EQ(changes, 1);
    b.SetCSIDL(csidlDesktop);
    EXPECT_FALSE(a.IsEqual(&b));
}

TEST_F(ShellComboTest, ListsTheDesktopTheComputerAndThePathDown)
{
    Show();
    std::vector<std::string> e = Entries();
    ASSERT_FALSE(e.empty());
    EXPECT_EQ(e[0].substr(0, 2), "0:");
    EXPECT_TRUE(Has(e, "1:Home"));
    EXPECT_TRUE(Has(e, "1:Computer"));
    EXPECT_TRUE(Has(e, "2:File System"));
    EXPECT_EQ(combo->GetItemIndex(), 0);  // the desktop

    combo->GetSelectedFolder()->SetPathName(home);
    e = Entries();
    EXPECT_EQ(Selected(), "1:Home");
    EXPECT_FALSE(Has(e, "2:projects"));  // only the path down is listed

    combo->GetSelectedFolder()->SetPathName(home + "/projects/site/css");
    e = Entries();
    EXPECT_TRUE(Has(e, "2:projects"));
    EXPECT_TRUE(Has(e, "3:site"));
    EXPECT_EQ(Selected(), "4:css");
    EXPECT_FALSE(Has(e, "2:music"));
    combo->SetDroppedDown(true);
    QWidget* popup = combo->Q()->view();
    ASSERT_TRUE(QTest::qWaitFor([&] { return popup->isVisible(); }, 5000));
    SaveScreenshot(popup->window(), "TSxShellCombo_open");
    combo->SetDroppedDown(false);

    combo->GoUp(2);
    EXPECT_EQ(combo->GetSelectedFolder()->GetPathName(), home + "/projects");
    EXPECT_EQ(Selected(), "2:projects");
}

TEST_F(ShellComboTest, ChoosingAnEntryMovesALinkedTree)
{
    auto* tree = new TSxShellTree(form.get());
    tree->SetParent(form.get());
    tree->SetBounds(8, 40, 300, 200);
    combo->SetShellTree(tree);
    Show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return tree->TopCount() > 0; }, 5000));
    tree->SetSelectedPathName(home + "/projects/site");
    EXPECT_EQ(Selected(), "3:site");
    // Picking "Home" in the list moves the tree.
    const std::vector<std::string> e = Entries();
    const int homeIndex = int(std::find(e.begin(), e.end(), "1:Home") - e.begin());
    combo->SetDroppedDown(true);
    QAbstractItemView* popup = combo->Q()->view();
    ASSERT_TRUE(QTest::qWaitFor([&] { return popup->isVisible(); }, 5000));
    popup->setCurrentIndex(popup->model()->index(homeIndex, 0));
    QTest::keyClick(popup, Qt::Key_Return);
    ASSERT_TRUE(QTest::qWaitFor([&] { return tree->GetSelectedPathName() == home; }, 5000));
    EXPECT_EQ(Selected(), "1:Home");
}

}  // namespace
