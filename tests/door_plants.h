#pragma once

// What another user puts where the person's program is about to write or read a file, in the
// shared folder of ForeignLinks: a link at the name, a link in place of a folder on the way, a
// named pipe, a folder, a second name (hard link) of the person's file, and a child that drops
// to that user and, in a loop, puts a link to the person's file at the name and takes it away.

#include "tests/foreign_links.h"

#include <grp.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

enum class Plant { LinkAtName, LinkOnTheWay, Fifo, Folder, HardLink, SwapLoop };

inline const char* plantName(Plant p)
{
    switch (p) {
    case Plant::LinkAtName: return "LinkAtName";
    case Plant::LinkOnTheWay: return "LinkOnTheWay";
    case Plant::Fifo: return "Fifo";
    case Plant::Folder: return "Folder";
    case Plant::HardLink: return "HardLink";
    case Plant::SwapLoop: return "SwapLoop";
    }
    return "";
}

inline std::vector<Plant> allPlants()
{
    return {Plant::LinkAtName, Plant::LinkOnTheWay, Plant::Fifo, Plant::Folder, Plant::HardLink, Plant::SwapLoop};
}

// A child process of the other user that keeps putting a link to `target` at `name` and taking
// it away, until the object goes.
class LinkSwapper {
public:
    LinkSwapper(const ForeignLinks& fl, const std::string& name, const std::string& target)
    {
        struct stat folder;
        if (::stat(fl.shared().c_str(), &folder) != 0) return;
        pid_ = ::fork();
        if (pid_ != 0) return;
        const uid_t uid = fl.other();
        if (::setgroups(0, nullptr) != 0 || ::setresgid(folder.st_gid, folder.st_gid, folder.st_gid) != 0 ||
            ::setresuid(uid, uid, uid) != 0)
            _exit(3);
        const std::string spare = name + ".swap";
        for (;;) {
            (void)::symlink(target.c_str(), spare.c_str());
            (void)::rename(spare.c_str(), name.c_str());
            (void)::unlink(name.c_str());
        }
    }
    ~LinkSwapper()
    {
        if (pid_ <= 0) return;
        ::kill(pid_, SIGKILL);
        int status = 0;
        ::waitpid(pid_, &status, 0);
    }
    LinkSwapper(const LinkSwapper&) = delete;
    LinkSwapper& operator=(const LinkSwapper&) = delete;
    bool running() const { return pid_ > 0; }

private:
    pid_t pid_ = -1;
};

// Lays out a plant for a file named `leaf` in the shared folder (made sticky when asked) and
// answers the name the person's program is given. The person's own file is fl.personFile();
// for LinkOnTheWay the name lies in "site", a folder of the other user's that is a link to
// the person's home, which holds a file of that leaf name with the person's text.
// For SwapLoop the caller starts a LinkSwapper on swapName().
inline std::string layPlant(const ForeignLinks& fl, Plant p, const std::string& leaf, bool sticky)
{
    if (sticky && ::chmod(fl.shared().c_str(), 01777) != 0) return std::string();
    const std::string name = fl.shared() + "/" + leaf;
    struct stat person;
    if (::stat(fl.personFile().c_str(), &person) != 0) return std::string();
    switch (p) {
    case Plant::LinkAtName:
        return fl.plant(leaf, fl.personFile()).empty() ? std::string() : name;
    case Plant::LinkOnTheWay: {
        ForeignLinks::put(fl.home() + "/" + leaf, ForeignLinks::PersonText);
        if (fl.plant("site", fl.home()).empty()) return std::string();
        return fl.shared() + "/site/" + leaf;
    }
    case Plant::Fifo:
        if (::mkfifo(name.c_str(), 0666) != 0 || ::lchown(name.c_str(), fl.other(), person.st_gid) != 0)
            return std::string();
        return name;
    case Plant::Folder:
        if (::mkdir(name.c_str(), 0777) != 0 || ::lchown(name.c_str(), fl.other(), person.st_gid) != 0)
            return std::string();
        return name;
    case Plant::HardLink:
        return ::link(fl.personFile().c_str(), name.c_str()) == 0 ? name : std::string();
    case Plant::SwapLoop:
        return name;
    }
    return std::string();
}

// Whether every file of the person's is as it was: the file the plants aim at, and the one in
// the home that a link on the way leads to.
inline bool personFilesKept(const ForeignLinks& fl, const std::string& leaf)
{
    const std::string inHome = fl.home() + "/" + leaf;
    return fl.personFileKept() &&
           (!ForeignLinks::exists(inHome) || ForeignLinks::read(inHome) == ForeignLinks::PersonText);
}
