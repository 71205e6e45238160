// Window handles and the message queue.
//
// A window handle is a 32-bit integer from the window table (0 = none), never a pointer. Each
// handle has a window procedure. SendMessage calls it at once; PostMessage queues the message
// and it is delivered later, in posting order, from the Qt event loop of the thread that owns
// the window table (the thread of the first window), or from ProcessMessages. A message
// posted while another is being handled arrives after that handler has returned. Timers by
// (window, id) post WM_TIMER, at most one pending per timer.
//
// PostMessage may be called from any thread (worker threads post to their control); the
// other functions belong to the user-interface thread. Messages for a window destroyed
// before delivery are dropped.
#pragma once

#include "platform/classes/object.h"

#include <cstdint>
#include <functional>
#include <string>

using HWND = int32_t;

using TWndProc = std::function<LRESULT(HWND Wnd, uint32_t Msg, WPARAM WParam, LPARAM LParam)>;
using TWndMethod = std::function<void(TMessage& Message)>;

// Creates a window with a procedure, a class name and a caption; raises EOutOfResources
// "Too many windows" when no handle is left.
HWND CreateWindowHandle(const std::string& ClassName, const std::string& Caption, TWndProc Proc);
// A hidden window whose messages go to a method (Result is the message's result).
HWND AllocateHWnd(TWndMethod Method);
void DeallocateHWnd(HWND Wnd);
// Removes the window, its timers and its queued messages. False for an unknown handle.
bool DestroyWindow(HWND Wnd);
bool IsWindow(HWND Wnd);
// The first window with that class name and caption (an empty text matches any); 0 when none.
HWND FindWindow(const std::string& ClassName, const std::string& Caption);
std::string GetWindowText(HWND Wnd);
bool SetWindowText(HWND Wnd, const std::string& Text);
std::string GetClassName(HWND Wnd);
// Replaces the procedure; returns false for an unknown handle.
bool SetWindowProc(HWND Wnd, TWndProc Proc);
// Default answer for messages a procedure does not handle: 0.
LRESULT DefWindowProc(HWND Wnd, uint32_t Msg, WPARAM WParam, LPARAM LParam);

// Calls the window's procedure now and returns its result (0 for an unknown window).
LRESULT SendMessage(HWND Wnd, uint32_t Msg, WPARAM WParam, LPARAM LParam);
// Queues the message; false for an unknown window.
bool PostMessage(HWND Wnd, uint32_t Msg, WPARAM WParam, LPARAM LParam);
// The call-window-procedure hook: told of every message sent to a window (SendMessage, and
// the messages the window layer delivers from system events) before the window's procedure
// runs. One hook for the process; null removes it.
using TCallWndProcHook = void (*)(HWND Wnd, uint32_t Msg, WPARAM WParam, LPARAM LParam);
void SetCallWndProcHook(TCallWndProcHook Hook);
void CallWndProcHook(HWND Wnd, uint32_t Msg, WPARAM WParam, LPARAM LParam);
// Posts WM_QUIT (for message loops of our own).
void PostQuitMessage(int ExitCode);

struct MSG {
    HWND hwnd = 0;
    uint32_t message = 0;
    WPARAM wParam = 0;
    LPARAM lParam = 0;
};

// Takes the next queued message for Wnd (0: any window) in the range [MsgMin, MsgMax]
// (0, 0: any); with Remove it leaves the queue. False when none.
bool PeekMessage(MSG& Msg, HWND Wnd, uint32_t MsgMin, uint32_t MsgMax, bool Remove);
// Delivers a message taken from the queue to its window's procedure.
LRESULT DispatchMessage(const MSG& Msg);
// Delivers every message queued now and those they post, in order (a WM_QUIT stays queued and
// stops the delivery); also lets Qt deliver its own pending events when an application object
// exists. Returns the number of messages delivered.
int ProcessMessages();
// Number of queued messages.
int PendingMessageCount();

