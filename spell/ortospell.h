// The spell checker as one non-visual component: it owns the configuration, the dictionaries
// in force, the tokenizer, the suggestion generator and phonetic map, the ignore rules and
// the undo list, and runs the check loop over any text source (TControlParser).
//
// ---- The seams for the view side --------------------------------------------------------
//
// 1. The text source. A check reads its text through a TControlParser (spell/parser.h): the
//    editor's adapter implements it over its buffer and view and hands it to CheckParser,
//    which takes ownership and frees it when the check ends (unless inside CheckSmart).
//    TStringParser is the cursor over a std::string.
//
// 2. The dialog. At each stop of a check the component calls its TSpellDialogHost (below):
//    the spell dialog implements it; the owner may supply one through OnCreateSpellDialog,
//    else CreateSpellDialog() does (the base supplies none: a silent check). The dialog
//    answers with the Check_ commands (Check_Ignore, Check_Change(r), ...), fills its
//    suggestions from Suggest(word, list) and its texts from GetString(id). With UIType suiSilent no host is
//    asked: each stop fires only OnPromptWord, and the owner (or a test script) answers with the same
//    commands, from inside the handler or later.
//
// 3. Waiting. A synchronous check (SynchronousCheck) waits for the answers by calling
//    ProcessMessages until the check has ended; the program sets it to its event loop's
//    "process events, waiting for more". Without it the check call returns at the first stop
//    that nobody answered, and the answers continue it later.
//
// 4. Boxes. The end message and the question of a smart check over a selection go through
//    qor::platform::uiService() (message boxes), so tests script them.
//
// 5. Menus and placement. The correction menu of one word (ShowPopupMenu) builds its items
//    through CreatePopupMenu / AddMenuItem / DoPopup, which the component with dialogs
//    overrides with a window-system menu (or the OnPopup events supply). The dialog's
//    placement is arithmetic on rectangles in spell/dialogplacement.h; the busy cursor of a
//    long check is ShowBusyCursor.
//
// Encodings: words, suggestions and replacements are 8-bit Windows-1252 (the dictionaries'
// form); interface texts (GetString) and menu captions are UTF-8. An adapter over Unicode
// text converts its characters (qor::spell::byteOf / codePoint in spell/codepage.h).
//
// Folders: ConfigDictionaryDir starts as the per-user "%AppData%/Dictionary" (new custom
// dictionaries and added words go there) followed by the install's "%AppDir%/Dictionary"
// (read-only, searched after); the configuration file and the learning dictionary default to
// the per-user folder too.
//
// Answering from inside OnPromptWord does not nest the loop: the answer is carried out at
// once and the loop goes on when the handler returns, so a text of thousands of stops is
// checked in constant stack depth.
#pragma once

#include "platform/classes/events.h"
#include "platform/classes/lists.h"
#include "platform/classes/persistent.h"
#include "spell/customdict.h"
#include "spell/ignore.h"
#include "spell/maindict.h"
#include "spell/parser.h"
#include "spell/spellconfig.h"
#include "spell/spelltexts.h"
#include "spell/spellutils.h"
#include "spell/suggest.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace qor::spell {

enum TSpellUI : uint8_t { suiDialog = 0, suiSilent = 1 };
enum TSpellDialogInitialPos : uint8_t {
    ipScreenCenter = 0,
    ipUnderSelection = 1,
    ipAvoidControl = 2,
    ipUserDefined = 3,
    ipLastUserPos = 4,
    ipIgnore = 5,
};
enum TSpellDialogAvoidPos : uint8_t {
    saNone = 0,
    saAvoid = 1,
    saAvoidUpDown = 2,
    saMove = 3,
    saMoveUpDown = 4
};
enum TSpellEndMessage : uint8_t { emNever = 0, emAlways = 1, emExceptCancel = 2, emNoDialog = 3 };
enum TSpellEndPosition : uint8_t { epHome = 0, epOriginal = 1, epNoModify = 2 };
enum TWordCheckType : uint8_t {
    wcAccepted = 0,
    wcExcluded = 1,
    wcCorrected = 2,
    wcDenied = 3,
    wcRepeated = 4
};
enum TSpellAction : uint8_t {
    saIgnore = 0,
    saIgnoreAll = 1,
    saChange = 2,
    saChangeAll = 3,
    saAdd = 4,
    saAutoCorrect = 5,
};

