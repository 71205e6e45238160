// The messages of one validation run.
#include "engine/msgstore.h"

#include <climits>
#include <cstring>
#include <new>

#include "engine/configclass.h"
#include "engine/interpreter.h"
#include "foundation/allocation.h"
#include "foundation/asciichars.h"
#include "foundation/blockpool.h"
#include "foundation/errorstore.h"
#include "foundation/strstoreex.h"

namespace {

// Keeps the messages of one validation run: each one's severity, place and shared text, the sorted
// list of those to show, and a bounded list of those left out. A message is filled first, with its
// text taken from the store's pool, and then given to the store. The store decides through its
// counters and the run's options whether the message is kept, held as dropped or only counted.
// Reports then read the kept list by one-based index. The store needs its run set before it
// accepts anything, and the pointer below tells other code which run is current without owning it.
MessageRunContext* currentMessageRun = nullptr;

// The decimal number made of the leading digits of the text; 0 when there are none, and
// INT_MAX for a number too large to hold.
int readLeadingNumber(const char* s)
{
    // The sum is wider than int and is checked after each digit, so it cannot overflow itself. For
    // "2147483648" the tenth digit makes 214748364 * 10 + 8, one more than INT_MAX, and INT_MAX is
    // returned.
    long long value = 0;
    for (; ascii::isDigit(*s); ++s) {
        value = value * 10 + (*s - '0');
        if (value > INT_MAX) return INT_MAX;
    }
    return static_cast<int>(value);
}

// Takes a long long so that callers can widen before they subtract: the difference of two ints,
// such as INT_MAX and -1, may not fit in an int.
int sign(long long value) { return value < 0 ? -1 : (value > 0 ? 1 : 0); }

// The order of the kept list; negative when the new message a goes before b.
int compareKept(const void* key, const void* item)
{
    // The new message is the key and a message already in the list is the item. The order is line,
    // then column, then arrival, with database texts at the end of their line and comments at the
    // end of the list. hasComment relies on comments forming the tail.
    const SingleMsgStore* a = static_cast<const SingleMsgStore*>(key);
    const SingleMsgStore* b = static_cast<const SingleMsgStore*>(item);
    const bool aComment = a->isComment();
    const bool bComment = b->isComment();
    // Comments come after everything else, in the order they were made.
    if (aComment && !bComment) return 1;
    if (bComment && !aComment) return -1;
    // Comments ignore their line and column here; the running number alone puts them in order.
    if (aComment && bComment) return sign(static_cast<long long>(a->runningNumber) - b->runningNumber);
    const int aLine = a->location.getLine();
    const int bLine = b->location.getLine();
    if (aLine != bLine) return aLine < bLine ? -1 : 1;
    const bool aMessage = a->severity == SeverityMessage;
    const bool bMessage = b->severity == SeverityMessage;
    if (aMessage == bMessage) {
        const int aColumn = a->location.getColumn();
        const int bColumn = b->location.getColumn();
        if (aColumn < 1 && bColumn >= 1) return 1;
        if (aColumn >= 1 && bColumn < 1) return -1;
        if (aColumn != bColumn) return sign(static_cast<long long>(aColumn) - bColumn);
        // The new message goes after those of its place that came before it.
        return 1;
    }
    // A text of the tag database follows the other messages of its line.
    return aMessage ? 1 : -1;
}

}  // namespace

// ---- Message texts ------------------------------------------------------------------------

