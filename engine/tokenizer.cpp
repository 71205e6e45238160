#include "engine/tokenizer.h"

#include <cstdint>
#include <cstring>

#include "engine/checks.h"
#include "engine/configoptions.h"
#include "engine/messagecatalog.h"
#include "engine/msgstore.h"
#include "engine/textchecks.h"
#include "engine/validateargs.h"
#include "foundation/filestore.h"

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
        for (const char* c = "\"&<>"; *c; ++c)
            text[static_cast<unsigned char>(*c)] = true;
        for (const char* c = "\"'#%-<>?[]"; *c; ++c)
            tag[static_cast<unsigned char>(*c)] = true;
        for (const char* c = " \t!%?#"; *c; ++c)
            tagOpening[static_cast<unsigned char>(*c)] = true;
        text[0] = tag[0] = true;
    }
    bool text[256] = {};
    bool tag[256] = {};
    // What a tag's first character may be for its opening to need a closer look.
    bool tagOpening[256] = {};
};
const CharacterClasses characterClasses;

// Moves p past plain characters (those the table does not mark) and answers the first marked
// one. Four characters a round: a character is read only once the one before it proved plain,
// so the scan never reads past the line's terminator, which every table marks.
TOKENIZER_INLINE const char* skipPlain(const char* p, const bool* marked)
{
    for (;;) {
        if (marked[static_cast<unsigned char>(p[0])])
            return p;
        if (marked[static_cast<unsigned char>(p[1])])
            return p + 1;
        if (marked[static_cast<unsigned char>(p[2])])
            return p + 2;
        if (marked[static_cast<unsigned char>(p[3])])
            return p + 3;
        p += 4;
    }
}

// Reads one token. The scan works on the current line's text: [lineStart, lineEnd).
class TokenScanner {
public:
    TokenScanner(ValidateArgsClass* run, FileStore* document)
        : run(run), document(document), lineStart(nullptr), lineEnd(nullptr)
    {
        if (run->currentLine) {
            lineStart = run->currentLine;
            lineEnd = lineStart + run->currentLineLength;
        }
    }

    int read();

private:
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

    bool fetchLine();
    SpecificLocation locationAt(const char* p) const;
    const SpecificLocation* placeMessageAt(const char* p);
    bool appendPiece(const char* first, int count, const SpecificLocation& location);
    TOKENIZER_INLINE bool appendRange(const char* first, const char* end);
    bool appendRangeSlow(const char* first, const char* end);
    bool appendJoiningBlank(const SpecificLocation& previousLine, int previousLength);
    bool addPendingBlank();
    TOKENIZER_INLINE void emptyToken();
    void emptyTokenFully();
    TOKENIZER_INLINE int finishToken();
    TOKENIZER_INLINE void markText();
    TOKENIZER_INLINE void setTextFlag(int value);
    const char* checkEntity(const char* ampersand);
    int fail(int reason);
    bool wouldDropUncounted(bool warning) const;
    void error(int number, const SpecificLocation* location);
    void note(int number, const SpecificLocation* location, const char* text);
    int readTag(const char* p, bool* restart, const char** restartAt);

    ValidateArgsClass* run;
    FileStore* document;
    const char* lineStart;
    const char* lineEnd;
    // Neither changes while a token is read; read where a character needs them.
    bool ignoring() const { return run->ignoreToClose.active != 0; }
    bool miva() const { return run->mivaEnabled != 0; }
    // The blank that joins the last line to the next one, not yet in the token: it is
    // added before the next text, or when the token is handed out, and dropped with the
    // token (most line ends in text are followed by a tag, and their blank is dropped).
    // Its place is kept by the run (run->joiningBlankPlace), which saves making a place for
    // every token.
    bool blankPending = false;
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
    if (count <= 0)
        return true;
    StrStoreEx& token = run->token;
    int offset = token.getStringLength();
    if (!token.appendWithLoc(first, count, location))
        return false;
    return run->tokenPieces.add(offset, location.getLine(), location.getColumn()) == 1;
}