// The parts of the correction menu of one word, and its result.
enum TSpellPopupOption : uint8_t {
    spCancel = 0,
    spDialog = 1,
    spAutoCorrect = 2,
    spChangeAll = 3,
    spAdd = 4,
    spIgnoreAll = 5,
    spIgnore = 6,
    spReplace = 7,
};
using TSpellPopupOptions = uint8_t;  // bit n for option n

// The dialog commands, as bits of TSpellDialogCommands (19 bits): the spell dialog's
// buttons, then the options dialog's and the dictionary dialogs' parts.
enum TSpellDialogCommand : uint8_t {
    sdcIgnore = 0,
    sdcIgnoreAll = 1,
    sdcChange = 2,
    sdcChangeAll = 3,
    sdcAdd = 4,
    sdcAutoCorrect = 5,
    sdcUndo = 6,
    sdcHelp = 7,
    sdcCancel = 8,
    sdcOptions = 9,
    sdcCustomDictionary = 10,
    sdcCustomDictionaries = 11,
    sdcConfigOK = 12,
    sdcAddedEdit = 13,
    sdcAutoCorrectEdit = 14,
    sdcExcludedEdit = 15,
    sdcInternalEdit = 16,
    sdcMainDictFolderBrowse = 17,
    sdcResetDefaults = 18,
};
using TSpellDialogCommands = uint32_t;
inline constexpr TSpellDialogCommands kAllDialogCommands = (1u << 19) - 1;

struct TOrtoUndo {
    int32_t X = 0, Y = 0;
    std::string Word;
    std::string Replacement;
    TSpellAction Action = saIgnore;
    bool Automatic = false;
    int32_t Data = 0;
};

}  // namespace qor::spell

class TOrtoSpell3Base;

// What a spell dialog does for the component (see the header comment).
class TSpellDialogHost {
public:
    virtual ~TSpellDialogHost() = default;
    // Before it first appears: take the place DialogInitialPos asks for. Not asked for
    // ipUserDefined, which is the owner's (OnPositionDialog).
    virtual void SetInitialPosition(TOrtoSpell3Base* engine) { (void)engine; }
    // The dialog is to appear: at the first stop, or at the start with DialogShowImmediate.
    // Show it; a modal one (DialogShowModal) runs its loop here and returns when it closes;
    // when shown it calls engine->ContinueCheck() if DialogShowImmediate, else
    // engine->DoWordPrompt().
    virtual void ShowDialog(TOrtoSpell3Base* engine, bool modal) = 0;
    // At every stop, before the prompt: keep clear of the selection (DialogSelectionAvoid).
    virtual void AvoidSelection(TOrtoSpell3Base* engine) { (void)engine; }
    // The check stopped at `word` (both words with a space for a repeat): fill the controls.
    virtual void PromptWord(TOrtoSpell3Base* engine, const std::string& word, bool repeated) = 0;
    // Before the end message, with closeDialog set: hide the dialog.
    virtual void HideForEndMessage(TOrtoSpell3Base* engine) { (void)engine; }
    // Its left and top, kept for ipLastUserPos; false when it has none.
    virtual bool DialogPosition(int32_t& left, int32_t& top)
    {
        (void)left;
        (void)top;
        return false;
    }
    // The check (or the sequence) ended: a modal dialog ends its loop with OK, a modeless one
    // hides. The host is released right after (ReleaseSpellDialog).
    virtual void CloseDialog(TOrtoSpell3Base* engine) = 0;
    // A dialog closed by the person without an answer must call engine->Check_Cancel().
};

