// The text search over lines, replacing, word and character functions, string-list and
// pointer-list functions, GUIDs and month names.
#include "components/base/vovadeviru_funcs.h"
#include "components/base/vovadeviru_lists.h"
#include "components/base/zcclasses.h"
#include "components/base/zcsystem_strings.h"

#include <gtest/gtest.h>

#include <cctype>
#include <memory>
#include <string>
#include <vector>

namespace {

// The list is allocated with new and handed to the caller, so callers in these tests take
// ownership with a unique_ptr.
TStringList* linesOf(std::initializer_list<const char*> lines)
{
    auto* l = new TStringList();
    for (const char* s : lines) l->Add(s);
    return l;
}

// One row of the search table. Columns count from 1 and lines from 0, so the point {4, 0} is the
// fourth character of the first line. A row that expects no hit leaves its expected position at
// the default, which is not compared.
struct SearchCase {
    const char* what;
    std::vector<const char*> lines;
    TSearchParams params;
    TPoint start;
    bool found;
    TPoint at;
};

TEST(FindInStringsEx, PlainSearches)
{
    const SearchCase cases[] = {
        // forward from column 3 skips the first occurrence
        {"ab", {"abxab"}, spCaseSens, {3, 0}, true, {4, 0}},
        // whole words: the "ab" inside "cab" is no word
        {"ab", {"cab ab"}, spWholeWords | spCaseSens, {1, 0}, true, {5, 0}},
        {"ab", {"abab ab"}, spWholeWords, {1, 0}, true, {6, 0}},
        {"ab", {"cab abc"}, spWholeWords, {1, 0}, false, {}},
        // case
        {"AB", {"xaB"}, 0, {1, 0}, true, {2, 0}},
        {"AB", {"xaB"}, spCaseSens, {1, 0}, false, {}},
        {"école", {"UNE ÉCOLE"}, 0, {1, 0}, true, {5, 0}},
        // on to the next lines, from their first column
        {"zz", {"abc", "", "xzz"}, 0, {2, 0}, true, {2, 2}},
        // backward: the last occurrence first; trailing blanks are not searched
        {"ab", {"ab", "cd ab   "}, spBackSearch, {8, 1}, true, {4, 1}},
        {"ab", {"ab", "cd ab   "}, spBackSearch, {3, 1}, true, {1, 0}},
        {" ", {"a b   "}, spBackSearch, {6, 0}, true, {2, 0}},
        {"ab", {"ab cab"}, spBackSearch | spWholeWords, {6, 0}, true, {1, 0}},
        {"ab", {"cab"}, spBackSearch | spWholeWords, {3, 0}, false, {}},
        // a start line past the end searches backward from the last line
        {"b", {"b", "xb"}, spBackSearch, {1, 9}, true, {2, 1}},
    };
    // The starting point decides which occurrence is met. Searching backward from {3, 1} in "cd
    // ab", the "ab" at columns 4 and 5 lies past the start, so the hit is on the line above, at
    // {1, 0}. Starting from {8, 1} the same text is found at {4, 1}.
    for (const SearchCase& c : cases) {
        TStringList lines;
        for (const char* s : c.lines) lines.Add(s);
        // The search overwrites the position it is given, so each row works on its own copy and
        // the table stays constant.
        TPoint pos = c.start;
        // A plain search must never give -1 as a length, so the check below fails if the function
        // leaves this value alone.
        int len = -1;
        const bool found = FindInStringsEx(c.what, &lines, c.params, TCharSet{' '}, pos, len);
        EXPECT_EQ(found, c.found) << c.what << " in " << c.lines[0];
        // The length is checked for misses too, and it counts bytes, not letters: "école" has five
        // letters but takes six bytes in UTF-8.
        EXPECT_EQ(len, int(std::string(c.what).size()));
        // Positions are compared only when a hit was both expected and made; a wrong result is
        // already reported by the check on found.
        if (found && c.found) {
            EXPECT_EQ(pos.X, c.at.X) << c.what << " in " << c.lines[0];
            EXPECT_EQ(pos.Y, c.at.Y) << c.what << " in " << c.lines[0];
        }
    }
}

TEST(FindInStringsEx, NothingToSearch)
{
    TStringList empty;
    std::unique_ptr<TStringList> lines(linesOf({"abc"}));
    TPoint pos{1, 0};
    int len = 0;
    EXPECT_FALSE(FindInStringsEx("a", &empty, 0, TCharSet(), pos, len));
    EXPECT_FALSE(FindInStringsEx("", lines.get(), 0, TCharSet(), pos, len));
    // Neither the empty list nor the empty search text may move the caller's position.
    EXPECT_EQ(pos, (TPoint{1, 0}));
    EXPECT_FALSE(FindInStringsEx("a", nullptr, 0, TCharSet(), pos, len));
}

TEST(FindInStringsEx, FirstAndNext)
{
    std::unique_ptr<TStringList> lines(linesOf({"one Two", "two"}));
    TPoint pos{7, 1};
    int len = 0;
    ASSERT_TRUE(FindFirstInStrings("two", lines.get(), false, pos, len));
    EXPECT_EQ(pos, (TPoint{5, 0}));
    pos.X += len;
    ASSERT_TRUE(FindNextInStrings("two", lines.get(), false, pos, len));
    EXPECT_EQ(pos, (TPoint{1, 1}));
    ASSERT_TRUE(FindFirstInStrings("two", lines.get(), true, pos, len));
    EXPECT_EQ(pos, (TPoint{1, 1}));
}

// A matcher for runs of digits, with a call log.
class DigitMatcher : public TObject {
public:
    // AStart is both input and output: the 1-based column to start from, then the column of the
    // hit, or 0 when there is none. Direction is true for forward. ALen is set on a hit and on an
    // empty line; after a miss in a line with text it keeps its old value.
    bool Find(const std::string& S, int& AStart, int& ALen, bool Direction)
    {
        calls.push_back(S);
        if (S.empty()) {
            // an empty line matches with length 0 (like "^$")
            ALen = 0;
            // When empty lines match, AStart keeps the column it came in with, so the hit is
            // reported where the search entered the line.
            if (!matchEmpty) AStart = 0;
            return matchEmpty;
        }
        const int n = int(S.size());
        for (int i = AStart; Direction ? i <= n : i >= 1; i += Direction ? 1 : -1) {
            // A start outside the line ends the search at once, in either direction, before S is
            // indexed.
            if (i < 1 || i > n) break;
            if (std::isdigit(static_cast<unsigned char>(S[size_t(i - 1)]))) {
                int e = i;
                // Going backward, the first digit met may be the end or the middle of a run, so
                // the start moves left to the run's first digit. For "55" from column 2, i goes
                // from 2 to 1.
                if (!Direction)
                    while (i > 1 && std::isdigit(static_cast<unsigned char>(S[size_t(i - 2)]))) --i;
                // The length is measured from the start just settled. In "x 1234 y" the run starts
                // at 3 and e stops at 7, giving length 4; a backward search entering mid-run still
                // returns the whole run.
                e = i;
                while (e <= n && std::isdigit(static_cast<unsigned char>(S[size_t(e - 1)]))) ++e;
                AStart = i;
                ALen = e - i;
                return true;
            }
        }
        AStart = 0;
        return false;
    }
    // The log keeps each line exactly as it was passed in, so the test can check both which lines
    // were asked about and that their text was unchanged.
    std::vector<std::string> calls;
    bool matchEmpty = false;
};

TEST(FindInStringsEx, Matcher)
{
    DigitMatcher m;
    // The expression binds the object to its member function, so m has to outlive it.
    const TFindExpression expr(&m, &DigitMatcher::Find);
    std::unique_ptr<TStringList> lines(linesOf({"abc", "", "x 1234 y", "55"}));
    TPoint pos{1, 0};
    int len = 0;
    // The matcher is not given the search text and looks for digits by itself. The length must
    // therefore come from the matcher: 4 for "1234", where the text "\\d+" itself has only 3
    // characters.
    ASSERT_TRUE(FindInStringsEx("\\d+", lines.get(), 0, TCharSet{' '}, pos, len, expr));
    EXPECT_EQ(pos, (TPoint{3, 2}));
    EXPECT_EQ(len, 4);
    // The matcher sees the text as it is (no upper case) and is asked about the empty line.
    EXPECT_EQ(m.calls, (std::vector<std::string>{"abc", "", "x 1234 y"}));

    m.matchEmpty = true;
    pos = {1, 0};
    ASSERT_TRUE(FindInStringsEx("^$", lines.get(), 0, TCharSet(), pos, len, expr));
    EXPECT_EQ(pos, (TPoint{1, 1}));
    EXPECT_EQ(len, 0);

    m.matchEmpty = false;
    // Column 2 is the last digit of "55". The backward search has to report the start of the run,
    // column 1, and its full length.
    pos = {2, 3};
    ASSERT_TRUE(FindInStringsEx("\\d+", lines.get(), spBackSearch, TCharSet(), pos, len, expr));
    EXPECT_EQ(pos, (TPoint{1, 3}));
    EXPECT_EQ(len, 2);
}

TEST(ZcReplacing, ReplaceAllOccur)
{
    struct Case {
        const char* s;
        const char* old;
        const char* repl;
        bool ignoreCase;
        const char* want;
    } cases[] = {
        {"aaa", "a", "aa", false, "aaaaaa"},
        {"abcabc", "bc", "", false, "aa"},
        {"xAx", "a", "b", false, "xAx"},
        {"xAx ax", "a", "bb", true, "xbbx bbx"},
        {"%Name% and %NAME%", "%name%", "Qor", true, "Qor and Qor"},
        {"Grüße GRÜSSE", "GRÜSSE", "x", true, "Grüße x"},
        {"abc", "", "x", false, "abc"},
    };
    // Replaced text is not searched again: "aaa" with "a" turned into "aa" gives six letters and
    // ends. An empty search text changes nothing. Ignoring case does not make "ß" equal to "SS",
    // so "Grüße" survives while "GRÜSSE" is replaced.
    for (const Case& c : cases) {
        std::string s = c.s;
        ReplaceAllOccurEx(s, c.old, c.repl, c.ignoreCase);
        EXPECT_EQ(s, c.want) << c.s;
    }
    std::string s = "hello";
    // The position counts from 1 and the new text may be longer than the old: "h", then "ipp" in
    // place of "el", then "lo".
    Replace(s, 2, "el", "ipp");
    EXPECT_EQ(s, "hipplo");
}

TEST(ZcWords, SmallFunctions)
{
    EXPECT_EQ(StringOfSpace(3), "   ");
    EXPECT_EQ(StringOfSpace(-1), "");
    std::string s = "ab";
    // The number is the total width wanted, not the count of blanks to add. "ab" grows by two to
    // reach 4, and a width below the present length, as in the second call, cuts nothing.
    AddBackSpaces(s, 4);
    EXPECT_EQ(s, "ab  ");
    AddBackSpaces(s, 1);
    EXPECT_EQ(s, "ab  ");
    EXPECT_EQ(GetFirstNotSpace("  x"), 3);
    // With nothing but blanks the answer is one past the end: 3 + 1 = 4, not 0 or -1.
    EXPECT_EQ(GetFirstNotSpace("   "), 4);
    // The number says how many extra copies follow each occurrence, so 1 doubles every "&" and 0
    // leaves the text as it was.
    EXPECT_EQ(AddCharOccurence("a&b&", '&', 1), "a&&b&&");
    EXPECT_EQ(AddCharOccurence("a&b", '&', 0), "a&b");
    // Digits are dropped along with punctuation and blanks; letters and the underscore stay.
    EXPECT_EQ(RemoveNonIdentChars("a1_b-c d"), "a_bcd");
    EXPECT_EQ(ZcRemovePoints("1.2.3"), "123");
    // The last argument turns case matching on. Without it "ab" also removes "A" and "B" and
    // leaves just "c"; with it the capitals remain.
    EXPECT_EQ(RemoveStrSet("ab", "AbcaB", false), "c");
    EXPECT_EQ(RemoveStrSet("ab", "AbcaB", true), "AcB");
    const TCharSet seps{' ', ','};
    EXPECT_EQ(TrimSeparatorsLeft(" ,a, ", seps), "a, ");
    EXPECT_EQ(TrimSeparatorsRight(" ,a, ", seps), " ,a");
    EXPECT_EQ(TrimSeparators(" ,a, ", seps), "a");
    // With false as the last argument, adding "a" also brings in "A".
    EXPECT_TRUE(StringToCharSet(TCharSet(), "a", false).Contains('A'));
    EXPECT_FALSE(StringToCharSet(TCharSet(), "a", true).Contains('A'));
    EXPECT_TRUE(StrToBoolean("tRuE"));
    EXPECT_FALSE(StrToBoolean("yes"));
    AddStr(s, "!");
    EXPECT_EQ(s, "ab  !");
}

TEST(ZcWords, Words)
{
    const TCharSet blank{' '};
    // Words count from 1, and runs of separators, including leading ones, make no empty words. In
    // "  one two" the words start at columns 3 and 7.
    EXPECT_EQ(GetWordEx("  one two", 2, blank), "two");
    EXPECT_EQ(GetWordPos("  one two", 1, blank), 3);
    EXPECT_EQ(GetWordPos("  one two", 2, blank), 7);
    // A word number that is too high, or 0, gives position -1, while asking for the text of a
    // missing word gives an empty string.
    EXPECT_EQ(GetWordPos("  one two", 3, blank), -1);
    EXPECT_EQ(GetWordPos("one", 0, blank), -1);
    EXPECT_EQ(GetWordEx("one", 2, blank), "");
    // This form takes no separator set; a tab and a line feed both split words.
    EXPECT_EQ(GetWord("a\tb\nc", 3), "c");
}

TEST(ZcWords, ExtractQuotedStr)
{
    // Doubled quotes become one whether or not the text has outer quotes. A lone quote has no
    // partner and is returned unchanged, and text in another kind of quote is left as it is.
    EXPECT_EQ(ExtractQuotedStr("'it''s'", '\''), "it's");
    EXPECT_EQ(ExtractQuotedStr("it''s", '\''), "it's");
    EXPECT_EQ(ExtractQuotedStr("''", '\''), "");
    EXPECT_EQ(ExtractQuotedStr("'", '\''), "'");
    EXPECT_EQ(ExtractQuotedStr("", '\''), "");
    EXPECT_EQ(ExtractQuotedStr("\"a\"", '\''), "\"a\"");
}

TEST(ZcStringLists, JoiningAndSplitting)
{
    std::unique_ptr<TStringList> lines(linesOf({"a", "", "b", "", ""}));
    // With false, the empty lines at the end are dropped but those inside or at the front are
    // kept, as the ",x" case below shows.
    EXPECT_EQ(ZcUnParseStringEx(lines.get(), ",", false), "a,,b");
    // Here the separator follows each line, the last included, so five lines give five semicolons.
    // StringsToString below puts it between lines and gives four bars.
    EXPECT_EQ(ZcUnParseString(lines.get(), ";"), "a;;b;;;");
    EXPECT_EQ(ZcUnParseString(nullptr, ";"), "");
    std::unique_ptr<TStringList> lead(linesOf({"", "x"}));
    EXPECT_EQ(ZcUnParseStringEx(lead.get(), ",", false), ",x");
    EXPECT_EQ(StringsToString(lines.get(), '|'), "a||b||");
    // StrArrayToDelimStr skips empty elements, whereas CommaText on the next line keeps their
    // place.
    EXPECT_EQ(StrArrayToDelimStr({"a", "", "b"}, ';'), "a;b");
    EXPECT_EQ(CommaText({"a", "", "b"}), "a,,b");
    EXPECT_TRUE(ZcIsStrInStrArray("ABC", {"x", "abc"}));
    EXPECT_FALSE(ZcIsStrInStrArray("ab", {"abc"}));

    TStringList names;
    std::unique_ptr<TStringList> pairs(linesOf({"a=1", "b = 2", "plain"}));
    // A line without "=" gives an empty line instead of being skipped, so names stay at the index
    // of their source line. Blanks around "=" are kept: "b " here and " 2" among the values.
    NamePartToStrings(pairs.get(), &names);
    EXPECT_EQ(names.Text(), "a\r\nb \r\n\r\n");
    // Source and target are the same list, so the function must not clear the target before it has
    // read the source.
    ValuePartToStrings(pairs.get(), pairs.get());
    EXPECT_EQ(pairs->Text(), "1\r\n 2\r\n\r\n");
}

TEST(ZcStringLists, SortedListsStaySorted)
{
    std::unique_ptr<TStringList> list(CreateSortedStringList());
    EXPECT_TRUE(list->GetSorted());
    list->Add("b");
    list->Add("a");
    // The repeated "a" is dropped without an error, which leaves two entries.
    list->Add("a");
    EXPECT_EQ(list->Count(), 2);
    // The strings are rewritten in a sorted list, and the list must come out still sorted.
    AnsiUpperCaseStrings(list.get());
    EXPECT_TRUE(list->GetSorted());
    EXPECT_EQ(list->Text(), "A\r\nB\r\n");
    bool ran = false;
    // OperateStrings must pass the exception on and still undo its preparations: the sorted flag
    // is back and no update is left open.
    EXPECT_THROW(OperateStrings(list.get(),
                                [&](TStrings*) {
                                    ran = true;
                                    throw Exception("stop");
                                }),
                 Exception);
    EXPECT_TRUE(ran);
    EXPECT_TRUE(list->GetSorted());
    EXPECT_EQ(list->UpdateCount(), 0);

    std::unique_ptr<TStringList> other(CreateSortedStringListEx(TStringList::StaticClass()));
    EXPECT_TRUE(other->GetSorted());
    // A class that is no string list is refused with an exception rather than a null result.
    EXPECT_THROW(CreateSortedStringListEx(TList::StaticClass()), EConvertError);
}

TEST(ZcStringLists, SetOperations)
{
    std::unique_ptr<TStringList> a(linesOf({"b", "A", "a", "c", " "}));
    // Duplicates are found without regard to case: "A" and "a" become one entry, and "A" is the
    // one kept. The blank line sorts first.
    SortAndRemoveDups(a.get());
    EXPECT_EQ(a->Text(), " \r\nA\r\nb\r\nc\r\n");
    // A line holding just a blank counts as empty, so four entries become three.
    RemoveEmptyStrings(a.get());
    EXPECT_EQ(a->Count(), 3);
    std::unique_ptr<TStringList> b(linesOf({"B", "x"}));
    // The result goes into the second list, in that list's own spelling: "B" stays because "b" is
    // in the first.
    IntersectStrings(a.get(), b.get());
    EXPECT_EQ(b->Text(), "B\r\n");
    // Here the first list is the one changed; "B" takes out "b".
    SubtractStrings(a.get(), b.get());
    EXPECT_EQ(a->Text(), "A\r\nc\r\n");
}

// An object that counts how often objects of its kind are freed.
class Counted : public TObject {
public:
    ~Counted() override { ++freed; }
    static int freed;
};
int Counted::freed = 0;

TEST(ZcStringLists, FreeingObjects)
{
    // The counter is static and shared with the pointer-list test, so each test that uses it
    // resets it first.
    Counted::freed = 0;
    auto* list = new TStringList();
    list->AddObject("a", new Counted());
    list->AddObject("b", nullptr);
    list->AddObject("c", new Counted());
    // The objects are freed but the entries stay, with their object slots set to null. That is
    // what keeps a later free from touching them again.
    FreeStringsObjects(list);
    EXPECT_EQ(Counted::freed, 2);
    EXPECT_EQ(list->Count(), 3);
    EXPECT_EQ(list->Objects(0), nullptr);
    list->AddObject("d", new Counted());
    TList objects;
    StringsObjectsToList(list, &objects);
    // Null slots are copied too: three emptied or empty ones and the new object make four.
    EXPECT_EQ(objects.Count(), 4);
    // The list and its remaining object go together and the pointer becomes null. Only "d" is
    // still alive, so the count rises from 2 to 3.
    FreeStrings(list);
    EXPECT_EQ(list, nullptr);
    EXPECT_EQ(Counted::freed, 3);

    // A list that owns its objects frees each once.
    TStringList owning;
    // Both the list and ClearStrings could free the object here; the count must rise by exactly
    // one, from 3 to 4.
    owning.OwnsObjects = true;
    owning.AddObject("x", new Counted());
    ClearStrings(&owning);
    EXPECT_EQ(owning.Count(), 0);
    EXPECT_EQ(Counted::freed, 4);
    ClearStrings(nullptr);
}

// An iterator that removes items while the walk runs.
class Walker : public TObject {
public:
    void Visit(void* Item, int ItemIndex, bool& AContinue)
    {
        seen.push_back(intptr_t(Item));
        (void)ItemIndex;
        // The item is logged before the list changes. A field at 0 is switched off, which works
        // because the test's items start at 1.
        if (intptr_t(Item) == removeSelf) list->Remove(Item);
        if (intptr_t(Item) == clearAt) list->Clear();
        if (intptr_t(Item) == stopAt) AContinue = false;
    }
    TList* list = nullptr;
    std::vector<intptr_t> seen;
    intptr_t removeSelf = 0, clearAt = 0, stopAt = 0;
};

TEST(ZcPointerLists, ForEachListItemWalksBackwards)
{
    TList list;
    // The items are plain numbers cast to pointers; nothing may dereference them.
    for (intptr_t i = 1; i <= 4; ++i) list.Add(reinterpret_cast<void*>(i));
    Walker w;
    w.list = &list;
    w.removeSelf = 4;
    // Walking from the end lets the visitor remove the current item: taking out 4 at index 3 does
    // not shift the items still to come.
    EXPECT_TRUE(ForEachListItem(&list, TListIteratorProc(&w, &Walker::Visit)));
    EXPECT_EQ(w.seen, (std::vector<intptr_t>{4, 3, 2, 1}));
    EXPECT_EQ(list.Count(), 3);
    w.seen.clear();
    w.stopAt = 2;
    // The result is false only because the visitor stopped the walk; item 2 was still visited.
    EXPECT_FALSE(ForEachListItem(&list, TListIteratorProc(&w, &Walker::Visit)));
    EXPECT_EQ(w.seen, (std::vector<intptr_t>{3, 2}));
    w.seen.clear();
    w.stopAt = 0;
    // Clearing the list at its last item leaves no valid index below it, so the walk has to notice
    // the smaller count and end. That still counts as a full walk and returns true.
    w.clearAt = 3;
    EXPECT_TRUE(ForEachListItem(&list, TListIteratorProc(&w, &Walker::Visit)));
    EXPECT_EQ(w.seen, (std::vector<intptr_t>{3}));
    EXPECT_TRUE(ForEachListItem(nullptr, TListIteratorProc(&w, &Walker::Visit)));
}

TEST(ZcPointerLists, Helpers)
{
    TList* list = nullptr;
    EXPECT_EQ(CreateListIfEmpty(list), list);
    ASSERT_TRUE(list);
    TList* same = list;
    // A second call must keep the list that exists; replacing it would lose the first one.
    EXPECT_EQ(CreateListIfEmpty(list), same);
    for (int i = 0; i < 3; ++i) {
        void* p = nullptr;
        GetMem0(p, 16);
        list->Add(p);
    }
    DisposeList(list);
    EXPECT_EQ(list, nullptr);

    TList a, b;
    int x = 0, y = 0, z = 0;
    a.Add(&x);
    a.Add(&y);
    b.Add(&y);
    b.Add(&x);
    // Order does not matter: the same two pointers in reverse still count as equal.
    EXPECT_TRUE(EqualList(&a, &b));
    b.Add(&z);
    EXPECT_FALSE(EqualList(&a, &b));
    EXPECT_TRUE(ListsInterSect(&a, &b));
    // Adding a list to itself must leave it alone; otherwise it would grow while being read.
    AddList(&a, &a);
    EXPECT_EQ(a.Count(), 2);
    // The first list is the source. Its three items go after the two in a, repeated pointers
    // included, which makes five.
    AddList(&b, &a);
    EXPECT_EQ(a.Count(), 5);

    Counted::freed = 0;
    auto* c = new Counted();
    TList owner;
    owner.Add(c);
    // RemoveItem also frees the object, so c must not be used or deleted afterwards.
    RemoveItem(&owner, c);
    EXPECT_EQ(owner.Count(), 0);
    EXPECT_EQ(Counted::freed, 1);
    auto* d = new Counted();
    TSortedList sorted;
    sorted.Add(d);
    RemoveSortedItem(&sorted, d);
    EXPECT_EQ(sorted.Count(), 0);
    EXPECT_EQ(Counted::freed, 2);

    EXPECT_EQ(MaxIntValue({3, -1, 7, 2}), 7);
    // A single negative value shows that the maximum does not start from 0.
    EXPECT_EQ(MaxIntValue({-5}), -5);
}

TEST(ZcSystemInfo, GuidsAndDates)
{
    const TGUID g = CreateNewGUID();
    const std::string text = GUIDToString(g);
    // 32 hex digits, 4 hyphens and 2 braces make 38 characters.
    ASSERT_EQ(text.size(), 38u);
    EXPECT_EQ(text.front(), '{');
    EXPECT_TRUE(StringToGUID(text) == g);
    EXPECT_FALSE(CreateNewGUID() == g);
    TGUID known = StringToGUID("{0123abcd-4567-89ab-cdef-0123456789AB}");
    EXPECT_EQ(known.D1, 0x0123ABCDu);
    EXPECT_EQ(known.D4[7], 0xAB);
    EXPECT_EQ(GUIDToString(known), "{0123ABCD-4567-89AB-CDEF-0123456789AB}");
    // In turn: no text, one digit too few, a letter that is not hex, and a text of the right
    // length, 38, without braces. The last shows that checking the length is not enough.
    for (const char* bad :
         {"", "{0123abcd-4567-89ab-cdef-0123456789A}", "{0123abcd-4567-89ab-cdef-0123456789AG}",
          "0123abcd-4567-89ab-cdef-0123456789ABCD"})
        EXPECT_THROW(StringToGUID(bad), EConvertError) << bad;

    EXPECT_EQ(ShortMonthNameToIndex("jan"), 1);
    EXPECT_EQ(ShortMonthNameToIndex("DEC"), 12);
    // Only the short form is accepted, in either case; a full month name gives -1.
    EXPECT_EQ(ShortMonthNameToIndex("June"), -1);
    EXPECT_GE(CurrentYear(), 2024);
    // Despite its name this is a range check: 23 is an hour of the day and 24 is not. IsLeapMinute
    // likewise accepts 0 and refuses -1.
    EXPECT_TRUE(IsLeapHour(23));
    EXPECT_FALSE(IsLeapHour(24));
    EXPECT_TRUE(IsLeapMinute(0));
    EXPECT_FALSE(IsLeapMinute(-1));
    EXPECT_TRUE(UnderWindowsNT());
}

}  // namespace
