// Sorting siblings: stability in both orders, when sorting happens, re-placing one node, and
// comparisons that fail or contradict themselves.
#include "tree_fixtures.h"

#include "platform/classes/sysutils.h"

#include <algorithm>

namespace {

// Follows sibling links only, so children never show up in the result. A null first node gives an
// empty list.
std::vector<std::string> texts(TZcTreeNode* first)
{
    std::vector<std::string> r;
    for (TZcTreeNode* n = first; n; n = n->GetNextSibling()) r.push_back(n->GetText());
    return r;
}

// Compares by the number held in Data; counts the calls.
struct ByData {
    // Runs on over every sort made with the same object and is never reset, so a failure set
    // through fail persists into later sorts.
    int calls = 0;
    bool fail = false;
    std::mt19937* chaos = nullptr;
    void Compare(TObject*, TZcTreeNode* a, TZcTreeNode* b, int32_t, int32_t& c)
    {
        ++calls;
        // The count has already gone up, so five comparisons succeed and the sixth throws, which
        // puts the failure in the middle of a sort rather than at its start.
        if (fail && calls > 5) throw Exception("compare failed");
        if (chaos) {
            // The remainder 0, 1 or 2 is made signed before 1 is taken off, giving -1, 0 or 1. The
            // nodes are not looked at, so the same pair can get different answers.
            c = int32_t((*chaos)() % 3) - 1;
            return;
        }
        // Data carries a small integer here, not an address. Comparing instead of subtracting
        // keeps a wide difference from being cut down to 32 bits.
        intptr_t x = reinterpret_cast<intptr_t>(a->GetData()), y = reinterpret_cast<intptr_t>(b->GetData());
        c = x < y ? -1 : x > y ? 1 : 0;
    }
};

TEST(TreeSort, CaseOnlyDifferencesKeepInputOrderAndReverseWhenDescending)
{
    TTestHost h;
    for (const char* s : {"b", "B", "a", "A", "b", "c", "a"}) h.Items()->AddChild(nullptr, s);
    h.SetSortType(stText);
    EXPECT_EQ(texts(h.Items()->GetFirstNode()),
              (std::vector<std::string>{"a", "A", "a", "b", "B", "b", "c"}));
    h.SetSortOrder(soDescending);
    // Descending is the exact mirror of the ascending list, runs of equal texts included.
    EXPECT_EQ(texts(h.Items()->GetFirstNode()),
              (std::vector<std::string>{"c", "b", "B", "b", "a", "A", "a"}));
    CheckModel(h);
}

TEST(TreeSort, StableForManyEqualKeysInBothOrders)
{
    std::mt19937 rng(11);
    for (TZcSortOrder order : {soAscending, soDescending}) {
        TTestHost h;
        ByData cmp;
        h.OnCompare = MakeEvent(&cmp, &ByData::Compare);
        TZcTreeNode* p = h.Items()->AddChild(nullptr, "p");
        std::vector<std::pair<intptr_t, int>> expect;
        for (int i = 0; i < 2000; ++i) {
            intptr_t key = intptr_t(rng() % 17);
            // The text is the insertion number, so nodes that share one of the 17 keys can still
            // be told apart in the result.
            h.Items()->AddChildObject(p, std::to_string(i), reinterpret_cast<void*>(key));
            expect.push_back({key, i});
        }
        std::stable_sort(expect.begin(), expect.end(), [](auto& a, auto& b) { return a.first < b.first; });
        // Reversing the whole list also turns round each run of equal keys: if nodes 0 and 1 both
        // have key 4, descending order expects 1 before 0.
        if (order == soDescending) std::reverse(expect.begin(), expect.end());
        h.SetSortOrder(order);
        p->AlphaSort();
        std::vector<std::string> want;
        for (auto& e : expect) want.push_back(std::to_string(e.second));
        EXPECT_EQ(texts(p->GetFirstChild()), want);
        CheckModel(h);
    }
}

TEST(TreeSort, DataSortWithoutOnCompareIsNotSorted)
{
    TTestHost h;
    h.SetSortType(stData);
    EXPECT_FALSE(h.IsSorted());
    h.Items()->AddChild(nullptr, "b");
    TZcTreeNode* a = h.Items()->AddChild(nullptr, "a");
    // "0" would sort ahead of "b" by text; staying second shows that neither adding nor renaming
    // places a node here.
    a->SetText("0");
    EXPECT_EQ(texts(h.Items()->GetFirstNode()), (std::vector<std::string>{"b", "0"}));
    ByData cmp;
    h.OnCompare = MakeEvent(&cmp, &ByData::Compare);
    // Assigning the handler is enough to change the answer; the sort type is not set again.
    EXPECT_TRUE(h.IsSorted());
}

TEST(TreeSort, NewAndRenamedNodesTakeTheirPlace)
{
    TTestHost h;
    h.SetSortType(stText);
    TZcTreeNodes* it = h.Items();
    for (const char* s : {"d", "b", "f"}) it->AddChild(nullptr, s);
    EXPECT_EQ(texts(it->GetFirstNode()), (std::vector<std::string>{"b", "d", "f"}));
    TZcTreeNode* x = it->AddChild(nullptr, "a");
    EXPECT_EQ(it->GetFirstNode(), x);
    x->SetText("e");
    EXPECT_EQ(texts(it->GetFirstNode()), (std::vector<std::string>{"b", "d", "e", "f"}));
    x->SetText("z");
    EXPECT_EQ(texts(it->GetFirstNode()), (std::vector<std::string>{"b", "d", "f", "z"}));
    // A new text that still sorts between the neighbours moves nothing and re-validates nothing.
    it->GetFirstNode()->GetNextSibling()->SetText("c");
    // Taken after the rename to "c", so only the rename to "cc", which still lies between "b" and
    // "f", is measured.
    int checks = h.TopItemChecks;
    it->GetFirstNode()->GetNextSibling()->SetText("cc");
    EXPECT_EQ(h.TopItemChecks, checks);
    EXPECT_EQ(texts(it->GetFirstNode()), (std::vector<std::string>{"b", "cc", "f", "z"}));
    // Under a collapsed parent new nodes keep insertion order until the next whole-tree sort.
    TZcTreeNode* p = it->GetFirstNode();
    for (const char* s : {"y", "x", "w"}) it->AddChild(p, s);
    EXPECT_EQ(texts(p->GetFirstChild()), (std::vector<std::string>{"y", "x", "w"}));
    // Nothing changes between the two calls; closing the update is itself what triggers the
    // whole-tree sort.
    it->BeginUpdate();
    it->EndUpdate();
    EXPECT_EQ(texts(p->GetFirstChild()), (std::vector<std::string>{"w", "x", "y"}));
    // MoveTo sorts the destination list.
    p->GetLastChild()->MoveTo(nullptr, naAddFirst);
    // The moved node is "y", last child after the sort. It was asked to go first, yet lands
    // between "f" and "z".
    EXPECT_EQ(texts(it->GetFirstNode()), (std::vector<std::string>{"b", "cc", "f", "y", "z"}));
    CheckModel(h);
}

TEST(TreeSort, ChangedDataReplacesTheNodeOnlyForDataSorts)
{
    TTestHost h;
    ByData cmp;
    h.OnCompare = MakeEvent(&cmp, &ByData::Compare);
    TZcTreeNodes* it = h.Items();
    for (intptr_t k : {1, 2, 3}) it->AddChildObject(nullptr, std::to_string(k), reinterpret_cast<void*>(k));
    h.SetSortType(stText);
    // The node with text "1" now holds 9. It stays first because the text still decides, and moves
    // last only once the data does.
    it->GetFirstNode()->SetData(reinterpret_cast<void*>(9));
    EXPECT_EQ(texts(it->GetFirstNode()), (std::vector<std::string>{"1", "2", "3"}));
    h.SetSortType(stData);  // re-sorts the whole tree by the data
    EXPECT_EQ(texts(it->GetFirstNode()), (std::vector<std::string>{"2", "3", "1"}));
    it->GetFirstNode()->SetData(reinterpret_cast<void*>(10));
    // Node "2" now holds 10, behind "3" with 3 and "1" with 9.
    EXPECT_EQ(texts(it->GetFirstNode()), (std::vector<std::string>{"3", "1", "2"}));
}

TEST(TreeSort, AFailingComparisonLeavesTheTreeAsItWas)
{
    TTestHost h;
    TZcTreeNode* p = h.Items()->AddChild(nullptr, "p");
    // Added from 20 down to 1, so a sort that had moved nodes before failing could show up as a
    // changed order.
    for (intptr_t k = 20; k > 0; --k)
        h.Items()->AddChildObject(p, std::to_string(k), reinterpret_cast<void*>(k));
    std::vector<std::string> before = texts(p->GetFirstChild());
    ByData cmp;
    cmp.fail = true;
    h.OnCompare = MakeEvent(&cmp, &ByData::Compare);
    EXPECT_THROW(p->AlphaSort(), Exception);
    EXPECT_EQ(texts(p->GetFirstChild()), before);
    // The call count is already past five, so the first comparison of this whole-tree sort throws.
    EXPECT_THROW(h.AlphaSort(), Exception);
    CheckModel(h);
    // A comparison that answers at random still leaves every node in place exactly once.
    std::mt19937 rng(3);
    ByData chaos;
    chaos.chaos = &rng;
    h.OnCompare = MakeEvent(&chaos, &ByData::Compare);
    for (int i = 0; i < 20; ++i) p->AlphaSort();
    std::vector<std::string> after = texts(p->GetFirstChild());
    // The order after random answers can't be predicted, so both lists are sorted and only their
    // contents compared. This overwrites the saved order, which must have been checked before.
    std::sort(before.begin(), before.end());
    std::sort(after.begin(), after.end());
    EXPECT_EQ(after, before);
    CheckModel(h);
}

TEST(TreeSort, CustomSortProcAndWholeTree)
{
    TTestHost h;
    TZcTreeNodes* it = h.Items();
    TZcTreeNode* b = it->AddChild(nullptr, "b");
    it->AddChild(nullptr, "a");
    for (const char* s : {"3", "1", "2"}) it->AddChild(b, s);
    // The order comes from the texts; data is a factor that keeps the direction at 1 and flips it
    // at -1.
    auto byLength = [](TZcTreeNode* x, TZcTreeNode* y, int32_t data) -> int32_t {
        return data * CompareStr(x->GetText(), y->GetText());
    };
    b->CustomSort(byLength, -1);
    EXPECT_EQ(texts(b->GetFirstChild()), (std::vector<std::string>{"3", "2", "1"}));
    // Unlike the call on b, this reaches every level: the top nodes change places and the children
    // of b turn round as well.
    h.CustomSort(byLength, 1);
    EXPECT_EQ(texts(it->GetFirstNode()), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(texts(b->GetFirstChild()), (std::vector<std::string>{"1", "2", "3"}));
    CheckModel(h);
}

TEST(TreeSort, HundredThousandSiblingsInAnAwkwardOrder)
{
    TTestHost h;
    TZcTreeNodes* it = h.Items();
    it->BeginUpdate();
    // Alternating low and high keys: the worst case of an unbalanced search tree.
    for (int i = 0; i < 100000; ++i) {
        // Gives 0, 99999, 2, 99997 and so on. Even steps yield the even keys and odd steps the odd
        // ones, so each number below 100000 occurs once.
        int k = i % 2 ? 100000 - i : i;
        char buf[16];
        // Padding to six digits makes text order agree with number order: "000002" comes before
        // "099999".
        std::snprintf(buf, sizeof buf, "%06d", k);
        it->AddChild(nullptr, buf);
    }
    it->EndUpdate();
    // Set only after all nodes are in, so the full list is sorted from its awkward order instead
    // of node by node.
    h.SetSortType(stText);
    TZcTreeNode* prev = nullptr;
    for (TZcTreeNode* n = it->GetFirstNode(); n; n = n->GetNextSibling()) {
        if (prev) {
            // Stops at the first pair out of order, rather than reporting up to 99999 failures.
            ASSERT_LE(prev->GetText(), n->GetText());
        }
        prev = n;
    }
    EXPECT_EQ(it->GetCount(), 100000);
}

}  // namespace
