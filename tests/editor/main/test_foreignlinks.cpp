// Pages in a folder another user may write: Save and Save As from the main window never write
// the person's own file through a link that user planted there. The boxes say that the name is
// a link, whose it is and where it leads; the person's own links are followed, as before.
#include "tool_test_util.h"

#include "as_other_user.h"
#include "foreign_links.h"
#include "editor/main/filecmds.h"
#include "foundation/pathprocessor.h"
#include "platform/heldfolder.h"
#include "platform/writetarget.h"

namespace {

using namespace qor::platform;

struct ForeignLinksTest : MainWindowTest {
    ForeignLinks fl;
    std::string other;  // the other user's name, as the boxes give it

    // What the other user puts at a page's name, or in place of its folder (in the shared one).
    void linkAt(const std::string& Name) const
    {
        ::unlink(Name.c_str());
        ::symlink(fl.personFile().c_str(), Name.c_str());
        ::lchown(Name.c_str(), fl.other(), fl.other());
    }
    void pipeAt(const std::string& Name) const
    {
        ::unlink(Name.c_str());
        ::mkfifo(Name.c_str(), 0666);
        ::lchown(Name.c_str(), fl.other(), fl.other());
    }
    void swapForLink(const std::string& Folder) const
    {
        ::rename(Folder.c_str(), (Folder + ".old").c_str());
        fl.plant(Folder.substr(Folder.rfind('/') + 1), fl.home());
    }
    // The page's folder as it stood before any plant: the last row's plant and the folder it put
    // aside are gone, and the page is there again.
    static bool freshSite(const std::string& Folder, const std::string& Page)
    {
        std::filesystem::remove_all(Folder + ".old");
        ::unlink(Folder.c_str());
        if (::mkdir(Folder.c_str(), 0755) != 0) return false;
        ForeignLinks::put(Page, "<p>page</p>\n");
        return true;
    }

    void SetUp() override
    {
        SKIP_WITHOUT_FOREIGN_LINKS(fl);
        MainWindowTest::SetUp();
        other = userName(fl.other());
    }
    // The last box's text.
    std::string lastText() { return ui.calls().empty() ? std::string() : ui.calls().back().text; }
    static bool has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }
    std::string statusText() { return form->StatusBar->GetPanels()->Items(3)->GetText(); }
};

}  // namespace

// The open page's name turned into another user's link: "Overwrite Changes?" says so, names the
// owner and the target, and Yes writes the page itself in the link's place.
TEST_F(ForeignLinksTest, SaveOfAPageSwappedForALinkAsksAndWritesThePageItself)
{
    const std::string page = fl.shared() + "/swap.html";
    const std::string mine = fl.home() + "/mine.html";
    for (const ForeignLinks::Target& row : fl.existingTargets(mine)) {
        SCOPED_TRACE(row.what);
        ForeignLinks::put(page, "<p>page</p>\n");
        ForeignLinks::put(mine, "mine\n");
        open(page);
        doc()->source->SetTextUtf8("<p>typed</p>\n");
        doc()->source->SetModified(true);
        ASSERT_EQ(fl.plant("swap.html", row.to, row.foreign), page);

        ui.clear();
        ui.queueAnswer(IDNO);
        form->FileSaveClick(nullptr);
        ASSERT_EQ(boxCaptions(), std::vector<std::string>{"ZEVE Rezevazev: Overwrite Changes?"}) << dump();
        const std::string text = lastText();
        EXPECT_TRUE(has(text, "\"" + page + "\" has changed on disk: it is a symbolic link")) << text;
        EXPECT_TRUE(has(text, "to \"" + row.to + "\"")) << text;
        EXPECT_EQ(has(text, "of user " + other), row.foreign) << text;
        EXPECT_TRUE(fl.personFileKept());
        EXPECT_EQ(ForeignLinks::read(mine), "mine\n");
        EXPECT_TRUE(ForeignLinks::isLink(page));
        EXPECT_TRUE(doc()->source->GetModified());

        ui.queueAnswer(IDYES);
        form->FileSaveClick(nullptr);
        EXPECT_EQ(boxCaptions().size(), 2u) << dump();
        EXPECT_TRUE(fl.personFileKept());
        EXPECT_FALSE(doc()->source->GetModified()) << dump();
        if (row.foreign) {
            EXPECT_TRUE(ForeignLinks::isRegular(page));
            EXPECT_EQ(ForeignLinks::read(page), "<p>typed</p>\n");
        } else {
            EXPECT_TRUE(ForeignLinks::isLink(page));
            EXPECT_EQ(ForeignLinks::read(mine), "<p>typed</p>\n") << "followed, as before";
        }
        ASSERT_EQ(form->CloseFileTab(nullptr, form->TabControl1->GetTabIndex(), 2), 0);
        ::unlink(page.c_str());
    }
}

