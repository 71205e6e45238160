// Tests of the report texts: wrapping, numbered lines, headings and messages.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "engine/cfgstore.h"
#include "engine/checks.h"
#include "engine/configclass.h"
#include "engine/messagecatalog.h"
#include "engine/msgstore.h"
#include "engine/reporttexts.h"
#include "engine/structurestore.h"
#include "engine/validateargs.h"
#include "fake_host.h"
#include "foundation/datetimehelpers.h"
#include "foundation/filestore.h"
#include "platform/datetimeformat.h"

namespace {

using Lines = std::vector<std::string>;

// Joins fake host, job and result to a real run. A test sets its options, calls start() with the
// document, puts messages in with add(), calls the report functions and reads what they appended
// to result.firstText through report().
class ReportTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        buildMessageTextTable();
        job.inputName = "doc.htm";
        setValidationHost(&host);
        // SYSTEMTIME has the weekday in front of the day, so the 2 is Tuesday and the 5 the day of
        // the month; the time is 14:07:09. A fixed clock lets a test compute the expected date
        // text separately from the report.
        SYSTEMTIME now{2024, 3, 2, 5, 14, 7, 9, 0};
        ASSERT_TRUE(qor::platform::setTestNowLocal(now));
    }
    // Host, current run and test clock are set outside the fixture, so they have to be undone
    // here; otherwise the next test would find pointers to a fixture that is gone.
    void TearDown() override
    {
        run.reset();
        setCurrentRun(nullptr);
        setValidationHost(nullptr);
        qor::platform::clearTestNow();
    }

    // Starts a run over the document; options are taken from `config` at this point.
    void start(const Lines& document)
    {
        for (const auto& line : document) job.document.addLine(line.c_str(), 0);
        run = std::make_unique<ValidateArgsClass>();
        run->config = &config;
        // The engine reads the fakes through JobClass and ResultClass pointers. The casts switch
        // off type checking, so the fakes must have the fields the engine uses in the same layout;
        // a change to either real class has to be followed in its fake.
        run->job = reinterpret_cast<JobClass*>(&job);
        run->result = reinterpret_cast<ResultClass*>(&result);
        // A failed ASSERT leaves only this helper, not the test that called it, so later failures
        // in the same test may merely follow from this one.
        ASSERT_EQ(run->Initialize(1), 0);
        setCurrentRun(run.get());
        int last = int(document.size());
        // Puts the run at the end of the document, as if it had been checked to the last line. The
        // statistics build on this: 3 lines with 1 ignored are reported as 2 lines checked.
        run->lineLocation.setLines(last, last);
    }
    MsgStore& messages() { return *result.messages; }
    // Adds a message as the catalogs would; keeps it or drops it by the run's options.
    SingleMsgStore* add(int severity, int line, int column, int length, const char* text, int running = 1)
    {
        SpecificLocation at;
        at.set(column, line, line);
        at.setLength(length);
        auto* m = new SingleMsgStore(&messages());
        m->fillText(&at, running, 60, severity, text);
        EXPECT_EQ(messages().add(m), 1);
        return m;
    }
    Lines report() { return lines(result.firstText); }
    static Lines lines(const FileStore& text)
    {
        Lines out;
        for (int i = 0; i < text.getNumberOfLines(); ++i) out.push_back(text.getLineText(i));
        return out;
    }
    static Lines tail(const Lines& all, size_t from)
    {
        return from <= all.size() ? Lines(all.begin() + long(from), all.end()) : Lines();
    }
    std::string dashes = std::string(50, '-');

    FakeValidationHost host;
    ConfigClass config{CompareAttributeIdOrder};
    FakeJob job;
    FakeResult result;
    // Declared after config, job and result, which the run points to, so that it is destroyed
    // before them even without TearDown.
    std::unique_ptr<ValidateArgsClass> run;
};

// ---- Pieces -------------------------------------------------------------------------------

