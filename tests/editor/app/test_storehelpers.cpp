// Tests of the editor's helpers on the stores: string lists in the registry, pointer lists, scanners.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <QTest>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <string>
#include <vector>

#include "app_test_util.h"
#include "editor/app/storehelpers.h"
#include "foundation/filestore.h"
#include "platform/classes/lists.h"
#include "scoped_env.h"

using namespace qor::platform;

namespace {

// Runs the editor's list, registry, scanner, file and shell helpers on small literal inputs and
// checks both the answer code and what is left in the arguments. The list tests build a
// StringArrayStore, call one helper and compare the items in order. The registry tests plant
// values under the user's key and under .DEFAULT, load or save through the helper, then read the
// raw values back to see what was written. The shell tests look at the boxes that a UI service has
// recorded, first the fixture's and then a local one set in its place.
void fill(StringArrayStore& list, const std::vector<std::string>& items)
{
    // An ASSERT leaves only this function, so a failed fill does not end the test that called it.
    // AddQueue appends, which keeps the items in the order given.
    for (const auto& s : items) ASSERT_EQ(addString(list, s.c_str(), AddQueue), 1);
}

TEST(StringLists, AddStringFlags)
{
    struct Case {
        std::vector<std::string> before;
        const char* text;
        int flags;
        int maximum;
        std::vector<std::string> after;
    };
    // The first two rows differ in case only: without AddMatchCase the old "c:/A.HTM" gives way to
    // the new spelling, with it both stay. In the filter row the entry already there moves to the
    // front in its own wording and the new text is not added. A maximum of 3 drops "c" from the
    // end unless AddNoCut is given, and -1 sets no limit.
    const Case cases[] = {
        {{"c:/A.HTM", "d:/b.htm"}, "C:/a.htm", AddRecentUnique, 20, {"C:/a.htm", "d:/b.htm"}},
        {{"c:/A.HTM", "d:/b.htm"},
         "C:/a.htm",
         AddRecentUnique | AddMatchCase,
         20,
         {"C:/a.htm", "c:/A.HTM", "d:/b.htm"}},
        {{"x", "html files (*.html;*.htm)"},
         "HTML Files (*.htm)",
         AddFilter,
         20,
         {"html files (*.html;*.htm)", "x"}},
        {{"a", "b"}, "c", AddQueue, 20, {"a", "b", "c"}},
        {{"a", "b", "c"}, "d", AddRecent, 3, {"d", "a", "b"}},
        {{"a", "b", "c"}, "d", AddRecent | AddNoCut, 3, {"d", "a", "b", "c"}},
        {{"a", "b"}, "z", AddRecent, -1, {"z", "a", "b"}},
        // Only items at least as long as the new text can match its first characters.
        {{"ab", "abc"}, "abc", AddRecentUnique, 20, {"abc", "ab"}},
    };
    for (const Case& c : cases) {
        StringArrayStore list;
        // No limit while the starting items go in, so the row's maximum acts on the tested call
        // alone.
        list.maximum = -1;
        fill(list, c.before);
        list.maximum = c.maximum;
        EXPECT_EQ(addString(list, c.text, c.flags), 1);
        EXPECT_EQ(itemsOf(list), c.after) << c.text << " flags " << c.flags;
    }
}

using StringListRegistry = AppCoreTest;

TEST_F(StringListRegistry, SaveCountsAndStaleSlots)
{
    const char* key = "Software\\Test\\List";
    StringArrayStore list;
    fill(list, {"a", "b", "c"});
    // Three items go to String0, String1 and String2. The shorter save below rewrites the first
    // two and the count, which leaves String2 as the stale slot.
    ASSERT_EQ(saveToRegistry(list, HKEY_CURRENT_USER, key, CountStored), 1);
    StringArrayStore two;
    fill(two, {"x", "y"});
    ASSERT_EQ(saveToRegistry(two, HKEY_CURRENT_USER, key, CountStored), 1);
    EXPECT_EQ(storedInteger(key, "NumberOfStrings"), 2);
    std::string text;
    stored(key, "String2", &text);
    EXPECT_EQ(text, "c");  // beyond the count: left as it was

    // With the maximum every slot is set or deleted.
    ASSERT_EQ(saveToRegistry(two, HKEY_CURRENT_USER, key, CountMaximum), 1);
    // REG_NONE is how stored reports that the value is gone.
    EXPECT_EQ(stored(key, "String2"), REG_NONE);
    EXPECT_EQ(stored(key, "String1", &text), REG_SZ);
    EXPECT_EQ(text, "y");
}

TEST_F(StringListRegistry, LoadSkipsEmptySlotsAndFallsBackToTheDefaultUser)
{
    const char* key = "Software\\Test\\List";
    put(HKEY_CURRENT_USER, key, "String0", "first");
    put(HKEY_CURRENT_USER, key, "String1", "");
    put(HKEY_CURRENT_USER, key, "String2", "third");
    put(HKEY_CURRENT_USER, key, "String5", std::string(2000, 'w'));
    put(HKEY_USERS, std::string(".DEFAULT\\") + key, "String3", "fourth");
    StringArrayStore list;
    // Six slots are looked at, String0 to String5. The empty String1 and the absent String4 are
    // passed over without ending the load, String3 comes from the default user, and four items
    // remain.
    ASSERT_EQ(loadFromRegistry(list, HKEY_CURRENT_USER, key, 6), 1);
    const auto items = itemsOf(list);
    // Must stop the test on a mismatch, as the next lines index up to items[3].
    ASSERT_EQ(items.size(), 4u);
    EXPECT_EQ(items[2], "fourth");
    // Of the 2000 characters stored, 1023 are kept.
    EXPECT_EQ(items[3].size(), 1023u);

    // A stored count only the default user has is the count, and is written to the user's key.
    put(HKEY_USERS, std::string(".DEFAULT\\") + key, "NumberOfStrings", 1);
    StringArrayStore one;
    ASSERT_EQ(loadFromRegistry(one, HKEY_CURRENT_USER, key, CountStored), 1);
    EXPECT_EQ(itemsOf(one), std::vector<std::string>{"first"});
    EXPECT_EQ(storedInteger(key, "NumberOfStrings"), 1);
}

// What a window's end writes of a list that another window of the person may have written
// since it read it: its own when nobody did; else the other's with this one's changes.
TEST(StringLists, ChangesOfOneWindowMadeToWhatAnotherWrote)
{
    using L = std::vector<std::string>;
    // The list as this window loaded it, as it has it now, as the registry holds it at the save,
    // and the expected result.
    struct Row {
        const char* what;
        L read, mine, stored, merged;
    };
    // clang-format off
    const Row rows[] = {
        {"nobody wrote since",          {"a", "b"}, {"c", "a"},      {"a", "b"},      {"c", "a"}},
        {"another added one",           {"a"},      {"b", "a"},      {"c", "a"},      {"b", "a", "c"}},
        {"this one took one out",       {"a", "b"}, {"a"},           {"c", "a", "b"}, {"a", "c"}},
        {"both opened the same",        {},         {"x"},           {"x"},           {"x"}},
    };
    // clang-format on
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        // In the second row "b" is this window's addition and "c" the other's: the own list comes
        // first and the foreign entry follows, giving b, a, c. In the third, "b" was read but is
        // no longer in mine, so it is dropped from the stored list too.
        EXPECT_EQ(mergeListChanges(row.read, row.mine, row.stored), row.merged);
    }
    // Repeats are dropped within a list as well as between the two, and the first occurrence sets
    // the order.
    EXPECT_EQ(unionOfLists({"a", "b", "a"}, {"c", "b"}), (L{"a", "b", "c"}));
}

