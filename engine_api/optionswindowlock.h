#pragma once

// The engine's options dialog holds this lock (a file lock of the user's runtime folder) while
// it is open, so that another program of the user may learn that the dialog is open: an editor
// must not start while the options it reads may be changing.
inline constexpr char OptionsWindowLockName[] = "qor-validator-options";

// The dialog's title, by which another program finds the window to bring it forward.
inline constexpr char OptionsWindowTitle[] = "Validator Engine Options (Validator/Logging/Tools/Network)";
