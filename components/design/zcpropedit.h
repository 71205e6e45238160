// Property and component editors: what a property inspector and a form designer use to show,
// choose and edit the published properties of an object, and the verbs of a component's
// context menu. Editors are chosen by the property's type, the object's class and the
// property's name (the most specific registration wins; a later one wins a tie) and are
// registered in editor groups: freeing a group removes its registrations.
#pragma once

#include "platform/classes/persistent.h"
#include "platform/classes/typinfo.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class TFDesigner;

enum TPropertyAttribute : uint32_t {
    paValueList = 1u << 0,
    paSubProperties = 1u << 1,
    paDialog = 1u << 2,
    paMultiSelect = 1u << 3,
    paAutoUpdate = 1u << 4,
    paSortList = 1u << 5,
    paReadOnly = 1u << 6,
    paRevertable = 1u << 7,
};
using TPropertyAttributes = uint32_t;

class TPropertyEditor;
using TGetStrFunc = std::function<void(const std::string& S)>;
// Receives an editor; the receiver owns it.
using TGetPropEditProc = std::function<void(std::unique_ptr<TPropertyEditor> Editor)>;

class TPropertyEditor : public TObject {
    QOR_CLASS(TPropertyEditor)
public:
    TPropertyEditor(TFDesigner* Designer, TPersistent* Instance, const TPropInfo* Prop);
    virtual TPropertyAttributes GetAttributes() { return paRevertable; }
    virtual std::string GetName() const;
    virtual std::string GetValue();
    // Raises for a text the property cannot take; the value is then unchanged.
    virtual void SetValue(const std::string& Value);
    virtual void GetValues(const TGetStrFunc& Proc) { (void)Proc; }
    virtual void GetProperties(const TGetPropEditProc& Proc) { (void)Proc; }
    virtual void Edit();
    TPersistent* GetComponent() const { return instance_; }
    const TPropInfo* GetPropInfo() const { return prop_; }
    TFDesigner* Designer() const { return designer_; }
    // Tells the designer that the object changed.
    void Modified();
    // Keeps a designer made only for this editor alive with it.
    void HoldDesigner(std::shared_ptr<TFDesigner> Designer) { heldDesigner_ = std::move(Designer); }

protected:
    std::shared_ptr<TFDesigner> heldDesigner_;
    TFDesigner* designer_;
    TPersistent* instance_;
    const TPropInfo* prop_;
};

class TOrdinalProperty : public TPropertyEditor {
    QOR_CLASS(TOrdinalProperty)
public:
    using TPropertyEditor::TPropertyEditor;
    std::string GetValue() override;
    void SetValue(const std::string& Value) override;
};

class TEnumProperty : public TOrdinalProperty {
    QOR_CLASS(TEnumProperty)
public:
    using TOrdinalProperty::TOrdinalProperty;
    TPropertyAttributes GetAttributes() override { return paValueList | paSortList | paRevertable; }
    std::string GetValue() override;
    void SetValue(const std::string& Value) override;
    void GetValues(const TGetStrFunc& Proc) override;
};

class TSetProperty : public TOrdinalProperty {
    QOR_CLASS(TSetProperty)
public:
    using TOrdinalProperty::TOrdinalProperty;
    TPropertyAttributes GetAttributes() override { return paSubProperties | paReadOnly | paRevertable; }
    std::string GetValue() override;
    void SetValue(const std::string& Value) override;
    void GetProperties(const TGetPropEditProc& Proc) override;
};

// One member of a set: "True" when it is in the set.
class TSetElementProperty : public TPropertyEditor {
    QOR_CLASS(TSetElementProperty)
public:
    TSetElementProperty(TFDesigner* Designer, TPersistent* Instance, const TPropInfo* Prop, int Element);
    TPropertyAttributes GetAttributes() override { return paValueList | paSortList; }
    std::string GetName() const override;
    std::string GetValue() override;
    void SetValue(const std::string& Value) override;
    void GetValues(const TGetStrFunc& Proc) override;

private:
    int element_;
};

class TFloatProperty : public TPropertyEditor {
    QOR_CLASS(TFloatProperty)
public:
    using TPropertyEditor::TPropertyEditor;
    std::string GetValue() override;
    void SetValue(const std::string& Value) override;
};

class TStringProperty : public TPropertyEditor {
    QOR_CLASS(TStringProperty)
public:
    using TPropertyEditor::TPropertyEditor;
};

// An object property: its own published properties are its sub-properties.
class TClassProperty : public TPropertyEditor {
    QOR_CLASS(TClassProperty)
public:
    using TPropertyEditor::TPropertyEditor;
    TPropertyAttributes GetAttributes() override { return paSubProperties | paReadOnly; }
    std::string GetValue() override;
    void SetValue(const std::string&) override {}
    void GetProperties(const TGetPropEditProc& Proc) override;
};