// A stored count is the store's word: one that is too large reads no more than the list holds
// and stops at the first string missing under both users; one that is missing or damaged is no
// word at all, so every string there is read, and the count is left as it was: a later save
// must not find it turned into a count that hides the strings.
TEST_F(StringListRegistry, AStoredCountIsAHintBoundByTheStringsThere)
{
    // The empty String1 is skipped without ending the load, while String4, missing under both
    // users, ends it, so the "f" in String5 is never reached.
    const std::vector<std::string> all{"a", "b", "d"};
    // The registry type in which the row stores NumberOfStrings; None leaves the value out.
    enum Kind { None, Number, Text, Bytes };
    struct Row {
        const char* what;
        Kind kind;
        int number;
        std::string data;
        int maximum;
        std::vector<std::string> items;
    };
    // Count and maximum limit slots, not strings found: 2 covers String0 and the empty String1, so
    // only "a" comes back. The text "2" is taken as a number. The four binary bytes are not taken
    // as a count, whatever integer they would make, because every string is still read.
    const Row rows[] = {
        {"huge", Number, 0x7FFFFFFF, "", -1, all},
        {"huge, cut to the maximum", Number, 0x7FFFFFFF, "", 2, {"a"}},
        {"String4 missing: String5 is not read", Number, 6, "", -1, all},
        {"two", Number, 2, "", -1, {"a"}},
        {"none", Number, 0, "", -1, {}},
        {"a number as text", Text, 0, "2", -1, {"a"}},
        {"-1", Number, -1, "", -1, all},
        {"the lowest integer", Number, int(0x80000000), "", -1, all},
        {"damaged, cut to the maximum", Number, -1, "", 2, {"a"}},
        {"binary bytes", Bytes, 0, std::string("\x03\x00\xff\x7f\x01", 5), -1, all},
        {"four binary bytes", Bytes, 0, std::string("\x01\x00\x00\x00", 4), -1, all},
        {"a long text", Text, 0, std::string(5000, '7'), -1, all},
        {"words", Text, 0, "three", -1, all},
        {"missing", None, 0, "", -1, all},
    };
    const char* key = "Software\\Test\\Damaged";
    put(HKEY_CURRENT_USER, key, "String0", "a");
    put(HKEY_CURRENT_USER, key, "String1", "");
    put(HKEY_USERS, std::string(".DEFAULT\\") + key, "String2", "b");
    put(HKEY_CURRENT_USER, key, "String3", "d");
    put(HKEY_CURRENT_USER, key, "String5", "f");
    // Joins type and raw data, so a count rewritten in another type would show even if its number
    // stayed the same.
    const auto countAsStored = [key] {
        TRegistry reg;
        uint32_t type = REG_NONE;
        std::string data;
        if (!reg.OpenKeyReadOnly(key) || !reg.ReadValue("NumberOfStrings", type, data))
            return std::string("missing");
        return std::to_string(type) + ":" + data;
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        {
            TRegistry reg;
            ASSERT_TRUE(reg.OpenKey(key, true));
            // Clears the previous row's value, which the None row needs and which keeps an old
            // type from lingering.
            if (reg.ValueExists("NumberOfStrings")) reg.DeleteValue("NumberOfStrings");
            if (row.kind == Number) reg.WriteInteger("NumberOfStrings", row.number);
            if (row.kind == Text) reg.WriteString("NumberOfStrings", row.data);
            if (row.kind == Bytes)
                reg.WriteBinaryData("NumberOfStrings", row.data.data(), int(row.data.size()));
        }
        const std::string before = countAsStored();
        StringArrayStore list;
        list.maximum = row.maximum;
        EXPECT_EQ(loadFromRegistry(list, HKEY_CURRENT_USER, key, CountStored), 1);
        EXPECT_EQ(itemsOf(list), row.items);
        EXPECT_EQ(countAsStored(), before);
    }
}

