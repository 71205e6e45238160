// Reading ".cfg" files into a CfgStore.
//
// A file is read a window at a time and taken apart as it comes; bytes already in memory are
// taken apart in place. Every count and length is checked against the bytes that remain before
// anything is allocated for it, so a truncated or hostile file fails in memory and time
// proportional to its size.

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <bit>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>

#include "engine/cfgstore.h"
#include "foundation/allocation.h"
#include "platform/heldfolder.h"

namespace {

const int MaximumTextLength = 100000;
// The smallest record: version, 12-byte fixed part, an empty name, five empty lists, an empty
// properties block and a text count of 0.
const long long MinimumRecordSize = 4 + 12 + 8 + 5 * 8 + 8 + 4;
// A file is read through a window of this size: only the window's pages are ever fresh, not
// a buffer the size of the file that the kernel would clear and then copy the file into.
const size_t FileWindowSize = 32 * 1024;
// The lists' room is made ready this much ahead of what they have taken of it.
const size_t ListReadyPiece = 32 * 1024;
#ifndef MADV_POPULATE_WRITE
const int MADV_POPULATE_WRITE = 23;  // a kernel from 5.14 on
#endif

// The whole pages inside a block the load is about to fill, asked of the kernel in one call:
// a fresh page taken by a fault of its own costs a virtual machine a trip out of the guest,
// and a load filled some 50 of them one at a time. Without the call (an older kernel) they
// come by faults as before.
void readyPages(const void* block, size_t size)
{
    static const uintptr_t pageSize = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
    const uintptr_t at = reinterpret_cast<uintptr_t>(block);
    const uintptr_t first = (at + pageSize - 1) & ~(pageSize - 1);
    const uintptr_t last = (at + size) & ~(pageSize - 1);
    if (last > first) ::madvise(reinterpret_cast<void*>(first), last - first, MADV_POPULATE_WRITE);
}

// Makes the room from `ready` on ready up to `needed` and a piece beyond (not past `end`).
void readyUpTo(const char*& ready, const void* needed, const void* end)
{
    const char* want = static_cast<const char*>(needed);
    if (want <= ready) return;
    const char* stop = static_cast<const char*>(end);
    const char* until = stop - want > static_cast<ptrdiff_t>(ListReadyPiece) ? want + ListReadyPiece : stop;
    readyPages(ready, static_cast<size_t>(until - ready));
    ready = until;
}

}  // namespace

// The room the lists of a file's entries are carved from (see CfgStore::listRoom): blocks of
// list slots from the front, values from the back part. Empty ends when there is none; the
// lists are then allocated one by one.
struct CfgListRoom {
    IntStore* slots = nullptr;
    IntStore* slotsEnd = nullptr;
    int* values = nullptr;
    int* valuesEnd = nullptr;
    // How far each part is made ready (readyUpTo): the room is as large as the lists can
    // need, mostly more than they take.
    const char* slotsReady = nullptr;
    const char* valuesReady = nullptr;
};

// The bytes of a database: all of them in memory, or a file read a window at a time. Every
// count is checked against the bytes that remain (by the file's size) before it is used.
class CfgByteReader {
public:
    CfgByteReader(const unsigned char* data, long long size)
        : cur(data),
          end(data + (data && size > 0 ? size : 0)),
          buffer(nullptr),
          bufferSize(0),
          fd(-1),
          unread(0)
    {}
    // The next `size` bytes of an open file, read through the caller's buffer.
    CfgByteReader(int fd, long long size, unsigned char* buffer, size_t bufferSize)
        : cur(buffer),
          end(buffer),
          buffer(buffer),
          bufferSize(bufferSize),
          fd(fd),
          unread(size > 0 ? size : 0)
    {}

    long long Remaining() const { return static_cast<long long>(end - cur) + unread; }

    bool Int(int& value)
    {
        if (end - cur < 4 && !Fill(4)) return false;
        value = static_cast<int>(LittleEndian(cur));
        cur += 4;
        return true;
    }

