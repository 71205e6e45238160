// The document tokenizer.
#include "engine/tokenizer.h"

#include <cstdint>
#include <cstring>

#include "engine/checks.h"
#include "engine/configoptions.h"
#include "engine/messagecatalog.h"
#include "engine/msgstore.h"
#include "engine/textchecks.h"
#include "engine/validateargs.h"
#include "foundation/bytescan.h"
#include "foundation/filestore.h"

// The text scan reads whole aligned blocks of sixteen characters around the line's own: the
// document keeps its lines in buffers padded for that (FileStore), so that it reads nothing
// outside them, under the address sanitizer too.

#define TOKENIZER_INLINE inline __attribute__((always_inline))

namespace {

uint32_t optionWord(ValidateArgsClass* run, int wordId)
{
    uint32_t* word = run->getOptionWord(wordId);
    return word ? *word : 0;
}

// Characters the text phase has to look at (the NUL that ends a line among them); every
// other character is simply text.
struct CharacterClasses {
    CharacterClasses()
    {
        for (const char* c = "\"&<>"; *c; ++c) text[static_cast<unsigned char>(*c)] = true;
        for (const char* c = "\"'#%-<>?[]"; *c; ++c) tag[static_cast<unsigned char>(*c)] = true;
        for (const char* c = " \t!%?#"; *c; ++c) tagOpening[static_cast<unsigned char>(*c)] = true;
        for (const char* c = "\"'#<>"; *c; ++c) plainTag[static_cast<unsigned char>(*c)] = true;
        for (const char* c = "\"<#"; *c; ++c) doubleQuoted[static_cast<unsigned char>(*c)] = true;
        for (const char* c = "'<#"; *c; ++c) singleQuoted[static_cast<unsigned char>(*c)] = true;
        text[0] = tag[0] = plainTag[0] = doubleQuoted[0] = singleQuoted[0] = true;
        for (int c = 0; c <= ' '; ++c) closingName[c] = true;
        for (const char* c = "=\"'#<>"; *c; ++c) closingName[static_cast<unsigned char>(*c)] = true;
    }
    bool text[256] = {};
    bool tag[256] = {};
    // What a tag's first character may be for its opening to need a closer look.
    bool tagOpening[256] = {};
    // What counts in a tag outside quotes, comments, blocks and Miva macros.
    bool plainTag[256] = {};
    // What counts within a quoted value of a tag (outside Miva blocks).
    bool doubleQuoted[256] = {};
    bool singleQuoted[256] = {};
    // What ends the name of a plain closing tag: white space and control characters, '=',
    // quotation marks, the marks, and the characters that end a tag (plainTag's among them).
    bool closingName[256] = {};
};
const CharacterClasses characterClasses;

// Moves p past plain characters (those the table does not mark) and answers the first marked
// one. Four characters a round: a character is read only once the one before it proved plain,
// so the scan never reads past the line's terminator, which every table marks.
TOKENIZER_INLINE const char* skipPlain(const char* p, const bool* marked)
{
    for (;;) {
        if (marked[static_cast<unsigned char>(p[0])]) return p;
        if (marked[static_cast<unsigned char>(p[1])]) return p + 1;
        if (marked[static_cast<unsigned char>(p[2])]) return p + 2;
        if (marked[static_cast<unsigned char>(p[3])]) return p + 3;
        p += 4;
    }
}

// skipPlain for the tables that mark only the terminator and the characters given (a
// character given twice counts once), a block of sixteen characters at a time where the
// machine can (bytescan::findMarked). marked is the same set as a table.
TOKENIZER_INLINE const char* skipPlainBlocks(const char* p, const bool* marked, char a, char b, char c,
                                             char d, char e)
{
    (void)marked;
    return bytescan::findMarked(p, a, b, c, d, e);
}

// The text phase's scan: runs of text are longer than the pieces of a tag.
TOKENIZER_INLINE const char* skipPlainText(const char* p)
{
    return skipPlainBlocks(p, characterClasses.text, '"', '&', '<', '>', '>');
}

// Flag value 0 of the token: 1 text, 0 tag; set once, when the call ends.
TOKENIZER_INLINE void setTokenTextFlag(ValidateArgsClass* run, int value)
{
    IntStore& flags = run->tokenBeingRead().getFlags();
    if (flags.getCount() > 0) {
        flags[0] = value;
        run->tokenIsText = value;
        return;
    }
    flags.setValue(0, value, 1, 0);
    // Text only when the flag could be stored, as a reader of the flags would see it.
    run->tokenIsText = flags.getCount() > 0 ? value : 0;
}

// The first piece of an empty token, at the place given.
TOKENIZER_INLINE bool appendFirstTokenPiece(ValidateArgsClass* run, const char* first, int count,
                                            const SpecificLocation& location)
{
    if (!run->tokenBeingRead().appendWithLocInline(first, count, location)) return false;
    return run->tokenPieces.add(0, location.getLine(), location.getColumn()) == 1;
}

// Reads one token. The scan works on the current line's text: [lineStart, lineEnd).
class TokenScanner {
public:
    // Without a current line its length is 0: both ends are null then. What may be handed
    // out as a view: nothing, the start tags of one line (readDeferredTokenOf), or these and
    // the plain closing tags (readDeferredTagOf).
    enum Defer { DeferNone = 0, DeferStartTags = 1, DeferAllTags = 2 };
    TokenScanner(ValidateArgsClass* run, FileStore* document, Defer defer)
        : run(run),
          document(document),
          lineStart(run->currentLine),
          lineEnd(run->currentLine + run->currentLineLength),
          deferTags(defer != DeferNone),
          deferClosingTags(defer == DeferAllTags)
    {}

