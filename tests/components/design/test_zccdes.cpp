// Code designers: the whole text each designer writes for one sequence of edits is compared
// with a golden file under tests/data/codedesigners. After a deliberate change:
//   QOR_UPDATE_GOLDEN=1 ctest --test-dir build -R CodeDesigner && git diff tests/data/codedesigners
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "components/base/zcsystem_classreg.h"
#include "components/base/zcsystem_design.h"
#include "components/design/zccdes.h"
#include "platform/classes/sysutils.h"
#include "tests/test_files.h"

namespace {

// Without the variable the path is relative, so the tests then have to be started from the
// directory that holds tests/data.
std::string testData(const std::string& rel)
{
    const char* d = std::getenv("QOR_TEST_DATA");
    return std::string(d ? d : "tests/data") + "/" + rel;
}

void checkGolden(const std::string& name, const std::string& got)
{
    const std::string path = testData("codedesigners/" + name);
    // In update mode the file is overwritten and nothing is compared, so such a run passes
    // whatever the designers wrote.
    if (std::getenv("QOR_UPDATE_GOLDEN")) {
        writeFile(path, got);
        return;
    }
    ASSERT_TRUE(fileExists(path)) << path;
    EXPECT_EQ(got, readFile(path)) << name;
}

// These are registered and looked up by address, so one object of each has to last for the whole
// run. TPlainEvent is left out of registerTypes on purpose of contrast: its handlers go through
// the case of a type with no known parameters.
const TTypeInfo TypeInfoTPlainEvent = MakeMethodType("TPlainEvent");
const TTypeInfo TypeInfoTKeyGridEvent = MakeMethodType("TKeyGridEvent");
const TTypeInfo TypeInfoTAcceptEvent = MakeMethodType("TAcceptEvent");

// Describes the parameters behind the types, from which the designers build their headers. More
// than one test calls this, so registering a type again must be accepted.
void registerTypes()
{
    TZcEventType key;
    key.Params = {{pfVar, "Key", "Word"}, {0, "X", "Integer"}, {0, "Y", "Integer"}};
    RegisterEventType(&TypeInfoTKeyGridEvent, key);
    TZcEventType accept;
    accept.IsFunction = true;
    accept.Params = {{pfConst, "Text", "String"}};
    accept.ResultType = "Boolean";
    RegisterEventType(&TypeInfoTAcceptEvent, accept);
}

// Puts a statement on the first empty line of a handler named Button1Click, so that one
// handler has a body.
struct BodyWriter : TObject {
    std::string statement;
    void Fill(TObject*, const std::string& Name, TStrings* Lines)
    {
        // The other handlers stay untouched and count as empty, which DeleteEmptyMethods needs in
        // order to have something to remove.
        if (Name != "Button1Click") return;
        for (int i = 0; i < Lines->Count(); ++i)
            if (Lines->Get(i).empty()) {
                // Replaces the blank line in place, so the handler keeps its number of lines;
                // stopping here keeps the statement from being written twice.
                Lines->Put(i, statement);
                return;
            }
    }
};

// Keeps the position the designer asks to show. Both start at -1, so a call that never came is
// visible.
struct Shown : TObject {
    int x = -1, y = -1;
    void Show(TObject*, int X, int Y)
    {
        x = X;
        y = Y;
    }
};

// The sequence every designer runs: four handlers, a rename, the empty ones deleted.
std::string runSequence(TStringsCodeDesigner& d, TStringList& lines, const std::string& statement)
{
    registerTypes();
    BodyWriter w;
    w.statement = statement;
    // Has to be bound before the first CreateMethod, which asks for the body; otherwise
    // Button1Click would stay empty and be deleted with the rest.
    d.OnGetMethodCode.Bind(&w, &BodyWriter::Fill);
    d.CreateMethod("Button1Click", &TypeInfoNotifyEvent);
    d.CreateMethod("FormShow", &TypeInfoTPlainEvent);
    d.CreateMethod("GridKey", &TypeInfoTKeyGridEvent);
    d.CreateMethod("AcceptText", &TypeInfoTAcceptEvent);
    std::string out = lines.GetTextStr() + "---- renamed FormShow to FormActivate\n";
    d.RenameMethod("FormShow", "FormActivate");
    out += lines.GetTextStr();
    out += "---- states (0 empty, 1 missing, 2 with a body):";
    // FormShow is asked for although it was just renamed, so the golden text also records the
    // state given for a name that is gone.
    for (const char* n : {"Button1Click", "FormActivate", "FormShow", "GridKey", "AcceptText"})
        out += std::string(" ") + n + "=" + std::to_string(int(d.GetMethodState(n)));
    TStringList notify;
    d.GetMethods(&TypeInfoNotifyEvent, &notify);
    out += "\n---- notify handlers: " + notify.CommaText() + "\n---- empty handlers deleted\n";
    // Comes last because it changes the text the states and the list above are taken from.
    // Button1Click has a statement and is expected to stay.
    d.DeleteEmptyMethods();
    out += lines.GetTextStr();
    return out;
}

// The designer works on the caller's list and does not own it. Callers declare the list first, so
// that it is destroyed after the designer.
template <class D>
std::unique_ptr<D> designer(TStringList& lines)
{
    auto d = std::make_unique<D>(nullptr);
    d->SetStrings(&lines);
    return d;
}

TEST(CodeDesigner, ScriptLanguagesGolden)
{
    // The designers have different types, so each row holds a plain function that makes one and
    // returns it as the common base. Lambdas without captures convert to such a pointer.
    struct Row {
        const char* file;
        std::unique_ptr<TStringsCodeDesigner> (*make)(TStringList&);
        const char* statement;
    } rows[] = {
        {"vbs.txt", [](TStringList& l) -> std::unique_ptr<TStringsCodeDesigner> { return designer<TVbsCodeDesigner>(l); },
         "  MsgBox \"clicked\""},
        {"basic.txt",
         [](TStringList& l) -> std::unique_ptr<TStringsCodeDesigner> { return designer<TBasicCodeDesigner>(l); },
         "  MsgBox \"clicked\""},
        {"js.txt", [](TStringList& l) -> std::unique_ptr<TStringsCodeDesigner> { return designer<TJsCodeDesigner>(l); },
         "  alert('clicked');"},
        {"perl.txt",
         [](TStringList& l) -> std::unique_ptr<TStringsCodeDesigner> { return designer<TPerlCodeDesigner>(l); },
         "  print \"clicked\";"},
        {"python.txt",
         [](TStringList& l) -> std::unique_ptr<TStringsCodeDesigner> { return designer<TPythonCodeDesigner>(l); },
         "  print('clicked')"},
    };
    for (Row& r : rows) {
        // A new list for each language; text left from the row before would end up in the next
        // golden comparison.
        TStringList lines;
        auto d = r.make(lines);
        checkGolden(r.file, runSequence(*d, lines, r.statement));
    }
}

TEST(CodeDesigner, PascalFormUnitGolden)
{
    TComponent form(nullptr);
    form.SetName("Form1");
    TStringList lines;
    auto d = designer<TDelphiCodeDesigner>(lines);
    // The form's name gives the class name, TForm1 for Form1, so Root is set before the template
    // is written.
    d->Root = &form;
    d->FillWithTemplate("Unit1", true);
    checkGolden("pascal.txt", runSequence(*d, lines, "  ShowMessage('clicked');"));
}

TEST(CodeDesigner, PascalHandlerGoesAbovePrivateAndTheFinalEnd)
{
    TComponent form(nullptr);
    form.SetName("Form1");
    TStringList lines;
    auto d = designer<TDelphiCodeDesigner>(lines);
    d->Root = &form;
    d->FillWithTemplate("Unit1", true);
    Shown shown;
    d->OnShowSource.Bind(&shown, &Shown::Show);
    d->CreateMethod("Button1Click", &TypeInfoNotifyEvent);
    // The declaration goes on the line just above `private`, at the end of the part of the class
    // that comes before it.
    int priv = lines.IndexOf("  private");
    ASSERT_GT(priv, 0);
    EXPECT_EQ(lines.Get(priv - 1), "    procedure Button1Click(Sender: TObject);");
    int fin = lines.IndexOf("end.");
    // The loop below reads from fin - 6, so the index has to leave room for six lines.
    ASSERT_GT(fin, 6);
    // The body with a blank line on either side, in the order it stands before `end.`: the first
    // entry is at fin - 6 and the last at fin - 1.
    const std::vector<std::string> tail{"", "procedure TForm1.Button1Click(Sender: TObject);", "begin", "", "end;", ""};
    for (size_t i = 0; i < tail.size(); ++i) EXPECT_EQ(lines.Get(fin - 6 + int(i)), tail[i]) << i;
    EXPECT_EQ(shown.y, fin - 1);
    // Pascal names ignore case, so the lower-case spelling finds the handler.
    EXPECT_TRUE(d->MethodExists("button1click"));
    EXPECT_EQ(d->GetMethodState("Button1Click"), msEmpty);

    // A handler of the same name outside the form's class does not count.
    TStringList other;
    other.SetTextStr("unit U;\ninterface\ntype\n  TForm1 = class(TForm)\n  private\n  end;\nimplementation\n"
                     "procedure Helper.Button1Click;\nbegin\nend;\nend.\n");
    // The same designer now gets another text, and the answer has to come from that one and not
    // from the unit where the handler does exist.
    d->SetStrings(&other);
    EXPECT_FALSE(d->MethodExists("Button1Click"));
}

TEST(CodeDesigner, HeadersPerLanguage)
{
    registerTypes();
    TZcEventType none;
    TZcEventType key = GetEventType(&TypeInfoTKeyGridEvent);
    TVbsCodeDesigner vbs(nullptr);
    TBasicCodeDesigner basic(nullptr);
    TJsCodeDesigner js(nullptr);
    TUnitCodeDesigner pas(nullptr);
    // With no parameters, VBScript writes the bare name, while Basic and JavaScript add empty
    // parentheses.
    EXPECT_EQ(vbs.CreateEventName("Go", none, false), "Sub Go");
    EXPECT_EQ(basic.CreateEventName("Go", none, false), "Sub Go()");
    EXPECT_EQ(js.CreateEventName("Go", none, false), "function Go()");
    // Pascal joins neighbouring parameters of one type, so X and Y share one Integer. Basic writes
    // each by itself and maps the types: Word becomes Integer, and Integer becomes Long.
    EXPECT_EQ(pas.CreateEventName("Go", key, false), "procedure Go(var Key: Word; X, Y: Integer);");
    EXPECT_EQ(basic.CreateEventName("Go", key, false), "Sub Go(ByVal Key As Integer, X As Long, Y As Long)");
    EXPECT_EQ(TBasicCodeDesigner::ConvertType("tdatetime"), "Date");
    // The answer Object depends on this registration; a name that is neither a known type nor a
    // registered class becomes Variant.
    RegisterClass(TComponent::StaticClass());
    EXPECT_EQ(TBasicCodeDesigner::ConvertType("TComponent"), "Object");
    EXPECT_EQ(TBasicCodeDesigner::ConvertType("TNoSuchType"), "Variant");
    EXPECT_EQ(vbs.TypeToString(8), "String");
    // A code without a type name gives an empty string and no error, however large it is.
    EXPECT_EQ(vbs.TypeToString(15), "");
    EXPECT_EQ(vbs.TypeToString(99), "");
}

TEST(CodeDesigner, NamesTheLanguageForbidsAreRefused)
{
    TStringList lines;
    TJsCodeDesigner js(nullptr);
    js.SetStrings(&lines);
    // One case for each rule: empty, a space, a leading digit, an operator sign, a reserved word
    // and parentheses. CreateMethod refuses them silently, which is why the list must still be
    // empty afterwards.
    for (const char* bad : {"", "two words", "9lives", "a-b", "function", "x(y)"}) {
        EXPECT_FALSE(js.ValidIdentifier(bad)) << bad;
        js.CreateMethod(bad, &TypeInfoNotifyEvent);
    }
    EXPECT_EQ(lines.Count(), 0);
    js.CreateMethod("ok", &TypeInfoNotifyEvent);
    // A refused new name leaves the handler under its old one.
    js.RenameMethod("ok", "not ok");
    EXPECT_TRUE(js.MethodExists("ok"));
    EXPECT_FALSE(js.MethodExists("OK")) << "JavaScript names keep their case";
    // Nothing to find: the operations do nothing.
    js.DeleteMethod("missing");
    js.RenameMethod("missing", "other");
    EXPECT_EQ(js.GetMethodState("missing"), msNotPresent);
}

TEST(CodeDesigner, DesignersWithoutHandlersRaise)
{
    TStringList lines;
    TSqlCodeDesigner sql(nullptr);
    sql.SetStrings(&lines);
    // This designer has no handlers to offer, so asking for one raises an error and does not
    // answer false.
    EXPECT_THROW(sql.MethodExists("x"), EAbstractError);
    lines.Add("select 1");
    EXPECT_THROW(sql.DeleteEmptyMethods(), EAbstractError);

    THTMLCodeDesigner html(nullptr);
    TStringList page;
    html.SetStrings(&page);
    // With false the list stays empty; with true the whole page is written, and the name becomes
    // its title.
    html.FillWithTemplate("Start", false);
    EXPECT_EQ(page.Count(), 0);
    html.FillWithTemplate("Start", true);
    EXPECT_EQ(page.GetTextStr(),
              "<html>\r\n\r\n<head>\r\n<title>Start</title>\r\n</head>\r\n\r\n<body>\r\n</body>\r\n</html>\r\n");
}

TEST(CodeDesigner, ScriptUnitUseLines)
{
    TStringList lines;
    // The use line is a comment to the script itself. Only the first word after USEUNIT is the
    // unit's name, so the rest of the line is not reported.
    lines.SetTextStr("'USEUNIT Common extra words\nSub Go\nEnd Sub\n");
    TVbsCodeDesigner vbs(nullptr);
    vbs.SetStrings(&lines);
    TStringList units;
    vbs.GetUsedUnits(&units, false);
    EXPECT_EQ(units.CommaText(), "Common");
    TStringList more;
    more.SetCommaText("Common,Lib.Tools,Net,Net");
    vbs.UseUnits(&more, false);
    EXPECT_EQ(lines.Get(0), "'USEUNIT  Net");
    EXPECT_EQ(lines.Get(1), "'USEUNIT  Lib.Tools");
    EXPECT_EQ(lines.Get(2), "'USEUNIT Common extra words");
}

TEST(CodeDesigner, PascalUsesClauseWrapsAt80)
{
    TStringList lines;
    TUnitCodeDesigner pas(nullptr);
    pas.SetStrings(&lines);
    pas.FillWithTemplate("Tools", false);
    TStringList units;
    units.SetCommaText("SysUtils,Classes");
    pas.UseUnits(&units, true);
    TStringList got;
    pas.GetUsedUnits(&got, true);
    EXPECT_EQ(got.CommaText(), "SysUtils,Classes");
    // These names have 26, 26 and 28 letters, 80 in all before any separator, so the clause cannot
    // stay on one line.
    units.SetCommaText("AVeryLongUnitNameNumberOne,AVeryLongUnitNameNumberTwo,AVeryLongUnitNameNumberThree");
    pas.UseUnits(&units, true);
    pas.UseUnits(&units, false);
    // The template wrote Tools; the old name is given in lower case, as Pascal takes both for the
    // same unit.
    pas.RenameModule("tools", "Helpers");
    checkGolden("pascal_uses.txt", lines.GetTextStr());
}

TEST(CodeDesigner, UnitFromAComponent)
{
    TComponent form(nullptr);
    form.SetName("Main");
    // The form is the owner of both labels and frees them, so the pointers are not kept.
    for (const char* n : {"Label1", "Label2"}) (new TComponent(&form))->SetName(n);
    checkGolden("generated_unit.txt", GenerateCodeForComp(&form, "MainUnit") + "\n");
}

TEST(CodeDesigner, PascalComponentsAndOwnerRename)
{
    TComponent form(nullptr);
    form.SetName("Form1");
    TComponent button(&form);
    button.SetName("Button1");
    TStringList lines;
    auto d = designer<TDelphiCodeDesigner>(lines);
    d->Root = &form;
    d->FillWithTemplate("Unit1", true);
    d->CreateMethod("Button1Click", &TypeInfoNotifyEvent);
    d->InsertComponent(&button, "Button1");
    EXPECT_GE(lines.IndexOf("    Button1: TComponent;"), 0);
    // The designer is told while the component still has its old name, by which the field is
    // found. SetName follows, so that DeleteComponent then looks for OkButton.
    d->RenameComponent(&button, "OkButton");
    EXPECT_GE(lines.IndexOf("    OkButton: TComponent;"), 0);
    button.SetName("OkButton");
    d->DeleteComponent(&button);
    EXPECT_LT(lines.IndexOf("    OkButton: TComponent;"), 0);
    // Renaming the root reaches further than a field: the class, the form variable and the prefix
    // of each handler's body have to change together, or the unit would no longer fit itself.
    d->RenameComponent(&form, "Editor");
    EXPECT_GE(lines.IndexOf("  TEditor = class(TComponent)"), 0);
    EXPECT_GE(lines.IndexOf("  Editor: TEditor;"), 0);
    EXPECT_GE(lines.IndexOf("procedure TEditor.Button1Click(Sender: TObject);"), 0);
}

TEST(CodeDesigner, RegisteredByExtension)
{
    RegisterCodeDesigners();
    // Extensions match with or without the dot and in either case. Units and forms are looked up
    // separately: pas gives a different designer for each, and sql has none for forms.
    EXPECT_EQ(GetUnitCodeDesignerClass("pas"), TUnitCodeDesigner::StaticClass());
    EXPECT_EQ(GetFormCodeDesignerClass(".PAS"), TDelphiCodeDesigner::StaticClass());
    EXPECT_EQ(GetUnitCodeDesignerClass("htm"), THTMLCodeDesigner::StaticClass());
    EXPECT_EQ(GetFormCodeDesignerClass("sql"), nullptr);
}

}  // namespace
