// The program entry run in this process as a person's start runs it: the refusals of the
// engine library with their exit codes and boxes, and the hand-over to a running editor.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <link.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>

#include <QScreen>
#include <QTimer>
#include <QWindow>
#include <cstdlib>
#include <functional>
#include <optional>
#include <string>
#include <thread>

#include "components/base/zcsystem_options.h"
#include "components/editor/buffer/zcstring_options.h"
#include "components/editor/buffer/zcstring_session.h"
#include "components/editor/view/zovedu.h"
#include "editor/app/document.h"
#include "editor/app/enginebinding.h"
#include "editor/app/instance.h"
#include "editor/app/prgclass.h"
#include "editor/app/prgsource.h"
#include "editor/app/splash.h"
#include "editor/app/startupcodes.h"
#include "editor/app/unfinishedsaves.h"
#include "editor/main/entry.h"
#include "editor/main/entry_startup.h"
#include "editor/main/mainform.h"
#include "platform/registry.h"
#include "platform/folders.h"
#include "platform/uiservice.h"
#include "platform/visual/screenshot.h"
#include "scoped_env.h"
#include "test_files.h"
#include "toolbars/BarItem.h"
#include "visual_app.h"
#include "when_ready.h"

namespace {

using qor::platform::ScriptedUiService;

const std::string FakeDir = QOR_FAKE_ENGINE_DIR;
// The built program's folder, as the test process started (each test moves the variable).
const std::string BuiltInstallDir = std::getenv("QOR_INSTALL_DIR") ? std::getenv("QOR_INSTALL_DIR") : ".";

class Entry : public VisualTest {
protected:
    void SetUp() override
    {
        VisualTest::SetUp();
        qor::platform::setUiService(&ui);
        // Not the first start: no welcome question. A run before this one wrote the interface
        // options; without them a second start hands over without asking.
        qor::platform::TRegistry registry;
        registry.OpenKey("Software\\Velmora\\Qor ZEVE Rezevazev Lite v2", true);
        registry.WriteBool("FirstTimeAfterInstall", false);
        if (registry.OpenKey("\\Software\\Velmora\\Qor ZEVE Rezevazev Lite v2\\Editor\\Interface", false))
            registry.DeleteValue("Flags2V45");
        install = newTempFolder("install");
        installEnv.emplace("QOR_INSTALL_DIR", install);
    }
    void TearDown() override
    {
        qor::platform::setUiService(nullptr);
        unsetenv("QOR_FAKE_ENGINE_VERSION");
        installEnv.reset();
    }

    // The install folder holds `library` under the engine's name.
    void installEngine(const std::string& bytes) { writeFile(install + "/" + EngineLibraryFileName, bytes); }

