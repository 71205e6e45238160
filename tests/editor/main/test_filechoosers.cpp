// The editor's Open, Save As and Convert choosers: the program's own dialogs, started with the
// stored size, list layout and filter index, and storing them back.
#include "tool_test_util.h"

#include "editor/main/mainform.h"
#include "platform/visual/forms.h"
#include "shell/sxdialogs.h"

#include <QLineEdit>
#include <QTimer>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>

namespace {

// Both choosers tests follow one pattern: queue a body with whenUp, then call the chooser, which
// runs the dialog in its own event loop and returns only when the dialog ends. The body therefore
// has to finish by clicking OpenBtn or CancelBtn, or the call never comes back.
struct FileChoosersTest : DocumentTest {
    void SetUp() override
    {
        DocumentTest::SetUp();
        // mkdtemp writes the final name over the X's, so this must be a writable array and not a
        // pointer to a literal.
        char tmpl[] = "/tmp/qor-choosers-XXXXXX";
        ASSERT_NE(::mkdtemp(tmpl), nullptr);
        dir = tmpl;
        for (const char* f : {"a.txt", "b.html"}) writeFile(dir + "/" + f, "x");
        // Label and mask alternate, so filter index 1 is Pages and 2 is All files.
        root.intf->DialogFilter = "Pages|*.html|All files|*";
    }
    void TearDown() override
    {
        std::filesystem::remove_all(dir);
        DocumentTest::TearDown();
    }
    // The file dialog that runs now.
    static TSxFrmOpenDlg* runningDialog()
    {
        // Forms that exist but are not shown are passed over; with none up the result is null,
        // which whenUp polls on.
        for (int i = 0; i < Screen->FormCount(); ++i)
            if (auto* f = dynamic_cast<TSxFrmOpenDlg*>(Screen->Forms(i)); f && f->FormShown()) return f;
        return nullptr;
    }
    // Body runs once the dialog is up.
    static void whenUp(std::function<void(TSxFrmOpenDlg*)> Body)
    {
        // The zero timer can fire only once an event loop runs, which is the one inside the
        // chooser called next. Body is captured by value because the parameter is gone by then. If
        // no dialog shows within 5 seconds the expectation fails and Body is skipped.
        QTimer::singleShot(0, [Body] {
            EXPECT_TRUE(QTest::qWaitFor([] { return runningDialog() != nullptr; }, 5000));
            if (TSxFrmOpenDlg* f = runningDialog()) Body(f);
        });
    }
    // Replaces whatever name the dialog started with: without the clear, the keys would be added
    // to a name such as the "b.html" that Save As fills in.
    static void type(TSxFrmOpenDlg* F, const std::string& Text)
    {
        QApplication::setActiveWindow(F->Widget());
        F->FileNameEdt->SetFocus();
        F->FileNameEdt->Q()->clear();
        QTest::keyClicks(F->FileNameEdt->Q(), QString::fromStdString(Text));
    }
    std::string dir;
};

}  // namespace

TEST_F(FileChoosersTest, OpenStartsWithTheStoredLayoutAndKeepsWhatThePersonChose)
{
    interfaceclass& in = *root.intf;
    in.OpenDialogWidth = 600;
    in.OpenDialogHeight = 420;
    in.OpenDialogViewStyle = 3;
    in.OpenDialogSortColumn = -2;
    in.DialogFilterIndex = 2;
    whenUp([&](TSxFrmOpenDlg* f) {
        EXPECT_EQ(f->GetCaption(), "Select File or Files to Open");
        EXPECT_EQ(f->GetWidth(), 600);
        EXPECT_EQ(f->SxShellList1->GetViewStyle(), vsReport);
        EXPECT_TRUE(f->DetailsBtn->GetDown()) << "the details button is pressed for the details view";
        EXPECT_EQ(f->SxShellList1->GetSortColumn(), -2);
        EXPECT_EQ(f->GetFilterIndex(), 2);
        EXPECT_EQ(f->SxShellList1->GetFolder()->GetPathName(), dir);
        EXPECT_TRUE(f->SxShellList1->MultiSelect) << "several files may be chosen";
        // Changes the view style from the stored 3 to 2, which is read back after the chooser
        // returns.
        f->ListBtn->Click();
        f->SetFilterIndex(1);
        // Quotes separate the names, and both come back with the folder in front. The Pages filter
        // set just before does not keep out the typed a.txt.
        type(f, "\"a.txt\" \"b.html\"");
        f->OpenBtn->Click();
    });
    const std::vector<std::string> files = ProgramFileChoosers().open("Select File or Files to Open",
                                                                      in.DialogFilter.getString(), dir);
    EXPECT_EQ(files, (std::vector<std::string>{dir + "/a.txt", dir + "/b.html"}));
    EXPECT_EQ(in.OpenDialogViewStyle, 2);
    EXPECT_EQ(in.DialogFilterIndex, 1);
    EXPECT_EQ(in.OpenDialogWidth, 600);

    // Cancel keeps the layout but not the filter index.
    whenUp([&](TSxFrmOpenDlg* f) {
        f->SetFilterIndex(2);
        f->DetailsBtn->Click();
        f->CancelBtn->Click();
    });
    EXPECT_TRUE(ProgramFileChoosers().open("Open", in.DialogFilter.getString(), dir).empty());
    // The view went from 2 to 3 and was stored despite Cancel, while the index stays at the 1 left
    // by the first dialog, not the 2 set here.
    EXPECT_EQ(in.OpenDialogViewStyle, 3);
    EXPECT_EQ(in.DialogFilterIndex, 1);
}

