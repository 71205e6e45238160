// Whole-file reading and writing for the benchmarks that hand texts to other programs.
#pragma once

#include <cstdio>
#include <string>

// The file's bytes; empty when it cannot be read.
inline std::string readAll(const std::string& path)
{
    std::string s;
    if (FILE* f = std::fopen(path.c_str(), "rb")) {
        char buf[65536];
        size_t n;
        while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) s.append(buf, n);
        std::fclose(f);
    }
    return s;
}

inline void writeAll(const std::string& path, const std::string& s)
{
    if (FILE* f = std::fopen(path.c_str(), "wb")) {
        std::fwrite(s.data(), 1, s.size(), f);
        std::fclose(f);
    }
}
