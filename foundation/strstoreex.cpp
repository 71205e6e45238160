// StrStoreEx: a string that carries the document locations of its characters, kept as records where
// the positions jump.
#include "foundation/strstoreex.h"

#include "foundation/allocation.h"
#include "foundation/asciichars.h"
#include "foundation/errorstore.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>

namespace {

// Slots of the cursor block. Slot 1 keeps a saved cursor, and -1 there means that none was saved;
// the records flag sits in the slot STRSTOREEXLOCARRAY.
constexpr int kCursor = 0;
constexpr int kSavedCursor = 1;

// The delete callback that setExtraString gives its pointer array. The cast must name the type
// created there, because StrStore has no virtual destructor.
int deleteExtraString(void* item)
{
    delete static_cast<StrStore*>(item);
    return 1;
}

// Distance of a pointer from the start of a text, without pointer arithmetic on pointers
// that may lie outside it.
intptr_t offsetIn(const char* text, const char* position)
{
    // The unsigned difference turned signed comes out negative for a pointer below the text, so
    // callers test for 0..length and use the offset only when it passes.
    return static_cast<intptr_t>(reinterpret_cast<uintptr_t>(position) - reinterpret_cast<uintptr_t>(text));
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// LocationRecordList

long long LocationRecordList::roomFor(int n)
{
    // The list stores no capacity: the room is worked out from the number of records, 4, 8, 16 and
    // so on, so 5 records give 8. The sum is 64 bits wide because doubling towards a count near
    // 0x7fffffff reaches 2^31, which an int can't hold.
    long long room = 4;
    while (room < n) room *= 2;
    return room;
}

// Makes sure that n records fit, without changing count. As count also tells whether the record in
// the object or a block is in use, a caller that went from one record to a block must raise count
// before it asks for records() again.
bool LocationRecordList::makeRoom(int n)
{
    if (n <= 1) return true;
    if (count > 1) {
        // A block made for count records has at least roomFor(count) places. With 5 records a
        // sixth fits in the 8 places; with 4 records a fifth does not, and the block grows from 4
        // to 8. After an erase the block may really be larger than this figure, which costs at
        // most a needless reallocation.
        if (roomFor(count) >= n) return true;
        void* fresh = qor::memory::reallocate(static_cast<void*>(block()),
                                              static_cast<size_t>(roomFor(n)) * sizeof(Record));
        if (!fresh) return false;
        setBlock(static_cast<Record*>(fresh));
        return true;
    }
    // From the record in the object to a block: the record is copied before the block's
    // address takes its place.
    void* fresh = qor::memory::allocate(static_cast<size_t>(roomFor(n)) * sizeof(Record));
    if (!fresh) return false;
    if (count == 1) std::memcpy(fresh, static_cast<const void*>(&storage.single), sizeof(Record));
    setBlock(static_cast<Record*>(fresh));
    return true;
}

int LocationRecordList::copyFromMany(const LocationRecordList& other)
{
    // Copying a list onto itself must stop here, since the next step drops the records that would
    // be copied.
    if (&other == this) return 1;
    clear();
    if (other.count <= 1) {
        if (other.count == 1) storage.single = other.storage.single;
        count = other.count;
        return 1;
    }
    // The old records are gone by now, so when memory runs out the list stays empty rather than
    // keeping its former content.
    if (!makeRoom(other.count)) return 0;
    std::memcpy(static_cast<void*>(block()), other.block(),
                static_cast<size_t>(other.count) * sizeof(Record));
    count = other.count;
    return 1;
}

// Finds the position of the first record whose index is at least the given one, or count when
// there is none. This needs the records in ascending order of index, which every change to the
// list has to keep. With records at 0, 10 and 25, index 10 gives 1, 11 gives 2 and 26 gives 3.
int LocationRecordList::lowerBound(int index) const
{
    // Records are mostly added and looked up at the end.
    const Record* list = records();
    if (count == 0 || list[count - 1].index < index) return count;
    int lo = 0;
    // The last record is known to have an index that is large enough, so the answer lies within
    // lo..hi from the start and the loop needs no case for "not found".
    int hi = count - 1;
    while (lo < hi) {
        int mid = lo + (hi - lo) / 2;
        if (list[mid].index < index)
            lo = mid + 1;
        else
            hi = mid;
    }
    return lo;
}

// Adds a record at the end without checking the order: the caller must pass an index above that of
// the last record, as set does when lowerBound answers count. On a result of 0 the list is
// unchanged.
int LocationRecordList::appendToMany(int index, const SpecificLocation& location)
{
    if (count == 0x7fffffff || !makeRoom(count + 1)) return 0;
    // count goes up before records() is called, because the second record moves the list from the
    // object into a block and count decides which of the two is read.
    ++count;
    store(records()[count - 1], index, location);
    return 1;
}

// Fills this list with the records for the characters first..last of another list, both included,
// counted from 0. With records at 0, 10 and 25 and the cut 12..30, the result is the place of
// record 10 moved on by 2 at index 0, then record 25 at index 13. This list must hold no block of
// its own, as storage.single is written over whatever is there.
int LocationRecordList::assignCutOfMany(const LocationRecordList& from, int first, int last)
{
    const Record* list = from.records();
    const int n = from.count;
    // The first record behind the first character (most texts have one or two records).
    int behind = 0;
    if (n <= 8) {
        while (behind < n && list[behind].index <= first) ++behind;
    } else {
        // Indexes are whole numbers, so the first record at or above first + 1 is the same one
        // that the loop for short lists finds.
        behind = from.lowerBound(first + 1);
    }
    int to = behind;
    while (to < n && list[to].index <= last) ++to;

    // The first character's place: the record before it, its column moved on as
    // SpecificLocation::setColumn moves it; no record, no place.
    Record start;
    if (behind > 0) {
        start = movedOn(list[behind - 1], first);
    } else {
        start.length = start.line = start.column = start.secondLine = start.extraValue = -1;
        start.index = 0;
    }

    const int made = 1 + (to - behind);
    if (made == 1) {
        storage.single = start;
        count = 1;
        return 1;
    }
    // If memory runs out, the start record is still kept in the object, so the list stays well
    // formed although the later records are missing.
    if (!makeRoom(made)) {
        storage.single = start;
        count = 1;
        return 0;
    }
    Record* target = block();
    target[0] = start;
    for (int r = behind; r < to; ++r) {
        Record& record = target[r - behind + 1];
        record = list[r];
        record.index -= first;
    }
    count = made;
    return 1;
}

// Overwrites the record at this index or inserts one so that the order by index holds. An index
// above all the others goes through append; the rest of the method deals with a place before or on
// an existing record.
int LocationRecordList::set(int index, const SpecificLocation& location)
{
    int position = lowerBound(index);
    if (position == count) return append(index, location);
    Record* list = records();
    if (list[position].index == index) {
        store(list[position], index, location);
        return 1;
    }
    if (position > 0) {
        // A record between others that says only what the record before it gives that
        // character already changes no position and no run length: it is not stored, so
        // that marking places inside a long text of many lines costs no move of the records
        // behind it.
        SpecificLocation implied = locationAt(position - 1);
        // A column of -1 stands for no column and must not be counted on. Otherwise a record at
        // index 10 with column 5 implies column 9 for index 14, and setting just that place on the
        // same line, with the other values equal, stores nothing.
        if (implied.getColumn() != -1)
            implied.setColumn(implied.getColumn() + (index - list[position - 1].index));
        if (implied.getLength() == location.getLength() && implied.getLine() == location.getLine() &&
            implied.getColumn() == location.getColumn() &&
            implied.getSecondLine() == location.getSecondLine() &&
            implied.getExtraValue(1) == location.getExtraValue(1))
            return 1;
    }
    if (count == 0x7fffffff || !makeRoom(count + 1)) return 0;
    ++count;
    // makeRoom may have moved the records, so the earlier pointer is out of date. count already
    // includes the new record, hence the - 1 in the size below: inserting at position 1 of three
    // records moves 4 - 1 - 1 = 2 of them.
    list = records();
    std::memmove(static_cast<void*>(list + position + 1), list + position,
                 static_cast<size_t>(count - 1 - position) * sizeof(Record));
    store(list[position], index, location);
    return 1;
}

// Removes the records at positions first up to, but not including, last. These are positions in
// the list, not character indexes, and limits outside the list are cut to it.
void LocationRecordList::erase(int first, int last)
{
    if (first < 0) first = 0;
    if (last > count) last = count;
    if (first >= last) return;
    Record* list = records();
    if (last < count)
        std::memmove(static_cast<void*>(list + first), list + last,
                     static_cast<size_t>(count - last) * sizeof(Record));
    const int left = count - (last - first);
    // A list of at most one record must not own a block, since the rest of the class tells the two
    // forms apart by count. The surviving record is at the front after the move and is copied out
    // first: the block is about to be freed, and storage.single shares its bytes with the block's
    // address.
    if (count > 1 && left <= 1) {
        // Back to the record in the object.
        Record keep = list[0];
        std::free(list);
        if (left == 1) storage.single = keep;
    }
    count = left;
}

// Moves the character indexes of all records from this position on. A negative shift must not take
// them to or below the record before, so replaceSections erases the section's records first.
void LocationRecordList::shiftFrom(int position, int shift)
{
    Record* list = records();
    for (int i = position < 0 ? 0 : position; i < count; ++i) list[i].index += shift;
}

// ---------------------------------------------------------------------------------------------
// StrStoreEx

namespace {

// A cursor block as a text without extras has it: 3 values, no grown room, error slot 0,
// saved cursor -1 and a records flag of 0 or 1.
bool blockIsPlain(const IntStore& block)
{
    // A plain block can be held as just cursor and locFlag in the object. Each test guards
    // something those two fields can't express, such as a saved cursor or a grown room.
    return block.getCount() == 3 && block.getCapacity() == 3 && block.getErrorSlot() == 0 &&
           block.getValue(kSavedCursor) == -1 &&
           (block.getValue(STRSTOREEXLOCARRAY) == 0 || block.getValue(STRSTOREEXLOCARRAY) == 1);
}

// What a text without extras answers for its block when it cannot make one.
IntStore& scratchBlock(int cursorValue, int locFlagValue)
{
    // One store serves every text and is filled anew on each call, so a reference from an earlier
    // call shows the latest values and what is written there does not reach any text.
    static IntStore scratch;
    scratch.reset(3, 0);
    scratch[kCursor] = cursorValue;
    scratch[kSavedCursor] = -1;
    scratch[STRSTOREEXLOCARRAY] = locFlagValue;
    return scratch;
}

IntStore& scratchFlags()
{
    static IntStore scratch;
    scratch.clear();
    return scratch;
}

}  // namespace

StrStoreEx::Extras::Extras(const StrStoreEx& text) : cursorBlock(3, 0), flags(), extraStrings(nullptr)
{
    // Making the extras does not set blockLive, so the object's cursor and locFlag stay in force
    // for now. The flags are different: once extras exist, the store in them is the one that
    // counts, which is why the inline flags must be carried over here.
    cursorBlock[kCursor] = text.cursor;
    cursorBlock[kSavedCursor] = -1;
    cursorBlock[STRSTOREEXLOCARRAY] = text.locFlag;
    text.inlineFlagsTo(flags);
}

StrStoreEx::Extras::~Extras() { delete extraStrings; }

void StrStoreEx::inlineFlagsTo(IntStore& target) const
{
    // A store of that room holding those values, error slot 0.
    if (flagRoom == 0) {
        target = IntStore();
        return;
    }
    IntStore made(InlineFlags, 0);
    made.clear();
    for (int i = 0; i < flagCount; ++i) made.setValue(i, flagValues[i], 1, 0);
    target = made;
}

// Takes a store into the object's small flag fields if nothing is lost by it: the room fits, the
// error slot is 0 and each value fits a signed char. All tests come before the first write, so a
// refusal leaves the fields as they were.
bool StrStoreEx::inlineFlagsFrom(const IntStore& source)
{
    const int count = source.getCount();
    const int room = source.getCapacity();
    if (room > InlineFlags || source.getErrorSlot() != 0) return false;
    for (int i = 0; i < count; ++i)
        if (source.getValue(i) < -128 || source.getValue(i) > 127) return false;
    for (int i = 0; i < count; ++i) flagValues[i] = static_cast<signed char>(source.getValue(i));
    flagCount = static_cast<unsigned char>(count);
    // Assigning a store keeps the room already there.
    if (room > flagRoom) flagRoom = static_cast<unsigned char>(room);
    return true;
}

// Makes the extras on first need, even for a const text, from the values the object holds at that
// moment. Null means that memory ran out, and callers have to test for it.
StrStoreEx::Extras* StrStoreEx::makeExtras() const
{
    if (!extras) extras = qor::memory::create<Extras>(*this);
    return extras;
}

// Nothing is copied back from the extras: the object's own cursor, locFlag and flags count again
// as they last stood. blockLive must go to 0 as well, because other methods use extras without a
// test when it is set.
void StrStoreEx::dropExtras()
{
    delete extras;
    extras = nullptr;
    blockLive = 0;
}

// Hands out the cursor block for direct use. From the first call on, blockLive makes the block the
// holder of cursor and records flag, as the caller may write through the reference at any time.
// The extras may have been made earlier for the flags alone, with the cursor moved since, so the
// values are brought up to date once.
IntStore& StrStoreEx::madeCursorBlock() const
{
    Extras* made = makeExtras();
    if (!made) return scratchBlock(cursor, locFlag);
    if (!blockLive) {
        // The block made with the extras has not been used: it takes the plain values.
        made->cursorBlock[kCursor] = cursor;
        made->cursorBlock[kSavedCursor] = -1;
        made->cursorBlock[STRSTOREEXLOCARRAY] = locFlag;
        blockLive = 1;
    }
    return made->cursorBlock;
}

IntStore& StrStoreEx::madeFlags() const
{
    Extras* made = makeExtras();
    return made ? made->flags : scratchFlags();
}

const IntStore& StrStoreEx::noFlags()
{
    static const IntStore none;
    return none;
}

// Takes over cursor, saved cursor and records flag from another text, whichever form each side
// uses. Extras are made only when the other's block holds more than the object's fields can. A
// block already live here stays live and gets the values written into it, so that references to it
// keep working.
void StrStoreEx::takeCursorBlock(const StrStoreEx& other)
{
    if (other.blockLive) {
        const IntStore& block = other.extras->cursorBlock;
        if (!blockLive && blockIsPlain(block)) {
            cursor = block.getValue(kCursor);
            locFlag = static_cast<unsigned char>(block.getValue(STRSTOREEXLOCARRAY));
            return;
        }
        if (Extras* made = makeExtras()) {
            made->cursorBlock = block;
            blockLive = 1;
        }
        return;
    }
    if (!blockLive) {
        cursor = other.cursor;
        locFlag = other.locFlag;
        return;
    }
    // This side's block is live and the other's is not: the other's two fields are spelled out as
    // a plain block. blockLive implies that extras exist, so no test is needed.
    IntStore block(3, 0);
    block[kCursor] = other.cursor;
    block[kSavedCursor] = -1;
    block[STRSTOREEXLOCARRAY] = other.locFlag;
    extras->cursorBlock = block;
}

void StrStoreEx::takeFlags(const StrStoreEx& other)
{
    if (other.extras) {
        // Extras on the other side do not force extras here: a store small enough goes into the
        // inline fields, and only one that does not fit leads to an allocation.
        if (!extras && inlineFlagsFrom(other.extras->flags)) return;
        if (Extras* made = makeExtras()) made->flags = other.extras->flags;
        return;
    }
    if (!extras) {
        for (int i = 0; i < other.flagCount; ++i) flagValues[i] = other.flagValues[i];
        flagCount = other.flagCount;
        if (other.flagRoom > flagRoom) flagRoom = other.flagRoom;
        return;
    }
    other.inlineFlagsTo(extras->flags);
}

StrStoreEx::StrStoreEx(const StrStore& text) : StrStoreEx() { StrStore::setString(text.getString()); }

// Tests whether the state comes down to one line and column plus a few small flags; 0 means that
// it does not. The flags are looked at last, after line and column have been passed on, so the
// outputs count only when the result is not 0.
int StrStoreEx::plainSinglePlaceWithExtras(int* line, int* column, SmallFlags* flags) const
{
    // A plain cursor block (three values in a room of three, error slot 0, saved cursor -1)
    // with the cursor 0 and valid records.
    if (!blockLive) {
        if (locFlag != 1 || cursor != 0 || !locations.plainFirstRecord(line, column)) return 0;
    } else {
        const IntStore& block = extras->cursorBlock;
        if (block.getCount() != 3 || block.getCapacity() != 3 || block.getErrorSlot() != 0) return 0;
        const int* cursorValues = block.data();
        if (cursorValues[kSavedCursor] != -1 || cursorValues[kCursor] != 0 ||
            cursorValues[STRSTOREEXLOCARRAY] != 1 || !locations.plainFirstRecord(line, column))
            return 0;
    }
    return smallFlagsOf(extras->flags, flags);
}

void StrStoreEx::setSmallFlags(const SmallFlags& flags)
{
    // With extras the inline fields are not the ones in use, so the call changes nothing.
    if (extras) return;
    for (int i = 0; i < InlineFlags; ++i) flagValues[i] = i < flags.count ? flags.values[i] : 0;
    flagCount = flags.count;
    flagRoom = flags.room;
}

StrStoreEx::StrStoreEx(const StrStoreEx& other)
    : StrStore(other),
      cursor(other.cursor),
      extras(nullptr),
      flagValues{},
      flagCount(0),
      flagRoom(0),
      locFlag(other.locFlag),
      blockLive(0)
{
    // Both stores are copied; the extra strings are not.
    if (other.extras) {
        // The initialisers above took the other's cursor and locFlag, which may be out of date
        // when its block is live; this call brings the values from the block.
        takeCursorBlock(other);
        takeFlags(other);
    } else {
        for (int i = 0; i < other.flagCount; ++i) flagValues[i] = other.flagValues[i];
        flagCount = other.flagCount;
        flagRoom = other.flagRoom;
    }
    locations.copyFrom(other.locations);
}

StrStoreEx& StrStoreEx::operator=(const StrStoreEx& other)
{
    // Assigning a text to itself must end here, because the reset would empty the source before it
    // is read.
    if (this == &other) return *this;
    reset(1);
    StrStore::setString(other.getString());
    takeCursorBlock(other);
    takeFlags(other);
    locations.copyFrom(other.locations);
    return *this;
}

StrStoreEx& StrStoreEx::operator=(const char* text)
{
    setString(text, 1);
    return *this;
}

int StrStoreEx::setString(const char* text, int full)
{
    // The text may be part of this string: keep it while the string is emptied.
    if (text && text >= getString() && text <= getString() + getStringLength()) {
        // The test includes the terminator's position, so a source at the very end counts as part
        // of the string and gives the empty text. For "abcdef" and a source two characters in, the
        // copy holds "cdef".
        StrStore keep(text);
        reset(full);
        return StrStore::setString(keep.getString());
    }
    reset(full);
    return StrStore::setString(text);
}

// Puts cursor and records flag back to their starting values, and with full also drops the flags
// and extra strings. A live block is rewritten rather than released, so references handed out by
// madeCursorBlock stay usable.
int StrStoreEx::resetExtras(int full)
{
    if (blockLive) {
        extras->cursorBlock[kCursor] = 0;
        extras->cursorBlock[kSavedCursor] = -1;
        extras->cursorBlock[STRSTOREEXLOCARRAY] = 0;
    } else {
        cursor = 0;
        locFlag = 0;
    }
    if (full) {
        flagCount = 0;
        if (extras) {
            extras->flags.clear();
            delete extras->extraStrings;
            // The destructor of Extras deletes this pointer too, so it must not be left pointing
            // at the deleted array.
            extras->extraStrings = nullptr;
        }
    }
    return 1;
}

int StrStoreEx::appendText(const char* text, int count)
{
    if (!text || count == 0) return 1;
    if (count < 0) {
        size_t n = std::strlen(text);
        // The longest text leaves one more value in an int for the terminator: 0x7ffffffe + 1 is
        // 0x7fffffff.
        if (n > 0x7ffffffe) return 0;
        count = static_cast<int>(n);
    } else {
        // appendCounted expects characters without a terminator among them, so a count reaching
        // past one is cut there.
        count = static_cast<int>(strnlen(text, static_cast<size_t>(count)));
    }
    intptr_t offset = offsetIn(getString(), text);
    if (offset >= 0 && offset <= getStringLength()) {
        // Growing the buffer would free the source before it is read.
        StrStore copy;
        if (!copy.addString(text, count)) return 0;
        return appendCounted(copy.getString(), copy.getStringLength());
    }
    return appendCounted(text, count);
}

StrStoreEx& StrStoreEx::operator<<(const char* text)
{
    // Plain characters bring no places with them, so all records are dropped and the text no
    // longer has valid locations. This happens before the append and holds even if the append
    // finds no memory.
    clearLocations(1);
    appendText(text, -1);
    return *this;
}

StrStoreEx& StrStoreEx::operator<<(const StrStoreEx& right)
{
    // Appending a text to itself works from a copy, since the loop below would otherwise read the
    // list of records it is adding to.
    if (&right == this) {
        StrStoreEx copy(right);
        return *this << copy;
    }
    if (right.getStringLength() == 0) return *this;
    // An empty left side has no character without a place, so it is marked valid and can take over
    // the right side's places.
    if (getStringLength() == 0) setLocArrayFlag(1);
    int oldLength = getStringLength();
    bool leftValid = hasValidLocations();
    bool rightValid = right.hasValidLocations();
    if (!appendText(right.getString(), right.getStringLength())) return *this;
    if (leftValid && rightValid) {
        // The place of the right side's first character is worked out rather than copied, and gets
        // its own record at the joint. The loop then starts at index 1. With 3 characters on the
        // left and right records at 0 and 4, the records land at 3 and 7.
        SpecificLocation first = right.getLocation(0, 0);
        setLocation(&first, oldLength);
        const LocationRecordList& from = right.locations;
        const int end = right.getStringLength();
        for (int r = from.lowerBound(1); r < from.getCount() && from.indexAt(r) < end; ++r) {
            SpecificLocation record = from.locationAt(r);
            setLocation(&record, oldLength + from.indexAt(r));
        }
    } else if (leftValid || rightValid) {
        clearLocations(1);
        StrStore message("StrStoreEx::operator<<: a STRSTOREEXLOCARRAY is FALSE");
        if (!leftValid) message << " (left is not)";
        if (!rightValid) message << " (right is not)";
        reportGlobalError(9806041, "%s", message.getString());
    }
    return *this;
}

// Changes the left operand itself and returns a copy of it. As the right side is passed as plain
// characters, the left side's locations are dropped.
StrStoreEx operator+(StrStoreEx& left, const StrStore& right)
{
    left << right.getString();
    return left;
}

int StrStoreEx::addCountWithLoc(const char* first, int count, const SpecificLocation* location)
{
    if (!location) return 0;
    // The flag is set before the arguments are looked at, so a call that adds no characters still
    // marks the records as valid.
    setLocArrayFlag(1);
    if (!first || count <= 0 || (count == 1 && *first == '\0')) return 1;
    const int oldLength = getStringLength();
    // The characters up to a terminator among them.
    const int n = static_cast<int>(strnlen(first, static_cast<size_t>(count)));
    if (n > 0) {
        // appendCounted reads a source in the own buffer before it moves the buffer.
        if (!appendCounted(first, n)) return 0;
    }
    if (oldLength == 0x7fffffff) return 0;
    return locations.setAtEnd(oldLength, *location) == 1 ? 1 : 0;
}

int StrStoreEx::addRangeWithLoc(const char* first, const char* last, const SpecificLocation* location)
{
    // Both ends belong to the range, so equal pointers give 1. A missing pointer gives 0, which
    // adds nothing.
    int count = (first && last) ? static_cast<int>(offsetIn(first, last)) + 1 : 0;
    return addCountWithLoc(first, count, location);
}

int StrStoreEx::addTextWithLoc(const char* text, const SpecificLocation* location)
{
    if (!text) return 0;
    return addCountWithLoc(text, static_cast<int>(std::strlen(text)), location);
}

int StrStoreEx::addRangeWithEndLoc(const char* first, const char* last, const SpecificLocation* lastLocation)
{
    if (!lastLocation) return 0;
    SpecificLocation start;
    // The given place is that of the last character, so the start is found by counting columns
    // back: five characters ending at column 12 start at 12 - 4 = 8. Only the column is changed,
    // which supposes a range on a single line; a column of -1 stays unknown.
    start.copyWithColumn(*lastLocation, lastLocation->getColumn());
    intptr_t distance = (first && last) ? offsetIn(first, last) : 0;
    if (distance > 0 && start.getColumn() != -1)
        start.setColumn(start.getColumn() - static_cast<int>(distance));
    return addRangeWithLoc(first, last, &start);
}

int StrStoreEx::setLocation(const SpecificLocation* location, int index)
{
    if (!location) return 0;
    setLocArrayFlag(1);
    // The index is not compared with the text's length: replaceSections sets records for the new
    // text before that text is in place.
    if (index < 0 || index == 0x7fffffff) return 0;
    return locations.set(index, *location);
}

int StrStoreEx::clearLocations(int force)
{
    if (force || hasValidLocations()) {
        locations.clear();
        setLocArrayFlag(0);
    }
    return 1;
}

int StrStoreEx::reserveLocations(int /*n*/) { return 1; }

SpecificLocation StrStoreEx::positionOf(int index) const
{
    // The nearest record at or before the index, its column advanced by the distance.
    const int position = locations.lastAtOrBefore(index);
    if (position < 0) return SpecificLocation();
    return locations.locationMovedTo(position, index);
}

int StrStoreEx::placesFollowFirst() const
{
    // Without a record at index 0 the first characters would have no place, so the places cannot
    // all follow from one record.
    if (!hasValidLocations() || locations.getCount() == 0 || locations.indexAt(0) != 0) return 0;
    // A record behind the first that says what the first gives its character leaves every
    // place behind it as the first gives it too.
    const int length = getStringLength();
    for (int r = 1; r < locations.getCount() && locations.indexAt(r) <= length; ++r) {
        const SpecificLocation own = locations.locationAt(r);
        const SpecificLocation implied = locations.locationMovedTo(0, locations.indexAt(r));
        if (own.getLength() != implied.getLength() || own.getLine() != implied.getLine() ||
            own.getColumn() != implied.getColumn() || own.getSecondLine() != implied.getSecondLine() ||
            own.getExtraValue(1) != implied.getExtraValue(1))
            return 0;
    }
    return 1;
}

// Mode 0 gives just the place. Mode 2 adds the length of the run up to the next record on another
// line, and mode 1 does the same without white space at the run's end. Mode 3 measures to the end
// of the text by columns if both lie on one line, and otherwise works as mode 2. The index equal
// to the length, that of the terminator, is accepted.
SpecificLocation StrStoreEx::getLocationChecked(int index, int mode) const
{
    SpecificLocation result;
    if (!hasValidLocations()) {
        reportGlobalError(9806042, "StrStoreEx::getLocation(): STRSTOREEXLOCARRAY is FALSE, string is %s",
                          getString());
        return result;
    }
    int length = getStringLength();
    if (index < 0 || index > length) {
        reportGlobalError(9806043,
                          "StrStoreEx::getLocation(): (index<0) || (index>=getStringLength()), "
                          "string is %s, index is %d",
                          getString(), nullptr, index);
        return result;
    }
    if (mode == 0) return positionOf(index);
    if (mode == 3 && length > 0) {
        SpecificLocation first = getLocation(index, 0);
        SpecificLocation last = getLocation(length - 1, 0);
        if (first.getLine() == last.getLine()) {
            // With the index at column 5 and the last character at column 14 the length is 14 - 5
            // + 1 = 10.
            first.setLength(last.getColumn() - first.getColumn() + 1);
            return first;
        }
        mode = 2;
    }

    // The nearest record at or before the index.
    const int position = locations.lastAtOrBefore(index);
    if (position < 0) return result;
    const int recordIndex = locations.indexAt(position);
    const int recordLine = locations.lineAt(position);
    result = locations.locationAt(position);
    if (result.getColumn() != -1) result.setColumn(result.getColumn() + (index - recordIndex));

    if ((mode != 1 && mode != 2) || length == 0) return result;
    if (length == 1) {
        result.setLength(1);
        return result;
    }
    // The run ends before the next record on another line, or at the last character.
    int runEnd = length - 1;
    // Records on the same line only correct the column and do not end the run. For index 3 in a
    // text of 20 characters with the next line's record at 12, runEnd is 11 and the length 9. At
    // the terminator's index the length comes to 0.
    for (int r = position + 1; r < locations.getCount() && locations.indexAt(r) <= length - 1; ++r) {
        if (locations.lineAt(r) != recordLine) {
            runEnd = locations.indexAt(r) - 1;
            break;
        }
    }
    if (mode == 1) {
        const char* text = getString();
        while (runEnd > index && ascii::isSpace(text[runEnd])) --runEnd;
    }
    result.setLength(runEnd - index + 1);
    return result;
}

SpecificLocation StrStoreEx::getLocation(const char* position, int mode) const
{
    if (!position) {
        reportGlobalErrorTexts(9806044, "StrStoreEx::getLocation(const char *): ptr is NULL");
        return SpecificLocation();
    }
    intptr_t offset = offsetIn(getString(), position);
    if (offset < 0 || offset > getStringLength()) {
        // The text at a pointer outside the string is not read.
        reportGlobalErrorTexts(
            9806045,
            "StrStoreEx::getLocation(const char *): (ptr<getString()) || "
            "(ptr>(getString()+getStringLength()-1)), ptr is %s, string is %s, stringlength is %d",
            "", getString(), getStringLength());
        return SpecificLocation();
    }
    return getLocation(static_cast<int>(offset), mode);
}

// Turns two pointers into the indexes of a cut with both ends included, and reports an error if
// they do not fit. A null end means the last character, and an end one before the start is a valid
// empty cut. The two indexes are written only when the result is true.
bool StrStoreEx::checkCut(const char* start, const char* end, int* first, int* last) const
{
    const char* text = getString();
    intptr_t length = getStringLength();
    intptr_t s = offsetIn(text, start);
    intptr_t e = end ? offsetIn(text, end) : length - 1;
    bool startInside = start && s >= 0 && s <= length;
    const char* startText = startInside ? text + s : "";

    if (e < s - 1) {
        reportGlobalErrorTexts(9806047, "StrStoreEx::getStringWithLoc(): end<(start-1)");
        return false;
    }
    if (!hasValidLocations()) {
        reportGlobalErrorTexts(9806048,
                               "StrStoreEx::getStringWithLoc(): STRSTOREEXLOCARRAY is FALSE, "
                               "start is %s, string is %s, stringlength is %d",
                               startText, text, getStringLength());
        return false;
    }
    // An end on the terminator means the last character. If the start is on the terminator too,
    // this makes the cut empty rather than wrong.
    if (e == length) e = length - 1;
    if (!startInside || e > length - 1 || e < s - 1) {
        reportGlobalErrorTexts(9806046,
                               "StrStoreEx::getStringWithLoc(): start and/or end not in string, "
                               "start is %s, string is %s, stringlength is %d",
                               startText, text, getStringLength());
        return false;
    }
    *first = static_cast<int>(s);
    *last = static_cast<int>(e);
    return true;
}

void StrStoreEx::cutRecordsInto(StrStoreEx& target, int first, int last) const
{
    // Even an empty cut gets a record: the place of the character before it, or of index 0 at the
    // start of the text. The cursor is carried over only for a cut from index 0, because only
    // there does its value still count from the same character.
    target.setLocArrayFlag(1);
    // The target has no records yet.
    if (last == first - 1)
        target.locations.append(0, positionOf(first == 0 ? 0 : last));
    else
        target.locations.assignCut(locations, first, last);
    if (first == 0) target.setCursorValue(getCursor());
}

StrStoreEx StrStoreEx::getStringWithLoc(const char* start, const char* end) const
{
    StrStoreEx result;
    int first = 0;
    int last = 0;
    if (!checkCut(start, end, &first, &last)) return result;
    // Returning before the records are cut leaves the result without valid locations, and
    // removeLeading relies on that to tell a failed cut from an empty one.
    if (last != first - 1 && !result.addString(getString() + first, last - first + 1)) return result;
    cutRecordsInto(result, first, last);
    return result;
}

int StrStoreEx::assignFailed()
{
    // Empties the text and marks its records as not valid. locFlag is written directly, and it
    // counts only while no cursor block is live.
    setCounted("", 0);
    locFlag = 0;
    return 0;
}

int StrStoreEx::assignRangeSlow(const StrStoreEx& source, const char* start, const char* end)
{
    // A cut from the text itself goes through a separate text, since the steps below empty this
    // one before they read the source.
    if (&source == this) {
        StrStoreEx cut = source.getStringWithLoc(start, end);
        *this = cut;
        return hasValidLocations();
    }
    int first = 0;
    int last = 0;
    // The check comes first but its result is used later: the target is reset and emptied even
    // when the cut is refused.
    const bool cut = source.checkCut(start, end, &first, &last);
    // What assigning a newly made text leaves: no records, a fresh cursor block, no flags and
    // no extra strings.
    reset(1);
    if (extras) {
        if (blockLive) {
            IntStore freshBlock(3, 0);
            freshBlock[kSavedCursor] = -1;
            extras->cursorBlock = freshBlock;
        }
        extras->flags = IntStore();
    }
    // (Without extras, reset leaves exactly that.)
    if (!cut || last == first - 1) {
        setCounted("", 0);
        if (cut) source.cutRecordsInto(*this, first, last);
        return cut ? 1 : 0;
    }
    // The characters up to a terminator among them, as copying them through a text would.
    const char* from = source.getString() + first;
    const int count = static_cast<int>(strnlen(from, static_cast<size_t>(last - first + 1)));
    if (!setCounted(from, count)) {
        setCounted("", 0);
        return 0;
    }
    source.cutRecordsInto(*this, first, last);
    return 1;
}

// Takes characters only; the result gets no records and no cursor from this text. A negative start
// counts as 0, and a negative or too large count means the rest: start 7 and count 5 in a text of
// 10 give 3 characters.
StrStoreEx StrStoreEx::getSubString(int start, int count, int /*mode*/) const
{
    StrStoreEx result;
    int length = getStringLength();
    if (start < 0) start = 0;
    if (start >= length) return result;
    int available = length - start;
    if (count < 0 || count > available) count = available;
    result.addString(getString() + start, count);
    return result;
}

int StrStoreEx::removeLeading(int n)
{
    const char* text = getString();
    // An n outside 0..length becomes a null start, which the cut refuses with an error report. An
    // n equal to the length is valid and leaves an empty text.
    const char* start = (n >= 0 && n <= getStringLength()) ? text + n : nullptr;
    StrStoreEx rest = getStringWithLoc(start, text + getStringLength() - 1);
    // A failed cut leaves the text as it was.
    if (!rest.hasValidLocations()) return 0;
    // The base class's setString changes the characters alone, so the flags and extra strings of
    // this text survive.
    StrStore::setString(rest.getString());
    takeCursorBlock(rest);
    locations.copyFrom(rest.locations);
    return 1;
}

int StrStoreEx::replaceSections(const char* startMarker, const char* endMarker, const char* replacement,
                                int flagBits)
{
    if (!hasValidLocations()) return 1;
    if (!startMarker || !endMarker || !replacement || !*startMarker || !*endMarker) return 0;
    const int startLength = static_cast<int>(std::strlen(startMarker));
    const int endLength = static_cast<int>(std::strlen(endMarker));
    const int replacementLength = static_cast<int>(std::strlen(replacement));
    int count = 0;
    int scan = 0;
    for (;;) {
        const char* text = getString();
        const int length = getStringLength();
        if (scan > length) break;
        const char* found = std::strstr(text + scan, startMarker);
        if (!found) break;
        const char* behind = found + startLength;
        // Flag 2 leaves a start marker alone when the end marker follows at once, flag 4 when
        // "xml" follows. The search then goes on right behind that start marker.
        if (((flagBits & 2) && std::strncmp(behind, endMarker, endLength) == 0) ||
            ((flagBits & 4) && std::strncmp(behind, "xml", 3) == 0)) {
            scan = static_cast<int>(behind - text);
            continue;
        }
        const char* closing = std::strstr(behind, endMarker);
        if (!closing) break;

        const int sectionStart = static_cast<int>(found - text);
        const int sectionEnd = static_cast<int>(closing - text) + endLength - 1;
        // For "ab<!--x-->cd" with the markers "<!--" and "-->" and a replacement of one blank, the
        // section is 2..9 and the shift 1 - 8 = -7, which takes the "c" from index 10 to 3.
        const int shift = replacementLength - (sectionEnd - sectionStart + 1);
        const bool textFollows = sectionEnd + 1 < length;
        SpecificLocation following;
        // The place of the text behind the section is taken now, because the record it depends on
        // may lie inside the section and is erased below.
        if (textFollows) following = getLocation(sectionEnd + 1, 0);

        StrStore rebuilt(0, length + shift + 1);
        // The new text is complete before any record is touched, so when memory runs out the text
        // and its records still match.
        if (!rebuilt.addString(text, sectionStart) || !rebuilt.addString(replacement, -1) ||
            !rebuilt.addString(text + sectionEnd + 1, -1))
            return count;

        // The records of the section go; those behind it move by the shift.
        const int sectionRecords = locations.lowerBound(sectionStart);
        locations.erase(sectionRecords, locations.lowerBound(sectionEnd + 1));
        locations.shiftFrom(sectionRecords, shift);
        // The replacement holds no real position of the document. An empty replacement
        // gets no such record, since the index behind it belongs to the following text.
        if (replacementLength > 0) {
            SpecificLocation placeholder;
            placeholder.setLines(1, 1);
            setLocation(&placeholder, sectionStart + 1);
        }
        // This record is set last on purpose: with a replacement of one character it has the same
        // index as the placeholder, and the place of the following text must win.
        if (textFollows) setLocation(&following, sectionStart + replacementLength);

        StrStore::setString(rebuilt.getString());
        ++count;
        // The search goes on behind the replacement, so a start marker inside the replacement is
        // not replaced again and the loop comes to an end.
        scan = sectionStart + replacementLength;
    }
    return count;
}

int StrStoreEx::setCursor(int position)
{
    if (position < 0 || position > getStringLength()) return 0;
    setCursorValue(position);
    return 1;
}

int StrStoreEx::restoreCursor()
{
    // Without a live block no cursor can have been saved, so the result is the -1 that such a
    // block would hold. readPosition takes a negative cursor as 0.
    if (blockLive)
        extras->cursorBlock[kCursor] = extras->cursorBlock.getValue(kSavedCursor);
    else
        cursor = -1;
    return 1;
}

int StrStoreEx::readPosition() const
{
    int position = getCursor();
    return position < 0 ? 0 : position;
}

int StrStoreEx::skipWhitespace()
{
    int position = readPosition();
    const char* text = getString();
    while (position < getStringLength() && ascii::isSpace(text[position])) ++position;
    // The position is written back even if nothing was skipped, which turns a cursor of -1 into 0.
    setCursorValue(position);
    return 1;
}

// Skips white space and returns the character behind it, leaving the cursor one further. At the
// end of the text the result is 0 and the cursor stays there.
char StrStoreEx::getNextChar()
{
    skipWhitespace();
    int position = readPosition();
    if (position >= getStringLength()) return 0;
    setCursorValue(position + 1);
    return getString()[position];
}

// Reads up to the next line break and moves the cursor behind it, with "\r\n" counted as one
// break. From "a\r\n\nb" the calls give "a", an empty line and "b", and then 0. An empty line
// returns 1, so only the result tells the end of the text.
int StrStoreEx::readLine(StrStore& line)
{
    line.clear();
    int start = readPosition();
    int length = getStringLength();
    if (length == 0 || start >= length) return 0;
    const char* text = getString();
    int end = start;
    while (end < length && text[end] != '\r' && text[end] != '\n') ++end;
    line.addString(text + start, end - start);
    if (end < length) {
        if (text[end] == '\r' && end + 1 < length && text[end + 1] == '\n')
            end += 2;
        else
            end += 1;
    }
    setCursorValue(end);
    return 1;
}

// Stores a copy of the text under the index. Unlike most methods here it returns 0 for success and
// -1 for failure.
int StrStoreEx::setExtraString(int index, const char* text)
{
    Extras* made = makeExtras();
    if (!made) return -1;
    if (!made->extraStrings) {
        made->extraStrings = qor::memory::create<PointerArrayManager>(deleteExtraString);
        if (!made->extraStrings) return -1;
    }
    StrStore* copy = qor::memory::create<StrStore>(text);
    if (!copy) return -1;
    if (made->extraStrings->setPointer(copy, index, 1, 1, 0) != 1) {
        // The array owns the copy only after setPointer has answered 1; until then it must be
        // deleted here.
        delete copy;
        return -1;
    }
    return 0;
}

// The string still belongs to this text: a full reset or dropping the extras deletes it. Asking
// for one never creates the extras.
StrStore* StrStoreEx::getExtraString(int index) const
{
    if (!extras || !extras->extraStrings) return nullptr;
    return static_cast<StrStore*>(extras->extraStrings->getPointer(index));
}

int deleteStrStoreEx(void* item)
{
    // The items must have been created as StrStoreEx: the base destructor is not virtual, so
    // deleting through the wrong type would skip the extras and records.
    delete static_cast<StrStoreEx*>(item);
    return 1;
}
