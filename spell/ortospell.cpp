// The component: properties, the configuration link and the dictionaries in force.
#include "spell/ortospell.h"

#include "platform/classes/typinfo.h"
#include "platform/controltext.h"
#include "platform/heldfolder.h"
#include "platform/registry.h"
#include "platform/smallfile.h"
#include "platform/writetarget.h"
#include "spell/codepage.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>

using namespace qor::spell;

namespace {
const TTypeInfo TypeInfoTConfigStorage =
    MakeEnumType("TConfigStorage", {"csFile", "csRegistry", "csCallback", "csNone"});
const TTypeInfo TypeInfoTSpellOption =
    MakeEnumType("TSpellOption", {"soLiveSpelling", "soLiveCorrect", "soUpcase", "soNumbers", "soHTML",
                                  "soInternet", "soQuoted", "soAbbreviations", "soPrimaryOnly", "soRepeated",
                                  "soUser1", "soUser2", "soUser3", "soUser4"});
// Built after the option names it points at: statics within one source file are initialised from
// top to bottom, so moving this above TypeInfoTSpellOption would hand out the address of an object
// not yet constructed.
const TTypeInfo TypeInfoTSpellOptions = MakeSetType("TSpellOptions", &TypeInfoTSpellOption);
const TTypeInfo TypeInfoTSpellDialogInitialPos = MakeEnumType(
    "TSpellDialogInitialPos",
    {"ipScreenCenter", "ipUnderSelection", "ipAvoidControl", "ipUserDefined", "ipLastUserPos", "ipIgnore"});
const TTypeInfo TypeInfoTSpellDialogAvoidPos =
    MakeEnumType("TSpellDialogAvoidPos", {"saNone", "saAvoid", "saAvoidUpDown", "saMove", "saMoveUpDown"});
const TTypeInfo TypeInfoTSpellEndMessage =
    MakeEnumType("TSpellEndMessage", {"emNever", "emAlways", "emExceptCancel", "emNoDialog"});
const TTypeInfo TypeInfoTSpellEndPosition =
    MakeEnumType("TSpellEndPosition", {"epHome", "epOriginal", "epNoModify"});
const TTypeInfo TypeInfoTSpellLanguageType =
    MakeEnumType("TSpellLanguageType",
                 {"ltEnglish", "ltSwedish", "ltBrPort", "ltAfrikaans", "ltGerman", "ltSpanish", "ltRussian",
                  "ltCzech", "ltDutch", "ltDanish", "ltPolish", "ltNorwegianBok", "ltFrench"});
const TTypeInfo TypeInfoTSpellUI = MakeEnumType("TSpellUI", {"suiDialog", "suiSilent"});
}  // namespace

// Binds the published property names to the members behind them. Where the same member stands as
// reader and writer, a new value goes straight into the field and nothing reacts to it. Where a
// Write method is named, setting the property can also reload the configuration or the
// dictionaries, or rebuild the ignore rules, so swapping one form for the other changes behaviour.
QOR_IMPLEMENT_CLASS(TOrtoSpell3Base, TComponent, "Orto")
{
    using C = TOrtoSpell3Base;
    b.Enum("ConfigStorage", &TypeInfoTConfigStorage, &C::ConfigStorage, &C::WriteConfigStorage)
        .Default(csRegistry);
    b.Str("ConfigID", &C::ConfigID, &C::WriteConfigID);
    b.Str("ConfigFilename", &C::ConfigFilename, &C::WriteConfigFilename);
    b.Str("ConfigRegistryKey", &C::ConfigRegistryKey, &C::WriteConfigRegistryKey);
    b.Set("ConfigAvailableOptions", &TypeInfoTSpellOptions, &C::ConfigAvailableOptions,
          &C::ConfigAvailableOptions);
    b.Str("ConfigUserOption1", &C::ConfigUserOption1, &C::ConfigUserOption1);
    b.Str("ConfigUserOption2", &C::ConfigUserOption2, &C::ConfigUserOption2);
    b.Str("ConfigUserOption3", &C::ConfigUserOption3, &C::ConfigUserOption3);
    b.Str("ConfigUserOption4", &C::ConfigUserOption4, &C::ConfigUserOption4);
    b.Bool("ConfigUseWordProcessorCustom", &C::ConfigUseWordProcessorCustom, &C::ConfigUseWordProcessorCustom)
        .Default(1);
    b.Str("ConfigDefaultActiveCustom", &C::ConfigDefaultActiveCustom, &C::ConfigDefaultActiveCustom);
    b.Set("ConfigDefaultOptions", &TypeInfoTSpellOptions, &C::ConfigDefaultOptions, &C::ConfigDefaultOptions);
    b.Bool("ConfigDefaultUseWordProcessorCustom", &C::ConfigDefaultUseWordProcessorCustom,
           &C::ConfigDefaultUseWordProcessorCustom)
        .Default(0);
    b.Str("HelpFile", &C::HelpFile, &C::HelpFile);
    b.Int("HelpCtxSpellDialog", &C::HelpCtxSpellDialog, &C::HelpCtxSpellDialog).Default(0);
    b.Int("HelpCtxConfigDialog", &C::HelpCtxConfigDialog, &C::HelpCtxConfigDialog).Default(0);
    b.Int("HelpCtxDictionariesDialog", &C::HelpCtxDictionariesDialog, &C::HelpCtxDictionariesDialog)
        .Default(0);
    b.Int("HelpCtxDictionaryEditDialog", &C::HelpCtxDictionaryEditDialog, &C::HelpCtxDictionaryEditDialog)
        .Default(0);
    b.Bool("SuggestionsAutoReplace", &C::SuggestionsAutoReplace, &C::SuggestionsAutoReplace).Default(0);
    b.Bool("SuggestionsLearning", &C::SuggestionsLearning, &C::WriteLearnSuggestions).Default(1);
    b.Str("SuggestionsLearningDict", &C::SuggestionsLearningDict, &C::WriteSuggestionsDictFN);
    b.Str("QuoteChars", &C::QuoteChars, &C::WriteQuoteChars);
    b.Enum("DialogInitialPos", &TypeInfoTSpellDialogInitialPos, &C::DialogInitialPos, &C::DialogInitialPos)
        .Default(ipLastUserPos);
    b.Enum("DialogSelectionAvoid", &TypeInfoTSpellDialogAvoidPos, &C::DialogSelectionAvoid,
           &C::DialogSelectionAvoid)
        .Default(saAvoid);
    b.Bool("DialogShowImmediate", &C::DialogShowImmediate, &C::DialogShowImmediate).Default(0);
    b.Bool("DialogShowModal", &C::DialogShowModal, &C::DialogShowModal).Default(0);
    b.Enum("EndMessage", &TypeInfoTSpellEndMessage, &C::EndMessage, &C::EndMessage).Default(emExceptCancel);
    b.Enum("EndCursorPosition", &TypeInfoTSpellEndPosition, &C::EndCursorPosition, &C::EndCursorPosition)
        .Default(epOriginal);
    b.Bool("EndMessageWordCount", &C::EndMessageWordCount, &C::EndMessageWordCount).Default(0);
    b.Int("MaxUndo", &C::MaxUndo, &C::MaxUndo).Default(-1);
    b.Int("MaxSuggestions", &C::MaxSuggestions, &C::MaxSuggestions).Default(-1);
    b.Bool("KeepDictionariesActive", &C::KeepDictionariesActive, &C::WriteKeepDictionariesActive).Default(0);
    b.Bool("SynchronousCheck", &C::SynchronousCheck, &C::SynchronousCheck).Default(1);
    b.Bool("UseHourglassCursor", &C::UseHourglassCursor, &C::UseHourglassCursor).Default(1);
    b.Int("CommandsVisible", &C::CommandsVisible, &C::CommandsVisible, &TypeInfoCardinal);
    b.Int("CommandsEnabled", &C::CommandsEnabled, &C::CommandsEnabled, &TypeInfoCardinal);
    b.Bool("PhoneticSuggestions", &C::PhoneticSuggestions, &C::PhoneticSuggestions).Default(1);
    b.Int("PhoneticMaxDistance", &C::ReadPhoneticMaxDistance, &C::WritePhoneticMaxDistance).Default(4);
    b.Int("PhoneticDivisor", &C::ReadPhoneticDivisor, &C::WritePhoneticDivisor).Default(2);
    b.Int("PhoneticDepth", &C::ReadPhoneticDepth, &C::WritePhoneticDepth).Default(2);
    b.Str("MappingDictionaryName", &C::MappingDictionaryName, &C::WriteMappingDictionary);
    b.Bool("MappingAutoReplace", &C::MappingAutoReplace, &C::MappingAutoReplace).Default(1);
    b.Bool("UseExcludeWords", &C::UseExcludeWords, &C::UseExcludeWords).Default(1);
    b.Bool("UseAutoCorrectFirst", &C::UseAutoCorrectFirst, &C::UseAutoCorrectFirst).Default(0);
    b.Bool("RecheckReplacedWords", &C::RecheckReplacedWords, &C::RecheckReplacedWords).Default(1);
    b.Bool("ResumeFromLastPosition", &C::ResumeFromLastPosition, &C::ResumeFromLastPosition).Default(1);
    b.Enum("UILanguage", &TypeInfoTSpellLanguageType, &C::UILanguage, &C::UILanguage).Default(ltEnglish);
    b.Enum("UIType", &TypeInfoTSpellUI, &C::UIType, &C::UIType);
}

