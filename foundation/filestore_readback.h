#pragma once

// What the two files of the file store share: the buffers files are read into, and the state
// of a file whose lines are read back. Not a header for other users of the store.
#include <sys/stat.h>

#include <cstddef>

#include "foundation/filestore.h"

namespace filestore_internal {

// A buffer of at least that many bytes for a file's text, padded for whole-block scans
// (large ones in large pages); null when memory ran out.
char* allocateFileBuffer(size_t bytes);
// The bytes a buffer of allocateFileBuffer spans for that size, its padding included.
size_t paddedFileBuffer(size_t bytes);
// Releases a buffer of allocateFileBuffer, given the same size.
void releaseFileBuffer(char* buffer, size_t bytes);

}  // namespace filestore_internal

// A file whose lines are read back: the pieces it was read in (each a block of the store,
// whose base is null while the piece is not held) and the buffers that hold up to
// ReadBackPieces of them, taken in turn.
struct FileStore::ReadBack {
    struct Piece {
        long long offset;  // of its first byte in the file
        int size;          // bytes, its last line's end included
        int firstLine;     // index of its first line
        int lines;
        // Its lines' entries (see FileStore::fileLines) while it is held: those of the
        // buffer it is held in; null when it is not held.
        unsigned* places = nullptr;
        // What stays of its lines while it is not held, so that they keep their lengths
        // even when the file changes: each line's length in as few bytes as it needs (seven
        // bits a byte, low bits first, the top bit set on each byte but the last), and the
        // bytes of the line end that every line but the last has, or MixedEnds when they
        // differ (each length then carries its line's end in its two low bits). The last
        // line's end is what is left of the size. Null for a piece of no line.
        unsigned char* lengths = nullptr;
        signed char ends = 0;
    };
    static constexpr signed char MixedEnds = -1;
    static constexpr int EndShift = FileEndShift;
    static constexpr unsigned PlaceMask = FilePlaceMask;
    // The piece that holds line index, of those listed (the one found last is tried first).
    int pieceOf(int index) const
    {
        const Piece& last = pieces[lastPiece];
        if (static_cast<unsigned>(index - last.firstLine) < static_cast<unsigned>(last.lines)) return lastPiece;
        return pieceOfSlow(index);
    }
    int pieceOfSlow(int index) const;
    mutable int lastPiece = 0;
    int fd = -1;
    // The file as it was read, to tell whether it changed since.
    long long size = 0;
    struct timespec changedAt = {};
    bool changed = false;
    int firstBlock = 0;
    Piece* pieces = nullptr;
    int count = 0;
    int room = 0;
    // The buffers lie side by side in one block (a file buffer of shared bytes), so that
    // their large pages are shared too.
    char* buffers[ReadBackPieces] = {};
    char* shared = nullptr;
    size_t sharedBytes = 0;
    int held[ReadBackPieces] = {-1, -1, -1};
    // The entries of the piece each buffer holds, each with room for the lines of any piece
    // cut so far (mostLines), so that reading a piece back needs no memory of its own.
    unsigned* slotPlaces[ReadBackPieces] = {};
    int placesRoom[ReadBackPieces] = {};
    int mostLines = 0;
    int slots = 0;     // buffers made
    int nextSlot = 0;  // the buffer taken next: the one whose piece was read longest ago
    // A file cut as it is read: its pieces are read and cut one at a time when a line past
    // those cut is first asked for, each into the buffer it is then held in, so that a run
    // that reads the lines in order reads every byte once. Each buffer is a file buffer of
    // its own (of slotBytes), grown for a piece larger than it.
    bool lazy = false;
    long long cutTo = 0;    // the bytes cut so far (the next piece's offset)
    bool cutDone = false;   // every piece is cut
    size_t pieceBytes = 0;  // the size a piece is read in
    size_t slotBytes[ReadBackPieces] = {};
    // The cut met what its readers must know before the first line: a NUL byte (its place is
    // reported first), or a line too long for a piece (the file is read whole).
    bool metNul = false;
    bool tooLong = false;

    ReadBack() = default;
    ReadBack(const ReadBack&) = delete;
    ReadBack& operator=(const ReadBack&) = delete;
    ~ReadBack();
    // Lists one more piece; false when memory ran out.
    bool add(const Piece& piece);
    // Whether the file still has the size and time of change it had when it was read.
    bool unchanged() const;
    // The buffer of a slot with room for that many bytes and the terminator (grown when
    // smaller; its old text is not kept); null when memory ran out.
    char* slotWithRoom(int slot, size_t bytes);
    // Room in a slot's entries for that many lines (grown when smaller, its old entries not
    // kept); false when memory ran out.
    bool placesWithRoom(int slot, int lines);
    // Codes the lengths of a piece's lines from its entries (piece.lengths, piece.ends);
    // false when memory ran out.
    static bool codeLengths(Piece& piece, const unsigned* places);
    // The entries of a piece's lines from its coded lengths.
    static void decodeLengths(const Piece& piece, unsigned* places);
    // The sum of the lengths of a piece's lines, from its coded lengths.
    static long long textLength(const Piece& piece);
    template <class Visit>
    static void forEachCodedLine(const Piece& piece, Visit visit);
};
