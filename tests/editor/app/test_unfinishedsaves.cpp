// Saves cut short by a crash. The program's own save runs in a child process that is killed at a
// counted byte of one of the files it writes, or at a step between its writes; then the next
// start's questions are answered and the bytes of the document and of every file left behind
// are read. The document always ends with its old or its new text, or the start names a file
// that brings one back: never a mix that nobody is told of, and nothing is left lying about.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "components/editor/buffer/zcstring.h"
#include "components/editor/buffer/zcstring_saverecord.h"
#include "components/editor/buffer/zcstring_session.h"
#include "editor/app/unfinishedsaves.h"
#include "platform/classes/sysutils.h"
#include "platform/folders.h"
#include "platform/uiservice.h"
#include "platform/writetarget.h"
#include "test_files.h"
#include "tests/door_plants.h"

namespace {

using qor::platform::ScriptedUiService;

// The files a save writes, told apart by their names.
enum FileKind { KindNone, KindCopy, KindRecord, KindDocument, KindTemp };

// Where the child dies: at the byte `offset` of the file of kind `file` (0: before its first
// byte; its size: right after its last), or as the save reaches `step`.
struct KillPoint {
    const char* what;
    FileKind file;
    long long offset;
    int step;
    bool asks;     // the next start asks about it
    bool endsNew;  // without a question, the document holds the new text (else the old)
};

KillPoint gKill;
std::string gDocument;
long long gWritten[KindTemp + 1];

FileKind kindOf(int fd)
{
    char link[PATH_MAX];
    const std::string proc = "/proc/self/fd/" + std::to_string(fd);
    const ssize_t n = readlink(proc.c_str(), link, sizeof link - 1);
    if (n <= 0) return KindNone;
    const std::string path(link, size_t(n));
    if (path == gDocument) return KindDocument;
    if (path.find(".qor-save-") != std::string::npos) return KindTemp;
    if (path.size() > 4 && path.compare(path.size() - 4, 4, ".old") == 0) return KindCopy;
    if (path.size() > 7 && path.compare(path.size() - 7, 7, ".record") == 0) return KindRecord;
    return KindNone;
}

ssize_t killingWrite(int fd, const void* data, size_t count)
{
    const FileKind kind = kindOf(fd);
    if (kind != gKill.file || gKill.step) return ::write(fd, data, count);
    const long long left = gKill.offset - gWritten[kind];
    if (left > 0) {
        const ssize_t w = ::write(fd, data, std::min<size_t>(count, size_t(left)));
        if (w > 0) gWritten[kind] += w;
        if (w < 0 || gWritten[kind] < gKill.offset) return w;
    }
    kill(getpid(), SIGKILL);
    return -1;
}

void killingStep(int step)
{
    if (step == gKill.step) kill(getpid(), SIGKILL);
}

// Saves NewText over Document in a child that dies at Kill; the child's wait status.
int killedSave(const std::string& document, const std::string& newText, const KillPoint& kill)
{
    const pid_t child = fork();
    if (child == 0) {
        // File modes bind root too, so that a folder it may not write means an in-place save.
        if (geteuid() == 0 && !dropFileOverride()) _exit(3);
        gKill = kill;
        gDocument = document;
        std::fill(std::begin(gWritten), std::end(gWritten), 0);
        const std::string recordsFolder = MemoSession().SaveRecordsFolder;
        TMemoSession session;
        session.SaveRecordsFolder = recordsFolder;
        session.MemoWriteProc = killingWrite;
        session.SaveStepProc = killingStep;
        TMemoSource source(nullptr);
        source.LoadFromBytes(newText);
        try {
            source.SaveToFile(document);
        } catch (...) {
            _exit(2);
        }
        _exit(0);
    }
    int status = 0;
    waitpid(child, &status, 0);
    return status;
}

// A text of numbered lines, different for every seed.
std::string lines(int count, const char* word)
{
    std::string text;
    for (int i = 0; i < count; ++i)
        text += std::string(word) + " line " + std::to_string(i) + " of the text\n";
    return text;
}

class UnfinishedSaves : public ::testing::Test {
protected:
    void SetUp() override
    {
        qor::platform::setUiService(&ui);
        folder = newTempFolder("unfinished");
        document = folder + "/page.html";
        MemoSession().SaveRecordsFolder = qor::platform::userDataDir() + "/saves";
        records = SaveRecordFolder();
        ASSERT_FALSE(records.empty());
        // What another test of this process kept there.
        for (const std::string& n : folderNames(records)) unlink((records + "/" + n).c_str());
    }
    void TearDown() override
    {
        chmod(folder.c_str(), 0755);
        qor::platform::setUiService(nullptr);
    }
    // The folder of the document may not be written by the child: its saves go in place.
    void lockFolder()
    {
        if (geteuid() == 0) {
            ASSERT_EQ(chmod(folder.c_str(), 0755), 0);
            ASSERT_EQ(chown(folder.c_str(), 65534, 65534), 0);  // root is then an "other" of it
        } else
            ASSERT_EQ(chmod(folder.c_str(), 0555), 0);
    }
    // Runs the start's questions with these answers; the boxes shown.
    std::vector<ScriptedUiService::Call> start(std::initializer_list<int> answers)
    {
        ui.clear();
        for (int a : answers) ui.queueAnswer(a);
        AskAboutUnfinishedSaves(0);
        return ui.calls();
    }
    std::vector<std::string> leftInRecords() { return folderNames(records); }

