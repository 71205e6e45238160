// One person, two windows of the program `qor` (the second start answered Yes to "Run Another
// Instance?"), ended in either order by the signals of a desktop session and started again:
// every typed text comes back exactly once, a kept copy stays until its text is saved, a kept
// text is offered by one window only, the scratch pads and the lists keep what each window
// changed, and a later start finds an editor as long as one runs.
//
// The program runs on the offscreen platform; a preloaded test library types, answers the boxes,
// saves and closes the window (drive_module.cpp).

#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "drive.h"

namespace {

using namespace qorprocess;

std::vector<std::string> sorted(std::vector<std::string> v)
{
    std::sort(v.begin(), v.end());
    return v;
}

// Two windows with typed text, A's in `pageA`, B's in `pageB`, ended by `first` then `second`
// (A first unless bFirst).
void twoWindowsEnded(Person2& person, const std::string& pageA, const std::string& pageB, int first,
                     int second, bool bFirst)
{
    DrivenWindow a = person.start("a", {pageA}, pageA, "A3");
    ASSERT_TRUE(a.waitFor("typed")) << "exit " << a.process->exitCode(0);
    DrivenWindow b = person.start("b", {pageB}, pageB, "B3");
    ASSERT_TRUE(b.waitFor("typed")) << "exit " << b.process->exitCode(0);
    ASSERT_EQ(b.lines("box"), std::vector<std::string>{AnotherInstanceCaption});
    DrivenWindow& one = bFirst ? b : a;
    DrivenWindow& two = bFirst ? a : b;
    EXPECT_EQ(one.end(first), 128 + first);
    EXPECT_EQ(two.end(second), 128 + second);
}

// The table of the put-back: how the two windows end, and how the start that puts the texts
// back ends at which step. Every typed text comes back exactly once, and no kept copy goes
// before its text is saved.
TEST(SeveralWindows, EveryTypedTextComesBackExactlyOnce)
{
    enum class Step {
        BoxUp,     // the first "Unsaved Text Kept" box is up
        AfterYes,  // every text is back in a tab, not saved
        Saved,     // the text shown is saved
    };
    struct Row {
        const char* what;
        bool sameFile;
        int first, second;
        bool bFirst;
        Step step;
        int ending;  // how the put-back start ends
    };
    // clang-format off
    const Row rows[] = {
        {"same file, TERM A, TERM B; box up, kill -9",        true,  SIGTERM, SIGTERM, false, Step::BoxUp,    SIGKILL},
        {"same file, HUP B, INT A; box up, TERM",             true,  SIGHUP,  SIGINT,  true,  Step::BoxUp,    SIGTERM},
        {"same file, INT A, HUP B; after Yes, kill -9",       true,  SIGINT,  SIGHUP,  false, Step::AfterYes, SIGKILL},
        {"same file, TERM B, TERM A; after Yes, TERM",        true,  SIGTERM, SIGTERM, true,  Step::AfterYes, SIGTERM},
        {"other files, HUP A, TERM B; after Yes, INT",        false, SIGHUP,  SIGTERM, false, Step::AfterYes, SIGINT},
        {"same file, TERM A, HUP B; saved, kill -9",          true,  SIGTERM, SIGHUP,  false, Step::Saved,    SIGKILL},
    };
    // clang-format on
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        for (const int s : {row.first, row.second, row.ending}) ::signal(s, SIG_DFL);
        Person2 person;
        const std::string index = person.page("index.html");
        const std::string other = row.sameFile ? index : person.page("other.html");
        const std::string oldIndex = readFile(index), oldOther = readFile(other);
        twoWindowsEnded(person, index, other, row.first, row.second, row.bFirst);
        if (HasFatalFailure()) return;
        const std::vector<std::string> typed = sorted({"A3" + oldIndex, "B3" + oldOther});
        ASSERT_EQ(person.keptTexts(), typed);

        // The start that puts them back, ended at the row's step.
        // The texts are offered in the order they were kept: the keys wait for the last one.
        const std::string last = row.bFirst ? index : other;
        DrivenWindow c = person.start("c", {}, last, "", row.step == Step::BoxUp ? "Leave" : "Yes",
                                row.step == Step::Saved ? "only" : "no");
        if (row.step == Step::BoxUp) {
            ASSERT_TRUE(c.waitFor("box")) << "exit " << c.process->exitCode(0);
        } else {
            ASSERT_TRUE(c.waitFor(row.step == Step::Saved ? "saved" : "shown"))
                << "exit " << c.process->exitCode(0) << "\n"
                << readFile(c.log);
            // Two texts of one file: the box says so, and each goes to a tab of its own.
            const std::vector<std::string> texts = c.lines("text");
            ASSERT_EQ(texts.size(), 2u);
            for (const std::string& text : texts)
                EXPECT_EQ(text.find("Another kept text of the same file exists") != std::string::npos,
                          row.sameFile)
                    << text;
        }
        const int code = c.end(row.ending);
        EXPECT_EQ(code, 128 + row.ending);
        if (row.step == Step::Saved) {
            // The text the put-back start saved is on disk; the other one is kept still, and the
            // next start offers it alone.
            const std::string saved = readFile(last);
            ASSERT_TRUE(saved == typed[0] || saved == typed[1]) << saved;
            std::vector<std::string> left = typed;
            left.erase(std::find(left.begin(), left.end(), saved));
            EXPECT_EQ(person.keptTexts(), left);
        } else {
            // Whatever the step, each typed text is kept once (written anew by a TERM, or left
            // where it was).
            EXPECT_EQ(person.keptTexts(), typed);
            EXPECT_EQ(person.keptRecords(), 2u);
        }
    }
}