class TOrtoSpell3Base : public TComponent {
    QOR_CLASS(TOrtoSpell3Base)
public:
    using TCheckType = qor::spell::TCheckType;
    using TWordCheckEvent = TEvent<void(TObject* Sender, const std::string& Word,
                                        qor::spell::TWordCheckType& CheckType, std::string& Replacement)>;
    using TWordPromptEvent = TEvent<void(TObject* Sender, const std::string& Word, bool Repeated)>;
    using TReadStringEvent = TEvent<void(TObject* Sender, const std::string& ConfigID, const std::string& Key,
                                         const std::string& Default, std::string& Value)>;
    using TWriteStringEvent = TEvent<void(TObject* Sender, const std::string& ConfigID,
                                          const std::string& Key, const std::string& Value)>;
    using TGetStringEvent = TEvent<void(TObject* Sender, int LanguageString, std::string& Text)>;
    using TReplaceWordEvent =
        TEvent<void(TObject* Sender, bool Before, const std::string& Replacement, int32_t State)>;
    using TIgnoreWordEvent = TEvent<void(TObject* Sender, bool Before, int32_t State)>;
    using TUndoLastEvent =
        TEvent<void(TObject* Sender, int32_t UndoState, int32_t UndoAction, int32_t& UndoData)>;
    using TCreateCustomDictEvent = TEvent<void(TObject* Sender, TCustomDictionary*& Dictionary)>;
    // The correction menu: its menu and items are the menu side's own objects.
    using TPopupCreateMenuEvent = TEvent<void(TObject* Sender, TComponent* Owner, TObject*& PopupMenu)>;
    using TPopupAddMenuItemEvent =
        TEvent<void(TObject* Sender, TObject* Menu, TObject* SubMenu, const std::string& Caption, bool Enable,
                    bool HasChildren, int32_t Tag, TObject*& MenuItem)>;
    using TPopupDoMenuEvent = TEvent<void(TObject* Sender, TObject* Menu, int32_t XPos, int32_t YPos,
                                          int32_t& PopupAction, std::string& PopupWord)>;
    using TPopupResultEvent = TEvent<void(TObject* Sender, const std::string& Word, std::string& NewWord,
                                          qor::spell::TSpellPopupOption& Result)>;
    // With Create true the owner may supply the spell dialog in SpellForm (left null, the
    // component makes its own). With Create false the dialog goes: an owner that releases it
    // itself sets SpellForm to null (release a window deferred: the call may come from one of
    // its buttons); a dialog left in SpellForm is released by the component.
    using TCustomSpellDialogEvent = TEvent<void(TObject* Sender, TSpellDialogHost*& SpellForm, bool Create)>;

    explicit TOrtoSpell3Base(TComponent* AOwner);
    ~TOrtoSpell3Base() override;

    // ---- configuration link
    qor::spell::TConfigStorage ConfigStorage() const { return configStorage_; }
    virtual void WriteConfigStorage(qor::spell::TConfigStorage v);
    const std::string& ConfigID() const { return configID_; }
    virtual void WriteConfigID(const std::string& v);
    const std::string& ConfigFilename() const { return configFilename_; }
    virtual void WriteConfigFilename(const std::string& v);
    const std::string& ConfigRegistryKey() const { return configRegistryKey_; }
    virtual void WriteConfigRegistryKey(const std::string& v);
    TStringList* ConfigDictionaryDir() { return &dictionaryDir_; }
    virtual void WriteConfigDictionaryDir(TStrings* list);
    TStringList* ConfigDefaultMain() { return &defaultMain_; }
    virtual void WriteDefaultMain(TStrings* list) { defaultMain_.Assign(list); }
    TStringList* ConfigDefaultCustom() { return &defaultCustom_; }
    virtual void WriteDefaultCustom(TStrings* list) { defaultCustom_.Assign(list); }
    TOrtoConfig* Configuration() { return config_.get(); }

