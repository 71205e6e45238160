// The items of an inserter toolbar and the reader of their configuration file: a text file of
// one element per line, a "qortaginserterconfiguration" element around "tag" elements whose
// attributes give each item's menu, caption, text, hint, flags and command.
#pragma once

#include <cstdint>
#include <string>

#include "foundation/pointerarraymanager.h"
#include "foundation/strstore.h"

// One item of an inserter toolbar.
class ticlass {
public:
    // Bits of Flags.
    enum : int {
        PressEnter = 0x1,     // Enter after the insertion (only without an end text)
        KeepCase = 0x2,       // no upper-casing by the editor option
        Separator = 0x4,      // the item is a separator
        HideInserter = 0x8,   // clicking hides the item's inserter
        FileKeepCase = 0x10,  // keeps the case; the reader adds KeepCase to it
        XHTMLKeepCase = 0x20,  // keeps the case in an XHTML document
        XHTMLClose = 0x40,     // in an XHTML document the element is closed with " />"
    };
    // Values of Command; 0 and below insert.
    enum : int { OpenFile = 1, Reload = 2 };

    StrStore Caption;
    StrStore Menu;        // caption of the toolbar submenu holding the item
    StrStore InsertText;  // start text, optionally "|" and the end text
    StrStore Hint;
    int Flags = 0;
    int Command = 0;

    // Completes a read item: a separator's caption is "-"; an item without a caption takes its
    // display text; an item other than a separator without a hint takes its caption without
    // any "|".
    void FillDefaults();
    // The insert text without the key characters 9, 13 and 8; "-" for a separator.
    StrStore GetDisplayText() const;
    // What a click inserts: the insert text split at its first "|" into the texts before and
    // behind the caret, and the flags of the insertion (Enter afterwards, keep the case); in
    // an XHTML document with their XHTML forms.
    void GetInsertion(bool Xhtml, StrStore& Start, StrStore& End, int& InsertFlags) const;
};

// The delete callback of an item list.
int deleteInserterItem(void* item);

// Results of LoadInserterConfiguration.
enum : int {
    InserterRead = 0,
    InserterNoList = -1,        // no item list could be made
    InserterCannotOpen = -2,    // the file cannot be opened
    InserterNoStart = -3,       // no start element
    InserterNoEnd = -4,         // the file ends before the end element
    InserterBadAttribute = -6,  // a malformed attribute
    InserterPlainText = -7,     // a line with text but no markup
    InserterTooLarge = -8,      // the file is larger than InserterFileLimit
    InserterTooManyItems = -9,  // the file holds more than InserterItemLimit items
    InserterNotAFile = -10,     // a named pipe, a device or a folder where the file should be
};

// The most an inserter's configuration file may hold. A toolbar of the stock files has a few
// hundred items; beyond these a file is no menu a person can use, and it would hold up the
// start.
const uint64_t InserterFileLimit = 4 << 20;
const int InserterItemLimit = 20000;

// What a person reads about a failed load: the reason for the result.
std::string InserterLoadReason(int Result);

// Reads the configuration file into the item list, which is made when the reference is empty
// and emptied first. After a failure the list keeps the items read before the failing line.
int LoadInserterConfiguration(PointerArrayManager*& Items, const char* FileName);