TEST(ReportWrapTest, BreaksAtBlanksOrHardAtTheWidth)
{
    struct Case {
        const char* text;
        int width;
        Lines expected;
    } cases[] = {
        {"aaaa bbbb", 4, {"aaaa", "bbbb"}},
        {"abcdefghij", 4, {"abcd", "efgh", "ij"}},
        {"aaaa ", 4, {"aaaa"}},  // a blank at the break point adds no empty line
        {"", 4, {}},
        {"ab\tcd", 3, {"ab", "cd"}},
        {"a  b", 1, {"a", "", "b"}},  // a blank right after a break gives an empty line
        {"one two three four", 9, {"one two", "three", "four"}},
        {"short", 60, {"short"}},
    };
    // A line is broken at the last blank or tab that fits, and that character is dropped. With
    // width 9, "one two three four" gives "one two"; "three four" has 10 characters, so it is
    // broken again. A word without a blank is cut at the width: "abcdefghij" at 4 gives 4, 4 and 2
    // characters. An empty text succeeds with no lines.
    for (const auto& c : cases) {
        FileStore target;
        EXPECT_EQ(writeWrapped(&target, c.text, c.width), 1) << c.text;
        Lines got;
        for (int i = 0; i < target.getNumberOfLines(); ++i) got.push_back(target.getLineText(i));
        EXPECT_EQ(got, c.expected) << c.text << " at " << c.width;
    }
    // A width of 0 leaves no room for a character and is refused before the target is touched, as
    // a missing target is.
    FileStore target;
    EXPECT_EQ(writeWrapped(&target, "text", 0), 0);
    EXPECT_EQ(writeWrapped(nullptr, "text", 4), 0);
    EXPECT_EQ(target.getNumberOfLines(), 0);
}

// The text starts and ends with a line end, but only the first one makes an empty line. The last
// just closes the dashes, so two lines arrive and not three.
TEST(ReportSeparatorTest, IsAnEmptyLineAndFiftyDashes)
{
    FileStore target;
    EXPECT_STREQ(getSeparatorText(), ("\n" + std::string(50, '-') + "\n").c_str());
    EXPECT_EQ(writeSeparator(&target), 1);
    ASSERT_EQ(target.getNumberOfLines(), 2);
    EXPECT_STREQ(target.getLineText(0), "");
    EXPECT_STREQ(target.getLineText(1), std::string(50, '-').c_str());
    EXPECT_EQ(writeSeparator(nullptr), 0);
}

TEST_F(ReportTest, NumberedLinesShowTabsAsBlanksAndRefuseBadRanges)
{
    start({"a\tb", "two", "three"});
    struct Range {
        int from, to, valid;
    } ranges[] = {{1, 3, 1}, {2, 2, 1}, {0, 1, 0}, {2, 1, 0}, {3, 4, 0}, {-1, -1, 0}};
    // Lines count from 1 and both ends belong to the range. With three lines, 2..2 is valid, while
    // 0..1, the reversed 2..1 and 3..4 past the end are not.
    for (const auto& r : ranges) EXPECT_EQ(isValidLineRange(r.from, r.to), r.valid) << r.from << ".." << r.to;

    FileStore target;
    EXPECT_EQ(writeNumberedLines(&target, 3, 4), 0);
    EXPECT_EQ(target.getNumberOfLines(), 0);  // not even the empty line
    EXPECT_EQ(writeNumberedLines(&target, 1, 2), 1);
    EXPECT_EQ(lines(target), (Lines{"", "   1: a b", "   2: two"}));
    // The document itself keeps its tab.
    EXPECT_STREQ(job.document.getLineText(0), "a\tb");

    // Every tab, lines longer and shorter than the ones before, empty lines.
    const std::string longLine = "\t" + std::string(300, 'x') + "\t";
    // The lengths go up and down on purpose: the 300 characters of one line must not leave a
    // remainder in the empty line or in the "y" after it, as a reused buffer that is not cut back
    // would.
    for (const std::string& line : {std::string("\t\tx\t"), longLine, std::string(), std::string("y")})
        job.document.addLine(line.c_str(), 0);
    FileStore more;
    EXPECT_EQ(writeNumberedLines(&more, 4, 7), 1);
    EXPECT_EQ(lines(more),
              (Lines{"", "   4:   x ", "   5:  " + std::string(300, 'x') + " ", "   6: ", "   7: y"}));
}

TEST_F(ReportTest, NumberedLinesWrittenIntoDirectlyAreCutAsAnyAddedText)
{
    // A document line given a line end, or a CR at its end, by a direct write is added to the
    // report the general way: cut at the line end, its final CR dropped; a CR inside stays.
    start({"a-b", "xy", "p-q", "plain"});
    // The characters are overwritten in place through the returned pointer, so the document still
    // has four lines and the range 1..4 stays valid, while the text of three of them now holds
    // control characters.
    job.document.getLineText(0)[1] = '\n';
    job.document.getLineText(1)[1] = '\r';
    job.document.getLineText(2)[1] = '\r';
    FileStore target;
    EXPECT_EQ(writeNumberedLines(&target, 1, 4), 1);
    // The rest of a cut line goes on without a number, as "b" does here, so one document line can
    // take up more than one line of the report. The untouched fourth line shows that the following
    // lines keep their numbers.
    EXPECT_EQ(lines(target), (Lines{"", "   1: a", "b", "   2: x", "   3: p\rq", "   4: plain"}));
}

