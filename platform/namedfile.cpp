// Opening a file that a text from outside names.
#include "platform/namedfile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>

#include "platform/controltext.h"
#include "platform/heldfolder.h"

namespace qor::platform {

NamedFile openNamedFile(const std::string& path)
{
    NamedFile out;
    if (path.empty()) {
        out.reason = "names no file";
        return out;
    }
    // The door's walk: this user's and the superuser's links followed, another user's link
    // (which can be changed under the reader to lead anywhere the reader may go) neither on the
    // way nor at the name.
    // The refusal names the link, whose it is and where it leads, as every refusal of the door
    // does: the person learns who planted it.
    const HeldName at = holdName(path);
    if (at.link.foreign) {
        out.reason = notReadThroughLink(at.link);
        return out;
    }
    if (!at.blockedAt.empty()) {
        out.reason = at.refusal;
        return out;
    }
    if (!at.ok()) {
        out.reason = at.refusal;
        out.missing = at.error == ENOENT || at.error == ENOTDIR;
        return out;
    }
    out.fd = openLeaf(at, O_RDONLY, nullptr, &out.reason);
    if (out.fd < 0)
        out.missing = errno == ENOENT;
    else
        out.reason.clear();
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
