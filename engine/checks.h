#pragma once

// The checks a validation run hands its tokens to, and the report writers it calls at the
// end. Every function here works on the run in progress (getCurrentRun, validateargs.h):
// its slots, token, locations, options and result. Problems of the document are reported
// as messages through the catalogs (messagecatalog.h), never as failures: a check answers
// 1 when it handled its input and 0 only for an internal failure (memory, structure), which
// ends the run.

class FileStore;
class IntStore;
class SingleMsgStore;
class StrStore;
class StrStoreEx;
class StructureStore;
class ValidateArgsClass;

// ---- Start tags ----------------------------------------------------------------------------

// Checks the current token as a start tag: parses it into the slots, identifies and places
// it, adds it to the structure, matches and checks its attributes and reports what is wrong.
// 1 handled; 0 when parsing or the structure failed.
int validateTag();
// Appends to text the entries of ids of a table of the tag database: mode 0 each name in
// double quotes, mode 1 its value-type description; separated by ", ", the last preceded by
// " or " / " and " (style 0 / 1) for two items, ", or " / ", and " for more. 1.
int listNames(int table, const IntStore& ids, StrStore& text, int mode, int style);
// 1 + the number of later slots whose name equals slot i's ignoring case; those later names
// are emptied.
int countDuplicates(int i);

// ---- Closing tags --------------------------------------------------------------------------

// Checks the current token as a closing tag and records it in the structure. 1 handled;
// 0 when parsing or the structure failed. A plain "/name" token is not parsed into the slots:
// its name goes from the token straight into the structure, and slot 0's name is left empty
// (the rest of the slot is read by no check before the next tag's parse resets it). A plain
// closing tag handed out as a view (run->tokenPending) leaves the token unmade: its name goes
// to the structure by its characters, and slot 0's name takes its text with its places, as
// parsing would give it, only when a message or the nesting check reads it (else it is left
// as it was; 0 with the run's tokenizer failure TokenizerStoreFailed when memory ran out for
// it).
int validateCloseTag();
// 1 when the text holds a letter A-Z once the enabled server-side words are removed.
int hasUpperCaseOutsideServerWords(const char* text);
// Removes the enabled server-side words ("ASP", "PHP", "MIVA", "CxF") from the text. 1.
int removeServerSideWords(StrStore* text);
// The most server-side words a run can enable.
const int ServerSideWordCount = 4;
// Puts the server-side words the run enables into words and their lengths into lengths, in
// the order they are tried; their number (0 without a run). run: the current run.
int enabledServerSideWords(ValidateArgsClass* run, const char* words[ServerSideWordCount],
                           int lengths[ServerSideWordCount]);
// Flag 1: an enabled server-side word occurs anywhere (case must match); flag 2: the text
// begins with one; flag 4: it ends with one. 1 or 0.
int isServerSideName(const char* text, int flags);

// ---- Attribute values ----------------------------------------------------------------------

// Decides whether the value of slot slotIndex is acceptable for the attribute entry
// attributeId; the verdict goes into the slot. 1.
int checkAttributeValue(int slotIndex, int attributeId);
// -1 when the slot's quoting is acceptable under the quoting rule (after the options'
// adjustments), else the message number.
int checkQuoting(int slotIndex, int rule);
// How a value entry is described when valid values are listed (a literal: its name in
// double quotes).
StrStore valueTypeDescription(int valueId);

// ---- Characters and entities ---------------------------------------------------------------

// Checks the entity whose '&' is at ampersand in the line text. Answers where the tokenizer
// continues (it steps one character further): the ';' of a complete, valid entity, else the
// '&' itself. Null only when a valid entity could not be recorded (memory): the run fails.
const char* checkEntityInText(const char* lineText, const char* ampersand);
// 1 valid, 0 not (messages emitted). shownName (or the name when null) is used in messages.
// Flag 1: the name comes from the text.
int checkEntityName(const char* name, const char* shownName, int flags);
// 1 when the name is a valid numeric reference ("#" digits, "#x" hexadecimal digits).
int isNumericReference(const char* name);
// 1 a built-in name with exact case; 2 one only when case is ignored (its spelling into
// suggestion, which may be null); 0 otherwise.
int builtinEntityLookup(const char* name, StrStore* suggestion);
// 1 when the name is a valid entity, without messages of its own: the test handed to
// StrStore::decodeEntities for attribute values.
int isKnownEntity(const char* name);
// Message 97 without a suggestion (null or empty), else 303 with it. 1.
int reportEntityCase(const char* shownName, const char* suggestion);
// At most one note 93 per line of the document holding a byte above 0x7F. 1.
int checkHighAscii();

// ---- Tag text parsing ----------------------------------------------------------------------

// Splits the current token into the slots. Mode 0 a start tag (runs checkTagNesting, adds
// the start-tag component, looks for "(ignore all)"), mode 1 a closing tag. Flag 1: report
// problems. 1 parsed (also after a reported problem); 0 when the nesting check, the
// structure or the attribute-rule lookup failed.
int parseTagText(int mode, int flags);

// ---- Tag identification and placement ------------------------------------------------------

// Identifies the current start tag in the tag database and decides whether it may stand
// where it is; fixes tagIds, endTagRule, attributesExpected, tagNotChecked, notCheckedAtEnd
// and the ignore-to-closing-tag state. Mode 0 the first call, 1 after the first-tag
// assumption. 1 handled; 0 on a structure failure.
int checkTagNesting(int mode);
// The same for a run and its structure that the caller has at hand.
int checkTagNesting(ValidateArgsClass* run, StructureStore* structure, int mode);
// Shows, as messages of severity 6 at the tag start, text textIndex of every id whose
// option (2 display-when-used, 3 display-when-not-validated) is on; ids already in shownList
// once per run, repeated texts once. 1.
int collectDisplayTexts(int table, int option, int textIndex, const IntStore& ids, IntStore& shownList);
// 1 when the id is a satisfied pseudo entry ("(everywhere)", or "(first tag)" as the first
// content tag or with "(first tag) can be anywhere").
int isAllowedByPseudoEntry(int id);
// 1 for the built-in "(all)" category; for "(undefined)" note 101 (kind 0) or 106 (kind 1)
// naming the entry and 0; 0 otherwise. An entry is active when this gives 1 or its category
// is in the tag database's active list.
int isCategoryActive(int category, const char* name, int kind);

// ---- Report texts and log ------------------------------------------------------------------

// The report header into result text 1 (called when the run starts).
int writeReportHeader();
// The statistics into result text 1.
int writeReportStatistics();
// The kept messages (with document lines when asked) into result text 1.
int writeMessageListing();
// Appends the run's record to the log file when logging is on. 1 when off or written; 0
// when the file could not be written (after a box).
int writeLogFile();
