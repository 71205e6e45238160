// The component set's own property editors and their registration.
#include "components/design/zcpropeditors.h"

#include "components/base/zcapi.h"
#include "components/base/visual/zccommon_forms.h"
#include "components/base/zcapi_pathdialog.h"
#include "components/base/visual/zccommon_verbs.h"
#include "components/base/zcsystem_broadcast.h"
#include "components/design/zcfileop.h"
#include "components/design/zcedit.h"
#include "components/design/zcideaction.h"
#include "components/base/zcsystem_design.h"
#include "components/base/zcsystem_classreg.h"
#include "components/design/zccdes.h"
#include "components/design/zcdesigner.h"
#include "components/design/zcfieldsselectdlg.h"
#include "foundation/pathprocessor.h"
#include "platform/classes/sysutils.h"
#include "platform/uiservice.h"
#include "platform/visual/graphics.h"

#include <QFontDatabase>

#include <algorithm>
#include <cctype>

// Turns the texts of a property inspector into property values and back, and offers value lists or
// dialogs to choose from. The variant editors read and write the property themselves and then call
// Modified; the string, font-size and file-name editors add a list, a dialog or a check and hand
// the chosen text to an inherited SetValue. The component-reference editors filter or extend the
// names offered by the form designer. The registration functions tie editors to a property type,
// an object class and a property name, so they have to run before an editor is looked up for such
// a property.
QOR_IMPLEMENT_CLASS(TZcVariantProperty, TPropertyEditor, "Zcvarproped") {}
QOR_IMPLEMENT_CLASS(TVarTypeProperty, TPropertyEditor, "Zcvarproped") {}
QOR_IMPLEMENT_CLASS(TFontSizePropEdit, TOrdinalProperty, "Zcgenreg") {}
QOR_IMPLEMENT_CLASS(TFileNameEdit, TPropertyEditor, "Zcgenreg") {}
QOR_IMPLEMENT_CLASS(TAVIFileNameEdit, TFileNameEdit, "Zcgenreg") {}
QOR_IMPLEMENT_CLASS(TComputerNameProperty, TStringProperty, "Zcgenreg") {}
QOR_IMPLEMENT_CLASS(TDirectoryProperty, TStringProperty, "Zcgenreg") {}
QOR_IMPLEMENT_CLASS(TMonoSpaceFontNamesProperty, TStringProperty, "Zcgenreg") {}
QOR_IMPLEMENT_CLASS(TMonoFontProperty, TClassProperty, "Zcgenreg") {}
QOR_IMPLEMENT_CLASS(TVerbNamePropEdit, TStringProperty, "Zcgenreg") {}
QOR_IMPLEMENT_CLASS(TZcPropName, TStringProperty, "Zcgenreg") {}
QOR_IMPLEMENT_CLASS(TStringsPropName, TZcPropName, "Zcgenreg") {}
QOR_IMPLEMENT_CLASS(TCollPropName, TZcPropName, "Zcgenreg") {}
QOR_IMPLEMENT_CLASS(TPropNameEditor, TStringProperty, "Zcgenreg") {}
QOR_IMPLEMENT_CLASS(TZcVersionEditor, TStringProperty, "Zcvcllib") {}
QOR_IMPLEMENT_CLASS(TZcMultiFieldsProperty, TStringProperty, "Zcgenreg") {}
QOR_IMPLEMENT_CLASS(TLimitComponentProperty, TComponentProperty, "Zcgen") {}
QOR_IMPLEMENT_CLASS(TPropEditCompEditor, TLimitComponentProperty, "Zcgenreg") {}
QOR_IMPLEMENT_CLASS(TExtCompEditor, TComponentProperty, "Zcgen") {}
QOR_IMPLEMENT_CLASS(TDispatchCompEditor, TComponentEditor, "Zcgenreg") {}

