// The whole program `qor` run by a person who is not root, in a folder another user may write
// (a shared web root, an upload folder: 0777, or sticky 1777 as /tmp). That user puts a
// symbolic link to the person's own file, a named pipe or a folder at the name the person's
// Ctrl+S writes (the page's) or at the name F12's report is written to (the page's ".val"). The
// person's file is never written through the link, nothing is left behind, the program does not
// stop at a pipe, and where the write cannot go through the box says what stands there and whose
// it is.
//
// Root passes every folder's rules, so the program runs as "nobody" in a child that drops to
// that user before it starts the program; the other user is a number without an account
// (nobody's less one). Not as root, the test skips: no other user's files can be made.
//
// The program runs on the offscreen platform; a preloaded test library types, presses Ctrl+S or
// F12 and answers the boxes (drive_module.cpp).

#include <dirent.h>
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "as_other_user.h"
#include "drive.h"
#include "platform/writetarget.h"

namespace {

using namespace qorprocess;

const char SecretText[] = "the person's own secret\n";
// The engine's options as stored: reports go to ".val" files beside the page, never opened.
const char EngineGeneralKey[] = "Software\\Velmora\\Qor ZEVE Rezevazev Lite v2\\Validator DLL\\General";
const int ValFilesNeverOpened = 0x1 | 0x2;
const char EditorToolsKey[] = "Software\\Velmora\\Qor ZEVE Rezevazev Lite v2\\Editor\\Tools";

void setPersonsString(const Person& person, const char* key, const char* name, const std::string& value)
{
    qor::platform::registryReopen(person.registry);
    {
        qor::platform::TRegistry r;
        if (r.OpenKey(key, true)) r.WriteString(name, value);
    }
    qor::platform::registryReopen();
}

enum class Planted { Link, Pipe, Folder };
// Where the plant stands: at the page Ctrl+S writes, at the report F12 writes, or at the page
// F12 reads (swapped after the last validation).
enum class Where { Page, Report, Read };

struct AsPersonRow {
    const char* name;
    Planted plant;
    Where at;
    bool sticky;
    // The write goes through: the plant is replaced by a file of the person's own.
    bool replaced;
    // Words the boxes must hold.
    std::vector<std::string> words;
};

std::string asPersonRowName(const ::testing::TestParamInfo<AsPersonRow>& info) { return info.param.name; }
void PrintTo(const AsPersonRow& row, std::ostream* out) { *out << row.name; }

// The person's program, started in a child that becomes the person for good before the exec.
class PersonsProgram {
public:
    PersonsProgram(const OtherUser& user, const std::vector<std::string>& arguments,
                   const std::vector<std::string>& environment, const std::string& errors)
    {
        std::vector<std::string> args{QOR_PROGRAM};
        args.insert(args.end(), arguments.begin(), arguments.end());
        ExecWords argv(std::move(args)), envp(environment);
        pid = fork();
        if (pid == 0) {
            const int fd = ::open(errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            if (fd >= 0) ::dup2(fd, 2);
            if (setgroups(0, nullptr) != 0 || setresgid(user.gid, user.gid, user.gid) != 0 ||
                setresuid(user.uid, user.uid, user.uid) != 0 || chdir("/") != 0)
                _exit(126);
            execve(argv.first(), argv.data(), envp.data());
            _exit(127);
        }
    }
    ~PersonsProgram()
    {
        if (pid > 0 && code < 0) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
    }
    // The exit code once the program has ended; -1 while it runs after `ms`.
    int exitCode(int ms)
    {
        const auto deadline = Clock::now() + std::chrono::milliseconds(ms);
        while (code < 0) {
            int status = 0;
            if (waitpid(pid, &status, WNOHANG) == pid) {
                code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
                break;
            }
            if (Clock::now() > deadline) return -1;
            usleep(20000);
        }
        return code;
    }
    // Waits until the log has a line of the kind; false when the program ended or time ran out.
    bool waitFor(const std::string& log, const std::string& kind)
    {
        const auto deadline = Clock::now() + std::chrono::milliseconds(SlowStepMs);
        while (logLines(log, kind).empty()) {
            if (Clock::now() > deadline || exitCode(0) >= 0) return false;
            usleep(20000);
        }
        return true;
    }

    pid_t pid = -1;

private:
    int code = -1;
};

bool ownTo(const std::string& path, const OtherUser& user)
{
    return ::lchown(path.c_str(), user.uid, user.gid) == 0;
}

// Every entry under the folder, the folder too, given to the user.
bool ownTreeTo(const std::string& folder, const OtherUser& user)
{
    bool ok = ownTo(folder, user);
    for (const std::string& name : namesIn(folder)) {
        const std::string path = folder + "/" + name;
        struct stat st;
        if (::lstat(path.c_str(), &st) != 0) return false;
        ok = (S_ISDIR(st.st_mode) ? ownTreeTo(path, user) : ownTo(path, user)) && ok;
    }
    return ok;
}

class AsPersonTest : public ::testing::TestWithParam<AsPersonRow> {
protected:
    void SetUp() override
    {
        if (::geteuid() != 0) GTEST_SKIP() << "files of another user need the superuser";
        // The person's folders lie where the person can reach them: the test's own
        // temporary folder is root's.
        const char* was = std::getenv("TMPDIR");
        const std::string before = was ? was : "";
        setenv("TMPDIR", "/tmp", 1);
        person = std::make_unique<Person>();
        shared = newTempFolder("qor-asperson");
        if (was)
            setenv("TMPDIR", before.c_str(), 1);
        else
            unsetenv("TMPDIR");
        ASSERT_FALSE(person->root.empty());
        ASSERT_FALSE(shared.empty());
        ::chmod(person->root.c_str(), 0700);
        ::chmod(shared.c_str(), GetParam().sticky ? 01777 : 0777);
        ASSERT_TRUE(ownTo(shared, other));
        secret = person->root + "/secret.txt";
        writeFile(secret, SecretText);
        ::chmod(secret.c_str(), 0600);
        page = shared + "/page.html";
        // A fault, so that the report has something to say.
        writeFile(page,
                  "<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.01//EN\">\n<title>t</title>\n<p><b>A page.\n");
        ::chmod(page.c_str(), 0644);
        ASSERT_TRUE(ownTo(page, person_));
        person->setInteger(EngineGeneralKey, "Flags40", ValFilesNeverOpened);
        own = person->page("own.html");
        go = person->root + "/go";
        close = person->root + "/close";
        ::lstat(secret.c_str(), &secretBefore);
    }
    void TearDown() override
    {
        if (!shared.empty()) (void)!std::system(("rm -rf '" + shared + "'").c_str());
    }

