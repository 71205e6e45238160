// The node stream: byte-exact images, round trips, and streams that are truncated, corrupt or
// hostile, which must fail cleanly and leave an empty, consistent tree.
#include "tree_fixtures.h"
#include "under_asan.h"
#include "work_growth.h"

#include "platform/classes/streams.h"
#include "platform/classes/sysutils.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <new>

#ifndef QOR_TEST_UNDER_ASAN
namespace {
// The largest single C++ allocation since the test last set it to 0. (The address sanitizer
// refuses an allocation of what a hostile count claims by itself.)
std::atomic<size_t> largestAllocation{0};
}  // namespace

void* operator new(size_t bytes)
{
    size_t largest = largestAllocation.load(std::memory_order_relaxed);
    while (bytes > largest &&
           !largestAllocation.compare_exchange_weak(largest, bytes, std::memory_order_relaxed)) {}
    if (void* p = std::malloc(bytes ? bytes : 1)) return p;
    throw std::bad_alloc();
}
#endif

// A node class whose index-13 property has a type the stream cannot hold.
class TFloatNode : public TZcTreeNode {
    QOR_CLASS(TFloatNode)
public:
    explicit TFloatNode(TZcTreeNodes* Owner) : TZcTreeNode(Owner) {}
    double Weight = 1.5;
};
QOR_IMPLEMENT_CLASS(TFloatNode, TZcTreeNode, "Tests")
{
    b.Float("RightClickSelect", &TFloatNode::Weight, &TFloatNode::Weight);
}

