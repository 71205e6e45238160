// The working state of one validation run.
#include "engine/validateargs.h"

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <new>

#include "engine/cfgstore.h"
#include "engine/checks.h"
#include "engine/configclass.h"
#include "engine/interpreter.h"
#include "foundation/allocation.h"
#include "foundation/asciichars.h"

namespace {

// Not owned: nothing here deletes the host. It is null until setValidationHost is called, so each
// use below tests it first.
ValidationHost* installedHost = nullptr;

// The serial number of the latest run made or started in the process.
std::atomic<uint64_t> lastRunSerial{0};

// fetch_add gives the value before the addition, so adding 1 makes the first serial 1, and 0 can
// stand for no run. Relaxed order is enough because only the uniqueness of the number matters; no
// other data is published through it.
uint64_t nextRunSerial() { return lastRunSerial.fetch_add(1, std::memory_order_relaxed) + 1; }

}  // namespace

// ---- Host and current run -------------------------------------------------------------------

ValidationHost::ValidationHost() = default;
ValidationHost::~ValidationHost()
{
    // Only the installed host takes itself out. Destroying some other host must leave the
    // installed one in place.
    if (installedHost == this) installedHost = nullptr;
}

int ValidationHost::showsProgress(ValidateArgsClass*) { return 1; }

int ValidationHost::shareReportLines(ResultClass*, int, int) { return 0; }

int ValidationHost::deferResultTexts(ResultClass*, ValidateArgsClass*) { return 0; }

void setValidationHost(ValidationHost* host) { installedHost = host; }

ValidationHost* getValidationHost() { return installedHost; }

ValidateArgsClass* ValidateArgsClass::current = nullptr;

// Keeps the current run and the run that messages belong to in step. Null clears both.
void setCurrentRun(ValidateArgsClass* run)
{
    ValidateArgsClass::current = run;
    setCurrentMessageRun(run);
}

// ---- TagDisClass ------------------------------------------------------------------------------

TagDisClass::TagDisClass()
    : hasValue(0),
      quote(0),
      known(0),
      valueChecked(0),
      spareA(-1),
      attributeMessage(85),
      valueMessage(86),
      insertedForRequired(0),
      quickClose(0),
      serverSide(-1),
      spareB(0),
      badEntities(0)
{}

// With flags 1 the text is stored as written in value, and the call then goes on as flags 2, which
// makes the decoded copy. Flags 2 alone renews valueCopy and leaves value untouched. Other flags
// change nothing and give -1.
int TagDisClass::SetAttributeText(const char* text, int flags)
{
    if (flags == 1) {
        value.setString(text ? text : "", 0);
        flags = 2;
    }
    if (flags != 2) return -1;
    if (!text) {
        valueCopy.clear();
        return 0;
    }
    valueCopy.setString(text);
    // Decodes the copy in place, so value still holds the entities as the document wrote them.
    badEntities = valueCopy.decodeEntities(isKnownEntity, 3);
    return 0;
}

// Stores the raw value and then has SetAttributeText build the decoded copy from it. Flags 2 is
// passed there because value is already set and must not be stored a second time.
int TagDisClass::SetAttributeTextEx(const StrStoreEx* text, int flags)
{
    if (flags != 1) return -1;
    // The caller may pass the slot's own value, as GetAttributeTextEx(1) hands it out. It is then
    // not assigned to itself, and only the decoded copy is renewed.
    if (text && text != &value)
        value = *text;
    else if (!text)
        value.reset(0);
    return SetAttributeText(text ? value.getString() : nullptr, 2);
}

const char* TagDisClass::GetAttributeText(int flags)
{
    if (flags == 1) return value.getString();
    if (flags == 2) return valueCopy.getString();
    return nullptr;
}

// The pointer leads to the slot's own value. A change made through it does not reach valueCopy
// until SetAttributeTextEx is called with the same pointer.
StrStoreEx* TagDisClass::GetAttributeTextEx(int flags) { return flags == 1 ? &value : nullptr; }

