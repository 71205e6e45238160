// Operations on the foundation's stores that only the editor uses: registry helpers, string
// lists, text scanners, URL coding, and file, path and desktop helpers.
#include "editor/app/storehelpers.h"

#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <new>

#include "foundation/datetimehelpers.h"
#include "foundation/filestore.h"
#include "platform/classes/lists.h"
#include "platform/uiservice.h"

#include <QCoreApplication>
#include <QMetaObject>

using namespace qor::platform;

namespace {

// Turns a null name into the empty string, because building a std::string from a null pointer is
// undefined behaviour.
std::string nameOf(const char* name) { return name ? name : ""; }

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v'; }

// Accepts both cases of the letters and answers -1 for anything that is not a hexadecimal digit,
// so decodeURL uses the same call to test a digit and to read it.
int hexValue(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Compares exactly n characters and looks for no terminator, so the caller must make sure that
// both texts have at least n. The casts keep bytes above 127 from reaching tolower as negative
// numbers, which it does not allow.
bool equalNoCase(const char* a, const char* b, int n)
{
    for (int i = 0; i < n; ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

// The longest text a list entry may have when read from the registry.
constexpr int ListValueBuffer = 1024;

}  // namespace

// ---- registry through TolvRegistryEx

bool DeleteKeyEx(TolvRegistryEx& reg, const char* key)
{
    // The registry class reports some failures by throwing. This helper and the next two turn such
    // an exception into false, so that callers need no handler of their own.
    try {
        return reg.DeleteKey(nameOf(key));
    } catch (...) {
        return false;
    }
}

bool DeleteValueEx(TolvRegistryEx& reg, const char* name)
{
    try {
        return reg.DeleteValue(nameOf(name));
    } catch (...) {
        return false;
    }
}

bool WriteBoolEx(TolvRegistryEx& reg, const char* name, bool value)
{
    try {
        reg.WriteBool(nameOf(name), value);
        return true;
    } catch (...) {
        return false;
    }
}

namespace {

// The boolean of a stored value; false leaves `value` as it was.
bool boolOf(uint32_t type, const std::string& data, bool& value)
{
    if (type == REG_SZ || type == REG_EXPAND_SZ) {
        // The whole text must be a decimal number, apart from blanks around it: "1 " gives true
        // and "0" gives false, while "yes" (no digits) and "0x10" (stops at the x) are refused and
        // leave the caller's value alone.
        const char* text = data.c_str();
        char* end = nullptr;
        const long n = std::strtol(text, &end, 10);
        if (end == text) return false;
        while (*end == ' ') ++end;
        if (*end) return false;
        value = n != 0;
        return true;
    }
    if (type == REG_DWORD && data.size() >= 4) {
        // The bytes are copied out because the string's buffer need not be aligned for a 32-bit
        // number.
        uint32_t n;
        std::memcpy(&n, data.data(), 4);
        value = n != 0;
        return true;
    }
    return false;
}

}  // namespace

// On entry value holds the default, and it keeps it when nothing usable is stored. The open key is
// asked first, then the mirror if it is open. The answer is true in every case, so it does not
// tell whether a value was found.
bool ReadBoolEx(TolvRegistryEx& reg, const char* name, bool& value)
{
    const std::string n = nameOf(name);
    try {
        uint32_t type = REG_NONE;
        std::string data;
        if (reg.ReadValue(n, type, data)) {
            // A value that exists but cannot be read as a boolean still ends the search: the
            // default stands and the stored data is not overwritten.
            boolOf(type, data, value);
            return true;
        }
        TolvRegistryEx* mirror = reg.getMirror();
        if ((reg.getOptions() & TolvRegistryEx::OptionMirrorOpen) && mirror &&
            mirror->ReadValue(n, type, data))
            boolOf(type, data, value);
    } catch (...) {}
    // Reached when the open key gave no value. What the mirror held, or else the caller's default,
    // is written to the open key, so that the next read can find it there. A failed write is
    // ignored.
    WriteBoolEx(reg, name, value);
    return true;
}

// The buffer must hold the default on entry: it is changed only when a text value is found in the
// open key or the open mirror. Unlike ReadBoolEx, this writes nothing back to the registry.
bool ReadStringEx(TolvRegistryEx& reg, const char* name, char* buffer, int size)
{
    if (!buffer || size < 1) return true;
    const std::string n = nameOf(name);
    try {
        uint32_t type = REG_NONE;
        std::string data;
        bool found = reg.ReadValue(n, type, data);
        TolvRegistryEx* mirror = reg.getMirror();
        if (!found && (reg.getOptions() & TolvRegistryEx::OptionMirrorOpen) && mirror)
            found = mirror->ReadValue(n, type, data);
        if (found && (type == REG_SZ || type == REG_EXPAND_SZ)) {
            // Copies up to the first zero byte and at most size - 1 characters, which leaves room
            // for the terminator: with a size of 4, "abcdef" becomes "abc".
            const size_t len = std::min(std::strlen(data.c_str()), static_cast<size_t>(size - 1));
            std::memcpy(buffer, data.data(), len);
            buffer[len] = 0;
        }
    } catch (...) {}
    return true;
}

// ---- registry without the registry class

int deleteRegistryKey(HKEY root, const char* key)
{
    try {
        TRegistry reg(KEY_READ);
        reg.SetRootKey(root);
        // A key that does not exist counts as deleted. It is looked for with read access first, so
        // full access is requested only when there is something to delete.
        if (!reg.KeyExists(nameOf(key))) return 1;
        TRegistry full(KEY_ALL_ACCESS);
        full.SetRootKey(root);
        return full.DeleteKey(nameOf(key)) ? 1 : 0;
    } catch (...) {
        return 0;
    }
}

bool readRegistryValue(const char* name, const char* defaultText, HKEY root, const char* key,
                       bool writeDefault, std::string& data)
{
    // Two rounds at most: if the first read finds nothing and writeDefault is set, the default is
    // written and the second round reads it back. The caller therefore gets the data as the store
    // returns it, and a second miss ends in false.
    for (int attempt = 0; attempt < 2; ++attempt) {
        try {
            TRegistry reg(KEY_READ);
            reg.SetRootKey(root);
            uint32_t type = REG_NONE;
            if (reg.OpenKeyReadOnly(nameOf(key)) && reg.ReadValue(nameOf(name), type, data)) return true;
        } catch (...) {
            return false;
        }
        if (!writeDefault || attempt > 0) return false;
        const char* text = defaultText ? defaultText : "";
        // A size of 0 makes writeRegistryValue take the text up to its terminator.
        if (!writeRegistryValue(name, text, root, key, REG_SZ, 0)) return false;
    }
    return false;
}

int readRegistryString(const char* name, StrStore& value, bool writeDefault, HKEY root, const char* key)
{
    std::string data;
    // The text that value holds on entry serves as the default, and it stays untouched when the
    // read fails.
    if (!readRegistryValue(name, value.getString(), root, key, writeDefault, data)) return 0;
    value.setString(data.c_str());
    return 1;
}

// Creates the key when it is missing. A size above 0 limits a text to that many characters, while
// 0 or less takes it up to its terminator; for binary data, size is the number of bytes. Answers 1
// on success and 0 on any failure.
int writeRegistryValue(const char* name, const void* data, HKEY root, const char* key, uint32_t type,
                       int size)
{
    try {
        TRegistry reg(KEY_WRITE);
        reg.SetRootKey(root);
        if (!reg.OpenKey(nameOf(key), true)) return 0;
        // Without a name or data the call only makes sure that the key exists, and that counts as
        // success.
        if (!name || !data) return 1;
        if (type == REG_SZ || type == REG_EXPAND_SZ) {
            const char* text = static_cast<const char*>(data);
            std::string value = size > 0 ? std::string(text, strnlen(text, static_cast<size_t>(size))) : text;
            if (type == REG_SZ)
                reg.WriteString(name, value);
            else
                reg.WriteExpandString(name, value);
        } else if (type == REG_DWORD && size >= 4) {
            int32_t n;
            std::memcpy(&n, data, 4);
            reg.WriteInteger(name, n);
        } else {
            reg.WriteBinaryData(name, data, size);
        }
        return 1;
    } catch (...) {
        return 0;
    }
}

// ---- plain arrays and lists

int findIntInArray(const int* values, int count, int value)
{
    // A null array is treated as an empty one. The first match wins when a value occurs more than
    // once.
    for (int i = 0; values && i < count; ++i)
        if (values[i] == value) return i;
    return -1;
}

int getText(const FileStore& file, StrStore* text, int flags)
{
    if (!text) return -1;
    // Without flag 1 nothing is done, and the text keeps its old content.
    if (!(flags & 1)) return 0;
    text->clear();
    const int lines = file.getNumberOfLines();
    for (int i = 0; i < lines; ++i) {
        // The line break goes before each line but the first, so the result has none at its end. A
        // line without text still gets its break, which keeps the line numbers right.
        if (i) text->addString("\n");
        if (const char* line = file.getLineText(i)) text->addString(line);
    }
    return 0;
}

// Works only on a list that is not in slot mode, where the entries lie without gaps. Answers 0 and
// leaves the list unchanged when the index is out of range or deleteItem refuses the item. Without
// deleteItem the pointer is merely dropped, and the item remains the caller's to free.
int removePointer(PointerArrayManager& list, int index, PointerDeleteFunction deleteItem)
{
    if (list.isSlotMode()) return 0;
    const int count = list.getCount();
    if (index < 0 || index >= count) return 0;
    if (void* item = list.getPointer(index); deleteItem && item && !deleteItem(item)) return 0;
    // Closes the gap by moving each later entry down one place. The last place is then cleared
    // before the count shrinks, so that no second copy of the last pointer stays behind.
    for (int i = index; i + 1 < count; ++i) list.putPointer(list.getPointer(i + 1), i);
    list.putPointer(nullptr, count - 1);
    list.changeSetting(PointerArrayManager::SettingCount, -1, 1);
    return 1;
}

// Flag 1 is needed for anything to be removed, and flag 2 passes deleteItem on so that the items
// are freed too. Answers the number removed, or -1 when one removal fails; the entries behind that
// one are already gone by then.
int removePointersFrom(PointerArrayManager& list, int index, int flags, PointerDeleteFunction deleteItem)
{
    const int used = list.isSlotMode() ? list.getCapacity() : list.getCount();
    if (!(flags & 1) || index < 0 || index >= used) return 0;
    int removed = 0;
    // Going from the end to the front means that no entry has to be moved down, and that the
    // indexes still to come stay valid.
    for (int i = used - 1; i >= index; --i) {
        if (!removePointer(list, i, (flags & 2) ? deleteItem : nullptr)) return -1;
        ++removed;
    }
    return removed;
}

int addPointerEx(PointerArrayManager& list, void* item, int flags)
{
    if (!(flags & 1)) return -1;
    if (!list.isSlotMode()) return list.addPointer(item, nullptr);
    // In slot mode a free slot is used again before the list grows; with none free, the index just
    // past the capacity is taken. The answer is the slot, or -1 when the pointer could not be
    // stored.
    int slot = list.findFreeSlot(1);
    if (slot < 0) slot = list.getCapacity();
    return list.setPointer(item, slot, 0, 1, 1) ? slot : -1;
}

// A negative maximum means no limit. Otherwise the entries from index maximum on are removed and
// freed: with a maximum of 10 and 12 entries, 11 and then 10 go. A list that is already short
// enough counts as success.
int cutToMaximum(StringArrayStore& list)
{
    if (list.maximum < 0) return 1;
    return removePointersFrom(list, list.maximum, 3, StringArrayStore::deleteStrStore) < 0 ? 0 : 1;
}

// The new entry goes to the front unless AddAtEnd is set. Duplicates are removed before the list
// is cut to its maximum, so that a repeated text does not push another entry out.
int addString(StringArrayStore& list, const char* text, int flags)
{
    auto* item = new (std::nothrow) StrStore(text);
    if (!item) return 0;
    const int at = (flags & AddAtEnd) ? list.getCount() : 0;
    // From a successful insertion on, the list holds the entry; until then it has to be freed
    // here.
    if (list.insertPointer(item, at) < 0) {
        delete item;
        return 0;
    }
    if (flags & AddRemoveDuplicates) {
        int n = item->getStringLength();
        if (flags & AddMatchDescription) {
            // Only the part before the first parenthesis counts for the match: for "Arial (bold)"
            // n drops from 12 to 6, which leaves "Arial " with its blank.
            const int paren = findChar(item->getString(), '(');
            if (paren >= 0 && paren < n) n = paren;
        }
        // Runs backwards because removePointer moves later entries down; the indexes not yet
        // visited stay right. The new entry is recognised by its pointer, since its own index may
        // change on the way.
        for (int i = list.getCount() - 1; i >= 0; --i) {
            auto* other = static_cast<StrStore*>(list.getPointer(i));
            if (!other || other == item || other->getStringLength() < n) continue;
            const bool equal = (flags & AddMatchCase)
                                   ? std::memcmp(other->getString(), item->getString(), n) == 0
                                   : equalNoCase(other->getString(), item->getString(), n);
            if (!equal) continue;
            // The old spelling must be copied before the next line, which frees the entry it comes
            // from.
            if (flags & AddKeepOldSpelling) item->setString(other->getString());
            removePointer(list, i, StringArrayStore::deleteStrStore);
        }
    }
    if (!(flags & AddNoCut) && !cutToMaximum(list)) return 0;
    return 1;
}

int copyToStrings(const StringArrayStore& list, TStrings* target, int flags)
{
    if (!target) return 0;
    if (flags & 1) target->Clear();
    for (int i = 0; i < list.getCount(); ++i)
        if (const auto* item = static_cast<const StrStore*>(list.getPointer(i)))
            target->Add(item->getString());
    return 0;
}

// Empty texts and places without an entry are left out, so an index in the result need not be the
// index in the list.
std::vector<std::string> listTexts(const StringArrayStore& list)
{
    std::vector<std::string> texts;
    for (int i = 0; i < list.getCount(); ++i)
        if (const auto* item = static_cast<const StrStore*>(list.getPointer(i));
            item && item->getStringLength())
            texts.push_back(item->getString());
    return texts;
}

// Replaces the whole content. When an entry cannot be added the answer is 0 and the list keeps the
// texts added so far, not its former ones.
int setListTexts(StringArrayStore& list, const std::vector<std::string>& texts)
{
    list.clear(0, 0);
    for (const std::string& text : texts) {
        auto* item = new (std::nothrow) StrStore(text.c_str());
        if (!item || list.addPointer(item, nullptr) < 0) {
            delete item;
            return 0;
        }
    }
    return 1;
}

// Merges three states of a list: as this window read it, as this window has it now, and as the
// store has it now. With read {a, b}, mine {a, c} and stored {a, b, d} the result is {a, c, d}: b
// was taken out here, and d was added elsewhere. The order of mine is kept, and additions follow
// it.
std::vector<std::string> mergeListChanges(const std::vector<std::string>& read,
                                          const std::vector<std::string>& mine,
                                          const std::vector<std::string>& stored)
{
    // Nobody else changed the store since it was read, so this window's list can replace it as it
    // is.
    if (stored == read) return mine;
    auto has = [](const std::vector<std::string>& list, const std::string& text) {
        return std::find(list.begin(), list.end(), text) != list.end();
    };
    std::vector<std::string> merged = mine;
    for (const std::string& text : stored)
        // What this window took out of the list stays out; what another window put in stays in.
        if (!has(merged, text) && !(has(read, text) && !has(mine, text))) merged.push_back(text);
    return merged;
}

// Keeps the order of first appearance and drops repeats within one list as well: {a, b, a} and {b,
// c} give {a, b, c}. The comparison is exact, including case.
std::vector<std::string> unionOfLists(const std::vector<std::string>& first,
                                      const std::vector<std::string>& second)
{
    std::vector<std::string> all;
    for (const auto* list : {&first, &second})
        for (const std::string& text : *list)
            if (std::find(all.begin(), all.end(), text) == all.end()) all.push_back(text);
    return all;
}

namespace {

// Whether the open key, or else the default user's copy of it, holds the value.
bool valueExists(TolvRegistryEx& reg, const std::string& name)
{
    try {
        if (reg.ValueExists(name)) return true;
        TolvRegistryEx* mirror = reg.getMirror();
        return (reg.getOptions() & TolvRegistryEx::OptionMirrorOpen) && mirror && mirror->ValueExists(name);
    } catch (...) {
        return false;
    }
}

// The stored count of a list, when the open key (or else the default user's copy of it) holds
// one that reads as a number of strings; a count found only in the default user's copy is
// written to the open key, as every value read from there is. Nothing is written for a count
// that is missing everywhere or damaged (negative, not a number, another type): the strings
// the store holds are what counts then, and a count written over it would lose them.
bool storedCount(TolvRegistryEx& reg, int& count)
{
    const std::string name = "NumberOfStrings";
    try {
        uint32_t type = REG_NONE;
        std::string data;
        int value = -1;
        // A count present in the open key decides alone: if it is damaged the answer is false, and
        // the mirror is not asked.
        if (reg.ReadValue(name, type, data))
            return TolvRegistryEx::integerOf(type, data, count) && count >= 0;
        TolvRegistryEx* mirror = reg.getMirror();
        if (!(reg.getOptions() & TolvRegistryEx::OptionMirrorOpen) || !mirror ||
            !mirror->ReadValue(name, type, data) || !TolvRegistryEx::integerOf(type, data, value) ||
            value < 0)
            return false;
        count = value;
        reg.WriteIntegerEx(name.c_str(), count);
        return true;
    } catch (...) {
        return false;
    }
}

}  // namespace

int loadFromRegistry(StringArrayStore& list, HKEY root, const char* key, int count)
{
    int ok = 1;
    {
        // The key and the values made when missing, in one transaction.
        qor::platform::RegistryBatch batch;
        // Declared after the batch and therefore destroyed before it, so the registry object is
        // gone by the time the transaction ends.
        TolvRegistryEx reg(TolvRegistryEx::OptionMirror);
        try {
            reg.SetRootKey(root);
        } catch (...) {}
        const bool open = reg.OpenKeyEx(key, true) && reg.HasCurrentKey();
        if (!open) ok = 0;
        // The list is emptied even when the key could not be opened, so a failed load leaves no
        // old entries behind.
        list.clear(0, 0);
        int n = count;
        if (count == CountMaximum) {
            n = list.maximum;
        } else if (count == CountStored && (!open || !storedCount(reg, n))) {
            // No count to go by: every string the store holds is read.
            n = INT_MAX;
        }
        // A stored count is the store's word, which a damaged or hand-edited store may give
        // as anything: never more than the list holds, and reading ends at the first string
        // the store does not have (a count of 0x7FFFFFFF would otherwise read for hours).
        const bool stored = count == CountStored;
        // With a maximum of 10, a stored count of 50 becomes 10, and so does the INT_MAX used when
        // there is no count. With a negative maximum, only the first missing string ends the loop.
        if (stored && list.maximum >= 0 && n > list.maximum) n = list.maximum;
        for (int i = 0; open && i < n; ++i) {
            char buffer[ListValueBuffer] = {0};
            const std::string name = "String" + std::to_string(i);
            if (stored && !valueExists(reg, name)) break;
            if (!ReadStringEx(reg, name.c_str(), buffer, sizeof buffer)) ok = 0;
            // Missing and empty strings are skipped, so the entries move up in the list and may
            // have lower indexes than the numbers in their value names.
            if (!buffer[0]) continue;
            auto* item = new (std::nothrow) StrStore(buffer);
            if (!item || list.addPointer(item, nullptr) < 0) {
                delete item;
                return 0;
            }
        }
    }
    // For CountStored the limit was already applied to n; with the other counts more strings than
    // the maximum may have been read.
    if (count != CountStored && !cutToMaximum(list)) ok = 0;
    return ok;
}

// Writes each entry as "String0", "String1" and so on. It goes on after a failed write, so that as
// much as possible is saved, and reports the failure through the answer 0.
int saveToRegistry(const StringArrayStore& list, HKEY root, const char* key, int count)
{
    TolvRegistryEx reg(0);
    try {
        reg.SetRootKey(root);
    } catch (...) {}
    if (!reg.OpenKeyEx(key, true) || !reg.HasCurrentKey()) return 0;
    int ok = 1;
    int n = count;
    if (count == CountMaximum) {
        n = list.maximum;
    } else if (count == CountStored) {
        n = list.isSlotMode() ? list.getCapacity() : list.getCount();
        if (!reg.WriteIntegerEx("NumberOfStrings", n)) ok = 0;
    }
    for (int i = 0; i < n; ++i) {
        const std::string name = "String" + std::to_string(i);
        const auto* item = static_cast<const StrStore*>(list.getPointer(i));
        if (item) {
            if (!reg.WriteStringEx(name.c_str(), item->getString())) ok = 0;
        } else {
            // A slot that was never written is not a failure; only a store failure is.
            try {
                // A place without an entry must not keep an older text in the store, or the next
                // load would bring it back.
                if (reg.ValueExists(name)) reg.DeleteValue(name);
            } catch (...) {
                ok = 0;
            }
        }
    }
    return ok;
}

// ---- text operations

int replaceLastNoCase(StrStore& text, const char* search, const char* replacement)
{
    if (!search || !*search) return -1;
    if (text.getStringLength() == 0) return 0;
    const int at = findLastNoCase(text.getString(), search);
    if (at < 0) return 0;
    StrStore result = StrStore::subString(text.getString(), 0, at - 1);
    // For a match at the very start the piece above was asked for with an end of -1; clearing it
    // makes sure that nothing stands before the replacement.
    if (at == 0) result.clear();
    result.addString(replacement ? replacement : "");
    result.addString(text.getString() + at + 1);
    text = result;
    return 1;
}

// Takes the text between a leading quote and the next one, and drops whatever follows: "\"a b\" c"
// becomes "a b". Without a leading quote or a closing one the text stays as it is, and the answer
// is 0.
int removeQuotes(StrStore& text)
{
    const char* s = text.getString();
    if (s[0] != '"') return 0;
    const char* close = std::strchr(s + 1, '"');
    if (!close) return 0;
    // The piece is built in a separate store because s points into the text that is about to be
    // overwritten.
    StrStore inner;
    inner.setPiece(s + 1, static_cast<int>(close - s - 1));
    text = inner;
    return 1;
}

// Splits off the first word. The text itself is trimmed even without WordKeepRest, and with that
// flag it becomes what follows the word. Taking \"my file\" x with WordQuoted gives the word with
// its quotes and leaves " x"; the leading blank goes at the next call's trim.
StrStore takeFirstWord(StrStore& text, int flags)
{
    text.trim(0);
    const char* s = text.getString();
    const int length = text.getStringLength();
    int end = 0;        // one past the word
    int rest = length;  // where the kept rest starts
    bool quoted = false;
    for (; end < length; ++end) {
        const char c = s[end];
        // The first quote, even one in the middle of a word, starts a quoted stretch, and the
        // second ends the word right behind itself, whether or not a blank follows.
        if ((flags & WordQuoted) && c == '"') {
            if (quoted) {
                ++end;
                rest = end;
                break;
            }
            quoted = true;
            continue;
        }
        // Inside quotes only the plain space belongs to the word; a tab or a line break ends it
        // even there.
        if (isBlank(c) && !(quoted && c == ' ')) {
            rest = end;
            break;
        }
    }
    if (end >= length) rest = length;
    StrStore word;
    word.setPiece(s, end);
    if (flags & WordNoQuotes) removeQuotes(word);
    if (flags & WordKeepRest) {
        StrStore remainder(s + rest);
        text = remainder;
    }
    return word;
}

// Reads one name="value" pair from cursor on. Answers 0 with cursor just behind the closing quote,
// 1 at the end of the tag or text, and a negative number for a malformed pair or a bad cursor. The
// cursor moves only on success, so a loop must stop at any other answer.
int getNextAttribute(const StrStore& text, int& cursor, StrStore& name, StrStore& value)
{
    name.clear();
    value.clear();
    const char* s = text.getString();
    const int length = text.getStringLength();
    if (cursor < 0 || cursor > length) return -10;
    int i = cursor;
    while (i < length && isBlank(s[i])) ++i;
    if (i >= length || s[i] == '/' || s[i] == '>') return 1;
    const int nameStart = i;
    while (i < length && s[i] != '=' && !isBlank(s[i])) ++i;
    if (i >= length) return -2;
    StrStore foundName;
    foundName.setPiece(s + nameStart, i - nameStart);
    while (i < length && isBlank(s[i])) ++i;
    if (i >= length || s[i] != '=') return -3;
    ++i;
    while (i < length && isBlank(s[i])) ++i;
    // Values need single or double quotes, and the same kind must close them, so the other kind
    // may occur inside the value.
    if (i >= length || (s[i] != '"' && s[i] != '\'')) return -4;
    const char quote = s[i++];
    const int valueStart = i;
    while (i < length && s[i] != quote) ++i;
    if (i >= length) return -5;
    name = foundName;
    value.setPiece(s + valueStart, i - valueStart);
    // Entities are decoded only after the closing quote is found, so an encoded quote inside the
    // value does not end it.
    value.decodeEntities(nullptr, 1);
    cursor = i + 1;
    return 0;
}

// Finds the next "<" and reads the name behind it. With flag 2 the search starts at the beginning
// and cursor may be null. Answers 0 for a name, 2 when only blanks are left, 1 for a comment, and
// a negative number otherwise. For a closing tag the name includes the slash, as in "/p".
int getNextTagName(const StrStore& text, int* cursor, StrStore& name, int flags)
{
    name.clear();
    const char* s = text.getString();
    const int length = text.getStringLength();
    int i = 0;
    if (!(flags & 2)) {
        if (!cursor) return -3;
        if (*cursor < 0 || *cursor > length) return -10;
        i = *cursor;
    }
    while (i < length && isBlank(s[i])) ++i;
    if (i >= length) return 2;
    while (i < length && s[i] != '<') ++i;
    if (i >= length) return -1;
    ++i;
    while (i < length && isBlank(s[i])) ++i;
    if (i >= length) return -2;
    // The cursor is not moved for a comment, so the caller has to step past it before asking
    // again.
    if (std::strncmp(s + i, "!--", 3) == 0) return 1;
    const int start = i;
    while (i < length && !isBlank(s[i]) && s[i] != '>') ++i;
    name.setPiece(s + start, i - start);
    name.decodeEntities(nullptr, 1);
    // Skips the character that ended the name: in <a href="x"> the cursor becomes 3, the h where
    // getNextAttribute can go on.
    if (cursor) *cursor = i < length ? i + 1 : length;
    return 0;
}

int matchesNoCase(const StrStore& text, const char* other)
{
    return text.isEqualNoCase(other ? other : "") ? 1 : 0;
}

int findInCommaList(const StrStore& text, const StrStore& list, int flags)
{
    if (!(flags & 1)) return 0;
    if (text.getStringLength() == 0) return -1;
    // Commas around both texts make only whole items match: "a" is not found in "ab,c". The added
    // comma also makes the position fit the original list: ",b," lies at 2 in ",a,b,", just where
    // b stands in "a,b".
    StrStore item(",");
    item << text << ",";
    StrStore all(",");
    all << list << ",";
    return findNoCase(all.getString(), item.getString());
}

// Flag 1 keeps plus signs as they are; without it they become spaces. Answers 1 when there is
// nothing that could need decoding, otherwise 0. An incomplete or invalid % sequence is copied
// unchanged.
int decodeURL(StrStore& text, int flags)
{
    const char* s = text.getString();
    const int length = text.getStringLength();
    const bool plus = !(flags & 1);
    if (!std::strchr(s, '%') && !(plus && std::strchr(s, '+'))) return 1;
    StrStore out;
    bool decoded = false;
    for (int i = 0; i < length; ++i) {
        const char c = s[i];
        if (c == '%' && i + 2 < length && hexValue(s[i + 1]) >= 0 && hexValue(s[i + 2]) >= 0) {
            const int byte = hexValue(s[i + 1]) * 16 + hexValue(s[i + 2]);
            // "%00" stays as written, since a zero byte would end the text early.
            if (byte != 0) {
                out << static_cast<char>(byte);
                i += 2;
                decoded = true;
                continue;
            }
        }
        if (plus && c == '+') {
            out << ' ';
            decoded = true;
            continue;
        }
        out << c;
    }
    if (decoded) text = out;
    return 0;
}

// Every byte except ASCII letters, digits and the space is written as % with two lowercase digits,
// so a UTF-8 character gives several groups: "a b/ü" becomes "a+b%2f%c3%bc". Slashes are coded
// too, which makes this fit for a single part of a URL and not for a whole one.
StrStore encodeURL(const char* text)
{
    static const char hex[] = "0123456789abcdef";
    StrStore out;
    for (const char* p = text ? text : ""; *p; ++p) {
        const unsigned char c = static_cast<unsigned char>(*p);
        if (c == ' ') {
            out << '+';
        } else if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) {
            out << static_cast<char>(c);
        } else {
            out << '%' << hex[c >> 4] << hex[c & 15];
        }
    }
    return out;
}

int toUpperCase(StrStore& text)
{
    char* s = text.getString();
    // Changes ASCII letters only, in place. The length stays the same, and the bytes of UTF-8
    // characters are left alone.
    for (int i = 0; i < text.getStringLength(); ++i)
        if (s[i] >= 'a' && s[i] <= 'z') s[i] = static_cast<char>(s[i] - 'a' + 'A');
    return 1;
}

int findChar(const char* text, char c)
{
    if (!text) return -1;
    const char* at = std::strchr(text, c);
    return at ? static_cast<int>(at - text) : -1;
}

// ---- files, paths and the desktop

int64_t getFileTimeAndSize(const char* path, int64_t* size, int* success)
{
    // The time is the last modification in nanoseconds since 1970. A failure gives 0 for both time
    // and size, so a caller that must tell it from an empty file needs success.
    struct stat st;
    const bool ok = path && ::stat(path, &st) == 0;
    if (size) *size = ok ? static_cast<int64_t>(st.st_size) : 0;
    if (success) *success = ok ? 1 : 0;
    if (!ok) return 0;
    return static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
}

namespace {

void showOpenFailure(const std::string& name, const std::string& reason = {})
{
    std::string text = "The operating system was unable to open the document \"";
    text += name;
    text +=
        "\". If this document is a URL or HTML document, you may need an installed web browser and/or an "
        "active Internet connection to view it. Otherwise, you may need to tell the desktop which program "
        "opens files of this type.";
    if (!reason.empty()) text += "\n\n" + reason;
    uiService().messageBox(0, "ZEVE Rezevazev: Could Not Open Document", text,
                           MB_OK | MB_ICONERROR | MB_SETFOREGROUND);
}

void showProgramFailure(const std::string& program, const std::string& reason)
{
    std::string text = "There was an error starting the application \"" + program + "\".";
    if (!reason.empty()) text += "\n\n" + reason;
    uiService().messageBox(0, "ZEVE Rezevazev: Error Starting Application", text,
                           MB_OK | MB_ICONERROR | MB_SETFOREGROUND);
}

// The reports of ReportFailuresOf by program; used on the program's own thread only.
std::map<std::string, std::function<void(const std::string&)>>& programReports()
{
    static std::map<std::string, std::function<void(const std::string&)>> reports;
    return reports;
}

}  // namespace

void ReportFailuresOf(const std::string& program, std::function<void(const std::string& reason)> report)
{
    // A later report for the same program replaces the earlier one. The name must equal the target
    // of the launch failure exactly for the report to be found.
    programReports()[program] = std::move(report);
}

void ReportFailedLaunches()
{
    // A document or program may fail only after it started (the desktop's opener finds no
    // program for the document, a viewer finds no terminal): the answer comes on another
    // thread and is said in a box on the program's own thread, for every start, whoever made
    // it (the editor, the engine's windows).
    static std::once_flag installed;
    std::call_once(installed, [] {
        qor::platform::setLaunchFailedHandler([](const qor::platform::LaunchFailure& failure) {
            QCoreApplication* app = QCoreApplication::instance();
            // Without an application object there is no event loop to show a box, so the failure
            // is dropped.
            if (!app) return;
            QMetaObject::invokeMethod(
                app,
                [failure] {
                    // The failure was captured by value because the handler has returned by the
                    // time this runs. Looking up the report here, on the program's own thread,
                    // keeps the map free of locking.
                    if (failure.document) {
                        showOpenFailure(failure.target, failure.reason);
                        return;
                    }
                    const auto own = programReports().find(failure.target);
                    if (own != programReports().end() && own->second)
                        own->second(failure.reason);
                    else
                        showProgramFailure(failure.target, failure.reason);
                },
                Qt::QueuedConnection);
        });
    });
}

int openWithShell(uint32_t ownerWindow, const char* name)
{
    (void)ownerWindow;
    if (!name || !*name) return 0;
    // The handler must be in place before the document is opened, so that a failure reported soon
    // after the start is not missed.
    ReportFailedLaunches();
    // 1 means only that the start was accepted. If the opener fails later, the handler shows the
    // box; a refusal at once is shown here.
    if (uiService().openDocument(name)) return 1;
    showOpenFailure(name, qor::platform::lastLaunchRefusal());
    return 0;
}

StrStore getFileNamePart(const char* path)
{
    const char* p = path ? path : "";
    const char* slash = std::strrchr(p, '/');
    // A path without a slash is returned whole, and one that ends in a slash gives an empty name.
    return StrStore(slash ? slash + 1 : p);
}

StrStore addDefaultExtension(const char* path, const char* extension, int flags)
{
    StrStore result(path);
    if (!extension || !*extension) return result;
    if (StrStore::getExtension(result.getString(), 0).getStringLength() != 0) return result;
    // With flag 1 an existing file without an extension keeps its name, so that it can still be
    // opened.
    if ((flags & 1) && fileExists(result.getString())) return result;
    // A single dot at the end is taken off first, so "notes." with "txt" becomes "notes.txt" and
    // not "notes..txt".
    result.removeEnding(".", 1);
    result << "." << extension;
    return result;
}
