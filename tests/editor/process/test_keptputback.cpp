// Texts kept at an ending signal and put back at the next start: a kept scratch-pad text goes
// beside what the pad holds (another window's saved note, another kept text), never over it,
// and its box says where; a kept text put back and then replaced by a text tool's output is
// kept once at the next signal, and never offered again once it was saved.
//
// The program runs on the offscreen platform; a preloaded test library types, runs the tool,
// answers the boxes, saves and closes the window (drive_module.cpp).

#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>

#include <ctime>
#include <string>
#include <vector>

#include "drive.h"

namespace {

using namespace qorprocess;

// Waits until the log holds `count` lines of `kind`.
bool waitForLogLines(DrivenWindow& w, const std::string& kind, size_t count)
{
    const auto deadline = Clock::now() + std::chrono::milliseconds(SlowStepMs);
    while (w.lines(kind).size() < count) {
        if (Clock::now() > deadline || w.process->exitCode(0) != -1) return false;
        usleep(20000);
    }
    return true;
}

// A types a note into the first scratch pad, B (a second window) another; B is told to end
// (its note kept), and A is closed (its note saved) or told to end too, in either order. The
// next start puts B's text back: both notes end up in the pad's file, each once.
TEST(KeptPutBack, AScratchPadTextGoesBesideWhatThePadHolds)
{
    struct Row {
        const char* what;
        const char* aNote;  // typed into A's pad; empty: none
        bool aTermed;       // A is told to end instead of closed
        bool aFirst;        // A ends before B
    };
    // clang-format off
    const Row rows[] = {
        {"A's note saved after B was told to end",  "PAD-A", false, false},
        {"A's note saved before B was told to end", "PAD-A", false, true},
        {"both told to end",                        "PAD-A", true,  true},
        {"A wrote no note",                         "",      false, true},
    };
    // clang-format on
    ::signal(SIGTERM, SIG_DFL);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        Person2 person;
        const std::string a = person.page("a.html"), b = person.page("b.html"), c = person.page("c.html");
        const std::string closeA = person.root + "/close-a", closeC = person.root + "/close-c";
        const std::string aNote = row.aNote;
        DrivenWindow wa = person.start("a", {a}, a, "", "Yes", "no", aNote, closeA);
        ASSERT_TRUE(aNote.empty() ? wa.waitFor("shown") : wa.waitFor("scratch"));
        DrivenWindow wb = person.start("b", {b}, b, "", "Yes", "no", "PAD-B");
        ASSERT_TRUE(wb.waitFor("scratch")) << "exit " << wb.process->exitCode(0);
        auto endA = [&] {
            if (row.aTermed) {
                EXPECT_EQ(wa.end(SIGTERM), 128 + SIGTERM);
            } else {
                writeFile(closeA, "");
                EXPECT_EQ(wa.process->exitCode(), 0);
            }
        };
        if (row.aFirst) endA();
        EXPECT_EQ(wb.end(SIGTERM), 128 + SIGTERM);
        if (!row.aFirst) endA();
        const bool noteSaved = !aNote.empty() && !row.aTermed;
        if (noteSaved) {
            EXPECT_EQ(readFile(person.scratchPad(1)), aNote + "\n");
        }

        // Every kept pad text is offered; the box says where Yes puts it.
        const size_t offered = row.aTermed ? 2 : 1;
        DrivenWindow wc = person.start("c", {c}, c, "", "Yes", "no", "", closeC);
        ASSERT_TRUE(waitForLogLines(wc, "text", offered)) << readFile(wc.log);
        writeFile(closeC, "");
        EXPECT_EQ(wc.process->exitCode(), 0) << "no question at the close: the pad is saved";
        EXPECT_EQ(wc.lines("box"), std::vector<std::string>(offered, KeptCaption));
        bool padHeldText = noteSaved;
        for (const std::string& text : wc.lines("text")) {
            EXPECT_NE(text.find(padHeldText ? "Yes: add it to the end of scratch pad 1, below a line"
                                            : "Yes: put it back into scratch pad 1."),
                      std::string::npos)
                << text;
            padHeldText = true;
        }
        const std::string pad = readFile(person.scratchPad(1));
        // The older note first, each once, the later one below a line.
        EXPECT_EQ(pad,
                  aNote.empty() ? "PAD-B\n" : aNote + "\n-------- kept text, put back --------\nPAD-B\n");
        EXPECT_EQ(person.keptRecords(), 0u) << "saved with the pad";
    }
}

