// The growable array of 32-bit integers: id lists, sorted sets, numbered settings blocks and
// integer lists of the tag database.
#include "foundation/intstore.h"

#include <climits>
#include <cstdlib>
#include <cstring>

#include "foundation/allocation.h"
#include "foundation/halvingsearch.h"

namespace {

// Reads one little-endian int32; 1 on success.
int readInt32LE(FILE* file, int* out)
{
    unsigned char b[4];
    if (std::fread(b, 1, 4, file) != 4) return 0;
    unsigned int u = static_cast<unsigned int>(b[0]) | (static_cast<unsigned int>(b[1]) << 8) |
                     (static_cast<unsigned int>(b[2]) << 16) | (static_cast<unsigned int>(b[3]) << 24);
    *out = static_cast<int>(u);
    return 1;
}

// Bytes left between the read position and the end of the file, or -1 when the file
// cannot be measured (a pipe, for example).
long long bytesLeft(FILE* file)
{
    long pos = std::ftell(file);
    if (pos < 0) return -1;
    if (std::fseek(file, 0, SEEK_END) != 0) return -1;
    long end = std::ftell(file);
    if (std::fseek(file, pos, SEEK_SET) != 0 || end < 0) return -1;
    return static_cast<long long>(end) - pos;
}

}  // namespace

IntStore::IntStore(const IntStore& other) : IntStore() { *this = other; }

IntStore& IntStore::assign(const IntStore& other)
{
    if (this == &other) return *this;
    if (!reserve(other.capacity, 0)) {
        // No room: keep this store as it was rather than claim values it cannot hold.
        return *this;
    }
    errorSlot = other.errorSlot;
    count = other.count;
    if (count > 0) std::memcpy(values, other.values, sizeof(int) * static_cast<size_t>(count));
    return *this;
}

int IntStore::reset(int n, int fill)
{
    clear();
    return setSize(n, fill);
}

int IntStore::getValueEx(int index, int* ok) const
{
    if (index < 0 || index >= count) {
        if (ok) *ok = 0;
        return -1;
    }
    if (ok) *ok = 1;
    return values[index];
}

int IntStore::setValue(int index, int value, int grow, int fill)
{
    if (index < 0) return 0;
    if (index >= count) {
        if (!grow || index == INT_MAX) return 0;
        if (!setSize(index + 1, fill)) return 0;
    }
    values[index] = value;
    return 1;
}

int IntStore::addValueSlow(int value, IntCompareFunction compare)
{
    if (count == INT_MAX) return 0;
    int pos = compare ? findSortedPosition(value, compare) : count;
    if (!reserve(count + 1, 1)) return 0;
    if (pos < count)
        std::memmove(values + pos + 1, values + pos, sizeof(int) * static_cast<size_t>(count - pos));
    values[pos] = value;
    ++count;
    return 1;
}

int IntStore::locate(int value, IntCompareFunction compare) const
{
    if (count == 0) return -1;
    if (compare) {
        int pos = findSortedPosition(value, compare);
        if (pos >= 0 && pos < count && compare(value, values[pos]) == 0) return pos;
        return -1;
    }
    int pos = findValue(value);
    return pos < count ? pos : -1;
}

int IntStore::removeValue(int value, IntCompareFunction compare)
{
    int pos = locate(value, compare);
    if (pos < 0) return 0;
    return removeIndex(pos);
}

int IntStore::removeIndexSlow(int index)
{
    if (index < 0 || index >= count) return 0;
    if (index < count - 1)
        std::memmove(values + index, values + index + 1,
                     sizeof(int) * static_cast<size_t>(count - index - 1));
    --count;
    return 1;
}

int IntStore::hasValue(int value, IntCompareFunction compare) const
{
    return locate(value, compare) >= 0 ? 1 : 0;
}

int IntStore::findSortedPosition(int key, IntCompareFunction compare) const
{
    if (!compare || count == 0) return count;
    return halvingSearch(count, count - 1, [&](int at) { return compare(key, values[at]); });
}

