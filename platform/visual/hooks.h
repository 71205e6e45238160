// Hooks of the user-interface thread.
//
// The mouse hook sees every mouse press, release and move of the application, in any window
// (ours or Qt's own), as the message it stands for (WM_LBUTTONDOWN, WM_LBUTTONUP,
// WM_RBUTTONDOWN, ..., WM_MOUSEMOVE), with the screen point and the window of ours under it
// (0 when none). Hooks run newest first; one that answers true discards the event.
#pragma once

#include "platform/classes/geometry.h"
#include "platform/classes/messages.h"

#include <functional>

using TMouseHookProc = std::function<bool(uint32_t Msg, TPoint ScreenPos, HWND Wnd)>;

// Answers a key for removing the hook.
void* SetMouseHook(TMouseHookProc Proc);
void UnhookMouseHook(void* Key);
// Runs the hooks with a message, as if the system had seen it (tests, synthetic input).
bool CallMouseHooks(uint32_t Msg, TPoint ScreenPos, HWND Wnd);
