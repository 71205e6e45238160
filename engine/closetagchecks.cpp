// The checks of one closing tag, its match with the open start tag of its name in the
// document structure, and the server-side words that collapsed blocks leave in tag texts.

#include <cstdint>
#include <cstring>
#include <new>

#include "engine/checks.h"
#include "engine/closedelements.h"
#include "engine/configoptions.h"
#include "engine/messagecatalog.h"
#include "engine/nest_openelements.h"
#include "engine/structurestore.h"
#include "engine/tagidentify.h"
#include "engine/tagparse.h"
#include "engine/tokenizer.h"
#include "engine/validateargs.h"
#include "foundation/allocation.h"
#include "foundation/asciichars.h"
#include "foundation/strstore.h"
#include "foundation/strstoreex.h"

namespace {

// The page's body, whose end leaves only the html element open; in a page of frames, the
// element that holds a body for browsers without frames.
const char* const BodyTagName = "body";
const char* const NoframesTagName = "noframes";

// A closing tag ended the page's body, which began after component `start` (its start tag, or
// the component after which it was open without one). In a page of frames the noframes element
// around it holds nothing more.
void bodyEnded(ValidateArgsClass* run, StructureStore* structure, int start)
{
    run->bodyClosed = 1;
    if (!run->framesetSeen) return;
    const int noframes = structure->findOpenTag(NoframesTagName, 0x1);
    if (noframes >= 0 && start >= noframes) run->noframesBodyEnded = noframes;
}

// The words that collapsed server-side blocks leave in a tag, in the order they are tried.
struct ServerWord {
    const char* text;
    size_t length;
};
const ServerWord ServerWords[ServerSideWordCount] = {{"ASP", 3}, {"PHP", 3}, {"MIVA", 4}, {"CxF", 3}};

// The words the run enables, into words; their number.
int enabledServerWordList(ValidateArgsClass* run, const ServerWord* words[ServerSideWordCount])
{
    if (!run) return 0;
    const uint32_t* option = run->getOptionWord(OptionWordValidator);
    const uint32_t bits = option ? *option : 0;
    int count = 0;
    if (bits & ValidatorBits::CollapseASP) words[count++] = &ServerWords[0];
    if (bits & ValidatorBits::PhpBlocks) words[count++] = &ServerWords[1];
    if (run->mivaEnabled) words[count++] = &ServerWords[2];
    if (bits & ValidatorBits::Cfml) words[count++] = &ServerWords[3];
    return count;
}

}  // namespace

int enabledServerSideWords(ValidateArgsClass* run, const char* words[ServerSideWordCount],
                           int lengths[ServerSideWordCount])
{
    if (!run) return 0;
    const uint32_t* option = run->getOptionWord(OptionWordValidator);
    const uint32_t bits = option ? *option : 0;
    // Most runs enable none.
    if (!(bits & (ValidatorBits::CollapseASP | ValidatorBits::PhpBlocks | ValidatorBits::Cfml)) &&
        !run->mivaEnabled)
        return 0;
    const ServerWord* list[ServerSideWordCount];
    const int count = enabledServerWordList(run, list);
    for (int i = 0; i < count; ++i) {
        words[i] = list[i]->text;
        lengths[i] = static_cast<int>(list[i]->length);
    }
    return count;
}

int isServerSideName(const char* text, int flags)
{
    if (!text) return 0;
    const ServerWord* words[ServerSideWordCount];
    const int count = enabledServerWordList(getCurrentRun(), words);
    if (count == 0) return 0;
    // The length is only needed for the test at the end; a text that is a whole document
    // line is not measured for the other tests.
    const size_t length = (flags & 4) ? std::strlen(text) : 0;
    for (int i = 0; i < count; ++i) {
        const char* word = words[i]->text;
        const size_t wordLength = words[i]->length;
        if ((flags & 1) && std::strstr(text, word)) return 1;
        if ((flags & 2) && text[0] == word[0] && std::strncmp(text, word, wordLength) == 0) return 1;
        if ((flags & 4) && length >= wordLength &&
            std::memcmp(text + length - wordLength, word, wordLength) == 0)
            return 1;
    }
    return 0;
}

int beginsWithServerWord(const char* text) { return isServerSideName(text, 2); }

int removeServerSideWords(StrStore* text)
{
    if (!text) return 1;
    const ServerWord* words[ServerSideWordCount];
    const int count = enabledServerWordList(getCurrentRun(), words);
    for (int i = 0; i < count; ++i) text->replaceAll(words[i]->text, "", 1);
    return 1;
}