namespace {

// A single slash anywhere decides it: "my.adu" is looked for in the merged folders, while
// "./my.adu" or "/home/x/my.adu" is taken as a path and skips that search.
bool hasFolder(const std::string& name) { return name.find('/') != std::string::npos; }

std::string join(const std::string& folder, const std::string& name)
{
    return AdExcludeTrailingBackslash(folder) + "/" + name;
}

// Compares byte for byte, so two names that differ in case are two entries, as they are two files
// on a case-sensitive file system.
bool listHasExact(TStrings* list, const std::string& s)
{
    for (int i = 0; i < list->Count(); ++i)
        if (list->Strings(i) == s) return true;
    return false;
}

// Gives the first match when a name is listed twice, and -1 when it is absent, which the callers
// test with at >= 0.
int indexOfExact(TStrings* list, const std::string& s)
{
    for (int i = 0; i < list->Count(); ++i)
        if (list->Strings(i) == s) return i;
    return -1;
}

}  // namespace

TOrtoSpell3Base::TOrtoSpell3Base(TComponent* AOwner) : TComponent(AOwner)
{
    generator_ = std::make_unique<TSuggestionsGenerator>();
    phonetics_ = std::make_unique<TPhoneticsMap>();
    engine_ = std::make_unique<TMainParsingEngine>();
    // The engine must already be in engine_ here, because this ends by filling the lookup tables
    // of engine_. No rule exists yet, so the tables start out all false.
    installEngineEvents(engine_.get());
    config_ = std::make_unique<TOrtoConfig>(this);
    ConfigAvailableOptions =
        optionBit(soUpcase) | optionBit(soNumbers) | optionBit(soPrimaryOnly) | optionBit(soRepeated);
    // Numbers, version numbers and dotted names (file and host names) are not words a
    // reader misspells: by default the check passes over them.
    ConfigDefaultOptions = optionBit(soLiveSpelling) | optionBit(soLiveCorrect) | optionBit(soInternet) |
                           optionBit(soNumbers) | optionBit(soAbbreviations) | optionBit(soRepeated);
    // The per-user folder first (what the checker writes goes there), the install's folder,
    // which may be read-only, after it.
    dictionaryDir_.Add("%AppData%/Dictionary");
    dictionaryDir_.Add("%AppDir%/Dictionary");
    defaultMain_.Add("American.adm");
    // Called by hand because the change handler is not connected yet, so the two folders added
    // above have not reached mergedFolders_.
    mergeFolders();
    // Connected last, so that the default folders do not each run the whole configuration-changed
    // path while the constructor is still at work.
    dictionaryDir_.OnChange = TNotifyEvent(this, &TOrtoSpell3Base::NotifyDictionariesPathChanged);
}

TOrtoSpell3Base::~TOrtoSpell3Base()
{
    // Disconnected before anything is released, since the handler ends in mergeFolders and
    // ReloadDictionaries, which use config_ and the dictionary lists.
    dictionaryDir_.OnChange = TNotifyEvent();
    // A check still under way is marked as canceled before its parser is let go, so that code run
    // by the release already sees the cancellation.
    if (checking_) {
        canceled_ = true;
        releaseParser();
        checking_ = false;
    }
    // The configuration was built with a pointer to this component, so it goes first, while the
    // dictionaries and the other members still exist.
    config_.reset();
    // Custom dictionaries save themselves as they go.
    activeDict_.reset();
    learningDict_.reset();
    mappingDict_.reset();
    customDicts_.clear();
}

// Routes the engine's two questions, about a character and about a whole word, to the pre-check
// rules. The callbacks hold this component's pointer, so the engine must not outlive it. The
// tables are written through engine_, not through the argument, so the engine has to be stored in
// engine_ before this call.
void TOrtoSpell3Base::installEngineEvents(TParsingEngine* engine)
{
    engine->OnInlineIgnore = [this](char c, TControlParser* p, bool& ignore) {
        RunInlineIgnore(c, p, ignore);
    };
    engine->OnWordIgnore = [this](const std::string& w, TControlParser* p, bool& ignore) {
        RunPreCheckIgnore(w, p, ignore);
    };
    narrowInlineIgnore();
}