TEST_F(ReportTest, WriteMessageRefusesWhatItCannotWrite)
{
    start({"x"});
    SingleMsgStore* kept = add(SeverityPlaceError, 1, 1, 1, "Bad.");
    FileStore target;
    EXPECT_EQ(writeMessage(nullptr, &target, MessageFormReadable, 60, 0), 0);
    EXPECT_EQ(writeMessage(kept, nullptr, MessageFormReadable, 60, 0), 0);
    EXPECT_EQ(writeMessage(kept, nullptr, MessageFormKeyValue, 0, 0), 0);
    EXPECT_EQ(writeMessage(kept, &target, 4, 60, 0), 0);
    // A message made without a store belongs to no report and is refused even in the key-value
    // form. The target is still empty after all these calls, so a refusal leaves no half-written
    // message.
    SingleMsgStore orphan;
    EXPECT_EQ(writeMessage(&orphan, &target, MessageFormKeyValue, 0, 0), 0);
    EXPECT_EQ(target.getNumberOfLines(), 0);

    // A width below 1 writes neither heading nor text.
    EXPECT_EQ(writeMessage(kept, &target, MessageFormReadable, 0, 0), 0);
    EXPECT_EQ(lines(target), (Lines{""}));

    // The reset form needs no target and zeroes every report number.
    for (int& n : messages().reportNumbers) n = 7;
    EXPECT_EQ(writeMessage(kept, nullptr, MessageFormResetNumbers, 0, 0), 1);
    for (int n : messages().reportNumbers) EXPECT_EQ(n, 0);
}

// The counters live in the shared message store, so the numbers run on from case to case and the
// order of the table matters. Place errors and tag errors share one counter, and so do both kinds
// of warning: the tag error in the third case is error number 3.
TEST_F(ReportTest, ReadableHeadingsByClassAndPlace)
{
    start({"one", "two", "three"});
    struct Case {
        int severity, line, column;
        const char* heading;
    } cases[] = {
        {SeverityPlaceError, 3, 5, "[Qor] Error number 1 in line 3:5:"},
        {SeverityPlaceError, -1, -1, "[Qor] Error number 2:"},
        {SeverityTagError, 2, -1, "[Qor] Error number 3 for the tag beginning in line 2:"},
        {SeverityPlaceWarning, 3, -1, "[Qor] Warning number 1 in line 3:"},
        {SeverityPlaceWarning, 0, 4, "[Qor] Warning number 2:"},
        {SeverityTagWarning, 1, 2, "[Qor] Warning number 3 for the tag beginning in line 1:2:"},
        {SeverityComment, 2, 3, "[Qor] Comment number 1:"},
        {SeverityMessage, 2, -1, "[Qor] Message number 1 for the tag beginning in line 2:"},
        {SeverityMessage, -1, -1, "[Qor] Message number 2:"},
    };
    for (const auto& c : cases) {
        SingleMsgStore m(&messages());
        SpecificLocation at;
        at.set(c.column, c.line, c.line);
        m.fillText(&at, 1, 60, c.severity, "Text.");
        FileStore target;
        EXPECT_EQ(writeMessage(&m, &target, MessageFormReadable, 60, 0), 1);
        EXPECT_EQ(lines(target), (Lines{"", c.heading, "Text."})) << c.heading;
    }
    // A message that was never filled has no class to choose a heading by, so the readable form
    // refuses it.
    SingleMsgStore unset(&messages());
    FileStore target;
    EXPECT_EQ(writeMessage(&unset, &target, MessageFormReadable, 60, 0), 0);
}

