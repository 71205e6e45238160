// The designer classes and the design utilities: unique and original component names, design
// positions, properties by name, selection and property-information lists, library
// registration through the loader, and the environment-version helpers.
#include "components/base/zcsystem_codedesigner.h"
#include "components/base/zcsystem_design.h"
#include "components/base/zcsystem_designer.h"
#include "components/base/zcsystem_strings.h"
#include "platform/classes/filer.h"
#include "platform/registry.h"

#include <gtest/gtest.h>

#include <set>
#include <vector>

namespace {

// Runs the design-time helpers against small component classes whose properties are published
// through QOR_IMPLEMENT_CLASS, so that lookups by name go through type information. Some helpers
// consult hooks held in global variables (FindGlobalComponent, BuildCompNameFunc,
// CallPropEditProc); a test that installs one sets it back to null, because the checks of the
// unhooked behaviour depend on that. Root objects mostly live on the stack and free the heap
// components they own. The registry tests write their keys first and then call the helper that
// reads them.
const TTypeInfo TypeInfoTDsgnShape = MakeEnumType("TDsgnShape", {"dsCircle", "dsSquare", "dsTriangle"});

// One property each of text, integer, boolean and enumeration type. The list tests count on these
// four plus the inherited Name and Tag, so publishing another one here changes their expected
// results.
class TDsgnSample : public TComponent {
    QOR_CLASS(TDsgnSample)
public:
    explicit TDsgnSample(TComponent* AOwner) : TComponent(AOwner) {}
    std::string Caption;
    int32_t Count = 0;
    bool Enabled = true;
    // Holds the ordinal of a TDsgnShape value, so 2 means dsTriangle.
    int Shape = 0;
};

// Publishes Caption and Enabled as the sample does, Count as text, and a property of its own.
class TDsgnOther : public TComponent {
    QOR_CLASS(TDsgnOther)
public:
    explicit TDsgnOther(TComponent* AOwner) : TComponent(AOwner) {}
    std::string Caption;
    std::string Count;
    bool Enabled = true;
    int32_t Extra = 0;
};

// Publishes nothing of its own; it gives the class filters something to tell apart from a plain
// TComponent and from TDsgnSample.
class TDsgnButton : public TComponent {
    QOR_CLASS(TDsgnButton)
public:
    explicit TDsgnButton(TComponent* AOwner) : TComponent(AOwner) {}
};

// Answers every abstract operation with nothing; used for the base behaviours.
class TDsgnCodeDesigner : public TCodeDesigner {
    QOR_CLASS(TDsgnCodeDesigner)
public:
    explicit TDsgnCodeDesigner(TComponent* AOwner) : TCodeDesigner(AOwner) {}
    void SetStrings(TStrings*) override {}
    TStrings* GetStrings() override { return nullptr; }
    void CreateMethod(const std::string&, const TTypeInfo*) override {}
    void ShowMethod(const std::string&) override {}
    void RenameMethod(const std::string&, const std::string&) override {}
    void DeleteMethod(const std::string&) override {}
    void DeleteEmptyMethods() override {}
    void GetMethods(const TTypeInfo*, TStrings*) override {}
    bool MethodExists(const std::string&) override { return false; }
    // This two-argument overload hides the inherited InsertComponent(TComponent*) in the scope of
    // this class, which is why CodeDesignerBase makes that call through a TCodeDesigner reference.
    void InsertComponent(TComponent*, const std::string&) override {}
    void DeleteComponent(TComponent*) override {}
    void RenameComponent(TComponent*, const std::string&) override {}
    bool ValidIdentifier(const std::string&) override { return false; }
    TMethodState GetMethodState(const std::string&) override { return msNotPresent; }
    void GetUsedUnits(TStrings*, bool) override {}
    void UseUnits(TStrings*, bool) override {}
    void FillWithTemplate(const std::string&, bool) override {}
    std::string TypeToString(int) override { return {}; }