    qor::spell::TSpellOptions ConfigAvailableOptions;
    std::string ConfigUserOption1, ConfigUserOption2, ConfigUserOption3, ConfigUserOption4;
    bool ConfigUseWordProcessorCustom = true;
    std::string ConfigDefaultActiveCustom = "%ConfigID%.adu";
    qor::spell::TSpellOptions ConfigDefaultOptions;
    bool ConfigDefaultUseWordProcessorCustom = false;
    std::string HelpFile;
    int32_t HelpCtxSpellDialog = 0, HelpCtxConfigDialog = 0, HelpCtxDictionariesDialog = 0,
            HelpCtxDictionaryEditDialog = 0;
    bool SuggestionsAutoReplace = false;
    bool SuggestionsLearning() const { return learning_; }
    virtual void WriteLearnSuggestions(bool flag);
    const std::string& SuggestionsLearningDict() const { return learningDictName_; }
    virtual void WriteSuggestionsDictFN(const std::string& name);
    bool LiveSpelling() const { return liveSpelling_; }
    bool LiveCorrect() const { return liveCorrect_; }
    const std::string& QuoteChars() const { return quoteChars_; }
    virtual void WriteQuoteChars(const std::string& v);
    qor::spell::TSpellDialogInitialPos DialogInitialPos = qor::spell::ipLastUserPos;
    qor::spell::TSpellDialogAvoidPos DialogSelectionAvoid = qor::spell::saAvoid;
    bool DialogShowImmediate = false;
    bool DialogShowModal = false;
    qor::spell::TSpellEndMessage EndMessage = qor::spell::emExceptCancel;
    qor::spell::TSpellEndPosition EndCursorPosition = qor::spell::epOriginal;
    bool EndMessageWordCount = false;
    int32_t MaxUndo = -1;
    int32_t MaxSuggestions = -1;
    bool KeepDictionariesActive() const { return keepActive_; }
    virtual void WriteKeepDictionariesActive(bool flag);
    bool SynchronousCheck = true;
    bool UseHourglassCursor = true;
    qor::spell::TSpellDialogCommands CommandsVisible = qor::spell::kAllDialogCommands;
    qor::spell::TSpellDialogCommands CommandsEnabled = qor::spell::kAllDialogCommands;
    bool PhoneticSuggestions = true;
    int32_t ReadPhoneticMaxDistance() const { return phonetics_->DistanceMaximum; }
    virtual void WritePhoneticMaxDistance(int32_t v) { phonetics_->DistanceMaximum = v; }
    int32_t ReadPhoneticDivisor() const { return phonetics_->DistanceDivisor; }
    virtual void WritePhoneticDivisor(int32_t v) { phonetics_->DistanceDivisor = v; }
    int32_t ReadPhoneticDepth() const { return phonetics_->StartDepth(); }
    virtual void WritePhoneticDepth(int32_t v) { phonetics_->WriteStartDepth(v); }
    const std::string& MappingDictionaryName() const { return mappingName_; }
    virtual void WriteMappingDictionary(const std::string& name);
    bool MappingAutoReplace = true;
    bool UseExcludeWords = true;
    bool UseAutoCorrectFirst = false;
    bool RecheckReplacedWords = true;
    bool ResumeFromLastPosition = true;
    qor::spell::TSpellLanguageType UILanguage = qor::spell::ltEnglish;
    qor::spell::TSpellUI UIType = qor::spell::suiSilent;
    std::string Version() const { return qor::spell::GetOrtoVersion(); }

    // The three replaceable parts (a null one is ignored; the old one is released).
    virtual void WriteParsingEngine(qor::spell::TParsingEngine* engine);
    virtual void WriteSuggestions(qor::spell::TSuggestionsGenerator* generator);
    virtual void WritePhoneticsMap(qor::spell::TPhoneticsMap* map);
    qor::spell::TPhoneticsMap* PhoneticsMap() { return phonetics_.get(); }
    qor::spell::TSuggestionsGenerator* Generator() { return generator_.get(); }

