// Event handlers: a method bound to an object, comparable as the pair (object, method).
//
// TMethod is the untyped pair every event property is read and written as; TEvent<Sig> is
// the typed handler a class stores and calls. Two handlers are equal when they name the same
// method of the same object (and were bound for the same signature). A handler bound to a
// class-library object also knows it as a TObject, so a list of handlers can ask whether the
// object behind one is a component.
#pragma once

#include <cstdint>
#include <cstring>
#include <type_traits>
#include <utility>

class TObject;

struct TMethod {
    void* Data = nullptr;             // the object the method runs on
    TObject* Object = nullptr;        // the same object when it is a class-library object
    unsigned char Code[16] = {};      // identity of the method (its member pointer)
    const void* Signature = nullptr;  // identity of the handler's signature
    void* Invoker = nullptr;          // the thunk that calls the method; null for a named stub

    // A method is assigned when it names code, whether callable or a numbered stub.
    bool Assigned() const
    {
        if (Invoker) return true;
        for (unsigned char c : Code)
            if (c) return true;
        return false;
    }
    bool operator==(const TMethod& o) const
    {
        return Data == o.Data && Signature == o.Signature && Invoker == o.Invoker &&
               std::memcmp(Code, o.Code, sizeof Code) == 0;
    }
    bool SameCode(const TMethod& o) const
    {
        return Signature == o.Signature && Invoker == o.Invoker &&
               std::memcmp(Code, o.Code, sizeof Code) == 0;
    }
    // A stub that names no callable code but carries a number (handlers of forms built at
    // run time, known only by name).
    static TMethod Numbered(intptr_t n)
    {
        TMethod m;
        std::memcpy(m.Code, &n, sizeof n);
        return m;
    }
    intptr_t Number() const
    {
        intptr_t n;
        std::memcpy(&n, Code, sizeof n);
        return n;
    }
    void Clear() { *this = TMethod(); }
};

namespace qor_detail {
template <class T>
TObject* asTObject(T* p)
{
    if constexpr (std::is_base_of_v<TObject, T>)
        return static_cast<TObject*>(p);
    else
        return nullptr;
}
}  // namespace qor_detail

template <class Sig>
class TEvent;

template <class R, class... A>
class TEvent<R(A...)> : public TMethod {
public:
    using Invoke = R (*)(const TMethod&, A...);

    TEvent() { Signature = SignatureTag(); }
    TEvent(std::nullptr_t) : TEvent() {}
    template <class C, class B>
    TEvent(C* obj, R (B::*m)(A...)) : TEvent()
    {
        Bind(obj, m);
    }
    template <class C, class B>
    TEvent(C* obj, R (B::*m)(A...) const) : TEvent()
    {
        Bind(obj, m);
    }
    // From an untyped pair; a pair of another signature gives an unassigned handler.
    explicit TEvent(const TMethod& m) : TEvent()
    {
        if (m.Signature == SignatureTag() || (!m.Invoker && m.Assigned())) {
            static_cast<TMethod&>(*this) = m;
            Signature = SignatureTag();
        }
    }

    template <class C, class B>
    void Bind(C* obj, R (B::*m)(A...))
    {
        static_assert(std::is_base_of_v<B, C>);
        using P = R (C::*)(A...);
        P p = m;
        static_assert(sizeof(P) <= sizeof(Code));
        Clear();
        Signature = SignatureTag();
        Data = obj;
        Object = qor_detail::asTObject(obj);
        std::memcpy(Code, &p, sizeof p);
        Invoker = reinterpret_cast<void*>(&Thunk<C, P>);
    }
    template <class C, class B>
    void Bind(C* obj, R (B::*m)(A...) const)
    {
        static_assert(std::is_base_of_v<B, C>);
        using P = R (C::*)(A...) const;
        P p = m;
        static_assert(sizeof(P) <= sizeof(Code));
        Clear();
        Signature = SignatureTag();
        Data = obj;
        Object = qor_detail::asTObject(obj);
        std::memcpy(Code, &p, sizeof p);
        Invoker = reinterpret_cast<void*>(&Thunk<const C, P>);
    }

    explicit operator bool() const { return Invoker != nullptr; }
    // Calls the handler; an unassigned handler (or a numbered stub) does nothing and
    // returns R's default value.
    R operator()(A... args) const
    {
        if (!Invoker) return R();
        return reinterpret_cast<Invoke>(Invoker)(*this, std::forward<A>(args)...);
    }
    TEvent& operator=(std::nullptr_t)
    {
        Clear();
        Signature = SignatureTag();
        return *this;
    }

    static const void* SignatureTag()
    {
        static const char tag = 0;
        return &tag;
    }

private:
    template <class C, class P>
    static R Thunk(const TMethod& m, A... args)
    {
        P p;
        std::memcpy(&p, m.Code, sizeof p);
        return (static_cast<C*>(m.Data)->*p)(std::forward<A>(args)...);
    }
};

// Binds a method to an object: MakeEvent(this, &TForm::ButtonClick).
template <class C, class B, class R, class... A>
TEvent<R(A...)> MakeEvent(C* obj, R (B::*m)(A...))
{
    return TEvent<R(A...)>(obj, m);
}

// The object of a handler, the code and the signature compared: the rule for handler lists.
inline bool isMethodsEqualPair(const TMethod& a, const TMethod& b) { return a == b; }

using TNotifyEvent = TEvent<void(TObject* Sender)>;
