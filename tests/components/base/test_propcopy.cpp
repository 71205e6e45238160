// Property copy by name, properties as variants, walking properties, class-name tests, and
// object streams of persistent objects that are not components.
#include "components/base/vovadeviru_props.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Exercises copying published properties by name between persistent objects, reading and writing
// them as variants, walking them with a callback, and sending whole objects through binary and
// text streams. TPcProps publishes properties of many kinds through setters that bump Sets, so a
// test can tell an untouched object from one that was rewritten with the same value. The fill
// helper writes the fields directly and expectSameValues compares the outcome, so the two bracket
// the copy and stream tests. TPcOther reuses names with other kinds to probe mismatches, while
// TPcHolder and TPcComp bring nested objects, a collection and a component into the streams. The
// QOR_IMPLEMENT_CLASS blocks fix what is published and in which order, and the walk test depends
// on that order.
enum TPcShade { pcNone, pcLight, pcDark };
const TTypeInfo TypeInfoTPcShade = MakeEnumType("TPcShade", {"pcNone", "pcLight", "pcDark"});
// A set value is a bit mask indexed by the ordinals of the base enumeration: pcLight is bit 1 and
// pcDark bit 2, so both together are 6.
const TTypeInfo TypeInfoTPcShades = MakeSetType("TPcShades", &TypeInfoTPcShade);

// A nested object whose owner's setter assigns.
class TPcSub : public TPersistent {
    QOR_CLASS(TPcSub)
public:
    int32_t Size = 10;
    std::string Face;
    // Copies only from another TPcSub. Any other source, null included because dynamic_cast then
    // gives null, goes to the inherited Assign.
    void Assign(TPersistent* Source) override
    {
        if (auto* s = dynamic_cast<TPcSub*>(Source)) {
            Size = s->Size;
            Face = s->Face;
            return;
        }
        TPersistent::Assign(Source);
    }
};

// A property of every kind; every setter counts its calls.
class TPcProps : public TPersistent {
    QOR_CLASS(TPcProps)
public:
    // Sub is created here and deleted in the destructor. SetSub copies into it and never replaces
    // the pointer, so Sub stays valid and owned for the object's whole life.
    TPcProps() : Sub(new TPcSub) {}
    ~TPcProps() override { delete Sub; }

    int32_t Count = 0;
    char Letter = 'a';
    TPcShade Shade = pcNone;
    uint32_t Shades = 0;
    bool Flag = false;
    double Ratio = 0;
    float Small = 0;
    std::string Text;
    Variant Any;
    TPcSub* Sub;
    // Borrowed, not owned: the destructor leaves it alone, which lets the tests point it at
    // objects on the stack.
    TPersistent* Ref = nullptr;
    int64_t Big = 0;
    TNotifyEvent OnPing;
    // Counts setter calls only. Writing a field directly, as fill does, leaves it unchanged.
    int Sets = 0;

    void SetCount(int32_t v)
    {
        Count = v;
        ++Sets;
    }
    void SetLetter(char v)
    {
        Letter = v;
        ++Sets;
    }
    void SetShade(TPcShade v)
    {
        Shade = v;
        ++Sets;
    }
    void SetShades(uint32_t v)
    {
        Shades = v;
        ++Sets;
    }
    void SetFlag(bool v)
    {
        Flag = v;
        ++Sets;
    }
    void SetRatio(double v)
    {
        Ratio = v;
        ++Sets;
    }
    void SetSmall(float v)
    {
        Small = v;
        ++Sets;
    }
    void SetText(const std::string& v)
    {
        Text = v;
        ++Sets;
    }
    void SetAny(const Variant& v)
    {
        Any = v;
        ++Sets;
    }
    // Takes over the contents of v, not the pointer. Storing v instead would leak the old Sub and
    // make two objects delete the same one.
    void SetSub(TPcSub* v)
    {
        Sub->Assign(v);
        ++Sets;
    }
    void SetRef(TPersistent* v)
    {
        Ref = v;
        ++Sets;
    }
    void SetBig(int64_t v)
    {
        Big = v;
        ++Sets;
    }
    void SetOnPing(const TNotifyEvent& v)
    {
        OnPing = v;
        ++Sets;
    }
    // Has no field behind it and is published with a null setter, so the value 77 can serve as a
    // copy source but cannot be written.
    int32_t GetFixed() const { return 77; }
    // Empty because the tests only need a method to bind to OnPing; it is never expected to run.
    void Ping(TObject*) {}
};

