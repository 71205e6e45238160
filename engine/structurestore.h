#pragma once

// The document structure of one validation run: every token of the document becomes a
// component (start tags, closing tags, entities, text, declarations, tags inside ignored
// sections) in document order. The store counts components by type, keeps per tag name a
// stack of the start tags still open (the tag ranges) that the nesting and closing-tag checks
// query, and gives each component a row of integer values that the checks set. At the end of
// a run it writes the structure text, an indented outline of the tags, and remembers for each
// line of that outline the place in the document of the component that begins it.
//
// Nothing here throws. Memory exhaustion comes back as -1000000000 from the adding
// functions; queries for a component that does not exist answer -1000000000 (or
// -1000000001 for "not found").

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <new>
#include <vector>

#include "foundation/arena.h"
#include "foundation/errorstore.h"
#include "foundation/hashslots.h"
#include "foundation/intstore.h"
#include "foundation/pointerarraymanager.h"
#include "foundation/specificlocation.h"
#include "foundation/strstore.h"
#include "foundation/strstoreex.h"

class FileStore;

// Component types.
constexpr int StructureStartTag = 0;
constexpr int StructureEntity = 3;
constexpr int StructureClosingTag = 4;
constexpr int StructureText = 5;
constexpr int StructureDeclaration = 6;  // "<!" declarations and comments
constexpr int StructureIgnoredTag = 7;   // a tag inside a section ignored up to its closing tag
constexpr int StructureTypeCount = 8;    // types 0-7 have counters (1 and 2 are never made)

// Indexes of a component's values (value list 1, row 0); -1 when never set.
constexpr int StructureValueEndTagRule = 0;  // 0 end tag required, 1 optional, 2 forbidden
constexpr int StructureValueClosed = 1;      // 1 when closed by a closing tag
constexpr int StructureValueNestingReported = 2;
constexpr int StructureValueCloseA = 3;      // component indexes kept by the closing-tag check
constexpr int StructureValueQuickClose = 4;  // 1 when written as "<name ... />"
constexpr int StructureValueNotChecked = 5;  // 1: left out of the end-of-document checks
constexpr int StructureValueCloseB = 6;
// What a run keeps in value 3 of a start tag: 1 when a start tag came straight inside the
// element (while it was the latest open one) that its database entries neither allow nor keep
// out there, so that it may have ended the element.
constexpr int StructureValueChildNotListed = StructureValueCloseA;

// Flags of writeStructureText.
constexpr int StructureTextEntities = 0x1;
constexpr int StructureTextCompact = 0x2;  // closing tags continue the current line
constexpr int StructureTextNoLeadingLine = 0x4;
constexpr int StructureTextLineNumbers = 0x8;

// Selectors of StructureStore::getLineLocation.
constexpr int StructureLineDocumentLine = 1;
constexpr int StructureLineColumn = 2;
constexpr int StructureLineDepth = 4;

// The text of a component in the store's own room: its characters (no terminator among
// them) and its few small flags when it has any. The place of its first character, from which
// every other character's place follows on the same line, is kept by the component (its line
// and column) and, when it has other numbers too, after these two bytes. A tag or entity name
// written the same way again is kept once and shared by every component that has it.
struct CompactText {
    static constexpr unsigned char Located = 0x1;    // the text has places
    static constexpr unsigned char LineEnd = 0x2;    // a line end is among a name's characters
    static constexpr unsigned char FullPlace = 0x4;  // the place's other numbers follow
    static constexpr unsigned char HasFlags = 0x8;   // the text's flags follow (after those)
    static constexpr unsigned char OwnPlace = 0x10;  // the line and column follow the head
    static constexpr unsigned char Padded = 0x20;    // the characters take whole steps of 8 bytes
    // The flags are one value, 0 or 1 (OneFlagSet), in a room of three, as the tokenizer
    // flags its pieces of text: kept in these bits instead of after the head.
    static constexpr unsigned char OneFlag = 0x40;
    static constexpr unsigned char OneFlagSet = 0x80;
    unsigned char located;
    unsigned char length;  // up to StructureStore::MaxCompactLength
    // The place of the first character, without its source id (a text's places have none).
    // Its length, second line and extra value are nearly always -1, the line and -1: only
    // other values are kept, in three numbers after the head (FullPlace).
    // A place the component cannot hold in its few bits (OwnPlace) is the text's: its line
    // and column come first. Then the three other numbers (FullPlace).
    int placeNumber(int which) const
    {
        int value;
        std::memcpy(&value, reinterpret_cast<const char*>(this) + sizeof(CompactText) + which * sizeof(int),
                    sizeof value);
        return value;
    }
    void setPlaceNumber(int which, int value)
    {
        std::memcpy(reinterpret_cast<char*>(this) + sizeof(CompactText) + which * sizeof(int), &value,
                    sizeof value);
    }
    int ownLine() const { return placeNumber(0); }
    int ownColumn() const { return placeNumber(1); }
    int morePlace(int which) const { return placeNumber(((located & OwnPlace) ? 2 : 0) + which); }
    void setMorePlace(int which, int value) { setPlaceNumber(((located & OwnPlace) ? 2 : 0) + which, value); }
    size_t placeSize() const
    {
        return sizeof(CompactText) + ((located & OwnPlace) ? 2 * sizeof(int) : 0) +
               ((located & FullPlace) ? 3 * sizeof(int) : 0);
    }
    size_t headSize() const
    {
        return placeSize() + ((located & HasFlags) ? sizeof(StrStoreEx::SmallFlags) : 0);
    }
    // Whether the flags can be kept as OneFlag; the bits then.
    static bool oneFlagBits(const StrStoreEx::SmallFlags& kept, unsigned char* bits)
    {
        // (A copy keeps the values up to the count only.)
        const unsigned char value = static_cast<unsigned char>(kept.values[0]);
        if (kept.count != 1 || kept.room != 3 || value > 1) return false;
        *bits = static_cast<unsigned char>(OneFlag | (value ? OneFlagSet : 0));
        return true;
    }
    // The flags a copy of the text would keep (HasFlags or OneFlag).
    StrStoreEx::SmallFlags flags() const
    {
        if (located & OneFlag)
            return StrStoreEx::SmallFlags{
                {static_cast<signed char>((located & OneFlagSet) ? 1 : 0), 0, 0}, 1, 3};
        StrStoreEx::SmallFlags kept;
        std::memcpy(&kept, reinterpret_cast<const char*>(this) + placeSize(), sizeof kept);
        return kept;
    }
    void setFlags(const StrStoreEx::SmallFlags& kept)
    {
        std::memcpy(reinterpret_cast<char*>(this) + placeSize(), &kept, sizeof kept);
    }
    // The second line of the first character's place, which begins on `line`.
    int secondLine(int line) const { return (located & FullPlace) ? morePlace(1) : line; }
    SpecificLocation firstLocation(int line, int column) const
    {
        const bool full = (located & FullPlace) != 0;
        SpecificLocation place;
        place.setLines(line, full ? morePlace(1) : line);
        place.setColumn(column);  // before the length, which it would move
        place.setLength(full ? morePlace(0) : -1);
        place.setExtraValue(full ? morePlace(2) : -1, 1);
        return place;
    }
    // The characters and a terminator follow the head.
    const char* chars() const { return reinterpret_cast<const char*>(this) + headSize(); }
    char* chars() { return reinterpret_cast<char*>(this) + headSize(); }
};

// One component: rows of two texts and two integer value lists. Text 0 of a row is its text,
// text 1 a second text; value list 0 holds [type, 2], value list 1 the values the checks set.
// A document has a component per token, so the first row lives in the component itself, in a
// compact form that holds what the run stores, and the store keeps the components in blocks.
class StructureComponent {
public:
    // A component of its own, outside any store, that answers ownIndex as its index.
    explicit StructureComponent(int ownIndex) : word(0), place(static_cast<unsigned>(ownIndex)), bits(0) {}
    ~StructureComponent();
    StructureComponent(const StructureComponent&) = delete;
    StructureComponent& operator=(const StructureComponent&) = delete;

    // Appends a row (null texts, empty value lists): its index, -1000000000 when the four
    // lists disagree or cannot grow.
    int addRow();
    // Appends a row holding [type, constant] in value list 0 and the texts (taken over on
    // success; they stay the caller's on failure), then value c at index b and e at index d of
    // value list 1 (an index below 0 is skipped). The row, or -1000000000.
    int setRow(int type, int constant, StrStoreEx* text0, StrStoreEx* text1, int b, int c, int d, int e);