// A kept text is offered by one window: while the first start's box is up, a second start
// (Yes to "Run Another Instance?") offers the other kept text, never the same one; once the
// first window is gone without putting its text back, the next start offers it again.
TEST(SeveralWindows, AKeptTextIsOfferedByOneWindow)
{
    ::signal(SIGTERM, SIG_DFL);
    Person2 person;
    const std::string one = person.page("one.html"), two = person.page("two.html");
    twoWindowsEnded(person, one, two, SIGTERM, SIGTERM, false);
    if (HasFatalFailure()) return;
    ASSERT_EQ(person.keptRecords(), 2u);

    DrivenWindow c = person.start("c", {}, one, "", "Leave");
    ASSERT_TRUE(c.waitFor("box"));
    const std::vector<std::string> cTexts = c.lines("text");
    ASSERT_EQ(cTexts.size(), 1u);
    const bool cHasOne = cTexts[0].find("\"" + one + "\"") != std::string::npos;
    DrivenWindow d = person.start("d", {}, cHasOne ? two : one, "", "Yes");
    ASSERT_TRUE(d.waitFor("shown")) << "exit " << d.process->exitCode(0);
    EXPECT_EQ(d.lines("box"), (std::vector<std::string>{AnotherInstanceCaption, KeptCaption}));
    const std::vector<std::string> dTexts = d.lines("text");
    ASSERT_EQ(dTexts.size(), 2u);
    EXPECT_NE(dTexts[1].find("\"" + (cHasOne ? two : one) + "\""), std::string::npos) << dTexts[1];

    // C ends with its box up (kill -9): its text is offered again, by the next start alone.
    c.end(SIGKILL);
    DrivenWindow e = person.start("e", {}, cHasOne ? one : two, "", "Yes");
    ASSERT_TRUE(e.waitFor("shown")) << "exit " << e.process->exitCode(0);
    EXPECT_EQ(e.lines("box"), (std::vector<std::string>{AnotherInstanceCaption, KeptCaption}));
    d.end(SIGKILL);
    e.end(SIGKILL);
    EXPECT_EQ(person.keptRecords(), 2u) << "nothing saved, nothing dismissed";
}

