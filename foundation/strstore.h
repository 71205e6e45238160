#pragma once

// StrStore: the engine's one string class. An owned, growable buffer of 8-bit characters,
// always NUL-terminated and length-counted. Operations report by their integer result and
// never throw; memory exhaustion comes back as 0 (setStringLength: -1000000000) with the
// string left as it was. Character classes (white space, printable, letter case) are those
// of the C locale, whatever locale the process runs in.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

// Whether two pieces of `length` bytes are the same. Names are short: they are compared in
// place, in pieces of four, two and one bytes, rather than through a library call.
inline bool equalShortBytes(const char* a, const char* b, std::size_t length)
{
    for (; length >= 4; a += 4, b += 4, length -= 4) {
        std::uint32_t x, y;
        std::memcpy(&x, a, 4);
        std::memcpy(&y, b, 4);
        if (x != y) return false;
    }
    if (length & 2) {
        std::uint16_t x, y;
        std::memcpy(&x, a, 2);
        std::memcpy(&y, b, 2);
        if (x != y) return false;
        a += 2;
        b += 2;
    }
    return !(length & 1) || *a == *b;
}

// Callback of decodeEntities: receives the bare name of an entity the built-in table does
// not know (the text between '&' and ';', both excluded) and answers non-zero when the caller
// accepts that name.
typedef int (*EntityTestFunction)(const char* name);

// One named character entity of the built-in table.
struct CharacterEntity {
    const char* name;  // matched case-sensitively; the last entry has an empty name
    int value;         // the byte value
};

// quot, amp, lt, gt, then the 96 ISO 8859-1 entities (values 160..255), then an entry with
// an empty name: 101 entries in all. There is no apos.
extern const CharacterEntity CharacterEntityTable[];

class StrStore {
public:
    // Empty, capacity 32. Made and dropped by the million: both cost next to nothing.
    StrStore() : length(0), capacity(InlineCapacity) { storage.inlineText[0] = 0; }
    StrStore(const char* text);          // capacity 32, then setString (null: empty)
    StrStore(int unused, int capacity);  // empty with the given capacity (below 1: 1)
    StrStore(const StrStore& other);     // capacity cut to length + 1 when the source's
                                         // capacity exceeds twice its length
    ~StrStore()
    {
        if (!isInline()) std::free(storage.block);
    }

    // Access. Callers may write into the buffer directly (up to capacity - 1 characters)
    // and then call updateLength().
    char* getString() { return data(); }
    const char* getString() const { return data(); }
    int getStringLength() const { return length; }
    int getCapacity() const { return capacity; }

    // Assignment. The core form returns 1, or 0 when memory ran out.
    int setString(const char* text);
    // A StrStoreEx derives from StrStore, so the StrStore forms below also serve it.
    StrStore& operator=(const char* text);
    StrStore& operator=(const StrStore& other);
    StrStore& operator=(int value);  // "%d"
    StrStore& operator=(char c);     // one character; NUL gives the empty text
    int setNumber(int value);        // "%d"

    // Append. The core form returns 1, or 0 when memory ran out.
    int addString(const char* text, int count = -1);  // count < 0: up to the terminator
    StrStore& operator<<(char c);
    StrStore& operator<<(const char* text);
    StrStore& operator<<(int value);  // "%d"
    StrStore& operator<<(const StrStore& other);

    int assignRange(const char* first, const char* last);  // first..last, both included
    // setString for the first n (0 or more) characters of a text outside this string's
    // buffer, which may end earlier at a terminator; a short one is copied without a call.
    // 1, or 0 when memory ran out (the string then stays as it was).
    int setPiece(const char* source, int n) { return setUpTo(source, n) >= 0 ? 1 : 0; }
    // setPiece for n (0 or more) characters known to hold no terminator: nothing is looked
    // for among them. 1, or 0 when memory ran out (the string then stays as it was).
    inline __attribute__((always_inline)) int setPlainPiece(const char* source, int n)
    {
        char* text;
        if (capacity <= InlineCapacity) {
            if (n >= capacity) return setCounted(source, n);
            text = storage.inlineText;
        } else {
            if (n > InlineCapacity || capacity > 1024) return setCounted(source, n);
            text = storage.block;
        }
        if (n > 0) copyBytes(text, source, n);
        text[n] = 0;
        length = n;
        return 1;
    }
    int clear()
    {
        length = 0;
        data()[0] = 0;
        return 1;
    }
    // Prepares the buffer for direct writing: length size - 1, filled with *fill when given.
    // 0 for a size below 1, -1000000000 when memory ran out.
    int setStringLength(int size, const char* fill = nullptr);
    int updateLength();

