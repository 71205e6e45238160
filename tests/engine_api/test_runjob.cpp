// Running a job: the runner's checks and codes, the validation run with its result, the
// result files, and the end-of-run dialogue with the completion box and the viewer.

#include <fcntl.h>
#include <malloc.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/cfgstore.h"
#include "engine/configclass.h"
#include "engine/msgstore.h"
#include "engine/validateargs.h"
#include "engine_api/handletable.h"
#include "engine_api/jobclass.h"
#include "engine_api/progress.h"
#include "engine_api/resultclass.h"
#include "engine_api/runjob.h"
#include "engine_fixture.h"
#include "foundation/allocation.h"
#include "platform/durablefile.h"
#include "platform/folders.h"
#include "platform/namedlock.h"
#include "platform/writetarget.h"
#include "tests/as_other_user.h"
#include "tests/door_plants.h"
#include "tests/foreign_links.h"
#include "tests/scoped_env.h"
#include "tests/test_files.h"
#include "tests/under_asan.h"
#include "tools/cfgwriter/cfgwriter.h"

namespace {

using qor::platform::IDNO;
using qor::platform::IDYES;
using qor::platform::MB_ICONERROR;
using qor::platform::MB_ICONINFORMATION;
using qor::platform::MB_ICONQUESTION;
using qor::platform::MB_YESNO;
using Lines = std::vector<std::string>;

const int Window = 9;
const char* const Viewer = "qor-test-viewer";

// General option bits (1003).
const int UseVal = 0x1;
const int NeverOpenVal = 0x2;
const int AlwaysOpen = 0x4;
const int NoViewIfClean = 0x8;

class RunJobTest : public EngineTest {
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        folder = qor::platform::tempDir() + "/runjob-" + std::to_string(getpid()) + "-" +
                 ::testing::UnitTest::GetInstance()->current_test_info()->name();
        ::mkdir(folder.c_str(), 0700);
        page = folder + "/page.htm";
        for (const std::string& f : {page, page + ".val", folder + "/output.txt", folder + "/mine.txt"})
            std::remove(f.c_str());

        config = QorGetNewHandle(1);
        job = QorGetNewHandle(2);
        ASSERT_GE(config, 0);
        ASSERT_GE(job, 0);
        options = static_cast<ConfigClass*>(qorapi::GetObjectByHandle(config, ObjectTypeConfiguration));
        // A tag database with one user-defined tag whose end tag is required.
        options->CreateCfgStore(1);
        CfgBuilder builder(*options->GetCfgStore());
        builder.Begin();
        const int html = builder.AddCategory("HTML");
        builder.AddTagName("p", html, 0);
        builder.ActivateCategory(html);
        builder.ExpandAll();
        // Tags may stand anywhere: the document needs no container for its p.
        options->Validator.ValidatorFlags40 |= ValidatorBits::TagRangeAlwaysValid;
        options->General.OutputViewer = Viewer;
        options->General.OutputFile = (folder + "/output.txt").c_str();
        options->General.Flags40 = 0;
        QorSetInteger(job, 5001, JobTypeValidate);
        QorSetFlag(job, 2000, 0, 0);  // no job flags: no progress window
    }

    void TearDown() override
    {
        qorapi::setProgressService(nullptr);
        EngineTest::TearDown();
    }

    // The text handed over whole, as the editor hands over an open document.
    void handOver(const std::string& text)
    {
        QorSetFlag(job, 2000, JobFlagFileJob, 0);
        QorSetInteger(job, 5000, JobSourceFromLines);
        QorSetInteger(job, 5003, 0);
        QorSetString(job, 8002, text.c_str());
        QorSetString(job, 8000, page.c_str());
    }

    void setLines(const Lines& lines)
    {
        QorSetInteger(job, 5003, 0);
        for (const std::string& line : lines) QorSetString(job, 8002, line.c_str());
    }

    // A file job on page.htm holding the text.
    void fileJob(const std::string& text)
    {
        writeFile(page, text);
        QorSetString(job, 8000, page.c_str());
        QorSetFlag(job, 2000, JobFlagFileJob, 1);
    }

    int run() { return qorapi::runJob(Window, config, job, 0); }

    // The one box of a document the run could not read: a plain sentence, not a fault of the
    // call.
    void expectDocumentBox(const std::string& sentence)
    {
        const std::vector<Call> shown = boxes();
        ASSERT_EQ(shown.size(), 1u) << sentence;
        EXPECT_EQ(shown[0].caption, "ZEVE Rezevazev: Cannot Read Document");
        EXPECT_EQ(shown[0].text, sentence);
        EXPECT_EQ(shown[0].flags, qor::platform::MB_ICONERROR | qor::platform::MB_SETFOREGROUND);
    }

    std::vector<Call> launches() const
    {
        std::vector<Call> result;
        for (const Call& call : ui.calls())
            if (call.kind == "startProgram") result.push_back(call);
        return result;
    }

    std::string folder;
    std::string page;
    int config = -1;
    int job = -1;
    ConfigClass* options = nullptr;
};

const char* const Clean = "<p>text</p>\n";
const char* const Faulty = "<p>text\n";  // the end tag is required

TEST_F(RunJobTest, BadHandlesAreRefusedWithTheBox)
{
    EXPECT_EQ(qorapi::runJob(Window, config, 999, 0), -1);
    expectErrorBox("QorRunJob", "bad handle");
    ui.clear();
    EXPECT_EQ(qorapi::runJob(Window, job, job, 0), -2);  // a job is no configuration
    expectErrorBox("QorRunJob", "bad handle");
    EXPECT_EQ(QorGetNumberOfHandles(0), 2);
}

TEST_F(RunJobTest, FailuresLeaveNoResultAndReleaseTheRunLock)
{
    const std::string cannotValidate =
        "Cannot perform the validation because there are no user defined tag names in the "
        "configuration. Is a valid configuration loaded? Make sure that the default "
        "configuration file specifies the correct file with full path information in the "
        "General tab of the Validator Engine Options.";
    const std::string missing = folder + "/missing.cfg";
    const std::string damaged = folder + "/damaged.cfg";
    {
        std::ofstream out(damaged, std::ios::binary);
        out << "not a tag database";
    }
    enum Database { Loaded, NeverLoaded, Missing, Damaged };
    struct Row {
        const char* name;
        int jobType;
        bool missingFile;
        Database database;
        int code;
        const char* caption;  // the one box expected, or null for none
        std::string text;
    } rows[] = {
        {"type 0", 0, false, Loaded, -3, "ZEVE Rezevazev: Error", errorText("QorRunJob", "bad job type")},
        {"type 7", 7, false, Loaded, -3, "ZEVE Rezevazev: Error", errorText("QorRunJob", "bad job type")},
        {"missing file", 1, true, Loaded, -11, nullptr, ""},
        // The box says which file the person has to mend, and why it did not load.
        {"nothing loaded", 6, false, NeverLoaded, -19, "ZEVE Rezevazev: Cannot Validate",
         cannotValidate + " The default configuration file is \"" + folder + "/never.cfg\"."},
        {"database missing", 6, false, Missing, -19, "ZEVE Rezevazev: Cannot Validate",
         cannotValidate + " The configuration file \"" + missing +
             "\" could not be loaded. The file does not exist or cannot be read."},
        {"database damaged", 6, false, Damaged, -19, "ZEVE Rezevazev: Cannot Validate",
         cannotValidate + " The configuration file \"" + damaged +
             "\" could not be loaded. The file contains corrupt data, is not a configuration file, or "
             "is for a different version of Qor ZEVE Rezevazev."},
    };
    for (const Row& row : rows) {
        QorSetInteger(job, 5001, row.jobType);
        QorSetInteger(job, 5000, JobSourceFromLines);
        QorSetFlag(job, 2000, JobFlagFileJob, row.missingFile ? 1 : 0);
        QorSetString(job, 8000, row.missingFile ? (folder + "/missing.htm").c_str() : "");
        int handle = config;
        if (row.database != Loaded) {
            handle = QorGetNewHandle(1);
            QorSetString(handle, 7000, (folder + "/never.cfg").c_str());
            if (row.database != NeverLoaded) {
                QorSetString(handle, 7000, (row.database == Missing ? missing : damaged).c_str());
                EXPECT_LT(QorHTMLConfiguration(0, handle, 1), 0) << row.name;
            }
        }
        ui.clear();
        const int before = QorGetNumberOfHandles(0);
        EXPECT_EQ(qorapi::runJob(Window, handle, job, 0), row.code) << row.name;
        EXPECT_EQ(QorGetNumberOfHandles(0), before) << row.name;
        const auto shown = boxes();
        if (!row.caption) {
            EXPECT_TRUE(shown.empty()) << row.name;
        } else {
            ASSERT_EQ(shown.size(), 1u) << row.name;
            EXPECT_EQ(shown[0].caption, row.caption) << row.name;
            EXPECT_EQ(shown[0].text, row.text) << row.name;
            EXPECT_EQ(shown[0].owner, 0u) << row.name;
            EXPECT_EQ(shown[0].flags & MB_ICONERROR, MB_ICONERROR) << row.name;
        }
        // The run lock is free again.
        qor::platform::NamedLock lock("QorRunJobSemaphore");
        EXPECT_EQ(lock.acquire(0), qor::platform::LockResult::Acquired) << row.name;
        lock.release();
        if (handle != config) QorFreeHandle(handle, 0);
    }
}

TEST_F(RunJobTest, ValidationOfLinesAnswersAResult)
{
    setLines({"<p>text</p>", "<p>more"});
    const int result = run();
    ASSERT_GE(result, 0);
    EXPECT_EQ(QorGetIntegerEZ(result, 6000), 1);  // the unclosed second p
    EXPECT_GT(QorGetIntegerEZ(result, 6002), 0);  // the report
    EXPECT_EQ(QorGetFlag(result, 3001, ResultStateFailed), 0);
    EXPECT_EQ(getCurrentRun(), nullptr);
    // Lines given by the caller: nothing is written and no viewer is offered.
    EXPECT_TRUE(ui.calls().empty());
    EXPECT_FALSE(fileExists(folder + "/output.txt"));

    // A second run on the same job makes a result of its own.
    const int second = run();
    ASSERT_GE(second, 0);
    EXPECT_NE(second, result);
    EXPECT_EQ(QorGetIntegerEZ(second, 6000), 1);
}

// A run's private copy of the options takes a handle of its own: counted, kept against a
// caller's free, and gone with the result that holds the run.
TEST_F(RunJobTest, TheRunsCopyOfTheOptionsHasAHandle)
{
    setLines({"<p>text</p>"});
    const int result = run();
    ASSERT_GE(result, 0);
    EXPECT_EQ(QorGetNumberOfHandles(0), 4);  // configuration, job, result, the run's copy
    int copy = -1;
    for (int handle = 0; handle < 8; ++handle)
        if (handle != config && handle != job && handle != result && qorapi::GetObjectByHandle(handle, -1))
            copy = handle;
    ASSERT_GE(copy, 0);
    EXPECT_NE(qorapi::GetObjectByHandle(copy, ObjectTypeConfiguration), nullptr);
    EXPECT_EQ(QorFreeHandle(copy, 0), copy);
    EXPECT_EQ(QorGetNumberOfHandles(0), 4);
    // The result still reads its run's options.
    EXPECT_GT(QorGetIntegerEZ(result, 6002), 0);
    // A second run on the same result's job makes a copy of its own; freeing a result frees
    // its copy.
    const int second = run();
    ASSERT_GE(second, 0);
    EXPECT_EQ(QorGetNumberOfHandles(0), 6);
    EXPECT_EQ(QorFreeHandle(result, 0), result);
    EXPECT_EQ(QorFreeHandle(second, 0), second);
    EXPECT_EQ(QorGetNumberOfHandles(0), 2);
    // Freeing everything leaves nothing, the runs' copies included.
    ASSERT_GE(run(), 0);
    EXPECT_EQ(QorFreeHandle(0, 1), 0);
    EXPECT_EQ(QorGetNumberOfHandles(0), 0);
}

