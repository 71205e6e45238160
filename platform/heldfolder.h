// The one door through which the program writes or reads a file on the person's behalf.
//
// A name the person chose (a page opened, a Save As, a report or log name typed) is resolved
// once, folder by folder, without letting the system follow any link on its own: the person's
// own links (and the superuser's) are followed, a link of another user on the way refuses the
// name. The folder the file lies in is then held open, with its device and inode, and every
// later step (a new file made, renamed over the name, appended to, read) works relative to that
// held folder by descriptor. Another user who swaps a folder on the way for a link, or plants
// a link at the name after the look, no longer chooses which of the person's files is written.
//
// Nothing here opens a named pipe, a device or a socket in a way that can block: a file is
// opened without blocking and taken only when it is a regular file.
#pragma once

#include "platform/durablefile.h"
#include "platform/writetarget.h"

#include <sys/stat.h>
#include <sys/types.h>

#include <memory>
#include <string>
#include <vector>

namespace qor::platform {

// A folder held by descriptor since a name in it was chosen.
class HeldFolder {
public:
    HeldFolder() = default;
    bool held() const { return fd_ != nullptr; }
    // A path-only descriptor of the folder, for the *at calls; -1 when nothing is held.
    int fd() const;
    // The folder's path from the root as it was walked (for words, and to look again).
    const std::string& path() const { return path_; }
    dev_t device() const { return device_; }
    ino_t inode() const { return inode_; }
    // Empty while the path still leads to the held folder; else words for a box: "the folder
    // "/srv/shared/site" is now a symbolic link of user nobody to "/home/ann/public_html"", "the
    // folder "..." is now another folder", "the folder "..." is gone".
    std::string drift() const;
    // Where the held folder is now, whatever its old path leads to (renamed aside, its path
    // taken by a link); empty when that cannot be told or the folder was removed.
    std::string pathNow() const;
    // Makes the folder's entries durable (after a file in it was made or renamed).
    bool sync() const;

private:
    friend struct HeldFolderAccess;
    std::shared_ptr<const int> fd_;
    std::string path_;
    dev_t device_ = 0;
    ino_t inode_ = 0;
};

// A name resolved through the door: the held folder and the name in it.
struct HeldName {
    HeldFolder folder;
    std::string leaf;  // the file's own name in the folder (no slash)
    std::string path;  // the folder's path and the leaf, for words
    // Why the name cannot be used, as a clause after the name ("the folder "..." on the way is
    // a symbolic link of user nobody to "..."..."); empty when it can.
    std::string refusal;
    // The system's error behind the refusal (ENOENT: a folder on the way is not there); 0 when
    // the name can be used.
    int error = 0;
    // What stands at the leaf when it is a link of another user (link.foreign): it is never
    // followed; a writer asks the person about it or puts a file of its own in its place.
    WriteTarget link;
    // The folder on the way that is another user's link, when that refused the name.
    std::string blockedAt;
    bool ok() const { return refusal.empty() && folder.held(); }
};

// Resolves a name the person chose (relative names from the working folder). A link the person
// owns, on the way or at the last name, is followed (a dangling one to the file it would make).
HeldName holdName(const std::string& name);

// A name the program makes up beside a resolved one (a report, a backup): the same held folder,
// with the person's own link at that name followed within it.
HeldName besideName(const HeldName& of, const std::string& leaf);

// Holds a folder the person chose (to copy into, to make a folder in, to rename in): every
// folder on the way walked as for holdName, the last one too, and held. Nothing held, with
// *why (a clause after the name) and errno, when the walk is refused.
HeldFolder holdFolder(const std::string& path, std::string* why = nullptr);

// The folder `name` in a held one (no slash in the name), held in turn: the person's own link
// followed, another user's refused. Nothing held, with *why and errno, when it cannot be.
HeldFolder holdFolderIn(const HeldFolder& in, const std::string& name, std::string* why = nullptr);

// The folder at `path` held as for holdFolder, made first (mode, less the umask) where it or a
// folder on the way is missing: each one made in the folder held before it. Nothing held, with
// *why and errno, when the walk is refused or a folder cannot be made. *made, when given, gets
// the path of each folder made (as `path` spells it, parents first).
HeldFolder holdFolderMade(const std::string& path, mode_t mode, std::string* why = nullptr,
                          std::vector<std::string>* made = nullptr);

// The names of the held folder's entries, "." and ".." left out, read at its descriptor. False
// with errno when the folder cannot be read.
bool entryNames(const HeldFolder& folder, std::vector<std::string>& names);

// An entry the person chose to copy, move, rename or remove: its folder held as for holdFolder,
// and its own name taken as it stands, a link included (the link is the entry, never its target).
HeldName holdEntry(const std::string& name);

// What stands at the leaf now, not following a link; false with errno (ENOENT: nothing).
bool statLeaf(const HeldName& at, struct stat* st);

// Words for what a non-regular entry is: "a folder", "a named pipe", "a device", "a socket".
std::string kindInWords(mode_t mode);

// Words for what stands at the leaf (st, looked at without following a link) and whose it is,
// in one sentence part: "a named pipe of user nobody", "a folder of user nobody", "a file of
// user nobody", "a symbolic link of user nobody to "/home/ann/.profile"". The person's own
// entry is named by its kind alone.
std::string entryInWords(const HeldName& at, const struct stat& st);

// Opens the file at the leaf for reading or writing in place (flags O_RDONLY or O_WRONLY): no
// link followed, never blocking on a pipe, and only a regular file; when `expected` is given,
// only the very file it describes (device and inode). -1 with *why (a clause after the name)
// and errno when refused.
int openLeaf(const HeldName& at, int flags, const struct stat* expected, std::string* why);

// Opens the leaf for reading and writing, made (mode, less the umask) when missing and emptied
// when there, as a file written over in place: no link followed, never blocking, and only a
// regular file. -1 with *why and errno when refused.
int createLeaf(const HeldName& at, mode_t mode, std::string* why);

// Opens the leaf for appending, making it (mode) when missing: no link followed, never
// blocking, and only a regular file of this user with no other name (a second name could be
// any of the person's files). -1 with *why and errno when refused.
int openLeafForAppend(const HeldName& at, mode_t mode, std::string* why);

// A new file written whole in the held folder under a temporary name of its own, then renamed
// over the leaf at the folder's descriptor. What stood at the leaf is replaced, never opened; a
// folder, pipe, device or socket standing there refuses the write.
class HeldWrite {
public:
    HeldWrite() = default;
    HeldWrite(const HeldWrite&) = delete;
    HeldWrite& operator=(const HeldWrite&) = delete;

