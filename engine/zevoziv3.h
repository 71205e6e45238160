#pragma once

// The validation run proper: drives the tokenizer over the job's document, collapses
// server-side blocks inside tags, handles DOCTYPE, XML declarations, comments and the
// sections ignored up to a closing tag, hands start and closing tags to the checks, and when
// the document (or a message limit) is exhausted performs the end-of-document checks, the
// summary, the statistics, the structure text and the log record.

class ValidateArgsClass;

// Failure numbers the run writes into its runErrors.
const int RunErrorCloseTagFailed = 99091201;  // "validateCloseTag() failed"
const int RunErrorStartTagFailed = 99091202;  // "validateTag() failed"

// Runs the validation between Initialize and Uninitialize. 0 on success; -1 no room for the
// token or its locations; -2 the result recorded an error during the run (copied into
// runErrors); -3 a closing-tag check failed; -4 a start-tag check failed; -5 a structure
// component could not be added (also the component of an entity found in the text);
// ReadPageAgain when a page cut as it is read met what had to be known before its first line
// (FileStore::mustReadAgain): nothing is finished, and the caller runs again after
// FileStore::readAgain.
const int ReadPageAgain = -6;
int validateDocument(ValidateArgsClass* run);

// The texts that end a run, after its summary: the statistics and the message listing into
// the report, then "ENDOFFILE=YES" (KEY=VALUE form) or the outline when the options ask for
// it, and the structure text when the job asks for it (sharing or copying the report's
// outline lines where it can). Written by the run itself, or later by a result that keeps
// the run for that (ValidationHost::deferResultTexts); run must be the current run. 0.
int writeResultTexts(ValidateArgsClass* run);

// With flag bit 1: the number of start-tag components of the structure minus statistics
// counter 6, i.e. the content start tags so far (a negative difference also shows the box
// "ZEVE Rezevazev: Negative"); without it -1.
int structureSizeWithoutIgnored(int flags);

// Stores value (as a 16-bit signed number widened to 32 bits) in the first slot of list that
// holds -1; when all size slots are used shows "There is a limit of %d entries." and
// answers 0; else 1.
int addToLimitedList(int window, int value, int* list, int size);

// ---- Steps of the run, for the run and its tests ----

// Collapses the server-side sections inside the current tag token as the options ask ("<%"
// ... "%>", "<?" ... "?>", "&[" ... "]", "#" ... "#"), counting them and emitting their
// hints. 1, or 0 when memory ran out.
int collapseServerSections(ValidateArgsClass* run);
// The end-of-document checks of the unclosed start tags (messages 69, 311, 312). 1.
int checkUnclosedTags(ValidateArgsClass* run);
// The run summary: each count followed by " error", " warning", " message" or " comment",
// with "s" unless the count is 1, joined by ", " and ended by ".". The caller passes the
// comment count the summary reports (the comments so far plus the summary itself).
void buildSummaryText(int errors, int warnings, int messages, int comments, char* buffer, int size);
