// StrStore: the engine's one string class, an owned, growable buffer of 8-bit characters.
#include "foundation/strstore.h"

#include "foundation/allocation.h"
#include "foundation/asciichars.h"
#include "foundation/pathprocessor.h"

#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

const int Failed = -1000000000;

// The number of bytes really allocated for a buffer of the given capacity: rounded up to a
// quarter of its power of two (at least 16 bytes), so that a text growing by many small
// appends (a message listing a hundred element names a character at a time) is moved only a
// few times per doubling, not at every append: appending stays amortised linear although the
// visible capacity follows the stepwise extra room exactly. A block holds at most a quarter
// more than asked for.
size_t blockSize(int capacity)
{
    const size_t c = static_cast<size_t>(capacity);
    if (c <= 16) return c;
    const size_t p = size_t{1} << (63 - __builtin_clzll(c));
    const size_t q = p / 4 < 16 ? 16 : p / 4;
    return (c + q - 1) / q * q;
}

char* allocateBlock(int capacity) { return static_cast<char*>(qor::memory::allocate(blockSize(capacity))); }

bool inside(const char* p, const char* buffer, int capacity)
{
    uintptr_t u = reinterpret_cast<uintptr_t>(p);
    uintptr_t b = reinterpret_cast<uintptr_t>(buffer);
    return u >= b && u < b + static_cast<uintptr_t>(capacity);
}

// Linear search (Knuth-Morris-Pratt) ignoring case; Reverse finds the last occurrence by
// running over the text and the pattern from their ends. Returns the start index or -1.
// An empty pattern is never found.
template <bool Reverse>
int searchNoCaseIn(const char* hay, size_t n, const char* pat, size_t m)
{
    if (m == 0 || m > n) return -1;
    auto h = [hay, n](size_t i) { return ascii::lowerByte(Reverse ? hay[n - 1 - i] : hay[i]); };
    auto p = [pat, m](size_t j) { return ascii::lowerByte(Reverse ? pat[m - 1 - j] : pat[j]); };
    auto startOf = [n, m](size_t i) { return static_cast<int>(Reverse ? n - i - m : i); };
    size_t localTable[64];
    size_t* fail = m <= 64 ? localTable : static_cast<size_t*>(qor::memory::allocate(m * sizeof(size_t)));
    if (!fail) {
        // Out of memory for the table: fall back to the plain scan.
        for (size_t i = 0; i + m <= n; ++i) {
            size_t j = 0;
            while (j < m && h(i + j) == p(j)) ++j;
            if (j == m) return startOf(i);
        }
        return -1;
    }
    fail[0] = 0;
    for (size_t j = 1, k = 0; j < m; ++j) {
        while (k > 0 && p(j) != p(k)) k = fail[k - 1];
        if (p(j) == p(k)) ++k;
        fail[j] = k;
    }
    const unsigned char first = p(0);
    int result = -1;
    for (size_t i = 0, k = 0; i < n; ++i) {
        if (k == 0) {
            // Nothing matched yet: skip quickly to the next candidate.
            while (i < n && h(i) != first) ++i;
            if (i == n) break;
        }
        unsigned char c = h(i);
        while (k > 0 && c != p(k)) k = fail[k - 1];
        if (c == p(k)) ++k;
        if (k == m) {
            result = startOf(i + 1 - m);
            break;
        }
    }
    if (fail != localTable) std::free(fail);
    return result;
}

int searchNoCase(const char* hay, size_t n, const char* pat, size_t m, bool reverse)
{
    return reverse ? searchNoCaseIn<true>(hay, n, pat, m) : searchNoCaseIn<false>(hay, n, pat, m);
}

