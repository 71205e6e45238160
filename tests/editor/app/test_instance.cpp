// The hand-over between two starts of the editor over the per-user socket, the hidden message
// window that receives it, and the remote-command queue.

#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <QTest>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "editor/app/instance.h"
#include "foundation/stringarraystore.h"
#include "foundation/strstore.h"
#include "scoped_env.h"
#include "test_files.h"
#include "visual_app.h"

namespace {

// How long an answer or a delivery may take on a busy machine; the waits end with the event.
const int BusyMachineMs = 30000;

class Instance : public VisualTest {
protected:
    void TearDown() override
    {
        // A test that stopped half-way leaves no editor behind to answer the next one's starts:
        // the one beside first, so that it does not take the socket over.
        delete beside;
        delete window;
        beside = window = nullptr;
        unlink(InstanceSocketPath().c_str());
    }

    // This process as the running editor: the probe found nobody, the window listens.
    void becomeRunningEditor()
    {
        InstanceProbe probe = FindRunningInstance();
        ASSERT_FALSE(probe.running());
        ASSERT_GE(probe.listener, 0);
        window = new TQorEditorMessageWindow(nullptr);
        window->OnCommand = [this](const std::string& entry) { received.push_back(entry); };
        window->Listen(probe.listener, probe.listenerLock);
    }

    // A later start handing over from a thread of its own, while this thread runs the events.
    HandOverResult handOver(const std::vector<std::string>& entries, int timeoutMs = BusyMachineMs)
    {
        InstanceProbe probe = FindRunningInstance();
        EXPECT_TRUE(probe.running());
        std::atomic<bool> done{false};
        HandOverResult result = HandOverResult::NoAnswer;
        std::thread sender([&] {
            result = PostToRunningInstance(probe.connection, entries, timeoutMs);
            done = true;
        });
        const bool finished = QTest::qWaitFor([&] { return done.load(); }, BusyMachineMs + 1000);
        sender.join();
        EXPECT_TRUE(finished);
        return result;
    }

    // Another editor of the person running beside the listening one: it waits to take the
    // socket over.
    void startEditorBeside()
    {
        beside = new TQorEditorMessageWindow(nullptr);
        beside->OnCommand = [this](const std::string& entry) { receivedBeside.push_back(entry); };
        beside->Listen(-1);
    }

    // The listening editor ends and the one beside becomes the window of the test.
    void endListeningEditor()
    {
        delete window;
        window = beside;
        beside = nullptr;
    }