    ScriptedUiService ui;
    std::string install;
    std::optional<ScopedEnv> installEnv;
};

// Runs Body in a process of its own with a watchdog (a loop that never ends exits with 3): the
// application object stays terminated once its loop has ended.
void inChild(const std::function<int()>& Body)
{
    QTimer::singleShot(20000, [] { std::_Exit(3); });
    std::_Exit(Body());
}

int storedInteger(const char* key, const char* name)
{
    qor::platform::TRegistry registry;
    if (!registry.OpenKeyReadOnly(key)) return -999;
    return registry.ReadInteger(name);
}

// The engine keeps the tag database's name and the install folder it started with; each start
// of a test (a process of its own, with a folder of its own) names its own folder's once these
// are gone.
void forgetTheInstallFolder()
{
    qor::platform::TRegistry registry;
    if (registry.OpenKey("\\Software\\Velmora\\Qor ZEVE Rezevazev Lite v2\\Validator DLL\\General", false))
        registry.DeleteValue("DefaultConfigurationFileNameV35");
    if (registry.OpenKey("\\Software\\Velmora\\Qor ZEVE Rezevazev Lite v2", false))
        registry.DeleteValue("InstallDirV35");
}

TEST_F(Entry, EngineRefusalsEndWithTheirCodes)
{
    struct Case {
        const char* what;
        std::string library;
        const char* version;
        int code;
        const char* caption;
    };
    const Case cases[] = {
        {"missing", "", nullptr, ExitEngineNotLoaded, "qorvalidatorliteV35.so"},
        {"foreign", "#!/bin/sh\necho not a library\n", nullptr, ExitEngineNotLoaded,
         "qorvalidatorliteV35.so"},
        {"lacking", readFile(FakeDir + "/lacking/" + EngineLibraryFileName), nullptr, ExitEngineExportMissing,
         "ZEVE Rezevazev: DLL Pointer Initialization Error"},
        {"too old", readFile(FakeDir + "/whole/" + EngineLibraryFileName), "34000", ExitEngineTooOld,
         "ZEVE Rezevazev: DLL Version Is Too Old"},
    };
    for (const Case& c : cases) {
        unlink((install + "/" + EngineLibraryFileName).c_str());
        if (!c.library.empty()) installEngine(c.library);
        if (c.version) setenv("QOR_FAKE_ENGINE_VERSION", c.version, 1);
        ui.clear();
        EXPECT_EQ(WinMain({}), c.code) << c.what;
        ASSERT_EQ(ui.callCount(), 1u) << c.what;
        EXPECT_EQ(ui.calls()[0].caption, c.caption);
        // The tear-down ran: no splash, no root object, no engine, no socket left.
        EXPECT_EQ(SplashForm, nullptr);
        EXPECT_EQ(prg, nullptr);
        EXPECT_EQ(EngineApi.QorGetNewHandle, nullptr);
        EXPECT_FALSE(fileExists(InstanceSocketPath()));
    }
}

TEST_F(Entry, NoEngineConfigurationEndsWithFive)
{
    installEngine(readFile(FakeDir + "/whole/" + EngineLibraryFileName));
    setenv("QOR_FAKE_ENGINE_NO_CONFIG", "1", 1);
    EXPECT_EQ(WinMain({}), ExitNoEngineConfiguration);
    unsetenv("QOR_FAKE_ENGINE_NO_CONFIG");
}

TEST_F(Entry, RemovingTheAssociationsEndsWithSix)
{
    for (const char* first : {"-x", "-XYZ"}) EXPECT_EQ(WinMain({first, "a.html"}), ExitAssociationsRemoved);
}

TEST_F(Entry, ExitEndsWithZeroAndKeepsTheWindowBounds)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    installEngine(readFile(FakeDir + "/whole/" + EngineLibraryFileName));
    EXPECT_EXIT(inChild([] {
                    // The loop shows the main window before it runs what is queued.
                    bool shown = false;
                    QTimer::singleShot(0, [&shown] {
                        shown = QorQEForm && QorQEForm->GetVisible() && !SplashForm;
                        if (QorQEForm) {
                            QorQEForm->SetBounds(40, 30, 700, 500);
                            // File > Exit asks the window to close, as its close button does.
                            if (TBarCustomItem* exit = QorQEForm->Item("FileExit")) exit->Click();
                        }
                    });
                    const int code = WinMain({});
                    if (code != ExitNormal || !shown || QorQEForm || prg) return 2;
                    const char key[] = "Software\\Velmora\\Qor ZEVE Rezevazev Lite v2\\Editor\\Interface";
                    const bool kept = storedInteger(key, "MainFormLeft") == 40 &&
                                      storedInteger(key, "MainFormTop") == 30 &&
                                      storedInteger(key, "MainFormWidth") == 700 &&
                                      storedInteger(key, "MainFormHeight") == 500;
                    return kept ? 0 : 4;
                }),
                ::testing::ExitedWithCode(0), "");
}

// What the search was last set to (the Find dialog leaves it in the editor's global search
// options) is written below the editor components' own key when the program ends.
TEST_F(Entry, ExitKeepsTheEditorsSearchOptions)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    installEngine(readFile(FakeDir + "/whole/" + EngineLibraryFileName));
    EXPECT_EXIT(inChild([] {
                    QTimer::singleShot(0, [] {
                        TSearchOptions* o = GetSearchOptions();
                        o->CaseSensitive = !o->CaseSensitive;
                        o->TextToFind = "needle";
                        if (QorQEForm)
                            if (TBarCustomItem* exit = QorQEForm->Item("FileExit")) exit->Click();
                    });
                    if (WinMain({}) != ExitNormal) return 2;
                    const std::string key = RegistryKey + "\\SearchOptions";
                    qor::platform::TRegistry r;
                    if (!r.OpenKeyReadOnly(key)) return 4;
                    if (r.ReadString("TextToFind") != "needle") return 5;
                    // A fresh set reads what was kept.
                    TSearchOptions* fresh = GetSearchOptions();
                    return fresh->TextToFind == "needle" ? 0 : 6;
                }),
                ::testing::ExitedWithCode(0), "");
}