    // The type (value 0 of value list 0, row 0), -1 without a row.
    int getType() const
    {
        if (!(bits & HasRow)) return -1;
        const unsigned kept = (bits >> TypeShift) & TypeBits;
        return kept != TypeInTail ? static_cast<int>(kept) - 1 : tailPart()->type0;
    }
    // Value list 1 of the row; -1 when never set, -1000000000 when the row does not exist.
    int getValue(int index, int row) const { return valueAt(index, row, -1); }
    // 1, or -1000000000 when the row does not exist or the value cannot be stored.
    int setValue(int index, int value, int row) { return setValueAt(index, value, row, -1); }
    // Text 0 or 1 of the row, null when absent.
    StrStoreEx* getText(int which, int row) const;
    // The string of text 0 or 1 of row 0, null when absent.
    const char* getTextString(int which) const;
    // The position of a character of a text; all fields -1 when there is none.
    SpecificLocation getLocation(int position, int row, int which, int mode) const;
    // Whether value StructureValueClosed of row 0 is 1, read straight from its code in the
    // compact form.
    int getRowCount() const { return (bits & HasTail) ? tailPart()->rowCount : ((bits & HasRow) ? 1 : 0); }

    // A store's component answers its place in the store unless it was given another.
    int getOwnIndex() const
    {
        if (bits & HasTail) return tailPart()->ownIndex;
        return alone() ? static_cast<int>(place) : -1;
    }
    void setOwnIndex(int index);

private:
    friend class StructureStore;

    static constexpr int InlineValues = 7;
    // `bits`: the state (below), then a code of three bits for each inline value of row 0 in
    // its compact form (the value + 1 for the values -1..5, WideCode for the one value kept
    // in `word`; codes of 0 read as -1), then the type of row 0 + 1 (TypeInTail: in the tail),
    // and last the TextView bit.
    static constexpr unsigned StateMask = 0xf;
    static constexpr unsigned HasRow = 0x1;       // row 0 exists
    static constexpr unsigned HasTail = 0x2;      // `head` is the tail
    static constexpr unsigned TextInBlock = 0x4;  // text 0 of row 0 lives in the store's blocks
    static constexpr unsigned TextCompact = 0x8;  // text 0 of row 0 is a CompactText
    static constexpr unsigned CodeShift = 4;
    static constexpr unsigned WideCode = 7;
    static constexpr int MaxCodedValue = 5;
    static constexpr unsigned TypeShift = CodeShift + 3 * InlineValues;  // 25
    static constexpr unsigned TypeBits = 63;                             // the type's field, after the shift
    static constexpr unsigned TypeInTail = 63;
    static constexpr int MaxBitsType = 61;
    // Text 0 of row 0 is a view of the characters of a document's line (`head` points to its
    // first character, which the component's place gives) that the store does not own: its
    // length is the low byte of the extra bits of `word`, its text flag the next bit (see
    // viewHead). Such a component keeps no value there: a value that does not fit a code
    // goes to a tail.
    static constexpr unsigned TextView = 0x80000000u;
    // The lowest bit of each value's code.
    static constexpr unsigned CodeLows = 01111111u << CodeShift;
    // `place`: the line + 1 and column + 1 of a compact text's first character, or NoPlace
    // (the text keeps them itself, or has none). Below WidePlace the line + 1 is kept above a
    // column + 1 of PlaceColumnBits; a column beyond those (a page on a few long lines) is kept
    // in the wide form: WidePlace, the line + 1 in the bits from WideLineShift up (at most
    // MaxWideLine) and the column + 1 below them. A line beyond the first form's (a page of more
    // than 393,215 lines) is kept in the relative form, from RelativePlace up: its distance
    // from the base line of the component's stretch of indexes (which the store keeps, see
    // packPlaceAt) above the column + 1, so that a page of any length keeps its places in the
    // component.
    static constexpr unsigned NoPlace = 0xffffffffu;
    static constexpr int PlaceColumnBits = 13;
    static constexpr unsigned WidePlace = 0xc0000000u;
    static constexpr int WideLineShift = 24;
    static constexpr unsigned MaxWideLine = 47;
    static constexpr unsigned RelativePlace = 0xf0000000u;
    static constexpr int RelativeLineBits = 15;
    // The largest distance kept (one more would make NoPlace of the largest column).
    static constexpr int MaxRelativeLine = (1 << RelativeLineBits) - 2;
    // The place of the numbers in the first two forms, or false when they do not fit.
    static bool packPlace(int line, int column, unsigned* packed)
    {
        if (line < -1 || column < -1) return false;
        const unsigned lineBits = static_cast<unsigned>(line) + 1u;
        const unsigned columnBits = static_cast<unsigned>(column) + 1u;
        if (columnBits < (1u << PlaceColumnBits) && lineBits < (WidePlace >> PlaceColumnBits)) {
            *packed = lineBits << PlaceColumnBits | columnBits;
            return true;
        }
        if (lineBits <= MaxWideLine && columnBits < (1u << WideLineShift)) {
            *packed = WidePlace | lineBits << WideLineShift | columnBits;
            return true;
        }
        return false;
    }
    // The place in the relative form of a line `distance` past the base, or false.
    static bool packRelative(int distance, int column, unsigned* packed)
    {
        if (distance < 0 || distance > MaxRelativeLine || column < -1 ||
            column >= (1 << PlaceColumnBits) - 1)
            return false;
        *packed = RelativePlace | static_cast<unsigned>(distance) << PlaceColumnBits |
                  (static_cast<unsigned>(column) + 1u);
        return true;
    }
    bool placeIsRelative() const { return place >= RelativePlace && place != NoPlace; }
    // The line and column of the first character of a compact text 0 with places; lineBase is
    // the base line of the component's stretch (read only for the relative form).
    int placeLine(int lineBase) const
    {
        if (place == NoPlace) return compactText()->ownLine();
        if (place < WidePlace) return static_cast<int>(place >> PlaceColumnBits) - 1;
        if (place < RelativePlace) return static_cast<int>((place & ~WidePlace) >> WideLineShift) - 1;
        return lineBase + static_cast<int>((place & ~RelativePlace) >> PlaceColumnBits);
    }
    int placeColumn() const
    {
        if (place == NoPlace) return compactText()->ownColumn();
        return place < WidePlace || place >= RelativePlace
                   ? static_cast<int>(place & ((1u << PlaceColumnBits) - 1)) - 1
                   : static_cast<int>(place & ((1u << WideLineShift) - 1)) - 1;
    }

