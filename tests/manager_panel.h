// Whether a window manager started for a test has put up its panel yet.
#pragma once

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <string>

// A manager's panel (icewm's task bar, fluxbox's toolbar) comes up after the manager says it
// manages the screen: a window fitted before it is fitted to the whole screen, and one a moment
// later to the smaller work area beside it. True once the manager's work area is set and, for a
// manager with a panel, leaves the panel out.
inline bool WorkAreaLeavesPanelOut(Display* D, const std::string& Manager)
{
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    bool ready = false;
    if (XGetWindowProperty(D, DefaultRootWindow(D), XInternAtom(D, "_NET_WORKAREA", False), 0, 4, False,
                           XA_CARDINAL, &type, &format, &count, &after, &data) == Success &&
        data && format == 32 && count == 4) {
        const bool panel = Manager == "icewm" || Manager == "fluxbox";
        ready = !panel || reinterpret_cast<const long*>(data)[3] < DisplayHeight(D, DefaultScreen(D));
    }
    if (data) XFree(data);
    return ready;
}
