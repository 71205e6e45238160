// The property registry: one meta-class per class (name, parent, factory, unit name) with its
// ordered published properties and published methods, and the class registry that finds a
// class by name.
//
// Declaring a class:
//
//   class TTextStyle : public TZcNamedItem {
//       QOR_CLASS(TTextStyle)
//   public:
//       explicit TTextStyle(TCollection* c);
//       ...
//   };
//
//   // in the .cpp
//   QOR_IMPLEMENT_CLASS(TTextStyle, TZcNamedItem, "Zovedu")
//   {
//       b.Str("Name", &TTextStyle::GetName, &TTextStyle::SetName);
//       b.Int("Color", &TTextStyle::GetColor, &TTextStyle::SetColor, &TypeInfoTColor)
//           .Stored(&TTextStyle::IsColorStored);
//       b.Obj("Font", &TTextStyle::GetFont, &TTextStyle::SetFont, &TMemoFont::StaticClass)
//           .Stored(&TTextStyle::IsFontStored);
//       b.Enum("UpdateMemoColors", &TypeInfoTUpdateMemoColors, &TTextStyle::GetUpdateMemoColors,
//              &TTextStyle::SetUpdateMemoColors).Default(0);
//       b.Bool("UpperCase", &TTextStyle::GetUpperCase, &TTextStyle::SetUpperCase).Default(0);
//   }
//
// Getters are member functions (const or not) or data members; setters are member functions
// taking the value (by value or const reference) or data members, or nullptr for a read-only
// property. Setters run the real setter, so streaming and property copy behave like code.
// The factory is deduced: a constructor taking (TComponent* owner), (TCollection* collection)
// or no argument, tried in that order; an abstract class has none.
//
// Default values follow the class library: an ordinal property without .Default() is always
// written ("nodefault"); strings are written when not empty, floats when not 0, variants when
// not empty, objects when not nil, events when assigned.
#pragma once

#include "platform/classes/object.h"
#include "platform/classes/variant.h"

#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

class TComponent;
class TCollection;
class TPersistent;

enum TTypeKind {
    tkUnknown,
    tkInteger,
    tkChar,
    tkEnumeration,  // Boolean is an enumeration with the names False and True
    tkFloat,
    tkString,
    tkSet,
    tkClass,
    tkMethod,
    tkVariant,
    tkInt64,
};
using TTypeKinds = uint32_t;  // bit (1 << kind)
inline constexpr TTypeKinds tkAny = 0xFFFFFFFFu;
inline constexpr TTypeKinds tkProperties = tkAny & ~(1u << tkUnknown);

enum TOrdType { otSByte, otUByte, otSWord, otUWord, otSLong, otULong };
enum TFloatType { ftSingle, ftDouble, ftExtended, ftComp, ftCurr };

using TIdentToInt = bool (*)(const std::string& ident, int64_t& value);
using TIntToIdent = bool (*)(int64_t value, std::string& ident);

// Type information of a property's type.
class TTypeInfo {
public:
    TTypeKind Kind = tkUnknown;
    std::string Name;
    TOrdType OrdType = otSLong;           // integers, chars, enumerations, sets
    TFloatType FloatType = ftDouble;      // floats
    std::vector<std::string> EnumNames;   // enumerations: value i is EnumNames[i]
    const TTypeInfo* CompType = nullptr;  // sets: the element enumeration (or integer range)
    TClass (*ClassType)() = nullptr;      // classes: the property's declared class
    TIdentToInt IdentToInt = nullptr;     // integers with names (colours, cursors...)
    TIntToIdent IntToIdent = nullptr;

    // Enumeration name of a value ("" when out of range) and value of a name (-1 when none;
    // compared without regard to case).
    std::string GetEnumName(int64_t value) const;
    int GetEnumValue(std::string_view name) const;
};

TTypeInfo MakeEnumType(std::string name, std::initializer_list<const char*> names);
TTypeInfo MakeSetType(std::string name, const TTypeInfo* elements);
TTypeInfo MakeIntType(std::string name, TOrdType ot = otSLong, TIdentToInt i2n = nullptr,
                      TIntToIdent n2i = nullptr);
TTypeInfo MakeClassType(TClass (*cls)());
TTypeInfo MakeMethodType(std::string name);
// Gives an integer type named names in streams, after the fact.
void RegisterIntegerConsts(TTypeInfo* type, TIdentToInt identToInt, TIntToIdent intToIdent);