    // ---- events
    TNotifyEvent OnConfigChanged, OnConfigLoaded, OnConfigSaved, OnDictionariesChanged;
    TReadStringEvent OnConfigReadString;
    TWriteStringEvent OnConfigWriteString;
    TWordCheckEvent OnWordCheck;
    TWordPromptEvent OnPromptWord;
    TGetStringEvent OnGetString;
    TNotifyEvent OnAddCustomIgnore, OnSpellDialogShow, OnSpellDialogHide, OnShowEndMessage, OnCompleteCheck,
        OnAdjustPhoneticsMap, OnBeforeChange;
    TNotifyEvent OnShowConfigDialog, OnShowCustomDictionariesDialog, OnShowAddDictionaryDir;
    TEvent<void(TObject* Sender, TCustomDictionary* Dictionary)> OnShowEditCustomDictionaryDialog;
    TReplaceWordEvent OnParserReplaceWord;
    TIgnoreWordEvent OnParserIgnoreWord;
    TUndoLastEvent OnParserUndoLast;
    TCreateCustomDictEvent OnCreateCustomDictionary;
    TPopupCreateMenuEvent OnPopupCreateMenu;
    TPopupAddMenuItemEvent OnPopupAddMenuItem;
    TPopupDoMenuEvent OnPopupDoMenu;
    TPopupResultEvent OnPopupResult;
    TPopupResultEventList PopupResultListeners;
    TCustomSpellDialogEvent OnCreateSpellDialog;
    // Places the dialog when DialogInitialPos is ipUserDefined (SpellDialog() is the one to move).
    TNotifyEvent OnPositionDialog;
    // The dialog lost activation (the person works in the text), and got it back: the check
    // then looks at the text again from the word it stopped at (Check_ControlEdited).
    TNotifyEvent OnDialogDeactivate, OnDialogActivate;
    TEventList AddCustomIgnoreListeners;
    TEventList ConfigChangedListeners;
    TParserIgnoreWordEventList IgnoreWordListeners;

    // Waits for answers during a synchronous check (see the header comment).
    std::function<bool()> ProcessMessages;

    // ---- configuration link, called by TOrtoConfig and the dialogs
    virtual std::string FireReadString(const std::string& configId, const std::string& key,
                                       const std::string& def);
    virtual void FireWriteString(const std::string& configId, const std::string& key,
                                 const std::string& value);
    virtual void FireConfigLoaded();
    virtual void FireConfigSaved();
    virtual void FireConfigurationChanged(bool reload);
    virtual void ResynchOptions(bool force);
    virtual std::string ExpandVars(const std::string& text);
    virtual std::string ExpandOrtoVars(const std::string& text);
    void NotifyDictionariesPathChanged(TObject* Sender);

    // ---- the spell dialog
    // The dialog of the running check, while one exists.
    TSpellDialogHost* SpellDialog() const { return dialog_; }
    bool SpellDialogDeactivated() const { return dialogDeactivated_; }
    // Called by the hooks on the dialog's window when it loses and when it regains activation.
    void SpellDialogDeactivate();
    void SpellDialogActivate();

    // ---- dictionaries in force
    virtual void ReloadDictionaries();
    virtual void UnloadDictionaries();
    virtual void OptimizeMainDictionaryOrder();
    virtual std::unique_ptr<TMainDictionary> GetMainDictionary(const std::string& name);
    virtual std::unique_ptr<TCustomDictionary> GetCustomDictionary(const std::string& name);
    virtual std::unique_ptr<TCustomDictionary> GetWordProcessorCustomDictionary(const std::string& file);
    virtual void GetAvailableDictionaries(const std::string& extension, TStrings* list);
    virtual TStringList* ReadAvailableMain();
    virtual TStringList* ReadAvailableCustom();
    virtual TStringList* ReadAvailableWordProcessorCustom();
    virtual void EnableCustomDictionary(const std::string& name, bool enable);
    virtual void EnableWordDictionary(const std::string& file, bool enable);
    virtual void RemoveCustomDictionary(const std::string& name);
    virtual void CreateNewCustomDictionary(const std::string& name);
    virtual bool RenameCustomDictionary(const std::string& oldName, const std::string& newName);
    // Why the last Remove or Rename left the dictionary's file as it was, in words for a box
    // that name the file ("The user dictionary "..." was not removed: ..."); empty when it did
    // its work or had nothing to do.
    const std::string& DictionaryRefusal() const { return dictionaryRefusal_; }
    // The file name a typed dictionary name stands for: its last part with the extension ".adu"
    // (empty when nothing is left of it). Creating and renaming both store this name.
    static std::string CustomDictionaryFileName(const std::string& typed);
    virtual int32_t ReadTextPrimaryLanguage();
    const std::vector<std::unique_ptr<TMainDictionary>>& MainDictionaries() const { return mainDicts_; }
    const std::vector<std::unique_ptr<TCustomDictionary>>& CustomDictionaries() const { return customDicts_; }
    TCustomDictionary* ActiveCustomDictionary() { return activeDict_.get(); }
    TCustomDictionary* InternalDictionary() { return &internalDict_; }
    TCustomDictionary* LearningDictionary() { return learningDict_.get(); }
    TCustomDictionary* MappingDictionary() { return mappingDict_.get(); }
    // Saves every custom dictionary in force (the active one, the learning one and the rest);
    // false when one could not be saved (each keeps its changes).
    bool SaveCustomDictionaries();

