// The folders the program reads from and writes to. Every function answers an absolute
// path without a trailing '/', or an empty text when the folder cannot be had (then the
// caller reports or falls back; nothing here throws).
#pragma once

#include <string>

namespace qor::platform {

// The folder of the running executable (where the engine library and the data files
// lie). The environment variable QOR_INSTALL_DIR replaces it (tests, relocated installs).
std::string installDir();

// $XDG_CONFIG_HOME/qor, default ~/.config/qor. Created on demand.
std::string configDir();

// $XDG_DATA_HOME/qor, default ~/.local/share/qor: files the program writes (logs,
// dictionaries, exchange files). Created on demand.
std::string userDataDir();

// $XDG_RUNTIME_DIR/qor, else privateTempFolder("qor-runtime"): lock files and the instance
// socket. Created on demand. A folder of ours found open to others is closed and cleared of
// their entries before it is used, and not used when that fails. A folder in the temporary
// folder is removed at the process's end when nothing of another start is left in it.
std::string runtimeDir();
// What the end of the process does to a runtime folder in the temporary folder, for an end where
// no exit handler runs (a signal, _exit): it goes when nothing of another start is left in it.
// The caller lets its own locks there go first. Safe in a signal handler.
void removeRuntimeDirIfUnused();
// The same for an end by a signal whose handler cannot let the process's locks go one by one
// (the engine may hold one in a call the signal cut short): every file of the process in that
// folder is closed first, which lets its locks go. Safe in a signal handler; the process is
// ending.
void removeRuntimeDirAtSignal();

// A folder of this user's own under the temporary folder for `stem`: TMPDIR/stem-UID when that
// is a real folder of ours closed to others (made so when missing); when another user took the
// name first, the one of ours named TMPDIR/stem-UID-XXXXXX (found again by owner and mode 0700,
// so that every process of the user, the program and its engine alike, takes the same one),
// else one made with mkdtemp. Empty when none can be had.
std::string privateTempFolder(const std::string& stem);

// Removes the folder when it is empty; true when it went.
bool removeFolderIfEmpty(const std::string& path);

// The window library, when the person has no runtime folder, makes one of its own for the
// process in the temporary folder: TMPDIR (its links resolved) or /tmp, "/runtime-" and the
// user name. Notes whether it is there now; called before the window library starts, by the
// process that ends the run.
void noteWindowLibraryRuntimeDir();
// At the end of the run, however it comes: that folder goes when this run saw it made (it was
// not there at the note), it is a real folder of ours, and it is empty.
void removeWindowLibraryRuntimeDirIfMade();

// $TMPDIR, else /tmp.
std::string tempDir();

// Creates the folder and its missing parents with the given mode for the new ones.
// True when the folder exists afterwards.
bool makeFolders(const std::string& path, unsigned mode = 0755);

}  // namespace qor::platform