namespace {

// Eight bytes a step: a message text is a few hundred bytes, hashed once per message.
uint64_t hashText(const char* text, size_t length)
{
    // The length is part of the starting value because the last bytes are padded with zeros below:
    // without it, a text and the same text followed by zero bytes would start from the same state.
    const uint64_t factor = 0x9E3779B97F4A7C15ull;
    uint64_t hash = factor ^ length;
    size_t i = 0;
    for (; i + 8 <= length; i += 8) {
        uint64_t word;
        // Copied rather than read through a cast pointer, since the text need not be aligned for
        // an eight-byte read.
        std::memcpy(&word, text + i, 8);
        hash = (hash ^ word) * factor;
        hash ^= hash >> 32;
    }
    uint64_t rest = 0;
    // Takes the 0 to 7 bytes left over. A text of 19 bytes uses two full steps and then 3 bytes
    // here.
    std::memcpy(&rest, text + i, length - i);
    return ((hash ^ rest) * factor) ^ (hash >> 29);
}

// Makes a text block whose characters follow the header in the same allocation, with one byte more
// for the ending zero. The block starts with one holder, the caller. Null when the length does not
// fit the int field or there is no memory.
SharedMessageText* makeShared(const char* text, size_t length, uint64_t hash)
{
    if (length > static_cast<size_t>(INT_MAX)) return nullptr;
    auto* made = static_cast<SharedMessageText*>(
        qor::memory::allocate(offsetof(SharedMessageText, chars) + length + 1));
    if (!made) return nullptr;
    made->holders = 1;
    made->length = static_cast<int>(length);
    made->hash = hash;
    std::memcpy(made->chars, text, length);
    made->chars[length] = '\0';
    return made;
}

// Gives up one hold and frees the block with the last one. Null is accepted, so an empty
// MessageText needs no test of its own.
void letGo(SharedMessageText* shared)
{
    if (shared && --shared->holders == 0) std::free(shared);
}

}  // namespace

// Gives the caller one hold on a block with this text, reusing an equal one if the pool has it.
// The caller must give the hold back through letGo, as MessageText does.
SharedMessageText* MessageTextPool::take(const char* text, size_t length)
{
    const uint64_t hash = hashText(text, length);
    // A table that has not grown yet has no slots to probe, so the search must be skipped.
    if (table_.capacity() > 0) {
        for (unsigned slot = table_.slotOf(hash); table_.at(slot).item; slot = table_.next(slot)) {
            SharedMessageText* held = table_.at(slot).item;
            // The hash only narrows the search. Two texts may share a hash, so length and bytes
            // decide whether the block is the same.
            if (table_.at(slot).hash == hash && static_cast<size_t>(held->length) == length &&
                std::memcmp(held->chars, text, length) == 0) {
                ++held->holders;
                return held;
            }
        }
    }
    SharedMessageText* made = makeShared(text, length, hash);
    if (!made) return nullptr;
    // A pool that cannot grow still gives the text, unshared.
    if (table_.reserveOne()) {
        // The second hold is the pool's own. A new pooled text therefore has 2 holders, the pool
        // and the caller, and it stays in the pool when the message lets go, until clear().
        ++made->holders;
        table_.insert(hash, made);
    }
    return made;
}

void MessageTextPool::clear()
{
    // Only the pool's holds are given up. A text that a message still holds lives on until that
    // message lets go of it.
    for (int slot = 0; slot < table_.capacity(); ++slot) letGo(table_.at(static_cast<unsigned>(slot)).item);
    table_.clear();
}

// Null and "" both leave no block at all. Returns 0 only when no block could be had, and the old
// text then stays as it was.
int MessageText::setString(const char* newText, MessageTextPool* pool)
{
    const size_t length = newText ? std::strlen(newText) : 0;
    if (length == 0) {
        clear();
        return 1;
    }
    if (shared && static_cast<size_t>(shared->length) == length && std::memcmp(shared->chars, newText, length) == 0)
        return 1;
    // Without a pool the block is private to this text and its hash is left 0, as no table will
    // look it up.
    SharedMessageText* taken = pool ? pool->take(newText, length) : makeShared(newText, length, 0);
    if (!taken) return 0;
    // The old block goes only after the new one is taken: newText may point into the old block,
    // and a failed take must leave the old text in place.
    letGo(shared);
    shared = taken;
    return 1;
}

void MessageText::clear()
{
    letGo(shared);
    shared = nullptr;
}

// ---- MessageRunContext --------------------------------------------------------------------

