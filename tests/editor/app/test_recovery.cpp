// The texts kept when a signal ends the editor: what the next start finds of them when all was
// written, when the text never was in full, and after the person kept the file; and whether the
// document's file was rewritten since.

#include "editor/app/recovery.h"

#include "editor/app/document.h"
#include "platform/datetimeformat.h"
#include "file_permissions.h"
#include "scoped_env.h"
#include "test_files.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QCoreApplication>
#include <csignal>

#include <algorithm>
#include <cstring>
#include <functional>
#include <filesystem>

namespace {

// How a child that caught TERM ends: by the handler set last, from the event loop; or, when no
// loop read the signal, by the signal itself at EndByCaughtSignal, with the run's temporary
// folder gone.
TEST(EndingSignals, GoToTheLastHandlerOrEndTheProgramWhenNoLoopReadThem)
{
    const std::string run = newTempFolder("run");
    writeFile(run + "/made", "");
    for (const bool loop : {true, false}) {
        SCOPED_TRACE(loop ? "read by the event loop" : "read by no loop");
        const pid_t child = ::fork();
        if (child == 0) {
            int argc = 1;
            char name[] = "child";
            char* argv[] = {name, nullptr};
            if (!QCoreApplication::instance()) new QCoreApplication(argc, argv);
            SetRunTempFolder(run);
            CatchEndingSignals([](int) { ::_exit(1); });
            CatchEndingSignals([](int Signal) { ::_exit(Signal == SIGTERM ? 2 : 3); });
            ::raise(SIGTERM);
            if (loop) QCoreApplication::processEvents();
            EndByCaughtSignal();
            ::_exit(4);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        if (loop) {
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 2) << status;
            EXPECT_TRUE(std::filesystem::exists(run));
        } else {
            EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << status;
            EXPECT_FALSE(std::filesystem::exists(run));
        }
    }
}

TEST(RecoveredTexts, AreFoundInFullKeptOnNoAndDroppedWithoutTheirText)
{
    const std::string home = newTempFolder("recovery");
    ScopedEnv data("XDG_DATA_HOME", home);
    const std::string binary("a\0b\r\n\xFF", 6);
    WriteRecoveredText({"", "", "/pages/page.html", "page.html", 0}, binary);
    WriteRecoveredText({"", "", "", "[Untitled]", 0}, "untitled\n");
    WriteRecoveredText({"", "", "", "scratch2", 2}, "pad\n");

    // Written within the clock's step, they come in any order.
    std::vector<TRecoveredText> texts = RecoveredTexts();
    ASSERT_EQ(texts.size(), 3u);
    std::sort(texts.begin(), texts.end(), [](const auto& a, const auto& b) { return a.Title > b.Title; });
    EXPECT_EQ(texts[0].Title, "scratch2");
    EXPECT_EQ(texts[0].ScratchPad, 2);
    EXPECT_EQ(texts[1].Document, "/pages/page.html");
    EXPECT_EQ(ReadRecoveredText(texts[1]), binary);
    EXPECT_EQ(texts[1].TextFile.substr(texts[1].TextFile.size() - 10), "-page.html") << "opens as what it is";
    EXPECT_EQ(texts[2].Title, "[Untitled]");
    EXPECT_EQ(ReadRecoveredText(texts[2]), "untitled\n");

    // Kept: the file stays for the person and is not offered again. Given back: both go. A text
    // that is gone drops its record.
    KeepRecoveredText(texts[1]);
    RemoveRecoveredText(texts[2]);
    ::unlink(texts[0].TextFile.c_str());
    EXPECT_TRUE(RecoveredTexts().empty());
    std::vector<std::string> left;
    for (const auto& e : std::filesystem::directory_iterator(home + "/qor/recovered"))
        left.push_back(e.path().string());
    EXPECT_EQ(left, std::vector<std::string>{texts[1].TextFile});
    std::filesystem::remove_all(home);
}

// A record that cannot be read leaves its text whole beside it: the text is still found, as one
// without a document, by the record's id; a folder of kept texts that cannot be listed is named
// with why. A record without any text beside it is no text.
TEST(RecoveredTexts, ATextWhoseRecordIsDamagedIsStillFoundAndAnUnreadableFolderNamed)
{
    const std::string home = newTempFolder("recovery");
    ScopedEnv data("XDG_DATA_HOME", home);
    struct Row {
        const char* what;
        std::function<void(const std::string& record)> damage;
    };
    const Row rows[] = {
        {"random bytes", [](const std::string& r) { writeFile(r, std::string("\x93\x00\xfe\nz\x07\x81", 7)); }},
        {"cut short",
         [](const std::string& r) {
             const std::string whole = readFile(r);
             writeFile(r, whole.substr(0, whole.size() / 2));
         }},
        {"an extra line",
         [](const std::string& r) {
             std::string text = readFile(r);
             text.insert(text.find('\n') + 1, "extra\n");
             writeFile(r, text);
         }},
        {"empty", [](const std::string& r) { writeFile(r, ""); }},
        {"not readable", [](const std::string& r) { ::chmod(r.c_str(), 0); }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        const TRecoveredText kept = WriteRecoveredText({"", "", "/pages/page.html", "page.html", 0}, "<p>typed</p>\n");
        row.damage(kept.Record);
        std::vector<std::string> unreadable;
        std::vector<TRecoveredText> texts;
        {
            WithoutPassingFilePermissions asEveryone;
            texts = RecoveredTexts(&unreadable);
        }
        EXPECT_EQ(unreadable, std::vector<std::string>{});
        ASSERT_EQ(texts.size(), 1u);
        EXPECT_TRUE(texts[0].RecordDamaged);
        EXPECT_EQ(texts[0].Record, kept.Record);
        EXPECT_EQ(texts[0].TextFile, kept.TextFile);
        EXPECT_EQ(texts[0].Document, "");
        EXPECT_EQ(texts[0].Title, "page.html");
        EXPECT_EQ(ReadRecoveredText(texts[0]), "<p>typed</p>\n");
        // Put back and saved: both go.
        RemoveRecoveredText(texts[0]);
        EXPECT_TRUE(RecoveredTexts().empty());
    }

    // A damaged record alone: nothing to offer, and it stays.
    const TRecoveredText alone = WriteRecoveredText({"", "", "", "[Untitled]", 0}, "x\n");
    ::unlink(alone.TextFile.c_str());
    writeFile(alone.Record, "damaged");
    EXPECT_TRUE(RecoveredTexts().empty());

    // The folder cannot be listed: named, with why.
    const std::string folder = home + "/qor/recovered";
    WriteRecoveredText({"", "", "/pages/page.html", "page.html", 0}, "<p>typed</p>\n");
    ASSERT_EQ(::chmod(folder.c_str(), 0), 0);
    std::vector<std::string> unreadable;
    {
        WithoutPassingFilePermissions asEveryone;
        EXPECT_TRUE(RecoveredTexts(&unreadable).empty());
    }
    EXPECT_EQ(unreadable, std::vector<std::string>{folder + ": " + std::strerror(EACCES)});
    ::chmod(folder.c_str(), 0700);
    EXPECT_EQ(RecoveredTexts().size(), 1u);
    std::filesystem::remove_all(home);
}

// A kept text is claimed by one window: a lock on its record that another window (here: another
// open description of the record) holds keeps it from being claimed, and goes with that
// window. Held by a document, both files stay until the document's text is saved or
// dismissed; a holder that goes without either leaves them for the next start.
TEST(RecoveredTexts, AreClaimedByOneWindowAndKeptUntilSavedOrDismissed)
{
    const std::string home = newTempFolder("recovery");
    ScopedEnv data("XDG_DATA_HOME", home);
    const TRecoveredText one = WriteRecoveredText({"", "", "/pages/one.html", "one.html", 0}, "one\n");
    const TRecoveredText two = WriteRecoveredText({"", "", "/pages/two.html", "two.html", 0}, "two\n");

    const int other = ::open(one.Record.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_EQ(::flock(other, LOCK_EX | LOCK_NB), 0);
    EXPECT_FALSE(ClaimRecoveredText(one)) << "another window has it";
    ::close(other);
    EXPECT_TRUE(ClaimRecoveredText(one)) << "that window ended";

    const int holder = 0, other2 = 0;
    HoldRecoveredText(&holder, one);
    HoldRecoveredText(&other2, two);
    EXPECT_EQ(RecoveredTextsOf(&holder).size(), 1u);
    EXPECT_FALSE(ClaimRecoveredText(one)) << "back in this window: not offered again";
    ReleaseRecoveredTextsOf(&other2);
    EXPECT_TRUE(RecoveredTextsOf(&other2).empty());
    EXPECT_EQ(RecoveredTexts().size(), 2u) << "nothing goes before it is saved";
    DropRecoveredTextsOf(&holder);
    const std::vector<TRecoveredText> left = RecoveredTexts();
    ASSERT_EQ(left.size(), 1u);
    EXPECT_EQ(left[0].Document, "/pages/two.html");
    // Gone between a listing and the claim: no claim.
    RemoveRecoveredText(two);
    EXPECT_FALSE(ClaimRecoveredText(two));
    std::filesystem::remove_all(home);
}

// Another program rewrote the document's file after its text was kept. A rewrite that put the
// old time back with bytes of the same size (a copy that keeps times, an unpacker) is told by
// the bytes; a record written before records had a hash goes by time and size alone.
TEST(RecoveredTexts, TellARewriteOfTheirFileEvenWithTheOldTimeAndSize)
{
    const std::string home = newTempFolder("recovery");
    ScopedEnv data("XDG_DATA_HOME", home);
    const std::string page = home + "/page.html";
    struct Case {
        const char* what;
        const char* rewrite;  // null: the file as it was; "": removed
        bool oldTime;
        bool recordWithoutHash;
        bool changed;
    } cases[] = {
        {"untouched", nullptr, false, false, false},
        {"same size, the old time put back", "<p>new</p>\n", true, false, true},
        {"same size, a new time", "<p>new</p>\n", false, false, true},
        {"another size, the old time put back", "<p>newer</p>\n", true, false, true},
        {"removed", "", false, false, false},
        {"an old record: same size, the old time put back", "<p>new</p>\n", true, true, false},
        {"an old record: another size", "<p>newer</p>\n", true, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        writeFile(page, "<p>old</p>\n");
        struct stat before;
        ASSERT_EQ(::stat(page.c_str(), &before), 0);
        TRecoveredText what{"", "", page, "page.html", 0};
        FILETIME time{};
        ASSERT_TRUE(FileTimeAndSize(page.c_str(), time, what.DiskSize));
        what.DiskKnown = true;
        what.DiskTime = qor::platform::fileTimeToInt64(time);
        const TRecoveredText kept = WriteRecoveredText(what, "<p>typed</p>\n");
        EXPECT_TRUE(kept.HashKnown);
        if (c.recordWithoutHash) {
            std::string record = readFile(kept.Record);
            const size_t at = record.find("\nhash ");
            ASSERT_NE(at, std::string::npos) << record;
            record.erase(at, record.find('\n', at + 1) - at);
            writeFile(kept.Record, record);
        }
        if (c.rewrite && !*c.rewrite) {
            ASSERT_EQ(::unlink(page.c_str()), 0);
        } else if (c.rewrite) {
            // Written after the clock has moved on, as another program would.
            ::usleep(20000);
            writeFile(page, c.rewrite);
            if (c.oldTime) {
                const timespec times[2] = {before.st_atim, before.st_mtim};
                ASSERT_EQ(::utimensat(AT_FDCWD, page.c_str(), times, 0), 0);
            }
        }
        const std::vector<TRecoveredText> texts = RecoveredTexts();
        ASSERT_EQ(texts.size(), 1u);
        EXPECT_EQ(texts[0].HashKnown, !c.recordWithoutHash);
        EXPECT_EQ(DocumentChangedSinceKept(texts[0]), c.changed);
        RemoveRecoveredText(texts[0]);
    }
    std::filesystem::remove_all(home);
}

}  // namespace
