// The node model: counts, absolute and visible indexes after every kind of change, lookups,
// check states, selection bookkeeping on deletion, moves and their errors, and trees of
// extreme sizes.
#include "tree_fixtures.h"
#include "work_growth.h"

#include "platform/classes/sysutils.h"

// ---- test classes ----------------------------------------------------------------------------

static const TTypeInfo TypeInfoTestFontStyle1 =
    MakeEnumType("TFontStyle", {"fsBold", "fsItalic", "fsUnderline", "fsStrikeOut"});
// Keeps the address of the enum type above, so that one has to be defined first and live as long
// as this one.
static const TTypeInfo TypeInfoTestFontStyles = MakeSetType("TFontStyles", &TypeInfoTestFontStyle1);
static const TTypeInfo TypeInfoTestFontPitch =
    MakeEnumType("TFontPitch", {"fpDefault", "fpVariable", "fpFixed"});

QOR_IMPLEMENT_CLASS(TTestFont, TPersistent, "Tests")
{
    b.Int("Color", &TTestFont::Color, &TTestFont::Color).Default(0);
    b.Str("Name", &TTestFont::Name, &TTestFont::Name);
    b.Enum("Pitch", &TypeInfoTestFontPitch, &TTestFont::Pitch, &TTestFont::Pitch).Default(0);
    b.Int("Size", &TTestFont::Size, &TTestFont::Size);
    b.Set("Style", &TypeInfoTestFontStyles, &TTestFont::Style, &TTestFont::Style).Default(0);
}
QOR_IMPLEMENT_CLASS(TTaggedNode, TZcTreeNode, "Tests")
{
    b.Int("Tag", &TTaggedNode::Tag, &TTaggedNode::Tag).Default(0);
}
// Has no properties of its own. No test here registers it as a node class, which is what the
// refusal by SetDefaultNodeClass depends on.
QOR_IMPLEMENT_CLASS(TUnlistedNode, TZcTreeNode, "Tests") {}

