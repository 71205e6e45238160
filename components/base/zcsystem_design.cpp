// Design utilities: unique names and positions, properties by name, selections, library registration.
#include "components/base/zcsystem_design.h"

#include "components/base/vovadeviru_funcs.h"
#include "components/base/vovadeviru_props.h"
#include "components/base/zcapi.h"
#include "components/base/zcsystem_strings.h"
#include "platform/classes/filer.h"
#include "platform/registry.h"

#include <dlfcn.h>

#include <algorithm>
#include <cctype>
#include <unordered_map>

// Names components, stores their design positions, reads and writes published properties by name,
// and compares or intersects selections and property lists. Two pieces of state outlive a call:
// the hook pointers, which start null, and one table of design words keyed by component. Positions
// are packed into that table's words, so SetDesignInfo and SetComponentTopLeft overwrite each
// other's value. The property helpers look the name up in the object's class on each call and then
// hand the property record to the by-info routines. The rest registers shared libraries and
// handles version names and source folders.
void (*CallPropEditProc)(TObject* Obj, const std::string& PropertyName) = nullptr;
std::string (*BuildCompNameFunc)(TPersistent* Obj, const std::string& Name) = nullptr;
bool (*ZcObjectIsControl)(TObject* Obj) = nullptr;
bool (*ZcObjectIsWinControl)(TObject* Obj) = nullptr;
bool boolShowHelpButton = false;
std::string ClassPrefix = "T";
TClass DesignerInsertClass = nullptr;
// A kind set has one bit per type kind, so membership of a kind k is tested with StringTypes & (1u
// << k).
const TTypeKinds StringTypes = 1u << tkString;
const int32_t NullInt = 0;
const int32_t NoParams = 1;
const TDispParams dispparamsNoArgs{};

// ---- component names and positions ---------------------------------------------------------

std::string UniqueName(TComponent* Owner, const std::string& BaseName)
{
    // Each owned component rules out at most one candidate, so the loop ends.
    for (int i = 1;; ++i) {
        // With Button1 and Button3 taken, i = 1 is refused and i = 2 gives Button2: gaps are
        // filled before the numbering goes on.
        std::string candidate = BaseName + IntToStr(i);
        if (NameIsUnique(Owner, candidate)) return candidate;
    }
}

bool NameIsUnique(TComponent* Owner, const std::string& Name)
{
    // The walk goes up through the owners only; components owned by Owner's own children or
    // siblings are not looked at.
    for (TComponent* c = Owner; c; c = c->GetOwnerComponent())
        if (c->FindComponent(Name)) return false;
    return true;
}

std::string FindUniqueName(const std::string& Name)
{
    if (!FindGlobalComponent) return {};
    // The bare name is tried first, unlike in UniqueName: a free "Form" stays "Form", and a taken
    // one becomes "Form_1", then "Form_2".
    if (!FindGlobalComponent(Name)) return Name;
    for (int n = 1;; ++n) {
        std::string candidate = Name + "_" + IntToStr(n);
        if (!FindGlobalComponent(candidate)) return candidate;
    }
}

std::string GetOriginalComponentName(const std::string& Name)
{
    if (Name.size() <= 2) return Name;
    // After the loop i is the length without trailing digits. For "Label_12" it falls from 8 to 6,
    // Name[5] is '_' and the first 5 characters remain. "Label12" stops at 5 on a letter and is
    // returned whole, digits included. The cast is needed because isdigit is undefined for
    // negative char values.
    size_t i = Name.size();
    while (i > 0 && std::isdigit(static_cast<unsigned char>(Name[i - 1]))) --i;
    if (i > 0 && Name[i - 1] == '_') return Name.substr(0, i - 1);
    return Name;
}

std::string ExtractControlName(const std::string& Path)
{
    size_t first = Path.find('.');
    // A path without a dot is kept whole, so "Control" yields "Control", just as "Lib.Control"
    // does.
    std::string rest = first == std::string::npos ? Path : Path.substr(first + 1);
    size_t next = rest.find('.');
    return next == std::string::npos ? rest : rest.substr(0, next);
}

