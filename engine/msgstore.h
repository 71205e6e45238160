#pragma once

// The messages of one validation run: SingleMsgStore is one diagnostic (texts, numbers,
// severity, place), MsgStore collects a run's messages, decides by severity, output options
// and limits which are kept (reported) and which are dropped (only owned), counts them, and
// keeps the kept ones sorted by their place in the document.
//
// MessageRunContext is what the store and the message catalogs need of the run in progress:
// its private options, its message store, the locations messages are placed at, the DOCTYPE
// classification, its interpreter's symbols, and the message text buffer and current-message
// slot the catalogs work in. The run state implements it and makes itself the current one
// (setCurrentMessageRun) for as long as the run lasts.

#include <cstddef>
#include <cstdint>
#include <new>

#include "engine/jobvalues.h"
#include "foundation/hashslots.h"
#include "foundation/pointerarraymanager.h"
#include "foundation/specificlocation.h"
#include "foundation/strstore.h"

class ConfigClass;
class MsgStore;
class SingleMsgStore;

// ---- Severity codes (one byte per message) ------------------------------------------------

const int SeverityPlaceError = 0;    // error at a place ("in line")
const int SeverityTagError = 1;      // error for the tag that begins in a line
const int SeverityPlaceWarning = 3;  // warning at a place
const int SeverityTagWarning = 4;    // warning for the tag that begins in a line
const int SeverityComment = 5;       // comment (hint)
const int SeverityMessage = 6;       // a text of the tag database for the tag that begins in a line
const int SeverityUnset = 255;       // a new message

// Arguments of SingleMsgStore::setKind (note that 3 and 4 are the other way round).
const int SetKindError = 1;
const int SetKindWarning = 2;
const int SetKindMessage = 3;
const int SetKindComment = 4;

// Message flags.
const int MessageFlagExempt = 0x1;    // kept past the error and warning limits
const int MessageFlagFiltered = 0x2;  // dropped by the name filter

// Selectors of SingleMsgStore::getInteger and MsgStore::getMessageInteger.
const int MessageIntegerId = 0;
const int MessageIntegerFlags = 1;
const int MessageIntegerGroupFlags = 2;
const int MessageIntegerSecondId = 3;

// Size of the run's message text buffer, terminator included.
const int MessageTextBufferSize = 4096;

// ---- The run as the messages see it -------------------------------------------------------

class MessageRunContext {
public:
    MessageRunContext();
    virtual ~MessageRunContext();
    MessageRunContext(const MessageRunContext&) = delete;
    MessageRunContext& operator=(const MessageRunContext&) = delete;

    // The run's private option copy (flag words, limits, numbered options); null when none.
    virtual ConfigClass* getRunConfig() = 0;
    // The message store of the run's result; null when none.
    virtual MsgStore* getRunMessages() = 0;
    // The location of the character being read (the tokenizer's current line).
    virtual SpecificLocation getCurrentPosition() = 0;
    // The location of the start of the current tag; its second line is the tag's line.
    virtual SpecificLocation getTagStart() = 0;
    // The classification of the document's DOCTYPE (bit 0x20: XHTML).
    virtual int getDocTypeFlags() = 0;
    // Value 0 of a symbol of the run's interpreter, or null when the symbol is not defined.
    virtual const char* getRunSymbolValue(const char* name) = 0;

    // The message the catalogs built last; owned by the message store once added.
    SingleMsgStore* currentMessage;
    // The catalogs format each message text into this buffer; a check that emits a text of
    // the tag database writes it here first (emitDatabaseMessage).
    char messageText[MessageTextBufferSize];
};

// The run in progress, through which the catalogs reach the run; null between runs.
MessageRunContext* getCurrentMessageRun();
void setCurrentMessageRun(MessageRunContext* run);

// ---- Message texts ------------------------------------------------------------------------

// A real page gives thousands of messages in a few dozen wordings: each wording is held once
// by the store of a run and shared by its messages, which count their holds.
struct SharedMessageText {
    unsigned holders;
    int length;
    uint64_t hash;
    char chars[1];  // length characters and a terminator
};

