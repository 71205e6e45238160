// Published properties copied, read, written and walked by name, and object persistence.
#include "components/base/vovadeviru_props.h"

#include <algorithm>

namespace {

// The groups the copy and variant functions tell apart.
enum class Group { none, ordinal, object, floating, string, variant };

// A null p counts as tkUnknown and lands in none, so callers may pass a failed lookup straight in.
// 64-bit integers and methods land in none too, which is why takesOrdinal and canWrite test
// tkInt64 on their own.
Group groupOf(PPropInfo p)
{
    switch (p ? p->Kind() : tkUnknown) {
        case tkInteger:
        case tkChar:
        case tkEnumeration:
        case tkSet: return Group::ordinal;
        case tkClass: return Group::object;
        case tkFloat: return Group::floating;
        case tkString: return Group::string;
        case tkVariant: return Group::variant;
        default: return Group::none;
    }
}

// Whether an ordinal value may go into p (64-bit integers take one too).
bool takesOrdinal(PPropInfo p) { return groupOf(p) == Group::ordinal || (p && p->Kind() == tkInt64); }

// Looks for the setter that belongs to the property's own group, since a property of one kind is
// written through one setter. AssignPropInfo and SetPropValueByPropInfo ask this before they call
// a Set...Prop function.
bool canWrite(PPropInfo p)
{
    switch (groupOf(p)) {
        case Group::ordinal: return bool(p->SetOrd);
        case Group::object: return bool(p->SetObj);
        case Group::floating: return bool(p->SetFloat);
        case Group::string: return bool(p->SetStr);
        case Group::variant: return bool(p->SetVar);
        // A 64-bit integer has no group but is stored through SetOrd. The test of p also makes a
        // null property unwritable.
        default: return p && p->Kind() == tkInt64 && p->SetOrd;
    }
}

// An object fits an object property when it is null or of the property's declared class.
bool fitsObject(PPropInfo p, TObject* o)
{
    // Null fits whatever the declared class is, so copying a null reference clears the
    // destination.
    if (!o) return true;
    TClass declared = p->PropType && p->PropType->ClassType ? p->PropType->ClassType() : nullptr;
    // Without a declared class there is nothing to check against, and every object is accepted.
    return !declared || o->InheritsFrom(declared);
}

}  // namespace

bool AreObjNotEqualNotNil(const TObject* A, const TObject* B) { return A && B && A != B; }

void AssignAllPropsExclude(TObject* Source, TObject* Dest, TStringList* Exclude)
{
    if (!AreObjNotEqualNotNil(Source, Dest)) return;
    // A copy of the list: a setter may not change what is walked.
    const std::vector<const TPropInfo*> props = Source->ClassType()->Properties();
    // The walk covers Source's class only, so a property that only Dest has keeps its value. Each
    // name is looked up again in both classes by AssignProp, and one that Dest lacks yields a null
    // information that AssignPropInfo ignores.
    for (PPropInfo p : props)
        if (!Exclude || Exclude->IndexOf(p->Name) < 0) AssignProp(Source, Dest, p->Name);
}

void AssignAllProps(TObject* Source, TObject* Dest) { AssignAllPropsExclude(Source, Dest, nullptr); }

void AssignProp(TObject* Source, TObject* Dest, std::string_view PropName)
{
    if (!Source || !Dest) return;
    AssignPropInfo(Source, Dest, GetPropInfo(Source, PropName), GetPropInfo(Dest, PropName));
}

void AssignPropInfo(TObject* Source, TObject* Dest, PPropInfo SourceInfo, PPropInfo DestInfo)
{
    if (!Source || !Dest || !SourceInfo || !DestInfo || !canWrite(DestInfo)) return;
    // The source's group picks the getter, then each case checks that the destination can take the
    // value. An integer goes into a 64-bit integer property but not into a string one; a 64-bit
    // source has no group and copies nothing.
    switch (groupOf(SourceInfo)) {
        case Group::ordinal:
            if (takesOrdinal(DestInfo)) SetOrdProp(Dest, DestInfo, GetOrdProp(Source, SourceInfo));
            break;
        case Group::object:
            if (groupOf(DestInfo) == Group::object) {
                // Only the reference is read here, and the object itself is not duplicated. What
                // happens to it next is up to the destination's setter.
                TObject* o = GetObjectProp(Source, SourceInfo);
                if (fitsObject(DestInfo, o)) SetObjectProp(Dest, DestInfo, o);
            }
            break;
        case Group::floating:
            if (groupOf(DestInfo) == Group::floating)
                SetFloatProp(Dest, DestInfo, GetFloatProp(Source, SourceInfo));
            break;
        case Group::string:
            if (groupOf(DestInfo) == Group::string)
                SetStrProp(Dest, DestInfo, GetStrProp(Source, SourceInfo));
            break;
        case Group::variant:
            if (groupOf(DestInfo) == Group::variant)
                SetVariantProp(Dest, DestInfo, GetVariantProp(Source, SourceInfo));
            break;
        case Group::none: break;
    }
}

const TTypeInfo* GetPTypeInfo(PPropInfo PropInfo) { return PropInfo ? PropInfo->PropType : nullptr; }

int GetOrdSize(TOrdType OrdType)
{
    switch (OrdType) {
        case otSByte:
        case otUByte: return 1;
        case otSWord:
        case otUWord: return 2;
        default: return 4;
    }
}

int GetFloatSize(TFloatType FloatType)
{
    switch (FloatType) {
        case ftSingle: return 4;
        case ftDouble: return 8;
        case ftExtended: return 10;
        case ftComp: return 8;
        case ftCurr: return 8;
    }
    return 0;
}

