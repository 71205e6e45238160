// Whole-file reading and writing for the benchmarks that hand texts to other programs, and
// reading what a child process prints.
#pragma once

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>
#include <cerrno>
#include <cstdio>
#include <string>
#include <vector>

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

// The file's bytes through one read() into memory of its size, as an editor loads a file;
// empty when it cannot be read.
inline std::string readAtOnce(const std::string& path)
{
    std::string s;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return s;
    struct stat info;
    if (fstat(fd, &info) == 0 && info.st_size > 0) {
        s.resize(size_t(info.st_size));
        size_t done = 0;
        while (done < s.size()) {
            const ssize_t n = read(fd, s.data() + done, s.size() - done);
            if (n > 0)
                done += size_t(n);
            else if (n == 0 || errno != EINTR)
                break;
        }
        s.resize(done);
    }
    close(fd);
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

// Runs a program with its standard input read from the file In and its standard output
// written to the file Out; true when it ran and exited with 0.
inline bool runWithFiles(const std::vector<std::string>& Argv, const std::string& In, const std::string& Out)
{
    const pid_t pid = fork();
    if (pid < 0) return false;
    if (pid == 0) {
        const int i = ::open(In.c_str(), O_RDONLY);
        const int o = ::open(Out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (i < 0 || o < 0) _exit(127);
        dup2(i, 0);
        dup2(o, 1);
        std::vector<char*> args;
        for (auto& a : Argv) args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        execvp(args[0], args.data());
        _exit(127);
    }
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {}
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}
