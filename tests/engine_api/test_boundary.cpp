// What the exports answer for faults of the call: the code of each function and the text of
// its box, in the order the arguments are checked; and that nothing thrown inside the engine
// reaches the caller.

#include <new>
#include <stdexcept>

#include "engine_api/errorreport.h"
#include "engine_fixture.h"

// Pins down how the engine's exported calls refuse bad arguments: the number each returns and the
// function name and text its message box carries. SetUp gives each test one live configuration,
// job and result handle plus a number whose handle was already released, and the tests pass these
// to calls that don't accept them. Two tests run tables of small closures, clearing the recorded
// boxes before each row so that a box can only come from that row. The last test swaps in a user
// interface that throws, and checks that the calls still answer normally and no exception reaches
// the caller.
class BoundaryTest : public EngineTest {
protected:
    // The base set-up runs first because the handles below are made in the engine it prepares. The
    // three live kinds come from types 1, 2 and 4.
    void SetUp() override
    {
        EngineTest::SetUp();
        config = QorGetNewHandle(1);
        job = QorGetNewHandle(2);
        result = QorGetNewHandle(4);
        freed = QorGetNewHandle(2);
        // Only the handle is released; the number stays in the member as a stale handle. The table
        // tests make no new handles, so the number can't come to stand for a live object while
        // their rows run.
        QorFreeHandle(freed, 0);
    }
    // Minus one is itself refused as a handle, so a creation that failed would show up as
    // bad-handle answers rather than pass by chance.
    int config = -1, job = -1, result = -1, freed = -1;
};

// Calls the reporting helpers directly, so the texts that the table tests rely on are checked on
// their own first.
TEST_F(BoundaryTest, ErrorBoxTexts)
{
    // QorError hands back its first argument unchanged and picks the text by its third, so the
    // code and the reason are independent: -2 goes with reason 1 here.
    EXPECT_EQ(qorapi::QorError(-2, "QorGetFlag", 1), -2);
    expectErrorBox("QorGetFlag", "bad handle");
    // Reasons count from 1, so the null at index 0 only keeps index and reason number equal; the
    // loop never reads it.
    const char* reasons[] = {nullptr,
                             "bad handle",
                             "setPointer() failed",
                             "bad value identifier parameter passed to function",
                             "bad flag for value identifier parameter passed to function",
                             "value pointer is NULL"};
    // The code varies along with the reason, so a helper answering a fixed number would be caught:
    // reason 3 must return -3 and show reasons[3].
    for (int reason = 1; reason <= 5; ++reason) {
        ui.clear();
        EXPECT_EQ(qorapi::QorError(-reason, "F", reason), -reason);
        expectErrorBox("F", reasons[reason]);
    }
    // These lie just below and just above the range 1 to 5, plus a negative number. The box then
    // names QorError instead of the function passed in, yet the caller's code, -9 here, still
    // comes back.
    for (int reason : {0, 6, -1}) {
        ui.clear();
        EXPECT_EQ(qorapi::QorError(-9, "QorGetFlag", reason), -9);
        expectErrorBox("QorError", "internal error in QorError(); an error generated another error");
    }
    ui.clear();
    // QorErrorBox takes its text directly instead of a reason number. Its code goes through
    // untouched even when it is positive.
    EXPECT_EQ(qorapi::QorErrorBox(3, "Name", "any text"), 3);
    expectErrorBox("Name", "any text");
}

// One call, the code it answers, and the box it shows (no function name: no box).
struct FaultCase {
    // Goes into the failure trace, since every row is checked by the same lines and a line number
    // alone wouldn't tell which one failed.
    const char* what;
    // The closure runs in the loop, not when the table is built, so it sees the fixture's handles
    // and the shared out-value as they are at that moment.
    std::function<int()> call;
    int code;
    // A null here means that the call must answer its code silently; message is then null too and
    // isn't read.
    const char* function;
    const char* message;
};