int IntStore::findValue(int key) const
{
    for (int i = 0; i < count; ++i)
        if (values[i] == key) return i;
    return count;
}

int IntStore::setSize(int n, int fill)
{
    if (n <= count) return 1;
    if (!reserve(n, 1)) return 0;
    if (fill == 0 || fill == -1) {
        // Every byte alike (lists read from a file are sized with zeros, then filled).
        std::memset(values + count, fill, sizeof(int) * static_cast<size_t>(n - count));
    } else {
        for (int i = count; i < n; ++i) values[i] = fill;
    }
    count = n;
    return 1;
}

int IntStore::reserve(int n, int keep)
{
    if (capacity >= n) return 1;
    const long long step = GrowStep;
    long long grown = capacity + ((static_cast<long long>(n) - capacity + step - 1) / step) * step;
    if (grown > INT_MAX) return 0;
    if (!values && grown <= InlineCapacity) {
        values = inlineValues;
        capacity = static_cast<int>(grown);
        return 1;
    }
    // The block has room already (it grew by half again before): the capacity steps on.
    if (values && grown <= room()) {
        capacity = static_cast<int>(grown);
        return 1;
    }
    // A list growing with its values kept takes half again as much room, so that a long run
    // of appends moves its values a logarithmic number of times; a list sized once (a copy,
    // a list read from a file) takes what it asks for.
    long long made = grown;
    if (keep) {
        const long long ahead = static_cast<long long>(capacity) + capacity / 2;
        if (ahead > made) made = ahead < INT_MAX ? ahead : INT_MAX;
    }
    // Values past the count are never read: the room needs no clearing. A block of its own
    // that keeps its values grows in place where it can (a large one is moved by the page
    // table, not copied).
    const bool grow = keep && ownsBlock();
    const auto take = [&](long long slots) {
        const size_t bytes = static_cast<size_t>(slots) * sizeof(int);
        return static_cast<int*>(grow ? qor::memory::reallocate(values, bytes)
                                      : qor::memory::allocate(bytes));
    };
    int* fresh = take(made);
    if (!fresh && made > grown) {
        made = grown;
        fresh = take(made);
    }
    if (!fresh) return 0;
    if (!grow) {
        if (keep && count > 0) std::memcpy(fresh, values, sizeof(int) * static_cast<size_t>(count));
        if (ownsBlock()) std::free(values);
    }
    values = fresh;
    inlineValues[0] = OwnBlock;
    inlineValues[RoomSlot] = static_cast<int>(made);
    capacity = static_cast<int>(grown);
    return 1;
}

int IntStore::useBlock(int* block, int n, int room)
{
    if (!block || n < 0 || room < n) return 0;
    if (ownsBlock()) std::free(values);
    values = block;
    inlineValues[0] = BorrowedBlock;
    count = n;
    capacity = room;
    return 1;
}

int IntStore::readFromFile(FILE* file)
{
    if (!file) return 0;
    int tag = 0;
    int n = 0;
    if (!readInt32LE(file, &tag) || tag != 1 || !readInt32LE(file, &n)) return 0;
    clear();
    if (n == 0) return 1;
    if (n < 0) return 0;
    // A count larger than what the file still holds is a short read: refuse it before
    // allocating, so a damaged file cannot make us reserve gigabytes.
    long long left = bytesLeft(file);
    if (left >= 0 && left < static_cast<long long>(n) * 4) return 0;
    if (!reserve(n, 0)) return 0;
    for (int i = 0; i < n; ++i) {
        if (!readInt32LE(file, &values[i])) return 0;
    }
    count = n;
    return 1;
}

int setIntsToMinusOne(int* values, int n, int flags)
{
    if (!values || n <= 0) return 0;
    if (flags & 1) {
        for (int i = 0; i < n; ++i) values[i] = -1;
        return n;
    }
    int i = 0;
    while (i < n && values[i] != -1) {
        values[i] = -1;
        ++i;
    }
    return i;
}
