#pragma once

// A validation run for the checks' tests: a host over plain test objects (result, job,
// private configurations by handle), a configuration with a small tag database made in
// memory, and helpers to read the kept messages.

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "engine/cfgstore.h"
#include "engine/configclass.h"
#include "engine/configoptions.h"
#include "engine/messagecatalog.h"
#include "engine/msgstore.h"
#include "engine/structurestore.h"
#include "engine/validateargs.h"
#include "engine/zevoziv3.h"
#include "foundation/errorstore.h"
#include "foundation/filestore.h"
#include "foundation/intstore.h"
#include "foundation/strstore.h"

namespace checkrun {

// What a result object holds for a run.
struct TestResult {
    MsgStore messages;
    ErrorStore errors;
    StructureStore structure{nullptr};
    IntStore counters;
    FileStore report;
    FileStore structureText;
    uint32_t flags = 0;
};

struct TestJob {
    FileStore document;
    StrStore inputName;
    StrStore outputName;
    uint32_t flags = 0;
};

class TestHost : public ValidationHost {
public:
    void* getObjectByHandle(int handle, int type) override
    {
        if (type != ObjectTypeConfiguration || handle < 0 ||
            handle >= static_cast<int>(configs.size()))
            return nullptr;
        return configs[handle].get();
    }
    int newPrivateConfiguration(ConfigClass* source) override
    {
        if (!source) return -1;
        auto copy = std::make_unique<ConfigClass>(source->GetComparator());
        copy->CopyOptions(source, 1);
        configs.push_back(std::move(copy));
        return static_cast<int>(configs.size()) - 1;
    }
    int freeHandle(int handle) override
    {
        if (handle >= 0 && handle < static_cast<int>(configs.size())) configs[handle].reset();
        return 0;
    }
    void showErrorBox(int, const char*, const char*) override {}
    int resetResultForRun(ResultClass* r, ValidateArgsClass* run, int) override
    {
        TestResult* t = result(r);
        t->messages.reset();
        t->messages.setRun(run);
        t->structure.reset(&t->errors);
        t->counters.reset(StatisticsCounterCount, 0);
        t->report.clear();
        t->structureText.clear();
        t->flags = 0;
        return 0;
    }
    MsgStore* getResultMessages(ResultClass* r) override { return &result(r)->messages; }
    StructureStore* getResultStructure(ResultClass* r) override { return &result(r)->structure; }
    IntStore* getResultCounters(ResultClass* r) override { return &result(r)->counters; }
    FileStore* getResultText(ResultClass* r, int which) override
    {
        return which == 1 ? &result(r)->report : which == 2 ? &result(r)->structureText : nullptr;
    }
    ErrorStore* getResultErrors(ResultClass* r) override { return &result(r)->errors; }
    uint32_t* getResultFlags(ResultClass* r) override { return &result(r)->flags; }
    void storeElapsedSeconds(ResultClass*) override {}
    double getElapsedSeconds(ResultClass*) override { return 0.0; }
    FileStore* getJobDocument(JobClass* j) override { return &job(j)->document; }
    const char* getJobText(JobClass* j, int valueId) override
    {
        if (valueId == JobTextInputName) return job(j)->inputName.getString();
        if (valueId == JobTextOutputName) return job(j)->outputName.getString();
        return nullptr;
    }
    uint32_t getJobFlags(JobClass* j) override { return job(j)->flags; }
    void updateProgressBar(int) override {}

    static TestResult* result(ResultClass* r) { return reinterpret_cast<TestResult*>(r); }
    static TestJob* job(JobClass* j) { return reinterpret_cast<TestJob*>(j); }

