// The result texts of a validation (the end of the report and the structure text) are made
// when they are first read. Whatever happens between the run and that first read, the texts
// must be exactly those an immediate read gives: the job freed or given new lines, the
// configuration changed or freed, the same job run again, a message moved, lines appended by
// the caller. A result freed or reset with its texts still pending must leave nothing behind.

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine/configclass.h"
#include "engine/validateargs.h"
#include "engine_api/handletable.h"
#include "engine_api/jobclass.h"
#include "engine_api/resultclass.h"
#include "engine_fixture.h"
#include "foundation/filestore.h"
#include "platform/folders.h"

namespace {

using Lines = std::vector<std::string>;

const Lines Page = {
    "<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.01//EN\" \"http://www.w3.org/TR/html4/strict.dtd\">",
    "<html>",
    "<head><title>Deferred texts</title></head>",
    "<body>",
    "<p>First &amp; second &copy; third",
    "<p>Unknown <blink>tag</blink> and a\tbad &foo; entity",
    "<table><tr><td>cell</td></tr></table>",
    "<div><span>left open",
    "<p><a href=\"x.html\" bogus=1>link</a>",
    "</body>",
    "</html>",
};

const Lines OtherPage = {"<html><body>", "<p>quite another document", "</body></html>"};

// The forms of the texts the tests go through.
struct Form {
    const char* name;
    uint32_t outputOn;   // bits of the output option word (1001) set
    uint32_t outputOff;  // ... and cleared
    int jobFlags;
};

const uint32_t Shown = OutputBits::ShowWarnings | OutputBits::ShowComments | OutputBits::ShowMessages;

const Form Forms[] = {
    {"interleaved",
     Shown | OutputBits::IncludeHTML | OutputBits::ShowDocumentStructure | OutputBits::ShowEntities |
         OutputBits::ShowLineNumbers,
     OutputBits::ShowMessagesAtBottom | OutputBits::UseCompactForm, JobFlagStructureText},
    {"at bottom, compact",
     Shown | OutputBits::IncludeHTML | OutputBits::ShowMessagesAtBottom | OutputBits::ShowDocumentStructure |
         OutputBits::UseCompactForm,
     OutputBits::ShowEntities, JobFlagStructureText},
    {"key=value", Shown | OutputBits::ShowDocumentStructure, 0, JobFlagStructureText | JobFlagKeyValueReport},
    {"outline in the report only", Shown | OutputBits::ShowDocumentStructure, OutputBits::IncludeHTML, 0},
    {"structure text only", Shown | OutputBits::IncludeHTML, OutputBits::ShowDocumentStructure,
     JobFlagStructureText},
};

// Everything a caller can read of the texts, with the run's times masked, and the tag counts
// (which the same structure answers).
struct Texts {
    Lines report;
    Lines structure;
    std::vector<int> places;  // document line, column and depth of each structure text line
    Lines tags;
};

bool operator==(const Texts& a, const Texts& b)
{
    return a.report == b.report && a.structure == b.structure && a.places == b.places && a.tags == b.tags;
}

Lines readTags(int result)
{
    Lines tags;
    const int count = QorGetIntegerEZ(result, 6006);
    for (int i = 0; i < count; ++i) {
        const char* name = QorGetString2(result, 12003, i);
        std::string tag = name ? name : "(null)";
        for (int id = 15006; id <= 15009; ++id) tag += " " + std::to_string(QorGetInteger2EZ(result, id, i));
        tags.push_back(tag);
    }
    return tags;
}

// The texts, after the tag counts when tagsFirst (asked while the texts are still pending).
Texts readTexts(int result, bool tagsFirst = false)
{
    Texts texts;
    if (tagsFirst) texts.tags = readTags(result);
    const int reportLines = QorGetIntegerEZ(result, 6002);
    for (int i = 0; i < reportLines; ++i) texts.report.push_back(masked(QorGetString2(result, 12000, i)));
    const int structureLines = QorGetIntegerEZ(result, 6004);
    for (int i = 0; i < structureLines; ++i) {
        texts.structure.push_back(masked(QorGetString2(result, 12002, i)));
        for (int id : {15010, 15011, 15012}) texts.places.push_back(QorGetInteger2EZ(result, id, i));
    }
    if (!tagsFirst) texts.tags = readTags(result);
    return texts;
}

std::string describe(const Lines& lines)
{
    std::string text;
    for (const std::string& line : lines) text += "  |" + line + "\n";
    return text;
}

class DeferredTextsTest : public EngineTest {
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        useFreshRegistry();
        database = qor::platform::installDir() + "/varuvidiroz35.cfg";
    }

