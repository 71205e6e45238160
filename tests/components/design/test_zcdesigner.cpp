// Tests of form designer support: property editors by path, selection, notifiers, popups.
#include <gtest/gtest.h>

#include <unistd.h>

#include <QTimer>

#include <algorithm>
#include <climits>
#include <filesystem>
#include <string>
#include <vector>

#include "components/base/zccommon_filer.h"
#include "components/base/zcsystem_broadcast.h"
#include "components/base/zcsystem_design.h"
#include "components/base/zcsystem_files.h"
#include "components/design/zcdesigner.h"
#include "components/design/zcedit.h"
#include "components/design/zceditors.h"
#include "components/design/zcfieldsselectdlg.h"
#include "components/design/zcpropeditors.h"
#include "platform/classes/filer.h"
#include "platform/classes/streams.h"
#include "platform/classes/sysutils.h"
#include "platform/uiservice.h"
#include "platform/visual/menus.h"
#include "tests/foreign_links.h"
#include "tests/test_files.h"
#include "tests/visual_app.h"

namespace {

// A component with a variant, a file name and a component reference.
class TDesignProbe : public TComponent {
    QOR_CLASS(TDesignProbe)
public:
    explicit TDesignProbe(TComponent* AOwner) : TComponent(AOwner) {}
    Variant Value;
    std::string FileName;
    TComponent* Buddy = nullptr;
};

}  // namespace

// The names given here are the ones the tests look up through GetPropertyEditor and GetPropInfo.
// The same member pointer serves as getter and setter, so an editor's write lands straight in the
// field and a test can check it there.
QOR_IMPLEMENT_CLASS(TDesignProbe, TComponent, "TestZcgen")
{
    b.Var("Value", &TDesignProbe::Value, &TDesignProbe::Value);
    b.Str("FileName", &TDesignProbe::FileName, &TDesignProbe::FileName);
    b.Obj("Buddy", &TDesignProbe::Buddy, &TDesignProbe::Buddy, &TComponent::StaticClass);
}