namespace {

// Folds case for the name comparisons and the sorting below. The cast to unsigned char is needed
// because toupper is undefined for negative char values, which bytes above 127 can be.
std::string upper(std::string s)
{
    for (char& c : s) c = char(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

struct VarTypeName {
    const char* name;
    TVarType type;
};

// One table serves both directions and the value list of TVarTypeProperty, so a type added here is
// shown, accepted and offered at once. The list is offered in this order.
const VarTypeName kVarTypes[] = {{"Boolean", varBoolean}, {"Byte", varByte},       {"Currency", varCurrency},
                                 {"Date", varDate},       {"Double", varDouble},   {"Integer", varInteger},
                                 {"Null", varNull},       {"OleStr", varOleStr},   {"Single", varSingle},
                                 {"Smallint", varSmallint}, {"String", varString}};

}  // namespace

// ---- variants ---------------------------------------------------------------------------------------

std::string TZcVariantProperty::GetValue()
{
    Variant v = GetVariantProp(instance_, prop_);
    // Booleans get fixed words instead of VarToStr, the same names SetValue looks up first through
    // TypeInfoBoolean.
    if (v.VarType() == varBoolean) return v.AsBoolean() ? "True" : "False";
    return VarToStr(v);
}

// The new text is converted to the type the variant holds now, so editing the value keeps its
// type: with an Integer inside, "12" is stored as the number 12, not as a string. The conversion
// comes before SetVariantProp, so one that raises leaves the property unchanged and Modified
// uncalled.
void TZcVariantProperty::SetValue(const std::string& Value)
{
    Variant v = GetVariantProp(instance_, prop_);
    Variant text(Value);
    Variant next;
    // A Null or empty variant has no type to keep, so the text goes in as a string.
    if (v.IsNull() || v.IsEmpty()) {
        next = text;
    } else if (v.VarType() == varBoolean) {
        int b = TypeInfoBoolean.GetEnumValue(Value);
        // A known name gives its ordinal, so "True" yields 1 and is stored as true, "False" yields
        // 0 and is stored as false. A negative result means no such name, and the text is left to
        // the variant conversion.
        next = b >= 0 ? Variant(b == 1) : text.AsType(varBoolean);
    } else {
        next = text.AsType(v.VarType());
    }
    SetVariantProp(instance_, prop_, next);
    Modified();
}

void TZcVariantProperty::GetProperties(const TGetPropEditProc& Proc)
{
    // The sub-property works on the same instance and property as its parent, so changing the type
    // there rewrites the very value shown here.
    Proc(std::make_unique<TVarTypeProperty>(designer_, instance_, prop_));
}

std::string TVarTypeProperty::GetValue()
{
    TVarType t = GetVariantProp(instance_, prop_).VarType();
    for (const VarTypeName& n : kVarTypes)
        if (n.type == t) return n.name;
    // A type outside the table, such as that of an empty variant, is shown as Null too.
    return "Null";
}

// Keeps the current value where it can and changes only its type: Integer 12 set to "String"
// becomes the text "12". The name is matched without regard to case. Choosing Null, or a name not
// in the table, discards the value.
void TVarTypeProperty::SetValue(const std::string& Value)
{
    Variant v = GetVariantProp(instance_, prop_);
    const VarTypeName* found = nullptr;
    for (const VarTypeName& n : kVarTypes)
        if (upper(n.name) == upper(Value)) found = &n;
    Variant next;
    if (!found || found->type == varNull) {
        next = Variant::Null();
    } else {
        // Null and empty hold nothing to convert, so a neutral start value is used: an empty text
        // for the two string types, 0 for the others. Going from Null to "Double" therefore gives
        // 0.
        if (v.IsNull() || v.IsEmpty())
            v = (found->type == varString || found->type == varOleStr) ? Variant(std::string()) : Variant(0);
        next = v.AsType(found->type);
    }
    SetVariantProp(instance_, prop_, next);
    Modified();
}

void TVarTypeProperty::GetValues(const TGetStrFunc& Proc)
{
    for (const VarTypeName& n : kVarTypes) Proc(n.name);
}

// ---- simple editors -----------------------------------------------------------------------------------

void TFontSizePropEdit::GetValues(const TGetStrFunc& Proc)
{
    for (int s : {8, 9, 10, 11, 12, 14, 16, 18, 20, 22, 24, 26, 28, 36, 48, 72}) Proc(std::to_string(s));
}

void TFileNameEdit::Edit()
{
    std::string current = GetValue();
    std::string folder;
    // Without a slash the current text names no folder, and the dialog gets an empty one.
    if (current.find('/') != std::string::npos) folder = folderOfPath(current);
    std::string chosen = qor::platform::uiService().chooseOpenFile(0, std::string(), GetFilter(), folder);
    if (chosen.empty()) return;
    const std::string ext = GetDefaultExtension();
    // Only the part after the last slash is searched for a dot, so a dot in a folder name does not
    // count: with "avi", "/a.b/clip" becomes "/a.b/clip.avi". Without a slash, rfind gives npos,
    // and npos + 1 wraps to 0, which searches the whole name.
    if (!ext.empty() && chosen.find('.', chosen.rfind('/') + 1) == std::string::npos) chosen += "." + ext;
    SetValue(chosen);
}

void TComputerNameProperty::Edit()
{
    std::string name = GetValue();
    if (QueryComp("Select Computer", name, 0)) SetValue(name);
}

void TDirectoryProperty::Edit()
{
    std::string folder = GetValue();
    if (QueryDirectory("Select Directory", folder)) SetValue(folder);
}

void TMonoSpaceFontNamesProperty::GetValues(const TGetStrFunc& Proc)
{
    for (const QString& f : QFontDatabase::families())
        if (QFontDatabase::isFixedPitch(f)) Proc(f.toStdString());
}

void TMonoSpaceFontNamesProperty::SetValue(const std::string& Value)
{
    // The check comes before the inherited SetValue, so a refused font leaves the property as it
    // was.
    if (!QFontDatabase::isFixedPitch(QString::fromStdString(Value)))
        throw Exception("Only monospaced fonts can be used");
    TStringProperty::SetValue(Value);
}

void TVerbNamePropEdit::GetValues(const TGetStrFunc& Proc)
{
    TList items;
    GetItemsEx(TVerbObject::StaticClass(), {}, {}, 0, &items);
    std::vector<std::string> names;
    for (int i = 0; i < items.Count(); ++i) {
        Variant n = static_cast<TObjectParamListItem*>(items.Get(i))->GetParamByName("Verb.Name");
        // Registered items without a text under "Verb.Name" are left out.
        if (n.IsString()) names.push_back(n.AsString());
    }
    std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) { return upper(a) < upper(b); });
    for (const std::string& n : names) Proc(n);
}

