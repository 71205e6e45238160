// The file store's lines read back from their file: a large file is read in pieces of which
// only the line records stay, and a piece's text is read again when one of its lines is asked
// for.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "foundation/allocation.h"
#include "foundation/filestore.h"
#include "foundation/filestore_readback.h"

using namespace filestore_internal;

namespace {

// Reads size bytes at offset, as many as there are: their count, or -1 when reading failed.
long long readAt(int fd, char* to, size_t size, long long offset)
{
    size_t done = 0;
    while (done < size) {
        const ssize_t got = ::pread(fd, to + done, size - done, static_cast<off_t>(offset + done));
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return -1;
        if (got == 0) break;
        done += static_cast<size_t>(got);
    }
    return static_cast<long long>(done);
}

// The place after the last line end of text[0..size) that is known to end its line: a LF, or
// a CR that is not the last byte (the LF of its pair could follow); 0 when there is none.
size_t afterLastLineEnd(const char* text, size_t size)
{
    if (const void* feed = ::memrchr(text, '\n', size))
        return static_cast<size_t>(static_cast<const char*>(feed) - text) + 1;
    if (size < 2) return 0;
    const void* cr = ::memrchr(text, '\r', size - 1);
    return cr ? static_cast<size_t>(static_cast<const char*>(cr) - text) + 1 : 0;
}

// The place after the end of the first line of text[0..filled), whose bytes before *from hold
// no line end: after its LF, its CR LF pair or a CR with a byte after it, or filled when the
// file ends there (atEnd). 0 when the line goes on past filled; *from is then where the search
// goes on once more is read (a CR at the last byte is looked at again).
size_t endOfFirstLine(const char* text, size_t filled, bool atEnd, size_t* from)
{
    const char* start = text + *from;
    const char* feed = static_cast<const char*>(std::memchr(start, '\n', filled - *from));
    const char* cr = static_cast<const char*>(
        std::memchr(start, '\r', static_cast<size_t>((feed ? feed : text + filled) - start)));
    if (cr) {
        const size_t at = static_cast<size_t>(cr - text);
        if (at + 1 < filled) return at + 1 + (text[at + 1] == '\n' ? 1 : 0);
        if (atEnd) return filled;
        *from = at;
        return 0;
    }
    if (feed) return static_cast<size_t>(feed - text) + 1;
    if (atEnd) return filled;
    *from = filled;
    return 0;
}

}  // namespace

static_assert(FileStore::ReadBackPieces == 3, "the held pieces start as none");

const char* const FileStore::FileChangedText = "the file changed while it was read";

FileStore::ReadBack::~ReadBack()
{
    if (shared) releaseFileBuffer(shared, sharedBytes);
    if (lazy)
        for (int i = 0; i < slots; ++i) releaseFileBuffer(buffers[i], slotBytes[i]);
    for (int i = 0; i < count; ++i) std::free(pieces[i].lengths);
    for (unsigned* places : slotPlaces) std::free(places);
    std::free(pieces);
    if (fd >= 0) ::close(fd);
}

int FileStore::ReadBack::pieceOfSlow(int index) const
{
    // The next piece, as a reader going through the lines in order asks for it.
    const int next = lastPiece + 1;
    if (next < count && static_cast<unsigned>(index - pieces[next].firstLine) < static_cast<unsigned>(pieces[next].lines))
        return lastPiece = next;
    int low = 0;
    int high = count - 1;
    while (low < high) {
        const int middle = (low + high + 1) / 2;
        if (pieces[middle].firstLine <= index)
            low = middle;
        else
            high = middle - 1;
    }
    return lastPiece = low;
}

