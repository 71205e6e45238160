// Tests that the test processes run in folders of their own.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

// Tests must never touch the user's own settings: the build points every per-user folder
// and the registry into the build tree.
TEST(TestEnvironment, PerUserFoldersPointIntoTheBuildTree)
{
    for (const char* name : {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_RUNTIME_DIR", "QOR_REGISTRY"}) {
        const char* value = std::getenv(name);
        ASSERT_NE(value, nullptr) << name;
        EXPECT_NE(std::string(value).find("/testhome/"), std::string::npos) << name << "=" << value;
    }
    const char* qpa = std::getenv("QT_QPA_PLATFORM");
    ASSERT_NE(qpa, nullptr);
    EXPECT_STREQ(qpa, "offscreen");
}
