// The program `qor` told to end by the signals a desktop session sends (its terminal closed,
// the session ended, the system shut down, Ctrl+C) while a document holds typed text: the text
// is kept, and the next start names the document and gives the text back.
//
// The program runs on the offscreen platform; a preloaded test library types, answers the boxes
// and saves (drive_module.cpp).

#include <dirent.h>
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "drive.h"
#include "own_xserver.h"
#include "platform/controltext.h"

namespace {

using namespace qorprocess;

TEST(EndingSignals, TypedTextIsKeptAndTheNextStartGivesItBack)
{
    for (const int signal : {SIGTERM, SIGHUP, SIGINT}) {
        SCOPED_TRACE(strsignal(signal));
        // The program gets the signal's default action from this process, as from a shell.
        ::signal(signal, SIG_DFL);
        Person person;
        const std::string page = person.page("kept.html");
        const std::string oldText = readFile(page);

        const std::string firstLog = person.root + "/first.log";
        Process first({page}, drivenEnvironment(person, page, firstLog, "typed", "Cancel", "no"));
        ASSERT_TRUE(first.started());
        ASSERT_TRUE(waitForLog(firstLog, "typed", first, SlowStepMs)) << "exit " << first.exitCode(0);
        ASSERT_EQ(kill(first.pid, signal), 0);
        // Ended by the signal, as a shell expects, once the text is kept.
        EXPECT_EQ(first.exitCode(), 128 + signal);
        EXPECT_TRUE(logLines(firstLog, "box").empty()) << "nobody is there to answer a box";
        EXPECT_EQ(readFile(page), oldText) << "the page is not saved unasked";
        const std::string kept = person.root + "/data/qor/recovered";
        ASSERT_EQ(namesIn(kept).size(), 2u) << "the text and its record";

        // The next start: the box names the page and where its text is; Yes puts the text in the
        // page's tab, and a save then writes it.
        const std::string secondLog = person.root + "/second.log";
        Process second({}, drivenEnvironment(person, page, secondLog, "", "Yes", "only"));
        ASSERT_TRUE(waitForLog(secondLog, "saved", second, SlowStepMs)) << "exit " << second.exitCode(0);
        kill(second.pid, SIGKILL);
        second.exitCode();
        const std::vector<std::string> boxes = logLines(secondLog, "box"),
                                       texts = logLines(secondLog, "text");
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0], "ZEVE Rezevazev: Unsaved Text Kept");
        ASSERT_EQ(texts.size(), 1u);
        EXPECT_NE(texts[0].find("\"" + page + "\""), std::string::npos) << texts[0];
        EXPECT_NE(texts[0].find(person.root + "/data/qor/recovered/"), std::string::npos) << texts[0];
        EXPECT_EQ(readFile(page), "typed" + oldText);
        // Given back: neither the text nor its record is left.
        EXPECT_EQ(namesIn(kept), std::vector<std::string>{});
    }
}

// A signal stands for the close of a logout or a shutdown: what the close keeps is kept. The
// pages open at the signal are the next start's, in their order, and on the Reopen list; the
// window's place is stored (the person's store held none). The next start reopens them and,
// told to end again, keeps the same.
TEST(EndingSignals, TheSessionIsKeptAsAtAClose)
{
    const char* const placeNames[] = {"MainFormLeft", "MainFormTop", "MainFormWidth", "MainFormHeight"};
    for (const int signal : {SIGTERM, SIGHUP, SIGINT}) {
        SCOPED_TRACE(strsignal(signal));
        ::signal(signal, SIG_DFL);
        Person person;
        const std::vector<std::string> pages = {person.page("one.html"), person.page("two.html"),
                                                person.page("three.html")};
        for (const char* name : placeNames) ASSERT_EQ(person.integer(InterfaceKey, name), -999) << name;
        const std::string firstLog = person.root + "/first.log";
        Process first(pages, drivenEnvironment(person, pages[2], firstLog, "typed", "Cancel", "no"));
        ASSERT_TRUE(waitForLog(firstLog, "typed", first, SlowStepMs)) << "exit " << first.exitCode(0);
        ASSERT_EQ(kill(first.pid, signal), 0);
        EXPECT_EQ(first.exitCode(), 128 + signal);
        EXPECT_EQ(person.lastOpenFiles(), pages);
        std::vector<std::string> recent = storedList(person, ReopenKey, 15);
        std::sort(recent.begin(), recent.end());
        std::vector<std::string> opened = pages;
        std::sort(opened.begin(), opened.end());
        EXPECT_EQ(recent, opened);
        int place[4];
        for (int i = 0; i < 4; ++i) {
            place[i] = person.integer(InterfaceKey, placeNames[i]);
            EXPECT_NE(place[i], -999) << placeNames[i] << " stored";
        }
        EXPECT_GT(place[2], 0);
        EXPECT_GT(place[3], 0);

        // Reopened in their order, the typed text put back: told to end again, the same list.
        const std::string secondLog = person.root + "/second.log";
        Process second({}, drivenEnvironment(person, person.root + "/pages/", secondLog, "", "Yes"));
        ASSERT_TRUE(waitForLog(secondLog, "shown", second, SlowStepMs)) << "exit " << second.exitCode(0);
        EXPECT_EQ(logLines(secondLog, "box"), std::vector<std::string>{KeptCaption});
        ASSERT_EQ(kill(second.pid, signal), 0);
        EXPECT_EQ(second.exitCode(), 128 + signal);
        EXPECT_EQ(person.lastOpenFiles(), pages);
        EXPECT_EQ(namesIn(person.root + "/data/qor/recovered").size(), 2u) << "the typed text, kept once";
    }
}