// Kind 1 looks for an opening name and kind 2 for a closing one: "CFSET" gives 1 for kind 1,
// "/cfif" gives 1 for kind 2 and 0 for kind 1. An unknown kind gives -1, which is not zero, so the
// answer cannot be used as a plain yes or no for such a kind.
int TagDisClass::IsColdFusionTag(int kind) const
{
    if (kind == 1) return ascii::beginsNoCase(name.getString(), "cf") ? 1 : 0;
    if (kind == 2) return ascii::beginsNoCase(name.getString(), "/cf") ? 1 : 0;
    return -1;
}

// Gives the index of the first slot at or after start with this name, ignoring case, or -1. To
// find a repeated attribute, call again with the last index plus 1; a start at or beyond count
// simply gives -1.
int findTagDisClass(const char* name, TagDisClass* slots, int count, int start)
{
    if (!name || !slots) return -1;
    if (start < 0) start = 0;
    for (int i = start; i < count; ++i) {
        if (slots[i].name.isEqualNoCase(name)) return i;
    }
    return -1;
}

// ---- TokenPieceList ----------------------------------------------------------------------------

TokenPieceList::TokenPieceList() : items(nullptr), count(0), capacity(0) {}

// The block is released with free, so whatever fills items must get it from the same allocation
// family, never from new[].
TokenPieceList::~TokenPieceList() { std::free(items); }

// Appends a piece, enlarging the block when it is full: 8 places first, then 16, 32 and so on.
// Gives 0 when there is no room, with the pieces already stored unchanged.
int TokenPieceList::addGrowing(int offset, int line, int column)
{
    if (count == capacity) {
        // The capacity is compared with half the limit before doubling, so the int cannot
        // overflow: 536870912 places would become the limit 0x3fffffff, not twice as many.
        int grown = capacity < 8 ? 8 : (capacity > 0x3fffffff / 2 ? 0x3fffffff : capacity * 2);
        // At the limit the new size equals the count. Going on would write one piece past the end
        // of the block.
        if (grown <= count) return 0;
        // The result is held apart from items until it is known to be good. On failure the old
        // block is still owned by the list and freed by its destructor.
        void* fresh = qor::memory::reallocate(items, sizeof(TokenPiece) * static_cast<size_t>(grown));
        if (!fresh) return 0;
        items = static_cast<TokenPiece*>(fresh);
        capacity = grown;
    }
    items[count++] = TokenPiece{offset, line, column};
    return 1;
}

// Moves the block over without copying the pieces, after freeing the list's own. The other list is
// left empty with capacity 0 and can be filled again.
void TokenPieceList::takeFrom(TokenPieceList& other)
{
    // Without this test a list given to itself would free its block and lose its pieces.
    if (&other == this) return;
    std::free(items);
    items = other.items;
    count = other.count;
    capacity = other.capacity;
    // Both destructors would free the same block if the other list kept its pointer.
    other.items = nullptr;
    other.count = 0;
    other.capacity = 0;
}

// ---- ignoretoclosestruct -----------------------------------------------------------------------

ignoretoclosestruct::ignoretoclosestruct() : startLine(0), tagLine(0), active(0) {}

void ignoretoclosestruct::clear()
{
    tagName.clear();
    startLine = 0;
    tagLine = 0;
    active = 0;
}

// ---- ArgsClass ----------------------------------------------------------------------------------

ArgsClass::ArgsClass()
    : window(0), programConfig(nullptr), config(nullptr), job(nullptr), result(nullptr), errorSink(nullptr)
{}

ArgsClass::~ArgsClass() = default;

void ArgsClass::Clear()
{
    window = 0;
    programConfig = nullptr;
    config = nullptr;
    job = nullptr;
    result = nullptr;
    errorSink = nullptr;
}

