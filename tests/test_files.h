#pragma once

// Whole files as strings, for tests that check what a program wrote or lay down what it
// reads.

#include "file_bytes.h"

#include <dirent.h>
#include <linux/capability.h>
#include <stdlib.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

inline bool fileExists(const std::string& path) { return access(path.c_str(), F_OK) == 0; }

// The names in a folder, sorted; empty when it cannot be read.
inline std::vector<std::string> folderNames(const std::string& folder)
{
    std::vector<std::string> names;
    if (DIR* d = opendir(folder.c_str())) {
        while (dirent* e = readdir(d))
            if (std::strcmp(e->d_name, ".") && std::strcmp(e->d_name, "..")) names.push_back(e->d_name);
        closedir(d);
    }
    std::sort(names.begin(), names.end());
    return names;
}

// A new empty folder under $TMPDIR (or /tmp) whose name begins with prefix; empty when none
// could be made.
inline std::string newTempFolder(const char* prefix)
{
    const char* tmp = std::getenv("TMPDIR");
    const std::string pattern = std::string(tmp && tmp[0] ? tmp : "/tmp") + "/" + prefix + "-XXXXXX";
    std::vector<char> buf(pattern.begin(), pattern.end());
    buf.push_back('\0');
    return mkdtemp(buf.data()) ? std::string(buf.data()) : std::string();
}

// Takes from this process the powers that let root pass file and folder modes, so that modes
// bind it as they bind any user; false where the process may not change its powers.
inline bool dropFileOverride()
{
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct data[2] = {};
    if (syscall(SYS_capget, &header, data) != 0) return false;
    const uint32_t drop = (1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH) | (1u << CAP_FOWNER);
    data[0].effective &= ~drop;
    data[0].permitted &= ~drop;
    return syscall(SYS_capset, &header, data) == 0;
}

// Words as exec and posix_spawn take them: pointers into the list's own copies, ended by a null
// pointer. Made before a fork, so that the child allocates nothing.
class ExecWords {
public:
    explicit ExecWords(std::vector<std::string> words) : words_(std::move(words))
    {
        for (std::string& w : words_) pointers_.push_back(w.data());
        pointers_.push_back(nullptr);
    }
    ExecWords(const ExecWords&) = delete;
    ExecWords& operator=(const ExecWords&) = delete;

    char** data() { return pointers_.data(); }
    const char* first() const { return pointers_.front(); }

private:
    std::vector<std::string> words_;
    std::vector<char*> pointers_;
};
