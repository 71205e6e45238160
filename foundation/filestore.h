#pragma once

#include <cstdio>

#include "foundation/errorstore.h"
#include "foundation/intstore.h"
#include "foundation/pointerarraymanager.h"
#include "foundation/specificlocation.h"
#include "foundation/strstore.h"
#include "foundation/strstoreex.h"

// A text held as a list of lines. It loads a file whole and splits it, or is filled line by
// line when the engine builds reports, structure texts and exchange files, and it writes its
// lines back to a file. A cursor (line and column, both 1-based) and a small token reader
// walk the text for the markup reader and the template tool.
//
// Failures answer Failed with the reason in the store's ErrorStore. Operations that read at
// the cursor take a column beyond the end of its line as the end of that line, and a cursor
// line that does not exist as the end of the text.
class FileStore {
public:
    static constexpr int Failed = -1000000000;

    // Indexes into the settings block.
    enum Setting {
        SettingFileSize = 0,   // bytes of the loaded file, -1 until a file is loaded
        SettingLastLine = 1,   // 1-based number of the line fetched last, -1 none
        SettingLastOpen = 2,   // 1: the next addLine continues the last line
    };

    FileStore();
    ~FileStore();

    FileStore(const FileStore &) = delete;
    FileStore &operator=(const FileStore &) = delete;

    // Loading and building.
    int loadFile(const char *fileName, const char *mode);
    int loadFile(FILE *file, int closeFile);
    int loadWholeFile(FILE *file);
    int parseWholeFile();
    // Takes an owned text (null: an empty one). Flag 1 leaves the last line open, flag 2
    // decodes &amp; &lt; &gt;, flag 4 leaves it open unless the text ends in "\n".
    // 0; -1 when a line cannot be stored, -2 when the open last line is missing (the text
    // then stays the caller's).
    int addLine(StrStore *text, int flags);
    int addLine(const char *text, int flags);
    // The same for a text whose length the caller knows (the first `length` characters of
    // text, which hold no NUL), without measuring it again.
    int addLine(const char *text, int length, int flags);
    // Adds a new line of `length` characters that the caller then writes into the room
    // answered (exactly `length` characters, none of them a NUL or a line end, the last not
    // a CR: what addLine(text, length, 0) would store as it stands); the terminator is
    // written already. Null when the last line is open (nothing is added then) or memory
    // ran out. Saves building the line elsewhere and copying it.
    char *addLineRoom(int length);
    int clear();

    // Reading lines. Line texts may be written in place; call updateLineLengths afterwards.
    int getNumberOfLines() const;
    char *getLineText(int index) const;
    char *fetchLine(int index);
    char *getLine(int index, SpecificLocation *location = nullptr);
    char *getLineNoTabs(int index, SpecificLocation *location = nullptr);
    char *getNextLine(SpecificLocation *location = nullptr, int *atEnd = nullptr);
    char *getLastLineText() const;
    int getLastLineNumber() const;
    int getSetting(int index) const;
    int getTextSize(int flags) const;
    int updateLineLengths();

    // Cursor and tokens.
    int resetCursor();
    int getCurrentLine(int flags) const;
    char getCurrentChar() const;
    char peekNextChar(int flags) const;
    int findCharOnLine(char c, int flags) const;
    int readToChar(StrStoreEx *out, char delimiter, int flags);
    int copyUntilChar(FileStore *target, char delimiter, int flags);
    int getNextToken(StrStoreEx *out);

    // Writing.
    int writeFile(FILE *file, const char *lineEnd) const;
    int saveFile(const char *fileName, const char *lineEnd) const;
    int saveFile(const char *fileName, const char *mode, const char *lineEnd) const;

    ErrorStore &getErrorStore() { return error; }
    const ErrorStore &getErrorStore() const { return error; }
    const StrStore &getFileName() const { return fileName; }
    const SpecificLocation &getCursor() const { return cursor; }

private:
    // A stored line: its text, its length and the bytes of it that may be written (the
    // length + 1 as stored; a direct write that shortens the text leaves it). The records lie
    // in chunks of their own, in order, so that a line needs no pointer to its record and
    // adding lines never moves the records already made. Texts lie packed in the store's
    // blocks; a text that an append cannot extend in place moves to a heap buffer of its own.
    struct Line {
        char *text;
        int length;
        unsigned capacity : 31;
        unsigned onHeap : 1;
    };
    struct Block;

    // The record chunks double in size: chunk k holds FirstChunkRecords << k records, and
    // the chunk and place of a line follow from its index alone.
    static constexpr int FirstChunkShift = 4;
    static constexpr int FirstChunkRecords = 1 << FirstChunkShift;
    static constexpr int ChunkSlots = 32 - FirstChunkShift;

    // Empties everything but the error store.
    void clearText();
    int fail(int number, const char *text);
    Line *lineAt(int index) const
    {
        if (static_cast<unsigned>(index) >= static_cast<unsigned>(lineCount))
            return nullptr;
        const unsigned shifted = static_cast<unsigned>(index) + FirstChunkRecords;
        const int top = 31 - __builtin_clz(shifted);
        return chunks[top - FirstChunkShift] + (shifted - (1u << top));
    }
    Line *cursorLine() const;
    // Index of the cursor character on its line: an unset column is the first character,
    // a column beyond the line is its end.
    int cursorIndex(const Line *line) const;
    void moveCursor(int line, int column);
    int storeNewLine(const char *text, int length);
    // The record and the room (length + 1 bytes, the terminator written) of a new last line;
    // null when memory ran out, with nothing added.
    char *makeNewLine(int length);
    // Adds a text cut at its line ends (the general form of addLine); 0, -1 or -2.
    int addPieces(const char *text, int length, int flags);
    // Appends to a stored line; 0, or -1 when memory ran out (the line is then unchanged).
    int appendToLine(Line *line, const char *text, int length);
    // Room for a text in the blocks, or null when memory ran out. Room left in the newest
    // block is taken without a call.
    char *allocate(size_t bytes)
    {
        if (static_cast<size_t>(blockEnd - blockFree) >= bytes) {
            char *room = blockFree;
            blockFree += bytes;
            return room;
        }
        return allocateSlow(bytes);
    }
    char *allocateSlow(size_t bytes);
    // The record of the next line (the count not yet raised), or null when memory ran out.
    Line *nextRecord()
    {
        if (recordFree != recordEnd)
            return recordFree;
        return nextRecordSlow();
    }
    Line *nextRecordSlow();
    // Frees the heap texts, the record chunks and every block (all of them with keepFirst 0,
    // else all but the first block and the first chunk, which are made empty for reuse).
    void releaseLines(int keepFirst);

    IntStore settings;
    ErrorStore error;
    StrStore fileName;
    StrStoreEx buffer;
    StrStoreEx scratch;
    SpecificLocation cursor;
    Line *chunks[ChunkSlots];
    int chunkCount;    // chunks made
    int lineCount;
    Line *recordFree;  // the next free record of the newest chunk
    Line *recordEnd;
    int heapCount;     // lines whose texts moved to heap buffers
    Block *blocks;     // newest first; the first block made is last in the chain
    char *blockFree;   // free room of the newest standard block
    char *blockEnd;
    size_t nextBlockSize;
    // The sum of the stored line lengths, kept as they change.
    long long textLength;
};
