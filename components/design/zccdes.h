// Code designers: keep the source text of a script or unit in step with a designed form.
// Given a list of lines, a designer writes unit templates, adds, finds, shows, renames and
// deletes event handlers, lists the handlers that fit an event type, keeps the used units and
// (for Object Pascal form units) the form class's field declarations.
//
// The source is read with the language's tokenizer. A source position is a 1-based column
// (X) and a 0-based line (Y). A handler name the language does not accept as an identifier
// (a reserved word, a character it forbids) is refused: nothing is written.
#pragma once

#include "components/base/zcsystem_codedesigner.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class TStringsParser;

// ---- event types ----------------------------------------------------------------------------

enum : uint8_t {
    pfVar = 1u << 0,
    pfConst = 1u << 1,
    pfArray = 1u << 2,
    pfAddress = 1u << 3,
    pfReference = 1u << 4,
    pfOut = 1u << 5,
};

struct TZcEventParam {
    uint8_t Flags = 0;
    std::string Name;
    std::string TypeName;
};

// What a designer needs of an event type: its kind, parameters and result type.
struct TZcEventType {
    bool IsFunction = false;
    std::vector<TZcEventParam> Params;
    std::string ResultType;
};

// Describes an event property type for the designers (the notify event is known: one
// parameter Sender of type TObject).
void RegisterEventType(const TTypeInfo* Type, const TZcEventType& Data);
// The description of an event type; a type nobody described is a procedure without
// parameters.
TZcEventType GetEventType(const TTypeInfo* Type);

// ---- the designers --------------------------------------------------------------------------

struct TZcSourcePos {
    int X = 0;
    int Y = 0;
};

// One token of the source: its kind (the tokenizer's), text and place.
struct TZcToken {
    int Kind = 0;
    std::string Text;
    int Line = 0;
    int Col = 0;     // 0-based, in characters
    int EndCol = 0;  // after the token
};
using TZcTokens = std::vector<TZcToken>;

using TGetMethodCodeEvent = TEvent<void(TObject* Sender, const std::string& MethodName, TStrings* Lines)>;
extern const TTypeInfo TypeInfoTGetMethodCodeEvent;

class TStringsCodeDesigner : public TCodeDesigner {
    QOR_CLASS(TStringsCodeDesigner)
public:
    explicit TStringsCodeDesigner(TComponent* AOwner);
    ~TStringsCodeDesigner() override;

    // The text is the strings-valued property PropName of Link.
    TPersistent* GetLink() const { return link_; }
    void SetLink(TPersistent* Value);
    const std::string& GetPropName() const { return propName_; }
    void SetPropName(const std::string& Value);
    std::string GetVersion() const { return "4.11"; }
    void SetVersion(const std::string&) {}
    TGetMethodCodeEvent OnGetMethodCode;

    void SetStrings(TStrings* Strings) override;
    TStrings* GetStrings() override;
    void CreateMethod(const std::string& Name, const TTypeInfo* TypeData) override;
    void ShowMethod(const std::string& Name) override;
    void RenameMethod(const std::string& OldName, const std::string& NewName) override;
    void DeleteMethod(const std::string& Name) override;
    void DeleteEmptyMethods() override;
    void GetMethods(const TTypeInfo* TypeData, TStrings* Strings) override;
    bool MethodExists(const std::string& Name) override;
    using TCodeDesigner::InsertComponent;
    void InsertComponent(TComponent* Component, const std::string& Name) override;
    void DeleteComponent(TComponent* Component) override;
    void RenameComponent(TComponent* Component, const std::string& NewName) override;
    bool ValidIdentifier(const std::string& Name) override;
    TMethodState GetMethodState(const std::string& Name) override;
    void GetUsedUnits(TStrings* Strings, bool Flag) override;
    void UseUnits(TStrings* Strings, bool Flag) override;
    void FillWithTemplate(const std::string& Template, bool Flag) override;
    std::string TypeToString(int TypeCode) override;

