// The editor's start-up phases one and two and the handling of its command line.
#include "editor/app/startup.h"

#include <cstring>

#include "editor/app/enginebinding.h"
#include "editor/app/fileassoc.h"
#include "editor/app/prgclass.h"
#include "editor/app/prgupdatecheck.h"
#include "editor/app/settings.h"
#include "editor/app/splash.h"
#include "editor/app/storehelpers.h"
#include "editor/app/updatecheck.h"
#include "editor/app/validate.h"
#include "engine/configoptions.h"
#include "engine_api/optionswindowlock.h"
#include "engine_api/valueids.h"
#include "foundation/stringarraystore.h"
#include "foundation/strstore.h"
#include "foundation/tolvregistryex.h"
#include "platform/installentries.h"
#include "platform/namedlock.h"
#include "platform/uiservice.h"
#include "platform/visual/xdisplay.h"

using namespace qor::platform;

const char* const RunningEditorClosingText =
    "The running Qor ZEVE Rezevazev is closing, so it cannot take these files. They open in a window of "
    "their own.";
const char* const RunAnotherInstanceText =
    "Another instance of Qor ZEVE Rezevazev is already running. Do you want to run another instance? Note "
    "that "
    "running another instance is not recommended due to potential conflicts among running instances when "
    "changing program options and/or disabling/enabling flags. Note that you can disable this question in "
    "the "
    "General 1 tab of the Editor Options.";
const char* const NoEngineConfigurationText =
    "The validator engine cannot read its options from the settings store, so Qor ZEVE Rezevazev Lite "
    "cannot start. Close the program that keeps the store busy and start Qor ZEVE Rezevazev Lite again.";
const char* const CloseWindowFirstText =
    "Before running Qor ZEVE Rezevazev Lite, both the options dialog box and Configuration Editor must be "
    "closed.";

namespace {

const char InterfaceKey[] = "Software\\Velmora\\Qor ZEVE Rezevazev Lite v2\\Editor\\Interface";
const char ConfigurationEditorTitle[] = "Qor ZEVE Rezevazev Pro Configuration Editor";
// The option bit of Flags2V45 that asks before a second start hands over.
const int NewInstanceQueryBit = 0x10000000;
// QorGetNewHandle: the options could not be read from the settings store.
const int OptionsUnreadable = -4;
// QorGetNewHandle: a configuration whose options are read from the registry.
const int NewConfigurationFlags = qorapi::NewHandleConfiguration | qorapi::NewHandleReadOptions;

// Whether the person wants to be asked before a second start hands over: only when the
// running editor's option word exists in the user's key and has the bit.
bool askBeforeHandingOver()
{
    TolvRegistryEx registry(TolvRegistryEx::OptionMirror);
    if (!registry.OpenKeyEx(InterfaceKey, true)) return false;
    try {
        if (!registry.ValueExists("Flags2V45")) return false;
    } catch (...) {
        return false;
    }
    int flags = 0;
    if (!registry.ReadIntegerEx("Flags2V45", flags)) return false;
    if (prg && prg->intf) prg->intf->Flags2V45 = flags;
    return (flags & NewInstanceQueryBit) != 0;
}

// Whether the engine's options dialog is open in some program of this user: it holds its
// lock while it shows.
bool engineOptionsWindowOpen()
{
    NamedLock open(OptionsWindowLockName);
    return open.acquire(0) == LockResult::TimedOut;
}

// Brings the engine's options dialog forward, wherever it shows (or the configuration editor
// of another product of the engine, which holds the same lock).
void bringOptionsWindowForward()
{
    if (!ActivateWindowTitled(OptionsWindowTitle)) ActivateWindowTitled(ConfigurationEditorTitle);
}

}  // namespace

int ProcessCommandLine(uint32_t applicationWindow, const std::vector<std::string>& arguments)
{
    if (!prg || !prg->vol) return 1;
    prg->vol->CommandLinePresent = 1;
    if (!arguments.empty() && arguments.front() != EndOfOptions) {
        const std::string& first = arguments.front();
        if (first.size() >= 2 && first[0] == '-' && (first[1] == 'x' || first[1] == 'X')) {
            RemoveFileAssociations(applicationWindow, false);
            return 0;
        }
    }
    StringArrayStore& queue = prg->vol->commandqueue;
    int at = 0;
    bool options = true;
    for (const std::string& argument : arguments) {
        if (argument.empty()) continue;
        // "--" ends the options: every later argument is a file name, even one that looks
        // like a command word ("-4", "-x.html"); "./" keeps the queue from reading it as one.
        if (options && argument == EndOfOptions) {
            options = false;
            continue;
        }
        const std::string entry = !options && argument[0] == '-' ? "./" + argument : argument;
        queue.insertPointer(new StrStore(entry.c_str()), at++);
    }
    return 1;
}