// A link that was there when the page was saved last, unchanged on disk since: the save still
// asks before it writes anything, with No going to Save As and Cancel saving nothing.
TEST_F(ForeignLinksTest, SaveThroughAnotherUsersLinkIsAskedEvenWithoutAChange)
{
    const std::string page = fl.shared() + "/linked.html";
    ForeignLinks::put(page, "<p>page</p>\n");
    open(page);
    doc()->source->SetTextUtf8("<p>typed</p>\n");
    doc()->source->SetModified(true);
    ASSERT_EQ(fl.plant("linked.html", fl.personFile()), page);
    // As read: the file the link names is the one the document last saw.
    doc()->SetFileTime(page.c_str());
    ui.clear();
    ui.queueAnswer(IDCANCEL);
    form->FileSaveClick(nullptr);
    ASSERT_EQ(boxCaptions(), std::vector<std::string>{"ZEVE Rezevazev: Replace Link?"}) << dump();
    EXPECT_TRUE(has(lastText(), "of user " + other + " to \"" + fl.personFile() + "\"")) << lastText();
    EXPECT_TRUE(fl.personFileKept());
    EXPECT_TRUE(ForeignLinks::isLink(page));

    // No: another name.
    saveNames = {fl.shared() + "/elsewhere.html"};
    ui.queueAnswer(IDNO);
    form->FileSaveClick(nullptr);
    EXPECT_STREQ(doc()->filename.getString(), (fl.shared() + "/elsewhere.html").c_str());
    EXPECT_EQ(ForeignLinks::read(fl.shared() + "/elsewhere.html"), "<p>typed</p>\n");
    EXPECT_TRUE(fl.personFileKept());
    EXPECT_TRUE(ForeignLinks::isLink(page));
}

// Save As onto another user's link: asked in words naming the link, its owner and its target;
// Yes keeps the typed name (never the target's folder nor an added extension) and writes a file
// of the person's there. The person's own link keeps its name and is followed.
TEST_F(ForeignLinksTest, SaveAsOntoALinkKeepsTheTypedName)
{
    const std::string planted = fl.shared() + "/planted.html";
    const std::string mine = fl.home() + "/mine.html";
    for (const ForeignLinks::Target& row : fl.existingTargets(mine)) {
        SCOPED_TRACE(row.what);
        ForeignLinks::put(mine, "mine\n");
        ASSERT_EQ(fl.plant("planted.html", row.to, row.foreign), planted);
        ASSERT_EQ(form->AddNewFileTab(nullptr, nullptr, 0), 0);
        doc()->source->SetTextUtf8("<p>new</p>\n");
        doc()->source->SetModified(true);

        ui.clear();
        saveNames = {planted};
        ui.queueAnswer(IDNO);
        EXPECT_EQ(form->SaveFileTab(nullptr, -1, 1), 1);
        ASSERT_EQ(boxCaptions(), std::vector<std::string>{"ZEVE Rezevazev: File Already Exists"}) << dump();
        const std::string text = lastText();
        EXPECT_TRUE(has(text, "File \"" + planted + "\" already exists: it is a symbolic link")) << text;
        EXPECT_TRUE(has(text, "to \"" + row.to + "\"")) << text;
        EXPECT_EQ(has(text, "of user " + other), row.foreign) << text;
        EXPECT_TRUE(fl.personFileKept());
        EXPECT_EQ(doc()->hasfile, 0);

        saveNames = {planted};
        ui.queueAnswer(IDYES);
        EXPECT_EQ(form->SaveFileTab(nullptr, -1, 1), 0) << dump();
        EXPECT_STREQ(doc()->filename.getString(), planted.c_str());
        EXPECT_TRUE(fl.personFileKept());
        EXPECT_FALSE(ForeignLinks::exists(fl.personFile() + ".html"));
        if (row.foreign) {
            EXPECT_TRUE(ForeignLinks::isRegular(planted));
            EXPECT_EQ(ForeignLinks::read(planted), "<p>new</p>\n");
        } else {
            EXPECT_TRUE(ForeignLinks::isLink(planted));
            EXPECT_EQ(ForeignLinks::read(mine), "<p>new</p>\n") << "followed, as before";
        }
        ASSERT_EQ(form->CloseFileTab(nullptr, form->TabControl1->GetTabIndex(), 2), 0);
    }
}

