// The engine runs of a document: what a validation hands the engine, the failure boxes, tool
// runs that replace the document with an undo copy, and putting that copy back.
#include "document_test_util.h"

#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

#include "engine/configoptions.h"
#include "engine_api/valueids.h"
#include "platform/namedlock.h"

namespace {

// What the engine was given, line by line (a text of many lines ends each with a line
// feed); the text that holds the line at failAtLine is refused.
std::vector<std::string> sentLines;
std::string sentName;
int failAtLine = -1;
decltype(&::QorSetString) realSetString = nullptr;
int32_t recordSetString(int32_t handle, int32_t id, const char* text)
{
    if (id == 8002) {
        std::vector<std::string> lines;
        const std::string all = text;
        size_t from = 0;
        for (size_t lf; (lf = all.find('\n', from)) != std::string::npos; from = lf + 1)
            lines.push_back(all.substr(from, lf - from));
        if (from < all.size() || from == 0) lines.push_back(all.substr(from));
        const int first = int(sentLines.size());
        if (failAtLine >= first && failAtLine < first + int(lines.size())) return -4;
        sentLines.insert(sentLines.end(), lines.begin(), lines.end());
    }
    if (id == 8000) sentName = text;
    return realSetString(handle, id, text);
}
int32_t refuseInteger(int32_t, int32_t, int32_t) { return -3; }

struct EngineRuns : DocumentTest {
    void SetUp() override
    {
        DocumentTest::SetUp();
        openEngine();
        real = EngineApi;
        realSetString = real.QorSetString;
        EngineApi.QorSetString = recordSetString;
        sentLines.clear();
        sentName.clear();
        failAtLine = -1;
        baseHandles = liveHandles();
    }
    void TearDown() override
    {
        EngineApi = real;
        root.vol->filearray->clear(1, 0);
        root.vol->undofiles->clear(1, 0);
        DocumentTest::TearDown();
    }
    int liveHandles() { return EngineApi.QorGetNumberOfHandles(0); }
    std::vector<std::string> errorCaptions()
    {
        std::vector<std::string> out;
        for (auto& n : notices)
            if (n.flags == NoticeError) out.push_back(n.caption);
        return out;
    }
    EngineApiTable real;
    fileinfoclass*& current = window.current;
    int baseHandles = 0;
};

TEST_F(EngineRuns, ValidationSendsEveryLine)
{
    const struct {
        const char* text;
        std::vector<std::string> lines;
    } cases[] = {
        {"<p>one\n\ttwo\n", {"<p>one", "\ttwo"}},
        {"<p>one\n\n", {"<p>one", ""}},
        {"", {}},
        {"caf\xc3\xa9", {"caf\xc3\xa9"}},
        {"a long line: caf\xc3\xa9 au lait", {"a long line: caf\xc3\xa9 au lait"}},
        // Wide lines, and a plain line after them (nothing left over from the line before).
        {"\xe2\x82\xac 1\nab\n\xf0\x9f\x98\x80x", {"\xe2\x82\xac 1", "ab", "\xf0\x9f\x98\x80x"}},
    };
    for (const auto& c : cases) {
        fileinfoclass* f = addDocument(c.text);
        // An empty buffer still holds one empty line when it has one.
        std::vector<std::string> expect = c.lines;
        if (expect.empty() && f->source->GetStrCount() == 1) expect.push_back("");
        sentLines.clear();
        ASSERT_EQ(ValidateDocument(f, 0), 0) << c.text;
        EXPECT_EQ(sentLines, expect) << c.text;
        EXPECT_EQ(sentName, "[Untitled]");
    }
    EXPECT_EQ(root.tools->LastValidateToolFilename.getStringLength(), 0);
    ASSERT_FALSE(statusTexts.empty());
    EXPECT_EQ(statusTexts.front(), "Validating [Untitled]...");
    EXPECT_EQ(ValidateDocument(nullptr, 0), -7);
}

// A line the engine refuses makes the run fail; the document keeps its previous result.
TEST_F(EngineRuns, PartialTransferIsAFailure)
{
    fileinfoclass* f = addDocument("<p>one\n<p>two\n<p>three\n");
    ASSERT_EQ(ValidateDocument(f, 0), 0);
    const int before = f->result;
    const int handles = liveHandles();
    failAtLine = 1;
    sentLines.clear();
    EXPECT_EQ(ValidateDocument(f, 0), -6);
    EXPECT_EQ(f->result, before);
    EXPECT_EQ(errorCaptions().back(), "ZEVE Rezevazev: QorSetString() Failed");
    EXPECT_EQ(statusTexts.back(), "Validation failed.");
    EXPECT_EQ(liveHandles(), handles);  // no job left behind
}

// A failed run says so on the status bar before its box shows, never "Validating ..." or
// "Processing..." under a box that says it failed; a box the engine shows during the run finds
// the bar empty, and the failure follows once the run has ended.
int32_t refuseRun(int32_t, int32_t, int32_t, int32_t) { return -1; }
int32_t refuseHandle(int32_t) { return -1; }
int32_t boxAndNoTagNames(int32_t, int32_t, int32_t, int32_t)
{
    qor::platform::uiService().messageBox(0, "ZEVE Rezevazev: No Tag Names", "the engine's own box",
                                          qor::platform::MB_ICONERROR);
    return -19;
}

TEST_F(EngineRuns, AFailureIsOnTheStatusBarWhileItsBoxIsUp)
{
    struct StatusAtBox : qor::platform::ScriptedUiService {
        std::vector<std::string>* status = nullptr;
        std::vector<std::string> seen;
        int messageBox(uint32_t owner, const std::string& caption, const std::string& text,
                       unsigned flags) override
        {
            seen.push_back(status->empty() ? std::string() : status->back());
            return ScriptedUiService::messageBox(owner, caption, text, flags);
        }
    } ui;
    ui.status = &statusTexts;
    qor::platform::UiService* previous = qor::platform::setUiService(&ui);
    fileinfoclass* f = addDocument("<p>one\n");
    current = f;
    const struct {
        const char* what;
        bool tool;
        std::function<void()> breakIt;
        bool engineBox;  // the box is the engine's own, shown during the run
    } cases[] = {
        {"run refused", false, [&] { EngineApi.QorRunJob = refuseRun; }, false},
        {"line refused", false, [&] { failAtLine = 0; }, false},
        {"no job", false, [&] { EngineApi.QorGetNewHandle = refuseHandle; }, false},
        {"job type refused", false, [&] { EngineApi.QorSetInteger = refuseInteger; }, false},
        {"engine's box", false, [&] { EngineApi.QorRunJob = boxAndNoTagNames; }, true},
        {"tool run refused", true, [&] { EngineApi.QorRunJob = refuseRun; }, false},
        {"tool's engine box", true, [&] { EngineApi.QorRunJob = boxAndNoTagNames; }, true},
    };
    for (const auto& c : cases) {
        EngineApi = real;
        EngineApi.QorSetString = recordSetString;
        failAtLine = -1;
        sentLines.clear();
        c.breakIt();
        notices.clear();
        statusTexts.clear();
        ui.seen.clear();
        const int r = c.tool ? RunTool(JobTypeUpperCase, 0) : ValidateDocument(f, 0);
        EXPECT_LT(r, 0) << c.what;
        const std::string failed = c.tool ? "Processing not done." : "Validation failed.";
        if (c.engineBox) {
            ASSERT_EQ(ui.seen.size(), 1u) << c.what;
            EXPECT_EQ(ui.seen[0], "") << c.what;
        } else {
            ASSERT_EQ(notices.size(), 1u) << c.what;
            EXPECT_EQ(notices[0].statusWhileShown, failed) << c.what << ": " << notices[0].caption;
        }
        ASSERT_FALSE(statusTexts.empty()) << c.what;
        EXPECT_EQ(statusTexts.back(), failed) << c.what;
    }
    EngineApi = real;
    EngineApi.QorSetString = recordSetString;
    // A quiet run leaves the bar alone, box or none.
    EngineApi.QorRunJob = refuseRun;
    statusTexts.clear();
    EXPECT_LT(ValidateDocument(f, ValidateQuiet), 0);
    EXPECT_TRUE(statusTexts.empty());
    EngineApi = real;
    EngineApi.QorSetString = recordSetString;
    qor::platform::setUiService(previous);
}

// A run that has to wait for another run's lock says so on the status bar before it waits,
// and runs once the lock is free.
TEST_F(EngineRuns, AWaitForAnotherRunIsSaid)
{
    fileinfoclass* f = addDocument("<p>one</p>\n");
    qor::platform::NamedLock other("QorRunJobSemaphore");
    ASSERT_EQ(other.acquire(0), qor::platform::LockResult::Acquired);
    std::atomic<bool> said{false};
    window.onStatusText = [&](const std::string& t) {
        if (t == "Waiting for another validation run to finish...") said = true;
    };
    std::thread holder([&] {
        // Let go once the wait is said (or, if it never is, after a while, so the run ends).
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!said && std::chrono::steady_clock::now() < giveUp) std::this_thread::yield();
        other.release();
    });
    EXPECT_EQ(ValidateDocument(f, 0), 0);
    holder.join();
    EXPECT_TRUE(said);
    EXPECT_GE(f->result, 0);