int hasUpperCaseOutsideServerWords(const char* text)
{
    if (!text) return 0;
    // Removing words only takes letters away: a text without capitals needs no copy.
    const char* p = text;
    while (*p && !(*p >= 'A' && *p <= 'Z')) ++p;
    if (!*p) return 0;
    StrStore copy(text);
    removeServerSideWords(&copy);
    for (const char* c = copy.getString(); *c; ++c) {
        if (*c >= 'A' && *c <= 'Z') return 1;
    }
    return 0;
}

namespace {

// Where every message of a closing tag stands: the start of the token, worked out when the
// first message needs it.
class TokenPlace {
public:
    explicit TokenPlace(const StrStoreEx* token) : token(token) {}
    // The token, for a place made before the token was.
    void setToken(const StrStoreEx* made) { token = made; }
    const SpecificLocation* get()
    {
        if (!known) {
            // Made only now: most closing tags have no message.
            new (&place.at) SpecificLocation();
            place.at = locationOfText(*token);
            known = true;
        }
        return &place.at;
    }

private:
    union Place {
        Place() {}
        SpecificLocation at;
    };
    const StrStoreEx* token;
    Place place;
    bool known = false;
};

// Whether the open start tag at `open` is of an element that a later tag ended, so that a
// closing tag of its name now is stray (endedByLaterTagWalk). listed: the open-element list is
// in step. Nothing came after it, or its end tag may not be left out: not ended. Every start tag
// that came while it was the latest open element marked it when it may have ended it: when it
// is the latest open element still, the tags since it are those, and unmarked it was not ended.
// (Asked for every closing tag of an open start tag: what needs no walk is answered inline.)
[[gnu::always_inline]] inline bool endedByLaterTag(ValidateArgsClass* run, StructureStore* structure, int open,
                                                   bool listed)
{
    if (open < 0 || structure->getLastStartTag() <= open) return false;
    int marked = 0;
    if (structure->getComponentValues(open, StructureValueEndTagRule, StructureValueChildNotListed, &marked) != 1)
        return false;
    if (marked != 1 && listed && nest::openElements(run).isLatest(open)) return false;
    return endedByLaterTagWalk(run, structure, open);
}

// Error 315 for a closing tag name ("/name") with capitals when lowercase tags are required
// (JSP and, under CFML, ColdFusion names aside).
[[gnu::always_inline]] inline void checkLowercaseName(ValidateArgsClass* run, const char* written,
                                                      TokenPlace& at)
{
    if (run->testOption(OptionWordValidator, ValidatorBits::RequireLowercaseTags) &&
        !ascii::beginsNoCase(written, "/jsp:") &&
        !(run->testOption(OptionWordValidator, ValidatorBits::Cfml) && ascii::beginsNoCase(written, "/cf")) &&
        hasUpperCaseOutsideServerWords(written))
        emitErrorMessage(315, at.get(), written, nullptr, 0);
}

// The nesting check of a closing tag that closed the element open after component `open`
// (-1: from the document's start): the latest start tag since then whose end tag is required
// and that is still open gives 74, once. 1, or 0 when the structure failed.
[[gnu::always_inline]] inline int checkNestingAtClose(ValidateArgsClass* run, StructureStore* structure,
                                                      int open, const char* name, TokenPlace& at)
{
    if (!run->testOption(OptionWordValidator, ValidatorBits::CheckNesting)) return 1;
    const int unclosed = findLastUnclosedRequiredTag(structure, open);
    if (unclosed < 0 || structure->getComponentValue(unclosed, StructureValueNestingReported, 0) == 1)
        return 1;
    const StrStoreEx* unclosedName = structure->getComponentText(unclosed, 0, 0);
    if (!unclosedName || unclosedName->isEqualNoCase(name)) return 1;
    emitErrorMessage(74, at.get(), name, unclosedName->getString(), structure->getComponentLine(unclosed, 0));
    if (structure->setComponentValue(unclosed, StructureValueNestingReported, 1, 0, 0) < 0) return 0;
    return 1;
}

// The characters that keep a closing token from being plain: white space and controls, '=',
// and the quotation marks.
struct NotPlainTable {
    bool marked[256] = {};
    constexpr NotPlainTable()
    {
        for (int c = 0; c <= ' '; ++c) marked[c] = true;
        marked[static_cast<unsigned char>('=')] = true;
        marked[static_cast<unsigned char>('"')] = true;
        marked[static_cast<unsigned char>('\'')] = true;
    }
};
constexpr NotPlainTable notPlain;

// 1 when the token is a located "/name" and nothing else: no white space, '=' or quotation
// mark, and no '/' at the end that a quick close could take. Parsing would give one slot, its
// name the whole token, with nothing to report.
bool isPlainClosingToken(const StrStoreEx& token)
{
    const int length = token.getStringLength();
    const char* text = token.getString();
    if (length < 2 || text[0] != '/' || text[length - 1] == '/' || !token.hasValidLocations()) return false;
    for (int i = 1; i < length; ++i) {
        if (notPlain.marked[static_cast<unsigned char>(text[i])]) return false;
    }
    return true;
}

// Records the closing tag in the structure and matches it with the open start tag of its name.
// name: the tag's name without its '/'; token: a plain closing token whose characters after
// the '/' are the structure's text (cut: as the structure looked it up), or else closing: its
// text for the structure (the structure owns it from here on); open and implied: what
// findOpenTag and findOmittedStartTag gave. (Made inline in both of its callers.)
[[gnu::always_inline]] inline int closeOpenTag(ValidateArgsClass* run, StructureStore* structure,
                                               const char* name, const StrStoreEx* token,
                                               const StructureStore::ClosingName* cut, StrStoreEx* closing,
                                               int open, int implied, bool listed, TokenPlace& at);

// validateCloseTag for a plain closing tag handed out as a view of its line, taken by its
// characters while nothing needs a text of it: -1 when it must take the usual way (nothing
// done yet), else validateCloseTag's answer.
[[gnu::always_inline]] inline int closeViewedTag(ValidateArgsClass* run, StructureStore* structure, bool listed);

// validateCloseTag for a token that is not a plain "/name": parsed into the slots first.
// listed: the open-element list took in the last start tag.
[[gnu::noinline]] int validateParsedCloseTag(ValidateArgsClass* run, StructureStore* structure, bool listed,
                                             TokenPlace& at);

}  // namespace

