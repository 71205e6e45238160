// The program `qor` where the person's folders are missing (ssh, su: no runtime folder, no
// usable data folder) and another user took the guessable names in the shared temporary folder
// first: a text kept at the end is kept in a folder of the person's own there, the next start
// offers it, and the program leaves nothing behind in the temporary folder, neither at a normal
// end nor when a signal ends it.
//
// The program runs on the offscreen platform; a preloaded test library types, answers the boxes
// and saves (drive_module.cpp).

#include <gtest/gtest.h>
#include <pwd.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "drive.h"

namespace {

using namespace qorprocess;

// The environment of a driven start with `name`=... replaced (or dropped when value is empty).
std::vector<std::string> replaced(std::vector<std::string> env, const std::string& name,
                                  const std::string& value)
{
    std::erase_if(env, [&](const std::string& e) { return startsWith(e, name + "="); });
    if (!value.empty()) env.push_back(name + "=" + value);
    return env;
}

// A start ended by TERM while its page holds typed text leaves no folder of its own in the
// temporary folder: the text goes to the data folder, the rest with the program.
TEST(FallbackFolders, AnEndBySignalLeavesNothingInTheTemporaryFolder)
{
    ::signal(SIGTERM, SIG_DFL);
    Person person;
    const std::string page = person.page("kept.html");
    const std::string log = person.root + "/first.log";
    Process first({page}, drivenEnvironment(person, page, log, "typed", "Cancel", "no"));
    ASSERT_TRUE(first.started());
    ASSERT_TRUE(waitForLog(log, "typed", first, SlowStepMs)) << "exit " << first.exitCode(0);
    ASSERT_EQ(kill(first.pid, SIGTERM), 0);
    EXPECT_EQ(first.exitCode(), 128 + SIGTERM);
    EXPECT_EQ(namesIn(person.root + "/data/qor/recovered").size(), 2u) << "the text and its record";
    EXPECT_EQ(namesIn(person.root + "/tmp"), std::vector<std::string>{});
}

// No runtime folder, a data folder that takes no file, and "nobody" made the person's
// guessable names in the shared temporary folder first, open to all. TERM with typed text: the
// text is kept in a folder of the person's own beside the taken names, the next start offers
// it, and once it is taken and the editor closed nothing of the person's is left there.
TEST(FallbackFolders, ATextKeptBesideTakenNamesComesBackAndNothingIsLeft)
{
    const struct passwd* nobody = getpwnam("nobody");
    if (geteuid() != 0 || !nobody)
        GTEST_SKIP() << "folders of another user need the superuser and \"nobody\"";
    ::signal(SIGTERM, SIG_DFL);
    Person person;
    const std::string page = person.page("kept.html");
    const std::string oldText = readFile(page);
    const std::string shared = person.root + "/tmp";
    ASSERT_EQ(chmod(shared.c_str(), 01777), 0);
    const std::string uid = std::to_string(geteuid());
    std::vector<std::string> taken;
    for (const char* stem : {"/qor-recovered-", "/qor-runtime-"}) {
        taken.push_back(stem + 1 + uid);
        const std::string folder = shared + stem + uid;
        ASSERT_EQ(mkdir(folder.c_str(), 0777), 0);
        ASSERT_EQ(chmod(folder.c_str(), 0777), 0);
        ASSERT_EQ(chown(folder.c_str(), nobody->pw_uid, nobody->pw_gid), 0);
    }
    std::sort(taken.begin(), taken.end());
    // A file where the data folder would be: no folder can be made there.
    ASSERT_EQ(rmdir((person.root + "/data").c_str()), 0);
    writeFile(person.root + "/data", "");
    const auto environment = [&](const std::string& log, const std::string& type, const std::string& answer,
                                 const std::string& save) {
        return replaced(drivenEnvironment(person, page, log, type, answer, save), "XDG_RUNTIME_DIR", "");
    };

    const std::string firstLog = person.root + "/first.log";
    Process first({page}, environment(firstLog, "typed", "Cancel", "no"));
    ASSERT_TRUE(first.started());
    ASSERT_TRUE(waitForLog(firstLog, "typed", first, SlowStepMs)) << "exit " << first.exitCode(0);
    ASSERT_EQ(kill(first.pid, SIGTERM), 0);
    EXPECT_EQ(first.exitCode(), 128 + SIGTERM);
    const std::string kept = shared + "/qor-recovered-" + uid + "-";
    std::string own;
    for (const std::string& name : namesIn(shared))
        if (startsWith(shared + "/" + name, kept)) own = shared + "/" + name;
    ASSERT_FALSE(own.empty()) << "kept in a folder of the person's own";
    struct stat st;
    ASSERT_EQ(lstat(own.c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, geteuid());
    EXPECT_EQ(st.st_mode & 07777, 0700u);
    EXPECT_EQ(namesIn(own).size(), 2u) << "the text and its record";
    EXPECT_EQ(namesIn(shared + "/qor-recovered-" + uid), std::vector<std::string>{}) << "nothing in theirs";

    // The next start offers it; Yes puts it back, a save writes it, and the editor is closed.
    const std::string secondLog = person.root + "/second.log", close = person.root + "/close";
    Process second({}, replaced(environment(secondLog, "", "Yes", "only"), "QOR_DRIVE_CLOSE", close));
    ASSERT_TRUE(waitForLog(secondLog, "saved", second, SlowStepMs)) << "exit " << second.exitCode(0);
    const std::vector<std::string> texts = logLines(secondLog, "text");
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_NE(texts[0].find(own + "/"), std::string::npos) << texts[0];
    EXPECT_EQ(readFile(page), "typed" + oldText);
    writeFile(close, "");
    EXPECT_EQ(second.exitCode(), 0);
    // Qt makes a runtime folder of its own there ("runtime-root"): the program's names are those
    // that begin with "qor".
    std::vector<std::string> left;
    for (const std::string& name : namesIn(shared))
        if (startsWith(name, "qor")) left.push_back(name);
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, taken) << "only the other user's folders are left";
}

}  // namespace