namespace {

using Bytes = std::string;

Bytes hex(const char* h)
{
    Bytes b;
    unsigned v;
    int n;
    while (std::sscanf(h, " %2x%n", &v, &n) == 1) {
        b.push_back(char(v));
        h += n;
    }
    return b;
}
Bytes str(const std::string& s) { return Bytes(1, char(s.size())) + s; }

Bytes save(TZcTreeHost& h)
{
    TStringStream s;
    h.SaveToStream(&s);
    EXPECT_EQ(s.Position(), s.Size());  // nothing behind the end mark
    return s.DataString();
}

void load(TZcTreeHost& h, const Bytes& b)
{
    TStringStream s(b);
    h.LoadFromStream(&s);
}

// Loads a stream that must fail; the tree must then be empty and consistent.
template <class E>
void loadFails(TZcTreeHost& h, const Bytes& b)
{
    EXPECT_THROW(load(h, b), E);
    EXPECT_EQ(h.Items()->GetCount(), 0);
    CheckModel(h);
}

TEST(TreeStream, EmptyTreeIsSevenBytes)
{
    TTestHost h;
    EXPECT_EQ(save(h), hex("00 01 00 00 00 00 FE"));
    h.Items()->AddChild(nullptr, "x");
    load(h, hex("00 01 00 00 00 00 FE"));
    EXPECT_EQ(h.Items()->GetCount(), 0);
    // An empty stream reads nothing and changes nothing.
    h.Items()->AddChild(nullptr, "x");
    TStringStream empty;
    h.ReadData(&empty);
    EXPECT_EQ(h.Items()->GetCount(), 1);
}

TEST(TreeStream, ByteExactImage)
{
    TTestHost h;
    TZcTreeNode* root = h.Items()->AddChild(nullptr, "root");
    TZcTreeNode* kid = h.Items()->AddChild(root, "kid");
    kid->SetReadOnly(true);
    kid->SetColor(0x00FF00);
    root->SetImageIndex(5);
    root->SetNodeType(ntCheckBox);
    root->SetState(cbChecked);
    root->Expand(false);
    h.Items()->AddChild(nullptr, "");  // all defaults: only the text record
    Bytes want = hex("00 01  02 00 00 00") +
                 // root: class, one child
                 hex("00  01 00 00 00") +
                 // kid: class, no children, ReadOnly, Text, Color, ParentColor, end
                 hex("00  00 00 00 00  08 FF 01  0C 0A") + str("kid") +
                 hex("0E 01 00 FF 00 00  0F FF 00  FE") +
                 // root's records: Expanded, HasChildren, ImageIndex, NodeType, State, Text, end
                 hex("01 FF 01  03 FF 01  04 01 05 00 00 00  05 03") + str("ntCheckBox") + hex("0A 03") +
                 str("cbChecked") + hex("0C 0A") + str("root") + hex("FE") +
                 // the empty node
                 hex("00  00 00 00 00  0C 0A 00  FE") + hex("FE");
    Bytes got = save(h);
    EXPECT_EQ(got, want);
    // Read back, the image is the same, and the expanded node with its child is expanded again.
    TTestHost back;
    load(back, got);
    CheckModel(back);
    EXPECT_EQ(save(back), want);
    TZcTreeNode* r = back.Items()->GetFirstNode();
    EXPECT_TRUE(r->GetExpanded());
    EXPECT_EQ(r->GetState(), cbChecked);
    EXPECT_EQ(r->GetFirstChild()->GetColor(), 0x00FF00);
    EXPECT_FALSE(r->GetFirstChild()->GetParentColor());
    EXPECT_TRUE(r->GetFirstChild()->GetReadOnly());
}

TEST(TreeStream, StringLengthsAtTheBoundary)
{
    for (size_t len : {size_t(0), size_t(254), size_t(255), size_t(100000)}) {
        TTestHost h;
        std::string t(len, 'q');
        h.Items()->AddChild(nullptr, t);
        Bytes b = save(h);
        size_t at = 2 + 4 + 1 + 4 + 2;  // version, count, class, children, index and code
        if (len <= 254) {
            EXPECT_EQ(uint8_t(b[at]), len);
            EXPECT_EQ(b.size(), at + 1 + len + 2);
        } else {
            EXPECT_EQ(uint8_t(b[at]), 255);
            EXPECT_EQ(b.substr(at + 1, 4),
                      Bytes({char(len & 0xFF), char((len >> 8) & 0xFF), char(len >> 16), 0}));
            EXPECT_EQ(b.size(), at + 5 + len + 2);
        }
        TTestHost back;
        load(back, b);
        EXPECT_EQ(back.Items()->GetFirstNode()->GetText(), t);
    }
}

TEST(TreeStream, FontsAsObjects)
{
    TTestHost h;
    h.Fonts = true;
    TZcTreeNode* n = h.Items()->AddChild(nullptr, "f");
    n->SetParentFont(false);
    auto* f = dynamic_cast<TTestFont*>(n->GetFont());
    ASSERT_NE(f, nullptr);
    f->Style = 1 | 4;
    f->Pitch = 2;
    Bytes got = save(h);
    Bytes want = hex("00 01 01 00 00 00 00 00 00 00 00  02 07") + str("Name") + hex("0A") +
                 str("DejaVu Sans") + str("Pitch") + hex("03") + str("fpFixed") + str("Size") +
                 hex("01 08 00 00 00") + str("Style") + hex("06") + str("fsBold") + str("fsUnderline") +
                 hex("00") + hex("00") + hex("07 FF 00  0C 0A") + str("f") + hex("FE FE");
    EXPECT_EQ(got, want);
    TTestHost back;
    back.Fonts = true;
    load(back, got);
    auto* g = dynamic_cast<TTestFont*>(back.Items()->GetFirstNode()->OwnFont());
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->Style, 5);
    EXPECT_EQ(g->Pitch, 2);
    EXPECT_FALSE(back.Items()->GetFirstNode()->GetParentFont());
    // A view without fonts reads the object and drops it.
    TTestHost plain;
    load(plain, got);
    EXPECT_EQ(plain.Items()->GetFirstNode()->GetText(), "f");
    // Unknown names inside the object and set elements that do not exist are ignored.
    Bytes odd = hex("00 01 01 00 00 00 00 00 00 00 00  02 07") + str("Weight") + hex("01 01 00 00 00") +
                str("Style") + hex("06") + str("fsWide") + str("fsItalic") + hex("00 00 07 FF 00 FE FE");
    load(back, odd);
    EXPECT_EQ(dynamic_cast<TTestFont*>(back.Items()->GetFirstNode()->OwnFont())->Style, 2);
}

