// The validation run proper.
#include "engine/zevoziv3.h"

#include <cstdio>
#include <cstring>

#include "engine/cfgstore.h"
#include "engine/checks.h"
#include "engine/closedelements.h"
#include "engine/configoptions.h"
#include "engine/messagecatalog.h"
#include "engine/structurestore.h"
#include "engine/tagparse.h"
#include "engine/tokenizer.h"
#include "engine/validateargs.h"
#include "foundation/allocation.h"
#include "foundation/asciichars.h"
#include "foundation/filestore.h"
#include "foundation/strstore.h"
#include "platform/uiservice.h"

namespace {

// Category the tag database activates for an XHTML DOCTYPE.
const int XhtmlCategory = 33;

// The options an XHTML DOCTYPE turns on for the rest of the run.
const uint32_t XhtmlValidatorBits =
    ValidatorBits::XMLCompatibility | ValidatorBits::RequireOptionalClosingTags |
    ValidatorBits::RequireQuickClose | ValidatorBits::RequireQuotedAttValues |
    ValidatorBits::RequireLowercaseTags | ValidatorBits::CheckNesting | ValidatorBits::RequireAttValues;
const uint32_t XhtmlValidator250Bits = 0x2;

// The location of a character of the token; all fields -1 when the token has none there.
// Asking the token for a place it does not have would be recorded as an internal error of
// the run, so the question is only asked when it has an answer.
SpecificLocation tokenLocation(ValidateArgsClass* run, int index, int mode)
{
    const StrStoreEx* token = run->token();
    if (!token || !token->hasValidLocations() || index < 0 || index >= token->getStringLength())
        return run->tokenStart;
    return token->getLocation(index, mode);
}

bool pushValue(IntStore& list, int value)
{
    int n = list.getCount();
    if (n >= list.getCapacity() && !list.reserve(n < 16 ? 16 : n * 2, 1)) return false;
    return list.setValue(n, value, 1, 0) == 1;
}

// Adds a component of a type without values; 1, or 0 when it could not be added.
int addTokenComponent(ValidateArgsClass* run, int type, int skipLeading, StructureStore* structure)
{
    if (!structure) return 0;
    // The structure keeps its copy of the token (text and locations) in its own blocks.
    const StrStoreEx* token = run->token();
    return token && structure->addComponentCopy(type, *token, skipLeading, -1, 0, -1, 0) >= 0 ? 1 : 0;
}

// Replaces every section that starts with `open` and ends with the next `close` after it by
// `replacement`. An `open` directly followed by `keep` is left alone (and the scan goes on
// after it). The other characters keep their locations; the replacement is placed on the
// line of the section's first character, without a column. The token is rebuilt once from
// the piece table, so the work stays linear in the token's length whatever the number of
// sections. The number of sections replaced, or -1 when memory ran out.
int collapseSections(ValidateArgsClass* run, const char* open, const char* close, const char* replacement,
                     const char* keep)
{
    StrStoreEx* made = run->token();
    if (!made) return -1;
    StrStoreEx& token = *made;
    const char* text = token.getString();
    const int length = token.getStringLength();
    const int openLength = static_cast<int>(std::strlen(open));
    const int closeLength = static_cast<int>(std::strlen(close));
    const int keepLength = keep ? static_cast<int>(std::strlen(keep)) : 0;

    IntStore sectionStarts;
    IntStore sectionEnds;  // one past the section's last character
    int scan = 0;
    while (scan < length) {
        const char* found = std::strstr(text + scan, open);
        if (!found) break;
        const char* behind = found + openLength;
        if (keep && std::strncmp(behind, keep, keepLength) == 0) {
            scan = static_cast<int>(behind - text);
            continue;
        }
        const char* closing = std::strstr(behind, close);
        if (!closing) break;
        if (!pushValue(sectionStarts, static_cast<int>(found - text)) ||
            !pushValue(sectionEnds, static_cast<int>(closing - text) + closeLength))
            return -1;
        scan = static_cast<int>(closing - text) + closeLength;
    }
    const int sections = sectionStarts.getCount();
    if (sections == 0) return 0;
    if (run->tokenPieces.getCount() == 0) return 0;  // no locations to keep: nothing this tokenizer built

    StrStore source(0, length + 1);
    if (!source.addString(text, length)) return -1;
    TokenPieceList pieces;
    pieces.takeFrom(run->tokenPieces);
    const int pieceCount = pieces.getCount();

    token.reset(0);
    const int replacementLength = static_cast<int>(std::strlen(replacement));
    long long estimate =
        static_cast<long long>(length) + 1 + static_cast<long long>(sections) * replacementLength;
    if (estimate > 0x7ffffff0 || !token.reserveLocations(static_cast<int>(estimate))) return -1;

    auto appendWithLocation = [&](const char* first, int count, int line, int column) -> bool {
        if (count <= 0) return true;
        SpecificLocation location;
        location.setLines(line, line);
        location.setColumn(column);
        int offset = token.getStringLength();
        if (!token.addRangeWithLoc(first, first + count - 1, &location)) return false;
        return run->tokenPieces.add(offset, line, column) == 1;
    };
    // The characters [from, to) of the source with their own locations.
    int piece = 0;
    auto appendKept = [&](int from, int to) -> bool {
        while (from < to) {
            while (piece + 1 < pieceCount && pieces.get(piece + 1).offset <= from) ++piece;
            const TokenPiece& p = pieces.get(piece);
            int pieceEnd = piece + 1 < pieceCount ? pieces.get(piece + 1).offset : length;
            int end = pieceEnd < to ? pieceEnd : to;
            int column = p.column;
            if (column != -1) column += from - p.offset;
            if (!appendWithLocation(source.getString() + from, end - from, p.line, column)) return false;
            from = end;
        }
        return true;
    };
    auto lineOf = [&](int position) -> int {
        while (piece + 1 < pieceCount && pieces.get(piece + 1).offset <= position) ++piece;
        return pieces.get(piece).line;
    };

    int kept = 0;
    for (int s = 0; s < sections; ++s) {
        int start = sectionStarts.getValue(s);
        if (!appendKept(kept, start)) return -1;
        if (!appendWithLocation(replacement, replacementLength, lineOf(start), -1)) return -1;
        kept = sectionEnds.getValue(s);
    }
    if (!appendKept(kept, length)) return -1;
    return sections;
}

// collapseServerSections for a token whose marks (TokenMark... bits) the tokenizer gave, or
// -1 when they are not known: the token is then searched for the markers' first characters.
int collapseServerSectionsMarked(ValidateArgsClass* run, int marks)
{
    const StrStoreEx* token = run ? run->token() : nullptr;
    if (!token) return 0;
    uint32_t* word = run->getOptionWord(OptionWordValidator);
    const uint32_t options = word ? *word : 0;
    // Most tags hold none of the markers: one look for their first characters settles it.
    if (options & (ValidatorBits::IgnoreTextInPercents | ValidatorBits::PhpBlocks)) {
        const bool maybeAngle =
            marks >= 0 ? (marks & TokenMarkLessThan) != 0 : std::strchr(token->getString(), '<') != nullptr;
        if ((options & ValidatorBits::IgnoreTextInPercents) && maybeAngle) {
            const char* collapsed = (options & ValidatorBits::CollapseASP) ? "ASP" : "";
            int n = collapseSections(run, "<%", "%>", collapsed, nullptr);
            if (n < 0) return 0;
            if (n > 0) run->addToCounter(CounterServerSections, n);
        }
        if ((options & ValidatorBits::PhpBlocks) && maybeAngle) {
            int n = collapseSections(run, "<?", "?>", "PHP", "xml");
            if (n < 0) return 0;
            if (n > 0) emitHintMessage(220, nullptr);
        }
    }
    if (run->mivaEnabled && std::strchr(token->getString(), '&')) {
        int n = collapseSections(run, "&[", "]", "MIVA", nullptr);
        if (n < 0) return 0;
        if (n > 0) emitHintMessage(224, nullptr);
    }
    // The collapses above add no '#': a token without one has none now.
    if ((options & ValidatorBits::Cfml) && (marks < 0 || (marks & TokenMarkHash)) &&
        std::strchr(token->getString(), '#')) {
        if (collapseSections(run, "#", "#", "CxF", "#") < 0) return 0;
    }
    return 1;
}

// Turns the options of an XHTML DOCTYPE on for the rest of the run.
void applyXhtmlRules(ValidateArgsClass* run)
{
    if (run->tagDatabase) run->tagDatabase->ActivateCategory(XhtmlCategory, CompareCategoryIdOrder);
    run->setOption(OptionWordValidator, XhtmlValidatorBits, 1);
    run->setOption(OptionWordValidator250, XhtmlValidator250Bits, 1);
}

// How the first and the last character of a tag token are looked at (tagCharKinds).
const unsigned char CharSpace = 0x1;      // white space as the C locale has it
const unsigned char CharNeedsLook = 0x2;  // a first character that may need more than the checks

constexpr unsigned char tagCharKind(unsigned char c)
{
    unsigned char kind = 0;
    if (c == ' ' || (c >= '\t' && c <= '\r')) kind |= CharSpace | CharNeedsLook;
    if (c == '\0' || c == '!' || c == '?' || c == '%' || c == '#') kind |= CharNeedsLook;
    return kind;
}

struct TagCharKinds {
    unsigned char kinds[256];
    constexpr TagCharKinds() : kinds()
    {
        for (int c = 0; c < 256; ++c) kinds[c] = tagCharKind(static_cast<unsigned char>(c));
    }
};
constexpr TagCharKinds tagCharKinds;

// The note on white space before a tag's closing '>', placed in the token (made now when the
// tag was handed out as a view). 0, or -1 when the token could not be stored.
[[gnu::noinline]] int noteSpaceBeforeClose(ValidateArgsClass* run)
{
    if (run->testOption(OptionWordValidator, ValidatorBits::AllowSpacesAroundTags)) return 0;
    const StrStoreEx* token = run->token();
    if (!token) return -1;
    SpecificLocation place = tokenLocation(run, token->getStringLength() - 1, 0);
    emitNote(76, &place, nullptr, nullptr);
    return 0;
}

// The end of every tag token that reaches the checks (one with a character other than white
// space or the terminator; text and length are the token's, or the view's that stands in
// for it): the note on white space before its closing '>', then the closing-tag or the
// start-tag checks. 0 to go on, or the run's failure code.
inline int checkTagToken(ValidateArgsClass* run, const char* text, int length, char first)
{
    // The token holds at least the first character, which is no terminator.
    if ((tagCharKinds.kinds[static_cast<unsigned char>(text[length - 1])] & CharSpace) &&
        noteSpaceBeforeClose(run) < 0)
        return -1;
    if (first == '/') {
        // A plain closing tag handed out as a view is read by the closing-tag check from its
        // line: the token is not made. Memory running out for its copy there ends the run as
        // it would have when the tokenizer made the token.
        if (!validateCloseTag()) {
            if (run->tokenPending && lastTokenizerFailure(run) == TokenizerStoreFailed) return -1;
            run->runErrors.setError(RunErrorCloseTagFailed, "validateCloseTag() failed");
            return -3;
        }
        return 0;
    }
    if (!validateTag()) {
        run->runErrors.setError(RunErrorStartTagFailed, "validateTag() failed");
        return -4;
    }
    return 0;
}

// handleTagToken for a token that begins with white space, a declaration, a processing
// instruction, a server section or "##", or that comes while a section is ignored up to its
// closing tag.
[[gnu::noinline]] int handleOtherTagToken(ValidateArgsClass* run, StructureStore* structure)
{
    StrStoreEx* made = run->token();
    if (!made) return -1;
    StrStoreEx& token = *made;
    const char* text = token.getString();
    int skipped = 0;
    // The terminator is no white space: the skip stops there.
    while (ascii::isSpace(text[skipped])) ++skipped;
    const char* t = text + skipped;

    ignoretoclosestruct& ignore = run->ignoreToClose;
    if (ignore.active) {
        if (*t != '/')
            return addTokenComponent(run, StructureIgnoredTag, *t ? skipped : 0, structure) ? 0 : -5;
        const char* name = t + 1;
        while (*name == ' ' || *name == '\t') ++name;
        int nameLength = ignore.tagName.getStringLength();
        if (nameLength == 0 || ascii::compareNoCase(name, ignore.tagName.getString(), nameLength) != 0 ||
            !(name[nameLength] == '\0' || ascii::isSpace(name[nameLength])))
            return 0;
        run->addToCounter(CounterLinesIgnored, run->lineLocation.getLine() - ignore.startLine);
        ignore.active = 0;
    }

    if (*t == '\0') {
        emitErrorMessage(304, &run->tokenStart, nullptr, nullptr, 0);
        return 0;
    }
    // The skip above stopped at the first character unless that was white space.
    if (skipped > 0) {
        SpecificLocation place = tokenLocation(run, 0, 0);
        emitErrorMessage(416, &place, nullptr, nullptr, 0);
    }

    if (*t == '!') {
        if (!addTokenComponent(run, StructureDeclaration, 0, structure)) return -5;
        SpecificLocation place = tokenLocation(run, 0, 1);
        if (ascii::beginsNoCase(t, "!DOCTYPE")) {
            run->SetDocType(t, 1);
            int doctypes = run->addToCounter(CounterDocTypes, 1);
            if (structureSizeWithoutIgnored(1) > 0 || doctypes > 1)
                emitErrorMessage(98, &place, nullptr, nullptr, 0);
            if (run->docTypeFlags & DocTypeXhtml) applyXhtmlRules(run);
            return 0;
        }
        if (run->testOption(OptionWordValidator, ValidatorBits::StrictComments) &&
            std::strncmp(t, "!--", 3) != 0)
            emitErrorMessage(87, &place, nullptr, nullptr, 0);
        run->addToCounter(CounterComments, 1);
        return 0;
    }
    if (*t == '?') {
        if (std::strncmp(t, "?xml ", 5) != 0) return 0;
        int declarations = run->addToCounter(CounterXmlDeclarations, 1);
        if (structureSizeWithoutIgnored(1) >= 1 || declarations > 1 ||
            run->getCounter(CounterDocTypes) >= 1) {
            SpecificLocation place = tokenLocation(run, 0, 1);
            emitErrorMessage(316, &place, nullptr, nullptr, 0);
        }
        return 0;
    }
    if (*t == '%' && run->testOption(OptionWordValidator, ValidatorBits::IgnoreTextInPercents)) {
        run->addToCounter(CounterServerSections, 1);
        return 0;
    }
    if (t[0] == '#' && t[1] == '#') return 0;
    return checkTagToken(run, text, token.getStringLength(), *t);
}

// A tag token once the server sections are collapsed. 0 to go on, or the run's failure code.
// Nearly every tag is a start or closing tag outside an ignored section: it goes to the
// checks at once.
inline int handleTagToken(ValidateArgsClass* run, StructureStore* structure)
{
    const char* text;
    int length;
    if (run->tokenPending) {
        text = run->pendingTagText;
        length = run->pendingTagLength;
    } else {
        const StrStoreEx* token = run->token();  // made already
        text = token->getString();
        length = token->getStringLength();
    }
    const char first = text[0];
    if ((tagCharKinds.kinds[static_cast<unsigned char>(first)] & CharNeedsLook) ||
        run->ignoreToClose.active) {
        if (!run->token()) return -1;
        return handleOtherTagToken(run, structure);
    }
    return checkTagToken(run, text, length, first);
}

// The options of the structure text.
int structureTextFlags(ValidateArgsClass* run)
{
    int flags = 0;
    if (run->testOption(OptionWordOutput, OutputBits::ShowEntities)) flags |= StructureTextEntities;
    if (run->testOption(OptionWordOutput, OutputBits::UseCompactForm)) flags |= StructureTextCompact;
    if (run->testOption(OptionWordOutput, OutputBits::ShowLineNumbers)) flags |= StructureTextLineNumbers;
    return flags;
}

// Everything after the last token: limit messages, unclosed tags, summary, statistics,
// listing, structure text and log. 0.
int finishDocument(ValidateArgsClass* run)
{
    MsgStore* messages = run->getMessages();
    const bool errorLimit = messages && messages->isErrorLimitReached();
    const bool warningLimit = messages && messages->isWarningLimitReached();
    uint32_t* resultFlags = run->getResultFlags();
    if (errorLimit) {
        emitErrorMessage(50, nullptr, nullptr, nullptr, 0);
        if (resultFlags) *resultFlags |= ResultFlagStoppedAtLimit;
    }
    if (warningLimit) {
        emitErrorMessage(90, nullptr, nullptr, nullptr, 0);
        if (resultFlags) *resultFlags |= ResultFlagStoppedAtLimit;
    }

    ignoretoclosestruct& ignore = run->ignoreToClose;
    if (ignore.active)
        run->addToCounter(CounterLinesIgnored, run->lineLocation.getSecondLine() - ignore.startLine);

    if (run->testOption(OptionWordValidator, ValidatorBits::CheckHighASCII)) checkHighAscii();

    if (!errorLimit && !warningLimit) {
        if (ignore.active) emitErrorMessage(91, nullptr, ignore.tagName.getString(), nullptr, ignore.tagLine);
        checkUnclosedTags(run);
    }

    ValidationHost* host = getValidationHost();
    if (host && run->result) host->storeElapsedSeconds(run->result);

    char summary[160];
    if (messages) {
        buildSummaryText(messages->getErrorCount(), messages->getWarningCount(), messages->getMessageCount(),
                         messages->getCommentCount() + 1, summary, sizeof summary);
        emitHintMessage(226, summary);
    }

    // The rest of the texts is made now, or by the result when they are first read.
    if (!(host && run->result && host->deferResultTexts(run->result, run) == 1)) writeResultTexts(run);

    writeLogFile();
    return 0;
}

}  // namespace