    // ---- dialogs (fire their events in this class)
    // The options dialog, modal; while it is up the spell dialog's loss of activation is not
    // taken for the person working in the text.
    void Setup();
    void SetupCustomDictionaries() { InternalSetupCustomDictionaries(this); }
    void EditCustomDictionary(TCustomDictionary* d) { InternalEditCustomDictionary(this, d); }
    void SetupAddDictionaryDir() { InternalSetupAddDictionaryDir(this); }
    virtual std::string GetString(int id);

    // ---- word tests
    virtual bool WordExistsInMain(const std::string& word);
    virtual bool WordExists(const std::string& word);
    virtual bool WordAcceptable(const std::string& word);
    // Whether another case form of the word is stored, under the rules a reader expects.
    bool CaseFormExists(const std::string& word);
    virtual bool WordExcluded(const std::string& word);
    virtual bool WordHasCorrection(const std::string& word, std::string& replacement);
    virtual bool WordIsPossessive(const std::string& word);
    virtual bool ValidRepeatedWord(const std::string& word, qor::spell::TControlParser* parser);

    // ---- ignore rules
    virtual void AddIgnore(qor::spell::TParserIgnore* rule);
    virtual void ClearIgnoreList();
    virtual bool RunPostCheckIgnore(const std::string& word, qor::spell::TControlParser* parser);
    virtual bool RunLineIgnore(const std::string& line);

    // ---- checks
    virtual void CheckString(std::string& text);
    virtual void CheckParser(qor::spell::TControlParser* parser, TCheckType checkType);
    virtual void StartSequenceCheck();
    virtual void StopSequenceCheck();
    virtual void StopCheck(bool cancel);
    bool Checking() const { return checking_; }
    bool Canceled() const { return canceled_; }
    bool RepeatPending() const { return repeatPending_; }
    // The word of the last stop or correction, which the answers act on.
    const std::string& CurrentWord() const { return currentWord_; }
    int32_t WordCount() const { return wordCount_; }
    qor::spell::TControlParser* Parser() const { return parser_; }

    virtual void Check_Ignore();
    virtual void Check_IgnoreAll();
    virtual void Check_Change(const std::string& replacement);
    virtual void Check_ChangeAll(const std::string& replacement);
    virtual void Check_Add();
    virtual void Check_AutoCorrect(const std::string& replacement);
    virtual void Check_Undo();
    virtual void Check_RepeatIgnore() { Check_Ignore(); }
    virtual void Check_RepeatDelete();
    virtual void Check_ControlEdited();
    virtual void Check_Help() {}
    virtual void Check_Cancel();

    // The loop and the prompt, also called by a dialog host.
    virtual void ContinueCheck();
    virtual void DoWordPrompt();

    // ---- suggestions
    virtual void Suggest(const std::string& word, qor::spell::TSuggestionList& list);
    virtual void InternalSuggest(const std::string& word, int32_t maximum, qor::spell::TSuggestionList& list);
    virtual void LearnSuggestion(const std::string& word, const std::string& replacement);