    // Nobody else running: not a word of waiting.
    statusTexts.clear();
    EXPECT_EQ(ValidateDocument(f, 0), 0);
    EXPECT_EQ(
        std::count(statusTexts.begin(), statusTexts.end(), "Waiting for another validation run to finish..."),
        0);
}

// The messages of a result: line, column and text of each.
std::vector<std::string> messagesOf(int result)
{
    std::vector<std::string> out;
    const int n = EngineApi.QorGetIntegerEZ(result, 6003);
    for (int i = 0; i < n; ++i) {
        const char* text = EngineApi.QorGetString2(result, 12001, i);
        out.push_back(std::to_string(EngineApi.QorGetInteger2EZ(result, 15001, i)) + ":" +
                      std::to_string(EngineApi.QorGetInteger2EZ(result, 15002, i)) + ": " + (text ? text : ""));
    }
    return out;
}

// The messages of the file job on the page at `path`, as messagesOf reads them.
std::vector<std::string> messagesOfFileJob(int configuration, const std::string& path)
{
    const int job = EngineApi.QorGetNewHandle(2);
    EXPECT_GE(job, 0);
    EngineApi.QorSetInteger(job, 5001, JobTypeValidate);
    EngineApi.QorSetString(job, 8000, path.c_str());
    for (int bit : {0x10, 0x800, 0x2}) EngineApi.QorSetFlag(job, 2000, bit, 1);
    const int byFile = EngineApi.QorRunJob(0, configuration, job, 0);
    EXPECT_GE(byFile, 0);
    std::vector<std::string> messages = byFile >= 0 ? messagesOf(byFile) : std::vector<std::string>();
    if (byFile >= 0) EngineApi.QorFreeHandle(byFile, 0);
    EngineApi.QorFreeHandle(job, 0);
    return messages;
}