int StartupPhase1(StartupContext& context, int& failed)
{
    failed = 1;
    if (context.probe.running()) {
        bool secondInstance = false;
        const bool ask = askBeforeHandingOver();
        if (ask)
            secondInstance = uiService().messageBox(0, RunAnotherInstanceCaption, RunAnotherInstanceText,
                                                    MB_YESNO | MB_ICONQUESTION | MB_SETFOREGROUND) == IDYES;
        if (!secondInstance) {
            // The running editor drops a connection that stays silent for long: after the
            // person has read the question, the files go over a new one (and when that editor
            // has ended meanwhile, this start becomes the one that listens).
            if (ask) {
                CloseInstanceProbe(context.probe);
                context.probe = FindRunningInstance();
            }
            if (context.probe.running()) {
                const HandOverResult result = PostToRunningInstance(
                    context.probe.connection, HandOverEntries(context.arguments, context.workingFolder));
                context.probe.connection = -1;
                if (result == HandOverResult::Queued) return ExitHandedOver;
                // A second window the person did not ask for is explained before it shows.
                if (result == HandOverResult::Refused)
                    uiService().messageBox(0, RunningEditorClosingCaption, RunningEditorClosingText,
                                           MB_OK | MB_ICONINFORMATION | MB_SETFOREGROUND);
            }
            // The running editor is shutting down or does not answer: this start opens the
            // files itself rather than lose them.
        }
        if (context.probe.listener < 0) CloseInstanceProbe(context.probe);
        ShowSplash(SplashShow);
    }
    if (engineOptionsWindowOpen()) {
        // The window in the way comes forward behind the box, and again once the box is
        // answered: the box takes the focus while it shows.
        bringOptionsWindowForward();
        uiService().messageBox(0, CloseWindowFirstCaption, CloseWindowFirstText,
                               MB_OK | MB_ICONINFORMATION | MB_SETFOREGROUND);
        bringOptionsWindowForward();
        return ExitEngineWindowOpen;
    }
    if (prg && prg->vol && prg->vol->CommandLinePresent && ProcessCommandLine(0, context.arguments) != 1)
        return ExitAssociationsRemoved;
    SetSplashStatus("Reading registry...");
    if (!prg || LoadEditorSettings(*prg) == 0) return ExitSettingsUnreadable;
    RepaintSplash();
    RepaintSplash();
    failed = 0;
    return ExitNormal;
}

int StartupPhase2(int& failed)
{
    failed = 1;
    int handle = EngineApi.QorGetNewHandle(NewConfigurationFlags);
    // The engine gives up a store it cannot read on the way (another program locked it) for
    // defaults in memory, as its box says: asked again, it reads those.
    if (handle == OptionsUnreadable) handle = EngineApi.QorGetNewHandle(NewConfigurationFlags);
    if (prg && prg->vol) prg->vol->ConfigurationHandle = handle;
    if (handle == OptionsUnreadable)
        uiService().messageBox(0, NoEngineConfigurationCaption, NoEngineConfigurationText,
                               MB_OK | MB_ICONERROR | MB_SETFOREGROUND);
    if (handle < 0) return ExitNoEngineConfiguration;
    if (prg && prg->update && prg->vol) {
        // The idle pass's update check goes out with the engine's proxy settings.
        LoadNetworkConfigFromEngine(prg->vol->NetworkConfig, handle, NetworkAgentUpdateCheck);
        prg->update->Network = &prg->vol->NetworkConfig;
    }
    SetSplashStatus("Loading configuration...");
    const int loaded = EngineApi.QorHTMLConfiguration(0, handle, qorapi::ConfigurationLoadDefaultFile);
    if (loaded < 0) {
        // The engine leaves the report to its caller; the start goes on with the configuration
        // as the engine left it.
        ReportEngineFailure(FailureOpenConfiguration, tagDatabaseLoadReason(loaded));
    } else if (prg && prg->update) {
        const char* version = EngineApi.QorGetString(handle, qorapi::ValueDatabaseVersion);
        prg->update->ConfigurationVersion = version ? version : "";
    }
    failed = 0;
    return ExitNormal;
}

int OpenDocumentationFile(uint32_t ownerWindow, const char* fileName, const char* folder)
{
    std::string path;
    if (folder && folder[0]) path = std::string(folder) + "/";
    path += fileName ? fileName : "";
    return openWithShell(ownerWindow, path.c_str());
}
