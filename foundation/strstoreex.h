#pragma once

#include "foundation/intstore.h"
#include "foundation/pointerarraymanager.h"
#include "foundation/specificlocation.h"
#include "foundation/strstore.h"

// Index, in the cursor block, of the flag that says the location records are valid.
constexpr int STRSTOREEXLOCARRAY = 2;

// The location records of a StrStoreEx: at most one per character index, kept sorted by
// index. A text has records only where its positions jump, so the list stays short however
// long the text is, and copying or emptying a text costs its records, not its length.
class LocationRecordList {
public:
    LocationRecordList() = default;
    ~LocationRecordList();
    LocationRecordList(const LocationRecordList&) = delete;
    LocationRecordList& operator=(const LocationRecordList&) = delete;

    // Replaces the records by copies of the other's; 0 (and no records) when memory ran out.
    int copyFrom(const LocationRecordList& other);
    // Stores a copy of the location (without its source id) as the record of the index,
    // replacing one already there. 1, or 0 when memory ran out.
    int set(int index, const SpecificLocation& location);
    void clear();

    int getCount() const { return count; }
    // The position in the list of the first record at or after the index (getCount() when
    // none).
    int lowerBound(int index) const;
    int indexAt(int position) const { return records[position].index; }
    const SpecificLocation& locationAt(int position) const { return records[position].location; }
    // Removes the records at list positions first..last-1.
    void erase(int first, int last);
    // Adds the shift to the index of every record from the list position on; the caller
    // keeps the order.
    void shiftFrom(int position, int shift);

private:
    struct Record {
        int index;
        SpecificLocation location;
    };
    int grow(int needed);
    bool isInline() const { return records == &inlineRecord; }

    Record* records = nullptr;  // null, &inlineRecord, or an owned block
    int count = 0;
    int capacity = 0;
    // Most texts have one record (a piece of one line): it needs no block of its own.
    Record inlineRecord;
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
    StrStoreEx();
    explicit StrStoreEx(const StrStore& text);
    StrStoreEx(const StrStoreEx& other);
    ~StrStoreEx();

    StrStoreEx& operator=(const StrStoreEx& other);
    StrStoreEx& operator=(const char* text);
    using StrStore::operator=;

    int setString(const char* text, int full);
    // Empties the text, the cursor and the records; with full also the flags and the extra
    // strings.
    int reset(int full);

    StrStoreEx& operator<<(const char* text);
    // Appends the text together with its positions.
    StrStoreEx& operator<<(const StrStoreEx& right);
    using StrStore::operator<<;
    // Appends the right's text to the left as plain text and returns a copy of the left.
    friend StrStoreEx operator+(StrStoreEx& left, const StrStore& right);

    // Appends first..last (both included) with a copy of the location as the record of the
    // first appended character.
    int addRangeWithLoc(const char* first, const char* last, const SpecificLocation* location);
    int addTextWithLoc(const char* text, const SpecificLocation* location);
    // As addRangeWithLoc, but the location given is that of the last character.
    int addRangeWithEndLoc(const char* first, const char* last,
                           const SpecificLocation* lastLocation);
    int setLocation(const SpecificLocation* location, int index);
    int clearLocations(int force);
    // Records are kept only where positions jump, so there is no room per character to
    // make: 1.
    int reserveLocations(int n);

    // Mode 0: the position; 1 and 2: with the length of the run to the next line change
    // (1 without trailing white space); 3: as 2 unless the rest of the text is on the
    // same line.
    SpecificLocation getLocation(int index, int mode) const;
    SpecificLocation getLocation(const char* position, int mode) const;

    // The characters start..end (null end: to the last character) with their positions.
    StrStoreEx getStringWithLoc(const char* start, const char* end) const;
    // The same as assigning source.getStringWithLoc(start, end) to this text, without the
    // copy in between: 1, or 0 when the cut failed (this text is then empty, as after
    // assigning the empty cut).
    int assignRangeWithLoc(const StrStoreEx& source, const char* start, const char* end);
    StrStoreEx getSubString(int start, int count, int mode) const;
    int removeLeading(int n);
    int replaceSections(const char* startMarker, const char* endMarker, const char* replacement,
                        int flags);

    int setCursor(int position);
    int restoreCursor();
    int skipWhitespace();
    char getNextChar();
    int readLine(StrStore& line);
    int getCursor() const { return cursorBlock.getValue(0); }

    int setExtraString(int index, const char* text);
    StrStore* getExtraString(int index) const;

    int hasValidLocations() const { return cursorBlock.getValue(STRSTOREEXLOCARRAY) == 1; }
    // [0] cursor, [1] saved cursor, [STRSTOREEXLOCARRAY] records valid.
    IntStore& getCursorBlock() { return cursorBlock; }
    const IntStore& getCursorBlock() const { return cursorBlock; }
    // Marks for the owner's use.
    IntStore& getFlags() { return flags; }
    const IntStore& getFlags() const { return flags; }

private:
    // Checks a cut of start..end as getStringWithLoc does, reporting what is wrong; the
    // indexes of its first and last character, or false when nothing can be cut.
    bool checkCut(const char* start, const char* end, int* first, int* last) const;
    // Gives target (holding the cut's characters) the records of first..last from index 0, and
    // this text's cursor when the cut starts the text.
    void cutRecordsInto(StrStoreEx& target, int first, int last) const;
    void setLocArrayFlag(int value) { cursorBlock[STRSTOREEXLOCARRAY] = value; }
    void copyLocationsFrom(const StrStoreEx& other);
    // Appends count characters; a source inside the own buffer is copied first.
    int appendText(const char* text, int count);
    int addCountWithLoc(const char* first, int count, const SpecificLocation* location);
    // The cursor as a usable index: below 0 counts as 0.
    int readPosition() const;

    IntStore cursorBlock;
    IntStore flags;
    LocationRecordList locations;
    PointerArrayManager* extraStrings;
};

// Delete callback for lists of owned StrStoreEx items; null is accepted.
int deleteStrStoreEx(void* item);
