// The engine's handle table and library entry.
#include "engine_api/handletable.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <new>
#include <string>

#include "engine/cfgstore.h"
#include "engine/configclass.h"
#include "engine/configregistry.h"
#include "engine/interpreter.h"
#include "engine/messagecatalog.h"
#include "engine_api/configcommands.h"
#include "engine_api/errorreport.h"
#include "engine_api/jobclass.h"
#include "engine_api/lockholder.h"
#include "engine_api/progress.h"
#include "engine_api/resultclass.h"
#include "engine_api/valueids.h"
#include "foundation/allocation.h"
#include "foundation/pointerarraymanager.h"
#include "platform/namedlock.h"
#include "platform/uiservice.h"

namespace qorapi {

namespace detail {

enum AttachState { NotAttached = 0, Attached = 1, Detached = 2 };

// The library's attach state. It turns to attached before the attach work runs: a call that
// reaches the engine while an attach box is up (a host's event loop runs under a modal box)
// goes ahead instead of waiting for it.
int attachState = NotAttached;

// The table once made, for the look-up of every exported call without the guard of the
// function-local object.
PointerArrayManager* madeTable = nullptr;

PointerArrayManager& tableInstance()
{
    static PointerArrayManager table(deleteValidatorClass);
    madeTable = &table;
    return table;
}

void attachOnce()
{
    int expected = NotAttached;
    if (__atomic_compare_exchange_n(&attachState, &expected, Attached, false, __ATOMIC_ACQ_REL,
                                    __ATOMIC_ACQUIRE))
        DllEntryPoint(0, EntryAttach, 0);
}

}  // namespace detail

namespace {

// How long a wait for a semaphore goes without a word.
const int WaitNoticeMs = 1000;

int instanceHandle = 0;

// Builds the library's static objects when it is loaded, in their order (the handle table,
// the engine-wide settings with the named semaphores, the engine's interpreter; the UI
// service that detach may still need), so that they outlive this object; its destruction at
// unload runs the detach while they all still exist.
struct LibraryLifetime {
    LibraryLifetime()
    {
        detail::tableInstance();
        getProgramConfig();
        getEngineInterpreter();
        qor::platform::uiService();
    }
    ~LibraryLifetime()
    {
        // After this no attach can run any more.
        if (__atomic_exchange_n(&detail::attachState, detail::Detached, __ATOMIC_ACQ_REL) == detail::Attached)
            DllEntryPoint(0, EntryDetach, 0);
    }
};

LibraryLifetime lifetime;

}  // namespace

EngineSemaphoreHold::EngineSemaphoreHold(int semaphoreIndex, const char* waitNotice)
    : lock(getProgramConfig()->GetSemaphore(semaphoreIndex)), held(false)
{
    using qor::platform::LockResult;
    using qor::platform::NamedLock;
    if (!lock) return;
    if (waitNotice) {
        const LockResult first = lock->acquire(WaitNoticeMs);
        if (first != LockResult::TimedOut) {
            held = first == LockResult::Acquired;
            return;
        }
        // Which run it waits for, so that a person can tell a long run from a stuck one.
        const std::string holder = lockHolderText(lock->path());
        if (holder.empty())
            std::fprintf(stderr, "%s: %s\n", program_invocation_short_name, waitNotice);
        else
            std::fprintf(stderr, "%s: %s: %s\n", program_invocation_short_name, waitNotice, holder.c_str());
        std::fflush(stderr);
    }
    held = lock->acquire(NamedLock::kInfinite) == LockResult::Acquired;
}

EngineSemaphoreHold::~EngineSemaphoreHold()
{
    if (held) lock->release();
}

int DllEntryPoint(int instance, int reason, int /*reserved*/)
{
    if (reason == EntryAttach) {
        instanceHandle = instance;
        handleTable().setDeleteFunction(deleteValidatorClass);
        // An empty install folder shows its own box; the library loads all the same.
        try {
            readInstallPaths();
        } catch (...) {}
        try {
            buildMessageTextTable();
        } catch (...) {}
    } else if (reason == EntryDetach) {
        try {
            QorFreeHandle(0, 1);
        } catch (...) {}
        try {
            progressWindowDestroy();
        } catch (...) {}
    }
    return 1;
}

ValidatorBaseClass* GetObjectByHandle(int handle, int type)
{
    if (handle < 0) return nullptr;
    auto* object = static_cast<ValidatorBaseClass*>(handleTable().getPointer(handle));
    if (!object) return nullptr;
    if (type != -1 && object->objectType != type) return nullptr;
    return object;
}

int deleteValidatorClass(void* item)
{
    if (!item) return 1;
    auto* object = static_cast<ValidatorBaseClass*>(item);
    switch (object->objectType) {
        case ObjectTypeConfiguration: delete static_cast<ConfigClass*>(object); return 1;
        case ObjectTypeJob: delete static_cast<JobClass*>(object); return 1;
        case ObjectTypeResult: delete static_cast<ResultClass*>(object); return 1;
        default: QorErrorBox(-1, "deleteValidatorClass", "bad type"); return -1;
    }
}

int addHandleObject(ValidatorBaseClass* object)
{
    PointerArrayManager& table = handleTable();
    // The lowest empty slot, else one past the allocated slots.
    int index = table.findFreeSlot(1);
    if (index < 0) index = table.getCapacity();
    if (!table.setPointer(object, index, 0, 1, 0)) {
        deleteValidatorClass(object);
        return -1;
    }
    object->ownHandle = index;
    return index;
}

int QorGetNewHandle(int flags)
{
    ValidatorBaseClass* object = nullptr;
    try {
        if (flags & NewHandleConfiguration) {
            auto* config = qor::memory::create<ConfigClass>(CompareAttributeIdOrder);
            if (config) config->ClearProgramFlags(1);
            object = config;
        } else if (flags & NewHandleJob) {
            object = qor::memory::create<JobClass>();
        } else if (flags & NewHandleResult) {
            object = qor::memory::create<ResultClass>();
        }
    } catch (...) {
        object = nullptr;
    }
    if (!object) return -2;

    int code = 0;
    int index = -1;
    bool stored = false;
    {
        EngineSemaphoreHold hold(ProgramConfigClass::GetNewHandleSemaphore);
        index = addHandleObject(object);
        if (index < 0) {
            code = -3;
        } else {
            stored = true;
            if ((flags & NewHandleConfiguration) && (flags & NewHandleReadOptions)) {
                try {
                    if (QorReadFromRegistry(index, 0) != index)
                        code = -4;
                    else if ((flags & NewHandleLoadDefaultFile) &&
                             QorHTMLConfiguration(0, index, ConfigurationLoadDefaultFile) < 0)
                        code = -5;
                } catch (...) {
                    code = -4;
                }
            }
        }
    }
    if (code == 0) return index;
    if (stored) QorFreeHandle(index, 0);
    return code;
}

int QorFreeHandle(int handle, int flags)
{
    if (flags & 1) {
        // The capacity is read afresh each time: deleting one object may free others. A run's
        // private copy of the options goes with the result that holds the run.
        for (int i = 0; i < handleTable().getCapacity(); ++i) {
            const ValidatorBaseClass* object = GetObjectByHandle(i, -1);
            if (!object || object->ownedByRun) continue;
            if (QorFreeHandle(i, 0) < 0)
                return QorErrorBox(-4, "QorFreeHandle", "recursive call to QorFreeHandle() failed");
        }
        return 0;
    }
    ValidatorBaseClass* object = GetObjectByHandle(handle, -1);
    // A number that names no object (a negative one, freed already, never given out) is
    // answered unchanged and nothing is touched: freeing twice is harmless. So is one that
    // names a run's private copy of the options, which its run frees.
    if (!object || object->ownedByRun) return handle;
    if (object->lockCount > 0) {
        object->freePending = 1;
        return handle;
    }
    // The slot is emptied before the object is deleted, so a destructor that frees further
    // handles finds this one gone.
    if (!handleTable().setPointer(nullptr, handle, 1, 0, 0))
        return QorError(-3, "QorFreeHandle", ReasonSetPointerFailed);
    return handle;
}

int QorHandle(int handle, int flags)
{
    ValidatorBaseClass* object = GetObjectByHandle(handle, -1);
    if (!object) return handle;
    if ((flags & 1) && object->lockCount < INT_MAX) object->lockCount++;
    if (!(flags & 2)) return handle;
    int result = handle;
    object->lockCount--;
    if (object->lockCount < 0) {
        object->lockCount = 0;
        result = QorErrorBox(-1, "QorHandle", "tried to unlock handle that isn't locked");
    }
    if (object->freePending && object->lockCount <= 0) QorFreeHandle(handle, 0);
    return result;
}

int QorGetNumberOfHandles(int /*reserved*/) { return handleTable().getNumberOfPointers(); }

}  // namespace qorapi
