#pragma once

#include "foundation/intstore.h"
#include "foundation/pointerarraymanager.h"
#include "foundation/specificlocation.h"
#include "foundation/strstore.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

// Index, in the cursor block, of the flag that says the location records are valid.
constexpr int STRSTOREEXLOCARRAY = 2;

// The location records of a StrStoreEx: at most one per character index, kept sorted by
// index. A text has records only where its positions jump, so the list stays short however
// long the text is, and copying or emptying a text costs its records, not its length.
class LocationRecordList {
public:
    LocationRecordList() : count(0) {}
    ~LocationRecordList()
    {
        if (count > 1) std::free(block());
    }
    LocationRecordList(const LocationRecordList&) = delete;
    LocationRecordList& operator=(const LocationRecordList&) = delete;

    // Replaces the records by copies of the other's; 0 (and no records) when memory ran out.
    int copyFrom(const LocationRecordList& other)
    {
        if (other.count <= 1 && count <= 1) {
            // Most texts have one record: no block on either side.
            if (other.count == 1) storage.single = other.storage.single;
            count = other.count;
            return 1;
        }
        return copyFromMany(other);
    }
    // Stores a copy of the location (without its source id) as the record of the index,
    // replacing one already there. 1, or 0 when memory ran out.
    int set(int index, const SpecificLocation& location);
    // The same for an index behind the last record's. 1, or 0 when memory ran out.
    int append(int index, const SpecificLocation& location)
    {
        if (count == 0) {
            store(storage.single, index, location);
            count = 1;
            return 1;
        }
        return appendToMany(index, location);
    }
    // set() for a text that grows at its end: the index is mostly behind the last record's
    // or that record's own, which needs no search. 1, or 0 when memory ran out.
    int setAtEnd(int index, const SpecificLocation& location)
    {
        if (count == 0) return append(index, location);
        Record& lastRecord = count > 1 ? block()[count - 1] : storage.single;
        if (lastRecord.index < index) return appendToMany(index, location);
        if (lastRecord.index == index) {
            store(lastRecord, index, location);
            return 1;
        }
        return set(index, location);
    }
    // Makes an empty list hold the records of the characters first..last (0 <= first <= last)
    // of the other list, indexes counted from first: the record that places the first
    // character at 0, then every record behind it up to the last character. 1, or 0 when
    // memory ran out (the list then holds only its first record).
    int assignCut(const LocationRecordList& from, int first, int last)
    {
        if (from.count == 1 && from.storage.single.index <= first) {
            // The one record places the whole cut: it is copied and moved on in place.
            Record& record = storage.single;
            record = from.storage.single;
            moveOn(record, first);
            count = 1;
            return 1;
        }
        return assignCutOfMany(from, first, last);
    }
    // Makes the list the one record that assignCut gives for a cut from first of a text whose
    // one record, at index 0, is the location: the location moved on to first.
    void assignPlaced(const SpecificLocation& location, int first)
    {
        if (count > 1) std::free(block());
        Record& record = storage.single;
        store(record, 0, location);
        moveOn(record, first);
        count = 1;
    }
    void clear()
    {
        if (count > 1) std::free(block());
        count = 0;
    }