bool FileStore::narrowPieceLines(int slot)
{
    ReadBack& back = *readBack;
    ReadBack::Piece& piece = back.pieces[back.count - 1];
    if (piece.firstLine != fileLines || lineCount - fileLines != piece.lines) return false;
    if (piece.lines == 0) return true;
    if (!back.placesWithRoom(slot, std::max(piece.lines, back.mostLines))) return false;
    back.mostLines = std::max(back.mostLines, piece.lines);
    // The records lie from the first chunk's start (fileLines are all the lines so far),
    // chunk after chunk. Each is packed, in the piece's block (a piece is one block of at
    // most a packed record's reach), and begins where the line before ended, past a line end
    // of at most two bytes.
    const Record blockBits = static_cast<Record>(back.firstBlock + back.count - 1) << PlaceBits;
    const Record placeAndBlock = (Record(1) << (PlaceBits + BlockBits)) - 1;
    unsigned* const places = back.slotPlaces[slot];
    unsigned* to = places;
    long long previousEnd = 0;
    for (int k = 0, left = piece.lines; left > 0; ++k) {
        const int inChunk = std::min(left, FirstChunkRecords << k);
        const Record* record = chunks[k];
        for (const Record* end = record + inChunk; record != end; ++record, ++to) {
            const Record r = *record;
            if (isLong(r) || ((r & placeAndBlock) & ~PlaceMask) != blockBits) return false;
            const long long place = static_cast<long long>(r & PlaceMask);
            const long long gap = place - previousEnd;
            if (gap < 0 || gap > 2 || (to == places && gap != 0)) return false;
            if (to != places) to[-1] |= static_cast<unsigned>(gap) << ReadBack::EndShift;
            *to = static_cast<unsigned>(place);
            previousEnd = place + static_cast<long long>(r >> (PlaceBits + BlockBits));
        }
        left -= inChunk;
    }
    if (previousEnd > piece.size) return false;
    const long long gap = piece.size - previousEnd;
    if (gap > 2) return false;
    places[piece.lines - 1] |= static_cast<unsigned>(gap) << ReadBack::EndShift;
    if (!ReadBack::codeLengths(piece, places)) return false;
    // The chunks start empty again for the next piece.
    fileLines = lineCount;
    chunkCount = 0;
    recordFree = nullptr;
    recordEnd = nullptr;
    return true;
}

namespace {

// A line's length (with its end's bytes in the two low bits where the ends differ), seven
// bits a byte.
unsigned char* putLength(unsigned char* to, unsigned value)
{
    for (; value >= 0x80; value >>= 7) *to++ = static_cast<unsigned char>(value | 0x80);
    *to++ = static_cast<unsigned char>(value);
    return to;
}

unsigned takeLength(const unsigned char*& from)
{
    unsigned value = 0;
    for (int shift = 0;; shift += 7) {
        const unsigned char byte = *from++;
        value |= static_cast<unsigned>(byte & 0x7f) << shift;
        if (!(byte & 0x80)) return value;
    }
}

}  // namespace

// Calls visit(place, length, end bytes) for each line of a piece, from its coded lengths.
template <class Visit>
void FileStore::ReadBack::forEachCodedLine(const Piece& piece, Visit visit)
{
    const unsigned char* from = piece.lengths;
    unsigned place = 0;
    for (int i = 0; i < piece.lines; ++i) {
        const unsigned value = takeLength(from);
        unsigned length = value;
        unsigned end;
        if (piece.ends == MixedEnds) {
            length = value >> 2;
            end = value & 3;
        } else {
            // The last line's end is what is left of the piece.
            end = i + 1 < piece.lines ? static_cast<unsigned>(piece.ends)
                                      : static_cast<unsigned>(piece.size) - place - length;
        }
        visit(place, length, end);
        place += length + end;
    }
}

bool FileStore::ReadBack::codeLengths(Piece& piece, const unsigned* places)
{
    // Line i's length is the distance to the next line's place (or to the piece's end) less
    // its line end.
    const auto lengthAt = [&](int i) {
        const unsigned next = i + 1 < piece.lines ? (places[i + 1] & PlaceMask) : static_cast<unsigned>(piece.size);
        return next - (places[i] & PlaceMask) - (places[i] >> EndShift);
    };
    signed char ends = piece.lines > 1 ? static_cast<signed char>(places[0] >> EndShift) : 0;
    for (int i = 1; i + 1 < piece.lines && ends != MixedEnds; ++i)
        if (static_cast<signed char>(places[i] >> EndShift) != ends) ends = MixedEnds;
    // Written in one pass into room for the worst case, then cut down to what was used: a value
    // takes one byte and one more for each 128 of it at most, and the values (a length, times four
    // with its end where ends differ) add up to at most four times the piece's size and three a line.
    const size_t room = 2 * static_cast<size_t>(piece.lines) + static_cast<size_t>(piece.size) / 32 + 8;
    auto* coded = static_cast<unsigned char*>(qor::memory::allocate(room));
    if (!coded) return false;
    unsigned char* to = coded;
    if (ends == MixedEnds)
        for (int i = 0; i < piece.lines; ++i) to = putLength(to, lengthAt(i) << 2 | places[i] >> EndShift);
    else
        for (int i = 0; i < piece.lines; ++i) to = putLength(to, lengthAt(i));
    // Giving back the tail cannot fail in a way that matters: the larger block serves as well.
    // (A piece without lines keeps its few bytes: a block cut to nothing would be freed.)
    if (to != coded)
        if (auto* cut = static_cast<unsigned char*>(std::realloc(coded, static_cast<size_t>(to - coded)))) coded = cut;
    std::free(piece.lengths);
    piece.lengths = coded;
    piece.ends = ends;
    return true;
}