std::string GetCompName(TPersistent* Obj) { return Obj ? Obj->GetNamePath() : std::string(); }

std::string BuildCompName(TPersistent* Obj, const std::string& Name)
{
    // The hook comes before the null test, so an installed hook also receives null objects and has
    // to cope with them.
    if (BuildCompNameFunc) return BuildCompNameFunc(Obj, Name);
    if (!Obj) return {};
    std::string n = Name.empty() ? Obj->GetNamePath() : Name;
    if (n.empty()) return {};
    return n + ": " + Obj->ClassName();
}

void CompNamesToProc(TComponent* Owner, TComponent* Root, const TTypeInfo* TypeData, const TGetStrProc& Proc)
{
    if (!Owner || !Proc || !TypeData || TypeData->Kind != tkClass || !TypeData->ClassType) return;
    TClass cls = TypeData->ClassType();
    // For an owner Data that is not Root, its component Table1 is reported as "Data.Table1"; for
    // Root itself the name is plain "Table1".
    const std::string prefix = Owner == Root ? std::string() : Owner->GetName() + ".";
    for (int i = 0; i < Owner->ComponentCount(); ++i) {
        TComponent* c = Owner->Components(i);
        if (!c->GetName().empty() && c->InheritsFrom(cls)) Proc(prefix + c->GetName());
    }
}

void CompListNamesToProc(TList* Owners, TComponent* Root, const TTypeInfo* TypeData, const TGetStrProc& Proc)
{
    if (!Owners) return;
    for (int i = 0; i < Owners->Count(); ++i)
        CompNamesToProc(static_cast<TComponent*>(Owners->Get(i)), Root, TypeData, Proc);
}

namespace {
// The design words, each dropped when its component is freed (the table asks every component
// it holds for a free notification).
class TDesignInfoTable : public TComponent {
public:
    TDesignInfoTable() : TComponent(nullptr) {}
    void Notification(TComponent* AComponent, TOperation Operation) override
    {
        TComponent::Notification(AComponent, Operation);
        // The pointer serves only as a key here. Without the erase, a new component allocated at
        // the same address would inherit the old one's design word. Erasing a component that has
        // no word does nothing.
        if (Operation == opRemove) words.erase(AComponent);
    }
    std::unordered_map<TComponent*, int32_t> words;
};

TDesignInfoTable& designInfoTable()
{
    // Never freed: components that outlive static destruction still notify it.
    static TDesignInfoTable* table = new TDesignInfoTable;
    return *table;
}
}  // namespace

int32_t GetDesignInfo(TComponent* Component)
{
    if (!Component) return 0;
    // The lookup uses find rather than operator[], so asking for a word never adds an entry for a
    // component that has no free notification.
    const auto& words = designInfoTable().words;
    auto it = words.find(Component);
    return it == words.end() ? 0 : it->second;
}

void SetDesignInfo(TComponent* Component, int32_t Value)
{
    if (!Component) return;
    TDesignInfoTable& table = designInfoTable();
    // The notification is requested before the word is stored, so that no entry exists without a
    // way to be removed.
    table.FreeNotification(Component);
    table.words[Component] = Value;
}

TPoint GetComponentTopLeft(TComponent* Component)
{
    if (!Component) return TPoint{};
    const uint32_t info = static_cast<uint32_t>(GetDesignInfo(Component));
    // The casts to int16_t restore the sign: a low half of 0xFFFB comes back as -5, where a plain
    // widening would give 65531.
    return TPoint{static_cast<int16_t>(info & 0xFFFF), static_cast<int16_t>(info >> 16)};
}

void SetComponentTopLeft(TComponent* Component, const TPoint& Point)
{
    if (!Component) return;
    // Narrowing X to 16 unsigned bits keeps the sign bits of a negative X out of Y's half: (-5,
    // 10) packs to 0x000AFFFB. Only coordinates from -32768 to 32767 survive the round trip; X =
    // 40000 is read back as -25536.
    const uint32_t info =
        (static_cast<uint32_t>(static_cast<uint16_t>(Point.Y)) << 16) | static_cast<uint16_t>(Point.X);
    SetDesignInfo(Component, static_cast<int32_t>(info));
}