// The "%d" form of a number (the outline and the reports write many), without the cost of
// the formatted-output machinery. The buffer holds at least 12 characters.
void decimalText(int value, char* buffer)
{
    char digits[12];
    int n = 0;
    // Through the unsigned magnitude, so that the lowest int has one too.
    unsigned magnitude = value < 0 ? 0u - static_cast<unsigned>(value) : static_cast<unsigned>(value);
    do {
        digits[n++] = static_cast<char>('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude);
    char* out = buffer;
    if (value < 0) *out++ = '-';
    while (n > 0) *out++ = digits[--n];
    *out = 0;
}

}  // namespace

// ---------------------------------------------------------------------------------------
// Construction

char* StrStore::obtainBuffer(int wanted)
{
    // A buffer grows only, except back to 1024 bytes: the inline bytes are asked for only
    // while they are the buffer.
    if (wanted <= InlineCapacity) return storage.inlineText;
    return allocateBlock(wanted);
}

void StrStore::installBuffer(char* fresh, int newCapacity)
{
    if (!isInline() && storage.block != fresh) std::free(storage.block);
    if (newCapacity > InlineCapacity) storage.block = fresh;
    capacity = newCapacity;
}

// Gives a string under construction the buffer its capacity asks for. Constructors have
// nothing to report through: when memory ran out, the smallest buffer instead.
void StrStore::takeBufferForCapacity()
{
    if (capacity > InlineCapacity) {
        char* block = allocateBlock(capacity);
        if (block) {
            storage.block = block;
        } else {
            capacity = 1;
        }
    }
}

StrStore::StrStore(const char* source) : length(0), capacity(InlineCapacity)
{
    storage.inlineText[0] = 0;
    setString(source);
}

StrStore::StrStore(int, int initialCapacity) : length(0), capacity(initialCapacity < 1 ? 1 : initialCapacity)
{
    takeBufferForCapacity();
    data()[0] = 0;
}

StrStore::StrStore(const StrStore& other) : length(0), capacity(other.capacity)
{
    // A copy does not keep a mostly empty buffer.
    if (other.capacity > 2 * other.length) capacity = other.length + 1;
    takeBufferForCapacity();
    char* text = data();
    if (capacity > other.length) {
        std::memcpy(text, other.data(), static_cast<size_t>(other.length) + 1);
        length = other.length;
    } else {
        text[0] = 0;
    }
}

void StrStore::adopt(StrStore& other)
{
    // The buffers change hands; inline bytes cannot, so their content is copied across.
    Storage mine = storage;
    const int myCapacity = capacity;
    storage = other.storage;
    length = other.length;
    capacity = other.capacity;
    other.storage = mine;
    other.capacity = myCapacity;
    other.length = 0;
    other.data()[0] = 0;
}

// A buffer grown beyond 1024 bytes is cut back to 1024 when a short text comes; the old
// contents are dropped.
void StrStore::applyShrinkRule(int need)
{
    if (capacity > 1024 && need < 128) {
        char* fresh = obtainBuffer(1024);
        if (!fresh) return;  // keeping the large buffer is harmless
        installBuffer(fresh, 1024);
        length = 0;
        fresh[0] = 0;
    }
}

// ---------------------------------------------------------------------------------------
// Assignment and append

int StrStore::setString(const char* source)
{
    if (!source) source = "";
    size_t n = std::strlen(source);
    if (n >= static_cast<size_t>(INT_MAX)) return 0;
    return setCounted(source, static_cast<int>(n));
}

int StrStore::setCounted(const char* source, int count)
{
    const size_t n = static_cast<size_t>(count);
    int need = count + 1;
    if (need > capacity) {
        char* fresh = obtainBuffer(need);
        if (!fresh) return 0;
        std::memmove(fresh, source, n);
        installBuffer(fresh, need);
    } else {
        if (!inside(source, data(), capacity)) {
            applyShrinkRule(need);
            std::memcpy(data(), source, n);
        } else {
            // A piece of the own text: moved to the front in place.
            std::memmove(data(), source, n);
        }
    }
    data()[n] = 0;
    length = count;
    return 1;
}

int StrStore::setUpToGrowing(const char* source, int n)
{
    const int count = static_cast<int>(strnlen(source, static_cast<size_t>(n)));
    return setCounted(source, count) ? count : -1;
}

StrStore& StrStore::operator=(const char* source)
{
    setString(source);
    return *this;
}

StrStore& StrStore::operator=(const StrStore& other)
{
    setString(other.data());
    return *this;
}

StrStore& StrStore::operator=(int value)
{
    setNumber(value);
    return *this;
}

StrStore& StrStore::operator=(char c)
{
    char buffer[2] = {c, 0};
    setString(buffer);
    return *this;
}

int StrStore::setNumber(int value)
{
    char buffer[16];
    decimalText(value, buffer);
    return setString(buffer);
}

int StrStore::addString(const char* source, int count)
{
    if (!source || !*source || count == 0) return 1;
    size_t n;
    if (count < 0) {
        // Most appended texts are short: measured here before any call.
        size_t m = 0;
        while (m < 16 && source[m]) ++m;
        n = source[m] ? m + std::strlen(source + m) : m;
    } else {
        n = strnlen(source, static_cast<size_t>(count));
    }
    if (n > static_cast<size_t>(INT_MAX - 1)) return 0;
    return appendCounted(source, static_cast<int>(n));
}

int StrStore::appendCounted(const char* source, int count)
{
    if (count <= 0) return 1;
    const size_t n = static_cast<size_t>(count);
    if (count < capacity - length) {
        // Fits: the common case.
        char* text = data();
        std::memmove(text + length, source, n);
        length += count;
        text[length] = 0;
        return 1;
    }
    // The extra room depends on the old length only.
    int extra = length > 100000 ? 100000 : length > 10000 ? 10000 : length > 1000 ? 1000 : 0;
    if (n > static_cast<size_t>(INT_MAX - 1 - extra - length)) return 0;
    int need = length + static_cast<int>(n) + 1;
    if (need > capacity) {
        int newCapacity = need + extra;
        char* text = data();
        if (isInline()) {
            if (newCapacity > InlineCapacity) {
                // Out of the inline bytes: the source, when it lies in them, is read from the
                // copy.
                char* fresh = allocateBlock(newCapacity);
                if (!fresh) return 0;
                std::memcpy(fresh, text, static_cast<size_t>(length) + 1);
                if (inside(source, text, capacity)) source = fresh + (source - text);
                storage.block = fresh;
            }
        } else if (blockSize(newCapacity) != blockSize(capacity)) {
            // The source may lie in the own buffer: keep its offset across the move.
            bool own = inside(source, text, capacity);
            size_t offset = own ? static_cast<size_t>(source - text) : 0;
            char* fresh = static_cast<char*>(qor::memory::reallocate(text, blockSize(newCapacity)));
            if (!fresh) return 0;
            storage.block = fresh;
            if (own) source = fresh + offset;
        }
        capacity = newCapacity;
    }
    char* text = data();
    std::memmove(text + length, source, n);
    length += static_cast<int>(n);
    text[length] = 0;
    return 1;
}

StrStore& StrStore::operator<<(char c)
{
    char buffer[2] = {c, 0};
    addString(buffer, -1);
    return *this;
}

StrStore& StrStore::operator<<(const char* source)
{
    addString(source, -1);
    return *this;
}

StrStore& StrStore::operator<<(int value)
{
    char buffer[16];
    decimalText(value, buffer);
    addString(buffer, -1);
    return *this;
}

StrStore& StrStore::operator<<(const StrStore& other)
{
    addString(other.data(), -1);
    return *this;
}

int StrStore::assignRange(const char* first, const char* last)
{
    if (!first || !*first || !last || last < first) {
        clear();
        return 1;
    }
    size_t n = strnlen(first, static_cast<size_t>(last - first) + 1);
    if (n >= static_cast<size_t>(INT_MAX)) return 0;
    char* text = data();
    if (inside(first, text, capacity)) {
        // A range of the own text: moved to the front in place.
        std::memmove(text, first, n);
        length = static_cast<int>(n);
        text[length] = 0;
        return 1;
    }
    clear();
    applyShrinkRule(static_cast<int>(n) + 1);
    return addString(first, static_cast<int>(n));
}

int StrStore::setStringLength(int size, const char* fill)
{
    if (size < 1) return 0;
    if (capacity < size) {
        char* fresh = obtainBuffer(size);
        if (!fresh) return Failed;
        std::memset(fresh, 0, fresh == storage.inlineText ? InlineCapacity : blockSize(size));
        installBuffer(fresh, size);
    }
    char* text = data();
    length = size - 1;
    if (fill) std::memset(text, *fill, static_cast<size_t>(size) - 1);
    text[size - 1] = 0;
    return 1;
}

int StrStore::updateLength()
{
    char* text = data();
    // Bounded by the buffer: a missing terminator is written at the last byte.
    length = static_cast<int>(strnlen(text, static_cast<size_t>(capacity) - 1));
    text[length] = 0;
    return 1;
}

// ---------------------------------------------------------------------------------------
// Comparison and access

int StrStore::operator==(const char* other) const
{
    const char* text = data();
    return std::strcmp(text, other ? other : "") == 0 ? 1 : 0;
}

int StrStore::operator!=(const char* other) const { return (*this == other) ? 0 : 1; }

int StrStore::operator!=(const StrStore& other) const { return (*this == other.data()) ? 0 : 1; }

int StrStore::isEqualNoCase(const char* other) const
{
    const char* text = data();
    return ascii::compareNoCase(text, other ? other : "") == 0 ? 1 : 0;
}

char StrStore::getChar(int index) const
{
    const char* text = data();
    if (index < 0 || index > length) return 0;
    return text[index];
}

int StrStore::containsChar(char c) const
{
    const char* text = data();
    return std::memchr(text, c, static_cast<size_t>(length)) ? 1 : 0;
}

int StrStore::hasUpperCase() const
{
    const char* text = data();
    for (int i = 0; i < length; ++i)
        if (ascii::isUpper(text[i])) return 1;
    return 0;
}

int StrStore::findString(const char* search, int flags) const
{
    const char* text = data();
    if (!search) return 0;
    size_t m = std::strlen(search);
    if (m == 0) return -1;
    if (flags & 2) {
        if (m > static_cast<size_t>(length)) return -1;
        const char* tail = text + length - m;
        int equal = (flags & 4) ? ascii::compareNoCase(tail, search) == 0 : std::strcmp(tail, search) == 0;
        return equal ? length - static_cast<int>(m) : -1;
    }
    if (flags & 4) return searchNoCase(text, static_cast<size_t>(length), search, m, false);
    const char* p = std::strstr(text, search);
    return p ? static_cast<int>(p - text) : -1;
}

int findNoCase(const char* text, const char* pattern)
{
    if (!text || !pattern) return -1;
    return searchNoCase(text, std::strlen(text), pattern, std::strlen(pattern), false);
}

int findLastNoCase(const char* text, const char* pattern)
{
    if (!text || !pattern) return -1;
    return searchNoCase(text, std::strlen(text), pattern, std::strlen(pattern), true);
}

// ---------------------------------------------------------------------------------------
// Editing in place

int StrStore::replaceChar(char from, char to)
{
    char* text = data();
    if (from == 0) return 0;
    int count = 0;
    for (int i = 0; i < length; ++i) {
        if (text[i] == from) {
            text[i] = to;
            ++count;
        }
    }
    return count;
}

int StrStore::replaceAll(const char* search, const char* replacement, int caseFlag)
{
    char* text = data();
    if (!search) return -1;
    if (length == 0) return 0;
    size_t m = std::strlen(search);
    if (m == 0) return 0;  // nothing to look for
    if (!replacement) replacement = "";
    StrStore result(0, length + 1);
    int count = 0;
    int pos = 0;
    while (pos <= length) {
        int found;
        if (caseFlag == 1) {
            const char* p = std::strstr(text + pos, search);
            found = p ? static_cast<int>(p - text) : -1;
        } else {
            found = searchNoCase(text + pos, static_cast<size_t>(length - pos), search, m, false);
            if (found >= 0) found += pos;
        }
        if (found < 0) break;
        if (!result.addString(text + pos, found - pos) || !result.addString(replacement, -1)) return 0;
        pos = found + static_cast<int>(m);
        ++count;
    }
    if (count == 0) return 0;
    if (!result.addString(text + pos, -1)) return 0;
    adopt(result);
    return count;
}

int StrStore::replaceSections(const char* startMarker, const char* endMarker, const char* replacement)
{
    if (!startMarker || !endMarker || !replacement || !*startMarker || !*endMarker) return 0;
    const int startLength = static_cast<int>(std::strlen(startMarker));
    const int endLength = static_cast<int>(std::strlen(endMarker));
    const int replacementLength = static_cast<int>(std::strlen(replacement));
    int count = 0;
    int pos = 0;
    // Scanning resumes at the start of each inserted replacement. So that a replacement that
    // holds the markers itself cannot make this loop forever, a section must reach beyond
    // the last inserted replacement.
    int guard = 0;
    for (;;) {
        const char* text = data();
        const char* s = std::strstr(text + pos, startMarker);
        if (!s) break;
        int sectionStart = static_cast<int>(s - text);
        int from = sectionStart + startLength;
        if (from < guard - endLength + 1) from = guard - endLength + 1;
        if (from > length) break;
        const char* e = std::strstr(text + from, endMarker);
        if (!e) break;
        int sectionEnd = static_cast<int>(e - text) + endLength;
        StrStore rebuilt(0, length - (sectionEnd - sectionStart) + replacementLength + 1);
        if (!rebuilt.addString(text, sectionStart) || !rebuilt.addString(replacement, -1) ||
            !rebuilt.addString(text + sectionEnd, -1))
            return count;
        adopt(rebuilt);
        ++count;
        pos = sectionStart;
        guard = sectionStart + replacementLength;
    }
    return count;
}

int StrStore::collapseWhitespace(int flags)
{
    char* text = data();
    const bool quotes = (flags & 1) != 0;
    auto isQuote = [](char c) { return c == '\'' || c == '"'; };
    StrStore result(0, length + 1);
    int i = 0;
    while (i < length) {
        char c = text[i];
        int j = i;
        if (ascii::isSpace(c)) {
            while (j < length && ascii::isSpace(text[j])) ++j;
            if (!result.addString(" ", 1)) return 0;
            i = j;
            continue;
        }
        if (quotes && isQuote(c)) {
            const char* close =
                static_cast<const char*>(std::memchr(text + i + 1, c, static_cast<size_t>(length - i - 1)));
            j = close ? static_cast<int>(close - text) + 1 : length;
        } else {
            while (j < length && !ascii::isSpace(text[j]) && !(quotes && isQuote(text[j]))) ++j;
        }
        if (!result.addString(text + i, j - i)) return 0;
        i = j;
    }
    adopt(result);
    return 0;
}

int StrStore::trim(int mode)
{
    char* text = data();
    if (length == 0) return 1;
    int start = 0;
    int end = length;
    if (mode == 0 || mode == 1)
        while (start < end && ascii::isSpace(text[start])) ++start;
    if (mode == 0 || mode == 2)
        while (end > start && ascii::isSpace(text[end - 1])) --end;
    if (start == 0 && end == length) {
        // A text of white space only becomes empty in every mode.
        int i = 0;
        while (i < length && ascii::isSpace(text[i])) ++i;
        if (i < length) return 1;
        end = 0;
    }
    std::memmove(text, text + start, static_cast<size_t>(end - start));
    length = end - start;
    text[length] = 0;
    return 1;
}

int StrStore::removeNonPrintable()
{
    char* text = data();
    int kept = 0;
    for (int i = 0; i < length; ++i)
        if (ascii::isPrint(text[i])) text[kept++] = text[i];
    length = kept;
    text[length] = 0;
    return 1;
}

int StrStore::toLowerCase()
{
    char* text = data();
    for (int i = 0; i < length; ++i) text[i] = static_cast<char>(ascii::lowerByte(text[i]));
    return 1;
}

int StrStore::removeChars(int n, int flags)
{
    char* text = data();
    if (flags & 1) {
        if (n < 1 || n > length) return 0;
        length -= n;
        text[length] = 0;
        return n;
    }
    if (flags & 2) {
        int run = 0;
        while (run < length && (text[run] == ' ' || text[run] == '|')) ++run;
        if (run == length) return 0;  // blanks and bars only: left as it is
        std::memmove(text, text + run, static_cast<size_t>(length - run) + 1);
        length -= run;
        return run;
    }
    return 0;
}

int StrStore::removeEnding(const char* ending, int flags)
{
    char* text = data();
    if (!ending) return 0;
    size_t m = std::strlen(ending);
    if (m == 0 || m > static_cast<size_t>(length)) return 0;
    if (ascii::compareNoCase(text + length - m, ending) != 0) return 0;
    return removeChars(static_cast<int>(m), flags);
}

int StrStore::removeLastPathElement(int flags)
{
    char* text = data();
    if (!(flags & 3)) return -1;
    const char separator = (flags & 2) ? '/' : '\\';
    trim(0);
    if (length > 0 && text[length - 1] == separator) text[--length] = 0;
    int last = length - 1;
    while (last >= 0 && text[last] != separator) --last;
    if (last < 0) return 0;
    if (last > 0 && text[last - 1] == separator) return 0;  // as after a URL scheme
    length = last;
    text[length] = 0;
    return 1;
}

int StrStore::readFromFile(FILE* file)
{
    if (!file) return 0;
    unsigned char head[8];
    if (std::fread(head, 1, 8, file) != 8) return 0;
    auto le32 = [](const unsigned char* bytes) {
        return static_cast<int32_t>(static_cast<uint32_t>(bytes[0]) | static_cast<uint32_t>(bytes[1]) << 8 |
                                    static_cast<uint32_t>(bytes[2]) << 16 |
                                    static_cast<uint32_t>(bytes[3]) << 24);
    };
    int32_t tag = le32(head);
    int32_t n = le32(head + 4);
    if (tag != 1 || n < 0 || n > 100000) return 0;
    if (capacity < n + 1) {
        char* fresh = obtainBuffer(n + 1);
        if (!fresh) return 0;
        installBuffer(fresh, n + 1);
    }
    clear();
    char* text = data();
    if (n > 0 && std::fread(text, 1, static_cast<size_t>(n), file) != static_cast<size_t>(n)) {
        clear();
        return 0;
    }
    length = n;
    text[length] = 0;
    return 1;
}

// ---------------------------------------------------------------------------------------
// New strings

StrStore StrStore::getExtension(const char* path, int flags)
{
    StrStore result;
    if (!path) return result;
    StrStore work;
    if (flags & 4) {
        StrStore element = getURLFileName(path, 0);
        work = removeFragment(element.getString());
    } else {
        work = path;
    }
    for (int i = work.length - 1; i >= 0; --i) {
        char c = work.data()[i];
        if (c == '.') {
            result = work.data() + i + 1;
            break;
        }
        if ((flags & 1) && c == '\\') break;
        if ((flags & 2) && (c == '/' || c == '\\')) break;
    }
    return result;
}

StrStore StrStore::subString(const char* source, int first, int last)
{
    StrStore result;
    if (!source || first < 0 || last < first) return result;
    if (static_cast<size_t>(first) > std::strlen(source)) return result;
    result.addString(source + first, last - first + 1);
    return result;
}

int isZeroText(const char* text) { return (text && std::strcmp(text, "0") == 0) ? 1 : 0; }

StrStore plural(const char* word, int count)
{
    StrStore result(word);
    if (word && count != 1) result.addString("s", 1);
    return result;
}