// Each row checks a code and a box together, because neither is enough alone. QorGetFlag shows the
// same bad-identifier text for a configuration, a job and a result, and only -3, -4 or -5 tells
// which kind of handle was passed.
TEST_F(BoundaryTest, EveryExportAnswersItsCodeForAFaultyCall)
{
    // Shared by the rows that need a valid out-pointer, so that the fault under test is the handle
    // or the identifier and not a null pointer.
    int32_t v = 0;
    // A row with two faults fixes the order of the checks. QorRunJob with a job in both places
    // answers -2, the configuration's code, while a configuration in both places answers -1, the
    // job's. QorGetInteger5EZ given a released handle answers -3, so the identifier is refused
    // without the handle being looked at. The EZ forms report under the name of the function
    // without EZ, so the expected name differs from the one called.
    const FaultCase cases[] = {
        // Flags.
        {"flag, freed handle", [&] { return QorGetFlag(freed, 1000, 1); }, -2, "QorGetFlag",
         reasonBadHandle()},
        {"flag, config id", [&] { return QorGetFlag(config, 2000, JobFlagKeyValueReport); }, -3, "QorGetFlag",
         reasonBadId()},
        {"flag, job id", [&] { return QorGetFlag(job, 1000, 1); }, -4, "QorGetFlag", reasonBadId()},
        {"flag, result id", [&] { return QorGetFlag(result, 2000, JobFlagKeyValueReport); }, -5, "QorGetFlag",
         reasonBadId()},
        {"flag, 2001 mask", [&] { return QorGetFlag(job, 2001, 2); }, -6, nullptr, nullptr},
        {"flag, 3001 mask", [&] { return QorGetFlag(result, 3001, 4); }, -7, nullptr, nullptr},
        {"flag2", [&] { return QorGetFlag2(26001, 1); }, -3, "QorGetFlag2", reasonBadId()},
        {"set flag, bad handle", [&] { return QorSetFlag(-1, 1000, 1, 1); }, -2, "QorSetFlag",
         reasonBadHandle()},
        {"set flag, config id", [&] { return QorSetFlag(config, 4000, 1, 1); }, -3, "QorSetFlag",
         reasonBadId()},
        {"set flag, 2001", [&] { return QorSetFlag(job, 2001, 1, 1); }, -4, "QorSetFlag", reasonBadId()},
        {"set flag, 3001", [&] { return QorSetFlag(result, 3001, ResultStateHasErrors, 1); }, -5,
         "QorSetFlag", reasonBadId()},
        {"set flag2", [&] { return QorSetFlag2(0, 1, 1); }, -3, "QorSetFlag2", reasonBadId()},
        // Integers: the out-pointer is checked before the handle.
        {"int, null out", [&] { return QorGetInteger(freed, 99, nullptr); }, -6, "QorGetInteger",
         reasonNull()},
        {"int, bad handle", [&] { return QorGetInteger(freed, 4000, &v); }, -2, "QorGetInteger",
         reasonBadHandle()},
        {"int, 4004 is set only", [&] { return QorGetInteger(config, 4004, &v); }, -3, "QorGetInteger",
         reasonBadId()},
        {"int, 5003 is set only", [&] { return QorGetInteger(job, 5003, &v); }, -4, "QorGetInteger",
         reasonBadId()},
        {"int, 6005 is set only", [&] { return QorGetInteger(result, 6005, &v); }, -5, "QorGetInteger",
         reasonBadId()},
        {"int EZ", [&] { return QorGetIntegerEZ(job, 4000); }, -4, "QorGetInteger", reasonBadId()},
        {"int2, null out", [&] { return QorGetInteger2(freed, 1, 1, nullptr); }, -8, "QorGetInteger2",
         reasonNull()},
        {"int2, bad handle", [&] { return QorGetInteger2(freed, 15000, 1, &v); }, -2, "QorGetInteger2",
         reasonBadHandle()},
        {"int2, config", [&] { return QorGetInteger2(config, 15000, 1, &v); }, -3, "QorGetInteger2",
         reasonBadId()},
        {"int2, job", [&] { return QorGetInteger2(job, 15000, 1, &v); }, -4, "QorGetInteger2", reasonBadId()},
        {"int2, result id", [&] { return QorGetInteger2(result, 15015, 1, &v); }, -5, "QorGetInteger2",
         reasonBadId()},
        {"int2 EZ", [&] { return QorGetInteger2EZ(result, 14999, 1); }, -5, "QorGetInteger2", reasonBadId()},
        {"int3, null out", [&] { return QorGetInteger3(16001, nullptr); }, -4, "QorGetInteger3",
         reasonNull()},
        {"int3, id", [&] { return QorGetInteger3(16001, &v); }, -3, "QorGetInteger3", reasonBadId()},
        {"int3 EZ", [&] { return QorGetInteger3EZ(0); }, -3, "QorGetInteger3", reasonBadId()},
        {"int4, null out", [&] { return QorGetInteger4(freed, 1, "x", nullptr); }, -7, "QorGetInteger4",
         reasonNull()},
        {"int4, bad handle", [&] { return QorGetInteger4(freed, 23000, "x", &v); }, -2, "QorGetInteger4",
         reasonBadHandle()},
        {"int4, config", [&] { return QorGetInteger4(config, 23000, "x", &v); }, -3, "QorGetInteger4",
         reasonBadId()},
        {"int4, job", [&] { return QorGetInteger4(job, 23000, "x", &v); }, -4, "QorGetInteger4",
         reasonBadId()},
        {"int4, result id", [&] { return QorGetInteger4(result, 23001, "x", &v); }, -5, "QorGetInteger4",
         reasonBadId()},
        {"int5, null out", [&] { return QorGetInteger5(config, 1, nullptr); }, -4, "QorGetInteger5",
         reasonNull()},
        {"int5", [&] { return QorGetInteger5(config, 1, &v); }, -3, "QorGetInteger5", reasonBadId()},
        {"int5 EZ, any handle", [&] { return QorGetInteger5EZ(freed, 1); }, -3, "QorGetInteger5",
         reasonBadId()},
        {"int6, null out", [&] { return QorGetInteger6(job, 1, nullptr); }, -4, "QorGetInteger6",
         reasonNull()},
        {"int6 EZ", [&] { return QorGetInteger6EZ(job, 1); }, -3, "QorGetInteger6", reasonBadId()},
        {"set int, bad handle", [&] { return QorSetInteger(freed, 4000, 1); }, -2, "QorSetInteger",
         reasonBadHandle()},
        {"set int, 4003 is get only", [&] { return QorSetInteger(config, 4003, 1); }, -3, "QorSetInteger",
         reasonBadId()},
        {"set int, 4005 is get only", [&] { return QorSetInteger(config, 4005, 1); }, -3, "QorSetInteger",
         reasonBadId()},
        {"set int, job", [&] { return QorSetInteger(job, 5005, 1); }, -4, "QorSetInteger", reasonBadId()},
        {"set int, result", [&] { return QorSetInteger(result, 6000, 1); }, -5, "QorSetInteger",
         reasonBadId()},
        {"set int2, bad handle", [&] { return QorSetInteger2(-3, 15001, 1, 1); }, -2, "QorSetInteger2",
         reasonBadHandle()},
        {"set int2, config", [&] { return QorSetInteger2(config, 15001, 1, 1); }, -3, "QorSetInteger2",
         reasonBadId()},
        {"set int2, job", [&] { return QorSetInteger2(job, 15001, 1, 1); }, -4, "QorSetInteger2",
         reasonBadId()},
        {"set int2, result id", [&] { return QorSetInteger2(result, 15002, 1, 1); }, -5, "QorSetInteger2",
         reasonBadId()},
        {"set int3", [&] { return QorSetInteger3(16000, 1); }, -3, "QorSetInteger3", reasonBadId()},
        {"set int6", [&] { return QorSetInteger6(config, 1, 1); }, -3, "QorSetInteger6", reasonBadId()},
        {"set pointer", [&] { return QorSetPointer(1, reinterpret_cast<intptr_t>(&v)); }, -3, "QorSetPointer",
         reasonBadId()},
        // Texts.
        {"set text, bad handle", [&] { return QorSetString(freed, 8000, "x"); }, -2, "QorSetString",
         reasonBadHandle()},
        {"set text, 7001 is get only", [&] { return QorSetString(config, 7001, "x"); }, -3, "QorSetString",
         reasonBadId()},
        {"set text, 8003 is get only", [&] { return QorSetString(job, 8003, "x"); }, -4, "QorSetString",
         reasonBadId()},
        {"set text, result", [&] { return QorSetString(result, 9004, "x"); }, -5, "QorSetString",
         reasonBadId()},
        // A document line is a job's text only.
        {"document line, bad handle", [&] { return QorSetString(freed, 8002, "x"); }, -2, "QorSetString",
         reasonBadHandle()},
        {"document line, negative handle", [&] { return QorSetString(-1, 8002, "x"); }, -2, "QorSetString",
         reasonBadHandle()},
        {"document line, config", [&] { return QorSetString(config, 8002, "x"); }, -3, "QorSetString",
         reasonBadId()},
        {"document line, result", [&] { return QorSetString(result, 8002, nullptr); }, -5, "QorSetString",
         reasonBadId()},
        {"set text3", [&] { return QorSetString3(1, "x"); }, -2, "QorSetString3", reasonBadId()},
        {"set text7", [&] { return QorSetString7(job, 1, nullptr); }, -2, "QorSetString7", reasonBadId()},
        // Commands.
        {"config command, job handle", [&] { return QorHTMLConfiguration(0, job, 0x10); }, -1,
         "QorHTMLConfiguration", reasonBadHandle()},
        {"read options, result", [&] { return QorReadFromRegistry(result, 0); }, -1, "QorReadFromRegistry",
         reasonBadHandle()},
        {"write options, freed", [&] { return QorWriteToRegistry(0, freed, 0); }, -1, "QorWriteToRegistry",
         reasonBadHandle()},
        {"options dialog, job", [&] { return QorOpenValidatorOptions(0, job, 0); }, -1,
         "QorOpenValidatorOptions", reasonBadHandle()},
        {"run, configuration as job", [&] { return QorRunJob(0, config, config, 0); }, -1, "QorRunJob",
         reasonBadHandle()},
        {"run, job as configuration", [&] { return QorRunJob(0, job, job, 0); }, -2, "QorRunJob",
         reasonBadHandle()},
        {"run, job without a type", [&] { return QorRunJob(0, config, job, 0); }, -3, "QorRunJob",
         "bad job type"},
        {"configuration editor", [&] { return QorOpenConfigurationEditor(0, config, 0); }, -3, nullptr,
         nullptr},
        {"spelling", [&] { return QorSpellCheck(0); }, -6, nullptr, nullptr},
        {"spelling 2", [&] { return QorSpellCheck2(1, 2, 3); }, -6, nullptr, nullptr},
    };
    for (const FaultCase& c : cases) {
        SCOPED_TRACE(c.what);
        // Without this a silent row would find the box of the row before it and fail.
        ui.clear();
        // Refused getters write to the shared out-value, so it is set again to give each row the
        // same start. This test doesn't look at it afterwards; the next one checks what is
        // written.
        v = 12345;
        EXPECT_EQ(c.call(), c.code);
        // Rows without a function name must show no box at all, such as QorGetFlag with identifier
        // 2001 and mask 2, which only answers -6.
        if (c.function)
            expectErrorBox(c.function, c.message);
        else
            EXPECT_TRUE(boxes().empty());
    }
    // The three are the configuration, job and result from SetUp; the fourth handle was released
    // there and no longer counts.
    EXPECT_EQ(QorGetNumberOfHandles(0), 3);  // no call made or lost a handle
}