// The messages of F6 on a document of the page's bytes, expected to be those of the file job
// on the same bytes saved as a file.
std::vector<std::string> messagesLikeTheFileJob(EngineRuns& test, const std::string& page)
{
    const std::string path = testTempDir() + "/like-file-job.html";
    writeFile(path, page);
    const std::vector<std::string> expected = messagesOfFileJob(test.root.vol->ConfigurationHandle, path);
    fileinfoclass* f = test.addDocument("");
    f->source->LoadFromBytes(page);
    EXPECT_EQ(ValidateDocument(f, ValidateQuiet), 0);
    const std::vector<std::string> got = messagesOf(f->result);
    EXPECT_EQ(got, expected);
    return got;
}

// A page with NUL bytes gives the same messages checked in the editor as checked as a file:
// each NUL is reported where it stands, and the rest of its line is checked too.
TEST_F(EngineRuns, NulBytesGiveTheMessagesOfTheFileJob)
{
    using namespace std::string_literals;
    const std::string pages[] = {
        "<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.01//EN\">\n<title>t</title>\n"
        "<p>a\0b <blink>x</blink>\0\n<p>c\0\0<bogus>\n"s,
        "\0<p>\xC3\xA9\0<q>unclosed\n\n\0"s,
    };
    for (const std::string& page : pages) {
        const std::vector<std::string> got = messagesLikeTheFileJob(*this, page);
        EXPECT_GE(std::count_if(got.begin(), got.end(),
                                [](const std::string& m) { return m.find("NUL") != std::string::npos; }),
                  2);
    }
}

