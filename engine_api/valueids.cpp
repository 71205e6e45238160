// The get and set functions of the value identifiers.
#include "engine_api/valueids.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>

#include "engine/cfgstore.h"
#include "engine/configclass.h"
#include "engine/interpreter.h"
#include "engine/msgstore.h"
#include "engine/structurestore.h"
#include "engine/widedocument.h"
#include "engine_api/errorreport.h"
#include "engine_api/handletable.h"
#include "engine_api/jobclass.h"
#include "engine_api/progress.h"
#include "engine_api/resultclass.h"
#include "foundation/pointerarraymanager.h"

namespace qorapi {

// The text QorGetString3 answers for ValueVersionText. The short text (EngineVersionText) and the
// number QorGetInteger3 answers (EngineVersionNumber) are constants of their own, so a new version
// has to be entered in all three places or the ids disagree.
const char* const EngineVersionLongText = "3.5000";

namespace {

// These three casts check nothing. The caller must have looked at objectType first and picked the
// matching cast; a wrong one would read and write the object through another class's layout.
ConfigClass* asConfig(ValidatorBaseClass* object) { return static_cast<ConfigClass*>(object); }
JobClass* asJob(ValidatorBaseClass* object) { return static_cast<JobClass*>(object); }
ResultClass* asResult(ValidatorBaseClass* object) { return static_cast<ResultClass*>(object); }

// One shared bit is enough: test(4, 6) is 1, test(4, 3) is 0, and a mask of 0 gives 0 for any
// word. The result is brought down to 0 or 1 so that a flag in bit 31 cannot come back as a
// negative number, which callers read as an error code.
int test(uint32_t word, int mask) { return (word & static_cast<uint32_t>(mask)) != 0 ? 1 : 0; }

// Ids 1008-1020: whole option words (1008-1014 the words of 1000-1006, 1015-1020 the six
// numbered option words); null for any other id.
uint32_t* wholeWord(ConfigClass* config, int id)
{
    // The whole-word ids run parallel to the single-flag ids, so the distance from the first one
    // carries over: 1010 is two past 1008 and gives the word of 1002. A new id in one range needs
    // its partner at the same distance in the other.
    if (id >= ValueFirstWholeWord && id <= ValueLastWholeWord)
        return config->GetFlagWord(ValueValidatorFlags + (id - ValueFirstWholeWord));
    // Here the distance is the array index: 1015 gives element 0 and 1020 element 5. Widening the
    // id range without lengthening NumberedFlags would hand out a pointer past its end.
    if (id >= ValueFirstNumberedWord && id <= ValueLastNumberedWord)
        return &config->Validator.NumberedFlags[id - ValueFirstNumberedWord];
    // Null is no error yet. QorGetFlag and QorSetFlag then try the id as a word of single flags
    // and report a bad id when that finds nothing either.
    return nullptr;
}

// The C library's decimal conversion, kept within 32 bits.
int decimalValue(const char* text)
{
    errno = 0;
    // Leading blanks are skipped and reading stops at the first character that is no digit: "
    // 12ab" gives 12. A text without a number gives 0, and the caller is not told.
    long value = std::strtol(text, nullptr, 10);
    // Matters where long has 64 bits: "3000000000" arrives whole and would change its value in the
    // cast below; here it becomes 2147483647. With a 32-bit long, strtol has already stopped at
    // the limit itself.
    if (value > INT_MAX) return INT_MAX;
    if (value < INT_MIN) return INT_MIN;
    return static_cast<int>(value);
}

// Holds the text QorGetString answers for ValueInputExtension. It is built on first use and shared
// by all handles, so the next request for that id, even for another job, replaces the text; a
// caller that needs it longer must copy it.
StrStore& extensionBuffer()
{
    static StrStore buffer;
    return buffer;
}

// The same arrangement for the prefix QorGetString6 answers. It is a buffer of its own so that
// asking for the prefix leaves an extension text handed out earlier untouched.
StrStore& cssPrefixBuffer()
{
    static StrStore buffer;
    return buffer;
}

}  // namespace

// ---- Flags ----------------------------------------------------------------------------------

int QorGetFlag(int handle, int id, int mask)
{
    // The handle functions share a pattern of codes: -2 for a handle without an object, then -3,
    // -4 and -5 for an id that does not fit a configuration, a job or a result. Codes further down
    // belong to the single function, so keep new ones clear of these.
    ValidatorBaseClass* object = GetObjectByHandle(handle, -1);
    if (!object) return QorError(-2, "QorGetFlag", ReasonBadHandle);
    switch (object->objectType) {
        case ObjectTypeConfiguration: {
            ConfigClass* config = asConfig(object);
            if (id == ValueNumberedOption) {
                // For this id the mask is the number of an option, not a set of bits, and 0 names
                // no option. It is turned away before the lookup, which would otherwise let it
                // pass as an unknown option that counts as on.
                if (mask == 0) return QorError(-8, "QorGetFlag", ReasonBadFlag);
                int bit = -1;
                // The lookup answers two things, the word and the place of the option's bit within
                // it. The place is used only after the word has been found to be there; shifting
                // by the initial -1 would be undefined.
                const uint32_t* word = config->GetNumberedOptionWord(mask, &bit);
                // An option number outside the defined ranges counts as switched on.
                if (!word) return 1;
                return (*word >> bit) & 1u;
            }
            // The word goes back as it stands and the mask plays no part. A word with bit 31 set
            // therefore comes back as a negative number, which for these ids is a value and not a
            // code.
            if (const uint32_t* word = wholeWord(config, id)) return static_cast<int32_t>(*word);
            if (const uint32_t* word = config->GetFlagWord(id)) return test(*word, mask);
            return QorError(-3, "QorGetFlag", ReasonBadValueId);
        }
        case ObjectTypeJob: {
            JobClass* job = asJob(object);
            if (id == ValueJobFlags) return test(job->flags, mask);
            if (id == ValueIsToolJob) {
                // This yes-or-no question has 1 as its one valid mask. Any other mask gets -6
                // directly, without a call of QorError.
                if (mask != 1) return -6;
                // Relies on the tool types lying side by side, from the lower-case tool to the
                // copy. A tool type added outside that range would be answered as no tool job.
                return job->jobType >= JobTypeLowerCase && job->jobType <= JobTypeCopyText ? 1 : 0;
            }
            return QorError(-4, "QorGetFlag", ReasonBadValueId);
        }
        case ObjectTypeResult: {
            ResultClass* result = asResult(object);
            if (id == ValueResultFlags) return test(result->flags, mask);
            if (id == ValueResultState) {
                // The mask selects a question here and is compared as a whole: 1 asks whether the
                // run found errors or warnings, 2 whether its output stayed incomplete. A mask of
                // 3 does not ask both; it falls through to -7.
                if (mask == 1) {
                    const MsgStore* messages = result->messages;
                    return messages && (messages->getErrorCount() > 0 || messages->getWarningCount() > 0) ? 1
                                                                                                          : 0;
                }
                // Either flag is enough for 1: a tool that did not complete, or an output file
                // that failed. To learn which of them it was, a caller asks ValueResultFlags with
                // the single bit.
                if (mask == 2)
                    return test(result->flags, ResultFlagToolIncomplete | ResultFlagOutputFileFailed);
                return -7;
            }
            return QorError(-5, "QorGetFlag", ReasonBadValueId);
        }
        // An object of another type gives -1 here, while QorSetFlag answers 0 for it and changes
        // nothing.
        default: return -1;
    }
}

// Takes no handle because the word belongs to the program configuration, the same word QorSetFlag2
// changes. Several bits in the mask are answered as in QorGetFlag: 1 as soon as one of them is
// set.
int QorGetFlag2(int id, int mask)
{
    if (id != ValueGlobalFlags) return QorError(-3, "QorGetFlag2", ReasonBadValueId);
    return test(getProgramConfig()->GlobalFlags, mask);
}

int QorSetFlag(int handle, int id, int mask, int on)
{
    ValidatorBaseClass* object = GetObjectByHandle(handle, -1);
    if (!object) return QorError(-2, "QorSetFlag", ReasonBadHandle);
    const uint32_t bits = static_cast<uint32_t>(mask);
    switch (object->objectType) {
        case ObjectTypeConfiguration: {
            ConfigClass* config = asConfig(object);
            if (id == ValueNumberedOption) {
                int bit = -1;
                uint32_t* word = config->GetNumberedOptionWord(mask, &bit);
                // Reading an option number outside the defined ranges answers 1, but writing one
                // is refused, since there is no word that could keep the value.
                if (!word) return QorError(-6, "QorSetFlag", ReasonBadFlag);
                // The mask was the option number, so the bit to change is made from the place the
                // lookup gave; for place 5 that is 0x20. The variable bits, which holds the mask
                // as bits, must not be used for this id.
                setFlagBits(word, 1u << bit, on);
                return 0;
            }
            // With a whole-word id the argument on is the new word itself and the mask is ignored.
            // Passing 1 does not switch something on; it leaves bit 0 set and clears the other 31
            // flags.
            if (uint32_t* word = wholeWord(config, id)) {
                *word = static_cast<uint32_t>(on);
                return 0;
            }
            if (uint32_t* word = config->GetFlagWord(id)) {
                setFlagBits(word, bits, on);
                return 0;
            }
            return QorError(-3, "QorSetFlag", ReasonBadValueId);
        }
        case ObjectTypeJob:
            if (id != ValueJobFlags) return QorError(-4, "QorSetFlag", ReasonBadValueId);
            setFlagBits(&asJob(object)->flags, bits, on);
            return 0;
        case ObjectTypeResult:
            if (id != ValueResultFlags) return QorError(-5, "QorSetFlag", ReasonBadValueId);
            setFlagBits(&asResult(object)->flags, bits, on);
            return 0;
        default: return 0;
    }
}

int QorSetFlag2(int id, int mask, int on)
{
    if (id != ValueGlobalFlags) return QorError(-3, "QorSetFlag2", ReasonBadValueId);
    setFlagBits(&getProgramConfig()->GlobalFlags, static_cast<uint32_t>(mask), on);
    return 0;
}

// ---- Integers -------------------------------------------------------------------------------

int QorGetInteger(int handle, int id, int32_t* out)
{
    // The output pointer is checked before the handle because the next step writes through it.
    // From then on a call that fails leaves -1 behind and not whatever the caller's variable held
    // before.
    if (!out) return QorError(-6, "QorGetInteger", ReasonNullPointer);
    *out = -1;
    ValidatorBaseClass* object = GetObjectByHandle(handle, -1);
    if (!object) return QorError(-2, "QorGetInteger", ReasonBadHandle);
    // The answer is gathered here and copied out after the switch, so the returns for a bad id
    // leave the caller's preset -1 in place.
    int value = -1;
    switch (object->objectType) {
        case ObjectTypeConfiguration: {
            ConfigClass* config = asConfig(object);
            // May be null. The name count and the database flags then read as -1 while the call
            // still answers 0. Nothing is created for the asking here, unlike in QorGetString,
            // which calls CreateCfgStore before it reads the database version.
            const CfgStore* database = config->GetCfgStore();
            switch (id) {
                case ValueLineLength: value = config->Validator.LineLength; break;
                case ValueMaximumErrors: value = config->Validator.MaximumErrors; break;
                case ValueMaximumWarnings: value = config->Validator.MaximumWarnings; break;
                case ValueNetworkFlags: value = static_cast<int32_t>(config->Network.Flags); break;
                case ValueConfigurationNameCount: value = database ? database->GetInteger(1) : -1; break;
                case ValueDatabaseFlags: value = database ? database->GetInteger(2) : -1; break;
                case ValueValidatorInteger: value = config->Validator.Integer4007; break;
                default: return QorError(-3, "QorGetInteger", ReasonBadValueId);
            }
            break;
        }
        case ObjectTypeJob: {
            JobClass* job = asJob(object);
            switch (id) {
                case ValueJobSource: value = job->source; break;
                case ValueJobType: value = job->jobType; break;
                case ValueJobCallerValue: value = job->callerValue; break;
                default: return QorError(-4, "QorGetInteger", ReasonBadValueId);
            }
            break;
        }
        case ObjectTypeResult: {
            ResultClass* result = asResult(object);
            // Message and structure values of a result that no validation has prepared stay
            // at the preset -1.
            const MsgStore* messages = result->messages;
            switch (id) {
                case ValueErrorCount: value = messages ? messages->getErrorCount() : -1; break;
                case ValueWarningCount: value = messages ? messages->getWarningCount() : -1; break;
                case ValueFirstTextLineCount: value = result->getFirstText().getNumberOfLines(); break;
                case ValueKeptMessageCount: value = messages ? messages->getKeptCount() : -1; break;
                case ValueSecondTextLineCount: value = result->getSecondTextLineCount(); break;
                case ValueTagRangeCount:
                    value = result->structure ? result->structure->getTagRangeCount() : -1;
                    break;
                case ValueMessageCount: value = messages ? messages->getMessageCount() : -1; break;
                case ValueCommentCount: value = messages ? messages->getCommentCount() : -1; break;
                case ValueResultUnset: value = -1; break;
                default: return QorError(-5, "QorGetInteger", ReasonBadValueId);
            }
            break;
        }
        // An object of none of the three types is no error: the code is 0 and the caller keeps the
        // preset -1.
        default: return 0;
    }
    *out = value;
    return 0;
}

// Folds code and value into one number for callers without an output variable. A negative code
// wins; otherwise the value is returned, which may itself be negative, such as the -1 of a result
// without messages. A caller that must tell the two apart uses QorGetInteger.
int QorGetIntegerEZ(int handle, int id)
{
    int32_t value = -1;
    const int code = QorGetInteger(handle, id, &value);
    return code < 0 ? code : value;
}

int QorGetInteger2(int handle, int id, int index, int32_t* out)
{
    if (!out) return QorError(-8, "QorGetInteger2", ReasonNullPointer);
    *out = -1;
    ValidatorBaseClass* object = GetObjectByHandle(handle, -1);
    if (!object) return QorError(-2, "QorGetInteger2", ReasonBadHandle);
    switch (object->objectType) {
        case ObjectTypeConfiguration: return QorError(-3, "QorGetInteger2", ReasonBadValueId);
        case ObjectTypeJob: return QorError(-4, "QorGetInteger2", ReasonBadValueId);
        case ObjectTypeResult: break;
        default: return 0;
    }
    // Tests the id as a range, so the ids from ValueMessageKind to ValueMessageSecondId must stay
    // together. An id inside the range that has no case in the switch below would answer 0 with
    // the value -1.
    if (id < ValueMessageKind || id > ValueMessageSecondId)
        return QorError(-5, "QorGetInteger2", ReasonBadValueId);

    ResultClass* result = asResult(object);
    // The outline line places are final once the outline is written.
    if (id >= ValueStructureLine && id <= ValueStructureDepth) result->makePendingTexts();
    // Read after the pending texts are made, so that whatever that step did to the result is what
    // gets looked at. Moving these two lines above it could read the places of an outline that is
    // not written yet.
    const MsgStore* messages = result->messages;
    const StructureStore* structure = result->structure;
    int value = -1;
    switch (id) {
        case ValueMessageKind: value = messages ? messages->getMessageKind(index) : -1; break;
        case ValueMessageLine: value = messages ? messages->getMessageLine(index) : -1; break;
        case ValueMessageCharPosition: value = messages ? messages->getMessageCharPosition(index) : -1; break;
        case ValueMessageCharLength: value = messages ? messages->getMessageCharLength(index) : -1; break;
        case ValueMessageSequenceNumber:
            value = messages ? messages->getMessageSequenceNumber(index) : -1;
            break;
        case ValueMessageId:
            value = messages ? messages->getMessageInteger(index, MessageIntegerId) : -1;
            break;
        case ValueMessageGroupFlags:
            value = messages ? messages->getMessageInteger(index, MessageIntegerGroupFlags) : -1;
            break;
        case ValueMessageSecondId:
            value = messages ? messages->getMessageInteger(index, MessageIntegerSecondId) : -1;
            break;
        case ValueTagRangeOpened:
        case ValueTagRangeClosed:
        case ValueTagRangeOccurrences: {
            // A missing structure store and a bad index are kept apart: without a store the value
            // is -1 and the code 0, as for a result no validation has prepared, while an index
            // without an entry raises a box and gives -6.
            if (!structure) break;
            const StructureStoreTagRangeDataClass* entry = structure->getTagRange(index);
            if (!entry)
                return QorErrorBox(-6, "QorGetInteger2",
                                   "bad index for QorRESULTTAGCOUNTOPEN or QorRESULTTAGCOUNTCLOSE");
            // One lookup serves three ids, and the last branch stands for ValueTagRangeOccurrences
            // without testing for it. Another id added to this case group would be answered with
            // the occurrences unless it gets a branch here.
            value = id == ValueTagRangeOpened   ? entry->getOpenedCount()
                    : id == ValueTagRangeClosed ? entry->getClosedCount()
                                                : entry->getOccurrences();
            break;
        }
        case ValueSymbolValueCount: {
            // Symbols are kept by the interpreter of the run, so a result that has none cannot
            // answer and the call fails with a box. The index is the one QorGetInteger4 gives for
            // a symbol's name.
            Interpreter* interpreter = result->GetRunInterpreter();
            if (!interpreter) return QorErrorBox(-7, "QorGetInteger2", "could not get value count");
            value = interpreter->getSymbols().getValueCount(index);
            break;
        }
        case ValueStructureLine:
            value = structure ? structure->getLineLocation(index, StructureLineDocumentLine) : -1;
            break;
        case ValueStructureColumn:
            value = structure ? structure->getLineLocation(index, StructureLineColumn) : -1;
            break;
        case ValueStructureDepth:
            value = structure ? structure->getLineLocation(index, StructureLineDepth) : -1;
            break;
    }
    *out = value;
    return 0;
}

int QorGetInteger2EZ(int handle, int id, int index)
{
    int32_t value = -1;
    const int code = QorGetInteger2(handle, id, index, &value);
    return code < 0 ? code : value;
}

// Needs no handle, since the version belongs to the engine and not to an object. The pointer is
// checked before the id, and a wrong id leaves -1 in the caller's variable.
int QorGetInteger3(int id, int32_t* out)
{
    if (!out) return QorError(-4, "QorGetInteger3", ReasonNullPointer);
    *out = -1;
    if (id != ValueEngineVersion) return QorError(-3, "QorGetInteger3", ReasonBadValueId);
    *out = EngineVersionNumber;
    return 0;
}

int QorGetInteger3EZ(int id)
{
    int32_t value = -1;
    const int code = QorGetInteger3(id, &value);
    return code < 0 ? code : value;
}

// The first step in reading a symbol: it turns the name into an index. With that index
// QorGetInteger2 gives the number of values (ValueSymbolValueCount) and QorGetString4 gives the
// single values. A null name answers 0 with the index -1, without a search.
int QorGetInteger4(int handle, int id, const char* name, int32_t* out)
{
    if (!out) return QorError(-7, "QorGetInteger4", ReasonNullPointer);
    *out = -1;
    ValidatorBaseClass* object = GetObjectByHandle(handle, -1);
    if (!object) return QorError(-2, "QorGetInteger4", ReasonBadHandle);
    switch (object->objectType) {
        case ObjectTypeConfiguration: return QorError(-3, "QorGetInteger4", ReasonBadValueId);
        case ObjectTypeJob: return QorError(-4, "QorGetInteger4", ReasonBadValueId);
        case ObjectTypeResult: break;
        default: return 0;
    }
    if (id != ValueSymbolIndex) return QorError(-5, "QorGetInteger4", ReasonBadValueId);
    Interpreter* interpreter = asResult(object)->GetRunInterpreter();
    if (!interpreter) return QorErrorBox(-6, "QorGetInteger4", "could not get symbol index");
    *out = name ? interpreter->getSymbols().findSymbol(name) : -1;
    return 0;
}

int QorGetInteger4EZ(int handle, int id, const char* name)
{
    int32_t value = -1;
    const int code = QorGetInteger4(handle, id, name, &value);
    return code < 0 ? code : value;
}

// There is no id this function knows, so a call with a valid pointer ends in the bad-id code and
// -1 in the variable. A null pointer is still told apart by a code of its own. QorGetInteger6
// works the same way.
int QorGetInteger5(int /*handle*/, int /*id*/, int32_t* out)
{
    if (!out) return QorError(-4, "QorGetInteger5", ReasonNullPointer);
    *out = -1;
    return QorError(-3, "QorGetInteger5", ReasonBadValueId);
}

int QorGetInteger5EZ(int handle, int id)
{
    int32_t value = -1;
    const int code = QorGetInteger5(handle, id, &value);
    return code < 0 ? code : value;
}

int QorGetInteger6(int /*handle*/, int /*id*/, int32_t* out)
{
    if (!out) return QorError(-4, "QorGetInteger6", ReasonNullPointer);
    *out = -1;
    return QorError(-3, "QorGetInteger6", ReasonBadValueId);
}

int QorGetInteger6EZ(int handle, int id)
{
    int32_t value = -1;
    const int code = QorGetInteger6(handle, id, &value);
    return code < 0 ? code : value;
}

int QorSetInteger(int handle, int id, int value)
{
    ValidatorBaseClass* object = GetObjectByHandle(handle, -1);
    if (!object) return QorError(-2, "QorSetInteger", ReasonBadHandle);
    switch (object->objectType) {
        case ObjectTypeConfiguration: {
            ConfigClass* config = asConfig(object);
            switch (id) {
                case ValueLineLength: config->Validator.LineLength = value; break;
                case ValueMaximumErrors: config->Validator.MaximumErrors = value; break;
                case ValueMaximumWarnings: config->Validator.MaximumWarnings = value; break;
                // Nothing is stored in the configuration here; the value goes to the progress code
                // as a request. The function still answers 0, whatever comes of it.
                case ValueProgressWindow: progressWindowRequest(config, value); break;
                case ValueDatabaseFlags:
                    // Only ORs bits into the tag database's flags word; nothing without one.
                    if (CfgStore* database = config->GetCfgStore()) database->SetInteger(2, value);
                    break;
                case ValueValidatorInteger: config->Validator.Integer4007 = value; break;
                default: return QorError(-3, "QorSetInteger", ReasonBadValueId);
            }
            return 0;
        }
        case ObjectTypeJob: {
            JobClass* job = asJob(object);
            switch (id) {
                case ValueJobSource: job->source = value; break;
                case ValueJobType:
                    // The type is stored unchecked. An unsuitable number is not noticed here but
                    // when the job runs; runToolJob, for one, answers -3 for a type other than 1
                    // to 5.
                    job->jobType = value;
                    // The text-file tool writes with the line ends chosen in the Tools options.
                    if (value == JobTypeCopyText) job->lineEndKind = 5;
                    break;
                // Order counts for a copy job: setting the type to JobTypeCopyText puts 5 into the
                // same field, so a line end chosen before the type is lost. Set the type first,
                // then the line end. Changing the type again later does not take the 5 back.
                case ValueJobLineEnd: job->lineEndKind = value; break;
                case ValueJobClearDocument:
                    // Only the value 0 clears; any other value is accepted and does nothing.
                    if (value == 0) job->documentToChange().clear();
                    // The mark describes the last line of the document, so it has to go when the
                    // lines go. Left set, it would be applied to whatever lines the caller adds
                    // next.
                    if (value == 0) job->documentEndsInCutUnit = false;
                    break;
                case ValueJobCallerValue: job->callerValue = value; break;
                // The caller's lines come from a wide page whose cut last unit the last line
                // ends in, as U+FFFD.
                case ValueJobDocumentEndsInCutUnit: job->documentEndsInCutUnit = value != 0; break;
                default: return QorError(-4, "QorSetInteger", ReasonBadValueId);
            }
            return 0;
        }
        case ObjectTypeResult:
            // The one id a result accepts here has no effect; it answers 0 so that callers setting
            // it see no error.
            if (id != ValueResultIgnored) return QorError(-5, "QorSetInteger", ReasonBadValueId);
            return 0;
        default: return 0;
    }
}

int QorSetInteger2(int handle, int id, int index, int value)
{
    ValidatorBaseClass* object = GetObjectByHandle(handle, -1);
    if (!object) return QorError(-2, "QorSetInteger2", ReasonBadHandle);
    switch (object->objectType) {
        case ObjectTypeConfiguration: return QorError(-3, "QorSetInteger2", ReasonBadValueId);
        case ObjectTypeJob: return QorError(-4, "QorSetInteger2", ReasonBadValueId);
        case ObjectTypeResult: break;
        default: return 0;
    }
    if (id != ValueMessageLine) return QorError(-5, "QorSetInteger2", ReasonBadValueId);
    ResultClass* result = asResult(object);
    // The listing in the report places the messages by their lines as the run left them.
    result->makePendingTexts();
    // The store is fetched after the pending texts are made, for the reason given above: a line
    // changed earlier would move the message in the listing. Without a store there is nothing to
    // change and the answer is still 0.
    if (MsgStore* messages = result->messages) messages->setMessageLine(index, value);
    return 0;
}

// Works one way: a value other than 0 hides the window, and 0 is accepted without bringing it
// back. Asking for the window goes through QorSetInteger with ValueProgressWindow.
int QorSetInteger3(int id, int value)
{
    if (id != ValueHideProgressWindow) return QorError(-3, "QorSetInteger3", ReasonBadValueId);
    if (value != 0) progressWindowHide();
    return 0;
}

int QorSetInteger6(int /*handle*/, int /*id*/, int /*value*/)
{
    return QorError(-3, "QorSetInteger6", ReasonBadValueId);
}

int QorSetPointer(int /*id*/, intptr_t /*pointer*/)
{
    return QorError(-3, "QorSetPointer", ReasonBadValueId);
}

// ---- Texts ----------------------------------------------------------------------------------

const char* QorGetString(int handle, int id)
{
    // A function that returns a text has no room for a code, so its failures are reported through
    // QorError and the caller gets null. Null can also mean that there is no such text, as with an
    // input extension when no input name is set.
    ValidatorBaseClass* object = GetObjectByHandle(handle, -1);
    if (!object) {
        QorError(0, "QorGetString", ReasonBadHandle);
        return nullptr;
    }
    switch (object->objectType) {
        case ObjectTypeConfiguration: {
            ConfigClass* config = asConfig(object);
            switch (id) {
                case ValueDefaultConfigFile: return config->General.DefaultConfigFile.getString();
                case ValueDatabaseVersion: {
                    // The version text is in the header of the tag database, so the store is asked
                    // for before it is read. There may still be none afterwards, hence the null
                    // test. The database values in QorGetInteger skip this step and answer -1
                    // without a store.
                    config->CreateCfgStore(1);
                    const CfgStore* database = config->GetCfgStore();
                    return database ? database->GetHeaderText(1) : nullptr;
                }
                case ValueProxyHost: return config->Network.ProxyHost.getString();
                case ValueProxyPort: return config->Network.ProxyPort.getString();
                case ValueOutputFile: return config->General.OutputFile.getString();
                case ValueOutputViewer: return config->General.OutputViewer.getString();
                case ValueProxyUser: return config->Network.ProxyUser.getString();
                case ValueProxyPassword: return config->Network.ProxyPassword.getString();
                case ValueLogFileName: return config->Log.LogFileName.getString();
                case ValueNetworkNumber: return config->Network.GetNumberText(1);
                case ValueAlternateConfigFile: return config->General.AlternateConfigFile.getString();
                case ValueValidatorText1: return config->Validator.Text1.getString();
                case ValueValidatorText2: return config->Validator.Text2.getString();
                default: break;
            }
            QorError(0, "QorGetString", ReasonBadValueId);
            return nullptr;
        }
        case ObjectTypeJob: {
            JobClass* job = asJob(object);
            switch (id) {
                case ValueInputName: return job->inputName.getString();
                case ValueOutputName: return job->outputName.getString();
                case ValueInputExtension: {
                    // No input name gives null, which keeps "no document named" apart from a name
                    // whose extension is being asked for.
                    if (job->inputName.getStringLength() == 0) return nullptr;
                    StrStore& buffer = extensionBuffer();
                    // The extension is worked out on each call and is no field of the job, so it
                    // needs a place that outlives this function. That is the shared buffer, and
                    // the text returned lasts until the next request for this id.
                    buffer = StrStore::getExtension(job->inputName.getString(), 0);
                    return buffer.getString();
                }
                default: break;
            }
            QorError(0, "QorGetString", ReasonBadValueId);
            return nullptr;
        }
        default:
            // A result has no plain texts.
            return nullptr;
    }
}

const char* QorGetString2(int handle, int id, int index)
{
    ValidatorBaseClass* object = GetObjectByHandle(handle, -1);
    if (!object) {
        QorError(0, "QorGetString2", ReasonBadHandle);
        return nullptr;
    }
    switch (object->objectType) {
        case ObjectTypeConfiguration: {
            if (id == ValueConfigurationName) {
                const CfgStore* database = asConfig(object)->GetCfgStore();
                return database ? database->GetListName(1, index) : nullptr;
            }
            // Leaving the switch leads to the shared bad-id report at the end of the function. A
            // case that has dealt with its id must return, even with null, or a valid id would be
            // reported as unknown.
            break;
        }
        case ObjectTypeJob:
            if (id == ValueDocumentLine) return asJob(object)->document.getLineText(index);
            break;
        case ObjectTypeResult: {
            ResultClass* result = asResult(object);
            const MsgStore* messages = result->messages;
            switch (id) {
                case ValueFirstTextLine: return result->getFirstTextLineHandedOut(index);
                case ValueMessageText: return messages ? messages->getMessageText(index) : nullptr;
                case ValueSecondTextLine: return result->getSecondTextLine(index);
                case ValueTagRangeName: {
                    // As in QorGetInteger2, a result without a structure store quietly has no name
                    // to give, while an index without an entry raises the box.
                    if (!result->structure) return nullptr;
                    const StructureStoreTagRangeDataClass* entry = result->structure->getTagRange(index);
                    if (!entry) {
                        QorErrorBox(0, "QorGetString2", "bad index for QorRESULTTAGCOUNTTAGNAME");
                        return nullptr;
                    }
                    return entry->getName().getString();
                }
                case ValueMessageSecondText:
                    return messages ? messages->getMessageSecondText(index) : nullptr;
                default: break;
            }
            break;
        }
        default: return nullptr;
    }
    QorError(0, "QorGetString2", ReasonBadValueId);
    return nullptr;
}

const char* QorGetString3(int id)
{
    switch (id) {
        case ValueVersionText: return EngineVersionLongText;
        case ValueShortVersionText: return EngineVersionText;
        default: break;
    }
    QorError(-3, "QorGetString3", ReasonBadValueId);
    return nullptr;
}

const char* QorGetString4(int handle, int id, int symbolIndex, int valueIndex)
{
    ValidatorBaseClass* object = GetObjectByHandle(handle, -1);
    if (!object) {
        QorError(0, "QorGetString4", ReasonBadHandle);
        return nullptr;
    }
    // The three known object types with an unsuitable id are reported here in one go. What passes
    // is either a result asked for ValueSymbolValue or an object of another type, and the next
    // test sends the latter away with null and no report.
    if (object->objectType == ObjectTypeConfiguration || object->objectType == ObjectTypeJob ||
        (object->objectType == ObjectTypeResult && id != ValueSymbolValue)) {
        QorError(0, "QorGetString4", ReasonBadValueId);
        return nullptr;
    }
    if (object->objectType != ObjectTypeResult) return nullptr;
    Interpreter* interpreter = asResult(object)->GetRunInterpreter();
    if (!interpreter) {
        QorErrorBox(0, "QorGetString4", "could not get symbol value");
        return nullptr;
    }
    // Both indexes come from earlier calls: the symbol's from QorGetInteger4, the value's from
    // counting up to what QorGetInteger2 gives for ValueSymbolValueCount.
    return interpreter->getSymbols().getValue(symbolIndex, valueIndex);
}

const char* QorGetString5(int /*handle*/, int /*id*/)
{
    QorError(-3, "QorGetString5", ReasonBadValueId);
    return nullptr;
}

const char* QorGetString6(int id, int argument)
{
    if (id == ValueMessageKindName) {
        // Kinds count from 1 and the table from 0, so kind 2 gives "Warning". The bounds 1 and 5
        // in the next line repeat the table's length and must grow with it. Kinds 0 and 6 end in
        // the box and null.
        static const char* const names[] = {"Error", "Warning", "Comment", "Message", "Default"};
        if (argument >= 1 && argument <= 5) return names[argument - 1];
        QorErrorBox(-2, "QorGetString6", "bad arg (message type) for QorMSGTYPESTRING");
        return nullptr;
    }
    if (id == ValueStylePrefix) {
        StrStore& buffer = cssPrefixBuffer();
        // Only bit 0 of the argument decides, so a whole flag word can be passed: 5 gives the
        // prefix, 4 does not.
        buffer.setString((argument & 1) ? "[CSS]" : "");
        return buffer.getString();
    }
    QorError(-3, "QorGetString6", ReasonBadValueId);
    return nullptr;
}

namespace {

// A text of many lines: CR LF, LF and a CR on its own all end a line. The store cuts at line
// feeds (dropping the CR of a CR LF pair), so a text with a CR on its own goes over as a copy
// with a line feed in its place.
[[gnu::noinline]] void addDocumentText(FileStore& document, const char* text)
{
    const size_t length = std::strlen(text);
    // The store takes lengths as int. A longer text is passed on without a length, so that the
    // store refuses and reports it in its own way, before a cast could turn the length into a
    // wrong number.
    if (length >= static_cast<size_t>(INT_MAX)) {
        document.addLine(text, 0);  // fails as too long
        return;
    }
    const char* end = text + length;
    // Looks for the first CR that is not part of a CR LF pair, skipping two bytes after each pair.
    // Reading cr[1] is allowed even for a CR at the very end, where it meets the closing NUL and
    // so counts as a CR on its own.
    const char* cr = static_cast<const char*>(std::memchr(text, '\r', length));
    while (cr && cr[1] == '\n')
        cr = static_cast<const char*>(std::memchr(cr + 2, '\r', static_cast<size_t>(end - cr - 2)));
    // The usual text has no such CR and goes to the store as it is, without being copied.
    if (!cr) {
        document.addLine(text, static_cast<int>(length), 0);
        return;
    }
    // The caller's text is const, so the change is made in a copy. The loop starts at the first CR
    // found, since nothing before it needs changing. "a\rb\r\nc" becomes "a\nb\r\nc": the length
    // stays the same and the pair is left for the store to cut.
    std::string copy(text, length);
    for (size_t i = static_cast<size_t>(cr - text); i < length; ++i)
        if (copy[i] == '\r' && (i + 1 == length || copy[i + 1] != '\n')) copy[i] = '\n';
    document.addLine(copy.data(), static_cast<int>(length), 0);
}

// A NUL byte cannot travel in a C string: a caller hands it over as the bytes C0 80, which
// no UTF-8 text holds. Such a line is stored as the file reader stores a line with NUL bytes:
// each one read as a space and its place noted, so that the run reports it where it stands.
// The unit of a wide page that is no character comes as C0 81 (UTF-16) or C0 82 (UTF-32) and
// is stored as the file job stores it: U+FFFD, its place noted.
[[gnu::noinline]] void addLineWithNuls(FileStore& document, const char* text, size_t length)
{
    // The line's length once stored: each mark of two bytes becomes a space (NUL) or the three
    // bytes of U+FFFD. Measured first, so that the line is written straight into its room, as
    // a line without marks is: a line of NULs costs what a line of blanks costs.
    const auto markAt = [&](size_t i) -> unsigned char {
        return static_cast<unsigned char>(text[i]) == HandOverMarkLead && i + 1 < length
                   ? static_cast<unsigned char>(text[i + 1])
                   : 0;
    };
    // Starts from the full length and corrects it for each mark: a NUL mark shrinks from two bytes
    // to one, a bad unit grows from two to three. The bytes a, C0 80, C0 81 have length 5 and are
    // stored in 5 - 1 + 1 = 5. This count must follow the same rules as the writing loop below, or
    // that loop would run past the room.
    size_t stored = length;
    for (size_t i = 0; i + 1 < length; ++i) {
        if (static_cast<unsigned char>(text[i]) != HandOverMarkLead) continue;
        const unsigned char mark = static_cast<unsigned char>(text[i + 1]);
        if (mark == HandOverNul) {
            --stored;
            ++i;
        } else if (mark == HandOverBadUtf16Unit || mark == HandOverBadUtf32Unit) {
            ++stored;
            ++i;
        }
    }
    // The number the new line will have, counted from 1. It must be taken before the room is asked
    // for, because afterwards the line may already be counted, and the places noted below would
    // point one line too far.
    const int number = document.getNumberOfLines() + 1;
    char* room = stored < static_cast<size_t>(INT_MAX) ? document.addLineRoom(static_cast<int>(stored)) : nullptr;
    std::string spare;
    if (!room) {
        // No room of its own: built aside and added the general way (which reports a failure).
        spare.resize(stored);
        room = spare.data();
    }
    // The place in the stored line, which drifts away from the place in the caller's text with
    // every mark. The places noted for messages are counted from 1 in the stored line, hence out +
    // 1.
    size_t out = 0;
    for (size_t i = 0; i < length; ++i) {
        const unsigned char mark = markAt(i);
        if (mark == HandOverNul) {
            // A run of NULs at once.
            size_t nuls = 1;
            while (i + 2 * nuls + 1 < length && markAt(i + 2 * nuls) == HandOverNul) ++nuls;
            // Neighbouring NULs are noted as one entry with a count. For a, C0 80, C0 80, b the
            // run starts at i = 1 with out = 1: two NULs are noted at column 2, two spaces are
            // written, and i moves on by 3 so that the loop's own step lands on b.
            document.addNulPlaces(number, static_cast<int>(out) + 1, static_cast<int>(nuls));
            std::memset(room + out, ' ', nuls);
            out += nuls;
            i += 2 * nuls - 1;
        } else if (mark == HandOverBadUtf16Unit || mark == HandOverBadUtf32Unit) {
            document.addBadUnitPlace(number, static_cast<int>(out) + 1, mark == HandOverBadUtf16Unit ? 16 : 32);
            std::memcpy(room + out, "\xEF\xBF\xBD", 3);
            out += 3;
            ++i;
        } else {
            // Also takes a C0 byte that is followed by something other than a known mark. Just
            // this one byte is copied, so a real mark starting at the next byte is still seen,
            // exactly as the measuring loop counted it.
            room[out++] = text[i];
        }
    }
    // The spare text is filled only when the store gave no room. In the usual case the line is
    // already in place, and adding it again would store it twice.
    if (!spare.empty()) document.addLine(spare.data(), static_cast<int>(spare.size()), 0);
}

// A document line as a caller hands it over (no line end in it) is measured and checked in
// one pass and written straight into its new line; any other text takes the general path.
[[gnu::always_inline]] inline void addDocumentLine(FileStore& document, const char* text)
{
    // Stops at the first line feed or at the closing NUL, whichever comes first, so one pass gives
    // the length and also tells whether the text is a single line.
    const char* end = strchrnul(text, '\n');
    const size_t length = static_cast<size_t>(end - text);
    if (*end == '\0' && length < static_cast<size_t>(INT_MAX) && !std::memchr(text, '\r', length)) {
        // The lead byte alone decides on the slower way. Whether it really starts a mark is
        // settled there, byte by byte, so a line holding it for another reason is still stored as
        // it stands.
        if (std::memchr(text, HandOverMarkLead, length)) {
            addLineWithNuls(document, text, length);
            return;
        }
        // Without room the line is not given up: control falls through to the general path, which
        // stores it or lets the store report why it cannot.
        if (char* room = document.addLineRoom(static_cast<int>(length))) {
            std::memcpy(room, text, length);
            return;
        }
    }
    addDocumentText(document, text);
}

// QorSetString for every handle and value id (a job's document lines take the short way
// first).
[[gnu::noinline]] int setString(int handle, int id, const char* text)
{
    ValidatorBaseClass* object = GetObjectByHandle(handle, -1);
    if (!object) return QorError(-2, "QorSetString", ReasonBadHandle);
    // From here on the text is not null, so the cases below can pass it on without a test. A null
    // text therefore empties a name and adds an empty line to a document.
    if (!text) text = "";
    switch (object->objectType) {
        case ObjectTypeConfiguration: {
            ConfigClass* config = asConfig(object);
            switch (id) {
                case ValueDefaultConfigFile: config->General.DefaultConfigFile.setString(text); break;
                case ValueProxyHost: config->Network.ProxyHost.setString(text); break;
                case ValueProxyPort: config->Network.ProxyPort.setString(text); break;
                case ValueProxyUser: config->Network.ProxyUser.setString(text); break;
                case ValueProxyPassword: config->Network.ProxyPassword.setString(text); break;
                case ValueLogFileName: config->Log.LogFileName.setString(text); break;
                // This value is kept as a number although it is set as a text; QorGetString gives
                // it back as a text through GetNumberText(1). What is read may differ from what
                // was set: "80x" is stored as 80.
                case ValueNetworkNumber: config->Network.FirstNumber = decimalValue(text); break;
                case ValueAlternateConfigFile: config->General.AlternateConfigFile.setString(text); break;
                default: return QorError(-3, "QorSetString", ReasonBadValueId);
            }
            return 0;
        }
        case ObjectTypeJob: {
            JobClass* job = asJob(object);
            switch (id) {
                case ValueInputName: job->inputName.setString(text); break;
                case ValueOutputName: job->outputName.setString(text); break;
                case ValueAddDocumentLine: addDocumentLine(job->documentToChange(), text); break;
                default: return QorError(-4, "QorSetString", ReasonBadValueId);
            }
            return 0;
        }
        case ObjectTypeResult: {
            ResultClass* result = asResult(object);
            switch (id) {
                case ValueAddFirstText: result->getFirstText().addLine(text, 0); break;
                case ValueAddFirstTextOpen: result->getFirstText().addLine(text, 1); break;
                case ValueAddSecondText: result->getSecondText().addLine(text, 0); break;
                case ValueAddSecondTextOpen: result->getSecondText().addLine(text, 1); break;
                default: return QorError(-5, "QorSetString", ReasonBadValueId);
            }
            return 0;
        }
        default: return 0;
    }
}

}  // namespace

int QorSetString(int handle, int id, const char* text)
{
    // A document line, handed over once for every line of every document, goes straight to
    // a job's lines; anything else (another handle or no handle) takes the general way.
    if (id == ValueAddDocumentLine) {
        // The reference is fetched once and kept, which saves the call for every line. It relies
        // on handleTable() answering with the same table for as long as the program runs.
        static PointerArrayManager& table = handleTable();
        auto* object = static_cast<ValidatorBaseClass*>(table.getPointer(handle));
        // The type test must come before the cast to a job. A handle without an object, or one of
        // another type, is not reported here but falls through to setString, so that the errors
        // for this id are raised in one place.
        if (object && object->objectType == ObjectTypeJob) {
            addDocumentLine(asJob(object)->documentToChange(), text ? text : "");
            return 0;
        }
    }
    return setString(handle, id, text);
}

int QorSetString3(int /*id*/, const char* /*text*/)
{
    return QorError(-2, "QorSetString3", ReasonBadValueId);
}

int QorSetString7(int /*handle*/, int /*id*/, const char* /*text*/)
{
    return QorError(-2, "QorSetString7", ReasonBadValueId);
}

// Does no work and looks at no argument: the answer is -6 for each call, without a call of
// QorError. QorSpellCheck2 does the same.
int QorSpellCheck(int /*argument*/) { return -6; }

int QorSpellCheck2(int /*argument1*/, int /*argument2*/, int /*argument3*/) { return -6; }

}  // namespace qorapi