// The structure text asked for by job flag 0x8000 is the outline the report ends with (its
// lines are shared, not copied); lines added to either text afterwards stay in their own.
TEST_F(RunJobTest, StructureTextIsTheReportsOutline)
{
    setLines({"<p>one</p>", "<p>two", "<p>three</p>"});
    QorSetFlag(job, 2000, JobFlagStructureText, 1);
    const int result = run();
    ASSERT_GE(result, 0);
    auto lines = [&](int count, int id) {
        Lines text;
        for (int i = 0; i < QorGetIntegerEZ(result, count); ++i) {
            const char* line = QorGetString2(result, id, i);
            text.push_back(line ? line : "(null)");
        }
        return text;
    };
    const Lines report = lines(6002, 12000);
    const Lines outline = lines(6004, 12002);
    ASSERT_GE(outline.size(), 3u);
    ASSERT_GT(report.size(), outline.size());
    EXPECT_EQ(Lines(report.end() - static_cast<long>(outline.size()), report.end()), outline);
    EXPECT_EQ(QorGetString2(result, 12002, static_cast<int>(outline.size())), nullptr);
    EXPECT_EQ(QorGetString2(result, 12002, -1), nullptr);

    QorSetString(result, 9001, "report goes on");
    QorSetString(result, 9003, "outline goes on");
    QorSetString(result, 9003, " and on");
    EXPECT_EQ(lines(6002, 12000).back(), "report goes on");
    Lines longer = outline;
    longer.push_back("outline goes on and on");
    EXPECT_EQ(lines(6004, 12002), longer);

    // Prepared for another run, the result keeps both texts as they are.
    auto* object = static_cast<ResultClass*>(qorapi::GetObjectByHandle(result, ObjectTypeResult));
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(object->ResetForRun(1), 0);
    EXPECT_EQ(lines(6004, 12002), longer);
    QorSetString(result, 9003, "!");
    longer.back() += "!";
    EXPECT_EQ(lines(6004, 12002), longer);
    EXPECT_EQ(lines(6002, 12000).back(), "report goes on");
}

TEST_F(RunJobTest, ResultFileNameFollowsTheValOption)
{
    struct Row {
        int general;
        const char* presetOutput;  // null: none
        std::string written;
    } rows[] = {
        {UseVal | AlwaysOpen, nullptr, page + ".val"},
        {AlwaysOpen, nullptr, folder + "/output.txt"},
        {UseVal | AlwaysOpen, "mine.txt", folder + "/mine.txt"},
    };
    for (const Row& row : rows) {
        ui.clear();
        options->General.Flags40 = row.general;
        fileJob(Faulty);
        QorSetString(job, 8001, row.presetOutput ? (folder + "/" + row.presetOutput).c_str() : "");
        const int result = run();
        ASSERT_GE(result, 0);
        EXPECT_STREQ(QorGetString(job, 8001), row.written.c_str());
        EXPECT_EQ(QorGetFlag(job, 2000, JobFlagWriteOutputFile), 1);
        // The report, with the job's line ends (CR LF by default).
        const std::string report = readFile(row.written);
        EXPECT_NE(report.find("\r\n"), std::string::npos) << row.written;
        EXPECT_EQ(report.find("\r\n"), report.find('\n') - 1);
        EXPECT_EQ(readFile(page), Faulty);  // the document itself is left alone
        // Always open: the viewer starts on the result file without a question.
        EXPECT_TRUE(boxes().empty());
        const auto started = launches();
        ASSERT_EQ(started.size(), 1u);
        EXPECT_EQ(started[0].caption, Viewer);
        EXPECT_EQ(started[0].args, Lines{row.written});
        std::remove(row.written.c_str());
    }
}

TEST_F(RunJobTest, ViewerQuestion)
{
    const std::string question = "The validation check of \"" + page +
                                 "\" is complete. This document contains 1 error(s) "
                                 "and 0 warning(s). Do you want to open the viewer with the results?";
    for (int answer : {IDNO, IDYES}) {
        ui.clear();
        ui.queueAnswer(answer);
        fileJob(Faulty);
        ASSERT_GE(run(), 0);
        const auto shown = boxes();
        ASSERT_EQ(shown.size(), 1u);
        EXPECT_EQ(shown[0].caption, "ZEVE Rezevazev: Open Viewer?");
        EXPECT_EQ(shown[0].text, question);
        EXPECT_EQ(shown[0].owner, static_cast<uint32_t>(Window));
        EXPECT_EQ(shown[0].flags, MB_ICONQUESTION | MB_YESNO);
        EXPECT_EQ(launches().size(), answer == IDYES ? 1u : 0u);
        EXPECT_TRUE(fileExists(folder + "/output.txt"));  // kept: the document has an error
    }
}

TEST_F(RunJobTest, CompletionBoxInsteadOfViewerForValFiles)
{
    options->General.Flags40 = UseVal | NeverOpenVal;
    fileJob(Faulty);
    ASSERT_GE(run(), 0);
    const auto shown = boxes();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].caption, "ZEVE Rezevazev: Validation Check Complete");
    EXPECT_EQ(shown[0].text, "The validation check of \"" + page +
                                 "\" is complete. This document contains 1 error(s) and 0 "
                                 "warning(s). The output file \"" +
                                 page + ".val\" was created with the validation results.");
    EXPECT_EQ(shown[0].flags, MB_ICONINFORMATION);
    EXPECT_TRUE(launches().empty());

    // Job flags that silence the box; job flags 128/256 replace the General option.
    for (int flags : {0x1, 0x2, 0x800, 0x1000}) {
        ui.clear();
        QorSetFlag(job, 2000, flags, 1);
        ASSERT_GE(run(), 0);
        EXPECT_TRUE(ui.calls().empty()) << flags;
        QorSetFlag(job, 2000, flags, 0);
    }
    ui.clear();
    ui.queueAnswer(IDNO);
    QorSetFlag(job, 2000, JobFlagOverrideNeverOpenVal,
               1);  // 256 clear: "never open .val files" is off for this job
    ASSERT_GE(run(), 0);
    ASSERT_EQ(boxes().size(), 1u);
    EXPECT_EQ(boxes()[0].caption, "ZEVE Rezevazev: Open Viewer?");
}

TEST_F(RunJobTest, CleanResultFileIsRemovedWhenNobodyLooks)
{
    struct Row {
        const char* name;
        int jobFlags;
        int answer;  // to the question, when one is asked
        bool asked;
        bool kept;
    } rows[] = {
        {"quiet job", 0x2, IDYES, false, false},
        {"declined", 0, IDNO, true, false},
        {"key=value report", 0x1, IDYES, false, true},
        {"viewed", 0, IDYES, true, true},
    };
    for (const Row& row : rows) {
        ui.clear();
        options->General.Flags40 = NoViewIfClean;
        fileJob(Clean);
        QorSetFlag(job, 2000, JobFlagKeyValueReport | JobFlagNoCompletionBox, 0);
        QorSetFlag(job, 2000, row.jobFlags, 1);
        ui.queueAnswer(row.answer);
        ASSERT_GE(run(), 0) << row.name;
        EXPECT_EQ(boxes().size(), row.asked ? 1u : 0u) << row.name;
        EXPECT_EQ(fileExists(folder + "/output.txt"), row.kept) << row.name;
        std::remove((folder + "/output.txt").c_str());
    }
    // With messages the viewer opens without a question.
    ui.clear();
    QorSetFlag(job, 2000, JobFlagKeyValueReport | JobFlagNoCompletionBox, 0);
    fileJob(Faulty);
    ASSERT_GE(run(), 0);
    EXPECT_TRUE(boxes().empty());
    EXPECT_EQ(launches().size(), 1u);
}

TEST_F(RunJobTest, ViewerThatCannotStart)
{
    options->General.Flags40 = AlwaysOpen;
    ui.setLaunchResult(false);
    fileJob(Faulty);
    ASSERT_GE(run(), 0);
    const auto shown = boxes();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].caption, "ZEVE Rezevazev: Error Starting Application");
    EXPECT_EQ(shown[0].text, std::string("There was an error starting the application \"") + Viewer + "\".");
    EXPECT_EQ(shown[0].owner, static_cast<uint32_t>(Window));

    // A file name that looks like an option reaches the viewer as a path.
    ui.clear();
    ui.setLaunchResult(true);
    EXPECT_EQ(qorapi::startViewer(Window, 0, "-rf", "viewer", 0), 1);
    ASSERT_EQ(launches().size(), 1u);
    EXPECT_EQ(launches()[0].args, Lines{"./-rf"});
}

TEST_F(RunJobTest, OutputFileThatCannotBeWritten)
{
    // The configured output file lies in a folder that does not exist.
    options->General.Flags40 = AlwaysOpen;
    options->General.OutputFile = (folder + "/no/such/folder/output.txt").c_str();
    fileJob(Faulty);
    const int result = run();
    ASSERT_GE(result, 0);
    EXPECT_EQ(QorGetFlag(result, 3000, ResultFlagOutputFileFailed), 1);
    const auto shown = boxes();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].caption, "ZEVE Rezevazev: Error Opening Output File");
    EXPECT_EQ(shown[0].text, "There was an error opening the output file \"" + folder +
                                 "/no/such/folder/output.txt\", which cannot be reached: the folder \"" +
                                 folder + "/no\" does not exist. ZEVE Rezevazev cannot continue "
                                 "with this operation.");
    EXPECT_EQ(shown[0].owner, static_cast<uint32_t>(Window));
    // A failed output offers no viewer.
    EXPECT_TRUE(launches().empty());
}

TEST_F(RunJobTest, InPlaceWriteNeedsAnExistingFile)
{
    // A lines job asking for its output to be written replaces the named file.
    QorSetInteger(job, 5001, JobTypeCopyText);
    setLines({"new"});
    QorSetFlag(job, 2000, JobFlagWriteOutputFile, 1);
    QorSetString(job, 8001, (folder + "/target.txt").c_str());
    std::remove((folder + "/target.txt").c_str());
    int result = run();
    ASSERT_GE(result, 0);
    EXPECT_EQ(QorGetFlag(result, 3000, ResultFlagOutputFileFailed), 1);
    ASSERT_EQ(boxes().size(), 1u);
    EXPECT_EQ(boxes()[0].caption, "ZEVE Rezevazev: Error Renaming File");
    EXPECT_EQ(boxes()[0].text, "There was an error trying to rename the file \"" + folder +
                                   "/target.txt\", which does not exist. ZEVE Rezevazev cannot continue "
                                   "with this operation.");

    // A folder is never replaced.
    ui.clear();
    ::mkdir((folder + "/target.txt").c_str(), 0700);
    result = run();
    ASSERT_GE(result, 0);
    EXPECT_EQ(QorGetFlag(result, 3000, ResultFlagOutputFileFailed), 1);
    struct stat info;
    ASSERT_EQ(::stat((folder + "/target.txt").c_str(), &info), 0);
    EXPECT_TRUE(S_ISDIR(info.st_mode));
    ::rmdir((folder + "/target.txt").c_str());

    ui.clear();
    writeFile(folder + "/target.txt", "old\n");
    result = run();
    ASSERT_GE(result, 0);
    EXPECT_EQ(QorGetFlag(result, 3000, ResultFlagOutputFileFailed), 0);
    EXPECT_EQ(readFile(folder + "/target.txt"), "new\r\n");
    EXPECT_TRUE(boxes().empty());
}

