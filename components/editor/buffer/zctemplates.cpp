// Code templates, the built-in sets and the registry of sets by name.
#include "components/editor/buffer/zctemplates.h"

#include "components/base/zcsystem_classreg.h"
#include "components/base/zcsystem_procparam.h"
#include "platform/classes/lists.h"
#include "platform/classes/sysutils.h"

#include <cstdint>

// Keeps named code snippets, fills collections of them from built-in tables, and offers those
// tables as sets that can be looked up by name. A fill procedure hands its table to
// TemplatesFromArray, which empties the collection and adds one template per record. For the
// popup, ConvertCodeTemplates asks FilterNames which templates fit the typed prefix and turns them
// into display lines that carry collection indexes. Sets live in the class registry as
// registrations of TMemoCodeTemplates, told apart by a name parameter. The functions that use the
// registry first make sure the built-in sets are registered, so these precede sets added through
// RegisterTemplatesProc.
QOR_IMPLEMENT_CLASS(TMemoCodeTemplate, TZcNamedItem, "Zcstring")
{
    // Code is published as an object property, so its lines are set through SetCode, which copies
    // them into the template's own list.
    b.Str("Name", &TMemoCodeTemplate::GetName, &TMemoCodeTemplate::SetName);
    b.Str("Description", &TMemoCodeTemplate::GetDescription, &TMemoCodeTemplate::SetDescription);
    b.Obj("Code", &TMemoCodeTemplate::GetCode, &TMemoCodeTemplate::SetCode, &TStrings::StaticClass);
}

QOR_IMPLEMENT_CLASS(TMemoCodeTemplates, TZcNamedItems, "Zcstring") {}