// Looks up each handle that is not negative; a negative one leaves its member as it was.
// SetObjects(3, -1, 7) replaces config and result and keeps job. A failed lookup sets that member
// to null and makes the answer 0, but the remaining handles are still handled.
int ArgsClass::SetObjects(int configHandle, int jobHandle, int resultHandle)
{
    ValidationHost* host = getValidationHost();
    int ok = 1;
    if (configHandle >= 0) {
        config =
            host ? static_cast<ConfigClass*>(host->getObjectByHandle(configHandle, ObjectTypeConfiguration))
                 : nullptr;
        if (!config) ok = 0;
    }
    if (jobHandle >= 0) {
        job = host ? static_cast<JobClass*>(host->getObjectByHandle(jobHandle, ObjectTypeJob)) : nullptr;
        if (!job) ok = 0;
    }
    if (resultHandle >= 0) {
        result = host ? static_cast<ResultClass*>(host->getObjectByHandle(resultHandle, ObjectTypeResult))
                      : nullptr;
        if (!result) ok = 0;
    }
    return ok;
}

// Copies the pointers only, so both objects then refer to the same configuration, job and result.
void ArgsClass::CopyFrom(const ArgsClass& other)
{
    window = other.window;
    programConfig = other.programConfig;
    config = other.config;
    job = other.job;
    result = other.result;
    errorSink = other.errorSink;
}

// ---- ValidateArgsClass ----------------------------------------------------------------------------

ValidateArgsClass::ValidateArgsClass()
    : quoteMessageLine(0),
      slotCount(0),
      parsedCount(0),
      attributesExpected(0),
      tagNotChecked(0),
      anyAttributeAllowed(0),
      endTagRule(-1),
      currentComponent(-1),
      spareComponent(-1),
      savedSavedFlag(0),
      privateConfig(-1),
      tagDatabase(nullptr),
      notCheckedAtEnd(0),
      framesetSeen(0),
      bodyClosed(0),
      headSeen(0),
      bodySeen(0),
      noframesBodyEnded(-2),
      restorePending(0),
      docTypeFlags(DocTypeNotSeen),
      mivaEnabled(0),
      runSerial(nextRunSerial()),
      scanCursor(nullptr),
      currentLine(nullptr),
      currentLineLength(0),
      tokenizerFailure(0),
      runConfig(nullptr),
      interpreter(qor::memory::create<Interpreter>())
{
    for (int i = 0; i < TagIdListSize; ++i) tagIds[i] = -1;
    // Points the tested words at noOptionBits, so options can be tested before Initialize has
    // taken a configuration.
    takeTestedWords();
    currentMessage = nullptr;
    messageText[0] = '\0';
}

ValidateArgsClass::~ValidateArgsClass()
{
    // Clearing the current run clears the message run too. The second test is for a run that
    // messages still refer to although another run, or none, is current.
    if (getCurrentRun() == this)
        setCurrentRun(nullptr);
    else if (getCurrentMessageRun() == this)
        setCurrentMessageRun(nullptr);
    ValidationHost* host = getValidationHost();
    if (privateConfig >= 0 && host) host->freeHandle(privateConfig);
    privateConfig = -1;
    // The option words may point into the private configuration just released, so they are dropped
    // with it.
    setRunConfig(nullptr);
    delete interpreter;
    interpreter = nullptr;
}

