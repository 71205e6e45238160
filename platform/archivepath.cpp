// The check every name read from an archive passes before anything is written.
#include "platform/archivepath.h"

namespace qor::platform {

std::string safeArchivePath(const std::string& entryName)
{
    constexpr size_t MaxPart = 255;
    constexpr size_t MaxPath = 4095;
    if (entryName.empty() || entryName.size() > MaxPath) return {};
    if (entryName[0] == '/' || entryName[0] == '\\') return {};
    std::string out;
    size_t start = 0;
    while (start <= entryName.size()) {
        size_t end = entryName.find_first_of("/\\", start);
        if (end == std::string::npos) end = entryName.size();
        const std::string part = entryName.substr(start, end - start);
        start = end + 1;
        if (part.empty() || part == ".") continue;
        if (part == ".." || part.size() > MaxPart) return {};
        for (unsigned char c : part)
            if (c < 0x20 || c == 0x7F) return {};
        if (!out.empty()) out += '/';
        out += part;
    }
    // "C:name" and "C:\name" name a drive on the system that wrote the archive.
    if (out.size() >= 2 && out[1] == ':') return {};
    return out;
}

}  // namespace qor::platform
