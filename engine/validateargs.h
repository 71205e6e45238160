#pragma once

// The working state of one validation run.
//
// ArgsClass is the head every run (validation or text tool) is given: the caller's window,
// the engine-wide settings, the configuration, job and result objects and the global error
// sink. ValidateArgsClass adds everything a validation works with: the private copy of the
// options, the parsed form of the tag under examination (50 TagDisClass slots), the current
// token with a location per character, the locations messages are placed at, and the
// classification of the document's DOCTYPE.
//
// While a run is active one process-wide pointer designates it (getCurrentRun); every check
// reads and writes the run through it, and the message catalogs reach it as the current
// MessageRunContext. Runs never overlap: the job runner serialises them.
//
// The configuration, job and result objects belong to the engine's interface layer. The run
// reaches what it needs of them (handles, the result's stores and texts, the job's document
// and names, the error box, the progress bar) through ValidationHost, which that layer
// installs; tests install their own.

#include <cstdint>
#include <vector>

#include "engine/jobvalues.h"
#include "engine/msgstore.h"
#include "engine/runcaches.h"
#include "foundation/errorstore.h"
#include "foundation/intstore.h"
#include "foundation/specificlocation.h"
#include "foundation/strstore.h"
#include "foundation/strstoreex.h"

class CfgStore;
class ConfigClass;
class FileStore;
class Interpreter;
class JobClass;
class ProgramConfigClass;
class ResultClass;
class StructureStore;
class StructureStoreTagRangeDataClass;
class ValidateArgsClass;
// Makes the token of a tag or text handed out as a view (tokenizer.h).
int makePendingToken(ValidateArgsClass* run);

// ---- Sizes ---------------------------------------------------------------------------------

const int TagSlotCount = 50;    // slot 0 the tag name, slots 1-49 the attributes
const int TagIdListSize = 999;  // matching tag-name entries of the current tag

// Bits of ValidateArgsClass::docTypeFlags (SetDocType).
const int DocTypeEmpty = 0x1;
const int DocTypeStrict = 0x2;        // "strict"
const int DocTypeTransitional = 0x4;  // "transitional"
const int DocTypeFrameset = 0x8;      // "frameset"
const int DocTypeHtml40 = 0x10;       // "HTML 4.0"
const int DocTypeXhtml = 0x20;        // "XHTML"
const int DocTypeXhtml11 = 0x40;      // "XHTML 1.1"
const int DocTypeXhtml10 = 0x80;      // "XHTML 1.0"
const int DocTypeHtml = 0x100;        // "HTML" (every XHTML DOCTYPE too)
const int DocTypeXhtmlBasic = 0x200;  // "XHTML Basic"
const int DocTypeNotSeen = 0x400;     // no DOCTYPE seen yet

// Indexes of the result's statistics counters (seven, all 0 at the start of a run).
const int CounterDocTypes = 0;         // DOCTYPE declarations
const int CounterServerSections = 1;   // "<% ... %>" sections in tags plus "<%" tags
const int CounterLinesIgnored = 2;     // lines skipped up to a closing tag
const int CounterUnused = 3;           // not written by a run
const int CounterComments = 4;         // "<!" declarations other than DOCTYPE
const int CounterXmlDeclarations = 5;  // "<?xml " declarations
const int CounterNotContent = 6;       // start-tag components that are not content
const int StatisticsCounterCount = 7;

// ---- The interface layer as a run sees it --------------------------------------------------

class ValidationHost {
public:
    ValidationHost();
    virtual ~ValidationHost();
    ValidationHost(const ValidationHost&) = delete;
    ValidationHost& operator=(const ValidationHost&) = delete;

    // The object in a handle's slot when it holds one of that type (ObjectType...), else null.
    virtual void* getObjectByHandle(int handle, int type) = 0;
    // Makes a new configuration handle and copies the source configuration's options into
    // it (the engine's handle operation 1). The new handle, or a negative code (no handle is
    // left behind then).
    virtual int newPrivateConfiguration(ConfigClass* source) = 0;
    // Frees a handle (the engine's free-handle export with flags 0).
    virtual int freeHandle(int handle) = 0;
    // The engine's error box for a fault of a call: function name and reason.
    virtual void showErrorBox(int code, const char* function, const char* reason) = 0;

