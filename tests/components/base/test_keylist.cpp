// Tests of key lists and keyboard schemes.
#include "components/base/zccommon_keys.h"

#include <gtest/gtest.h>

namespace {
// Covers two separate lookups: key bindings in a TKeyList, and keyboard schemes registered per
// component class. Target offers two methods so that bindings on the same key can differ, and the
// tests compare the TKeyData pointers returned by the Add calls to see which binding was found.
// SchemeHost and SchemeChild form the small class chain that the scheme lookup climbs.
struct Target : TObject {
    int a = 0, b = 0;
    void A() { ++a; }
    void B() { ++b; }
};
class SchemeHost : public TComponent {
    QOR_CLASS(SchemeHost)
public:
    using TComponent::TComponent;
};
class SchemeChild : public SchemeHost {
    QOR_CLASS(SchemeChild)
public:
    using SchemeHost::SchemeHost;
};
void classicScheme(TObject*) {}
}  // namespace

QOR_IMPLEMENT_CLASS(SchemeHost, TComponent, "test") {}
QOR_IMPLEMENT_CLASS(SchemeChild, SchemeHost, "test") {}

TEST(KeyList, TheNewestBindingWinsAndChangesForgetTheLastHit)
{
    Target t;
    TKeyList list;
    TKeyData* first = list.AddSimpleKey('S', ssCtrl, TKeyboardMethod(&t, &Target::A));
    TKeyData* second = list.AddSimpleKey('S', ssCtrl, TKeyboardMethod(&t, &Target::B));
    EXPECT_EQ(list.FindKeyData('S', ssCtrl, 0), second);
    EXPECT_EQ(list.LastFound(), second);
    // Deleting must also drop the remembered hit, which would otherwise point at a removed entry.
    // The older binding then answers again.
    list.Delete(second->GetIndex());
    EXPECT_EQ(list.LastFound(), nullptr);
    EXPECT_EQ(list.FindKeyData('S', ssCtrl, 0), first);

    // Inside an open update too: the cache answers only what the scan would.
    list.BeginUpdate();
    TKeyData* third = list.AddSimpleKey('S', ssCtrl, nullptr);
    EXPECT_EQ(list.FindKeyData('S', ssCtrl, 0), third);
    list.EndUpdate();
}

TEST(KeyList, StatesAndShiftMatchExactly)
{
    TKeyList list;
    TKeyData* all = list.AddAllKey(VK_F6, 0, nullptr);
    TKeyData* simple = list.AddSimpleKey(VK_F7, 0, nullptr);
    // A binding made with AddAllKey answers in all three states, one made with AddSimpleKey only
    // in state 0.
    for (uint8_t s : {0, 1, 2}) EXPECT_EQ(list.FindKeyData(VK_F6, 0, s), all);
    EXPECT_EQ(list.FindKeyData(VK_F7, 0, 0), simple);
    EXPECT_EQ(list.FindKeyData(VK_F7, 0, 1), nullptr);
    list.AddSimpleKey('K', ssCtrl, nullptr);
    EXPECT_EQ(list.FindKeyData('K', ssCtrl | ssShift, 0), nullptr);
    TKeyData copy(nullptr);
    copy.Assign(simple);
    EXPECT_EQ(copy.Key, VK_F7);
}

TEST(KeyList, SchemesAreFoundForDescendantsIgnoringCase)
{
    RegisterKeyboardInitProc(SchemeHost::StaticClass(), "Classic", &classicScheme);
    EXPECT_EQ(GetKeyboardInitProc(SchemeChild::StaticClass(), "classic"), &classicScheme);
    EXPECT_EQ(GetKeyboardInitProc(SchemeChild::StaticClass(), "Brief"), nullptr);
    // The search goes from the given class up to its ancestors, so a scheme of SchemeHost is not
    // found for TComponent above it.
    EXPECT_EQ(GetKeyboardInitProc(TComponent::StaticClass(), "Classic"), nullptr);
}