// Save As onto the person's own link whose file is open in another tab is refused as Save As
// onto that file's own name is.
TEST_F(ForeignLinksTest, SaveAsOntoOwnLinkToAnOpenFileIsRefused)
{
    const std::string mine = fl.home() + "/mine.html";
    ForeignLinks::put(mine, "mine\n");
    const std::string link = fl.plant("mylink.html", mine, false);
    open(mine);
    ASSERT_EQ(form->AddNewFileTab(nullptr, nullptr, 0), 0);
    doc()->source->SetTextUtf8("<p>new</p>\n");
    doc()->source->SetModified(true);
    ui.clear();
    saveNames = {link};
    EXPECT_EQ(form->SaveFileTab(nullptr, -1, 1), 1);
    ASSERT_FALSE(boxCaptions().empty());
    EXPECT_EQ(boxCaptions().front(), "ZEVE Rezevazev: Cannot Save") << dump();
    EXPECT_EQ(ForeignLinks::read(mine), "mine\n");
}

// A page opened through another user's link, at its name or on a folder of the way: the link is
// named first, No opens nothing, and Yes opens the file under its own name, so that a save
// writes a file the person saw named.
TEST_F(ForeignLinksTest, OpeningThroughAnotherUsersLinkNamesItFirst)
{
    ForeignLinks::put(fl.home() + "/index.html", "<p>mine</p>\n");
    const std::string atName = fl.plant("x.html", fl.personFile());
    ASSERT_FALSE(fl.plant("site", fl.home()).empty());
    const std::string onTheWay = fl.shared() + "/site/index.html";
    for (const auto& [name, target] : {std::pair{atName, fl.personFile()},
                                       std::pair{onTheWay, fl.home() + "/index.html"}}) {
        SCOPED_TRACE(name);
        ui.clear();
        ui.queueAnswer(IDNO);
        EXPECT_EQ(form->AddNewFileTab(nullptr, name.c_str(), 0x40 | 8), 1);
        ASSERT_EQ(boxCaptions(), std::vector<std::string>{"ZEVE Rezevazev: Open Link?"}) << dump();
        EXPECT_TRUE(has(lastText(), "of user " + other)) << lastText();
        EXPECT_EQ(form->FindOpenDocument(target.c_str(), nullptr), nullptr);

        ui.queueAnswer(IDYES);
        ASSERT_EQ(form->AddNewFileTab(nullptr, name.c_str(), 0x40 | 8), 0);
        EXPECT_STREQ(doc()->filename.getString(), target.c_str());
        ASSERT_EQ(form->CloseFileTab(nullptr, form->TabControl1->GetTabIndex(), 2), 0);
    }
    EXPECT_TRUE(fl.personFileKept());
}