    // Attaches the run to the result and prepares the result for a run (fresh error record,
    // message store with this run, structure store, counters, start time, flags): the
    // result's ResetForRun. 0, or its negative code.
    virtual int resetResultForRun(ResultClass* result, ValidateArgsClass* run, int flags) = 0;
    virtual MsgStore* getResultMessages(ResultClass* result) = 0;
    virtual StructureStore* getResultStructure(ResultClass* result) = 0;
    virtual IntStore* getResultCounters(ResultClass* result) = 0;
    // which 1: the first result text (the report), 2: the second (the structure text).
    virtual FileStore* getResultText(ResultClass* result, int which) = 0;
    // Lets the second result text begin with lines first..first + count - 1 of the first one
    // instead of copies of them. 1 when done; 0 when the texts stay apart (the default), and
    // the caller copies the lines itself.
    virtual int shareReportLines(ResultClass* result, int first, int count);
    // Asked at the end of a validation, right after the summary: 1 when the result takes over
    // what the rest of its texts (statistics, message listing, outline, structure text) is
    // made of and makes them the first time they are read (writeResultTexts, zevoziv3.h),
    // so that the run leaves them unwritten; 0 (the default) when the run writes them now.
    virtual int deferResultTexts(ResultClass* result, ValidateArgsClass* run);
    virtual ErrorStore* getResultErrors(ResultClass* result) = 0;
    // The result flags word (value 3000).
    virtual uint32_t* getResultFlags(ResultClass* result) = 0;
    // Takes the local time and stores the seconds elapsed since the run's start.
    virtual void storeElapsedSeconds(ResultClass* result) = 0;
    virtual double getElapsedSeconds(ResultClass* result) = 0;

    virtual FileStore* getJobDocument(JobClass* job) = 0;
    // JobTextInputName or JobTextOutputName; null for any other identifier or no job.
    virtual const char* getJobText(JobClass* job, int valueId) = 0;
    // The job flags word (value 2000); 0 without a job.
    virtual uint32_t getJobFlags(JobClass* job) = 0;

    // Moves the progress bar of the running job (flag 1), when it shows one.
    virtual void updateProgressBar(int flags) = 0;
    // Asked once as a validation begins: 0 when updateProgressBar can move nothing for the
    // whole of this run (the loop then leaves it out), else 1 (the default: asked per token).
    virtual int showsProgress(ValidateArgsClass* run);
};

// The host installed by the interface layer (or a test); null until one is installed.
void setValidationHost(ValidationHost* host);
ValidationHost* getValidationHost();

// ---- One parsed tag name or attribute ------------------------------------------------------

class TagDisClass {
public:
    TagDisClass();
    TagDisClass(const TagDisClass&) = delete;
    TagDisClass& operator=(const TagDisClass&) = delete;

    // Prepares the slot for a new name: the per-slot verdicts back to their defaults.
    // Names and values are not cleared (parsing overwrites them).
    void Reset()
    {
        spareA = -1;
        serverSide = -1;
        known = 0;
        insertedForRequired = 0;
        valueChecked = 0;
        hasValue = 0;
        attributeMessage = 85;
        valueMessage = 86;
        valueIds.clear();
        spareB = 0;
        badEntities = 0;
    }
    // Flag 1: value := the plain text (null as empty), then the copy as with flag 2.
    // Flag 2: valueCopy := the text with character references decoded; badEntities := the
    // number of '&' neither decoded nor recognised (null: empty copy, count unchanged).
    // 0, -1 for other flags.
    int SetAttributeText(const char* text, int flags);
    // Flag 1: value := a copy of the located text (null as empty), then the copy as above.
    // 0, -1 for other flags.
    int SetAttributeTextEx(const StrStoreEx* text, int flags);
    // Flag 1 the text of value, flag 2 the text of valueCopy, else null.
    const char* GetAttributeText(int flags);
    // Flag 1 the value object, else null.
    StrStoreEx* GetAttributeTextEx(int flags);
    // Kind 1: 1 when the name begins "cf" (ignoring case); kind 2: the same with "/cf";
    // 0 when it does not, -1 for any other kind.
    int IsColdFusionTag(int kind) const;