void FileStore::ReadBack::decodeLengths(const Piece& piece, unsigned* places)
{
    forEachCodedLine(piece, [&](unsigned place, unsigned, unsigned end) { *places++ = place | end << EndShift; });
}

long long FileStore::ReadBack::textLength(const Piece& piece)
{
    long long total = 0;
    forEachCodedLine(piece, [&](unsigned, unsigned length, unsigned) { total += length; });
    return total;
}

void FileStore::letGoOfSlot(int slot)
{
    ReadBack& back = *readBack;
    const int piece = back.held[slot];
    if (piece < 0) return;
    const int block = back.firstBlock + piece;
    blockBases[block] = nullptr;
    back.pieces[piece].places = nullptr;
    if (lastPiece.block == block) lastPiece = LastPiece{};
    back.held[slot] = -1;
}

FileStore::LineView FileStore::fileLineViewSlow(int index) const
{
    const int number = readBack->pieceOf(index);
    const ReadBack::Piece& piece = readBack->pieces[number];
    const int block = readBack->firstBlock + number;
    // Its entries are there while it is held.
    if (!blockBases[block]) const_cast<FileStore*>(this)->readPieceBack(block);
    lastPiece = LastPiece{piece.places, piece.firstLine, piece.lines, piece.size, block};
    return fileLineView(index);
}

bool FileStore::ReadBack::add(const Piece& piece)
{
    if (count == room) {
        const int grown = room < 16 ? 16 : room * 2;
        Piece* more =
            static_cast<Piece*>(qor::memory::reallocate(pieces, static_cast<size_t>(grown) * sizeof(Piece)));
        if (!more) return false;
        pieces = more;
        room = grown;
    }
    pieces[count++] = piece;
    return true;
}

char* FileStore::ReadBack::slotWithRoom(int slot, size_t bytes)
{
    if (buffers[slot] && slotBytes[slot] >= bytes + 1) return buffers[slot];
    char* grown = allocateFileBuffer(bytes + 1);
    if (!grown) return nullptr;
    if (buffers[slot]) releaseFileBuffer(buffers[slot], slotBytes[slot]);
    buffers[slot] = grown;
    slotBytes[slot] = bytes + 1;
    return grown;
}

bool FileStore::ReadBack::placesWithRoom(int slot, int lines)
{
    if (placesRoom[slot] >= lines) return true;
    auto* grown = static_cast<unsigned*>(qor::memory::allocate(static_cast<size_t>(lines) * sizeof(unsigned)));
    if (!grown) return false;
    std::free(slotPlaces[slot]);
    slotPlaces[slot] = grown;
    placesRoom[slot] = lines;
    return true;
}

bool FileStore::ReadBack::unchanged() const
{
    struct stat now;
    return ::fstat(fd, &now) == 0 && now.st_size == size && now.st_mtim.tv_sec == changedAt.tv_sec &&
           now.st_mtim.tv_nsec == changedAt.tv_nsec;
}

bool FileStore::isReadBackBlock(int block) const
{
    return readBack && block >= readBack->firstBlock && block < readBack->firstBlock + readBack->count;
}

bool FileStore::startReadBack(int fd, long long size)
{
    readBack = qor::memory::create<ReadBack>();
    if (!readBack) {
        ::close(fd);
        fail(9805245, "setStringLength() failed in loadWholeFile()");
        return false;
    }
    readBack->fd = fd;
    readBack->size = size;
    readBack->firstBlock = blockCount;
    return true;
}