TEST(TreeStream, NodeClassesByName)
{
    RegisterTreeNodeClass<TTaggedNode>();
    TTestHost h;
    h.SetDefaultNodeClass(TTaggedNode::StaticClass());
    TZcTreeNode* t = h.Items()->AddChild(nullptr, "tagged");
    h.SetDefaultNodeClass(TZcTreeNode::StaticClass());
    h.Items()->AddChild(t, "plain");
    Bytes b = save(h);
    EXPECT_EQ(b.substr(6, 12), str("TTaggedNode"));
    TTestHost back;
    load(back, b);
    EXPECT_EQ(back.Items()->GetFirstNode()->ClassType(), TTaggedNode::StaticClass());
    EXPECT_EQ(back.Items()->GetItem(1)->ClassType(), TZcTreeNode::StaticClass());
    EXPECT_EQ(back.GetDefaultNodeClass(), TZcTreeNode::StaticClass());  // the class of the last node read

    // Unknown names, classes that are no nodes, and node classes never given to the tree fail.
    if (!GetClass("TUnlistedNode")) RegisterClass(TUnlistedNode::StaticClass());
    if (!GetClass("TTestFont")) RegisterClass(TTestFont::StaticClass());
    for (const char* name : {"TNoSuchNode", "TTestFont", "TUnlistedNode", "TZcTreeNodes"}) {
        Bytes bad = hex("00 01 02 00 00 00  00 00 00 00 00 FE") + str(name) + hex("00 00 00 00 FE FE");
        TTestHost x;
        x.Items()->AddChild(nullptr, "old");
        loadFails<EClassNotFound>(x, bad);
        EXPECT_EQ(x.GetDefaultNodeClass(), TZcTreeNode::StaticClass());
    }
}

TEST(TreeStream, UnknownIndexesAndTypeCodes)
{
    // Index 13 (and any index of 16 or more) is read and dropped.
    TTestHost h;
    load(h, hex("00 01 01 00 00 00 00 00 00 00 00  0D FF 01  10 0A 02 61 62  0C 0A 01 78  FE FE"));
    ASSERT_EQ(h.Items()->GetCount(), 1);
    EXPECT_EQ(h.Items()->GetFirstNode()->GetText(), "x");
    // Every type code outside the list is refused, whether the property exists or not.
    for (const char* rec : {"0C 02 00", "10 02 00", "0D 04 00 00", "10 00", "04 08 00", "0C 0B 00"})
        loadFails<Exception>(h, hex("00 01 01 00 00 00 00 00 00 00 00") + hex(rec) + hex("FE FE"));
    // A code that does not fit the property's type is refused.
    for (const char* rec : {"0C 01 01 00 00 00", "04 0A 01 61", "00 03 02 61 62", "05 FF 01", "0C 07 00"})
        loadFails<Exception>(h, hex("00 01 01 00 00 00 00 00 00 00 00") + hex(rec) + hex("FE FE"));
    // Values outside their type: a Boolean byte of 2, an element name that is no element.
    loadFails<EReadError>(h, hex("00 01 01 00 00 00 00 00 00 00 00 00 FF 02 FE FE"));
    loadFails<EReadError>(h, hex("00 01 01 00 00 00 00 00 00 00 00 05 03 05") + "ntBig" + hex("FE FE"));
}

TEST(TreeStream, HugeCountsAndLengthsFailBeforeAllocating)
{
    TTestHost h;
#ifndef QOR_TEST_UNDER_ASAN
    largestAllocation = 0;
#endif
    loadFails<EReadError>(h, hex("00 01 FF FF FF FF FE"));
    loadFails<EReadError>(h, hex("00 01 FF FF FF 7F") + Bytes(60, '\0') + hex("FE"));
    loadFails<EReadError>(h, hex("00 01 01 00 00 00 00 FF FF FF FF 0F FE"));                 // children
    loadFails<EReadError>(h, hex("00 01 01 00 00 00 FF FF FF FF 7F 41 00 00 00 00 FE FE"));  // class name
    loadFails<EReadError>(h, hex("00 01 01 00 00 00 00 00 00 00 00 0C 0A FF 00 00 00 80 FE FE"));  // text
    loadFails<EReadError>(h, hex("00 01 01 00 00 00 00 00 00 00 00 0C 0A 05 61 FE FE"));
    // Six bytes per node is the least a node takes: one more node than that fails.
    loadFails<EReadError>(h,
                          hex("00 01 03 00 00 00") + hex("00 00 00 00 00 FE  00 00 00 00 00 FE") + hex("FE"));
#ifndef QOR_TEST_UNDER_ASAN
    // Nothing near what the counts claim was allocated: the streams are a few dozen bytes.
    EXPECT_LT(largestAllocation.load(), size_t(64) << 10);
#endif
}

