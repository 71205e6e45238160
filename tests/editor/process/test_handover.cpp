// A later start hands its file to the running editor only where that editor opens it: not while
// the editor's close asks its questions (the later start opens the file itself, however the
// close ends), and still after a cleaner of the runtime folder removed the socket (the editor
// makes it again).
//
// The programs run on the offscreen platform; a preloaded test library types, answers the boxes
// and closes the window (drive_module.cpp).

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "drive.h"

namespace {

using namespace qorprocess;

const char SaveChangesCaption[] = "ZEVE Rezevazev: Save Changes?";

template <class Ready>
bool waitUntil(Ready ready, int ms)
{
    const auto deadline = Clock::now() + std::chrono::milliseconds(ms);
    while (!ready()) {
        if (Clock::now() > deadline) return false;
        usleep(20000);
    }
    return true;
}

struct Driven {
    std::string log;
    std::unique_ptr<Process> process;

    bool waitFor(const std::string& kind) { return waitForLog(log, kind, *process, SlowStepMs); }
    std::vector<std::string> lines(const std::string& kind) const { return logLines(log, kind); }
};

// A start with `arguments` whose keys wait for the window showing `document`.
Driven start(const Person& person, const std::string& name, const std::vector<std::string>& arguments,
             const std::string& document, const std::string& type = "", const std::string& answer = "No",
             const std::vector<std::string>& more = {})
{
    Driven d;
    d.log = person.root + "/" + name + ".log";
    std::vector<std::string> env =
        drivenEnvironment(person, document, d.log, type, answer, type.empty() ? "" : "no");
    env.insert(env.end(), more.begin(), more.end());
    d.process = std::make_unique<Process>(arguments, env);
    return d;
}

// The listening editor A has a changed document and its close asks "Save Changes?"; meanwhile B
// starts with a file. B is refused and opens the file itself, and once A has ended, however it
// ended, a later start hands over to B. Before, B's file went into A's queue and was lost when
// the close went on.
TEST(HandOver, NoFileIsTakenWhileTheCloseAsksItsQuestions)
{
    struct Row {
        const char* what;
        const char* answer;
        int signal;  // 0: the box is answered
        int exit;    // A's exit code; -1: A goes on running
    };
    const Row rows[] = {
        {"answered No", "No", 0, 0},
        {"ended by TERM", "No", SIGTERM, 128 + SIGTERM},
        {"cancelled", "Cancel", 0, -1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        Person person;
        const std::string a = person.page("a.html"), b = person.page("b.html"), c = person.page("c.html");
        const std::string closeA = person.root + "/close-a", answerA = person.root + "/answer-a";
        Driven wa = start(person, "a", {a}, a, "changed", row.answer,
                          {"QOR_DRIVE_CLOSE=" + closeA, "QOR_DRIVE_ANSWER_WHEN=" + answerA});
        ASSERT_TRUE(wa.waitFor("typed")) << "exit " << wa.process->exitCode(0);
        writeFile(closeA, "");
        ASSERT_TRUE(wa.waitFor("box"));
        ASSERT_EQ(wa.lines("box"), std::vector<std::string>{SaveChangesCaption});

        Driven wb = start(person, "b", {b}, b);
        ASSERT_TRUE(wb.waitFor("shown")) << "B handed over and ended with " << wb.process->exitCode(0);

        if (row.signal) {
            kill(wa.process->pid, row.signal);
        } else {
            writeFile(answerA, "");
        }
        if (row.exit >= 0) {
            EXPECT_EQ(wa.process->exitCode(), row.exit);
            // B took the socket over: C's file goes to it.
            Process wc({c}, person.environment());
            EXPECT_EQ(wc.exitCode(), 7);
        } else {
            // The cancelled close leaves A running and listening again.
            Process wc({c}, person.environment());
            EXPECT_EQ(wc.exitCode(), 7);
            EXPECT_EQ(wa.process->exitCode(0), -1);
        }
    }
}

// A cleaner of the runtime folder removes the socket file, or the whole folder, while the editor
// runs: the editor makes its socket again, and a later start hands its file over at once instead
// of opening a window of its own after waiting.
TEST(HandOver, AStartStillFindsTheEditorWhoseSocketWasRemoved)
{
    for (const bool wholeFolder : {false, true}) {
        SCOPED_TRACE(wholeFolder ? "the folder removed" : "the socket file removed");
        Person person;
        const std::string a = person.page("a.html"), c = person.page("c.html");
        // A's keys wait for C's page: "shown" once A shows it.
        Driven wa = start(person, "a", {a}, c);
        ASSERT_TRUE(waitUntil([&] { return fileExists(person.socketPath()); }, SlowStepMs));
        const std::string folder = person.root + "/runtime/qor";
        if (wholeFolder) {
            // As a cleaner does it, while the editor may be writing there.
            ASSERT_TRUE(
                waitUntil([&] { return std::system(("rm -rf '" + folder + "'").c_str()) == 0; }, StepMs));
        } else {
            ASSERT_EQ(unlink(person.socketPath().c_str()), 0);
        }
        ASSERT_TRUE(waitUntil([&] { return fileExists(person.socketPath()); }, StepMs))
            << "exit " << wa.process->exitCode(0);

        Process wc({c}, person.environment());
        EXPECT_EQ(wc.exitCode(), 7) << "handed over";
        EXPECT_TRUE(wa.waitFor("shown")) << "A opened C's file";
    }
}

}  // namespace