int validateCloseTag()
{
    ValidateArgsClass* run = getCurrentRun();
    if (!run) return 0;
    StructureStore* structure = run->getStructure();
    if (!structure) return 0;
    TagDisClass& tag = run->slots[0];
    // The open-element list takes in the start tag checked last; it finds the open tag of
    // the name at once when that is the latest open element.
    nest::OpenElements& openElements = nest::openElements(run);
    const bool listed = openElements.settle(run->runSerial, structure);

    // A plain closing tag handed out as a view of its line (the token is not made), or one the
    // tokenizer saw to be plain as it read it.
    const bool view = run->tokenPending != 0;
    if (view || run->tokenPlainClosing || isPlainClosingToken(*run->token())) {
        // Most closing tags: the name is cut from the token straight into the structure,
        // without being parsed into slot 0 first. Its name is left empty, or given the text
        // of a view as parsing would give it when something reads it (a view taken by its
        // characters leaves it as it was); no check reads the slot before the next tag's
        // parse resets it.
        run->slotCount = 1;
        run->anyAttributeAllowed = 0;
        // A token that is not a view was made when it was read.
        const StrStoreEx* token = view ? nullptr : run->token();
        if (view) {
            // Most of them need no text at all (slot 0's name is then left as it is).
            const int done = closeViewedTag(run, structure, listed);
            if (done >= 0) return done;
        }
        tag.name.reset(1);
        if (view) {
            if (!tag.name.appendWithLocInline(run->pendingTagText, run->pendingTagLength, run->tokenStart)) {
                run->tokenizerFailure = TokenizerStoreFailed;
                return 0;
            }
            token = &tag.name;
        }
        // Every message of a closing tag stands at the start of the token.
        TokenPlace at(token);
        const char* written = token->getString();
        checkLowercaseName(run, written, at);
        const char* name = written + 1;
        // The name's open start tag is read from the range the structure keeps with the name
        // as it is written, which its component is then added with; a name first seen is
        // looked up.
        StructureStore::ClosingName cut;
        int open = structure->findOpenTagOfClosing(*token, 1, &cut);
        if (open < -2)
            open = listed ? openElements.findOpenTag(structure, name) : structure->findOpenTag(name, 0x1);
        const int implied = open < 0 ? findOmittedStartTag(name, open) : -2;
        return closeOpenTag(run, structure, name, token, &cut, nullptr, open, implied, listed, at);
    }
    TokenPlace at(run->token());
    return validateParsedCloseTag(run, structure, listed, at);
}

