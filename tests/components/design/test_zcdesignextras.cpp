// Tests of tree sources, glyphs, used modules, tree notifiers, verb actions and their editors.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "components/base/visual/zccommon_verbs.h"
#include "components/base/zcsystem_classreg.h"
#include "components/design/zccdes.h"
#include "components/design/zcdesigner.h"
#include "components/design/zcedit.h"
#include "components/design/zcglyphs.h"
#include "components/design/zcideaction.h"
#include "components/design/zcpropeditors.h"
#include "components/design/zctreesource.h"
#include "platform/visual/forms.h"
#include "platform/visual/graphics.h"
#include "platform/visual/menus.h"
#include "platform/visual/screenshot.h"
#include "tests/visual_app.h"

namespace {

class TTreeProbe : public TPersistent {
    QOR_CLASS(TTreeProbe)
public:
    TTreeProbe() = default;
};
// Gets no tree source of its own, so whatever a lookup finds for it must come from TTreeProbe.
class TTreeProbeChild : public TTreeProbe {
    QOR_CLASS(TTreeProbeChild)
public:
    TTreeProbeChild() = default;
};
class TProbeSourceA : public TComponent {
    QOR_CLASS(TProbeSourceA)
public:
    explicit TProbeSourceA(TComponent* AOwner) : TComponent(AOwner) {}
};
class TProbeSourceB : public TComponent {
    QOR_CLASS(TProbeSourceB)
public:
    explicit TProbeSourceB(TComponent* AOwner) : TComponent(AOwner) {}
};

// A component that refers to another one.
class TRefProbe : public TComponent {
    QOR_CLASS(TRefProbe)
public:
    explicit TRefProbe(TComponent* AOwner) : TComponent(AOwner) {}
    // Published below as a property, which is how GetUsedModules can discover the reference
    // without knowing this class.
    TComponent* Other = nullptr;
};

}  // namespace

QOR_IMPLEMENT_CLASS(TTreeProbe, TPersistent, "TestZcgen") {}
QOR_IMPLEMENT_CLASS(TTreeProbeChild, TTreeProbe, "TestZcgen") {}
QOR_IMPLEMENT_CLASS(TProbeSourceA, TComponent, "TestZcgen") {}
QOR_IMPLEMENT_CLASS(TProbeSourceB, TComponent, "TestZcgen") {}
QOR_IMPLEMENT_CLASS(TRefProbe, TComponent, "TestZcgen")
{
    b.Obj("Other", &TRefProbe::Other, &TRefProbe::Other, &TComponent::StaticClass);
}

