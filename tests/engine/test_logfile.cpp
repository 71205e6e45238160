// Tests of the validation log file.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "engine/cfgstore.h"
#include "engine/checks.h"
#include "engine/configclass.h"
#include "engine/logfile.h"
#include "engine/messagecatalog.h"
#include "engine/msgstore.h"
#include "engine/structurestore.h"
#include "engine/validateargs.h"
#include "fake_host.h"
#include "foundation/datetimehelpers.h"
#include "foundation/filestore.h"
#include "platform/datetimeformat.h"
#include "platform/uiservice.h"
#include "tests/door_plants.h"
#include "tests/test_files.h"

namespace {

using Lines = std::vector<std::string>;
using namespace qor::platform;

// Runs the log writer on a hand-made validation run and compares the file it leaves byte for byte.
// The fixture fixes the clock and installs a fake host and a scripted user interface; a test then
// sets the logging flags, calls start() to load the document and make the run current, and puts
// messages in with add() before writeLogFile() picks all of it up. Further tests cover logs that
// cannot be reached, a write that stops midway, and names where another user has placed something.
std::string tempFolder()
{
    const char* dir = std::getenv("TMPDIR");
    return dir && *dir ? dir : "/tmp";
}

// The last line gets its line end too, so two records follow each other as a plain concatenation.
std::string crlf(const Lines& lines)
{
    std::string out;
    for (const auto& line : lines) out += line + "\r\n";
    return out;
}

// The job and result fakes outlive the run that points at them, as TearDown releases the run
// before the members are destroyed.
class LogFileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        buildMessageTextTable();
        // This document does not exist, so the record has no "Doc Date" and "Doc Time" lines;
        // head() relies on that.
        job.inputName = "/nonexistent/doc.htm";
        setValidationHost(&host);
        setUiService(&ui);
        // The fields are year, month, weekday, day, hour, minute, second and millisecond:
        // Wednesday, 20 November 2024, 09:30:05.
        SYSTEMTIME now{2024, 11, 3, 20, 9, 30, 5, 0};
        ASSERT_TRUE(setTestNowLocal(now));
        // Taken only after the clock is fixed; read earlier, the expected texts would show the
        // real time and differ from the record.
        today = getDateText(nullptr);
        now_ = getTimeText(nullptr);
        // Process id and test name keep tests that run at the same time out of each other's logs.
        logName = tempFolder() + "/qorlog-" + std::to_string(getpid()) + "-" +
                  ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".txt";
        // The writer appends, so a file left by an earlier run would end up in front of the
        // expected record.
        unlink(logName.c_str());
        config.Log.LogFileName.setString(logName.c_str());
        // Only the main switch is set here; tests add the kinds of message they want with "|=",
        // since a plain "=" would turn logging off again.
        config.Log.Flags40 = LoggingBits::EnableLogging;
    }
    // Host, user interface and current run are reached through global setters and point to things
    // the fixture owns, so they must be unset before it goes away, or the next test would find
    // dangling pointers.
    void TearDown() override
    {
        run.reset();
        setCurrentRun(nullptr);
        setValidationHost(nullptr);
        setUiService(nullptr);
        clearTestNow();
        unlink(logName.c_str());
    }

    // Makes a run from the given lines. A second call in one test adds its lines behind those
    // already in the document, so the line count grows.
    void start(const Lines& document)
    {
        for (const auto& line : document) job.document.addLine(line.c_str(), 0);
        run = std::make_unique<ValidateArgsClass>();
        run->window = 42;
        run->config = &config;
        // The fakes are no subclasses, hence the casts; they hold only while their members lie
        // where code using the real classes looks for them.
        run->job = reinterpret_cast<JobClass*>(&job);
        run->result = reinterpret_cast<ResultClass*>(&result);
        ASSERT_EQ(run->Initialize(1), 0);
        setCurrentRun(run.get());
    }
    void add(int severity, int line, int column, const char* text)
    {
        SpecificLocation at;
        // The location takes the column first and then the line twice, the reverse of this
        // helper's own order.
        at.set(column, line, line);
        auto* m = new SingleMsgStore(result.messages);
        m->fillText(&at, 1, 60, severity, text);
        EXPECT_EQ(result.messages->add(m), 1);
    }
    // Expected record of a run without a problem notice. It reads the line count from the
    // document, so it has to be called after start().
    Lines head(const std::string& document, int errors, int warnings, int comments)
    {
        return {"",
                std::string(50, '-'),
                "",
                "Val Date: " + today,
                "Val Time: " + now_,
                "Document: " + document,
                "   Lines: " + std::to_string(job.document.getNumberOfLines()),
                "  Errors: " + std::to_string(errors),
                "Warnings: " + std::to_string(warnings),
                "Comments: " + std::to_string(comments),
                "Messages: 0"};
    }

    FakeValidationHost host;
    ScriptedUiService ui;
    ConfigClass config{CompareAttributeIdOrder};
    FakeJob job;
    FakeResult result;
    std::unique_ptr<ValidateArgsClass> run;
    std::string logName;
    std::string today;
    std::string now_;
};

