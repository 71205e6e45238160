// The X server as the program meets it outside its own windows: whether it can be reached at
// all before Qt is started (Qt ends the process when it cannot), and the windows of other
// programs, which the program may bring to the front.
#pragma once

#include <string>

// Why the display the program would open its windows on cannot be reached, as one line for
// the person who started it; empty when it can, and when Qt is asked for a platform that needs
// no X server (offscreen, Wayland), which Qt then checks itself.
std::string UnreachableDisplay();

// Brings the shown top-level window of another program whose title is `Title` to the front
// and gives it the input focus: through the window manager's activation request where one
// runs, directly otherwise. False when no such window is shown, or when the program's windows
// are not on an X server.
bool ActivateWindowTitled(const std::string& Title);