    int getCount() const { return count; }
    // The position in the list of the first record at or after the index (getCount() when
    // none).
    int lowerBound(int index) const;
    // The position of the last record at or before the index, -1 when none.
    int lastAtOrBefore(int index) const
    {
        if (count <= 1) return count == 1 && storage.single.index <= index ? 0 : -1;
        return lowerBound(index + 1) - 1;
    }
    int indexAt(int position) const { return records()[position].index; }
    // 1 when the list is one record, at index 0, whose place is a plain one: a line from 1,
    // a column of -1 or from 1, length and extra value -1 and the second line its line. Its
    // line and column are then set; the place of index 0 is exactly that record's.
    int plainFirstRecord(int* line, int* column) const
    {
        if (count != 1) return 0;
        const Record& record = storage.single;
        // One word for the four fields that must match exactly (index 0, length and extra
        // value -1, the second line the line), and the line from 1 as one unsigned range.
        const unsigned mismatch =
            static_cast<unsigned>(record.index) | ~static_cast<unsigned>(record.length) |
            ~static_cast<unsigned>(record.extraValue) |
            (static_cast<unsigned>(record.secondLine) ^ static_cast<unsigned>(record.line));
        if (mismatch != 0 || static_cast<unsigned>(record.line) - 1u > 0x7FFFFFFEu ||
            (record.column != -1 && record.column < 1))
            return 0;
        *line = record.line;
        *column = record.column;
        return 1;
    }
    // plainFirstRecord for a record on the given line at a column from 1: 1 with the column
    // set, 0 otherwise.
    int plainFirstRecordOnLine(int line, int* column) const
    {
        if (count != 1) return 0;
        const Record& record = storage.single;
        const unsigned mismatch = static_cast<unsigned>(record.index) |
                                  ~static_cast<unsigned>(record.length) |
                                  ~static_cast<unsigned>(record.extraValue) |
                                  (static_cast<unsigned>(record.secondLine) ^ static_cast<unsigned>(line)) |
                                  (static_cast<unsigned>(record.line) ^ static_cast<unsigned>(line));
        if (mismatch != 0 || static_cast<unsigned>(line) - 1u > 0x7FFFFFFEu || record.column < 1) return 0;
        *column = record.column;
        return 1;
    }
    int lineAt(int position) const { return records()[position].line; }
    // The record as a location (no source id).
    SpecificLocation locationAt(int position) const { return locationOf(records()[position]); }
    // The place of a character at or behind the record's index on the same line: the
    // record's location with the column moved on by the distance (no source id).
    SpecificLocation locationMovedTo(int position, int index) const
    {
        return locationOf(movedOn(records()[position], index));
    }
    // Removes the records at list positions first..last-1.
    void erase(int first, int last);
    // Adds the shift to the index of every record from the list position on; the caller
    // keeps the order.
    void shiftFrom(int position, int shift);

private:
    // A location without its source id, and the character index it belongs to.
    // The fields lie as a location's do, the index in the place of the source id, so that
    // storing a location copies it as it lies.
    struct Record {
        int length;
        int line;
        int column;
        int secondLine;
        int index;
        int extraValue;
    };
    static void store(Record& record, int index, const SpecificLocation& location)
    {
        // The location's bytes as they lie, then the index over its source id.
        static_assert(sizeof(Record) == sizeof(SpecificLocation), "a record lies as a location does");
        std::memcpy(static_cast<void*>(&record), static_cast<const void*>(&location), sizeof record);
        record.index = index;
    }
    // The record as a location (no source id).
    static SpecificLocation locationOf(const Record& record)
    {
        SpecificLocation location;
        location.length = record.length;
        location.line = record.line;
        location.column = record.column;
        location.secondLine = record.secondLine;
        location.extraValue = record.extraValue;
        return location;
    }
    // The record of the index at or behind a record's own on the same line, at index 0:
    // its column moved on (and its length shortened) as SpecificLocation::setColumn does.
    static Record movedOn(Record record, int index)
    {
        moveOn(record, index);
        return record;
    }
    static void moveOn(Record& record, int index)
    {
        if (record.column != -1) {
            int column = record.column + (index - record.index);
            if (column < 1) column = -1;
            if (record.length != -1 && column != -1) {
                const int length = record.column + record.length - column;
                record.length = length < 1 ? -1 : length;
            }
            record.column = column;
        }
        record.index = 0;
    }
    int copyFromMany(const LocationRecordList& other);
    int assignCutOfMany(const LocationRecordList& from, int first, int last);
    // Records a block holds for a count of 2 or more: 4, then the next power of two. The
    // block of a list always has at least this room for its count.
    static long long roomFor(int n);
    int appendToMany(int index, const SpecificLocation& location);
    // Room for n records (n above the count, the count raised to n right after); false when
    // memory ran out, with nothing changed.
    bool makeRoom(int n);
    Record* block() const
    {
        Record* pointer;
        std::memcpy(&pointer, storage.blockBytes, sizeof pointer);
        return pointer;
    }
    void setBlock(Record* pointer) { std::memcpy(storage.blockBytes, &pointer, sizeof pointer); }
    Record* records() { return count > 1 ? block() : &storage.single; }
    const Record* records() const { return count > 1 ? block() : &storage.single; }

