// The user's spell-checking configuration: the main, custom and word-processor dictionaries
// in use, the active custom dictionary, the options, the last dialog position, the folders
// where dictionaries were found, and free name/value pairs. It loads on first use and is
// kept in an INI file, a registry key, the component's events, or nowhere.
//
// A store that cannot be read (a corrupt or hostile INI file) gives the first-run values
// and is never written over in this session; LastError() says why. Counts read from the
// store are plain decimal numbers, at most kMaxListItems.
#pragma once

#include "platform/classes/lists.h"

#include <cstdint>
#include <memory>
#include <string>

class TCustomIniFile;

namespace qor::spell {

enum TConfigStorage : uint8_t { csFile = 0, csRegistry = 1, csCallback = 2, csNone = 3 };

enum TSpellOption : uint8_t {
    soLiveSpelling,
    soLiveCorrect,
    soUpcase,
    soNumbers,
    soHTML,
    soInternet,
    soQuoted,
    soAbbreviations,
    soPrimaryOnly,
    soRepeated,
    soUser1,
    soUser2,
    soUser3,
    soUser4,
};
using TSpellOptions = uint16_t;  // bit n for option n
constexpr TSpellOptions optionBit(TSpellOption o) { return TSpellOptions(1u << o); }
inline bool hasOption(TSpellOptions set, TSpellOption o) { return (set >> o) & 1u; }

}  // namespace qor::spell

class TOrtoSpell3Base;

class TOrtoConfig : public TObject {
    QOR_CLASS(TOrtoConfig)
public:
    static constexpr int kMaxListItems = 4096;

    explicit TOrtoConfig(TOrtoSpell3Base* component = nullptr);
    ~TOrtoConfig() override;

    // Live lists (loaded first); a change through any list operation announces a
    // dictionaries change.
    virtual TStringList* ReadMainDictionaries();
    virtual TStringList* ReadCustomDictionaries();
    virtual TStringList* ReadWordProcessorCustomDictionaries();
    virtual TStringList* ReadNewDictionaryPaths();
    // The active custom dictionary with its macros expanded; RawActiveCustom as stored.
    virtual std::string ReadActiveCustom();
    const std::string& RawActiveCustom() const { return activeCustom_; }
    virtual void WriteActiveCustom(const std::string& name);
    virtual qor::spell::TSpellOptions ReadSpellOptions();
    virtual void WriteSpellOptions(qor::spell::TSpellOptions options);
    virtual int32_t ReadDialogX();
    virtual int32_t ReadDialogY();
    virtual void WriteDialogX(int32_t x);
    virtual void WriteDialogY(int32_t y);

    virtual std::string GetConfigurationData(const std::string& name);
    virtual void SetConfigurationData(const std::string& name, const std::string& value);

    virtual void WriteLoaded(bool flag);
    bool Loaded() const { return loaded_; }
    bool Modified() const { return modified_; }
    virtual void EnsureLoaded();
    virtual void ReloadConfiguration();
    virtual void ResetConfigurationDefaults();
    virtual void SaveConfiguration();
    virtual void NotifyDictionariesChanged();

    const std::string& LastError() const { return lastError_; }

protected:
    virtual void LoadConfiguration();
    virtual void FireOnConfigChanged(bool reload);
    virtual std::string ReadString(const std::string& key, const std::string& def);
    virtual void WriteString(const std::string& key, const std::string& value);
    virtual void ReadWriteStringList(const std::string& name, TStrings* list, bool reading);

private:
    void listChanged(TObject* sender);
    // User dictionaries the store names inside the install folder move to the per-user
    // dictionary folder (their words copied); true when one did.
    bool moveOutOfInstallFolder();
    bool openStore(bool forWriting);
    void closeStore();

    bool modified_ = false;
    TStringList mainDictionaries_;
    TStringList customDictionaries_;
    TStringList wordDictionaries_;
    std::string activeCustom_;
    TStringList userNames_;
    TStringList userValues_;
    qor::spell::TSpellOptions options_ = 0;
    int32_t dialogX_ = -1, dialogY_ = -1;
    TStringList newPaths_;
    std::unique_ptr<TCustomIniFile> store_;
    qor::spell::TConfigStorage storeKind_ = qor::spell::csNone;
    std::string iniFileName_, registryKey_, section_;
    bool loaded_ = false;
    TOrtoSpell3Base* component_ = nullptr;
    bool resetNextLoad_ = false;
    bool muteLists_ = false;
    bool storeUnreadable_ = false;  // this session never writes over what it could not read
    std::string lastError_;
};
