// The Object Pascal code designers for units and form units, which also keep the form class's
// field declarations and the used units.
#include "components/base/zcsystem_classreg.h"
#include "components/base/zcsystem_design.h"
#include "components/design/zccdes.h"
#include "components/design/zccdes_text.h"
#include "components/editor/syntax/zcparser.h"
#include "components/editor/buffer/zcstring.h"

#include <algorithm>
#include <cctype>
#include <tuple>

// Edits Object Pascal source in place to match a designed form: handlers, the class's fields, uses
// clauses and the unit, form and class names. An operation splits the lines into tokens, finds its
// place through keywords or the form's class heading, and then inserts, replaces or deletes text.
// Token places describe the lines as they were when read, so after a change the code reads them
// again or uses only places the change did not move. The form unit designer reuses the unit
// designer's class lookup. The class name comes from Root, so the source must be renamed while
// Root still has its old name.
QOR_IMPLEMENT_CLASS(TUnitCodeDesigner, TStringsCodeDesigner, "Zccdes") {}
QOR_IMPLEMENT_CLASS(TDelphiCodeDesigner, TUnitCodeDesigner, "Zccdes") {}

namespace {

using zccdes_text::ciEqual;
using zccdes_text::trim;
using zccdes_text::upper;

// Both the kind and the text must match, so a comment that consists of or contains the word is not
// taken for the keyword.
bool isWord(const TZcToken& t, const char* w) { return t.Kind == tokResWord && ciEqual(t.Text, w); }

// Text replacements on the lines, applied from the last place to the first so that earlier
// places keep their columns.
struct Edit {
    // Places follow TZcToken: Line and Col are 0-based, and Col and Length count characters, so a
    // token's place can be copied in unchanged.
    int Line, Col, Length;
    std::string Text;
};

// The edits must not overlap, since each one is applied with the place it had in the unchanged
// text.
void applyEdits(TStrings* lines, std::vector<Edit> edits)
{
    // Renaming Form1 to Main in "  Form1: TForm1;" edits columns 2 and 9. Column 9 goes first; the
    // other order would shorten the text before TForm1 and move it to column 8.
    std::sort(edits.begin(), edits.end(),
              [](const Edit& a, const Edit& b) { return std::tie(a.Line, a.Col) > std::tie(b.Line, b.Col); });
    for (const Edit& e : edits) {
        // Col and Length count characters, so the replacement is made on the decoded line. In
        // UTF-8 bytes, a non-ASCII letter earlier on the line would shift the place.
        std::u32string l = Utf8ToMemo(lines->Get(e.Line));
        l.replace(size_t(e.Col), size_t(e.Length), Utf8ToMemo(e.Text));
        lines->Put(e.Line, MemoToUtf8(l));
    }
}

// Length in characters, the unit of token columns, and not in bytes: "é" counts as 1 although
// UTF-8 stores it in 2 bytes.
int length(const std::string& s) { return int(Utf8ToMemo(s).size()); }

// The format with each "%s" replaced by the next value.
std::string Format(const std::string& Fmt, const std::vector<std::string>& Values)
{
    std::string out;
    size_t next = 0;
    for (size_t i = 0; i < Fmt.size(); ++i) {
        if (Fmt[i] == '%' && i + 1 < Fmt.size() && Fmt[i + 1] == 's') {
            // Only Fmt is scanned, so a "%s" inside a value is copied as it stands. A placeholder
            // beyond the last value disappears, and surplus values are ignored.
            if (next < Values.size()) out += Values[next++];
            ++i;
        } else {
            out += Fmt[i];
        }
    }
    return out;
}

const char* const kUnitTemplate = "unit %s;\r\n\r\ninterface\r\n\r\nimplementation\r\n\r\nend.\r\n";

}  // namespace

TClass TUnitCodeDesigner::GetSyntaxParserClass() { return TDelphiParser::StaticClass(); }