// Notes for each of the 256 byte values whether some pre-check rule wants to be asked there. The
// tables mirror preRules_ at the moment of the call, so a change to that list must be followed by
// this, as AddIgnore and ClearIgnoreList do; a stale table could leave a new rule unasked or refer
// to one that is gone.
void TOrtoSpell3Base::narrowInlineIgnore()
{
    if (!engine_) return;
    // The index stays 0 to 255 while the rule gets a char, which may be signed: byte 233 is stored
    // at index 233 but reaches the rule as -23 where char is signed. Whoever reads the table must
    // convert a character to unsigned char before indexing.
    for (int c = 0; c < 256; ++c)
        engine_->InlineIgnoreAt[size_t(c)] =
            std::any_of(preRules_.begin(), preRules_.end(),
                        [c](TParserIgnore* r) { return r->SkipsFrom(static_cast<char>(c)); });
    for (int c = 0; c < 256; ++c)
        engine_->WordIgnoreAfter[size_t(c)] =
            std::any_of(preRules_.begin(), preRules_.end(),
                        [c](TParserIgnore* r) { return r->PreCheckAfter(static_cast<char>(c)); });
}

// The configuration writers below do not call this. They ask Loaded() and reload only what was
// loaded before, so setting properties in a row does not force a first load with half of them set.
void TOrtoSpell3Base::ensureConfig() { config_->EnsureLoaded(); }

// ---- property writers ---------------------------------------------------------------------

void TOrtoSpell3Base::WriteParsingEngine(TParsingEngine* engine)
{
    // Takes ownership of the engine and destroys the former one; null keeps the present engine.
    // Storing comes before installing, because installEngineEvents fills the tables of engine_.
    // The rebuild is forced since the option set itself has not changed.
    if (!engine) return;
    engine_.reset(engine);
    installEngineEvents(engine);
    ResynchOptions(true);
}

// Takes ownership; null keeps the present generator. A new one is given the language of the first
// main dictionary when OptimizeMainDictionaryOrder next runs.
void TOrtoSpell3Base::WriteSuggestions(TSuggestionsGenerator* generator)
{
    if (generator) generator_.reset(generator);
}

// Takes ownership of the map and destroys the former one; null changes nothing.
void TOrtoSpell3Base::WritePhoneticsMap(TPhoneticsMap* map)
{
    if (map) phonetics_.reset(map);
}

// A configuration not loaded yet needs no reload: it finds the new value when it loads.
void TOrtoSpell3Base::WriteConfigStorage(TConfigStorage v)
{
    configStorage_ = v;
    if (config_->Loaded()) config_->ReloadConfiguration();
}

// Reloads whatever the storage is, unlike the file name and registry key below, because the ID is
// handed to the read and write events and can also be part of a path through %ConfigID%.
void TOrtoSpell3Base::WriteConfigID(const std::string& v)
{
    configID_ = v;
    if (config_->Loaded()) config_->ReloadConfiguration();
}

// The name matters to file storage alone, so under another storage it is just kept until the
// storage is switched, which reloads by itself.
void TOrtoSpell3Base::WriteConfigFilename(const std::string& v)
{
    configFilename_ = v;
    if (configStorage_ == csFile && config_->Loaded()) config_->ReloadConfiguration();
}

void TOrtoSpell3Base::WriteConfigRegistryKey(const std::string& v)
{
    configRegistryKey_ = v;
    if (configStorage_ == csRegistry && config_->Loaded()) config_->ReloadConfiguration();
}

void TOrtoSpell3Base::WriteConfigDictionaryDir(TStrings* list)
{
    dictionaryDir_.Assign(list);  // its change handler reloads the dictionaries
    // Repeated here because the change handler returns at once while the component is being loaded
    // or read, which would leave the merged list with the former folders.
    mergeFolders();
    clearAvailability();
}

void TOrtoSpell3Base::WriteQuoteChars(const std::string& v)
{
    // The quoted-line rule holds its own copy of these characters, made when the rules are built.
    // The rebuild is forced because the options are the same as before, and an unforced one would
    // return early and leave the old characters in the rule.
    quoteChars_ = v;
    ResynchOptions(true);
}

void TOrtoSpell3Base::WriteKeepDictionariesActive(bool flag)
{
    keepActive_ = flag;
    // Switching the flag on loads nothing. Switching it off unloads at once, except during a
    // check, when UnloadDictionaries declines.
    if (!flag) UnloadDictionaries();
}

void TOrtoSpell3Base::WriteMappingDictionary(const std::string& name)
{
    if (name == mappingName_) return;
    mappingName_ = name;
    // ReloadDictionaries opens the mapping dictionary only when none is held, so the old one is
    // dropped first or the new name would have no effect. With no main dictionary in force yet,
    // the next reload picks the name up.
    mappingDict_.reset();
    if (!mainDicts_.empty()) ReloadDictionaries();
}

void TOrtoSpell3Base::WriteLearnSuggestions(bool flag)
{
    if (flag == learning_) return;
    // Dropped whichever way the flag goes. The flag is then stored before the reload, because
    // ReloadDictionaries opens a learning dictionary only while learning_ is set.
    learningDict_.reset();
    learning_ = flag;
    if (flag && config_->Loaded()) ReloadDictionaries();
}

void TOrtoSpell3Base::WriteSuggestionsDictFN(const std::string& name)
{
    if (name == learningDictName_) return;
    learningDictName_ = name;
    // With no learning dictionary open, storing the name is enough, as the next reload with
    // learning on uses it. An open one has to be dropped first, or the reload would keep it under
    // the old name.
    if (learningDict_ && learning_) {
        learningDict_.reset();
        ReloadDictionaries();
    }
}

// ---- configuration link -------------------------------------------------------------------

std::string TOrtoSpell3Base::FireReadString(const std::string& configId, const std::string& key,
                                            const std::string& def)
{
    // Starts out as the default, so a handler that leaves the value alone, or no handler at all,
    // yields the default.
    std::string v = def;
    if (OnConfigReadString.Assigned()) OnConfigReadString(this, configId, key, def, v);
    return v;
}

void TOrtoSpell3Base::FireWriteString(const std::string& configId, const std::string& key,
                                      const std::string& value)
{
    if (OnConfigWriteString.Assigned()) OnConfigWriteString(this, configId, key, value);
}

void TOrtoSpell3Base::FireConfigLoaded()
{
    if (OnConfigLoaded.Assigned()) OnConfigLoaded(this);
}

void TOrtoSpell3Base::FireConfigSaved()
{
    if (OnConfigSaved.Assigned()) OnConfigSaved(this);
}

std::string TOrtoSpell3Base::ExpandOrtoVars(const std::string& text)
{
    // The ID may itself hold basic variables, so it is expanded before it is put into the text.
    return ReplaceString("%ConfigID%", ExpandBasicVars(configID_), text);
}

// Basic variables are expanded before %ConfigID%, so the inserted ID is not expanded a second
// time. With the ID "Letters", "%AppData%/%ConfigID%" first becomes the data folder followed by
// "/%ConfigID%", then that folder followed by "/Letters".
std::string TOrtoSpell3Base::ExpandVars(const std::string& text)
{
    return ExpandOrtoVars(ExpandBasicVars(text));
}

