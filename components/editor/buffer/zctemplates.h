// Code templates: named snippets the editor expands at the caret, their collection (stored with
// the named-collection persistence as an object image), the three built-in template sets and
// the registry of template sets by name.
//
// In a template's Code the character "|" marks where the caret goes after insertion.
//
// The store knows nothing of the text buffer or the view. A buffer owns one
// TMemoCodeTemplates and selects a set by name with FindTemplateSet (below); the view lists
// matches with ConvertCodeTemplates and inserts the chosen template's Code.
#pragma once

#include "components/base/zcsystem_nameditems.h"

#include <string>
#include <vector>

class TList;
class TStrings;
class TStringList;

class TMemoCodeTemplate : public TZcNamedItem {
    QOR_CLASS(TMemoCodeTemplate)
public:
    explicit TMemoCodeTemplate(TCollection* Collection);
    ~TMemoCodeTemplate() override;

    const std::string& GetName() const { return Name; }
    void SetName(const std::string& Value) { Name = Value; }
    const std::string& GetDescription() const { return Description; }
    void SetDescription(const std::string& Value) { Description = Value; }
    // The lines of the template (owned); setting copies the given lines.
    TStrings* GetCode() const;
    void SetCode(TStrings* Value);

    std::string Description;

private:
    TStringList* code_;
};

class TMemoCodeTemplates : public TZcNamedItems {
    QOR_CLASS(TMemoCodeTemplates)
public:
    explicit TMemoCodeTemplates(TComponent* AOwner = nullptr);

    TMemoCodeTemplate* GetItem(int Index) const { return static_cast<TMemoCodeTemplate*>(Items(Index)); }
    void SetItem(int Index, TMemoCodeTemplate* Value) { Items(Index)->Assign(Value); }
    TMemoCodeTemplate* AddTemplate(const std::string& Name, const std::string& Description,
                                   const std::string& Code);

    // The templates that match Prefix, as TMemoCodeTemplate pointers in List: the one template
    // whose name equals Prefix (ignoring case; Exact is then true); else those whose names
    // begin with it; else, and for an empty Prefix, every template.
    void FilterNames(TList* List, const std::string& Prefix, bool& Exact) const;
    // The popup line of a template: Description "|" "~" Name "~" (two columns, the name bold).
    static void ConvertCodeTemplate(const TMemoCodeTemplate* Template, std::string& S);
    // Clears Strings and adds the popup line of every template FilterNames lists, with the
    // template's index in the collection as the line's object. 0 when Prefix matched one
    // template exactly, otherwise -1.
    int ConvertCodeTemplates(TStrings* Strings, const std::string& Prefix) const;
};

// One built-in template; line breaks in Code are CR LF.
struct TTemplateRec {
    const char* Name;
    const char* Description;
    const char* Code;
};

// Clears Templates and adds one template per record, in order.
void TemplatesFromArray(TMemoCodeTemplates* Templates, const TTemplateRec* Recs, size_t Count);
template <size_t N>
void TemplatesFromArray(TMemoCodeTemplates* Templates, const TTemplateRec (&Recs)[N])
{
    TemplatesFromArray(Templates, Recs, N);
}

void FillWithDelphiTemplates(TMemoCodeTemplates* Templates);
void FillWithCppTemplates(TMemoCodeTemplates* Templates);
void FillWithClipperTemplates(TMemoCodeTemplates* Templates);

// ---- template sets by name ------------------------------------------------------------------
//
// A set is a registration of the class TMemoCodeTemplates in the class registry with the
// values "CodeTemplates.Lang" (its name) and "CodeTemplates.Proc" (its fill procedure, or
// none). "None", "Custom", "Delphi", "C++ Builder" and "Clipper" are registered first, in this
// order; "None" and "Custom" have no procedure, so a collection keeps what it holds.

using TFillTemplatesProc = void (*)(TMemoCodeTemplates* Templates);

void RegisterTemplatesProc(const std::string& Name, TFillTemplatesProc Proc);
// True when a set of exactly this name (case counts) is registered; Proc is then its fill
// procedure (null for none). How a buffer selects a set:
//   if (Name != TemplatesType && FindTemplateSet(Name, proc)) {
//       TemplatesType = Name;
//       if (proc) proc(CodeTemplates);
//   }
bool FindTemplateSet(const std::string& Name, TFillTemplatesProc& Proc);
// The names of the registered sets, in registration order.
std::vector<std::string> TemplateSetNames();