    // A wrong sender is recorded as X = -1, so comparing the stored point checks the sender along
    // with the coordinates.
    void Shown(TObject* Sender, int X, int Y) { shows.push_back({Sender == this ? X : -1, Y}); }
    std::vector<TPoint> shows;
};

// Copies the strings into a vector so that a test can compare content, order and length in one
// expectation.
std::vector<std::string> lines(const TStrings& s)
{
    std::vector<std::string> v;
    for (int i = 0; i < s.Count(); ++i) v.push_back(s[i]);
    return v;
}

}  // namespace

// The order of these entries matters: PropNamesToStrings and the property lists are expected to
// give Caption, Count, Enabled, Shape in this order, after Name and Tag.
QOR_IMPLEMENT_CLASS(TDsgnSample, TComponent, "TestDsgn")
{
    b.Str("Caption", &TDsgnSample::Caption, &TDsgnSample::Caption);
    b.Int("Count", &TDsgnSample::Count, &TDsgnSample::Count);
    b.Bool("Enabled", &TDsgnSample::Enabled, &TDsgnSample::Enabled);
    b.Enum("Shape", &TypeInfoTDsgnShape, &TDsgnSample::Shape, &TDsgnSample::Shape);
}
QOR_IMPLEMENT_CLASS(TDsgnOther, TComponent, "TestDsgn")
{
    // Spelled in lower case, unlike the sample's "Caption", so the list test can show that
    // matching ignores case.
    b.Str("caption", &TDsgnOther::Caption, &TDsgnOther::Caption);
    b.Str("Count", &TDsgnOther::Count, &TDsgnOther::Count);
    b.Bool("Enabled", &TDsgnOther::Enabled, &TDsgnOther::Enabled);
    b.Int("Extra", &TDsgnOther::Extra, &TDsgnOther::Extra);
}
QOR_IMPLEMENT_CLASS(TDsgnButton, TComponent, "TestDsgn") {}
QOR_IMPLEMENT_CLASS(TDsgnCodeDesigner, TCodeDesigner, "TestDsgn") {}

TEST(DesignNames, UniqueNameLooksUpTheOwnerChain)
{
    // app owns form and b2, and form owns b1, so the end of app frees the whole tree.
    TComponent app(nullptr);
    auto* form = new TComponent(&app);
    auto* b1 = new TDsgnButton(form);
    b1->SetName("Button1");
    auto* b2 = new TDsgnButton(&app);
    b2->SetName("Button2");
    // Button1 is taken in form and Button2 in form's owner, so 3 is the first free number.
    EXPECT_EQ(UniqueName(form, "Button"), "Button3");
    EXPECT_EQ(UniqueName(&app, "Button"), "Button1");  // the owner's own components only
    // Without an owner no name is taken and numbering starts at 1.
    EXPECT_EQ(UniqueName(nullptr, "Button"), "Button1");
    EXPECT_FALSE(NameIsUnique(form, "button2"));  // letter case ignored
    EXPECT_TRUE(NameIsUnique(form, "Button3"));
    EXPECT_TRUE(NameIsUnique(nullptr, "Button1"));
}