int writeResultTexts(ValidateArgsClass* run)
{
    if (!run) return 0;
    writeReportStatistics();
    writeMessageListing();

    StructureStore* structure = run->getStructure();
    ValidationHost* host = getValidationHost();
    FileStore* report = run->getReportText();
    const int flags = structureTextFlags(run);
    const uint32_t jobFlags = run->getJobFlags();
    // The outline lines the report received, when the second result text can take copies of
    // them instead of having the outline made once more: first line and count, -1 none.
    int outlineFirst = -1;
    int outlineEnd = -1;
    if (jobFlags & JobFlagKeyValueReport) {
        if (report) report->addLine("ENDOFFILE=YES", 0);
    } else if (run->testOption(OptionWordOutput, OutputBits::ShowDocumentStructure)) {
        if (structure && report) {
            // The outline begins after the line its leading empty line closes or adds.
            const int before =
                report->getNumberOfLines() + (report->getSetting(FileStore::SettingLastOpen) == 1 ? 0 : 1);
            if (structure->writeStructureText(report, flags) == 1) {
                outlineFirst = before;
                outlineEnd = report->getNumberOfLines();
            }
        }
    }
    if (jobFlags & JobFlagStructureText) {
        FileStore* second = run->getStructureText();
        if (structure && second) {
            const int start = second->getNumberOfLines();
            if (outlineFirst >= start && second->getSetting(FileStore::SettingLastOpen) != 1) {
                // The same outline without its leading line: the report's lines as they stand
                // (shared with the report when the host can, else copied), the line places
                // moved to where the second text has them.
                const bool shared =
                    start == 0 && host &&
                    host->shareReportLines(run->result, outlineFirst, outlineEnd - outlineFirst) == 1;
                bool copied = true;
                for (int i = outlineFirst; i < outlineEnd && copied && !shared; ++i)
                    copied = second->addLine(report->getLineText(i), 0) == 0;
                structure->moveLineLocationsUp(outlineFirst - start);
            } else {
                structure->writeStructureText(second, flags + StructureTextNoLeadingLine);
            }
        }
    }

    return 0;
}

