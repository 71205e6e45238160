// Who holds a lock file, read from the kernel's list of locks.
#include "engine_api/lockholder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <sstream>

namespace qorapi {

namespace {

// The most of a command line the notice shows.
const size_t ShownCommandBytes = 200;

// The whole of a small file of the kernel's (whose size says nothing); empty when it cannot be
// read.
std::string readProcFile(const std::string& path, size_t most)
{
    std::string text;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return text;
    char buffer[4096];
    for (ssize_t got; text.size() < most && (got = ::read(fd, buffer, sizeof buffer)) != 0;) {
        if (got < 0) break;
        text.append(buffer, static_cast<size_t>(got));
    }
    ::close(fd);
    return text;
}

std::string commandLineFromProc(int pid)
{
    return readProcFile("/proc/" + std::to_string(pid) + "/cmdline", ShownCommandBytes + 1);
}

}  // namespace

std::string lockHolderText(const std::string& lockList, unsigned long long device, unsigned long long inode,
                           std::string (*commandLineOf)(int pid))
{
    // A line: "1: FLOCK  ADVISORY  WRITE 1234 08:01:5678 0 EOF"; a waiter's has "->" after the
    // number. The device is its major and minor number in hexadecimal.
    std::istringstream lines(lockList);
    for (std::string line; std::getline(lines, line);) {
        std::istringstream fields(line);
        std::string number, kind, mode, access, place;
        long pid = 0;
        if (!(fields >> number >> kind) || kind != "FLOCK") continue;
        if (!(fields >> mode >> access >> pid >> place) || pid <= 0) continue;
        unsigned major = 0, minor = 0;
        unsigned long long node = 0;
        if (std::sscanf(place.c_str(), "%x:%x:%llu", &major, &minor, &node) != 3) continue;
        if (node != inode || makedev(major, minor) != device) continue;
        std::string command = commandLineOf(static_cast<int>(pid));
        while (!command.empty() && command.back() == '\0') command.pop_back();
        for (char& c : command)
            if (c == '\0' || c == '\n' || c == '\r' || c == '\t') c = ' ';
        if (command.size() > ShownCommandBytes) command = command.substr(0, ShownCommandBytes) + "...";
        std::string text = "process " + std::to_string(pid);
        if (!command.empty()) text += " (" + command + ")";
        return text;
    }
    return std::string();
}

std::string lockHolderText(const std::string& lockFile)
{
    struct stat info;
    if (lockFile.empty() || ::stat(lockFile.c_str(), &info) != 0) return std::string();
    return lockHolderText(readProcFile("/proc/locks", 1 << 20), info.st_dev, info.st_ino,
                          commandLineFromProc);
}

}  // namespace qorapi
