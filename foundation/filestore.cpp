#include "foundation/filestore.h"

#include <cctype>
#include <climits>
#include <cstring>
#include <new>

namespace {

int deleteLine(void *item)
{
    delete static_cast<StrStore *>(item);
    return 1;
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

FileStore::FileStore() : settings(3, -1), error(0), lines(deleteLine)
{
    settings[SettingLastOpen] = 0;
}

FileStore::~FileStore() = default;

int FileStore::fail(int number, const char *text)
{
    error.setError(number, text);
    return Failed;
}

void FileStore::clearText()
{
    fileName.setString("");
    buffer.reset(1);
    lines.clear(1, 0);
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
    lines.clear(1, 0);
    settings[SettingLastOpen] = 0;
    buffer.setCursor(0);
    StrStore line;
    while (buffer.readLine(line)) {
        StrStore *copy = new (std::nothrow) StrStore(0, line.getStringLength() + 1);
        if (!copy || copy->addString(line.getString(), line.getStringLength()) != 1 || addLine(copy, 0) != 0) {
            delete copy;
            return fail(9805247, "addLine() failed in parseWholeFile()");
        }
    }
    return 1;
}

int FileStore::storeNewLine(const char *text, int length)
{
    StrStore *line = new (std::nothrow) StrStore(0, length + 1);
    if (!line)
        return -1;
    if ((length > 0 && line->addString(text, length) != 1) || lines.addPointer(line, nullptr) < 0) {
        delete line;
        return -1;
    }
    return 0;
}

int FileStore::addLine(StrStore *text, int flags)
{
    const char *s = text ? text->getString() : "";
    int length = text ? text->getStringLength() : 0;

    if ((flags & 4) && (length == 0 || s[length - 1] != '\n'))
        flags |= 1;

    bool append = settings.getValue(SettingLastOpen) == 1;
    if (append && lines.getCount() < 1)
        return -2;

    // A text that is one piece as it stands becomes the new line itself.
    if (text && !append && !(flags & 2) && !std::memchr(s, '\n', static_cast<size_t>(length)) &&
        (length == 0 || s[length - 1] != '\r')) {
        if (lines.addPointer(text, nullptr) < 0)
            return -1;
        settings[SettingLastOpen] = (flags & 1) ? 1 : 0;
        return 0;
    }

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
        int pieceLength = pieceEnd - start;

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
            StrStore *last = lineAt(lines.getCount() - 1);
            if (!last)
                return -2;
            if (pieceLength > 0 && last->addString(piece, pieceLength) != 1)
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
    delete text;
    return 0;
}

int FileStore::addLine(const char *text, int flags)
{
    // A text of one piece (no line end in it, no CR at its end) is stored or appended as it
    // stands, without a copy made first.
    const char *s = text ? text : "";
    const size_t n = std::strlen(s);
    if (!(flags & ~1) && n < 0x7ffffff0 && !std::memchr(s, '\n', n) && (n == 0 || s[n - 1] != '\r')) {
        const int length = static_cast<int>(n);
        if (settings.getValue(SettingLastOpen) == 1) {
            StrStore *last = lineAt(lines.getCount() - 1);
            if (!last)
                return -2;
            if (length > 0 && last->addString(s, length) != 1)
                return -1;
        } else if (storeNewLine(s, length) != 0) {
            return -1;
        }
        settings[SettingLastOpen] = flags & 1;
        return 0;
    }
    StrStore *copy = new (std::nothrow) StrStore(text);
    if (!copy)
        return -1;
    int result = addLine(copy, flags);
    if (result != 0)
        delete copy;
    return result;
}

StrStore *FileStore::lineAt(int index) const
{
    return static_cast<StrStore *>(lines.getPointer(index));
}

int FileStore::getNumberOfLines() const
{
    return lines.getCount();
}

char *FileStore::getLineText(int index) const
{
    StrStore *line = lineAt(index);
    return line ? line->getString() : nullptr;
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
    int count = lines.getCount();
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
    long long size = 0;
    int count = lines.getCount();
    for (int i = 0; i < count; ++i) {
        StrStore *line = lineAt(i);
        if (line)
            size += line->getStringLength() + 1;
    }
    if (flags & 1)
        size += count / 2;
    return size > INT_MAX ? INT_MAX : static_cast<int>(size);
}

int FileStore::updateLineLengths()
{
    int count = lines.getCount();
    for (int i = 0; i < count; ++i) {
        StrStore *line = lineAt(i);
        if (line)
            line->updateLength();
    }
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

StrStore *FileStore::cursorLine() const
{
    int line = cursor.getLine();
    return line >= 1 ? lineAt(line - 1) : nullptr;
}

int FileStore::cursorIndex(const StrStore *line) const
{
    int column = cursor.getColumn();
    int index = column < 1 ? 0 : column - 1;
    int length = line ? line->getStringLength() : 0;
    return index > length ? length : index;
}

char FileStore::getCurrentChar() const
{
    StrStore *line = cursorLine();
    if (!line)
        return 0;
    return line->getString()[cursorIndex(line)];
}

char FileStore::peekNextChar(int flags) const
{
    StrStore *line = cursorLine();
    if (!line)
        return 0;
    const char *s = line->getString();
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
    StrStore *line = cursorLine();
    if (!line)
        return 0;
    const char *s = line->getString();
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
    StrStore *text = lineAt(line - 1);
    const char *s = text->getString();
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
    StrStore *text = cursorLine();
    int start = cursorIndex(text);
    while (text) {
        const char *s = text->getString();
        int length = text->getStringLength();
        const char *found = delimiter == '\0'
                                ? nullptr
                                : static_cast<const char *>(
                                      std::memchr(s + start, delimiter, static_cast<size_t>(length - start)));
        if (found) {
            int end = static_cast<int>(found - s);
            if (end > start) {
                StrStore *piece = new (std::nothrow) StrStore(0, end - start + 1);
                if (piece && piece->addString(s + start, end - start) == 1 && target->addLine(piece, 1 | decode) == 0)
                    piece = nullptr;
                delete piece;
            }
            moveCursor(line, end + 1);
            return 0;
        }
        StrStore *piece = new (std::nothrow) StrStore(0, length - start + 1);
        if (piece && (length == start || piece->addString(s + start, length - start) == 1) &&
            target->addLine(piece, decode) == 0)
            piece = nullptr;
        delete piece;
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
    StrStore *text = cursorLine();
    if (!text)
        return 0;
    int i = cursorIndex(text);
    const char *s = text->getString();

    // Skip white space, line ends included.
    for (;;) {
        while (s[i] != '\0' && isSpace(s[i]))
            ++i;
        if (s[i] != '\0')
            break;
        StrStore *next = lineAt(line);
        if (!next) {
            moveCursor(line, text->getStringLength() + 1);
            return 0;
        }
        ++line;
        text = next;
        s = text->getString();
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
            StrStore *next = lineAt(line);
            if (!next) {
                i = text->getStringLength(); // unclosed: the rest of the text
                break;
            }
            out->addString(" ", 1);
            ++line;
            text = next;
            s = text->getString();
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
    int count = lines.getCount();
    for (int i = 0; i < count; ++i) {
        StrStore *line = lineAt(i);
        if (!line)
            return -1;
        // A failed write is reported too, so that callers can restore their backup.
        if (std::fputs(line->getString(), file) < 0 || std::fputs(lineEnd, file) < 0)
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