std::string TUnitCodeDesigner::RootClassName() const
{
    // An empty result means there is no class to work with: CreateEventName then leaves out the
    // qualifier and ComponentArea returns -1.
    return Root && !Root->GetName().empty() ? ClassPrefix + Root->GetName() : std::string();
}

int TUnitCodeDesigner::Keyword(const TZcTokens& t, const char* Word, size_t From)
{
    for (size_t i = From; i < t.size(); ++i)
        if (isWord(t[i], Word)) return int(i);
    return -1;
}

int TUnitCodeDesigner::FinalEnd(const TZcTokens& t)
{
    // Searching from the back finds the unit's closing "end." even when text follows it. The loop
    // stops at index 1, so t[i - 1] stays in range and an empty list is skipped.
    for (size_t i = t.size(); i-- > 1;)
        if (t[i].Text == "." && isWord(t[i - 1], "end")) return int(i - 1);
    return -1;
}

bool TUnitCodeDesigner::IsMethodStart(const TZcTokens& t, size_t i)
{
    // Constructors and destructors are not counted as methods here, so no search, rename or
    // deletion of handlers looks at them.
    return isWord(t[i], "procedure") || isWord(t[i], "function");
}

size_t TUnitCodeDesigner::ScanStart(const TZcTokens& t)
{
    // Starting at "implementation" skips the declarations in the interface, which have no bodies.
    // Without that keyword the scan covers the whole source.
    int impl = Keyword(t, "implementation");
    return impl < 0 ? 0 : size_t(impl);
}

size_t TUnitCodeDesigner::NameIndex(const TZcTokens& t, size_t I)
{
    // In "procedure TForm1.Click" the dot is at I + 2 and the name at I + 3; in "procedure Click"
    // the name is at I + 1. Near the end of the list the result can lie past the last token, so
    // callers that scan must check it.
    return I + 3 < t.size() && t[I + 2].Text == "." ? I + 3 : I + 1;
}

bool TUnitCodeDesigner::IsBlockBegin(const TZcTokens& t, size_t i)
{
    // Every block that the keyword end closes counts, so that a body with try or case is
    // read to its real end.
    return isWord(t[i], "begin") || isWord(t[i], "try") || isWord(t[i], "case") || isWord(t[i], "asm");
}

int TUnitCodeDesigner::IsBlockEnd(const TZcTokens& t, size_t i) { return isWord(t[i], "end") ? 1 : 0; }

std::string TUnitCodeDesigner::GetFuncName(const TZcEventType& Type)
{
    return Type.IsFunction ? "function " : "procedure ";
}

std::string TUnitCodeDesigner::CreateEventName(const std::string& Name, const TZcEventType& Type, bool Qualified)
{
    std::string s = GetFuncName(Type);
    // The qualifier belongs to the header in the implementation; the declaration inside the class
    // is made with Qualified false.
    if (Qualified && !RootClassName().empty()) s += RootClassName() + ".";
    s += Name;
    if (!Type.Params.empty()) {
        std::vector<std::string> groups;
        // Neighbouring parameters with the same flags and type share one group. prev stays at the
        // group's first parameter, whose flags and type all later ones are compared with. Sender:
        // TObject followed by X and Y, both Integer, gives "(Sender: TObject; X, Y: Integer)".
        const TZcEventParam* prev = nullptr;
        std::string names, tail;
        auto flush = [&] {
            if (prev) groups.push_back(names + tail);
        };
        for (const TZcEventParam& p : Type.Params) {
            if (prev && prev->Flags == p.Flags && ciEqual(prev->TypeName, p.TypeName)) {
                names += ", " + p.Name;
                continue;
            }
            flush();
            // Only one mode word is written; var takes precedence over const, and const over out.
            std::string mode = (p.Flags & pfVar) ? "var " : (p.Flags & pfConst) ? "const " : (p.Flags & pfOut) ? "out " : "";
            names = mode + p.Name;
            tail = ": " + std::string((p.Flags & pfArray) ? "Array of " : "") + p.TypeName;
            prev = &p;
        }
        // The loop stores a group only when the next one starts, so the last group has to be
        // stored here.
        flush();
        s += "(";
        for (size_t i = 0; i < groups.size(); ++i) s += (i ? "; " : "") + groups[i];
        s += ")";
    }
    if (Type.IsFunction) s += ": " + Type.ResultType;
    return s + ";";
}