// Shares some names with TPcProps, some with other kinds.
class TPcOther : public TPersistent {
    QOR_CLASS(TPcOther)
public:
    TPcShade Count = pcNone;     // an ordinal of another kind
    double Text = -1;            // a string in the source, a float here
    std::string Ratio = "keep";  // a float in the source, a string here
    bool Flag = false;           // read-only here
    TPcSub* Ref = nullptr;       // declared narrower than the source's
    int32_t Extra = 5;
    // Starts at 0 so that the 77 read from the source's getter shows that the copy happened.
    int32_t Fixed = 0;
};

// A persistent object with a collection, for streaming.
class TPcItem : public TCollectionItem {
    QOR_CLASS(TPcItem)
public:
    // The collection creates its items from the class given to it, so the static_cast<TPcItem*> in
    // the tests holds only for collections built with TPcItem::StaticClass().
    explicit TPcItem(TCollection* c) : TCollectionItem(c) {}
    std::string Caption;
    int32_t Value = 0;
};

class TPcHolder : public TPersistent {
    QOR_CLASS(TPcHolder)
public:
    // The holder owns both objects. They exist before any stream is read, so a reader finds a live
    // nested object and a live collection to fill.
    TPcHolder() : Props(new TPcProps), Items(new TCollection(TPcItem::StaticClass())) {}
    ~TPcHolder() override
    {
        delete Props;
        delete Items;
    }
    TPcProps* Props;
    TCollection* Items;
    // Ignores its argument, yet the round trip test expects the values of Props to come back. They
    // therefore have to be read straight into the existing nested object, without relying on this
    // setter.
    void SetProps(TPcProps* p) { (void)p; }
    // Copies the items into the owned collection and keeps the Items pointer, so the destructor
    // still deletes the right object.
    void SetItems(TCollection* c) { Items->Assign(c); }
};

class TPcComp : public TComponent {
    QOR_CLASS(TPcComp)
public:
    explicit TPcComp(TComponent* owner) : TComponent(owner) {}
    std::string Caption;
    int LoadedCalls = 0;
    // Runs the inherited step first, then counts, so a test can check that loading ends with
    // exactly one call.
    void Loaded() override
    {
        TComponent::Loaded();
        ++LoadedCalls;
    }
};

}  // namespace

QOR_IMPLEMENT_CLASS(TPcSub, TPersistent, "TestPc")
{
    // The declared default repeats the field's initial value of 10, so a fresh object already
    // holds its default. Change both together.
    b.Int("Size", &TPcSub::Size, &TPcSub::Size).Default(10);
    b.Str("Face", &TPcSub::Face, &TPcSub::Face);
}

QOR_IMPLEMENT_CLASS(TPcProps, TPersistent, "TestPc")
{
    // The order of these lines is the order the walk test expects, so moving or inserting one
    // means changing its name lists too.
    b.Int("Count", &TPcProps::Count, &TPcProps::SetCount).Default(0);
    b.Char("Letter", &TPcProps::Letter, &TPcProps::SetLetter).Default('a');
    b.Enum("Shade", &TypeInfoTPcShade, &TPcProps::Shade, &TPcProps::SetShade).Default(pcNone);
    b.Set("Shades", &TypeInfoTPcShades, &TPcProps::Shades, &TPcProps::SetShades).Default(0);
    b.Bool("Flag", &TPcProps::Flag, &TPcProps::SetFlag).Default(0);
    b.Float("Ratio", &TPcProps::Ratio, &TPcProps::SetRatio);
    // The explicit type info marks this as a single-precision property; the size test expects 4
    // bytes for it, while its value still arrives in a variant as varDouble.
    b.Float("Small", &TPcProps::Small, &TPcProps::SetSmall, &TypeInfoSingle);
    b.Str("Text", &TPcProps::Text, &TPcProps::SetText);
    b.Var("Any", &TPcProps::Any, &TPcProps::SetAny);
    b.Obj("Sub", &TPcProps::Sub, &TPcProps::SetSub, &TPcSub::StaticClass);
    // Stored(false) keeps Ref out of a walk that tests for stored properties, but does not stop
    // AssignAllProps from copying it.
    b.Obj("Ref", &TPcProps::Ref, &TPcProps::SetRef, &TPersistent::StaticClass).Stored(false);
    b.Int64("Big", &TPcProps::Big, &TPcProps::SetBig).Default(0);
    b.Event("OnPing", &TPcProps::OnPing, &TPcProps::SetOnPing);
    b.Int("Fixed", &TPcProps::GetFixed, nullptr).Stored(false);
}

