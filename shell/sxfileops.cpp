// The file-operation engine: copy, move, link, trash and delete a list of sources.
#include "shell/sxfileops.h"

#include "platform/heldfolder.h"
#include "platform/namedfile.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <climits>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <memory>
#include <vector>

namespace {

namespace stdfs = std::filesystem;

std::string join(const std::string& folder, const std::string& name)
{
    if (folder.empty()) return name;
    return folder.back() == '/' ? folder + name : folder + "/" + name;
}

std::string normal(const std::string& path)
{
    std::error_code ec;
    stdfs::path p = stdfs::absolute(path, ec);
    if (ec) p = path;
    std::string s = p.lexically_normal().string();
    while (s.size() > 1 && s.back() == '/') s.pop_back();
    return s;
}

using qor::platform::HeldFolder;
using qor::platform::HeldName;

class Fd {
public:
    explicit Fd(int fd = -1) : fd_(fd) {}
    ~Fd()
    {
        if (fd_ >= 0) ::close(fd_);
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int get() const { return fd_; }
    int close()
    {
        int r = ::close(fd_);
        fd_ = -1;
        return r == 0 ? 0 : errno;
    }
    void reset(int fd)
    {
        if (fd_ >= 0) ::close(fd_);
        fd_ = fd;
    }

private:
    int fd_;
};

// What stands at Name in the folder Dir, not following a link.
bool statAt(int dir, const std::string& name, struct stat* st)
{
    return ::fstatat(dir, name.c_str(), st, AT_SYMLINK_NOFOLLOW) == 0;
}

bool existsAt(int dir, const std::string& name)
{
    struct stat st;
    return statAt(dir, name, &st);
}

bool isFolderAt(int dir, const std::string& name)
{
    struct stat st;
    return statAt(dir, name, &st) && S_ISDIR(st.st_mode);
}

bool sameEntry(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

// The folder Name in Dir opened to read its entries and change its mode and times, only when it
// is the very folder Expected describes (never a link, never another folder put in its place).
int openFolderAt(int dir, const std::string& name, const struct stat& expected)
{
    const int fd = ::openat(dir, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return -1;
    struct stat st;
    if (::fstat(fd, &st) != 0 || !sameEntry(st, expected)) {
        ::close(fd);
        errno = ESTALE;
        return -1;
    }
    return fd;
}

// The names in an open folder (read through a descriptor of its own, so Fd stays usable).
int namesIn(int fd, std::vector<std::string>& names)
{
    const int own = ::openat(fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (own < 0) return errno;
    std::unique_ptr<DIR, int (*)(DIR*)> dir(::fdopendir(own), ::closedir);
    if (!dir) {
        const int e = errno;
        ::close(own);
        return e;
    }
    errno = 0;
    while (dirent* e = ::readdir(dir.get())) {
        const char* n = e->d_name;
        if (std::strcmp(n, ".") && std::strcmp(n, "..")) names.emplace_back(n);
    }
    return errno;
}

std::string shownIn(const HeldFolder& folder, const std::string& name)
{
    return join(folder.path().empty() ? "/" : folder.path(), name);
}

mode_t processUmask()
{
    static const mode_t mask = [] {
        const mode_t m = ::umask(0);
        ::umask(m);
        return m;
    }();
    return mask;
}

// A hidden name in the folder for work in progress that must not take the final name yet.
std::string workName(int dir, const std::string& name)
{
    static std::atomic<int> counter{0};
    for (;;) {
        std::string candidate = "." + name + ".partial-" + std::to_string(::getpid()) + "-" + std::to_string(++counter);
        if (!existsAt(dir, candidate)) return candidate;
    }
}

// Tells whether Name in Dir still is the entry Made; else the words for the person.
bool stillThere(int dir, const std::string& name, const struct stat& made, const std::string& shown,
                std::string& told)
{
    struct stat now;
    if (statAt(dir, name, &now) && sameEntry(now, made)) return true;
    std::string what = "is gone";
    if (statAt(dir, name, &now)) {
        if (S_ISLNK(now.st_mode)) {
            qor::platform::WriteTarget t = qor::platform::inspectWriteTarget(shown);
            t.link = true;
            t.foreign = now.st_uid != ::geteuid() && now.st_uid != 0;
            t.owner = now.st_uid;
            what = "is now " + qor::platform::linkDescription(t);
        } else {
            what = "is now another " + std::string(S_ISDIR(now.st_mode) ? "folder" : "file");
            if (now.st_uid != ::geteuid()) what += " of user " + qor::platform::userName(now.st_uid);
        }
    }
    if (told.empty())
        told = "\"" + shown + "\" was taken away while the run worked in it, and " + what +
               "; nothing was done through what now stands there";
    return false;
}

// Copies trees one entry at a time, asking between files whether to go on. Every step works at
// descriptors of held folders: a folder made for the copy is held from the moment it is made
// and gets its mode and times through that hold, so another user who swaps it for a link on the
// way only moves the copy aside, never reaches what the link leads to.
struct Copier {
    explicit Copier(TSxFileSystem& Fs) : fs(Fs) {}
    TSxFileSystem& fs;
    const std::function<bool()>* betweenFiles = nullptr;
    uint64_t files = 0, bytes = 0;
    std::string current;
    // Words for a folder of the run taken away on the way (the first one).
    std::string told;

    int copy(int fromDir, const std::string& fromName, int toDir, const std::string& toName,
             const std::string& shownFrom, const std::string& shownTo)
    {
        current = shownFrom;
        if (betweenFiles && *betweenFiles && !(*betweenFiles)()) return ECANCELED;
        struct stat st;
        if (!statAt(fromDir, fromName, &st)) return errno;
        int code = 0;
        if (S_ISDIR(st.st_mode))
            code = copyFolder(fromDir, fromName, toDir, toName, st, shownFrom, shownTo);
        else if (S_ISLNK(st.st_mode))
            code = copyLink(fromDir, fromName, toDir, toName, st);
        else if (S_ISREG(st.st_mode))
            code = copyFile(fromDir, fromName, toDir, toName, st);
        else if (S_ISFIFO(st.st_mode))
            code = ::mkfifoat(toDir, toName.c_str(), st.st_mode & 07777) == 0 ? 0 : errno;
        else
            code = ENOTSUP;
        if (!code) ++files;
        return code;
    }

    int copyFile(int fromDir, const std::string& fromName, int toDir, const std::string& toName,
                 const struct stat& st)
    {
        // Never blocking: only the regular file that was looked at is read.
        Fd in(::openat(fromDir, fromName.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
        if (in.get() < 0) return errno;
        struct stat opened;
        if (::fstat(in.get(), &opened) != 0) return errno;
        if (!sameEntry(opened, st) || !S_ISREG(opened.st_mode)) return ESTALE;
        (void)::fcntl(in.get(), F_SETFL, ::fcntl(in.get(), F_GETFL) & ~O_NONBLOCK);
        // Made with its final permissions; only what the umask took away is given back.
        const mode_t mode = st.st_mode & 07777;
        Fd out(::openat(toDir, toName.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode & 0777));
        if (out.get() < 0) return errno;
        struct stat made;
        if (::fstat(out.get(), &made) != 0) return errno;
        uint64_t done = 0;
        int code = fs.CopyData(in.get(), out.get(), static_cast<uint64_t>(st.st_size), done);
        bytes += done;
        if (!code && (mode & (07000 | processUmask())) && ::fchmod(out.get(), mode) != 0) code = errno;
        const struct timespec times[2] = {st.st_atim, st.st_mtim};
        if (!code && ::futimens(out.get(), times) != 0) code = errno;
        if (int closed = out.close(); !code) code = closed;
        if (code) removeIfSame(toDir, toName, made);  // never an incomplete file under a real name
        return code;
    }

    static void removeIfSame(int dir, const std::string& name, const struct stat& made)
    {
        struct stat now;
        if (statAt(dir, name, &now) && sameEntry(now, made)) ::unlinkat(dir, name.c_str(), 0);
    }

    static int copyLink(int fromDir, const std::string& fromName, int toDir, const std::string& toName,
                        const struct stat& st)
    {
        std::string target(static_cast<size_t>(st.st_size > 0 ? st.st_size : 255) + 1, '\0');
        ssize_t n = ::readlinkat(fromDir, fromName.c_str(), target.data(), target.size());
        if (n < 0) return errno;
        target.resize(static_cast<size_t>(n));
        if (::symlinkat(target.c_str(), toDir, toName.c_str()) != 0) return errno;
        const struct timespec times[2] = {st.st_atim, st.st_mtim};
        ::utimensat(toDir, toName.c_str(), times, AT_SYMLINK_NOFOLLOW);
        return 0;
    }

    int copyFolder(int fromDir, const std::string& fromName, int toDir, const std::string& toName,
                   const struct stat& st, const std::string& shownFrom, const std::string& shownTo)
    {
        Fd from(openFolderAt(fromDir, fromName, st));
        if (from.get() < 0) return errno;
        if (::mkdirat(toDir, toName.c_str(), 0700) != 0) return errno;
        // Held from here: a fresh folder of this user's, still empty (a link, another user's
        // folder or a full one put at the name in the blink since it was made is not it).
        Fd made(::openat(toDir, toName.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        struct stat madeSt;
        std::vector<std::string> names;
        if (made.get() >= 0 && ::fstat(made.get(), &madeSt) != 0) return errno;
        if (made.get() < 0 || madeSt.st_uid != ::geteuid() || namesIn(made.get(), names) != 0 || !names.empty()) {
            struct stat none {};
            stillThere(toDir, toName, none, shownTo, told);
            return ESTALE;
        }
        names.clear();
        if (int code = namesIn(from.get(), names)) return code;
        for (const std::string& n : names)
            if (int code = copy(from.get(), n, made.get(), n, join(shownFrom, n), join(shownTo, n))) return code;
        if (::fchmod(made.get(), st.st_mode & 07777) != 0) return errno;
        const struct timespec times[2] = {st.st_atim, st.st_mtim};
        if (::futimens(made.get(), times) != 0) return errno;
        const bool firstWords = told.empty();
        if (!stillThere(toDir, toName, madeSt, shownTo, told)) {
            // Where the other user put the copy, so that the person can find it.
            const std::string now = qor::platform::pathOfOpenFile(made.get());
            if (firstWords && !now.empty()) told += "; what was copied lies in \"" + now + "\"";
            return ESTALE;
        }
        return 0;
    }
};

// True when the copy at B has every entry of A with the same kind, size and link text.
bool sameTree(int aDir, const std::string& aName, int bDir, const std::string& bName)
{
    struct stat sa, sb;
    if (!statAt(aDir, aName, &sa) || !statAt(bDir, bName, &sb)) return false;
    if ((sa.st_mode & S_IFMT) != (sb.st_mode & S_IFMT)) return false;
    if (S_ISREG(sa.st_mode)) return sa.st_size == sb.st_size;
    if (S_ISLNK(sa.st_mode)) {
        char ta[PATH_MAX], tb[PATH_MAX];
        const ssize_t na = ::readlinkat(aDir, aName.c_str(), ta, sizeof ta);
        const ssize_t nb = ::readlinkat(bDir, bName.c_str(), tb, sizeof tb);
        return na >= 0 && na == nb && std::memcmp(ta, tb, size_t(na)) == 0;
    }
    if (!S_ISDIR(sa.st_mode)) return true;
    Fd a(openFolderAt(aDir, aName, sa)), b(openFolderAt(bDir, bName, sb));
    std::vector<std::string> names;
    if (a.get() < 0 || b.get() < 0 || namesIn(a.get(), names) != 0) return false;
    for (const std::string& n : names)
        if (!sameTree(a.get(), n, b.get(), n)) return false;
    return true;
}

// Removes Name in the held folder Dir and, for a folder, everything in it: each folder opened
// with no link followed and emptied through its descriptor, so a folder swapped for a link on
// the way never leads the removal into what the link points at.
int removeAt(int dir, const std::string& name, const std::string& shown, std::string* told = nullptr)
{
    if (SxFileOpBetweenSteps) SxFileOpBetweenSteps();
    struct stat st;
    if (!statAt(dir, name, &st)) return errno;
    if (!S_ISDIR(st.st_mode)) return ::unlinkat(dir, name.c_str(), 0) == 0 ? 0 : errno;
    Fd folder(openFolderAt(dir, name, st));
    if (folder.get() < 0) {
        const int e = errno;
        std::string words;
        if (e == ESTALE || e == ELOOP || e == ENOTDIR) {
            stillThere(dir, name, st, shown, words);
            if (told && told->empty()) *told = words;
            return ESTALE;
        }
        return e;
    }
    std::vector<std::string> names;
    if (int code = namesIn(folder.get(), names)) return code;
    for (const std::string& n : names)
        if (int code = removeAt(folder.get(), n, join(shown, n), told)) return code;
    std::string words;
    if (!stillThere(dir, name, st, shown, words)) {
        if (told && told->empty()) *told = words;
        return ESTALE;
    }
    return ::unlinkat(dir, name.c_str(), AT_REMOVEDIR) == 0 ? 0 : errno;
}

// Moves From to To: a rename, or across file systems a copy that is checked before the
// source goes. A failed copy is removed again; the source stays.
int moveItem(int fromDir, const std::string& fromName, int toDir, const std::string& toName,
             const std::string& shownFrom, const std::string& shownTo, Copier& copier)
{
    int code = copier.fs.Rename(fromDir, fromName, toDir, toName);
    if (code != EXDEV) return code;
    if ((code = copier.copy(fromDir, fromName, toDir, toName, shownFrom, shownTo))) {
        removeAt(toDir, toName, shownTo);
        return code;
    }
    if (!sameTree(fromDir, fromName, toDir, toName)) {
        removeAt(toDir, toName, shownTo);
        return EIO;
    }
    return removeAt(fromDir, fromName, shownFrom, &copier.told);
}

// True when the folder Inner is Outer or lies inside it, by the folders themselves (a link on
// the way to either does not hide it).
bool folderInside(int inner, const struct stat& outer)
{
    Fd at(::fcntl(inner, F_DUPFD_CLOEXEC, 0));
    for (int depth = 0; at.get() >= 0 && depth < 4096; ++depth) {
        struct stat st, up;
        if (::fstat(at.get(), &st) != 0) return false;
        if (sameEntry(st, outer)) return true;
        Fd parent(::openat(at.get(), "..", O_PATH | O_DIRECTORY | O_CLOEXEC));
        if (parent.get() < 0 || ::fstat(parent.get(), &up) != 0 || sameEntry(up, st)) return false;
        at.reset(::fcntl(parent.get(), F_DUPFD_CLOEXEC, 0));
    }
    return false;
}

std::string verbOf(TSxFileOpKind kind)
{
    switch (kind) {
        case sxfoCopy: return "copy";
        case sxfoMove: return "move";
        case sxfoLink: return "link";
        case sxfoTrash: return "move to the trash";
        case sxfoDelete: return "delete";
    }
    return "";
}

}  // namespace

TSxFileSystem::~TSxFileSystem() = default;

int TSxFileSystem::Rename(int FromDir, const std::string& From, int ToDir, const std::string& To)
{
    // Never over an existing name: the engine asks before anything is replaced.
    if (::renameat2(FromDir, From.c_str(), ToDir, To.c_str(), RENAME_NOREPLACE) == 0) return 0;
    if (errno != EINVAL && errno != ENOSYS) return errno;
    if (existsAt(ToDir, To)) return EEXIST;
    return ::renameat(FromDir, From.c_str(), ToDir, To.c_str()) == 0 ? 0 : errno;
}

int TSxFileSystem::CopyData(int In, int Out, uint64_t Size, uint64_t& Done)
{
    bool kernelCopy = true;
    std::unique_ptr<char[]> buffer;
    constexpr size_t Chunk = 1 << 20;
    while (Done < Size || !kernelCopy) {
        if (kernelCopy) {
            ssize_t n = ::copy_file_range(In, nullptr, Out, nullptr, Chunk, 0);
            if (n > 0) {
                Done += static_cast<uint64_t>(n);
                continue;
            }
            if (n == 0) return 0;  // the file got shorter meanwhile
            if (Done == 0 && (errno == EXDEV || errno == ENOSYS || errno == EINVAL || errno == EOPNOTSUPP)) {
                kernelCopy = false;
                continue;
            }
            return errno;
        }
        if (!buffer) buffer = std::make_unique<char[]>(Chunk);
        ssize_t n = ::read(In, buffer.get(), Chunk);
        if (n < 0) return errno;
        if (n == 0) return 0;
        for (ssize_t off = 0; off < n;) {
            ssize_t w = ::write(Out, buffer.get() + off, static_cast<size_t>(n - off));
            if (w < 0) return errno;
            off += w;
            Done += static_cast<uint64_t>(w);
        }
    }
    return 0;
}

TSxFileSystem& TSxFileSystem::Default()
{
    static TSxFileSystem fs;
    return fs;
}

namespace {

// The name beside the others in the held folder for a second copy of Name: "name (copy)", then
// "name (copy 2)", ...; a file's extension stays at the end.
std::string keepBothIn(int dir, const std::string& name)
{
    std::string stem = name, ext;
    auto dot = name.rfind('.');
    if (dot != std::string::npos && dot > 0 && !isFolderAt(dir, name)) {
        stem = name.substr(0, dot);
        ext = name.substr(dot);
    }
    for (int n = 1;; ++n) {
        std::string candidate = stem + (n == 1 ? " (copy)" : " (copy " + std::to_string(n) + ")") + ext;
        if (!existsAt(dir, candidate)) return candidate;
    }
}

// The error of a name the door refused.
int refusalCode(const HeldName& name) { return name.error ? name.error : EPERM; }

}  // namespace

bool SxIsInside(const std::string& Target, const std::string& Source)
{
    const std::string t = normal(Target), s = normal(Source);
    if (t == s) return true;
    return t.size() > s.size() && t.compare(0, s.size(), s) == 0 && (s == "/" || t[s.size()] == '/');
}

namespace {

// Writes From (copied or moved) to To, or with an existing To into a work name that then takes
// To's place. A move that cannot take the old item's place goes back to where it came from.
int writeItem(const std::string& From, const std::string& To, bool Replace, bool Move, TSxFileSystem& Fs)
{
    const HeldName from = qor::platform::holdEntry(From), to = qor::platform::holdEntry(To);
    if (!from.ok()) return refusalCode(from);
    if (!to.ok()) return refusalCode(to);
    const int dir = to.folder.fd();
    struct stat source;
    if (!statAt(from.folder.fd(), from.leaf, &source)) return errno;
    Copier copier(Fs);
    auto write = [&](const std::string& name) {
        const std::string shown = shownIn(to.folder, name);
        if (Move) return moveItem(from.folder.fd(), from.leaf, dir, name, from.path, shown, copier);
        int code = copier.copy(from.folder.fd(), from.leaf, dir, name, from.path, shown);
        if (code && code != ESTALE) removeAt(dir, name, shown);
        return code;
    };
    struct stat old;
    if (!statAt(dir, to.leaf, &old)) return write(to.leaf);
    if (!Replace) return EEXIST;
    // The old item is the source or holds it.
    if (sameEntry(old, source) || (S_ISDIR(old.st_mode) && folderInside(from.folder.fd(), old))) return EINVAL;
    const std::string work = workName(dir, to.leaf);
    if (int code = write(work)) return code;
    int code = removeAt(dir, to.leaf, to.path);
    if (!code) code = ::renameat(dir, work.c_str(), dir, to.leaf.c_str()) == 0 ? 0 : errno;
    if (code && Move)
        ::renameat(dir, work.c_str(), from.folder.fd(), from.leaf.c_str());
    else if (code)
        removeAt(dir, work, shownIn(to.folder, work));
    return code;
}

}  // namespace

int SxCopyItem(const std::string& From, const std::string& To, bool Replace, TSxFileSystem& Fs)
{
    return writeItem(From, To, Replace, false, Fs);
}

int SxMoveItem(const std::string& From, const std::string& To, bool Replace, TSxFileSystem& Fs)
{
    return writeItem(From, To, Replace, true, Fs);
}

int SxRemoveItem(const std::string& Path)
{
    const HeldName at = qor::platform::holdEntry(Path);
    if (!at.ok()) return refusalCode(at);
    return removeAt(at.folder.fd(), at.leaf, at.path);
}

namespace {

// The home trash: $XDG_DATA_HOME/Trash, by default ~/.local/share/Trash.
std::string homeTrash()
{
    const char* data = std::getenv("XDG_DATA_HOME");
    if (data && *data == '/') return join(data, "Trash");
    const char* home = std::getenv("HOME");
    return join(home && *home ? home : "/", ".local/share/Trash");
}

// The folder Name in the held one, made for this user alone when missing: never another user's
// folder or link at that name.
HeldFolder ownFolderIn(const HeldFolder& in, const std::string& name, int& code)
{
    if (::mkdirat(in.fd(), name.c_str(), 0700) != 0 && errno != EEXIST) {
        code = errno;
        return HeldFolder();
    }
    HeldFolder folder = qor::platform::holdFolderIn(in, name);
    struct stat st;
    if (!folder.held() || ::fstat(folder.fd(), &st) != 0 || st.st_uid != ::geteuid()) {
        code = folder.held() ? EPERM : errno;
        return HeldFolder();
    }
    code = 0;
    return folder;
}

// The top of the file system that holds the folder Dir: a descriptor, or -1.
int topOf(int dir)
{
    Fd at(::fcntl(dir, F_DUPFD_CLOEXEC, 0));
    for (int depth = 0; at.get() >= 0 && depth < 4096; ++depth) {
        struct stat st, up;
        Fd parent(::openat(at.get(), "..", O_PATH | O_DIRECTORY | O_CLOEXEC));
        if (::fstat(at.get(), &st) != 0 || parent.get() < 0 || ::fstat(parent.get(), &up) != 0) return -1;
        if (up.st_dev != st.st_dev || sameEntry(up, st)) return ::fcntl(at.get(), F_DUPFD_CLOEXEC, 0);
        at.reset(::fcntl(parent.get(), F_DUPFD_CLOEXEC, 0));
    }
    return -1;
}

// Percent-encodes a path for the Path= line of a trash record.
std::string encodePath(const std::string& path)
{
    static const char hex[] = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : path) {
        if (std::isalnum(c) || std::strchr("/-_.~!$&'()*+,;=:@", c)) {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

// The trash's files and info folders, held: the home trash, or for an item on another file
// system the trash of this user at that file system's top.
int holdTrash(const HeldName& source, const struct stat& st, HeldFolder& files, HeldFolder& info)
{
    int code = 0;
    const std::string home = homeTrash();
    std::error_code ec;
    stdfs::create_directories(home, ec);  // the person's own private folder
    HeldFolder trash = qor::platform::holdFolder(home);
    struct stat ts;
    if (ec || !trash.held() || ::fstat(trash.fd(), &ts) != 0 || ts.st_dev != st.st_dev) {
        const int top = topOf(source.folder.fd());
        if (top < 0) return errno ? errno : EIO;
        const std::string topPath = qor::platform::pathOfOpenFile(top);
        ::close(top);
        const HeldFolder topHeld = qor::platform::holdFolder(topPath.empty() ? "/" : topPath);
        if (!topHeld.held()) return EPERM;
        trash = ownFolderIn(topHeld, ".Trash-" + std::to_string(::getuid()), code);
        if (code) return code;
        const int fd = ::openat(trash.fd(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd >= 0) {
            (void)::fchmod(fd, 0700);
            ::close(fd);
        }
    }
    files = ownFolderIn(trash, "files", code);
    if (!code) info = ownFolderIn(trash, "info", code);
    return code;
}

}  // namespace

namespace {

// Moves the entry into the trash, from the folder held when it was chosen.
int trashAt(const HeldName& source)
{
    struct stat st;
    if (!statAt(source.folder.fd(), source.leaf, &st)) return errno;
    HeldFolder files, info;
    if (int code = holdTrash(source, st, files, info)) return code;

    char when[32];
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    ::localtime_r(&now, &local);
    std::strftime(when, sizeof when, "%Y-%m-%dT%H:%M:%S", &local);
    const std::string record = "[Trash Info]\nPath=" + encodePath(source.path) + "\nDeletionDate=" + when + "\n";
    for (int n = 1;; ++n) {
        const std::string entry = n == 1 ? source.leaf : source.leaf + "." + std::to_string(n);
        const std::string infoName = entry + ".trashinfo";
        // The record is made first and exclusively: it reserves the name.
        int fd = ::openat(info.fd(), infoName.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0) {
            if (errno == EEXIST) continue;
            return errno;
        }
        bool written = ::write(fd, record.data(), record.size()) == static_cast<ssize_t>(record.size());
        written = ::close(fd) == 0 && written;
        int code = written ? TSxFileSystem::Default().Rename(source.folder.fd(), source.leaf, files.fd(), entry) : EIO;
        if (code) ::unlinkat(info.fd(), infoName.c_str(), 0);
        if (code == EEXIST) continue;
        return code;
    }
}

}  // namespace

int SxTrashItem(const std::string& Path)
{
    const HeldName source = qor::platform::holdEntry(Path);
    if (!source.ok()) return refusalCode(source);
    return trashAt(source);
}

std::function<void()> SxFileOpBetweenSteps;

std::string SxFileOpErrorText(int Code)
{
    if (Code == ECANCELED) return "Stopped.";
    if (Code == ESTALE) return "it was changed by someone else while the run worked on it.";
    return std::strerror(Code);
}

TSxFileOpReport TSxFileOperation::Run()
{
    TSxFileOpReport report;
    TSxFileSystem& fs = FileSystem ? *FileSystem : TSxFileSystem::Default();
    TSxFileOpProgress progress;
    progress.ItemsTotal = static_cast<int>(Sources.size());
    Copier copier(fs);
    const std::function<bool()> between = [&] {
        if (SxFileOpBetweenSteps) SxFileOpBetweenSteps();
        if (!OnProgress) return true;
        progress.FilesDone = copier.files;
        progress.BytesDone = copier.bytes;
        progress.Current = copier.current;
        return OnProgress(progress);
    };
    copier.betweenFiles = &between;
    const std::string verb = verbOf(Kind);

    auto fail = [&](const std::string& source, int code) {
        if (code == ECANCELED) {
            report.Cancelled = true;
            return;
        }
        if (!report.Error.empty()) return;
        if (code == ESTALE && !copier.told.empty())
            report.Error = "Cannot " + verb + " \"" + source + "\": " + copier.told + ".";
        else
            report.Error = "Cannot " + verb + " \"" + source + "\": " + SxFileOpErrorText(code);
    };
    // A name the door refused, with its words.
    auto refused = [&](const std::string& source, const HeldName& name) {
        if (report.Error.empty())
            report.Error = "Cannot " + verb + " \"" + source + "\": \"" + name.path + "\" " + name.refusal + ".";
    };

    bool haveAnswer = false;
    TSxConflictReply answerForAll;
    const std::string folder = normal(TargetFolder);
    HeldFolder into;
    if (Kind != sxfoTrash && Kind != sxfoDelete) {
        std::string why;
        into = qor::platform::holdFolder(folder, &why);
        if (!into.held()) {
            report.Error = "Cannot " + verb + " into \"" + TargetFolder + "\": it " + why + ".";
            return report;
        }
    }
    struct stat intoSt {};
    if (into.held()) ::fstat(into.fd(), &intoSt);

    for (const std::string& source : Sources) {
        copier.current = source;
        if (!between()) {
            report.Cancelled = true;
            break;
        }
        const HeldName from = qor::platform::holdEntry(source);
        struct stat st;
        if (!from.ok()) {
            refused(source, from);
            ++progress.ItemsDone;
            continue;
        }
        if (!statAt(from.folder.fd(), from.leaf, &st)) {
            fail(source, errno);
            ++progress.ItemsDone;
            continue;  // gone since it was chosen; the others can still go
        }
        if (Kind == sxfoTrash || Kind == sxfoDelete) {
            const int code =
                Kind == sxfoTrash ? trashAt(from) : removeAt(from.folder.fd(), from.leaf, from.path, &copier.told);
            if (code) {
                fail(source, code);
                break;
            }
            report.Done.push_back(source);
            ++progress.ItemsDone;
            continue;
        }

        const std::string name = from.leaf;
        const int to = into.fd();
        std::string targetName = name;
        struct stat fromFolder;
        const bool sameItem = ::fstat(from.folder.fd(), &fromFolder) == 0 && sameEntry(fromFolder, intoSt);
        if (S_ISDIR(st.st_mode) && Kind != sxfoLink && !sameItem && folderInside(to, st)) {
            if (report.Error.empty()) report.Error = "Cannot " + verb + " \"" + source + "\" into itself.";
            break;
        }
        if (sameItem && Kind == sxfoMove) {
            report.Skipped.push_back(source);  // already where it should go
            ++progress.ItemsDone;
            continue;
        }

        bool replace = false;
        struct stat old;
        if (sameItem) {
            targetName = keepBothIn(to, name);
        } else if (statAt(to, name, &old)) {
            TSxConflictReply reply;
            if (haveAnswer) {
                reply = answerForAll;
            } else if (OnConflict) {
                TSxConflictQuestion q{source, join(folder, name), S_ISDIR(st.st_mode), S_ISDIR(old.st_mode)};
                reply = OnConflict(q);
                if (reply.ApplyToAll) {
                    haveAnswer = true;
                    answerForAll = reply;
                }
            } else {
                reply.Answer = sxcaSkip;
            }
            if (reply.Answer == sxcaCancel) {
                report.Cancelled = true;
                break;
            }
            if (reply.Answer == sxcaSkip) {
                report.Skipped.push_back(source);
                ++progress.ItemsDone;
                continue;
            }
            if (reply.Answer == sxcaKeepBoth) {
                targetName = keepBothIn(to, name);
            } else {
                if (S_ISDIR(old.st_mode) && folderInside(from.folder.fd(), old)) {
                    // Replacing would remove the source itself.
                    if (report.Error.empty())
                        report.Error = "Cannot replace \"" + join(folder, name) + "\" with an item inside it.";
                    break;
                }
                replace = true;
            }
        }
        const std::string target = join(folder, targetName);

        // A replacement is made whole under a work name first; only then does the old go.
        const std::string writeTo = replace ? workName(to, name) : targetName;
        const std::string shownTo = join(folder, writeTo);
        int code = 0;
        if (Kind == sxfoCopy) {
            code = copier.copy(from.folder.fd(), from.leaf, to, writeTo, source, shownTo);
        } else if (Kind == sxfoMove) {
            code = moveItem(from.folder.fd(), from.leaf, to, writeTo, source, shownTo, copier);
        } else {
            code = ::symlinkat(normal(source).c_str(), to, writeTo.c_str()) == 0 ? 0 : errno;
        }
        if (code) {
            // What stands at a name taken away on the way is not the run's to remove.
            if (code != ESTALE && (replace || Kind == sxfoMove)) {
                removeAt(to, writeTo, shownTo);
            } else if (Kind == sxfoCopy && code != ESTALE && existsAt(to, writeTo)) {
                report.Partial.push_back(shownTo);
            }
            fail(source, code);
            break;
        }
        if (replace) {
            int removed = removeAt(to, targetName, target, &copier.told);
            if (!removed) removed = fs.Rename(to, writeTo, to, targetName);
            if (removed) {
                // The new item is whole but could not take the name: a move goes back.
                if (Kind == sxfoMove)
                    moveItem(to, writeTo, from.folder.fd(), from.leaf, shownTo, source, copier);
                else
                    report.Partial.push_back(shownTo);
                fail(target, removed);
                break;
            }
        }
        report.Done.push_back(target);
        ++progress.ItemsDone;
    }
    // The folder the run worked in was taken away on the way: what was done lies where it went.
    if (const std::string drift = into.drift(); !drift.empty() && report.Error.empty()) {
        const std::string now = into.pathNow();
        report.Error = "Cannot " + verb + " into \"" + TargetFolder + "\" as asked: " + drift + ". " +
                       (now.empty() ? std::string("Nothing was done through what now stands there.")
                                    : "Nothing was done through what now stands there; what was done lies in \"" +
                                          now + "\".");
    }
    return report;
}
