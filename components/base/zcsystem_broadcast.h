// Broadcast messages: one process-wide list of notifier objects to which numbered messages are
// sent through the objects' own message dispatch (TObject::Dispatch). The component library
// uses it for design-environment events: the inspector, design-update brackets, destroyed
// objects, freed design groups.
//
// Messages sent here (WParam, LParam):
//   2037 ShowInspectorEx (Show as 0 or 1, 0)        2041 HideInspector (0, 0)
//   2044 EditStringsProperty (the component, the property name as a NUL-terminated text)
//   2045 IDEChanged (0, 0)                          2053 IDEEndUpdate, last bracket closed (0, 0)
//   2055 IDEBeginUpdate, first bracket opened (0, 0) 2057 ToggleInspector (0, 0)
//   2059 NotifyDestroy (the object, 0) / NotifyDestroyObjects (0, the list)
// The class registry (zcsystem_classreg.h) sends 2069 after registering a group of classes and
// answers 2058 (a design group is being freed; WParam = the group).
//
// Lists that call out are walked from the last entry to the first; after each call the index
// is clamped to the current count, so a callee may add or remove entries. Each object listed
// when a walk starts is asked at most once in it; objects added during the walk are not asked.
#pragma once

#include "components/base/zchook_focus.h"
#include "platform/classes/lists.h"

#include <cstdint>
#include <string>

// Adds Obj at the end of the broadcast list (moving it there when listed); nothing for null.
void RegisterNotifier(TObject* Obj);
void UnregisterNotifier(TObject* Obj);

// Hands one message record (Msg, WParam, LParam, Result = 0) to the Dispatch of every object
// of List, the last first; the same record goes to all, so an answer (Result) is seen by the
// next. With StopOnAnswer the walk stops at the first non-zero Result and the result is
// false; otherwise true. Sender is not passed on.
bool BroadcastToNotifierList(TObject* Sender, TList* List, uint32_t Msg, WPARAM WParam, LPARAM LParam,
                             bool StopOnAnswer);
// The same over the process-wide list.
bool BroadcastToNotifiersEx(TObject* Sender, uint32_t Msg, WPARAM WParam, LPARAM LParam, bool StopOnAnswer);
// Every notifier is asked; always true.
bool BroadCastToNotifiers(TObject* Sender, uint32_t Msg, WPARAM WParam, LPARAM LParam);
// True when no notifier answered with a non-zero Result (the first answer stops the walk).
bool NotifiersAgree(TObject* Sender, uint32_t Msg, WPARAM WParam, LPARAM LParam);
void SimpleBroadCast(uint32_t Msg);

// Open design-update brackets.
extern int32_t IDEUpdateCount;
// Broadcasts 2045 unless a bracket is open.
void IDEChanged();
// 2055 when the first bracket opens.
void IDEBeginUpdate();
// Closes a bracket (nothing when none is open); the last one broadcasts 2053, then IDEChanged.
void IDEEndUpdate();
// Makes the one TIDEActiveNotifier on the first call: from then on every focus change raises
// IDEChanged. It lives until the program ends.
void InitIDENotifier();

void ShowInspectorEx(bool Show);
void ShowInspector();
void HideInspector();
void ToggleInspector();
void EditStringsProperty(TComponent* Component, const std::string& PropertyName);
// Both do nothing for null.
void NotifyDestroy(TObject* Obj);
void NotifyDestroyObjects(TList* List);

// An object in the broadcast list for its whole life; subclasses answer messages in Dispatch.
class TMessageAnswer : public TObject {
    QOR_CLASS(TMessageAnswer)
public:
    TMessageAnswer();
    ~TMessageAnswer() override;
};

class TActiveNotifier : public TCustomActiveNotifier {
    QOR_CLASS(TActiveNotifier)
public:
    explicit TActiveNotifier(TComponent* AOwner) : TCustomActiveNotifier(AOwner) {}
    // The published version text: empty, never stored.
    std::string GetVersion() const { return std::string(); }
    void SetVersion(const std::string& Value) { (void)Value; }
};

// Raises IDEChanged instead of the event.
class TIDEActiveNotifier : public TActiveNotifier {
    QOR_CLASS(TIDEActiveNotifier)
public:
    explicit TIDEActiveNotifier(TComponent* AOwner) : TActiveNotifier(AOwner) {}
    void HookProc(const CWPRETSTRUCT& Msg) override;
};
