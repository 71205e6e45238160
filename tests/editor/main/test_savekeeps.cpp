// The person's file stays the person's file: saved from the main window with Ctrl+S, converted
// with Convert Text File Format, or run through a text tool by name, by an ordinary user (the
// test, run as root, lays the files out and acts as "nobody"), a file keeps its inode where
// another name, owner or group hangs on it, and its owner, group, mode, access control list and
// attributes; a file the user may not write shows READ ONLY and is written only when the person
// says so.
#include "tool_test_util.h"

#include "editor/app/recovery.h"
#include "editor/app/validate.h"
#include "editor/main/entry_startup.h"
#include "engine_api/valueids.h"
#include "file_cases.h"
#include "file_permissions.h"
#include "foundation/pathprocessor.h"
#include "platform/visual/screenshot.h"
#include "scoped_env.h"

#include <QApplication>

#include <fcntl.h>
#include <grp.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>

namespace {

using namespace qor::platform;

using namespace filecases;

bool fileExists(const std::string& path) { return access(path.c_str(), F_OK) == 0; }

std::vector<std::string> folderNames(const std::string& folder)
{
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(folder)) names.push_back(e.path().filename());
    std::sort(names.begin(), names.end());
    return names;
}

// The process acts as "nobody" (its files and folders judged as that user's) until this goes.
class AsNobody {
public:
    AsNobody()
    {
        groups_.resize(size_t(std::max(getgroups(0, nullptr), 0)));
        if (!groups_.empty())
            groups_.resize(size_t(std::max(getgroups(int(groups_.size()), groups_.data()), 0)));
        ok_ = setgroups(0, nullptr) == 0 && setegid(NoGroup) == 0 && seteuid(Nobody) == 0;
    }
    ~AsNobody()
    {
        (void)!seteuid(0);
        (void)!setegid(0);
        (void)!setgroups(groups_.size(), groups_.data());
    }
    bool ok() const { return ok_; }

private:
    std::vector<gid_t> groups_;
    bool ok_ = false;
};

struct SaveKeeps : MainWindowTest {
    void SetUp() override
    {
        if (geteuid() != 0) GTEST_SKIP() << "root lays out files of other users and groups";
        MainWindowTest::SetUp();
        if (HasFatalFailure()) return;
        acl = haveAclTools();
        ASSERT_EQ(chmod(dir.c_str(), 0755), 0);
        records = dir + "/records";
        ASSERT_EQ(mkdir(records.c_str(), 0700), 0);
        ASSERT_EQ(chown(records.c_str(), Nobody, NoGroup), 0);
        session.SaveRecordsFolder = records;
        if (XServer* x = XServer::Get()) {
            ASSERT_TRUE(x->Focus(form->Widget()));
        }
    }

    // Lays the case's file out in a folder of its own; the file's path.
    std::string layOut(const FileCase& c)
    {
        const std::string folder = dir + "/" + std::to_string(++folders);
        EXPECT_EQ(mkdir(folder.c_str(), 0755), 0);
        EXPECT_EQ(chmod(folder.c_str(), c.folderMode), 0);
        const std::string path = folder + "/page.html";
        writeFile(path, "<p>old\n");
        EXPECT_EQ(chown(path.c_str(), c.owner, c.group), 0);
        EXPECT_EQ(chmod(path.c_str(), c.mode), 0);
        if (c.prepare) c.prepare(path);
        EXPECT_EQ(stat(path.c_str(), &before), 0);
        attributes = attributesOf(path);
        return path;
    }

    // What stayed of the file as the case says it must (bytes checked by the caller).
    void expectKept(const FileCase& c, const std::string& path, const std::string& backup = {})
    {
        expectIdentityKept(c, path, before, attributes);
        std::vector<std::string> names = folderNames(folderOfPath(path)), expected{"page.html"};
        if (!backup.empty()) {
            // The backup, when the options keep it, holds the old text.
            expected.push_back("page.html.bak");
            EXPECT_EQ(readFile(path + ".bak"), backup);
        }
        if (fileExists(path + ".other")) expected.push_back("page.html.other");
        EXPECT_EQ(names, expected);
        EXPECT_EQ(folderNames(records), std::vector<std::string>{});
    }