TEST_F(StringListRegistry, RegistryHelpersWithoutTheRegistryClass)
{
    // Deleting a key that does not exist counts as success.
    EXPECT_EQ(deleteRegistryKey(HKEY_CLASSES_ROOT, "NoSuchKey\\Below"), 1);
    StrStore value("fallback");
    EXPECT_EQ(readRegistryString("v", value, false, HKEY_CLASSES_ROOT, ".qor"), 0);
    EXPECT_STREQ(value.getString(), "fallback");
    // With true as third argument a missing value answers 1 instead of 0; the fallback text stays
    // in both cases.
    EXPECT_EQ(readRegistryString("v", value, true, HKEY_CLASSES_ROOT, ".qor"), 1);
    EXPECT_STREQ(value.getString(), "fallback");
    const int n = 42;
    EXPECT_EQ(writeRegistryValue("n", &n, HKEY_CLASSES_ROOT, ".qor\\sub", REG_DWORD, 4), 1);
    // The key still holds the subkey "sub" written just above, so this deletion has to take the
    // whole branch.
    EXPECT_EQ(deleteRegistryKey(HKEY_CLASSES_ROOT, ".qor"), 1);
    TRegistry reg;
    reg.SetRootKey(HKEY_CLASSES_ROOT);
    EXPECT_FALSE(reg.KeyExists(".qor"));
}