    // n plain values (at most 8).
    bool Values(int* values, int n)
    {
        const long long bytes = 4LL * n;
        if (end - cur < bytes && !Fill(static_cast<size_t>(bytes))) return false;
        for (int i = 0; i < n; ++i) values[i] = static_cast<int>(LittleEndian(cur + 4 * i));
        cur += bytes;
        return true;
    }

    // Text block: tag 1, length 0..100000, the characters.
    bool Text(StrStore* target)
    {
        int length = 0;
        if (!BlockHeader(length) || length > MaximumTextLength || length > Remaining()) return false;
        // An empty text into an empty store (most texts of a fresh entry) leaves it as it is.
        if (target && (length > 0 || target->getStringLength() != 0)) {
            if (target->setStringLength(length + 1) != 1) return false;
            char* text = target->getString();
            if (end - cur >= length) {
                // All in the window, the usual case.
                std::memcpy(text, cur, static_cast<size_t>(length));
                cur += length;
            } else if (!Bytes(text, static_cast<size_t>(length))) {
                return false;
            }
            text[length] = '\0';
            return true;
        }
        return Bytes(nullptr, static_cast<size_t>(length));
    }

    // Passes over the next block when it is an empty one (tag 1, count or length 0): true
    // then, false (and nothing read) otherwise.
    bool SkipEmptyBlock()
    {
        if (end - cur < 8 && !Fill(8)) return false;
        uint64_t block;
        std::memcpy(&block, cur, 8);
        // Tag 1 then 0, as the file's little-endian bytes 01 00 00 00 00 00 00 00.
        const uint64_t empty = std::endian::native == std::endian::little ? 1u : uint64_t{1} << 56;
        if (block != empty) return false;
        cur += 8;
        return true;
    }

    // Integer block: tag 1, count >= 0, the values. A list takes its values' room from `room`
    // while there is some: as much as growing to the count would give it (a short list too,
    // which is then filled without the store's growing and clearing).
    bool Ints(IntStore& target, CfgListRoom* room = nullptr)
    {
        int count = 0;
        if (!BlockHeader(count) || static_cast<long long>(count) * 4 > Remaining()) return false;
        target.clear();
        if (count == 0) return true;
        const long long rounded = (static_cast<long long>(count) + 2) / 3 * 3;
        int* values;
        if (room && rounded <= room->valuesEnd - room->values) {
            values = room->values;
            room->values += rounded;
            readyUpTo(room->valuesReady, room->values, room->valuesEnd);
            target.useBlock(values, count, static_cast<int>(rounded));
        } else {
            if (!target.setSize(count, 0)) return false;
            values = &target[0];
        }
        // The values are one block of the store: copied at once where the machine's byte
        // order is the file's (straight from the window when it holds them all, the usual
        // case), else value by value.
        if constexpr (std::endian::native == std::endian::little) {
            const size_t bytes = static_cast<size_t>(count) * 4;
            if (static_cast<size_t>(end - cur) >= bytes) {
                std::memcpy(values, cur, bytes);
                cur += bytes;
                return true;
            }
            return Bytes(values, bytes);
        } else {
            for (int i = 0; i < count; ++i) {
                if (!Int(values[i])) return false;
            }
            return true;
        }
    }

private:
    static unsigned int LittleEndian(const unsigned char* p)
    {
        if constexpr (std::endian::native == std::endian::little) {
            unsigned int u;
            std::memcpy(&u, p, 4);
            return u;
        } else {
            return static_cast<unsigned int>(p[0]) | (static_cast<unsigned int>(p[1]) << 8) |
                   (static_cast<unsigned int>(p[2]) << 16) | (static_cast<unsigned int>(p[3]) << 24);
        }
    }

    // A block's tag (1) and its count or length (0 or more).
    bool BlockHeader(int& count)
    {
        if (end - cur < 8 && !Fill(8)) return false;
        const int tag = static_cast<int>(LittleEndian(cur));
        count = static_cast<int>(LittleEndian(cur + 4));
        if (tag != 1 || count < 0) return false;
        cur += 8;
        return true;
    }

