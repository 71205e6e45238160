// The component set's own property editors: variants and their type, font sizes, file,
// folder and computer names, fixed-pitch font names, verb names, property names of a linked
// object, the version, and multi-field values chosen in the fields-selection dialog.
#pragma once

#include "components/design/zcpropedit.h"

#include <string>

class TStrings;

class TZcVariantProperty : public TPropertyEditor {
    QOR_CLASS(TZcVariantProperty)
public:
    using TPropertyEditor::TPropertyEditor;
    TPropertyAttributes GetAttributes() override { return paSubProperties; }
    std::string GetValue() override;
    // Converts the text to the variant's current type (Null takes the text as it is); a text
    // the type cannot hold raises EVariantError and changes nothing.
    void SetValue(const std::string& Value) override;
    void GetProperties(const TGetPropEditProc& Proc) override;
};

// The variant's type by name: Boolean, Byte, Currency, Date, Double, Integer, Null, OleStr,
// Single, Smallint, String.
class TVarTypeProperty : public TPropertyEditor {
    QOR_CLASS(TVarTypeProperty)
public:
    using TPropertyEditor::TPropertyEditor;
    TPropertyAttributes GetAttributes() override { return paValueList | paMultiSelect | paSortList; }
    std::string GetName() const override { return "Type"; }
    std::string GetValue() override;
    void SetValue(const std::string& Value) override;
    void GetValues(const TGetStrFunc& Proc) override;
};

class TFontSizePropEdit : public TOrdinalProperty {
    QOR_CLASS(TFontSizePropEdit)
public:
    using TOrdinalProperty::TOrdinalProperty;
    TPropertyAttributes GetAttributes() override { return paValueList | paRevertable; }
    void GetValues(const TGetStrFunc& Proc) override;
};

class TFileNameEdit : public TPropertyEditor {
    QOR_CLASS(TFileNameEdit)
public:
    using TPropertyEditor::TPropertyEditor;
    TPropertyAttributes GetAttributes() override { return paDialog; }
    void Edit() override;
    virtual std::string GetDefaultExtension() { return std::string(); }
    virtual std::string GetFilter() { return "All files (*.*)|*.*"; }
};

class TAVIFileNameEdit : public TFileNameEdit {
    QOR_CLASS(TAVIFileNameEdit)
public:
    using TFileNameEdit::TFileNameEdit;
    std::string GetDefaultExtension() override { return "avi"; }
    std::string GetFilter() override { return "AVI files (*.avi)|*.avi"; }
};

class TComputerNameProperty : public TStringProperty {
    QOR_CLASS(TComputerNameProperty)
public:
    using TStringProperty::TStringProperty;
    TPropertyAttributes GetAttributes() override { return TStringProperty::GetAttributes() | paDialog; }
    void Edit() override;
};

class TDirectoryProperty : public TStringProperty {
    QOR_CLASS(TDirectoryProperty)
public:
    using TStringProperty::TStringProperty;
    TPropertyAttributes GetAttributes() override { return TStringProperty::GetAttributes() | paDialog; }
    void Edit() override;
};

// Font names of fixed pitch only; a proportional font is refused.
class TMonoSpaceFontNamesProperty : public TStringProperty {
    QOR_CLASS(TMonoSpaceFontNamesProperty)
public:
    using TStringProperty::TStringProperty;
    TPropertyAttributes GetAttributes() override { return paValueList | paSortList | paRevertable; }
    void GetValues(const TGetStrFunc& Proc) override;
    void SetValue(const std::string& Value) override;
};

class TMonoFontProperty : public TClassProperty {
    QOR_CLASS(TMonoFontProperty)
public:
    using TClassProperty::TClassProperty;
    TPropertyAttributes GetAttributes() override { return TClassProperty::GetAttributes() & ~paDialog; }
    void Edit() override {}
};

// The names of the registered verbs.
class TVerbNamePropEdit : public TStringProperty {
    QOR_CLASS(TVerbNamePropEdit)
public:
    using TStringProperty::TStringProperty;
    TPropertyAttributes GetAttributes() override
    {
        return TStringProperty::GetAttributes() | paValueList | paSortList;
    }
    void GetValues(const TGetStrFunc& Proc) override;
};