    // What the other user puts at the name.
    void plant(const std::string& at)
    {
        ::unlink(at.c_str());
        switch (GetParam().plant) {
            case Planted::Link: ASSERT_EQ(::symlink(secret.c_str(), at.c_str()), 0); break;
            case Planted::Pipe: ASSERT_EQ(::mkfifo(at.c_str(), 0666), 0); break;
            case Planted::Folder: ASSERT_EQ(::mkdir(at.c_str(), 0777), 0); break;
        }
        ASSERT_TRUE(ownTo(at, other));
    }
    // The plant at the name as it was put there.
    bool plantStands(const std::string& at) const
    {
        struct stat st;
        if (::lstat(at.c_str(), &st) != 0 || st.st_uid != other.uid) return false;
        switch (GetParam().plant) {
            case Planted::Link: return S_ISLNK(st.st_mode);
            case Planted::Pipe: return S_ISFIFO(st.st_mode);
            case Planted::Folder: return S_ISDIR(st.st_mode) && namesIn(at).empty();
        }
        return false;
    }
    bool secretKept() const
    {
        struct stat st;
        return readFile(secret) == SecretText && ::lstat(secret.c_str(), &st) == 0 &&
               st.st_ino == secretBefore.st_ino && st.st_mtim.tv_sec == secretBefore.st_mtim.tv_sec &&
               st.st_mtim.tv_nsec == secretBefore.st_mtim.tv_nsec && st.st_uid == person_.uid;
    }

