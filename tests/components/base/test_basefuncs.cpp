// Formatting, errors, freeing helpers, list helpers, splitting and substring search.
#include "components/base/vovadeviru_funcs.h"
#include "components/base/vovadeviru_lists.h"

#include <gtest/gtest.h>

#include <string>

// Checks text formatting, error raising, freeing helpers, pointer and string lists, splitting,
// searching and an index quicksort by comparing their results with fixed values. Table tests loop
// over rows and attach the failing format or offset to the message. The freeing tests share one
// counter of live objects, which must be back at zero when a test ends, because the next one
// compares it with absolute numbers. The sorting tests pass callbacks bound to local helper
// objects, which count events or exchanges while the list or sorter runs.
TEST(SafeFormat, Specifiers)
{
    // Less obvious rows: an explicit index also moves the running one, so in "%1:s %0:s %s" the
    // last specifier goes on after argument 0 and takes "b" again. A star takes its width from the
    // arguments, so {4, 1, 3, 2} prints 1 in width 4 and 2 in width 3. Precision counts digits
    // without the sign for %d, all significant digits for %e, and decimals for %f, where the exact
    // ties 2.25 and 2.5 go to the even digit.
    struct Case {
        const char* fmt;
        TFormatArgs args;
        const char* want;
    } cases[] = {
        {"%d items", {42}, "42 items"},
        {"%5d|%-5d|", {7, 7}, "    7|7    |"},
        {"%.4d", {-12}, "-0012"},
        {"%d", {Variant::Int64(-9223372036854775807LL - 1)}, "-9223372036854775808"},
        {"%u", {-1}, "4294967295"},
        {"%x %.4x", {255, 10}, "FF 000A"},
        {"%s and %s", {"a", std::string("b")}, "a and b"},
        {"%.2s|%6s", {"abcdef", "xy"}, "ab|    xy"},
        {"%f %.1f %.0f", {1.5, 2.25, 2.5}, "1.50 2.2 2"},
        {"%e", {1.5}, "1.50000000000000E+000"},
        {"%.3e", {-123456.0}, "-1.23E+005"},
        {"%g %g %g", {0.5, 1e20, 1e-7}, "0.5 1E20 1E-7"},
        {"%n", {1234567.891}, "1,234,567.89"},
        {"%m %m", {1234.5, -2.0}, "$1,234.50 ($2.00)"},
        {"%1:s %0:s %s", {"a", "b"}, "b a b"},
        {"%*d|%-*d|", {4, 1, 3, 2}, "   1|2  |"},
        {"100%% %D", {5}, "100% 5"},
    };
    for (const Case& c : cases) EXPECT_EQ(SafeFormat(c.fmt, c.args), c.want) << c.fmt;
}

TEST(SafeFormat, BadFormatsRaise)
{
    struct Case {
        const char* fmt;
        TFormatArgs args;
    } cases[] = {
        {"%d", {"text"}}, {"%s", {5}},     {"%d %d", {1}},
        {"%f", {"1.5"}},  {"%q", {1}},     {"50%", {}},
        {"%d", {true}},   {"%f", {false}}, {"%x", {Variant::Currency(1.0)}},  // no number, no integer
    };
    for (const Case& c : cases) {
        try {
            SafeFormat(c.fmt, c.args);
            // Reached only when nothing was thrown. The failure is not fatal, so the remaining
            // rows still run.
            ADD_FAILURE() << c.fmt;
        } catch (const EConvertError& e) {
            EXPECT_EQ(e.Message, std::string("Format '") + c.fmt + "' invalid or incompatible with argument");
        }
    }
}

TEST(SafeFmtStr, OutputOfAnyLength)
{
    // The old content shows that the result replaces the string instead of being appended to it.
    std::string r = "old";
    std::string big(5000, 'x');
    SafeFmtStr(r, "%s", {big});
    EXPECT_EQ(r, big);

    // A long format goes the same way.
    std::string fmt(3100, '.');
    fmt += "%d";
    SafeFmtStr(r, fmt, {12});
    EXPECT_EQ(r.size(), 3102u);
    // The size alone proves little: 3100 dots plus the two characters of "%d" also make 3102, so
    // the tail shows that the number was put in.
    EXPECT_EQ(r.substr(3100), "12");
}

TEST(Errors, RaiseGeneralException)
{
    try {
        Error("plain");
        FAIL();
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message, "plain");
    }
    try {
        ErrorFmt("line %d: %s", {3, "bad"});
        FAIL();
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message, "line 3: bad");
    }
    EXPECT_EQ(ResStr("x"), "x");
}

