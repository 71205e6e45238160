// Code designers: the event-type table, the designer over a list of lines, and the script
// (VBScript, Basic, JavaScript, Perl, Python), SQL and HTML designers.
#include "components/design/zccdes.h"

#include "components/base/zcsystem_classreg.h"
#include "components/design/zccdes_text.h"
#include "components/editor/syntax/zcparser.h"
#include "components/editor/buffer/zcstring.h"
#include "platform/classes/sysutils.h"

#include <algorithm>
#include <cctype>
#include <map>

// Finds, creates, renames and deletes event handlers in source text held as a list of lines. The
// base designer turns the text into tokens with the language's syntax parser and scans those,
// asking virtual hooks what starts a handler, where its name stands and what opens or closes its
// body; the language classes answer the hooks and supply templates. No tokens are kept between
// calls, since an edit shifts the positions. Token columns are 0-based code-point offsets, so
// lines are converted to UTF-32 before being cut. A table keyed by type information supplies the
// parameters of registered event types.
const TTypeInfo TypeInfoTGetMethodCodeEvent = MakeMethodType("TGetMethodCodeEvent");

QOR_IMPLEMENT_CLASS(TStringsCodeDesigner, TCodeDesigner, "Zccdes")
{
    b.Obj("Link", &TStringsCodeDesigner::GetLink, &TStringsCodeDesigner::SetLink, &TPersistent::StaticClass);
    b.Str("PropName", &TStringsCodeDesigner::GetPropName, &TStringsCodeDesigner::SetPropName);
    b.Str("Version", &TStringsCodeDesigner::GetVersion, &TStringsCodeDesigner::SetVersion).Stored(false);
    b.Event("OnGetMethodCode", &TStringsCodeDesigner::OnGetMethodCode, &TStringsCodeDesigner::OnGetMethodCode,
            &TypeInfoTGetMethodCodeEvent);
}
QOR_IMPLEMENT_CLASS(TScriptCodeDesigner, TStringsCodeDesigner, "Zccdes") {}
QOR_IMPLEMENT_CLASS(TVbsCodeDesigner, TScriptCodeDesigner, "Zccdes") {}
QOR_IMPLEMENT_CLASS(TBasicCodeDesigner, TVbsCodeDesigner, "Zccdes") {}
QOR_IMPLEMENT_CLASS(TJsCodeDesigner, TScriptCodeDesigner, "Zccdes") {}
QOR_IMPLEMENT_CLASS(TPerlCodeDesigner, TJsCodeDesigner, "Zccdes") {}
QOR_IMPLEMENT_CLASS(TPythonCodeDesigner, TScriptCodeDesigner, "Zccdes") {}
QOR_IMPLEMENT_CLASS(TSqlCodeDesigner, TStringsCodeDesigner, "Zccdes") {}
QOR_IMPLEMENT_CLASS(THTMLCodeDesigner, TStringsCodeDesigner, "Zccdes") {}

namespace {

using zccdes_text::ciEqual;
using zccdes_text::trim;
using zccdes_text::upper;

// The table is built on first use, so registering from another unit's static initialisation works
// whatever the order. The key is the address of the type information, so two objects with the same
// name are two types.
std::map<const TTypeInfo*, TZcEventType>& eventTypes()
{
    static std::map<const TTypeInfo*, TZcEventType> types = [] {
        std::map<const TTypeInfo*, TZcEventType> m;
        TZcEventType notify;
        notify.Params.push_back({0, "Sender", "TObject"});
        m[&TypeInfoNotifyEvent] = notify;
        return m;
    }();
    return types;
}

[[noreturn]] void abstractError() { throw EAbstractError("Abstract Error"); }

bool firstOnLine(const TZcTokens& t, size_t i) { return i == 0 || t[i - 1].Line != t[i].Line; }

}  // namespace

void RegisterEventType(const TTypeInfo* Type, const TZcEventType& Data) { eventTypes()[Type] = Data; }