// ---- properties by name --------------------------------------------------------------------

bool PropertyExists(TObject* Obj, const std::string& Name) { return Obj && IsPublishedProp(Obj, Name); }

Variant GetPropValue(TObject* Obj, const std::string& Name)
{
    Variant v;
    if (!Obj) return v;
    PPropInfo p = GetPropInfo(Obj, Name);
    if (p) GetPropValueByPropInfo(Obj, p, v);
    return v;
}

void SetPropValue(TObject* Obj, const std::string& Name, const Variant& Value)
{
    if (!Obj) return;
    PPropInfo p = GetPropInfo(Obj, Name);
    if (p) SetPropValueByPropInfo(Obj, p, Value);
}

void SetPropValues(TList* Objects, const std::string& Name, const Variant& Value)
{
    if (!Objects) return;
    // The property is looked up anew for each object, so the list may mix classes; objects that do
    // not publish the name are passed over.
    for (int i = 0; i < Objects->Count(); ++i)
        SetPropValue(static_cast<TObject*>(Objects->Get(i)), Name, Value);
}

void SetEnabledControls(TList* Objects, bool Enabled) { SetPropValues(Objects, "Enabled", Variant(Enabled)); }

void AssignProps(TObject* Source, TObject* Dest, const std::vector<std::string>& Names)
{
    if (!AreObjNotEqualNotNil(Source, Dest)) return;
    for (const std::string& name : Names) AssignProp(Source, Dest, name);
}

void AssignPropsEx(TObject* Source, TObject* Dest, const std::string& CommaNames)
{
    TStringList parts;
    ParseAndCompactString(CommaNames, ',', &parts);
    std::vector<std::string> names;
    for (int i = 0; i < parts.Count(); ++i) names.push_back(parts[i]);
    AssignProps(Source, Dest, names);
}

void PropNamesToStrings(TObject* Obj, TStrings* Strings)
{
    if (!Strings) return;
    // Clearing comes before the object test, so a null object leaves an empty list and not the
    // names of the previous one.
    Strings->Clear();
    if (!Obj) return;
    for (PPropInfo p : GetPropList(Obj, tkAny)) Strings->Add(p->Name);
}

void AssignPropsFromStrings(TObject* Obj, TStrings* Strings)
{
    if (!Obj || !Strings) return;
    // The loop runs over the properties, not the lines, so lines with unknown names are ignored
    // and assignment follows property order. As an empty value is skipped, this routine cannot
    // blank a text property.
    for (PPropInfo p : GetPropList(Obj, tkAny)) {
        std::string value = Trim(Strings->Values(p->Name));
        if (!value.empty()) SetPropValueByPropInfo(Obj, p, Variant(value));
    }
}

void ZcGetEnumTypeValueNames(const TTypeInfo* TypeInfo, TStrings* Strings)
{
    // A type that is not an enumeration leaves Strings as it was, uncleared.
    if (!TypeInfo || TypeInfo->Kind != tkEnumeration || !Strings) return;
    Strings->Clear();
    for (const std::string& name : TypeInfo->EnumNames) Strings->Add(name);
}

void CallPropertyEdit(TObject* Obj, const std::string& PropertyName)
{
    if (CallPropEditProc) CallPropEditProc(Obj, PropertyName);
}

void SetPropByDispatch(IDispatch* Disp, int32_t DispID, const Variant& Value)
{
    (void)Disp;
    (void)DispID;
    (void)Value;
    throw Exception("Automation objects are not available");
}

// ---- selections and property-information lists ---------------------------------------------

QOR_IMPLEMENT_CLASS(TZcPersistentList, TInterfacedObject, "Zcsystem") {}

TZcPersistentList::TZcPersistentList() = default;
TZcPersistentList::~TZcPersistentList() = default;

