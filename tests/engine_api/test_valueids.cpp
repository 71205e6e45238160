// Values read and written by identifier: the defaults they reach, the words and bits behind
// them, and the values of jobs and results.

#include <cstring>
#include <string>
#include <vector>

#include "engine/configclass.h"
#include "engine/interpreter.h"
#include "engine/msgstore.h"
#include "engine/structurestore.h"
#include "engine/validateargs.h"
#include "engine_api/handletable.h"
#include "engine_api/jobclass.h"
#include "engine_api/resultclass.h"
#include "engine_fixture.h"

namespace {

// Fetches the object behind a handle, so a test can compare an export's answer with the field it
// should have reached. The pointer is to the live object, not a copy: a word watched through it
// changes when QorSetFlag is called on the handle. The static cast fits only because the look-up
// is given the matching object type.
ConfigClass* configOf(int handle)
{
    return static_cast<ConfigClass*>(qorapi::GetObjectByHandle(handle, ObjectTypeConfiguration));
}

JobClass* jobOf(int handle)
{
    return static_cast<JobClass*>(qorapi::GetObjectByHandle(handle, ObjectTypeJob));
}

ResultClass* resultOf(int handle)
{
    return static_cast<ResultClass*>(qorapi::GetObjectByHandle(handle, ObjectTypeResult));
}

}  // namespace

// Gives every test its own new configuration, job and result, since the test framework builds a
// fresh fixture for each one. Defaults can therefore be checked without undoing what another test
// has set.
class ValueTest : public EngineTest {
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        // The argument picks the kind of object: 1 a configuration, 2 a job, 4 a result. The
        // look-up helpers above rely on these handles being of the kind they ask for.
        config = QorGetNewHandle(1);
        job = QorGetNewHandle(2);
        result = QorGetNewHandle(4);
    }
    // The exports report failure with negative numbers, so -1 cannot be mistaken for a handle
    // before SetUp has run.
    int config = -1;
    int job = -1;
    int result = -1;
};

TEST_F(ValueTest, ConfigurationDefaultsByIdentifier)
{
    struct Row {
        int id;
        int32_t value;
    };
    // Whole words (1008-1020) and integers (4000s) of a new configuration.
    const Row words[] = {
        {1008, 0x37010b17}, {1009, 0x3fe0076b}, {1010, 0x3ffe0007}, {1011, 0x3ffc0005}, {1012, 0x7ffe},
        {1013, 0x7fff},     {1014, 0x1fff4},    {1015, 0x7fffffff}, {1016, 0x7fffffff}, {1017, 0x7fffffff},
        {1018, 0x7fffffff}, {1019, 0x7fffffff}, {1020, 0x7fffffff},
    };
    // For a whole-word identifier the answer is the word itself, not a 0 or 1, so the mask
    // argument is simply passed as 0.
    for (const Row& row : words) EXPECT_EQ(QorGetFlag(config, row.id, 0), row.value) << row.id;
    const Row integers[] = {
        {4000, 60}, {4001, 20}, {4002, 20}, {4003, 0x7ffe}, {4005, -1}, {4006, -1}, {4007, 50},
    };
    for (const Row& row : integers) {
        // 99 is not the expected value of any row, so a call that returned 0 without writing its
        // answer would be noticed.
        int32_t out = 99;
        EXPECT_EQ(QorGetInteger(config, row.id, &out), 0) << row.id;
        EXPECT_EQ(out, row.value) << row.id;
    }
    // Mask words 1021 and 1022 and a mask test of each plain word.
    EXPECT_EQ(QorGetFlag(config, 1021, 0x8000), 1);
    EXPECT_EQ(QorGetFlag(config, 1021, 0x1), 0);
    EXPECT_EQ(QorGetFlag(config, 1022, 0x1), 1);
    EXPECT_EQ(QorGetFlag(config, 1003, 0x1), 1);
    // Identifier 1006 tests bits of the word that 1014 reads whole. That word starts as 0x1fff4,
    // whose last digit 4 is binary 0100, so bit 0x8 is clear and the answer is 0.
    EXPECT_EQ(QorGetFlag(config, 1006, 0x8), 0);
    EXPECT_EQ(QorGetFlag(config, 1004, 0x1), 0);
    // These settings are numbers, yet they are read as texts through the string export.
    EXPECT_STREQ(QorGetString(config, 7003), "80");
    EXPECT_STREQ(QorGetString(config, 7009), "30");
    EXPECT_STREQ(QorGetString(config, 7002), "");
    EXPECT_TRUE(boxes().empty());
}

