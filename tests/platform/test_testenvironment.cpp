// Tests that the test processes run in folders of their own.
#include "scoped_env.h"

#include <gtest/gtest.h>

#include <ftw.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

// Tests must never touch the user's own settings: the build points every per-user folder
// and the registry into the build tree.
TEST(TestEnvironment, PerUserFoldersPointIntoTheBuildTree)
{
    for (const char* name : {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME",
                             "XDG_RUNTIME_DIR", "TMPDIR", "QOR_REGISTRY"}) {
        const char* value = std::getenv(name);
        ASSERT_NE(value, nullptr) << name;
        EXPECT_NE(std::string(value).find("/testhome/"), std::string::npos) << name << "=" << value;
    }
    const char* qpa = std::getenv("QT_QPA_PLATFORM");
    ASSERT_NE(qpa, nullptr);
    EXPECT_STREQ(qpa, "offscreen");
}

std::string linkTarget(const std::string& link)
{
    char target[PATH_MAX];
    const ssize_t size = readlink(link.c_str(), target, sizeof target - 1);
    return size > 0 ? std::string(target, size_t(size)) : std::string();
}

// Every entry under a folder: its kind, size and time of last change, by path.
std::map<std::string, std::string>* walked = nullptr;
int recordEntry(const char* path, const struct stat* info, int, struct FTW*)
{
    (*walked)[path] = std::to_string(info->st_mode & S_IFMT) + " " + std::to_string(info->st_size) + " " +
                      std::to_string(info->st_mtim.tv_sec) + "." + std::to_string(info->st_mtim.tv_nsec);
    return 0;
}
std::map<std::string, std::string> entriesUnder(const std::string& folder)
{
    std::map<std::string, std::string> entries;
    walked = &entries;
    nftw(folder.c_str(), recordEntry, 16, FTW_PHYS);
    walked = nullptr;
    return entries;
}

void putFile(const std::string& path, const std::string& text)
{
    std::ofstream(path, std::ios::binary) << text;
}

// Runs the command in the present environment; its status and standard output.
std::pair<int, std::string> run(const std::vector<std::string>& command)
{
    int out[2];
    if (pipe(out) != 0) return {-1, ""};
    const pid_t child = fork();
    if (child == 0) {
        dup2(out[1], STDOUT_FILENO);
        close(out[0]);
        close(out[1]);
        std::vector<char*> argv;
        for (const std::string& word : command) argv.push_back(const_cast<char*>(word.c_str()));
        argv.push_back(nullptr);
        execv(argv[0], argv.data());
        _exit(127);
    }
    close(out[1]);
    std::string text;
    char buffer[4096];
    for (ssize_t got; (got = read(out[0], buffer, sizeof buffer)) > 0;) text.append(buffer, size_t(got));
    close(out[0]);
    int status = 0;
    waitpid(child, &status, 0);
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, text};
}

// The variables of an `env` listing.
std::map<std::string, std::string> variables(const std::string& listing)
{
    std::map<std::string, std::string> named;
    size_t at = 0;
    while (at < listing.size()) {
        size_t end = listing.find('\n', at);
        if (end == std::string::npos) end = listing.size();
        const std::string line = listing.substr(at, end - at);
        const size_t equals = line.find('=');
        if (equals != std::string::npos) named[line.substr(0, equals)] = line.substr(equals + 1);
        at = end + 1;
    }
    return named;
}