namespace {
// Shared by Counted and TOwnedData. A leaked object leaves it above zero, and an object destroyed
// twice takes it below.
int gAlive = 0;
struct Counted : TObject {
    Counted() { ++gAlive; }
    ~Counted() override { --gAlive; }
};
}  // namespace

TEST(Freeing, ClearsReferences)
{
    Counted* c = new Counted;
    FreeObject(c);
    EXPECT_EQ(c, nullptr);
    FreeObject(c);  // null is fine
    Counted* d = new Counted;
    Counted* ref = d;
    // Two pointers to one object: it must be destroyed once, and the second pointer must not be
    // left dangling.
    FreeObject(d, ref);
    EXPECT_EQ(ref, nullptr);
    EXPECT_EQ(gAlive, 0);

    TList* l = new TList;
    l->Add(new Counted);
    l->Add(new Counted);
    FreeList(l);
    EXPECT_EQ(l, nullptr);
    EXPECT_EQ(gAlive, 0);

    auto* s = new TSortedList;
    s->Add(new Counted);
    s->Add(new Counted);
    FreeSortedList(s);
    EXPECT_EQ(s, nullptr);
    EXPECT_EQ(gAlive, 0);

    int* p = nullptr;
    GetMem0(p, 16 * sizeof(int));
    // Fatal on purpose, since the loop below would read through a null pointer.
    ASSERT_NE(p, nullptr);
    for (int i = 0; i < 16; ++i) EXPECT_EQ(p[i], 0);
    FreePointer(p);
    EXPECT_EQ(p, nullptr);
}

namespace {
// The list under test makes these objects itself from the class reference, so the type needs a
// constructor without arguments and its class registration.
class TOwnedData : public TSortedCustomData {
    QOR_CLASS(TOwnedData)
public:
    TOwnedData() { ++gAlive; }
    ~TOwnedData() override { --gAlive; }
};
}  // namespace
QOR_IMPLEMENT_CLASS(TOwnedData, TSortedCustomData, "Tests") {}

TEST(Freeing, KeyedDataListIsNotFreedTwice)
{
    int keys[2];
    auto* l = new TSortedKeyDataList(TOwnedData::StaticClass());
    l->Add(&keys[0]);
    l->Add(&keys[1]);
    // No object was created by the test: the list made one for each of the two keys.
    EXPECT_EQ(gAlive, 2);
    ClearSortedList(l);
    EXPECT_EQ(gAlive, 0);
    EXPECT_EQ(l->Count(), 0);
    FreeSortedList(l);
}

TEST(Lists, CopyAppendIndexOf)
{
    // Only the addresses serve, as distinct items; the values are never read.
    int x[4];
    TList a, b;
    a.Add(&x[0]);
    a.Add(&x[1]);
    b.Add(&x[3]);
    b.Add(&x[3]);
    b.Add(&x[3]);
    // The source comes first. The three items already in b are dropped, so it holds 2 afterwards,
    // and the append below brings it to 4.
    CopyList(&a, &b);
    ASSERT_EQ(b.Count(), 2);
    EXPECT_EQ(b.Get(1), &x[1]);
    AppendList(&a, &b);
    EXPECT_EQ(b.Count(), 4);
    AppendList(&b, &b);  // the same list: nothing
    CopyList(&b, &b);
    EXPECT_EQ(b.Count(), 4);
    // The item now stands at 1 and 3, and the first position is returned.
    EXPECT_EQ(ListIndexOf(&b, &x[1]), 1);
    EXPECT_EQ(ListIndexOf(&b, &x[2]), -1);
    TList empty;
    EXPECT_EQ(ListIndexOf(&empty, &x[0]), -1);
}

TEST(Values, SmallHelpers)
{
    int32_t a = 5, b = 2;
    SwapMaxInt(a, b);
    EXPECT_EQ(a, 2);
    EXPECT_EQ(b, 5);
    // The pair is already in ascending order, so this second call must change nothing, whereas
    // SwapInt below swaps regardless.
    SwapMaxInt(a, b);
    EXPECT_EQ(a, 2);
    EXPECT_EQ(b, 5);
    SwapInt(a, b);
    EXPECT_EQ(a, 5);
    EXPECT_EQ(Min(-3, 2), -3);
    EXPECT_EQ(Max(-3, 2), 2);
    EXPECT_TRUE(StrToBool("TRUE"));
    EXPECT_TRUE(StrToBool("true"));
    EXPECT_FALSE(StrToBool("1"));
    EXPECT_FALSE(StrToBool(" True"));
    EXPECT_EQ(BoolToStr(true), "True");
    EXPECT_EQ(BoolToStr(false), "False");
    struct O : TObject {
        void m(TObject*) {}
    } o1, o2;
    EXPECT_TRUE(isMethodsEqual(TNotifyEvent(&o1, &O::m), TNotifyEvent(&o1, &O::m)));
    // Same method, different object: both halves of the event count in the comparison.
    EXPECT_FALSE(isMethodsEqual(TNotifyEvent(&o1, &O::m), TNotifyEvent(&o2, &O::m)));
    EXPECT_EQ(ZcStringToOleSt("a\xC3\xA9"), u"a\u00E9");
}