    // Comparison and access.
    int operator==(const char* other) const;
    int operator!=(const char* other) const;
    int operator!=(const StrStore& other) const;
    int isEqualNoCase(const char* other) const;
    char getChar(int index) const;  // 0 outside 0..length
    int containsChar(char c) const;
    int hasUpperCase() const;
    // Flag 4: ignore case; flag 2: match only at the very end; flag 1: no effect of its own.
    // The position, or -1; 0 for a null text.
    int findString(const char* search, int flags) const;

    // Editing in place.
    int replaceChar(char from, char to);
    // caseFlag 1 compares exactly, any other value ignores case. Number replaced, -1 for a
    // null search text.
    int replaceAll(const char* search, const char* replacement, int caseFlag);
    int replaceSections(const char* startMarker, const char* endMarker, const char* replacement);
    int collapseWhitespace(int flags);  // flag 1: quoted sections stay as they are
    int trim(int mode);                 // 0 both ends, 1 start only, 2 end only
    int removeNonPrintable();
    int toLowerCase();
    // Flag 1: drop the last n characters; flag 2: drop the leading run of blanks and '|'.
    int removeChars(int n, int flags);
    int removeEnding(const char* ending, int flags);
    int removeLastPathElement(int flags);  // flag 1: '\', flag 2: '/' (2 wins); -1 without
    // Reads one text block (int32 tag 1, int32 length 0..100000, the characters).
    int readFromFile(FILE* file);

    // New strings.
    // Flag 1: stop at '\'; flag 2: stop at '/' or '\'; flag 4: take the last URL element
    // without its fragment first.
    static StrStore getExtension(const char* path, int flags);
    static StrStore subString(const char* source, int first, int last);  // both included

    // Entity and escape coding.
    // Flag 2: the result is the number of references neither decoded nor accepted.
    int decodeEntities(EntityTestFunction test, int flags);
    // Given the text after a '&': the byte value (1..255) or 0; *used gets the number of
    // characters through the ';'.
    static int decodeEntity(const char* text, int* used);
    static int matchEntityName(const char* name, int value, const char* text, int* used, int* outValue);
    // Flag 2: leave '<' and '>'; flag 4: also escape '"'.
    static StrStore escapeHTML(const StrStore& text, int flags);
    int processEscapes();  // number replaced, or -1 (text unchanged)
    static StrStore translateEscape(const char* text, int* used);

protected:
    // setString and addString for a text whose length the caller knows: the first n
    // characters of the source, which hold no terminator. Same results, no measuring.
    int setCounted(const char* source, int n);
    int appendCounted(const char* source, int n);
    // appendCounted for a source that does not lie in this string's buffer: one that fits
    // is copied here.
    int appendOutside(const char* source, int n)
    {
        if (n > 0 && n < capacity - length) {
            char* text = data();
            copyBytes(text + length, source, n);
            length += n;
            text[length] = 0;
            return 1;
        }
        return appendCounted(source, n);
    }
    // setCounted for the first n characters of a source that may end earlier at a
    // terminator, and does not lie in this string's buffer: the number of characters set,
    // or -1 when memory ran out. A short source (a word) is copied here, without a call.
    inline __attribute__((always_inline)) int setUpTo(const char* source, int n)
    {
        // No growth and no shrinking of a large buffer. The inline bytes (most strings) are
        // told apart first: there, fitting is the one test, and the buffer is known.
        char* text;
        if (capacity <= InlineCapacity) {
            if (n >= capacity) return setUpToGrowing(source, n);
            text = storage.inlineText;
        } else {
            // A block holds more than the inline bytes: a piece of up to their size fits.
            if (n > InlineCapacity || capacity > 1024) return setUpToGrowing(source, n);
            text = storage.block;
        }
        if (n >= 1 && (n <= 16 ? copyWithoutTerminator(text, source, n)
                               : copyWithoutTerminator(text, source, 16) &&
                                     copyWithoutTerminator(text + 16, source + 16, n - 16))) {
            text[n] = 0;
            length = n;
            return n;
        }
        int i = 0;
        while (i < n && source[i]) {
            text[i] = source[i];
            ++i;
        }
        text[i] = 0;
        length = i;
        return i;
    }