// Numbered options lie 30 to a word. In the range from 1, the word is (number - 1) / 30 and the
// bit is (number - 1) % 30: option 95 gives 94, so word 3, bit 4. The range from 600 works alike:
// 700 gives 100, so word 3, bit 10. Numbers 500 to 529 fill a single word.
TEST_F(ValueTest, NumberedOptionsMapToTheirWordAndBit)
{
    struct Row {
        int number;
        int wordId;  // a whole-word id to observe it, or 0 for a word without one
        // A lambda without captures converts to this plain function pointer, so the table can name
        // a member before the object to look in is known.
        uint32_t* (*word)(ConfigClass*);
        int bit;
    };
    const Row rows[] = {
        {1, 1015, [](ConfigClass* c) { return &c->Validator.NumberedFlags[0]; }, 0},
        {30, 1015, [](ConfigClass* c) { return &c->Validator.NumberedFlags[0]; }, 29},
        {31, 1016, [](ConfigClass* c) { return &c->Validator.NumberedFlags[1]; }, 0},
        {95, 1018, [](ConfigClass* c) { return &c->Validator.NumberedFlags[3]; }, 4},
        {180, 1020, [](ConfigClass* c) { return &c->Validator.NumberedFlags[5]; }, 29},
        {500, 0, [](ConfigClass* c) { return &c->Validator.HintFlags; }, 0},
        {529, 0, [](ConfigClass* c) { return &c->Validator.HintFlags; }, 29},
        {600, 0, [](ConfigClass* c) { return &c->Validator.FurtherFlags[0]; }, 0},
        {700, 0, [](ConfigClass* c) { return &c->Validator.FurtherFlags[3]; }, 10},
        {779, 0, [](ConfigClass* c) { return &c->Validator.FurtherFlags[5]; }, 29},
    };
    ConfigClass* object = configOf(config);
    for (const Row& row : rows) {
        uint32_t* word = row.word(object);
        EXPECT_EQ(QorGetFlag(config, 1007, row.number), 1) << row.number;
        EXPECT_EQ(QorSetFlag(config, 1007, row.number, 0), 0) << row.number;
        // Each word starts with its low 31 bits on, so exactly one bit may be missing after the
        // call. For option 95 that leaves 0x7fffffef. Comparing the whole word also shows that no
        // neighbouring option was touched.
        EXPECT_EQ(*word, 0x7fffffffu & ~(1u << row.bit)) << row.number;
        EXPECT_EQ(QorGetFlag(config, 1007, row.number), 0) << row.number;
        if (row.wordId) {
            EXPECT_EQ(QorGetFlag(config, row.wordId, 0), static_cast<int32_t>(*word));
        }
        // The bit is put back because several rows share a word: options 1 and 30 are both in the
        // first one, and the next row expects it to be full again.
        EXPECT_EQ(QorSetFlag(config, 1007, row.number, 1), 0) << row.number;
        EXPECT_EQ(*word, 0x7fffffffu) << row.number;
    }
    EXPECT_TRUE(boxes().empty());

    // An undefined number reads as on, but cannot be set.
    for (int number : {181, 499, 530, 599, 780, -3}) {
        // The numbers sit just outside the defined ranges 1 to 180, 500 to 529 and 600 to 779,
        // where an error of one in the limits would show.
        EXPECT_EQ(QorGetFlag(config, 1007, number), 1) << number;
        ui.clear();
        EXPECT_EQ(QorSetFlag(config, 1007, number, 1), -6) << number;
        expectErrorBox("QorSetFlag", reasonBadFlag());
        ui.clear();
    }
    // Zero differs from the other undefined numbers: reading it fails with -8 and a box instead of
    // answering 1.
    EXPECT_EQ(QorGetFlag(config, 1007, 0), -8);
    expectErrorBox("QorGetFlag", reasonBadFlag());
    ui.clear();
    EXPECT_EQ(QorSetFlag(config, 1007, 0, 1), -6);
    expectErrorBox("QorSetFlag", reasonBadFlag());
}

