// The base class of the source-code designers, which the class registry finds by file
// extension (RegisterUnitCodeDesigner, GetUnitCodeDesignerClass). A designer keeps the source
// of a form or unit in step with the form designer: event handlers (methods), component
// declarations and used units. The operations without a behaviour here are the designers'
// own; what their flags and type codes mean is fixed by each designer.
#pragma once

#include "platform/classes/lists.h"
#include "platform/classes/persistent.h"

#include <string>

using TShowSourceEvent = TEvent<void(TObject* Sender, int X, int Y)>;
extern const TTypeInfo TypeInfoTShowSourceEvent;

// The state of an event handler in the source.
enum TMethodState { msEmpty, msNotPresent, msOk };

class TCodeDesigner : public TComponent {
    QOR_CLASS(TCodeDesigner)
public:
    explicit TCodeDesigner(TComponent* AOwner) : TComponent(AOwner) {}

    // The root component whose unit the designer serves (set by the form designer).
    TComponent* Root = nullptr;
    // Asked to bring the source position (X column, Y line) into view.
    TShowSourceEvent OnShowSource;

    virtual void SetStrings(TStrings* Strings) = 0;
    // The source lines.
    virtual TStrings* GetStrings() = 0;
    // Fires OnShowSource.
    virtual void ShowSource(int X, int Y);
    // The tokenizer class of the source's language; none here.
    virtual TClass GetSyntaxParserClass();
    virtual void CreateMethod(const std::string& Name, const TTypeInfo* TypeData) = 0;
    virtual void ShowMethod(const std::string& Name) = 0;
    virtual void RenameMethod(const std::string& OldName, const std::string& NewName) = 0;
    virtual void DeleteMethod(const std::string& Name) = 0;
    virtual void DeleteEmptyMethods() = 0;
    // Adds the names of the methods (of the event type TypeData, when given) to Strings.
    virtual void GetMethods(const TTypeInfo* TypeData, TStrings* Strings) = 0;
    virtual bool MethodExists(const std::string& Name) = 0;
    // Declares the component in the source (the owner's InsertComponent stays reachable).
    using TComponent::InsertComponent;
    virtual void InsertComponent(TComponent* Component, const std::string& Name) = 0;
    virtual void DeleteComponent(TComponent* Component) = 0;
    virtual void RenameComponent(TComponent* Component, const std::string& NewName) = 0;
    virtual bool ValidIdentifier(const std::string& Name) = 0;
    virtual TMethodState GetMethodState(const std::string& Name) = 0;
    virtual void GetUsedUnits(TStrings* Strings, bool Flag) = 0;
    virtual void UseUnits(TStrings* Strings, bool Flag) = 0;
    // Whether the designer adds the units of inserted components by itself; not here.
    virtual bool AutoFillUses();
    // Renames the module in the source; nothing here.
    virtual void RenameModule(const std::string& OldName, const std::string& NewName);
    virtual void FillWithTemplate(const std::string& Template, bool Flag) = 0;
    virtual std::string TypeToString(int TypeCode) = 0;
    // The characters that end an identifier in the source.
    virtual std::string GetDelimiters();
};
