// The folder-browse dialog: choosing a folder, Cancel, the buttons that follow the selected
// node, and the OK button reached through the component.
#include "shell/sxfolderbrowse.h"

#include "platform/classes/sysutils.h"
#include "platform/visual/screenshot.h"
#include "tests/shell/test_sxns_fixture.h"

#include <QTimer>

#include <filesystem>
#include <functional>
#include <memory>

namespace {

// Puts home/projects/web in place on top of what the base fixture sets up, so that home/projects
// has a child to move the selection to.
struct FolderBrowseTest : ShellFolderTest {
    void SetUp() override
    {
        ShellFolderTest::SetUp();
        mkdirs(home + "/projects/web");
    }

    // Runs the dialog with Body once the form is up; Body ends it.
    static bool run(TSxFolderBrowseDlg* D, std::function<void(TSxFrmFolderBrowseDlg*)> Body)
    {
        // The queued lambda can still be pending when Execute returns early. The shared flag
        // outlives this call and makes the lambda leave D and Body alone.
        auto over = std::make_shared<bool>(false);
        // Execute blocks until the dialog ends, so the steps have to be queued before it. The zero
        // timer fires from the event loop that runs inside Execute.
        QTimer::singleShot(0, [D, Body, over] {
            EXPECT_TRUE(QTest::qWaitFor(
                [D, over] { return *over || (D->DialogForm() && D->DialogForm()->Showing()); }, 5000));
            if (!*over) Body(D->DialogForm());
        });
        // Body runs within this call, so what it stores through its captures can be checked as
        // soon as run returns.
        const bool result = D->Execute();
        *over = true;
        return result;
    }
};

}  // namespace

// Both runs use the same dialog object: the second starts with the folder and size that the first
// left behind.
TEST_F(FolderBrowseTest, OkTakesTheTreesFolderAndCancelKeepsTheOldOne)
{
    TSxFolderBrowseDlg d(nullptr);
    d.SetSelectedPathName(home + "/projects");
    d.SetStatus("Choose the site's folder");
    d.FormWidth = 420;
    // These start with values the checks below reject (false, empty, hourglass), so the checks
    // pass only if the body ran and read the form.
    bool okEnabled = false;
    std::string status;
    TCursor shown = crHourGlass;
    EXPECT_TRUE(run(&d, [&](TSxFrmFolderBrowseDlg* f) {
        shown = Screen->GetCursor();
        EXPECT_EQ(f->GetCaption(), "Browse for Folder");
        EXPECT_EQ(f->GetSelectedPathname(), home + "/projects");
        okEnabled = d.GetOkEnabled();
        status = f->GetStatus();
        SaveScreenshot(f, "TSxFrmFolderBrowseDlg");
        f->SetSelectedPathname(home + "/projects/web");
        f->OkBtn->Click();
    }));
    EXPECT_TRUE(okEnabled);
    EXPECT_EQ(status, "Choose the site's folder");
    // The hourglass lasts only while the form is made: the shown form has the usual cursor.
    EXPECT_EQ(shown, crDefault);
    EXPECT_EQ(Screen->GetCursor(), crDefault);
    // The form is gone once Execute returns, so the chosen folder has to be copied into the
    // component before that.
    EXPECT_EQ(d.DialogForm(), nullptr);
    EXPECT_EQ(d.GetSelectedPathName(), home + "/projects/web");
    EXPECT_EQ(d.FormWidth, 420);

    EXPECT_FALSE(run(&d, [&](TSxFrmFolderBrowseDlg* f) {
        f->SetSelectedPathname(home);
        f->SetBounds(f->GetLeft(), f->GetTop(), 480, 400);
        f->CancelBtn->Click();
    }));
    EXPECT_EQ(d.GetSelectedPathName(), home + "/projects/web") << "Cancel keeps the folder";
    EXPECT_EQ(d.FormWidth, 480) << "but keeps the new size";
    EXPECT_EQ(d.FormHeight, 400);
    // The OK button's state lives in the form alone: with no form up, reading and writing it both
    // throw instead of returning an old value.
    EXPECT_THROW(d.GetOkEnabled(), Exception);
    EXPECT_THROW(d.SetOkEnabled(true), Exception);
}

TEST_F(FolderBrowseTest, TheButtonsFollowTheSelectedNode)
{
    TSxFolderBrowseDlg d(nullptr);
    d.Options |= SxBrowseOption(ptfbCreateDeleteButtons);
    d.SetSelectedPathName(home + "/projects");
    std::vector<PItemIDList> changes;
    // The event is bound to an object and a member function, so this small type carries the
    // pointer to the list. Both must live until the dialog has ended.
    struct Recorder {
        std::vector<PItemIDList>* out;
        void Changed(TObject*, const PItemIDList& L) { out->push_back(L); }
    } rec{&changes};
    d.OnSelChange = TSxFolderBrowseSelChangeEvent(&rec, &Recorder::Changed);
    run(&d, [&](TSxFrmFolderBrowseDlg* f) {
        struct State {
            bool create, deleteIt;
        };
        auto state = [f] { return State{f->CreateBtn->GetEnabled(), f->DeleteBtn->GetEnabled()}; };
        const State folder = state();
        EXPECT_TRUE(folder.create);
        EXPECT_TRUE(folder.deleteIt);
        // Creating and deleting each have two controls, and both of a pair must be enabled or
        // disabled together.
        EXPECT_EQ(f->CreateNewFolderBtn->GetEnabled(), folder.create);
        // The first node (the desktop) cannot be deleted.
        f->SxShellTree1->SetSelected(f->SxShellTree1->GetFirstNode());
        EXPECT_FALSE(f->DeleteBtn->GetEnabled());
        EXPECT_FALSE(f->DeleteFolderBtn->GetEnabled());
        // A virtual folder (the computer) takes no new folders.
        PItemIDList computer;
        ASSERT_TRUE(SUCCEEDED(ShellGetSpecialFolderIdList(0, csidlDrives, computer)));
        f->SxShellTree1->DoSetSelectedIdList(computer);
        EXPECT_FALSE(f->CreateBtn->GetEnabled());
        EXPECT_FALSE(f->CreateNewFolderBtn->GetEnabled());
        SaveScreenshot(f, "TSxFrmFolderBrowseDlg_buttons");
        f->CancelBtn->Click();
    });
    ASSERT_FALSE(changes.empty());
    // The first recorded change is the preset folder: the initial selection raises the event too,
    // before the body selects anything else.
    EXPECT_EQ(ShellGetPathFromIdList(changes.front()), home + "/projects");
}

TEST_F(FolderBrowseTest, DeleteMovesTheSelectedFolderToTheTrash)
{
    mkdirs(home + "/projects/old");
    TSxFolderBrowseDlg d(nullptr);
    d.Options |= SxBrowseOption(ptfbCreateDeleteButtons);
    d.SetSelectedPathName(home + "/projects/old");
    std::string after;
    run(&d, [&](TSxFrmFolderBrowseDlg* f) {
        ASSERT_TRUE(f->DeleteBtn->GetEnabled());
        f->DeleteBtn->Click();
        // Read before Cancel closes the form. The selection must have left the deleted folder, or
        // the dialog could return a path that no longer exists.
        after = f->GetSelectedPathname();
        f->CancelBtn->Click();
    });
    EXPECT_FALSE(std::filesystem::exists(home + "/projects/old"));
    EXPECT_TRUE(std::filesystem::exists(home + "/projects/web"));
    EXPECT_NE(after, home + "/projects/old");
}