    unsigned state() const { return bits & StateMask; }
    // The code of an inline value.
    unsigned codeOf(int index) const { return (bits >> (CodeShift + 3 * index)) & 7u; }
    // Whether an inline value other than the one at index is kept in the extra bits.
    bool otherWide(int index) const
    {
        const unsigned wides = bits & (bits >> 1) & (bits >> 2) & CodeLows;
        return (wides & ~(1u << (CodeShift + 3 * index))) != 0;
    }
    // A component made on its own without a row or tail yet: `place` is its own index then.
    // (A store's component always has a row.)
    bool alone() const { return !(bits & (HasRow | HasTail)); }
    // The value at index of row 0, read in the compact form; own is the component's index in
    // its store (-1: none), from which a value kept in `word` is counted.
    int valueAt(int index, int row, int own) const
    {
        // The run's components: row 0 in its compact form.
        if (row == 0 && (bits & (HasRow | HasTail)) == HasRow &&
            static_cast<unsigned>(index) < static_cast<unsigned>(InlineValues)) {
            const unsigned code = (bits >> (CodeShift + 3 * index)) & 7u;
            if (code != WideCode) return static_cast<int>(code) - 1;  // -1 when never set
            return own >= 0 ? own + extra() : -1000000000;
        }
        return getValueSlow(index, row);
    }
    int setValueAt(int index, int value, int row, int own)
    {
        if (setValueFast(index, value, row, own)) return 1;
        return setValueSlow(index, value, row, own);
    }
    bool isClosedAt(int own) const
    {
        constexpr unsigned shift = CodeShift + 3 * StructureValueClosed;
        if ((bits & (HasRow | HasTail)) == HasRow && ((bits >> shift) & 7u) != WideCode)
            return ((bits >> shift) & 7u) == 2u;  // the code of 1
        return valueAt(StructureValueClosed, 0, own) == 1;
    }
    // Whether a value can be kept as its distance from the component's own index.
    static bool wideFits(int value, int own, int* distance)
    {
        const long long d = static_cast<long long>(value) - own;
        if (own < 0 || d < -32768 || d > 32767) return false;
        *distance = static_cast<int>(d);
        return true;
    }
    // Sets a value of row 0 in its compact form; false when that takes the slow way.
    bool setValueFast(int index, int value, int row, int own)
    {
        if (row != 0 || (bits & (HasRow | HasTail)) != HasRow ||
            static_cast<unsigned>(index) >= static_cast<unsigned>(InlineValues))
            return false;
        unsigned code = static_cast<unsigned>(value) + 1u;
        if (value < -1 || value > MaxCodedValue) {
            // A value that does not fit a code (a component index) takes the wide place, as
            // its distance from the component.
            int distance = 0;
            if (otherWide(index) || (bits & TextView) || !wideFits(value, own, &distance)) return false;
            code = WideCode;
            setExtra(distance);
        }
        const unsigned shift = CodeShift + 3 * static_cast<unsigned>(index);
        bits = (bits & ~(7u << shift)) | (code << shift);
        return true;
    }
    // closeStartTag on row 0 in its compact form (own is the component's index): value
    // StructureValueClosed 1 and StructureValueCloseB `closing` in one step, then the end-tag
    // rule; -1000000000 (nothing changed) when that takes the setters.
    int closeFast(int closing, int own)
    {
        constexpr unsigned closedShift = CodeShift + 3 * StructureValueClosed;
        constexpr unsigned closeShift = CodeShift + 3 * StructureValueCloseB;
        if ((bits & (HasRow | HasTail)) != HasRow) return -1000000000;
        unsigned code = static_cast<unsigned>(closing) + 1u;
        if (closing < -1 || closing > MaxCodedValue) {
            // The wide place, unless a value other than these two holds it.
            const unsigned wides = bits & (bits >> 1) & (bits >> 2) & CodeLows;
            int distance = 0;
            if ((wides & ~((1u << closedShift) | (1u << closeShift))) || (bits & TextView) ||
                !wideFits(closing, own, &distance))
                return -1000000000;
            code = WideCode;
            setExtra(distance);
        }
        bits =
            (bits & ~((7u << closedShift) | (7u << closeShift))) | (2u << closedShift) | (code << closeShift);
        const unsigned rule = (bits >> CodeShift) & 7u;
        return rule != WideCode ? static_cast<int>(rule) - 1 : own + extra();
    }
    // A component of a store, written by the store field by field.
    struct InStore {};
    explicit StructureComponent(InStore) {}
    // Whether the component holds anything that must be given back when it goes (a text
    // object, a tail).
    bool ownsMemory() const
    {
        return (bits & (HasTail | TextInBlock)) != 0 || (!(bits & (TextCompact | TextView)) && head());
    }
    // The type as the bits keep it (type + 1, TypeInTail, or 0 without a type), with the row
    // bit: what a walk over the components compares.
    static constexpr unsigned TypeAndRowMask = (TypeBits << TypeShift) | HasRow;
    static constexpr unsigned typeAndRow(int type)
    {
        return (static_cast<unsigned>(type + 1) << TypeShift) | HasRow;
    }
    // Sets the type of row 0; false when a type that does not fit the bits cannot be kept.
    bool setFirstType(int rowType);

    // Value list 1 of a row: the values 0..count-1 (-1 when never set) are in `values`, or
    // in `spilled` once an index at or above InlineValues was set.
    struct ValueList {
        int* values;
        unsigned char* count;
        IntStore** spilled;
        int get(int index) const;
        bool set(int index, int value) const;
    };
    // Rows after the first.
    struct Row {
        StrStoreEx* texts[2];  // owned, null allowed
        int type;
        unsigned char valueCount;
        int values[InlineValues];
        IntStore* spilled;
    };
    // Row 0 in its full form, and the rows after it.
    struct Tail {
        StrStoreEx* text0;
        StrStoreEx* text1;
        int values[InlineValues];
        unsigned char valueCount;
        IntStore* spilled;
        int rowCount;
        int type0;        // the type of row 0 when it does not fit the bits
        int ownIndex;     // the component's own index when indexKnown
        bool indexKnown;  // else a store's component answers its place in the store
        Row* rows;        // rows 1.. (rowCount - 1 of them)
        int rowCapacity;
    };
    Tail* tailPart() const { return static_cast<Tail*>(head()); }
    // Text 0 of row 0 as it is kept: a StrStoreEx, or a CompactText under TextCompact.
    void* firstRaw() const { return (bits & HasTail) ? tailPart()->text0 : head(); }
    // Text 0 of row 0 when it is not compact.
    StrStoreEx* firstText() const { return static_cast<StrStoreEx*>(firstRaw()); }
    const CompactText* compactText() const { return static_cast<const CompactText*>(firstRaw()); }
    // Text 0 of row 0 as one number when it is kept compact and has 1 to 7 characters: the
    // characters as they are written, their count in the top byte; else 0. Two texts have
    // the same number only when they are the same.
    uint64_t shortNameKey() const
    {
        if ((bits & (HasRow | TextCompact)) != (HasRow | TextCompact)) return 0;
        const CompactText* text = compactText();
        const unsigned n = text->length;
        if (n < 1 || n > 7) return 0;
        // A name kept shared keeps nothing before its characters, which take whole steps of
        // eight bytes: one load holds them all.
        if (text->located == (CompactText::Located | CompactText::Padded)) {
            uint64_t key;
            std::memcpy(&key, reinterpret_cast<const char*>(text) + sizeof(CompactText), sizeof key);
            return (key & ((uint64_t{1} << (8 * n)) - 1)) | static_cast<uint64_t>(n) << 56;
        }
        const char* chars = text->chars();
        // Two loads that overlap when there are fewer characters than they hold together:
        // the bytes they share are the same, so or-ing them keeps each character in its place.
        uint64_t key;
        if (n >= 4) {
            uint32_t low;
            uint32_t high;
            std::memcpy(&low, chars, sizeof low);
            std::memcpy(&high, chars + n - 4, sizeof high);
            key = low | static_cast<uint64_t>(high) << (8 * (n - 4));
        } else if (n >= 2) {
            uint16_t low;
            uint16_t high;
            std::memcpy(&low, chars, sizeof low);
            std::memcpy(&high, chars + n - 2, sizeof high);
            key = low | static_cast<uint64_t>(high) << (8 * (n - 2));
        } else {
            key = static_cast<unsigned char>(chars[0]);
        }
        return key | static_cast<uint64_t>(n) << 56;
    }
    // Turns a compact text 0 (or a view) into a StrStoreEx of its own; null when memory ran
    // out.
    // A place in the relative form is read from lineBase (the store's component is made into
    // a text object of its own, with its places, before anything outside the store can ask).
    static constexpr int UnknownBase = -1;
    StrStoreEx* materialiseText(int lineBase = UnknownBase) const;
    // Fills the empty `full` with what materialiseText would make of text 0, leaving the
    // component as it is; false when memory ran out.
    bool copyCompactText(StrStoreEx* full, int lineBase) const;
    // Text 0 of row 0 as getText gives it, but a compact text (or a view) is copied into
    // `scratch` instead of being made into a text object that the component keeps: null when
    // absent or memory ran out.
    const StrStoreEx* peekFirstText(StrStoreEx* scratch, int lineBase) const;
    // The head of a view's text: its bits and length.
    CompactText viewHead() const
    {
        CompactText kept;
        const unsigned value = static_cast<unsigned>(extra()) & 0xffffu;
        kept.located = static_cast<unsigned char>(CompactText::Located | CompactText::OneFlag |
                                                  ((value & 0x100u) ? CompactText::OneFlagSet : 0));
        kept.length = static_cast<unsigned char>(value);
        return kept;
    }
    void setFirstText(void* text)
    {
        if (bits & HasTail)
            tailPart()->text0 = static_cast<StrStoreEx*>(text);
        else
            setHead(text);
    }
    // Moves row 0 into the tail; false when memory ran out (nothing changes then).
    // own: the component's index in its store, -1 when not known (then a value kept as its
    // distance cannot be moved, and false comes back).
    bool moveToTail(int own = -1);
    ValueList tailValues(int row) const;
    int getValueSlow(int index, int row) const;
    int setValueSlow(int index, int value, int row, int own);
    // Gives up text 0 of row 0: a text kept in the store's blocks is only destroyed.
    void releaseFirstText();

