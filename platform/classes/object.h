// The root of the class library: TObject with its meta-class, the message record that
// objects dispatch, and construction in two phases.
//
// Every class that takes part in the property registry declares QOR_CLASS(Name) in its body
// and defines its meta-class in a .cpp with QOR_IMPLEMENT_CLASS (see typinfo.h). A class
// without the declaration reports its nearest declared ancestor as its ClassType.
//
// Two-phase construction: C++ constructors cannot reach the derived class through a virtual
// call, so work that needs the finished object goes into AfterConstruction, which runs once
// the most derived constructor has returned. Objects made by a meta-class, and by New<T>(),
// get that second phase; TObject::Free runs BeforeDestruction before the destructors.
#pragma once

#include "platform/classes/events.h"
#include "platform/classes/sysutils.h"

#include <cstdint>
#include <string>

class TMetaClass;
using TClass = const TMetaClass*;

// Message parameters hold pointers where a handler passes one, so they are pointer-sized;
// window handles stay 32-bit (messages.h).
using WPARAM = uintptr_t;
using LPARAM = intptr_t;
using LRESULT = intptr_t;

struct TMessage {
    uint32_t Msg = 0;
    WPARAM WParam = 0;
    LPARAM LParam = 0;
    LRESULT Result = 0;
};

#define QOR_CLASS(Name)                                         \
public:                                                         \
    static TClass StaticClass();                                \
    TClass ClassType() const override { return StaticClass(); } \
                                                                \
private:

class TObject {
public:
    TObject() = default;
    virtual ~TObject();
    TObject(const TObject&) = delete;
    TObject& operator=(const TObject&) = delete;

    static TClass StaticClass();
    virtual TClass ClassType() const;
    const std::string& ClassName() const;
    bool InheritsFrom(TClass c) const;
    // Whether the class or an ancestor is named so (without regard to case).
    bool InheritsFromName(std::string_view className) const;
    const std::string& UnitName() const;

    // Second construction phase and first destruction phase (see above).
    virtual void AfterConstruction() {}
    virtual void BeforeDestruction() {}
    // BeforeDestruction, then delete.
    void Free();

    // Message dispatch: handlers look at Message.Msg; what they do not handle goes to
    // DefaultHandler, which does nothing.
    virtual void Dispatch(TMessage& Message) { DefaultHandler(Message); }
    virtual void DefaultHandler(TMessage& Message);
};

// One process-wide hook told the address of every TObject as it is destroyed, so that lists
// keyed by plain objects can drop them (as the memory manager's release hook would). Null
// by default; the hook must not throw.
using TObjectReleasedHook = void (*)(const void* object);
void SetObjectReleasedHook(TObjectReleasedHook hook);
TObjectReleasedHook GetObjectReleasedHook();

// An object kept alive by a reference count: _AddRef and _Release, freed when the count
// returns to 0. Made with a count of 0; the first owner adds its reference.
class TInterfacedObject : public TObject {
    QOR_CLASS(TInterfacedObject)
public:
    int32_t _AddRef() { return ++refCount_; }
    int32_t _Release()
    {
        int32_t r = --refCount_;
        if (r == 0) Free();
        return r;
    }
    int32_t RefCount() const { return refCount_; }

private:
    int32_t refCount_ = 0;
};

// Frees the object (null is fine) and clears the reference.
template <class T>
void FreeAndNil(T*& p)
{
    T* q = p;
    p = nullptr;
    if (q) q->Free();
}

// Makes an object with both construction phases.
template <class T, class... Args>
T* New(Args&&... args)
{
    T* p = new T(std::forward<Args>(args)...);
    try {
        p->AfterConstruction();
    } catch (...) {
        delete p;
        throw;
    }
    return p;
}