namespace {

// The built-in sets. "|" is the caret mark; every blank is part of the code.
// clang-format off
const TTemplateRec delphiTemplates[] = {
    {"arrayc", "array declaration (const)",
     "array[0..|] of = ();"},
    {"arrayd", "array declaration (var)",
     "array[0..|] of ;"},
    {"casee", "case statement (with else)",
     "case | of\r\n  : ;\r\n  : ;\r\nelse ;\r\nend;"},
    {"cases", "case statement",
     "case | of\r\n  : ;\r\n  : ;\r\nend;"},
    {"classc", "class declaration (with Create/Destroy overrides)",
     "T| = class(T)\r\nprivate\r\n\r\nprotected\r\n\r\npublic\r\n  constructor Create; override;\r\n  destructor Destroy; override;\r\npublished\r\n\r\nend;"},
    {"classd", "class declaration (no parts)",
     "T| = class(T)\r\n\r\nend;"},
    {"classf", "class declaration (all parts)",
     "T| = class(T)\r\nprivate\r\n\r\nprotected\r\n\r\npublic\r\n\r\npublished\r\n\r\nend;"},
    {"forb", "for statement",
     "for | :=  to  do\r\nbegin\r\n\r\nend;"},
    {"fors", "for (no begin/end)",
     "for | :=  to  do"},
    {"function", "function declaration",
     "function |(): ;\r\nbegin\r\n\r\nend;"},
    {"ifb", "if statement",
     "if | then\r\nbegin\r\n\r\nend;"},
    {"ife", "if then (no begin/end) else (no begin/end)",
     "if | then\r\n\r\nelse"},
    {"ifeb", "if then else",
     "if | then\r\nbegin\r\n\r\nend\r\nelse\r\nbegin\r\n\r\nend"},
    {"ifs", "if (no begin/end)",
     "if | then"},
    {"procedure", "procedure declaration",
     "procedure |();\r\nbegin\r\n\r\nend;"},
    {"trycf", "try finally (with Create/Free)",
     "|variable := typename.Create;\r\ntry\r\n\r\nfinally\r\n  variable.Free;\r\nend;"},
    {"trye", "try except",
     "try\r\n  |\r\nexcept\r\n\r\nend;"},
    {"tryf", "try finally",
     "try\r\n  |\r\nfinally\r\n\r\nend;"},
    {"whileb", "while statement",
     "while | do\r\nbegin\r\n\r\nend;"},
    {"whiles", "while (no begin)",
     "while | do"},
    {"withb", "with statement",
     "with | do\r\nbegin\r\n\r\nend;"},
    {"withs", "with (no begin)",
     "with | do"},
};
// Record order matters to FilterNames. "ife" has to stay ahead of "ifeb": the first name that
// begins with the typed text decides whether the match is exact, so with the two swapped, typing
// "ife" would list both instead of picking one.
const TTemplateRec cppTemplates[] = {
    {"classc", "class declaration (with constructor/destructor)",
     "class T| : public T\r\n{\r\nprivate:\r\n\r\nprotected:\r\n\r\npublic:\r\n  __fastcall T();\r\n  __fastcall ~T();\r\n__published:\r\n\r\n};"},
    {"classd", "class declaration (no parts)",
     "class T| : public T\r\n{\r\n};"},
    {"classf", "class declaration (all parts)",
     "class T| : public T\r\n{\r\nprivate:\r\n\r\nprotected:\r\n\r\npublic:\r\n\r\n__published:\r\n\r\n};"},
    {"forb", "for statement",
     "for (|; ;)\r\n{\r\n\r\n}"},
    {"fors", "for (no opening/closing braces)",
     "for (|; ;)"},
    {"function", "function declaration",
     "|()\r\n{\r\n\r\n}"},
    {"ifb", "if statement",
     "if (|)\r\n{\r\n\r\n}"},
    {"ife", "if (no opening/closing braces) else (no opening/closing braces)",
     "if (|)\r\n\r\nelse"},
    {"ifeb", "if else",
     "if (|)\r\n{\r\n\r\n}\r\nelse\r\n{\r\n\r\n}"},
    {"ifs", "if (no opening/closing braces)",
     "if (|)"},
    {"struct", "structure declaration",
     "struct |\r\n{\r\n};"},
    {"switche", "switch statement (with default)",
     "switch (|)\r\n{\r\n  case : ;\r\n  break;\r\n  case : ;\r\n  break;\r\n  default: ;\r\n}"},
    {"switchs", "switch statement",
     "switch (|)\r\n{\r\n  case : ;\r\n  break;\r\n  case : ;\r\n  break;\r\n}"},
    {"templ", "template class declaration",
     "template <class T>\r\nclass |\r\n{\r\n};"},
    {"trye", "try catch",
     "try\r\n{\r\n  |\r\n}\r\ncatch()\r\n{\r\n}"},
    {"whileb", "while statement",
     "while (|)\r\n{\r\n\r\n}"},
    {"whiles", "while (no opening/closing braces)",
     "while (|)"},
};
// Three records here, "begins", "beginr" and "while!", hold no "|", so whatever inserts a template
// has to cope with code that has no caret mark. Names may also hold blanks and punctuation, as
// "access assign" and "while!" do.
const TTemplateRec clipperTemplates[] = {
    {"access assign", "access assign declaration",
     "access assign | \r\n"},
    {"begins", "begin sequence (without recover)",
     "begin sequence\r\n\r\nend sequence;"},
    {"beginr", "begin sequence (with recover)",
     "begin sequence\r\n\r\nrecover\r\n\r\nend sequence;"},
    {"caseo", "case statement (with otherwise)",
     "do case \r\ncase | \r\notherwise\r\nendcase;"},
    {"cases", "case statement",
     "do case \r\ncase | \r\nendcase;"},
    {"class", "class declaration",
     "class | from xbp\r\nprotected:\r\n\r\nexported:\r\n\r\nendclass"},
    {"fori", "for statement (with i)",
     "for i := 1 to |\r\n\r\nnext i"},
    {"forj", "for statement (with j)",
     "for j := 1 to |\r\n\r\nnext j"},
    {"forl", "for statement (with len())",
     "nLen := len(|)\r\nfor i := 1 to nLen\r\n\r\nnext i"},
    {"function", "function declaration",
     "function |()\r\n\r\nreturn NIL"},
    {"ifn", "if statement (normal)",
     "if |\r\n\r\nendif"},
    {"ife", "if statement (with else)",
     "if |\r\n\r\nelse\r\n\r\nendif"},
    {"method", "method implementation",
     "method |:()\r\n\r\nreturn self"},
    {"procedure", "procedure declaration",
     "procedure |()\r\n\r\nreturn"},
    {"whiles", "while statement",
     "while |\r\n\r\nend"},
    {"while!", "while ! eof()",
     "while ! eof()\r\n\r\n   dbskip()\r\nend"},
};
// clang-format on

}  // namespace