// In the table below, a suffix is cut when it is an underscore followed by nothing but digits, or
// by nothing at all. "x__7" loses only its last underscore and the digit and gives "x_"; "_1"
// stays whole, since cutting it would leave no name.
TEST(DesignNames, OriginalAndControlNames)
{
    struct Case {
        const char* in;
        const char* original;
    };
    // clang-format off
    const Case cases[] = {
        {"Label_12", "Label"}, {"Label12", "Label12"}, {"Label_", "Label"}, {"A_1", "A"},
        {"_1", "_1"}, {"123", "123"}, {"a_b", "a_b"}, {"x__7", "x_"}, {"", ""},
    };
    // clang-format on
    for (const Case& c : cases) EXPECT_EQ(GetOriginalComponentName(c.in), c.original) << c.in;

    // The part after the first dot and before the second is the control name. With one dot it runs
    // to the end of the text, and without a dot the whole text is returned.
    EXPECT_EQ(ExtractControlName("MSComctlLib.TreeCtrl.2"), "TreeCtrl");
    EXPECT_EQ(ExtractControlName("Lib.Control"), "Control");
    EXPECT_EQ(ExtractControlName("Plain"), "Plain");
    EXPECT_EQ(ExtractControlName(".x."), "x");

    // The word is cut only from the very end of the text as given. Here a blank follows it, so it
    // stays and just the outer blanks are trimmed.
    EXPECT_EQ(ExtractActiveXHint("  Calendar Control "), "Calendar Control");  // ends with a blank
    // At the end the word goes whatever its case, together with the blank before it; a text that
    // is nothing but the word becomes empty.
    EXPECT_EQ(ExtractActiveXHint(" Calendar control"), "Calendar");
    EXPECT_EQ(ExtractActiveXHint("CONTROL"), "");
    EXPECT_EQ(ExtractActiveXHint("Grid"), "Grid");
}

TEST(DesignNames, FindUniqueNameAsksTheGlobalLookup)
{
    EXPECT_EQ(FindUniqueName("Form1"), "");  // no lookup installed
    // Static, like the component below, so that the lambda can use both without capturing
    // anything.
    static std::set<std::string> taken;
    static TComponent someone(nullptr);
    taken = {"Form1", "Form1_1"};
    FindGlobalComponent = [](const std::string& Name) -> TComponent* {
        return taken.count(Name) ? &someone : nullptr;
    };
    // "Form1" and "Form1_1" are both taken, so the count goes on to _2. A free name, as on the
    // next line, comes back without a suffix.
    EXPECT_EQ(FindUniqueName("Form1"), "Form1_2");
    EXPECT_EQ(FindUniqueName("Form2"), "Form2");
    FindGlobalComponent = nullptr;
}

TEST(DesignNames, CompNamesAndBuiltNames)
{
    TComponent root(nullptr);
    root.SetName("Form1");
    auto* module = new TComponent(&root);
    module->SetName("Module");
    (new TDsgnButton(&root))->SetName("Ok");
    new TDsgnButton(&root);  // unnamed: never listed
    (new TDsgnSample(&root))->SetName("Sample");
    (new TDsgnButton(module))->SetName("Inner");

    // Type information for a class acts as the filter: a component is listed when it is of that
    // class or descends from it.
    const TTypeInfo buttons = MakeClassType(&TDsgnButton::StaticClass);
    std::vector<std::string> names;
    // Only components owned directly by the first argument are visited. Module and Sample fail the
    // class filter, and Inner belongs to module, which leaves Ok.
    CompNamesToProc(&root, &root, &buttons, [&](const std::string& s) { names.push_back(s); });
    EXPECT_EQ(names, std::vector<std::string>{"Ok"});
    names.clear();
    TList owners;
    owners.Add(&root);
    owners.Add(module);
    CompListNamesToProc(&owners, &root, &buttons, [&](const std::string& s) { names.push_back(s); });
    // Names are relative to the root: its own component appears bare, while one owned by module
    // gets the prefix "Module.".
    EXPECT_EQ(names, (std::vector<std::string>{"Ok", "Module.Inner"}));
    names.clear();
    const TTypeInfo all = MakeClassType(&TComponent::StaticClass);
    // With no root given, the owner's name is still put in front.
    CompNamesToProc(module, nullptr, &all, [&](const std::string& s) { names.push_back(s); });
    EXPECT_EQ(names, std::vector<std::string>{"Module.Inner"});

    EXPECT_EQ(GetCompName(module), "Module");
    EXPECT_EQ(GetCompName(nullptr), "");
    // The result is the name, a colon and the class name. A non-empty second argument replaces the
    // component's own name, and with neither name the result is empty.
    EXPECT_EQ(BuildCompName(module, ""), "Module: TComponent");
    EXPECT_EQ(BuildCompName(module, "Other"), "Other: TComponent");
    TComponent unnamed(nullptr);
    EXPECT_EQ(BuildCompName(&unnamed, ""), "");
    EXPECT_EQ(BuildCompName(nullptr, "X"), "");
    BuildCompNameFunc = [](TPersistent*, const std::string& Name) { return "hook " + Name; };
    // The hook is asked before the component is looked at, so even a null component gets the
    // hook's answer.
    EXPECT_EQ(BuildCompName(nullptr, "X"), "hook X");
    BuildCompNameFunc = nullptr;
}