int GetPropValueSize(TObject* Instance, PPropInfo PropInfo)
{
    if (!PropInfo || !PropInfo->PropType) return 0;
    switch (groupOf(PropInfo)) {
        case Group::ordinal: return GetOrdSize(PropInfo->PropType->OrdType);
        case Group::object: return int(sizeof(void*));
        case Group::floating: return GetFloatSize(PropInfo->PropType->FloatType);
        // The one case that reads the object, so a null Instance matters only here; the others
        // answer from the type information. The length is in bytes, without a terminator.
        case Group::string: return Instance ? int(GetStrProp(Instance, PropInfo).size()) : 0;
        case Group::variant: return 16;
        case Group::none: break;
    }
    return 0;
}

// Rounds up: 8 bytes give 2 words, 9 give 2 + 1 = 3, and 0 give 0.
int GetDWordSize(int N) { return N / 4 + (N % 4 > 0 ? 1 : 0); }

void GetPropValueByPropInfo(TObject* Instance, PPropInfo PropInfo, Variant& V)
{
    // Tested before Instance, so a null PropInfo empties V even when Instance is null too, while a
    // null Instance alone leaves V as it was.
    if (!PropInfo) {
        V = Variant();
        return;
    }
    if (!Instance) return;
    switch (groupOf(PropInfo)) {
        // Keeps the low 32 bits and reads them as signed, so an unsigned 4294967295 comes out as
        // -1.
        case Group::ordinal: V = Variant(int(int32_t(GetOrdProp(Instance, PropInfo)))); break;
        case Group::object:
            // The variant carries the bare address. It neither owns the object nor keeps it alive.
            V = Variant::Int64(int64_t(reinterpret_cast<intptr_t>(GetObjectProp(Instance, PropInfo))));
            break;
        case Group::floating: V = Variant(GetFloatProp(Instance, PropInfo)); break;
        case Group::string: V = Variant(GetStrProp(Instance, PropInfo)); break;
        case Group::variant: V = GetVariantProp(Instance, PropInfo); break;
        case Group::none: break;
    }
}

void CorrectBool(const Variant& V, Variant& R)
{
    // The type is tested first, so AsBoolean is asked of real Booleans only. False is copied as it
    // is.
    if (V.VarType() == varBoolean && V.AsBoolean())
        R = Variant(1);
    else
        R = V;
}

void SetPropValueByPropInfo(TObject* Instance, PPropInfo PropInfo, const Variant& V)
{
    // canWrite also passes a writable 64-bit integer, but that has no group and falls through to
    // the empty case below.
    if (!Instance || !PropInfo || !canWrite(PropInfo)) return;
    switch (groupOf(PropInfo)) {
        case Group::ordinal: {
            int32_t value;
            if (V.IsString()) {
                // Bad text raises before SetOrdProp is reached, so the property keeps its old
                // value.
                value = StrToInt(V.AsString());
            } else {
                Variant r;
                CorrectBool(V, r);
                value = r.AsInteger();
            }
            SetOrdProp(Instance, PropInfo, value);
            break;
        }
        case Group::floating: SetFloatProp(Instance, PropInfo, V.AsDouble()); break;
        case Group::string: SetStrProp(Instance, PropInfo, V.AsString()); break;
        case Group::variant: SetVariantProp(Instance, PropInfo, V); break;
        // An address read by GetPropValueByPropInfo therefore cannot be written back through here.
        case Group::object:
        case Group::none: break;
    }
}

intptr_t GetClassProperty(TObject* Instance, std::string_view PropName)
{
    // The answer 0 is ambiguous: it stands for an unknown name as well as for a real zero, False
    // or null reference.
    PPropInfo p = GetPropInfo(Instance, PropName);
    if (!p) return 0;
    switch (groupOf(p)) {
        case Group::ordinal: return intptr_t(GetOrdProp(Instance, p));
        case Group::object: return reinterpret_cast<intptr_t>(GetObjectProp(Instance, p));
        default: return 0;
    }
}

void IterateProps(TPersistent* Instance, TTypeKinds Kinds, bool OnlyStored, intptr_t UserData,
                  const TPropCallBack& CallBack)
{
    if (!CallBack || !Instance) return;
    // The list is local to this call, but Instance is used again on every round, so a callback
    // must not destroy it.
    const std::vector<const TPropInfo*> props = GetPropList(Instance, Kinds);
    for (PPropInfo p : props) {
        // Asked just before each callback, not up front, so a change made by an earlier callback
        // can decide whether a later property is skipped.
        if (OnlyStored && !IsStoredProp(Instance, p)) continue;
        CallBack(Instance, p, UserData);
    }
}

void ForEachProp(TPersistent* Instance, const TPropCallBack& CallBack, bool OnlyStored, intptr_t UserData)
{
    // The last two arguments come in the opposite order in IterateProps.
    IterateProps(Instance, tkAny, OnlyStored, UserData, CallBack);
}

bool InheritsFromClassName(const TObject* Obj, std::string_view ClassName)
{
    return Obj && Obj->InheritsFromName(ClassName);
}

TClass GetVMT(const TObject* Obj) { return Obj ? Obj->ClassType() : nullptr; }

TPersistent* GetOwner(TObject* Obj)
{
    // The cast gives null both for a null Obj and for an object that is not persistent, so one
    // test covers both.
    auto* p = dynamic_cast<TPersistent*>(Obj);
    return p ? p->GetOwner() : nullptr;
}