QOR_IMPLEMENT_CLASS(TPcOther, TPersistent, "TestPc")
{
    // Same name as the integer in TPcProps but an enumeration here, which makes it the
    // ordinal-to-ordinal case in both directions.
    b.Enum("Count", &TypeInfoTPcShade, &TPcOther::Count, &TPcOther::Count).Default(pcNone);
    b.Float("Text", &TPcOther::Text, &TPcOther::Text);
    b.Str("Ratio", &TPcOther::Ratio, &TPcOther::Ratio);
    // The null setter makes the property read-only, so the true that fill puts in the source has
    // nowhere to go.
    b.Bool("Flag", &TPcOther::Flag, nullptr);
    // The declared class is the limit for incoming references: a TPcSub is accepted, a TPcProps is
    // refused.
    b.Obj("Ref", &TPcOther::Ref, &TPcOther::Ref, &TPcSub::StaticClass);
    b.Int("Extra", &TPcOther::Extra, &TPcOther::Extra);
    b.Int("Fixed", &TPcOther::Fixed, &TPcOther::Fixed);
}

QOR_IMPLEMENT_CLASS(TPcItem, TCollectionItem, "TestPc")
{
    b.Str("Caption", &TPcItem::Caption, &TPcItem::Caption);
    b.Int("Value", &TPcItem::Value, &TPcItem::Value).Default(0);
}

QOR_IMPLEMENT_CLASS(TPcHolder, TPersistent, "TestPc")
{
    b.Obj("Props", &TPcHolder::Props, &TPcHolder::SetProps, &TPcProps::StaticClass);
    b.Obj("Items", &TPcHolder::Items, &TPcHolder::SetItems, &TCollection::StaticClass);
}

QOR_IMPLEMENT_CLASS(TPcComp, TComponent, "TestPc") { b.Str("Caption", &TPcComp::Caption, &TPcComp::Caption); }

namespace {

// Apart from Ref, which the caller chooses, each value differs from what the constructor leaves,
// so a property that was skipped shows up in the comparison. -70000 does not fit 16 bits, 1 << 40
// does not fit 32, the text holds a quote character, and 2.5 and 0.25 are exact in binary, so they
// can be compared with EXPECT_EQ. OnPing is not touched.
void fill(TPcProps& p, TPersistent* ref)
{
    p.Count = -70000;
    p.Letter = 'z';
    p.Shade = pcDark;
    p.Shades = (1u << pcLight) | (1u << pcDark);
    p.Flag = true;
    p.Ratio = 2.5;
    p.Small = 0.25f;
    p.Text = "It's";
    p.Any = Variant("any");
    p.Sub->Size = 14;
    p.Sub->Face = "Mono";
    p.Ref = ref;
    p.Big = int64_t(1) << 40;
}

// What round trips and copies must keep (everything but Ref, Big and OnPing).
void expectSameValues(const TPcProps& a, const TPcProps& b)
{
    EXPECT_EQ(a.Count, b.Count);
    EXPECT_EQ(a.Letter, b.Letter);
    EXPECT_EQ(a.Shade, b.Shade);
    EXPECT_EQ(a.Shades, b.Shades);
    EXPECT_EQ(a.Flag, b.Flag);
    EXPECT_EQ(a.Ratio, b.Ratio);
    EXPECT_EQ(a.Small, b.Small);
    EXPECT_EQ(a.Text, b.Text);
    // Compares the variant's type as well as its value, so a text that came back as another
    // variant type would fail here.
    EXPECT_TRUE(a.Any.SameTypeAndValue(b.Any));
    EXPECT_EQ(a.Sub->Size, b.Sub->Size);
    EXPECT_EQ(a.Sub->Face, b.Sub->Face);
}

}  // namespace

