// A save changes a file's bytes and nothing else about it: the same file where another name,
// owner or group hangs on it, its owner, group, mode, access control list and attributes. Each
// case is saved by an ordinary user (root lays the files out and becomes "nobody" in a child).
#include "memo_test_util.h"
#include "file_cases.h"
#include "test_files.h"
#include "as_other_user.h"

#include "components/editor/buffer/zcstring_session.h"
#include "platform/classes/sysutils.h"
#include "platform/fileidentity.h"

#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

namespace {

using namespace filecases;

// Runs the save as "nobody" in a child; the message of its failure, empty when it saved.
std::string saveAsNobody(const std::string& path, const std::string& recordsFolder)
{
    int pipefd[2];
    if (pipe(pipefd) != 0) return "no pipe";
    const pid_t child = fork();
    if (child == 0) {
        close(pipefd[0]);
        std::string failure;
        if (setgroups(0, nullptr) != 0 || setgid(NoGroup) != 0 || setuid(Nobody) != 0) {
            failure = "could not become nobody";
        } else {
            TMemoSession session;
            session.SaveRecordsFolder = recordsFolder;
            try {
                auto m = makeMemo();
                m->LoadFromFile(path);
                m->JumpTo(0, 0);
                m->Insert(U"new ");
                m->SaveToFile(path);
            } catch (const std::exception& e) {
                failure = e.what();
                if (failure.empty()) failure = "failed";
            }
        }
        (void)!write(pipefd[1], failure.data(), failure.size());
        _exit(0);
    }
    close(pipefd[1]);
    std::string failure;
    char buf[512];
    for (ssize_t n; (n = read(pipefd[0], buf, sizeof buf)) > 0;) failure.append(buf, size_t(n));
    close(pipefd[0]);
    int status = 0;
    waitpid(child, &status, 0);
    return failure;
}

}  // namespace

TEST(SaveIdentity, ASaveByAnOrdinaryUserKeepsWhatTheFileIs)
{
    if (geteuid() != 0) GTEST_SKIP() << "root lays out files of other users and groups";
    const bool tools = haveAclTools();
    // In the system's temporary folder: the saving user must reach the files, and the test's
    // own home is closed to others.
    char pattern[] = "/tmp/qor-identity-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const std::string root = pattern;
    struct Remove {
        std::string folder;
        ~Remove() { (void)!std::system(("rm -rf '" + folder + "'").c_str()); }
    } remove{root};
    ASSERT_EQ(chmod(root.c_str(), 0755), 0);
    const std::string records = root + "/records";
    ASSERT_EQ(mkdir(records.c_str(), 0700), 0);
    ASSERT_EQ(chown(records.c_str(), Nobody, NoGroup), 0);

    // Beside the cases, another user's file that may not be written: the save fails and
    // changes nothing.
    std::vector<FileCase> cases = fileCases(tools);
    cases.push_back({"another owner, not writable", Daemon, DaemonGroup, 0644, 0777, nullptr, false, true, 0644});
    // The user's own read-only file that must be written in place: saved anyway, its mode kept.
    cases.push_back({"own read-only with a second name", Nobody, NoGroup, 0444, 0777,
                     [](const std::string& f) { ASSERT_EQ(link(f.c_str(), (f + ".other").c_str()), 0); }, false,
                     true, 0444});
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string folder = root + "/" + std::to_string(++n);
        ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);
        ASSERT_EQ(chmod(folder.c_str(), c.folderMode), 0);
        const std::string file = folder + "/page.html";
        writeFile(file, "<p>old\n");
        ASSERT_EQ(chown(file.c_str(), c.owner, c.group), 0);
        ASSERT_EQ(chmod(file.c_str(), c.mode), 0);
        if (c.prepare) {
            c.prepare(file);
        }
        struct stat before;
        ASSERT_EQ(stat(file.c_str(), &before), 0);
        const auto attributes = attributesOf(file);

        const std::string failure = saveAsNobody(file, records);
        // An own read-only file is written where the user may replace it (the editor asks first).
        if (c.writable || c.owner == Nobody) {
            EXPECT_EQ(failure, "");
            EXPECT_EQ(readFile(file), "new <p>old\n");
        } else {
            EXPECT_NE(failure.find("Permission denied"), std::string::npos) << failure;
            EXPECT_EQ(readFile(file), "<p>old\n");
        }
        expectIdentityKept(c, file, before, attributes);
        // Nothing else is left in the folder, nor in the records' folder.
        const std::vector<std::string> names = folderNames(folder);
        EXPECT_TRUE(names == std::vector<std::string>{"page.html"} ||
                    names == (std::vector<std::string>{"page.html", "page.html.other"}))
            << names.size();
        EXPECT_EQ(folderNames(records), std::vector<std::string>{});
    }
    if (!tools) GTEST_SKIP() << "the access control list was not laid out: install the acl package";
}

// Root may write any file: the files are another user's, and judged as that user.
TEST(SaveIdentity, AReadOnlyFileIsToldFromAWritableOne)
{
    const OtherUser user = OtherUser::nobody();
    const OtherUserFolder dir(user);
    ASSERT_FALSE(dir.path().empty());
    const std::string file = dir.path() + "/page.html";
    const auto judge = [&] {
        writeFile(file, "x");
        EXPECT_TRUE(qor::platform::mayWrite(file));
        EXPECT_TRUE(qor::platform::mayWrite(dir.path() + "/new.html"));
        ASSERT_EQ(chmod(file.c_str(), 0444), 0);
        EXPECT_FALSE(qor::platform::mayWrite(file));
    };
    EXPECT_TRUE(RunAsOtherUser(user, judge));
}
