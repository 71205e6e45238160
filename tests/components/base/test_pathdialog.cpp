// The path dialog over a scripted folder chooser: where it starts, what it gives back, and
// what has no counterpart here.
#include "components/base/zcapi_pathdialog.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <climits>
#include <string>
#include <vector>

namespace {

struct ScriptedChooser : TZcFolderChooser {
    struct Call {
        std::string title, start;
        uint32_t parent;
    };
    std::vector<Call> calls;
    std::string answer;  // empty: cancelled
    std::string selectWhileShown;
    std::vector<std::string> selected;
    bool Choose(TZcPathDialog* Dialog, const std::string& Start, std::string& Folder) override
    {
        calls.push_back({Dialog->GetTitle(), Start, Dialog->ParentWnd});
        EXPECT_TRUE(Dialog->IsShown());
        EXPECT_FALSE(Dialog->Execute());  // never twice at once
        if (!selectWhileShown.empty()) Dialog->SetSelectedItem(selectWhileShown);
        if (answer.empty()) return false;
        Folder = answer;
        return true;
    }
    void Select(const std::string& Folder) override { selected.push_back(Folder); }
};

struct PathDialog : ::testing::Test {
    ScriptedChooser chooser;
    TZcFolderChooser* previous = nullptr;
    void SetUp() override { previous = SetFolderChooser(&chooser); }
    void TearDown() override { SetFolderChooser(previous); }
};

std::string currentFolder()
{
    char cwd[PATH_MAX];
    return ::getcwd(cwd, sizeof cwd) ? cwd : "";
}

}  // namespace

TEST_F(PathDialog, QueryDirStartsAtTheFolderAndGivesTheChoiceBack)
{
    std::string folder = "/usr/share/";
    chooser.answer = "/usr/lib/";
    EXPECT_TRUE(QueryDir("Pick a folder", folder, 42));
    EXPECT_EQ(folder, "/usr/lib");
    ASSERT_EQ(chooser.calls.size(), 1u);
    EXPECT_EQ(chooser.calls[0].title, "Pick a folder");
    EXPECT_EQ(chooser.calls[0].start, "/usr/share");
    EXPECT_EQ(chooser.calls[0].parent, 42u);

    chooser.answer.clear();  // cancelled: the folder stays
    EXPECT_FALSE(QueryDir("Pick a folder", folder, 0));
    EXPECT_EQ(folder, "/usr/lib");

    folder.clear();  // an empty folder starts at the current one
    EXPECT_FALSE(QueryDir("Pick a folder", folder, 0));
    EXPECT_EQ(chooser.calls.back().start, currentFolder());
}

TEST_F(PathDialog, SelectedItemRootsAndFlags)
{
    TZcPathDialog d(nullptr);
    EXPECT_EQ(d.GetFlags(), 1 << pdfReturnOnlyFSDirs);
    EXPECT_EQ(d.GetRoot(), pdrNone);
    // clang-format off
    const std::vector<std::pair<std::string, std::string>> items{
        {"/tmp/", "/tmp"}, {"/tmp//", "/tmp/"}, {"/", "/"}, {"a/b", "a/b"}, {"", currentFolder()}};
    // clang-format on
    for (const auto& [in, out] : items) {
        d.SetSelectedItem(in);
        EXPECT_EQ(d.GetSelectedItem(), out) << in;
    }
    EXPECT_TRUE(chooser.selected.empty());  // nothing shown: nothing to select

    // Without a selected folder the dialog starts at its root's folder.
    TZcPathDialog rooted(nullptr);
    rooted.SetRoot(pdrDrives);
    chooser.answer = "/var";
    chooser.selectWhileShown = "/etc/";
    EXPECT_TRUE(rooted.Execute());
    EXPECT_EQ(chooser.calls.back().start, "/");
    EXPECT_EQ(chooser.selected, std::vector<std::string>{"/etc"});  // selected in the open chooser
    EXPECT_EQ(rooted.GetSelectedItem(), "/var");
    EXPECT_FALSE(rooted.IsShown());

    // What has no counterpart shows nothing.
    const size_t shown = chooser.calls.size();
    for (TZcPathDialogRoot r : {pdrNetwork, pdrPrinters, pdrControls, pdrBitBucket, pdrNetHood}) {
        rooted.SetRoot(r);
        EXPECT_FALSE(rooted.Execute()) << int(r);
    }
    rooted.SetRoot(pdrNone);
    for (int f : {pdfBrowseForComputer, pdfBrowseForPrinter}) {
        rooted.SetFlags(TZcPathDialogFlags(1 << f));
        EXPECT_FALSE(rooted.Execute()) << f;
    }
    EXPECT_EQ(chooser.calls.size(), shown);
    EXPECT_FALSE(TZcPathDialog::RootFolder(pdrPersonal).empty());

    SetFolderChooser(nullptr);  // no window system: nothing to show
    rooted.SetFlags(1 << pdfReturnOnlyFSDirs);
    EXPECT_FALSE(rooted.Execute());
}
