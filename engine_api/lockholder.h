#pragma once

// Who holds a lock file: for the notice of a run that waits for another.
#include <string>

namespace qorapi {

// The process that holds an flock() on the file, as "process PID (COMMAND LINE)" (the command
// line cut to a readable length, left out when it cannot be read); empty when no holder is
// found (the lock is free again, the file is gone, or the system's lock list cannot be read).
std::string lockHolderText(const std::string& lockFile);

// The same from the text of a lock list as /proc/locks gives it, for a file with that device
// number and inode, and with the reader of a process's command line (NUL-separated
// arguments, empty when it cannot be read).
std::string lockHolderText(const std::string& lockList, unsigned long long device, unsigned long long inode,
                           std::string (*commandLineOf)(int pid));

}  // namespace qorapi