TEST(DesignNames, TopLeftLivesInTheDesignWord)
{
    TComponent c(nullptr);
    SetComponentTopLeft(&c, TPoint{10, 20});
    // X sits in the low 16 bits and Y in the high 16, so {10, 20} is stored as 20 * 65536 + 10 =
    // 1310730.
    EXPECT_EQ(GetDesignInfo(&c), (20 << 16) | 10);
    EXPECT_EQ(GetComponentTopLeft(&c), (TPoint{10, 20}));
    // In 16 bits -8 is 0xFFF8. Packing must keep its sign bits out of the Y half, and reading must
    // extend the sign again, or X would come back as 65528.
    SetComponentTopLeft(&c, TPoint{-8, 300});  // a position left of the form survives
    EXPECT_EQ(GetComponentTopLeft(&c), (TPoint{-8, 300}));
    EXPECT_EQ(GetComponentTopLeft(nullptr), TPoint{});

    // A freed component's word goes with it: a new one at the same address starts at 0.
    auto* gone = new TComponent(nullptr);
    SetComponentTopLeft(gone, TPoint{5, 6});
    TComponent* address = gone;
    delete gone;
    auto* fresh = new TComponent(nullptr);
    // The allocator need not hand out the same address again, so the check for a leftover word
    // applies only when it does.
    if (fresh == address) {
        EXPECT_EQ(GetDesignInfo(fresh), 0);
    }
    SetDesignInfo(fresh, 77);
    EXPECT_EQ(GetDesignInfo(fresh), 77);
    fresh->Free();
}