// ---- The run ---------------------------------------------------------------------------------

namespace {

// Keeps the structure of the run's result at hand for the checks while the document is
// validated: the result does not change its structure during a validation.
class StructureDuringValidation {
public:
    explicit StructureDuringValidation(ValidateArgsClass* run) : run(run)
    {
        run->validatedStructure = nullptr;
        run->validatedMessages = nullptr;
        run->hintAlreadyKept = 0;
        run->validatedStructure = run->getStructure();
        run->validatedMessages = run->getMessages();
        run->validatedResult = run->result;
    }
    ~StructureDuringValidation()
    {
        run->validatedStructure = nullptr;
        run->validatedMessages = nullptr;
        run->hintAlreadyKept = 0;
        run->validatedResult = nullptr;
    }
    StructureDuringValidation(const StructureDuringValidation&) = delete;
    StructureDuringValidation& operator=(const StructureDuringValidation&) = delete;

private:
    ValidateArgsClass* run;
};

}  // namespace

namespace {

// The server sections of a tag token with marks, or of every tag token while MIVA blocks are
// on, collapsed as the options ask. 1, or 0 when memory ran out.
[[gnu::noinline]] int collapseMarkedTag(ValidateArgsClass* run, int marks)
{
    if (!run->token()) return 0;
    const uint32_t* word = run->getOptionWord(OptionWordValidator);
    const uint32_t options = word ? *word : 0;
    const bool collapse = ((options & (ValidatorBits::IgnoreTextInPercents | ValidatorBits::PhpBlocks)) &&
                           (marks & TokenMarkLessThan)) ||
                          run->mivaEnabled || ((options & ValidatorBits::Cfml) && (marks & TokenMarkHash));
    return collapse ? collapseServerSectionsMarked(run, marks) : 1;
}

// The tokens of the document, from the first after the tokenizer's reset: 0 at the end of the
// document or once a message limit is reached, else validateDocument's failure code. A loop
// of its own, so that what it keeps for the whole run stays in registers.
[[gnu::noinline]] int validateTokens(ValidateArgsClass* run)
{
    ValidationHost* host = getValidationHost();
    // The host tells once whether the run shows progress at all; without it, nothing to move.
    ValidationHost* progressHost = host && host->showsProgress(run) ? host : nullptr;
    // Made by Initialize, the same for the whole run, as is the structure of the result
    // (kept at hand by validateDocument).
    MsgStore* messages = run->getMessages();
    ErrorStore* resultErrors = run->getResultErrors();
    StructureStore* structure = run->getStructure();
    // Read for every token: where the store keeps its limit flag, or a flag never set.
    static const int noLimit = 0;
    const int* limitReached = messages ? messages->anyLimitFlag() : &noLimit;
    // Likewise the number of the result's error (0 while there is none).
    const int* resultErrorNumber = resultErrors ? &resultErrors->number : &noLimit;
    // The document the tokenizer reads, the same for the whole loop: the job's.
    FileStore* const document = tokenizerDocument(run);
    // Once memory ran out, some part of the run was cut short and its verdict is lost: the run
    // ends there, rather than failing again on every token of the page that is left. Looked at
    // every TokensBetweenMemoryLooks tokens, which costs the loop next to nothing.
    const std::atomic<uint64_t>& failures = qor::memory::failureCounter();
    const uint64_t failuresBefore = failures.load(std::memory_order_relaxed);
    constexpr unsigned TokensBetweenMemoryLooks = 64;
    unsigned tokensToMemoryLook = TokensBetweenMemoryLooks;
    for (;;) {
        if (__builtin_expect(--tokensToMemoryLook == 0, 0)) {
            tokensToMemoryLook = TokensBetweenMemoryLooks;
            if (failures.load(std::memory_order_relaxed) != failuresBefore) return -1;
        }
        if (*limitReached) {
            // The run ends with the last token made, as it was read.
            return run->token() ? 0 : -1;
        }
        // A start tag or a plain closing tag may come as a view of its line: what needs the
        // token makes it.
        if (!readDeferredTagOf(run, document)) {
            int failure = lastTokenizerFailure(run);
            if (failure == TokenizerStoreFailed) return -1;
            if (failure == TokenizerEntityFailed) return -5;
            return 0;
        }
        if (progressHost) progressHost->updateProgressBar(1);
        if (*resultErrorNumber != 0) {
            run->completeToken();
            run->runErrors = *resultErrors;
            return -2;
        }
        if (run->tokenIsText == 1) {
            // A text that stands as it is on the current line is kept as a view of it: the
            // document's lines stay as they are for as long as the structure's components
            // (the job lends its document to texts made later, and the components go once
            // the texts are made). Any other text is copied.
            // A text of one line comes as a view of it, and is kept by its characters: the
            // token is made only when the structure asks for the text itself.
            if (run->tokenPending && structure) {
                const int added =
                    structure->addTextOfLine(run->pendingTagText, run->pendingTagLength, run->lineLocation,
                                             static_cast<int>(run->pendingTagText - run->currentLine) + 1, 1);
                if (added >= 0) continue;
                if (added != StructureStore::NeedsText) {
                    run->completeToken();  // the run ends with the token made, as it was read
                    return -5;
                }
            }
            const StrStoreEx* token = run->token();
            if (!token) return -1;
            if (!structure || structure->addTextOfLine(*token, run->currentLine, run->currentLineLength,
                                                       run->lineLocation.getLine()) < 0)
                return -5;
            continue;
        }
        // Most tags hold nothing to collapse, which their marks (none for most) tell.
        const int marks = run->tokenMarks;
        if ((marks | run->mivaEnabled) && !collapseMarkedTag(run, marks)) return -1;
        int code = handleTagToken(run, structure);
        if (code != 0) {
            run->completeToken();
            return code;
        }
    }
}

}  // namespace