// The wordings of one store, each held once: a text met again is shared, not copied.
class MessageTextPool {
public:
    MessageTextPool() = default;
    // Lets go of every wording; those that messages still hold stay with them.
    ~MessageTextPool() { clear(); }
    MessageTextPool(const MessageTextPool&) = delete;
    MessageTextPool& operator=(const MessageTextPool&) = delete;

    // The wording of that text, with one more holder (the caller's); null when memory ran out.
    SharedMessageText* take(const char* text, size_t length);
    void clear();
    int count() const { return table_.count(); }

private:
    HashSlots<SharedMessageText> table_;
};

// A text of a message: empty, or a hold on a wording.
class MessageText {
public:
    MessageText() = default;
    ~MessageText() { clear(); }
    MessageText(const MessageText&) = delete;
    MessageText& operator=(const MessageText&) = delete;

    const char* getString() const { return shared ? shared->chars : ""; }
    int getStringLength() const { return shared ? shared->length : 0; }
    // Takes the text (null: empty), shared through the pool when one is given, else a copy of
    // its own. 1, or 0 when memory ran out (the text then stays as it was).
    int setString(const char* text, MessageTextPool* pool = nullptr);
    void clear();

private:
    SharedMessageText* shared = nullptr;
};

// ---- One message --------------------------------------------------------------------------

// The place of a message as the report writers and the sort read it: line, column and the
// length of the span there. The rest of a message's location (its second line and extra
// value) is reached through the message (SingleMsgStore::getLocation).
class MessagePlace {
public:
    int getLength() const { return length; }
    int getLine() const { return line; }
    int getColumn() const { return column; }

private:
    friend class SingleMsgStore;
    int length = -1;
    int line = -1;
    int column = -1;
};

// What few messages have, held apart so that the others do not carry room for it: a name, a
// second text, a second line other than the line or none, an extra value.
struct MessageExtra {
    MessageText name;
    MessageText secondText;
    int secondLine = -1;
    int extraValue = -1;
};

class SingleMsgStore final {
public:
    // Empty texts; running number, ids and message number -1; severity 255; every location
    // field -1; flags 0.
    explicit SingleMsgStore(MsgStore* owner = nullptr);
    SingleMsgStore(const SingleMsgStore&) = delete;
    SingleMsgStore& operator=(const SingleMsgStore&) = delete;

    // A run may keep tens of thousands of messages: their records come from a pool of blocks
    // of their size, without a heap header each.
    static void* operator new(size_t size);
    static void* operator new(size_t size, const std::nothrow_t&) noexcept;
    static void operator delete(void* block) noexcept;
    static void operator delete(void* block, const std::nothrow_t&) noexcept;

    // Copies the location (all but its source id) when given, stores the numbers and the
    // severity, takes the text in the program's language (empty without one), copies the
    // second text (empty without one). 1, or 0 when memory ran out.
    int fill(const SpecificLocation* location, int runningNumber, int messageNumber, int severity,
             const char* text, const char* secondText);
    int fillText(const SpecificLocation* location, int runningNumber, int messageNumber, int severity,
                 const char* text);

    // A text of the form { ENGLISH : '...' FRENCH : '...' } gives the part of the language
    // (0 English, 1 French); with fallBack the English part when that language has none.
    // Any other text is the result itself with fallBack, an empty text without.
    static StrStore pickLanguageText(const char* text, int languageIndex, int fallBack);

    // SetKind...: makes the message an error, a warning, a message or a comment, keeping the
    // place/tag distinction. 1, or 0 for an unknown kind (nothing changes).
    int setKind(int kind);
    // MessageKind...: 1 error, 2 warning, 3 comment, 4 message; -1 for any other severity.
    int getKind() const;
    // MessageInteger...: id, flags, group flags, second id; -1 for any other selector.
    int getInteger(int selector) const;

    int hasLine() const { return location.getLine() > 0 ? 1 : 0; }
    int isError() const { return severity < 3 ? 1 : 0; }
    int isWarning() const { return (severity == 3 || severity == 4) ? 1 : 0; }
    int isComment() const { return severity == SeverityComment ? 1 : 0; }