MessageRunContext::MessageRunContext() : currentMessage(nullptr) { messageText[0] = '\0'; }

MessageRunContext::~MessageRunContext()
{
    // Only the context that is current clears the pointer. Destroying another one must not end the
    // current run, and a destroyed one must not stay reachable.
    if (currentMessageRun == this) currentMessageRun = nullptr;
}

MessageRunContext* getCurrentMessageRun() { return currentMessageRun; }

void setCurrentMessageRun(MessageRunContext* run) { currentMessageRun = run; }

// ---- SingleMsgStore -----------------------------------------------------------------------

// Every kept message costs its record: a member added in the wrong place adds a hole to each.
static_assert(sizeof(void*) != 8 || sizeof(SingleMsgStore) <= 48, "a message record grew");

namespace {

// Never destroyed: a message may go with an object that is destroyed at the process's exit.
BlockPool& messageBlocks()
{
    static BlockPool* const pool = new BlockPool(sizeof(SingleMsgStore));
    return *pool;
}

}  // namespace

// The ordinary form shares the pool with the nothrow form and turns its null into bad_alloc. Both
// forms of delete give the block back to the same pool.
void* SingleMsgStore::operator new(size_t size)
{
    void* block = operator new(size, std::nothrow);
    if (!block) throw std::bad_alloc();
    return block;
}

void* SingleMsgStore::operator new(size_t size, const std::nothrow_t&) noexcept
{
    (void)size;  // the class is final: always its own size
    // Null here makes a nothrow new expression yield null without running the constructor.
    return messageBlocks().take();
}

void SingleMsgStore::operator delete(void* block) noexcept { messageBlocks().give(block); }

void SingleMsgStore::operator delete(void* block, const std::nothrow_t&) noexcept
{
    messageBlocks().give(block);
}

// Starts with no number, no severity and no extra block. The rare fields (name, second text, extra
// value, a differing second line) live in MessageExtra, which is made when one of them is first
// needed.
SingleMsgStore::SingleMsgStore(MsgStore* ownerStore)
    : extra(nullptr),
      owner(ownerStore),
      runningNumber(-1),
      messageNumber(-1),
      severity(static_cast<unsigned char>(SeverityUnset)),
      flags(0),
      groupFlags(0),
      secondLineForm(SecondLineNone)
{}

SingleMsgStore::~SingleMsgStore() { delete extra; }

// Makes the extra block on first use and returns the existing one after that. Null means no
// memory, so callers must test the result before they store through it.
MessageExtra* SingleMsgStore::needExtra()
{
    if (!extra) extra = qor::memory::create<MessageExtra>();
    return extra;
}

void SingleMsgStore::dropEmptyExtra()
{
    // The block may go only when none of its four fields is in use. The second line counts as used
    // by its form, not its value, so secondLineForm must be up to date before this is called.
    if (extra && extra->name.getStringLength() == 0 && extra->secondText.getStringLength() == 0 &&
        secondLineForm != SecondLineHeld && extra->extraValue == -1) {
        delete extra;
        extra = nullptr;
    }
}

int SingleMsgStore::storeSecondLine(int secondLine)
{
    if (secondLine == location.line || secondLine == -1) {
        secondLineForm = secondLine == location.line ? SecondLineIsLine : SecondLineNone;
        dropEmptyExtra();
        return 1;
    }
    if (!needExtra()) return 0;
    extra->secondLine = secondLine;
    secondLineForm = SecondLineHeld;
    return 1;
}

int SingleMsgStore::setName(const char* newName, MessageTextPool* pool)
{
    if (!newName || !*newName) {
        if (extra) extra->name.clear();
        dropEmptyExtra();
        return 1;
    }
    if (!needExtra()) return 0;
    const int set = extra->name.setString(newName, pool);
    // If the name could not be stored, the block that needExtra may just have made is empty and
    // goes again.
    dropEmptyExtra();
    return set;
}