TEST(DesignProps, ByName)
{
    TDsgnSample a(nullptr), b(nullptr);
    EXPECT_TRUE(PropertyExists(&a, "caption"));
    EXPECT_FALSE(PropertyExists(&a, "Missing"));
    EXPECT_FALSE(PropertyExists(nullptr, "Caption"));

    SetPropValue(&a, "Caption", Variant("hello"));
    SetPropValue(&a, "Count", Variant(7));
    // Writing an unknown property or to a null object does nothing; reading either gives an empty
    // Variant, as checked below.
    SetPropValue(&a, "Missing", Variant(1));
    SetPropValue(nullptr, "Count", Variant(1));
    EXPECT_EQ(a.Caption, "hello");
    EXPECT_EQ(GetPropValue(&a, "Count").AsInteger(), 7);
    EXPECT_TRUE(GetPropValue(&a, "Missing").IsEmpty());
    EXPECT_TRUE(GetPropValue(nullptr, "Count").IsEmpty());

    TList objs;
    objs.Add(&a);
    objs.Add(&b);
    SetEnabledControls(&objs, false);
    EXPECT_FALSE(a.Enabled);
    EXPECT_FALSE(b.Enabled);
    SetPropValues(&objs, "Count", Variant(3));
    EXPECT_EQ(b.Count, 3);

    a.Count = 9;
    // The blank after the comma is not part of the second name.
    AssignPropsEx(&a, &b, "Caption, Count");
    EXPECT_EQ(b.Caption, "hello");
    EXPECT_EQ(b.Count, 9);
    a.Caption = "again";
    AssignProps(&a, &a, {"Caption"});  // the same object: nothing
    AssignProps(&a, &b, {"Count"});
    // b keeps "hello" although a.Caption is now "again", because the last call names only Count.
    EXPECT_EQ(b.Caption, "hello");

    TStringList names;
    names.Add("stale");
    // The list is replaced, not extended, so "stale" disappears; a null object, further down,
    // leaves it empty.
    PropNamesToStrings(&a, &names);
    EXPECT_EQ(lines(names),
              (std::vector<std::string>{"Name", "Tag", "Caption", "Count", "Enabled", "Shape"}));
    PropNamesToStrings(nullptr, &names);
    EXPECT_EQ(names.Count(), 0);

    TStringList values;
    values.SetText("Caption=  spaced  \nCount=42\nEnabled=\nShape=2\n");
    b.Enabled = true;
    // Values arrive as text, are trimmed and then converted to the type of the property: "42"
    // becomes an integer and "2" the ordinal of dsTriangle.
    AssignPropsFromStrings(&b, &values);
    EXPECT_EQ(b.Caption, "spaced");
    EXPECT_EQ(b.Count, 42);
    EXPECT_TRUE(b.Enabled);  // an empty value is not assigned
    EXPECT_EQ(b.Shape, 2);

    TStringList enumNames;
    ZcGetEnumTypeValueNames(&TypeInfoTDsgnShape, &enumNames);
    EXPECT_EQ(lines(enumNames), (std::vector<std::string>{"dsCircle", "dsSquare", "dsTriangle"}));
    ZcGetEnumTypeValueNames(&TypeInfoString, &enumNames);  // not an enumeration: unchanged
    EXPECT_EQ(enumNames.Count(), 3);

    // Static so that the hook can write to it without a capture.
    static std::string edited;
    CallPropertyEdit(&a, "Caption");  // no hook: nothing
    CallPropEditProc = [](TObject* Obj, const std::string& Name) { edited = Obj->ClassName() + "." + Name; };
    CallPropertyEdit(&a, "Caption");
    CallPropEditProc = nullptr;
    EXPECT_EQ(edited, "TDsgnSample.Caption");

    // Unlike SetPropValue, which ignores a null object, this call raises on a null dispatch.
    EXPECT_THROW(SetPropByDispatch(nullptr, 1, Variant(1)), Exception);
}

TEST(DesignLists, SelectionsCompareByPosition)
{
    TComponent x(nullptr), y(nullptr);
    auto* a = New<TZcPersistentList>();
    auto* b = New<TZcPersistentList>();
    // The test holds raw pointers, so it takes a reference to each list itself and gives it back
    // with _Release at the end instead of deleting.
    a->_AddRef();
    b->_AddRef();
    EXPECT_TRUE(a->Equals(b));
    a->Add(&x);
    a->Add(&y);
    b->Add(&y);
    EXPECT_FALSE(a->Equals(b));
    b->Add(&x);
    EXPECT_FALSE(a->Equals(b));  // same objects, other order
    EXPECT_EQ(a->GetCount(), 2);
    EXPECT_EQ(a->Get(1), &y);
    EXPECT_FALSE(a->Equals(nullptr));
    a->_Release();
    b->_Release();
}

