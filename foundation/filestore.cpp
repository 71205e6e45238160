#include "foundation/filestore.h"

#include <cctype>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <new>

// A chunk of room for line records and their texts, freed whole.
struct FileStore::Block {
    Block *next;
    size_t size; // bytes of room after the header
};

namespace {

// Blocks start small, since many stores hold a few lines, and double up to a size at which
// their count stays small however long the text.
constexpr size_t FirstBlockSize = 2048;
constexpr size_t LargestBlockSize = 1 << 20;

constexpr size_t roundUp(size_t n)
{
    return (n + 7) & ~static_cast<size_t>(7);
}

// Room for a text in a heap buffer of its own: whole powers of two, so that a text that
// keeps growing is moved only a few times.
size_t heapRoom(size_t capacity)
{
    size_t room = 64;
    while (room < capacity)
        room *= 2;
    return room;
}

bool inside(const char *p, const char *buffer, size_t size)
{
    return std::less_equal<const char *>()(buffer, p) && std::less<const char *>()(p, buffer + size);
}

bool isSpace(char c)
{
    return std::isspace(static_cast<unsigned char>(c)) != 0;
}

bool isTokenChar(char c)
{
    return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '-';
}

// Loading reads only: a mode that could truncate or write the file is refused.
bool isReadMode(const char *mode)
{
    return mode && mode[0] == 'r' && !std::strchr(mode, '+');
}

} // namespace

FileStore::FileStore()
    : settings(3, -1), error(0), chunks{}, chunkCount(0), lineCount(0), recordFree(nullptr),
      recordEnd(nullptr), heapCount(0), blocks(nullptr), blockFree(nullptr), blockEnd(nullptr),
      nextBlockSize(FirstBlockSize), textLength(0)
{
    settings[SettingLastOpen] = 0;
}

FileStore::~FileStore()
{
    releaseLines(0);
}

char *FileStore::allocateSlow(size_t bytes)
{
    const size_t header = roundUp(sizeof(Block));
    if (bytes > nextBlockSize / 4) {
        // A large text gets a block of its own; the current block keeps its free room.
        Block *own = static_cast<Block *>(std::malloc(header + bytes));
        if (!own)
            return nullptr;
        own->size = bytes;
        own->next = blocks;
        blocks = own;
        return reinterpret_cast<char *>(own) + header;
    }
    Block *block = static_cast<Block *>(std::malloc(header + nextBlockSize));
    if (!block)
        return nullptr;
    block->size = nextBlockSize;
    block->next = blocks;
    blocks = block;
    blockFree = reinterpret_cast<char *>(block) + header;
    blockEnd = blockFree + nextBlockSize;
    if (nextBlockSize < LargestBlockSize)
        nextBlockSize *= 2;
    char *room = blockFree;
    blockFree += bytes;
    return room;
}

FileStore::Line *FileStore::nextRecordSlow()
{
    // Every chunk made is full: the next one, twice the size of the one before. A chunk kept
    // from before a clear is reused as it stands.
    if (lineCount == INT_MAX || chunkCount >= ChunkSlots)
        return nullptr;
    if (!chunks[chunkCount]) {
        const size_t records = static_cast<size_t>(FirstChunkRecords) << chunkCount;
        chunks[chunkCount] = static_cast<Line *>(std::malloc(records * sizeof(Line)));
        if (!chunks[chunkCount])
            return nullptr;
    }
    recordFree = chunks[chunkCount];
    recordEnd = recordFree + (static_cast<size_t>(FirstChunkRecords) << chunkCount);
    ++chunkCount;
    return recordFree;
}