// The number printed is the running number 12 given to fillText, not the count per class that the
// readable headings use. The length appears only with a column and a length above 0: column -1
// with length 3 prints neither, column 1 with length 0 prints the column alone. Comments and plain
// messages leave out the place.
TEST_F(ReportTest, KeyValueMessagesCarryTheirRunningNumberAndPlace)
{
    start({"one"});
    struct Case {
        int severity, line, column, length;
        Lines expected;
    } cases[] = {
        {SeverityTagError,
         3,
         5,
         2,
         {"MESSAGETYPE=ERROR", "MESSAGENUMBER=12", "LINENUMBER=3", "CHARLOCATION=5", "CHARLOCATIONLENGTH=2",
          "MESSAGE=Text."}},
        {SeverityPlaceWarning,
         4,
         -1,
         3,
         {"MESSAGETYPE=WARNING", "MESSAGENUMBER=12", "LINENUMBER=4", "MESSAGE=Text."}},
        {SeverityTagWarning,
         4,
         1,
         0,
         {"MESSAGETYPE=WARNING", "MESSAGENUMBER=12", "LINENUMBER=4", "CHARLOCATION=1", "MESSAGE=Text."}},
        {SeverityComment, 2, 3, 1, {"MESSAGETYPE=COMMENT", "MESSAGENUMBER=12", "MESSAGE=Text."}},
        {SeverityMessage, -1, -1, -1, {"MESSAGETYPE=MESSAGE", "MESSAGENUMBER=12", "MESSAGE=Text."}},
    };
    for (const auto& c : cases) {
        SingleMsgStore m(&messages());
        SpecificLocation at;
        at.set(c.column, c.line, c.line);
        at.setLength(c.length);
        m.fillText(&at, 12, 77, c.severity, "Text.");
        FileStore target;
        // The key-value form does not wrap, so a width of 0 is accepted here although the readable
        // form refuses it.
        EXPECT_EQ(writeMessage(&m, &target, MessageFormKeyValue, 0, 0), 1);
        EXPECT_EQ(lines(target), c.expected) << c.expected[0];
    }
}

// ---- The whole report ---------------------------------------------------------------------

TEST_F(ReportTest, KeyValueReportOfACleanDocument)
{
    job.flags = JobFlagKeyValueReport;
    job.inputName = "/nonexistent/page.htm";
    start({"<p>", "x", "</p>"});
    result.structure->incrementTypeCounter(0);
    result.structure->incrementTypeCounter(0);
    result.structure->incrementTypeCounter(0);
    result.structure->incrementTypeCounter(0);
    run->addToCounter(CounterNotContent, 1);  // three content tags
    result.structure->incrementTypeCounter(4);
    result.structure->incrementTypeCounter(4);
    run->addToCounter(CounterLinesIgnored, 1);
    run->addToCounter(CounterServerSections, 2);
    run->addToCounter(CounterComments, 4);

    EXPECT_EQ(writeReportHeader(), 1);
    EXPECT_EQ(writeReportStatistics(), 1);
    // With no messages the listing adds nothing in the key-value form: the last line expected
    // below already belongs to the statistics.
    EXPECT_EQ(writeMessageListing(), 1);
    EXPECT_EQ(report(), (Lines{
                            "VALIDATOR=Qor ZEVE Rezevazev Lite",
                            "VERSION=3.50",
                            "FILENAME=/nonexistent/page.htm",
                            "BYTESIZE=11",
                            "LINESCHECKED=2",
                            "PERCENTLINESCHECKED=66.7",
                            "LINESINFILE=3",
                            "LINESIGNORED=1",
                            "NUMBEROFENTITIES=0",
                            "NUMBEROFTAGNAMES=3",
                            "NUMBEROFCLOSINGTAGS=2",
                            "PERCENTCLOSED=66.7",
                            "SERVERSECTIONS=2",
                            "NUMBEROFHTMLCOMMENTS=4",
                            "NUMBEROFVALIDATORCOMMENTS=0",
                            "NUMBEROFMESSAGES=0",
                            "NUMBEROFERRORS=0",
                            "NUMBEROFWARNINGS=0",
                            "MAXMESSAGECHARS=0",
                        }));
}

