// Scroll-bar access without flicker, hot words (web and e-mail addresses), opening an
// address, and the names of files dropped from outside.
#pragma once

#include "components/base/zcsystem_strings.h"
#include "platform/classes/messages.h"
#include "platform/visual/scrollbars.h"

#include <string>

// Asked last by IsStringHot when set (nothing sets it here).
extern bool (*OnHotString)(const std::string& Text);
// Characters a hot word may also start at (empty; the URL scan of the buffer reads it).
extern TCharSet HotCharSet;

// The thumb position while it is dragged (SIF_TRACKPOS).
int GetScrollPosEx(HWND Wnd, int Bar);
// Sets the position only when it differs; answers the previous position.
int _SetScrollPos(HWND Wnd, int Bar, int Pos);
void _SetScrollSize(HWND Wnd, int Bar, int Min, int Max, int Page);

bool IsWWWString(const std::string& Text);
bool IsEmailString(const std::string& Text);
bool IsStringHot(const std::string& Text);
// Opens the address with the desktop (through the UI service); true when it was handed over.
bool JumpToURL(const std::string& Address);
bool WriteToUs();
bool HomePage();

// Reads a WM_DROPFILES message: the first name, or with Multiple all of them joined by
// Separator; with FoldersOnly an existing file stands for its folder (with a trailing '/').
// Finishes the drop in every case.
void DropFiles(bool FoldersOnly, bool Multiple, char Separator, std::string& Files, TMessage& Message);