    // Copies n > 0 bytes between buffers that do not overlap. A short piece (most are) is
    // copied by two loads of a size that covers it, which may overlap each other, without a
    // call; nothing outside the n bytes is read or written.
    static void copyBytes(char* target, const char* source, int n)
    {
        if (n <= 16)
            (void)copyWithoutTerminator(target, source, n);
        else
            std::memcpy(target, source, static_cast<size_t>(n));
    }

    // copyBytes for 1 to 16 bytes that tells whether they hold no terminator: false when
    // one of them is a NUL (the bytes are copied all the same).
    static inline __attribute__((always_inline)) bool copyWithoutTerminator(char* target, const char* source,
                                                                            int n)
    {
        if (n >= 8) {
            unsigned long long head, tail;
            std::memcpy(&head, source, 8);
            std::memcpy(&tail, source + n - 8, 8);
            std::memcpy(target, &head, 8);
            std::memcpy(target + n - 8, &tail, 8);
            // A word holds a zero byte exactly when this is not 0.
            const unsigned long long low = 0x0101010101010101ULL;
            const unsigned long long high = 0x8080808080808080ULL;
            return ((((head - low) & ~head) | ((tail - low) & ~tail)) & high) == 0;
        }
        if (n >= 4) {
            unsigned head, tail;
            std::memcpy(&head, source, 4);
            std::memcpy(&tail, source + n - 4, 4);
            std::memcpy(target, &head, 4);
            std::memcpy(target + n - 4, &tail, 4);
            return ((((head - 0x01010101u) & ~head) | ((tail - 0x01010101u) & ~tail)) & 0x80808080u) == 0;
        }
        const char first = source[0];
        const char middle = source[n >> 1];
        const char last = source[n - 1];
        target[0] = first;
        target[n >> 1] = middle;
        target[n - 1] = last;
        return first && middle && last;
    }

private:
    // Buffers of up to this many bytes (the capacity of a new string) are the string's own
    // inline bytes: short texts, by far the most, need no allocation.
    static constexpr int InlineCapacity = 32;

    int setUpToGrowing(const char* source, int n);
    void adopt(StrStore& other);  // takes over the other's buffer, length and capacity
    void applyShrinkRule(int need);
    // A buffer of more than the inline bytes is always a block of its own, and a block is
    // never smaller: the capacity tells which one holds the text.
    bool isInline() const { return capacity <= InlineCapacity; }
    char* data() { return isInline() ? storage.inlineText : storage.block; }
    const char* data() const { return isInline() ? storage.inlineText : storage.block; }
    // A buffer for the given capacity: the inline bytes up to their size, else a block (null
    // when memory ran out). Asked for only with a capacity above the current one, or with
    // 1024 for a larger block.
    char* obtainBuffer(int capacity);
    // Makes the buffer (holding the text already) the string's, with that capacity; the old
    // block is freed.
    void installBuffer(char* fresh, int newCapacity);
    // In a constructor: the block for a capacity above the inline bytes, or capacity 1 when
    // memory ran out.
    void takeBufferForCapacity();

    int length;
    int capacity;
    union Storage {
        char inlineText[InlineCapacity];
        char* block;
    } storage;
};

// Free functions.
int findNoCase(const char* text, const char* pattern);      // first occurrence or -1
int findLastNoCase(const char* text, const char* pattern);  // last occurrence or -1
int isZeroText(const char* text);                           // 1 for exactly "0"
StrStore plural(const char* word, int count);               // word + "s" unless count is 1
StrStore decodeBasicEntities(const char* text, int flags);  // 1 amp, 2 lt, 4 gt, 8 quot
