#pragma once

// The engine's log file: when logging is on (Logging word 1006 bit 0x8), every validation
// run appends one record to the file named by configuration text 7008: a separator, the
// run's date and time, the document's name, date and size, the counts of errors, warnings,
// comments and messages, and, when asked (bits 0x1 errors, 0x2 warnings, 0x4 with the
// document line before them), the messages themselves in the readable form of the report.
//
// writeLogFile (declared in checks.h with the loop's other steps) is the last step of a run.
// It answers 1 when logging is off or the record was written, 0 when the file could not be
// written (after an error box owned by the run's window); the run itself is not failed by
// it.

#include <string>

class FileStore;
class ValidateArgsClass;

// Builds the record of the run into record (lines without their line ends). 1; 0 without a
// run, a record or a message store.
int buildLogRecord(ValidateArgsClass* run, FileStore* record);

// Appends the record's lines, each ended by CR LF, to the file in one write. When the write
// cannot be completed, what was written of it is cut off again, so the file never holds a
// partial record. 1 written; 0 when the file could not be opened or written, with *why (when
// given) saying so in words. The file is opened through the door (platform/heldfolder.h): never
// through another user's link, never blocking on a pipe, only a regular file of this user.
int appendLogRecord(const char* fileName, const FileStore& record, std::string* why = nullptr);