    StrStoreEx name;          // tag name (slot 0) or attribute name, located
    int hasValue;             // 1 when "=" and a value followed the name
    int quote;                // 0 none, 1 single, 2 double quotation marks
    int known;                // 1 when matched with an attribute of the tag
    int valueChecked;         // 1 when the value was accepted (or needs no check)
    int spareA;               // -1 after Reset; no check reads it
    int attributeMessage;     // 85 (unknown) or 81 (category inactive)
    int valueMessage;         // 86 by default; the value checks set others
    int insertedForRequired;  // 1 for a slot appended by the required-attribute check
    int quickClose;           // slot 0: 1 when the tag ended in "/" under XML compatibility
    int serverSide;           // -1 undecided, 1 a collapsed server-side block, 0 not one
    int spareB;               // 0 after Reset; no check reads it
    int badEntities;          // '&' in the value that are neither references nor entities
    IntStore valueIds;        // value entries valid for the attribute (message 86's list)
    StrStore expected;        // the spelling message 444 names
    StrStoreEx value;         // the value with locations (slot 0: empty)
    StrStore valueCopy;       // the value with character references decoded
};

// The first index from start up to count - 1 whose slot name equals name ignoring case,
// else -1 (also for a start at or beyond count, without comparing).
int findTagDisClass(const char* name, TagDisClass* slots, int count, int start);

// ---- Where the pieces of the token come from -----------------------------------------------

// One piece of the token: its offset in the token and the line and column of its first
// character (column -1 when it has none).
struct TokenPiece {
    int offset;
    int line;
    int column;
};

// The pieces of the token in order, kept in step with it by the tokenizer, so that the token
// can be edited without asking it for locations character by character. Grows by doubling.
class TokenPieceList {
public:
    TokenPieceList();
    ~TokenPieceList();
    TokenPieceList(const TokenPieceList&) = delete;
    TokenPieceList& operator=(const TokenPieceList&) = delete;

    // 1, or 0 when memory ran out.
    int add(int offset, int line, int column)
    {
        if (count == capacity) return addGrowing(offset, line, column);
        items[count++] = TokenPiece{offset, line, column};
        return 1;
    }
    // Takes over the other list's pieces (the other is left empty).
    void takeFrom(TokenPieceList& other);
    void clear() { count = 0; }
    int getCount() const { return count; }
    // Piece i; i must be below the count.
    const TokenPiece& get(int i) const { return items[i]; }

private:
    // add, when the list is full.
    int addGrowing(int offset, int line, int column);

    TokenPiece* items;
    int count;
    int capacity;
};

// ---- The ignore-to-closing-tag state -------------------------------------------------------

struct ignoretoclosestruct {
    ignoretoclosestruct();
    void clear();

    StrStore tagName;  // the tag whose closing tag ends the section
    int startLine;     // the current line when the start tag ended (ignoring starts)
    int tagLine;       // the line at which that start tag began
    int active;        // 1 while skipping
};

// ---- The run head --------------------------------------------------------------------------

class ArgsClass {
public:
    ArgsClass();
    virtual ~ArgsClass();
    ArgsClass(const ArgsClass&) = delete;
    ArgsClass& operator=(const ArgsClass&) = delete;

    // All six fields null or 0.
    void Clear();
    // Resolves each non-negative handle to its object (configuration type 0, job 1,
    // result 2) through the host; a negative handle leaves the field as it is. 1, or 0 when
    // a non-negative handle named no object of its type (that field becomes null).
    int SetObjects(int configHandle, int jobHandle, int resultHandle);
    // Copies the six fields.
    void CopyFrom(const ArgsClass& other);

    int window;                         // the caller's window
    ProgramConfigClass* programConfig;  // engine-wide settings (language index)
    ConfigClass* config;                // the caller's configuration (tag database)
    JobClass* job;
    ResultClass* result;
    ErrorStore* errorSink;  // the engine's global error sink
};

// ---- The validation run ---------------------------------------------------------------------

class ValidateArgsClass : public ArgsClass, public MessageRunContext {
public:
    // Every member constructed, the interpreter made, privateConfig and the other -1 fields
    // -1, docTypeFlags 0x400, restorePending 0.
    ValidateArgsClass();
    // Frees the private configuration handle (when not negative), destroys the interpreter;
    // stops being the current run.
    ~ValidateArgsClass() override;

    // Only with flag bit 1 (else 0 and nothing changes). Prepares the result (host's
    // resetResultForRun), makes the private option copy, clears the run state and makes the
    // run current. 0 on success; -2 without a configuration or result object; -1 (or the
    // reset's own negative code) when the result could not be prepared; -5 when no private
    // configuration could be made (after the engine's error box).
    int Initialize(int flags);
    // Puts back the tag database's active categories and saved flag as they were at
    // Initialize (when still pending). 0.
    int Uninitialize(int flags);
    // Only with flag bit 1: keeps a copy of the DOCTYPE text and classifies it into
    // docTypeFlags (DocType... bits, keywords matched anywhere ignoring case). 0; -1 without
    // flag bit 1.
    int SetDocType(const char* text, int flags);