// A copy of the program without its tag database: the start says so in one box that names the
// file and why, and goes on to the main window.
TEST_F(Entry, AnUnusableTagDatabaseIsReportedAtStart)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    for (const char* name : {EngineLibraryFileName, "qorvalidatorwindows.so"})
        writeFile(install + "/" + name, readFile(BuiltInstallDir + "/" + name));
    const struct {
        const char* what;
        const char* content;  // null: no file
        const char* reason;
    } cases[] = {
        {"missing", nullptr, "The file does not exist or cannot be read."},
        {"damaged", "not a tag database",
         "The file contains corrupt data, is not a configuration file, or is for a different version of Qor "
         "ZEVE Rezevazev."},
    };
    for (const auto& c : cases) {
        const std::string database = install + "/varuvidiroz35.cfg";
        unlink(database.c_str());
        forgetTheInstallFolder();
        if (c.content) writeFile(database, c.content);
        ui.clear();
        EXPECT_EXIT(
            inChild([&] {
                bool shown = false;
                QTimer::singleShot(0, [&shown] {
                    shown = QorQEForm && QorQEForm->GetVisible();
                    if (TBarCustomItem* exit = QorQEForm ? QorQEForm->Item("FileExit") : nullptr)
                        exit->Click();
                });
                const int code = WinMain({});
                int reports = 0;
                for (const auto& call : ui.calls()) {
                    std::fprintf(stderr, "%s [%s] %s\n", call.kind.c_str(), call.caption.c_str(),
                                 call.text.c_str());
                    if (call.text.find("varuvidiroz35.cfg") != std::string::npos) ++reports;
                }
                const auto calls = ui.calls();
                const bool named =
                    !calls.empty() &&
                    calls[0].caption == "ZEVE Rezevazev: Error Opening Configuration File" &&
                    calls[0].text.find("varuvidiroz35.cfg\". The configuration could not be loaded.") !=
                        std::string::npos &&
                    calls[0].text.find(c.reason) != std::string::npos;
                return code == ExitNormal && shown && named && reports == 1 ? 0 : 2;
            }),
            ::testing::ExitedWithCode(0), "")
            << c.what;
    }
}

