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

namespace qorapi {

// Identifiers the engine's own code names.
enum ValueId {
    ValueValidatorFlags = 1000,
    ValueGeneralFlags = 1003,
    ValueToolsFlags = 1005,
    ValueLoggingFlags = 1006,
    ValueNumberedOption = 1007,
    ValueJobFlags = 2000,
    ValueIsToolJob = 2001,
    ValueResultFlags = 3000,
    ValueResultState = 3001,
    ValueProgressWindow = 4004,
    ValueJobSource = 5000,
    ValueJobType = 5001,
    ValueJobLineEnd = 5002,
    ValueJobClearDocument = 5003,
    ValueErrorCount = 6000,
    ValueWarningCount = 6001,
    ValueDefaultConfigFile = 7000,
    ValueOutputFile = 7004,
    ValueOutputViewer = 7005,
    ValueAlternateConfigFile = 7010,
    ValueInputName = 8000,
    ValueOutputName = 8001,
    ValueAddDocumentLine = 8002,
    ValueAddFirstText = 9000,
    ValueEngineVersion = 16000,
    ValueHideProgressWindow = 16006,
    ValueVersionText = 17000,
    ValueGlobalFlags = 26000,
    ValueMessageKindName = 27000,
};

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