    // ---- the correction menu of one word (at screen point x, y). Captions are UTF-8; the word
    // given and given back is 8-bit like every word of the checker. The engine changes no
    // text: the caller replaces the word when the result and the word say so.
    virtual qor::spell::TSpellPopupOption ShowPopupMenu(TComponent* owner,
                                                        qor::spell::TSpellPopupOptions options, int32_t x,
                                                        int32_t y, std::string& word);
    // A clicked item: its tag and caption become the popup's action and word.
    void PopupMenuHook(int32_t tag, const std::string& caption);

    // ---- undo
    bool ReadCanUndo() const { return !undo_.empty(); }
    virtual void ResetUndo() { undo_.clear(); }
    const std::vector<qor::spell::TOrtoUndo>& UndoList() const { return undo_; }

    // ---- counts
    int32_t GetWordCountString(const std::string& text);
    int32_t GetWordCountParser(qor::spell::TControlParser* parser, TCheckType checkType);
    int32_t GetErrorCountString(const std::string& text);
    int32_t GetErrorCountParser(qor::spell::TControlParser* parser, TCheckType checkType);
    bool ErrorsPresetInString(const std::string& text);
    bool ErrorsPresetInParser(qor::spell::TControlParser* parser, TCheckType checkType);

protected:
    virtual void InternalSetup(TComponent* owner);
    virtual void InternalSetupCustomDictionaries(TComponent* owner);
    virtual void InternalEditCustomDictionary(TComponent* owner, TCustomDictionary* dictionary);
    virtual void InternalSetupAddDictionaryDir(TComponent* owner);

    // The dialog side: none in this class (a silent check).
    virtual TSpellDialogHost* CreateSpellDialog() { return nullptr; }
    virtual void ReleaseSpellDialog(TSpellDialogHost* host) { (void)host; }
    // A new dialog (made here or supplied by the owner) is connected to the component, and
    // forgotten before it is released.
    virtual void LinkSpellDialog(TSpellDialogHost* host) { (void)host; }
    virtual void UnlinkSpellDialog(TSpellDialogHost* host) { (void)host; }
    // While the dialog is up, its window's activation reaches SpellDialogDeactivate and
    // SpellDialogActivate (hook true), until it goes (false).
    virtual void HookSpellDialog(TSpellDialogHost* host, bool hook)
    {
        (void)host;
        (void)hook;
    }
    // Places the dialog before it first shows, by DialogInitialPos.
    virtual void SetInitialPosition();
    // The menu side: through the OnPopup events here; a menu of the window system in the
    // component with dialogs.
    virtual TObject* CreatePopupMenu(TComponent* owner);
    virtual TObject* AddMenuItem(TObject* menu, TObject* subMenu, const std::string& caption, bool enable,
                                 bool hasChildren, int32_t tag);
    virtual void DoPopup(TObject* menu, int32_t x, int32_t y, int32_t& action, std::string& popupWord);
    virtual void ReleasePopupMenu(TObject* menu) { (void)menu; }
    // The busy cursor of a long check (UseHourglassCursor): shown once a run of the loop has
    // taken a second, the former cursor back when the run returns. Nothing in this class.
    virtual void ShowBusyCursor(bool busy) { (void)busy; }
    virtual void EnsureUI();
    virtual void ShutdownUI();
    virtual void ShowEndMessage();
    virtual void CompleteCheck();
    virtual void CheckSmart(qor::spell::TControlParser* parser);
    virtual void SetUndoAction(qor::spell::TSpellAction action, const std::string& replacement = {},
                               bool automatic = false);
    virtual void PerformUndo();
    virtual void Fire_ReplaceWord(const std::string& replacement, int32_t state);
    virtual void Fire_IgnoreWord(int32_t state);
    virtual void Fire_UndoLast(int32_t undoState, int32_t action, int32_t& data);
    virtual void ExistsEvent(const std::string& word, bool& exists);
    void RunInlineIgnore(char c, qor::spell::TControlParser* parser, bool& ignore);
    void RunPreCheckIgnore(const std::string& word, qor::spell::TControlParser* parser, bool& ignore);

private:
    void ensureConfig();
    void installEngineEvents(qor::spell::TParsingEngine* engine);
    // Tells the tokenizer the characters the rules that skip text may skip from.
    void narrowInlineIgnore();
    void runLoop();
    int32_t countWords(qor::spell::TControlParser* parser, TCheckType checkType, bool stopAtFirst, bool test,
                       int32_t& errors);
    void releaseParser();
    // The full name of a custom dictionary: the first folder that has it, else the first
    // folder (where it will be made).
    std::string resolveInFolders(const std::string& name);
    // A custom dictionary named without a folder that no folder before one another user swapped
    // for a link of theirs holds may be the one in that folder: it is not looked for in the
    // folders after it, nor made anew in the first one. True then, with the file it would be
    // and why it is not reached.
    bool behindSwappedFolder(const std::string& name, std::string& file, std::string& why);
    void mergeFolders();
    void clearAvailability();
    void saveDictionaryNamed(const std::string& fullName);
    // The dictionary Remove or Rename works on, with its file; a file that is there but refused
    // leaves none, with `why` (the file's name in `file`).
    std::unique_ptr<TCustomDictionary> openToChange(const std::string& name, std::string& file, std::string& why);