    // ---- Options of the run (its private copy) ----
    // The word (OptionWord...) of the private copy, or null.
    uint32_t* getOptionWord(int wordId)
    {
        const unsigned place = static_cast<unsigned>(wordId - FirstOptionWord);
        return place < static_cast<unsigned>(OptionWordPlaces) ? optionWords[place] : nullptr;
    }
    // 1 when any bit of mask is set in the word, 0 otherwise (also without a private copy).
    int testOption(int wordId, uint32_t mask)
    {
        const unsigned place = static_cast<unsigned>(wordId - FirstOptionWord);
        return place < static_cast<unsigned>(OptionWordPlaces) && (*testedWords[place] & mask) != 0 ? 1 : 0;
    }
    // Sets or clears bits of a word of the private copy only.
    void setOption(int wordId, uint32_t mask, int on);
    // The width the report wraps its messages at (the Validator line length).
    int getReportLineLength();
    // The run's interpreter.
    Interpreter* getInterpreter() { return interpreter; }

    // ---- What the run works for, through the host (null when missing) ----
    FileStore* getDocument();
    const char* getInputName();   // job text 8000 ("" when none)
    const char* getOutputName();  // job text 8001 ("" when none)
    uint32_t getJobFlags();       // job flag word 2000
    // While the document is validated (validateDocument), the messages and the structure of
    // the run's result as they were when the validation began, without asking the host each
    // time.
    MsgStore* getMessages()
    {
        if (validatedMessages && result == validatedResult) return validatedMessages;
        return getMessagesFromHost();
    }
    StructureStore* getStructure()
    {
        if (validatedStructure && result == validatedResult) return validatedStructure;
        return getStructureFromHost();
    }
    IntStore* getCounters();
    FileStore* getReportText();     // result text 1
    FileStore* getStructureText();  // result text 2
    ErrorStore* getResultErrors();
    uint32_t* getResultFlags();
    // Adds n to a statistics counter (Counter...). The new value, or -1.
    int addToCounter(int index, int n);
    int getCounter(int index);

    // ---- MessageRunContext ----
    ConfigClass* getRunConfig() override;
    MsgStore* getRunMessages() override;
    SpecificLocation getCurrentPosition() override;  // lineLocation
    SpecificLocation getTagStart() override;         // tokenStart
    int getDocTypeFlags() override;
    const char* getRunSymbolValue(const char* name) override;

