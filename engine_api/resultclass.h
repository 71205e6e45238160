#pragma once

// The results of one run behind a result handle: the message list with its counters, the
// report (first result text), the document structure and its text (second result text), the
// statistics counters and the run's error record. A result is made empty by QorGetNewHandle
// or by QorRunJob, and prepared for a validation by ResetForRun.

#include <cstdint>
#include <string>

#include "engine/configoptions.h"
#include "engine/jobvalues.h"
#include "foundation/errorstore.h"
#include "foundation/filestore.h"
#include "foundation/intstore.h"
#include "platform/datetimeformat.h"

class Interpreter;
class JobClass;
class MessageRunContext;
class MsgStore;
class StructureStore;
class ValidateArgsClass;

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

    // ---- The result texts ----
    // A validation leaves the end of its texts (statistics, message listing, outline,
    // structure text) to be made the first time anything reads or changes them: every
    // accessor below but the raw ones makes them first, exactly as the run would have.

    // The first result text (9000, 9001, 12000, 6002: the report or a tool's output).
    FileStore& getFirstText();
    // A line of the first text as the interface hands it out (12000): a NUL byte of a tool's
    // output as the bytes C0 80, as a caller hands a NUL over. Valid until the next call.
    const char* getFirstTextLineHandedOut(int index);
    // The second text's own lines (9002, 9003), which follow the lines it shares.
    FileStore& getSecondText();
    // The texts as they stand, pending parts not made: for writing into a result that no
    // validation has left texts pending in (a new one), and for the making itself.
    FileStore& rawFirstText() { return firstText; }
    const FileStore& rawFirstText() const { return firstText; }

    // The second result text as the interface hands it out: the first text's lines it
    // shares (sharedFirst, sharedCount), then its own lines (secondText).
    int getSecondTextLineCount();
    // Line index (from 0) of the second text, null when there is none.
    char* getSecondTextLine(int index);
    // Lets the second text begin with the first text's lines first..first + count - 1,
    // instead of a copy of them. Only for a second text that is still empty and closed, and
    // a first text whose last line is closed (nothing can change the shared lines then): 1
    // when done, 0 when not (the texts are left as they were).
    int shareFirstTextLines(int first, int count);
    // Makes the shared lines the second text's own copies (before a new run).
    void unshareSecondText();

    // ---- Texts made when first read ----
    // At the end of a validation of the job by run (the result's run state): the run keeps
    // what the texts read of its options and job, the job lends its document to the result
    // (a result that borrowed it before makes its own texts first) and the result makes the
    // texts later. 1 when left pending; 0 when the run must write them now.
    int deferTexts(ValidateArgsClass* run, JobClass* job);
    int hasPendingTexts() const { return pendingRun != nullptr; }
    // Makes the pending texts as the run would have made them at its end, then frees the
    // structure's components, which only they still needed. Nothing when none are pending.
    // If memory runs out, the texts are left as far as they got.
    void makePendingTexts();
    // Attaches a run state (owned from now on), making pending texts of the one it replaces
    // first; the one it replaces is deleted.
    void setRunState(MessageRunContext* state);
    // The job that lent its document to the pending texts is going away: its lines move to
    // the result, which reads them from there.
    void takeLentDocument(JobClass* job);

    uint32_t flags;             // 3000, ResultFlag...
    IntStore statistics;        // the seven counters of a validation
    StructureStore* structure;  // owned; null until a run
    ErrorStore errors;          // the run's error record
    MsgStore* messages;         // owned; null until a run
    SYSTEMTIME runStart;
    double elapsedSeconds;
    // The run state of the last validation (a ValidateArgsClass), owned once attached.
    MessageRunContext* runState;

private:
    FileStore firstText;  // the report or a tool's output
    // The structure text. Its lines follow the shared ones, when the outline the report holds
    // is shared instead of copied (getSecondTextLine).
    FileStore secondText;
    int sharedFirst;  // first line of firstText shared by the second text
    int sharedCount;  // lines shared, 0 none
    // The run whose texts are pending (the run state), null none; the job whose document they
    // read, null once its lines moved to lentDocument.
    ValidateArgsClass* pendingRun;
    JobClass* lender;
    FileStore lentDocument;
    std::string handedOutLine;  // the last line getFirstTextLineHandedOut made
};