// The piece of the current line first..end, the most common append of all: done here
// rather than through appendPiece, one call fewer for every token.
bool TokenScanner::appendRange(const char* first, const char* end)
{
    if (end <= first)
        return true;
    if (blankPending)
        return appendRangeSlow(first, end);
    StrStoreEx& token = run->token;
    const int offset = token.getStringLength();
    SpecificLocation location = run->lineLocation;
    location.setColumn(static_cast<int>(first - lineStart) + 1);
    if (!token.appendWithLocInline(first, static_cast<int>(end - first), location))
        return false;
    return run->tokenPieces.add(offset, location.getLine(), location.getColumn()) == 1;
}

// appendRange behind a pending joining blank.
bool TokenScanner::appendRangeSlow(const char* first, const char* end)
{
    if (!addPendingBlank())
        return false;
    return appendRange(first, end);
}

// The blank that joins a line to the next one stands just after the end of the earlier line.
bool TokenScanner::appendJoiningBlank(const SpecificLocation& previousLine, int previousLength)
{
    // The blank of an empty line before this one goes in first.
    if (!addPendingBlank())
        return false;
    run->joiningBlankPlace = previousLine;
    run->joiningBlankPlace.setColumn(previousLength + 1);
    blankPending = true;
    return true;
}

bool TokenScanner::addPendingBlank()
{
    if (!blankPending)
        return true;
    blankPending = false;
    return appendPiece(" ", 1, run->joiningBlankPlace);
}

void TokenScanner::emptyToken()
{
    StrStoreEx& token = run->token;
    const int pieces = run->tokenPieces.getCount();
    if (pieces == 0 || (pieces == 1 && run->tokenPieces.get(0).offset == 0)) {
        // A token of one piece holds its one location record at index 0 (and a token of none
        // at most the record an earlier one left there), which the first piece of the next
        // token replaces: emptying only the text keeps the slots, instead of releasing and
        // making them again for every token. A token handed out without any piece is
        // emptied fully (finishToken), so no old record outlives its text.
        if (token.getStringLength() != 0)
            token.StrStore::clear();
        if (token.getCursor() != 0)
            token.setCursor(0);
        run->tokenPieces.clear();
    } else {
        emptyTokenFully();
    }
    blankPending = false;
}

void TokenScanner::emptyTokenFully()
{
    run->token.reset(0);
    run->tokenPieces.clear();
}

// Flag value 0 of the token: 1 text, 0 tag. Written only when it changes.
void TokenScanner::setTextFlag(int value)
{
    IntStore& flags = run->token.getFlags();
    if (flags.getCount() > 0) {
        flags[0] = value;
        return;
    }
    flags.setValue(0, value, 1, 0);
}

// Called for every token handed out: a token without any piece must not keep the record
// that emptyToken left for the next piece to replace.
int TokenScanner::finishToken()
{
    if (blankPending && !addPendingBlank())
        return fail(TokenizerStoreFailed);
    if (run->tokenPieces.getCount() == 0 && run->token.hasValidLocations()) {
        run->token.reset(0);
    }
    return 1;
}

// An entity in the text: checked with what the scan knows of the line and the run.
const char* TokenScanner::checkEntity(const char* ampersand)
{
    StructureStore* structure = run == getCurrentRun() ? run->getStructure() : nullptr;
    return checkEntityInLine(lineStart, lineEnd, ampersand, document, structure);
}

void TokenScanner::markText()
{
    setTextFlag(1);
}

int TokenScanner::fail(int reason)
{
    run->tokenizerFailure = reason;
    return 0;
}