namespace {

const int NulByteMessage = 450;      // a NUL byte of the file, read as a space
const int CutLastUnitMessage = 451;  // a wide page's cut last unit, read as U+FFFD
const int BadUtf16UnitMessage = 452;  // a lone surrogate of a UTF-16 page, read as U+FFFD
const int BadUtf32UnitMessage = 453;  // a UTF-32 unit that is no character, read as U+FFFD

// An error at each of count places, placeOf(index, &place) giving its number (0 for a place
// not kept), until the rest would only be counted: they are counted at once, so that a page
// of millions of them costs no more than the messages that are shown. The line of the place at
// which the error limit stopped the run, or 0.
template <typename PlaceOf>
int reportAtPlaces(int count, PlaceOf placeOf)
{
    ValidateArgsClass* run = getCurrentRun();
    MsgStore* messages = run ? run->getMessages() : nullptr;
    for (int i = 0; i < count; ++i) {
        SpecificLocation place;
        const int number = placeOf(i, &place);
        if (number == 0) return 0;
        // Dropped past the error limit, the run stops there; past the most a run keeps, it
        // reads on.
        if (dropUnbuiltErrors(number, count - i))
            return messages && messages->isErrorLimitReached() ? place.getLine() : 0;
        emitErrorMessage(number, &place, nullptr, nullptr, 0);
        if (messages && messages->isErrorLimitReached()) return place.getLine();
    }
    return 0;
}

// The units of a wide page that were no character, each at the U+FFFD it was read as.
int reportBadUnits(const FileStore* document)
{
    return reportAtPlaces(document->getBadUnitCount(), [document](int i, SpecificLocation* place) {
        int line = 0, column = 0, bits = 0;
        if (!document->getBadUnitPlace(i, &line, &column, &bits)) return 0;
        place->set(column, line, line);
        place->setLength(3);
        return bits == 16 ? BadUtf16UnitMessage : BadUtf32UnitMessage;
    });
}

// The NUL bytes the file reader met (each read as a space), each at its place.
int reportNulBytes(const FileStore* document)
{
    return reportAtPlaces(document->getNulTotal(), [document](int i, SpecificLocation* place) {
        int line = 0, column = 0;
        if (!document->getNulPlace(i, &line, &column)) return 0;
        place->set(column, line, line);
        place->setLength(1);
        return NulByteMessage;
    });
}

// The bytes of a cut last unit of a wide page, read as the U+FFFD that ends the last line.
void reportCutLastUnit(const FileStore* document)
{
    const int lines = document->getNumberOfLines();
    const char* last = lines > 0 ? document->getLineText(lines - 1) : nullptr;
    constexpr int ReplacementBytes = 3;
    const int length = last ? static_cast<int>(std::strlen(last)) : 0;
    if (length < ReplacementBytes) return;
    SpecificLocation place;
    place.set(length - ReplacementBytes + 1, lines, lines);
    place.setLength(ReplacementBytes);
    emitErrorMessage(CutLastUnitMessage, &place, nullptr, nullptr, 0);
}

}  // namespace