// An unregistered type gives an empty description, which the code below treats like an event
// without parameters.
TZcEventType GetEventType(const TTypeInfo* Type)
{
    auto it = eventTypes().find(Type);
    return it == eventTypes().end() ? TZcEventType() : it->second;
}

// ---- the base ---------------------------------------------------------------------------------

TStringsCodeDesigner::TStringsCodeDesigner(TComponent* AOwner) : TCodeDesigner(AOwner) {}

// Withdraws the free notification, so that the linked component does not later notify a destroyed
// designer.
TStringsCodeDesigner::~TStringsCodeDesigner() { SetLink(nullptr); }

TStringsParser* TStringsCodeDesigner::Parser()
{
    if (!parser_) {
        TClass c = GetSyntaxParserClass();
        if (!c) return nullptr;
        parser_.reset(static_cast<TStringsParser*>(c->Create(nullptr)));
    }
    return parser_.get();
}

void TStringsCodeDesigner::SetLink(TPersistent* Value)
{
    if (Value == link_) return;
    // Only a TComponent can announce its destruction. Any other linked object has to outlive the
    // link or be unlinked by its owner.
    if (auto* c = dynamic_cast<TComponent*>(link_)) c->RemoveFreeNotification(this);
    link_ = Value;
    if (auto* c = dynamic_cast<TComponent*>(link_)) c->FreeNotification(this);
}

void TStringsCodeDesigner::Notification(TComponent* AComponent, TOperation Operation)
{
    TCodeDesigner::Notification(AComponent, Operation);
    // The field is cleared directly, because SetLink would call back into the component that is
    // being removed.
    if (Operation == opRemove && AComponent == link_) link_ = nullptr;
}

void TStringsCodeDesigner::SetPropName(const std::string& Value) { propName_ = Value; }

void TStringsCodeDesigner::SetStrings(TStrings* Strings) { strings_ = Strings; }

// With both a link and a property name the linked property wins, and a property that is missing or
// holds no TStrings gives null without falling back to the list from SetStrings. The list is
// fetched anew on every call and is not owned here.
TStrings* TStringsCodeDesigner::GetStrings()
{
    if (link_ && !propName_.empty()) {
        const TPropInfo* p = GetPropInfo(link_, propName_);
        if (p && p->Kind() == tkClass) return dynamic_cast<TStrings*>(GetObjectProp(link_, p));
        return nullptr;
    }
    return strings_;
}

TZcTokens TStringsCodeDesigner::Tokens()
{
    TZcTokens out;
    TStrings* lines = GetStrings();
    TStringsParser* p = Parser();
    if (!lines || !p) return out;
    p->SetStrings(nullptr);
    p->SetStrings(lines);
    p->ResetParser();
    for (;;) {
        int32_t k = p->NextToken();
        if (k == tokEof) break;
        if (k == tokEol || k == tokNone) continue;
        TZcToken t;
        t.Kind = k;
        t.Text = MemoToUtf8(p->TokenText());
        t.Line = p->LinePos;
        t.Col = p->GetTokenCharPos();
        t.EndCol = p->GetCharPos();
        // Blank runs that some tables report as tokens carry no text worth keeping.
        if (trim(t.Text).empty()) continue;
        out.push_back(std::move(t));
    }
    // The parser lives on after this scan but the list may not, so the parser must not keep the
    // pointer.
    p->SetStrings(nullptr);
    return out;
}

bool TStringsCodeDesigner::IdentsEqual(const std::string& A, const std::string& B) { return ciEqual(A, B); }

bool TStringsCodeDesigner::IsMethodStart(const TZcTokens&, size_t) { abstractError(); }
std::string TStringsCodeDesigner::GetFuncName(const TZcEventType&) { abstractError(); }
bool TStringsCodeDesigner::IsEqualDeclaration(const TZcEventType&, const TZcTokens&, size_t) { return true; }
bool TStringsCodeDesigner::IsBlockBegin(const TZcTokens&, size_t) { return false; }
// In GetMethodEnd a result of 0 means no end, 1 closes one nested block, and 2 closes the whole
// handler at any depth.
int TStringsCodeDesigner::IsBlockEnd(const TZcTokens&, size_t) { return 0; }

