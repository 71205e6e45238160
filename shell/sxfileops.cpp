// The file-operation engine: copy, move, link, trash and delete a list of sources.
#include "shell/sxfileops.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <memory>

namespace {

namespace stdfs = std::filesystem;

std::string baseName(const std::string& path)
{
    std::string p = path;
    while (p.size() > 1 && p.back() == '/') p.pop_back();
    auto slash = p.rfind('/');
    return slash == std::string::npos ? p : p.substr(slash + 1);
}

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

bool exists(const std::string& path)
{
    struct stat st;
    return ::lstat(path.c_str(), &st) == 0;
}

bool isFolder(const std::string& path)
{
    struct stat st;
    return ::lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

class Fd {
public:
    explicit Fd(int fd) : fd_(fd) {}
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

private:
    int fd_;
};

mode_t processUmask()
{
    static const mode_t mask = [] {
        const mode_t m = ::umask(0);
        ::umask(m);
        return m;
    }();
    return mask;
}

// A hidden name in Folder for work in progress that must not take the final name yet.
std::string workName(const std::string& folder, const std::string& name)
{
    static std::atomic<int> counter{0};
    for (;;) {
        std::string candidate = join(
            folder, "." + name + ".partial-" + std::to_string(::getpid()) + "-" + std::to_string(++counter));
        if (!exists(candidate)) return candidate;
    }
}

// Copies trees one entry at a time, asking between files whether to go on.
struct Copier {
    explicit Copier(TSxFileSystem& Fs) : fs(Fs) {}
    TSxFileSystem& fs;
    const std::function<bool()>* betweenFiles = nullptr;
    uint64_t files = 0, bytes = 0;
    std::string current;

    int copy(const std::string& from, const std::string& to)
    {
        current = from;
        if (betweenFiles && *betweenFiles && !(*betweenFiles)()) return ECANCELED;
        struct stat st;
        if (::lstat(from.c_str(), &st) != 0) return errno;
        int code = 0;
        if (S_ISDIR(st.st_mode))
            code = copyFolder(from, to, st);
        else if (S_ISLNK(st.st_mode))
            code = copyLink(from, to, st);
        else if (S_ISREG(st.st_mode))
            code = copyFile(from, to, st);
        else if (S_ISFIFO(st.st_mode))
            code = ::mkfifo(to.c_str(), st.st_mode & 07777) == 0 ? 0 : errno;
        else
            code = ENOTSUP;
        if (!code) ++files;
        return code;
    }

    int copyFile(const std::string& from, const std::string& to, const struct stat& st)
    {
        Fd in(::open(from.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
        if (in.get() < 0) return errno;
        // Made with its final permissions; only what the umask took away is given back.
        const mode_t mode = st.st_mode & 07777;
        Fd out(::open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode & 0777));
        if (out.get() < 0) return errno;
        uint64_t done = 0;
        int code = fs.CopyData(in.get(), out.get(), static_cast<uint64_t>(st.st_size), done);
        bytes += done;
        if (!code && (mode & (07000 | processUmask())) && ::fchmod(out.get(), mode) != 0) code = errno;
        const struct timespec times[2] = {st.st_atim, st.st_mtim};
        if (!code && ::futimens(out.get(), times) != 0) code = errno;
        if (int closed = out.close(); !code) code = closed;
        if (code) ::unlink(to.c_str());  // never an incomplete file under a real name
        return code;
    }

    static int copyLink(const std::string& from, const std::string& to, const struct stat& st)
    {
        std::string target(static_cast<size_t>(st.st_size > 0 ? st.st_size : 255) + 1, '\0');
        ssize_t n = ::readlink(from.c_str(), target.data(), target.size());
        if (n < 0) return errno;
        target.resize(static_cast<size_t>(n));
        if (::symlink(target.c_str(), to.c_str()) != 0) return errno;
        const struct timespec times[2] = {st.st_atim, st.st_mtim};
        ::utimensat(AT_FDCWD, to.c_str(), times, AT_SYMLINK_NOFOLLOW);
        return 0;
    }

    int copyFolder(const std::string& from, const std::string& to, const struct stat& st)
    {
        if (::mkdir(to.c_str(), 0700) != 0) return errno;
        std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(from.c_str()), ::closedir);
        if (!dir) return errno;
        while (dirent* e = ::readdir(dir.get())) {
            const char* n = e->d_name;
            if (!std::strcmp(n, ".") || !std::strcmp(n, "..")) continue;
            if (int code = copy(join(from, n), join(to, n))) return code;
        }
        if (::chmod(to.c_str(), st.st_mode & 07777) != 0) return errno;
        const struct timespec times[2] = {st.st_atim, st.st_mtim};
        if (::utimensat(AT_FDCWD, to.c_str(), times, 0) != 0) return errno;
        return 0;
    }
};

// True when the copy at B has every entry of A with the same kind, size and link text.
bool sameTree(const std::string& a, const std::string& b)
{
    struct stat sa, sb;
    if (::lstat(a.c_str(), &sa) != 0 || ::lstat(b.c_str(), &sb) != 0) return false;
    if ((sa.st_mode & S_IFMT) != (sb.st_mode & S_IFMT)) return false;
    if (S_ISREG(sa.st_mode)) return sa.st_size == sb.st_size;
    if (S_ISLNK(sa.st_mode)) {
        std::error_code e1, e2;
        return stdfs::read_symlink(a, e1) == stdfs::read_symlink(b, e2) && !e1 && !e2;
    }
    if (!S_ISDIR(sa.st_mode)) return true;
    std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(a.c_str()), ::closedir);
    if (!dir) return false;
    while (dirent* e = ::readdir(dir.get())) {
        const char* n = e->d_name;
        if (!std::strcmp(n, ".") || !std::strcmp(n, "..")) continue;
        if (!sameTree(join(a, n), join(b, n))) return false;
    }
    return true;
}

int removeTree(const std::string& path)
{
    struct stat st;
    if (::lstat(path.c_str(), &st) != 0) return errno;
    if (S_ISDIR(st.st_mode)) {
        std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(path.c_str()), ::closedir);
        if (!dir) return errno;
        while (dirent* e = ::readdir(dir.get())) {
            const char* n = e->d_name;
            if (!std::strcmp(n, ".") || !std::strcmp(n, "..")) continue;
            if (int code = removeTree(join(path, n))) return code;
        }
        dir.reset();
        return ::rmdir(path.c_str()) == 0 ? 0 : errno;
    }
    return ::unlink(path.c_str()) == 0 ? 0 : errno;
}

