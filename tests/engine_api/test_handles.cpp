// The handle table through the exports: slots and their reuse, locking, freeing (also from
// inside an object's destruction), and the objects a new handle makes.

#include "engine/configclass.h"
#include "engine/configoptions.h"
#include "engine_api/handletable.h"
#include "engine_api/jobclass.h"
#include "engine_api/resultclass.h"
#include "engine_fixture.h"
#include "foundation/errorstore.h"
#include "foundation/pointerarraymanager.h"

namespace {

// Flag bits for QorGetNewHandle, to be combined with |, not an index of kinds: 2 | 4 = 6 answers a
// handle that holds a job.
const int MakeConfig = 1;
const int MakeJob = 2;
const int MakeResult = 4;

// The lookup answers null for an empty slot or an object of another type, so the cast only ever
// sees a result. Tests that use the pointer unchecked must pass the handle of a live result.
ResultClass* resultOf(int handle)
{
    return static_cast<ResultClass*>(qorapi::GetObjectByHandle(handle, ObjectTypeResult));
}

}  // namespace

// The tests below count on an empty table at their start: they expect exact slot numbers and
// totals.
class HandleTest : public EngineTest {};

TEST_F(HandleTest, NewObjectsTakeTheLowestFreeSlot)
{
    EXPECT_EQ(QorGetNewHandle(MakeConfig), 0);
    EXPECT_EQ(QorGetNewHandle(MakeJob), 1);
    EXPECT_EQ(QorGetNewHandle(MakeResult), 2);
    EXPECT_EQ(QorGetNumberOfHandles(0), 3);

    // A freed number is reused; empty slots are not counted.
    EXPECT_EQ(QorFreeHandle(0, 0), 0);
    // Slots 1 and 2 are still in use, which makes 2. The argument has no say in the count: 12345
    // is answered just as 0 is.
    EXPECT_EQ(QorGetNumberOfHandles(12345), 2);
    // Slot 0 held a configuration before. A slot is not tied to a kind, so an old number kept by a
    // caller may come to name a different object.
    EXPECT_EQ(QorGetNewHandle(MakeJob), 0);
    EXPECT_EQ(QorFreeHandle(1, 0), 1);
    EXPECT_EQ(QorGetNewHandle(MakeResult), 1);
    // Slots 0 to 2 are taken again, so the table goes on at 3.
    EXPECT_EQ(QorGetNewHandle(MakeResult), 3);

    // The first flag bit that is set decides the kind; the head carries type and handle.
    const int both = QorGetNewHandle(MakeJob | MakeResult);
    // Type -1 accepts an object of any kind; a specific type, as in the last lookup below, answers
    // null on a mismatch.
    ValidatorBaseClass* object = qorapi::GetObjectByHandle(both, -1);
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(object->objectType, ObjectTypeJob);
    EXPECT_EQ(object->ownHandle, both);
    EXPECT_EQ(qorapi::GetObjectByHandle(both, ObjectTypeResult), nullptr);
    EXPECT_TRUE(boxes().empty());
}

TEST_F(HandleTest, NothingToMakeAnswersMinusTwo)
{
    EXPECT_EQ(QorGetNewHandle(0), -2);
    // Bit 8 names no kind by itself and takes no slot. It may accompany one that does: the locale
    // tests make their configuration with 9, which is 8 | 1.
    EXPECT_EQ(QorGetNewHandle(8), -2);
    EXPECT_EQ(QorGetNumberOfHandles(0), 0);
    EXPECT_TRUE(boxes().empty());
}

TEST_F(HandleTest, UnknownHandlesChangeNothingAndAreAnsweredWithoutABox)
{
    const int job = QorGetNewHandle(MakeJob);
    // Values on both sides of the valid range: negative ones, the first number past the last used
    // slot, and the largest int. The answer is the handle itself, so a caller can't tell from it
    // whether anything was freed or locked.
    for (int handle : {-1, -7, job + 1, 5000, 2147483647}) {
        EXPECT_EQ(QorFreeHandle(handle, 0), handle);
        EXPECT_EQ(QorHandle(handle, 1), handle);
        EXPECT_EQ(QorHandle(handle, 2), handle);
    }
    EXPECT_EQ(QorFreeHandle(job, 0), job);
    EXPECT_EQ(QorFreeHandle(job, 0), job);  // freed twice: the slot is empty by now
    EXPECT_EQ(QorGetNumberOfHandles(0), 0);
    EXPECT_TRUE(boxes().empty());
    EXPECT_EQ(QorFreeHandle(0, 1), 0);  // free-all on an empty table
}

