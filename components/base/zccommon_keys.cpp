// Key bindings (TKeyList) and the keyboard schemes registered per control class.
#include "components/base/zccommon_keys.h"

#include "components/base/zcsystem_classreg.h"
#include "components/base/zcsystem_procparam.h"

// Matches key presses to methods through a list of bindings, and finds the procedure that fills
// such a list for a control class. The Add functions all end in AddKey, and FindKeyData scans the
// items and keeps its last hit in lastFound_. Update and Notify clear that pointer, so that it
// does not outlast a deleted item. The scheme functions store and look up their procedures in the
// class registry.
QOR_IMPLEMENT_CLASS(TKeyData, TCollectionItem, "Zccommon") {}
QOR_IMPLEMENT_CLASS(TKeyList, TCollection, "Zccommon") {}

void TKeyData::Assign(TPersistent* Source)
{
    if (auto* k = dynamic_cast<TKeyData*>(Source)) {
        RequiredState = k->RequiredState;
        NextState = k->NextState;
        Key = k->Key;
        Shift = k->Shift;
        Method = k->Method;
        // The fields are written directly, so this call is what tells the owning list, whose
        // Update then drops the remembered binding.
        Changed(false);
        return;
    }
    TCollectionItem::Assign(Source);
}

TKeyList::TKeyList() : TCollection(TKeyData::StaticClass()) {}

TKeyData* TKeyList::AddKey(uint16_t Key, TShiftState Shift, const TKeyboardMethod& Method,
                           uint8_t RequiredState, uint8_t NextState)
{
    auto* k = static_cast<TKeyData*>(Add());
    k->Key = Key;
    k->Shift = Shift;
    k->Method = Method;
    k->RequiredState = RequiredState;
    k->NextState = NextState;
    return k;
}

TKeyData* TKeyList::AddSimpleKey(uint16_t Key, TShiftState Shift, const TKeyboardMethod& Method)
{
    return AddKey(Key, Shift, Method, 0, 0);
}

TKeyData* TKeyList::AddAllKey(uint16_t Key, TShiftState Shift, const TKeyboardMethod& Method)
{
    return AddKey(Key, Shift, Method, AnyKeyState, 0);
}

static bool matches(const TKeyData* k, uint16_t Key, TShiftState Shift, uint8_t State)
{
    // Shift must be equal, not merely contained: a binding for ssCtrl does not answer ssCtrl |
    // ssShift.
    return k->Key == Key && k->Shift == Shift &&
           (k->RequiredState == State || k->RequiredState == AnyKeyState);
}

TKeyData* TKeyList::FindKeyData(uint16_t Key, TShiftState Shift, uint8_t State)
{
    if (lastFound_ && matches(lastFound_, Key, Shift, State)) return lastFound_;
    // The scan runs from the end, so of two matching bindings at indexes 2 and 5 it returns the
    // one at 5.
    for (int i = Count() - 1; i >= 0; --i) {
        TKeyData* k = Items(i);
        if (matches(k, Key, Shift, State)) {
            lastFound_ = k;
            return k;
        }
    }
    return nullptr;
}

void TKeyList::Update(TCollectionItem* Item)
{
    TCollection::Update(Item);
    lastFound_ = nullptr;
}

void TKeyList::Notify(TCollectionItem* Item, TCollectionNotification Action)
{
    TCollection::Notify(Item, Action);
    // Also inside an open update: a remembered binding must never outlive a change.
    lastFound_ = nullptr;
}

void RegisterKeyboardInitProc(TClass ControlClass, const std::string& SchemeName, TKeyboardInitProc Proc)
{
    // The fixed ID value marks the entry as a keyboard scheme; GetKeyboardInitProc searches by ID
    // and name together, so the parameter names must stay the same in both.
    RegisterClassExt(ControlClass, {"KeyboardClass.ID", "KeyboardClass.InitName", "KeyboardClass.InitProc"},
                     {Variant("KeyboardClass.ID"), Variant(SchemeName), ParamFromProc(Proc)});
}

TKeyboardInitProc GetKeyboardInitProc(TClass ControlClass, const std::string& SchemeName)
{
    TObjectParamListItem* item =
        GetItemInherited(ControlClass, {"KeyboardClass.ID", "KeyboardClass.InitName"},
                         {Variant("KeyboardClass.ID"), Variant(SchemeName)}, cpIgnoreCase);
    if (!item) return nullptr;
    return ProcFromParam<TKeyboardInitProc>(item->GetParamByName("KeyboardClass.InitProc"));
}

TShiftState KeysToShift()
{
    TShiftState s = 0;
    // A negative result has the high bit set, which means the key is down; the low bit tells only
    // the toggle state.
    if (GetKeyState(VK_SHIFT) < 0) s |= ssShift;
    if (GetKeyState(VK_CONTROL) < 0) s |= ssCtrl;
    if (GetAsyncKeyState(VK_MENU) < 0) s |= ssAlt;
    return s;
}

bool ShiftIsPressed() { return GetAsyncKeyState(VK_SHIFT) < 0; }
bool IsAltKeyDown() { return GetAsyncKeyState(VK_MENU) < 0; }

void CallMethod(const TKeyboardMethod& Method)
{
    if (Method) Method();
}
