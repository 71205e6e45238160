// The user's spell-checking configuration.
#include "spell/spellconfig.h"

#include "platform/classes/inifiles.h"
#include "platform/classes/typinfo.h"
#include "spell/ortospell.h"
#include "spell/spellutils.h"

// Holds the dictionary lists, options, dialog position and named user values in memory and moves
// them to and from a store: an ini file, the registry or the component's callbacks. The getters
// load on first use through EnsureLoaded; changes mark the object modified and tell the component
// through FireOnConfigChanged. LoadConfiguration takes either the component's defaults or the
// stored values, and SaveConfiguration writes the whole set back on unloading, reloading and
// destruction. The flags loaded_, modified_ and storeUnreadable_ decide whether a change is
// announced and whether a save touches the store.
QOR_IMPLEMENT_CLASS(TOrtoConfig, TObject, "Orto") {}

using namespace qor::spell;

namespace {

// Ties a stored key to its option bit. Loading and saving both walk the table below, so an option
// without a row is neither read nor written.
struct OptionKey {
    const char* key;
    TSpellOption option;
};
// In the order a save writes them.
constexpr OptionKey kOptionKeys[] = {
    {"_soUpcase", soUpcase},
    {"_soNumbers", soNumbers},
    {"_soHTML", soHTML},
    {"_soInternet", soInternet},
    {"_soQuoted", soQuoted},
    {"_soAbbreviations", soAbbreviations},
    {"_soPrimaryOnly", soPrimaryOnly},
    {"_soRepeated", soRepeated},
    {"_soLiveSpelling", soLiveSpelling},
    {"_soLiveCorrect", soLiveCorrect},
    {"_soUser1", soUser1},
    {"_soUser2", soUser2},
    {"_soUser3", soUser3},
    {"_soUser4", soUser4},
};

// A plain decimal count; anything else (signs, hexadecimal, blanks) is not one.
bool parseCount(const std::string& s, int& out)
{
    // Eighteen digits stay below the int64_t limit, so the sum below cannot overflow.
    if (s.empty() || s.size() > 18) return false;
    int64_t v = 0;
    for (char c : s) {
        if (c < '0' || c > '9') return false;
        v = v * 10 + (c - '0');
    }
    // A count too large for an int is clamped, not refused: "4294967296" gives 2147483647, which
    // the list reader then cuts to kMaxListItems.
    out = v > INT32_MAX ? INT32_MAX : int(v);
    return true;
}

// Reads a decimal number with an optional sign and gives def for everything else, including an
// empty text, a lone sign or a value outside 32 bits: "-12" gives -12, "2147483648" gives def.
int32_t parseInt(const std::string& s, int32_t def)
{
    size_t i = 0;
    bool neg = false;
    // The increment steps over the sign whichever it is; only a minus sets neg.
    if (i < s.size() && (s[i] == '-' || s[i] == '+')) neg = s[i++] == '-';
    if (i >= s.size() || s.size() - i > 10) return def;
    int64_t v = 0;
    for (; i < s.size(); ++i) {
        if (s[i] < '0' || s[i] > '9') return def;
        v = v * 10 + (s[i] - '0');
    }
    if (neg) v = -v;
    if (v < INT32_MIN || v > INT32_MAX) return def;
    return int32_t(v);
}

}  // namespace

TOrtoConfig::TOrtoConfig(TOrtoSpell3Base* component) : component_(component)
{
    // Sorting together with dupIgnore makes adding a path already present a no-op, and paths that
    // differ only in case count as different.
    newPaths_.SetSorted(true);
    newPaths_.SetDuplicates(dupIgnore);
    newPaths_.SetCaseSensitive(true);
    // The user name and value lists are not hooked here; SetConfigurationData announces their
    // changes itself.
    for (TStringList* l : {&mainDictionaries_, &customDictionaries_, &wordDictionaries_, &newPaths_})
        l->OnChange = TNotifyEvent(this, &TOrtoConfig::listChanged);
}

TOrtoConfig::~TOrtoConfig()
{
    // An exception leaving a destructor would end the program, so a failed save is swallowed. The
    // save comes first, while the lists are still whole.
    try {
        SaveConfiguration();
    } catch (...) {}
    // Unhooked before the members are destroyed, so that no list can call back into an object that
    // is going away.
    for (TStringList* l : {&mainDictionaries_, &customDictionaries_, &wordDictionaries_, &newPaths_})
        l->OnChange = TNotifyEvent();
}

void TOrtoConfig::listChanged(TObject*)
{
    // muteLists_ is set while a method of this class edits a list and will report the result
    // itself, if at all.
    if (!muteLists_) NotifyDictionariesChanged();
}

