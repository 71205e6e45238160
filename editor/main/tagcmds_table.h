// The Tags menu as data: every command with its caption, shortcut, hint and the texts it
// inserts, in menu order. The menu is built from this table when the main window is made, and
// the Tag Inserter's configuration file is written from it at build time, so the two always
// offer the same insertions. Plain data: no window code, so the file writer links it alone.
#pragma once

#include <cstdint>
#include <string>

// Modifier bits of a command's shortcut.
enum : uint8_t { TagKeyAlt = 1, TagKeyCtrl = 2, TagKeyShift = 4 };

// One insertion: the texts before and behind the caret (or the selection) and the flag word
// of InsertTagPair (1 Enter afterwards, 2 keep the case).
struct TagInsertion {
    const char* start;
    const char* end;
    int flags;
};

// One row of the menu. A row without a name is a separator.
struct TagCommand {
    const char* name;     // component name; its click is the command
    const char* menu;     // caption of the submenu holding it; "" for the Tags menu itself
    const char* caption;  // item caption with its accelerator
    uint16_t key;         // virtual-key code of the shortcut, 0 for none
    uint8_t keyMods;      // TagKey* bits
    TagInsertion html;
    TagInsertion xhtml;  // used when the current document is XHTML; start null: as html
    const char* then;    // a second start text inserted after the first with the same flags
    const char* hint;    // null: none
};

// The submenus of the Tags menu, in order; the table rows name them by caption.
struct TagSubmenu {
    const char* name;
    const char* caption;
    const char* hint;  // null: none
};

extern const TagSubmenu TagSubmenus[];
extern const int TagSubmenuCount;
extern const TagCommand TagCommands[];
extern const int TagCommandCount;

// The caption without its accelerator marks ("&&" stays one "&").
std::string TagCaptionText(const char* caption);
