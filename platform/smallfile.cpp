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

SmallFile readSmallFile(const std::string& path, uint64_t limit)
{
    SmallFile file;
    // O_NONBLOCK: opening a named pipe for reading would otherwise wait for a writer.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        const int error = errno;
        file.missing = error == ENOENT || error == ENOTDIR;
        file.reason = std::string("cannot be opened: ") + std::strerror(error);
        return file;
    }
    struct stat st;
    if (::fstat(fd, &st) != 0) {
        file.reason = std::string("cannot be read: ") + std::strerror(errno);
        ::close(fd);
        return file;
    }
    if (!S_ISREG(st.st_mode)) {
        file.reason = "is " + kindInWords(st.st_mode) + ", not a regular file";
        ::close(fd);
        return file;
    }
    if (uint64_t(st.st_size) > limit) {
        file.reason = tooLarge(uint64_t(st.st_size), limit);
        ::close(fd);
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
    ::close(fd);
    if (!file.ok) std::string().swap(file.text);
    return file;
}

}  // namespace qor::platform
