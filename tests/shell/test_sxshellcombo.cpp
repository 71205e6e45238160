// The folder locator and the folder combo: what the combo lists for the desktop, for the home
// folder and for a deep path, choosing an entry, going up, and driving a linked tree.
#include "shell/sxshellcombo.h"

#include "platform/classes/filer.h"
#include "platform/classes/streams.h"
#include "platform/visual/forms.h"
#include "platform/visual/screenshot.h"
#include "shell/sxshelllist.h"
#include "shell/sxshelltree.h"
#include "tests/shell/test_sxns_fixture.h"

#include <QAbstractItemView>
#include <QComboBox>

#include <algorithm>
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

// A combo linked to a list: the list's folder shows in the combo, and the list's Backspace and
// opening a folder go through the combo. A list is refused while a tree is linked.
TEST_F(ShellComboTest, ALinkedListMovesWithTheCombo)
{
    auto* list = new TSxShellList(form.get());
    list->SetParent(form.get());
    list->SetBounds(8, 40, 300, 200);
    list->SetViewStyle(vsReport);
    combo->SetShellList(list);
    EXPECT_EQ(list->GetShellCombo(), combo);
    Show();
    list->GetFolder()->SetPathName(home + "/projects");
    EXPECT_EQ(Selected(), "2:projects");
    ASSERT_EQ(list->ItemCount(), 1);
    list->OpenItem(list->Item(0));  // "site"
    EXPECT_EQ(combo->GetSelectedFolder()->GetPathName(), home + "/projects/site");
    EXPECT_EQ(list->GetFolder()->GetPathName(), home + "/projects/site");
    QTest::keyClick(list->Widget(), Qt::Key_Backspace);
    EXPECT_EQ(Selected(), "2:projects");
    EXPECT_EQ(list->GetFolder()->GetPathName(), home + "/projects");
    // Choosing an entry of the combo moves the list.
    combo->GetSelectedFolder()->SetPathName(home + "/music");
    EXPECT_EQ(list->GetFolder()->GetPathName(), home + "/music");

    auto* tree = new TSxShellTree(form.get());
    auto* other = new TSxShellCombo(form.get());
    other->SetShellTree(tree);
    other->SetShellList(list);
    EXPECT_EQ(other->GetShellList(), nullptr);
    EXPECT_EQ(list->GetShellCombo(), combo);
    // The combo going away unlinks the list.
    delete combo;
    EXPECT_EQ(list->GetShellCombo(), nullptr);
}

// The locator streams as the binary property "Pidl" of the control that holds it.
TEST_F(ShellComboTest, LocatorStreamsAsItsPidlProperty)
{
    auto* list = new TSxShellList(form.get());
    list->SetName("Files");
    auto streamed = [](TComponent* c) {
        TMemoryStream bin;
        bin.WriteComponent(c);
        bin.SetPosition(0);
        TStringStream text;
        ObjectBinaryToText(&bin, &text);
        return text.DataString();
    };
    // The desktop is held as none: nothing is written.
    EXPECT_EQ(streamed(list).find("Pidl"), std::string::npos);

    list->GetFolder()->SetPathName(home + "/music");
    const PItemIDList music = list->GetFolder()->GetIdList();
    TStringStream bin;
    bin.WriteComponent(list);
    const std::string text = streamed(list);
    EXPECT_NE(text.find("Folder.Pidl = {"), std::string::npos) << text;
    // A kind byte of 0, the length with its terminator, then the list's bytes.
    const std::string& raw = bin.DataString();
    std::string expected(1, '\0');
    const uint32_t n = uint32_t(music.Size());
    for (int i = 0; i < 4; ++i) expected += char((n >> (8 * i)) & 0xFF);
    expected.append(reinterpret_cast<const char*>(music.Data()), music.Size());
    EXPECT_NE(raw.find(expected), std::string::npos);

    auto back = std::make_unique<TSxShellList>(nullptr);
    bin.SetPosition(0);
    bin.ReadComponent(back.get());
    EXPECT_EQ(back->GetFolder()->GetWhich(), usePidl);
    EXPECT_EQ(back->GetFolder()->GetPathName(), home + "/music");

    // A special folder: the kind byte, then its number.
    list->GetFolder()->SetCSIDL(csidlDrives);
    TStringStream bin2;
    bin2.WriteComponent(list);
    // The name, the binary value mark, its length 2, then {1, 17}.
    EXPECT_NE(bin2.DataString().find(std::string("Pidl\x0A\x02\0\0\0\x01\x11", 11)), std::string::npos);
    bin2.SetPosition(0);
    bin2.ReadComponent(back.get());
    EXPECT_EQ(back->GetFolder()->GetCSIDL(), csidlDrives);

    // A stored length of 0 is the desktop; a length past the data is refused, not allocated.
    auto fromText = [&](const std::string& pidl) {
        TStringStream text("object Files: TSxShellList\r\n  Folder.Pidl = {" + pidl + "}\r\nend\r\n");
        TMemoryStream b;
        ObjectTextToBinary(&text, &b);
        b.SetPosition(0);
        b.ReadComponent(back.get());
    };
    fromText("0000000000");
    EXPECT_EQ(back->GetFolder()->GetWhich(), useCSIDL);
    EXPECT_EQ(back->GetFolder()->GetCSIDL(), csidlDesktop);
    EXPECT_THROW(fromText("00FFFFFFFF0200"), EReadError);

    // A list driven by a tree does not store its folder.
    auto* tree = new TSxShellTree(form.get());
    tree->SetShellList(list);
    EXPECT_EQ(streamed(list).find("Folder."), std::string::npos);
    tree->GetBaseFolder()->SetCSIDL(csidlPersonal);
    EXPECT_NE(streamed(tree).find("BaseFolder.Pidl"), std::string::npos);
}

}  // namespace