TEST_F(ValueTest, WholeWordsStoreTheValueItself)
{
    // The third argument has no influence here. A whole-word identifier takes the last argument as
    // the new word, so 5 is stored and 0x12345 is ignored.
    EXPECT_EQ(QorSetFlag(config, 1008, 0x12345, 0x5), 0);
    EXPECT_EQ(QorGetFlag(config, 1008, 0), 5);
    // Identifier 1000 tests bits of the word just stored through 1008. 5 is binary 101, so mask 1
    // finds its bit and mask 2 does not.
    EXPECT_EQ(QorGetFlag(config, 1000, 1), 1);
    EXPECT_EQ(QorGetFlag(config, 1000, 2), 0);
    EXPECT_EQ(QorSetFlag(config, 1019, 0, -1), 0);
    // -1 stores all 32 bits, including the top one that the default 0x7fffffff leaves clear.
    // Identifier 1019 is the fifth numbered word, index 4, as 1015 is index 0.
    EXPECT_EQ(configOf(config)->Validator.NumberedFlags[4], 0xffffffffu);
    // Mask words set and clear only the mask bits.
    EXPECT_EQ(QorSetFlag(config, 1006, 0x8, 1), 0);
    // 0x1fff4 with 0x8 added is 0x1fffc. Clearing the mask 0x1fff4 afterwards leaves just the
    // added 0x8.
    EXPECT_EQ(QorGetFlag(config, 1014, 0), 0x1fffc);
    EXPECT_EQ(QorSetFlag(config, 1006, 0x1fff4, 0), 0);
    EXPECT_EQ(QorGetFlag(config, 1014, 0), 0x8);
}

TEST_F(ValueTest, TheTagDatabaseValuesNeedADatabase)
{
    // Without a database: -1 and setting has no effect.
    EXPECT_EQ(QorSetInteger(config, 4006, 5), 0);
    // The set before this returned 0 although nothing was stored, so a caller learns only by
    // reading back that it had no effect.
    EXPECT_EQ(QorGetIntegerEZ(config, 4006), -1);
    EXPECT_EQ(QorGetIntegerEZ(config, 4005), -1);
    EXPECT_EQ(QorGetString2(config, 11000, 0), nullptr);

    // Reading the version text makes the database.
    ASSERT_NE(QorGetString(config, 7001), nullptr);
    // The new database starts at 0, not 5: the value set before it existed was not kept for later.
    EXPECT_EQ(QorGetIntegerEZ(config, 4006), 0);
    EXPECT_EQ(QorSetInteger(config, 4006, 5), 0);
    EXPECT_EQ(QorSetInteger(config, 4006, 2), 0);
    // 5 is binary 101 and 2 is binary 010, which together make 7. Plain replacement would have
    // left 2.
    EXPECT_EQ(QorGetIntegerEZ(config, 4006), 7);  // bits are ORed in
    EXPECT_EQ(QorGetIntegerEZ(config, 4000), 60);
    EXPECT_TRUE(boxes().empty());
}

TEST_F(ValueTest, ConfigurationTextsAndIntegersRoundTrip)
{
    struct Row {
        int id;
        const char* text;
    };
    const Row texts[] = {{7000, "/x/a.cfg"}, {7002, "proxy.example"}, {7003, "8080"},    {7006, "user"},
                         {7007, "secret"},   {7008, "/x/log.txt"},    {7010, "/x/b.cfg"}};
    for (const Row& row : texts) {
        EXPECT_EQ(QorSetString(config, row.id, row.text), 0) << row.id;
        EXPECT_STREQ(QorGetString(config, row.id), row.text) << row.id;
    }
    // This text is kept as a number. Leading blanks are skipped and reading stops at the first
    // character that is no digit, so what comes back is the number written out again, not the text
    // given.
    EXPECT_EQ(QorSetString(config, 7009, "  42xyz"), 0);
    EXPECT_STREQ(QorGetString(config, 7009), "42");
    EXPECT_EQ(QorSetString(config, 7009, "99999999999"), 0);  // kept within 32 bits
    EXPECT_STREQ(QorGetString(config, 7009), "2147483647");
    EXPECT_EQ(QorSetString(config, 7002, nullptr), 0);  // null as the empty text
    EXPECT_STREQ(QorGetString(config, 7002), "");

    // 1234 differs from the defaults of all four integers, so reading it back proves that the set
    // took effect.
    for (int id : {4000, 4001, 4002, 4007}) {
        EXPECT_EQ(QorSetInteger(config, id, 1234), 0);
        EXPECT_EQ(QorGetIntegerEZ(config, id), 1234);
    }
    EXPECT_TRUE(boxes().empty());
}

