// The growable array of pointers with its delete and copy callbacks, sorting and the halving
// search.
#include "foundation/pointerarraymanager.h"

#include <climits>
#include <cstdlib>
#include <cstring>
#include <new>

#include "foundation/allocation.h"
#include "foundation/halvingsearch.h"

PointerArrayManager::PointerArrayManager()
    : items(nullptr),
      allocated(0),
      userValues(nullptr),
      settings{},
      changes(0),
      fullBelow(0),
      deleteFunction(nullptr),
      destroyFunction(nullptr),
      copyFunction(nullptr)
{
    initSettings();
}

PointerArrayManager::PointerArrayManager(PointerDeleteFunction f) : PointerArrayManager()
{
    deleteFunction = f;
}

PointerArrayManager::~PointerArrayManager() { clear(1, 0); }

void PointerArrayManager::initSettings()
{
    settings[SettingMaximum] = 1000000;
    settings[SettingGrowStep] = 10;
    settings[SettingCapacity] = 0;
    settings[SettingCount] = 0;
    settings[SettingPosition] = -1;
    settings[SettingSlotMode] = 0;
    settings[SettingUnchanged] = 1;
}

void PointerArrayManager::putSetting(int setting, int value)
{
    // Counted even when the value stays the same, because clear compares this counter around a
    // callback to learn whether the list was used meanwhile.
    ++changes;
    if (settings[setting] == value) return;
    if (setting == SettingSlotMode || setting == SettingCount) fullBelow = 0;
    settings[setting] = value;
    if (setting != SettingUnchanged) settings[SettingUnchanged] = 0;
}

int PointerArrayManager::usedSlots() const
{
    int capacity = getCapacity();
    if (isSlotMode()) return capacity;
    int count = getCount();
    return count < capacity ? count : capacity;
}

int PointerArrayManager::release(void* item)
{
    if (destroyFunction) return destroyFunction(item);
    if (deleteFunction) return deleteFunction(item);
    return 1;
}

void PointerArrayManager::deleteUserValues()
{
    delete userValues;
    userValues = nullptr;
}

// Raises the capacity to at least n and never lowers it. On 0, when memory or the int range runs
// out, the old slots and capacity remain. The slot array may move, so callers must read items only
// after this call.
int PointerArrayManager::growArray(int n)
{
    int capacity = getCapacity();
    if (capacity >= n) return 1;
    long long step = getSetting(SettingGrowStep);
    if (step < 1) step = 1;
    // Rounds the missing slots up to whole grow steps: capacity 10, n 11 and step 10 give 10 + ((1
    // + 9) / 10) * 10 = 20. From capacity 110, n 111 gives 120, and the extra 100 below makes it
    // 220.
    long long grown = capacity + ((static_cast<long long>(n) - capacity + step - 1) / step) * step;
    // Extra room by the old size keeps large lists from reallocating on every insertion.
    if (capacity > 100000)
        grown += 100000;
    else if (capacity > 10000)
        grown += 10000;
    else if (capacity > 1000)
        grown += 1000;
    else if (capacity > 100)
        grown += 100;
    if (grown > INT_MAX) return 0;
    if (grown > allocated) {
        // At least twice the old room, so that appending stays linear however small the step.
        long long room = 2LL * allocated;
        if (room < grown || room > INT_MAX) room = grown;
        void** fresh =
            static_cast<void**>(qor::memory::allocateZeroed(static_cast<size_t>(room), sizeof(void*)));
        if (!fresh && room > grown) {
            room = grown;
            fresh =
                static_cast<void**>(qor::memory::allocateZeroed(static_cast<size_t>(room), sizeof(void*)));
        }
        if (!fresh) return 0;
        // Only slots below the capacity hold anything; the zeroed allocation keeps the rest null,
        // which later growth inside the allocated room relies on.
        if (capacity > 0) std::memcpy(fresh, items, sizeof(void*) * static_cast<size_t>(capacity));
        std::free(items);
        items = fresh;
        allocated = static_cast<int>(room);
    }
    putSetting(SettingCapacity, static_cast<int>(grown));
    return 1;
}