std::string TUnitCodeDesigner::DeclarationForm(const TZcTokens& t, size_t NameIndex)
{
    // Builds an upper-case text in which layout, comments and parameter names make no difference.
    // "(Sender: TObject; X, Y: Integer): Boolean;" becomes "( # : TOBJECT ; # , # : INTEGER ) :
    // BOOLEAN ". Commas and semicolons stay, so the grouping of parameters is part of the
    // comparison.
    std::string out;
    int depth = 0;
    bool names = true;
    for (size_t k = NameIndex + 1; k < t.size(); ++k) {
        const std::string& s = t[k].Text;
        if (t[k].Kind == tokComment) continue;
        // Semicolons inside the brackets separate parameters; only one outside them ends the
        // header.
        if (depth == 0 && s == ";") break;
        std::string piece = s;
        if (s == "(") {
            ++depth;
            names = true;
        } else if (s == ")") {
            --depth;
        } else if (depth == 1 && s == ":") {
            names = false;
        } else if (depth == 1 && s == ";") {
            names = true;
        } else if (depth == 1 && names && s != "," && !isWord(t[k], "var") && !isWord(t[k], "const") &&
                   !ciEqual(s, "out")) {
            piece = "#";
        }
        out += upper(piece) + " ";
    }
    return out;
}

bool TUnitCodeDesigner::IsEqualDeclaration(const TZcEventType& Type, const TZcTokens& t, size_t NameIndex)
{
    // The event's header read back with the same tokenizer, so that both sides are written
    // the same way.
    TStringList header;
    // The name X is a filler: the comparison starts after the name, at index 1, behind the keyword
    // at index 0.
    header.Add(CreateEventName("X", Type, false));
    TStringsParser* p = Parser();
    TZcTokens h;
    p->SetStrings(&header);
    p->ResetParser();
    for (int32_t k; (k = p->NextToken()) != tokEof;) {
        if (k == tokEol || k == tokNone) continue;
        std::string text = MemoToUtf8(p->TokenText());
        if (trim(text).empty()) continue;
        h.push_back({k, text, 0, p->GetTokenCharPos(), p->GetCharPos()});
    }
    // The shared parser outlives this call while header does not, so it must let go of header
    // before returning.
    p->SetStrings(nullptr);
    return h.size() > 1 && DeclarationForm(h, 1) == DeclarationForm(t, NameIndex);
}

int TUnitCodeDesigner::ComponentArea(const TZcTokens& t)
{
    const std::string cls = RootClassName();
    int intf = Keyword(t, "interface");
    // Without a class name or an interface section there is no form class to find, and callers
    // then leave the class part alone.
    if (cls.empty() || intf < 0) return -1;
    int type = Keyword(t, "type", size_t(intf));
    int impl = Keyword(t, "implementation", size_t(intf));
    if (type < 0) return -1;
    size_t stop = impl < 0 ? t.size() : size_t(impl);
    // The heading is exactly six tokens, as in "TForm1 = class ( TForm )", and the result is the
    // index just after them. RenameOwner relies on this and steps back 6 to reach the class name.
    // A class listing more than one ancestor does not match.
    for (size_t i = size_t(type) + 1; i + 5 < stop; ++i)
        if (ciEqual(t[i].Text, cls) && t[i + 1].Text == "=" && isWord(t[i + 2], "class") && t[i + 3].Text == "(" &&
            t[i + 5].Text == ")")
            return int(i + 6);
    return -1;
}

