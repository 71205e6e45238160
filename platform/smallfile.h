// Reading a file that should be a small text file (a desktop entry, an inserter's file, a user
// dictionary, a scratch pad) from a place a person or another program can fill with anything.
// A named pipe there would block an ordinary open until a writer comes, a device would never
// end, and a file of gigabytes would be taken into memory whole. So the file is opened without
// blocking, taken only when it is a regular file, and refused above the size the caller states;
// a refusal says why in words a person can act on.
#pragma once

#include <cstdint>
#include <string>

namespace qor::platform {

struct SmallFile {
    bool ok = false;
    // No such file (or a folder on the way is missing): many callers treat that as empty.
    bool missing = false;
    std::string text;  // the bytes of the file, when ok
    // Why the file was not read, a clause to follow the file's name: "is a named pipe, not a
    // regular file", "is 1 GB (1,073,741,824 bytes), more than the 1 MB such a file may hold", "cannot be
    // opened: ...".
    std::string reason;
};

// A desktop entry, a MIME package or an icon file of ours: a few KB; a megabyte is far beyond
// any of them.
inline constexpr uint64_t DesktopFileMaxBytes = uint64_t(1) << 20;

// Reads the whole file at `path` when it is a regular file of at most `limit` bytes. The name is
// taken through the door (platform/heldfolder.h): the person's own links are followed, another
// user's link on the way or at the name is not, and the reason names it.
SmallFile readSmallFile(const std::string& path, uint64_t limit);
// The same of a file already open as fd (left open): read from where it stands to its end.
SmallFile readSmallFile(int fd, uint64_t limit);

// A size for people: "64 MB", "1 KB", "300 bytes" (binary units, rounded down). Given the
// limit it is compared with, a size whose words would read as the limit's while it is larger
// (67,108,865 bytes against 64 MB) is given in bytes, "67,108,865 bytes", so that a refusal
// never reads "64 MB; at most 64 MB".
std::string sizeInWords(uint64_t bytes, uint64_t comparedWith = 0);

}  // namespace qor::platform
