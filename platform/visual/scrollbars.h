// The scroll bars of a window: a windowed control may have a vertical and a horizontal bar
// along its right and bottom edges, outside its client area, driven by range, page and
// position as the window code sets them. User actions on a bar arrive as WM_VSCROLL /
// WM_HSCROLL (LOWORD of WParam the SB_* code, HIWORD the 16-bit position of SB_THUMBTRACK
// and SB_THUMBPOSITION; the full position through GetScrollInfo with SIF_TRACKPOS). The bar
// does not move by itself on line and page actions: the window sets the new position.
// A bar is hidden while its range fits into its page (Max - Min + 1 <= Page) unless
// SIF_DISABLENOSCROLL keeps it shown, disabled.
#pragma once

#include "platform/classes/messages.h"

#include <cstdint>

enum : int { SB_HORZ = 0, SB_VERT = 1, SB_CTL = 2, SB_BOTH = 3 };
enum : uint32_t {
    SIF_RANGE = 0x1,
    SIF_PAGE = 0x2,
    SIF_POS = 0x4,
    SIF_DISABLENOSCROLL = 0x8,
    SIF_TRACKPOS = 0x10,
    SIF_ALL = SIF_RANGE | SIF_PAGE | SIF_POS | SIF_TRACKPOS,
};

struct SCROLLINFO {
    uint32_t cbSize = sizeof(SCROLLINFO);
    uint32_t fMask = 0;
    int32_t nMin = 0;
    int32_t nMax = 0;
    uint32_t nPage = 0;
    int32_t nPos = 0;
    int32_t nTrackPos = 0;
};

// Answer the bar's position after the change; 0 for a window that is not a control of ours.
int SetScrollInfo(HWND Wnd, int Bar, const SCROLLINFO& Info, bool Redraw);
bool GetScrollInfo(HWND Wnd, int Bar, SCROLLINFO& Info);
// Answers the previous position.
int SetScrollPos(HWND Wnd, int Bar, int Pos, bool Redraw);
int GetScrollPos(HWND Wnd, int Bar);
bool SetScrollRange(HWND Wnd, int Bar, int Min, int Max, bool Redraw);
bool ShowScrollBar(HWND Wnd, int Bar, bool Show);
bool EnableScrollBar(HWND Wnd, int Bar, bool Enable);
// Width of the vertical bar and height of the horizontal one, in pixels.
int ScrollBarExtent();