    // Reads the next token of a document that is there: a scanner of its own, one call.
    __attribute__((noinline)) static int readOf(ValidateArgsClass* run, FileStore* document, Defer defer)
    {
        run->tokenizerFailure = TokenizerEndOfDocument;
        TokenScanner scanner(run, document, defer);
        return scanner.read();
    }

private:
    TOKENIZER_INLINE int read();

    // The options are read where a character needs them, which most tokens never do.
    uint32_t validatorWord() const { return optionWord(run, OptionWordValidator); }
    uint32_t outputWord() const { return optionWord(run, OptionWordOutput); }
    uint32_t entityWord() const { return optionWord(run, OptionWordEntity); }
    uint32_t validator250Word() const { return optionWord(run, OptionWordValidator250); }
    bool multiLineQuotes() const { return (validatorWord() & ValidatorBits::AllowMultiLineQuotes) != 0; }
    bool serverBlocks() const { return (validatorWord() & ValidatorBits::IgnoreTextInPercents) != 0; }
    bool commentWarnings() const { return (outputWord() & OutputBits::ShowCommentWarnings) != 0; }
    bool allowDoubleQuote() const { return (entityWord() & EntityBits::AllowDoubleQuote) != 0; }
    bool validateEntities() const { return (entityWord() & EntityBits::ValidateEntities) != 0; }

    enum Block { NoBlock = 0, ServerBlock, ProcessingBlock, HashBlock };

    TOKENIZER_INLINE bool fetchLine();
    SpecificLocation locationAt(const char* p) const;
    const SpecificLocation* placeMessageAt(const char* p);
    bool appendPiece(const char* first, int count, const SpecificLocation& location);
    bool appendRange(const char* first, const char* end);
    TOKENIZER_INLINE bool appendFirstPiece(const char* first, int count, const SpecificLocation& location);
    int nextLine();
    bool addPendingBlank();
    TOKENIZER_INLINE void emptyToken();
    void emptyTokenFully();
    TOKENIZER_INLINE int finishToken();
    TOKENIZER_INLINE int handOutTag(const char* tagStart, const char* end, int marks, bool joined);
    TOKENIZER_INLINE int handOutPlainClosingTag(const char* tagStart, const char* end);
    // Hands the characters first..end - 1 of the current line out as a view: the token is
    // made only when something needs it (makePendingToken). 1.
    TOKENIZER_INLINE int handOutView(const char* first, const char* end, int isText);
    __attribute__((noinline)) bool appendTextPiece(const char* first, const char* end);
    TOKENIZER_INLINE void setTextFlag(int value);
    TOKENIZER_INLINE const char* skipQuoted(const char* quote, int* marks, bool* open);
    const char* checkEntity(const char* ampersand);
    int fail(int reason);
    int endInsideToken();
    bool wouldDropUncounted(bool warning) const;
    void error(int number, const SpecificLocation* location);
    void note(int number, const SpecificLocation* location, const char* text);
    // What readTag found: the answer to hand back (0 or 1), or one of these.
    enum { TagRestart = 2 };
    int readTag(const char* lessThan, const char** stop);