TEST_F(LogFileTest, LoggingOffTouchesNoFile)
{
    // The message flags without the main switch must not cause any logging.
    config.Log.Flags40 = LoggingBits::LogErrorMessages | LoggingBits::LogWarningMessages;
    // Had the writer tried this name, it would have failed and shown a box, so zero calls proves
    // that no attempt was made.
    config.Log.LogFileName.setString("/nonexistent-folder/log.txt");
    start({"x"});
    EXPECT_EQ(writeLogFile(), 1);
    EXPECT_EQ(ui.callCount(), 0u);
    EXPECT_FALSE(fileExists("/nonexistent-folder/log.txt"));
}

TEST_F(LogFileTest, CleanRunAppendsOneRecordPerRun)
{
    config.Log.Flags40 |= LoggingBits::LogErrorMessages | LoggingBits::LogWarningMessages;
    start({"a", "b", "c"});
    EXPECT_EQ(writeLogFile(), 1);
    // Both message flags are on, but with nothing to list the record ends after the counts and has
    // no notice on top.
    const std::string record = crlf(head(job.inputName.getString(), 0, 0, 0));
    EXPECT_EQ(readFile(logName), record);

    EXPECT_EQ(writeLogFile(), 1);
    EXPECT_EQ(readFile(logName), record + record);
    EXPECT_EQ(ui.callCount(), 0u);
}

TEST_F(LogFileTest, ProblemRecordListsErrorsWithTheirLineOnce)
{
    config.Log.Flags40 |= LoggingBits::LogErrorMessages | LoggingBits::IncludeHTMLInLog;
    const std::string document = tempFolder() + "/qorlogdoc-" + std::to_string(getpid()) + ".htm";
    {
        std::ofstream out(document);
        out << "<p>\n";
    }
    // The expected date and time come from the file itself, because its timestamp follows the real
    // clock and not the fixed one.
    int fd = open(document.c_str(), O_RDONLY);
    ASSERT_GE(fd, 0);
    const char* date = nullptr;
    const char* time = nullptr;
    ASSERT_EQ(getFileDateTime(fd, &date, &time), 1);
    const std::string docDate = date, docTime = time;
    close(fd);

    job.inputName = document.c_str();
    job.outputName = "/somewhere/doc.val";
    start({"1", "2", "3", "4", "5", "6", "seven\tline", "8"});
    add(SeverityPlaceError, 7, 2, "A.");
    add(SeverityPlaceError, 7, 4, "B.");
    // Warnings are not switched on for listing, but this one still counts, so the record says
    // "Warnings: 1" without its text. The comment after it is treated likewise.
    add(SeverityPlaceWarning, 3, 1, "Not listed.");
    add(SeverityComment, -1, -1, "Never listed.");
    add(SeverityTagError, 8, -1, "C.");
    EXPECT_EQ(writeLogFile(), 1);
    unlink(document.c_str());

    EXPECT_EQ(readFile(logName), crlf({"",
                                       std::string(50, '-'),
                                       "",
                                       "*** This document contains errors and/or warnings. ***",
                                       "",
                                       "Val Date: " + today,
                                       "Val Time: " + now_,
                                       "Document: " + document,
                                       "Doc Date: " + docDate,
                                       "Doc Time: " + docTime,
                                       "  Output: /somewhere/doc.val",
                                       "   Lines: 8",
                                       "  Errors: 3",
                                       "Warnings: 1",
                                       "Comments: 1",
                                       "Messages: 0",
                                       "",
                                       "   7: seven line",
                                       "",
                                       "[Qor] Error number 1 in line 7:2:",
                                       "A.",
                                       "",
                                       "[Qor] Error number 2 in line 7:4:",
                                       "B.",
                                       "",
                                       "   8: 8",
                                       "",
                                       "[Qor] Error number 3 for the tag beginning in line 8:",
                                       "C."}));
}