TEST_F(ReportTest, KeyValueStatisticsLeaveOutWhatTheOptionsAndCountsDoNotAskFor)
{
    job.flags = JobFlagKeyValueReport;
    // These bits control whole entries. Without ValidateEntities the entity count is left out, and
    // without IgnoreTextInPercents the server sections are. The percentages are missing as well,
    // since a share of zero lines or zero tags cannot be computed.
    config.Validator.EntityFlags40 &= ~EntityBits::ValidateEntities;
    config.Validator.ValidatorFlags40 &= ~ValidatorBits::IgnoreTextInPercents;
    start({});
    add(SeverityPlaceError, 1, 1, 1, "Twelve chars", 4);
    add(SeverityPlaceWarning, 1, 2, 1, "Short.", 9);
    add(SeverityComment, -1, -1, -1, "C.", 1);
    // The longest message sets MAXMESSAGECHARS: "Twelve chars" has 12 characters. The validator
    // comment has a count of its own and adds to neither errors nor warnings.
    EXPECT_EQ(writeReportStatistics(), 1);
    EXPECT_EQ(report(), (Lines{
                            "LINESCHECKED=0",
                            "LINESINFILE=0",
                            "LINESIGNORED=0",
                            "NUMBEROFTAGNAMES=0",
                            "NUMBEROFCLOSINGTAGS=0",
                            "NUMBEROFHTMLCOMMENTS=0",
                            "NUMBEROFVALIDATORCOMMENTS=1",
                            "NUMBEROFMESSAGES=0",
                            "NUMBEROFERRORS=1",
                            "NUMBEROFWARNINGS=1",
                            "MAXMESSAGECHARS=12",
                        }));

    // The listing gives the running numbers, in sort order, comments last.
    result.firstText.clear();
    EXPECT_EQ(writeMessageListing(), 1);
    EXPECT_EQ(report(), (Lines{"MESSAGETYPE=ERROR", "MESSAGENUMBER=4", "LINENUMBER=1", "CHARLOCATION=1",
                               "CHARLOCATIONLENGTH=1", "MESSAGE=Twelve chars", "MESSAGETYPE=WARNING",
                               "MESSAGENUMBER=9", "LINENUMBER=1", "CHARLOCATION=2", "CHARLOCATIONLENGTH=1",
                               "MESSAGE=Short.", "MESSAGETYPE=COMMENT", "MESSAGENUMBER=1", "MESSAGE=C."}));
}

TEST_F(ReportTest, ReadableReportOfACleanDocument)
{
    start({"<p>", "x\ty", "</p>"});
    // Seconds are printed with two decimals, so 1.254 becomes 1.25.
    result.elapsed = 1.254;
    result.structure->incrementTypeCounter(0);
    result.structure->incrementTypeCounter(4);
    run->addToCounter(CounterLinesIgnored, 1);
    // Taken from the same fixed clock as the report, so the test depends neither on the time at
    // which it runs nor on how the date is formatted.
    const std::string today = getDateText(nullptr);
    const std::string now = getTimeText(nullptr);

    EXPECT_EQ(writeReportHeader(), 1);
    EXPECT_EQ(writeReportStatistics(), 1);
    EXPECT_EQ(writeMessageListing(), 1);
    // The byte count uses the stored text, 3 + 3 + 4 characters and three line ends, together 13.
    // The tab counts there as one character and appears as a blank only in the listing. The first
    // eight lines are the header with its empty line; the statistics begin with the notice that
    // nothing was found.
    EXPECT_EQ(report(), (Lines{
                            "",
                            dashes,
                            "",
                            "Qor ZEVE Rezevazev Lite v3.50",
                            "Checking \"doc.htm\" (13 bytes).",
                            "File checked on " + today + " at " + now + ".",
                            "",
                            "[Qor] No errors or warnings were detected!",
                            "",
                            "     Number of lines checked: 2 in 1.25 seconds",
                            "      Number of programs run: 0",
                            " Number of lines in document: 3 (66.7% of lines checked)",
                            "     Number of lines ignored: 1",
                            "Number of character entities: 0",
                            "              Number of tags: 1",
                            "      Number of closing tags: 1 (100.0% of tags closed)",
                            "Number of <% ... %> sections: 0",
                            "     Number of HTML comments: 0",
                            "",
                            "Number of validator comments: 0",
                            "          Number of messages: 0",
                            "            Number of errors: 0",
                            "          Number of warnings: 0",
                            "",
                            dashes,
                            // The document behind its line numbers, then the listing's end.
                            "",
                            "   1: <p>",
                            "   2: x y",
                            "   3: </p>",
                            "",
                            dashes,
                        }));
}

TEST_F(ReportTest, ReadableStatisticsWithFirstLinesAndAnEmptyDocument)
{
    config.Validator.EntityFlags40 &= ~EntityBits::ValidateEntities;
    config.Validator.ValidatorFlags40 &= ~ValidatorBits::IgnoreTextInPercents;
    start({});
    add(SeverityPlaceError, 4, 1, 1, "E.");
    add(SeverityPlaceError, 2, 1, 1, "E.");
    add(SeverityTagWarning, 3, 1, 1, "W.");
    EXPECT_EQ(writeReportStatistics(), 1);
    EXPECT_EQ(report(), (Lines{
                            "     Number of lines checked: 0 in 0.00 seconds",
                            "      Number of programs run: 0",
                            " Number of lines in document: 0",
                            "     Number of lines ignored: 0",
                            "              Number of tags: 0",
                            "      Number of closing tags: 0",
                            "     Number of HTML comments: 0",
                            "",
                            "Number of validator comments: 0",
                            "          Number of messages: 0",
                            "            Number of errors: 2 (first in line 2)",
                            "          Number of warnings: 1 (first in line 3)",
                            "",
                            dashes,
                        }));
}