int validateDocument(ValidateArgsClass* run)
{
    if (!run) return -1;
    setCurrentRun(run);
    StructureDuringValidation structureAtHand(run);
    closed::startRun(run, run->getStructure());

    run->setOption(OptionWordValidator, ValidatorBits::Cfml, 0);
    StrStore extension = StrStore::getExtension(run->getInputName(), 0);
    if (extension.isEqualNoCase("cfm") || extension.isEqualNoCase("cfml"))
        run->setOption(OptionWordValidator, ValidatorBits::Cfml, 1);

    FileStore* document = run->getDocument();
    // A page cut whole before the run (its lines counted for a progress bar) may have met a
    // NUL byte or a line too long for a piece on the way: it is known whole first.
    if (document && document->isCutWhole() && document->mustReadAgain()) return ReadPageAgain;
    // A page cut as it is read is read once, as the tokens ask for its lines: what needs the
    // whole text (the size the report's head gives) waits for the end, and the file's size
    // stands for the text's meanwhile.
    const bool cutAsRead = document && !document->isCutWhole();
    const long long size = !document   ? 0
                           : cutAsRead ? document->getFileBytesHint()
                                       : document->getTextSize(0);
    if (!run->tokenBeingRead().reserveLocations(static_cast<int>(size / 10))) return -1;
    // A text handed over whose NUL places memory ran out for is not the page: no verdict.
    if (document && document->nulPlacesLost()) {
        qor::memory::noteFailure();
        return -1;
    }

    if (!cutAsRead) writeReportHeader();
    // These are reported before the page is read: when they reach the error limit, the run
    // stops at the place of the one that did (where its termination is reported, and up to
    // which the lines count as checked), not at the page's start.
    int stoppedAt = 0;
    if (document) stoppedAt = reportNulBytes(document);
    if (document) {
        const int badUnitsStoppedAt = reportBadUnits(document);
        if (!stoppedAt) stoppedAt = badUnitsStoppedAt;
    }
    if (document && run->documentEndsInCutUnit) reportCutLastUnit(document);
    readNextToken(run, 1);
    if (stoppedAt > 0) run->lineLocation.setLines(stoppedAt, stoppedAt);

    const int code = validateTokens(run);
    if (code != 0) return code;
    if (cutAsRead) {
        // The rest of a page the run did not read to its end (a limit stopped it) is cut now,
        // for the size the report gives. A NUL byte (reported before anything else) or a line
        // too long for a piece met on the way: the run starts again on the page known whole.
        document->getTextSize(0);
        if (document->mustReadAgain()) return ReadPageAgain;
        writeReportHeader();
    }
    return finishDocument(run);
}