// Line-end kind 5 follows the Tools option, while kinds 1, 2 and 3 mean CR LF, LF and CR whatever
// that option says. The test changes the job's kind and the option in turn to keep the two
// numberings apart.
TEST_F(ValueTest, JobTypesAndLineEnds)
{
    JobClass* object = jobOf(job);
    ConfigClass* options = configOf(config);
    options->Tools.LineEndKind = 3;  // Tools: LF

    EXPECT_EQ(QorGetFlag(job, 2001, 1), 0);
    EXPECT_EQ(QorSetInteger(job, 5001, JobTypeCopyText), 0);
    EXPECT_EQ(object->lineEndKind, 5);
    EXPECT_EQ(QorGetFlag(job, 2001, 1), 1);
    EXPECT_STREQ(jobLineEndText(object, options), "\n");
    // Without a configuration, kind 5 has no option to follow and falls back to CR LF.
    EXPECT_STREQ(jobLineEndText(object, nullptr), "\r\n");
    EXPECT_EQ(QorSetInteger(job, 5002, 1), 0);
    EXPECT_STREQ(jobLineEndText(object, options), "\r\n");
    // Job kinds 2 and 3 count the other way round from the Tools option.
    QorSetInteger(job, 5002, 2);
    EXPECT_STREQ(jobLineEndText(object, options), "\n");
    QorSetInteger(job, 5002, 3);
    EXPECT_STREQ(jobLineEndText(object, options), "\r");
    options->Tools.LineEndKind = 2;
    QorSetInteger(job, 5002, 5);
    // Tools value 2 gives CR, whereas job kind 2 gave LF above. Passing one number on as the other
    // would swap the two line ends.
    EXPECT_STREQ(jobLineEndText(object, options), "\r");

    for (int type : {1, 4, 6}) {
        QorSetInteger(job, 5001, type);
        EXPECT_EQ(QorGetIntegerEZ(job, 5001), type);
        // This flag follows from the job type: it is 1 for types 1 and 4 and 0 for type 6. No call
        // in the test sets it directly.
        EXPECT_EQ(QorGetFlag(job, 2001, 1), type <= 5 ? 1 : 0);
    }
    // The line-end kind can be set but not read.
    ui.clear();
    EXPECT_EQ(QorGetIntegerEZ(job, 5002), -4);
    expectErrorBox("QorGetInteger", reasonBadId());
}

TEST_F(ValueTest, DocumentLinesAndNames)
{
    // One call may bring several lines: the CR LF splits this text in two, so the next call's text
    // lands at index 2.
    EXPECT_EQ(QorSetString(job, 8002, "one\r\ntwo"), 0);
    EXPECT_EQ(QorSetString(job, 8002, "three"), 0);
    EXPECT_STREQ(QorGetString2(job, 10000, 0), "one");
    EXPECT_STREQ(QorGetString2(job, 10000, 1), "two");
    EXPECT_STREQ(QorGetString2(job, 10000, 2), "three");
    // An index past either end answers null without a box, which the check at the end of the test
    // confirms.
    EXPECT_EQ(QorGetString2(job, 10000, 3), nullptr);
    EXPECT_EQ(QorGetString2(job, 10000, -1), nullptr);
    EXPECT_EQ(QorSetInteger(job, 5003, 1), 0);  // any other value does nothing
    EXPECT_STREQ(QorGetString2(job, 10000, 2), "three");
    EXPECT_EQ(QorSetInteger(job, 5003, 0), 0);
    EXPECT_EQ(QorGetString2(job, 10000, 0), nullptr);

    // Lines as the editor hands them over, and texts that are cut or trimmed on the way in.
    const struct {
        const char* given;
        std::vector<std::string> stored;
    } lines[] = {
        {"", {""}},
        {"plain <b>text</b>", {"plain <b>text</b>"}},
        {"cr at the end\r", {"cr at the end"}},
        {"\r", {""}},
        // CR, LF and CR LF all end a line of a text handed over whole.
        {"a\r\rb", {"a", "", "b"}},
        {"one\rtwo\rthree", {"one", "two", "three"}},
        {"a\r\nb\rc\nd\r", {"a", "b", "c", "d"}},
        {"ends in a line end\n", {"ends in a line end"}},
        {"x\ny\r\n\nz", {"x", "y", "", "z"}},
    };
    // The text "next" marks where each stored text ends. If a closing line end left an extra empty
    // line, or the last line stayed open, "next" would not be found alone at index count. For
    // "a\r\nb\rc\nd\r" that index is 4.
    for (const auto& line : lines) {
        EXPECT_EQ(QorSetInteger(job, 5003, 0), 0);
        EXPECT_EQ(QorSetString(job, 8002, line.given), 0);
        EXPECT_EQ(QorSetString(job, 8002, "next"), 0) << "a line that follows starts a line of its own";
        const int count = static_cast<int>(line.stored.size());
        for (int i = 0; i < count; ++i)
            EXPECT_STREQ(QorGetString2(job, 10000, i), line.stored[i].c_str()) << line.given;
        EXPECT_STREQ(QorGetString2(job, 10000, count), "next") << line.given;
        EXPECT_EQ(QorGetString2(job, 10000, count + 1), nullptr) << line.given;
    }
    EXPECT_EQ(QorSetInteger(job, 5003, 0), 0);
    EXPECT_EQ(QorSetString(job, 8002, nullptr), 0);  // null as the empty line
    EXPECT_STREQ(QorGetString2(job, 10000, 0), "");
    EXPECT_EQ(QorGetString2(job, 10000, 1), nullptr);
    EXPECT_EQ(QorSetInteger(job, 5003, 0), 0);

    EXPECT_EQ(QorGetString(job, 8003), nullptr);  // no input name
    // The extension is what follows the last dot, with its case kept, so "old" is passed over. A
    // name without a dot gives an empty text, while a job without a name gives null.
    QorSetString(job, 8000, "/docs/Index.old.HTML");
    EXPECT_STREQ(QorGetString(job, 8003), "HTML");
    QorSetString(job, 8000, "README");
    EXPECT_STREQ(QorGetString(job, 8003), "");
    QorSetString(job, 8001, "/out/report.val");
    EXPECT_STREQ(QorGetString(job, 8001), "/out/report.val");
    EXPECT_TRUE(boxes().empty());
}