// Puts the full location together from the short record and the extra block, the reverse of what
// fill and storeSecondLine do. A missing second line or extra value comes back as -1.
SpecificLocation SingleMsgStore::getLocation() const
{
    SpecificLocation whole;
    whole.setColumn(location.column);
    whole.setLength(location.length);
    const int secondLine = secondLineForm == SecondLineIsLine ? location.line
                           : secondLineForm == SecondLineHeld ? extra->secondLine
                                                              : -1;
    whole.setLines(location.line, secondLine);
    whole.setExtraValue(extra ? extra->extraValue : -1, 1);
    return whole;
}

int SingleMsgStore::setLines(int newLine, int newSecondLine)
{
    // The second line as it stands, before the line it may be told by moves.
    const SpecificLocation before = getLocation();
    // A value below -1 means "leave as it is", while -1 itself is stored as "no line". With line
    // and second line both 12, setLines(20, -2) moves the line to 20 and keeps 12 as the second
    // line, which now needs the extra block.
    const int secondLine = newSecondLine >= -1 ? newSecondLine : before.getSecondLine();
    const int line = newLine >= -1 ? newLine : location.line;
    const int oldLine = location.line;
    // Set before storeSecondLine, which compares against it, and put back if that fails, so that a
    // failed call changes nothing.
    location.line = line;
    if (!storeSecondLine(secondLine)) {
        location.line = oldLine;
        return 0;
    }
    return 1;
}

// Sets everything a message says in one call. A null location leaves the place alone, but a null
// text clears the text. A failed allocation does not stop the rest from being filled: the result
// is 0 and the other fields still hold their new values.
int SingleMsgStore::fill(const SpecificLocation* newLocation, int newRunningNumber, int newMessageNumber,
                         int newSeverity, const char* newText, const char* newSecondText)
{
    int ok = 1;
    if (newLocation) {
        // Every field but the source id, which a message never keeps.
        location.length = newLocation->getLength();
        // Must come before storeSecondLine, which would otherwise compare the second line with the
        // old line.
        location.line = newLocation->getLine();
        location.column = newLocation->getColumn();
        if (!storeSecondLine(newLocation->getSecondLine())) ok = 0;
        const int extraValue = newLocation->getExtraValue(1);
        // -1 stands for no extra value, so it does not make a block; it only resets a block that
        // is there and drops it if nothing else uses it.
        if (extraValue != -1 && needExtra()) {
            extra->extraValue = extraValue;
        } else if (extraValue != -1) {
            ok = 0;
        } else if (extra) {
            extra->extraValue = -1;
            dropEmptyExtra();
        }
    }
    runningNumber = newRunningNumber;
    messageNumber = newMessageNumber;
    severity = static_cast<unsigned char>(newSeverity);

    MessageTextPool* pool = owner ? owner->textPool() : nullptr;
    if (newText) {
        // A text in several languages begins with a '{': any other is taken as it is, as
        // picking its language would give it.
        StrStore picked;
        const char* chosen = newText;
        // A brace anywhere leads through the slower path. That does no harm to a text that merely
        // contains one: pickLanguageText returns its source when the first token is not "{" and
        // the fallback is on.
        if (std::strchr(newText, '{')) {
            picked = pickLanguageText(newText, getProgramConfig()->LanguageIndex, 1);
            chosen = picked.getString();
        }
        if (!text.setString(chosen, pool)) ok = 0;
    } else {
        text.clear();
    }
    // The second text is stored as given, without picking a language.
    if (newSecondText && *newSecondText) {
        if (!needExtra() || !extra->secondText.setString(newSecondText, pool)) ok = 0;
    } else if (extra) {
        extra->secondText.clear();
        dropEmptyExtra();
    }
    return ok;
}

// Reads the number out of the text itself, not out of messageNumber: "[123] Some text" gives 123.
// A text without a leading '[' gives -1, and a '[' with no digit after it gives 0.
int SingleMsgStore::getId() const
{
    const char* s = text.getString();
    return s[0] == '[' ? readLeadingNumber(s + 1) : -1;
}