int collapseServerSections(ValidateArgsClass* run) { return collapseServerSectionsMarked(run, -1); }

namespace {

// The end-of-document message of the unclosed start tag at component i, if it gets one.
void reportUnclosedTag(StructureStore* structure, int i, bool quickCloseRequired, bool cfml)
{
    if (structure->getComponentValue(i, StructureValueNotChecked, 0) == 1) return;
    const int rule = structure->getComponentValue(i, StructureValueEndTagRule, 0);
    int number = 0;
    if (rule == 0)
        number = 69;
    else if (quickCloseRequired && structure->getComponentValue(i, StructureValueQuickClose, 0) != 1)
        number = rule == 2 ? 311 : 312;
    if (number == 0) return;
    // Read from a copy: a page may leave millions of tags open, and a text object kept by each
    // one asked would cost far more than the tag itself.
    StrStoreEx scratch;
    const StrStoreEx* text = structure->peekComponentText(i, &scratch);
    const char* name = text ? text->getString() : "";
    if (number != 69 && cfml && ascii::beginsNoCase(name, "cf")) return;
    const bool located = text && text->hasValidLocations();
    // The second line of the first character's place, as getComponentLine gives it.
    const int line = located ? text->getLocation(0, 0).getSecondLine() : SpecificLocation().getSecondLine();
    SpecificLocation place;
    if (located && text->getStringLength() > 0)
        place = text->getLocation(0, 1);
    else
        place.setLines(line, line);
    emitErrorMessage(number, &place, name, nullptr, line);
}

}  // namespace

