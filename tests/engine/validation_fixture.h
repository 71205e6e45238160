#pragma once

// A validation run without the engine's interface layer: a host that keeps a job, a result
// and private configurations of its own, so that the run state, the tokenizer and the loop
// can be driven directly.

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "engine/cfgstore.h"
#include "engine/configclass.h"
#include "engine/msgstore.h"
#include "engine/structurestore.h"
#include "engine/validateargs.h"
#include "engine/zevoziv3.h"
#include "foundation/errorstore.h"
#include "foundation/filestore.h"
#include "platform/uiservice.h"

struct FakeJob {
    FileStore document;
    StrStore inputName;
    StrStore outputName;
    uint32_t flags = 0;
};

struct FakeResult {
    ~FakeResult()
    {
        if (getGlobalErrorStore() == &errors)
            setGlobalErrorStore(nullptr);
        delete messages;
        delete structure;
    }
    FileStore firstText;
    FileStore secondText;
    IntStore counters;
    ErrorStore errors;
    MsgStore* messages = nullptr;
    StructureStore* structure = nullptr;
    uint32_t flags = 0;
    double elapsed = -1;
    ValidateArgsClass* attached = nullptr;
};

class FakeValidationHost : public ValidationHost {
public:
    ~FakeValidationHost() override
    {
        for (auto& entry : configs)
            delete entry.second;
    }

    void* getObjectByHandle(int handle, int type) override
    {
        auto it = configs.find(handle);
        return (type == ObjectTypeConfiguration && it != configs.end()) ? it->second : nullptr;
    }
    int newPrivateConfiguration(ConfigClass* source) override
    {
        if (failPrivateConfiguration)
            return -3;
        ConfigClass* copy = new ConfigClass(CompareAttributeIdOrder);
        copy->CopyOptions(source, 1);
        configs[nextHandle] = copy;
        return nextHandle++;
    }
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
        if (!(flags & 1))
            return 0;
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
        if (valueId == JobTextInputName)
            return fakeJob(j)->inputName.getString();
        if (valueId == JobTextOutputName)
            return fakeJob(j)->outputName.getString();
        return nullptr;
    }
    uint32_t getJobFlags(JobClass* j) override { return fakeJob(j)->flags; }
    void updateProgressBar(int) override
    {
        ++progressUpdates;
        if (onProgress)
            onProgress();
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
};

class ValidationFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        qor::platform::setUiService(&ui);
        setValidationHost(&host);
        config = new ConfigClass(CompareAttributeIdOrder);
        config->CreateCfgStore(1);
        config->GetCfgStore()->AddBuiltInEntries();
        config->ClearProgramFlags(1);
        config->MakeCurrent();
        // Quiet defaults: no warnings of the tokenizer unless a test turns them on.
        config->Validator.EntityFlags40 &= ~0x2u;
    }

    void TearDown() override
    {
        delete run;
        run = nullptr;
        setValidationHost(nullptr);
        qor::platform::setUiService(nullptr);
        delete config;
    }

    void setDocument(const std::vector<std::string>& lines, const char* name = "page.htm")
    {
        job.document.clear();
        for (const auto& line : lines)
            job.document.addLine(line.c_str(), 0);
        job.inputName = name;
    }

    // A run state attached to the fake objects and initialised; the document as given.
    ValidateArgsClass* startRun(const std::vector<std::string>& lines, const char* name = "page.htm")
    {
        setDocument(lines, name);
        delete run;
        run = new ValidateArgsClass();
        run->config = config;
        run->job = reinterpret_cast<JobClass*>(&job);
        run->result = reinterpret_cast<ResultClass*>(&result);
        EXPECT_EQ(run->Initialize(1), 0);
        return run;
    }

    // The whole run: Initialize, validateDocument, Uninitialize; the loop's answer.
    int validate(const std::vector<std::string>& lines, const char* name = "page.htm")
    {
        startRun(lines, name);
        int code = validateDocument(run);
        run->Uninitialize(1);
        return code;
    }

    // Kept messages in their sorted order (and dropped ones after them with `dropped`).
    std::vector<SeenMessage> messages(bool dropped = false) const
    {
        std::vector<SeenMessage> seen;
        MsgStore* store = result.messages;
        if (!store)
            return seen;
        auto add = [&](SingleMsgStore* m) {
            seen.push_back({m->messageNumber, m->severity, m->location.getLine(),
                            m->location.getColumn(), m->text.getString()});
        };
        for (int i = 0; i < store->getKeptCount(); ++i)
            add(store->getKeptMessage(i));
        if (dropped)
            for (int i = 0; i < store->getDroppedCount(); ++i)
                add(store->getDroppedMessage(i));
        return seen;
    }

    // Catalog numbers of the kept messages other than comments, in sorted order.
    std::vector<int> numbers() const
    {
        std::vector<int> out;
        for (const auto& m : messages())
            if (m.severity != 5)
                out.push_back(m.number);
        return out;
    }

    int count(int number, bool dropped = false) const
    {
        int n = 0;
        for (const auto& m : messages(dropped))
            n += m.number == number ? 1 : 0;
        return n;
    }

    // The first message (kept or dropped) with this number.
    std::optional<SeenMessage> find(int number) const
    {
        for (const auto& m : messages(true))
            if (m.number == number)
                return m;
        return std::nullopt;
    }

    qor::platform::ScriptedUiService ui;
    FakeValidationHost host;
    ConfigClass* config = nullptr;
    FakeJob job;
    FakeResult result;
    ValidateArgsClass* run = nullptr;
};