size_t TStringsCodeDesigner::NameIndex(const TZcTokens&, size_t I) { return I + 1; }
size_t TStringsCodeDesigner::ScanStart(const TZcTokens&) { return 0; }

int TStringsCodeDesigner::FindMethodStart(const std::string& Name, const TZcTokens& t)
{
    for (size_t i = 0; i + 1 < t.size(); ++i)
        if (IsMethodStart(t, i) && NameIndex(t, i) < t.size() && IdentsEqual(t[NameIndex(t, i)].Text, Name))
            return int(i);
    // A designer without handlers refuses even when the text is empty.
    static const TZcTokens probe{TZcToken{}};
    (void)IsMethodStart(t.empty() ? probe : t, t.empty() ? 0 : t.size() - 1);
    return -1;
}

bool TStringsCodeDesigner::FindMethod(const std::string& Name, TZcSourcePos& Pos)
{
    TZcTokens t = Tokens();
    int i = FindMethodStart(Name, t);
    if (i < 0) return false;
    const TZcToken& name = t[NameIndex(t, size_t(i))];
    Pos = {name.Col + 1, name.Line};
    return true;
}

bool TStringsCodeDesigner::MethodExists(const std::string& Name)
{
    TZcSourcePos p;
    return FindMethod(Name, p);
}

// Returns whether the body is empty, not whether an end was found; End receives the position just
// after the closing token. End is first set behind the last token, so a handler with no opening or
// closing token yields false and a range that reaches to the end of the text.
bool TStringsCodeDesigner::GetMethodEnd(const TZcTokens& t, size_t I, TZcSourcePos& End)
{
    auto endOf = [&](size_t k) { return TZcSourcePos{t[k].EndCol, t[k].Line}; };
    End = t.empty() ? TZcSourcePos{} : endOf(t.size() - 1);
    size_t k = I + 1;
    if (k >= t.size()) return false;
    if (t[k].Text == "(") {
        while (k < t.size() && t[k].Text != ")") ++k;
        ++k;
    }
    while (k < t.size() && !IsBlockBegin(t, k)) ++k;
    if (k >= t.size()) return false;
    int depth = 1;
    // This flag holds only for the token right after the block opener, so a body is empty exactly
    // when that token closes it. For "{ }" depth drops from 1 to 0 on that token and the result is
    // true; for "{ { } }" the inner brace raises depth to 2 and the result is false.
    bool first = true;
    bool empty = false;
    size_t last = k;
    while (depth > 0) {
        ++k;
        if (k >= t.size()) return false;
        last = k;
        int e = IsBlockEnd(t, k);
        if (e == 2) {
            if (first) empty = true;
            break;
        }
        if (e == 1) {
            if (--depth == 0 && first) empty = true;
        } else if (IsBlockBegin(t, k)) {
            ++depth;
        }
        first = false;
    }
    // In a closer of two words, such as "End Sub", the hook matches the first word. The second has
    // to be included, or deleting the handler would leave it behind.
    if (EndTakesNextToken() && last + 1 < t.size()) ++last;
    End = endOf(last);
    return empty;
}

// X1 and X2 are 0-based, X2 is the first column kept, and both lines count from 0. Columns past
// the end of a line are clamped, and a range outside the list does nothing.
void TStringsCodeDesigner::DeleteRange(int X1, int Y1, int X2, int Y2)
{
    TStrings* lines = GetStrings();
    if (!lines || Y1 < 0 || Y2 >= lines->Count() || Y2 < Y1) return;
    lines->BeginUpdate();
    if (Y1 == Y2) {
        std::u32string l = Utf8ToMemo(lines->Get(Y1));
        l.erase(size_t(std::min<int>(X1, int(l.size()))), size_t(std::max(0, X2 - X1)));
        lines->Put(Y1, MemoToUtf8(l));
    } else {
        std::u32string last = Utf8ToMemo(lines->Get(Y2));
        last.erase(0, size_t(std::min<int>(X2, int(last.size()))));
        if (trim(MemoToUtf8(last)).empty())
            lines->Delete(Y2);
        else
            lines->Put(Y2, MemoToUtf8(last));
        for (int y = Y2 - 1; y > Y1; --y) lines->Delete(y);
        std::u32string first = Utf8ToMemo(lines->Get(Y1));
        first.resize(size_t(std::min<int>(X1, int(first.size()))));
        if (trim(MemoToUtf8(first)).empty())
            lines->Delete(Y1);
        else
            lines->Put(Y1, MemoToUtf8(first));
    }
    lines->EndUpdate();
}