    // A component is 16 bytes. Row 0 in its compact form: text 0 in `head` (with the place
    // of its first character in `place` when it is compact), the values as codes, one value
    // that does not fit a code kept as its distance from the component's index in the
    // extra bits of `word` (a view's length and text flag are kept there instead). Whatever the
    // run never does (a second text, a second such value or one far away, an index beyond the
    // inline ones, more rows, a type beyond the bits) moves row 0 into a tail that `head` then
    // points to. A store's component keeps no index of its own: its place in the store is its
    // index (one handed out, or given another index, has it in its tail; one made alone, in
    // `place` until it gets a row).
    // `word`: `head` in its low 48 bits (no address a process is given reaches beyond them),
    // the extra 16 bits above.
    static constexpr uint64_t HeadMask = (uint64_t(1) << 48) - 1;
    static bool fitsHead(const void* pointer) { return (reinterpret_cast<uintptr_t>(pointer) >> 48) == 0; }
    void* head() const { return reinterpret_cast<void*>(static_cast<uintptr_t>(word & HeadMask)); }
    void setHead(const void* pointer) { word = (word & ~HeadMask) | reinterpret_cast<uintptr_t>(pointer); }
    // The head with the extra bits at once.
    void setWord(const void* pointer, unsigned extraBits)
    {
        word = reinterpret_cast<uintptr_t>(pointer) | (static_cast<uint64_t>(extraBits & 0xffffu) << 48);
    }
    int extra() const { return static_cast<int16_t>(static_cast<uint16_t>(word >> 48)); }
    void setExtra(int value)
    {
        word = (word & HeadMask) | (static_cast<uint64_t>(static_cast<uint16_t>(value)) << 48);
    }
    uint64_t word;
    unsigned place;
    unsigned bits;
};

// The tag range of one tag name.
class StructureStoreTagRangeDataClass {
public:
    explicit StructureStoreTagRangeDataClass(const char* name);

    const StrStore& getName() const { return name; }
    // Component indexes of the open start tags of this name, the top last; -1 for a tag
    // opened by assumption (pushImpliedTag).
    const IntStore& getStack() const { return stack; }
    int getOpenedCount() const { return opened; }
    int getClosedCount() const { return closed; }
    int getOccurrences() const { return occurrences; }

private:
    friend class StructureStoreTagRangeClass;

    StrStore name;
    IntStore stack;
    int opened;       // start tags pushed
    int closed;       // closing tags of this name seen while the entry exists
    int occurrences;  // start tags added, pushed or not
};

// The tag ranges: one entry per tag name, sorted by name without regard to case.
class StructureStoreTagRangeClass {
public:
    StructureStoreTagRangeClass();
    ~StructureStoreTagRangeClass();
    StructureStoreTagRangeClass(const StructureStoreTagRangeClass&) = delete;
    StructureStoreTagRangeClass& operator=(const StructureStoreTagRangeClass&) = delete;

    // Makes the name's entry when absent; unless noStack pushes the index on its stack.
    // 1, or -1000000000 when memory ran out.
    int pushTagRange(const char* name, int componentIndex, int noStack);
    // A start tag that is taken to be open without a component of its own.
    int pushImpliedTag(const char* name) { return pushTagRange(name, -1, 0); }

    // The component index of the open tag of that name, -1 (an implied tag, or "body" under
    // flags 0x2 and 0x4 when no body tag was seen) or -2 (none). Without flag 0x1 a top that
    // is the start tag added last (the tag being checked) is passed over.
    int findOpenTag(const char* name, int flags) const;
    // The same for an entry (flag 0x8 form); a null entry gives -2.
    int findOpenTag(const StructureStoreTagRangeDataClass* entry, int flags) const;
    // As findOpenTag, with anything below -1 turned into -1000000001.
    int findOpenTagIndex(const char* name, int flags) const;
    // 1 when a tag of that name is open (findOpenTagIndex >= -1), else 0.
    int isTagOpen(const char* name, int flags) const;
    // The open start tag at componentIndex, on the stack of that entry (one of this store's),
    // ended without a closing tag of its own: it leaves the stack. false when it is not on it.
    bool endWithoutClosingTag(const StructureStoreTagRangeDataClass* entry, int componentIndex);

    // The entries in their sorted order.
    int getTagRangeCount() const { return static_cast<int>(ranges.size()); }
    const StructureStoreTagRangeDataClass* getTagRange(int index) const;
    // The entry of the name (ignoring case), or null.
    const StructureStoreTagRangeDataClass* findTagRange(const char* name) const;
    int getLastStartTag() const { return lastStartTag; }

protected:
    // The entry of the name, made when absent; null when memory ran out.
    StructureStoreTagRangeDataClass* entryFor(const char* name);
    // pushTagRange, and the removal of the top of the stack, for an entry already found.
    int pushEntry(StructureStoreTagRangeDataClass* entry, int componentIndex, int noStack);
    // pushEntry for a component index of 0 or more and an entry whose stack has room (when it
    // is pushed on): nothing can fail, and nothing is called.
    void pushEntryWithRoom(StructureStoreTagRangeDataClass* entry, int componentIndex, bool noStack)
    {
        lastFound = entry;
        if (!noStack) {
            entry->stack.addValue(componentIndex, nullptr);
            ++entry->opened;
        }
        ++entry->occurrences;
        lastStartTag = componentIndex;
    }
    void popEntry(StructureStoreTagRangeDataClass* entry)
    {
        lastFound = entry;
        const int count = entry->stack.getCount();
        if (count > 0) entry->stack.removeIndex(count - 1);
        ++entry->closed;
    }

    StructureStoreTagRangeDataClass* findEntry(const char* name) const;
    // The components after `index` were given up: a start tag added last among them is
    // forgotten, and `index` stands for it (it is on no stack, as the one forgotten was not).
    void forgetStartTagsAfter(int index)
    {
        if (lastStartTag > index) lastStartTag = index;
    }

private:
    // Enters an entry in the name index; false when the index could not grow (it is then
    // given up and the sorted list searched instead).
    bool indexEntry(StructureStoreTagRangeDataClass* entry);
    // Puts the entries made since the last sort into their places among the others.
    void sortRanges() const;

    // Every entry (owned): the first sortedCount sorted by name without regard to case, the
    // rest in the order they were made. A new name moves no other entry; the order is settled
    // when an entry is asked for by its place, which a run does not do.
    mutable std::vector<StructureStoreTagRangeDataClass*> ranges;
    mutable size_t sortedCount = 0;
    int lastStartTag;  // -2 until a start tag is pushed
    // Every lookup of a name (the placement checks ask for dozens of container names per tag)
    // goes through an open-addressing index of the entries by name, letter case folded.
    struct IndexSlot {
        unsigned hash;
        StructureStoreTagRangeDataClass* entry;  // null: a free slot
    };
    IndexSlot* index;
    int indexCapacity;  // a power of two, 0 without an index
    bool indexBroken;   // the index could not grow: search the list
    // The entry found last: a closing tag's name is looked up by its check and then again to
    // pop its stack, a start tag's by the checks and then to push it.
    mutable StructureStoreTagRangeDataClass* lastFound;
};

// Parts of the style-sheet checks. They are created empty and deleted with the store;
// nothing fills them.
class StyleObject {
public:
    StyleObject();
    ~StyleObject();
    StyleObject(const StyleObject&) = delete;
    StyleObject& operator=(const StyleObject&) = delete;

private:
    StrStoreEx texts[3];
    PointerArrayManager* list;
};

class StyleSelectorGroup {
public:
    StyleSelectorGroup() = default;

private:
    StrStoreEx text;
    PointerArrayManager lists[2];
};

class StructureStore : public StructureStoreTagRangeClass {
public:
    static constexpr int Failed = -1000000000;
    static constexpr int NotFound = -1000000001;
    // What the ways that take a token's characters instead of its text answer when the text
    // must be made and given the usual way (nothing was added).
    static constexpr int NeedsText = -1000000002;

    // The error record (not owned) receives the store's own errors; it may be null.
    explicit StructureStore(ErrorStore* errors);
    ~StructureStore();
    StructureStore(const StructureStore&) = delete;
    StructureStore& operator=(const StructureStore&) = delete;

    // Prepares the store for a run: no components, eight type counters of 0, the given error
    // record. The tag ranges, line locations and located texts are kept. 1, or 0 with error
    // 9805304 or 9805305 in the error record.
    int reset(ErrorStore* errors);

    // The count of a type, -1 when that counter does not exist.
    int getTypeCounter(int type) const;
    // The new count (the counter is made at 0 first), -1 on failure.
    int incrementTypeCounter(int type)
    {
        if (type >= 0 && type < typeCounters.getCount()) return ++typeCounters[type];
        return incrementTypeCounterSlow(type);
    }