TEST_F(LogFileTest, WarningsAloneAreNumberedFromOne)
{
    // The error is counted at the top but not listed, and it does not use up a number: the first
    // warning is number 1. Without the HTML flag no source lines are printed either.
    config.Log.Flags40 |= LoggingBits::LogWarningMessages;
    start({"a", "b"});
    add(SeverityPlaceError, 1, 1, "E.");
    add(SeverityPlaceWarning, 2, 1, "W1.");
    add(SeverityTagWarning, 2, 3, "W2.");
    // Report numbers left over from the report's own listing do not carry over.
    for (int& n : result.messages->reportNumbers) n = 5;
    EXPECT_EQ(writeLogFile(), 1);
    Lines expected = head(job.inputName.getString(), 1, 2, 0);
    // Position 3 lies behind the blank line, the dashes and the second blank line, so the notice
    // comes just before "Val Date".
    expected.insert(expected.begin() + 3, {"*** This document contains errors and/or warnings. ***", ""});
    for (const char* line : {"", "[Qor] Warning number 1 in line 2:1:", "W1.", "",
                             "[Qor] Warning number 2 for the tag beginning in line 2:3:", "W2."})
        expected.push_back(line);
    EXPECT_EQ(readFile(logName), crlf(expected));
}

TEST_F(LogFileTest, UnwritableLogShowsTheBoxAndLeavesTheRunAlone)
{
    config.Log.LogFileName.setString("/nonexistent-folder/log.txt");
    start({"a"});
    result.firstText.addLine("REPORT", 0);
    EXPECT_EQ(writeLogFile(), 0);
    ASSERT_EQ(ui.callCount(), 1u);
    const auto call = ui.calls()[0];
    EXPECT_EQ(call.kind, "messageBox");
    // The box belongs to the run's window, the 42 set in start().
    EXPECT_EQ(call.owner, 42u);
    EXPECT_EQ(call.caption, "ZEVE Rezevazev: Error Opening Log File");
    // Why, then the box's own sentence.
    EXPECT_EQ(call.text,
              "The log file \"/nonexistent-folder/log.txt\" cannot be reached: the folder "
              "\"/nonexistent-folder\" does not exist. An error occurred while attempting to write to "
              "the log file. The log entries will not be written.");
    EXPECT_EQ(call.flags & MB_ICONMASK, unsigned(MB_ICONERROR));
    EXPECT_TRUE(call.flags & MB_SETFOREGROUND);
    // The report keeps its single line: a failed log must not add text to the result.
    EXPECT_EQ(result.firstText.getNumberOfLines(), 1);
    EXPECT_EQ(result.messages->outputCursor, -1);  // the listing was not asked for

    // A folder in place of the file is no log file either.
    config.Log.LogFileName.setString(tempFolder().c_str());
    run.reset();
    start({"a"});
    EXPECT_EQ(writeLogFile(), 0);
    EXPECT_EQ(ui.callCount(), 2u);
}