namespace {

struct Designer : VisualTest {
    // Runs before each test, so InitZcDesignUnit is called many times in one process and has to
    // bear being repeated. The tests look up property editors without registering them, so they
    // depend on this call.
    void SetUp() override
    {
        VisualTest::SetUp();
        InitZcDesignUnit();
    }
};

// A path is split at its dots and matched without regard to case. A lookup that fails yields an
// empty result instead of an exception, so callers have to test the result before using it.
TEST_F(Designer, PropertyEditorsByPath)
{
    TForm form(nullptr);
    auto* edit = new TZcEdit(&form);
    edit->SetParent(&form);
    // The path goes from the edit to its Font object and on to that object's Size, so the editor
    // works on the font and not on the edit. That is why 14 is read back through GetFont.
    auto size = GetPropertyEditor(edit, "font.size");
    ASSERT_TRUE(size);
    EXPECT_EQ(size->ClassName(), "TFontSizePropEdit");
    std::vector<std::string> sizes;
    size->GetValues([&](const std::string& s) { sizes.push_back(s); });
    EXPECT_EQ(sizes.front(), "8");
    EXPECT_EQ(sizes.back(), "72");
    size->SetValue("14");
    EXPECT_EQ(edit->GetFont()->GetSize(), 14);

    auto color = GetPropertyEditor(edit, "Color");
    ASSERT_TRUE(color);
    // Colours pass through the editor as constant names in both directions: the window colour
    // reads as clWindow, and the text clRed is stored as the colour value.
    EXPECT_EQ(color->GetValue(), "clWindow");
    color->SetValue("clRed");
    EXPECT_EQ(edit->GetColor(), clRed);

    // Three ways to miss: an unknown first name, an unknown name after a step that resolves, and
    // no component at all.
    EXPECT_FALSE(GetPropertyEditor(edit, "NoSuch"));
    EXPECT_FALSE(GetPropertyEditor(edit, "Font.NoSuch"));
    EXPECT_FALSE(GetPropertyEditor(nullptr, "Color"));
    CallPropertyEditor(edit, "NoSuch");  // nothing happens

    // A value of the wrong kind is refused and the property keeps its value.
    auto buttons = GetPropertyEditor(edit, "NumButtons");
    ASSERT_TRUE(buttons);
    // The exception depends on the kind of property. Text that is no number gives EConvertError,
    // while a word that is no boolean value gives EPropertyError, so code that handles refused
    // input has to expect both.
    EXPECT_THROW(buttons->SetValue("two"), EConvertError);
    EXPECT_EQ(edit->GetNumButtons(), 1);
    auto flat = GetPropertyEditor(edit, "Flat");
    EXPECT_THROW(flat->SetValue("maybe"), EPropertyError);
    EXPECT_FALSE(edit->GetFlat());
}

// The base library links no widgets; the design unit's start installs its control tests.
TEST_F(Designer, ControlTestsOfTheBaseLibrary)
{
    // Both are function pointers, and the checks below call through them. A null pointer has to
    // end the test here and not crash it.
    ASSERT_TRUE(ZcObjectIsControl && ZcObjectIsWinControl);
    TForm form(nullptr);
    auto* label = new TLabel(&form);
    auto* plain = new TComponent(&form);
    // The cases go from most to least specific: a form is a control with a window, a label is a
    // control without one, a plain component is neither, and null is answered with false.
    EXPECT_TRUE(ZcObjectIsControl(&form) && ZcObjectIsWinControl(&form));
    EXPECT_TRUE(ZcObjectIsControl(label));
    EXPECT_FALSE(ZcObjectIsWinControl(label));
    EXPECT_FALSE(ZcObjectIsControl(plain) || ZcObjectIsWinControl(plain));
    EXPECT_FALSE(ZcObjectIsControl(nullptr) || ZcObjectIsWinControl(nullptr));
}

TEST_F(Designer, VariantEditorAndItsType)
{
    TDesignProbe p(nullptr);
    auto value = GetPropertyEditor(&p, "Value");
    ASSERT_TRUE(value);
    EXPECT_EQ(value->ClassName(), "TZcVariantProperty");
    p.Value = Variant(true);
    EXPECT_EQ(value->GetValue(), "True");
    p.Value = Variant(7);
    // The variant holds the integer 7, and the editor converts the text to the type already held,
    // so "42" arrives as the integer 42 and not as a string. Text that cannot be converted throws
    // before the stored value changes.
    value->SetValue("42");
    EXPECT_EQ(p.Value.VarType(), varInteger);
    EXPECT_EQ(p.Value.AsInteger(), 42);
    EXPECT_ANY_THROW(value->SetValue("forty"));
    EXPECT_EQ(p.Value.AsInteger(), 42);

    // TDesignProbe publishes no property named Type. This step of the path is provided for
    // variants, and it edits the type of the value instead of the value.
    auto type = GetPropertyEditor(&p, "Value.Type");
    ASSERT_TRUE(type);
    EXPECT_EQ(type->GetValue(), "Integer");
    p.Value = Variant::Null();
    // The same editor object now answers Null, so it reads the variant anew on each call and keeps
    // no copy from the time it was created.
    EXPECT_EQ(type->GetValue(), "Null");
    // Type names are matched without regard to case. Null converted to a string becomes the empty
    // string, so the variant is no longer Null afterwards.
    type->SetValue("string");
    EXPECT_EQ(p.Value.VarType(), varString);
    EXPECT_EQ(p.Value.AsString(), "");
    // An unknown type name does not throw. It discards the held value and leaves the variant Null.
    type->SetValue("NoSuchType");
    EXPECT_TRUE(p.Value.IsNull());
    // Sets the starting value again, so the conversion to Double begins from Null even if the
    // expectation above has failed.
    p.Value = Variant::Null();
    type->SetValue("Double");
    EXPECT_EQ(p.Value.VarType(), varDouble);
}

TEST_F(Designer, FileNameAndVersionEditorsUseTheDialogs)
{
    qor::platform::ScriptedUiService ui;
    // The service is a process-wide pointer, here aimed at a local object. The previous one is
    // kept so that it can be put back before ui goes out of scope.
    qor::platform::UiService* old = qor::platform::setUiService(&ui);
    TDesignProbe p(nullptr);
    // The answer has to be queued before the editor runs, because the scripted service takes the
    // place of a user at the dialog.
    ui.queueChosenFile("/tmp/picked.txt");
    CallPropertyEditor(&p, "filename");
    EXPECT_EQ(p.FileName, "/tmp/picked.txt");

    TStringList dummy;
    // The editor is attached to FileName, which now holds "/tmp/picked.txt", yet it answers 4.11.
    // Its value therefore does not come from the property it is attached to.
    TZcVersionEditor version(nullptr, &p, GetPropInfo(&p, "FileName"));
    EXPECT_EQ(version.GetValue(), "4.11");
    version.Edit();
    // Call 0 was the file choice and call 1 is the message shown by Edit. The count is asserted
    // first because calls()[1] is read next.
    ASSERT_EQ(ui.callCount(), 2u);
    EXPECT_EQ(ui.calls()[1].caption, "About");
    EXPECT_NE(ui.calls()[1].text.find("Ruvuv Azezivid version 4.11"), std::string::npos);
    qor::platform::setUiService(old);
}

TEST_F(Designer, DesignerAnswersNamesAndSelection)
{
    TForm form(nullptr);
    form.SetName("Form1");
    auto* button = new TComponent(&form);
    button->SetName("Button1");
    TFDesigner d;
    // Attaching the form makes it the designer's root and also lets GetFormDesigner find the
    // designer from a component the form owns.
    d.SetCustomForm(&form);
    EXPECT_EQ(d.GetRoot(), &form);
    // Name lookup ignores case and covers the root itself as well as the components it owns. An
    // unknown name gives null.
    EXPECT_EQ(d.GetComponent("FORM1"), &form);
    EXPECT_EQ(d.GetComponent("button1"), button);
    EXPECT_EQ(d.GetComponent("Nothing"), nullptr);
    EXPECT_EQ(d.GetComponentName(button), "Button1");
    // Button1 is taken, so the first free number after the base name is 2.
    EXPECT_EQ(d.UniqueName("Button"), "Button2");
    EXPECT_EQ(GetFormDesigner(button), &d);
    // A form is shown with a class name made from T and its own name, here TForm1, although its
    // class is TForm. Other components are shown with their real class.
    EXPECT_EQ(BuildCompName(&form, ""), "Form1: TForm1");
    EXPECT_EQ(BuildCompName(button, ""), "Button1: TComponent");

    d.SelectComponent(nullptr);
    TList sel;
    d.GetSelections(&sel);
    ASSERT_EQ(sel.Count(), 1);
    EXPECT_EQ(sel.Get(0), &form) << "an empty selection becomes the root";
    d.SelectComponent(button);
    EXPECT_TRUE(d.IsSelected(button));

    TComponent plain(nullptr);
    EXPECT_THROW(d.SetLimitControl(reinterpret_cast<TWinControl*>(new TZcEdit(&form))), EPropertyError);
    d.SetLimitControl(nullptr);
}

// A notifier is a plain function without an object behind it, so what it receives has to be
// collected at namespace scope.
std::vector<TList*> changes;
void onChange(TList* List) { changes.push_back(List); }

TEST_F(Designer, ModifiedReachesThePropertyChangeNotifiersOnce)
{
    TForm form(nullptr);
    TFDesigner d;
    d.SetCustomForm(&form);
    // The list outlives a test, so it is emptied before counting.
    changes.clear();
    // Registering the same pair of form and function twice leaves one entry, so one Modified gives
    // one call. One removal is then enough, and a second removal of the missing entry does
    // nothing.
    RegisterPropChangesNotifier(&form, &onChange);
    RegisterPropChangesNotifier(&form, &onChange);
    d.Modified();
    EXPECT_EQ(changes.size(), 1u);
    UnRegisterPropChangesNotifier(&form, &onChange);
    UnRegisterPropChangesNotifier(&form, &onChange);
    d.Modified();
    EXPECT_EQ(changes.size(), 1u);
}

// A component editor with two verbs that records what ran.
class TTwoVerbs : public TComponentEditor {
public:
    using TComponentEditor::TComponentEditor;
    int GetVerbCount() override { return 2; }
    // Index 0 gives First and every other index gives Second. With a verb count of 2 the indexes
    // in use are 0 and 1.
    std::string GetVerb(int Index) override { return Index ? "Second" : "First"; }
    // Keeps the index, so the popup test can tell which verb a menu item was bound to and not
    // merely that something ran.
    void ExecuteVerb(int Index) override { ran.push_back(Index); }
    std::vector<int> ran;
};

int actionRuns = 0;
void countAction(TPersistent*) { ++actionRuns; }

// The finished menu has Act at 0, the verbs at 1 and 2, the separator at 3 and the copied source
// item at 4. The clicks below rely on these positions.
TEST_F(Designer, ComponentPopupPutsActionsThenVerbsThenTheMenu)
{
    TForm form(nullptr);
    TComponent c(&form);
    RegisterComponentAction("Act", TComponent::StaticClass(), &countAction);
    TPopupMenu source(nullptr), target(nullptr);
    auto* item = new TMenuItem(&source);
    item->SetCaption("Copy");
    source.GetItems()->Add(item);
    TTwoVerbs editor(&c, nullptr);
    MakeComponentPopup(&source, &target, &editor);
    std::vector<std::string> captions;
    for (int i = 0; i < target.GetItems()->Count(); ++i) captions.push_back(target.GetItems()->Items(i)->GetCaption());
    EXPECT_EQ(captions, (std::vector<std::string>{"Act", "First", "Second", "-", "Copy"}));
    // Menu position 2 is the second verb, so the editor has to receive verb index 1. Passing on
    // the menu position would record 2 instead.
    target.GetItems()->Items(2)->Click();
    EXPECT_EQ(editor.ran, std::vector<int>{1});
    target.GetItems()->Items(0)->Click();
    EXPECT_EQ(actionRuns, 1);
    // Actions are registered for a class in a shared list. Left there, this one would appear in
    // the popup of every later component, since all of them descend from TComponent.
    UnRegisterActions(TComponent::StaticClass());
}

// Shows and hides are counted: two shows make 2, and the hides take it to 1 and then 0. The third
// hide finds 0 and stays there, so a surplus hide cannot cancel a later show.
TEST_F(Designer, InspectorStaysUntilTheLastHide)
{
    ShowObjectInspector();
    ShowObjectInspector();
    HideObjectInspector();
    EXPECT_EQ(ObjectInspectorRequests(), 1);
    HideObjectInspector();
    EXPECT_EQ(ObjectInspectorRequests(), 0);
    HideObjectInspector();
    EXPECT_EQ(ObjectInspectorRequests(), 0);
}

TEST_F(Designer, EditorGroupsAreFreedWhole)
{
    // Registrations made after this call belong to the new group, so the group has to be opened
    // before the editor is registered. Freeing it takes them all out, and the lookup falls back to
    // TFileNameEdit.
    int32_t group = NewEditorGroup();
    RegisterPropertyEditor<TDirectoryProperty>(&TypeInfoString, TDesignProbe::StaticClass(), "FileName");
    TDesignProbe p(nullptr);
    EXPECT_EQ(GetPropertyEditorClass(&p, GetPropInfo(&p, "FileName")), TDirectoryProperty::StaticClass());
    FreeEditorGroupRegistrations(group);
    EXPECT_EQ(GetPropertyEditorClass(&p, GetPropInfo(&p, "FileName")), TFileNameEdit::StaticClass());
}

// Edit controls, with their buttons and inner editors, survive a trip through the binary
// stream and its text form and back.
TEST_F(Designer, FormStreamRoundTripThroughText)
{
    // A stream names the classes of its objects, and the reader creates them by looking those
    // names up. The edit classes and TForm therefore have to be registered before anything is
    // read.
    RegisterZcEditClasses();
    RegisterClass(TForm::StaticClass());
    TForm form(nullptr);
    form.SetName("Sheet");
    auto* edit = new TZcEdit(&form);
    edit->SetName("Edit1");
    edit->SetParent(&form);
    edit->SetText("hello");
    edit->SetNumButtons(2);
    edit->SetFlat(true);
    TMemoryStream binary;
    binary.WriteComponent(&form);
    // Writing leaves the position at the end. Each stream is rewound before the next step reads
    // it, or that step would find no data.
    binary.SetPosition(0);
    TMemoryStream text;
    ObjectBinaryToText(&binary, &text);
    // The stream's memory has no terminating zero, so the string is built from pointer and length.
    std::string shown(static_cast<const char*>(text.Memory()), size_t(text.Size()));
    EXPECT_NE(shown.find("object Edit1: TZcEdit"), std::string::npos) << shown;
    text.SetPosition(0);
    TMemoryStream back;
    ObjectTextToBinary(&text, &back);
    back.SetPosition(0);
    // The form is read into an existing object, while Edit1 is created by the reader and then
    // found by name among the components of the copy.
    TForm copy(nullptr);
    back.ReadComponent(&copy);
    auto* e = dynamic_cast<TZcEdit*>(copy.FindComponent("Edit1"));
    ASSERT_TRUE(e);
    EXPECT_EQ(e->GetText(), "hello");
    EXPECT_EQ(e->GetNumButtons(), 2);
    EXPECT_TRUE(e->GetFlat());
    // Compares the lengths only. Differing bytes of equal length would pass here, which is why the
    // properties are checked one by one above.
    ASSERT_EQ(binary.Size(), back.Size());
}

// Collects what the code under test logs. The log hook is a plain function pointer, so the list
// cannot live inside a test.
std::vector<std::string> logLines;
void logTo(const Variant& v) { logLines.push_back(v.AsString()); }

TEST_F(Designer, CorrectFormFilesRewritesOnlyFilesWithErrors)
{
    namespace fs = std::filesystem;
    const std::string dir = newTempFolder("zcforms");
    // The hook is shared by the whole process, so the old one is kept and put back once the calls
    // under test are done.
    TWriteLogEvent old = WriteLogEvent;
    WriteLogEvent = &logTo;
    logLines.clear();
    CorrectFormFiles(dir, true);
    EXPECT_TRUE(logLines.empty()) << "no form files, nothing logged";

    RegisterClass(TForm::StaticClass());
    // Each file stands for one outcome. This one holds only properties a form has, old.DFM holds
    // one that a form lacks and that gets dropped, and broken.dfm stops in the middle of a value.
    writeFile(dir + "/good.dfm", "object Good: TForm\n  Tag = 3\nend\n");
    fs::create_directories(dir + "/sub");
    // The upper-case extension shows that files are matched without regard to case, and the backup
    // keeps the spelling: old.DFM is saved as old.~DFM.
    writeFile(dir + "/sub/old.DFM", "object Old: TForm\n  Tag = 5\n  Obsolete = 1\nend\n");
    writeFile(dir + "/broken.dfm", "object Broken: TForm\n  Tag = \n");
    // A folder named relative to the current one works as well as a full name.
    char cwd[PATH_MAX];
    ASSERT_TRUE(getcwd(cwd, sizeof cwd));
    ASSERT_EQ(chdir(fs::path(dir).parent_path().c_str()), 0);
    CorrectFormFiles(fs::path(dir).filename().string(), true);
    char after[PATH_MAX];
    // The call has to leave the current folder as it found it. getcwd gives a path with links
    // resolved, so this comparison needs a temporary folder whose own path contains no link.
    EXPECT_EQ(std::string(getcwd(after, sizeof after)), fs::path(dir).parent_path().string());
    // The current folder belongs to the process, so it is restored before the file checks and
    // before the later tests.
    ASSERT_EQ(chdir(cwd), 0);
    WriteLogEvent = old;
    EXPECT_FALSE(fileExists(dir + "/good.~dfm")) << "an unchanged file is left alone";
    EXPECT_EQ(readFile(dir + "/good.dfm"), "object Good: TForm\n  Tag = 3\nend\n");
    EXPECT_NE(readFile(dir + "/sub/old.~DFM").find("Obsolete"), std::string::npos) << "the old file is kept";
    EXPECT_FALSE(fileExists(dir + "/broken.~dfm")) << "a file that cannot be read is not written";
    const std::string rewritten = readFile(dir + "/sub/old.DFM");
    EXPECT_EQ(rewritten.find("Obsolete"), std::string::npos) << rewritten;
    bool converted = false;
    for (const std::string& l : logLines) converted |= l.find("converted") != std::string::npos;
    EXPECT_TRUE(converted);
    fs::remove_all(dir);
}

// Forms in a shared folder where another user put links into the person's home, in place of a
// subfolder, at a form's name and on the way to a form named alone: none of the person's forms
// is read or rewritten, the log names each link, and the person's own link is followed.
TEST_F(Designer, CorrectFormFilesPassesByAnotherUsersLinks)
{
    ForeignLinks fl;
    // The test needs links that belong to a different user, and it is skipped where they cannot be
    // made.
    SKIP_WITHOUT_FOREIGN_LINKS(fl);
    RegisterClass(TForm::StaticClass());
    const std::string oldForm = "object Old: TForm\n  Tag = 5\n  Obsolete = 1\nend\n";
    ForeignLinks::put(fl.home() + "/person.dfm", oldForm);
    ASSERT_EQ(::mkdir((fl.home() + "/own").c_str(), 0755), 0);
    ForeignLinks::put(fl.home() + "/own/mine.dfm", oldForm);
    const std::string forms = fl.shared() + "/forms";
    ASSERT_EQ(::mkdir(forms.c_str(), 0755), 0);
    ASSERT_FALSE(fl.plant("forms/sub", fl.home()).empty());
    ASSERT_FALSE(fl.plant("forms/theirs.dfm", fl.home() + "/person.dfm").empty());
    // The last argument makes this link the person's own. The walk is expected to follow it and
    // convert the form behind it, unlike the two links planted above.
    ASSERT_FALSE(fl.plant("forms/mine", fl.home() + "/own", false).empty());
    TWriteLogEvent old = WriteLogEvent;
    WriteLogEvent = &logTo;
    logLines.clear();
    // The first call walks the folder and meets all three links. The second names a single form
    // whose path runs through the foreign link, so the folders on the way have to be checked too
    // and not just the last name.
    CorrectFormFiles(forms, true);
    CorrectFormFiles(forms + "/sub/person.dfm", false);
    WriteLogEvent = old;
    std::string log;
    for (const std::string& l : logLines) log += l + "\n";
    EXPECT_EQ(readFile(fl.home() + "/person.dfm"), oldForm);
    EXPECT_FALSE(fileExists(fl.home() + "/person.~dfm"));
    EXPECT_NE(log.find(forms + "/sub cannot be reached safely"), std::string::npos) << log;
    EXPECT_NE(log.find(forms + "/theirs.dfm is a symbolic link of user nobody"), std::string::npos) << log;
    EXPECT_NE(log.find(forms + "/sub/person.dfm cannot be reached safely"), std::string::npos) << log;
    // The converted form is logged under the folder the link leads to, not under forms/mine.
    EXPECT_NE(log.find("Form " + fl.home() + "/own/mine.dfm converted"), std::string::npos) << log;
}

}  // namespace

