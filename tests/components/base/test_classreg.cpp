// The class and parameter registry, verbs, code designers, text-style sets, the design
// collections and the class utilities.
#include "components/base/zcsystem_classreg.h"
#include "components/base/zcsystem_codedesigner.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// TCrBase, TCrMid and TCrLeaf form one line of descent, while TCrOther shares only TPersistent
// with them. The searches and the common-parent tests rely on exactly this shape.
class TCrBase : public TPersistent {
    QOR_CLASS(TCrBase)
};
class TCrMid : public TCrBase {
    QOR_CLASS(TCrMid)
};
class TCrLeaf : public TCrMid {
    QOR_CLASS(TCrLeaf)
};
class TCrOther : public TPersistent {
    QOR_CLASS(TCrOther)
};
class TCrUnitDesigner : public TCodeDesigner {
    QOR_CLASS(TCrUnitDesigner)
public:
    explicit TCrUnitDesigner(TComponent* o) : TCodeDesigner(o) {}
};
class TCrFormDesigner : public TCodeDesigner {
    QOR_CLASS(TCrFormDesigner)
public:
    explicit TCrFormDesigner(TComponent* o) : TCodeDesigner(o) {}
};
class TCrPaletteA : public TComponent {
    QOR_CLASS(TCrPaletteA)
public:
    explicit TCrPaletteA(TComponent* o) : TComponent(o) {}
};
class TCrPaletteB : public TCrPaletteA {
    QOR_CLASS(TCrPaletteB)
public:
    explicit TCrPaletteB(TComponent* o) : TCrPaletteA(o) {}
};
class TCrHidden : public TComponent {
    QOR_CLASS(TCrHidden)
public:
    explicit TCrHidden(TComponent* o) : TComponent(o) {}
};
class TCrGrouped : public TComponent {
    QOR_CLASS(TCrGrouped)
public:
    explicit TCrGrouped(TComponent* o) : TComponent(o) {}
};
class TCrEditor : public TComponent {
    QOR_CLASS(TCrEditor)
public:
    explicit TCrEditor(TComponent* o) : TComponent(o) {}
};
class TCrPopup : public TComponent {
    QOR_CLASS(TCrPopup)
public:
    explicit TCrPopup(TComponent* o) : TComponent(o) {}
};
class TCrSource : public TComponent {
    QOR_CLASS(TCrSource)
public:
    explicit TCrSource(TComponent* o) : TComponent(o) {}
};

// Takes every registration of the test classes out again.
class ClassRegistry : public ::testing::Test {
protected:
    // The registry is shared by the whole process, so leftovers would be found by the next test's
    // searches. TObject is listed because one test registers at the root, and TVerbObject clears
    // away the verbs. Classes that a test never registered are passed too, so removal has to
    // accept them.
    void TearDown() override
    {
        for (TClass c : {TObject::StaticClass(), TCrBase::StaticClass(), TCrMid::StaticClass(),
                         TCrLeaf::StaticClass(), TCrOther::StaticClass(), TCrUnitDesigner::StaticClass(),
                         TCrFormDesigner::StaticClass(), TVerbObject::StaticClass()})
            UnRegisterClassExt(c);
    }
};

// Records the messages of the component library's range.
class Listener : public TMessageAnswer {
public:
    void Dispatch(TMessage& m) override
    {
        if (m.Msg >= 2000 && m.Msg <= 2100) msgs.push_back(m.Msg);
    }
    std::vector<uint32_t> msgs;
};

int gExecuted = 0;
void executeVerb() { ++gExecuted; }
// Clears only the enabled bit and keeps the others, so a state of vsVisible | vsEnabled comes back
// as vsVisible.
void verbState(TVerbStates& s) { s &= ~vsEnabled; }

}  // namespace