void TOrtoConfig::NotifyDictionariesChanged() { FireOnConfigChanged(true); }

void TOrtoConfig::FireOnConfigChanged(bool reload)
{
    // Filling the lists during a load also ends up here; with loaded_ still false those changes
    // neither mark the configuration modified nor reach the component.
    if (!component_ || !loaded_) return;
    modified_ = true;
    component_->FireConfigurationChanged(reload);
}

void TOrtoConfig::EnsureLoaded()
{
    // Without a component the load leaves loaded_ false, so the getters go on answering from the
    // values in memory.
    if (!loaded_) LoadConfiguration();
}

TStringList* TOrtoConfig::ReadMainDictionaries()
{
    EnsureLoaded();
    return &mainDictionaries_;
}

TStringList* TOrtoConfig::ReadCustomDictionaries()
{
    EnsureLoaded();
    return &customDictionaries_;
}

TStringList* TOrtoConfig::ReadWordProcessorCustomDictionaries()
{
    EnsureLoaded();
    return &wordDictionaries_;
}

TStringList* TOrtoConfig::ReadNewDictionaryPaths()
{
    EnsureLoaded();
    return &newPaths_;
}

std::string TOrtoConfig::ReadActiveCustom()
{
    EnsureLoaded();
    // Variables are expanded on reading only; activeCustom_ and the list keep the text as stored,
    // and WriteActiveCustom compares against that text.
    return component_ ? component_->ExpandVars(activeCustom_) : activeCustom_;
}

void TOrtoConfig::WriteActiveCustom(const std::string& name)
{
    if (name == activeCustom_) return;
    activeCustom_ = name;
    bool present = name.empty();  // no active dictionary is no entry of the list
    for (int i = 0; i < customDictionaries_.Count(); ++i)
        if (customDictionaries_.Strings(i) == name) present = true;
    if (!present) {
        // Muted so that a new active dictionary gives one notification, the one below, and not a
        // second one for the list's own change.
        muteLists_ = true;
        customDictionaries_.Add(name);
        muteLists_ = false;
    }
    NotifyDictionariesChanged();
}

TSpellOptions TOrtoConfig::ReadSpellOptions()
{
    EnsureLoaded();
    return options_;
}

void TOrtoConfig::WriteSpellOptions(TSpellOptions options)
{
    if (options == options_) return;
    options_ = options;
    FireOnConfigChanged(false);
}

int32_t TOrtoConfig::ReadDialogX()
{
    EnsureLoaded();
    return dialogX_;
}

int32_t TOrtoConfig::ReadDialogY()
{
    EnsureLoaded();
    return dialogY_;
}

void TOrtoConfig::WriteDialogX(int32_t x)
{
    if (x == dialogX_) return;
    dialogX_ = x;
    FireOnConfigChanged(false);
}

void TOrtoConfig::WriteDialogY(int32_t y)
{
    if (y == dialogY_) return;
    dialogY_ = y;
    FireOnConfigChanged(false);
}

std::string TOrtoConfig::GetConfigurationData(const std::string& name)
{
    EnsureLoaded();
    // Names and values are parallel lists matched by index; an unknown name gives an empty string.
    for (int i = 0; i < userNames_.Count() && i < userValues_.Count(); ++i)
        if (userNames_.Strings(i) == name) return userValues_.Strings(i);
    return {};
}

void TOrtoConfig::SetConfigurationData(const std::string& name, const std::string& value)
{
    // Loaded first, because a load of stored values clears both user lists and would drop a value
    // set before it.
    EnsureLoaded();
    for (int i = 0; i < userNames_.Count(); ++i) {
        if (userNames_.Strings(i) == name) {
            while (userValues_.Count() <= i) userValues_.Add("");
            userValues_.Put(i, value);
            modified_ = true;
            FireOnConfigChanged(false);
            return;
        }
    }
    while (userValues_.Count() < userNames_.Count()) userValues_.Add("");
    userNames_.Add(name);
    userValues_.Add(value);
    modified_ = true;
    FireOnConfigChanged(false);
}

void TOrtoConfig::WriteLoaded(bool flag)
{
    if (flag) {
        LoadConfiguration();
    } else {
        // The save must come before loaded_ is cleared, since SaveConfiguration does nothing when
        // it is false. The next getter then loads again.
        SaveConfiguration();
        loaded_ = false;
    }
}

void TOrtoConfig::ReloadConfiguration()
{
    if (!loaded_) return;
    // Pending changes are written first, so that reading the store again brings them back.
    SaveConfiguration();
    LoadConfiguration();
}

