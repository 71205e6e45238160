// Tests of the program's folders.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "platform/folders.h"

using namespace qor::platform;

namespace {

// Replaces environment variables for one test and restores them afterwards.
class EnvGuard {
public:
    void set(const char* name, const char* value)
    {
        remember(name);
        if (value)
            setenv(name, value, 1);
        else
            unsetenv(name);
    }
    ~EnvGuard()
    {
        for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) {
            if (it->had)
                setenv(it->name.c_str(), it->value.c_str(), 1);
            else
                unsetenv(it->name.c_str());
        }
    }

private:
    void remember(const char* name)
    {
        const char* v = std::getenv(name);
        saved_.push_back({name, v != nullptr, v ? v : ""});
    }
    struct Saved {
        std::string name;
        bool had;
        std::string value;
    };
    std::vector<Saved> saved_;
};

std::string freshFolder()
{
    std::string tmpl = tempDir() + "/folders-XXXXXX";
    std::vector<char> buf(tmpl.begin(), tmpl.end());
    buf.push_back('\0');
    EXPECT_NE(mkdtemp(buf.data()), nullptr);
    return buf.data();
}

mode_t modeOf(const std::string& path)
{
    struct stat st;
    if (lstat(path.c_str(), &st) != 0) return 0;
    return st.st_mode;
}

TEST(Folders, InstallFolder)
{
    EnvGuard env;
    env.set("QOR_INSTALL_DIR", "/opt/qor/bin/");
    EXPECT_EQ(installDir(), "/opt/qor/bin");
    env.set("QOR_INSTALL_DIR", nullptr);
    char exe[4096];
    const ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
    ASSERT_GT(n, 0);
    std::string self(exe, static_cast<size_t>(n));
    EXPECT_EQ(installDir(), self.substr(0, self.rfind('/')));
}

TEST(Folders, PerUserFoldersFollowTheBaseDirectoryVariables)
{
    EnvGuard env;
    const std::string base = freshFolder();
    env.set("XDG_DATA_HOME", (base + "/data").c_str());
    env.set("XDG_CONFIG_HOME", (base + "/config").c_str());
    EXPECT_EQ(userDataDir(), base + "/data/qor");
    EXPECT_TRUE(S_ISDIR(modeOf(base + "/data/qor"))) << "made on demand";
    EXPECT_EQ(configDir(), base + "/config/qor");

    // Unset or relative values fall back to the home folder.
    env.set("HOME", (base + "/home").c_str());
    env.set("XDG_DATA_HOME", "relative/data");
    env.set("XDG_CONFIG_HOME", nullptr);
    EXPECT_EQ(userDataDir(), base + "/home/.local/share/qor");
    EXPECT_EQ(configDir(), base + "/home/.config/qor");
    EXPECT_TRUE(S_ISDIR(modeOf(base + "/home/.config/qor")));

    env.set("TMPDIR", (base + "/t/").c_str());
    EXPECT_EQ(tempDir(), base + "/t");
    env.set("TMPDIR", nullptr);
    EXPECT_EQ(tempDir(), "/tmp");
    ASSERT_EQ(std::system(("rm -rf '" + base + "'").c_str()), 0);
}

TEST(Folders, RuntimeFolderIsPrivate)
{
    EnvGuard env;
    const std::string base = freshFolder();
    env.set("XDG_RUNTIME_DIR", base.c_str());
    EXPECT_EQ(runtimeDir(), base + "/qor");
    EXPECT_EQ(modeOf(base + "/qor") & 0777, 0700u);

    // Without a runtime folder: one per user under the temporary folder, made private.
    env.set("XDG_RUNTIME_DIR", nullptr);
    env.set("TMPDIR", base.c_str());
    const std::string shared = base + "/qor-runtime-" + std::to_string(getuid());
    ASSERT_EQ(mkdir(shared.c_str(), 0777), 0);
    ASSERT_EQ(chmod(shared.c_str(), 0777), 0);
    EXPECT_EQ(runtimeDir(), shared);
    EXPECT_EQ(modeOf(shared) & 0777, 0700u);

    // A link planted under that name is not followed: the process makes its own folder.
    ASSERT_EQ(rmdir(shared.c_str()), 0);
    ASSERT_EQ(mkdir((base + "/elsewhere").c_str(), 0777), 0);
    ASSERT_EQ(symlink((base + "/elsewhere").c_str(), shared.c_str()), 0);
    const std::string own = runtimeDir();
    EXPECT_NE(own, shared);
    EXPECT_EQ(own.rfind(shared + "-", 0), 0u) << own;
    EXPECT_TRUE(S_ISDIR(modeOf(own)));
    EXPECT_EQ(modeOf(own) & 0777, 0700u);
    EXPECT_EQ(runtimeDir(), own) << "kept for the process";
    ASSERT_EQ(std::system(("rm -rf '" + base + "'").c_str()), 0);
}

TEST(Folders, RuntimeFolderIsMadeAgainWhenItWentAwayOrWasOpened)
{
    EnvGuard env;
    const std::string base = freshFolder();
    env.set("XDG_RUNTIME_DIR", base.c_str());
    const std::string dir = base + "/qor";
    EXPECT_EQ(runtimeDir(), dir);
    EXPECT_EQ(runtimeDir(), dir);
    ASSERT_EQ(rmdir(dir.c_str()), 0);
    EXPECT_EQ(runtimeDir(), dir);
    EXPECT_TRUE(S_ISDIR(modeOf(dir)));
    ASSERT_EQ(chmod(dir.c_str(), 0755), 0);
    EXPECT_EQ(runtimeDir(), dir);
    EXPECT_EQ(modeOf(dir) & 0777, 0700u);
    ASSERT_EQ(std::system(("rm -rf '" + base + "'").c_str()), 0);
}

TEST(Folders, MakeFolders)
{
    const std::string base = freshFolder();
    EXPECT_TRUE(makeFolders(base + "/a/b/c"));
    EXPECT_TRUE(makeFolders(base + "/a/b/c"));
    ASSERT_EQ(std::system(("touch '" + base + "/file'").c_str()), 0);
    EXPECT_FALSE(makeFolders(base + "/file"));
    EXPECT_FALSE(makeFolders(base + "/file/sub"));
    EXPECT_FALSE(makeFolders(""));
    ASSERT_EQ(std::system(("rm -rf '" + base + "'").c_str()), 0);
}

}  // namespace