int TUnitCodeDesigner::PrivateLine(int From)
{
    TStrings* lines = GetStrings();
    // Compares whole lines, not tokens, so "private" must stand alone on its line. When there is
    // none, CreateMethod adds no declaration, while RenameMethod and DeleteMethod search for it to
    // the end of the source.
    for (int y = std::max(0, From); y < lines->Count(); ++y)
        if (ciEqual(trim(lines->Get(y)), "private")) return y;
    return -1;
}

int TUnitCodeDesigner::FindMethodStart(const std::string& Name, const TZcTokens& t)
{
    int impl = Keyword(t, "implementation");
    // If the unit declares the form's class, only headers qualified with it count, so TOther.Click
    // is passed over when looking for Click of TForm1. Otherwise the name alone decides.
    const bool qualified = ComponentArea(t) >= 0;
    const std::string cls = RootClassName();
    for (size_t i = impl < 0 ? 0 : size_t(impl); i + 1 < t.size(); ++i) {
        if (!IsMethodStart(t, i)) continue;
        size_t n = NameIndex(t, i);
        if (n >= t.size() || !IdentsEqual(t[n].Text, Name)) continue;
        if (qualified && !(n == i + 3 && ciEqual(t[i + 1].Text, cls))) continue;
        return int(i);
    }
    return -1;
}

int TUnitCodeDesigner::DoDeleteEmptyMethods(const TZcTokens& t)
{
    int impl = Keyword(t, "implementation");
    for (size_t i = impl < 0 ? 0 : size_t(impl); i + 1 < t.size(); ++i) {
        if (!IsMethodStart(t, i)) continue;
        TZcSourcePos end;
        // GetMethodEnd returns true for an empty body. Only the index is handed back; the end
        // position is not needed here.
        if (GetMethodEnd(t, i, end)) return int(i);
    }
    return -1;
}

void TUnitCodeDesigner::GetMethodTemplate(const std::string& Name, const TZcEventType& Type, TStrings* Lines)
{
    // The line order matters: GetMethodStart places the caret two lines below the header, which is
    // the blank line between begin and end.
    Lines->Add(CreateEventName(Name, Type, true));
    Lines->Add("begin");
    Lines->Add("");
    Lines->Add("end;");
    Lines->Add("");
    applyTemplate(Name, Type, Lines);
}

void TUnitCodeDesigner::CreateMethod(const std::string& Name, const TTypeInfo* TypeData)
{
    TStrings* lines = GetStrings();
    // The name is checked before anything is written, so a refused name leaves both the class and
    // the implementation unchanged.
    if (!lines || !ValidIdentifier(Name)) return;
    const TZcEventType type = GetEventType(TypeData);
    lines->BeginUpdate();
    TZcTokens t = Tokens();
    int area = ComponentArea(t);
    if (area >= 0) {
        // The declaration goes directly above "private", after the existing fields and methods of
        // the class's first section.
        int y = PrivateLine(t[size_t(area)].Line);
        if (y >= 0) lines->Insert(y, "    " + CreateEventName(Name, type, false));
    }
    // Inserting the declaration moved the lines below it down by one, so the tokens are read again
    // before the final end is located.
    t = Tokens();
    int fin = FinalEnd(t);
    int y = fin < 0 ? lines->Count() : t[size_t(fin)].Line;
    // Keeps a blank line between the previous code and the new method. y moves on with it, so the
    // template still lands in front of the final end.
    if (y > 0 && !trim(lines->Get(y - 1)).empty()) lines->Insert(y++, "");
    TStringList tmpl;
    GetMethodTemplate(Name, type, &tmpl);
    for (int i = 0; i < tmpl.Count(); ++i) lines->Insert(y + i, tmpl.Get(i));
    lines->EndUpdate();
    ShowSource(0, y + tmpl.Count() - 1);
}