// A tree with something of everything.
void buildRich(TTestHost& h)
{
    RegisterTreeNodeClass<TTaggedNode>();
    TZcTreeNodes* it = h.Items();
    TZcTreeNode* a = it->AddChild(nullptr, "alpha");
    TZcTreeNode* b = it->AddChild(a, "beta");
    h.SetDefaultNodeClass(TTaggedNode::StaticClass());
    TZcTreeNode* c = it->AddChild(b, std::string(300, 'c'));
    h.SetDefaultNodeClass(TZcTreeNode::StaticClass());
    it->AddChild(nullptr, "gamma")->SetImageIndex(-7);
    b->SetNodeType(ntRadioButton);
    b->SetChecked(true);
    c->SetStateIndex(3);
    c->SetParentFont(false);
    a->Expand(true);
    it->AddChild(a, "delta")->SetColor(42);
}

TEST(TreeStream, EveryTruncationFailsCleanly)
{
    TTestHost h;
    h.Fonts = true;
    buildRich(h);
    Bytes full = save(h);
    for (size_t len = 1; len < full.size(); ++len) {
        TTestHost x;
        x.Fonts = true;
        x.Items()->AddChild(nullptr, "old");
        EXPECT_ANY_THROW(load(x, full.substr(0, len))) << len;
        ASSERT_EQ(x.Items()->GetCount(), 0) << len;
    }
}

TEST(TreeStream, EveryByteChangedEitherReadsOrFailsCleanly)
{
    TTestHost h;
    h.Fonts = true;
    buildRich(h);
    Bytes full = save(h);
    int read = 0, failed = 0;
    for (size_t i = 0; i < full.size(); ++i)
        for (int v : {0x00, 0x01, 0x07, 0x7F, 0xFE, 0xFF, (uint8_t(full[i]) + 1) & 0xFF}) {
            Bytes b = full;
            b[i] = char(v);
            TTestHost x;
            x.Fonts = (i % 2) == 0;
            try {
                load(x, b);
                ++read;
                CheckModel(x);
                // What was read writes and reads back to the same image.
                Bytes again = save(x);
                TTestHost y;
                y.Fonts = x.Fonts;
                load(y, again);
                ASSERT_EQ(save(y), again) << i;
            } catch (const Exception&) {
                ++failed;
                ASSERT_EQ(x.Items()->GetCount(), 0) << i;
                CheckModel(x);
            }
            if (HasFatalFailure()) return;
        }
    EXPECT_GT(read, 0);
    EXPECT_GT(failed, 0);
}

TEST(TreeStream, RoundTripOfARandomTree)
{
    RegisterTreeNodeClass<TTaggedNode>();
    TTestHost h;
    h.Fonts = true;
    std::mt19937 rng(5);
    std::vector<TZcTreeNode*> nodes{nullptr};
    for (int i = 0; i < 3000; ++i) {
        TZcTreeNode* p = nodes[rng() % nodes.size()];
        if (rng() % 5 == 0) h.SetDefaultNodeClass(TTaggedNode::StaticClass());
        TZcTreeNode* n = h.Items()->AddChild(p, "n" + std::to_string(rng()));
        h.SetDefaultNodeClass(TZcTreeNode::StaticClass());
        switch (rng() % 8) {
            case 0: n->SetImageIndex(int32_t(rng() % 100) - 50); break;
            case 1: n->SetNodeType(ntCheckBox), n->SetState(TCheckBoxState(rng() % 3)); break;
            case 2: n->SetParentFont(false); break;
            case 3: n->SetColor(int32_t(rng())); break;
            case 4: n->SetOverlayIndex(2), n->SetSelectedIndex(9); break;
            case 5: n->SetAllowGrayed(true), n->SetHasChildren(true); break;
            default: break;
        }
        nodes.push_back(n);
    }
    for (TZcTreeNode* n : nodes)
        if (n && rng() % 2) n->Expand(false);
    Bytes b = save(h);
    TTestHost back;
    back.Fonts = true;
    load(back, b);
    CheckModel(back);
    std::vector<TZcTreeNode*> s, sv, d, dv;
    WalkTree(h, s, sv);
    WalkTree(back, d, dv);
    ASSERT_EQ(s.size(), d.size());
    EXPECT_EQ(sv.size(), dv.size());
    for (size_t i = 0; i < s.size(); ++i) {
        ASSERT_EQ(s[i]->GetText(), d[i]->GetText());
        ASSERT_EQ(s[i]->GetStates() & ~NodeStateBit(nsFocused), d[i]->GetStates());
        ASSERT_EQ(s[i]->ClassType(), d[i]->ClassType());
        ASSERT_EQ(s[i]->GetColor(), d[i]->GetColor());
    }
    EXPECT_EQ(save(back), b);
}

