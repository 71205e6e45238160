// Seeing every window message sent in the user-interface thread (one shared hook that hands
// each message to the registered objects as WM_WNDHOOK), routine patching (not possible
// here: SetupHook always answers false), and small hidden windows whose messages go to a
// method or an object.
#pragma once

#include "platform/classes/messages.h"
#include "platform/classes/persistent.h"

#include <cstdint>

// The message the window hook dispatches: WParam points to the CWPSTRUCT of the message.
enum : uint32_t { WM_WNDHOOK = WM_USER + 100 };

struct CWPSTRUCT {
    LPARAM lParam = 0;
    WPARAM wParam = 0;
    uint32_t message = 0;
    HWND hwnd = 0;
};

// Registers an object (its Dispatch receives WM_WNDHOOK); the first installs the hook.
void AddWndHook(TObject* Obj);
// The last one removes the hook.
void RemoveWndHook(TObject* Obj);

struct THookInfo {
    void* Address = nullptr;
    unsigned char Saved[5] = {};
};
// Writing jumps into the running program's code is not done here: Info.Address stays null
// and the answer is false, so callers keep their unpatched path.
bool SetupHook(void* OldProc, void* NewProc, THookInfo& Info);
void RestoreHook(const THookInfo& Info);

// A hidden window whose messages go to a method.
class THandleObject : public TObject {
    QOR_CLASS(THandleObject)
public:
    explicit THandleObject(TWndMethod Method);
    ~THandleObject() override;
    HWND WindowHandle = 0;
};

// A hidden window whose messages go to an object's Dispatch.
class TZcHandleObject : public THandleObject {
    QOR_CLASS(TZcHandleObject)
public:
    explicit TZcHandleObject(TObject* Obj);
    TObject* Target;
    void WndProc(TMessage& Message);
    bool PostMsg(uint32_t Msg, WPARAM WParam, LPARAM LParam);
};
