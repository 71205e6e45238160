// A save changes a file's bytes and nothing else about it: the same file where another name,
// owner or group hangs on it, its owner, group, mode, access control list and attributes. Each
// case is saved by an ordinary user (root lays the files out and becomes "nobody" in a child).
#include "memo_test_util.h"
#include "test_files.h"

#include "components/editor/buffer/zcstring_session.h"
#include "platform/classes/sysutils.h"
#include "platform/fileidentity.h"

#include <grp.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cstdlib>
#include <functional>
#include <map>
#include <string>

#include <gtest/gtest.h>

extern char** environ;

namespace {

const uid_t Nobody = 65534;
const gid_t NoGroup = 65534;
// A user and group the saving user is not: the daemon account every system has.
const uid_t Daemon = 1;
const gid_t DaemonGroup = 1;

// Runs the program with its words; true when it ended with 0.
bool run(std::vector<std::string> words)
{
    std::vector<char*> argv;
    for (std::string& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    pid_t pid = -1;
    if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return false;
    int status = 0;
    return waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

bool haveTool(const char* name)
{
    return run({"sh", "-c", std::string("command -v ") + name + " >/dev/null"});
}

// Every extended attribute of the file, the access control list among them.
std::map<std::string, std::string> attributesOf(const std::string& path)
{
    std::map<std::string, std::string> out;
    std::string names(65536, '\0');
    const ssize_t n = listxattr(path.c_str(), names.data(), names.size());
    for (ssize_t at = 0; n > 0 && at < n;) {
        const std::string name(names.c_str() + at);
        at += ssize_t(name.size()) + 1;
        std::string value(65536, '\0');
        const ssize_t v = getxattr(path.c_str(), name.c_str(), value.data(), value.size());
        value.resize(v < 0 ? 0 : size_t(v));
        out[name] = value;
    }
    return out;
}

// Runs the save as "nobody" in a child; the message of its failure, empty when it saved.
std::string saveAsNobody(const std::string& path, const std::string& recordsFolder)
{
    int pipefd[2];
    if (pipe(pipefd) != 0) return "no pipe";
    const pid_t child = fork();
    if (child == 0) {
        close(pipefd[0]);
        std::string failure;
        if (setgroups(0, nullptr) != 0 || setgid(NoGroup) != 0 || setuid(Nobody) != 0) {
            failure = "could not become nobody";
        } else {
            TMemoSession session;
            session.SaveRecordsFolder = recordsFolder;
            try {
                auto m = makeMemo();
                m->LoadFromFile(path);
                m->JumpTo(0, 0);
                m->Insert(U"new ");
                m->SaveToFile(path);
            } catch (const std::exception& e) {
                failure = e.what();
                if (failure.empty()) failure = "failed";
            }
        }
        (void)!write(pipefd[1], failure.data(), failure.size());
        _exit(0);
    }
    close(pipefd[1]);
    std::string failure;
    char buf[512];
    for (ssize_t n; (n = read(pipefd[0], buf, sizeof buf)) > 0;) failure.append(buf, size_t(n));
    close(pipefd[0]);
    int status = 0;
    waitpid(child, &status, 0);
    return failure;
}

}  // namespace

TEST(SaveIdentity, ASaveByAnOrdinaryUserKeepsWhatTheFileIs)
{
    if (geteuid() != 0) GTEST_SKIP() << "root lays out files of other users and groups";
    const bool tools = haveTool("setfacl");
    // In the system's temporary folder: the saving user must reach the files, and the test's
    // own home is closed to others.
    char pattern[] = "/tmp/qor-identity-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const std::string root = pattern;
    struct Remove {
        std::string folder;
        ~Remove() { (void)!std::system(("rm -rf '" + folder + "'").c_str()); }
    } remove{root};
    ASSERT_EQ(chmod(root.c_str(), 0755), 0);
    const std::string records = root + "/records";
    ASSERT_EQ(mkdir(records.c_str(), 0700), 0);
    ASSERT_EQ(chown(records.c_str(), Nobody, NoGroup), 0);

    const struct {
        const char* name;
        uid_t owner;
        gid_t group;
        mode_t mode;
        mode_t folderMode;                                // the file's folder, owned by root
        std::function<void(const std::string&)> prepare;  // more than owner and mode
        bool saved;                                       // the save succeeds
        bool sameFile;                                    // the same inode: written in place
        mode_t modeAfter;
    } cases[] = {
        {"own read-only", Nobody, NoGroup, 0444, 0777, nullptr, true, false, 0444},
        {"another owner, writable by all", Daemon, DaemonGroup, 0666, 0777, nullptr, true, true, 0666},
        {"another owner, not writable", Daemon, DaemonGroup, 0644, 0777, nullptr, false, true, 0644},
        {"a second name", Nobody, NoGroup, 0644, 0777,
         [](const std::string& f) { ASSERT_EQ(link(f.c_str(), (f + ".other").c_str()), 0); }, true, true,
         0644},
        {"an extended attribute", Nobody, NoGroup, 0644, 0777,
         [](const std::string& f) { ASSERT_EQ(setxattr(f.c_str(), "user.origin", "web", 3, 0), 0); }, true,
         false, 0644},
        {"an access control list with a mask", Nobody, NoGroup, 0640, 0777,
         [&](const std::string& f) {
             if (tools) {
                 ASSERT_TRUE(run({"setfacl", "-m", "u:daemon:rw-", f}));
             }
         },
         true, false, 0660},
        {"a group the user is not in", Nobody, DaemonGroup, 0664, 0777, nullptr, true, true, 0664},
        {"another owner in a sticky folder", Daemon, DaemonGroup, 0666, 01777, nullptr, true, true, 0666},
        {"set-user-id", Nobody, NoGroup, 04755, 0777, nullptr, true, false, 0755},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string folder = root + "/" + std::to_string(++n);
        ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);
        ASSERT_EQ(chmod(folder.c_str(), c.folderMode), 0);
        const std::string file = folder + "/page.html";
        writeFile(file, "<p>old\n");
        ASSERT_EQ(chown(file.c_str(), c.owner, c.group), 0);
        ASSERT_EQ(chmod(file.c_str(), c.mode), 0);
        if (c.prepare) {
            c.prepare(file);
        }
        struct stat before;
        ASSERT_EQ(stat(file.c_str(), &before), 0);
        const auto attributes = attributesOf(file);

        const std::string failure = saveAsNobody(file, records);
        struct stat after;
        ASSERT_EQ(stat(file.c_str(), &after), 0);
        if (c.saved) {
            EXPECT_EQ(failure, "");
            EXPECT_EQ(readFile(file), "new <p>old\n");
        } else {
            EXPECT_NE(failure.find("Permission denied"), std::string::npos) << failure;
            EXPECT_EQ(readFile(file), "<p>old\n");
        }
        if (c.sameFile) {
            EXPECT_EQ(after.st_ino, before.st_ino);
        }
        EXPECT_EQ(after.st_nlink, before.st_nlink);
        EXPECT_EQ(after.st_uid, c.owner);
        EXPECT_EQ(after.st_gid, c.group);
        if (std::string(c.name) != "an access control list with a mask" || tools) {
            EXPECT_EQ(after.st_mode & 07777, c.modeAfter);
        }
        EXPECT_EQ(attributesOf(file), attributes);
        if (fileExists(file + ".other")) {
            EXPECT_EQ(readFile(file + ".other"), readFile(file));
        }
        // Nothing else is left in the folder, nor in the records' folder.
        const std::vector<std::string> names = folderNames(folder);
        EXPECT_TRUE(names == std::vector<std::string>{"page.html"} ||
                    names == (std::vector<std::string>{"page.html", "page.html.other"}))
            << names.size();
        EXPECT_EQ(folderNames(records), std::vector<std::string>{});
    }
    if (!tools) GTEST_SKIP() << "the access control list was not laid out: install the acl package";
}

TEST(SaveIdentity, AReadOnlyFileIsToldFromAWritableOne)
{
    const std::string dir = newTempFolder("identity");
    const std::string file = dir + "/page.html";
    writeFile(file, "x");
    EXPECT_TRUE(qor::platform::mayWrite(file));
    EXPECT_TRUE(qor::platform::mayWrite(dir + "/new.html"));
    if (geteuid() == 0) return;  // root may write any file
    ASSERT_EQ(chmod(file.c_str(), 0444), 0);
    EXPECT_FALSE(qor::platform::mayWrite(file));
}