TEST_F(StringListRegistry, BoolReadsTextNumbersAndWritesBackMissingValues)
{
    const char* key = "Software\\Test\\Bools";
    put(HKEY_CURRENT_USER, key, "text", "2");
    put(HKEY_CURRENT_USER, key, "word", "yes");
    put(HKEY_USERS, std::string(".DEFAULT\\") + key, "mirrored", 0);
    TolvRegistryEx reg(TolvRegistryEx::OptionMirror);
    ASSERT_TRUE(reg.OpenKeyEx(key, true));
    // The starting values make each outcome visible: a must turn true from the text "2", c must
    // turn false from the default user's 0, and b and d must keep their true.
    bool a = false, b = true, c = true, d = true;
    EXPECT_TRUE(ReadBoolEx(reg, "text", a));
    EXPECT_TRUE(ReadBoolEx(reg, "word", b));
    EXPECT_TRUE(ReadBoolEx(reg, "mirrored", c));
    EXPECT_TRUE(ReadBoolEx(reg, "missing", d));
    EXPECT_TRUE(a);
    EXPECT_TRUE(b);   // not a number: left as it was
    EXPECT_FALSE(c);  // from the default user
    EXPECT_TRUE(d);
    EXPECT_EQ(storedInteger(key, "mirrored"), 0);
    // The value was missing, so the variable's own true was written to the key as 1.
    EXPECT_EQ(storedInteger(key, "missing"), 1);
    // "old" and its terminator fill the buffer exactly, so a write past three characters would
    // overrun it.
    char buffer[4] = "old";
    EXPECT_TRUE(ReadStringEx(reg, "none", buffer, sizeof buffer));
    EXPECT_STREQ(buffer, "old");
    put(HKEY_CURRENT_USER, key, "long", "abcdef");
    EXPECT_TRUE(ReadStringEx(reg, "long", buffer, sizeof buffer));
    // Cut to the buffer: three characters and the terminator.
    EXPECT_STREQ(buffer, "abc");
}