namespace {

// Slot 0's name made of a viewed closing tag, as parsing would give it: null with the run's
// tokenizer failure when memory ran out.
const StrStoreEx* nameOfViewedTag(ValidateArgsClass* run)
{
    TagDisClass& tag = run->slots[0];
    tag.name.reset(1);
    if (!tag.name.appendWithLoc(run->pendingTagText, run->pendingTagLength, run->tokenStart)) {
        run->tokenizerFailure = TokenizerStoreFailed;
        return nullptr;
    }
    return &tag.name;
}

// 1 when the characters hold a capital letter.
bool anyCapital(const char* chars, int length)
{
    for (int i = 0; i < length; ++i) {
        if (chars[i] >= 'A' && chars[i] <= 'Z') return true;
    }
    return false;
}

int closeViewedTag(ValidateArgsClass* run, StructureStore* structure, bool listed)
{
    // The name's characters after the '/', placed as the cut of a token made of the view
    // would place them: only a plain place (no length, no extra value, one line from 1, a
    // column of -1 or from 1) is taken here.
    const SpecificLocation& start = run->tokenStart;
    const int line = start.getLine();
    const int column = start.getColumn();
    const unsigned mismatch = ~static_cast<unsigned>(start.getLength()) |
                              ~static_cast<unsigned>(start.getExtraValue(1)) |
                              (static_cast<unsigned>(start.getSecondLine()) ^ static_cast<unsigned>(line));
    if (mismatch != 0 || static_cast<unsigned>(line) - 1u > 0x7FFFFFFEu || (column != -1 && column < 1))
        return -1;
    // Error 315 needs a capital in the name (its other tests follow with the text).
    if (run->testOption(OptionWordValidator, ValidatorBits::RequireLowercaseTags) &&
        anyCapital(run->pendingTagText, run->pendingTagLength))
        return -1;
    // Only a closing tag of an open start tag, whose name is kept shared, is taken: the
    // others need their name as a text to look for it or to report it.
    StructureStore::ClosingName cut;
    const int open = structure->findOpenTagOfClosing(run->pendingTagText + 1, run->pendingTagLength - 1, line,
                                                     column == -1 ? -1 : column + 1, &cut);
    // One whose element a later tag ended is stray, and reported.
    if (open < 0 || endedByLaterTag(run, structure, open, listed)) return -1;
    const int index = structure->addClosingTag(cut);
    if (index == StructureStore::NeedsText) return -1;
    nest::OpenElements& openElements = nest::openElements(run);
    if (index < 0) {
        openElements.giveUp();
        return 0;
    }
    openElements.closed(run, structure, open);
    const int rule = structure->closeStartTag(open, index);
    if (rule == StructureStore::Failed) return 0;
    if (run->pendingTagLength == 5 && ascii::compareNoCase(run->pendingTagText + 1, BodyTagName, 4) == 0)
        bodyEnded(run, structure, open);
    // From here on the name is read as a text only for a message or the nesting check.
    TokenPlace at(nullptr);
    const StrStoreEx* token = nullptr;
    if (rule == 2) {
        if (!(token = nameOfViewedTag(run))) return 0;
        at.setToken(token);
        emitErrorMessage(78, at.get(), token->getString() + 1, nullptr, 0);
    }
    int answer = 1;
    if (nest::openRequiredTags(run).closedAndAnyAbove(structure, run->runSerial, open) &&
        run->testOption(OptionWordValidator, ValidatorBits::CheckNesting)) {
        if (!token) {
            if (!(token = nameOfViewedTag(run))) return 0;
            at.setToken(token);
        }
        answer = checkNestingAtClose(run, structure, open, token->getString() + 1, at);
    }
    closed::startTagClosed(run, structure, open);
    return answer;
}

int validateParsedCloseTag(ValidateArgsClass* run, StructureStore* structure, bool listed, TokenPlace& at)
{
    TagDisClass& tag = run->slots[0];
    nest::OpenElements& openElements = nest::openElements(run);
    run->slotCount = 0;
    if (!parseTagText(1, 1)) return 0;
    if (run->slotCount == 0) return 1;

    if (run->slotCount > 1 || tag.hasValue) {
        if (run->slotCount > 1 && std::strcmp(tag.name.getString(), "/") == 0) {
            const TagDisClass& next = run->slots[1];
            tag.name << next.name;
            emitErrorMessage(73, at.get(), tag.name.getString(), nullptr, 0);
            if (next.hasValue || next.value.getStringLength() > 0 || run->slotCount > 2)
                emitErrorMessage(72, at.get(), tag.name.getString(), nullptr, 0);
        } else {
            emitErrorMessage(72, at.get(), tag.name.getString(), nullptr, 0);
        }
    }

    const char* written = tag.name.getString();
    checkLowercaseName(run, written, at);

    if (tag.quickClose == 1) emitErrorMessage(313, at.get(), written, nullptr, 0);

    if (std::strcmp(written, "/") == 0) {
        emitErrorMessage(88, at.get(), nullptr, nullptr, 0);
        return 1;
    }

    // The closing-tag component holds the name without its '/', with the name's positions,
    // cut straight into the structure's own room for it.
    const bool cut = written[0] == '/' && tag.name.hasValidLocations();
    if (!cut && tag.name.getChar(0) == '/' && !tag.name.removeLeading(1)) {
        // Without locations the name is cut as plain text.
        StrStore rest(written + 1);
        tag.name.setString(rest.getString(), 0);
    }
    const char* name = cut ? written + 1 : tag.name.getString();

    const int open = listed ? openElements.findOpenTag(structure, name) : structure->findOpenTag(name, 0x1);
    // Without an open start tag the element may still be open because the page left its
    // start tag out: it is then closed from where it began.
    const int implied = open < 0 ? findOmittedStartTag(name, open) : -2;

    StrStoreEx* closing = nullptr;
    if (cut) {
        closing = structure->makeComponentText();
        if (!closing ||
            !closing->assignRangeWithLoc(tag.name, written + 1, written + tag.name.getStringLength() - 1))
            return 0;
        const IntStore& nameFlags = static_cast<const StrStoreEx&>(tag.name).getFlags();
        if (nameFlags.getCount() > 0) closing->getFlags() = nameFlags;
    } else {
        closing = qor::memory::create<StrStoreEx>(tag.name);
        if (!closing) return 0;
    }
    return closeOpenTag(run, structure, name, nullptr, nullptr, closing, open, implied, listed, at);
}

[[gnu::always_inline]] inline int closeOpenTag(ValidateArgsClass* run, StructureStore* structure,
                                               const char* name, const StrStoreEx* token,
                                               const StructureStore::ClosingName* cut, StrStoreEx* closing,
                                               int open, int implied, bool listed, TokenPlace& at)
{
    // An element whose end tag may be left out and that a later tag ended is not open any
    // more, whatever its name's stack says.
    const bool ended = endedByLaterTag(run, structure, open, listed);
    // The open-element list follows the closing tag (it took in the start tag before when
    // the closing tag's check began).
    nest::OpenElements& openElements = nest::openElements(run);
    // The structure owns the text from here on, also when the add fails.
    const int index = token ? structure->addClosingTag(*token, 1, *cut)
                            : structure->addComponent(StructureClosingTag, closing, -1, 0, -1, 0);
    if (index < 0) {
        openElements.giveUp();
        return 0;
    }
    openElements.closed(run, structure, open);
    // The page's body went off its stack: what follows may stand only in html.
    if ((open >= 0 || implied >= -1) && ascii::equalsNoCase(name, BodyTagName))
        bodyEnded(run, structure, open >= 0 ? open : implied);

    if (open < 0) {
        if (implied < -1) {
            emitErrorMessage(75, at.get(), name, nullptr, 0);
            return 1;
        }
        return checkNestingAtClose(run, structure, implied, name, at);
    }
    const int rule = structure->closeStartTag(open, index);
    if (rule == StructureStore::Failed) return 0;
    if (rule == 2) emitErrorMessage(78, at.get(), name, nullptr, 0);

    // The start tag closed leaves the list of open required tags at once when it is the
    // latest there; without a tag listed above it there is nothing for the nesting check.
    const bool anyAbove = nest::openRequiredTags(run).closedAndAnyAbove(structure, run->runSerial, open);
    int answer = 1;
    if (ended) {
        // The element ended before, so the closing tag is stray; it still closes the start tag
        // its author wrote it for, which keeps the outline as the page reads.
        emitErrorMessage(75, at.get(), name, nullptr, 0);
    } else if (anyAbove) {
        answer = checkNestingAtClose(run, structure, open, name, at);
    }
    closed::startTagClosed(run, structure, open);
    return answer;
}

}  // namespace