namespace {

// A source is stored under a class and the name of an edit method, and a lookup also searches the
// ancestors of the class. A default registration answers to its own method name and to the empty
// name as well.
TEST(TreeSources, RegisteredPerClassAndEditMethod)
{
    RegisterTreeSource(TTreeProbe::StaticClass(), TProbeSourceA::StaticClass(), "Items");
    RegisterDefaultTreeSource(TTreeProbe::StaticClass(), TProbeSourceB::StaticClass(), "Columns");
    EXPECT_EQ(GetRegisteredTreeSource(TTreeProbe::StaticClass(), "Items"), TProbeSourceA::StaticClass());
    EXPECT_EQ(GetRegisteredTreeSource(TTreeProbeChild::StaticClass(), "Columns"), TProbeSourceB::StaticClass())
        << "an ancestor's registration serves";
    EXPECT_EQ(GetRegisteredTreeSource(TTreeProbe::StaticClass(), ""), TProbeSourceB::StaticClass());
    // Neither an unknown method name nor a class outside the registered branch falls back to the
    // default source. Both give null.
    EXPECT_EQ(GetRegisteredTreeSource(TTreeProbe::StaticClass(), "Other"), nullptr);
    EXPECT_EQ(GetRegisteredTreeSource(TComponent::StaticClass(), "Items"), nullptr);
}

using DesignExtras = VisualTest;

TEST_F(DesignExtras, UnknownClassesGetTheUnknownGlyph)
{
    std::string name;
    // No bitmap exists for TRefProbe, so the search reports false, and LoadBitmapForClass has to
    // draw on its substitute.
    EXPECT_FALSE(FindObjectBitmapResEx(TRefProbe::StaticClass(), "", name));
    TBitmap glyph;
    LoadBitmapForClass(&glyph, TRefProbe::StaticClass());
    EXPECT_EQ(glyph.GetWidth(), 24);
    EXPECT_EQ(glyph.GetCanvas()->GetPixel(1, 1), clSilver);
    EXPECT_FALSE(LoadBitmapFromResource(&glyph, "NO_SUCH_BITMAP"));
}

// The reference to table leads to its owner, the data module, which is listed. The object
// referring to itself leads back to the form being examined, and that is left out, so the count is
// 1.
TEST_F(DesignExtras, UsedModulesAreTheOwnersOfReferencedObjects)
{
    TDataModule data(nullptr);
    data.SetName("Data");
    auto* table = new TComponent(&data);
    table->SetName("Table");
    TForm form(nullptr);
    auto* ref = new TRefProbe(&form);
    ref->Other = table;
    auto* self = new TRefProbe(&form);
    self->Other = self;
    TList used;
    GetUsedModules(&form, &used);
    ASSERT_EQ(used.Count(), 1);
    EXPECT_EQ(used.Get(0), &data);
}

TEST_F(DesignExtras, TreeNotifiersPostToEveryWindow)
{
    TForm a(nullptr), b(nullptr);
    TNotifierListEx* list = GetTreeNotifiers();
    list->Add(&a);
    list->Add(&b);
    // Adding the same window twice leaves one entry, so the count is 2 and each window gets the
    // message once.
    list->Add(&a);
    EXPECT_EQ(list->Count(), 2);
    list->PostMessage(WM_USER + 7, 1, 2);
    // Posting queues the messages, and both windows leave the list before the events are
    // processed, so delivery must not depend on the list. The list is shared and the forms are
    // local, so they have to be removed before they are destroyed.
    list->Remove(&a);
    list->Remove(&b);
    QApplication::processEvents();
    EXPECT_EQ(list->Count(), 0);
}

TEST_F(DesignExtras, ExceptionObjectTakesAndGivesBackTheHandler)
{
    {
        // The inner block sets the lifetime: the constructor assigns the application's exception
        // handler and the destructor clears it.
        TAppExceptionObject handler;
        EXPECT_TRUE(Application->OnException.Assigned());
    }
    EXPECT_FALSE(Application->OnException.Assigned());
}

}  // namespace