// The page's folder, where it was saved last, swapped by another user for a link to the person's
// home: after "Folder Changed", Yes offers Save As under the page's name in a folder reached
// without that link (neither the swapped folder, nor the last one saved to, which is the same),
// and cancelling it leaves the status bar saying that the page was not saved.
TEST_F(ForeignLinksTest, SaveAsAfterAFolderChangedStartsOutsideTheLink)
{
    const std::string site = fl.shared() + "/site", page = site + "/page.html";
    ASSERT_EQ(::mkdir(site.c_str(), 0755), 0);
    ASSERT_EQ(form->AddNewFileTab(nullptr, nullptr, 0), 0);
    doc()->source->SetTextUtf8("<p>first</p>\n");
    doc()->source->SetModified(true);
    saveNames = {page};
    ASSERT_EQ(form->SaveFileTab(nullptr, -1, 1), 0) << dump();
    doc()->source->SetTextUtf8("<p>typed</p>\n");
    doc()->source->SetModified(true);
    ASSERT_EQ(::rename(site.c_str(), (site + ".old").c_str()), 0);
    ASSERT_EQ(fl.plant("site", fl.home()), site);

    std::vector<std::string> offered;
    DocumentFileChoosers().save = [&](const std::string&, const std::string&, const std::string& folder,
                                      const std::string& name) {
        offered = {folder, name};
        return std::string();
    };
    ui.clear();
    ui.queueAnswer(IDYES);
    form->FileSaveClick(nullptr);
    ASSERT_EQ(boxCaptions(), std::vector<std::string>{"ZEVE Rezevazev: Folder Changed"}) << dump();
    ASSERT_EQ(offered.size(), 2u) << "Yes offers Save As";
    const std::string start = offered[1].empty() ? offered[0] : folderOfPath(offered[1]);
    EXPECT_EQ(filecmds::fileNamePart(offered[1]), "page.html");
    EXPECT_FALSE(start.empty());
    EXPECT_NE(start.rfind(site, 0), 0u) << start;
    EXPECT_NE(start.rfind(fl.home(), 0), 0u) << start;
    EXPECT_TRUE(holdName(offered[1]).blockedAt.empty()) << offered[1];
    EXPECT_TRUE(has(statusText(), "\"page.html\" was not saved: ")) << statusText();
    SaveScreenshot(form, "TQorQEForm_folder_changed_not_saved");
    EXPECT_TRUE(doc()->source->GetModified());
    EXPECT_EQ(ForeignLinks::read(site + ".old/page.html"), "<p>first</p>\n");
    EXPECT_TRUE(fl.personFileKept());
}

// A page replaced by another user's named pipe or folder: the save's refusal ("Cannot Save")
// and a cancelled Save As leave the status bar saying that the page was not saved, and the page
// is not shown read-only for what now stands at its name; its own file, which the person may not
// write, was. Root may write anything, so the person is a user of their own, and the page lies
// in a folder that user can reach.
TEST_F(ForeignLinksTest, APageReplacedByAPipeOrAFolderIsNotCalledReadOnly)
{
    const OtherUser person{OtherUser::nobody().uid - 1, OtherUser::nobody().gid};
    const OtherUserFolder folder(OtherUser::nobody());
    ASSERT_FALSE(folder.path().empty());
    const std::string page = folder.path() + "/page.html";
    for (const bool pipe : {true, false}) {
        SCOPED_TRACE(pipe ? "named pipe" : "folder");
        ForeignLinks::put(page, "<p>page</p>\n");
        ASSERT_EQ(::chmod(page.c_str(), 0644), 0);
        open(page);
        doc()->source->SetTextUtf8("<p>typed</p>\n");
        doc()->source->SetModified(true);
        EXPECT_TRUE(RunAsOtherUser(person, [&] { EXPECT_TRUE(doc()->ShowsReadOnly()); }));
        ASSERT_EQ(::unlink(page.c_str()), 0);
        ASSERT_EQ(pipe ? ::mkfifo(page.c_str(), 0644) : ::mkdir(page.c_str(), 0755), 0);
        ASSERT_EQ(::chmod(page.c_str(), pipe ? 0644 : 0755), 0);

        ui.clear();
        ui.queueAnswer(IDYES);
        form->FileSaveClick(nullptr);
        ASSERT_EQ(boxCaptions(), std::vector<std::string>{"ZEVE Rezevazev: Cannot Save"}) << dump();
        EXPECT_TRUE(has(statusText(), "\"page.html\" was not saved.")) << statusText();
        EXPECT_TRUE(RunAsOtherUser(person, [&] {
            struct stat st;
            ASSERT_EQ(::lstat(page.c_str(), &st), 0) << "the person reaches the name";
            EXPECT_FALSE(doc()->FileReadOnly());
            EXPECT_FALSE(doc()->ShowsReadOnly());
        }));
        ASSERT_EQ(form->CloseFileTab(nullptr, form->TabControl1->GetTabIndex(), 2), 0);
        ASSERT_EQ(pipe ? ::unlink(page.c_str()) : ::rmdir(page.c_str()), 0);
    }
}