// ---- templates -------------------------------------------------------------------------------

TMemoCodeTemplate::TMemoCodeTemplate(TCollection* Collection)
    : TZcNamedItem(Collection), code_(new TStringList)
{}

// The list is created in the constructor and belongs to the template alone, so pointers obtained
// from GetCode die with it.
TMemoCodeTemplate::~TMemoCodeTemplate() { delete code_; }

// Hands out the live list, not a copy: changes made through it alter the template directly, which
// is how AddTemplate fills in the code.
TStrings* TMemoCodeTemplate::GetCode() const { return code_; }

void TMemoCodeTemplate::SetCode(TStrings* Value)
{
    // Giving a template its own list back does nothing, so the list is not assigned to itself.
    if (Value != code_) code_->Assign(Value);
}

// The item class passed to the base makes Add() create TMemoCodeTemplate objects; the static casts
// in GetItem and AddTemplate depend on it.
TMemoCodeTemplates::TMemoCodeTemplates(TComponent* AOwner)
    : TZcNamedItems(AOwner, TMemoCodeTemplate::StaticClass())
{}

TMemoCodeTemplate* TMemoCodeTemplates::AddTemplate(const std::string& Name, const std::string& Description,
                                                   const std::string& Code)
{
    auto* t = static_cast<TMemoCodeTemplate*>(Add());
    t->Name = Name;
    t->Description = Description;
    // The CR LF breaks in the text divide it into the lines of the code list.
    t->GetCode()->SetText(Code);
    return t;
}

// Works in two passes. The first looks for the first name that begins with the prefix and settles
// whether the match is exact; the second collects the list. With the Delphi set, "ife" gives that
// one template and Exact true, "if" gives ifb, ife, ifeb and ifs, and "zz" gives the whole set.
// List receives borrowed pointers that stay the property of the collection.
void TMemoCodeTemplates::FilterNames(TList* List, const std::string& Prefix, bool& Exact) const
{
    List->Clear();
    Exact = false;
    // Both sides are put in upper case, so letter case never affects a match.
    const std::string prefix = UpperCase(Prefix);
    bool anyBegins = false;
    if (!prefix.empty()) {
        for (int i = 0; i < Count(); ++i) {
            TMemoCodeTemplate* t = GetItem(i);
            const std::string name = UpperCase(t->Name);
            // A name shorter than the prefix compares unequal here, so it is skipped without a
            // separate length check.
            if (name.compare(0, prefix.size(), prefix) != 0) continue;
            // Only the first name that begins with the prefix can make an exact match: a
            // later equal name is listed with the others.
            if (name == prefix) {
                List->Add(t);
                Exact = true;
                return;
            }
            anyBegins = true;
            break;
        }
    }
    for (int i = 0; i < Count(); ++i) {
        TMemoCodeTemplate* t = GetItem(i);
        // anyBegins is still false for an empty prefix or one that fits no name, and then the name
        // test is bypassed and every template is listed.
        if (!anyBegins || UpperCase(t->Name).compare(0, prefix.size(), prefix) == 0) List->Add(t);
    }
}

void TMemoCodeTemplates::ConvertCodeTemplate(const TMemoCodeTemplate* Template, std::string& S)
{
    // For the Delphi template "ifs" this gives "if (no begin/end)|~ifs~". The "|" here separates
    // the popup columns and has nothing to do with the caret mark in Code.
    S = Template->Description + "|~" + Template->Name + "~";
}

// Strings ends up in collection order, one line per listed template. The local list only borrows
// the templates, so its end leaves them untouched.
int TMemoCodeTemplates::ConvertCodeTemplates(TStrings* Strings, const std::string& Prefix) const
{
    Strings->Clear();
    TList list;
    bool exact = false;
    FilterNames(&list, Prefix, exact);
    for (int i = 0; i < list.Count(); ++i) {
        auto* t = static_cast<TMemoCodeTemplate*>(list.Get(i));
        std::string line;
        ConvertCodeTemplate(t, line);
        Strings->AddObject(line, reinterpret_cast<TObject*>(static_cast<intptr_t>(IndexOf(t))));
    }
    // On an exact match Strings holds a single line, so 0 is also its position.
    return exact ? 0 : -1;
}