    TQorEditorMessageWindow* window = nullptr;
    TQorEditorMessageWindow* beside = nullptr;
    std::vector<std::string> received;
    std::vector<std::string> receivedBeside;
};

TEST(HandOverEntries, ArgumentsStayWholeAndBecomeAbsolute)
{
    struct Case {
        std::vector<std::string> arguments;
        std::vector<std::string> entries;
    };
    const Case cases[] = {
        {{}, {"-BringToFront"}},
        {{""}, {"-BringToFront"}},
        {{"a.html", "/abs/b.html"}, {"/work/a.html", "/abs/b.html"}},
        {{"with blank.html", "q\"uote.html", "new\nline.html", "\xff\xfe.html"},
         {"/work/with blank.html", "/work/q\"uote.html", "/work/new\nline.html", "/work/\xff\xfe.html"}},
        // Command words pass unchanged in any letter case; other switches are file names.
        {{"-1", "-bringtofront", "-X", "-z"}, {"-1", "-bringtofront", "-X", "/work/-z"}},
    };
    for (const Case& c : cases) EXPECT_EQ(HandOverEntries(c.arguments, "/work"), c.entries);
    EXPECT_EQ(HandOverEntries({"a.html"}, "/"), std::vector<std::string>{"/a.html"});
}

TEST_F(Instance, SecondStartHandsOverItsEntriesInOrder)
{
    becomeRunningEditor();
    EXPECT_EQ(FindWindow(MessageWindowClassName, MessageWindowTitle), window->Handle());
    struct stat st;
    ASSERT_EQ(lstat(InstanceSocketPath().c_str(), &st), 0);
    EXPECT_TRUE(S_ISSOCK(st.st_mode));
    EXPECT_EQ(st.st_mode & 077, 0u);

    std::vector<std::string> entries = {"/tmp/one file.html", "/tmp/two\"quoted\n.html", "-BringToFront"};
    EXPECT_EQ(handOver(entries), HandOverResult::Queued);
    ASSERT_TRUE(QTest::qWaitFor([&] { return received.size() == entries.size(); }, BusyMachineMs));
    EXPECT_EQ(received, entries);

    // 1,000 files in one hand-over.
    received.clear();
    std::vector<std::string> many;
    for (int i = 0; i < 1000; ++i) many.push_back("/tmp/page " + std::to_string(i) + ".html");
    EXPECT_EQ(handOver(many), HandOverResult::Queued);
    ASSERT_TRUE(QTest::qWaitFor([&] { return received.size() == many.size(); }, BusyMachineMs));
    EXPECT_EQ(received, many);
}

TEST_F(Instance, RefusalsLeaveTheEntriesWithTheLaterStart)
{
    becomeRunningEditor();
    bool accepting = false;
    window->AcceptsCommands = [&] { return accepting; };
    EXPECT_EQ(handOver({"/tmp/a.html"}), HandOverResult::Refused);

    // A peer of another user is refused before anything is read.
    accepting = true;
    window->PeerUser = getuid() + 1;
    EXPECT_EQ(handOver({"/tmp/a.html"}), HandOverResult::Refused);

    // Too much to be a command line.
    window->PeerUser = getuid();
    EXPECT_EQ(handOver({std::string(HandOverLimitBytes + 1, 'x')}), HandOverResult::Refused);
    // Answered, so read and decided: whatever it posted is delivered now, and nothing was.
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    EXPECT_TRUE(received.empty());

    // While the editor's close asks its questions, hand-overs are refused; one answered before
    // still reaches the queue.
    bool takes = true;
    window->AcceptsCommands = nullptr;
    window->TakesHandOvers = [&] { return takes; };
    EXPECT_EQ(handOver({"/tmp/before.html"}), HandOverResult::Queued);
    takes = false;
    EXPECT_EQ(handOver({"/tmp/during.html"}), HandOverResult::Refused);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !received.empty(); }, BusyMachineMs));
    ProcessMessages();
    EXPECT_EQ(received, std::vector<std::string>{"/tmp/before.html"});
    received.clear();
    window->TakesHandOvers = nullptr;

    // Accepted, but the shut-down began before the entry reached the window: dropped.
    int asked = 0;
    window->AcceptsCommands = [&] { return ++asked == 1; };
    EXPECT_EQ(handOver({"/tmp/late.html"}), HandOverResult::Queued);
    ProcessMessages();
    EXPECT_GE(asked, 2);
    EXPECT_TRUE(received.empty());
}

TEST_F(Instance, AnEditorThatDoesNotAnswerIsGivenUp)
{
    // Something listens on the socket and never answers (an editor that hangs).
    InstanceProbe first = FindRunningInstance();
    ASSERT_GE(first.listener, 0);
    InstanceProbe second = FindRunningInstance();
    ASSERT_TRUE(second.running());
    EXPECT_EQ(PostToRunningInstance(second.connection, {"/tmp/a.html"}, 200), HandOverResult::NoAnswer);
    CloseInstanceProbe(first);
    EXPECT_FALSE(fileExists(InstanceSocketPath()));
}

