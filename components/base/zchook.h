// Free notifications: being told when an object is freed.
//
// For a component the notification rides on the class library's own free notification: one
// hidden storage component asks each watched component for it. For any other object the
// notification comes from the object-release hook (zcObjectReleased), which looks the released
// address up in the plain-object list. A handler receives the address of an object that is
// being (or has been) freed: it uses it only as a key to drop its references and never
// touches the object.
#pragma once

#include "components/base/zcclasses.h"
#include "platform/classes/persistent.h"

// The handler of a free notification.
using TFreeNotifyProc = TEvent<void(TObject* Instance)>;

// One handler.
class TFreeNotifier : public TObject {
    QOR_CLASS(TFreeNotifier)
public:
    explicit TFreeNotifier(const TFreeNotifyProc& AProc) : Proc(AProc) {}
    TFreeNotifyProc Proc;
};

// The handlers of one watched object.
class TFreeNotifierInfo : public TObject {
    QOR_CLASS(TFreeNotifierInfo)
public:
    explicit TFreeNotifierInfo(TObject* AWatched);
    // Sets Freeing and frees the handlers.
    ~TFreeNotifierInfo() override;

    TObject* Watched;
    TList* Procs;  // of TFreeNotifier, owned
    bool Freeing = false;
};

// TFreeNotifierInfo records ordered by the address of the watched object; keys are addresses.
class TFreeNotifiersList : public TCustomSortedList {
    QOR_CLASS(TFreeNotifiersList)
public:
    TFreeNotifiersList() = default;
    // Frees the records without running their handlers.
    ~TFreeNotifiersList() override;

    int Compare(void* Item1, void* Item2) override;
    int CompareWithKey(void* Item, void* Key) override;

    TFreeNotifierInfo* InfoOf(const void* Instance);
    // Appends a handler for Instance (a handler added twice is called twice).
    void AddProc(TObject* Instance, const TFreeNotifyProc& Proc);
    // Frees every entry of Instance equal to Proc; true when Instance is watched no more as a
    // result (its record went). False when Instance had no record or is being freed.
    bool RemoveProc(const void* Instance, const TFreeNotifyProc& Proc);
    // Takes the record of Instance out of the list, calls its handlers in order and frees it.
    // False when Instance was not watched.
    bool RunProcs(const void* Instance);
};

// The one hidden component through which components are watched.
class TNotifierStorage : public TComponent {
    QOR_CLASS(TNotifierStorage)
public:
    explicit TNotifierStorage(TComponent* AOwner);
    ~TNotifierStorage() override;
    void Notification(TComponent* AComponent, TOperation Operation) override;

    TFreeNotifiersList* List;
    int Running = 0;  // handlers are being called: the storage is freed when they are done
};

// Asks for Proc to be called when Instance is freed; nothing for null.
void zcAddFreeNotification(TObject* Instance, const TFreeNotifyProc& Proc);
// Withdraws Proc for Instance. Instance is only used as an address, so this may be called
// from a free-notification handler with the object that is being freed.
void zcRemoveFreeNotification(const void* Instance, const TFreeNotifyProc& Proc);
// The release side for objects that are not components: called with the address of an object
// whose memory is being released; runs its handlers, if any.
void zcObjectReleased(const void* Instance);
