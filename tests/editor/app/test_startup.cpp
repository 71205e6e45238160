// Start-up phases one and two: the hand-over to a running editor (with the question a person
// may ask for), the command line queued for the first idle pass, and the engine configuration.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>
#include <thread>

#include "app_test_util.h"
#include "editor/app/enginebinding.h"
#include "editor/app/prgclass.h"
#include "editor/app/prgupdatecheck.h"
#include "editor/app/splash.h"
#include "editor/app/startup.h"
#include "engine_api/optionswindowlock.h"
#include "foundation/stringarraystore.h"
#include "foundation/strstore.h"
#include "platform/namedlock.h"
#include "scoped_env.h"

namespace {

const char ProductKey[] = "Software\\Velmora\\Qor ZEVE Rezevazev Lite v2";
const char InterfaceKey[] = "Software\\Velmora\\Qor ZEVE Rezevazev Lite v2\\Editor\\Interface";

// A running editor that answers every hand-over with `reply` and keeps what it was sent. With
// `dropFirst` it closes the first connection unanswered, as an editor does with a connection
// that stays silent too long.
struct FakeRunningEditor {
    explicit FakeRunningEditor(const char* reply, bool dropFirst = false)
    {
        InstanceProbe probe = FindRunningInstance();
        listener = probe.listener;
        lock = probe.listenerLock;
        // The listening socket of a probe does not block; this one waits in accept.
        fcntl(listener, F_SETFL, fcntl(listener, F_GETFL) & ~O_NONBLOCK);
        thread = std::thread([this, reply, dropFirst] {
            for (bool first = true;; first = false) {
                const int c = accept(listener, nullptr, nullptr);
                if (c < 0) return;
                if (first && dropFirst) {
                    close(c);
                    continue;
                }
                char buffer[4096];
                ssize_t n;
                while ((n = read(c, buffer, sizeof buffer)) > 0)
                    received.append(buffer, static_cast<size_t>(n));
                (void)!send(c, reply, std::strlen(reply), MSG_NOSIGNAL);
                close(c);
            }
        });
    }
    ~FakeRunningEditor()
    {
        stop();
        unlink(InstanceSocketPath().c_str());
        close(listener);
        // As the kernel drops it when an editor's process ends.
        close(lock);
    }
    // Ends the editor; what it received is whole from then on.
    void stop()
    {
        shutdown(listener, SHUT_RDWR);
        if (thread.joinable()) thread.join();
    }
    int listener = -1;
    int lock = -1;
    std::thread thread;
    std::string received;
};

class Startup : public AppCoreTest {
protected:
    void SetUp() override
    {
        AppCoreTest::SetUp();
        put(qor::platform::HKEY_CURRENT_USER, ProductKey, "FirstTimeAfterInstall", 0);
        prg = new prgclass();
    }
    void TearDown() override
    {
        DestroySplash();
        delete prg;
        prg = nullptr;
        AppCoreTest::TearDown();
    }

    std::vector<std::string> queue() const
    {
        std::vector<std::string> texts;
        for (int i = 0; i < prg->vol->commandqueue.getCount(); ++i)
            texts.push_back(static_cast<StrStore*>(prg->vol->commandqueue.getPointer(i))->getString());
        return texts;
    }

