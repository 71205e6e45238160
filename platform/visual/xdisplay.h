// The X server as the program meets it outside its own windows: whether it can be reached at
// all before Qt is started (Qt ends the process when it cannot), and the windows of other
// programs, which the program may bring to the front.
#pragma once

#include <cstdint>
#include <string>

class QWidget;

// Why the display the program would open its windows on cannot be reached, as one line for
// the person who started it; empty when it can, and when Qt is asked for a platform that needs
// no X server (offscreen, Wayland), which Qt then checks itself.
std::string UnreachableDisplay();

// Whether a window manager places, sizes and decorates the program's windows: false only on
// an X server where none runs (true off X, where the platform does it).
bool WindowManagerRuns();

// Whether the connection to the X server the program's windows are on has broken (the server
// ended, as at a logout that ends it first, or a forwarded display was cut off). Qt then ends
// the process through exit(). False off X and once the application is gone.
bool DisplayConnectionBroken();

// Brings the shown top-level window of another program whose title is `Title` to the front
// and gives it the input focus: through the window manager's activation request where one
// runs, directly otherwise. False when no such window is shown, or when the program's windows
// are not on an X server.
bool ActivateWindowTitled(const std::string& Title);

// The top-level window that has the foreground now, whichever program's; 0 when it cannot be
// told (not on an X server, or nothing has the focus).
uintptr_t ForegroundWindow();
// Gives the foreground back to such a window, as ActivateWindowTitled does; false when it is
// no longer shown or the program's windows are not on an X server.
bool ActivateForeignWindow(uintptr_t Window);
// Brings one of the program's own top-level windows to the front for a launch that another
// start of the program handed over, with that launch's activation token (a startup id on X,
// an activation token on Wayland), which lets it past the desktop's focus-stealing rule.
// Without a token the window is only raised and activated.
void ActivateWithToken(QWidget* Window, const std::string& Token);

// Keeps one of the program's top-level windows off the task bar and the pager (a dialog, a box,
// a floating toolbar: they come and go with the window they belong to). Set before the window
// is shown, the window manager reads it as it takes the window on; on a shown window it is
// asked for. Nothing outside an X server.
void KeepOffTaskBar(QWidget* Window);

// Gives one of the program's shown top-level windows the input focus at once, as a program may
// for its own windows: a window manager that gives it back only later, or not at all, would let
// the keys typed meanwhile go nowhere. Nothing outside an X server.
void TakeInputFocus(QWidget* Window);
