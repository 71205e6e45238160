// The program's Open, Save As and Convert dialogs with another user's links in a shared folder:
// a name chosen in them, typed or by double-clicks in the list, reaches the command as chosen,
// so that the command asks "Open Link?" or refuses as it does for the same name typed anywhere
// else, and nothing of the person's is read, written or made before the person says so. The
// list does not go into a folder through the other user's link: a double-click on it is refused
// in words that name the link, and nothing in it is listed.
#include "tool_test_util.h"

#include "editor/main/filecmds.h"
#include "foreign_links.h"
#include "platform/visual/forms.h"
#include "platform/visual/screenshot.h"
#include "platform/writetarget.h"
#include "shell/sxdialogs.h"
#include "tests/shell/dialog_pick.h"

#include <QLineEdit>
#include <QTimer>

#include <sys/stat.h>
#include <unistd.h>

#include <functional>

namespace {

using namespace qor::platform;

// How the person picks a name in a dialog.
enum class Way { Typed, DoubleClicked };

struct DialogLinksTest : MainWindowTest {
    void SetUp() override
    {
        MainWindowTest::SetUp();
        DocumentFileChoosers() = ProgramFileChoosers();
        root.intf->DialogFilter = "Pages|*.html|All files|*";
        root.intf->DialogFilterIndex = 2;
    }
    // The Open and Save As dialogs start in Folder.
    static void startIn(const std::string& Folder)
    {
        const FileChoosers program = ProgramFileChoosers();
        DocumentFileChoosers().open = [program, Folder](const std::string& t, const std::string& f,
                                                        const std::string&) {
            return program.open(t, f, Folder);
        };
        DocumentFileChoosers().save = [program, Folder](const std::string& t, const std::string& f,
                                                        const std::string&, const std::string& n) {
            return program.save(t, f, n.empty() ? Folder : std::string(), n);
        };
    }

    static TSxFrmOpenDlg* runningDialog()
    {
        for (int i = 0; i < Screen->FormCount(); ++i)
            if (auto* f = dynamic_cast<TSxFrmOpenDlg*>(Screen->Forms(i)); f && f->FormShown()) return f;
        return nullptr;
    }
    // Picks `Name` (relative to the folder the dialog starts in) once the dialog is up: typed and
    // OK, or each folder and then the file double-clicked. A dialog still up afterwards (it
    // refused or asked) is shot and cancelled.
    static void pickWhenUp(const std::string& Name, Way How, const std::string& Shot)
    {
        QTimer::singleShot(0, [Name, How, Shot] {
            EXPECT_TRUE(QTest::qWaitFor([] { return runningDialog() != nullptr; }, 5000));
            TSxFrmOpenDlg* f = runningDialog();
            if (!f) return;
            if (How == Way::Typed) {
                QApplication::setActiveWindow(f->Widget());
                f->FileNameEdt->SetFocus();
                f->FileNameEdt->Q()->clear();
                QTest::keyClicks(f->FileNameEdt->Q(), QString::fromStdString(Name));
                f->OpenBtn->Click();
            } else {
                refusal().clear();
                try {
                    size_t at = 0;
                    for (size_t slash; (slash = Name.find('/', at)) != std::string::npos; at = slash + 1)
                        OpenListedEntry(f, Name.substr(at, slash - at));
                    OpenListedEntry(f, Name.substr(at));
                } catch (const Exception& e) {
                    refusal() = e.what();
                }
            }
            cancelIfStillUp(Shot);
        });
    }
    // A dialog still up once its loop has taken the button's answer is shot and cancelled. Looked
    // at again while the answer waits: cancelled before the loop took it, an Open that was
    // going through became a Cancel.
    static void cancelIfStillUp(const std::string& Shot)
    {
        QTimer::singleShot(0, [Shot] {
            TSxFrmOpenDlg* still = runningDialog();
            if (!still) return;
            if (still->GetModalResult() != mrNone) {
                cancelIfStillUp(Shot);
                return;
            }
            SaveScreenshot(still, Shot);
            still->CancelBtn->Click();
        });
    }
    static const char* wayName(Way How) { return How == Way::Typed ? "typed" : "double-clicked"; }
    // The words the list raised when a double-click was refused; empty when none was.
    static std::string& refusal()
    {
        static std::string words;
        return words;
    }
};

struct DialogForeignLinksTest : DialogLinksTest {
    ForeignLinks fl;
    void SetUp() override
    {
        SKIP_WITHOUT_FOREIGN_LINKS(fl);
        DialogLinksTest::SetUp();
        // A link of the other user's to the person's file, and one in place of a folder, to the
        // person's home with its private page.
        ASSERT_FALSE(fl.plant("notes.html", fl.personFile()).empty());
        ASSERT_FALSE(fl.plant("site", fl.home()).empty());
        ForeignLinks::put(fl.home() + "/index.html", ForeignLinks::PersonText);
    }
    // A double-click on the other user's linked folder was refused in words naming it.
    void expectLinkedFolderRefused() const
    {
        EXPECT_NE(refusal().find("\"" + fl.shared() + "/site\""), std::string::npos) << refusal();
        EXPECT_NE(refusal().find("of user " + userName(fl.other())), std::string::npos) << refusal();
    }
    bool personFilesKept() const
    {
        return fl.personFileKept() &&
               ForeignLinks::read(fl.home() + "/index.html") == ForeignLinks::PersonText;
    }
    int documents() { return form->TabControl1->Tabs()->Count(); }
};

}  // namespace