// The edited object needs a published object property called "Link"; when that is missing or null
// the list stays empty.
void TZcPropName::GetValues(const TGetStrFunc& Proc)
{
    const TPropInfo* link = ::GetPropInfo(instance_, "Link");
    if (!link || link->Kind() != tkClass) return;
    TObject* linked = GetObjectProp(instance_, link);
    if (!linked) return;
    TClass wanted = GetClass();
    for (const TPropInfo* p : GetPropList(linked, 1u << tkClass)) {
        TObject* v = GetObjectProp(linked, p);
        // The test is on the object held now, not on the declared property type, so a property
        // that is null at the moment is not offered.
        if (v && wanted && v->InheritsFrom(wanted)) Proc(p->Name);
    }
}

TClass TStringsPropName::GetClass() { return TStrings::StaticClass(); }
TClass TCollPropName::GetClass() { return TCollection::StaticClass(); }

void TPropNameEditor::GetValues(const TGetStrFunc& Proc)
{
    for (const TPropInfo* p : GetPropList(instance_, tkProperties & ~(1u << tkMethod))) Proc(p->Name);
}

void TZcVersionEditor::Edit()
{
    qor::platform::uiService().messageBox(0, "About",
                                          "Ruvuv Azezivid version " + GetValue() +
                                              "\n\nE-mail: components@velmora.example\nWeb: https://velmora.example/components",
                                          qor::platform::MB_OK | qor::platform::MB_ICONINFORMATION);
}

void TZcMultiFieldsProperty::Edit()
{
    TStringList fields;
    // Descendants supply the choices by overriding GetFieldsList; the base version leaves the list
    // empty.
    GetFieldsList(&fields);
    std::string value = GetValue();
    if (ZcShowFieldsDialog(instance_->ClassName(), value, &fields)) SetValue(value);
}

// ---- component references ----------------------------------------------------------------------------

void TLimitComponentProperty::GetValues(const TGetStrFunc& Proc)
{
    if (!designer_) return;
    designer_->GetComponentNames(prop_->PropType, [&](const std::string& name) {
        if (AcceptComponent(designer_->GetComponent(name))) Proc(name);
    });
}

