// A program `qor` started as a person starts it, with a home, settings and runtime folder of
// the test's own, and the X server it shows its windows on, seen as a desktop sees it.
#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/capability.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "editor/app/prgupdatecheck.h"
#include "platform/registry.h"
#include "test_files.h"

// Last: the X headers define macros (None, Bool, Status) that other headers use as names.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

extern char** environ;

namespace qorprocess {

using Clock = std::chrono::steady_clock;

// How long a step may take on a busy machine; the tests wait for events, never for this long
// unless something is wrong.
inline const int StepMs = 30000;

inline const char ProductKey[] = "Software\\Velmora\\Qor ZEVE Rezevazev Lite v2";
inline const char InterfaceKey[] = "Software\\Velmora\\Qor ZEVE Rezevazev Lite v2\\Editor\\Interface";
inline const char LastOpenFilesKey[] = "Software\\Velmora\\Qor ZEVE Rezevazev Lite v2\\Editor\\LastOpenFiles";
// The interface options as they are by default, without the question before a hand-over.
inline const int InterfaceFlagsNoQuestion = 0x3FF78000 & ~0x10000000;

inline bool startsWith(const std::string& text, const std::string& prefix)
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

    // `errors` names a file that takes what the program writes to its standard error;
    // `launcher` starts the program in its stead (its words, then the program's).
    Process(const std::vector<std::string>& arguments, const std::vector<std::string>& environment,
            const std::string& folder = {}, Rights rights = AllRights, const std::string& errors = {},
            const std::vector<std::string>& launcher = {})
    {
        std::vector<std::string> args = launcher;
        args.push_back(QOR_PROGRAM);
        args.insert(args.end(), arguments.begin(), arguments.end());
        ExecWords argv(std::move(args)), envp(environment);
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
        if (!errors.empty())
            posix_spawn_file_actions_addopen(&actions, 2, errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (posix_spawn(&pid, argv.first(), &actions, nullptr, argv.data(), envp.data()) != 0) pid = -1;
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

    // A shown top-level window of the process (of any process for 0) whose title holds
    // `text`; 0 when none.
    Window find(pid_t pid, const std::string& text)
    {
        return find(pid, [&](const std::string& title) { return title.find(text) != std::string::npos; });
    }
    // A shown top-level window of the process (of any process for 0, of a child of process -pid
    // for a negative pid, as a program started under a tracer) whose title passes.
    Window find(pid_t pid, const std::function<bool(const std::string&)>& titled)
    {
        for (Window window : shownWindows())
            if (ownedBy(ownerOf(window), pid) && titled(title(window))) return window;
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

    // The process that shows the window.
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

private:
    static bool ownedBy(pid_t owner, pid_t pid)
    {
        if (pid >= 0) return pid == 0 || owner == pid;
        // The parent is the fourth field of /proc/PID/stat, after the name in parentheses.
        const std::string stat = readFile("/proc/" + std::to_string(owner) + "/stat");
        const size_t end = stat.rfind(')');
        return end != std::string::npos && end + 4 < stat.size() && std::atoi(stat.c_str() + end + 4) == -pid;
    }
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
    Display* display = nullptr;
    Window root = 0;
};

#define REQUIRE_DESKTOP(name) \
    Desktop name;             \
    if (!name) GTEST_SKIP() << "needs an X server (QOR_TEST_PLATFORM=xcb under xvfb-run)"

// The title of the main window while a document is shown ends with its path.
inline std::string shown(const std::string& path) { return " - " + path; }

}  // namespace qorprocess