    // One record (most texts are a piece of one line) is kept in the object; two or more in
    // an owned block. The block's address is kept as bytes, so that the list needs no more
    // than the alignment of its numbers.
    union Storage {
        Record single;
        unsigned char blockBytes[sizeof(Record*)];
    } storage;
    int count;
};

// A StrStore whose characters carry source positions. A record is stored only where the
// position jumps (the start of each piece and each line start); any other character takes
// its position from the nearest record before it, on the same line, the column advanced by
// the distance. Records are copies without the source id.
//
// The plain-text operations of this class (assigning or appending a plain text) drop the
// records, since the positions no longer fit; the inherited StrStore operations leave
// records and flag untouched. Internal errors go to the global error sink.
class StrStoreEx : public StrStore {
public:
    StrStoreEx()
        : cursor(0), extras(nullptr), flagValues{}, flagCount(0), flagRoom(0), locFlag(0), blockLive(0)
    {}
    explicit StrStoreEx(const StrStore& text);
    StrStoreEx(const StrStoreEx& other);
    ~StrStoreEx()
    {
        if (extras) dropExtras();
    }

    StrStoreEx& operator=(const StrStoreEx& other);
    StrStoreEx& operator=(const char* text);
    using StrStore::operator=;

    int setString(const char* text, int full);
    // Empties the text, the cursor and the records; with full also the flags and the extra
    // strings.
    int reset(int full)
    {
        StrStore::clear();
        locations.clear();
        if (blockLive || (full && extras)) return resetExtras(full);
        cursor = 0;
        locFlag = 0;
        if (full) flagCount = 0;
        return 1;
    }

    StrStoreEx& operator<<(const char* text);
    // Appends the text together with its positions.
    StrStoreEx& operator<<(const StrStoreEx& right);
    using StrStore::operator<<;
    // Appends the right's text to the left as plain text and returns a copy of the left.
    friend StrStoreEx operator+(StrStoreEx& left, const StrStore& right);

    // Appends first..last (both included) with a copy of the location as the record of the
    // first appended character.
    int addRangeWithLoc(const char* first, const char* last, const SpecificLocation* location);
    // addRangeWithLoc for a caller that knows its text: count characters that hold no
    // terminator and do not lie in this text's own buffer. Nothing is measured or copied
    // first; the record goes straight behind the others when it can.
    int appendWithLoc(const char* first, int count, const SpecificLocation& location)
    {
        return appendWithLocInline(first, count, location);
    }
    // appendWithLoc made inline where it is called, for the one caller that makes a piece of
    // nearly every token (the tokenizer).
    inline __attribute__((always_inline)) int appendWithLocInline(const char* first, int count,
                                                                  const SpecificLocation& location)
    {
        setLocArrayFlag(1);
        if (count <= 0) return 1;
        const int oldLength = getStringLength();
        if (!appendOutside(first, count)) return 0;
        return locations.setAtEnd(oldLength, location);
    }
    int addTextWithLoc(const char* text, const SpecificLocation* location);
    // As addRangeWithLoc, but the location given is that of the last character.
    int addRangeWithEndLoc(const char* first, const char* last, const SpecificLocation* lastLocation);
    int setLocation(const SpecificLocation* location, int index);
    int clearLocations(int force);
    // Records are kept only where positions jump, so there is no room per character to
    // make: 1.
    int reserveLocations(int n);

