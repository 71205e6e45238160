#include "platform/smallfile.h"

#include "platform/heldfolder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <new>

namespace qor::platform {

namespace {

const uint64_t BytesPerKilobyte = 1024;
const size_t ReadChunk = 1 << 16;

// 1073741824 as "1,073,741,824".
std::string grouped(uint64_t n)
{
    const std::string digits = std::to_string(n);
    std::string shown;
    for (size_t i = 0; i < digits.size(); ++i) {
        if (i > 0 && (digits.size() - i) % 3 == 0) shown += ',';
        shown += digits[i];
    }
    return shown;
}

std::string tooLarge(uint64_t size, uint64_t limit)
{
    return "is " + sizeInWords(size) + " (" + grouped(size) + " bytes), more than the " + sizeInWords(limit) +
           " such a file may hold";
}

}  // namespace

std::string sizeInWords(uint64_t bytes, uint64_t comparedWith)
{
    if (comparedWith && bytes != comparedWith && bytes >= BytesPerKilobyte &&
        sizeInWords(bytes) == sizeInWords(comparedWith))
        return grouped(bytes) + " bytes";
    static const char* const units[] = {"KB", "MB", "GB", "TB"};
    if (bytes < BytesPerKilobyte) return std::to_string(bytes) + (bytes == 1 ? " byte" : " bytes");
    uint64_t unitBytes = BytesPerKilobyte;
    size_t unit = 0;
    while (bytes / unitBytes >= BytesPerKilobyte && unit + 1 < std::size(units)) {
        unitBytes *= BytesPerKilobyte;
        ++unit;
    }
    // One decimal, cut rather than rounded, so that a size just over a limit is never shown as
    // the limit itself ("1.9 MB", not "1 MB"); a whole number of units stays whole.
    const uint64_t whole = bytes / unitBytes, tenths = bytes % unitBytes * 10 / unitBytes;
    return std::to_string(whole) + (tenths ? "." + std::to_string(tenths) : std::string()) + " " +
           units[unit];
}

namespace {

// "/proc/self/fd/N": the kernel's name of a descriptor this process holds (one the door opened),
// which opens that very file anew; walked as a name it would lead by the file's path instead.
bool namesOwnDescriptor(const std::string& path)
{
    static const std::string prefix = "/proc/self/fd/";
    return path.size() > prefix.size() && path.compare(0, prefix.size(), prefix) == 0 &&
           path.find_first_not_of("0123456789", prefix.size()) == std::string::npos;
}

}  // namespace

SmallFile readSmallFile(const std::string& path, uint64_t limit)
{
    if (namesOwnDescriptor(path)) {
        const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
        if (fd < 0) {
            SmallFile file;
            file.reason = std::string("cannot be opened: ") + std::strerror(errno);
            return file;
        }
        SmallFile file = readSmallFile(fd, limit);
        ::close(fd);
        return file;
    }
    const HeldName at = holdName(path);
    std::string why;
    // Opened without blocking (a named pipe would wait for a writer) and only a regular file.
    const int fd = openLeaf(at, O_RDONLY, nullptr, &why);
    if (fd < 0) {
        const int error = at.ok() ? errno : at.error;
        SmallFile file;
        file.missing = !at.link.foreign && (error == ENOENT || error == ENOTDIR);
        file.reason = why;
        return file;
    }
    SmallFile file = readSmallFile(fd, limit);
    ::close(fd);
    return file;
}

SmallFile readSmallFile(int fd, uint64_t limit)
{
    SmallFile file;
    struct stat st;
    if (::fstat(fd, &st) != 0) {
        file.reason = std::string("cannot be read: ") + std::strerror(errno);
        return file;
    }
    if (!S_ISREG(st.st_mode)) {
        file.reason = "is " + kindInWords(st.st_mode) + ", not a regular file";
        return file;
    }
    if (uint64_t(st.st_size) > limit) {
        file.reason = tooLarge(uint64_t(st.st_size), limit);
        return file;
    }
    try {
        file.text.reserve(size_t(st.st_size));
        // Read to the end, not to the size seen: the file may grow meanwhile, and then the
        // limit still holds.
        char chunk[ReadChunk];
        for (;;) {
            const ssize_t n = ::read(fd, chunk, sizeof chunk);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) {
                file.reason = std::string("cannot be read: ") + std::strerror(errno);
                break;
            }
            if (n == 0) {
                file.ok = true;
                break;
            }
            if (file.text.size() + size_t(n) > limit) {
                file.reason = tooLarge(file.text.size() + size_t(n), limit);
                break;
            }
            file.text.append(chunk, size_t(n));
        }
    } catch (const std::bad_alloc&) {
        file.reason = "cannot be read: there is not enough memory for it";
    }
    if (!file.ok) std::string().swap(file.text);
    return file;
}

}  // namespace qor::platform