    ScriptedUiService ui;
    std::string folder, document, records;
};

// The old text is longer than the new one: a document written in place but not yet cut holds the
// new text followed by the end of the old.
const std::string OldText = lines(900, "old");
const std::string NewText = lines(700, "new");

TEST_F(UnfinishedSaves, AKilledSaveEndsOldNewOrNamedAtTheNextStart)
{
    const KillPoint inPlace[] = {
        {"copy begun", KindCopy, 0, 0, false, false},
        {"copy half written", KindCopy, long(OldText.size() / 2), 0, false, false},
        {"copy written", KindCopy, long(OldText.size()), 0, false, false},
        {"record begun", KindRecord, 0, 0, false, false},
        {"record half written", KindRecord, 40, 0, false, false},
        {"recorded", KindNone, 0, SaveStepRecorded, false, false},
        {"document begun", KindDocument, 0, 0, false, false},
        {"document half written", KindDocument, long(NewText.size() / 2), 0, true, false},
        {"document written, not cut", KindDocument, long(NewText.size()), 0, true, false},
        {"document written and cut", KindNone, 0, SaveStepWrittenInPlace, false, true},
    };
    const KillPoint replaced[] = {
        {"record begun", KindRecord, 0, 0, false, false},
        {"record half written", KindRecord, 40, 0, false, false},
        {"temporary file begun", KindTemp, 0, 0, false, false},
        {"temporary file half written", KindTemp, long(NewText.size() / 2), 0, false, false},
        {"temporary file written", KindTemp, long(NewText.size()), 0, true, false},
        {"temporary file synced", KindNone, 0, SaveStepTempWritten, true, false},
        {"renamed", KindNone, 0, SaveStepRenamed, false, true},
    };
    for (const bool locked : {false, true}) {
        if (locked) lockFolder();
        for (const KillPoint& k : locked ? std::vector<KillPoint>(std::begin(inPlace), std::end(inPlace))
                                         : std::vector<KillPoint>(std::begin(replaced), std::end(replaced))) {
            SCOPED_TRACE(std::string(locked ? "in place, " : "replaced, ") + k.what);
            // Root writes the document as the test's set-up; the child may write it, not its folder.
            if (locked) chmod(folder.c_str(), 0755);
            if (locked && geteuid() == 0) chown(folder.c_str(), 0, 0);
            writeFile(document, OldText);
            if (locked) lockFolder();
            const int status = killedSave(document, NewText, k);
            ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "status " << status;
            const std::string now = readFile(document);

            // The files left: the temporary file beside the document, the copy in the records.
            std::string left;
            for (const std::string& n : folderNames(folder))
                if (n != "page.html") left = folder + "/" + n;
            for (const std::string& n : leftInRecords())
                if (n.size() > 4 && n.compare(n.size() - 4, 4, ".old") == 0) left = records + "/" + n;

            // Asked to decide later, the start changes nothing.
            auto calls = start({qor::platform::IDCANCEL});
            ASSERT_EQ(calls.size(), k.asks ? 1u : 0u);
            if (!k.asks) {
                EXPECT_EQ(now, k.endsNew ? NewText : OldText);
                EXPECT_EQ(folderNames(folder), std::vector<std::string>{"page.html"});
                EXPECT_EQ(leftInRecords(), std::vector<std::string>{});
                continue;
            }
            EXPECT_EQ(calls[0].caption, UnfinishedSaveCaption);
            EXPECT_NE(calls[0].text.find(document), std::string::npos) << calls[0].text;
            ASSERT_FALSE(left.empty());
            EXPECT_NE(calls[0].text.find(left), std::string::npos) << calls[0].text;
            EXPECT_EQ(readFile(left), locked ? OldText : NewText);
            EXPECT_EQ(readFile(document), now);
            if (locked)
                EXPECT_NE(now, OldText) << "asked about a document that holds its old text";
            else
                EXPECT_EQ(now, OldText);

            // Yes puts the saved text in place; what the document held is kept.
            calls = start({qor::platform::IDYES});
            ASSERT_GE(calls.size(), 1u);
            EXPECT_EQ(readFile(document), locked ? OldText : NewText);
            EXPECT_FALSE(fileExists(left));
            EXPECT_EQ(folderNames(folder), std::vector<std::string>{"page.html"});
            std::vector<std::string> kept = leftInRecords();
            if (locked) {
                ASSERT_EQ(kept.size(), 1u);
                EXPECT_NE(kept[0].find("page.html."), std::string::npos);
                EXPECT_EQ(readFile(records + "/" + kept[0]), now);
                ASSERT_EQ(calls.size(), 2u);
                EXPECT_NE(calls[1].text.find(records + "/" + kept[0]), std::string::npos) << calls[1].text;
                unlink((records + "/" + kept[0]).c_str());
            } else {
                EXPECT_EQ(kept, std::vector<std::string>{});
            }
            EXPECT_EQ(start({}).size(), 0u) << "asked twice";
        }
    }
}

TEST_F(UnfinishedSaves, NoKeepsTheCopyWhereTheQuestionSaidAndAsksNoMore)
{
    writeFile(document, OldText);
    lockFolder();
    const int status =
        killedSave(document, NewText, {"half", KindDocument, long(NewText.size() / 2), 0, true, false});
    ASSERT_TRUE(WIFSIGNALED(status)) << "status " << status;
    const std::string damaged = readFile(document);
    auto calls = start({qor::platform::IDNO});
    ASSERT_EQ(calls.size(), 1u);
    const std::vector<std::string> left = leftInRecords();
    ASSERT_EQ(left.size(), 1u) << "the record is forgotten, the copy stays";
    EXPECT_NE(calls[0].text.find(records + "/" + left[0]), std::string::npos);
    EXPECT_EQ(readFile(records + "/" + left[0]), OldText);
    EXPECT_EQ(readFile(document), damaged);
    EXPECT_EQ(start({}).size(), 0u);
    EXPECT_TRUE(fileExists(records + "/" + left[0])) << "a start removed the kept copy";
}

TEST_F(UnfinishedSaves, ALaterSaveRemovesOnlyItsOwnPartialTemporaryFiles)
{
    writeFile(document, OldText);
    // One save cut short with its new text complete, then one cut short half-way.
    ASSERT_TRUE(WIFSIGNALED(
        killedSave(document, lines(10, "other"), {"synced", KindNone, 0, SaveStepTempWritten, true, false})));
    ASSERT_TRUE(WIFSIGNALED(killedSave(document, NewText, {"half", KindTemp, 100, 0, false, false})));
    std::vector<std::string> names = folderNames(folder);
    ASSERT_EQ(names.size(), 3u);
    // A file of the same pattern that no save of this program made.
    const std::string stranger = folder + "/page.html.qor-save-Abc123.tmp";
    writeFile(stranger, "someone's notes\n");

    TMemoSource source(nullptr);
    source.LoadFromBytes(NewText);
    source.SaveToFile(document);
    EXPECT_EQ(readFile(document), NewText);
    names = folderNames(folder);
    ASSERT_EQ(names.size(), 3u) << "the partial file stayed or another went";
    EXPECT_TRUE(fileExists(stranger));
    std::string complete;
    for (const std::string& n : names)
        if (n != "page.html" && folder + "/" + n != stranger) complete = folder + "/" + n;
    EXPECT_EQ(readFile(complete), lines(10, "other"));
    // The start names the complete one; No leaves it for the person.
    auto calls = start({qor::platform::IDNO});
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_NE(calls[0].text.find(complete), std::string::npos);
    EXPECT_TRUE(fileExists(complete));
    EXPECT_TRUE(fileExists(stranger));
    EXPECT_EQ(leftInRecords(), std::vector<std::string>{});
}

// The document was changed after the save that was cut short: the box says so, and Yes keeps
// what the document holds then before the saved text takes its place. A document the record
// saw unchanged is replaced with no copy.
TEST_F(UnfinishedSaves, YesOnANewerDocumentSaysSoAndKeepsIt)
{
    const std::string newer = lines(20, "newer");
    for (bool changed : {false, true}) {
        SCOPED_TRACE(changed ? "changed since" : "unchanged");
        writeFile(document, OldText);
        ASSERT_TRUE(WIFSIGNALED(
            killedSave(document, NewText, {"synced", KindNone, 0, SaveStepTempWritten, true, false})));
        if (changed) writeFile(document, newer);
        const auto calls = start({qor::platform::IDYES, qor::platform::IDOK});
        ASSERT_GE(calls.size(), 1u);
        const bool toldChanged = calls[0].text.find("changed since that save began") != std::string::npos;
        EXPECT_EQ(toldChanged, changed) << calls[0].text;
        EXPECT_EQ(readFile(document), NewText);
        const std::vector<std::string> left = leftInRecords();
        if (!changed) {
            EXPECT_EQ(calls.size(), 1u);
            EXPECT_EQ(left, std::vector<std::string>{});
            continue;
        }
        ASSERT_EQ(left.size(), 1u) << "what the document held is not kept";
        EXPECT_EQ(readFile(records + "/" + left[0]), newer);
        ASSERT_EQ(calls.size(), 2u);
        EXPECT_NE(calls[1].text.find(records + "/" + left[0]), std::string::npos) << calls[1].text;
        unlink((records + "/" + left[0]).c_str());
    }
}

// Another user's page in a shared folder (0777, and 1777), a save of the person's cut short
// (in place, or with its new text complete beside the page), then the page swapped by that
// user: a link to the person's file at its name, a link in place of its folder, a named pipe, a
// folder, another file (in place), or a link put in and taken away in a loop. The start's box
// names what stands there and puts nothing back; a put-back asked for all the same (the box
// answered before the swap) refuses; the person's files are unchanged, and the kept files stay.
TEST_F(UnfinishedSaves, APutBackGoesOnlyWhereTheSaveWrote)
{
    enum class Swap { Plant, OtherFile };
    struct Row {
        const char* what;
        Plant plant;
        Swap swap;
        const char* told;  // words of the box; null: none asked for (the name changes meanwhile)
    };
    const Row rows[] = {
        {"link at the name", Plant::LinkAtName, Swap::Plant, "is now a symbolic link of user "},
        {"link on the way", Plant::LinkOnTheWay, Swap::Plant, "\" on the way is a symbolic link of user "},
        {"named pipe", Plant::Fifo, Swap::Plant, "is now a named pipe of user "},
        {"folder", Plant::Folder, Swap::Plant, "is now a folder of user "},
        {"another file", Plant::Fifo, Swap::OtherFile, "another file was put in its place"},
        {"link swapped in a loop", Plant::SwapLoop, Swap::Plant, nullptr},
    };
    for (const bool inPlace : {true, false})
        for (const bool sticky : {false, true})
            for (const Row& row : rows) {
                // Another file at the name is the normal save's "changed since" (kept, then replaced).
                if (!inPlace && row.swap == Swap::OtherFile) continue;
                SCOPED_TRACE(std::string(row.what) + (inPlace ? ", in place" : ", new text") +
                             (sticky ? ", 1777" : ", 0777"));
                ForeignLinks fl;
                SKIP_WITHOUT_FOREIGN_LINKS(fl);
                if (sticky) {
                    ASSERT_EQ(chmod(fl.shared().c_str(), 01777), 0);
                }
                // The page lies in "site", a folder of the other user's, for the link on the way.
                const bool inSite = row.plant == Plant::LinkOnTheWay;
                const std::string site = fl.shared() + "/site";
                if (inSite) {
                    ASSERT_EQ(mkdir(site.c_str(), 0777), 0);
                    ASSERT_EQ(chown(site.c_str(), fl.other(), fl.other()), 0);
                    ASSERT_EQ(chmod(site.c_str(), 0777), 0);
                }
                const std::string page = (inSite ? site : fl.shared()) + "/k.html";
                writeFile(page, OldText);
                ASSERT_EQ(chown(page.c_str(), fl.other(), fl.other()), 0);
                ASSERT_EQ(chmod(page.c_str(), 0666), 0);
                {
                    TSaveRecord record;
                    if (inPlace) {
                        record.BeginInPlace(qor::platform::holdName(page), OldText, NewText);
                        writeFile(page, NewText.substr(0, 100) + OldText.substr(100));
                    } else {
                        std::string temp;
                        const int fd =
                            record.BeginReplace(qor::platform::holdName(page), NewText, fl.other(), temp);
                        ASSERT_GE(fd, 0);
                        ASSERT_EQ(write(fd, NewText.data(), NewText.size()), ssize_t(NewText.size()));
                        close(fd);
                    }
                }  // cut short: the record stays
                std::vector<TUnfinishedSave> review = ReviewUnfinishedSaves();
                ASSERT_EQ(review.size(), 1u);
                TUnfinishedSave asked = review[0];
                ASSERT_EQ(asked.Refusal, "") << "nothing swapped yet";

                // The swap.
                if (inSite) {
                    ASSERT_EQ(rename(site.c_str(), (site + "-moved").c_str()), 0);
                } else if (row.swap != Swap::OtherFile) {
                    ASSERT_EQ(unlink(page.c_str()), 0);
                }
                std::unique_ptr<LinkSwapper> swapper;
                if (row.swap == Swap::OtherFile) {
                    // Made before the page goes, so that it cannot take the page's file number.
                    writeFile(page + ".new", "the other user's new page\n");
                    ASSERT_EQ(chown((page + ".new").c_str(), fl.other(), fl.other()), 0);
                    ASSERT_EQ(rename((page + ".new").c_str(), page.c_str()), 0);
                } else if (row.plant == Plant::SwapLoop) {
                    swapper = std::make_unique<LinkSwapper>(fl, page, fl.personFile());
                    ASSERT_TRUE(swapper->running());
                } else {
                    ASSERT_EQ(layPlant(fl, row.plant, "k.html", sticky), page);
                }

                if (row.told) {
                    // Cancel: asked again at the next start; nothing written.
                    const auto calls = start({qor::platform::IDCANCEL});
                    ASSERT_EQ(calls.size(), 1u);
                    EXPECT_EQ(calls[0].caption, UnfinishedSaveCaption);
                    const std::string& text = calls[0].text;
                    EXPECT_NE(text.find(page + "\n\nwhich "), std::string::npos) << text;
                    EXPECT_NE(text.find(row.told), std::string::npos) << text;
                    EXPECT_NE(text.find("No text is put back there."), std::string::npos) << text;
                    EXPECT_NE(text.find(asked.File), std::string::npos) << text;
                    if (row.plant == Plant::LinkAtName || row.plant == Plant::LinkOnTheWay) {
                        EXPECT_NE(text.find(qor::platform::userName(fl.other())), std::string::npos) << text;
                    }
                    EXPECT_EQ(ReviewUnfinishedSaves().size(), 1u);
                }
                // Yes given to a box shown before the swap. While a link comes and goes, the name
                // may be free at the moment of the put-back: the text then goes there, a file of
                // its own in the shared folder.
                bool refused = false;
                try {
                    RestoreUnfinishedSave(asked);
                } catch (const EFCreateError&) {
                    refused = true;
                }
                swapper.reset();
                if (row.told) {
                    EXPECT_TRUE(refused);
                }
                EXPECT_TRUE(personFilesKept(fl, "k.html"));
                if (row.swap == Swap::OtherFile) {
                    EXPECT_EQ(readFile(page), "the other user's new page\n");
                }
                if (inSite) {
                    EXPECT_EQ(readFile(site + "-moved/k.html"),
                              inPlace ? NewText.substr(0, 100) + OldText.substr(100) : OldText);
                }
                if (refused) {
                    // A new text beside the page moved with its folder.
                    const std::string kept =
                        inSite && !inPlace ? site + "-moved/" + asked.File.substr(asked.File.rfind('/') + 1)
                                           : asked.File;
                    EXPECT_TRUE(readFile(kept) == (inPlace ? OldText : NewText)) << "the kept text stays";
                }
                for (const std::string& n : folderNames(records)) unlink((records + "/" + n).c_str());
            }
}

}  // namespace