int PointerArrayManager::reserve(int n) { return growArray(n); }

// Empties this list with its own callbacks before taking over the other's settings and callbacks;
// user values are dropped, not copied. Without a copy function both lists hold the same pointers,
// so a list with a delete callback needs one before it is copied, else both would release the same
// items.
int PointerArrayManager::copyFrom(const PointerArrayManager& other, int slotLimit)
{
    if (&other == this) return 1;
    clear(1, 0);
    std::memcpy(settings, other.settings, sizeof settings);
    deleteFunction = other.deleteFunction;
    destroyFunction = other.destroyFunction;
    copyFunction = other.copyFunction;
    // The capacity that came with the settings describes the other's array. This list has none
    // yet, and growArray would otherwise take the slots as present.
    putSetting(SettingCapacity, 0);

    int otherCapacity = other.getCapacity();
    int n = slotLimit < otherCapacity ? slotLimit : otherCapacity;
    if (n > 0 && !growArray(n)) {
        putSetting(SettingCount, 0);
        return 0;
    }
    for (int i = 0; i < getCapacity(); ++i) {
        void* source = other.getPointer(i);
        void* item = copyFunction ? copyFunction(source) : source;
        items[i] = item;
    }
    // A limit below the other's count keeps only what fits; the count must never claim
    // slots that were not allocated.
    if (getCount() > getCapacity()) putSetting(SettingCount, getCapacity());
    settings[SettingUnchanged] = 0;
    return 1;
}

// Reached when the inline append cannot serve: a sorted insertion, a full array or slot mode. Slot
// mode is refused because shifting items would change the indexes they keep.
int PointerArrayManager::addPointerSlow(void* item, PointerCompareFunction compare)
{
    if (isSlotMode()) return -1;
    if (compare && !item) return -1;
    int count = getCount();
    if (count == INT_MAX) return -1;
    int pos = compare ? findSortedPosition(item, compare) : count;
    if (pos < 0 || pos > count) pos = count;
    if (!growArray(count + 1)) return -1;
    if (pos < count)
        std::memmove(items + pos + 1, items + pos, sizeof(void*) * static_cast<size_t>(count - pos));
    items[pos] = item;
    ++changes;
    putSetting(SettingCount, count + 1);
    settings[SettingUnchanged] = 0;
    return pos;
}

// An index equal to the count appends. The sort order is not checked, so for a sorted list the
// caller must pass a fitting position.
int PointerArrayManager::insertPointer(void* item, int index)
{
    if (isSlotMode()) return -1;
    int count = getCount();
    if (index < 0 || index > count || count == INT_MAX) return -1;
    if (!growArray(count + 1)) return -1;
    if (index < count)
        std::memmove(items + index + 1, items + index, sizeof(void*) * static_cast<size_t>(count - index));
    items[index] = item;
    ++changes;
    putSetting(SettingCount, count + 1);
    settings[SettingUnchanged] = 0;
    return index;
}

int PointerArrayManager::setPointer(void* item, int index, int deleteOld, int grow, int modeFlags)
{
    // Without bit 1 of modeFlags the list enters slot mode, and it does so even when the index is
    // refused below.
    if (!(modeFlags & 1)) putSetting(SettingSlotMode, 1);
    if (index < 0 || index == INT_MAX) return 0;
    if (index >= getCapacity() && !grow) return 0;
    if (!growArray(index + 1)) return 0;
    // The new item goes in before the old one is released: a callback that reaches back
    // into this list then finds the slot already holding its new content, and nothing here
    // touches the slot array after the callback. Storing the same pointer again keeps it.
    void* old = items[index];
    putPointer(item, index);
    if (deleteOld && old && old != item) release(old);
    return 1;
}

// Overwrites a slot without releasing what it held and without touching count or mode, so the
// caller stays responsible for the old item.
int PointerArrayManager::putPointer(void* item, int index)
{
    if (index < 0 || index >= getCapacity()) return 0;
    items[index] = item;
    if (!item && index < fullBelow) fullBelow = index;
    ++changes;
    settings[SettingUnchanged] = 0;
    return 1;
}

