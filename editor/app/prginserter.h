// The inserter records: one per inserter toolbar ("Tag Inserter", "CSS Inserter", "User
// Inserter"), made with the program's run-time state. Each carries the registry names of its
// place and configuration file, and the bit of Flags2V45 that shows it.
#pragma once

#include "foundation/pointerarraymanager.h"
#include "foundation/strstore.h"

class TBarToolbar;

// What distinguishes the three inserters.
struct InserterDefaults {
    int kind;  // identity and visibility bit in Flags2V45
    int top, left, width;
    const char* baseName;     // prefix of the registry value names
    const char* caption;      // the toolbar's caption
    const char* toolbarName;  // component name, under which the toolbar's place is saved
    const char* defaultFile;  // configuration file in the install folder
};

extern const InserterDefaults InserterTable[3];

class inserterclass {
public:
    inserterclass() = default;
    ~inserterclass();
    inserterclass(const inserterclass&) = delete;
    inserterclass& operator=(const inserterclass&) = delete;

    void Setup(const InserterDefaults& defaults, PointerArrayManager* list);

    int Top = 0;
    int Left = 0;
    int Width = 200;
    StrStore ConfigFile;
    StrStore BaseName;
    StrStore Caption;
    StrStore ToolbarName;
    StrStore DefaultFile;
    int Kind = -1;
    PointerArrayManager* items = nullptr;  // the inserter's items, made by the first load
    PointerArrayManager* owner = nullptr;  // the inserter list holding this inserter
    TBarToolbar* toolbar = nullptr;        // owned; none until first shown
};

// The delete callback of the inserter list.
int deleteInserter(void* item);

// Flag values of UpdateInserters.
enum : int {
    InsertersFillFileNames = 0x1,  // empty file names (or "/") become the install folder's defaults
};

// Applies the flags to every inserter of the list; `installDir` completes the file names. 0.
int UpdateInserters(PointerArrayManager* list, int flags, const StrStore& installDir);
