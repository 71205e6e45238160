// A list of strings that owns its StrStore items.
#include "foundation/stringarraystore.h"

StringArrayStore::StringArrayStore() : PointerArrayManager(&StringArrayStore::deleteStrStore), maximum(20) {}

int StringArrayStore::deleteStrStore(void* item)
{
    // The cast restores the type so that the StrStore destructor runs; each item must therefore be
    // a StrStore made with new.
    delete static_cast<StrStore*>(item);
    return 1;
}

int StringArrayStore::containsString(const char* text, int flags) const
{
    if (!text) return 0;
    // Slot mode scans the whole capacity, since the count alone would not bound the index when
    // null slots lie between items.
    const int used = isSlotMode() ? getCapacity() : getCount();
    for (int i = 0; i < used; ++i) {
        const StrStore* item = static_cast<const StrStore*>(getPointer(i));
        if (!item) continue;
        if ((flags & 1) ? (*item == text) : item->isEqualNoCase(text)) return 1;
    }
    return 0;
}
