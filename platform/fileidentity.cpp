// A file's identity read and given to a new file that takes its place.
#include "platform/fileidentity.h"

#include "platform/heldfolder.h"

#include <fcntl.h>
#include <linux/capability.h>
#include <sys/syscall.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cerrno>
#include <vector>

namespace qor::platform {

namespace {

// Whether the process holds the power now (root has them all unless they were taken).
bool hasCapability(int capability)
{
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct data[2] = {};
    if (::syscall(SYS_capget, &header, data) != 0) return false;
    return (data[capability / 32].effective & (1u << (capability % 32))) != 0;
}

bool inGroup(gid_t group)
{
    if (group == ::getegid()) return true;
    const int count = ::getgroups(0, nullptr);
    if (count <= 0) return false;
    std::vector<gid_t> groups(static_cast<size_t>(count));
    const int got = ::getgroups(count, groups.data());
    return got > 0 && std::find(groups.begin(), groups.begin() + got, group) != groups.begin() + got;
}

// The names of the attributes of the file open as fd, from a list of names each ended by a NUL;
// false when it could not be read (no support at all counts as none).
bool attributeNames(int fd, std::vector<std::string>& names)
{
    names.clear();
    for (int tries = 0; tries < 8; ++tries) {
        const ssize_t size = ::flistxattr(fd, nullptr, 0);
        if (size < 0) return errno == ENOTSUP;
        std::string list(size_t(size), '\0');
        const ssize_t got = ::flistxattr(fd, list.data(), list.size());
        if (got < 0 && errno == ERANGE) continue;  // grew meanwhile
        if (got < 0) return errno == ENOTSUP;
        for (size_t at = 0; at < size_t(got);) {
            const size_t end = list.find('\0', at);
            if (end == std::string::npos || end >= size_t(got)) break;
            if (end > at) names.push_back(list.substr(at, end - at));
            at = end + 1;
        }
        return true;
    }
    return false;
}

}  // namespace

std::string writeTargetOf(const std::string& path)
{
    std::string cur = path;
    for (int hops = 0; hops < 40; ++hops) {
        struct stat st;
        if (::lstat(cur.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return cur;
        std::string buf(PATH_MAX, '\0');
        const ssize_t n = ::readlink(cur.c_str(), buf.data(), buf.size());
        if (n <= 0) return cur;
        buf.resize(size_t(n));
        if (buf[0] == '/') {
            cur = buf;
        } else {
            const size_t slash = cur.rfind('/');
            cur = (slash == std::string::npos ? std::string(".") : cur.substr(0, slash == 0 ? 1 : slash)) +
                  (slash == 0 ? "" : "/") + buf;
        }
    }
    return {};
}

FileIdentity readFileIdentity(int fd)
{
    FileIdentity id;
    if (::fstat(fd, &id.status) != 0 || !S_ISREG(id.status.st_mode)) return id;
    id.exists = true;
    std::vector<std::string> names;
    if (!attributeNames(fd, names)) {
        id.attributesRead = false;
        return id;
    }
    auto get = [&](const std::string& name, char* value, size_t size) {
        return ::fgetxattr(fd, name.c_str(), value, size);
    };
    for (const std::string& name : names) {
        bool read = false;
        for (int tries = 0; tries < 8 && !read; ++tries) {
            const ssize_t size = get(name, nullptr, 0);
            if (size < 0) break;
            std::string value(size_t(size), '\0');
            const ssize_t got = get(name, value.data(), value.size());
            if (got < 0 && errno == ERANGE) continue;
            if (got < 0) break;
            value.resize(size_t(got));
            id.attributes.emplace_back(name, std::move(value));
            read = true;
        }
        if (!read) id.attributesRead = false;
    }
    return id;
}

bool newFileCanStandIn(const FileIdentity& identity)
{
    if (!identity.exists) return true;
    const struct stat& st = identity.status;
    if (st.st_nlink > 1 || !identity.attributesRead) return false;
    const bool mayChown = hasCapability(CAP_CHOWN);
    if (st.st_uid != ::geteuid() && !mayChown) return false;
    if (!inGroup(st.st_gid) && !mayChown) return false;
    return true;
}

bool giveIdentity(int fd, const FileIdentity& identity)
{
    if (!identity.exists) return true;
    const struct stat& st = identity.status;
    struct stat now;
    if (::fstat(fd, &now) != 0) return false;
    if ((now.st_uid != st.st_uid || now.st_gid != st.st_gid) && ::fchown(fd, st.st_uid, st.st_gid) != 0)
        return false;
    // Attributes the new file got of itself (a folder's default access control list) that the
    // old one did not have go first.
    std::vector<std::string> had;
    if (!attributeNames(fd, had)) return false;
    for (const std::string& name : had) {
        const bool wanted = std::any_of(identity.attributes.begin(), identity.attributes.end(),
                                        [&](const auto& a) { return a.first == name; });
        if (!wanted && ::fremovexattr(fd, name.c_str()) != 0) return false;
    }
    for (const auto& [name, value] : identity.attributes)
        if (::fsetxattr(fd, name.c_str(), value.data(), value.size(), 0) != 0) return false;
    // Last: a change of owner clears the set-id bits, and the access control list's mask is the
    // mode's group bits, which the old file's mode holds too.
    const mode_t mode = modeAfterWrite(st.st_mode & 07777);
    if (::fchmod(fd, mode) != 0) return false;
    if (::fstat(fd, &now) != 0) return false;
    if (now.st_uid != st.st_uid || now.st_gid != st.st_gid || (now.st_mode & 07777) != mode) {
        errno = EPERM;
        return false;
    }
    return true;
}

mode_t modeAfterWrite(mode_t mode)
{
    if (hasCapability(CAP_FSETID)) return mode;
    mode &= ~mode_t(S_ISUID);
    if (mode & S_IXGRP) mode &= ~mode_t(S_ISGID);
    return mode;
}

bool mayWrite(const std::string& path)
{
    const HeldName at = holdName(path);
    if (!at.ok()) return at.error == ENOENT || !at.blockedAt.empty();
    if (at.link.foreign) return true;
    // The leaf is the file itself: the person's own links were followed by the walk.
    if (::faccessat(at.folder.fd(), at.leaf.c_str(), W_OK, AT_EACCESS | AT_SYMLINK_NOFOLLOW) == 0)
        return true;
    return errno == ENOENT;
}

}  // namespace qor::platform
