#pragma once

// A validation run without the engine's interface layer: the fake host of fake_host.h with a
// job, a result and a configuration of its own, so that the run state, the tokenizer and the
// loop can be driven directly.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "engine/cfgstore.h"
#include "engine/configclass.h"
#include "engine/msgstore.h"
#include "engine/validateargs.h"
#include "engine/zevoziv3.h"
#include "fake_host.h"
#include "platform/uiservice.h"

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
        for (const auto& line : lines) job.document.addLine(line.c_str(), 0);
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
        return readMessages(result.messages, dropped);
    }

    // Catalog numbers of the kept messages other than comments, in sorted order.
    std::vector<int> numbers() const
    {
        std::vector<int> out;
        for (const auto& m : messages())
            if (m.severity != 5) out.push_back(m.number);
        return out;
    }

    int count(int number, bool dropped = false) const
    {
        int n = 0;
        for (const auto& m : messages(dropped)) n += m.number == number ? 1 : 0;
        return n;
    }

    // The first message (kept or dropped) with this number.
    std::optional<SeenMessage> find(int number) const
    {
        for (const auto& m : messages(true))
            if (m.number == number) return m;
        return std::nullopt;
    }

    qor::platform::ScriptedUiService ui;
    FakeValidationHost host;
    ConfigClass* config = nullptr;
    FakeJob job;
    FakeResult result;
    ValidateArgsClass* run = nullptr;
};
