// The utilities the components and the design environment use around the designer classes:
// unique component names and design positions, published properties by name, lists of
// selected objects and of property information, shared-library registration, and the
// development-environment versions with their source folders.
//
// Automation objects do not exist here: SetPropByDispatch raises, CompiledWithPackages
// answers false.
#pragma once

#include "components/base/zcapi_devenv.h"
#include "platform/classes/geometry.h"
#include "platform/classes/lists.h"
#include "platform/classes/persistent.h"
#include "platform/classes/typinfo.h"
#include "platform/classes/variant.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

struct TGUID;

// ---- hooks and shared settings -------------------------------------------------------------

// Opens the property editor of Obj's property PropertyName (set by the design environment).
extern void (*CallPropEditProc)(TObject* Obj, const std::string& PropertyName);
// Builds the display name of an object for BuildCompName (set by the design environment).
extern std::string (*BuildCompNameFunc)(TPersistent* Obj, const std::string& Name);
// Whether an object is a control, and a windowed control: this library links no widgets, so
// the design environment, which does, installs these tests; null until it has.
extern bool (*ZcObjectIsControl)(TObject* Obj);
extern bool (*ZcObjectIsWinControl)(TObject* Obj);
// Whether the dialogs show their Help button (off unless a caller turns it on).
extern bool boolShowHelpButton;
// Put in front of a root component's name to form its class name.
extern std::string ClassPrefix;
// The class the form designer inserts on the next click (null when none).
extern TClass DesignerInsertClass;
// The property kinds that hold text.
extern const TTypeKinds StringTypes;

// Call parameters of an automation call; dispparamsNoArgs is a call without arguments.
struct TDispParams {
    void* rgvarg = nullptr;
    int32_t* rgdispidNamedArgs = nullptr;
    int32_t cArgs = 0;
    int32_t cNamedArgs = 0;
};
extern const int32_t NullInt;   // 0
extern const int32_t NoParams;  // 1
extern const TDispParams dispparamsNoArgs;

// ---- component names and positions ---------------------------------------------------------

// BaseName followed by 1, 2, 3 ... up to the first name NameIsUnique accepts; BaseName + "1"
// without an owner.
std::string UniqueName(TComponent* Owner, const std::string& BaseName);
// True when neither Owner nor an owner above it owns a component named Name.
bool NameIsUnique(TComponent* Owner, const std::string& Name);
// "" while no global component lookup is installed; else Name when no global component has
// it, or Name + "_" + the first free number.
std::string FindUniqueName(const std::string& Name);
// The name a copied component came from: "Label_12" gives "Label", "Label_" gives "Label";
// any other name (and one of at most 2 characters) stays as it is.
std::string GetOriginalComponentName(const std::string& Name);
// The part between the first and the second "." ("Lib.Control.1" gives "Control").
std::string ExtractControlName(const std::string& Path);
// The object's name path; "" for null.
std::string GetCompName(TPersistent* Obj);
// BuildCompNameFunc when set; else "<Name or name path>: <class name>", "" for null and for
// an object without either name.
std::string BuildCompName(TPersistent* Obj, const std::string& Name);

using TGetStrProc = std::function<void(const std::string& S)>;
// Calls Proc with the name of every named component Owner owns that is of the class TypeData
// describes; the names are prefixed by Owner's name and "." unless Owner is Root.
void CompNamesToProc(TComponent* Owner, TComponent* Root, const TTypeInfo* TypeData, const TGetStrProc& Proc);
// The same for each owner of a list of components.
void CompListNamesToProc(TList* Owners, TComponent* Root, const TTypeInfo* TypeData, const TGetStrProc& Proc);

// The word the form designer keeps for a component (0 until set); it is dropped when the
// component is freed.
int32_t GetDesignInfo(TComponent* Component);
void SetDesignInfo(TComponent* Component, int32_t Value);
// The design position kept in the design word: left in the low 16 bits, top in the high ones.
TPoint GetComponentTopLeft(TComponent* Component);
void SetComponentTopLeft(TComponent* Component, const TPoint& Point);

// ---- properties by name --------------------------------------------------------------------