int SingleMsgStore::getSecondId() const
{
    const char* s = text.getString();
    if (s[0] != '[') return -1;
    const char* close = std::strchr(s, ']');
    // Expects one space between the two brackets, so "[12] [34] text" gives 34. The tests run from
    // left to right, so close[2] is looked at only after close[1] proved to be a space and not the
    // end of the text.
    return close && ascii::isSpace(close[1]) && close[2] == '[' ? readLeadingNumber(close + 3) : -1;
}

int SingleMsgStore::fillText(const SpecificLocation* newLocation, int newRunningNumber, int newMessageNumber,
                             int newSeverity, const char* newText)
{
    return fill(newLocation, newRunningNumber, newMessageNumber, newSeverity, newText, nullptr);
}

// Reads pairs of language name and text, as in { ENGLISH : "a" FRENCH : "b" }. Index 1 gives "b".
// An index that matches neither reads to the end and, with fallBack set, gives "a". Without
// fallBack, both a plain text and a missing language give an empty string.
StrStore SingleMsgStore::pickLanguageText(const char* source, int languageIndex, int fallBack)
{
    if (!source) return StrStore();
    StrStoreEx line;
    line.setString(source, 1);
    StrStoreEx token;
    ErrorStore errors(1);
    if (!getExpressionToken(&token, &line, &errors, 0) || token != "{") {
        // Not a text in several languages: the text itself.
        return fallBack ? StrStore(source) : StrStore();
    }

    StrStore english;
    StrStore chosen;
    bool haveChosen = false;
    for (;;) {
        if (!getExpressionToken(&token, &line, &errors, 0)) break;
        if (token.getStringLength() == 0 || token == "}") break;
        StrStore language(token.getString());
        // A pair that breaks off ends the loop but loses nothing: what was read before it still
        // decides the result.
        if (!getExpressionToken(&token, &line, &errors, 0) || token != ":") break;
        if (!getExpressionToken(&token, &line, &errors, 0)) break;
        if (language == "ENGLISH") {
            // Remembered even when another language is wanted, since it is the fallback for a
            // missing or empty text.
            english.setString(token.getString());
            if (languageIndex == 0) {
                chosen.setString(token.getString());
                haveChosen = true;
                break;
            }
        } else if (language == "FRENCH" && languageIndex == 1) {
            chosen.setString(token.getString());
            haveChosen = true;
            break;
        }
    }
    if ((!haveChosen || chosen.getStringLength() == 0) && fallBack) return english;
    return chosen;
}

// Changes the kind but keeps whether the message belongs to a place or to a tag: a tag warning (4)
// becomes a tag error (1), not a place error (0). A message that was neither an error nor a
// warning becomes the place form. An unknown kind returns 0 and changes nothing.
int SingleMsgStore::setKind(int kind)
{
    switch (kind) {
        case SetKindError:
            if (severity == SeverityPlaceWarning)
                severity = SeverityPlaceError;
            else if (severity == SeverityTagWarning)
                severity = SeverityTagError;
            else if (severity != SeverityPlaceError && severity != SeverityTagError)
                severity = SeverityPlaceError;
            return 1;
        case SetKindWarning:
            if (severity == SeverityPlaceError)
                severity = SeverityPlaceWarning;
            else if (severity == SeverityTagError)
                severity = SeverityTagWarning;
            else if (severity != SeverityPlaceWarning && severity != SeverityTagWarning)
                severity = SeverityPlaceWarning;
            return 1;
        case SetKindMessage: severity = SeverityMessage; return 1;
        case SetKindComment: severity = SeverityComment; return 1;
        default: return 0;
    }
}

int SingleMsgStore::getKind() const
{
    if (isError()) return MessageKindError;
    if (isWarning()) return MessageKindWarning;
    if (severity == SeverityComment) return MessageKindComment;
    if (severity == SeverityMessage) return MessageKindMessage;
    return -1;
}