    // Mode 0: the position; 1 and 2: with the length of the run to the next line change
    // (1 without trailing white space); 3: as 2 unless the rest of the text is on the
    // same line.
    SpecificLocation getLocation(int index, int mode) const
    {
        // The place of one character, the most asked for, without a call.
        if (mode == 0 && index >= 0 && index <= getStringLength() && hasValidLocations()) {
            const int position = locations.lastAtOrBefore(index);
            return position < 0 ? SpecificLocation() : locations.locationMovedTo(position, index);
        }
        return getLocationChecked(index, mode);
    }
    SpecificLocation getLocation(const char* position, int mode) const;
    // 1 when the text has a record at its first character and the mode-0 place of every
    // character, and of the end, is that place with the column moved on by the distance (as
    // getLocation gives it): one place then describes the whole text. 0 otherwise, also for
    // a text without valid records. Costs the records, not the length.
    int placesFollowFirst() const;
    // For a text without flags and without room made for them: 1 when a copy of it would hold
    // one plain place at its first character and nothing else (valid records, one record
    // only, at the first character, as plainFirstRecord wants it; the cursor 0), its line and
    // column then set; 0 says nothing (a text with extras, among them): the caller looks at
    // the text the long way.
    int plainUnflaggedPlace(int* line, int* column) const
    {
        return !extras && locFlag == 1 && cursor == 0 && flagCount == 0 && flagRoom == 0 &&
               locations.plainFirstRecord(line, column);
    }
    // The flags of a text as a copy of it keeps them when they are few and small: up to
    // three values of a byte in a room of up to three.
    struct SmallFlags {
        signed char values[3];
        unsigned char count;
        unsigned char room;
    };
    // The same for a text that may have flags: 1 when a copy of the text would hold
    // one plain place at its first character (records valid, cursor 0, a plain cursor
    // block) and small flags, which are then given too; 0 says nothing.
    inline __attribute__((always_inline)) int plainSinglePlaceWithFlags(int* line, int* column,
                                                                        SmallFlags* flags) const
    {
        // What the copy constructor keeps of the cursor block and the flags.
        if (extras) {
            // The common text with extras (the tokenizer's token) has them for its flags
            // only: its cursor and records flag are still the plain members.
            if (blockLive) return plainSinglePlaceWithExtras(line, column, flags);
            return locFlag == 1 && cursor == 0 && locations.plainFirstRecord(line, column) &&
                   smallFlagsOf(extras->flags, flags);
        }
        if (locFlag != 1 || cursor != 0 || !locations.plainFirstRecord(line, column)) return 0;
        *flags = SmallFlags{{0, 0, 0}, flagCount, flagRoom};
        for (int i = 0; i < flagCount; ++i) flags->values[i] = flagValues[i];
        return 1;
    }
    // plainSinglePlaceWithFlags for a caller that keeps none of the flags (a cut of the text
    // does not take them): the same answer, without giving them.
    inline __attribute__((always_inline)) int plainSinglePlaceOfCut(int* line, int* column) const
    {
        if (extras) {
            if (blockLive) {
                SmallFlags unused;
                return plainSinglePlaceWithExtras(line, column, &unused);
            }
            return locFlag == 1 && cursor == 0 && locations.plainFirstRecord(line, column) &&
                   flagsAreSmall(extras->flags);
        }
        return locFlag == 1 && cursor == 0 && locations.plainFirstRecord(line, column);
    }
    // For a cut of the text that starts behind its first character (which takes neither its
    // flags nor its cursor): 1 when the cut's places all follow one plain place, the text's
    // first, whatever flags the text has; its line and column are then set. 0 says nothing.
    // (plainSinglePlaceOfCut answers as a copy of the text would, flags included.)
    inline __attribute__((always_inline)) int plainPlaceOfInnerCut(int* line, int* column) const
    {
        if (blockLive) {
            SmallFlags unused;
            return plainSinglePlaceWithExtras(line, column, &unused);
        }
        return locFlag == 1 && cursor == 0 && locations.plainFirstRecord(line, column);
    }
    // For a piece of a line as the tokenizer's token holds it (its flags in extras, its cursor
    // and records flag the plain members): 1 when a copy of the text would hold one plain
    // place at its first character, on the given line at a column from 1, and one flag of 0
    // or 1 in a room of three; the column and the flag are then given. 0 says nothing (the
    // caller looks at the text the long way).
    inline __attribute__((always_inline)) int plainPieceOnLine(int line, int* column, int* flag) const
    {
        if (!extras || blockLive || locFlag != 1 || cursor != 0 ||
            !locations.plainFirstRecordOnLine(line, column))
            return 0;
        const IntStore& flags = extras->flags;
        if (flags.getCount() != 1 || flags.getCapacity() != 3 || flags.getErrorSlot() != 0) return 0;
        const int value = flags.data()[0];
        if (static_cast<unsigned>(value) > 1u) return 0;
        *flag = value;
        return 1;
    }
    // Gives a text without extras the flags a copy of a text with those small flags holds.
    void setSmallFlags(const SmallFlags& flags);