void FileStore::releaseLines(int keepFirst)
{
    // Only texts that moved to the heap are released one by one.
    for (int i = 0; heapCount > 0 && i < lineCount; ++i) {
        Line *line = lineAt(i);
        if (line->onHeap) {
            std::free(line->text);
            --heapCount;
        }
    }
    heapCount = 0;
    for (int k = keepFirst ? 1 : 0; k < ChunkSlots; ++k) {
        std::free(chunks[k]);
        chunks[k] = nullptr;
    }
    chunkCount = 0;
    lineCount = 0;
    recordFree = nullptr;
    recordEnd = nullptr;
    textLength = 0;

    Block *kept = nullptr;
    for (Block *block = blocks; block;) {
        Block *next = block->next;
        if (keepFirst && !kept && block->size == FirstBlockSize)
            kept = block;
        else
            std::free(block);
        block = next;
    }
    blocks = kept;
    if (kept) {
        kept->next = nullptr;
        blockFree = reinterpret_cast<char *>(kept) + roundUp(sizeof(Block));
        blockEnd = blockFree + kept->size;
        nextBlockSize = FirstBlockSize * 2;
    } else {
        blockFree = nullptr;
        blockEnd = nullptr;
        nextBlockSize = FirstBlockSize;
    }
}

int FileStore::fail(int number, const char *text)
{
    error.setError(number, text);
    return Failed;
}

void FileStore::clearText()
{
    fileName.setString("");
    buffer.reset(1);
    releaseLines(1);
    settings[SettingFileSize] = -1;
    settings[SettingLastLine] = -1;
    settings[SettingLastOpen] = 0;
    resetCursor();
}

int FileStore::clear()
{
    clearText();
    error.clear();
    return 1;
}

int FileStore::loadFile(const char *name, const char *mode)
{
    FILE *file = (name && isReadMode(mode)) ? std::fopen(name, mode) : nullptr;
    if (!file)
        return fail(9805241, "loadFile() can't open file");
    int result = loadFile(file, 1);
    fileName.setString(name);
    return result;
}

int FileStore::loadFile(FILE *file, int closeFile)
{
    if (!file)
        return fail(9805261, "loadFile() passed a NULL FILE *");
    clear();
    int result = loadWholeFile(file);
    if (closeFile)
        std::fclose(file);
    if (result == 1)
        result = parseWholeFile();
    if (result != 1) {
        clearText();
        return Failed;
    }
    return 1;
}

int FileStore::loadWholeFile(FILE *file)
{
    if (!file)
        return Failed;
    if (std::fseek(file, 0, SEEK_END) != 0)
        return fail(9805242, "fseek() failed in loadWholeFile()");
    long size = std::ftell(file);
    if (size == -1)
        return fail(9805243, "ftell() failed in loadWholeFile()");
    if (size == 0) {
        buffer.reset(1);
        settings[SettingFileSize] = 0;
        return 1;
    }
    if (std::fseek(file, 0, SEEK_SET) != 0)
        return fail(9805244, "fseek() failed in loadWholeFile()");
    // The buffer's size is an int: a file that does not fit cannot be held.
    if (size < 0 || size >= INT_MAX || buffer.setStringLength(static_cast<int>(size) + 1) != 1)
        return fail(9805245, "setStringLength() failed in loadWholeFile()");
    char *bytes = buffer.getString();
    if (std::fread(bytes, 1, static_cast<size_t>(size), file) != static_cast<size_t>(size)) {
        buffer.reset(1);
        return fail(9805246, "fread() failed in loadWholeFile()");
    }
    bytes[size] = '\0';
    settings[SettingFileSize] = static_cast<int>(size);
    return 1;
}

int FileStore::parseWholeFile()
{
    releaseLines(1);
    settings[SettingLastOpen] = 0;
    // Lines end in CR LF, CR or LF; a NUL inside a line ends its text there.
    const char *text = buffer.getString();
    const int length = buffer.getStringLength();
    int cursor = 0;
    while (cursor < length) {
        int end = cursor;
        while (end < length && text[end] != '\r' && text[end] != '\n')
            ++end;
        const int lineLength = static_cast<int>(strnlen(text + cursor, static_cast<size_t>(end - cursor)));
        if (storeNewLine(text + cursor, lineLength) != 0)
            return fail(9805247, "addLine() failed in parseWholeFile()");
        if (end < length)
            end += (text[end] == '\r' && end + 1 < length && text[end + 1] == '\n') ? 2 : 1;
        cursor = end;
    }
    buffer.setCursor(cursor);
    return 1;
}