// File > Open: the name through the other user's link is asked about ("Open Link?"), No opens
// nothing, whether the name was typed or double-clicked.
TEST_F(DialogForeignLinksTest, OpenAsksOpenLinkForANameChosenThroughTheLink)
{
    for (const std::string name : {"notes.html", "site/index.html"})
        for (const Way how : {Way::Typed, Way::DoubleClicked}) {
            SCOPED_TRACE(name + ", " + wayName(how));
            const int before = documents();
            ui.clear();
            ui.queueAnswer(IDNO);
            startIn(fl.shared());
            pickWhenUp(name, how, "TSxFrmOpenDlg_open_through_link");
            form->FileOpenClick(nullptr);
            EXPECT_EQ(documents(), before);
            if (how == Way::DoubleClicked && name != "notes.html") {
                expectLinkedFolderRefused();
                EXPECT_TRUE(boxCaptions().empty()) << dump();
                continue;
            }
            ASSERT_EQ(boxCaptions(), std::vector<std::string>{"ZEVE Rezevazev: Open Link?"}) << dump();
            EXPECT_NE(ui.calls().back().text.find("\"" + fl.shared() + "/" + name + "\""), std::string::npos)
                << dump();
            EXPECT_NE(ui.calls().back().text.find("of user " + userName(fl.other())), std::string::npos)
                << dump();
            EXPECT_EQ(documents(), before);
        }
    EXPECT_TRUE(personFilesKept());
}

// Save As into the other user's linked folder: refused in the dialog, typed or double-clicked,
// and the person's page keeps its text.
TEST_F(DialogForeignLinksTest, SaveAsIntoTheLinkedFolderIsRefusedTypedOrDoubleClicked)
{
    ASSERT_EQ(form->AddNewFileTab(nullptr, nullptr, 0), 0);
    doc()->source->SetTextUtf8("<p>typed</p>\n");
    doc()->source->SetModified(true);
    for (const Way how : {Way::Typed, Way::DoubleClicked}) {
        SCOPED_TRACE(wayName(how));
        ui.clear();
        startIn(fl.shared());
        pickWhenUp("site/index.html", how, "TSxFrmOpenDlg_save_as_through_link");
        EXPECT_NE(form->SaveFileTab(nullptr, -1, 1), 0);
        EXPECT_TRUE(doc()->source->GetModified());
        if (how == Way::DoubleClicked) {
            expectLinkedFolderRefused();
            EXPECT_TRUE(callsOf("messageBox").empty()) << dump();
            continue;
        }
        ASSERT_EQ(callsOf("messageBox").size(), 1u) << dump();
        const std::string text = callsOf("messageBox")[0].text;
        EXPECT_NE(text.find(fl.shared() + "/site/index.html"), std::string::npos) << text;
        EXPECT_NE(text.find("Please use a different file name."), std::string::npos) << text;
        EXPECT_TRUE(doc()->source->GetModified());
    }
    EXPECT_TRUE(personFilesKept());
}

