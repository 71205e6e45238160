#pragma once

// The engine's built-in texts and the message catalogs.
//
// The text table holds 200 entries, each with an English (language 0) and a French (language
// 1) text; it is filled once when the library is attached and read-only after that. No French
// text is built in, so each French text equals its English one. Entries 0-99 hold the texts of
// the catalog messages; the entries from MessageTableFirstNamed on hold the texts that other
// parts of the engine format or show themselves, under the names below.
//
// The catalogs turn a message number into a finished message of the current run
// (getCurrentMessageRun): its text, formatted into the run's message buffer with bounds, its
// severity and place, and the hints that go with it, then hand it to the run's MsgStore.
// Message numbers: errors 50-103 and 300-444, notes 61-127, hints 200-227; a text of the tag
// database reported as a message has number -1.

class SpecificLocation;

const int MessageTableSize = 200;
const int MessageTableFirstNamed = 100;

// Named entries of the text table.
enum MessageTableEntry {
    // Pieces of the catalogs' own texts.
    MsgTextErrorNotSet = MessageTableFirstNamed,  // "Error message not set."
    MsgTextInternalError,                         // error catalog, unknown number (%d)
    MsgTextInternalWarning,                       // note catalog, unknown number (%d)
    MsgTextExceedsMaximumLength,                  // "[MESSAGE EXCEEDS MAXIMUM LENGTH]"
    MsgTextEndOfDocumentLoose,                    // message 53 without strict comments
    MsgTextXhtmlReason,                           // tail of message 315 in an XHTML document
    MsgTextCaseXhtml,                             // message 444 in an XHTML document (t1, t2)
    MsgTextCaseOther,                             // message 444 otherwise (t1, t2)

    // Phrase pieces of the attribute and nesting checks, in this order.
    MsgTextTryValue,
    MsgTextTryValues,
    MsgTextNoAttributesAllowed,
    MsgTextOnlyValidAttribute,
    MsgTextValidAttributes,
    MsgTextMayBeContainedIn,
    MsgTextMayNotBeContainedIn,
    MsgTextInForbiddenContainer,
    MsgTextNotInAllowingContainer,
    MsgTextAnd,
    MsgTextOr,
    MsgTextNegativeInteger,
    MsgTextPercent,
    MsgTextZero,
    MsgTextIntegerOffset,
    MsgTextPositiveInteger,
    MsgTextSixDigitHex,
    MsgTextString,
    MsgTextNoValue,
    MsgTextNullString,
    MsgTextAlphanumericString,
    MsgTextOffsetSixRange,
    MsgTextBasicColorName,
    MsgTextIntegerOneToSeven,
    MsgTextX11ColorName,
    MsgTextSingleCharacter,
    MsgTextSingleAlphanumeric,
    MsgTextRelativeWidth,

    // Texts the tokenizer, the tag check and the attribute-value check format or show.
    MsgTextUnopenedGreaterThan,        // '>' without '<'
    MsgTextInvalidAttributeValue,      // start of message 86's text (attribute, value)
    MsgTextAttributeNotValid,          // start of message 85's text (attribute, element)
    MsgTextNewerConfiguration,         // box text: the configuration needs a newer version
    MsgTextNewerConfigurationCaption,  // its caption

    // Readable report: header.
    MsgTextSeparator,    // an empty line and a line of 50 '-'
    MsgTextReportTitle,  // "Qor ZEVE Rezevazev Lite v", followed by the version
    MsgTextChecking,     // (input name, size)
    MsgTextFileDate,     // (date, time)
    MsgTextFileChecked,  // (date, time)

    // Readable report: statistics.
    MsgTextNoErrorsOrWarnings,
    MsgTextLinesChecked,  // (lines, seconds)
    MsgTextProgramsRun,
    MsgTextLinesInDocument,
    MsgTextPercentLinesChecked,
    MsgTextLinesIgnored,
    MsgTextCharacterEntities,
    MsgTextTags,
    MsgTextClosingTags,
    MsgTextPercentTagsClosed,
    MsgTextServerSections,
    MsgTextHtmlComments,
    MsgTextValidatorComments,
    MsgTextMessages,
    MsgTextErrors,
    MsgTextFirstInLine,
    MsgTextWarnings,