// The order is the search order: the component's own folders come before those of the
// configuration, and a lookup takes the first folder that has the file. The configuration's
// folders join only once it is loaded; asking for them here does not load it.
void TOrtoSpell3Base::mergeFolders()
{
    mergedFolders_.Clear();
    mergedFolders_.AddStrings(&dictionaryDir_);
    if (config_ && config_->Loaded()) mergedFolders_.AddStrings(config_->ReadNewDictionaryPaths());
}

// An empty list is the mark for "not looked for yet": the ReadAvailable methods scan again when
// the count is 0. A scan that found nothing is therefore repeated at the next call.
void TOrtoSpell3Base::clearAvailability()
{
    availableMain_.Clear();
    availableCustom_.Clear();
    availableWord_.Clear();
}

void TOrtoSpell3Base::NotifyDictionariesPathChanged(TObject*)
{
    // While properties are being read in, the list of folders may be half filled, so nothing is
    // reloaded for it.
    if (ComponentState() & (csLoading | csReading)) return;
    FireConfigurationChanged(true);
}

void TOrtoSpell3Base::FireConfigurationChanged(bool reload)
{
    // Both come before the reload, which resolves dictionary names through mergedFolders_; in the
    // other order the dictionaries would be looked for in the former folders.
    mergeFolders();
    clearAvailability();
    if (reload && config_->Loaded()) {
        // The reload makes a new object for the active dictionary even when the file stays the
        // same, so the file names are compared, not the pointers. Undo survives only when the same
        // file is active afterwards.
        const std::string before = activeDict_ ? activeDict_->Filename() : std::string();
        ReloadDictionaries();
        if (!activeDict_ || activeDict_->Filename() != before) undo_.clear();
    }
    ResynchOptions(false);
    if (OnConfigChanged.Assigned()) OnConfigChanged(this);
    ConfigChangedListeners.Notify(this);
}

// Rebuilds the ignore rules from the options in force. Without force it returns when the options
// equal the last snapshot, so a caller that changed something else the rules depend on, such as
// the quote characters or the engine, has to pass true.
void TOrtoSpell3Base::ResynchOptions(bool force)
{
    if (ComponentState() & (csReading | csDesigning)) return;
    if (!config_->Loaded()) return;  // the load resynchronises
    const TSpellOptions options = config_->ReadSpellOptions();
    if (hasSnapshot_ && options == optionSnapshot_ && !force) return;
    optionSnapshot_ = options;
    hasSnapshot_ = true;
    // The old rules are destroyed here, those added by custom handlers included. The order of the
    // additions below is the order in which the rules are asked, and the first that matches
    // settles the question.
    ClearIgnoreList();
    if (hasOption(options, soInternet)) AddIgnore(new TURLIgnore());
    if (hasOption(options, soUpcase)) AddIgnore(new TUppercaseWordIgnore());
    if (hasOption(options, soNumbers)) AddIgnore(new TNumbersIgnore());
    if (hasOption(options, soHTML)) AddIgnore(new THTMLIgnore());
    if (hasOption(options, soQuoted)) {
        auto* q = new TQuotedLineIgnore();
        q->QuoteChars = quoteChars_;
        AddIgnore(q);
    }
    if (hasOption(options, soAbbreviations)) AddIgnore(new TAbbreviationsIgnore());
    // These four options are plain flags of the component and add no rule to the lists.
    primaryOnly_ = hasOption(options, soPrimaryOnly);
    repeated_ = hasOption(options, soRepeated);
    liveSpelling_ = hasOption(options, soLiveSpelling);
    liveCorrect_ = hasOption(options, soLiveCorrect);
    // Told at each rebuild, because the clearing above has also removed the rules these handlers
    // added the time before. They come after the built-in rules and so are asked last.
    if (OnAddCustomIgnore.Assigned()) OnAddCustomIgnore(this);
    AddCustomIgnoreListeners.Notify(this);
}

std::string TOrtoSpell3Base::GetString(int id)
{
    std::string text = qor::spell::GetString(id, UILanguage);
    // The handler gets the built-in text to start from, so it may change some texts and leave the
    // others as they are.
    if (OnGetString.Assigned()) OnGetString(this, id, text);
    return text;
}

void TOrtoSpell3Base::Setup()
{
    // Puts back the value found on entry, not simply false, also when the dialog throws. If Setup
    // is entered again from within itself, the inner call restores true and the outer one restores
    // false.
    struct Flag {
        bool& f;
        bool was;
        ~Flag() { f = was; }
    } flag{inSetup_, inSetup_};
    inSetup_ = true;
    InternalSetup(this);
}

void TOrtoSpell3Base::InternalSetup(TComponent*)
{
    if (OnShowConfigDialog.Assigned()) OnShowConfigDialog(this);
}

void TOrtoSpell3Base::InternalSetupCustomDictionaries(TComponent*)
{
    if (OnShowCustomDictionariesDialog.Assigned()) OnShowCustomDictionariesDialog(this);
}

void TOrtoSpell3Base::InternalEditCustomDictionary(TComponent*, TCustomDictionary* dictionary)
{
    if (OnShowEditCustomDictionaryDialog.Assigned()) OnShowEditCustomDictionaryDialog(this, dictionary);
}

void TOrtoSpell3Base::InternalSetupAddDictionaryDir(TComponent*)
{
    if (OnShowAddDictionaryDir.Assigned()) OnShowAddDictionaryDir(this);
}

// ---- ignore rules -------------------------------------------------------------------------

void TOrtoSpell3Base::AddIgnore(TParserIgnore* rule)
{
    // The component takes ownership through postRules_, which receives each rule; preRules_ and
    // lineRules_ hold plain pointers to the same objects. A rule must therefore be allocated with
    // new and be added once, or it would be deleted twice.
    if (!rule) return;
    if (rule->NeededBeforeCheck()) preRules_.push_back(rule);
    if (rule->LineCheckNeeded()) lineRules_.push_back(rule);
    postRules_.emplace_back(rule);
    narrowInlineIgnore();
}

void TOrtoSpell3Base::ClearIgnoreList()
{
    // The plain pointers go before postRules_ destroys the rules they point at. The tables are
    // worked out afresh afterwards, and with no rules left they are all false.
    preRules_.clear();
    lineRules_.clear();
    postRules_.clear();
    narrowInlineIgnore();
}

void TOrtoSpell3Base::RunInlineIgnore(char c, TControlParser* parser, bool& ignore)
{
    // Cleared first, so the engine gets a definite answer when no rule matches. The first rule
    // that matches ends the search, and those added after it are not asked about this character.
    ignore = false;
    for (TParserIgnore* r : preRules_)
        if (r->ExecuteIgnore(c, parser)) {
            ignore = true;
            return;
        }
}

void TOrtoSpell3Base::RunPreCheckIgnore(const std::string& word, TControlParser* parser, bool& ignore)
{
    ignore = false;
    for (TParserIgnore* r : preRules_)
        if (r->ExecuteWordIgnorePreCheck(word, parser)) {
            ignore = true;
            return;
        }
}

