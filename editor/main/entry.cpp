// The program entry of the editor: start-up, the message loop and the tear-down.
#include "editor/main/entry.h"

#include <malloc.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <exception>

#include "components/base/zccommon_filer.h"
#include "components/design/zccdes.h"
#include "components/design/zcdesigner.h"
#include "components/design/zcedit.h"
#include "components/design/zcgen.h"
#include "components/editor/buffer/zcstring_session.h"
#include "components/editor/view/zovedu_dialogs.h"
#include "editor/app/enginebinding.h"
#include "editor/app/instance.h"
#include "editor/app/prgclass.h"
#include "editor/app/recovery.h"
#include "editor/app/settings.h"
#include "editor/app/splash.h"
#include "editor/app/startup.h"
#include "editor/main/entry_startup.h"
#include "editor/main/idle.h"
#include "editor/main/mainform.h"
#include "platform/folders.h"
#include "platform/installentries.h"
#include "platform/registry.h"
#include "platform/visual/dialogs.h"
#include "platform/visual/forms.h"
#include "platform/visual/forms_qt.h"
#include "platform/visual/xdisplay.h"

namespace {

std::string currentFolder()
{
    char buffer[PATH_MAX];
    return getcwd(buffer, sizeof buffer) ? std::string(buffer) : std::string();
}

void splashStatus(const char* text) { SetSplashStatus(text); }

// The look for a running editor of the start under way, until the tear-down closes it: before
// the message window listens, the socket and its lock are its.
InstanceProbe* startingProbe = nullptr;

// A signal before the documents are read (a first-start question is up, or the question whether
// to run beside the running editor): nothing of the person's can be lost yet, and the program
// ends at once. What it made goes first: the socket it listens on with its lock, the run's
// temporary folder, and the runtime folder when no other editor uses it.
void endStartBySignal(int signal)
{
    if (startingProbe) CloseInstanceProbe(*startingProbe);
    EndBySignal(signal);
}

// Connects the message window to the root object: entries go to the end of the command queue
// while the editor is not shutting down, and no hand-over is taken while its close asks.
void wireMessageWindow(TQorEditorMessageWindow* window)
{
    window->AcceptsCommands = [] { return prg && prg->vol && !prg->vol->ShuttingDown; };
    window->TakesHandOvers = [] {
        return prg && prg->vol && !prg->vol->ShuttingDown && !SessionCloseUnderWay();
    };
    window->OnCommand = [](const std::string& entry) {
        if (prg && prg->vol) prg->vol->commandqueue.addPointer(new StrStore(entry.c_str()), nullptr);
    };
    window->OnActivationToken = [](const std::string& token) {
        if (QorQEForm) QorQEForm->TakeActivationToken(token);
    };
}

}  // namespace