void TUnitCodeDesigner::RenameMethod(const std::string& OldName, const std::string& NewName)
{
    if (!ValidIdentifier(NewName)) return;
    TStrings* lines = GetStrings();
    TZcTokens t = Tokens();
    int start = FindMethodStart(OldName, t);
    if (start < 0) return;
    std::vector<Edit> edits;
    const TZcToken& name = t[NameIndex(t, size_t(start))];
    // All edits are collected from one reading of the tokens and applied together, so none of them
    // works with a place another has already moved.
    edits.push_back({name.Line, name.Col, length(name.Text), NewName});
    int area = ComponentArea(t);
    if (area >= 0) {
        int priv = PrivateLine(t[size_t(area)].Line);
        // Declarations in the class carry no qualifier, so the name follows the keyword directly.
        // The search covers the part above "private", where CreateMethod puts them.
        for (size_t i = size_t(area); i + 1 < t.size() && (priv < 0 || t[i].Line < priv); ++i)
            if (IsMethodStart(t, i) && IdentsEqual(t[i + 1].Text, OldName))
                edits.push_back({t[i + 1].Line, t[i + 1].Col, length(t[i + 1].Text), NewName});
    }
    lines->BeginUpdate();
    applyEdits(lines, edits);
    lines->EndUpdate();
}

void TUnitCodeDesigner::DeleteMethod(const std::string& Name)
{
    TStrings* lines = GetStrings();
    TZcTokens t = Tokens();
    int start = FindMethodStart(Name, t);
    if (start < 0) return;
    // The declaration's line is looked up before anything is removed. It lies in the class above
    // the body, so the number still holds after the inherited deletion below.
    int declLine = -1;
    int area = ComponentArea(t);
    if (area >= 0) {
        int priv = PrivateLine(t[size_t(area)].Line);
        for (size_t i = size_t(area); i + 1 < t.size() && (priv < 0 || t[i].Line < priv); ++i)
            if (IsMethodStart(t, i) && IdentsEqual(t[i + 1].Text, Name)) {
                declLine = t[i].Line;
                break;
            }
    }
    lines->BeginUpdate();
    TStringsCodeDesigner::DeleteMethod(Name);
    if (declLine >= 0) lines->Delete(declLine);
    // At most one empty line stays before the final end.
    t = Tokens();
    int fin = FinalEnd(t);
    if (fin >= 0)
        for (int y = t[size_t(fin)].Line; y >= 2 && trim(lines->Get(y - 1)).empty() && trim(lines->Get(y - 2)).empty();
             --y)
            lines->Delete(y - 1);
    lines->EndUpdate();
}

void TUnitCodeDesigner::FillWithTemplate(const std::string& Template, bool)
{
    if (TStrings* lines = GetStrings()) lines->SetTextStr(Format(kUnitTemplate, {Template}));
}

void TUnitCodeDesigner::GetUsedUnits(TStrings* Strings, bool Flag)
{
    TZcTokens t = Tokens();
    int intf = Keyword(t, "interface");
    int impl = Keyword(t, "implementation");
    size_t from, to;
    // Flag chooses the clause: true reads the interface section, false the implementation section.
    // Bounding the range keeps the other section's uses from being taken when this one has none.
    if (Flag) {
        if (intf < 0) return;
        from = size_t(intf);
        to = impl < 0 ? t.size() : size_t(impl);
    } else {
        if (impl < 0) return;
        from = size_t(impl);
        to = t.size();
    }
    int uses = -1;
    for (size_t i = from; i < to; ++i)
        if (isWord(t[i], "uses")) {
            uses = int(i);
            break;
        }
    if (uses < 0) return;
    std::string name;
    for (size_t i = size_t(uses) + 1; i < to && t[i].Text != ";"; ++i) {
        if (t[i].Kind == tokComment) continue;
        if (t[i].Text == ",") {
            if (!name.empty()) Strings->Add(name);
            name.clear();
        } else if (ciEqual(t[i].Text, "in")) {
            // The name is stored before the "in" part, and everything up to the next comma or
            // semicolon is skipped. Clearing name keeps that separator from adding the unit a
            // second time.
            if (!name.empty()) Strings->Add(name);
            name.clear();
            while (i + 1 < to && t[i + 1].Text != "," && t[i + 1].Text != ";") ++i;
        } else {
            // Pieces are joined until a separator, so a dotted unit name split into several tokens
            // comes out whole.
            name += t[i].Text;
        }
    }
    if (!name.empty()) Strings->Add(name);
}

