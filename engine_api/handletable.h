#pragma once

// The engine's handle table and library entry. Every object a caller can name (a
// configuration, a job or a result) lives in one process-wide table; its handle is the index
// of its slot, kept for the object's whole life. A freed slot is reused by the next new
// object.
//
// The library's static objects (the table, the engine-wide settings with their named locks,
// the engine's interpreter) are built when the library is loaded. The attach work that may
// show a box (reading the install folder) waits for the first exported call; detaching frees
// every handle when the library is unloaded.

class ValidatorBaseClass;
class PointerArrayManager;

namespace qor::platform {
class NamedLock;
}

namespace qorapi {

// DllEntryPoint reasons.
const int EntryDetach = 0;
const int EntryAttach = 1;

// Attach (reason 1): installs the table's delete function, reads the install folder and fills
// the built-in text table. Detach (reason 0): frees every handle and the progress window.
// Other reasons do nothing. Always 1.
int DllEntryPoint(int instance, int reason, int reserved);
namespace detail {
// The library's attach state (AttachState in handletable.cpp: 0 not attached, 1 attached,
// 2 detached), read and changed only atomically.
extern int attachState;
// The attach of the first exported call, out of line.
void attachOnce();
// The table once made, and the call that makes it.
extern PointerArrayManager* madeTable;
PointerArrayManager& tableInstance();
}  // namespace detail

// Runs the attach once per process; every export calls it first. Nothing happens after the
// library has detached. Once attached (or detached), a plain read where the export stands
// settles it, without a call.
inline void ensureEngineAttached()
{
    if (__atomic_load_n(&detail::attachState, __ATOMIC_ACQUIRE) != 0)  // not NotAttached
        return;
    detail::attachOnce();
}

// The table itself (slot mode).
inline PointerArrayManager& handleTable()
{
    return detail::madeTable ? *detail::madeTable : detail::tableInstance();
}

// The object in the slot when the slot exists, is not empty and holds an object of that
// type (ObjectType...; -1 accepts any type); otherwise null.
ValidatorBaseClass* GetObjectByHandle(int handle, int type);

// Stores a new object in the lowest empty slot (else one past the allocated ones) and gives it
// its handle: the handle, or -1 when it could not be stored (the object is then deleted).
// QorGetNewHandle stores its objects with it under its semaphore.
int addHandleObject(ValidatorBaseClass* object);

// The table's delete function: deletes a configuration, job or result by its type. 1 (also
// for null), or -1 after the "bad type" box for an object of another type.
int deleteValidatorClass(void* object);

// Holds one of the engine's named semaphores (ProgramConfigClass::...Semaphore) for its
// scope, waiting without a time-out. A semaphore that could not be made is not waited on.
// Given a notice, a wait of more than a second says on the standard error, after the
// program's name, that the run waits and for what, and which process holds the lock (its
// number and command line) where the system tells, so that nobody takes it for a hang.
class EngineSemaphoreHold {
public:
    explicit EngineSemaphoreHold(int semaphoreIndex, const char* waitNotice = nullptr);
    ~EngineSemaphoreHold();
    EngineSemaphoreHold(const EngineSemaphoreHold&) = delete;
    EngineSemaphoreHold& operator=(const EngineSemaphoreHold&) = delete;

private:
    qor::platform::NamedLock* lock;
    bool held;
};

int QorGetNewHandle(int flags);
int QorFreeHandle(int handle, int flags);
int QorHandle(int handle, int flags);
int QorGetNumberOfHandles(int reserved);

}  // namespace qorapi
