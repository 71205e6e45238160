// Tests of the UI service and its backends without windows.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <condition_variable>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/folders.h"
#include "platform/uiservice.h"
#include "platform/writetarget.h"
#include "tests/foreign_links.h"

using namespace qor::platform;

namespace {

// The answer follows from the flags alone: the button set gives the candidates and the
// MB_DEFBUTTON flag picks one by position, the first when there is none. MB_ABORTRETRYIGNORE with
// MB_DEFBUTTON2 thus gives IDRETRY. Icon and foreground flags must not change the result.
TEST(UiService, DefaultAnswers)
{
    struct Case {
        unsigned flags;
        int answer;
    } cases[] = {
        {MB_OK, IDOK},
        {MB_OK | MB_ICONERROR | MB_SETFOREGROUND, IDOK},
        {MB_OKCANCEL | MB_DEFBUTTON2, IDCANCEL},
        {MB_YESNO, IDYES},
        {MB_YESNO | MB_DEFBUTTON2 | MB_ICONQUESTION, IDNO},
        {MB_YESNOCANCEL | MB_DEFBUTTON3, IDCANCEL},
        {MB_ABORTRETRYIGNORE | MB_DEFBUTTON2, IDRETRY},
        {MB_RETRYCANCEL, IDRETRY},
        {MB_YESNO | MB_DEFBUTTON4, IDYES},  // no fourth button: the first answers
    };
    // A failure prints the flags in hexadecimal, where the separate groups of bits are easier to
    // tell apart.
    for (const Case& c : cases) EXPECT_EQ(defaultAnswer(c.flags), c.answer) << std::hex << c.flags;
}

// A target passes as a web, mail or file address, whatever the case of its scheme, or as a path
// that exists. A line break refuses even an address that would otherwise pass.
TEST(UiService, OpenableTargets)
{
    // A folder that is there stands for the existing paths; "/no/such/file" is its counterpart.
    const std::string existing = tempDir();
    struct Case {
        std::string target;
        bool ok;
    } cases[] = {
        {"http://example.org/a?b=c", true},
        {"HTTPS://example.org", true},
        {"mailto:someone@example.org", true},
        {"file:///tmp/x.html", true},
        {existing, true},
        {"ftp://example.org", false},
        {"javascript:alert(1)", false},
        {"--help", false},
        {"/no/such/file", false},
        {"http://example.org/\nsecond", false},
        {"", false},
    };
    for (const Case& c : cases) EXPECT_EQ(isOpenableTarget(c.target), c.ok) << c.target;
}

// The scripted service takes queued answers first, falls back when the queue is empty, and records
// what reaches it. The indexes checked at the end depend on the order of the calls made here, so a
// call added in between shifts them.
TEST(UiService, ScriptedBackendRecordsAndAnswers)
{
    ScriptedUiService ui;
    // One queued answer serves one box. The first box would answer IDYES by default, so IDNO shows
    // that the queue was used; the second finds the queue empty and gets its default, the second
    // button.
    ui.queueAnswer(IDNO);
    EXPECT_EQ(ui.messageBox(7, "Caption", "Text", MB_YESNO | MB_ICONQUESTION), IDNO);
    EXPECT_EQ(ui.messageBox(0, "Second", "Again", MB_YESNO | MB_DEFBUTTON2), IDNO) << "default";
    // Chosen files are used up in the same way: the next dialog finds nothing queued and returns
    // an empty name, as a cancelled one does.
    ui.queueChosenFile("/x/y.html");
    EXPECT_EQ(ui.chooseOpenFile(3, "Open", "HTML (*.htm)|*.htm", "/x"), "/x/y.html");
    EXPECT_EQ(ui.chooseOpenFile(3, "Open", "", ""), "") << "cancelled";

    const std::string folder = tempDir();
    // The relative name below is resolved against the current folder, so the process has to be in
    // the folder that holds the file.
    ASSERT_EQ(chdir(folder.c_str()), 0);
    // The "./" keeps touch from reading the leading dash as an option. The absolute path that
    // openDocument hands on starts with a slash and avoids the same trap.
    ASSERT_EQ(std::system("touch ./-dash.html"), 0);
    EXPECT_TRUE(ui.openDocument("-dash.html")) << "a relative name goes out absolute";
    EXPECT_TRUE(ui.openDocument("https://example.org"));
    EXPECT_FALSE(ui.openDocument("ftp://example.org")) << "refused before the backend";
    EXPECT_TRUE(ui.startProgram("viewer", {"a b", "; rm -rf /"}));
    EXPECT_FALSE(ui.startProgram("", {}));
    // From here on launches report failure, so the same program name that started above now gives
    // false.
    ui.setLaunchResult(false);
    EXPECT_FALSE(ui.startProgram("viewer", {}));

    const auto calls = ui.calls();
    // Ten calls were made and eight recorded. The ftp address left no record, as index 5 is the
    // https address and index 6 the first startProgram; of the two later startProgram calls just
    // one is counted.
    ASSERT_EQ(calls.size(), 8u);
    EXPECT_EQ(calls[0].kind, "messageBox");
    EXPECT_EQ(calls[0].owner, 7u);
    EXPECT_EQ(calls[0].caption, "Caption");
    EXPECT_EQ(calls[0].text, "Text");
    EXPECT_EQ(calls[0].flags, static_cast<unsigned>(MB_YESNO | MB_ICONQUESTION));
    EXPECT_EQ(calls[2].kind, "chooseOpenFile");
    // For a file dialog the record keeps the filter in text and the starting folder as the single
    // entry of args.
    EXPECT_EQ(calls[2].text, "HTML (*.htm)|*.htm");
    EXPECT_EQ(calls[2].args, std::vector<std::string>{"/x"});
    EXPECT_EQ(calls[4].kind, "openDocument");
    EXPECT_EQ(calls[4].caption, folder + "/-dash.html");
    EXPECT_EQ(calls[5].caption, "https://example.org");
    EXPECT_EQ(calls[6].kind, "startProgram");
    EXPECT_EQ(calls[6].caption, "viewer");
    // The arguments stay separate strings, with the space and the semicolon untouched.
    EXPECT_EQ(calls[6].args, (std::vector<std::string>{"a b", "; rm -rf /"}));
    unlink((folder + "/-dash.html").c_str());
}

// setUiService returns the replacement that was set before, or null when the built-in service was
// in use. The test therefore needs to start with no replacement set.
TEST(UiService, CurrentServiceCanBeReplaced)
{
    UiService* builtIn = &uiService();
    EXPECT_NE(dynamic_cast<NonInteractiveUiService*>(builtIn), nullptr);
    ScriptedUiService ui;
    EXPECT_EQ(setUiService(&ui), nullptr);
    EXPECT_EQ(&uiService(), &ui);
    uiService().messageBox(0, "c", "t", MB_OK);
    EXPECT_EQ(ui.callCount(), 1u);
    // Null brings the built-in service back. This must happen before ui goes out of scope, since
    // uiService() refers to that very object, not to a copy.
    EXPECT_EQ(setUiService(nullptr), &ui);
    EXPECT_EQ(&uiService(), builtIn);
}

TEST(UiService, NonInteractiveBoxesGoToStderr)
{
    NonInteractiveUiService ui;
    // Google Test allows one capture of the standard error at a time, so each capture is ended by
    // GetCapturedStderr before the next one starts.
    testing::internal::CaptureStderr();
    const int answer =
        ui.messageBox(0, "ZEVE Rezevazev: Error", "Something failed.", MB_YESNO | MB_DEFBUTTON2);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(answer, IDNO);
    EXPECT_NE(err.find("ZEVE Rezevazev: Error"), std::string::npos);
    EXPECT_NE(err.find("Something failed."), std::string::npos);
    EXPECT_EQ(ui.chooseOpenFile(0, "t", "", ""), "");

    // A name or a page's text in a box does not drive the terminal.
    testing::internal::CaptureStderr();
    // On a terminal the first sequence would set the window title and the second clear the screen.
    // The control bytes must come out as visible text such as \x1b, while the line break in the
    // message stays a real one.
    ui.messageBox(0, "Caption\x1b]0;T\x07", "Cannot open \"a\x1b[2J.html\".\nSecond line.", MB_OK);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "[Caption\\x1b]0;T\\x07]\nCannot open \"a\\x1b[2J.html\".\nSecond line.\n");
}

