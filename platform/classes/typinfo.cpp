// The property registry: meta-classes with their published properties and methods, and the class
// registry.
#include "platform/classes/typinfo.h"

#include "platform/classes/persistent.h"

#include <atomic>
#include <map>
#include <mutex>

// ---- TObject -------------------------------------------------------------------------------

namespace {
// One hook serves the whole program, and setting another replaces it. It is atomic so that
// destructors may read it while another thread changes it.
std::atomic<TObjectReleasedHook> objectReleasedHook{nullptr};
}

void SetObjectReleasedHook(TObjectReleasedHook hook) { objectReleasedHook.store(hook); }
TObjectReleasedHook GetObjectReleasedHook() { return objectReleasedHook.load(); }

TObject::~TObject()
{
    // Runs in the base destructor, when the derived parts are already gone, so the hook can use
    // the pointer as an identity but not as an object of its former class. The hook is loaded
    // once, so the pointer tested is the pointer called.
    if (TObjectReleasedHook hook = objectReleasedHook.load()) hook(this);
}

TClass TObject::StaticClass()
{
    // Allocated once and not deleted, so TClass pointers stay valid while other statics are
    // destroyed. The null factory makes TMetaClass::Create refuse this class.
    static TMetaClass* mc = new TMetaClass("TObject", nullptr, "System", nullptr);
    return mc;
}

TClass TObject::ClassType() const { return StaticClass(); }

QOR_IMPLEMENT_CLASS(TInterfacedObject, TObject, "System") {}
const std::string& TObject::ClassName() const { return ClassType()->ClassName(); }
const std::string& TObject::UnitName() const { return ClassType()->UnitName(); }
bool TObject::InheritsFrom(TClass c) const { return ClassType()->InheritsFrom(c); }

// Walks from the object's own class up to the root, ignoring ASCII case, so it needs only a name
// and not the TClass itself.
bool TObject::InheritsFromName(std::string_view className) const
{
    for (TClass c = ClassType(); c; c = c->ClassParent())
        if (SameText(c->ClassName(), className)) return true;
    return false;
}

// BeforeDestruction runs while the object is still complete, which a destructor of the base could
// not offer. The object must come from new, and nothing may touch it after this call.
void TObject::Free()
{
    BeforeDestruction();
    delete this;
}

void TObject::DefaultHandler(TMessage& Message) { (void)Message; }

// ---- type information ----------------------------------------------------------------------

std::string TTypeInfo::GetEnumName(int64_t value) const
{
    // Boolean is recognised by address, not by name, so a copy of TypeInfoBoolean would not take
    // this branch. Any non-zero value reads as "True", even one beyond the two listed names.
    if (this == &TypeInfoBoolean) return value ? "True" : "False";
    if (value < 0 || value >= int64_t(EnumNames.size())) return std::string();
    return EnumNames[size_t(value)];
}

// Returns the position of the first matching name, which is the ordinal itself, or -1 when there
// is none.
int TTypeInfo::GetEnumValue(std::string_view name) const
{
    for (size_t i = 0; i < EnumNames.size(); ++i)
        if (SameText(EnumNames[i], name)) return int(i);
    return -1;
}

TTypeInfo MakeEnumType(std::string name, std::initializer_list<const char*> names)
{
    TTypeInfo t;
    t.Kind = tkEnumeration;
    t.Name = std::move(name);
    for (const char* n : names) t.EnumNames.emplace_back(n);
    // 256 names have the ordinals 0 to 255 and still fit a byte; a 257th name needs a word.
    t.OrdType = t.EnumNames.size() <= 256 ? otUByte : otUWord;
    return t;
}

TTypeInfo MakeSetType(std::string name, const TTypeInfo* elements)
{
    TTypeInfo t;
    t.Kind = tkSet;
    t.Name = std::move(name);
    // Only the pointer is kept, so the element type must live at least as long as the set type.
    t.CompType = elements;
    // A set is held as an unsigned 32-bit mask, one bit for each element ordinal; clampOrd and
    // GetPropValue go by this type.
    t.OrdType = otULong;
    return t;
}

TTypeInfo MakeIntType(std::string name, TOrdType ot, TIdentToInt i2n, TIntToIdent n2i)
{
    TTypeInfo t;
    t.Kind = tkInteger;
    t.Name = std::move(name);
    t.OrdType = ot;
    t.IdentToInt = i2n;
    t.IntToIdent = n2i;
    return t;
}