    // n of a text beginning "[n]" (value 15005), and of a second "[n]" after exactly one blank
    // (value 15014); -1 when there is none. Read from the text, which is where they are.
    int getId() const;
    int getSecondId() const;

    // The name the message is about (the notes' once-per-name rule); empty when none. Set
    // through the pool when one is given; 1, or 0 when memory ran out (it stays as it was).
    const char* getName() const { return extra ? extra->name.getString() : ""; }
    int setName(const char* name, MessageTextPool* pool = nullptr);
    // The group name of a style-sheet message (value 12004); empty when none.
    const char* getSecondText() const { return extra ? extra->secondText.getString() : ""; }
    // The whole location: span length, line, column, second line and extra value (its source
    // id unset, which a message never keeps).
    SpecificLocation getLocation() const;
    // As SpecificLocation::setLines: values of -1 or more are stored. 1, or 0 when memory ran
    // out for a second line of its own (the lines then stay as they were).
    int setLines(int newLine, int newSecondLine);

    ~SingleMsgStore();

private:
    // The second line: the line's own value, none (-1), or the one held in extra.
    enum SecondLineForm : unsigned char { SecondLineIsLine, SecondLineNone, SecondLineHeld };
    // The extra record, made when missing; null when memory ran out.
    MessageExtra* needExtra();
    // Lets go of the extra record when it holds nothing of its own any more.
    void dropEmptyExtra();
    // Stores the second line in its form; 0 when memory ran out for it.
    int storeSecondLine(int secondLine);

    // A run may keep tens of thousands of messages: the members are ordered so that the
    // record has no holes and the small ones share its last word, and what few messages have
    // is held apart (extra), so that a record takes 48 bytes.
public:
    MessageText text;  // the message text as reported (value 12001)
private:
    MessageExtra* extra;  // owned; null when the message has nothing of it
public:
    MsgStore* owner;  // not owned
    MessagePlace location;
    int runningNumber;         // number within its severity class (value 15004)
    int messageNumber;         // catalog number; -1 for a text of the tag database
    unsigned char severity;    // Severity...
    unsigned char flags;       // MessageFlag...
    unsigned char groupFlags;  // MessageGroup... (value 15013)
private:
    unsigned char secondLineForm;
};

// ---- The message list of a run ------------------------------------------------------------

class MsgStore {
public:
    // Indexes of the report numbers.
    enum ReportNumber {
        ReportMessages = 0,
        ReportWarnings = 1,
        ReportErrors = 2,
        ReportComments = 3,
    };

    MsgStore();
    ~MsgStore();
    MsgStore(const MsgStore&) = delete;
    MsgStore& operator=(const MsgStore&) = delete;

    // Counters, report numbers and limit flags 0, output cursor -1, both lists emptied (their
    // messages deleted), first error and warning lines 0. 1.
    int reset();

    // Takes the message: kept (sorted into the kept list) or dropped by its severity, the
    // run's output options and the limits; from then on the store owns it. The first
    // DroppedMessagesHeld dropped messages are appended to the dropped list; any later one is
    // counted and deleted at once (and cleared from the run's current-message slot), so the
    // caller must not use a message after adding it. 1 taken; 0 not taken (no run, no
    // options, or no memory), the message then still belongs to the caller.
    int add(SingleMsgStore* message);

    // For a message not yet built: when add() would drop it now and no longer hold it, does
    // what add() would do for it (counters, limit flags, the dropped total) and returns 1, so
    // the caller need not build it; else 0 and nothing changes. With a count, the same for
    // that many messages alike, which are then all dropped.
    int dropsUnbuilt(int severity, int messageNumber, int flags, int count = 1);

    // With flag bit 1: 1 when a kept comment has this message number; else 0.
    int hasComment(int number, int flags) const;
    // With flag bit 1: 1 when a kept warning has this message number and exactly this name.
    int hasNamedWarning(int number, const char* name, int flags) const;
    // The greatest text length among the kept messages; 0 when none.
    int getLongestTextLength() const;

