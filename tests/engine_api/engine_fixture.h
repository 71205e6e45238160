#pragma once

// A fixture for tests that drive the engine through its exports: boxes go to a scripted UI
// service, and every handle is freed after each test. Registry tests get a store file of
// their own.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "engine/msgstore.h"
#include "engine_api/qorvalidator.h"
#include "platform/folders.h"
#include "platform/registry.h"
#include "platform/uiservice.h"

class EngineTest : public ::testing::Test {
protected:
    using Call = qor::platform::ScriptedUiService::Call;

    void SetUp() override
    {
        previous = qor::platform::setUiService(&ui);
        // The library attaches on its first call; what it shows then is not the test's.
        QorGetNumberOfHandles(0);
        QorFreeHandle(0, 1);
        ui.clear();
    }

    void TearDown() override
    {
        QorFreeHandle(0, 1);
        qor::platform::setUiService(previous);
        if (!registryFile.empty()) {
            qor::platform::registryReopen();
            for (const char* suffix : {"", "-wal", "-shm"}) std::remove((registryFile + suffix).c_str());
        }
    }

    // Points the registry at a new, empty store for this test.
    void useFreshRegistry()
    {
        static int serial = 0;
        registryFile = qor::platform::tempDir() + "/engine-api-" + std::to_string(getpid()) + "-" +
                       std::to_string(++serial) + ".db";
        for (const char* suffix : {"", "-wal", "-shm"}) std::remove((registryFile + suffix).c_str());
        qor::platform::registryReopen(registryFile);
    }

    std::vector<Call> boxes() const
    {
        std::vector<Call> result;
        for (const Call& call : ui.calls())
            if (call.kind == "messageBox") result.push_back(call);
        return result;
    }

    // The text of the engine's error box for a function and a reason.
    static std::string errorText(const std::string& function, const std::string& message)
    {
        return "Qor ZEVE Rezevazev Lite DLL error in function or function call for " + function +
               "(): " + message;
    }

    // Exactly one box was shown since the last clear: the engine's error box with this text.
    void expectErrorBox(const std::string& function, const std::string& message)
    {
        const std::vector<Call> shown = boxes();
        ASSERT_EQ(shown.size(), 1u) << "expected the box for " << function << ": " << message;
        EXPECT_EQ(shown[0].caption, "ZEVE Rezevazev: Error");
        EXPECT_EQ(shown[0].text, errorText(function, message));
        EXPECT_EQ(shown[0].owner, 0u);
        EXPECT_EQ(shown[0].flags, qor::platform::MB_ICONERROR | qor::platform::MB_SETFOREGROUND);
    }

    qor::platform::ScriptedUiService ui;
    qor::platform::UiService* previous = nullptr;
    std::string registryFile;
};

// A run state for tests: the options of a configuration, and a hook that runs when it is
// destroyed (results own their run state and destroy it when they are freed).
class FakeRun : public MessageRunContext {
public:
    explicit FakeRun(ConfigClass* options = nullptr) : options(options) {}
    ~FakeRun() override
    {
        if (onDestroy) onDestroy();
    }
    ConfigClass* getRunConfig() override { return options; }
    MsgStore* getRunMessages() override { return nullptr; }
    SpecificLocation getCurrentPosition() override { return SpecificLocation(); }
    SpecificLocation getTagStart() override { return SpecificLocation(); }
    int getDocTypeFlags() override { return 0; }
    const char* getRunSymbolValue(const char*) override { return nullptr; }

    ConfigClass* options;
    std::function<void()> onDestroy;
};

inline const char* reasonBadHandle() { return "bad handle"; }
inline const char* reasonBadId() { return "bad value identifier parameter passed to function"; }
inline const char* reasonBadFlag() { return "bad flag for value identifier parameter passed to function"; }
inline const char* reasonNull() { return "value pointer is NULL"; }

// A report line with the run's clock readings masked, so that two runs' reports compare.
inline std::string masked(const char* line)
{
    std::string text = line ? line : "(null)";
    if (text.rfind("File checked on ", 0) == 0) return "File checked on (time)";
    const size_t in = text.rfind(" in ");
    if (in != std::string::npos && text.size() > 8 && text.compare(text.size() - 8, 8, " seconds") == 0)
        return text.substr(0, in) + " in (seconds)";
    return text;
}