// Keeps the function instead of calling it, so describing a class does not force its meta-class to
// be created at that moment.
TTypeInfo MakeClassType(TClass (*cls)())
{
    TTypeInfo t;
    t.Kind = tkClass;
    t.ClassType = cls;
    return t;
}

TTypeInfo MakeMethodType(std::string name)
{
    TTypeInfo t;
    t.Kind = tkMethod;
    t.Name = std::move(name);
    return t;
}

// Changes the type in place, so every property pointing at it sees the new conversions.
void RegisterIntegerConsts(TTypeInfo* type, TIdentToInt identToInt, TIntToIdent intToIdent)
{
    type->IdentToInt = identToInt;
    type->IntToIdent = intToIdent;
}

// The defaults are fillers for kinds that do not use them: a string type still carries otSLong,
// but the accessors check the kind before the ordinal type matters.
static TTypeInfo makeKind(TTypeKind k, const char* name, TOrdType ot = otSLong, TFloatType ft = ftDouble)
{
    TTypeInfo t;
    t.Kind = k;
    t.Name = name;
    t.OrdType = ot;
    t.FloatType = ft;
    return t;
}

const TTypeInfo TypeInfoInteger = makeKind(tkInteger, "Integer", otSLong);
const TTypeInfo TypeInfoCardinal = makeKind(tkInteger, "Cardinal", otULong);
const TTypeInfo TypeInfoSmallInt = makeKind(tkInteger, "SmallInt", otSWord);
const TTypeInfo TypeInfoWord = makeKind(tkInteger, "Word", otUWord);
const TTypeInfo TypeInfoByte = makeKind(tkInteger, "Byte", otUByte);
const TTypeInfo TypeInfoShortInt = makeKind(tkInteger, "ShortInt", otSByte);
const TTypeInfo TypeInfoChar = makeKind(tkChar, "Char", otUByte);
// Properties must point at this very object, because GetEnumName and GetPropValue compare its
// address to tell a Boolean from other enumerations.
const TTypeInfo TypeInfoBoolean = MakeEnumType("Boolean", {"False", "True"});
// The ordinal type stays at the otSLong default, but clampOrd returns early for tkInt64, so values
// are not cut to 32 bits.
const TTypeInfo TypeInfoInt64 = makeKind(tkInt64, "Int64");
const TTypeInfo TypeInfoDouble = makeKind(tkFloat, "Double", otSLong, ftDouble);
const TTypeInfo TypeInfoSingle = makeKind(tkFloat, "Single", otSLong, ftSingle);
const TTypeInfo TypeInfoExtended = makeKind(tkFloat, "Extended", otSLong, ftExtended);
const TTypeInfo TypeInfoCurrency = makeKind(tkFloat, "Currency", otSLong, ftCurr);
const TTypeInfo TypeInfoDateTime = makeKind(tkFloat, "TDateTime", otSLong, ftDouble);
const TTypeInfo TypeInfoString = makeKind(tkString, "string");
const TTypeInfo TypeInfoVariant = makeKind(tkVariant, "Variant");
const TTypeInfo TypeInfoNotifyEvent = MakeMethodType("TNotifyEvent");

// Hands out one shared type description per class function, so repeated calls with the same
// function give the same address.
const TTypeInfo* ClassTypeInfo(TClass (*cls)())
{
    // Never destroyed: objects saved at program end (the global options) still write their
    // classes after the function statics are gone.
    static auto* m = new std::mutex;
    static auto* infos = new std::map<TClass (*)(), TTypeInfo*>;
    std::lock_guard<std::mutex> lock(*m);
    // Looking up a new key inserts a null pointer, and the reference lets the next line fill that
    // slot without a second search.
    TTypeInfo*& t = (*infos)[cls];
    if (!t) t = new TTypeInfo(MakeClassType(cls));
    return t;
}

// A property can be written when the setter belonging to its kind is present; setters of other
// kinds are not considered, and kinds not listed count as read-only.
bool TPropInfo::Writable() const
{
    switch (Kind()) {
        case tkInteger:
        case tkChar:
        case tkEnumeration:
        case tkSet:
        case tkInt64: return bool(SetOrd);
        case tkFloat: return bool(SetFloat);
        case tkString: return bool(SetStr);
        case tkVariant: return bool(SetVar);
        case tkClass: return bool(SetObj);
        case tkMethod: return bool(SetMeth);
        default: return false;
    }
}

