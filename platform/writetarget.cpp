// Where a write to a name goes when the name is a symbolic link.
#include "platform/writetarget.h"

#include "platform/controltext.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <mutex>
#include <vector>

namespace qor::platform {

namespace {

// As many links as the system follows before it calls it a loop.
const int MaxHops = 40;

bool trustedOwner(uid_t owner) { return owner == ::geteuid() || owner == 0; }

std::string folderPart(const std::string& path)
{
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? std::string("/") : path.substr(0, slash);
}

// The path from the root, so that a box names the file wherever the program runs.
std::string fromRoot(const std::string& path)
{
    if (path.empty() || path[0] == '/') return path;
    std::string cwd(PATH_MAX, '\0');
    if (!::getcwd(cwd.data(), cwd.size())) return path;
    cwd.resize(std::char_traits<char>::length(cwd.c_str()));
    std::string rest = path;
    while (rest.compare(0, 2, "./") == 0) rest.erase(0, 2);
    return (cwd == "/" ? std::string() : cwd) + "/" + rest;
}

struct Agreement {
    std::string name;
    dev_t device;
    ino_t inode;
};

std::mutex& agreementsLock()
{
    static std::mutex lock;
    return lock;
}

std::vector<Agreement>& agreements()
{
    static std::vector<Agreement> list;
    return list;
}

}  // namespace

WriteTarget inspectWriteTarget(const std::string& name)
{
    WriteTarget t;
    t.name = name;
    std::string current = name;
    for (int hop = 0; hop < MaxHops; ++hop) {
        struct stat st;
        if (::lstat(current.c_str(), &st) != 0) {
            // Nothing there: a write makes it (through the links, when there were any). A
            // target the person may not look at is not said to be missing.
            t.dangling = t.link && errno == ENOENT;
            t.target = current;
            return t;
        }
        if (hop == 0) {
            t.device = st.st_dev;
            t.inode = st.st_ino;
        }
        if (!S_ISLNK(st.st_mode)) {
            t.target = current;
            return t;
        }
        if (hop == 0) t.link = true;
        std::string text(PATH_MAX, '\0');
        const ssize_t n = ::readlink(current.c_str(), text.data(), text.size());
        if (n <= 0 || size_t(n) >= text.size()) return t;  // unreadable: no target
        text.resize(size_t(n));
        if (!t.foreign && !trustedOwner(st.st_uid)) {
            t.foreign = true;
            t.owner = st.st_uid;
            t.linkText = text;
        }
        current = text[0] == '/' ? text : (folderPart(current) == "/" ? "" : folderPart(current)) + "/" + text;
    }
    t.target.clear();
    return t;
}

std::string userName(uid_t user)
{
    struct passwd entry;
    struct passwd* found = nullptr;
    std::vector<char> buffer(4096);
    if (::getpwuid_r(user, &entry, buffer.data(), buffer.size(), &found) == 0 && found && found->pw_name)
        return found->pw_name;
    return std::to_string(user);
}

std::string linkDescription(const WriteTarget& t)
{
    std::string words = "a symbolic link";
    if (t.foreign) words += " of user " + userName(t.owner);
    if (t.target.empty()) return words + " whose links go round in a loop";
    // The target is another user's text: a line feed in it would start a line of its own in
    // the box that quotes it.
    words += " to " + quotedName(fromRoot(t.target));
    if (t.dangling) words += ", which does not exist yet";
    return words;
}

std::string notReadThroughLink(const WriteTarget& t)
{
    return "is " + linkDescription(t) + ", and no file is read through another user's link";
}

void agreeToReplaceLink(const WriteTarget& t)
{
    if (!t.link) return;
    std::lock_guard<std::mutex> hold(agreementsLock());
    agreements().push_back({t.name, t.device, t.inode});
}

bool takeReplaceAgreement(const WriteTarget& t)
{
    if (!t.link) return false;
    std::lock_guard<std::mutex> hold(agreementsLock());
    std::vector<Agreement>& list = agreements();
    for (auto it = list.begin(); it != list.end(); ++it) {
        if (it->name != t.name) continue;
        const bool same = it->device == t.device && it->inode == t.inode;
        list.erase(it);
        return same;
    }
    return false;
}

}  // namespace qor::platform