// A page whose name holds terminal controls (a title set, the screen cleared), a line feed and
// a right-to-left override: the message on standard error names it escaped, on its own line.
TEST(EndingSignals, TheMessageNamesPagesEscaped)
{
    ::signal(SIGTERM, SIG_DFL);
    Person person;
    const std::string page = person.page("k\x1b]0;owned\x07\x1b[2J\nforged\xe2\x80\xae.html");
    const std::string log = person.root + "/first.log", errors = person.root + "/errors.txt";
    // The driver finds the window by its caption, which shows the name escaped (up to the line
    // feed, which a caption shows as a blank).
    const std::string caption = qor::platform::escapeControls(page.substr(0, page.find('\n')));
    Process first({page}, drivenEnvironment(person, caption, log, "typed", "Cancel", "no"), {},
                  Process::AllRights, errors);
    ASSERT_TRUE(first.started());
    ASSERT_TRUE(waitForLog(log, "typed", first, SlowStepMs)) << "exit " << first.exitCode(0) << "\n"
                                                             << readFile(log);
    ASSERT_EQ(kill(first.pid, SIGTERM), 0);
    EXPECT_EQ(first.exitCode(), 128 + SIGTERM);
    const std::string said = readFile(errors);
    EXPECT_EQ(said.find('\x1b'), std::string::npos) << said;
    EXPECT_EQ(said.find("\xe2\x80\xae"), std::string::npos) << said;
    EXPECT_EQ(said.find("\nforged"), std::string::npos) << said;
    EXPECT_NE(said.find("\n  " + qor::platform::displayName(page) + ": "), std::string::npos) << said;
}

// The X server ending under the editor (a logout that ends it before any signal reaches the
// program, a crash, a forwarded display cut off): the typed text is kept and the session
// stored as at a hang-up, the run's temporary folder goes, and the next start reopens the
// pages and gives the text back.
TEST(EndingSignals, TheDisplayGoneKeepsTheTextAndTheSession)
{
    ::signal(SIGHUP, SIG_DFL);
    Person person;
    const std::vector<std::string> pages = {person.page("one.html"), person.page("two.html")};
    const std::string oldText = readFile(pages[1]);
    auto server = std::make_unique<OwnXServer>(1024, 768, person.environment());
    ASSERT_TRUE(server->Running()) << server->Failure();
    const std::string firstLog = person.root + "/first.log", errors = person.root + "/errors.txt";
    std::vector<std::string> env = drivenEnvironment(person, pages[1], firstLog, "typed", "Cancel", "no");
    std::erase_if(env, [](const std::string& e) {
        return startsWith(e, "QT_QPA_PLATFORM=") || startsWith(e, "DISPLAY=");
    });
    env.push_back("QT_QPA_PLATFORM=xcb");
    env.push_back("DISPLAY=" + server->Display());
    Process first(pages, env, {}, Process::AllRights, errors);
    ASSERT_TRUE(first.started());
    ASSERT_TRUE(waitForLog(firstLog, "typed", first, SlowStepMs)) << "exit " << first.exitCode(0) << "\n"
                                                                  << readFile(errors);
    server.reset();
    EXPECT_EQ(first.exitCode(), 128 + SIGHUP) << readFile(errors);
    EXPECT_NE(readFile(errors).find("qor: the connection to the display broke; unsaved texts kept:"),
              std::string::npos)
        << readFile(errors);
    EXPECT_EQ(readFile(pages[1]), oldText) << "the page is not saved unasked";
    EXPECT_EQ(namesIn(person.root + "/data/qor/recovered").size(), 2u) << "the text and its record";
    EXPECT_EQ(person.lastOpenFiles(), pages);
    EXPECT_EQ(namesIn(person.root + "/tmp"), std::vector<std::string>{}) << "the run's temporary folder";

    const std::string secondLog = person.root + "/second.log";
    Process second({}, drivenEnvironment(person, pages[1], secondLog, "", "Yes", "only"));
    ASSERT_TRUE(waitForLog(secondLog, "saved", second, SlowStepMs)) << "exit " << second.exitCode(0);
    kill(second.pid, SIGKILL);
    second.exitCode();
    EXPECT_EQ(logLines(secondLog, "box"), std::vector<std::string>{KeptCaption});
    EXPECT_EQ(readFile(pages[1]), "typed" + oldText);
}

}  // namespace