// A start that ends before its window listens removes its socket only while it is still its
// own: a later start may have removed it (a cleaner of the runtime folder took it first) and
// listens on one of the same name now.
TEST_F(Instance, AProbeRemovesOnlyItsOwnSocket)
{
    InstanceProbe first = FindRunningInstance();
    ASSERT_GE(first.listener, 0);
    ASSERT_EQ(unlink(InstanceSocketPath().c_str()), 0);
    close(first.listenerLock);
    first.listenerLock = -1;
    InstanceProbe later = FindRunningInstance();
    ASSERT_FALSE(later.running());
    ASSERT_GE(later.listener, 0);
    CloseInstanceProbe(first);
    EXPECT_TRUE(fileExists(InstanceSocketPath())) << "the later start's socket stays";
    CloseInstanceProbe(later);
    EXPECT_FALSE(fileExists(InstanceSocketPath()));
}

TEST_F(Instance, StaleSocketIsReplaced)
{
    // A socket file left by an editor that ended: nothing listens on it.
    InstanceProbe gone = FindRunningInstance();
    ASSERT_GE(gone.listener, 0);
    // Its lock went with it.
    close(gone.listener);
    close(gone.listenerLock);
    ASSERT_TRUE(fileExists(InstanceSocketPath()));

    becomeRunningEditor();
    EXPECT_EQ(handOver({"/tmp/a.html"}), HandOverResult::Queued);

    // The socket goes with the window, and the next start listens again.
    delete window;
    window = nullptr;
    EXPECT_FALSE(fileExists(InstanceSocketPath()));
    InstanceProbe next = FindRunningInstance();
    EXPECT_FALSE(next.running());
    EXPECT_GE(next.listener, 0);
    CloseInstanceProbe(next);
}

// Another editor of the person runs beside the listening one: when the listening one ends (its
// window goes, or its process, and the kernel drops its lock), the other takes the socket over,
// and a later start finds it.
TEST_F(Instance, AnotherRunningEditorTakesTheSocketOver)
{
    becomeRunningEditor();
    startEditorBeside();
    EXPECT_FALSE(beside->Listening());
    EXPECT_EQ(handOver({"/tmp/first.html"}), HandOverResult::Queued);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !received.empty(); }, BusyMachineMs));

    endListeningEditor();
    ASSERT_TRUE(QTest::qWaitFor([&] { return window->Listening(); }, BusyMachineMs));
    EXPECT_EQ(handOver({"/tmp/second.html"}), HandOverResult::Queued);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !receivedBeside.empty(); }, BusyMachineMs));
    EXPECT_EQ(receivedBeside, std::vector<std::string>{"/tmp/second.html"});
}

// A cleaner of the runtime folder removes the socket file, or the whole folder with all in it,
// while editors run, and does so again later: the listening one makes its socket again each
// time and a later start hands over to it, and the editor beside it still takes the socket
// over when it ends.
TEST_F(Instance, ARemovedSocketIsMadeAgain)
{
    const std::string socket = InstanceSocketPath();
    const std::string folder = socket.substr(0, socket.rfind('/'));
    for (const bool wholeFolder : {false, true}) {
        SCOPED_TRACE(wholeFolder ? "the folder removed" : "the socket file removed");
        becomeRunningEditor();
        startEditorBeside();
        for (int removal = 1; removal <= 2; ++removal) {
            SCOPED_TRACE("removal " + std::to_string(removal));
            received.clear();
            if (wholeFolder) {
                std::error_code error;
                ASSERT_GT(std::filesystem::remove_all(folder, error), 0u) << error.message();
            } else {
                ASSERT_EQ(unlink(socket.c_str()), 0);
            }
            ASSERT_TRUE(QTest::qWaitFor([&] { return fileExists(socket); }, BusyMachineMs));
            EXPECT_TRUE(window->Listening());
            EXPECT_EQ(handOver({"/tmp/again.html"}), HandOverResult::Queued);
            ASSERT_TRUE(QTest::qWaitFor([&] { return !received.empty(); }, BusyMachineMs));
            EXPECT_EQ(received, std::vector<std::string>{"/tmp/again.html"});
            EXPECT_FALSE(beside->Listening());
        }

        receivedBeside.clear();
        endListeningEditor();
        ASSERT_TRUE(QTest::qWaitFor([&] { return window->Listening(); }, BusyMachineMs));
        EXPECT_EQ(handOver({"/tmp/beside.html"}), HandOverResult::Queued);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !receivedBeside.empty(); }, BusyMachineMs));
        EXPECT_EQ(receivedBeside, std::vector<std::string>{"/tmp/beside.html"});
        delete window;
        window = nullptr;
        EXPECT_FALSE(fileExists(socket));
    }
}

