// One engine configuration.
#include "engine/configclass.h"

#include <new>

#include "engine/cfgstore.h"
#include "foundation/allocation.h"
#include "platform/installentries.h"

// Keeps one set of engine options together with a tag database that is made late, and tracks which
// configuration the engine is using now. MakeCurrent creates the database if needed and publishes
// the configuration, its window and its database; copying options or destroying the object takes
// the database down again through DeleteCfgStore. Option words are reached by identifier through
// GetFlagWord, or by option number through GetNumberedOptionWord, and both hand out pointers into
// the object itself.
const char* const ProductRegistryKeyPath = qor::platform::ProductKeyPath;
const char* const EngineRegistryKeyPath = "Software\\Velmora\\Qor ZEVE Rezevazev Lite v2\\Validator DLL";

namespace {

OptionsDialogDestroyer optionsDialogDestroyer = nullptr;
// Borrowed, not owned: the destructor clears it when the object it points to goes.
ConfigClass* currentConfig = nullptr;
int currentWindow = 0;

}  // namespace

void setOptionsDialogDestroyer(OptionsDialogDestroyer destroyer) { optionsDialogDestroyer = destroyer; }

ConfigClass* GetCurrentConfig() { return currentConfig; }
int GetCurrentWindow() { return currentWindow; }

ConfigClass::ConfigClass(IntCompareFunction comparatorFunction)
    : registryRoot(qor::platform::HKEY_CURRENT_USER),
      registryKeyPath(EngineRegistryKeyPath),
      optionsDialog(nullptr),
      progressLeft(DefaultProgressLeft),
      progressTop(DefaultProgressTop),
      errors(0),
      cfgStore(nullptr),
      comparator(comparatorFunction)
{
    objectType = ObjectTypeConfiguration;
    // loadState is missing from the initialiser list, so this call gives it its first values.
    ResetLoadState();
}

ConfigClass::~ConfigClass()
{
    // The dialog goes first, while the options and the tag database still exist.
    if (optionsDialog && optionsDialogDestroyer) optionsDialogDestroyer(optionsDialog);
    optionsDialog = nullptr;
    // The database holds the address of errors, so it must be deleted here, before the members are
    // destroyed.
    DeleteCfgStore();
    if (currentConfig == this) {
        currentConfig = nullptr;
        currentWindow = 0;
    }
}

void ConfigClass::DeleteCfgStore()
{
    if (!cfgStore) return;
    // Nothing may keep reading a database that is gone.
    if (GetCurrentCfgStore() == cfgStore) SetCurrentCfgStore(nullptr);
    delete cfgStore;
    cfgStore = nullptr;
}

int ConfigClass::CreateCfgStore(int flags)
{
    // An existing database is kept, so repeated calls are harmless. The result is 0 even when
    // allocation fails; GetCfgStore tells whether there is one.
    if ((flags & 1) && !cfgStore) cfgStore = qor::memory::create<CfgStore>(comparator, &errors);
    return 0;
}

int ConfigClass::MakeCurrent(int window)
{
    CreateCfgStore(1);
    currentConfig = this;
    currentWindow = window;
    SetCurrentCfgStore(cfgStore);
    return 0;
}

int ConfigClass::CopyOptions(const ConfigClass* source, int flags)
{
    // Copying onto itself must stop here, or the call would delete this configuration's own tag
    // database.
    if (!(flags & 1) || !source || source == this) return 0;
    General.Flags40 = source->General.Flags40;
    General.DefaultConfigFile = source->General.DefaultConfigFile;
    General.OutputViewer = source->General.OutputViewer;
    General.OutputFile = source->General.OutputFile;
    General.AlternateConfigFile = source->General.AlternateConfigFile;
    Log.Assign(source->Log);
    Network.Assign(source->Network);
    Validator = source->Validator;
    // The copy has its own tag database, made empty on first use; the source's is not shared.
    DeleteCfgStore();
    return 0;
}

void ConfigClass::ResetLoadState()
{
    static const int initial[LoadStateCount] = {-1, -1, -1, -1, -1, -1, 0, 1, -1};
    for (int i = 0; i < LoadStateCount; ++i) loadState[i] = initial[i];
}

void ConfigClass::ClearProgramFlags(int flags)
{
    // Other bits stay: the default 0x3701eb17 becomes 0x37010b17.
    if (flags & 1) setFlagBits(&Validator.ValidatorFlags40, ValidatorBits::ProgramBits, 0);
}

uint32_t* ConfigClass::GetFlagWord(int wordId)
{
    switch (wordId) {
        case OptionWordValidator: return &Validator.ValidatorFlags40;
        case OptionWordOutput: return &Validator.OutputFlags40;
        case OptionWordEntity: return &Validator.EntityFlags40;
        case OptionWordGeneral: return &General.Flags40;
        case OptionWordNetwork: return &Network.Flags;
        case OptionWordTools: return &Tools.Flags40;
        case OptionWordLogging: return &Log.Flags40;
        case OptionWordValidator250: return &Validator.ValidatorFlags250;
        case OptionWordValidator1022: return &Validator.ValidatorFlags1022;
        // Identifier 1007 also ends here, because its word depends on an option number.
        default: return nullptr;
    }
}

uint32_t* ConfigClass::GetNumberedOptionWord(int number, int* bit)
{
    uint32_t* word = nullptr;
    int first = 0;
    if (number >= 1 && number <= 180) {
        // Each word serves 30 numbers, and integer division finds the block's first one. Number 45
        // gives first 31, word 1 and bit 14; number 779 gives first 750, word 5 and bit 29.
        first = 1 + (number - 1) / 30 * 30;
        word = &Validator.NumberedFlags[(number - 1) / 30];
    } else if (number >= 500 && number <= 529) {
        first = 500;
        word = &Validator.HintFlags;
    } else if (number >= 600 && number <= 779) {
        first = 600 + (number - 600) / 30 * 30;
        word = &Validator.FurtherFlags[(number - 600) / 30];
    }
    if (bit) *bit = word ? number - first : -1;
    return word;
}

int ConfigClass::TestFlag(int wordId, uint32_t mask)
{
    const uint32_t* word = GetFlagWord(wordId);
    // -1 counts as true in a plain condition, so callers should compare the result with 1.
    if (!word) return -1;
    return (*word & mask) != 0 ? 1 : 0;
}
