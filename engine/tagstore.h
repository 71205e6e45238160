#pragma once

#include "foundation/intstore.h"
#include "foundation/strstore.h"

// One entry of the tag database: a tag name, an attribute, an attribute value, a category, an
// entity or an entry that is not identified. What the texts, lists and properties mean depends
// on the table the entry lives in (see cfgstore.h).
class TagStore {
public:
    static constexpr int TextCount = 4;
    static constexpr int ListCount = 5;
    static constexpr int PropertyCount = 50;

    TagStore();
    ~TagStore();
    TagStore(const TagStore &) = delete;
    TagStore &operator=(const TagStore &) = delete;

    // Text d (0-3), or null outside.
    StrStore *GetStringStore(int d);
    const StrStore *GetStringStore(int d) const;
    // Id list l (0-4), or null outside.
    IntStore *GetList(int l);
    const IntStore *GetList(int l) const;

    // Property n (0-49). A property that was never set is created as -1 and reads as -1;
    // an index outside 0-49 reads as -1 and creates nothing.
    int GetProperty(int n);
    // Reads without creating: -1 for a property never set or outside 0-49.
    int PeekProperty(int n) const;
    // Stores v as property n (0-49), growing the properties with -1; 1, or 0 outside 0-49 or
    // when memory runs out.
    int SetProperty(int n, int v);

    StrStore name;
    StrStore texts[TextCount];
    IntStore lists[ListCount];
    IntStore properties;
    int recordVersion;  // 1, 2 or 3 as read from a file; 3 for entries made in memory
    int id;             // unique within its table, -1 none
    int kind;           // 0 an ordinary entry, otherwise a built-in or special kind; -1 unset
    int category;       // id of the category (table 3) the entry belongs to, -1 none
};