// The report is written as it is made: a write that fails partway (a full disk) leaves the
// report before it as it was and no part of the new one, and the result says the write failed.
TEST_F(RunJobTest, AReportWhoseWriteFailsLeavesTheOneBefore)
{
    options->General.Flags40 = UseVal | AlwaysOpen;
    const std::string report = page + ".val";
    writeFile(report, "the report before\n");
    // A page whose report (which lists it) takes several writes; the second one fails.
    std::string text;
    for (int i = 0; text.size() < (256u << 10); ++i)
        text += "<p>line " + std::to_string(i) + " <blink>x</blink>\n";
    fileJob(text);
    static int writes;
    writes = 0;
    qor::platform::DurableCalls& calls = qor::platform::durableCalls();
    const qor::platform::DurableCalls system = calls;
    calls.write = [](int fd, const void* data, size_t count) -> ssize_t {
        if (++writes < 2) return ::write(fd, data, count);
        errno = ENOSPC;
        return -1;
    };
    const int result = run();
    calls = system;
    ASSERT_GE(result, 0);
    EXPECT_GE(writes, 2);
    EXPECT_EQ(QorGetFlag(result, 3000, ResultFlagOutputFileFailed), 1);
    EXPECT_EQ(readFile(report), "the report before\n");
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        EXPECT_EQ(entry.path().filename().string().find(".qor-write-"), std::string::npos)
            << entry.path() << " left behind";
    EXPECT_TRUE(launches().empty());

    // With the disk back, the same run writes the whole report: the result's report, every
    // line with the job's line end (CR LF by default).
    ui.clear();
    const int again = run();
    ASSERT_GE(again, 0);
    EXPECT_EQ(QorGetFlag(again, 3000, ResultFlagOutputFileFailed), 0);
    std::string expected;
    for (int i = 0; i < QorGetIntegerEZ(again, 6002); ++i)
        expected += QorGetString2(again, 12000, i) + std::string("\r\n");
    EXPECT_GT(expected.size(), text.size());
    EXPECT_TRUE(readFile(report) == expected)
        << readFile(report).size() << " bytes written of " << expected.size();
}

// A page in a folder another user writes: the report beside it, the backup of a tool's write and
// the page a tool writes back never reach the person's file through that user's link, and the
// person's own link is followed as before.
TEST_F(RunJobTest, ReportsAndToolsNeverWriteThroughAnotherUsersLink)
{
    ForeignLinks fl;
    SKIP_WITHOUT_FOREIGN_LINKS(fl);
    const std::string shared = fl.shared() + "/valpage.html";
    const std::string mine = fl.home() + "/mine.val";
    options->General.Flags40 = UseVal | AlwaysOpen;
    for (const ForeignLinks::Target& row : fl.targets(mine)) {
        ui.clear();
        writeFile(shared, Faulty);
        std::remove(mine.c_str());
        const std::string report = fl.plant("valpage.html.val", row.to, row.foreign);
        ASSERT_FALSE(report.empty());
        QorSetString(job, 8000, shared.c_str());
        QorSetString(job, 8001, "");
        QorSetFlag(job, 2000, JobFlagFileJob, 1);
        const int result = run();
        ASSERT_GE(result, 0) << row.what;
        EXPECT_EQ(QorGetFlag(result, 3000, ResultFlagOutputFileFailed), 0) << row.what;
        EXPECT_TRUE(fl.personFileKept()) << row.what;
        EXPECT_FALSE(fileExists(fl.fresh())) << row.what;
        EXPECT_TRUE(boxes().empty()) << row.what;
        // The viewer opens the report under the name the run gave it.
        ASSERT_EQ(launches().size(), 1u) << row.what;
        EXPECT_EQ(launches()[0].args, Lines{report});
        if (row.foreign) {
            EXPECT_TRUE(ForeignLinks::isRegular(report)) << row.what;
            EXPECT_NE(readFile(report).find("error"), std::string::npos) << row.what;
        } else {
            EXPECT_TRUE(ForeignLinks::isLink(report));
            EXPECT_NE(readFile(mine).find("error"), std::string::npos) << "followed, as before";
        }
    }

    // Convert (a tool writing the page back): a page that is another user's link to the
    // person's file is not even read, and the refusal names the link, its owner and its target.
    ui.clear();
    options->General.Flags40 = 0;
    QorSetFlag(config, 1005, 1, 1);  // leave ".bak" files
    const std::string page = fl.plant("convert.html", fl.personFile());
    QorSetString(job, 8000, page.c_str());
    QorSetString(job, 8001, "");
    QorSetInteger(job, 5001, JobTypeCopyText);
    EXPECT_EQ(run(), -11);
    EXPECT_TRUE(fl.personFileKept());
    EXPECT_TRUE(ForeignLinks::isLink(page));
    EXPECT_FALSE(fileExists(page + ".bak"));
    ASSERT_EQ(boxes().size(), 1u);
    EXPECT_EQ(boxes()[0].caption, "ZEVE Rezevazev: Cannot Read Document");
    for (const std::string& word : {page, "of user " + qor::platform::userName(fl.other()), fl.personFile()})
        EXPECT_NE(boxes()[0].text.find(word), std::string::npos) << word << " in " << boxes()[0].text;

    // The page's own backup name planted as a link: the backup is a file of its own.
    ui.clear();
    writeFile(shared, "a\nb\n");
    const std::string backup = fl.plant("valpage.html.bak", fl.personFile());
    QorSetString(job, 8000, shared.c_str());
    QorSetString(job, 8001, "");
    const int result = run();
    ASSERT_GE(result, 0);
    EXPECT_EQ(QorGetFlag(result, 3000, ResultFlagOutputFileFailed), 0);
    EXPECT_TRUE(fl.personFileKept());
    EXPECT_EQ(readFile(shared), "a\r\nb\r\n");
    EXPECT_TRUE(ForeignLinks::isRegular(backup));
    EXPECT_EQ(readFile(backup), "a\nb\n");
}

// The engine's writers against every plant of another user in a shared folder, open and
// sticky: the report (F12's ".val", the output file) and a page written back in place with its
// ".bak". The person's files stay as they were, and what failed is told in words. Root passes a
// sticky folder's rule (only an entry's owner may remove or replace it): the person is also a
// user of no account, in a child, whom the rule binds.
enum class EngineWriter { Report, InPlace };
enum class Person { Root, User };

// The person who is not root: neither the superuser nor the plants' owner, "nobody".
OtherUser normalUser() { return {OtherUser::nobody().uid - 1, OtherUser::nobody().gid - 1}; }

// The words a refusal holds; null where the write goes through, and what stood at the name is
// replaced by a file of the person's.
const char* plantRefusal(EngineWriter writer, Plant plant, bool sticky, Person person)
{
    const bool bound = sticky && person == Person::User;
    if (plant == Plant::LinkOnTheWay) return "on the way is a symbolic link of user nobody";
    if (writer == EngineWriter::Report) {
        if (plant == Plant::Folder) return "is a folder of user nobody, not a regular file";
        if (plant == Plant::Fifo) return "is a named pipe of user nobody, not a regular file";
        if (plant == Plant::LinkAtName && bound) return "(what stands there is a symbolic link of user nobody to \"";
        return nullptr;
    }
    // At the backup's name, what stands there is removed first.
    if (!bound) return plant == Plant::Folder ? "(it is a folder of user nobody)" : nullptr;
    if (plant == Plant::Folder)
        return "(it is a folder of user nobody, and this folder lets only its owner remove it)";
    if (plant == Plant::Fifo)
        return "(it is a named pipe of user nobody, and this folder lets only its owner remove it)";
    if (plant == Plant::LinkAtName) return "(it is a symbolic link of user nobody to \"";
    return nullptr;
}

class RunJobPlants : public RunJobTest,
                     public ::testing::WithParamInterface<std::tuple<EngineWriter, Plant, bool, Person>> {};

TEST_P(RunJobPlants, PersonsFilesKeptAndRefusalsSaid)
{
    // Named one by one: the checks below are a lambda, and clang before 16 lets none capture a
    // structured binding.
    const EngineWriter writer = std::get<0>(GetParam());
    const Plant plant = std::get<1>(GetParam());
    const bool sticky = std::get<2>(GetParam());
    const Person person = std::get<3>(GetParam());
    // A person other than root cannot pass the test's own temporary folder: the files then lie
    // in the system's.
    std::optional<ScopedEnv> systemTemp;
    if (person == Person::User) systemTemp.emplace("TMPDIR", "/tmp");
    ForeignLinks fl;
    SKIP_WITHOUT_FOREIGN_LINKS(fl);
    // The report's name, or for a page written back its backup's name, is where the plant
    // stands; a link on the way leads the page's own folder into the person's home.
    const std::string leaf = writer == EngineWriter::Report ? "page.html.val" : "page.html.bak";
    const std::string planted = layPlant(fl, plant, leaf, sticky);
    ASSERT_FALSE(planted.empty());
    // The fixture's folder is named after the test, whose name here holds a slash.
    page = fl.home() + "/report-page.htm";
    std::string input = page;
    if (writer == EngineWriter::Report) {
        writeFile(page, Faulty);
        QorSetString(job, 8001, planted.c_str());
    } else {
        QorSetInteger(job, 5001, JobTypeCopyText);
        QorSetFlag(config, 1005, 1, 1);  // leave ".bak" files
        input = plant == Plant::LinkOnTheWay ? fl.shared() + "/site/page.html" : fl.shared() + "/page.html";
        if (plant != Plant::LinkOnTheWay) writeFile(input, "a\nb\n");
        else writeFile(fl.home() + "/page.html", ForeignLinks::PersonText);
        QorSetString(job, 8001, "");
    }
    QorSetString(job, 8000, input.c_str());
    QorSetFlag(job, 2000, JobFlagFileJob, 1);
    if (person == Person::User) {
        // The person's home, files and page are the person's own.
        for (const std::string& own :
             {fl.home(), fl.personFile(), page, fl.home() + "/page.html", fl.shared() + "/page.html"})
            if (ForeignLinks::exists(own)) {
                ASSERT_EQ(::lchown(own.c_str(), normalUser().uid, normalUser().gid), 0) << own;
            }
    }
    const auto kept = [&] { return personFilesKept(fl, leaf) && personFilesKept(fl, "page.html"); };
    std::unique_ptr<LinkSwapper> swapper;
    if (plant == Plant::SwapLoop) {
        swapper = std::make_unique<LinkSwapper>(fl, planted, fl.personFile());
        ASSERT_TRUE(swapper->running());
    }

    const auto check = [&] {
        if (plant == Plant::SwapLoop) {
            for (int i = 0; i < 60; ++i) {
                const int result = run();
                ASSERT_GE(result, 0);
                QorFreeHandle(result, 0);
                ASSERT_TRUE(kept()) << "run " << i;
            }
            return;
        }
        if (writer == EngineWriter::InPlace && plant == Plant::LinkOnTheWay) {
            // The page itself lies behind the other user's link: it is not read at all.
            EXPECT_EQ(run(), -11);
            EXPECT_TRUE(kept());
            ASSERT_EQ(boxes().size(), 1u);
            EXPECT_NE(boxes()[0].text.find(plantRefusal(writer, plant, sticky, person)), std::string::npos)
                << boxes()[0].text;
            return;
        }
        const int result = run();
        ASSERT_GE(result, 0) << (boxes().empty() ? std::string() : boxes()[0].text);
        EXPECT_TRUE(kept());
        const char* words = plantRefusal(writer, plant, sticky, person);
        EXPECT_EQ(QorGetFlag(result, 3000, ResultFlagOutputFileFailed), words ? 1 : 0);
        if (words) {
            ASSERT_FALSE(boxes().empty());
            EXPECT_NE(boxes()[0].text.find(words), std::string::npos) << boxes()[0].text;
            if (writer == EngineWriter::InPlace && plant != Plant::LinkOnTheWay) {
                EXPECT_EQ(readFile(input), "a\nb\n") << "the page is not written without its backup";
            }
        } else {
            EXPECT_TRUE(ForeignLinks::isRegular(planted));
            if (writer == EngineWriter::InPlace) {
                EXPECT_EQ(readFile(planted), "a\nb\n");
            }
        }
    };
    if (person == Person::User)
        EXPECT_TRUE(RunAsOtherUser(normalUser(), check));
    else
        check();
}

