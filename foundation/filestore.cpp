// A text held as a list of lines: loading a file whole, filling it line by line, writing it back,
// and the cursor and token reader that walk it.
#include "foundation/filestore.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <new>
#include <string>
#include <utility>

#include "foundation/allocation.h"
#include "foundation/asciichars.h"
#include "foundation/bytescan.h"
#include "foundation/filestore_readback.h"
#include "platform/heldfolder.h"

#ifndef MADV_POPULATE_WRITE
#define MADV_POPULATE_WRITE 23  // a kernel from 5.14 on
#endif

namespace {

// Blocks start small, since many stores hold a few lines, and double up to a size at which
// their count stays small however long the text.
constexpr size_t FirstBlockSize = 2048;
constexpr size_t LargestBlockSize = 1 << 20;

}  // namespace

namespace filestore_internal {

// The buffers line texts are kept in begin on a 16-byte boundary and reach to the end of the
// 16-byte block that holds the end of their room, so that a scan reading whole aligned blocks
// of sixteen (the tokenizer's) never reads outside a buffer, whatever line it scans.
constexpr size_t ScanBlock = 16;
char* allocateLineBuffer(size_t bytes)
{
    const size_t padded = (bytes + 2 * ScanBlock - 1) & ~(ScanBlock - 1);
    return static_cast<char*>(qor::memory::allocateAligned(ScanBlock, padded));
}

// The buffers a file is read into, whole or by pieces. A large one is mapped in large pages
// (qor::memory::allocateLarge): read into fresh memory, its pages cost a fault each, and on
// a virtual machine a megabyte of them takes longer than cutting the text into its lines.
constexpr size_t LargeFileBuffer = size_t(1) << 20;
size_t paddedFileBuffer(size_t bytes) { return (bytes + 2 * ScanBlock - 1) & ~(ScanBlock - 1); }
char* allocateFileBuffer(size_t bytes)
{
    const size_t padded = paddedFileBuffer(bytes);
    if (padded < LargeFileBuffer) return allocateLineBuffer(bytes);
    return static_cast<char*>(qor::memory::allocateLarge(padded));
}
// The room a buffer of allocateFileBuffer holds after its padded bytes (in its last page).
size_t spareOfFileBuffer(size_t bytes)
{
    const size_t padded = paddedFileBuffer(bytes);
    return padded < LargeFileBuffer ? 0 : qor::memory::largeRoom(padded) - padded;
}
// Releases a buffer of allocateFileBuffer, given the same size.
void releaseFileBuffer(char* buffer, size_t bytes)
{
    const size_t padded = paddedFileBuffer(bytes);
    if (padded < LargeFileBuffer)
        std::free(buffer);
    else
        qor::memory::releaseLarge(buffer, padded);
}

// A file of at least this many bytes is mapped rather than read (FileStore::mapFileText):
// below it a mapping costs more calls than the pages it saves.
constexpr long MappedFileFrom = 64 * 1024;
constexpr size_t MapPage = 4096;
size_t mappedRoom(size_t bytes) { return (bytes + MapPage - 1) & ~(MapPage - 1); }

}  // namespace filestore_internal

using namespace filestore_internal;

namespace {

// Room for a text in a heap buffer of its own: whole powers of two, so that a text that
// keeps growing is moved only a few times.
size_t heapRoom(size_t capacity)
{
    size_t room = 64;
    while (room < capacity) room *= 2;
    return room;
}

bool inside(const char* p, const char* buffer, size_t size)
{
    return std::less_equal<const char*>()(buffer, p) && std::less<const char*>()(p, buffer + size);
}

bool isTokenChar(char c) { return ascii::isAlnum(c) || c == '-'; }

// Loading reads only: a mode that could truncate or write the file is refused.
bool isReadMode(const char* mode) { return mode && mode[0] == 'r' && !std::strchr(mode, '+'); }

}  // namespace

FileStore::FileStore()
    : fileSize(-1),
      lastLine(-1),
      error(0),
      loaded(nullptr),
      loadedLength(0),
      chunks{},
      chunkCount(0),
      lineCount(0),
      recordFree(nullptr),
      recordEnd(nullptr),
      longLines(nullptr),
      longCount(0),
      longRoom(0),
      blockBases(nullptr),
      blockCount(0),
      blockRoom(0),
      currentBlock(-1),
      firstStandard(0),
      fileText(nullptr),
      fileTextSize(0),
      blockFree(nullptr),
      blockEnd(nullptr),
      nextBlockSize(FirstBlockSize),
      currentBase(nullptr),
      currentBits(0),
      packLimit(0),
      textLength(0),
      lastOpen(0)
{}

// Mapped privately and every page copied at once: the copies are the text's own, which the
// cutting writes into and a later change of the file cannot reach, and copying them in one
// call costs far less than a fault per fresh page of a buffer read into (or the clearing of
// large pages). The file's last page must hold the terminator and the scan's padding after
// the text, since the mapping ends with it.
char* FileStore::mapFileText(int fd, long size)
{
    if (fd < 0 || size < MappedFileFrom) return nullptr;
    const size_t bytes = static_cast<size_t>(size);
    const size_t room = mappedRoom(bytes);
    if (paddedFileBuffer(bytes + 1) > room) return nullptr;
    void* mapped = ::mmap(nullptr, room, PROT_READ | PROT_WRITE, MAP_PRIVATE, fd, 0);
    if (mapped == MAP_FAILED) return nullptr;
    // A file cut shorter meanwhile fails here rather than faulting later.
    if (::madvise(mapped, room, MADV_POPULATE_WRITE) != 0) {
        ::munmap(mapped, room);
        return nullptr;
    }
    return static_cast<char*>(mapped);
}

void FileStore::releaseText(char* text, size_t bytes, bool mapped)
{
    if (!text) return;
    if (mapped)
        ::munmap(text, mappedRoom(bytes));
    else
        releaseFileBuffer(text, bytes);
}

FileStore::~FileStore()
{
    releaseLines(0);
    if (loaded) releaseText(loaded, static_cast<size_t>(loadedLength) + 1, loadedMapped);
    std::free(blockBases);
    std::free(longLines);
}

bool FileStore::addBlock(char* base)
{
    if (blockCount == blockRoom) {
        const int room = blockRoom < 16 ? 16 : blockRoom * 2;
        if (room <= blockRoom) return false;
        char** grown = static_cast<char**>(
            qor::memory::reallocate(blockBases, static_cast<size_t>(room) * sizeof(char*)));
        if (!grown) return false;
        blockBases = grown;
        blockRoom = room;
    }
    blockBases[blockCount++] = base;
    return true;
}

