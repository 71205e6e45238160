// Helpers of the design-time components for controls and files.
#pragma once

#include <cstdint>
#include <string>

#include "components/base/zcapi.h"  // DirectoryExists: true only for an existing folder

class TWinControl;

// Turns the control's drawing off while it has a window; a control without one is left
// alone. There is no nesting count: the window's own update flag is the only state.
void BeginControlUpdate(TWinControl* control);
// Turns drawing back on and repaints the control with its children; a control without a
// window is left alone (and gets none).
void FinishControlUpdate(TWinControl* control);

// Releases the property editors of every group from -1 up to and including CurrentGroup, in
// ascending order; nothing when CurrentGroup is below -1. Called once, at the program's end.
void FreePropEditors();
// Releases the property editors registered in one group.
void FreeEditorGroup(int32_t group);
// The release of one group's editors, set by the registry of property editors (none: nothing
// is registered, and there is nothing to release).
extern void (*FreeEditorGroupProc)(int32_t group);