INSTANTIATE_TEST_SUITE_P(
    Table, RunJobPlants,
    ::testing::Combine(::testing::Values(EngineWriter::Report, EngineWriter::InPlace),
                       ::testing::ValuesIn(allPlants()), ::testing::Bool(),
                       ::testing::Values(Person::Root, Person::User)),
    [](const ::testing::TestParamInfo<std::tuple<EngineWriter, Plant, bool, Person>>& info) {
        return std::string(std::get<0>(info.param) == EngineWriter::Report ? "Report" : "InPlace") +
               plantName(std::get<1>(info.param)) + (std::get<2>(info.param) ? "Sticky" : "Open") +
               (std::get<3>(info.param) == Person::User ? "User" : "");
    });

// The page itself swapped for another user's link to the person's file, on every road that
// reads a page by its name (F12 and the drop window validate it, Convert and the drop window's
// tools rewrite it): the run reads nothing through the link, so nothing of the person's file
// reaches a report, a backup or a box, and the person is told why the page was not read.
enum class PageRoad { Validate, Convert };

class RunJobPageReads : public RunJobTest,
                        public ::testing::WithParamInterface<std::tuple<PageRoad, Plant, bool, Person>> {};

Lines resultTexts(int result);

// Every file under a folder (not following links) with its bytes.
std::vector<std::pair<std::string, std::string>> filesUnder(const std::string& top)
{
    std::vector<std::pair<std::string, std::string>> found;
    std::error_code e;
    for (auto it = std::filesystem::recursive_directory_iterator(top, e);
         !e && it != std::filesystem::recursive_directory_iterator(); it.increment(e))
        if (it->is_regular_file(e) && !it->is_symlink(e)) found.emplace_back(it->path(), readFile(it->path()));
    return found;
}

TEST_P(RunJobPageReads, NothingOfThePersonsFileIsReadThroughTheLink)
{
    const PageRoad road = std::get<0>(GetParam());
    const Plant plant = std::get<1>(GetParam());
    const bool sticky = std::get<2>(GetParam());
    const Person person = std::get<3>(GetParam());
    std::optional<ScopedEnv> systemTemp;
    if (person == Person::User) systemTemp.emplace("TMPDIR", "/tmp");
    ForeignLinks fl;
    SKIP_WITHOUT_FOREIGN_LINKS(fl);
    // The person's page that the other user swapped: a link at its name to the person's file,
    // its folder a link into the person's home, or a link put there and taken away in a loop.
    const std::string input = layPlant(fl, plant, "page.html", sticky);
    ASSERT_FALSE(input.empty());
    options->General.Flags40 = UseVal | AlwaysOpen;
    if (road == PageRoad::Convert) {
        QorSetInteger(job, 5001, JobTypeCopyText);
        QorSetFlag(config, 1005, 1, 1);  // leave ".bak" files
    }
    QorSetString(job, 8000, input.c_str());
    QorSetString(job, 8001, "");
    QorSetFlag(job, 2000, JobFlagFileJob, 1);
    if (person == Person::User)
        for (const std::string& own : {fl.home(), fl.personFile(), fl.home() + "/page.html"})
            if (ForeignLinks::exists(own)) {
                ASSERT_EQ(::lchown(own.c_str(), normalUser().uid, normalUser().gid), 0) << own;
            }
    std::unique_ptr<LinkSwapper> swapper;
    if (plant == Plant::SwapLoop) {
        swapper = std::make_unique<LinkSwapper>(fl, input, fl.personFile());
        ASSERT_TRUE(swapper->running());
    }
    const std::string secret = ForeignLinks::PersonText;
    const auto check = [&] {
        for (int i = 0; i < (plant == Plant::SwapLoop ? 60 : 1); ++i) {
            ui.clear();
            const int result = run();
            if (result >= 0) {
                for (const std::string& line : resultTexts(result))
                    ASSERT_EQ(line.find("the person's own"), std::string::npos) << line;
                QorFreeHandle(result, 0);
            }
            ASSERT_TRUE(personFilesKept(fl, "page.html")) << "run " << i;
            for (const auto& [path, bytes] : filesUnder(fl.shared()))
                ASSERT_EQ(bytes.find(secret), std::string::npos) << path << " quotes the person's file";
            for (const Call& box : boxes())
                ASSERT_EQ(box.text.find(secret), std::string::npos) << box.text;
            EXPECT_TRUE(launches().empty()) << "no report of the person's file to view";
            if (plant == Plant::SwapLoop) continue;
            // The person is told which link the page was not read through, and whose it is.
            EXPECT_EQ(result, -11);
            ASSERT_EQ(boxes().size(), 1u);
            EXPECT_EQ(boxes()[0].caption, "ZEVE Rezevazev: Cannot Read Document");
            const std::string words = plant == Plant::LinkAtName
                                          ? "is a symbolic link of user nobody to \"" + fl.personFile()
                                          : "on the way is a symbolic link of user nobody to \"" + fl.home();
            EXPECT_NE(boxes()[0].text.find(words), std::string::npos) << boxes()[0].text;
        }
    };
    if (person == Person::User)
        EXPECT_TRUE(RunAsOtherUser(normalUser(), check));
    else
        check();
}

INSTANTIATE_TEST_SUITE_P(
    Table, RunJobPageReads,
    ::testing::Combine(::testing::Values(PageRoad::Validate, PageRoad::Convert),
                       ::testing::Values(Plant::LinkAtName, Plant::LinkOnTheWay, Plant::SwapLoop), ::testing::Bool(),
                       ::testing::Values(Person::Root, Person::User)),
    [](const ::testing::TestParamInfo<std::tuple<PageRoad, Plant, bool, Person>>& info) {
        return std::string(std::get<0>(info.param) == PageRoad::Validate ? "Validate" : "Convert") +
               plantName(std::get<1>(info.param)) + (std::get<2>(info.param) ? "Sticky" : "Open") +
               (std::get<3>(info.param) == Person::User ? "User" : "");
    });

// The report's date is the date of the file the run read, from its descriptor; a text handed
// over under the name of another user's link tells no date of the file the link leads to.
TEST_F(RunJobTest, TheReportsDateIsThatOfTheFileRead)
{
    fileJob(Clean);
    const struct timespec times[2] = {{0, UTIME_OMIT}, {1262347200, 0}};  // 2010-01-01 12:00 UTC
    ASSERT_EQ(::utimensat(AT_FDCWD, page.c_str(), times, 0), 0);
    const auto dateLine = [this](const std::string& name, bool handed) {
        if (handed) handOver(Clean);
        QorSetString(job, 8000, name.c_str());
        const int result = run();
        std::string found;
        for (const std::string& line : resultTexts(result))
            if (line.rfind("File date is ", 0) == 0) found = line;
        if (result >= 0) QorFreeHandle(result, 0);
        return found;
    };
    const std::string read = dateLine(page, false);
    EXPECT_NE(read.find("2010"), std::string::npos) << read;
    EXPECT_EQ(dateLine(page, true), read);

    ForeignLinks fl;
    SKIP_WITHOUT_FOREIGN_LINKS(fl);
    ASSERT_EQ(::utimensat(AT_FDCWD, fl.personFile().c_str(), times, 0), 0);
    EXPECT_EQ(dateLine(fl.plant("page.html", fl.personFile()), true), "");
}

// A private page's report quotes it: it is no more readable than the page.
TEST_F(RunJobTest, AReportIsNoMoreReadableThanItsPage)
{
    const mode_t mask = ::umask(022);
    options->General.Flags40 = UseVal;
    for (const mode_t mode : {mode_t(0600), mode_t(0644)}) {
        std::remove((page + ".val").c_str());
        fileJob(Faulty);
        ASSERT_EQ(::chmod(page.c_str(), mode), 0);
        const int result = run();
        ASSERT_GE(result, 0);
        struct stat info;
        ASSERT_EQ(::stat((page + ".val").c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & 0777, mode);
    }
    ::umask(mask);
}

TEST_F(RunJobTest, RestoreBackupPutsTheOldFileBack)
{
    writeFile(folder + "/a.txt", "new");
    writeFile(folder + "/a.txt.bak", "old");
    EXPECT_EQ(qorapi::restoreBackup((folder + "/a.txt").c_str(), (folder + "/a.txt.bak").c_str()), 1);
    EXPECT_EQ(readFile(folder + "/a.txt"), "old");
    EXPECT_FALSE(fileExists(folder + "/a.txt.bak"));
    EXPECT_EQ(qorapi::restoreBackup((folder + "/a.txt").c_str(), (folder + "/a.txt.bak").c_str()), 0);
}

TEST_F(RunJobTest, ValidationShowsAndHidesTheProgressWindow)
{
    qorapi::RecordingProgressService progress;
    qorapi::setProgressService(&progress);
    options->progressLeft = 30;
    options->progressTop = 40;
    Lines lines(200, "<p>x</p>");
    setLines(lines);
    QorSetFlag(job, 2000, JobFlagShowProgress | JobFlagHideProgressAtEnd, 1);
    ASSERT_GE(run(), 0);
    const auto calls = progress.calls();
    ASSERT_GE(calls.size(), 5u);
    EXPECT_EQ(calls[0].kind, "create");
    EXPECT_EQ(calls[0].a, 30);
    EXPECT_EQ(calls[0].b, 40);
    EXPECT_EQ(calls[1].kind, "setCaption");
    EXPECT_EQ(calls[1].text, "Qor ZEVE Rezevazev Lite v3.50");
    EXPECT_EQ(calls.back().kind, "hide");
    const std::vector<int> positions = progress.positions();
    ASSERT_FALSE(positions.empty());
    EXPECT_EQ(positions.front(), 0);
    EXPECT_EQ(positions.back(), 100);
    for (size_t i = 1; i < positions.size(); ++i) EXPECT_GT(positions[i], positions[i - 1]);
    JobClass* jobObject = static_cast<JobClass*>(qorapi::GetObjectByHandle(job, ObjectTypeJob));
    EXPECT_EQ(jobObject->progressBar, nullptr);
    EXPECT_EQ(jobObject->totalLines, 200);

    // Without 0x40000 the window stays up; with "never show" nothing is shown at all.
    progress.clear();
    QorSetFlag(job, 2000, JobFlagHideProgressAtEnd, 0);
    ASSERT_GE(run(), 0);
    EXPECT_NE(progress.calls().back().kind, "hide");
    qorapi::progressWindowDestroy();
    progress.clear();
    options->General.Flags40 |= GeneralBits::NeverShowProgressBar;
    ASSERT_GE(run(), 0);
    EXPECT_TRUE(progress.calls().empty());
    // The recording service ends with this test; it must not be left installed for TearDown.
    qorapi::setProgressService(nullptr);
}

}  // namespace