// The third argument is the unit name, the text that GetClassUnit returns for objects of the
// class.
QOR_IMPLEMENT_CLASS(TCrBase, TPersistent, "TestCr") {}
QOR_IMPLEMENT_CLASS(TCrMid, TCrBase, "TestCr") {}
QOR_IMPLEMENT_CLASS(TCrLeaf, TCrMid, "TestCr") {}
QOR_IMPLEMENT_CLASS(TCrOther, TPersistent, "TestCr") {}
QOR_IMPLEMENT_CLASS(TCrUnitDesigner, TCodeDesigner, "TestCr") {}
QOR_IMPLEMENT_CLASS(TCrFormDesigner, TCodeDesigner, "TestCr") {}
QOR_IMPLEMENT_CLASS(TCrPaletteA, TComponent, "TestCr") {}
QOR_IMPLEMENT_CLASS(TCrPaletteB, TCrPaletteA, "TestCr") {}
QOR_IMPLEMENT_CLASS(TCrHidden, TComponent, "TestCr") {}
QOR_IMPLEMENT_CLASS(TCrGrouped, TComponent, "TestCr") {}
QOR_IMPLEMENT_CLASS(TCrEditor, TComponent, "TestCr") {}
QOR_IMPLEMENT_CLASS(TCrPopup, TComponent, "TestCr") {}
QOR_IMPLEMENT_CLASS(TCrSource, TComponent, "TestCr") {}

// ---- registrations and parameters ------------------------------------------------------------

TEST_F(ClassRegistry, ParametersByNameOfClassesAndObjects)
{
    // Names and values are paired by position, and there may be fewer values than names. Here
    // "NoValue" has no partner, so it reads as Null, just like a name that was never registered.
    TObjectParamListItem* item = RegisterClassExt(TCrMid::StaticClass(), {"Scheme", "Level", "NoValue"},
                                                  {Variant("Default"), Variant(3)});
    EXPECT_EQ(item->GetParamByName("SCHEME").AsString(), "Default");
    EXPECT_EQ(item->GetParamByName("level").VarType(), varInteger);
    EXPECT_TRUE(item->GetParamByName("NoValue").IsNull());
    EXPECT_TRUE(item->GetParamByName("Missing").IsNull());
    // Writing looks the name up without regard to case. "LEVEL" therefore replaces the value of
    // "Level", changing it from integer to string, while "Extra" is new and brings the count from
    // 3 to 4.
    item->SetParamByName("LEVEL", Variant("four"));
    item->SetParamByName("Extra", Variant(true));
    EXPECT_EQ(item->GetParamByName("Level").AsString(), "four");
    EXPECT_EQ(item->Params->Count(), 4);
    EXPECT_EQ(item->GetClassPtr(), TCrMid::StaticClass());
    EXPECT_EQ(item->GetObjectPtr(), nullptr);
    EXPECT_TRUE(item->IsClass);
    EXPECT_EQ(item->Group, CurrentGroup);
    EXPECT_EQ(ObjectParamList()->ItemByDataPtr(TCrMid::StaticClass()), item);

    TCrOther obj;
    TObjectParamListItem* objItem = RegisterObjectEx(&obj, {"Scheme"}, {Variant("Default")});
    EXPECT_EQ(objItem->GetObjectPtr(), &obj);
    EXPECT_EQ(objItem->GetClassPtr(), nullptr);
    // Object registrations take no part in class searches.
    EXPECT_EQ(GetItemEx(TObject::StaticClass(), {"Scheme"}, {Variant("Default")}), item);
    // obj lives on the stack and TearDown removes only classes, so the test has to take this
    // registration out itself. Otherwise the registry would keep the address of a dead object.
    UnRegisterClassExt(&obj);
    EXPECT_EQ(ObjectParamList()->ItemByDataPtr(&obj), nullptr);
}

