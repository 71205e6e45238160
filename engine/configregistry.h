#pragma once

// The engine's options in the current user's registry, the install folder read when the
// library is loaded, and opening a document with the desktop.
//
// Product key (HKEY_CURRENT_USER): ProductRegistryKeyPath, with "Version" (written by every
// options read), "InstallDirV35" and "EditorEXE" (read when the library is loaded).
// Engine key: the configuration's root and key path (EngineRegistryKeyPath), with the
// subkeys "Logging", "Tools", "General", "Validator" and "Interface". The option values are
// read and written by ConfigClass::ReadOptionsFromRegistry and WriteOptionsToRegistry.

class ConfigClass;
class TolvRegistryEx;

// With flag bit 1 writes "DefaultConfigurationFileNameV35" into the open "General" key it is
// given, or, given none, opens (creating it) the "General" subkey of the engine key with a
// registry object of its own. 1 when the steps succeeded, 0 otherwise; without flag bit 1
// nothing is done and the answer is 1.
int writeDefaultConfigurationName(ConfigClass* config, TolvRegistryEx* registry, int flags);

// Reads the install folder ("InstallDirV35", one trailing separator removed) and makes the
// documentation folder; run once when the library is loaded. 0, or -1 when the registry
// cannot be reached, the product key cannot be opened, the value cannot be read or the
// install folder is empty (which also shows "ZEVE Rezevazev: Registry Error").
int readInstallPaths();

// Opens a file or web address with the desktop; 1, or 0 after the box "ZEVE Rezevazev: Could
// Not Open Document" owned by the given window.
int openDocument(int parentWindow, const char* target);

// The progress window belongs to the engine's interface layer. While it exists, its current
// position is stored with the options: the layer registers a function that answers 1 with the
// window's left and top, or 0 when there is no window.
typedef int (*ProgressWindowPositionSource)(int* left, int* top);
void setProgressWindowPositionSource(ProgressWindowPositionSource source);