TEST(PointerLists, RemovalRefusalAndSlots)
{
    // Static, so the lambda can count without a capture; it is reset below because it outlives a
    // single run of the test.
    static int deleted;
    deleted = 0;
    // Stands in for an item's deleter: 0 refuses, 1 agrees. The items are plain numbers in pointer
    // form with no object behind them, so nothing may dereference them.
    auto refuseOdd = [](void* item) -> int {
        if (reinterpret_cast<intptr_t>(item) % 2) return 0;
        ++deleted;
        return 1;
    };
    PointerArrayManager list;
    for (intptr_t i = 2; i <= 8; i += 2) list.addPointer(reinterpret_cast<void*>(i), nullptr);
    list.addPointer(reinterpret_cast<void*>(9), nullptr);  // 2 4 6 8 9
    // The 9 is an index, not the item of that value; five items are there, so nothing is removed.
    EXPECT_EQ(removePointer(list, 9, refuseOdd), 0);
    EXPECT_EQ(removePointer(list, 1, refuseOdd), 1);  // 2 6 8 9
    EXPECT_EQ(deleted, 1);
    EXPECT_EQ(list.getCount(), 4);
    EXPECT_EQ(list.getPointer(1), reinterpret_cast<void*>(6));
    EXPECT_EQ(list.getPointer(3), reinterpret_cast<void*>(9));
    EXPECT_EQ(removePointersFrom(list, 1, 3, refuseOdd), -1);  // 9 refuses at once
    EXPECT_EQ(list.getCount(), 4);
    EXPECT_EQ(removePointersFrom(list, 1, 0, refuseOdd), 0);
    EXPECT_EQ(removePointer(list, 3, nullptr), 1);  // taken out without deleting
    // The range that was refused before now meets only 6 and 8, since 9 has been taken out, and
    // the answer is the number removed.
    EXPECT_EQ(removePointersFrom(list, 1, 3, refuseOdd), 2);
    EXPECT_EQ(list.getCount(), 1);
    EXPECT_EQ(addPointerEx(list, reinterpret_cast<void*>(4), 1), 1);
    list.clear(0, 0);

    PointerArrayManager slotList;
    EXPECT_EQ(addPointerEx(slotList, reinterpret_cast<void*>(2), 0), -1);
    slotList.setPointer(reinterpret_cast<void*>(2), 0, 0, 1, 0);
    slotList.setPointer(reinterpret_cast<void*>(4), 2, 0, 1, 0);
    // Slots 0 and 2 are taken, so the first free one is 1. With the gap filled, the next item goes
    // to the end as 3.
    EXPECT_EQ(addPointerEx(slotList, reinterpret_cast<void*>(6), 1), 1);
    EXPECT_EQ(addPointerEx(slotList, reinterpret_cast<void*>(8), 1), 3);
    EXPECT_EQ(removePointer(slotList, 0, nullptr), 0);  // slot mode
    slotList.clear(0, 0);
}

TEST(TextScanners, WordsAttributesAndTags)
{
    StrStore line("  \"my file.htm\" rest");
    EXPECT_STREQ(takeFirstWord(line, 7).getString(), "my file.htm");
    EXPECT_STREQ(line.getString(), " rest");
    // The word and the blank before it both leave the line. With flags 0 further down, the source
    // text is left as it was.
    EXPECT_STREQ(takeFirstWord(line, 1).getString(), "rest");
    EXPECT_STREQ(line.getString(), "");
    StrStore plain("a\"b c\" d");
    EXPECT_STREQ(takeFirstWord(plain, 0).getString(), "a\"b");
    EXPECT_STREQ(plain.getString(), "a\"b c\" d");
    // A quote that is never closed does not group: the whole text comes back with its quote mark.
    StrStore open("\"no end");
    EXPECT_STREQ(takeFirstWord(open, 2).getString(), "\"no end");

    StrStore attrs(" caption='a &amp; b'>");
    int cursor = 0;
    StrStore name, value;
    // The cursor is read and moved on, so the second call goes on behind the value, meets the
    // closing bracket and answers 1 for no more attributes.
    EXPECT_EQ(getNextAttribute(attrs, cursor, name, value), 0);
    EXPECT_STREQ(name.getString(), "caption");
    EXPECT_STREQ(value.getString(), "a & b");
    EXPECT_EQ(getNextAttribute(attrs, cursor, name, value), 1);
    struct Bad {
        const char* text;
        int code;
    };
    // The codes follow how far the parse got: nothing after the name, no equals sign, no opening
    // quote, no closing quote.
    for (const Bad b : {Bad{"name", -2}, Bad{"name x", -3}, Bad{"name= x", -4}, Bad{"name='x", -5}}) {
        StrStore t(b.text);
        int at = 0;
        EXPECT_EQ(getNextAttribute(t, at, name, value), b.code) << b.text;
        // A failed parse leaves the cursor where it was.
        EXPECT_EQ(at, 0);
    }
    int beyond = 99;
    EXPECT_EQ(getNextAttribute(attrs, beyond, name, value), -10);

    StrStore comment("  <!-- note -->");
    // A comment is recognised but has no name: the answer is 1 and the name is emptied.
    EXPECT_EQ(getNextTagName(comment, nullptr, name, 2), 1);
    EXPECT_STREQ(name.getString(), "");
    StrStore tag("<tag caption='x'>");
    int end = -1;
    EXPECT_EQ(getNextTagName(tag, &end, name, 2), 0);
    EXPECT_STREQ(name.getString(), "tag");
    // The end position lies past the blank after the name, here index 5, where the attributes
    // begin.
    EXPECT_EQ(tag.getChar(end), 'c');
    StrStore closing("</menu>");
    EXPECT_EQ(getNextTagName(closing, nullptr, name, 2), 0);
    EXPECT_STREQ(name.getString(), "/menu");
    // The same closing tag is refused when the last argument is 0.
    EXPECT_EQ(getNextTagName(closing, nullptr, name, 0), -3);
    StrStore noTag("text");
    EXPECT_EQ(getNextTagName(noTag, nullptr, name, 2), -1);
    StrStore blank("   ");
    EXPECT_EQ(getNextTagName(blank, nullptr, name, 2), 2);
}