    // Takes the next n bytes into `target` (passes over them when it is null).
    bool Bytes(void* target, size_t n)
    {
        auto* to = static_cast<unsigned char*>(target);
        for (;;) {
            const size_t here = static_cast<size_t>(end - cur);
            const size_t take = n < here ? n : here;
            if (to && take > 0) {
                std::memcpy(to, cur, take);
                to += take;
            }
            cur += take;
            n -= take;
            if (n == 0) return true;
            if (!Fill(1)) return false;
        }
    }

    // Makes at least `wanted` bytes (at most the window) stand in the window, moving what is
    // left of it to the front and reading on; false at the end of the bytes or on a read error.
    bool Fill(size_t wanted)
    {
        size_t have = static_cast<size_t>(end - cur);
        if (fd < 0 || have + static_cast<unsigned long long>(unread) < wanted) return false;
        if (have > 0 && cur != buffer) std::memmove(buffer, cur, have);
        cur = buffer;
        end = buffer + have;
        while (have < wanted) {
            size_t room = bufferSize - have;
            if (static_cast<unsigned long long>(unread) < room) room = static_cast<size_t>(unread);
            const ssize_t got = ::read(fd, buffer + have, room);
            if (got < 0 && errno == EINTR) continue;
            if (got <= 0) return false;  // an error, or the file became shorter than it was
            have += static_cast<size_t>(got);
            unread -= got;
            end = buffer + have;
        }
        return true;
    }

    const unsigned char* cur;
    const unsigned char* end;
    unsigned char* buffer;
    size_t bufferSize;
    int fd;
    long long unread;  // bytes of the file not read into the window yet
};

namespace {

// One entry record into a freshly made entry (all its lists and texts empty).
bool readRecord(CfgByteReader& in, TagStore& entry, CfgListRoom& room)
{
    int version = 0;
    if (!in.Int(version) || version < 1 || version > 3) return false;
    int fixed[8];
    if (!in.Values(fixed, version == 1 ? 8 : 3)) return false;
    entry.id = fixed[0];
    entry.kind = fixed[1];
    entry.category = fixed[2];
    if (!in.Text(&entry.name)) return false;
    // Most lists and texts of an entry are empty: an empty block leaves the empty one as it
    // is, so that the entry does not make room for them.
    for (int l = 0; l < TagStore::ListCount; ++l) {
        if (in.SkipEmptyBlock()) continue;
        if (!entry.lists.isMade() && room.slots != room.slotsEnd) {
            IntStore* made = room.slots;
            room.slots += TagStore::ListCount;
            readyUpTo(room.slotsReady, room.slots, room.slotsEnd);
            for (int i = 0; i < TagStore::ListCount; ++i) new (made + i) IntStore();
            entry.lists.adopt(made);
        }
        IntStore* list = entry.GetList(l);
        if (!list || !in.Ints(*list, &room)) return false;
    }
    if (version == 1) {
        entry.properties.clear();
        for (int n = 0; n < 5; ++n) {
            if (!entry.properties.setValue(n, fixed[3 + n], 1, -1)) return false;
        }
    } else {
        if (!in.Ints(entry.properties, &room)) return false;
        int textCount = 0;
        if (!in.Int(textCount)) return false;
        // Every text block takes at least 8 bytes: a count the rest of the file cannot hold
        // fails at once.
        if (textCount > 0 && static_cast<long long>(textCount) * 8 > in.Remaining()) return false;
        for (int d = 0; d < textCount; ++d) {
            // Texts past the ones an entry keeps are passed over.
            StrStore* text = nullptr;
            if (d < TagStore::TextCount) {
                if (in.SkipEmptyBlock()) continue;
                if (!(text = entry.GetStringStore(d))) return false;
            }
            if (!in.Text(text)) return false;
        }
    }
    entry.recordVersion = version;
    return true;
}

}  // namespace

