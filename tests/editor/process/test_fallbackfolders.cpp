// The program `qor` where the person's folders are missing (ssh, su: no runtime folder, no
// usable data folder) and another user took the guessable names in the shared temporary folder
// first: a text kept at the end is kept in a folder of the person's own there, the next start
// offers it, and the program leaves nothing behind in the temporary folder (the window library's
// runtime folder included), neither at a normal end nor when a signal ends it.
//
// The program runs on the offscreen platform; a preloaded test library types, answers the boxes
// and saves (drive_module.cpp).

#include <fcntl.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <memory>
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

// The name of the runtime folder the window library makes in the temporary folder when the
// person has none.
std::string windowLibraryFolderName()
{
    const struct passwd* me = getpwuid(geteuid());
    return std::string("runtime-") + (me ? me->pw_name : "");
}

// The names of the program's own in the temporary folder, the window library's runtime folder
// among them, sorted.
std::vector<std::string> programNamesIn(const std::string& folder)
{
    std::vector<std::string> names;
    for (const std::string& name : namesIn(folder))
        if (startsWith(name, "qor") || name == windowLibraryFolderName()) names.push_back(name);
    std::sort(names.begin(), names.end());
    return names;
}

// Without a runtime folder the window library makes one of its own in the temporary folder: the
// run that made it takes it away at its end, a normal one or by TERM, and one that found it
// there leaves it. The program's own runtime folder there goes too, wherever its settings are
// kept, unless another start of the person's holds a lock in it. The program runs on the
// platform of the test run (offscreen, or xcb).
TEST(FallbackFolders, TheWindowLibrarysRuntimeFolderGoesWithTheRunThatMadeIt)
{
    struct Row {
        const char* what;
        bool term;
        bool there;     // the folder is there before the start
        bool ownStore;  // no QOR_REGISTRY: the settings in the person's configuration folder
        bool held;      // another start of the person's holds a lock in the program's runtime folder
    };
    const Row rows[] = {
        {"a normal end", false, false, false, false},
        {"TERM", true, false, false, false},
        {"a normal end, the folder there before", false, true, false, false},
        {"TERM, the folder there before", true, true, false, false},
        {"a normal end, the settings in the configuration folder", false, false, true, false},
        {"TERM, the settings in the configuration folder", true, false, true, false},
        {"a normal end, another start's lock", false, false, true, true},
        {"TERM, another start's lock", true, false, true, true},
    };
    const std::string runtimeName = "qor-runtime-" + std::to_string(geteuid());
    const char* platform = std::getenv("QT_QPA_PLATFORM");
    ::signal(SIGTERM, SIG_DFL);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        Person person;
        const std::string shared = person.root + "/tmp";
        const std::string folder = shared + "/" + windowLibraryFolderName();
        if (row.there) {
            ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
        }
        const std::string page = person.page("page.html");
        const std::string log = person.root + "/run.log", close = person.root + "/close";
        std::vector<std::string> env =
            replaced(replaced(drivenEnvironment(person, page, log, "", "No"), "XDG_RUNTIME_DIR", ""),
                     "QOR_DRIVE_CLOSE", close);
        if (platform) env = replaced(env, "QT_QPA_PLATFORM", platform);
        if (row.ownStore) {
            ASSERT_EQ(mkdir((person.root + "/config/qor").c_str(), 0700), 0);
            ASSERT_EQ(rename(person.registry.c_str(), (person.root + "/config/qor/registry.db").c_str()), 0);
            env = replaced(env, "QOR_REGISTRY", "");
        }
        const std::string otherLock = shared + "/" + runtimeName + "/QorOtherStart.lock";
        int held = -1;
        if (row.held) {
            ASSERT_EQ(mkdir((shared + "/" + runtimeName).c_str(), 0700), 0);
            held = ::open(otherLock.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
            ASSERT_GE(held, 0);
            ASSERT_EQ(flock(held, LOCK_EX), 0);
        }
        Process run({page}, env);
        ASSERT_TRUE(waitForLog(log, "shown", run, SlowStepMs)) << "exit " << run.exitCode(0);
        struct stat st;
        EXPECT_EQ(lstat(folder.c_str(), &st), 0) << "the window library has one";
        if (row.term) {
            ASSERT_EQ(kill(run.pid, SIGTERM), 0);
            EXPECT_EQ(run.exitCode(), 128 + SIGTERM);
        } else {
            writeFile(close, "");
            EXPECT_EQ(run.exitCode(), 0);
        }
        std::vector<std::string> left;
        if (row.held) left.push_back(runtimeName);
        if (row.there) left.push_back(windowLibraryFolderName());
        std::vector<std::string> names = namesIn(shared);
        std::sort(names.begin(), names.end());
        EXPECT_EQ(names, left);
        if (row.held) {
            EXPECT_EQ(lstat(otherLock.c_str(), &st), 0) << "the other start's lock stays";
        }
        if (held >= 0) ::close(held);
    }
}