TEST(TextScanners, ListsUrlsAndPaths)
{
    EXPECT_EQ(findInCommaList(StrStore("htm"), StrStore("HTM,HTML"), 1), 0);
    // The answer is the character offset of the entry, not its number in the list. Only whole
    // entries match, so "ht" is not found.
    EXPECT_EQ(findInCommaList(StrStore("html"), StrStore("HTM,HTML"), 1), 4);
    EXPECT_EQ(findInCommaList(StrStore("ht"), StrStore("HTM,HTML"), 1), -1);
    EXPECT_EQ(findInCommaList(StrStore(""), StrStore("HTM"), 1), -1);
    EXPECT_EQ(findInCommaList(StrStore("htm"), StrStore("HTM"), 0), 0);

    EXPECT_STREQ(encodeURL("a b.c").getString(), "a+b%2ec");
    EXPECT_STREQ(encodeURL("3.5000").getString(), "3%2e5000");
    // "%zz" is not hexadecimal and stays as text; "%00" also stays, as decoding it would put a
    // terminator inside the string.
    StrStore url("a+b%2ec%zz%00");
    EXPECT_EQ(decodeURL(url, 0), 0);
    EXPECT_STREQ(url.getString(), "a b.c%zz%00");
    StrStore keepPlus("a+b%41");
    decodeURL(keepPlus, 1);
    EXPECT_STREQ(keepPlus.getString(), "a+bA");
    StrStore nothing("plain");
    // 1 means there was nothing to decode, 0 that the text was changed.
    EXPECT_EQ(decodeURL(nothing, 0), 1);

    StrStore pipes("a|b|c");
    EXPECT_EQ(replaceLastNoCase(pipes, "|", "\n"), 1);
    EXPECT_STREQ(pipes.getString(), "a|b\nc");
    EXPECT_EQ(replaceLastNoCase(pipes, "", "x"), -1);
    StrStore quoted("\"in side\" after");
    EXPECT_EQ(removeQuotes(quoted), 1);
    EXPECT_STREQ(quoted.getString(), "in side");
    // Only ASCII letters are raised; the byte above 127 must come through unchanged.
    StrStore upper("abc-xyz\xe4");
    toUpperCase(upper);
    EXPECT_STREQ(upper.getString(), "ABC-XYZ\xe4");
    // Searching for 0 finds the terminator, so the answer equals the length.
    EXPECT_EQ(findChar("abc", 0), 3);
    EXPECT_EQ(findChar("abc", 'z'), -1);

    // The dot already there is used, not doubled.
    EXPECT_STREQ(addDefaultExtension("page.", "html", 0).getString(), "page.html");
    EXPECT_STREQ(addDefaultExtension("page.txt", "html", 0).getString(), "page.txt");
    EXPECT_STREQ(addDefaultExtension("page", "", 0).getString(), "page");
    EXPECT_STREQ(getFileNamePart("/a/b/c.html").getString(), "c.html");
    EXPECT_STREQ(getFileNamePart("c.html").getString(), "c.html");
    const int values[] = {4, 7, 7};
    EXPECT_EQ(findIntInArray(values, 3, 7), 1);
    EXPECT_EQ(findIntInArray(values, 3, 9), -1);
}