TEST_F(Instance, ADeepRuntimeFolderStillCarriesTheHandOver)
{
    // A socket path longer than a socket address holds.
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    std::string deep = runtime && *runtime ? runtime : "/tmp";
    while (deep.size() < 120) {
        deep += "/deeper-folder";
        mkdir(deep.c_str(), 0700);
    }
    ScopedEnv runtimeEnv("XDG_RUNTIME_DIR", deep);
    ASSERT_GT(InstanceSocketPath().size(), sizeof(sockaddr_un{}.sun_path));

    becomeRunningEditor();
    EXPECT_TRUE(fileExists(InstanceSocketPath()));
    EXPECT_EQ(handOver({"/tmp/a.html"}), HandOverResult::Queued);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !received.empty(); }, BusyMachineMs));
    EXPECT_EQ(received, std::vector<std::string>{"/tmp/a.html"});
    delete window;
    window = nullptr;
    EXPECT_FALSE(fileExists(InstanceSocketPath())) << "the socket goes with the window";
}

TEST_F(Instance, AHandOverReadOnlyAfterTheLaterStartGaveUpIsDropped)
{
    becomeRunningEditor();
    // The editor runs no events (it is frozen) while the later start waits and gives up.
    InstanceProbe probe = FindRunningInstance();
    ASSERT_TRUE(probe.running());
    EXPECT_EQ(PostToRunningInstance(probe.connection, {"/tmp/both.html"}, 100), HandOverResult::NoAnswer);
    // Resumed, it reads the hand-over nobody waits for; a later one is still taken, and only
    // that one arrives.
    EXPECT_EQ(handOver({"/tmp/after.html"}), HandOverResult::Queued);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !received.empty(); }, BusyMachineMs));
    EXPECT_EQ(received, std::vector<std::string>{"/tmp/after.html"});
}

TEST_F(Instance, ProbeThatRunsAloneSendsNothing)
{
    becomeRunningEditor();
    InstanceProbe probe = FindRunningInstance();
    ASSERT_TRUE(probe.running());
    CloseInstanceProbe(probe);  // the person chose to run a second editor
    // The closed probe was read before the later hand-over: only that one arrives.
    EXPECT_EQ(handOver({"/tmp/after.html"}), HandOverResult::Queued);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !received.empty(); }, BusyMachineMs));
    EXPECT_EQ(received, std::vector<std::string>{"/tmp/after.html"});
}

// Another descriptor of this process (not `mine`) open on the file with that identity.
bool openElsewhere(const struct stat& file, int mine)
{
    bool found = false;
    if (DIR* d = opendir("/proc/self/fd")) {
        while (const dirent* e = readdir(d)) {
            const int fd = std::atoi(e->d_name);
            struct stat st;
            if (e->d_name[0] != '.' && fd != mine && fd != dirfd(d) && fstat(fd, &st) == 0 &&
                st.st_dev == file.st_dev && st.st_ino == file.st_ino)
                found = true;
        }
        closedir(d);
    }
    return found;
}