    ValidateArgsClass* run;
    FileStore* document;
    const char* lineStart;
    const char* lineEnd;
    const bool deferTags;
    const bool deferClosingTags;
    // Neither changes while a token is read; read where a character needs them.
    bool ignoring() const { return run->ignoreToClose.active != 0; }
    bool miva() const { return run->mivaEnabled != 0; }
    // The blank that joins the last line to the next one, not yet in the token: it is
    // added before the next text, or when the token is handed out, and dropped with the
    // token (most line ends in text are followed by a tag, and their blank is dropped).
    // Its place is kept by the run (run->joiningBlankPlace): the earlier line's place, whose
    // column (blankColumn) is set only when the blank goes in, as most blanks never do.
    bool blankPending = false;
    // Set together with blankPending and read only while it is set: not cleared per call.
    int blankColumn;
};

bool TokenScanner::fetchLine()
{
    // The line store knows the length of each line: nothing is measured here.
    int length = 0;
    char* text = document->getNextLineCounted(&run->lineLocation, &length);
    if (!text) {
        run->currentLine = nullptr;
        run->currentLineLength = 0;
        lineStart = lineEnd = nullptr;
        return false;
    }
    lineStart = text;
    lineEnd = text + length;
    run->currentLine = text;
    run->currentLineLength = length;
    run->scanCursor = text;
    return true;
}

SpecificLocation TokenScanner::locationAt(const char* p) const
{
    SpecificLocation location = run->lineLocation;
    location.setColumn(static_cast<int>(p - lineStart) + 1);
    return location;
}

const SpecificLocation* TokenScanner::placeMessageAt(const char* p)
{
    run->messageLocation = locationAt(p);
    return &run->messageLocation;
}

// The pieces come from the document's lines, which hold no terminator, or are the joining
// blank: they are appended without being measured again.
bool TokenScanner::appendPiece(const char* first, int count, const SpecificLocation& location)
{
    if (count <= 0) return true;
    StrStoreEx& token = run->tokenBeingRead();
    int offset = token.getStringLength();
    if (!token.appendWithLoc(first, count, location)) return false;
    return run->tokenPieces.add(offset, location.getLine(), location.getColumn()) == 1;
}

// The piece of the current line first..end, behind a pending joining blank. Most tokens lie
// on one line and take their one piece through appendFirstPiece instead.
bool TokenScanner::appendRange(const char* first, const char* end)
{
    if (end <= first) return true;
    if (!addPendingBlank()) return false;
    return appendPiece(first, static_cast<int>(end - first), locationAt(first));
}

// Moves on to the next line at the end of the current one: 1, 0 at the end of the document
// (nothing changed), -1 when the token could not be stored. The blank that joins the two lines
// stands just after the end of the earlier line: it is held back (blankPending) with that
// line's place, its column set only when it goes in. The blank of an empty line before this
// one goes in first.
int TokenScanner::nextLine()
{
    const int column = static_cast<int>(lineEnd - lineStart) + 1;
    if (blankPending) {
        SpecificLocation previous = run->lineLocation;
        if (!fetchLine()) return 0;
        if (!addPendingBlank()) return -1;
        run->joiningBlankPlace = previous;
    } else {
        run->joiningBlankPlace = run->lineLocation;
        if (!fetchLine()) return 0;
    }
    blankColumn = column;
    blankPending = true;
    return 1;
}

bool TokenScanner::addPendingBlank()
{
    if (!blankPending) return true;
    blankPending = false;
    run->joiningBlankPlace.setColumn(blankColumn);
    return appendPiece(" ", 1, run->joiningBlankPlace);
}

void TokenScanner::emptyToken()
{
    // A token of one piece holds its one location record at index 0 (and a token of none at
    // most the record an earlier one left there), which the first piece of the next token
    // replaces: emptying only the text keeps the slots, instead of releasing and making them
    // again for every token. A token handed out without any piece is emptied fully
    // (finishToken), so no old record outlives its text. The first piece of a token always
    // starts at its first character.
    if (run->tokenPieces.getCount() <= 1) {
        StrStoreEx& token = run->tokenBeingRead();
        token.StrStore::clear();
        if (token.getCursor() != 0) token.setCursor(0);
        run->tokenPieces.clear();
    } else {
        emptyTokenFully();
    }
    blankPending = false;
}

void TokenScanner::emptyTokenFully()
{
    run->tokenBeingRead().reset(0);
    run->tokenPieces.clear();
}

void TokenScanner::setTextFlag(int value) { setTokenTextFlag(run, value); }

// Called for every token handed out: a token without any piece must not keep the record
// that emptyToken left for the next piece to replace.
int TokenScanner::finishToken()
{
    if (blankPending && !addPendingBlank()) return fail(TokenizerStoreFailed);
    if (run->tokenPieces.getCount() == 0 && run->tokenBeingRead().hasValidLocations()) {
        run->tokenBeingRead().reset(0);
    }
    return 1;
}

bool TokenScanner::appendFirstPiece(const char* first, int count, const SpecificLocation& location)
{
    return appendFirstTokenPiece(run, first, count, location);
}

// A quoted value of a tag outside Miva blocks, from its opening mark: within the quotes only
// the closing mark and the marks of '<' and '#' count. Where the scan goes on: behind the
// closing mark, or the line's end when the value runs on (*open is then set). Values run
// longer than a tag's other pieces: they are scanned a block of sixteen at a time.
const char* TokenScanner::skipQuoted(const char* quote, int* marks, bool* open)
{
    const char c = *quote;
    const bool* quoted = c == '"' ? characterClasses.doubleQuoted : characterClasses.singleQuoted;
    const char* q = quote;
    for (;;) {
        q = skipPlainBlocks(q + 1, quoted, c, '<', '#', '#', '#');
        const char d = *q;
        if (d == c) return q + 1;
        if (d == '<')
            *marks |= TokenMarkLessThan;
        else if (d == '#')
            *marks |= TokenMarkHash;
        else if (q >= lineEnd) {
            *open = true;
            return q;
        }
    }
}

// The piece of a text token that lies on the current line, in an empty token.
bool TokenScanner::appendTextPiece(const char* first, const char* end)
{
    SpecificLocation location = run->lineLocation;
    location.setColumn(static_cast<int>(first - lineStart) + 1);
    return appendFirstPiece(first, static_cast<int>(end - first), location);
}

// A tag token ends at end (its '>'); joined: it runs over more than one line.
int TokenScanner::handOutTag(const char* tagStart, const char* end, int marks, bool joined)
{
    if (!joined) {
        // The whole tag lies on the current line behind tokenStart, in an empty token.
        run->scanCursor = end + 1;
        run->tokenMarks = marks;
        if (deferTags && end > tagStart && marks == 0 && *tagStart != '/' && !ignoring() && !miva()) {
            // A start tag (most likely): its token is made only when something needs it.
            return handOutView(tagStart, end, 0);
        }
        setTextFlag(0);
        if (end > tagStart) {
            if (!appendFirstPiece(tagStart, static_cast<int>(end - tagStart), run->tokenStart))
                return fail(TokenizerStoreFailed);
            return 1;
        }
        if (run->tokenBeingRead().hasValidLocations()) run->tokenBeingRead().reset(0);
        return 1;
    }
    if (!appendRange(tagStart, end)) return fail(TokenizerStoreFailed);
    setTextFlag(0);
    run->scanCursor = end + 1;
    run->tokenMarks = marks;
    return finishToken();
}

int TokenScanner::handOutView(const char* first, const char* end, int isText)
{
    run->tokenIsText = isText;
    run->tokenPending = 1;
    run->pendingTagText = first;
    run->pendingTagLength = static_cast<int>(end - first);
    return 1;
}

// A plain closing tag (run->tokenPlainClosing) that ends at end (its '>') on the current line.
int TokenScanner::handOutPlainClosingTag(const char* tagStart, const char* end)
{
    run->scanCursor = end + 1;
    run->tokenMarks = 0;
    run->tokenPlainClosing = 1;
    if (deferClosingTags && !ignoring()) {
        // The closing-tag check reads it from its line.
        return handOutView(tagStart, end, 0);
    }
    setTextFlag(0);
    if (!appendFirstPiece(tagStart, static_cast<int>(end - tagStart), run->tokenStart))
        return fail(TokenizerStoreFailed);
    return 1;
}

// An entity in the text: checked with what the scan knows of the line and the run.
const char* TokenScanner::checkEntity(const char* ampersand)
{
    StructureStore* structure = run == getCurrentRun() ? run->getStructure() : nullptr;
    return checkEntityInLine(lineStart, lineEnd, ampersand, document, structure);
}

// The document ended inside a token that is not handed out: the token keeps its joining
// blanks, as when it is handed out. 0, as at the end of the document.
int TokenScanner::endInsideToken()
{
    if (!addPendingBlank()) return fail(TokenizerStoreFailed);
    setTextFlag(0);
    return 0;
}

int TokenScanner::fail(int reason)
{
    setTextFlag(0);
    run->tokenizerFailure = reason;
    return 0;
}

// The hint a tokenizer message brings with it, 0 for none.
int hintOf(int number)
{
    switch (number) {
        case 62:
        case 441: return 201;
        case 92: return 205;
        case 94: return 209;
        case 102:
        case 104: return 208;
        default: return 0;
    }
}

// A hostile text (a line of ten million '<' or '>') would have the tokenizer emit one message
// per character within a single token, every one of them kept by the message store as
// dropped. Once the store can only drop a message of that class without counting it (its
// limit reached, or warnings hidden), making the message changes nothing but memory, so only
// its hint is given, which the catalog would have emitted first.
bool TokenScanner::wouldDropUncounted(bool warning) const
{
    MsgStore* store = run->getMessages();
    if (!store) return false;
    if (!warning || (validator250Word() & Validator250Bits::ChangeWarningsToErrors))
        return store->isErrorLimitReached() != 0;
    return store->isWarningLimitReached() || !(outputWord() & OutputBits::ShowWarnings);
}

void TokenScanner::error(int number, const SpecificLocation* location)
{
    if (wouldDropUncounted(false)) {
        if (int hint = hintOf(number)) emitHintMessage(hint, nullptr);
        return;
    }
    emitErrorMessage(number, location, nullptr, nullptr, 0);
}

void TokenScanner::note(int number, const SpecificLocation* location, const char* text)
{
    if (wouldDropUncounted(true)) {
        if (int hint = hintOf(number)) emitHintMessage(hint, nullptr);
        return;
    }
    emitNote(number, location, text, nullptr);
}

int TokenScanner::read()
{
    // A start tag handed out as a view left the token empty (and no blank pending): there is
    // nothing to empty then.
    if (run->tokenPending)
        run->tokenPending = 0;
    else
        emptyToken();
    run->tokenPlainClosing = 0;
    if (!lineStart && !fetchLine()) {
        setTextFlag(0);
        return 0;
    }
    // The cursor is set with the current line (fetchLine) and moved only within it.
    const char* p = run->scanCursor;
    if (!p) p = lineStart;

    // Whether the text ran over a line end: only then can the token hold anything when a tag
    // starts (it is emptied when the call begins, and nothing else adds to it).
    bool joined = false;
    for (;;) {
        // Text phase: a run of text up to the next '<'.
        const char* textStart = p;
        bool textSeen = false;
        // A terminator among the characters of the text (seen only where the scan stops):
        // such a text is not handed out as a view, whose reader takes its characters as they
        // stand.
        bool terminatorSeen = false;
        // Most tokens are tags that start at the cursor: they skip the text phase (the token
        // is empty and joined false at the top of this loop).
        if (*p != '<') {
            for (;;) {
                // The terminator at lineEnd is marked: plain characters lie before it.
                if (!characterClasses.text[static_cast<unsigned char>(*p)]) {
                    p = skipPlainText(p + 1);
                    textSeen = true;
                }
                const char c = *p;
                // A tag, the most common stop; never the terminator at lineEnd.
                if (c == '<') {
                    if (!textSeen) break;
                    run->scanCursor = p;
                    if (!joined) {
                        // The whole text lies on the current line, in an empty token. The
                        // validation loop takes it as a view of the line; the token is made
                        // only when something needs it (its flag stored then, into the room
                        // an earlier token left).
                        if (deferClosingTags && !terminatorSeen &&
                            run->tokenBeingRead().getFlags().getCount() > 0) {
                            return handOutView(textStart, p, 1);
                        }
                        setTextFlag(1);
                        if (!appendTextPiece(textStart, p)) return fail(TokenizerStoreFailed);
                        return 1;
                    }
                    setTextFlag(1);
                    if (!appendRange(textStart, p)) return fail(TokenizerStoreFailed);
                    return finishToken();
                }
                if (p >= lineEnd) {
                    // Most lines end right behind a tag: nothing to append then.
                    if (p > textStart && !appendRange(textStart, p)) return fail(TokenizerStoreFailed);
                    const int moved = nextLine();
                    if (moved <= 0) {
                        if (moved < 0) return fail(TokenizerStoreFailed);
                        if (textSeen) {
                            setTextFlag(1);
                            return finishToken();
                        }
                        return endInsideToken();
                    }
                    joined = true;
                    p = textStart = lineStart;
                    continue;
                }
                if (c == '"') {
                    int line = run->lineLocation.getLine();
                    if (!ignoring() && run->quoteMessageLine != line && !allowDoubleQuote()) {
                        error(94, placeMessageAt(p));
                        run->quoteMessageLine = line;
                    }
                } else if (c == '&') {
                    if (!(miva() && p[1] == '[') && !ignoring() && validateEntities()) {
                        const char* next = checkEntity(p);
                        if (!next) return fail(TokenizerEntityFailed);
                        if (next >= p && next < lineEnd) {
                            // A name the entity check took as valid holds no terminator as
                            // a rule, but one cut short at a terminator could be taken.
                            for (const char* r = p + 1; r < next; ++r) {
                                if (*r == '\0') terminatorSeen = true;
                            }
                            p = next;
                        }
                    }
                } else if (c == '>') {
                    if (!ignoring())
                        note(110, placeMessageAt(p), getMessageTableText(MsgTextUnopenedGreaterThan));
                    ++p;
                    emptyToken();
                    textStart = p;
                    textSeen = false;
                    continue;
                } else if (c == '\0') {
                    terminatorSeen = true;
                }
                ++p;
                textSeen = true;
            }
        }

        // A tag starts at p ('<'): what the token held so far were blank line joins (when
        // it holds anything). A token that holds only a pending blank (a line ended before
        // the tag) just drops the blank.
        if (joined) {
            if (run->tokenPieces.getCount() != 0 || run->tokenBeingRead().getStringLength() != 0)
                emptyToken();
            else
                blankPending = false;
            joined = false;
        }
        const char* stop = nullptr;
        const int answer = readTag(p, &stop);
        if (answer != TagRestart) return answer;
        emptyToken();
        p = stop;
    }
}

int TokenScanner::readTag(const char* lessThan, const char** stop)
{
    const char* tagStart = lessThan + 1;
    run->tokenStart = run->lineLocation;
    run->tokenStart.setColumn(static_cast<int>(tagStart - lineStart) + 1);

    // Most tags begin with a name or '/': none of the openings below can start there.
    bool inComment = false;
    Block block = NoBlock;
    if (characterClasses.tagOpening[static_cast<unsigned char>(*tagStart)]) {
        const char* q = tagStart;
        while (q < lineEnd && (*q == ' ' || *q == '\t')) ++q;
        // The line ends in a terminator: the comparison stops there.
        inComment = q[0] == '!' && q[1] == '-' && q[2] == '-';
        if (*q == '%' && serverBlocks())
            block = ServerBlock;
        else if (*q == '?')
            block = ProcessingBlock;
        else if (q[0] == '#' && q[1] == '#')
            block = HashBlock;
    }
    int marks = 0;
    bool nestedBlock = false;
    // Whether the tag ran over a line end.
    bool joined = false;

    bool inQuote = false;
    char quoteChar = 'x';
    const char* p = tagStart;
    if (!inComment && block == NoBlock && !miva()) {
        if (*p == '/') {
            // A closing tag: most are '/' and a name up to the '>', which the checks then
            // take as it is. Anything else goes on from where the name stopped.
            const char* q = p + 1;
            if (!characterClasses.closingName[static_cast<unsigned char>(*q)])
                q = skipPlain(q + 1, characterClasses.closingName);
            if (*q == '>' && q[-1] != '/') return handOutPlainClosingTag(tagStart, q);
            p = q;
        }
        // Most tags: no comment, block or Miva macro. Only the characters that can end the
        // tag, open a quote or mark the tag count here; a '<' or the line's end goes on below.
        for (;;) {
            if (!characterClasses.plainTag[static_cast<unsigned char>(*p)])
                p = skipPlain(p + 1, characterClasses.plainTag);
            const char c = *p;
            if (c == '>') return handOutTag(tagStart, p, marks, joined);
            if (c == '"' || c == '\'') {
                if (ignoring()) {
                    ++p;
                    continue;
                }
                p = skipQuoted(p, &marks, &inQuote);
                if (inQuote) {
                    quoteChar = c;
                    break;
                }
                continue;
            }
            if (c == '#') {
                marks |= TokenMarkHash;
                ++p;
                continue;
            }
            if (c == '<' || p >= lineEnd) break;
            ++p;
        }
    }
    for (;;) {
        // The terminator at lineEnd is marked: plain characters lie before it.
        if (!characterClasses.tag[static_cast<unsigned char>(*p)]) p = skipPlain(p + 1, characterClasses.tag);
        const char c = *p;
        // The tag's end, the most common stop of all: '>' is no quote character, so nothing
        // below applies to it before its own case. It is never the terminator at lineEnd.
        if (c == '>' && !inQuote && !inComment && block == NoBlock)
            return handOutTag(tagStart, p, marks, joined);
        if (p >= lineEnd) {
            if (inQuote && !multiLineQuotes() && !ignoring())
                error((quoteChar == ']' && miva()) ? 441 : 62, nullptr);
            if (!appendRange(tagStart, p)) return fail(TokenizerStoreFailed);
            const int moved = nextLine();
            if (moved <= 0) {
                if (moved < 0) return fail(TokenizerStoreFailed);
                if (!ignoring()) error(inQuote ? 92 : 53, nullptr);
                return endInsideToken();
            }
            joined = true;
            p = tagStart = lineStart;
            continue;
        }
        // Quotation marks, the next most common: they mark nothing and have no case below.
        if (c == '"' || c == '\'') {
            if (!inComment && block != ServerBlock && block != ProcessingBlock && !ignoring()) {
                if (!inQuote) {
                    if (!miva()) {
                        p = skipQuoted(p, &marks, &inQuote);
                        if (inQuote) quoteChar = c;
                        continue;
                    }
                    inQuote = true;
                    quoteChar = c;
                } else if (c == quoteChar) {
                    inQuote = false;
                    quoteChar = 'x';
                }
            }
            ++p;
            continue;
        }
        if (c == '<')
            marks |= TokenMarkLessThan;
        else if (c == '#')
            marks |= TokenMarkHash;

        bool quoteCharacter = false;
        if (miva()) {
            quoteCharacter = (c == '[' && p > lineStart && p[-1] == '&') || (c == ']' && quoteChar == ']');
        }
        if (quoteCharacter) {
            if (!inQuote) {
                inQuote = true;
                quoteChar = c == '[' ? ']' : c;
            } else if (c == quoteChar) {
                inQuote = false;
                quoteChar = 'x';
            }
            ++p;
            continue;
        }

        if (!inQuote) {
            switch (c) {
                case '#':
                    if (block == HashBlock && std::strncmp(p, "##>", 3) == 0) block = NoBlock;
                    break;
                case '%':
                    if (block == ServerBlock && p[1] == '>' && serverBlocks()) {
                        block = NoBlock;
                        if (nestedBlock) {
                            nestedBlock = false;
                            p += 2;
                            continue;
                        }
                    }
                    break;
                case '-':
                    if (inComment && p[1] == '-') {
                        const char* r = p + 2;
                        while (r < lineEnd && (*r == ' ' || *r == '\t')) ++r;
                        if (*r == '>') inComment = false;
                    }
                    break;
                case '<':
                    if (inComment) {
                        if (commentWarnings() && !ignoring()) note(104, placeMessageAt(p), nullptr);
                    } else if (block == NoBlock) {
                        if (p[1] == '%' && serverBlocks()) {
                            block = ServerBlock;
                            nestedBlock = true;
                            p += 2;
                            continue;
                        }
                        if (p[1] == '?') {
                            block = ProcessingBlock;
                            nestedBlock = true;
                            p += 2;
                            continue;
                        }
                        if (!ignoring()) error(52, placeMessageAt(p));
                        run->scanCursor = p;
                        *stop = p;
                        return TagRestart;
                    }
                    break;
                case '>':
                    if (!inComment && block == NoBlock) return handOutTag(tagStart, p, marks, joined);
                    if (inComment && !ignoring() && commentWarnings()) note(102, placeMessageAt(p), nullptr);
                    break;
                case '?':
                    if (block == ProcessingBlock && p[1] == '>') {
                        block = NoBlock;
                        if (nestedBlock) {
                            nestedBlock = false;
                            p += 2;
                            continue;
                        }
                    }
                    break;
                default: break;
            }
        }
        ++p;
    }
}

}  // namespace