TMethodState TStringsCodeDesigner::GetMethodState(const std::string& Name)
{
    TZcTokens t = Tokens();
    int i = FindMethodStart(Name, t);
    if (i < 0) return msNotPresent;
    TZcSourcePos end;
    return GetMethodEnd(t, size_t(i), end) ? msEmpty : msOk;
}

TZcSourcePos TStringsCodeDesigner::GetMethodStart(const TZcSourcePos& Pos) { return {0, Pos.Y + 1}; }

void TStringsCodeDesigner::ShowMethod(const std::string& Name)
{
    TZcSourcePos p;
    if (!FindMethod(Name, p)) return;
    TZcSourcePos s = GetMethodStart(p);
    ShowSource(s.X, s.Y);
}

// Names are added to Strings without clearing it. A null TypeData lists every handler found;
// otherwise only those whose declaration fits the type's parameters are listed.
void TStringsCodeDesigner::GetMethods(const TTypeInfo* TypeData, TStrings* Strings)
{
    TZcTokens t = Tokens();
    TZcEventType type = GetEventType(TypeData);
    for (size_t i = ScanStart(t); i + 1 < t.size(); ++i) {
        if (!IsMethodStart(t, i)) continue;
        size_t n = NameIndex(t, i);
        if (n < t.size() && (!TypeData || IsEqualDeclaration(type, t, n))) Strings->Add(t[n].Text);
    }
}

std::string TStringsCodeDesigner::CreateEventName(const std::string&, const TZcEventType&, bool) { abstractError(); }

void TStringsCodeDesigner::applyTemplate(const std::string& Name, const TZcEventType& Type, TStrings* Lines)
{
    (void)Type;
    if (OnGetMethodCode) OnGetMethodCode(this, Name, Lines);
}

void TStringsCodeDesigner::GetMethodTemplate(const std::string& Name, const TZcEventType& Type, TStrings* Lines)
{
    applyTemplate(Name, Type, Lines);
}

void TStringsCodeDesigner::CreateMethod(const std::string& Name, const TTypeInfo* TypeData)
{
    TStrings* lines = GetStrings();
    if (!lines || !ValidIdentifier(Name)) return;
    TStringList tmpl;
    GetMethodTemplate(Name, GetEventType(TypeData), &tmpl);
    lines->BeginUpdate();
    if (lines->Count() > 0 && !lines->Get(lines->Count() - 1).empty()) lines->Add("");
    for (int i = 0; i < tmpl.Count(); ++i) lines->Add(tmpl.Get(i));
    lines->EndUpdate();
    // The second line from the end is the blank body line of the built-in script templates. For
    // ten lines with a non-empty last one, the JavaScript template makes 15 lines (0 to 14): a
    // separator at 10, the header at 11, braces at 12 and 14, and index 13 is shown.
    ShowSource(0, lines->Count() - 2);
}

void TStringsCodeDesigner::RenameMethod(const std::string& OldName, const std::string& NewName)
{
    if (!ValidIdentifier(NewName)) return;
    TZcSourcePos p;
    if (!FindMethod(OldName, p)) return;
    TStrings* lines = GetStrings();
    std::u32string l = Utf8ToMemo(lines->Get(p.Y));
    // The column from FindMethod is 1-based, hence the minus 1, and the old name's length is taken
    // in code points to match it. Only the declaration is renamed; calls elsewhere in the text
    // keep the old name.
    l.replace(size_t(p.X - 1), Utf8ToMemo(OldName).size(), Utf8ToMemo(NewName));
    lines->Put(p.Y, MemoToUtf8(l));
}