    // ---- Fields the checks use, in this order ----
    ignoretoclosestruct ignoreToClose;
    int quoteMessageLine;       // line of the last message 94 (94 at most once per line)
    int slotCount;              // slots in use: tag name plus attributes
    int parsedCount;            // slotCount right after parsing
    int attributesExpected;     // a matched tag entry says the tag should have attributes
    int tagNotChecked;          // unknown, inactive or misplaced tag: attributes not checked
    int anyAttributeAllowed;    // a matched tag entry accepts any attribute
    int endTagRule;             // of the current start tag: 0 required, 1 optional, 2 forbidden
    int currentComponent;       // structure component of the current start tag
    int spareComponent;         // stays -1
    int tagIds[TagIdListSize];  // matching, active, well-placed tag-name ids; -1 ends the list
    TagDisClass slots[TagSlotCount];
    SpecificLocation lineLocation;     // tokenizer's line cursor: its line is the current line
    SpecificLocation tokenStart;       // first character of the current token
    SpecificLocation messageLocation;  // given to the next message
    // The current token; its flags value 0 is 1 for a text token, 0 for a tag token. Every
    // reader takes it here: a token the validation loop's read handed out as a view of its
    // line (tokenPending) is made first (makePendingToken), so that no check reads a token
    // that was not made. Null when it could not be made (memory; the tokenizer's failure is
    // then TokenizerStoreFailed).
    [[nodiscard]] StrStoreEx* token()
    {
        if (tokenPending && !makePendingToken(this)) return nullptr;
        return &tokenText;
    }
    // Makes a token handed out as a view for a run that ends with it, as it was read (a
    // failure is kept as the tokenizer's and the run ends all the same).
    void completeToken() { (void)token(); }
    // The token as the tokenizer fills it, made or not: for the tokenizer and for tests of it.
    StrStoreEx& tokenBeingRead() { return tokenText; }
    IntStore shownDisplayTexts;  // tag entries whose display text was already shown
    // currentMessage and messageText come from MessageRunContext.
    StrStoreEx workBuffer;           // the catalogs' work buffer
    ErrorStore catalogErrors;        // the catalogs' error record
    int savedSavedFlag;              // the tag database's saved flag at Initialize
    IntStore savedActiveCategories;  // its active categories at Initialize
    int privateConfig;               // handle of the private configuration copy, -1 none
    CfgStore* tagDatabase;           // the tag database of the caller's configuration
    int notCheckedAtEnd;             // next start-tag component left out of the end checks
    int framesetSeen;                // a frameset start tag was found in place in this run
    int bodyClosed;                  // a closing tag of the page's body closed it in this run
    int headSeen;                    // a head start tag was found in place in this run
    int bodySeen;                    // a body start tag was found in place in html in this run
    int noframesBodyEnded;           // the open noframes (component index) of a page of frames
                                     // whose body a closing tag ended, -2 when none
    // The page's body or frameset may have ended: what follows may stand only in html.
    bool pageMayHaveEnded() const { return framesetSeen || bodyClosed; }
    ErrorStore runErrors;            // why a run failed (99091201, 99091202, ...)
    // The document was decoded from a wide page that ends in a cut unit: its text ends in the
    // U+FFFD that stands for those bytes, which the run reports.
    bool documentEndsInCutUnit = false;
    int restorePending;              // 1 between Initialize and Uninitialize
    int docTypeFlags;                // DocType... bits
    int mivaEnabled;                 // word 1000 bit 0x2000 of the private copy at Initialize
    // Work lists of the start-tag and value checks: attribute ids used and value entries
    // accepted for the current tag.
    IntStore usedAttributeIds;
    IntStore acceptedValueIds;
    // The placement check's view of each tag-name entry as a container, by id: whether it is
    // an ordinary tag, its name, and its tag range in this run's structure. Emptied at
    // Initialize and whenever the tag database changes under the run (tagidentify_lookups.cpp), so
    // that nothing of an earlier run's structure or database is ever used.
    struct ContainerSlot {
        const StructureStoreTagRangeDataClass* range = nullptr;
        const char* name = nullptr;  // null: not an ordinary tag with a name
        int rangesSeen = -1;         // tag range count when range was looked up (-1 never)
        int kind = -1;               // the entry's kind (-1 no entry)
        signed char known = 0;       // 1 once kind and name are taken
        signed char isBody = 0;
    };
    std::vector<ContainerSlot> containerSlots;
    // The placement check's lists of a tag-name entry, by id, made on first use: its pseudo
    // containers in the order they are tried (id * 4 + 1 for an excluded one, + 2 for the
    // first-tag kind) and its ordinary allowed and excluded containers.
    struct PlacementPlan {
        std::vector<int> pseudo;
        std::vector<int> allowed;
        std::vector<int> excluded;
        signed char known = 0;
        // Properties 0-3 of the entry (end-tag rule, ignore to the closing tag, display when
        // used, attributes expected), once propertiesKnown is 1.
        signed char propertiesKnown = 0;
        int properties[4] = {0, 0, 0, 0};
        // 1 when the entry links the "(ignore all)" attribute, 0 not, -1 not looked at yet.
        signed char ignoreAll = -1;
    };
    std::vector<PlacementPlan> placementPlans;
    // Kinds of the tag database's categories by id, taken on first use (-2 not yet).
    std::vector<int> categoryKinds;
    const void* containerSlotsStructure = nullptr;
    // Which run this is: a number no other run of the process has had, taken when the object
    // is made and again at every Initialize. What the checks keep for a run (in caches or in
    // the lists above) is keyed on it, so that a later run in the same object never takes the
    // earlier one's data for its own.
    uint64_t runSerial;
    // What the checks keep for the run (their caches and lists), freed with it.
    RunCaches caches;
    // Whether the parser's list of the start tags whose end tag is required (tagparse.cpp)
    // holds every such tag of this run: 0 none noted yet, 1 all of them (for the structure
    // below), 2 not (the list started over after the first of them, or another structure).
    int requiredListState = 0;
    const void* requiredListStructure = nullptr;
    StrStore docTypeText;  // the DOCTYPE text SetDocType was given