void TOrtoConfig::ResetConfigurationDefaults()
{
    // When nothing is loaded yet the reload returns at once and the flag stays set, so the next
    // load takes the defaults.
    resetNextLoad_ = true;
    ReloadConfiguration();
}

bool TOrtoConfig::openStore(bool forWriting)
{
    // For callbacks and for no storage this answers true with store_ left null; ReadString and
    // WriteString then choose their way by storeKind_.
    store_.reset();
    try {
        if (storeKind_ == csFile) {
            ADForceDirectories(ExtractFileDir(iniFileName_));
            store_ = std::make_unique<TMemIniFile>(iniFileName_);
        } else if (storeKind_ == csRegistry) {
            store_ = std::make_unique<TRegIniFile>(registryKey_);
        }
    } catch (const std::exception& e) {
        store_.reset();
        lastError_ = e.what();
        // Only a failure to open for reading blocks later saves; a failure to open for writing
        // leaves them free to try again.
        if (!forWriting) storeUnreadable_ = true;
        return false;
    }
    return true;
}

void TOrtoConfig::closeStore() { store_.reset(); }

std::string TOrtoConfig::ReadString(const std::string& key, const std::string& def)
{
    std::string v = def;
    try {
        switch (storeKind_) {
            case csFile:
            case csRegistry:
                if (store_) v = store_->ReadString(section_, key, def);
                break;
            case csCallback:
                if (component_) v = component_->FireReadString(section_, key, def);
                break;
            default: break;
        }
    } catch (const std::exception& e) {
        lastError_ = e.what();
        v = def;
    }
    return v;
}

void TOrtoConfig::WriteString(const std::string& key, const std::string& value)
{
    try {
        switch (storeKind_) {
            case csFile:
            case csRegistry:
                if (store_) store_->WriteString(section_, key, value);
                break;
            case csCallback:
                if (component_) component_->FireWriteString(section_, key, value);
                break;
            default: break;
        }
    } catch (const std::exception& e) {
        lastError_ = e.what();
    }
}

// A list is stored as a count and numbered items: two entries under "_Main" become _Main_count =
// 2, _Main_0 and _Main_1. Reading appends, so a caller that wants only the stored items clears the
// list first, and empty items are dropped.
void TOrtoConfig::ReadWriteStringList(const std::string& name, TStrings* list, bool reading)
{
    if (reading) {
        int count = 0;
        if (!parseCount(ReadString(name + "_count", "-"), count)) count = 0;
        if (count > kMaxListItems) count = kMaxListItems;
        for (int i = 0; i < count; ++i) {
            std::string item = ReadString(name + "_" + std::to_string(i), "");
            if (!item.empty()) list->Add(item);
        }
        return;
    }
    WriteString(name + "_count", std::to_string(list->Count()));
    for (int i = 0; i < list->Count(); ++i) WriteString(name + "_" + std::to_string(i), list->Strings(i));
}