TEST_F(ReportTest, HeaderNamesTheDateOfAnExistingDocumentFile)
{
    const char* dir = std::getenv("TMPDIR");
    std::string pattern = std::string(dir ? dir : "/tmp") + "/qorreportXXXXXX";
    // mkstemp writes the final name over the X characters, so it needs a writable, null-terminated
    // buffer, which a std::string literal or c_str() would not give.
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    int fd = mkstemp(name.data());
    ASSERT_GE(fd, 0);
    ASSERT_EQ(write(fd, "<p>\n", 4), 4);
    const char* date = nullptr;
    const char* time = nullptr;
    // The expected text comes from the file's real time, which the test clock does not control,
    // and is copied into a string before the report functions run.
    ASSERT_EQ(getFileDateTime(fd, &date, &time), 1);
    const std::string expected = std::string("File date is ") + date + " at " + time + ".";
    close(fd);

    job.inputName = name.data();
    start({"<p>"});
    EXPECT_EQ(writeReportHeader(), 1);
    Lines got = report();
    // This has to stop the test when the date line is missing, because the checks below index up
    // to element 7.
    ASSERT_EQ(got.size(), 8u);
    EXPECT_EQ(got[5], expected);
    EXPECT_EQ(got[6].rfind("File checked on ", 0), 0u);
    EXPECT_EQ(got[7], "");
    unlink(name.data());

    // A folder of that name is no document file: no date line.
    job.inputName = "/tmp";
    // Emptied so that the size counts one header only. It is 7 lines, one less than with the date
    // line.
    result.firstText.clear();
    EXPECT_EQ(writeReportHeader(), 1);
    EXPECT_EQ(report().size(), 7u);
}

// The document is written up to the line before the message, then the line itself, the marker, the
// heading and the text, and then the rest of the document.
TEST_F(ReportTest, ErrorWithColumnIsShownUnderItsLineWithAMarker)
{
    start({"one", "two", "thr <b>", "four"});
    add(SeverityPlaceError, 3, 5, 2, "Something is wrong here.");
    EXPECT_EQ(writeMessageListing(), 1);
    EXPECT_EQ(report(), (Lines{
                            "",
                            "   1: one",
                            "   2: two",
                            "",
                            "   3: thr <b>",
                            "----------||",
                            "",
                            "[Qor] Error number 1 in line 3:5:",
                            "Something is wrong here.",
                            "",
                            "   4: four",
                            "",
                            dashes,
                        }));
    // The first bar stands under the message's first character.
    Lines got = report();
    // The line prefix has 6 characters, so column 5 stands at index 6 + 5 - 1 = 10. The marker
    // therefore has 10 dashes, which is 5 plus the column, and one bar for each character of the
    // message's length 2.
    EXPECT_EQ(got[5].find('|'), got[4].find('<'));
}

TEST_F(ReportTest, ListingInterleavesLinesRepeatsSharedLinesAndPutsCommentsAtTheEnd)
{
    start({"a", "b", "c"});
    // Added before the warning on the same line but listed after it: on a shared line, a message
    // with a column comes ahead of one without. The numbers in the headings follow the order of
    // the listing, not the order of adding.
    add(SeverityPlaceError, 2, -1, -1, "First.");
    add(SeverityPlaceWarning, 2, 1, -1, "Second.");
    add(SeverityComment, -1, -1, -1, "A hint.");
    add(SeverityTagError, 3, -1, -1, "Third.");
    EXPECT_EQ(writeMessageListing(), 1);
    EXPECT_EQ(report(), (Lines{
                            "",
                            "   1: a",
                            "",
                            "   2: b",
                            "------|",
                            "",
                            "[Qor] Warning number 1 in line 2:1:",
                            "Second.",
                            "",
                            "   2: b",
                            "",
                            "[Qor] Error number 1 in line 2:",
                            "First.",
                            "",
                            "   3: c",
                            "",
                            "[Qor] Error number 2 for the tag beginning in line 3:",
                            "Third.",
                            "",
                            "[Qor] Comment number 1:",
                            "A hint.",
                            "",
                            dashes,
                        }));
    // The cursor has to end at the number of kept messages; a smaller value would mean that some
    // were never written.
    EXPECT_EQ(messages().outputCursor, messages().getKeptCount());

    // A second listing numbers from 1 again.
    result.firstText.clear();
    // The numbers are reset for each listing, so writing the report twice does not go on counting
    // from the first one. Element 6 is the first heading, after the two document lines, the marker
    // and three empty lines.
    EXPECT_EQ(writeMessageListing(), 1);
    EXPECT_EQ(report()[6], "[Qor] Warning number 1 in line 2:1:");
}