    // The event handler's header and its whole template, for an event type.
    virtual std::string CreateEventName(const std::string& Name, const TZcEventType& Type, bool Qualified);
    virtual void GetMethodTemplate(const std::string& Name, const TZcEventType& Type, TStrings* Lines);
    // The comment mark of the language ("" when it has none).
    virtual std::string GetComment() { return std::string(); }
    virtual std::string GetUseUnitString() { return GetComment() + "USEUNIT "; }
    virtual bool IdentsEqual(const std::string& A, const std::string& B);
    // Whether the method starting with the keyword at Tokens[I] has an empty body; End is the
    // position after the method. False with End at the text's end when the body never ends.
    virtual bool GetMethodEnd(const TZcTokens& Tokens, size_t I, TZcSourcePos& End);
    // The index of the keyword of the method Name; -1 when there is none.
    virtual int FindMethodStart(const std::string& Name, const TZcTokens& Tokens);
    // The first token where handlers are looked for.
    virtual size_t ScanStart(const TZcTokens& Tokens);
    // The index of the method's name after its keyword at I.
    virtual size_t NameIndex(const TZcTokens& Tokens, size_t I);
    // The place of the method's name.
    bool FindMethod(const std::string& Name, TZcSourcePos& Pos);
    // The caret place after the method's header at Pos.
    virtual TZcSourcePos GetMethodStart(const TZcSourcePos& Pos);
    // The source's tokens (comments included, blanks and line ends left out).
    TZcTokens Tokens();
    // The tokenizer, made on first use from GetSyntaxParserClass; null without one.
    TStringsParser* Parser();

protected:
    // Raise EAbstractError for designers without handlers.
    virtual bool IsMethodStart(const TZcTokens& Tokens, size_t I);
    virtual std::string GetFuncName(const TZcEventType& Type);
    virtual bool IsEqualDeclaration(const TZcEventType& Type, const TZcTokens& Tokens, size_t NameIndex);
    virtual bool IsBlockBegin(const TZcTokens& Tokens, size_t I);
    // 0: no block end, 1: closes one level, 2: ends the method at once.
    virtual int IsBlockEnd(const TZcTokens& Tokens, size_t I);
    // Whether the reported end moves past the token after the block end.
    virtual bool EndTakesNextToken() { return false; }
    // The first method with an empty body (its keyword's index); -1 when none.
    virtual int DoDeleteEmptyMethods(const TZcTokens& Tokens);
    // Removes the text from (X1, Y1) to (X2, Y2) (columns 0-based) by the deletion rules.
    void DeleteRange(int X1, int Y1, int X2, int Y2);
    void Notification(TComponent* AComponent, TOperation Operation) override;
    void applyTemplate(const std::string& Name, const TZcEventType& Type, TStrings* Lines);

    std::unique_ptr<TStringsParser> parser_;

private:
    TPersistent* link_ = nullptr;
    std::string propName_;
    TStrings* strings_ = nullptr;
};

// Script languages: a function keyword, a name and a bracketed parameter list.
class TScriptCodeDesigner : public TStringsCodeDesigner {
    QOR_CLASS(TScriptCodeDesigner)
public:
    explicit TScriptCodeDesigner(TComponent* AOwner) : TStringsCodeDesigner(AOwner) {}
    std::string CreateEventName(const std::string& Name, const TZcEventType& Type, bool Qualified) override;
    virtual bool AlwaysUseBrackets() { return false; }

protected:
    bool IsEqualDeclaration(const TZcEventType& Type, const TZcTokens& Tokens, size_t NameIndex) override;
};

class TVbsCodeDesigner : public TScriptCodeDesigner {
    QOR_CLASS(TVbsCodeDesigner)
public:
    explicit TVbsCodeDesigner(TComponent* AOwner) : TScriptCodeDesigner(AOwner) {}
    TClass GetSyntaxParserClass() override;
    std::string GetComment() override { return "'"; }
    void GetMethodTemplate(const std::string& Name, const TZcEventType& Type, TStrings* Lines) override;
    TZcSourcePos GetMethodStart(const TZcSourcePos& Pos) override { return {0, Pos.Y + 1}; }
    std::string TypeToString(int TypeCode) override;

protected:
    std::string GetFuncName(const TZcEventType& Type) override;
    bool IsMethodStart(const TZcTokens& Tokens, size_t I) override;
    bool IsBlockBegin(const TZcTokens&, size_t) override { return true; }
    int IsBlockEnd(const TZcTokens& Tokens, size_t I) override;
    bool EndTakesNextToken() override { return true; }
};

