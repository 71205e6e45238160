// The editor's settings in the registry, under the product key of the current user. Values
// missing there are taken from the default user's copy of the key (HKEY_USERS\.DEFAULT) and
// written back, so that after the first start every value read exists in the user's own key.
#pragma once

#include <cstdint>
#include <string>

class prgclass;

// Reads every persisted field of the root object, checks whether an update check is due and
// runs the first-start welcome. 1 when every step succeeded, 0 otherwise (start-up then ends
// with exit code 1). A store that may only be read is not a failure: the editor starts on
// what it could read, and says once that its settings cannot be saved.
int LoadEditorSettings(prgclass& prg);
// Writes the persisted fields back. 1 when every step succeeded; a failure is said once.
int SaveEditorSettings(prgclass& prg);

// The first-start welcome: offers the Getting Started page and queues the command that adds
// the file associations. Once answered it is marked as given in the settings; 1, or 0 when the
// mark could not be written.
int FirstRunWelcome(prgclass& prg);

// Reads "InstallDirV35" of the product key: `path` becomes that folder and "/", followed in
// mode 0 by the text of the value `valueName` (also given in `value`), in mode 1 by
// `valueName` itself. 1, or 0 after a box that says the registry lacks entries.
int GetPathFromRegistry(uint32_t ownerWindow, std::string& value, std::string& path, const char* valueName,
                        int mode);

// Says once per run that the settings cannot be saved (the store is read-only or a save
// failed).
void ReportSettingsNotSaved();
// From now on that is said on standard error, without a box: nobody is there to answer one (a
// signal ends the editor).
void SettingsNotSavedOnStandardError();

// Set by the splash window while it shows: the start-up steps put their status text there.
extern void (*SplashStatusFunction)(const char* text);
// How long the first start waits after opening the Getting Started page, so that the page
// comes up before the editor's window (tests shorten it).
extern int WelcomeWaitMs;

// The remote command that adds the file associations, queued by the first start.
inline constexpr char AddAssociationsCommand[] = "-6";