int readNextToken(ValidateArgsClass* run, int reset)
{
    if (!run) return 0;
    if (reset) {
        // The document is asked for once per run, here.
        FileStore* document = run->getDocument();
        run->scanDocument = document;
        run->scanJob = run->job;
        run->tokenMarks = 0;
        run->tokenPlainClosing = 0;
        run->tokenPending = 0;
        // A new run starts from an empty token.
        run->tokenBeingRead().reset(0);
        run->tokenPieces.clear();
        run->currentLine = nullptr;
        run->currentLineLength = 0;
        run->scanCursor = nullptr;
        run->tokenizerFailure = TokenizerEndOfDocument;
        if (document) document->resetCursor();
        return 1;
    }
    return readTokenOfRun(run);
}

namespace {

TOKENIZER_INLINE int readToken(ValidateArgsClass* run, FileStore* document, TokenScanner::Defer defer)
{
    if (!document) {
        run->tokenizerFailure = TokenizerEndOfDocument;
        run->tokenPending = 0;
        return 0;
    }
    return TokenScanner::readOf(run, document, defer);
}

}  // namespace

FileStore* tokenizerDocument(ValidateArgsClass* run)
{
    return run->scanDocument && run->scanJob == run->job ? run->scanDocument : run->getDocument();
}

int readTokenOfRun(ValidateArgsClass* run)
{
    return readToken(run, tokenizerDocument(run), TokenScanner::DeferNone);
}

