// The editor's binding of the validation engine: the library is opened by its absolute path in
// the install folder (never through the search path, so no other copy on the system can stand
// in for it), its 42 exports are bound by name into EngineApi, and its version is checked.
// Every engine call of the editor goes through EngineApi.
#pragma once

#include <string>

#include "engine_api/qorvalidator.h"

// The 42 exported functions, in the binding order, each under its exported name. Filled by
// BindEngineApi, emptied again when the library is unloaded.
struct EngineApiTable {
#define QOR_ENGINE_API_ENTRY(name, arguments) decltype(&::name) name = nullptr;
    QOR_FOR_EACH_EXPORT(QOR_ENGINE_API_ENTRY)
#undef QOR_ENGINE_API_ENTRY
};

extern EngineApiTable EngineApi;

// The number of entries of EngineApi.
const int EngineApiEntryCount = 42;

// The engine library's file name in the install folder.
inline constexpr char EngineLibraryFileName[] = QOR_ENGINE_LIBRARY_NAME;
// The editor's own version text, and the engine version it needs.
inline constexpr char EditorVersionText[] = "3.5000";
const int RequiredEngineVersion = 35000;
// A slightly older engine of the same release is still accepted (34950 and up).
const int EngineVersionTolerance = 50;

// The absolute path of the engine library: the install folder (the folder of the running
// program, or QOR_INSTALL_DIR) followed by the file name. Empty when the install folder
// cannot be had.
std::string EngineLibraryPath();

// Opens the library at `path` (which must be absolute) with every symbol resolved at once and
// kept private to it. The module handle, or null when it cannot be loaded (missing, truncated,
// not a library for this machine, or a relative path).
void* LoadEngineLibrary(const std::string& path);
// Closes a module opened by LoadEngineLibrary and empties EngineApi. Null is ignored.
void UnloadEngineLibrary(void* module);

// Looks up all 42 names in `module`, in the table's order, and stores every result (a missing
// name stores null); it does not stop at the first missing name. 0 when every name was found,
// -1 when at least one is missing (also for a null module).
int BindEngineApi(void* module);
// The names BindEngineApi did not find in its last run, in the table's order.
std::string MissingEngineExports();

// True when the engine's version number is recent enough for this editor.
bool EngineVersionAccepted(int version);

// The texts of the three boxes the entry routine shows when the engine cannot be used.
std::string EngineLoadErrorText();
std::string EnginePointerErrorText();
std::string EngineTooOldText(int version);
inline constexpr char EnginePointerErrorCaption[] = "ZEVE Rezevazev: DLL Pointer Initialization Error";
inline constexpr char EngineTooOldCaption[] = "ZEVE Rezevazev: DLL Version Is Too Old";

// Loads the library at `path`, binds it and checks its version, showing the box of the first
// failure (no owner window: the main window does not exist yet). `status` is told the splash
// texts of the steps as they begin; the version the engine gave goes to *version (0 when it
// was not asked). The exit code: 0 with the module in *module, or
// ExitEngineNotLoaded (nothing loaded), ExitEngineExportMissing or ExitEngineTooOld (the
// module is loaded and left in *module for the tear-down to unload).
int StartEngine(const std::string& path, void** module, int* version, void (*status)(const char*) = nullptr);