TEST(DesignLists, PropInfoListIntersection)
{
    TDsgnSample sample(nullptr);
    TDsgnOther other(nullptr);
    IZcPropInfoListPtr list = ZcCreatePropInfoList(&sample, tkProperties);
    // Name and Tag from TComponent plus the four properties of the sample.
    ASSERT_EQ(list->GetCount(), 6);
    EXPECT_TRUE(list->Contains(GetPropInfo(&other, "Caption")));  // same type, name case ignored
    EXPECT_FALSE(list->Contains(GetPropInfo(&other, "Count")));   // text, not an integer
    EXPECT_FALSE(list->Contains(nullptr));

    IZcPropInfoListPtr others = ZcCreatePropInfoList(&other, tkProperties);
    // An entry stays when the other list has one of the same name and type. Count drops out for
    // its type and Shape because TDsgnOther has none; the order and the spelling are those of the
    // list being reduced.
    list->Intersect(others.get());
    std::vector<std::string> kept;
    for (int i = 0; i < list->GetCount(); ++i) kept.push_back(list->Get(i)->Name);
    EXPECT_EQ(kept, (std::vector<std::string>{"Name", "Tag", "Caption", "Enabled"}));

    list->Delete(0);
    EXPECT_EQ(list->Get(0)->Name, "Tag");
    // Three entries are left after the first Delete, so index 3 is one past the end.
    EXPECT_THROW(list->Delete(3), EListError);
    // The second argument is a set with one bit per type kind, so a single kind is passed as a
    // shifted bit.
    EXPECT_EQ(ZcCreatePropInfoList(&sample, 1u << tkString)->GetCount(), 2);  // Name and Caption
    // A null object gives an empty list rather than a null pointer.
    EXPECT_EQ(ZcCreatePropInfoList(nullptr, tkAny)->GetCount(), 0);
}

TEST(DesignLibraries, RegistrationThroughTheLoader)
{
    EXPECT_NO_THROW(RegisterOCX(DESIGN_OCX_OK));
    struct Case {
        std::string file;
        std::string message;
    };
    const std::string failing = DESIGN_OCX_FAILING;
    const std::string missing = "/nonexistent/control.so";
    // One case for each stage at which registration can stop: loading the file, finding
    // DllRegisterServer in it, and the call itself. The C library loads but exports no such
    // function, which makes it the second case.
    const Case cases[] = {
        {missing, "Failed to load \"" + missing + "\""},
        {"libc.so.6", "DllRegisterServer procedure not found in \"libc.so.6\""},
        {failing, "Call to DllRegisterServer failed in \"" + failing + "\""},
    };
    for (const Case& c : cases) {
        try {
            RegisterOCX(c.file);
            // Reached only when nothing was thrown; the failure is recorded and the loop goes on
            // to the remaining cases.
            ADD_FAILURE() << c.file << " registered";
        } catch (const Exception& e) {
            EXPECT_EQ(e.Message, c.message);
        }
    }
}

TEST(DesignLibraries, TypeLibraryNameFromTheRegistry)
{
    const TGUID guid = StringToGUID("{00025E01-0000-0000-C000-000000000046}");
    EXPECT_EQ(GetTypeLibName(guid), "");
    qor::platform::TRegistry reg;
    reg.SetRootKey(qor::platform::HKEY_CLASSES_ROOT);
    // Passing true creates the key when it does not exist.
    ASSERT_TRUE(reg.OpenKey("TypeLib\\" + GUIDToString(guid) + "\\5.0", true));
    reg.WriteString("", "Data Access Objects 5.0");
    // The leading backslash makes the path start at the root key; without it the path would be
    // taken relative to the 5.0 key just opened.
    ASSERT_TRUE(reg.OpenKey("\\TypeLib\\" + GUIDToString(guid) + "\\4.0", true));
    reg.WriteString("", "Data Access Objects 4.0");
    // 5.0 was created before 4.0, so the first key is decided by the order of the subkeys and not
    // by the order of creation.
    EXPECT_EQ(GetTypeLibName(guid), "Data Access Objects 4.0");  // the first version key
}