// Predefined types.
extern const TTypeInfo TypeInfoInteger;   // 32-bit signed
extern const TTypeInfo TypeInfoCardinal;  // 32-bit unsigned
extern const TTypeInfo TypeInfoSmallInt;
extern const TTypeInfo TypeInfoWord;
extern const TTypeInfo TypeInfoByte;
extern const TTypeInfo TypeInfoShortInt;
extern const TTypeInfo TypeInfoChar;
extern const TTypeInfo TypeInfoBoolean;
extern const TTypeInfo TypeInfoInt64;
extern const TTypeInfo TypeInfoDouble;
extern const TTypeInfo TypeInfoSingle;
extern const TTypeInfo TypeInfoExtended;
extern const TTypeInfo TypeInfoCurrency;
extern const TTypeInfo TypeInfoDateTime;
extern const TTypeInfo TypeInfoString;
extern const TTypeInfo TypeInfoVariant;
extern const TTypeInfo TypeInfoNotifyEvent;

// One accessor of a property, kept out of line. A property record names a dozen kinds of
// accessor and fills one getter and at most one setter, and the program publishes several
// hundred properties that all live from its start: an accessor costs a pointer where a
// std::function costs 32 bytes, and a filled one a small block with what its lambda captures.
template <class Sig>
class TPropAccess;
template <class R, class... A>
class TPropAccess<R(A...)> {
public:
    TPropAccess() = default;
    TPropAccess(const TPropAccess&) = delete;
    TPropAccess& operator=(const TPropAccess&) = delete;
    ~TPropAccess() { ::operator delete(held_); }
    TPropAccess& operator=(std::nullptr_t)
    {
        ::operator delete(std::exchange(held_, nullptr));
        return *this;
    }
    // The lambdas capture member or function pointers: held as plain bytes with the one function
    // that calls them, so a property type brings no virtual table to relocate at start.
    template <class F>
    requires std::is_invocable_r_v<R, const F&, A...> TPropAccess& operator=(F f)
    {
        static_assert(std::is_trivially_copyable_v<F> && std::is_trivially_destructible_v<F>);
        auto* h = new Held<F>{{&Held<F>::Call}, std::move(f)};
        ::operator delete(std::exchange(held_, h));
        return *this;
    }
    explicit operator bool() const { return held_ != nullptr; }
    R operator()(A... a) const
    {
        if (!held_) throw std::bad_function_call();
        return held_->call(held_, std::forward<A>(a)...);
    }

private:
    struct Base {
        R (*call)(const Base*, A...);
    };
    template <class F>
    struct Held : Base {
        F f;
        static R Call(const Base* b, A... a) { return static_cast<const Held*>(b)->f(std::forward<A>(a)...); }
    };
    Base* held_ = nullptr;
};

// One published property. Accessors work on the object as TObject; the meta-class that owns
// the property guarantees the object is of its class.
struct TPropInfo {
    std::string Name;
    const TTypeInfo* PropType = nullptr;
    int NameIndex = 0;  // position among the class's properties

    TPropAccess<int64_t(TObject*)> GetOrd;  // integer, char, enumeration, set, Int64
    TPropAccess<void(TObject*, int64_t)> SetOrd;
    TPropAccess<double(TObject*)> GetFloat;
    TPropAccess<void(TObject*, double)> SetFloat;
    TPropAccess<std::string(TObject*)> GetStr;
    TPropAccess<void(TObject*, const std::string&)> SetStr;
    TPropAccess<Variant(TObject*)> GetVar;
    TPropAccess<void(TObject*, const Variant&)> SetVar;
    TPropAccess<TObject*(TObject*)> GetObj;
    TPropAccess<void(TObject*, TObject*)> SetObj;
    TPropAccess<TMethod(TObject*)> GetMeth;
    TPropAccess<void(TObject*, const TMethod&)> SetMeth;
    TPropAccess<bool(TObject*)> StoredFn;  // empty: stored
    bool StoredConst = true;

    bool HasDefault = false;  // false: "nodefault" for ordinals
    int64_t Default = 0;

    TTypeKind Kind() const { return PropType ? PropType->Kind : tkUnknown; }
    bool Writable() const;
    bool IsStored(TObject* instance) const { return StoredFn ? StoredFn(instance) : StoredConst; }
};
using PPropInfo = const TPropInfo*;

struct TMethodEntry {
    std::string Name;
    TMethod Method;  // Data is null: bound to an instance when found
};

class TMetaClass {
public:
    using Factory = TObject* (*)(TObject* arg);

    TMetaClass(const char* name, TClass (*parent)(), const char* unitName, Factory factory);
    TMetaClass(const TMetaClass&) = delete;
    TMetaClass& operator=(const TMetaClass&) = delete;