// Replaces the content rather than adding to it. The update bracket is closed on both ways out,
// because a BeginUpdate without its EndUpdate would leave the collection in its updating state;
// after an exception the records added so far remain.
void TemplatesFromArray(TMemoCodeTemplates* Templates, const TTemplateRec* Recs, size_t Count)
{
    Templates->BeginUpdate();
    try {
        Templates->Clear();
        for (size_t i = 0; i < Count; ++i)
            Templates->AddTemplate(Recs[i].Name, Recs[i].Description, Recs[i].Code);
    } catch (...) {
        Templates->EndUpdate();
        throw;
    }
    Templates->EndUpdate();
}

void FillWithDelphiTemplates(TMemoCodeTemplates* Templates)
{
    TemplatesFromArray(Templates, delphiTemplates);
}

void FillWithCppTemplates(TMemoCodeTemplates* Templates) { TemplatesFromArray(Templates, cppTemplates); }

void FillWithClipperTemplates(TMemoCodeTemplates* Templates)
{
    TemplatesFromArray(Templates, clipperTemplates);
}

// ---- template sets ---------------------------------------------------------------------------

namespace {

const char* const kLangParam = "CodeTemplates.Lang";
const char* const kProcParam = "CodeTemplates.Proc";

// Each set is another registration of the same class; only the two parameter values distinguish
// one from the next. The procedure travels as a parameter and is turned back by ProcFromParam in
// FindTemplateSet.
void registerSet(const std::string& Name, TFillTemplatesProc Proc)
{
    RegisterClassExt(TMemoCodeTemplates::StaticClass(), {kLangParam, kProcParam},
                     {Variant(Name), ParamFromProc(Proc)});
}

// The built-in sets, registered once, before any other set: on first use of the registry of
// sets and at program start.
void registerBuiltInSets()
{
    // The static initialiser runs once, however often the function is called. It calls registerSet
    // directly, since RegisterTemplatesProc would come back into this initialiser while it is
    // still running.
    static const bool done = [] {
        registerSet("None", nullptr);
        registerSet("Custom", nullptr);
        registerSet("Delphi", &FillWithDelphiTemplates);
        registerSet("C++ Builder", &FillWithCppTemplates);
        registerSet("Clipper", &FillWithClipperTemplates);
        return true;
    }();
    (void)done;
}

// Exists for its side effect: initialising it registers the sets at start-up even if nobody asks
// for one.
const bool builtInSetsAtStart = (registerBuiltInSets(), true);

}  // namespace

void RegisterTemplatesProc(const std::string& Name, TFillTemplatesProc Proc)
{
    // Comes first so that a set added by another file's static initialiser still lands behind the
    // built-in ones.
    registerBuiltInSets();
    registerSet(Name, Proc);
}

bool FindTemplateSet(const std::string& Name, TFillTemplatesProc& Proc)
{
    registerBuiltInSets();
    // Cleared before the lookup, so an unknown name never leaves the caller with an old procedure.
    // A null Proc alone does not mean failure: "None" and "Custom" return true with null, and only
    // the result tells the cases apart.
    Proc = nullptr;
    TObjectParamListItem* item =
        GetItemEqual(TMemoCodeTemplates::StaticClass(), {kLangParam}, {Variant(Name)});
    if (!item) return false;
    Proc = ProcFromParam<TFillTemplatesProc>(item->GetParamByName(kProcParam));
    return true;
}

std::vector<std::string> TemplateSetNames()
{
    registerBuiltInSets();
    std::vector<std::string> names;
    TList list;
    // No parameter names or values are given to match on, so the registrations of the class are
    // not narrowed to one set.
    GetItemsEx(TMemoCodeTemplates::StaticClass(), {}, {}, 0, &list);
    for (int i = 0; i < list.Count(); ++i) {
        auto* item = static_cast<TObjectParamListItem*>(list.Get(i));
        Variant v = item->GetParamByName(kLangParam);
        // A registration whose name value is not a string is passed over instead of being
        // converted.
        if (v.IsString()) names.push_back(v.AsString());
    }
    return names;
}