int CfgStore::LoadFile(const char* path)
{
    if (!path || !*path) return -1;
    // Through the door (the person may name a database of their own in the options): their own
    // links are followed, another user's link on the way or at the name is not. Opened without
    // blocking so that a named pipe cannot hang the load; only regular files are configuration
    // files.
    const int fd = qor::platform::openLeaf(qor::platform::holdName(path), O_RDONLY, nullptr, nullptr);
    if (fd < 0) return -1;
    struct stat info;
    if (::fstat(fd, &info) != 0) {
        ::close(fd);
        return -1;
    }
    const long long size = static_cast<long long>(info.st_size);
    // A file smaller than a window gets a window of its size: a piece read at once never
    // needs more room than the bytes that remain.
    size_t windowSize = FileWindowSize;
    if (size < static_cast<long long>(windowSize)) windowSize = size > 0 ? static_cast<size_t>(size) : 1;
    auto* window = static_cast<unsigned char*>(qor::memory::allocate(windowSize));
    int ok = 0;
    if (window) {
        readyPages(window, windowSize);
        CfgByteReader in(fd, size, window, windowSize);
        ok = ReadFrom(in, path);
        std::free(window);
    } else {
        Reset(1, 1);
    }
    ::close(fd);
    return ok ? 0 : -2;
}

int CfgStore::ReadContent(FILE* file, const char* path)
{
    if (!file) {
        Reset(1, 1);
        return 0;
    }
    long start = std::ftell(file);
    long end = -1;
    if (start >= 0 && std::fseek(file, 0, SEEK_END) == 0) end = std::ftell(file);
    if (start < 0 || end < start || std::fseek(file, start, SEEK_SET) != 0) {
        Reset(1, 1);
        return 0;
    }
    long long size = static_cast<long long>(end) - start;
    unsigned char* data = nullptr;
    if (size > 0) {
        data = static_cast<unsigned char*>(qor::memory::allocate(static_cast<size_t>(size)));
        if (!data || std::fread(data, 1, static_cast<size_t>(size), file) != static_cast<size_t>(size)) {
            std::free(data);
            Reset(1, 1);
            return 0;
        }
    }
    int ok = ReadBytes(data, size, path);
    std::free(data);
    return ok;
}

int CfgStore::ReadBytes(const unsigned char* data, long long size, const char* path)
{
    if (!data) size = 0;
    CfgByteReader in(data, size);
    return ReadFrom(in, path);
}

int CfgStore::ReadFrom(CfgByteReader& in, const char* path)
{
    if (!ReadAll(in) || !VerifyTables() || !VerifyReferences()) {
        Reset(1, 1);
        return 0;
    }
    saved = 1;
    loaded = 1;
    fileName.setString(path ? path : "");
    return 1;
}