int SingleMsgStore::getInteger(int selector) const
{
    switch (selector) {
        case MessageIntegerId: return getId();
        case MessageIntegerFlags: return flags;
        case MessageIntegerGroupFlags: return groupFlags;
        case MessageIntegerSecondId: return getSecondId();
        default: return -1;
    }
}

// Callback with which both lists delete their items, as the lists hold plain void pointers and own
// the messages.
int deleteSingleMsgStore(void* item)
{
    delete static_cast<SingleMsgStore*>(item);
    return 1;
}

// ---- MsgStore -----------------------------------------------------------------------------

MsgStore::MsgStore()
    : outputCursor(-1),
      kept(deleteSingleMsgStore),
      dropped(deleteSingleMsgStore),
      firstErrorLine(0),
      firstWarningLine(0),
      warningLimitReached(0),
      errorLimitReached(0),
      anyLimitReached(0),
      messageCount(0),
      warningCount(0),
      errorCount(0),
      commentCount(0),
      droppedTotal(0),
      run(nullptr)
{
    reset();
}

MsgStore::~MsgStore()
{
    dropped.clear(1, 0);
    kept.clear(1, 0);
}

// Empties the store for another run but leaves the run pointer set. The lists go before the text
// pool, so a text held only by these messages and the pool is freed at the latest when the pool is
// cleared.
int MsgStore::reset()
{
    messageCount = warningCount = errorCount = commentCount = droppedTotal = 0;
    for (int& number : reportNumbers) number = 0;
    warningLimitReached = errorLimitReached = anyLimitReached = 0;
    outputCursor = -1;
    kept.clear(1, 0);
    dropped.clear(1, 0);
    texts.clear();
    firstErrorLine = firstWarningLine = 0;
    return 1;
}

// Decides whether a message is kept and updates the counters as it does so, so it must run once
// per message. The severity is passed by reference because an option can turn a warning into an
// error, which is then counted and limited as an error.
int MsgStore::admit(ConfigClass* options, unsigned char& severity, int messageNumber, int flags)
{
    // A filtered message skips the counting branches below, except for a comment, whose branch
    // does not test keep.
    int keep = (flags & MessageFlagFiltered) ? 0 : 1;
    const bool warning = severity == SeverityPlaceWarning || severity == SeverityTagWarning;
    if (keep && warning &&
        options->TestFlag(OptionWordValidator250, Validator250Bits::ChangeWarningsToErrors) == 1)
        severity = severity == SeverityPlaceWarning ? SeverityPlaceError : SeverityTagError;

    const bool exempt = (flags & MessageFlagExempt) != 0;
    if (keep && severity == SeverityMessage) {
        keep = options->TestFlag(OptionWordOutput, OutputBits::ShowMessages) == 1;
        if (keep) ++messageCount;
    } else if (keep && (severity == SeverityPlaceWarning || severity == SeverityTagWarning)) {
        keep = options->TestFlag(OptionWordOutput, OutputBits::ShowWarnings) == 1;
        if (keep) {
            ++warningCount;
            // With a maximum of 10, the eleventh warning raises the count to 11, is taken back to
            // 10, sets the limit flags and is dropped. An exempt one sets the flags too, but is
            // counted again and kept.
            if (warningCount > options->Validator.MaximumWarnings) {
                --warningCount;
                keep = 0;
                warningLimitReached = anyLimitReached = 1;
                if (exempt) {
                    ++warningCount;
                    keep = 1;
                }
            } else if (warningCount > MostKeptPerKind && !exempt) {
                keep = 0;
            }
        }
    } else if (keep && severity < 3) {
        // Errors have no option that hides them; the two "terminating" messages always pass.
        ++errorCount;
        // Numbers 50 and 90 skip both limits and stay counted, so the error count can pass the
        // maximum.
        if (errorCount > options->Validator.MaximumErrors && messageNumber != 50 && messageNumber != 90) {
            --errorCount;
            keep = 0;
            errorLimitReached = anyLimitReached = 1;
            if (exempt) {
                ++errorCount;
                keep = 1;
            }
        } else if (errorCount > MostKeptPerKind && !exempt && messageNumber != 50 && messageNumber != 90) {
            keep = 0;
        }
    } else if (severity == SeverityComment) {
        // Comments are counted whether they are shown or not.
        ++commentCount;
        if (options->TestFlag(OptionWordOutput, OutputBits::ShowComments) != 1) keep = 0;
    }
    return keep;
}