// Basic with typed parameters.
class TBasicCodeDesigner : public TVbsCodeDesigner {
    QOR_CLASS(TBasicCodeDesigner)
public:
    explicit TBasicCodeDesigner(TComponent* AOwner) : TVbsCodeDesigner(AOwner) {}
    std::string CreateEventName(const std::string& Name, const TZcEventType& Type, bool Qualified) override;
    // A type name as Basic writes it.
    static std::string ConvertType(const std::string& TypeName);

protected:
    bool IsEqualDeclaration(const TZcEventType& Type, const TZcTokens& Tokens, size_t NameIndex) override;
};

class TJsCodeDesigner : public TScriptCodeDesigner {
    QOR_CLASS(TJsCodeDesigner)
public:
    explicit TJsCodeDesigner(TComponent* AOwner) : TScriptCodeDesigner(AOwner) {}
    TClass GetSyntaxParserClass() override;
    std::string GetComment() override { return "//"; }
    bool AlwaysUseBrackets() override { return true; }
    bool IdentsEqual(const std::string& A, const std::string& B) override { return A == B; }
    void GetMethodTemplate(const std::string& Name, const TZcEventType& Type, TStrings* Lines) override;
    TZcSourcePos GetMethodStart(const TZcSourcePos& Pos) override { return {0, Pos.Y + 2}; }

protected:
    std::string GetFuncName(const TZcEventType&) override { return "function "; }
    bool IsMethodStart(const TZcTokens& Tokens, size_t I) override;
    bool IsBlockBegin(const TZcTokens& Tokens, size_t I) override;
    int IsBlockEnd(const TZcTokens& Tokens, size_t I) override;
};

class TPerlCodeDesigner : public TJsCodeDesigner {
    QOR_CLASS(TPerlCodeDesigner)
public:
    explicit TPerlCodeDesigner(TComponent* AOwner) : TJsCodeDesigner(AOwner) {}
    TClass GetSyntaxParserClass() override;
    std::string GetComment() override { return "#"; }
    std::string CreateEventName(const std::string& Name, const TZcEventType& Type, bool Qualified) override;

protected:
    std::string GetFuncName(const TZcEventType&) override { return "sub "; }
    bool IsMethodStart(const TZcTokens& Tokens, size_t I) override;
    bool IsEqualDeclaration(const TZcEventType&, const TZcTokens&, size_t) override { return true; }
};

class TPythonCodeDesigner : public TScriptCodeDesigner {
    QOR_CLASS(TPythonCodeDesigner)
public:
    explicit TPythonCodeDesigner(TComponent* AOwner) : TScriptCodeDesigner(AOwner) {}
    TClass GetSyntaxParserClass() override;
    std::string GetComment() override { return "#"; }
    bool AlwaysUseBrackets() override { return true; }
    std::string CreateEventName(const std::string& Name, const TZcEventType& Type, bool Qualified) override;
    void GetMethodTemplate(const std::string& Name, const TZcEventType& Type, TStrings* Lines) override;
    TZcSourcePos GetMethodStart(const TZcSourcePos& Pos) override { return {0, Pos.Y + 1}; }

protected:
    std::string GetFuncName(const TZcEventType&) override { return "def "; }
    bool IsMethodStart(const TZcTokens& Tokens, size_t I) override;
    bool IsBlockBegin(const TZcTokens&, size_t) override { return true; }
    int IsBlockEnd(const TZcTokens& Tokens, size_t I) override;
};