// Run from a terminal of a desktop session, the isolation hands a test none of the person's
// folders and none of their session: a test that writes into every per-user folder it is
// given, and the event sounds' library (which keeps a cache of its own), leave every file and
// folder of the person's as it was, names, sizes and times.
TEST(TestEnvironment, ARunThroughTheIsolationLeavesThePersonsSessionAlone)
{
    // The isolation is the process that started this one.
    const std::string isolate = linkTarget("/proc/" + std::to_string(getppid()) + "/exe");
    ASSERT_EQ(isolate.substr(isolate.rfind('/') + 1), "isolate") << isolate;
    const std::string self = linkTarget("/proc/self/exe");
    const std::string tmp = std::getenv("TMPDIR");
    const std::string person = tmp + "/person", home = person + "/home";
    const std::string base = tmp + "/isolated";

    for (const char* folder : {"", "/home", "/home/.config", "/home/.local", "/home/.local/share",
                               "/home/.local/state", "/home/.cache", "/home/.cache/openbox", "/run", "/tmp"})
        ASSERT_EQ(mkdir((person + folder).c_str(), 0700), 0) << folder;
    // A window manager's log as a desktop session leaves it, 34 bytes.
    putFile(home + "/.cache/openbox/openbox.log", "Openbox-Message: started session\n");
    putFile(home + "/.Xauthority", "cookie");

    struct Variable {
        const char* name;
        std::string value;
        // In the test's own folders rather than the person's; else removed, or kept on an X server.
        bool folder;
        bool keptOnXServer;
    };
    const std::vector<Variable> session = {
        {"HOME", home, true, false},
        {"XDG_CONFIG_HOME", home + "/.config", true, false},
        {"XDG_DATA_HOME", home + "/.local/share", true, false},
        {"XDG_CACHE_HOME", home + "/.cache", true, false},
        {"XDG_STATE_HOME", home + "/.local/state", true, false},
        {"XDG_RUNTIME_DIR", person + "/run", true, false},
        {"TMPDIR", person + "/tmp", true, false},
        {"QOR_REGISTRY", home + "/.config/registry.db", true, false},
        {"DBUS_SESSION_BUS_ADDRESS", "unix:path=" + person + "/run/bus", true, false},
        {"DISPLAY", ":97", false, true},
        {"XAUTHORITY", home + "/.Xauthority", false, true},
        {"WAYLAND_DISPLAY", "wayland-0", false, false},
        {"SESSION_MANAGER", "local/desk:@/tmp/.ICE-unix/7,unix/desk:/tmp/.ICE-unix/7", false, false},
        {"SSH_AUTH_SOCK", person + "/run/ssh", false, false},
        {"PULSE_SERVER", "unix:" + person + "/run/pulse/native", false, false},
        {"XDG_CURRENT_DESKTOP", "GNOME", false, false},
    };
    const std::string writer =
        "for d in \"$HOME\" \"$XDG_CONFIG_HOME\" \"$XDG_DATA_HOME\" \"$XDG_CACHE_HOME\" \"$XDG_STATE_HOME\" "
        "\"$XDG_RUNTIME_DIR\" \"$TMPDIR\" \"$HOME/.cache/openbox\"; do "
        "mkdir -p \"$d\" && echo written >>\"$d/openbox.log\" || exit 1; done; env";

    for (const char* platform : {"", "xcb"}) {
        SCOPED_TRACE(std::string("QOR_TEST_PLATFORM=") + platform);
        std::vector<std::unique_ptr<ScopedEnv>> set;
        for (const Variable& v : session) set.push_back(std::make_unique<ScopedEnv>(v.name, v.value));
        set.push_back(std::make_unique<ScopedEnv>("QOR_TEST_PLATFORM", platform));
        const std::map<std::string, std::string> before = entriesUnder(person);

        const auto [status, listing] = run({isolate, base, "/bin/sh", "-c", writer});
        ASSERT_EQ(status, 0);
        const std::map<std::string, std::string> seen = variables(listing);
        for (const Variable& v : session) {
            const auto found = seen.find(v.name);
            if (v.folder) {
                ASSERT_NE(found, seen.end()) << v.name;
                EXPECT_EQ(found->second.find(person), std::string::npos) << v.name << "=" << found->second;
                EXPECT_NE(found->second.find(base + "/"), std::string::npos) << v.name << "=" << found->second;
            } else if (v.keptOnXServer && *platform) {
                ASSERT_NE(found, seen.end()) << v.name;
                EXPECT_EQ(found->second, v.value) << v.name;
            } else {
                EXPECT_EQ(seen.count(v.name), 0u) << v.name << "=" << found->second;
            }
        }
        // The system's folders, where a window manager finds its defaults, stay as they are.
        EXPECT_EQ(seen.count("XDG_CONFIG_DIRS"), std::getenv("XDG_CONFIG_DIRS") ? 1u : 0u);

        const auto sounds = run({isolate, base, self, "--gtest_filter=EventSoundLibrary.*"});
        EXPECT_EQ(sounds.first, 0) << sounds.second;
        EXPECT_EQ(entriesUnder(person), before);
    }
    // The test homes went with their processes.
    EXPECT_EQ(entriesUnder(base).size(), 1u);
}

}  // namespace