// Follows the choice of the result file: the input name with ".val" added, the common output file,
// or the input itself for a tool job. The steps build on each other, since the job flag and the
// names set early stay in force further down.
TEST_F(ValueTest, ResultFilesAndTotals)
{
    JobClass* object = jobOf(job);
    ConfigClass* options = configOf(config);
    QorSetString(job, 8000, "/docs/page.html");
    QorSetString(config, 7000, "/x/a.cfg");
    options->General.OutputFile = "/data/output.txt";

    // General bit 1 (default on): ".val" files.
    EXPECT_EQ(useValFiles(object, options), 1);
    EXPECT_STREQ(getResultFileName(object, options, 0).getString(), "/docs/page.html.val");
    // Job flag 512 lets job flag 1024 decide.
    QorSetFlag(job, 2000, JobFlagOverrideUseValFiles, 1);
    EXPECT_EQ(useValFiles(object, options), 0);
    EXPECT_STREQ(getResultFileName(object, options, 0).getString(), "/data/output.txt");
    // With flags 0 the name is only worked out and returned; the job's own output name stays
    // empty.
    EXPECT_STREQ(QorGetString(job, 8001), "");
    // Flag 1 stores the name in the job, and flag 2 limits that to a job whose output name is
    // still empty. Flag 1 alone therefore replaces "/mine.txt" below.
    getResultFileName(object, options, 1 | 2);
    EXPECT_STREQ(QorGetString(job, 8001), "/data/output.txt");
    QorSetString(job, 8001, "/mine.txt");
    getResultFileName(object, options, 1 | 2);  // kept: it was not empty
    EXPECT_STREQ(QorGetString(job, 8001), "/mine.txt");
    getResultFileName(object, options, 1);
    EXPECT_STREQ(QorGetString(job, 8001), "/data/output.txt");
    // A tool job writes over its input.
    QorSetInteger(job, 5001, JobTypeStripTags);
    EXPECT_STREQ(getResultFileName(object, options, 0).getString(), "/docs/page.html");
    // A missing job gives -1, which callers must tell apart from the answers 0 and 1. A missing
    // configuration gives an empty file name, even when storing is asked for.
    EXPECT_EQ(useValFiles(nullptr, options), -1);
    EXPECT_STREQ(getResultFileName(object, nullptr, 1).getString(), "");

    QorSetString(job, 8002, "a\nb\nc");
    EXPECT_EQ(setTotalLines(object, 0), 0);
    // With argument 0 the total reads -1, not a count. Argument 1 counts the job's lines, here the
    // three split from "a\nb\nc".
    EXPECT_EQ(object->totalLines, -1);
    setTotalLines(object, 1);
    EXPECT_EQ(object->totalLines, 3);
}

