#pragma once

// A part of a test run as another user: checks that root would pass by reading or writing any
// file are made in CI too, which runs the suite as root. The test process forks; the child drops
// to the user for good (no supplementary groups, then setresgid and setresuid) and runs the part,
// whose GoogleTest failures it prints as they happen; the test fails when the part did.
// Not as root, the part runs in the child as the test's own user, for whom such checks hold
// already. The part ends with the child: what it changes in memory never reaches the test.
//   const auto part = [&] { EXPECT_...; };
//   EXPECT_TRUE(RunAsOtherUser(OtherUser::nobody(), part));
// A check that needs two users other than root runs a part as each; any number is a user to the
// kernel, so the second may be one without an account (nobody's number less one).

#include <gtest/gtest.h>

#include <ftw.h>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>

struct OtherUser {
    uid_t uid;
    gid_t gid;

    // "nobody", as the system names it.
    static OtherUser nobody()
    {
        const struct passwd* entry = getpwnam("nobody");
        return entry ? OtherUser{entry->pw_uid, entry->pw_gid} : OtherUser{65534, 65534};
    }
};

namespace as_other_user_detail {
inline int failedParts()
{
    const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
    if (!test) return 0;
    int failed = 0;
    for (int i = 0; i < test->result()->total_part_count(); ++i)
        failed += test->result()->GetTestPartResult(i).failed() ? 1 : 0;
    return failed;
}
}  // namespace as_other_user_detail

inline ::testing::AssertionResult RunAsOtherUser(const OtherUser& user, const std::function<void()>& part)
{
    const int failedBefore = as_other_user_detail::failedParts();
    std::fflush(nullptr);
    const pid_t child = fork();
    if (child < 0) return ::testing::AssertionFailure() << "cannot fork";
    if (child == 0) {
        if (geteuid() == 0 && (setgroups(0, nullptr) != 0 || setresgid(user.gid, user.gid, user.gid) != 0 ||
                               setresuid(user.uid, user.uid, user.uid) != 0)) {
            std::fprintf(stderr, "cannot become user %u\n", unsigned(user.uid));
            _exit(3);
        }
        int status = 0;
        try {
            part();
            status = as_other_user_detail::failedParts() > failedBefore ? 1 : 0;
        } catch (const std::exception& e) {
            std::fprintf(stderr, "the part as user %u threw: %s\n", unsigned(user.uid), e.what());
            status = 2;
        } catch (...) {
            status = 2;
        }
        std::fflush(nullptr);
        _exit(status);
    }
    int status = 0;
    while (waitpid(child, &status, 0) < 0)
        if (errno != EINTR) return ::testing::AssertionFailure() << "cannot wait for the child";
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return ::testing::AssertionSuccess();
    if (WIFSIGNALED(status))
        return ::testing::AssertionFailure() << "the part as user " << user.uid << " ended by signal "
                                             << WTERMSIG(status);
    return ::testing::AssertionFailure() << "the part as user " << user.uid << " failed (status "
                                         << WEXITSTATUS(status) << ", its failures above)";
}

// A folder of the user's that the user can reach: the test's own temporary folder lies in a
// home only the test's user may enter, so this one is made in the system's (/tmp). Removed with
// everything in it when it goes.
class OtherUserFolder {
public:
    explicit OtherUserFolder(const OtherUser& user)
    {
        char pattern[] = "/tmp/qor-other-user-XXXXXX";
        if (!mkdtemp(pattern)) return;
        path_ = pattern;
        chmod(path_.c_str(), 0755);
        if (geteuid() == 0 && chown(path_.c_str(), user.uid, user.gid) != 0) {
            rmdir(path_.c_str());
            path_.clear();
        }
    }
    ~OtherUserFolder()
    {
        if (path_.empty()) return;
        // A folder a test left without permissions is opened up on the way, and its contents
        // go on the second pass.
        for (int pass = 0; pass < 2; ++pass)
            nftw(
                path_.c_str(),
                [](const char* path, const struct stat*, int kind, struct FTW*) {
                    if (kind == FTW_DNR) chmod(path, 0700);
                    remove(path);
                    return 0;
                },
                16, FTW_DEPTH | FTW_PHYS | FTW_MOUNT);
    }
    OtherUserFolder(const OtherUserFolder&) = delete;
    OtherUserFolder& operator=(const OtherUserFolder&) = delete;

    // Empty when it could not be made.
    const std::string& path() const { return path_; }

private:
    std::string path_;
};
