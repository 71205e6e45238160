// When the idle work of the main window may run: the event queue has emptied at the outermost
// event loop, never inside a modal box, a dialog or a loop a command runs for itself (the
// command queue and the update question must not run again from within their own boxes).
#pragma once

class TQorQEForm;
class StringArrayStore;
struct RemoteCommandActions;

// True when no modal window is open and no nested event loop runs.
bool IsOutermostLoop();
// Inside a modal window's loop: runs the remote commands at the front of the queue that only
// bring a window forward or open a dialog ("-4" while the editor options are up brings them
// forward instead of opening them again once they close); the rest waits for the main loop.
void RunCommandsOverModalWindow(StringArrayStore& Queue, const RemoteCommandActions& Actions);
// Makes the main window's idle handler the application's.
void InstallIdleHandler(TQorQEForm* Form);
// How many idle passes have run (tests wait on it instead of on time).
int IdlePassCount();
