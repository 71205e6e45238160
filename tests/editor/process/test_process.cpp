// The editor as a person starts it: the program `qor` as a process of its own, with a home,
// settings and runtime folder of the test's own, watched and closed through the X server the
// way a desktop does. Two starts hand over (and not to a frozen editor), another user's process
// is refused, a restart brings the window and the documents back, scratch pads that cannot be
// loaded stay on disk untouched, and a missing engine ends with its box and code 8.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/capability.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "editor/app/instance.h"
#include "editor/app/prgupdatecheck.h"
#include "platform/registry.h"
#include "test_files.h"

// Last: the X headers define macros (None, Bool, Status) that other headers use as names.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

// How long a step may take on a busy machine; the tests wait for events, never for this long
// unless something is wrong.
const int StepMs = 30000;

const char ProductKey[] = "Software\\Velmora\\Qor ZEVE Rezevazev Lite v2";
const char InterfaceKey[] = "Software\\Velmora\\Qor ZEVE Rezevazev Lite v2\\Editor\\Interface";
const char LastOpenFilesKey[] = "Software\\Velmora\\Qor ZEVE Rezevazev Lite v2\\Editor\\LastOpenFiles";
// The interface options as they are by default, without the question before a hand-over.
const int InterfaceFlagsNoQuestion = 0x3FF78000 & ~0x10000000;

bool startsWith(const std::string& text, const std::string& prefix)
{
    return text.compare(0, prefix.size(), prefix) == 0;
}

// The folders and settings of one person, and the pages the person opens.
class Person {
public:
    Person()
    {
        root = newTempFolder("person");
        for (const char* sub : {"/config", "/data", "/runtime", "/tmp", "/pages"})
            mkdir((root + sub).c_str(), 0700);
        registry = root + "/registry.db";
        // Not the first start, no update check due, and a second start hands over without
        // asking.
        setInteger(ProductKey, "FirstTimeAfterInstall", 0);
        setInteger(ControlKey, "LastUpdateCheck", UpdateCheckState::GetDayNumber());
        setInteger(InterfaceKey, "Flags2V45", InterfaceFlagsNoQuestion);
    }
    ~Person() { (void)!std::system(("rm -rf '" + root + "'").c_str()); }

    // The environment of a process of this person; installDir replaces the program's folder.
    std::vector<std::string> environment(const std::string& installDir = {}) const
    {
        const char* replaced[] = {"HOME=",   "XDG_CONFIG_HOME=", "XDG_DATA_HOME=",  "XDG_RUNTIME_DIR=",
                                  "TMPDIR=", "QOR_REGISTRY=",    "QOR_INSTALL_DIR="};
        std::vector<std::string> env;
        for (char** e = environ; *e; ++e) {
            bool keep = true;
            for (const char* name : replaced) keep = keep && !startsWith(*e, name);
            if (keep) env.push_back(*e);
        }
        env.push_back("HOME=" + root);
        env.push_back("XDG_CONFIG_HOME=" + root + "/config");
        env.push_back("XDG_DATA_HOME=" + root + "/data");
        env.push_back("XDG_RUNTIME_DIR=" + root + "/runtime");
        env.push_back("TMPDIR=" + root + "/tmp");
        env.push_back("QOR_REGISTRY=" + registry);
        if (!installDir.empty()) env.push_back("QOR_INSTALL_DIR=" + installDir);
        return env;
    }

    std::string page(const std::string& name)
    {
        const std::string path = root + "/pages/" + name;
        writeFile(path, "<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.01//EN\">\n<title>" + name +
                            "</title>\n<p>A page.\n");
        return path;
    }

    void setInteger(const char* key, const char* name, int value) const
    {
        qor::platform::registryReopen(registry);
        qor::platform::TRegistry r;
        if (r.OpenKey(key, true)) r.WriteInteger(name, value);
        qor::platform::registryReopen();
    }
    int integer(const char* key, const char* name) const
    {
        qor::platform::registryReopen(registry);
        int value = -999;
        {
            qor::platform::TRegistry r;
            if (r.OpenKeyReadOnly(key) && r.ValueExists(name)) value = r.ReadInteger(name);
        }
        qor::platform::registryReopen();
        return value;
    }
    // The documents the editor left open, in their order.
    std::vector<std::string> lastOpenFiles() const
    {
        qor::platform::registryReopen(registry);
        std::vector<std::string> files;
        {
            qor::platform::TRegistry r;
            if (r.OpenKeyReadOnly(LastOpenFilesKey)) {
                const int count = r.ValueExists("NumberOfStrings") ? r.ReadInteger("NumberOfStrings") : 0;
                for (int i = 0; i < count; ++i) files.push_back(r.ReadString("String" + std::to_string(i)));
            }
        }
        qor::platform::registryReopen();
        return files;
    }