    // Makes the temporary file (mode, less the umask). False with words() on failure.
    bool create(const HeldName& at, mode_t mode);
    int fd() const { return file_.fd(); }
    bool write(const void* data, size_t count, DurableWriteCall call = nullptr);
    bool write(const std::string& bytes, DurableWriteCall call = nullptr)
    {
        return write(bytes.data(), bytes.size(), call);
    }
    // Copies the rest of an open file (a file another writer filled) into the new file.
    bool copyFrom(int sourceFd);
    // Flushes and closes the new file: from here on it is whole on disk.
    bool finish();
    // Renames it over the leaf (finishing it first when that is not done) and makes the name
    // durable.
    bool commit();
    // Removes the temporary file (nothing once committed).
    void discard() { file_.discard(); }
    const std::string& tempName() const { return temp_; }
    int error() const { return error_ ? error_ : file_.error(); }
    // What failed, a clause after the name: "cannot be replaced: Operation not permitted (...)".
    const std::string& words() const { return words_; }

private:
    bool fail(const std::string& clause, int error);
    HeldName at_;
    std::string temp_;
    DurableFile file_;
    int error_ = 0;
    bool finished_ = false;
    std::string words_;
};

// The whole of a file written over the leaf through a HeldWrite. False with *why.
bool writeWholeAt(const HeldName& at, const std::string& bytes, mode_t mode, std::string* why);

}  // namespace qor::platform
