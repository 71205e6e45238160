// Opening a file that a text from outside names.
#include "platform/namedfile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <vector>

#include "platform/controltext.h"
#include "platform/heldfolder.h"

namespace qor::platform {

namespace {

// The limit of links one name may pass through, as the kernel keeps it.
constexpr int MaxLinks = 40;

// Pushes the steps of a path onto the stack so that the first step is on top.
void pushSteps(std::vector<std::string>& steps, const std::string& path)
{
    std::vector<std::string> forward;
    size_t from = 0;
    while (from <= path.size()) {
        size_t to = path.find('/', from);
        if (to == std::string::npos) to = path.size();
        if (to > from) forward.push_back(path.substr(from, to - from));
        from = to + 1;
    }
    for (auto it = forward.rbegin(); it != forward.rend(); ++it) steps.push_back(*it);
}

std::string cannot(const char* what) { return std::string(what) + ": " + std::strerror(errno); }

// A link may be followed when this user or the superuser made it: another user's link can be
// changed under the reader to lead anywhere the reader may go.
bool trustedLink(const struct stat& link) { return link.st_uid == ::geteuid() || link.st_uid == 0; }

}  // namespace

NamedFile openNamedFile(const std::string& path)
{
    NamedFile out;
    if (path.empty()) {
        out.reason = "names no file";
        return out;
    }
    int dir = ::open(path[0] == '/' ? "/" : ".", O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0) {
        out.reason = cannot("cannot be opened");
        return out;
    }
    std::vector<std::string> steps;
    pushSteps(steps, path);
    int links = 0;
    while (out.reason.empty()) {
        if (steps.empty()) {
            // The name ends in a folder ("/", "a/..").
            out.reason = "is a folder, not a regular file";
            break;
        }
        const std::string name = steps.back();
        steps.pop_back();
        if (name == ".") continue;
        struct stat st;
        if (::fstatat(dir, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
            out.missing = errno == ENOENT || errno == ENOTDIR;
            out.reason = cannot("cannot be opened");
            break;
        }
        if (S_ISLNK(st.st_mode)) {
            if (!trustedLink(st)) {
                out.reason = "is reached through a link of another user";
                break;
            }
            if (++links > MaxLinks) {
                errno = ELOOP;
                out.reason = cannot("cannot be opened");
                break;
            }
            char target[PATH_MAX];
            const ssize_t n = ::readlinkat(dir, name.c_str(), target, sizeof target);
            if (n <= 0 || n >= static_cast<ssize_t>(sizeof target)) {
                if (n >= 0) errno = ENAMETOOLONG;
                out.reason = cannot("cannot be opened");
                break;
            }
            const std::string to(target, static_cast<size_t>(n));
            if (to[0] == '/') {
                const int root = ::open("/", O_PATH | O_DIRECTORY | O_CLOEXEC);
                if (root < 0) {
                    out.reason = cannot("cannot be opened");
                    break;
                }
                ::close(dir);
                dir = root;
            }
            pushSteps(steps, to);
            continue;
        }
        // Only "." steps may follow the last step that is not one.
        bool last = true;
        for (const std::string& step : steps)
            if (step != ".") last = false;
        if (!last) {
            const int next = ::openat(dir, name.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            if (next < 0) {
                out.reason = cannot("cannot be opened");
                break;
            }
            ::close(dir);
            dir = next;
            continue;
        }
        if (!S_ISREG(st.st_mode)) {
            out.reason = "is " + kindInWords(st.st_mode) + ", not a regular file";
            break;
        }
        if (!steps.empty()) {
            // "name/." asks for a folder.
            errno = ENOTDIR;
            out.reason = cannot("cannot be opened");
            break;
        }
        // Without blocking: the name may have become a pipe since it was looked at.
        const int fd = ::openat(dir, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        if (fd < 0) {
            out.reason = errno == ELOOP ? "is reached through a link that changed while it was opened"
                                        : cannot("cannot be opened");
            break;
        }
        struct stat opened;
        if (::fstat(fd, &opened) != 0 || !S_ISREG(opened.st_mode)) {
            out.reason = "is " + kindInWords(opened.st_mode) + ", not a regular file";
            ::close(fd);
            break;
        }
        out.fd = fd;
        break;
    }
    ::close(dir);
    return out;
}

std::string pathOfOpenFile(int fd)
{
    char buffer[PATH_MAX];
    const std::string self = "/proc/self/fd/" + std::to_string(fd);
    const ssize_t n = ::readlink(self.c_str(), buffer, sizeof buffer);
    if (n <= 0 || n >= static_cast<ssize_t>(sizeof buffer) || buffer[0] != '/') return {};
    return std::string(buffer, static_cast<size_t>(n));
}

std::string closedToOthers(int fd)
{
    struct stat info;
    if (::fstat(fd, &info) != 0 || !(info.st_mode & S_IROTH)) return "other users cannot read it";
    const std::string path = pathOfOpenFile(fd);
    if (path.empty()) return "other users cannot read it";
    // Every folder from the root down to the file's own must let others pass.
    for (size_t slash = path.find('/'); slash != std::string::npos && slash < path.size();
         slash = path.find('/', slash + 1)) {
        const std::string folder = slash == 0 ? std::string("/") : path.substr(0, slash);
        struct stat st;
        if (::stat(folder.c_str(), &st) != 0 || !(st.st_mode & S_IXOTH))
            return "other users cannot pass the folder " + quotedName(folder) + " on its way";
    }
    return {};
}

}  // namespace qor::platform
