// Desktop-wide hot keys: a key pressed anywhere on the desktop, whichever program has the
// focus, is posted to one of our windows as WM_HOTKEY (WParam the hot key's id, LParam the
// modifiers in the low word and the virtual key in the high word).
//
// On X11 a hot key is a passive grab of the key on the root window, made through the
// connection Qt already holds, once for each state of Caps Lock and Num Lock, so that a lock
// that is on does not hide the key. Under any other platform (a Wayland session, offscreen)
// no program may take keys from the others: registering fails and nothing is grabbed.
#pragma once

#include "platform/classes/messages.h"

// Modifier bits of a hot key.
inline constexpr unsigned HotKeyAlt = 1;
inline constexpr unsigned HotKeyControl = 2;
inline constexpr unsigned HotKeyShift = 4;

// Registers the key (a virtual-key code; the function keys VK_F1 to VK_F24) with the modifiers
// for the window under the id; the window's earlier hot key of that id is released first.
// False when this display has no hot keys, the key is not one of those, or another program
// holds it.
bool RegisterHotKey(HWND Wnd, int Id, unsigned Modifiers, unsigned VirtualKey);
// Releases the window's hot key of that id; false when it holds none.
bool UnregisterHotKey(HWND Wnd, int Id);
