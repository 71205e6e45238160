// Runs one test process in a home of its own under the given folder: ctest runs tests side by
// side, and tests that use fixed file names in TMPDIR, the registry store or the lock folder
// must not meet. The folder goes when the process ends.
//   isolate BASE [NAME=value...] COMMAND [ARGUMENTS...]
// The NAME=value words before the command are set in its environment, as env(1) sets them.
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
    for (const char* sub : {"/config", "/data", "/runtime", "/tmp"}) {
        if (mkdir((home + sub).c_str(), 0777) != 0) {
            const int status = fail("cannot make", home + sub);
            removeTree(home);
            return status;
        }
    }
    chmod((home + "/runtime").c_str(), 0700);

    const char* platform = std::getenv("QOR_TEST_PLATFORM");
    setenv("QT_QPA_PLATFORM", platform && *platform ? platform : "offscreen", 1);
    setenv("HOME", home.c_str(), 1);
    setenv("XDG_CONFIG_HOME", (home + "/config").c_str(), 1);
    setenv("XDG_DATA_HOME", (home + "/data").c_str(), 1);
    setenv("XDG_RUNTIME_DIR", (home + "/runtime").c_str(), 1);
    setenv("TMPDIR", (home + "/tmp").c_str(), 1);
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
