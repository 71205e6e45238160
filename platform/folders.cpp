// The folders the program reads from and writes to.
#include "platform/folders.h"

#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <cstring>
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

std::mutex fallbackMutex;
// The runtime folder in the temporary folder this process uses, removed at its end when unused.
// Kept where a signal handler can read it without a lock or an allocation: the path is written
// once before it is marked known (and only again for another path).
char fallbackPath[PATH_MAX];
volatile sig_atomic_t fallbackKnown = 0;

void noteFallbackRuntime(const std::string& dir)
{
    std::lock_guard<std::mutex> lock(fallbackMutex);
    if (fallbackKnown && dir == fallbackPath) return;
    if (dir.size() >= sizeof fallbackPath) return;
    fallbackKnown = 0;
    std::memcpy(fallbackPath, dir.c_str(), dir.size() + 1);
    fallbackKnown = 1;
}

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

// A folder of ours that was open to others may hold what they put there: a socket of theirs a
// second start would connect to, a lock file of theirs. It is closed first, so that nothing
// more comes in, and then cleared of every entry that is not ours; true when nothing of
// another user's is left.
bool closeAndClear(const std::string& path)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return false;
    if (::fchmod(fd, 0700) != 0) {
        ::close(fd);
        return false;
    }
    DIR* dir = ::fdopendir(fd);
    if (!dir) {
        ::close(fd);
        return false;
    }
    bool clear = true;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        if (name == "." || name == "..") continue;
        struct stat st;
        if (::fstatat(fd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
        if (st.st_uid == ::geteuid()) continue;
        if (::unlinkat(fd, name.c_str(), S_ISDIR(st.st_mode) ? AT_REMOVEDIR : 0) != 0) clear = false;
    }
    ::closedir(dir);
    return clear;
}

// True when `path` is a real folder (not a link) owned by us and closed to others; one that
// was open is closed and cleared first (closeAndClear).
bool isPrivateFolder(const std::string& path)
{
    struct stat st;
    if (lstat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid()) return false;
    return (st.st_mode & 077) == 0 || closeAndClear(path);
}

// A folder of ours among those in `parent` named `prefix` and six characters (mkdtemp's), a
// real folder closed to others; the first by name, so that every process finds the same one.
std::string findOwnFolder(const std::string& parent, const std::string& prefix)
{
    DIR* dir = ::opendir(parent.c_str());
    if (!dir) return {};
    std::string best;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        if (name.size() != prefix.size() + 6 || name.compare(0, prefix.size(), prefix) != 0) continue;
        if (!best.empty() && name >= best) continue;
        struct stat st;
        if (::fstatat(::dirfd(dir), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(st.st_mode) &&
            st.st_uid == ::geteuid() && (st.st_mode & 07777) == 0700)
            best = name;
    }
    ::closedir(dir);
    return best.empty() ? std::string() : parent + "/" + best;
}

// Removes the folder when nothing in it is in use: when it holds only lock files of ours and
// every one of them can be taken (no other process of the person holds one, and none has a
// socket there), they go and the folder with them. They are held while they go, and a taker
// checks that the file it holds is still the one of that name (namedlock.cpp), so no one is
// left holding a lock of a file gone. System calls and memory on the stack only: an end by a
// signal runs it from the handler.
void removeIfUnused(const char* path)
{
    const int folder = ::open(path, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (folder < 0) return;
    // More lock files than the engine and the editor make together: then it is left.
    constexpr int MostLocks = 64;
    int held[MostLocks];
    int heldCount = 0;
    bool unused = true;
    alignas(8) char entries[4096];
    for (;;) {
        const ssize_t n = ::getdents64(folder, entries, sizeof entries);
        if (n < 0) unused = false;
        if (n <= 0 || !unused) break;
        for (ssize_t at = 0; at < n && unused;) {
            const auto* entry = reinterpret_cast<const struct dirent64*>(entries + at);
            at += entry->d_reclen;
            const char* name = entry->d_name;
            const size_t length = std::strlen(name);
            if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0) continue;
            struct stat st;
            const bool lockFile = length > 5 && std::strcmp(name + length - 5, ".lock") == 0 &&
                                  ::fstatat(folder, name, &st, AT_SYMLINK_NOFOLLOW) == 0 &&
                                  S_ISREG(st.st_mode) && st.st_uid == ::geteuid();
            const int fd =
                lockFile && heldCount < MostLocks
                    ? ::openat(folder, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC)
                    : -1;
            if (fd >= 0) held[heldCount++] = fd;
            if (fd < 0 || ::flock(fd, LOCK_EX | LOCK_NB) != 0) unused = false;
        }
    }
    if (unused) {
        // The names again, each checked to be the file held, so that a lock file made anew
        // meanwhile by another start is not taken from it.
        ::lseek(folder, 0, SEEK_SET);
        for (ssize_t n; (n = ::getdents64(folder, entries, sizeof entries)) > 0;) {
            for (ssize_t at = 0; at < n;) {
                const auto* entry = reinterpret_cast<const struct dirent64*>(entries + at);
                at += entry->d_reclen;
                struct stat named;
                if (::fstatat(folder, entry->d_name, &named, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(named.st_mode))
                    continue;
                for (int i = 0; i < heldCount; ++i) {
                    struct stat open;
                    if (::fstat(held[i], &open) == 0 && open.st_dev == named.st_dev && open.st_ino == named.st_ino) {
                        ::unlinkat(folder, entry->d_name, 0);
                        break;
                    }
                }
            }
        }
        ::rmdir(path);
    }
    for (int i = 0; i < heldCount; ++i) ::close(held[i]);
    ::close(folder);
}

// The window library's runtime folder and whether it was there when the run began; the
// process that noted it (a child forked from the run does not remove it).
struct WindowLibraryRuntime {
    std::string path;
    bool existed = true;
    pid_t owner = 0;
};

WindowLibraryRuntime& windowLibraryRuntime()
{
    static WindowLibraryRuntime noted;
    return noted;
}

// Where the window library puts it: its temporary folder is TMPDIR (or /tmp) with the links
// resolved, and nothing when that cannot be resolved; a user without a name gets none after
// the dash.
std::string windowLibraryRuntimePath()
{
    const char* tmp = std::getenv("TMPDIR");
    std::string base;
    if (char* real = ::realpath(tmp && tmp[0] ? tmp : "/tmp", nullptr)) {
        base = real;
        std::free(real);
        if (base == "/") base.clear();
    }
    std::string name;
    long size = sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buf(size > 0 ? static_cast<size_t>(size) : 16384);
    struct passwd pw;
    struct passwd* result = nullptr;
    if (getpwuid_r(::geteuid(), &pw, buf.data(), buf.size(), &result) == 0 && result && result->pw_name)
        name = result->pw_name;
    return base + "/runtime-" + name;
}

}  // namespace

