// The check of names read from archives: whatever the name, an accepted path is relative,
// holds no "..", ".", empty or over-long part and no control character, and checking it again
// gives it back unchanged; so joined to a folder it always stays inside that folder.
#include "platform/archivepath.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string name(reinterpret_cast<const char*>(data), size);
    const std::string safe = qor::platform::safeArchivePath(name);
    if (safe.empty()) return 0;
    if (safe.size() > name.size() || safe[0] == '/' || safe.back() == '/') __builtin_trap();
    if (safe.find('\\') != std::string::npos || (safe.size() >= 2 && safe[1] == ':')) __builtin_trap();
    size_t start = 0;
    while (start <= safe.size()) {
        size_t end = safe.find('/', start);
        if (end == std::string::npos) end = safe.size();
        const std::string part = safe.substr(start, end - start);
        if (part.empty() || part == "." || part == ".." || part.size() > 255) __builtin_trap();
        for (unsigned char c : part)
            if (c < 0x20 || c == 0x7F) __builtin_trap();
        start = end + 1;
    }
    if (qor::platform::safeArchivePath(safe) != safe) __builtin_trap();
    return 0;
}
