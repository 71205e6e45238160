// Runs one test process in a home of its own under the given folder: ctest runs tests side by
// side, and tests that use fixed file names in TMPDIR, the registry store or the lock folder
// must not meet. The folder goes when the process ends.
//   isolate BASE [NAME=value...] COMMAND [ARGUMENTS...]
// The NAME=value words before the command are set in its environment, as env(1) sets them.
//
// The suite may run from a terminal of a desktop session: every per-user folder (settings,
// data, cache, state, runtime, temporary files) is the test's own, and what would reach the
// person's running session is cut off (their session bus, session manager, agents, sound
// server, desktop). Libraries a test loads write there on their own: the event sounds' library
// its cache, a window manager a test starts its log. The person's display goes too: only a run
// that asks for an X server of its own (QOR_TEST_PLATFORM=xcb, with DISPLAY and XAUTHORITY
// naming the test command's server) keeps them. XDG_CONFIG_DIRS and XDG_DATA_DIRS stay: they
// name the system's folders, which the window manager reads its defaults from.
//
// A program rather than a shell script: it starts before every one of the suite's thousands of
// test processes, and the script's own processes (mkdir, mktemp, chmod, env, rm) cost 30 ms of
// processor time each time, a minute and more of the whole test command on two cores.
//
// The input is never the terminal (ctest passes its own on): a program a test starts that reads
// its input would wait there for keys, so the suite would hang at a terminal and not in CI.
// Windows are drawn offscreen unless a run asks for a real display (QOR_TEST_PLATFORM=xcb
// under an X server for the window tests).
// The exit status is the command's, or 128 + the signal that ended it, as a shell gives it;
// 126 or 127 when it cannot be started.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <ftw.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

int fail(const char* what, const std::string& path)
{
    std::fprintf(stderr, "isolate: %s %s: %s\n", what, path.c_str(), std::strerror(errno));
    return 1;
}

// mkdir -p: every missing folder of the path.
bool makePath(const std::string& path)
{
    for (size_t at = 1; at <= path.size(); ++at) {
        if (at < path.size() && path[at] != '/')
            continue;
        const std::string part = path.substr(0, at);
        if (mkdir(part.c_str(), 0777) != 0 && errno != EEXIST)
            return false;
    }
    struct stat info;
    return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

int removeEntry(const char* path, const struct stat*, int kind, struct FTW*)
{
    // A folder a test left without permissions is opened up so that its contents go too.
    if (kind == FTW_DNR)
        chmod(path, 0700);
    remove(path);
    return 0;
}

void removeTree(const std::string& path)
{
    // Depth first, links removed and never followed, other file systems never entered.
    nftw(path.c_str(), removeEntry, 16, FTW_DEPTH | FTW_PHYS | FTW_MOUNT);
    // A folder that could not be read was opened up on the way: once more for its contents.
    if (access(path.c_str(), F_OK) == 0)
        nftw(path.c_str(), removeEntry, 16, FTW_DEPTH | FTW_PHYS | FTW_MOUNT);
}

// The per-user folders, each under the test's home: the variable and the folder's name.
struct Folder {
    const char* variable;
    const char* name;
};
const Folder Folders[] = {
    {"XDG_CONFIG_HOME", "config"}, {"XDG_DATA_HOME", "data"}, {"XDG_CACHE_HOME", "cache"},
    {"XDG_STATE_HOME", "state"},   {"XDG_RUNTIME_DIR", "runtime"}, {"TMPDIR", "tmp"},
};

// What leads to the person's running session rather than to a folder: removed.
const char* const SessionVariables[] = {
    "WAYLAND_DISPLAY", "SESSION_MANAGER", "ICEAUTHORITY", "SSH_AUTH_SOCK", "SSH_AGENT_PID",
    "GPG_AGENT_INFO", "GNOME_KEYRING_CONTROL", "PULSE_SERVER", "PULSE_COOKIE", "XDG_SESSION_ID",
    "XDG_SESSION_PATH", "XDG_SEAT", "XDG_SEAT_PATH", "XDG_VTNR", "XDG_SESSION_TYPE", "XDG_SESSION_CLASS",
    "XDG_SESSION_DESKTOP", "XDG_CURRENT_DESKTOP", "DESKTOP_SESSION", "GNOME_DESKTOP_SESSION_ID",
    "KDE_FULL_SESSION", "KDE_SESSION_VERSION", "KDE_SESSION_UID",
};

// Whether the run asks for an X server of its own rather than drawing offscreen.
bool onXServer(const char* platform) { return platform && std::strncmp(platform, "xcb", 3) == 0; }

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: isolate BASE [NAME=value...] COMMAND [ARGUMENTS...]\n");
        return 2;
    }
    const std::string base = argv[1];
    if (!makePath(base))
        return fail("cannot make", base);
    std::string pattern = base + "/run.XXXXXX";
    if (!mkdtemp(pattern.data()))
        return fail("cannot make a folder in", base);
    const std::string home = pattern;
    for (const Folder& folder : Folders) {
        const std::string path = home + "/" + folder.name;
        if (mkdir(path.c_str(), 0777) != 0) {
            const int status = fail("cannot make", path);
            removeTree(home);
            return status;
        }
        setenv(folder.variable, path.c_str(), 1);
    }
    chmod((home + "/runtime").c_str(), 0700);

    const char* platform = std::getenv("QOR_TEST_PLATFORM");
    setenv("QT_QPA_PLATFORM", platform && *platform ? platform : "offscreen", 1);
    if (!onXServer(platform)) {
        unsetenv("DISPLAY");
        unsetenv("XAUTHORITY");
    }
    for (const char* name : SessionVariables)
        unsetenv(name);
    // A bus of the test's own that nobody serves: a library that looks for the session bus
    // fails at once, and never starts one (as it may when no address is set).
    setenv("DBUS_SESSION_BUS_ADDRESS", ("unix:path=" + home + "/runtime/bus").c_str(), 1);
    setenv("HOME", home.c_str(), 1);
    setenv("QOR_REGISTRY", (home + "/registry.db").c_str(), 1);
    int first = 2;
    for (; first < argc && std::strchr(argv[first], '=') && argv[first][0] != '='; ++first) {
        const char* word = argv[first];
        const char* equals = std::strchr(word, '=');
        setenv(std::string(word, equals).c_str(), equals + 1, 1);
    }
    if (first == argc) {
        std::fprintf(stderr, "isolate: no command\n");
        removeTree(home);
        return 2;
    }

    std::fflush(nullptr);
    const pid_t child = fork();
    if (child < 0) {
        const int status = fail("cannot start", argv[first]);
        removeTree(home);
        return status;
    }
    if (child == 0) {
        const int input = open("/dev/null", O_RDONLY);
        if (input >= 0 && input != STDIN_FILENO) {
            dup2(input, STDIN_FILENO);
            close(input);
        }
        execvp(argv[first], argv + first);
        const int error = errno;
        std::fprintf(stderr, "isolate: cannot run %s: %s\n", argv[first], std::strerror(error));
        _exit(error == ENOENT ? 127 : 126);
    }
    int status = 0;
    while (waitpid(child, &status, 0) < 0) {
        if (errno != EINTR) {
            status = 1 << 8;
            break;
        }
    }
    removeTree(home);
    if (WIFSIGNALED(status))
        return 128 + WTERMSIG(status);
    return WEXITSTATUS(status);
}