int TZcPersistentList::Add(TPersistent* Obj) { return list_.Add(Obj); }

TPersistent* TZcPersistentList::Get(int Index) { return static_cast<TPersistent*>(list_.Get(Index)); }

int TZcPersistentList::GetCount() { return list_.Count(); }

bool TZcPersistentList::Equals(IZcDsgnDesignerSelections* Other)
{
    // The count is compared first so that the loop never asks Other for an index it lacks. Objects
    // are compared by address and order counts: A, B does not equal B, A.
    if (!Other || Other->GetCount() != GetCount()) return false;
    for (int i = 0; i < GetCount(); ++i)
        if (Other->Get(i) != Get(i)) return false;
    return true;
}

QOR_IMPLEMENT_CLASS(TZcPropInfoList, TInterfacedObject, "Zcsystem") {}

TZcPropInfoList::TZcPropInfoList(TObject* Obj, TTypeKinds Kinds)
{
    // A null object gives an empty list, which is valid to query and intersect.
    if (Obj) list_ = GetPropList(Obj, Kinds);
}

int TZcPropInfoList::GetCount() { return int(list_.size()); }

PPropInfo TZcPropInfoList::Get(int Index)
{
    if (Index < 0 || Index >= GetCount())
        throw EListError("List index out of bounds (" + IntToStr(Index) + ")");
    return list_[size_t(Index)];
}

bool TZcPropInfoList::Contains(PPropInfo P)
{
    if (!P) return false;
    // Type and name are compared instead of the record's address, so records taken from two
    // different classes can match. Intersect depends on this to find what a mixed selection has in
    // common.
    return std::any_of(list_.begin(), list_.end(),
                       [P](PPropInfo q) { return q->PropType == P->PropType && SameText(q->Name, P->Name); });
}

void TZcPropInfoList::Delete(int Index)
{
    // Get raises EListError for a bad index before erase is reached, where such an index would be
    // undefined behaviour.
    Get(Index);  // the bounds check
    list_.erase(list_.begin() + Index);
}

void TZcPropInfoList::Intersect(IZcPropInfoList* List)
{
    // Going from the end keeps the indexes still to be visited valid, since a deletion shifts only
    // later entries. Left, Top, Tag intersected with Tag, Left keeps Left, Tag in this list's
    // order. A null List empties the list.
    for (int i = GetCount() - 1; i >= 0; --i)
        if (!List || !List->Contains(list_[size_t(i)])) Delete(i);
}

IZcPropInfoListPtr ZcCreatePropInfoList(TObject* Obj, TTypeKinds Kinds)
{
    return std::make_shared<TZcPropInfoList>(Obj, Kinds);
}

// ---- shared libraries and controls ---------------------------------------------------------

namespace {
const char* const kRegisterEntry = "DllRegisterServer";

std::string quoted(const std::string& s) { return "\"" + s + "\""; }

// Unloads the library on each way out of RegisterOCX, the exceptions included. It must not be
// copied, as each copy would close the same handle.
struct LibraryHandle {
    void* handle;
    ~LibraryHandle()
    {
        if (handle) dlclose(handle);
    }
};
}  // namespace

void RegisterOCX(const std::string& FileName)
{
    // RTLD_NOW resolves the library's undefined functions at load time, so a missing one is
    // reported as a failed load here and not during the entry call.
    LibraryHandle lib{dlopen(FileName.c_str(), RTLD_NOW | RTLD_LOCAL)};
    if (!lib.handle) throw Exception("Failed to load " + quoted(FileName));
    using TRegisterEntry = int32_t (*)();
    auto entry = reinterpret_cast<TRegisterEntry>(dlsym(lib.handle, kRegisterEntry));
    if (!entry) throw Exception(std::string(kRegisterEntry) + " procedure not found in " + quoted(FileName));
    if (entry() != 0)
        throw Exception("Call to " + std::string(kRegisterEntry) + " failed in " + quoted(FileName));
}