// The hint a tokenizer message brings with it, 0 for none.
int hintOf(int number)
{
    switch (number) {
    case 62:
    case 441:
        return 201;
    case 92:
        return 205;
    case 94:
        return 209;
    case 102:
    case 104:
        return 208;
    default:
        return 0;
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
    if (!store)
        return false;
    if (!warning || (validator250Word() & Validator250Bits::ChangeWarningsToErrors))
        return store->isErrorLimitReached() != 0;
    return store->isWarningLimitReached() || !(outputWord() & OutputBits::ShowWarnings);
}

void TokenScanner::error(int number, const SpecificLocation* location)
{
    if (wouldDropUncounted(false)) {
        if (int hint = hintOf(number))
            emitHintMessage(hint, nullptr);
        return;
    }
    emitErrorMessage(number, location, nullptr, nullptr, 0);
}

void TokenScanner::note(int number, const SpecificLocation* location, const char* text)
{
    if (wouldDropUncounted(true)) {
        if (int hint = hintOf(number))
            emitHintMessage(hint, nullptr);
        return;
    }
    emitNote(number, location, text, nullptr);
}

int TokenScanner::read()
{
    emptyToken();
    // The token is a tag (or nothing) until markText, which is called only just before a
    // text token is handed out: the emptying within this call leaves the flag as it is.
    setTextFlag(0);
    if (!lineStart && !fetchLine())
        return 0;
    // The cursor is set with the current line (fetchLine) and moved only within it.
    const char* p = run->scanCursor;
    if (!p)
        p = lineStart;

    for (;;) {
        // Text phase: a run of text up to the next '<'.
        const char* textStart = p;
        bool textSeen = false;
        bool tagFound = false;
        while (!tagFound) {
            // The terminator at lineEnd is marked: plain characters lie before it.
            if (!characterClasses.text[static_cast<unsigned char>(*p)]) {
                p = skipPlain(p + 1, characterClasses.text);
                textSeen = true;
            }
            if (p >= lineEnd) {
                if (!appendRange(textStart, p))
                    return fail(TokenizerStoreFailed);
                SpecificLocation previous = run->lineLocation;
                int previousLength = static_cast<int>(lineEnd - lineStart);
                if (!fetchLine()) {
                    if (textSeen) {
                        markText();
                        return finishToken();
                    }
                    // The token keeps its joining blanks, as when it is handed out.
                    if (!addPendingBlank())
                        return fail(TokenizerStoreFailed);
                    return 0;
                }
                if (!appendJoiningBlank(previous, previousLength))
                    return fail(TokenizerStoreFailed);
                p = textStart = lineStart;
                continue;
            }
            char c = *p;
            // A tag, the most common stop.
            if (c == '<') {
                if (textSeen) {
                    markText();
                    if (!appendRange(textStart, p))
                        return fail(TokenizerStoreFailed);
                    run->scanCursor = p;
                    return finishToken();
                }
                tagFound = true;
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
                    if (!next)
                        return fail(TokenizerEntityFailed);
                    if (next >= p && next < lineEnd)
                        p = next;
                }
            } else if (c == '>') {
                if (!ignoring())
                    note(110, placeMessageAt(p), getMessageTableText(MsgTextUnopenedGreaterThan));
                ++p;
                emptyToken();
                textStart = p;
                textSeen = false;
                continue;
            }
            ++p;
            textSeen = true;
        }

        // A tag starts at p ('<'): what the token held so far were blank line joins (when
        // it holds anything: it was emptied when the call began). A token that holds only
        // a pending blank (a line ended before the tag) just drops the blank.
        if (run->tokenPieces.getCount() != 0 || run->token.getStringLength() != 0)
            emptyToken();
        else
            blankPending = false;
        bool restart = false;
        const char* restartAt = nullptr;
        int answer = readTag(p, &restart, &restartAt);
        if (!restart)
            return answer;
        emptyToken();
        p = restartAt;
    }
}

