#pragma once

// The results of one run behind a result handle: the message list with its counters, the
// report (first result text), the document structure and its text (second result text), the
// statistics counters and the run's error record. A result is made empty by QorGetNewHandle
// or by QorRunJob, and prepared for a validation by ResetForRun.

#include <cstdint>

#include "engine/configoptions.h"
#include "foundation/errorstore.h"
#include "foundation/filestore.h"
#include "foundation/intstore.h"
#include "platform/datetimeformat.h"

class Interpreter;
class MessageRunContext;
class MsgStore;
class StructureStore;

// Bits of the result flags word (value 3000).
struct ResultBits {
    static constexpr uint32_t ToolIncomplete = 0x1;
    static constexpr uint32_t OutputFileFailed = 0x4;
    static constexpr uint32_t StoppedAtLimit = 0x8;
};

const int ResultStatisticsCount = 7;

class ResultClass : public ValidatorBaseClass {
public:
    ResultClass();
    // Deletes the run state, the message list and the structure. When the engine-wide error
    // sink points at this result's error record, the sink is cleared first.
    ~ResultClass();
    ResultClass(const ResultClass&) = delete;
    ResultClass& operator=(const ResultClass&) = delete;

    // With flag 1 prepares the result for a validation run: a clear error record, a new
    // message list that reads the run's options, seven zero counters, the start time, the
    // error record as the engine-wide error sink, a clear flags word and a new, reset
    // structure. 0; -1 when memory ran out, -2 without a run state, -3 when the structure
    // could not be reset. Without flag 1 nothing happens (0).
    int ResetForRun(int flags);

    // The interpreter of the last validation's run state, or null.
    Interpreter* GetRunInterpreter() const;

    uint32_t flags;              // 3000, ResultBits
    FileStore firstText;         // 9000, 9001, 12000, 6002: the report or a tool's output
    FileStore secondText;        // 9002, 9003, 12002, 6004: the structure text
    IntStore statistics;         // the seven counters of a validation
    StructureStore* structure;   // owned; null until a run
    ErrorStore errors;           // the run's error record
    MsgStore* messages;          // owned; null until a run
    SYSTEMTIME runStart;
    double elapsedSeconds;
    // The run state of the last validation (a ValidateArgsClass), owned once attached.
    MessageRunContext* runState;
};
