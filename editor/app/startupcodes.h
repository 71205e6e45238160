// The exit codes of the program `qor`. Each start-up step that cannot go on ends the program
// with its own code, so that a script or a launcher can tell what went wrong.
#pragma once

enum StartupExitCode : int {
    ExitNormal = 0,
    ExitSettingsUnreadable = 1,     // reading the editor settings failed
    ExitNoDisplay = 1,              // no display to show the windows on (said on stderr)
    ExitNoEngineConfiguration = 5,  // the engine gave no configuration handle
    ExitAssociationsRemoved = 6,    // "-x" on the command line
    ExitHandedOver = 7,             // the command line went to the running editor
    ExitEngineNotLoaded = 8,        // the engine library is missing, truncated or foreign
    ExitEngineExportMissing = 9,    // one of the 42 exports is missing
    ExitEngineWindowOpen = 10,      // the engine's options window is open
    ExitEngineTooOld = 11,          // the engine's version is too old
    ExitUnhandledException = 12,    // an error during start-up or tear-down (the loop reports its own)
};
