// The editing, search and block commands on the main window's menu items, toolbar buttons and
// popup items, found by their names.
#pragma once

class TQorQEForm;

// Sets the click of every editing item the window has, the editors' gutter clicks and dialog
// hooks, and the enabling of the editor and text-view popups; items the window lacks are left
// out.
void BindEditCommands(TQorQEForm* Form);
// The clicks of the editor popup's bookmark items (made after the other items).
void BindBookmarkCommands(TQorQEForm* Form);