// The page's name changed on disk for something else: another user's link, that user's named
// pipe, or its folder swapped for that user's link. The box ("Reload?", or the warning when
// nothing can be read there) says what stands there now and whose it is, not only that the file
// changed or is gone.
TEST_F(ForeignLinksTest, TheChangedOnDiskBoxSaysWhatNowStandsAtThePagesName)
{
    const std::string site = fl.shared() + "/site", page = site + "/page.html";
    root.cfg->ReloadMode = prgconfigclass::ReloadAsk;
    const struct {
        const char* what;
        std::function<void()> plant;
        std::string words;
    } rows[] = {
        {"link at the name",
         [&] { linkAt(page); },
         "changed on disk: it is a symbolic link of user " + other + " to \"" + fl.personFile() +
             "\". Reload?"},
        {"pipe at the name",
         [&] { pipeAt(page); },
         "changed on disk: it is a named pipe of user " + other},
        {"folder swapped",
         [&] { swapForLink(site); },
         "changed on disk: the folder \"" + site + "\" is now a symbolic link of user " + other},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        ASSERT_TRUE(freshSite(site, page));
        open(page);
        row.plant();
        ui.clear();
        ui.queueAnswer(IDNO);
        form->CheckCurrentDocumentOnDisk(0);
        ASSERT_EQ(boxCaptions().size(), 1u) << dump();
        EXPECT_TRUE(has(lastText(), row.words)) << lastText();
        EXPECT_TRUE(fl.personFileKept());
        ASSERT_EQ(form->CloseFileTab(nullptr, form->TabControl1->GetTabIndex(), 2), 0);
        std::filesystem::remove_all(site.c_str());
    }
}

// A document of the last session whose name another user changed meanwhile: the start opens
// nothing there and asks nothing, and its one box says what stands at the name now and whose it
// is, never that the file may not exist. Opened by hand, the named pipe is told the same way.
TEST_F(ForeignLinksTest, AReopenedPageSaysWhatStandsAtItsNameNow)
{
    const std::string site = fl.shared() + "/site", page = site + "/page.html";
    const struct {
        const char* what;
        std::function<void()> plant;
        std::string words;
    } rows[] = {
        {"link at the name",
         [&] { linkAt(page); },
         "\"" + page + "\" is a symbolic link of user " + other + " to \"" + fl.personFile() +
             "\", and no file is read through another user's link."},
        {"pipe at the name",
         [&] { pipeAt(page); },
         "\"" + page + "\" is a named pipe of user " + other + ", not a regular file."},
        {"folder swapped",
         [&] { swapForLink(site); },
         "\" on the way is a symbolic link of user " + other},
    };
    ForeignLinks::put(fl.home() + "/page.html", "<p>mine</p>\n");
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        ASSERT_TRUE(freshSite(site, page));
        row.plant();
        ui.clear();
        const int tabs = form->TabControl1->Tabs()->Count();
        std::string failure;
        EXPECT_EQ(form->AddNewFileTab(nullptr, page.c_str(), 0x548, nullptr, &failure), -6);
        EXPECT_TRUE(ui.calls().empty()) << dump();
        EXPECT_EQ(form->TabControl1->Tabs()->Count(), tabs);
        EXPECT_EQ(failure.rfind("An error occurred trying to open \"" + page + "\".\n\n", 0), 0u) << failure;
        EXPECT_TRUE(has(failure, row.words)) << failure;
        EXPECT_FALSE(has(failure, "may not exist")) << failure;
        EXPECT_TRUE(fl.personFileKept());
        std::filesystem::remove_all(site.c_str());
    }
    // The same pipe opened by hand: one box, in the same words.
    ASSERT_EQ(::mkdir(site.c_str(), 0755), 0);
    ASSERT_EQ(::mkfifo(page.c_str(), 0666), 0);
    ASSERT_EQ(::lchown(page.c_str(), fl.other(), fl.other()), 0);
    ui.clear();
    EXPECT_EQ(form->AddNewFileTab(nullptr, page.c_str(), 8), -6);
    ASSERT_EQ(boxCaptions().size(), 1u) << dump();
    EXPECT_EQ(lastText(), "An error occurred trying to open \"" + page + "\".\n\n\"" + page +
                              "\" is a named pipe of user " + other + ", not a regular file.");
}