    std::unique_ptr<qor::spell::TParsingEngine> engine_;
    qor::spell::TControlParser* parser_ = nullptr;
    std::unique_ptr<qor::spell::TSuggestionsGenerator> generator_;
    std::unique_ptr<qor::spell::TPhoneticsMap> phonetics_;
    std::unique_ptr<TOrtoConfig> config_;
    std::vector<std::unique_ptr<TMainDictionary>> mainDicts_;
    std::vector<std::unique_ptr<TCustomDictionary>> customDicts_;
    std::vector<std::unique_ptr<TCustomDictionary>> wordDicts_;
    std::unique_ptr<TCustomDictionary> activeDict_, mappingDict_, learningDict_;
    TCustomDictionary internalDict_;
    std::vector<std::unique_ptr<qor::spell::TParserIgnore>> postRules_;
    std::vector<qor::spell::TParserIgnore*> preRules_, lineRules_;
    std::vector<qor::spell::TOrtoUndo> undo_;
    TStringList mergedFolders_;
    TStringList availableMain_, availableCustom_, availableWord_;
    TStringList dictionaryDir_, defaultMain_, defaultCustom_;
    std::string dictionaryRefusal_;

    qor::spell::TConfigStorage configStorage_ = qor::spell::csRegistry;
    std::string configID_ = "%UserName%";
    std::string configFilename_ = "%AppData%/Spell.cfg";
    std::string configRegistryKey_ = "Software\\Velmora\\%AppName%";
    std::string quoteChars_ = ">";
    bool keepActive_ = false;
    bool learning_ = true;
    std::string learningDictName_ = "%AppData%/%UserName%_sp.adl";
    std::string mappingName_;
    bool liveSpelling_ = true, liveCorrect_ = true;

    bool checking_ = false, canceled_ = false, beforeChangeFired_ = false, inSequence_ = false;
    bool repeatPending_ = false, dialogShown_ = false, dialogDeactivated_ = false, inSetup_ = false,
         possessivesAllowed_ = false;
    bool primaryOnly_ = false, repeated_ = true, closeDialog_ = true, freeParser_ = true;
    bool inPrompt_ = false, continueRequested_ = false, hasSnapshot_ = false;
    bool savedCloseDialog_ = true, savedKeepActive_ = false;
    int32_t wordCount_ = 0, optimiseCountdown_ = 100;
    std::string currentWord_, previousWord_;
    int32_t startX_ = 0, startY_ = 0;
    qor::spell::TSpellOptions optionSnapshot_ = 0;
    TSpellDialogHost* dialog_ = nullptr;
    bool popupShowing_ = false;
    int32_t popupAction_ = 0;
    std::string popupWord_;
};