namespace {

// A form stream the program writes, cut at every offset, and one nested 100,000 objects deep:
// each load fails with an exception and builds nothing.
TEST_F(Designer, FormStreamsCutOrTooDeepFailCleanly)
{
    RegisterZcEditClasses();
    RegisterClass(TForm::StaticClass());
    TForm form(nullptr);
    form.SetName("Sheet");
    auto* edit = new TZcColorEdit(&form);
    edit->SetName("Colour");
    edit->SetParent(&form);
    edit->SetText("clRed");
    TMemoryStream whole;
    whole.WriteComponent(&form);
    const std::string image(static_cast<const char*>(whole.Memory()), size_t(whole.Size()));
    // An image of 100 bytes is tried at lengths 0 to 98. The prefix that lacks just the last byte
    // is not among them.
    for (size_t n = 0; n + 1 < image.size(); ++n) {
        TMemoryStream cut;
        cut.Write(image.data(), int64_t(n));
        cut.SetPosition(0);
        // A new filer for each length, so nothing left over from one failed load can affect the
        // next.
        TCompFiler filer;
        EXPECT_THROW(filer.CreateFromStream(&cut, TForm::StaticClass(), false), Exception) << n;
    }

    std::string deep = "object Deep: TForm\r\n";
    // No object is closed before the next one opens, so each lies inside the one before it.
    for (int i = 0; i < 100000; ++i) deep += "object C" + std::to_string(i) + ": TZcEdit\r\n";
    // These lines and the one for the form close every object. The text is complete, so the depth
    // is what makes the load fail and not a missing end.
    for (int i = 0; i < 100000; ++i) deep += "end\r\n";
    deep += "end\r\n";
    TMemoryStream s;
    s.Write(deep.data(), int64_t(deep.size()));
    s.SetPosition(0);
    TCompFiler filer;
    EXPECT_THROW(filer.CreateFromStream(&s, TForm::StaticClass(), false), Exception);
}

}  // namespace