// ---- property copy ---------------------------------------------------------------------------

TEST(PropertyCopy, CopiesEveryHandledKindAndLeavesOthersAlone)
{
    TPcProps src, dst;
    TPcSub target;
    fill(src, &target);
    src.OnPing = MakeEvent(&src, &TPcProps::Ping);
    AssignAllProps(&src, &dst);
    expectSameValues(src, dst);
    EXPECT_NE(dst.Sub, src.Sub);          // assigned through the setter, not shared
    EXPECT_EQ(dst.Ref, &target);          // an object reference is copied as a reference
    EXPECT_EQ(dst.Big, 0);                // 64-bit integers are not handled
    EXPECT_FALSE(dst.OnPing.Assigned());  // nor events
}

TEST(PropertyCopy, SameObjectOrNullChangesNothing)
{
    TPcProps x;
    fill(x, nullptr);
    // Reset after fill so that the count covers the calls below. A self-copy would write equal
    // values and leave no other trace than this counter.
    x.Sets = 0;
    AssignAllProps(&x, &x);
    AssignAllProps(nullptr, &x);
    AssignAllProps(&x, nullptr);
    AssignProp(nullptr, &x, "Count");
    EXPECT_EQ(x.Sets, 0);
    // True is expected only for the pair of two different, non-null objects; the same object twice
    // or a null on one side gives false.
    EXPECT_FALSE(AreObjNotEqualNotNil(&x, &x));
    EXPECT_FALSE(AreObjNotEqualNotNil(nullptr, &x));
    TPcProps y;
    EXPECT_TRUE(AreObjNotEqualNotNil(&x, &y));
}

TEST(PropertyCopy, BetweenClassesOnlySharedNamesByTheSourceKind)
{
    TPcProps src;
    TPcSub fits;
    fill(src, &fits);
    // Replaces the -70000 from fill with 1, a valid TPcShade ordinal, so the copy into the
    // enumeration has a meaningful result.
    src.Count = pcLight;
    TPcOther dst;
    AssignAllProps(&src, &dst);
    EXPECT_EQ(dst.Count, pcLight);  // integer into an enumeration: ordinal copy
    EXPECT_EQ(dst.Text, -1);        // a string does not go into a float
    EXPECT_EQ(dst.Ratio, "keep");   // nor a float into a string
    EXPECT_FALSE(dst.Flag);         // read-only: skipped
    EXPECT_EQ(dst.Ref, &fits);      // the object fits the narrower declaration
    EXPECT_EQ(dst.Extra, 5);        // not in the source
    EXPECT_EQ(dst.Fixed, 77);       // read-only in the source, writable here

    TPcProps wrongRef;
    wrongRef.Ref = &src;  // a TPcProps cannot go into a TPcSub property
    AssignProp(&wrongRef, &dst, "Ref");
    // Still the pointer from the first copy: a refused object leaves the old reference in place
    // and does not clear it to null.
    EXPECT_EQ(dst.Ref, &fits);

    // Back the other way: an enumeration into an integer.
    dst.Count = pcDark;
    TPcProps back;
    AssignAllProps(&dst, &back);
    EXPECT_EQ(back.Count, int32_t(pcDark));
    // Going back needs no narrowing, since a TPcSub is a TPersistent and fits the wider
    // declaration.
    EXPECT_EQ(back.Ref, &fits);
}

TEST(PropertyCopy, ExcludeListIgnoresCaseAndMayBeNull)
{
    TPcProps src, dst;
    fill(src, nullptr);
    TStringList exclude;
    // Written in another case than the published names Count and Text, which must still match.
    exclude.Add("count");
    exclude.Add("TEXT");
    AssignAllPropsExclude(&src, &dst, &exclude);
    EXPECT_EQ(dst.Count, 0);
    EXPECT_EQ(dst.Text, "");
    // A property that is not on the list, checked to show that the copy ran at all.
    EXPECT_EQ(dst.Ratio, 2.5);
    AssignProp(&src, &dst, "Missing");  // a name neither class has: nothing
    // A null list excludes nothing, so Count and Text, held back by the first pass, now arrive and
    // the full comparison holds.
    AssignAllPropsExclude(&src, &dst, nullptr);
    expectSameValues(src, dst);
}