namespace {

// The service of a host without a person at the screen, that records instead of starting.
class UnattendedUi : public qor::platform::NonInteractiveUiService {
public:
    int started = 0;

protected:
    bool launchProgram(const std::string&, const std::vector<std::string>&) override
    {
        ++started;
        return true;
    }
    bool launchDocument(const std::string&) override
    {
        ++started;
        return true;
    }
};

}  // namespace

// Only a regular file is read: a pipe would never end and a device has no end; both fail as
// a file that cannot be opened, at once, with no result. A system file that tells a size of
// 0 is read to its end.
TEST_F(RunJobTest, FileJobsReadOnlyRegularFiles)
{
    const std::string pipe = folder + "/pipe.htm";
    std::remove(pipe.c_str());
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    QorSetFlag(job, 2000, JobFlagFileJob, 1);
    const int handles = QorGetNumberOfHandles(0);
    for (const std::string& name : {pipe, std::string("/dev/zero"), std::string("/dev/null"), folder}) {
        QorSetString(job, 8000, name.c_str());
        EXPECT_EQ(run(), -11) << name;
        EXPECT_EQ(QorGetNumberOfHandles(0), handles) << name;
    }
    std::remove(pipe.c_str());

    // /proc/self/status tells a size of 0 but holds lines.
    QorSetString(job, 8000, "/proc/self/status");
    const int result = run();
    ASSERT_GE(result, 0);
    JobClass* object = static_cast<JobClass*>(qorapi::GetObjectByHandle(job, ObjectTypeJob));
    EXPECT_GT(object->documentToChange().getNumberOfLines(), 3);
}

// With nobody at the screen the viewer question is answered "No": nothing is started.
TEST_F(RunJobTest, UnattendedRunStartsNoViewer)
{
    UnattendedUi unattended;
    qor::platform::setUiService(&unattended);
    testing::internal::CaptureStderr();
    fileJob(Faulty);
    const int result = run();
    const std::string shown = testing::internal::GetCapturedStderr();
    qor::platform::setUiService(&ui);
    ASSERT_GE(result, 0);
    EXPECT_NE(shown.find("Do you want to open the viewer"), std::string::npos) << shown;
    EXPECT_EQ(unattended.started, 0);

    // Nor where the options open the viewer without asking.
    qor::platform::setUiService(&unattended);
    for (int general : {AlwaysOpen, NoViewIfClean}) {
        options->General.Flags40 = general;
        testing::internal::CaptureStderr();
        EXPECT_GE(run(), 0) << general;
        testing::internal::GetCapturedStderr();
        EXPECT_EQ(unattended.started, 0) << general;
    }
    qor::platform::setUiService(&ui);
}

namespace {

// The errors of a result as "line:column text", in the order they were found.
std::vector<std::string> errorPlaces(int result)
{
    std::vector<std::string> places;
    const int kept = QorGetIntegerEZ(result, 6003);
    for (int i = 1; i <= kept; ++i) {
        if (QorGetInteger2EZ(result, 15000, i) != MessageKindError) continue;
        const char* text = QorGetString2(result, 12001, i);
        places.push_back(std::to_string(QorGetInteger2EZ(result, 15001, i)) + ":" +
                         std::to_string(QorGetInteger2EZ(result, 15002, i)) + " " + (text ? text : ""));
    }
    return places;
}

}  // namespace

// A NUL byte in a file is reported at its place and read as a space: the rest of its line is
// still checked (the unclosed p behind the second one).
TEST_F(RunJobTest, NulBytesAreReportedAndTheLineGoesOn)
{
    const std::string nul =
        "Found a NUL character (a byte of value 0), which an HTML document cannot contain. It "
        "was read as a space, so that the rest of the line is checked.";
    fileJob(std::string("<p>a\0b</p>\n<p>c\0</p><p>d\n", 25));
    const int result = run();
    ASSERT_GE(result, 0);
    const std::vector<std::string> errors = errorPlaces(result);
    ASSERT_EQ(errors.size(), 3u);
    EXPECT_EQ(errors[0], "1:5 " + nul);
    EXPECT_EQ(errors[1], "2:5 " + nul);
    EXPECT_EQ(errors[2].substr(0, 2), "2:") << errors[2];
    EXPECT_EQ(QorGetIntegerEZ(result, 6000), 3);
    JobClass* object = static_cast<JobClass*>(qorapi::GetObjectByHandle(job, ObjectTypeJob));
    EXPECT_STREQ(object->documentToChange().getLineText(1), "<p>c </p><p>d");
}

// Bytes the process holds on its heap now.
long long heapInUse()
{
    const struct mallinfo2 info = mallinfo2();
    return static_cast<long long>(info.uordblks + info.hblkhd);
}

// A large page is not held in memory through the run and after it: its lines are read back
// from the file as the run, the job's lines (10000) and the texts read them. The messages are
// those of the same page handed over as lines, which are held.
TEST_F(RunJobTest, ALargePageIsReadBackFromItsFileWithTheSameMessages)
{
    Lines lines;
    std::string text;
    for (int i = 0; text.size() < (16u << 20); ++i) {
        lines.push_back(i % 40000 == 39999 ? "<p>a paragraph left open " + std::to_string(i)
                                           : "<p>paragraph " + std::to_string(i) +
                                                 " with words enough to be as long as a line of prose</p>");
        text += lines.back() + (i % 3 ? "\n" : "\r\n");
    }
    setLines(lines);
    const int handedOver = run();
    ASSERT_GE(handedOver, 0);
    const std::vector<std::string> expected = errorPlaces(handedOver);
    ASSERT_GE(expected.size(), 5u);
    EXPECT_EQ(QorFreeHandle(handedOver, 0), handedOver);
    QorSetInteger(job, 5003, 0);

    fileJob(text);
    const long long before = heapInUse();
    const int result = run();
    ASSERT_GE(result, 0);
    EXPECT_EQ(errorPlaces(result), expected);
    // The result holds its report (which lists the page); the job, its document.
    EXPECT_EQ(QorFreeHandle(result, 0), result);
    EXPECT_LT(heapInUse() - before, static_cast<long long>(text.size() / 2))
        << "the job's document of a page of " << text.size() << " bytes";
    for (size_t i : {size_t(0), lines.size() / 2, lines.size() - 1, size_t(1)})
        EXPECT_STREQ(QorGetString2(job, 10000, static_cast<int>(i)), lines[i].c_str()) << i;
}

namespace {

// What a result tells of a page: its counts, its errors with their places, and its texts but
// for the lines that tell when the file was changed and when and how long the run was.
struct Verdict {
    int errors = -1;
    int warnings = -1;
    int kept = -1;
    std::vector<std::string> places;
    Lines texts;
    bool operator==(const Verdict&) const = default;
};

Lines resultTexts(int result);

Verdict verdictOf(int result)
{
    Verdict verdict;
    if (result < 0) return verdict;
    verdict.errors = QorGetIntegerEZ(result, 6000);
    verdict.warnings = QorGetIntegerEZ(result, 6001);
    verdict.kept = QorGetIntegerEZ(result, 6003);
    verdict.places = errorPlaces(result);
    // Nor the file's time of change, which the page handed over under its name may not have.
    for (std::string& line : resultTexts(result))
        if (line.rfind("File date is ", 0) != 0) verdict.texts.push_back(std::move(line));
    QorFreeHandle(result, 0);
    return verdict;
}

std::ostream& operator<<(std::ostream& out, const Verdict& verdict)
{
    return out << verdict.errors << " errors, " << verdict.warnings << " warnings, " << verdict.kept << " kept, "
               << verdict.texts.size() << " text lines";
}

// Where the texts of two verdicts part.
std::string textDifference(const Verdict& a, const Verdict& b)
{
    for (size_t i = 0; i < std::min(a.texts.size(), b.texts.size()); ++i)
        if (a.texts[i] != b.texts[i]) return "; text line " + std::to_string(i) + ": " + a.texts[i].substr(0, 200) + " | " + b.texts[i].substr(0, 200);
    return a.texts.size() == b.texts.size() ? "" : "; one text is longer";
}

}  // namespace

// A page with one long line at its start, in its middle or at its end gives the verdict of the
// same text handed over, whatever its size: lines and pages just under and over each size the
// file is read in (a piece, the reach of a line record, the longest line a piece holds) and
// decided by (mapped from 64 KB on, read as the run goes above 3 MB), with a progress bar and
// without.
TEST_F(RunJobTest, APageWithALongLineGivesTheVerdictOfTheHandedOverText)
{
    options->General.Flags40 = NeverOpenVal;
    const std::string before = "<p>one</p>\n<p>two\r\n";
    const std::string after = "<p>three</p>\n<p>four";
    // Of each length, the line itself: an open paragraph, its end tag required. Made in place:
    // copies of pages of 16 MB cost the test more than its runs.
    const auto page = [&](int length, char where) {
        std::string text;
        text.reserve(before.size() + after.size() + static_cast<size_t>(length) + 2);
        const auto line = [&] {
            text += "<p>";
            text.append(static_cast<size_t>(length) - 3, 'a');
        };
        if (where == 's') {
            line();
            text += "\n" + before + after;
        } else if (where == 'm') {
            text += before;
            line();
            text += "\r\n" + after;
        } else {
            text += before + after + "\n";
            line();
        }
        return text;
    };
    const int overhead = static_cast<int>(page(3, 's').size()) - 3;
    std::vector<int> lengths;
    for (int size : {64 << 10, 1 << 20, 4 << 20})
        for (int off : {-1, 1}) lengths.push_back(size + off);
    for (int size : {64 << 10, 3 << 20})
        for (int off : {-1, 0, 1}) lengths.push_back(size + off - overhead);
    // Each length at every place.
    std::vector<std::pair<int, char>> cases;
    for (int length : lengths)
        for (char where : {'s', 'm', 'e'}) cases.emplace_back(length, where);
    // The longest line a piece holds is 16 MB less 2 bytes, its line end included: at each
    // place the line that just fits and the one a byte longer (its line end is LF at the
    // start, CR LF in the middle, none at the end). Pages of 16 MB are the dearest here: no
    // more of them.
    const int most = (16 << 20) - 2;
    for (const auto& [length, where] : std::vector<std::pair<int, char>>{
             {most - 1, 's'}, {most, 's'}, {most - 2, 'm'}, {most - 1, 'm'}, {most, 'e'}, {most + 1, 'e'}})
        cases.emplace_back(length, where);
    for (const auto& [length, where] : cases) {
        const std::string text = page(length, where);
        SCOPED_TRACE(std::to_string(length) + " in a page of " + std::to_string(text.size()) + " at " + where);
        handOver(text);
        const Verdict handedOver = verdictOf(run());
        ASSERT_EQ(handedOver.errors, 3) << handedOver;
        // With a progress bar, as the editor runs it, the page's lines are counted first.
        for (bool progress : {false, true}) {
            QorSetInteger(job, 5003, 0);
            fileJob(text);
            QorSetFlag(job, 2000, JobFlagShowProgress, progress ? 1 : 0);
            const Verdict file = verdictOf(run());
            EXPECT_EQ(file, handedOver) << progress << " " << file << textDifference(file, handedOver);
        }
    }
}