TEST_F(ValueTest, ResultTextsAreBuiltLineByLine)
{
    EXPECT_EQ(QorSetString(result, 9001, "Hello, "), 0);
    EXPECT_EQ(QorSetString(result, 9000, "world"), 0);
    EXPECT_EQ(QorSetString(result, 9000, "second"), 0);
    EXPECT_EQ(QorSetString(result, 9002, "tree"), 0);
    // 9002 and 9003 work the same way on another text. Its last line is never closed, yet it is
    // counted and can be read as "open+more".
    EXPECT_EQ(QorSetString(result, 9003, "open"), 0);
    EXPECT_EQ(QorSetString(result, 9003, "+more"), 0);
    EXPECT_EQ(QorGetIntegerEZ(result, 6002), 2);
    EXPECT_EQ(QorGetIntegerEZ(result, 6004), 2);
    EXPECT_STREQ(QorGetString2(result, 12000, 0), "Hello, world");
    EXPECT_STREQ(QorGetString2(result, 12000, 1), "second");
    EXPECT_STREQ(QorGetString2(result, 12002, 1), "open+more");
    EXPECT_EQ(QorGetString2(result, 12000, 2), nullptr);
    EXPECT_EQ(QorSetInteger(result, 6005, 17), 0);
    EXPECT_EQ(QorGetIntegerEZ(result, 6009), -1);
    // A result has no plain texts and says nothing about it.
    EXPECT_EQ(QorGetString(result, 9000), nullptr);
    EXPECT_EQ(QorGetString(result, 7000), nullptr);
    EXPECT_TRUE(boxes().empty());
}

TEST_F(ValueTest, AResultWithoutARunAnswersEmpty)
{
    for (int id : {6000, 6001, 6003, 6006, 6007, 6008}) {
        // 5 is not an expected answer, so the check shows that -1 was really written. The call
        // itself still returns 0: having no run is not an error for these identifiers.
        int32_t out = 5;
        EXPECT_EQ(QorGetInteger(result, id, &out), 0) << id;
        EXPECT_EQ(out, -1) << id;
    }
    for (int id = 15000; id <= 15014; ++id) {
        // 15008 is left out because it fails without a run state instead of answering -1, as
        // checked further down.
        if (id == 15008) continue;
        int32_t out = 5;
        EXPECT_EQ(QorGetInteger2(result, id, 1, &out), 0) << id;
        EXPECT_EQ(out, -1) << id;
    }
    for (int id : {12001, 12003, 12004}) EXPECT_EQ(QorGetString2(result, id, 0), nullptr) << id;
    EXPECT_EQ(QorSetInteger2(result, 15001, 1, 10), 0);
    EXPECT_EQ(QorGetFlag(result, 3001, ResultStateHasErrors), 0);
    EXPECT_TRUE(boxes().empty());

    // The run's symbols need a run state with its interpreter.
    EXPECT_EQ(QorGetInteger2EZ(result, 15008, 0), -7);
    expectErrorBox("QorGetInteger2", "could not get value count");
    ui.clear();
    EXPECT_EQ(QorGetInteger4EZ(result, 23000, "TEMPLATE"), -6);
    expectErrorBox("QorGetInteger4", "could not get symbol index");
    ui.clear();
    EXPECT_EQ(QorGetString4(result, 20000, 0, 0), nullptr);
    expectErrorBox("QorGetString4", "could not get symbol value");
}

TEST_F(ValueTest, SymbolsOfTheRunsInterpreter)
{
    auto* run = new ValidateArgsClass();
    // Hands the run to the result, which is where the exports look for the interpreter and its
    // symbols. The test does not delete it.
    resultOf(result)->runState = run;
    SymbolValueStore& symbols = run->getInterpreter()->getSymbols();
    ASSERT_EQ(symbols.addSymbol("TEMPLATE", "page.tpl", 0, 0), 1);
    // Adding a name again gives the symbol a further value instead of replacing the first, so
    // TEMPLATE ends up with two.
    ASSERT_EQ(symbols.addSymbol("TEMPLATE", "second", -1, 0), 1);
    ASSERT_EQ(symbols.addSymbol("CURRENTFILE", "a.html", 0, 0), 1);

    // The look-up ignores case: "template" finds the symbol added as "TEMPLATE". The index found
    // is what the calls below need.
    const int index = QorGetInteger4EZ(result, 23000, "template");
    ASSERT_GE(index, 0);
    EXPECT_EQ(QorGetInteger4EZ(result, 23000, "MISSING"), -1);
    EXPECT_EQ(QorGetInteger4EZ(result, 23000, nullptr), -1);
    EXPECT_EQ(QorGetInteger2EZ(result, 15008, index), 2);
    // With a run in place, an unknown index gives a quiet -1; without one, the same identifier
    // answered -7 and showed a box.
    EXPECT_EQ(QorGetInteger2EZ(result, 15008, 99), -1);
    EXPECT_STREQ(QorGetString4(result, 20000, index, 0), "page.tpl");
    EXPECT_STREQ(QorGetString4(result, 20000, index, 1), "second");
    EXPECT_EQ(QorGetString4(result, 20000, index, 2), nullptr);
    EXPECT_TRUE(boxes().empty());
}

