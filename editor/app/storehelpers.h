// Operations on the foundation's stores that only the editor uses: the registry form of the
// string lists (recent files, filters, the command queue), registry helpers with and without
// the registry class, small text scanners for the editor's markup files and command lines,
// URL coding, and file, path and desktop helpers. Each takes the object it works on first.
// Nothing here keeps state; everything runs on the caller's thread.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "foundation/pointerarraymanager.h"
#include "foundation/stringarraystore.h"
#include "foundation/strstore.h"
#include "foundation/tolvregistryex.h"
#include "platform/registry.h"

class TStrings;
class FileStore;

using qor::platform::HKEY;

// ---- registry through TolvRegistryEx (every failure of the store becomes false)

bool DeleteKeyEx(TolvRegistryEx& reg, const char* key);
bool DeleteValueEx(TolvRegistryEx& reg, const char* name);
bool WriteBoolEx(TolvRegistryEx& reg, const char* name, bool value);
// `value` holds the default. A value missing in the open key is taken from the open mirror
// key when it has it; the result is then written into the open key. Always true.
bool ReadBoolEx(TolvRegistryEx& reg, const char* name, bool& value);
// Copies at most size - 1 characters of the text (from the open key, else from the open
// mirror key) into the buffer, always terminated; the buffer stays as it was when neither
// holds the value. Nothing is written back. Always true.
bool ReadStringEx(TolvRegistryEx& reg, const char* name, char* buffer, int size);

// ---- registry without the registry class (root: a predefined root key)

// 1 when the key does not exist or was deleted, 0 when the deletion failed.
int deleteRegistryKey(HKEY root, const char* key);
// The value's data as stored, or false. A missing key or value with writeDefault set gets the
// default text written as a string value, and is then read once more.
bool readRegistryValue(const char* name, const char* defaultText, HKEY root, const char* key,
                       bool writeDefault, std::string& data);
// 1 and `value` holds the text; 0 and `value` is unchanged. Its text on entry is the default.
int readRegistryString(const char* name, StrStore& value, bool writeDefault, HKEY root, const char* key);
// Creates or opens the key; with a name and data sets the value. For a string value a size
// of 0 means the text's length plus its terminator. 1, or 0 on failure.
int writeRegistryValue(const char* name, const void* data, HKEY root, const char* key, uint32_t type,
                       int size);

// ---- plain arrays and lists

int findIntInArray(const int* values, int count, int value);
// With flag 1: `text` receives every line joined by "\n". -1 without a target, else 0.
int getText(const FileStore& file, StrStore* text, int flags);

// List-mode removal of the item at an index, the later items moving down. With a delete
// function the item is handed to it first, and a refusal (0) keeps it in place (0). 1 when
// removed; 0 in slot mode and for an index outside the list.
int removePointer(PointerArrayManager& list, int index, PointerDeleteFunction deleteItem);
// Flag 1 required (else 0); flag 2 hands the items to `deleteItem`. Removes the items from the
// last down to `index`: the number removed, 0 when the index is not below the used length,
// -1 at the first refusal (the items removed so far stay removed).
int removePointersFrom(PointerArrayManager& list, int index, int flags, PointerDeleteFunction deleteItem);
// Flag 1 required (else -1). List mode appends; slot mode fills the first empty used slot,
// else the slot at the capacity. The item's index.
int addPointerEx(PointerArrayManager& list, void* item, int flags);

// String-list flags of addString.
enum : int {
    AddRemoveDuplicates = 0x2,  // remove other items equal to the new one
    AddMatchCase = 0x4,         // compare with regard to case
    AddMatchDescription = 0x8,  // compare only up to the first "(" of the new text
    AddKeepOldSpelling = 0x10,  // the new item takes the text of a removed equal item
    AddAtEnd = 0x20,            // append instead of inserting at the front
    AddNoCut = 0x40,            // do not cut the list to its maximum
    AddRecent = 0x1,            // recent lists: front
    AddRecentUnique = 0x3,      // front, duplicates ignoring case removed
    AddFilter = 0x1B,           // filter lists: duplicates by description, older spelling kept
    AddQueue = 0x20,            // queues: appended, nothing removed
};

// 1, or 0 when the item could not be made or inserted, or the list not cut.
int addString(StringArrayStore& list, const char* text, int flags);
// Cuts the list to its maximum (a negative maximum cuts nothing). 1, or 0 on a refusal.
int cutToMaximum(StringArrayStore& list);
// With flag 1 the target is emptied first; then every item is added in order. 0.
int copyToStrings(const StringArrayStore& list, TStrings* target, int flags);

