// Helpers the toolbar, menu, dock and skin units stand on: the desktop's menu settings, monitor
// rectangles, text measuring with accelerator marks, rotated text, the XOR outline drawn while
// dragging and sizing, message pumping, and small list and arithmetic utilities. Also the
// texts of the toolbar units' messages.
#pragma once

#include "platform/classes/geometry.h"
#include "platform/classes/lists.h"
#include "platform/classes/messages.h"
#include "platform/visual/graphics.h"

#include <cstdint>
#include <string>

class TCanvas;
class TWinControl;

// ---- texts of the toolbar units ---------------------------------------------------------------

inline constexpr const char* SBarToolbarIndexOutOfBounds = "Toolbar item index out of range";
inline constexpr const char* SBarToolbarItemReinserted = "Toolbar item already inserted";
inline constexpr const char* SBarViewerNotFound =
    "An item viewer associated the specified item could not be found";
inline constexpr const char* SBarChevronItemMoreButtonsHint = "More Buttons|";
inline constexpr const char* SBarMRUListItemDefCaption = "(MRU List)";
inline constexpr const char* SBarMDIWindowItemDefCaption = "(Window List)";
inline constexpr const char* SBarDockParentNotAllowed =
    "A TBarDock control cannot be placed inside a tool window or another TBarDock";
inline constexpr const char* SBarDockCannotChangePosition =
    "Cannot change Position of a TBarDock if it already contains controls";
inline constexpr const char* SBarToolwinNameNotSet =
    "Cannot save dockable window's position because Name property is not set";
inline constexpr const char* SBarToolwinDockedToNameNotSet =
    "Cannot save dockable window's position because DockedTo's Name property not set";

// ---- globals ----------------------------------------------------------------------------------

// The frame width of popup windows.
extern uint8_t PopupMenuWindowNCSize;

// Control style of windows that take part in the menu keys (the menu bar; docks relay to them).
inline constexpr uint32_t csMenuEvents = 1u << 13;

// Text-drawing flag: leave the accelerator unmarked.
inline constexpr uint32_t DT_HIDEPREFIX = 0x00100000;

// ---- the desktop's settings -------------------------------------------------------------------

// This program has an active window.
bool ApplicationIsActive();
// Milliseconds before a submenu opens under a resting mouse: the registry value "MenuShowDelay"
// (a text) under the current user's "Control Panel\Desktop", read once and kept: 400 when the
// key or value is missing, 0 when it is not a valid whole number or not a text, never negative.
int GetMenuShowDelay();
// The same, read now and not kept (what the first call of GetMenuShowDelay keeps).
int ReadMenuShowDelay();
bool AreFlatMenusEnabled();
bool AreKeyboardCuesEnabled();
// Menus open with an animation (the desktop's menu effects as Qt reports them: a slide or a
// fade), and whether it is the fade.
bool AreMenuAnimationsEnabled();
bool AreMenuFadesEnabled();
// The look of the current desktop generation (flat menus, themed frames) is available.
bool IsWindowsXP();
// Whether the sound of a menu event ("MenuPopup", "MenuCommand") is to be played: the desktop
// asks for input feedback sounds.
bool NeedToPlaySound(const std::string& Alias);
// Starts the sound theme's sound of the menu event without waiting for it.
void PlayMenuSound(const std::string& Alias);

// Docking needs global window positions, which only an X11 session gives: under a Wayland
// session the program runs through XWayland. Called before the application object is made: sets
// QT_QPA_PLATFORM to "xcb" when WAYLAND_DISPLAY is set and no platform was chosen. Answers
// whether it chose.
bool ChooseWindowPlatform();

// ---- monitors ---------------------------------------------------------------------------------

// The primary monitor's work area (WorkArea) or whole rectangle.
TRect GetRectOfPrimaryMonitor(bool WorkArea);
bool UsingMultipleMonitors();
// The work area or whole rectangle of the monitor nearest to a rectangle, point or window.
TRect GetRectOfMonitorContainingRect(const TRect& R, bool WorkArea);
TRect GetRectOfMonitorContainingPoint(const TPoint& P, bool WorkArea);
TRect GetRectOfMonitorContainingWindow(HWND Wnd, bool WorkArea);

// ---- mouse-leave tracking ---------------------------------------------------------------------

// Mouse-leave notifications come from the windows themselves here (CM_MOUSELEAVE); these keep
// the callers' protocol: InitTrackMouseEvent counts its users, CallTrackMouseEvent answers
// whether the window exists to be told.
enum : uint32_t { TME_HOVER = 1, TME_LEAVE = 2, TME_NONCLIENT = 0x10, TME_CANCEL = 0x80000000u };
void InitTrackMouseEvent();
void DoneTrackMouseEvent();
bool CallTrackMouseEvent(HWND Wnd, uint32_t Flags);