TEST_F(FileChoosersTest, SaveStartsInTheDocumentsFolderAndConvertTakesOneFileWithTheDefaultExtension)
{
    interfaceclass& in = *root.intf;
    in.SaveDialogViewStyle = 2;
    // Filled in while the dialog is up and compared after save returns.
    std::string shownName, shownFolder;
    whenUp([&](TSxFrmOpenDlg* f) {
        shownName = f->FileNameEdt->GetText();
        shownFolder = f->SxShellList1->GetFolder()->GetPathName();
        EXPECT_EQ(f->OpenBtn->GetCaption(), "&Save");
        // Without quotes the space belongs to the name, so this is one file and not two.
        type(f, "new page");
        f->OpenBtn->Click();
    });
    EXPECT_EQ(ProgramFileChoosers().save("Save As", in.DialogFilter.getString(), "", dir + "/b.html"),
              dir + "/new page");
    EXPECT_EQ(shownName, "b.html");
    EXPECT_EQ(shownFolder, dir);

    whenUp([&](TSxFrmOpenDlg* f) {
        EXPECT_FALSE(f->SxShellList1->MultiSelect);
        type(f, "notes");
        f->OpenBtn->Click();
    });
    // The typed "notes" has no extension and gains "html"; the folder comes from the path of
    // a.txt. No such file exists, and the name is still returned.
    EXPECT_EQ(ProgramFileChoosers().convert("Select File to Convert", "All files|*", dir + "/a.txt", "html"),
              dir + "/notes.html");

    // A link is answered by its own name, for the one who opens or writes the file to judge
    // whose it is.
    ::mkdir((dir + "/real").c_str(), 0700);
    // The target lies in another folder under another name, so a resolved link would give
    // real/page.html and fail the comparisons below.
    writeFile(dir + "/real/page.html", "x");
    ASSERT_EQ(::symlink((dir + "/real/page.html").c_str(), (dir + "/link.html").c_str()), 0);
    whenUp([&](TSxFrmOpenDlg* f) {
        type(f, "link.html");
        f->OpenBtn->Click();
    });
    EXPECT_EQ(ProgramFileChoosers().convert("Select File to Convert", "All files|*", dir + "/a.txt", "html"),
              dir + "/link.html");
    whenUp([&](TSxFrmOpenDlg* f) {
        type(f, "link.html");
        f->OpenBtn->Click();
    });
    EXPECT_EQ(ProgramFileChoosers().open("Open", "All files|*", dir),
              std::vector<std::string>{dir + "/link.html"});
}

// Before the dialogs were used in this run, they start in the folder of the file browser shown.
TEST_F(MainWindowTest, TheOpenDialogStartsInTheBrowsersFolderUntilOneWasUsed)
{
    std::vector<std::string> folders;
    // Stands in for the dialog and records the folder it is given. The first call answers with a
    // file, the second with an empty list, as a cancelled dialog does.
    DocumentFileChoosers().open = [&](const std::string&, const std::string&, const std::string& folder) {
        folders.push_back(folder);
        return folders.size() == 1 ? std::vector<std::string>{file("a.txt", "x")} : std::vector<std::string>{};
    };
    form->ShellTree->SetSelectedPathName(dir);
    ASSERT_TRUE(QTest::qWaitFor([&] { return form->ShellTree->GetSelectedPathName() == dir; }, 5000));
    // Leaves the browser at "/", so that the dir expected for the second dialog cannot have come
    // from the browser.
    form->ShellTree->SetSelectedPathName("/");
    ASSERT_TRUE(QTest::qWaitFor([&] { return form->ShellTree->GetSelectedPathName() == "/"; }, 5000));
    click("FileOpen");
    click("FileOpen");
    EXPECT_EQ(folders, (std::vector<std::string>{"/", dir})) << "then the folder of the last file opened";
}
