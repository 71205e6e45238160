// Free notifications: being told when a component or any other object is freed.
#include "components/base/zchook.h"

#include <mutex>

QOR_IMPLEMENT_CLASS(TFreeNotifier, TObject, "Zchook") {}
QOR_IMPLEMENT_CLASS(TFreeNotifierInfo, TObject, "Zchook") {}
QOR_IMPLEMENT_CLASS(TFreeNotifiersList, TCustomSortedList, "Zchook") {}
QOR_IMPLEMENT_CLASS(TNotifierStorage, TComponent, "Zchook") {}

// ---- records -------------------------------------------------------------------------------

TFreeNotifierInfo::TFreeNotifierInfo(TObject* AWatched) : Watched(AWatched), Procs(new TList) {}

TFreeNotifierInfo::~TFreeNotifierInfo()
{
    Freeing = true;
    for (int i = Procs->Count() - 1; i >= 0; --i) delete static_cast<TFreeNotifier*>(Procs->Get(i));
    delete Procs;
}

TFreeNotifiersList::~TFreeNotifiersList()
{
    for (int i = Count() - 1; i >= 0; --i) delete static_cast<TFreeNotifierInfo*>(Get(i));
    Clear();
}

int TFreeNotifiersList::Compare(void* Item1, void* Item2)
{
    return ComparePointers(static_cast<TFreeNotifierInfo*>(Item1)->Watched,
                           static_cast<TFreeNotifierInfo*>(Item2)->Watched);
}

int TFreeNotifiersList::CompareWithKey(void* Item, void* Key)
{
    return ComparePointers(static_cast<TFreeNotifierInfo*>(Item)->Watched, Key);
}

TFreeNotifierInfo* TFreeNotifiersList::InfoOf(const void* Instance)
{
    return static_cast<TFreeNotifierInfo*>(ItemByKey(const_cast<void*>(Instance)));
}

void TFreeNotifiersList::AddProc(TObject* Instance, const TFreeNotifyProc& Proc)
{
    TFreeNotifierInfo* info = InfoOf(Instance);
    if (!info) {
        info = new TFreeNotifierInfo(Instance);
        Add(info);
    }
    info->Procs->Add(new TFreeNotifier(Proc));
}

bool TFreeNotifiersList::RemoveProc(const void* Instance, const TFreeNotifyProc& Proc)
{
    TFreeNotifierInfo* info = InfoOf(Instance);
    if (!info || info->Freeing) return false;
    for (int i = info->Procs->Count() - 1; i >= 0; --i) {
        auto* n = static_cast<TFreeNotifier*>(info->Procs->Get(i));
        if (n->Proc == Proc) {
            info->Procs->Delete(i);
            delete n;
        }
    }
    if (info->Procs->Count() > 0) return false;
    Remove(info);
    delete info;
    return true;
}

// Calls the handlers of a record that is already out of its list, then frees it.
static void runRecord(TFreeNotifierInfo* info)
{
    TObject* watched = info->Watched;
    TList* procs = info->Procs;
    int i = 0;
    while (i < procs->Count()) {
        auto* n = static_cast<TFreeNotifier*>(procs->Get(i));
        TFreeNotifyProc proc = n->Proc;
        proc(watched);
        if (i < procs->Count() && procs->Get(i) == n) ++i;
    }
    delete info;
}

bool TFreeNotifiersList::RunProcs(const void* Instance)
{
    TFreeNotifierInfo* info = InfoOf(Instance);
    if (!info) return false;
    Remove(info);
    runRecord(info);
    return true;
}

// ---- the process-wide state ----------------------------------------------------------------

