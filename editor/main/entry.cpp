// The program entry of the editor: start-up, the message loop and the tear-down.
#include "editor/main/entry.h"

#include <unistd.h>

#include <QApplication>
#include <climits>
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
#include "editor/app/settings.h"
#include "editor/app/splash.h"
#include "editor/app/startup.h"
#include "editor/main/entry_startup.h"
#include "editor/main/idle.h"
#include "editor/main/mainform.h"
#include "platform/folders.h"
#include "platform/installentries.h"
#include "platform/visual/dialogs.h"
#include "platform/visual/forms.h"

namespace {

std::string currentFolder()
{
    char buffer[PATH_MAX];
    return getcwd(buffer, sizeof buffer) ? std::string(buffer) : std::string();
}

void splashStatus(const char* text) { SetSplashStatus(text); }

// Connects the message window to the root object: entries go to the end of the command queue
// while the editor is not shutting down.
void wireMessageWindow(TQorEditorMessageWindow* window)
{
    window->AcceptsCommands = [] { return prg && prg->vol && !prg->vol->ShuttingDown; };
    window->OnCommand = [](const std::string& entry) {
        if (prg && prg->vol) prg->vol->commandqueue.addPointer(new StrStore(entry.c_str()), nullptr);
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

    // The application object and the program's dialogs of the class libraries.
    Application->Initialize();
    InstallQtUiService();
    ReaderErrorHandler = &ReaderErrorDialog;
    InstallMemoDialogs();
    RegisterZcEditClasses();
    RegisterCodeDesigners();
    InitZcDesignUnit();

    prg = new prgclass();
    StartupContext context;
    context.arguments = arguments;
    context.workingFolder = currentFolder();
    try {
        // A start that finds a running editor shows no splash while it hands over.
        context.probe = FindRunningInstance();
        if (!context.probe.running()) ShowSplash(SplashShow);
        SplashStatusFunction = &splashStatus;
        Application->SetTitle("Qor ZEVE Rezevazev Lite");
        if (!arguments.empty() && prg->vol) prg->vol->CommandLinePresent = 1;

        // What an installer leaves in the settings, for the editor's settings and the engine.
        qor::platform::writeMissingInstallEntries(qor::platform::installDir());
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
                messageWindow->Listen(context.probe.listener);
                context.probe.listener = -1;
                ConnectMainWindow(QorQEForm);
                StartupPhase3(failed);
                FinishControlUpdate(QorQEForm);
                SetSplashStatus("Running...");
                Application->Run();
            }
        }
    } catch (const std::exception& e) {
        // Shown, and the program ends with a code that says it failed.
        Application->ShowException(e);
        code = ExitUnhandledException;
    } catch (...) {
        code = ExitUnhandledException;
    }

    // The tear-down, whatever happened before. The windows go before the documents they show,
    // the documents (with their engine results) before the engine is unloaded.
    FreePropEditors();
    SplashStatusFunction = nullptr;
    DestroySplash();
    FreeAndNil(messageWindow);
    CloseInstanceProbe(context.probe);
    if (QorQEForm) {
        if (Application->MainForm() == QorQEForm) Application->SetMainForm(nullptr);
        FreeAndNil(QorQEForm);
    }
    delete prg;
    prg = nullptr;
    if (engine) UnloadEngineLibrary(engine);
    session.SaveOptions();
    return code;
}

int QorMain(int argc, char** argv)
{
    // Floating toolbars and popups need global window places, which Wayland does not give:
    // the editor runs through XWayland unless the person chose a platform.
    if (!std::getenv("QT_QPA_PLATFORM") && std::getenv("WAYLAND_DISPLAY") && std::getenv("DISPLAY"))
        setenv("QT_QPA_PLATFORM", "xcb", 1);
    QApplication application(argc, argv);
    std::vector<std::string> arguments;
    for (int i = 1; i < argc; ++i) arguments.emplace_back(argv[i]);
    return WinMain(arguments);
}