    const std::string& ClassName() const { return name_; }
    TClass ClassParent() const { return parent_ ? parent_() : nullptr; }
    const std::string& UnitName() const { return unit_; }
    bool InheritsFrom(TClass c) const;
    bool CanCreate() const { return factory_ != nullptr; }
    // Makes an object of this class with both construction phases. The argument is the owner
    // for a component, the collection for a collection item, ignored otherwise. Raises
    // EAbstractError for a class that cannot be made.
    TObject* Create(TObject* arg = nullptr) const;

    // Published properties, ancestors' first, each in declaration order; a property that a
    // class declares again keeps its ancestor's place.
    const std::vector<const TPropInfo*>& Properties() const;
    // By name, without regard to case; null when none.
    const TPropInfo* FindProp(std::string_view name) const;
    // Published methods by name (own class first, then ancestors), and the name of a method.
    const TMethodEntry* FindMethod(std::string_view name) const;
    std::string MethodName(const TMethod& m) const;

    // Used by the class builder.
    TPropInfo& AddProp(const std::string& name, const TTypeInfo* type);
    void AddMethod(const std::string& name, const TMethod& m);

private:
    std::string name_;
    TClass (*parent_)();
    std::string unit_;
    Factory factory_;
    std::vector<std::unique_ptr<TPropInfo>> own_;
    std::vector<TMethodEntry> methods_;
    mutable std::vector<const TPropInfo*> all_;
    mutable bool built_ = false;
};

// ---- the class registry --------------------------------------------------------------------

// Registers a class (and nothing else) under its name; registering a class twice is harmless,
// a different class under a taken name raises EFilerError "A class named %s already exists".
void RegisterClass(TClass c);
void RegisterClasses(std::initializer_list<TClass> classes);
void UnRegisterClass(TClass c);
// By name, without regard to case: GetClass gives null, FindClass raises EClassNotFound
// "Class <name> not found".
TClass GetClass(std::string_view name);
TClass FindClass(std::string_view name);

// ---- property access -----------------------------------------------------------------------

// The property list of an object's class limited to the kinds given.
std::vector<const TPropInfo*> GetPropList(const TObject* instance, TTypeKinds kinds = tkProperties);
const TPropInfo* GetPropInfo(const TObject* instance, std::string_view name);
bool IsPublishedProp(const TObject* instance, std::string_view name);
bool IsStoredProp(TObject* instance, const TPropInfo* p);

// These raise EPropertyError for a missing accessor or a property of another kind.
int64_t GetOrdProp(TObject* instance, const TPropInfo* p);
void SetOrdProp(TObject* instance, const TPropInfo* p, int64_t v);
double GetFloatProp(TObject* instance, const TPropInfo* p);
void SetFloatProp(TObject* instance, const TPropInfo* p, double v);
std::string GetStrProp(TObject* instance, const TPropInfo* p);
void SetStrProp(TObject* instance, const TPropInfo* p, const std::string& v);
Variant GetVariantProp(TObject* instance, const TPropInfo* p);
void SetVariantProp(TObject* instance, const TPropInfo* p, const Variant& v);
TObject* GetObjectProp(TObject* instance, const TPropInfo* p);
void SetObjectProp(TObject* instance, const TPropInfo* p, TObject* v);
TMethod GetMethodProp(TObject* instance, const TPropInfo* p);
void SetMethodProp(TObject* instance, const TPropInfo* p, const TMethod& v);
// Any simple property as a variant: ordinals as integers (Booleans as Booleans), floats as
// doubles, strings as strings, variants as they are, enumerations and sets as numbers.
Variant GetPropValue(TObject* instance, const TPropInfo* p);
// Sets from a variant by the property's kind; a string for an ordinal converts with StrToInt
// (an enumeration also accepts its value name).
void SetPropValue(TObject* instance, const TPropInfo* p, const Variant& v);

// Set values as text "[a,b]" and back (names of the element type).
std::string SetToString(const TTypeInfo* setType, int64_t value, bool brackets = false);
int64_t StringToSet(const TTypeInfo* setType, std::string_view text);

// ---- the class builder ---------------------------------------------------------------------