TEST(FileTexts, JoinedLinesAndTimes)
{
    FileStore file;
    file.addLine("one\ntwo", 0);
    StrStore text("old");
    EXPECT_EQ(getText(file, &text, 1), 0);
    EXPECT_STREQ(text.getString(), "one\ntwo");
    EXPECT_EQ(getText(file, nullptr, 1), -1);
    int64_t size = -1;
    int ok = -1;
    // A missing file is reported through ok, which changes from -1 to 0.
    EXPECT_EQ(getFileTimeAndSize("/no/such/file", &size, &ok), 0);
    EXPECT_EQ(ok, 0);
}

using ShellOpen = AppCoreTest;

TEST_F(ShellOpen, FailureIsSaidInABox)
{
    EXPECT_EQ(openWithShell(0, ""), 0);
    EXPECT_EQ(ui.callCount(), 0u);
    ui.setLaunchResult(false);
    EXPECT_EQ(openWithShell(0, "https://example.invalid/"), 0);
    const auto calls = ui.calls();
    // The launch attempt is recorded as a call too, so the box is the second one.
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[1].caption, "ZEVE Rezevazev: Could Not Open Document");
    EXPECT_NE(calls[1].text.find("\"https://example.invalid/\""), std::string::npos);
    ui.setLaunchResult(true);
    EXPECT_EQ(openWithShell(0, "https://example.invalid/"), 1);
}

// The desktop's opener starts, then finds no program (no browser installed): the same box comes
// afterwards. One that succeeds says nothing.
TEST_F(ShellOpen, AnOpenerThatFailsLaterIsSaidInABox)
{
    // The real launcher with boxes recorded; a stand-in opener first on the search path.
    struct RecordingUi : qor::platform::NonInteractiveUiService {
        // Lets a box raised on another thread be recorded while the test is counting.
        std::mutex m;
        std::vector<std::string> captions;
        int messageBox(uint32_t, const std::string& caption, const std::string&, unsigned) override
        {
            std::lock_guard<std::mutex> lock(m);
            captions.push_back(caption);
            return qor::platform::IDOK;
        }
        size_t count()
        {
            std::lock_guard<std::mutex> lock(m);
            return captions.size();
        }
    } real;
    qor::platform::setUiService(&real);
    const char* oldPath = std::getenv("PATH");
    // The folder goes first so that its xdg-open wins; the old path stays behind it because the
    // script still needs touch.
    ScopedEnv path("PATH", folder + ":" + (oldPath ? oldPath : ""));
    const std::string opener = folder + "/xdg-open", ran = folder + "/ran";
    for (int code : {3, 0}) {
        SCOPED_TRACE(code);
        // The marker of the round before would otherwise satisfy the wait at once.
        std::remove(ran.c_str());
        std::ofstream(opener) << "#!/bin/sh\ntouch '" << ran << "'\nexit " << code << "\n";
        ASSERT_EQ(chmod(opener.c_str(), 0755), 0);
        const size_t before = real.count();
        // The answer tells only that the opener started, so it is 1 even for the round that exits
        // with 3.
        EXPECT_EQ(openWithShell(0, "https://example.invalid/"), 1);
        struct stat st;
        ASSERT_TRUE(QTest::qWaitFor([&] { return stat(ran.c_str(), &st) == 0; }, 5000));
        if (code != 0) {
            ASSERT_TRUE(QTest::qWaitFor([&] { return real.count() > before; }, 5000));
            EXPECT_EQ(real.captions.back(), "ZEVE Rezevazev: Could Not Open Document");
        } else {
            // The marker is written before the script exits, so a wrong box could still follow it;
            // its absence can only be checked after a pause.
            QTest::qWait(300);
            EXPECT_EQ(real.count(), before);
        }
    }
    // The recorder is local to this test, so the fixture's service takes its place again.
    qor::platform::setUiService(&ui);
}

}  // namespace
