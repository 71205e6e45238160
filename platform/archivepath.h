// The check every name read from an archive passes before anything is written: a name that
// could reach outside the destination folder is refused, never repaired.
#pragma once

#include <string>

namespace qor::platform {

// Answers the entry's path relative to the destination folder, '/'-separated, with "." and
// empty parts dropped, or "" when the name is refused: empty, absolute ('/' or '\' first, or a
// drive letter with a colon), holding a ".." part (with '\' also taken as a separator), a NUL
// or another control character, a part longer than 255 bytes, or longer than 4095 bytes in all.
std::string safeArchivePath(const std::string& entryName);

}  // namespace qor::platform