namespace {

TNotifierStorage* gStorage = nullptr;

// The plain-object list: the release side may run on any thread, so it is guarded.
std::mutex& plainLock()
{
    static std::mutex* m = new std::mutex;  // never destroyed: releases may come late
    return *m;
}
TFreeNotifiersList* gPlain = nullptr;

// Objects destroyed while this thread holds the lock are the list's own records; the release
// hook must not take the lock again for them.
thread_local int plainLockDepth = 0;

class PlainGuard {
public:
    PlainGuard() : g_(plainLock()) { ++plainLockDepth; }
    ~PlainGuard() { --plainLockDepth; }
    PlainGuard(const PlainGuard&) = delete;
    PlainGuard& operator=(const PlainGuard&) = delete;

private:
    std::lock_guard<std::mutex> g_;
};

void objectReleased(const void* object)
{
    if (plainLockDepth == 0) zcObjectReleased(object);
}

struct PlainListOwner {
    PlainListOwner()
    {
        PlainGuard g;
        if (!gPlain) gPlain = new TFreeNotifiersList;
        SetObjectReleasedHook(objectReleased);
    }
    ~PlainListOwner()
    {
        // At the end of the program the records go without their handlers being called.
        SetObjectReleasedHook(nullptr);
        PlainGuard g;
        delete gPlain;
        gPlain = nullptr;
    }
} gPlainOwner;

TFreeNotifiersList* plainList()
{
    if (!gPlain) gPlain = new TFreeNotifiersList;
    return gPlain;
}

void freeStorageIfIdle()
{
    if (gStorage && gStorage->Running == 0 && gStorage->List->Count() == 0) {
        TNotifierStorage* s = gStorage;
        gStorage = nullptr;
        s->Free();
    }
}

}  // namespace

// ---- the storage of watched components -----------------------------------------------------

TNotifierStorage::TNotifierStorage(TComponent* AOwner) : TComponent(AOwner), List(new TFreeNotifiersList) {}

TNotifierStorage::~TNotifierStorage()
{
    if (gStorage == this) gStorage = nullptr;
    // Drop the links to the components still watched; their handlers are not called.
    for (int i = List->Count() - 1; i >= 0; --i) {
        auto* info = static_cast<TFreeNotifierInfo*>(List->Get(i));
        RemoveFreeNotification(static_cast<TComponent*>(info->Watched));
    }
    delete List;
}

void TNotifierStorage::Notification(TComponent* AComponent, TOperation Operation)
{
    TComponent::Notification(AComponent, Operation);
    if (Operation != opRemove || !AComponent) return;
    TFreeNotifierInfo* info = List->InfoOf(AComponent);
    if (!info) return;
    List->Remove(info);
    ++Running;
    try {
        runRecord(info);
    } catch (...) {
        --Running;
        if (this == gStorage) freeStorageIfIdle();
        throw;
    }
    --Running;
    if (this == gStorage) freeStorageIfIdle();
}

// ---- the operations ------------------------------------------------------------------------

void zcAddFreeNotification(TObject* Instance, const TFreeNotifyProc& Proc)
{
    if (!Instance) return;
    if (auto* c = dynamic_cast<TComponent*>(Instance)) {
        if (!gStorage) gStorage = New<TNotifierStorage>(nullptr);
        bool first = !gStorage->List->InfoOf(c);
        gStorage->List->AddProc(c, Proc);
        if (first) c->FreeNotification(gStorage);
        return;
    }
    PlainGuard g;
    plainList()->AddProc(Instance, Proc);
}

void zcRemoveFreeNotification(const void* Instance, const TFreeNotifyProc& Proc)
{
    if (!Instance) return;
    if (gStorage) {
        // Only the address is looked at: Instance may be an object that is being freed.
        if (TFreeNotifierInfo* info = gStorage->List->InfoOf(Instance)) {
            auto* c = static_cast<TComponent*>(info->Watched);
            if (gStorage->List->RemoveProc(Instance, Proc)) {
                gStorage->RemoveFreeNotification(c);
                freeStorageIfIdle();
                return;
            }
        }
    }
    PlainGuard g;
    if (gPlain) gPlain->RemoveProc(Instance, Proc);
}

void zcObjectReleased(const void* Instance)
{
    if (!Instance) return;
    TFreeNotifierInfo* info = nullptr;
    {
        PlainGuard g;
        if (!gPlain || gPlain->Count() == 0) return;
        info = gPlain->InfoOf(Instance);
        if (!info) return;
        gPlain->Remove(info);
    }
    runRecord(info);
}