    // A key of the person: through the X server where there is one.
    void press(const std::string& chord, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        if (XServer* x = XServer::Get()) {
            x->Key(chord);
            x->Settle();
        } else {
            QTest::keyClick(QApplication::focusWidget(), key, modifiers);
        }
    }

    std::string statePanel() { return form->StatusBar->GetPanels()->Items(2)->GetText(); }

    bool acl = false;
    std::string records;
    int folders = 0;
    struct stat before {};
    std::map<std::string, std::string> attributes;
};

}  // namespace

TEST_F(SaveKeeps, CtrlSFromTheWindowKeepsWhatTheFileIs)
{
    for (const FileCase& c : fileCases(acl)) {
        SCOPED_TRACE(c.name);
        const std::string path = layOut(c);
        ui.clear();
        std::string state;
        {
            AsNobody nobody;
            ASSERT_TRUE(nobody.ok());
            ASSERT_EQ(form->AddNewFileTab(nullptr, path.c_str(), 0x40 | 8), 0);
            state = statePanel();
            form->ZOVedu->SetFocus();
            ASSERT_TRUE(
                QTest::qWaitFor([&] { return QApplication::focusWidget() == form->ZOVedu->Widget(); }, 5000));
            press("n", Qt::Key_N);
            ASSERT_TRUE(QTest::qWaitFor([&] { return doc()->source->GetModified(); }, 5000));
            // The question of a read-only file: Save anyway.
            ui.queueAnswer(IDYES);
            press("ctrl+s", Qt::Key_S, Qt::ControlModifier);
            ASSERT_TRUE(QTest::qWaitFor([&] { return !doc()->source->GetModified(); }, 5000)) << dump();
        }
        EXPECT_EQ(state, c.writable ? "UNCHANGED" : "READ ONLY");
        const std::vector<std::string> asked = boxCaptions();
        EXPECT_EQ(asked, c.writable ? std::vector<std::string>{}
                                    : std::vector<std::string>{"ZEVE Rezevazev: Read Only"})
            << dump();
        EXPECT_EQ(readFile(path), "n<p>old\n");
        expectKept(c, path);
        if (!c.writable) {
            SaveScreenshot(form->Widget(), "QorQEForm-readonly-saved");
        }
        ASSERT_EQ(form->CloseFileTab(nullptr, form->TabControl1->GetTabIndex(), 2), 0);
    }
}

// Another user's file this user may not write: READ ONLY, the question, and No (Cancel) leaves
// it alone; Yes fails with the reason and the file as it was.
TEST_F(SaveKeeps, AFileTheUserMayNotWriteIsAskedAboutAndLeftAlone)
{
    const FileCase c{"not writable", Daemon, DaemonGroup, 0644, 0777, nullptr, false, true, 0644};
    const std::string path = layOut(c);
    AsNobody nobody;
    ASSERT_TRUE(nobody.ok());
    ASSERT_EQ(form->AddNewFileTab(nullptr, path.c_str(), 0x40 | 8), 0);
    EXPECT_EQ(statePanel(), "READ ONLY");
    EXPECT_NE(form->GetCaption().find("[READ-ONLY]"), std::string::npos);
    doc()->source->SetTextUtf8("typed\n");
    doc()->SetModified(true);
    ui.clear();
    ui.queueAnswer(IDCANCEL);
    EXPECT_EQ(form->SaveFileTab(nullptr, -1, 0), 1);
    ASSERT_EQ(boxCaptions(), std::vector<std::string>{"ZEVE Rezevazev: Read Only"});
    EXPECT_EQ(
        ui.calls()[0].text,
        "\"" + path +
            "\" is read-only: you may not write it. Save anyway?\n\nYes: write it all the same, where the "
            "system lets you.\nNo: save the text under another name.\nCancel: do not save.");
    ui.clear();
    ui.queueAnswer(IDYES);
    EXPECT_EQ(form->SaveFileTab(nullptr, -1, 0), -6);
    ASSERT_EQ(boxCaptions(),
              (std::vector<std::string>{"ZEVE Rezevazev: Read Only", "ZEVE Rezevazev: Error"}));
    EXPECT_NE(ui.calls()[1].text.find("Permission denied"), std::string::npos) << ui.calls()[1].text;
    EXPECT_EQ(readFile(path), "<p>old\n");
    // No: saved under another name; the file stays as it was.
    ui.clear();
    ui.queueAnswer(IDNO);
    const std::string other = folderOfPath(path) + "/mine.html";
    saveNames = {other};
    EXPECT_EQ(form->SaveFileTab(nullptr, -1, 0), 0) << dump();
    EXPECT_EQ(readFile(other), "typed\n");
    EXPECT_EQ(readFile(path), "<p>old\n");
    EXPECT_EQ(statePanel(), "UNCHANGED");
}

