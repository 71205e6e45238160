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
// Every road that writes a file to a name asks here first.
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

// The person answered a question about a link of another user with "replace it": the link, as
// it stood when asked, may be replaced by a file of the person's own at the name.
void agreeToReplaceLink(const WriteTarget& target);

// Whether the person agreed to replace the link that stands at the name now (the very link
// they were asked about). The agreement is used up by asking.
bool takeReplaceAgreement(const WriteTarget& target);

// Where a write to a name the person typed or opened goes: the link's target for no link or
// the person's own link; the name itself for a link of another user the person agreed to
// replace (*replaceLink is then true: the write makes a new file and renames it over the name,
// never opening the name). Empty, with *why saying so, for a link of another user the person
// was not asked about, and for links that loop.
std::string typedWriteName(const std::string& name, bool* replaceLink, std::string* why);

// Where a write to a name the program made up (a report beside a page, a backup, a temporary
// name) goes: the target of the person's own link, else the name itself (*replaceLink true
// when a link of another user stands there: the write must rename a new file over it). Empty
// only when the person's own links loop.
std::string derivedWriteName(const std::string& name, bool* replaceLink);

// Makes the name a new empty regular file of this user, in place of a link of another user
// that stands there, for a writer that opens the name itself afterwards. Never follows a link;
// false with errno when the name could not be taken (a sticky folder keeps another user's
// link; EEXIST when something was put there again meanwhile).
bool replaceLinkWithNewFile(const std::string& name, mode_t mode);

}  // namespace qor::platform