// A wide page cut short gives the same messages checked in the editor as checked as a file:
// the cut last unit is one error at the end, the text before it is read in its encoding.
TEST_F(EngineRuns, ACutWidePageGivesTheMessagesOfTheFileJob)
{
    const std::string pages[] = {
        std::string("\xFF\xFE<\0p\0>\0y\0\n\0!", 13),
        std::string("\xFE\xFF\0<\0p\0>\0y!", 11),
        std::string("\0\0\xFE\xFF\0\0\0<\0\0\0p\0\0\0>\0\0\0\n\0!", 22),
        // A unit that is no character: a lone half of a surrogate pair after a tab (UTF-16LE),
        // a value above U+10FFFF (UTF-32BE).
        std::string("\xFF\xFE\t\0<\0p\0>\0\x00\xD8y\0\n\0", 16),
        std::string("\0\0\xFE\xFF\0\0\0<\0\0\0p\0\0\0>\0\x11\0\0\0\0\0\n", 24),
    };
    for (const std::string& page : pages) {
        SCOPED_TRACE(testing::PrintToString(page));
        const std::vector<std::string> got = messagesLikeTheFileJob(*this, page);
        EXPECT_EQ(std::count_if(got.begin(), got.end(),
                                [](const std::string& m) { return m.find("U+FFFD") != std::string::npos; }),
                  1);
    }
}

// F6 with a tag database that did not load is one failure: the engine's box alone, naming the
// file and why it was not loaded.
TEST_F(EngineRuns, AnUnusableTagDatabaseIsOneBoxAtF6)
{
    const std::string missing = testTempDir() + "/missing.cfg";
    const std::string damaged = testTempDir() + "/damaged.cfg";
    writeFile(damaged, "not a tag database");
    const struct {
        std::string file;
        const char* reason;
    } cases[] = {
        {missing, "The file does not exist or cannot be read."},
        {damaged,
         "The file contains corrupt data, is not a configuration file, or is for a different version of "
         "Qor ZEVE Rezevazev."},
    };
    const int loaded = root.vol->ConfigurationHandle;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        // As the start makes it: a new configuration whose default database does not load.
        const int config = EngineApi.QorGetNewHandle(1);
        ASSERT_GE(config, 0);
        root.vol->ConfigurationHandle = config;
        EngineApi.QorSetString(config, 7000, c.file.c_str());
        EXPECT_LT(EngineApi.QorHTMLConfiguration(0, config, 1), 0);
        ui.clear();
        notices.clear();
        fileinfoclass* f = addDocument("<p>x</p>\n");
        EXPECT_EQ(ValidateDocument(f, 0), -3);
        EXPECT_TRUE(notices.empty());
        std::vector<qor::platform::ScriptedUiService::Call> boxes;
        for (const auto& call : ui.calls())
            if (call.kind == "messageBox") boxes.push_back(call);
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].caption, "ZEVE Rezevazev: Cannot Validate");
        EXPECT_NE(boxes[0].text.find("\"" + c.file + "\" could not be loaded. " + c.reason),
                  std::string::npos)
            << boxes[0].text;
        EXPECT_EQ(f->result, -1);
        EXPECT_EQ(liveHandles(), baseHandles + 1);
        root.vol->ConfigurationHandle = loaded;
        EngineApi.QorFreeHandle(config, 0);
    }
}

// The unit that was no character stays marked for the engine while its character is there,
// wherever edits move it; a character typed in its place is an ordinary one.
TEST_F(EngineRuns, ABadWideUnitIsMarkedWhileItsCharacterIsThere)
{
    const std::string page("\xFF\xFE<\0p\0>\0\x00\xD8y\0\n\0", 14);
    auto faultyUnits = [](fileinfoclass* f) {
        EXPECT_EQ(ValidateDocument(f, ValidateQuiet), 0);
        const std::vector<std::string> got = messagesOf(f->result);
        return std::count_if(got.begin(), got.end(), [](const std::string& m) {
            return m.find("invalid UTF-16 unit") != std::string::npos;
        });
    };
    fileinfoclass* f = addDocument("");
    f->source->LoadFromBytes(page);
    ASSERT_EQ(f->source->GetLine(0), U"<p>\uFFFDy");
    EXPECT_EQ(faultyUnits(f), 1);
    // Text typed before it and a line broken above it move it along.
    f->source->JumpTo(0, 0);
    f->source->Insert(U"ab");
    f->source->JumpTo(2, 0);
    f->source->BreakLine();
    ASSERT_EQ(f->source->GetLine(1), U"<p>\uFFFDy");
    EXPECT_EQ(faultyUnits(f), 1);
    // Deleted, and a U+FFFD typed where it stood: nothing to report.
    f->source->JumpTo(3, 1);
    f->source->DeleteRight(1);
    f->source->Insert(U"\uFFFD");
    ASSERT_EQ(f->source->GetLine(1), U"<p>\uFFFDy");
    EXPECT_EQ(faultyUnits(f), 0);
}