bool TOrtoSpell3Base::RunPostCheckIgnore(const std::string& word, TControlParser* parser)
{
    // Goes through the owning list, so rules that also work before the check or on lines are asked
    // here too.
    for (auto& r : postRules_)
        if (r->ExecuteWordIgnorePostCheck(word, parser)) return true;
    return false;
}

bool TOrtoSpell3Base::RunLineIgnore(const std::string& line)
{
    for (TParserIgnore* r : lineRules_)
        if (r->ExecuteLineIgnore(line)) return true;
    return false;
}

// ---- dictionaries in force ----------------------------------------------------------------

void TOrtoSpell3Base::ReloadDictionaries()
{
    // Worked out anew from the dictionaries that load now, so it does not stay set after the
    // dictionary that allowed it has been taken out.
    possessivesAllowed_ = false;
    optimiseCountdown_ = 100;
    TStringList* mains = config_->ReadMainDictionaries();
    mainDicts_.clear();
    for (int i = 0; i < mains->Count(); ++i) {
        // A name that yields no dictionary is left out, so mainDicts_ can be shorter than the
        // configured list and its indexes need not match that list.
        if (auto d = GetMainDictionary(mains->Strings(i))) {
            // Only the low byte of the id is compared, so 0x0409 and 0x0809 both count, as each
            // leaves 9. One such dictionary among several is enough.
            if ((d->LanguageId() & 0xFF) == 9) possessivesAllowed_ = true;
            mainDicts_.push_back(std::move(d));
        }
    }
    const std::string active = config_->RawActiveCustom();
    TStringList* customs = config_->ReadCustomDictionaries();
    customDicts_.clear();
    for (int i = 0; i < customs->Count(); ++i) {
        // The active dictionary is opened on its own below; opening it here as well would make two
        // objects that write to the same file. The former active object still lives during this
        // loop, so if its file is now merely a listed one, GetCustomDictionary has it saved before
        // the new object is set up.
        if (customs->Strings(i) == active) continue;
        if (auto d = GetCustomDictionary(customs->Strings(i))) customDicts_.push_back(std::move(d));
    }
    TStringList* words = config_->ReadWordProcessorCustomDictionaries();
    wordDicts_.clear();
    for (int i = 0; i < words->Count(); ++i)
        if (auto d = GetWordProcessorCustomDictionary(words->Strings(i))) wordDicts_.push_back(std::move(d));
    activeDict_.reset();
    activeDict_ = GetCustomDictionary(active);
    // Mapping and learning dictionaries outlast a reload and are opened only when none is held.
    // Their property writers drop the held one first when a name or the flag changes.
    if (!mappingDict_ && !mappingName_.empty()) mappingDict_ = GetCustomDictionary(mappingName_);
    if (!learningDict_ && learning_) learningDict_ = GetCustomDictionary(learningDictName_);
    if (OnDictionariesChanged.Assigned()) OnDictionariesChanged(this);
}

void TOrtoSpell3Base::UnloadDictionaries()
{
    // Nothing is unloaded in the middle of a check, whose lookups need the dictionaries. The
    // objects themselves stay in their lists, and a main dictionary loads again at its next
    // lookup. The word processor lists are left alone: they were filled word by word and have no
    // file name set here to load from again.
    if (keepActive_ || checking_) return;
    config_->SaveConfiguration();
    for (auto& d : mainDicts_) d->WriteLoaded(false);
    if (activeDict_) activeDict_->WriteLoaded(false);
    for (auto& d : customDicts_) d->WriteLoaded(false);
    if (learningDict_) learningDict_->WriteLoaded(false);
}

bool TOrtoSpell3Base::SaveCustomDictionaries()
{
    bool ok = true;
    // Save stands before "&& ok" on purpose: the other way round, the first failure would
    // short-circuit and the remaining dictionaries would not be saved at all.
    if (activeDict_) ok = activeDict_->Save() && ok;
    if (learningDict_) ok = learningDict_->Save() && ok;
    if (mappingDict_) ok = mappingDict_->Save() && ok;
    for (auto& d : customDicts_) ok = d->Save() && ok;
    return ok;
}

// Moves the main dictionary with the most hits to the front, where it also decides the language.
// The others keep their order: with 3, 9 and 5 hits best becomes 1 and the order turns into 9, 3,
// 5. The comparison is strict, so on a tie the earlier one stays ahead and equal counts cause no
// reshuffling.
void TOrtoSpell3Base::OptimizeMainDictionaryOrder()
{
    if (mainDicts_.size() >= 2) {
        size_t best = 0;
        for (size_t i = 1; i < mainDicts_.size(); ++i)
            if (mainDicts_[i]->WordsFound() > mainDicts_[best]->WordsFound()) best = i;
        if (best != 0) {
            // Moving the pointer out leaves an empty entry, which the erase removes before the
            // dictionary goes in at the front. Any index or reference into mainDicts_ kept from
            // before is no longer good after this.
            auto d = std::move(mainDicts_[best]);
            mainDicts_.erase(mainDicts_.begin() + std::ptrdiff_t(best));
            mainDicts_.insert(mainDicts_.begin(), std::move(d));
        }
    }
    // Done even when nothing moved, so that a changed set of dictionaries or a single one also
    // sets the generator's language.
    if (!mainDicts_.empty()) generator_->WriteLanguage(int32_t(mainDicts_[0]->LanguageId()));
}

std::unique_ptr<TMainDictionary> TOrtoSpell3Base::GetMainDictionary(const std::string& name)
{
    // WriteFilename returns nothing; a name was accepted when Filename() equals the one asked for,
    // and that comparison is the test throughout this method. The folders are tried in order and
    // the first accepted file ends the search.
    auto d = std::make_unique<TMainDictionary>();
    std::string asked;
    if (!hasFolder(name)) {
        // A folder another user swapped for a link of theirs is passed over: a main dictionary
        // is only read, so one of that name in a later folder serves. Found in none, the
        // dictionary is told with the swapped folder as the reason its words are missing.
        std::string blockedFile, blockedWhy;
        for (int i = 0; i < mergedFolders_.Count(); ++i) {
            asked = ExpandVars(join(mergedFolders_.Strings(i), name));
            const qor::platform::HeldName at = qor::platform::holdName(asked);
            if (!at.blockedAt.empty()) {
                // The first blocked folder is the one kept for the message, since a dictionary
                // there would have come before those in later folders.
                if (blockedFile.empty()) {
                    blockedFile = asked;
                    blockedWhy = "the file " + at.refusal;
                }
                continue;
            }
            d->WriteFilename(asked);
            if (d->Filename() == asked) break;
        }
        if (d->Filename() != asked && !blockedFile.empty() && TMainDictionary::OnRefused)
            TMainDictionary::OnRefused(blockedFile, blockedWhy);
    } else {
        asked = ExpandVars(name);
        d->WriteFilename(asked);
    }
    // With no folders to search, asked stays empty and would equal the empty name of a fresh
    // dictionary, so that case is tested first, or an object without a file would be returned.
    if (asked.empty() || d->Filename() != asked) return nullptr;
    return d;
}