void TStringsCodeDesigner::DeleteMethod(const std::string& Name)
{
    TZcTokens t = Tokens();
    int i = FindMethodStart(Name, t);
    if (i < 0) return;
    TZcSourcePos end;
    // The handler goes whether it is empty or not. Deletion starts at the keyword, so text before
    // it on that line stays, and a handler without a closer is deleted through the last token.
    GetMethodEnd(t, size_t(i), end);
    DeleteRange(t[size_t(i)].Col, t[size_t(i)].Line, end.X, end.Y);
}

int TStringsCodeDesigner::DoDeleteEmptyMethods(const TZcTokens& t)
{
    for (size_t i = 0; i + 1 < t.size(); ++i) {
        if (!IsMethodStart(t, i)) continue;
        TZcSourcePos end;
        if (GetMethodEnd(t, i, end)) return int(i);
    }
    return -1;
}

void TStringsCodeDesigner::DeleteEmptyMethods()
{
    // Each pass deletes one handler; the count bounds the passes should a deletion fail.
    for (int guard = GetStrings() ? GetStrings()->Count() + 1 : 0; guard > 0; --guard) {
        // The tokens are read again in each pass, because the previous deletion has moved
        // everything below it.
        TZcTokens t = Tokens();
        int i = DoDeleteEmptyMethods(t);
        if (i < 0) return;
        DeleteMethod(t[NameIndex(t, size_t(i))].Text);
    }
}

void TStringsCodeDesigner::InsertComponent(TComponent*, const std::string&) {}
void TStringsCodeDesigner::DeleteComponent(TComponent*) {}
void TStringsCodeDesigner::RenameComponent(TComponent*, const std::string&) {}

bool TStringsCodeDesigner::ValidIdentifier(const std::string& Name)
{
    if (Name.empty() || !(std::isalpha(static_cast<unsigned char>(Name[0])) || Name[0] == '_')) return false;
    for (char c : Name)
        if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '_')) return false;
    TStringsParser* p = Parser();
    return !p || !p->FindResWord(Name);
}

void TStringsCodeDesigner::GetUsedUnits(TStrings* Strings, bool)
{
    TStrings* lines = GetStrings();
    if (!lines) return;
    const std::string mark = GetUseUnitString();
    for (int i = 0; i < lines->Count(); ++i) {
        const std::string l = lines->Get(i);
        // The mark has to stand at the very start of the line and in the same letter case; an
        // indented line is not counted.
        if (l.compare(0, mark.size(), mark) != 0) continue;
        std::string rest = trim(l.substr(mark.size()));
        size_t n = 0;
        // The name ends at the first character other than a letter, digit, underscore, dot, colon
        // or backslash, so "Foo.Bar; x" gives "Foo.Bar".
        while (n < rest.size() && (std::isalnum(static_cast<unsigned char>(rest[n])) ||
                                   std::string("_.:\\").find(rest[n]) != std::string::npos))
            ++n;
        Strings->Add(rest.substr(0, n));
    }
}

void TStringsCodeDesigner::UseUnits(TStrings* Strings, bool Flag)
{
    TStrings* lines = GetStrings();
    if (!lines) return;
    TStringList used;
    GetUsedUnits(&used, Flag);
    lines->BeginUpdate();
    for (int i = 0; i < Strings->Count(); ++i) {
        const std::string unit = Strings->Get(i);
        if (unit.empty() || used.IndexOf(unit) >= 0) continue;
        // Recording the unit keeps a name that occurs twice in Strings from being inserted twice.
        // Each new line goes in at index 0, so for A and then B the line for B ends up on top.
        used.Add(unit);
        lines->Insert(0, GetUseUnitString() + " " + unit);
    }
    lines->EndUpdate();
}

void TStringsCodeDesigner::FillWithTemplate(const std::string&, bool) {}
std::string TStringsCodeDesigner::TypeToString(int) { return std::string(); }

// ---- scripts --------------------------------------------------------------------------------