char* FileStore::allocateSlow(size_t bytes, int* block)
{
    if (bytes > nextBlockSize / 4) {
        // A large text gets a block of its own; the current block keeps its free room.
        char* own = allocateLineBuffer(bytes);
        if (!own) return nullptr;
        if (!addBlock(own)) {
            std::free(own);
            return nullptr;
        }
        *block = blockCount - 1;
        return own;
    }
    char* fresh = allocateLineBuffer(nextBlockSize);
    if (!fresh) return nullptr;
    if (!addBlock(fresh)) {
        std::free(fresh);
        return nullptr;
    }
    if (blockCount == 1) firstStandard = nextBlockSize == FirstBlockSize ? 1 : 0;
    setCurrentBlock(blockCount - 1);
    blockFree = fresh;
    blockEnd = fresh + nextBlockSize;
    if (nextBlockSize < LargestBlockSize) nextBlockSize *= 2;
    char* room = blockFree;
    blockFree += bytes;
    *block = currentBlock;
    return room;
}

void FileStore::setCurrentBlock(int block)
{
    currentBlock = block;
    currentBase = blockBases[block];
    // Lines in a block whose number the records cannot hold are all held in full.
    const bool packable = static_cast<Record>(block) <= BlockMask;
    currentBits = packable ? static_cast<Record>(block) << PlaceBits : 0;
    packLimit = packable ? LongMark : 0;
}

FileStore::Record* FileStore::nextRecordSlow()
{
    // Every chunk made is full: the next one, twice the size of the one before. A chunk kept
    // from before a clear is reused as it stands.
    if (lineCount == INT_MAX || chunkCount >= ChunkSlots) return nullptr;
    if (!chunks[chunkCount]) {
        const size_t bytes = (static_cast<size_t>(FirstChunkRecords) << chunkCount) * sizeof(Record);
        if (bytes <= spareBytes) {
            chunks[chunkCount] = reinterpret_cast<Record*>(spareRoom);
            chunksInSpare |= 1u << chunkCount;
            spareRoom += bytes;
            spareBytes -= bytes;
        } else {
            chunks[chunkCount] = static_cast<Record*>(qor::memory::allocate(bytes));
            if (!chunks[chunkCount]) return nullptr;
        }
    }
    recordFree = chunks[chunkCount];
    recordEnd = recordFree + (static_cast<size_t>(FirstChunkRecords) << chunkCount);
    ++chunkCount;
    return recordFree;
}

FileStore::LongLine* FileStore::longLineOf(Record* record)
{
    if (isLong(*record)) return &longLines[*record & ((Record(1) << (PlaceBits + BlockBits)) - 1)];
    if (longCount == longRoom) {
        const int room = longRoom < 8 ? 8 : longRoom * 2;
        if (room <= longRoom) return nullptr;
        LongLine* grown = static_cast<LongLine*>(
            qor::memory::reallocate(longLines, static_cast<size_t>(room) * sizeof(LongLine)));
        if (!grown) return nullptr;
        longLines = grown;
        longRoom = room;
    }
    LongLine& line = longLines[longCount];
    line.text = textOf(*record);
    line.length = static_cast<int>(*record >> (PlaceBits + BlockBits));
    line.capacity = static_cast<unsigned>(line.length) + 1;
    line.onHeap = 0;
    *record = (LongMark << (PlaceBits + BlockBits)) | static_cast<Record>(longCount);
    ++longCount;
    return &line;
}

void FileStore::releaseLines(int keepFirst)
{
    // Only texts that moved to the heap are released one by one.
    for (int i = 0; i < longCount; ++i)
        if (longLines[i].onHeap) std::free(longLines[i].text);
    longCount = 0;
    // Chunks in the room of the file's text go with it; of the others the first is kept
    // when asked.
    for (int k = 0; k < ChunkSlots; ++k) {
        if (k == 0 && keepFirst && !(chunksInSpare & 1u)) continue;
        if (!(chunksInSpare & (1u << k))) std::free(chunks[k]);
        chunks[k] = nullptr;
    }
    chunksInSpare = 0;
    spareRoom = nullptr;
    spareBytes = 0;
    chunkCount = 0;
    lineCount = 0;
    fileLines = 0;
    lastPiece = LastPiece{};
    recordFree = nullptr;
    recordEnd = nullptr;
    textLength = 0;

    const int keep = keepFirst && blockCount > 0 && firstStandard ? 1 : 0;
    for (int i = keep; i < blockCount; ++i)
        if (!isFilePiece(blockBases[i]) && !isReadBackBlock(i)) std::free(blockBases[i]);
    blockCount = keep;
    delete readBack;
    readBack = nullptr;
    cutPending = false;
    if (fileText) releaseText(fileText, fileTextSize, fileTextMapped);
    fileText = nullptr;
    fileTextSize = 0;
    fileTextMapped = false;
    if (keep) {
        setCurrentBlock(0);
        blockFree = blockBases[0];
        blockEnd = blockFree + FirstBlockSize;
        nextBlockSize = FirstBlockSize * 2;
    } else {
        currentBlock = -1;
        currentBase = nullptr;
        packLimit = 0;
        firstStandard = 0;
        blockFree = nullptr;
        blockEnd = nullptr;
        nextBlockSize = FirstBlockSize;
    }
}

int FileStore::fail(int number, const char* text)
{
    error.setError(number, text);
    return Failed;
}

void FileStore::clearText()
{
    nulPlaces.clear();
    badUnitPlaces.reset(0, 0);
    fileName.setString("");
    hasFileTime = false;
    if (loaded) releaseText(loaded, static_cast<size_t>(loadedLength) + 1, loadedMapped);
    loaded = nullptr;
    loadedLength = 0;
    loadedMapped = false;
    releaseLines(1);
    fileSize = -1;
    lastLine = -1;
    lastOpen = 0;
    resetCursor();
}

int FileStore::clear()
{
    clearText();
    error.clear();
    return 1;
}