    // Readable report: message headings.
    MsgTextHeadingError,          // severity 0 with a line (number, place)
    MsgTextHeadingErrorNoLine,    // severity 0 without a line (number)
    MsgTextHeadingTagError,       // severity 1 (number, place)
    MsgTextHeadingWarning,        // severity 3 with a line
    MsgTextHeadingWarningNoLine,  // severity 3 without a line
    MsgTextHeadingTagWarning,     // severity 4
    MsgTextHeadingComment,        // severity 5 (number)
    MsgTextHeadingMessage,        // severity 6 with a line
    MsgTextHeadingMessageNoLine,  // severity 6 without a line

    // Log file record.
    MsgTextLogHasProblems,
    MsgTextLogValDate,
    MsgTextLogValTime,
    MsgTextLogDocument,
    MsgTextLogDocDateTime,
    MsgTextLogOutput,
    MsgTextLogLines,
    MsgTextLogErrors,
    MsgTextLogWarnings,
    MsgTextLogComments,
    MsgTextLogMessages,
    MsgTextLogWriteFailed,         // box text
    MsgTextLogWriteFailedCaption,  // its caption

    // The end of message 67's explanation for a tag after the page's body or frameset ended.
    MsgTextAfterPageEnded,
    // The same for the page's second head or body.
    MsgTextSecondOfItsKind,
    // The same for a head or body that content before it began without a start tag.
    MsgTextBegunWithoutTag,

    MsgTextNamedEnd
};

// Fills the text table (once, when the library is attached; again only before any run).
void buildMessageTextTable();
// The text of an entry in a language (0 English, 1 French); null for an entry without text,
// an entry or language out of range, or before the table was built.
const char* getMessageTableText(int entry, int language);
// The same in the language of the engine's program configuration.
const char* getMessageTableText(int entry);
// getMessageTableText(entry), or fallback for an entry without text.
inline const char* messageTableTextOr(int entry, const char* fallback)
{
    const char* text = getMessageTableText(entry);
    return text ? text : fallback;
}

// Error catalog: emits the error with the given number (its hints first), placed as the
// catalog says. 1 for a number of the catalog; 0 for any other number (an internal-error
// message is emitted instead) or when there is no run in progress.
int emitErrorMessage(int number, const SpecificLocation* location, const char* t1, const char* t2, int n);
// For count errors of that number still to be emitted: when each would be dropped unbuilt
// (the limit reached and the dropped messages held already), counts them all as emitting them
// would and returns 1; else 0 and nothing changes (nor for a number whose hints come with it).
int dropUnbuiltErrors(int number, int count);
// Note catalog: emits a warning; with flag bit 1 the message is exempt from the limits.
// 1; 0 for a number outside the catalog (an internal-error message is emitted instead), for
// a note suppressed by the once-per-name rule, or when there is no run in progress.
int emitNoteMessage(int flags, int number, const SpecificLocation* location, const char* t1, const char* t2);
int emitNote(int number, const SpecificLocation* location, const char* t1, const char* t2);
// Hint catalog: emits hint 200-227 as a comment, once per run (226 every time) and only when
// its numbered option is on. text fills the hints that take one (216, 226). 1.
int emitHintMessage(int number, const char* text);
// Adds the text in the run's message buffer (a text of the tag database) as a message of
// severity 6 at the tag start. 1; 0 when there is no run in progress.
int emitDatabaseMessage();

// Finishers: fill the run's current message from its message buffer and the store's counts.
// 1, or 0 when there is no run, no current message or no message store.
int finishErrorMessage(const SpecificLocation* location);    // 0 at the given place
int finishTagLineError(int line);                            // 1 at the tag's line
int finishTagWarning();                                      // 4 at the tag start
int finishWarningMessage(const SpecificLocation* location);  // 3 at the given place