int FileStore::loadByPieces(int fd, long long size)
{
    if (!startReadBack(fd, size)) return Failed;
    ReadBack& back = *readBack;
    const size_t pieceBytes = static_cast<size_t>(readBackPieceBytes);
    // The file is read a piece at a time into one window, and each piece is cut into its
    // lines there, as a file read whole is; only their records stay. A piece ends after the
    // last line end in the window, so every line begins within its first MaxPieceBytes bytes
    // (its records can be packed) and the next piece begins a line. A line longer than a
    // piece is a piece of its own.
    size_t room = pieceBytes;
    char* window = allocateFileBuffer(room + 1);
    if (!window) return fail(9805245, "setStringLength() failed in loadWholeFile()");
    const auto failWith = [&](int number, const char* text) {
        releaseFileBuffer(window, room + 1);
        return fail(number, text);
    };
    long long offset = 0;
    size_t largest = 0;
    for (;;) {
        long long got = readAt(fd, window, pieceBytes, offset);
        if (got < 0) return failWith(9805246, "fread() failed in loadWholeFile()");
        if (got == 0) break;
        size_t filled = static_cast<size_t>(got);
        bool atEnd = filled < pieceBytes;
        size_t cut = atEnd ? filled : afterLastLineEnd(window, filled);
        // One line longer than a piece: read on to its end.
        for (size_t from = 0; cut == 0;) {
            cut = endOfFirstLine(window, filled, atEnd, &from);
            if (cut != 0 || filled >= static_cast<size_t>(LongMark)) break;
            if (filled == room) {
                char* grown = allocateFileBuffer(room * 2 + 1);
                if (!grown) return failWith(9805245, "setStringLength() failed in loadWholeFile()");
                std::memcpy(grown, window, filled);
                releaseFileBuffer(window, room + 1);
                window = grown;
                room *= 2;
            }
            got = readAt(fd, window + filled, room - filled, offset + static_cast<long long>(filled));
            if (got < 0) return failWith(9805246, "fread() failed in loadWholeFile()");
            atEnd = static_cast<size_t>(got) < room - filled;
            filled += static_cast<size_t>(got);
        }
        // A line that long (its end included) cannot be packed: the file is read whole.
        if (cut == 0 || cut >= static_cast<size_t>(LongMark)) {
            releaseFileBuffer(window, room + 1);
            return 0;
        }
        if (offset + static_cast<long long>(cut) >= INT_MAX)
            return failWith(9805245, "setStringLength() failed in loadWholeFile()");
        window[cut] = '\0';
        const int firstLine = lineCount;
        const int block = blockCount;
        const int cutDone = cutText(window, static_cast<int>(cut));
        const int blocks = blockCount - block;
        // Not held: read back when asked for.
        for (int b = block; b < blockCount; ++b) blockBases[b] = nullptr;
        if (cutDone != 1) {
            releaseFileBuffer(window, room + 1);
            return Failed;
        }
        // Narrowed in the first slot's entries, which hold no piece until the load ends.
        if (blocks != 1 || !back.add({offset, static_cast<int>(cut), firstLine, lineCount - firstLine}) ||
            !narrowPieceLines(0))
            return failWith(9805247, "addLine() failed in parseWholeFile()");
        offset += static_cast<long long>(cut);
        if (cut > largest) largest = cut;
    }
    releaseFileBuffer(window, room + 1);
    // Each buffer with the padding a line buffer of its size has.
    const size_t each = paddedFileBuffer(largest + 1);
    const int slots = back.count < ReadBackPieces ? back.count : ReadBackPieces;
    back.sharedBytes = each * static_cast<size_t>(slots);
    back.shared = allocateFileBuffer(back.sharedBytes);
    if (!back.shared) return fail(9805245, "setStringLength() failed in loadWholeFile()");
    for (; back.slots < slots; ++back.slots) {
        back.buffers[back.slots] = back.shared + each * static_cast<size_t>(back.slots);
        if (!back.placesWithRoom(back.slots, back.mostLines))
            return fail(9805245, "setStringLength() failed in loadWholeFile()");
    }
    fileSize = static_cast<int>(offset);
    return 1;
}

int FileStore::loadAsRead(int fd, long long size)
{
    if (!startReadBack(fd, size)) return Failed;
    ReadBack& back = *readBack;
    back.lazy = true;
    back.pieceBytes = static_cast<size_t>(readBackPieceBytes);
    back.slots = ReadBackPieces;
    cutPending = true;
    // The file's size as its text's until the lines are cut.
    fileSize = static_cast<int>(size);
    return 1;
}