int checkUnclosedTags(ValidateArgsClass* run)
{
    StructureStore* structure = run ? run->getStructure() : nullptr;
    if (!structure) return 1;
    const bool quickCloseRequired = run->testOption(OptionWordValidator, ValidatorBits::RequireQuickClose);
    const bool cfml = run->testOption(OptionWordValidator, ValidatorBits::Cfml);
    // Without the quick-close rule only the start tags whose end tag is required get a
    // message: when the parser's list of them can be vouched for, only they are visited.
    int listed = 0;
    const int* required = quickCloseRequired ? nullptr : listedRequiredTags(run, structure, &listed);
    // A million tags left open each fail again once memory ran out: the run has lost its
    // verdict already, and ends.
    const std::atomic<uint64_t>& failures = qor::memory::failureCounter();
    const uint64_t failuresBefore = failures.load(std::memory_order_relaxed);
    const auto memoryRanOut = [&] { return failures.load(std::memory_order_relaxed) != failuresBefore; };
    if (required) {
        const int count = structure->getComponentCount(0);
        for (int k = 0; k < listed && !memoryRanOut(); ++k) {
            const int i = required[k];
            if (i < 0 || i >= count || structure->getComponentValue(i, StructureValueClosed, 0) == 1)
                continue;
            reportUnclosedTag(structure, i, false, cfml);
        }
        return 1;
    }
    // Closed tags get none of the messages below: only the start tags left open are visited.
    for (int i = structure->findUnclosedStartTag(0); i >= 0 && !memoryRanOut();
         i = structure->findUnclosedStartTag(i + 1))
        reportUnclosedTag(structure, i, quickCloseRequired, cfml);
    return 1;
}