// On 1 the store has taken over the message and may already have deleted it, so the caller must
// not use its pointer without looking at the run's current message again. On 0 the message has not
// been taken.
int MsgStore::add(SingleMsgStore* message)
{
    if (!message || !run) return 0;
    ConfigClass* options = run->getRunConfig();
    if (!options) return 0;
    // Room in both lists first, so that a message that cannot be stored leaves the counters
    // as they were.
    const bool holdDropped = dropped.getCount() < DroppedMessagesHeld;
    // The dropped list needs room only while it still holds messages; once it is full, nothing
    // more is added to it.
    if (!kept.growArray(kept.getCount() + 1) || (holdDropped && !dropped.growArray(dropped.getCount() + 1)))
        return 0;

    if (!message->owner) message->owner = this;
    // Must come before the list is chosen and sorted into, as it can change the severity that
    // compareKept and the first-line fields look at.
    const int keep = admit(options, message->severity, message->messageNumber, message->flags);

    if (keep) {
        if (kept.addPointer(message, compareKept) < 0) return 0;
        // Only real lines count: a message without a line must not hide the first one.
        const int line = message->location.getLine();
        if (line > 0) {
            if (message->isError() && (firstErrorLine == 0 || firstErrorLine > line)) firstErrorLine = line;
            if (message->isWarning() && (firstWarningLine == 0 || firstWarningLine > line))
                firstWarningLine = line;
        }
        return 1;
    }
    if (holdDropped) {
        if (dropped.addPointer(message, nullptr) < 0) return 0;
        ++droppedTotal;
        return 1;
    }
    // Nothing reads a dropped message past the held ones: it is only counted.
    ++droppedTotal;
    // The run and the current context may both point to this message, and they need not be the
    // same object, so both pointers are cleared before the delete.
    if (run->currentMessage == message) run->currentMessage = nullptr;
    MessageRunContext* current = getCurrentMessageRun();
    if (current && current->currentMessage == message) current->currentMessage = nullptr;
    delete message;
    return 1;
}

// Lets a caller skip building messages that add() would delete at once. That holds only when the
// dropped list is full; before that, a dropped message must exist so that it can be held.
int MsgStore::dropsUnbuilt(int severity, int messageNumber, int flags, int count)
{
    if (!run || dropped.getCount() < DroppedMessagesHeld) return 0;
    ConfigClass* options = run->getRunConfig();
    if (!options) return 0;
    // admit() counts as it decides, so its counters are saved first in order to undo the trial if
    // the message turns out to be kept.
    const int counts[] = {messageCount, warningCount,        errorCount,
                          commentCount, warningLimitReached, errorLimitReached};
    unsigned char decided = static_cast<unsigned char>(severity);
    if (admit(options, decided, messageNumber, flags)) {
        // It would be kept: everything stays as it was, and the caller builds it.
        messageCount = counts[0];
        warningCount = counts[1];
        errorCount = counts[2];
        commentCount = counts[3];
        warningLimitReached = counts[4];
        errorLimitReached = counts[5];
        // Needs no saved value: admit() sets it only together with one of the other two flags.
        anyLimitReached = warningLimitReached | errorLimitReached;
        return 0;
    }
    ++droppedTotal;
    // The others alike are dropped as this one was, each counted as add() counts it: a comment
    // each time, an error or a warning past the most kept too (past the option's limit not).
    for (int i = 1; i < count; ++i, ++droppedTotal) admit(options, decided, messageNumber, flags);
    return 1;
}