namespace qor_detail {
TComponent* asComponent(TObject* o);
TCollection* asCollection(TObject* o);

template <class V>
int64_t toOrd(const V& v)
{
    if constexpr (std::is_enum_v<V>)
        return static_cast<int64_t>(static_cast<std::underlying_type_t<V>>(v));
    else if constexpr (std::is_integral_v<V>)
        return static_cast<int64_t>(v);
    else
        return v.ToInt();
}
template <class V>
V fromOrd(int64_t i)
{
    if constexpr (std::is_enum_v<V>)
        return static_cast<V>(static_cast<std::underlying_type_t<V>>(i));
    else if constexpr (std::is_same_v<V, bool>)
        return i != 0;
    else if constexpr (std::is_integral_v<V>)
        return static_cast<V>(i);
    else
        return V::FromInt(i);
}

// The value type a getter yields.
template <class T, class G>
using GetResult = std::decay_t<std::invoke_result_t<G, T*>>;

template <class T, class G>
auto get(TObject* o, const G& g)
{
    return std::invoke(g, static_cast<T*>(o));
}

template <class T, class S, class V>
void set(TObject* o, const S& s, V&& v)
{
    if constexpr (std::is_member_object_pointer_v<S>)
        static_cast<T*>(o)->*s = std::forward<V>(v);
    else
        std::invoke(s, static_cast<T*>(o), std::forward<V>(v));
}

template <class T>
TObject* factory(TObject* arg)
{
    if constexpr (std::is_abstract_v<T>) {
        (void)arg;
        return nullptr;
    } else if constexpr (std::is_constructible_v<T, TComponent*>) {
        return new T(asComponent(arg));
    } else if constexpr (std::is_constructible_v<T, TCollection*>) {
        return new T(asCollection(arg));
    } else if constexpr (std::is_default_constructible_v<T>) {
        (void)arg;
        return new T();
    } else {
        (void)arg;
        return nullptr;
    }
}
template <class T>
constexpr TMetaClass::Factory factoryOf()
{
    if constexpr (std::is_abstract_v<T> ||
                  !(std::is_constructible_v<T, TComponent*> || std::is_constructible_v<T, TCollection*> ||
                    std::is_default_constructible_v<T>))
        return nullptr;
    else
        return &factory<T>;
}
}  // namespace qor_detail

// Chained modifiers of one property.
template <class T>
class TPropBuilder {
public:
    explicit TPropBuilder(TPropInfo& p) : p_(p) {}
    TPropBuilder& Default(int64_t v)
    {
        p_.HasDefault = true;
        p_.Default = v;
        return *this;
    }
    TPropBuilder& NoDefault()
    {
        p_.HasDefault = false;
        return *this;
    }
    TPropBuilder& Stored(bool v)
    {
        p_.StoredFn = nullptr;
        p_.StoredConst = v;
        return *this;
    }
    template <class F>
    TPropBuilder& Stored(F f)
    {
        p_.StoredFn = [f](TObject* o) { return bool(std::invoke(f, static_cast<T*>(o))); };
        return *this;
    }
    TPropInfo& Info() { return p_; }

private:
    TPropInfo& p_;
};

template <class T>
class TClassBuilder {
public:
    explicit TClassBuilder(TMetaClass& mc) : mc_(mc) {}