// ---- properties as variants ------------------------------------------------------------------

TEST(PropertyVariants, GetGivesTheKindsValueType)
{
    TPcProps p;
    TPcSub sub;
    fill(p, &sub);
    // Ordinals of every sort, characters, enumerations, sets and booleans included, come out as
    // varInteger, and a single is widened to varDouble. Any reports the type of the text it holds,
    // and an object reference becomes a 64-bit number.
    struct Case {
        const char* name;
        TVarType type;
    } cases[] = {{"Count", varInteger}, {"Letter", varInteger}, {"Shade", varInteger}, {"Shades", varInteger},
                 {"Flag", varInteger},  {"Ratio", varDouble},   {"Small", varDouble},  {"Text", varString},
                 {"Any", varString},    {"Ref", varInt64}};
    for (const Case& c : cases) {
        Variant v;
        GetPropValueByPropInfo(&p, GetPropInfo(&p, c.name), v);
        EXPECT_EQ(v.VarType(), c.type) << c.name;
    }
    Variant v;
    GetPropValueByPropInfo(&p, GetPropInfo(&p, "Count"), v);
    EXPECT_EQ(v.AsInteger(), -70000);
    GetPropValueByPropInfo(&p, GetPropInfo(&p, "Flag"), v);
    EXPECT_EQ(v.AsInteger(), 1);
    GetPropValueByPropInfo(&p, GetPropInfo(&p, "Ref"), v);
    // The number is the object's address, so it is only meaningful while the object lives.
    EXPECT_EQ(v.AsInt64(), int64_t(reinterpret_cast<intptr_t>(&sub)));
    // Events leave V as it was; a null property makes it Empty.
    v = Variant("kept");
    GetPropValueByPropInfo(&p, GetPropInfo(&p, "OnPing"), v);
    EXPECT_EQ(v.AsString(), "kept");
    GetPropValueByPropInfo(&p, nullptr, v);
    EXPECT_TRUE(v.IsEmpty());
}

TEST(PropertyVariants, SetConvertsByThePropertyKind)
{
    TPcProps p;
    // Looks the property up by name on each call, so every case runs through the same pair of
    // calls.
    auto set = [&p](const char* name, const Variant& v) {
        SetPropValueByPropInfo(&p, GetPropInfo(&p, name), v);
    };
    set("Count", Variant("1234"));
    EXPECT_EQ(p.Count, 1234);
    set("Count", Variant(true));
    EXPECT_EQ(p.Count, 1);  // True is 1, not -1
    set("Count", Variant(false));
    EXPECT_EQ(p.Count, 0);
    set("Shade", Variant("2"));
    // The text is read as an ordinal, not as an enumeration name: pcNone is 0, pcLight 1 and
    // pcDark 2.
    EXPECT_EQ(p.Shade, pcDark);
    set("Flag", Variant(true));
    EXPECT_TRUE(p.Flag);
    set("Ratio", Variant("2.5"));
    EXPECT_EQ(p.Ratio, 2.5);
    set("Text", Variant(7));
    EXPECT_EQ(p.Text, "7");
    set("Any", Variant::Currency(1.5));
    // A variant property takes the value with its own type, so the currency is not turned into a
    // double on the way.
    EXPECT_EQ(p.Any.VarType(), varCurrency);
    // Text that is no number raises an error; it does not fall back to 0.
    EXPECT_THROW(set("Count", Variant("twelve")), EConvertError);

    // Left alone: no property, a read-only one, an object (no reference from a number), 64-bit.
    p.Sets = 0;
    SetPropValueByPropInfo(&p, nullptr, Variant(1));
    set("Fixed", Variant(5));
    set("Ref", Variant::Int64(12345));
    set("Big", Variant(9));
    // The counter would catch a setter call even if the value written equalled the old one, which
    // comparing fields alone could miss.
    EXPECT_EQ(p.Sets, 0);
    EXPECT_EQ(p.Ref, nullptr);
}