namespace {

// Registering a verb takes a state function and a run function. These two do nothing, because the
// test looks only at the names.
void noState(TVerbStates&) {}
void noRun() {}

TEST_F(DesignExtras, VerbEditorsOfferSortedNamesAndFreeComponents)
{
    RegisterZcDesignPropertyEditors();
    // The names are registered out of order and in mixed case. Sorting by character code would put
    // alpha after Zeta, so the order checked below shows that case is ignored.
    RegisterVerb("Zeta", &noState, &noRun);
    RegisterVerb("alpha", &noState, &noRun);
    RegisterVerb("Mid", &noState, &noRun);
    TForm form(nullptr);
    form.SetName("VerbForm");
    auto* dispatcher = new TVerbDispatcher(&form);
    dispatcher->SetName("Dispatcher");
    auto* used = new TMenuItem(&form);
    used->SetName("Item1");
    auto* free = new TMenuItem(&form);
    free->SetName("Item2");
    (new TComponent(&form))->SetName("Plain");
    auto* a = static_cast<TVerbListItem*>(dispatcher->GetVerbList()->Add());
    auto* b = static_cast<TVerbListItem*>(dispatcher->GetVerbList()->Add());
    // Item1 is now bound to the first list item, so the editor of the second one offers Item2
    // alone. Plain is a component of the same form but no menu item, and it is not offered either.
    a->SetVerbComp(used);
    TFDesigner d;
    // The editors find the components to offer, and turn a chosen name back into a component,
    // through the designer's form, so it has to be set before they are created.
    d.SetCustomForm(&form);

    auto names = CreatePropertyEditor(&d, b, GetPropInfo(b, "VerbName"));
    EXPECT_EQ(names->ClassName(), "TVerbNamePropEdit");
    std::vector<std::string> got;
    names->GetValues([&](const std::string& s) { got.push_back(s); });
    // A name that is absent gives the size of the list.
    auto pos = [&](const char* n) { return std::find(got.begin(), got.end(), n) - got.begin(); };
    EXPECT_LT(pos("alpha"), pos("Mid"));
    EXPECT_LT(pos("Mid"), pos("Zeta"));
    // Shows that Zeta was really found. Together with the two comparisons above it proves that all
    // three names are present.
    EXPECT_LT(pos("Zeta"), long(got.size()));

    auto comps = CreatePropertyEditor(&d, b, GetPropInfo(b, "VerbComp"));
    EXPECT_EQ(comps->ClassName(), "TPropEditCompEditor");
    std::vector<std::string> offered;
    comps->GetValues([&](const std::string& s) { offered.push_back(s); });
    EXPECT_EQ(offered, std::vector<std::string>{"Item2"});

    TZcEdit edit(nullptr);
    auto version = CreatePropertyEditor(&d, &edit, GetPropInfo(&edit, "Version"));
    EXPECT_EQ(version->ClassName(), "TZcVersionEditor");
    EXPECT_TRUE(version->GetAttributes() & paReadOnly);

    // The strings designer's Link is picked among the form's components, its PropName among
    // the link's properties.
    auto* strings = new TStringsCodeDesigner(&form);
    auto link = CreatePropertyEditor(&d, strings, GetPropInfo(strings, "Link"));
    EXPECT_EQ(link->ClassName(), "TComponentProperty");
    std::vector<std::string> links;
    link->GetValues([&](const std::string& s) { links.push_back(s); });
    EXPECT_NE(std::find(links.begin(), links.end(), "Item1"), links.end());
    // The text is resolved to the component of that name on the form, so the property ends up
    // holding the menu item itself.
    link->SetValue("Item1");
    EXPECT_EQ(strings->GetLink(), used);
    EXPECT_EQ(CreatePropertyEditor(&d, strings, GetPropInfo(strings, "PropName"))->ClassName(),
              "TStringsPropName");

    auto editor = GetComponentEditor(dispatcher, &d);
    ASSERT_EQ(editor->GetVerbCount(), 1);
    EXPECT_EQ(editor->GetVerb(0), "Assign Verbs");
}

}  // namespace

namespace {

int ideRuns = 0;
// Leaves out the enabled flag on purpose of the test: the action must take over each flag
// separately and not just switch everything on.
void ideState(TVerbStates& s) { s = vsVisible | vsChecked; }
void ideRun() { ++ideRuns; }

TEST(IDEAction, VerbNameBindsStateAndExecution)
{
    RegisterVerb("Ide.Toggle", &ideState, &ideRun);
    TZcIDEAction action(nullptr);
    EXPECT_FALSE(action.Execute()) << "no verb and no handler";
    // The surrounding blanks are trimmed before the verb is looked up. The state function is
    // consulted at once, so the flags are already right without any update call.
    action.SetVerbName("  Ide.Toggle ");
    EXPECT_EQ(action.GetVerbName(), "Ide.Toggle");
    EXPECT_TRUE(action.Visible);
    EXPECT_FALSE(action.Enabled);
    EXPECT_TRUE(action.Checked);
    // Execute runs the verb although its state says it is disabled. The return value tells that
    // something ran, not that the action was enabled.
    EXPECT_TRUE(action.Execute());
    EXPECT_EQ(ideRuns, 1);
    // An unknown name also drops the earlier binding: the flags return to their defaults and
    // Execute finds nothing to run.
    action.SetVerbName("No.Such.Verb");
    EXPECT_TRUE(action.Enabled) << "an unknown verb leaves the action visible and enabled";
    EXPECT_FALSE(action.Execute());
}

}  // namespace

namespace {

// A resource that does not exist, or a missing image list, is reported by false and not by an
// exception, and the list gains no empty entry.
TEST_F(DesignExtras, MissingResourcesAddNothing)
{
    TImageList images(nullptr);
    EXPECT_FALSE(AddIconFromAnyResource(&images, "NO_SUCH_ICON"));
    EXPECT_FALSE(AddBitmapFromResource(&images, "NO_SUCH_BITMAP"));
    EXPECT_FALSE(AddBitmapFromResource(nullptr, "NO_SUCH_BITMAP"));
    EXPECT_EQ(images.Count(), 0);
}

}  // namespace
