// When the idle work of the main window may run: the event queue has emptied at the outermost
// event loop, never inside a modal box, a dialog or a loop a command runs for itself (the
// command queue and the update question must not run again from within their own boxes).
#pragma once

class TQorQEForm;

// True when no modal window is open and no nested event loop runs.
bool IsOutermostLoop();
// Makes the main window's idle handler the application's.
void InstallIdleHandler(TQorQEForm* Form);
// How many idle passes have run (tests wait on it instead of on time).
int IdlePassCount();
