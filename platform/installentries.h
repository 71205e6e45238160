// What an installer leaves in the settings registry for the engine and the editor: the
// install folder and the editor's program file, under the product key of the current user.
// Nothing installs the program here, so a host program's start-up writes them when they are
// missing, as an installer would have.
#pragma once

#include <string>

namespace qor::platform {

// The product key below HKEY_CURRENT_USER (and below HKEY_USERS\.DEFAULT for the default
// user).
inline constexpr char ProductKeyPath[] = "Software\\Velmora\\Qor ZEVE Rezevazev Lite v2";
// The editor's program file name in the install folder.
inline constexpr char EditorProgramFile[] = "qor";

// Writes "InstallDirV35" (installFolder) and "EditorEXE" (editorFile) under the current
// user's product key, each only where the current user's value is missing (and the default
// user holds no text of that name either, which the engine takes over itself) or is not a
// text of at least one character. True when nothing was missing or everything missing was
// written; false when the store could not be read or written. Never raises.
bool writeMissingInstallEntries(const std::string& installFolder,
                                const std::string& editorFile = EditorProgramFile);

}  // namespace qor::platform
