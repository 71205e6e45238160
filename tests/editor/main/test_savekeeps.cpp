// The person's file stays the person's file: saved from the main window with Ctrl+S, converted
// with Convert Text File Format, or run through a text tool by name, by an ordinary user (the
// test, run as root, lays the files out and acts as "nobody"), a file keeps its inode where
// another name, owner or group hangs on it, and its owner, group, mode, access control list and
// attributes; a file the user may not write shows READ ONLY and is written only when the person
// says so.
#include "tool_test_util.h"

#include "editor/app/validate.h"
#include "engine_api/valueids.h"
#include "file_cases.h"
#include "foundation/pathprocessor.h"
#include "platform/visual/screenshot.h"

#include <QApplication>

#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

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