// Without a runtime folder the editors of a person share one of the person's own in the
// temporary folder: TERM takes it away with the last editor that ends, and leaves it to an
// editor still running. The name may be taken by another user first: the person's folder is
// then the one beside it.
TEST(FallbackFolders, TermLeavesTheRuntimeFolderOnlyToAnEditorStillRunning)
{
    struct Row {
        const char* what;
        int editors;
        bool listenerFirst;  // the editor that listens on the socket ends first
        bool nameTaken;
    };
    const Row rows[] = {
        {"one editor", 1, true, false},
        {"one editor, the name taken", 1, true, true},
        {"two editors, the one beside the listener first", 2, false, false},
        {"two editors, the listener first, the name taken", 2, true, true},
    };
    const struct passwd* nobody = getpwnam("nobody");
    ::signal(SIGTERM, SIG_DFL);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        if (row.nameTaken && (geteuid() != 0 || !nobody)) continue;
        Person2 person;
        const std::string shared = person.root + "/tmp";
        const std::string uid = std::to_string(geteuid());
        std::vector<std::string> taken;
        if (row.nameTaken) {
            ASSERT_EQ(chmod(shared.c_str(), 01777), 0);
            taken.push_back("qor-runtime-" + uid);
            const std::string folder = shared + "/" + taken[0];
            ASSERT_EQ(mkdir(folder.c_str(), 0777), 0);
            ASSERT_EQ(chmod(folder.c_str(), 0777), 0);
            ASSERT_EQ(chown(folder.c_str(), nobody->pw_uid, nobody->pw_gid), 0);
        }
        std::vector<DrivenWindow> editors;
        for (int i = 0; i < row.editors; ++i) {
            const std::string page = person.page("page" + std::to_string(i) + ".html");
            DrivenWindow w;
            w.log = person.root + "/editor" + std::to_string(i) + ".log";
            // "Yes" runs the second start beside the first.
            w.process = std::make_unique<Process>(
                std::vector<std::string>{page},
                replaced(drivenEnvironment(person, page, w.log, "", "Yes"), "XDG_RUNTIME_DIR", ""));
            ASSERT_TRUE(w.waitFor("shown")) << "exit " << w.process->exitCode(0);
            editors.push_back(std::move(w));
        }
        // The person's runtime folder where an editor listens; empty when there is none.
        const auto listeningFolder = [&] {
            for (const std::string& name : programNamesIn(shared)) {
                const std::string socket = shared + "/" + name + "/editor.sock";
                struct stat st;
                if (startsWith(name, "qor-runtime-" + uid) && lstat(socket.c_str(), &st) == 0 &&
                    S_ISSOCK(st.st_mode) && st.st_uid == geteuid())
                    return shared + "/" + name;
            }
            return std::string();
        };
        ASSERT_NE(listeningFolder(), "");

        if (row.editors == 2) {
            DrivenWindow& first = row.listenerFirst ? editors[0] : editors[1];
            DrivenWindow& last = row.listenerFirst ? editors[1] : editors[0];
            EXPECT_EQ(first.end(SIGTERM), 128 + SIGTERM);
            // The editor still running listens in a folder of the person's (it takes the socket
            // over from the one that listened).
            const auto deadline = Clock::now() + std::chrono::milliseconds(StepMs);
            while (listeningFolder().empty() && Clock::now() < deadline) usleep(20000);
            EXPECT_NE(listeningFolder(), "") << "the folder of the editor still running is kept";
            ASSERT_EQ(last.process->exitCode(0), -1) << "still running";
            DrivenWindow kept = std::move(last);
            editors.clear();
            editors.push_back(std::move(kept));
        }
        EXPECT_EQ(editors.back().end(SIGTERM), 128 + SIGTERM);
        EXPECT_EQ(programNamesIn(shared), taken) << "nothing of the person's is left";
    }
}