int readDeferredTokenOf(ValidateArgsClass* run, FileStore* document)
{
    return readToken(run, document, TokenScanner::DeferStartTags);
}

int readDeferredTagOf(ValidateArgsClass* run, FileStore* document)
{
    return readToken(run, document, TokenScanner::DeferAllTags);
}

int makePendingToken(ValidateArgsClass* run)
{
    if (!run->tokenPending) return 1;
    // The token was emptied when the tag or text was read, and its line is still the
    // document's current one. It stays pending until it is made: a token that could not be
    // stored is never taken for one made.
    if (run->tokenIsText == 1) {
        // A text of one line, placed as the scan places its piece.
        setTokenTextFlag(run, 1);
        SpecificLocation location = run->lineLocation;
        location.setColumn(static_cast<int>(run->pendingTagText - run->currentLine) + 1);
        if (!appendFirstTokenPiece(run, run->pendingTagText, run->pendingTagLength, location)) {
            // As the scan leaves a text it could not store.
            setTokenTextFlag(run, 0);
            run->tokenizerFailure = TokenizerStoreFailed;
            return 0;
        }
        run->tokenPending = 0;
        return 1;
    }
    setTokenTextFlag(run, 0);
    if (!appendFirstTokenPiece(run, run->pendingTagText, run->pendingTagLength, run->tokenStart)) {
        run->tokenizerFailure = TokenizerStoreFailed;
        return 0;
    }
    run->tokenPending = 0;
    return 1;
}

int lastTokenizerFailure(const ValidateArgsClass* run)
{
    return run ? run->tokenizerFailure : TokenizerEndOfDocument;
}