void TUnitCodeDesigner::UseUnits(TStrings* Strings, bool Flag)
{
    TStrings* lines = GetStrings();
    if (!lines) return;
    TStringList used;
    GetUsedUnits(&used, Flag);
    std::vector<std::string> add;
    for (int i = 0; i < Strings->Count(); ++i) {
        const std::string u = trim(Strings->Get(i));
        if (u.empty() || used.IndexOf(u) >= 0) continue;
        // Remembering the name here also keeps a unit that occurs twice in Strings from being
        // added twice.
        used.Add(u);
        add.push_back(u);
    }
    if (add.empty()) return;

    TZcTokens t = Tokens();
    int intf = Keyword(t, "interface");
    int impl = Keyword(t, "implementation");
    int section = Flag ? intf : impl;
    if (section < 0) return;
    size_t to = Flag && impl >= 0 ? size_t(impl) : t.size();
    int uses = -1, semi = -1;
    for (size_t i = size_t(section); i < to; ++i)
        if (isWord(t[i], "uses")) {
            uses = int(i);
            break;
        }
    if (uses >= 0)
        for (size_t i = size_t(uses); i < to; ++i)
            if (t[i].Text == ";") {
                semi = int(i);
                break;
            }

    lines->BeginUpdate();
    int y;
    std::string cur, rest;
    if (semi >= 0) {
        // An existing clause is extended on the line of its semicolon. The text before it becomes
        // the start of cur, and what follows it, such as a comment, is put back at the end.
        y = t[size_t(semi)].Line;
        std::u32string l = Utf8ToMemo(lines->Get(y));
        cur = MemoToUtf8(l.substr(0, size_t(t[size_t(semi)].Col))) + ", ";
        rest = MemoToUtf8(l.substr(size_t(t[size_t(semi)].EndCol)));
    } else {
        int keyLine = t[size_t(section)].Line;
        // When the section keyword is on the last line, no clause is added. The update must still
        // be ended to match BeginUpdate.
        if (keyLine >= lines->Count() - 1) {
            lines->EndUpdate();
            return;
        }
        lines->Insert(keyLine + 1, "uses");
        lines->Insert(keyLine + 2, "");
        y = keyLine + 2;
        cur = "  ";
    }
    for (const std::string& u : add) {
        // cur already ends with ", ". With 70 characters in cur, a unit of 9 gives 80 and stays,
        // while one of 10 gives 81 and starts a new line.
        if (length(u) + length(cur) + 1 > 80) {
            lines->Put(y, cur);
            lines->Insert(++y, "");
            cur = "  ";
        }
        cur += u + ", ";
    }
    // Each added unit leaves ", " behind, and add is not empty here, so a comma exists and the
    // last one becomes the closing semicolon. "  Forms, Dialogs;" plus Menus becomes "  Forms,
    // Dialogs, Menus; ".
    size_t comma = cur.rfind(',');
    cur[comma] = ';';
    lines->Put(y, cur + trim(rest));
    lines->EndUpdate();
}

void TUnitCodeDesigner::RenameModule(const std::string& OldName, const std::string& NewName)
{
    TZcTokens t = Tokens();
    int unit = Keyword(t, "unit");
    if (unit < 0 || size_t(unit) + 1 >= t.size()) return;
    const TZcToken& n = t[size_t(unit) + 1];
    // The heading changes only if it still has the old name, so a unit that was given another name
    // by hand is left alone.
    if (!ciEqual(n.Text, OldName)) return;
    applyEdits(GetStrings(), {{n.Line, n.Col, length(n.Text), NewName}});
}