TEST(PropertyVariants, CorrectBoolOnlyTurnsTrueIntoOne)
{
    Variant r;
    CorrectBool(Variant(true), r);
    EXPECT_EQ(r.VarType(), varInteger);
    EXPECT_EQ(r.AsInteger(), 1);
    // The same result variable is reused, so each call has to overwrite what the previous one
    // left. False keeps its boolean type.
    CorrectBool(Variant(false), r);
    EXPECT_EQ(r.VarType(), varBoolean);
    CorrectBool(Variant("x"), r);
    EXPECT_EQ(r.AsString(), "x");
}

TEST(PropertyVariants, ClassPropertyAndSizes)
{
    TPcProps p;
    TPcSub sub;
    fill(p, &sub);
    EXPECT_EQ(GetClassProperty(&p, "count"), -70000);
    EXPECT_EQ(GetClassProperty(&p, "Ref"), reinterpret_cast<intptr_t>(&sub));
    // Zero also stands for a kind without an ordinal value, an unknown name and a null object, so
    // a caller cannot tell these from a property whose value is 0.
    EXPECT_EQ(GetClassProperty(&p, "Text"), 0);
    EXPECT_EQ(GetClassProperty(&p, "Nothing"), 0);
    EXPECT_EQ(GetClassProperty(nullptr, "Count"), 0);

    EXPECT_EQ(GetOrdSize(otSByte), 1);
    EXPECT_EQ(GetOrdSize(otUWord), 2);
    EXPECT_EQ(GetOrdSize(otULong), 4);
    EXPECT_EQ(GetFloatSize(ftSingle), 4);
    EXPECT_EQ(GetFloatSize(ftExtended), 10);
    EXPECT_EQ(GetFloatSize(ftCurr), 8);
    EXPECT_EQ(GetDWordSize(0), 0);
    EXPECT_EQ(GetDWordSize(4), 1);
    // Rounds up to whole four-byte words: 4 bytes fill exactly one, and a fifth byte needs a
    // second.
    EXPECT_EQ(GetDWordSize(5), 2);
    EXPECT_EQ(GetPropValueSize(&p, GetPropInfo(&p, "Count")), 4);
    EXPECT_EQ(GetPropValueSize(&p, GetPropInfo(&p, "Letter")), 1);
    EXPECT_EQ(GetPropValueSize(&p, GetPropInfo(&p, "Small")), 4);
    EXPECT_EQ(GetPropValueSize(&p, GetPropInfo(&p, "Text")), 4);  // "It's"
    // The size of a variant itself, independent of the three-character text it holds at this
    // point.
    EXPECT_EQ(GetPropValueSize(&p, GetPropInfo(&p, "Any")), 16);
    EXPECT_EQ(GetPropValueSize(&p, GetPropInfo(&p, "OnPing")), 0);
    EXPECT_EQ(GetPropValueSize(&p, nullptr), 0);
    // Compared by address, so the lookup has to hand back the very descriptor given at
    // registration, not an equal copy.
    EXPECT_EQ(GetPTypeInfo(GetPropInfo(&p, "Shade")), &TypeInfoTPcShade);
    EXPECT_EQ(GetPTypeInfo(nullptr), nullptr);
}

// ---- walking properties and classes ----------------------------------------------------------

namespace {
// Records names in visiting order and keeps the user data of the last visit. It does not clear
// itself, so a test must empty names between walks.
struct Walker : TObject {
    std::vector<std::string> names;
    intptr_t data = 0;
    void Visit(TPersistent*, PPropInfo p, intptr_t UserData)
    {
        names.push_back(p->Name);
        data = UserData;
    }
};
}  // namespace