bool PropertyExists(TObject* Obj, const std::string& Name);
// The value as a variant; empty for a null object and for a name the class does not publish.
Variant GetPropValue(TObject* Obj, const std::string& Name);
// Nothing happens for a null object or a name the class does not publish.
void SetPropValue(TObject* Obj, const std::string& Name, const Variant& Value);
// SetPropValue on every object of the list.
void SetPropValues(TList* Objects, const std::string& Name, const Variant& Value);
// "Enabled" set on every object of the list.
void SetEnabledControls(TList* Objects, bool Enabled);
// Copies the named properties when the objects are both given and distinct; AssignPropsEx
// takes the names as one comma-separated text.
void AssignProps(TObject* Source, TObject* Dest, const std::vector<std::string>& Names);
void AssignPropsEx(TObject* Source, TObject* Dest, const std::string& CommaNames);
// Clears Strings, then lists the published property names of Obj's class in declaration order.
void PropNamesToStrings(TObject* Obj, TStrings* Strings);
// For each published property, the trimmed value of the "name=value" line of Strings; a
// value that is not empty is assigned as text.
void AssignPropsFromStrings(TObject* Obj, TStrings* Strings);
// For an enumeration type: clears Strings and adds its value names, lowest first.
void ZcGetEnumTypeValueNames(const TTypeInfo* TypeInfo, TStrings* Strings);
// CallPropEditProc when set.
void CallPropertyEdit(TObject* Obj, const std::string& PropertyName);

// An automation object's interface; none exist here.
class IDispatch;
// Raises Exception: there are no automation objects to set a property on.
[[noreturn]] void SetPropByDispatch(IDispatch* Disp, int32_t DispID, const Variant& Value);

// ---- selections and property-information lists ---------------------------------------------

class IZcDsgnDesignerSelections {
public:
    virtual ~IZcDsgnDesignerSelections() = default;
    virtual int Add(TPersistent* Obj) = 0;
    virtual TPersistent* Get(int Index) = 0;
    virtual int GetCount() = 0;
    // The same objects at the same positions.
    virtual bool Equals(IZcDsgnDesignerSelections* Other) = 0;
};

// A list of selected objects.
class TZcPersistentList : public TInterfacedObject, public IZcDsgnDesignerSelections {
    QOR_CLASS(TZcPersistentList)
public:
    TZcPersistentList();
    ~TZcPersistentList() override;
    int Add(TPersistent* Obj) override;
    TPersistent* Get(int Index) override;
    int GetCount() override;
    bool Equals(IZcDsgnDesignerSelections* Other) override;

private:
    TList list_;
};

class IZcPropInfoList {
public:
    virtual ~IZcPropInfoList() = default;
    virtual int GetCount() = 0;
    virtual PPropInfo Get(int Index) = 0;
    // Holds a property of the same type information and the same name (letter case ignored).
    virtual bool Contains(PPropInfo P) = 0;
    // Later entries move down.
    virtual void Delete(int Index) = 0;
    // Deletes every entry List does not contain.
    virtual void Intersect(IZcPropInfoList* List) = 0;
};
using IZcPropInfoListPtr = std::shared_ptr<IZcPropInfoList>;

// The property information of an object's class for a set of kinds, in declaration order.
class TZcPropInfoList : public TInterfacedObject, public IZcPropInfoList {
    QOR_CLASS(TZcPropInfoList)
public:
    TZcPropInfoList(TObject* Obj, TTypeKinds Kinds);
    int GetCount() override;
    PPropInfo Get(int Index) override;
    bool Contains(PPropInfo P) override;
    void Delete(int Index) override;
    void Intersect(IZcPropInfoList* List) override;

private:
    std::vector<PPropInfo> list_;
};

IZcPropInfoListPtr ZcCreatePropInfoList(TObject* Obj, TTypeKinds Kinds);

// ---- shared libraries and controls ---------------------------------------------------------

// Loads the library FileName, calls its "DllRegisterServer" and unloads it again. Raises
// Exception when the library cannot be loaded, lacks the entry or the call answers non-zero.
void RegisterOCX(const std::string& FileName);
// The text trimmed, without a final "Control" (letter case ignored).
std::string ExtractActiveXHint(const std::string& Text);
// The default value of the first subkey of "TypeLib\<GUID>" below HKEY_CLASSES_ROOT; "" when
// the key is missing.
std::string GetTypeLibName(const TGUID& GUID);

// ---- development-environment versions ------------------------------------------------------

using TDelphiVers = uint32_t;  // bit (1 << TDelphiVer)

// The versions whose names the comma list Text holds (blanks ignored).
TDelphiVers StrToDelphiVers(const std::string& Text);
// The version a ";"-separated define list indicates; false when none does.
bool ZcGetDelphiVerFromDefinesStr(const std::string& Defines, TDelphiVer& Ver);
// The version's source folders, one per line.
void ZcGetDelphiSourceDirsAsStrings(TDelphiVer Ver, TStrings* Strings);
// A trailing "/" added to every folder that lacks one.
void ZcAddSlashInStrings(TStrings* Strings);
// Removes from Strings every folder that is one of the version's source folders.
void ZcRemoveVCLPaths(TStrings* Strings, TDelphiVer Ver);
// The parameter type text of a variant type code ("" for codes without one).
std::string ConvertDelphiTypeToString(int VarType);
// Whether the class library runs from its runtime package; never here.
bool CompiledWithPackages();
