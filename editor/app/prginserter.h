// The inserter records: one per inserter toolbar ("Tag Inserter", "CSS Inserter", "User
// Inserter"), made with the program's run-time state. Each carries the registry names of its
// place and configuration file, and the bit of Flags2V45 that shows it.
#pragma once

#include <functional>

#include "foundation/pointerarraymanager.h"
#include "foundation/strstore.h"
#include "toolbars/BarItem.h"

class TBarToolbar;
class TBarDock;
class TBarBaseSkin;
class ticlass;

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

    // Flags of UpdateToolbar.
    enum : int {
        ShowByBit = 0x1,   // show (making the toolbar when needed) or hide by the visibility bit
        Destroy = 0x4,     // free the toolbar; the visibility bit stays as it was
        SavePlaces = 0x8,  // save the places of all toolbars
        Hide = 0x10,
    };
    // 0, or -1 when the toolbar could not be made.
    int UpdateToolbar(int Flags);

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

private:
    TComponent* watch_ = nullptr;  // hears of the toolbar's end
};

// The delete callback of the inserter list.
int deleteInserter(void* item);

// Flag values of UpdateInserters.
enum : int {
    InsertersFillFileNames = 0x1,  // empty file names (or "/") become the install folder's defaults
    InsertersShowByBit = 0x2,      // every inserter shown (made when needed) or hidden by its bit
    InsertersSavePlaces = 0x8,     // the places of all toolbars saved
    InsertersHide = 0x10,          // every inserter hidden
};

// Applies the flags to every inserter of the list; `installDir` completes the file names. 0.
// The configuration file a person edits for the inserter: its own file when this user may
// write it, otherwise (an installed, read-only program folder) a copy made once in the user's
// data folder, which the inserter reads from then on. Empty when no copy can be made, with
// *why, when given, saying which file stood in the way and why ("\"/srv/x\" is a symbolic
// link of user nobody to ..."); empty words when only the data folder was missing.
std::string EditableInserterFile(inserterclass& inserter, std::string* why = nullptr);

int UpdateInserters(PointerArrayManager* list, int flags, const StrStore& installDir);

// The inserter of the list whose kind is Kind, or none.
inserterclass* FindInserterByKind(PointerArrayManager* list, int Kind);

// An item of an inserter toolbar: it knows the record it was built from.
class TInserterItem : public TBarItem {
public:
    explicit TInserterItem(TComponent* AOwner) : TBarItem(AOwner) {}
    ticlass* Entry = nullptr;
};

// Rebuilds the toolbar's items from the list: one submenu per distinct menu text, in the
// order the texts first occur. 0; -1 without a toolbar or list; -2 when an item cannot be
// made.
int BuildInserterItems(TBarToolbar* Toolbar, PointerArrayManager* Items);

// What the inserters need of the main window: the owner of their toolbars and items, the dock
// they start in, the skin, the handlers of their items and close buttons, and how to save and
// restore the places of all toolbars and report a file that would not load (with the result of
// LoadInserterConfiguration). Set once by the
// main window; inserters stay without toolbars until it is.
struct InserterWindow {
    TComponent* Owner = nullptr;
    TBarDock* Dock = nullptr;
    TBarBaseSkin* Skin = nullptr;
    TNotifyEvent ItemClick;
    TBarSelectEvent ItemSelect;
    TNotifyEvent ToolbarClose;
    std::function<void()> SavePlaces;
    std::function<void()> LoadPlaces;
    std::function<void(const char* FileName, int Result)> LoadFailed;
};
InserterWindow& InserterHost();