void FileStore::swapLines(FileStore& other)
{
    settle();
    other.settle();
    if (&other == this) return;
    for (int k = 0; k < ChunkSlots; ++k) std::swap(chunks[k], other.chunks[k]);
    std::swap(chunkCount, other.chunkCount);
    std::swap(spareRoom, other.spareRoom);
    std::swap(spareBytes, other.spareBytes);
    std::swap(chunksInSpare, other.chunksInSpare);
    std::swap(lineCount, other.lineCount);
    std::swap(fileLines, other.fileLines);
    std::swap(lastPiece, other.lastPiece);
    std::swap(recordFree, other.recordFree);
    std::swap(recordEnd, other.recordEnd);
    std::swap(longLines, other.longLines);
    std::swap(longCount, other.longCount);
    std::swap(longRoom, other.longRoom);
    std::swap(blockBases, other.blockBases);
    std::swap(blockCount, other.blockCount);
    std::swap(blockRoom, other.blockRoom);
    std::swap(currentBlock, other.currentBlock);
    std::swap(firstStandard, other.firstStandard);
    std::swap(fileText, other.fileText);
    std::swap(fileTextSize, other.fileTextSize);
    std::swap(fileTextMapped, other.fileTextMapped);
    std::swap(blockFree, other.blockFree);
    std::swap(blockEnd, other.blockEnd);
    std::swap(nextBlockSize, other.nextBlockSize);
    std::swap(currentBase, other.currentBase);
    std::swap(currentBits, other.currentBits);
    std::swap(packLimit, other.packLimit);
    std::swap(textLength, other.textLength);
    std::swap(lastOpen, other.lastOpen);
    std::swap(fileSize, other.fileSize);
    std::swap(lastLine, other.lastLine);
    std::swap(cursor, other.cursor);
    std::swap(readBack, other.readBack);
    std::swap(cutPending, other.cutPending);
}

// Only a regular file is read: a pipe would never end (and opening one for reading would
// wait for a writer), and a device such as /dev/zero has no end or no size. The door opens
// the file without blocking, so that a name that turns out to be a pipe returns at once.
FILE* FileStore::openRegularFile(const char* name, const char* mode, std::string* why)
{
    if (!name || !*name || !isReadMode(mode)) {
        if (why) *why = "cannot be opened: " + std::string(std::strerror(EINVAL));
        errno = EINVAL;
        return nullptr;
    }
    const qor::platform::HeldName at = qor::platform::holdName(name);
    if (!at.ok()) {
        // ENOENT: a folder on the way is not there, as a missing file is told.
        if (why) *why = at.refusal;
        errno = at.error ? at.error : EPERM;
        return nullptr;
    }
    const int fd = qor::platform::openLeaf(at, O_RDONLY, nullptr, why);
    if (fd < 0) return nullptr;
    FILE* file = ::fdopen(fd, mode);
    if (!file) {
        const int e = errno;
        ::close(fd);
        if (why) *why = "cannot be opened: " + std::string(std::strerror(e));
        errno = e;
    }
    return file;
}

int FileStore::loadFile(const char* name, const char* mode)
{
    FILE* file = openRegularFile(name, mode);
    if (!file) return fail(9805241, "loadFile() can't open file");
    struct stat st;
    const bool timed = ::fstat(::fileno(file), &st) == 0;
    int result = loadFile(file, 1);
    fileName.setString(name);
    if (result == 1 && timed) setFileTime(st.st_mtim);
    return result;
}

int FileStore::loadFile(FILE* file, int closeFile)
{
    if (!file) return fail(9805261, "loadFile() passed a NULL FILE *");
    clear();
    struct stat st;
    const int fd = readBackPieceBytes > 0 ? ::fileno(file) : -1;
    if (fd >= 0 && ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) &&
        st.st_size > static_cast<long long>(readBackPieceBytes) * ReadBackPieces &&
        (!cutAsRead || st.st_size > readBackWholeUpTo) && st.st_size < INT_MAX) {
        const int own = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
        const int pieces = own < 0     ? 0
                           : cutAsRead ? loadAsRead(own, st.st_size)
                                       : loadByPieces(own, st.st_size);
        if (pieces != 0) {
            if (closeFile) std::fclose(file);
            if (pieces == 1) {
                readBack->changedAt = st.st_mtim;
                return 1;
            }
            clearText();
            return Failed;
        }
        clearText();  // read whole after all
    }
    int result = loadWholeFile(file);
    if (closeFile) std::fclose(file);
    if (result == 1) result = parseWholeFile();
    if (result != 1) {
        clearText();
        return Failed;
    }
    return 1;
}

int FileStore::loadWholeFile(FILE* file)
{
    if (!file) return Failed;
    // A file changed while it is read would give a text of two versions: its size and time of
    // change are compared before and after.
    struct stat before;
    const int fd = ::fileno(file);
    const bool watched = fd >= 0 && ::fstat(fd, &before) == 0 && S_ISREG(before.st_mode);
    if (std::fseek(file, 0, SEEK_END) != 0) return fail(9805242, "fseek() failed in loadWholeFile()");
    long size = std::ftell(file);
    if (size == -1) return fail(9805243, "ftell() failed in loadWholeFile()");
    if (std::fseek(file, 0, SEEK_SET) != 0) return fail(9805244, "fseek() failed in loadWholeFile()");
    if (loaded) releaseText(loaded, static_cast<size_t>(loadedLength) + 1, loadedMapped);
    loaded = nullptr;
    loadedLength = 0;
    loadedMapped = false;
    if (watched && size > 0 && size < INT_MAX) {
        if (char* mapped = mapFileText(fd, size)) {
            struct stat after;
            if (::fstat(fd, &after) != 0 || after.st_size != before.st_size || before.st_size != size ||
                after.st_mtim.tv_sec != before.st_mtim.tv_sec ||
                after.st_mtim.tv_nsec != before.st_mtim.tv_nsec) {
                releaseText(mapped, static_cast<size_t>(size) + 1, true);
                return fail(ErrorFileChanged, FileChangedText);
            }
            mapped[size] = '\0';
            loaded = mapped;
            loadedLength = static_cast<int>(size);
            loadedMapped = true;
            fileSize = static_cast<int>(size);
            return 1;
        }
    }
    // The bytes go straight into a line buffer, which parseWholeFile then cuts into the lines
    // in place: the text is held once. Its size is an int: a file that does not fit cannot
    // be held.
    char* bytes = size >= 0 && size < INT_MAX ? allocateFileBuffer(static_cast<size_t>(size) + 1) : nullptr;
    if (!bytes) return fail(9805245, "setStringLength() failed in loadWholeFile()");
    const size_t got = size > 0 ? std::fread(bytes, 1, static_cast<size_t>(size), file) : 0;
    if (got != static_cast<size_t>(size)) {
        // Fewer bytes than the size told: a file of the kernel's (under /sys or /proc) tells
        // the size of a page and holds a line. What is there is the text, as far as the end
        // of the file; a file cut while it was read is caught below, by its size.
        char* fewer = std::ferror(file) ? nullptr : allocateFileBuffer(got + 1);
        if (fewer) std::memcpy(fewer, bytes, got);
        releaseFileBuffer(bytes, static_cast<size_t>(size) + 1);
        if (!fewer) return fail(9805246, "fread() failed in loadWholeFile()");
        bytes = fewer;
        size = static_cast<long>(got);
    }
    // A file may hold more than its size told: one that grew meanwhile, or a system file
    // (under /proc) that tells a size of 0. What follows is read to the end.
    char more[4096];
    size_t extra = std::fread(more, 1, sizeof more, file);
    if (extra > 0) {
        std::string whole(bytes, static_cast<size_t>(size));
        releaseFileBuffer(bytes, static_cast<size_t>(size) + 1);
        do {
            if (whole.size() + extra >= static_cast<size_t>(INT_MAX))
                return fail(9805245, "setStringLength() failed in loadWholeFile()");
            whole.append(more, extra);
            extra = std::fread(more, 1, sizeof more, file);
        } while (extra > 0);
        size = static_cast<long>(whole.size());
        bytes = allocateFileBuffer(whole.size() + 1);
        if (!bytes) return fail(9805245, "setStringLength() failed in loadWholeFile()");
        std::memcpy(bytes, whole.data(), whole.size());
    }
    if (std::ferror(file)) {
        releaseFileBuffer(bytes, static_cast<size_t>(size) + 1);
        return fail(9805246, "fread() failed in loadWholeFile()");
    }
    struct stat after;
    if (watched &&
        (::fstat(fd, &after) != 0 || after.st_size != before.st_size ||
         after.st_mtim.tv_sec != before.st_mtim.tv_sec || after.st_mtim.tv_nsec != before.st_mtim.tv_nsec)) {
        releaseFileBuffer(bytes, static_cast<size_t>(size) + 1);
        return fail(ErrorFileChanged, FileChangedText);
    }
    bytes[size] = '\0';
    loaded = bytes;
    loadedLength = static_cast<int>(size);
    fileSize = static_cast<int>(size);
    return 1;
}

