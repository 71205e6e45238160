#pragma once

#include <climits>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <functional>
#include <string>

#include "foundation/errorstore.h"
#include "foundation/filestore_nulplaces.h"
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

    // The settings getSetting answers.
    enum Setting {
        SettingFileSize = 0,  // bytes of the loaded file, -1 until a file is loaded
        SettingLastLine = 1,  // 1-based number of the line fetched last, -1 none
        SettingLastOpen = 2,  // 1: the next addLine continues the last line
    };

    FileStore();
    ~FileStore();

    FileStore(const FileStore&) = delete;
    FileStore& operator=(const FileStore&) = delete;

    // Loading and building.
    // Reads a regular file only (see openRegularFile); anything else fails as a file that
    // cannot be opened.
    int loadFile(const char* fileName, const char* mode);
    // The file opened for reading (mode "r..." without '+') when it is a regular file; else
    // null with errno, and *why a clause after the name ("is a named pipe, not a regular
    // file"). The name goes through the door (platform/heldfolder.h): another user's link at
    // it or on the way is refused, never followed. Opening never blocks.
    static FILE* openRegularFile(const char* fileName, const char* mode, std::string* why = nullptr);
    int loadFile(FILE* file, int closeFile);
    // Lets loadFile keep a large file on disk instead of in memory: with a piece size above
    // 0 (at most MaxPieceBytes), a regular file larger than ReadBackPieces pieces is read in
    // pieces of about that size, of which only the line records stay; a line's text is read
    // back from the file when it is asked for, and at most ReadBackPieces pieces are held at
    // once. So a line's text stays valid until ReadBackPieces - 1 further pieces were read
    // back, and writing into it is not kept (nor seen by updateLineLengths). The file stays
    // open until the store is cleared. Should it change meanwhile (its size or its time of
    // change differ), or a read fail, the lines still to be read back read as blanks of
    // their lengths, and ErrorFileChanged is recorded. 0 (the default) reads every file
    // whole. A file with a line of 16 MB or more is read whole anyway.
    static constexpr int MaxPieceBytes = 1 << 20;
    static constexpr int ReadBackPieces = 3;
    // The error of a file that changed while it was read: a whole file whose size or time of
    // change differ after its reading (the load then fails), or a file read back that
    // changed since it was loaded.
    static constexpr int ErrorFileChanged = 9805248;
    static const char* const FileChangedText;  // "the file changed while it was read"
    // Whether the lines no longer are the text of one version of the file: a file read back
    // that changed since it was loaded (looked at now; ErrorFileChanged is then recorded).
    // False for a store whose lines are all held.
    bool fileChanged();
    void setReadBackPieceBytes(int bytes)
    {
        readBackPieceBytes = bytes > 0 && bytes <= MaxPieceBytes ? bytes : 0;
    }
    // Lets loadFile read a file it reads back (see setReadBackPieceBytes; the file must still
    // be larger than wholeUpTo bytes, and larger than ReadBackPieces pieces) only as its lines
    // are asked for: a piece is read and cut when a line past those cut so far is first asked
    // for, into the buffer it is then held in, so that a reader going through the lines in
    // order reads the file once. Whatever needs every line (their number, the text's size,
    // writing, adding lines) cuts the rest first; the NUL places are those of the pieces cut
    // so far. Should the cut meet, after the load, a NUL byte (whose place a reader may want
    // before any line) or a line too long for a piece, mustReadAgain says so.
    void setCutAsRead(bool on, long long wholeUpTo)
    {
        cutAsRead = on;
        readBackWholeUpTo = wholeUpTo;
    }
    // The file's size in bytes as it was loaded (a hint where the lines are not all cut yet);
    // -1 when no file was read back.
    long long getFileBytesHint() const;
    // Whether the lines of a file cut as it is read are all cut.
    bool isCutWhole() const { return !cutPending; }
    // Whether a file cut as it is read met a NUL byte or a line too long for a piece after
    // the load: a reader that wants their places first starts again after readAgain.
    bool mustReadAgain() const;
    // Makes a store that mustReadAgain one whose every line is known: the rest is cut (with
    // every NUL place), or the file is read whole when a line was too long for a piece. 1,
    // or Failed.
    int readAgain();
    // Whether the lines are read back from the file (for tests and measurements).
    bool readsBack() const { return readBack != nullptr; }
    int loadWholeFile(FILE* file);
    int parseWholeFile();
    // Takes an owned text (null: an empty one). Flag 1 leaves the last line open, flag 2
    // decodes &amp; &lt; &gt;, flag 4 leaves it open unless the text ends in "\n".
    // 0; -1 when a line cannot be stored, -2 when the open last line is missing (the text
    // then stays the caller's).
    int addLine(StrStore* text, int flags);
    int addLine(const char* text, int flags);
    // The same for a text whose length the caller knows (the first `length` characters of
    // text, which hold no NUL), without measuring it again.
    int addLine(const char* text, int length, int flags)
    {
        // A new line of one piece (no line end in it, no CR at its end), the common case, is
        // stored without a call of its own.
        settle();
        if (!(flags & ~1) && lastOpen == 0 && text && length > 0 && text[length - 1] != '\r' &&
            !std::memchr(text, '\n', static_cast<size_t>(length))) {
            char* room = makeNewLine(length);
            if (!room) return -1;
            std::memcpy(room, text, static_cast<size_t>(length));
            lastOpen = flags;
            return 0;
        }
        return addLineGeneral(text, length, flags);
    }
    // Adds a new line of `length` characters that the caller then writes into the room
    // answered (exactly `length` characters, none of them a NUL or a line end, the last not
    // a CR: what addLine(text, length, 0) would store as it stands); the terminator is
    // written already. Null when the last line is open (nothing is added then) or memory
    // ran out. Saves building the line elsewhere and copying it.
    char* addLineRoom(int length)
    {
        settle();
        if (length < 0 || lastOpen == 1) return nullptr;
        return makeNewLine(length);
    }
    int clear();
    // Exchanges the lines with those of another store, without copying them: the line texts,
    // the open-last-line state, the settings and the cursor. The file name, the error records
    // and the token reader's buffers stay with each store.
    void swapLines(FileStore& other);

    // The NUL bytes parseWholeFile met in the lines of a file, each read as a space so that
    // the rest of its line stays: the number of those whose places are kept (all of them
    // unless setNulPlacesKept says otherwise), the number of all, and the place of one (line
    // from 1, column from 1); false for an index out of range.
    int getNulCount() const { return nulPlaces.kept(); }
    int getNulTotal() const { return nulPlaces.total(); }
    // Notes one more such place, for a line handed over as text whose NUL byte came in a
    // form a C string can carry; false when memory ran out. Places are noted in the order of
    // the text, in a form that costs less than the bytes they stand for (see NulPlaces), so
    // that a page of NULs costs no more than a page of blanks however it comes in.
    bool addNulPlace(int line, int column) { return addNulPlaces(line, column, 1); }
    // The places of `count` NUL bytes one after the other on a line, from the column on.
    bool addNulPlaces(int line, int column, int count) { return nulPlaces.add(line, column, count); }
    // Whether the place of a NUL byte that was to be kept was lost for lack of memory: the
    // text is then not told whole.
    bool nulPlacesLost() const { return nulPlaces.lost(); }
    // Lets a file read from now on keep the places of its first `count` NUL bytes only, the
    // rest being counted: for a reader that reports no more of them. Places noted by
    // addNulPlace are all kept.
    void setNulPlacesKept(int count) { nulPlacesKept = count > 0 ? count : 0; }
    bool getNulPlace(int index, int* line, int* column) const { return nulPlaces.at(index, line, column); }
    // The index of the first NUL place on that line (from 1) or after it; getNulCount() when
    // there is none.
    int firstNulPlaceFrom(int line) const { return nulPlaces.firstFrom(line); }

    // The units of a UTF-16 or UTF-32 page that were no character, each read as U+FFFD: their
    // number, and the place of one (line and column from 1, the width of the page's units in
    // bits); false for an index out of range. Noted by whoever decoded the page.
    int getBadUnitCount() const { return badUnitPlaces.getCount() / 3; }
    bool addBadUnitPlace(int line, int column, int bits)
    {
        return badUnitPlaces.addValue(line, nullptr) == 1 && badUnitPlaces.addValue(column, nullptr) == 1 &&
               badUnitPlaces.addValue(bits, nullptr) == 1;
    }
    bool getBadUnitPlace(int index, int* line, int* column, int* bits) const
    {
        if (index < 0 || index >= getBadUnitCount()) return false;
        *line = badUnitPlaces.getValue(3 * index);
        *column = badUnitPlaces.getValue(3 * index + 1);
        *bits = badUnitPlaces.getValue(3 * index + 2);
        return true;
    }

    // Reading lines. Line texts may be written in place; call updateLineLengths afterwards.
    int getNumberOfLines() const
    {
        settle();
        return lineCount;
    }
    char* getLineText(int index) const { return lineView(index).text; }
    // The line's length as stored (0 for a line that does not exist), without reading it.
    int getLineLength(int index) const { return lineView(index).length; }
    char* fetchLine(int index);
    char* getLine(int index, SpecificLocation* location = nullptr);
    char* getLineNoTabs(int index, SpecificLocation* location = nullptr);
    char* getNextLine(SpecificLocation* location = nullptr, int* atEnd = nullptr);
    // getNextLine(location) for a reader that wants the line's length too: the stored length
    // in *length (0 when there is no next line). The cursor moves as getNextLine moves it.
    char* getNextLineCounted(SpecificLocation* location, int* length)
    {
        const int line = cursor.getLine();
        if (line < 1 || (line > lineCount && !cutThrough(line - 1))) {
            *length = 0;
            return nullptr;
        }
        const LineView view = line - 1 < fileLines ? fileLineView(line - 1) : lineViewOf(*recordAt(line - 1));
        lastLine = line;
        // The place of the line's start (its column unset), then on to the next line.
        cursor.setLines(line, line);
        cursor.setColumn(-1);
        *location = cursor;
        cursor.addLines(1);
        *length = view.length;
        return view.text;
    }
    char* getLastLineText() const;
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
    int readToChar(StrStoreEx* out, char delimiter, int flags);
    int copyUntilChar(FileStore* target, char delimiter, int flags);
    int getNextToken(StrStoreEx* out);

    // Writing.
    int writeFile(FILE* file, const char* lineEnd) const;
    int saveFile(const char* fileName, const char* lineEnd) const;
    int saveFile(const char* fileName, const char* mode, const char* lineEnd) const;

    ErrorStore& getErrorStore() { return error; }
    const ErrorStore& getErrorStore() const { return error; }
    const StrStore& getFileName() const { return fileName; }
    // The time the loaded file was last written, as the descriptor it was read from told it
    // (never looked up by name again); false when the text came from no file.
    bool getFileTime(struct timespec* written) const
    {
        if (hasFileTime && written) *written = fileTime;
        return hasFileTime;
    }
    void setFileTime(const struct timespec& written)
    {
        fileTime = written;
        hasFileTime = true;
    }
    const SpecificLocation& getCursor() const { return cursor; }

