#pragma once

// The get and set functions of the value identifiers: every option of a configuration, every
// field of a job and every value of a result is read and written through these, by number.
// An identifier's thousands select the object and the kind of value (1000s configuration
// flag words, 4000s configuration integers, 7000s configuration texts, 2000s/5000s/8000s a
// job's flags, integers and texts, 3000s/6000s/9000s a result's, 10000 a document line,
// 11000 a configuration name, 12000s and 15000s indexed result texts and integers, 20000
// and 23000 the symbols of a run, 16000s, 17000s, 26000s and 27000s global values).
//
// Every integer getter first checks its out-pointer, then presets -1 into it, then looks the
// handle up, then the identifier. Faults of the call show the engine's error box and answer
// the function's own negative code (text getters: null).

#include <cstdint>

#include "engine/configoptions.h"
#include "engine/jobvalues.h"

namespace qorapi {

// Every value identifier of the interface, named once: the engine answers them here and the
// editor asks for them by these names.
enum ValueId {
    // Configuration flag words, read and written by mask (numbered where the engine keeps them).
    ValueValidatorFlags = OptionWordValidator,
    ValueOutputFlags = OptionWordOutput,
    ValueEntityFlags = OptionWordEntity,
    ValueGeneralFlags = OptionWordGeneral,
    ValueNetworkFlagWord = OptionWordNetwork,
    ValueToolsFlags = OptionWordTools,
    ValueLoggingFlags = OptionWordLogging,
    ValueNumberedOption = OptionWordNumbered,
    // The words of 1000 to 1006 as whole words, and the six numbered option words.
    ValueFirstWholeWord = 1008,
    ValueLastWholeWord = 1014,
    ValueFirstNumberedWord = 1015,
    ValueLastNumberedWord = 1020,
    ValueValidatorFlags250 = OptionWordValidator250,
    ValueValidatorFlags1022 = OptionWordValidator1022,
    // Job and result flag words.
    ValueJobFlags = 2000,
    ValueIsToolJob = 2001,
    ValueResultFlags = 3000,
    ValueResultState = 3001,
    // Configuration integers.
    ValueLineLength = 4000,
    ValueMaximumErrors = 4001,
    ValueMaximumWarnings = 4002,
    ValueNetworkFlags = 4003,
    ValueProgressWindow = 4004,
    ValueConfigurationNameCount = 4005,
    ValueDatabaseFlags = 4006,
    ValueValidatorInteger = 4007,
    // Job integers.
    ValueJobSource = 5000,
    ValueJobType = 5001,
    ValueJobLineEnd = 5002,
    ValueJobClearDocument = 5003,
    ValueJobCallerValue = 5004,
    ValueJobDocumentEndsInCutUnit = 5006,
    // Result integers.
    ValueErrorCount = 6000,
    ValueWarningCount = 6001,
    ValueFirstTextLineCount = 6002,
    ValueKeptMessageCount = 6003,
    ValueSecondTextLineCount = 6004,
    ValueResultIgnored = 6005,
    ValueTagRangeCount = 6006,
    ValueMessageCount = 6007,  // messages of the kind Message
    ValueCommentCount = 6008,
    ValueResultUnset = 6009,
    // Configuration texts.
    ValueDefaultConfigFile = 7000,
    ValueDatabaseVersion = 7001,
    ValueProxyHost = 7002,
    ValueProxyPort = 7003,
    ValueOutputFile = 7004,
    ValueOutputViewer = 7005,
    ValueProxyUser = 7006,
    ValueProxyPassword = 7007,
    ValueLogFileName = 7008,
    ValueNetworkNumber = 7009,
    ValueAlternateConfigFile = 7010,
    ValueValidatorText1 = 7011,
    ValueValidatorText2 = 7012,
    // Job texts.
    ValueInputName = JobTextInputName,
    ValueOutputName = JobTextOutputName,
    ValueAddDocumentLine = 8002,
    ValueInputExtension = 8003,
    // Result texts, added to.
    ValueAddFirstText = 9000,
    ValueAddFirstTextOpen = 9001,
    ValueAddSecondText = 9002,
    ValueAddSecondTextOpen = 9003,
    // Indexed texts: a job's document line, a configuration name, a result's lines, its
    // messages' texts and its tag names.
    ValueDocumentLine = 10000,
    ValueConfigurationName = 11000,
    ValueFirstTextLine = 12000,
    ValueMessageText = 12001,
    ValueSecondTextLine = 12002,
    ValueTagRangeName = 12003,
    ValueMessageSecondText = 12004,
    // Indexed result integers: of a message, of a tag range, of a symbol, of an outline line.
    ValueMessageKind = 15000,
    ValueMessageLine = 15001,
    ValueMessageCharPosition = 15002,
    ValueMessageCharLength = 15003,
    ValueMessageSequenceNumber = 15004,
    ValueMessageId = 15005,
    ValueTagRangeOpened = 15006,
    ValueTagRangeClosed = 15007,
    ValueSymbolValueCount = 15008,
    ValueTagRangeOccurrences = 15009,
    ValueStructureLine = 15010,
    ValueStructureColumn = 15011,
    ValueStructureDepth = 15012,
    ValueMessageGroupFlags = 15013,
    ValueMessageSecondId = 15014,
    // Global values.
    ValueEngineVersion = 16000,
    ValueHideProgressWindow = 16006,
    ValueVersionText = 17000,
    ValueShortVersionText = 17001,
    // A run's symbols.
    ValueSymbolValue = 20000,
    ValueSymbolIndex = 23000,
    ValueGlobalFlags = 26000,
    ValueMessageKindName = 27000,
    ValueStylePrefix = 27001,
};

// What QorGetNewHandle makes.
enum NewHandleFlag {
    NewHandleConfiguration = 0x1,
    NewHandleJob = 0x2,
    NewHandleResult = 0x4,
    NewHandleReadOptions = 0x8,       // with a configuration: its options from the settings store
    NewHandleLoadDefaultFile = 0x10,  // with 0x8: then its default tag database file as well
};

// Flag of QorHTMLConfiguration: load the configuration's default tag database file (value
// 7000).
const int ConfigurationLoadDefaultFile = 0x1;

// Job types, job sources, the job and result flag bits, the result state masks and the kinds
// and group bits of messages, under their engine names.
using ::JobType;
using enum ::JobType;
using ::JobSource;
using enum ::JobSource;
using ::JobFlag;
using enum ::JobFlag;
using ::ResultFlag;
using enum ::ResultFlag;
using ::ResultStateMask;
using enum ::ResultStateMask;
using ::MessageKind;
using enum ::MessageKind;
using ::MessageGroupFlag;
using enum ::MessageGroupFlag;

// The engine's version number and texts.
const int EngineVersionNumber = 35000;
extern const char* const EngineVersionLongText;  // "3.5000"

int QorGetFlag(int handle, int id, int mask);
int QorGetFlag2(int id, int mask);
int QorSetFlag(int handle, int id, int mask, int on);
int QorSetFlag2(int id, int mask, int on);

int QorGetInteger(int handle, int id, int32_t* out);
int QorGetIntegerEZ(int handle, int id);
int QorGetInteger2(int handle, int id, int index, int32_t* out);
int QorGetInteger2EZ(int handle, int id, int index);
int QorGetInteger3(int id, int32_t* out);
int QorGetInteger3EZ(int id);
int QorGetInteger4(int handle, int id, const char* name, int32_t* out);
int QorGetInteger4EZ(int handle, int id, const char* name);
int QorGetInteger5(int handle, int id, int32_t* out);
int QorGetInteger5EZ(int handle, int id);
int QorGetInteger6(int handle, int id, int32_t* out);
int QorGetInteger6EZ(int handle, int id);

int QorSetInteger(int handle, int id, int value);
int QorSetInteger2(int handle, int id, int index, int value);
int QorSetInteger3(int id, int value);
int QorSetInteger6(int handle, int id, int value);
int QorSetPointer(int id, intptr_t pointer);

const char* QorGetString(int handle, int id);
const char* QorGetString2(int handle, int id, int index);
const char* QorGetString3(int id);
const char* QorGetString4(int handle, int id, int symbolIndex, int valueIndex);
const char* QorGetString5(int handle, int id);
const char* QorGetString6(int id, int argument);

// A null text counts as the empty text.
int QorSetString(int handle, int id, const char* text);
int QorSetString3(int id, const char* text);
int QorSetString7(int handle, int id, const char* text);

// Spell checking is not offered by this engine: -6.
int QorSpellCheck(int argument);
int QorSpellCheck2(int argument1, int argument2, int argument3);

}  // namespace qorapi