namespace {

// Whether a dictionary stands at the name: a regular file as the door reaches it, or another
// user's link, which is found so that it is refused in words where it is opened (never followed).
bool dictionaryStandsAt(const qor::platform::HeldName& at)
{
    struct stat st;
    return at.link.foreign || (at.ok() && qor::platform::statLeaf(at, &st) && S_ISREG(st.st_mode));
}

}  // namespace

// The folders are taken in search order, so what comes first decides. If the dictionary stands in
// the first folder and the second is swapped, the answer is false; with the two the other way
// round it is true and file and why are filled. A name with a folder of its own ends the loop
// before its first step.
bool TOrtoSpell3Base::behindSwappedFolder(const std::string& name, std::string& file, std::string& why)
{
    for (int i = 0; !hasFolder(name) && i < mergedFolders_.Count(); ++i) {
        const std::string full = ExpandVars(join(mergedFolders_.Strings(i), name));
        const qor::platform::HeldName at = qor::platform::holdName(full);
        if (dictionaryStandsAt(at)) return false;
        if (!at.blockedAt.empty()) {
            file = full;
            why = "it " + at.refusal;
            return true;
        }
    }
    return false;
}

// Answers with a path even when the file exists nowhere, because the result also names a
// dictionary still to be created. With folders A and B, "my.adu" present only in B gives B/my.adu,
// and present in neither gives A/my.adu. Another user's link counts as present, so it is met, and
// refused, at opening.
std::string TOrtoSpell3Base::resolveInFolders(const std::string& name)
{
    if (hasFolder(name)) return ExpandVars(name);
    for (int i = 0; i < mergedFolders_.Count(); ++i) {
        const std::string full = ExpandVars(join(mergedFolders_.Strings(i), name));
        if (dictionaryStandsAt(qor::platform::holdName(full))) return full;
    }
    if (mergedFolders_.Count() > 0) return ExpandVars(join(mergedFolders_.Strings(0), name));
    // Without any folder the bare name is handed back unexpanded.
    return name;
}

// Several objects can be open on one file. Before another is set up, those already open write out
// what they hold, so the new object does not start from an older state of the file. The results of
// the saves are not passed on.
void TOrtoSpell3Base::saveDictionaryNamed(const std::string& fullName)
{
    for (auto& d : customDicts_)
        if (d->Filename() == fullName) d->Save();
    if (activeDict_ && activeDict_->Filename() == fullName) activeDict_->Save();
    if (learningDict_ && learningDict_->Filename() == fullName) learningDict_->Save();
    if (mappingDict_ && mappingDict_->Filename() == fullName) mappingDict_->Save();
}

std::unique_ptr<TCustomDictionary> TOrtoSpell3Base::GetCustomDictionary(const std::string& name)
{
    if (name.empty()) return nullptr;
    // One behind a folder another user swapped for a link of theirs is told, as a dictionary
    // that cannot be loaded is, where the dictionaries load: its words would otherwise be missing
    // without a word, and the words added go to a new file of that name in the first folder.
    std::string file, why;
    if (behindSwappedFolder(name, file, why)) {
        if (TCustomDictionary::OnLoadFailed) TCustomDictionary::OnLoadFailed(file, why);
        return nullptr;
    }
    // A handler may supply an object of a derived class, which then belongs to the returned
    // pointer; without one a plain dictionary is made.
    TCustomDictionary* supplied = nullptr;
    if (OnCreateCustomDictionary.Assigned()) OnCreateCustomDictionary(this, supplied);
    std::unique_ptr<TCustomDictionary> d(supplied ? supplied : new TCustomDictionary());
    // Added words are written where the user may write, never into the install folder.
    const std::string full = UserDictionaryPath(resolveInFolders(name));
    // Saved before the name is given to the new object, and under the final path, which
    // UserDictionaryPath may have changed from the one found in the folders. The comparison goes
    // by this exact string.
    saveDictionaryNamed(full);
    d->WriteFilename(full);
    if (d->Filename() != full) return nullptr;
    return d;
}

std::unique_ptr<TCustomDictionary> TOrtoSpell3Base::GetWordProcessorCustomDictionary(const std::string& file)
{
    // A word list another program keeps, named in the settings: reached as a user dictionary
    // is, through the door (another user's link is not read through), opened without following
    // a link at its name and without blocking (a named pipe would wait for a writer), and read
    // only when it is a regular file of a dictionary's size. One that is there and refused is
    // told; one that is missing is simply not used.
    const qor::platform::HeldName at = qor::platform::holdName(file);
    // Stays empty while there is nothing to tell, so a missing file ends in a quiet null, while a
    // reason set in a branch below is reported at the end.
    std::string why;
    struct stat st;
    if (at.link.foreign) {
        why = "the file " + qor::platform::notReadThroughLink(at.link);
    } else if (!at.ok() || !qor::platform::statLeaf(at, &st)) {
        // A folder on the way that is missing leaves the list out as a missing file does.
        if (!at.ok() && at.error != ENOENT && at.error != ENOTDIR) why = "the file " + at.refusal;
    } else if (const int fd = qor::platform::openLeaf(at, O_RDONLY, &st, &why); fd < 0) {
        why = "the file " + why;
    } else {
        // Read through the descriptor's own entry under /proc, so the bytes come from the file
        // that was opened and examined, even if its name has since been given to another. The
        // descriptor must stay open until the read returns.
        const qor::platform::SmallFile text = qor::platform::readSmallFile(
            "/proc/self/fd/" + std::to_string(fd), uint64_t(TCustomDictionary::kMaxFileSize));
        ::close(fd);
        if (text.ok) {
            auto d = std::make_unique<TCustomDictionary>();
            size_t lines = 0;
            // Takes one word per line, with either line ending and with or without a final
            // newline. In "cat\r\n\r\ndog" the first newline is at 4, which gives "cat"; the next
            // line shrinks to nothing and is skipped; no newline follows "dog", so end becomes the
            // size, 10, and begin 11 ends the loop. Blank lines count towards the limit of a
            // million.
            for (size_t begin = 0; begin < text.text.size() && lines++ < 1000000;) {
                size_t end = text.text.find('\n', begin);
                if (end == std::string::npos) end = text.text.size();
                std::string line = text.text.substr(begin, end - begin);
                begin = end + 1;
                if (!line.empty() && line.back() == '\r') line.pop_back();
                // The file is read as UTF-8, and the words are stored in code page 1252.
                if (!line.empty()) d->AddIgnore(fromUtf8(line, CodePage::Cp1252));
            }
            return d;
        }
        why = "the file " + text.reason;
    }
    if (!why.empty() && TCustomDictionary::OnLoadFailed) TCustomDictionary::OnLoadFailed(file, why);
    return nullptr;
}