TEST_F(LogFileTest, AWriteCutShortLeavesNoPartialRecord)
{
    {
        std::ofstream out(logName, std::ios::binary);
        out << "earlier record\r\n";
    }
    const std::string before = readFile(logName);
    start({"a"});

    // Let the file grow by a few bytes only, as a full disk would.
    struct rlimit saved;
    // Writing beyond this limit raises SIGXFSZ, which ends the process by default. With the signal
    // ignored, the write fails with an error instead, as the writer must be able to handle.
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    auto previous = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = saved;
    // The earlier record has 16 bytes, so the file may reach 26; the new record breaks off within
    // its row of dashes.
    small.rlim_cur = before.size() + 10;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    int written = writeLogFile();
    // Limit and signal are restored before the checks, so a failing check cannot leave the rest of
    // the process with a tiny file size.
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previous);

    EXPECT_EQ(written, 0);
    // The bytes that did fit are taken back, leaving the earlier record as it was.
    EXPECT_EQ(readFile(logName), before);
    EXPECT_EQ(ui.callCount(), 1u);
}

TEST_F(LogFileTest, AppendRefusesMissingNames)
{
    FileStore record;
    record.addLine("x", 0);
    // A null name, an empty name and a null run are refused with 0, not treated as an empty
    // record.
    EXPECT_EQ(appendLogRecord(nullptr, record), 0);
    EXPECT_EQ(appendLogRecord("", record), 0);
    EXPECT_EQ(buildLogRecord(nullptr, &record), 0);
}

// Another user's plant at the log name in a shared folder: the record (page text among it)
// never reaches a file of the person's, F6 never blocks, and the box says what stands there.
class LogFilePlants : public LogFileTest, public ::testing::WithParamInterface<std::tuple<Plant, bool>> {};

TEST_P(LogFilePlants, RecordNeverReachesThePersonsFiles)
{
    ForeignLinks fl;
    SKIP_WITHOUT_FOREIGN_LINKS(fl);
    const auto [plant, sticky] = GetParam();
    const std::string name = layPlant(fl, plant, "team-log.txt", sticky);
    ASSERT_FALSE(name.empty());
    config.Log.LogFileName.setString(name.c_str());
    start({"secret page text"});
    // Here the name changes while records are written, so a call may succeed or fail depending on
    // timing. Its result is therefore not checked, only that the person's files stay as they were
    // after each of the 200 tries.
    if (plant == Plant::SwapLoop) {
        LinkSwapper swapper(fl, name, fl.personFile());
        ASSERT_TRUE(swapper.running());
        for (int i = 0; i < 200; ++i) {
            writeLogFile();
            ASSERT_TRUE(personFilesKept(fl, "team-log.txt")) << "record " << i;
        }
        return;
    }
    EXPECT_EQ(writeLogFile(), 0);
    EXPECT_TRUE(personFilesKept(fl, "team-log.txt"));
    const std::vector<ScriptedUiService::Call> calls = ui.calls();
    ASSERT_EQ(calls.size(), 1u);
    // The box must name the actual obstacle; kinds without a word of their own here are expected
    // to be described by their owner.
    const char* words = plant == Plant::Fifo       ? "named pipe"
                        : plant == Plant::Folder   ? "folder"
                        : plant == Plant::HardLink ? "other names"
                                                   : "of user nobody";
    EXPECT_NE(calls[0].text.find(words), std::string::npos) << calls[0].text;
}

INSTANTIATE_TEST_SUITE_P(Table, LogFilePlants, ::testing::Combine(::testing::ValuesIn(allPlants()), ::testing::Bool()),
                         [](const ::testing::TestParamInfo<std::tuple<Plant, bool>>& info) {
                             // Each plant occurs twice, once per flag value, and test names must
                             // be unique, so the suffix tells the two apart.
                             return std::string(plantName(std::get<0>(info.param))) +
                                    (std::get<1>(info.param) ? "Sticky" : "Open");
                         });

}  // namespace