// Tools > Convert: the file chosen through the linked folder is the same name as typed, and the
// person's page there is neither converted nor backed up.
TEST_F(DialogForeignLinksTest, ConvertThroughTheLinkedFolderLeavesThePersonsPage)
{
    for (const Way how : {Way::Typed, Way::DoubleClicked}) {
        SCOPED_TRACE(wayName(how));
        ui.clear();
        prg->tools->LastToolFilename = (fl.shared() + "/notes.html").c_str();
        std::string chosen;
        auto convert = DocumentFileChoosers().convert;
        DocumentFileChoosers().convert = [&](const std::string& a, const std::string& b, const std::string& c,
                                             const std::string& d) { return chosen = convert(a, b, c, d); };
        pickWhenUp("site/index.html", how, "TSxFrmOpenDlg_convert_through_link");
        click("ToolsConvert");
        DocumentFileChoosers().convert = convert;
        if (how == Way::DoubleClicked)
            expectLinkedFolderRefused();
        else
            EXPECT_EQ(chosen, fl.shared() + "/site/index.html");
        EXPECT_TRUE(personFilesKept()) << dump();
        EXPECT_FALSE(ForeignLinks::exists(fl.home() + "/index.html.bak")) << dump();
        EXPECT_FALSE(ForeignLinks::exists(fl.home() + "/index.bak")) << dump();
    }
}

// File > Open of a missing name in the other user's linked folder: "Open Link?" comes before
// "create this file?", and No to either makes nothing; the create question names the file where
// the link leads.
TEST_F(DialogForeignLinksTest, CreatingAMissingFileAsksAboutTheLinkFirst)
{
    const std::string made = fl.home() + "/new.html";
    for (const int linkAnswer : {IDNO, IDYES}) {
        SCOPED_TRACE(linkAnswer == IDYES ? "Open Link? Yes" : "Open Link? No");
        ui.clear();
        ui.queueAnswer(linkAnswer);
        ui.queueAnswer(IDNO);
        startIn(fl.shared());
        pickWhenUp("site/new.html", Way::Typed, "TSxFrmOpenDlg_create_through_link");
        form->FileOpenClick(nullptr);
        std::vector<std::string> expected{"ZEVE Rezevazev: Open Link?"};
        if (linkAnswer == IDYES) expected.push_back("ZEVE Rezevazev: Cannot Open File");
        ASSERT_EQ(boxCaptions(), expected) << dump();
        if (linkAnswer == IDYES) {
            EXPECT_NE(ui.calls().back().text.find("\"" + made + "\""), std::string::npos) << dump();
        }
        EXPECT_FALSE(ForeignLinks::exists(made));
    }
    EXPECT_TRUE(personFilesKept());
}

// The page's folder became the person's own link to another folder: after "Folder Changed", Save
// As with the page's own name is another file now, and asked about as any existing name is.
TEST_F(DialogLinksTest, SaveAsWithThePagesOwnNameAfterFolderChangedAsks)
{
    const std::string site = dir + "/site", site2 = dir + "/site2", page = site + "/index.html";
    ASSERT_EQ(::mkdir(site.c_str(), 0755), 0);
    ASSERT_EQ(::mkdir(site2.c_str(), 0755), 0);
    writeFile(page, "<p>page</p>\n");
    writeFile(site2 + "/index.html", "<p>other</p>\n");
    open(page);
    doc()->source->SetTextUtf8("<p>typed</p>\n");
    doc()->source->SetModified(true);
    ASSERT_EQ(::rename(site.c_str(), (site + ".old").c_str()), 0);
    ASSERT_EQ(::symlink(site2.c_str(), site.c_str()), 0);
    ui.clear();
    ui.queueAnswer(IDYES);  // Folder Changed: save under another name
    // No to "File Already Exists"; where the window is activated again after the dialog (on an X
    // server), the page's name now leading to another file is also seen as a change on disk, and
    // "Reload?" is answered No too.
    ui.queueAnswer(IDNO);
    ui.queueAnswer(IDNO);
    QTimer::singleShot(0, [&] {
        EXPECT_TRUE(QTest::qWaitFor([] { return runningDialog() != nullptr; }, 5000));
        if (TSxFrmOpenDlg* f = runningDialog()) {
            f->FileNameEdt->SetText(page);
            f->OpenBtn->Click();
        }
        // After No the dialog comes again: cancelled.
        QTimer::singleShot(0, [] {
            if (QTest::qWaitFor([] { return runningDialog() != nullptr; }, 5000))
                runningDialog()->CancelBtn->Click();
        });
    });
    form->FileSaveClick(nullptr);
    std::vector<std::string> asked = boxCaptions();
    std::erase(asked, "ZEVE Rezevazev: Reload?");
    EXPECT_EQ(asked, (std::vector<std::string>{"ZEVE Rezevazev: Folder Changed",
                                               "ZEVE Rezevazev: File Already Exists"}))
        << dump();
    EXPECT_EQ(ForeignLinks::read(site2 + "/index.html"), "<p>other</p>\n");
    EXPECT_TRUE(doc()->source->GetModified());
}