// ---- text -------------------------------------------------------------------------------------

// The height of the canvas's font.
int GetTextHeight(TCanvas* Canvas);
// The width of S; with Prefix, single '&' marks are left out ("&&" counts as one '&').
int GetTextWidth(TCanvas* Canvas, const std::string& S, bool Prefix);
// S without its single '&' marks ("&&" becomes "&").
std::string StripAccelChars(const std::string& S);
// The character after the last '&' that is not doubled, or 0.
char32_t FindAccelChar(const std::string& S);
// The canvas's font turned to run top to bottom (the face "MS Sans Serif" becomes "Arial").
void CreateRotatedFont(TCanvas* Canvas, TFont* Result);
// Draws Text top to bottom, centred in R, without its '&' marks; the accelerator is underlined
// unless Format has DT_HIDEPREFIX.
void DrawRotatedText(TCanvas* Canvas, const std::string& Text, const TRect& R, uint32_t Format);

// ---- the XOR outline --------------------------------------------------------------------------

// The outline of a rectangle is the ring between it and the rectangle shrunk by Size. The old
// outline is removed and the new drawn by inverting the brush's pattern; with the same brush for
// both, one pass over the symmetric difference of the two rings, so unchanged parts do not
// flicker. Either rectangle may be absent (null).
void DrawInvertRect(TCanvas* Canvas, const TRect* NewRect, const TRect* OldRect, TSize NewSize, TSize OldSize,
                    TBrush* Brush, TBrush* BrushLast = nullptr);
// The same with the halftone (checkerboard) pattern.
void DrawHalftoneInvertRect(TCanvas* Canvas, const TRect* NewRect, const TRect* OldRect, TSize NewSize,
                            TSize OldSize);
// The checkerboard brush of the halftone outline (shared, never freed by callers).
TBrush* HalftoneBrush();
// The ring between R and R shrunk by Size (empty for a null rectangle).
TRegion OutlineRing(const TRect* R, TSize Size);

// ---- messages ---------------------------------------------------------------------------------

// Paints every window with a pending paint now.
void ProcessPaintMessages();
// Drops queued messages in [Min, Max]; a WM_QUIT met on the way is queued again.
void RemoveMessages(uint32_t Min, uint32_t Max);

// ---- drawing a window into a given painter ----------------------------------------------------

class TWinControl;
class QPainter;

// What WM_PRINT draws (its LParam); the painter comes in its WParam.
enum : uint32_t {
    PRF_CHECKVISIBLE = 0x01,  // nothing for a hidden window
    PRF_NONCLIENT = 0x02,     // the frame
    PRF_CLIENT = 0x04,        // the client area
    PRF_ERASEBKGND = 0x08,    // the client's background first
    PRF_CHILDREN = 0x10,      // the visible child windows, each in its place
    PRF_OWNED = 0x20,         // the visible windows the window owns, in their places
};
// Draws the frame of a window whose frame is drawn by hand, in window coordinates.
using TBarNCPaintProc = void (*)(TWinControl* Wnd, QPainter* DC, void* Data);
// Clips the painter of a frame to the part that needs painting. Rgn is in screen coordinates;
// null stands for the whole window (nothing is clipped).
void SelectNCUpdateRgn(TWinControl* Wnd, QPainter* DC, const TRegion* Rgn);
// WM_PRINT for a window whose frame is drawn by hand: the frame through NCPaint, the client
// area through WM_ERASEBKGND and WM_PRINTCLIENT (moved to the client area's origin), then the
// children and owned windows as the flags ask. A window that does not answer WM_PRINT itself is
// rendered as it shows. The message's result is 1.
void HandleWMPrint(TWinControl* Wnd, TMessage& Message, TBarNCPaintProc NCPaint, void* Data);
// WM_PRINTCLIENT: paints the control's client area into the message's painter (whose origin is
// the client area's) through the control's own painting; the painter's state is kept.
void HandleWMPrintClient(TWinControl* Control, TMessage& Message);

// ---- the cursor while sizing ------------------------------------------------------------------

// The nearest point to P inside Clip (whose right and bottom edges lie outside it).
TPoint ConfinedCursorPos(const TRect& Clip, TPoint P);

// ---- lists and arithmetic ---------------------------------------------------------------------

TRegion CreateNullRegion();
// Creates the list when needed; adds only an absent item; answers whether it added.
bool AddToList(TList*& List, void* Item);
// Removes the item; frees the list when it becomes empty.
void RemoveFromList(TList*& List, void* Item);
using TListSortExCompare = int (*)(void* Item1, void* Item2, void* ExtraData);
// Quicksort with extra data for the comparison (not stable).
void ListSortEx(TList* List, TListSortExCompare Compare, void* ExtraData);
// X / D rounded away from zero when there is a remainder.
int DivRoundUp(int X, int D);
