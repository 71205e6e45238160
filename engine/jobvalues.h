#pragma once

// The numbers a job, its result and the result's messages are described with: what a job
// does and where its document comes from, the bits of the job and result flag words, and the
// kinds and group bits of a message. The engine sets and reads them, the interface hands
// them to callers (engine_api/valueids.h takes them into its namespace), and the editor reads
// the kinds of a result's messages by these names. Each is named here and nowhere else.

#include <cstdint>

// Value identifiers of the job texts a run reads (ValidationHost::getJobText).
const int JobTextInputName = 8000;
const int JobTextOutputName = 8001;

// Job types (value 5001) a caller asks for.
enum JobType {
    JobTypeLowerCase = 1,  // tag and attribute names to lower case
    JobTypeUpperCase = 2,
    JobTypeStripTags = 3,
    JobTypeTemplate = 4,
    JobTypeCopyText = 5,  // text-file format conversion
    JobTypeValidate = 6,
};

// Where a job's document comes from (value 5000).
enum JobSource {
    JobSourceFromFile = 1,   // the run reads the file the input name (value 8000) names
    JobSourceFromLines = 2,  // the caller hands the lines over (value 8002)
};

// Bits of the job flags word (value 2000) a caller sets.
enum JobFlag : uint32_t {
    JobFlagKeyValueReport = 0x1,
    JobFlagNoCompletionBox = 0x2,
    JobFlagWriteOutputFile = 0x8,
    JobFlagFileJob = 0x10,
    JobFlagOverrideAlwaysOpen = 0x20,
    JobFlagAlwaysOpen = 0x40,
    JobFlagOverrideNeverOpenVal = 0x80,
    JobFlagNeverOpenVal = 0x100,
    JobFlagOverrideUseValFiles = 0x200,  // job flag 0x400 decides instead of the General option
    JobFlagUseValFiles = 0x400,
    JobFlagNoCompletionBox2 = 0x800,
    JobFlagNoCheckCompleteBox = 0x1000,
    JobFlagBufferText = 0x2000,      // the document comes from the caller's buffer
    JobFlagStructureTrack = 0x4000,  // the caller follows the structure's lines
    JobFlagStructureText = 0x8000,   // the structure as the result's second text
    JobFlagShowProgress = 0x20000,
    JobFlagHideProgressAtEnd = 0x40000,
};

// Bits of the result flags word (value 3000).
enum ResultFlag : uint32_t {
    ResultFlagToolIncomplete = 0x1,
    ResultFlagOutputFileFailed = 0x4,
    ResultFlagStoppedAtLimit = 0x8,  // the error or warning limit ended the listing
};

// The masks of the result state (value 3001).
enum ResultStateMask {
    ResultStateHasErrors = 1,  // errors or warnings
    ResultStateFailed = 2,     // the tool did not complete or its output file failed
};

// The kinds of a result's messages (value 15000).
enum MessageKind {
    MessageKindError = 1,
    MessageKindWarning = 2,
    MessageKindComment = 3,  // hints and the summary
    MessageKindMessage = 4,
};

// Bits of a message's group flags (value 15013).
enum MessageGroupFlag {
    MessageGroupStyleSheet = 0x1,  // a style-sheet message ("[CSS]")
};
