// Extracting archives through libarchive. Names from the archive are never trusted: each one
// passes safeArchivePath, and files are made below the destination through descriptors that
// never follow a symbolic link, so nothing can be written outside the destination folder. The
// archive and the destination are names the caller gives: both go through the door (the
// archive opened once at its held folder, the destination folders made and held there).
#include "components/base/zcapi.h"
#include "components/base/zcapi_devenv.h"

#include "platform/archivepath.h"
#include "platform/heldfolder.h"

#include <archive.h>
#include <archive_entry.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <cstring>
#include <memory>
#include <vector>

namespace {

using ArchivePtr = std::unique_ptr<archive, int (*)(archive*)>;

// A reader over the archive's open file, from its first byte.
ArchivePtr openArchive(int fd, std::string& error)
{
    if (::lseek(fd, 0, SEEK_SET) != 0) {
        error = std::strerror(errno);
        return ArchivePtr(nullptr, archive_read_free);
    }
    ArchivePtr a(archive_read_new(), archive_read_free);
    archive_read_support_filter_all(a.get());
    archive_read_support_format_all(a.get());
    if (archive_read_open_fd(a.get(), fd, 65536) != ARCHIVE_OK) {
        const char* e = archive_error_string(a.get());
        error = e ? e : "cannot be opened";
        return ArchivePtr(nullptr, archive_read_free);
    }
    return a;
}

std::string archiveError(archive* a)
{
    const char* e = archive_error_string(a);
    return e ? e : "the archive is damaged";
}

// A name made only of "." parts (as "./" of an archive made from a folder): the folder itself.
bool namesTheFolderItself(const std::string& name)
{
    if (name.empty() || name[0] == '/' || name.find("..") != std::string::npos) return false;
    return name.find_first_not_of("./\\") == std::string::npos;
}

// Why the entry cannot be extracted, or "" when it can.
std::string refusal(archive_entry* e, const char* name)
{
    if (!name) return "the entry has no readable name";
    if (archive_entry_hardlink(e) || archive_entry_symlink(e)) return "links are not extracted";
    const mode_t type = archive_entry_filetype(e);
    if (type != AE_IFREG && type != AE_IFDIR) return "special files are not extracted";
    if (qor::platform::safeArchivePath(name).empty() && !namesTheFolderItself(name))
        return "the name is absolute or leaves the destination folder";
    return {};
}

struct Fd {
    int fd = -1;
    Fd() = default;
    explicit Fd(int f) : fd(f) {}
    Fd(Fd&& o) noexcept : fd(o.fd) { o.fd = -1; }
    Fd& operator=(Fd&& o) noexcept
    {
        std::swap(fd, o.fd);
        return *this;
    }
    ~Fd()
    {
        if (fd >= 0) ::close(fd);
    }
};

// Opens (making what is missing) the folders of `parts` below `base`, never through a link.
// Folders made are listed as `baseName` + their path.
Fd openFolders(int base, const std::vector<std::string>& parts, const std::string& baseName,
               TStrings* created, std::string& error)
{
    Fd cur(::dup(base));
    std::string path = baseName;
    for (const std::string& part : parts) {
        path += part;
        int next = ::openat(cur.fd, part.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (next < 0 && errno == ENOENT) {
            if (::mkdirat(cur.fd, part.c_str(), 0755) != 0 && errno != EEXIST) {
                error = std::strerror(errno);
                return Fd();
            }
            if (created) created->Add(path);
            next = ::openat(cur.fd, part.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        }
        if (next < 0) {
            error = errno == ELOOP || errno == ENOTDIR ? std::string("a part of the path is not a folder")
                                                       : std::string(std::strerror(errno));
            return Fd();
        }
        cur = Fd(next);
        path += '/';
    }
    return cur;
}

std::vector<std::string> splitPath(const std::string& rel)
{
    std::vector<std::string> parts;
    size_t start = 0;
    while (start <= rel.size()) {
        size_t end = rel.find('/', start);
        if (end == std::string::npos) end = rel.size();
        if (end > start) parts.push_back(rel.substr(start, end - start));
        start = end + 1;
    }
    return parts;
}

// Reads the entry's data to its end, into `fd` when it is not -1.
bool copyData(archive* a, int fd, std::string& error)
{
    char buf[65536];
    for (;;) {
        const la_ssize_t n = archive_read_data(a, buf, sizeof buf);
        if (n == 0) return true;
        if (n < 0) {
            error = archiveError(a);
            return false;
        }
        for (la_ssize_t done = 0; fd >= 0 && done < n;) {
            const ssize_t w = ::write(fd, buf + done, size_t(n - done));
            if (w < 0 && errno == EINTR) continue;
            if (w <= 0) {
                error = std::strerror(w < 0 ? errno : EIO);
                return false;
            }
            done += w;
        }
    }
}

void fail(TStrings* failed, const std::string& entry, const std::string& why)
{
    if (failed) failed->Add(entry + ": " + why);
}

// The first reading: every entry's name and kind, and every byte of data. True when the
// whole archive can be extracted.
bool checkArchive(int archiveFd, const std::string& archiveName, TStrings* failed)
{
    std::string error;
    ArchivePtr a = openArchive(archiveFd, error);
    if (!a) {
        fail(failed, archiveName, error);
        return false;
    }
    bool ok = true;
    archive_entry* e = nullptr;
    for (;;) {
        const int rc = archive_read_next_header(a.get(), &e);
        if (rc == ARCHIVE_EOF) break;
        if (rc < ARCHIVE_WARN) {
            fail(failed, archiveName, archiveError(a.get()));
            return false;
        }
        const char* name = archive_entry_pathname(e);
        const std::string shown = name ? name : "?";
        const std::string why = refusal(e, name);
        if (!why.empty()) {
            fail(failed, shown, why);
            ok = false;
        }
        if (!copyData(a.get(), -1, error)) {
            fail(failed, shown, error);
            return false;  // the data that follows cannot be trusted either
        }
    }
    return ok;
}

}  // namespace

bool ExtractRARFile(const std::string& ArchiveName, const std::string& DestDir,
                    const TZcArchiveCallback& Callback, TStrings* SystemFiles, TStrings* CreatedDirs,
                    TStrings* ExtractedFiles, TStrings* FailedEntries)
{
    // Both readings are of the one file opened here: what was checked is what is extracted.
    std::string error;
    const Fd archiveFd(
        qor::platform::openLeaf(qor::platform::holdName(ArchiveName), O_RDONLY, nullptr, &error));
    if (archiveFd.fd < 0) {
        fail(FailedEntries, ArchiveName, error);
        return false;
    }
    if (!checkArchive(archiveFd.fd, ArchiveName, FailedEntries)) return false;

    const std::string dest = AddSlash(DestDir);
    const qor::platform::HeldFolder destFolder = HoldAllDirectories(dest, CreatedDirs, &error);
    if (!destFolder.held()) {
        fail(FailedEntries, dest, error);
        return false;
    }
    ArchivePtr a = openArchive(archiveFd.fd, error);
    if (!a) {
        fail(FailedEntries, ArchiveName, error);
        return false;
    }

    bool ok = true;
    archive_entry* e = nullptr;
    for (;;) {
        const int rc = archive_read_next_header(a.get(), &e);
        if (rc == ARCHIVE_EOF) break;
        if (rc < ARCHIVE_WARN) {  // changed since it was checked
            fail(FailedEntries, ArchiveName, archiveError(a.get()));
            return false;
        }
        const char* storedName = archive_entry_pathname(e);
        if (!storedName) continue;  // refused by the check; cannot appear here
        const std::string stored = storedName;
        TZcArchiveEntry entry;
        entry.FileName = stored;
        entry.Size = archive_entry_size(e);
        entry.Directory = archive_entry_filetype(e) == AE_IFDIR;
        std::string rel = qor::platform::safeArchivePath(stored);
        if (rel.empty()) continue;  // the destination folder itself
        if (!entry.Directory && SystemFiles) {
            const std::string plain = rel.substr(rel.rfind('/') + 1);
            if (SystemFiles->IndexOf(plain) >= 0) rel = plain;
        }

        std::string folder = dest;
        const TRARFileOperation op = Callback ? Callback(entry, folder, rel) : opExtract;
        if (op == opSkip) {
            archive_read_data_skip(a.get());
            continue;
        }
        if (op == opTest) {
            if (!copyData(a.get(), -1, error)) {
                fail(FailedEntries, stored, error);
                ok = false;
            }
            continue;
        }

        const std::string target = qor::platform::safeArchivePath(rel);
        folder = AddSlash(folder);
        qor::platform::HeldFolder base;
        if (target.empty())
            error = "the name is absolute or leaves the destination folder";
        else if (folder == dest)
            base = destFolder;
        else
            base = HoldAllDirectories(folder, CreatedDirs, &error);
        if (!base.held()) {
            fail(FailedEntries, stored, error);
            ok = false;
            archive_read_data_skip(a.get());
            continue;
        }

        std::vector<std::string> parts = splitPath(target);
        const std::string leaf = entry.Directory ? std::string() : parts.back();
        if (!entry.Directory) parts.pop_back();
        Fd parent = openFolders(base.fd(), parts, folder, CreatedDirs, error);
        if (parent.fd < 0) {
            fail(FailedEntries, stored, error);
            ok = false;
            archive_read_data_skip(a.get());
            continue;
        }
        if (entry.Directory) continue;

        // A file of that name is replaced, never written through: a link or a second name
        // of a file elsewhere stays as it was.
        if (::unlinkat(parent.fd, leaf.c_str(), 0) != 0 && errno != ENOENT) {
            fail(FailedEntries, stored, std::strerror(errno));
            ok = false;
            archive_read_data_skip(a.get());
            continue;
        }
        mode_t mode = archive_entry_perm(e) & 0777;
        if (mode == 0) mode = 0644;
        Fd out(::openat(parent.fd, leaf.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                        mode | 0600));
        bool written = out.fd >= 0;
        if (!written) error = std::strerror(errno);
        written = written && copyData(a.get(), out.fd, error);
        if (written && ::close(out.fd) != 0) {
            written = false;
            error = std::strerror(errno);
        }
        out.fd = -1;
        const std::string full = folder + target;
        if (!written) {
            ::unlinkat(parent.fd, leaf.c_str(), 0);
            fail(FailedEntries, stored, error);
            ok = false;
            continue;
        }
        if (ExtractedFiles) ExtractedFiles->Add(full);
    }
    return ok;
}