std::string ExtractActiveXHint(const std::string& Text)
{
    static const std::string suffix = "CONTROL";
    const std::string upper = UpperCase(Text);
    // The length test keeps the unsigned subtraction from wrapping on short texts. Upper case is
    // used for matching only: "Calendar Control" is cut to its first 9 characters and trimmed to
    // "Calendar", in its own letter case.
    if (upper.size() >= suffix.size() &&
        upper.compare(upper.size() - suffix.size(), suffix.size(), suffix) == 0)
        return Trim(std::string_view(Text).substr(0, Text.size() - suffix.size()));
    return Trim(Text);
}

std::string GetTypeLibName(const TGUID& GUID)
{
    using namespace qor::platform;
    TRegistry reg(KEY_READ);
    reg.SetRootKey(HKEY_CLASSES_ROOT);
    if (!reg.OpenKeyReadOnly("TypeLib\\" + GUIDToString(GUID))) return {};
    std::vector<std::string> versions;
    reg.GetKeyNames(versions);
    // The first key name listed is taken as it comes; version numbers are not compared, so it need
    // not be the newest.
    if (versions.empty() || !reg.OpenKeyReadOnly(versions.front())) return {};
    return reg.ReadString("");
}

// ---- development-environment versions ------------------------------------------------------

TDelphiVers StrToDelphiVers(const std::string& Text)
{
    std::string compact;
    for (char c : Text)
        if (c != ' ') compact += c;
    TStringList names;
    ParseString(compact, ',', &names);
    TDelphiVers result = 0;
    for (int v = 0; v < DelphiVerCount; ++v)
        for (int i = 0; i < names.Count(); ++i)
            if (SameText(names[i], cDelphiVers[v])) result |= 1u << v;
    return result;
}

bool ZcGetDelphiVerFromDefinesStr(const std::string& Defines, TDelphiVer& Ver)
{
    TStringList list;
    ParseAndCompactString(Defines, ';', &list);
    return ZcGetDelphiVerFromDefines(&list, Ver);
}

void ZcGetDelphiSourceDirsAsStrings(TDelphiVer Ver, TStrings* Strings)
{
    if (!Strings) return;
    Strings->Clear();
    ParseString(GetDelphiSourceDirsEx(Ver), ';', Strings);
}

void ZcAddSlashInStrings(TStrings* Strings)
{
    if (!Strings) return;
    for (int i = 0; i < Strings->Count(); ++i) {
        const std::string s = Strings->Get(i);
        const std::string t = AddSlash(s);
        if (t != s) Strings->Put(i, t);
    }
}

void ZcRemoveVCLPaths(TStrings* Strings, TDelphiVer Ver)
{
    if (!Strings) return;
    TStringList dirs;
    ZcGetDelphiSourceDirsAsStrings(Ver, &dirs);
    // Both sides get a trailing slash before comparison, so "/src/vcl" matches "/src/vcl/".
    // Entries that stay in Strings keep their own spelling.
    ZcAddSlashInStrings(&dirs);
    for (int i = Strings->Count() - 1; i >= 0; --i) {
        const std::string folder = AddSlash(Strings->Get(i));
        for (int j = 0; j < dirs.Count(); ++j)
            if (dirs[j] == folder) {
                Strings->Delete(i);
                // Once entry i is deleted, the index denotes another entry or none, so comparing
                // must stop here.
                break;
            }
    }
}

std::string ConvertDelphiTypeToString(int VarType)
{
    // clang-format off
    static const char* const names[] = {
        "", "", "Smallint", "Longint", "Single", "Double", "Currency", "TDateTime",
        "PWideChar", "Pointer", "Integer", "WordBool", "Variant", "Pointer", "PWideChar", "",
    };
    // clang-format on
    if (VarType < 0 || VarType >= int(std::size(names))) return {};
    // The code is the index into the table, so entries must keep their places: 3 gives "Longint"
    // and 11 "WordBool". Codes 0, 1 and 15 hold empty texts as placeholders.
    return names[VarType];
}

bool CompiledWithPackages() { return false; }
