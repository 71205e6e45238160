// The editor as a person starts it: the program `qor` as a process of its own, with a home,
// settings and runtime folder of the test's own, watched and closed through the X server the
// way a desktop does. Two starts hand over (and not to a frozen editor), another user's process
// is refused, a restart brings the window and the documents back, scratch pads that cannot be
// loaded stay on disk untouched, and a missing engine ends with its box and code 8.

#include <cerrno>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "editor/app/instance.h"
#include "qor_process.h"

namespace {

using namespace qorprocess;

TEST(Process, ASecondStartHandsItsFilesOverInOrderAndEndsWithSeven)
{
    REQUIRE_DESKTOP(desktop);
    Person person;
    const std::string a = person.page("a.html"), b = person.page("b c.html"), d = person.page("d.html");
    Process first({a}, person.environment());
    ASSERT_TRUE(first.started());
    const Window window = desktop.waitForWindow(first.pid, shown(a));
    ASSERT_NE(window, 0u) << "the first editor never showed " << a << " (exit " << first.exitCode(0)
                          << "); shown:\n"
                          << desktop.describe();

    // Names relative to the second start's folder, one with a blank.
    Process second({"b c.html", "d.html"}, person.environment(), person.root + "/pages");
    EXPECT_EQ(second.exitCode(), 7);
    EXPECT_TRUE(desktop.waitFor([&] { return desktop.title(window).find(shown(d)) != std::string::npos; }))
        << desktop.describe();

    desktop.close(window);
    EXPECT_EQ(first.exitCode(), 0);
    EXPECT_EQ(person.lastOpenFiles(), (std::vector<std::string>{a, b, d}));
}

TEST(Process, ARestartBringsBackTheWindowAndTheDocuments)
{
    REQUIRE_DESKTOP(desktop);
    Person person;
    const std::string a = person.page("a.html"), b = person.page("b.html");
    const Desktop::Place place{70, 50, 720, 520};
    {
        Process run({a, b}, person.environment());
        const Window window = desktop.waitForWindow(run.pid, shown(b));
        ASSERT_NE(window, 0u);
        desktop.setPlace(window, place);
        ASSERT_TRUE(desktop.waitFor([&] { return desktop.place(window) == place; }));
        desktop.close(window);
        ASSERT_EQ(run.exitCode(), 0);
    }
    EXPECT_EQ(person.integer(InterfaceKey, "MainFormLeft"), place.left);
    EXPECT_EQ(person.integer(InterfaceKey, "MainFormWidth"), place.width);

    Process again({}, person.environment());
    // The first document of the tabs is shown again.
    const Window window = desktop.waitForWindow(again.pid, shown(a));
    ASSERT_NE(window, 0u);
    EXPECT_EQ(desktop.place(window), place);
    desktop.close(window);
    EXPECT_EQ(again.exitCode(), 0);
    EXPECT_EQ(person.lastOpenFiles(), (std::vector<std::string>{a, b}));
}

// A scratch pad with mixed line ends and a NUL byte, loaded at start and written at exit with
// no edit, keeps every byte.
TEST(Process, AnUneditedScratchPadKeepsItsBytes)
{
    REQUIRE_DESKTOP(desktop);
    Person person;
    const std::string a = person.page("a.html");
    mkdir((person.root + "/data/qor").c_str(), 0700);
    const std::string pad = person.root + "/data/qor/scratch1.txt";
    const std::string bytes("one\r\ntwo\nthree\rfour\0\r\n\nlast", 27);
    writeFile(pad, bytes);
    Process run({a}, person.environment());
    const Window window = desktop.waitForWindow(run.pid, shown(a));
    ASSERT_NE(window, 0u) << desktop.describe();
    desktop.close(window);
    ASSERT_EQ(run.exitCode(), 0);
    EXPECT_EQ(readFile(pad), bytes);
}

TEST(Process, AnotherUsersProcessIsRefused)
{
    if (geteuid() != 0) GTEST_SKIP() << "needs root, to hand over as another user";
    Person person;
    Process editor({}, person.environment());
    ASSERT_TRUE(editor.started());
    // The editor keeps its runtime folder closed to others and closes it again whenever it
    // finds it open, so the other user reaches the socket through a link in a folder of the
    // test's own (binding a socket makes a file; any link to it connects).
    const auto deadline = Clock::now() + std::chrono::milliseconds(StepMs);
    while (!fileExists(person.socketPath()) && Clock::now() < deadline) usleep(10000);
    ASSERT_TRUE(fileExists(person.socketPath()));
    const std::string shared = person.root + "/shared";
    ASSERT_EQ(mkdir(shared.c_str(), 0755), 0);
    ASSERT_EQ(link(person.socketPath().c_str(), (shared + "/editor.sock").c_str()), 0);
    ASSERT_EQ(chmod((shared + "/editor.sock").c_str(), 0777), 0);

    // The other user cannot pass the test's private folders on the way there: it reaches the
    // shared folder through a descriptor opened before it became that user.
    const int folder = open(shared.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(folder, 0);
    const std::string reachable = "/proc/self/fd/" + std::to_string(folder) + "/editor.sock";
    const pid_t child = fork();
    if (child == 0) {
        if (setgid(65534) != 0 || setuid(65534) != 0) _exit(20);
        prctl(PR_SET_DUMPABLE, 1);  // /proc/self stays this process's own after the change
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strncpy(address.sun_path, reachable.c_str(), sizeof address.sun_path - 1);
        // The socket's name is there once it is bound; it takes connections once it listens.
        const auto until = Clock::now() + std::chrono::milliseconds(StepMs);
        int fd = -1;
        for (;;) {
            fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
            if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) break;
            if (errno != ECONNREFUSED || Clock::now() >= until) _exit(21);
            close(fd);
            usleep(10000);
        }
        // The editor may still be starting: the answer may take as long as its start.
        const HandOverResult result = PostToRunningInstance(fd, {person.root + "/pages/x.html"}, StepMs);
        _exit(result == HandOverResult::Refused ? 0 : result == HandOverResult::Queued ? 22 : 23);
    }
    close(folder);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "20 no other user, 21 no connection, 22 queued, 23 no answer";
    // The editor is still there.
    EXPECT_EQ(editor.exitCode(0), -1);
}

TEST(Process, AMissingEngineEndsWithItsBoxAndEight)
{
    REQUIRE_DESKTOP(desktop);
    Person person;
    const std::string empty = person.root + "/install";
    mkdir(empty.c_str(), 0755);
    Process run({}, person.environment(empty));
    const Window box = desktop.waitForWindow(run.pid, "qorvalidatorliteV35.so");
    ASSERT_NE(box, 0u) << "no box";
    EXPECT_EQ(run.exitCode(0), -1) << "ended before its box was answered";
    desktop.close(box);
    EXPECT_EQ(run.exitCode(), 8);
}

// What tells a file that was left alone from one written again (a save writes a new file and
// renames it over the old one).
struct FileState {
    explicit FileState(const std::string& path)
    {
        struct stat st {};
        if (stat(path.c_str(), &st) != 0) return;
        inode = st.st_ino;
        size = st.st_size;
        modified = st.st_mtim.tv_sec * 1000000000LL + st.st_mtim.tv_nsec;
    }
    bool operator==(const FileState&) const = default;
    ino_t inode = 0;
    off_t size = -1;
    long long modified = 0;
};

TEST(Process, ScratchPadsThatCannotBeLoadedAreReportedOnceAndKeptOnDisk)
{
    REQUIRE_DESKTOP(desktop);
    Person person;
    // The first pad belongs to another user (or, for a user other than root, cannot be read
    // by its owner); the second is larger than any document may be.
    const std::string unreadable = person.scratchPad(1), large = person.scratchPad(2);
    mkdir((person.root + "/data/qor").c_str(), 0700);
    writeFile(unreadable, "notes of another user\n");
    if (geteuid() == 0) {
        ASSERT_EQ(chown(unreadable.c_str(), 65534, 65534), 0);
    }
    chmod(unreadable.c_str(), geteuid() == 0 ? 0600 : 0);
    writeFile(large, "first line\n");
    ASSERT_EQ(truncate(large.c_str(), 65 * 1024 * 1024), 0);
    const FileState unreadableBefore(unreadable), largeBefore(large);

    const std::string page = person.page("a.html");
    Process run({page}, person.environment(), {}, Process::NoFileOverride);
    const Window box = desktop.waitForWindow(run.pid, "Scratch Pad Not Loaded");
    ASSERT_NE(box, 0u) << "no report (exit " << run.exitCode(0) << "); shown:\n" << desktop.describe();
    // A close sent while the box is still being set up is lost: it is sent until the box goes.
    ASSERT_TRUE(desktop.waitFor([&] {
        if (desktop.find(run.pid, "Scratch Pad Not Loaded") != box) return true;
        desktop.close(box);
        return false;
    }));
    // The start goes on to its end: the page shows.
    const Window window = desktop.waitForWindow(run.pid, shown(page));
    ASSERT_NE(window, 0u) << desktop.describe();
    EXPECT_EQ(desktop.find(run.pid, "Scratch Pad Not Loaded"), 0u) << "told more than once:\n"
                                                                   << desktop.describe();
    desktop.close(window);
    EXPECT_EQ(run.exitCode(), 0);

    EXPECT_TRUE(FileState(unreadable) == unreadableBefore) << "the unreadable pad was written";
    EXPECT_TRUE(FileState(large) == largeBefore) << "the large pad was written";
    chmod(unreadable.c_str(), 0600);
    EXPECT_EQ(readFile(unreadable), "notes of another user\n");
}

TEST(Process, AHandOverLeftInAFrozenEditorIsDroppedWhenTheSecondStartRunsAlone)
{
    REQUIRE_DESKTOP(desktop);
    Person person;
    const std::string a = person.page("a.html"), b = person.page("b.html"), c = person.page("c.html");
    Process first({a}, person.environment());
    const Window window = desktop.waitForWindow(first.pid, shown(a));
    ASSERT_NE(window, 0u) << desktop.describe();

    // The first editor is frozen: the second start's hand-over waits in its socket unanswered,
    // and the second start opens its file itself.
    ASSERT_EQ(kill(first.pid, SIGSTOP), 0);
    Process second({b}, person.environment());
    const Window alone = desktop.waitForWindow(second.pid, shown(b));
    kill(first.pid, SIGCONT);
    ASSERT_NE(alone, 0u) << "the second start did not run alone (exit " << second.exitCode(0) << ")";

    // Resumed, the first editor reads the old hand-over before a new one; only the new one
    // opens there.
    Process third({c}, person.environment());
    EXPECT_EQ(third.exitCode(), 7);
    EXPECT_TRUE(desktop.waitFor([&] { return desktop.title(window).find(shown(c)) != std::string::npos; }))
        << desktop.describe();
    desktop.close(window);
    EXPECT_EQ(first.exitCode(), 0);
    EXPECT_EQ(person.lastOpenFiles(), (std::vector<std::string>{a, c}));
    desktop.close(alone);
    EXPECT_EQ(second.exitCode(), 0);
}

}  // namespace