// Stored values the buffers or the views would refuse, or that would make a view unusable:
// every start reaches the main window with a view that takes text, lines wrap at a margin the
// options dialog takes, and each list the dialog shows is one its OK takes.
TEST_F(Entry, StoredValuesTheEditorRefusesStillStartToAUsableWindow)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    installEngine(readFile(FakeDir + "/whole/" + EngineLibraryFileName));
    const std::string interfaceKey = "Software\\Velmora\\Qor ZEVE Rezevazev Lite v2\\Editor\\Interface";
    const std::string buffersKey = RegistryKey + "\\CodeEdit\\MemoSource";
    const struct {
        const char* tabStops;  // in both places
        const char* key;       // one number more
        const char* name;
        int number;
    } cases[] = {
        {"9,5", "interface", "RightMargin", 0},    {"0", "interface", "RightMargin", -5},
        {"abc", "buffers", "BlockIndent", -3},     {"9,1001", "buffers", "BlockIndent", 0x7FFFFFFF},
        {"9,1000000000", "views", "MarginPos", 0},
    };
    for (const auto& c : cases) {
        {
            qor::platform::TRegistry registry;
            ASSERT_TRUE(registry.OpenKey("\\" + interfaceKey, true));
            registry.WriteString("TabStops", c.tabStops);
            // Word wrap at the right margin.
            registry.WriteInteger("Flags40",
                                  0x2FC2039F | interfaceclass::WordWrap | interfaceclass::WrapAtMargin);
            registry.DeleteValue("RightMargin");
            ASSERT_TRUE(registry.OpenKey("\\" + buffersKey, true));
            registry.WriteString("TabStops", c.tabStops);
            registry.DeleteValue("BlockIndent");
            ASSERT_TRUE(registry.OpenKey("\\" + RegistryKey + "\\CodeEdit", true));
            registry.DeleteValue("MarginPos");
            const std::string key = std::string(c.key) == "interface" ? interfaceKey
                                    : std::string(c.key) == "buffers" ? buffersKey
                                                                      : RegistryKey + "\\CodeEdit";
            ASSERT_TRUE(registry.OpenKey("\\" + key, true));
            registry.WriteInteger(c.name, c.number);
        }
        ui.clear();
        EXPECT_EXIT(
            inChild([&] {
                int result = 1;
                QTimer::singleShot(0, [&result] {
                    if (!QorQEForm || !prg) return;
                    TBarCustomItem* exit = QorQEForm->Item("FileExit");
                    TZOVedu* view = QorQEForm->ZOVedu;
                    TCustomMemoSource* source = view->GetSource();
                    if (!QorQEForm->GetVisible() || !source || !exit) {
                        result = 7;
                        if (exit) exit->Click();
                        return;
                    }
                    // A line far shorter than the margin stays one line; a tab reaches
                    // a stop the list has.
                    source->SetTextUtf8("abcdefghij");
                    TStringList lines;
                    view->GetWrapLines(&lines);
                    source->SetTextUtf8("\tx");
                    if (lines.Count() != 1)
                        result = 2;
                    else if (source->ExpandTabString(source->GetLine(0)).size() < 3)
                        result = 3;
                    else if (!TCustomMemoSource::TabStopsValid(prg->cfg->TabStops.getString()) ||
                             !TCustomMemoSource::TabStopsValid(GlobalMemoSourceOptions()->GetTabStops()))
                        result = 4;
                    else if (prg->cfg->RightMargin < 2 || view->GetMarginPos() != prg->cfg->RightMargin)
                        result = 5;
                    else if (GlobalMemoSourceOptions()->GetBlockIndent() > TCustomMemoSource::MaxTabStop)
                        result = 6;
                    else
                        result = 0;
                    source->SetModified(false);
                    exit->Click();
                });
                const int code = WinMain({});
                if (code != ExitNormal) return 10 + code;
                return result != 0 ? 30 + result : 0;
            }),
            ::testing::ExitedWithCode(0), "")
            << c.tabStops << " " << c.name << " " << c.number;
    }
}

// Boxes as the scripted service answers them, with a step run when a box of one caption comes.
class BoxHookUiService : public ScriptedUiService {
public:
    std::function<void(const std::string& caption, const std::string& text)> onBox;
    int messageBox(uint32_t owner, const std::string& caption, const std::string& text,
                   unsigned flags) override
    {
        if (onBox) onBox(caption, text);
        return ScriptedUiService::messageBox(owner, caption, text, flags);
    }
};

// An error while the main window is made (here: the buffers' tab stops turned into a list they
// refuse after they were read) ends the start in one box and a clean exit: under that box no
// handler of the half-made window may run, nor may anything still reach it.
TEST_F(Entry, AnErrorWhileTheMainWindowIsMadeEndsInOneBoxAndACleanExit)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The real engine without a tag database: its start-up box comes before the main window.
    for (const char* name : {EngineLibraryFileName, "qorvalidatorwindows.so"})
        writeFile(install + "/" + name, readFile(BuiltInstallDir + "/" + name));
    forgetTheInstallFolder();
    EXPECT_EXIT(inChild([] {
                    BoxHookUiService boxes;
                    qor::platform::setUiService(&boxes);
                    bool reachable = true;
                    boxes.onBox = [&reachable](const std::string& caption, const std::string& text) {
                        if (caption == "ZEVE Rezevazev: Error Opening Configuration File")
                            GlobalMemoSourceOptions()->SetTabStops("9,5");
                        else if (text.find("Invalid Tab Rack") != std::string::npos)
                            reachable = QorQEForm || Application->OnActivate || Application->OnIdle ||
                                        Application->MainForm();
                    };
                    QTimer::singleShot(10000, [] { std::_Exit(5); });
                    const int code = WinMain({});
                    // The box names the error under the main window's title: it came while the
                    // window was being made.
                    int errorBoxes = 0;
                    for (const auto& call : boxes.calls())
                        if (call.text.find("Invalid Tab Rack") != std::string::npos && call.caption == "ZEVE Rezevazev")
                            ++errorBoxes;
                    qor::platform::setUiService(nullptr);
                    if (code != ExitUnhandledException) return 10;
                    if (errorBoxes != 1) return 20 + errorBoxes;
                    return reachable || QorQEForm || prg ? 30 : 0;
                }),
                ::testing::ExitedWithCode(0), "");
}

