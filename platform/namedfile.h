// Opening a file that a text from outside names (a page's template, a file a page asks to have
// copied in). Such a name may pass through links that another user planted in a folder they
// can write, and may name a pipe or a device: the file is reached by the door's walk
// (platform/heldfolder.h), following only the links of this user or of the superuser, opened
// without blocking, and taken only when it is a regular file. Whether other users could read it by its path
// tells whether it is private.
#pragma once

#include <sys/types.h>

#include <string>

namespace qor::platform {

struct NamedFile {
    int fd = -1;  // open for reading when ok(); the caller closes it
    // Why it was not opened, a clause to follow the file's name: "is a symbolic link of user
    // nobody to "...", and no file is read through another user's link", "is a named pipe, not a
    // regular file", "cannot be opened: ...".
    std::string reason;
    // No such file (or a folder on the way is missing).
    bool missing = false;
    bool ok() const { return fd >= 0; }
};

// Opens `path` (absolute, or relative to the working folder) for reading as described above.
NamedFile openNamedFile(const std::string& path);

// The path the open file has (no links, no "." or ".."); empty when it cannot be told.
std::string pathOfOpenFile(int fd);

// Why other users could not read the open file by its path, a clause: "other users cannot read
// it" or "other users cannot pass the folder \"/home/me\" on its way"; empty when they could.
// A folder on the way without search rights for others closes everything below it.
std::string closedToOthers(int fd);

}  // namespace qor::platform
