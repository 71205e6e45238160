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

// $XDG_RUNTIME_DIR/qor, else a private folder (mode 0700, owned by this user) under the
// temporary folder: lock files and the instance socket. Created on demand.
std::string runtimeDir();

// $TMPDIR, else /tmp.
std::string tempDir();

// Creates the folder and its missing parents with the given mode for the new ones.
// True when the folder exists afterwards.
bool makeFolders(const std::string& path, unsigned mode = 0755);

}  // namespace qor::platform