// A running editor that takes every hand-over: answers "queued" and keeps what it was sent.
struct FakeRunningEditor {
    FakeRunningEditor()
    {
        InstanceProbe probe = FindRunningInstance();
        listener = probe.listener;
        lock = probe.listenerLock;
        // The listening socket of a probe does not block; this one waits in accept.
        fcntl(listener, F_SETFL, fcntl(listener, F_GETFL) & ~O_NONBLOCK);
        thread = std::thread([this] {
            const int c = accept(listener, nullptr, nullptr);
            if (c < 0) return;
            char buffer[4096];
            ssize_t n;
            while ((n = read(c, buffer, sizeof buffer)) > 0) received.append(buffer, static_cast<size_t>(n));
            (void)!send(c, "queued\n", 7, MSG_NOSIGNAL);
            close(c);
        });
    }
    ~FakeRunningEditor()
    {
        if (thread.joinable()) thread.join();
        unlink(InstanceSocketPath().c_str());
        close(listener);
        // As the kernel drops it when an editor's process ends.
        close(lock);
    }
    int listener = -1;
    int lock = -1;
    std::thread thread;
    std::string received;
};

TEST_F(Entry, SecondStartHandsOverAndEndsWithSeven)
{
    installEngine(readFile(FakeDir + "/whole/" + EngineLibraryFileName));
    FakeRunningEditor running;
    ASSERT_GE(running.listener, 0);
    EXPECT_EQ(WinMain({"a b.html", "-4"}), ExitHandedOver);
    running.thread.join();
    char folder[4096];
    ASSERT_NE(getcwd(folder, sizeof folder), nullptr);
    EXPECT_NE(running.received.find(std::string(folder) + "/a b.html" + '\0' + "-4" + '\0'),
              std::string::npos);
    // No splash while handing over, no box, nothing loaded.
    EXPECT_EQ(ui.callCount(), 0u);
    EXPECT_EQ(SplashForm, nullptr);
}

// A full disk under the scratch pads: as root, a small file system of its own mounted over the
// data folder in a mount namespace of this process, filled up; otherwise the save's write call
// fails as a full disk's does. True for the file system.
bool fillTheScratchPadsDisk()
{
    const char* data = std::getenv("XDG_DATA_HOME");
    if (geteuid() == 0 && data && unshare(CLONE_NEWNS) == 0 &&
        mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0) {
        const std::string folder = std::string(data) + "/qor";
        mkdir(folder.c_str(), 0700);
        if (mount("tmpfs", folder.c_str(), "tmpfs", 0, "size=64k,mode=0700") == 0) {
            const int fd = open((folder + "/filler").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
            const std::string block(4096, 'f');
            while (fd >= 0 && write(fd, block.data(), block.size()) > 0) {}
            if (fd >= 0) close(fd);
            return true;
        }
    }
    MemoSession().MemoWriteProc = [](int, const void*, size_t) -> ssize_t {
        errno = ENOSPC;
        return -1;
    };
    return false;
}

TEST_F(Entry, AScratchPadThatCannotBeSavedIsReportedAndTheExitMayBeCancelled)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    installEngine(readFile(FakeDir + "/whole/" + EngineLibraryFileName));
    EXPECT_EXIT(inChild([this] {
                    bool stayed = false;
                    QTimer::singleShot(0, [&] {
                        TBarCustomItem* exit = QorQEForm ? QorQEForm->Item("FileExit") : nullptr;
                        if (!exit || !prg) return;
                        prg->vol->ScratchPad1Source->SetTextUtf8("notes typed just before the exit");
                        fillTheScratchPadsDisk();
                        // The person goes back to the editor, then closes it all the same.
                        ui.queueAnswer(qor::platform::IDNO);
                        exit->Click();
                        stayed = QorQEForm && QorQEForm->GetVisible() && !prg->vol->ShuttingDown;
                        ui.queueAnswer(qor::platform::IDYES);
                        exit->Click();
                    });
                    const int code = WinMain({});
                    int told = 0;
                    for (const auto& call : ui.calls())
                        if (call.caption == ScratchPadNotSavedCaption &&
                            call.text.find("Scratch pad 1: ") != std::string::npos &&
                            call.text.find("No space left on device") != std::string::npos)
                            ++told;
                    if (!stayed) return 10;
                    if (told != 2) return 20 + told;
                    return code == ExitNormal ? 0 : 30;
                }),
                ::testing::ExitedWithCode(0), "");
}