char *FileStore::makeNewLine(int length)
{
    Line *line = nextRecord();
    if (!line)
        return nullptr;
    const size_t capacity = static_cast<size_t>(length) + 1;
    // Room taken for a text whose record could not be made stays unused until the next
    // clear; the record is taken after the text, so a failure adds nothing.
    char *text = allocate(capacity);
    if (!text)
        return nullptr;
    text[length] = '\0';
    line->text = text;
    line->length = length;
    line->capacity = static_cast<unsigned>(capacity);
    line->onHeap = 0;
    ++recordFree;
    ++lineCount;
    textLength += length;
    return text;
}

int FileStore::storeNewLine(const char *text, int length)
{
    char *room = makeNewLine(length);
    if (!room)
        return -1;
    if (length > 0)
        std::memcpy(room, text, static_cast<size_t>(length));
    return 0;
}

char *FileStore::addLineRoom(int length)
{
    if (length < 0 || settings.getValue(SettingLastOpen) == 1)
        return nullptr;
    char *room = makeNewLine(length);
    if (room)
        settings[SettingLastOpen] = 0;
    return room;
}

int FileStore::appendToLine(Line *line, const char *text, int length)
{
    if (length <= 0)
        return 0;
    if (length > INT_MAX - 1 - line->length)
        return -1;
    const int capacity = line->length + length + 1;
    if (!line->onHeap) {
        // The newest text grows in place while its block has room.
        if (line->text + line->capacity == blockFree &&
            static_cast<size_t>(blockEnd - line->text) >= static_cast<size_t>(capacity)) {
            blockFree = line->text + capacity;
        } else {
            char *moved = static_cast<char *>(std::malloc(heapRoom(static_cast<size_t>(capacity))));
            if (!moved)
                return -1;
            std::memcpy(moved, line->text, static_cast<size_t>(line->length));
            line->text = moved;
            line->onHeap = 1;
            ++heapCount;
        }
    } else if (heapRoom(static_cast<size_t>(capacity)) > heapRoom(static_cast<size_t>(line->capacity))) {
        const size_t room = heapRoom(static_cast<size_t>(capacity));
        if (inside(text, line->text, static_cast<size_t>(line->capacity))) {
            // The text appended is a piece of this line: copied before the old buffer goes.
            char *moved = static_cast<char *>(std::malloc(room));
            if (!moved)
                return -1;
            std::memcpy(moved, line->text, static_cast<size_t>(line->length));
            std::memcpy(moved + line->length, text, static_cast<size_t>(length));
            std::free(line->text);
            line->text = moved;
            line->length += length;
            line->capacity = static_cast<unsigned>(capacity);
            line->text[line->length] = '\0';
            textLength += length;
            return 0;
        }
        char *moved = static_cast<char *>(std::realloc(line->text, room));
        if (!moved)
            return -1;
        line->text = moved;
    }
    std::memmove(line->text + line->length, text, static_cast<size_t>(length));
    line->length += length;
    line->capacity = static_cast<unsigned>(capacity);
    line->text[line->length] = '\0';
    textLength += length;
    return 0;
}