// ---- meta-classes --------------------------------------------------------------------------

TMetaClass::TMetaClass(const char* name, TClass (*parent)(), const char* unitName, Factory factory)
    : name_(name), parent_(parent), unit_(unitName ? unitName : ""), factory_(factory)
{}

// A class counts as inheriting from itself. A null argument gives false, since the walk ends
// before k is compared as null.
bool TMetaClass::InheritsFrom(TClass c) const
{
    for (TClass k = this; k; k = k->ClassParent())
        if (k == c) return true;
    return false;
}

// AfterConstruction is called only once the factory has finished, so its overrides see a complete
// object. If it throws, the object is deleted and the exception passes on; otherwise the caller
// receives the new object.
TObject* TMetaClass::Create(TObject* arg) const
{
    if (!factory_) throw EAbstractError("Cannot create an object of class " + name_);
    TObject* o = factory_(arg);
    try {
        o->AfterConstruction();
    } catch (...) {
        // Deletes directly instead of through Free, so BeforeDestruction is not called for an
        // object whose AfterConstruction failed.
        delete o;
        throw;
    }
    return o;
}

// Returns the new entry for the caller to fill in. Entries are allocated one by one, so the
// reference stays valid when own_ grows. Only this class's list is marked for rebuilding, so add
// properties before a descendant builds its list from this one.
TPropInfo& TMetaClass::AddProp(const std::string& name, const TTypeInfo* type)
{
    auto p = std::make_unique<TPropInfo>();
    p->Name = name;
    p->PropType = type;
    own_.push_back(std::move(p));
    built_ = false;
    return *own_.back();
}

void TMetaClass::AddMethod(const std::string& name, const TMethod& m) { methods_.push_back({name, m}); }

// Builds the full list on first use and keeps it until AddProp clears built_. It starts as a copy
// of the parent's list, which is built the same way, and then adds this class's own entries.
const std::vector<const TPropInfo*>& TMetaClass::Properties() const
{
    if (!built_) {
        std::vector<const TPropInfo*> list;
        if (TClass p = ClassParent()) list = p->Properties();
        for (auto& own : own_) {
            bool replaced = false;
            for (auto& q : list)
                if (SameText(q->Name, own->Name)) {
                    // A redeclared property takes over the inherited slot instead of being
                    // appended. With A and B in the parent and B and C here, the list is A, the
                    // new B, C.
                    q = own.get();
                    replaced = true;
                    break;
                }
            if (!replaced) list.push_back(own.get());
        }
        // Inherited entries are shared with the parent, yet writing the index here does not
        // disturb it: they come first and in the same order, so each gets the number it already
        // had.
        for (size_t i = 0; i < list.size(); ++i) const_cast<TPropInfo*>(list[i])->NameIndex = int(i);
        // The list is stored only when complete, and the flag is set after it, so an exception on
        // the way leaves the class marked as not built.
        all_ = std::move(list);
        built_ = true;
    }
    return all_;
}

const TPropInfo* TMetaClass::FindProp(std::string_view name) const
{
    for (const TPropInfo* p : Properties())
        if (SameText(p->Name, name)) return p;
    return nullptr;
}

// Searches the nearest class first, so a method registered under the same name in a descendant
// hides the ancestor's. The returned entry still belongs to the meta-class.
const TMethodEntry* TMetaClass::FindMethod(std::string_view name) const
{
    for (TClass c = this; c; c = c->ClassParent())
        for (const TMethodEntry& e : c->methods_)
            if (SameText(e.Name, name)) return &e;
    return nullptr;
}

// The reverse of FindMethod: matches with SameCode and returns the first name found going up the
// ancestors, or an empty string if no class registered the method.
std::string TMetaClass::MethodName(const TMethod& m) const
{
    for (TClass c = this; c; c = c->ClassParent())
        for (const TMethodEntry& e : c->methods_)
            if (e.Method.SameCode(m)) return e.Name;
    return std::string();
}

// ---- class registry ------------------------------------------------------------------------