TEST(DesignVersions, NamesTypesAndFolders)
{
    // Blanks and letter case are ignored, and the unknown X9 is skipped without spoiling the rest.
    // Each known version sets the bit of its number.
    EXPECT_EQ(StrToDelphiVers(" d3 , C5,D6,X9"), (1u << dvD3) | (1u << dvC5) | (1u << dvd6));
    EXPECT_EQ(StrToDelphiVers(""), 0u);
    TDelphiVer v = dvD2;
    // VER120 is the define of Delphi 4; it decides the result although VER130 is present too.
    EXPECT_TRUE(ZcGetDelphiVerFromDefinesStr("DEBUG; VER120;VER130", v));
    EXPECT_EQ(v, dvD4);
    EXPECT_FALSE(ZcGetDelphiVerFromDefinesStr("DEBUG", v));

    // clang-format off
    const char* const types[] = {"", "", "Smallint", "Longint", "Single", "Double", "Currency",
        "TDateTime", "PWideChar", "Pointer", "Integer", "WordBool", "Variant", "Pointer", "PWideChar", ""};
    // clang-format on
    for (int i = 0; i < 16; ++i) EXPECT_EQ(ConvertDelphiTypeToString(i), types[i]) << i;
    // Numbers just outside 0 to 15, on either side, give an empty string.
    EXPECT_EQ(ConvertDelphiTypeToString(16), "");
    EXPECT_EQ(ConvertDelphiTypeToString(-1), "");
    EXPECT_FALSE(CompiledWithPackages());

    qor::platform::TRegistry reg;
    reg.SetRootKey(qor::platform::HKEY_LOCAL_MACHINE);
    ASSERT_TRUE(reg.OpenKey("Software\\Borland\\Delphi\\3.0", true));
    // RootDir is the folder that the source directories for this version are built from, hence
    // "/opt/d3/Doc" below.
    reg.WriteString("RootDir", "/opt/d3");
    TStringList dirs;
    dirs.Add("stale");
    ZcGetDelphiSourceDirsAsStrings(dvD3, &dirs);
    // An ASSERT, because the next check indexes the list and must not run on an empty one.
    ASSERT_GT(dirs.Count(), 2);
    EXPECT_EQ(dirs[0], "/opt/d3/Doc");

    TStringList paths;
    paths.SetText("/opt/d3/Source/Vcl/\n/home/me/src\n/opt/d3/Doc\n/opt/d3/doc\n\n");
    // The Vcl folder matches despite its trailing slash, and "/opt/d3/Doc" matches exactly.
    // "/opt/d3/doc" stays because paths are compared with regard to case, and the empty line is
    // kept.
    ZcRemoveVCLPaths(&paths, dvD3);
    EXPECT_EQ(lines(paths), (std::vector<std::string>{"/home/me/src", "/opt/d3/doc", ""}));
    // An empty line stays empty; a slash added to it would turn it into the root folder.
    ZcAddSlashInStrings(&paths);
    EXPECT_EQ(lines(paths), (std::vector<std::string>{"/home/me/src/", "/opt/d3/doc/", ""}));
}

TEST(DesignClasses, CodeDesignerBase)
{
    TDsgnCodeDesigner d(nullptr);
    d.ShowSource(1, 2);  // no handler: nothing
    d.OnShowSource = TShowSourceEvent(&d, &TDsgnCodeDesigner::Shown);
    TCodeDesigner& base = d;
    base.ShowSource(4, 9);
    EXPECT_EQ(d.shows, std::vector<TPoint>{(TPoint{4, 9})});
    EXPECT_EQ(base.GetSyntaxParserClass(), nullptr);
    EXPECT_FALSE(base.AutoFillUses());
    base.RenameModule("Unit1", "Unit2");
    EXPECT_EQ(base.GetDelimiters(), "/{}+-*():=,;><$.#[]^@&~|%'");
    EXPECT_EQ(base.Root, nullptr);
    // TDsgnCodeDesigner publishes nothing itself, so the event is found through its ancestors'
    // type information.
    PPropInfo event = GetPropInfo(&d, "OnShowSource");
    ASSERT_NE(event, nullptr);
    EXPECT_EQ(event->Kind(), tkMethod);

    // The owner's InsertComponent stays reachable beside the designer's own.
    TComponent c(nullptr);
    base.InsertComponent(&c);
    EXPECT_EQ(c.GetOwnerComponent(), &d);
    // Undoes the insertion, so that the stack object c is not left in the list of d.
    base.RemoveComponent(&c);
}
