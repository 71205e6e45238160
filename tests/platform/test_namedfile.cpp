#include "platform/namedfile.h"

#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "platform/folders.h"
#include "tests/file_bytes.h"

using namespace qor::platform;

namespace {

class NamedFileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string pattern = tempDir() + "/namedfile-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        root = pattern;
        writeFile(root + "/file", "bytes");
        ASSERT_EQ(::mkdir((root + "/sub").c_str(), 0700), 0);
        writeFile(root + "/sub/inner", "inner");
        ASSERT_EQ(::symlink("file", (root + "/mine").c_str()), 0);
        ASSERT_EQ(::symlink("sub", (root + "/minedir").c_str()), 0);
        ASSERT_EQ(::mkfifo((root + "/pipe").c_str(), 0600), 0);
    }
    void TearDown() override { std::system(("rm -rf '" + root + "'").c_str()); }

    // The other user's link at name to target; false without the superuser and "nobody".
    bool plantForeign(const std::string& name, const std::string& target)
    {
        const struct passwd* nobody = ::getpwnam("nobody");
        return ::geteuid() == 0 && nobody && ::symlink(target.c_str(), (root + "/" + name).c_str()) == 0 &&
               ::lchown((root + "/" + name).c_str(), nobody->pw_uid, nobody->pw_gid) == 0;
    }

    std::string root;
};

std::string readAll(int fd)
{
    std::string text;
    char buffer[64];
    for (ssize_t n; (n = ::read(fd, buffer, sizeof buffer)) > 0;) text.append(buffer, static_cast<size_t>(n));
    return text;
}

// The name is walked step by step: own links are followed, anywhere on the way; another
// user's link is not, wherever it stands; a pipe is refused at once instead of waiting for a
// writer; only a regular file is opened.
TEST_F(NamedFileTest, FollowsOnlyOwnLinksAndOpensOnlyRegularFiles)
{
    const bool foreign = plantForeign("theirs", "file") && plantForeign("theirsdir", "sub");
    const struct {
        std::string path;
        const char* text;    // what is read; null when refused
        std::string reason;  // the refusal
        bool needsForeign = false;
    } rows[] = {
        {root + "/file", "bytes", ""},
        {root + "/./sub/../file", "bytes", ""},
        {root + "/mine", "bytes", ""},
        {root + "/minedir/inner", "inner", ""},
        {root + "/minedir/../file", "bytes", ""},
        {root + "/theirs", nullptr, "is a symbolic link of user nobody to ", true},
        {root + "/theirsdir/inner", nullptr,
         "the folder \"" + root + "/theirsdir\" on the way is a symbolic link of user nobody to ", true},
        {root + "/pipe", nullptr, "is a named pipe, not a regular file"},
        {root + "/sub", nullptr, "is a folder, not a regular file"},
        {root + "/file/.", nullptr, "names a folder"},
        {root + "/none", nullptr, "cannot be opened: No such file or directory"},
        {root + "/nodir/file", nullptr,
         "cannot be reached: the folder \"" + root + "/nodir\" does not exist"},
        {"", nullptr, "names no file"},
    };
    for (const auto& row : rows) {
        if (row.needsForeign && !foreign) continue;
        const NamedFile named = openNamedFile(row.path);
        EXPECT_EQ(named.ok(), row.text != nullptr) << row.path;
        // Another user's link is named with its owner and where it leads.
        if (row.needsForeign)
            EXPECT_NE(named.reason.find(row.reason), std::string::npos) << named.reason;
        else
            EXPECT_EQ(named.reason, row.reason) << row.path;
        if (named.ok()) {
            EXPECT_EQ(readAll(named.fd), row.text) << row.path;
            ::close(named.fd);
        }
    }
    EXPECT_TRUE(openNamedFile(root + "/none").missing);
    EXPECT_TRUE(openNamedFile(root + "/nodir/file").missing);
    EXPECT_FALSE(openNamedFile(root + "/pipe").missing);
}

// Private is what another user could not read by the file's path: its own mode, or a folder
// on the way that others cannot pass.
TEST_F(NamedFileTest, ClosedToOthersNamesWhatShutsThemOut)
{
    const std::string home = std::getenv("HOME");
    ::chmod(root.c_str(), 0755);
    ::chmod((root + "/file").c_str(), 0644);
    ::chmod((root + "/sub/inner").c_str(), 0644);
    // Everything above root up to the isolated home is opened for the open case.
    for (std::string at = tempDir(); at.rfind(home, 0) == 0; at.resize(at.rfind('/')))
        ::chmod(at.c_str(), 0755);
    bool wayOpen = true;
    for (std::string at = root; !at.empty(); at.resize(at.rfind('/'))) {
        struct stat st;
        if (::stat(at.c_str(), &st) != 0 || !(st.st_mode & S_IXOTH)) wayOpen = false;
    }
    const auto closed = [](const std::string& path) {
        const NamedFile named = openNamedFile(path);
        const std::string why = named.ok() ? closedToOthers(named.fd) : "not opened";
        if (named.ok()) ::close(named.fd);
        return why;
    };
    if (wayOpen) {
        EXPECT_EQ(closed(root + "/file"), "");
    }
    EXPECT_EQ(closed(root + "/sub/inner"),
              "other users cannot pass the folder \"" + root + "/sub\" on its way");
    EXPECT_EQ(closed(root + "/minedir/inner"),
              "other users cannot pass the folder \"" + root + "/sub\" on its way");
    ::chmod((root + "/file").c_str(), 0600);
    EXPECT_EQ(closed(root + "/file"), "other users cannot read it");
}

}  // namespace
