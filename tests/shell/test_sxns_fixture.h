// A folder tree of its own for each shell test: HOME and the XDG folders point inside it while
// the test runs, so the desktop, the trash and the special folders are the test's own.
#pragma once

#include "tests/test_files.h"
#include "tests/visual_app.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>

class ShellFolderTest : public VisualTest {
protected:
    void SetUp() override
    {
        VisualTest::SetUp();
        root = newTempFolder("qor-shell");
        ASSERT_FALSE(root.empty());
        home = root + "/home";
        setVar("HOME", home);
        setVar("XDG_CONFIG_HOME", home + "/.config");
        setVar("XDG_DATA_HOME", home + "/.local/share");
        setVar("XDG_CACHE_HOME", home + "/.cache");
        mkdirs(home + "/.config");
    }
    void TearDown() override
    {
        // Give back permissions a test took away, so the tree can go.
        std::error_code ec;
        for (auto it = std::filesystem::recursive_directory_iterator(
                 root, std::filesystem::directory_options::skip_permission_denied, ec);
             it != std::filesystem::recursive_directory_iterator(); it.increment(ec))
            if (it->is_directory(ec) && !it->is_symlink(ec)) ::chmod(it->path().c_str(), 0755);
        ::chmod(root.c_str(), 0755);
        std::filesystem::remove_all(root, ec);
        for (auto& [name, value] : saved_)
            if (value.first)
                ::setenv(name.c_str(), value.second.c_str(), 1);
            else
                ::unsetenv(name.c_str());
    }
    void setVar(const std::string& name, const std::string& value)
    {
        if (!saved_.count(name)) {
            const char* old = std::getenv(name.c_str());
            saved_[name] = {old != nullptr, old ? old : ""};
        }
        ::setenv(name.c_str(), value.c_str(), 1);
    }
    static void mkdirs(const std::string& path) { std::filesystem::create_directories(path); }
    static void touch(const std::string& path, const std::string& bytes = {}) { writeFile(path, bytes); }

    std::string root, home;

private:
    std::map<std::string, std::pair<bool, std::string>> saved_;
};