TEST(PropertyWalk, KindsStoredTestAndOrder)
{
    TPcProps p;
    Walker w;
    TPropCallBack cb(&w, &Walker::Visit);
    // The second argument is a mask with one bit per type kind, here strings and class references.
    // The third turns the stored test off, which is why Ref is visited although it is marked as
    // not stored.
    IterateProps(&p, (1u << tkString) | (1u << tkClass), false, 42, cb);
    EXPECT_EQ(w.names, (std::vector<std::string>{"Text", "Sub", "Ref"}));
    EXPECT_EQ(w.data, 42);

    w.names.clear();
    ForEachProp(&p, cb, true, 0);  // Ref and Fixed are not stored
    // The object is freshly built, so Count, Flag and others still hold their defaults and are
    // listed all the same: the stored test looks at the Stored mark, not at the value.
    EXPECT_EQ(w.names, (std::vector<std::string>{"Count", "Letter", "Shade", "Shades", "Flag", "Ratio",
                                                 "Small", "Text", "Any", "Sub", "Big", "OnPing"}));
    w.names.clear();
    // An unassigned callback and a null object are both accepted, and neither may lead to a visit.
    ForEachProp(&p, TPropCallBack(), false, 0);
    ForEachProp(nullptr, cb, false, 0);
    EXPECT_TRUE(w.names.empty());
}

TEST(PropertyWalk, ClassNamesOwnersAndClasses)
{
    TPcProps p;
    EXPECT_TRUE(InheritsFromClassName(&p, "tpersistent"));
    EXPECT_TRUE(InheritsFromClassName(&p, "TPcProps"));
    EXPECT_FALSE(InheritsFromClassName(&p, "TComponent"));
    EXPECT_FALSE(InheritsFromClassName(nullptr, "TObject"));
    EXPECT_EQ(GetVMT(&p), TPcProps::StaticClass());

    TComponent owner(nullptr);
    // Not deleted in the test, because the component is handed to owner on construction.
    auto* c = new TPcComp(&owner);
    EXPECT_EQ(GetOwner(c), &owner);
    TCollection coll(TPcItem::StaticClass());
    TCollectionItem* item = coll.Add();
    // The owner of a collection item is its collection. An object with no notion of an owner, like
    // the plain list below, gives null, as does a null argument.
    EXPECT_EQ(GetOwner(item), &coll);
    TList plain;
    EXPECT_EQ(GetOwner(&plain), nullptr);
    EXPECT_EQ(GetOwner(nullptr), nullptr);
}

// ---- object streams --------------------------------------------------------------------------

TEST(ObjectStreaming, PersistentObjectsRoundTripInBothForms)
{
    TPcHolder src;
    fill(*src.Props, nullptr);
    // Gives the items the values 0, 10 and 20, so the check of item 2 below also shows that their
    // order was kept.
    for (int i = 0; i < 3; ++i) {
        auto* it = static_cast<TPcItem*>(src.Items->Add());
        it->Caption = "item" + std::to_string(i);
        it->Value = i * 10;
    }
    for (bool text : {false, true}) {
        TMemoryStream ms;
        if (text)
            WriteObjToTextStream(&ms, &src);
        else
            WriteObjToStream(&ms, &src);
        // Writing leaves the position at the end of the stream, so without the rewind the reader
        // would find no data.
        ms.SetPosition(0);
        TPcHolder dst;
        // If the reader appended to the existing items, the count below would be 4 instead of 3.
        dst.Items->Add();  // replaced by the stream's items
        if (text)
            ReadObjFromTextStream(&ms, &dst);
        else
            ReadObjFromStream(&ms, &dst);
        expectSameValues(*src.Props, *dst.Props);
        // Streams carry 64-bit integers, unlike the copy by name, so Big needs its own check
        // outside expectSameValues.
        EXPECT_EQ(dst.Props->Big, src.Props->Big);
        ASSERT_EQ(dst.Items->Count(), 3);
        EXPECT_EQ(static_cast<TPcItem*>(dst.Items->Items(2))->Caption, "item2");
        EXPECT_EQ(static_cast<TPcItem*>(dst.Items->Items(2))->Value, 20);
    }
}