// Without bit 1 in flags the check is off and the answer is 0. Only kept comments are found, not
// those hidden by the option.
int MsgStore::hasComment(int number, int flags) const
{
    if (!(flags & 1)) return 0;
    // Comments sort after every other message, so only the tail of the list is searched.
    for (int i = kept.getCount() - 1; i >= 0; --i) {
        const SingleMsgStore* message = getKeptMessage(i);
        if (!message) continue;
        if (!message->isComment()) break;
        if (message->messageNumber == number) return 1;
    }
    return 0;
}

int MsgStore::hasNamedWarning(int number, const char* name, int flags) const
{
    if (!(flags & 1) || !name) return 0;
    // Warnings are mixed with other messages by line, so unlike hasComment this has to go through
    // the whole list. A dropped warning does not count as present.
    for (int i = 0; i < kept.getCount(); ++i) {
        const SingleMsgStore* message = getKeptMessage(i);
        if (message && message->isWarning() && message->messageNumber == number &&
            std::strcmp(message->getName(), name) == 0)
            return 1;
    }
    return 0;
}

int MsgStore::getLongestTextLength() const
{
    int longest = 0;
    for (int i = 0; i < kept.getCount(); ++i) {
        const SingleMsgStore* message = getKeptMessage(i);
        if (message && message->text.getStringLength() > longest) longest = message->text.getStringLength();
    }
    return longest;
}

SingleMsgStore* MsgStore::getKeptMessage(int index) const
{
    if (index < 0 || index >= kept.getCount()) return nullptr;
    return static_cast<SingleMsgStore*>(kept.getPointer(index));
}

SingleMsgStore* MsgStore::getDroppedMessage(int index) const
{
    if (index < 0 || index >= dropped.getCount()) return nullptr;
    return static_cast<SingleMsgStore*>(dropped.getPointer(index));
}

// The reading methods below count messages from 1, while the list counts from 0. Null for an index
// outside the list, which each of them turns into its own "none" value.
SingleMsgStore* MsgStore::keptAt(int oneBasedIndex) const
{
    // Checked before the subtraction, which INT_MIN would overflow.
    if (oneBasedIndex < 1) return nullptr;
    return getKeptMessage(oneBasedIndex - 1);
}

const char* MsgStore::getMessageText(int i) const
{
    const SingleMsgStore* message = keptAt(i);
    return message ? message->text.getString() : nullptr;
}

const char* MsgStore::getMessageSecondText(int i) const
{
    const SingleMsgStore* message = keptAt(i);
    return message ? message->getSecondText() : nullptr;
}

int MsgStore::getMessageLine(int i) const
{
    const SingleMsgStore* message = keptAt(i);
    // -1 has two meanings here: no such message, or a message stored without a line.
    return message ? message->location.getLine() : -1;
}

int MsgStore::getMessageCharPosition(int i) const
{
    const SingleMsgStore* message = keptAt(i);
    return message ? message->location.getColumn() : -1;
}

int MsgStore::getMessageCharLength(int i) const
{
    const SingleMsgStore* message = keptAt(i);
    return message ? message->location.getLength() : -1;
}

int MsgStore::getMessageSequenceNumber(int i) const
{
    const SingleMsgStore* message = keptAt(i);
    return message ? message->runningNumber : -1;
}

int MsgStore::getMessageKind(int i) const
{
    const SingleMsgStore* message = keptAt(i);
    if (!message) return -1;
    const int kind = message->getKind();
    // Keeps the two failures apart: -1 is an index without a message, -2 a message whose severity
    // belongs to no kind.
    return kind < 0 ? -2 : kind;
}

int MsgStore::getMessageInteger(int i, int selector) const
{
    const SingleMsgStore* message = keptAt(i);
    return message ? message->getInteger(selector) : -1;
}

int MsgStore::setMessageLine(int i, int line)
{
    SingleMsgStore* message = keptAt(i);
    if (!message) return -1;
    // Moves both lines together, so the second line is told by the first and needs no extra block.
    // A line below -1 leaves both as they are and still returns 1; -1 from this method means there
    // is no such message.
    return message->setLines(line, line);
}