// A page of NUL bytes reports them up to the error limit and stops there, with the counts of
// the same page handed over, just under, at and over the limit and the dropped messages held.
TEST_F(RunJobTest, NulBytesPastTheErrorLimitAreCountedAsTheHandedOverOnes)
{
    options->General.Flags40 = NeverOpenVal;
    const int limit = options->Validator.MaximumErrors;
    const int held = MsgStore::DroppedMessagesHeld;
    for (int nuls : {limit - 1, limit, limit + 1, limit + held - 1, limit + held, limit + held + 1, 1 << 20}) {
        SCOPED_TRACE(nuls);
        // Handed over a line at a time, each NUL byte as C0 80.
        Lines handed = {"<p>a</p>", "<p>"};
        std::string bytes = "<p>a</p>\n<p>";
        for (int i = 0; i < nuls; ++i) {
            handed.back() += "\xC0\x80";
            bytes += '\0';
            if (i % 1000 == 999) {
                handed.emplace_back();
                bytes += "\n";
            }
        }
        handed.back() += "</p>";
        bytes += "</p>\n";
        QorSetFlag(job, 2000, JobFlagFileJob, 0);
        QorSetInteger(job, 5000, JobSourceFromLines);
        QorSetString(job, 8000, page.c_str());
        setLines(handed);
        const Verdict handedOver = verdictOf(run());
        EXPECT_EQ(handedOver.errors, nuls <= limit ? nuls : limit + 1) << handedOver;
        QorSetInteger(job, 5003, 0);
        fileJob(bytes);
        const Verdict file = verdictOf(run());
        EXPECT_EQ(file, handedOver) << file << textDifference(file, handedOver);
    }
}

// Stored limits of 0 (or below) and a stored line length of 0 are read as the options dialog
// takes them: a run stops after the first error with the termination message, and the report
// still holds every message's heading and text, wrapped at the smallest width.
TEST_F(RunJobTest, StoredNumbersOutOfRangeLeaveTheRunItsMessages)
{
    useFreshRegistry();
    for (const int stored : {0, -1}) {
        SCOPED_TRACE(stored);
        {
            qor::platform::TRegistry registry;
            ASSERT_TRUE(registry.OpenKey(
                "\\Software\\Velmora\\Qor ZEVE Rezevazev Lite v2\\Validator DLL\\Validator", true));
            registry.WriteInteger("MaximumErrors", stored);
            registry.WriteInteger("LineLength", stored);
        }
        ASSERT_EQ(options->ReadOptionsFromRegistry(), 0);
        std::string text;
        for (int i = 0; i < 60; ++i) text += "<bogus>\n";  // not in the database
        setLines({});
        handOver(text);
        const int result = run();
        ASSERT_GE(result, 0);
        // The first error, then the termination message (which is always kept).
        EXPECT_EQ(QorGetIntegerEZ(result, 6000), 2);
        const Lines report = resultTexts(result);
        const auto holds = [&](const std::string& start) {
            return std::any_of(report.begin(), report.end(),
                               [&](const std::string& line) { return line.rfind(start, 0) == 0; });
        };
        EXPECT_TRUE(holds("[Qor] Error number 1")) << "the first heading";
        EXPECT_TRUE(holds("[Qor] Error number 2")) << "the termination's heading";
        for (const std::string& line : report) {
            if (line.rfind("[Qor]", 0) == 0) {
                EXPECT_LE(line.size(), 20u) << line;
            }
        }
        QorFreeHandle(result, 0);
    }
}

// A page whose NUL bytes reach the error limit stops where they did: the termination message
// stands at the line of the NUL that reached it, and the lines up to it count as checked,
// whether the page is read by name or handed over.
TEST_F(RunJobTest, NulBytesPastTheErrorLimitStopTheRunWhereTheyReachIt)
{
    options->General.Flags40 = NeverOpenVal;
    const int limit = options->Validator.MaximumErrors;
    const std::string text = "<p>a</p>\n<p>b</p>\n" + std::string(static_cast<size_t>(limit) + 5, '\0') +
                             "\n<p>c</p>\n<p>d</p>\n";
    std::string handedLine = "";
    for (int i = 0; i < limit + 5; ++i) handedLine += "\xC0\x80";
    for (bool byName : {true, false}) {
        SCOPED_TRACE(byName ? "by name" : "handed over");
        QorSetInteger(job, 5003, 0);
        if (byName) {
            fileJob(text);
        } else {
            QorSetFlag(job, 2000, JobFlagFileJob, 0);
            QorSetInteger(job, 5000, JobSourceFromLines);
            QorSetString(job, 8000, page.c_str());
            setLines({"<p>a</p>", "<p>b</p>", handedLine, "<p>c</p>", "<p>d</p>"});
        }
        const int result = run();
        ASSERT_GE(result, 0);
        EXPECT_EQ(QorGetIntegerEZ(result, 6000), limit + 1);
        const int kept = QorGetIntegerEZ(result, 6003);
        int terminationLine = -1;
        for (int i = 1; i <= kept; ++i) {
            const char* message = QorGetString2(result, 12001, i);
            if (message && std::string(message).rfind("Terminating validation", 0) == 0)
                terminationLine = QorGetInteger2EZ(result, 15001, i);
        }
        EXPECT_EQ(terminationLine, 3);
        const Lines report = resultTexts(result);
        const auto holds = [&](const std::string& start) {
            return std::any_of(report.begin(), report.end(),
                               [&](const std::string& line) { return line.rfind(start, 0) == 0; });
        };
        // (The line of the lines checked also tells the seconds, which resultTexts leaves out.)
        EXPECT_TRUE(holds(" Number of lines in document: 5 (60.0% of lines checked)"));
        QorFreeHandle(result, 0);
    }
}

// A caller that asks for no limit (the largest number) gets every error counted, but a page of
// NULs, which makes an error of every byte, keeps no more than the most a run keeps: its report
// (every kept message with a piece of its line) stays bounded however long the page goes on.
// Just under, at and over the bound, and far over it.
TEST_F(RunJobTest, APageOfNulsKeepsNoMoreThanTheMostErrorsARunKeeps)
{
    options->General.Flags40 = NeverOpenVal;
    options->Validator.MaximumErrors = INT_MAX;
    const int most = MsgStore::MostKeptPerKind;
    size_t reportAtMost = 0;
    for (const int nuls : {most - 1, most, most + 1, 3 * most}) {
        SCOPED_TRACE(nuls);
        QorSetInteger(job, 5003, 0);
        fileJob(std::string(static_cast<size_t>(nuls), '\0'));
        const int result = run();
        ASSERT_GE(result, 0);
        EXPECT_EQ(QorGetIntegerEZ(result, 6000), nuls);
        const int kept = QorGetIntegerEZ(result, 6003);
        EXPECT_GE(kept, std::min(nuls, most));
        EXPECT_LE(kept, std::min(nuls, most) + 5);  // and the page's comments
        size_t bytes = 0;
        for (const std::string& line : resultTexts(result)) bytes += line.size() + 1;
        // A few hundred bytes a kept message, never more however long the page goes on.
        EXPECT_LT(bytes, static_cast<size_t>(most + 1) * 700);
        if (nuls == most) reportAtMost = bytes;
        if (nuls > most) {
            EXPECT_LT(bytes, reportAtMost + 2000);
        }
        QorFreeHandle(result, 0);
    }
}

// A page of NULs handed over costs about what a page of blanks costs: each run of NULs on a
// line is kept as one place, not a place for each. So does a page with a NUL every other byte
// (a UTF-16 page without its byte-order mark, read as bytes), and one with NULs at uneven
// distances costs less than twice the blanks: the places are coded by their distances, not
// held as numbers.
TEST_F(RunJobTest, APageOfNulsHandedOverCostsWhatBlanksCost)
{
#ifdef QOR_TEST_UNDER_ASAN
    GTEST_SKIP() << "the address sanitizer's allocator gives the system's heap figures no bytes";
#endif
    const size_t size = 4u << 20;
    std::string nuls;
    for (size_t i = 0; i < size; ++i) nuls += "\xC0\x80";
    std::string everyOther;
    for (size_t i = 0; i < size / 2; ++i) everyOther += "a\xC0\x80";
    // NULs at uneven distances, one to four bytes apart.
    std::string uneven;
    for (unsigned seed = 7; uneven.size() < size;) {
        seed = seed * 1103515245u + 12345u;
        uneven.append((seed >> 16) % 4, 'a');
        uneven += "\xC0\x80";
    }
    const std::string blanks(size, ' ');
    const std::string* const pages[] = {&nuls, &everyOther, &uneven, &blanks};
    long long held[4] = {0, 0, 0, 0};
    for (int kind = 0; kind < 4; ++kind) {
        QorSetInteger(job, 5003, 0);
        const long long before = heapInUse();
        setLines({*pages[kind]});
        held[kind] = heapInUse() - before;
    }
    const long long blanksHeld = held[3];
    EXPECT_LT(held[0], blanksHeld + (1 << 20)) << "NULs " << held[0] << " bytes, blanks " << blanksHeld;
    EXPECT_LT(held[1], blanksHeld + (1 << 20))
        << "a NUL every other byte " << held[1] << " bytes, blanks " << blanksHeld;
    EXPECT_LT(held[2], 2 * blanksHeld)
        << "NULs at uneven distances " << held[2] << " bytes, blanks " << blanksHeld;
    JobClass* object = static_cast<JobClass*>(qorapi::GetObjectByHandle(job, ObjectTypeJob));
    EXPECT_EQ(object->documentToChange().getNulTotal(), 0);  // the blanks now
}

// A page that leaves its elements open costs a bounded amount a tag, not a text object for
// each one the end of the page reports: the peak memory of a run over 250,000 unclosed <p>
// tags, above that of a page of as many bytes of plain text, stays under 100 bytes a tag (it
// was 178). Each page is run in a child process of its own whose peak is measured from the
// run's start.
TEST_F(RunJobTest, UnclosedElementsCostABoundedAmountEach)
{
#ifdef QOR_TEST_UNDER_ASAN
    GTEST_SKIP() << "the address sanitizer's allocator keeps what is freed in quarantine";
#endif
    // Every tag is visited at the end of the page; only the first errors are kept, so that the
    // figure is the tags', not their messages'.
    options->Validator.MaximumErrors = 20;
    const int tags = 250000;
    // (The fixture's p needs its end tag.)
    std::string unclosed;
    std::string text;
    for (int i = 0; i < tags; ++i) {
        unclosed += "<p>";
        text += "abc";
    }
    // The peak resident memory of a run over the page above the memory held before it, in KB;
    // -1 when the peak cannot be measured, -2 when the run gave no result or no error on the
    // page of unclosed tags.
    auto peakOfRun = [&](const std::string& page) {
        fileJob(page);
        int channel[2];
        if (pipe(channel) != 0) return -1L;
        const pid_t child = fork();
        if (child == 0) {
            auto statusKb = [](const char* key) {
                std::ifstream status("/proc/self/status");
                for (std::string line; std::getline(status, line);)
                    if (line.rfind(key, 0) == 0) return std::stol(line.substr(std::strlen(key)));
                return -1L;
            };
            long growth = -1;
            // Writing 5 starts the peak again from the memory held now.
            std::ofstream clear("/proc/self/clear_refs");
            clear << "5" << std::flush;
            const long before = statusKb("VmRSS:");
            if (clear && before >= 0) {
                const int result = qorapi::runJob(Window, config, job, 0);
                const long peak = statusKb("VmHWM:");
                if (result < 0 || QorGetIntegerEZ(result, 6000) < (page == text ? 0 : 1))
                    growth = -2;
                else if (peak >= 0)
                    growth = peak - before;
            }
            const bool sent = write(channel[1], &growth, sizeof growth) == static_cast<ssize_t>(sizeof growth);
            _exit(sent ? 0 : 1);
        }
        close(channel[1]);
        long growth = -1;
        if (child < 0 || read(channel[0], &growth, sizeof growth) != static_cast<ssize_t>(sizeof growth))
            growth = -1;
        close(channel[0]);
        int status = 0;
        if (child > 0) waitpid(child, &status, 0);
        return growth;
    };
    const long plain = peakOfRun(text);
    const long open = peakOfRun(unclosed);
    ASSERT_NE(plain, -2);
    ASSERT_NE(open, -2);
    if (plain < 0 || open < 0) GTEST_SKIP() << "the process's peak memory cannot be measured here";
    EXPECT_LT((open - plain) * 1024, 100L * tags) << "unclosed tags " << open << " KB, plain text " << plain << " KB";
}

