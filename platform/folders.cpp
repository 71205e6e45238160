// The folders the program reads from and writes to.
#include "platform/folders.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <mutex>
#include <vector>

namespace qor::platform {

namespace {

std::string stripTrailingSlashes(std::string path)
{
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    return path;
}

// An environment value that names an absolute path; relative values are ignored, as the
// base-directory rules ask.
std::string absoluteEnv(const char* name)
{
    const char* v = std::getenv(name);
    if (!v || v[0] != '/') return {};
    return stripTrailingSlashes(v);
}

std::string homeDir()
{
    std::string home = absoluteEnv("HOME");
    if (!home.empty()) return home;
    long size = sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buf(size > 0 ? static_cast<size_t>(size) : 16384);
    struct passwd pw;
    struct passwd* result = nullptr;
    if (getpwuid_r(getuid(), &pw, buf.data(), buf.size(), &result) == 0 && result && result->pw_dir &&
        result->pw_dir[0] == '/')
        return stripTrailingSlashes(result->pw_dir);
    return {};
}

// True when `path` is a real folder (not a link) owned by us and closed to others.
bool isPrivateFolder(const std::string& path)
{
    struct stat st;
    if (lstat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != getuid()) return false;
    if ((st.st_mode & 077) != 0 && chmod(path.c_str(), 0700) != 0) return false;
    return true;
}

std::mutex fallbackMutex;
std::string fallbackRuntime;  // per-process folder when the shared one cannot be trusted

// The runtime folder is asked for by every lock the engine makes when it is loaded. Once made
// (or found) and checked, a later asking only looks that it is still our private folder, with
// one look instead of making, looking and checking again. Made on first use: the locks are
// made while static objects of other files are being constructed.
struct CheckedRuntime {
    std::mutex mutex;
    std::string path;
    uid_t owner = 0;
};

CheckedRuntime& checkedRuntime()
{
    static CheckedRuntime checked;
    return checked;
}

bool stillPrivateFolder(const std::string& path, uid_t owner)
{
    struct stat st;
    return lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == owner &&
           (st.st_mode & 077) == 0;
}

}  // namespace

bool makeFolders(const std::string& path, unsigned mode)
{
    if (path.empty()) return false;
    struct stat st;
    if (stat(path.c_str(), &st) == 0) return S_ISDIR(st.st_mode);
    size_t pos = 0;
    while (pos != std::string::npos) {
        pos = path.find('/', pos + 1);
        const std::string part = path.substr(0, pos);
        if (part.empty()) continue;
        if (mkdir(part.c_str(), static_cast<mode_t>(mode)) != 0 && errno != EEXIST) return false;
    }
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::string installDir()
{
    const char* over = std::getenv("QOR_INSTALL_DIR");
    if (over && over[0]) return stripTrailingSlashes(over);
    char buf[PATH_MAX];
    const ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n <= 0) return {};
    std::string exe(buf, static_cast<size_t>(n));
    const size_t slash = exe.rfind('/');
    if (slash == std::string::npos) return {};
    return slash == 0 ? std::string("/") : exe.substr(0, slash);
}

std::string configDir()
{
    std::string base = absoluteEnv("XDG_CONFIG_HOME");
    if (base.empty()) {
        const std::string home = homeDir();
        if (home.empty()) return {};
        base = home + "/.config";
    }
    const std::string dir = base + "/qor";
    return makeFolders(dir, 0700) ? dir : std::string();
}

std::string userDataDir()
{
    std::string base = absoluteEnv("XDG_DATA_HOME");
    if (base.empty()) {
        const std::string home = homeDir();
        if (home.empty()) return {};
        base = home + "/.local/share";
    }
    const std::string dir = base + "/qor";
    return makeFolders(dir, 0700) ? dir : std::string();
}

std::string tempDir()
{
    std::string dir = absoluteEnv("TMPDIR");
    return dir.empty() ? std::string("/tmp") : dir;
}

std::string runtimeDir()
{
    const std::string xdg = absoluteEnv("XDG_RUNTIME_DIR");
    if (!xdg.empty()) {
        const std::string dir = xdg + "/qor";
        CheckedRuntime& checked = checkedRuntime();
        std::lock_guard<std::mutex> lock(checked.mutex);
        if (dir == checked.path && stillPrivateFolder(dir, checked.owner)) return dir;
        if (makeFolders(dir, 0700) && isPrivateFolder(dir)) {
            checked.path = dir;
            checked.owner = getuid();
            return dir;
        }
    }
    // No runtime folder: one per user under the temporary folder. Someone else may have
    // made that name first (the temporary folder is shared), so it is used only when it
    // is ours and private; otherwise this process makes a fresh one of its own.
    const std::string tmp = tempDir();
    const std::string dir = tmp + "/qor-runtime-" + std::to_string(getuid());
    if ((mkdir(dir.c_str(), 0700) == 0 || errno == EEXIST) && isPrivateFolder(dir)) return dir;
    std::lock_guard<std::mutex> lock(fallbackMutex);
    if (fallbackRuntime.empty() || !isPrivateFolder(fallbackRuntime)) {
        std::string tmpl = dir + "-XXXXXX";
        std::vector<char> name(tmpl.begin(), tmpl.end());
        name.push_back('\0');
        if (!mkdtemp(name.data())) return {};
        fallbackRuntime = name.data();
    }
    return fallbackRuntime;
}

}  // namespace qor::platform