void TOrtoSpell3Base::GetAvailableDictionaries(const std::string& extension, TStrings* list)
{
    // Loaded first because the configuration can contribute folders of its own to the merged list.
    ensureConfig();
    std::vector<std::string> names;
    const std::string suffix = "." + extension;
    for (int i = 0; i < mergedFolders_.Count(); ++i) {
        // The folder held, read and looked into by its descriptor: a located folder may be
        // one another user can write.
        qor::platform::HeldName in;
        in.folder = qor::platform::holdFolder(ExpandVars(AdExcludeTrailingBackslash(mergedFolders_.Strings(i))));
        // Opening "." gives a second descriptor for the listing. fdopendir takes that one over and
        // closedir closes it, while the held folder's own descriptor stays usable for looking at
        // the entries.
        const int fd = in.folder.held() ? ::openat(in.folder.fd(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC) : -1;
        DIR* dir = fd >= 0 ? ::fdopendir(fd) : nullptr;
        if (!dir) {
            // When fdopendir fails it has not taken the descriptor, so it is closed here. A folder
            // that cannot be held or listed is passed over and the others still count.
            if (fd >= 0) ::close(fd);
            continue;
        }
        std::vector<std::string> here;
        while (dirent* e = ::readdir(dir)) {
            std::string n = e->d_name;
            // The name must be longer than the suffix, so a file called just ".adm" does not count
            // as a dictionary. The ending is compared with case: "x.ADM" does not match ".adm".
            if (n.size() > suffix.size() && n.compare(n.size() - suffix.size(), suffix.size(), suffix) == 0 &&
                dictionaryStandsAt(qor::platform::besideName(in, n)))
                here.push_back(n);
        }
        ::closedir(dir);
        // A directory is read in no particular order, so names are sorted within their folder,
        // while the folders keep their search order. A name seen in an earlier folder is not
        // repeated, since opening it by name would find the earlier file.
        std::sort(here.begin(), here.end());
        for (auto& n : here)
            if (std::find(names.begin(), names.end(), n) == names.end()) names.push_back(n);
    }
    for (auto& n : names) list->Add(n);
}

TStringList* TOrtoSpell3Base::ReadAvailableMain()
{
    if (availableMain_.Count() == 0) GetAvailableDictionaries("adm", &availableMain_);
    return &availableMain_;
}

TStringList* TOrtoSpell3Base::ReadAvailableCustom()
{
    if (availableCustom_.Count() == 0) {
        GetAvailableDictionaries("adu", &availableCustom_);
        const std::string active = config_->RawActiveCustom();
        // The active dictionary is offered even when no file of it was found, for instance before
        // its first save, and then stands at the top.
        if (!active.empty() && !listHasExact(&availableCustom_, active)) availableCustom_.Insert(0, active);
    }
    return &availableCustom_;
}

TStringList* TOrtoSpell3Base::ReadAvailableWordProcessorCustom()
{
    if (availableWord_.Count() == 0) {
        // A word processor's list of its users' dictionaries, one file per value "1", "2", ...
        try {
            // An exception from the registry ends the search without an error, and whatever was
            // added up to then stays in the list.
            qor::platform::TRegistry reg;
            if (reg.OpenKeyReadOnly("\\Software\\Shared Tools\\Proofing Tools\\Custom Dictionaries")) {
                // The values must be numbered without a gap: with "1", "2" and "4" the loop stops
                // at 3 and the last is not seen. A value whose file is missing is passed over and
                // the count goes on, but an empty value ends it.
                for (int i = 1; i < 1000; ++i) {
                    const std::string key = std::to_string(i);
                    if (!reg.ValueExists(key)) break;
                    std::string file = reg.ReadString(key);
                    if (file.empty()) break;
                    if (!hasFolder(file)) file = GetSpecialFolder(CSIDL_APPDATA) + "/Proof/" + file;
                    if (FileExists(file)) availableWord_.Add(file);
                }
            }
        } catch (const std::exception&) {}
    }
    return &availableWord_;
}

void TOrtoSpell3Base::EnableCustomDictionary(const std::string& name, bool enable)
{
    TStringList* list = config_->ReadCustomDictionaries();
    const int at = indexOfExact(list, name);
    if (at >= 0) {
        if (enable) return;
        // Asked before the deletion, because a change to the list can set off a reload and the
        // answer must describe the state before it.
        const bool wasActive = config_->RawActiveCustom() == name;
        list->Delete(at);
        // The first dictionary left in the list takes over as the active one; with none left, the
        // active name becomes empty.
        if (wasActive) config_->WriteActiveCustom(list->Count() > 0 ? list->Strings(0) : std::string());
        return;
    }
    // The dictionary is opened just to see whether it can be, and the object is dropped again. One
    // that is refused is not listed, and its refusal is told through OnLoadFailed.
    if (!enable || !GetCustomDictionary(name)) return;
    // Without an active dictionary Add and Auto-Correct have nowhere to write (switching the
    // only one off and on again left them greyed for good): the one switched on takes it.
    if (config_->RawActiveCustom().empty())
        config_->WriteActiveCustom(name);  // which lists it
    else
        list->Add(name);
}

void TOrtoSpell3Base::EnableWordDictionary(const std::string& file, bool enable)
{
    // Switching off needs no file, so a list that has since vanished can still be taken out;
    // switching on asks that the file exists.
    TStringList* list = config_->ReadWordProcessorCustomDictionaries();
    const int at = indexOfExact(list, file);
    if (at >= 0) {
        if (!enable) list->Delete(at);
        return;
    }
    if (enable && FileExists(file)) list->Add(file);
}

std::unique_ptr<TCustomDictionary> TOrtoSpell3Base::openToChange(const std::string& name, std::string& file,
                                                                 std::string& why)
{
    // A listed dictionary whose folder another user swapped for a link of theirs is told as that.
    if (behindSwappedFolder(name, file, why)) return nullptr;
    // A file that is there but refused (another user's link, a file that is no dictionary) is
    // the reason the change is not made, told with it, rather than as a load that failed.
    auto told = std::exchange(TCustomDictionary::OnLoadFailed,
                              [&file, &why](const std::string& refusedFile, const std::string& reason) {
                                  file = refusedFile;
                                  why = reason;
                              });
    std::unique_ptr<TCustomDictionary> d = GetCustomDictionary(name);
    // Put back before returning, because the temporary handler writes into the caller's strings by
    // reference and they end with the caller.
    TCustomDictionary::OnLoadFailed = std::move(told);
    // The path the dictionary really uses, which can differ from the name asked for; the callers
    // remove or rename exactly this file.
    if (d) file = d->Filename();
    return d;
}

void TOrtoSpell3Base::RemoveCustomDictionary(const std::string& name)
{
    dictionaryRefusal_.clear();
    // Switched off before the file is touched, so the dictionary is no longer in the list when the
    // file goes. It stays switched off even if the removal is refused below.
    EnableCustomDictionary(name, false);
    availableCustom_.Clear();
    std::string file, why;
    std::unique_ptr<TCustomDictionary> d = openToChange(name, file, why);
    if (d) {
        // The mark is cleared before the object is dropped, so that it does not count as having
        // words still to be written to a file about to be removed.
        d->SetModified(false);
        d.reset();
        // In the dictionary's folder held as it is now: a folder on the way swapped for another
        // user's link is refused, so the removal never reaches a file of the person's elsewhere.
        // The entry itself goes (the person's own link, never what it leads to).
        const qor::platform::HeldName at = qor::platform::holdEntry(file);
        struct stat st;
        if (!at.ok())
            why = "it " + at.refusal;
        else if (!qor::platform::statLeaf(at, &st))
            return;  // nothing there: nothing to remove
        else if (!S_ISREG(st.st_mode) && !(S_ISLNK(st.st_mode) && st.st_uid == ::geteuid()))
            why = "it is " + qor::platform::entryInWords(at, st) + ", not a user dictionary";
        else if (::unlinkat(at.folder.fd(), at.leaf.c_str(), 0) != 0)
            why = std::string("it cannot be removed from its folder: ") + std::strerror(errno);
    }
    if (!why.empty())
        dictionaryRefusal_ = "The user dictionary " + qor::platform::quotedName(file) + " was not removed: " + why + ".";
}

// Turns what a person typed into a bare file name with the dictionary ending. "lists/my.words.txt"
// loses its folder and its last extension and becomes "my.words.adu", and "notes" becomes
// "notes.adu". The result is empty for "lists/" and for ".adu", where nothing is left in front of
// the dot, and callers must test for that.
std::string TOrtoSpell3Base::CustomDictionaryFileName(const std::string& typed)
{
    // Either separator ends a folder: a name typed as on another system keeps only its last part.
    const size_t slash = typed.find_last_of("/\\");
    std::string name = slash == std::string::npos ? typed : typed.substr(slash + 1);
    // Looked for after the folder is cut off, so a dot in a folder's name does not shorten the
    // file name: "a.b/c" gives "c.adu".
    const size_t dot = name.rfind('.');
    if (dot != std::string::npos) name.resize(dot);
    return name.empty() ? std::string() : name + ".adu";
}

void TOrtoSpell3Base::CreateNewCustomDictionary(const std::string& input)
{
    const std::string name = CustomDictionaryFileName(input);
    if (name.empty()) return;
    if (auto d = GetCustomDictionary(name)) {
        // Loading comes first so that a file that already exists under the name keeps its words;
        // marking it as modified then makes the save write the file even when there is no word in
        // it.
        d->WriteLoaded(true);
        d->SetModified(true);
        d->Save();
    }
    TStringList* list = config_->ReadCustomDictionaries();
    if (!listHasExact(list, name)) list->Add(name);
    availableCustom_.Clear();
}

bool TOrtoSpell3Base::RenameCustomDictionary(const std::string& oldName, const std::string& newInput)
{
    dictionaryRefusal_.clear();
    if (oldName == newInput || !listHasExact(ReadAvailableCustom(), oldName)) return false;
    const std::string newName = CustomDictionaryFileName(newInput);
    if (newName.empty() || newName == oldName) return false;
    std::string file, why;
    auto d = openToChange(oldName, file, why);
    // Holds file by reference, so a message names the path as openToChange left it. It returns
    // false so that each refusal can be returned in one statement.
    const auto refuse = [this, &file, &newName](const std::string& reason) {
        dictionaryRefusal_ = "The user dictionary " + qor::platform::quotedName(file) + " was not renamed to " +
                             qor::platform::quotedName(newName) + ": " + reason + ".";
        return false;
    };
    // An empty reason means that nothing was told, and the rename then fails without a message.
    if (!d || d->Filename().empty()) return why.empty() ? false : refuse(why);
    // The dictionary's folder is held from here to the rename: a folder on the way swapped for
    // another user's link is refused, and a swap after the look only moves the rename with the
    // folder that was looked at.
    qor::platform::HeldName held = qor::platform::holdEntry(file);
    if (!held.ok() && held.error == ENOENT) {
        // A dictionary never saved may have no folder yet: it is made, as its first save makes it.
        ADForceDirectories(ExtractFileDir(file));
        held = qor::platform::holdEntry(file);
    }
    if (!held.ok()) return refuse("it " + held.refusal);
    struct stat st;
    // A name that is taken, by a link too, is not given; nor is a folder this user may not write.
    if (::fstatat(held.folder.fd(), newName.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0)
        return refuse("that name is taken in its folder");
    // Not found is the outcome wanted here. Any other error leaves it open whether the name is
    // taken, so the rename stops.
    if (errno != ENOENT) return refuse(std::string("the new name cannot be looked at: ") + std::strerror(errno));
    // Tested with the effective user's rights, and before the save, so a folder that cannot be
    // changed is noticed while the dictionary's file is still untouched.
    if (::faccessat(held.folder.fd(), ".", W_OK | X_OK, AT_EACCESS) != 0)
        return refuse(std::string("its folder cannot be changed: ") + std::strerror(errno));
    // Loaded, marked and saved so that a file with the current words stands under the old name,
    // even for a dictionary never written before; without it the rename could have nothing to
    // move.
    d->WriteLoaded(true);
    d->SetModified(true);
    if (!d->Save()) return refuse("it cannot be saved first: " + d->LastError());
    d->SetModified(false);
    d.reset();
    // The earlier look at the new name can be out of date by now. With RENAME_NOREPLACE the kernel
    // refuses if something has taken the name in between, instead of replacing it. Both names are
    // relative to the same held folder.
    if (::renameat2(held.folder.fd(), held.leaf.c_str(), held.folder.fd(), newName.c_str(), RENAME_NOREPLACE) != 0)
        return refuse(std::string("it cannot be renamed in its folder: ") + std::strerror(errno));
    // The list changes once, so the dictionaries are reloaded once, never with the old name
    // still listed while its file is gone. A dictionary switched off stays off.
    TStringList* list = config_->ReadCustomDictionaries();
    // Asked, like the position below, before the list changes, while the old name is still in
    // force.
    const bool wasActive = config_->RawActiveCustom() == oldName;
    const int at = indexOfExact(list, oldName);
    availableCustom_.Clear();
    list->BeginUpdate();
    // A dictionary that was not listed was switched off and is not added under its new name. A
    // listed one moves to the end of the list, unless the new name is already there.
    if (at >= 0) {
        list->Delete(at);
        if (!listHasExact(list, newName)) list->Add(newName);
    }
    // Set before EndUpdate, so the one reload that follows already finds the new active name
    // together with the new list.
    if (wasActive) config_->WriteActiveCustom(newName);
    list->EndUpdate();
    return true;
}

int32_t TOrtoSpell3Base::ReadTextPrimaryLanguage()
{
    // Follows the first main dictionary, so the answer can change when OptimizeMainDictionaryOrder
    // moves another to the front; 0 stands for no main dictionary.
    return mainDicts_.empty() ? 0 : int32_t(mainDicts_[0]->LanguageId());
}
