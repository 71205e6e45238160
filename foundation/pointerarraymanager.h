#pragma once

#include "foundation/intstore.h"

// Deletes one item and answers non-zero; a general delete function may answer 0 to refuse,
// and the item then stays.
typedef int (*PointerDeleteFunction)(void* item);
// Answers a new deep copy of the item; called with null for empty slots and must answer null.
typedef void* (*PointerCopyFunction)(void* item);
// Negative when the key sorts before the item, 0 when equal, positive when after.
typedef int (*PointerCompareFunction)(const void* key, const void* item);

// Growable array of item pointers that owns its items through callbacks. In list mode the
// items fill slots 0..count-1 without gaps and can be kept sorted; in slot mode (entered by
// setPointer) an item keeps its index for life and removal leaves an empty slot.
//
// Callbacks may call back into the list (the engine's handle table frees other handles
// from inside a delete callback): no pointer into the slot array is held across a
// callback, and an item is taken out of its slot before its callback runs.
class PointerArrayManager {
public:
    enum Setting {
        SettingMaximum = 0,
        SettingGrowStep = 1,
        SettingCapacity = 2,
        SettingCount = 3,
        SettingPosition = 4,
        SettingSlotMode = 5,
        SettingUnchanged = 6,
    };
    static constexpr int NotFound = -1000000001;

    PointerArrayManager();
    explicit PointerArrayManager(PointerDeleteFunction deleteFunction);
    ~PointerArrayManager();

    PointerArrayManager(const PointerArrayManager&) = delete;
    PointerArrayManager& operator=(const PointerArrayManager&) = delete;

    int copyFrom(const PointerArrayManager& other, int slotLimit);

    int addPointer(void* item, PointerCompareFunction compare)
    {
        // Appending into room already made, the common case of growing lists, needs no call.
        const int count = settings[SettingCount];
        if (!compare && count < settings[SettingCapacity] && settings[SettingSlotMode] != 1) {
            items[count] = item;
            ++changes;
            settings[SettingCount] = count + 1;
            settings[SettingUnchanged] = 0;
            return count;
        }
        return addPointerSlow(item, compare);
    }
    int insertPointer(void* item, int index);
    int setPointer(void* item, int index, int deleteOld, int grow, int modeFlags);
    int putPointer(void* item, int index);
    void* getPointer(int index) const
    {
        if (index < 0 || index >= settings[SettingCapacity]) return nullptr;
        if (index >= settings[SettingCount] && settings[SettingSlotMode] != 1) return nullptr;
        return items[index];
    }

    int findSortedPosition(const void* key, PointerCompareFunction compare) const;
    int findPointer(const void* key, PointerCompareFunction compare) const;
    int getPointerIndex(const void* item) const;
    int findFreeSlot(int mode) const;
    int getUsedLength(int flags) const;
    int getNumberOfPointers() const;

    int compact(int flags);
    int clear(int release, int mode);

    int changeSetting(int setting, int delta, int flags);
    int setGrowStep(int step);
    int reserve(int n);
    int growArray(int n);

    int setUserValue(int index, int value);
    // The value stored with setUserValue, or -1 when none was stored at that index.
    int getUserValue(int index) const;

    int setDeleteFunction(PointerDeleteFunction f);
    int setDestroyFunction(PointerDeleteFunction f);
    int setCopyFunction(PointerCopyFunction f);

    // -1 for a setting that does not exist.
    int getSetting(int setting) const
    {
        return setting >= 0 && setting < SettingTotal ? settings[setting] : -1;
    }
    int getCount() const { return settings[SettingCount]; }
    int getCapacity() const { return settings[SettingCapacity]; }
    int isSlotMode() const { return settings[SettingSlotMode] == 1 ? 1 : 0; }
    // Sets the unchanged mark (1 for any non-zero flag) and answers the mark it had.
    int setUnchanged(int flag)
    {
        const int old = settings[SettingUnchanged];
        settings[SettingUnchanged] = flag ? 1 : 0;
        return old;
    }

private:
    int addPointerSlow(void* item, PointerCompareFunction compare);
    void initSettings();
    // Writes a setting; a change clears the unchanged mark.
    void putSetting(int setting, int value);
    // Number of slots in use: the count in list mode, every slot in slot mode.
    int usedSlots() const;
    // Calls the destroy function, else the delete function; 1 with neither.
    int release(void* item);
    void deleteUserValues();

    static constexpr int SettingTotal = 7;

    // Slots allocated: the capacity plus hidden headroom, so that a growing list is moved
    // only a few times whatever the grow step. Slots beyond the capacity are always null.
    void** items;
    int allocated;
    IntStore* userValues;
    int settings[SettingTotal];
    // Counts the changes of the slots made through the member functions, so that clear can
    // tell whether a release callback reached back into the list.
    unsigned changes;
    // In slot mode every slot below this one holds an item, so that the search for a free
    // slot starts there: making many handles one after the other costs constant time each.
    // Anything that may empty a slot below it or move items lowers it.
    mutable int fullBelow;
    PointerDeleteFunction deleteFunction;
    PointerDeleteFunction destroyFunction;
    PointerCopyFunction copyFunction;
};