// Starts or restarts the timer Id of Wnd with an interval in milliseconds; returns Id, 0 on
// failure (unknown window, interval 0). Needs a Qt application object to fire.
uintptr_t SetTimer(HWND Wnd, uintptr_t Id, uint32_t ElapseMs);
bool KillTimer(HWND Wnd, uintptr_t Id);

// ---- message numbers -----------------------------------------------------------------------

enum : uint32_t {
    WM_NULL = 0x0000,
    WM_CREATE = 0x0001,
    WM_DESTROY = 0x0002,
    WM_MOVE = 0x0003,
    WM_SIZE = 0x0005,
    WM_ACTIVATE = 0x0006,
    WM_SETFOCUS = 0x0007,
    WM_KILLFOCUS = 0x0008,
    WM_ENABLE = 0x000A,
    WM_SETREDRAW = 0x000B,
    WM_SETTEXT = 0x000C,
    WM_GETTEXT = 0x000D,
    WM_GETTEXTLENGTH = 0x000E,
    WM_PAINT = 0x000F,
    WM_CLOSE = 0x0010,
    WM_QUIT = 0x0012,
    WM_ERASEBKGND = 0x0014,
    WM_SHOWWINDOW = 0x0018,
    WM_ACTIVATEAPP = 0x001C,
    WM_CANCELMODE = 0x001F,
    WM_SETCURSOR = 0x0020,
    WM_MOUSEACTIVATE = 0x0021,
    WM_GETMINMAXINFO = 0x0024,
    WM_DRAWITEM = 0x002B,
    WM_MEASUREITEM = 0x002C,
    WM_SETFONT = 0x0030,
    WM_GETFONT = 0x0031,
    WM_WINDOWPOSCHANGING = 0x0046,
    WM_WINDOWPOSCHANGED = 0x0047,
    WM_CONTEXTMENU = 0x007B,
    WM_NCCALCSIZE = 0x0083,
    WM_NCHITTEST = 0x0084,
    WM_NCPAINT = 0x0085,
    WM_NCACTIVATE = 0x0086,
    WM_GETDLGCODE = 0x0087,
    WM_NCMOUSEMOVE = 0x00A0,
    WM_NCLBUTTONDOWN = 0x00A1,
    WM_NCLBUTTONUP = 0x00A2,
    WM_KEYFIRST = 0x0100,
    WM_KEYDOWN = 0x0100,
    WM_KEYUP = 0x0101,
    WM_CHAR = 0x0102,
    WM_DEADCHAR = 0x0103,
    WM_SYSKEYDOWN = 0x0104,
    WM_SYSKEYUP = 0x0105,
    WM_SYSCHAR = 0x0106,
    WM_SYSDEADCHAR = 0x0107,
    WM_KEYLAST = 0x0108,
    WM_INITDIALOG = 0x0110,
    WM_COMMAND = 0x0111,
    WM_SYSCOMMAND = 0x0112,
    WM_TIMER = 0x0113,
    WM_HSCROLL = 0x0114,
    WM_VSCROLL = 0x0115,
    WM_INITMENUPOPUP = 0x0117,
    WM_MENUSELECT = 0x011F,
    WM_MENUCHAR = 0x0120,
    WM_MOUSEFIRST = 0x0200,
    WM_MOUSEMOVE = 0x0200,
    WM_LBUTTONDOWN = 0x0201,
    WM_LBUTTONUP = 0x0202,
    WM_LBUTTONDBLCLK = 0x0203,
    WM_RBUTTONDOWN = 0x0204,
    WM_RBUTTONUP = 0x0205,
    WM_RBUTTONDBLCLK = 0x0206,
    WM_MBUTTONDOWN = 0x0207,
    WM_MBUTTONUP = 0x0208,
    WM_MOUSEWHEEL = 0x020A,
    WM_CAPTURECHANGED = 0x0215,
    WM_DEVICECHANGE = 0x0219,
    WM_DROPFILES = 0x0233,
    WM_MOUSELEAVE = 0x02A3,
    WM_CUT = 0x0300,
    WM_COPY = 0x0301,
    WM_PASTE = 0x0302,
    WM_CLEAR = 0x0303,
    WM_UNDO = 0x0304,
    WM_DRAWCLIPBOARD = 0x0308,
    WM_CHANGECBCHAIN = 0x030D,
    WM_HOTKEY = 0x0312,
    WM_PRINT = 0x0317,
    WM_PRINTCLIENT = 0x0318,
    WM_USER = 0x0400,
    WM_APP = 0x8000,