    // Adds a component with the text (taken over in every case: deleted when the add fails)
    // and value c at index b and e at index d (indexes below 0 skipped). A start tag (type 0)
    // is pushed on its name's stack unless its end-tag rule (value 0) is 2; a closing tag
    // (type 4) pops its name's stack. The new index, or -1000000000.
    int addComponent(int type, StrStoreEx* text, int b, int c, int d, int e);
    // The same with a copy of the text (without its first skipLeading characters when it has
    // places; a text without them is kept whole) that the store keeps in its own text room:
    // no allocation of a text object per component. getComponentText gives a StrStoreEx that
    // answers as the copy would (a name kept compact is made into one when first asked for).
    int addComponentCopy(int type, const StrStoreEx& text, int skipLeading, int b, int c, int d, int e)
    {
        // The run's start tags (with their end-tag rule and quick close), texts and entities
        // take ways of their own, made for their values.
        if (type == StructureStartTag && b == StructureValueEndTagRule && d == StructureValueQuickClose)
            return addStartTagCopy(text, skipLeading, c, e);
        if (type == StructureText && skipLeading == 0 && b < 0 && d < 0) return addTextCopy(text);
        if (type == StructureEntity && skipLeading == 0 && b == 0 && d < 0) return addEntityCopy(text, c);
        return addAnyComponentCopy(type, text, skipLeading, b, c, d, e);
    }
    // addComponentCopy(StructureText, text, 0, -1, 0, -1, 0) for a piece of text the caller
    // read from a line of its document (lineText, lineLength characters, numbered lineNumber
    // as the text's places number it): when the text's characters stand as they are at its
    // place in that line, the component keeps a view of them instead of a copy. The line's
    // characters must then stay as they are, and where they are, for as long as the store
    // holds its components (until releaseComponents, reset or its end); every text asked of
    // the component is the one the copy would give.
    int addTextOfLine(const StrStoreEx& text, const char* lineText, int lineLength, int lineNumber);
    // The same for a one-line text the caller has not made: its length characters (no
    // terminator among them) at column `column` (from 1) of the line whose place is
    // lineLocation, and the text's flag value 0 (0 or 1), as StrStoreEx::appendWithLoc(chars,
    // length, lineLocation moved to that column) and that flag would make the text. The
    // characters are kept as a view, under the same terms. The new index, -1000000000, or
    // NeedsText (nothing added) when the component cannot be a view: the caller then makes
    // the text and gives it to the other form.
    int addTextOfLine(const char* chars, int length, const SpecificLocation& lineLocation, int column,
                      int flag);
    // addComponentCopy(StructureEntity, text, 0, 0, value0, -1, 0) for the text that
    // StrStoreEx::appendWithLoc(chars, length, place) makes of an empty one (length 1 or more
    // characters that do not lie in the store), without making that text: the same component,
    // the same index or -1000000000.
    int addEntityNamed(const char* chars, int length, const SpecificLocation& place, int value0);
    // The same as filling makeComponentText's text with source.assignRangeWithLoc(its
    // characters from `first` to the end) and adding it with addComponent, without the cut:
    // a source of one plain place gives the compact (or shared) text straight from its
    // characters. `first` is 1 or more and leaves at least one character.
    int addComponentCut(int type, const StrStoreEx& source, int first, int b, int c, int d, int e);
    // A closing tag's name as addComponentCut(StructureClosingTag, token, first, -1, 0, -1, 0)
    // keeps it, looked up once both to find its open start tag and to add it.
    class ClosingName {
    public:
        ClosingName() = default;

    private:
        friend class StructureStore;
        void* shared = nullptr;  // the shared name, null when it is not kept as one
        unsigned place = 0;      // the place of its first character, as the component keeps it
    };
    // The open start tag of the name of a closing tag cut from the token (its characters from
    // `first` on) as findOpenTag(name, 0x1) gives it (an index, -1 or -2), read from the range
    // of the name as it is written; -3 when it must be asked by the name (the name is not
    // shared, or its range is not known yet). What the closing tag is added with goes to
    // *closing.
    [[gnu::always_inline]] int findOpenTagOfClosing(const StrStoreEx& token, int first, ClosingName* closing)
    {
        const int length = token.getStringLength() - first;
        // (The cut keeps none of the token's flags.)
        int line = 0;
        int column = -1;
        if (first < 1 || length < 1 || length > MaxCompactLength ||
            !token.plainPlaceOfInnerCut(&line, &column)) {
            closing->shared = nullptr;
            return -3;
        }
        if (column != -1) column += first;
        return findOpenTagOfClosing(token.getString() + first, length, line, column, closing);
    }
    // The same for a name given by its characters (length of them, no terminator among them and
    // none needed behind them), the first one at the plain place of that line and column (a
    // column of -1 or from 1), as the cut of a token of one plain place would hold them.
    [[gnu::always_inline]] int findOpenTagOfClosing(const char* chars, int length, int line, int column,
                                                    ClosingName* closing)
    {
        closing->shared = nullptr;
        unsigned place = 0;
        // (Only the component's own forms: a place in the relative form belongs to the index it
        // is made for, which the closing tag gets when it is added, on the long way.)
        if (length < 1 || length > MaxCompactLength || !StructureComponent::packPlace(line, column, &place))
            return -3;
        // Most closing tags close the start tag added last, and then its name is at hand.
        SharedName* name = lastStartName;
        if (!name || name->text.length != length ||
            !equalShortBytes(name->chars(), chars, static_cast<size_t>(length)))
            name = sharedName(chars, length);
        if (!name) return -3;
        closing->shared = name;
        closing->place = place;
        const StructureStoreTagRangeDataClass* range = name->range;
        if (!range) return -3;
        const IntStore& stack = range->getStack();
        const int count = stack.getCount();
        return count > 0 ? stack.getValue(count - 1) : -2;
    }
    // addComponentCut(StructureClosingTag, token, first, -1, 0, -1, 0) for a token that has not
    // changed since findOpenTagOfClosing gave `closing` for it.
    // (Made in place by the caller for the usual closing tag: its name's range known, no text
    // pending and a slot left in the current block.)
    [[gnu::always_inline]] int addClosingTag(const StrStoreEx& token, int first, const ClosingName& closing)
    {
        if (!closing.shared) return addClosingTagSlow(token, first, closing);
        return addClosingTag(closing);
    }
    // The same for a closing tag whose name findOpenTagOfClosing looked up by its characters:
    // the new index or -1000000000, or NeedsText (nothing added) when the name is not kept as a
    // shared one, and the closing tag must be added with its text (addComponentCut).
    [[gnu::always_inline]] int addClosingTag(const ClosingName& closing)
    {
        const SharedName* name = static_cast<const SharedName*>(closing.shared);
        if (!name) return NeedsText;
        StructureStoreTagRangeDataClass* entry = name->range;
        if (!entry || pendingText || componentCount >= blockLimit ||
            StructureClosingTag >= typeCounters.getCount())
            return addClosingTagShared(closing);
        // What addComponentAt makes of a closing tag without values and with a shared name.
        using Component = StructureComponent;
        static_assert(StructureClosingTag <= Component::MaxBitsType, "a closing tag is written as bits");
        const int index = componentCount;
        Component* component = new (blockItems + (index - blockFirst)) Component(Component::InStore());
        component->bits = Component::HasRow | Component::TextCompact |
                          (static_cast<unsigned>(StructureClosingTag + 1) << Component::TypeShift);
        component->setWord(&name->text, 0);
        component->place = closing.place;
        componentCount = index + 1;
        lastComponent = index;
        if (++typeCounters[StructureClosingTag] < 0) return Failed;
        popEntry(entry);
        return index;
    }
    int addClosingTagSlow(const StrStoreEx& token, int first, const ClosingName& closing);
    // addClosingTag for a name kept as a shared one, the long way.
    int addClosingTagShared(const ClosingName& closing);
    // A start tag's name as it is written, looked up once ahead of the tags that have it: the
    // shared record addComponentCopy would take for it. A caller may keep it for as long as
    // holdsStartName says it is good (the store's components and names being given up ends
    // it, whichever store made it).
    class StartName {
    public:
        StartName() = default;