    // The characters start..end (null end: to the last character) with their positions.
    StrStoreEx getStringWithLoc(const char* start, const char* end) const;
    // The same as assigning source.getStringWithLoc(start, end) to this text, without the
    // copy in between: 1, or 0 when the cut failed (this text is then empty, as after
    // assigning the empty cut).
    // Made inline where it is called: words are cut from every tag.
    inline __attribute__((always_inline)) int assignRangeWithLoc(const StrStoreEx& source, const char* start,
                                                                 const char* end)
    {
        // The short path: a target without extras and a cut of one or more characters inside
        // a source with records, which is how words are cut from a token.
        const char* text = source.getString();
        const uintptr_t length = static_cast<uintptr_t>(source.getStringLength());
        // Distances taken as unsigned integers: the pointers may lie outside the text, and one
        // before it (a null start among them) comes out larger than any length, so that
        // s <= e < length says both lie inside.
        const uintptr_t s = reinterpret_cast<uintptr_t>(start) - reinterpret_cast<uintptr_t>(text);
        const uintptr_t e =
            end ? reinterpret_cast<uintptr_t>(end) - reinterpret_cast<uintptr_t>(text) : length - 1;
        if (e >= length || s > e || extras || &source == this || !source.hasValidLocations())
            return assignRangeSlow(source, start, end);
        // What assigning a newly made text leaves: no records, cursor 0, no flags.
        locations.clear();
        cursor = 0;
        flagCount = 0;
        // The characters up to a terminator among them, as copying them through a text would.
        if (setUpTo(text + s, static_cast<int>(e - s + 1)) < 0) return assignFailed();
        locFlag = 1;
        locations.assignCut(source.locations, static_cast<int>(s), static_cast<int>(e));
        if (s == 0) cursor = source.getCursor();
        return 1;
    }
    // assignRangeWithLoc for a cut its caller has checked, followed by setCursor(0): the
    // characters first..last (0 <= first <= last < the source's length) of another text. Only
    // a text without extras cut from a source with valid records takes this way (false, and
    // nothing changed, for any other); the cut is then made and true answered, also when
    // memory ran out (the text is then empty, as assignRangeWithLoc leaves it).
    inline __attribute__((always_inline)) bool cutCheckedWithLoc(const StrStoreEx& source, int first,
                                                                 int last)
    {
        if (!source.hasValidLocations()) return false;
        return cutFromPlacedWithLoc(source, first, last);
    }
    // cutCheckedWithLoc for a caller that knows the source's records are valid: only the
    // target's extras are looked at.
    inline __attribute__((always_inline)) bool cutFromPlacedWithLoc(const StrStoreEx& source, int first,
                                                                    int last)
    {
        if (extras) return false;
        locations.clear();
        cursor = 0;
        flagCount = 0;
        if (setUpTo(source.getString() + first, last - first + 1) < 0) {
            assignFailed();
            return true;
        }
        locFlag = 1;
        locations.assignCut(source.locations, first, last);
        return true;
    }
    // cutFromPlacedWithLoc for a source that is no located text but a piece of one line
    // whose first character stands at the location given: its characters first..first+n-1
    // (n 1 or more; fewer when a terminator comes first), which lie outside this text, placed
    // as the same cut of a text with that location as its one record. false, and nothing
    // changed, for a text with extras; else true, also when memory ran out (the text is then
    // empty, as after a failed cut).
    inline __attribute__((always_inline)) bool cutFromLineWithLoc(const char* line, int first, int n,
                                                                  const SpecificLocation& location)
    {
        return cutLineWithLoc<false>(line, first, n, location);
    }
    // cutFromLineWithLoc for characters known to hold no terminator: nothing is looked for
    // among them.
    inline __attribute__((always_inline)) bool cutPlainFromLineWithLoc(const char* line, int first, int n,
                                                                       const SpecificLocation& location)
    {
        return cutLineWithLoc<true>(line, first, n, location);
    }
    // The two above: Plain when the characters are known to hold no terminator.
    template <bool Plain>
    inline __attribute__((always_inline)) bool cutLineWithLoc(const char* line, int first, int n,
                                                              const SpecificLocation& location)
    {
        if (extras) return false;
        cursor = 0;
        flagCount = 0;
        const bool stored = Plain ? setPlainPiece(line + first, n) != 0 : setUpTo(line + first, n) >= 0;
        if (!stored) {
            locations.clear();
            assignFailed();
            return true;
        }
        locFlag = 1;
        locations.assignPlaced(location, first);
        return true;
    }
    StrStoreEx getSubString(int start, int count, int mode) const;
    int removeLeading(int n);
    int replaceSections(const char* startMarker, const char* endMarker, const char* replacement, int flags);

