// Property and component editors: the editors by property type, their registration in editor
// groups and the choice of the best fit.
#include "components/design/zcpropedit.h"

#include "components/base/zcsystem_classreg.h"
#include "components/design/zcdesigner.h"
#include "platform/classes/sysutils.h"
#include "platform/visual/dialogs.h"
#include "platform/visual/graphics.h"
#include "platform/visual/graphicstypes.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

// Reads and writes published properties as text, with one editor class per kind of property.
// GetComponentProperties walks an object's properties and has CreatePropertyEditor make an editor
// for each: the best-fitting registered one, or else a built-in one chosen by the property's kind.
// Setters convert the text, store it and then call Modified, which notifies the designer if there
// is one. Registrations sit in two shared lists, stamped with the current group so that a whole
// group can be dropped at once.
QOR_IMPLEMENT_CLASS(TPropertyEditor, TObject, "Zcgen") {}
QOR_IMPLEMENT_CLASS(TOrdinalProperty, TPropertyEditor, "Zcgen") {}
QOR_IMPLEMENT_CLASS(TEnumProperty, TOrdinalProperty, "Zcgen") {}
QOR_IMPLEMENT_CLASS(TSetProperty, TOrdinalProperty, "Zcgen") {}
QOR_IMPLEMENT_CLASS(TSetElementProperty, TPropertyEditor, "Zcgen") {}
QOR_IMPLEMENT_CLASS(TFloatProperty, TPropertyEditor, "Zcgen") {}
QOR_IMPLEMENT_CLASS(TStringProperty, TPropertyEditor, "Zcgen") {}
QOR_IMPLEMENT_CLASS(TClassProperty, TPropertyEditor, "Zcgen") {}
QOR_IMPLEMENT_CLASS(TComponentProperty, TPropertyEditor, "Zcgen") {}
QOR_IMPLEMENT_CLASS(TMethodProperty, TPropertyEditor, "Zcgen") {}
QOR_IMPLEMENT_CLASS(TVariantPropertyBase, TPropertyEditor, "Zcgen") {}
QOR_IMPLEMENT_CLASS(TColorProperty, TOrdinalProperty, "Zcgen") {}
QOR_IMPLEMENT_CLASS(TComponentEditor, TObject, "Zcgen") {}

