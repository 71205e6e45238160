// Tests of the program's folders.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <initializer_list>
#include <string>
#include <thread>

#include "platform/folders.h"
#include "platform/namedlock.h"

using namespace qor::platform;

namespace {

// Replaces environment variables for one test and restores them afterwards.
class EnvGuard {
public:
    void set(const char* name, const char* value)
    {
        remember(name);
        if (value)
            setenv(name, value, 1);
        else
            unsetenv(name);
    }
    ~EnvGuard()
    {
        for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) {
            if (it->had)
                setenv(it->name.c_str(), it->value.c_str(), 1);
            else
                unsetenv(it->name.c_str());
        }
    }

private:
    void remember(const char* name)
    {
        const char* v = std::getenv(name);
        saved_.push_back({name, v != nullptr, v ? v : ""});
    }
    struct Saved {
        std::string name;
        bool had;
        std::string value;
    };
    std::vector<Saved> saved_;
};

std::string freshFolder()
{
    std::string tmpl = tempDir() + "/folders-XXXXXX";
    std::vector<char> buf(tmpl.begin(), tmpl.end());
    buf.push_back('\0');
    EXPECT_NE(mkdtemp(buf.data()), nullptr);
    return buf.data();
}

// Makes what then gives each path to "nobody", as if that user had made them: the isolated
// home above the test's folders is closed to them, so they are laid out by the superuser.
template <class What>
bool asNobody(const struct passwd& nobody, What what, std::initializer_list<std::string> paths)
{
    if (!what()) return false;
    for (const std::string& path : paths)
        if (lchown(path.c_str(), nobody.pw_uid, nobody.pw_gid) != 0) return false;
    return true;
}