int FileStore::addPieces(const char *s, int length, int flags)
{
    if ((flags & 4) && (length == 0 || s[length - 1] != '\n'))
        flags |= 1;
    const bool append = settings.getValue(SettingLastOpen) == 1;
    if (append && lineCount < 1)
        return -2;

    int start = 0;
    bool first = true;
    for (;;) {
        const char *newline = static_cast<const char *>(
            std::memchr(s + start, '\n', static_cast<size_t>(length - start)));
        int end = newline ? static_cast<int>(newline - s) : length;
        int pieceEnd = end;
        if (pieceEnd > start && s[pieceEnd - 1] == '\r')
            pieceEnd--; // the CR of a CR LF pair, or a CR at the very end
        const char *piece = s + start;
        // A NUL inside the text ends the piece there.
        int pieceLength = static_cast<int>(strnlen(piece, static_cast<size_t>(pieceEnd - start)));

        StrStore decoded;
        if (flags & 2) {
            StrStore raw(0, pieceLength + 1);
            if (pieceLength > 0 && raw.addString(piece, pieceLength) != 1)
                return -1;
            decoded = decodeBasicEntities(raw.getString(), 7);
            piece = decoded.getString();
            pieceLength = decoded.getStringLength();
        }

        if (first && append) {
            if (appendToLine(lineAt(lineCount - 1), piece, pieceLength) != 0)
                return -1;
        } else if (storeNewLine(piece, pieceLength) != 0) {
            return -1;
        }
        first = false;

        if (!newline)
            break;
        start = end + 1;
        if (start >= length)
            break; // a final "\n" starts no empty piece
    }
    settings[SettingLastOpen] = (flags & 1) ? 1 : 0;
    return 0;
}

int FileStore::addLine(StrStore *text, int flags)
{
    const char *s = text ? text->getString() : "";
    const int length = text ? text->getStringLength() : 0;

    // A text that is one piece as it stands is taken whole into a new line.
    if (text && !(flags & 2) && settings.getValue(SettingLastOpen) != 1 &&
        !std::memchr(s, '\n', static_cast<size_t>(length)) && (length == 0 || s[length - 1] != '\r')) {
        if (storeNewLine(s, length) != 0)
            return -1;
        settings[SettingLastOpen] = ((flags & 1) || ((flags & 4) && (length == 0 || s[length - 1] != '\n'))) ? 1 : 0;
        delete text;
        return 0;
    }
    const int result = addPieces(s, length, flags);
    if (result == 0)
        delete text;
    return result;
}

int FileStore::addLine(const char *text, int flags)
{
    const char *s = text ? text : "";
    const size_t n = std::strlen(s);
    if (n >= static_cast<size_t>(INT_MAX))
        return -1;
    return addLine(s, static_cast<int>(n), flags);
}

int FileStore::addLine(const char *text, int length, int flags)
{
    const char *s = text && length > 0 ? text : "";
    if (length < 0 || !text)
        length = 0;
    const size_t n = static_cast<size_t>(length);
    // A text of one piece (no line end in it, no CR at its end) is stored or appended as it
    // stands.
    if (!(flags & ~1) && !std::memchr(s, '\n', n) && (n == 0 || s[n - 1] != '\r')) {
        if (settings.getValue(SettingLastOpen) == 1) {
            Line *last = lineAt(lineCount - 1);
            if (!last)
                return -2;
            if (appendToLine(last, s, length) != 0)
                return -1;
        } else if (storeNewLine(s, length) != 0) {
            return -1;
        }
        settings[SettingLastOpen] = flags & 1;
        return 0;
    }
    return addPieces(s, length, flags);
}

int FileStore::getNumberOfLines() const
{
    return lineCount;
}

char *FileStore::getLineText(int index) const
{
    Line *line = lineAt(index);
    return line ? line->text : nullptr;
}

char *FileStore::fetchLine(int index)
{
    settings[SettingLastLine] = index >= 0 && index < INT_MAX ? index + 1 : -1;
    return getLineText(index);
}

void FileStore::moveCursor(int line, int column)
{
    cursor.setLines(line, line);
    cursor.setColumn(column);
}

char *FileStore::getLine(int index, SpecificLocation *location)
{
    char *text = fetchLine(index);
    if (index >= 0 && index < INT_MAX)
        moveCursor(index + 1, -1);
    if (location)
        *location = cursor;
    return text;
}