std::string TUnitCodeDesigner::TypeToString(int TypeCode) { return ConvertDelphiTypeToString(TypeCode); }

// ---- form units -------------------------------------------------------------------------------

void TDelphiCodeDesigner::FillWithTemplate(const std::string& Template, bool Flag)
{
    TStrings* lines = GetStrings();
    if (!lines) return;
    // Without a root there is no class to declare, so the plain unit text is used.
    if (!Root) {
        TUnitCodeDesigner::FillWithTemplate(Template, Flag);
        return;
    }
    const std::string name = Root->GetName();
    // With Flag set the class starts without fields; otherwise GenerateCodeForComp also writes a
    // field and, where known, a unit for each component Root owns.
    if (Flag)
        lines->SetTextStr(Format(
            "unit %s;\r\n\r\ninterface\r\n\r\nuses\r\n  Windows, Messages, SysUtils, Classes, Graphics, Controls, "
            "Forms, Dialogs;\r\n\r\ntype\r\n  T%s = class(%s)\r\n  private\r\n    { Private declarations }\r\n  "
            "public\r\n    { Public declarations }\r\n  end;\r\n\r\nvar\r\n  %s: T%s;\r\n\r\nimplementation\r\n\r\n{$R "
            "*.DFM}\r\n\r\nend.\r\n",
            {Template, name, Root->ClassName(), name, name}));
    else
        lines->SetTextStr(GenerateCodeForComp(Root, Template));
}

int TDelphiCodeDesigner::declarationLine(const std::string& Declaration)
{
    TStrings* lines = GetStrings();
    TZcTokens t = Tokens();
    int area = ComponentArea(t);
    if (!lines || area < 0) return -1;
    // Only the part of the class above "private" is searched, where InsertComponent writes the
    // fields. The whole trimmed line must match, so a line declaring several fields or carrying a
    // comment is not found.
    for (int y = t[size_t(area)].Line; y < lines->Count(); ++y) {
        std::string l = trim(lines->Get(y));
        if (ciEqual(l, "private")) break;
        if (ciEqual(l, Declaration + ";") || ciEqual(l, Declaration)) return y;
    }
    return -1;
}

void TDelphiCodeDesigner::InsertComponent(TComponent* Component, const std::string& Name)
{
    TStrings* lines = GetStrings();
    TZcTokens t = Tokens();
    int area = ComponentArea(t);
    if (!lines || area < 0 || !Component) return;
    // In Object Pascal the fields of a section must come before its methods, so the new field goes
    // above the first method or "private", whichever comes first. If neither turns up, nothing is
    // written.
    for (int y = t[size_t(area)].Line; y < lines->Count(); ++y) {
        std::string l = upper(trim(lines->Get(y)));
        if (l == "PRIVATE" || l.compare(0, 8, "FUNCTION") == 0 || l.compare(0, 9, "PROCEDURE") == 0) {
            lines->Insert(y, "    " + BuildCompName(Component, Name) + ";");
            return;
        }
    }
}

void TDelphiCodeDesigner::DeleteComponent(TComponent* Component)
{
    if (!Component) return;
    // The field is found by the text BuildCompName gives, the same function InsertComponent writes
    // it with. If the line was changed by hand and no longer matches, it stays.
    int y = declarationLine(BuildCompName(Component, ""));
    if (y >= 0) GetStrings()->Delete(y);
}

void TDelphiCodeDesigner::RenameComponent(TComponent* Component, const std::string& NewName)
{
    if (!Component) return;
    // The root is not a field of its own class. Its name appears in the heading, the variable and
    // the method headers, which RenameOwner handles.
    if (Component == Root) {
        RenameOwner(NewName);
        return;
    }
    int y = declarationLine(BuildCompName(Component, ""));
    if (y >= 0) GetStrings()->Put(y, "    " + BuildCompName(Component, NewName) + ";");
}