// Runs what in a child process that then ends as a program does (exit, so that what runs at
// the end runs); the text it answered.
template <class What>
std::string inChild(What what)
{
    int pipeFds[2];
    if (pipe(pipeFds) != 0) return "no pipe";
    const pid_t child = fork();
    if (child == 0) {
        close(pipeFds[0]);
        const std::string text = what();
        const bool sent = write(pipeFds[1], text.data(), text.size()) == static_cast<ssize_t>(text.size());
        close(pipeFds[1]);
        std::exit(sent ? 0 : 1);
    }
    close(pipeFds[1]);
    std::string text;
    char buffer[256];
    for (ssize_t n; (n = read(pipeFds[0], buffer, sizeof buffer)) > 0;)
        text.append(buffer, static_cast<size_t>(n));
    close(pipeFds[0]);
    int status = 0;
    waitpid(child, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? text : "child failed";
}

mode_t modeOf(const std::string& path)
{
    struct stat st;
    if (lstat(path.c_str(), &st) != 0) return 0;
    return st.st_mode;
}

TEST(Folders, InstallFolder)
{
    EnvGuard env;
    env.set("QOR_INSTALL_DIR", "/opt/qor/bin/");
    EXPECT_EQ(installDir(), "/opt/qor/bin");
    env.set("QOR_INSTALL_DIR", nullptr);
    char exe[4096];
    const ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
    ASSERT_GT(n, 0);
    std::string self(exe, static_cast<size_t>(n));
    EXPECT_EQ(installDir(), self.substr(0, self.rfind('/')));
}

TEST(Folders, PerUserFoldersFollowTheBaseDirectoryVariables)
{
    EnvGuard env;
    const std::string base = freshFolder();
    env.set("XDG_DATA_HOME", (base + "/data").c_str());
    env.set("XDG_CONFIG_HOME", (base + "/config").c_str());
    EXPECT_EQ(userDataDir(), base + "/data/qor");
    EXPECT_TRUE(S_ISDIR(modeOf(base + "/data/qor"))) << "made on demand";
    EXPECT_EQ(configDir(), base + "/config/qor");

    // Unset or relative values fall back to the home folder.
    env.set("HOME", (base + "/home").c_str());
    env.set("XDG_DATA_HOME", "relative/data");
    env.set("XDG_CONFIG_HOME", nullptr);
    EXPECT_EQ(userDataDir(), base + "/home/.local/share/qor");
    EXPECT_EQ(configDir(), base + "/home/.config/qor");
    EXPECT_TRUE(S_ISDIR(modeOf(base + "/home/.config/qor")));

    env.set("TMPDIR", (base + "/t/").c_str());
    EXPECT_EQ(tempDir(), base + "/t");
    env.set("TMPDIR", nullptr);
    EXPECT_EQ(tempDir(), "/tmp");
    ASSERT_EQ(std::system(("rm -rf '" + base + "'").c_str()), 0);
}

TEST(Folders, RuntimeFolderIsPrivate)
{
    EnvGuard env;
    const std::string base = freshFolder();
    env.set("XDG_RUNTIME_DIR", base.c_str());
    EXPECT_EQ(runtimeDir(), base + "/qor");
    EXPECT_EQ(modeOf(base + "/qor") & 0777, 0700u);

    // Without a runtime folder: one per user under the temporary folder, made private.
    env.set("XDG_RUNTIME_DIR", nullptr);
    env.set("TMPDIR", base.c_str());
    const std::string shared = base + "/qor-runtime-" + std::to_string(getuid());
    ASSERT_EQ(mkdir(shared.c_str(), 0777), 0);
    ASSERT_EQ(chmod(shared.c_str(), 0777), 0);
    EXPECT_EQ(runtimeDir(), shared);
    EXPECT_EQ(modeOf(shared) & 0777, 0700u);

    // A link planted under that name is not followed: the process makes its own folder.
    ASSERT_EQ(rmdir(shared.c_str()), 0);
    ASSERT_EQ(mkdir((base + "/elsewhere").c_str(), 0777), 0);
    ASSERT_EQ(symlink((base + "/elsewhere").c_str(), shared.c_str()), 0);
    const std::string own = runtimeDir();
    EXPECT_NE(own, shared);
    EXPECT_EQ(own.rfind(shared + "-", 0), 0u) << own;
    EXPECT_TRUE(S_ISDIR(modeOf(own)));
    EXPECT_EQ(modeOf(own) & 0777, 0700u);
    EXPECT_EQ(runtimeDir(), own) << "kept for the process";
    ASSERT_EQ(std::system(("rm -rf '" + base + "'").c_str()), 0);
}

TEST(Folders, RuntimeFolderIsMadeAgainWhenItWentAwayOrWasOpened)
{
    EnvGuard env;
    const std::string base = freshFolder();
    env.set("XDG_RUNTIME_DIR", base.c_str());
    const std::string dir = base + "/qor";
    EXPECT_EQ(runtimeDir(), dir);
    EXPECT_EQ(runtimeDir(), dir);
    ASSERT_EQ(rmdir(dir.c_str()), 0);
    EXPECT_EQ(runtimeDir(), dir);
    EXPECT_TRUE(S_ISDIR(modeOf(dir)));
    ASSERT_EQ(chmod(dir.c_str(), 0755), 0);
    EXPECT_EQ(runtimeDir(), dir);
    EXPECT_EQ(modeOf(dir) & 0777, 0700u);
    ASSERT_EQ(std::system(("rm -rf '" + base + "'").c_str()), 0);
}

// Another user ("nobody") made the guessable names in the shared temporary folder first, open
// to all, with an entry of theirs inside. Neither is used: each stem gets one folder of the
// person's own, 0700, and asking again (as the engine's copy of this layer and a second start
// do) finds that same folder by its owner and mode.
TEST(Folders, SquattedNamesGiveOneFolderOfOurOwnFoundAgain)
{
    const struct passwd* nobody = getpwnam("nobody");
    if (geteuid() != 0 || !nobody)
        GTEST_SKIP() << "folders of another user need the superuser and \"nobody\"";
    EnvGuard env;
    const std::string base = freshFolder();
    ASSERT_EQ(chmod(base.c_str(), 01777), 0);
    env.set("XDG_RUNTIME_DIR", nullptr);
    env.set("TMPDIR", base.c_str());
    const std::string uid = std::to_string(geteuid());
    for (const char* stem : {"qor-runtime-", "qor-recovered-"}) {
        const std::string squatted = base + "/" + stem + uid;
        ASSERT_TRUE(asNobody(
            *nobody,
            [&] {
                return mkdir(squatted.c_str(), 0777) == 0 && chmod(squatted.c_str(), 0777) == 0 &&
                       close(open((squatted + "/editor.sock").c_str(), O_CREAT | O_WRONLY, 0666)) == 0;
            },
            {squatted, squatted + "/editor.sock"}));
    }
    const std::string runtime = runtimeDir();
    const std::string recovered = privateTempFolder("qor-recovered");
    for (const auto& [folder, stem] : {std::pair{runtime, "qor-runtime-"}, {recovered, "qor-recovered-"}}) {
        EXPECT_EQ(folder.rfind(base + "/" + stem + uid + "-", 0), 0u) << folder;
        struct stat st;
        ASSERT_EQ(lstat(folder.c_str(), &st), 0) << folder;
        EXPECT_TRUE(S_ISDIR(st.st_mode));
        EXPECT_EQ(st.st_uid, geteuid());
        EXPECT_EQ(st.st_mode & 07777, 0700u);
    }
    EXPECT_EQ(privateTempFolder("qor-runtime"), runtime);
    EXPECT_EQ(privateTempFolder("qor-recovered"), recovered);
    // A second start: another process, nothing of this one's state.
    EXPECT_EQ(inChild([] { return runtimeDir() + "|" + privateTempFolder("qor-recovered"); }),
              runtime + "|" + recovered);
    ASSERT_EQ(std::system(("rm -rf '" + base + "'").c_str()), 0);
}

// A runtime folder of ours found open to others holds what they put there (a socket a second
// start would connect to): it is closed and cleared of their entries before it is used, and
// not used at all when something of theirs cannot be removed.
TEST(Folders, AnOpenedRuntimeFolderIsClearedOfOthersEntriesOrNotUsed)
{
    const struct passwd* nobody = getpwnam("nobody");
    if (geteuid() != 0 || !nobody)
        GTEST_SKIP() << "entries of another user need the superuser and \"nobody\"";
    EnvGuard env;
    const std::string base = freshFolder();
    env.set("XDG_RUNTIME_DIR", base.c_str());
    env.set("TMPDIR", base.c_str());
    const std::string dir = base + "/qor";
    ASSERT_EQ(mkdir(dir.c_str(), 0700), 0);
    ASSERT_EQ(chmod(dir.c_str(), 0777), 0);
    ASSERT_TRUE(asNobody(*nobody,
                         [&] {
                             return close(open((dir + "/editor.sock").c_str(), O_CREAT | O_WRONLY, 0666)) ==
                                        0 &&
                                    symlink("/etc/passwd", (dir + "/QorRunJobSemaphore.lock").c_str()) == 0;
                         },
                         {dir + "/editor.sock", dir + "/QorRunJobSemaphore.lock"}));
    ASSERT_EQ(close(open((dir + "/mine.lock").c_str(), O_CREAT | O_WRONLY, 0600)), 0);
    EXPECT_EQ(runtimeDir(), dir);
    EXPECT_EQ(modeOf(dir) & 07777, 0700u);
    EXPECT_EQ(modeOf(dir + "/editor.sock"), 0u);
    EXPECT_EQ(modeOf(dir + "/QorRunJobSemaphore.lock"), 0u);
    EXPECT_NE(modeOf(dir + "/mine.lock"), 0u) << "the person's own entries stay";

    // A folder of theirs inside, not empty: it cannot be removed, so the folder is not used.
    ASSERT_EQ(chmod(dir.c_str(), 0777), 0);
    ASSERT_TRUE(asNobody(*nobody,
                         [&] {
                             return mkdir((dir + "/theirs").c_str(), 0700) == 0 &&
                                    close(open((dir + "/theirs/x").c_str(), O_CREAT | O_WRONLY, 0600)) == 0;
                         },
                         {dir + "/theirs", dir + "/theirs/x"}));
    const std::string other = runtimeDir();
    EXPECT_NE(other, dir);
    EXPECT_EQ(other.rfind(base + "/qor-runtime-", 0), 0u) << other;
    ASSERT_EQ(std::system(("rm -rf '" + base + "'").c_str()), 0);
}

// The folder made in the temporary folder goes at the process's end when nothing of another
// start is left in it (its lock files go with it); while another start's socket is there, it
// stays.
TEST(Folders, ATemporaryRuntimeFolderGoesAtTheEndWhenUnused)
{
    EnvGuard env;
    const std::string base = freshFolder();
    env.set("XDG_RUNTIME_DIR", nullptr);
    env.set("TMPDIR", base.c_str());
    const auto run = [] {
        NamedLock lock("QorRunJobSemaphore");
        const bool taken = lock.acquire(1000) == LockResult::Acquired && lock.release();
        return taken ? runtimeDir() : std::string("not taken");
    };
    const std::string dir = base + "/qor-runtime-" + std::to_string(geteuid());
    EXPECT_EQ(inChild(run), dir);
    EXPECT_EQ(modeOf(dir), 0u) << "removed at the end";

    ASSERT_EQ(mkdir(dir.c_str(), 0700), 0);
    ASSERT_EQ(close(open((dir + "/editor.sock").c_str(), O_CREAT | O_WRONLY, 0600)), 0);
    EXPECT_EQ(inChild(run), dir);
    EXPECT_TRUE(S_ISDIR(modeOf(dir))) << "another start's socket keeps it";
    EXPECT_NE(modeOf(dir + "/QorRunJobSemaphore.lock"), 0u);
    ASSERT_EQ(std::system(("rm -rf '" + base + "'").c_str()), 0);
}

// A lock whose file (and folder) another start removed at its end, between this lock's opening
// of the file and its taking it, is taken on the file now of that name: a lock of a file gone
// would exclude no one.
TEST(Folders, ALockWhoseFileWentIsTakenOnTheFileOfItsName)
{
    EnvGuard env;
    const std::string base = freshFolder();
    env.set("XDG_RUNTIME_DIR", nullptr);
    env.set("TMPDIR", base.c_str());
    NamedLock lock("QorRunJobSemaphore");
    ASSERT_EQ(lock.acquire(1000), LockResult::Acquired);
    ASSERT_TRUE(lock.release());
    const std::string dir = runtimeDir();
    ASSERT_EQ(unlink(lock.path().c_str()), 0);
    ASSERT_EQ(rmdir(dir.c_str()), 0);
    ASSERT_EQ(lock.acquire(1000), LockResult::Acquired);
    EXPECT_EQ(lock.path(), dir + "/QorRunJobSemaphore.lock");
    // Another process finds the file of the name held.
    EXPECT_EQ(inChild([&] {
                  const int fd = open(lock.path().c_str(), O_RDONLY | O_CLOEXEC);
                  return std::string(fd >= 0 && flock(fd, LOCK_EX | LOCK_NB) != 0 ? "held" : "free");
              }),
              "held");
    lock.release();
    ASSERT_EQ(std::system(("rm -rf '" + base + "'").c_str()), 0);
}

// The same when the lock waits without a limit for another process that holds the file and
// removes it at its end: the wait ends on a file no longer there, and the file now of the name
// is taken instead.
TEST(Folders, ALockWaitingWithoutALimitTakesTheFileOfItsNameWhenTheHolderRemovedIt)
{
    EnvGuard env;
    const std::string base = freshFolder();
    env.set("XDG_RUNTIME_DIR", nullptr);
    env.set("TMPDIR", base.c_str());
    NamedLock lock("QorRunJobSemaphore");
    const std::string path = lock.path();
    int held[2], go[2];
    ASSERT_EQ(pipe(held), 0);
    ASSERT_EQ(pipe(go), 0);
    const pid_t holder = fork();
    ASSERT_GE(holder, 0);
    if (holder == 0) {
        const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        char c = 'x';
        if (fd < 0 || flock(fd, LOCK_EX) != 0 || write(held[1], &c, 1) != 1 || read(go[0], &c, 1) != 1) _exit(1);
        unlink(path.c_str());
        _exit(0);  // the hold goes with the process
    }
    char c;
    ASSERT_EQ(read(held[0], &c, 1), 1);
    std::thread waiter([&] { EXPECT_EQ(lock.acquire(NamedLock::kInfinite), LockResult::Acquired); });
    // The holder lets go once this process waits in the kernel for the lock: /proc/locks shows
    // a waiting lock with "->".
    const std::string pid = std::to_string(getpid());
    for (bool waiting = false; !waiting;) {
        std::ifstream locks("/proc/locks");
        for (std::string line; std::getline(locks, line);)
            waiting = waiting || (line.find("->") != std::string::npos &&
                                  line.find(" " + pid + " ") != std::string::npos);
        if (!waiting) usleep(1000);
    }
    ASSERT_EQ(write(go[1], "x", 1), 1);
    int status = 0;
    ASSERT_EQ(waitpid(holder, &status, 0), holder);
    waiter.join();
    EXPECT_EQ(inChild([&] {
                  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
                  return std::string(fd >= 0 && flock(fd, LOCK_EX | LOCK_NB) != 0 ? "held" : "free");
              }),
              "held");
    lock.release();
    for (int fd : {held[0], held[1], go[0], go[1]}) close(fd);
    ASSERT_EQ(std::system(("rm -rf '" + base + "'").c_str()), 0);
}

TEST(Folders, MakeFolders)
{
    const std::string base = freshFolder();
    EXPECT_TRUE(makeFolders(base + "/a/b/c"));
    EXPECT_TRUE(makeFolders(base + "/a/b/c"));
    ASSERT_EQ(std::system(("touch '" + base + "/file'").c_str()), 0);
    EXPECT_FALSE(makeFolders(base + "/file"));
    EXPECT_FALSE(makeFolders(base + "/file/sub"));
    EXPECT_FALSE(makeFolders(""));
    ASSERT_EQ(std::system(("rm -rf '" + base + "'").c_str()), 0);
}

}  // namespace