// Two windows and the first scratch pad: a window that did not change a pad leaves its file
// alone; one that changed it after another window wrote it asks first.
TEST(SeveralWindows, AScratchPadIsWrittenOnlyByAWindowThatChangedIt)
{
    Person2 person;
    const std::string a = person.page("a.html"), b = person.page("b.html");
    const std::string closeA = person.root + "/close-a", closeB = person.root + "/close-b";
    DrivenWindow wa = person.start("a", {a}, a, "", "Yes", "no", "NOTE FROM WINDOW A", closeA);
    ASSERT_TRUE(wa.waitFor("scratch"));
    // The keys wait for any page: B shows C's page once it is handed over.
    DrivenWindow wb = person.start("b", {b}, person.root + "/pages/", "", "Yes", "no", "", closeB);
    ASSERT_TRUE(wb.waitFor("shown"));
    writeFile(closeA, "");
    EXPECT_EQ(wa.process->exitCode(), 0);
    EXPECT_EQ(readFile(person.scratchPad(1)), "NOTE FROM WINDOW A\n");
    writeFile(closeB, "");
    EXPECT_EQ(wb.process->exitCode(), 0);
    EXPECT_EQ(readFile(person.scratchPad(1)), "NOTE FROM WINDOW A\n") << "B did not change the pad";
    EXPECT_TRUE(wb.lines("box").size() == 1u) << "only the question before the second window";

    // Both change it: the one that closes last is asked; No keeps the other's and writes its
    // own beside it.
    unlink(closeA.c_str());
    unlink(closeB.c_str());
    DrivenWindow wc = person.start("c", {a}, a, "", "Yes", "no", "C ", closeA);
    ASSERT_TRUE(wc.waitFor("scratch"));
    // D runs beside C (Yes), and answers No to the question about the pad.
    DrivenWindow wd = person.start("d", {b}, b, "", "Yes,No", "no", "D ", closeB);
    ASSERT_TRUE(wd.waitFor("scratch"));
    writeFile(closeA, "");
    EXPECT_EQ(wc.process->exitCode(), 0);
    EXPECT_EQ(readFile(person.scratchPad(1)), "C NOTE FROM WINDOW A\n");
    writeFile(closeB, "");
    EXPECT_EQ(wd.process->exitCode(), 0);
    EXPECT_EQ(wd.lines("box"), (std::vector<std::string>{AnotherInstanceCaption,
                                                         "ZEVE Rezevazev: Scratch Pad Changed Elsewhere"}));
    EXPECT_EQ(readFile(person.scratchPad(1)), "C NOTE FROM WINDOW A\n");
    EXPECT_EQ(readFile(person.root + "/data/qor/scratch1-2.txt"), "D NOTE FROM WINDOW A\n");
}

void setStored(const Person& person, const char* key, const char* name, const std::string& text)
{
    qor::platform::registryReopen(person.registry);
    {
        qor::platform::TRegistry r;
        if (r.OpenKey(key, true)) r.WriteString(name, text);
    }
    qor::platform::registryReopen();
}