// The engine's file job (Convert Text File Format, a text tool run on a file by name) keeps the
// file as the editor's save does.
TEST_F(SaveKeeps, ConvertAndATextToolByNameKeepWhatTheFileIs)
{
    // What a conversion makes of the text, seen on a plain file.
    const std::string plain = file("plain.html", "<p>old\n");
    toOpen = {plain};
    click("ToolsConvert");
    const std::string converted = readFile(plain);
    ASSERT_NE(converted.find("<p>old"), std::string::npos);
    root.vol->ToolFileName = plain.c_str();
    writeFile(plain, "<P>OLD\n");
    ASSERT_EQ(RunTool(qorapi::JobTypeLowerCase, ToolByName | ToolQuiet), 0);
    const std::string lowered = readFile(plain);
    ASSERT_NE(lowered.find("<p>"), std::string::npos);
    const bool backups = fileExists(plain + ".bak");
    std::filesystem::remove(plain);
    std::filesystem::remove(plain + ".bak");

    for (const bool convert : {true, false}) {
        for (const FileCase& c : fileCases(acl)) {
            SCOPED_TRACE(std::string(convert ? "convert: " : "lower case: ") + c.name);
            const std::string path = layOut(c);
            if (!convert) writeFile(path, "<P>OLD\n");
            {
                AsNobody nobody;
                ASSERT_TRUE(nobody.ok());
                if (convert) {
                    toOpen = {path};
                    click("ToolsConvert");
                } else {
                    root.vol->ToolFileName = path.c_str();
                    RunTool(qorapi::JobTypeLowerCase, ToolByName | ToolQuiet);
                }
            }
            EXPECT_EQ(readFile(path), convert ? converted : lowered);
            expectKept(c, path, backups ? (convert ? "<p>old\n" : "<P>OLD\n") : "");
        }
    }
}