// A reference to a component of the form: shown and chosen by name.
class TComponentProperty : public TPropertyEditor {
    QOR_CLASS(TComponentProperty)
public:
    using TPropertyEditor::TPropertyEditor;
    TPropertyAttributes GetAttributes() override { return paValueList | paSortList | paRevertable; }
    std::string GetValue() override;
    void SetValue(const std::string& Value) override;
    void GetValues(const TGetStrFunc& Proc) override;
};

// An event: shown as its handler's name.
class TMethodProperty : public TPropertyEditor {
    QOR_CLASS(TMethodProperty)
public:
    using TPropertyEditor::TPropertyEditor;
    TPropertyAttributes GetAttributes() override { return paValueList | paSortList; }
    std::string GetValue() override;
    void SetValue(const std::string& Value) override;
};

class TVariantPropertyBase : public TPropertyEditor {
    QOR_CLASS(TVariantPropertyBase)
public:
    using TPropertyEditor::TPropertyEditor;
    std::string GetValue() override;
    void SetValue(const std::string& Value) override;
};

// A colour: by name, with the colour dialog.
class TColorProperty : public TOrdinalProperty {
    QOR_CLASS(TColorProperty)
public:
    using TOrdinalProperty::TOrdinalProperty;
    TPropertyAttributes GetAttributes() override { return paValueList | paDialog | paRevertable; }
    std::string GetValue() override;
    void SetValue(const std::string& Value) override;
    void GetValues(const TGetStrFunc& Proc) override;
    void Edit() override;
};

// ---- registration -------------------------------------------------------------------------------

using TPropertyEditorFactory =
    std::function<std::unique_ptr<TPropertyEditor>(TFDesigner* Designer, TPersistent* Instance, const TPropInfo* Prop)>;

// Registers an editor for properties of PropertyType (an object type also covers properties
// of a descendant class), on objects of ComponentClass or a descendant (null: any), named
// PropertyName (empty: any name), in the current editor group.
void RegisterPropertyEditor(const TTypeInfo* PropertyType, TClass ComponentClass, const std::string& PropertyName,
                            TPropertyEditorFactory Factory, TClass EditorClass);
template <class E>
void RegisterPropertyEditor(const TTypeInfo* PropertyType, TClass ComponentClass, const std::string& PropertyName)
{
    RegisterPropertyEditor(
        PropertyType, ComponentClass, PropertyName,
        [](TFDesigner* d, TPersistent* i, const TPropInfo* p) { return std::make_unique<E>(d, i, p); },
        E::StaticClass());
}
// The class of the editor registered for a property; null when none fits.
TClass GetPropertyEditorClass(TPersistent* Instance, const TPropInfo* Prop);
// The editor for a property: the registered one, else the standard editor of its kind.
std::unique_ptr<TPropertyEditor> CreatePropertyEditor(TFDesigner* Designer, TPersistent* Instance,
                                                      const TPropInfo* Prop);
// Calls Proc with an editor for each published property of Instance (events included).
void GetComponentProperties(TPersistent* Instance, TFDesigner* Designer, const TGetPropEditProc& Proc);
// Opens a new editor group and makes it current; answers its number.
int32_t NewEditorGroup();
// Removes every property and component editor registered in the group.
void FreeEditorGroupRegistrations(int32_t Group);

// ---- component editors --------------------------------------------------------------------------

class TComponentEditor : public TObject {
    QOR_CLASS(TComponentEditor)
public:
    TComponentEditor(TComponent* Component, TFDesigner* Designer) : component_(Component), designer_(Designer) {}
    virtual int GetVerbCount() { return 0; }
    virtual std::string GetVerb(int Index)
    {
        (void)Index;
        return std::string();
    }
    virtual void ExecuteVerb(int Index) { (void)Index; }
    // The default: the first verb, when there is one.
    virtual void Edit();
    TComponent* GetComponent() const { return component_; }
    TFDesigner* Designer() const { return designer_; }

protected:
    TComponent* component_;
    TFDesigner* designer_;
};

using TComponentEditorFactory =
    std::function<std::unique_ptr<TComponentEditor>(TComponent* Component, TFDesigner* Designer)>;
void RegisterComponentEditor(TClass ComponentClass, TComponentEditorFactory Factory);
template <class E>
void RegisterComponentEditor(TClass ComponentClass)
{
    RegisterComponentEditor(ComponentClass, [](TComponent* c, TFDesigner* d) { return std::make_unique<E>(c, d); });
}
// The editor registered for the component's class or its nearest ancestor; a plain
// TComponentEditor (no verbs) when none is.
std::unique_ptr<TComponentEditor> GetComponentEditor(TComponent* Component, TFDesigner* Designer);