std::string TScriptCodeDesigner::CreateEventName(const std::string& Name, const TZcEventType& Type, bool)
{
    // An event with the single parameter Sender gives "Sub Foo(Sender)" in VBScript. With no
    // parameters the text is "Sub Foo", unless AlwaysUseBrackets() asks for the empty pair.
    std::string s = GetFuncName(Type) + Name;
    if (Type.Params.empty() && !AlwaysUseBrackets()) return s;
    s += "(";
    for (size_t i = 0; i < Type.Params.size(); ++i) s += (i ? ", " : "") + Type.Params[i].Name;
    return s + ")";
}

// Compares only the number of parameters: the tokens between the brackets other than commas are
// counted, so "(a, b)" gives 2. A bracket on a later line than the name is not taken as a
// parameter list, and the count stays 0.
bool TScriptCodeDesigner::IsEqualDeclaration(const TZcEventType& Type, const TZcTokens& t, size_t NameIndex)
{
    size_t k = NameIndex + 1;
    size_t count = 0;
    if (k < t.size() && t[k].Text == "(" && t[k].Line == t[NameIndex].Line) {
        for (++k; k < t.size() && t[k].Text != ")"; ++k)
            if (t[k].Text != ",") ++count;
    }
    return count == Type.Params.size();
}

TClass TVbsCodeDesigner::GetSyntaxParserClass() { return TVBScriptParser::StaticClass(); }

std::string TVbsCodeDesigner::GetFuncName(const TZcEventType& Type) { return Type.IsFunction ? "Function " : "Sub "; }

// The keyword must come first on its line, or the Sub in "End Sub" and "Exit Sub" would count as
// the start of a new handler.
bool TVbsCodeDesigner::IsMethodStart(const TZcTokens& t, size_t i)
{
    return (ciEqual(t[i].Text, "function") || ciEqual(t[i].Text, "sub")) && firstOnLine(t, i);
}

int TVbsCodeDesigner::IsBlockEnd(const TZcTokens& t, size_t i)
{
    return ciEqual(t[i].Text, "END") && i + 1 < t.size() &&
                   (ciEqual(t[i + 1].Text, "SUB") || ciEqual(t[i + 1].Text, "FUNCTION"))
               ? 2
               : 0;
}

void TVbsCodeDesigner::GetMethodTemplate(const std::string& Name, const TZcEventType& Type, TStrings* Lines)
{
    std::string header = CreateEventName(Name, Type, false);
    Lines->Add(header);
    Lines->Add("");
    // The closer is chosen from the header text, whose first 9 characters are "Function " for a
    // function. This relies on CreateEventName beginning with the text from GetFuncName.
    Lines->Add(header.compare(0, 9, "Function ") == 0 ? "End Function" : "End Sub");
    applyTemplate(Name, Type, Lines);
}

std::string TVbsCodeDesigner::TypeToString(int TypeCode)
{
    static const char* const names[32] = {
        "",        "",        "Integer", "Long",    "Single",  "Double",  "Currency", "Date",
        "String",  "Pointer", "Integer", "Boolean", "Variant", "Pointer", "Decimal",  "",
        "Byte",    "Byte",    "Integer", "Long",    "Variant", "Variant", "Integer",  "Integer",
        "Variant", "Longint", "Variant", "Variant", "Variant", "Variant", "String",   "String"};
    // Codes outside 0 to 31 give an empty text, as do the blank slots 0, 1 and 15; code 3 gives
    // "Long".
    return TypeCode >= 0 && TypeCode < 32 ? names[TypeCode] : std::string();
}