// A text handed over whole ends its lines at CR, LF and CR LF alike: the fault on line 5 is
// reported there.
TEST_F(RunJobTest, LoneCarriageReturnsEndLinesOfAHandedOverText)
{
    for (const char* text : {"<p>1</p>\r<p>2</p>\r<p>3</p>\r<p>4</p>\r<p>5\r",
                             "<p>1</p>\r\n<p>2</p>\r<p>3</p>\n<p>4</p>\r\n<p>5"}) {
        QorSetInteger(job, 5003, 0);
        QorSetString(job, 8002, text);
        const int result = run();
        ASSERT_GE(result, 0);
        const std::vector<std::string> errors = errorPlaces(result);
        ASSERT_EQ(errors.size(), 1u) << text;
        EXPECT_EQ(errors[0].substr(0, 2), "5:") << errors[0];
    }
}

// A client that frees a stale handle twice must not reach the run's own objects: the slot
// may now hold the run's private options, which only the run frees, and a double free changes
// nothing.
TEST_F(RunJobTest, AStaleHandleNeverReachesARunsPrivateObjects)
{
    setLines({Faulty});
    const int first = QorGetNewHandle(2);
    const int second = QorGetNewHandle(2);
    ASSERT_GE(second, 0);
    EXPECT_EQ(QorFreeHandle(first, 0), first);
    EXPECT_EQ(QorFreeHandle(second, 0), second);
    const int handles = QorGetNumberOfHandles(0);

    const int result = run();
    ASSERT_GE(result, 0);
    EXPECT_EQ(QorGetNumberOfHandles(0), handles + 2) << "the result and the run's options";
    // The client's double free of its stale handle.
    EXPECT_EQ(QorFreeHandle(second, 0), second);
    const int fresh = QorGetNewHandle(2);
    ASSERT_GE(fresh, 0);
    EXPECT_EQ(QorFreeHandle(result, 0), result);
    EXPECT_NE(qorapi::GetObjectByHandle(fresh, ObjectTypeJob), nullptr) << "the new job outlives the result";
    EXPECT_EQ(QorFreeHandle(fresh, 0), fresh);
    EXPECT_EQ(QorGetNumberOfHandles(0), handles);
}

namespace {

// The code points of a UTF-8 text (the test's own texts are valid).
std::u32string codePoints(const std::string& utf8)
{
    std::u32string out;
    for (size_t i = 0; i < utf8.size();) {
        const auto c = static_cast<unsigned char>(utf8[i]);
        const int length = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
        char32_t value = length == 1 ? c : c & (0x7F >> length);
        for (int k = 1; k < length; ++k)
            value = value << 6 | (static_cast<unsigned char>(utf8[i + k]) & 0x3F);
        out.push_back(value);
        i += static_cast<size_t>(length);
    }
    return out;
}

// The text in UTF-16 or UTF-32 (unit size 2 or 4) of either byte order, with its mark.
std::string wideBytes(const std::string& utf8, int unitSize, bool bigEndian)
{
    std::string out;
    auto unit = [&](char32_t u) {
        for (int k = 0; k < unitSize; ++k) {
            const int shift = bigEndian ? 8 * (unitSize - 1 - k) : 8 * k;
            out.push_back(static_cast<char>((u >> shift) & 0xFF));
        }
    };
    unit(0xFEFF);
    for (char32_t c : codePoints(utf8)) {
        if (unitSize == 2 && c >= 0x10000) {
            unit(0xD800 + ((c - 0x10000) >> 10));
            unit(0xDC00 + ((c - 0x10000) & 0x3FF));
        } else {
            unit(c);
        }
    }
    return out;
}

}  // namespace

// A page saved in UTF-16 or UTF-32 with its byte-order mark gives the messages, lines and
// columns of the same page saved in UTF-8, not a NUL character error per ASCII letter.
TEST_F(RunJobTest, WidePagesGiveTheMessagesOfTheirUtf8Form)
{
    const std::string page8 = "<p>caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80 <p>two\r\n<p>three</p>\n";
    fileJob(page8);
    const int reference = run();
    ASSERT_GE(reference, 0);
    const std::vector<std::string> expected = errorPlaces(reference);
    ASSERT_FALSE(expected.empty());
    struct Form {
        const char* name;
        int unitSize;
        bool bigEndian;
    } forms[] = {
        {"UTF-16LE", 2, false}, {"UTF-16BE", 2, true}, {"UTF-32LE", 4, false}, {"UTF-32BE", 4, true}};
    for (const Form& form : forms) {
        fileJob(wideBytes(page8, form.unitSize, form.bigEndian));
        const int result = run();
        ASSERT_GE(result, 0) << form.name;
        EXPECT_EQ(errorPlaces(result), expected) << form.name;
        EXPECT_EQ(QorGetIntegerEZ(result, 6000), QorGetIntegerEZ(reference, 6000)) << form.name;
    }
}

// Faults inside a wide page are characters of their own: they neither end the page nor shift
// the places of what follows them, and each is reported where it stands. A cut last unit (the
// odd last byte of a UTF-16 page, what a file cut short leaves) is reported at its place
// besides. The same page handed over as a caller marks its faults gives the same messages.
TEST_F(RunJobTest, FaultsInsideAWidePageStayInTheirPlace)
{
    const std::string cut =
        "3:1 The page ends in bytes that are no whole character of its encoding (a UTF-16 page of an "
        "odd number of bytes, or a UTF-32 page cut short). They were read as the replacement "
        "character U+FFFD; the end of the file is probably missing.";
    const std::string badUnit =
        " Found an invalid UTF-16 unit (half of a surrogate pair without its other half), which is "
        "no character. It was read as the replacement character U+FFFD.";
    // A lone high surrogate before "<p>", a lone low one after it, then a cut last unit.
    static const char bytes[] = "\xFF\xFE\x00\xD8<\0p\0>\0\x00\xDCx\0\n\0<\0p\0>\0y\0\n\0!";
    fileJob(std::string(bytes, sizeof bytes - 1));
    const int result = run();
    ASSERT_GE(result, 0);
    std::vector<std::string> wide = errorPlaces(result);
    fileJob("\xEF\xBF\xBD<p>\xEF\xBF\xBDx\n<p>y\n\xEF\xBF\xBD");
    const int same = run();
    ASSERT_GE(same, 0);
    std::vector<std::string> expected = errorPlaces(same);
    expected.insert(expected.end(), {cut, "1:1" + badUnit, "1:7" + badUnit});
    std::sort(expected.begin(), expected.end());
    std::vector<std::string> sortedWide = wide;
    std::sort(sortedWide.begin(), sortedWide.end());
    EXPECT_EQ(sortedWide, expected);
    EXPECT_EQ(QorGetIntegerEZ(result, 6000), QorGetIntegerEZ(same, 6000) + 3);

    QorSetFlag(job, 2000, JobFlagFileJob, 0);
    QorSetInteger(job, 5000, JobSourceFromLines);
    setLines({"\xC0\x81<p>\xC0\x81x", "<p>y", "\xEF\xBF\xBD"});
    QorSetInteger(job, 5006, 1);
    const int handedOver = run();
    ASSERT_GE(handedOver, 0);
    EXPECT_EQ(errorPlaces(handedOver), wide);
    QorSetFlag(job, 2000, JobFlagFileJob, 1);

    // Whole units, the same page in UTF-16 big-endian and UTF-32: no such error.
    for (const std::string& whole :
         {std::string("\xFE\xFF\0<\0p\0>\0y", 10), std::string("\xFF\xFE\0\0<\0\0\0p\0\0\0>\0\0\0", 16)}) {
        fileJob(whole);
        const int clean = run();
        ASSERT_GE(clean, 0);
        for (const std::string& error : errorPlaces(clean))
            EXPECT_EQ(error.find("U+FFFD"), std::string::npos) << error;
    }
}

// The editor hands a cut wide page over as lines whose last ends in U+FFFD, and says so: the
// run counts what a file job of the same bytes counts.
TEST_F(RunJobTest, ACutWidePageHandedOverCountsAsTheFileJob)
{
    static const char bytes[] = "\xFF\xFE<\0p\0>\0y\0\n\0!";
    fileJob(std::string(bytes, sizeof bytes - 1));
    const int file = run();
    ASSERT_GE(file, 0);
    const std::vector<std::string> expected = errorPlaces(file);
    QorSetFlag(job, 2000, JobFlagFileJob, 0);
    QorSetInteger(job, 5000, JobSourceFromLines);
    setLines({"<p>y", "\xEF\xBF\xBD"});
    QorSetInteger(job, 5006, 1);
    const int lines = run();
    ASSERT_GE(lines, 0);
    EXPECT_EQ(errorPlaces(lines), expected);
    EXPECT_EQ(QorGetIntegerEZ(lines, 6000), QorGetIntegerEZ(file, 6000));
    // Cleared lines forget it.
    setLines({"<p>y", "\xEF\xBF\xBD"});
    const int cleared = run();
    ASSERT_GE(cleared, 0);
    EXPECT_EQ(QorGetIntegerEZ(cleared, 6000) + 1, QorGetIntegerEZ(file, 6000));
}

namespace {

// Both texts of a result, line by line, without the lines that tell the time of the run.
Lines resultTexts(int result)
{
    Lines text;
    for (int id : {12000, 12002}) {
        const int count = QorGetIntegerEZ(result, id == 12000 ? 6002 : 6004);
        for (int i = 0; i < count; ++i) {
            const char* line = QorGetString2(result, id, i);
            std::string kept = line ? line : "(null)";
            if (kept.find(" seconds") != std::string::npos || kept.find("File checked on") != std::string::npos)
                continue;
            text.push_back(std::move(kept));
        }
        text.push_back("--");
    }
    return text;
}

}  // namespace