namespace {

std::string upper(std::string s)
{
    for (char& c : s) c = char(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

// One registered property editor. A null componentClass or an empty name drops that condition from
// the match, while the type always has to fit.
struct PropReg {
    const TTypeInfo* type;
    TClass componentClass;
    std::string name;
    TPropertyEditorFactory factory;
    TClass editorClass;
    // CurrentGroup as it stood at registration, the key by which the entry is later removed.
    int32_t group;
};

struct CompReg {
    TClass componentClass;
    TComponentEditorFactory factory;
    int32_t group;
};

std::vector<PropReg>& propRegs()
{
    // Built on first use, so the list is ready even for registrations made while other static
    // objects are still being initialised.
    static std::vector<PropReg> r;
    return r;
}

std::vector<CompReg>& compRegs()
{
    static std::vector<CompReg> r;
    return r;
}

// How well a registration fits a property; -1 when it does not.
int fit(const PropReg& r, TPersistent* instance, const TPropInfo* p)
{
    // The weights are 1 for the exact type, 2 for the component class and 4 for the name, so a
    // name outweighs the other two together: inherited type plus name gives 4, exact type plus
    // class gives 3.
    int score = 0;
    if (r.type == p->PropType) {
        score += 1;
    } else if (r.type && r.type->Kind == tkClass && p->Kind() == tkClass && r.type->ClassType && p->PropType->ClassType &&
               p->PropType->ClassType()->InheritsFrom(r.type->ClassType())) {
        // A class type registered for an ancestor still fits but earns nothing, so an exact
        // registration with the same other conditions wins.
        score += 0;
    } else {
        return -1;
    }
    if (r.componentClass) {
        if (!instance->InheritsFrom(r.componentClass)) return -1;
        score += 2;
    }
    if (!r.name.empty()) {
        // Property names are compared without regard to case.
        if (upper(r.name) != upper(p->Name)) return -1;
        score += 4;
    }
    return score;
}

// Returns a pointer into the registration list, valid only until something is registered or a
// group is removed.
const PropReg* bestFit(TPersistent* instance, const TPropInfo* p)
{
    const PropReg* best = nullptr;
    int bestScore = -1;
    for (const PropReg& r : propRegs()) {
        int s = fit(r, instance, p);
        // Accepting an equal score lets the later registration win, so a new editor can replace an
        // earlier one for the same property.
        if (s >= bestScore && s >= 0) {
            best = &r;
            bestScore = s;
        }
    }
    return best;
}

}  // namespace

// ---- the editors ----------------------------------------------------------------------------------

TPropertyEditor::TPropertyEditor(TFDesigner* Designer, TPersistent* Instance, const TPropInfo* Prop)
    : designer_(Designer), instance_(Instance), prop_(Prop)
{
}

std::string TPropertyEditor::GetName() const { return prop_ ? prop_->Name : std::string(); }

std::string TPropertyEditor::GetValue() { return GetStrProp(instance_, prop_); }

void TPropertyEditor::SetValue(const std::string& Value)
{
    SetStrProp(instance_, prop_, Value);
    Modified();
}

void TPropertyEditor::Edit()
{
    // A value list without a dialog steps to the next value, as a double click does.
    if (!(GetAttributes() & paValueList)) return;
    std::vector<std::string> values;
    GetValues([&](const std::string& s) { values.push_back(s); });
    if (values.empty()) return;
    auto it = std::find(values.begin(), values.end(), GetValue());
    // Wraps round: with values A, B, C, the value after C is A, and a current value outside the
    // list also leads to A. The end test has to come first, since it + 1 is not valid at the end.
    SetValue(it == values.end() || it + 1 == values.end() ? values.front() : *(it + 1));
}

void TPropertyEditor::Modified()
{
    if (designer_) designer_->Modified();
}

std::string TOrdinalProperty::GetValue() { return std::to_string(GetOrdProp(instance_, prop_)); }

void TOrdinalProperty::SetValue(const std::string& Value)
{
    // The text is converted before anything is stored, so a conversion that throws leaves the
    // property as it was and Modified uncalled.
    SetOrdProp(instance_, prop_, StrToInt64(Value));
    Modified();
}

std::string TEnumProperty::GetValue() { return prop_->PropType->GetEnumName(GetOrdProp(instance_, prop_)); }

void TEnumProperty::SetValue(const std::string& Value)
{
    int v = prop_->PropType->GetEnumValue(Value);
    // A negative result means the name is not one of the type's; throwing here keeps the old
    // value.
    if (v < 0) throw EPropertyError("Invalid property value");
    SetOrdProp(instance_, prop_, v);
    Modified();
}

void TEnumProperty::GetValues(const TGetStrFunc& Proc)
{
    for (const std::string& n : prop_->PropType->EnumNames) Proc(n);
}

std::string TSetProperty::GetValue() { return SetToString(prop_->PropType, GetOrdProp(instance_, prop_), true); }

void TSetProperty::SetValue(const std::string& Value)
{
    SetOrdProp(instance_, prop_, StringToSet(prop_->PropType, Value));
    Modified();
}

void TSetProperty::GetProperties(const TGetPropEditProc& Proc)
{
    const TTypeInfo* elements = prop_->PropType->CompType;
    if (!elements) return;
    // Each element editor works on the same set property, and its index i is both the element's
    // position in the enumeration and its bit in the set's value.
    for (size_t i = 0; i < elements->EnumNames.size(); ++i)
        Proc(std::make_unique<TSetElementProperty>(designer_, instance_, prop_, int(i)));
}

TSetElementProperty::TSetElementProperty(TFDesigner* Designer, TPersistent* Instance, const TPropInfo* Prop,
                                         int Element)
    : TPropertyEditor(Designer, Instance, Prop), element_(Element)
{
}

// Overrides the property's own name, so that each row of an expanded set carries its element's
// name.
std::string TSetElementProperty::GetName() const { return prop_->PropType->CompType->GetEnumName(element_); }

std::string TSetElementProperty::GetValue()
{
    // For a set value of 5 (binary 101), elements 0 and 2 read "True" and element 1 reads "False".
    return (GetOrdProp(instance_, prop_) >> element_) & 1 ? "True" : "False";
}

void TSetElementProperty::SetValue(const std::string& Value)
{
    // The whole set is read afresh, so changes made through sibling editors survive this write.
    int64_t v = GetOrdProp(instance_, prop_);
    int b = TypeInfoBoolean.GetEnumValue(Value);
    if (b < 0) throw EPropertyError("Invalid property value");
    // Only this element's bit changes: from 5, setting element 1 gives 7 and clearing element 0
    // gives 4. The 64-bit one keeps the shift valid for elements beyond 31.
    v = b ? (v | (int64_t(1) << element_)) : (v & ~(int64_t(1) << element_));
    SetOrdProp(instance_, prop_, v);
    Modified();
}

void TSetElementProperty::GetValues(const TGetStrFunc& Proc)
{
    Proc("False");
    Proc("True");
}

std::string TFloatProperty::GetValue()
{
    char buf[64];
    // Fifteen significant digits show a double 0.1 as "0.1"; seventeen would expose its binary
    // rounding.
    std::snprintf(buf, sizeof buf, "%.15g", GetFloatProp(instance_, prop_));
    return buf;
}

void TFloatProperty::SetValue(const std::string& Value)
{
    SetFloatProp(instance_, prop_, StrToFloat(Value));
    Modified();
}

std::string TClassProperty::GetValue()
{
    TObject* o = GetObjectProp(instance_, prop_);
    // Shows the class of the object actually held, which may descend from the declared type; the
    // declared name serves when the property is null.
    return "(" + (o ? o->ClassName() : prop_->PropType->Name) + ")";
}

void TClassProperty::GetProperties(const TGetPropEditProc& Proc)
{
    // The object held becomes the instance of the nested editors, so their changes go straight
    // into it. A null value or one that is not a TPersistent has no sub-properties.
    if (auto* o = dynamic_cast<TPersistent*>(GetObjectProp(instance_, prop_)))
        GetComponentProperties(o, designer_, Proc);
}

std::string TComponentProperty::GetValue()
{
    auto* c = dynamic_cast<TComponent*>(GetObjectProp(instance_, prop_));
    if (!c) return std::string();
    return designer_ ? designer_->GetComponentName(c) : c->GetName();
}

void TComponentProperty::SetValue(const std::string& Value)
{
    // Empty text stores null and so clears the reference. Other text needs a designer to resolve
    // it; without one it raises.
    TComponent* c = nullptr;
    if (!Value.empty()) {
        c = designer_ ? designer_->GetComponent(Value) : nullptr;
        if (!c) throw EPropertyError("Invalid property value");
    }
    SetObjectProp(instance_, prop_, c);
    Modified();
}

void TComponentProperty::GetValues(const TGetStrFunc& Proc)
{
    if (designer_) designer_->GetComponentNames(prop_->PropType, Proc);
}

std::string TMethodProperty::GetValue()
{
    TMethod m = GetMethodProp(instance_, prop_);
    return designer_ ? designer_->GetMethodName(m) : std::string();
}

void TMethodProperty::SetValue(const std::string& Value)
{
    // Empty text stores this zeroed method, which detaches the handler.
    TMethod m{};
    if (!Value.empty()) {
        // The name has to be known to the designer already, so CreateMethod is reached only for an
        // existing method.
        if (!designer_ || !designer_->MethodExists(Value)) throw EPropertyError("Invalid property value");
        m = designer_->CreateMethod(Value, prop_->PropType);
    }
    SetMethodProp(instance_, prop_, m);
    Modified();
}

std::string TVariantPropertyBase::GetValue() { return VarToStr(GetVariantProp(instance_, prop_)); }

void TVariantPropertyBase::SetValue(const std::string& Value)
{
    // The variant is built from the string itself; the type of the value it replaces is not
    // consulted.
    SetVariantProp(instance_, prop_, Variant(Value));
    Modified();
}

std::string TColorProperty::GetValue() { return ColorToString(TColor(GetOrdProp(instance_, prop_))); }

void TColorProperty::SetValue(const std::string& Value)
{
    SetOrdProp(instance_, prop_, int64_t(StringToColor(Value)));
    Modified();
}

void TColorProperty::GetValues(const TGetStrFunc& Proc)
{
    std::string name;
    // Names are offered in a fixed order: these sixteen colours, then the system colours, then
    // clNone. A value for which ColorToIdent finds no name is left out.
    for (uint32_t c : {0x000000u, 0x000080u, 0x008000u, 0x008080u, 0x800000u, 0x800080u, 0x808000u, 0x808080u,
                       0xC0C0C0u, 0x0000FFu, 0x00FF00u, 0x00FFFFu, 0xFF0000u, 0xFF00FFu, 0xFFFF00u, 0xFFFFFFu})
        if (ColorToIdent(c, name)) Proc(name);
    // Covers the system colours 0x80000000 to 0x80000018; the high bit sets them apart from plain
    // RGB values.
    for (uint32_t i = 0; i <= 24; ++i)
        if (ColorToIdent(0x80000000u | i, name)) Proc(name);
    if (ColorToIdent(clNone, name)) Proc(name);
}

void TColorProperty::Edit()
{
    TColorDialog dialog(nullptr);
    dialog.Color = TColor(GetOrdProp(instance_, prop_));
    // Cancelling returns before the write, so the designer is not told of a change.
    if (!dialog.Execute()) return;
    SetOrdProp(instance_, prop_, int64_t(dialog.Color));
    Modified();
}

void TComponentEditor::Edit()
{
    // Verb 0 serves as the default action; an editor without verbs does nothing.
    if (GetVerbCount() > 0) ExecuteVerb(0);
}

// ---- registration ---------------------------------------------------------------------------------

void RegisterPropertyEditor(const TTypeInfo* PropertyType, TClass ComponentClass, const std::string& PropertyName,
                            TPropertyEditorFactory Factory, TClass EditorClass)
{
    // Nothing is replaced or checked for duplicates: the entry goes to the end of the list, where
    // it wins ties against earlier ones.
    propRegs().push_back({PropertyType, ComponentClass, PropertyName, std::move(Factory), EditorClass, CurrentGroup});
}

TClass GetPropertyEditorClass(TPersistent* Instance, const TPropInfo* Prop)
{
    const PropReg* r = Instance && Prop ? bestFit(Instance, Prop) : nullptr;
    // Null also stands for a property that CreatePropertyEditor would serve with a built-in
    // editor.
    return r ? r->editorClass : nullptr;
}

std::unique_ptr<TPropertyEditor> CreatePropertyEditor(TFDesigner* Designer, TPersistent* Instance,
                                                      const TPropInfo* Prop)
{
    // Registered editors come before the built-in choice below. Prop must not be null, and
    // Instance must not be null once a registration of a matching type names a component class.
    if (const PropReg* r = bestFit(Instance, Prop)) return r->factory(Designer, Instance, Prop);
    switch (Prop->Kind()) {
        case tkEnumeration: return std::make_unique<TEnumProperty>(Designer, Instance, Prop);
        case tkSet: return std::make_unique<TSetProperty>(Designer, Instance, Prop);
        case tkInteger:
        case tkChar:
        case tkInt64:
            // A colour is recognised by sharing TColor's identifier converter. The second test
            // matters because two null converters would also compare equal and turn a plain
            // integer into a colour.
            if (Prop->PropType->IntToIdent == TypeInfoTColor.IntToIdent && Prop->PropType->IntToIdent)
                return std::make_unique<TColorProperty>(Designer, Instance, Prop);
            return std::make_unique<TOrdinalProperty>(Designer, Instance, Prop);
        case tkFloat: return std::make_unique<TFloatProperty>(Designer, Instance, Prop);
        case tkString: return std::make_unique<TStringProperty>(Designer, Instance, Prop);
        case tkVariant: return std::make_unique<TVariantPropertyBase>(Designer, Instance, Prop);
        case tkMethod: return std::make_unique<TMethodProperty>(Designer, Instance, Prop);
        case tkClass:
            // A component property is a reference chosen by name, whereas any other class property
            // is expanded into the properties of the object it holds.
            if (Prop->PropType->ClassType && Prop->PropType->ClassType()->InheritsFrom(TComponent::StaticClass()))
                return std::make_unique<TComponentProperty>(Designer, Instance, Prop);
            return std::make_unique<TClassProperty>(Designer, Instance, Prop);
        default: return std::make_unique<TPropertyEditor>(Designer, Instance, Prop);
    }
}

void GetComponentProperties(TPersistent* Instance, TFDesigner* Designer, const TGetPropEditProc& Proc)
{
    if (!Instance) return;
    // Each editor is handed to Proc as a unique_ptr, so the receiver owns it and decides how long
    // it lives.
    for (const TPropInfo* p : GetPropList(Instance, tkProperties)) Proc(CreatePropertyEditor(Designer, Instance, p));
}

int32_t NewEditorGroup()
{
    static int32_t next = 0;
    // Numbers are not reused even if CurrentGroup is set back: with CurrentGroup at 4 the first
    // call gives 5, and after a reset to -1 the next gives 6.
    next = std::max(next, CurrentGroup + 1);
    CurrentGroup = next++;
    return CurrentGroup;
}

void FreeEditorGroupRegistrations(int32_t Group)
{
    auto& p = propRegs();
    // remove_if keeps the remaining entries in order, which the rule that the latest registration
    // wins depends on.
    p.erase(std::remove_if(p.begin(), p.end(), [&](const PropReg& r) { return r.group == Group; }), p.end());
    auto& c = compRegs();
    c.erase(std::remove_if(c.begin(), c.end(), [&](const CompReg& r) { return r.group == Group; }), c.end());
}

void RegisterComponentEditor(TClass ComponentClass, TComponentEditorFactory Factory)
{
    compRegs().push_back({ComponentClass, std::move(Factory), CurrentGroup});
}

std::unique_ptr<TComponentEditor> GetComponentEditor(TComponent* Component, TFDesigner* Designer)
{
    const CompReg* best = nullptr;
    // Larger than any real inheritance depth, so the first matching registration is always taken.
    int bestDepth = 1 << 30;
    for (const CompReg& r : compRegs()) {
        // Ensures that the registered class lies on the parent chain, so the count below stops
        // there and not at the root.
        if (!Component->InheritsFrom(r.componentClass)) continue;
        int depth = 0;
        // Counts the steps from the component's class up to the registered one: 0 for the class
        // itself, 1 for its parent.
        for (TClass c = Component->ClassType(); c && c != r.componentClass; c = c->ClassParent()) ++depth;
        // The nearest ancestor wins, and at equal depth the later registration does.
        if (depth <= bestDepth) {
            best = &r;
            bestDepth = depth;
        }
    }
    if (best) return best->factory(Component, Designer);
    // Without a match the caller still gets an editor, the plain base one.
    return std::make_unique<TComponentEditor>(Component, Designer);
}
