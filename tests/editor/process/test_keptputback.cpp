// Texts kept at an ending signal and put back at the next start: a kept text put back and then
// replaced by a text tool's output is kept once at the next signal, and never offered again
// once it was saved.
//
// The program runs on the offscreen platform; a preloaded test library types, runs the tool,
// answers the boxes, saves and closes the window (drive_module.cpp).

#include <gtest/gtest.h>
#include <signal.h>

#include <string>
#include <vector>

#include "drive.h"

namespace {

using namespace qorprocess;

// A kept text put back and run through a text tool (Quick Lowercase) stands for the tab's text
// from then on: a signal keeps it once, and a save and a normal close leave nothing to offer.
TEST(KeptPutBack, AToolRunOnAPutBackTextKeepsItOnce)
{
    ::signal(SIGTERM, SIG_DFL);
    Person2 person;
    const std::string page = person.page("tool.html");
    const std::string oldText = readFile(page);
    const std::vector<std::string> tool = {"QOR_DRIVE_TOOL=lowercase"};

    DrivenWindow first = person.start("first", {page}, page, "<B>KEPT</B>");
    ASSERT_TRUE(first.waitFor("typed")) << "exit " << first.process->exitCode(0);
    EXPECT_EQ(first.end(SIGTERM), 128 + SIGTERM);
    ASSERT_EQ(person.keptTexts(), std::vector<std::string>{"<B>KEPT</B>" + oldText});

    // Put back, the tool run on it, told to end again: the tool's output is kept, alone.
    DrivenWindow second = person.start("second", {}, page, "", "Yes", "no", "", "", tool);
    ASSERT_TRUE(second.waitFor("tool")) << "exit " << second.process->exitCode(0) << "\n" << readFile(second.log);
    EXPECT_EQ(second.end(SIGTERM), 128 + SIGTERM);
    EXPECT_EQ(second.lines("box"), std::vector<std::string>{KeptCaption});
    const std::vector<std::string> kept = person.keptTexts();
    ASSERT_EQ(kept.size(), 1u) << "offered once at the next start";
    EXPECT_NE(kept[0].find("<b>KEPT</b>"), std::string::npos) << kept[0];

    // Put back, the tool run, saved and closed: nothing is left to offer.
    const std::string close = person.root + "/close";
    DrivenWindow third = person.start("third", {}, page, "", "Yes", "only", "", close, tool);
    ASSERT_TRUE(third.waitFor("saved")) << "exit " << third.process->exitCode(0) << "\n" << readFile(third.log);
    writeFile(close, "");
    EXPECT_EQ(third.process->exitCode(), 0);
    EXPECT_EQ(third.lines("box"), std::vector<std::string>{KeptCaption});
    EXPECT_NE(readFile(page).find("<b>KEPT</b>"), std::string::npos) << readFile(page);
    EXPECT_EQ(person.keptRecords(), 0u);
    EXPECT_EQ(person.keptTexts(), std::vector<std::string>{});
}

}  // namespace
