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

#include <climits>
#include <map>
#include <new>

namespace qorapi {

namespace {

// The private copies of the options a run works with live outside the handle table, under
// numbers a caller is never given: a caller's stale handle can neither reach one nor, once
// its slot is reused, be reached by the run that frees its copy.
const int PrivateHandleBase = 0x40000000;

// Never destroyed: results freed while the library unloads still hand their copies back.
std::map<int, ConfigClass*>& privateConfigTable()
{
    static auto* table = new std::map<int, ConfigClass*>();
    return *table;
}

class EngineValidationHost : public ValidationHost {
public:
    void* getObjectByHandle(int handle, int type) override
    {
        if (handle >= PrivateHandleBase) {
            const auto& privateConfigs_ = privateConfigTable();
            const auto found = privateConfigs_.find(handle);
            if (found == privateConfigs_.end()) return nullptr;
            return (type == -1 || type == ObjectTypeConfiguration) ? found->second : nullptr;
        }
        return GetObjectByHandle(handle, type);
    }

    int newPrivateConfiguration(ConfigClass* source) override
    {
        if (!source) return -1;
        auto* copy = qor::memory::create<ConfigClass>(CompareAttributeIdOrder);
        if (!copy) return -1;
        auto& privateConfigs_ = privateConfigTable();
        // A number no run holds: the counter goes round only after a billion copies.
        do {
            nextPrivate_ = nextPrivate_ == INT_MAX ? PrivateHandleBase : nextPrivate_ + 1;
        } while (privateConfigs_.count(nextPrivate_) != 0);
        try {
            copy->ClearProgramFlags(1);
            copy->ownHandle = nextPrivate_;
            privateConfigs_.emplace(nextPrivate_, copy);
        } catch (...) {
            qor::memory::noteFailure();
            delete copy;
            return -1;
        }
        copy->CopyOptions(source, 1);
        return nextPrivate_;
    }

    int freeHandle(int handle) override
    {
        if (handle < PrivateHandleBase) return QorFreeHandle(handle, 0);
        auto& privateConfigs_ = privateConfigTable();
        const auto found = privateConfigs_.find(handle);
        if (found == privateConfigs_.end()) return handle;
        ConfigClass* copy = found->second;
        privateConfigs_.erase(found);
        delete copy;
        return handle;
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

    void updateProgressBar(int flags) override { qorapi::updateProgressBar(flags); }
    int showsProgress(ValidateArgsClass* run) override { return run ? jobMayShowProgress(run->job) : 0; }

private:
    int nextPrivate_ = PrivateHandleBase - 1;
};

}  // namespace

ValidationHost* engineValidationHost()
{
    static EngineValidationHost host;
    return &host;
}

void ensureValidationHost()
{
    if (!getValidationHost()) setValidationHost(engineValidationHost());
}

}  // namespace qorapi