// A save killed with its new text complete in the temporary file, not yet renamed.
void killSaveBeforeItsRename(const std::string& page, const std::string& text)
{
    const pid_t saver = fork();
    if (saver == 0) {
        TMemoSession session;
        // The records folder the program names, where its next start looks.
        session.SaveRecordsFolder = qor::platform::userDataDir() + "/saves";
        session.SaveStepProc = [](int step) {
            if (step == SaveStepTempWritten) kill(getpid(), SIGKILL);
        };
        TMemoSource source(nullptr);
        source.LoadFromBytes(text);
        source.SaveToFile(page);
        _exit(0);
    }
    waitpid(saver, nullptr, 0);
}

TEST_F(Entry, AStartAsksAboutASaveThatDidNotFinishBeforeItOpensDocuments)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    installEngine(readFile(FakeDir + "/whole/" + EngineLibraryFileName));
    EXPECT_EXIT(inChild([&] {
                    const std::string page = newTempFolder("unfinished") + "/page.html";
                    writeFile(page, "<p>old\n");
                    killSaveBeforeItsRename(page, "<p>new\n");
                    if (readFile(page) != "<p>old\n") return 9;
                    // Yes: the new text goes in place before the document is opened.
                    ui.queueAnswer(qor::platform::IDYES);
                    QTimer::singleShot(0, [&] {
                        if (TBarCustomItem* exit = QorQEForm ? QorQEForm->Item("FileExit") : nullptr)
                            exit->Click();
                    });
                    const int code = WinMain({page});
                    const auto calls = ui.calls();
                    if (calls.empty() || calls[0].caption != UnfinishedSaveCaption ||
                        calls[0].text.find(page) == std::string::npos)
                        return 10;
                    if (readFile(page) != "<p>new\n") return 11;
                    return code == ExitNormal ? 0 : 12;
                }),
                ::testing::ExitedWithCode(0), "");
}