namespace {
// The mutex guards the list, and each function below that touches the list holds it for the whole
// operation.
struct ClassRegistry {
    std::mutex m;
    std::vector<TClass> classes;
};
ClassRegistry& registry()
{
    // Created on first use, so classes can be registered during static initialisation in any
    // order, and not destroyed, so lookups still work at program end.
    static ClassRegistry* r = new ClassRegistry;
    return *r;
}
}  // namespace

// Null is ignored, and registering the same class again does nothing. A different class whose name
// matches apart from ASCII case is refused, which keeps the lookup in GetClass unambiguous.
void RegisterClass(TClass c)
{
    if (!c) return;
    ClassRegistry& r = registry();
    std::lock_guard<std::mutex> lock(r.m);
    for (TClass k : r.classes) {
        if (k == c) return;
        if (SameText(k->ClassName(), c->ClassName()))
            throw EFilerError("A class named " + c->ClassName() + " already exists");
    }
    r.classes.push_back(c);
}

// Registers in the given order and stops at the first conflict; classes registered before it stay
// registered.
void RegisterClasses(std::initializer_list<TClass> classes)
{
    for (TClass c : classes) RegisterClass(c);
}

void UnRegisterClass(TClass c)
{
    ClassRegistry& r = registry();
    std::lock_guard<std::mutex> lock(r.m);
    for (auto it = r.classes.begin(); it != r.classes.end(); ++it)
        if (*it == c) {
            // RegisterClass admits a class only once, so one removal is enough. Returning at once
            // also matters because erase invalidates the iterator the loop would advance.
            r.classes.erase(it);
            return;
        }
}

TClass GetClass(std::string_view name)
{
    ClassRegistry& r = registry();
    std::lock_guard<std::mutex> lock(r.m);
    for (TClass k : r.classes)
        if (SameText(k->ClassName(), name)) return k;
    return nullptr;
}

// For callers that cannot go on without the class: where GetClass returns null, this raises
// EClassNotFound.
TClass FindClass(std::string_view name)
{
    TClass c = GetClass(name);
    if (!c) throw EClassNotFound("Class " + std::string(name) + " not found");
    return c;
}

// ---- property access -----------------------------------------------------------------------

std::vector<const TPropInfo*> GetPropList(const TObject* instance, TTypeKinds kinds)
{
    std::vector<const TPropInfo*> r;
    if (!instance) return r;
    // The kinds argument is a bit mask in which a kind's enumeration value is its bit number. The
    // order is that of Properties, with inherited entries first.
    for (const TPropInfo* p : instance->ClassType()->Properties())
        if (kinds & (1u << p->Kind())) r.push_back(p);
    return r;
}

const TPropInfo* GetPropInfo(const TObject* instance, std::string_view name)
{
    return instance ? instance->ClassType()->FindProp(name) : nullptr;
}

bool IsPublishedProp(const TObject* instance, std::string_view name)
{
    return GetPropInfo(instance, name) != nullptr;
}

bool IsStoredProp(TObject* instance, const TPropInfo* p) { return p && p->IsStored(instance); }

// Accepts a null property and then prints "?" for its name. Being noreturn, it lets the accessors
// below use p right after their check.
[[noreturn]] static void propError(const TPropInfo* p, const char* what)
{
    throw EPropertyError(std::string(what) + " " + (p ? p->Name : std::string("?")));
}

static bool isOrdKind(TTypeKind k)
{
    return k == tkInteger || k == tkChar || k == tkEnumeration || k == tkSet || k == tkInt64;
}

// Keeps a value inside the property's ordinal type, as storing into a field of that size does.
static int64_t clampOrd(const TPropInfo* p, int64_t v)
{
    if (p->Kind() == tkInt64) return v;
    // The conversion wraps and does not saturate: 300 in an otUByte property becomes 44, and 200
    // in an otSByte property becomes -56.
    switch (p->PropType->OrdType) {
        case otSByte: return int8_t(v);
        case otUByte: return uint8_t(v);
        case otSWord: return int16_t(v);
        case otUWord: return uint16_t(v);
        case otSLong: return int32_t(v);
        case otULong: return uint32_t(v);
    }
    return v;
}