// A line shown for a message is, when longer than twice the report's width, a piece of that
// size around the message's column with "..." where the line goes on, for the line's first
// message as for every later one; the marker stands under the message's characters in the
// piece. Every showing of a shorter line is the whole line.
TEST_F(ReportTest, ALongLineShownAgainIsAPieceAroundTheMessage)
{
    config.Validator.LineLength = 20;  // pieces of 40 characters
    // Columns count bytes. The a's fill 1 to 100, "<b>" 101 to 103, the c's 104 to 203, the
    // two-byte character 204 and 205, and the d's 206 to 265.
    const std::string longLine = std::string(100, 'a') + "<b>" + std::string(100, 'c') + "\xc3\xa9" +
                                 std::string(60, 'd');
    const std::string shortLine = std::string(30, 'x') + "<i>" + std::string(7, 'y');  // 40: whole
    start({longLine, shortLine});
    struct Case {
        int line, column, length;
        std::string shown;   // the line above the marker
        std::string marker;  // bars under the message's characters
    };
    // A piece starts 20 bytes ahead of the column where the line allows it. For column 101 it
    // starts at 81, so the marker has 6 + 3 + 20 = 29 dashes, the 3 being the leading dots. For
    // column 140 it covers 120 to 159, so only 20 of the 200 bars remain. For column 225 it would
    // start at 205, inside the two-byte character, and moves back to 204, which makes it 41 bytes
    // long.
    const Case cases[] = {
        // First showing (the messages come in order of place): a piece too, not the line.
        {1, 3, 2, "   1: " + std::string(40, 'a') + "...", std::string(5 + 3, '-') + "||"},
        // Near the start: the piece begins with the line, no cut mark there.
        {1, 5, 1, "   1: " + std::string(40, 'a') + "...", std::string(10, '-') + "|"},
        // The column in the middle of the piece, cut at both ends.
        {1, 101, 3, "   1: ..." + std::string(20, 'a') + "<b>" + std::string(17, 'c') + "...",
         std::string(5 + 3 + 21, '-') + "|||"},
        // A span running past the piece ends with it.
        {1, 140, 200, "   1: ..." + std::string(40, 'c') + "...", std::string(5 + 3 + 21, '-') + std::string(20, '|')},
        // A piece that would begin inside a UTF-8 character begins with the whole character.
        {1, 225, 1, "   1: ...\xc3\xa9" + std::string(39, 'd') + "...", std::string(5 + 3 + 22, '-') + "|"},
        // Near the end: the piece ends with the line.
        {1, 265, 1, "   1: ..." + std::string(40, 'd'), std::string(5 + 3 + 40, '-') + "|"},
        // A line of twice the width or less is shown whole every time.
        {2, 31, 3, "   2: " + shortLine, std::string(36, '-') + "|||"},
        {2, 31, 3, "   2: " + shortLine, std::string(36, '-') + "|||"},
    };
    // The cases must be listed in order of place, because the search below only moves forward. The
    // last two are identical, to show that a short line is whole at its second showing too.
    for (const Case& c : cases) add(SeverityPlaceError, c.line, c.column, c.length, "Here.");
    EXPECT_EQ(writeMessageListing(), 1);
    const Lines got = report();
    size_t at = 0;
    // rfind with position 0 tests whether a line starts with the prefix. Stepping past each match
    // lets the next case find its own showing instead of the same one again.
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.line) + ":" + std::to_string(c.column));
        while (at < got.size() && got[at].rfind("   " + std::to_string(c.line) + ": ", 0) != 0) ++at;
        ASSERT_LT(at + 1, got.size());
        EXPECT_EQ(got[at], c.shown);
        EXPECT_EQ(got[at + 1], c.marker);
        ++at;
    }
}