    private:
        friend class StructureStore;
        void* shared = nullptr;  // the shared name, null when the name is not kept as one
        unsigned epoch = 0;      // the store's namesEpoch when made
    };
    // Looks the name up (1 to MaxCompactLength characters without a terminator): 1 when it is
    // kept as a shared name, 0 when it is not (the name then takes the usual way).
    int prepareStartName(const char* chars, int length, StartName* name);
    bool holdsStartName(const StartName& name) const { return name.shared && name.epoch == namesEpoch; }
    // addComponentCopy(StructureStartTag, text, 0, StructureValueEndTagRule, rule,
    // StructureValueQuickClose, quickClose) for a text whose characters are those `name` was
    // prepared with: the name is not looked up again when the text is one plain place. A
    // name the store does not hold (not prepared yet, or given up since) is prepared from
    // the text's characters first.
    int addStartTagNamed(const StrStoreEx& text, StartName* name, int rule, int quickClose);
    // An empty text for the next component, to be filled and given to addComponent, which
    // then keeps its contents in the text room (as addComponentCopy keeps a copy) without a
    // text object of its own. It stays valid until a component is added or another text is
    // made; one never added is given up then (never delete it). Null when memory ran out.
    StrStoreEx* makeComponentText();

    // The `list` arguments name the component list and must be 0.
    int getComponentCount(int list) const { return list == 0 ? componentCount : Failed; }
    StructureComponent* getComponent(int index, int list) const;
    // -1000000000 when there is no such component.
    int getComponentType(int index) const
    {
        if (index < 0 || index >= componentCount) return Failed;
        int offset = 0;
        const int k = blockOf(index, &offset);
        return componentsOfBlock(k)[offset].getType();
    }
    // Text 0 or 1 of row 0, null when absent.
    StrStoreEx* getComponentText(int index, int list, int which) const;
    // Text 0 of row 0 of the component at that index to read once: a compact one is copied
    // into the empty `scratch` (which the caller keeps while it reads) instead of being kept
    // as a text object of its own, which would cost every component asked a hundred bytes.
    // Null when absent or memory ran out.
    const StrStoreEx* peekComponentText(int index, StrStoreEx* scratch) const;
    // The string of text 0 of row 0 (null when absent), read where the text is kept: asking
    // for a name this way makes no text object of a compact one.
    const char* getComponentName(int index, int list) const;
    // The second line of the position of the text's first character, -1 when absent.
    int getComponentLine(int index, int list) const;
    SpecificLocation getComponentLocation(int index, int position, int list, int row, int which,
                                          int mode) const;
    // The own index of the component at that position, -1000000001 when none.
    int getComponentIndexAt(int position) const;
    // Value list 1; -1000000000 when the component or row is absent.
    int getComponentValue(int index, int valueIndex, int row) const
    {
        StructureComponent* component = componentAt(index);
        return component ? component->valueAt(valueIndex, row, index) : Failed;
    }
    // Two values of row 0 with one look-up of the component: the first, and the second in
    // *second; both -1000000000 when the component is absent.
    int getComponentValues(int index, int first, int secondIndex, int* second) const
    {
        const StructureComponent* component = componentAt(index);
        if (!component) {
            *second = Failed;
            return Failed;
        }
        *second = component->valueAt(secondIndex, 0, index);
        return component->valueAt(first, 0, index);
    }
    // 1, -1000000000 when absent.
    int setComponentValue(int index, int valueIndex, int value, int row, int list)
    {
        StructureComponent* component = list == 0 ? componentAt(index) : nullptr;
        if (!component) return Failed;
        if (component->setValueFast(valueIndex, value, row, index)) return 1;
        return setComponentValueSlow(index, component, valueIndex, value, row);
    }
    // A closing tag (component `closing`) closed the start tag at `open`: its value 1 is set
    // to 1 and value 6 to `closing`, with one look-up of the component. Its end-tag rule
    // (value 0), or -1000000000 when it is absent or a value cannot be stored.
    int closeStartTag(int open, int closing)
    {
        // Mostly a start tag in its compact form, closed in one step.
        if (static_cast<unsigned>(open) < static_cast<unsigned>(componentCount)) {
            int offset = 0;
            const int k = blockOf(open, &offset);
            const int rule = componentsOfBlock(k)[offset].closeFast(closing, open);
            if (rule != Failed) return rule;
        }
        return closeStartTagSlow(open, closing);
    }
    // What visitStartTagsWithin tells its visitor to do next.
    enum class WalkStep { Next, NextSkipped, EndTrue, EndFalse };
    // Calls visit(index, nameKey) for each start tag after `open` on the level of its contents:
    // a start tag closed by a closing tag is passed over with everything up to that closing
    // tag, unless the visitor answered NextSkipped for it (then only the tag itself). nameKey
    // is the tag's name as one number (1 to 7 characters kept compact, see the component's
    // shortNameKey), 0 when it has none. EndTrue or EndFalse stops the walk with that answer;
    // false when the walk went to the end.
    template <class Visit>
    bool visitStartTagsWithin(int open, Visit visit) const
    {
        for (int k = open + 1; k < componentCount; ++k) {
            int offset = 0;
            const int b = blockOf(k, &offset);
            const StructureComponent& component = componentsOfBlock(b)[offset];
            if (component.getType() != StructureStartTag) continue;
            const WalkStep step = visit(k, component.shortNameKey());
            if (step == WalkStep::EndTrue) return true;
            if (step == WalkStep::EndFalse) return false;
            if (step == WalkStep::Next && component.isClosedAt(k)) {
                const int closedBy = component.valueAt(StructureValueCloseB, 0, k);
                if (closedBy > k) k = closedBy;
            }
        }
        return false;
    }
    // The name of the component at that index as the component's shortNameKey gives it: 0
    // when the component is absent, or its name is not kept compact or is longer.
    uint64_t getShortNameKey(int index) const
    {
        const StructureComponent* component = componentAt(index);
        return component ? component->shortNameKey() : 0;
    }
    // -1, 0 or 1 comparing text `which` of both (byte by byte when exact, else ignoring
    // case); -1000000000 when either component or text is absent.
    int compareComponentTexts(int indexA, int indexB, int exact, int which) const;
    // Looking back from the last component to the one after `index`: the first start tag
    // whose end tag is required (value 0 is 0) and that is not closed (value 1 is not 1).
    // With the flag, one already reported for nesting (value 2 is 1) gives -1000000001.
    // -1000000001 when none; -1000000000 when `index` is no component.
    int findEnclosingOpenTag(int index, int flag) const;
    // The first start tag at or after `from` that is not closed (value 1 is not 1), read from
    // the blocks' type bytes without a look at the other components; -1000000001 when none.
    int findUnclosedStartTag(int from) const;
    int mapComponentIndex(int index) const { return index; }
    int getLastComponent() const { return lastComponent; }

    // Appends the outline of the tags to the target: each closed start tag begins a line at
    // its depth ("| " per level), its closing tag begins a line one level less deep (or, with
    // the compact flag, follows on the line it is on). Tags never closed, and entities with
    // their flag, begin a line one level deeper right after a closed start tag and otherwise
    // follow on the current line. Ends with an empty line. Every outline line that begins
    // with a component is mapped to that component's place and depth.
    // 1; 0 when the line-location list cannot be made, a line cannot be added, or there is
    // no target.
    int writeStructureText(FileStore* target, int flags);
    // For a line (from 0) of the text the last structure text went into: selector 1 the
    // document line, 2 the column, 4 the depth. -1 when the selector has none of these bits,
    // no structure text was written, or no component begins that line.
    int getLineLocation(int line, int selector) const;
    // Moves the line places of the last structure text down by `lines` lines, for the copy
    // of that text which begins that many lines earlier in another text. Places that would
    // come before the first line are dropped.
    void moveLineLocationsUp(int lines);

    ErrorStore* getErrorStore() const { return errors; }

    // Whether the store keeps a component of every token (as it does until told otherwise) or
    // only those of start and closing tags: texts, entities, declarations and tags in ignored
    // sections are then counted (getTypeCounter) and not kept. Only the outline reads them
    // back, and the checks read no place between two tags but by the order of the tags: a
    // run that writes no outline keeps the tags only. The adding functions then answer, for
    // a token not kept, the index the next component will have.
    void setTagsOnly(bool only) { tagsOnly = only; }
    // Gives up the contents of the element whose start tag, at `open`, was just closed by the
    // component added last, for a run that will not read them again: every component after
    // `open`, except the start tags of elements without content (end tag forbidden) that are
    // neither closed by a slash nor left out of the end-of-document checks, which those checks
    // still visit; they move up, in their order, to follow `open`. The indexes after the last of
    // them are handed out again, and `open`'s closing index becomes the last of them (so a walk
    // that steps over the closed element still steps over them). The index of the last
    // component kept; -1000000000 (nothing changed) when a component was handed out, `open` is
    // not a start tag closed by the component added last, or nothing follows it.
    // With the text room's mark taken just after `open` was added (textMark), the room taken
    // since is given back too when nothing after `open` is kept.
    int dropClosedContents(int open, const Arena::Mark* textAfterOpen = nullptr);
    Arena::Mark textMark() const { return textArena.mark(); }