// Gives the index at which the key belongs, which is also where to insert it; the items must
// already be sorted by the same compare function. A null key answers -1, and a missing compare
// function gives the count, the place to append.
int PointerArrayManager::findSortedPosition(const void* key, PointerCompareFunction compare) const
{
    if (!key) return -1;
    int count = getCount() < getCapacity() ? getCount() : getCapacity();
    if (count <= 0) return 0;
    if (!compare) return count;
    return halvingSearch(count, count, [&](int at) { return compare(key, items[at]); });
}

int PointerArrayManager::findPointer(const void* key, PointerCompareFunction compare) const
{
    if (!compare) return NotFound;
    int pos = findSortedPosition(key, compare);
    int count = getCount();
    // The search yields a place even for a key that is absent, so the item there still has to
    // compare as equal.
    if (pos < 0 || pos >= count || pos >= getCapacity()) return NotFound;
    if (compare(key, items[pos]) != 0) return NotFound;
    return pos;
}

int PointerArrayManager::getPointerIndex(const void* item) const
{
    int used = usedSlots();
    for (int i = 0; i < used; ++i)
        if (items[i] == item) return i;
    return -1;
}

// The two modes answer different things: with bit 1 the index of the first empty slot or -1,
// without it just 1 or 0 for whether a slot below the count is empty.
int PointerArrayManager::findFreeSlot(int mode) const
{
    if (mode & 1) {
        int used = usedSlots();
        for (int i = isSlotMode() ? fullBelow : 0; i < used; ++i) {
            if (!items[i]) {
                if (isSlotMode()) fullBelow = i;
                return i;
            }
        }
        // A full array is remembered: with all 10 slots taken the mark becomes 10, and after
        // growth to 20 with an item put at 10, the next search starts there and answers 11.
        if (isSlotMode()) fullBelow = used;
        return -1;
    }
    int count = getCount();
    int capacity = getCapacity();
    for (int i = 0; i < count && i < capacity; ++i)
        if (!items[i]) return 1;
    return 0;
}

// Looks from the end for the last filled slot: with only slots 0 and 2 filled it answers 3,
// whereas getNumberOfPointers answers 2.
int PointerArrayManager::getUsedLength(int flags) const
{
    if (!(flags & 1)) return -1;
    for (int i = usedSlots() - 1; i >= 0; --i)
        if (items[i]) return i + 1;
    return 0;
}

int PointerArrayManager::getNumberOfPointers() const
{
    int used = usedSlots();
    int n = 0;
    for (int i = 0; i < used; ++i)
        if (items[i]) ++n;
    return n;
}

// Slides the items to the front in their old order, so indexes kept from slot mode no longer fit.
// Bit 1 also returns to list mode, with the number of items found as the count.
int PointerArrayManager::compact(int flags)
{
    int capacity = getCapacity();
    int front = 0;
    fullBelow = 0;
    for (int i = 0; i < capacity; ++i) {
        if (items[i]) {
            void* item = items[i];
            // Emptied before the store below, because front equals i until a gap was met and the
            // item would otherwise be wiped.
            items[i] = nullptr;
            items[front++] = item;
        }
    }
    ++changes;
    putSetting(SettingPosition, -1);
    if (flags & 1) {
        putSetting(SettingSlotMode, 0);
        putSetting(SettingCount, front);
    }
    return 1;
}