TEST_F(ClassRegistry, ClassRelationsOfTheSearches)
{
    const TParamNames names = {"Kind"};
    const TParamValues values = {Variant("mid")};
    TObjectParamListItem* mid = RegisterClassExt(TCrMid::StaticClass(), names, values);
    // The two searches look in opposite directions. GetItemInherited accepts a registration of the
    // given class or one of its ancestors, so TCrLeaf finds the one on TCrMid. GetItemEx accepts
    // the given class or its descendants, so TCrBase finds it and TCrLeaf does not. GetItemEqual
    // needs the very same class.
    EXPECT_EQ(GetItemInherited(TCrLeaf::StaticClass(), names, values), mid);
    EXPECT_EQ(GetItemInherited(TCrBase::StaticClass(), names, values), nullptr);
    EXPECT_EQ(GetItemEx(TCrBase::StaticClass(), names, values), mid);
    EXPECT_EQ(GetItemEx(TCrLeaf::StaticClass(), names, values), nullptr);
    EXPECT_EQ(GetItemEqual(TCrMid::StaticClass(), names, values), mid);
    EXPECT_EQ(GetItemEqual(TCrLeaf::StaticClass(), names, values), nullptr);
    EXPECT_EQ(GetClassEx(TCrBase::StaticClass(), names, values), TCrMid::StaticClass());
    EXPECT_EQ(GetClassInherited(TCrLeaf::StaticClass(), names, values), TCrMid::StaticClass());
    EXPECT_EQ(GetClassEx(TCrOther::StaticClass(), names, values), nullptr);

    // A registration at the root of every class is inherited by all, equal to none of them.
    TObjectParamListItem* root = RegisterClassExt(TObject::StaticClass(), names, {Variant("root")});
    EXPECT_EQ(GetItemInherited(TCrLeaf::StaticClass(), names, {Variant("root")}), root);
    EXPECT_EQ(GetItemEqual(TCrLeaf::StaticClass(), names, {Variant("root")}), nullptr);

    // Up the parents until something matches, but not past the stop class.
    EXPECT_EQ(GetItemExParent(TCrLeaf::StaticClass(), TCrBase::StaticClass(), names, values), mid);
    TObjectParamListItem* base = RegisterClassExt(TCrBase::StaticClass(), {"Only"}, {Variant(1)});
    // The stop class is still searched: the way goes from TCrLeaf over TCrMid to TCrBase, where
    // "Only" is registered. With TCrMid as the stop class the walk ends one step too early and
    // gives nullptr.
    EXPECT_EQ(GetItemExParent(TCrLeaf::StaticClass(), TCrBase::StaticClass(), {"Only"}, {Variant(1)}), base);
    EXPECT_EQ(GetItemExParent(TCrLeaf::StaticClass(), TCrMid::StaticClass(), {"Only"}, {Variant(1)}),
              nullptr);
}