// Reads the whole content; 0 on any failure (the caller resets).
int CfgStore::ReadAll(CfgByteReader& in)
{
    Reset(1, 1);

    int version = 0;
    if (!in.Int(version) || version < 1 || version > 6) return 0;
    fileVersion = version;

    int header[8];
    for (int i = 0; i < 8; ++i) {
        if (!in.Int(header[i])) return 0;
    }
    int wanted[CfgTableCount];
    for (int t = 0; t < CfgTableCount; ++t) wanted[t] = header[2 + t] > 0 ? header[2 + t] : 0;

    int headerTextCount = version == 1 ? 0 : (version <= 4 ? 5 : 10);
    for (int i = 0; i < headerTextCount; ++i) {
        if (!in.Text(&headerTexts[i])) return 0;
    }
    if (!in.Ints(activeCategories)) return 0;
    for (int t = 0; t < CfgTableCount; ++t) {
        if (!in.Ints(idMaps[t])) return 0;
    }

    // Every record takes at least MinimumRecordSize bytes: counts that the rest of the file
    // cannot hold fail before the tables are allocated.
    long long records = 0;
    for (int t = 0; t < CfgTableCount; ++t) records += wanted[t];
    if (records * MinimumRecordSize > in.Remaining()) return 0;

    for (int t = 0; t < CfgTableCount; ++t) {
        if (wanted[t] == 0) continue;
        tables[t] = static_cast<TagStore**>(
            qor::memory::allocateZeroed(static_cast<size_t>(wanted[t]), sizeof(TagStore*)));
        if (!tables[t]) return 0;  // the reset frees the tables made so far
        capacities[t] = wanted[t];
    }

    // One block for every entry of the file (the tables own it together), instead of an
    // allocation each.
    if (records > 0) {
        entryBlock =
            static_cast<TagStore*>(qor::memory::allocate(static_cast<size_t>(records) * sizeof(TagStore)));
        if (!entryBlock) return 0;
        entryBlockSize = records;
        readyPages(entryBlock, static_cast<size_t>(records) * sizeof(TagStore));
    }
    // One more for their lists, as large as they can need: a block of slots for every entry,
    // and values no more than the rest of the file holds. Only the part used is ever touched.
    // Without it (no memory) every list is allocated on its own.
    CfgListRoom room;
    if (records > 0) {
        const size_t slotBytes = static_cast<size_t>(records) * TagStore::ListCount * sizeof(IntStore);
        const size_t valueBytes = static_cast<size_t>(in.Remaining()) / sizeof(int) * sizeof(int);
        listRoom = static_cast<char*>(qor::memory::allocate(slotBytes + valueBytes));
        if (listRoom) {
            listRoomSize = slotBytes + valueBytes;
            room.slots = reinterpret_cast<IntStore*>(listRoom);
            room.slotsEnd = room.slots + records * TagStore::ListCount;
            room.values = reinterpret_cast<int*>(listRoom + slotBytes);
            room.valuesEnd = room.values + valueBytes / sizeof(int);
            room.slotsReady = listRoom;
            room.valuesReady = listRoom + slotBytes;
        }
    }
    long long made = 0;
    for (int t = 0; t < CfgTableCount; ++t) {
        for (int i = 0; i < wanted[t]; ++i) {
            TagStore* entry = new (entryBlock + made++) TagStore;
            tables[t][i] = entry;
            counts[t] = i + 1;
            if (!readRecord(in, *entry, room)) return 0;
        }
    }

    UpgradeFromVersion(version);
    return 1;
}

// Sets the fields that files older than the current version lack.
void CfgStore::UpgradeFromVersion(int version)
{
    if (version <= 1) {
        for (int i = 0; i < counts[CfgTableTagNames]; ++i) {
            TagStore* tag = EntryAt(CfgTableTagNames, i);
            tag->SetProperty(2, 0);
            tag->SetProperty(3, 0);
            if (tag->texts.isMade()) tag->texts[0].clear();
        }
        for (int i = 0; i < counts[CfgTableAttributes]; ++i) {
            TagStore* attribute = EntryAt(CfgTableAttributes, i);
            if (attribute->texts.isMade()) attribute->texts[0].clear();
            if (attribute->texts.isMade()) attribute->texts[1].clear();
            attribute->SetProperty(1, 0);
            attribute->SetProperty(2, 0);
            attribute->SetProperty(3, 0);
        }
        headerTexts[0].setString("Originally a version 1 configuration");
    }
    if (version <= 2) {
        for (int i = 0; i < counts[CfgTableTagNames]; ++i) {
            TagStore* tag = EntryAt(CfgTableTagNames, i);
            tag->SetProperty(4, 0);
            tag->SetProperty(5, 0);
            if (tag->texts.isMade()) tag->texts[1].clear();
        }
        headerTexts[1].setString("1");
    }
    if (version <= 3) {
        for (int i = 0; i < counts[CfgTableTagNames]; ++i) {
            TagStore* tag = EntryAt(CfgTableTagNames, i);
            tag->SetProperty(6, 0);
            if (tag->texts.isMade()) tag->texts[2].clear();
        }
        for (int i = 0; i < counts[CfgTableAttributes]; ++i) {
            TagStore* attribute = EntryAt(CfgTableAttributes, i);
            attribute->SetProperty(4, 0);
            if (attribute->texts.isMade()) attribute->texts[2].clear();
        }
    }
    if (version <= 5) {
        for (int i = 0; i < counts[CfgTableValues]; ++i) {
            TagStore* value = EntryAt(CfgTableValues, i);
            value->SetProperty(2, 0);
            if (value->texts.isMade()) value->texts[0].clear();
        }
    }
}
