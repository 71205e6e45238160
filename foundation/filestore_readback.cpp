// The file store's lines read back from their file: a large file is read in pieces of which
// only the line records stay, and a piece's text is read again when one of its lines is asked
// for.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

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

}  // namespace

static_assert(FileStore::ReadBackPieces == 3, "the held pieces start as none");

const char* const FileStore::FileChangedText = "the file changed while it was read";

FileStore::ReadBack::~ReadBack()
{
    if (shared) releaseFileBuffer(shared, sharedBytes);
    std::free(pieces);
    if (fd >= 0) ::close(fd);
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

int FileStore::loadByPieces(int fd, long long size)
{
    readBack = qor::memory::create<ReadBack>();
    if (!readBack) {
        ::close(fd);
        return fail(9805245, "setStringLength() failed in loadWholeFile()");
    }
    ReadBack& back = *readBack;
    back.fd = fd;
    back.size = size;
    back.firstBlock = blockCount;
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
        for (size_t from = 0; cut == 0;) {
            // One line longer than a piece: read on to its end.
            const char* feed = static_cast<const char*>(std::memchr(window + from, '\n', filled - from));
            const char* cr = static_cast<const char*>(std::memchr(window + from, '\r', filled - from));
            if (cr && (!feed || cr < feed)) {
                const size_t at = static_cast<size_t>(cr - window);
                if (at + 1 < filled) {
                    cut = at + 1 + (window[at + 1] == '\n' ? 1 : 0);
                    break;
                }
                if (atEnd) {
                    cut = filled;
                    break;
                }
                from = at;
            } else if (feed) {
                cut = static_cast<size_t>(feed - window) + 1;
                break;
            } else if (atEnd) {
                cut = filled;
                break;
            } else {
                from = filled;
            }
            // A line that long cannot be packed: the file is read whole.
            if (filled >= static_cast<size_t>(LongMark)) {
                releaseFileBuffer(window, room + 1);
                return 0;
            }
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
        if (blocks != 1 || !back.add({offset, static_cast<int>(cut), firstLine, lineCount - firstLine}))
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
    for (; back.slots < slots; ++back.slots)
        back.buffers[back.slots] = back.shared + each * static_cast<size_t>(back.slots);
    fileSize = static_cast<int>(offset);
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
    const ReadBack::Piece& piece = back.pieces[index];
    const int slot = back.nextSlot;
    back.nextSlot = (slot + 1) % back.slots;
    if (back.held[slot] >= 0) blockBases[back.firstBlock + back.held[slot]] = nullptr;
    char* text = back.buffers[slot];
    const size_t size = static_cast<size_t>(piece.size);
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
    for (int i = piece.firstLine, end = piece.firstLine + piece.lines; i < end; ++i) {
        const Record record = *recordAt(i);
        text[(record & PlaceMask) + (record >> (PlaceBits + BlockBits))] = '\0';
    }
    back.held[slot] = index;
    blockBases[block] = text;
    return text;
}