void TDelphiCodeDesigner::RenameOwner(const std::string& NewName)
{
    TStrings* lines = GetStrings();
    // The old class name is computed from Root's present name, so this must run before Root takes
    // NewName.
    const std::string oldClass = RootClassName();
    if (!lines || oldClass.empty()) return;
    const std::string newClass = ClassPrefix + NewName;
    TZcTokens t = Tokens();
    std::vector<Edit> edits;
    int area = ComponentArea(t);
    if (area >= 6) {
        // Six tokens back from the area is the class name that opens the heading.
        const TZcToken& heading = t[size_t(area) - 6];
        edits.push_back({heading.Line, heading.Col, length(heading.Text), newClass});
    }
    int intf = Keyword(t, "interface");
    int impl = Keyword(t, "implementation");
    // Finds the form variable, as in "Form1: TForm1". Name and type are separate edits on one
    // line, which applyEdits makes from right to left.
    if (intf >= 0)
        for (size_t i = size_t(intf); i + 2 < (impl < 0 ? t.size() : size_t(impl)); ++i)
            if (ciEqual(t[i].Text, Root->GetName()) && t[i + 1].Text == ":" && ciEqual(t[i + 2].Text, oldClass)) {
                edits.push_back({t[i].Line, t[i].Col, length(t[i].Text), NewName});
                edits.push_back({t[i + 2].Line, t[i + 2].Col, length(t[i + 2].Text), newClass});
            }
    // Covers qualified headers such as "procedure TForm1.Click", wherever they stand. Unqualified
    // routines and methods of other classes keep their headers.
    for (size_t i = 0; i + 2 < t.size(); ++i)
        if (IsMethodStart(t, i) && ciEqual(t[i + 1].Text, oldClass) && t[i + 2].Text == ".")
            edits.push_back({t[i + 1].Line, t[i + 1].Col, length(t[i + 1].Text), newClass});
    lines->BeginUpdate();
    applyEdits(lines, edits);
    lines->EndUpdate();
}

std::string GenerateCodeForComp(TComponent* Component, const std::string& UnitName)
{
    std::vector<std::string> units{"Windows", "Messages", "SysUtils", "Classes",
                                   "Graphics", "Controls", "Forms", "Dialogs"};
    std::string fields;
    for (int i = 0; i < Component->ComponentCount(); ++i) {
        TComponent* c = Component->Components(i);
        // Each field ends with its own line break, so a component that owns nothing adds no blank
        // line before "private".
        fields += "    " + c->GetName() + ": " + c->ClassName() + ";\r\n";
        std::string unit = GetClassUnit(c);
        // A component whose unit is unknown still gets its field; only the uses clause goes
        // without it.
        if (unit.empty()) continue;
        if (std::none_of(units.begin(), units.end(), [&](const std::string& u) { return ciEqual(u, unit); }))
            units.push_back(unit);
    }
    std::string list;
    int width = 0;
    for (size_t i = 0; i < units.size(); ++i) {
        if (i) list += ", ";
        // width adds each name plus 2 for the separator. The first seven units add up to 65, which
        // is over 60, so Dialogs starts the second line. The five spaces align it under the first
        // unit after "uses ".
        if (width > 60) {
            list += "\r\n     ";
            width = 0;
        }
        list += units[i];
        width += int(units[i].size()) + 2;
    }
    const std::string cls = ClassPrefix + Component->GetName();
    // The values are matched to the placeholders by position alone, so the list must follow the
    // order in the text; the class name is needed twice.
    return Format(
        "unit %s;\r\n\r\ninterface\r\n\r\nuses %s;\r\n\r\ntype\r\n  %s = class(%s)\r\n%s  private\r\n    {private "
        "declarations}\r\n  protected\r\n    {protected declarations}\r\n  public\r\n    {public declarations}\r\n  "
        "end;\r\n\r\nvar\r\n  %s: %s;\r\n\r\nimplementation\r\n\r\n{$R *.DFM}\r\n\r\nend.",
        {UnitName, list, cls, Component->ClassName(), fields, Component->GetName(), cls});
}