// The lock count goes 0, 1, 2 and then back 1, 0. A free in between only sets freePending, and the
// unlock that brings the count to 0 does the deletion.
TEST_F(HandleTest, FreeingALockedHandleWaitsForItsLastUnlock)
{
    const int job = QorGetNewHandle(MakeJob);
    EXPECT_EQ(QorHandle(job, 1), job);
    EXPECT_EQ(QorHandle(job, 1), job);
    EXPECT_EQ(QorFreeHandle(job, 0), job);
    ASSERT_NE(qorapi::GetObjectByHandle(job, ObjectTypeJob), nullptr);
    EXPECT_EQ(qorapi::GetObjectByHandle(job, -1)->freePending, 1);
    // Free-all also only marks it.
    EXPECT_EQ(QorFreeHandle(0, 1), 0);
    EXPECT_EQ(QorGetNumberOfHandles(0), 1);

    EXPECT_EQ(QorHandle(job, 2), job);
    EXPECT_EQ(QorGetNumberOfHandles(0), 1);
    EXPECT_EQ(QorHandle(job, 2), job);  // the count reaches 0: deleted
    EXPECT_EQ(QorGetNumberOfHandles(0), 0);
    EXPECT_EQ(qorapi::GetObjectByHandle(job, -1), nullptr);
    EXPECT_TRUE(boxes().empty());
}

// Operation 3 is lock (1) and unlock (2) together, and the lock has to come first: with a count of
// 0, an unlock done first would be refused.
TEST_F(HandleTest, LockAndUnlockInOneCallFreesAPendingObject)
{
    const int job = QorGetNewHandle(MakeJob);
    QorHandle(job, 1);
    QorFreeHandle(job, 0);
    // Count 1 -> 2 -> 1: still locked, still there.
    EXPECT_EQ(QorHandle(job, 3), job);
    EXPECT_EQ(QorGetNumberOfHandles(0), 1);
    QorHandle(job, 2);
    EXPECT_EQ(QorGetNumberOfHandles(0), 0);

    // An unlocked object with a pending free (count 0) goes with the combined call.
    const int other = QorGetNewHandle(MakeJob);
    // Set by hand because QorFreeHandle deletes an unlocked object at once and would leave nothing
    // to look at. The combined call then takes the count 0 -> 1 -> 0 and finds the free pending.
    qorapi::GetObjectByHandle(other, -1)->freePending = 1;
    EXPECT_EQ(QorHandle(other, 3), other);
    EXPECT_EQ(QorGetNumberOfHandles(0), 0);
}

TEST_F(HandleTest, UnlockingAnUnlockedHandleIsRefused)
{
    const int job = QorGetNewHandle(MakeJob);
    EXPECT_EQ(QorHandle(job, 2), -1);
    expectErrorBox("QorHandle", "tried to unlock handle that isn't locked");
    // The refusal must leave the count at 0. A count of -1 would make the next lock bring it to 0,
    // and the object would look unlocked while in use.
    EXPECT_EQ(qorapi::GetObjectByHandle(job, -1)->lockCount, 0);
    EXPECT_EQ(QorGetNumberOfHandles(0), 1);
}

TEST_F(HandleTest, ANewJobHasItsDefaults)
{
    const int job = QorGetNewHandle(MakeJob);
    EXPECT_EQ(QorGetIntegerEZ(job, 5001), -1);  // type
    EXPECT_EQ(QorGetIntegerEZ(job, 5000), 2);   // source: lines from the caller
    EXPECT_EQ(QorGetIntegerEZ(job, 5004), -1);  // caller value
    EXPECT_EQ(QorGetFlag(job, 2000, JobFlagShowProgress | JobFlagHideProgressAtEnd), 1);
    EXPECT_EQ(QorGetFlag(job, 2000, ~0x60000), 0);
    EXPECT_EQ(QorGetString2(job, 10000, 0), nullptr);  // no document lines
    EXPECT_STREQ(QorGetString(job, 8000), "");
    EXPECT_STREQ(QorGetString(job, 8001), "");
    const auto* object = static_cast<JobClass*>(qorapi::GetObjectByHandle(job, ObjectTypeJob));
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(object->lineEndKind, 4);
    // The field starts at -1 although the document counts 0 lines, so neither number can stand in
    // for the other.
    EXPECT_EQ(object->totalLines, -1);
    EXPECT_EQ(object->document.getNumberOfLines(), 0);
    EXPECT_STREQ(jobLineEndText(object, nullptr), "\r\n");
    EXPECT_TRUE(boxes().empty());
}