    std::string socketPath() const { return root + "/runtime/qor/editor.sock"; }
    std::string scratchPad(int n) const { return root + "/data/qor/scratch" + std::to_string(n) + ".txt"; }

    std::string root;
    std::string registry;
};

// A started program; killed when the test ends without having seen it end.
class Process {
public:
    // Without the override of file permissions, root reads files of other users as any user
    // does: not at all when their mode says so.
    enum Rights { AllRights, NoFileOverride };

    Process(const std::vector<std::string>& arguments, const std::vector<std::string>& environment,
            const std::string& folder = {}, Rights rights = AllRights)
    {
        std::vector<std::string> args{QOR_PROGRAM};
        args.insert(args.end(), arguments.begin(), arguments.end());
        std::vector<char*> argv, envp;
        for (std::string& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        std::vector<std::string> env = environment;
        for (std::string& e : env) envp.push_back(e.data());
        envp.push_back(nullptr);
        if (rights == NoFileOverride) {
            pid = fork();
            if (pid == 0) {
                // Dropped from the bounding set, the capabilities stay gone after the exec.
                if (prctl(PR_CAPBSET_DROP, CAP_DAC_OVERRIDE, 0, 0, 0) != 0 ||
                    prctl(PR_CAPBSET_DROP, CAP_DAC_READ_SEARCH, 0, 0, 0) != 0 ||
                    (!folder.empty() && chdir(folder.c_str()) != 0))
                    _exit(126);
                execve(QOR_PROGRAM, argv.data(), envp.data());
                _exit(127);
            }
            if (pid > 0) pidfd = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
            return;
        }
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        if (!folder.empty()) posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
        if (posix_spawn(&pid, QOR_PROGRAM, &actions, nullptr, argv.data(), envp.data()) != 0) pid = -1;
        posix_spawn_file_actions_destroy(&actions);
        if (pid > 0) pidfd = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
    }
    ~Process()
    {
        if (pid > 0 && !ended) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
        if (pidfd >= 0) close(pidfd);
    }
    bool started() const { return pid > 0; }

    // The exit code once the program has ended (128 + the signal when one ended it); -1 when
    // it is still running after `ms`.
    int exitCode(int ms = StepMs)
    {
        const auto deadline = Clock::now() + std::chrono::milliseconds(ms);
        while (!ended) {
            int status = 0;
            if (waitpid(pid, &status, WNOHANG) == pid) {
                ended = true;
                code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
                break;
            }
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
            if (left <= 0) return -1;
            // The process descriptor becomes readable when the program ends.
            pollfd p{pidfd, POLLIN, 0};
            if (pidfd < 0 || poll(&p, 1, static_cast<int>(std::min<long long>(left, 1000))) < 0)
                usleep(10000);
        }
        return code;
    }

    pid_t pid = -1;

private:
    int pidfd = -1;
    bool ended = false;
    int code = -1;
};

// The X server the programs show their windows on, seen as a desktop sees it: top-level
// windows with their owner process, title and place.
class Desktop {
public:
    Desktop()
    {
        const char* platform = std::getenv("QT_QPA_PLATFORM");
        if (platform && std::string(platform) == "xcb") display = XOpenDisplay(nullptr);
        if (!display) return;
        // Windows of other programs come and go while the list is read: a window that is gone
        // when asked about is no error of the test.
        XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
        root = DefaultRootWindow(display);
        XSelectInput(display, root, SubstructureNotifyMask);
    }
    ~Desktop()
    {
        if (display) XCloseDisplay(display);
    }
    explicit operator bool() const { return display != nullptr; }

    // A shown top-level window of the process whose title holds `text`; 0 when none.
    Window find(pid_t pid, const std::string& text)
    {
        for (Window window : shownWindows())
            if (ownerOf(window) == pid && title(window).find(text) != std::string::npos) return window;
        return 0;
    }
    // What is shown, one line per window ("process: title"), for the message of a failure.
    std::string describe()
    {
        std::string text;
        for (Window window : shownWindows())
            text += std::to_string(ownerOf(window)) + ": " + title(window) + "\n";
        return text;
    }

    std::string title(Window window)
    {
        Atom type;
        int format;
        unsigned long count, after;
        unsigned char* data = nullptr;
        std::string text;
        if (XGetWindowProperty(display, window, XInternAtom(display, "_NET_WM_NAME", False), 0, 4096, False,
                               XInternAtom(display, "UTF8_STRING", False), &type, &format, &count, &after,
                               &data) == Success &&
            data) {
            text.assign(reinterpret_cast<char*>(data), count);
            XFree(data);
        }
        return text;
    }

