// Starting and ending `qor` where something stands in the way: no X server at the display
// named, a settings store that may only be read or that another program keeps locked, and the
// engine's options dialog open in another program.
#include <fcntl.h>
#include <sqlite3.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <QDir>
#include <QLibraryInfo>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "engine_api/optionswindowlock.h"
#include "platform/installentries.h"
#include "platform/namedlock.h"
#include "qor_process.h"
#include "read_only_file.h"
#include "scoped_env.h"

namespace {

using namespace qorprocess;

const char SettingsNotSavedCaption[] = "ZEVE Rezevazev: Settings Not Saved";
const char SettingsStoreCaption[] = "ZEVE Rezevazev: Settings Store";
const char WelcomeCaption[] = "ZEVE Rezevazev: View Getting Started Page?";
const char AssociationsCaption[] = "ZEVE Rezevazev: Add Associations To The Desktop?";
const char UpdateCheckCaption[] = "ZEVE Rezevazev: Check For Updates?";
// The main window, by its title: the product, then the document's name when it has one (the
// splash's title starts the same).
bool isMainWindowTitle(const std::string& title)
{
    const std::string product = "Qor ZEVE Rezevazev Lite v3.50";
    return title == product || startsWith(title, product + " - ");
}

// The folder of the program and its data files.
std::string installFolder()
{
    const std::string program = QOR_PROGRAM;
    return program.substr(0, program.rfind('/'));
}

// The person's environment with `name` set to `value` (left out when the value is empty).
std::vector<std::string> withVariable(std::vector<std::string> env, const std::string& name,
                                      const std::string& value)
{
    std::erase_if(env, [&](const std::string& e) { return startsWith(e, name + "="); });
    if (!value.empty()) env.push_back(name + "=" + value);
    return env;
}

// The boxes a program showed, by title; each is answered as its close button does.
struct Boxes {
    std::vector<std::string> seen;
    int count(const std::string& title) const { return int(std::count(seen.begin(), seen.end(), title)); }

