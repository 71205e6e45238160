// File and path helpers of the parser tools (internal).
#pragma once

#include "platform/classes/streams.h"
#include "platform/classes/sysutils.h"

#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

namespace zcparser_files {
inline bool fileExists(const std::string& p) { return !p.empty() && access(p.c_str(), R_OK) == 0; }
inline std::string folderOf(const std::string& p)
{
    size_t s = p.rfind('/');
    return s == std::string::npos ? std::string() : p.substr(0, s + 1);
}
inline std::string extensionOf(const std::string& p)
{
    size_t s = p.rfind('/'), d = p.rfind('.');
    return d == std::string::npos || (s != std::string::npos && d < s) ? std::string() : p.substr(d);
}
inline std::string withoutExtension(const std::string& p)
{
    return p.substr(0, p.size() - extensionOf(p).size());
}
inline std::vector<std::string> splitSemicolons(const std::string& s)
{
    std::vector<std::string> r;
    size_t from = 0;
    for (;;) {
        size_t to = s.find(';', from);
        std::string part = Trim(s.substr(from, to == std::string::npos ? std::string::npos : to - from));
        if (!part.empty()) r.push_back(part);
        if (to == std::string::npos) break;
        from = to + 1;
    }
    return r;
}
inline std::string readAll(TStream* Stream)
{
    std::string bytes(size_t(std::max<int64_t>(0, Stream->Remaining())), '\0');
    if (!bytes.empty()) Stream->ReadBuffer(bytes.data(), int64_t(bytes.size()));
    return bytes;
}

// Writes Bytes to a temporary name beside Target and renames it over Target, so that a failed
// write never leaves Target empty or half written.
void WriteFileAtomically(const std::string& Target, const std::string& Bytes);
}  // namespace zcparser_files