// The return code and the out-value are separate signals. The code tells the reason, such as -2 or
// -4, while the out-value is -1 whatever the reason, so a caller that ignores the code doesn't go
// on with its old value.
TEST_F(BoundaryTest, RefusedGettersLeaveMinusOneInTheirOutValue)
{
    // Starting from 77 proves that the getter wrote the -1 itself. It is set again before each
    // call, or the -1 of the call before would satisfy the check.
    int32_t out = 77;
    EXPECT_EQ(QorGetInteger(freed, 4000, &out), -2);
    EXPECT_EQ(out, -1);
    out = 77;
    EXPECT_EQ(QorGetInteger2(config, 15000, 1, &out), -3);
    EXPECT_EQ(out, -1);
    out = 77;
    EXPECT_EQ(QorGetInteger3(1, &out), -3);
    EXPECT_EQ(out, -1);
    out = 77;
    // The null text changes nothing here: a job is refused with -4, the same code as with a real
    // text in the table above.
    EXPECT_EQ(QorGetInteger4(job, 23000, nullptr, &out), -4);
    EXPECT_EQ(out, -1);
    out = 77;
    EXPECT_EQ(QorGetInteger6(job, 1, &out), -3);
    EXPECT_EQ(out, -1);
}

// A text getter has no room for a code, so every refusal is a null pointer and the box is the only
// thing that tells the reasons apart.
TEST_F(BoundaryTest, RefusedTextGettersAnswerNull)
{
    // Unlike FaultCase this has no code, and the function name is set in every row because each of
    // these refusals shows a box.
    struct TextCase {
        const char* what;
        std::function<const char*()> call;
        const char* function;
        const char* message;
    };
    // An identifier that can be set isn't always readable: 8002 is accepted from QorSetString on a
    // job, but QorGetString refuses it.
    const TextCase cases[] = {
        {"bad handle", [&] { return QorGetString(freed, 7000); }, "QorGetString", reasonBadHandle()},
        {"config id", [&] { return QorGetString(config, 7013); }, "QorGetString", reasonBadId()},
        {"job id", [&] { return QorGetString(job, 8002); }, "QorGetString", reasonBadId()},
        {"indexed, bad handle", [&] { return QorGetString2(-1, 12000, 0); }, "QorGetString2",
         reasonBadHandle()},
        {"indexed, config id", [&] { return QorGetString2(config, 10000, 0); }, "QorGetString2",
         reasonBadId()},
        {"indexed, job id", [&] { return QorGetString2(job, 11000, 0); }, "QorGetString2", reasonBadId()},
        {"indexed, result id", [&] { return QorGetString2(result, 12005, 0); }, "QorGetString2",
         reasonBadId()},
        {"global", [&] { return QorGetString3(17002); }, "QorGetString3", reasonBadId()},
        {"symbols, bad handle", [&] { return QorGetString4(freed, 20000, 0, 0); }, "QorGetString4",
         reasonBadHandle()},
        {"symbols, config", [&] { return QorGetString4(config, 20000, 0, 0); }, "QorGetString4",
         reasonBadId()},
        {"symbols, job", [&] { return QorGetString4(job, 20000, 0, 0); }, "QorGetString4", reasonBadId()},
        {"symbols, result id", [&] { return QorGetString4(result, 20001, 0, 0); }, "QorGetString4",
         reasonBadId()},
        {"text5", [&] { return QorGetString5(config, 1); }, "QorGetString5", reasonBadId()},
        {"text6", [&] { return QorGetString6(27002, 1); }, "QorGetString6", reasonBadId()},
    };
    for (const TextCase& c : cases) {
        SCOPED_TRACE(c.what);
        // The box checked below must come from this row, as many rows expect the same text.
        ui.clear();
        EXPECT_EQ(c.call(), nullptr);
        expectErrorBox(c.function, c.message);
    }
}