void TOrtoConfig::LoadConfiguration()
{
    // Cleared first, so that the list changes below stay silent until the single notification at
    // the end.
    loaded_ = false;
    if (!component_) return;
    storeKind_ = component_->ConfigStorage();
    section_ = component_->ExpandVars(component_->ConfigID());
    if (storeKind_ == csFile) iniFileName_ = component_->ExpandVars(component_->ConfigFilename());
    if (storeKind_ == csRegistry) registryKey_ = component_->ExpandVars(component_->ConfigRegistryKey());
    storeUnreadable_ = false;
    lastError_.clear();
    const bool opened = openStore(false);

    bool moved = false;
    // An absent _FirstRun comes back as "-", as it does with no storage at all, so the defaults
    // are used. An unopened store is not asked.
    const bool firstRun = !opened || ReadString("_FirstRun", "-") == "-" || resetNextLoad_;
    resetNextLoad_ = false;
    if (firstRun) {
        mainDictionaries_.Assign(component_->ConfigDefaultMain());
        customDictionaries_.Assign(component_->ConfigDefaultCustom());
        wordDictionaries_.Clear();
        if (component_->ConfigUseWordProcessorCustom && component_->ConfigDefaultUseWordProcessorCustom)
            wordDictionaries_.Assign(component_->ReadAvailableWordProcessorCustom());
        options_ = component_->ConfigDefaultOptions;
        dialogX_ = dialogY_ = -1;
        newPaths_.Clear();
        activeCustom_.clear();
        WriteActiveCustom(component_->ExpandOrtoVars(component_->ConfigDefaultActiveCustom));
    } else {
        for (auto [name, list] : {std::pair<const char*, TStringList*>{"_Main", &mainDictionaries_},
                                  {"_Custom", &customDictionaries_},
                                  {"_WordProcessorCustom", &wordDictionaries_}}) {
            list->Clear();
            ReadWriteStringList(name, list, true);
        }
        // Emptied first so that WriteActiveCustom sees a change and adds the stored name to the
        // custom list if it is not there; an empty name returns early.
        activeCustom_.clear();
        WriteActiveCustom(ReadString("_ActiveCustom", ""));
        moved = moveOutOfInstallFolder();
        options_ = 0;
        for (const OptionKey& k : kOptionKeys)
            if (ReadString(k.key, "-") == "+") options_ |= optionBit(k.option);
        dialogX_ = parseInt(ReadString("_DialogX", "-1"), -1);
        dialogY_ = parseInt(ReadString("_DialogY", "-1"), -1);
        // This list is not cleared, so stored paths join those in memory and repeats are ignored.
        ReadWriteStringList("_NewPaths", &newPaths_, true);
        userNames_.Clear();
        ReadWriteStringList("_UserData", &userNames_, true);
        userValues_.Clear();
        // Values are added even when empty, which keeps each one at the index of its name.
        for (int i = 0; i < userNames_.Count(); ++i)
            userValues_.Add(ReadString("User_" + userNames_.Strings(i), ""));
    }
    // Set before the save and the notification below, as both do nothing without it. That
    // notification also sets modified_, so defaults taken on a first run are written by a later
    // save.
    loaded_ = true;
    modified_ = moved;
    closeStore();
    // The move is kept at once, so that the next start finds the new places.
    if (moved) SaveConfiguration();
    component_->FireConfigLoaded();
    NotifyDictionariesChanged();
}

// Replaces each custom dictionary path for which UserDictionaryPath gives another place, and
// answers whether there was one. It uses component_ unchecked, which LoadConfiguration has tested
// before the call.
bool TOrtoConfig::moveOutOfInstallFolder()
{
    bool moved = false;
    auto place = [&](const std::string& stored) {
        if (stored.find('/') == std::string::npos) return stored;  // found in the folders
        const std::string full = component_->ExpandVars(stored);
        const std::string now = UserDictionaryPath(full);
        // Compared in expanded form, but an unmoved entry keeps its stored text, variables
        // included.
        if (now == full) return stored;
        moved = true;
        return now;
    };
    muteLists_ = true;
    for (int i = 0; i < customDictionaries_.Count(); ++i) {
        const std::string now = place(customDictionaries_.Strings(i));
        if (now != customDictionaries_.Strings(i)) customDictionaries_.Put(i, now);
    }
    // The active name goes through the same mapping as the list, so that it goes on matching its
    // entry there.
    activeCustom_ = place(activeCustom_);
    muteLists_ = false;
    return moved;
}

void TOrtoConfig::SaveConfiguration()
{
    if (!modified_ || !loaded_) return;
    if (storeUnreadable_) {
        // What could not be read is not written over; the values live on in memory.
        modified_ = false;
        return;
    }
    // If the store cannot be opened, modified_ stays set and a later save tries again. Callbacks
    // need no store object, and with no storage the writing is passed over.
    if (storeKind_ != csNone && storeKind_ != csCallback && !openStore(true)) return;
    if (storeKind_ != csNone) {
        WriteString("_FirstRun", "+");
        ReadWriteStringList("_Main", &mainDictionaries_, false);
        ReadWriteStringList("_Custom", &customDictionaries_, false);
        ReadWriteStringList("_WordProcessorCustom", &wordDictionaries_, false);
        WriteString("_ActiveCustom", activeCustom_);
        for (const OptionKey& k : kOptionKeys) WriteString(k.key, hasOption(options_, k.option) ? "+" : "-");
        WriteString("_DialogX", std::to_string(dialogX_));
        WriteString("_DialogY", std::to_string(dialogY_));
        ReadWriteStringList("_NewPaths", &newPaths_, false);
        ReadWriteStringList("_UserData", &userNames_, false);
        for (int i = 0; i < userNames_.Count() && i < userValues_.Count(); ++i)
            WriteString("User_" + userNames_.Strings(i), userValues_.Strings(i));
        if (store_) {
            try {
                // TMemIniFile holds the writes in memory until this call puts them in the file.
                store_->UpdateFile();
            } catch (const std::exception& e) {
                lastError_ = e.what();
                closeStore();
                return;  // still modified: the next save tries again
            }
        }
    }
    modified_ = false;
    closeStore();
    if (component_) component_->FireConfigSaved();
}
