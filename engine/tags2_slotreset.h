#pragma once

#include "engine/validateargs.h"

// TagDisClass::Reset for the parser's slots, which are taken again tag after tag: a slot's
// list of valid values is mostly empty already, and is emptied only when it is not, without
// a call otherwise. Sets every field Reset sets, to the same values.
inline void resetTagSlot(TagDisClass& slot)
{
    if (slot.valueIds.getCount() != 0 || slot.valueIds.getErrorSlot() != 0) {
        slot.Reset();
        return;
    }
    slot.spareA = -1;
    slot.serverSide = -1;
    slot.known = 0;
    slot.insertedForRequired = 0;
    slot.valueChecked = 0;
    slot.hasValue = 0;
    slot.attributeMessage = 85;
    slot.valueMessage = 86;
    slot.spareB = 0;
    slot.badEntities = 0;
}
