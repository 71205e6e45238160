// Names resolved once, folders held by descriptor, and every write and read done at them.
#include "platform/heldfolder.h"

#include "platform/controltext.h"
#include "platform/namedfile.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/random.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <deque>
#include <vector>

namespace qor::platform {

struct HeldFolderAccess {
    static void set(HeldFolder& f, int fd, std::string path, const struct stat& st)
    {
        f.fd_ = std::shared_ptr<const int>(new int(fd), [](const int* p) {
            ::close(*p);
            delete p;
        });
        f.path_ = std::move(path);
        f.device_ = st.st_dev;
        f.inode_ = st.st_ino;
    }
};

namespace {

// As many links as the system follows before it calls it a loop.
const int MaxHops = 40;

bool trustedOwner(uid_t owner) { return owner == ::geteuid() || owner == 0; }

std::string workingFolder()
{
    std::string cwd(PATH_MAX, '\0');
    if (!::getcwd(cwd.data(), cwd.size())) return std::string();
    cwd.resize(std::strlen(cwd.c_str()));
    return cwd == "/" ? std::string() : cwd;
}

std::string shown(const std::string& path) { return path.empty() ? "/" : path; }

// Folder names reach boxes: a line feed or an escape code in one must not bring lines of its own.
std::string quoted(const std::string& path) { return quotedName(shown(path)); }

std::deque<std::string> components(const std::string& text)
{
    std::deque<std::string> parts;
    size_t at = 0;
    while (at <= text.size()) {
        size_t end = text.find('/', at);
        if (end == std::string::npos) end = text.size();
        if (end > at) {
            std::string part = text.substr(at, end - at);
            if (part != ".") parts.push_back(std::move(part));
        }
        at = end + 1;
    }
    return parts;
}

std::string readLinkAt(int dirfd, const std::string& name)
{
    std::string text(PATH_MAX, '\0');
    const ssize_t n = ::readlinkat(dirfd, name.c_str(), text.data(), text.size());
    if (n <= 0 || size_t(n) >= text.size()) return std::string();
    text.resize(size_t(n));
    return text;
}

// A descriptor with its own close.
struct Fd {
    int fd = -1;
    Fd() = default;
    explicit Fd(int f) : fd(f) {}
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    ~Fd() { reset(); }
    void reset(int f = -1)
    {
        if (fd >= 0) ::close(fd);
        fd = f;
    }
    int release()
    {
        const int f = fd;
        fd = -1;
        return f;
    }
};

// The walk over a name: `fd` the folder reached so far, `path` its path from the root.
struct Walk {
    Fd fd;
    std::string path;
    std::string refusal;
    int error = 0;  // the system's error behind the refusal
    std::string leaf;
    WriteTarget link;
    // The folder on the way that is another user's link, when that refused the walk.
    std::string blockedAt;
    WriteTarget blockedBy;

