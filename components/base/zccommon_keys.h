// Key bindings and keyboard schemes.
//
// A TKeyList ties a virtual key with an exact shift state, in a chord state, to a
// parameterless method. Lookup prefers the binding found last while the list is unchanged,
// then takes the newest matching binding; every change of the list (adding, deleting,
// changing an item, also inside BeginUpdate/EndUpdate) forgets the remembered binding, so the
// remembered answer is always the one the scan would give. Named schemes are procedures
// registered per control class in the class and parameter registry.
#pragma once

#include "platform/classes/persistent.h"
#include "platform/visual/keys.h"

#include <cstdint>
#include <string>

// A parameterless method of an object (may be unassigned: a binding that only moves the chord
// state).
using TKeyboardMethod = TEvent<void()>;

// Shift-state constants of scheme tables.
inline constexpr TShiftState ssAShift = ssShift | ssAlt;
inline constexpr TShiftState ssCAShift = ssShift | ssAlt | ssCtrl;
inline constexpr TShiftState ssCShift = ssShift | ssCtrl;

// Chord state in which a binding applies in every state.
inline constexpr uint8_t AnyKeyState = 255;

class TKeyData : public TCollectionItem {
    QOR_CLASS(TKeyData)
public:
    explicit TKeyData(TCollection* Collection) : TCollectionItem(Collection) {}
    void Assign(TPersistent* Source) override;

    uint8_t RequiredState = 0;
    uint8_t NextState = 0;
    uint16_t Key = 0;
    TShiftState Shift = 0;
    TKeyboardMethod Method;
};

class TKeyList : public TCollection {
    QOR_CLASS(TKeyList)
public:
    TKeyList();
    TKeyData* Items(int Index) const { return static_cast<TKeyData*>(TCollection::Items(Index)); }
    TKeyData* AddKey(uint16_t Key, TShiftState Shift, const TKeyboardMethod& Method, uint8_t RequiredState,
                     uint8_t NextState);
    // A binding of chord state 0 that returns to state 0.
    TKeyData* AddSimpleKey(uint16_t Key, TShiftState Shift, const TKeyboardMethod& Method);
    // A binding of every chord state that returns to state 0.
    TKeyData* AddAllKey(uint16_t Key, TShiftState Shift, const TKeyboardMethod& Method);
    // The binding for the key, the exact shift state and the chord state; null when none.
    TKeyData* FindKeyData(uint16_t Key, TShiftState Shift, uint8_t State);
    TKeyData* LastFound() const { return lastFound_; }
    void Update(TCollectionItem* Item) override;

protected:
    void Notify(TCollectionItem* Item, TCollectionNotification Action) override;

private:
    TKeyData* lastFound_ = nullptr;
};

// Fills a control's key list with a scheme.
using TKeyboardInitProc = void (*)(TObject* Control);

// Registers a scheme for a control class (and its descendants) under a name.
void RegisterKeyboardInitProc(TClass ControlClass, const std::string& SchemeName, TKeyboardInitProc Proc);
// The scheme of that name (ignoring case) registered first for the class or an ancestor;
// null when none.
TKeyboardInitProc GetKeyboardInitProc(TClass ControlClass, const std::string& SchemeName);

// Shift, Ctrl and Alt as they are down now.
TShiftState KeysToShift();
bool ShiftIsPressed();
bool IsAltKeyDown();
// Calls a binding's method (nothing for an unassigned one).
void CallMethod(const TKeyboardMethod& Method);
