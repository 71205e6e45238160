// Files as other users, groups and modes make them, for the tests that show a save or a tool
// run by an ordinary user ("nobody") keeps what a file is: its inode where it must, its links,
// owner, group, mode, access control list and attributes. Root lays them out.
#pragma once

#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

extern char** environ;

namespace filecases {

const uid_t Nobody = 65534;
const gid_t NoGroup = 65534;
// A user and group the saving user is not: the daemon account every system has.
const uid_t Daemon = 1;
const gid_t DaemonGroup = 1;

// Runs the program with its words; true when it ended with 0.
inline bool runProgram(std::vector<std::string> words)
{
    std::vector<char*> argv;
    for (std::string& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    pid_t pid = -1;
    if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return false;
    int status = 0;
    return waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Whether the tools that lay out an access control list are there (the acl package).
inline bool haveAclTools() { return runProgram({"sh", "-c", "command -v setfacl >/dev/null"}); }

// Every extended attribute of the file, the access control list among them.
inline std::map<std::string, std::string> attributesOf(const std::string& path)
{
    std::map<std::string, std::string> out;
    std::string names(65536, '\0');
    const ssize_t n = listxattr(path.c_str(), names.data(), names.size());
    for (ssize_t at = 0; n > 0 && at < n;) {
        const std::string name(names.c_str() + at);
        at += ssize_t(name.size()) + 1;
        std::string value(65536, '\0');
        const ssize_t v = getxattr(path.c_str(), name.c_str(), value.data(), value.size());
        value.resize(v < 0 ? 0 : size_t(v));
        out[name] = value;
    }
    return out;
}

struct FileCase {
    const char* name;
    uid_t owner;
    gid_t group;
    mode_t mode;
    mode_t folderMode;                                // the file's folder, owned by root
    std::function<void(const std::string&)> prepare;  // more than owner and mode
    bool writable;                                    // "nobody" may write the file
    bool sameFile;                                    // written in place: the same inode
    mode_t modeAfter;
};

// The cases; the access control list is laid out only where the tools are there.
inline std::vector<FileCase> fileCases(bool acl)
{
    return {
        {"own read-only", Nobody, NoGroup, 0444, 0777, nullptr, false, false, 0444},
        {"another owner", Daemon, DaemonGroup, 0666, 0777, nullptr, true, true, 0666},
        {"a second name", Nobody, NoGroup, 0644, 0777,
         [](const std::string& f) { ASSERT_EQ(link(f.c_str(), (f + ".other").c_str()), 0); }, true, true, 0644},
        {"an extended attribute", Nobody, NoGroup, 0644, 0777,
         [](const std::string& f) { ASSERT_EQ(setxattr(f.c_str(), "user.origin", "web", 3, 0), 0); }, true, false,
         0644},
        {"an access control list with a mask", Nobody, NoGroup, 0640, 0777,
         [acl](const std::string& f) {
             if (acl) {
                 ASSERT_TRUE(runProgram({"setfacl", "-m", "u:daemon:rw-", f}));
             }
         },
         true, false, mode_t(acl ? 0660 : 0640)},
        {"a group the user is not in", Nobody, DaemonGroup, 0664, 0777, nullptr, true, true, 0664},
        {"another owner in a sticky folder", Daemon, DaemonGroup, 0666, 01777, nullptr, true, true, 0666},
        {"set-user-id", Nobody, NoGroup, 04755, 0777, nullptr, true, false, 0755},
    };
}

// What stayed of the file as the case says it must: its inode where it was written in place,
// its links (a second name still names the same file), owner, group, mode and attributes.
inline void expectIdentityKept(const FileCase& c, const std::string& path, const struct stat& before,
                               const std::map<std::string, std::string>& attributes)
{
    struct stat after;
    ASSERT_EQ(stat(path.c_str(), &after), 0);
    if (c.sameFile) {
        EXPECT_EQ(after.st_ino, before.st_ino);
    }
    EXPECT_EQ(after.st_nlink, before.st_nlink);
    EXPECT_EQ(after.st_uid, c.owner);
    EXPECT_EQ(after.st_gid, c.group);
    EXPECT_EQ(after.st_mode & 07777, c.modeAfter);
    EXPECT_EQ(attributesOf(path), attributes);
    struct stat other;
    if (stat((path + ".other").c_str(), &other) == 0) {
        EXPECT_EQ(other.st_ino, after.st_ino);
    }
}

}  // namespace filecases
