#pragma once

// One engine configuration: the five option classes, the registry place of its options, the
// progress-window position, an error store and, made on first use, the tag database. Objects
// of this class live behind configuration handles.

#include <cstdint>

#include "engine/configoptions.h"
#include "foundation/errorstore.h"
#include "foundation/intstore.h"
#include "foundation/settingsbaseline.h"
#include "foundation/strstore.h"
#include "platform/registry.h"

class CfgStore;
class TValOptionsForm;

// The registry key of the engine's options below the current user's hive.
extern const char* const
    EngineRegistryKeyPath;  // "Software\Velmora\Qor ZEVE Rezevazev Lite v2\Validator DLL"
// The product key.
extern const char* const ProductRegistryKeyPath;  // "Software\Velmora\Qor ZEVE Rezevazev Lite v2"

class ConfigClass : public ValidatorBaseClass {
public:
    static const int LoadStateCount = 9;

    // The comparator is the id-order comparator handed on to the tag database.
    explicit ConfigClass(IntCompareFunction comparator);
    // Destroys the options dialog if any and deletes the tag database.
    ~ConfigClass();
    ConfigClass(const ConfigClass&) = delete;
    ConfigClass& operator=(const ConfigClass&) = delete;

    // With flag bit 1 and no tag database yet, makes an empty one; 0. A failed allocation
    // leaves the pointer null.
    int CreateCfgStore(int flags);
    // Makes the tag database if needed, then makes this configuration and its tag database
    // the engine's current ones; the window given is kept as the current window. 0.
    int MakeCurrent(int window = 0);
    // With flag bit 1, makes this configuration's options equal to the source's (General,
    // Logging, Network and Validator options; not the Tools options, the registry place, the
    // load state, the progress-window position or the error store). This configuration is
    // left without a tag database (its own one is deleted). 0.
    int CopyOptions(const ConfigClass* source, int flags);
    void ResetLoadState();
    // With flag bit 1, clears the program bits 0x2000, 0x4000 and 0x8000 of ValidatorFlags40.
    void ClearProgramFlags(int flags);

    // Registry persistence (configregistry.cpp). Read: 0, -1 when a step failed (all steps
    // still run), -2 when the registry cannot be reached. Write: 0 or -1.
    int ReadOptionsFromRegistry();
    int WriteOptionsToRegistry();

    // The flag word of an option word identifier (1000-1006, 1021, 1022), or null.
    uint32_t* GetFlagWord(int wordId);
    // The word and bit of a numbered option (1007): 1-180, 500-529 and 600-779; null for any
    // other number.
    uint32_t* GetNumberedOptionWord(int number, int* bit);
    // 1 when (word AND mask) is not 0, 0 when it is, -1 for an unknown word identifier.
    int TestFlag(int wordId, uint32_t mask);

    CfgStore* GetCfgStore() const { return cfgStore; }
    IntCompareFunction GetComparator() const { return comparator; }

    qor::platform::HKEY registryRoot;  // HKEY_CURRENT_USER
    StrStore registryKeyPath;          // EngineRegistryKeyPath
    int loadState[LoadStateCount];     // -1, -1, -1, -1, -1, -1, 0, 1, -1 after a reset
    TValOptionsForm* optionsDialog;    // owned; null when none
    LogConfigClass Log;
    ValidatorConfigClass Validator;
    ToolsConfigClass Tools;
    GeneralConfigClass General;
    NetworkConfigClass Network;
    int progressLeft;   // "ProgressBarLeft"
    int progressTop;    // "ProgressBarTop"
    // The options as this configuration last read or saved them: a save writes only what
    // changed here since, so that what another program saved to the store is kept.
    SettingsBaseline storedOptions;
    ErrorStore errors;  // the tag database reports into it
    // The tag database file whose load failed last and how (-3 could not be read, -2 refused);
    // 0 once a file has loaded. What a run that finds no tag names tells the person.
    StrStore failedDatabaseFile;
    int failedDatabaseLoad = 0;

private:
    void DeleteCfgStore();

    CfgStore* cfgStore;  // owned; null until CreateCfgStore
    IntCompareFunction comparator;
};

// The options dialog belongs to the engine's interface layer; it registers how a dialog is
// destroyed so that a configuration can destroy its own.
typedef void (*OptionsDialogDestroyer)(TValOptionsForm* dialog);
void setOptionsDialogDestroyer(OptionsDialogDestroyer destroyer);

// The current configuration (made current by ConfigClass::MakeCurrent), or null, and the
// window it was made current with.
ConfigClass* GetCurrentConfig();
int GetCurrentWindow();