    int setCursor(int position);
    int restoreCursor();
    int skipWhitespace();
    char getNextChar();
    int readLine(StrStore& line);
    int getCursor() const { return blockLive ? extras->cursorBlock.getValue(0) : cursor; }

    int setExtraString(int index, const char* text);
    StrStore* getExtraString(int index) const;

    int hasValidLocations() const
    {
        return blockLive ? extras->cursorBlock.getValue(STRSTOREEXLOCARRAY) == 1 : locFlag;
    }
    // [0] cursor, [1] saved cursor, [STRSTOREEXLOCARRAY] records valid.
    IntStore& getCursorBlock() { return blockLive ? extras->cursorBlock : madeCursorBlock(); }
    const IntStore& getCursorBlock() const { return blockLive ? extras->cursorBlock : madeCursorBlock(); }
    // Marks for the owner's use.
    IntStore& getFlags() { return extras ? extras->flags : madeFlags(); }
    // Flags never used read as the one empty store, which nobody can change: reading them
    // makes nothing. (Asked for every text the structure keeps: inline.)
    const IntStore& getFlags() const
    {
        if (extras) return extras->flags;
        return flagRoom == 0 ? noFlags() : madeFlags();
    }

private:
    // The cursor block and the flags as stores of their own, and the extra strings. Most
    // texts never use them: until a text does, its cursor, its records flag and its few
    // flags are the plain members below (the saved cursor is then -1), and the stores are
    // made from them the first time they are asked for. The block and the flags are taken
    // into use apart (blockLive).
    struct Extras {
        explicit Extras(const StrStoreEx& text);
        ~Extras();
        IntStore cursorBlock;
        IntStore flags;
        PointerArrayManager* extraStrings;
    };
    static constexpr int InlineFlags = 3;