    // A configuration with the shipped tag database and the form's options.
    int makeConfig(const Form& form)
    {
        const int config = QorGetNewHandle(9);
        EXPECT_GE(config, 0);
        EXPECT_EQ(QorSetString(config, 7000, database.c_str()), 0);
        EXPECT_GE(QorHTMLConfiguration(0, config, 1), 0) << database << " does not load";
        auto* options = static_cast<ConfigClass*>(qorapi::GetObjectByHandle(config, ObjectTypeConfiguration));
        uint32_t* output = options ? options->GetFlagWord(OptionWordOutput) : nullptr;
        EXPECT_NE(output, nullptr);
        if (output) *output = (*output | form.outputOn) & ~form.outputOff;
        // A narrow report, so that the messages are wrapped.
        EXPECT_EQ(QorSetInteger(config, 4000, 36), 0);
        return config;
    }

    int makeJob(const Form& form, const Lines& lines)
    {
        const int job = QorGetNewHandle(2);
        EXPECT_GE(job, 0);
        EXPECT_EQ(QorSetInteger(job, 5001, JobTypeValidate), 0);
        EXPECT_EQ(QorSetFlag(job, 2000, -1, 0), 0);
        EXPECT_EQ(QorSetFlag(job, 2000, form.jobFlags, 1), 0);
        EXPECT_EQ(QorSetInteger(job, 5003, 0), 0);
        for (const std::string& line : lines) EXPECT_EQ(QorSetString(job, 8002, line.c_str()), 0);
        EXPECT_EQ(QorSetString(job, 8000, "deferred-page.html"), 0);
        return job;
    }

    ResultClass* object(int result)
    {
        return static_cast<ResultClass*>(qorapi::GetObjectByHandle(result, ObjectTypeResult));
    }

    std::string database;
};

// What is done between the run and the first read of its texts.
enum class Between {
    FreeJob,
    NewLines,
    ChangeAndFreeConfig,
    FreePrivateOptions,
    RunJobAgain,
    MoveMessage,
};

TEST_F(DeferredTextsTest, TextsReadLaterAreThoseOfAnImmediateRead)
{
    const struct {
        Between between;
        const char* name;
    } actions[] = {
        {Between::FreeJob, "job freed"},
        {Between::NewLines, "job given new lines"},
        {Between::ChangeAndFreeConfig, "configuration changed, then freed"},
        {Between::FreePrivateOptions, "the run's own copy of the options freed"},
        {Between::RunJobAgain, "job run again"},
        {Between::MoveMessage, "a message moved to another line"},
    };
    for (const Form& form : Forms) {
        // The reference: the texts read at once, with nothing in between.
        Texts reference;
        {
            const int config = makeConfig(form);
            const int job = makeJob(form, Page);
            const int result = QorRunJob(0, config, job, 0);
            ASSERT_GE(result, 0) << form.name;
            ASSERT_TRUE(object(result)->hasPendingTexts()) << form.name;
            reference = readTexts(result);
            EXPECT_FALSE(object(result)->hasPendingTexts());
            QorFreeHandle(0, 1);
        }
        ASSERT_GT(reference.report.size(), 20u) << form.name;
        ASSERT_GT(reference.tags.size(), 5u) << form.name;
        ASSERT_EQ(reference.structure.empty(), !(form.jobFlags & JobFlagStructureText)) << form.name;

        for (const auto& action : actions) {
            SCOPED_TRACE(std::string(form.name) + ", " + action.name);
            const int config = makeConfig(form);
            const int job = makeJob(form, Page);
            const int result = QorRunJob(0, config, job, 0);
            ASSERT_GE(result, 0);
            ASSERT_TRUE(object(result)->hasPendingTexts());
            int later = -1;
            switch (action.between) {
                case Between::FreeJob: EXPECT_EQ(QorFreeHandle(job, 0), job); break;
                case Between::NewLines:
                    EXPECT_EQ(QorSetInteger(job, 5003, 0), 0);
                    for (const std::string& line : OtherPage) QorSetString(job, 8002, line.c_str());
                    EXPECT_EQ(QorGetString2(job, 10000, 0), OtherPage[0]);
                    break;
                case Between::ChangeAndFreeConfig:
                    EXPECT_EQ(QorSetFlag(config, OptionWordOutput, -1, 0), 0);
                    EXPECT_EQ(QorSetInteger(config, 4000, 10), 0);
                    EXPECT_EQ(QorFreeHandle(config, 0), config);
                    break;
                case Between::FreePrivateOptions: {
                    auto* run = dynamic_cast<ValidateArgsClass*>(object(result)->runState);
                    ASSERT_NE(run, nullptr);
                    ASSERT_GE(run->privateConfig, 0);
                    // Not a number of the caller's: nothing is freed.
                    EXPECT_EQ(QorFreeHandle(run->privateConfig, 0), run->privateConfig);
                    break;
                }
                case Between::RunJobAgain:
                    later = QorRunJob(0, config, job, 0);
                    EXPECT_GE(later, 0);
                    break;
                case Between::MoveMessage:
                    ASSERT_GT(QorGetIntegerEZ(result, 6003), 1);
                    EXPECT_EQ(QorSetInteger2(result, 15001, 1, 2), 0);
                    EXPECT_EQ(QorGetInteger2EZ(result, 15001, 1), 2);
                    break;
            }
            const Texts texts = readTexts(result, true);
            EXPECT_TRUE(texts == reference) << "report now:\n"
                                            << describe(texts.report) << "at once:\n"
                                            << describe(reference.report) << "structure text now:\n"
                                            << describe(texts.structure);
            if (later >= 0) {
                EXPECT_TRUE(readTexts(later) == reference);
            }
            QorFreeHandle(0, 1);
        }
    }
}