// A scratch pad's text kept as a former start would have: its text and its record in the
// person's folder of kept texts, the record `seconds` old so that the texts are offered in order.
void keepPadText(const Person2& person, const std::string& id, const std::string& text, int seconds)
{
    mkdir((person.root + "/data/qor").c_str(), 0700);
    mkdir(person.keptFolder().c_str(), 0700);
    const std::string record = person.keptFolder() + "/" + id + ".record";
    writeFile(person.keptFolder() + "/" + id + "-scratch1.txt", text);
    writeFile(record, "qor recovered text 1\ndocument \ntitle scratch1\nscratch 1\ntext " + id +
                          "-scratch1.txt\nend\n");
    const timespec when[2] = {{time(nullptr) - seconds, 0}, {time(nullptr) - seconds, 0}};
    utimensat(AT_FDCWD, record.c_str(), when, 0);
}

// A pad's kept text is what its file did not hold: the note saved there comes back once, however
// often the editor is told to end with the pad changed, and a note changed within its line comes
// back changed, in its own place. Three starts each put the pad's text back and are told to end;
// a fourth puts it back and closes, which saves the pad.
TEST(KeptPutBack, APadsSavedNoteComesBackOnceAtEveryStart)
{
    const std::string rule = "-------- kept text, put back --------\n";
    struct Row {
        const char* what;
        const char* note;               // the pad's file; null: none
        std::vector<std::string> kept;  // pad texts kept before the first start, oldest first
        std::string typed;              // typed into the pad by the first start
        std::string pad;                // the pad's file at the end
    };
    const Row rows[] = {
        {"a kept text below the saved note", "PAD-B2\n", {"PAD-A2\n"}, "", "PAD-B2\n" + rule + "PAD-A2\n"},
        {"two kept texts below the saved note", "PAD-B2\n", {"PAD-A2\n", "PAD-C2\n"}, "",
         "PAD-B2\n" + rule + "PAD-A2\n" + rule + "PAD-C2\n"},
        {"the same two the other way round", "PAD-B2\n", {"PAD-C2\n", "PAD-A2\n"}, "",
         "PAD-B2\n" + rule + "PAD-C2\n" + rule + "PAD-A2\n"},
        {"a kept text, no note", nullptr, {"PAD-A2\n"}, "", "PAD-A2\n"},
        {"the note changed within its line", "PAD-B2\n", {}, "X", "XPAD-B2\n"},
    };
    ::signal(SIGTERM, SIG_DFL);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        Person2 person;
        const std::string page = person.page("p.html"), close = person.root + "/close";
        mkdir((person.root + "/data/qor").c_str(), 0700);
        if (row.note) writeFile(person.scratchPad(1), row.note);
        for (size_t i = 0; i < row.kept.size(); ++i)
            keepPadText(person, "Kept0" + std::to_string(i), row.kept[i], 100 - int(i));
        for (int start = 1; start <= 4; ++start) {
            SCOPED_TRACE("start " + std::to_string(start));
            const bool last = start == 4;
            DrivenWindow w = person.start("s" + std::to_string(start), {page}, page, "", "Yes", "no",
                                          start == 1 ? row.typed : "", last ? close : "");
            ASSERT_TRUE(w.waitFor(start == 1 && !row.typed.empty() ? "scratch" : "shown"))
                << "exit " << w.process->exitCode(0) << "\n" << readFile(w.log);
            // One box for each kept text: after the first start, the pad's one text.
            EXPECT_EQ(w.lines("box").size(), start == 1 ? row.kept.size() : 1u) << readFile(w.log);
            if (last) {
                writeFile(close, "");
                EXPECT_EQ(w.process->exitCode(), 0);
            } else {
                EXPECT_EQ(w.end(SIGTERM), 128 + SIGTERM);
                EXPECT_EQ(person.keptRecords(), 1u);
            }
            if (HasFatalFailure()) return;
        }
        EXPECT_EQ(readFile(person.scratchPad(1)), row.pad);
        EXPECT_EQ(person.keptRecords(), 0u) << "saved with the pad";
    }
}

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