// The names of the published object properties of the edited object's Link whose values are
// instances of GetClass.
class TZcPropName : public TStringProperty {
    QOR_CLASS(TZcPropName)
public:
    using TStringProperty::TStringProperty;
    TPropertyAttributes GetAttributes() override { return TStringProperty::GetAttributes() | paValueList; }
    void GetValues(const TGetStrFunc& Proc) override;
    virtual TClass GetClass() = 0;
};

class TStringsPropName : public TZcPropName {
    QOR_CLASS(TStringsPropName)
public:
    using TZcPropName::TZcPropName;
    TClass GetClass() override;
};

class TCollPropName : public TZcPropName {
    QOR_CLASS(TCollPropName)
public:
    using TZcPropName::TZcPropName;
    TClass GetClass() override;
};

// The names of all properties of the edited object except its events.
class TPropNameEditor : public TStringProperty {
    QOR_CLASS(TPropNameEditor)
public:
    using TStringProperty::TStringProperty;
    TPropertyAttributes GetAttributes() override { return TStringProperty::GetAttributes() | paValueList; }
    void GetValues(const TGetStrFunc& Proc) override;
};

class TZcVersionEditor : public TStringProperty {
    QOR_CLASS(TZcVersionEditor)
public:
    using TStringProperty::TStringProperty;
    TPropertyAttributes GetAttributes() override
    {
        return TStringProperty::GetAttributes() | paDialog | paReadOnly;
    }
    std::string GetValue() override { return "4.11"; }
    void Edit() override;
};

// A ";"-separated list of fields chosen in the fields-selection dialog.
class TZcMultiFieldsProperty : public TStringProperty {
    QOR_CLASS(TZcMultiFieldsProperty)
public:
    using TStringProperty::TStringProperty;
    TPropertyAttributes GetAttributes() override { return TStringProperty::GetAttributes() | paDialog; }
    void Edit() override;
    // The fields to choose from; none here.
    virtual void GetFieldsList(TStrings* List) { (void)List; }
};

// A component reference limited to the components AcceptComponent takes.
class TLimitComponentProperty : public TComponentProperty {
    QOR_CLASS(TLimitComponentProperty)
public:
    using TComponentProperty::TComponentProperty;
    void GetValues(const TGetStrFunc& Proc) override;
    virtual bool AcceptComponent(TComponent* Component) = 0;
};

// The component a verb-list item drives: only components of a class that can take a verb,
// and none that another item of the same list uses.
class TPropEditCompEditor : public TLimitComponentProperty {
    QOR_CLASS(TPropEditCompEditor)
public:
    using TLimitComponentProperty::TLimitComponentProperty;
    TPropertyAttributes GetAttributes() override
    {
        return TLimitComponentProperty::GetAttributes() & ~paMultiSelect;
    }
    bool AcceptComponent(TComponent* Component) override;
};

// A reference to a component or another persistent object; the value list starts with the
// edited component's owner.
class TExtCompEditor : public TComponentProperty {
    QOR_CLASS(TExtCompEditor)
public:
    using TComponentProperty::TComponentProperty;
    std::string GetValue() override;
    void GetValues(const TGetStrFunc& Proc) override;
};

// The verb dispatcher's one verb: "Assign Verbs" opens its verb list.
class TDispatchCompEditor : public TComponentEditor {
    QOR_CLASS(TDispatchCompEditor)
public:
    using TComponentEditor::TComponentEditor;
    int GetVerbCount() override { return 1; }
    std::string GetVerb(int Index) override { return Index == 0 ? "Assign Verbs" : std::string(); }
    void ExecuteVerb(int Index) override;
};

// The editors the program registers at its start: variants, font sizes, "FileName" and
// "ComputerName" texts.
void RegisterStandardZcPropertyEditors();
// The editors the design environment registers: verb names, verb components, the verb
// dispatcher and linked property names.
void RegisterZcDesignPropertyEditors();
// Puts the file operation, the active notifier and the path dialog on the palette page
// "Daraz Izudazu" when registration is possible.
void RegisterZcGenRegComponents();