int FileStore::parseWholeFile()
{
    releaseLines(1);
    lastOpen = 0;
    nulPlaces.clear();
    badUnitPlaces.reset(0, 0);
    // The loaded bytes become the lines' own text: each line end is overwritten by its
    // line's terminator. They are cut once; without a new load there is nothing to cut.
    char* text = loaded;
    const int length = loadedLength;
    const bool mapped = loadedMapped;
    loaded = nullptr;
    loadedLength = 0;
    loadedMapped = false;
    if (!text) return 1;
    if (length == 0) {
        releaseText(text, 1, mapped);
        return 1;
    }
    fileText = text;
    fileTextSize = static_cast<size_t>(length) + 1;
    fileTextMapped = mapped;
    spareBytes =
        mapped ? mappedRoom(fileTextSize) - paddedFileBuffer(fileTextSize) : spareOfFileBuffer(fileTextSize);
    spareRoom = spareBytes > 0 ? text + paddedFileBuffer(fileTextSize) : nullptr;
    return cutText(text, length);
}

int FileStore::cutText(char* text, int length)
{
    // Lines end in CR LF, CR or LF. A NUL byte would end its line's text, hiding the rest:
    // it is read as a space instead, and its place is kept so that it can be reported.
    // The block of the first piece, and the pieces listed so far.
    const int firstPiece = blockCount;
    int pieces = 0;
    // The piece the lines begin in now: from pieceStart (its place 0) to pieceEnd, its bits in
    // a record (packable: its number fits one). A line that begins beyond it lists the pieces
    // up to its own first.
    long long pieceEnd = 0;
    int pieceStart = 0;
    Record pieceBits = 0;
    bool packable = false;
    // The store's line counters are kept in locals meanwhile (the terminators written could
    // alias them), and stored back before anything else reads or changes them.
    Record* next = recordFree;
    int count = lineCount;
    long long total = textLength;
    const auto storeBack = [&]() {
        recordFree = next;
        lineCount = count;
        textLength = total;
    };
    // Adds the line from start to end (its terminator written), the long way: it begins in a
    // piece not listed yet, the chunk of records is full, or it cannot be packed.
    const auto cutLineSlow = [&](int start, int end) {
        storeBack();
        const int piece = start >> PlaceBits;
        for (; pieces <= piece; ++pieces)
            if (!addBlock(text + (static_cast<size_t>(pieces) << PlaceBits))) return false;
        pieceStart = piece << PlaceBits;
        pieceEnd = static_cast<long long>(pieceStart) + (1 << PlaceBits);
        packable = static_cast<Record>(firstPiece + piece) <= BlockMask;
        pieceBits = packable ? static_cast<Record>(firstPiece + piece) << PlaceBits : 0;
        const bool added = addRunLine(text + start, end - start, firstPiece + piece) == 0;
        next = recordFree;
        count = lineCount;
        total = textLength;
        return added;
    };
    // Adds the line from start to end.
    const auto cutLine = [&](int start, int end) {
        const Record lineLength = static_cast<Record>(end - start);
        if (start < pieceEnd && next != recordEnd && lineLength < LongMark && packable) {
            *next++ =
                lineLength << (PlaceBits + BlockBits) | pieceBits | static_cast<Record>(start - pieceStart);
            ++count;
            total += end - start;
            return true;
        }
        return cutLineSlow(start, end);
    };
    // The line ends of 32 bytes at a time, up to a NUL byte (which the loop below then takes
    // over): the buffer is a line buffer, so the blocks after its terminator's may be read
    // whole (marks at or past the text's end are dropped). The marks are the control
    // characters up to a CR; those that end no line are passed over, and so is the LF of a
    // CR LF pair, its CR having ended the line.
    int lineStart = 0;
    int pairedFeed = -1;
    bool nul = false;
    for (int at = 0; at < length && !nul; at += 32) {
        uint32_t marks = bytescan::lowControlsOf(text + at);
        if (length - at < 32) marks &= (uint32_t{1} << (length - at)) - 1;
        for (; marks; marks &= marks - 1) {
            const int end = at + __builtin_ctz(marks);
            const char mark = text[end];
            if ((mark != '\n' && mark != '\r' && mark != '\0') || end == pairedFeed) continue;
            if (mark == '\0') {
                nul = true;
                break;
            }
            text[end] = '\0';
            // cutLine's straight run, written out in the loop.
            const Record lineLength = static_cast<Record>(end - lineStart);
            if (lineStart < pieceEnd && next != recordEnd && lineLength < LongMark && packable) {
                *next++ = lineLength << (PlaceBits + BlockBits) | pieceBits |
                          static_cast<Record>(lineStart - pieceStart);
                ++count;
                total += end - lineStart;
            } else if (!cutLineSlow(lineStart, end)) {
                storeBack();
                return fail(9805247, "addLine() failed in parseWholeFile()");
            }
            lineStart = end + 1;
            if (mark == '\r' && lineStart < length && text[lineStart] == '\n') pairedFeed = lineStart++;
        }
    }
    if (lineStart < length && !nul && !cutLine(lineStart, length)) {
        storeBack();
        return fail(9805247, "addLine() failed in parseWholeFile()");
    }
    storeBack();
    if (!nul) return 1;
    while (lineStart < length) {
        int end = lineStart;
        while (end < length && text[end] != '\r' && text[end] != '\n') ++end;
        const int lineLength = end - lineStart;
        if (std::memchr(text + lineStart, '\0', static_cast<size_t>(lineLength))) {
            for (int i = lineStart; i < end; ++i) {
                if (text[i] != '\0') continue;
                text[i] = ' ';
                if (nulPlaces.total() >= nulPlacesKept)
                    nulPlaces.countOnly();  // past those a reader reports: only counted
                else if (!addNulPlace(lineCount + 1, i - lineStart + 1))
                    return fail(9805247, "addLine() failed in parseWholeFile()");
            }
        }
        int after = end;
        if (end < length) after += (text[end] == '\r' && end + 1 < length && text[end + 1] == '\n') ? 2 : 1;
        text[end] = '\0';
        const bool cut = cutLine(lineStart, end);
        storeBack();
        if (!cut) return fail(9805247, "addLine() failed in parseWholeFile()");
        lineStart = after;
    }
    return 1;
}