    // Closes the boxes the program shows now; true when there was one.
    bool close(Desktop& desktop, Process& run)
    {
        const size_t before = seen.size();
        for (const char* caption : {SettingsNotSavedCaption, SettingsStoreCaption, WelcomeCaption,
                                    AssociationsCaption, UpdateCheckCaption})
            if (Window box = desktop.find(run.pid, caption)) {
                seen.push_back(caption);
                desktop.close(box);
                // Gone before it is looked for again.
                desktop.waitFor([&] { return desktop.find(run.pid, caption) != box; });
            }
        return seen.size() != before;
    }
    // Until the main window shows: 0 when the program ended first.
    Window untilMainWindow(Desktop& desktop, Process& run)
    {
        Window main = 0;
        desktop.waitFor([&] {
            if ((main = desktop.find(run.pid, isMainWindowTitle)) != 0) return true;
            close(desktop, run);
            return run.exitCode(0) != -1;
        });
        return main;
    }
    // Closes the main window and answers the boxes until the program ends: its exit code. A
    // box of the first idle pass may have come up as the window was asked to close, and the
    // request went nowhere: it is made again once the box is answered.
    int untilEnd(Desktop& desktop, Process& run, Window main)
    {
        desktop.close(main);
        desktop.waitFor([&] {
            if (close(desktop, run) && desktop.find(run.pid, isMainWindowTitle) == main) desktop.close(main);
            return run.exitCode(0) != -1;
        });
        return run.exitCode(0);
    }
};

// A display the program cannot use, X or Wayland: it says so in one line, naming the display,
// and ends with 1, whether no server answers there, none is named, or Qt has no Wayland plugin
// for a compositor that answers.
TEST(StartupProcess, ADisplayThatCannotBeUsedIsSaidInOneLineWithOne)
{
    Person person;
    // A display number no X server listens on.
    int number = 250;
    while (fileExists("/tmp/.X11-unix/X" + std::to_string(number))) ++number;
    // A compositor's socket that takes connections. It is bound through the runtime folder's
    // descriptor: the folder's own path may be longer than a socket address holds (a deep
    // checkout).
    const int runtime = open((person.root + "/runtime").c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(runtime, 0);
    const std::string answering = "/proc/self/fd/" + std::to_string(runtime) + "/wayland-answering";
    const int listener = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    ASSERT_LT(answering.size(), sizeof address.sun_path);
    std::memcpy(address.sun_path, answering.c_str(), answering.size() + 1);
    ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(listen(listener, 4), 0);
    close(runtime);
    const bool waylandPlugin = !QDir(QLibraryInfo::path(QLibraryInfo::PluginsPath) + "/platforms")
                                    .entryList({"libqwayland*"}, QDir::Files)
                                    .isEmpty();
    struct Case {
        std::string display, wayland;
        bool applies = true;
    };
    const Case cases[] = {
        {":" + std::to_string(number), ""},
        {"", ""},
        {"", "wayland-nobody-here"},
        {"", "wayland-answering", !waylandPlugin},  // with the plugin, Qt could use it
    };
    std::vector<std::string> env = withVariable(person.environment(), "QT_QPA_PLATFORM", "");
    const std::string errors = person.root + "/stderr.txt";
    for (const Case& c : cases) {
        if (!c.applies) continue;
        SCOPED_TRACE("DISPLAY=" + c.display + " WAYLAND_DISPLAY=" + c.wayland);
        Process run({}, withVariable(withVariable(env, "DISPLAY", c.display), "WAYLAND_DISPLAY", c.wayland),
                    {}, Process::AllRights, errors);
        ASSERT_TRUE(run.started());
        EXPECT_EQ(run.exitCode(), 1);
        const std::string said = readFile(errors);
        EXPECT_TRUE(startsWith(said, "qor: ")) << said;
        EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
        const std::string named = c.display + c.wayland;
        if (!named.empty()) {
            EXPECT_NE(said.find(named), std::string::npos) << said;
        }
    }
    close(listener);
}

TEST(StartupProcess, AStoreThatTakesNoWritesIsReportedOnceAndTheEditorEndsNormally)
{
    REQUIRE_DESKTOP(desktop);
    Person person;
    // A store the program has used before: it holds what an install leaves in it.
    qor::platform::registryReopen(person.registry);
    qor::platform::writeMissingInstallEntries(installFolder());
    qor::platform::registryReopen();
    ReadOnlyFile readOnly(person.registry);
    if (!readOnly.made()) GTEST_SKIP() << "the file system keeps no immutable flag for root";
    Process run({person.page("a.html")}, person.environment());
    Boxes boxes;
    const Window window = boxes.untilMainWindow(desktop, run);
    ASSERT_NE(window, 0u) << "ended with " << run.exitCode(0) << "; shown:\n" << desktop.describe();
    EXPECT_EQ(boxes.untilEnd(desktop, run, window), 0) << desktop.describe();
    EXPECT_EQ(boxes.count(SettingsNotSavedCaption), 1);
}

TEST(StartupProcess, AStoreAnotherProgramKeepsLockedMeansDefaults)
{
    REQUIRE_DESKTOP(desktop);
    Person person;
    person.setInteger(InterfaceKey, "MainFormWidth", 700);
    // Another program holds the store's file locked for as long as the editor runs.
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(person.registry.c_str(), &other), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(other,
                           "PRAGMA locking_mode=EXCLUSIVE; BEGIN EXCLUSIVE; "
                           "UPDATE vals SET data = data WHERE 0;",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    Process run({}, person.environment());
    Boxes boxes;
    const Window window = boxes.untilMainWindow(desktop, run);
    ASSERT_NE(window, 0u) << "ended with " << run.exitCode(0) << "; shown:\n" << desktop.describe();
    // The engine library opens the store through its own copy of the settings layer: the
    // store is reported once all the same.
    EXPECT_EQ(boxes.count(SettingsStoreCaption), 1);
    EXPECT_EQ(boxes.untilEnd(desktop, run, window), 0) << desktop.describe();
    sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(other);
    // The store is as the other program left it.
    EXPECT_EQ(person.integer(InterfaceKey, "MainFormWidth"), 700);
}

// A top-level window of another program on the X server, shown with a title.
class OtherProgramWindow {
public:
    explicit OtherProgramWindow(const std::string& title)
    {
        display_ = XOpenDisplay(nullptr);
        if (!display_) return;
        window_ =
            XCreateSimpleWindow(display_, DefaultRootWindow(display_), 40, 40, 300, 200, 0, 0, 0xC0C0C0);
        XStoreName(display_, window_, title.c_str());
        XChangeProperty(display_, window_, XInternAtom(display_, "_NET_WM_NAME", False),
                        XInternAtom(display_, "UTF8_STRING", False), 8, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(title.data()), int(title.size()));
        XSelectInput(display_, window_, StructureNotifyMask);
        XMapWindow(display_, window_);
        for (XEvent event;
             XWindowEvent(display_, window_, StructureNotifyMask, &event), event.type != MapNotify;) {}
    }
    ~OtherProgramWindow()
    {
        if (display_) XCloseDisplay(display_);
    }
    Window window() const { return window_; }
    // The window that has the server's input focus now.
    Window focused()
    {
        Window focus = 0;
        int revert = 0;
        XGetInputFocus(display_, &focus, &revert);
        return focus;
    }

private:
    Display* display_ = nullptr;
    Window window_ = 0;
};

TEST(StartupProcess, AnOpenOptionsDialogIsBroughtForwardAndTheStartEndsWithTen)
{
    REQUIRE_DESKTOP(desktop);
    Person person;
    // Another program shows the engine's options dialog, and holds its lock meanwhile.
    OtherProgramWindow dialog(OptionsWindowTitle);
    ASSERT_NE(dialog.window(), 0u);
    std::optional<qor::platform::NamedLock> lock;
    {
        ScopedEnv runtime("XDG_RUNTIME_DIR", person.root + "/runtime");
        lock.emplace(OptionsWindowLockName);
        ASSERT_EQ(lock->acquire(0), qor::platform::LockResult::Acquired);
    }
    ASSERT_NE(dialog.focused(), dialog.window());

    Process run({}, person.environment());
    const Window box = desktop.waitForWindow(run.pid, "ZEVE Rezevazev: Close Window First");
    ASSERT_NE(box, 0u) << "ended with " << run.exitCode(0) << "; shown:\n" << desktop.describe();
    desktop.close(box);
    EXPECT_EQ(run.exitCode(), 10);
    EXPECT_EQ(dialog.focused(), dialog.window());
}

// The synchronous commits (fsync, fdatasync) of a first start, until the main window shows, the
// welcome question answered on the way: the defaults it writes go to the store in a few
// transactions, not one per value. The store's file is there, empty, as a first access makes
// it: making a new file costs SQLite five waits for the disk of its own, whatever is written.
TEST(StartupProcess, AFirstStartWritesItsDefaultsWithFewCommits)
{
    REQUIRE_DESKTOP(desktop);
    const char* strace = "/usr/bin/strace";
    if (access(strace, X_OK) != 0) GTEST_SKIP() << "needs strace to count the commits";
    Person person;
    std::remove(person.registry.c_str());
    qor::platform::registryReopen(person.registry);
    ASSERT_FALSE(qor::platform::registryOnDefaults());
    qor::platform::registryReopen();
    const std::string log = person.root + "/syncs.txt";
    Process run({}, person.environment(), {}, Process::AllRights, {},
                {strace, "-f", "-qq", "-e", "trace=fsync,fdatasync", "-e", "signal=none", "-o", log});
    // The editor is strace's child (a negative pid): only its windows are this test's, whatever
    // else the display shows while other tests run beside it.
    Window main = 0;
    desktop.waitFor([&] {
        if (Window welcome = desktop.find(-run.pid, WelcomeCaption)) desktop.close(welcome);
        main = desktop.find(-run.pid, isMainWindowTitle);
        return main != 0 || run.exitCode(0) != -1;
    });
    ASSERT_NE(main, 0u) << "ended with " << run.exitCode(0) << "; shown:\n" << desktop.describe();
    const std::string calls = readFile(log);
    int commits = 0;
    for (size_t at = 0; (at = calls.find("sync(", at)) != std::string::npos; ++at) ++commits;
    kill(desktop.ownerOf(main), SIGKILL);
    EXPECT_EQ(run.exitCode(), 128 + SIGKILL);
    EXPECT_LE(commits, 10) << calls;
    std::printf("synchronous commits before the main window: %d\n", commits);
}

}  // namespace