// Many messages on one long line cost the report a bounded piece each: its size grows with
// the messages and the line, not with their product.
TEST_F(ReportTest, ManyMessagesOnALongLineKeepTheReportLinear)
{
    const int messagesCount = 2000;
    const std::string longLine(200000, 'a');
    start({longLine});
    // The columns run from 1 to 199901, so each span of 5 characters lies inside the line and the
    // messages are spread over its whole length.
    for (int i = 0; i < messagesCount; ++i)
        add(SeverityPlaceError, 1, 1 + i * 100, 5, "The element must be closed.", i + 1);
    EXPECT_EQ(writeMessageListing(), 1);
    size_t bytes = 0;
    for (const std::string& line : report()) bytes += line.size() + 1;
    // A few hundred bytes a message, the first as every later one: never the line (nor a dash
    // line as long as a column in it), far below the 400 MB of the line shown for each.
    EXPECT_LT(bytes, size_t{messagesCount} * 400);
}

// The first message on a line around the bound of twice the width: the whole line up to it,
// a piece beyond; the dash line is never longer than the piece.
TEST_F(ReportTest, TheFirstMessageOnALineQuotesABoundedPiece)
{
    config.Validator.LineLength = 20;  // pieces of 40 characters
    // The lengths stand just below, at and just above the limit of 40, and far beyond it. Each one
    // has its own document line, so that every message is the first on its line.
    const int lengths[] = {39, 40, 41, 100000};
    Lines document;
    for (const int length : lengths) document.push_back(std::string(static_cast<size_t>(length), 'a'));
    start(document);
    // The column is the line's last character, the place where a dash line as long as the column
    // would be longest.
    for (int i = 0; i < 4; ++i) add(SeverityPlaceError, i + 1, lengths[i], 1, "Here.");
    EXPECT_EQ(writeMessageListing(), 1);
    const Lines got = report();
    size_t at = 0;
    for (int i = 0; i < 4; ++i) {
        const size_t length = static_cast<size_t>(lengths[i]);
        SCOPED_TRACE(length);
        const std::string prefix = "   " + std::to_string(i + 1) + ": ";
        while (at < got.size() && got[at].rfind(prefix, 0) != 0) ++at;
        ASSERT_LT(at + 1, got.size());
        // At 41 characters only the first one is cut, and the piece is the last 40 with dots in
        // front. The marker then has 6 + 3 + 39 = 48 dashes, and the line of 100,000 characters
        // gets exactly the same.
        EXPECT_EQ(got[at], length <= 40 ? prefix + document[size_t(i)] : prefix + "..." + std::string(40, 'a'));
        EXPECT_EQ(got[at + 1], std::string(length <= 40 ? 5 + length : 5 + 3 + 40, '-') + "|");
        ++at;
    }
}

// In this layout the messages are not mixed into the document: the line is not repeated above its
// message and there is no marker, so the place in the heading is the only link to the text.
TEST_F(ReportTest, MessagesAtTheBottomFollowTheWholeDocument)
{
    config.Validator.OutputFlags40 |= OutputBits::ShowMessagesAtBottom;
    start({"a", "b"});
    add(SeverityPlaceError, 2, 1, 1, "Bad.");
    EXPECT_EQ(writeMessageListing(), 1);
    EXPECT_EQ(report(), (Lines{"", "   1: a", "   2: b", "", dashes, "",
                               "[Qor] Error number 1 in line 2:1:", "Bad.", "", dashes}));
}

TEST_F(ReportTest, WithoutTheDocumentOnlyTheMessagesAreListed)
{
    config.Validator.OutputFlags40 &= ~OutputBits::IncludeHTML;
    // The width of the report is taken from this option, not from the 60 that add() hands to
    // fillText. It applies to the heading as well, which is broken into three lines of at most 12
    // characters.
    config.Validator.LineLength = 12;
    start({"a", "b"});
    add(SeverityPlaceError, 2, 1, 1, "A message that wraps.");
    EXPECT_EQ(writeMessageListing(), 1);
    EXPECT_EQ(report(),
              (Lines{"", "[Qor] Error", "number 1 in", "line 2:1:", "A message", "that wraps.", "", dashes}));
}

TEST_F(ReportTest, WithoutARunNothingIsWritten)
{
    // SetUp creates no run, so this only makes the state explicit. A line range is checked against
    // the document of the current run, and without one even 1..1 is invalid.
    setCurrentRun(nullptr);
    EXPECT_EQ(writeReportHeader(), 0);
    EXPECT_EQ(writeReportStatistics(), 0);
    EXPECT_EQ(writeMessageListing(), 0);
    EXPECT_EQ(isValidLineRange(1, 1), 0);
}

}  // namespace
