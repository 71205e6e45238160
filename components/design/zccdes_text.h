// Text helpers the code designers share: identifiers compare without ASCII case, and a
// source line counts as blank when only spaces and tabs stand on it.
#pragma once

#include <cctype>
#include <string>

namespace zccdes_text {

inline std::string upper(std::string s)
{
    for (char& c : s) c = char(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

inline bool ciEqual(const std::string& a, const std::string& b) { return upper(a) == upper(b); }

inline std::string trim(const std::string& s)
{
    size_t b = s.find_first_not_of(" \t");
    if (b == std::string::npos) return std::string();
    size_t e = s.find_last_not_of(" \t");
    return s.substr(b, e - b + 1);
}

}  // namespace zccdes_text