char *FileStore::getLineNoTabs(int index, SpecificLocation *location)
{
    char *text = getLine(index, location);
    if (!text)
        return nullptr;
    scratch = text;
    scratch.replaceChar('\t', ' ');
    return scratch.getString();
}

char *FileStore::getNextLine(SpecificLocation *location, int *atEnd)
{
    int line = cursor.getLine();
    int count = lineCount;
    if (atEnd)
        *atEnd = (line < 1 || line >= count) ? 1 : 0;
    if (line < 1 || line > count)
        return nullptr;
    char *text = getLine(line - 1, location);
    moveCursor(line + 1, -1);
    return text;
}

char *FileStore::getLastLineText() const
{
    // Looked up by number rather than kept as a pointer: a pointer into a line would dangle
    // once that line grows or the lines are replaced.
    int number = settings.getValue(SettingLastLine);
    return number >= 1 ? getLineText(number - 1) : nullptr;
}

int FileStore::getLastLineNumber() const
{
    return settings.getValue(SettingLastLine);
}

int FileStore::getSetting(int index) const
{
    return settings.getValue(index);
}

int FileStore::getTextSize(int flags) const
{
    const int count = lineCount;
    long long size = textLength + count;
    if (flags & 1)
        size += count / 2;
    return size > INT_MAX ? INT_MAX : static_cast<int>(size);
}

int FileStore::updateLineLengths()
{
    int count = lineCount;
    long long total = 0;
    for (int i = 0; i < count; ++i) {
        Line *line = lineAt(i);
        if (line) {
            // Bounded by the line's room: a missing terminator is written at its last byte.
            line->length = static_cast<int>(strnlen(line->text, static_cast<size_t>(line->capacity) - 1));
            line->text[line->length] = '\0';
            total += line->length;
        }
    }
    textLength = total;
    return 1;
}

int FileStore::resetCursor()
{
    moveCursor(1, -1);
    return 1;
}

int FileStore::getCurrentLine(int flags) const
{
    return (flags & 1) ? cursor.getLine() : -1;
}

FileStore::Line *FileStore::cursorLine() const
{
    int line = cursor.getLine();
    return line >= 1 ? lineAt(line - 1) : nullptr;
}

int FileStore::cursorIndex(const Line *line) const
{
    int column = cursor.getColumn();
    int index = column < 1 ? 0 : column - 1;
    int length = line ? line->length : 0;
    return index > length ? length : index;
}

char FileStore::getCurrentChar() const
{
    Line *line = cursorLine();
    if (!line)
        return 0;
    return line->text[cursorIndex(line)];
}

char FileStore::peekNextChar(int flags) const
{
    Line *line = cursorLine();
    if (!line)
        return 0;
    const char *s = line->text;
    int i = cursorIndex(line);
    if (s[i] == '\0')
        return 0;
    ++i;
    if (flags & 1)
        while (s[i] != '\0' && isSpace(s[i]))
            ++i;
    return s[i];
}

int FileStore::findCharOnLine(char c, int flags) const
{
    if (!(flags & 1) || c == '\0')
        return 0;
    Line *line = cursorLine();
    if (!line)
        return 0;
    const char *s = line->text;
    int i = cursorIndex(line);
    if (s[i] == '\0')
        return 0;
    return std::strchr(s + i + 1, c) ? 1 : 0;
}

int FileStore::readToChar(StrStoreEx *out, char delimiter, int flags)
{
    if (!out)
        return -1;
    out->reset(0);
    if (!(flags & 1))
        return 0;
    int line = cursor.getLine();
    int index = cursorIndex(cursorLine());
    if (line < 1 || !getLine(line - 1))
        return 0;
    Line *text = lineAt(line - 1);
    const char *s = text->text;
    if (s[index] == '\0' || delimiter == '\0')
        return 0;
    const char *found = std::strchr(s + index + 1, delimiter);
    if (!found)
        return 0;
    int end = static_cast<int>(found - s);
    out->addString(s + index, end - index);
    moveCursor(line, end + 1);
    return 1;
}