void buildSummaryText(int errors, int warnings, int messages, int comments, char* buffer, int size)
{
    if (!buffer || size < 1) return;
    std::snprintf(buffer, static_cast<size_t>(size), "%d error%s, %d warning%s, %d message%s, %d comment%s.",
                  errors, errors == 1 ? "" : "s", warnings, warnings == 1 ? "" : "s", messages,
                  messages == 1 ? "" : "s", comments, comments == 1 ? "" : "s");
}

int structureSizeWithoutIgnored(int flags)
{
    if (!(flags & 1)) return -1;
    ValidateArgsClass* run = getCurrentRun();
    StructureStore* structure = run ? run->getStructure() : nullptr;
    int startTags = structure ? structure->getTypeCounter(StructureStartTag) : 0;
    if (startTags < 0) startTags = 0;
    int size = startTags - (run ? run->getCounter(CounterNotContent) : 0);
    if (size < 0) {
        qor::platform::uiService().messageBox(0, "ZEVE Rezevazev: Negative",
                                              "The internal value \"GetInteger(1)\" is negative.",
                                              qor::platform::MB_ICONERROR | qor::platform::MB_SETFOREGROUND);
    }
    return size;
}

int addToLimitedList(int window, int value, int* list, int size)
{
    if (!list || size < 1) return 0;
    for (int i = 0; i < size; ++i) {
        if (list[i] == -1) {
            list[i] = static_cast<int>(static_cast<short>(value));
            return 1;
        }
    }
    char text[64];
    std::snprintf(text, sizeof text, "There is a limit of %d entries.", size);
    qor::platform::uiService().messageBox(static_cast<uint32_t>(window), "ZEVE Rezevazev: Limit Reached",
                                          text,
                                          qor::platform::MB_ICONERROR | qor::platform::MB_SETFOREGROUND);
    return 0;
}
