// Writing a file whole so that it is on disk when the writer says so: a save's temporary file,
// the copy of a text kept while a save runs, a text kept when the editor is told to end, the
// record beside each. Every step's answer is looked at, closing included: a network or quota
// file system may report at close that the bytes never reached the disk. A file that was not
// finished is removed, so that nobody takes a part for the whole.
#pragma once

#include <sys/types.h>

#include <string>

namespace qor::platform {

// The system calls a durable write makes. A test replaces one to make that step fail.
struct DurableCalls {
    int (*open)(const char* path, int flags, mode_t mode);
    ssize_t (*write)(int fd, const void* data, size_t count);
    int (*fsync)(int fd);
    int (*close)(int fd);
    int (*rename)(const char* from, const char* to);
};
// The calls in force (the system's unless a test changed them).
DurableCalls& durableCalls();

// The write call of one writer (the editor's saves have one of their own that tests replace);
// null for the one in durableCalls().
using DurableWriteCall = ssize_t (*)(int fd, const void* data, size_t count);

// One file written whole. The steps in order: create (or adopt), write, finish, and then either
// renameOver, for a file that takes another's place, or keep. A step that fails answers false
// and leaves the file removed; error() and step() then say why. The destructor removes a file
// that was neither renamed nor kept.
class DurableFile {
public:
    DurableFile() = default;
    ~DurableFile();
    DurableFile(const DurableFile&) = delete;
    DurableFile& operator=(const DurableFile&) = delete;

    // Makes the file new (never over one that is there: EEXIST), open for writing.
    bool create(const std::string& path, mode_t mode);
    // Makes the file new under the name in the folder open as folderFd (a copy of the
    // descriptor is kept): every later step works at that folder, never through a path.
    bool createIn(int folderFd, const std::string& name, mode_t mode);
    // Takes a file the caller made new and opened for writing.
    void adopt(int fd, const std::string& path);
    // The same for a file the caller made under the name in the folder open as folderFd.
    void adoptIn(int folderFd, int fd, const std::string& name);
    // Writes all the bytes (a write that takes none counts as a full disk).
    bool write(const void* data, size_t count, DurableWriteCall call = nullptr);
    bool write(const std::string& bytes, DurableWriteCall call = nullptr)
    {
        return write(bytes.data(), bytes.size(), call);
    }
    // Flushes the bytes to disk and closes the file: from here on it is whole on disk. A file
    // that is only to survive the program, not the machine, may skip the flush (toDisk false).
    bool finish(bool toDisk = true);
    // Gives a finished file the target's name, and makes the new name durable in the folder
    // that holds both.
    bool renameOver(const std::string& target, const std::string& folder);
    // The same for a file made by createIn: the new name is in the same held folder.
    bool renameOverIn(const std::string& name);
    // The finished file stays where it is.
    void keep() { kept_ = finished_; }
    // Closes and removes the file (nothing once it is renamed or kept).
    void discard();

    int fd() const { return fd_; }
    const std::string& path() const { return path_; }
    // The system's error of the step that failed, and the step ("open", "write", "fsync",
    // "close", "rename"); 0 and empty while none failed.
    int error() const { return error_; }
    const char* step() const { return step_; }

private:
    bool fail(const char* step, int error);
    void dropFolder();
    std::string path_;
    int fd_ = -1;
    int folderFd_ = -1;  // the held folder of createIn, else -1
    bool finished_ = false;
    bool kept_ = false;
    int error_ = 0;
    const char* step_ = "";
};

// A new file at path with the bytes and mode, on disk when this answers true. On false nothing
// is left at path and *error (when given) holds the system's reason.
bool writeNewFileDurably(const std::string& path, const std::string& bytes, mode_t mode,
                         int* error = nullptr);

// Writes the bytes over the open file from its start, cuts it there and flushes it to disk;
// the file keeps its identity (the same file, its names, owner and attributes). False with
// errno set when a step failed.
bool overwriteDurably(int fd, const std::string& bytes, DurableWriteCall call = nullptr);

// Makes the folder's entries durable (after a file in it was made or renamed). A file system
// that cannot flush a folder counts as done.
bool syncFolder(const std::string& folder);

}  // namespace qor::platform