TEST_F(ValueTest, MessagesOfARunByIndex)
{
    ResultClass* object = resultOf(result);
    ConfigClass* options = configOf(config);
    object->runState = new FakeRun(options);
    // The reset must succeed before messages are added, as the loop below works directly on the
    // result's message store.
    ASSERT_EQ(object->ResetForRun(1), 0);

    struct Message {
        int line, column, severity;
        const char* text;
    };
    // The lines are out of order on purpose, so that reading by index shows the sorting. The
    // bracketed numbers at the start of two texts are read back as values of their own.
    const Message added[] = {
        {7, 2, 3, "[12] [7] a warning"},
        {5, 3, 0, "[55] an error"},
        {5, 0, 1, "error without column"},
        {9, 1, 5, "a comment"},
    };
    for (const Message& m : added) {
        auto* message = new SingleMsgStore(object->messages);
        SpecificLocation place;
        place.setLines(m.line, m.line);
        place.setColumn(m.column);
        place.setLength(4);
        message->fillText(&place, 1, 50, m.severity, m.text);
        ASSERT_EQ(object->messages->add(message), 1);
    }
    // Severities 0 and 1 both count as errors, 3 as a warning and 5 as a comment: two, one and one
    // of the four messages kept.
    EXPECT_EQ(QorGetIntegerEZ(result, 6000), 2);
    EXPECT_EQ(QorGetIntegerEZ(result, 6001), 1);
    EXPECT_EQ(QorGetIntegerEZ(result, 6003), 4);
    EXPECT_EQ(QorGetIntegerEZ(result, 6007), 0);
    EXPECT_EQ(QorGetIntegerEZ(result, 6008), 1);
    EXPECT_EQ(QorGetFlag(result, 3001, ResultStateHasErrors), 1);

    // Sorted: line 5 column 3, line 5 without column, line 7, then the comment.
    const int kinds[] = {MessageKindError, MessageKindError, MessageKindWarning, MessageKindComment};
    const int lines[] = {5, 5, 7, 9};
    for (int i = 1; i <= 4; ++i) {
        // Messages are numbered from 1 but the arrays start at 0, hence i - 1.
        EXPECT_EQ(QorGetInteger2EZ(result, 15000, i), kinds[i - 1]) << i;
        EXPECT_EQ(QorGetInteger2EZ(result, 15001, i), lines[i - 1]) << i;
    }
    EXPECT_STREQ(QorGetString2(result, 12001, 1), "[55] an error");
    EXPECT_EQ(QorGetInteger2EZ(result, 15002, 1), 3);
    EXPECT_EQ(QorGetInteger2EZ(result, 15003, 1), 4);
    EXPECT_EQ(QorGetInteger2EZ(result, 15005, 1), 55);
    // The third message in sorted order is "[12] [7] a warning". 15005 gives its first bracketed
    // number, 12, and 15014 the second, 7.
    EXPECT_EQ(QorGetInteger2EZ(result, 15005, 3), 12);
    EXPECT_EQ(QorGetInteger2EZ(result, 15014, 3), 7);
    EXPECT_EQ(QorGetInteger2EZ(result, 15013, 3), 0);
    EXPECT_STREQ(QorGetString2(result, 12004, 1), "");

    // Message indexes count from 1.
    int32_t out = 5;
    EXPECT_EQ(QorGetInteger2(result, 15000, 0, &out), 0);
    EXPECT_EQ(out, -1);
    EXPECT_EQ(QorGetInteger2EZ(result, 15000, 5), -1);
    EXPECT_EQ(QorGetString2(result, 12001, 0), nullptr);

    EXPECT_EQ(QorSetInteger2(result, 15001, 3, 70), 0);
    EXPECT_EQ(QorGetInteger2EZ(result, 15001, 3), 70);
    EXPECT_TRUE(boxes().empty());
}