int FileStore::cutNextPiece()
{
    ReadBack& back = *readBack;
    if (back.cutDone) return 0;
    const auto finish = [&](int answer) {
        back.cutDone = true;
        cutPending = false;
        return answer;
    };
    // Not the text that was loaded: no more lines, and the store says the file changed.
    if (back.changed || !back.unchanged()) {
        if (!back.changed) error.setError(ErrorFileChanged, FileChangedText);
        back.changed = true;
        return finish(0);
    }
    const int slot = back.nextSlot;
    char* window = back.slotWithRoom(slot, back.pieceBytes);
    if (!window) return finish(fail(9805245, "setStringLength() failed in loadWholeFile()"));
    // A piece is read in pieceBytes; a line longer than that reads on into the whole buffer
    // (which may be larger already), and grows it.
    size_t room = back.pieceBytes;
    // The slot's piece is given up first: its buffer takes the new one.
    letGoOfSlot(slot);
    const long long offset = back.cutTo;
    long long got = readAt(back.fd, window, room, offset);
    if (got < 0) {
        back.changed = true;
        error.setError(ErrorFileChanged, FileChangedText);
        return finish(0);
    }
    if (got == 0) {
        fileSize = static_cast<int>(offset);
        return finish(0);
    }
    size_t filled = static_cast<size_t>(got);
    bool atEnd = offset + static_cast<long long>(filled) >= back.size || filled < room;
    size_t cut = atEnd ? filled : afterLastLineEnd(window, filled);
    // One line longer than a piece: read on to its end, in a larger buffer. It is a piece of
    // its own, so that every line of a piece begins within a packed record's reach.
    for (size_t from = 0; cut == 0;) {
        cut = endOfFirstLine(window, filled, atEnd, &from);
        if (cut != 0 || filled >= static_cast<size_t>(LongMark)) break;
        room = back.slotBytes[slot] - 1;
        if (filled == room) {
            char* grown = allocateFileBuffer(room * 2 + 1);
            if (!grown) return finish(fail(9805245, "setStringLength() failed in loadWholeFile()"));
            std::memcpy(grown, window, filled);
            releaseFileBuffer(back.buffers[slot], back.slotBytes[slot]);
            back.buffers[slot] = window = grown;
            back.slotBytes[slot] = room * 2 + 1;
            room *= 2;
        }
        got = readAt(back.fd, window + filled, room - filled, offset + static_cast<long long>(filled));
        if (got < 0) {
            back.changed = true;
            error.setError(ErrorFileChanged, FileChangedText);
            return finish(0);
        }
        atEnd = static_cast<size_t>(got) < room - filled;
        filled += static_cast<size_t>(got);
    }
    if (cut == 0 || cut >= static_cast<size_t>(LongMark)) {
        // A line that long (its end included) is held only by a file read whole.
        back.tooLong = true;
        return finish(0);
    }
    if (offset + static_cast<long long>(cut) >= INT_MAX)
        return finish(fail(9805245, "setStringLength() failed in loadWholeFile()"));
    window[cut] = '\0';
    const int firstLine = lineCount;
    const int block = blockCount;
    const int nulsBefore = getNulTotal();
    const long long lengthBefore = textLength;
    const int piecesBefore = back.count;
    // A piece that cannot be listed leaves no line behind: its blocks are the slot's buffer,
    // which the store must neither read back as a piece nor free as a block of its own.
    const auto drop = [&](int answer) {
        if (back.count > piecesBefore) {
            std::free(back.pieces[back.count - 1].lengths);
            --back.count;
        }
        blockCount = block;
        lineCount = fileLines = firstLine;
        chunkCount = 0;
        recordFree = nullptr;
        recordEnd = nullptr;
        textLength = lengthBefore;
        return finish(answer);
    };
    // Cut with the pending mark down: cutting adds lines, which would otherwise cut first.
    cutPending = false;
    const int cutDone = cutText(window, static_cast<int>(cut));
    cutPending = true;
    const int blocks = blockCount - block;
    if (getNulTotal() != nulsBefore) back.metNul = true;
    if (cutDone != 1) return drop(Failed);
    if (blocks != 1 || !back.add({offset, static_cast<int>(cut), firstLine, lineCount - firstLine}) ||
        !narrowPieceLines(slot))
        return drop(fail(9805247, "addLine() failed in parseWholeFile()"));
    // Every buffer and its entries can take any piece cut so far back, so that reading back
    // never needs memory of its own; a piece some buffer could not take is not listed.
    for (int i = 0; i < back.slots; ++i) {
        if (i == slot) continue;  // read into and narrowed for this piece already
        if (back.buffers[i] && back.slotBytes[i] >= cut + 1 && back.placesRoom[i] >= back.mostLines) continue;
        // A buffer grown loses its text: its piece is read back when asked for again.
        letGoOfSlot(i);
        if (!back.slotWithRoom(i, cut) || !back.placesWithRoom(i, back.mostLines))
            return drop(fail(9805245, "setStringLength() failed in loadWholeFile()"));
    }
    // Held in the slot it was read into, until the slot is taken again.
    back.pieces[back.count - 1].places = back.slotPlaces[slot];
    back.held[slot] = back.count - 1;
    back.nextSlot = (slot + 1) % back.slots;
    back.cutTo = offset + static_cast<long long>(cut);
    fileSize = static_cast<int>(back.cutTo);
    if (back.cutTo >= back.size) return finish(1);
    return 1;
}