namespace {
std::vector<std::string> lines(TStrings& s)
{
    std::vector<std::string> r;
    for (int i = 0; i < s.Count(); ++i) r.push_back(s[i]);
    return r;
}
}  // namespace

TEST(Strings, ParseString)
{
    TStringList l;
    // An entry made beforehand shows that the parts are added to the list and do not replace its
    // content.
    l.Add("kept");
    ParseString("a;b;;d", ';', &l);
    EXPECT_EQ(lines(l), (std::vector<std::string>{"kept", "a", "b", "", "d"}));

    TStringList m;
    ParseString("x;y;", ';', &m);  // a final delimiter gives no empty part
    EXPECT_EQ(lines(m), (std::vector<std::string>{"x", "y"}));
    TStringList n;
    // The pair \r\n counts as one break; taken as two it would leave an empty entry between "p"
    // and "q".
    ParseString("p\r\nq;r", ';', &n);  // line breaks split too
    EXPECT_EQ(lines(n), (std::vector<std::string>{"p", "q", "r"}));
    TStringList e;
    ParseString("", ';', &e);
    EXPECT_EQ(e.Count(), 0);

    TStringList c;
    // A blank entry that was there before must survive: trimming and dropping of empty parts apply
    // to the new parts only.
    c.Add(" ");
    ParseAndCompactString(" a ;b;; d\t", ';', &c);
    EXPECT_EQ(lines(c), (std::vector<std::string>{" ", "a", "b", "d"}));
    EXPECT_EQ(ChangeCharTo('/', '\\', "a/b/c"), "a\\b\\c");
}

TEST(Strings, PositionalSearch)
{
    // "abab": "ab" at 1 and 3.
    struct Case {
        int offset;
        int pos;
        // The last match starting at or before the offset, so offset 2 gives 1 and offset 9 still
        // gives 3. Zero means no match.
        int back;
    } cases[] = {{1, 1, 1}, {2, 3, 1}, {3, 3, 3}, {4, 0, 3}, {9, 0, 3}, {0, 1, 0}};
    for (const Case& c : cases) {
        EXPECT_EQ(PosEx("ab", "abab", c.offset), c.pos) << c.offset;
        EXPECT_EQ(BackPosEx("ab", "abab", c.offset), c.back) << c.offset;
    }
    EXPECT_EQ(PosEx("", "abc", 1), 0);
    EXPECT_EQ(PosEx("abcd", "abc", 1), 0);
    EXPECT_EQ(BackPosEx("x", "", 1), 0);
    EXPECT_EQ(PosEx("B", "abAB", 1), 4);  // case-sensitive
}

TEST(Strings, CountedSets)
{
    TStringList l;
    l.Add("other");
    for (int i = 0; i < 3; ++i) AddToCountedStrings(&l, "word");
    int i = l.IndexOf("word");
    ASSERT_GE(i, 0);
    // The count is kept in the entry's object slot as an integer cast to a pointer, so it must
    // never be dereferenced.
    EXPECT_EQ(reinterpret_cast<intptr_t>(l.Objects(i)), 3);
    RemoveFromCountedStrings(&l, "word");
    RemoveFromCountedStrings(&l, "word");
    i = l.IndexOf("word");
    ASSERT_GE(i, 0);
    EXPECT_EQ(reinterpret_cast<intptr_t>(l.Objects(i)), 1);
    // The count stands at 1 here, so this removal takes the entry itself out.
    RemoveFromCountedStrings(&l, "word");
    EXPECT_EQ(l.IndexOf("word"), -1);
    RemoveFromCountedStrings(&l, "absent");
    EXPECT_EQ(l.Count(), 1);

    RemoveFromStrings(&l, "OTHER");  // the list's own comparison: without case
    EXPECT_EQ(l.Count(), 0);

    TStringList owning;
    // An owning list would delete its object slots, and a count stored there is no object, hence
    // the exception.
    owning.OwnsObjects = true;
    EXPECT_THROW(AddToCountedStrings(&owning, "x"), EInvalidOperation);
}

// ---- fast string lists and the index quicksort ------------------------------------------------