// Nobody is there to agree: a question is answered "No" whatever its default button, so that
// no "Yes" deletes, overwrites or starts anything; other boxes answer their default.
TEST(UiService, NonInteractiveQuestionsAreAnsweredNo)
{
    // This differs from defaultAnswer, which gives IDYES for a plain MB_YESNO and IDCANCEL for
    // MB_YESNOCANCEL with the third button as default; here both give IDNO. MB_OKCANCEL has no
    // "No" to give, so its default button decides.
    NonInteractiveUiService ui;
    struct Case {
        unsigned flags;
        int answer;
    } cases[] = {
        {MB_YESNO | MB_ICONQUESTION, IDNO},
        {MB_YESNO | MB_DEFBUTTON1, IDNO},
        {MB_YESNOCANCEL | MB_ICONQUESTION, IDNO},
        {MB_YESNOCANCEL | MB_DEFBUTTON3, IDNO},
        {MB_OK | MB_ICONERROR, IDOK},
        {MB_OKCANCEL | MB_DEFBUTTON2, IDCANCEL},
    };
    // The boxes write to the standard error; capturing it keeps them out of the test's output, and
    // the captured text is dropped after the loop.
    testing::internal::CaptureStderr();
    for (const Case& c : cases)
        EXPECT_EQ(ui.messageBox(0, "c", "t", c.flags), c.answer) << std::hex << c.flags;
    testing::internal::GetCapturedStderr();
}