    // Frees the components once their run is over and its texts are written: a result keeps
    // only what can still be asked of it (the type counters, the tag ranges with their counts,
    // the outline line places), not a component per token of the document. Afterwards the
    // store holds no components.
    void releaseComponents();

private:
    // Components live in blocks that double in size: block k holds 64 << k of them, so an
    // index finds its block from its highest bit and nothing is ever moved or copied. Walks
    // over the types read them from the components' bits.
    static constexpr int FirstBlockShift = 6;
    static constexpr int MaxBlocks = 25;
    static constexpr int MaxComponents = 0x7fff0000;
    // Component texts up to this length are kept in compact form when they can be.
    static constexpr int MaxCompactLength = 255;
    static constexpr size_t FirstTextChunk = 16384;
    static constexpr size_t LastTextChunk = 1 << 20;
    static int blockOf(int index, int* offset)
    {
        const unsigned j = static_cast<unsigned>(index) + (1u << FirstBlockShift);
        const int k = 31 - __builtin_clz(j) - FirstBlockShift;
        *offset = static_cast<int>(j - (1u << (k + FirstBlockShift)));
        return k;
    }
    static int blockSize(int k) { return 1 << (k + FirstBlockShift); }
    StructureComponent* componentsOfBlock(int k) const
    {
        return reinterpret_cast<StructureComponent*>(blocks[k]);
    }
    StructureComponent* componentAt(int index) const
    {
        if (index < 0 || index >= componentCount) return nullptr;
        int offset = 0;
        const int k = blockOf(index, &offset);
        return componentsOfBlock(k) + offset;
    }
    // The slot for the component at index componentCount, its block made when needed; null
    // when memory ran out.
    StructureComponent* slotForNext()
    {
        // Within the block the last slot came from, no block needs finding.
        if (componentCount < blockLimit) {
            return blockItems + (componentCount - blockFirst);
        }
        return slotForNextSlow();
    }
    StructureComponent* slotForNextSlow();
    // Room of that many bytes, aligned to `align` (1 or a power of two up to 16), in the text
    // room, which is given back whole with the components; null when memory ran out.
    void* textRoom(size_t bytes, size_t align) { return textArena.take(bytes, align); }
    int incrementTypeCounterSlow(int type);
    // A compact copy of the text (without its first skipLeading characters) when the copy
    // behaves exactly as a StrStoreEx copy would for everything asked of a component text;
    // null when it would not, or memory ran out.
    // anyPlace: also a text whose place is not one plain record (the long way).
    // The place of the first character goes to the component (NoPlace: the text keeps it, or
    // has none). shareName: a name (anyPlace is then set too) that may be shared with the
    // components that have the same name as it is written; *shared is then its record, or
    // null for a text of its own.
    struct SharedName;
    // (Made inline where a component is added.)
    inline CompactText* makeCompactText(const StrStoreEx& text, int skipLeading, bool anyPlace,
                                        bool shareName, unsigned* place, SharedName** shared,
                                        const char** chars);
    // makeCompactText for a text of 1 to MaxCompactLength characters that is not one plain
    // place with nothing else to keep.
    CompactText* makeCompactTextSlow(const StrStoreEx& text, int length, unsigned* placeBits);
    // addStartTagNamed for any start tag its straight run does not take.
    [[gnu::noinline]] int addStartTagNamedSlow(const StrStoreEx& text, StartName* name, int rule,
                                               int quickClose);
    // The ways of addComponentCopy.
    int addStartTagCopy(const StrStoreEx& text, int skipLeading, int rule, int quickClose);
    int addTextCopy(const StrStoreEx& text);
    // addTextCopy for any text its straight run does not take (kept apart, so that the run
    // stays short).
    [[gnu::noinline]] int addTextCopySlow(const StrStoreEx& text);
    int addEntityCopy(const StrStoreEx& text, int value0);
    // Adds an entity whose name is kept shared, at a packed place, in the current block (the
    // caller has checked there is room and that value0 can be coded): its index, or Failed.
    [[gnu::always_inline]] inline int addSharedEntity(const SharedName* name, unsigned place, int value0);
    // Adds a text component at a packed place in the current block (the caller has checked
    // there is room): its text word (a compact text or the line's characters, with its extra
    // bits) and TextCompact or TextView. Its index.
    [[gnu::always_inline]] inline int addTextComponent(const void* word, unsigned extraBits, unsigned place,
                                                       unsigned textBits);
    int addAnyComponentCopy(int type, const StrStoreEx& text, int skipLeading, int b, int c, int d, int e);
    // addComponentCopy and addComponentCut, made inline where they are called.
    inline int addComponentCopyOf(int type, const StrStoreEx& text, int skipLeading, int b, int c, int d,
                                  int e);
    inline int addComponentCutOf(int type, const StrStoreEx& source, int first, int b, int c, int d, int e);
    // The shared record of a name of 1 to MaxCompactLength characters, made when it is new;
    // null for a name with a terminator among its characters, or when memory ran out.
    [[gnu::always_inline]] SharedName* sharedName(const char* chars, int length)
    {
        const uint64_t hash = charsHash(chars, length);
        if (sharedNames.capacity() > 0) {
            // The first entry of the same hash and length; its characters are compared after
            // the walk, so the walk itself calls nothing.
            unsigned slot = sharedNames.slotOf(hash);
            SharedName* name;
            while ((name = sharedNames.at(slot).item) != nullptr &&
                   (sharedNames.at(slot).hash != hash || name->text.length != length))
                slot = sharedNames.next(slot);
            // Up to eight characters the hash tells them apart exactly.
            if (name) {
                if (length <= 8 || std::memcmp(name->chars(), chars, static_cast<size_t>(length)) == 0)
                    return name;
                return sharedNameFrom(sharedNames.next(slot), chars, length, hash);
            }
        }
        return addSharedName(chars, length, hash);
    }
    // sharedName's walk on from that slot, for a long name whose hash matched another's.
    SharedName* sharedNameFrom(unsigned slot, const char* chars, int length, uint64_t hash);
    SharedName* addSharedName(const char* chars, int length, uint64_t hash);
    // The hash of a name's characters as they are written. Every step keeps the value apart
    // (a multiplication by an odd number, a shift folded in): names of up to eight characters
    // and the same length have the same hash only when they are the same.
    static uint64_t charsHash(const char* chars, int length)
    {
        constexpr uint64_t Multiplier = 0x9e3779b97f4a7c15ULL;
        uint64_t h = static_cast<uint64_t>(length) * Multiplier;
        int i = 0;
        for (; i + 8 < length; i += 8) {
            uint64_t v;
            std::memcpy(&v, chars + i, sizeof v);
            h = (h ^ v) * Multiplier;
            h ^= h >> 29;
        }
        h = (h ^ lastCharsKey(chars + i, length - i)) * Multiplier;
        return h ^ (h >> 32);
    }
    // The last 1 to 8 characters of a name as one value (0 for none): two pieces of four (or
    // of two) that overlap when there are fewer, or the one character. For one count of characters the
    // same characters give the same value, and only they do.
    static uint64_t lastCharsKey(const char* chars, int n)
    {
        if (n >= 4) {
            uint32_t low;
            uint32_t high;
            std::memcpy(&low, chars, sizeof low);
            std::memcpy(&high, chars + n - 4, sizeof high);
            return low | static_cast<uint64_t>(high) << 32;
        }
        if (n >= 2) {
            uint16_t low;
            uint16_t high;
            std::memcpy(&low, chars, sizeof low);
            std::memcpy(&high, chars + n - 2, sizeof high);
            return low | static_cast<uint64_t>(high) << 16;
        }
        return n == 1 ? static_cast<unsigned char>(chars[0]) : 0u;
    }
    // A copy of the text in the text room; null when memory ran out.
    StrStoreEx* copyIntoTextRoom(const StrStoreEx& text);
    // `text` is a StrStoreEx, or a CompactText when textState has TextCompact; the name is
    // the text's string.
    // `place` is the place of a compact text's first character as the component keeps it;
    // `shared` the record of a shared name, or null.
    inline int addComponentAt(StructureComponent* slot, int type, void* text, unsigned textState,
                              const char* name, unsigned place, SharedName* shared, int b, int c, int d,
                              int e);
    int setComponentValueSlow(int index, StructureComponent* component, int valueIndex, int value, int row);
    // closeStartTag for a component closeFast cannot close (or none).
    int closeStartTagSlow(int open, int closing);
    // Remembers that the component at that index holds memory of its own (a text object, a
    // tail) to give back when the components go.
    void noteOwner(int index) const;
    // Destroys every component and gives back the blocks.
    void destroyComponents();
    // The string of a text of the component at that index (getTextString), with the text
    // object it may make noted.
    const char* textStringOf(int index, StructureComponent* component, int which) const;
    // The own index of the store's component at that index.
    static int ownIndexOf(const StructureComponent& component, int index);