int TokenScanner::readTag(const char* lessThan, bool* restart, const char** restartAt)
{
    const char* tagStart = lessThan + 1;
    run->tokenStart = run->lineLocation;
    run->tokenStart.setColumn(static_cast<int>(tagStart - lineStart) + 1);

    // Most tags begin with a name or '/': none of the openings below can start there.
    bool inComment = false;
    Block block = NoBlock;
    if (characterClasses.tagOpening[static_cast<unsigned char>(*tagStart)]) {
        const char* q = tagStart;
        while (q < lineEnd && (*q == ' ' || *q == '\t'))
            ++q;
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

    bool inQuote = false;
    char quoteChar = 'x';
    const char* p = tagStart;
    for (;;) {
        // The terminator at lineEnd is marked: plain characters lie before it.
        if (!characterClasses.tag[static_cast<unsigned char>(*p)])
            p = skipPlain(p + 1, characterClasses.tag);
        if (p >= lineEnd) {
            if (inQuote && !multiLineQuotes() && !ignoring())
                error((quoteChar == ']' && miva()) ? 441 : 62, nullptr);
            if (!appendRange(tagStart, p))
                return fail(TokenizerStoreFailed);
            SpecificLocation previous = run->lineLocation;
            int previousLength = static_cast<int>(lineEnd - lineStart);
            if (!fetchLine()) {
                if (!ignoring())
                    error(inQuote ? 92 : 53, nullptr);
                if (!addPendingBlank())
                    return fail(TokenizerStoreFailed);
                return 0;
            }
            if (!appendJoiningBlank(previous, previousLength))
                return fail(TokenizerStoreFailed);
            p = tagStart = lineStart;
            continue;
        }
        char c = *p;
        // The tag's end, the most common stop of all: '>' is no quote character, so nothing
        // below applies to it before its own case.
        if (c == '>' && !inQuote && !inComment && block == NoBlock) {
            if (!appendRange(tagStart, p))
                return fail(TokenizerStoreFailed);
            run->scanCursor = p + 1;
            run->tokenMarks = marks;
            return finishToken();
        }
        // Quotation marks, the next most common: they mark nothing and have no case below.
        if (c == '"' || c == '\'') {
            if (!inComment && block != ServerBlock && block != ProcessingBlock && !ignoring()) {
                if (!inQuote) {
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
            quoteCharacter = (c == '[' && p > lineStart && p[-1] == '&') ||
                             (c == ']' && quoteChar == ']');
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
                if (block == HashBlock && std::strncmp(p, "##>", 3) == 0)
                    block = NoBlock;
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
                    while (r < lineEnd && (*r == ' ' || *r == '\t'))
                        ++r;
                    if (*r == '>')
                        inComment = false;
                }
                break;
            case '<':
                if (inComment) {
                    if (commentWarnings() && !ignoring())
                        note(104, placeMessageAt(p), nullptr);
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
                    if (!ignoring())
                        error(52, placeMessageAt(p));
                    run->scanCursor = p;
                    *restart = true;
                    *restartAt = p;
                    return 0;
                }
                break;
            case '>':
                if (!inComment && block == NoBlock) {
                    if (!appendRange(tagStart, p))
                        return fail(TokenizerStoreFailed);
                    run->scanCursor = p + 1;
                    run->tokenMarks = marks;
                    return finishToken();
                }
                if (inComment && !ignoring() && commentWarnings())
                    note(102, placeMessageAt(p), nullptr);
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
            default:
                break;
            }
        }
        ++p;
    }
}

} // namespace

int readNextToken(ValidateArgsClass* run, int reset)
{
    if (!run)
        return 0;
    if (reset) {
        // The document is asked for once per run, here.
        FileStore* document = run->getDocument();
        run->scanDocument = document;
        run->scanJob = run->job;
        run->tokenMarks = 0;
        // A new run starts from an empty token.
        run->token.reset(0);
        run->tokenPieces.clear();
        run->currentLine = nullptr;
        run->currentLineLength = 0;
        run->scanCursor = nullptr;
        run->tokenizerFailure = TokenizerEndOfDocument;
        if (document)
            document->resetCursor();
        return 1;
    }
    run->tokenizerFailure = TokenizerEndOfDocument;
    FileStore* document = run->scanDocument && run->scanJob == run->job ? run->scanDocument
                                                                          : run->getDocument();
    if (!document)
        return 0;
    TokenScanner scanner(run, document);
    return scanner.read();
}

int lastTokenizerFailure(const ValidateArgsClass* run)
{
    return run ? run->tokenizerFailure : TokenizerEndOfDocument;
}