TEST_F(EngineRuns, RefusedJobTypeShowsItsBoxAndFreesTheJob)
{
    fileinfoclass* f = addDocument("<p>");
    EngineApi.QorSetInteger = refuseInteger;
    EXPECT_EQ(ValidateDocument(f, 0), -2);
    EXPECT_EQ(errorCaptions(), std::vector<std::string>{"ZEVE Rezevazev: QorSetInteger() Failed"});
    EXPECT_EQ(f->result, -1);
    EXPECT_EQ(liveHandles(), baseHandles);
    notices.clear();
    current = f;
    EXPECT_EQ(RunTool(JobTypeUpperCase, ToolReplaceDocument), -2);
    EXPECT_EQ(errorCaptions(), std::vector<std::string>{"ZEVE Rezevazev: QorSetInteger() Failed"});
    EXPECT_EQ(liveHandles(), baseHandles);
    EXPECT_EQ(root.vol->filearray->getPointer(0), f);
}

TEST_F(EngineRuns, ByNameValidationRemembersTheFile)
{
    const std::string path = testTempDir() + "/byname.html";
    writeFile(path, "<p>x\n");
    root.vol->ToolFileName = path.c_str();
    EXPECT_EQ(ValidateDocument(nullptr, ValidateByName | ValidateQuiet), 0);
    EXPECT_STREQ(root.tools->LastValidateToolFilename.getString(), path.c_str());
    EXPECT_EQ(liveHandles(), baseHandles);
    root.vol->ToolFileName = "";
    EXPECT_EQ(RevalidateLastFile(), 0);
    EXPECT_STREQ(root.vol->ToolFileName.getString(), path.c_str());
    EXPECT_TRUE(statusTexts.empty() == false);
}

// Validating again a file that is now a pipe, or gone: one box with one plain sentence, the
// engine's where it said why, the editor's where the name is missing; never a second box
// that sends the person to support.
TEST_F(EngineRuns, RevalidatingAnUnreadableFileShowsOneBox)
{
    const std::string pipe = testTempDir() + "/now-a-pipe.html";
    const std::string gone = testTempDir() + "/gone.html";
    std::remove(pipe.c_str());
    std::remove(gone.c_str());
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    const struct {
        std::string name;
        std::string sentence;
    } rows[] = {
        {pipe, "Cannot read the document \"" + pipe + "\": it is a named pipe, not a regular file."},
        {gone, "The document \"" + gone + "\" cannot be found."},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        notices.clear();
        ui.clear();
        root.tools->LastValidateToolFilename = row.name.c_str();
        EXPECT_EQ(RevalidateLastFile(), 0);
        std::vector<std::string> texts;
        for (const auto& n : notices)
            if (n.flags == NoticeError) texts.push_back(n.caption + "|" + n.text);
        for (const auto& call : ui.calls())
            if (call.kind == "messageBox") texts.push_back(call.caption + "|" + call.text);
        EXPECT_EQ(texts, std::vector<std::string>{"ZEVE Rezevazev: Cannot Read Document|" + row.sentence});
        EXPECT_EQ(liveHandles(), baseHandles);
    }
    std::remove(pipe.c_str());
}