    // getLocation with its checks and the run lengths of modes 1 to 3.
    SpecificLocation getLocationChecked(int index, int mode) const;
    // assignRangeWithLoc for the cases the short path leaves: a target with extras, a cut
    // that is empty, reaches the terminator or is wrong.
    int assignRangeSlow(const StrStoreEx& source, const char* start, const char* end);
    // The end of a short-path cut for which memory ran out: an empty text without records; 0.
    int assignFailed();
    // reset for a text with a block in use or, when full, with extras, once its characters
    // and records are gone.
    int resetExtras(int full);
    // plainSinglePlaceWithFlags for a text whose cursor block is in its extras.
    int plainSinglePlaceWithExtras(int* line, int* column, SmallFlags* flags) const;
    // 1 when the flags store is as a copy keeps small flags (up to three values of a byte in
    // a room of up to three, error slot 0); they are then given. 0 otherwise.
    static int smallFlagsOf(const IntStore& source, SmallFlags* flags)
    {
        const int count = source.getCount();
        const int room = source.getCapacity();
        if (room > InlineFlags || count > InlineFlags || source.getErrorSlot() != 0) return 0;
        *flags = SmallFlags{{0, 0, 0}, static_cast<unsigned char>(count), static_cast<unsigned char>(room)};
        const int* values = source.data();
        for (int i = 0; i < count; ++i) {
            const int value = values[i];
            if (value < -128 || value > 127) return 0;
            flags->values[i] = static_cast<signed char>(value);
        }
        return 1;
    }
    // What smallFlagsOf answers, without giving the flags.
    static int flagsAreSmall(const IntStore& source)
    {
        const int count = source.getCount();
        if (source.getCapacity() > InlineFlags || count > InlineFlags || source.getErrorSlot() != 0) return 0;
        const int* values = source.data();
        for (int i = 0; i < count; ++i) {
            if (values[i] < -128 || values[i] > 127) return 0;
        }
        return 1;
    }
    // Checks a cut of start..end as getStringWithLoc does, reporting what is wrong; the
    // indexes of its first and last character, or false when nothing can be cut.
    bool checkCut(const char* start, const char* end, int* first, int* last) const;
    // Gives target (holding the cut's characters, without records) the records of first..last
    // from index 0, and this text's cursor when the cut starts the text.
    void cutRecordsInto(StrStoreEx& target, int first, int last) const;
    // The mode-0 position of an index of a text with valid records, 0..length.
    SpecificLocation positionOf(int index) const;
    void setLocArrayFlag(int value)
    {
        if (blockLive)
            extras->cursorBlock[STRSTOREEXLOCARRAY] = value;
        else
            locFlag = static_cast<unsigned char>(value);
    }
    void setCursorValue(int value)
    {
        if (blockLive)
            extras->cursorBlock[0] = value;
        else
            cursor = value;
    }
    // The block and flags made on first use; null when memory ran out.
    Extras* makeExtras() const;
    // The block of a text whose block is not in its extras (made, or given the plain values,
    // and in use from then on), or the flags of a text that has no extras yet.
    IntStore& madeCursorBlock() const;
    IntStore& madeFlags() const;
    // The one empty store of the texts whose flags were never used.
    static const IntStore& noFlags();
    void dropExtras();
    // Assigns the other's cursor block, or its flags, to this text's.
    void takeCursorBlock(const StrStoreEx& other);
    void takeFlags(const StrStoreEx& other);
    // The flags of a text without extras as a store; and a store taken into those members,
    // false when it does not fit them.
    void inlineFlagsTo(IntStore& flags) const;
    bool inlineFlagsFrom(const IntStore& flags);
    // Appends count characters; a source inside the own buffer is copied first.
    int appendText(const char* text, int count);
    int addCountWithLoc(const char* first, int count, const SpecificLocation* location);
    // The cursor as a usable index: below 0 counts as 0.
    int readPosition() const;

    LocationRecordList locations;
    // While there are no extras: the cursor, the flags (flagCount values in a room of
    // flagRoom, 0 or InlineFlags; values that fit a byte, larger ones need the extras) and
    // the records flag (0 or 1).
    int cursor;
    mutable Extras* extras;
    signed char flagValues[InlineFlags];
    unsigned char flagCount;
    unsigned char flagRoom;
    unsigned char locFlag;
    // 1 once the cursor block in the extras is the text's (it has been handed out, or taken
    // over from another text); until then the cursor and the records flag are the plain
    // members above even when there are extras for the flags or the extra strings, which
    // keeps the cursor and the records flag of such a text (the tokenizer's token) at hand.
    mutable unsigned char blockLive;
};

// Delete callback for lists of owned StrStoreEx items; null is accepted.
int deleteStrStoreEx(void* item);
