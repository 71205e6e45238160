// Hooks of the user-interface thread shared among any number of procedures, with reference
// counts. The hooks are the application's event filter: one kind per family of events, each
// present while a registered procedure needs it.
//
//   kind                  codes                                     what the procedure gets
//   call-window-procedure hpSendActivateApp, hpSendWindowPosChanged (code, window, WParam, LParam)
//   destroy               hpPreDestroy                              (code, window about to go, 0, 0)
//   get-message           hpGetMessage                              (code, 0, 1, MSG*)
//
// hpSendActivateApp: the application became active (WParam 1) or inactive (WParam 0), or the
// activation moved between its windows; the window is the one concerned, or 0. hpSendWindowPosChanged: a
// top-level window of ours was shown, hidden, moved or sized; LParam points to a WINDOWPOS whose flags say
// which (SWP_SHOWWINDOW, SWP_HIDEWINDOW, SWP_NOMOVE, SWP_NOSIZE). hpPreDestroy: a top-level window of ours is
// about to lose its system window. hpGetMessage: a key or mouse-button input is about to be delivered; LParam
// points to the MSG it stands for (WM_KEYDOWN, WM_SYSKEYDOWN, WM_CHAR, WM_SYSCHAR, WM_xBUTTONDOWN/UP); a
// procedure that sets its message to WM_NULL swallows the input.
#pragma once

#include "platform/classes/messages.h"

#include <cstdint>

enum THookProcCode { hpSendActivateApp, hpSendWindowPosChanged, hpPreDestroy, hpGetMessage };
using THookProcCodes = uint32_t;  // a set: bit 1 << code
inline constexpr THookProcCodes HookCodes(THookProcCode C) { return THookProcCodes(1u << C); }
template <class... C>
inline constexpr THookProcCodes HookCodes(THookProcCode First, C... Rest)
{
    return HookCodes(First) | HookCodes(Rest...);
}

using THookProc = void (*)(THookProcCode Code, HWND Wnd, WPARAM WParam, LPARAM LParam);

// Window-position flags (WINDOWPOS::flags).
enum : uint32_t {
    SWP_NOSIZE = 0x0001,
    SWP_NOMOVE = 0x0002,
    SWP_NOZORDER = 0x0004,
    SWP_NOREDRAW = 0x0008,
    SWP_NOACTIVATE = 0x0010,
    SWP_FRAMECHANGED = 0x0020,
    SWP_SHOWWINDOW = 0x0040,
    SWP_HIDEWINDOW = 0x0080,
};

struct WINDOWPOS {
    HWND hwnd = 0;
    int x = 0, y = 0, cx = 0, cy = 0;
    uint32_t flags = 0;
};

// Registers Proc (a second registration only raises its count; its codes stay as first given).
// Unless OnlyIncrementCount, every kind serving one of Codes counts one more user and is
// installed when it is not yet.
void InstallHookProc(THookProc Proc, THookProcCodes Codes, bool OnlyIncrementCount);
// Lowers Proc's count (removing it at 0) and the counts of its kinds, removing a kind at 0.
// Nothing for a procedure that is not registered.
void UninstallHookProc(THookProc Proc);

// For tests: whether the kind serving Code is installed, and the registration count of Proc.
bool IsHookKindInstalled(THookProcCode Code);
int HookProcCount(THookProc Proc);