    PointerArrayManager styleObjects;         // owned StyleObject
    PointerArrayManager styleSelectorGroups;  // owned StyleSelectorGroup
    int styleValue;                           // 0; belongs to the style-sheet checks
    int lastComponent;
    IntStore typeCounters;  // index = type
    // Gives up a text made by makeComponentText that was not added.
    void dropPendingText()
    {
        if (pendingText) destroyPendingText();
    }
    void destroyPendingText();
    char* blocks[MaxBlocks];  // the component blocks, null until needed
    // The text room: compact texts and copied texts, whose room taken after a start tag goes
    // when that element's contents are given up; and the shared names, which stay.
    Arena textArena;
    Arena nameArena;
    int componentCount;
    // The block slotForNextSlow found last: its first index, the index after its last slot
    // (0 when none was found since the components went) and its components.
    int blockFirst;
    int blockLimit;
    StructureComponent* blockItems;
    StrStoreEx* pendingText;  // made by makeComponentText for the next component, or null
    // Where makeComponentText makes its text: the text is kept in compact form or copied
    // into the text room when it is added.
    alignas(StrStoreEx) unsigned char pendingRoom[sizeof(StrStoreEx)];
    // The document line, column and depth of the component that begins each outline line,
    // by outline line: all a result is asked about them. The list begins at the first line
    // the outline can reach (lineLocationBase), so the lines of a report before it take no
    // room, and it is made once with room for a line per component the outline shows.
    // The column and depth share one number; a line whose column or depth does not fit it
    // keeps them in a list of its own (farLines).
    struct LineEntry {
        int line;
        unsigned columnAndDepth;  // Unmapped for a line no component begins, or FarLine
    };
    static constexpr unsigned Unmapped = 0xffffffffu;
    static constexpr unsigned FarLine = 0xfffffffeu;
    static constexpr int LineDepthBits = 12;
    // The number of a column and depth, or false when they do not fit it.
    static bool packLine(int column, int depth, unsigned* packed)
    {
        constexpr int DepthOffset = 1 << (LineDepthBits - 1);
        if (column < -1 || column > (1 << (32 - LineDepthBits)) - 3 || depth < -DepthOffset ||
            depth >= DepthOffset)
            return false;
        *packed =
            (static_cast<unsigned>(column + 1) << LineDepthBits) | static_cast<unsigned>(depth + DepthOffset);
        return true;
    }
    // Maps the outline line (one the list has not mapped yet) to the place and depth; 1, or
    // 0 when the list cannot grow.
    int recordLineLocation(int line, int documentLine, int column, int depth)
    {
        const int at = line - lineLocationBase;
        unsigned packed = 0;
        if (packLine(column, depth, &packed)) {
            if (at >= 0 && at < lineLocationCount) {
                if (lineLocations[at].columnAndDepth == Unmapped)
                    lineLocations[at] = LineEntry{documentLine, packed};
                return 1;
            }
            if (at == lineLocationCount && at < lineLocationCapacity) {
                lineLocations[at] = LineEntry{documentLine, packed};
                lineLocationCount = at + 1;
                return 1;
            }
        }
        return recordLineLocationSlow(line, documentLine, column, depth);
    }
    int recordLineLocationSlow(int line, int documentLine, int column, int depth);
    // The column and depth of the lines that do not fit a number, by their index in the list
    // (sorted).
    struct FarLineEntry {
        int index;
        int column;
        int depth;
    };
    FarLineEntry* farLines;
    int farLineCount;
    int farLineCapacity;
    // Gives the line places list exactly the room its lines need.
    void trimLineLocations();
    LineEntry* lineLocations;  // null until a structure text is written
    int lineLocationBase;      // the outline line of lineLocations[lineLocationSkip]
    int lineLocationSkip;      // entries dropped from the front by moveLineLocationsUp
    int lineLocationCount;
    int lineLocationCapacity;
    PointerArrayManager locatedTexts;  // owned StrStoreEx
    ErrorStore* errors;

    // A name kept once for every component that has it as it is written: its text (with
    // places, which each component keeps), and the tag range of the name once it is known,
    // so that adding a start or closing tag of the name needs no look-up of its range.
    struct SharedName {
        StructureStoreTagRangeDataClass* range;
        CompactText text;  // its characters follow
        // The characters: a shared name keeps nothing else in its text.
        const char* chars() const { return reinterpret_cast<const char*>(&text) + sizeof(CompactText); }
    };
    // The shared names, by the hash of their characters (short names of one length differ
    // only in the hash's high bits, which pick the slot); the records live in the text room.
    HashSlots<SharedName> sharedNames;
    SharedName* lastStartName;  // of the start tag added last when it shares its name, or null
    // Changes whenever the shared names are given up (a number no other store had before),
    // so that a StartName made before says it is no longer good.
    unsigned namesEpoch;
    static unsigned newNamesEpoch();
    // The components that hold memory of their own, by index (they may appear twice), so
    // that giving back the components need not visit every one. Once a component was handed
    // out to a caller (who may make it hold memory) every component is visited instead.
    mutable int* owners;
    mutable int ownerCount;
    mutable int ownerCapacity;
    mutable bool handedOut;
    bool tagsOnly = false;  // setTagsOnly
    // A token of that type counted and not kept (tagsOnly): the index the next component
    // will have, or Failed.
    [[gnu::noinline]] int countOnly(int type);

    // The places in the relative form: each stretch of 2^RelativeStretchShift component
    // indexes has a base line, which the components of the stretch at or after firstReader
    // read. A component added at an index (or moved there) with nothing live after it in its
    // stretch may start the base again once no live component reads it: the indexes handed
    // out again after closed contents went keep their places as near their base as a page
    // that keeps every component.
    static constexpr int RelativeStretchShift = 10;
    struct LineBase {
        int line;
        int firstReader;
    };
    LineBase* lineBases = nullptr;
    int lineBaseCount = 0;
    int lineBaseOf(int index) const
    {
        const int stretch = index >> RelativeStretchShift;
        return stretch < lineBaseCount ? lineBases[stretch].line : 0;
    }
    // The place of a compact text's first character for the component at `index` (the next
    // one, or one moved there with nothing live after it in its stretch): the component's
    // own forms first, else the relative form; false when none holds it.
    bool packPlaceAt(int line, int column, int index, unsigned* place)
    {
        return StructureComponent::packPlace(line, column, place) || packRelativeAt(line, column, index, place);
    }
    [[gnu::noinline]] bool packRelativeAt(int line, int column, int index, unsigned* place);
    // A component in the relative form is made into a text object with its places before it
    // answers for its text by itself (outside the store, or through getText).
    void settlePlace(int index, StructureComponent* component) const
    {
        if (component->placeIsRelative() &&
            (component->bits & (StructureComponent::TextCompact | StructureComponent::TextView)))
            component->materialiseText(lineBaseOf(index));
    }
};

[[gnu::always_inline]] inline int StructureStoreTagRangeClass::pushEntry(
    StructureStoreTagRangeDataClass* entry, int componentIndex, int noStack)
{
    lastFound = entry;  // the checks of the next tag ask for the name again
    if (!noStack) {
        // A tag nested in itself again and again grows its stack by doubling, not by the
        // store's small steps.
        IntStore& stack = entry->stack;
        if (stack.getCount() >= stack.getCapacity() && stack.getCapacity() >= 16 &&
            !stack.reserve(2 * stack.getCapacity(), 1))
            return StructureStore::Failed;
        if (!stack.addValue(componentIndex, nullptr)) return StructureStore::Failed;
        if (componentIndex >= 0) ++entry->opened;
    }
    if (componentIndex >= 0) ++entry->occurrences;
    lastStartTag = componentIndex;
    return 1;
}