TEST(ObjectStreaming, ComponentsAreStreamedAsThemselvesAndLoaded)
{
    RegisterClass(TPcComp::StaticClass());
    TPcComp src(nullptr);
    src.SetName("Panel1");
    src.Caption = "Hello";
    TMemoryStream ms;
    WriteObjToTextStream(&ms, &src);
    // The stream's bytes have no terminating zero, so the length is passed explicitly.
    std::string text(reinterpret_cast<const char*>(ms.Bytes().data()), ms.Bytes().size());
    // Searching backwards from position 0 can match only at the very start, which makes this a
    // prefix test.
    EXPECT_EQ(text.rfind("object Panel1: TPcComp", 0), 0u) << text;
    ms.SetPosition(0);
    TPcComp dst(nullptr);
    ReadObjFromTextStream(&ms, &dst);
    EXPECT_EQ(dst.Caption, "Hello");
    EXPECT_EQ(dst.GetName(), "Panel1");
    EXPECT_EQ(dst.LoadedCalls, 1);
}

TEST(ObjectStreaming, FilesAndErrors)
{
    std::string dir = ::testing::TempDir();
    std::string bin = dir + "/k2_props.bin", txt = dir + "/k2_props.txt";
    TPcProps src;
    fill(src, nullptr);
    WriteObjToFile(&src, bin);
    WriteObjToTextFile(&src, txt);
    // A separate target for each form, so values left by one read cannot hide a failure of the
    // other.
    TPcProps a, b;
    ReadObjFromFile(&a, bin);
    ReadObjFromTextFile(&b, txt);
    expectSameValues(src, a);
    expectSameValues(src, b);
    EXPECT_THROW(ReadObjFromFile(&a, dir + "/k2_missing.bin"), EFOpenError);
    EXPECT_THROW(ReadObjFromTextFile(&a, bin), EParserError);  // binary where text is expected
    EXPECT_THROW(ReadObjFromFile(&a, txt), EReadError);        // and the other way round
    EXPECT_EQ(DefaultOpenMode, 32);

    // A component's image read into a plain object: its properties are unknown to the holder.
    TPcComp comp(nullptr);
    comp.Caption = "x";
    TMemoryStream ms;
    WriteObjToStream(&ms, &comp);
    ms.SetPosition(0);
    EXPECT_THROW(ReadObjFromStream(&ms, &a), EReadError);
}

TEST(ObjectStreaming, DamagedImagesRaiseAndNeverCrash)
{
    TPcHolder src;
    fill(*src.Props, nullptr);
    static_cast<TPcItem*>(src.Items->Add())->Caption = "only";
    TMemoryStream good;
    WriteObjToStream(&good, &src);
    // A copy of the good bytes; each damaged case starts from it, so changes do not add up.
    const std::vector<unsigned char> image = good.Bytes();

    // Every truncation fails with a class-library error.
    for (size_t n = 0; n < image.size(); ++n) {
        TMemoryStream ms;
        ms.WriteBuffer(image.data(), int64_t(n));
        ms.SetPosition(0);
        // Built anew for each case, so a half-finished read cannot influence the next one.
        TPcHolder dst;
        EXPECT_THROW(ReadObjFromStream(&ms, &dst), Exception) << "cut at " << n;
    }
    // Every byte changed to hostile values: a class-library error or a read, nothing else.
    for (size_t i = 0; i < image.size(); ++i)
        for (unsigned char v : {0x00, 0x0E, 0x7F, 0xFF}) {
            std::vector<unsigned char> bad = image;
            // The new value may equal the old byte, leaving the image intact, and other changes
            // may only alter a value. That is why no exception is demanded here.
            bad[i] = v;
            TMemoryStream ms;
            ms.WriteBuffer(bad.data(), int64_t(bad.size()));
            ms.SetPosition(0);
            TPcHolder dst;
            // Catches the library's own exception base only. An exception of another type would
            // escape and fail the test.
            try {
                ReadObjFromStream(&ms, &dst);
            } catch (const Exception&) {}
        }
    // Text cut anywhere either reads or fails with a class-library error.
    TMemoryStream textStream;
    WriteObjToTextStream(&textStream, &src);
    const std::vector<unsigned char> text = textStream.Bytes();
    // Tries lengths 0, 3, 6 and so on, so cuts fall both inside words and between them.
    for (size_t n = 0; n < text.size(); n += 3) {
        TMemoryStream ms;
        ms.WriteBuffer(text.data(), int64_t(n));
        ms.SetPosition(0);
        TPcHolder dst;
        try {
            ReadObjFromTextStream(&ms, &dst);
        } catch (const Exception&) {}
    }
}