// The texts of the list's items in order, empty ones left out.
std::vector<std::string> listTexts(const StringArrayStore& list);
// Empties the list and adds the texts in order. 1, or 0 when an item could not be added.
int setListTexts(StringArrayStore& list, const std::vector<std::string>& texts);
// What a window writes of a list it read as `read` and holds as `mine`, when the store holds
// `stored` now: `mine` when nobody wrote the list since; else the other window's list with this
// one's changes made to it: what this window took out goes, and this window's items come first.
std::vector<std::string> mergeListChanges(const std::vector<std::string>& read,
                                          const std::vector<std::string>& mine,
                                          const std::vector<std::string>& stored);
// The items of both lists, the first's first, each once.
std::vector<std::string> unionOfLists(const std::vector<std::string>& first,
                                      const std::vector<std::string>& second);

// Count: -1 the list's maximum, -2 the stored "NumberOfStrings", else as given.
enum : int { CountMaximum = -1, CountStored = -2 };
// Reads "String0" .. into the emptied list (empty values skipped); missing values fall back
// to the default user's copy of the key. A stored count is cut to the list's maximum and
// reading ends at the first string missing in both; a stored count that is missing or damaged
// reads every string there and is left as it was. 1 when the key opened and every read
// succeeded.
int loadFromRegistry(StringArrayStore& list, HKEY root, const char* key, int count);
// Writes "String0" .. (a slot the list has no item for is deleted). 1 when the key opened and
// every write and deletion succeeded.
int saveToRegistry(const StringArrayStore& list, HKEY root, const char* key, int count);

// ---- text operations

// Replaces the one character at the last occurrence of `search` (ignoring case) by
// `replacement`. 1 replaced, 0 empty text or not found, -1 no search text.
int replaceLastNoCase(StrStore& text, const char* search, const char* replacement);
// 1 when the text starts with '"' and holds a second one: it becomes what lies between.
int removeQuotes(StrStore& text);

enum : int {
    WordKeepRest = 0x1,  // the text keeps only what follows the word
    WordQuoted = 0x2,    // '"' opens a part in which blanks do not end the word
    WordNoQuotes = 0x4,  // the word's quotes are removed
};
// The first word of the trimmed text.
StrStore takeFirstWord(StrStore& text, int flags);

// The next name='value' of a tag's attribute text from `cursor`. 0 found (cursor past the
// closing quote), 1 no further attribute, -10 bad cursor, -2 no '=' before the end, -3 no
// '=', -4 no opening quote, -5 no closing quote. The cursor moves only on 0.
int getNextAttribute(const StrStore& text, int& cursor, StrStore& name, StrStore& value);
// The next tag's name. Flag 2 scans from the start (`cursor` may be null and only receives
// the end). 0 found, 1 a comment, 2 nothing left, -1 no '<', -2 nothing after '<', -3 no
// cursor, -10 bad cursor.
int getNextTagName(const StrStore& text, int* cursor, StrStore& name, int flags);
int matchesNoCase(const StrStore& text, const char* other);
// With flag 1: the position of ","text"," in ","list"," (ignoring case), -1 when absent or
// the text is empty; 0 without flag 1.
int findInCommaList(const StrStore& text, const StrStore& list, int flags);
// Decodes %XX escapes (and without flag 1 '+' as a blank). 1 when there was nothing to
// decode, else 0.
int decodeURL(StrStore& text, int flags);
StrStore encodeURL(const char* text);
int toUpperCase(StrStore& text);
int findChar(const char* text, char c);

// ---- files, paths and the desktop

// The file's last-change time in nanoseconds since the epoch (0 when it cannot be opened).
int64_t getFileTimeAndSize(const char* path, int64_t* size, int* success);
// Opens a document or address with the desktop. 1 when accepted; a box says why not.
int openWithShell(uint32_t ownerWindow, const char* name);
// From now on a document or program that starts and then fails (whoever started it) is told
// in a box with its reason. Once per process; the main window calls it as it is made.
void ReportFailedLaunches();
// A program that starts and then fails is told with this report (given its reason) rather than
// the general box, when a command knows better what it means; on the program's own thread.
void ReportFailuresOf(const std::string& program, std::function<void(const std::string& reason)> report);
// The characters after the last '/'; the whole path when it has none.
StrStore getFileNamePart(const char* path);
// The path with "." and the extension added when it has none (flag 1: and no such file).
StrStore addDefaultExtension(const char* path, const char* extension, int flags);
