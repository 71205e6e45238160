// A document's validation result as the editor shows it: the message records with their
// counts per kind and per results page, the bookmarks that keep each message on its line
// while the user edits, the marking of message lines, the Messages list and its sort order,
// and the export of the messages to the clipboard.
#pragma once

#include "engine/jobvalues.h"
#include "foundation/strstore.h"

#include <QFlags>

#include <cstddef>
#include <string>
#include <vector>

class fileinfoclass;
class msginfoclass;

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

// How the results pages are refreshed for a document.
enum class ResultsRefresh {
    UpdateLines = 0x1,   // the message lines are taken from their bookmarks first
    Refill = 0x2,        // the Messages list is filled again even when it shows the document
    PageChanged = 0x10,  // the results page changed: the counts and the selected message shown
};
Q_DECLARE_FLAGS(ResultsRefreshFlags, ResultsRefresh)
Q_DECLARE_OPERATORS_FOR_FLAGS(ResultsRefreshFlags)

// The engine's counts of a result, as the status bar shows them.
struct ResultCounts {
    int errors = 0;
    int warnings = 0;
    int messages = 0;
    int comments = 0;
};

// Whether fileinfoclass::ClearResults has the results pages show the document again.
enum class ResultPages { Kept, Refreshed };

// What fileinfoclass::GetResultInfo answers.
enum class ResultInfo {
    KeptMessages,             // the messages the engine kept; -1 without a result
    ListedErrorsAndWarnings,  // the listed errors and warnings; -1 without a result
    DefaultSortMode,          // the sort mode a new document's Messages list starts with
};

// The results pages that show counts of message kinds, in the order of their counters.
enum ResultsPage { PageMessages = 0, PageGrouped = 1, PageStyles = 2, ResultsPageCount = 3 };

// What of a result fileinfoclass::Result hands over besides the counts.
enum class ResultPart { ListedMessages = 0x1 };
Q_DECLARE_FLAGS(ResultParts, ResultPart)
Q_DECLARE_OPERATORS_FOR_FLAGS(ResultParts)

// A document's result as the results pane shows it. The records belong to the document: they
// stay valid until its results are read again or cleared, which the window hears of first
// (MainWindow::ResultGoing).
struct DocumentResult {
    bool present = false;  // the document has a result
    ResultCounts counts;
    // Per page, the errors, warnings, messages and comments it holds (the page images).
    int pageCounts[ResultsPageCount][4] = {};
    // The messages the Messages list shows, in the engine's order (with ListedMessages).
    std::vector<msginfoclass*> listed;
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
    int kind = -1;  // MessageKind...
    int line = -1;
    int image = -1;
    int shown = 0;
    StrStore typename_;
    StrStore linetext;
    StrStore group;
    fileinfoclass* owner = nullptr;
    int msgflags = 0;

    int IsErrorOrWarning(int flags) const
    {
        return (flags & 1) && (kind == MessageKindError || kind == MessageKindWarning) ? 1 : 0;
    }

    // A result's records are made by the thousand at once: while a document reads a large
    // result they come side by side from one large block (recordpool.h), otherwise from the
    // heap.
    static void* operator new(size_t Bytes);
    static void operator delete(void* Record) noexcept;
};

int DeleteMessageInfo(void* item);
int DeleteGroupName(void* item);
// Orders the rows by a sort mode (the Messages list's order; ties keep their order): by type
// (unknown types first), by line (messages without a line last going up), or by text without
// regard to case, ties by line. Nothing without a sort key.
void SortMessageRows(std::vector<msginfoclass*>& rows, int mode);
// Counts bytes of a UTF-8 line as characters: the character index (0-based) at which the
// byte offset `bytes` lies.
int CharIndexOfByte(const std::string& utf8, int bytes);
// Whether the bookmark-limit notice was shown in this run (tests reset it).
extern bool BookmarkLimitNoticeShown;