// Readies the run for its job, and may be called again on the same object. Without bit 1 in flags
// it does nothing and gives 0. It gives -2 without a result or configuration, -1 without a host or
// when the result cannot be reset, and -5 when no private configuration can be made. The run
// becomes current only at the end, after all of these have passed.
int ValidateArgsClass::Initialize(int flags)
{
    if (!(flags & 1)) return 0;
    if (!result) return -2;
    ValidationHost* host = getValidationHost();
    if (!host) return -1;
    // This comes before the test of config, so a run without a configuration answers -2 with its
    // result already reset.
    int reset = host->resetResultForRun(result, this, 1);
    if (!config) return -2;
    if (reset < 0) return -1;
    // The message store was made anew: nothing the catalogs built before belongs to it.
    currentMessage = nullptr;
    // The result has made any texts it kept this run for: the run reads its job again.
    keptForLater = 0;
    keptDocument = nullptr;

    // Taken from the given configuration, not from the private copy made below. This is the store
    // whose state Uninitialize puts back.
    tagDatabase = config->GetCfgStore();

    // A run started again still holds the copy of its last start. It is released before a new one
    // is asked for.
    if (privateConfig >= 0) host->freeHandle(privateConfig);
    privateConfig = -1;
    setRunConfig(nullptr);
    int handle = host->newPrivateConfiguration(config);
    ConfigClass* copy =
        handle >= 0 ? static_cast<ConfigClass*>(host->getObjectByHandle(handle, ObjectTypeConfiguration))
                    : nullptr;
    if (!copy) {
        // A handle may exist although its object cannot be fetched; it is given back here because
        // privateConfig does not hold it yet.
        if (handle >= 0) host->freeHandle(handle);
        host->showErrorBox(-5, "", "");
        return -5;
    }
    privateConfig = handle;
    setRunConfig(copy);

    mivaEnabled = testOption(OptionWordValidator, ValidatorBits::MivaBlocks);

    for (int i = 0; i < TagIdListSize; ++i) tagIds[i] = -1;
    workBuffer.reset(1);
    catalogErrors.clear();
    runErrors.clear();
    tokenText.reset(1);
    docTypeText.clear();
    containerSlots.clear();
    placementPlans.clear();
    categoryKinds.clear();
    containerSlotsStructure = nullptr;
    // An object used again keeps its address but gets a new serial, so anything remembered by
    // serial from the earlier start no longer matches.
    runSerial = nextRunSerial();
    requiredListState = 0;
    requiredListStructure = nullptr;
    docTypeFlags = DocTypeNotSeen;
    messageText[0] = '\0';

    quoteMessageLine = 0;
    slotCount = 0;
    parsedCount = 0;
    attributesExpected = 0;
    tagNotChecked = 0;
    anyAttributeAllowed = 0;
    endTagRule = -1;
    currentComponent = -1;
    spareComponent = -1;
    ignoreToClose.clear();
    shownDisplayTexts.clear();
    usedAttributeIds.clear();
    acceptedValueIds.clear();

    lineLocation = SpecificLocation();
    // The two locations below are copies of this one, so it has to be moved to the first line
    // before they are assigned.
    lineLocation.resetToFirstLine();
    messageLocation = lineLocation;
    tokenStart = lineLocation;

    scanCursor = nullptr;
    currentLine = nullptr;
    currentLineLength = 0;
    tokenPieces.clear();
    tokenizerFailure = 0;
    // Forgets the document of the last tokenizer reset, which could otherwise be taken for the
    // document of this run.
    scanDocument = nullptr;
    scanJob = nullptr;
    tokenMarks = 0;
    tokenPlainClosing = 0;
    tokenPending = 0;
    pendingTagLength = 0;
    // A pending tag is a view of a line in the document, so a view from an earlier run must not
    // survive into this one.
    pendingTagText = nullptr;
    validatedStructure = nullptr;
    validatedResult = nullptr;
    validatedMessages = nullptr;
    hintAlreadyKept = 0;

    if (tagDatabase) {
        // The saved flag and active categories are noted before the run can change them, for
        // Uninitialize to restore.
        savedSavedFlag = tagDatabase->IsSaved();
        savedActiveCategories = tagDatabase->GetActiveCategories();
    } else {
        savedSavedFlag = 0;
        savedActiveCategories.clear();
    }
    notCheckedAtEnd = 0;
    framesetSeen = 0;
    bodyClosed = 0;
    headSeen = 0;
    bodySeen = 0;
    noframesBodyEnded = -2;
    // Set only after the values above are saved, so Uninitialize has something valid to put back.
    restorePending = 1;
    setCurrentRun(this);
    return 0;
}

// Restores the tag database once per successful Initialize; a second call finds restorePending 0
// and does nothing.
int ValidateArgsClass::Uninitialize(int)
{
    if (restorePending == 1) {
        if (tagDatabase) {
            tagDatabase->SetActiveCategories(savedActiveCategories);
            // The flag is set after the categories, so it ends with the saved value whatever
            // setting the categories does to it.
            tagDatabase->SetSaved(savedSavedFlag);
        }
        restorePending = 0;
    }
    return 0;
}

