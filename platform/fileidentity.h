// What makes a file the person's file beyond its bytes: the file itself (its other names, hard
// links, see the same file), its owner and group, its mode, its access control list and its
// extended attributes. Writing a text to a file changes its bytes and nothing else.
//
// The safest write is a new file renamed over the old one (a crash leaves one or the other,
// never a mix), but the new file is another file: it keeps the old one's identity only when
// every part of it can be given to the new file. Where that cannot be (a second name, an owner
// or group this user may not give, attributes that cannot be copied), the writer writes the
// file in place instead, with a copy of the old text kept meanwhile.
#pragma once

#include <sys/stat.h>

#include <string>
#include <utility>
#include <vector>

namespace qor::platform {

struct FileIdentity {
    bool exists = false;  // the file was there (a regular file)
    struct stat status {};
    // Every extended attribute this user can read, the access control list
    // ("system.posix_acl_access") among them, as name and value.
    std::vector<std::pair<std::string, std::string>> attributes;
    // False when the attributes could not all be read: a new file could not be given them.
    bool attributesRead = true;
};

// The file a write to path really writes: a symbolic link is followed to its target (also a
// dangling one, whose target the write creates), so that every name of the file keeps seeing
// it. Path itself when it is no link; empty when the links go round in a loop.
std::string writeTargetOf(const std::string& path);

// The identity of the regular file open as fd (one the door opened: no name is looked at again).
FileIdentity readFileIdentity(int fd);

// Whether a new file may stand in for the file at all: false for a file with another name
// (hard link), whose attributes could not be read, or whose owner this process may not give.
bool newFileCanStandIn(const FileIdentity& identity);

// Gives the new file open as fd the identity: owner and group, the attributes (the access
// control list among them; any the new file got that the old one lacks go), then the mode with
// the set-id bits a write by this process would clear cleared. False, with errno, when any part
// could not be given or did not take: the caller then writes the old file in place.
bool giveIdentity(int fd, const FileIdentity& identity);

// The mode a write by this process leaves a file of this mode: set-user-id goes, and
// set-group-id with group execute, unless the process may keep them (as the system decides for
// a write in place).
mode_t modeAfterWrite(mode_t mode);

// Whether this user may write the file, judged by its mode and access control list as the system
// judges an open for writing (the effective user and groups). The name is taken through the door
// (platform/heldfolder.h): the person's own links are followed; a file that is not there may be,
// and so may a name the door refuses (another user's link on the way or at it): that is no file
// of the person's, and a write to it tells why it is refused.
bool mayWrite(const std::string& path);

}  // namespace qor::platform
