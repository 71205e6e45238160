#pragma once

// A validation run for the checks' tests: the fake host of fake_host.h over a job and a
// result of its own, a configuration with a small tag database made in memory, and helpers to
// read the kept messages.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/cfgstore.h"
#include "engine/configclass.h"
#include "engine/configoptions.h"
#include "engine/messagecatalog.h"
#include "engine/msgstore.h"
#include "engine/validateargs.h"
#include "engine/zevoziv3.h"
#include "fake_host.h"

namespace checkrun {

// One kept message as the tests compare it.
using Kept = SeenMessage;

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

    MsgStore& messages() { return *resultObject.messages; }
    std::vector<Kept> kept() { return readMessages(resultObject.messages); }
    std::vector<int> keptNumbers()
    {
        std::vector<int> numbers;
        for (const Kept& k : kept()) numbers.push_back(k.number);
        return numbers;
    }
    void addLine(const char* text) { jobObject.document.addLine(text, 0); }

    FakeValidationHost host;
    FakeResult resultObject;
    FakeJob jobObject;
    std::unique_ptr<ConfigClass> config;
    std::unique_ptr<ValidateArgsClass> run;
};

}  // namespace checkrun