TEST_F(ClassRegistry, ParameterMatch)
{
    RegisterClassExt(TCrMid::StaticClass(), {"Text", "Number", "Flag"},
                     {Variant("Default Scheme"), Variant(1), Variant(true)});
    // Each row is a search with one name and one value against the registration above. Values must
    // agree in type as well as content, so the text "1" and an Int64 1 both miss the integer 1. A
    // partial compare works both ways: the wanted text may lie inside the stored one or the stored
    // one inside the wanted one. A missing parameter reads as Null, which an empty Variant does
    // not equal.
    struct Case {
        const char* name;
        Variant value;
        TCompareParams cp;
        bool found;
    } cases[] = {
        {"Text", Variant("Default Scheme"), 0, true},
        {"Text", Variant("default scheme"), 0, false},
        {"Text", Variant("DEFAULT SCHEME"), cpIgnoreCase, true},
        {"Text", Variant("Scheme"), cpPartialCompare, true},
        {"Text", Variant("The Default Scheme here"), cpPartialCompare, true},
        {"Text", Variant("scheme"), cpPartialCompare, false},
        {"Text", Variant("scheme"), cpPartialCompare | cpIgnoreCase, true},
        {"Text", Variant::OleStr("Default Scheme"), 0, false},  // another variant type
        {"Number", Variant(1), 0, true},
        {"Number", Variant("1"), cpIgnoreCase, false},
        {"Number", Variant::Int64(1), 0, false},
        {"Number", Variant(2), 0, false},
        {"Flag", Variant(true), 0, true},
        {"Flag", Variant(1), 0, false},
        {"Missing", Variant::Null(), 0, true},
        {"Missing", Variant(), 0, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(GetItemEx(TCrBase::StaticClass(), {c.name}, {c.value}, c.cp) != nullptr, c.found)
            << c.name << " " << VarToStr(c.value) << " " << c.cp;
    // All names must match; a name without a value asks for a missing parameter.
    EXPECT_NE(GetItemEx(TCrBase::StaticClass(), {"Number", "Flag"}, {Variant(1), Variant(true)}), nullptr);
    EXPECT_EQ(GetItemEx(TCrBase::StaticClass(), {"Number", "Flag"}, {Variant(1), Variant(false)}), nullptr);
    // "Flag" has no value here, so the search wants it to be missing. It is registered as true, so
    // nothing matches, although "Number" agrees. In the next search "Missing" really is absent and
    // the registration is found.
    EXPECT_EQ(GetItemEx(TCrBase::StaticClass(), {"Number", "Flag"}, {Variant(1)}), nullptr);
    EXPECT_NE(GetItemEx(TCrBase::StaticClass(), {"Number", "Missing"}, {Variant(1)}), nullptr);
}

TEST_F(ClassRegistry, OrderListsAndRemoval)
{
    TObjectParamListItem* first = RegisterClassExt(TCrLeaf::StaticClass(), {"Scheme"}, {Variant("Classic")});
    // The same class with the same parameters gives a second, separate registration; nothing is
    // merged or replaced. A search for a single item returns the older of the two.
    TObjectParamListItem* second = RegisterClassExt(TCrLeaf::StaticClass(), {"Scheme"}, {Variant("Classic")});
    TObjectParamListItem* other = RegisterClassExt(TCrMid::StaticClass(), {"Scheme"}, {Variant("Classic")});
    EXPECT_EQ(GetItemEx(TCrBase::StaticClass(), {"Scheme"}, {Variant("Classic")}), first);

    TList found;
    GetItemsEx(TCrBase::StaticClass(), {"Scheme"}, {Variant("Classic")}, 0, &found);
    // The list follows the order of registration, not the class hierarchy: both TCrLeaf entries
    // come before the one on TCrMid.
    ASSERT_EQ(found.Count(), 3);
    EXPECT_EQ(found.Get(0), first);
    EXPECT_EQ(found.Get(1), second);
    EXPECT_EQ(found.Get(2), other);

    TList classes;
    classes.Add(nullptr);  // cleared first
    GetRegisteredClasses(TCrMid::StaticClass(), &classes);
    // The list has one entry per registration, not per class: TCrLeaf appears twice and TCrMid
    // once. The next call starts from an empty list again and finds only the two for TCrLeaf.
    ASSERT_EQ(classes.Count(), 3);
    EXPECT_EQ(classes.Get(2), TCrMid::StaticClass());
    GetRegisteredClasses(TCrLeaf::StaticClass(), &classes);
    EXPECT_EQ(classes.Count(), 2);

    UnRegisterClassExt(TCrLeaf::StaticClass());  // every registration of the class
    EXPECT_EQ(ObjectParamList()->ItemByDataPtr(TCrLeaf::StaticClass()), nullptr);
    // Removal goes by the exact class, so the registration on its parent TCrMid survives and is
    // now the first match.
    EXPECT_EQ(GetItemEx(TCrBase::StaticClass(), {"Scheme"}, {Variant("Classic")}), other);
}

TEST_F(ClassRegistry, ForEveryClassWalksBackwardsAndMayChangeTheList)
{
    RegisterClassExt(TCrBase::StaticClass(), {"N"}, {Variant(1)});
    RegisterClassExt(TCrMid::StaticClass(), {"N"}, {Variant(2)});
    RegisterClassExt(TCrOther::StaticClass(), {"N"}, {Variant(3)});
    RegisterClassExt(TCrLeaf::StaticClass(), {"N"}, {Variant(4)});
    std::vector<int> seen;
    Variant r = ForEveryClass(TCrBase::StaticClass(), Variant("p"),
                              [&](TObjectParamListItem* item, const Variant& p, bool&) {
                                  EXPECT_EQ(p.AsString(), "p");
                                  seen.push_back(item->GetParamByName("N").AsInteger());
                                  return Variant(int(seen.size()));
                              });
    // The newest registration comes first. N = 3 belongs to TCrOther, which does not descend from
    // TCrBase, so it is skipped.
    EXPECT_EQ(seen, (std::vector<int>{4, 2, 1}));
    // The result of the walk is what the last call of the iterator returned. Three items were
    // visited, and the third call returned 3.
    EXPECT_EQ(r.AsInteger(), 3);

    // Finish stops; the iterator may remove the registration below it and add new ones.
    seen.clear();
    ForEveryClass(TCrBase::StaticClass(), Variant(),
                  [&](TObjectParamListItem* item, const Variant&, bool& finish) {
                      int n = item->GetParamByName("N").AsInteger();
                      seen.push_back(n);
                      // The walk is at the newest entry when the list changes under it. Removing
                      // TCrOther and TCrMid leaves only N = 1 below, which comes next. The new N =
                      // 5 goes to the end, behind the current position, and is not visited in this
                      // walk.
                      if (n == 4) {
                          UnRegisterClassExt(TCrOther::StaticClass());
                          UnRegisterClassExt(TCrMid::StaticClass());
                          RegisterClassExt(TCrLeaf::StaticClass(), {"N"}, {Variant(5)});
                      }
                      finish = n == 1;
                      return Variant();
                  });
    EXPECT_EQ(seen, (std::vector<int>{4, 1}));
    seen.clear();
    ForEveryClass(TCrBase::StaticClass(), Variant(),
                  [&](TObjectParamListItem* item, const Variant&, bool& finish) {
                      seen.push_back(item->GetParamByName("N").AsInteger());
                      finish = true;
                      return Variant();
                  });
    // The entry added during the previous walk is now the newest and comes first. Setting finish
    // ends the walk after this one call.
    EXPECT_EQ(seen, (std::vector<int>{5}));
}

// ---- verbs, designers, text-style sets -------------------------------------------------------

TEST_F(ClassRegistry, VerbsByNameIgnoringCase)
{
    Listener l;
    RegisterVerb("Cut", &verbState, &executeVerb);
    EXPECT_EQ(l.msgs, (std::vector<uint32_t>{2045}));
    TGetVerbStateProc state = nullptr;
    TExecuteVerbProc execute = nullptr;
    TObjectParamListItem* item = GetVerbProcAddr("CUT", state, execute);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(state, &verbState);
    EXPECT_EQ(execute, &executeVerb);
    TVerbStates s = vsVisible | vsEnabled;
    state(s);
    EXPECT_EQ(s, vsVisible);
    gExecuted = 0;
    // The verb runs although verbState clears vsEnabled: calling by name does not hold execution
    // back because of the state. An unknown name such as "Paste" is ignored, so the counter ends
    // at 1.
    CallVerbByName("cut");
    CallVerbByName("Paste");
    EXPECT_EQ(gExecuted, 1);

    state = &verbState;
    EXPECT_EQ(GetVerbProcAddr("Paste", state, execute), nullptr);
    EXPECT_EQ(state, &verbState);  // left alone

    // A whole array in one bracket: one change at its end.
    l.msgs.clear();
    // Registering the verbs one by one would send a 2045 for each of them. The array goes through
    // one update bracket, so listeners see a single change.
    RegisterVerbArray({{"Copy", nullptr, &executeVerb}, {"Delete", nullptr, nullptr}});
    EXPECT_EQ(l.msgs, (std::vector<uint32_t>{2055, 2053, 2045}));
    ASSERT_NE(GetVerbProcAddr("delete", state, execute), nullptr);
    // For a verb that exists, the outputs are overwritten even with nullptr; for an unknown name
    // they keep their old contents. A caller must therefore check the returned item before using
    // the procedures.
    EXPECT_EQ(state, nullptr);
    EXPECT_EQ(execute, nullptr);
    CallVerbByName("Delete");  // no execute procedure: nothing
    CallVerbByName("Copy");
    // The counter was not reset, so it goes from 1 to 2: only "Copy" had something to execute.
    EXPECT_EQ(gExecuted, 2);
}

TEST_F(ClassRegistry, CodeDesignersByExtension)
{
    RegisterUnitCodeDesigner(TCrUnitDesigner::StaticClass(), "pas");
    RegisterFormCodeDesigner(TCrFormDesigner::StaticClass(), "dfm");
    RegisterUnitCodeDesigner(TCrFormDesigner::StaticClass(), ".htm");  // with a dot: never found
    // The lookup drops a leading dot from the wanted extension and ignores case, but the
    // registered text is compared as it was given. That is why ".htm" above can be reached neither
    // with the dot nor without it.
    EXPECT_EQ(GetUnitCodeDesignerClass(".PAS"), TCrUnitDesigner::StaticClass());
    EXPECT_EQ(GetUnitCodeDesignerClass("pas"), TCrUnitDesigner::StaticClass());
    // Unit and form designers are looked up separately, so an extension registered for units is
    // unknown to the form lookup.
    EXPECT_EQ(GetFormCodeDesignerClass("pas"), nullptr);
    EXPECT_EQ(GetFormCodeDesignerClass("Dfm"), TCrFormDesigner::StaticClass());
    EXPECT_EQ(GetUnitCodeDesignerClass(".htm"), nullptr);
    EXPECT_EQ(GetUnitCodeDesignerClass("htm"), nullptr);
}

TEST_F(ClassRegistry, TextStyleSets)
{
    RegisterClassExt(TCrMid::StaticClass(), {"TextStylesClass.ID", "TextStylesClass.InitName"},
                     {Variant("TextStylesClass.ID"), Variant("Classic")});
    // This one must not count as a text-style set: its value differs from the expected identifier
    // in case, and it has no InitName. It is on the same class as "Classic" to show that freeing
    // the sets removes single registrations and not everything the class has.
    RegisterClassExt(TCrMid::StaticClass(), {"TextStylesClass.ID"}, {Variant("textstylesclass.id")});
    RegisterClassExt(TCrOther::StaticClass(), {"TextStylesClass.ID", "TextStylesClass.InitName"},
                     {Variant("TextStylesClass.ID"), Variant("Twilight")});
    std::vector<std::string> sets;
    EnumTextStylesSets([&sets](const std::string& name) { sets.push_back(name); });
    EXPECT_EQ(sets, (std::vector<std::string>{"Classic", "Twilight"}));
    FreeTextStylesSets();
    sets.clear();
    EnumTextStylesSets([&sets](const std::string& name) { sets.push_back(name); });
    EXPECT_TRUE(sets.empty());
    EXPECT_NE(ObjectParamList()->ItemByDataPtr(TCrMid::StaticClass()), nullptr);  // the other kind stays
}

// ---- design collections ----------------------------------------------------------------------

TEST(DesignCollections, FreeingAGroupFreesExactlyItsItems)
{
    // CurrentGroup is global and is stamped on whatever is registered while it is set. The test
    // switches to a number of its own and puts the old value back before the last registration, so
    // that one belongs to another group.
    const int32_t saved = CurrentGroup;
    CurrentGroup = 4711;
    ClassItems()->RegisterClass(TCrGrouped::StaticClass(), icField);
    RegisterPopupClass(&TypeInfoString, TCrPaletteA::StaticClass(), "Caption", TCrPopup::StaticClass());
    RegisterEditClass(&TypeInfoString, TCrPaletteA::StaticClass(), "Caption", TCrEditor::StaticClass());
    RegisterEditSource(TCrSource::StaticClass());
    CurrentGroup = saved;
    RegisterPopupClass(&TypeInfoInteger, TCrPaletteA::StaticClass(), "Tag", TCrPopup::StaticClass());
    // Counted after all registrations. The expected values are relative because the collections
    // are global and may already hold entries of others.
    const int counts[] = {ClassItems()->Count(), PopupClasses()->Count(), EditClasses()->Count(),
                          EditSourceClasses()->Count()};

    // The group is freed only by this message, with its number in WParam; the test calls none of
    // the collections directly. Each of them has to react to the broadcast and drop its one entry
    // of group 4711.
    BroadCastToNotifiers(nullptr, 2058, WPARAM(4711), 0);
    EXPECT_EQ(ClassItems()->Count(), counts[0] - 1);
    EXPECT_EQ(PopupClasses()->Count(), counts[1] - 1);
    EXPECT_EQ(EditClasses()->Count(), counts[2] - 1);
    EXPECT_EQ(EditSourceClasses()->Count(), counts[3] - 1);
    // The "Tag" entry was registered last, so it must be the last item once the "Caption" entry of
    // the freed group is gone.
    auto* left = static_cast<TPopupClassInfo*>(PopupClasses()->Items(PopupClasses()->Count() - 1));
    EXPECT_EQ(left->PropertyName, "Tag");
    EXPECT_EQ(left->Group, saved);
    UnRegisterPopupClass(&TypeInfoInteger, TCrPaletteA::StaticClass(), "Tag", TCrPopup::StaticClass());
    EXPECT_EQ(PopupClasses()->Count(), counts[1] - 1 - 1);
    // The class can still be found by name after both of its popup entries have been removed, so
    // that registration has a life of its own.
    EXPECT_EQ(GetClass("TCrPopup"), TCrPopup::StaticClass());  // registered by name on the way
}

TEST(DesignCollections, PaletteRegistrationThroughTheHooks)
{
    Listener l;
    RegisterComponents("Samples", {TCrPaletteA::StaticClass(), TCrPaletteB::StaticClass()});
    // One message for the whole call, although two classes were registered.
    EXPECT_EQ(l.msgs, (std::vector<uint32_t>{2069}));
    EXPECT_EQ(GetClass("tcrpalettea"), TCrPaletteA::StaticClass());
    // Registering a class a second time returns the existing item and adds the new category to the
    // ones it has. The page from the first call stays, and the categories become icShowinPalette |
    // icField.
    TClassItem* a = ClassItems()->RegisterClass(TCrPaletteA::StaticClass(), icField);
    EXPECT_EQ(a->Page, "Samples");
    EXPECT_EQ(a->Categories, icShowinPalette | icField);
    RegisterComponents("Other", {TCrPaletteA::StaticClass()});  // the first page stays
    EXPECT_EQ(a->Page, "Samples");

    RegisterNoIcon({TCrHidden::StaticClass()});
    // Marking a class this way does not take its icon away; only RegisterNoIcon does that, as the
    // checks on TCrHidden and TCrPaletteB show.
    RegisterNonActiveX({TCrPaletteB::StaticClass()});
    EXPECT_FALSE(IsIconClass(TCrHidden::StaticClass()));
    EXPECT_TRUE(IsIconClass(TCrPaletteB::StaticClass()));
    EXPECT_TRUE(IsIconClass(TCrSource::StaticClass()));  // not registered: an icon
    TList fields;
    ClassItems()->ListFieldClasses(&fields);
    EXPECT_NE(fields.IndexOf(const_cast<TMetaClass*>(TCrPaletteA::StaticClass())), -1);
    // Only TCrPaletteA was given icField. TCrPaletteB derives from it but does not inherit the
    // category.
    EXPECT_EQ(fields.IndexOf(const_cast<TMetaClass*>(TCrPaletteB::StaticClass())), -1);

    TRegisterComponentsProc hook = RegisterComponentsProc;
    // Without a hook, RegisterComponents has to raise an exception instead of doing nothing.
    // EXPECT_THROW does not end the test on failure, so the hook is put back either way and later
    // tests can register again.
    RegisterComponentsProc = nullptr;
    EXPECT_THROW(RegisterComponents("Samples", {TCrPaletteA::StaticClass()}), EComponentError);
    RegisterComponentsProc = hook;
}

TEST(DesignCollections, EditClassesAndTextEditors)
{
    RegisterTextEditClass(&TypeInfoString, TCrPaletteB::StaticClass(), "Text", TCrEditor::StaticClass());
    EXPECT_TRUE(IsTextEditClass(TCrEditor::StaticClass()));
    EXPECT_FALSE(IsTextEditClass(TCrPopup::StaticClass()));
    // Property names are compared with case here, unlike class and verb names. "text" removes
    // nothing, so TCrEditor still counts as a text editor until the exact "Text" is given.
    UnRegisterEditClass(&TypeInfoString, TCrPaletteB::StaticClass(), "text",
                        TCrEditor::StaticClass());  // exact name
    EXPECT_TRUE(IsTextEditClass(TCrEditor::StaticClass()));
    UnRegisterEditClass(&TypeInfoString, TCrPaletteB::StaticClass(), "Text", TCrEditor::StaticClass());
    EXPECT_FALSE(IsTextEditClass(TCrEditor::StaticClass()));
}

// ---- class utilities -------------------------------------------------------------------------

TEST(ClassUtilities, RegistrationParentsAndModules)
{
    SafeRegisterClass(nullptr);
    // A null class and a class that is already registered must both pass without an exception.
    SafeRegisterClasses({TCrLeaf::StaticClass(), TCrLeaf::StaticClass()});
    EXPECT_EQ(GetClass("TCrLeaf"), TCrLeaf::StaticClass());

    // When one class descends from the other, the ancestor itself is the common parent, whichever
    // argument it is.
    EXPECT_EQ(GetCommonParent(TCrLeaf::StaticClass(), TCrBase::StaticClass()), TCrBase::StaticClass());
    EXPECT_EQ(GetCommonParent(TCrMid::StaticClass(), TCrLeaf::StaticClass()), TCrMid::StaticClass());
    EXPECT_EQ(GetCommonParent(TCrLeaf::StaticClass(), TCrOther::StaticClass()), TPersistent::StaticClass());
    EXPECT_EQ(GetCommonParent(nullptr, TCrOther::StaticClass()), nullptr);
    TList objects;
    EXPECT_EQ(GetCommonClassesParent(&objects), nullptr);
    TCrLeaf leaf;
    TCrMid mid;
    TCrOther other;
    objects.Add(&leaf);
    // A single object gives its own class. Each further object can only move the result up: TCrMid
    // after mid, then TPersistent after other. An empty list has no answer and gives nullptr.
    EXPECT_EQ(GetCommonClassesParent(&objects), TCrLeaf::StaticClass());
    objects.Add(&mid);
    EXPECT_EQ(GetCommonClassesParent(&objects), TCrMid::StaticClass());
    objects.Add(&other);
    EXPECT_EQ(GetCommonClassesParent(&objects), TPersistent::StaticClass());

    EXPECT_EQ(GetClassUnit(&leaf), "TestCr");
    EXPECT_EQ(GetClassUnit(nullptr), "");
    // The address of a function lies inside a loaded module, so one is found. The address of a
    // local variable is on the stack, which belongs to no module.
    EXPECT_NE(GetClassModule(reinterpret_cast<const void*>(&executeVerb)), nullptr);
    int local = 0;
    EXPECT_EQ(GetClassModule(&local), nullptr);
}

TEST(ClassUtilities, GlobalComponentLookup)
{
    // The lambdas below capture nothing, so they can reach the objects of this test only through
    // statics.
    static TComponent* gPrevious = nullptr;
    static TComponent* gFound = nullptr;
    static TObject* gFiler = nullptr;
    TFindGlobalComponent saved = FindGlobalComponent;
    TComponent prev(nullptr), found(nullptr);
    gPrevious = &prev;
    gFound = &found;
    FindGlobalComponent = [](const std::string& name) -> TComponent* {
        return name == "Prev" ? gPrevious : nullptr;
    };

    TList filer;
    auto proc = [](TObject* f, const std::string& name) -> TComponent* {
        gFiler = f;
        return name == "Form2" ? gFound : nullptr;
    };
    ASSERT_TRUE(SetFindGlobalCompProc(proc, &filer));
    // The refused call must not disturb the installed procedure. The filer checked below is still
    // the one from the first call, not nullptr.
    EXPECT_FALSE(SetFindGlobalCompProc(proc, nullptr));  // one at a time
    EXPECT_EQ(FindGlobalComponent("Form2"), &found);
    EXPECT_EQ(gFiler, &filer);
    EXPECT_EQ(FindGlobalComponent("Prev"), nullptr);  // the procedure answers alone
    RemoveFindGlobalCompProc();
    EXPECT_EQ(FindGlobalComponent("Prev"), &prev);  // falls through to the saved lookup
    EXPECT_EQ(FindGlobalComponent("Form2"), nullptr);
    EXPECT_TRUE(SetFindGlobalCompProc(proc, nullptr));
    RemoveFindGlobalCompProc();
    // The lambda installed above returns prev through a static, and prev dies with this test.
    // Leaving it in place would hand later lookups a dangling pointer.
    FindGlobalComponent = saved;
}

TEST(ClassUtilities, SmallHelpers)
{
    static int calls = 0;
    // The static keeps its value when the test is repeated in the same process, so it is set back
    // before counting.
    calls = 0;
    RegisterForDelphi([] { ++calls; });
    RegisterForInstant([] { ++calls; });
    UnderDelphiIDE = true;
    RegisterForInstant([] { ++calls; });
    // The flag is global, so it is switched back at once and does not influence the tests that
    // follow.
    UnderDelphiIDE = false;
    EXPECT_EQ(calls, 2);

    TList* list = CreateList();
    EXPECT_EQ(list->Count(), 0);
    delete list;

    TCollection coll(TCollectionItem::StaticClass());
    TCollectionItem* item = coll.Add();
    EXPECT_EQ(GetColItemDisplayName(nullptr), "");
    EXPECT_EQ(GetColItemDisplayName(item), item->GetDisplayName());
    // There is nothing to check afterwards; the call with nullptr only has to return without
    // touching anything.
    SetColItemDisplayName(nullptr, "x");

    TListWrapper w;
    TCrLeaf a, b;
    w.Add(&b);
    w.Add(&a);
    w.Add(&a);
    // Three calls leave two entries, because adding an object that is already there changes
    // nothing.
    EXPECT_EQ(w.GetCount(), 2);
    EXPECT_TRUE(w.GetObject(0) == &a || w.GetObject(0) == &b);
    // The entries are ordered by address and not by when they were added. Which of the two locals
    // lies lower is up to the compiler, so the index of a is worked out below instead of being
    // assumed.
    EXPECT_LT(reinterpret_cast<uintptr_t>(w.GetObject(0)), reinterpret_cast<uintptr_t>(w.GetObject(1)));
    const int indexOfA = w.GetObject(0) == &a ? 0 : 1;
    // Remove returns the index the object had before it was taken out, and -1 if it is not in the
    // list.
    EXPECT_EQ(w.Remove(&a), indexOfA);
    EXPECT_EQ(w.GetCount(), 1);
    w.Add(TCrLeaf::StaticClass());
    // a was removed above, and the class added since then must not be mistaken for one of its
    // objects.
    EXPECT_EQ(w.Remove(&a), -1);
}
