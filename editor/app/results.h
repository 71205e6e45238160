// A document's validation result as the editor shows it: the message records with their
// counts per kind and per results page, the bookmarks that keep each message on its line
// while the user edits, the marking of message lines, the Messages list and its sort order,
// and the export of the messages to the clipboard.
#pragma once

#include "foundation/strstore.h"

#include <cstddef>

class fileinfoclass;

// Kinds of a message.
enum MessageKind { MessageError = 1, MessageWarning = 2, MessageComment = 3, MessageMessage = 4 };

// Bookmark ids the editor places on message lines; the user's are 1 to 10.
const int FirstMessageBookmark = 100;
const int LastMessageBookmark = 255;

// Counters of a document's message list.
enum MessageCounter {
    CounterAll = 0,
    CounterListedErrors = 1,   // 1-4 listed: errors, warnings, messages, comments
    CounterGroupedErrors = 5,  // 5-8 grouped, not style
    CounterStyleErrors = 9,    // 9-12 style messages
};

// Bits of fileinfoclass::sortmode.
const int SortAscending = 1;
const int SortByType = 2;
const int SortOn = 4;
const int SortByLine = 8;
const int SortByText = 0x10;

// The text styles of message lines, looked up by name in the document editor's styles once
// the main window exists; -1 until then (nothing is marked).
extern int ErrorLineStyle;
extern int WarningLineStyle;
extern int MessageLineStyle;

class msginfoclass {
public:
    msginfoclass() = default;
    ~msginfoclass();
    msginfoclass(const msginfoclass&) = delete;
    msginfoclass& operator=(const msginfoclass&) = delete;

    // Character position in the line (1-based characters, converted from the engine's byte
    // column) and the length of the marked text in characters.
    int charpos = -1;
    int charlength = -1;
    int index = -1;
    int bookmark = -1;
    StrStore text;
    int kind = -1;
    int line = -1;
    int image = -1;
    int shown = 0;
    StrStore typename_;
    StrStore linetext;
    StrStore group;
    fileinfoclass* owner = nullptr;
    int msgflags = 0;

    int IsErrorOrWarning(int flags) const { return (flags & 1) && (kind == 1 || kind == 2) ? 1 : 0; }

    // A result's records are made by the thousand at once: while a document reads a large
    // result they come side by side from one large block (recordpool.h), otherwise from the
    // heap.
    static void* operator new(size_t Bytes);
    static void operator delete(void* Record) noexcept;
};

int DeleteMessageInfo(void* item);
int DeleteGroupName(void* item);
// Compares two listed messages by a sort mode (the Messages list's comparison).
int CompareMessages(const msginfoclass* a, const msginfoclass* b, int mode);
// Counts bytes of a UTF-8 line as characters: the character index (0-based) at which the
// byte offset `bytes` lies.
int CharIndexOfByte(const std::string& utf8, int bytes);
// Empties the Messages list's rows while it shows Document (the list stays Document's), so that
// a validation about to replace Document's result reuses their memory instead of taking fresh
// pages; true when it did. FillMessagesList with Refill puts them back from the result kept.
bool ReleaseListedRows(fileinfoclass* Document);
// Whether the bookmark-limit notice was shown in this run (tests reset it).
extern bool BookmarkLimitNoticeShown;