std::string TBasicCodeDesigner::ConvertType(const std::string& TypeName)
{
    static const std::map<std::string, std::string> table{
        {"TOBJECT", "Object"},    {"BOOLEAN", "Boolean"}, {"SHORTINT", "Byte"},    {"STRING", "String"},
        {"SMALLINT", "Integer"},  {"CHAR", "Integer"},    {"LONGINT", "Longint"},  {"ANSICHAR", "String"},
        {"BYTE", "Byte"},         {"WIDECHAR", "String"}, {"WORD", "Integer"},     {"PCHAR", "String"},
        {"CARDINAL", "Long"},     {"SINGLE", "Single"},   {"INTEGER", "Long"},     {"DOUBLE", "Double"},
        {"TDATE", "Date"},        {"TDATETIME", "Date"},  {"TTIME", "Time"},       {"CURRENCY", "Currency"},
        {"TSHIFTSTATE", "Integer"}};
    auto it = table.find(upper(TypeName));
    if (it != table.end()) return it->second;
    return GetClass(TypeName) ? "Object" : "Variant";
}

std::string TBasicCodeDesigner::CreateEventName(const std::string& Name, const TZcEventType& Type, bool)
{
    std::string s = GetFuncName(Type) + Name + "(";
    for (size_t i = 0; i < Type.Params.size(); ++i) {
        const TZcEventParam& p = Type.Params[i];
        s += (i ? ", " : "") + std::string((p.Flags & pfVar) ? "ByVal " : "") + p.Name + " As " +
             ConvertType(p.TypeName);
    }
    s += ")";
    if (Type.IsFunction) s += " As " + Type.ResultType;
    return s;
}

// Both sides are reduced to comma-separated lists of types and compared without regard to case;
// the parameter names drop out. The declaration "(Sender As Object)" becomes "Object" and matches
// an event type with a single TObject parameter.
bool TBasicCodeDesigner::IsEqualDeclaration(const TZcEventType& Type, const TZcTokens& t, size_t NameIndex)
{
    std::string wanted;
    for (size_t i = 0; i < Type.Params.size(); ++i) {
        const TZcEventParam& p = Type.Params[i];
        wanted += (i ? "," : "") + std::string((p.Flags & pfVar) ? "ByVal " : "") + ConvertType(p.TypeName);
    }
    std::string found;
    size_t k = NameIndex + 1;
    if (k < t.size() && t[k].Text == "(") {
        bool first = true;
        std::string item;
        for (++k; k < t.size() && t[k].Text != ")"; ++k) {
            if (t[k].Text == ",") {
                found += (first ? "" : ",") + item;
                first = false;
                item.clear();
            } else if (ciEqual(t[k].Text, "ByVal")) {
                item += "ByVal ";
            } else if (ciEqual(t[k].Text, "As") && k + 1 < t.size()) {
                item += t[++k].Text;
            }
        }
        // The last parameter has no comma after it and is added here. An empty item counts only
        // after a comma: "()" stays empty, while "(a As Long, b)" gives "Long,".
        if (!item.empty() || !first) found += (first ? "" : ",") + item;
    }
    return ciEqual(wanted, found);
}

TClass TJsCodeDesigner::GetSyntaxParserClass() { return TJavaScriptParser::StaticClass(); }
bool TJsCodeDesigner::IsMethodStart(const TZcTokens& t, size_t i) { return t[i].Text == "function"; }
bool TJsCodeDesigner::IsBlockBegin(const TZcTokens& t, size_t i) { return t[i].Text == "{"; }
int TJsCodeDesigner::IsBlockEnd(const TZcTokens& t, size_t i) { return t[i].Text == "}" ? 1 : 0; }

void TJsCodeDesigner::GetMethodTemplate(const std::string& Name, const TZcEventType& Type, TStrings* Lines)
{
    Lines->Add(CreateEventName(Name, Type, false));
    Lines->Add("{");
    Lines->Add("");
    Lines->Add("}");
    applyTemplate(Name, Type, Lines);
}

TClass TPerlCodeDesigner::GetSyntaxParserClass() { return TPerlParser::StaticClass(); }
bool TPerlCodeDesigner::IsMethodStart(const TZcTokens& t, size_t i) { return t[i].Text == "sub"; }

std::string TPerlCodeDesigner::CreateEventName(const std::string& Name, const TZcEventType& Type, bool)
{
    // Perl declares no parameters: their names go into a comment.
    std::string s = GetFuncName(Type) + Name;
    if (Type.Params.empty()) return s;
    // The comment runs to the end of the line, so the opening brace must not share it; the
    // template puts the brace on the next line.
    s += " # ";
    for (size_t i = 0; i < Type.Params.size(); ++i) s += (i ? ", " : "") + Type.Params[i].Name;
    return s;
}