int FileStore::copyUntilChar(FileStore *target, char delimiter, int flags)
{
    if (!target || target == this)
        return -1;
    if (!(flags & 1))
        return 0;
    target->clear();
    int decode = (flags & 2) ? 2 : 0;
    int line = cursor.getLine();
    Line *text = cursorLine();
    int start = cursorIndex(text);
    while (text) {
        const char *s = text->text;
        int length = text->length;
        const char *found = delimiter == '\0'
                                ? nullptr
                                : static_cast<const char *>(
                                      std::memchr(s + start, delimiter, static_cast<size_t>(length - start)));
        if (found) {
            int end = static_cast<int>(found - s);
            if (end > start)
                target->addPieces(s + start, static_cast<int>(strnlen(s + start, static_cast<size_t>(end - start))),
                                  1 | decode);
            moveCursor(line, end + 1);
            return 0;
        }
        target->addPieces(s + start, static_cast<int>(strnlen(s + start, static_cast<size_t>(length - start))),
                          decode);
        ++line;
        moveCursor(line, -1);
        text = lineAt(line - 1);
        start = 0;
    }
    return 0;
}

int FileStore::getNextToken(StrStoreEx *out)
{
    if (!out)
        return 0;
    out->reset(0);
    int line = cursor.getLine();
    Line *text = cursorLine();
    if (!text)
        return 0;
    int i = cursorIndex(text);
    const char *s = text->text;

    // Skip white space, line ends included.
    for (;;) {
        while (s[i] != '\0' && isSpace(s[i]))
            ++i;
        if (s[i] != '\0')
            break;
        Line *next = lineAt(line);
        if (!next) {
            moveCursor(line, text->length + 1);
            return 0;
        }
        ++line;
        text = next;
        s = text->text;
        i = 0;
    }

    char c = s[i];
    if (c == '<' || c == '=' || c == '/' || c == '>') {
        out->addString(s + i, 1);
        ++i;
    } else if (c == '"' || c == '\'') {
        ++i;
        for (;;) {
            const char *close = std::strchr(s + i, c);
            if (close) {
                out->addString(s + i, static_cast<int>(close - (s + i)));
                i = static_cast<int>(close - s) + 1;
                break;
            }
            out->addString(s + i, -1);
            Line *next = lineAt(line);
            if (!next) {
                i = text->length; // unclosed: the rest of the text
                break;
            }
            out->addString(" ", 1);
            ++line;
            text = next;
            s = text->text;
            i = 0;
        }
    } else {
        int start = i;
        ++i;
        while (s[i] != '\0' && isTokenChar(s[i]))
            ++i;
        out->addString(s + start, i - start);
    }
    moveCursor(line, i + 1);
    return 0;
}

int FileStore::writeFile(FILE *file, const char *lineEnd) const
{
    if (!file)
        return -1;
    if (!lineEnd)
        lineEnd = "";
    int count = lineCount;
    for (int i = 0; i < count; ++i) {
        Line *line = lineAt(i);
        if (!line)
            return -1;
        // A failed write is reported too, so that callers can restore their backup.
        if (std::fputs(line->text, file) < 0 || std::fputs(lineEnd, file) < 0)
            return -1;
    }
    return std::ferror(file) ? -1 : 0;
}

int FileStore::saveFile(const char *name, const char *lineEnd) const
{
    return saveFile(name, "wb", lineEnd);
}

int FileStore::saveFile(const char *name, const char *mode, const char *lineEnd) const
{
    if (!name || !mode)
        return -1;
    FILE *file = std::fopen(name, mode);
    if (!file)
        return -1;
    int result = writeFile(file, lineEnd);
    if (std::fclose(file) != 0)
        result = -1;
    return result;
}