    // Edit-control messages.
    EM_GETSEL = 0x00B0,
    EM_SETSEL = 0x00B1,
    EM_SETRECT = 0x00B3,
    EM_SETRECTNP = 0x00B4,
    EM_LINESCROLL = 0x00B6,
    EM_SCROLLCARET = 0x00B7,
    EM_GETMODIFY = 0x00B8,
    EM_SETMODIFY = 0x00B9,
    EM_GETLINECOUNT = 0x00BA,
    EM_LINEINDEX = 0x00BB,
    EM_LINEFROMCHAR = 0x00C9,
    EM_REPLACESEL = 0x00C2,
    EM_GETLINE = 0x00C4,
    EM_CANUNDO = 0x00C6,
    EM_UNDO = 0x00C7,
    EM_EMPTYUNDOBUFFER = 0x00CD,
    EM_GETFIRSTVISIBLELINE = 0x00CE,
    EM_SETREADONLY = 0x00CF,
    EM_POSFROMCHAR = 0x00D6,

    // List-box messages and notifications.
    LB_ADDSTRING = 0x0180,
    LB_INSERTSTRING = 0x0181,
    LB_DELETESTRING = 0x0182,
    LB_SETCURSEL = 0x0186,
    LB_FINDSTRING = 0x018F,
    LB_RESETCONTENT = 0x0184,
    LB_GETCURSEL = 0x0188,
    LB_GETTEXT = 0x0189,
    LB_GETCOUNT = 0x018B,
    LB_GETTOPINDEX = 0x018E,
    LB_SETTOPINDEX = 0x0197,
    LB_GETITEMRECT = 0x0198,
    LB_SETITEMHEIGHT = 0x01A0,
    LB_GETITEMHEIGHT = 0x01A1,
    LB_ITEMFROMPOINT = 0x01A9,
    LBN_SELCHANGE = 1,
    CB_GETDROPPEDSTATE = 0x0157,

    // Scroll codes.
    SB_LINEUP = 0,
    SB_LINELEFT = 0,
    SB_LINEDOWN = 1,
    SB_LINERIGHT = 1,
    SB_PAGEUP = 2,
    SB_PAGELEFT = 2,
    SB_PAGEDOWN = 3,
    SB_PAGERIGHT = 3,
    SB_THUMBPOSITION = 4,
    SB_THUMBTRACK = 5,
    SB_TOP = 6,
    SB_LEFT = 6,
    SB_BOTTOM = 7,
    SB_RIGHT = 7,
    SB_ENDSCROLL = 8,