    // ---- Tokenizer state (kept from its reset call to the end of the run) ----
    const char* scanCursor;      // into the text of the current line
    const char* currentLine;     // null when a new line must be fetched
    int currentLineLength;       // bytes of the current line
    TokenPieceList tokenPieces;  // where the pieces of the token come from
    int tokenizerFailure;        // why readNextToken last answered 0 (see tokenizer.h)
    // The document the tokenizer was reset on, and the job it belongs to.
    FileStore* scanDocument = nullptr;
    JobClass* scanJob = nullptr;
    // What the tokenizer saw in the last tag token it handed out (TokenMark... bits).
    int tokenMarks = 0;
    // 1 when the last token handed out is a closing tag the tokenizer saw to be plain: on one
    // line, '/' and at least one more character, none of them white space, a control
    // character, '=', a quotation mark, '<' or '#', and no '/' at its end; else 0.
    int tokenPlainClosing = 0;
    // 1 when the last token handed out is text, else 0: the value the tokenizer also writes
    // as flag value 0 of the token, kept here where the validation loop reads it per token.
    int tokenIsText = 0;
    // A start tag on one line, or a plain closing tag, that the validation loop's read handed
    // out as a view of its line (tokenPending 1): its characters, the first one at
    // tokenStart; or a text of one line (tokenIsText 1 too), the first character at its own
    // column of the current line (lineLocation). The token itself is left empty until
    // something needs it (makePendingToken, tokenizer.h).
    int tokenPending = 0;
    int pendingTagLength = 0;
    const char* pendingTagText = nullptr;
    // The place of the blank that joins a line of the token to the next one, while the
    // tokenizer holds such a blank back.
    SpecificLocation joiningBlankPlace;
    // The structure getStructure answers while a validation is under way (null at any other
    // time) and the result it belongs to; set and cleared by validateDocument only.
    StructureStore* validatedStructure = nullptr;
    ResultClass* validatedResult = nullptr;
    MsgStore* validatedMessages = nullptr;
    // A hint the validated messages are known to hold as a comment (0 none): sending it again
    // has no effect for the rest of the validation. Set by the checks, cleared with the above.
    int hintAlreadyKept = 0;

    // ---- Texts made after the run ----
    // Takes what the result texts read of the run's configuration and job as they stand at
    // the end of the run, so that the texts can be made later, whatever becomes of them: the
    // option words (copied, and read from the copies from now on), the report line length
    // and the job flags. From then on the run's document is `document` (setKeptDocument),
    // not the job's. Undone by Initialize.
    void keepForLaterTexts(FileStore* document);
    // The document a kept run reads from now on (null: none).
    void setKeptDocument(FileStore* document) { keptDocument = document; }

private:
    StrStoreEx tokenText;  // the current token (token())
    friend ValidateArgsClass* getCurrentRun();
    friend void setCurrentRun(ValidateArgsClass* run);
    static ValidateArgsClass* current;  // the run in progress

    // The messages and the structure of the result, asked of the host.
    MsgStore* getMessagesFromHost();
    StructureStore* getStructureFromHost();
    // Sets runConfig and the places of its option words.
    void setRunConfig(ConfigClass* config);
    // The option words are numbered from 1000 (ValidatorFlags40) to 1022; the numbers in
    // between that name no word have no place.
    static constexpr int FirstOptionWord = 1000;
    static constexpr int OptionWordPlaces = 23;
    uint32_t* optionWords[OptionWordPlaces] = {};
    // The words testOption reads, never null: each that of optionWords, or a word without
    // bits where there is none (the checks test options many times per tag).
    const uint32_t* testedWords[OptionWordPlaces];
    static const uint32_t noOptionBits;
    // Takes optionWords into testedWords.
    void takeTestedWords();

    ConfigClass* runConfig;    // the object behind privateConfig, null when none
    Interpreter* interpreter;  // owned

    // What keepForLaterTexts took.
    int keptForLater = 0;
    FileStore* keptDocument = nullptr;
    uint32_t keptJobFlags = 0;
    int keptLineLength = 0;
    uint32_t keptWords[OptionWordPlaces] = {};
};

// The run in progress; null between runs. Setting it also makes it the message catalogs'
// current run.
inline ValidateArgsClass* getCurrentRun() { return ValidateArgsClass::current; }
void setCurrentRun(ValidateArgsClass* run);
