// The welcome question of a first start is asked until the person answers it: a start that TERM
// ends while it is up leaves it unanswered, and the next start asks it again; once answered, it
// is not asked again, even when TERM ends that start right after.
//
// The program runs on the platform of the test run (offscreen, or xcb); a preloaded test library
// answers the boxes and logs them (drive_module.cpp).

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "drive.h"

namespace {

using namespace qorprocess;

const char WelcomeQuestion[] = "ZEVE Rezevazev: View Getting Started Page?";

// A driven start of `person` on the test run's platform, answering its boxes with `answer`.
std::vector<std::string> questionEnvironment(const Person& person, const std::string& page, const std::string& log,
                                             const std::string& answer)
{
    std::vector<std::string> env = drivenEnvironment(person, page, log, "", answer);
    if (const char* platform = std::getenv("QT_QPA_PLATFORM")) {
        std::erase_if(env, [](const std::string& e) { return startsWith(e, "QT_QPA_PLATFORM="); });
        env.push_back(std::string("QT_QPA_PLATFORM=") + platform);
    }
    return env;
}

TEST(FirstStartQuestion, TheWelcomeIsAskedAgainUntilAnswered)
{
    struct Row {
        const char* what;
        const char* firstAnswer;  // "Leave": the box stays up until TERM
        bool askedAgain;
    };
    const Row rows[] = {
        {"TERM while it is up", "Leave", true},
        {"answered, then TERM", "No", false},
    };
    ::signal(SIGTERM, SIG_DFL);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        Person person;
        // Settings never written: the start welcomes the person.
        ASSERT_EQ(unlink(person.registry.c_str()), 0);
        const std::string page = person.page("page.html");

        DrivenWindow first;
        first.log = person.root + "/first.log";
        first.process = std::make_unique<Process>(std::vector<std::string>{page},
                                                  questionEnvironment(person, page, first.log, row.firstAnswer));
        ASSERT_TRUE(first.waitFor("box")) << "exit " << first.process->exitCode(0);
        ASSERT_EQ(first.lines("box").front(), WelcomeQuestion);
        if (!row.askedAgain) {
            ASSERT_TRUE(first.waitFor("shown")) << "exit " << first.process->exitCode(0);
        }
        EXPECT_EQ(first.end(SIGTERM), 128 + SIGTERM);

        // The welcome comes before the main window: the boxes up to it tell whether it was asked.
        DrivenWindow second;
        second.log = person.root + "/second.log";
        second.process = std::make_unique<Process>(std::vector<std::string>{page},
                                                   questionEnvironment(person, page, second.log, "No"));
        ASSERT_TRUE(second.waitFor("shown")) << "exit " << second.process->exitCode(0);
        const std::vector<std::string> boxes = second.lines("box");
        EXPECT_EQ(std::count(boxes.begin(), boxes.end(), WelcomeQuestion), row.askedAgain ? 1 : 0)
            << ::testing::PrintToString(boxes);
        if (row.askedAgain && !boxes.empty()) {
            EXPECT_EQ(boxes.front(), WelcomeQuestion);
        }
        EXPECT_EQ(second.end(SIGTERM), 128 + SIGTERM);
    }
}

}  // namespace