    // Ordinal properties of a given type (integers, chars, enumerations, sets).
    template <class G, class S>
    TPropBuilder<T> Ord(const char* name, const TTypeInfo* type, G get, S set)
    {
        TPropInfo& p = mc_.AddProp(name, type);
        using V = qor_detail::GetResult<T, G>;
        p.GetOrd = [get](TObject* o) { return qor_detail::toOrd(qor_detail::get<T>(o, get)); };
        if constexpr (!std::is_null_pointer_v<S>)
            p.SetOrd = [set](TObject* o, int64_t v) {
                qor_detail::set<T>(o, set, qor_detail::fromOrd<V>(v));
            };
        return TPropBuilder<T>(p);
    }
    template <class G, class S>
    TPropBuilder<T> Int(const char* name, G get, S set, const TTypeInfo* type = &TypeInfoInteger)
    {
        return Ord(name, type, get, set);
    }
    template <class G, class S>
    TPropBuilder<T> Int64(const char* name, G get, S set)
    {
        return Ord(name, &TypeInfoInt64, get, set);
    }
    template <class G, class S>
    TPropBuilder<T> Bool(const char* name, G get, S set)
    {
        return Ord(name, &TypeInfoBoolean, get, set);
    }
    template <class G, class S>
    TPropBuilder<T> Char(const char* name, G get, S set)
    {
        return Ord(name, &TypeInfoChar, get, set);
    }
    template <class G, class S>
    TPropBuilder<T> Enum(const char* name, const TTypeInfo* type, G get, S set)
    {
        return Ord(name, type, get, set);
    }
    template <class G, class S>
    TPropBuilder<T> Set(const char* name, const TTypeInfo* type, G get, S set)
    {
        return Ord(name, type, get, set);
    }
    template <class G, class S>
    TPropBuilder<T> Float(const char* name, G get, S set, const TTypeInfo* type = &TypeInfoDouble)
    {
        TPropInfo& p = mc_.AddProp(name, type);
        using V = qor_detail::GetResult<T, G>;
        p.GetFloat = [get](TObject* o) { return double(qor_detail::get<T>(o, get)); };
        if constexpr (!std::is_null_pointer_v<S>)
            p.SetFloat = [set](TObject* o, double v) { qor_detail::set<T>(o, set, V(v)); };
        return TPropBuilder<T>(p);
    }
    template <class G, class S>
    TPropBuilder<T> Str(const char* name, G get, S set)
    {
        TPropInfo& p = mc_.AddProp(name, &TypeInfoString);
        p.GetStr = [get](TObject* o) { return std::string(qor_detail::get<T>(o, get)); };
        if constexpr (!std::is_null_pointer_v<S>)
            p.SetStr = [set](TObject* o, const std::string& v) { qor_detail::set<T>(o, set, v); };
        return TPropBuilder<T>(p);
    }
    template <class G, class S>
    TPropBuilder<T> Var(const char* name, G get, S set)
    {
        TPropInfo& p = mc_.AddProp(name, &TypeInfoVariant);
        p.GetVar = [get](TObject* o) { return Variant(qor_detail::get<T>(o, get)); };
        if constexpr (!std::is_null_pointer_v<S>)
            p.SetVar = [set](TObject* o, const Variant& v) { qor_detail::set<T>(o, set, v); };
        return TPropBuilder<T>(p);
    }
    // An object property; cls is the declared class's StaticClass.
    template <class G, class S>
    TPropBuilder<T> Obj(const char* name, G get, S set, TClass (*cls)())
    {
        TPropInfo& p = mc_.AddProp(name, classType(cls));
        using V = qor_detail::GetResult<T, G>;
        static_assert(std::is_pointer_v<V>);
        p.GetObj = [get](TObject* o) -> TObject* { return qor_detail::get<T>(o, get); };
        if constexpr (!std::is_null_pointer_v<S>)
            p.SetObj = [set](TObject* o, TObject* v) {
                using E = std::remove_cv_t<std::remove_pointer_t<V>>;
                E* e = v ? dynamic_cast<E*>(v) : nullptr;
                if (v && !e) throw EPropertyError("Invalid property value");
                qor_detail::set<T>(o, set, e);
            };
        return TPropBuilder<T>(p);
    }
    // An event property of a TEvent<...> type.
    template <class G, class S>
    TPropBuilder<T> Event(const char* name, G get, S set, const TTypeInfo* type = &TypeInfoNotifyEvent)
    {
        TPropInfo& p = mc_.AddProp(name, type);
        using V = qor_detail::GetResult<T, G>;
        p.GetMeth = [get](TObject* o) { return TMethod(qor_detail::get<T>(o, get)); };
        if constexpr (!std::is_null_pointer_v<S>)
            p.SetMeth = [set](TObject* o, const TMethod& m) { qor_detail::set<T>(o, set, V(m)); };
        return TPropBuilder<T>(p);
    }
    // A published method, found by name when an object stream names an event handler.
    template <class R, class... A>
    void Method(const char* name, R (T::*m)(A...))
    {
        TEvent<R(A...)> e;
        e.Bind(static_cast<T*>(nullptr), m);
        e.Data = nullptr;
        mc_.AddMethod(name, e);
    }

    TMetaClass& Meta() { return mc_; }

private:
    static const TTypeInfo* classType(TClass (*cls)());
    TMetaClass& mc_;
};

const TTypeInfo* ClassTypeInfo(TClass (*cls)());
template <class T>
const TTypeInfo* TClassBuilder<T>::classType(TClass (*cls)())
{
    return ClassTypeInfo(cls);
}

#define QOR_IMPLEMENT_CLASS(Name, Parent, Unit)                                                         \
    static void qor_publish_##Name(TClassBuilder<Name>& b);                                             \
    TClass Name::StaticClass()                                                                          \
    {                                                                                                   \
        static TMetaClass* mc = [] {                                                                    \
            auto* m = new TMetaClass(#Name, &Parent::StaticClass, Unit, qor_detail::factoryOf<Name>()); \
            TClassBuilder<Name> builder(*m);                                                            \
            qor_publish_##Name(builder);                                                                \
            return m;                                                                                   \
        }();                                                                                            \
        return mc;                                                                                      \
    }                                                                                                   \
    static void qor_publish_##Name([[maybe_unused]] TClassBuilder<Name>& b)
