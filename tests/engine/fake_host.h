/*
 * Takes the place of the interface layer behind ValidationHost. The engine hands its job and
 * result pointers back without looking inside them, and the host casts them to FakeJob and
 * FakeResult, so a test must pass addresses of those structs. resetResultForRun prepares a result
 * at the start of a run; until it has done so once, a fresh result gives null for its messages and
 * structure. Private configurations live in the host's map, which owns them. Error boxes, freed
 * handles and progress calls are recorded for the tests to check, and readMessages copies a
 * message store into plain values.
 */
#pragma once

// A validation host over plain test objects: a job, a result and private configurations by
// handle, kept as the engine's interface layer keeps them (a new message store and structure
// for every run, the result's error store as the global one), so that the engine can be
// driven without that layer. Also the kept and dropped messages of a result as the tests
// compare them.

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "engine/cfgstore.h"
#include "engine/configclass.h"
#include "engine/msgstore.h"
#include "engine/structurestore.h"
#include "engine/validateargs.h"
#include "foundation/errorstore.h"
#include "foundation/filestore.h"
#include "foundation/intstore.h"
#include "foundation/strstore.h"

struct FakeJob {
    FileStore document;
    StrStore inputName;
    StrStore outputName;
    uint32_t flags = 0;
};

struct FakeResult {
    // Unregisters the error store only while it is still the global one. Otherwise the global
    // pointer would dangle once errors is destroyed, or the store of another result registered
    // since would be lost.
    ~FakeResult()
    {
        if (getGlobalErrorStore() == &errors) setGlobalErrorStore(nullptr);
        delete messages;
        delete structure;
    }
    FileStore firstText;
    FileStore secondText;
    IntStore counters;
    ErrorStore errors;
    // Owned, as is structure. Each reset deletes and replaces both, so pointers taken from an
    // earlier run must not be kept.
    MsgStore* messages = nullptr;
    StructureStore* structure = nullptr;
    uint32_t flags = 0;
    // -1 before the first reset, 0 after it, and 0.5 once the host is asked to store the time.
    double elapsed = -1;
    // The run of the last reset; not owned, and never deleted here.
    ValidateArgsClass* attached = nullptr;
};

class FakeValidationHost : public ValidationHost {
public:
    ~FakeValidationHost() override
    {
        for (auto& entry : configs) delete entry.second;
    }

    void* getObjectByHandle(int handle, int type) override
    {
        auto it = configs.find(handle);
        return (type == ObjectTypeConfiguration && it != configs.end()) ? it->second : nullptr;
    }
    // The first copy gets handle 100, the next 101. The failure switch is tested before anything
    // is allocated, so a refused call uses up no handle.
    int newPrivateConfiguration(ConfigClass* source) override
    {
        if (failPrivateConfiguration) return -3;
        ConfigClass* copy = new ConfigClass(CompareAttributeIdOrder);
        copy->CopyOptions(source, 1);
        configs[nextHandle] = copy;
        return nextHandle++;
    }
    // Counts calls, not deletions: an unknown handle still raises freed and is still returned.
    int freeHandle(int handle) override
    {
        auto it = configs.find(handle);
        if (it != configs.end()) {
            delete it->second;
            configs.erase(it);
        }
        ++freed;
        return handle;
    }
    void showErrorBox(int code, const char* function, const char* reason) override
    {
        boxes.push_back(std::to_string(code) + "|" + function + "|" + reason);
    }
    int resetResultForRun(ResultClass* r, ValidateArgsClass* run, int flags) override
    {
        // Without bit 1 nothing is touched, so the result of the previous run stays readable.
        if (!(flags & 1)) return 0;
        FakeResult* result = fake(r);
        result->attached = run;
        result->firstText.clear();
        result->secondText.clear();
        result->errors.clear();
        delete result->messages;
        result->messages = new MsgStore();
        result->messages->setRun(run);
        result->counters.reset(StatisticsCounterCount, 0);
        result->elapsed = 0;
        // Registered before the structure store is made, so an error reported through the global
        // store from here on lands in this result.
        setGlobalErrorStore(&result->errors);
        result->flags = 0;
        delete result->structure;
        result->structure = new StructureStore(&result->errors);
        return result->structure->reset(&result->errors) ? 0 : -3;
    }
    MsgStore* getResultMessages(ResultClass* r) override { return fake(r)->messages; }
    StructureStore* getResultStructure(ResultClass* r) override { return fake(r)->structure; }
    IntStore* getResultCounters(ResultClass* r) override { return &fake(r)->counters; }
    FileStore* getResultText(ResultClass* r, int which) override
    {
        return which == 1 ? &fake(r)->firstText : which == 2 ? &fake(r)->secondText : nullptr;
    }
    ErrorStore* getResultErrors(ResultClass* r) override { return &fake(r)->errors; }
    uint32_t* getResultFlags(ResultClass* r) override { return &fake(r)->flags; }
    void storeElapsedSeconds(ResultClass* r) override { fake(r)->elapsed = 0.5; }
    double getElapsedSeconds(ResultClass* r) override { return fake(r)->elapsed; }
    FileStore* getJobDocument(JobClass* j) override { return &fakeJob(j)->document; }
    const char* getJobText(JobClass* j, int valueId) override
    {
        if (valueId == JobTextInputName) return fakeJob(j)->inputName.getString();
        if (valueId == JobTextOutputName) return fakeJob(j)->outputName.getString();
        return nullptr;
    }
    uint32_t getJobFlags(JobClass* j) override { return fakeJob(j)->flags; }
    // The count goes up before the hook runs, so a hook can read it to act on a chosen update. It
    // runs inside the engine's call, in the middle of a run.
    void updateProgressBar(int) override
    {
        ++progressUpdates;
        if (onProgress) onProgress();
    }

    static FakeResult* fake(ResultClass* r) { return reinterpret_cast<FakeResult*>(r); }
    static FakeJob* fakeJob(JobClass* j) { return reinterpret_cast<FakeJob*>(j); }

    std::map<int, ConfigClass*> configs;
    int nextHandle = 100;
    int freed = 0;
    int progressUpdates = 0;
    bool failPrivateConfiguration = false;
    std::function<void()> onProgress;
    std::vector<std::string> boxes;
};

// One message as the tests compare it.
struct SeenMessage {
    int number;
    int severity;
    int line;
    int column;
    std::string text;
    int runningNumber;
};

// The kept messages of a store in their sorted order, and the dropped ones after them with
// `dropped`; none without a store.
inline std::vector<SeenMessage> readMessages(MsgStore* store, bool dropped = false)
{
    std::vector<SeenMessage> seen;
    if (!store) return seen;
    // Copies the text as well, so the list stays valid after the store is replaced or deleted.
    auto add = [&](SingleMsgStore* m) {
        seen.push_back({m->messageNumber, m->severity, m->location.getLine(), m->location.getColumn(),
                        m->text.getString(), m->runningNumber});
    };
    for (int i = 0; i < store->getKeptCount(); ++i) add(store->getKeptMessage(i));
    if (dropped)
        for (int i = 0; i < store->getDroppedCount(); ++i) add(store->getDroppedMessage(i));
    return seen;
}