namespace {

// Texts kept when a signal ends the editor, and put back at the next start. The ending runs in
// a child, which the signal ends.
struct KeptTexts : MainWindowTest {
    void SetUp() override
    {
        MainWindowTest::SetUp();
        if (HasFatalFailure()) return;
        if (XServer* x = XServer::Get()) {
            ASSERT_TRUE(x->Focus(form->Widget()));
        }
    }
    // Ctrl+S in the editor, through the X server where there is one.
    void ctrlS()
    {
        form->ZOVedu->SetFocus();
        if (XServer* x = XServer::Get()) {
            x->Key("ctrl+s");
            x->Settle();
        } else {
            QTest::keyClick(form->ZOVedu->Widget(), Qt::Key_S, Qt::ControlModifier);
        }
    }
    // Sends a child the signal as it reaches the editor: the texts are kept and the child ends
    // by the signal, or (Ends false) the child keeps running with its text still modified. What
    // it wrote to its standard error is answered.
    std::string endBySignal(int Signal = SIGTERM, bool Ends = true)
    {
        const std::string errors = dir + "/errors.txt";
        const pid_t child = ::fork();
        if (child == 0) {
            const int fd = ::open(errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            if (fd >= 0) ::dup2(fd, 2);
            KeepTextsAndEnd(Signal);
            ::_exit(doc() && doc()->source && doc()->source->GetModified() ? 0 : 1);
        }
        int status = 0;
        EXPECT_EQ(::waitpid(child, &status, 0), child);
        if (Ends)
            EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == Signal) << "status " << status;
        else
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
        std::ifstream in(errors);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    void typeInto(const std::string& path, const std::string& text)
    {
        ASSERT_EQ(form->AddNewFileTab(nullptr, path.c_str(), 0x40), 0);
        doc()->source->SetTextUtf8(text);
        doc()->source->SetModified(true);
    }
    // The tab goes as it goes when the editor ends, so that the next start opens the file anew.
    void closeTab() { ASSERT_EQ(form->CloseFileTab(nullptr, form->TabControl1->GetTabIndex(), 2), 0); }
};

}  // namespace

// A text kept when another program then writes its file: the box says so, the text goes back,
// and Ctrl+S asks "Overwrite Changes?" before it replaces the newer file (No keeps it). The same
// where the new bytes are as many and the old time was put back (as a copy that keeps times
// does), and where a second signal comes before the save.
TEST_F(KeptTexts, APutBackTextDoesNotReplaceANewerFileUnasked)
{
    ScopedEnv data("XDG_DATA_HOME", dir + "/data");
    struct Rewrite {
        const char* what;
        const char* bytes;
        bool oldTime;
    } rewrites[] = {
        {"a longer text", "<p>the other program's newer text</p>\n", false},
        {"as many bytes, the old time put back", "<p>new</p>\n", true},
    };
    for (const Rewrite& rewrite : rewrites) {
        SCOPED_TRACE(rewrite.what);
        const std::string page = file("page.html", "<p>old</p>\n");
        struct stat before;
        ASSERT_EQ(::stat(page.c_str(), &before), 0);
        typeInto(page, "<p>typed</p>\n");
        endBySignal();
        closeTab();
        ASSERT_EQ(RecoveredTexts().size(), 1u);
        // After the clock has moved on, as another program would.
        ::usleep(20000);
        writeFile(page, rewrite.bytes);
        if (rewrite.oldTime) {
            const timespec times[2] = {before.st_atim, before.st_mtim};
            ASSERT_EQ(::utimensat(AT_FDCWD, page.c_str(), times, 0), 0);
        }

        for (int round = 0; round < 2; ++round) {
            ui.clear();
            ui.queueAnswer(IDYES);
            OfferRecoveredTexts(form);
            ASSERT_EQ(boxCaptions(), std::vector<std::string>{RecoveredTextCaption});
            EXPECT_NE(ui.calls()[0].text.find("The file has been changed on disk since then."),
                      std::string::npos)
                << ui.calls()[0].text;
            ASSERT_STREQ(doc()->filename.getString(), page.c_str());
            EXPECT_EQ(doc()->source->GetTextUtf8().rfind("<p>typed</p>", 0), 0u);
            if (round == 1) break;
            // Told once more after a second signal: the text still stands for the old bytes.
            endBySignal();
            closeTab();
        }
        // Told once, in the box: coming back to the window asks nothing more.
        form->AppActivate(nullptr);
        EXPECT_EQ(boxCaptions().size(), 1u) << dump();

        ui.queueAnswer(IDNO);
        ctrlS();
        EXPECT_EQ(boxCaptions().back(), "ZEVE Rezevazev: Overwrite Changes?");
        EXPECT_EQ(readFile(page), rewrite.bytes);
        EXPECT_TRUE(doc()->source->GetModified());
        ui.queueAnswer(IDYES);
        ctrlS();
        EXPECT_EQ(readFile(page).rfind("<p>typed</p>", 0), 0u);
        EXPECT_FALSE(doc()->source->GetModified());
        closeTab();
    }

    // A file nobody changed: no sentence, no question at the save.
    const std::string same = file("same.html", "<p>same</p>\n");
    typeInto(same, "<p>mine</p>\n");
    endBySignal();
    closeTab();
    ui.clear();
    ui.queueAnswer(IDYES);
    OfferRecoveredTexts(form);
    ASSERT_EQ(boxCaptions(), std::vector<std::string>{RecoveredTextCaption});
    EXPECT_EQ(ui.calls()[0].text.find("changed on disk"), std::string::npos);
    form->FileSaveClick(nullptr);
    EXPECT_EQ(boxCaptions().size(), 1u) << dump();
    EXPECT_EQ(readFile(same).rfind("<p>mine</p>", 0), 0u);
}

// Two kept texts put back into a pad that holds a note while the results pane is hidden: once
// the pad is shown, it starts at its first line, the note and both texts in sight (its first
// line had been left where the hidden view had followed the caret, with no bar to scroll back).
TEST_F(KeptTexts, APadWithTextsPutBackWhileHiddenShowsFromItsStart)
{
    ScopedEnv data("XDG_DATA_HOME", dir + "/data");
    form->ShowResultsPane(false);
    QApplication::processEvents();
    TMySource* pad = root.vol->ScratchPad1Source;
    pad->SetTextUtf8("PAD-B2\n");
    pad->SetModified(false);
    for (const char* text : {"PAD-A2\n", "PAD-C2\n"}) {
        TRecoveredText what;
        what.Title = "scratch1";
        what.ScratchPad = 1;
        WriteRecoveredText(what, text);
        // Offered oldest first: the records' times tell them apart.
        ::usleep(20000);
    }
    ui.clear();
    ui.queueAnswer(IDYES);
    ui.queueAnswer(IDYES);
    OfferRecoveredTexts(form);
    ASSERT_EQ(boxCaptions().size(), 2u);
    EXPECT_EQ(pad->GetTextUtf8().find("PAD-B2"), 0u) << pad->GetTextUtf8();

    form->ShowResultsPane(true);
    form->ResultsPageControl->SetActivePage(form->ScratchTabSheet);
    QApplication::processEvents();
    TZOVedu* view = form->ScratchPad1Memo;
    SaveScreenshot(form, "TQorQEForm_pad_with_two_kept_texts");
    EXPECT_GE(view->VisibleLineCount(), 6) << "the pad shows all five lines";
    EXPECT_EQ(view->GetWinLine(), 0) << "the first line is in sight";
}

// A kept text whose record was damaged is still offered, with where it lies and where its
// record lies: Yes opens it in an untitled tab, marked changed. A folder of kept texts that
// cannot be read is named in a box of its own.
TEST_F(KeptTexts, ATextWhoseRecordIsDamagedIsOfferedAndAnUnreadableFolderNamed)
{
    ScopedEnv data("XDG_DATA_HOME", dir + "/data");
    const std::string page = file("damaged.html", "<p>old</p>\n");
    typeInto(page, "<p>typed</p>\n");
    endBySignal();
    closeTab();
    const std::vector<TRecoveredText> kept = RecoveredTexts();
    ASSERT_EQ(kept.size(), 1u);
    // Cut short.
    writeFile(kept[0].Record, "qor recovered text 1\ndocument " + page + "\n");

    ui.clear();
    ui.queueAnswer(IDYES);
    OfferRecoveredTexts(form);
    ASSERT_EQ(boxCaptions(), std::vector<std::string>{RecoveredTextCaption});
    const std::string& said = ui.calls()[0].text;
    EXPECT_NE(said.find(kept[0].TextFile), std::string::npos) << said;
    EXPECT_NE(said.find(kept[0].Record), std::string::npos) << said;
    EXPECT_NE(said.find("Yes: open it in a new untitled tab"), std::string::npos) << said;
    EXPECT_FALSE(doc()->hasfile);
    EXPECT_EQ(doc()->source->GetTextUtf8().rfind("<p>typed</p>", 0), 0u);
    EXPECT_TRUE(doc()->source->GetModified());
    EXPECT_EQ(readFile(page), "<p>old</p>\n");
    closeTab();

    const std::string folder = dir + "/data/qor/recovered";
    ASSERT_EQ(::chmod(folder.c_str(), 0), 0);
    ui.clear();
    {
        WithoutPassingFilePermissions asEveryone;
        OfferRecoveredTexts(form);
    }
    ::chmod(folder.c_str(), 0700);
    ASSERT_EQ(boxCaptions(), std::vector<std::string>{RecoveredTextCaption});
    EXPECT_NE(ui.calls()[0].text.find(folder + ": " + std::strerror(EACCES)), std::string::npos)
        << ui.calls()[0].text;
}

// The person swaps the page's folder for a link of their own to another folder holding a copy
// of the page (same bytes, same time) and then the editor is told to end: the next start says
// the page no longer lies in the folder it was read from, and putting the text back leaves the
// other folder's copy alone.
TEST_F(KeptTexts, ATextKeptAfterItsFolderWasSwappedSaysSoAndLeavesTheOtherCopy)
{
    ScopedEnv data("XDG_DATA_HOME", dir + "/data");
    ASSERT_EQ(::mkdir((dir + "/site").c_str(), 0700), 0);
    ASSERT_EQ(::mkdir((dir + "/site2").c_str(), 0700), 0);
    const std::string page = file("site/index.html", "<p>one</p>\n");
    const std::string copy = file("site2/index.html", "<p>one</p>\n");
    struct stat st;
    ASSERT_EQ(::stat(page.c_str(), &st), 0);
    const timespec times[2] = {st.st_atim, st.st_mtim};
    ASSERT_EQ(::utimensat(AT_FDCWD, copy.c_str(), times, 0), 0);
    typeInto(page, "<p>typed</p>\n");
    ASSERT_EQ(::rename((dir + "/site").c_str(), (dir + "/site.old").c_str()), 0);
    ASSERT_EQ(::symlink("site2", (dir + "/site").c_str()), 0);
    endBySignal();
    closeTab();

    ui.clear();
    ui.queueAnswer(IDYES);
    OfferRecoveredTexts(form);
    ASSERT_EQ(boxCaptions(), std::vector<std::string>{RecoveredTextCaption});
    EXPECT_NE(ui.calls()[0].text.find("is no longer in the folder it was in when the text was kept"),
              std::string::npos)
        << ui.calls()[0].text;
    EXPECT_EQ(doc()->source->GetTextUtf8().rfind("<p>typed</p>", 0), 0u);

    // Told to end again before the text is saved: the next start says the same, and a save
    // answered No leaves the copy alone.
    endBySignal();
    closeTab();
    ui.clear();
    ui.queueAnswer(IDYES);
    OfferRecoveredTexts(form);
    ASSERT_FALSE(ui.calls().empty());
    EXPECT_NE(ui.calls().back().text.find("is no longer in the folder it was in when the text was kept"),
              std::string::npos)
        << dump();
    ui.queueAnswer(IDNO);
    ui.queueAnswer(IDNO);
    form->FileSaveClick(nullptr);
    EXPECT_EQ(readFile(copy), "<p>one</p>\n") << dump();
    EXPECT_EQ(readFile(dir + "/site.old/index.html"), "<p>one</p>\n");
}

// A text kept for a file that was removed since comes back under the file's name, marked
// changed, and Ctrl+S writes it where it was.
TEST_F(KeptTexts, ATextWhoseFileWasRemovedComesBackUnderItsName)
{
    ScopedEnv data("XDG_DATA_HOME", dir + "/data");
    const std::string page = file("gone.html", "<p>old</p>\n");
    typeInto(page, "<p>typed</p>\n");
    endBySignal();
    closeTab();
    ASSERT_EQ(::unlink(page.c_str()), 0);

    ui.clear();
    ui.queueAnswer(IDYES);
    OfferRecoveredTexts(form);
    ASSERT_EQ(boxCaptions(), std::vector<std::string>{RecoveredTextCaption});
    EXPECT_NE(ui.calls()[0].text.find("The file is no longer on disk."), std::string::npos)
        << ui.calls()[0].text;
    ASSERT_STREQ(doc()->filename.getString(), page.c_str());
    EXPECT_TRUE(doc()->source->GetModified());
    EXPECT_EQ(doc()->kind, KindHTML);
    EXPECT_EQ(form->TabControl1->Tabs()->Get(form->TabControl1->GetTabIndex()), "gone.html**");
    EXPECT_NE(form->GetCaption().find("gone.html"), std::string::npos) << form->GetCaption();
    form->AppActivate(nullptr);
    ctrlS();
    EXPECT_EQ(boxCaptions().size(), 1u) << dump();
    EXPECT_EQ(readFile(page).rfind("<p>typed</p>", 0), 0u);
    EXPECT_FALSE(doc()->source->GetModified());
    EXPECT_TRUE(RecoveredTexts().empty());
}

// With no place that takes a text, an interrupt or a closed terminal leaves the editor running
// with the text and says why for every place; SIGTERM ends it all the same.
TEST_F(KeptTexts, WithNowhereToKeepATextOnlySIGTERMEndsTheEditor)
{
    const std::string notAFolder = file("not-a-folder", "");
    ScopedEnv data("XDG_DATA_HOME", notAFolder);
    ScopedEnv tmp("TMPDIR", notAFolder);
    ScopedEnv runtime("XDG_RUNTIME_DIR", notAFolder);
    const std::string page = file("page.html", "<p>old</p>\n");
    typeInto(page, "<p>typed</p>\n");
    for (const int signal : {SIGINT, SIGHUP, SIGTERM}) {
        SCOPED_TRACE(signal);
        const std::string said = endBySignal(signal, signal == SIGTERM);
        EXPECT_NE(said.find("could not be kept:\n  " + page + ": "), std::string::npos) << said;
        for (const std::string& place : {"data folder in " + notAFolder + ": Not a directory",
                                         notAFolder + "/qor-recovered-", "runtime folder " + notAFolder})
            EXPECT_NE(said.find(place), std::string::npos) << place << "\n" << said;
        EXPECT_EQ(said.find("keeps running") != std::string::npos, signal != SIGTERM) << said;
    }
}

// The data folder on a full disk: the text goes to a folder of the user's own in the temporary
// folder, and the next start names it and puts it back. With no place that takes a file, the
// editor ends saying why for each.
TEST_F(KeptTexts, AFullDataFolderSendsTheTextElsewhereAndTheNextStartFindsIt)
{
    if (geteuid() != 0) GTEST_SKIP() << "mounting a small full file system needs root";
    const std::string full = dir + "/full";
    ASSERT_EQ(mkdir(full.c_str(), 0700), 0);
    if (mount("tmpfs", full.c_str(), "tmpfs", 0, "size=64k,mode=0700") != 0)
        GTEST_SKIP() << "cannot mount a tmpfs here: " << std::strerror(errno);
    struct Unmount {
        std::string path;
        ~Unmount() { umount2(path.c_str(), MNT_DETACH); }
    } unmount{full};
    ASSERT_EQ(mkdir((full + "/qor").c_str(), 0700), 0);
    ASSERT_EQ(mkdir((full + "/qor/recovered").c_str(), 0700), 0);
    ASSERT_EQ(mkdir((full + "/tmp").c_str(), 0700), 0);
    ASSERT_EQ(mkdir((full + "/runtime").c_str(), 0700), 0);
    {
        // Filled to the last byte.
        std::ofstream filler(full + "/filler", std::ios::binary);
        const std::string block(4096, 'x');
        for (int i = 0; i < 64 && filler; ++i) filler << block << std::flush;
    }
    ScopedEnv data("XDG_DATA_HOME", full);
    const std::string temp = dir + "/tmp";
    ASSERT_EQ(mkdir(temp.c_str(), 0700), 0);
    ScopedEnv tmp("TMPDIR", temp);

    const std::string page = file("page.html", "<p>old</p>\n");
    typeInto(page, "<p>typed on a full disk</p>\n");
    const std::string said = endBySignal();
    closeTab();
    const std::string kept = temp + "/qor-recovered-0";
    EXPECT_NE(said.find("unsaved texts kept:\n  " + page + ": " + kept + "/"), std::string::npos) << said;
    EXPECT_EQ(folderNames(full + "/qor/recovered"), std::vector<std::string>{});

    ui.clear();
    ui.queueAnswer(IDYES);
    OfferRecoveredTexts(form);
    ASSERT_EQ(boxCaptions(), std::vector<std::string>{RecoveredTextCaption});
    EXPECT_NE(ui.calls()[0].text.find("That text was kept in\n\n" + kept + "/"), std::string::npos)
        << ui.calls()[0].text;
    EXPECT_EQ(doc()->source->GetTextUtf8().rfind("<p>typed on a full disk</p>", 0), 0u);
    // Kept until the text is saved.
    EXPECT_EQ(RecoveredTexts().size(), 1u);
    form->FileSaveClick(nullptr);
    EXPECT_TRUE(RecoveredTexts().empty());
    EXPECT_EQ(folderNames(kept), std::vector<std::string>{});

    // Nowhere to write: the editor still ends by the signal, and says why for every place.
    ScopedEnv fullTmp("TMPDIR", full + "/tmp");
    ScopedEnv fullRuntime("XDG_RUNTIME_DIR", full + "/runtime");
    typeInto(page, "<p>nowhere</p>\n");
    const std::string failed = endBySignal();
    EXPECT_NE(failed.find("could not be kept:\n  " + page + ": "), std::string::npos) << failed;
    EXPECT_NE(failed.find(full + "/qor/recovered"), std::string::npos) << failed;
    EXPECT_NE(failed.find("No space left on device"), std::string::npos) << failed;
}