    // The class library's own control messages.
    CM_BASE = 0xB000,
    CM_ACTIVATE = CM_BASE + 0,
    CM_DEACTIVATE = CM_BASE + 1,
    CM_GOTFOCUS = CM_BASE + 2,
    CM_LOSTFOCUS = CM_BASE + 3,
    CM_CANCELMODE = CM_BASE + 4,
    CM_DIALOGKEY = CM_BASE + 5,
    CM_DIALOGCHAR = CM_BASE + 6,
    CM_FOCUSCHANGED = CM_BASE + 7,
    CM_PARENTFONTCHANGED = CM_BASE + 8,
    CM_PARENTCOLORCHANGED = CM_BASE + 9,
    CM_HITTEST = CM_BASE + 10,
    CM_VISIBLECHANGED = CM_BASE + 11,
    CM_ENABLEDCHANGED = CM_BASE + 12,
    CM_COLORCHANGED = CM_BASE + 13,
    CM_FONTCHANGED = CM_BASE + 14,
    CM_CURSORCHANGED = CM_BASE + 15,
    CM_TEXTCHANGED = CM_BASE + 18,
    CM_MOUSEENTER = CM_BASE + 19,
    CM_MOUSELEAVE = CM_BASE + 20,
    CM_MENUCHANGED = CM_BASE + 21,
    CM_APPKEYDOWN = CM_BASE + 22,
    CM_APPSYSCOMMAND = CM_BASE + 23,
    CM_BUTTONPRESSED = CM_BASE + 24,
    CM_SHOWINGCHANGED = CM_BASE + 25,
    CM_ENTER = CM_BASE + 26,
    CM_EXIT = CM_BASE + 27,
    CM_WANTSPECIALKEY = CM_BASE + 30,
    CM_INVOKEHELP = CM_BASE + 31,
    CM_RELEASE = CM_BASE + 33,
    CM_SHOWHINTCHANGED = CM_BASE + 34,
    CM_PARENTSHOWHINTCHANGED = CM_BASE + 35,
    CM_SYSCOLORCHANGE = CM_BASE + 36,
    CM_TABSTOPCHANGED = CM_BASE + 40,
    CM_CHILDKEY = CM_BASE + 46,
    CM_DRAG = CM_BASE + 47,
    CM_HINTSHOW = CM_BASE + 48,
    CM_INVALIDATE = CM_BASE + 52,
    CM_CONTROLCHANGE = CM_BASE + 54,
    CM_CHANGED = CM_BASE + 55,
    CM_BORDERCHANGED = CM_BASE + 59,
    CM_MOUSEWHEEL = CM_BASE + 67,

    // Control notifications: the message a control receives before (or instead of) the
    // window message itself, CN_BASE plus the window message.
    CN_BASE = 0xBC00,
    CN_COMMAND = CN_BASE + WM_COMMAND,
    CN_KEYDOWN = CN_BASE + WM_KEYDOWN,
    CN_KEYUP = CN_BASE + WM_KEYUP,
    CN_CHAR = CN_BASE + WM_CHAR,
    CN_SYSKEYDOWN = CN_BASE + WM_SYSKEYDOWN,
    CN_SYSCHAR = CN_BASE + WM_SYSCHAR,
    CN_HSCROLL = CN_BASE + WM_HSCROLL,
    CN_VSCROLL = CN_BASE + WM_VSCROLL,
    CN_DRAWITEM = CN_BASE + WM_DRAWITEM,

    // Dialog codes (answers of WM_GETDLGCODE).
    DLGC_WANTARROWS = 0x0001,
    DLGC_WANTTAB = 0x0002,
    DLGC_WANTALLKEYS = 0x0004,
    DLGC_WANTMESSAGE = 0x0004,
    DLGC_HASSETSEL = 0x0008,
    DLGC_WANTCHARS = 0x0080,

    // Size kinds of WM_SIZE.
    SIZE_RESTORED = 0,
    SIZE_MINIMIZED = 1,
    SIZE_MAXIMIZED = 2,
};

// Two 16-bit halves in one parameter, as mouse and size messages pack their coordinates.
inline LPARAM MAKELPARAM(int Low, int High)
{
    return LPARAM(int32_t(uint32_t(uint16_t(Low)) | (uint32_t(uint16_t(High)) << 16)));
}
inline int16_t LoWordSigned(LPARAM L) { return int16_t(uint16_t(uintptr_t(L) & 0xFFFF)); }
inline int16_t HiWordSigned(LPARAM L) { return int16_t(uint16_t((uintptr_t(L) >> 16) & 0xFFFF)); }
