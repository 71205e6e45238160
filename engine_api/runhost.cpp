// The engine interface as a validation run sees it.
#include "engine_api/runhost.h"

#include "engine/cfgstore.h"
#include "engine/configclass.h"
#include "engine/validateargs.h"
#include "engine_api/errorreport.h"
#include "engine_api/handletable.h"
#include "engine_api/jobclass.h"
#include "engine_api/progress.h"
#include "engine_api/resultclass.h"
#include "foundation/allocation.h"
#include "platform/datetimeformat.h"

namespace qorapi {

namespace {

// Adapts the handle table, the result and the job to the ValidationHost interface, so that a run
// reaches them through virtual calls. The object has no data members: each call works on the
// handle or pointer it is given. A null result, job or run is answered with null, 0 or a negative
// code, or does nothing. A run first attaches itself through resetResultForRun, then fills the
// stores it asks for, and may finally leave its texts pending through deferResultTexts.
class EngineValidationHost : public ValidationHost {
public:
    void* getObjectByHandle(int handle, int type) override { return GetObjectByHandle(handle, type); }

    // The run's private copy of the options has a slot of the handle table like every
    // configuration, marked as the run's: only the run frees it.
    int newPrivateConfiguration(ConfigClass* source) override
    {
        if (!source) return -1;
        auto* copy = qor::memory::create<ConfigClass>(CompareAttributeIdOrder);
        if (!copy) return -1;
        copy->ClearProgramFlags(1);
        copy->ownedByRun = 1;
        const int handle = addHandleObject(copy);
        // The options are copied only once the copy has a slot, so a negative handle ends the call
        // before that work.
        if (handle < 0) return -1;
        copy->CopyOptions(source, 1);
        return handle;
    }

    int freeHandle(int handle) override
    {
        // Only the copy a run made: any other object in the slot is a caller's.
        ValidatorBaseClass* object = GetObjectByHandle(handle, ObjectTypeConfiguration);
        // The handle comes back unchanged when nothing was freed.
        if (!object || !object->ownedByRun) return handle;
        object->ownedByRun = 0;
        return QorFreeHandle(handle, 0);
    }

    void showErrorBox(int code, const char* function, const char* reason) override
    {
        QorErrorBox(code, function, reason);
    }

    int resetResultForRun(ResultClass* result, ValidateArgsClass* run, int flags) override
    {
        if (!result) return -1;
        // The result owns the run state attached to it.
        result->setRunState(run);
        // The run state has to be attached first: ResetForRun answers -2 without one, and its new
        // message list reads the run's options.
        return result->ResetForRun(flags);
    }

    MsgStore* getResultMessages(ResultClass* result) override { return result ? result->messages : nullptr; }
    StructureStore* getResultStructure(ResultClass* result) override
    {
        return result ? result->structure : nullptr;
    }
    IntStore* getResultCounters(ResultClass* result) override
    {
        return result ? &result->statistics : nullptr;
    }
    FileStore* getResultText(ResultClass* result, int which) override
    {
        if (!result) return nullptr;
        // Both accessors make pending texts before they return, so asking for either text after
        // deferResultTexts ends the deferral.
        if (which == 1) return &result->getFirstText();
        if (which == 2) return &result->getSecondText();
        return nullptr;
    }
    int shareReportLines(ResultClass* result, int first, int count) override
    {
        return result ? result->shareFirstTextLines(first, count) : 0;
    }
    int deferResultTexts(ResultClass* result, ValidateArgsClass* run) override
    {
        // Reads run->job, so it must come before validate sets that pointer to null. An answer of
        // 0 tells the run to write its texts now.
        return result && run ? result->deferTexts(run, run->job) : 0;
    }
    ErrorStore* getResultErrors(ResultClass* result) override { return result ? &result->errors : nullptr; }
    uint32_t* getResultFlags(ResultClass* result) override { return result ? &result->flags : nullptr; }

    void storeElapsedSeconds(ResultClass* result) override
    {
        if (!result) return;
        SYSTEMTIME now;
        qor::platform::getLocalTime(now);
        FILETIME start;
        FILETIME end;
        if (!qor::platform::systemTimeToFileTime(result->runStart, start) ||
            !qor::platform::systemTimeToFileTime(now, end)) {
            result->elapsedSeconds = 0.0;
            return;
        }
        // FILETIME counts units of 100 nanoseconds, hence the division by 1e7: a difference of
        // 25,000,000 ticks gives 2.5 seconds.
        const int64_t ticks = qor::platform::fileTimeToInt64(end) - qor::platform::fileTimeToInt64(start);
        // A clock set back during the run counts as no time.
        result->elapsedSeconds = ticks > 0 ? static_cast<double>(ticks) / 1e7 : 0.0;
    }
    double getElapsedSeconds(ResultClass* result) override { return result ? result->elapsedSeconds : 0.0; }

    FileStore* getJobDocument(JobClass* job) override { return job ? &job->document : nullptr; }
    const char* getJobText(JobClass* job, int valueId) override
    {
        if (!job) return nullptr;
        if (valueId == JobTextInputName) return job->inputName.getString();
        if (valueId == JobTextOutputName) return job->outputName.getString();
        return nullptr;
    }
    uint32_t getJobFlags(JobClass* job) override { return job ? job->flags : 0; }

    // The qualified name is needed: inside the class the plain name finds this member, which would
    // call itself without end.
    void updateProgressBar(int flags) override { qorapi::updateProgressBar(flags); }
    int showsProgress(ValidateArgsClass* run) override { return run ? jobMayShowProgress(run->job) : 0; }
};

}  // namespace

ValidationHost* engineValidationHost()
{
    // Built on the first call and shared by later ones, so the pointer stays valid between runs
    // and the caller must not delete it.
    static EngineValidationHost host;
    return &host;
}

void ensureValidationHost()
{
    // runJob calls this for each job while it holds the run semaphore; once a host is in place the
    // call changes nothing.
    if (!getValidationHost()) setValidationHost(engineValidationHost());
}

}  // namespace qorapi