TEST_F(DeferredTextsTest, CallerAppendsFollowTheMadeTexts)
{
    const Form& form = Forms[0];
    const int config = makeConfig(form);
    const int job = makeJob(form, Page);
    const int first = QorRunJob(0, config, job, 0);
    const int second = QorRunJob(0, config, job, 0);
    ASSERT_GE(first, 0);
    ASSERT_GE(second, 0);
    // The first result's texts were made when the job was run again.
    EXPECT_FALSE(object(first)->hasPendingTexts());
    ASSERT_TRUE(object(second)->hasPendingTexts());
    Texts expected = readTexts(first);
    ASSERT_FALSE(expected.structure.empty());

    // Appends, before anything was read, come after the texts the run made.
    EXPECT_EQ(QorSetString(second, 9001, "report goes"), 0);
    EXPECT_EQ(QorSetString(second, 9000, " on"), 0);
    EXPECT_EQ(QorSetString(second, 9002, "outline goes on"), 0);
    expected.report.push_back("report goes on");
    expected.structure.push_back("outline goes on");
    expected.places.insert(expected.places.end(), {-1, -1, -1});
    EXPECT_TRUE(readTexts(second) == expected) << describe(readTexts(second).report);
}

TEST_F(DeferredTextsTest, ResultFileHoldsTheWholeReport)
{
    const Form& form = Forms[0];
    const std::string target = qor::platform::tempDir() + "/deferred-" + std::to_string(getpid()) + ".txt";
    {
        std::ofstream(target) << "old\n";
    }
    const int config = makeConfig(form);
    const int job = makeJob(form, Page);
    QorSetFlag(job, 2000, JobFlagWriteOutputFile, 1);  // write the result file
    QorSetString(job, 8001, target.c_str());
    const int result = QorRunJob(0, config, job, 0);
    ASSERT_GE(result, 0);
    EXPECT_EQ(QorGetFlag(result, 3000, ResultFlagOutputFileFailed), 0);
    // The file was written from the whole report: the texts are made already.
    EXPECT_FALSE(object(result)->hasPendingTexts());
    std::ifstream in(target, std::ios::binary);
    const std::string written((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::string report;
    for (int i = 0; i < QorGetIntegerEZ(result, 6002); ++i)
        report += std::string(QorGetString2(result, 12000, i)) + "\r\n";
    EXPECT_GT(QorGetIntegerEZ(result, 6002), 20);
    EXPECT_EQ(written, report);
    std::remove(target.c_str());
    std::remove((target + ".bak").c_str());
}

TEST_F(DeferredTextsTest, PendingTextsAreMadeBeforeAResetAndDroppedWithTheResult)
{
    const Form& form = Forms[1];
    const int config = makeConfig(form);

    // Reset for another run: the texts are kept, so the pending ones are made first.
    int job = makeJob(form, Page);
    int result = QorRunJob(0, config, job, 0);
    ASSERT_GE(result, 0);
    const int reference = QorRunJob(0, config, job, 0);
    ASSERT_GE(reference, 0);
    const Texts expected = readTexts(reference);
    const int pending = QorRunJob(0, config, job, 0);
    ASSERT_GE(pending, 0);
    QorFreeHandle(job, 0);
    ASSERT_TRUE(object(pending)->hasPendingTexts());
    EXPECT_EQ(object(pending)->ResetForRun(1), 0);
    EXPECT_FALSE(object(pending)->hasPendingTexts());
    const Texts kept = readTexts(pending);
    EXPECT_EQ(kept.report, expected.report);
    EXPECT_EQ(kept.structure, expected.structure);

    // Freed with the texts pending, before and after the job: nothing is made, nothing is
    // left, and the job goes on with its document.
    job = makeJob(form, Page);
    result = QorRunJob(0, config, job, 0);
    ASSERT_GE(result, 0);
    EXPECT_EQ(QorFreeHandle(result, 0), result);
    EXPECT_EQ(QorSetString(job, 8002, "<p>one more line"), 0);
    EXPECT_EQ(QorGetString2(job, 10000, static_cast<int>(Page.size())), std::string("<p>one more line"));
    result = QorRunJob(0, config, job, 0);
    ASSERT_GE(result, 0);
    EXPECT_EQ(QorFreeHandle(job, 0), job);
    EXPECT_TRUE(object(result)->hasPendingTexts());
    EXPECT_EQ(QorFreeHandle(result, 0), result);
}

// The job hands its lines to the result by swapping them: each store must go on as the other
// was, appends included, and free what it holds then.
TEST(FileStoreSwapLines, EachStoreGoesOnWithTheOthersLines)
{
    FileStore job;
    FileStore result;
    const std::string longLine(5000, 'x');
    for (int i = 0; i < 100; ++i) ASSERT_EQ(job.addLine(("line " + std::to_string(i)).c_str(), 0), 0);
    ASSERT_EQ(job.addLine(longLine.c_str(), 0), 0);
    ASSERT_EQ(job.addLine("open", 1), 0);
    ASSERT_NE(job.getLine(3), nullptr);
    ASSERT_EQ(result.addLine("kept", 0), 0);

    job.swapLines(result);
    ASSERT_EQ(result.getNumberOfLines(), 102);
    EXPECT_STREQ(result.getLineText(0), "line 0");
    EXPECT_EQ(result.getLineText(100), longLine);
    EXPECT_EQ(result.getSetting(FileStore::SettingLastOpen), 1);
    EXPECT_EQ(result.getLastLineNumber(), 4);
    EXPECT_EQ(result.getCurrentLine(1), 4);
    ASSERT_EQ(result.addLine(" line", 0), 0);
    ASSERT_EQ(result.addLine("after", 0), 0);
    EXPECT_STREQ(result.getLineText(101), "open line");
    EXPECT_STREQ(result.getLineText(102), "after");
    EXPECT_EQ(result.getTextSize(0), 690 + 5000 + 9 + 5 + 103);

    ASSERT_EQ(job.getNumberOfLines(), 1);
    EXPECT_STREQ(job.getLineText(0), "kept");
    EXPECT_EQ(job.getSetting(FileStore::SettingLastOpen), 0);
    for (int i = 0; i < 300; ++i) ASSERT_EQ(job.addLine("more", 0), 0);
    EXPECT_EQ(job.getNumberOfLines(), 301);
    EXPECT_EQ(job.getTextSize(0), 4 + 1 + 300 * 5);
    EXPECT_EQ(result.getNumberOfLines(), 103);

    // Swapped with an empty store, the lines go with it.
    {
        FileStore empty;
        result.swapLines(empty);
        EXPECT_EQ(empty.getNumberOfLines(), 103);
    }
    EXPECT_EQ(result.getNumberOfLines(), 0);
    EXPECT_EQ(result.getTextSize(0), 0);
    ASSERT_EQ(result.addLine("fresh", 0), 0);
    EXPECT_STREQ(result.getLineText(0), "fresh");
}

}  // namespace
