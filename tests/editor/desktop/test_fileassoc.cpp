// The file associations on a real desktop layout with a stand-in browser as the default: the
// entry checked by desktop-file-validate and run by the desktop's openers, the browser still
// the default for xdg-mime and gio with the editor among the choices, the MIME package found by
// xdg-mime, removal leaving nothing of ours and every byte of the person's list as it was, and
// the refusals.
#include "desktop_test_util.h"

#include "editor/app/fileassoc.h"
#include "editor/app/instance.h"
#include "editor/app/startup.h"
#include "editor/app/storehelpers.h"
#include "editor/main/desktopcmds.h"
#include "foundation/stringarraystore.h"
#include "platform/mimeapps.h"
#include "realpeers.h"
#include "tests/foreign_links.h"
#include "tests/scoped_env.h"
#include "tests/special_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <memory>

#include <gtest/gtest.h>

using namespace qor::platform;

namespace {

bool present(const std::string& path)
{
    struct stat st;
    return ::lstat(path.c_str(), &st) == 0;
}

const char BrowserId[] = "standin-browser.desktop";

// A private desktop: the person's settings folder, no system settings, and a system data folder
// (before the machine's own) whose stand-in browser opens HTML, CSS and PHP by default.
class FileAssociations : public DesktopTest {
protected:
    void SetUp() override
    {
        DesktopTest::SetUp();
        config = folder + "/config";
        system = folder + "/sys";
        env.push_back(std::make_unique<ScopedEnv>("XDG_CONFIG_HOME", config));
        env.push_back(std::make_unique<ScopedEnv>("XDG_CONFIG_DIRS", folder + "/etc"));
        env.push_back(std::make_unique<ScopedEnv>("XDG_DATA_DIRS", system + ":/usr/local/share:/usr/share"));
        env.push_back(std::make_unique<ScopedEnv>("XDG_CURRENT_DESKTOP", ""));
        for (const std::string& f : {system, system + "/applications"}) ::mkdir(f.c_str(), 0755);
        writeFile(system + "/applications/" + BrowserId,
                  "[Desktop Entry]\nType=Application\nName=Browser\nExec=/bin/true %U\n"
                  "MimeType=text/html;text/css;application/x-php;\n");
        writeFile(system + "/applications/mimeinfo.cache", std::string("[MIME Cache]\napplication/x-php=") +
                                                               BrowserId + ";\ntext/css=" + BrowserId +
                                                               ";\ntext/html=" + BrowserId + ";\n");
    }
    void TearDown() override
    {
        env.clear();
        DesktopTest::TearDown();
    }
    std::string entry() const { return dataHome + "/" + AssociationDesktopFile; }
    std::string package() const { return dataHome + "/" + AssociationMimePackage; }
    std::string icon() const { return dataHome + "/" + AssociationIconFile; }
    std::string list() const { return config + "/mimeapps.list"; }
    std::string mimeOf(const std::string& file)
    {
        std::string out;
        runCommand("xdg-mime query filetype '" + file + "'", &out);
        return out.substr(0, out.find('\n'));
    }
    std::string defaultOf(const std::string& type)
    {
        std::string out;
        runCommand("xdg-mime query default " + type, &out);
        return out.substr(0, out.find('\n'));
    }
    std::string config;
    std::string system;
    std::vector<std::unique_ptr<ScopedEnv>> env;
};

TEST_F(FileAssociations, AddValidateFindAndRemove)
{
    // The desktop lists an application only when its program is there.
    ASSERT_EQ(runCommand("mkdir -p '" + folder + "/opt/qor' && cp /bin/true '" + folder + "/opt/qor/qor'"),
              0);
    ui.queueAnswer(IDYES);
    ASSERT_EQ(AddFileAssociations(0, 0, true), 1);
    ASSERT_EQ(boxes().size(), 2u);
    EXPECT_EQ(boxes()[1].caption, "ZEVE Rezevazev: Success");

    const std::string text = readText(entry());
    EXPECT_NE(text.find("Exec=" + folder + "/opt/qor/qor %F\n"), std::string::npos) << text;
    // The entry names no types: they are the person's added associations, after the default.
    EXPECT_EQ(text.find("MimeType="), std::string::npos) << text;
    const std::string added = readText(list());
    EXPECT_EQ(added.rfind("[Added Associations]\n", 0), 0u) << added;
    for (const char* type : {"text/css", "application/x-php", "text/x-cfml", "text/x-shtml"})
        EXPECT_NE(added.find(std::string("\n") + type + "="), std::string::npos) << type << "\n" << added;
    EXPECT_NE(added.find(std::string("\ntext/html=") + BrowserId + ";velmora-qorlite.desktop;\n"),
              std::string::npos)
        << added;
    EXPECT_NE(readText(icon()).find("<svg"), std::string::npos);

    if (!MissingProgram("/usr/bin/desktop-file-validate").empty())
        GTEST_SKIP() << "desktop-file-utils missing";
    std::string out;
    EXPECT_EQ(runCommand("desktop-file-validate '" + entry() + "'", &out), 0) << out;
    EXPECT_EQ(out, "");

    if (!MissingProgram("/usr/bin/xdg-mime").empty() ||
        !MissingProgram("/usr/bin/update-mime-database").empty())
        GTEST_SKIP() << "xdg-utils or shared-mime-info missing";
    for (const char* type : {"text/html", "text/css", "application/x-php"})
        EXPECT_EQ(defaultOf(type), BrowserId) << type;
    if (MissingProgram("/usr/bin/gio").empty()) {
        runCommand("gio mime text/html", &out);
        EXPECT_NE(out.find(std::string("Default application for “text/html”: ") + BrowserId),
                  std::string::npos)
            << out;
        EXPECT_NE(out.find("Recommended applications:\n\t" + std::string(BrowserId) +
                           "\n\tvelmora-qorlite.desktop"),
                  std::string::npos)
            << out;
    }
    const std::string page = folder + "/page.shtml";
    writeFile(page, "<html></html>\n");
    EXPECT_EQ(mimeOf(page), "text/x-shtml");

    ASSERT_EQ(RemoveFileAssociations(0, true), 1);
    EXPECT_EQ(boxes().back().text,
              "The Qor ZEVE Rezevazev Lite file associations were successfully removed from the desktop.");
    EXPECT_FALSE(present(entry()));
    EXPECT_FALSE(present(package()));
    EXPECT_FALSE(present(icon()));
    EXPECT_FALSE(present(list())) << "the list adding made holds nothing else: " << readText(list());
    EXPECT_NE(mimeOf(page), "text/x-shtml");
    // The databases the tools rebuilt mention the editor no more.
    std::string left;
    runCommand("grep -rlE 'velmora|x-shtml|x-cfml' '" + dataHome + "' '" + config + "'", &left);
    EXPECT_EQ(left, "");
    EXPECT_EQ(defaultOf("text/html"), BrowserId);
    // Removing again finds nothing to remove and still succeeds.
    EXPECT_EQ(RemoveFileAssociations(0, false), 1);
}

// The person's own list, a link into their dotfiles with a mode of its own: the editor comes
// after what each type's line holds; a default only implied by the system's cache is put in
// front of it and recorded; a chosen default is left alone. Removing brings back every byte,
// and an applications cache an earlier version made to name the editor is made again.
TEST_F(FileAssociations, AnExistingListGetsTheEditorLastAndBackByteForByte)
{
    writeFile(system + "/applications/viewer.desktop", "[Desktop Entry]\nType=Application\nName=V\nExec=v\n");
    const std::string dotfiles = folder + "/dotfiles";
    ASSERT_EQ(::mkdir(dotfiles.c_str(), 0700), 0);
    ASSERT_EQ(::mkdir(config.c_str(), 0700), 0);
    const std::string original =
        "# kept by hand\r\n[Default Applications]\ntext/css=viewer.desktop;\n\n[Added Associations]\n"
        "application/x-php=viewer.desktop;\n\n[Removed Associations]\ntext/plain=viewer.desktop;";
    writeFile(dotfiles + "/mimeapps.list", original);
    ASSERT_EQ(::chmod((dotfiles + "/mimeapps.list").c_str(), 0600), 0);
    ASSERT_EQ(::symlink((dotfiles + "/mimeapps.list").c_str(), list().c_str()), 0);
    ::mkdir(dataHome.c_str(), 0755);
    ::mkdir((dataHome + "/applications").c_str(), 0755);
    writeFile(dataHome + "/applications/mimeinfo.cache",
              "[MIME Cache]\ntext/html=velmora-qorlite.desktop;\n");

    ui.queueAnswer(IDYES);
    ASSERT_EQ(AddFileAssociations(0, 0, false), 1);
    struct stat st;
    ASSERT_EQ(::lstat(list().c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    ASSERT_EQ(::stat(list().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    const std::string added = readText(list());
    EXPECT_EQ(added.rfind("# kept by hand\r\n[Default Applications]\ntext/css=viewer.desktop;\n\n", 0), 0u)
        << added;
    EXPECT_NE(added.find("\napplication/x-php=viewer.desktop;velmora-qorlite.desktop;\n"), std::string::npos);
    EXPECT_NE(added.find(std::string("\ntext/html=") + BrowserId + ";velmora-qorlite.desktop;\n"),
              std::string::npos);
    EXPECT_NE(added.find("\ntext/css=velmora-qorlite.desktop;\n"), std::string::npos) << added;
    EXPECT_NE(added.find("\n[Removed Associations]\ntext/plain=viewer.desktop;"), std::string::npos);
    const auto folders = qor::platform::MimeAppsFolders::fromEnvironment();
    EXPECT_EQ(qor::platform::DefaultApplicationFor(folders, "text/html").id, BrowserId);
    EXPECT_EQ(qor::platform::DefaultApplicationFor(folders, "text/css").id, "viewer.desktop");
    EXPECT_EQ(qor::platform::DefaultApplicationFor(folders, "application/x-php").id, "viewer.desktop");
    const std::vector<KeptDefault> kept = KeptDefaultsOf(readText(entry()));
    ASSERT_EQ(kept.size(), 1u) << readText(entry());
    EXPECT_EQ(kept[0].type + " " + kept[0].id, std::string("text/html ") + BrowserId);
    if (MissingProgram("/usr/bin/update-desktop-database").empty()) {
        EXPECT_EQ(readText(dataHome + "/applications/mimeinfo.cache").find("velmora"), std::string::npos);
    }

    // Adding again changes nothing more.
    ui.queueAnswer(IDYES);
    ASSERT_EQ(AddFileAssociations(0, 0, false), 1);
    EXPECT_EQ(readText(list()), added);
    EXPECT_EQ(KeptDefaultsOf(readText(entry())).size(), 1u);

    ASSERT_EQ(RemoveFileAssociations(0, false), 1);
    EXPECT_EQ(readText(list()), original);
    ASSERT_EQ(::lstat(list().c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
}

// A list kept with CRLF line ends, as a plain file and as a link: every line the editor writes
// ends in CRLF too (the line of a type it appended itself to as well), and removing gives back
// every byte.
TEST_F(FileAssociations, ACrlfListKeepsCrlfAndComesBackByteForByte)
{
    ASSERT_EQ(::mkdir(config.c_str(), 0700), 0);
    const std::string dotfiles = folder + "/dotfiles";
    ASSERT_EQ(::mkdir(dotfiles.c_str(), 0700), 0);
    const std::string original =
        "[Default Applications]\r\ntext/plain=viewer.desktop;\r\n\r\n[Added Associations]\r\n"
        "text/css=vim.desktop;\r\n";
    for (const bool link : {false, true}) {
        SCOPED_TRACE(link ? "a link" : "a plain file");
        std::remove(list().c_str());
        if (link) {
            writeFile(dotfiles + "/mimeapps.list", original);
            ASSERT_EQ(::symlink((dotfiles + "/mimeapps.list").c_str(), list().c_str()), 0);
        } else {
            writeFile(list(), original);
        }
        ui.queueAnswer(IDYES);
        ASSERT_EQ(AddFileAssociations(0, 0, false), 1);
        const std::string added = readText(list());
        EXPECT_NE(added.find("vim.desktop;velmora-qorlite.desktop;\r\n"), std::string::npos) << added;
        EXPECT_NE(added.find("\r\ntext/html="), std::string::npos) << added;
        for (size_t at = added.find('\n'); at != std::string::npos; at = added.find('\n', at + 1))
            EXPECT_TRUE(at > 0 && added[at - 1] == '\r') << "a bare LF at byte " << at << " of\n" << added;
        ASSERT_EQ(RemoveFileAssociations(0, false), 1);
        EXPECT_EQ(readText(list()), original);
        struct stat st;
        ASSERT_EQ(::lstat(list().c_str(), &st), 0);
        EXPECT_EQ(S_ISLNK(st.st_mode), link);
    }
}

// The entry runs the program when a person makes it the default: through xdg-open (Debian's
// generic path, which takes the program as the line's first word) and gio open, from a program
// path without blanks and, quoted, with them.
TEST_F(FileAssociations, TheDesktopsOpenersRunTheEntry)
{
    for (const char* program : {"/usr/bin/xdg-open", "/usr/bin/gio", "/usr/bin/update-mime-database"})
        if (!MissingProgram(program).empty()) GTEST_SKIP() << MissingProgram(program);
    const std::string page = folder + "/page.html";
    writeFile(page, "<html></html>\n");
    ASSERT_EQ(::mkdir(config.c_str(), 0700), 0);
    for (const char* install : {"/opt/qor", "/opt/my editor"}) {
        SCOPED_TRACE(install);
        const std::string dir = folder + install;
        ASSERT_EQ(runCommand("mkdir -p '" + dir + "'"), 0);
        const std::string opened = folder + "/opened";
        writeFile(dir + "/qor", "#!/bin/sh\necho \"$@\" >> '" + opened + "'\n");
        ASSERT_EQ(::chmod((dir + "/qor").c_str(), 0755), 0);
        put(HKEY_CURRENT_USER, ProductKey, "InstallDirV35", dir);
        ui.queueAnswer(IDYES);
        ASSERT_EQ(AddFileAssociations(0, 0, false), 1);
        // The person's own choice; adding never makes it.
        writeFile(list(), "[Default Applications]\ntext/html=velmora-qorlite.desktop;\n" + readText(list()));

        const bool blanks = std::string(install).find(' ') != std::string::npos;
        // Debian's xdg-open 1.1.3 takes the Exec line's first word as it stands and so cannot
        // run a quoted program path; a path without blanks needs no quotes.
        std::vector<std::string> openers = {"gio open"};
        if (!blanks) openers.push_back("env DISPLAY=:0 xdg-open");
        for (const std::string& opener : openers) {
            SCOPED_TRACE(opener);
            std::remove(opened.c_str());
            std::string out;
            EXPECT_EQ(runCommand(opener + " '" + page + "'", &out), 0) << out;
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
            while (readText(opened).empty() && std::chrono::steady_clock::now() < deadline) ::usleep(20000);
            EXPECT_NE(readText(opened).find(page), std::string::npos) << out;
        }
        ASSERT_EQ(RemoveFileAssociations(0, false), 1);
    }
}

TEST_F(FileAssociations, DecliningWritesNothing)
{
    ui.queueAnswer(IDNO);
    EXPECT_EQ(AddFileAssociations(0, 0, true), 1);
    ASSERT_EQ(boxes().size(), 1u);
    EXPECT_EQ(boxes()[0].caption, "ZEVE Rezevazev: Add Associations To The Desktop?");
    EXPECT_EQ(boxes()[0].text.find("Options->File Associations"), std::string::npos);
    EXPECT_FALSE(present(dataHome + "/applications"));
    EXPECT_FALSE(present(dataHome + "/mime"));
    EXPECT_FALSE(present(list()));
}

TEST_F(FileAssociations, AnotherProgramsEntryIsNeitherReplacedNorRemoved)
{
    const std::string theirs = "[Desktop Entry]\nType=Application\nName=Other\nExec=other %F\n";
    ASSERT_EQ(::mkdir((dataHome).c_str(), 0755), 0);
    ASSERT_EQ(::mkdir((dataHome + "/applications").c_str(), 0755), 0);
    writeFile(entry(), theirs);
    ui.queueAnswer(IDYES);
    EXPECT_EQ(AddFileAssociations(5, 0, false), 0);
    // With an owner window the failure says so even unasked, and names the entry.
    ASSERT_EQ(boxes().size(), 2u);
    EXPECT_EQ(boxes()[1].caption, "ZEVE Rezevazev: Error");
    EXPECT_NE(boxes()[1].text.find("belongs to another program"), std::string::npos);
    EXPECT_EQ(readText(entry()), theirs);
    EXPECT_EQ(RemoveFileAssociations(0, false), 1);
    EXPECT_EQ(readText(entry()), theirs);
}

// A named pipe or a sparse gigabyte where our entry, package or icon should be is no file of
// ours: removing (what "qor -x" runs) neither waits for a writer nor reads the gigabyte, and
// leaves them; adding does not replace them.
TEST_F(FileAssociations, SpecialFilesInOurPlacesAreNeitherReadNorRemoved)
{
    ::mkdir(dataHome.c_str(), 0755);
    for (const std::string& path : {entry(), package(), icon()})
        for (size_t at = dataHome.size(); (at = path.find('/', at + 1)) != std::string::npos;)
            ::mkdir(path.substr(0, at).c_str(), 0755);
    // Both our marks: read whole, either file would be taken for ours.
    const std::string marked =
        "[Desktop Entry]\nX-Velmora-Qor-Associations=true\n"
        "<!-- Written by Qor ZEVE Rezevazev Lite -->\n";
    for (const bool pipeFirst : {true, false}) {
        SCOPED_TRACE(pipeFirst ? "the entry a pipe" : "the entry a sparse file");
        const std::string pipePath = pipeFirst ? entry() : package();
        const std::string sparsePath = pipeFirst ? package() : entry();
        IdlePipe pipe(pipePath);
        ASSERT_TRUE(pipe.made());
        ASSERT_TRUE(makeSparseFile(sparsePath, marked));
        IdlePipe iconPipe(icon());
        ASSERT_TRUE(iconPipe.made());
        EXPECT_EQ(RemoveFileAssociations(0, false), 1);
        EXPECT_TRUE(present(pipePath));
        EXPECT_TRUE(present(sparsePath));
        EXPECT_TRUE(present(icon()));
        ui.queueAnswer(IDYES);
        EXPECT_EQ(AddFileAssociations(0, 0, false), 0);
        struct stat st;
        ASSERT_EQ(::stat(sparsePath.c_str(), &st), 0);
        EXPECT_EQ(st.st_size, int64_t(1) << 30);
        EXPECT_FALSE(pipe.waitedOn());
        EXPECT_FALSE(iconPipe.waitedOn());
        ::unlink(sparsePath.c_str());
    }
}

TEST_F(FileAssociations, UnwritableFolderFailsAndSaysWhy)
{
    // A file where the folder should be: no user, not even root, can write into it.
    ASSERT_EQ(::mkdir(dataHome.c_str(), 0755), 0);
    writeFile(dataHome + "/applications", "");
    ui.queueAnswer(IDYES);
    EXPECT_EQ(AddFileAssociations(7, 0, false), 0);
    ASSERT_EQ(boxes().size(), 2u);
    EXPECT_EQ(boxes()[1].owner, 7u);
    EXPECT_NE(boxes()[1].text.find("could not be added successfully to the desktop"), std::string::npos);
    EXPECT_NE(boxes()[1].text.find(dataHome + "/applications"), std::string::npos) << boxes()[1].text;
}

// A read-only applications folder: adding fails and names the folder, removing fails without a
// box and leaves the entry, and once the folder is writable again removing takes it out.
TEST_F(FileAssociations, ReadOnlyApplicationsFolderFailsBothWays)
{
    ui.queueAnswer(IDYES);
    ASSERT_EQ(AddFileAssociations(0, 0, false), 1);
    const std::string apps = dataHome + "/applications";
    // Permission bits do not hold back the superuser; the immutable flag does, where the file
    // system has it.
    const bool super = ::geteuid() == 0;
    auto setReadOnly = [&](bool on) {
        if (super) return runCommand(std::string("chattr ") + (on ? "+i" : "-i") + " '" + apps + "'") == 0;
        return ::chmod(apps.c_str(), on ? 0555 : 0755) == 0;
    };
    struct Writable {
        std::function<bool(bool)> set;
        ~Writable() { set(false); }
    } writable{setReadOnly};
    const std::string probe = apps + "/probe";
    const bool readOnly = setReadOnly(true) && ::close(::open(probe.c_str(), O_CREAT | O_WRONLY, 0644)) != 0;
    if (!readOnly) {
        ::unlink(probe.c_str());
        GTEST_SKIP() << "the applications folder cannot be made read-only here";
    }

    ui.clear();
    ::unlink(entry().c_str());  // fails: the entry stays
    ui.queueAnswer(IDYES);
    EXPECT_EQ(AddFileAssociations(0, 0, true), 0);
    ASSERT_EQ(boxes().size(), 2u);
    EXPECT_EQ(boxes()[1].caption, "ZEVE Rezevazev: Error");
    EXPECT_NE(boxes()[1].text.find(apps), std::string::npos) << boxes()[1].text;

    ui.clear();
    EXPECT_EQ(RemoveFileAssociations(0, true), 0);
    EXPECT_TRUE(boxes().empty()) << "no box when removing fails";
    EXPECT_TRUE(present(entry()));

    ASSERT_TRUE(setReadOnly(false));
    EXPECT_EQ(RemoveFileAssociations(0, false), 1);
    EXPECT_FALSE(present(entry()));
    EXPECT_FALSE(present(package()));
}

// A data folder in a shared place where another user put links: in place of a folder of ours,
// or at the entry's own name, each aiming into the person's home. Adding writes nothing where a
// link leads and says whose link stopped it; removing leaves the links and the home alone.
TEST_F(FileAssociations, AnotherUsersLinksInTheDataFolderLeadNowhere)
{
    ForeignLinks fl;
    SKIP_WITHOUT_FOREIGN_LINKS(fl);
    bool ownPackage = false;
    for (const std::string& type : AssociationMimeTypes()) ownPackage = ownPackage || type.rfind("text/x-", 0) == 0;
    struct Row {
        const char* what;
        const char* link;  // under the data folder
        const char* folder;  // a folder of the data folder's made first
        bool fails;
    };
    const Row rows[] = {
        {"the applications folder", "applications", "", true},
        {"the icons folder", "icons", "", true},
        {"the MIME folder", "mime", "", ownPackage},
        {"the entry itself", "applications/velmora-qorlite.desktop", "applications", true},
    };
    int n = 0;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        const std::string data = "data" + std::to_string(++n);
        ASSERT_EQ(::mkdir((fl.shared() + "/" + data).c_str(), 0755), 0);
        if (*row.folder) {
            ASSERT_EQ(::mkdir((fl.shared() + "/" + data + "/" + row.folder).c_str(), 0755), 0);
        }
        const std::string aim = std::string(row.link).find('/') == std::string::npos ? fl.home() : fl.personFile();
        const std::string link = fl.plant(data + "/" + row.link, aim);
        ASSERT_FALSE(link.empty());
        ScopedEnv shared("XDG_DATA_HOME", fl.shared() + "/" + data);
        ui.clear();
        ui.queueAnswer(IDYES);
        EXPECT_EQ(AddFileAssociations(0, 0, true), row.fails ? 0 : 1);
        if (row.fails) {
            ASSERT_FALSE(boxes().empty());
            EXPECT_NE(boxes().back().text.find("symbolic link of user nobody"), std::string::npos)
                << boxes().back().text;
        }
        EXPECT_EQ(RemoveFileAssociations(0, false), 1);
        EXPECT_TRUE(ForeignLinks::isLink(link));
        EXPECT_TRUE(fl.personFileKept());
        std::string home;
        runCommand("ls -A '" + fl.home() + "'", &home);
        EXPECT_EQ(home, ".profile\n");
    }
}

// The desktop's database tools work in the folder the program held when it started them, named
// "." there: the folder's name swapped for a link after the hold (here by a stand-in tool the
// moment it starts, as another user who may write the data folder could) leads them nowhere.
TEST_F(FileAssociations, TheDatabaseToolsWorkInTheFolderHeldForThem)
{
    bool ownPackage = false;
    for (const std::string& type : AssociationMimeTypes())
        ownPackage = ownPackage || type.rfind("text/x-", 0) == 0;
    const std::string bin = folder + "/bin", elsewhere = folder + "/elsewhere";
    struct Tool {
        const char* program;
        const char* folder;  // under the data folder
    };
    std::vector<Tool> tools = {{"update-desktop-database", "applications"}};
    if (ownPackage) tools.push_back({"update-mime-database", "mime"});
    ASSERT_EQ(runCommand("mkdir -p '" + bin + "' '" + elsewhere + "/applications' '" + elsewhere +
                         "/mime' '" + dataHome + "/applications'"),
              0);
    for (const Tool& t : tools) {
        const std::string name = dataHome + "/" + t.folder;
        writeFile(bin + "/" + t.program, "#!/bin/sh\nmv '" + name + "' '" + name + ".aside' && ln -s '" +
                                             elsewhere + "/" + t.folder + "' '" + name +
                                             "'\necho \"$1\" > \"$1/ran\"\n");
        ASSERT_EQ(::chmod((bin + "/" + t.program).c_str(), 0755), 0);
    }
    // An applications cache that names the editor, which the tool is run to make again.
    writeFile(dataHome + "/applications/mimeinfo.cache",
              "[MIME Cache]\ntext/html=velmora-qorlite.desktop;\n");
    ScopedEnv path("PATH",
                   bin + ":" + std::string(std::getenv("PATH") ? std::getenv("PATH") : "/usr/bin:/bin"));
    ui.queueAnswer(IDYES);
    AddFileAssociations(0, 0, true);
    for (const Tool& t : tools) {
        SCOPED_TRACE(t.program);
        const std::string name = dataHome + "/" + t.folder;
        EXPECT_TRUE(ForeignLinks::isLink(name)) << "the tool did not run";
        EXPECT_EQ(readText(name + ".aside/ran"), ".\n");
        EXPECT_FALSE(present(elsewhere + "/" + t.folder + "/ran"));
    }
}

TEST_F(FileAssociations, ExecLineQuotesThePathOnlyWhenItMust)
{
    struct Case {
        const char* path;
        const char* exec;
    };
    // clang-format off
    const Case cases[] = {
        {"/opt/qor/bin/qor", "Exec=/opt/qor/bin/qor %F\n"},
        {"/opt/100%/q=r+é", "Exec=/opt/100%%/q=r+é %F\n"},
        {"/opt/my editor/qor", "Exec=\"/opt/my editor/qor\" %F\n"},
        {"/opt/~me/qor", "Exec=\"/opt/~me/qor\" %F\n"},
        {"/opt/a(1)#;&|<>*?'/qor", "Exec=\"/opt/a(1)#;&|<>*?'/qor\" %F\n"},
        {"/opt/tab\there/qor", "Exec=\"/opt/tab\\there/qor\" %F\n"},
        {"/opt/a\"b$c`d/qor", "Exec=\"/opt/a\\\\\"b\\\\$c\\\\`d/qor\" %F\n"},
        {"/opt/back\\slash/qor", "Exec=\"/opt/back\\\\\\\\slash/qor\" %F\n"},
    };
    // clang-format on
    for (const Case& c : cases)
        EXPECT_NE(AssociationDesktopEntry(c.path).find(c.exec), std::string::npos)
            << c.path << "\n"
            << AssociationDesktopEntry(c.path);
}

TEST_F(FileAssociations, FirstStartQueueAsksWithTheLaterHint)
{
    StringArrayStore queue;
    addString(queue, "-6", AddQueue);
    RemoteCommandActions actions;
    BindDesktopRemoteCommands(actions);
    ui.queueAnswer(IDYES);
    ProcessCommandQueue(queue, actions);
    ASSERT_GE(boxes().size(), 1u);
    EXPECT_NE(boxes()[0].text.find("you can do it later by selecting 'Add File Associations to the Desktop' in the Options->File Associations menu"),
              std::string::npos);
    EXPECT_TRUE(present(entry()));
    // No report asked and no main window: success is silent.
    EXPECT_EQ(boxes().size(), 1u);

    // "-x" on the command line removes them and ends the start.
    prg = new prgclass;
    EXPECT_EQ(ProcessCommandLine(0, {"-x", "ignored.html"}), 0);
    delete prg;
    prg = nullptr;
    EXPECT_FALSE(present(entry()));
}

TEST_F(FileAssociations, QuestionOnScreen)
{
    RealBoxes real;
    real.Expect("FileAssociations-question", "No");
    EXPECT_EQ(AddFileAssociations(0, AssociationsLaterHint, false), 1);
    ASSERT_EQ(real.texts.size(), 1u);
    EXPECT_FALSE(present(dataHome + "/applications"));
}

}  // namespace