    // The wordings its messages share.
    MessageTextPool* textPool() { return &texts; }

    // Kept messages by a 1-based index, in sorted order. Texts: null out of range; integers:
    // -1 out of range.
    const char* getMessageText(int i) const;        // 12001
    const char* getMessageSecondText(int i) const;  // 12004
    int getMessageLine(int i) const;                // 15001
    int getMessageCharPosition(int i) const;        // 15002
    int getMessageCharLength(int i) const;          // 15003
    int getMessageSequenceNumber(int i) const;      // 15004
    // 15000: MessageKind..., -2 for a message of no known kind.
    int getMessageKind(int i) const;
    // 15005 (selector 0), 15013 (2), 15014 (3).
    int getMessageInteger(int i, int selector) const;
    // Sets line and second line of message i; -1 out of range, else 1.
    int setMessageLine(int i, int line);

    // The kept list by a 0-based index (the report writers' order), and the dropped list:
    // the dropped messages held, in arrival order, and the number of all dropped ones.
    int getKeptCount() const { return kept.getCount(); }
    SingleMsgStore* getKeptMessage(int index) const;
    int getDroppedCount() const { return dropped.getCount(); }
    SingleMsgStore* getDroppedMessage(int index) const;
    int getDroppedTotal() const { return droppedTotal; }

    // Dropped messages are never reported; the first ones are held for a look at why they
    // were dropped, and a document that makes millions of them costs no more memory.
    static constexpr int DroppedMessagesHeld = 100;
    // The most errors, and the most warnings, a run keeps, whatever limit its options set (a
    // caller that asks for no limit sets the largest number): a page that makes a message of
    // every byte (16 MB of NUL bytes) would otherwise keep millions of messages and their
    // report, gigabytes. Past it they are counted and dropped, and the run reads on.
    static constexpr int MostKeptPerKind = 100000;

    // The run whose options decide; without one nothing can be added. Not owned.
    void setRun(MessageRunContext* newRun) { run = newRun; }
    MessageRunContext* getRun() const { return run; }

    int getErrorCount() const { return errorCount; }      // 6000
    int getWarningCount() const { return warningCount; }  // 6001
    int getMessageCount() const { return messageCount; }  // 6007, severity-6 messages
    int getCommentCount() const { return commentCount; }  // 6008
    int getFirstErrorLine() const { return firstErrorLine; }
    int getFirstWarningLine() const { return firstWarningLine; }
    int isWarningLimitReached() const { return warningLimitReached; }
    int isErrorLimitReached() const { return errorLimitReached; }
    // Either limit reached: one test for a loop that stops at the first of them.
    int isAnyLimitReached() const { return anyLimitReached; }
    // Where that flag is kept, for a loop that reads it for every step of a run.
    const int* anyLimitFlag() const { return &anyLimitReached; }

    // Walk state of the report writers: the index of the next kept message to output (-1
    // after reset) and the per-class numbers of a listing's headings (ReportNumber order).
    int outputCursor;
    int reportNumbers[4];

private:
    SingleMsgStore* keptAt(int oneBasedIndex) const;
    // The decision of add() by severity, options and limits, with its counting; a warning
    // that becomes an error gets its new severity. 1 keep, 0 drop.
    int admit(ConfigClass* options, unsigned char& severity, int messageNumber, int flags);

    MessageTextPool texts;        // the wordings of its messages
    PointerArrayManager kept;     // sorted, owns its messages
    PointerArrayManager dropped;  // arrival order, owns its messages
    int firstErrorLine;
    int firstWarningLine;
    int warningLimitReached;
    int errorLimitReached;
    int anyLimitReached;  // warningLimitReached || errorLimitReached, kept with them
    int messageCount;
    int warningCount;
    int errorCount;
    int commentCount;
    int droppedTotal;  // all dropped messages, held or not
    MessageRunContext* run;
};

// Delete callback for lists of owned messages; null is accepted.
int deleteSingleMsgStore(void* item);