int WinMain(const std::vector<std::string>& arguments)
{
    int code = ExitNormal;
    void* engine = nullptr;
    TQorEditorMessageWindow* messageWindow = nullptr;
    // The editor components' shared state, made before and gone after everything that uses it.
    TMemoSession session;
    if (const std::string data = qor::platform::userDataDir(); !data.empty())
        session.SaveRecordsFolder = data + "/saves";

    // The application object and the program's dialogs of the class libraries.
    Application->Initialize();
    InstallQtUiService();
    ReaderErrorHandler = &ReaderErrorDialog;
    InstallMemoDialogs();
    RegisterZcEditClasses();
    RegisterCodeDesigners();
    InitZcDesignUnit();

    std::exception_ptr failure;
    StartupContext context;
    context.arguments = arguments;
    context.workingFolder = currentFolder();
    // From here on a signal is read by the event loop, the boxes' included; the third phase of
    // the start-up hands it to the keeping of modified texts.
    startingProbe = &context.probe;
    CatchEndingSignals(endStartBySignal);
    try {
        {
            // The root object's lists make their keys, and an installer's entries are made
            // where missing: on a first start, all in one transaction.
            qor::platform::RegistryBatch batch;
            prg = new prgclass();
            qor::platform::writeMissingInstallEntries(qor::platform::installDir());
        }
        // A start that finds a running editor shows no splash while it hands over.
        context.probe = FindRunningInstance();
        if (!context.probe.running()) ShowSplash(SplashShow);
        SplashStatusFunction = &splashStatus;
        Application->SetTitle("Qor ZEVE Rezevazev Lite");
        if (!arguments.empty() && prg->vol) prg->vol->CommandLinePresent = 1;

        int failed = 0;
        code = StartupPhase1(context, failed);
        if (!failed) {
            RepaintSplash();
            int version = 0;
            code = StartEngine(EngineLibraryPath(), &engine, &version, &splashStatus);
            if (prg->vol) {
                prg->vol->EngineLibrary = engine;
                prg->vol->EngineVersion = version;
            }
            if (code == ExitNormal) code = StartupPhase2(failed);
            if (code == ExitNormal && !failed) {
                RepaintSplash();
                SetSplashStatus("Creating main editor form...");
                Application->SetTitle("ZEVE Rezevazev");
                Application->CreateForm(QorQEForm);
                messageWindow = New<TQorEditorMessageWindow>(nullptr);
                wireMessageWindow(messageWindow);
                messageWindow->Listen(context.probe.listener, context.probe.listenerLock);
                context.probe.listener = context.probe.listenerLock = -1;
                ConnectMainWindow(QorQEForm);
                StartupPhase3(failed);
                FinishControlUpdate(QorQEForm);
                SetSplashStatus("Running...");
                Application->Run();
            }
        }
    } catch (...) {
        // Shown once the windows are gone, and the program ends with a code that says it failed.
        failure = std::current_exception();
        code = ExitUnhandledException;
    }

    // The tear-down, whatever happened before. The windows go before the documents they show,
    // the documents (with their engine results) before the engine is unloaded. A step that
    // fails is reported and the next one runs.
    auto tearDown = [&code](const auto& step) {
        try {
            step();
        } catch (const std::exception& e) {
            Application->ShowException(e);
            code = ExitUnhandledException;
        } catch (...) {
            code = ExitUnhandledException;
        }
    };
    tearDown([] { FreePropEditors(); });
    SplashStatusFunction = nullptr;
    tearDown([] { DestroySplash(); });
    tearDown([&] { FreeAndNil(messageWindow); });
    CloseInstanceProbe(context.probe);
    startingProbe = nullptr;
    tearDown([] {
        if (!QorQEForm) return;
        if (Application->MainForm() == QorQEForm) Application->SetMainForm(nullptr);
        FreeAndNil(QorQEForm);
    });
    // The error that ended the start-up: its box comes up when no window is left whose handlers
    // could run under it (a main window the error left half-made among them).
    if (failure) tearDown([&failure] { std::rethrow_exception(failure); });
    tearDown([] {
        delete prg;
        prg = nullptr;
    });
    if (engine) tearDown([engine] { UnloadEngineLibrary(engine); });
    // The editor components' options: a store that takes no writes was reported already, or
    // is reported now, once; it is no failure of the program.
    try {
        session.SaveOptions();
    } catch (...) {
        ReportSettingsNotSaved();
    }
    // A signal that came when no event loop ran to read it (a hand-over, the tear-down).
    EndByCaughtSignal();
    return code;
}

int QorMain(int argc, char** argv)
{
    // The threads of the program mostly wait (the X event reader, the bus connection, the
    // drawing pool): one heap of their own to share is enough, where each would otherwise be
    // given a heap whose first pages stay resident for the small blocks it ever holds.
    mallopt(M_ARENA_MAX, 2);
    // The window library may make a runtime folder of its own in the temporary folder: whether
    // this run made it is known by whether it is there before the library starts.
    qor::platform::noteWindowLibraryRuntimeDir();
    // Floating toolbars and popups need global window places, which Wayland does not give:
    // the editor runs through XWayland unless the person chose a platform.
    if (!std::getenv("QT_QPA_PLATFORM") && std::getenv("WAYLAND_DISPLAY") && std::getenv("DISPLAY"))
        setenv("QT_QPA_PLATFORM", "xcb", 1);
    // Qt would end the process with an abort when it finds no display.
    const std::string noDisplay = UnreachableDisplay();
    if (!noDisplay.empty()) {
        std::fprintf(stderr, "qor: %s\n", noDisplay.c_str());
        return ExitNoDisplay;
    }
    int code = ExitNormal;
    {
        TQtApplication application(argc, argv);
        std::vector<std::string> arguments;
        for (int i = 1; i < argc; ++i) arguments.emplace_back(argv[i]);
        code = WinMain(arguments);
    }
    // The window library is gone: its runtime folder goes when this run made it and left it empty.
    qor::platform::removeWindowLibraryRuntimeDirIfMade();
    return code;
}