    void refuse(std::string words, int e)
    {
        refusal = std::move(words);
        error = e;
    }
    // Refused for the system's error alone.
    void refuseFor(int e) { refuse("cannot be reached: " + std::string(std::strerror(e)), e); }
};

bool startAt(Walk& w, bool fromRoot)
{
    w.fd.reset(::open(fromRoot ? "/" : ".", O_PATH | O_DIRECTORY | O_CLOEXEC));
    w.path = fromRoot ? std::string() : workingFolder();
    if (w.fd.fd < 0) w.refuseFor(errno);
    return w.fd.fd >= 0;
}

// Walks the parts from the folder the walk stands at. With toFolder every part is a folder to
// enter; else the last part is the leaf, left standing when it is another user's link.
void walk(Walk& w, std::deque<std::string> rest, bool toFolder)
{
    int hops = 0;
    while (!rest.empty()) {
        const std::string part = rest.front();
        rest.pop_front();
        const bool last = rest.empty() && !toFolder;
        if (part == "..") {
            if (last) {
                w.refuse("is a folder", EISDIR);
                return;
            }
            w.fd.reset(::openat(w.fd.fd, "..", O_PATH | O_DIRECTORY | O_CLOEXEC));
            if (w.fd.fd < 0) {
                w.refuseFor(errno);
                return;
            }
            const size_t slash = w.path.rfind('/');
            w.path = slash == std::string::npos ? std::string() : w.path.substr(0, slash);
            continue;
        }
        const std::string here = w.path + "/" + part;
        struct stat st;
        if (::fstatat(w.fd.fd, part.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
            if (last && errno == ENOENT) {
                w.leaf = part;  // a new file
                return;
            }
            const int e = errno;
            w.refuse(e == ENOENT ? "cannot be reached: the folder " + quoted(here) + " does not exist"
                                 : "cannot be reached: " + quoted(here) + ": " + std::strerror(e),
                     e);
            return;
        }
        if (S_ISLNK(st.st_mode)) {
            if (!trustedOwner(st.st_uid)) {
                // Where it leads is told by name; what it is, by the entry the walk found.
                WriteTarget t = inspectWriteTarget(here);
                t.link = t.foreign = true;
                t.owner = st.st_uid;
                t.device = st.st_dev;
                t.inode = st.st_ino;
                t.linkText = readLinkAt(w.fd.fd, part);
                if (last) {
                    w.leaf = part;
                    w.link = std::move(t);
                    return;
                }
                w.refuse("cannot be reached safely: the folder " + quoted(here) + " on the way is " +
                             linkDescription(t) + ", and no file is reached through another user's link",
                         EPERM);
                w.blockedAt = here;
                w.blockedBy = std::move(t);
                return;
            }
            const std::string text = readLinkAt(w.fd.fd, part);
            if (text.empty() || ++hops > MaxHops) {
                w.refuse("cannot be reached: " + quoted(here) +
                             " is a symbolic link whose links go round in a loop",
                         ELOOP);
                return;
            }
            std::deque<std::string> more = components(text);
            if (last && (more.empty() || text.back() == '/')) {
                w.refuse("is a link to a folder", EISDIR);
                return;
            }
            rest.insert(rest.begin(), more.begin(), more.end());
            if (text[0] == '/' && !startAt(w, true)) return;
            continue;
        }
        if (last) {
            w.leaf = part;
            return;
        }
        if (!S_ISDIR(st.st_mode)) {
            w.refuse("cannot be reached: " + quoted(here) + " is not a folder", ENOTDIR);
            return;
        }
        Fd next(::openat(w.fd.fd, part.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        struct stat now;
        if (next.fd < 0 || ::fstat(next.fd, &now) != 0 || now.st_dev != st.st_dev || now.st_ino != st.st_ino) {
            w.refuse("cannot be reached: the folder " + quoted(here) + " changed while it was looked at",
                     EAGAIN);
            return;
        }
        w.fd.reset(next.release());
        w.path = here;
    }
}

HeldName finish(Walk& w)
{
    HeldName h;
    h.refusal = std::move(w.refusal);
    h.error = w.error;
    h.leaf = std::move(w.leaf);
    h.link = std::move(w.link);
    h.blockedAt = w.blockedAt;
    h.path = w.path + "/" + h.leaf;
    struct stat st;
    if (h.refusal.empty() && ::fstat(w.fd.fd, &st) == 0)
        HeldFolderAccess::set(h.folder, w.fd.release(), w.path, st);
    else if (h.refusal.empty()) {
        h.error = errno;
        h.refusal = "cannot be reached: " + std::string(std::strerror(h.error));
    }
    return h;
}

std::string randomSuffix()
{
    unsigned char bytes[6];
    if (::getrandom(bytes, sizeof bytes, 0) != static_cast<ssize_t>(sizeof bytes))
        for (size_t i = 0; i < sizeof bytes; ++i) bytes[i] = static_cast<unsigned char>(::rand());
    static const char letters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    std::string s;
    for (unsigned char b : bytes) s += letters[b % (sizeof letters - 1)];
    return s;
}

std::string errorWords(int error) { return std::strerror(error); }

}  // namespace

int HeldFolder::fd() const { return fd_ ? *fd_ : -1; }

std::string HeldFolder::drift() const
{
    if (!held()) return std::string();
    Walk w;
    if (!startAt(w, true)) return "the folder " + quoted(path_) + " " + w.refusal;
    walk(w, components(path_), true);
    if (!w.blockedAt.empty()) {
        const std::string now = "is now " + linkDescription(w.blockedBy);
        if (w.blockedAt == path_) return "the folder " + quoted(path_) + " " + now;
        return "the folder " + quoted(path_) + " is no longer where it was: the folder " + quoted(w.blockedAt) +
               " on the way " + now;
    }
    if (!w.refusal.empty()) return "the folder " + quoted(path_) + " is gone";
    // The walk names the link itself when one on the way belongs to another user; a link of
    // the person's own that now leads elsewhere, or a folder put in the place, is another folder.
    struct stat now;
    if (::fstat(w.fd.fd, &now) != 0 || now.st_dev != device_ || now.st_ino != inode_) {
        struct stat entry;
        if (::lstat(path_.c_str(), &entry) == 0 && S_ISLNK(entry.st_mode))
            return "the folder " + quoted(path_) + " is now " + linkDescription(inspectWriteTarget(path_));
        return "the folder " + quoted(path_) + " is now another folder";
    }
    return std::string();
}

std::string HeldFolder::pathNow() const
{
    if (!held()) return std::string();
    std::string now = pathOfOpenFile(*fd_);
    // A removed folder keeps its last path with this mark after it.
    static const std::string removed = " (deleted)";
    if (now.size() > removed.size() && now.compare(now.size() - removed.size(), removed.size(), removed) == 0)
        return std::string();
    return now;
}

bool HeldFolder::sync() const
{
    if (!held()) return false;
    const int fd = ::openat(*fd_, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return errno == EACCES;  // a folder this user may not read cannot be flushed by it
    const bool synced = durableCalls().fsync(fd) == 0 || errno == EINVAL || errno == EROFS;
    const int e = errno;
    ::close(fd);
    errno = e;
    return synced;
}

HeldName holdName(const std::string& name)
{
    Walk w;
    if (name.empty()) {
        HeldName h;
        h.refusal = "is no name";
        h.error = ENOENT;
        return h;
    }
    // "page/", "page/." and "page/.." name a folder whatever "page" is: never a file to take.
    const std::string last = name.substr(name.rfind('/') + 1);
    if (last.empty() || last == "." || last == "..") {
        HeldName h;
        h.path = name;
        h.refusal = "names a folder";
        h.error = EISDIR;
        return h;
    }
    if (startAt(w, name[0] == '/')) walk(w, components(name), false);
    if (w.refusal.empty() && w.leaf.empty()) w.refuse("names a folder", EISDIR);
    HeldName h = finish(w);
    if (!h.refusal.empty()) h.path = name;
    return h;
}

HeldName besideName(const HeldName& of, const std::string& leaf)
{
    Walk w;
    if (!of.folder.held() || leaf.empty() || leaf.find('/') != std::string::npos || leaf == "." || leaf == "..") {
        HeldName h;
        h.path = of.folder.path() + "/" + leaf;
        h.refusal = "cannot be reached: its folder is not held";
        h.error = EBADF;
        return h;
    }
    w.fd.reset(::fcntl(of.folder.fd(), F_DUPFD_CLOEXEC, 0));
    w.path = of.folder.path();
    if (w.fd.fd < 0)
        w.refuseFor(errno);
    else walk(w, std::deque<std::string>{leaf}, false);
    return finish(w);
}

namespace {

// The folder the walk reached, held; nothing held when the walk was refused.
HeldFolder heldFrom(Walk& w, std::string* why)
{
    HeldFolder f;
    struct stat st;
    if (w.refusal.empty() && ::fstat(w.fd.fd, &st) != 0) w.refuseFor(errno);
    if (!w.refusal.empty()) {
        if (why) *why = w.refusal;
        errno = w.error;
        return f;
    }
    HeldFolderAccess::set(f, w.fd.release(), w.path, st);
    return f;
}

}  // namespace

HeldFolder holdFolder(const std::string& path, std::string* why)
{
    Walk w;
    if (path.empty())
        w.refuse("is no name", ENOENT);
    else if (startAt(w, path[0] == '/'))
        walk(w, components(path), true);
    return heldFrom(w, why);
}

HeldFolder holdFolderIn(const HeldFolder& in, const std::string& name, std::string* why)
{
    Walk w;
    if (!in.held() || name.empty() || name.find('/') != std::string::npos || name == "." || name == "..")
        w.refuse("cannot be reached: its folder is not held", EBADF);
    else {
        w.fd.reset(::fcntl(in.fd(), F_DUPFD_CLOEXEC, 0));
        w.path = in.path();
        if (w.fd.fd < 0)
            w.refuseFor(errno);
        else walk(w, std::deque<std::string>{name}, true);
    }
    return heldFrom(w, why);
}

HeldFolder holdFolderMade(const std::string& path, mode_t mode, std::string* why, std::vector<std::string>* made)
{
    std::string refusal;
    HeldFolder folder = holdFolder(path, &refusal);
    if (folder.held() || errno != ENOENT) {
        if (why) *why = refusal;
        return folder;
    }
    std::string trimmed = path;
    while (trimmed.size() > 1 && trimmed.back() == '/') trimmed.pop_back();
    const size_t slash = trimmed.rfind('/');
    const std::string leaf = slash == std::string::npos ? trimmed : trimmed.substr(slash + 1);
    if (leaf.empty() || leaf == "." || leaf == ".." || leaf == "/") {
        if (why) *why = refusal;
        errno = ENOENT;
        return folder;
    }
    const HeldFolder in =
        holdFolderMade(slash == std::string::npos ? "." : slash == 0 ? "/" : trimmed.substr(0, slash), mode, why, made);
    if (!in.held()) return in;
    if (::mkdirat(in.fd(), leaf.c_str(), mode) == 0) {
        if (made) made->push_back(trimmed);
    } else if (errno != EEXIST) {
        const int e = errno;
        if (why) *why = "cannot be made: " + quoted(in.path() + "/" + leaf) + ": " + errorWords(e);
        errno = e;
        return HeldFolder();
    }
    return holdFolderIn(in, leaf, why);
}

bool entryNames(const HeldFolder& folder, std::vector<std::string>& names)
{
    const int fd = folder.held() ? ::openat(folder.fd(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC) : -1;
    DIR* dir = fd >= 0 ? ::fdopendir(fd) : nullptr;
    if (!dir) {
        const int e = folder.held() ? errno : EBADF;
        if (fd >= 0) ::close(fd);
        errno = e;
        return false;
    }
    errno = 0;
    while (const dirent* entry = ::readdir(dir))
        if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0)
            names.emplace_back(entry->d_name);
    const int e = errno;
    ::closedir(dir);
    errno = e;
    return e == 0;
}

HeldName holdEntry(const std::string& name)
{
    std::string trimmed = name;
    while (trimmed.size() > 1 && trimmed.back() == '/') trimmed.pop_back();
    const size_t slash = trimmed.rfind('/');
    const std::string leaf = slash == std::string::npos ? trimmed : trimmed.substr(slash + 1);
    HeldName h;
    h.path = name;
    if (leaf.empty() || leaf == "." || leaf == ".." || leaf == "/") {
        h.refusal = leaf.empty() ? "is no name" : "names no entry of a folder";
        h.error = leaf.empty() ? ENOENT : EINVAL;
        return h;
    }
    const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : trimmed.substr(0, slash);
    h.folder = holdFolder(folder, &h.refusal);
    if (!h.folder.held()) {
        h.error = errno;
        return h;
    }
    h.leaf = leaf;
    h.path = (h.folder.path().empty() ? std::string() : h.folder.path()) + "/" + leaf;
    return h;
}

bool statLeaf(const HeldName& at, struct stat* st)
{
    if (!at.folder.held() || at.leaf.empty()) {
        errno = EBADF;
        return false;
    }
    return ::fstatat(at.folder.fd(), at.leaf.c_str(), st, AT_SYMLINK_NOFOLLOW) == 0;
}

std::string kindInWords(mode_t mode)
{
    if (S_ISDIR(mode)) return "a folder";
    if (S_ISFIFO(mode)) return "a named pipe";
    if (S_ISCHR(mode) || S_ISBLK(mode)) return "a device";
    if (S_ISSOCK(mode)) return "a socket";
    if (S_ISLNK(mode)) return "a symbolic link";
    return "a special file";
}

std::string entryInWords(const HeldName& at, const struct stat& st)
{
    const bool own = st.st_uid == ::geteuid();
    if (S_ISLNK(st.st_mode)) {
        // The link the walk found, when it still stands; else where this one leads, told by name.
        if (at.link.link && at.link.device == st.st_dev && at.link.inode == st.st_ino)
            return linkDescription(at.link);
        WriteTarget t = inspectWriteTarget(at.path);
        t.link = true;
        t.foreign = !own;
        t.owner = st.st_uid;
        return linkDescription(t);
    }
    const std::string kind = S_ISREG(st.st_mode) ? "a file" : kindInWords(st.st_mode);
    return own ? kind : kind + " of user " + userName(st.st_uid);
}

namespace {

std::string notRegular(const HeldName& at, const struct stat& st)
{
    return "is " + entryInWords(at, st) + ", not a regular file";
}

// The clause for a leaf the door refuses to open, from what stands there.
std::string refusedLeaf(const HeldName& at, int error)
{
    if (at.link.foreign) return "is " + linkDescription(at.link) + ", and no file is opened through another user's link";
    struct stat st;
    if (statLeaf(at, &st)) {
        if (S_ISLNK(st.st_mode))
            return "is now " + entryInWords(at, st) + ", put there after the name was looked at";
        if (!S_ISREG(st.st_mode)) return notRegular(at, st);
    }
    return "cannot be opened: " + errorWords(error);
}

// Takes the open leaf when it is a regular file (and the expected one); else closes it.
int takeRegular(const HeldName& at, int fd, const struct stat* expected, std::string* why)
{
    struct stat st;
    if (::fstat(fd, &st) != 0) {
        const int e = errno;
        ::close(fd);
        if (why) *why = "cannot be opened: " + errorWords(e);
        errno = e;
        return -1;
    }
    std::string refusal;
    if (!S_ISREG(st.st_mode))
        refusal = notRegular(at, st);
    else if (expected && (st.st_dev != expected->st_dev || st.st_ino != expected->st_ino))
        refusal = "is no longer the file that was there: another file was put in its place";
    if (!refusal.empty()) {
        ::close(fd);
        if (why) *why = refusal;
        errno = EPERM;
        return -1;
    }
    // Blocking again for the reads and writes that follow: it is a regular file.
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0) (void)::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    return fd;
}

// Opens the leaf with the flags given (and mode, when they make it): no link followed, never
// blocking, and only a regular file (the expected one, when given).
int openAtLeaf(const HeldName& at, int flags, mode_t mode, const struct stat* expected, std::string* why)
{
    if (!at.ok()) {
        if (why) *why = at.refusal.empty() ? "cannot be reached" : at.refusal;
        errno = EPERM;
        return -1;
    }
    if (at.link.foreign) {
        if (why) *why = refusedLeaf(at, ELOOP);
        errno = ELOOP;
        return -1;
    }
    const int fd = ::openat(at.folder.fd(), at.leaf.c_str(),
                            flags | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, mode);
    if (fd < 0) {
        const int e = errno;
        // A pipe with no reader answers "no such device": say what it is.
        if (why) *why = refusedLeaf(at, e);
        errno = e;
        return -1;
    }
    return takeRegular(at, fd, expected, why);
}

}  // namespace

int openLeaf(const HeldName& at, int flags, const struct stat* expected, std::string* why)
{
    return openAtLeaf(at, flags & O_ACCMODE, 0, expected, why);
}

int createLeaf(const HeldName& at, mode_t mode, std::string* why)
{
    return openAtLeaf(at, O_RDWR | O_CREAT | O_TRUNC, mode, nullptr, why);
}

int openLeafForAppend(const HeldName& at, mode_t mode, std::string* why)
{
    const int fd = openAtLeaf(at, O_WRONLY | O_APPEND | O_CREAT, mode, nullptr, why);
    if (fd < 0) return -1;
    struct stat st;
    std::string refusal;
    if (::fstat(fd, &st) != 0)
        refusal = "cannot be opened: " + errorWords(errno);
    else if (st.st_uid != ::geteuid())
        refusal = "belongs to user " + userName(st.st_uid) + ", and nothing is added to another user's file";
    else if (st.st_nlink > 1)
        refusal = "has other names (hard links), and one of them may be any of your files";
    if (!refusal.empty()) {
        ::close(fd);
        if (why) *why = refusal;
        errno = EPERM;
        return -1;
    }
    return fd;
}

bool HeldWrite::fail(const std::string& clause, int error)
{
    file_.discard();
    error_ = error;
    words_ = clause;
    errno = error;
    return false;
}

bool HeldWrite::create(const HeldName& at, mode_t mode)
{
    file_.discard();
    at_ = at;
    error_ = 0;
    finished_ = false;
    words_.clear();
    if (!at.ok()) return fail(at.refusal.empty() ? "cannot be reached" : at.refusal, EPERM);
    struct stat st;
    if (statLeaf(at, &st) && !S_ISREG(st.st_mode) && !S_ISLNK(st.st_mode))
        return fail(notRegular(at, st), EISDIR);
    for (int tries = 0; tries < 100; ++tries) {
        temp_ = ".qor-write-" + randomSuffix();
        if (file_.createIn(at.folder.fd(), temp_, mode)) return true;
        if (file_.error() != EEXIST) break;
    }
    const int e = file_.error();
    return fail("cannot be written: a new file cannot be made in the folder " + quoted(at.folder.path()) + ": " +
                    errorWords(e),
                e);
}

bool HeldWrite::write(const void* data, size_t count, DurableWriteCall call)
{
    if (file_.write(data, count, call)) return true;
    return fail("cannot be written: " + errorWords(file_.error()), file_.error());
}

bool HeldWrite::copyFrom(int sourceFd)
{
    std::vector<char> buffer(1 << 16);
    for (;;) {
        const ssize_t n = ::read(sourceFd, buffer.data(), buffer.size());
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return fail("cannot be written: " + errorWords(errno), errno);
        if (n == 0) return true;
        if (!write(buffer.data(), size_t(n))) return false;
    }
}

bool HeldWrite::finish()
{
    if (finished_) return true;
    if (!file_.finish()) return fail("cannot be written: " + errorWords(file_.error()), file_.error());
    finished_ = true;
    return true;
}

bool HeldWrite::commit()
{
    if (!finish()) return false;
    if (file_.renameOverIn(at_.leaf)) return true;
    const int e = file_.error();
    if (std::strcmp(file_.step(), "fsync") == 0) {
        error_ = e;
        words_ = "was written, but its name may not be on disk yet: " + errorWords(e);
        return false;
    }
    std::string clause = "cannot be replaced: " + errorWords(e);
    struct stat st;
    const bool standing = statLeaf(at_, &st);
    if ((e == EPERM || e == EACCES) && standing && st.st_uid != ::geteuid())
        clause += " (what stands there is " + entryInWords(at_, st) +
                  ", and only its owner may replace it in this folder)";
    else if (e == EISDIR || e == ENOTEMPTY || e == EEXIST)
        clause += " (" + (standing ? entryInWords(at_, st) : std::string("a folder")) + " stands there)";
    return fail(clause, e);
}

bool writeWholeAt(const HeldName& at, const std::string& bytes, mode_t mode, std::string* why)
{
    HeldWrite w;
    if (w.create(at, mode) && w.write(bytes) && w.commit()) return true;
    if (why) *why = w.words();
    return false;
}

}  // namespace qor::platform
