// The windows that belong to another window: dialogs, boxes, floating toolbars and the drop
// window. On a desktop they come and go with that window, stay above it, open centred on it and
// have no task-bar button of their own; only the main window stands alone.
#pragma once

#include "platform/classes/geometry.h"

#include <QPoint>
#include <QSize>

class QWidget;

// The window a top-level window shown now belongs to: the window of the program it is opened
// from (the one that has the keyboard), else the main window; null for the main window itself,
// while no other window of the program is shown, and outside a window system. Never a window
// that belongs to Window, nor one that cannot take the keyboard (a floating toolbar).
QWidget* OwnerForNewWindow(QWidget* Window);

// Where a window of the given size opened from a window at Owner goes: centred on it, kept
// within the work area (made smaller when it is larger than the work area).
TRect CentredOn(const TRect& Owner, int Width, int Height, const TRect& WorkArea);

// The place (of its frame) and the size (of its inside) of a window of the given size that
// belongs to Owner: centred on it, within the work area of the screen Owner is on; without an
// owner centred on the screen Fallback is on.
TRect PlaceOnOwner(QWidget* Owner, const TRect& Fallback, int Width, int Height);
// Centres a window about to be shown on its owner so.
void PlaceOnOwner(QWidget* Window, QWidget* Owner);

// Moves a top-level window so that its frame's top left corner is at At. A shown window at a
// scale above 1 is placed by the server's own pixels: the toolkit goes from the frame to the
// inside through points, where a border of one pixel counts as a whole point at 200 %, and a
// frame asked for at the screen's corner came to 1,0 (openbox, icewm; fluxbox 21,20 for 20,20).
void MoveFrame(QWidget* Window, QPoint At);
// Asks for a shown window's frame at At once more, in the server's pixels, after a new size: the
// toolkit sends a size with the place it has for the window, which a reply of the manager still
// on its way may have made an old one (the frame went back to 0,0 from 41,17), and, at a scale,
// rounds it to whole points (a pixel off). Nothing off an X server or without a manager.
void PlaceFrameAgain(QWidget* Window, QPoint At);

// What the window manager's frame adds to a window's size: the frame it has, or, before it is
// framed, another window's, else a caption's and borders' worth (none without a manager).
QSize FrameAllowance(const QWidget* Window);
// The frame of a window the manager has framed already, none while no window is framed: no
// guess, which may be wider than the manager's borders.
QSize KnownFrameAllowance();

// A message box is at least as wide as its title, which the window manager writes in its
// caption with the buttons beside it: the width that needs.
int WidthForTitle(QWidget* Window);

// Watches every top-level window the program shows (installed once): one that belongs to
// another is made transient for it and kept off the task bar, and a dialog of the toolkit's
// own is centred on its owner.
void WatchOwnedWindows();