    // Waits until `condition` holds, looking again after every event of the server (and at
    // least every 50 ms, for changes nobody is told about).
    bool waitFor(const std::function<bool()>& condition, int ms = StepMs)
    {
        const auto deadline = Clock::now() + std::chrono::milliseconds(ms);
        while (!condition()) {
            if (Clock::now() > deadline) return false;
            pollfd p{ConnectionNumber(display), POLLIN, 0};
            poll(&p, 1, 50);
            while (XPending(display)) {
                XEvent event;
                XNextEvent(display, &event);
            }
        }
        return true;
    }
    // Waits for a window of the process whose title holds `text`.
    Window waitForWindow(pid_t pid, const std::string& text)
    {
        Window window = 0;
        waitFor([&] { return (window = find(pid, text)) != 0; });
        return window;
    }

    // What the window manager does when the person clicks the close button.
    void close(Window window)
    {
        XEvent event{};
        event.xclient.type = ClientMessage;
        event.xclient.window = window;
        event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
        event.xclient.format = 32;
        event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
        event.xclient.data.l[1] = CurrentTime;
        XSendEvent(display, window, False, NoEventMask, &event);
        XFlush(display);
    }

    struct Place {
        int left, top, width, height;
        bool operator==(const Place&) const = default;
    };
    Place place(Window window)
    {
        Window child;
        int x = 0, y = 0;
        XWindowAttributes attributes{};
        XGetWindowAttributes(display, window, &attributes);
        XTranslateCoordinates(display, window, root, 0, 0, &x, &y, &child);
        return {x, y, attributes.width, attributes.height};
    }
    void setPlace(Window window, const Place& p)
    {
        XMoveResizeWindow(display, window, p.left, p.top, static_cast<unsigned>(p.width),
                          static_cast<unsigned>(p.height));
        XFlush(display);
    }

private:
    std::vector<Window> shownWindows()
    {
        Window rootReturn, parent, *children = nullptr;
        unsigned count = 0;
        std::vector<Window> shown;
        if (!XQueryTree(display, root, &rootReturn, &parent, &children, &count)) return shown;
        for (unsigned i = 0; i < count; ++i) {
            XWindowAttributes attributes;
            if (XGetWindowAttributes(display, children[i], &attributes) && attributes.map_state == IsViewable)
                shown.push_back(children[i]);
        }
        if (children) XFree(children);
        return shown;
    }
    pid_t ownerOf(Window window)
    {
        Atom type;
        int format;
        unsigned long count, after;
        unsigned char* data = nullptr;
        pid_t pid = 0;
        if (XGetWindowProperty(display, window, XInternAtom(display, "_NET_WM_PID", False), 0, 1, False,
                               XA_CARDINAL, &type, &format, &count, &after, &data) == Success &&
            data) {
            if (count == 1) pid = static_cast<pid_t>(*reinterpret_cast<unsigned long*>(data));
            XFree(data);
        }
        return pid;
    }

    Display* display = nullptr;
    Window root = 0;
};

#define REQUIRE_DESKTOP(name) \
    Desktop name;             \
    if (!name) GTEST_SKIP() << "needs an X server (QOR_TEST_PLATFORM=xcb under xvfb-run)"

// The title of the main window while a document is shown ends with its path.
std::string shown(const std::string& path) { return " - " + path; }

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
    // The socket's folder is the person's own; here another user is let as far as the socket.
    const auto deadline = Clock::now() + std::chrono::milliseconds(StepMs);
    while (!fileExists(person.socketPath()) && Clock::now() < deadline) usleep(10000);
    ASSERT_TRUE(fileExists(person.socketPath()));
    chmod((person.root + "/runtime/qor").c_str(), 0755);
    chmod(person.socketPath().c_str(), 0777);

    // The other user cannot pass the test's private folders on the way to the socket: it
    // reaches the socket's folder through a descriptor opened before it became that user.
    const int folder = open((person.root + "/runtime/qor").c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(folder, 0);
    const std::string reachable = "/proc/self/fd/" + std::to_string(folder) + "/editor.sock";
    const pid_t child = fork();
    if (child == 0) {
        if (setgid(65534) != 0 || setuid(65534) != 0) _exit(20);
        prctl(PR_SET_DUMPABLE, 1);  // /proc/self stays this process's own after the change
        const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strncpy(address.sun_path, reachable.c_str(), sizeof address.sun_path - 1);
        if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) _exit(21);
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
    EXPECT_EQ(desktop.find(run.pid, "Scratch Pad Not Loaded"), 0u) << "told more than once:\n" << desktop.describe();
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