void noteWindowLibraryRuntimeDir()
{
    WindowLibraryRuntime& noted = windowLibraryRuntime();
    noted.path = windowLibraryRuntimePath();
    struct stat st;
    noted.existed = lstat(noted.path.c_str(), &st) == 0;
    noted.owner = ::getpid();
}

void removeWindowLibraryRuntimeDirIfMade()
{
    WindowLibraryRuntime& noted = windowLibraryRuntime();
    if (noted.existed || noted.owner != ::getpid()) return;
    struct stat st;
    if (lstat(noted.path.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::geteuid())
        removeFolderIfEmpty(noted.path);
    // Once: a folder made again later by another process is not this run's.
    noted.existed = true;
}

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
            checked.owner = ::geteuid();
            return dir;
        }
    }
    // No runtime folder: one per user under the temporary folder, gone at the end when no
    // other start of the person's uses it.
    const std::string dir = privateTempFolder("qor-runtime");
    if (!dir.empty()) {
        static std::once_flag registered;
        std::call_once(registered, [] { std::atexit(removeRuntimeDirIfUnused); });
        noteFallbackRuntime(dir);
    }
    return dir;
}

void removeRuntimeDirIfUnused()
{
    if (fallbackKnown) removeIfUnused(fallbackPath);
}

void removeRuntimeDirAtSignal()
{
    if (!fallbackKnown) return;
    const size_t length = std::strlen(fallbackPath);
    const int listing = ::open("/proc/self/fd", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (listing >= 0) {
        alignas(8) char entries[4096];
        char target[PATH_MAX];
        for (ssize_t n; (n = ::getdents64(listing, entries, sizeof entries)) > 0;) {
            for (ssize_t at = 0; at < n;) {
                const auto* entry = reinterpret_cast<const struct dirent64*>(entries + at);
                at += entry->d_reclen;
                int fd = 0;
                const char* digit = entry->d_name;
                for (; *digit >= '0' && *digit <= '9'; ++digit) fd = fd * 10 + (*digit - '0');
                if (*digit || digit == entry->d_name || fd == listing) continue;
                const ssize_t got = ::readlinkat(listing, entry->d_name, target, sizeof target - 1);
                if (got > static_cast<ssize_t>(length) && std::memcmp(target, fallbackPath, length) == 0 &&
                    target[length] == '/')
                    ::close(fd);
            }
        }
        ::close(listing);
    }
    removeIfUnused(fallbackPath);
}

std::string privateTempFolder(const std::string& stem)
{
    const std::string tmp = tempDir();
    const std::string prefix = stem + "-" + std::to_string(::geteuid());
    const std::string named = tmp + "/" + prefix;
    if ((::mkdir(named.c_str(), 0700) == 0 || errno == EEXIST) && isPrivateFolder(named)) return named;
    // The name is taken: another user may have made it first in the shared folder. One of this
    // user's own beside it, found again by owner and mode, so that the program, its engine and
    // a second start take the same one.
    std::lock_guard<std::mutex> lock(fallbackMutex);
    if (std::string found = findOwnFolder(tmp, prefix + "-"); !found.empty()) return found;
    std::string made = named + "-XXXXXX";
    if (!::mkdtemp(made.data())) return {};
    // Another process may have made one at the same moment: all take the first by name.
    const std::string first = findOwnFolder(tmp, prefix + "-");
    if (!first.empty() && first != made) {
        ::rmdir(made.c_str());
        return first;
    }
    return made;
}

bool removeFolderIfEmpty(const std::string& path) { return !path.empty() && ::rmdir(path.c_str()) == 0; }

}  // namespace qor::platform