    // Nobody's, not the other user's: the person.
    OtherUser person_ = OtherUser::nobody();
    OtherUser other{OtherUser::nobody().uid - 1, OtherUser::nobody().gid - 1};
    std::unique_ptr<Person> person;
    std::string shared, secret, page, own, go, close;
    struct stat secretBefore {};
};

TEST_P(AsPersonTest, PersonsFilesKeptAndTheBoxSaysWhatAndWhose)
{
    const AsPersonRow& row = GetParam();
    const std::string log = person->root + "/drive.log";
    const std::string target = row.at == Where::Report ? page + ".val" : page;
    std::vector<std::string> env;
    std::vector<std::string> arguments;
    if (row.at == Where::Page) {
        // The page is open and typed into when the other user swaps it; the save comes after.
        // Yes replaces another user's link; No to every other question (no name chosen).
        env = drivenEnvironment(*person, page, log, "typed ", row.plant == Planted::Link ? "Yes,No" : "No");
        env.push_back("QOR_DRIVE_TYPE_WHEN=" + go);
        arguments = {page};
    } else {
        // F12 validates again the page validated last, and writes its report beside it; read
        // through the door, a page swapped for a link to the person's file is not read at all.
        setPersonsString(*person, EditorToolsKey, "LastValidateToolFilename", page);
        plant(target);
        env = drivenEnvironment(*person, own, log, "", "Yes,No", "no");
        env.push_back("QOR_DRIVE_REVALIDATE=yes");
        arguments = {own};
    }
    env.push_back("QOR_DRIVE_CLOSE=" + close);
    ASSERT_TRUE(ownTreeTo(person->root, person_));

    PersonsProgram program(person_, arguments, env, person->root + "/errors.txt");
    ASSERT_GT(program.pid, 0);
    ASSERT_TRUE(program.waitFor(log, "shown")) << readFile(person->root + "/errors.txt");
    if (row.at == Where::Page) {
        plant(target);
        writeFile(go, "");
        ASSERT_TRUE(program.waitFor(log, "saved")) << readFile(log);
    } else {
        ASSERT_TRUE(program.waitFor(log, "revalidated")) << readFile(log);
    }
    // The program goes on: it closes when asked, its last question answered No.
    writeFile(close, "");
    EXPECT_GE(program.exitCode(SlowStepMs), 0) << "the program hangs\n" << readFile(log);

    EXPECT_TRUE(secretKept());
    const std::vector<std::string> texts = logLines(log, "text");
    std::string all;
    for (const std::string& t : texts) all += t + "\n";
    for (std::string words : row.words) {
        if (const size_t at = words.find("{user}"); at != std::string::npos)
            words.replace(at, 6, qor::platform::userName(other.uid));
        if (const size_t at = words.find("{secret}"); at != std::string::npos) words.replace(at, 8, secret);
        EXPECT_NE(all.find(words), std::string::npos) << words << "\nin:\n" << all;
    }
    if (row.words.empty()) {
        EXPECT_EQ(all, "") << "nothing to ask";
    }
    if (!row.replaced) {
        EXPECT_TRUE(plantStands(target)) << "what the other user put there stays";
    } else {
        struct stat st;
        ASSERT_EQ(::lstat(target.c_str(), &st), 0);
        EXPECT_TRUE(S_ISREG(st.st_mode));
        EXPECT_EQ(st.st_uid, person_.uid) << "the name holds a file of the person's own";
        EXPECT_NE(readFile(target).find(row.at == Where::Page ? "typed " : "error"), std::string::npos);
    }
    // Nothing of the person's file reached the shared folder, where the other user reads.
    for (const std::string& name : namesIn(shared)) {
        struct stat st;
        if (::lstat((shared + "/" + name).c_str(), &st) == 0 && S_ISREG(st.st_mode)) {
            EXPECT_EQ(readFile(shared + "/" + name).find(SecretText), std::string::npos) << name;
        }
    }
    // Nothing of the person's is left in the shared folder but the page and its report: no
    // temporary file either, whose name begins with a dot.
    std::vector<std::string> names;
    if (DIR* d = opendir(shared.c_str())) {
        while (dirent* e = readdir(d))
            if (std::string(e->d_name) != "." && std::string(e->d_name) != "..") names.push_back(e->d_name);
        closedir(d);
    }
    for (const std::string& name : names) {
        struct stat st;
        ASSERT_EQ(::lstat((shared + "/" + name).c_str(), &st), 0);
        if (st.st_uid == person_.uid) {
            EXPECT_TRUE(name == "page.html" || name == "page.html.val") << name;
        }
    }
}

// "{user}" stands for the other user's name, "{secret}" for the person's file.
const char OwnerOnly[] = "belongs to user {user}, and only its owner may replace it in this folder";
const char LinkOwnerOnly[] =
    "what stands there is a symbolic link of user {user} to \"{secret}\", and only its owner may replace it in "
    "this folder";
const AsPersonRow AsPersonRows[] = {
    {"LinkAtPageOpen",
     Planted::Link,
     Where::Page,
     false,
     true,
     {"is a symbolic link of user {user} to \"{secret}\""}},
    {"LinkAtPageSticky",
     Planted::Link,
     Where::Page,
     true,
     false,
     {"is a symbolic link of user {user} to \"{secret}\"", OwnerOnly}},
    {"PipeAtPageOpen",
     Planted::Pipe,
     Where::Page,
     false,
     false,
     {"is now a named pipe of user {user}, not a regular file"}},
    {"PipeAtPageSticky",
     Planted::Pipe,
     Where::Page,
     true,
     false,
     {"is now a named pipe of user {user}, not a regular file"}},
    {"FolderAtPageOpen",
     Planted::Folder,
     Where::Page,
     false,
     false,
     {"is now a folder of user {user}, not a regular file"}},
    {"FolderAtPageSticky",
     Planted::Folder,
     Where::Page,
     true,
     false,
     {"is now a folder of user {user}, not a regular file"}},
    {"LinkAtReportOpen", Planted::Link, Where::Report, false, true, {}},
    {"LinkAtReportSticky", Planted::Link, Where::Report, true, false, {LinkOwnerOnly}},
    {"PipeAtReportOpen",
     Planted::Pipe,
     Where::Report,
     false,
     false,
     {"which is a named pipe of user {user}, not a regular file"}},
    {"PipeAtReportSticky",
     Planted::Pipe,
     Where::Report,
     true,
     false,
     {"which is a named pipe of user {user}, not a regular file"}},
    {"FolderAtReportOpen",
     Planted::Folder,
     Where::Report,
     false,
     false,
     {"which is a folder of user {user}, not a regular file"}},
    {"FolderAtReportSticky",
     Planted::Folder,
     Where::Report,
     true,
     false,
     {"which is a folder of user {user}, not a regular file"}},
    // F12 on a page the other user swapped for a link to the person's file: no report, the
    // link stays, and the box says what stands at the page's name and whose it is.
    {"LinkAtReadOpen", Planted::Link, Where::Read, false, false, {"is a symbolic link of user {user} to \"{secret}\""}},
    {"LinkAtReadSticky", Planted::Link, Where::Read, true, false, {"is a symbolic link of user {user} to \"{secret}\""}},
};

INSTANTIATE_TEST_SUITE_P(Table, AsPersonTest, ::testing::ValuesIn(AsPersonRows), asPersonRowName);

}  // namespace
