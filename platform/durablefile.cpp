// Files written whole and made durable, every step's answer looked at.
#include "platform/durablefile.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

namespace qor::platform {

namespace {

// Writes files through an owner object that deletes its file unless it is kept, and records the
// failing step with its errno. A replacement runs from create or adopt through write and finish to
// a rename over the target, and then the folder is flushed so that the new name reaches the disk
// too. A rename is refused until finish has succeeded. Several of the system calls go through one
// table shared by the whole process.
int systemOpen(const char* path, int flags, mode_t mode) { return ::open(path, flags, mode); }

// Writes all of the bytes; false with errno set.
bool writeAll(int fd, const char* data, size_t count, DurableWriteCall call)
{
    if (!call) call = durableCalls().write;
    size_t done = 0;
    while (done < count) {
        // A call may take fewer bytes than offered: if 6 of 10 are taken, the next call starts at
        // offset 6 with 4 left.
        const ssize_t w = call(fd, data + done, count - done);
        if (w < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        // Zero bytes taken is no progress and sets no errno, so it is made an error here instead
        // of looping forever.
        if (w == 0) {
            errno = ENOSPC;
            return false;
        }
        done += size_t(w);
    }
    return true;
}

}  // namespace

DurableCalls& durableCalls()
{
    // ::open is variadic and does not fit a pointer with three fixed parameters, hence systemOpen.
    // Callers get a reference, so a replaced entry holds for later calls.
    static DurableCalls calls{systemOpen, ::write, ::fsync, ::close, ::rename};
    return calls;
}

DurableFile::~DurableFile()
{
    // The folder is dropped second because discard removes the file relative to it.
    discard();
    dropFolder();
}

void DurableFile::dropFolder()
{
    if (folderFd_ >= 0) ::close(folderFd_);
    folderFd_ = -1;
}

// The error arrives by value and is put back into errno at the end, since the close and unlink in
// discard may change errno. After this the object has no open file, so a further write fails with
// EBADF.
bool DurableFile::fail(const char* step, int error)
{
    step_ = step;
    error_ = error;
    discard();
    errno = error;
    return false;
}

bool DurableFile::create(const std::string& path, mode_t mode)
{
    discard();
    path_ = path;
    finished_ = kept_ = false;
    // O_EXCL makes an existing name an error, so a file that is already there is neither opened
    // nor cut.
    fd_ = durableCalls().open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
    if (fd_ < 0) {
        const int e = errno;
        // Nothing was made: a name already taken belongs to someone else.
        path_.clear();
        step_ = "open";
        error_ = e;
        errno = e;
        return false;
    }
    return true;
}

bool DurableFile::createIn(int folderFd, const std::string& name, mode_t mode)
{
    discard();
    dropFolder();
    finished_ = kept_ = false;
    // A descriptor that can be flushed (a path-only one cannot), of the very same folder.
    folderFd_ = ::openat(folderFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // Opening for reading needs read permission on the folder; duplicating the descriptor does
    // not. Either way the object closes its own copy, not the caller's.
    if (folderFd_ < 0) folderFd_ = ::fcntl(folderFd, F_DUPFD_CLOEXEC, 0);
    if (folderFd_ < 0) return fail("open", errno);
    fd_ = ::openat(folderFd_, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
    if (fd_ < 0) {
        const int e = errno;
        step_ = "open";
        error_ = e;
        errno = e;
        return false;
    }
    path_ = name;
    return true;
}

// Takes ownership of the descriptor and the name: unless the file is kept, discard closes the one
// and deletes the other.
void DurableFile::adopt(int fd, const std::string& path)
{
    discard();
    dropFolder();
    fd_ = fd;
    path_ = path;
    finished_ = kept_ = false;
}

bool DurableFile::write(const void* data, size_t count, DurableWriteCall call)
{
    if (fd_ < 0) return fail("write", EBADF);
    if (!writeAll(fd_, static_cast<const char*>(data), count, call)) return fail("write", errno);
    return true;
}

bool DurableFile::finish(bool toDisk)
{
    if (fd_ < 0) return fail("close", EBADF);
    if (toDisk && durableCalls().fsync(fd_) != 0) return fail("fsync", errno);
    const int fd = fd_;
    // Cleared before the close, so that discard, called by fail, does not close the same number
    // twice.
    fd_ = -1;
    // The descriptor is gone whatever close answers; its answer says whether the bytes are.
    if (durableCalls().close(fd) != 0) return fail("close", errno);
    finished_ = true;
    return true;
}

bool DurableFile::renameOver(const std::string& target, const std::string& folder)
{
    if (!finished_) return fail("rename", EBADF);
    if (durableCalls().rename(path_.c_str(), target.c_str()) != 0) return fail("rename", errno);
    path_ = target;
    // Set before the folder is flushed, or a failed flush would let discard delete the file now
    // standing under the target name.
    kept_ = true;
    if (!syncFolder(folder)) {
        // The new text stands under the name; only the name may not be on disk yet.
        step_ = "fsync";
        error_ = errno;
        return false;
    }
    return true;
}

void DurableFile::adoptIn(int folderFd, int fd, const std::string& name)
{
    // adopt comes first because it drops the folder held so far.
    adopt(fd, name);
    folderFd_ = ::openat(folderFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folderFd_ < 0) folderFd_ = ::fcntl(folderFd, F_DUPFD_CLOEXEC, 0);
}

bool DurableFile::renameOverIn(const std::string& name)
{
    if (!finished_ || folderFd_ < 0) return fail("rename", EBADF);
    if (::renameat(folderFd_, path_.c_str(), folderFd_, name.c_str()) != 0) return fail("rename", errno);
    path_ = name;
    kept_ = true;
    // EINVAL and EROFS mean the folder cannot be flushed there; EBADF is what a duplicated
    // path-only descriptor answers. None of them undoes the rename, so they count as success.
    if (durableCalls().fsync(folderFd_) != 0 && errno != EINVAL && errno != EROFS && errno != EBADF) {
        step_ = "fsync";
        error_ = errno;
        return false;
    }
    return true;
}

void DurableFile::discard()
{
    if (fd_ >= 0) {
        durableCalls().close(fd_);
        fd_ = -1;
    }
    if (!kept_ && !path_.empty()) {
        if (folderFd_ >= 0)
            ::unlinkat(folderFd_, path_.c_str(), 0);
        else
            ::unlink(path_.c_str());
    }
    if (!kept_) path_.clear();
}

bool writeNewFileDurably(const std::string& path, const std::string& bytes, mode_t mode, int* error)
{
    DurableFile file;
    if (file.create(path, mode) && file.write(bytes) && file.finish()) {
        // Without this the destructor would delete the finished file.
        file.keep();
        return true;
    }
    if (error) *error = file.error();
    return false;
}

bool overwriteDurably(int fd, const std::string& bytes, DurableWriteCall call)
{
    if (::lseek(fd, 0, SEEK_SET) != 0) return false;
    if (!writeAll(fd, bytes.data(), bytes.size(), call)) return false;
    // Cutting comes after writing: 4 new bytes over 10 old ones leave 6 stale bytes until the size
    // is set to 4. The flush comes last so that it covers the new size as well.
    return ::ftruncate(fd, off_t(bytes.size())) == 0 && durableCalls().fsync(fd) == 0;
}

bool syncFolder(const std::string& folder)
{
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return false;
    const bool synced = durableCalls().fsync(fd) == 0 || errno == EINVAL || errno == EROFS;
    // Saved because close may change errno, which renameOver reads after a failure.
    const int e = errno;
    ::close(fd);
    errno = e;
    return synced;
}

}  // namespace qor::platform
