// The desktop's clipboard for the editor's buffers, shared by the views of a session.
#pragma once

#include <functional>

// Gives the current session's buffers the desktop's clipboard (once; nothing before the
// application exists).
void ZoveduInstallSystemClipboard();

// Runs F, which puts this program's data on the desktop's clipboard: the buffers then know the
// clipboard holds the program's own text (a column block stays a column when pasted).
void ZoveduOwnClipboardChange(const std::function<void()>& F);