// A page over the size that loads on a thread of its own, given on the command line: the main
// window is mapped and drawn, and tells that the page loads, while the page's text is not in
// yet; then the page is there whole. The watch looks on at the load and lets the window's own
// wait run until the state is reached (no time is assumed).
TEST_F(Entry, ALargePageOnTheCommandLineLoadsUnderTheDrawnWindow)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    installEngine(readFile(FakeDir + "/whole/" + EngineLibraryFileName));
    EXPECT_EXIT(inChild([&] {
                    const std::string page = newTempFolder("large") + "/large page.html";
                    std::string bytes = "<!DOCTYPE html>\n<html><body>\n";
                    int lines = 2;
                    while (bytes.size() < size_t(LoadApartFromBytes) * 2) {
                        bytes += "<p class=\"row\">Caf\xc3\xa9 row " + std::to_string(lines) + "</p>\r\n";
                        ++lines;
                    }
                    bytes += "</body></html>";
                    ++lines;
                    writeFile(page, bytes);
                    // Handed over by a second start while the page loads: it waits for the page.
                    const std::string small = newTempFolder("small") + "/small.html";
                    writeFile(small, "<p>small</p>\n");
                    auto isOpen = [](const std::string& path) {
                        return QorQEForm && QorQEForm->FindOpenDocument(path.c_str(), nullptr) != nullptr;
                    };
                    int watched = 0, failed = 0;
                    SetDocumentLoadWatch([&](const std::string& path, int percent) {
                        if (++watched == 1 && prg && prg->vol)
                            prg->vol->commandqueue.addPointer(new StrStore(small.c_str()), nullptr);
                        TQorQEForm* form = QorQEForm;
                        if (!form || path.find("large page.html") == std::string::npos) {
                            failed = 20;
                            return;
                        }
                        if (percent == 100) return form->WaitForLoad(path, percent);
                        QWidget* window = form->WidgetIfAllocated();
                        TZOVedu* view = form->CurrentMemo;
                        // Mapped and drawn: what the display shows of the status bar holds text.
                        auto drawn = [&] {
                            if (!window || !window->windowHandle() || !window->windowHandle()->isExposed())
                                return false;
                            QWidget* bar = form->StatusBar->WidgetIfAllocated();
                            const QImage shot = window->screen()->grabWindow(window->winId()).toImage();
                            if (!bar || shot.isNull()) return false;
                            const QRect r(bar->mapTo(window, QPoint(0, 0)), bar->size());
                            int dark = 0;
                            for (int y = r.top(); y <= r.bottom() && y < shot.height(); ++y)
                                for (int x = r.left(); x <= r.right() && x < shot.width(); ++x)
                                    if (qGray(shot.pixel(x, y)) < 100) ++dark;
                            if (dark < 50) return false;
                            SaveScreenshot(window, "Entry-large-page-loading");
                            return true;
                        };
                        while (!drawn()) form->WaitForLoad(path, percent);
                        if (form->StatusBar->GetPanels()->Items(3)->GetText().rfind("Loading \"large page.html\"...", 0) != 0)
                            failed = 21;
                        if (!view || !view->GetSource() || view->GetSource()->GetStrCount() >= lines)
                            failed = 22;
                        form->WaitForLoad(path, percent);
                        if (isOpen(small)) failed = 23;
                    });
                    WhenReady(
                        [&] {
                            TQorQEForm* form = QorQEForm;
                            fileinfoclass* large = form ? form->FindOpenDocument(page.c_str(), nullptr) : nullptr;
                            return large && large->source && large->source->GetStrCount() == lines &&
                                   isOpen(small);
                        },
                        [&](bool) {
                            // Opened: the large page's text no longer stands in the status bar.
                            if (QorQEForm &&
                                QorQEForm->StatusBar->GetPanels()->Items(3)->GetText().find("Loading") !=
                                    std::string::npos)
                                failed = 24;
                            if (TBarCustomItem* exit = QorQEForm ? QorQEForm->Item("FileExit") : nullptr)
                                exit->Click();
                        },
                        15000);
                    const int code = WinMain({page});
                    if (watched == 0) return 10;
                    if (failed) return failed;
                    return code == ExitNormal ? 0 : 12;
                }),
                ::testing::ExitedWithCode(0), "");
}

}  // namespace

// Every thread the program starts (the X event reader, the bus connection, the drawing pool)
// gets a copy of the program's thread-local storage, set up as the thread starts whether the
// thread ever uses it or not: it stays a few kilobytes, with any large table the threads need
// taken by the threads that ask for it.
TEST(ProgramMemory, EveryThreadsCopyOfTheThreadLocalStorageIsSmall)
{
    size_t bytes = 0;
    dl_iterate_phdr(
        [](dl_phdr_info* Info, size_t, void* Bytes) {
            // The program itself comes first, with no name.
            for (int i = 0; i < Info->dlpi_phnum; ++i)
                if (Info->dlpi_phdr[i].p_type == PT_TLS)
                    *static_cast<size_t*>(Bytes) += Info->dlpi_phdr[i].p_memsz;
            return 1;
        },
        &bytes);
    EXPECT_LT(bytes, size_t(16) << 10);
}