TEST(TreeStream, DeepAndWideTrees)
{
    // 10,000 levels and 100,000 siblings write and read back.
    TTestHost deep;
    TZcTreeNode* n = nullptr;
    for (int i = 0; i < 10000; ++i) n = deep.Items()->AddChild(n, "d");
    deep.FullExpand();
    Bytes b = save(deep);
    TTestHost back;
    load(back, b);
    EXPECT_EQ(back.Items()->GetCount(), 10000);
    EXPECT_EQ(back.Items()->GetVisibleCount(), 10000);
    EXPECT_EQ(back.Items()->GetLastNode()->GetLevel(), 9999);

    TTestHost wide;
    wide.Items()->BeginUpdate();
    for (int i = 0; i < 100000; ++i) wide.Items()->AddChild(nullptr, "w");
    wide.Items()->EndUpdate();
    load(back, save(wide));
    EXPECT_EQ(back.Items()->GetCount(), 100000);

    // A hostile stream nested 300,000 levels deep, every node expanded, reads without
    // recursion, and each level costs the same however deep it lies: as much as a sibling of a
    // flat tree of as many nodes does.
    const long depth = 300000;
    Bytes nested = hex("00 01");
    nested.reserve(size_t(depth) * 12);
    const Bytes opening = hex("01 00 00 00 00"), closing = hex("01 FF 01 FE");
    for (long i = 0; i < depth; ++i) nested += opening;
    nested += hex("00 00 00 00");
    for (long i = 0; i < depth; ++i) nested += closing;
    nested += hex("FE");
    Bytes flat;
    {
        TTestHost f;
        f.Items()->BeginUpdate();
        for (long i = 0; i < depth; ++i) f.Items()->AddChild(nullptr, "");
        f.Items()->EndUpdate();
        flat = save(f);
    }
    const auto readAndWrite = [&](const Bytes& img) {
        TTestHost x;
        load(x, img);
        EXPECT_EQ(x.Items()->GetCount(), depth);
        return save(x);
    };
    const WorkGrowth growth = measureWorkOfTwo(
        [&] { readAndWrite(flat); },
        [&] {
            // Every node but the last also gets its HasChildren and (empty) Text records.
            EXPECT_EQ(readAndWrite(nested).size(), 2 + 4 + size_t(depth - 1) * 15 + 9 + 1);
        },
        2);
    EXPECT_LT(growth.ratio(), ShapeWorkBound) << growth.said("flat", "nested");
    TTestHost x;
    load(x, nested);
    EXPECT_EQ(x.Items()->GetVisibleCount(), depth);
    EXPECT_EQ(x.Items()->GetLastNode()->GetLevel(), depth - 1);
}

TEST(TreeStream, WriterRefusesATypeItCannotHold)
{
    RegisterTreeNodeClass<TFloatNode>();
    TTestHost h;
    h.Items()->AddChild(nullptr, "ok");
    h.SetDefaultNodeClass(TFloatNode::StaticClass());
    h.Items()->AddChild(nullptr, "float");
    TStringStream s;
    try {
        h.SaveToStream(&s);
        ADD_FAILURE() << "no exception";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message, "Invalid property type");
    }
    EXPECT_EQ(s.Size(), 0);  // nothing written
}

TEST(TreeStream, Files)
{
    TTestHost h;
    buildRich(h);
    std::string name = std::string(getenv("TMPDIR") ? getenv("TMPDIR") : "/tmp") + "/tree.bin";
    h.SaveToFile(name);
    TTestHost back;
    back.LoadFromFile(name);
    EXPECT_EQ(save(back), save(h));
    std::remove(name.c_str());
    EXPECT_THROW(back.LoadFromFile(name), EFOpenError);
}

}  // namespace