// Object Pascal units.
class TUnitCodeDesigner : public TStringsCodeDesigner {
    QOR_CLASS(TUnitCodeDesigner)
public:
    explicit TUnitCodeDesigner(TComponent* AOwner) : TStringsCodeDesigner(AOwner) {}
    TClass GetSyntaxParserClass() override;
    std::string CreateEventName(const std::string& Name, const TZcEventType& Type, bool Qualified) override;
    void GetMethodTemplate(const std::string& Name, const TZcEventType& Type, TStrings* Lines) override;
    TZcSourcePos GetMethodStart(const TZcSourcePos& Pos) override { return {0, Pos.Y + 2}; }
    void CreateMethod(const std::string& Name, const TTypeInfo* TypeData) override;
    int FindMethodStart(const std::string& Name, const TZcTokens& Tokens) override;
    void RenameMethod(const std::string& OldName, const std::string& NewName) override;
    void DeleteMethod(const std::string& Name) override;
    void FillWithTemplate(const std::string& Template, bool Flag) override;
    void GetUsedUnits(TStrings* Strings, bool Flag) override;
    void UseUnits(TStrings* Strings, bool Flag) override;
    void RenameModule(const std::string& OldName, const std::string& NewName) override;
    bool AutoFillUses() override { return true; }
    std::string TypeToString(int TypeCode) override;
    // The class name of the root (ClassPrefix + its name); "" without a named root.
    std::string RootClassName() const;

protected:
    bool IsMethodStart(const TZcTokens& Tokens, size_t I) override;
    std::string GetFuncName(const TZcEventType& Type) override;
    bool IsEqualDeclaration(const TZcEventType& Type, const TZcTokens& Tokens, size_t NameIndex) override;
    bool IsBlockBegin(const TZcTokens& Tokens, size_t I) override;
    int IsBlockEnd(const TZcTokens& Tokens, size_t I) override;
    bool EndTakesNextToken() override { return true; }
    size_t NameIndex(const TZcTokens& Tokens, size_t I) override;
    size_t ScanStart(const TZcTokens& Tokens) override;
    int DoDeleteEmptyMethods(const TZcTokens& Tokens) override;
    // The token after the root's type heading ("TForm1 = class(TForm)"); -1 when the unit
    // declares no such type.
    int ComponentArea(const TZcTokens& Tokens);
    // The line of "private" (trimmed, ignoring case) from line From on; -1 when none.
    int PrivateLine(int From);
    // The index of the keyword Word (ignoring case) from token From on; -1 when none.
    static int Keyword(const TZcTokens& Tokens, const char* Word, size_t From = 0);
    // The token of the final "end" followed by "."; -1 when none.
    static int FinalEnd(const TZcTokens& Tokens);
    // The header's parameters and result with every parameter name as "#".
    std::string DeclarationForm(const TZcTokens& Tokens, size_t NameIndex);
};

// Object Pascal form units: the unit with the form's class and its fields.
class TDelphiCodeDesigner : public TUnitCodeDesigner {
    QOR_CLASS(TDelphiCodeDesigner)
public:
    explicit TDelphiCodeDesigner(TComponent* AOwner) : TUnitCodeDesigner(AOwner) {}
    void FillWithTemplate(const std::string& Template, bool Flag) override;
    using TUnitCodeDesigner::InsertComponent;
    void InsertComponent(TComponent* Component, const std::string& Name) override;
    void DeleteComponent(TComponent* Component) override;
    void RenameComponent(TComponent* Component, const std::string& NewName) override;
    void RenameOwner(const std::string& NewName);

private:
    int declarationLine(const std::string& Declaration);
};

class TSqlCodeDesigner : public TStringsCodeDesigner {
    QOR_CLASS(TSqlCodeDesigner)
public:
    explicit TSqlCodeDesigner(TComponent* AOwner) : TStringsCodeDesigner(AOwner) {}
    TClass GetSyntaxParserClass() override;
};

class THTMLCodeDesigner : public TStringsCodeDesigner {
    QOR_CLASS(THTMLCodeDesigner)
public:
    explicit THTMLCodeDesigner(TComponent* AOwner) : TStringsCodeDesigner(AOwner) {}
    TClass GetSyntaxParserClass() override;
    void FillWithTemplate(const std::string& Template, bool Flag) override;
};

// A unit declaring the component's class with a field per owned component.
std::string GenerateCodeForComp(TComponent* Component, const std::string& UnitName);
// Registers the designers by file extension (the unit's start).
void RegisterCodeDesigners();
// Puts the script and form designers on the palette page "Dudiv Aver" when registration is
// possible.
void RegisterCodeDesignerComponents();
