// Whole-file reading and writing for the benchmarks that hand texts to other programs, and
// reading what a child process prints.
#pragma once

#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>
#include <cerrno>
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

// Everything the child writes to the pipe's read end Fd, until it closes it; then Fd is closed
// and the child waited for. Status is the child's wait status.
inline std::string readToEndAndWait(int Fd, pid_t Child, int& Status)
{
    std::string text;
    char buffer[4096];
    for (ssize_t n; (n = read(Fd, buffer, sizeof buffer)) != 0;) {
        if (n > 0)
            text.append(buffer, size_t(n));
        else if (errno != EINTR)
            break;
    }
    close(Fd);
    Status = 0;
    while (waitpid(Child, &Status, 0) < 0 && errno == EINTR) {}
    return text;
}
