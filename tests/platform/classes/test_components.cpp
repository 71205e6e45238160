// Tests of components, collections, events and variants.
#include "fixture_classes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <vector>

namespace {

TEST(Component, OwnerOwnsAndFindsByName)
{
    auto* owner = New<TTestComponent>(nullptr);
    auto* a = New<TTestComponent>(owner);
    auto* b = New<TTestComponent>(owner);
    a->SetName("Alpha");
    b->SetName("Beta");
    EXPECT_EQ(owner->ComponentCount(), 2);
    EXPECT_EQ(owner->FindComponent("ALPHA"), a);
    EXPECT_EQ(b->GetComponentIndex(), 1);
    EXPECT_THROW(b->SetName("alpha"), EComponentError);
    EXPECT_THROW(b->SetName("1x"), EComponentError);
    EXPECT_EQ(b->GetName(), "Beta");
    a->SetName("");  // allowed
    // The owner hears of insertion and removal.
    owner->Notes.clear();
    delete b;
    ASSERT_EQ(owner->Notes.size(), 1u);
    EXPECT_EQ(owner->Notes[0].second, opRemove);
    EXPECT_EQ(owner->ComponentCount(), 1);
    owner->Free();  // frees a as well (the sanitizer build checks)
}

TEST(Component, FreeNotificationClearsReferencesEitherWay)
{
    TTestComponent holder(nullptr);
    auto* buddy = New<TTestComponent>(nullptr);
    holder.SetBuddy(buddy);
    EXPECT_TRUE(buddy->ComponentState() & csFreeNotification);
    buddy->Free();
    EXPECT_EQ(holder.Buddy, nullptr);

    // The watcher goes first: the link ends both ways, so the watched object does not call
    // the freed watcher when it goes too (the sanitizer build checks).
    auto* watched = New<TTestComponent>(nullptr);
    auto* watcher = New<TTestComponent>(nullptr);
    watcher->SetBuddy(watched);
    watcher->Free();
    watched->Free();
}

// A link asked for again, from either side, whichever side has the longer list, is still one
// link: each side hears of the other's end once.
TEST(Component, FreeNotificationAskedAgainIsOneLink)
{
    auto* hub = New<TTestComponent>(nullptr);
    std::vector<TTestComponent*> spokes;
    for (int i = 0; i < 3; ++i) {
        spokes.push_back(New<TTestComponent>(nullptr));
        spokes.back()->FreeNotification(hub);
        hub->FreeNotification(spokes.back());
        spokes.back()->FreeNotification(hub);
    }
    const auto heard = [](const TTestComponent* c, TComponent* gone) {
        return std::count(c->Notes.begin(), c->Notes.end(), std::pair{gone, opRemove});
    };
    TComponent* first = spokes[0];
    spokes[0]->Free();
    EXPECT_EQ(heard(hub, first), 1);
    TComponent* centre = hub;
    hub->Free();
    for (int i = 1; i < 3; ++i) {
        EXPECT_EQ(heard(spokes[size_t(i)], centre), 1);
        spokes[size_t(i)]->Free();
    }
}

TEST(Component, StatesAndLoaded)
{
    TTestComponent c(nullptr);
    auto* child = New<TTestComponent>(&c);
    c.SetDesigning(true);
    EXPECT_TRUE(child->ComponentState() & csDesigning);
    c.Loading();
    EXPECT_TRUE(c.ComponentState() & csLoading);
    c.Loaded();
    EXPECT_FALSE(c.ComponentState() & csLoading);
    EXPECT_EQ(c.LoadedCalls, 1);
}

TEST(Component, MetaClassesKnowNamesParentsUnitsAndProperties)
{
    TTestComponent c(nullptr);
    EXPECT_EQ(c.ClassName(), "TTestComponent");
    EXPECT_EQ(c.ClassType()->ClassParent(), TComponent::StaticClass());
    EXPECT_EQ(c.UnitName(), "TestUnit");
    EXPECT_TRUE(c.InheritsFrom(TPersistent::StaticClass()));
    EXPECT_TRUE(c.InheritsFromName("tcomponent"));
    const auto& props = c.ClassType()->Properties();
    ASSERT_GE(props.size(), 3u);
    EXPECT_EQ(props[0]->Name, "Name");  // ancestors' properties first
    EXPECT_EQ(props[1]->Name, "Tag");
    EXPECT_EQ(props[2]->Name, "Count");
    const TPropInfo* shade = GetPropInfo(&c, "shade");
    ASSERT_NE(shade, nullptr);
    SetPropValue(&c, shade, Variant("shDark"));
    EXPECT_EQ(c.Shade, shDark);
    SetPropValue(&c, GetPropInfo(&c, "Count"), Variant("42"));
    EXPECT_EQ(c.Count, 42);
    SetPropValue(&c, GetPropInfo(&c, "Enabled"), Variant(true));
    EXPECT_TRUE(c.Enabled);
    EXPECT_EQ(GetPropValue(&c, GetPropInfo(&c, "Enabled")).VarType(), varBoolean);
    EXPECT_THROW(SetPropValue(&c, GetPropInfo(&c, "Count"), Variant("x")), EConvertError);
    EXPECT_EQ(SetToString(&TypeInfoTStyleBits, 5, true), "[sbBold,sbUnder]");
    EXPECT_EQ(StringToSet(&TypeInfoTStyleBits, "[sbItalic, sbUnder]"), 6);
    // A class made by its meta-class gets both construction phases.
    TObject* made = TTestComponent::StaticClass()->Create(&c);
    EXPECT_EQ(static_cast<TComponent*>(made)->GetOwnerComponent(), &c);
    EXPECT_THROW(TStrings::StaticClass()->Create(), EAbstractError);
}

// An item that says while the part of its own class is still being made.
class TBuildingItem : public TCollectionItem {
    QOR_CLASS(TBuildingItem)
public:
    static inline bool Building = false;
    explicit TBuildingItem(TCollection* c) : TCollectionItem((Building = true, c)) { Building = false; }
};
QOR_IMPLEMENT_CLASS(TBuildingItem, TCollectionItem, "TestUnit") {}

class TWatchingCollection : public TCollection {
public:
    TWatchingCollection() : TCollection(TBuildingItem::StaticClass()) {}
    int Updates = 0;
    int UpdatesWhileBuilding = 0;
    void Update(TCollectionItem*) override
    {
        ++Updates;
        if (TBuildingItem::Building) ++UpdatesWhileBuilding;
    }
};

TEST(Collection, AddUpdatesOnceTheItemIsWhole)
{
    TWatchingCollection c;
    c.Add();
    c.Add();
    EXPECT_EQ(c.UpdatesWhileBuilding, 0);
    EXPECT_EQ(c.Updates, 2);
}

TEST(Collection, UpdateBracketsAndChanged)
{
    TTestComponent owner(nullptr);
    TTestCollection& c = *owner.Items;
    c.Updates = 0;
    auto* a = static_cast<TTestItem*>(c.Add());
    EXPECT_EQ(c.Updates, 1);
    EXPECT_EQ(c.LastItem, nullptr);
    a->SetCaption("x");  // an item change reports the item
    EXPECT_EQ(c.Updates, 2);
    EXPECT_EQ(c.LastItem, a);
    c.BeginUpdate();
    c.Add();
    a->SetCaption("y");
    c.Delete(1);
    EXPECT_EQ(c.Updates, 2);
    c.EndUpdate();
    EXPECT_EQ(c.Updates, 3);
    EXPECT_EQ(c.LastItem, nullptr);
    EXPECT_EQ(c.Count(), 1);
    EXPECT_EQ(a->GetCollection(), &c);
    EXPECT_EQ(c.GetNamePath(), "Items");
    EXPECT_EQ(c.FindItemID(a->GetID()), a);
    EXPECT_THROW(c.Items(3), EListError);

    TTestCollection other(nullptr);
    static_cast<TTestItem*>(other.Add())->Caption = "copy";
    c.Assign(&other);
    ASSERT_EQ(c.Count(), 1);
    EXPECT_EQ(static_cast<TTestItem*>(c.Items(0))->Caption, "copy");
    auto* moved = c.Add();
    moved->SetIndex(0);
    EXPECT_EQ(c.Items(0), moved);
    delete moved;  // an item leaves its collection when freed
    EXPECT_EQ(c.Count(), 1);
    EXPECT_THROW(c.Assign(&owner), EConvertError);
}

// Records what the collection tells about its items, by the caption each was given. The item
// is told of from its base destructor, when it is no longer a TTestItem: its name is kept here.
class TRecordingCollection : public TCollection {
public:
    TRecordingCollection() : TCollection(TTestItem::StaticClass()) {}
    std::vector<std::string> Told;
    std::map<const TCollectionItem*, std::string> Names;
    int Updates = 0;
    void Update(TCollectionItem*) override { ++Updates; }
    void AddNamed(const char* Caption)
    {
        auto* item = static_cast<TTestItem*>(Add());
        item->Caption = Caption;
        Names[item] = Caption;
    }

protected:
    // An added item is told from its base constructor, before it has a caption.
    void Notify(TCollectionItem* Item, TCollectionNotification Action) override
    {
        if (Action == cnAdded) return;
        Told.push_back((Action == cnDeleting ? "deleting " : "extracting ") + Names[Item]);
    }
};

TEST(Collection, ClearFreesFromTheEndWithOneUpdate)
{
    TRecordingCollection c;
    for (const char* caption : {"a", "b", "c"}) c.AddNamed(caption);
    // A middle item leaves on its own; the rest keep their order.
    delete c.Items(1);
    ASSERT_EQ(c.Count(), 2);
    EXPECT_EQ(static_cast<TTestItem*>(c.Items(1))->Caption, "c");
    c.Told.clear();
    c.Updates = 0;
    c.Clear();
    EXPECT_EQ(c.Count(), 0);
    EXPECT_EQ(c.Told, (std::vector<std::string>{"deleting c", "extracting c", "deleting a", "extracting a"}));
    EXPECT_EQ(c.Updates, 1);
    c.Clear();  // an empty collection tells nothing
    EXPECT_EQ(c.Updates, 1);
    EXPECT_EQ(c.Told.size(), 4u);
}

TEST(Events, HandlersCompareByObjectAndMethod)
{
    TTestComponent a(nullptr), b(nullptr);
    TNotifyEvent e1(&a, &TTestComponent::ButtonClick);
    TNotifyEvent e2(&a, &TTestComponent::ButtonClick);
    TNotifyEvent e3(&b, &TTestComponent::ButtonClick);
    TNotifyEvent none;
    EXPECT_TRUE(e1 == e2);
    EXPECT_FALSE(e1 == e3);
    EXPECT_FALSE(bool(none));
    EXPECT_EQ(e1.Object, &a);
    none(&a);  // calling an unassigned handler does nothing
    e3(&a);
    EXPECT_EQ(b.Clicked, &a);
    TMethod raw = e1;
    EXPECT_TRUE(TNotifyEvent(raw) == e1);
    // A handler of another signature does not convert.
    TEvent<int(int)> other(raw);
    EXPECT_FALSE(bool(other));
}

TEST(Variants, TypeCodesAndConversions)
{
    EXPECT_EQ(Variant().VarType(), varEmpty);
    EXPECT_EQ(Variant(1).VarType(), varInteger);
    EXPECT_EQ(Variant::Byte(7).VarType(), varByte);
    EXPECT_EQ(Variant("s").VarType(), varString);
    EXPECT_EQ(Variant::OleStr("s").VarType(), varOleStr);
    EXPECT_EQ(Variant(true).VarType(), varBoolean);
    EXPECT_EQ(Variant(true).AsInteger(), -1);
    EXPECT_EQ(Variant("12").AsInteger(), 12);
    EXPECT_THROW(Variant("x").AsInteger(), EVariantError);
    EXPECT_EQ(Variant::Currency(1.23456).AsCurrencyScaled(), 12346);
    EXPECT_EQ(VarToStr(Variant(false)), "False");
    EXPECT_EQ(VarToStr(Variant::Null()), "");
    EXPECT_TRUE(Variant(1) == Variant(1.0));
    EXPECT_TRUE(Variant("1") == Variant(1));
    EXPECT_FALSE(Variant(1).SameTypeAndValue(Variant(1.0)));
    EXPECT_EQ(Variant(3.7).AsType(varInteger).VarType(), varInteger);
    EXPECT_EQ(Variant(3.7).AsType(varInteger).AsInteger(), 4);
}

TEST(Variants, KindTests)
{
    struct Case {
        Variant v;
        bool integer, ordinal, numeric;
    } cases[] = {
        // clang-format off
        {Variant(1),              true,  true,  true},
        {Variant::Byte(7),        true,  true,  true},
        {Variant::Word(7),        true,  true,  true},
        {Variant(7u),             true,  true,  true},
        {Variant::Int64(-1),      true,  true,  true},
        {Variant(true),           false, true,  false},
        {Variant(1.5),            false, false, true},
        {Variant::Currency(1.5),  false, false, true},
        {Variant::Date(1.5),      false, false, true},
        {Variant("1"),            false, false, false},
        {Variant(),               false, false, false},
        {Variant::Null(),         false, false, false},
        // clang-format on
    };
    for (const Case& c : cases) {
        const std::string kind = Variant::TypeName(c.v.VarType());
        EXPECT_EQ(c.v.IsInteger(), c.integer) << kind;
        EXPECT_EQ(c.v.IsOrdinal(), c.ordinal) << kind;
        EXPECT_EQ(c.v.IsNumeric(), c.numeric) << kind;
    }
}

}  // namespace