TEST_F(HandleTest, ANewConfigurationHasItsProgramBitsCleared)
{
    const int config = QorGetNewHandle(MakeConfig);
    // With mask 0 the answer is the whole flag word, not the 0 or 1 that a mask gives.
    EXPECT_EQ(QorGetFlag(config, 1008, 0), 0x37010b17);
    EXPECT_EQ(QorGetFlag(config, 1000, 0x2000 | 0x4000 | 0x8000), 0);
}

TEST_F(HandleTest, DeletingAnObjectOfNoKnownTypeIsRefused)
{
    // The object lives on the stack, so the type must be checked before anything is deleted.
    ValidatorBaseClass stray;
    stray.objectType = 7;
    EXPECT_EQ(qorapi::deleteValidatorClass(&stray), -1);
    expectErrorBox("deleteValidatorClass", "bad type");
    EXPECT_EQ(qorapi::deleteValidatorClass(nullptr), 1);
}

TEST_F(HandleTest, ADestructorMayFreeOtherHandles)
{
    const int config = QorGetNewHandle(MakeConfig);
    const int result = QorGetNewHandle(MakeResult);
    const int job = QorGetNewHandle(MakeJob);
    auto* run = new FakeRun();
    bool destroyed = false;
    // The lambda captures locals by reference. That holds because the result owns its run state
    // and destroys it inside the QorFreeHandle call below, while this test is still running.
    run->onDestroy = [&] {
        destroyed = true;
        // The run's own handle is already gone; freeing it again is harmless.
        EXPECT_EQ(QorFreeHandle(result, 0), result);
        EXPECT_EQ(QorFreeHandle(config, 0), config);
    };
    resultOf(result)->runState = run;

    EXPECT_EQ(QorFreeHandle(result, 0), result);
    EXPECT_TRUE(destroyed);
    // Three handles were made; the result and the configuration are gone, and the job is left.
    EXPECT_EQ(QorGetNumberOfHandles(0), 1);
    EXPECT_NE(qorapi::GetObjectByHandle(job, ObjectTypeJob), nullptr);
    EXPECT_TRUE(boxes().empty());
}

TEST_F(HandleTest, ADestructorMayMakeHandlesWhileTheTableIsBeingFreed)
{
    // Fill the table's first allocation, then let a destructor make new objects, which grows
    // the table while it is in the middle of freeing everything.
    std::vector<int> handles;
    for (int i = 0; i < 10; ++i) handles.push_back(QorGetNewHandle(MakeJob));
    const int capacity = qorapi::handleTable().getCapacity();
    const int result = QorGetNewHandle(MakeResult);
    // True for an equal capacity as well: the table may grow for the eleventh object but must not
    // shrink.
    EXPECT_GT(qorapi::handleTable().getCapacity(), capacity - 1);
    std::vector<int> made;
    auto* run = new FakeRun();
    run->onDestroy = [&] {
        for (int i = 0; i < 25; ++i) made.push_back(QorGetNewHandle(MakeJob));
    };
    resultOf(result)->runState = run;

    EXPECT_EQ(QorFreeHandle(0, 1), 0);
    // Exactly 25 also shows that the run state was destroyed once, not twice.
    ASSERT_EQ(made.size(), 25u);
    for (int handle : made) EXPECT_GE(handle, 0);
    // Whatever was made during the sweep is either freed by it or still a proper job.
    for (int handle : made) {
        ValidatorBaseClass* object = qorapi::GetObjectByHandle(handle, -1);
        if (object) {
            EXPECT_EQ(object->objectType, ObjectTypeJob);
        }
    }
    // A second sweep takes the jobs that outlived the first. No run state is left to make more, so
    // the table ends empty.
    EXPECT_EQ(QorFreeHandle(0, 1), 0);
    EXPECT_EQ(QorGetNumberOfHandles(0), 0);
}

