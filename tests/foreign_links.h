#pragma once

// A folder that other users may write (mode 0777, not sticky, owned by another user, as a shared
// web root or an upload folder is), a home folder holding the person's own file, and symbolic
// links that the other user plants in the shared folder. The test process is the person; the
// other user is "nobody", who owns the links it plants. Making links of another user needs the
// superuser: without it ready() is false and the test skips.

#include <pwd.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

class ForeignLinks {
public:
    ForeignLinks()
    {
        const struct passwd* other = ::getpwnam("nobody");
        if (::geteuid() != 0 || !other) return;
        other_ = other->pw_uid;
        otherGroup_ = other->pw_gid;
        const char* tmp = ::getenv("TMPDIR");
        std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/foreignlinks.XXXXXX";
        if (!::mkdtemp(pattern.data())) return;
        root_ = pattern;
        home_ = root_ + "/home";
        shared_ = root_ + "/shared";
        if (::mkdir(home_.c_str(), 0700) != 0 || ::mkdir(shared_.c_str(), 0777) != 0) return;
        // The mode is set apart from the umask, and the folder is the other user's.
        if (::chmod(shared_.c_str(), 0777) != 0 || ::chown(shared_.c_str(), other_, otherGroup_) != 0) return;
        ::chmod(root_.c_str(), 0755);
        personFile_ = home_ + "/.profile";
        put(personFile_, PersonText);
        ready_ = true;
    }
    ~ForeignLinks()
    {
        if (!root_.empty()) std::system(("rm -rf '" + root_ + "'").c_str());
    }
    ForeignLinks(const ForeignLinks&) = delete;
    ForeignLinks& operator=(const ForeignLinks&) = delete;

    static constexpr const char* PersonText = "the person's own file\n";

    bool ready() const { return ready_; }
    const std::string& home() const { return home_; }
    const std::string& shared() const { return shared_; }
    // The person's file a planted link aims at; it must keep PersonText.
    const std::string& personFile() const { return personFile_; }
    bool personFileKept() const { return read(personFile_) == PersonText; }
    uid_t other() const { return other_; }

    // A file of the person's that does not exist yet: a dangling link may aim at it.
    std::string fresh() const { return home_ + "/new-autostart.desktop"; }

    // Where a link a writer meets may point: the person's file and a file not there yet, each
    // through the other user's link, and `mine` through the person's own link.
    struct Target {
        const char* what;
        std::string to;
        bool foreign;
    };
    std::vector<Target> targets(const std::string& mine) const
    {
        std::vector<Target> rows = existingTargets(mine);
        rows.insert(rows.begin() + 1, {"other's dangling link", fresh(), true});
        return rows;
    }
    // The same without the dangling link: only links that lead to a file that is there.
    std::vector<Target> existingTargets(const std::string& mine) const
    {
        return {{"other's link", personFile_, true}, {"the person's link", mine, false}};
    }

    // A link at shared/name to the target, owned by the other user (foreign) or by the person.
    std::string plant(const std::string& name, const std::string& target, bool foreign = true) const
    {
        const std::string link = shared_ + "/" + name;
        ::unlink(link.c_str());
        if (::symlink(target.c_str(), link.c_str()) != 0) return std::string();
        if (foreign && ::lchown(link.c_str(), other_, otherGroup_) != 0) return std::string();
        return link;
    }

    static bool isLink(const std::string& path)
    {
        struct stat st;
        return ::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
    }
    static bool isRegular(const std::string& path)
    {
        struct stat st;
        return ::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
    }
    static bool exists(const std::string& path)
    {
        struct stat st;
        return ::lstat(path.c_str(), &st) == 0;
    }
    static std::string read(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    static void put(const std::string& path, const std::string& bytes)
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out << bytes;
    }

private:
    bool ready_ = false;
    uid_t other_ = 0;
    gid_t otherGroup_ = 0;
    std::string root_, home_, shared_, personFile_;
};

#define SKIP_WITHOUT_FOREIGN_LINKS(links)                                                   \
    if (!(links).ready()) GTEST_SKIP() << "links of another user need the superuser and a " \
                                          "user \"nobody\""
