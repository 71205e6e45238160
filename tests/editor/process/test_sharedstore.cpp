// One settings store shared by the processes of one person: the running editor on the X
// server, a later start that hands its file over, a second editor, qorvalidate runs, and an
// editor killed at a random point. After every round the store is whole, no store file a
// live process holds has been deleted under it, and every value reported saved is read by a
// new connection.

#include <gtest/gtest.h>
#include <spawn.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <random>
#include <string>
#include <vector>

#include "drive.h"
#include "qor_process.h"

#include <X11/keysym.h>

namespace {

using namespace qorprocess;

const char FixtureKey[] = "Software\\Velmora\\Qor ZEVE Rezevazev Lite v2\\Fixture";
const char EditorOptionsTitle[] = "Integrated Editor Options";
// The right margin every editor of the fixture starts with, and the one the stored value is
// set to behind the running editor's back.
const int EditorRightMargin = 80;
// Bits of the interface words the editor options' boxes turn: Alt+X the menus' style (Flags3),
// Alt+R and Alt+U revalidating on reload and validating when opened (Flags2V45).
const int OfficeXPStyleMenus = 0x10;
const int AutoValidateOnReload = 0x20000000;
const int AutoValidateWhenOpened = 0x2;
const int NewInstanceQuery = 0x10000000;

std::string toolPath(const char* name)
{
    const std::string program = QOR_PROGRAM;
    return program.substr(0, program.rfind('/') + 1) + name;
}

// Runs a program of the build to its end: its exit code (-1 when it could not start).
int runTool(const std::string& path, const std::vector<std::string>& arguments,
            const std::vector<std::string>& environment)
{
    std::vector<std::string> args{path};
    args.insert(args.end(), arguments.begin(), arguments.end());
    ExecWords argv(std::move(args)), envp(environment);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    const int spawned = posix_spawn(&pid, argv.first(), &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) return -1;
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// The files of the store (the file, its log and its shared index) a process holds open, as
// /proc shows them: a file deleted under it ends in " (deleted)".
std::vector<std::string> storeFilesOf(pid_t pid, const std::string& store)
{
    std::vector<std::string> files;
    const std::string folder = "/proc/" + std::to_string(pid) + "/fd";
    for (const std::string& fd : namesIn(folder)) {
        char target[PATH_MAX];
        const ssize_t n = readlink((folder + "/" + fd).c_str(), target, sizeof target - 1);
        if (n <= 0) continue;
        const std::string link(target, static_cast<size_t>(n));
        if (startsWith(link, store)) files.push_back(link);
    }
    return files;
}

// What the store's own check says of it ("ok" when whole).
std::string integrityOf(const std::string& store)
{
    sqlite3* db = nullptr;
    std::string verdict = "cannot be opened";
    if (sqlite3_open_v2(store.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_busy_timeout(db, 5000);
        sqlite3_stmt* q = nullptr;
        if (sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &q, nullptr) == SQLITE_OK) {
            verdict.clear();
            while (sqlite3_step(q) == SQLITE_ROW)
                verdict += reinterpret_cast<const char*>(sqlite3_column_text(q, 0));
        }
        sqlite3_finalize(q);
    }
    sqlite3_close(db);
    return verdict;
}

// Keys sent to a window of another process once it has the input focus (the program gives it
// to a dialog it opens), as a desktop's key tool sends them: to that window alone, so that a
// key never lands in another window. Each key with its modifier state (Mod1Mask: Alt). False
// when the window did not get the focus.
struct SentKey {
    KeySym symbol;
    unsigned state;
};
bool pressKeys(Desktop& desktop, Window window, const std::vector<SentKey>& keys)
{
    Display* display = XOpenDisplay(nullptr);
    if (!display) return false;
    const auto focused = [&] {
        Window focus = 0;
        int revert = 0;
        XGetInputFocus(display, &focus, &revert);
        return focus == window;
    };
    const bool ready = desktop.waitFor(focused, 5000);
    for (const SentKey& sent : keys) {
        if (!ready) break;
        XKeyEvent key{};
        key.display = display;
        key.window = window;
        key.root = DefaultRootWindow(display);
        key.time = CurrentTime;
        key.same_screen = True;
        key.state = sent.state;
        key.keycode = XKeysymToKeycode(display, sent.symbol);
        for (const int type : {KeyPress, KeyRelease}) {
            key.type = type;
            XEvent event{};
            event.xkey = key;
            XSendEvent(display, window, True, type == KeyPress ? KeyPressMask : KeyReleaseMask, &event);
        }
        XSync(display, False);
    }
    XCloseDisplay(display);
    return ready;
}

// The documents an editor has open that reopened `last` and then opened `more`, in order.
std::vector<std::string> opened(std::vector<std::string> last, const std::vector<std::string>& more)
{
    for (const std::string& file : more)
        if (std::find(last.begin(), last.end(), file) == last.end()) last.push_back(file);
    return last;
}

std::vector<std::string> withRuntime(std::vector<std::string> env, const std::string& folder)
{
    std::erase_if(env, [](const std::string& e) { return startsWith(e, "XDG_RUNTIME_DIR="); });
    env.push_back("XDG_RUNTIME_DIR=" + folder);
    return env;
}

// Where a round kills the running editor: after the hand-over, after the validation runs, or
// after it saved its options (or it is closed then, as a person closes it).
enum KillPoint { AfterHandOver, AfterValidation, AfterSaving, NotKilled };

TEST(SharedStore, ProcessesOfOnePersonKeepTheStoreWholeAndEverySavedValue)
{
    REQUIRE_DESKTOP(desktop);
    Person person;
    person.setInteger(InterfaceKey, "RightMargin", EditorRightMargin);
    const std::string a = person.page("a.html"), b = person.page("b.html"), c = person.page("c.html");
    const std::string secondRuntime = person.root + "/runtime2";
    mkdir(secondRuntime.c_str(), 0700);
    const unsigned seed = std::random_device{}();
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 random(seed);

    // Every store file a live process holds is still linked, and each holds one connection.
    const auto linked = [&](Process& run, const char* step) {
        if (run.exitCode(0) != -1) return;
        const std::vector<std::string> files = storeFilesOf(run.pid, person.registry);
        int connections = 0;
        for (const std::string& file : files) {
            EXPECT_EQ(file.find("(deleted)"), std::string::npos) << step << ": " << file;
            if (file == person.registry) ++connections;
        }
        EXPECT_EQ(connections, 1) << step;
    };

    const int rounds = 6;
    for (int round = 0; round < rounds; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        const KillPoint kill = static_cast<KillPoint>(random() % 4);
        const std::vector<std::string> editorFiles = opened(person.lastOpenFiles(), {a, b});
        Process editor({a}, person.environment());
        const Window main = desktop.waitForWindow(editor.pid, shown(a));
        ASSERT_NE(main, 0u) << desktop.describe();
        // Killed, and gone before anything is looked at again.
        const auto killEditor = [&] {
            ::kill(editor.pid, SIGKILL);
            editor.exitCode();
        };
        // A value another process saved while the editor runs.
        person.setInteger(FixtureKey, ("Round" + std::to_string(round)).c_str(), round);
        linked(editor, "started");

        Process handOver({b}, person.environment());
        EXPECT_EQ(handOver.exitCode(), 7);
        EXPECT_TRUE(desktop.waitFor([&] { return desktop.title(main).find(shown(b)) != std::string::npos; }));
        linked(editor, "after the hand-over");
        if (kill == AfterHandOver) killEditor();

        for (int run = 0; run < 2; ++run)
            EXPECT_EQ(runTool(toolPath("qorvalidate"), {"-q", c}, person.environment()), 0);
        linked(editor, "after qorvalidate");
        if (kill == AfterValidation) killEditor();

        std::vector<std::string> secondFiles;
        {
            // A second editor of its own, which ends first; its shut-down writes its settings.
            secondFiles = opened(person.lastOpenFiles(), {c});
            Process second({c}, withRuntime(person.environment(), secondRuntime));
            const Window window = desktop.waitForWindow(second.pid, shown(c));
            ASSERT_NE(window, 0u) << desktop.describe();
            linked(second, "second editor");
            linked(editor, "beside the second editor");
            desktop.close(window);
            EXPECT_EQ(second.exitCode(), 0);
        }
        linked(editor, "after the second editor");

        int menus = -1;
        if (kill == AfterSaving || kill == NotKilled) {
            // The stored margin changed behind the editor's back (another program saved it);
            // the editor's options' OK writes what the person changed there (the menus' style)
            // and keeps the margin it did not change, and what it wrote must outlast a kill.
            person.setInteger(InterfaceKey, "RightMargin", 900 + round);
            menus = person.integer(InterfaceKey, "Flags3") ^ OfficeXPStyleMenus;
            Process options({"-4"}, person.environment());
            EXPECT_EQ(options.exitCode(), 7);
            const Window dialog = desktop.waitForWindow(editor.pid, EditorOptionsTitle);
            ASSERT_NE(dialog, 0u) << desktop.describe();
            ASSERT_TRUE(pressKeys(desktop, dialog, {{XK_x, Mod1Mask}, {XK_Return, 0}}))
                << "the options never had the input focus";
            EXPECT_TRUE(desktop.waitFor([&] { return desktop.find(editor.pid, EditorOptionsTitle) != dialog; }));
            EXPECT_TRUE(desktop.waitFor([&] { return person.integer(InterfaceKey, "Flags3") == menus; }))
                << "the editor's options were never saved";
            linked(editor, "after saving the options");
            if (kill == AfterSaving) {
                killEditor();
            } else {
                desktop.close(main);
                EXPECT_EQ(editor.exitCode(), 0);
            }
        }
        EXPECT_NE(editor.exitCode(), -1);

        EXPECT_EQ(integrityOf(person.registry), "ok");
        for (int saved = 0; saved <= round; ++saved)
            EXPECT_EQ(person.integer(FixtureKey, ("Round" + std::to_string(saved)).c_str()), saved);
        if (kill == AfterSaving || kill == NotKilled) {
            EXPECT_EQ(person.integer(InterfaceKey, "RightMargin"), 900 + round);
            EXPECT_EQ(person.integer(InterfaceKey, "Flags3"), menus);
            person.setInteger(InterfaceKey, "RightMargin", EditorRightMargin);
        }
        // The last editor that ended normally wrote its documents, after those of the second
        // editor, which ended while it ran (the next start reopens what both had open).
        EXPECT_EQ(person.lastOpenFiles(), kill == NotKilled ? opened(secondFiles, editorFiles) : secondFiles);
    }
}

// Two editors of one person at once, each with its own window: an option one saves is not
// undone when the other, which never touched it, ends, and an option the other saves later of
// the same word is kept beside it.
TEST(SharedStore, AnOptionOneEditorSavedOutlastsTheOthersExit)
{
    REQUIRE_DESKTOP(desktop);
    Person person;
    const std::string a = person.page("a.html"), b = person.page("b.html");
    const std::string runtimeB = person.root + "/runtime2";
    mkdir(runtimeB.c_str(), 0700);
    const std::vector<std::string> envA = person.environment();
    const std::vector<std::string> envB = withRuntime(person.environment(), runtimeB);
    const int flags = person.integer(InterfaceKey, "Flags2V45");

    // Ticks or clears one box of the editor's options in the editor that `env` reaches.
    const auto turnOption = [&](Process& editor, const std::vector<std::string>& env, KeySym letter) {
        Process options({"-4"}, env);
        EXPECT_EQ(options.exitCode(), 7);
        const Window dialog = desktop.waitForWindow(editor.pid, EditorOptionsTitle);
        ASSERT_NE(dialog, 0u) << desktop.describe();
        ASSERT_TRUE(pressKeys(desktop, dialog, {{letter, Mod1Mask}, {XK_Return, 0}}));
        EXPECT_TRUE(desktop.waitFor([&] { return desktop.find(editor.pid, EditorOptionsTitle) != dialog; }));
    };
    const auto end = [&](Process& editor, Window window) {
        desktop.close(window);
        EXPECT_EQ(editor.exitCode(), 0);
    };

    // B saves an option and ends; A ends without having touched it.
    {
        Process editorA({a}, envA), editorB({b}, envB);
        const Window mainA = desktop.waitForWindow(editorA.pid, shown(a));
        const Window mainB = desktop.waitForWindow(editorB.pid, shown(b));
        ASSERT_TRUE(mainA && mainB) << desktop.describe();
        turnOption(editorB, envB, XK_r);
        EXPECT_TRUE(desktop.waitFor(
            [&] { return person.integer(InterfaceKey, "Flags2V45") == (flags ^ AutoValidateOnReload); }));
        end(editorB, mainB);
        end(editorA, mainA);
        EXPECT_EQ(person.integer(InterfaceKey, "Flags2V45"), flags ^ AutoValidateOnReload);
    }
    // The next start reads it; then B saves another option of the same word and ends, and A
    // saves a third after it: all three are kept.
    {
        Process editorA({a}, envA), editorB({b}, envB);
        const Window mainA = desktop.waitForWindow(editorA.pid, shown(a));
        const Window mainB = desktop.waitForWindow(editorB.pid, shown(b));
        ASSERT_TRUE(mainA && mainB) << desktop.describe();
        turnOption(editorB, envB, XK_u);
        end(editorB, mainB);
        turnOption(editorA, envA, XK_i);
        const int both = flags ^ AutoValidateOnReload ^ AutoValidateWhenOpened ^ NewInstanceQuery;
        EXPECT_TRUE(desktop.waitFor([&] { return person.integer(InterfaceKey, "Flags2V45") == both; }));
        end(editorA, mainA);
        EXPECT_EQ(person.integer(InterfaceKey, "Flags2V45"), both);
    }
}

}  // namespace