namespace {

// A UI backend that fails every way it can.
class FailingUi : public qor::platform::UiService {
public:
    // This is the box the engine uses to report faults, so throwing here makes the reporting
    // itself fail in the middle of an ordinary refusal.
    int messageBox(uint32_t, const std::string&, const std::string&, unsigned) override
    {
        throw std::bad_alloc();
    }
    // Throws another type than messageBox, so handling memory exhaustion alone wouldn't be enough
    // to pass the test.
    std::string chooseOpenFile(uint32_t, const std::string&, const std::string&, const std::string&) override
    {
        throw std::runtime_error("no chooser");
    }

protected:
    bool launchDocument(const std::string&) override { throw std::bad_alloc(); }
    bool launchProgram(const std::string&, const std::vector<std::string>&) override
    {
        throw std::bad_alloc();
    }
};

}  // namespace

// Each call must give its usual answer although the box or the chooser behind it throws. An
// exception that got out would end the test as a failure.
TEST_F(BoundaryTest, AFailingBoxDoesNotEscapeTheEngine)
{
    FailingUi failing;
    // The replacement is a local object, so the fixture's own service has to be put back before
    // this test returns. Only EXPECT checks follow, which don't leave the function early.
    qor::platform::setUiService(&failing);
    // The same call answers -2 in the table test, so losing the box doesn't change the code.
    EXPECT_EQ(QorGetFlag(freed, 1000, 1), -2);
    EXPECT_EQ(QorGetString(freed, 7000), nullptr);
    EXPECT_EQ(QorHandle(job, 2), -1);
    // The chooser fails like a cancelled one; the reset asks nothing and shows its box.
    EXPECT_EQ(QorHTMLConfiguration(0, config, 0x80), config);
    // The value 12 is 8 | 4, the confirmed reset. Its box throws, yet the handle comes back as it
    // does for a reset whose box was shown.
    EXPECT_EQ(QorHTMLConfiguration(0, config, 12), config);
    // Must run while the failing object still exists, or the engine would keep a pointer to an
    // object that is gone.
    qor::platform::setUiService(&ui);
}