TEST_F(ValueTest, StructureEntriesOfARun)
{
    ResultClass* object = resultOf(result);
    object->runState = new FakeRun(configOf(config));
    ASSERT_EQ(object->ResetForRun(1), 0);
    auto* text = new StrStoreEx();
    text->setString("p", 1);
    ASSERT_GE(object->structure->addComponent(0, text, -1, 0, -1, 0), 0);

    // Structure entries count from 0, unlike messages, so the only entry is read with index 0.
    EXPECT_EQ(QorGetIntegerEZ(result, 6006), 1);
    EXPECT_STREQ(QorGetString2(result, 12003, 0), "p");
    EXPECT_EQ(QorGetInteger2EZ(result, 15006, 0), 1);
    EXPECT_EQ(QorGetInteger2EZ(result, 15007, 0), 0);
    EXPECT_EQ(QorGetInteger2EZ(result, 15009, 0), 1);
    EXPECT_EQ(QorGetInteger2EZ(result, 15010, 0), -1);  // no structure text written yet
    EXPECT_TRUE(boxes().empty());

    // One past the only entry is an error here, with -6 and a box, whereas a message index out of
    // range quietly gives -1.
    EXPECT_EQ(QorGetInteger2EZ(result, 15007, 1), -6);
    expectErrorBox("QorGetInteger2", "bad index for QorRESULTTAGCOUNTOPEN or QorRESULTTAGCOUNTCLOSE");
    ui.clear();
    EXPECT_EQ(QorGetString2(result, 12003, -1), nullptr);
    expectErrorBox("QorGetString2", "bad index for QorRESULTTAGCOUNTTAGNAME");
}

// Identifier 3000 holds the flags that are set, and 3001 answers a state worked out from them.
// Either a failed output file or an incomplete tool makes the result count as failed.
TEST_F(ValueTest, ResultFlags)
{
    EXPECT_EQ(QorSetFlag(result, 3000, ResultFlagOutputFileFailed, 1), 0);
    EXPECT_EQ(QorGetFlag(result, 3000, ResultFlagOutputFileFailed), 1);
    EXPECT_EQ(QorGetFlag(result, 3001, ResultStateFailed), 1);
    QorSetFlag(result, 3000, ResultFlagOutputFileFailed, 0);
    EXPECT_EQ(QorGetFlag(result, 3001, ResultStateFailed), 0);
    QorSetFlag(result, 3000, ResultFlagToolIncomplete, 1);
    EXPECT_EQ(QorGetFlag(result, 3001, ResultStateFailed), 1);
    // The failure flag has to go first, or the state would still read as failed and the limit flag
    // could not be judged alone.
    QorSetFlag(result, 3000, 1 | 8, 0);
    QorSetFlag(result, 3000, ResultFlagStoppedAtLimit, 1);
    EXPECT_EQ(QorGetFlag(result, 3001, ResultStateFailed), 0);  // the message limit is no failure
    EXPECT_TRUE(boxes().empty());
}

TEST_F(ValueTest, GlobalValues)
{
    // The same version in three forms: 35000 is 3.5 times 10000, and the two texts show it with
    // four and with two decimals.
    EXPECT_EQ(QorGetInteger3EZ(16000), 35000);
    EXPECT_STREQ(QorGetString3(17000), "3.5000");
    EXPECT_STREQ(QorGetString3(17001), "3.50");
    const char* names[] = {"Error", "Warning", "Comment", "Message", "Default"};
    for (int kind = 1; kind <= 5; ++kind) EXPECT_STREQ(QorGetString6(27000, kind), names[kind - 1]);
    // Only kinds 1 and 3, error and comment, have this prefix here. Kinds 2 and 0 give an empty
    // text without a box.
    EXPECT_STREQ(QorGetString6(27001, 1), "[CSS]");
    EXPECT_STREQ(QorGetString6(27001, 3), "[CSS]");
    EXPECT_STREQ(QorGetString6(27001, 2), "");
    EXPECT_STREQ(QorGetString6(27001, 0), "");

    // The mask -1 covers every bit, so 0 means that no flag was set beforehand.
    EXPECT_EQ(QorGetFlag2(26000, -1), 0);
    EXPECT_EQ(QorSetFlag2(26000, 0x30, 1), 0);
    EXPECT_EQ(QorGetFlag2(26000, 0x10), 1);
    EXPECT_EQ(QorGetFlag2(26000, 0x40), 0);
    // These values take no handle and so belong to no object of the fixture. The test puts them
    // back itself, as it does with 16006 below.
    EXPECT_EQ(QorSetFlag2(26000, 0x30, 0), 0);
    EXPECT_EQ(QorGetFlag2(26000, 0x30), 0);
    EXPECT_EQ(QorSetInteger3(16006, 1), 0);
    EXPECT_EQ(QorSetInteger3(16006, 0), 0);
    EXPECT_TRUE(boxes().empty());

    for (int kind : {0, 6, -1}) {
        ui.clear();
        // The name table accepts only kinds 1 to 5. Kind 0 gives null and a box here, although the
        // prefix identifier above answered it with an empty text.
        EXPECT_EQ(QorGetString6(27000, kind), nullptr);
        expectErrorBox("QorGetString6", "bad arg (message type) for QorMSGTYPESTRING");
    }
}