int64_t GetOrdProp(TObject* instance, const TPropInfo* p)
{
    // The order of the tests matters: p is checked for null before its kind and getter are looked
    // at. The other typed accessors follow the same pattern.
    if (!p || !isOrdKind(p->Kind()) || !p->GetOrd) propError(p, "Cannot read ordinal property");
    return p->GetOrd(instance);
}

void SetOrdProp(TObject* instance, const TPropInfo* p, int64_t v)
{
    if (!p || !isOrdKind(p->Kind()) || !p->SetOrd) propError(p, "Cannot write ordinal property");
    // An enumeration holds only its own values.
    if (p->Kind() == tkEnumeration && !p->PropType->EnumNames.empty() &&
        (v < 0 || v >= int64_t(p->PropType->EnumNames.size())))
        throw EPropertyError("Invalid property value");
    // The range test comes before the wrapping, because clampOrd would otherwise turn 256 in a
    // byte-sized enumeration into a valid 0. Enumerations without listed names skip the test and
    // are only wrapped.
    p->SetOrd(instance, clampOrd(p, v));
}

double GetFloatProp(TObject* instance, const TPropInfo* p)
{
    if (!p || p->Kind() != tkFloat || !p->GetFloat) propError(p, "Cannot read float property");
    return p->GetFloat(instance);
}

void SetFloatProp(TObject* instance, const TPropInfo* p, double v)
{
    if (!p || p->Kind() != tkFloat || !p->SetFloat) propError(p, "Cannot write float property");
    // The value is passed on as a double whatever the property's FloatType; any narrowing is left
    // to the setter.
    p->SetFloat(instance, v);
}

std::string GetStrProp(TObject* instance, const TPropInfo* p)
{
    if (!p || p->Kind() != tkString || !p->GetStr) propError(p, "Cannot read string property");
    return p->GetStr(instance);
}

void SetStrProp(TObject* instance, const TPropInfo* p, const std::string& v)
{
    if (!p || p->Kind() != tkString || !p->SetStr) propError(p, "Cannot write string property");
    p->SetStr(instance, v);
}

Variant GetVariantProp(TObject* instance, const TPropInfo* p)
{
    if (!p || p->Kind() != tkVariant || !p->GetVar) propError(p, "Cannot read variant property");
    return p->GetVar(instance);
}

void SetVariantProp(TObject* instance, const TPropInfo* p, const Variant& v)
{
    if (!p || p->Kind() != tkVariant || !p->SetVar) propError(p, "Cannot write variant property");
    p->SetVar(instance, v);
}

TObject* GetObjectProp(TObject* instance, const TPropInfo* p)
{
    if (!p || p->Kind() != tkClass || !p->GetObj) propError(p, "Cannot read object property");
    return p->GetObj(instance);
}

void SetObjectProp(TObject* instance, const TPropInfo* p, TObject* v)
{
    if (!p || p->Kind() != tkClass || !p->SetObj) propError(p, "Cannot write object property");
    p->SetObj(instance, v);
}

TMethod GetMethodProp(TObject* instance, const TPropInfo* p)
{
    if (!p || p->Kind() != tkMethod || !p->GetMeth) propError(p, "Cannot read method property");
    return p->GetMeth(instance);
}

void SetMethodProp(TObject* instance, const TPropInfo* p, const TMethod& v)
{
    if (!p || p->Kind() != tkMethod || !p->SetMeth) propError(p, "Cannot write method property");
    p->SetMeth(instance, v);
}

Variant GetPropValue(TObject* instance, const TPropInfo* p)
{
    // A null property is treated as tkUnknown and so ends in the default branch, which raises the
    // error. Class and method properties end there too.
    switch (p ? p->Kind() : tkUnknown) {
        case tkInteger:
        case tkChar:
        case tkSet: {
            int64_t v = GetOrdProp(instance, p);
            // Without this case a value with the top bit set would turn negative: 4294967295 would
            // come back as -1.
            if (p->PropType->OrdType == otULong) return Variant(unsigned(uint32_t(v)));
            return Variant(int(int32_t(v)));
        }
        case tkEnumeration:
            // Boolean yields a real Boolean variant; other enumerations yield their ordinal
            // number, not their name.
            if (p->PropType == &TypeInfoBoolean) return Variant(GetOrdProp(instance, p) != 0);
            return Variant(int(GetOrdProp(instance, p)));
        case tkInt64: return Variant::Int64(GetOrdProp(instance, p));
        case tkFloat: return Variant(GetFloatProp(instance, p));
        case tkString: return Variant(GetStrProp(instance, p));
        case tkVariant: return GetVariantProp(instance, p);
        default: propError(p, "Property kind has no variant value:");
    }
}