namespace {

// A component with a font name and a list of fields.
class TFieldsProbe : public TComponent {
    QOR_CLASS(TFieldsProbe)
public:
    explicit TFieldsProbe(TComponent* AOwner) : TComponent(AOwner) {}
    // Starts as a monospaced font, so the test can see that this value survives the refused one.
    std::string FontName = "DejaVu Sans Mono";
    std::string Fields = "A";
};

// A multi-field editor offering three fields.
class TThreeFields : public TZcMultiFieldsProperty {
public:
    using TZcMultiFieldsProperty::TZcMultiFieldsProperty;
    // Takes the place of a real source of fields. The test changes the selection from A to all
    // three.
    void GetFieldsList(TStrings* List) override { List->SetCommaText("A,B,C"); }
};

}  // namespace

QOR_IMPLEMENT_CLASS(TFieldsProbe, TComponent, "TestZcgen")
{
    b.Str("FontName", &TFieldsProbe::FontName, &TFieldsProbe::FontName);
    b.Str("Fields", &TFieldsProbe::Fields, &TFieldsProbe::Fields);
}

namespace {

TEST_F(Designer, MonospacedFontsAndMultiFieldValues)
{
    TFieldsProbe p(nullptr);
    TMonoSpaceFontNamesProperty fonts(nullptr, &p, GetPropInfo(&p, "FontName"));
    std::vector<std::string> offered;
    fonts.GetValues([&](const std::string& s) { offered.push_back(s); });
    EXPECT_NE(std::find(offered.begin(), offered.end(), "DejaVu Sans Mono"), offered.end());
    // The search compares whole names, so the offered "DejaVu Sans Mono" does not count as a match
    // for the proportional "DejaVu Sans".
    EXPECT_EQ(std::find(offered.begin(), offered.end(), "DejaVu Sans"), offered.end());
    EXPECT_THROW(fonts.SetValue("DejaVu Sans"), Exception);
    EXPECT_EQ(p.FontName, "DejaVu Sans Mono");

    qor::platform::ScriptedUiService ui;
    qor::platform::UiService* old = qor::platform::setUiService(&ui);
    // The base class offers no fields by itself, so Edit shows a message instead of the dialog and
    // leaves the property alone.
    TZcMultiFieldsProperty none(nullptr, &p, GetPropInfo(&p, "Fields"));
    none.Edit();
    ASSERT_EQ(ui.callCount(), 1u);
    EXPECT_EQ(ui.calls()[0].text, "No fields are available.");
    EXPECT_EQ(p.Fields, "A");
    qor::platform::setUiService(old);

    TThreeFields three(nullptr, &p, GetPropInfo(&p, "Fields"));
    // Edit does not return until its dialog closes. The clicks are therefore queued beforehand and
    // run from the dialog's own event loop, where the open dialog is found among the screen's
    // forms.
    QTimer::singleShot(0, [] {
        for (int i = 0; i < Screen->FormCount(); ++i)
            if (auto* f = dynamic_cast<TZcFieldsSelection*>(Screen->Forms(i))) {
                EXPECT_EQ(f->GetText(), "TFieldsProbe");
                f->IncAllBtn->Click();
                f->OKBtn->Click();
            }
    });
    three.Edit();
    // The property joins the names with semicolons, although GetFieldsList supplied them as comma
    // text. A was already selected, and the button added B and C.
    EXPECT_EQ(p.Fields, "A;B;C");
}

}  // namespace