// Moves From to To: a rename, or across file systems a copy that is checked before the
// source goes. A failed copy is removed again; the source stays.
int moveItem(const std::string& from, const std::string& to, Copier& copier)
{
    int code = copier.fs.Rename(from, to);
    if (code != EXDEV) return code;
    if ((code = copier.copy(from, to))) {
        removeTree(to);
        return code;
    }
    if (!sameTree(from, to)) {
        removeTree(to);
        return EIO;
    }
    return removeTree(from);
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

int TSxFileSystem::Rename(const std::string& From, const std::string& To)
{
    // Never over an existing name: the engine asks before anything is replaced.
    if (exists(To)) return EEXIST;
    return ::rename(From.c_str(), To.c_str()) == 0 ? 0 : errno;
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

std::string SxKeepBothName(const std::string& Folder, const std::string& Name)
{
    std::string stem = Name, ext;
    auto dot = Name.rfind('.');
    if (dot != std::string::npos && dot > 0 && !isFolder(join(Folder, Name))) {
        stem = Name.substr(0, dot);
        ext = Name.substr(dot);
    }
    for (int n = 1;; ++n) {
        std::string candidate = stem + (n == 1 ? " (copy)" : " (copy " + std::to_string(n) + ")") + ext;
        if (!exists(join(Folder, candidate))) return candidate;
    }
}

bool SxIsInside(const std::string& Target, const std::string& Source)
{
    const std::string t = normal(Target), s = normal(Source);
    if (t == s) return true;
    return t.size() > s.size() && t.compare(0, s.size(), s) == 0 && (s == "/" || t[s.size()] == '/');
}

namespace {

// Runs Write into To, or with an existing To into a work name that then takes To's place.
// A move that cannot take the old item's place goes back to where it came from.
int writeItem(const std::string& From, const std::string& To, bool Replace, bool Move,
              const std::function<int(const std::string&)>& Write)
{
    const std::string to = normal(To);
    if (!exists(to)) return Write(to);
    if (!Replace) return EEXIST;
    if (SxIsInside(normal(From), to)) return EINVAL;  // the old item holds the source
    const std::string folder = stdfs::path(to).parent_path().string();
    const std::string work = workName(folder, baseName(to));
    if (int code = Write(work)) return code;
    int code = removeTree(to);
    if (!code) code = ::rename(work.c_str(), to.c_str()) == 0 ? 0 : errno;
    if (code && Move)
        ::rename(work.c_str(), From.c_str());
    else if (code)
        removeTree(work);
    return code;
}

}  // namespace

int SxCopyItem(const std::string& From, const std::string& To, bool Replace, TSxFileSystem& Fs)
{
    return writeItem(From, To, Replace, false, [&](const std::string& to) {
        Copier copier(Fs);
        int code = copier.copy(From, to);
        if (code) removeTree(to);
        return code;
    });
}

int SxMoveItem(const std::string& From, const std::string& To, bool Replace, TSxFileSystem& Fs)
{
    return writeItem(From, To, Replace, true, [&](const std::string& to) {
        Copier copier(Fs);
        return moveItem(From, to, copier);
    });
}

int SxRemoveItem(const std::string& Path) { return removeTree(Path); }

namespace {

// The home trash: $XDG_DATA_HOME/Trash, by default ~/.local/share/Trash.
std::string homeTrash()
{
    const char* data = std::getenv("XDG_DATA_HOME");
    if (data && *data == '/') return join(data, "Trash");
    const char* home = std::getenv("HOME");
    return join(home && *home ? home : "/", ".local/share/Trash");
}

// The mount point of the file system that holds Path.
std::string topOf(const std::string& path)
{
    struct stat st;
    if (::lstat(path.c_str(), &st) != 0) return "/";
    std::string top = path;
    for (;;) {
        std::string up = stdfs::path(top).parent_path().string();
        struct stat su;
        if (up.empty() || up == top || ::stat(up.c_str(), &su) != 0 || su.st_dev != st.st_dev) return top;
        top = up;
    }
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

}  // namespace

int SxTrashItem(const std::string& Path)
{
    const std::string source = normal(Path);
    struct stat st;
    if (::lstat(source.c_str(), &st) != 0) return errno;
    std::string trash = homeTrash();
    std::error_code ec;
    stdfs::create_directories(trash, ec);
    struct stat ts;
    if (ec || ::stat(trash.c_str(), &ts) != 0 || ts.st_dev != st.st_dev) {
        // Another file system: its own trash at the top, so nothing is copied across.
        trash = join(topOf(source), ".Trash-" + std::to_string(::getuid()));
        if (SxIsInside(trash, source)) return EINVAL;
    }
    stdfs::create_directories(trash + "/files", ec);
    stdfs::create_directories(trash + "/info", ec);
    if (ec) return ec.value() ? ec.value() : EIO;
    ::chmod(trash.c_str(), 0700);

    const std::string name = baseName(source);
    char when[32];
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    ::localtime_r(&now, &local);
    std::strftime(when, sizeof when, "%Y-%m-%dT%H:%M:%S", &local);
    const std::string record = "[Trash Info]\nPath=" + encodePath(source) + "\nDeletionDate=" + when + "\n";
    for (int n = 1;; ++n) {
        const std::string entry = n == 1 ? name : name + "." + std::to_string(n);
        const std::string info = trash + "/info/" + entry + ".trashinfo";
        // The record is made first and exclusively: it reserves the name.
        int fd = ::open(info.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd < 0) {
            if (errno == EEXIST) continue;
            return errno;
        }
        bool written = ::write(fd, record.data(), record.size()) == static_cast<ssize_t>(record.size());
        written = ::close(fd) == 0 && written;
        const std::string to = trash + "/files/" + entry;
        int code = !written                                    ? EIO
                   : exists(to)                                ? EEXIST
                   : ::rename(source.c_str(), to.c_str()) == 0 ? 0
                                                               : errno;
        if (code) ::unlink(info.c_str());
        if (code == EEXIST) continue;
        return code;
    }
}

std::string SxFileOpErrorText(int Code)
{
    if (Code == ECANCELED) return "Stopped.";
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
        if (!OnProgress) return true;
        progress.FilesDone = copier.files;
        progress.BytesDone = copier.bytes;
        progress.Current = copier.current;
        return OnProgress(progress);
    };
    copier.betweenFiles = &between;

    auto fail = [&](const std::string& source, int code) {
        if (code == ECANCELED) {
            report.Cancelled = true;
            return;
        }
        if (report.Error.empty())
            report.Error = "Cannot " + verbOf(Kind) + " \"" + source + "\": " + SxFileOpErrorText(code);
    };

    bool haveAnswer = false;
    TSxConflictReply answerForAll;
    const std::string folder = normal(TargetFolder);

    for (const std::string& source : Sources) {
        copier.current = source;
        if (!between()) {
            report.Cancelled = true;
            break;
        }
        struct stat st;
        if (::lstat(source.c_str(), &st) != 0) {
            fail(source, errno);
            ++progress.ItemsDone;
            continue;  // gone since it was chosen; the others can still go
        }
        if (Kind == sxfoTrash || Kind == sxfoDelete) {
            int code = Kind == sxfoTrash ? SxTrashItem(source) : SxRemoveItem(source);
            if (code) {
                fail(source, code);
                break;
            }
            report.Done.push_back(source);
            ++progress.ItemsDone;
            continue;
        }

        const std::string src = normal(source);
        const std::string name = baseName(src);
        std::string target = join(folder, name);
        const bool sameItem = target == src;
        if (S_ISDIR(st.st_mode) && Kind != sxfoLink && !sameItem && SxIsInside(folder, src)) {
            if (report.Error.empty())
                report.Error = "Cannot " + verbOf(Kind) + " \"" + source + "\" into itself.";
            break;
        }
        if (sameItem && Kind == sxfoMove) {
            report.Skipped.push_back(source);  // already where it should go
            ++progress.ItemsDone;
            continue;
        }

        bool replace = false;
        if (sameItem) {
            target = join(folder, SxKeepBothName(folder, name));
        } else if (exists(target)) {
            TSxConflictReply reply;
            if (haveAnswer) {
                reply = answerForAll;
            } else if (OnConflict) {
                TSxConflictQuestion q{source, target, S_ISDIR(st.st_mode), isFolder(target)};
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
                target = join(folder, SxKeepBothName(folder, name));
            } else {
                if (SxIsInside(src, target)) {
                    // Replacing would remove the source itself.
                    if (report.Error.empty())
                        report.Error = "Cannot replace \"" + target + "\" with an item inside it.";
                    break;
                }
                replace = true;
            }
        }

        // A replacement is made whole under a work name first; only then does the old go.
        const std::string writeTo = replace ? workName(folder, name) : target;
        int code = 0;
        if (Kind == sxfoCopy) {
            code = copier.copy(source, writeTo);
        } else if (Kind == sxfoMove) {
            code = moveItem(source, writeTo, copier);
        } else {
            code = ::symlink(src.c_str(), writeTo.c_str()) == 0 ? 0 : errno;
        }
        if (code) {
            if (replace || Kind == sxfoMove) {
                removeTree(writeTo);
            } else if (Kind == sxfoCopy && exists(writeTo)) {
                report.Partial.push_back(writeTo);
            }
            fail(source, code);
            break;
        }
        if (replace) {
            int removed = removeTree(target);
            if (!removed) removed = fs.Rename(writeTo, target);
            if (removed) {
                // The new item is whole but could not take the name: a move goes back.
                if (Kind == sxfoMove)
                    moveItem(writeTo, src, copier);
                else
                    report.Partial.push_back(writeTo);
                fail(target, removed);
                break;
            }
        }
        report.Done.push_back(target);
        ++progress.ItemsDone;
    }
    return report;
}