TClass TPythonCodeDesigner::GetSyntaxParserClass() { return TPythonParser::StaticClass(); }
bool TPythonCodeDesigner::IsMethodStart(const TZcTokens& t, size_t i) { return ciEqual(t[i].Text, "def"); }
// Python has no closing token for a block, so the comment "#def" that the template writes marks
// the end. The whole token has to be exactly that text.
int TPythonCodeDesigner::IsBlockEnd(const TZcTokens& t, size_t i) { return t[i].Text == "#def" ? 2 : 0; }

std::string TPythonCodeDesigner::CreateEventName(const std::string& Name, const TZcEventType& Type, bool Qualified)
{
    return TScriptCodeDesigner::CreateEventName(Name, Type, Qualified) + ":";
}

void TPythonCodeDesigner::GetMethodTemplate(const std::string& Name, const TZcEventType& Type, TStrings* Lines)
{
    Lines->Add(CreateEventName(Name, Type, false));
    Lines->Add("");
    Lines->Add("#def");
    applyTemplate(Name, Type, Lines);
}

// ---- SQL and HTML -----------------------------------------------------------------------------

TClass TSqlCodeDesigner::GetSyntaxParserClass() { return TSqlParser::StaticClass(); }
TClass THTMLCodeDesigner::GetSyntaxParserClass() { return THTMLParser::StaticClass(); }

void THTMLCodeDesigner::FillWithTemplate(const std::string& Template, bool Flag)
{
    if (!Flag || !GetStrings()) return;
    GetStrings()->SetTextStr("<html>\r\n\r\n<head>\r\n<title>" + Template +
                             "</title>\r\n</head>\r\n\r\n<body>\r\n</body>\r\n</html>");
}

// ---- registration -----------------------------------------------------------------------------

void RegisterCodeDesigners()
{
    // The initialiser of a local static runs once, so repeated calls do not register the classes
    // again.
    static const bool done = [] {
        for (auto [cls, ext] : std::initializer_list<std::pair<TClass, const char*>>{
                 {TVbsCodeDesigner::StaticClass(), "vbs"},
                 {TJsCodeDesigner::StaticClass(), "js"},
                 {TUnitCodeDesigner::StaticClass(), "pas"},
                 {TPerlCodeDesigner::StaticClass(), "pl"},
                 {TPythonCodeDesigner::StaticClass(), "py"},
                 {TSqlCodeDesigner::StaticClass(), "sql"},
                 {THTMLCodeDesigner::StaticClass(), "html"},
                 {THTMLCodeDesigner::StaticClass(), "htm"}})
            RegisterUnitCodeDesigner(cls, ext);
        // Form designers are registered apart from unit designers: "pas" maps to
        // TDelphiCodeDesigner here but to TUnitCodeDesigner above, and the SQL and HTML extensions
        // have no entry.
        for (auto [cls, ext] : std::initializer_list<std::pair<TClass, const char*>>{
                 {TDelphiCodeDesigner::StaticClass(), "pas"},
                 {TVbsCodeDesigner::StaticClass(), "vbs"},
                 {TJsCodeDesigner::StaticClass(), "js"},
                 {TPerlCodeDesigner::StaticClass(), "pl"},
                 {TPythonCodeDesigner::StaticClass(), "py"}})
            RegisterFormCodeDesigner(cls, ext);
        return true;
    }();
    (void)done;
}

void RegisterCodeDesignerComponents()
{
    if (!RegisterComponentsProc) return;
    RegisterComponents("Dudiv Aver", {TJsCodeDesigner::StaticClass(), TVbsCodeDesigner::StaticClass(),
                                      TDelphiCodeDesigner::StaticClass(), TPerlCodeDesigner::StaticClass(),
                                      TPythonCodeDesigner::StaticClass()});
}