void SetPropValue(TObject* instance, const TPropInfo* p, const Variant& v)
{
    switch (p ? p->Kind() : tkUnknown) {
        case tkInteger:
        case tkChar:
        case tkSet:
        case tkInt64:
            if (v.IsString()) {
                // A string for a set is read as element names, with or without brackets; for the
                // other ordinal kinds it must be a number that StrToInt64 accepts.
                if (p->Kind() == tkSet)
                    SetOrdProp(instance, p, StringToSet(p->PropType, v.AsString()));
                else
                    SetOrdProp(instance, p, StrToInt64(v.AsString()));
            } else {
                SetOrdProp(instance, p, v.AsInt64());
            }
            break;
        case tkEnumeration:
            if (v.IsString()) {
                int e = p->PropType->GetEnumValue(v.AsString());
                // A name is tried first and a number second, so both the element's name and "2"
                // work. Text that is neither raises EConvertError, and a number out of range is
                // refused by SetOrdProp.
                SetOrdProp(instance, p, e >= 0 ? e : StrToInt(v.AsString()));
            } else if (v.VarType() == varBoolean) {
                // Writes true as exactly 1, which lies within the two values SetOrdProp accepts
                // for a Boolean.
                SetOrdProp(instance, p, v.AsBoolean() ? 1 : 0);
            } else {
                SetOrdProp(instance, p, v.AsInt64());
            }
            break;
        case tkFloat: SetFloatProp(instance, p, v.AsDouble()); break;
        case tkString: SetStrProp(instance, p, v.AsString()); break;
        case tkVariant: SetVariantProp(instance, p, v); break;
        default: propError(p, "Property kind has no variant value:");
    }
}

// Lists the set bits from the lowest up, separated by commas without blanks. With the elements a,
// b and c, the value 5 (bits 0 and 2) gives "[a,c]", and an empty set gives "[]".
std::string SetToString(const TTypeInfo* setType, int64_t value, bool brackets)
{
    std::string r;
    const TTypeInfo* comp = setType ? setType->CompType : nullptr;
    for (int i = 0; i < 64; ++i)
        if (value & (int64_t(1) << i)) {
            if (!r.empty()) r += ',';
            // A bit without a name, or a set without an element type, is written as its number,
            // which StringToSet can read back.
            std::string n = comp ? comp->GetEnumName(i) : std::string();
            r += n.empty() ? IntToStr(i) : n;
        }
    return brackets ? "[" + r + "]" : r;
}

// The reverse of SetToString: each name or number sets one bit. Brackets are optional, blanks
// around the elements are dropped, and the order does not matter.
int64_t StringToSet(const TTypeInfo* setType, std::string_view text)
{
    std::string t = Trim(text);
    if (!t.empty() && t.front() == '[') t.erase(0, 1);
    if (!t.empty() && t.back() == ']') t.pop_back();
    int64_t r = 0;
    size_t i = 0;
    // The comparison includes the end, so an empty text makes one pass, finds an empty name and
    // gives 0. After the last element j is the text's size, so i moves one past it and the loop
    // stops.
    while (i <= t.size()) {
        size_t j = t.find(',', i);
        if (j == std::string::npos) j = t.size();
        std::string name = Trim(std::string_view(t).substr(i, j - i));
        // Empty elements are skipped, so "a,,b" and a trailing comma are accepted.
        if (!name.empty()) {
            int v = setType && setType->CompType ? setType->CompType->GetEnumValue(name) : -1;
            if (v < 0) {
                int32_t n;
                // Names take precedence, and a number is the fallback. It must be between 0 and
                // 63, since it is used as a shift count in a 64-bit value.
                if (!TryStrToInt(name, n) || n < 0 || n > 63)
                    throw EPropertyError("Invalid property element: " + name);
                v = n;
            }
            // A repeated element only sets the same bit again, so duplicates do no harm.
            r |= int64_t(1) << v;
        }
        i = j + 1;
    }
    return r;
}
