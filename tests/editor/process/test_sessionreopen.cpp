// What a start does with the documents of the last session and with its command line: a stored
// count that is damaged does not hold the start up, the documents that are gone are told in
// one box before the main window, and "--" ends the options.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "drive.h"
#include "qor_process.h"

namespace {

using namespace qorprocess;

const char OpenFileErrorCaption[] = "ZEVE Rezevazev: Error Opening File";

bool isMainWindowTitle(const std::string& title)
{
    const std::string product = "Qor ZEVE Rezevazev Lite v3.50";
    return title == product || startsWith(title, product + " - ");
}

// The documents of the last session as the store holds them: the count, then one string each.
void storeLastSession(const Person& person, int count, const std::vector<std::string>& files)
{
    qor::platform::registryReopen(person.registry);
    {
        qor::platform::TRegistry r;
        if (r.OpenKey(LastOpenFilesKey, true)) {
            r.WriteInteger("NumberOfStrings", count);
            for (size_t i = 0; i < files.size(); ++i) r.WriteString("String" + std::to_string(i), files[i]);
        }
    }
    qor::platform::registryReopen();
}

// A count the store holds that is damaged or hand-edited: the start reads the strings that are
// there and goes on at once (a count of 0x7FFFFFFF read for hours before), and its end stores
// them again: a damaged count once made the start open nothing and the end store none.
TEST(SessionReopen, ADamagedCountOfTheLastSessionDoesNotHoldTheStartUp)
{
    REQUIRE_DESKTOP(desktop);
    struct Row {
        int count;
        int present;  // strings stored
        int shown;    // the document shown, by its number; -1 none
    };
    const Row rows[] = {
        {0x7FFFFFFF, 1, 0},
        {-5, 2, 0},
        {40, 2, 0},
        {int(0x80000000), 1, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE("NumberOfStrings " + std::to_string(row.count));
        Person person;
        std::vector<std::string> files;
        for (int i = 0; i < row.present; ++i) files.push_back(person.page("p" + std::to_string(i) + ".html"));
        storeLastSession(person, row.count, files);
        Process run({}, person.environment());
        Window main = 0;
        ASSERT_TRUE(desktop.waitFor([&] { return (main = desktop.find(run.pid, isMainWindowTitle)) != 0; }))
            << "exit " << run.exitCode(0) << "; shown:\n"
            << desktop.describe();
        if (row.shown >= 0) {
            EXPECT_TRUE(desktop.waitFor([&] {
                return desktop.title(main).find(shown(files[size_t(row.shown)])) != std::string::npos;
            })) << desktop.title(main);
        }
        EXPECT_EQ(desktop.find(run.pid, OpenFileErrorCaption), 0u);
        desktop.close(main);
        EXPECT_EQ(run.exitCode(), 0);
        EXPECT_EQ(person.lastOpenFiles(), files);
    }
}

// Three documents of the last session that are gone or are no file, among one that is there:
// one box before the main window names all three, and the one that is there opens.
TEST(SessionReopen, DocumentsOfTheLastSessionThatCannotBeOpenedAreToldInOneBox)
{
    REQUIRE_DESKTOP(desktop);
    Person person;
    const std::string kept = person.page("kept.html");
    const std::string gone1 = person.root + "/pages/gone1.html", gone2 = person.root + "/pages/gone2.html";
    const std::string folder = person.root + "/pages/folder.html";
    mkdir(folder.c_str(), 0700);
    storeLastSession(person, 4, {gone1, kept, folder, gone2});

    Process run({}, person.environment());
    std::vector<Window> boxes;
    Window main = 0;
    ASSERT_TRUE(desktop.waitFor([&] {
        if (Window box = desktop.find(run.pid, OpenFileErrorCaption)) {
            if (boxes.empty() || boxes.back() != box) boxes.push_back(box);
            desktop.close(box);
        }
        main = desktop.find(run.pid, isMainWindowTitle);
        return main != 0 && desktop.title(main).find(shown(kept)) != std::string::npos;
    })) << desktop.describe();
    EXPECT_EQ(boxes.size(), 1u);
    desktop.close(main);
    EXPECT_EQ(run.exitCode(), 0);

    // What the box says, read by the preloaded library in a start drawn offscreen.
    storeLastSession(person, 4, {gone1, kept, folder, gone2});
    const std::string log = person.root + "/drive.log";
    Process driven({}, drivenEnvironment(person, kept, log, "", "OK"));
    ASSERT_TRUE(waitForLog(log, "shown", driven, SlowStepMs)) << "exit " << driven.exitCode(0);
    kill(driven.pid, SIGKILL);
    driven.exitCode();
    const std::vector<std::string> titles = logLines(log, "box"), texts = logLines(log, "text");
    ASSERT_EQ(titles, std::vector<std::string>{OpenFileErrorCaption});
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0].find("3 documents that were open when the editor last closed could not be opened"), 0u)
        << texts[0];
    for (const std::string& name : {gone1, folder, gone2})
        EXPECT_NE(texts[0].find("\"" + name + "\""), std::string::npos) << name << " in " << texts[0];
    EXPECT_EQ(texts[0].find(kept), std::string::npos) << texts[0];
}

// "--" ends the options: "-x.html" after it is a file, not the word that removes the file
// associations, for a start of its own and for a start that hands over.
TEST(CommandLine, DoubleDashEndsTheOptions)
{
    REQUIRE_DESKTOP(desktop);
    Person person;
    // A file without an extension opens as text, without the question about its type.
    person.setInteger("Software\\Velmora\\Qor ZEVE Rezevazev Lite v2\\Editor\\Options", "NoExtensionFileType",
                      8);
    const std::string x = person.page("-x.html"), four = person.page("-4");
    Process run({"--", "-x.html"}, person.environment(), person.root + "/pages");
    const Window main = desktop.waitForWindow(run.pid, shown(x));
    ASSERT_NE(main, 0u) << "exit " << run.exitCode(0) << "; shown:\n" << desktop.describe();

    Process handOver({"--", "-4"}, person.environment(), person.root + "/pages");
    EXPECT_EQ(handOver.exitCode(), 7);
    EXPECT_TRUE(desktop.waitFor([&] { return desktop.title(main).find(shown(four)) != std::string::npos; }))
        << desktop.describe();
    desktop.close(main);
    EXPECT_EQ(run.exitCode(), 0);
}

}  // namespace