// Must accept a null Component, since GetValues passes on whatever the designer finds for a name.
bool TPropEditCompEditor::AcceptComponent(TComponent* Component)
{
    if (!Component) return false;
    if (!GetItemInherited(Component->ClassType(), {"AssignVerb"}, {Variant(true)})) return false;
    auto* item = dynamic_cast<TVerbListItem*>(instance_);
    TCollection* list = item ? item->GetCollection() : nullptr;
    // Outside a verb list there are no sibling items to clash with, so the class check alone
    // decides.
    if (!list) return true;
    for (int i = 0; i < list->Count(); ++i) {
        auto* other = dynamic_cast<TVerbListItem*>(list->Items(i));
        // The edited item is skipped, so its own present component stays selectable. Names are
        // compared without case: if another item uses "Button1", a component named "BUTTON1" is
        // refused.
        if (other && other != item && other->GetVerbComp() &&
            upper(other->GetVerbComp()->GetName()) == upper(Component->GetName()))
            return false;
    }
    return true;
}

std::string TExtCompEditor::GetValue()
{
    TObject* o = GetObjectProp(instance_, prop_);
    // Components are tested first because they are persistent objects as well and would otherwise
    // take the next branch. A null reference fails both casts and gives an empty text.
    if (auto* c = dynamic_cast<TComponent*>(o)) return designer_ ? designer_->GetComponentName(c) : c->GetName();
    if (auto* p = dynamic_cast<TPersistent*>(o)) return GetCompName(p);
    return std::string();
}

void TExtCompEditor::GetValues(const TGetStrFunc& Proc)
{
    if (auto* c = dynamic_cast<TComponent*>(instance_); c && c->GetOwnerComponent())
        Proc(c->GetOwnerComponent()->GetName());
    TComponentProperty::GetValues(Proc);
}

void TDispatchCompEditor::ExecuteVerb(int Index)
{
    // The inherited Edit also runs the first verb, so it opens the same verb list.
    if (Index == 0) CallPropertyEdit(component_, "VerbList");
}

// ---- registration ---------------------------------------------------------------------------------------

void RegisterStandardZcPropertyEditors()
{
    RegisterPropertyEditor<TZcVariantProperty>(&TypeInfoVariant, TPersistent::StaticClass(), "");
    RegisterPropertyEditor<TFontSizePropEdit>(&TypeInfoInteger, TFont::StaticClass(), "Size");
    // These two names are registered for all components, but only outside the IDE.
    if (!UnderDelphiIDE) {
        RegisterPropertyEditor<TFileNameEdit>(&TypeInfoString, TComponent::StaticClass(), "FileName");
        RegisterPropertyEditor<TComputerNameProperty>(&TypeInfoString, TComponent::StaticClass(), "ComputerName");
    }
}

void RegisterZcDesignPropertyEditors()
{
    // The property types are taken from the published properties themselves, so the registrations
    // follow their declarations; a property that is not found is skipped.
    const TPropInfo* verbName = TVerbListItem::StaticClass()->FindProp("VerbName");
    const TPropInfo* verbComp = TVerbListItem::StaticClass()->FindProp("VerbComp");
    if (verbName) RegisterPropertyEditor<TVerbNamePropEdit>(verbName->PropType, TVerbListItem::StaticClass(), "VerbName");
    if (verbComp)
        RegisterPropertyEditor<TPropEditCompEditor>(verbComp->PropType, TVerbListItem::StaticClass(), "VerbComp");
    RegisterComponentEditor<TDispatchCompEditor>(TVerbDispatcher::StaticClass());
    RegisterPropertyEditor<TVerbNamePropEdit>(&TypeInfoString, TZcIDEAction::StaticClass(), "VerbName");
    // The component set's version texts.
    RegisterPropertyEditor<TZcVersionEditor>(&TypeInfoString, TZcEdit::StaticClass(), "Version");
    RegisterPropertyEditor<TZcVersionEditor>(&TypeInfoString, TStringsCodeDesigner::StaticClass(), "Version");
    // TStringsPropName reads the "Link" of the same designer object, so the names it offers depend
    // on the component chosen there.
    RegisterPropertyEditor<TStringsPropName>(&TypeInfoString, TStringsCodeDesigner::StaticClass(), "PropName");
    // The designer's Link is chosen by name among the form's components.
    if (const TPropInfo* link = TStringsCodeDesigner::StaticClass()->FindProp("Link"))
        RegisterPropertyEditor<TComponentProperty>(link->PropType, TStringsCodeDesigner::StaticClass(),
                                                   "Link");
}

void RegisterZcGenRegComponents()
{
    // Without a registration procedure there is no palette to fill, and the call does nothing.
    if (!RegisterComponentsProc) return;
    RegisterComponents("Daraz Izudazu", {TZcFileOperation::StaticClass(), TActiveNotifier::StaticClass(),
                                         TZcPathDialog::StaticClass()});
}