// Validating a file again with its report beside it: when something stands at the report's name
// that the report cannot replace, the engine's box says why, and after it the status bar says
// the report was not written rather than counts that suggest it was.
TEST_F(EngineRuns, ARefusedReportIsSaidOnTheStatusBar)
{
    const int config = root.vol->ConfigurationHandle;
    const int useVal = EngineApi.QorGetFlag(config, qorapi::ValueGeneralFlags, GeneralBits::UseVALFiles);
    ASSERT_GE(EngineApi.QorSetFlag(config, qorapi::ValueGeneralFlags, GeneralBits::UseVALFiles, 1), 0);
    const std::string page = testTempDir() + "/page.html", report = page + ".val";
    writeFile(page, "<p>x\n");
    const struct {
        const char* what;
        std::function<void()> plant;
        bool written;
    } rows[] = {
        {"nothing there", [] {}, true},
        {"a folder", [&] { ASSERT_EQ(::mkdir(report.c_str(), 0777), 0); }, false},
        {"a named pipe", [&] { ASSERT_EQ(::mkfifo(report.c_str(), 0666), 0); }, false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        std::system(("rm -rf '" + report + "'").c_str());
        row.plant();
        root.tools->LastValidateToolFilename = page.c_str();
        statusTexts.clear();
        ui.clear();
        EXPECT_EQ(RevalidateLastFile(), 0);
        struct stat st;
        ASSERT_EQ(::lstat(report.c_str(), &st), 0);
        EXPECT_EQ(S_ISREG(st.st_mode), row.written);
        size_t boxes = 0;
        for (const auto& call : ui.calls())
            if (call.kind == "messageBox") ++boxes;
        EXPECT_EQ(boxes, row.written ? 0u : 1u);
        ASSERT_FALSE(statusTexts.empty());
        EXPECT_EQ(statusTexts.back() == "Report not written.", !row.written) << statusTexts.back();
        EXPECT_EQ(liveHandles(), baseHandles);
    }
    std::system(("rm -rf '" + report + "'").c_str());
    EngineApi.QorSetFlag(config, qorapi::ValueGeneralFlags, GeneralBits::UseVALFiles, useVal);
}

TEST_F(EngineRuns, ToolRunKeepsAnUndoCopy)
{
    EXPECT_EQ(RunTool(JobTypeUpperCase, ToolReplaceDocument | ToolByName), -5);

    fileinfoclass* f = addDocument("<p>one</p>\n<b>two</b>\n", "/w/case.html");
    current = f;
    ASSERT_EQ(RunTool(JobTypeUpperCase, ToolReplaceDocument), 0);
    EXPECT_EQ(statusTexts.back(), "Tool processing completed successfully.");
    auto* made = static_cast<fileinfoclass*>(root.vol->filearray->getPointer(0));
    ASSERT_NE(made, f);
    EXPECT_EQ(root.vol->filearray->getCount(), 1);
    EXPECT_EQ(made->source->GetTextUtf8(), "<P>one</P>\n<B>two</B>");
    EXPECT_TRUE(made->source->GetModified());
    EXPECT_FALSE(made->source->UndoAvailable());
    EXPECT_STREQ(made->filename.getString(), "/w/case.html");
    ASSERT_GE(made->undoindex, 0);
    EXPECT_EQ(root.vol->undofiles->getPointer(made->undoindex), f);
    EXPECT_EQ(f->filearray, root.vol->undofiles);
    EXPECT_EQ(liveHandles(), baseHandles);

    // A second run deletes the first copy and keeps the version it replaces.
    current = made;
    ASSERT_EQ(RunTool(JobTypeLowerCase, ToolReplaceDocument), 0);
    auto* second = static_cast<fileinfoclass*>(root.vol->filearray->getPointer(0));
    EXPECT_EQ(second->source->GetTextUtf8(), "<p>one</p>\n<b>two</b>");
    EXPECT_EQ(root.vol->undofiles->getPointer(second->undoindex), made);
    int kept = 0;
    for (int i = 0; i < root.vol->undofiles->getCapacity(); ++i)
        if (root.vol->undofiles->getPointer(i)) ++kept;
    EXPECT_EQ(kept, 1);

    // Undo puts back the version of the first run.
    const char* failure = nullptr;
    EXPECT_EQ(UndoMajorChange(second, &failure), 0);
    auto* back = static_cast<fileinfoclass*>(root.vol->filearray->getPointer(0));
    EXPECT_EQ(back, made);
    EXPECT_EQ(back->source->GetTextUtf8(), "<P>one</P>\n<B>two</B>");
    EXPECT_EQ(back->undoindex, -1);
    EXPECT_TRUE(back->source->GetModified());
    EXPECT_EQ(UndoMajorChange(back, &failure), 1);
}

// The tool's output lines of every kind (ASCII, Latin-1, wider characters, empty, longer than a
// shared chunk takes) become the new document, which then edits like any other: a changed line
// never touches its neighbours, and the old version kept for undo is untouched.
TEST_F(EngineRuns, ToolOutputLinesEditAlone)
{
    const std::string longLine = "<i>" + std::string(40000, 'x') + "</i>";
    const std::string text =
        "<p>one</p>\n<p>Stra\xC3\x9F"
        "e</p>\n\n<b>\xD0\xBF\xD1\x80</b>\n" +
        longLine + "\n<p>end</p>\n";
    fileinfoclass* f = addDocument(text, "/w/kinds.html");
    f->UpdateFileType();
    ASSERT_NE(f->source->GetSyntaxParser(), nullptr);
    current = f;
    ASSERT_EQ(RunTool(JobTypeUpperCase, ToolReplaceDocument), 0);
    auto* made = static_cast<fileinfoclass*>(root.vol->filearray->getPointer(0));
    ASSERT_NE(made, f);
    const std::string upperLong = "<I>" + std::string(40000, 'x') + "</I>";
    EXPECT_EQ(made->source->GetTextUtf8(),
              "<P>one</P>\n<P>Stra\xC3\x9F"
              "e</P>\n\n<B>\xD0\xBF\xD1\x80</B>\n" +
                  upperLong + "\n<P>end</P>");
    EXPECT_EQ(made->source->GetSyntaxParser(), f->source->GetSyntaxParser());

    TCustomMemoSource* s = made->source;
    s->JumpTo(3, 1);
    s->InsertString(U"\u20ac");
    s->JumpTo(0, 3);
    s->DeleteRight(3);
    s->JumpTo(0, 5);
    s->InsertString(U"ab");
    s->JumpTo(0, 2);
    s->DeleteLine();
    EXPECT_EQ(s->GetTextUtf8(),
              "<P>one</P>\n<P>\xE2\x82\xAC"
              "Stra\xC3\x9F"
              "e</P>\n\xD0\xBF\xD1\x80</B>\n" +
                  upperLong + "\nab<P>end</P>");
    s->Undo();
    EXPECT_EQ(s->GetStrCount(), 6);
    EXPECT_EQ(s->GetLine(2), U"");
    EXPECT_EQ(s->GetLine(3), U"\u043f\u0440</B>");
    EXPECT_EQ(f->source->GetTextUtf8(), text.substr(0, text.size() - 1));

    // Taking the tool back gives the old version; the new one and its lines go.
    const char* failure = nullptr;
    EXPECT_EQ(UndoMajorChange(made, &failure), 0);
    EXPECT_EQ(root.vol->filearray->getPointer(0), f);
    EXPECT_EQ(f->source->GetTextUtf8(), text.substr(0, text.size() - 1));
}

// A tool result marked incomplete leaves the document as it was and frees both handles.
TEST_F(EngineRuns, ToolWithoutReplacementLeavesTheDocument)
{
    fileinfoclass* f = addDocument("<p>x</p>\n");
    current = f;
    ASSERT_EQ(RunTool(JobTypeUpperCase, 0), 0);
    EXPECT_EQ(root.vol->filearray->getPointer(0), f);
    EXPECT_EQ(f->source->GetTextUtf8(), "<p>x</p>");
    EXPECT_EQ(liveHandles(), baseHandles);
}

TEST(EngineFailureBox, HighestCodeWins)
{
    qor::platform::ScriptedUiService ui;
    qor::platform::setUiService(&ui);
    RegisterMainWindow(nullptr);
    ReportEngineFailure(0);
    ReportEngineFailure(16 | 4);
    ReportEngineFailure(32);
    const auto calls = ui.calls();
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].caption, "ZEVE Rezevazev: QorRunJob() Failed");
    EXPECT_EQ(calls[0].text.rfind("QorRunJob() failed. ", 0), 0u);
    EXPECT_NE(calls[0].text.find("if you believe that you've found a bug or need assistance."),
              std::string::npos);
    EXPECT_EQ(calls[1].caption, "ZEVE Rezevazev: QorFreeHandle() Failed");
    EXPECT_EQ(calls[1].flags & qor::platform::MB_ICONMASK, unsigned(qor::platform::MB_ICONERROR));
    qor::platform::setUiService(nullptr);
}

}  // namespace