TEST_F(HandleTest, FreeingAResultClearsTheErrorSinkThatPointsIntoIt)
{
    const int result = QorGetNewHandle(MakeResult);
    ResultClass* object = resultOf(result);
    // ResetForRun needs a run state before it makes this result's error store the global sink.
    object->runState = new FakeRun();
    ASSERT_EQ(object->ResetForRun(1), 0);
    EXPECT_EQ(getGlobalErrorStore(), &object->errors);

    // Another result's sink is left alone.
    const int other = QorGetNewHandle(MakeResult);
    QorFreeHandle(other, 0);
    EXPECT_EQ(getGlobalErrorStore(), &resultOf(result)->errors);

    QorFreeHandle(result, 0);
    EXPECT_EQ(getGlobalErrorStore(), nullptr);
    reportGlobalError(1, "nobody listens");  // must not reach the freed result
}

TEST_F(HandleTest, PreparingAResultForARun)
{
    const int result = QorGetNewHandle(MakeResult);
    ResultClass* object = resultOf(result);
    EXPECT_EQ(object->ResetForRun(0), 0);  // without flag 1 nothing happens
    EXPECT_EQ(object->messages, nullptr);
    // The steps have an order: the message list is made before the run state is checked, the
    // structure only after. A refused call therefore leaves the first and not the second.
    EXPECT_EQ(object->ResetForRun(1), -2);  // no run state
    EXPECT_NE(object->messages, nullptr);
    EXPECT_EQ(object->structure, nullptr);

    object->runState = new FakeRun();
    // Stale values, so that the zeros below prove a reset and not just a fresh object.
    object->flags = 0xff;
    object->errors.setError(5, "old");
    EXPECT_EQ(object->ResetForRun(1), 0);
    EXPECT_EQ(object->flags, 0u);
    EXPECT_EQ(object->errors.getNumber(), 0);
    EXPECT_EQ(object->statistics.getCount(), 7);
    EXPECT_NE(object->structure, nullptr);
    // The message list was made while there was no run state, so it has to be given the new one.
    EXPECT_EQ(object->messages->getRun(), object->runState);
    EXPECT_EQ(QorGetIntegerEZ(result, 6000), 0);
    EXPECT_EQ(QorGetIntegerEZ(result, 6006), 0);
    EXPECT_EQ(QorGetFlag(result, 3001, ResultStateHasErrors), 0);
}

TEST_F(HandleTest, AttachReadsTheInstallFolder)
{
    ProgramConfigClass* program = getProgramConfig();
    // The program configuration outlives the test, so both folders are saved here and put back at
    // the end.
    const StrStore installFolder = program->InstallFolder;
    const StrStore documentation = program->DocumentationFolder;

    useFreshRegistry();
    // A missing install folder is reported in a box, yet attaching still answers 1.
    EXPECT_EQ(qorapi::DllEntryPoint(0, qorapi::EntryAttach, 0), 1);
    ASSERT_EQ(boxes().size(), 1u);
    EXPECT_EQ(boxes()[0].caption, "ZEVE Rezevazev: Registry Error");
    EXPECT_EQ(boxes()[0].owner, 0u);

    ui.clear();
    {
        // The inner block ends the registry object's life before the next attach reads the value.
        qor::platform::TRegistry registry;
        ASSERT_TRUE(registry.OpenKey("\\Software\\Velmora\\Qor ZEVE Rezevazev Lite v2", true));
        registry.WriteString("InstallDirV35", "/opt/qor-test");
    }
    EXPECT_EQ(qorapi::DllEntryPoint(0, qorapi::EntryAttach, 0), 1);
    EXPECT_TRUE(boxes().empty());
    EXPECT_STREQ(program->InstallFolder.getString(), "/opt/qor-test");
    // Attaching again keeps the handle table working.
    const int job = QorGetNewHandle(MakeJob);
    EXPECT_EQ(QorFreeHandle(job, 0), job);
    EXPECT_EQ(QorGetNumberOfHandles(0), 0);

    program->InstallFolder = installFolder;
    program->DocumentationFolder = documentation;
}

TEST_F(HandleTest, DetachFreesEverything)
{
    QorGetNewHandle(MakeConfig);
    QorGetNewHandle(MakeJob);
    EXPECT_EQ(qorapi::DllEntryPoint(0, qorapi::EntryDetach, 0), 1);
    EXPECT_EQ(QorGetNumberOfHandles(0), 0);
    // Reasons other than attach and detach are answered with 1 too.
    EXPECT_EQ(qorapi::DllEntryPoint(0, 2, 0), 1);  // thread reasons do nothing
}