// A start waits for the start-up lock on the file it opened; meanwhile the unused runtime folder
// is cleared at another start's end (the lock file removed while held) and a later start locks
// the file made anew. The lock of the removed file excludes nobody: the waiting start takes the
// new file's lock, and goes on only once the later start lets go.
TEST_F(Instance, AStartUpLockOfARemovedFileIsTakenAgain)
{
    const std::string path = InstanceLockPath();
    const int removed = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    ASSERT_EQ(flock(removed, LOCK_EX), 0);
    struct stat removedFile, laterFile;
    ASSERT_EQ(fstat(removed, &removedFile), 0);

    std::atomic<bool> done{false};
    InstanceProbe probe;
    std::thread start([&] {
        probe = FindRunningInstance();
        done = true;
    });
    const auto waitUntil = [](const std::function<bool()>& condition) {
        for (int waited = 0; !condition(); waited += 5) {
            if (waited > BusyMachineMs) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return true;
    };
    ASSERT_TRUE(waitUntil([&] { return openElsewhere(removedFile, removed); }))
        << "the start opened the file";
    ASSERT_EQ(unlink(path.c_str()), 0);
    const int later = open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    ASSERT_EQ(flock(later, LOCK_EX), 0);
    ASSERT_EQ(fstat(later, &laterFile), 0);
    close(removed);

    // Either the start went on under a lock that excluded nobody, or it waits on the new file.
    const bool waits = waitUntil([&] { return done || openElsewhere(laterFile, later); });
    EXPECT_TRUE(waits && !done) << "the start went on while the later start held the lock";
    close(later);
    start.join();
    EXPECT_FALSE(probe.running());
    EXPECT_GE(probe.listener, 0) << "alone, it listens";
    CloseInstanceProbe(probe);
}

// ---- the queue -------------------------------------------------------------------------------

void queueText(StringArrayStore& queue, const char* text) { queue.addPointer(new StrStore(text), nullptr); }

TEST(CommandQueue, WordsRunTheirCommandsInOrder)
{
    StringArrayStore queue;
    queue.maximum = -1;
    std::vector<std::string> log;
    RemoteCommandActions actions;
    actions.BringToFront = [&] { log.push_back("front"); };
    actions.ValidatorOptions = [&] { log.push_back("validator options"); };
    actions.ConfigurationEditor = [&] { log.push_back("configuration editor"); };
    actions.EditorOptions = [&] {
        log.push_back("editor options");
        // A box of the command lets a hand-over in: it runs in the same pass.
        queueText(queue, "/late.html");
    };
    actions.AddAssociations = [&] { log.push_back("add associations"); };
    actions.RemoveAssociations = [&] { log.push_back("remove associations"); };
    actions.OpenFile = [&](const std::string& f) { log.push_back("open " + f); };
    actions.ForegroundWindow = [] { return intptr_t(42); };
    actions.RestoreForeground = [&](intptr_t w) { log.push_back("foreground " + std::to_string(w)); };

    for (const char* entry :
         {"-LinkCheckMessage", "-1", "-2", "-4", "-6", "-BRINGTOFRONT", "-X", "", "/a b.html", "-1 -4"})
        queueText(queue, entry);
    EXPECT_EQ(ProcessCommandQueue(queue, actions), 0);
    EXPECT_EQ(queue.getCount(), 0);
    const std::vector<std::string> expected = {
        "front", "validator options", "foreground 42", "front", "configuration editor", "foreground 42",
        "front", "editor options", "foreground 42", "add associations", "front", "remove associations",
        "front", "open /a b.html",
        // An entry is one word: "-1 -4" is a file name, not two commands.
        "front", "open -1 -4", "front", "open /late.html"};
    EXPECT_EQ(log, expected);

    // The files a close finds still queued, which the next start opens: the same entries as
    // files, without the command words.
    for (const char* entry : {"-LinkCheckMessage", "/a b.html", "-BRINGTOFRONT", "", "-1 -4", "-x", "-z"})
        queueText(queue, entry);
    EXPECT_EQ(QueuedFiles(queue), (std::vector<std::string>{"/a b.html", "-1 -4", "-z"}));

    // With no actions wired every word just leaves the queue.
    queueText(queue, "-1");
    queueText(queue, "/x.html");
    EXPECT_EQ(ProcessCommandQueue(queue, RemoteCommandActions()), 0);
    EXPECT_EQ(queue.getCount(), 0);
}

}  // namespace