bool FileStore::cutThroughSlow(int index)
{
    while (index >= lineCount && cutPending)
        if (cutNextPiece() <= 0) break;
    return index < lineCount;
}

void FileStore::cutRest()
{
    while (cutPending)
        if (cutNextPiece() <= 0) break;
}

long long FileStore::getFileBytesHint() const { return readBack ? readBack->size : -1; }

bool FileStore::mustReadAgain() const
{
    return readBack && readBack->lazy && (readBack->metNul || readBack->tooLong);
}

int FileStore::readAgain()
{
    if (!mustReadAgain()) return 1;
    if (readBack->tooLong) {
        // Read whole from the start, as a file with such a line is.
        const int fd = ::fcntl(readBack->fd, F_DUPFD_CLOEXEC, 0);
        FILE* file = fd >= 0 ? ::fdopen(fd, "rb") : nullptr;
        if (!file) {
            if (fd >= 0) ::close(fd);
            return fail(9805246, "fread() failed in loadWholeFile()");
        }
        const bool asRead = cutAsRead;
        const int readPieces = readBackPieceBytes;
        readBackPieceBytes = 0;
        const int loaded = loadFile(file, 1);
        readBackPieceBytes = readPieces;
        cutAsRead = asRead;
        return loaded;
    }
    cutRest();
    readBack->metNul = false;
    return 1;
}

bool FileStore::fileChanged()
{
    if (!readBack) return false;
    if (!readBack->changed && !readBack->unchanged()) {
        readBack->changed = true;
        error.setError(ErrorFileChanged, FileChangedText);
    }
    return readBack->changed;
}

char* FileStore::readPieceBack(int block)
{
    ReadBack& back = *readBack;
    const int index = block - back.firstBlock;
    ReadBack::Piece& piece = back.pieces[index];
    const int slot = back.nextSlot;
    back.nextSlot = (slot + 1) % back.slots;
    letGoOfSlot(slot);
    const size_t size = static_cast<size_t>(piece.size);
    // Every buffer holds the largest piece cut so far (a file cut as it is read grows them
    // all as it cuts).
    char* text = back.buffers[slot];
    if (back.changed || !back.unchanged() || readAt(back.fd, text, size, piece.offset) != piece.size) {
        // Not the text that was read: the lines keep their lengths, as blanks.
        if (!back.changed) error.setError(ErrorFileChanged, FileChangedText);
        back.changed = true;
        std::memset(text, ' ', size);
    } else if (std::memchr(text, '\0', size)) {
        // As the first reading read them.
        for (size_t i = 0; i < size; ++i)
            if (text[i] == '\0') text[i] = ' ';
    }
    text[size] = '\0';
    // The lines' entries again, from their lengths kept (there is room for any piece's).
    piece.places = back.slotPlaces[slot];
    if (piece.lines > 0) ReadBack::decodeLengths(piece, piece.places);
    // Each line's end, where the cut wrote its terminator.
    for (int i = 1; i < piece.lines; ++i) {
        const unsigned entry = piece.places[i - 1];
        text[(piece.places[i] & ReadBack::PlaceMask) - (entry >> ReadBack::EndShift)] = '\0';
    }
    if (piece.lines > 0) text[size - (piece.places[piece.lines - 1] >> ReadBack::EndShift)] = '\0';
    back.held[slot] = index;
    blockBases[block] = text;
    return text;
}
