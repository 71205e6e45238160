// Tests of the string lists, the pointer list and the text comparisons.
#include "platform/classes/classes.h"

#include <gtest/gtest.h>

namespace {

// Checks the string list, the pointer list and the text functions they compare with. The string
// list tests fill a TStringList, then use items to copy its lines into a vector, so that a whole
// list is compared in one step and a failure prints all of it. The pointer list tests store
// addresses of local variables, which the list refers to but does not own. The last test pins down
// the comparison and conversion functions, including the order of lower and upper case that the
// sorted list tests depend on.
std::vector<std::string> items(const TStrings& s)
{
    std::vector<std::string> r;
    for (int i = 0; i < s.Count(); ++i) r.push_back(s[i]);
    return r;
}

using V = std::vector<std::string>;

TEST(StringList, TextSplitsAtEveryLineBreakForm)
{
    // CRLF counts as one break, and a break at the end closes the last line instead of opening an
    // empty one. So "\n" gives one empty line, and "a\r\n\r\n" gives "a" and one empty line.
    struct Case {
        const char* text;
        V lines;
    } cases[] = {
        {"", {}},
        {"a", {"a"}},
        {"a\r\n", {"a"}},
        {"a\r\nb\nc\rd", {"a", "b", "c", "d"}},
        {"a\n\nb", {"a", "", "b"}},
        {"\n", {""}},
        {"a\r\n\r\n", {"a", ""}},
    };
    for (const Case& c : cases) {
        TStringList l;
        l.SetText(c.text);
        EXPECT_EQ(items(l), c.lines) << c.text;
    }
    TStringList l;
    l.SetText("x\ny");
    // On output each line gets CRLF, the last one too, even though the input had no final break.
    EXPECT_EQ(l.Text(), "x\r\ny\r\n");
}

TEST(StringList, SortedAddFindAndDuplicates)
{
    TStringList l;
    l.SetSorted(true);
    // "apple" comes after "Apple" and equals it without regard to case, so the first spelling
    // stays and the count is 3.
    for (const char* s : {"pear", "Apple", "banana", "apple"}) l.Add(s);
    EXPECT_EQ(items(l), (V{"Apple", "banana", "pear"}));  // dupIgnore, no regard to case
    int i = -1;
    EXPECT_TRUE(l.Find("BANANA", i));
    EXPECT_EQ(i, 1);
    // A failed search still sets the index, to the place where the line would be inserted:
    // "cherry" belongs between "banana" at 1 and "pear" at 2.
    EXPECT_FALSE(l.Find("cherry", i));
    EXPECT_EQ(i, 2);
    // Adding an ignored duplicate returns the index of the line already there.
    EXPECT_EQ(l.Add("PEAR"), 2);
    // A sorted list chooses positions itself; an insert at a given index could break the order
    // that Find relies on.
    EXPECT_THROW(l.Insert(0, "x"), EStringListError);

    l.SetDuplicates(dupError);
    EXPECT_THROW(l.Add("apple"), EStringListError);
    EXPECT_EQ(l.Count(), 3);

    TStringList d;
    d.SetDuplicates(dupAccept);
    d.SetSorted(true);
    d.Add("b");
    d.Add("a");
    d.Add("b");
    d.Add("B");
    // Three lines equal "b" here, and a binary search may land on any of them, so it has to go on
    // to the lowest index.
    EXPECT_TRUE(d.Find("b", i));
    EXPECT_EQ(i, 1);  // the first of the run
    EXPECT_EQ(d.Count(), 4);
}

TEST(StringList, CaseSensitiveOrdersLowerBeforeUpper)
{
    TStringList l;
    l.SetCaseSensitive(true);
    l.SetSorted(true);
    for (const char* s : {"b", "B", "a", "A"}) l.Add(s);
    // This is not byte order, in which "A" (65) and "B" (66) would both precede "a" (97).
    EXPECT_EQ(items(l), (V{"a", "A", "b", "B"}));
    EXPECT_EQ(l.IndexOf("A"), 1);
    EXPECT_EQ(l.IndexOf("c"), -1);
    TStringList u;
    u.Add("Hello");
    EXPECT_EQ(u.IndexOf("HELLO"), 0);
    u.SetCaseSensitive(true);
    EXPECT_EQ(u.IndexOf("HELLO"), -1);
}

TEST(StringList, SortingAfterTheFactAndCustomSort)
{
    TStringList l;
    for (const char* s : {"c", "a", "b"}) l.Add(s);
    l.SetSorted(true);
    EXPECT_EQ(items(l), (V{"a", "b", "c"}));
    l.SetSorted(false);
    // The callback receives two indexes, not strings, and fetches the lines itself. Negating the
    // comparison gives descending order, which is why sorting is switched off first.
    l.CustomSort([](TStringList* list, int a, int b) { return -CompareStr(list->Get(a), list->Get(b)); });
    EXPECT_EQ(items(l), (V{"c", "b", "a"}));
}

TEST(StringList, ChangeEventsFollowUpdateBrackets)
{
    struct Counter {
        int changes = 0, changing = 0;
        void Changed(TObject*) { ++changes; }
        void Changing(TObject*) { ++changing; }
    } c;
    TStringList l;
    l.OnChange.Bind(&c, &Counter::Changed);
    l.OnChanging.Bind(&c, &Counter::Changing);
    l.Add("a");
    EXPECT_EQ(c.changes, 1);
    // Three edits inside the bracket report one change, at EndUpdate. With the first Add, that
    // makes two calls of each event.
    l.BeginUpdate();
    l.Add("b");
    l.Add("c");
    l.Delete(0);
    EXPECT_EQ(c.changes, 1);
    l.EndUpdate();
    EXPECT_EQ(c.changes, 2);
    EXPECT_EQ(c.changing, 2);
}

TEST(StringList, NamesValuesCommaAndIndexErrors)
{
    TStringList l;
    l.Add("Key=1");
    l.Add("other=two=2");
    EXPECT_EQ(l.Values("KEY"), "1");
    EXPECT_EQ(l.Names(1), "other");
    // The line splits at its first equals sign, so the value may contain further ones.
    EXPECT_EQ(l.ValueFromIndex(1), "two=2");
    // Setting an empty value removes the line, so the count drops from 2 to 1.
    l.SetValue("Key", "");
    EXPECT_EQ(l.Count(), 1);
    l.SetValue("new", "v");
    EXPECT_EQ(l[1], "new=v");

    TStringList c;
    // The blank after a comma is skipped, a doubled quote inside quotes stands for one, and the
    // two final commas add two empty items.
    c.SetCommaText("a, \"b c\",\"d\"\"e\",,");
    EXPECT_EQ(items(c), (V{"a", "b c", "d\"e", "", ""}));
    EXPECT_EQ(c.CommaText(), "a,\"b c\",\"d\"\"e\",,");

    EXPECT_THROW(l.Get(5), EListError);
    EXPECT_THROW(l.Delete(-1), EListError);
    try {
        l.Get(7);
    } catch (const EListError& e) {
        EXPECT_EQ(std::string(e.what()), "List index out of bounds (7)");
    }
}

TEST(StringList, ObjectsTravelWithTheirLinesAndCanBeOwned)
{
    TStringList l;
    TObject a, b;
    l.AddObject("b", &b);
    l.AddObject("a", &a);
    l.Sort();
    EXPECT_EQ(l.Objects(0), &a);
    EXPECT_EQ(l.IndexOfObject(&b), 1);
    // The objects a and b live on the stack, so this list must not own them; it only has to keep
    // each beside its line when sorting and moving.
    l.Move(1, 0);
    EXPECT_EQ(l[0], "b");
    EXPECT_EQ(l.Objects(0), &b);

    auto* owned = new TStringList;
    owned->OwnsObjects = true;
    owned->AddObject("x", new TStringList);
    owned->Delete(0);  // frees the object (checked by the sanitizer build)
    owned->AddObject("y", new TStringList);
    // The list still holds "y", so its destructor has to free that object too.
    delete owned;
}

TEST(StringList, FilesRoundTripAndSkipTheByteOrderMark)
{
    std::string name = std::string(getenv("TMPDIR") ? getenv("TMPDIR") : "/tmp") + "/lines.txt";
    TStringList l;
    l.Add("caf\xC3\xA9");
    // An empty last line survives because each saved line carries its own break.
    l.Add("");
    l.SaveToFile(name);
    TStringList r;
    r.LoadFromFile(name);
    EXPECT_TRUE(r.Equals(&l));
    TStringStream bom("\xEF\xBB\xBFone\ntwo");
    r.LoadFromStream(&bom);
    EXPECT_EQ(items(r), (V{"one", "two"}));
}

TEST(List, PointerListOperationsAndErrors)
{
    int a, b, c;
    TList l;
    l.Add(&a);
    l.Add(nullptr);
    l.Add(&b);
    // The order is now c, a, null, b, which puts b at index 3.
    l.Insert(0, &c);
    EXPECT_EQ(l.Count(), 4);
    EXPECT_EQ(l.IndexOf(&b), 3);
    l.Pack();
    EXPECT_EQ(l.Count(), 3);
    // Remove returns the index the item had, or -1 when it is absent. Pack has dropped the null,
    // so a is at 1.
    EXPECT_EQ(l.Remove(&a), 1);
    EXPECT_EQ(l.Remove(&a), -1);
    l.Exchange(0, 1);
    EXPECT_EQ(l.First(), &b);
    l.Move(0, 1);
    EXPECT_EQ(l.Last(), &b);
    EXPECT_THROW(l.Get(2), EListError);
    // Two items remain, so index 2 would append, while 3 would leave a gap.
    EXPECT_THROW(l.Insert(3, &a), EListError);
    EXPECT_THROW(l.SetCount(-1), EListError);
    l.SetCount(5);
    // Growing the list fills the new slots with null.
    EXPECT_EQ(l[4], nullptr);
    int v[] = {5, 1, 4, 2, 3};
    TList s;
    for (int& x : v) s.Add(&x);
    s.Sort([](void* x, void* y) { return *static_cast<int*>(x) - *static_cast<int*>(y); });
    for (int i = 0; i < 5; ++i) EXPECT_EQ(*static_cast<int*>(s[i]), i + 1);
}

TEST(List, SortLeavesEqualItemsWhereTheClassicStepsDo)
{
    // The sort is not stable: items that compare equal end in the order the quicksort's steps
    // leave them, which sorted lists and stored files rely on.
    struct Item {
        // The id is the item's starting position, which shows how equal keys were reordered.
        int key, id;
    } v[] = {{2, 0}, {1, 1}, {2, 2}, {0, 3}, {1, 4}, {2, 5}, {0, 6}, {1, 7}, {2, 8}, {0, 9}};
    TList l;
    for (Item& x : v) l.Add(&x);
    l.Sort([](void* a, void* b) { return static_cast<Item*>(a)->key - static_cast<Item*>(b)->key; });
    std::vector<int> ids;
    for (int i = 0; i < l.Count(); ++i) ids.push_back(static_cast<Item*>(l[i])->id);
    // A stable sort would give 3, 6, 9, 1, 4, 7, 0, 2, 5, 8. Replacing the algorithm, even with a
    // correct one, makes this fail.
    EXPECT_EQ(ids, (std::vector<int>{6, 3, 9, 7, 4, 1, 8, 0, 2, 5}));
}

TEST(Text, ComparisonsAndConversions)
{
    // By bytes, "a" (97) would come after "B" (66); case has to be folded before comparing.
    EXPECT_LT(CompareText("apple", "BANANA"), 0);
    EXPECT_EQ(CompareText("ABC", "abc"), 0);
    EXPECT_NE(CompareStr("ABC", "abc"), 0);
    EXPECT_EQ(AnsiCompareText("\xC3\x89T\xC3\x89", "\xC3\xA9t\xC3\xA9"), 0);  // ÉTÉ / été
    EXPECT_LT(AnsiCompareStr("a", "A"), 0);
    EXPECT_LT(AnsiCompareStr("A", "b"), 0);
    EXPECT_EQ(StrToInt(" -12 "), -12);
    EXPECT_EQ(StrToInt("$FF"), 255);
    // Hexadecimal input may fill all 32 bits, and the top bit then becomes the sign. Decimal
    // 4294967296 is 2^32 and does not fit.
    EXPECT_EQ(StrToInt("$FFFFFFFF"), -1);
    EXPECT_THROW(StrToInt("12a"), EConvertError);
    EXPECT_THROW(StrToInt("4294967296"), EConvertError);
    EXPECT_EQ(StrToIntDef("x", 9), 9);
    EXPECT_EQ(FloatToStr(0.1), "0.1");
    // The text must carry enough digits to give back the very same double, while 0.1 still prints
    // briefly.
    EXPECT_EQ(StrToFloat(FloatToStr(1.0 / 3)), 1.0 / 3);
    EXPECT_EQ(QuotedStr("it's"), "'it''s'");
    EXPECT_TRUE(IsValidIdent("_a1"));
    EXPECT_FALSE(IsValidIdent("1a"));
}

}  // namespace