char* FileStore::makeNewLineSlow(int length)
{
    Record* record = nextRecord();
    if (!record) return nullptr;
    const size_t capacity = static_cast<size_t>(length) + 1;
    // Room taken for a text whose record could not be made stays unused until the next
    // clear; the record is taken after the text, so a failure adds nothing.
    int block = 0;
    char* text = allocate(capacity, &block);
    if (!text) return nullptr;
    text[length] = '\0';
    const Record place = static_cast<Record>(text - blockBases[block]);
    if (static_cast<Record>(length) < LongMark && static_cast<Record>(block) <= BlockMask &&
        place <= PlaceMask) {
        *record = (static_cast<Record>(length) << (PlaceBits + BlockBits)) |
                  (static_cast<Record>(block) << PlaceBits) | place;
    } else {
        // Too long (or too far) to be packed: held in full.
        *record = 0;
        LongLine* line = longLineOf(record);
        if (!line) return nullptr;
        line->text = text;
        line->length = length;
        line->capacity = static_cast<unsigned>(capacity);
    }
    ++recordFree;
    ++lineCount;
    textLength += length;
    return text;
}

int FileStore::appendToLine(int index, const char* text, int length)
{
    settle();
    if (length <= 0) return 0;
    // Only the open last line is appended to, and a file's lines are never left open.
    if (index < fileLines) return -1;
    Record* record = recordAt(index);
    const LineView view = lineView(index);
    if (length > INT_MAX - 1 - view.length) return -1;
    const int capacity = view.length + length + 1;
    if (!isLong(*record)) {
        // The newest text grows in place while its block has room, and stays packed while
        // its length fits.
        if (view.text + view.length + 1 == blockFree &&
            static_cast<size_t>(blockEnd - view.text) >= static_cast<size_t>(capacity) &&
            static_cast<Record>(capacity - 1) < LongMark) {
            blockFree = view.text + capacity;
            std::memmove(view.text + view.length, text, static_cast<size_t>(length));
            view.text[capacity - 1] = '\0';
            *record = (*record & ((Record(1) << (PlaceBits + BlockBits)) - 1)) |
                      (static_cast<Record>(capacity - 1) << (PlaceBits + BlockBits));
            textLength += length;
            return 0;
        }
    }
    LongLine* line = longLineOf(record);
    if (!line) return -1;
    if (!line->onHeap) {
        // The newest text grows in place while its block has room.
        if (line->text + line->capacity == blockFree &&
            static_cast<size_t>(blockEnd - line->text) >= static_cast<size_t>(capacity)) {
            blockFree = line->text + capacity;
        } else {
            char* moved = allocateLineBuffer(heapRoom(static_cast<size_t>(capacity)));
            if (!moved) return -1;
            std::memcpy(moved, line->text, static_cast<size_t>(line->length));
            line->text = moved;
            line->onHeap = 1;
        }
    } else if (heapRoom(static_cast<size_t>(capacity)) > heapRoom(static_cast<size_t>(line->capacity))) {
        const size_t room = heapRoom(static_cast<size_t>(capacity));
        if (inside(text, line->text, static_cast<size_t>(line->capacity))) {
            // The text appended is a piece of this line: copied before the old buffer goes.
            char* moved = allocateLineBuffer(room);
            if (!moved) return -1;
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
        char* moved = allocateLineBuffer(room);
        if (!moved) return -1;
        std::memcpy(moved, line->text, static_cast<size_t>(line->length));
        std::free(line->text);
        line->text = moved;
    }
    std::memmove(line->text + line->length, text, static_cast<size_t>(length));
    line->length += length;
    line->capacity = static_cast<unsigned>(capacity);
    line->text[line->length] = '\0';
    textLength += length;
    return 0;
}

int FileStore::addPieces(const char* s, int length, int flags)
{
    settle();
    if ((flags & 4) && (length == 0 || s[length - 1] != '\n')) flags |= 1;
    const bool append = lastOpen == 1;
    if (append && lineCount < 1) return -2;

    int start = 0;
    bool first = true;
    for (;;) {
        const char* newline =
            static_cast<const char*>(std::memchr(s + start, '\n', static_cast<size_t>(length - start)));
        int end = newline ? static_cast<int>(newline - s) : length;
        int pieceEnd = end;
        if (pieceEnd > start && s[pieceEnd - 1] == '\r')
            pieceEnd--;  // the CR of a CR LF pair, or a CR at the very end
        const char* piece = s + start;
        // A NUL inside the text ends the piece there.
        int pieceLength = static_cast<int>(strnlen(piece, static_cast<size_t>(pieceEnd - start)));

        StrStore decoded;
        if (flags & 2) {
            StrStore raw(0, pieceLength + 1);
            if (pieceLength > 0 && raw.addString(piece, pieceLength) != 1) return -1;
            decoded = decodeBasicEntities(raw.getString(), 7);
            piece = decoded.getString();
            pieceLength = decoded.getStringLength();
        }

        if (first && append) {
            if (appendToLine(lineCount - 1, piece, pieceLength) != 0) return -1;
        } else if (storeNewLine(piece, pieceLength) != 0) {
            return -1;
        }
        first = false;

        if (!newline) break;
        start = end + 1;
        if (start >= length) break;  // a final "\n" starts no empty piece
    }
    lastOpen = (flags & 1) ? 1 : 0;
    return 0;
}

int FileStore::addLine(StrStore* text, int flags)
{
    settle();
    const char* s = text ? text->getString() : "";
    const int length = text ? text->getStringLength() : 0;

    // A text that is one piece as it stands is taken whole into a new line.
    if (text && !(flags & 2) && lastOpen != 1 && !std::memchr(s, '\n', static_cast<size_t>(length)) &&
        (length == 0 || s[length - 1] != '\r')) {
        if (storeNewLine(s, length) != 0) return -1;
        lastOpen = ((flags & 1) || ((flags & 4) && (length == 0 || s[length - 1] != '\n'))) ? 1 : 0;
        delete text;
        return 0;
    }
    const int result = addPieces(s, length, flags);
    if (result == 0) delete text;
    return result;
}

int FileStore::addLine(const char* text, int flags)
{
    settle();
    const char* s = text ? text : "";
    const size_t n = std::strlen(s);
    if (n >= static_cast<size_t>(INT_MAX)) return -1;
    return addLine(s, static_cast<int>(n), flags);
}

int FileStore::addLineGeneral(const char* text, int length, int flags)
{
    settle();
    const char* s = text && length > 0 ? text : "";
    if (length < 0 || !text) length = 0;
    const size_t n = static_cast<size_t>(length);
    const char* newline = static_cast<const char*>(std::memchr(s, '\n', n));
    // A text of many lines (a whole document handed over at once) is copied in long runs.
    if (!(flags & ~1) && newline) return addManyLines(s, length, static_cast<int>(newline - s), flags);
    // A text of one piece (no line end in it, no CR at its end) is stored or appended as it
    // stands.
    if (!(flags & ~1) && !newline && (n == 0 || s[n - 1] != '\r')) {
        if (lastOpen == 1) {
            if (lineCount < 1) return -2;
            if (appendToLine(lineCount - 1, s, length) != 0) return -1;
        } else if (storeNewLine(s, length) != 0) {
            return -1;
        }
        lastOpen = flags & 1;
        return 0;
    }
    return addPieces(s, length, flags);
}

int FileStore::addRunLine(char* text, int lineLength, int block)
{
    Record* record = nextRecord();
    if (!record) return -1;
    const Record place = static_cast<Record>(text - blockBases[block]);
    if (static_cast<Record>(block) <= BlockMask && static_cast<Record>(lineLength) < LongMark &&
        place <= PlaceMask) {
        *record = (static_cast<Record>(lineLength) << (PlaceBits + BlockBits)) |
                  (static_cast<Record>(block) << PlaceBits) | place;
    } else {
        *record = 0;
        LongLine* line = longLineOf(record);
        if (!line) return -1;
        line->text = text;
        line->length = lineLength;
        line->capacity = static_cast<unsigned>(lineLength) + 1;
    }
    ++recordFree;
    ++lineCount;
    textLength += lineLength;
    return 0;
}

char* FileStore::copyAndCutRun(const char* from, size_t size, char* room, int block)
{
    char* lineStart = room;
    size_t i = 0;
    // Thirty-two characters a round: copied, and their line feeds found in the same pass.
    // When every line of the run fits a packed record (its block, place and length do), each
    // takes the next free record, and the store's counters are kept in locals meanwhile (the
    // characters written could alias them).
    const char* base = blockBases[block];
    if (static_cast<Record>(block) <= BlockMask && static_cast<size_t>(room - base) + size <= PlaceMask + 1 &&
        static_cast<Record>(size) < LongMark) {
        const Record blockBits = static_cast<Record>(block) << PlaceBits;
        Record* next = recordFree;
        Record* last = recordEnd;
        char* const runEnd = room + (size & ~size_t(31));
        char* at = room;
        long long dropped = 0;  // the CRs and the line feeds cut off
        bool ok = true;
        for (; at != runEnd; from += 32, at += 32) {
            unsigned found = bytescan::copyFindingFeeds(at, from);
            for (; found; found &= found - 1) {
                if (next == last) {
                    // The chunk of records is full: the next one.
                    lineCount += static_cast<int>(next - recordFree);
                    recordFree = next;
                    if (!nextRecordSlow()) {
                        ok = false;
                        break;
                    }
                    next = recordFree;
                    last = recordEnd;
                }
                char* feed = at + __builtin_ctz(found);
                *feed = '\0';
                Record lineLength = static_cast<Record>(feed - lineStart);
                if (lineLength > 0 && feed[-1] == '\r') {
                    feed[-1] = '\0';
                    --lineLength;
                    ++dropped;
                }
                *next++ = (lineLength << (PlaceBits + BlockBits)) | blockBits |
                          static_cast<Record>(lineStart - base);
                lineStart = feed + 1;
                ++dropped;
            }
            if (!ok) break;
        }
        lineCount += static_cast<int>(next - recordFree);
        recordFree = next;
        textLength += (lineStart - room) - dropped;
        if (!ok) return nullptr;
        i = static_cast<size_t>(at - room);
        from -= i;
    }
    if (i < size) {
        std::memcpy(room + i, from + i, size - i);
        char* end = room + size;
        for (char* p = room + i;;) {
            char* feed = static_cast<char*>(std::memchr(p, '\n', static_cast<size_t>(end - p)));
            if (!feed) break;
            *feed = '\0';
            int lineLength = static_cast<int>(feed - lineStart);
            if (lineLength > 0 && feed[-1] == '\r') lineStart[--lineLength] = '\0';
            if (addRunLine(lineStart, lineLength, block) != 0) return nullptr;
            lineStart = feed + 1;
            p = lineStart;
        }
    }
    return lineStart;
}

int FileStore::addManyLines(const char* s, int length, int firstEnd, int flags)
{
    settle();
    int start = 0;
    if (lastOpen == 1) {
        // The first piece continues the open last line.
        if (lineCount < 1) return -2;
        const int pieceEnd = firstEnd > 0 && s[firstEnd - 1] == '\r' ? firstEnd - 1 : firstEnd;
        if (appendToLine(lineCount - 1, s, pieceEnd) != 0) return -1;
        lastOpen = 0;
        start = firstEnd + 1;
    }
    while (start < length) {
        // A run of whole lines at most this long: its places then fit a packed record.
        constexpr size_t RunLimit = size_t(1) << PlaceBits;
        size_t take = static_cast<size_t>(length - start);
        if (take >= RunLimit) {
            const void* last = memrchr(s + start, '\n', RunLimit - 1);
            if (!last) {
                // A line longer than a run is stored on its own.
                const char* newline = static_cast<const char*>(
                    std::memchr(s + start + RunLimit - 1, '\n', take - (RunLimit - 1)));
                const int end = newline ? static_cast<int>(newline - s) : length;
                const int pieceEnd = s[end - 1] == '\r' ? end - 1 : end;
                if (storeNewLine(s + start, pieceEnd - start) != 0) return -1;
                start = end + 1;
                continue;
            }
            take = static_cast<size_t>(static_cast<const char*>(last) - (s + start)) + 1;
        }
        // The run is copied as it stands and cut in place: each line end (with the CR before
        // it) becomes the terminator of its line; a run that does not end in a line end gets
        // one more byte for its terminator.
        const bool closed = s[start + static_cast<int>(take) - 1] == '\n';
        int block = 0;
        char* room = allocate(take + (closed ? 0 : 1), &block);
        if (!room) return -1;
        char* rest = copyAndCutRun(s + start, take, room, block);
        if (!rest) return -1;
        if (!closed) {
            // The last line, ended by the text's end: one more terminator.
            room[take] = '\0';
            int lineLength = static_cast<int>(room + take - rest);
            if (lineLength > 0 && rest[lineLength - 1] == '\r') rest[--lineLength] = '\0';
            if (addRunLine(rest, lineLength, block) != 0) return -1;
        }
        start += static_cast<int>(take);
    }
    lastOpen = flags & 1;
    return 0;
}

char* FileStore::fetchLine(int index)
{
    lastLine = index >= 0 && index < INT_MAX ? index + 1 : -1;
    return getLineText(index);
}

void FileStore::moveCursor(int line, int column)
{
    cursor.setLines(line, line);
    cursor.setColumn(column);
}

char* FileStore::getLine(int index, SpecificLocation* location)
{
    char* text = fetchLine(index);
    if (index >= 0 && index < INT_MAX) moveCursor(index + 1, -1);
    if (location) *location = cursor;
    return text;
}

char* FileStore::getLineNoTabs(int index, SpecificLocation* location)
{
    char* text = getLine(index, location);
    if (!text) return nullptr;
    scratch = text;
    scratch.replaceChar('\t', ' ');
    return scratch.getString();
}

char* FileStore::getNextLine(SpecificLocation* location, int* atEnd)
{
    settle();
    int line = cursor.getLine();
    int count = lineCount;
    if (atEnd) *atEnd = (line < 1 || line >= count) ? 1 : 0;
    if (line < 1 || line > count) return nullptr;
    // getLine(line - 1, location), then on to the next line.
    char* text = lineView(line - 1).text;
    lastLine = line;
    if (location) {
        moveCursor(line, -1);
        *location = cursor;
    }
    moveCursor(line + 1, -1);
    return text;
}

char* FileStore::getLastLineText() const
{
    settle();
    // Looked up by number rather than kept as a pointer: a pointer into a line would dangle
    // once that line grows or the lines are replaced.
    int number = lastLine;
    return number >= 1 ? getLineText(number - 1) : nullptr;
}

int FileStore::getLastLineNumber() const { return lastLine; }

int FileStore::getSetting(int index) const
{
    settle();
    switch (index) {
        case SettingFileSize: return fileSize;
        case SettingLastLine: return lastLine;
        case SettingLastOpen: return lastOpen;
        default: return -1;
    }
}

int FileStore::getTextSize(int flags) const
{
    settle();
    const int count = lineCount;
    long long size = textLength + count;
    if (flags & 1) size += count / 2;
    return size > INT_MAX ? INT_MAX : static_cast<int>(size);
}

int FileStore::updateLineLengths()
{
    settle();
    int count = lineCount;
    long long total = 0;
    // A file's lines read back are read from the file as it is.
    if (readBack)
        for (int i = 0; i < readBack->count; ++i) total += ReadBack::textLength(readBack->pieces[i]);
    for (int i = fileLines; i < count; ++i) {
        Record* record = recordAt(i);
        if (isLong(*record)) {
            LongLine& line = longLines[*record & ((Record(1) << (PlaceBits + BlockBits)) - 1)];
            // Bounded by the line's room: a missing terminator is written at its last byte.
            line.length = static_cast<int>(strnlen(line.text, static_cast<size_t>(line.capacity) - 1));
            line.text[line.length] = '\0';
            total += line.length;
            continue;
        }
        const int stored = static_cast<int>(*record >> (PlaceBits + BlockBits));
        if (isReadBackBlock(static_cast<int>((*record >> PlaceBits) & BlockMask))) {
            total += stored;  // read back from the file as it is
            continue;
        }
        char* text = textOf(*record);
        const int length = static_cast<int>(strnlen(text, static_cast<size_t>(stored)));
        text[length] = '\0';
        total += length;
        if (length == stored) continue;
        // A shorter text keeps its room: the line is held in full from now on. Should memory
        // run out for that, it keeps the room of its new length.
        if (LongLine* line = longLineOf(record))
            line->length = length;
        else
            *record = (*record & ((Record(1) << (PlaceBits + BlockBits)) - 1)) |
                      (static_cast<Record>(length) << (PlaceBits + BlockBits));
    }
    textLength = total;
    return 1;
}

int FileStore::resetCursor()
{
    moveCursor(1, -1);
    return 1;
}

int FileStore::getCurrentLine(int flags) const { return (flags & 1) ? cursor.getLine() : -1; }

FileStore::LineView FileStore::cursorLine() const
{
    int line = cursor.getLine();
    return line >= 1 ? lineView(line - 1) : LineView{nullptr, 0};
}

int FileStore::cursorIndex(int length) const
{
    int column = cursor.getColumn();
    int index = column < 1 ? 0 : column - 1;
    return index > length ? length : index;
}

char FileStore::getCurrentChar() const
{
    const LineView line = cursorLine();
    if (!line.text) return 0;
    return line.text[cursorIndex(line.length)];
}

char FileStore::peekNextChar(int flags) const
{
    const LineView line = cursorLine();
    if (!line.text) return 0;
    const char* s = line.text;
    int i = cursorIndex(line.length);
    if (s[i] == '\0') return 0;
    ++i;
    if (flags & 1)
        while (s[i] != '\0' && ascii::isSpace(s[i])) ++i;
    return s[i];
}

int FileStore::findCharOnLine(char c, int flags) const
{
    settle();
    if (!(flags & 1) || c == '\0') return 0;
    const LineView line = cursorLine();
    if (!line.text) return 0;
    const char* s = line.text;
    int i = cursorIndex(line.length);
    if (s[i] == '\0') return 0;
    return std::strchr(s + i + 1, c) ? 1 : 0;
}

int FileStore::readToChar(StrStoreEx* out, char delimiter, int flags)
{
    settle();
    if (!out) return -1;
    out->reset(0);
    if (!(flags & 1)) return 0;
    int line = cursor.getLine();
    int index = cursorIndex(cursorLine().length);
    if (line < 1 || !getLine(line - 1)) return 0;
    const char* s = lineView(line - 1).text;
    if (s[index] == '\0' || delimiter == '\0') return 0;
    const char* found = std::strchr(s + index + 1, delimiter);
    if (!found) return 0;
    int end = static_cast<int>(found - s);
    out->addString(s + index, end - index);
    moveCursor(line, end + 1);
    return 1;
}

int FileStore::copyUntilChar(FileStore* target, char delimiter, int flags)
{
    settle();
    if (!target || target == this) return -1;
    if (!(flags & 1)) return 0;
    target->clear();
    int decode = (flags & 2) ? 2 : 0;
    int line = cursor.getLine();
    LineView text = cursorLine();
    int start = cursorIndex(text.length);
    while (text.text) {
        const char* s = text.text;
        int length = text.length;
        const char* found = delimiter == '\0'
                                ? nullptr
                                : static_cast<const char*>(
                                      std::memchr(s + start, delimiter, static_cast<size_t>(length - start)));
        if (found) {
            int end = static_cast<int>(found - s);
            if (end > start)
                target->addPieces(s + start,
                                  static_cast<int>(strnlen(s + start, static_cast<size_t>(end - start))),
                                  1 | decode);
            moveCursor(line, end + 1);
            return 0;
        }
        target->addPieces(s + start,
                          static_cast<int>(strnlen(s + start, static_cast<size_t>(length - start))), decode);
        ++line;
        moveCursor(line, -1);
        text = lineView(line - 1);
        start = 0;
    }
    return 0;
}

int FileStore::getNextToken(StrStoreEx* out)
{
    settle();
    if (!out) return 0;
    out->reset(0);
    int line = cursor.getLine();
    LineView text = cursorLine();
    if (!text.text) return 0;
    int i = cursorIndex(text.length);
    const char* s = text.text;

    // Skip white space, line ends included.
    for (;;) {
        while (s[i] != '\0' && ascii::isSpace(s[i])) ++i;
        if (s[i] != '\0') break;
        const LineView next = lineView(line);
        if (!next.text) {
            moveCursor(line, text.length + 1);
            return 0;
        }
        ++line;
        text = next;
        s = text.text;
        i = 0;
    }

    char c = s[i];
    if (c == '<' || c == '=' || c == '/' || c == '>') {
        out->addString(s + i, 1);
        ++i;
    } else if (c == '"' || c == '\'') {
        ++i;
        for (;;) {
            const char* close = std::strchr(s + i, c);
            if (close) {
                out->addString(s + i, static_cast<int>(close - (s + i)));
                i = static_cast<int>(close - s) + 1;
                break;
            }
            out->addString(s + i, -1);
            const LineView next = lineView(line);
            if (!next.text) {
                i = text.length;  // unclosed: the rest of the text
                break;
            }
            out->addString(" ", 1);
            ++line;
            text = next;
            s = text.text;
            i = 0;
        }
    } else {
        int start = i;
        ++i;
        while (s[i] != '\0' && isTokenChar(s[i])) ++i;
        out->addString(s + start, i - start);
    }
    moveCursor(line, i + 1);
    return 0;
}

int FileStore::writeFile(FILE* file, const char* lineEnd) const
{
    settle();
    if (!file) return -1;
    if (!lineEnd) lineEnd = "";
    int count = lineCount;
    // A NUL byte read as a blank goes back as the NUL byte it was.
    const int nuls = getNulCount();
    int nul = 0;
    int nulLine = 0;
    int nulColumn = 0;
    if (nuls > 0) getNulPlace(0, &nulLine, &nulColumn);
    for (int i = 0; i < count; ++i) {
        const LineView view = lineView(i);
        if (!view.text) return -1;
        size_t written = 0;
        for (; nul < nuls && nulLine <= i + 1; getNulPlace(++nul, &nulLine, &nulColumn)) {
            const size_t at = static_cast<size_t>(nulColumn - 1);
            if (nulLine < i + 1 || at < written || at >= static_cast<size_t>(view.length)) continue;
            if (std::fwrite(view.text + written, 1, at - written, file) != at - written ||
                std::fputc('\0', file) == EOF)
                return -1;
            written = at + 1;
        }
        // A failed write is reported too, so that callers can restore their backup.
        if (std::fputs(view.text + written, file) < 0 || std::fputs(lineEnd, file) < 0) return -1;
    }
    return std::ferror(file) ? -1 : 0;
}

int FileStore::saveFile(const char* name, const char* lineEnd) const { return saveFile(name, "wb", lineEnd); }

int FileStore::saveFile(const char* name, const char* mode, const char* lineEnd) const
{
    if (!name || !mode) return -1;
    // The lines are made in memory, then written through the door: a new file renamed over
    // the name in its held folder (or, to append, the person's own file opened there), never
    // a file that another user's link at the name or on the way leads to.
    char* made = nullptr;
    size_t size = 0;
    FILE* memory = ::open_memstream(&made, &size);
    if (!memory) return -1;
    int result = writeFile(memory, lineEnd);
    if (std::fclose(memory) != 0) result = -1;
    const std::string bytes = result >= 0 && made ? std::string(made, size) : std::string();
    std::free(made);
    if (result < 0) return -1;
    const qor::platform::HeldName at = qor::platform::holdName(name);
    if (mode[0] != 'a') return qor::platform::writeWholeAt(at, bytes, 0666, nullptr) ? result : -1;
    const int fd = qor::platform::openLeafForAppend(at, 0666, nullptr);
    if (fd < 0) return -1;
    bool written = true;
    for (size_t done = 0; written && done < bytes.size();) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        written = n > 0;
        if (written) done += size_t(n);
    }
    return ::close(fd) == 0 && written ? result : -1;
}