// TERM while a question of the start-up is up, before the main window exists: the start ends by
// it and takes what it made in the temporary folder with it (its socket, its locks, the run's
// folder), and leaves the runtime folder to an editor of the person still running there. The
// boxes are left up; the program runs on the platform of the test run (offscreen, or xcb).
TEST(FallbackFolders, TermWhileAStartAsksLeavesNothingOfThatStart)
{
    struct Row {
        const char* what;
        const char* caption;
        bool editorRunning;  // another editor of the person runs (the question is whether to run beside it)
    };
    const Row rows[] = {
        {"the first start's welcome", "ZEVE Rezevazev: View Getting Started Page?", false},
        {"a second start's question", AnotherInstanceCaption, true},
    };
    const char* platform = std::getenv("QT_QPA_PLATFORM");
    ::signal(SIGTERM, SIG_DFL);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        Person2 person;
        const std::string shared = person.root + "/tmp";
        const auto environment = [&](const std::string& page, const std::string& log,
                                     const std::string& answer) {
            std::vector<std::string> env =
                replaced(drivenEnvironment(person, page, log, "", answer), "XDG_RUNTIME_DIR", "");
            return platform ? replaced(env, "QT_QPA_PLATFORM", platform) : env;
        };
        DrivenWindow running;
        if (row.editorRunning) {
            const std::string page = person.page("running.html");
            running.log = person.root + "/running.log";
            running.process = std::make_unique<Process>(std::vector<std::string>{page},
                                                        environment(page, running.log, "Yes"));
            ASSERT_TRUE(running.waitFor("shown")) << "exit " << running.process->exitCode(0);
        } else {
            // Settings never written: the start welcomes the person.
            ASSERT_EQ(unlink(person.registry.c_str()), 0);
        }
        const std::vector<std::string> before = programNamesIn(shared);

        const std::string page = person.page("asking.html");
        DrivenWindow asking;
        asking.log = person.root + "/asking.log";
        asking.process =
            std::make_unique<Process>(std::vector<std::string>{page}, environment(page, asking.log, "Leave"));
        ASSERT_TRUE(asking.waitFor("box")) << "exit " << asking.process->exitCode(0);
        ASSERT_EQ(asking.lines("box"), std::vector<std::string>{row.caption});
        EXPECT_NE(programNamesIn(shared), before) << "the asking start made its folders";
        EXPECT_EQ(asking.end(SIGTERM), 128 + SIGTERM);
        EXPECT_EQ(programNamesIn(shared), before) << "nothing of the asking start is left";

        if (row.editorRunning) {
            // The running editor still listens in its folder, and goes with it.
            ASSERT_EQ(running.process->exitCode(0), -1) << "still running";
            std::string socket;
            for (const std::string& name : before)
                if (startsWith(name, "qor-runtime-")) socket = shared + "/" + name + "/editor.sock";
            struct stat st;
            EXPECT_TRUE(lstat(socket.c_str(), &st) == 0 && S_ISSOCK(st.st_mode)) << socket;
            EXPECT_EQ(running.end(SIGTERM), 128 + SIGTERM);
        }
        EXPECT_EQ(programNamesIn(shared), std::vector<std::string>{}) << "nothing of the person's is left";
    }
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
    ASSERT_EQ(texts.size(), 1u) << ::testing::PrintToString(texts);
    EXPECT_NE(texts[0].find(own + "/"), std::string::npos) << texts[0];
    EXPECT_EQ(readFile(page), "typed" + oldText);
    writeFile(close, "");
    EXPECT_EQ(second.exitCode(), 0);
    std::vector<std::string> left = namesIn(shared);
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, taken) << "only the other user's folders are left";
}

}  // namespace
