#pragma once

// The report of a validation run, written into the result's first text. Two forms, chosen
// by job flag 2000 bit 0x1: KEY=VALUE lines for other programs, or a readable report for
// people. The run writes the header when it starts (writeReportHeader) and, once the
// document has been read, the statistics and the listing of the kept messages
// (writeReportStatistics, writeMessageListing); the loop itself ends the report with
// "ENDOFFILE=YES" or the structure text. The message writer and the numbered document lines
// also serve the log record (logfile.h).
//
// Everything here works on the run in progress (getCurrentRun): its job's document and
// names, its result's texts, stores and counters, and its private options. The four entry
// points the loop calls are declared in checks.h.

#include <string>

class FileStore;
class SingleMsgStore;

// Forms of writeMessage.
const int MessageFormReadable = 1;      // empty line, heading, wrapped text
const int MessageFormKeyValue = 2;      // MESSAGETYPE=, MESSAGENUMBER=, ... MESSAGE=
const int MessageFormResetNumbers = 3;  // zeroes the store's four report numbers

// Writes one message into target. Readable form: with marker and a column, first a marker
// line ((column + 5) '-' and one '|' per character of the span, at least one), then an empty
// line, the heading (the class's report number raised by one) and the text, each wrapped at
// width. KEY=VALUE form: its closed lines. Reset form: no target needed.
// 1 done; 0 without a message or owner, without a target for forms 1 and 2, for any other
// form, for a message of no known severity, or when a wrap refused (width below 1).
int writeMessage(SingleMsgStore* message, FileStore* target, int form, int width, int marker);

// Adds text to target as closed lines of at most width characters, broken at the last blank
// or tab that fits, or hard at width when a word is longer. 1 (also for an empty text,
// which writes nothing); 0 when width is below 1 or there is no target.
int writeWrapped(FileStore* target, const char* text, int width);

// Adds an empty line, then each document line from..to behind its number ("%4d: "), with
// tabs shown as one blank. 1; 0 (nothing written) for a range isValidLineRange refuses.
int writeNumberedLines(FileStore* target, int from, int to);

// 1 when 1 <= from <= to <= the number of lines of the run's document, else 0.
int isValidLineRange(int from, int to);

// "\n" and 50 '-' and "\n": an empty line and a line of dashes.
const char* getSeparatorText();
// Adds the separator to target. 1; 0 without a target or when the lines could not be added.
int writeSeparator(FileStore* target);

// ---- Helpers shared with the log record ----

// printf-style formatting into a text of any length (the table texts are formats).
std::string formatReportText(const char* format, ...);
// Adds a piece to target: closed, or with its last line left open for the next piece.
// A line that cannot be added is left out.
void addReportPiece(FileStore* target, const std::string& text, int leaveOpen);
// The document's last-write date and time texts (getFileDateTime, static buffers) and 1: of
// the file it was read from, as its descriptor told them; for a text handed over under a
// file's name, of the regular file at that name, reached through the door. Else 0.
int documentFileTimes(const FileStore* document, const char* fileName, const char** dateText,
                      const char** timeText);