namespace {

// Counts a list's change events into *n.
struct ChangeCounter : TObject {
    explicit ChangeCounter(int* n) : n(n) {}
    int* n;
    void on(TObject*) { ++*n; }
};

}  // namespace

TEST(FastStringList, SortsWithoutEventsAndFinds)
{
    TFastStringList l;
    int changes = 0;
    ChangeCounter counter(&changes);
    l.OnChange = TNotifyEvent(&counter, &ChangeCounter::on);
    const char* words[] = {"pear", "Apple", "fig", "apple", "Banana", "cherry"};
    TObject* objs[6];
    for (int i = 0; i < 6; ++i) {
        // Each fake pointer encodes the word's index plus one, so that after sorting it leads back
        // to the original word: "fig" carries 3, which gives index 2.
        objs[i] = reinterpret_cast<TObject*>(intptr_t(i + 1));
        l.AddObject(words[i], objs[i]);
    }
    // Reset after filling, so that the check covers events from Sort alone.
    changes = 0;
    l.Sort();
    EXPECT_EQ(changes, 0);
    for (int i = 0; i + 1 < l.Count(); ++i) EXPECT_LE(CompareText(l[i], l[i + 1]), 0);
    // Objects moved with their texts.
    for (int i = 0; i < l.Count(); ++i) {
        intptr_t k = reinterpret_cast<intptr_t>(l.Objects(i)) - 1;
        EXPECT_EQ(l[i], words[k]);
    }
    int idx;
    EXPECT_TRUE(l.Find("BANANA", idx));
    EXPECT_EQ(CompareText(l[idx], "banana"), 0);
    EXPECT_FALSE(l.Find("date", idx));
    // On a miss the index is the insertion point: "date" belongs after "cherry", at 4, where "fig"
    // stands.
    EXPECT_EQ(l[idx], "fig");
    // Duplicates accepted: the first of the equal run.
    l.SetDuplicates(dupAccept);
    EXPECT_TRUE(l.Find("apple", idx));
    EXPECT_EQ(idx, 0);
    // The counter is declared after the list and so destroyed before it; unhooking keeps the list
    // from calling a dead object.
    l.OnChange = nullptr;
}

TEST(CaseSensitiveStringList, ByteOrder)
{
    TZcCaseSensitiveStringList l;
    int changes = 0;
    ChangeCounter counter(&changes);
    l.OnChange = TNotifyEvent(&counter, &ChangeCounter::on);
    for (const char* w : {"b", "a", "B", "A"}) l.Add(w);
    changes = 0;
    l.Sort();
    EXPECT_GT(changes, 0);
    // Upper case sorts before lower case by byte value, so "C" below would go in at 2, between "B"
    // and "a".
    EXPECT_EQ(lines(l), (std::vector<std::string>{"A", "B", "a", "b"}));
    int idx;
    EXPECT_TRUE(l.Find("a", idx));
    EXPECT_EQ(idx, 2);
    EXPECT_FALSE(l.Find("C", idx));
    EXPECT_EQ(idx, 2);
    l.SetSorted(true);
    l.Add("AB");
    EXPECT_EQ(l.IndexOf("AB"), 1);
    l.OnChange = nullptr;
}

namespace {
struct IntSorter : TObject {
    std::vector<int> v;
    int exchanges = 0;
    // Receives positions, not values: the sorter never sees the data and works through these two
    // callbacks.
    int cmp(int a, int b) { return v[size_t(a)] < v[size_t(b)] ? -1 : v[size_t(a)] > v[size_t(b)] ? 1 : 0; }
    void xch(int a, int b)
    {
        ++exchanges;
        std::swap(v[size_t(a)], v[size_t(b)]);
    }
};
}  // namespace

TEST(ZcQuickSort, SortsARange)
{
    IntSorter s;
    s.v = {9, 5, 3, 7, 1, 8, 2, 6, 4, 0, 5, 5};
    // Both bounds are inclusive: positions 1 to 10 are sorted, while the 9 at the front and the 5
    // at the end must stay in place.
    ZcQuickSort(1, 10, TZcCompareCallBack(&s, &IntSorter::cmp), TZcExchangeCallBack(&s, &IntSorter::xch));
    EXPECT_EQ(s.v, (std::vector<int>{9, 0, 1, 2, 3, 4, 5, 5, 6, 7, 8, 5}));
    // Equal items are never exchanged.
    IntSorter same;
    same.v = std::vector<int>(20, 4);
    ZcQuickSort(0, 19, TZcCompareCallBack(&same, &IntSorter::cmp),
                TZcExchangeCallBack(&same, &IntSorter::xch));
    EXPECT_EQ(same.exchanges, 0);
}