    int phase1(const std::vector<std::string>& arguments)
    {
        StartupContext context;
        context.arguments = arguments;
        context.workingFolder = "/home/someone";
        context.probe = FindRunningInstance();
        prg->vol->CommandLinePresent = arguments.empty() ? 0 : 1;
        int failed = -1;
        const int code = StartupPhase1(context, failed);
        EXPECT_EQ(failed, code == ExitNormal ? 0 : 1);
        CloseInstanceProbe(context.probe);
        return code;
    }
};

TEST_F(Startup, CommandLineIsQueuedAtTheFront)
{
    prg->vol->commandqueue.addPointer(new StrStore("-6"), nullptr);
    EXPECT_EQ(ProcessCommandLine(0, {"a b.html", "-4", "-", "x.html"}), 1);
    EXPECT_EQ(queue(), (std::vector<std::string>{"a b.html", "-4", "-", "x.html", "-6"}));
    EXPECT_EQ(prg->vol->CommandLinePresent, 1);
    for (const char* first : {"-x", "-X", "-xyz"})
        EXPECT_EQ(ProcessCommandLine(0, {first, "a.html"}), 0) << first;
}

TEST_F(Startup, PhaseOneAloneReadsTheSettingsAndQueues)
{
    EXPECT_EQ(phase1({"a.html"}), ExitNormal);
    EXPECT_EQ(queue(), std::vector<std::string>{"a.html"});
    EXPECT_EQ(phase1({"-X", "a.html"}), ExitAssociationsRemoved);
    EXPECT_EQ(ui.callCount(), 0u);
}

TEST_F(Startup, SecondStartHandsOverWithoutAskingUnlessTheOptionIsStored)
{
    {
        FakeRunningEditor running("queued\n");
        EXPECT_EQ(phase1({"a b.html"}), ExitHandedOver);
        running.stop();
        EXPECT_NE(running.received.find(std::string("/home/someone/a b.html") + '\0'), std::string::npos);
        EXPECT_EQ(ui.callCount(), 0u);  // Flags2V45 is not in the user's key: no question
        EXPECT_EQ(SplashForm, nullptr);
        EXPECT_TRUE(queue().empty());
    }
    // Stored with the question's bit: asked; No hands over, Yes runs a second editor.
    put(qor::platform::HKEY_CURRENT_USER, InterfaceKey, "Flags2V45", 0x3FF78000);
    {
        // The question may stay open longer than the running editor keeps a silent
        // connection: the files go over a new one.
        FakeRunningEditor running("queued\n", true);
        ui.queueAnswer(qor::platform::IDNO);
        EXPECT_EQ(phase1({"a.html"}), ExitHandedOver);
        running.stop();
        EXPECT_NE(running.received.find(std::string("/home/someone/a.html") + '\0'), std::string::npos);
        ASSERT_EQ(ui.callCount(), 1u);
        EXPECT_EQ(ui.calls()[0].caption, "ZEVE Rezevazev: Run Another Instance?");
        EXPECT_EQ(ui.calls()[0].flags & 0xFF,
                  unsigned(qor::platform::MB_YESNO | qor::platform::MB_ICONQUESTION));
    }
    {
        FakeRunningEditor running("queued\n");
        ui.clear();
        ui.queueAnswer(qor::platform::IDYES);
        EXPECT_EQ(phase1({"a.html"}), ExitNormal);
        EXPECT_NE(SplashForm, nullptr);  // from the answer on
        EXPECT_EQ(queue(), std::vector<std::string>{"a.html"});
        running.stop();
        EXPECT_TRUE(running.received.empty());  // the first editor receives nothing
    }
}

TEST_F(Startup, OpenEngineOptionsDialogStopsTheStartWithTen)
{
    qor::platform::NamedLock dialog(OptionsWindowLockName);
    ASSERT_EQ(dialog.acquire(0), qor::platform::LockResult::Acquired);
    EXPECT_EQ(phase1({"a.html"}), ExitEngineWindowOpen);
    ASSERT_EQ(ui.callCount(), 1u);
    EXPECT_EQ(ui.calls()[0].caption, "ZEVE Rezevazev: Close Window First");
    EXPECT_EQ(ui.calls()[0].text, CloseWindowFirstText);
    EXPECT_TRUE(queue().empty());  // nothing of the command line is kept

    dialog.release();
    ui.clear();
    EXPECT_EQ(phase1({"a.html"}), ExitNormal);
    EXPECT_EQ(ui.callCount(), 0u);
}

// The running editor is closing (its "Save Changes?" open): the start says so, whether it asked
// first and was answered No or handed over without asking, and opens the files itself.
TEST_F(Startup, RefusedHandOverSaysWhyAndRunsAlone)
{
    for (const bool asked : {false, true}) {
        SCOPED_TRACE(asked ? "No to the question" : "not asked");
        if (asked) put(qor::platform::HKEY_CURRENT_USER, InterfaceKey, "Flags2V45", 0x3FF78000);
        ui.clear();
        prg->vol->commandqueue.clear(1, 0);
        FakeRunningEditor running("refused\n", asked);
        if (asked) ui.queueAnswer(qor::platform::IDNO);
        EXPECT_EQ(phase1({"a.html"}), ExitNormal);
        running.stop();
        EXPECT_EQ(queue(), std::vector<std::string>{"a.html"});
        EXPECT_NE(SplashForm, nullptr);
        ASSERT_EQ(ui.callCount(), asked ? 2u : 1u);
        const auto told = ui.calls().back();
        EXPECT_EQ(told.caption, RunningEditorClosingCaption);
        EXPECT_NE(told.text.find("is closing"), std::string::npos);
        EXPECT_EQ(told.flags & 0xFF, unsigned(qor::platform::MB_OK | qor::platform::MB_ICONINFORMATION));
    }
}

TEST_F(Startup, PhaseTwoMakesTheConfiguration)
{
    void* module = nullptr;
    int version = 0;
    ScopedEnv install("QOR_INSTALL_DIR", std::string(QOR_FAKE_ENGINE_DIR) + "/whole");
    ASSERT_EQ(StartEngine(EngineLibraryPath(), &module, &version, nullptr), ExitNormal);
    int failed = -1;
    EXPECT_EQ(StartupPhase2(failed), ExitNormal);
    EXPECT_EQ(failed, 0);
    EXPECT_GE(prg->vol->ConfigurationHandle, 0);
    EXPECT_EQ(std::string(prg->update->ConfigurationVersion.getString()), "3.5000");
    EXPECT_EQ(prg->update->Network, &prg->vol->NetworkConfig);
    EXPECT_STREQ(prg->vol->NetworkConfig.UserAgent.getString(), "Qor ZEVE Rezevazev Update Check");

    setenv("QOR_FAKE_ENGINE_NO_CONFIG", "1", 1);
    EXPECT_EQ(StartupPhase2(failed), ExitNoEngineConfiguration);
    EXPECT_EQ(failed, 1);
    EXPECT_LT(prg->vol->ConfigurationHandle, 0);
    unsetenv("QOR_FAKE_ENGINE_NO_CONFIG");
    UnloadEngineLibrary(module);
}

}  // namespace