// Whichever allocation of a run fails, the run answers the internal failure with its box and
// leaves no result: never a result whose report was cut short.
TEST_F(RunJobTest, AnAllocationFailureAnywhereInARunGivesNoResult)
{
    setLines({"<p>one</p>", "<p>two &amp; &nosuch; <x>", "<p>three</p>"});
    QorSetFlag(job, 2000, JobFlagStructureText, 1);
    const int reference = QorRunJob(Window, config, job, 0);
    ASSERT_GE(reference, 0);
    const Lines whole = resultTexts(reference);
    QorFreeHandle(reference, 0);
    const int handles = QorGetNumberOfHandles(0);
    int failedRuns = 0;
    for (int64_t n = 0;; ++n) {
        ui.clear();
        const uint64_t before = qor::memory::failureCount();
        qor::memory::failAllocations(n, false);
        const int result = QorRunJob(Window, config, job, 0);
        qor::memory::failAllocations(-1, false);
        if (qor::memory::failureCount() == before) {
            // The run needed fewer allocations than n: it is whole.
            ASSERT_GE(result, 0);
            EXPECT_EQ(resultTexts(result), whole);
            QorFreeHandle(result, 0);
            break;
        }
        ++failedRuns;
        ASSERT_EQ(result, QOR_INTERNAL_FAILURE) << "allocation " << n;
        EXPECT_EQ(QorGetNumberOfHandles(0), handles) << "allocation " << n;
        // The last box says why (a step that failed before may have said so too).
        const std::vector<Call> shown = boxes();
        ASSERT_FALSE(shown.empty()) << "allocation " << n;
        EXPECT_EQ(shown.back().text,
                  errorText("QorRunJob", "not enough memory to complete the run; it gives no result"))
            << "allocation " << n;
        ASSERT_LT(n, 1000000);
    }
    EXPECT_GT(failedRuns, 10);

    // Memory that runs out for good, as under a limit.
    ui.clear();
    qor::memory::failAllocations(20, true);
    const int result = QorRunJob(Window, config, job, 0);
    qor::memory::failAllocations(-1, false);
    EXPECT_EQ(result, QOR_INTERNAL_FAILURE);
    EXPECT_EQ(QorGetNumberOfHandles(0), handles);
}

// A run that memory ran out for for good ends there: the rest of a long page (tens of thousands
// of tags left open, each of which would fail again, and the report of every one of them at
// the end) is not worked through for a verdict already lost. So the failures it meets stay a
// handful, wherever in the page memory runs out.
TEST_F(RunJobTest, ARunThatMemoryRanOutForEndsThere)
{
    std::string open;
    for (int i = 0; i < 50000; ++i) open += "<b>x";
    options->Validator.MaximumErrors = INT_MAX;
    QorSetInteger(job, 5003, 0);
    setLines({"<html><body>", open, "</body></html>"});
    int failedRuns = 0;
    for (int64_t after = 0;; after += 1 + after / 4) {
        SCOPED_TRACE(after);
        const uint64_t before = qor::memory::failureCount();
        qor::memory::failAllocations(after, true);
        const int result = QorRunJob(Window, config, job, 0);
        qor::memory::failAllocations(-1, false);
        if (qor::memory::failureCount() == before) {
            ASSERT_GE(result, 0);  // the run needed fewer allocations: it is whole
            QorFreeHandle(result, 0);
            break;
        }
        ++failedRuns;
        EXPECT_EQ(result, QOR_INTERNAL_FAILURE);
        EXPECT_LT(qor::memory::failureCount() - before, 100u);
    }
    EXPECT_GT(failedRuns, 5);
}

// Under a limit on the process's address space, as `ulimit -v` sets, memory runs out wherever
// the engine asks for it (the C++ allocator, aligned buffers, the blocks): a run then gives
// its whole result or the internal failure, never a result cut short or another code. Each
// run is made in a child process of its own, so that none finds the heap another one left.
// The address sanitizer's allocator ends a process that passes its memory limit instead of
// answering null, so the limit cannot be tried under it.
TEST_F(RunJobTest, UnderAMemoryLimitARunIsWholeOrGivesNoResult)
{
#ifdef QOR_TEST_UNDER_ASAN
    GTEST_SKIP() << "the address sanitizer ends the process at its memory limit";
#endif
    const int depth = 20000;
    std::string text;
    for (int i = 0; i < depth; ++i) text += "<p>level &nosuch; <x>\n";
    for (int i = 0; i < depth; ++i) text += "</p>\n";
    fileJob(text);
    QorSetFlag(job, 2000, JobFlagStructureText, 1);
    options->General.Flags40 = NeverOpenVal;
    options->Validator.MaximumErrors = 1000000;

    struct Outcome {
        int code = 0;
        int errors = -1;
        int kept = -1;
        bool operator==(const Outcome&) const = default;
    };
    // The run with `extra` bytes of address space beyond what the process holds (none: no limit).
    auto runWith = [&](long extra) {
        int channel[2];
        Outcome outcome;
        if (pipe(channel) != 0) return outcome;
        const pid_t child = fork();
        if (child == 0) {
            long pages = 0;
            if (FILE* statm = std::fopen("/proc/self/statm", "r")) {
                if (std::fscanf(statm, "%ld", &pages) != 1) pages = 0;
                std::fclose(statm);
            }
            const rlim_t limit = static_cast<rlim_t>(pages) * static_cast<rlim_t>(sysconf(_SC_PAGESIZE)) +
                                 static_cast<rlim_t>(extra);
            const rlimit room{limit, limit};
            if (extra >= 0 && (pages == 0 || setrlimit(RLIMIT_AS, &room) != 0)) _exit(1);
            Outcome made;
            made.code = QorRunJob(Window, config, job, 0);
            if (made.code >= 0) {
                made.errors = QorGetIntegerEZ(made.code, 6000);
                made.kept = QorGetIntegerEZ(made.code, 6003);
                made.code = 0;
            }
            const bool sent = write(channel[1], &made, sizeof made) == static_cast<ssize_t>(sizeof made);
            _exit(sent ? 0 : 1);
        }
        close(channel[1]);
        if (child < 0 || read(channel[0], &outcome, sizeof outcome) != static_cast<ssize_t>(sizeof outcome))
            outcome.code = 1;
        close(channel[0]);
        int status = 0;
        if (child > 0) waitpid(child, &status, 0);
        return outcome;
    };

    const Outcome whole = runWith(-1);
    ASSERT_EQ(whole.code, 0);
    ASSERT_GT(whole.errors, depth);
    Outcome noResult;
    noResult.code = QOR_INTERNAL_FAILURE;
    int wholeRuns = 0;
    int failedRuns = 0;
    for (long extra = 64L << 20; extra >= 0; extra = extra > (1L << 20) ? extra / 2 : extra - (128L << 10)) {
        const Outcome outcome = runWith(extra);
        EXPECT_TRUE(outcome == whole || outcome == noResult)
            << "room " << extra << ": answer " << outcome.code << ", " << outcome.errors << " errors";
        (outcome == whole ? wholeRuns : failedRuns) += 1;
    }
    // The limits reach from enough room to too little.
    EXPECT_GT(wholeRuns, 0);
    EXPECT_GT(failedRuns, 0);
}

// Texts made when first read that run out of memory say so instead of being given out short.
TEST_F(RunJobTest, TextsMadeLaterNeverComeOutShort)
{
    setLines({"<p>one</p>", "<p>two &nosuch; <x>", "<p>three</p>"});
    QorSetFlag(job, 2000, JobFlagStructureText, 1);
    const int reference = QorRunJob(Window, config, job, 0);
    ASSERT_GE(reference, 0);
    const Lines whole = resultTexts(reference);
    const Lines outOfMemory = {"Not enough memory to make the report of this validation.", "--", "--"};
    for (int64_t n = 0;; ++n) {
        const int result = QorRunJob(Window, config, job, 0);
        ASSERT_GE(result, 0);
        const uint64_t before = qor::memory::failureCount();
        qor::memory::failAllocations(n, false);
        const int lines = QorGetIntegerEZ(result, 6002);  // makes the texts
        qor::memory::failAllocations(-1, false);
        const Lines texts = resultTexts(result);
        EXPECT_GT(lines, 0);
        QorFreeHandle(result, 0);
        if (qor::memory::failureCount() == before) {
            EXPECT_EQ(texts, whole);
            break;
        }
        // Whole, or saying that they could not be made: never short.
        EXPECT_TRUE(texts == whole || texts == outOfMemory) << "allocation " << n;
        ASSERT_LT(n, 1000000);
    }
}

// A file job refused for what its name is (a folder, a pipe, a device) says why in one plain
// sentence; the missing file of the table above stays without a box.
TEST_F(RunJobTest, RefusedDocumentsSayWhy)
{
    const std::string fifo = folder + "/pipe";
    std::remove(fifo.c_str());
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    struct Row {
        std::string name;
        std::string reason;
    } rows[] = {
        {folder, "it is a folder, not a regular file"},
        {fifo, "it is a named pipe, not a regular file"},
        {"/dev/null", ::geteuid() == 0 ? "it is a device, not a regular file"
                                       : "it is a device of user root, not a regular file"},
    };
    for (const Row& row : rows) {
        ui.clear();
        QorSetString(job, 8000, row.name.c_str());
        QorSetFlag(job, 2000, JobFlagFileJob, 1);
        const int before = QorGetNumberOfHandles(0);
        EXPECT_EQ(run(), -11) << row.name;
        EXPECT_EQ(QorGetNumberOfHandles(0), before);
        expectDocumentBox("Cannot read the document \"" + row.name + "\": " + row.reason + ".");
    }
    std::remove(fifo.c_str());
}

namespace {

// A progress window whose bar, once it passes the middle, has the page's file changed under
// the run: what another program writing the file meanwhile does between the pieces the run
// reads back.
class ChangingFileProgress : public qorapi::NonInteractiveProgressService {
public:
    explicit ChangingFileProgress(std::function<void()> change) : change(std::move(change)) {}
    void setPosition(int position) override
    {
        if (position >= HalfWay && change) {
            change();
            change = nullptr;
        }
    }
    static constexpr int HalfWay = 50;

private:
    std::function<void()> change;
};

}  // namespace

// A page changed on disk while the run reads it (cut short, or overwritten with as many bytes)
// gives no result but the failure that says so, and writes no result file; read again once
// it stays as it is, it gives its result.
TEST_F(RunJobTest, APageChangedDuringTheRunFailsTheRun)
{
    std::string text;
    for (int i = 0; text.size() < (4u << 20); ++i)
        text +=
            "<p>paragraph " + std::to_string(i) + " with words enough to be as long as a line of prose</p>\n";
    struct Row {
        const char* name;
        std::function<void(const std::string&)> change;
    } rows[] = {
        {"cut short", [&](const std::string& path) { ASSERT_EQ(::truncate(path.c_str(), 1000), 0); }},
        {"overwritten",
         [&](const std::string& path) {
             std::string other = text;
             for (size_t at = 0; at < other.size(); at += 100) other[at] = '<';
             writeFile(path, other);
         }},
    };
    for (const Row& row : rows) {
        ui.clear();
        fileJob(text);
        ChangingFileProgress progress([&] { row.change(page); });
        qorapi::setProgressService(&progress);
        QorSetFlag(job, 2000, JobFlagShowProgress, 1);
        const int before = QorGetNumberOfHandles(0);
        EXPECT_EQ(run(), QOR_RUN_FILE_CHANGED) << row.name;
        qorapi::setProgressService(nullptr);
        EXPECT_EQ(QorGetNumberOfHandles(0), before) << row.name;
        expectDocumentBox("The document \"" + page +
                          "\" changed on disk while it was being read, so the run gives no result; run it "
                          "again once the file is complete.");
        struct stat info;
        EXPECT_NE(::stat((page + ".val").c_str(), &info), 0) << row.name << ": no result file";
        qorapi::progressWindowDestroy();
    }
    // The file as it stands now is read whole and validated.
    ui.clear();
    QorSetFlag(job, 2000, JobFlagShowProgress, 0);
    const int result = run();
    EXPECT_GE(result, 0);
    if (result >= 0) QorFreeHandle(result, 0);
}