// Keeps the declaration as written in docTypeText and derives docTypeFlags from a copy with its
// white space evened out. Null or empty text gives DocTypeEmpty alone.
int ValidateArgsClass::SetDocType(const char* text, int flags)
{
    if (!(flags & 1)) return -1;
    docTypeText.setString(text ? text : "");
    docTypeFlags = 0;
    if (!text || !*text) {
        docTypeFlags = DocTypeEmpty;
        return 0;
    }
    // One blank for each run of white space, none at the end: keywords such as "HTML 4.0"
    // then match however the declaration was spaced.
    StrStore work(0, static_cast<int>(std::strlen(text)) + 1);
    bool pendingBlank = false;
    for (const char* p = text; *p; ++p) {
        if (ascii::isSpace(*p)) {
            pendingBlank = true;
            continue;
        }
        // The blank is written only when another character follows, and not at the start, so "
        // HTML   4.0 " becomes "HTML 4.0".
        if (pendingBlank && work.getStringLength() > 0) work.addString(" ", 1);
        pendingBlank = false;
        work.addString(p, 1);
    }
    static const struct {
        const char* keyword;
        int bit;
    } keywords[] = {
        {"strict", DocTypeStrict},
        {"transitional", DocTypeTransitional},
        {"frameset", DocTypeFrameset},
        {"HTML 4.0", DocTypeHtml40},
        {"XHTML", DocTypeXhtml},
        {"XHTML 1.1", DocTypeXhtml11},
        {"XHTML 1.0", DocTypeXhtml10},
        {"HTML", DocTypeHtml},
        {"XHTML Basic", DocTypeXhtmlBasic},
    };
    // The keywords are looked for anywhere in the text without regard to case, so several bits can
    // be set at once. "XHTML 1.0 Strict" sets the strict, XHTML and XHTML 1.0 bits and also
    // DocTypeHtml, because "XHTML" contains "HTML". Code that needs plain HTML must therefore test
    // DocTypeXhtml as well.
    for (const auto& k : keywords) {
        if (findNoCase(work.getString(), k.keyword) >= 0) docTypeFlags |= k.bit;
    }
    return 0;
}

// Null drops the configuration, and all option words then read as zero. The configuration is not
// owned here; privateConfig holds its handle.
void ValidateArgsClass::setRunConfig(ConfigClass* config)
{
    runConfig = config;
    // The words live in the configuration object as long as it does: the checks ask for
    // them many times per tag, so their places are taken once.
    for (int i = 0; i < OptionWordPlaces; ++i)
        optionWords[i] = config ? config->GetFlagWord(FirstOptionWord + i) : nullptr;
    takeTestedWords();
}

// One shared zero word stands in for each missing option word, so a test can read it without
// checking for null.
const uint32_t ValidateArgsClass::noOptionBits = 0;

// optionWords keeps null for a missing word, while testedWords is never null. It has to be called
// after every change to optionWords, or tests would go on reading the old places.
void ValidateArgsClass::takeTestedWords()
{
    for (int i = 0; i < OptionWordPlaces; ++i)
        testedWords[i] = optionWords[i] ? optionWords[i] : &noOptionBits;
}

int ValidateArgsClass::getReportLineLength()
{
    if (keptForLater) return keptLineLength;
    return runConfig ? runConfig->Validator.LineLength : DefaultLineLength;
}

// Copies the settings that later texts depend on into the run, so these no longer depend on the
// configuration or on asking the host for the job.
void ValidateArgsClass::keepForLaterTexts(FileStore* document)
{
    // This and the job flags are read while keptForLater is still unset on a first call; once it
    // is set, the getters answer from the kept fields themselves.
    keptLineLength = getReportLineLength();
    keptJobFlags = getJobFlags();
    for (int i = 0; i < OptionWordPlaces; ++i) {
        if (optionWords[i]) {
            keptWords[i] = *optionWords[i];
            // From here the word is the run's own copy, so later changes to the configuration do
            // not show in it.
            optionWords[i] = &keptWords[i];
        }
    }
    takeTestedWords();
    keptDocument = document;
    keptForLater = 1;
}