// The session list reopens what both windows had open at their ends, each once; the Reopen list
// keeps what each window opened; a window that changed neither the Reopen list nor its toolbars'
// places writes neither; and a count is never stored below zero, even by starts that a signal
// ends.
TEST(SeveralWindows, TheListsKeepWhatEachWindowChanged)
{
    ::signal(SIGTERM, SIG_DFL);
    Person2 person;
    const std::string a = person.page("a.html"), b = person.page("b.html"), both = person.page("both.html");
    // Two starts on a store without the session list, each ended by a signal.
    for (const char* name : {"t1", "t2"}) {
        DrivenWindow t = person.start(name, {a}, a, "");
        ASSERT_TRUE(t.waitFor("shown"));
        t.end(SIGTERM);
    }
    // Left missing, as the starts found it (-999), or a count.
    const int count = person.integer(LastOpenFilesKey, "NumberOfStrings");
    EXPECT_TRUE(count == -999 || count >= 0) << count;

    const std::string closeA = person.root + "/close-a", closeB = person.root + "/close-b";
    DrivenWindow wa = person.start("a", {a, both}, both, "", "Yes", "no", "", closeA);
    ASSERT_TRUE(wa.waitFor("shown"));
    DrivenWindow wb = person.start("b", {b, both}, both, "", "Yes", "no", "", closeB);
    ASSERT_TRUE(wb.waitFor("shown"));
    writeFile(closeA, "");
    EXPECT_EQ(wa.process->exitCode(), 0);
    writeFile(closeB, "");
    EXPECT_EQ(wb.process->exitCode(), 0);
    EXPECT_EQ(sorted(person.lastOpenFiles()), sorted({a, both, b}));
    EXPECT_EQ(sorted(storedList(person, ReopenKey, 15)), sorted({a, both, b}));

    // One window alone reopens them; it opens nothing new, so it leaves the Reopen list as
    // another window wrote it meanwhile, and its session list replaces the last one.
    unlink(closeA.c_str());
    DrivenWindow wc = person.start("c", {}, person.root + "/pages/", "", "Yes", "no", "", closeA);
    ASSERT_TRUE(wc.waitFor("shown"));
    setStored(person, ReopenKey, "String0", "/written/by/another/window.html");
    const std::string toolbar = std::string(InterfaceKey) + "\\SmallToolbar";
    const int shown = person.integer(toolbar.c_str(), "Visible");
    ASSERT_NE(shown, -999) << "the toolbar's place is stored";
    person.setInteger(toolbar.c_str(), "Visible", shown ? 0 : 1);
    writeFile(closeA, "");
    EXPECT_EQ(wc.process->exitCode(), 0);
    EXPECT_EQ(sorted(person.lastOpenFiles()), sorted({a, both, b}));
    EXPECT_EQ(storedList(person, ReopenKey, 15).front(), "/written/by/another/window.html");
    EXPECT_EQ(person.integer(toolbar.c_str(), "Visible"), shown ? 0 : 1) << "its toolbars did not move";
}

// While any editor of the person runs, a start finds it: A, then B (Yes), A closes: the next
// start asks and hands its file to B; B closes: the next start asks nothing and runs alone.
TEST(SeveralWindows, AStartFindsAnEditorAsLongAsOneRuns)
{
    Person2 person;
    const std::string a = person.page("a.html"), b = person.page("b.html"), c = person.page("c.html"),
                      d = person.page("d.html");
    const std::string closeA = person.root + "/close-a", closeB = person.root + "/close-b";
    DrivenWindow wa = person.start("a", {a}, a, "", "Yes", "no", "", closeA);
    ASSERT_TRUE(wa.waitFor("shown"));
    // The keys wait for any page: B shows C's page once it is handed over.
    DrivenWindow wb = person.start("b", {b}, person.root + "/pages/", "", "Yes", "no", "", closeB);
    ASSERT_TRUE(wb.waitFor("shown"));
    writeFile(closeA, "");
    EXPECT_EQ(wa.process->exitCode(), 0);

    DrivenWindow wc = person.start("c", {c}, c, "", "No");
    EXPECT_EQ(wc.process->exitCode(), 7) << "handed over";
    EXPECT_EQ(wc.lines("box"), std::vector<std::string>{AnotherInstanceCaption});

    writeFile(closeB, "");
    EXPECT_EQ(wb.process->exitCode(), 0);
    // B had C's file open when it closed, after A had closed with its own.
    EXPECT_EQ(sorted(person.lastOpenFiles()), sorted({a, b, c})) << "A closed while B ran";
    DrivenWindow wd = person.start("d", {d}, d, "", "No");
    ASSERT_TRUE(wd.waitFor("shown")) << "exit " << wd.process->exitCode(0);
    EXPECT_EQ(wd.lines("box"), std::vector<std::string>{});
    wd.end(SIGKILL);
}

}  // namespace