private:
    // A stored line is one 64-bit record. Most lines are packed into it: the block of the
    // store that holds the text, the text's place in that block and its length; the bytes
    // that may be written are then the length + 1. A line that does not fit that form (a
    // long one, one whose text moved to a heap buffer of its own when an append could not
    // extend it in place, or one shortened by a direct write, which keeps its room) is held
    // in full in a list of long lines, and its record names its entry there. Records lie in
    // chunks that double in size, in order, so that adding lines never moves those made.
    typedef unsigned long long Record;
    static constexpr int PlaceBits = 20;  // place in the block (standard blocks are at most 1 MB)
    static constexpr int BlockBits = 20;  // block number
    static constexpr Record PlaceMask = (Record(1) << PlaceBits) - 1;
    static constexpr Record BlockMask = (Record(1) << BlockBits) - 1;
    static constexpr Record LongMark = (Record(1) << (64 - PlaceBits - BlockBits)) - 1;
    struct LongLine {
        char* text;
        int length;
        unsigned capacity : 31;
        unsigned onHeap : 1;
    };
    // What the readers need of a line: its text (null for a line that does not exist) and
    // its length as stored.
    struct LineView {
        char* text;
        int length;
    };

    // The record chunks double in size: chunk k holds FirstChunkRecords << k records, and
    // the chunk and place of a line follow from its index alone.
    static constexpr int FirstChunkShift = 4;
    static constexpr int FirstChunkRecords = 1 << FirstChunkShift;
    static constexpr int ChunkSlots = 32 - FirstChunkShift;

    // Empties everything but the error store.
    void clearText();
    int fail(int number, const char* text);
    // The record of a line past the file lines (see fileLines).
    Record* recordAt(int index) const
    {
        const unsigned shifted = static_cast<unsigned>(index - fileLines) + FirstChunkRecords;
        const int top = 31 - __builtin_clz(shifted);
        return chunks[top - FirstChunkShift] + (shifted - (1u << top));
    }
    static bool isLong(Record record) { return (record >> (PlaceBits + BlockBits)) == LongMark; }
    char* textOf(Record record) const
    {
        if (isLong(record)) return longLines[record & ((Record(1) << (PlaceBits + BlockBits)) - 1)].text;
        return baseOf(static_cast<int>((record >> PlaceBits) & BlockMask)) + (record & PlaceMask);
    }
    // The text of a block; a piece of a file read back that is not held is read back first.
    char* baseOf(int block) const
    {
        char* base = blockBases[block];
        if (__builtin_expect(base == nullptr, 0)) return const_cast<FileStore*>(this)->readPieceBack(block);
        return base;
    }
    LineView lineView(int index) const
    {
        if (static_cast<unsigned>(index) >= static_cast<unsigned>(lineCount) &&
            (index < 0 || !const_cast<FileStore*>(this)->cutThrough(index)))
            return LineView{nullptr, 0};
        if (index < fileLines) return fileLineView(index);
        return lineViewOf(*recordAt(index));
    }
    // The line of a file read back (index below fileLines), read back when not held. The
    // piece of the line found last is tried first.
    LineView fileLineView(int index) const
    {
        const unsigned at = static_cast<unsigned>(index - lastPiece.firstLine);
        if (__builtin_expect(at >= static_cast<unsigned>(lastPiece.lines), 0)) return fileLineViewSlow(index);
        const unsigned entry = lastPiece.places[at];
        const int place = static_cast<int>(entry & FilePlaceMask);
        const int next = at + 1 < static_cast<unsigned>(lastPiece.lines)
                             ? static_cast<int>(lastPiece.places[at + 1] & FilePlaceMask)
                             : lastPiece.size;
        return LineView{baseOf(lastPiece.block) + place, next - place - static_cast<int>(entry >> FileEndShift)};
    }
    LineView fileLineViewSlow(int index) const;
    // Moves the records of the newest piece of a file read back (the only records in the
    // chunks then) into narrower entries in the buffer slot's entries, and codes their
    // lengths for when the piece is no longer held; false when they do not describe the
    // piece or memory ran out.
    bool narrowPieceLines(int slot);
    // Gives up the piece a buffer slot holds, if any: its text and entries are no longer
    // there, and it is read back when one of its lines is asked for.
    void letGoOfSlot(int slot);
    // A file cut as it is read: cuts the rest (see setCutAsRead); nothing for any other.
    void settle() const
    {
        if (__builtin_expect(cutPending, 0)) const_cast<FileStore*>(this)->cutRest();
    }
    // Whether line index exists, cutting further pieces of a file cut as it is read up to it.
    bool cutThrough(int index)
    {
        if (__builtin_expect(!cutPending, 1)) return index < lineCount;
        return cutThroughSlow(index);
    }
    bool cutThroughSlow(int index);
    void cutRest();
    // Reads and cuts the next piece of a file cut as it is read: 1, 0 when every piece is
    // cut, Failed.
    int cutNextPiece();
    LineView lineViewOf(Record record) const
    {
        if (isLong(record)) {
            const LongLine& line = longLines[record & ((Record(1) << (PlaceBits + BlockBits)) - 1)];
            return LineView{line.text, line.length};
        }
        return LineView{baseOf(static_cast<int>((record >> PlaceBits) & BlockMask)) + (record & PlaceMask),
                        static_cast<int>(record >> (PlaceBits + BlockBits))};
    }
    LineView cursorLine() const;
    // Index of the cursor character on a line of that length: an unset column is the first
    // character, a column beyond the line is its end.
    int cursorIndex(int length) const;
    void moveCursor(int line, int column);
    int storeNewLine(const char* text, int length)
    {
        char* room = makeNewLine(length);
        if (!room) return -1;
        if (length > 0) std::memcpy(room, text, static_cast<size_t>(length));
        return 0;
    }
    // The record and the room (length + 1 bytes, the terminator written) of a new last line;
    // null when memory ran out, with nothing added. A line that fits the newest chunk and
    // block, the common case, is made without a call.
    char* makeNewLine(int length)
    {
        const size_t bytes = static_cast<size_t>(length) + 1;
        if (recordFree != recordEnd && static_cast<size_t>(blockEnd - blockFree) >= bytes &&
            static_cast<Record>(length) < packLimit) {
            char* text = blockFree;
            blockFree += bytes;
            text[length] = '\0';
            *recordFree++ = (static_cast<Record>(length) << (PlaceBits + BlockBits)) | currentBits |
                            static_cast<Record>(text - currentBase);
            ++lineCount;
            textLength += length;
            return text;
        }
        return makeNewLineSlow(length);
    }
    char* makeNewLineSlow(int length);
    // Makes the block of that number the newest standard block.
    void setCurrentBlock(int block);
    // The line's entry in the long lines, made from its packed record when it has none;
    // null when memory ran out (the record is then unchanged).
    LongLine* longLineOf(Record* record);
    // addLine for a text of any kind and any state of the store.
    int addLineGeneral(const char* text, int length, int flags);
    // addLine for a text of flags 0 or 1 with a line end in it, the first at firstEnd: whole
    // lines are copied in long runs and cut in place. 0, -1 or -2.
    int addManyLines(const char* text, int length, int firstEnd, int flags);
    // Copies a run of lines (`size` characters) into its room in that block and adds a line
    // for each line feed, which becomes the line's terminator. The place after the last line
    // feed (where a last line without one begins), or null when memory ran out.
    char* copyAndCutRun(const char* from, size_t size, char* room, int block);
    // Adds the line of that text and length (its terminator written already) in that block.
    // 0, or -1 when memory ran out.
    int addRunLine(char* text, int lineLength, int block);
    // Adds a text cut at its line ends (the general form of addLine); 0, -1 or -2.
    int addPieces(const char* text, int length, int flags);
    // Appends to the stored line of that index; 0, or -1 when memory ran out (the line's
    // text is then unchanged).
    int appendToLine(int index, const char* text, int length);
    // Room for a text in the blocks, its block number in *block, or null when memory ran
    // out. Room left in the newest block is taken without a call.
    char* allocate(size_t bytes, int* block)
    {
        if (static_cast<size_t>(blockEnd - blockFree) >= bytes) {
            char* room = blockFree;
            blockFree += bytes;
            *block = currentBlock;
            return room;
        }
        return allocateSlow(bytes, block);
    }
    char* allocateSlow(size_t bytes, int* block);
    // Lists a block (its base); false when memory ran out.
    bool addBlock(char* base);
    // The record of the next line (the count not yet raised), or null when memory ran out.
    Record* nextRecord()
    {
        if (recordFree != recordEnd) return recordFree;
        return nextRecordSlow();
    }
    Record* nextRecordSlow();
    // Frees the heap texts, the long lines, the record chunks and every block (all of them
    // with keepFirst 0, else all but the first standard block and the first chunk, which are
    // made empty for reuse).
    void releaseLines(int keepFirst);
    // The state of a file whose lines are read back (see setReadBackPieceBytes).
    struct ReadBack;
    // Reads a file of that size by pieces (fd its open descriptor): 1, Failed, or 0 when it
    // must be read whole after all (the caller then clears the store).
    int loadByPieces(int fd, long long size);
    // Makes the state of a file read back (fd its open descriptor, closed on failure); false
    // when memory ran out (recorded).
    bool startReadBack(int fd, long long size);
    // Readies a file of that size to be cut as it is read: 1, or Failed.
    int loadAsRead(int fd, long long size);
    // Maps the regular file fd of size bytes privately, its pages copied now, as the text to
    // cut; null when it cannot be (the text is then read).
    static char* mapFileText(int fd, long size);
    // Releases the bytes loadWholeFile left (bytes: their length and terminator).
    static void releaseText(char* text, size_t bytes, bool mapped);
    // Cuts text[0..length) into lines in place (text[length] is a NUL already), the blocks
    // of its pieces listed from the next block on. 1, or Failed.
    int cutText(char* text, int length);
    // Reads the piece of that block back into a held buffer; its text.
    char* readPieceBack(int block);
    bool isReadBackBlock(int block) const;
    // Whether a block is a piece of the split file rather than an allocation of its own.
    bool isFilePiece(const char* base) const
    {
        return fileText && std::less_equal<const char*>()(fileText, base) &&
               std::less<const char*>()(base, fileText + fileTextSize);
    }

    // The settings SettingFileSize and SettingLastLine.
    int fileSize;
    int lastLine;
    ErrorStore error;
    StrStore fileName;
    struct timespec fileTime {};
    bool hasFileTime = false;
    // The bytes loadWholeFile read (NUL-terminated, in a line buffer), until parseWholeFile
    // cuts them into lines in place; null none.
    char* loaded;
    int loadedLength;
    // Whether loaded, and then fileText, is a private mapping of the file (mapFileText)
    // rather than a buffer of allocateFileBuffer.
    bool loadedMapped = false;
    bool fileTextMapped = false;
    StrStoreEx scratch;
    SpecificLocation cursor;
    Record* chunks[ChunkSlots];
    int chunkCount;  // chunks made
    // A file read whole into a buffer of large pages, or mapped, leaves room in its last
    // page: the record chunks are made there while they fit (the bits of those chunks), and
    // go with the text.
    char* spareRoom = nullptr;
    size_t spareBytes = 0;
    unsigned chunksInSpare = 0;
    int lineCount;
    // The first lines, those of the pieces of a file read back, are not kept as records in
    // the chunks but by their pieces, in four bytes a line while the piece is held and in
    // its lines' coded lengths, mostly a byte a line, while it is not (see ReadBack::Piece):
    // on a large page the records are most of what the store holds. The chunks hold the
    // lines after them, from their first record on.
    int fileLines = 0;
    // A line's entry there: the place its text begins in its piece (the low bits) and the
    // bytes of its line end (0 to 2, in the top two bits). Its length is the distance to the
    // next line's place (or to the piece's end) less its line end.
    static constexpr int FileEndShift = 30;
    static constexpr unsigned FilePlaceMask = (1u << FileEndShift) - 1;
    // The piece of the file line found last: its entries, lines, size and block.
    struct LastPiece {
        const unsigned* places = nullptr;
        int firstLine = 0;
        int lines = 0;
        int size = 0;
        int block = 0;
    };
    mutable LastPiece lastPiece;
    Record* recordFree;  // the next free record of the newest chunk
    Record* recordEnd;
    LongLine* longLines;  // the lines held in full, in the order they became so
    int longCount;
    int longRoom;
    // The blocks holding the texts, by number: standard blocks that double up to 1 MB, and
    // blocks of their own for large texts. Each is one allocation, freed whole.
    char** blockBases;
    int blockCount;
    int blockRoom;
    int currentBlock;   // number of the newest standard block, -1 none
    int firstStandard;  // 1 when block 0 is a standard block of the first size
    // A split file: its lines are cut in place in the one buffer it was read into, which the
    // blocks name piece by piece (a piece of 1 MB each, so that every line's place in its
    // piece fits a packed record). Freed whole with the lines; null none.
    char* fileText;
    size_t fileTextSize;
    char* blockFree;    // free room of the newest standard block
    char* blockEnd;
    size_t nextBlockSize;
    char* currentBase;   // the newest standard block, its number as a record holds it,
    Record currentBits;  // and the length below which its lines are packed (0: none are)
    Record packLimit;
    // The sum of the stored line lengths, kept as they change.
    long long textLength;
    int lastOpen;        // the setting SettingLastOpen
    NulPlaces nulPlaces;  // the places of the NUL bytes kept, and the count of all
    int nulPlacesKept = INT_MAX;
    IntStore badUnitPlaces;  // line, column and unit width of each faulty unit of a wide page
    int readBackPieceBytes = 0;
    ReadBack* readBack = nullptr;  // null: every line's text is held
    bool cutAsRead = false;
    long long readBackWholeUpTo = 0;
    bool cutPending = false;  // a file cut as it is read has pieces not cut yet
};
