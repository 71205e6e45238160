#pragma once

#include "foundation/pointerarraymanager.h"
#include "foundation/strstore.h"

// A list of strings that owns its StrStore items: items are added and read with the
// PointerArrayManager operations (addPointer with a new StrStore, getPointer) and deleted
// by the list.
class StringArrayStore : public PointerArrayManager {
public:
    StringArrayStore();  // empty, maximum 20

    // 1 when a non-empty used slot holds a text equal to `text`, else 0. Flag bit value 1
    // compares exactly; without it letter case is ignored. A null text matches nothing.
    int containsString(const char* text, int flags) const;

    // The delete function of the list: deletes the StrStore and answers 1.
    static int deleteStrStore(void* item);

    // The largest number of items the list is meant to hold (-1: no limit).
    int maximum;
};