void ValidateArgsClass::setOption(int wordId, uint32_t mask, int on)
{
    uint32_t* word = getOptionWord(wordId);
    if (word) setFlagBits(word, mask, on);
}

// After keepForLaterTexts this is the document given there, and the host is not asked. Otherwise
// it is null without a host or a job.
FileStore* ValidateArgsClass::getDocument()
{
    if (keptForLater) return keptDocument;
    ValidationHost* host = getValidationHost();
    return host && job ? host->getJobDocument(job) : nullptr;
}

const char* ValidateArgsClass::getInputName()
{
    ValidationHost* host = getValidationHost();
    const char* text = host && job ? host->getJobText(job, JobTextInputName) : nullptr;
    return text ? text : "";
}

const char* ValidateArgsClass::getOutputName()
{
    ValidationHost* host = getValidationHost();
    const char* text = host && job ? host->getJobText(job, JobTextOutputName) : nullptr;
    return text ? text : "";
}

uint32_t ValidateArgsClass::getJobFlags()
{
    if (keptForLater) return keptJobFlags;
    ValidationHost* host = getValidationHost();
    return host && job ? host->getJobFlags(job) : 0;
}

MsgStore* ValidateArgsClass::getMessagesFromHost()
{
    ValidationHost* host = getValidationHost();
    return host && result ? host->getResultMessages(result) : nullptr;
}

StructureStore* ValidateArgsClass::getStructureFromHost()
{
    ValidationHost* host = getValidationHost();
    return host && result ? host->getResultStructure(result) : nullptr;
}

IntStore* ValidateArgsClass::getCounters()
{
    ValidationHost* host = getValidationHost();
    return host && result ? host->getResultCounters(result) : nullptr;
}

// The host tells a result's two texts apart by number: 1 is the report and 2 the structure text.
FileStore* ValidateArgsClass::getReportText()
{
    ValidationHost* host = getValidationHost();
    return host && result ? host->getResultText(result, 1) : nullptr;
}

FileStore* ValidateArgsClass::getStructureText()
{
    ValidationHost* host = getValidationHost();
    return host && result ? host->getResultText(result, 2) : nullptr;
}

ErrorStore* ValidateArgsClass::getResultErrors()
{
    ValidationHost* host = getValidationHost();
    return host && result ? host->getResultErrors(result) : nullptr;
}

uint32_t* ValidateArgsClass::getResultFlags()
{
    ValidationHost* host = getValidationHost();
    return host && result ? host->getResultFlags(result) : nullptr;
}

// Adds n to a counter and gives the new value: a counter at 4 with n 3 gives 7. It gives -1 when
// there are no counters, the index is out of range or the store cannot be enlarged.
int ValidateArgsClass::addToCounter(int index, int n)
{
    IntStore* counters = getCounters();
    if (!counters || index < 0 || index >= StatisticsCounterCount) return -1;
    // The store is sized for all counters at the first one it lacks, not just up to this index, so
    // later counters find their place.
    if (counters->getCount() <= index && !counters->setSize(StatisticsCounterCount, 0)) return -1;
    int value = counters->getValue(index) + n;
    counters->setValue(index, value, 0, 0);
    return value;
}

// A counter that has no place yet reads as 0; unlike addToCounter, this does not enlarge the
// store.
int ValidateArgsClass::getCounter(int index)
{
    IntStore* counters = getCounters();
    if (!counters || index < 0 || index >= counters->getCount()) return 0;
    return counters->getValue(index);
}

ConfigClass* ValidateArgsClass::getRunConfig() { return runConfig; }

MsgStore* ValidateArgsClass::getRunMessages() { return getMessages(); }

SpecificLocation ValidateArgsClass::getCurrentPosition() { return lineLocation; }

SpecificLocation ValidateArgsClass::getTagStart() { return tokenStart; }

int ValidateArgsClass::getDocTypeFlags() { return docTypeFlags; }

const char* ValidateArgsClass::getRunSymbolValue(const char* name)
{
    if (!interpreter || !name) return nullptr;
    return interpreter->getSymbols().getValueByName(name, 0);
}