// With releaseItems the array is freed and mode has no effect; 0 then tells that a callback
// answered 0, though its item has left the list all the same. Without it the array and capacity
// stay, only the delete function is asked, and the answer is 1 even after a refusal.
int PointerArrayManager::clear(int releaseItems, int mode)
{
    deleteUserValues();
    fullBelow = 0;
    if (releaseItems) {
        int result = 1;
        // Each item leaves its slot before its callback runs, and the slots are read afresh
        // after every callback, so a callback may free (or even add) items of this list.
        // Passes repeat while a callback changed the list: a pass in which none did has
        // left every slot empty.
        // Without callbacks there is nothing to do per item.
        bool changed = destroyFunction || deleteFunction;
        while (changed) {
            changed = false;
            // The capacity is read on each turn, since a nested clear in a callback sets it to 0
            // and frees the array.
            for (int i = 0; i < settings[SettingCapacity]; ++i) {
                void* item = items[i];
                if (!item) continue;
                items[i] = nullptr;
                fullBelow = 0;
                if (!destroyFunction && !deleteFunction) continue;
                const unsigned before = changes;
                if (!release(item)) result = 0;
                if (changes != before) changed = true;
            }
        }
        std::free(items);
        items = nullptr;
        allocated = 0;
        putSetting(SettingCapacity, 0);
        putSetting(SettingCount, 0);
        putSetting(SettingSlotMode, 0);
        putSetting(SettingPosition, -1);
        return result;
    }

    int removed = 0;
    int used = usedSlots();
    for (int i = 0; i < used && i < getCapacity(); ++i) {
        void* item = items[i];
        if (!item) continue;
        if (!deleteFunction) {
            items[i] = nullptr;
            ++removed;
            continue;
        }
        items[i] = nullptr;
        fullBelow = 0;
        if (deleteFunction(item)) {
            ++removed;
        } else if (i < getCapacity() && !items[i]) {
            items[i] = item;  // refused: the item stays where it was
        }
    }
    putSetting(SettingPosition, -1);
    if (mode == 1) {
        // Five items with one refused leave 5 - 4 = 1, and compact moves the refused one to slot
        // 0. In slot mode the count need not cover the items, so the difference can fall below 0.
        int count = getCount() - removed;
        putSetting(SettingCount, count < 0 ? 0 : count);
        compact(0);
    } else {
        putSetting(SettingCount, 0);
    }
    return 1;
}

// Adds delta to a setting when bit 1 of flags is set and the result is permitted. The answer is 0
// in every case, so getSetting has to be asked for the outcome.
int PointerArrayManager::changeSetting(int setting, int delta, int flags)
{
    if (!(flags & 1) || setting < 0 || setting > SettingUnchanged) return 0;
    long long value = static_cast<long long>(settings[setting]) + delta;
    // The capacity mirrors the allocated slots and the count must stay within them; changes
    // that would break that (or leave a grow step below 1) are ignored.
    bool allowed = value >= INT_MIN && value <= INT_MAX;
    if (setting == SettingCapacity)
        allowed = allowed && delta == 0;
    else if (setting == SettingCount)
        allowed = allowed && value >= 0 && value <= getCapacity();
    else if (setting == SettingGrowStep)
        allowed = allowed && value >= 1;
    else if (setting == SettingSlotMode)
        allowed = allowed && (value == 0 || value == 1);
    if (!allowed) return 0;
    settings[setting] = static_cast<int>(value);
    fullBelow = 0;
    if (delta != 0) settings[SettingUnchanged] = 0;
    return 0;
}

int PointerArrayManager::setGrowStep(int step)
{
    if (step < 1) return 0;
    putSetting(SettingGrowStep, step);
    return 1;
}

int PointerArrayManager::setUserValue(int index, int value)
{
    if (!userValues) {
        userValues = qor::memory::create<IntStore>();
        if (!userValues) return -1;
    }
    return userValues->setValue(index, value, 1, 0);
}

int PointerArrayManager::getUserValue(int index) const
{
    return userValues ? userValues->getValue(index) : -1;
}

// Used by release only when no destroy function is set, but the sole callback of a clear that
// keeps the array.
int PointerArrayManager::setDeleteFunction(PointerDeleteFunction f)
{
    deleteFunction = f;
    return 1;
}

int PointerArrayManager::setDestroyFunction(PointerDeleteFunction f)
{
    destroyFunction = f;
    return 1;
}

int PointerArrayManager::setCopyFunction(PointerCopyFunction f)
{
    copyFunction = f;
    return 1;
}