// The arguments reach the program as they are: no shell sees them.
TEST(UiService, StartProgramPassesArgumentsLiterally)
{
    NonInteractiveUiService ui;
    // The process id keeps test processes that run at the same time out of each other's folders.
    const std::string folder = tempDir() + "/spawn-test-" + std::to_string(getpid());
    ASSERT_TRUE(makeFolders(folder));
    // Through a shell this would make "<folder>/a" and "b", then run a second command.
    const std::string name = folder + "/a b;touch injected";
    // A shell's "touch injected" would create its file in the current folder, which is where the
    // check below looks for it.
    ASSERT_EQ(chdir(folder.c_str()), 0);
    ASSERT_TRUE(ui.startProgram("touch", {name}));
    struct stat st;
    // startProgram can return before touch has made the file, so the test polls, 1000 times 10 ms
    // or about ten seconds at most.
    for (int i = 0; i < 1000 && stat(name.c_str(), &st) != 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(stat(name.c_str(), &st), 0);
    EXPECT_NE(stat((folder + "/a").c_str(), &st), 0);
    EXPECT_NE(stat((folder + "/injected").c_str(), &st), 0);
    // Leaves the folder before it is deleted, so that the process and the programs it starts next
    // do not run in a removed folder.
    ASSERT_EQ(chdir("/"), 0);
    EXPECT_FALSE(ui.startProgram("no-such-program-qor-test", {}));
    EXPECT_EQ(lastLaunchRefusal(), "The program \"no-such-program-qor-test\" was not found.");
    EXPECT_TRUE(ui.startProgram("true", {}));
    // A start that succeeds clears the refusal left by the one before.
    EXPECT_EQ(lastLaunchRefusal(), "");
    ASSERT_EQ(std::system(("rm -rf '" + folder + "'").c_str()), 0);
}

// A program or document that starts and then fails is reported with the program's own last
// words (its exit code when it said nothing); one that ends well is not.
TEST(UiService, AStartThatFailsLaterIsReportedWithItsReason)
{
    const std::string folder = tempDir() + "/launch-test-" + std::to_string(getpid());
    ASSERT_TRUE(makeFolders(folder + "/bin"));
    // Writes a shell script into the test's bin folder, makes it executable and returns its full
    // path.
    auto script = [&](const std::string& name, const std::string& body) {
        const std::string path = folder + "/bin/" + name;
        std::ofstream(path) << "#!/bin/sh\n" << body << "\n";
        chmod(path.c_str(), 0755);
        return path;
    };
    // The program that ends well sends no report to wait for, so it leaves this file as its sign.
    // It writes "chatter" first, so once the file exists that output has been written too.
    const std::string ends = folder + "/ended";
    const std::string fine = script("fine", "echo chatter >&2; touch '" + ends + "'; exit 0");
    // Four lines go to the standard error but the expected reason holds only the last three:
    // "starting" is dropped. Exit code 4 is not mentioned, because the program said something.
    const std::string viewer =
        script("viewer",
               "echo starting >&2; echo 'first' >&2; echo 'second' >&2\n"
               "echo '/usr/bin/xdg-open: 811: x-terminal-emulator: not found' >&2; exit 4");
    const std::string silent = script("silent", "exit 3");
    // The desktop's opener found on the PATH: it finds no program for the document.
    script("xdg-open", "echo \"xdg-open: no method available for opening '$1'\" >&2; exit 3");
    const std::string page = folder + "/page.html";
    std::ofstream(page) << "<p>x\n";

    // Reports can arrive while the test waits, so the list is read and written only under this
    // mutex.
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<LaunchFailure> reports;
    setLaunchFailedHandler([&](const LaunchFailure& f) {
        std::lock_guard<std::mutex> lock(mutex);
        reports.push_back(f);
        changed.notify_all();
    });
    const std::string oldPath = std::getenv("PATH") ? std::getenv("PATH") : "";
    // The test's bin folder comes first, so its xdg-open is found ahead of an installed one.
    setenv("PATH", (folder + "/bin:" + oldPath).c_str(), 1);
    NonInteractiveUiService ui;
    testing::internal::CaptureStderr();
    ASSERT_TRUE(ui.startProgram(fine, {}));
    struct stat st;
    for (int i = 0; i < 1000 && stat(ends.c_str(), &st) != 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_TRUE(ui.startProgram(viewer, {"/some/report.txt"}));
    ASSERT_TRUE(ui.startProgram(silent, {}));
    ASSERT_TRUE(ui.openDocument(page));
    {
        // The predicate is checked before waiting, so reports that came in earlier are not missed,
        // and the mutex is released during the wait so that the handler can add more.
        std::unique_lock<std::mutex> lock(mutex);
        EXPECT_TRUE(changed.wait_for(lock, std::chrono::seconds(30), [&] { return reports.size() >= 3; }));
    }
    // Ends the capture only after the wait for the reports, so that the failing programs' output
    // is in it.
    const std::string passedOn = testing::internal::GetCapturedStderr();
    setenv("PATH", oldPath.c_str(), 1);
    // The handler refers to local variables of this test and must be gone before they are.
    setLaunchFailedHandler(nullptr);

    // A document is reported under its resolved path, which differs from page if a folder on the
    // way is a symbolic link.
    char resolved[PATH_MAX];
    ASSERT_NE(realpath(page.c_str(), resolved), nullptr);
    struct Expected {
        bool document;
        std::string target, reason;
    };
    const Expected expected[] = {
        {false, viewer, "first\nsecond\n/usr/bin/xdg-open: 811: x-terminal-emulator: not found"},
        {false, silent, "It ended with exit code 3."},
        {true, resolved, std::string("xdg-open: no method available for opening '") + resolved + "'"},
    };
    std::lock_guard<std::mutex> lock(mutex);
    ASSERT_EQ(reports.size(), 3u) << "the program that ended well is not reported";
    for (const Expected& e : expected) {
        SCOPED_TRACE(e.target);
        // The programs run side by side and may end in a different order, so reports are looked up
        // by target, not by position.
        auto found = std::find_if(reports.begin(), reports.end(),
                                  [&](const LaunchFailure& f) { return f.target == e.target; });
        ASSERT_NE(found, reports.end());
        EXPECT_EQ(found->document, e.document);
        EXPECT_EQ(found->reason, e.reason);
    }
    // What the programs wrote still reaches the standard error, as before.
    EXPECT_NE(passedOn.find("chatter"), std::string::npos);
    EXPECT_NE(passedOn.find("x-terminal-emulator: not found"), std::string::npos);
    ASSERT_EQ(std::system(("rm -rf '" + folder + "'").c_str()), 0);
}

}  // namespace

// A program file held through the door: what is refused, in words, and the held file run
// under the name it was given (its argv[0]) even once that name leads to another file.
TEST(UiService, AHeldProgramIsTheFileThatRuns)
{
    const std::string folder = tempDir() + "/held-program-" + std::to_string(getpid());
    ASSERT_TRUE(makeFolders(folder + "/a folder"));
    std::ofstream(folder + "/text") << "not a program\n";
    // A named pipe without a writer would block a plain open for reading; holdProgram has to
    // refuse it with words instead.
    ASSERT_EQ(mkfifo((folder + "/pipe").c_str(), 0600), 0);
    ForeignLinks fl;
    struct Case {
        std::string path, words;
    };
    std::vector<Case> cases = {
        {folder + "/missing", "is not there"},
        {folder + "/a folder", "is a folder, not a program"},
        {folder + "/pipe", "is a named pipe, not a program"},
        {folder + "/text", "is not a program"},
    };
    // These cases need files that belong to a second user, so they are added only when the helper
    // could set that up.
    if (fl.ready()) {
        const std::string nobody = "a symbolic link of user " + userName(fl.other());
        // A program of the other user's, and one of the person's that others may change.
        const std::string theirs = fl.shared() + "/theirs", open = fl.shared() + "/open";
        std::ofstream(theirs) << "#!/bin/sh\n";
        std::ofstream(open) << "#!/bin/sh\n";
        EXPECT_EQ(chown(theirs.c_str(), fl.other(), 0), 0);
        EXPECT_EQ(chmod(theirs.c_str(), 0755), 0);
        // The mode lets everyone write, which alone is the ground for refusal: the file keeps its
        // owner.
        EXPECT_EQ(chmod(open.c_str(), 0777), 0);
        cases.push_back({theirs, "is a file of user " + userName(fl.other()) +
                                     ", and no program of another user is started"});
        cases.push_back({open, "may be changed by other users, and no such program is started"});
        // The person's own file and folder, where the other user's links lead.
        cases.push_back(
            {fl.plant("run", fl.personFile()), "is " + nobody + " to \"" + fl.personFile() +
                                                   "\", and no program is started through another "
                                                   "user's link"});
        // Here the other user's link is a folder in the middle of the path, not its last part, so
        // the words name that folder rather than the file asked for.
        cases.push_back({fl.plant("tools", fl.home()) + "/.profile",
                         "cannot be reached safely: the folder \"" + fl.shared() + "/tools\" on the way is " +
                             nobody + " to \"" + fl.home() +
                             "\", and no file is reached through another user's link"});
    }
    for (const Case& c : cases) {
        std::string why;
        EXPECT_FALSE(holdProgram(c.path, &why).held()) << c.path;
        // The whole text is compared, not a part of it, so a change to the wording has to be made
        // here as well.
        EXPECT_EQ(why, c.words) << c.path;
    }

    const std::string program = folder + "/program", out = folder + "/out";
    {
        // A copy of the shell's binary serves as the program, because for a "#!" script the kernel
        // replaces argv[0] with the interpreter's. The block closes both streams before the copy
        // is run: the last bytes are written out, and Linux does not execute a file that is still
        // open for writing.
        std::ifstream in("/bin/sh", std::ios::binary);
        std::ofstream copy(program, std::ios::binary);
        copy << in.rdbuf();
    }
    ASSERT_EQ(chmod(program.c_str(), 0755), 0);
    std::string why;
    const HeldProgram held = holdProgram(program, &why);
    ASSERT_TRUE(held.held()) << why;
    // The held file moves aside and a different program takes its name. If the start looked the
    // name up again, "swapped" would end up in the output file.
    ASSERT_EQ(rename(program.c_str(), (program + ".aside").c_str()), 0);
    std::ofstream(program) << "#!/bin/sh\necho swapped > '" << out << "'\n";
    // The replacement is executable too, so a start by name would succeed and be noticed by its
    // output.
    ASSERT_EQ(chmod(program.c_str(), 0755), 0);
    NonInteractiveUiService ui;
    // The shell run with -c and no name after the command takes its own argv[0] as $0.
    ASSERT_TRUE(ui.startProgram(held, {"-c", "echo \"$0\" > '" + out + "'"}));
    std::string text;
    // The shell creates the output file before echo writes to it, so the loop waits for content
    // rather than for the file to exist.
    for (int i = 0; i < 1000 && (text = ForeignLinks::read(out)).empty(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(text, program + "\n");
    ASSERT_EQ(std::system(("rm -rf '" + folder + "'").c_str()), 0);
}