    std::vector<std::unique_ptr<ConfigClass>> configs;
};

// One kept message as the tests compare it.
struct Kept {
    int number;
    int severity;
    int line;
    int column;
    std::string text;
    int runningNumber;
};

class CheckRunTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        buildMessageTextTable();
        setValidationHost(&host);
        config = std::make_unique<ConfigClass>(CompareAttributeIdOrder);
        config->CreateCfgStore(1);
        config->MakeCurrent();
        db()->AddBuiltInEntries();
        // Entries of the built-in "(all)" category are active.
        db()->ActivateCategory(0, CompareCategoryIdOrder);
        run = std::make_unique<ValidateArgsClass>();
        run->config = config.get();
        run->result = reinterpret_cast<ResultClass*>(&resultObject);
        run->job = reinterpret_cast<JobClass*>(&jobObject);
    }
    void TearDown() override
    {
        if (run) run->Uninitialize(1);
        run.reset();
        setCurrentRun(nullptr);
        setValidationHost(nullptr);
        SetCurrentCfgStore(nullptr);
    }

    CfgStore* db() { return config->GetCfgStore(); }
    // Starts the run: its private options are copied from the configuration now.
    void start() { ASSERT_EQ(run->Initialize(1), 0); }
    void option(int word, uint32_t mask, bool on) { run->setOption(word, mask, on ? 1 : 0); }
    // An option of the caller's configuration, copied into the run when it starts.
    void configOption(int word, uint32_t mask, bool on)
    {
        uint32_t* flags = config->GetFlagWord(word);
        ASSERT_NE(flags, nullptr);
        *flags = on ? (*flags | mask) : (*flags & ~mask);
    }

    int addCategory(const char* name)
    {
        CfgEntryRecord record{name, -1, 0, -1, {-1, -1, -1, -1, -1}};
        return db()->AddEntry(CfgTableCategories, record);
    }
    // An attribute-value entry: kind (value type), quoting rule, case rule, category.
    int addValue(const char* name, int kind, int quoting, int caseRule, int category = 0)
    {
        CfgEntryRecord record{name, -1, kind, category, {quoting, caseRule, -1, -1, -1}};
        return db()->AddEntry(CfgTableValues, record);
    }
    // An attribute accepting the given value entries, in that order.
    int addAttribute(const char* name, const std::vector<int>& values)
    {
        CfgEntryRecord record{name, -1, 0, 0, {-1, -1, -1, -1, -1}};
        const int id = db()->AddEntry(CfgTableAttributes, record);
        TagStore* entry = db()->GetEntry(CfgTableAttributes, CfgById, id);
        for (int v : values) entry->GetList(0)->addValue(v, nullptr);
        return id;
    }
    // A tag that may stand anywhere; endRule 0 required, 1 optional, 2 forbidden.
    int addTag(const char* name, int endRule, const std::vector<int>& attributes)
    {
        CfgEntryRecord record{name, -1, 0, 0, {endRule, 0, 0, 0, 0}};
        const int id = db()->AddEntry(CfgTableTagNames, record);
        TagStore* entry = db()->GetEntry(CfgTableTagNames, CfgById, id);
        entry->GetList(0)->addValue(db()->FindByName(CfgTableTagNames, 0, "(everywhere)"), nullptr);
        for (int a : attributes) entry->GetList(2)->addValue(a, nullptr);
        entry->SetProperty(5, 0);
        return id;
    }
    // Runs the loop over the lines; the options of the caller's configuration hold.
    int validate(const std::vector<std::string>& lines)
    {
        jobObject.document.clear();
        for (const std::string& line : lines) jobObject.document.addLine(line.c_str(), 0);
        EXPECT_EQ(run->Initialize(1), 0);
        return validateDocument(run.get());
    }
    int addEntity(const char* name, int category = 0)
    {
        CfgEntryRecord record{name, -1, 0, category, {-1, -1, -1, -1, -1}};
        return db()->AddEntry(CfgTableEntities, record);
    }

    MsgStore& messages() { return resultObject.messages; }
    std::vector<Kept> kept()
    {
        std::vector<Kept> all;
        for (int i = 0; i < messages().getKeptCount(); ++i) {
            SingleMsgStore* m = messages().getKeptMessage(i);
            all.push_back({m->messageNumber, m->severity, m->location.getLine(),
                           m->location.getColumn(), m->text.getString(), m->runningNumber});
        }
        return all;
    }
    std::vector<int> keptNumbers()
    {
        std::vector<int> numbers;
        for (const Kept& k : kept()) numbers.push_back(k.number);
        return numbers;
    }
    void addLine(const char* text) { jobObject.document.addLine(text, 0); }

    TestHost host;
    TestResult resultObject;
    TestJob jobObject;
    std::unique_ptr<ConfigClass> config;
    std::unique_ptr<ValidateArgsClass> run;
};

}  // namespace checkrun