namespace {

// Follows the sibling chain from the given node, without going into children. A null start gives
// an empty list.
std::vector<std::string> texts(TZcTreeNode* first)
{
    std::vector<std::string> r;
    for (TZcTreeNode* n = first; n; n = n->GetNextSibling()) r.push_back(n->GetText());
    return r;
}

// Runs the call and returns the message of the Exception it throws, or an empty string when it
// throws nothing. A comparison with an expected message therefore also fails if the error does not
// come. Exceptions of other types pass through.
template <class F>
std::string errorOf(F f)
{
    try {
        f();
    } catch (const Exception& e) {
        return e.Message;
    }
    return "";
}

// ---- counts and indexes ----------------------------------------------------------------------

TEST(TreeModel, EveryKindOfInsertKeepsCountsAndIndexes)
{
    TTestHost h;
    TZcTreeNodes* it = h.Items();
    TZcTreeNode* a = it->AddChild(nullptr, "a");
    CheckModel(h);
    TZcTreeNode* first = it->AddFirst(nullptr, "first");
    EXPECT_EQ(it->GetFirstNode(), first);
    TZcTreeNode* a1 = it->AddChild(a, "a1");
    TZcTreeNode* a0 = it->AddChildFirst(a, "a0");
    // Add and Insert take a sibling, not a parent: Add appends after the last of a1's siblings,
    // while Insert puts the new node directly before a1.
    it->Add(a1, "a2");
    it->Insert(a1, "a0b");
    it->AddObject(a, "b", &h);
    it->AddObjectFirst(a0, "a-1", nullptr);
    it->AddChildObject(a1, "a1x", &h);
    it->AddChildObjectFirst(a1, "a1w", nullptr);
    // With no node to insert before, the new one becomes the last at the top level.
    it->InsertObject(nullptr, "last", nullptr);
    CheckModel(h);
    EXPECT_EQ(texts(it->GetFirstNode()), (std::vector<std::string>{"first", "a", "b", "last"}));
    EXPECT_EQ(texts(a->GetFirstChild()), (std::vector<std::string>{"a-1", "a0", "a0b", "a1", "a2"}));
    EXPECT_EQ(texts(a1->GetFirstChild()), (std::vector<std::string>{"a1w", "a1x"}));
    // Four nodes at the top level, five under a and two under a1 make 11.
    EXPECT_EQ(it->GetCount(), 11);
    EXPECT_EQ(it->GetVisibleCount(), 4);  // everything below "a" is collapsed
    a->Expand(false);
    CheckModel(h);
    // Expanding a adds its five children to the four top-level nodes. The two below a1 stay hidden
    // until a1 itself is expanded.
    EXPECT_EQ(it->GetVisibleCount(), 9);
    a1->Expand(false);
    CheckModel(h);
    EXPECT_EQ(it->GetVisibleCount(), 11);
    EXPECT_EQ(a1->GetLevel(), 1);
    EXPECT_EQ(a1->GetFirstChild()->GetLevel(), 2);
    EXPECT_EQ(a->GetData(), nullptr);
    EXPECT_EQ(a1->GetLastChild()->GetData(), &h);
    // A child added under an expanded node shows at once, one under a collapsed one does not.
    it->AddChild(a1, "a1y");
    EXPECT_EQ(it->GetVisibleCount(), 12);
    it->AddChild(first, "hidden");
    EXPECT_EQ(it->GetVisibleCount(), 12);
    CheckModel(h);
}

TEST(TreeModel, RandomChangesKeepEveryCountAndIndex)
{
    TTestHost h;
    TZcTreeNodes* it = h.Items();
    // The fixed seed makes each run take the same steps, so a step number reported on failure can
    // be reached again.
    std::mt19937 rng(7);
    // These references go empty when their node is deleted, also when it goes with a parent, so
    // the loop needs no bookkeeping of its own for deleted nodes.
    std::vector<TZcTreeNodeRef> refs;
    // Draws a random live node and drops the dead references it meets. It returns null when the
    // list is empty or eight draws in a row were dead; the cases below use that null as a target
    // too.
    auto pick = [&]() -> TZcTreeNode* {
        for (int tries = 0; tries < 8 && !refs.empty(); ++tries) {
            size_t i = rng() % refs.size();
            if (TZcTreeNode* n = refs[i].Get()) return n;
            refs.erase(refs.begin() + std::ptrdiff_t(i));
        }
        return nullptr;
    };
    int serial = 0, moves = 0, deletes = 0, maxCount = 0;
    for (int step = 0; step < 3000; ++step) {
        TZcTreeNode* n = pick();
        // Four of the twelve cases add a node, and the deleting cases act on just a part of their
        // turns, so the tree grows in spite of whole subtrees being removed.
        switch (rng() % 12) {
            case 0:
            case 1:
            case 2:
            case 3: {
                TNodeAttachMode m = TNodeAttachMode(rng() % 5);
                // A null node is valid here in all five modes, the child modes included, unlike in
                // MoveTo.
                refs.emplace_back(it->InternalAdd(n, "n" + std::to_string(serial++), m, nullptr));
                break;
            }
            case 4:
                if (n) n->Expand(rng() % 4 == 0);
                break;
            case 5:
                if (n) n->Collapse(rng() % 4 == 0);
                break;
            case 6:
                if (n && rng() % 3 == 0) {
                    n->Delete();
                    ++deletes;
                }
                break;
            case 7:
                if (n) {
                    TZcTreeNode* d = pick();
                    TNodeAttachMode m = TNodeAttachMode(rng() % 5);
                    // A refused move is legal for three reasons only: the target is the node
                    // itself, it lies inside the node's own subtree, or a child mode was given no
                    // target. A refusal in another case fails the test.
                    try {
                        n->MoveTo(d, m, rng() % 2 == 0);
                        ++moves;
                    } catch (const EInvalidOperation&) {
                        ASSERT_TRUE(d == n || (d && d->HasAsParent(n)) ||
                                    (!d && (m == naAddChild || m == naAddChildFirst)));
                    }
                }
                break;
            case 8:
                if (n) h.SetSelected(n);
                break;
            case 9:
                if (n && rng() % 4 == 0) n->DeleteChildren();
                break;
            case 10:
                if (n) {
                    // The item read is not used. The lookup at a random index comes between
                    // changes, so that a position remembered from it would show up as a wrong
                    // index later. A live n guarantees that the count is not zero for the
                    // remainder.
                    it->GetItem(int32_t(rng() % uint32_t(it->GetCount())));
                    n->SetText("t" + std::to_string(rng() % 50));
                }
                break;
            case 11:
                // Expanding or collapsing everything wipes out the mixed state built up by the
                // single steps, so it is done rarely.
                if (rng() % 20 == 0) h.FullExpand();
                if (rng() % 30 == 0) h.FullCollapse();
                break;
        }
        CheckModel(h);
        // A fatal assertion inside CheckModel ends that function but not this test, so the loop
        // has to ask for it and stop, naming the step.
        if (HasFatalFailure()) {
            ADD_FAILURE() << "step " << step;
            return;
        }
        // Whatever the step deleted, the selection must have moved off the nodes being destroyed.
        if (h.GetSelected()) {
            ASSERT_FALSE(h.GetSelected()->GetDeleting());
        }
        maxCount = std::max(maxCount, it->GetCount());
    }
    // The walk did reach deep and wide trees and every kind of change.
    EXPECT_GT(moves, 100);
    // These lower bounds guard the test itself: a change to the random mix that made moves or
    // deletions rare would otherwise pass unnoticed.
    EXPECT_GT(deletes, 20);
    EXPECT_GT(maxCount, 100);
}

TEST(TreeModel, IndexErrorsAndLookups)
{
    TTestHost h;
    TZcTreeNodes* it = h.Items();
    // In an empty tree even index 0 is out of range, for both the absolute and the visible index.
    EXPECT_EQ(errorOf([&] { it->GetItem(0); }), "Index out of bounds (0)");
    EXPECT_EQ(errorOf([&] { it->GetVisibleItem(0); }), "Index out of bounds (0)");
    TZcTreeNode* a = it->AddChild(nullptr, "a");
    it->AddChild(a, "a0");
    EXPECT_EQ(errorOf([&] { it->GetItem(it->GetCount()); }), "Index out of bounds (2)");
    EXPECT_EQ(errorOf([&] { it->GetItem(-1); }), "Index out of bounds (-1)");
    EXPECT_EQ(errorOf([&] { it->GetVisibleItem(1); }), "Index out of bounds (1)");  // a is collapsed
    EXPECT_THROW(it->GetItem(2), EInvalidOperation);
    // A node's own child list words its error differently from the collection and throws
    // EListError, where the collection throws EInvalidOperation.
    EXPECT_EQ(errorOf([&] { a->GetItem(1); }), "List index out of bounds (1)");
    EXPECT_EQ(errorOf([&] { a->GetItem(-1); }), "List index out of bounds (-1)");
    EXPECT_THROW(a->GetItem(1), EListError);
    EXPECT_EQ(a->GetItem(0)->GetText(), "a0");
    EXPECT_EQ(a->IndexOf(a->GetItem(0)), 0);
    // A node is not among its own children, so the answer is -1.
    EXPECT_EQ(a->IndexOf(a), -1);
    // Null does not stand for the position before the first child: the result is null although a
    // has one.
    EXPECT_EQ(a->GetNextChild(nullptr), nullptr);
    // The child lies under a collapsed node, so it has no visible index and no visible neighbour.
    // GetNext and GetPrev below follow the structure and reach it all the same.
    EXPECT_EQ(a->GetFirstChild()->GetVisibleIndex(), -1);
    EXPECT_EQ(a->GetFirstChild()->GetNextVisible(), nullptr);
    EXPECT_EQ(a->GetNextVisible(), nullptr);
    EXPECT_EQ(a->GetNext(), a->GetFirstChild());
    EXPECT_EQ(a->GetFirstChild()->GetPrev(), a);
    EXPECT_EQ(a->GetParent(), nullptr);
    EXPECT_EQ(a->GetLevel(), 0);
    EXPECT_TRUE(a->GetFirstChild()->HasAsParent(a));
    // A node does not count as its own parent. The move rules treat the node itself as a separate
    // case for the same reason.
    EXPECT_FALSE(a->HasAsParent(a));
}

TEST(TreeModel, ExpandingAnEmptyNodeAsksForChildrenAndStaysCollapsed)
{
    TTestHost h;
    TZcTreeNode* a = h.Items()->AddChild(nullptr, "a");
    a->Expand(false);
    EXPECT_EQ(h.ExpandNodeCalls, 0);  // no HasChildren: nothing happens
    a->SetHasChildren(true);
    a->Expand(false);
    // With HasChildren set, the host is asked once for children. As none arrive, the node stays
    // collapsed.
    EXPECT_EQ(h.ExpandNodeCalls, 1);
    EXPECT_FALSE(a->GetExpanded());
    // Children filled on demand are shown.
    h.OnExpandNode = [&](TZcTreeNode* n) {
        // The test for a first child keeps a repeated expansion from adding a second "lazy" node.
        if (!n->GetFirstChild()) h.Items()->AddChild(n, "lazy");
    };
    a->Expand(false);
    EXPECT_TRUE(a->GetExpanded());
    EXPECT_EQ(h.Items()->GetVisibleCount(), 2);
    CheckModel(h);
}

// Writes events as short texts into one log, so that a test can compare their order as well as
// their number. The field allow is the answer given to the two events that ask first, Expanding
// and Changing.
struct Recorder {
    std::vector<std::string> log;
    bool allow = true;
    void Deletion(TObject*, TZcTreeNode* n) { log.push_back("del " + n->GetText()); }
    void Expanding(TObject*, TZcTreeNode* n, bool& a)
    {
        log.push_back("expanding " + n->GetText());
        a = allow;
    }
    void Expanded(TObject*, TZcTreeNode* n) { log.push_back("expanded " + n->GetText()); }
    void Collapsed(TObject*, TZcTreeNode* n) { log.push_back("collapsed " + n->GetText()); }
    void Changing(TObject*, TZcTreeNode* n, bool& a)
    {
        // The node is null when the selection is being cleared, hence the "nil" entry.
        log.push_back(std::string("changing ") + (n ? n->GetText() : "nil"));
        a = allow;
    }
    void Change(TObject*, TZcTreeNode* n)
    {
        log.push_back(std::string("change ") + (n ? n->GetText() : "nil"));
    }
    void StateChanged(TObject*, TZcTreeNode* n) { log.push_back("state " + n->GetText()); }
    void CreateNode(TObject*, int32_t level, TZcTreeNodeClass& c)
    {
        log.push_back("create " + std::to_string(level));
        // Replaces the class at level 2 alone. At other levels the class passed in is left as it
        // came.
        if (level == 2) c = TTaggedNode::StaticClass();
    }
};

TEST(TreeModel, DeletionFreesChildrenFirstAndClearsWeakReferences)
{
    TTestHost h;
    Recorder r;
    h.OnDeletion = MakeEvent(&r, &Recorder::Deletion);
    TZcTreeNode* a = h.Items()->AddChild(nullptr, "a");
    TZcTreeNode* b = h.Items()->AddChild(a, "b");
    h.Items()->AddChild(b, "c");
    h.Items()->AddChild(a, "d");
    TZcTreeNodeRef rb(b), ra(a);
    b->Delete();
    // Children go before their parent, so a handler still finds b in place while c is reported.
    // The sibling d is not touched.
    EXPECT_EQ(r.log, (std::vector<std::string>{"del c", "del b"}));
    EXPECT_FALSE(rb);
    EXPECT_TRUE(ra);
    CheckModel(h);
    r.log.clear();
    a->GetFirstChild()->Delete();  // the last child: the parent loses its button
    EXPECT_FALSE(a->GetHasChildren());
    EXPECT_FALSE(a->GetExpanded());
    h.Items()->Clear();
    // The log was emptied before d was deleted, so "del d" comes from that call and "del a" from
    // Clear.
    EXPECT_EQ(r.log, (std::vector<std::string>{"del d", "del a"}));
    EXPECT_FALSE(ra);
    EXPECT_EQ(h.Items()->GetCount(), 0);
    CheckModel(h);
}

TEST(TreeModel, DeletingTheSelectedNodeSelectsTheNextVisibleOrThePrevious)
{
    struct Case {
        int del;           // index among the three top-level nodes
        const char* then;  // selected afterwards
    } cases[] = {{0, "b"}, {1, "c"}, {2, "b"}};
    // Deleting a selects b and deleting b selects c, the next node in both cases. Deleting c
    // leaves nothing after it, so the selection falls back to b.
    for (const Case& c : cases) {
        TTestHost h;
        TZcTreeNode* n[3] = {h.Items()->AddChild(nullptr, "a"), h.Items()->AddChild(nullptr, "b"),
                             h.Items()->AddChild(nullptr, "c")};
        h.Items()->AddChild(n[c.del], "child");  // the subtree goes as one
        // The selection sits on the child, not on the node being deleted. The replacement must
        // therefore be looked for outside the whole subtree.
        h.SetSelected(n[c.del]->GetFirstChild());
        n[c.del]->Delete();
        ASSERT_NE(h.GetSelected(), nullptr);
        EXPECT_EQ(h.GetSelected()->GetText(), c.then) << c.del;
        EXPECT_TRUE(h.GetSelected()->GetFocused());
        EXPECT_EQ(h.GetSelectedCount(), 1);
        CheckModel(h);
    }
    // While the collection is locked the replacement waits for EndUpdate.
    TTestHost h;
    TZcTreeNode* a = h.Items()->AddChild(nullptr, "a");
    h.Items()->AddChild(nullptr, "b");
    h.SetSelected(a);
    h.Items()->BeginUpdate();
    a->Delete();
    // During the lock no node has the focus, yet GetSelected already answers with the coming one.
    // EndUpdate then gives it the focus.
    EXPECT_EQ(h.Focused(), nullptr);
    EXPECT_EQ(h.GetSelected()->GetText(), "b");  // pending
    h.Items()->EndUpdate();
    EXPECT_EQ(h.Focused()->GetText(), "b");
}

TEST(TreeModel, SelectionEventsAndRefusal)
{
    TTestHost h;
    Recorder r;
    h.OnChanging = MakeEvent(&r, &Recorder::Changing);
    h.OnChange = MakeEvent(&r, &Recorder::Change);
    TZcTreeNode* a = h.Items()->AddChild(nullptr, "a");
    TZcTreeNode* b = h.Items()->AddChild(nullptr, "b");
    h.SetSelected(a);
    EXPECT_EQ(r.log, (std::vector<std::string>{"changing a", "change a"}));
    r.allow = false;
    // The handler answers no, so the selection stays where it was.
    h.SetSelected(b);
    EXPECT_EQ(h.GetSelected(), a);
    r.allow = true;
    h.SetSelected(nullptr);
    EXPECT_EQ(h.GetSelected(), nullptr);
    EXPECT_FALSE(a->GetSelected());
    EXPECT_FALSE(a->GetFocused());
    // Multi-selection: flags join the list in order; switching it off keeps the focused node.
    h.SetMultiSelect(true);
    h.SetSelected(a);
    // With multi-selection on, setting the flag adds b behind a instead of replacing it, which
    // gives b index 1.
    b->SetSelected(true);
    EXPECT_EQ(h.GetSelectedCount(), 2);
    EXPECT_EQ(h.GetSelectedItems(1), b);
    EXPECT_THROW(h.GetSelectedItems(2), EListError);
    h.SetMultiSelect(false);
    EXPECT_EQ(h.GetSelectedCount(), 1);
    EXPECT_EQ(h.GetSelectedItems(0), a);
    // SelectOnlySiblings refuses a node of another parent.
    h.SetMultiSelect(true);
    h.SetSelectOnlySiblings(true);
    TZcTreeNode* a1 = h.Items()->AddChild(a, "a1");
    // The selection holds a, a top-level node, and a1 is its child, so the flag is refused. The
    // top-level node b is accepted below.
    a1->SetSelected(true);
    EXPECT_FALSE(a1->GetSelected());
    b->SetSelected(true);
    EXPECT_TRUE(b->GetSelected());
    // The selected nodes are a and b. The unselected a1 goes with its parent, which leaves the
    // tree empty.
    h.DeleteSelectedItems();
    EXPECT_EQ(h.Items()->GetCount(), 0);
    CheckModel(h);
}

TEST(TreeModel, CollapseMovesTopItemAndSelectionToTheNode)
{
    TTestHost h;
    Recorder r;
    h.OnCollapsed = MakeEvent(&r, &Recorder::Collapsed);
    h.OnExpanded = MakeEvent(&r, &Recorder::Expanded);
    TZcTreeNode* a = h.Items()->AddChild(nullptr, "a");
    TZcTreeNode* b = h.Items()->AddChild(a, "b");
    TZcTreeNode* c = h.Items()->AddChild(b, "c");
    a->Expand(true);
    // The recursive call finishes the children first, so b is reported before a. The node c has no
    // children and reports nothing.
    EXPECT_EQ(r.log, (std::vector<std::string>{"expanded b", "expanded a"}));
    EXPECT_EQ(h.Items()->GetVisibleCount(), 3);
    h.SetSelected(c);
    r.log.clear();
    a->Collapse(true);
    EXPECT_EQ(r.log, (std::vector<std::string>{"collapsed b", "collapsed a"}));
    // The selected c has just been hidden, so the selection moves up to the node that was
    // collapsed.
    EXPECT_EQ(h.GetSelected(), a);
    EXPECT_FALSE(b->GetExpanded());
    EXPECT_EQ(h.Items()->GetVisibleCount(), 1);
    CheckModel(h);
    // Focusing a hidden node expands its ancestors.
    h.SetSelected(c);
    EXPECT_TRUE(c->GetIsVisible());
    CheckModel(h);
    // A refused expansion.
    Recorder no;
    no.allow = false;
    h.OnExpanding = MakeEvent(&no, &Recorder::Expanding);
    // Selecting c had opened a again, so it must be collapsed before the refusal can be seen. Only
    // the question goes to the second recorder; the other events still reach the first.
    a->Collapse(false);
    a->Expand(false);
    EXPECT_FALSE(a->GetExpanded());
}

TEST(TreeModel, MovesAndTheirErrors)
{
    TTestHost h;
    TZcTreeNodes* it = h.Items();
    TZcTreeNode* a = it->AddChild(nullptr, "a");
    TZcTreeNode* b = it->AddChild(a, "b");
    TZcTreeNode* c = it->AddChild(b, "c");
    TZcTreeNode* d = it->AddChild(nullptr, "d");
    // A node cannot go into its own subtree, as the branch would then hang from itself. That case
    // has its own message, while the node itself as target gives the general one.
    EXPECT_EQ(errorOf([&] { a->MoveTo(c, naAddChild); }), "Trying move to child");
    EXPECT_EQ(errorOf([&] { a->MoveTo(a, naAdd); }), "Invalid operation");
    // A child mode needs a target to be the parent. AddChild accepts null and makes a top-level
    // node, but MoveTo does not.
    EXPECT_EQ(errorOf([&] { a->MoveTo(nullptr, naAddChild); }), "Invalid operation");
    EXPECT_EQ(errorOf([&] { a->MoveTo(nullptr, naAddChildFirst); }), "Invalid operation");
    TTestHost other;
    TZcTreeNode* o = other.Items()->AddChild(nullptr, "o");
    // The target belongs to another tree, and a node can be moved within its own collection only.
    EXPECT_EQ(errorOf([&] { a->MoveTo(o, naAdd); }), "Invalid Node");
    CheckModel(h);  // nothing changed
    EXPECT_EQ(texts(it->GetFirstNode()), (std::vector<std::string>{"a", "d"}));
    // MoveTo(nil, naInsert) makes the node the last top-level node.
    b->MoveTo(nullptr, naInsert);
    EXPECT_EQ(texts(it->GetFirstNode()), (std::vector<std::string>{"a", "d", "b"}));
    // The only child has left, so a must lose its button as well. The node c travels with b, and
    // its level drops from 2 to 1.
    EXPECT_FALSE(a->GetHasChildren());
    EXPECT_EQ(b->GetParent(), nullptr);
    EXPECT_EQ(c->GetLevel(), 1);
    CheckModel(h);
    // The last argument asks for the new parent to be opened. Without it d would stay collapsed
    // with b hidden inside.
    b->MoveTo(d, naAddChildFirst, true);
    EXPECT_TRUE(d->GetExpanded());
    EXPECT_EQ(c->GetLevel(), 2);
    // Inserting before a takes b out of d and back to the top level, in front of a.
    b->MoveTo(a, naInsert);
    EXPECT_EQ(texts(it->GetFirstNode()), (std::vector<std::string>{"b", "a", "d"}));
    // The node b is already the first of a's siblings, so this move must leave the order as it is.
    b->MoveTo(a, naAddFirst);
    d->MoveTo(b, naAddChild);
    EXPECT_EQ(texts(it->GetFirstNode()), (std::vector<std::string>{"b", "a"}));
    CheckModel(h);
    // A checked radio button takes its place as the new parent's checked radio.
    TZcTreeNode* r1 = it->AddChild(a, "r1");
    r1->SetNodeType(ntRadioButton);
    r1->SetChecked(true);
    TZcTreeNode* r2 = it->AddChild(b, "r2");
    r2->SetNodeType(ntRadioButton);
    r2->SetChecked(true);
    // A parent has at most one checked radio button. The arriving r2 wins over r1, and the old
    // parent b must forget it.
    r2->MoveTo(r1, naAdd);
    EXPECT_EQ(a->GetCheckedRadio(), r2);
    EXPECT_FALSE(r1->GetChecked());
    EXPECT_EQ(b->GetCheckedRadio(), nullptr);
    CheckModel(h);
}

// ---- check states ----------------------------------------------------------------------------

TEST(TreeModel, RadioButtonsAndCheckBoxes)
{
    TTestHost h;
    TZcTreeNode* p = h.Items()->AddChild(nullptr, "p");
    TZcTreeNode* r1 = h.Items()->AddChild(p, "r1");
    TZcTreeNode* r2 = h.Items()->AddChild(p, "r2");
    r1->SetNodeType(ntRadioButton);
    r2->SetNodeType(ntRadioButton);
    r1->SetChecked(true);
    // Checking the second button of the same parent unchecks the first, and the parent's record
    // moves to r2.
    r2->SetChecked(true);
    EXPECT_FALSE(r1->GetChecked());
    EXPECT_EQ(p->GetCheckedRadio(), r2);
    // A radio button has no grayed state, so the request leaves it checked.
    r2->SetState(cbGrayed);
    EXPECT_EQ(r2->GetState(), cbChecked);
    r2->SwitchToNextState();  // a checked radio stays checked
    EXPECT_EQ(r2->GetState(), cbChecked);
    // A node that is no longer a radio button cannot stay the parent's checked one, so the record
    // is cleared.
    r2->SetNodeType(ntNone);
    EXPECT_EQ(p->GetCheckedRadio(), nullptr);
    // The check-box cycle.
    TZcTreeNode* c = h.Items()->AddChild(nullptr, "c");
    c->SwitchToNextState();
    EXPECT_EQ(c->GetState(), cbUnchecked);  // ntNone: nothing
    c->SetNodeType(ntCheckBox);
    c->SetAllowGrayed(true);
    // With grayed allowed the cycle runs from unchecked to checked to grayed and back to
    // unchecked.
    c->SwitchToNextState();
    EXPECT_EQ(c->GetState(), cbChecked);
    c->SwitchToNextState();
    EXPECT_EQ(c->GetState(), cbGrayed);
    c->SwitchToNextState();
    EXPECT_EQ(c->GetState(), cbUnchecked);
    c->SetState(cbGrayed);
    // Forbidding the grayed state turns a box that is grayed at that moment to unchecked, so no
    // forbidden state remains.
    c->SetAllowGrayed(false);
    EXPECT_EQ(c->GetState(), cbUnchecked);
    // On a read-only node the switch does nothing; without the flag this step would give checked.
    c->SetReadOnly(true);
    c->SwitchToNextState();
    EXPECT_EQ(c->GetState(), cbUnchecked);
    CheckModel(h);
}

TEST(TreeModel, AutoCheckPropagatesDownAndUp)
{
    TTestHost h;
    Recorder r;
    // Nodes added from here on become check boxes by themselves, as the check of b1 shows.
    h.SetCheckBoxesType(ctAll);
    h.SetAutoCheck(true);
    TZcTreeNode* p = h.Items()->AddChild(nullptr, "p");
    TZcTreeNode* a = h.Items()->AddChild(p, "a");
    TZcTreeNode* b = h.Items()->AddChild(p, "b");
    TZcTreeNode* b1 = h.Items()->AddChild(b, "b1");
    EXPECT_EQ(b1->GetNodeType(), ntCheckBox);
    // Connected after the tree is built, so the log holds nothing but the changes made by the next
    // call.
    h.OnStateChanged = MakeEvent(&r, &Recorder::StateChanged);
    p->SetChecked(true);
    EXPECT_TRUE(a->GetChecked());
    EXPECT_TRUE(b->GetChecked());
    EXPECT_TRUE(b1->GetChecked());
    // The change runs down first and is reported from the leaves up: b1 before its parent b, and p
    // last. Each node appears once.
    EXPECT_EQ(r.log, (std::vector<std::string>{"state a", "state b1", "state b", "state p"}));
    a->SetChecked(false);
    // With a unchecked and b still checked, the children disagree and p turns gray.
    EXPECT_EQ(p->GetState(), cbGrayed);
    b1->SetChecked(false);  // b follows its only child, then p sees two unchecked children
    EXPECT_EQ(b->GetState(), cbUnchecked);
    EXPECT_EQ(p->GetState(), cbUnchecked);
    // Turning AutoCheck on gives every parent its children's combined state.
    h.SetAutoCheck(false);
    a->SetChecked(true);
    // While AutoCheck is off, checking a does not reach p. Switching it on again finds a checked
    // and b unchecked, which makes p gray.
    EXPECT_EQ(p->GetState(), cbUnchecked);
    h.SetAutoCheck(true);
    EXPECT_EQ(p->GetState(), cbGrayed);
}

// ---- creation, assignment --------------------------------------------------------------------

TEST(TreeModel, OnCreateNodeChoosesTheClassOfOneNode)
{
    // The other test that needs this class registers it again, so each of them can also run alone.
    RegisterTreeNodeClass<TTaggedNode>();
    TTestHost h;
    Recorder r;
    h.OnCreateNode = MakeEvent(&r, &Recorder::CreateNode);
    TZcTreeNode* a = h.Items()->AddChild(nullptr, "a");
    TZcTreeNode* b = h.Items()->AddChild(a, "b");
    TZcTreeNode* c = h.Items()->AddChild(b, "c");
    TZcTreeNode* d = h.Items()->Add(c, "d");
    // The event gets the level of the node to be made. The last node is added as a sibling of c,
    // so it reports 2 like c.
    EXPECT_EQ(r.log, (std::vector<std::string>{"create 0", "create 1", "create 2", "create 2"}));
    EXPECT_EQ(a->ClassType(), TZcTreeNode::StaticClass());
    EXPECT_EQ(c->ClassType(), TTaggedNode::StaticClass());
    EXPECT_EQ(d->ClassType(), TTaggedNode::StaticClass());
    // A class chosen in the event holds for that one node and leaves the default class alone.
    EXPECT_EQ(h.GetDefaultNodeClass(), TZcTreeNode::StaticClass());
    // Both null and a class that was not registered are ignored without an error, so the default
    // stays as it was.
    h.SetDefaultNodeClass(nullptr);
    h.SetDefaultNodeClass(TUnlistedNode::StaticClass());  // not a registered node class
    EXPECT_EQ(h.GetDefaultNodeClass(), TZcTreeNode::StaticClass());
}

TEST(TreeModel, AssignCopiesStructureClassesAndProperties)
{
    RegisterTreeNodeClass<TTaggedNode>();
    TTestHost src;
    TZcTreeNode* a = src.Items()->AddChild(nullptr, "a");
    // The default class is changed just around the creation of b, so the source holds nodes of two
    // classes and the copy has to keep the class of each.
    src.SetDefaultNodeClass(TTaggedNode::StaticClass());
    TZcTreeNode* b = src.Items()->AddChild(a, "b");
    src.SetDefaultNodeClass(TZcTreeNode::StaticClass());
    src.Items()->AddChild(b, "c");
    src.Items()->AddChild(nullptr, "d")->SetImageIndex(4);
    a->Expand(false);
    b->SetNodeType(ntCheckBox);
    b->SetState(cbGrayed);
    b->SetColor(0x123456);
    TTestHost dst;
    // This node must be gone after Assign, which replaces the contents. If it stayed, the sizes
    // compared below would differ.
    dst.Items()->AddChild(nullptr, "old");
    dst.Items()->Assign(src.Items());
    CheckModel(dst);
    std::vector<TZcTreeNode*> s, sv, d, dv;
    WalkTree(src, s, sv);
    WalkTree(dst, d, dv);
    // Must stop the test on failure, because the loop uses the indexes of the source list on both
    // lists.
    ASSERT_EQ(s.size(), d.size());
    EXPECT_EQ(sv.size(), dv.size());
    for (size_t i = 0; i < s.size(); ++i) {
        EXPECT_EQ(s[i]->GetText(), d[i]->GetText());
        EXPECT_EQ(s[i]->ClassType(), d[i]->ClassType());
        EXPECT_EQ(s[i]->GetExpanded(), d[i]->GetExpanded());
        EXPECT_EQ(s[i]->GetState(), d[i]->GetState());
        EXPECT_EQ(s[i]->GetImageIndex(), d[i]->GetImageIndex());
        EXPECT_EQ(s[i]->GetColor(), d[i]->GetColor());
        EXPECT_EQ(s[i]->GetParentColor(), d[i]->GetParentColor());
    }
}

// ---- extreme sizes ---------------------------------------------------------------------------

TEST(TreeModel, HundredThousandSiblingsAndLongTexts)
{
    TTestHost h;
    TZcTreeNodes* it = h.Items();
    it->BeginUpdate();
    for (int i = 0; i < 100000; ++i) it->AddChild(nullptr, "n" + std::to_string(i));
    it->EndUpdate();
    EXPECT_EQ(it->GetCount(), 100000);
    EXPECT_EQ(it->GetVisibleCount(), 100000);
    // Reading every item in order walks one step per call.
    for (int i = 0; i < 100000; ++i) ASSERT_EQ(it->GetItem(i)->GetText(), "n" + std::to_string(i));
    EXPECT_EQ(it->GetItem(99999)->GetAbsoluteIndex(), 99999);
    EXPECT_EQ(it->GetVisibleItem(54321)->GetText(), "n54321");
    std::string big(100000, 'x');
    // These two bytes form one UTF-8 character in the middle of the long text. It has to come back
    // whole, with the length still 100000 bytes.
    big[50000] = '\xC3';
    big[50001] = '\xA9';
    TZcTreeNode* last = it->GetLastNode();
    last->SetText(big);
    EXPECT_EQ(last->GetText(), big);
    it->Clear();
    EXPECT_EQ(it->GetCount(), 0);

    // Reading every item in order costs a step for each, however many siblings there are: as
    // much as adding them did.
    const long count = 100000;
    // Builds and clears the same tree in both cases and differs only in the reading, so the ratio
    // of the two shows what the reading costs.
    const auto siblings = [&](bool read) {
        TTestHost host;
        TZcTreeNodes* items = host.Items();
        items->BeginUpdate();
        for (long i = 0; i < count; ++i) items->AddChild(nullptr, "n");
        items->EndUpdate();
        if (read)
            for (long i = 0; i < count; ++i) items->GetItem(int32_t(i));
        items->Clear();
    };
    // If each lookup walked from the first node, the reading would take about 100000 * 99999 / 2,
    // or 5 billion, steps against 100000 additions. The ratio would then be far beyond the bound.
    const WorkGrowth growth = measureWorkOfTwo([&] { siblings(false); }, [&] { siblings(true); });
    EXPECT_LT(growth.ratio(), ShapeWorkBound) << growth.said("adding", "adding and reading");
}

TEST(TreeModel, TenThousandLevels)
{
    TTestHost h;
    TZcTreeNodes* it = h.Items();
    TZcTreeNode* n = nullptr;
    // The first call gets null and makes the top-level node; each later one goes under the node
    // before. The last node therefore has both level and absolute index 9999.
    for (int i = 0; i < 10000; ++i) n = it->AddChild(n, "l" + std::to_string(i));
    EXPECT_EQ(n->GetLevel(), 9999);
    EXPECT_EQ(n->GetAbsoluteIndex(), 9999);
    EXPECT_EQ(n->GetVisibleIndex(), -1);
    h.FullExpand();
    EXPECT_EQ(it->GetVisibleCount(), 10000);
    EXPECT_EQ(n->GetVisibleIndex(), 9999);
    EXPECT_EQ(it->GetLastVisibleNode(), n);
    EXPECT_EQ(it->GetVisibleItem(9999), n);
    TZcTreeNode* mid = it->GetItem(5000);
    mid->Collapse(false);
    // Collapsing the node at index 5000 leaves the nodes 0 to 5000 visible, which is 5001.
    EXPECT_EQ(it->GetVisibleCount(), 5001);
    h.SetSelected(n);  // expands the way down again
    EXPECT_EQ(it->GetVisibleCount(), 10000);
    h.SetCheckBoxesType(ctAll);
    h.SetAutoCheck(true);
    // The check has to travel down all 10000 levels, and the uncheck below has to travel back up.
    // As each parent has a single child, the top ends unchecked and not gray.
    it->GetFirstNode()->SetChecked(true);
    EXPECT_TRUE(n->GetChecked());
    n->SetChecked(false);
    EXPECT_EQ(it->GetFirstNode()->GetState(), cbUnchecked);
    TTestHost copy;
    copy.Items()->Assign(it);
    EXPECT_EQ(copy.Items()->GetCount(), 10000);
    // The node is already the only one at the top level, so its place does not change, but the
    // move still has to cope with the whole chain below it.
    it->GetFirstNode()->MoveTo(nullptr, naInsert);
    h.FullCollapse();
    EXPECT_EQ(it->GetVisibleCount(), 1);
    // Item 1 is the only child of the top node, so deleting it takes 9999 nodes along and leaves
    // one.
    it->GetItem(1)->Delete();
    EXPECT_EQ(it->GetCount(), 1);
    // The rest goes with the host.
}

}  // namespace
