// Where a write to a name goes when the name is a symbolic link.
//
// A link the person made is followed, as every program on the system follows it: the file it
// names is written and the link stays. A link another user made is never followed without the
// person's word: in a folder others may write (a shared web root, an upload folder, /tmp) that
// user could aim it at any of the person's files, and the kernel guards only sticky folders.
// A name the person typed is written through such a link only as the person answers a question
// that names the link, its owner and its target; a name the program makes up (a report beside a
// page, a backup) is written as a file of its own at the name, the link replaced, and never
// created through a dangling link.
//
// The door that writes and reads files (heldfolder.h) finds the links; this is where their
// words and the person's agreements are kept.
#pragma once

#include <sys/types.h>

#include <string>

namespace qor::platform {

// What stands at a name a write is about to use.
struct WriteTarget {
    std::string name;       // the name as given
    std::string target;     // the file a write that follows the links reaches (the name when it
                            // is no link); empty when the links go round in a loop
    bool link = false;      // the name is a symbolic link
    bool dangling = false;  // the links lead to nothing (a write through them makes the file)
    bool foreign = false;   // a link on the way belongs to another user
    uid_t owner = 0;        // that link's owner
    std::string linkText;   // that link's own text (where it points)
    dev_t device = 0;       // the name's own entry, to know it again
    ino_t inode = 0;
};

// Looks at the name without following it. A link counts as the person's when this user or the
// superuser owns it (the superuser may write any file anyway).
WriteTarget inspectWriteTarget(const std::string& name);

// The user's login name, or its number when it has none.
std::string userName(uid_t user);

// Words for a box, in one sentence part: "a symbolic link of user nobody to "/home/a/.profile""
// (with "your" in place of "of user ..." for the person's own link, and "to nothing yet: a write
// would create "..."" for a dangling one).
std::string linkDescription(const WriteTarget& target);

// Why a file is not read: "is <linkDescription>, and no file is read through another user's
// link", to follow the name it is about.
std::string notReadThroughLink(const WriteTarget& target);

// The person answered a question about a link of another user with "replace it": the link, as
// it stood when asked, may be replaced by a file of the person's own at the name.
void agreeToReplaceLink(const WriteTarget& target);

// Whether the person agreed to replace the link that stands at the name now (the very link
// they were asked about). The agreement is used up by asking.
bool takeReplaceAgreement(const WriteTarget& target);

}  // namespace qor::platform
